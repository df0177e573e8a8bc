/*
 * Lets the user set up a GPS design file export and runs it. The options live in m_export:
 * OnInitDialog fills them from the job, ShowMembers puts them in the controls, and ReadControls
 * takes them back before the handlers act on them. Create writes the file on the same thread,
 * while the progress object lets waiting events through at each step, so a click on Cancel can
 * clear m_running and ask the writer to stop. A method that changes an option and then calls
 * ShowMembers must read the controls first, or typed entries are lost.
 */
#include "export/ui/ExportGPSDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "coords/ui/CoordUiSupport.h"
#include "core/PointDatabase.h"
#include "core/Text.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "export/ExportFile.h"
#include "export/ui/ExportUiSupport.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/CoordinateStart.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "document/ui/BrantlowDocument.h"
#include "export/TrimbleMachineDesign.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/PlanView.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/ui/GridHooks.h"
#include "reports/ReportText.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/WxText.h"

using core::kUnitMetres;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;
using surface::kSurfaceDesign;
using surface::kSurfaceNatural;

namespace {

using kit::W;

// Holds the one folder chooser shared by all dialogs. It is empty until a test sets it, and
// OnCreateDataFolder then shows the normal folder dialog. The reference returned lets the setter
// replace it.
std::function<std::string(wxWindow*)>& FolderChooser()
{
    static std::function<std::string(wxWindow*)> chooser;
    return chooser;
}

// The gauge as the export's progress; it lets the dialog's Cancel button
// through between rows.
class GaugeProgress : public platform::Progress {
public:
    // The gauge belongs to the dialog and is only pointed to, so this object must not outlive it.
    explicit GaugeProgress(wxGauge* gauge) : m_gauge(gauge) {}
    void SetText(const std::string&) override {}
    // The dialog makes its gauge with a range of 100, so a percentage goes in as it stands once
    // clamped.
    void SetPercent(int percent) override { m_gauge->SetValue(std::clamp(percent, 0, 100)); }
    void SetRange(int steps) override
    {
        // At least 1, since Step divides by it; a range of 0 would otherwise stop the export with
        // a division by zero.
        m_range = std::max(steps, 1);
        m_steps = 0;
        m_gauge->SetValue(0);
    }
    void Step() override
    {
        ++m_steps;
        // Whole-number percentage: step 100 of 400 gives 25. The cap holds the gauge at 100 when
        // more steps come than were announced.
        m_gauge->SetValue(static_cast<int>(std::min<long>(100, m_steps * 100 / m_range)));
        // Runs the waiting events while WriteDesignFile is still on the stack; without it a click
        // on Cancel would wait until the file was finished. The argument true makes a nested yield
        // return quietly. Clicks on Create get through as well, which is why OnCreateButton tests
        // m_running.
        if (wxTheApp) wxTheApp->Yield(true);
    }

private:
    wxGauge* m_gauge;
    // Until SetRange is called, each step counts as one percent.
    long m_range = 100;
    long m_steps = 0;
};

}  // namespace

void CExportGPSDialog::SetFolderChooserForTesting(std::function<std::string(wxWindow*)> chooser)
{
    FolderChooser() = std::move(chooser);
}

