/*
 * Builds four dialogs: a typed answer to a question, a choice of all points or a number range, the
 * length units, and the geographic settings. DoModal loads the controls, shows the box and turns
 * the closing button into an OK or cancel result. Results are left in the dialog's members for the
 * caller; the units dialog also writes to the job, and the geographic one to the settings store.
 * Where entries need checking, the dialog has its own OK handler, which keeps the box open when
 * one fails.
 */
#include "kit/ui/SharedDialogs.h"

#include "coords/GeoidSettings.h"
#include "coords/StatePlane.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/CoordinateStart.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

// Everything but wxID_OK counts as cancel.
int ResultOf(int id)
{
    return id == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

// The settings group that COptions both reads and writes. Under another name, choices already
// stored would no longer be found.
const char* const kSection = "TrimbleGPS";

}  // namespace

// ---- CAskQuestion -----------------------------------------------------------------------

CAskQuestion::CAskQuestion(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Ask Question")
{
    // The real questions are set later, by TransferDataToWindow, after the dialog has been fitted
    // to its controls. The fixed width reserves their room in the layout.
    m_pQuestion =
        new wxStaticText(this, 1291, "The question is", wxDefaultPosition, wxSize(420, -1));
    m_pQuestion2 =
        new wxStaticText(this, 1292, "The question is", wxDefaultPosition, wxSize(420, -1));
    m_pAnswer = new wxTextCtrl(this, 1290, wxString(), wxDefaultPosition, wxSize(120, -1));
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_pQuestion, 0, wxALL, 6);
    left->Add(m_pQuestion2, 0, wxALL, 6);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(m_pAnswer, 0, wxALL | wxEXPAND, 6);
    right->Add(ok, 0, wxALL | wxALIGN_RIGHT, 6);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(left, 1, wxALL, 6);
    sizer->Add(right, 0, wxALL, 6);
    SetSizerAndFit(sizer);
    ok->SetDefault();
    // Escape cancels the question, though the box has no Cancel button (the
    // toolkit's escape only presses a button of that id).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Other keys must be skipped on, or typing would never reach the answer box.
        if (event.GetKeyCode() != WXK_ESCAPE) {
            event.Skip();
            return;
        }
        // EndModal may be called only while a modal loop runs; a box shown without one is hidden
        // instead.
        if (IsModal())
            EndModal(wxID_CANCEL);
        else
            Hide();
    });
}

// Pairs with the ShowKeyboard in DoModal. The keyboard is put away when the dialog object goes,
// not when DoModal returns.
CAskQuestion::~CAskQuestion()
{
    kit::HideKeyboard();
}

bool CAskQuestion::TransferDataToWindow()
{
    m_pQuestion->SetLabel(wxString::FromUTF8(m_strQuestion));
    m_pQuestion2->SetLabel(wxString::FromUTF8(m_strQuestion2));
    // ChangeValue sets the text without sending a text event, as SetValue would.
    m_pAnswer->ChangeValue(wxString::FromUTF8(m_strAnswer));
    return true;
}

// Called by the toolkit's own OK handling, as this dialog binds no OK handler. After a cancel
// m_strAnswer keeps what the caller put in.
bool CAskQuestion::TransferDataFromWindow()
{
    m_strAnswer = m_pAnswer->GetValue().utf8_string();
    return true;
}

// The caller sets the question and answer strings before this call, since they are copied to the
// controls here.
int CAskQuestion::DoModal()
{
    TransferDataToWindow();
    kit::ShowKeyboard(this);
    m_pAnswer->SetFocus();
    return ResultOf(ShowModal());
}

// ---- CAllOrRangeDlg -------------------------------------------------------------------

