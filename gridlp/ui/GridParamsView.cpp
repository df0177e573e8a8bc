/*
 * Shows the first grading grid of the active job's plan view as six editable items and carries
 * edits back to it. Each access walks from the frame to the active job, its first plan view and
 * entry 0 of that view's list; a gap anywhere gives null, which the handlers test. Edits pass a
 * check before they are taken, then go into the grid, from there into the list entry, and end in a
 * repaint of the job's views. The other way round, idle events compare the grid with what was last
 * shown and refill the items when they differ.
 */
#include "gridlp/ui/GridParamsView.h"

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/ui/GridHooks.h"
#include "planview/PlanViewProfile.h"
#include "kit/ui/PlanView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/DisplayModes.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/NumberBoxes.h"
#include "shell/FrameRules.h"
#include "kit/ui/PropertyCells.h"

using kit::kDesktopMode;
using kit::StatusBarFontHeight;

namespace gridlpui {

namespace {

// One row for each item, indexed by CGridParamsView::Item.
struct ItemInfo {
    const char* name;
    const char* initial;
    const char* description;
};

// The rows must keep the order of the enum, and a row left out would leave null texts. The initial
// texts show only until a grid's values replace them.
constexpr ItemInfo kItems[CGridParamsView::kItemCount] = {
    {"X Origin", "0.0", "X Coordinates of grid Origin."},
    {"Y Origin", "0.0", "Y Coordinates of grid origin."},
    {"Bear dec degs", "90.0", "Bearing of the X axis."},
    {"X Distance", "0", "Distance along X axis."},
    {"Y Distance", "0", "Distance along Y axis."},
    {"Grid Size", "10.000", "Grid Size"},
};

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The grid's value of an item, as the item shows it.
std::string ValueText(const gridlp::CGrid& g, CGridParamsView::Item item)
{
    switch (item) {
    case CGridParamsView::kXOrigin:
        return Format("%.3f", g.m_originX);
    case CGridParamsView::kYOrigin:
        return Format("%.3f", g.m_originY);
    case CGridParamsView::kBearing:
        return Format("%.4f", g.m_xBearing);
    case CGridParamsView::kXDistance:
        return Format("%.3f", g.m_extentX);
    case CGridParamsView::kYDistance:
        return Format("%.3f", g.m_extentY);
    case CGridParamsView::kGridSize:
        // One number stands for both cell sides, as ApplyItems gives X and Y the same size.
        return Format("%.3f", g.m_cellX);
    default:
        return {};
    }
}

// Joins the six shown texts, so grids count as equal when they look equal: an X origin moving from
// 5.0001 to 5.0002 stays "5.000|" and causes no refill.
std::string Signature(const gridlp::CGrid& g)
{
    std::string s;
    for (int i = 0; i < CGridParamsView::kItemCount; ++i)
        s += ValueText(g, static_cast<CGridParamsView::Item>(i)) + "|";
    return s;
}

bool ParseNumber(const std::string& text, double& value)
{
    // On failure the caller's value is left untouched.
    const std::optional<double> v = kit::ParseNumber(text);
    if (v) value = *v;
    return v.has_value();
}

}  // namespace

const char* CGridParamsView::ItemName(Item item)
{
    return kItems[item].name;
}

int CGridParamsView::ScaledFontHeight(int menuFontHeight, int displayMode)
{
    return StatusBarFontHeight(menuFontHeight, displayMode);
}

CGridParamsView::CGridParamsView(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxNO_BORDER)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_reset = new wxButton(this, IDC_RESET, "Reset");
    m_view = new wxCheckBox(this, IDC_VIEW, "View");
    m_view->SetValue(m_showGrid != 0);
    m_buttonRowHeight = m_viewRowHeight = 25;

