#pragma once
#include <string>
#include <string_view>

// Field number n (from 0) of text split at separator; empty for a negative n.
// A directory entry line "name=value|rest" is cut with it: field 0 at '=' is
// the name, field 1 the value, and field 0 of the value at '|' the address.
std::string ExtractField(std::string_view text, int n, char separator);
