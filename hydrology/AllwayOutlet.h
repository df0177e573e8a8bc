// All-way outlets: drainage outlet channels laid out as alignments and
// designed with all-way grading. The job document owns one
// CAllwayOutletList (hydrology::GetOutlets); each outlet has its own stream
// in the job file, named by the outlet, and the list stream
// "allwayoutlets" names them.
//
//   AllwayOutlet.cpp   the outlet, its stream, the list, picking and drawing
//   OutletJoins.cpp    outlines, parents and children, joins, gridding,
//                      ungridding, junction heights and the cross line
//   OutletVolumes.cpp  the cut and fill of an outlet
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hydrology/Alignment.h"
#include "hydrology/AlignmentList.h"

class Basetri;
class CBrantlowDoc;
class CPointDatabase;

namespace platform {
class Storage;
}

namespace hydrology {
inline constexpr const char* kOutletListStream = "allwayoutlets";
inline constexpr const char* kDeleteOutlet = "Do you want to delete outlet: %s";
inline constexpr const char* kOutletBothBox = "both box outlets";
inline constexpr const char* kOutletParentBoxChildV = "parent box child V outlets";
inline constexpr const char* kOutletParentVChildBox = "parent V child Box outlets";
inline constexpr const char* kOutletReplaceDamaged =
    "Some outlets could not be read completely when the job was opened.\n"
    "Replace their stored data with what was read?";
}  // namespace hydrology

class CAllwayOutlet : public CAlignment {
public:
    static constexpr std::int32_t kStreamVersion = 6;

    CAllwayOutlet();

    void Init(const std::string& name, const std::vector<double>& X, const std::vector<double>& Y,
              double width);

    // The outlet's own stream. LoadBytes throws nothing: false when the
    // bytes are damaged (short, or going on after the last field) or hold no
    // node (the outlet is then as it was before the call).
    bool LoadBytes(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> SaveBytes() const;
    // LoadBytes as the list reads it: an outlet that cannot be read whole
    // cannot be shown.
    document::ObjectRead ReadStream(std::span<const std::uint8_t> bytes);
    bool Load(platform::Storage& storage, const std::string& streamName);
    bool Save(platform::Storage& storage, const std::string& streamName) const;

    const std::string& GetName() const { return name; }
    bool IsEmpty() const { return nodes.empty(); }

    std::int32_t GetUseOutletHeight() const { return useOutletHeight; }
    double GetOutletHeight() const { return outletHeight; }
    std::int32_t GetUseInletHeight() const { return useInletHeight; }
    double GetInletHeight() const { return inletHeight; }
    double GetMinGrade() const { return minGrade; }
    double GetMaxGrade() const { return maxGrade; }
    std::int32_t GetUseIdealDepth() const { return useIdealDepth; }
    double GetIdealDepth() const { return idealDepth; }
    std::int32_t GetUseMinDepth() const { return useMinDepth; }
    double GetMinDepth() const { return minDepth; }
    std::int32_t GetUseSmoothing() const { return useSmoothing; }
    double GetSmoothDistance() const { return smoothDistance; }

    // ---- outline, joins and gridding (OutletJoins.cpp) -----------------------------------
    bool BuildOutline(double distance, std::vector<double>& X, std::vector<double>& Y) const;
    int AddJunctionNode(double x, double y);
    // The design height of the outlet's graded centre line at a chainage,
    // from the design heights of its centre-line grid points in the point
    // database; 1e15 when the outlet is not graded there.
    double GetHeightAtChainage(CBrantlowDoc& doc, double chainage) const;
    void RemoveGridPoints(CBrantlowDoc& doc);
    void Ungrid();
    bool GetCrossLine(double chainage, double& x1, double& y1, double& x2, double& y2,
                      double& startOffset) const;

    // ---- volumes (OutletVolumes.cpp) ---------------------------------------------------------
    // Whether the point record is one of this outlet's grid points (code
    // holding "outlet", description the outlet's name).
    bool IsOwnPoint(const CPointDatabase& db, std::int32_t record) const;
    // Cut and fill between the natural and the design heights over the
    // design surface's triangles of this outlet's own points (the design
    // surface is made current first). Cut volumes are negative; half of the
    // level area counts to each side.
    bool CalcVolumes(CBrantlowDoc& doc, double& cutArea, double& cutVolume, double& fillArea,
                     double& fillVolume) const;

    // ---- fields ---------------------------------------------------------------------------------
    std::string name;
    std::int32_t vFlag = 0;
    std::int32_t boxFlag = 0;
    double boxWidth = 0;
    std::int32_t useInletHeight = 0;
    double inletHeight = 0;
    std::int32_t useOutletHeight = 0;
    double outletHeight = 0;
    std::int32_t useIdealDepth = 0;
    double idealDepth = 0;
    std::int32_t useMinDepth = 1;
    double minDepth = 0;
    double minGrade = 0.03;
    double maxGrade = 3.0;
    std::int32_t useSmoothing = 0;
    double smoothDistance = 0;
    std::string joinsTo;  // shown by the parameters dialog, never stored
};

class CAllwayOutletList : public CAlignmentList<CAllwayOutlet, 5, true> {
public:
    static constexpr double kNone = 1e15;

