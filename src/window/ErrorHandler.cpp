#include "window/ErrorHandler.h"

#include "text/TextDecoding.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Error texts can quote server bytes (a size that is not a number), which
// come in the directory's code page as often as in UTF-8.
QString ErrorText(const std::exception& error)
{
    const std::string_view text = error.what();
    return DecodeText(text, IsValidUtf8(text) ? TTextEncoding::Utf8 : TTextEncoding::Windows1250);
}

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
