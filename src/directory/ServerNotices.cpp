/*
 * Turns directory results and settings into a version decision, a status line and a window length;
 * unusable numbers throw TConvertError, which ClientLengthFromText lets through.
 */
#include "directory/ServerNotices.h"

#include <algorithm>
#include <charconv>

TConvertError::TConvertError(const std::string& value)
    : std::runtime_error("'" + value + "' is not a valid integer value")
{}

bool VersionNoticeNeeded(std::string_view serverVersion, std::string_view programVersion)
{
    return serverVersion != programVersion;
}

QString ListLoadedStatus(bool directoryRead)
{
    return directoryRead ? QStringLiteral("Status: Lista uspjesno ucitana..")
                         : QStringLiteral("Status: Lista se nije mogla ucitati..");
}

int StrToInt(std::string_view text)
{
    std::string_view digits = text;
    if (digits.starts_with('+'))
        digits.remove_prefix(1); // from_chars takes '-' but not '+'
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Rejects trailing characters ("12px"), overflow and "+-5", whose remaining '-' was not the
    // text's first character.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()
        || digits.starts_with('-') != text.starts_with('-'))
        throw TConvertError(std::string(text));
    return value;
}

int ClientLengthFromText(std::string_view text, int available)
{
    // A length the window cannot take: nothing at all, or more than the desktop.
    constexpr int kInPlaceOfNone = 100;
    const int length = StrToInt(text);
    if (length <= 0)
        return kInPlaceOfNone;
    // With 800 available, "1200" gives 800; with 60 available the cap is still 100, so "90" stays
    // 90.
    return std::min(length, std::max(kInPlaceOfNone, available));
}
