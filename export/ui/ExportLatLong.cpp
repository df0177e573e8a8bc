/*
 * Builds a dialog that gathers coordinate settings and drawing choices into one options struct and
 * hands it to an export engine. The constructor creates the controls and then fills them; each of
 * the three export buttons later reads all of them back before anything is written. The engine
 * member holds the options for the life of the window, so a second export starts from the values
 * of the first. A command registered at the bottom creates the dialog for the active job and must
 * give it the plan view before showing it, because exports run while the dialog is open.
 */
#include "export/ui/ExportLatLong.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/filedlg.h>

#include "coords/ui/CoordUiSupport.h"
#include "document/BrantlowDoc.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/ui/GridHooks.h"
#include "export/ui/ExportUiSupport.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"
#include "document/ui/BrantlowDocument.h"
#include "export/LatLongExport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/CoordinateStart.h"

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

// The first match is used, case counts, and everything after it is dropped: "pit.qrvdat" and
// "pit.qrvdat.bak" both give "pit.kml". A path without the extension, an empty one included, comes
// back unchanged.
std::string exportui::LatLongDefaultFileName(const std::string& jobPath)
{
    const std::size_t at = jobPath.find(".qrvdat");
    return at == std::string::npos ? jobPath : jobPath.substr(0, at) + ".kml";
}

