/*
 * Collects the choices for two exports, the AGD file and the Ditch Assist text file, in one dialog
 * whose mode is fixed at construction. The constructor creates the controls for both forms, and
 * OnInitDialog fills them from the job and, for Ditch Assist, hides and moves some. From then on
 * m_options is the shared state: DoDataExchange copies it to or from the controls, and handlers
 * that change it must take the controls first. OnOK checks the values, remembers the coordinates
 * and runs the writer for the mode, closing the dialog only when that reports success.
 */
#include "export/ui/ExportAgdDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>

#include "coords/StatePlane.h"
#include "coords/ui/CoordUiSupport.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "export/DitchAssistExport.h"
#include "export/AgdExport.h"
#include "export/ui/ExportUiSupport.h"
#include "platform/Prompt.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/CoordinateStart.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/WxText.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

using kit::W;

}  // namespace

// m_mode is set before the body runs, which the IsDitchAssist calls below and in OnInitDialog
// depend on. A null doc is allowed: OnInitDialog tells the user and OnOK then refuses.
CExportAGD::CExportAGD(CBrantlowDoc* doc, wxWindow* parent, Mode mode)
    : wxDialog(parent, wxID_ANY, mode == Mode::DitchAssist ? kDitchAssistCaption : "Export AGD"),
      m_pDoc(doc),
      m_mode(mode)
{
    // Laid out in dialog units, as the controls' places are known.
    auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    // Creation order matters for the radio buttons: wxRB_GROUP starts a new group and the next
    // radio button without it joins that group. This gives three independent pairs: UTM or State
    // Plane, North or South, existing points or grid.
    m_pUtm = new wxRadioButton(this, IDC_UTM, "UTM", at(20, 15), size(30, 10), wxRB_GROUP);
    m_pStatePlane =
        new wxRadioButton(this, IDC_STATE_PLANE, "State Plane", at(19, 48), size(53, 10));
    new wxStaticText(this, IDC_LABEL_UTM, "UTM", at(13, 33));
    m_pZone = new wxTextCtrl(this, IDC_UTM_ZONE, "55", at(37, 28), size(61, 14));
    m_pNorth = new wxRadioButton(this, IDC_NORTH, "North", at(108, 32), size(34, 10), wxRB_GROUP);
    m_pSouth = new wxRadioButton(this, IDC_SOUTH, "South", at(147, 32), size(35, 10));
    m_pStateZones = new wxChoice(this, IDC_STATE_ZONES, at(37, 60), size(166, 14));
    new wxStaticText(this, IDC_LABEL_FILE, "Export File", at(21, 84));
    m_pFile = new wxTextCtrl(this, IDC_EXPORT_FILE, "", at(73, 78), size(159, 14));
    auto* browse = new wxButton(this, IDC_BROWSE, "Browse", at(240, 78), size(35, 14));
    new wxStaticText(this, IDC_LABEL_SURFACE, "Surface", at(19, 104));
    m_pSurfaces = new wxChoice(this, IDC_SURFACES, at(73, 99), size(126, 14));
    m_pDefaultCodes =
        new wxCheckBox(this, IDC_DEFAULT_CODES, "Set default codes (tick for velmora)", at(21, 119),
                       size(137, 10));
    m_pPipes = new wxCheckBox(this, IDC_PIPES, "Export Pipes", at(21, 136));
    m_pOutlets = new wxCheckBox(this, IDC_OUTLETS, "Export Outlets", at(21, 151));
    m_pDrains = new wxCheckBox(this, IDC_DRAINS, "Export Drains", at(21, 165));
    m_pContours = new wxCheckBox(this, IDC_CONTOURS, "Export Contours", at(21, 179));
    m_pExisting = new wxRadioButton(this, IDC_EXISTING_POINTS, "Use Existing Points", at(21, 195),
                                    size(77, 10), wxRB_GROUP);
    m_pGrid = new wxRadioButton(this, IDC_USE_GRID, "Use Grid", at(21, 211), size(43, 10));
    new wxStaticText(this, IDC_LABEL_GRID, "Grid Distance", at(47, 236));
    m_pDistance = new wxTextCtrl(this, IDC_GRID_DISTANCE, "", at(100, 230), size(66, 14));
    new wxStaticText(this, IDC_LABEL_NUMBER, "number pts", at(49, 253));
    m_pCount =
        new wxTextCtrl(this, IDC_NUMBER_POINTS, "", at(103, 249), size(105, 14), wxTE_READONLY);
    m_pCount->Disable();
    auto* ok = new wxButton(this, wxID_OK, "OK", at(128, 278), size(50, 14));
    new wxButton(this, wxID_CANCEL, "Cancel", at(206, 278), size(50, 14));
    ok->SetDefault();
    // The Ditch Assist variant is given its own smaller height below; a
    // taller size set first would stay with the window here.
    if (IsDitchAssist())
        SetClientSize(size(290, 0).GetWidth(), 300);
    else
        SetClientSize(size(290, 300));

    m_pUtm->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnUtm(); });
    m_pStatePlane->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnStatePlane(); });
    m_pExisting->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_pDistance->Disable(); });
    m_pGrid->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_pDistance->Enable(); });
    m_pDistance->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnGridDistanceChange(); });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    // Without a Skip the default OK handling of wxDialog is not reached, so a false result keeps
    // the dialog open.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (OnOK()) EndModal(wxID_OK);
    });

    OnInitDialog();
}

