#pragma once
#include "playback/Player.h"

#include <QTimer>
#include <cstdint>
#include <future>

struct mpv_handle;
struct mpv_event;

// The engine: one libmpv instance, used as an invisible audio player.
//
// Assigning an address reports Transitioning at once and opens it; the first
// audio out reports Playing, with the stream's announced bit rate (icy-br)
// or else the decoder's measured one. An address the engine may not or
// cannot open reports Ready (the "could not be played" state), as does a
// start that does not reach audio within StartTimeLimitMs. A stream that
// played and then ended or broke reports MediaEnded; reopening it is the
// station player's business, not the engine's.
//
// Every call returns at once: commands go to libmpv asynchronously and its
// events come back through its wakeup callback as a queued call on the
// thread that owns this object (the UI thread).
//
// KAVORA_MPV_AO_FILE, when set, sends the sound to that WAV file instead of
// the system's output (the tests listen to it there); KAVORA_MPV_AO=null
// sends it nowhere, in real time (for timing and titles).
class TMpvPlayer : public TPlayer {
    Q_OBJECT
public:
    static constexpr int StartTimeLimitMs = 8000;

    explicit TMpvPlayer(QObject* parent = nullptr);
    ~TMpvPlayer() override;

    void setURL(const QString& url) override;
    QString URL() const override { return url_; }
    int playState() const override { return state_; }
    void setBufferingTime(int milliseconds) override;
    int bufferingTime() const override { return bufferingTime_; }
    int bitRate() const override;
    void stop() override;
    void close() override;
    void setVolume(int volume) override;
    int volume() const override { return volume_; }
    QString nowPlaying() const override { return title_; }

    // Whether the last failure was the engine not recognising what the
    // address served (a page, or a playlist kind it does not read itself).
    bool FailedUnrecognized() const { return failedUnrecognized_; }

private:
    void DrainEvents();
    // Frees the engine on a thread of its own; terminate also makes it quit.
    void ReleaseEngine(bool terminate);
    void HandleEvent(const mpv_event& event);
    void ReportPlaying();
    void Fail(bool unrecognized);
    void Report(int state);
    bool IsCurrent(int64_t playlistEntryId) const;
    void SetTitle(const QString& title);

    mpv_handle* mpv_ = nullptr;
    QString url_ = QStringLiteral("mms://");
    int state_ = 0;
    int bufferingTime_ = 0;
    int volume_ = 50;
    QString title_;

    // The load in progress: its command number and the engine's first
    // playlist entry for it (entries a playlist expands into come after).
    uint64_t load_ = 0;
    int64_t loadEntry_ = -1;
    bool loading_ = false;   // between assignment and first audio or failure
    bool started_ = false;   // the engine began opening this load
    int lastError_ = 0;      // the engine's error for this load, if any
    bool failedUnrecognized_ = false;
    int64_t announcedBitRate_ = 0; // icy-br, bits per second
    int64_t measuredBitRate_ = 0;  // audio-bitrate
    bool awaitingBitRate_ = false;
    uint64_t pendingHook_ = 0; // the engine's open waiting for our check
    std::future<void> engineEnded_;
    QTimer startLimit_;
    QTimer bitRateGrace_;
};
