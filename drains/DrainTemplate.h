// Drain cross-section templates: a detached copy of a drain's section
// settings, kept by name in the job's storage "DrainTemplates" (and in
// ".section" files, which have the same layout), and the template usage
// tables that name, per station of a drain, the template governing it.
//
// Template stream (the writer writes version 3; the reader takes 1 to 3):
//   int32 version; drain width, left up and down batter (doubles); int32
//   drain type, left and right batter type, left and right enabled; right up
//   batter, down batter, batter width; int32 left and right intersect
//   surface; left batter width; int32 left and right bank; left bank height,
//   grade, top width, right bank height, grade, top width;
//   v2: int32 left and right table flag, left row count; 20 left offsets,
//       20 left heights, 20 left codes (texts); int32 right row count; 20
//       right offsets, heights, codes (older: tables off, no rows, every
//       offset and height 1e15);
//   v3: int32 left and right variable flags, the twelve limits (older:
//       flags 0, grade ranges 0 to 999, width ranges 0.1 to 100).
// Usage stream "<drain name>_tp": int32 version (1), int32 row count, then
// per row six texts: road name, distance, north, east, height, reach (the
// template's name, or empty).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CBrantlowDoc;

namespace platform {
class Storage;
}

namespace drains {

inline constexpr const char* kTemplateStorage = "DrainTemplates";
inline constexpr const char* kUsageSuffix = "_tp";
inline constexpr const char* kNoTemplates = "We have no saved Drain Templates";
inline constexpr const char* kNoSuchTemplate = "Drain Template Doesn't Exist";
inline constexpr const char* kTemplateDamaged =
    "The drain template %s could not be read completely; its settings are not used.";
inline constexpr const char* kTemplatesUnread =
    "Drain %s: these section templates named for its stations could not be read, and the "
    "stations they govern keep the settings before them: %s";
inline constexpr const char* kUsageDamaged =
    "The template table of drain %s could not be read completely; the stations after the "
    "damage use no template.";

struct DrainTemplate {
    static constexpr int kRows = 20;
    static constexpr std::int32_t kStreamVersion = 3;

    double m_DrainWidth = 0;
    double m_LeftUpBatter = 0;
    double m_LeftDownBatter = 0;
    std::int32_t m_DrainType = 0;
    std::int32_t m_LeftBatterType = 0;
    std::int32_t m_RightBatterType = 0;
    std::int32_t m_LeftEnabled = 0;
    std::int32_t m_RightEnabled = 0;
    double m_RightUpBatter = 0;
    double m_RightDownBatter = 0;
    double m_RightBatterWidth = 0;
    std::int32_t m_LeftIntersectSurface = 0;
    std::int32_t m_RightIntersectSurface = 0;
    std::int32_t m_LeftBank = 0;
    std::int32_t m_RightBank = 0;
    double m_LeftBankHeight = 0;
    double m_LeftBankGrade = 0;
    double m_LeftBankTopWidth = 0;
    double m_RightBankHeight = 0;
    double m_RightBankGrade = 0;
    double m_RightBankTopWidth = 0;
    double m_LeftBatterWidth = 0;
    std::int32_t m_LeftTableEnabled = 0;
    std::int32_t m_RightTableEnabled = 0;
    std::int32_t m_LeftRowCount = 0;
    std::array<double, kRows> m_LeftOffsets{};
    std::array<double, kRows> m_LeftHeights{};
    std::array<std::string, kRows> m_LeftCodes;
    std::int32_t m_RightRowCount = 0;
    std::array<double, kRows> m_RightOffsets{};
    std::array<double, kRows> m_RightHeights{};
    std::array<std::string, kRows> m_RightCodes;
    std::int32_t m_LeftVariable = 0;
    std::int32_t m_RightVariable = 0;
    double m_LeftUpBatterMin = 0, m_LeftUpBatterMax = 0;
    double m_LeftDownBatterMin = 0, m_LeftDownBatterMax = 0;
    double m_RightUpBatterMin = 0, m_RightUpBatterMax = 0;
    double m_RightDownBatterMin = 0, m_RightDownBatterMax = 0;
    double m_LeftBatterWidthMin = 0, m_LeftBatterWidthMax = 0;
    double m_RightBatterWidthMin = 0, m_RightBatterWidthMax = 0;

    // Reads a template stream (or ".section" file) image over this record.
    // False when it ends early or holds what no template writer writes (a
    // version outside 1..3, a row count outside 0..20); the fields read stay,
    // and row counts are always left within 0..20.
    bool ReadBytes(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> WriteBytes() const;
};

// One row of a drain's template usage table.
struct TemplateUsageRow {
    std::string roadName, distance, north, east, height, reach;
};

// Reads a usage stream image: false when it ends early or is damaged (the
// rows read so far stay). Counts are bounded by the bytes that remain.
bool ReadTemplateUsage(std::span<const std::uint8_t> bytes, std::vector<TemplateUsageRow>& rows);
// Writes the rows that have at least one of their first five texts.
std::vector<std::uint8_t> WriteTemplateUsage(const std::vector<TemplateUsageRow>& rows);

// The usage stream's name for a drain ("<name>_tp").
std::string TemplateUsageStreamName(const std::string& drainName);

// Fills the record from the template stream of that name in the job's
// storage "DrainTemplates". Tells the user "We have no saved Drain
// Templates" when the storage is missing and "Drain Template Doesn't Exist"
// when the stream is; the record is then left as it was. False then, and
// when the stream is damaged (told too; the record as it was).
bool ReadDrainTemplate(platform::Storage& job, const std::string& name, DrainTemplate& t);
bool ReadDrainTemplate(CBrantlowDoc& doc, const std::string& name, DrainTemplate& t);

}  // namespace drains