int CExportAGD::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

// Changes only the height of the controls and keeps each one's x. y is in pixels, not dialog
// units, and null entries, as FindWindow gives for an unknown id, are passed over.
void CExportAGD::MoveRow(std::initializer_list<wxWindow*> row, int y)
{
    for (wxWindow* w : row)
        if (w) w->Move(w->GetPosition().x, y);
}

// Runs at the end of the constructor, since it needs every control to exist. The order inside
// counts too: the zone list is filled before a zone is selected in it, and the options are put
// into the controls before UpdateEnabling reads the radio buttons.
void CExportAGD::OnInitDialog()
{
    if (!m_pDoc) {
        platform::CurrentPrompt().Message(exportfmt::kAgdNoDocument);
        return;
    }
    std::vector<std::string> zones;
    FillStatePlaneZones(zones);
    for (const auto& z : zones) m_pStateZones->Append(W(z));

    // The job's georeference, else the last choice, else UTM 55 South.
    const kit::CoordinateStart start = kit::StartingCoordinates(m_pDoc);
    if (start.known) {
        // A known start without a usable UTM zone (below 1) still sets the hemisphere and system,
        // but leaves the zone at its default.
        if (start.utmZone >= 1) m_options.utmZone = start.utmZone;
        m_options.hemisphere = start.northern ? 0 : 1;
        m_options.coordinates = start.system == kit::CoordinateStart::kStatePlane ? 1 : 0;
    }
    DoDataExchange(false);
    kit::SelectZoneByPrefix(m_pStateZones, start.statePlaneZone);
    UpdateEnabling();

    // The file's Proposed heights are the chosen surface's: a design surface
    // is chosen first when the job has one (the natural surface would give
    // Proposed = Existing and no cut or fill anywhere).
    int firstDesign = -1;
    if (CSurfaceParamsList* list = surface::GetSurfaceList(*m_pDoc))
        for (int i = 0; i < list->GetCount(); ++i)
            if (const CSurfaceParams* s = list->PeekAt(i)) {
                const std::string text = s->GetName() + " (" + s->GetKindName() + ")";
                // The count is taken before the entry is appended, so it is that entry's own
                // index. With a null slot, a natural surface and a design surface in the list, the
                // design has i = 2 but index 1 in the choice, and 1 is what SetSelection needs.
                if (firstDesign < 0 && s->GetKind() == surface::kSurfaceDesign)
                    firstDesign = static_cast<int>(m_pSurfaces->GetCount());
                m_pSurfaces->Append(W(text));
                // The texts and numbers grow together with the choice, one entry each, so that
                // OnOK can go from the selected text to the surface's number.
                m_surfaceTexts.push_back(text);
                m_surfaceNumbers.push_back(s->GetNumber());
            }
    // Without a design surface firstDesign is still -1, and the maximum turns that into the first
    // entry.
    if (m_pSurfaces->GetCount() > 0) m_pSurfaces->SetSelection(std::max(firstDesign, 0));

    if (IsDitchAssist()) {
        // Hidden controls keep their values, and DoDataExchange goes on reading them.
        for (int id : {int(IDC_UTM), int(IDC_STATE_PLANE), int(IDC_STATE_ZONES),
                       int(IDC_EXISTING_POINTS), int(IDC_USE_GRID), int(IDC_GRID_DISTANCE),
                       int(IDC_NUMBER_POINTS), int(IDC_LABEL_GRID), int(IDC_LABEL_NUMBER)})
            if (wxWindow* w = FindWindow(id)) w->Hide();
        MoveRow({m_pFile, FindWindow(IDC_LABEL_FILE), FindWindow(IDC_BROWSE)}, 100);
        MoveRow({FindWindow(IDC_LABEL_SURFACE), m_pSurfaces}, 140);
        MoveRow({FindWindow(wxID_OK), FindWindow(wxID_CANCEL)}, 180);
        // The check boxes that stay (they do nothing here) go under the
        // buttons, two to a row after the first, so that all fits the
        // variant's height wherever dialog units are larger than pixels.
        wxWindow* ok = FindWindow(wxID_OK);
        const int left = m_pDefaultCodes->GetPosition().x;
        const int right = left + GetClientSize().GetWidth() / 2;
        const int step = m_pPipes->GetBestSize().GetHeight() + 2;
        // The first row starts 6 pixels below the buttons. With an OK button 24 high and a check
        // box 18 high, y is 180 + 24 + 6 = 210 and step is 20, so the rows stand at 210, 230 and
        // 250.
        int y = 180 + ok->GetSize().GetHeight() + 6;
        m_pDefaultCodes->Move(left, y);
        y += step;
        m_pPipes->Move(left, y);
        m_pOutlets->Move(right, y);
        y += step;
        m_pDrains->Move(left, y);
        m_pContours->Move(right, y);
        // The zone and hemisphere are the ones the file uses, whatever the
        // coordinate choice was left at.
        m_pZone->Enable();
        m_pNorth->Enable();
        m_pSouth->Enable();
        // This height is that of the whole window with its frame, while SetClientSize in the
        // constructor sets the inside.
        SetSize(GetSize().GetWidth(), 300);
    } else if (wxWindow* label = FindWindow(IDC_LABEL_UTM)) {
        // The label is for the Ditch Assist form, where the UTM radio button is hidden; here the
        // button itself carries the text.
        label->Hide();
    }
}

