/*
 * Edits the parameters of one surface at a time on a page of the property sheet. Values pass
 * through three layers: the surface object, the page's member fields and the controls. LoadSurface
 * and ApplyToSurface move them between surface and fields, the two Transfer methods between fields
 * and controls. The list and the sheet number must be set before the page is initialised, and
 * ApplyToSurface stores nothing until that has finished. When another surface is picked, the edits
 * of the old one are stored first and the new one is loaded afterwards.
 */
#include "surface/ui/SurfacePage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/Ddx.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/NumberBoxes.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/ui/ModePropertySheet.h"
#include "surface/ui/SurfaceParamsAddDlg.h"

using core::DdxDirection;
using surface::kSurfaceDifference;
using surface::kSurfacePonding;

namespace {

// Fixed-point text with the given number of decimals: 1.5 with precision 6 becomes "1.500000".
// snprintf cuts anything longer than 63 characters instead of running past the buffer.
std::string Plain(double v, int precision)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", precision, v);
    return text;
}

}  // namespace

// Builds and lays out the controls but fills in no surface values; that waits for OnInitDialog.
// The document, the view and the sheet number are kept by reference or pointer and have to outlive
// the page.
CSurfPge::CSurfPge(wxWindow* parent, CBrantlowDoc& doc, surfaceui::SheetView& view,
                   std::int16_t* sheetNumber)
    : wxPanel(parent, 112), m_doc(doc), m_view(view), m_pSheetNumber(sheetNumber)
{
    auto edit = [this](int id) {
        auto* e = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(90, -1),
                                 wxTE_PROCESS_ENTER);
        // Enter in a field moves on rather than closing the sheet.
        e->Bind(wxEVT_TEXT_ENTER, [e](wxCommandEvent&) { e->Navigate(); });
        return e;
    };
    m_pSurface = new wxComboBox(this, 224, wxString(), wxDefaultPosition, wxSize(200, -1), 0,
                                nullptr, wxCB_READONLY);
    // wxRB_GROUP starts a new set of radio buttons, and those created after it join until the next
    // one with the flag. The creation order therefore decides which buttons exclude each other:
    // the two check buttons here, then the two interpolation buttons.
    m_pNoCheck =
        new wxRadioButton(this, 233, "No Check", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pCheck = new wxRadioButton(this, 133, "");
    m_pTriangles =
        new wxRadioButton(this, 264, "Triangles", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pContours = new wxRadioButton(this, 134, "Contours");
    static const char* const kKinds[] = {"Natural",       "Design",     "Combined",
                                         "Contours only", "Difference", "Ponding Attribute"};
    static const int kKindIds[] = {294, 138, 139, 141, 123, 124};
    // The index k is the surface kind as m_kind holds it, so the order of the captions must match
    // the kind numbers. The buttons are disabled because they only show the kind; it is chosen
    // when a surface is added.
    for (int k = 0; k < 6; ++k) {
        m_pKinds[k] = new wxRadioButton(this, kKindIds[k], kKinds[k], wxDefaultPosition,
                                        wxDefaultSize, k == 0 ? wxRB_GROUP : 0);
        m_pKinds[k]->Disable();
    }
    m_pMinDistance = edit(232);
    m_pMinRL = edit(225);
    m_pMaxRL = edit(226);
    m_pMaxSide = edit(231);
    m_pMinContour = edit(227);
    m_pMaxContour = edit(228);
    m_pMajorInterval = edit(229);
    m_pMinorInterval = edit(230);
    m_pSkinnyFactor = edit(1205);
    m_pMajorWidth = edit(1060);
    m_pMinorWidth = edit(1061);
    m_pLocked = new wxCheckBox(this, 1075, "Surface Locked");
    m_pSkinny = new wxCheckBox(this, 1206, "Remove skinny triangles along edge");
    static const int kButtonIds[] = {1056, 1057, 1062, 1063};
    static const int kSwatchIds[] = {1058, 1059, 1064, 1065};
    // The index has one meaning for buttons, swatches and OnColorButton: 0 is positive major, 1
    // positive minor, 2 negative major and 3 negative minor. Hence the first two get "+" and the
    // last two "-".
    for (int i = 0; i < 4; ++i) {
        m_pColourButtons[i] = new wxButton(this, kButtonIds[i], i < 2 ? "Color +" : "Color -");
        m_pColourButtons[i]->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { OnColorButton(i); });
        m_pSwatches[i] = new surfaceui::CColourSwatch(this, kSwatchIds[i]);
    }
    auto* add = new wxButton(this, 287, "Add");
    auto* del = new wxButton(this, 793, "Delete");
    auto* reset = new wxButton(this, 288, "Reset");
    auto* save = new wxButton(this, 1066, "Save Defaults");
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddSurface(); });
    del->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteSurface(); });
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetSurface(); });
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveDefaults(); });
    m_pSurface->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSelChangeSurface(); });
    m_pNoCheck->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnNoCheck(); });
    m_pSkinny->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { TransferDataFromWindow(); });
    // Skip lets the control finish its own focus handling, and CallAfter puts the reading off
    // until the focus change is over.
    m_pMaxSide->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        CallAfter([this] { OnKillFocusMaxSide(); });
    });

    // Layout.
    auto label = [this](const char* text) { return new wxStaticText(this, wxID_ANY, text); };
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label("Surface"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(m_pSurface, 0, wxRIGHT, 10);
    row->Add(add, 0, wxRIGHT, 4);
    row->Add(del, 0, wxRIGHT, 4);
    row->Add(reset, 0, wxRIGHT, 4);
    row->Add(save);
    top->Add(row, 0, wxALL, 8);

    auto* kinds = new wxStaticBoxSizer(wxHORIZONTAL, this, "Surface Type");
    for (auto* k : m_pKinds) kinds->Add(k, 0, wxALL, 3);
    top->Add(kinds, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);

    auto* grid = new wxFlexGridSizer(4, 6, 8);
    grid->Add(label("Minimum Distance Between Points"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMinDistance);
    grid->Add(label("Interpolate"), 0, wxALIGN_CENTER_VERTICAL);
    auto* interp = new wxBoxSizer(wxHORIZONTAL);
    interp->Add(m_pTriangles, 0, wxRIGHT, 6);
    interp->Add(m_pContours);
    grid->Add(interp);
    grid->Add(label("Minimum RL"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMinRL);
    grid->Add(label("Maximum RL"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMaxRL);
    grid->Add(m_pNoCheck, 0, wxALIGN_CENTER_VERTICAL);
    grid->AddSpacer(1);
    auto* side = new wxBoxSizer(wxHORIZONTAL);
    side->Add(m_pCheck, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    side->Add(label("Maximum Distance Along Edge of Triangle"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(side);
    grid->Add(m_pMaxSide);
    grid->Add(label("Minimum Contour Level"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMinContour);
    grid->Add(label("Maximum Contour Level"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMaxContour);
    grid->Add(label("Major Contour Interval"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMajorInterval);
    grid->Add(label("Minor Contour Interval"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMinorInterval);
    top->Add(grid, 0, wxALL, 8);

    auto* skinny = new wxBoxSizer(wxHORIZONTAL);
    skinny->Add(m_pSkinny, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    skinny->Add(label("<"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    skinny->Add(m_pSkinnyFactor, 0, wxRIGHT, 6);
    skinny->Add(label("(factor is ratio width to height)"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(skinny, 0, wxLEFT | wxRIGHT, 8);
    top->Add(m_pLocked, 0, wxALL, 8);

    // Seven columns to a row, so the swatches are added as 0 and 2 for the major line and 1 and 3
    // for the minor one, not in index order.
    auto* colours = new wxFlexGridSizer(7, 4, 6);
    colours->Add(label("Major"), 0, wxALIGN_CENTER_VERTICAL);
    colours->Add(m_pColourButtons[0]);
    colours->Add(m_pSwatches[0], 0, wxALIGN_CENTER_VERTICAL);
    colours->Add(m_pColourButtons[2]);
    colours->Add(m_pSwatches[2], 0, wxALIGN_CENTER_VERTICAL);
    colours->Add(label("Width"), 0, wxALIGN_CENTER_VERTICAL);
    colours->Add(m_pMajorWidth);
    colours->Add(label("Minor"), 0, wxALIGN_CENTER_VERTICAL);
    colours->Add(m_pColourButtons[1]);
    colours->Add(m_pSwatches[1], 0, wxALIGN_CENTER_VERTICAL);
    colours->Add(m_pColourButtons[3]);
    colours->Add(m_pSwatches[3], 0, wxALIGN_CENTER_VERTICAL);
    colours->Add(label("Width"), 0, wxALIGN_CENTER_VERTICAL);
    colours->Add(m_pMinorWidth);
    top->Add(colours, 0, wxALL, 8);
    SetSizer(top);
}

int CSurfPge::Unit() const
{
    return m_doc.m_nLengthUnit;
}

// Finds a number box by its control id, using the same ids the constructor gives out. An id that
// belongs to no number box yields null.
wxTextCtrl* CSurfPge::Edit(int id) const
{
    switch (id) {
    case 232:
        return m_pMinDistance;
    case 225:
        return m_pMinRL;
    case 226:
        return m_pMaxRL;
    case 231:
        return m_pMaxSide;
    case 227:
        return m_pMinContour;
    case 228:
        return m_pMaxContour;
    case 229:
        return m_pMajorInterval;
    case 230:
        return m_pMinorInterval;
    case 1205:
        return m_pSkinnyFactor;
    case 1060:
        return m_pMajorWidth;
    case 1061:
        return m_pMinorWidth;
    default:
        return nullptr;
    }
}

// Picks the surface whose number the sheet holds and makes the list agree with it. A null list is
// stored but leaves m_pCurrent as it was. The controls are not touched here.
void CSurfPge::SetSurfaceList(CSurfaceParamsList* list)
{
    m_pList = list;
    if (!m_pList) return;
    m_pCurrent = m_pList->GetSurface(*m_pSheetNumber);
    if (m_pCurrent) m_pList->SetCurrentNumber(static_cast<std::int16_t>(m_pCurrent->GetNumber()));
}

// Shows the fields without reading any control, so text typed since the last read is overwritten.
// Callers that want to keep it must call TransferDataFromWindow first.
bool CSurfPge::TransferDataToWindow()
{
    const int u = Unit();
    // Two separate comparisons, so a value of -1 leaves both buttons unset; the interpolation pair
    // below works the same way.
    m_pNoCheck->SetValue(m_sideCheck == 0);
    m_pCheck->SetValue(m_sideCheck == 1);
    m_pTriangles->SetValue(m_interpolation == 0);
    m_pContours->SetValue(m_interpolation == 1);
    for (int k = 0; k < 6; ++k) m_pKinds[k]->SetValue(m_kind == k);
    m_pMinDistance->ChangeValue(surfaceui::FormatLength(m_minDistance, u, 3));
    m_pMinRL->ChangeValue(surfaceui::FormatLength(m_minRL, u, 3));
    m_pMaxRL->ChangeValue(surfaceui::FormatLength(m_maxRL, u, 3));
    m_pMaxSide->ChangeValue(surfaceui::FormatLength(m_maxSide, u, 3));
    m_pMinContour->ChangeValue(surfaceui::FormatLength(m_minContour, u, 3));
    m_pMaxContour->ChangeValue(surfaceui::FormatLength(m_maxContour, u, 3));
    m_pMajorInterval->ChangeValue(surfaceui::FormatLength(m_majorInterval, u, 3));
    m_pMinorInterval->ChangeValue(surfaceui::FormatLength(m_minorInterval, u, 3));
    // Line widths are shown with one decimal, where the lengths above have three.
    m_pMajorWidth->ChangeValue(surfaceui::FormatLength(m_majorWidth, u, 1));
    m_pMinorWidth->ChangeValue(surfaceui::FormatLength(m_minorWidth, u, 1));
    m_pSkinnyFactor->ChangeValue(Plain(m_skinnyFactor, 6));
    m_pSkinny->SetValue(m_removeSkinny != 0);
    m_pLocked->SetValue(m_locked != 0);
    m_pSwatches[0]->SetColour(m_posMajor);
    m_pSwatches[1]->SetColour(m_posMinor);
    m_pSwatches[2]->SetColour(m_negMajor);
    m_pSwatches[3]->SetColour(m_negMinor);
    return true;
}

bool CSurfPge::TransferDataFromWindow()
{
    const int u = Unit();
    // Gives 0 for no check, 1 for check and -1 when neither button is set, the same values
    // TransferDataToWindow understands.
    m_sideCheck = m_pNoCheck->GetValue() ? 0 : (m_pCheck->GetValue() ? 1 : -1);
    m_interpolation = m_pTriangles->GetValue() ? 0 : (m_pContours->GetValue() ? 1 : -1);
    // Heights and levels may be "null" (no value); intervals and widths are
    // real sizes, and so are the distances (a negative one is refused with
    // its message rather than made 0 without a word).
    using kit::kAnyNumber;
    using kit::NotNegative;
    using kit::Positive;
    // The boxes are read in this order and && stops at the first one refused. Fields read before
    // it already have their new values, and those after it keep their old ones. If the maximum RL
    // is refused, for instance, the minimum RL has been taken but the contour levels have not been
    // looked at.
    const bool ok =
        kit::ReadDistance(m_pMinDistance, "minimum distance between points", m_minDistance, u,
                          NotNegative()) &&
        kit::ReadDistance(m_pMinRL, "minimum RL", m_minRL, u, kAnyNumber, true) &&
        kit::ReadDistance(m_pMaxRL, "maximum RL", m_maxRL, u, kAnyNumber, true) &&
        kit::ReadDistance(m_pMaxSide, "maximum distance along edge of triangle", m_maxSide, u,
                          NotNegative()) &&
        kit::ReadDistance(m_pMinContour, "minimum contour level", m_minContour, u, kAnyNumber,
                          true) &&
        kit::ReadDistance(m_pMaxContour, "maximum contour level", m_maxContour, u, kAnyNumber,
                          true) &&
        kit::ReadDistance(m_pMajorInterval, "major contour interval", m_majorInterval, u,
                          Positive(10000)) &&
        kit::ReadDistance(m_pMinorInterval, "minor contour interval", m_minorInterval, u,
                          Positive(10000)) &&
        kit::ReadDistance(m_pMajorWidth, "major line width", m_majorWidth, u, Positive(100)) &&
        kit::ReadDistance(m_pMinorWidth, "minor line width", m_minorWidth, u, Positive(100)) &&
        kit::ReadNumber(m_pSkinnyFactor, "skinny triangle factor", m_skinnyFactor,
                        NotNegative(1000));
    // The two check boxes cannot hold a bad value, so they are read even when a number box was
    // refused.
    m_removeSkinny = m_pSkinny->GetValue() ? 1 : 0;
    m_locked = m_pLocked->GetValue() ? 1 : 0;
    return ok;
}

// Appends in list order, so an item's position in the box equals its position in the list;
// OnSelChangeSurface relies on that. With no list the box just ends up empty.
void CSurfPge::RefillSurfaceBox()
{
    m_pSurface->Clear();
    for (int i = 0; m_pList && i < m_pList->GetCount(); ++i)
        m_pSurface->Append(wxString::FromUTF8(m_pList->PeekAt(i)->GetName()));
}

void CSurfPge::OnInitDialog()
{
    RefillSurfaceBox();
    LoadSurface();
    TransferDataToWindow();
    ShowColourControls();
    // Set only now on purpose: ShowColourControls above ends by calling ApplyToSurface, which does
    // nothing while this is false, so opening the page does not write to the surface.
    m_initialised = true;
    Refresh();
}

// Copies the current surface into the fields, leaving all controls but the surface box to
// TransferDataToWindow. Without a current surface the fields keep their old values.
void CSurfPge::LoadSurface()
{
    if (!m_pCurrent) return;
    CSurfaceParams& s = *m_pCurrent;
    // Comes before the heights are read, so that any change it makes to the range is what the page
    // shows.
    if (m_pPoints) s.InitRangeWithAttributes(&m_doc.m_attributes, *m_pPoints);
    m_minRL = s.GetMinHeight();
    m_maxRL = s.GetMaxHeight();
    m_sideCheck = s.GetTriangleSideCheck() ? 1 : 0;
    m_maxSide = s.GetMaxTriangleSide();
    m_minDistance = s.GetMinPointDistance();
    m_removeSkinny = s.GetRemoveSkinny();
    m_skinnyFactor = s.GetSkinnyFactor();
    m_locked = s.GetLocked() ? 1 : 0;
    // Index 0 is the minor interval and index 1 the major one. The contour levels below use index
    // 0 only.
    m_minorInterval = s.GetContourInterval(0);
    m_majorInterval = s.GetContourInterval(1);
    m_minContour = s.GetMinContourLevel(0);
    m_maxContour = s.GetMaxContourLevel(0);
    m_majorWidth = s.GetMajorWidth();
    m_minorWidth = s.GetMinorWidth();
    m_posMajor = s.GetPosMajorColor();
    m_posMinor = s.GetPosMinorColor();
    m_negMajor = s.GetNegMajorColor();
    m_negMinor = s.GetNegMinorColor();
    m_pSurface->SetStringSelection(wxString::FromUTF8(s.GetName()));
    m_kind = s.GetKind();
    m_number = s.GetNumber();
    // The surface number is kept in the list, in the sheet and in m_number; all three are brought
    // into line here.
    if (m_pList) m_pList->SetCurrentNumber(static_cast<std::int16_t>(m_number));
    *m_pSheetNumber = static_cast<std::int16_t>(m_number);
    // A name that is not empty also serves as the sign that a surface is loaded:
    // OnSelChangeSurface stores edits only then.
    m_currentName = s.GetName();
}

// The reverse of LoadSurface: writes the fields as last read, not the controls, so callers run
// TransferDataFromWindow first. It does nothing before the page is initialised or without a
// surface. Neither kind nor name is written, since the page does not edit them.
void CSurfPge::ApplyToSurface()
{
    if (!m_initialised || !m_pCurrent) return;
    CSurfaceParams& s = *m_pCurrent;
    // The surface takes this distance, and the longest side below, as a float, so digits beyond a
    // float's precision are dropped.
    s.SetMinPointDistance(static_cast<float>(m_minDistance));
    s.SetTriangleSideCheck(static_cast<std::int16_t>(m_sideCheck));
    s.SetMaxTriangleSide(static_cast<float>(m_maxSide));
    s.SetRemoveSkinny(static_cast<std::uint16_t>(m_removeSkinny));
    s.SetSkinnyFactor(m_skinnyFactor);
    s.SetMinHeight(m_minRL);
    s.SetMaxHeight(m_maxRL);
    s.SetNumber(static_cast<std::uint16_t>(m_number));
    s.SetLocked(m_locked);
    s.SetMinorWidth(m_minorWidth);
    s.SetMajorWidth(m_majorWidth);
    s.SetPosMajorColor(m_posMajor);
    s.SetPosMinorColor(m_posMinor);
    s.SetNegMajorColor(m_negMajor);
    s.SetNegMinorColor(m_negMinor);
    s.SetContourInterval(0, m_minorInterval);
    s.SetContourInterval(1, m_majorInterval);
    s.SetMinContourLevel(0, m_minContour);
    s.SetMaxContourLevel(0, m_maxContour);
}

// Handles a pick in the box, and is also called directly after adding or deleting a surface.
// Storing has to come before m_pCurrent changes, or the old surface's values would land in the new
// one.
void CSurfPge::OnSelChangeSurface()
{
    if (!m_pList) return;
    if (!m_currentName.empty() && m_pCurrent) {
        // The surface shown so far (kept by pointer: two surfaces may share a name).
        TransferDataFromWindow();
        ApplyToSurface();
    }
    int sel = m_pSurface->GetSelection();
    // GetSelection gives -1 when nothing is selected. The edits have been stored by this point,
    // and the page stays on its surface.
    if (sel < 0 || sel >= m_pList->GetCount()) return;
    // By position: two surfaces of one name stay apart.
    m_pCurrent = m_pList->GetSurfaceAt(sel);
    m_number = m_pCurrent->GetNumber();
    m_pList->SetCurrentNumber(static_cast<std::int16_t>(m_number));
    *m_pSheetNumber = static_cast<std::int16_t>(m_number);
    LoadSurface();
    TransferDataToWindow();
    ShowColourControls();
    Refresh();
}

// Asks for a kind, creates the surface with the next free number and then switches to it as if the
// user had picked it. Each early return leaves list and box unchanged.
void CSurfPge::OnAddSurface()
{
    if (!m_pList) return;
    CSurfaceParamsAdd dialog(this);
    if (surfaceui::RunDialog(dialog) != wxID_OK) return;
    // OK was pressed with no kind chosen: the user gets a message and no number is requested.
    if (dialog.m_kind < 0) {
        platform::CurrentPrompt().Message(2115);
        return;
    }
    // No number left (the user has been told): nothing is added.
    int number = m_pList->NextNumber();
    if (number <= 0) return;
    auto surface = std::make_unique<CSurfaceParams>();
    CPointDatabase empty;
    // Without points the surface is set up from an empty point database, so Setup always has one
    // to read.
    surface->Setup(static_cast<std::uint16_t>(dialog.m_kind), static_cast<std::uint16_t>(number),
                   m_pPoints ? *m_pPoints : empty, false);
    // Copied before the move on the next line, after which the local pointer is empty.
    std::string name = surface->GetName();
    if (!m_pList->Add(std::move(surface))) return;
    m_pSurface->Append(wxString::FromUTF8(name));
    // The new item is the last one, so with four items its index is 3. Setting a selection from
    // code sends no combo box event, which is why the handler is called by hand.
    m_pSurface->SetSelection(static_cast<int>(m_pSurface->GetCount()) - 1);
    OnSelChangeSurface();
}

// Puts the surface back to its set-up values but keeps its kind and number. The boxes are not read
// first, so edits that were not stored are replaced by what LoadSurface brings in.
void CSurfPge::OnResetSurface()
{
    if (!m_pCurrent) return;
    CSurfaceParams& s = *m_pCurrent;
    CPointDatabase empty;
    const CPointDatabase& points = m_pPoints ? *m_pPoints : empty;
    s.SetupWithAttributes(&m_doc.m_attributes, s.GetKind(), s.GetNumber(), points, false);
    if (m_pPoints) {
        // Pond depths are filled in before the range is taken below, so the range is worked out
        // with them in place. The busy cursor lasts to the end of this block.
        if (s.GetKind() == kSurfacePonding) {
            platform::CurrentPrompt().Message(2188);
            wxBusyCursor wait;
            surface::FillPondDepths(m_doc, false, true);
        }
        s.InitRangeWithAttributes(&m_doc.m_attributes, *m_pPoints);
    }
    LoadSurface();
    TransferDataToWindow();
    ShowColourControls();
}

void CSurfPge::OnDeleteSurface()
{
    if (!m_pList || !m_pCurrent) return;
    // The position of the surface in the box follows its number as the
    // list hands numbers out in order.
    int p = *m_pSheetNumber - 1;
    CSurfaceParams* first = m_pList->RemoveSurface(m_pCurrent);
    // Selects the item above the deleted one: for number 3, p starts as 2 and becomes 1. For
    // number 1 it stays 0, so the new first item is taken.
    if (p > 0) --p;
    // A null answer stops here, before the box is refilled or the current surface changed.
    if (!first) return;
    m_pCurrent = first;
    RefillSurfaceBox();
    if (p >= 0 && p < static_cast<int>(m_pSurface->GetCount()))
        m_pSurface->SetSelection(p);
    else
        m_pSurface->SetSelection(0);
    // By now m_pCurrent is a remaining surface while the fields still hold the deleted one's
    // values. With the name empty, OnSelChangeSurface skips its store and those values are not
    // written into the remaining surface.
    m_currentName.clear();  // nothing is stored into the deleted surface
    OnSelChangeSurface();
    TransferDataToWindow();
}

void CSurfPge::OnSaveDefaults()
{
    // The surface shown (by pointer: another surface may have its name).
    if (!m_pList || !m_pCurrent) return;
    const int kind = m_pCurrent->GetKind();
    // Takes what is in the boxes now, so edits not yet stored count as well. Only the fields
    // change; the surface itself is not written by saving defaults.
    TransferDataFromWindow();
    CSurfaceParams::ContourDefaults values;
    values.posMajor = m_posMajor;
    values.posMinor = m_posMinor;
    values.negMajor = m_negMajor;
    values.negMinor = m_negMinor;
    values.majorWidth = m_majorWidth;
    values.minorWidth = m_minorWidth;
    values.minorInterval = m_minorInterval;
    values.majorInterval = m_majorInterval;
    // Defaults are saved under the surface's kind, and they cover colours, widths and intervals
    // but no heights or contour levels.
    CSurfaceParams::SaveContourDefaults(kind, values);
    platform::CurrentPrompt().Message("Parameters saved to the registry.");
}

void CSurfPge::OnNoCheck()
{
    // Read first, because the write-back below refills every box and would otherwise throw away
    // what was typed in the others.
    TransferDataFromWindow();
    m_maxSide = 0;
    TransferDataToWindow();
}

// Makes the two check buttons follow the length typed: 25 turns the check on, 0 turns it off, and
// the limit lies at 0.001. An entry that is refused changes neither the field nor the buttons.
void CSurfPge::OnKillFocusMaxSide()
{
    // Only this box is read, without a word: what it cannot take is told
    // once, when the sheet's OK reads every box.
    double side = 0;
    if (!kit::TakeNumber(m_pMaxSide, side, kit::NotNegative())) return;
    m_maxSide = side;
    m_sideCheck = m_maxSide >= 0.001 ? 1 : 0;
    // Only these two buttons are set, since a full TransferDataToWindow would overwrite text typed
    // in other boxes.
    m_pNoCheck->SetValue(m_sideCheck == 0);
    m_pCheck->SetValue(m_sideCheck == 1);
}

void CSurfPge::OnColorButton(int which)
{
    // Same order as the buttons and swatches, so one index serves all three. The colour goes into
    // the page's field; the surface receives it with the next ApplyToSurface.
    std::uint32_t* colours[4] = {&m_posMajor, &m_posMinor, &m_negMajor, &m_negMinor};
    surfaceui::ChooseColour(this, *colours[which]);
    m_pSwatches[which]->SetColour(*colours[which]);
    Refresh();
}

// Shows the colour controls that suit the surface's kind, then reads the boxes and stores them in
// the surface. It has to run after TransferDataToWindow, or the boxes would still hold the
// previous surface's values when they are read.
void CSurfPge::ShowColourControls()
{
    // The surface shown (by pointer: another surface may have its name).
    if (m_currentName.empty() || !m_pList || !m_pCurrent) return;
    const int kind = m_pCurrent->GetKind();
    // Difference surfaces show both sets, ponding surfaces only the negative one, and the other
    // kinds only the positive one.
    const bool plus = kind != kSurfacePonding;
    const bool minus = kind == kSurfaceDifference || kind == kSurfacePonding;
    for (int i = 0; i < 2; ++i) {
        m_pColourButtons[i]->Show(plus);
        m_pSwatches[i]->Show(plus);
        // Adding 2 leads from a positive colour to its negative partner: 0 to 2 for major, 1 to 3
        // for minor.
        m_pColourButtons[i + 2]->Show(minus);
        m_pSwatches[i + 2]->Show(minus);
    }
    // Sizers leave no room for hidden controls, so the page is laid out again after the change.
    Layout();
    TransferDataFromWindow();
    ApplyToSurface();
}
