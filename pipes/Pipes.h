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
//
//   Pipes.cpp         the current pipe, the importers' services, the streams
//   PipeJoins.cpp     parents, joining pipes, drained areas, joining a parent
//   PipeEditing.cpp   adding, selecting, dragging, deleting; the constraint,
//                     lock, reverse and recalculate commands
//   PipeDrawing.cpp   the network on the plan and its legend
//   PipeTrimCopy.cpp  trim and extend of laterals, lateral copy
//   PipePlanObjects.h the network on the plan view's layers and mouse tools
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/NamedObjectList.h"
#include "pipes/Pipe.h"

namespace platform {
class ArchiveReader;
class ArchiveWriter;
class Storage;
}  // namespace platform

class CBrantlowDoc;

namespace pipes {

inline constexpr const char* kListStream = "pipes";
inline constexpr const char* kNotUnique = "Pipe names not unique - doing a rename";
inline constexpr const char* kReplaceDamaged =
    "Some pipes could not be read completely when the job was opened.\n"
    "Replace their stored data with what was read?";
inline constexpr const char* kDeleteNodes = "Do you wish to delete %d point nodes";
inline constexpr const char* kDeleteLocked = "Are you sure you wish to delete the locked pipe";
inline constexpr const char* kDeletePipe = "Are you sure you wish to delete the pipe";
inline constexpr const char* kLegendTitle = "Pipe Diameters";
inline constexpr const char* kNoneSelected =
    "Only selected pipes are trimmed - extended. No pipes are selected!";
inline constexpr const char* kNoLateral =
    "Make sure you have a lateral pipe selected. \r\nPlease run again after selecting a lateral.";
inline constexpr const char* kNoParent = "cant find submain or main parent";
inline constexpr const char* kKnuckle = "Left click on pipe at start of knuckle";

// String-table ids of the network's messages.
inline constexpr int kLocked = 2140;  // "This drain is locked. Unmerge from job and try again."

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
// Every call but GetJob has a do-nothing default.
class IPipePlanView {
public:
    virtual ~IPipePlanView() = default;
    // The job the view shows.
    virtual CBrantlowDoc* GetJob() const = 0;
    // World and client pixels of the view now.
    virtual planview::ViewConversion GetConversion() const { return {}; }
    // Repaint.
    virtual void Redraw() {}
    // The view's redraw mode: kDragMode while a node is dragged (only the
    // pipes are drawn again over the rest), 0 for a full redraw.
    virtual int GetDrawMode() const { return 0; }
    virtual void SetDrawMode(int mode) { (void)mode; }
    // Every view of the job follows a change.
    virtual void UpdateAllViews() {}
    // The pipe pane shown for the current pipe.
    virtual void ShowPipePane() {}
    // The surface the view shows (its number) and showing one again.
    virtual int GetCurrentSurface() const { return 1; }
    virtual void SelectSurface(int number) { (void)number; }
    // Lateral copy's guide drawing: the view's flag, its tool points cleared
    // and the line it waits for, the prompt line.
    virtual bool IsDrawingGuides() const { return false; }
    virtual void SetDrawingGuides(bool on) { (void)on; }
    virtual void ResetToolPoints() {}
    virtual void SetStatusText(const std::string& text) { (void)text; }
};

// Trim and extend: the modes of the "Trim Extend" choice.
enum class TrimMode : int { Trim = 0, Extend = 1, TrimAndExtend = 2, ExtendPerpendicular = 3 };

// The lateral copy's settings as its dialog exchanges them.
struct LateralCopySettings {
    double spacing = 0;  // 0.1 to 10000
    int count = 0;       // 1 to 1000
    int direction = 0;   // 0 upstream, 1 downstream
    int mode = 0;        // 0 displacement, 1 parallel, 2 guide lines
    // Guide polylines, each ended by kNoValue in both.
    std::vector<double> guideX, guideY;
};
// How the lateral copy's dialog closed.
enum class LateralCopyAnswer { Ok, Cancel, DrawGuides };

// The questions the network's commands ask through the user interface.
// Without an installed one: Trim Extend answers Cancel and the lateral copy
// Cancel, so nothing changes.
struct PipeDialogs {
    // The Trim Extend choice; false when closed without OK.
    std::function<bool(TrimMode& mode)> trimExtend;
    // The lateral copy dialog shown with `settings`, which it changes.
    std::function<LateralCopyAnswer(LateralCopySettings& settings)> lateralCopy;
};
void SetPipeDialogs(PipeDialogs dialogs);
const PipeDialogs& GetPipeDialogs();

class CPipes {
public:
    static constexpr std::int32_t kStreamVersion = 6;
    static constexpr double kDefaultDrainageCoefficient = 0.375;
    // Lateral copy modes and directions.
    enum CopyMode : int { kCopyDisplacement = 0, kCopyParallel = 1, kCopyGuideLines = 2 };
    enum CopyDirection : int { kCopyUpstream = 0, kCopyDownstream = 1 };

