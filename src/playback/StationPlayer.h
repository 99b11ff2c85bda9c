#pragma once
#include "playback/Engine.h"
#include "playback/Player.h"
#include "playback/Reconnect.h"
#include "playlists/PlaylistResolver.h"

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

// The player the window sees: a station on top of the engine, and the only
// object that commands the engine. It hands a station's address straight to
// the engine (no start time lost on plain streams, nor on PLS and M3U,
// which the engine reads itself and whose entries pass the engine's address
// check); only when the engine does not recognise what the address serves
// (ASX, XSPF, an ASF reference, a page) does it ask the playlist resolver
// for the stream behind it; addresses that name an ASX or XSPF file go to
// the resolver at once. A live stream that drops is opened again when the
// reconnect policy says so, during which the window sees the "trying to
// open" state; an item of known length that ends is over (MediaEnded).
//
// A second engine opens what the listener is about to ask for, with its
// sound held back: a station opened ahead (HeadStart), or the new station
// of a switch, while the one before goes on sounding. When it is asked for
// and has sound, the two hand over; when it fails, the one before stops
// then and the failure is reported. Only stations the engine opens itself
// take this way; the others start as before.
class TStationPlayer : public TPlayer {
    Q_OBJECT
public:
    // Makes its engine with makeEngine; reconnect: the retry schedule (by
    // default the listener's, with its random spread).
    explicit TStationPlayer(TEngineFactory makeEngine, TReconnectPolicy reconnect = {}, QObject* parent = nullptr);
    ~TStationPlayer() override;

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
    QString nowPlaying() const override;
    void HeadStart(const QString& url) override;
    void DropHeadStart() override;

private:
    void Attach(TEngine* engine);
    void OpenNext(const QString& url, bool asked);
    void DropNext();
    void NextPlaying();
    void NextLost(TEngineFailure why);
    void Handover();
    void Play(const QString& engineAddress, bool fromPlaylist);
    void Resolve(bool engineFailedOnIt);
    void Resolved(const QString& streamAddress);
    void EngineOpening();
    void EnginePlaying();
    void EngineEnded(TEngineEnd how);
    void EngineFailed(TEngineFailure why);
    void TryAgainLater();
    // The current engine stops sounding.
    void Silence();
    void Quiet();
    void Report(int state);

    TEngineFactory makeEngine_;
    std::unique_ptr<TEngine> engine_;
    // The second engine, made when first needed and kept for the next time;
    // nextUrl_ is what it holds open (empty: nothing).
    std::unique_ptr<TEngine> next_;
    QString nextUrl_;
    bool nextReady_ = false; // it has sound waiting
    bool nextAsked_ = false; // the listener asked for it: it takes over when ready
    bool sounding_ = false;  // engine_ has sound out
    TReconnectPolicy reconnect_;
    QTimer nextTry_;
    QElapsedTimer clock_;
    TPlaylistResolver resolver_;
    QString url_ = QStringLiteral("mms://");
    QString engineAddress_; // what the engine was last given to open
    int state_ = 0;
    int bufferingTime_ = 0;
    int volume_ = 50;
    bool fromPlaylist_ = false;
    bool resolving_ = false;
    bool engineFailedOnIt_ = false;
};
