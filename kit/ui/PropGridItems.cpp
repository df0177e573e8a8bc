/*
 * Paints and drives property grid rows that look or react differently from the stock string row.
 * The coloured, progress and tick box rows return a shared renderer, which casts the property back
 * to its class and reads its public fields while painting. HookPropertyGridItems binds handlers to
 * a grid that pass selections, finished changes and name clicks on to the rows. A tick box row
 * remembers its value when selected and compares it after a change to decide whether to tick
 * itself and call its owner.
 */
#include "kit/ui/PropGridItems.h"

#include "kit/ui/Companions.h"

#include <wx/dc.h>
#include <wx/textctrl.h>

namespace {

// Takes over columns 0 and 1, the name and value cells. Other columns, and properties of another
// class, go to the default renderer.
class CProgressRenderer : public wxPGDefaultRenderer {
public:
    bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property,
                int column, int item, int flags) const override
    {
        auto* p = dynamic_cast<CPropertyGridProgress*>(property);
        if (!p || column > 1)
            return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item, flags);
        dc.SetPen(*wxTRANSPARENT_PEN);
        if (column == 0) {
            const wxRect inner = wxRect(rect).Deflate(1);
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(inner);
            if (p->m_nLabel > 0) {
                dc.SetTextForeground(*wxBLACK);
                dc.DrawLabel(wxString::Format("%d", p->m_nLabel), inner,
                             wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
            }
            return true;
        }
        // The same inset as in BarRect, so that the white trough and the bar over it line up;
        // change the two together. A cell 107 wide and 24 high gets a trough of 100 by 20.
        wxRect inset(rect.x + 5, rect.y + 2, rect.width - 7, rect.height - 4);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(inset);
        dc.SetBrush(wxBrush(CPropertyGridProgress::BarColour(p->m_nPercentage)));
        const wxRect bar = CPropertyGridProgress::BarRect(rect, p->m_nPercentage);
        if (bar.width > 0) dc.DrawRectangle(bar);
        return true;
    }
};

class CTickRenderer : public wxPGDefaultRenderer {
public:
    bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property,
                int column, int item, int flags) const override
    {
        auto* p = dynamic_cast<CPropertyGridTickBox*>(property);
        if (!p || column != 0)
            return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item, flags);
        dc.SetPen(*wxTRANSPARENT_PEN);
        // The flags are not looked at here, so the name cell keeps its tick colour when the row is
        // selected.
        dc.SetBrush(wxBrush(CPropertyGridTickBox::NameColour(p->m_bTicked)));
        dc.DrawRectangle(rect);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawLabel(p->GetLabel(), wxRect(rect).Deflate(2, 0),
                     wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
        return true;
    }
};

class CColorRenderer : public wxPGDefaultRenderer {
public:
    bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property,
                int column, int item, int flags) const override
    {
        auto* p = dynamic_cast<CPropertyGridColorProperty*>(property);
        if (!p || column > 1)
            return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item, flags);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(p->m_colour));
        dc.DrawRectangle(rect);
        dc.SetTextForeground(*wxBLACK);
        const wxString text = column == 0 ? p->GetLabel() : p->GetValueAsString();
        dc.DrawLabel(text, wxRect(rect).Deflate(3, 0), wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        return true;
    }
};

// Cell renderers are reference counted and delete themselves when the count reaches zero. The
// reference from new is kept here for good, so a grid releasing its own can't destroy the shared
// renderer.
CColorRenderer& ColorRenderer()
{
    static CColorRenderer* renderer = new CColorRenderer;
    return *renderer;
}

CProgressRenderer& ProgressRenderer()
{
    static CProgressRenderer* renderer = new CProgressRenderer;
    return *renderer;
}

CTickRenderer& TickRenderer()
{
    static CTickRenderer* renderer = new CTickRenderer;
    return *renderer;
}

// Does nothing when no editor is open or the editor is not a text box, since the cast then gives
// null.
void SelectEditorText(wxPropertyGrid* grid)
{
    if (auto* text = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl())) text->SelectAll();
}

}  // namespace

CMyPropertyGridProperty::CMyPropertyGridProperty(const wxString& name, const wxString& value)
    : wxStringProperty(name, wxPG_LABEL, value)
{
}

bool CMyPropertyGridProperty::OnClickValue(wxPropertyGrid* grid)
{
    SelectEditorText(grid);
    kit::ShowKeyboard(grid);
    return true;
}

CPropertyGridColorProperty::CPropertyGridColorProperty(const wxColour& colour, const wxString& name,
                                                       const wxString& value)
    : wxStringProperty(name, wxPG_LABEL, value), m_colour(colour)
{
    // Stops the user from editing; code can still set the value.
    ChangeFlag(wxPG_PROP_READONLY, true);
}