CExportGPSDialog::CExportGPSDialog(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export GPS"), m_export(*doc), m_pDoc(doc)
{
    // ---- georeference ----
    auto* georef = new wxStaticBoxSizer(wxVERTICAL, this, "Georeference");
    wxWindow* gb = georef->GetStaticBox();
    // The order must match the values of GpsGeoreference: ReadControls casts the index of the
    // chosen button to that type, and ShowMembers casts back to find the button.
    const char* const texts[3] = {"UTM", "State Plane", "Lat Lon of MB"};
    const int ids[3] = {IDC_UTM, IDC_STATE_PLANE, IDC_LATLON_MB};
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 3; ++i) {
        // The first button opens a radio group and the next two join it. South opens a group of
        // its own further down, so choosing a hemisphere does not clear the georeference.
        m_pGeoref[i] = new wxRadioButton(gb, ids[i], texts[i], wxDefaultPosition, wxDefaultSize,
                                         i == 0 ? wxRB_GROUP : 0);
        m_pGeoref[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnGeoreference(i); });
        radios->Add(m_pGeoref[i], 0, wxRIGHT, 8);
    }
    georef->Add(radios, 0, wxALL, 3);
    m_pZone = new wxChoice(gb, IDC_ZONE, wxDefaultPosition, wxSize(260, -1));
    georef->Add(m_pZone, 0, wxALL | wxEXPAND, 3);
    auto* utm = new wxBoxSizer(wxHORIZONTAL);
    m_pUtmZone = new wxTextCtrl(gb, IDC_UTM_ZONE, "", wxDefaultPosition, wxSize(50, -1));
    m_pSouth =
        new wxRadioButton(gb, IDC_SOUTH, "South", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pNorth = new wxRadioButton(gb, IDC_NORTH, "North");
    utm->Add(coordsui::LabelledRow(gb, "UTM zone", m_pUtmZone), 0, wxRIGHT, 8);
    utm->Add(m_pSouth, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 6);
    utm->Add(m_pNorth, 0, wxALIGN_CENTER_VERTICAL);
    georef->Add(utm, 0, wxALL, 3);
    auto* rotate = new wxBoxSizer(wxHORIZONTAL);
    m_pRotate = new wxCheckBox(gb, IDC_ROTATE, "rotate to match Trimble Local ");
    auto* help = new wxButton(gb, IDC_ROTATE_HELP, "???", wxDefaultPosition, wxSize(40, -1));
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRotateHelp(); });
    auto* convergence = new wxButton(gb, IDC_CONVERGENCE, "Convergence");
    convergence->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConvergence(); });
    // Read-only: filled by OnConvergence and not read back into the options.
    m_pConvergence = new wxTextCtrl(gb, IDC_CONVERGENCE_RESULT, "", wxDefaultPosition,
                                    wxSize(140, -1), wxTE_READONLY);
    rotate->Add(m_pRotate, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    rotate->Add(help, 0, wxRIGHT, 8);
    rotate->Add(convergence, 0, wxRIGHT, 4);
    rotate->Add(m_pConvergence);
    georef->Add(rotate, 0, wxALL, 3);
    auto* manual = new wxBoxSizer(wxHORIZONTAL);
    m_pRotateManual = new wxCheckBox(gb, IDC_ROTATE_MANUAL, "Rotate manual (dec degs)");
    m_pManualAngle = new wxTextCtrl(gb, IDC_MANUAL_ANGLE, "", wxDefaultPosition, wxSize(90, -1));
    m_pLat = new wxTextCtrl(gb, IDC_LAT, "", wxDefaultPosition, wxSize(110, -1));
    m_pLon = new wxTextCtrl(gb, IDC_LON, "", wxDefaultPosition, wxSize(110, -1));
    manual->Add(m_pRotateManual, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    manual->Add(m_pManualAngle, 0, wxRIGHT, 8);
    manual->Add(coordsui::LabelledRow(gb, "Lat", m_pLat), 0, wxRIGHT, 6);
    manual->Add(coordsui::LabelledRow(gb, "Lon", m_pLon), 0, wxRIGHT, 4);
    manual->Add(new wxStaticText(gb, wxID_ANY, "dec degs"), 0, wxALIGN_CENTER_VERTICAL);
    georef->Add(manual, 0, wxALL, 3);
    // The master bench: the file's origin, one of the job's bench marks.
    m_pMasterBench = new wxChoice(gb, IDC_MASTER_BENCH, wxDefaultPosition, wxSize(260, -1));
    m_pMasterBench->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // UpdatePointCounts does not read the bench itself, so ReadControls has to store the new
        // choice before the origin is worked out again.
        ReadControls();
        UpdatePointCounts();
    });
    georef->Add(coordsui::LabelledRow(gb, "Master Bench", m_pMasterBench), 0, wxALL, 3);

    // ---- file ----
    auto* file = new wxFlexGridSizer(3, 4, 6);
    m_pFile = new wxTextCtrl(this, IDC_FILE, "", wxDefaultPosition, wxSize(340, -1));
    auto* browse = new wxButton(this, IDC_BROWSE, "Browse");
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    m_pCard = new wxTextCtrl(this, IDC_CARD, "", wxDefaultPosition, wxSize(340, -1));
    m_pField = new wxTextCtrl(this, IDC_FIELD, "", wxDefaultPosition, wxSize(340, -1));
    file->Add(new wxStaticText(this, wxID_ANY, "Export File"), 0, wxALIGN_CENTER_VERTICAL);
    file->Add(m_pFile, 1);
    file->Add(browse);
    file->Add(new wxStaticText(this, wxID_ANY, "Card Header"), 0, wxALIGN_CENTER_VERTICAL);
    file->Add(m_pCard, 1);
    // The header rows have no button. The spacer fills the third column; without it the next label
    // would move up into this row.
    file->AddSpacer(1);
    file->Add(new wxStaticText(this, wxID_ANY, "Field Header"), 0, wxALIGN_CENTER_VERTICAL);
    file->Add(m_pField, 1);
    file->AddSpacer(1);

    // ---- what goes in ----
    auto* content = new wxStaticBoxSizer(wxVERTICAL, this, "Content");
    wxWindow* cb = content->GetStaticBox();
    auto* section = new wxBoxSizer(wxHORIZONTAL);
    m_pOneSection = new wxCheckBox(cb, IDC_ONE_SECTION, "Export 1 Section Only");
    m_pOneSection->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnOneSectionOnly(); });
    m_pSection = new wxChoice(cb, IDC_SECTION, wxDefaultPosition, wxSize(120, -1));
    section->Add(m_pOneSection, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    section->Add(m_pSection);
    content->Add(section, 0, wxALL, 3);
    m_pSectionLines = new wxCheckBox(cb, IDC_SECTION_LINES, "Export Section Lines");
    m_pVisibleStrings = new wxCheckBox(cb, IDC_VISIBLE_STRINGS, "Export Visible Strings");
    content->Add(m_pSectionLines, 0, wxALL, 3);
    content->Add(m_pVisibleStrings, 0, wxALL, 3);
    auto* kind = new wxBoxSizer(wxHORIZONTAL);
    // The index matches designOnly: 0 for design with cut/fill, 1 for design only.
    m_pGridKind[0] = new wxRadioButton(cb, IDC_DESIGN_CUTFILL, "Design + Cut/Fill",
                                       wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pGridKind[1] = new wxRadioButton(cb, IDC_DESIGN_ONLY, "Design Only");
    kind->Add(m_pGridKind[0], 0, wxRIGHT, 8);
    kind->Add(m_pGridKind[1]);
    content->Add(kind, 0, wxALL, 3);
    m_pDesignSurface = new wxChoice(cb, IDC_DESIGN_SURFACE, wxDefaultPosition, wxSize(200, -1));
    m_pNaturalSurface = new wxChoice(cb, IDC_NATURAL_SURFACE, wxDefaultPosition, wxSize(200, -1));
    content->Add(coordsui::LabelledRow(cb, "Design Surface", m_pDesignSurface), 0, wxALL, 3);
    content->Add(coordsui::LabelledRow(cb, "Natural Surface", m_pNaturalSurface), 0, wxALL, 3);
    content->Add(
        new wxStaticText(cb, wxID_ANY, "If design + cut/fill keep points less than 250,000"), 0,
        wxALL, 3);
    content->Add(new wxStaticText(cb, wxID_ANY, "If design only keep below 500,000"), 0, wxALL, 3);

    // ---- grid ----
    auto* gridBox = new wxStaticBoxSizer(wxVERTICAL, this, "Grid");
    wxWindow* rb = gridBox->GetStaticBox();
    auto* units = new wxBoxSizer(wxHORIZONTAL);
    // The index matches fileUnit: 0 for metres, 1 for feet.
    m_pUnit[0] =
        new wxRadioButton(rb, IDC_METERS, "Meters", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pUnit[1] = new wxRadioButton(rb, IDC_FEET, "Feet");
    units->Add(m_pUnit[0], 0, wxRIGHT, 8);
    units->Add(m_pUnit[1]);
    gridBox->Add(units, 0, wxALL, 3);
    m_pSpacing = new wxTextCtrl(rb, IDC_SPACING, "", wxDefaultPosition, wxSize(70, -1));
    m_pSpacing->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdatePointCounts(); });
    m_pMargin = new wxTextCtrl(rb, IDC_MARGIN, "", wxDefaultPosition, wxSize(70, -1));
    m_pMargin->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdatePointCounts(); });
    gridBox->Add(coordsui::LabelledRow(rb, "Distance Between Points", m_pSpacing), 0, wxALL, 3);
    gridBox->Add(new wxStaticText(rb, wxID_ANY, "( to nearest 0.25 meter or nearest foot)"), 0,
                 wxALL, 3);
    gridBox->Add(coordsui::LabelledRow(rb, "Margin (meters or feet)", m_pMargin), 0, wxALL, 3);
    // Makes a box that is greyed from the start. It only shows calculated values, and ReadControls
    // takes nothing from it.
    auto readOnly = [rb](int id) {
        auto* box = new wxTextCtrl(rb, id, "", wxDefaultPosition, wxSize(80, -1));
        box->Enable(false);
        return box;
    };
    m_pPointsX = readOnly(IDC_POINTS_X);
    m_pPointsY = readOnly(IDC_POINTS_Y);
    m_pOriginX = readOnly(IDC_ORIGIN_X);
    m_pOriginY = readOnly(IDC_ORIGIN_Y);
    m_pTotal = readOnly(IDC_TOTAL);
    auto* pts = new wxBoxSizer(wxHORIZONTAL);
    pts->Add(coordsui::LabelledRow(rb, "Number points X,Y", m_pPointsX), 0, wxRIGHT, 4);
    pts->Add(m_pPointsY);
    gridBox->Add(pts, 0, wxALL, 3);
    auto* origin = new wxBoxSizer(wxHORIZONTAL);
    origin->Add(coordsui::LabelledRow(rb, "Origin X,Y", m_pOriginX), 0, wxRIGHT, 4);
    origin->Add(m_pOriginY);
    gridBox->Add(origin, 0, wxALL, 3);
    gridBox->Add(coordsui::LabelledRow(rb, "Total Number Points", m_pTotal), 0, wxALL, 3);
    m_pRectangular = new wxCheckBox(rb, IDC_RECTANGULAR, "Allow Rectangular Field");
    m_pRectangular->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdatePointCounts(); });
    m_pUseRotation = new wxCheckBox(rb, IDC_USE_ROTATION, "Use Field Rotation");
    m_pRotation = readOnly(IDC_ROTATION);
    gridBox->Add(m_pRectangular, 0, wxALL, 3);
    auto* rot = new wxBoxSizer(wxHORIZONTAL);
    rot->Add(m_pUseRotation, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    rot->Add(coordsui::LabelledRow(rb, "Field Rotation (from grid)", m_pRotation));
    gridBox->Add(rot, 0, wxALL, 3);
    m_pRzt = new wxCheckBox(rb, IDC_RZT, "RZT Specific File");
    gridBox->Add(m_pRzt, 0, wxALL, 3);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(content, 1, wxEXPAND | wxRIGHT, 6);
    middle->Add(gridBox, 1, wxEXPAND);

    m_pProgress = new wxGauge(this, IDC_PROGRESS, 100);
    auto* folder = new wxButton(this, IDC_DATA_FOLDER, "Create Data Folder");
    folder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCreateDataFolder(); });
    auto* create = new wxButton(this, wxID_OK, "Create");
    create->SetDefault();
    // Replaces wxDialog's own handling of OK, which would close whatever the outcome. Only a
    // written file closes the dialog; after a refusal, failure or stop it stays open. EndModal is
    // called here and not in OnCreateButton, which can therefore run without a modal loop.
    create->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const exportfmt::GpsExportOutcome outcome = OnCreateButton();
        if (outcome == exportfmt::GpsExportOutcome::Written) EndModal(wxID_OK);
    });
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    // Handled here because a click may arrive in the middle of writing. The default would end the
    // dialog at once, while OnCreateButton is still using its members and gauge.
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelButton(); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(folder, 0, wxRIGHT, 20);
    buttons->AddStretchSpacer();
    buttons->Add(create, 0, wxRIGHT, 6);
    buttons->Add(cancel);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(georef, 0, wxEXPAND | wxALL, 6);
    top->Add(file, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    top->Add(middle, 0, wxEXPAND | wxALL, 6);
    top->Add(m_pProgress, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    top->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);
    // Comes last because it fills controls that must all exist by now. As it runs in the
    // constructor, SetGridBearing can still change the options before DoModal.
    OnInitDialog();
}

