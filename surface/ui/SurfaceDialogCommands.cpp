/*
 * Opens the surface property sheet on a chosen page for the job of the current document. The sheet
 * needs a view object, which is taken from a registered provider, else built over the surface
 * commands' plan view binding, else built over the document alone. Both commands share this path
 * and the same enable test, and differ only in the page number they pass.
 */
#include "surface/ui/SurfaceDialogCommands.h"

#include <memory>

#include "core/HookList.h"
#include "document/ui/BrantlowDocument.h"
#include "kit/ui/CommandRegistry.h"
#include "surface/SurfaceJobParts.h"
#include "surface/ui/ModePropertySheet.h"
#include "surface/ui/SurfaceViewAdaptor.h"

namespace surfaceui {

namespace {

// Built at first use, so a provider can be set during start-up in any order. An empty function
// means that no provider is set, and OpenSheet tests for that before calling it.
SheetViewProvider& ViewProvider()
{
    static SheetViewProvider provider;
    return provider;
}

SelectedPointsProvider& PointsProvider()
{
    static SelectedPointsProvider provider;
    return provider;
}

const core::ListedHook kPointsListing(
    "surface sheet: the plan view's selected points (plan view's windows)",
    [] { return static_cast<bool>(PointsProvider()); });

// The plan view through the binding the surface commands share: its
// current surface and its repaint; the interpolation choice lives here.
class BoundSheetView : public SheetView {
public:
    // Holds a reference to the binding and a bare view pointer without owning either, so it must
    // not outlive them. OpenSheet creates one for a single run of the sheet.
    BoundSheetView(PlanViewBinding& binding, wxView* view) : m_binding(binding), m_view(view) {}
    int GetCurrentSurface() const override { return m_binding.GetCurrentSurface(m_view); }
    void SetCurrentSurface(int number) override { m_binding.SetCurrentSurface(m_view, number); }
    bool GetInterpolateContours() const override { return s_interpolate; }
    void SetInterpolateContours(bool on) override { s_interpolate = on; }
    void Invalidate() override { m_binding.Redraw(m_view); }

private:
    // Static, so the choice outlasts this short-lived object and is shared by every plan view
    // reached through the binding. It starts as false in each run of the program.
    static inline bool s_interpolate = false;
    PlanViewBinding& m_binding;
    wxView* m_view;
};

void OpenSheet(const kit::Context& context, int page)
{
    if (!context.document) return;
    CBrantlowDoc& doc = context.document->GetJob();
    if (!surface::GetSurfaceList(doc)) return;
    SheetView* view = ViewProvider() ? ViewProvider()(context.view) : nullptr;
    // Owns the view object only when it is made here; one from the provider is merely borrowed. It
    // is declared before the sheet, which uses the object by reference, and so is destroyed after
    // it.
    std::unique_ptr<SheetView> fallback;
    PlanViewBinding* binding = GetPlanViewBinding();
    if (!view && binding && context.view && binding->IsPlanView(context.view)) {
        fallback = std::make_unique<BoundSheetView>(*binding, context.view);
        view = fallback.get();
    }
    if (!view) {
        fallback = std::make_unique<DocumentSheetView>(doc);
        view = fallback.get();
    }
    // Null tells the sheet that there is no selection to work with.
    std::vector<std::int32_t>* selected =
        PointsProvider() ? PointsProvider()(doc, context.view) : nullptr;
    CModePropertySheet sheet(doc, *view, CModePropertySheet::kCaption, context.frame, page,
                             selected);
    sheet.Run();
}

// Enables both commands only when the document's job has a surface list, the same condition
// OpenSheet checks before it builds anything.
bool HasSurfaces(const kit::Context& context, int)
{
    return context.document && surface::GetSurfaceList(context.document->GetJob()) != nullptr;
}

}  // namespace

void SetSheetViewProvider(SheetViewProvider provider)
{
    ViewProvider() = std::move(provider);
}
void SetSelectedPointsProvider(SelectedPointsProvider provider)
{
    PointsProvider() = std::move(provider);
}

}  // namespace surfaceui

void surfaceui::RegisterSurfaceDialogCommands()
{
    // Page numbers count from 0: this command opens page 0 and the colours command below opens
    // page 2.
    kit::Register(
        surfaceui::kCommandSurfaceParameters,
        [](const kit::Context& c, int) { surfaceui::OpenSheet(c, 0); }, surfaceui::HasSurfaces,
        kit::Needs::Job);
    kit::Register(
        surfaceui::kCommandSurfaceColors,
        [](const kit::Context& c, int) { surfaceui::OpenSheet(c, 2); }, surfaceui::HasSurfaces,
        kit::Needs::Job);
}
