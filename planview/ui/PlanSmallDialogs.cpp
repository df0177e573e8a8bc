/*
 * Runs the plan view's small dialogs by copying values between public members and controls. In the
 * dialogs that read numbers, text goes into local variables first and reaches the members or the
 * document only once each box that counts has been read. The pick buttons of the point constraint
 * dialog leave their request as flags on the tool controller before the dialog closes. The
 * triangle dialog is modeless instead: picks arrive through its receiver method, and its results
 * leave as messages to the document.
 */
#include "planview/ui/PlanSmallDialogs.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "core/PointDatabase.h"
#include "planview/PlanTools.h"
#include "platform/Prompt.h"
#include "kit/ui/DialogFit.h"
#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"

namespace planviewui {

// ---- Update Coordinates ---------------------------------------------------------------------

CCoordinates::CCoordinates(wxWindow* parent)
    : wxDialog(parent, 398, "Update Coordinates", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "Easting"), 0, wxALIGN_CENTER_VERTICAL);
    m_pEasting =
        new wxTextCtrl(this, IDC_EASTING, wxEmptyString, wxDefaultPosition, wxSize(140, -1));
    grid->Add(m_pEasting);
    grid->Add(new wxStaticText(this, wxID_ANY, "Northings"), 0, wxALIGN_CENTER_VERTICAL);
    m_pNorthing =
        new wxTextCtrl(this, IDC_NORTHING, wxEmptyString, wxDefaultPosition, wxSize(140, -1));
    grid->Add(m_pNorthing);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

int CCoordinates::DoModal()
{
    return ShowModal();
}

// wxWidgets calls this while the dialog is being initialised, so values the caller puts in the
// members between construction and DoModal are the ones shown.
bool CCoordinates::TransferDataToWindow()
{
    kit::ShowNumber(m_pEasting, m_easting);
    kit::ShowNumber(m_pNorthing, m_northing);
    return true;
}

// Called by the default OK handling of wxWidgets, which keeps the dialog open when this returns
// false.
bool CCoordinates::TransferDataFromWindow()
{
    // Both boxes are read into locals before either member changes. With a good easting and a bad
    // northing, m_easting therefore still holds its old value and the pair is never half updated.
    double e = m_easting, n = m_northing;
    if (!kit::ReadNumber(m_pEasting, "easting", e) || !kit::ReadNumber(m_pNorthing, "northing", n))
        return false;
    m_easting = e;
    m_northing = n;
    return true;
}

// ---- Delete or remove a constraint ----------------------------------------------------------

CDeleteConstraint::CDeleteConstraint(wxWindow* parent)
    : wxDialog(parent, 183, "Delete Point Constraint", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* del = new wxButton(this, IDC_DELETE_POINT, "Delete Constraint");
    auto* remove = new wxButton(this, IDC_REMOVE_CONSTRAINT, "Remove Constraint");
    buttons->Add(del, 0, wxALL, 5);
    buttons->Add(remove, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(buttons, 0, wxALL, 10);
    SetSizerAndFit(top);
    // Each button stores its choice before ending the dialog with wxID_OK, so the caller tells the
    // two actions apart by m_choice and not by the return value.
    del->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_choice = 0;
        EndModal(wxID_OK);
    });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_choice = 1;
        EndModal(wxID_OK);
    });
    // The choice is set back to -1 here as well, so a dialog shown a second time does not return
    // the choice of the first run after Cancel.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_choice = -1;
            EndModal(wxID_CANCEL);
        },
        wxID_CANCEL);
}

int CDeleteConstraint::DoModal()
{
    return ShowModal();
}

// ---- Select the appropriate point ---------------------------------------------------------------

CClosestSelection::CClosestSelection(const CPointDatabase& points,
                                     std::vector<std::int32_t>& candidates, wxWindow* parent)
    : wxDialog(parent, 213, "Select the appropriate point", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_points(points),
      m_candidates(candidates)
{
    m_pList = new wxListBox(this, IDC_POINTS, wxDefaultPosition, wxSize(260, 160));
    // Rows are added in the order of m_candidates and the list box is not sorted, so a row's index
    // is also its index in the vector. OnChosen relies on this.
    for (std::int32_t record : m_candidates) {
        char text[160];
        std::snprintf(text, sizeof text, "Pt %3d  Code '%s'",
                      static_cast<int>(m_points.GetPointNumber(record)),
                      m_points.GetCode(record).c_str());
        m_pList->Append(wxString::FromUTF8(text));
    }
    // The first row is selected at the start, so OK pressed at once keeps the first candidate. An
    // empty list has no row to select, hence the test.
    if (!m_candidates.empty()) m_pList->SetSelection(0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pList, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // The title tells what to do: it is shown whole.
    kit::FitToTitle(this);
    // This handler does not skip the event, so it replaces the default OK handling and OnChosen
    // has to end the dialog itself. A double click takes the same path.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnChosen(); }, wxID_OK);
    m_pList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnChosen(); });
}

