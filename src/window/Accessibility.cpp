#include "window/Accessibility.h"

#include "window/EffectLabel.h"
#include "window/Panel.h"
#include "window/RegionButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// A label that is a link: it says so, and a screen reader can press it.
class TLinkAccessible : public QAccessibleWidget {
public:
    explicit TLinkAccessible(TClickLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override
    {
        const QString own = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && own.isEmpty())
            return Label()->text();
        return own;
    }
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            Label()->Activate();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TClickLabel* Label() const { return static_cast<TClickLabel*>(widget()); }
};

// A region button: a radio button, checked while latched, pressed to choose
// its region.
class TRegionAccessible : public QAccessibleWidget {
public:
    explicit TRegionAccessible(TRegionButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text kind) const override
    {
        const QString own = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && own.isEmpty())
            return Button()->text();
        return own;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Button()->isChecked();
        return state;
    }
    QStringList actionNames() const override { return QStringList(pressAction()) << QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            Button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TRegionButton* Button() const { return static_cast<TRegionButton*>(widget()); }
};

// Asked for every object in turn, the engines' own among them: the class name
// alone decides, and only an object of one of our classes is touched.
QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TRadio"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (className == QLatin1String("TPanel"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
    if (className == QLatin1String("TAnnouncer"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    if (className == QLatin1String("TRegionButton"))
        return new TRegionAccessible(static_cast<TRegionButton*>(object));
    if (className == QLatin1String("TClickLabel") && static_cast<TClickLabel*>(object)->IsLink())
        return new TLinkAccessible(static_cast<TClickLabel*>(object));
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

QString StationListToggleName(bool listShown)
{
    return listShown ? QStringLiteral("Sakrij listu stanica") : QStringLiteral("Prikazi listu stanica");
}

TAnnouncer::TAnnouncer(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
}

void TAnnouncer::Announce(const QString& text)
{
    setAccessibleName(text);
    if (text.isEmpty() || !isActiveWindow())
        return;
    // A notification is spoken when it appears; it is always there, so it is
    // said to appear again for every new text.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
