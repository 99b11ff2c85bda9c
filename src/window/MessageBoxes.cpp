#include "window/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {
void ShowBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QStringLiteral("Kavora Radio"), text, QMessageBox::Ok);
    // Texts from the directory server are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

void TModalMessageBoxes::ShowMessage(const QString& text) { ShowBox(QMessageBox::NoIcon, text); }
void TModalMessageBoxes::ShowError(const QString& text) { ShowBox(QMessageBox::Critical, text); }
