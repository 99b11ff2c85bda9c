#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Why an open did not reach sound.
enum class TEngineFailure {
    CannotOpen,    // refused address, unreachable server, bad certificate, broken stream
    Unrecognized,  // the address served something the engine does not read (a page, a playlist kind it lacks)
    NoAudioOutput, // the stream was fine but no sound device or server could be opened
    TimedOut,      // the start did not reach sound in time
};

// How a medium that played came to its end.
enum class TEngineEnd {
    Dropped,      // a live stream (no known length) ended or broke: worth opening again
    FinishedItem, // an item of known length played to its end (or broke off): over
};

// What an open that sounds has read so far, as the engine sees it; reported
// a few times a second while it sounds.
struct TEngineIntake {
    // How far into the stream (seconds) the engine has read: it grows while
    // bytes arrive and stands still when none do.
    double readUpTo = 0;
    double buffered = 0;  // seconds of sound read and not yet played
    bool finite = false;  // the medium has a length (a file), not a live stream
    bool starved = false; // its buffered sound ran out: silent, waiting for bytes
};

// The media engine as the station player sees it: one address at a time,
// what it does reported as events. It knows nothing of stations, retries or
// playlists the engine cannot read; those are the station player's.
//
// Every call returns at once; events come later, on the thread that owns
// the engine, and never from inside a call except where a method says so.
// An event answers the latest Open only: after a new Open, Stop or Close,
// nothing more is said about the address before.
class TEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens `address` in place of whatever plays now and reports Opening
    // (from inside the call). outputNow false opens and buffers it with the
    // sound held back: Playing then means "ready", and StartOutput lets the
    // sound out. An address the engine may not open fails with CannotOpen,
    // also from inside the call.
    virtual void Open(const QString& address, bool outputNow = true) = 0;
    // Lets out the sound of an open made with outputNow false, as near the
    // live edge as a fresh open made at this moment would start: what came
    // in while the sound was held back is not played late. Nothing otherwise.
    virtual void StartOutput() = 0;
    // Ends what plays; no event.
    virtual void Stop() = 0;
    // Ends playback for good, without waiting for the engine; no event.
    virtual void Close() = 0;

    // How much audio (ms) to hold before going on after running dry.
    virtual void SetBufferingTime(int milliseconds) = 0;
    // 0..100
    virtual void SetVolume(int volume) = 0;

    // Bits per second of what plays now: the stream's announced rate, else
    // the decoder's measured one; 0 when unknown.
    virtual int BitRate() const = 0;
    // The stream's now-playing title, decoded; empty when none.
    virtual QString Title() const = 0;

signals:
    void Opening();
    // The first sound of the latest Open (or, held back, that it is ready).
    // bitRate: the stream's announced rate when plausible, else the decoder's
    // measured one; 0 while neither is known.
    void Playing(int bitRate);
    // The bit rate of what plays became known, or changed, after Playing.
    void BitRateChanged(int bitRate);
    void Ended(TEngineEnd how);
    void Failed(TEngineFailure why);
    void TitleChanged(const QString& title);
    // While an open sounds (or, held back, is ready): what it has read.
    void Intake(const TEngineIntake& intake);
};

// Makes a new engine; the station player owns what it makes, and may hold
// more than one at a time.
using TEngineFactory = std::function<std::unique_ptr<TEngine>()>;