// No exchange is needed before showing: the constructor has already filled the controls.
int CExportGPSDialog::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

// Gives the field rotation its source, the bearing of a plan grid. The controls are read first,
// since ShowMembers rewrites them from the options. Enabling the tick box matters as much as the
// value: ReadControls ignores the tick while the box is disabled.
void CExportGPSDialog::SetGridBearing(double xBearing)
{
    ReadControls();
    m_export.m_options.fieldRotation = exportfmt::FieldRotationOfGrid(xBearing);
    m_pUseRotation->Enable(true);
    ShowMembers();
    UpdatePointCounts();
}

// Opens the dialog for the active job and returns its result, or the cancel result without a
// document. The shown-surface keeper is made before the dialog and so outlasts it.
int CExportGPSDialog::RunFor(const kit::Context& context)
{
    if (!context.document) return IDCANCEL_RESULT;
    const exportui::KeepShownSurface keep(context);
    CExportGPSDialog dialog(&context.document->GetJob(), context.frame);
    if (kit::IPlanView* view = kit::PlanViewOf(context)) {
        CPlanGridList& grids = view->GetGridList();
        // Only the first grid of the plan gives a bearing. With no grid, field rotation stays
        // disabled.
        if (grids.GetCount() > 0) dialog.SetGridBearing(gridlp::GridOf(grids.GetAt(0)).m_xBearing);
    }
    return dialog.DoModal();
}