    m_toolbar = new wxAuiToolBar(this, IDR_TOOLBAR, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT);
    m_toolbar->AddTool(ID_EXPAND_ALL, "Expand", wxArtProvider::GetBitmap(wxART_PLUS, wxART_TOOLBAR),
                       "Expand all");
    m_toolbar->AddTool(ID_SORT_ALPHABETIC, "Alphabetical",
                       wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_TOOLBAR), "Alphabetical",
                       wxITEM_CHECK);
    m_toolbar->Realize();

    m_grid = new kit::CCheckedPropertyGrid(this, IDC_PROPERTIES, wxDefaultPosition, wxDefaultSize,
                                           wxPG_DEFAULT_STYLE | wxPG_BOLD_MODIFIED);
    CreatePropertyGrid();

    // Reset (1011): the first grid's origin goes to the centre of the job's
    // points; the other values stay. The pane answers it itself, as the plan
    // view's grids are the grid subsystem's.
    m_reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); });
    // Asked again on UI updates, so the button follows the grid list without anyone having to tell
    // the pane.
    m_reset->Bind(wxEVT_UPDATE_UI,
                  [this](wxUpdateUIEvent& e) { e.Enable(FirstEntry() != nullptr); });
    m_view->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnViewTick(); });
    m_toolbar->Bind(
        wxEVT_TOOL, [this](wxCommandEvent&) { m_grid->ExpandAll(); }, ID_EXPAND_ALL);
    m_toolbar->Bind(
        wxEVT_TOOL,
        [this](wxCommandEvent&) {
            // Clearing the sort flag does not bring the old order back, so the items are thrown
            // away and made again in enum order. Clear deletes the properties that m_items points
            // to; CreatePropertyGrid must refill the array before RefreshFromView writes through
            // it.
            if (m_grid->HasFlag(wxPG_AUTO_SORT)) {
                m_grid->SetWindowStyleFlag(m_grid->GetWindowStyleFlag() & ~wxPG_AUTO_SORT);
                m_grid->Clear();
                CreatePropertyGrid();
                RefreshFromView();
            } else {
                m_grid->SetWindowStyleFlag(m_grid->GetWindowStyleFlag() | wxPG_AUTO_SORT);
                m_grid->Sort();
            }
            // The tick is taken from the flag itself, so button and order cannot disagree.
            m_toolbar->ToggleTool(ID_SORT_ALPHABETIC, m_grid->HasFlag(wxPG_AUTO_SORT));
            m_toolbar->Refresh();
        },
        ID_SORT_ALPHABETIC);
    // CHANGING comes before the new value is taken and can refuse it; CHANGED comes afterwards,
    // when the items can be read.
    m_grid->Bind(wxEVT_PG_CHANGING, &CGridParamsView::OnPropertyChanging, this);
    m_grid->Bind(wxEVT_PG_CHANGED, &CGridParamsView::OnPropertyChanged, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        AdjustLayout();
        e.Skip();
    });
    // Focus given to the panel itself is passed on, so that keys reach the items.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_grid->SetFocus(); });
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
        SetPropListFont();
        e.Skip();
    });
    Bind(wxEVT_IDLE, &CGridParamsView::OnIdle, this);
    AdjustLayout();
}

CGridParamsView::~CGridParamsView() = default;

void CGridParamsView::CreatePropertyGrid()
{
    SetPropListFont();
    auto* group = new wxPropertyCategory("Design Properties");
    m_grid->Append(group);
    for (int i = 0; i < kItemCount; ++i) {
        // The items hold plain text; whether it is a number is checked by the handlers, not by the
        // property type.
        auto* item = new wxStringProperty(kItems[i].name, wxPG_LABEL, kItems[i].initial);
        item->SetHelpString(kItems[i].description);
        // The property grid owns the item from here on; m_items only points to it.
        m_grid->AppendIn(group, item);
        m_items[i] = item;
    }
    // An empty text never equals a signature, which has at least its six bars, so the next idle
    // pass fills the new items from the grid.
    m_shown.clear();
}

void CGridParamsView::SetPropListFont()
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // Read at each call, so a changed display mode shows once the items are rebuilt or the system
    // colours change.
    const int mode = platform::CurrentSettings().GetInt("Options", "Display", kDesktopMode);
    const int height = font.GetPixelSize().GetHeight();
    // Width 0 lets wx pick the width that suits the height. Without a usable height there is
    // nothing to scale, and the system font stays as it is.
    if (height > 0) font.SetPixelSize(wxSize(0, ScaledFontHeight(height, mode)));
    m_grid->SetFont(font);
    m_reset->SetFont(font);
}

