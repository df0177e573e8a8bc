/*
 * Builds three dialogs, of which only the diameter one works on the document; the other two just
 * gather an answer for their caller. Picking a pipe makes it the network's current one, and Load
 * copies its figures into the members, with areas in acres or hectares. OnGetDiameter reads the
 * typed boxes and works out the full pipe, and OnSetDiameter stores that result, so Get comes
 * before Set. OnCalculateAll chains the same three steps over the network's pipes. ShowFigures
 * brings the boxes up to date after a change, and Read fetches the typed ones before they are
 * used.
 */
#include "pipes/ui/PipeJobDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/BrantlowDoc.h"
#include "pipes/PipeFlow.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"
#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"

namespace pipesui {

// ---- Calculate Pipe Diameter ---------------------------------------------------------

CCalculatePipeDiameter::CCalculatePipeDiameter(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_doc(doc)
{
    if (pipes::CPipes* network = Network()) m_rate = network->GetDrainageCoefficient();
    m_coefficient = m_rate;
    const bool imperial = Imperial();
    auto* grid = new wxFlexGridSizer(3, 6, 8);
    auto row = [&](const char* label, int id, bool readOnly, int unitId, const char* unit) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* box = new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(120, -1),
                                   readOnly ? wxTE_READONLY : 0);
        grid->Add(box, 1, wxEXPAND);
        grid->Add(new wxStaticText(this, unitId, unit), 0, wxALIGN_CENTER_VERTICAL);
        return box;
    };
    grid->Add(new wxStaticText(this, wxID_ANY, "Pipe Name"), 0, wxALIGN_CENTER_VERTICAL);
    m_pipe = new wxChoice(this, IDC_PIPE);
    grid->Add(m_pipe, 1, wxEXPAND);
    grid->AddSpacer(0);
    m_area = row("Area Drained: ", IDC_AREA, true, IDC_AREA_UNIT, imperial ? "Acres" : "Hectares");
    m_extra = row("Extra Area Drained", IDC_EXTRA, false, IDC_EXTRA_UNIT,
                  imperial ? "Acres" : "Hectares");
    m_slope = row("Min Slope:", IDC_SLOPE, true, wxID_ANY, "");
    m_coefficientBox = row("Drainage Coefficient", IDC_COEFFICIENT, false, IDC_COEFFICIENT_UNIT,
                           imperial ? "inches/24 hours" : "mm/24 hours");
    m_diameterBox = row("Required Pipe Diameter", IDC_DIAMETER, true, IDC_DIAMETER_UNIT,
                        imperial ? "inchs" : "mm");
    m_flowBox =
        row("Full Pipe Flow", IDC_FLOW, true, IDC_FLOW_UNIT, imperial ? "cu ft/sec" : "cu m/sec");
    m_velocityBox =
        row("Velocity", IDC_VELOCITY, true, IDC_VELOCITY_UNIT, imperial ? "ft/sec" : "m/sec");

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* get = new wxButton(this, IDC_GET, "Get Pipe Diameter");
    auto* set = new wxButton(this, IDC_SET, "Set Pipe Diameter");
    auto* all = new wxButton(this, IDC_ALL, "Calculate and Set All");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    for (wxButton* b : {get, set, all, cancel}) buttons->Add(b, 0, wxALL, 4);
    get->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGetDiameter(); });
    set->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSetDiameter(); });
    all->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCalculateAll(); });
    m_pipe->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelectPipe(m_pipe->GetSelection()); });

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(top);

    if (pipes::CPipes* network = Network()) {
        // Appended in network order, so an index in the list is also the pipe's index in the
        // network, which the handlers rely on.
        for (int i = 0; i < network->GetPipeCount(); ++i) m_pipe->Append(network->GetName(i));
        if (network->HasCurrent()) {
            m_pipe->SetSelection(network->currentIndex);
            Load();
        }
    }
    // Also run with no current pipe, when the boxes show zeros beside the coefficient.
    ShowFigures();
    Bind(wxEVT_INIT_DIALOG, [](wxInitDialogEvent&) { kit::ShowKeyboard(); });
}

pipes::CPipes* CCalculatePipeDiameter::Network() const
{
    return pipes::GetPipes(m_doc);
}