// Sets the options before the controls: defaults by unit first, then the lists, then the starting
// coordinates over the defaults. ShowMembers follows once all options are settled, and the
// enabling and point counts come last because they depend on what it shows.
void CExportGPSDialog::OnInitDialog()
{
    exportfmt::GpsExportOptions& o = m_export.m_options;
    o.georeference = exportfmt::GpsGeoreference::Utm;
    // A metric job starts with a file in metres and 5.0 between points, any other with feet and
    // 10.0.
    const bool metric = m_pDoc->m_nLengthUnit == kUnitMetres;
    o.fileUnit = metric ? 0 : 1;
    o.spacingText = metric ? "5.0" : "10.0";
    coordsui::FillStatePlaneZoneBox(m_pZone);

    CSurfaceParamsList* list = surface::GetSurfaceList(*m_pDoc);
    // The list may be null, which the loop condition tests on each turn. Only design and natural
    // surfaces are offered, each in its own box; surfaces of other kinds are passed over.
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const CSurfaceParams* s = list->PeekAt(i);
        if (s->GetKind() == kSurfaceDesign) m_pDesignSurface->Append(W(s->GetName()));
        if (s->GetKind() == kSurfaceNatural) m_pNaturalSurface->Append(W(s->GetName()));
    }
    if (m_pDesignSurface->GetCount() > 0) m_pDesignSurface->SetSelection(0);
    if (m_pNaturalSurface->GetCount() > 0) m_pNaturalSurface->SetSelection(0);

    // No rotation source until the plan's grid is given (SetGridBearing).
    o.useFieldRotation = false;
    o.fieldRotation = 0;
    m_pUseRotation->Enable(false);

    // The labels count from 1 but the option holds the position in the box, so Section3 is stored
    // as 2. Without a field the box stays empty.
    if (CField* field = fields::GetField(*m_pDoc))
        for (int s = 0; s < field->GetSectionCount(); ++s)
            m_pSection->Append(wxString::Format("Section%d", s + 1));
    m_pSection->Enable(false);

    // Georeference: the job's, else the last choice, else UTM 56 South.
    const kit::CoordinateStart start = kit::StartingCoordinates(m_pDoc);
    if (start.known) {
        switch (start.system) {
        case kit::CoordinateStart::kUtm:
            o.georeference = exportfmt::GpsGeoreference::Utm;
            // A zone below 1 means none is known, and the options keep the zone they had.
            if (start.utmZone >= 1) o.utmZone = start.utmZone;
            o.hemisphere = start.northern ? 1 : 0;
            // Ticked only when the UTM setting comes from the job itself and is not marked as
            // Trimble; a remembered choice from elsewhere leaves it off.
            o.rotateToTrimbleLocal = start.fromJob && !start.trimble;
            break;
        case kit::CoordinateStart::kStatePlane:
            o.georeference = exportfmt::GpsGeoreference::StatePlane;
            o.rotateToTrimbleLocal = true;
            break;
        case kit::CoordinateStart::kMasterBench:
            o.georeference = exportfmt::GpsGeoreference::LatLonOfMb;
            o.latitude = start.benchLatitude;
            o.longitude = start.benchLongitude;
            o.manualAngle = start.rotation;
            break;
        default:
            break;
        }
    }
    // Done for every system, not just State Plane, so a zone that is known is already selected if
    // the user switches to it. The box must have been filled before this.
    kit::SelectZoneByPrefix(m_pZone, start.statePlaneZone);
    FillMasterBenches();
    ShowMembers();
    // Setting a radio button from code raises no event, so the enabling that a click would bring
    // is done by hand.
    OnGeoreference(static_cast<int>(o.georeference));
    // ShowMembers raises no text events either, so the first counts have to be asked for.
    UpdatePointCounts();
}

