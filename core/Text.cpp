/*
 * Cuts, compares and joins byte strings without consulting the locale, so the bytes of UTF-8
 * letters pass through case folding unchanged. LowerAscii serves EndsWithNoCase, WithoutExtension
 * relies on that test, and TypedFileName builds on WithoutExtension to leave a typed name with a
 * single ending. The two cutting functions change their argument in place, while the others return
 * a new value and keep no state between calls.
 */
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
        // An embedded zero ends the search as it does in the char version, and the string keeps
        // its size.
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

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           LowerAscii(text.substr(text.size() - suffix.size())) == LowerAscii(suffix);
}

std::string WithoutExtension(const std::string& path, const std::string& extension)
{
    // An empty extension counts as absent; EndsWithNoCase would accept it for any path.
    if (extension.empty() || !EndsWithNoCase(path, extension)) return path;
    return path.substr(0, path.size() - extension.size());
}

std::string TypedFileName(const std::string& typed, const std::string& extension,
                          std::initializer_list<const char*> others)
{
    const char* blanks = " \t\r\n";
    const auto first = typed.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    std::string path = typed.substr(first, typed.find_last_not_of(blanks) - first + 1);
    if (path.back() == '/') return std::string();
    // The kind's own ending in another case gives way to the kind's.
    path = WithoutExtension(path, extension);
    // The endings come off one after another in list order: with ".qrvdat" and ".kml",
    // "a.kml.qrvdat" becomes "a.kml", then "a".
    for (const char* other : others) path = WithoutExtension(path, other);
    const auto slash = path.find_last_of('/');
    // Stripping can use up the whole name: "dir/.kml" is now "dir/", whose size 4 equals slash +
    // 1, so there is nothing to write to.
    if (path.size() == (slash == std::string::npos ? 0 : slash + 1)) return std::string();
    return path + extension;
}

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
    // The search starts behind the inserted first argument, so a "%s" inside arg1 is not taken for
    // the second placeholder.
    const auto at = out.find("%s", first + arg1.size());
    if (at != std::string::npos) out.replace(at, 2, arg2);
    return out;
}

}  // namespace core
