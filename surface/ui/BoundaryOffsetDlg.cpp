/*
 * Asks for a first point number, a distance and a boundary, then adds a ring of offset points to
 * the job. OnOK copies the boundary out of the document, lets a worker compute the ring from that
 * copy behind a progress dialog, and adds the points only after the worker has ended. A refusal,
 * failure or cancellation on the way leaves the dialog open and the job without new points.
 */
#include "surface/ui/BoundaryOffsetDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "kit/ui/Companions.h"
#include "kit/ui/UPDialog.h"
#include "kit/ui/NumberBoxes.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace {

// What the worker gets and gives back; it touches nothing else.
struct OffsetWork {
    // Filled before the worker starts, so the worker does not need the document.
    surface::BoundaryPolyline boundary;
    double distance = 0;
    std::vector<surface::OffsetPoint> ring;
};

// Runs on the worker. The context carries the work record in, passes progress out and is asked for
// cancellation through the two callbacks.
bool ComputeOffsetRing(ProgressWorkerContext* context)
{
    auto* work = static_cast<OffsetWork*>(context->pUserArg);
    context->SetTextAndPos("Creating extra points..", 0);
    return surface::ComputeBoundaryOffset(
        work->boundary, work->distance, work->ring, [&](int percent) { context->SetPos(percent); },
        [&] { return context->IsTerminateRequested(); });
}

}  // namespace

CBoundaryOffset::CBoundaryOffset(CBrantlowDoc* document, wxWindow* parent)
    : wxDialog(parent, kDialogId, "Boundary Offset"), m_pDocument(document)
{
    m_pNumber = new wxTextCtrl(this, 1177, wxString(), wxDefaultPosition, wxSize(120, -1));
    m_pDistance = new wxTextCtrl(this, 1185, wxString(), wxDefaultPosition, wxSize(120, -1));
    // The box sorts its entries, so a position in it is not a position in m_choices; OnOK
    // therefore goes by the text.
    m_pBoundary = new wxComboBox(this, 1187, wxString(), wxDefaultPosition, wxSize(280, -1), 0,
                                 nullptr, wxCB_DROPDOWN | wxCB_READONLY | wxCB_SORT);
    // wxRB_GROUP starts a group that the next radio button joins, so choosing one clears the
    // other.
    m_pString = new wxRadioButton(this, 1360, "Boundary String", wxDefaultPosition, wxDefaultSize,
                                  wxRB_GROUP);
    m_pSurface = new wxRadioButton(this, 1361, "Current Triangular Surface");
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");

    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "Point Number"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pNumber);
    grid->Add(new wxStaticText(this, wxID_ANY, "Offset Distance"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pDistance);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 6);
    buttons->Add(cancel, 0, wxALL, 6);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(m_pString, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(m_pBoundary, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    sizer->Add(m_pSurface, 0, wxALL, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTER);
    SetSizerAndFit(sizer);
    ok->SetDefault();
    SetEscapeId(wxID_CANCEL);
    // The event is not skipped, so the default OK handling does not run and the dialog closes only
    // when OnOK calls Close.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

CBoundaryOffset::~CBoundaryOffset()
{
    kit::HideKeyboard();
}

// Run by DoModal before the dialog shows; ShowModal called directly would leave the list of
// boundaries empty.
void CBoundaryOffset::OnInitDialog()
{
    if (m_pDocument) {
        m_pointNumber = surface::ProposedOffsetNumber(m_pDocument->m_points);
        m_choices = surface::BoundaryStringChoices(*m_pDocument);
    }
    m_pBoundary->Clear();
    for (const auto& choice : m_choices) m_pBoundary->Append(wxString::FromUTF8(choice.text));
    if (!m_choices.empty()) m_pBoundary->SetSelection(0);
    TransferDataToWindow();
    kit::ShowKeyboard(this);
}

int CBoundaryOffset::DoModal()
{
    OnInitDialog();
    return ShowModal();
}

bool CBoundaryOffset::TransferDataToWindow()
{
    m_pNumber->ChangeValue(std::to_string(m_pointNumber));
    char text[64];
    std::snprintf(text, sizeof text, "%g", m_offsetDistance);
    m_pDistance->ChangeValue(text);
    m_pString->SetValue(m_source == 0);
    m_pSurface->SetValue(m_source == 1);
    return true;
}

bool CBoundaryOffset::TransferDataFromWindow()
{
    // Both values are read into locals first, so an entry that is refused leaves the members as
    // they were.
    int n = 0;
    double d = 0;
    if (!kit::ReadInteger(m_pNumber, "point number", n, 0, 99999999) ||
        !kit::ReadNumber(m_pDistance, "offset distance", d))
        return false;
    m_pointNumber = n;
    m_offsetDistance = d;
    m_source = m_pSurface->GetValue() ? 1 : 0;
    return true;
}

void CBoundaryOffset::Close(int code)
{
    // EndModal is valid only in a modal loop; otherwise the code is stored and the window just
    // hidden.
    if (IsModal()) {
        EndModal(code);
    } else {
        SetReturnCode(code);
        Hide();
    }
}

void CBoundaryOffset::OnOK()
{
    // Reset first, so that a try that is refused or cancelled does not report the points of an
    // earlier one.
    m_pointsAdded = 0;
    if (!m_pDocument || !TransferDataFromWindow()) return;
    platform::Prompt& prompt = platform::CurrentPrompt();
    OffsetWork work;
    work.distance = m_offsetDistance;
    bool haveBoundary = false;
    if (m_source == 0) {
        // The string the user chose (the box is sorted like the choices).
        const int selected = m_pBoundary->GetSelection();
        // Also covers a job without boundary strings, where the box is empty and nothing is
        // selected.
        if (selected == wxNOT_FOUND || selected >= static_cast<int>(m_choices.size())) {
            prompt.Message(surface::kNoBoundaryStringId);
            return;
        }
        const std::string text =
            m_pBoundary->GetString(static_cast<unsigned>(selected)).utf8_string();
        // The text leads back to the folder and string positions; if two choices read alike, the
        // first is taken.
        for (const auto& choice : m_choices)
            if (choice.text == text) {
                haveBoundary = surface::BoundaryFromString(*m_pDocument, choice, work.boundary);
                break;
            }
    } else if (FormTri* model = surface::GetWorkingModel(*m_pDocument)) {
        haveBoundary = surface::BoundaryFromModel(*model, m_pDocument->m_points, work.boundary);
    }
    if (!haveBoundary) {
        prompt.Message(kErrorOccurred);
        return;
    }

    // The worker reaches work by its address on this stack frame, so DoModal must not return
    // before the worker has ended.
    CUPDialog progress(this, ComputeOffsetRing, &work, "Please Wait..", true);
    const int result = progress.DoModal();
    // Cancelling needs no message; the dialog stays open with its entries for another try.
    if (result == CUPDialog::kCancelled) return;
    if (result != CUPDialog::kSucceeded) {
        prompt.Message(kErrorOccurred);
        return;
    }
    // The worker has ended: the points go into the job here.
    m_pointNumber = surface::AddOffsetPoints(*m_pDocument, work.ring, m_pointNumber);
    m_pointsAdded = static_cast<int>(work.ring.size());
    // Shows the next free number that AddOffsetPoints returned, in place of the one just used.
    TransferDataToWindow();
    Close(wxID_OK);
}
