// Bank alignments: lines the user lays out on the plan from which contour
// banks are traced to their left and right (hydrology/ContourBank.h), at
// distances along the line or where the ground reaches given heights. A bank
// alignment with its stop flag set is a bank stop line: every traced contour
// bank ends where it first crosses one, and the drains' section edges end at
// them too.
//
// The job document owns one CBankAlignmentList (hydrology::GetBanks); each
// bank has its own stream, named by the bank, and the list stream "banks"
// names them.
//
// Stream of one bank (archive forms): int32 version (2), name, node x and
// node y (arrays of double), stop, left on (bytes), left grade (double),
// right on (byte), right grade (double), spacing mode (int32), smoothing
// distance (double), spacing values (array of double), distance between
// points, drain height, drain width, drain grade up, drain grade down and,
// from version 2, the maximum bank length (doubles; version 1 gives 10000).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hydrology/Alignment.h"
#include "hydrology/AlignmentList.h"

namespace platform {
class Storage;
}

namespace hydrology {
// The bank alignments' stream list and messages.
inline constexpr const char* kBankListStream = "banks";
inline constexpr const char* kBankReplaceDamaged =
    "Some bank alignments could not be read completely when the job was opened.\n"
    "Replace their stored data with what was read?";
inline constexpr const char* kBankNotUnique =
    "Bank alignment names are not unique - doing a rename";
}  // namespace hydrology

class CBankAlignment : public CAlignment {
public:
    static constexpr std::int32_t kStreamVersion = 2;
    // The maximum bank length of a version-1 stream.
    static constexpr double kVersion1MaxLength = 10000.0;
    // A stop line's colour number (0xRRGGBB: blue).
    static constexpr std::uint32_t kStopColour = 255;

    CBankAlignment();

    // The name and one node per position (a node closer than 0.005 to the
    // next goes); every spacing value 0, one per node.
    void Init(const std::string& name, const std::vector<double>& X, const std::vector<double>& Y);
    void MarkAsStop();

    // Reads what the bytes hold; false when they end before the last field
    // or go on after it (the bank then holds the fields read before the
    // damage, and its nodes when both node arrays were read whole).
    bool LoadBytes(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> SaveBytes() const;
    // LoadBytes as the list reads it: damaged, or unreadable when not even
    // the nodes could be read.
    document::ObjectRead ReadStream(std::span<const std::uint8_t> bytes);
    bool Save(platform::Storage& storage, const std::string& streamName) const;

    // A stop line's crossing with the segment nearest (x1, y1); false for a
    // bank that is no stop line or has fewer than two nodes.
    bool FindStopCrossing(double x1, double y1, double x2, double y2, double& x, double& y) const;
    // Appends every crossing of the segment with the bank's line.
    void CollectCrossings(double x1, double y1, double x2, double y2, std::vector<double>& xs,
                          std::vector<double>& ys) const;
    // Sum of the node-to-node distances.
    double GetLength() const;

    std::string name;
    bool stop = false;
    bool leftOn = true;
    double leftGrade = 0;
    bool rightOn = true;
    double rightGrade = 0;
    std::int32_t spacingMode = 0;  // 0 by distance, 1 by height
    double smoothingDistance = 0;
    // The distances along the line or the heights the banks start at, in
    // the order they are traced. The stream keeps them where it keeps the
    // nodes' values; the list may be longer or shorter than the nodes.
    std::vector<double> spacingValues;
    double pointDistance = 0;
    double maxLength = 0;
    double drainHeight = 0;
    double drainWidth = 4.0;
    double drainGradeUp = 10.0;
    double drainGradeDown = 10.0;
};

// The settings of a bank the properties dialog edits.
struct BankSettings {
    bool leftOn = false;
    double leftGrade = 0;
    bool rightOn = false;
    double rightGrade = 1e15;
    std::int32_t spacingMode = 0;
    double smoothingDistance = 1e15;
    double pointDistance = 1e15;
    double maxLength = 1e15;
    double drainHeight = 0;
    double drainWidth = 4.0;
    double drainGradeUp = 10.0;
    double drainGradeDown = 10.0;
};

class CBankAlignmentList : public CAlignmentList<CBankAlignment, 3, false> {
public:
    CBankAlignmentList();

    CBankAlignment& GetBank(int i) { return *banks.at(static_cast<std::size_t>(i)); }
    const CBankAlignment& GetBank(int i) const { return *banks.at(static_cast<std::size_t>(i)); }

    // The shared list's Load and Save (CAlignmentList): repeated names
    // (without case) are told once and only the repeats are renamed
    // "bank_%d" by their position.

    // A new bank along the polyline, current; `name` is the stem of a name
    // no other bank has: "bank" gives "bank1", "bank2", ... Its index.
    int AddBank(const std::string& name, const std::vector<double>& X,
                const std::vector<double>& Y);
    // The name AddBank gives for a stem.
    std::string MakeUniqueName(const std::string& stem) const;
    void MarkCurrentAsStop();
    // Removes the current bank and its stream; the current index becomes 0.
    bool DeleteCurrent(platform::Storage* storage);

    // The first stop line (in list order) the segment crosses; false when no
    // bank is current, even when stop lines exist.
    bool FindStopCrossing(double x1, double y1, double x2, double y2, double& x, double& y) const;
    // Every bank's crossings (stop lines too); the number of banks.
    int CollectCrossings(double x1, double y1, double x2, double y2, std::vector<double>& xs,
                         std::vector<double>& ys) const;
    // Appends the names in list order; stop lines left out when asked.
    void GetNames(std::vector<std::string>& names, bool leaveOutStops) const;
    // The bank of that name (without case) becomes current; with no match
    // the first bank.
    void SetCurrentByName(const std::string& name);
    // The current bank's settings; without one the values above (no value
    // for the right grade, smoothing, distance and length).
    BankSettings GetCurrentSettings() const;
    // Into the current bank (the maximum length is not set); nothing
    // without one.
    void SetCurrentSettings(const BankSettings& settings);
    void SetCurrentName(const std::string& name);

    // Every segment of every stop line, in list and node order, as
    // (x1, y1, x2, y2).
    std::vector<std::array<double, 4>> StopSegments() const;

    std::vector<std::unique_ptr<CBankAlignment>>& banks = items;
};
