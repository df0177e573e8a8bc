/*
 * Keeps a property grid in step with the current drain of the active job. Idle-time checks notice
 * when the job, drain, name or pipe has changed and refill the rows; an edit goes the other way,
 * reading the whole grid into one set of constraints and storing it in the drain. The drain last
 * filled from is remembered, and a write is dropped when it is no longer the current one. Run
 * bypasses the drain and hands the grid's values straight to the open profile view. An installed
 * pair of functions lets the pipe network replace the minimum height shown.
 */
#include "drains/ui/DrainProfilePane.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/settings.h>

#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainGradeRun.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "drains/ui/DrainProfileView.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/PropGridItems.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace drainsui {

namespace {

using drains::CDrain;
using drains::IsMissing;
using drains::kNoValue;

constexpr int kMargin = 5;
constexpr int kButton = 30;

// A missing value becomes empty text, which ReadValue turns back into kNoValue, so blanks survive
// a round trip. Others are rounded: 1.23456 shows as 1.235 and is read back as 1.235.
wxString Number(double v)
{
    return IsMissing(v) ? wxString() : wxString::Format("%.3f", v);
}

// An empty value is no value; other text reads as C's atof reads it.
double ReadValue(const wxPGProperty* p)
{
    if (!p) return kNoValue;
    // Stripped first, so a row holding only blanks counts as empty instead of reading as 0.
    const wxString text = p->GetValueAsString().Strip(wxString::both);
    if (text.empty()) return kNoValue;
    // "2.5 m" gives 2.5 and "abc" gives 0, with no error raised.
    return std::atof(text.utf8_string().c_str());
}

// A static inside the function is built on first use, so the source can be installed at any point
// of the start-up.
CurrentPipeOutlet& PipeOutlet()
{
    static CurrentPipeOutlet source;
    return source;
}

// 0 stands for no job, no installed source and no current pipe alike.
std::uint64_t CurrentPipeOf(CBrantlowDoc* job)
{
    const CurrentPipeOutlet& source = PipeOutlet();
    return job && source.currentPipe ? source.currentPipe(*job) : 0;
}

}  // namespace

void SetCurrentPipeOutlet(CurrentPipeOutlet source)
{
    PipeOutlet() = std::move(source);
}

// The grid must exist before InitPropList fills it, and all three controls before AdjustLayout
// places them. The handlers are bound last, when there is something for them to act on.
CDrainProfileParamsView::CDrainProfileParamsView(wxWindow* parent, wxWindowID id,
                                                 const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size)
{
    SetBackgroundColour(*wxWHITE);
    // Window ids stay below 32767: the command numbers name the controls only.
    m_pRun = new wxButton(this, wxID_ANY, "Run");
    m_pRun->SetDefault();
    m_pLock = new wxCheckBox(this, IDC_LOCK, "Lock");
    m_pGrid = new wxPropertyGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxPG_DEFAULT_STYLE | wxPG_BOLD_MODIFIED);
    kit::HookPropertyGridItems(m_pGrid);
    InitPropList();
    AdjustLayout();

    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        AdjustLayout();
    });
    // OnRun and OnLock are virtual and called through this, so a derived pane's overrides answer
    // these bindings without binding again.
    m_pRun->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRun(); });
    // Run waits while a drain's design is solving.
    m_pRun->Bind(wxEVT_UPDATE_UI,
                 [](wxUpdateUIEvent& e) { e.Enable(!drains::DrainGradeLpRun().IsGoing()); });
    m_pLock->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnLock(); });
    m_pGrid->Bind(wxEVT_PG_CHANGED, &CDrainProfileParamsView::OnGridChanged, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
        e.Skip();
        SetPropListFont();
    });
    // Update events of child controls travel up to the panel as well; the test on the event's
    // object keeps them from repeating the check.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        e.Skip();
        if (e.GetEventObject() == this) FollowActiveDrain();
    });
    Bind(wxEVT_SHOW, [](wxShowEvent& e) {
        e.Skip();
        if (e.IsShown())
            if (kit::IFrameServices* frame = kit::GetFrameServices()) frame->SetActivePane(3);
    });
}

CDrainProfileParamsView::~CDrainProfileParamsView() = default;

