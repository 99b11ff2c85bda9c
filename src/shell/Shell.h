#pragma once
#include <QString>

// True for an address that starts with "http://" or "https://", in any case.
bool IsWebAddress(const QString& address);

// The desktop shell: hands a web address to the desktop's browser.
class TShell {
public:
    virtual ~TShell() = default;
    // Opens http and https addresses only; returns whether it handed one over.
    virtual bool Open(const QString& address) = 0;
};

class TDesktopShell : public TShell {
public:
    bool Open(const QString& address) override;
};
