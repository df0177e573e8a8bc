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

class CBrantlowDoc;

namespace pipes {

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
inline constexpr const char* kMissing =
    "The job's pipe list names pipes that have no data of their own in the job: %s\n"
    "They are left out.";
inline constexpr const char* kReplaceDamaged =
    "Some pipes could not be read completely when the job was opened.\n"
    "Replace their stored data with what was read?";
inline constexpr const char* kCannotWrite =
    "The pipe data %s could not be written to the job file.";

// String-table ids of the network's messages.
namespace id {
inline constexpr int kLocked = 2140;  // "This drain is locked. Unmerge from job and try again."
}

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

// The plan view as the network knows it: set when the plan view starts.
class IPipePlanView {
public:
    virtual ~IPipePlanView() = default;
    // The job the view shows.
    virtual CBrantlowDoc* GetJob() const = 0;
    // Repaint.
    virtual void Redraw() {}
};

class CPipes {
public:
    static constexpr std::int32_t kStreamVersion = 6;
    static constexpr double kDefaultDrainageCoefficient = 0.375;
    // Lateral copy modes and directions.
    enum CopyMode : int { kCopyDisplacement = 0, kCopyParallel = 1, kCopyGuideLines = 2 };
    enum CopyDirection : int { kCopyUpstream = 0, kCopyDownstream = 1 };

    CPipes() = default;
    CPipes(const CPipes&) = delete;
    CPipes& operator=(const CPipes&) = delete;

    // ---- current pipe and counts ------------------------------------------------
    // A current index that is -1 or past the list (after deletions) is no
    // current pipe for every service below.
    bool HasCurrent() const;
    CPipe* GetCurrent();
    const CPipe* GetCurrent() const;
    int GetPipeCount() const { return static_cast<int>(pipes.size()); }
    CPipe& GetPipe(int index) { return *pipes.at(static_cast<std::size_t>(index)); }
    const CPipe& GetPipe(int index) const { return *pipes.at(static_cast<std::size_t>(index)); }
    std::string GetName(int index) const { return GetPipe(index).name; }
    void SetView(IPipePlanView* view) { planView = view; }
    IPipePlanView* GetView() const { return planView; }
    bool IsShown() const { return pipesShown; }
    double GetDrainageCoefficient() const { return drainageCoefficient; }
    void SetDrainageCoefficient(double value) { drainageCoefficient = value; }

    // ---- the current pipe's values (what each gives without a current pipe) -------
    const std::vector<double>* GetNaturalChainages() const;  // null
    const std::vector<double>* GetNaturalHeights() const;    // null
    const std::vector<double>* GetDesignChainages() const;   // null
    const std::vector<double>* GetDesignHeights() const;     // null
    double GetCurrentStartChainage() const;                  // 0
    int GetCurrentKind() const;                              // 0
    void SetCurrentKind(int kind);
    double GetCurrentMinDepth() const;         // kNoValue
    double GetCurrentIdealDepth() const;       // kNoValue
    double GetCurrentMaxDepth() const;         // kNoValue
    std::string GetCurrentParentName() const;  // empty
    // The point at a chainage on the current pipe (kNoValue off it); false,
    // the outputs untouched, without a current pipe.
    bool GetCurrentPointAtChainage(double chainage, double& x, double& y) const;
    double GetCurrentNaturalHeightAt(double chainage) const;  // kNoValue
    void SetCurrentConstraints(const CPipe::Constraints& c);
    // False, nothing written, without a current pipe.
    bool GetCurrentConstraints(CPipe::Constraints& c, std::string& name) const;
    void SetCurrentSolved(bool flag);
    void SetCurrentCatchmentColour(std::uint32_t colour, float opacity);
    void SetCurrentCatchWidth(double width);
    double GetCurrentExtraArea() const;  // 0
    void SetCurrentExtraArea(double area);

