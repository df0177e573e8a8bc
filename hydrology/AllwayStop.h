// All-way stops: stop lines for all-way grading. A stop's edge outline marks
// a stretch of a graded area's edge over which water is not to leave, so the
// ponding fill does not let water out there. The job document owns one
// CAllwayStopList (hydrology::GetStops); each stop has its own stream, named
// by the stop, and the list stream "allwaystops" names them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hydrology/Alignment.h"
#include "hydrology/AlignmentList.h"

class CBrantlowDoc;

namespace platform {
class Storage;
}

namespace hydrology {
inline constexpr const char* kStopListStream = "allwaystops";
inline constexpr const char* kStopAskWidth = "Enter Stop Bank width [%.0f]?";
inline constexpr const char* kStopReplaceDamaged =
    "Some stops could not be read completely when the job was opened.\n"
    "Replace their stored data with what was read?";
}  // namespace hydrology

class CAllwayStop : public CAlignment {
public:
    static constexpr std::int32_t kStreamVersion = 1;

    CAllwayStop();

    void Init(const std::string& name, const std::vector<double>& X, const std::vector<double>& Y,
              double width);
    // Reads what the bytes hold; false when they end before the last field
    // or go on after it (the stop then holds what was read).
    bool LoadBytes(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> SaveBytes() const;
    // LoadBytes as the list reads it: damaged, or unreadable when not even
    // the nodes could be read.
    document::ObjectRead ReadStream(std::span<const std::uint8_t> bytes);
    bool Save(platform::Storage& storage, const std::string& streamName) const;

    // Removes from the list the numbers of the points inside or on the
    // stop's edge outline.
    void RemovePointsInside(const CBrantlowDoc& doc, std::vector<std::int32_t>& numbers) const;
    bool IsInside(double x, double y) const;

    std::string name;
};

class CAllwayStopList : public CAlignmentList<CAllwayStop, 4, false> {
public:
    CAllwayStopList();

    CAllwayStop& GetStop(int i) { return *stops.at(static_cast<std::size_t>(i)); }
    const CAllwayStop& GetStop(int i) const { return *stops.at(static_cast<std::size_t>(i)); }

    int AddStop(const std::string& name, const std::vector<double>& X, const std::vector<double>& Y,
                double width);
    // Asks nothing.
    bool DeleteCurrent(platform::Storage* storage);

    // Picking, dragging (drag mode 4), selections and drawing are the shared
    // list's (CAlignmentList); selecting a stop by its line keeps the other
    // stops' selected flags.

    void RemovePointsInsideStops(const CBrantlowDoc& doc, std::vector<std::int32_t>& numbers) const;
    // Whether the point lies inside or on any stop's outline.
    bool IsInsideAnyStop(double x, double y) const;

    std::vector<std::unique_ptr<CAllwayStop>>& stops = items;
};
