#include "core/Text.h"

#include <algorithm>

void CutAtHighAscii(char* text, int length)
{
    if (text == nullptr) return;
    for (int i = 0; i < length && text[i] != '\0'; ++i) {
        if (static_cast<unsigned char>(text[i]) & 0x80) {
            text[i] = '\0';
            return;
        }
    }
}

void CutAtHighAscii(std::string& text, std::size_t length)
{
    const std::size_t n = std::min(length, text.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '\0') return;
        if (static_cast<unsigned char>(text[i]) & 0x80) {
            text.resize(i);
            return;
        }
    }
}

std::string AddSuffixIfMissing(const std::string& text, const std::string& suffix)
{
    if (text.size() >= suffix.size() &&
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
        return text;
    return text + suffix;
}

std::string core::LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

namespace core {

std::string Format(const char* text, const std::string& arg)
{
    std::string out(text);
    const auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

std::string Format(const char* text, const std::string& arg1, const std::string& arg2)
{
    std::string out = Format(text, arg1);
    const auto first = std::string(text).find("%s");
    if (first == std::string::npos) return out;
    const auto at = out.find("%s", first + arg1.size());
    if (at != std::string::npos) out.replace(at, 2, arg2);
    return out;
}

}  // namespace core
