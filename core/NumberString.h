// A text whose number can be advanced: "A" + 2 is "C", "A9" + 1 is "A10".
// Report grids letter their columns and number their rows with it.
#pragma once

#include <string>

class CNumberString : public std::string {
public:
    CNumberString() = default;
    CNumberString(const std::string& text) : std::string(text) {}
    CNumberString(const char* text) : std::string(text) {}
    virtual ~CNumberString() = default;

    CNumberString& operator=(const std::string& text)
    {
        std::string::operator=(text);
        return *this;
    }

    // Without a digit the last character moves on by n; otherwise the number
    // that starts at the first digit grows by n and whatever follows it is
    // dropped. An empty text stays empty.
    void Increment(int n);
};
