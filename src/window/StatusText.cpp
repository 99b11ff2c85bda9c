#include "window/StatusText.h"

std::optional<QString> StatusTextFor(const TPlayerStatus& status)
{
    const QString& name = status.stationName;
    switch (status.state) {
    case TPlayState::Stopped:
        return QString();
    case TPlayState::Playing:
        // A rate neither announced nor measured yet is not shown: the line
        // waits for it, and the player reports again when it comes.
        if (status.bitRate <= 0)
            return std::nullopt;
        // Integer division truncates toward zero: 999 b/s shows as 0.
        return QStringLiteral("Status: Slusate ") + name + QStringLiteral(" sa brzinom od ")
            + QString::number(status.bitRate / 1000) + QStringLiteral(" Kbit/s..");
    case TPlayState::Transitioning:
        return QStringLiteral("Status: Kavora Radio pokusava otvoriti ") + name + QStringLiteral("..");
    case TPlayState::Ready:
        return QStringLiteral("Status: ") + name + QStringLiteral(" se nije mogao ucitati. Probaj opet!");
    case TPlayState::Fresh:
    case TPlayState::MediaEnded:
        return std::nullopt;
    }
    return std::nullopt;
}
