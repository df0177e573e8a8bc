// The Grid pane (1368): the numbers of the plan view's first grading grid in
// a property grid ("Design Properties"), the Reset button (1011: the grid's
// origin back to the centre of the job's points) and the View tick that
// decides whether the plan view draws its grids at all.
//
// The pane never keeps a grid of its own: the grid belongs to the active
// job's plan view, and the pane asks that view for its first grid whenever
// it reads or writes one, so a grid list that was reloaded or a job that
// closed leaves nothing dangling here.
#pragma once

#include <wx/panel.h>

#include <string>

#include "kit/ui/FrameInterfaces.h"

namespace kit {
class IPlanView;
}
struct CPlanGrid;
class wxAuiToolBar;
class wxButton;
class wxCheckBox;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxPGProperty;

namespace gridlp {
class CGrid;
}

namespace gridlpui {

class CGridParamsView : public wxPanel, public kit::IGridPane {
public:
    enum {
        IDC_RESET = 1011,
        IDC_VIEW = 1323,
        IDC_PROPERTIES = 2,
        IDR_TOOLBAR = 183,
        ID_EXPAND_ALL = 154,
        ID_SORT_ALPHABETIC = 151,
    };
    // The items of "Design Properties", in their order.
    enum Item { kXOrigin, kYOrigin, kBearing, kXDistance, kYDistance, kGridSize, kItemCount };
    static const char* ItemName(Item item);

    CGridParamsView(wxWindow* parent, wxWindowID id, const wxSize& size);
    ~CGridParamsView() override;

    // The frame's hand-over: shows the grid (the active plan view's first).
    void SetGrid(gridlp::CGrid* grid) override;
    bool GetShowGrid() const override { return m_showGrid != 0; }
    void SetShowGrid(int value) { m_showGrid = value; }

    // The grid the pane shows now: the active plan view's first grid, or
    // null (no job, no plan view or no grid).
    gridlp::CGrid* GetCurrentGrid() const;
    // Shows the active plan view's first grid again.
    void RefreshFromView();

    void CreatePropertyGrid();
    void AdjustLayout();

    // Reads all six items back into the grid (the property-changed handler).
    // False (and nothing changed) when an item does not hold a number; the
    // item then shows the grid's value again.
    bool ApplyItems(std::string* refused = nullptr);
    // The View tick's command.
    void OnViewTick();
    // The Reset button: false when there is no grid to move.
    bool OnReset();

    wxPropertyGrid* GetPropertyGrid() const { return m_grid; }
    wxPGProperty* GetItem(Item item) const { return m_items[item]; }
    wxCheckBox* GetViewCheck() const { return m_view; }
    wxButton* GetResetButton() const { return m_reset; }
    // The item's text.
    std::string ItemText(Item item) const;

    // The font scaling of the display modes (menu font height -> grid font).
    static int ScaledFontHeight(int menuFontHeight, int displayMode);

private:
    void OnPropertyChanged(wxPropertyGridEvent& event);
    void OnPropertyChanging(wxPropertyGridEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnShow(wxShowEvent& event);
    void SetPropListFont();
    void ShowValues(const gridlp::CGrid& grid);
    void RepaintActiveJob();
    kit::IPlanView* ActivePlanView() const;
    CPlanGrid* FirstEntry() const;

    wxButton* m_reset = nullptr;
    wxCheckBox* m_view = nullptr;
    wxAuiToolBar* m_toolbar = nullptr;
    wxPropertyGrid* m_grid = nullptr;
    wxPGProperty* m_items[kItemCount] = {};
    int m_buttonRowHeight = 25;
    int m_viewRowHeight = 25;
    int m_showGrid = 1;
    // What the items last showed, to see when the view's grid changed.
    std::string m_shown;
    bool m_applying = false;
};

}  // namespace gridlpui
