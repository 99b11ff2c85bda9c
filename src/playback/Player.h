#pragma once
#include <QObject>
#include <QString>

// The play states the window acts on, numbered as media players have always
// numbered them; other values leave the status line as it is.
enum class TPlayState {
    Fresh = 0, // nothing asked for yet
    Stopped = 1,
    Playing = 3,
    MediaEnded = 8,    // an item of known length played out
    Transitioning = 9, // opening, or trying again
    Ready = 10,        // also: the address could not be played
};

// A station row as the player takes it: its caption and its address.
struct TStation {
    QString name;
    QString address;
};

// What the player is doing, as one value: every listener (the status line,
// the desktop's media controls, the computer kept awake) reads this and
// asks nothing more.
struct TPlayerStatus {
    TPlayState state = TPlayState::Fresh;
    // Bits per second the playing state names: the rate at the first sound,
    // or the first one known after it; 0 while unknown and in other states.
    int bitRate = 0;
    // The station last asked for: empty until the first, kept by Stop.
    QString stationName;
    // The stream's now-playing title, decoded; empty when none.
    QString title;

    bool operator==(const TPlayerStatus&) const = default;
};

// The invisible player behind the station list. Playing a station starts
// it; every change of its status is announced by StatusChange, with the
// status, on the UI thread. Nothing here blocks the caller.
class TPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The station's address is the player's URL; its name is the status's.
    virtual void Play(const TStation& station) = 0;
    virtual QString URL() const = 0;
    virtual const TPlayerStatus& Status() const = 0;

    // network.bufferingTime: how much audio (ms) to hold before starting.
    virtual void setBufferingTime(int milliseconds) = 0;
    virtual int bufferingTime() const = 0;

    // controls.stop
    virtual void stop() = 0;
    // Ends playback for good; called when the window closes.
    virtual void close() = 0;

    // 0..100
    virtual void setVolume(int volume) = 0;
    virtual int volume() const = 0;

    // The listener may soon ask for `url`: a player may open it ahead, with
    // its sound held back and no state reported, so that asking costs less.
    virtual void HeadStart(const QString& url) { Q_UNUSED(url); }
    // The listener went elsewhere: whatever HeadStart opened is closed.
    virtual void DropHeadStart() {}

signals:
    // Any part of the status changed (or the state was told again, as a
    // new station's "trying to open" is).
    void StatusChange(const TPlayerStatus& status);
};
