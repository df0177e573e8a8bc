/*
 * Works out window rectangles and message lines from plain numbers and text, touching no window
 * and keeping no state between calls.
 */
#include "shell/FrameRules.h"

namespace shell {

std::vector<TileRect> TileVerticalColumns(int n, int w, int h)
{
    std::vector<TileRect> rects;
    if (n < 2 || n > 3) return rects;
    for (int i = 0; i < n; ++i) rects.push_back({i * w / n, 0, w / n, h});
    return rects;
}

void TilePlanAndProfile(int w, int h, TileRect& plan, TileRect& other)
{
    plan = {0, h * 4 / 10, w, h * 6 / 10};
    other = {0, 0, w, h * 4 / 10};
}

std::vector<std::string> SplitMessageLines(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t lf = text.find('\n', start);
        if (lf == std::string::npos) {
            items.push_back(text.substr(start));
            break;
        }
        items.push_back(text.substr(start, lf - start));
        // Stops after a final line feed, so "a\n" gives one item; an empty text still gives one
        // empty item.
        if (lf + 1 == text.size()) break;
        start = lf + 1;
    }
    return items;
}

}  // namespace shell
