#pragma once
#include <QObject>
#include <QString>

// The play states the window acts on, numbered as media players have always
// numbered them; other values leave the status line as it is.
namespace PlayState {
inline constexpr int Stopped = 1;
inline constexpr int Playing = 3;
inline constexpr int Buffering = 6;
inline constexpr int MediaEnded = 8;
inline constexpr int Transitioning = 9;
inline constexpr int Ready = 10; // also: the address could not be played
} // namespace PlayState

// The invisible player behind the station list. Assigning an address starts
// it; every state change is announced by StatusChange on the UI thread.
// Nothing here blocks the caller.
class TPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setURL(const QString& url) = 0;
    virtual QString URL() const = 0;
    virtual int playState() const = 0;

    // network.bufferingTime: how much audio (ms) to hold before starting.
    virtual void setBufferingTime(int milliseconds) = 0;
    virtual int bufferingTime() const = 0;
    // network.bitRate: bits per second of what plays now.
    virtual int bitRate() const = 0;

    // controls.stop
    virtual void stop() = 0;
    // Ends playback for good; called when the window closes.
    virtual void close() = 0;

    // 0..100
    virtual void setVolume(int volume) = 0;
    virtual int volume() const = 0;

    // The stream's now-playing title, already decoded; empty when none.
    virtual QString nowPlaying() const = 0;

    // The listener may soon ask for `url`: a player may open it ahead, with
    // its sound held back and no state reported, so that asking costs less.
    virtual void HeadStart(const QString& url) { Q_UNUSED(url); }
    // The listener went elsewhere: whatever HeadStart opened is closed.
    virtual void DropHeadStart() {}

signals:
    void StatusChange();
    void NowPlayingChange(const QString& title);
};
