// The job's pipe network: its pipes in creation order with one current pipe,
// the job's pipe sizes and fittings (the catalogue rows that drive sizing and
// the bills of material), the display switches and the drainage coefficient.
// The job document owns one network (pipes::GetPipes).
//
// Stream "pipes" (the writer writes version 6; the reader takes 1 to 6, a
// higher version reads as 6):
//   int32 version; the pipe names (count, then texts);
//   v2: int32 count of pipe sizes, each: used, diameter (doubles),
//       [v4: int32 colour, vendor], description, part code, length, price,
//       spare text, spare number;
//   v3: int32 count of fittings, each: used, diameter, [v4: vendor],
//       description, part code, length, price, spare text, spare number;
//   v5: three bytes: display names, centre lateral names, show diameters;
//   v6: double drainage coefficient.
// Each named pipe then has its own stream (pipes/Pipe.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pipes/Pipe.h"

namespace platform {
class Storage;
}

namespace pipes {

namespace text {
inline constexpr const char* kListStream = "pipes";
inline constexpr const char* kNotUnique = "Pipe names not unique - doing a rename";
inline constexpr const char* kBadStreamName =
    "The pipe name %s cannot name the pipe's data in the job file (it is taken by other job "
    "data, or is too long or holds / \\ : or !) - the pipe is renamed %s";
inline constexpr const char* kListDamaged =
    "The job's pipe list could not be read completely; the pipes named before the damage are "
    "shown.\nThe stored pipes are kept unless you choose to replace them when the job is saved.";
inline constexpr const char* kDamaged =
    "These pipes could not be read completely from the job: %s\n"
    "What could be read is shown; the stored pipes are kept unless you choose to replace them "
    "when the job is saved.";
inline constexpr const char* kReplaceDamaged =
    "Some pipes could not be read completely when the job was opened.\n"
    "Replace their stored data with what was read?";
inline constexpr const char* kCannotWrite =
    "The pipe data %s could not be written to the job file.";
}  // namespace text

// One pipe size of the job.
struct PipeBOM {
    double used = 0;           // length used, job units
    double diameter = 0;       // millimetres or inches
    std::uint32_t colour = 0;  // 0x00BBGGRR
    std::string vendor, description, partCode;
    double length = 0;  // of one piece
    double price = 0;   // of one piece
    std::string spareText;
    double spareNumber = 0;
};

// One fitting of the job.
struct FittingBOM {
    double used = 0;  // a count
    double diameter = 0;
    std::string vendor, description, partCode;
    double length = 0, price = 0;
    std::string spareText;
    double spareNumber = 0;
};

class CPipes {
public:
    static constexpr std::int32_t kStreamVersion = 6;
    static constexpr double kDefaultDrainageCoefficient = 0.375;

    CPipes() = default;
    CPipes(const CPipes&) = delete;
    CPipes& operator=(const CPipes&) = delete;

    // ---- current pipe and counts ------------------------------------------------
    bool HasCurrent() const;
    CPipe* GetCurrent();
    int GetPipeCount() const { return static_cast<int>(pipes.size()); }
    CPipe& GetPipe(int index) { return *pipes.at(static_cast<std::size_t>(index)); }
    const CPipe& GetPipe(int index) const { return *pipes.at(static_cast<std::size_t>(index)); }
    std::string GetName(int index) const { return GetPipe(index).name; }
    bool IsShown() const { return pipesShown; }
    double GetDrainageCoefficient() const { return drainageCoefficient; }
    void SetDrainageCoefficient(double value) { drainageCoefficient = value; }

    // ---- stream "pipes" -----------------------------------------------------------
    // Reads the list stream's image: the names and the records and switches
    // it holds. False when it ends early or is damaged (what was read stays).
    bool ReadListBytes(std::span<const std::uint8_t> bytes, std::vector<std::string>& names);
    std::vector<std::uint8_t> WriteListBytes(const std::vector<std::string>& names) const;

    // Reads the network from the job: the list stream, then each named pipe's
    // stream. Damage is told to the user and remembered, so that saving asks
    // before the stored pipes are replaced with what could be read.
    void LoadFromStorage(platform::Storage& job);
    // Writes the list stream and every pipe's stream. Duplicate names (without
    // case) rename every pipe "m_pipe%d"; pipes without vertices are dropped.
    // False when something could not be written (the user is told).
    bool SaveToStorage(platform::Storage& job);

    // ---- the network ------------------------------------------------------------------
    std::vector<PipeBOM> pipeRecords;
    std::vector<FittingBOM> fittingRecords;
    int currentIndex = -1;
    std::vector<std::unique_ptr<CPipe>> pipes;
    bool displayNames = false;
    bool centreLateralNames = false;
    bool showDiameters = false;
    bool insertNode = false;
    bool pipesShown = true;
    double drainageCoefficient = kDefaultDrainageCoefficient;

private:
    // The stream names that hold this network's pipes (read or written by it).
    std::vector<std::string> m_ownStreams;
    // Damage met when the job was read.
    bool m_listDamaged = false;
    std::vector<std::string> m_damaged;  // pipes read in part
    std::vector<std::string> m_held;     // damaged pipes too short to show, kept in the job
};

}  // namespace pipes
