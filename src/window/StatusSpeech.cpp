/*
 * Compares two player statuses and collects the words to speak; one change can give both, the stop
 * first and the new title after it.
 */
#include "window/StatusSpeech.h"

QString StoppedText() { return QStringLiteral("Zaustavljeno"); }

QStringList SpokenOnStatusChange(const TPlayerStatus& before, const TPlayerStatus& now)
{
    QStringList spoken;
    const bool underWay = before.state == TPlayState::Playing || before.state == TPlayState::Transitioning;
    if (underWay && now.state == TPlayState::Stopped)
        spoken << StoppedText();
    if (now.title != before.title && !now.title.isEmpty())
        spoken << now.title;
    return spoken;
}
