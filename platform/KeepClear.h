// What the main program tells the on-screen keyboard when one of its windows
// takes typed input: the screen rectangles the keyboard is to leave clear,
// the window typed into first, then the program's menu bar and ribbon. A
// keyboard that is started gets them as its argument kKeepClearArgument +
// text; one that runs gets message kKeepClearMessage of the messenger with
// the text as its data. The text is "x,y,w,h" for each rectangle, with ";"
// between them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool Overlaps(const ScreenRect& other) const
    {
        return !IsEmpty() && !other.IsEmpty() && x < other.Right() && other.x < Right() &&
               y < other.Bottom() && other.y < Bottom();
    }
    bool operator==(const ScreenRect&) const = default;
};

inline constexpr std::uint32_t kKeepClearMessage = 1;
inline constexpr const char* kKeepClearArgument = "--keep-clear=";
// The most rectangles a text carries.
inline constexpr std::size_t kMaxKeepClear = 8;

std::string KeepClearText(const std::vector<ScreenRect>& rects);
// The rectangles of a text; empty and malformed ones are left out, and
// those beyond kMaxKeepClear.
std::vector<ScreenRect> ParseKeepClearText(const std::string& text);

}  // namespace platform
