// Small pieces shared by the plane and the constrained section grading: the
// field's per-section values read with their list bounds checked, and the
// point columns of a solution.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fields/Field.h"

namespace gridlp::support {

template <class T>
T At(const std::vector<T>& list, int i, T fallback)
{
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : fallback;
}

template <class T>
void Put(std::vector<T>& list, int i, T value)
{
    if (i < 0) return;
    if (list.size() <= static_cast<size_t>(i)) list.resize(static_cast<size_t>(i) + 1, T{});
    list[static_cast<size_t>(i)] = value;
}

inline bool SectionExists(const CField& f, int s)
{
    return s >= 0 && s < f.GetSectionCount();
}

inline int Type(const CField& f, int s)
{
    return At<std::uint16_t>(f.m_type, s, CField::kPlane);
}

// A column "X123" (letter 'X') gives 123; false for any other name.
inline bool PointColumn(const std::string& name, char letter, int& number)
{
    if (name.size() < 2 || name[0] != letter) return false;
    char* end = nullptr;
    long n = std::strtol(name.c_str() + 1, &end, 10);
    if (!end || *end != '\0') return false;
    number = static_cast<int>(n);
    return true;
}

}  // namespace gridlp::support