    CAllwayOutletList();

    // i must be a valid index (std::out_of_range otherwise).
    CAllwayOutlet& GetOutlet(int i) { return *outlets.at(static_cast<std::size_t>(i)); }
    const CAllwayOutlet& GetOutlet(int i) const { return *outlets.at(static_cast<std::size_t>(i)); }

    // ---- job file: the shared list's Load and Save (CAlignmentList); an
    // outlet that cannot be read whole is told and kept in the job, unshown.

    // ---- outlets
    // -----------------------------------------------------------------------------------
    int AddOutlet(const std::string& name, const std::vector<double>& X,
                  const std::vector<double>& Y, double width, double height);
    std::string MakeUniqueName() const;
    // Asks; removes the grid points, destroys the outlet's stream.
    bool DeleteCurrent(CBrantlowDoc& doc);
    std::string GetOutletName(int i) const;
    bool IsOutletEmpty(int i) const;

    // Picking, dragging (drag mode 5), selections and drawing are the
    // shared list's (CAlignmentList).

    // ---- current-outlet constraints
    // ------------------------------------------------------------------
    std::int32_t GetUseOutletHeight() const;
    double GetOutletHeight() const;
    std::int32_t GetUseInletHeight() const;
    double GetInletHeight() const;
    double GetMinGrade() const;
    double GetMaxGrade() const;
    std::int32_t GetUseIdealDepth() const;
    double GetIdealDepth() const;
    std::int32_t GetUseMinDepth() const;
    double GetMinDepth() const;
    std::int32_t GetUseSmoothing() const;
    double GetSmoothDistance() const;

    // ---- relations, joins and gridding (OutletJoins.cpp)
    // --------------------------------------------------
    bool FindChildOutlets(int i, std::vector<int>& indexes) const;
    int FindParentOutlet(int i) const;
    bool FindCurrentParent(int& index) const;
    void SetJoinsToNames();
    bool IntersectCentreLines(int parent, int child, double& x, double& y) const;
    bool FindEdgeJunctions(int parent, int child, double& x1, double& y1, double& x2,
                           double& y2) const;
    void JoinAtParent(int parent, int child);
    void JoinAtChild(int child, int parent);
    // gradeOutlet runs the outlet grading for an index (false: cancelled).
    void UpdateJunctions(CBrantlowDoc& doc, const std::function<bool(int)>& gradeOutlet);
    void SelectPointsInCurrent(CBrantlowDoc& doc, double distance, int index,
                               std::vector<std::int32_t>& numbers) const;
    int GridOutlet(CBrantlowDoc& doc, int outlet, int parent);
    int GridCurrent(CBrantlowDoc& doc, int index);
    void KeepPointsInCurrent(CBrantlowDoc& doc, const std::vector<std::int32_t>& numbers);
    void RemoveCurrentGridPoints(CBrantlowDoc& doc);
    void UngridCurrent();
    int GetCentrelinePoints(int i, std::vector<std::int32_t>& numbers) const;
    int GetLeftBoxPairs(int i, std::vector<std::int32_t>& box,
                        std::vector<std::int32_t>& centre) const;
    int GetRightBoxPairs(int i, std::vector<std::int32_t>& box,
                         std::vector<std::int32_t>& centre) const;
    // False when there is no valid current outlet; else outlet i's volumes.
    bool CalcOutletVolumes(CBrantlowDoc& doc, int i, double& cutArea, double& cutVolume,
                           double& fillArea, double& fillVolume) const;
    bool GetCurrentCrossLine(int chainage, double& x1, double& y1, double& x2, double& y2,
                             double& startOffset) const;
    // Deletes from the model the triangles of outlet i (corners coded
    // "outlet..." whose description is the outlet's name).
    int RemoveOutletTriangles(CBrantlowDoc& doc, Basetri& model, int i) const;

    // Re-forms the job's surfaces after grid points were taken out; by
    // default the automatic surfaces.
    std::function<void(CBrantlowDoc&)> reformSurfaces;
    std::vector<std::unique_ptr<CAllwayOutlet>>& outlets = items;

private:
    void Reform(CBrantlowDoc& doc);
    friend class CAllwayOutlet;
};
