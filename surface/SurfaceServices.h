// The job document's surface services: every subsystem that needs the
// natural, design, difference or ponding surface asks these, and they load
// that surface's triangles into the document's one working model. Forming
// and updating need no window: the engine forms and stores the surface and
// tells the job's views, and a plan view, when there is one, shows the
// forming as it goes and redraws afterwards; surfaces made from the
// triangle lists of a reader; height queries, triangle selection and the
// renumbering of repeated point numbers.
//
// A surface is always loaded by the number stored in its entry, never by its
// place in the list. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "surface/SurfaceKind.h"

class CBrantlowDoc;
class CSurfaceForming;
class CSurfaceFormingView;
class FormTri;

// What the document asks of the windows that show it. The program installs
// one (the plan views and the main frame); without one the job has no plan
// view and nothing is selected in a frame.
class CDocumentPlanViews {
public:
    virtual ~CDocumentPlanViews() = default;
    // The document's first view when it is a plan view, else null (a plan
    // view in a later position is not looked for).
    virtual CSurfaceFormingView* GetPlanView(CBrantlowDoc& doc) = 0;
    // The first plan view among all of the document's views, or null.
    virtual CSurfaceFormingView* FindFirstPlanView(CBrantlowDoc& doc) = 0;
    // Makes the surface at that list position the main frame's current one.
    virtual void SelectSurface(CBrantlowDoc& doc, int position)
    {
        (void)doc;
        (void)position;
    }
};

namespace surface {

// Installs (or, with null, removes) the program's view lookup.
void SetDocumentPlanViews(std::shared_ptr<CDocumentPlanViews> views);
CDocumentPlanViews* GetDocumentPlanViews();

}  // namespace surface

class CSurfaceServices {
public:
    // Selection flags.
    static constexpr int kAcceptAny = 0;            // the working model whatever it holds
    static constexpr int kAcceptWithTriangles = 1;  // only when it has triangles

    explicit CSurfaceServices(CBrantlowDoc& doc);

    // ---- selecting into the working model -------------------------------------------
    // The surface's number, or -1 when there is none (flag as above; any other
    // flag never accepts the working model as it is).
    int SelectNaturalSurface(int flag);
    int SelectDesignSurface(int flag);
    int SelectDifferenceSurface(int flag);
    // The first ponding surface's number (also when it is the working model
    // already); -1 with the message "No Ponding Surface Found" when there is
    // none, and -1 without a message when the list is empty.
    int SelectPondingSurface();

    // ---- forming ---------------------------------------------------------------------------
    // The number of the surface used, or -1 (no list, or no surface of the
    // kind: one is then created when the points allow). The job's first plan
    // view, if any, shows the forming; without one the job's views are sent
    // the zoom-to-extents message when it is done.
    int FormNaturalSurface();
    int FormDesignSurface();
    int FormDifferenceSurface();
    // Always -1.
    int UpdateDesignSurface();
    int UpdateDifferenceSurface();

    // ---- separate copies -------------------------------------------------------------------
    // A model of the first natural (design) surface, owned by the caller; null
    // when there is none or it has no triangles.
    std::unique_ptr<FormTri> LoadNaturalSurface();
    std::unique_ptr<FormTri> LoadDesignSurface();

    // ---- heights and triangles ---------------------------------------------------------------
    // 1e15 outside the working model's triangles.
    double CurrentHeightAt(double x, double y);
    double DesignHeightAt(double x, double y);
    // The triangle of the working model holding the point, added to the
    // selected triangles; -1 when none.
    int SelectTriangleAt(double x, double y);
    int SelectTriangle(int triangle);

    // ---- surfaces from triangle lists
    // -------------------------------------------------------------
    void SetSurfaceTriangles(surface::SurfaceKind kind, std::uint8_t locked,
                             const std::vector<std::int32_t>& p0,
                             const std::vector<std::int32_t>& p1,
                             const std::vector<std::int32_t>& p2, bool store);
    // False when no surface could be made (99 surfaces already).
    bool AddSurfaceFromTriangles(surface::SurfaceKind kind, std::uint8_t locked,
                                 const std::vector<std::int32_t>& p0,
                                 const std::vector<std::int32_t>& p1,
                                 const std::vector<std::int32_t>& p2);

    // ---- points
    // ---------------------------------------------------------------------------------- Gives
    // every repeat of a point number a new number from the next thousand above the highest. Returns
    // the number of points renumbered.
    int RenumberDuplicatePoints();

private:
    int SelectOfKind(surface::SurfaceKind kind, int flag, bool passOverEmpty);
    int FormOfKind(surface::SurfaceKind kind);
    int UpdateFromNatural(void (CSurfaceForming::*update)());
    std::unique_ptr<FormTri> LoadCopyOfKind(surface::SurfaceKind kind);
    void Widen(surface::SurfaceKind kind, class CSurfaceParams& surface,
               const std::vector<std::int32_t>& p0, const std::vector<std::int32_t>& p1,
               const std::vector<std::int32_t>& p2);
    void AppendAndStore(const std::vector<std::int32_t>& p0, const std::vector<std::int32_t>& p1,
                        const std::vector<std::int32_t>& p2);
    void SelectInFrame(int number);

    CBrantlowDoc& m_doc;
};
