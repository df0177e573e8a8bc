/*
 * Shows the current surface's point ranges, code ranges and layer selections in three report lists
 * and writes each change straight to the surface. The handlers rely on one rule: line i of a list
 * shows entry i of the matching collection, so lines and entries are added and removed together.
 * The surface comes from the list by the sheet's number, first in SetSurfaceList and again at each
 * OnSetActive. Without a surface the lists are empty and the editing handlers return at once.
 * Focus and selection decide which list a button works on.
 */
#include "surface/ui/SurfacePointSelPage.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/ui/ModePropertySheet.h"
#include "surface/ui/PointSelectionAddEditDlg.h"
#include "surface/ui/PointSelectionAddLayerDlg.h"

using surface::CutSurfaceText;

namespace {

// Any non-zero status counts as include, not just 1.
const char* StatusText(std::int32_t status)
{
    return status != 0 ? "include" : "exclude";
}

// The decimal integer value of the text's leading digits (0 when none).
std::int32_t LeadingInteger(const std::string& text)
{
    // Trailing text is ignored, so "12abc" gives 12 and "abc" gives 0. The clamp matters where
    // long is wider than 32 bits: 3000000000 becomes 2147483647 instead of wrapping to a negative
    // number.
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<std::int32_t>(v);
}

}  // namespace

CSurfPointSelPge::CSurfPointSelPge(wxWindow* parent) : wxPanel(parent, 142)
{
    // Both tables are indexed by ListId: points, codes, layers. The layer list keeps an unnamed
    // middle column so that the status is in column 2 of all three lists, as SetLine expects.
    static const int kIds[] = {1001, 285, 286};
    static const std::vector<const char*> kColumns[] = {
        {"Minimum Point", "Maximum Point", "Status"},
        {"Minimum Code", "Maximum Code", "Status"},
        {"Layer", "", "Status"},
    };
    auto* listsRow = new wxBoxSizer(wxHORIZONTAL);
    for (int l = 0; l < 3; ++l) {
        m_lists[l] =
            new wxListCtrl(this, kIds[l], wxDefaultPosition, wxSize(260, 220), wxLC_REPORT);
        for (std::size_t c = 0; c < kColumns[l].size(); ++c)
            m_lists[l]->AppendColumn(
                kColumns[l][c], wxLIST_FORMAT_LEFT,
                std::max(85, m_lists[l]->GetTextExtent(kColumns[l][c]).GetWidth() + 20));
        // l is captured by value because the handler runs long after the loop has ended.
        m_lists[l]->Bind(wxEVT_SET_FOCUS, [this, l](wxFocusEvent& e) {
            // Lets the native control carry out its own focus handling as well.
            e.Skip();
            OnSetFocusList(l);
        });
        listsRow->Add(m_lists[l], 1, wxALL | wxEXPAND, 4);
    }
    struct ButtonDef {
        int id;
        const char* label;
    } buttons[] = {{287, "Add"},     {288, "Edit"},  {289, "Remove"},         {290, "Include"},
                   {291, "Exclude"}, {293, "Reset"}, {547, "Selected Points"}};
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& b : buttons) {
        auto* button = new wxButton(this, b.id, b.label);
        buttonRow->Add(button, 0, wxALL, 3);
        // The id is copied into the handler; b refers to a local array that is gone once the
        // constructor returns.
        button->Bind(wxEVT_BUTTON, [this, id = b.id](wxCommandEvent&) {
            switch (id) {
            case 287:
                OnAdd();
                break;
            case 288:
                OnEdit();
                break;
            case 289:
                OnRemove();
                break;
            case 290:
                SetSelectedStatus(1);
                break;
            case 291:
                SetSelectedStatus(0);
                break;
            case 293:
                OnReset();
                break;
            case 547:
                OnSelectedPoints();
                break;
            default:
                break;
            }
        });
    }
    m_pNumber = new wxStaticText(this, 680, "0");
    auto* numberRow = new wxBoxSizer(wxHORIZONTAL);
    numberRow->Add(new wxStaticText(this, wxID_ANY, "Surface"), 0, wxRIGHT, 6);
    numberRow->Add(m_pNumber);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(numberRow, 0, wxALL, 8);
    top->Add(listsRow, 1, wxEXPAND);
    top->Add(buttonRow, 0, wxALL, 6);
    SetSizer(top);
}