void CExportGPSDialog::FillMasterBenches()
{
    // The points coded mb... first, then those coded bm...; the only mb is
    // chosen, else the first of the list (the user may choose another).
    const CPointDatabase& points = m_pDoc->m_points;
    // The box and m_benchNumbers run in parallel: entry i of one belongs to entry i of the other.
    // They are cleared and filled together, and ReadControls turns a selection into a point number
    // through the same index.
    m_pMasterBench->Clear();
    m_benchNumbers.clear();
    for (std::int32_t r : m_export.MasterBenchCandidates()) {
        m_benchNumbers.push_back(points.GetPointNumber(r));
        m_pMasterBench->Append(
            wxString::Format("%d  %s", points.GetPointNumber(r), W(points.GetCode(r))));
    }
    // Negative when no bench is picked automatically; the loop below then ends at once and the
    // first entry stands. With numbers 12, 40, 7 and an automatic bench numbered 40, chosen
    // becomes 1.
    const std::int32_t automatic = m_export.MasterBenchRecord();
    int chosen = m_benchNumbers.empty() ? wxNOT_FOUND : 0;
    for (std::size_t i = 0; automatic >= 0 && i < m_benchNumbers.size(); ++i)
        if (m_benchNumbers[i] == points.GetPointNumber(automatic)) chosen = static_cast<int>(i);
    m_pMasterBench->SetSelection(chosen);
    // An empty list stores 0, the same value ReadControls uses for no bench.
    m_export.m_options.masterBench =
        chosen == wxNOT_FOUND ? 0 : m_benchNumbers[static_cast<std::size_t>(chosen)];
}

