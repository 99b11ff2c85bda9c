// What a screen reader is told of the player, on an active window: a new
// title once, and where to read it; Stop in a word; and no accessible text
// in markup.
#include "window/Accessibility.h"
#include "window/ActiveWindow.h"
#include "window/EffectLabel.h"

#include <QAccessible>
#include <QPushButton>
#include <QTextDocument>

namespace {

// What the announcer says now (a screen reader is told each new text as it
// is set: see TAnnouncer).
QString Said(TRadio& radio)
{
    const auto* announcer = radio.Dno->findChild<TAnnouncer*>();
    return announcer ? announcer->accessibleName() : QStringLiteral("(no announcer)");
}

// Every node under `node`, itself included.
void Walk(QAccessibleInterface* node, const std::function<void(QAccessibleInterface*)>& visit)
{
    if (node == nullptr)
        return;
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), visit);
}

using SpokenStatus = ActiveWindow;

TEST_F(SpokenStatus, ANewTitleIsSaidAndReadByNameBesideTheStatusLine)
{
    fakes.player->status.stationName = QStringLiteral("Kavora Prva");
    fakes.player->Report(TPlayState::Playing, 128000);
    const QString playing = QStringLiteral("Status: Slusate Kavora Prva sa brzinom od 128 Kbit/s..");
    EXPECT_EQ(Said(*radio), playing);

    fakes.player->SetTitle(QStringLiteral("Dino Merlin - Kremen"));
    EXPECT_EQ(Said(*radio), QStringLiteral("Dino Merlin - Kremen"));
    EXPECT_EQ(radio->Status->text(), playing) << "the status line says what it said";

    // Readable in the window without the mouse: a node that shows, named by the title.
    QStringList named;
    Walk(QAccessible::queryAccessibleInterface(radio.get()), [&](QAccessibleInterface* node) {
        if (node->text(QAccessible::Name) == QStringLiteral("Dino Merlin - Kremen") && !node->state().invisible
            && node->role() != QAccessible::Notification)
            named << QString::fromLatin1(node->object() ? node->object()->metaObject()->className() : "?");
    });
    EXPECT_EQ(named.size(), 1) << named.join(u',').toStdString();

    EXPECT_EQ(radio->windowTitle(), QStringLiteral("Kavora Radio v1.1")) << "the caption stays";

    fakes.player->SetTitle(QStringLiteral("Halid Beslic - Miljacka"));
    EXPECT_EQ(Said(*radio), QStringLiteral("Halid Beslic - Miljacka"));
}

TEST_F(SpokenStatus, StopIsSaidInAWord)
{
    radio->PlayBTN->click(); // Kavora Prva, the current row
    fakes.player->Report(TPlayState::Playing, 128000);
    ASSERT_NE(Said(*radio), QStringLiteral("Zaustavljeno"));
    radio->StopBTN->click();
    EXPECT_EQ(radio->Status->text(), QString());
    EXPECT_EQ(Said(*radio), QStringLiteral("Zaustavljeno"));
}

TEST_F(SpokenStatus, NoAccessibleTextIsMarkup)
{
    fakes.player->status.stationName = QStringLiteral("Kavora Prva");
    fakes.player->Report(TPlayState::Playing, 128000);
    fakes.player->SetTitle(QStringLiteral("Pjesma"));
    QStringList markup;
    int read = 0;
    Walk(QAccessible::queryAccessibleInterface(radio.get()), [&](QAccessibleInterface* node) {
        for (const auto kind : {QAccessible::Name, QAccessible::Description, QAccessible::Help, QAccessible::Value}) {
            const QString text = node->text(kind);
            ++read;
            if (Qt::mightBeRichText(text))
                markup << text;
        }
    });
    EXPECT_GT(read, 40) << "the whole window was read";
    EXPECT_EQ(markup, QStringList{});
    // The tooltip's words, as plain text.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(radio->Status)->text(QAccessible::Description),
              QStringLiteral("Pjesma\nJacina zvuka: 50%"));
}

} // namespace