// Clear destroys the old properties, so each row pointer must be assigned again here before
// anything reads it.
void CDrainProfileParamsView::InitPropList()
{
    SetPropListFont();
    m_pGrid->Clear();
    auto owner = [this] { OnPropertyChanged(); };
    // The group is looked up when tick is called, not when it is defined, so m_pGroupConstraints
    // has to be appended before the first tick row.
    auto tick = [&](const char* name, const char* value, const char* help) {
        auto* p = new CPropertyGridTickBox(owner, name, value);
        p->SetHelpString(help);
        m_pGroupConstraints->AppendChild(p);
        return p;
    };
    auto* design = m_pGrid->Append(new wxPropertyCategory("Design Properties"));
    wxPGChoices types;
    // The order gives Natural the value 0 and Design 1, which ShowConstraints sets by number.
    // ReadGrid compares the captions as text, so a change of wording must be made there too.
    types.Add("Natural");
    types.Add("Design");
    m_pType = design->AppendChild(new wxEnumProperty("Type", wxPG_LABEL, types, 0));
    m_pType->SetHelpString("One of: Natural, Design");
    m_pDist = design->AppendChild(new wxStringProperty("Dist", wxPG_LABEL, "5.0"));
    m_pDist->SetHelpString("Distance Along Alignment.");
    m_pGroupConstraints = m_pGrid->Append(new wxPropertyCategory("Design Constraints"));
    m_pMinDepth = tick("Min Depth", "0.0", "Minimum depth of drain");
    m_pDepth = tick("Depth", "0.0", "Ideal depth of drain");
    m_pMaxDepth = tick("Max Depth", "0.0", "Maximum depth of drain");
    m_pMinGrade = tick("Min Grade", "0.0", "Minimum grade");
    m_pMaxGrade = tick("Max Grade", "0.0", "Maximum grade");
    m_pMinHeight = tick("Min Height", "0.0", "Minimum height of drain");
    m_pMaxHeight = tick("Max Height", "0.0", "Maximum height of drain");
    m_pSmooth = tick("Smooth", "20.0", "Smoothing distance.");
    auto* general = m_pGrid->Append(new wxPropertyCategory("General Properties"));
    m_pName = general->AppendChild(new wxStringProperty("Name", wxPG_LABEL, "Name"));
    m_pName->SetHelpString("Name");
    m_pLength = general->AppendChild(new wxStringProperty("Length", wxPG_LABEL, "0.0"));
    m_pLength->SetHelpString("Length");
    // Name and Length tell which drain the rows are; they are not read back.
    m_pName->ChangeFlag(wxPG_PROP_READONLY, true);
    m_pLength->ChangeFlag(wxPG_PROP_READONLY, true);
}

// Whole-number arithmetic: a height of 15 becomes 22 in mode 1 and 30 in mode 2. Other modes leave
// it as it is.
int CDrainProfileParamsView::ScaledFontHeight(int height, int displayMode)
{
    if (displayMode == 2) return height * 2;
    if (displayMode == 1) return height * 3 / 2;
    return height;
}

void CDrainProfileParamsView::SetPropListFont()
{
    // Starts from the system font each time, so repeated calls do not scale an already scaled
    // font.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const int mode = platform::CurrentSettings().GetInt("Options", "Display", 0);
    const int height = font.GetPixelSize().GetHeight();
    // A width of 0 lets the system choose the width that suits the height.
    if (height > 0) font.SetPixelSize(wxSize(0, ScaledFontHeight(height, mode)));
    m_fntPropList = font;
    if (m_pGrid) {
        m_pGrid->SetFont(m_fntPropList);
        m_pGrid->Refresh();
    }
}

void CDrainProfileParamsView::AdjustLayout()
{
    if (!m_pGrid) return;
    // A minimised window has no useful client size, so the last layout is kept until a later size
    // event.
    if (wxWindow* top = wxGetTopLevelParent(this))
        if (auto* frame = dynamic_cast<wxTopLevelWindow*>(top); frame && frame->IsIconized())
            return;
    const wxSize client = GetClientSize();
    const int width = client.x - 2 * kMargin;
    m_pRun->SetSize(kMargin, kMargin, width, kButton);
    m_pLock->SetSize(kMargin, 2 * kMargin + kButton, width, kButton);
    const int top = 3 * kMargin + 2 * kButton;
    m_pGrid->Show();
    // In a client area of 200 by 300 the grid gets 200 by 225; one less than 75 high gives it
    // height 0, not a negative one.
    m_pGrid->SetSize(0, top, client.x, std::max(0, client.y - top));
}

