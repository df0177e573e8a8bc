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

#include "document/NamedObjectList.h"
#include "drains/Drain.h"

class CBrantlowDoc;

namespace platform {
class Storage;
}

namespace drains {

inline constexpr const char* kListStream = "drains";
inline constexpr const char* kReplaceDamaged =
    "Some drains could not be read completely when the job was opened.\n"
    "Replace their stored data with what was read?";

// String-table ids of the collection's messages.
inline constexpr int kNotUnique = 2086;  // "drain names not unique - doing a rename"
inline constexpr int kLocked = 2140;     // "This drain is locked. Unmerge from job and try again."

class CDrains {
public:
    static constexpr std::int32_t kStreamVersion = 1;

    CDrains();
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

    // Reads the list and every listed drain, and writes them back, by the
    // rule of document/NamedObjectList.h. A name another drain has already
    // (without case) is renamed "drain_%d" by the drain's position (told
    // once), and so is a name that cannot be the drain's own stream (told);
    // the template usage of a renamed drain goes with it. The save is false
    // when something could not be written (told).
    void LoadFromStorage(platform::Storage& job);
    bool SaveToStorage(platform::Storage& job);
    bool LastSaveFailed() const { return m_lastSaveFailed; }
    // The job's elements the list names, and drains found under no list's
    // name (see CJobPartObject).
    void NamedStreams(std::vector<std::string>& names) const { m_list.NamedStreams(names); }
    void TakeUnlisted(platform::Storage& job, std::vector<std::string>& streams);
    const document::NamedObjectList& GetList() const { return m_list; }

    // ---- deleting -------------------------------------------------------------------
    // CDrain::DeleteFromStorage, then the drain goes from the list; false
    // when declined or the index is outside the list. The current index stays.
    bool DeleteDrain(platform::Storage& job, int index, bool ask);
    // The same for the current drain; the current index is 0 afterwards.
    bool DeleteCurrent(platform::Storage& job, bool ask);

    // The current drain's section settings; false without a current drain.
    bool GetTemplate(DrainTemplate& t);
    // The selected drains, or the current one when none is selected; empty
    // without either.
    std::vector<int> GetSelectedIndices() const;

    // ---- the current drain's cross section (DrainSectionSetters.cpp); each
    // does nothing without a current drain -----------------------------------------------
    void SetDrainWidth(double v);
    void SetLeftUpBatter(double v);
    void SetLeftDownBatter(double v);
    void SetLeftBatterWidth(double v);
    void SetRightUpBatter(double v);
    void SetRightDownBatter(double v);
    void SetRightBatterWidth(double v);
    void SetDrainType(int type);
    void SetLeftBatterType(int type);
    void SetRightBatterType(int type);
    void SetLeftSideEnabled(bool on);
    void SetRightSideEnabled(bool on);
    void SetLeftIntersectSurface(int surface);
    void SetRightIntersectSurface(int surface);
    void SetLeftBankEnabled(bool on);
    void SetLeftBankTopWidth(double v);
    void SetLeftBankGrade(double v);
    void SetLeftBankHeight(double v);
    void SetRightBankEnabled(bool on);
    void SetRightBankTopWidth(double v);
    void SetRightBankGrade(double v);
    void SetRightBankHeight(double v);
    void SetLeftTableEnabled(bool on);
    void SetRightTableEnabled(bool on);
    void SetLeftVariable(int flag);
    void SetRightVariable(int flag);
    void SetLeftUpBatterRange(double min, double value, double max);
    void SetLeftDownBatterRange(double min, double value, double max);
    void SetRightUpBatterRange(double min, double value, double max);
    void SetRightDownBatterRange(double min, double value, double max);
    void SetLeftBatterWidthRange(double min, double value, double max);
    void SetRightBatterWidthRange(double min, double value, double max);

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

    // ---- naming, adding and deleting by name (DrainsAccess.cpp) -------------------
    std::string GetName(int index) const { return GetDrain(index).m_Name; }
    std::string GetCurrentName() const;
    bool GetNames(std::vector<std::string>& names) const;
    // Refused (2140, false) for a merged drain.
    bool RenameDrain(int index, const std::string& name);
    bool SetDrainId(int index, const std::string& id);
    // A drain along the points with a grade line of the heights (the
    // chainages the plan distances between the points); named by
    // MakeUniqueName. Its index.
    int AddDrainWithProfile(CDrainView& view, const std::vector<double>& x,
                            const std::vector<double>& y, const std::vector<double>& heights,
                            double corridorWidth);
    // The name is kept unless it holds "drain", which becomes the first free
    // "drain%d". Its index.
    int AddDrainWithHeights(CDrainView& view, const std::string& name, const std::vector<double>& x,
                            const std::vector<double>& y, const std::vector<double>& heights);
    // The first drain of that name (without case); true when none has it.
    bool DeleteByName(platform::Storage& job, const std::string& name, bool ask);