    CPipes();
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

    // Reads the network from the job and writes it back, by the rule of
    // document/NamedObjectList.h: the list stream, then each named pipe's
    // stream. A stored pipe of fewer than two vertices is kept as it is
    // stored, not shown. Saving drops pipes without vertices; a name that
    // another pipe has already (without case) or that cannot be the pipe's
    // stream gets a new one ("pipe_%d" by its position), and the pipes that
    // join a pipe renamed for its stream follow it. False when something
    // could not be written (the user is told).
    void LoadFromStorage(platform::Storage& job);
    bool SaveToStorage(platform::Storage& job);
    // Whether the last save could not write everything.
    bool LastSaveFailed() const { return m_lastSaveFailed; }
    // The job's elements the list names, and pipes found under no list's
    // name (see CJobPartObject).
    void NamedStreams(std::vector<std::string>& names) const { m_list.NamedStreams(names); }
    void TakeUnlisted(platform::Storage& job, std::vector<std::string>& streams);
    const document::NamedObjectList& GetList() const { return m_list; }

    // ---- joins and drained areas (PipeJoins.cpp) ----------------------------------
    // The pipe whose 5-wide corridor holds this pipe's outlet; of several,
    // the one whose own outlet lies farthest from it. Replaces the stored
    // corridors of the pipes tested (those whose box lies near the outlet).
    // False and -1 when there is none.
    bool FindParentIndex(const CPipe& pipe, int& index);
    // Every pipe with a parent gets its name in joins to.
    void UpdateParentNames();
    // The pipes whose outlet lies in the current pipe's catch corridor (none
    // for a lateral), with the chainage of the join and their outlet design
    // height, by chainage; pipes without a design height at the outlet are
    // left out.
    void FindJoiningPipes(std::vector<std::string>& names, std::vector<unsigned>& indices,
                          std::vector<double>& chainages, std::vector<double>& heights);
    // The catchment area of the current pipe and of every pipe draining into
    // it, directly or through others (by joins-to names; each counted once).
    double GetCurrentUpstreamArea() const;
    // The same for a pipe, which becomes current; 0 (the current pipe as it
    // was) for an index outside the list.
    double GetUpstreamArea(int index);
    double GetTotalCatchmentArea() const;
    // Empties every pipe's catchment cells; the pipe count.
    int ClearCatchmentCells();
    // The pipes whose joins-to name is that pipe's name, in list order.
    void GetChildren(int index, std::vector<int>& children) const;
    // Moves the outlet of a new submain or lateral onto the nearest crossing
    // of its first leg, prolonged 50 past the outlet, with the pipes it may
    // drain into: submains then mains for a lateral (then other laterals),
    // mains for a submain. True when the outlet moved.
    bool JoinToParent(CPipe& pipe);
    // Joins every unlocked pipe of a kind (a lateral kind: every pipe that is
    // neither a main nor a submain) to its parent, one after the other in
    // list order, as JoinToParent does; `joined` is called for each pipe
    // whose outlet moved. The number of pipes moved.
    int RejoinKind(int kind, const std::function<void(CPipe&)>& joined = {});
    // The parent's design height where the pipe joins it (its name in
    // `parent`); kNoValue without a parent or a crossing near the outlet.
    double GetOutletHeight(const CPipe& pipe, std::string& parent);
    // A joined pipe held at that height: its minimum height switched on and
    // set to it, its joins-to the parent's name. The height, or kNoValue
    // (the pipe unchanged) when it joins none there or is locked (a locked
    // pipe keeps what it has).
    double HoldOutletAtParent(CPipe& pipe);

