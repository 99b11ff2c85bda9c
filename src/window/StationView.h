#pragma once
#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QString>
#include <QTreeView>

class TStationListModel;

// The station list as the window shows it: one column of captions, each
// with the image of its kind (`icons`, by TRowKind), the address column
// hidden, one row selected at a time, and a frame around the row the
// keyboard stands on that shows at a glance.
//
// Typing a caption's start moves there: letters, digits and, once a search
// is being typed, spaces ("radio c"), each within a second of the one
// before; heading and link markers are skipped, so those rows are reached
// too. Space with no search being typed selects, as in any list.
//
// Its accessibility is a TRowsAccessible: the current row is focused only
// while the list has the focus.
class TStationView : public QTreeView {
    Q_OBJECT
public:
    TStationView(QList<QIcon> icons, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Qt's own search (first letters only, markers not skipped) is replaced
    // by the type-ahead: other keys search nothing.
    void keyboardSearch(const QString&) override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // True when the key went into the search.
    bool TypeAhead(const QKeyEvent& event);

    TStationListModel* rows_ = nullptr;
    QString typed_;
    QElapsedTimer sinceKey_;
};
