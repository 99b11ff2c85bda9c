#pragma once
#include "playback/Engine.h"

#include <QHash>
#include <QTimer>
#include <cstdint>
#include <future>

struct mpv_handle;
struct mpv_event;

// What a TMpvEngine is made with besides its defaults.
struct TMpvOptions {
    // The certificates https streams are checked against; empty: the
    // system's trust store.
    QString caFile;
    // A start that has not reached sound after this long fails: a stream
    // can stall in probing without ever failing.
    int startTimeLimitMs = 8000;
};

// The engine: one libmpv instance, used as an invisible audio player.
//
// Open reports Opening at once; the first audio out reports Playing, with
// the stream's announced bit rate (icy-br, when plausible) or else the
// decoder's measured one. An address the engine may not or cannot open
// fails, as does a start that does not reach audio within the start time
// limit and one that finds no audio output. A medium that played and then ended
// or broke reports Ended, saying whether it was a live stream (worth
// opening again) or an item of known length (over).
//
// Every open, playlist entries the engine expands included, passes the
// engine's open hook: there the address rules are enforced, and the
// engine's own playlist expansion is held to the resolver's limits.
//
// Every call returns at once: commands go to libmpv asynchronously and its
// events come back through its wakeup callback as a queued call on the
// thread that owns this object (the UI thread).
//
// KAVORA_MPV_AO_FILE, when set, sends the sound to that WAV file instead of
// the system's output (the tests listen to it there); KAVORA_MPV_AO=null
// sends it nowhere, in real time (for timing and titles).
class TMpvEngine : public TEngine {
    Q_OBJECT
public:
    explicit TMpvEngine(TMpvOptions options = {}, QObject* parent = nullptr);
    ~TMpvEngine() override;

    void Open(const QString& address, bool outputNow = true) override;
    void StartOutput() override;
    void Stop() override;
    void Close() override;
    void SetBufferingTime(int milliseconds) override;
    void SetVolume(int volume) override;
    int BitRate() const override;
    QString Title() const override { return title_; }

private:
    void DrainEvents();
    // Frees the engine on a thread of its own; terminate also makes it quit.
    void ReleaseEngine(bool terminate);
    void HandleEvent(const mpv_event& event);
    void CheckOpen(const char* address);
    void ReportPlaying();
    void Fail(TEngineFailure why);
    void EndLoad();
    bool IsCurrent(int64_t playlistEntryId) const;
    void SetTitle(const QString& title);
    void SetPaused(bool paused);

    mpv_handle* mpv_ = nullptr;
    QString title_;

    // The load in progress: its command number and the engine's first
    // playlist entry for it (entries a playlist expands into come after).
    uint64_t load_ = 0;
    int64_t loadEntry_ = -1;
    bool loading_ = false;   // between Open and first audio or failure
    bool playing_ = false;   // sound came and the medium has not ended
    bool started_ = false;   // the engine began opening this load
    int lastError_ = 0;      // the engine's error for this load, if any
    bool finite_ = false;    // the medium announced its length (a file, not a live stream)
    int64_t announcedBitRate_ = 0; // icy-br, bits per second
    int64_t measuredBitRate_ = 0;  // audio-bitrate
    bool awaitingBitRate_ = false;
    // The engine's own playlist expansion of this load: how many opens it
    // made, and how deep in nested playlists each entry sits.
    int opens_ = 0;
    int64_t openingEntry_ = -1;
    QHash<int64_t, int> entryDepth_;
    uint64_t pendingHook_ = 0; // the engine's open waiting for our check
    std::future<void> engineEnded_;
    QTimer startLimit_;
    QTimer bitRateGrace_;
};

// Makes TMpvEngine engines for a station player.
TEngineFactory MpvEngines(TMpvOptions options = {});
