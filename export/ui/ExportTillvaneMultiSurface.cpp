/*
 * Exports the job to a Tillvane file with one natural surface and any number of design surfaces.
 * The command asks for the path, runs the dialog, has the design heights filled from the chosen
 * surfaces and then runs the writer. The dialog loads its surfaces once, in the constructor, into
 * two parallel arrays of entry texts and surface numbers. OnOK uses these to turn the selections
 * back into numbers, so the arrays must not change while the dialog is open.
 */
#include "export/ui/ExportTillvaneMultiSurface.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "export/TillvaneJobFile.h"
#include "export/ui/ExportTillvane.h"
#include "export/ui/ExportUiSupport.h"
#include "kit/ui/PlanView.h"
#include "platform/Prompt.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/WxText.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

using exportui::TillvaneDefaultFileName;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

using kit::W;

}  // namespace

// The controls are filled here, so the dialog is ready for DoModal with no separate preparation
// step.
CExportTillvaneMultiSurface::CExportTillvaneMultiSurface(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export to Tillvane"), m_Document(doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pNullDesign =
        new wxCheckBox(this, IDC_NULL_DESIGN, "Set any null Design Heights to Natural Height");
    m_pInterpolate = new wxCheckBox(this, IDC_INTERPOLATE,
                                    "Interpolate any Null Natural Heights from Natural Surface");
    top->Add(m_pNullDesign, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_pInterpolate, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "Natural Surface"), 0, wxALIGN_CENTER_VERTICAL);
    // The read-only style limits the value to a listed entry or nothing. Sorting means that row
    // positions differ from m_entries, so OnOK looks the surface up by its text.
    m_pSurface = new wxComboBox(this, IDC_SURFACE, "", wxDefaultPosition, wxSize(260, -1), 0,
                                nullptr, wxCB_DROPDOWN | wxCB_SORT | wxCB_READONLY);
    grid->Add(m_pSurface, 1, wxEXPAND);
    auto* label = new wxBoxSizer(wxVERTICAL);
    label->Add(new wxStaticText(this, wxID_ANY, "Design Surface"));
    label->Add(new wxStaticText(this, wxID_ANY, "Select 1 or more surfaces"), 0, wxTOP, 4);
    grid->Add(label, 0);
    // This list must stay unsorted: OnOK takes row i to be m_numbers[i], and wxLB_SORT would pair
    // rows with the wrong surfaces.
    m_pDesigns = new wxListBox(this, IDC_DESIGNS, wxDefaultPosition, wxSize(260, 140), 0, nullptr,
                               wxLB_MULTIPLE);
    grid->Add(m_pDesigns, 1, wxEXPAND);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    m_pStrings = new wxCheckBox(this, IDC_STRINGS, "Strings in folder brantlow");
    top->Add(m_pStrings, 0, wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 8);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, 0);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    ok->SetDefault();
    // The event is not skipped, so wxDialog's own OK handling does not run and OnOK has to end the
    // dialog itself. Cancel has no handler here and is left to wxDialog.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });

    // One entry per surface, in list order, first to the combo, then to the list.
    if (CSurfaceParamsList* list = m_Document ? surface::GetSurfaceList(*m_Document) : nullptr)
        for (int i = 0; i < list->GetCount(); ++i)
            if (const CSurfaceParams* s = list->PeekAt(i)) {
                // Text and number are pushed together, and null surfaces are passed over in both,
                // so equal indexes always mean the same surface.
                m_entries.push_back(s->GetName() + " (" + s->GetKindName() + ")");
                m_numbers.push_back(s->GetNumber());
            }
    for (const std::string& e : m_entries) m_pSurface->Append(W(e));
    for (const std::string& e : m_entries) m_pDesigns->Append(W(e));
    SetSizerAndFit(top);
}

int CExportTillvaneMultiSurface::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

// Copies the controls into the public members and ends the dialog. An empty selection is accepted
// in either box.
void CExportTillvaneMultiSurface::OnOK()
{
    m_NullDesignToNatural = m_pNullDesign->GetValue() ? 1 : 0;
    m_InterpolateNatural = m_pInterpolate->GetValue() ? 1 : 0;
    // Remains -1 when no natural surface is chosen.
    m_SurfaceNumber = -1;
    const std::string chosen = std::string(m_pSurface->GetValue().utf8_str());
    // The first equal entry wins, so of two surfaces with the same name and kind the earlier in
    // the list is taken.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i] == chosen) {
            m_SurfaceNumber = m_numbers[i];
            break;
        }
    m_Strings = m_pStrings->GetValue();
    // Cleared first, so that a second OK on the same dialog object does not add to the earlier
    // selection.
    m_DesignSurfaces.clear();
    // Rows become surface numbers, not indexes: with numbers 4, 7 and 9 and the first and third
    // rows selected, the result is 4 and 9, in list order.
    for (unsigned i = 0; i < m_pDesigns->GetCount() && i < m_numbers.size(); ++i)
        if (m_pDesigns->IsSelected(static_cast<int>(i)))
            m_DesignSurfaces.push_back(static_cast<unsigned>(m_numbers[i]));
    EndModal(wxID_OK);
}

void exportui::RegisterTillvaneMultiSurfaceCommand()
{
    kit::Register(
        exportfmt::kCommandExportTillvaneMultiSurface,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            CBrantlowDoc& job = context.document->GetJob();
            const std::string path = exportui::ChooseExportFile(
                context.frame, "brantlow", TillvaneDefaultFileName(job.GetPathName()));
            if (path.empty()) return;
            CExportTillvaneMultiSurface dialog(&job, context.frame);
            if (dialog.DoModal() != IDOK_RESULT) return;
            // The design surfaces reach the export only through this call, since the options below
            // carry just the natural surface. It therefore has to come before the writer runs. The
            // copy into a new vector converts the unsigned numbers to int.
            exportfmt::FillDesignHeights(job, std::vector<int>(dialog.m_DesignSurfaces.begin(),
                                                               dialog.m_DesignSurfaces.end()));
            exportfmt::TillvaneOptions options;
            options.path = path;
            options.surface = dialog.m_SurfaceNumber;
            options.strings = dialog.m_Strings;
            options.interpolate = dialog.m_InterpolateNatural != 0;
            options.nullDesign = dialog.m_NullDesignToNatural != 0;
            // Set only by this command; the one for a single surface leaves the option at its
            // default.
            options.jobUnits = true;
            // Grids are added only when the current view is a plan view; otherwise the cast is
            // null and the list stays empty.
            if (auto* view = dynamic_cast<kit::IPlanView*>(context.view))
                for (int i = 0; i < view->GetGridList().GetCount(); ++i) {
                    const CPlanGrid& g = view->GetGridList().GetAt(i);
                    options.grids.push_back(
                        {g.originX, g.originY, g.xBearing, g.extentX, g.extentY, g.cellX, g.cellY});
                }
            static exportfmt::TillvaneGeoContext geo;
            exportfmt::CTillvaneJobFile writer(job, geo);
            // The result is not needed, because nothing follows the export: this command has no
            // hand-over to the guidance program and leaves the frame open.
            writer.Export(options, platform::CurrentPrompt());
        },
        {}, kit::Needs::Job);
}