// With save true the controls go into m_options, otherwise m_options goes into the controls. The
// state plane zone and the grid distance are only read here, so loading leaves those two controls
// as they are.
void CExportAGD::DoDataExchange(bool save)
{
    exportfmt::AgdOptions& o = m_options;
    if (save) {
        o.path = exportui::TypedExportPath(m_pFile, FileExtension());
        long zone = 0;
        // Text that is no whole number leaves the earlier zone in place; the range is checked
        // later, in OnOK.
        if (m_pZone->GetValue().ToLong(&zone)) o.utmZone = static_cast<int>(zone);
        o.hemisphere = m_pSouth->GetValue() ? 1 : 0;
        o.useGrid = m_pGrid->GetValue();
        o.defaultCodes = m_pDefaultCodes->GetValue();
        o.pipes = m_pPipes->GetValue();
        o.outlets = m_pOutlets->GetValue();
        o.drains = m_pDrains->GetValue();
        o.contours = m_pContours->GetValue();
        o.statePlaneZone = m_pStateZones->GetStringSelection().utf8_string();
        o.coordinates = m_pStatePlane->GetValue() ? 1 : 0;
        double d = 0;
        // ToCDouble expects a decimal point whatever the locale. Text that is not wholly a number,
        // such as "12x", counts as 0.
        o.gridDistance = m_pDistance->GetValue().ToCDouble(&d) ? d : 0;
    } else {
        m_pFile->ChangeValue(W(o.path));
        // ChangeValue sends no text event, and SetValue on a radio button sends no radio event, so
        // none of the handlers run while loading. That is why UpdateEnabling has to be called
        // separately after the first load.
        m_pZone->ChangeValue(wxString::Format("%d", o.utmZone));
        (o.hemisphere == 1 ? m_pSouth : m_pNorth)->SetValue(true);
        (o.useGrid ? m_pGrid : m_pExisting)->SetValue(true);
        m_pDefaultCodes->SetValue(o.defaultCodes);
        m_pPipes->SetValue(o.pipes);
        m_pOutlets->SetValue(o.outlets);
        m_pDrains->SetValue(o.drains);
        m_pContours->SetValue(o.contours);
        (o.coordinates == 1 ? m_pStatePlane : m_pUtm)->SetValue(true);
    }
}

// Sets the enabled state from the radio buttons as they stand, for the opening; later clicks are
// followed by the handlers.
void CExportAGD::UpdateEnabling()
{
    const bool utm = !m_pStatePlane->GetValue();
    m_pStateZones->Enable(!utm);
    m_pZone->Enable(utm);
    m_pNorth->Enable(utm);
    m_pSouth->Enable(utm);
    m_pDistance->Enable(m_pGrid->GetValue());
}

void CExportAGD::OnUtm()
{
    m_pStateZones->Disable();
    m_pZone->Enable();
    m_pNorth->Enable();
    m_pSouth->Enable();
}

void CExportAGD::OnStatePlane()
{
    m_pStateZones->Enable();
    m_pZone->Disable();
    m_pNorth->Disable();
    m_pSouth->Disable();
}