// Searches by the label now shown: once ShowConstraints has labelled the height row "Outlet Ht",
// asking for "Min Height" finds nothing.
wxPGProperty* CDrainProfileParamsView::GetRow(const char* caption) const
{
    return m_pGrid ? m_pGrid->GetPropertyByLabel(caption) : nullptr;
}

CBrantlowDoc* CDrainProfileParamsView::ActiveJob()
{
    kit::IFrameServices* frame = kit::GetFrameServices();
    CBrantlowDocument* doc = frame ? frame->GetActiveJob() : nullptr;
    return doc ? &doc->GetJob() : nullptr;
}

// wxPropertyGrid sends no change event for values set from code, so filling the plain rows does
// not come back through OnGridChanged as an edit.
void CDrainProfileParamsView::ShowConstraints(const CDrain::Constraints& c)
{
    m_pType->SetValue(c.profileSurfaceType == 0 ? 0 : 1);
    m_pMinHeight->SetLabel(m_nOutletMode ? "Outlet Ht" : "Min Height");
    m_pDist->SetValueFromString(wxString::Format("%.3f", c.designDist));
    auto row = [](CPropertyGridTickBox* p, bool on, double v) {
        p->m_bTicked = on;
        p->SetValueFromString(Number(v));
        // Taken after the value is set, so the edit copy holds the same text as the row.
        p->m_strValueAtEdit = p->GetValueAsString();
    };
    row(m_pMinDepth, c.useMinDepth, c.minDepth);
    // Depth is shown ticked whatever the drain holds, and ReadGrid does not read its tick.
    row(m_pDepth, true, c.idealDepth);
    m_pDepth->SetValueFromString(wxString::Format("%.3f", c.idealDepth));
    row(m_pMaxDepth, c.useMaxDepth, c.maxDepth);
    row(m_pMinGrade, c.useMinGrade, c.minGrade);
    row(m_pMaxGrade, c.useMaxGrade, c.maxGrade);
    row(m_pMinHeight, c.useMinHeight, c.minHeight);
    row(m_pMaxHeight, c.useMaxHeight, c.maxHeight);
    row(m_pSmooth, c.useSmooth, c.smooth);
    m_pGrid->Refresh();
}

CDrain::Constraints CDrainProfileParamsView::ReadGrid(bool* designForRun) const
{
    CDrain::Constraints c;
    const wxString type = m_pType->GetValueAsString();
    c.profileSurfaceType = type == "Design" ? 1 : 0;
    // The two tests agree for both listed types. Any other text would be stored as natural, yet
    // count as design for a run.
    if (designForRun) *designForRun = type != "Natural";
    c.designDist = ReadValue(m_pDist);
    c.useMinDepth = m_pMinDepth->m_bTicked;
    c.minDepth = ReadValue(m_pMinDepth);
    c.idealDepth = ReadValue(m_pDepth);
    // A blank Depth means 0, while the other blank rows stay missing.
    if (IsMissing(c.idealDepth)) c.idealDepth = 0;
    c.useMaxDepth = m_pMaxDepth->m_bTicked;
    c.maxDepth = ReadValue(m_pMaxDepth);
    c.useMinGrade = m_pMinGrade->m_bTicked;
    c.minGrade = ReadValue(m_pMinGrade);
    c.useMaxGrade = m_pMaxGrade->m_bTicked;
    c.maxGrade = ReadValue(m_pMaxGrade);
    c.useMinHeight = m_pMinHeight->m_bTicked;
    c.minHeight = ReadValue(m_pMinHeight);
    c.useMaxHeight = m_pMaxHeight->m_bTicked;
    c.maxHeight = ReadValue(m_pMaxHeight);
    c.useSmooth = m_pSmooth->m_bTicked;
    c.smooth = ReadValue(m_pSmooth);
    return c;
}

