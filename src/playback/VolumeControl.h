#pragma once
#include <QObject>

class TPlayer;

// How far one key press or one wheel notch moves the volume.
inline constexpr int kVolumeStep = 5;

// `volume` moved by `steps` steps (negative: down), held within 0..100.
int SteppedVolume(int volume, int steps);

// The player's volume as the listener changes it for this run: in steps from
// the keyboard and the mouse wheel, or outright from the desktop's media
// controls. Every change goes through here and is announced once by
// VolumeChange, so that the tooltip and the media controls stay in step.
// The player's own start value (50) is the start.
class TVolumeControl : public QObject {
    Q_OBJECT
public:
    TVolumeControl(TPlayer& player, QObject* parent);

    int Volume() const;
    // Held within 0..100; nothing is announced when it stays the same.
    void Set(int volume);
    void Step(int steps) { Set(SteppedVolume(Volume(), steps)); }

signals:
    void VolumeChange(int volume);

private:
    TPlayer& player_;
};