    // ---- the current drain's settings (their values without one) ---------------------
    bool IsDisplayed() const;
    void SetDisplayedAll(bool shown);
    double GetCorridorWidth() const;  // 0
    void SetCorridorWidth(double w);
    bool GetShowTriangles() const;
    void SetShowTriangles(bool on);
    bool GetShowContours() const;
    void SetShowContours(bool on);
    bool GetClearBackground() const;
    void SetClearBackground(bool on);
    double GetMinContourInterval() const;  // 0.1
    void SetMinContourInterval(double v);
    double GetMaxContourInterval() const;  // 1.0
    void SetMaxContourInterval(double v);
    double GetStartChainage() const;  // 0
    void SetStartChainage(double v);
    bool GetIncludeInAllWay() const;  // true
    void SetIncludeInAllWay(bool on);
    double GetCutFillRatio() const;  // 1e15
    void SetCutFillRatio(double v);
    // The side tables, replaced by the first `count` rows; the count (0
    // without a current drain).
    int SetLeftTable(int count, const std::vector<double>& offsets,
                     const std::vector<double>& heights, const std::vector<std::string>& codes);
    int SetRightTable(int count, const std::vector<double>& offsets,
                      const std::vector<double>& heights, const std::vector<std::string>& codes);
    bool SetDesignConstraints(const CDrain::Constraints& c);
    bool GetDesignConstraints(CDrain::Constraints& c) const;
    // The current drain's arrays, for the profile views (null without one).
    std::vector<double>* GetNodeXs();
    std::vector<double>* GetNodeYs();
    std::vector<double>* GetStationChainages();
    std::vector<double>* GetNaturalProfile();
    std::vector<double>* GetDesignSurfaceProfile();
    std::vector<double>* GetDesignChainages();
    std::vector<double>* GetDesignHeights();
    double GetNaturalHeightAt(double chainage) const;  // kNoValue
    bool GetPointAtChainage(double chainage, double& x, double& y) const;
    void OffsetDesignHeights(double value);
    bool GetSectionLine(int station, double& x1, double& y1, double& x2, double& y2,
                        double& offset) const;
    void GetEdges(std::vector<double>& lx, std::vector<double>& ly, std::vector<double>& rx,
                  std::vector<double>& ry) const;
    int GetStationArrays(std::vector<double>& cx, std::vector<double>& cy, std::vector<double>& lx,
                         std::vector<double>& ly, std::vector<double>& lh, std::vector<double>& rx,
                         std::vector<double>& ry, std::vector<double>& rh) const;
    // The current drain's sections after its settings changed.
    int UpdateCurrent(CDrainView& view);
    int ShowVolumes(CDrainView& view);
    int GetMassHaul(CDrainView& view, std::vector<double>& distances, std::vector<double>& widths,
                    std::vector<double>& cutAreas, std::vector<double>& cutVolumes,
                    std::vector<double>& fillAreas, std::vector<double>& fillVolumes);
    bool UnmergeCurrent(CDrainView& view, bool batch);

    // ---- by index ---------------------------------------------------------------------
    bool IsInAllWayAt(int index) const { return GetDrain(index).m_IncludeInAllWay != 0; }
    double GetDrainWidthAt(int index) const { return GetDrain(index).m_DrainWidth; }
    int GetDrainTypeAt(int index) const { return GetDrain(index).m_DrainType; }
    double GetLeftUpBatterAt(int index) const { return GetDrain(index).m_LeftUpBatter; }
    double GetLeftDownBatterAt(int index) const { return GetDrain(index).m_LeftDownBatter; }
    double GetLeftBatterWidthAt(int index) const { return GetDrain(index).m_LeftBatterWidth; }
    int GetLeftBatterTypeAt(int index) const { return GetDrain(index).m_LeftBatterType; }
    bool IsLocked(int index) const;
    void GetCutFillTotals(CDrainView& view, int index, double& cutArea, double& cutVolume,
                          double& fillArea, double& fillVolume);

    // ---- over several drains ------------------------------------------------------------
    // Merges the current drain and every selected one; the current index
    // stays at the last merged. Always true.
    bool MergeSelected(CDrainView& view, bool design, bool batch);
    // The design constraints of the first drain of that section-line id
    // from an imported section line; its minimum height is the ground at its
    // start less the outlet depth (switched off where there is no ground).
    void SetConstraintsById(CDrainView& view, const std::string& id, double minGrade,
                            double minDepth, double maxDepth, double idealDepth,
                            double outletDepth);
    // Where other drains meet the current drain's ends (within 50): the
    // chainage (negative before the start) and the other drain's height.
    void GetJunctionHeights(std::vector<double>& chainages, std::vector<double>& heights) const;
    // The first drain's surface height at the point; kNoValue when none.
    double GetDesignHeightAt(double x, double y) const;

    int m_Current = -1;
    std::vector<std::unique_ptr<CDrain>> m_Drains;
    std::uint8_t m_InsertNode = 0;
    // The current drain's station the profile views and the plan's section
    // marker follow.
    int m_CurrentStation = 0;

private:
    document::NamedObjectList m_list;
    bool m_lastSaveFailed = false;
};

// Per point record of the job: whether it is a point that merging one of
// the job's drains added (its marks in "NonContourable" and "DrainProps"
// name the drain). Empty without drains.
std::vector<bool> MergedDrainPoints(const CBrantlowDoc& doc);

}  // namespace drains