    // ---- flow and sizes (PipeFlow.cpp) --------------------------------------------
    // The full pipe at a chainage of the current pipe for a drainage
    // coefficient `rate` (inches, or millimetres, a day): the current pipe's
    // catchment and extra area and, for each pipe joining it upstream of the
    // chainage, that pipe's upstream area and extra area, on the current
    // pipe's minimum grade value. Diameter in inches (whole millimetres),
    // flow in cubic feet (metres) and velocity in feet (metres) a second.
    // False, the outputs untouched, without a current pipe or when its
    // minimum grade is not above 0.
    bool GetFlowAt(const CBrantlowDoc& doc, double rate, double chainage, double& diameter,
                   double& flow, double& velocity);
    // The current pipe's runs between its joins, each with the diameter at
    // its outlet end (0 where there is none), appended to the arrays and
    // stored as the pipe's flow runs (red every third from the first, else
    // green).
    void CalculateDiameterRuns(const CBrantlowDoc& doc, double rate, std::vector<double>& lengths,
                               std::vector<double>& diameters);
    // Every pipe's size runs from its flow runs: the smallest job size
    // strictly larger than the run's diameter (the first of equals; no
    // value as the diameter and colour 0, beyond the sizes, when none is
    // larger), neighbours
    // within 1 of each other's size merged. Without sizes it tells the user
    // and answers false.
    bool RoundToPipeSizes();
    // Length-weighted mean depth and design grade of the size's runs (each
    // pipe's first run of that size); 0 for an index outside the sizes or a
    // size no run uses. Grades beyond 900 in size count for nothing.
    double GetSizeMeanDepth(int index) const;
    double GetSizeMeanGrade(int index) const;

    // ---- editing on the plan (PipeEditing.cpp) ------------------------------------
    // A pipe from an entered polyline: named "pipe_%d" by its index, its
    // kind's defaults, vertices nearer than 0.005 merged, reversed when asked,
    // its natural profile; a lateral's outlet joins its parent. The new
    // pipe's index, or the last pipe's when nothing was added.
    int AddPipe(const std::vector<double>& x, const std::vector<double>& y, int kind, bool reverse);
    int AddPipeWithHeights(const std::vector<double>& x, const std::vector<double>& y,
                           const std::vector<double>& heights, int kind, bool reverse);
    int AddImportedPipe(const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<double>& designHeights,
                        const std::vector<double>& naturalHeights, int kind);
    // A press: every pipe within 5 pixels is selected, the last one hit
    // becomes current; without `add` a hit deselects every other pipe.
    bool SelectAt(int x, int y, bool add);
    // A press in a selected pipe's node: marks it or starts its drag.
    bool PickNode(int x, int y);
    void OnMouseMove(int x, int y);
    // The release: a pending node insertion, the end of a drag and the
    // joins again (a lateral to its parent; a submain to its parent, then
    // every lateral; a main makes every submain, then every lateral join).
    void OnLButtonUp(int x, int y);
    // Deselects every pipe; the pipe count.
    int ClearSelection();
    // The current pipe's marked nodes, after its question.
    void DeleteSelectedNodes();
    // Every selected pipe, each after its question. True.
    bool DeleteSelected();
    // One pipe after its question (none without `confirm`): the pipe leaves
    // the network and its stream leaves the job at the next save. False when
    // refused or for an index outside the list.
    bool DeletePipe(int index, bool confirm);
    // Selects every pipe that a segment of the polyline crosses; the count.
    int SelectAlongLine(const std::vector<double>& x, const std::vector<double>& y);
    // The pipes on the screen (world to DIPs): unselected ones, then the
    // selected ones over them, the catchments of the selection and of every
    // pipe upstream of it, and the "Pipe Diameters" legend when diameters
    // are shown. Nothing while the pipes are hidden.
    void Draw(platform::Canvas& canvas, const Matrix3x2D& toDips, bool feet);
    // The printed pipes: unselected, then selected.
    void DrawGdi(platform::Canvas& canvas, const Matrix3x2D& toPage, double penScale,
                 const platform::Font& font);
    void SetShown(bool shown) { pipesShown = shown; }
    // The redraw mode of a node drag.
    static constexpr int kDragMode = 2;

