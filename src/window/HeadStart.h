#pragma once
#include "directory/DirectoryRows.h"

#include <QObject>
#include <QString>
#include <QTimer>

class TPlayer;

// When the player may open a station ahead of the listener's asking: at the
// first press on a station row (a double click's second press then finds
// it open), and once the selection has rested on a station row for a
// moment, by click or by keyboard. One station at a time: a selection that
// moves on closes it, a walk through the list opens nothing until it rests,
// and one not asked for soon is closed. Heading and link rows open nothing.
//
// The hold is short because an early connection costs the station's server
// even when it is never played: its first burst (64 KB at icecast) and then
// the stream itself (16 KB a second at 128 kbit/s) while it is held. 1.5 s
// keeps a selection never played near 90 KB, under 100 KB; Play after a
// longer rest is a fresh open, live as any.
struct THeadStartTimes {
    int restMs = 300;  // a selection resting this long opens its station
    int holdMs = 1500; // an open station not asked for by then is closed
};

class THeadStart : public QObject {
    Q_OBJECT
public:
    explicit THeadStart(TPlayer& player, THeadStartTimes times = {}, QObject* parent = nullptr);

    // A button press on a row.
    void Pressed(const TDirectoryRow& row);
    // The selection moved to `row`; nullptr: to nothing.
    void Selected(const TDirectoryRow* row);

private:
    void Open(const QString& address);
    void Drop();

    TPlayer& player_;
    QTimer rest_;
    QTimer hold_;
    QString resting_; // the station row the selection is on
    QString opened_;  // what the player was asked to open ahead
};
