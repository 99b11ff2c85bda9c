// What a screen reader is told about the window: roles and names that follow
// the controls' state. What Orca then says, status line included, is heard
// in tests/accessibility.
#include "window/EffectLabel.h"
#include "window/PartnerSite.h"
#include "window/ActiveWindow.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFrame>
#include <QPushButton>
#include <QTreeView>

namespace {

using AccessibilityTest = ActiveWindow;

QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

TEST_F(AccessibilityTest, PanelsArePanesAndTheWindowIsAFrameNamedByItsTitle)
{
    for (QWidget* panel : {radio->Lijevi, radio->Desni, radio->Dno, radio->Vrh, radio->Dugmici}) {
        EXPECT_EQ(Of(panel)->role(), QAccessible::Pane) << panel->objectName().toStdString();
        EXPECT_EQ(Of(panel)->text(QAccessible::Name), panel->objectName());
    }
    EXPECT_EQ(Of(radio.get())->role(), QAccessible::Window);
    EXPECT_EQ(Of(radio.get())->text(QAccessible::Name), QStringLiteral("Kavora Radio v1.1"));
}

TEST_F(AccessibilityTest, TheLogoAndThePartnerLabelAreFocusableLinks)
{
    const struct {
        QWidget* link;
        QString name;
    } cases[] = {{radio->Logo, QStringLiteral("Kavora Radio")}, {radio->Lirovid, PartnerSiteHost()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(Of(c.link)->role(), QAccessible::Link);
        EXPECT_EQ(Of(c.link)->text(QAccessible::Name), c.name);
        EXPECT_TRUE(Of(c.link)->state().focusable);
    }
    EXPECT_EQ(Of(radio->Status)->role(), QAccessible::StaticText) << "the status line stays a label";
    EXPECT_FALSE(Of(radio->Status)->state().focusable);
}

TEST_F(AccessibilityTest, ThePanelToggleIsNamedForWhatItDoesNext)
{
    EXPECT_EQ(Of(radio->HideIT)->text(QAccessible::Name), QStringLiteral("Sakrij listu stanica"));
    radio->HideIT->click();
    EXPECT_EQ(radio->HideIT->text(), QStringLiteral(">"));
    EXPECT_EQ(Of(radio->HideIT)->text(QAccessible::Name), QStringLiteral("Prikazi listu stanica"));
    radio->HideIT->click();
    EXPECT_EQ(radio->HideIT->text(), QStringLiteral("<"));
    EXPECT_EQ(Of(radio->HideIT)->text(QAccessible::Name), QStringLiteral("Sakrij listu stanica"));
}

} // namespace

namespace {

// The seven region buttons are radio buttons of the region bar, named by
// their captions: none checked at start, then the latched one alone.
TEST_F(AccessibilityTest, RegionButtonsAreRadioButtonsOfOneBarWithOneChecked)
{
    const auto checked = [&] {
        QStringList names;
        for (QPushButton* button : radio->RegionButtons()) {
            QAccessibleInterface* a = Of(button);
            EXPECT_EQ(a->role(), QAccessible::RadioButton) << button->objectName().toStdString();
            EXPECT_EQ(a->text(QAccessible::Name), button->text());
            EXPECT_TRUE(a->state().checkable);
            EXPECT_EQ(a->parent()->object(), radio->Dugmici) << "one group: the region bar";
            if (a->state().checked)
                names << a->text(QAccessible::Name);
        }
        return names;
    };
    EXPECT_EQ(checked(), QStringList{});
    radio->SRB->click();
    EXPECT_EQ(checked(), QStringList{"SRB"});
    // Pressed by a screen reader, as a click.
    Of(radio->CG)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(checked(), QStringList{"CG"});
    EXPECT_TRUE(radio->CG->isChecked());
}

} // namespace
