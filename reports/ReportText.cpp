/*
 * Small string helpers for report lines: formatting that allocates a buffer only for long text,
 * literal replacement, and trimming.
 */
#include "reports/ReportText.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace reports {

std::string Sprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass needs a copy of its own.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    // n leaves out the closing NUL: 255 characters still fit in small, 256 take a second pass with
    // 257 bytes.
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        out.assign(big.data(), static_cast<std::size_t>(n));
    }
    va_end(copy);
    return out;
}

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty()) return text;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Steps past the inserted text, so replacing "a" by "aa" cannot loop forever.
        at += to.size();
    }
    return text;
}

std::string Trimmed(const std::string& text)
{
    const char* blank = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blank);
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(blank);
    return text.substr(first, last - first + 1);
}

}  // namespace reports
