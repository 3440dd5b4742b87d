/*
 * Replaces the first "%s" in a format with arg; a format without "%s" comes back unchanged.
 */
#include "framework/SysUtils.h"

#include <cstring>

std::string FormatMessage1(const char* format, const std::string& arg) {
    std::string out;
    const char* p = std::strstr(format, "%s");
    if (!p) return format;
    out.assign(format, p);
    out += arg;
    out += p + 2;
    return out;
}
