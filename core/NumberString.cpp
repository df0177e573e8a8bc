/*
 * Moves a text's last character or first number on by n; leading zeros go, so "A007" + 1 is "A8".
 */
#include "core/NumberString.h"

#include <cstdlib>

void CNumberString::Increment(int n)
{
    if (empty()) return;
    const std::size_t p = find_first_of("0123456789");
    if (p == npos) {
        back() = static_cast<char>(static_cast<unsigned char>(back()) + n);
        return;
    }
    const long long number = std::strtoll(c_str() + p, nullptr, 10);
    assign(substr(0, p) + std::to_string(number + n));
}
