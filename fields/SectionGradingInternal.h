// What the grading engine's files share and nobody else needs.
#pragma once

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "fields/SectionGrading.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

class CPointDatabase;

namespace fields {

// Beyond this in magnitude a height or limit is missing; kNone is written.
inline constexpr double kMissing = 1e10;
inline constexpr double kNone = 1e15;
// Heights above this take no part in volumes.
inline constexpr double kVolumeLimit = 100000;
inline constexpr int kAllNull = 2109;
inline constexpr int kFinishedGrading = 2289;

inline bool Missing(double v)
{
    return !(std::fabs(v) <= kMissing);
}

template <class T>
T At(const std::vector<T>& list, int i, T otherwise)
{
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)]
                                                               : otherwise;
}

template <class T>
void Store(std::vector<T>& list, int i, T value)
{
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= list.size())
        list.resize(static_cast<std::size_t>(i) + 1, T{});
    list[static_cast<std::size_t>(i)] = value;
}

inline std::string Format(const char* format, double a)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

inline std::string FormatInts(const char* format, int a, int b = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The job's points as one command reads them (record order).
struct CSectionGrading::Points {
    std::vector<double> x, y, h, d;
    std::vector<std::int32_t> number;
    std::vector<std::uint8_t> flags, locked;

    // A grid of cells over the live points, for the neighbour searches.
    double gridX = 0, gridY = 0, cell = 1;
    int columns = 0, rows = 0;
    std::vector<std::int32_t> cellStart, cellPoints;
    bool gridBuilt = false;
    // The first section holding each point (-2 not looked at yet).
    std::vector<int> firstSection;

    void Read(CPointDatabase& db);
    int Count() const { return static_cast<int>(x.size()); }
    // The live points within radius of (x, y), nearest first (equal
    // distances in record order), as (distance, record).
    void Within(double px, double py, double radius,
                std::vector<std::pair<double, std::int32_t>>& found);
    bool Live(int i) const
    {
        return i >= 0 && i < Count() && number[static_cast<std::size_t>(i)] > 0;
    }
};

// The closed outlines of the sections with their boxes.
struct CSectionGrading::Outlines {
    struct Section {
        bool everything = false;  // no links: the whole job
        bool closed = false;
        std::vector<double> X, Y;
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    };
    std::vector<Section> sections;
    bool noSections = true;

    void Build(const CField& field);
    bool Contains(int i, double x, double y) const;
    const Section* Get(int i) const
    {
        return i >= 0 && i < static_cast<int>(sections.size())
                   ? &sections[static_cast<std::size_t>(i)]
                   : nullptr;
    }
};

}  // namespace fields