// Keeps both pointers rather than copies, since OnSetActive reads the number again later. The
// surface found is also made the list's current one; an unknown number leaves the list's current
// number alone.
void CSurfPointSelPge::SetSurfaceList(CSurfaceParamsList* list, std::int16_t* sheetNumber)
{
    m_pList = list;
    m_pSheetNumber = sheetNumber;
    if (!m_pList || !m_pSheetNumber) return;
    m_pCurrent = m_pList->GetSurface(*m_pSheetNumber);
    if (m_pCurrent) m_pList->SetCurrentNumber(static_cast<std::int16_t>(m_pCurrent->GetNumber()));
}

void CSurfPointSelPge::FillAll()
{
    for (int list = kPoints; list <= kLayers; ++list) Fill(list);
    // Gives a following Edit or Remove a line to work on.
    if (m_lists[kPoints]->GetItemCount() > 0) Select(kPoints, 0, true);
}

void CSurfPointSelPge::OnInitDialog()
{
    if (m_pList) m_shownNumber = m_pList->GetCurrentNumber();
    const int half = m_lists[kPoints]->GetClientSize().GetWidth() / 2;
    for (auto* l : m_lists)
        for (int c = 0; c < l->GetColumnCount(); ++c) {
            // Never narrower than the column's heading ("Minimum Point" was cut).
            wxListItem heading;
            heading.SetMask(wxLIST_MASK_TEXT);
            l->GetColumn(c, heading);
            const int headingWidth = l->GetTextExtent(heading.GetText()).GetWidth() + 20;
            // Two thirds of half the list width, or 85 when the list is still too narrow to
            // measure. A client width of 300 gives half = 150 and a column of 100; a heading 90
            // wide asks for 110 and wins.
            l->SetColumnWidth(c, std::max(half > 40 ? half * 2 / 3 : 85, headingWidth));
        }
    FillAll();
}

// Reads the number through the pointer each time, so a change made elsewhere since the last
// activation is taken up. If no surface has that number, m_pCurrent becomes null and FillAll
// leaves the lists empty.
void CSurfPointSelPge::OnSetActive()
{
    if (!m_pList || !m_pSheetNumber) return;
    m_shownNumber = *m_pSheetNumber;
    m_pCurrent = m_pList->GetSurface(m_shownNumber);
    m_pNumber->SetLabel(wxString::Format("%d", static_cast<int>(m_shownNumber)));
    FillAll();
}

// Clears the selection in the other two lists, so that a button acts on the list last used. Only a
// list gaining focus changes m_active, so it survives the click on a button, and AddOrEdit can use
// it when the list has no selected line.
void CSurfPointSelPge::OnSetFocusList(int list)
{
    for (int l = 0; l < 3; ++l) {
        if (l != list)
            for (long i = 0; i < m_lists[l]->GetItemCount(); ++i) Select(l, i, false);
        m_active[l] = l == list;
    }
}

// Writes one entry into a line, appending when line is at or past the end of the list. m_pCurrent
// must not be null and entry must exist in the surface; the callers see to both.
void CSurfPointSelPge::SetLine(int list, long line, int entry)
{
    wxListCtrl* l = m_lists[list];
    const CSurfaceParams& s = *m_pCurrent;
    std::string a, b, status;
    char text[64];
    switch (list) {
    case kPoints:
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(s.GetPointRangeFrom(entry)));
        a = text;
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(s.GetPointRangeTo(entry)));
        b = text;
        status = StatusText(s.GetPointRangeStatus(entry));
        break;
    case kCodes:
        a = CutSurfaceText(s.GetCodeRangeFrom(entry), CSurfaceParams::kCodeLength);
        b = CutSurfaceText(s.GetCodeRangeTo(entry), CSurfaceParams::kCodeLength);
        status = StatusText(s.GetCodeRangeStatus(entry));
        break;
    default:
        a = CutSurfaceText(s.GetLayerName(entry), CSurfaceParams::kCodeLength);
        status = StatusText(s.GetLayerStatus(entry));
        break;
    }
    // InsertItem returns the index really used, and the other two columns have to go to that line.
    if (line >= l->GetItemCount())
        line = l->InsertItem(line, wxString::FromUTF8(a));
    else
        l->SetItem(line, 0, wxString::FromUTF8(a));
    l->SetItem(line, 1, wxString::FromUTF8(b));
    l->SetItem(line, 2, status);
}

