/*
 * Lets the user name a state plane zone and converts the whole job to UTM with it. The constructor
 * builds the controls and fills the zone list. OnOK then turns the content of the box into a list
 * entry, checks it, asks the user, and hands the job to StatePlaneToUtmJob with two callbacks, one
 * for further questions and one for archiving. A false at any of these steps leaves the dialog
 * open for another try.
 */
#include "coords/ui/StatePlaneToUTM.h"

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "coords/JobConversions.h"
#include "coords/ui/CoordUiSupport.h"
#include "core/Geometry.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/CoordinateStart.h"

using coords::JobConversionRefusal;
using coords::JobConversionResult;
using coords::kStatePlaneQuestionText;
using coords::StatePlaneToUtmJob;
using coords::StatePlaneZoneRefusal;
using core::LowerAscii;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

constexpr int kIdNoZoneSelected = 2250;

}  // namespace

CStatePlaneToUTM::CStatePlaneToUTM(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Convert State Plane to UTM coordinates"), m_pDoc(doc)
{
    // The style has no read-only flag, so text can be typed that selects no entry; ChosenZone
    // resolves that case.
    m_pZone = new wxComboBox(this, IDC_ZONE, "", wxDefaultPosition, wxSize(320, -1), 0, nullptr,
                             wxCB_DROPDOWN | wxCB_SORT);
    wxSizer* row = coordsui::LabelledRow(this, "State Plane Zone", m_pZone);
    wxSizer* buttons = coordsui::OkCancelButtons(this, [this] { return OnOK(); });

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              "Converts every point of the job from State Plane (NAD83) to UTM."),
             0, wxALL, 8);
    top->Add(row, 0, wxALL | wxEXPAND, 8);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
    // Runs last because it fills m_pZone and selects in it, so the control must exist by now.
    OnInitDialog();
}

int CStatePlaneToUTM::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

void CStatePlaneToUTM::OnInitDialog()
{
    coordsui::FillStatePlaneZoneBox(m_pZone);
    // The job's zone, else the zone chosen last.
    kit::SelectZoneByPrefix(m_pZone, kit::StartingCoordinates(m_pDoc).statePlaneZone);
}

std::string CStatePlaneToUTM::ChosenZone() const
{
    const int selection = m_pZone->GetSelection();
    if (selection != wxNOT_FOUND)
        return m_pZone->GetString(static_cast<unsigned>(selection)).utf8_string();
    // A zone typed into the box: the list's entry it names (the whole entry,
    // or the only one it begins).
    std::string typed = LowerAscii(m_pZone->GetValue().utf8_string());
    // With nothing but blanks this search gives npos and the erase empties the string; the next
    // search then gives npos + 1 = 0, which is a valid position in an empty string.
    typed.erase(0, typed.find_first_not_of(' '));
    typed.erase(typed.find_last_not_of(' ') + 1);
    if (typed.empty()) return std::string();
    std::string found;
    int matches = 0;
    for (unsigned i = 0; i < m_pZone->GetCount(); ++i) {
        const std::string entry = m_pZone->GetString(i).utf8_string();
        const std::string lower = LowerAscii(entry);
        // A whole match wins at once, even when longer entries begin with the same text, so a
        // short entry stays reachable by typing.
        if (lower == typed) return entry;
        if (lower.rfind(typed, 0) == 0) {
            found = entry;
            ++matches;
        }
    }
    // Several entries with the typed beginning count as no choice, so an ambiguous text is not
    // settled by list order.
    return matches == 1 ? found : std::string();
}

bool CStatePlaneToUTM::OnOK()
{
    // The zone first: nothing is asked about a conversion that cannot run.
    const std::string zoneText = ChosenZone();
    if (zoneText.empty()) {
        const std::string typed = m_pZone->GetValue().utf8_string();
        if (typed.empty())
            coordsui::Tell(kIdNoZoneSelected);
        else
            coordsui::Tell("\"" + typed +
                           "\" is not a State Plane zone of the list. Choose one from the list.");
        return false;
    }
    if (const std::string why = StatePlaneZoneRefusal(zoneText); !why.empty()) {
        coordsui::Tell(why);
        return false;
    }
    if (platform::CurrentPrompt().Question(
            kStatePlaneQuestionText, platform::QuestionButtons::YesNo) != platform::Answer::Yes)
        return false;

    // The answer is preset to "No", which holds no y; "Y" and "yes" both pass because the case is
    // folded first.
    auto confirm = [this](const std::string& question) {
        std::string answer = "No";
        return coordsui::AskFreeText(this, question, answer) &&
               LowerAscii(answer).find('y') != std::string::npos;
    };
    auto archive = [this] {
        return coordsui::ArchiveBeforeConversion(*m_pDoc, "before StatePlane");
    };
    const JobConversionResult r =
        StatePlaneToUtmJob(coordsui::JobOf(*m_pDoc), zoneText, confirm, archive);
    // A refusal without a message closes nothing and shows nothing; the missing zone gets the same
    // numbered text as an empty box.
    if (!r.ok) {
        if (r.refusal == JobConversionRefusal::NoStateZone)
            coordsui::Tell(kIdNoZoneSelected);
        else if (!r.message.empty())
            coordsui::Tell(r.message);
        return false;
    }
    coordsui::AfterConversion(*m_pDoc);
    coordsui::Tell(r.message);
    return true;
}
