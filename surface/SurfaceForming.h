// The surface forming commands: forming the natural, design and difference
// models of a job from its points, creating new surfaces of those kinds,
// giving the design and difference surfaces the natural surface's triangles,
// and the automatic surfaces command (32860) that runs them all.
//
// They work on the job document's one working model, its contour set and its
// surface list. Two step sequences recur:
//   form tail     clear the report, set the model's and the contours' number,
//                 triangulate, force the breaklines, clip to the boundary
//                 strings, write the model "model<n>" and read it back;
//   contour tail  form the cuts file and link it into "contour<n>".
//
// What the plan view shows while they run (triangle sides, contour segments,
// messages, its current surface, redraws) goes through CSurfaceFormingView;
// the plan view implements it, and without a view a detached one keeps the
// current surface number so that the commands run headless.
//
// A surface is always found by its own stored number, never by its place in
// the list. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceKind.h"

class CBrantlowDoc;
class CSurfaceParams;
class CSurfaceParamsList;
class CPointDatabase;
namespace platform {
class CancelToken;
}

// The plan view as the forming commands see it.
class CSurfaceFormingView : public FormTriView, public CContourFormView {
public:
    ~CSurfaceFormingView() override = default;

    // Both bases show messages the same way.
    void AddMessage(const std::string& text) override { (void)text; }
    void ShowMessagePane() override {}

    // The surface the view shows (a stored surface number).
    virtual int GetCurrentSurface() const = 0;
    virtual void SetCurrentSurface(int number) = 0;
    // Repaint (invalidate without erasing).
    virtual void Redraw() {}
    // The main frame's status text.
    virtual void SetStatusText(const std::string& text) { (void)text; }
    // Zoom to the job's extents (command 32801).
    virtual void ZoomExtents() {}
    // Set while Esc asks long work to stop; may be null.
    virtual const platform::CancelToken* GetCancelToken() const { return nullptr; }
};

// A view that shows nothing and only keeps its current surface.
class CDetachedFormingView : public CSurfaceFormingView {
public:
    explicit CDetachedFormingView(int current = 1) : m_current(current) {}
    int GetCurrentSurface() const override { return m_current; }
    void SetCurrentSurface(int number) override { m_current = number; }

private:
    int m_current;
};

namespace surface {

// Texts of the forming commands.
inline constexpr const char* kNaturalLocked =
    "Natural Surface Locked - ignoring form model command";
inline constexpr const char* kDesignLocked = "Design Surface Locked - ignoring form model command";
inline constexpr const char* kDifferenceLocked =
    "Difference Surface Locked - ignoring form model command";
inline constexpr int kDesignNotUpdatedId = 2327;  // "Design Surface is locked - not updated"
inline constexpr int kDifferenceNotUpdatedId =
    2326;                                     // "Difference Surface is locked - not updated"
inline constexpr int kSaveContoursId = 2334;  // "Contours have been calculated\nSave them now?"
inline constexpr const char* kSortingContours = "Sorting contours";

// Whether at least one point has a usable natural (design) height: 1e-6 to
// 1e10 in magnitude; both: design and natural heights within 1e10.
bool HasNaturalHeights(const CPointDatabase& points);
bool HasDesignHeights(const CPointDatabase& points);
bool HasBothHeights(const CPointDatabase& points);

// The first surface of the kind in list order; null when there is none.
CSurfaceParams* FirstSurfaceOfKind(CSurfaceParamsList* list, SurfaceKind kind);

// The triangulation's view of a surface's parameters.
FormSurfaceParams MakeFormParams(const CSurfaceParams& surface);

// The longest triangle side a new or re-formed surface gets when it has none:
// 150 in metres (unit code 0), 450 in feet and survey feet.
void ApplyDefaultMaxTriangleSide(CSurfaceParams& surface, int lengthUnit);

// Reads the surface's triangles into the model whatever it holds: cleared,
// number and kind set, read without messages.
void ReloadSurfaceIntoModel(FormTri& model, int number, SurfaceKind kind);
// The same, only when the model holds another surface.
void LoadSurfaceIntoModel(FormTri& model, int number, SurfaceKind kind);

// Gives surface `to` the live triangles of surface `from` (with
// removeExisting, its own are removed and that written first) and writes it.
// The model holds `to` in memory afterwards; `from` and `to` differ.
void CopyModelTriangles(FormTri& model, int from, SurfaceKind fromKind, int to, SurfaceKind toKind,
                        bool removeExisting);

// The pond depths ("PondDepth") of the job's points, worked out by filling
// the sinks of the current model; the ponding engine installs the filler
// (surfaces are formed below it). seedFromDesign: the edge points start
// with their design heights; allTriangles: every triangle, not only those
// of the grading field's sections. Nothing when no filler is installed.
using PondDepthFiller =
    std::function<void(CBrantlowDoc& doc, bool seedFromDesign, bool allTriangles)>;
void SetPondDepthFiller(PondDepthFiller filler);
void FillPondDepths(CBrantlowDoc& doc, bool seedFromDesign, bool allTriangles);
// True when some live point carries a "PondDepth" below 1e10 in magnitude.
bool HasPondDepths(const CBrantlowDoc& doc);

// Forces the job's breaklines (its folders' links) into a freshly formed model.
void EnforceBreaklinesOf(CBrantlowDoc& doc, FormTri& model, FormTriView* view,
                         const FormSurfaceParams& params);

// Cuts the working model back to the job's boundary strings: the folder
// "bound", else "boundary"; every string of it must be closed. A string whose
// name begins with o or O keeps the triangles whose centroids lie inside it
// (or on it); one beginning with i or I removes those whose centroids lie
// inside it (a hole). Nothing changes when the model is unusable, there is
// no such folder, it is empty or one of its strings is open. Returns the
// number of triangles removed.
int ClipModelToBoundary(CBrantlowDoc& doc, FormTri& model);

}  // namespace surface

