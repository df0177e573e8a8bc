/*
 * Shows the computed figures of the active job's field as three groups of read-only rows and keeps
 * them current by comparing texts. On idle, while the pane is visible, the figures are computed
 * again and joined into a signature; if it differs from m_shown, ShowResults rebuilds the rows and
 * stores the new one. Sizing and showing the pane lead to ShowResults without that comparison. The
 * grid and its groups are made once in the constructor, and later calls only relabel and refill
 * them.
 */
#include "gridlp/ui/ResultsParamsView.h"

#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include "document/ui/BrantlowDocument.h"
#include "fields/FieldJobPart.h"
#include "gridlp/ui/GridParamsView.h"
#include "platform/Settings.h"
#include "kit/DisplayModes.h"
#include "kit/ui/FrameServices.h"

using kit::kDesktopMode;

namespace gridlpui {

namespace {

// The counter starts at 0 on each call, giving names such as "cutfill.0" and "cutfill.1". They are
// unique only if the group was emptied first, as ShowResults does.
void Fill(wxPropertyGrid* grid, wxPGProperty* group, const std::vector<gridlp::ResultsRow>& rows,
          bool coloured)
{
    int k = 0;
    for (const gridlp::ResultsRow& row : rows) {
        // Labels repeat (a total equal to its one section, "Sect 1" in two
        // groups): the names the grid keys its items by do not.
        auto* item = new wxStringProperty(wxString::FromUTF8(row.name),
                                          wxString::Format("%s.%d", group->GetName(), k++),
                                          wxString::FromUTF8(row.value));
        item->SetHelpString(wxString::FromUTF8(row.description));
        // The grid owns the item from here on, and DeleteChildren later destroys it.
        grid->AppendIn(group, item);
        item->ChangeFlag(wxPG_PROP_READONLY, true);
        if (coloured) {
            const unsigned char c =
                row.total ? CResultsParamsView::kGrey : CResultsParamsView::kWhite;
            item->SetBackgroundColour(wxColour(c, c, c), wxPG_RECURSE);
        }
    }
}

}  // namespace

// Joins the group label and each row's name and value, so a label "G" with one row "Sect 1" of
// value 120 gives "G|Sect 1=120". Descriptions and total flags are left out and do not cause a
// rebuild by themselves.
std::string CResultsParamsView::SignatureOf(const gridlp::ResultsFigures& f)
{
    std::string s = f.perAreaGroup;
    for (const auto* rows : {&f.cutFill, &f.perArea, &f.ratios})
        for (const gridlp::ResultsRow& r : *rows) s += "|" + r.name + "=" + r.value;
    return s;
}

std::string CResultsParamsView::Signature(CBrantlowDocument* doc) const
{
    if (!doc) {
        // Returning m_shown means "unchanged" to the idle handler. Hidden panes, missing jobs and
        // missing fields all answer this way, since ShowResults could not update m_shown for them
        // and the idle comparison would fail again each time.
        if (!IsShownOnScreen()) return m_shown;
        kit::IFrameServices* frame = kit::GetFrameServices();
        doc = frame ? frame->GetActiveJob() : nullptr;
    }
    CField* field = doc ? fields::GetField(doc->GetJob()) : nullptr;
    if (!field) return m_shown;
    return SignatureOf(gridlp::ComputeResultsFigures(*field, doc->GetJob().m_nLengthUnit2));
}

CResultsParamsView::CResultsParamsView(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxNO_BORDER)
{
    SetBackgroundColour(*wxWHITE);
    m_grid = new wxPropertyGrid(this, IDC_PROPERTIES, wxDefaultPosition, wxDefaultSize,
                                wxPG_DEFAULT_STYLE | wxPG_BOLD_MODIFIED);
    // The grid and its groups must exist before the handlers below are bound, as these use them
    // without a check.
    CreatePropertyGrid();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        AdjustLayout();
        e.Skip();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_grid->SetFocus(); });
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (e.IsShown()) ShowResults();
        e.Skip();
    });
    // The grading commands change the field's results: the figures follow.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        // After a rebuild m_shown equals the new signature, so the next idle event finds no
        // difference until a figure changes.
        if (IsShownOnScreen() && Signature(nullptr) != m_shown) ShowResults();
    });
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
        SetPropListFont();
        e.Skip();
    });
    AdjustLayout();
}

