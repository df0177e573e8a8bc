/*
 * Turns a point name into a number: digits are read as they stand, and other names are searched
 * for in a list that gives a new name the number after the last one given.
 */
#include "import/PointNameMap.h"

#include <limits>

namespace {
bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

CPointNameMap::CPointNameMap() = default;
CPointNameMap::~CPointNameMap() = default;

std::int64_t CPointNameMap::Lookup(std::string name)
{
    std::size_t b = 0, e = name.size();
    while (b < e && IsWhite(name[b])) ++b;
    while (e > b && IsWhite(name[e - 1])) --e;
    name = name.substr(b, e - b);

    // An empty name keeps this true and so yields 0.
    bool digits = true;
    for (char c : name)
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
    if (digits) {
        m_bTextName = false;
        constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
        std::int64_t value = 0;
        for (char c : name) {
            const int d = c - '0';
            // The test comes before the multiplication, which would otherwise overflow: a value
            // passes when value * 10 + d still fits.
            if (value > (kLargest - d) / 10) return kLargest;
            value = value * 10 + d;
        }
        return value;
    }
    m_bTextName = true;
    for (std::size_t i = 0; i < m_Names.size(); ++i)
        if (m_Names[i] == name) return static_cast<std::int32_t>(m_Numbers[i]);
    const std::uint32_t number =
        (m_Numbers.empty() ? static_cast<std::uint32_t>(m_nBase) : m_Numbers.back()) + 1;
    m_Names.push_back(name);
    m_Numbers.push_back(number);
    return static_cast<std::int32_t>(number);
}
