// The job's drains: every drain of the job in creation or load order, the
// current drain, and the list stream "drains" with each drain's own stream.
// The job document owns one collection (drains::GetDrains).
//
// Stream "drains": int32 version (1), then the drain names (an element
// count, then the counted texts). Each named drain has its own stream in the
// job's root storage (drains/Drain.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "drains/Drain.h"

namespace platform {
class Storage;
}

namespace drains {

inline constexpr const char* kListStream = "drains";
inline constexpr const char* kBadStreamName =
    "The drain name %s cannot name the drain's data in the job file (it is taken by other job "
    "data, or is too long or holds / \\ : or !) - the drain is renamed %s";
inline constexpr const char* kListDamaged =
    "The job's drain list could not be read completely; the drains named before the damage are "
    "shown.\nThe stored drains are kept unless you choose to replace them when the job is saved.";
inline constexpr const char* kDamaged =
    "These drains could not be read completely from the job: %s\n"
    "What could be read is shown; the stored drains are kept unless you choose to replace them "
    "when the job is saved.";
inline constexpr const char* kMissing =
    "The job's drain list names drains that have no data of their own in the job: %s\n"
    "They are left out.";
inline constexpr const char* kReplaceDamaged =
    "Some drains could not be read completely when the job was opened.\n"
    "Replace their stored data with what was read?";
inline constexpr const char* kUnlisted =
    "The job's damaged drain list is kept as it is, so these drains cannot be saved in the job: "
    "%s\nSave again and agree to replace the stored drains to keep them.";
inline constexpr const char* kCannotWrite =
    "The drain data %s could not be written to the job file.";

// String-table ids of the collection's messages.
namespace id {
inline constexpr int kNotUnique = 2086;  // "drain names not unique - doing a rename"
inline constexpr int kLocked = 2140;     // "This drain is locked. Unmerge from job and try again."
}  // namespace id

class CDrains {
public:
    static constexpr std::int32_t kStreamVersion = 1;

    CDrains() = default;
    CDrains(const CDrains&) = delete;
    CDrains& operator=(const CDrains&) = delete;

    // A current index that is -1 or past the list is no current drain.
    bool HasCurrent() const;
    CDrain* GetCurrent();
    int GetCount() const { return static_cast<int>(m_Drains.size()); }
    CDrain& GetDrain(int index) { return *m_Drains.at(static_cast<std::size_t>(index)); }
    const CDrain& GetDrain(int index) const
    {
        return *m_Drains.at(static_cast<std::size_t>(index));
    }
    // Appends a drain (the collection owns it); its index, which becomes current.
    int Add(std::unique_ptr<CDrain> drain);

    // ---- stream "drains" --------------------------------------------------------
    static bool ReadListBytes(std::span<const std::uint8_t> bytes, std::vector<std::string>& names);
    static std::vector<std::uint8_t> WriteListBytes(const std::vector<std::string>& names);

    // Reads the list and every listed drain. Damage and drains without data
    // of their own are told; a damaged drain keeps its stored stream until a
    // save at which the user agrees to replace it (asked once).
    void LoadFromStorage(platform::Storage& job);
    // Writes the list and every drain's stream. A name another drain has
    // already (without case) is renamed "drain_%d" by the drain's position
    // (told once), and so is a name that cannot be the drain's own stream
    // (told); the template usage of a renamed drain goes with it. False when
    // something could not be written (told).
    bool SaveToStorage(platform::Storage& job);
    bool LastSaveFailed() const { return m_lastSaveFailed; }

    // ---- deleting -------------------------------------------------------------------
    // CDrain::DeleteFromStorage, then the drain goes from the list; false
    // when declined or the index is outside the list. The current index stays.
    bool DeleteDrain(platform::Storage& job, int index, bool ask);
    // The same for the current drain; the current index is 0 afterwards.
    bool DeleteCurrent(platform::Storage& job, bool ask);

    // The current drain's section settings; false without a current drain.
    bool GetTemplate(DrainTemplate& t);

    // ---- adding ------------------------------------------------------------------------
    // "drain1".."drain100": the first no drain but the last one has (without
    // case); the last candidate when all are taken.
    std::string MakeUniqueName() const;
    // A new drain along the polyline (simplified, near nodes merged), named
    // by MakeUniqueName, with the corridor width; it becomes current. The
    // given name is not used. Its index.
    int AddDrainFromPoints(CDrainView& view, const std::vector<double>& x,
                           const std::vector<double>& y, double corridorWidth);

    // ---- on the plan ---------------------------------------------------------------------
    // Every drain is asked; the last one hit becomes current; without `add`
    // the others are unselected when one is hit.
    bool SelectAt(CDrainView& view, int x, int y, bool add);
    bool PickNode(CDrainView& view, int x, int y);
    bool EditNodeAt(CDrainView& view, int x, int y);
    // Drains in order until one takes the move.
    void OnMouseMove(CDrainView& view, int x, int y);
    // The insert-node flag's node, then the current drain's release.
    void OnLButtonUp(CDrainView& view, int x, int y);
    void DeleteSelectedNodes(CDrainView& view);
    int ClearSelection();
    bool IsCurrentSelected() const;
    // The drains that are not selected, then the selected ones on top.
    void Draw(platform::Canvas& canvas, const Matrix3x2D& transform, bool printing) const;
    // Recalculates every selected drain and the current one (each made
    // current in turn; the current drain is kept).
    void RecalculateSelected(CDrainView& view);
    void RecalculateAll(CDrainView& view);

    int m_Current = -1;
    std::vector<std::unique_ptr<CDrain>> m_Drains;
    std::uint8_t m_InsertNode = 0;
    // The current drain's station the profile views and the plan's section
    // marker follow.
    int m_CurrentStation = 0;

private:
    std::vector<std::string> m_ownStreams;  // read at the load or written at a save
    bool m_listDamaged = false;
    std::vector<std::string> m_listed;  // the names the stored list holds
    int m_replaceDamaged = -1;          // -1 not asked, 0 keep, 1 replace
    bool m_lastSaveFailed = false;
};

}  // namespace drains
