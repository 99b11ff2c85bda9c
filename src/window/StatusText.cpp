#include "window/StatusText.h"

#include "playback/Player.h"

std::optional<QString> StatusTextFor(int playState, const QString& stationName, int bitRate)
{
    switch (playState) {
    case PlayState::Stopped:
        return QString();
    case PlayState::Playing:
        // A rate neither announced nor measured yet is not shown: the line
        // waits for it, and the player reports again when it comes.
        if (bitRate <= 0)
            return std::nullopt;
        // Integer division truncates toward zero: 999 b/s shows as 0.
        return QStringLiteral("Status: Slusate ") + stationName + QStringLiteral(" sa brzinom od ")
            + QString::number(bitRate / 1000) + QStringLiteral(" Kbit/s..");
    case PlayState::Transitioning:
        return QStringLiteral("Status: Kavora Radio pokusava otvoriti ") + stationName + QStringLiteral("..");
    case PlayState::Ready:
        return QStringLiteral("Status: ") + stationName + QStringLiteral(" se nije mogao ucitati. Probaj opet!");
    default:
        return std::nullopt;
    }
}
