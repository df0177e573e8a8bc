/*
 * Turns screen rectangles into "x,y,w,h" text joined by ";" and back, dropping empty rectangles
 * both ways and malformed ones on reading.
 */
#include "platform/KeepClear.h"

#include <charconv>

namespace platform {

namespace {

// Reads "x,y,w,h" from the whole of `part`.
bool ParseRect(std::string_view part, ScreenRect& r)
{
    int* fields[4] = {&r.x, &r.y, &r.width, &r.height};
    const char* p = part.data();
    const char* end = p + part.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != ',') return false;
            ++p;
        }
        // from_chars skips no blanks, so "1, 2,3,4" is refused; a number too large for int fails
        // too.
        const auto [next, error] = std::from_chars(p, end, *fields[i]);
        if (error != std::errc()) return false;
        p = next;
    }
    // Anything left over, as in "1,2,3,4,5", makes the part malformed.
    return p == end;
}

}  // namespace

std::string KeepClearText(const std::vector<ScreenRect>& rects)
{
    std::string text;
    for (const ScreenRect& r : rects) {
        if (r.IsEmpty()) continue;
        if (!text.empty()) text += ';';
        text += std::to_string(r.x) + ',' + std::to_string(r.y) + ',' + std::to_string(r.width) +
                ',' + std::to_string(r.height);
    }
    return text;
}

std::vector<ScreenRect> ParseKeepClearText(const std::string& text)
{
    std::vector<ScreenRect> rects;
    std::string_view rest = text;
    // Only kept rectangles count towards the limit: "1,2,3,4;;5,6,7,8" yields two, since the empty
    // middle part fails in ParseRect and is passed over.
    while (!rest.empty() && rects.size() < kMaxKeepClear) {
        const std::size_t stop = rest.find(';');
        const std::string_view part = rest.substr(0, stop);
        ScreenRect r;
        if (ParseRect(part, r) && !r.IsEmpty()) rects.push_back(r);
        if (stop == std::string_view::npos) break;
        rest.remove_prefix(stop + 1);
    }
    return rects;
}

}  // namespace platform
