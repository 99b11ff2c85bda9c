/*
 * Delivers events directly until boxes_ is set, then through RunReportingErrors; the result starts
 * as false for a delivery that does not complete.
 */
#include "ErrorHandler.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString ErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    const auto deliver = [&] { result = QApplication::notify(receiver, event); };
    if (boxes_ == nullptr) {
        deliver();
        return result;
    }
    RunReportingErrors(*boxes_, deliver);
    return result;
}
