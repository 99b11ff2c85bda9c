#include "FuzzTargets.h"

#include "directory/ExtractField.h"

#include <algorithm>
#include <string>

// Input: one byte for the separator, the rest is the text.
void FuzzExtractField(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const char separator = bytes[0];
    const std::string_view text = bytes.substr(1);

    FUZZ_CHECK(ExtractField(text, -1, separator).empty());

    // The fields, joined again at the separator, give the text back; every
    // field lies inside the text and holds no separator; past the last
    // separator the fields are empty.
    // Each field costs a pass over the text: a text of many separators is
    // checked on its first fields only.
    constexpr size_t kMostFields = 64;
    const size_t separators = size_t(std::count(text.begin(), text.end(), separator));
    const bool whole = separators < kMostFields;
    std::string joined;
    for (size_t n = 0; n <= std::min(separators + 1, kMostFields); ++n) {
        const std::string field = ExtractField(text, int(n), separator);
        FUZZ_CHECK(field.find(separator) == std::string::npos);
        if (n > separators) {
            FUZZ_CHECK(field.empty());
            continue;
        }
        FUZZ_CHECK(text.find(field) != std::string_view::npos);
        if (n > 0)
            joined.push_back(separator);
        joined += field;
    }
    if (whole)
        FUZZ_CHECK(joined == text);
}
