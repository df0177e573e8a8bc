/*
 * Lets the user look into a Trimble machine file, set the import choices and bring the file into
 * the job. The members hold the state between steps: ReadControls copies the choices from the
 * controls into them and ShowMembers writes them all back, so a handler that ends in ShowMembers
 * has to call ReadControls first or lose what was typed. Check Data decodes the file, fills the
 * summary and enables Import Data, which hands the path and the options to the engine. The outcome
 * is left in m_summary, since the dialog's return code is the same in every case.
 */
#include "import/ui/ImportGPSDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/ui/FormatWindows.h"
#include "coords/ui/CoordUiSupport.h"
#include "document/BrantlowDoc.h"
#include "import/BinaryReader.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/WxText.h"

using kit::IDCANCEL_RESULT;

namespace {

using kit::W;

// The gauge as the import's progress.
class GaugeProgress : public platform::Progress {
public:
    explicit GaugeProgress(wxGauge* gauge) : m_gauge(gauge) {}
    void SetText(const std::string&) override {}
    void SetPercent(int percent) override { m_gauge->SetValue(std::clamp(percent, 0, 100)); }
    void SetRange(int steps) override
    {
        // At least 1, because Step divides by it.
        m_range = std::max(steps, 1);
        m_steps = 0;
        m_gauge->SetValue(0);
    }
    void Step() override
    {
        ++m_steps;
        // With a range of 200 the third step gives 3 * 100 / 200 = 1. The limit of 100 holds the
        // bar at its end when more steps come than announced.
        m_gauge->SetValue(static_cast<int>(std::min<long>(100, m_steps * 100 / m_range)));
    }

private:
    wxGauge* m_gauge;
    long m_range = 100;
    long m_steps = 0;
};

// The format must take exactly one double. A result longer than 63 characters is cut off, not
// overrun.
std::string Fixed(double v, const char* format)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

// Builds the controls and then fills them from the members. The path given here is only shown;
// nothing is read from the file until a button is pressed.
CImportGPS::CImportGPS(CBrantlowDoc* doc, const std::string& path, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Import Trimble Machine File (*.gps)"),
      m_strFileName(path),
      m_pDoc(doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    m_pFile = new wxTextCtrl(this, IDC_FILE, "", wxDefaultPosition, wxSize(320, -1));
    auto* browse = new wxButton(this, IDC_BROWSE, "Browse");
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    file->Add(new wxStaticText(this, wxID_ANY, "Import File"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
              6);
    file->Add(m_pFile, 1, wxRIGHT, 6);
    file->Add(browse);
    top->Add(file, 0, wxEXPAND | wxALL, 6);

    auto* summary = new wxStaticBoxSizer(wxVERTICAL, this, "Check Data");
    wxWindow* sb = summary->GetStaticBox();
    // The summary boxes are disabled, so they only display what Check Data found. They are
    // children of the static box that frames them.
    auto readOnly = [sb](int id, int width) {
        auto* box = new wxTextCtrl(sb, id, "", wxDefaultPosition, wxSize(width, -1));
        box->Enable(false);
        return box;
    };
    m_pBenchLocation = readOnly(IDC_BENCH_LOCATION, 320);
    summary->Add(coordsui::LabelledRow(sb, "Master Bench location", m_pBenchLocation), 0, wxALL, 3);
    // The order of ids and labels matches the order in which ShowMembers and OnCheckData list the
    // four counts; a change in one needs the same change in the others.
    const int countIds[4] = {IDC_BENCH_COUNT, IDC_RAW_COUNT, IDC_GRID_COUNT, IDC_VALID_COUNT};
    const char* const countLabels[4] = {"Number Bench's", "Number raw GPS points",
                                        "Total number of gridded points", " Number valid heights"};
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    for (int i = 0; i < 4; ++i) {
        m_pCounts[i] = readOnly(countIds[i], 100);
        grid->Add(new wxStaticText(sb, wxID_ANY, countLabels[i]), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_pCounts[i]);
    }
    m_pBenchHeight = readOnly(IDC_BENCH_HEIGHT, 100);
    m_pRotation = readOnly(IDC_ROTATION, 100);
    m_pMin = readOnly(IDC_MIN_HEIGHT, 100);
    m_pMax = readOnly(IDC_MAX_HEIGHT, 100);
    const std::pair<const char*, wxTextCtrl*> more[] = {{"Master Bench Height", m_pBenchHeight},
                                                        {"Grid Rotation", m_pRotation},
                                                        {"Min Height", m_pMin},
                                                        {"Max Height", m_pMax}};
    for (const auto& [label, box] : more) {
        grid->Add(new wxStaticText(sb, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(box);
    }
    summary->Add(grid, 0, wxALL, 3);
    auto* units = new wxBoxSizer(wxHORIZONTAL);
    m_pUnits[0] =
        new wxRadioButton(sb, IDC_METERS, "Meters", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pUnits[1] = new wxRadioButton(sb, IDC_FEET, "Feet");
    // The unit comes from the file, so the user cannot choose it and ReadControls does not read
    // it.
    for (auto* u : m_pUnits) {
        u->Enable(false);
        units->Add(u, 0, wxRIGHT, 8);
    }
    summary->Add(units, 0, wxALL, 3);
    top->Add(summary, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    m_pImportRaw = new wxCheckBox(this, IDC_IMPORT_RAW, "Import raw GPSpoints");
    m_pImportNull =
        new wxCheckBox(this, IDC_IMPORT_NULL, "Import gridded points with NULL heights");
    m_pThin = new wxCheckBox(this, IDC_THIN, "Thin points to keep job less than 50000");
    top->Add(m_pImportRaw, 0, wxLEFT | wxTOP, 6);
    top->Add(m_pImportNull, 0, wxLEFT | wxTOP, 6);
    top->Add(m_pThin, 0, wxLEFT | wxTOP, 6);
    m_pEntered = new wxTextCtrl(this, IDC_ENTERED_HEIGHT, "", wxDefaultPosition, wxSize(120, -1));
    top->Add(coordsui::LabelledRow(this, "Enter Master Bench Height", m_pEntered), 0, wxALL, 6);

    auto* system = new wxStaticBoxSizer(wxHORIZONTAL, this, "Grid system");
    wxWindow* gb = system->GetStaticBox();
    m_pSystem[0] =
        new wxRadioButton(gb, IDC_UTM, "UTM", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pSystem[1] = new wxRadioButton(gb, IDC_STATE_PLANE, "State Plane");
    m_pZone = new wxChoice(gb, IDC_ZONE, wxDefaultPosition, wxSize(260, -1));
    for (int i = 0; i < 2; ++i) {
        m_pSystem[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnGridSystem(i); });
        system->Add(m_pSystem[i], 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    }
    system->Add(m_pZone, 1, wxALL, 3);
    top->Add(system, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    m_pProgress = new wxGauge(this, IDC_PROGRESS, 100);
    top->Add(m_pProgress, 0, wxEXPAND | wxALL, 6);

    auto* check = new wxButton(this, IDC_CHECK, "Check Data");
    check->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCheckData(); });
    m_pImport = new wxButton(this, IDC_IMPORT, "Import Data");
    m_pImport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // A completed import also ends with wxID_CANCEL, in line with DoModal, whose callers learn
        // the outcome from m_summary. On false the window stays open.
        if (OnImportData()) EndModal(wxID_CANCEL);
    });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(check, 0, wxRIGHT, 6);
    buttons->Add(m_pImport, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizerAndFit(top);
    // Has to come last, as it writes to controls created above.
    OnInitDialog();
}

// The code of ShowModal is dropped and cancel returned in every case; m_summary tells whether
// points came in.
int CImportGPS::DoModal()
{
    ShowModal();
    return IDCANCEL_RESULT;
}

// Starts with UTM, which needs no zone, so the zone list is filled but disabled until State Plane
// is picked. Import Data waits for Check Data.
void CImportGPS::OnInitDialog()
{
    m_nGridSystem = 0;
    coordsui::FillStatePlaneZoneBox(m_pZone);
    m_pZone->Enable(false);
    m_pImport->Enable(false);
    ShowMembers();
}

// Writes every member to its control. ChangeValue sets a text without sending a change event, and
// setting a radio button by code sends none either, so no handler runs from here.
void CImportGPS::ShowMembers()
{
    m_pFile->ChangeValue(W(m_strFileName));
    m_pBenchLocation->ChangeValue(W(m_strBenchLocation));
    const std::string* counts[4] = {&m_strBenchCount, &m_strRawPointCount, &m_strGridPointCount,
                                    &m_strValidHeightCount};
    for (int i = 0; i < 4; ++i) m_pCounts[i]->ChangeValue(W(*counts[i]));
    // Only 1 means feet; any other value shows as meters.
    m_pUnits[m_nUnits == 1 ? 1 : 0]->SetValue(true);
    m_pBenchHeight->ChangeValue(W(Fixed(m_dBenchHeight, "%.3f")));
    m_pImportRaw->SetValue(m_bImportRawPoints);
    m_pImportNull->SetValue(m_bImportNullHeights);
    m_pRotation->ChangeValue(W(Fixed(m_dGridRotation, "%.6f")));
    m_pMin->ChangeValue(W(Fixed(m_dMinHeight, "%.3f")));
    m_pMax->ChangeValue(W(Fixed(m_dMaxHeight, "%.3f")));
    m_pThin->SetValue(m_bThinPoints);
    // A magnitude of 1e10 or more stands for no height: the 1e15 of an absent value shows as NULL,
    // while 431.25 shows as 431.250.
    m_pEntered->ChangeValue(std::fabs(m_dEnteredBenchHeight) >= 1e10
                                ? W("NULL")
                                : W(Fixed(m_dEnteredBenchHeight, "%.3f")));
    m_pSystem[m_nGridSystem == 1 ? 1 : 0]->SetValue(true);
}

// The result speaks for the bench height box alone. The other members have been taken over by
// then, even when it is false.
bool CImportGPS::ReadControls()
{
    m_strFileName = kit::BoxText(m_pFile);
    m_bImportRawPoints = m_pImportRaw->GetValue();
    m_bImportNullHeights = m_pImportNull->GetValue();
    m_bThinPoints = m_pThin->GetValue();
    m_nGridSystem = m_pSystem[1]->GetValue() ? 1 : 0;
    return kit::ReadNumberOrNull(m_pEntered, "master bench height", m_dEnteredBenchHeight,
                                 kit::kAnyNumber, kit::EmptyBox::NoValue);
}

void CImportGPS::OnBrowse()
{
    // Saves the choices made so far, which ShowMembers would otherwise overwrite below. The result
    // is ignored so that an unreadable height does not keep the user from picking a file.
    ReadControls();
    wxFileDialog dialog(this, "Open", "", "", "*", wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK) return;
    m_strFileName = std::string(dialog.GetPath().utf8_str());
    ShowMembers();
}

// The index of the button is also the value the import options take: 0 for UTM, 1 for State Plane.
// The zone list can be used only with the latter.
void CImportGPS::OnGridSystem(int system)
{
    m_nGridSystem = system;
    m_pZone->Enable(system == 1);
}

// Reads and decodes the whole file, copies the findings into the members and shows them. The job
// is not touched. When the file cannot be opened or used, a message appears and the earlier
// summary values stay in place.
void CImportGPS::OnCheckData()
{
    if (!ReadControls()) return;
    const import::FileBytes bytes = import::ReadWholeFile(m_strFileName);
    if (bytes.opened && bytes.error.empty()) {
        const import::MachineFile file = import::DecodeMachineFile(bytes.bytes);
        if (file.usable) {
            const import::MachineCheck c = import::CheckMachineFile(file);
            m_nUnits = c.units;
            char text[64];
            // Same order as the pointers below, which pair each count with its text.
            const std::int64_t counts[4] = {c.benches, c.rawPoints, c.gridPoints, c.validHeights};
            std::string* out[4] = {&m_strBenchCount, &m_strRawPointCount, &m_strGridPointCount,
                                   &m_strValidHeightCount};
            for (int i = 0; i < 4; ++i) {
                // The blank is part of the text: 12 benches show as " 12". The cast makes the
                // 64-bit count fit %lld on every platform.
                std::snprintf(text, sizeof text, " %lld", static_cast<long long>(counts[i]));
                *out[i] = text;
            }
            m_strBenchLocation = c.benchLocation;
            m_dGridRotation = c.rotation;
            m_dMinHeight = c.minHeight;
            m_dMaxHeight = c.maxHeight;
            // The file's bench height also becomes the proposed one, replacing what was typed
            // before the check. A different height therefore has to be entered after Check Data.
            m_dBenchHeight = m_dEnteredBenchHeight = c.benchHeight;
            // A file can be usable and still have a problem; its summary is then shown along with
            // the message.
            if (!file.problem.empty())
                platform::CurrentPrompt().Message("The file is damaged: " + file.problem + ".");
        } else {
            platform::CurrentPrompt().Message(
                "The file " + m_strFileName +
                " cannot be read as a Trimble machine file: " + file.problem + ".");
        }
    } else {
        platform::CurrentPrompt().Message("File " + m_strFileName + " could not be opened");
    }
    ShowMembers();
    // Reached after a failed check as well. Only the early return for an unreadable height leaves
    // the button as it was.
    m_pImport->Enable(true);
}

// Gathers the options and runs the import. True lets the button's handler close the window; false
// keeps it open.
bool CImportGPS::OnImportData()
{
    if (!ReadControls() || !m_pDoc) return false;
    import::MachineImportOptions options;
    options.importRawPoints = m_bImportRawPoints;
    options.importNullHeights = m_bImportNullHeights;
    options.thinPoints = m_bThinPoints;
    options.enteredBenchHeight = m_dEnteredBenchHeight;
    options.gridSystem = m_nGridSystem;
    // The job is emptied first only when m_bCommandLineImport was set on the dialog, and it is
    // false by default.
    options.clearJobFirst = m_bCommandLineImport;
    const int zone = m_pZone->GetSelection();
    // The zone is passed on as its displayed text, whichever grid system is chosen. Without a
    // selection zoneText keeps its default.
    if (zone != wxNOT_FOUND) options.zoneText = std::string(m_pZone->GetString(zone).utf8_str());
    GaugeProgress progress(m_pProgress);
    import::MachineImportResult result;
    // Works from the path, not from what Check Data decoded, so a file name changed since the
    // check is the one imported.
    m_summary = import::ImportMachineFilePath(*m_pDoc, m_strFileName, options,
                                              platform::CurrentPrompt(), progress, &result);
    // Taken over before the test below, so that ShowMembers displays the height the import used if
    // the window stays open.
    m_dBenchHeight = result.benchHeight;
    // A zone to correct, a grid of zero size, or a file that could not be read: the user may try
    // again.
    if (result.stayOpen ||
        (m_summary.status == import::ReadStatus::Failed && m_summary.pointsAdded == 0)) {
        ShowMembers();
        return false;
    }
    // A read that failed after adding points also ends here: with 0 points added the window stays
    // for another try, with 12 it closes, so the same points are not added twice by a second
    // press.
    return true;
}

namespace importui {

void InstallImportGpsDialog()
{
    import::RegisterReader(import::ReaderFlag::TrimbleGPS, [](import::ImportContext& context) {
        // The import dialog passes itself as ui, and it is a window as well, so the cast across
        // its two bases finds it. A ui that is null or no window gives a dialog without a parent.
        wxWindow* parent = dynamic_cast<wxWindow*>(context.ui);
    CImportGPS dialog(&context.doc, context.path, parent);
    dialog.DoModal();
    // DoModal's code says nothing, so the summary is the reader's answer. It keeps its initial
    // state when the user leaves without importing.
    return dialog.m_summary;
});
}  // namespace importui

}  // namespace importui

namespace {

// Set up with the import commands: the machine-file dialog reads the format's files.
const kit::DeclareFormatWindow kImportGPSDialogWindow(kit::FormatKind::Import,
                                                      importui::InstallImportGpsDialog);

}  // namespace
