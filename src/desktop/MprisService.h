#pragma once
#include "desktop/StationSteps.h"
#include "playback/Player.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class TVolumeControl;

// What the desktop's media controls ask of the window.
struct TMprisWindow {
    std::function<void()> Play;           // start a station the way the window does
    std::function<bool()> CanPlay;        // whether Play would start one
    TStationRows Stations;                // the list shown, for Next and Previous
    std::function<void(int row)> PlayRow; // the list's row becomes the current one and plays
    std::function<void()> Raise;
    std::function<void()> Quit;
};

// The player as the desktop's media controls see it (MPRIS 2, as
// org.mpris.MediaPlayer2.kavoraradio): it follows the player's signals,
// announces every change of status, track, volume or of whether Play, Next
// or Previous can start anything, and turns the desktop's
// requests into the player's and the window's own operations. The volume is
// the window's: a change from the keyboard is announced like one from here.
class TMprisService : public QObject {
    Q_OBJECT
public:
    // Published on `bus`, or nothing at all (and not a word said) when the
    // bus is not there. A second program on the same bus takes an instance
    // name of its own.
    static std::unique_ptr<TMprisService> Start(const QDBusConnection& bus, TPlayer& player, TVolumeControl& volume,
                                                TMprisWindow window);
    ~TMprisService() override;

    // The name it is published under when it is the first on the bus.
    static QString BusName();

    // The bus name it holds.
    QString ServiceName() const { return serviceName_; }

    QString PlaybackStatus() const;
    QVariantMap Metadata() const { return metadata_; }
    double Volume() const;
    void SetVolume(double volume);

    // True while the window's Play would start a station.
    bool CanPlay() const { return canPlay_; }
    // True while there is a station row after (before) the current row.
    bool CanGoNext() const { return canGoNext_; }
    bool CanGoPrevious() const { return canGoPrevious_; }

    // Play when stopped (a playing station goes on), stop when playing.
    void Play();
    // The next (previous) station row of the list plays.
    void Next() { Go(TStep::Next); }
    void Previous() { Go(TStep::Previous); }
    void Stop();
    void PlayPause();
    void Raise();
    void Quit();

    // The window's answer to CanPlay, or the list's rows around its current
    // row, may have changed.
    void PlayChoiceChanged() { Refresh(true); }

private:
    TMprisService(const QDBusConnection& bus, TPlayer& player, TVolumeControl& volume, TMprisWindow window);
    bool Publish();
    void Go(TStep step);
    void PlayerChanged(const TPlayerStatus& status);
    // Works the properties out again from the latest status and the window
    // (the steps through the list only when `listChanged`: the player's
    // status does not move them), and announces what changed.
    void Refresh(bool listChanged);
    void AnnounceChanged(const QVariantMap& changed);

    QDBusConnection bus_;
    TPlayer& player_;
    TVolumeControl& volume_;
    TMprisWindow window_;
    QString serviceName_;
    TPlayerStatus playerStatus_;
    QString status_;
    QString station_;
    QString title_;
    bool canPlay_ = false;
    bool canGoNext_ = false;
    bool canGoPrevious_ = false;
    int track_ = 0;
    QVariantMap metadata_;
};