int CClosestSelection::DoModal()
{
    return ShowModal();
}

// Writes the answer into the caller's vector, which the dialog holds by reference; the vector must
// outlive the dialog. The chosen record is copied over the first one, not swapped with it: {12,
// 40, 7} with row 2 chosen becomes {7, 40, 7}, so the answer is the front element alone.
void CClosestSelection::OnChosen()
{
    const int chosen = m_pList->GetSelection();
    // Without a selection nothing is written, which also keeps an empty vector from being indexed.
    if (chosen != wxNOT_FOUND && chosen < static_cast<int>(m_candidates.size()))
        m_candidates[0] = m_candidates[static_cast<std::size_t>(chosen)];
    EndModal(wxID_OK);
}

// ---- Add Point Constraint -------------------------------------------------------------------

CAddPointConstraint::CAddPointConstraint(planview::CPlanToolController* tools, wxWindow* parent)
    : wxDialog(parent, 431, "Add Point Constraint", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_tools(tools)
{
    // The sizer fills three columns row by row, so the order of the Add calls is the layout. The
    // five rows start with Existing Point, its Pick button, Coordinates, its Pick button and a
    // spacer; the spacers hold empty cells, and leaving one out would shift everything after it.
    auto* grid = new wxFlexGridSizer(3, 6, 8);
    // wxRB_GROUP starts a new group that the next radio button joins, which makes the two exclude
    // each other.
    m_pExisting = new wxRadioButton(this, IDC_EXISTING, "Existing Point", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    m_pCoordinates = new wxRadioButton(this, IDC_COORDINATES, "Coordinates");
    auto box = [this](int id) {
        return new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(120, -1));
    };
    m_pNumber = box(IDC_NUMBER);
    m_pNorthing = box(IDC_NORTHING);
    m_pEasting = box(IDC_EASTING);
    m_pDesignHeight = box(IDC_DESIGN_HEIGHT);
    grid->Add(m_pExisting);
    grid->Add(new wxStaticText(this, wxID_ANY, "Number"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pNumber);
    grid->Add(new wxButton(this, IDC_PICK_POINT, "Pick"));
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    grid->Add(m_pCoordinates);
    grid->Add(new wxStaticText(this, wxID_ANY, "Northing"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pNorthing);
    grid->Add(new wxButton(this, IDC_PICK_POSITION, "Pick"));
    grid->Add(new wxStaticText(this, wxID_ANY, "Easting"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pEasting);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, wxID_ANY, "Dsn Hgt"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pDesignHeight);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    m_pExisting->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableFor(0); });
    m_pCoordinates->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableFor(1); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Pick(false); }, IDC_PICK_POINT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Pick(true); }, IDC_PICK_POSITION);
    // Skipping the event lets the default handler run TransferDataToWindow; without it the boxes
    // would stay empty. CallAfter puts the rest off until this event has been handled, when the
    // boxes are filled.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        // The existing-point state whatever the source, then the keyboard.
        CallAfter([this] {
            EnableFor(0);
            kit::ShowKeyboard(this);
        });
    });
}

// Takes down the keyboard that was brought up after initialisation, whether the dialog ended by
// OK, Cancel or a pick.
CAddPointConstraint::~CAddPointConstraint()
{
    kit::HideKeyboard();
}

int CAddPointConstraint::DoModal()
{
    return ShowModal();
}

// Changes only which boxes can be edited; the radio buttons and m_source are left alone. The
// design height belongs to both sources and so stays enabled.
void CAddPointConstraint::EnableFor(int source)
{
    m_pNumber->Enable(source == 0);
    m_pNorthing->Enable(source != 0);
    m_pEasting->Enable(source != 0);
    m_pDesignHeight->Enable(true);
}

// Sets the reopen flag together with one of the two pending flags, depending on which Pick button
// was pressed. Ending with wxID_CANCEL bypasses TransferDataFromWindow, so text typed before the
// pick is neither checked nor stored in the members. Without a tool controller the dialog just
// closes.
void CAddPointConstraint::Pick(bool position)
{
    if (m_tools) {
        m_tools->m_reopenPointConstraint = true;
        (position ? m_tools->m_pickPositionPending : m_tools->m_pickPointPending) = true;
    }
    EndModal(wxID_CANCEL);
}

bool CAddPointConstraint::TransferDataToWindow()
{
    m_pExisting->SetValue(m_source == 0);
    m_pCoordinates->SetValue(m_source == 1);
    m_pNumber->ChangeValue(wxString::Format("%d", m_number));
    kit::ShowNumber(m_pNorthing, m_northing);
    kit::ShowNumber(m_pEasting, m_easting);
    kit::ShowNumber(m_pDesignHeight, m_designHeight);
    return true;
}

