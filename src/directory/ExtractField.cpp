#include "directory/ExtractField.h"

std::string ExtractField(std::string_view text, int n, char separator)
{
    if (n < 0)
        return {};
    // The text reads as if one separator followed it, so the last field ends
    // like the others. Fields are found in the whole text, however long.
    std::size_t start = 0;
    for (int field = 0;; ++field) {
        const std::size_t next = text.find(separator, start);
        const std::size_t end = next == std::string_view::npos ? text.size() : next;
        if (field == n)
            return std::string(text.substr(start, end - start));
        if (next == std::string_view::npos)
            return {}; // past the appended separator every field is empty
        start = next + 1;
    }
}
