// Pictures of the ribbon: icons of the desktop's icon theme for the common
// commands (open, save, print, zoom ...) and the program's own SVG icons
// (resources/icons) for the domain commands. A desktop without an icon
// theme gets a plain tile with the element's initials as the last resort.
#pragma once

#include <wx/bitmap.h>

#include <string>

namespace shellui {

// An icon of `size` pixels for an element. `tint` picks the colour of the
// last-resort tile (use the category's position).
wxBitmap ElementIcon(const std::string& image, const std::string& label, int size, int tint);
// The element's own icon of `size` pixels: the theme's or the program's;
// a null bitmap when neither has it.
wxBitmap ResolvedIcon(const std::string& image, int size);

// The application button's picture (26 by 26 pixels).
wxBitmap ApplicationButtonIcon();

}  // namespace shellui