// Writes the options to the controls, except the zone, master bench, section and surface boxes,
// which keep their own selection. A new option with a control needs a line both here and in
// ReadControls, or it is lost at the next exchange.
void CExportGPSDialog::ShowMembers()
{
    const exportfmt::GpsExportOptions& o = m_export.m_options;
    m_pGeoref[static_cast<int>(o.georeference)]->SetValue(true);
    m_pUtmZone->ChangeValue(wxString::Format("%d", o.utmZone));
    (o.hemisphere == 1 ? m_pNorth : m_pSouth)->SetValue(true);
    m_pRotate->SetValue(o.rotateToTrimbleLocal);
    m_pRotateManual->SetValue(o.rotateManual);
    // A magnitude of 1e10 or more is shown as null instead of a long number; 12.5 is shown as
    // 12.500000.
    m_pManualAngle->ChangeValue(
        std::fabs(o.manualAngle) >= 1e10 ? W("null") : wxString::Format("%.6f", o.manualAngle));
    kit::ShowLatLong(m_pLat, o.latitude);
    kit::ShowLatLong(m_pLon, o.longitude);
    m_pFile->ChangeValue(W(o.path));
    m_pCard->ChangeValue(W(o.cardHeader));
    m_pField->ChangeValue(W(o.fieldHeader));
    m_pOneSection->SetValue(o.oneSectionOnly);
    m_pSectionLines->SetValue(o.sectionLines);
    m_pVisibleStrings->SetValue(o.visibleStrings);
    m_pGridKind[o.designOnly ? 1 : 0]->SetValue(true);
    m_pUnit[o.fileUnit == 1 ? 1 : 0]->SetValue(true);
    // ChangeValue sends no text event. With SetValue, UpdatePointCounts would run before the
    // margin box was filled and copy its old text over the margin option.
    m_pSpacing->ChangeValue(W(o.spacingText));
    m_pMargin->ChangeValue(W(o.marginText));
    m_pRectangular->SetValue(o.allowRectangular);
    m_pUseRotation->SetValue(o.useFieldRotation);
    // The grid's bearing in the job's angle format.
    const double gridBearing = (o.fieldRotation + 90) * std::numbers::pi / 180;
    m_pRotation->ChangeValue(
        W(reports::Trimmed(BearingText(m_pDoc->m_nAngleFormat, gridBearing, 15))));
    m_pRzt->SetValue(o.rzt);
}

// Copies the controls into the options, top to bottom. At the first box refused it returns false:
// options read before that point already hold the new values, later ones such as the path and the
// spacing keep their old ones. Convergence and Create go no further after a false.
bool CExportGPSDialog::ReadControls()
{
    exportfmt::GpsExportOptions& o = m_export.m_options;
    for (int i = 0; i < 3; ++i)
        if (m_pGeoref[i]->GetValue()) o.georeference = static_cast<exportfmt::GpsGeoreference>(i);
    // The zone must be 1 to 60 only when UTM is chosen. Otherwise its box is disabled, so the
    // value is taken without testing the result; a bad entry there must not block the other two
    // choices.
    if (o.georeference != exportfmt::GpsGeoreference::Utm)
        kit::TakeInteger(m_pUtmZone, o.utmZone, 0, 60);
    else if (!kit::ReadInteger(m_pUtmZone, "UTM zone", o.utmZone, 1, 60))
        return false;
    o.hemisphere = m_pNorth->GetValue() ? 1 : 0;
    const int bench = m_pMasterBench->GetSelection();
    // The selection is -1 when nothing is chosen, so it is tested against both ends before it is
    // used as an index.
    o.masterBench = bench >= 0 && static_cast<std::size_t>(bench) < m_benchNumbers.size()
                        ? m_benchNumbers[static_cast<std::size_t>(bench)]
                        : 0;
    const int zone = m_pZone->GetSelection();
    o.zoneText =
        zone == wxNOT_FOUND ? std::string() : std::string(m_pZone->GetString(zone).utf8_str());
    o.rotateToTrimbleLocal = m_pRotate->GetValue();
    o.rotateManual = m_pRotateManual->GetValue();
    // Checked only for this choice, because the angle, latitude and longitude boxes are disabled
    // for the others and a user could not correct them.
    if (o.georeference == exportfmt::GpsGeoreference::LatLonOfMb) {
        double angle = o.manualAngle;
        if (!kit::ReadNumberOrNull(m_pManualAngle, "rotation angle", angle, kit::Between(-360, 360),
                                   kit::EmptyBox::NoValue) ||
            !kit::ReadLatLong(m_pLat, "master bench latitude", 90, o.latitude) ||
            !kit::ReadLatLong(m_pLon, "master bench longitude", 180, o.longitude))
            return false;
        // An angle box without a value exports as a rotation of 0.
        o.manualAngle = angle == kit::kNoValue ? 0 : angle;
    }
    o.path = exportui::TypedExportPath(m_pFile, "gps");
    o.cardHeader = std::string(m_pCard->GetValue().utf8_str());
    o.fieldHeader = std::string(m_pField->GetValue().utf8_str());
    o.oneSectionOnly = m_pOneSection->GetValue();
    o.section = m_pSection->GetSelection();
    o.sectionLines = m_pSectionLines->GetValue();
    o.visibleStrings = m_pVisibleStrings->GetValue();
    o.designOnly = m_pGridKind[1]->GetValue();
    const int d = m_pDesignSurface->GetSelection(), n = m_pNaturalSurface->GetSelection();
    o.designSurface =
        d == wxNOT_FOUND ? std::string() : std::string(m_pDesignSurface->GetString(d).utf8_str());
    o.naturalSurface =
        n == wxNOT_FOUND ? std::string() : std::string(m_pNaturalSurface->GetString(n).utf8_str());
    o.fileUnit = m_pUnit[1]->GetValue() ? 1 : 0;
    o.spacingText = std::string(m_pSpacing->GetValue().utf8_str());
    o.marginText = std::string(m_pMargin->GetValue().utf8_str());
    o.allowRectangular = m_pRectangular->GetValue();
    // A disabled box counts as unticked, so field rotation cannot be used before SetGridBearing
    // has supplied one.
    o.useFieldRotation = m_pUseRotation->IsEnabled() && m_pUseRotation->GetValue();
    o.rzt = m_pRzt->GetValue();
    return true;
}