bool CCalculatePipeDiameter::Imperial() const
{
    // Any value but 0 counts as imperial. The labels are set once in the constructor, while the
    // divisors ask again at each use.
    return m_doc.m_nLengthUnit2 != 0;
}

void CCalculatePipeDiameter::Load()
{
    pipes::CPipes* network = Network();
    if (!network || !network->HasCurrent()) return;
    // The network keeps areas in square feet or square metres: 25000 square metres show as 2.5
    // hectares. OnSetDiameter multiplies by the same factor on the way back.
    const double divisor = Imperial() ? pipes::kSquareFeetPerAcre : pipes::kSquareMetresPerHectare;
    m_areaDrained = network->GetCurrentUpstreamArea() / divisor;
    m_extraArea = network->GetCurrent()->GetExtraArea() / divisor;
    m_grade = network->GetCurrent()->minGrade;
    // Results of the pipe shown before must not be stored into this one.
    m_diameter = m_flow = m_velocity = 0;
}

void CCalculatePipeDiameter::ShowFigures()
{
    kit::ShowNumber(m_area, m_areaDrained);
    kit::ShowNumber(m_extra, m_extraArea);
    kit::ShowNumber(m_slope, m_grade);
    kit::ShowPlainNumber(m_coefficientBox, m_coefficient);
    kit::ShowNumber(m_diameterBox, m_diameter);
    kit::ShowNumber(m_flowBox, m_flow, 6);
    kit::ShowNumber(m_velocityBox, m_velocity, 5);
}

bool CCalculatePipeDiameter::Read()
{
    // The first refusal ends the reading, so the coefficient is not looked at until the extra area
    // is accepted.
    return kit::ReadNumber(m_extra, "extra area drained", m_extraArea, kit::NotNegative()) &&
           kit::ReadNumber(m_coefficientBox, "drainage coefficient", m_coefficient,
                           kit::Positive());
}

void CCalculatePipeDiameter::OnSelectPipe(int index)
{
    pipes::CPipes* network = Network();
    if (!network || index < 0 || index >= network->GetPipeCount()) return;
    // Choosing a pipe here changes the current pipe of the whole network, not just of this dialog.
    network->currentIndex = index;
    // SetSelection sends no choice event, so this does not call itself again.
    if (m_pipe->GetSelection() != index) m_pipe->SetSelection(index);
    Load();
    ShowFigures();
}

bool CCalculatePipeDiameter::NoDrainedArea()
{
    // Extra area alone is enough: 0 drained and 1.5 extra goes on to be sized. A sum that is not a
    // number counts as none.
    if (m_areaDrained + m_extraArea > 0) return false;
    m_diameter = m_flow = m_velocity = 0;
    ShowFigures();
    const int index = m_pipe->GetSelection();
    const std::string name = index >= 0 ? m_pipe->GetString(index).utf8_string() : std::string();
    platform::CurrentPrompt().Message(pipes::NoDrainedAreaMessage({name}));
    return true;
}

bool CCalculatePipeDiameter::OnGetDiameter()
{
    // Read comes first, because the area test counts the extra area just typed.
    if (!Read() || NoDrainedArea()) return false;
    pipes::FullPipe result;
    if (!pipes::FullPipeForArea(m_areaDrained + m_extraArea, m_grade, m_coefficient, Imperial(),
                                result)) {
        // Without a usable grade the figures are cleared, so that an earlier result is not left on
        // show.
        m_diameter = m_flow = m_velocity = 0;
        ShowFigures();
        platform::CurrentPrompt().Message(kNoGrade);
        return false;
    }
    m_diameter = result.diameter;
    m_flow = result.flow;
    m_velocity = result.velocity;
    ShowFigures();
    return true;
}