void CGridParamsView::AdjustLayout()
{
    // The property grid is the last child the constructor makes, so this test covers the other
    // children too.
    if (!m_grid) return;
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
        top && top->IsIconized())
        return;
    const wxSize client = GetClientSize();
    const int h1 = m_buttonRowHeight, h2 = m_viewRowHeight;
    const int t = m_toolbar->GetBestSize().GetHeight();
    m_reset->SetSize(0, 0, client.x, h1);
    m_view->SetSize(0, h1, client.x, h2);
    m_toolbar->SetSize(0, h1 + h2, client.x, t);
    // The property grid gets what the fixed rows leave: with a client height of 300 and a toolbar
    // of 30 it starts at 25 + 25 + 30 = 80 and is 220 high. In a pane shorter than the rows the
    // height stops at 0 instead of going negative.
    m_grid->SetSize(0, h1 + h2 + t, client.x, std::max(0, client.y - h1 - h2 - t));
}

kit::IPlanView* CGridParamsView::ActivePlanView() const
{
    kit::IFrameServices* frame = kit::GetFrameServices();
    CBrantlowDocument* doc = frame ? frame->GetActiveJob() : nullptr;
    if (!doc) return nullptr;
    // A job's views may be of several kinds; the first one that is a plan view counts, even when
    // the job has more.
    for (wxView* view : doc->GetViewsVector())
        if (auto* plan = dynamic_cast<kit::IPlanView*>(view)) return plan;
    return nullptr;
}

CPlanGrid* CGridParamsView::FirstEntry() const
{
    kit::IPlanView* view = ActivePlanView();
    if (!view || view->GetGridList().GetCount() == 0) return nullptr;
    // Points into the view's own list, so callers fetch it anew for each task instead of keeping
    // it.
    return &view->GetGridList().GetAt(0);
}

gridlp::CGrid* CGridParamsView::GetCurrentGrid() const
{
    CPlanGrid* entry = FirstEntry();
    return entry ? &gridlp::GridOf(*entry) : nullptr;
}

void CGridParamsView::ShowValues(const gridlp::CGrid& grid)
{
    // SetPropertyValue sends no change event, so filling the items does not run OnPropertyChanged.
    for (int i = 0; i < kItemCount; ++i)
        m_grid->SetPropertyValue(m_items[i], wxString(ValueText(grid, static_cast<Item>(i))));
    // Remembered so that the next idle pass finds nothing new.
    m_shown = Signature(grid);
}

void CGridParamsView::SetGrid(gridlp::CGrid* grid)
{
    // A null grid leaves the items showing what they showed before.
    if (grid) ShowValues(*grid);
}

void CGridParamsView::RefreshFromView()
{
    if (gridlp::CGrid* grid = GetCurrentGrid()) ShowValues(*grid);
}

std::string CGridParamsView::ItemText(Item item) const
{
    return m_items[item] ? m_items[item]->GetValueAsString().utf8_string() : std::string();
}

bool CGridParamsView::ApplyItems(std::string* refused)
{
    CPlanGrid* entry = FirstEntry();
    if (!entry) return false;
    gridlp::CGrid& grid = gridlp::GridOf(*entry);
    double values[kItemCount];
    bool ok = true;
    for (int i = 0; i < kItemCount; ++i) {
        double v = 0.0;
        const bool number = ParseNumber(ItemText(static_cast<Item>(i)), v);
        const bool usable = number && (i != kGridSize || v >= gridlp::CGrid::kMinCellSize);
        if (!usable) {
            // Refused: the item shows the grid's value again.
            if (refused && refused->empty()) refused->assign(kItems[i].name);
            m_grid->SetPropertyValue(m_items[i], wxString(ValueText(grid, static_cast<Item>(i))));
            ok = false;
            values[i] = 0.0;
            continue;
        }
        values[i] = v;
    }
    auto take = [&](Item item, double& member) {
        double v = 0.0;
        if (ParseNumber(ItemText(item), v) &&
            (item != kGridSize || v >= gridlp::CGrid::kMinCellSize))
            member = values[item];
    };
    take(kXOrigin, grid.m_originX);
    take(kYOrigin, grid.m_originY);
    take(kBearing, grid.m_xBearing);
    take(kXDistance, grid.m_extentX);
    take(kYDistance, grid.m_extentY);
    double cell = grid.m_cellX;
    take(kGridSize, cell);
    // The pane offers a single size, so cells edited here are always square.
    grid.m_cellX = grid.m_cellY = cell;
    // The list saves the entry's layout, not the grid's, so the edit must be copied there.
    gridlp::SyncPlanGrid(*entry);
    // Recorded without refilling the items, so the user's own spelling stays: a typed 12.5 is not
    // turned into 12.500 by the idle pass.
    m_shown = Signature(grid);
    return ok;
}

