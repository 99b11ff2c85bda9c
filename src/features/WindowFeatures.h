#pragma once
#include <QObject>
#include <QPointer>
#include <memory>

class TAnnouncer;
class TNowPlaying;
class TRadio;
class TVolumeControl;

// What the program adds to the window beyond the controls it owns: the
// volume from the keys and the wheel, a station opened ahead of the
// listener's asking, and what a screen reader is told unasked. Each listens
// to the window's signals and reaches it through its few accessors; the
// window knows none of them. They end with this object, which must go before
// the window.
class TWindowFeatures : public QObject {
    Q_OBJECT
public:
    explicit TWindowFeatures(TRadio& radio);
    ~TWindowFeatures() override;

    // The player's volume as the listener sets it for this run; the desktop's
    // media controls set it here too.
    TVolumeControl& Volume() const { return *volume_; }

private:
    TVolumeControl* volume_ = nullptr;
    QPointer<TAnnouncer> announcer_;   // a child of the window's bottom bar
    QPointer<TNowPlaying> nowPlaying_; // a child of the status line
};

std::unique_ptr<TWindowFeatures> StartWindowFeatures(TRadio& radio);
