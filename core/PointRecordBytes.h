// Byte-level helpers shared by the point database and its index columns:
// fields are read and written in place in blocks of whole records.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/PointDatabase.h"

namespace core {

constexpr std::size_t kRecordSize = PointRecord::kSize;
// Records read at a time by the loops over all records.
constexpr std::int32_t kBlockRecords = 4096;

template <typename T>
T Peek(const std::uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
void Poke(std::uint8_t* p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

inline double NanAsZero(double value)
{
    return std::isnan(value) ? 0.0 : value;
}

}  // namespace core