void CGridParamsView::OnPropertyChanging(wxPropertyGridEvent& event)
{
    // Text that is not a number (or a grid size below 0.01) is not taken:
    // the cell stays in editing and the user is told why.
    for (int i = 0; i < kItemCount; ++i)
        if (event.GetProperty() == m_items[i]) {
            const std::string field = wxString(kItems[i].name).Lower().utf8_string();
            // Uses the same constant as ApplyItems, so both stages agree on the smallest cell.
            const kit::NumberRange range =
                i == kGridSize ? kit::Between(gridlp::CGrid::kMinCellSize, kit::kNoValueLimit)
                               : kit::kAnyNumber;
            kit::RefuseUnlessNumber(event, field, range);
        }
}

void CGridParamsView::OnPropertyChanged(wxPropertyGridEvent&)
{
    if (m_applying) return;
    // Holds off a nested call while the items are being applied. It also covers the message box
    // below, whose event loop lets idle events through: OnIdle does nothing while this is set.
    m_applying = true;
    std::string refused;
    const bool any = FirstEntry() != nullptr;
    if (any && !ApplyItems(&refused) && !refused.empty())
        platform::CurrentPrompt().Message("\"" + refused +
                                          "\" takes a number (a Grid Size of at least 0.01); "
                                          "the grid keeps its value.");
    m_applying = false;
    RepaintActiveJob();
}

bool CGridParamsView::OnReset()
{
    CPlanGrid* entry = FirstEntry();
    kit::IPlanView* view = ActivePlanView();
    if (!entry || !view || !view->GetJob()) return false;
    const CPointDatabase& points = view->GetJob()->m_points;
    gridlp::CGrid& grid = gridlp::GridOf(*entry);
    // The middle of the points' bounding box, not their average: X from 100 to 300 gives 200
    // however the points are spread.
    grid.m_originX = (points.GetMinX() + points.GetMaxX()) / 2;
    grid.m_originY = (points.GetMinY() + points.GetMaxY()) / 2;
    gridlp::SyncPlanGrid(*entry);
    // Shown at once instead of waiting for the idle pass.
    ShowValues(grid);
    RepaintActiveJob();
    return true;
}

void CGridParamsView::OnViewTick()
{
    // Flips the member and then sets the box to match, instead of reading the box, so a call from
    // code acts like a click. A value other than 1, which SetShowGrid accepts, becomes 1.
    m_showGrid = m_showGrid == 1 ? 0 : 1;
    m_view->SetValue(m_showGrid != 0);
    RepaintActiveJob();
}

void CGridParamsView::RepaintActiveJob()
{
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (CBrantlowDocument* doc = frame ? frame->GetActiveJob() : nullptr) doc->UpdateAllViews();
}

void CGridParamsView::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // The view's grid may have moved (a drag, a reset, a reload): show it
    // again, unless the user is typing into an item.
    if (m_applying || m_grid->GetEditorControl()) return;
    gridlp::CGrid* grid = GetCurrentGrid();
    // The items are written only on a difference, so idle passes cost six formatted numbers and no
    // redrawing.
    if (grid && Signature(*grid) != m_shown) ShowValues(*grid);
}

}  // namespace gridlpui