wxPGCellRenderer* CPropertyGridColorProperty::GetCellRenderer(int) const
{
    return &ColorRenderer();
}

CPropertyGridProgress::CPropertyGridProgress(const wxString& name, const wxString& value)
    : wxStringProperty(name, wxPG_LABEL, value)
{
    ChangeFlag(wxPG_PROP_READONLY, true);
}

wxPGCellRenderer* CPropertyGridProgress::GetCellRenderer(int) const
{
    return &ProgressRenderer();
}

// Scales the inset width with integer arithmetic, rounding down: a cell 57 wide leaves 50, and 33
// percent of that is 16. The percentage is not clamped, so callers keep it from 0 to 100. A cell
// of 7 pixels or less gives no positive width, and the renderer then draws no bar.
wxRect CPropertyGridProgress::BarRect(const wxRect& cell, int percentage)
{
    wxRect inset(cell.x + 5, cell.y + 2, cell.width - 7, cell.height - 4);
    inset.width = inset.width * percentage / 100;
    return inset;
}

// The limits belong to the higher band: 19 is red, 20 and 39 are orange, 40 is green.
wxColour CPropertyGridProgress::BarColour(int percentage)
{
    if (percentage < 20) return wxColour(255, 0, 0);
    if (percentage < 40) return wxColour(255, 165, 0);
    return wxColour(0, 255, 0);
}

CPropertyGridTickBox::CPropertyGridTickBox(std::function<void()> owner, const wxString& name,
                                           const wxString& value)
    : wxStringProperty(name, wxPG_LABEL, value), m_owner(std::move(owner))
{
}

wxPGCellRenderer* CPropertyGridTickBox::GetCellRenderer(int column) const
{
    // Just the name cell is painted specially; the value cell keeps the stock look.
    if (column == 0) return &TickRenderer();
    return wxStringProperty::GetCellRenderer(column);
}

wxColour CPropertyGridTickBox::NameColour(bool ticked)
{
    return ticked ? wxColour(180, 255, 180) : wxColour(255, 180, 180);
}

// The tick flips before the owner is called, so the owner sees the new state. The editor and row
// are refreshed afterwards, which also shows anything the owner changed in this row. A row not yet
// in a grid has no grid to repaint.
void CPropertyGridTickBox::OnClickName()
{
    m_bTicked = !m_bTicked;
    if (m_owner) m_owner();
    RefreshEditor();
    if (GetGrid()) GetGrid()->RefreshProperty(this);
}

void CPropertyGridTickBox::OnEdit()
{
    m_strValueAtEdit = GetValueAsString();
}

// A changed value ticks the row, whatever its tick was. The new value then becomes the one to
// compare with, so later edits without a new selection count too: from 5 to 6 tells the owner, and
// back to 5 tells it again.
void CPropertyGridTickBox::OnEndEdit()
{
    if (GetValueAsString() == m_strValueAtEdit) return;
    m_bTicked = true;
    m_strValueAtEdit = GetValueAsString();
    if (m_owner) m_owner();
    if (GetGrid()) GetGrid()->RefreshProperty(this);
}

void kit::HookPropertyGridItems(wxPropertyGrid* grid)
{
    grid->Bind(wxEVT_PG_SELECTED, [grid](wxPropertyGridEvent& event) {
        event.Skip();
        wxPGProperty* p = event.GetProperty();
        if (auto* tick = dynamic_cast<CPropertyGridTickBox*>(p)) tick->OnEdit();
        // The text is selected after the current event has been handled, so that the grid's own
        // handling of the click does not come after it.
        if (dynamic_cast<CMyPropertyGridProperty*>(p) || dynamic_cast<CPropertyGridTickBox*>(p))
            grid->CallAfter([grid, p] {
                // The selection may have moved on by now. Comparing the pointer first means that p
                // is not followed unless it is still the selected row.
                if (grid->GetSelection() != p) return;
                if (auto* my = dynamic_cast<CMyPropertyGridProperty*>(p))
                    my->OnClickValue(grid);
                else
                    SelectEditorText(grid);
            });
    });
    grid->Bind(wxEVT_PG_CHANGED, [](wxPropertyGridEvent& event) {
        event.Skip();
        if (auto* tick = dynamic_cast<CPropertyGridTickBox*>(event.GetProperty()))
            tick->OnEndEdit();
    });
    grid->Bind(wxEVT_LEFT_DOWN, [grid](wxMouseEvent& event) {
        // Skipping lets the grid handle the click as well; without it, the press would not select
        // rows or move the splitter.
        event.Skip();
        const wxPropertyGridHitTestResult hit = grid->HitTest(event.GetPosition());
        if (hit.GetColumn() == 0)
            if (auto* tick = dynamic_cast<CPropertyGridTickBox*>(hit.GetProperty()))
                tick->OnClickName();
    });
}