// Reads only the boxes of the checked source, so unreadable text in the disabled ones cannot block
// OK. With Existing Point and number 12, m_number becomes 12 while the northing and easting
// members keep their values. The design height is read in both cases, and no member changes until
// it has passed too.
bool CAddPointConstraint::TransferDataFromWindow()
{
    const int source = m_pCoordinates->GetValue() ? 1 : 0;
    int number = m_number;
    double e = m_easting, n = m_northing;
    if (source == 0) {
        if (!kit::ReadPointNumber(m_pNumber, number)) return false;
    } else if (!kit::ReadNumber(m_pNorthing, "northing", n) ||
               !kit::ReadNumber(m_pEasting, "easting", e)) {
        return false;
    }
    double h = m_designHeight;
    if (!kit::ReadNumber(m_pDesignHeight, "design height", h)) return false;
    m_source = source;
    m_number = number;
    m_easting = e;
    m_northing = n;
    m_designHeight = h;
    return true;
}

// ---- Add triangle to surface
// ------------------------------------------------------------------------

CAddTriangle::CAddTriangle(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, 214, "Add triangle to surface", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_doc(doc)
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    const int ids[] = {IDC_FIRST, IDC_SECOND, IDC_THIRD};
    const char* labels[] = {"First Point", "Second Point", "Third Point"};
    for (int i = 0; i < 3; ++i) {
        grid->Add(new wxStaticText(this, wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
        m_boxes[static_cast<std::size_t>(i)] =
            new wxTextCtrl(this, ids[i], "0", wxDefaultPosition, wxSize(100, -1));
        grid->Add(m_boxes[static_cast<std::size_t>(i)]);
        // Clicking or tabbing into a box makes it the target of the next pick. The event is
        // skipped because the native control needs it for its own focus handling.
        m_boxes[static_cast<std::size_t>(i)]->Bind(wxEVT_SET_FOCUS, [this, i](wxFocusEvent& e) {
            m_active = i + 1;
            e.Skip();
        });
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // OK, Cancel and the window's close button are all handled here, because the dialog is
    // modeless: the default handling would close it on OK, and closing has to go through OnCancel.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    m_active = 1;
    m_boxes[0]->SetFocus();
}

void CAddTriangle::OnCoordMsg(int code, std::int32_t pointNumber, const double*)
{
    // Only a picked point number is taken; the position and the end are not.
    if (code != 0 || m_active < 1 || m_active > 3) return;
    // m_active counts fields from 1 and the array from 0, so field 3 is m_boxes[2].
    m_boxes[static_cast<std::size_t>(m_active - 1)]->ChangeValue(
        wxString::Format("%d", static_cast<int>(pointNumber)));
    if (m_active < 3) {
        m_boxes[static_cast<std::size_t>(m_active)]->SetFocus();
        ++m_active;
    } else {
        // After the third field the focus moves to OK, and field 0 makes the test at the top
        // ignore further picks until a box gets the focus or OnOk starts again at field 1.
        if (wxWindow* ok = FindWindow(wxID_OK)) ok->SetFocus();
        m_active = 0;
    }
}

namespace {
const char* const kCornerNames[3] = {"first point number", "second point number",
                                     "third point number"};
}  // namespace

// Checks all three corners before sending anything, so a bad third number leaves the model
// untouched. The first failure stops the loop.
void CAddTriangle::OnOk()
{
    std::int32_t corners[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        wxTextCtrl* box = m_boxes[static_cast<std::size_t>(i)];
        int value = 0;
        if (!kit::ReadPointNumber(box, value, kCornerNames[i])) return;
        // FindPoint gives a negative result for a number the job does not have. Focusing the box
        // also makes it the field that the next pick fills.
        if (m_doc.m_points.FindPoint(static_cast<std::int32_t>(value)) < 0) {
            platform::CurrentPrompt().Message("Point " + std::to_string(value) +
                                              " is not in the job.");
            box->SetFocus();
            return;
        }
        corners[i] = static_cast<std::int32_t>(value);
    }
    // The document gets point numbers, not record indexes. The boxes keep their text afterwards,
    // and the next pick overwrites the first one.
    document::Send(m_doc, {document::kAddTriangle,
                           document::TriangleCornersRecord{corners[0], corners[1], corners[2]}});
    m_boxes[0]->SetFocus();
    m_active = 1;
}

// The receiver is released before Destroy, so that picks are no longer sent to a dialog that is
// going away. Destroy is needed because a modeless dialog has no caller that deletes it after
// ShowModal.
void CAddTriangle::OnCancel()
{
    document::Send(m_doc, {document::kReleasePointReceiver, {}});
    Destroy();
}

}  // namespace planviewui
