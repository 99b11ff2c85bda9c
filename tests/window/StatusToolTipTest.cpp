// The now-playing title and the volume as the status line's tooltip.
#include "window/EffectLabel.h"
#include "support/Fakes.h"
#include "Main.h"
#include "window/StatusToolTip.h"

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

const QString kVolumeLine = QStringLiteral("Jacina zvuka: 50%");

TEST(StatusToolTip, ShowsTheTitleAsItCameMarkupIncludedAboveTheVolume)
{
    QTemporaryDir dir;
    TFakes fakes;
    const auto radioStarted = StartedRadio(FakePlatform(dir.filePath(QStringLiteral("lista.dat")), fakes));
    TRadio& radio = *radioStarted;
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
        fakes.player->SetTitle(title);
        EXPECT_EQ(AsShown(radio.Status->toolTip()), title + QLatin1Char('\n') + kVolumeLine);
    }
    fakes.player->SetTitle(QString());
    EXPECT_EQ(AsShown(radio.Status->toolTip()), kVolumeLine) << "no title: the volume alone";
}

TEST(StatusToolTip, KeepsLineBreaksOutOfMarkup)
{
    const QString title = QStringLiteral("first\nsecond");
    const QString shown = AsShown(StatusToolTip(title, 35));
    EXPECT_EQ(shown, QStringLiteral("first\nsecond\nJacina zvuka: 35%"));
    EXPECT_FALSE(shown.contains(QLatin1Char('<')));
}

} // namespace
