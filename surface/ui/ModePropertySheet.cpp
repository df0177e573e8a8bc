/*
 * Edits a job's surfaces on three tabbed pages and settles on closing what is kept. The pages
 * share the job's surface list and, by address, the sheet's surface number. The constructor takes
 * a snapshot and the serialized bytes of the list before a page is filled, and pages are filled
 * when they are shown. Run shows the sheet and then either applies the pages and redraws the view,
 * or compares the list with those bytes and offers to put the snapshot back. The helpers above the
 * sheet pick and paint colours, format lengths and let tests stand in for modal dialogs.
 */
#include "surface/ui/ModePropertySheet.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "core/Ddx.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "surface/SurfaceChooser.h"
#include "kit/ui/Companions.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ProgressStatusBar.h"
#include "surface/Contours.h"
#include "surface/ShadeBands.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/ui/SurfaceColorsPage.h"
#include "surface/ui/SurfacePage.h"
#include "surface/ui/SurfacePointSelPage.h"

using core::DdxDirection;

namespace surfaceui {

namespace {
DialogRunner& Runner()
{
    // Created on first use, so callers do not depend on the order in which static objects of
    // different source files are set up.
    static DialogRunner runner;
    return runner;
}
}  // namespace

int DocumentSheetView::GetCurrentSurface() const
{
    return m_doc.m_nCurrentSurface;
}
void DocumentSheetView::SetCurrentSurface(int number)
{
    // The document keeps the number in 16 bits, so it has to lie between -32768 and 32767.
    m_doc.m_nCurrentSurface = static_cast<std::int16_t>(number);
}

void SetDialogRunnerForTesting(DialogRunner runner)
{
    // An empty runner brings back the real ShowModal.
    Runner() = std::move(runner);
}

int RunDialog(wxDialog& dialog)
{
    if (Runner()) return Runner()(dialog);
    return dialog.ShowModal();
}

bool ChooseColour(wxWindow* parent, std::uint32_t& colour)
{
    wxColourData data;
    // Colours are packed with red in the lowest byte, then green, then blue, as wxColour's integer
    // constructor expects: 0x0000FF is pure red. The mask drops the top byte.
    data.SetColour(wxColour(static_cast<unsigned long>(colour & 0xFFFFFF)));
    wxColourDialog dialog(parent, &data);
    if (RunDialog(dialog) != wxID_OK) return false;
    const wxColour chosen = dialog.GetColourData().GetColour();
    // Red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023, or 0x0080FF. After a cancelled
    // dialog the caller's colour is left as it was.
    colour =
        static_cast<std::uint32_t>(chosen.Red() | (chosen.Green() << 8) | (chosen.Blue() << 16));
    return true;
}

CColourSwatch::CColourSwatch(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size, wxBORDER_SIMPLE)
{
    SetMinSize(size);
    Bind(wxEVT_PAINT, &CColourSwatch::OnPaint, this);
}

void CColourSwatch::SetColour(std::uint32_t colour)
{
    m_colour = colour & 0xFFFFFF;
    SetBackgroundColour(wxColour(static_cast<unsigned long>(m_colour)));
    Refresh();
}

void CColourSwatch::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxColour c(static_cast<unsigned long>(m_colour));
    dc.SetBrush(wxBrush(c));
    // The pen matches the brush, as the default pen would draw a border in another colour around
    // the rectangle.
    dc.SetPen(wxPen(c));
    const wxSize size = GetClientSize();
    dc.DrawRectangle(0, 0, size.x, size.y);
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    // Only spaces are cut, not tabs. For " 12.5 " the first kept index is 1 and the last is 4, so
    // four characters remain. The test above handles a text of nothing but spaces.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string FormatLength(double value, int unit, int precision)
{
    std::string text;
    DDX_Distance(DdxDirection::ToText, text, value, unit, unit, precision);
    return Trimmed(text);
}

}  // namespace surfaceui

