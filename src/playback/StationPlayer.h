#pragma once
#include "playback/EngineSwitch.h"
#include "playback/Player.h"
#include "playback/Reconnect.h"
#include "playlists/PlaylistResolver.h"

#include <QElapsedTimer>
#include <QTimer>

// Where the station is, from the listener's asking to its sound or its end.
// Each phase shows as one play state (StateOf).
enum class TStationPhase {
    Fresh,           // nothing asked for yet (state 0)
    Stopped,         // 1
    Resolving,       // the playlist resolver looks for what to open next (9)
    ResolvingRefused,// ...after the engine did not recognise the station's own address (9)
    OpeningStation,  // the engine opens the station's own address (9)
    OpeningEntry,    // the engine opens an entry the resolver found (9)
    Playing,         // 3
    WaitingToRetry,  // the live stream dropped; the next try is due (9)
    Retrying,        // a try to open it again is under way (9)
    Ended,           // an item of known length played out (8)
    Failed,          // nothing of it could be played, or the tries gave up (10)
};
int StateOf(TStationPhase phase);

// The player the window sees: a station on top of the engines, and the only
// object that commands them (through its engine switch). It hands a
// station's address straight to the engine (no start time lost on plain
// streams); only when the engine does not recognise what the address serves
// (any playlist: the engine reads none; a page) does it ask the playlist
// resolver for the streams behind it; addresses whose ending names a
// playlist format go to the resolver at once. A playlist's entries are
// opened in order until one plays. A live stream that drops is
// opened again when the reconnect policy says so, during which the window
// sees the "trying to open" state; an item of known length that ends is over.
//
// Stations the engine opens itself may be opened ahead (HeadStart) and
// switched to while the one before goes on sounding: see TEngineSwitch.
// Others stop what sounds at once.
//
// The playing state comes with the first sound. When the bit rate is not
// known by then, it is reported again (the same state) once it is.
class TStationPlayer : public TPlayer {
    Q_OBJECT
public:
    // Makes its engines with makeEngine; reconnect: the retry schedule (by
    // default the listener's, with its random spread); resolver: the
    // playlist resolver's time limits.
    explicit TStationPlayer(TEngineFactory makeEngine, TReconnectPolicy reconnect = {},
                            TResolverTimes resolver = {}, QObject* parent = nullptr);
    ~TStationPlayer() override;

    void setURL(const QString& url) override;
    QString URL() const override { return url_; }
    int playState() const override { return StateOf(phase_); }
    void setBufferingTime(int milliseconds) override;
    int bufferingTime() const override { return bufferingTime_; }
    int bitRate() const override { return switch_.BitRate(); }
    void stop() override;
    void close() override;
    void setVolume(int volume) override;
    int volume() const override { return volume_; }
    QString nowPlaying() const override { return switch_.Title(); }
    void HeadStart(const QString& url) override;
    void DropHeadStart() override;

private:
    void EnginePlaying();
    void EngineBitRateChanged();
    void EngineEnded(TEngineEnd how);
    void EngineFailed(TEngineFailure why);
    void Resolved(const QString& streamAddress);
    void TryAgainLater();
    // Forgets the station's retries and playlist.
    void Quiet();
    // Moves to `phase`, telling the window when its state changes.
    void Enter(TStationPhase phase);
    // Moves to `phase` and tells the window, changed or not.
    void Announce(TStationPhase phase);
    void Announced(); // tells the window the state (and the rate) anew

    TEngineSwitch switch_;
    TReconnectPolicy reconnect_;
    TPlaylistResolver resolver_;
    QTimer retry_;
    QElapsedTimer clock_;
    TStationPhase phase_ = TStationPhase::Fresh;
    QString url_ = QStringLiteral("mms://");
    QString engineAddress_; // what the engine was last given to open: a retry opens it again
    int bufferingTime_ = 0;
    int volume_ = 50;
    int announcedRate_ = 0; // the bit rate when the state was last announced
};
