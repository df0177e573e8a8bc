// The engine keeps its text in UTF-8 std::string; windows show wxString.
#pragma once
#include <wx/string.h>

#include <string>

namespace kit {

inline wxString W(const std::string& s)
{
    return wxString::FromUTF8(s);
}

}  // namespace kit
