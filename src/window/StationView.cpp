#include "window/StationView.h"

#include "directory/StationListModel.h"
#include "window/RowsAccessible.h"

#include <QAccessible>

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Keys further apart than this start a new search.
constexpr qint64 kTypeAheadMs = 1000;

// The cursor row's frame: the accent colour, 8.9:1 against the list
// (#1a1a1a), 5.3:1 against a selected row (#3a3a3a). The style's own
// focus frame stood 1.36:1, next to invisible before the first arrow key.
const QColor kCursorFrame(0xff, 0x99, 0x00);

// Paints a row with the image of its kind, and the frame around the row
// the keyboard stands on.
class TRowDelegate : public QStyledItemDelegate {
public:
    TRowDelegate(QList<QIcon> icons, QObject* parent) : QStyledItemDelegate(parent), icons_(std::move(icons)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!(option.state & QStyle::State_HasFocus))
            return;
        painter->save();
        painter->setPen(QPen(kCursorFrame, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != TStationListModel::CaptionColumn)
            return;
        option->icon = icons_.value(index.data(TStationListModel::KindRole).toInt());
        option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    const QList<QIcon> icons_;
};

} // namespace

TStationView::TStationView(QList<QIcon> icons, QWidget* parent) : QTreeView(parent)
{
    InstallRowsAccessible();
    setItemDelegate(new TRowDelegate(std::move(icons), this));
}

void TStationView::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    rows_ = qobject_cast<TStationListModel*>(model);
}

void TStationView::keyPressEvent(QKeyEvent* event)
{
    if (TypeAhead(*event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool TStationView::TypeAhead(const QKeyEvent& event)
{
    const QString text = event.text();
    const bool searching = !typed_.isEmpty() && sinceKey_.isValid() && sinceKey_.elapsed() <= kTypeAheadMs;
    const bool plain = !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool typing = rows_ != nullptr && plain && text.size() == 1
        && (text.front().isLetterOrNumber() || (text.front() == QLatin1Char(' ') && searching));
    // Any other key (an arrow, Escape, Space with no search) ends the search.
    if (!typing || !searching)
        typed_.clear();
    if (!typing)
        return false;
    typed_ += text;
    sinceKey_.start();
    if (const std::optional<int> row = rows_->FirstRowStartingWith(typed_))
        setCurrentIndex(rows_->index(*row, TStationListModel::CaptionColumn));
    return true;
}

void TStationView::focusInEvent(QFocusEvent* event)
{
    // Qt would make the first row current, a link: the first station is
    // what Enter and Play are for, and with no station there is nothing
    // for them to act on.
    const bool hadCurrent = currentIndex().isValid();
    std::optional<int> station;
    if (rows_ != nullptr && !hadCurrent) {
        station = rows_->FirstStationRow();
        if (station)
            selectionModel()->setCurrentIndex(rows_->index(*station, TStationListModel::CaptionColumn),
                                              QItemSelectionModel::NoUpdate);
    }
    QTreeView::focusInEvent(event);
    if (rows_ != nullptr && !hadCurrent && !station && currentIndex().isValid())
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
}

void TStationView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    // The current row is focused only with the list: a screen reader that
    // keeps the row's states learns that it no longer is.
    const QModelIndex current = currentIndex();
    if (!QAccessible::isActive() || !current.isValid())
        return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* row = list != nullptr ? list->child(TRowsAccessible::ChildIndex(*this, current)) : nullptr;
    if (row == nullptr)
        return;
    QAccessible::State changed;
    changed.focused = true;
    QAccessibleStateChangeEvent left(row, changed);
    QAccessible::updateAccessibility(&left);
}