void CDrainProfileParamsView::UpdateFromDrain()
{
    // Without a job window the rows are a drain's defaults and name no
    // drain (not those of a job no longer shown).
    CBrantlowDoc* job = ActiveJob();
    drains::CDrains* list = job ? drains::GetDrains(*job) : nullptr;
    CDrain::Constraints c;  // a drain's own defaults when there is none
    if (list) list->GetDesignConstraints(c);
    m_pLock->SetValue(false);
    ShowConstraints(c);
    // The two functions are tested separately because calling an empty std::function throws. The
    // outlet height goes over the drain's own minimum in the grid alone; the drain is not changed
    // here.
    if (job && CurrentPipeOf(job) != 0 && PipeOutlet().holdOutlet) {
        const double outlet = PipeOutlet().holdOutlet(*job);
        if (!IsMissing(outlet)) {
            m_pMinHeight->m_bTicked = true;
            m_pMinHeight->SetValueFromString(Number(outlet));
            m_pMinHeight->m_strValueAtEdit = m_pMinHeight->GetValueAsString();
            m_pGrid->Refresh();
        }
    }
    const CDrain* d = list ? list->GetCurrent() : nullptr;
    // Set to null when there is no current drain, which makes ApplyToDrain refuse to write.
    m_pFilledFrom = d;
    m_pName->SetValueFromString(d ? wxString::FromUTF8(d->m_Name) : wxString());
    // The last chainage is the length: 0, 50, 120.5 shows 120.500.
    m_pLength->SetValueFromString(d && !d->m_SurfaceChainages.empty()
                                      ? wxString::Format("%.3f", d->m_SurfaceChainages.back())
                                      : wxString("0.0"));
}

void CDrainProfileParamsView::FollowActiveDrain()
{
    CBrantlowDoc* job = ActiveJob();
    drains::CDrains* list = job ? drains::GetDrains(*job) : nullptr;
    const CDrain* d = list ? list->GetCurrent() : nullptr;
    const std::string name = d ? d->m_Name : std::string();
    const std::uint64_t pipe = CurrentPipeOf(job);
    // Without this return each idle pass would refill the rows over a value being typed. The name
    // is compared as a copy, since a rename leaves the drain's address the same.
    if (job == m_pSeenJob && d == m_pSeenDrain && name == m_seenName && pipe == m_seenPipe) return;
    m_pSeenJob = job;
    m_pSeenDrain = d;
    m_seenName = name;
    m_seenPipe = pipe;
    UpdateFromDrain();
}

void CDrainProfileParamsView::ApplyToDrain()
{
    CBrantlowDoc* job = ActiveJob();
    drains::CDrains* list = job ? drains::GetDrains(*job) : nullptr;
    // m_pFilledFrom is compared but not followed, as that drain may have been deleted since the
    // fill.
    if (!list || !m_pFilledFrom || list->GetCurrent() != m_pFilledFrom) return;
    // All rows are stored, not just the edited one. The job is marked modified when the list
    // reports success.
    if (list->SetDesignConstraints(ReadGrid())) job->SetModifiedFlag(true);
}

// Tick rows already call OnPropertyChanged through their owner callback; handling them here too
// would apply one edit twice.
void CDrainProfileParamsView::OnGridChanged(wxPropertyGridEvent& event)
{
    event.Skip();
    // The tick rows tell their change themselves.
    if (dynamic_cast<CPropertyGridTickBox*>(event.GetProperty())) return;
    OnPropertyChanged();
}

void CDrainProfileParamsView::OnPropertyChanged()
{
    ApplyToDrain();
}

// The Lock box means nothing to a drain (the pipe pane gives it its sense).
void CDrainProfileParamsView::OnLock()
{
    // Stores the rows as they stand; ReadGrid does not look at the box.
    ApplyToDrain();
}

void CDrainProfileParamsView::OnRun()
{
    bool design = false;
    CDrain::Constraints c = ReadGrid(&design);
    // Replaces the stricter reading of Type in ReadGrid with the one meant for a run.
    c.profileSurfaceType = design ? 1 : 0;
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (!frame) {
        platform::CurrentPrompt().Message(2192);
        return;
    }
    CBrantlowDocument* doc = frame->GetActiveJob();
    if (!doc) return;
    // The design runs in a profile window of the active document. With none open the user gets the
    // same message as with no frame, while having no active job ends quietly.
    if (CKelvarodrainageView* profile = DrainProfileViewOf(doc)) {
        profile->OptimiseGrades(c);
        return;
    }
    platform::CurrentPrompt().Message(2192);
}

wxWindow* MakeDrainProfilePane(wxWindow* parent, wxWindowID id, const wxSize& size)
{
    // The parent window owns the pane and deletes it.
    return new CDrainProfileParamsView(parent, id, size);
}

}  // namespace drainsui