void CCalculatePipeDiameter::OnSetDiameter()
{
    pipes::CPipes* network = Network();
    const int index = m_pipe->GetSelection();
    // With no pipe chosen there is nothing to store into.
    if (!network || index < 0 || index >= network->GetPipeCount() || !Read()) return;
    // Set before the lock is tested, so a locked pipe still becomes current though nothing is
    // stored in it.
    network->currentIndex = index;
    pipes::CPipe& pipe = network->GetPipe(index);
    if (pipe.IsLocked()) return;
    // A pipe is never sized on no drained area (the catchments are lost on
    // a reopen until Catchment is run again).
    if (NoDrainedArea()) return;
    const double divisor = Imperial() ? pipes::kSquareFeetPerAcre : pipes::kSquareMetresPerHectare;
    // The extra area typed in is the pipe's from now on.
    pipe.SetExtraArea(m_extraArea * divisor);
    // These are the figures OnGetDiameter left; nothing is worked out anew, so values typed since
    // then do not change them.
    pipe.diameter = m_diameter;
    pipe.fullFlow = m_flow;
    pipe.velocity = m_velocity;
    m_doc.SetModifiedFlag();
    if (network->GetView()) network->GetView()->ShowPipePane();
}

void CCalculatePipeDiameter::OnCalculateAll()
{
    pipes::CPipes* network = Network();
    if (!network ||
        !kit::ReadNumber(m_coefficientBox, "drainage coefficient", m_coefficient, kit::Positive()))
        return;
    // The network takes the new coefficient here, before any pipe is sized; Get and Set read the
    // typed one without storing it.
    m_rate = m_coefficient;
    network->SetDrainageCoefficient(m_coefficient);
    m_doc.SetModifiedFlag();
    // Pipes that drain no area keep what they had and are named once, at
    // the end; a pipe without fall is not told for every pipe.
    std::vector<std::string> undrained;
    bool sized = false;
    {
        // The inner block ends this prompt's life before the closing messages below are given.
        platform::ScopedPrompt quiet;
        for (int i = 0; i < network->GetPipeCount(); ++i) {
            // Fills the boxes with this pipe's figures, which OnGetDiameter then reads back;
            // without it the pipe would be sized with the extra area of the one before. The last
            // pipe of the network is current afterwards.
            OnSelectPipe(i);
            if (!(m_areaDrained + m_extraArea > 0)) {
                undrained.push_back(network->GetName(i));
                continue;
            }
            // A pipe without fall is stored with zeros, while the undrained ones above keep their
            // figures and OnSetDiameter passes over locked ones.
            if (!OnGetDiameter()) m_diameter = m_flow = m_velocity = 0;
            OnSetDiameter();
            sized = true;
        }
    }
    if (!undrained.empty())
        platform::CurrentPrompt().Message(pipes::NoDrainedAreaMessage(undrained));
    if (sized) platform::CurrentPrompt().Message(kDiameterDone);
}

// ---- Pipe Display Parameters ---------------------------------------------------------

CPipeViewParams::CPipeViewParams(wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The two transfer methods address the boxes by these indexes.
    m_boxes[0] = new wxCheckBox(this, IDC_NAMES, "Display Names");
    m_boxes[1] = new wxCheckBox(this, IDC_CENTRE, "Center Lateral Names");
    m_boxes[2] = new wxCheckBox(this, IDC_DIAMETERS, "Show diameters / colors");
    for (wxCheckBox* b : m_boxes) top->Add(b, 0, wxALL, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

// wxWidgets calls this as the dialog opens, so the caller sets the three members before showing
// it.
bool CPipeViewParams::TransferDataToWindow()
{
    m_boxes[0]->SetValue(m_displayNames != 0);
    m_boxes[1]->SetValue(m_centreLateralNames != 0);
    m_boxes[2]->SetValue(m_showDiameters != 0);
    return true;
}

// Runs on OK; after Cancel the members keep what the caller put in. Any non-zero switch left
// ticked comes back as 1.
bool CPipeViewParams::TransferDataFromWindow()
{
    m_displayNames = m_boxes[0]->GetValue() ? 1 : 0;
    m_centreLateralNames = m_boxes[1]->GetValue() ? 1 : 0;
    m_showDiameters = m_boxes[2]->GetValue() ? 1 : 0;
    return true;
}

// ---- Create Design Surface -------------------------------------------------------------

CPipesDesignSurface::CPipesDesignSurface(wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    // Holds no data and makes nothing itself; the answer is the dialog's return code alone.
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              "Makes the difference surface \"Pipe Depths\" from the design of "
                              "every designed pipe."),
             0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

}  // namespace pipesui