void CResultsParamsView::SetPropListFont()
{
    // Scaling starts from the system font on every call, not from the grid's present font, so
    // repeated calls do not enlarge it step by step.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const int mode = platform::CurrentSettings().GetInt("Options", "Display", kDesktopMode);
    const int height = font.GetPixelSize().GetHeight();
    if (height > 0) font.SetPixelSize(wxSize(0, CGridParamsView::ScaledFontHeight(height, mode)));
    m_grid->SetFont(font);
}

// Meant to run once, since another call would append the three groups again. The second group's
// label is provisional and is replaced by ShowResults, while its name "volumeperarea" stays and
// prefixes its rows' names.
void CResultsParamsView::CreatePropertyGrid()
{
    SetPropListFont();
    m_cutFill = m_grid->Append(new wxPropertyCategory(gridlp::kCutFillGroup, "cutfill"));
    m_perArea = m_grid->Append(
        new wxPropertyCategory(m_imperial ? "Yds**3 Hectare" : "M**3 Hectare", "volumeperarea"));
    m_ratios = m_grid->Append(new wxPropertyCategory(gridlp::kActualCutFillGroup, "actualcutfill"));
}

void CResultsParamsView::AdjustLayout()
{
    if (!m_grid) return;
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
        top && top->IsIconized())
        return;
    const wxSize client = GetClientSize();
    m_grid->Show();
    // The lower bound keeps the height from going negative: a client height of 10 with 30 reserved
    // would give 0, not -20.
    m_grid->SetSize(0, 0, client.x, std::max(0, client.y - m_reservedHeight));
    ShowResults();
    m_grid->SetSize(0, 0, client.x, client.y);
}

// A document passed in is shown even while the pane is hidden. Without a job or field the old rows
// and signature stay.
void CResultsParamsView::ShowResults(CBrantlowDocument* doc)
{
    if (!doc) {
        // The frame is asked only once it is up (not while it is being made).
        if (!IsShownOnScreen()) return;
        kit::IFrameServices* frame = kit::GetFrameServices();
        doc = frame ? frame->GetActiveJob() : nullptr;
    }
    if (!doc) return;
    CBrantlowDoc& job = doc->GetJob();
    CField* field = fields::GetField(job);
    if (!field) return;
    const gridlp::ResultsFigures figures =
        gridlp::ComputeResultsFigures(*field, job.m_nLengthUnit2);
    m_imperial = figures.imperial;
    // The signature comes from the same figures as the rows below, so what is compared on idle is
    // what is shown.
    m_shown = SignatureOf(figures);

    m_grid->Freeze();
    m_perArea->SetLabel(wxString::FromUTF8(figures.perAreaGroup));
    // Row pointers obtained earlier are invalid after this, but the three group pointers remain
    // good.
    for (wxPGProperty* group : {m_cutFill, m_perArea, m_ratios}) group->DeleteChildren();
    Fill(m_grid, m_cutFill, figures.cutFill, true);
    Fill(m_grid, m_perArea, figures.perArea, false);
    Fill(m_grid, m_ratios, figures.ratios, false);
    // Closing and reopening leaves every group expanded, even one the user had collapsed.
    for (wxPGProperty* group : {m_cutFill, m_perArea, m_ratios}) m_grid->Collapse(group);
    for (wxPGProperty* group : {m_cutFill, m_perArea, m_ratios}) m_grid->Expand(group);
    m_grid->Thaw();
    // The names are figures too: the splitter leaves room for them.
    m_grid->SetSplitterLeft(true);
    m_grid->RefreshGrid();
    m_grid->Refresh(true);
    m_grid->Update();
    m_grid->EnsureVisible(m_cutFill);
}

}  // namespace gridlpui