    // ---- constraints, locks, reversing, recalculating ----------------------------
    // Which of the eight defaults a command applies.
    struct DefaultGroups {
        bool minGrade = false, maxGrade = false, minDepth = false, idealDepth = false,
             maxDepth = false, smooth = false, offset = false, catchWidth = false;
        static DefaultGroups All() { return {true, true, true, true, true, true, true, true}; }
    };
    // The selected pipes and the current one (which stays current).
    void ApplyDefaultsToSelected(const DefaultGroups& which);
    // Every pipe, when there is a current pipe.
    void ApplyDefaultsToAll(const DefaultGroups& which);
    // The selected pipes (the last becomes current) or every pipe.
    void SetLockSelected(bool flag);
    void SetLockAll(bool flag);
    // Every selected pipe that is not locked.
    void ReverseSelected();
    // The samples and natural profile of the selected pipes and the current
    // one; the current pipe and the view's surface are restored.
    void RecalculateSelected();

    // ---- trim and extend of laterals, lateral copy (PipeTrimCopy.cpp) --------------
    // The drawn polyline of the Trim tool: asks for the mode, then applies
    // it to the selected laterals. Closing the choice without OK changes
    // nothing.
    void TrimExtend(const std::vector<double>& x, const std::vector<double>& y);
    void Trim(const std::vector<double>& x, const std::vector<double>& y);
    void Extend(const std::vector<double>& x, const std::vector<double>& y);
    void TrimAndExtend(const std::vector<double>& x, const std::vector<double>& y);
    void ExtendPerpendicular(const std::vector<double>& x, const std::vector<double>& y);
    // The reach of an extension: 1500, or 4500 in feet jobs.
    double ExtendReach() const;
    // The Copy command, and again with the guide line the view has drawn
    // (`guideX`, `guideY`, empty on the first call).
    void CopyLateral(const std::vector<double>& guideX, const std::vector<double>& guideY);
    // The copies of a lateral with given settings along its parent (the
    // dialog's OK); the number made, -1 without a parent.
    int MakeLateralCopies(int lateral, const LateralCopySettings& settings);
    // The lateral moved by (to - from).
    static void TranslateCopy(std::vector<double>& x, std::vector<double>& y, const CPipe& lateral,
                              double toX, double toY, double fromX, double fromY);
    // A parallel of the lateral at `distance` starting at the start point,
    // on the side away from the side point; interior vertices move along
    // their bisector.
    static void OffsetPolyline(std::vector<double>& x, std::vector<double>& y, const CPipe& lateral,
                               double distance, double startX, double startY, double sideX,
                               double sideY);
    // The parallel, added as a lateral, bent where it crosses the guide
    // lines as the lateral does.
    void GuideLineCopy(std::vector<double>& x, std::vector<double>& y, const CPipe& lateral,
                       double distance, double startX, double startY, double sideX, double sideY);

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
    CBrantlowDoc* Job() const { return planView ? planView->GetJob() : nullptr; }
    // A pipe's samples and natural profile again, the view's surface kept.
    void Recalculate(CPipe& pipe);
    // The fill shared by the three Add operations.
    int AddFilled(std::unique_ptr<CPipe> pipe, const std::function<bool(CPipe&)>& fill);
    // The mode's change of one selected lateral by one drawn segment.
    bool TrimOne(CPipe& p, double x1, double y1, double x2, double y2);
    bool ExtendOne(CPipe& p, double x1, double y1, double x2, double y2);
    // The common walk of Trim, Extend and Trim & Extend.
    void TrimWalk(const std::vector<double>& x, const std::vector<double>& y,
                  const std::function<bool(CPipe&, double, double, double, double)>& change);
    // Renames pipe i, and the joins of the pipes that name it when that name
    // was its alone.
    void Rename(std::size_t i, const std::string& name);

    // The pipes as the named-object list sees them.
    class Objects;
    // What the list stream holds after the names.
    void ReadListTail(platform::ArchiveReader& ar, std::int32_t version);
    void WriteListTail(platform::ArchiveWriter& ar) const;

    document::NamedObjectList m_list;
    bool m_lastSaveFailed = false;
};

}  // namespace pipes
