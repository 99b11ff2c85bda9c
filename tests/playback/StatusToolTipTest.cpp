// The now-playing title as the status line's tooltip.
#include "EffectLabel.h"
#include "support/Fakes.h"
#include "Main.h"
#include "playback/StatusToolTip.h"

#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// What a tooltip shows for its text: Qt renders it as rich text whenever it
// looks like rich text, as plain text otherwise.
QString AsShown(const QString& toolTip)
{
    QTextDocument shown;
    if (Qt::mightBeRichText(toolTip))
        shown.setHtml(toolTip);
    else
        shown.setPlainText(toolTip);
    return shown.toPlainText();
}

TEST(StatusToolTip, ShowsTheTitleAsItCameMarkupIncluded)
{
    QTemporaryDir dir;
    TFakes fakes;
    TRadio radio(FakePlatform(dir.filePath(QStringLiteral("lista.dat")), fakes));
    const QString titles[] = {
        QStringLiteral("Plain title - Artist"),
        QStringLiteral("<b>Bold</b> & <i>italic</i>"),
        QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\">"),
        QStringLiteral("a < b && c > d"),    // not rich-looking, but must not show entities
        QStringLiteral("&amp; stays &amp;"), // an entity in the title stays an entity
        QStringLiteral("\u0160abanska \u010Cardaklija \u2013 \u017Dena"),
    };
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        fakes.player->title = title;
        emit fakes.player->NowPlayingChange(title);
        EXPECT_EQ(AsShown(radio.Status->toolTip()), title);
    }
    emit fakes.player->NowPlayingChange(QString());
    EXPECT_TRUE(radio.Status->toolTip().isEmpty()) << "no title, no tooltip";
}

TEST(StatusToolTip, KeepsLineBreaksOutOfMarkup)
{
    const QString title = QStringLiteral("first\nsecond");
    const QString shown = AsShown(StatusToolTip(title));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("first")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("second")));
    EXPECT_FALSE(shown.contains(QLatin1Char('<')));
}

} // namespace
