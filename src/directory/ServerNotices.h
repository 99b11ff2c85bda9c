#pragma once
#include <QString>
#include <stdexcept>
#include <string>
#include <string_view>

inline constexpr const char* kVersionNotice =
    "Koristite stariju verziju Kavora Radija. Molimo vas da skinite novu verziju sa sajta..";

// A text that should have been a decimal integer and is not.
class TConvertError : public std::runtime_error {
public:
    explicit TConvertError(const std::string& value);
};

// The notice is due whenever the server names another version (exactly
// compared; a directory without "Verzija" names an empty one). The window
// asks only when a directory was read: without one it names nothing.
bool VersionNoticeNeeded(std::string_view serverVersion, std::string_view programVersion);

// The status line once the list is loaded: success only when a directory
// was read, otherwise that the list could not be loaded.
QString ListLoadedStatus(bool directoryRead);

// A decimal integer; throws TConvertError otherwise.
int StrToInt(std::string_view text);

// A client-area length from the server, as given; 100 pixels for zero or a
// negative length, `available` (at least 100) for a longer one.
int ClientLengthFromText(std::string_view text, int available);
