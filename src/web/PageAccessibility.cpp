/*
 * Puts a substitute document node between the pane and the engine's accessibility tree. Qt asks
 * Factory for the pane's interface; when asked for children, that interface searches its views for
 * a WebDocument node and, if it finds one, offers a single TPageDocument in place of the views.
 * The substitute stores the engine node's id and looks the node up again for each call it passes
 * on, answering differently chiefly on parent, name and focus. The pane's interface owns the
 * substitute through the id in standIn_.
 */
#include "web/PageAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {

bool PageHasFocus(const QWidget& pane)
{
    // isAncestorOf() is false for the widget itself, hence the separate comparison; with no focus
    // widget in the application the page counts as unfocused.
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == &pane || pane.isAncestorOf(focus));
}

// The engine's document of the page, seen through the pane. Everything is
// the engine's node's (its children keep it as their parent), asked anew at
// each call: a node the engine has let go reads as invalid.
class TPageDocument : public QAccessibleInterface {
public:
    TPageDocument(QWidget* pane, QAccessible::Id document) : pane_(pane), document_(document) {}

    bool isValid() const override { return pane_ != nullptr && Engine() != nullptr && Engine()->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? Engine()->window() : nullptr; }
    QAccessibleInterface* focusChild() const override { return isValid() ? Engine()->focusChild() : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override { return isValid() ? Engine()->childAt(x, y) : nullptr; }
    QAccessibleInterface* parent() const override
    {
        // The pane, not the engine's view, so that walking up from here matches walking down
        // through TPaneAccessible::child().
        return pane_ != nullptr ? QAccessible::queryAccessibleInterface(pane_) : nullptr;
    }
    QAccessibleInterface* child(int index) const override { return isValid() ? Engine()->child(index) : nullptr; }
    int childCount() const override { return isValid() ? Engine()->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return isValid() ? Engine()->indexOfChild(child) : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        const QString text = isValid() ? Engine()->text(t) : QString();
        if (t == QAccessible::Name && text.isEmpty() && pane_ != nullptr)
            return pane_->accessibleName();
        return text;
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (isValid())
            Engine()->setText(t, text);
    }
    QRect rect() const override { return isValid() ? Engine()->rect() : QRect(); }
    QAccessible::Role role() const override { return QAccessible::WebDocument; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // isValid() also covers a destroyed pane, so the dereference of pane_ below is reached
        // only while the pane exists.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state = Engine()->state();
        if (!PageHasFocus(*pane_))
            state.focused = false;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return isValid() ? Engine()->interface_cast(type) : nullptr;
    }

    QAccessible::Id EngineId() const { return document_; }

private:
    QAccessibleInterface* Engine() const { return QAccessible::accessibleInterface(document_); }

    QPointer<QWidget> pane_;
    const QAccessible::Id document_;
};

// The pane, whose one child is the page's document (once there is one) in
// place of the engine's view around it.
class TPaneAccessible : public QAccessibleWidget {
public:
    explicit TPaneAccessible(QWidget* pane) : QAccessibleWidget(pane) {}
    // The substitute is registered without a QObject whose end would remove it, so it has to be
    // taken out here.
    ~TPaneAccessible() override { Forget(); }

    // The focus is the page's, which says so itself; the pane only hands it on.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = false;
        return state;
    }
    int childCount() const override { return Document() != nullptr ? 1 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (QAccessibleInterface* document = Document())
            return index == 0 ? document : nullptr;
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (QAccessibleInterface* document = Document())
            return child == document ? 0 : -1;
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    // The engine's document: the child of the pane's view that is one.
    QAccessible::Id EngineDocument() const
    {
        // The base class is named explicitly: the overrides above call Document(), which calls
        // this method, so a virtual call would recurse without end.
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* view = QAccessibleWidget::child(i);
            for (int j = 0; view != nullptr && j < view->childCount(); ++j) {
                QAccessibleInterface* node = view->child(j);
                if (node != nullptr && node->isValid() && node->role() == QAccessible::WebDocument)
                    return QAccessible::uniqueId(node);
            }
        }
        return 0;
    }

    // The stand-in for the engine's document now; a new page's document gets a new one.
    QAccessibleInterface* Document() const
    {
        const QAccessible::Id engine = EngineDocument();
        if (engine == 0)
            return nullptr;
        // The downcast holds because standIn_ is only ever set from registering a TPageDocument;
        // an id no longer registered yields null and leads to a new one.
        auto* current =
            standIn_ != 0 ? static_cast<TPageDocument*>(QAccessible::accessibleInterface(standIn_)) : nullptr;
        // Same document, same pointer: indexOfChild() compares addresses with what child() handed
        // out. If the engine's id goes from 5 to 9, the node for 5 is deleted and one for 9
        // registered.
        if (current != nullptr && current->EngineId() == engine)
            return current;
        Forget();
        auto* made = new TPageDocument(widget(), engine);
        standIn_ = QAccessible::registerAccessibleInterface(made);
        return made;
    }

    void Forget() const
    {
        // Deletes the object along with its id, so pointers handed out earlier must not be used
        // afterwards.
        if (standIn_ != 0)
            QAccessible::deleteAccessibleInterface(standIn_);
        standIn_ = 0;
    }

    mutable QAccessible::Id standIn_ = 0;
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // The widget check guards the static_cast below; for any other object, null lets Qt keep
    // looking.
    if (className == QLatin1String("TWebEnginePane") && object != nullptr && object->isWidgetType())
        return new TPaneAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

bool installed = false;

} // namespace

void InstallPageAccessibility()
{
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(Factory);
}