// Rebuilds the list from nothing, which also drops its selection; a caller that wants a line
// selected has to select it again.
void CSurfPointSelPge::Fill(int list)
{
    m_lists[list]->DeleteAllItems();
    if (!m_pCurrent) return;
    const int count = list == kPoints  ? m_pCurrent->GetPointRangeCount()
                      : list == kCodes ? m_pCurrent->GetCodeRangeCount()
                                       : m_pCurrent->GetLayerCount();
    for (int i = 0; i < count; ++i) SetLine(list, i, i);
}

// The line numbers come out in ascending order, which OnRemove depends on. The result is a
// snapshot, so callers may change the list while going through it.
std::vector<long> CSurfPointSelPge::SelectedLines(int list) const
{
    std::vector<long> lines;
    long item = -1;
    while ((item = m_lists[list]->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
        lines.push_back(item);
    return lines;
}

void CSurfPointSelPge::Select(int list, long line, bool on)
{
    // The last argument is the mask: only the selected state changes, and other states such as
    // focus stay as they are.
    m_lists[list]->SetItemState(line, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

std::vector<std::string> CSurfPointSelPge::Lines(int list) const
{
    std::vector<std::string> lines;
    wxListCtrl* l = m_lists[list];
    for (long i = 0; i < l->GetItemCount(); ++i)
        lines.push_back(
            (l->GetItemText(i, 0) + "\t" + l->GetItemText(i, 1) + "\t" + l->GetItemText(i, 2))
                .utf8_string());
    return lines;
}

// Tries points, codes and layers in that order, and the first list that qualifies handles the
// command and ends it. Edit needs exactly one selected line; Add accepts a list with a selection
// or the active one. The surface is changed only after the dialog returns OK, so Cancel leaves it
// untouched.
void CSurfPointSelPge::AddOrEdit(bool edit)
{
    if (!m_pCurrent) return;
    CSurfaceParams& s = *m_pCurrent;
    for (int list = kPoints; list <= kLayers; ++list) {
        std::vector<long> selected = SelectedLines(list);
        // Checked list by list as the loop reaches it; one dialog cannot edit several entries.
        if (edit && selected.size() > 1) {
            platform::CurrentPrompt().Message(2341);
            return;
        }
        if (list == kLayers) {
            if (edit) return;  // layer selections change only by Include and Exclude
            if (selected.empty() && !m_active[list]) return;
            if (!m_pDoc) return;
            CSurfPointSelAddLayer dialog(this, *m_pDoc);
            // The dialog's m_include is a choice index, 0 for include and 1 for exclude, the
            // reverse of the stored status. Hence the conversion to 1 or 0 when the layer is
            // added.
            dialog.m_include = 0;
            if (surfaceui::RunDialog(dialog) != wxID_OK) return;
            s.AddLayer(CutSurfaceText(dialog.m_layer, CSurfaceParams::kCodeLength),
                       dialog.m_include == 0 ? 1 : 0, false);
            // The new entry is taken to be the surface's last, and its line is appended, which
            // keeps line and entry numbers equal.
            SetLine(kLayers, m_lists[kLayers]->GetItemCount(), s.GetLayerCount() - 1);
            return;
        }
        const bool points = list == kPoints;
        if (edit && selected.size() == 1) {
            const int i = static_cast<int>(selected[0]);
            CSurfPointSelAddEdit dialog(this);
            dialog.m_pointNumbers = points;
            dialog.SetTitle(points ? "Edit a Point Range" : "Edit a Code Range");
            if (points) {
                dialog.m_min = std::to_string(s.GetPointRangeFrom(i));
                dialog.m_max = std::to_string(s.GetPointRangeTo(i));
                dialog.m_include = s.GetPointRangeStatus(i) != 0 ? 0 : 1;
            } else {
                dialog.m_min = CutSurfaceText(s.GetCodeRangeFrom(i), CSurfaceParams::kCodeLength);
                dialog.m_max = CutSurfaceText(s.GetCodeRangeTo(i), CSurfaceParams::kCodeLength);
                dialog.m_include = s.GetCodeRangeStatus(i) != 0 ? 0 : 1;
            }
            if (surfaceui::RunDialog(dialog) != wxID_OK) return;
            // Turns the dialog's choice back into a status: 0 (include) is stored as 1, anything
            // else as 0.
            const std::int32_t status = dialog.m_include == 0 ? 1 : 0;
            if (points) {
                s.SetPointRangeFrom(i, LeadingInteger(dialog.m_min));
                s.SetPointRangeTo(i, LeadingInteger(dialog.m_max));
                s.SetPointRangeStatus(i, status);
                Fill(kPoints);
            } else {
                s.SetCodeRangeFrom(i, CutSurfaceText(dialog.m_min, CSurfaceParams::kCodeLength));
                s.SetCodeRangeTo(i, CutSurfaceText(dialog.m_max, CSurfaceParams::kCodeLength));
                s.SetCodeRangeStatus(i, status);
                Fill(kCodes);
            }
            // Fill has just dropped the selection; restoring it lets the user edit the same range
            // again.
            Select(list, i, true);
            return;
        }
        // Reached for Edit only when nothing is selected in this list, and the loop then moves on
        // to the next one.
        if (!edit && (!selected.empty() || m_active[list])) {
            CSurfPointSelAddEdit dialog(this);
            dialog.m_pointNumbers = points;
            dialog.SetTitle(points ? "Add a Point Range" : "Add a Code Range");
            dialog.m_include = 0;
            if (surfaceui::RunDialog(dialog) != wxID_OK) return;
            const std::int32_t status = dialog.m_include == 0 ? 1 : 0;
            if (points) {
                s.AddPointRange(LeadingInteger(dialog.m_min), LeadingInteger(dialog.m_max), status,
                                false);
                SetLine(kPoints, m_lists[kPoints]->GetItemCount(), s.GetPointRangeCount() - 1);
            } else {
                s.AddCodeRange(CutSurfaceText(dialog.m_min, CSurfaceParams::kCodeLength),
                               CutSurfaceText(dialog.m_max, CSurfaceParams::kCodeLength), status,
                               false);
                SetLine(kCodes, m_lists[kCodes]->GetItemCount(), s.GetCodeRangeCount() - 1);
            }
            return;
        }
    }
}

void CSurfPointSelPge::OnRemove()
{
    if (!m_pCurrent) return;
    for (int list = kPoints; list <= kLayers; ++list) {
        std::vector<long> selected = SelectedLines(list);
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            const int i = static_cast<int>(*it);
            m_lists[list]->DeleteItem(*it);
            if (list == kPoints)
                m_pCurrent->RemovePointRange(i);
            else if (list == kCodes)
                m_pCurrent->RemoveCodeRange(i);
            else
                m_pCurrent->RemoveLayer(i);
        }
    }
}

// Takes a stored status, 1 to include and 0 to exclude, not the dialogs' reversed choice index. It
// works on the selected lines of all three lists.
void CSurfPointSelPge::SetSelectedStatus(int status)
{
    if (!m_pCurrent) return;
    for (int list = kPoints; list <= kLayers; ++list) {
        for (long line : SelectedLines(list)) {
            const int i = static_cast<int>(line);
            if (list == kPoints)
                m_pCurrent->SetPointRangeStatus(i, status);
            else if (list == kCodes)
                m_pCurrent->SetCodeRangeStatus(i, status);
            else
                m_pCurrent->SetLayerStatus(i, status);
            SetLine(list, line, i);
            // Keeps the line selected, so that Include and Exclude can be pressed in turn on the
            // same lines.
            Select(list, line, true);
        }
    }
}

// Empties all three collections and their lists at once, without asking. Each loop counts down, so
// a removal never shifts an entry still to be removed.
void CSurfPointSelPge::OnReset()
{
    if (!m_pCurrent) return;
    for (int i = m_pCurrent->GetPointRangeCount() - 1; i >= 0; --i) m_pCurrent->RemovePointRange(i);
    for (int i = m_pCurrent->GetCodeRangeCount() - 1; i >= 0; --i) m_pCurrent->RemoveCodeRange(i);
    for (int i = m_pCurrent->GetLayerCount() - 1; i >= 0; --i) m_pCurrent->RemoveLayer(i);
    for (auto* l : m_lists) l->DeleteAllItems();
}

void CSurfPointSelPge::OnSelectedPoints()
{
    if (!m_pCurrent) return;
    std::vector<std::int32_t> none;
    // Without a selection vector the call is still made, with an empty one. The ranges may be
    // different afterwards, so the lists are filled again from the surface.
    m_pCurrent->SetPointRangesFromSelection(m_pSelected ? *m_pSelected : none);
    FillAll();
}