    // ---- services for importers, by index or by section-line id -------------------
    // Renames the pipe; the pipes that join it follow when no other pipe has
    // its old name. A locked pipe is refused (string 2140) with false, as is
    // an index outside the list.
    bool RenamePipe(int index, const std::string& name);
    // Sets the section-line id, with the same rule for locked pipes.
    bool SetPipeId(int index, const std::string& id);
    // The first pipe with that id (compared exactly) gets the kind of the
    // type text, compared in lower case: "main" 0, "submain" 1, else 2.
    void SetKindById(const std::string& id, const std::string& type);
    void SetProfileTypeById(const std::string& id, std::uint16_t type);
    // The first pipe with that id gets the imported constraints: unlocked,
    // design profile, node spacing 20, min depth, ideal depth, max depth and
    // min grade on with the given values, max grade off (5), min height on at
    // the natural height at chainage 0 less the outlet depth (off and unset
    // when the pipe has no natural height there), max height, smooth and
    // offset off (0).
    void SetConstraintsById(const std::string& id, double minGrade, double minDepth,
                            double maxDepth, double idealDepth, double outletDepth);
    // The index of the first pipe with that section-line id; -1 when none.
    int FindById(const std::string& id) const;

    // ---- stream "pipes" -----------------------------------------------------------
    // Reads the list stream's image: the names and the records and switches
    // it holds. False when it ends early or is damaged (what was read stays).
    bool ReadListBytes(std::span<const std::uint8_t> bytes, std::vector<std::string>& names);
    std::vector<std::uint8_t> WriteListBytes(const std::vector<std::string>& names) const;

    // Reads the network from the job: the list stream, then each named pipe's
    // stream. Damage and pipes whose data is missing are told to the user;
    // damage is remembered, so that saving asks (once) before the stored
    // pipes are replaced with what could be read.
    void LoadFromStorage(platform::Storage& job);
    // Writes the list stream and every pipe's stream. Pipes without vertices
    // are dropped; a name that another pipe has already (without case) or
    // that cannot be the pipe's stream gets a new one ("pipe_%d" by its
    // position), and the pipes that join a pipe renamed for its stream
    // follow it. False when something could not be written (the user is told).
    bool SaveToStorage(platform::Storage& job);
    // Whether the last save could not write everything.
    bool LastSaveFailed() const { return m_lastSaveFailed; }

    // ---- the network ------------------------------------------------------------------
    std::vector<PipeBOM> pipeRecords;
    std::vector<FittingBOM> fittingRecords;
    int currentIndex = -1;
    std::vector<std::unique_ptr<CPipe>> pipes;
    IPipePlanView* planView = nullptr;  // not owned
    bool displayNames = false;
    bool centreLateralNames = false;
    bool showDiameters = false;
    bool insertNode = false;
    bool pipesShown = true;
    double drainageCoefficient = kDefaultDrainageCoefficient;
    // The lateral copy's state between the two passes of its dialog.
    int copyMode = kCopyDisplacement;
    int copyCount = 0;
    double copySpacing = 0;
    int copyDirection = kCopyUpstream;
    // Guide polylines; kNoValue in both ends one polyline.
    std::vector<double> guideX, guideY;

private:
    // Renames pipe i, and the joins of the pipes that name it when that name
    // was its alone.
    void Rename(std::size_t i, const std::string& name);

    // The stream names that hold this network's pipes (read or written by it).
    std::vector<std::string> m_ownStreams;
    // Damage met when the job was read.
    bool m_listDamaged = false;
    std::vector<std::string> m_damaged;        // pipes read in part, by stream name
    std::vector<const CPipe*> m_damagedPipes;  // those pipes as read
    std::vector<std::string> m_held;           // damaged pipes too short to show, kept in the job
    int m_replaceDamaged = -1;                 // the user's answer: -1 not asked, 0 keep, 1 replace
    bool m_lastSaveFailed = false;
};

}  // namespace pipes