// Enables the controls that belong to the choice: 0 UTM, 1 State Plane, 2 the latitude and
// longitude of the master bench. The Trimble Local rotation serves the first two, the manual one
// only the third. The option itself is not set here; ReadControls takes it from the buttons.
void CExportGPSDialog::OnGeoreference(int choice)
{
    m_pZone->Enable(choice == 1);
    m_pUtmZone->Enable(choice == 0);
    m_pSouth->Enable(choice == 0);
    m_pNorth->Enable(choice == 0);
    m_pLat->Enable(choice == 2);
    m_pLon->Enable(choice == 2);
    m_pRotate->Enable(choice != 2);
    m_pRotateManual->Enable(choice == 2);
    m_pManualAngle->Enable(choice == 2);
}

void CExportGPSDialog::OnBrowse()
{
    const std::string path = exportui::ChooseExportFile(this, "gps");
    if (path.empty()) return;
    ReadControls();
    // Set after ReadControls, which fills the path from the box and would overwrite the chosen one
    // with the old text.
    m_export.m_options.path = path;
    ShowMembers();
}

// Refreshes the preview while the user types. It copies only the four inputs the grid needs
// instead of calling ReadControls, which could refuse a half-filled UTM zone or latitude at every
// keystroke.
void CExportGPSDialog::UpdatePointCounts()
{
    // The spacing and margin handlers are bound before the total box is created; this stops a call
    // that finds no box yet.
    if (!m_pTotal) return;
    exportfmt::GpsExportOptions& o = m_export.m_options;
    o.spacingText = std::string(m_pSpacing->GetValue().utf8_str());
    o.marginText = std::string(m_pMargin->GetValue().utf8_str());
    o.allowRectangular = m_pRectangular->GetValue();
    o.fileUnit = m_pUnit[1]->GetValue() ? 1 : 0;
    m_export.FillLocalColumns();
    const exportfmt::CExportGPS::Preview p = m_export.UpdatePointCounts();
    m_pPointsX->ChangeValue(wxString::Format("%lld", static_cast<long long>(p.nx)));
    m_pPointsY->ChangeValue(wxString::Format("%lld", static_cast<long long>(p.ny)));
    // The product of both counts: 201 by 101 points shows 20301. The user can hold it against the
    // two limits written in the Content box.
    m_pTotal->ChangeValue(wxString::Format("%lld", static_cast<long long>(p.nx * p.ny)));
    m_pOriginX->ChangeValue(wxString::Format("%.2f", p.originX));
    m_pOriginY->ChangeValue(wxString::Format("%.2f", p.originY));
}

// The section box can be used only while the tick is on. The options are read as well, so they
// follow the tick at once.
void CExportGPSDialog::OnOneSectionOnly()
{
    ReadControls();
    m_pSection->Enable(m_pOneSection->GetValue());
}

