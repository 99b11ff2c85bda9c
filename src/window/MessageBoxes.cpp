/*
 * Shows parentless message boxes that delete themselves on closing, and tracks them through
 * guarded pointers that turn null when a box goes.
 */
#include "window/MessageBoxes.h"

#include <QMessageBox>

TModalMessageBoxes::~TModalMessageBoxes()
{
    // Boxes already gone are null here, and deleting null does nothing.
    for (const QPointer<QMessageBox>& box : shown_)
        delete box.data();
}

void TModalMessageBoxes::Show(bool error, const QString& text, TClosed closed)
{
    auto* box = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::NoIcon, QStringLiteral("Kavora Radio"),
                                text, QMessageBox::Ok);
    // Texts from the directory server are shown as they are, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // Clears out the boxes deleted since the last call, so the list does not grow.
    shown_.removeAll(nullptr);
    shown_.append(box);
    QObject::connect(box, &QDialog::finished, box, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    box->show();
}

void TModalMessageBoxes::ShowMessage(const QString& text, TClosed closed) { Show(false, text, std::move(closed)); }
void TModalMessageBoxes::ShowError(const QString& text, TClosed closed) { Show(true, text, std::move(closed)); }

void TModalMessageBoxes::CloseAll()
{
    // The list is emptied first because done() runs the `closed` callbacks, and one that shows a
    // new box would change the list during the loop.
    const QList<QPointer<QMessageBox>> shown = std::exchange(shown_, {});
    for (const QPointer<QMessageBox>& box : shown)
        if (box)
            box->done(QMessageBox::Ok);
}