CModePropertySheet::CModePropertySheet(CBrantlowDoc& doc, surfaceui::SheetView& view,
                                       const std::string& caption, wxWindow* parent, int firstPage,
                                       std::vector<std::int32_t>* selectedPoints)
    : m_doc(doc), m_view(view)
{
    Create(parent, wxID_ANY, wxString::FromUTF8(caption.empty() ? kCaption : caption));
    CreateButtons(wxOK | wxCANCEL);
    m_list = surface::GetSurfaceList(doc);
    if (m_list) {
        // Taken before the pages exist, so it holds the surfaces exactly as the sheet found them.
        m_snapshot = m_list->TakeSnapshot();
        m_haveSnapshot = true;
    }

    // 1. The sheet's surface number from the view.
    m_surfaceNumber = static_cast<std::int16_t>(m_view.GetCurrentSurface());
    wxBookCtrlBase* book = GetBookCtrl();
    // 2. Surface page.
    m_surfacePage = new CSurfPge(book, doc, view, &m_surfaceNumber);
    m_surfacePage->SetPointDatabase(&doc.m_points);
    m_surfacePage->SetSurfaceList(m_list);
    m_surfacePage->m_interpolation = m_view.GetInterpolateContours() ? 1 : 0;
    // 3. Point selection page.
    m_pointPage = new CSurfPointSelPge(book);
    m_pointPage->SetDocument(&doc);
    m_pointPage->SetSurfaceList(m_list, &m_surfaceNumber);
    // Without a selection from the caller the page gets the sheet's own m_noSelection, so the
    // pointer it is given is not null.
    m_pointPage->SetSelectedPoints(selectedPoints ? selectedPoints : &m_noSelection);
    // 4. Colours page.
    m_coloursPage = new CSurfaceColorsParameters(book, doc);
    m_coloursPage->SetSurfaceList(m_list, &m_surfaceNumber);
    // 5. In order.
    book->AddPage(m_surfacePage, "Surface Parameters");
    book->AddPage(m_pointPage, "Surface Point Selection");
    book->AddPage(m_coloursPage, "Surface Colors");
    LayoutDialog();

    Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &CModePropertySheet::OnPageChanged, this);
    Bind(wxEVT_BUTTON, &CModePropertySheet::OnOkButton, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CModePropertySheet::OnCancelButton, this, wxID_CANCEL);

    if (firstPage < 0 || firstPage > 2) firstPage = 0;
    // These bytes must be taken before InitPage below, which compares the list with them.
    if (m_list) m_openedBytes = m_list->Serialize();
    // ChangeSelection sends no page-changed event, so the first page has to be filled by an
    // explicit call. ShowPage does the same.
    book->ChangeSelection(static_cast<std::size_t>(firstPage));
    InitPage(firstPage);
}

CModePropertySheet::~CModePropertySheet() = default;

void CModePropertySheet::InitPage(int page)
{
    if (!m_list) return;
    // A page filling its boxes changes nothing the user did: the surfaces
    // as the pages first show them are what Cancel compares with.
    const bool untouched = m_list->Serialize() == m_openedBytes;
    InitPageBoxes(page);
    // The reference moves on only if the list still matched it before the boxes were filled. After
    // a change by the user it stays where it was, so Cancel still finds the difference.
    if (untouched) m_openedBytes = m_list->Serialize();
}

void CModePropertySheet::InitPageBoxes(int page)
{
    switch (page) {
    case 0:
        if (!m_surfacePage->IsInitialised()) m_surfacePage->OnInitDialog();
        break;
    case 1:
        // This page is activated on every visit, while the other two are filled once and keep what
        // the user has entered when the tabs change.
        m_pointPage->OnSetActive();
        break;
    case 2:
        if (!m_coloursPage->IsInitialised()) m_coloursPage->OnInitDialog();
        break;
    default:
        break;
    }
}

void CModePropertySheet::ShowPage(int page)
{
    GetBookCtrl()->ChangeSelection(static_cast<std::size_t>(page));
    InitPage(page);
}

void CModePropertySheet::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // Book events travel up from child windows, so a book inside a page could send one here; its
    // page numbers would not be those of this sheet.
    if (event.GetEventObject() != GetBookCtrl()) return;
    InitPage(event.GetSelection());
}

