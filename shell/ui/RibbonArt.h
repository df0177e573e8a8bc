// Pictures of the ribbon: icons of the desktop's icon theme where an element
// names one, otherwise a drawn tile with the element's initials.
#pragma once

#include <wx/bitmap.h>

#include <string>

namespace shellui {

// An icon of `size` pixels for an element. `tint` picks the tile colour of the
// drawn form (use the category's position).
wxBitmap ElementIcon(const std::string& image, const std::string& label, int size, int tint);

// The application button's picture (26 by 26 pixels).
wxBitmap ApplicationButtonIcon();

}  // namespace shellui