// Runs at each edit of the distance and shows how many points such a grid would have. The writer
// is a temporary one used for the estimate; nothing is written.
void CExportAGD::OnGridDistanceChange()
{
    if (!m_pDoc) return;
    double d = 0;
    // A failed conversion may have stored the leading digits, so the value is put back to 0.
    if (!m_pDistance->GetValue().ToCDouble(&d)) d = 0;
    exportfmt::AgdExport writer(*m_pDoc);
    m_pCount->ChangeValue(
        wxString::Format("%lld", static_cast<long long>(writer.EstimatedGridPoints(d))));
    DoDataExchange(true);
}

void CExportAGD::OnBrowse()
{
    // The load below rewrites nearly all controls from m_options, so they are taken first;
    // otherwise ticks and zone edits made since the last exchange would be lost.
    DoDataExchange(true);
    const std::string path = exportui::ChooseExportFile(this, FileExtension(), m_options.path);
    if (!path.empty()) m_options.path = path;
    DoDataExchange(false);
}

namespace {

// What the Ditch Assist form hands back, as the text export takes it.
exportfmt::DitchAssistOptions DitchAssistOptionsOf(const CExportAGD& dialog)
{
    exportfmt::DitchAssistOptions options;
    options.path = dialog.m_options.path;
    options.utmZone = dialog.m_options.utmZone;
    // The dialog keeps the hemisphere as 0 for north and 1 for south, the text export as a flag.
    options.southern = dialog.m_options.hemisphere == 1;
    options.surface = dialog.m_nSurface;
    return options;
}

}  // namespace

// Returns true only when the file was written. The checks run in order and the first that fails
// ends the attempt, leaving the dialog open for another. The coordinates are remembered before the
// path is looked at, so they are kept even when no file comes of it.
bool CExportAGD::OnOK()
{
    if (!m_pDoc) return false;
    DoDataExchange(true);
    // Reset on each attempt; it stays -1 when no surface is selected.
    m_nSurface = -1;
    const std::string chosen = m_pSurfaces->GetStringSelection().utf8_string();
    for (std::size_t i = 0; i < m_surfaceTexts.size(); ++i)
        if (m_surfaceTexts[i] == chosen) {
            m_nSurface = m_surfaceNumbers[i];
            break;
        }
    m_options.surface = m_nSurface;
    // The Ditch Assist file takes the zone even when the job started on state plane and
    // coordinates is 1, so its zone is checked in any case.
    if (m_options.coordinates == 0 || IsDitchAssist()) {
        if (!kit::ReadInteger(m_pZone, "UTM zone", m_options.utmZone, 1, 60)) return false;
    }
    // A grid with a distance that is no number, or below the least the grid
    // takes, would leave the file without its grid.
    double distance = 0;
    if (m_options.useGrid && !IsDitchAssist() &&
        !kit::ReadNumber(m_pDistance, "grid distance", distance,
                         kit::Between(exportfmt::kAgdGridMinimum, 100000)))
        return false;
    // Starts from the present coordinates, so that a part not set below, such as the state plane
    // zone when none is selected, keeps its value.
    kit::CoordinateStart choice = kit::StartingCoordinates(m_pDoc);
    choice.system =
        m_options.coordinates == 1 ? kit::CoordinateStart::kStatePlane : kit::CoordinateStart::kUtm;
    choice.utmZone = m_options.utmZone;
    choice.northern = m_options.hemisphere == 0;
    if (!m_options.statePlaneZone.empty()) choice.statePlaneZone = m_options.statePlaneZone;
    kit::RememberCoordinates(choice);
    if (m_options.path.empty()) {
        platform::CurrentPrompt().Message("Choose the file to export to.");
        return false;
    }
    // Either form writes its file here, so that a file that cannot be
    // written keeps the dialog open with what was chosen.
    if (IsDitchAssist())
        return exportfmt::ExportDitchAssistText(*m_pDoc, DitchAssistOptionsOf(*this));
    exportfmt::AgdExport writer(*m_pDoc);
    writer.options = m_options;
    return writer.WriteAgdFile();
}

namespace {

// The dialog's two forms: "Export AGD" writes the AGD file, the Ditch Assist
// form the text file.
const kit::DeclareFormatWindow kExportAgdDialogWindow(kit::FormatKind::Export, [] {
    kit::Register(
        exportfmt::kCommandExportAgd,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            // Outlives the dialog, being declared first, and so spans its opening and closing.
            const exportui::KeepShownSurface keep(context);
            CExportAGD dialog(&context.document->GetJob(), context.frame);
            dialog.DoModal();
        },
        {}, kit::Needs::Job);
    kit::Register(
        exportfmt::kCommandExportDitchAssist,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            CBrantlowDoc& job = context.document->GetJob();
            const exportui::KeepShownSurface keep(context);
            CExportAGD dialog(&job, context.frame, CExportAGD::Mode::DitchAssist);
            dialog.DoModal();
        },
        {}, kit::Needs::Job);
});

}  // namespace