void CModePropertySheet::OnOkButton(wxCommandEvent&)
{
    // Every page's boxes are read before the sheet closes: a box that holds
    // what its field cannot take keeps the sheet open on its page (its
    // message said why), rather than the value being dropped afterwards.
    if (m_surfacePage->IsInitialised() && !m_surfacePage->TransferDataFromWindow()) {
        GetBookCtrl()->ChangeSelection(0);
        return;
    }
    // A page that was never shown has boxes that were never filled, so it is not read. The first
    // refusal ends the checks and brings its own page to the front.
    if (m_coloursPage->IsInitialised() && !m_coloursPage->TransferDataFromWindow()) {
        GetBookCtrl()->ChangeSelection(2);
        return;
    }
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}

void CModePropertySheet::OnCancelButton(wxCommandEvent&)
{
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        SetReturnCode(wxID_CANCEL);
}

int CModePropertySheet::Run()
{
    kit::ShowKeyboard(this);
    // The pages and the list outlive the modal loop, so the closing work is done here after it has
    // ended and not in the button handlers.
    int result = surfaceui::RunDialog(*this);
    if (result == wxID_OK)
        FinishOk();
    else
        FinishCancel();
    kit::HideKeyboard();
    return result == wxID_OK ? wxID_OK : wxID_CANCEL;
}

void CModePropertySheet::FinishOk()
{
    if (m_surfacePage->IsInitialised()) {
        // Read again because a runner set for tests can return OK without OnOkButton having run.
        m_surfacePage->TransferDataFromWindow();
        m_surfacePage->ApplyToSurface();
    }
    m_coloursPage->OnOK();
    // Read after both pages have done their closing steps, since they share this number by
    // address.
    const int number = m_surfaceNumber;
    // The contours are drawn again even when the surface stays the same.
    if (CContours* contours = surface::GetContours(m_doc)) contours->Invalidate();
    // If the surface page was never shown, m_interpolation still holds what the constructor took
    // from the view, and the same setting goes back.
    m_view.SetInterpolateContours(m_surfacePage->m_interpolation == 1);
    m_view.SetCurrentSurface(number);
    surface::MakeCurrent(m_doc, number);
    m_view.Invalidate();
    // "Shade by color" shows the colours a grade shading gave the
    // triangles: a surface without any would show a blank plan.
    const CSurfaceParams* shown = m_list ? m_list->SurfaceByNumber(number) : nullptr;
    // Fetched after MakeCurrent, so the test looks at the working model as it stands once the
    // chosen surface is current. The message only informs; the choice has already been applied.
    const FormTri* model = surface::GetWorkingModel(m_doc);
    if (shown && shown->GetShowColours() && shown->GetShadingMode() == surface::kShadeByColour &&
        (!model || !surface::HasTriangleColours(*model)))
        platform::CurrentPrompt().Message(surface::kNoTriangleColours);
}

void CModePropertySheet::FinishCancel()
{
    // IsModified alone would not do, because filling a page can change the list too; the bytes
    // tell whether anything differs from what the pages first showed. If nothing does, no question
    // is asked.
    if (m_list && m_haveSnapshot && m_list->IsModified() && m_list->Serialize() != m_openedBytes) {
        // Yes keeps the changes (they are written with the job); No puts
        // the surfaces back as they were when the sheet opened.
        if (platform::CurrentPrompt().Question(2170, platform::QuestionButtons::YesNo,
                                               platform::Answer::Yes) != platform::Answer::Yes) {
            m_list->RestoreSnapshot(std::move(m_snapshot));
            m_haveSnapshot = false;  // a snapshot is put back once
        }
    }
    // Done whether or not the surfaces were put back. A missing parent, or one that is not an
    // IFrameServices, gives null here and the status bar is left alone.
    if (auto* frame = dynamic_cast<kit::IFrameServices*>(GetParent())) {
        std::string suffix;
        AppendUnitSuffix(m_doc.m_nLengthUnit, suffix, false);
        frame->GetStatusBar().SetPaneText(5, suffix);
    }
}
