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
#include "document/ObjectStreams.h"

class CBrantlowDoc;

namespace platform {
class Storage;
}

namespace hydrology {
inline constexpr const char* kStopListStream = "allwaystops";
inline constexpr const char* kStopAskWidth = "Enter Stop Bank width [%.0f]?";
inline constexpr const char* kStopDamaged =
    "These stops could not be read completely from the job: %s\n"
    "What could be read is shown; the stored stops are kept unless you agree to replace them "
    "when the job is saved.";
inline constexpr const char* kStopMissing =
    "These stops are named in the job but their data is missing: %s";
inline constexpr const char* kStopReplaceDamaged =
    "Some stops could not be read completely when the job was opened.\n"
    "Replace their stored data with what was read?";
inline constexpr const char* kStopCannotWrite = "The stop %s could not be written to the job file.";
inline constexpr const char* kStopListDamaged =
    "The job's list of stops could not be read completely; the stops read before the damage are "
    "shown.\nThe stored stops are kept unless they are replaced when the job is saved.";
inline constexpr const char* kStopUnlisted =
    "The job's damaged list of stops is kept as it was stored, so these stops are saved but not "
    "listed in it: %s";
inline constexpr const char* kStopRenamed =
    "The stop name %s cannot name the stop's data in the job file (other job data has it, or it "
    "is too long or holds / \\ : or !) - the stop is renamed %s";
}  // namespace hydrology

class CAllwayStop : public CAlignment {
public:
    static constexpr std::int32_t kStreamVersion = 1;

    CAllwayStop();

    void Init(const std::string& name, const std::vector<double>& X, const std::vector<double>& Y,
              double width);
    // Reads what the bytes hold; false when they end before the last field
    // (the stop then holds what was read).
    bool LoadBytes(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> SaveBytes() const;
    // 0 read, 1 damaged (partly read), -1 no stream.
    int Load(platform::Storage& storage, const std::string& streamName);
    bool Save(platform::Storage& storage, const std::string& streamName) const;

    // Removes from the list the numbers of the points inside or on the
    // stop's edge outline.
    void RemovePointsInside(const CBrantlowDoc& doc, std::vector<std::int32_t>& numbers) const;
    bool IsInside(double x, double y) const;

    std::string name;
};

class CAllwayStopList : public CAlignmentList<CAllwayStop, 4, false> {
public:
    CAllwayStopList() = default;

    CAllwayStop& GetStop(int i) { return *stops.at(static_cast<std::size_t>(i)); }
    const CAllwayStop& GetStop(int i) const { return *stops.at(static_cast<std::size_t>(i)); }

    void Load(platform::Storage& storage);
    bool Save(platform::Storage& storage);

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

    // The streams the list read and wrote, and the damage found in them.
    const document::ObjectListStreams& GetStreams() const { return streams; }

private:
    // Damaged stops are kept as stored until the user agrees to replace them.
    document::ObjectListStreams streams;
};
