#include "ExtractField.h"

std::string ExtractField(std::string_view text, int n, char separator)
{
    if (n < 0)
        return {};
    // A separator is appended so that the last field ends like the others.
    std::string work(text);
    work.push_back(separator);
    std::string_view rest = work;
    std::string_view field;
    for (int i = 0; i <= n; ++i) {
        const auto p = rest.find(separator);
        if (p == std::string_view::npos) {
            field = {};
            continue; // nothing left to cut: the remaining fields are empty
        }
        field = rest.substr(0, p);
        rest.remove_prefix(p + 1);
    }
    return std::string(field);
}