// doc must not be null, since the engine member is built from the dereferenced pointer before the
// body runs.
CExportLatLong::CExportLatLong(CBrantlowDoc* doc, const std::string& fileName, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export as Lat's and Long's"), m_pDoc(doc), m_export(*doc)
{
    // Set before OnInitDialog runs at the end, because that call passes these options to the code
    // that fills the controls.
    m_export.options.path = fileName;

    m_coords.file = new wxTextCtrl(this, IDC_FILE, "", wxDefaultPosition, wxSize(360, -1));
    auto* outputFile = new wxButton(this, IDC_OUTPUT_FILE, "Output File");
    outputFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOutputFile(); });
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(outputFile, 0, wxRIGHT, 6);
    file->Add(m_coords.file, 1);

    auto* coords = new wxStaticBoxSizer(wxVERTICAL, this, "Coordinates");
    wxWindow* cb = coords->GetStaticBox();
    const char* const texts[3] = {"UTM", "State Plane", "Lat/Lon of MB"};
    const int ids[3] = {IDC_UTM, IDC_STATE_PLANE, IDC_LATLON_MB};
    // The loop index is the coordinate choice itself: 0 UTM, 1 state plane, 2 master bench.
    // OnChoice receives the same number, so the order of the two arrays above matters.
    for (int i = 0; i < 3; ++i) {
        m_coords.choice[i] = new wxRadioButton(cb, ids[i], texts[i], wxDefaultPosition,
                                               wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        m_coords.choice[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnChoice(i); });
        coords->Add(m_coords.choice[i], 0, wxALL, 2);
    }
    coords->Add(new wxStaticText(cb, 1128, "Ellipsoid  WGS-84   a 6378137.0   1/f 298.257223563"),
                0, wxALL, 3);
    m_coords.utmZone = new wxTextCtrl(cb, IDC_UTM_ZONE, "", wxDefaultPosition, wxSize(60, -1));
    coords->Add(coordsui::LabelledRow(cb, "Zone Number", m_coords.utmZone), 0, wxALL, 2);
    // wxRB_GROUP starts a second radio group here. Without it, picking a hemisphere would clear
    // the coordinate choice above, as both sets share one parent.
    m_coords.north =
        new wxRadioButton(cb, IDC_NORTH, "North", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_coords.south = new wxRadioButton(cb, IDC_SOUTH, "South");
    auto* hemi = new wxBoxSizer(wxHORIZONTAL);
    hemi->Add(m_coords.north, 0, wxRIGHT, 8);
    hemi->Add(m_coords.south);
    coords->Add(hemi, 0, wxALL, 2);
    m_coords.stateZone = new wxComboBox(cb, IDC_STATE_ZONE, "", wxDefaultPosition, wxSize(280, -1),
                                        0, nullptr, wxCB_READONLY);
    coords->Add(m_coords.stateZone, 0, wxALL | wxEXPAND, 2);
    m_coords.latitude = new wxTextCtrl(cb, IDC_LAT, "", wxDefaultPosition, wxSize(140, -1));
    m_coords.longitude = new wxTextCtrl(cb, IDC_LON, "", wxDefaultPosition, wxSize(140, -1));
    m_coords.rotation = new wxTextCtrl(cb, IDC_ROTATION, "", wxDefaultPosition, wxSize(80, -1));
    coords->Add(coordsui::LabelledRow(cb, "Lat (dec degs)", m_coords.latitude), 0, wxALL, 2);
    coords->Add(coordsui::LabelledRow(cb, "Lon (dec degs)", m_coords.longitude), 0, wxALL, 2);
    coords->Add(coordsui::LabelledRow(cb, "Rotate manual (dec degs)", m_coords.rotation), 0, wxALL,
                2);
    m_coords.trimble = new wxCheckBox(cb, IDC_TRIMBLE, "Using Trimble Data");
    coords->Add(m_coords.trimble, 0, wxALL, 2);

    auto* entities = new wxStaticBoxSizer(wxVERTICAL, this, "Entities");
    wxWindow* eb = entities->GetStaticBox();
    // Names, ids and the flag list in ReadControls are matched by position only. A new entity
    // needs the same place in all three, and the array size raised with them.
    const char* const names[10] = {
        "Control Points", "Points",           "Strings",       "Contours",    "Cut Fills from Grid",
        "Pipes",          "Triangle Surface", "Section Lines", "Tributaries", "Background Colour"};
    const int eids[10] = {IDC_CONTROL_POINTS, IDC_POINTS,    IDC_STRINGS,   IDC_CONTOURS,
                          IDC_CUT_FILLS,      IDC_PIPES,     IDC_TRIANGLES, IDC_SECTION_LINES,
                          IDC_TRIBUTARIES,    IDC_BACKGROUND};
    for (int i = 0; i < 10; ++i) {
        m_pEntity[i] = new wxCheckBox(eb, eids[i], names[i]);
        entities->Add(m_pEntity[i], 0, wxALL, 2);
    }
    auto* labels = new wxStaticBoxSizer(wxHORIZONTAL, eb, "Label");
    const char* const ltexts[4] = {"None", "Number", "Code", "Desc"};
    const int lids[4] = {IDC_LABEL_NONE, IDC_LABEL_NUMBER, IDC_LABEL_CODE, IDC_LABEL_DESC};
    // The position of the button is the value stored in options.label: 0 none, 1 number, 2 code, 3
    // description.
    for (int i = 0; i < 4; ++i) {
        m_pLabel[i] = new wxRadioButton(labels->GetStaticBox(), lids[i], ltexts[i],
                                        wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        labels->Add(m_pLabel[i], 0, wxALL, 2);
    }
    entities->Add(labels, 0, wxALL, 2);
    m_pTriangleNudge =
        new wxTextCtrl(eb, IDC_TRIANGLE_NUDGE, "", wxDefaultPosition, wxSize(70, -1));
    m_pSectionNudge = new wxTextCtrl(eb, IDC_SECTION_NUDGE, "", wxDefaultPosition, wxSize(70, -1));
    entities->Add(coordsui::LabelledRow(eb, "Triangle Nudge", m_pTriangleNudge), 0, wxALL, 2);
    entities->Add(coordsui::LabelledRow(eb, "Section Line Nudge", m_pSectionNudge), 0, wxALL, 2);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(coords, 1, wxALL | wxEXPAND, 6);
    body->Add(entities, 0, wxALL | wxEXPAND, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const int bids[3] = {IDC_REPORT_RTF, IDC_REPORT_CSV, IDC_KML_EXPORT};
    const char* const btexts[3] = {"Report as RTF", "Report as CSV", "KML Export"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new wxButton(this, bids[i], btexts[i]);
        // The engine's kinds count from 1, so the buttons pass 1 for RTF, 2 for CSV and 3 for KML.
        // The returned path is ignored and nothing here ends the dialog.
        b->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { WriteExport(i + 1); });
        buttons->Add(b, 0, wxRIGHT, 6);
    }
    // Needs no handler: wxDialog closes itself on wxID_CANCEL.
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(file, 0, wxALL | wxEXPAND, 6);
    top->Add(body, 0, wxEXPAND);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizerAndFit(top);
    // Has to come last, as it writes through the control pointers assigned above.
    OnInitDialog();
}

// Replaces what an earlier view supplied, so a null view leaves the engine with no grids and no
// drainage lines. Only addresses are stored: the view's grids and drainage lines must stay alive
// until the last export.
void CExportLatLong::UsePlanView(kit::IPlanView* view)
{
    m_export.grids.clear();
    m_export.drainageLines = nullptr;
    if (!view) return;
    CPlanGridList& list = view->GetGridList();
    for (int i = 0; i < list.GetCount(); ++i)
        m_export.grids.push_back(&gridlp::GridOf(list.GetAt(i)));
    m_export.drainageLines = &view->GetDrainageLines();
}

int CExportLatLong::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

// The label option indexes the button array, so it must be 0 to 3. The entity boxes are not set
// here and start unticked.
void CExportLatLong::OnInitDialog()
{
    exportui::FillLatLongControls(m_coords, m_export.options, m_pDoc);
    m_pLabel[m_export.options.label]->SetValue(true);
    m_pTriangleNudge->ChangeValue("0");
    m_pSectionNudge->ChangeValue("0");
}

void CExportLatLong::OnChoice(int choice)
{
    exportui::EnableLatLongChoice(m_coords, choice);
}

// Only fills the file box; nothing is written yet, and cancelling keeps the old text. The filter
// picked here doesn't set the format, which follows from the export button pressed.
void CExportLatLong::OnOutputFile()
{
    wxFileDialog dialog(this, "Output File", "", "*.rtf",
                        "rtf files (*.rtf)|*.rtf|excel files (*.csv)|*.csv|kml files (*.kml)|*.kml",
                        wxFD_SAVE);
    if (dialog.ShowModal() == wxID_OK) m_coords.file->ChangeValue(dialog.GetPath());
}

// Values go straight into the caller's options, so a false result can leave some of them already
// changed.
bool CExportLatLong::ReadControls(exportfmt::LatLongOptions& o)
{
    if (!exportui::ReadLatLongControls(m_coords, o)) return false;
    // Same order as the check boxes: index 4, for example, ties "Cut Fills from Grid" to cutFills.
    bool* flags[10] = {&o.controlPoints, &o.points,    &o.strings,   &o.contours,
                       &o.cutFills,      &o.pipes,     &o.triangles, &o.sectionLines,
                       &o.tributaries,   &o.background};
    for (int i = 0; i < 10; ++i) *flags[i] = m_pEntity[i]->GetValue();
    for (int i = 0; i < 4; ++i)
        if (m_pLabel[i]->GetValue()) o.label = i;
    // The && stops at the first failure, so a bad triangle nudge leaves the section nudge unread.
    return kit::ReadNumber(m_pTriangleNudge, "triangle nudge", o.triangleNudge) &&
           kit::ReadNumber(m_pSectionNudge, "section nudge", o.sectionNudge);
}

// Kind is 1 to 3 as passed by the buttons. The coordinate choice is remembered before the engine
// runs, so it is kept even when the export then writes nothing.
std::string CExportLatLong::WriteExport(int kind)
{
    if (!ReadControls(m_export.options)) return {};
    exportui::RememberLatLongChoice(m_pDoc, m_export.options);
    return m_export.WriteExport(kind);
}

namespace {

// "Export to Google Earth": the lat/long dialog with the job's KML name, on the
// command's plan view or else the job's first.
const kit::DeclareFormatWindow kExportLatLongWindow(kit::FormatKind::Export, [] {
    kit::Register(
        exportfmt::kCommandExportLatLong,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            // Declared before the dialog so that it outlives it: locals are destroyed in reverse
            // order.
            const exportui::KeepShownSurface keep(context);
            CBrantlowDoc& job = context.document->GetJob();
            CExportLatLong dialog(&job, exportui::LatLongDefaultFileName(job.GetPathName()),
                                  context.frame);
            dialog.UsePlanView(kit::PlanViewOf(context));
            dialog.DoModal();
        },
        {}, kit::Needs::Job);
});

}  // namespace