void CExportGPSDialog::OnConvergence()
{
    // The result depends on the georeference entries, so nothing is calculated from a set that was
    // refused. The box keeps its former text when the calculation fails.
    if (!ReadControls()) return;
    std::string text;
    if (m_export.Convergence(platform::CurrentPrompt(), text)) m_pConvergence->ChangeValue(W(text));
}

void CExportGPSDialog::OnRotateHelp()
{
    platform::CurrentPrompt().Message(exportfmt::kGpsRotateHelp);
}

void CExportGPSDialog::OnCreateDataFolder()
{
    std::string root;
    // A chooser set by a test takes the place of the folder dialog, which would otherwise wait for
    // a user.
    if (FolderChooser()) {
        root = FolderChooser()(this);
    } else {
        wxDirDialog dialog(this, "Select Root Folder", "",
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK) root = std::string(dialog.GetPath().utf8_str());
    }
    // Empty when the dialog was cancelled or the chooser gave nothing; no folders are made and
    // nothing is said.
    if (root.empty()) return;
    platform::CurrentPrompt().Message(exportfmt::CreateAgGpsFolders(root));
}

// Checks the entries, remembers the coordinate choice, then writes the file and returns the
// outcome for the Create handler to act on. Refused entries and an empty path both give
// CannotCreate, before the running flag is set or the writer is called.
exportfmt::GpsExportOutcome CExportGPSDialog::OnCreateButton()
{
    // A second click on Create can arrive through the yield in GaugeProgress::Step; it must not
    // start another export inside the first.
    if (m_running.load()) return exportfmt::GpsExportOutcome::Cancelled;
    if (!ReadControls()) return exportfmt::GpsExportOutcome::CannotCreate;
    if (m_export.m_options.path.empty()) {
        platform::CurrentPrompt().Message("Choose the file to export to first (Browse).");
        return exportfmt::GpsExportOutcome::CannotCreate;
    }
    {
        const exportfmt::GpsExportOptions& o = m_export.m_options;
        // Starts from the stored coordinates and replaces only what this dialog has settled. A
        // State Plane zone or bench position belonging to a system not chosen now is therefore
        // kept for next time.
        kit::CoordinateStart chosen = kit::StartingCoordinates(m_pDoc);
        // The cast requires GpsGeoreference and the CoordinateStart system constants to share the
        // same numbers. OnInitDialog translates the other way with a switch, so a change to either
        // numbering has to be followed here.
        chosen.system = static_cast<int>(o.georeference);
        chosen.utmZone = o.utmZone;
        chosen.northern = o.hemisphere == 1;
        if (!o.zoneText.empty()) chosen.statePlaneZone = o.zoneText;
        if (o.georeference == exportfmt::GpsGeoreference::LatLonOfMb) {
            chosen.benchLatitude = o.latitude;
            chosen.benchLongitude = o.longitude;
            chosen.rotation = o.manualAngle;
        }
        // Remembered before writing, so the choice is kept even if the export then fails or is
        // stopped.
        kit::RememberCoordinates(chosen);
    }
    // Must be set before the writer gets its address: a cleared flag is the request to stop.
    // OnCancelButton clears it during a yield, and it is cleared below once the writer returns, so
    // Create and Cancel work normally again.
    m_running = true;
    m_cancelRequested = false;
    m_finished = false;
    GaugeProgress progress(m_pProgress);
    const exportfmt::GpsExportOutcome outcome =
        m_export.WriteDesignFile(platform::CurrentPrompt(), progress, &m_running);
    m_running = false;
    m_finished = true;
    // Only success is announced here; other outcomes go back to the caller without a message from
    // this method.
    if (outcome == exportfmt::GpsExportOutcome::Written)
        platform::CurrentPrompt().Message(
            exportfmt::GpsCreatedText(m_export.m_options.path, m_export.m_options.rzt));
    return outcome;
}

// While a file is being written it only clears the flag and returns, leaving the dialog alive for
// the writer still on the stack. A stopped export does not close the dialog, so a second Cancel,
// with nothing running, does.
void CExportGPSDialog::OnCancelButton()
{
    if (m_running.load()) {
        m_running = false;
        m_cancelRequested = true;
        return;
    }
    EndModal(wxID_CANCEL);
}

namespace {

// The Trimble machine design export: the command runs the dialog on the active job.
const kit::DeclareFormatWindow kExportGPSDialogWindow(kit::FormatKind::Export, [] {
    // The dialog's result is dropped, since the command has nothing to do after it closes.
    kit::Register(
        exportfmt::kCommandExportTrimbleMachine,
        [](const kit::Context& context, int) { CExportGPSDialog::RunFor(context); }, {},
        kit::Needs::Job);
});

}  // namespace