class CSurfaceForming {
public:
    // `view` may be null: nothing is then shown and a detached view keeps the
    // current surface (starting at the document's current surface).
    CSurfaceForming(CBrantlowDoc& doc, CSurfaceFormingView* view = nullptr);
    ~CSurfaceForming();
    CSurfaceForming(const CSurfaceForming&) = delete;
    CSurfaceForming& operator=(const CSurfaceForming&) = delete;

    CSurfaceFormingView& View() { return *m_view; }

    // ---- the two tails ------------------------------------------------------------
    // True when the model was formed and stored.
    bool FormTail(int number);
    // Forms the contours of the contour set's surface and links them.
    void ContourTail();
    // Joins the segments cut from the contour set's surface into
    // "contour<n>". 0 on success, -1 when the joining stopped.
    int BuildContours(const CContourCuts& cuts);

    // ---- forming commands -------------------------------------------------------------
    void FormContours();
    void FormNaturalModel();
    void FormDesignModel();
    void FormDifferenceModel();
    void CreateNaturalSurface();
    // The new surface's number; -1 when nothing was formed (no design heights,
    // no number left for another surface, or the triangulation failed).
    int CreateDesignSurface();
    // The new surface's number, or -1 as above.
    int CreateDifferenceSurface();
    void UpdateDesignSurface();
    void UpdateDifferenceSurface();
    bool InitSurfaceRanges();
    // Command 32860.
    void OnAutocreateSurfaces();

    // ---- the view's surface commands ---------------------------------------------------------
    // Command 32794: forms the current surface's model. False when the forming
    // was refused or failed.
    bool OnFormModel();
    // Command 33240: forms the current surface's contours and, when the user
    // agrees, links them. 1 linked, 0 formed but not linked, -1 not formed.
    int OnCalculateContours();

private:
    FormTri& Model();
    CContours& Contours();
    CSurfaceParamsList* List();
    void FormModelOfKind(surface::SurfaceKind kind);
    int CreateSurfaceOfKind(surface::SurfaceKind kind);
    void UpdateFromNatural(surface::SurfaceKind kind);
    // A new surface entry of the kind; its number, or 0 when none was added.
    int AddNewSurface(surface::SurfaceKind kind);

    CBrantlowDoc& m_doc;
    CSurfaceFormingView* m_view;
    std::unique_ptr<CDetachedFormingView> m_detached;
};