CAllOrRangeDlg::CAllOrRangeDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Select Points to Import")
{
    m_pAll =
        new wxRadioButton(this, 1360, "All Points", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pRange = new wxRadioButton(this, 1361, "Range");
    // The style makes the boxes send the Enter event bound at the end of this constructor. Without
    // it, Enter would go to the default button and close the dialog.
    m_pMin = new wxTextCtrl(this, 1000, wxString(), wxDefaultPosition, wxSize(100, -1),
                            wxTE_PROCESS_ENTER);
    m_pMax = new wxTextCtrl(this, 267, wxString(), wxDefaultPosition, wxSize(100, -1),
                            wxTE_PROCESS_ENTER);
    m_pOk = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    // Three cells to a row; the spacers put Max under Min and leave the cells beside All Points
    // empty.
    auto* grid = new wxFlexGridSizer(3, 3, 6, 6);
    grid->Add(m_pAll);
    grid->AddSpacer(1);
    grid->AddSpacer(1);
    grid->Add(m_pRange);
    grid->Add(new wxStaticText(this, wxID_ANY, "Min"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMin);
    grid->AddSpacer(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Max"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMax);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pOk, 0, wxALL, 6);
    buttons->Add(cancel, 0, wxALL, 6);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // What the choice is for: the box follows every import of a file with
    // point numbers.
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "Import every point of the file, or only the points\n"
                                "whose numbers lie from Min to Max."),
               0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 6);
    SetSizerAndFit(sizer);
    // Enter on the choice takes it, as OK does.
    m_pOk->SetDefault();

    // The handler doesn't skip the event, so the toolkit's own closing doesn't follow and a
    // refused number leaves the box open.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    // Enter in a number field moves on instead of closing.
    auto next = [this](wxCommandEvent& event) {
        if (auto* w = dynamic_cast<wxWindow*>(event.GetEventObject())) w->Navigate();
    };
    m_pMin->Bind(wxEVT_TEXT_ENTER, next);
    m_pMax->Bind(wxEVT_TEXT_ENTER, next);
}

// Call it before DoModal, which copies the proposal into the fields.
void CAllOrRangeDlg::ProposeRange(int minimum, int maximum)
{
    // What OK can take unchanged.
    m_proposedMin = std::clamp(minimum, kMinNumber, kMaxNumber);
    // The lower bound is the minimum just clamped, so the proposed range is never reversed: with
    // both numbers within the limits, 50 and 20 become 50 and 50. That minimum is at most
    // kMaxNumber, which keeps the bounds in the order std::clamp requires.
    m_proposedMax = std::clamp(maximum, m_proposedMin, kMaxNumber);
}

// Every showing starts from All Points and the proposed range; what was typed in an earlier
// showing is dropped.
void CAllOrRangeDlg::InitDialog()
{
    m_nChoice = 0;
    m_nMin = m_proposedMin;
    m_nMax = m_proposedMax;
    TransferDataToWindow();
}

bool CAllOrRangeDlg::TransferDataToWindow()
{
    m_pAll->SetValue(m_nChoice == 0);
    m_pRange->SetValue(m_nChoice == 1);
    m_pMin->ChangeValue(wxString::Format("%d", m_nMin));
    m_pMax->ChangeValue(wxString::Format("%d", m_nMax));
    return true;
}

// The numbers are read into locals and stored once both have passed, so a failure leaves m_nMin
// and m_nMax as they were. Both boxes are checked under All Points too. The choice is taken first
// and is -1 if neither button is set.
bool CAllOrRangeDlg::TransferDataFromWindow()
{
    m_nChoice = m_pAll->GetValue() ? 0 : m_pRange->GetValue() ? 1 : -1;
    int min = m_nMin, max = m_nMax;
    if (!kit::ReadInteger(m_pMin, "minimum point number", min, kMinNumber, kMaxNumber) ||
        !kit::ReadInteger(m_pMax, "maximum point number", max, kMinNumber, kMaxNumber))
        return false;
    m_nMin = min;
    m_nMax = max;
    return true;
}

void CAllOrRangeDlg::OnOK()
{
    if (TransferDataFromWindow()) EndModal(wxID_OK);
}

int CAllOrRangeDlg::DoModal()
{
    InitDialog();
    return ResultOf(ShowModal());
}

// ---- CSetUnits ------------------------------------------------------------------------------

CSetUnits::CSetUnits(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Set Units"), m_pDoc(doc)
{
    m_pXml = new wxComboBox(this, 1096, wxString(), wxDefaultPosition, wxSize(170, -1), 0, nullptr,
                            wxCB_DROPDOWN | wxCB_READONLY);
    m_pJob = new wxComboBox(this, 1098, wxString(), wxDefaultPosition, wxSize(170, -1), 0, nullptr,
                            wxCB_DROPDOWN | wxCB_READONLY);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* grid = new wxFlexGridSizer(2, 2, 6, 6);
    grid->Add(new wxStaticText(this, 1095, "xml units"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pXml);
    grid->Add(new wxStaticText(this, 1097, "job units"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pJob);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(ok, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
    ok->SetDefault();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

// The texts must match those OnInitDialog puts in the boxes, letter for letter. An empty selection
// gives -1, which OnOK takes as no choice.
int CSetUnits::UnitOfText(const std::string& text)
{
    if (text == "meters") return 0;
    if (text == "feet") return 1;
    if (text == "survey feet") return 4;
    return -1;
}

// The reverse of UnitOfText for 0, 1 and 4. Other codes come out as meters.
std::string CSetUnits::TextOfUnit(int unit)
{
    return unit == 4 ? "survey feet" : unit == 1 ? "feet" : "meters";
}

// Both boxes start on the job's unit, or on meters without a job. Clearing them first keeps a
// second showing from listing the units twice.
void CSetUnits::OnInitDialog()
{
    const int unit = m_pDoc ? m_pDoc->m_nLengthUnit : 0;
    for (wxComboBox* box : {m_pXml, m_pJob}) {
        box->Clear();
        for (const char* text : {"meters", "feet", "survey feet"}) box->Append(text);
        box->SetStringSelection(TextOfUnit(unit));
    }
}

// The job's unit is written to the document here, so the caller has nothing left to apply to it.
// The xml unit is just handed back in m_nXmlUnits. A box without a selection leaves its target
// unchanged.
void CSetUnits::OnOK()
{
    const int job = UnitOfText(m_pJob->GetStringSelection().utf8_string());
    if (job >= 0) {
        // Every length-unit setting of the job at once; the settings store is not written.
        if (m_pDoc) {
            m_pDoc->m_nLengthUnit = job;
            m_pDoc->m_nLengthUnit2 = job;
            m_pDoc->m_nLengthUnit3 = job;
        }
        m_nJobUnits = job;
    }
    const int xml = UnitOfText(m_pXml->GetStringSelection().utf8_string());
    if (xml >= 0) m_nXmlUnits = xml;
    if (IsModal()) EndModal(wxID_OK);
}

int CSetUnits::DoModal()
{
    OnInitDialog();
    return ResultOf(ShowModal());
}

// ---- COptions -----------------------------------------------------------------------------------

COptions::COptions(wxWindow* parent, const CBrantlowDoc* job)
    : wxDialog(parent, wxID_ANY, "Options"), m_pJob(job)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Geographic");
    wxWindow* group = box->GetStaticBox();
    // wxRB_GROUP opens a set of buttons that exclude one another. The South button opens a second
    // set, so choosing a hemisphere doesn't clear the geographic type.
    m_pType[0] =
        new wxRadioButton(group, 1168, "UTM", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pType[1] = new wxRadioButton(group, 1169, "State Plane");
    m_pType[2] = new wxRadioButton(group, 1170, "Local");
    // The list sorts itself, so an entry's index need not match the order in which the zones were
    // added. The code therefore finds and stores zones by their text.
    m_pZone = new wxComboBox(group, 1183, wxString(), wxDefaultPosition, wxSize(330, -1), 0,
                             nullptr, wxCB_DROPDOWN | wxCB_READONLY | wxCB_SORT);
    m_pUtmZone = new wxTextCtrl(group, 1126, wxString(), wxDefaultPosition, wxSize(100, -1));
    m_pSouth =
        new wxRadioButton(group, 1135, "South", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pNorth = new wxRadioButton(group, 1025, "North");
    auto* types = new wxBoxSizer(wxHORIZONTAL);
    for (wxRadioButton* b : m_pType) types->Add(b, 0, wxALL, 6);
    auto* utm = new wxBoxSizer(wxHORIZONTAL);
    utm->Add(new wxStaticText(group, wxID_ANY, "UTM zone"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    utm->Add(m_pUtmZone, 0, wxALL, 6);
    utm->Add(m_pSouth, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    utm->Add(m_pNorth, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    box->Add(types);
    box->Add(m_pZone, 0, wxALL, 6);
    box->Add(utm);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 6);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, 0, wxALL, 6);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 0, wxALL | wxEXPAND, 10);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizerAndFit(sizer);
    ok->SetDefault();

    for (int type = 0; type < 3; ++type)
        m_pType[type]->Bind(wxEVT_RADIOBUTTON,
                            [this, type](wxCommandEvent&) { OnGeographicType(type); });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // OnOK returns false for a UTM zone it can't take, and the dialog then stays open.
            if (OnOK()) EndModal(wxID_OK);
        },
        wxID_OK);
}

// State Plane enables the zone list, and UTM the zone number and hemisphere. Local leaves them all
// disabled.
void COptions::OnGeographicType(int type)
{
    m_pZone->Enable(type == 1);
    m_pUtmZone->Enable(type == 0);
    m_pSouth->Enable(type == 0);
    m_pNorth->Enable(type == 0);
}

// Reads the stored choices again at each showing, so edits that were cancelled earlier don't come
// back.
void COptions::OnInitDialog()
{
    const platform::Settings& settings = platform::CurrentSettings();
    m_nGeographicType = settings.GetInt(kSection, "GeographicType", 0);
    m_nUtmZone = settings.GetInt(kSection, "UtmZone", 0);
    m_nUtmSouth = settings.GetInt(kSection, "UtmSouth", 0);
    // No zone kept yet: the one the job's georeference or the last
    // coordinate dialog gave, else the dialogs' own default, so that OK on
    // the dialog as it opens is taken.
    if (m_nUtmZone < 1 || m_nUtmZone > 60) {
        const kit::CoordinateStart start = kit::StartingCoordinates(m_pJob);
        m_nUtmZone = start.utmZone >= 1 ? start.utmZone : coords::kDefaultUtmZone;
        // The hemisphere is replaced only when the starting position is known, and then together
        // with the zone. The value 1 stands for North, despite the member's name.
        if (start.known) m_nUtmSouth = start.northern ? 1 : 0;
    }
    std::vector<std::string> zones;
    FillStatePlaneZones(zones);
    m_pZone->Clear();
    for (const std::string& zone : zones) m_pZone->Append(wxString::FromUTF8(zone));
    // The list must be filled before this, as the stored entry is looked up among its items.
    kit::SelectZoneByPrefix(m_pZone, settings.GetString(kSection, "StatePlane", ""));
    TransferDataToWindow();
}

bool COptions::TransferDataToWindow()
{
    for (int type = 0; type < 3; ++type) m_pType[type]->SetValue(m_nGeographicType == type);
    m_pUtmZone->ChangeValue(wxString::Format("%d", m_nUtmZone));
    m_pSouth->SetValue(m_nUtmSouth == 0);
    m_pNorth->SetValue(m_nUtmSouth == 1);
    return true;
}

bool COptions::TransferDataFromWindow()
{
    int type = m_nGeographicType;
    for (int t = 0; t < 3; ++t)
        if (m_pType[t]->GetValue()) type = t;
    // The UTM zone must be one for UTM positions; for the others it is kept
    // as the box holds it.
    int zone = m_nUtmZone;
    // For State Plane and Local the result is ignored and 0 is allowed too, so the unused zone box
    // can't hold up OK. For UTM, a number outside 1 to 60 returns before any member has changed.
    if (type != 0)
        kit::TakeInteger(m_pUtmZone, zone, 0, 60);
    else if (!kit::ReadInteger(m_pUtmZone, "UTM zone", zone, 1, 60))
        return false;
    m_nUtmZone = zone;
    m_nGeographicType = type;
    // The index of the checked hemisphere button: 0 "South", 1 "North".
    m_nUtmSouth = m_pNorth->GetValue() ? 1 : 0;
    return true;
}

// Nothing is written to the settings until the controls have been read successfully. The type,
// zone number and hemisphere are then stored for every type, the State Plane entry only when that
// type is chosen.
bool COptions::OnOK()
{
    if (!TransferDataFromWindow()) return false;
    platform::Settings& settings = platform::CurrentSettings();
    settings.SetInt(kSection, "GeographicType", m_nGeographicType);
    settings.SetInt(kSection, "UtmZone", m_nUtmZone);
    settings.SetInt(kSection, "UtmSouth", m_nUtmSouth);
    if (m_nGeographicType == 1) {
        const int selection = m_pZone->GetSelection();
        if (selection == wxNOT_FOUND) {
            platform::CurrentPrompt().Message(2250);
        } else {
            const std::string entry = m_pZone->GetString(selection).utf8_string();
            // atoi reads the leading digits, so an entry that begins with 0405 gives 405, and one
            // without a leading number gives 0 and is not stored. The whole text is kept rather
            // than the code, since OnInitDialog looks the zone up by its text.
            const int code = std::atoi(entry.c_str());
            if (code > 0 && code < 9999) settings.SetString(kSection, "StatePlane", entry);
        }
    }
    return true;
}

// On an OK result the settings have already been written by the button's handler.
int COptions::DoModal()
{
    OnInitDialog();
    return ResultOf(ShowModal());
}
