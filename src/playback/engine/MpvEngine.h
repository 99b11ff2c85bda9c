#pragma once
#include "playback/Engine.h"
#include "playback/engine/BitRateChoice.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <future>
#include <limits>

struct mpv_handle;
struct mpv_event;
struct mpv_node;

// Where a TMpvEngine's sound goes.
enum class TSoundOutput {
    Default,     // the engine's own pick among the system's outputs
    SoundServer, // the sound server alone (PulseAudio, PipeWire's pulse): the volume is set on its stream
    File,        // a WAV file (soundFile), written faster than real time
    Nowhere,     // no output, in real time
};

// What a TMpvEngine is made with besides its defaults.
struct TMpvOptions {
    // The certificates https streams are checked against; empty: the
    // system's trust store.
    QString caFile{};
    // A start that has not reached sound after this long fails: a stream
    // can stall in probing without ever failing.
    int startTimeLimitMs = 8000;
    TSoundOutput output = TSoundOutput::Default;
    QString soundFile{}; // for TSoundOutput::File
};

// The engine: one libmpv instance, used as an invisible audio player.
//
// Open reports Opening at once; the first audio out reports Playing, with
// the bit rate TBitRateChoice picks (announced, else the codec header's,
// else measured; 0 while none is known); BitRateChanged follows when it
// becomes known or changes. An address the engine may not or cannot
// open fails, as does a start that does not reach audio within the start
// time limit and one that finds no audio output. A medium that played and
// then ended or broke reports Ended, saying whether it was a live stream
// (worth opening again) or an item of known length (over).
//
// The title is the stream's ICY StreamTitle, else the TITLE (and ARTIST)
// comment of the Ogg link playing now; each open starts without one.
//
// An open with its sound held back reads on while it waits, and its sound
// is let out that far into what it read, so it starts as near the live edge
// as a fresh open would.
//
// The engine reads no playlist: a PLS, an M3U or any other list is "not
// recognised" (TEngineFailure::Unrecognized), for the playlist resolver,
// which caps what it reads and tries the entries in turn. Every open passes
// the engine's open hook, where the address rules are enforced.
//
// While an open sounds it reports a few times a second how far it has read
// and whether its buffered sound ran out (Intake).
//
// Every call returns at once: commands go to libmpv asynchronously and its
// events come back through its wakeup callback as a queued call on the
// thread that owns this object (the UI thread).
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
    // Where one open stands.
    enum class TPhase {
        Requested, // handed to the engine, which has not begun opening it
        Opening,   // the engine opens it
        Sounding,  // its first audio came (held back: it is ready); not ended
        Over,      // failed, ended, stopped or replaced: nothing more is said of it
    };
    // Where its sound stands.
    enum class TOutput {
        Live,       // out as it comes
        Held,       // held back until StartOutput
        LettingOut, // StartOutput asked how much was read meanwhile
        Skipping    // skipping that, out once the engine has restarted there
    };
    // Everything known about one open; a new open starts from a fresh one.
    struct TLoad {
        uint64_t id = 0;
        TPhase phase = TPhase::Over;
        TOutput output = TOutput::Live;
        // The engine's playlist entry for it (what it still says of the
        // entries before is old news); until the engine says, none is ours.
        int64_t firstEntry = std::numeric_limits<int64_t>::max();
        int lastError = 0;    // the engine's error for it, if any
        bool finite = false;  // the medium announced its length (a file, not a live stream)
        bool starved = false; // its buffered sound ran out: the engine waits for bytes
        TBitRateChoice bitRate{};
        int reportedBitRate = 0; // what Playing or BitRateChanged said last
        QString icyTitle{};
        QString tagTitle{}; // from the Ogg link's comments
        // The comments as the engine last gave them: chained Opus links'
        // pile up ("A1;A2"), and this tells the link's own from them.
        QByteArray tagArtists{};
        QByteArray tagTitles{};
        QElapsedTimer opened{}; // since Open: how long a held open read on
    };

    void DrainEvents();
    // Frees the engine on a thread of its own; terminate also makes it quit.
    void ReleaseEngine(bool terminate);
    void Command(std::initializer_list<const char*> words, uint64_t reply = 0);

    // One method per engine event.
    void OnCommandReply(const mpv_event& event);
    void OnOpenHook(const mpv_event& event);
    void OnOpenAddress(const mpv_event& event);
    void OnLetOutReply(const mpv_event& event);
    void OnIntakeReply(const mpv_event& event);
    void OnStartFile(const mpv_event& event);
    void OnPlaybackRestart();
    void OnSkipReply(const mpv_event& event);
    void OnEndFile(const mpv_event& event);
    void OnIdle();
    void OnPropertyChange(const mpv_event& event);
    void ObserveForLoad();
    void OnIcyTitle(const char* text);
    void OnTags(const mpv_node* tags);

    void CheckOpen(const char* address);
    void LetOut(double readOnSeconds, double bufferedSeconds);
    void ReportBitRate();
    void Fail(TEngineFailure why);
    void EndLoad();
    bool IsCurrent(int64_t playlistEntryId) const;
    bool Heard() const;
    void UpdateTitle();
    void SetPaused(bool paused);
    void ApplyVolume();

    // Where a volume change is made: the engine's own, heard after the sound
    // server's buffer, or the sound server's stream volume, heard at once.
    enum class TVolumeAt { Engine, SoundServer };

    mpv_handle* mpv_ = nullptr;
    TVolumeAt volumeAt_ = TVolumeAt::Engine;
    int volume_ = 50;
    uint64_t loads_ = 0;
    TLoad load_;
    QString title_;
    uint64_t observedFor_ = 0; // the load the property observations answer
    uint64_t pendingHook_ = 0; // the engine's open waiting for our check
    std::future<void> engineEnded_;
    QTimer startLimit_;
    QTimer intakePoll_; // while it sounds: what it has read, for the station player's dead-path watch
};

// Makes TMpvEngine engines for a station player.
TEngineFactory MpvEngines(TMpvOptions options = {});
