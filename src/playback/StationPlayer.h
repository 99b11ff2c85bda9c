#pragma once
#include "playback/EngineSwitch.h"
#include "playback/Player.h"
#include "playback/Reconnect.h"
#include "playback/StallWatch.h"
#include "playlists/PlaylistResolver.h"

#include <QElapsedTimer>
#include <QTimer>

// Where the station is, from the listener's asking to its sound or its end.
// Each phase shows as one play state (StateOf).
enum class TStationPhase {
    Fresh,            // nothing asked for yet (state 0)
    Stopped,          // 1
    Resolving,        // the playlist resolver looks for what to open next (9)
    ResolvingRefused, // ...after the engine did not recognise the station's own address (9)
    OpeningStation,   // the engine opens the station's own address (9)
    OpeningEntry,     // the engine opens an entry the resolver found (9)
    Playing,          // 3
    WaitingToRetry,   // the live stream dropped; the next try is due (9)
    Retrying,         // a try to open it again is under way (9)
    Ended,            // an item of known length played out (8)
    Failed,           // nothing of it could be played, or the tries gave up (10)
};
TPlayState StateOf(TStationPhase phase);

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
// A live stream whose bytes stop is opened afresh on the second engine while
// its buffered sound plays (TStallWatch decides when, and when to give a try
// up); once that sound has run out, the listeners see the "trying to open"
// state until a connection sounds again.
//
// The playing state comes with the first sound, with the rate the engine
// gave with it. When the bit rate is not known by then, it is reported again
// (the same state) once it is. The player holds the station it was given:
// its name is the status's until the next station, Stop included.
class TStationPlayer : public TPlayer {
    Q_OBJECT
public:
    // Makes its engines with makeEngine; reconnect: the retry schedule (by
    // default the listener's, with its random spread); resolver: the
    // playlist resolver's time limits; stall: the dead-path watch.
    explicit TStationPlayer(TEngineFactory makeEngine, TReconnectPolicy reconnect = {}, TResolverTimes resolver = {},
                            QObject* parent = nullptr, TStallWatch stall = {});
    ~TStationPlayer() override;

    void Play(const TStation& station) override;
    QString URL() const override { return url_; }
    const TPlayerStatus& Status() const override { return status_; }
    void setBufferingTime(int milliseconds) override;
    int bufferingTime() const override { return bufferingTime_; }
    void stop() override;
    void close() override;
    void setVolume(int volume) override { switch_.SetVolume(volume); }
    int volume() const override { return switch_.Volume(); }
    void HeadStart(const QString& url) override;
    void DropHeadStart() override;

private:
    void EnginePlaying(int bitRate);
    void EngineBitRateChanged(int bitRate);
    void EngineTitleChanged(const QString& title);
    void EngineEnded(TEngineEnd how);
    void EngineFailed(TEngineFailure why);
    void Resolved(const QString& streamAddress);
    void TryAgainLater();
    void EngineIntake(const TEngineIntake& intake);
    void StallTick();
    // The stall watch's clock runs while it has something to decide.
    void FollowStallWatch();
    // Forgets the station's retries and playlist.
    void Quiet();
    // Moves to `phase`, telling the listeners when its state changes.
    void Enter(TStationPhase phase);
    // Moves to `phase` and tells the listeners, changed or not.
    void Announce(TStationPhase phase);

    TEngineSwitch switch_;
    TReconnectPolicy reconnect_;
    TPlaylistResolver resolver_;
    QTimer retry_;
    TStallWatch stall_;
    QTimer stallTick_;
    QElapsedTimer clock_;
    TStationPhase phase_ = TStationPhase::Fresh;
    TPlayerStatus status_;
    QString url_ = QStringLiteral("mms://");
    QString engineAddress_; // what the engine was last given to open: a retry opens it again
    int bufferingTime_ = 0;
    int playingRate_ = 0; // the rate the engine gave with the latest first sound
};
