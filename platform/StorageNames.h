// The names a storage can give its elements.
#pragma once

#include <string>

namespace platform {

// Whether a storage can hold an element of this name: valid UTF-8, 1 to 31
// UTF-16 units, none of \ / : ! or NUL. Storage's Create*, Open* and
// RenameElement refuse other names with InvalidName.
bool IsValidElementName(const std::string& name);

}  // namespace platform
