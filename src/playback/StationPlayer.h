#pragma once
#include "playback/Player.h"
#include "playback/Reconnect.h"
#include "playlists/PlaylistResolver.h"

class TMpvPlayer;

// The player the window sees: a station on top of the engine. It hands a
// station's address straight to the engine (no start time lost on plain
// streams, nor on PLS and M3U, which the engine reads itself and whose
// entries pass the engine's address check); only when the engine does not
// recognise what the address serves (ASX, XSPF, an ASF reference, a page)
// does it ask the playlist resolver for the stream behind it; addresses
// that name an ASX or XSPF file go to the resolver at once. A stream that
// drops is brought back by the reconnect policy, during which the window
// sees the "trying to open" state.
class TStationPlayer : public TPlayer {
    Q_OBJECT
public:
    // Takes ownership of the engine.
    explicit TStationPlayer(TMpvPlayer* engine, TReconnectTimes times = {}, QObject* parent = nullptr);

    void setURL(const QString& url) override;
    QString URL() const override { return url_; }
    int playState() const override { return state_; }
    void setBufferingTime(int milliseconds) override;
    int bufferingTime() const override;
    int bitRate() const override;
    void stop() override;
    void close() override;
    void setVolume(int volume) override;
    int volume() const override;
    QString nowPlaying() const override;

private:
    void Play(const QString& engineAddress, bool fromPlaylist);
    void Resolve(bool engineFailedOnIt);
    void EngineStatusChange();
    void Resolved(const QString& streamAddress);
    void Report(int state);

    TMpvPlayer* engine_;
    TReconnect reconnect_;
    TPlaylistResolver resolver_;
    QString url_ = QStringLiteral("mms://");
    int state_ = 0;
    bool fromPlaylist_ = false;
    bool resolving_ = false;
    bool gaveUp_ = false;
    bool engineFailedOnIt_ = false;
};
