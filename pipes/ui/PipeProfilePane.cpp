/*
 * Adds the pipe rows to the drain profile's property grid and keeps that grid tied to the
 * network's current pipe. UpdateFromPipe fills the rows and remembers the pipe's serial; an edit
 * or the lock runs ApplyToPipe, which writes the settings back, but only to the pipe with that
 * serial. An idle handler refills the grid when another pipe becomes current, except while a fill
 * or a design is in work. Run turns the rows into a PipeGradeRequest and hands it to the first
 * open profile view.
 */
#include "pipes/ui/PipeProfilePane.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/PropGridItems.h"
#include "pipes/PipeFlow.h"
#include "pipes/PipeGradeDesign.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "pipes/ui/PipeDesignRunner.h"
#include "pipes/ui/PipeProfileView.h"
#include "platform/Prompt.h"

namespace pipesui {

namespace {

using pipes::CPipe;
using pipes::CPipes;
using pipes::IsNoValue;
using pipes::kNoValue;

inline constexpr const char* kNoProfileView = "Please display pipe profile pcreen.";

wxString Number(double v)
{
    // No value shows as an empty text, which ReadValue turns back into kNoValue by default, so a
    // blank limit survives the round trip.
    return IsNoValue(v) ? wxString() : wxString::Format("%.3f", v);
}

// The number a row's text begins with (a unit may follow it); `empty` when
// the text is empty or does not begin with a number.
double ReadValue(const wxPGProperty* p, double empty = kNoValue)
{
    if (!p) return empty;
    const std::string text = p->GetValueAsString().Strip(wxString::both).utf8_string();
    if (text.empty()) return empty;
    char* end = nullptr;
    // strtod stops at the unit, so "2.500 acre" gives 2.5; text such as "none" does not move `end`
    // and counts as empty. errno has to be cleared first, as strtod does not reset it.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // strtod also accepts "inf" and "nan", which must not reach a pipe.
    if (end == text.c_str() || errno == ERANGE || !std::isfinite(v)) return empty;
    return v;
}

CBrantlowDocument* ActiveDocument()
{
    kit::IFrameServices* frame = kit::GetFrameServices();
    return frame ? frame->GetActiveJob() : nullptr;
}

// The colour a colour row holds (its value is a colour, or the system
// colour value of the colour properties).
wxColour ColourOf(const wxVariant& v)
{
    // A value of neither type leaves the colour invalid, and ApplyToPipe then keeps the pipe's
    // own.
    wxColour c;
    if (v.GetType() == "wxColour") {
        c << v;
    } else if (v.GetType() == "wxColourPropertyValue") {
        wxColourPropertyValue value;
        value << v;
        c = value.m_colour;
    }
    return c;
}

}  // namespace

CPipeProfileParamsView::CPipeProfileParamsView(wxWindow* parent, wxWindowID id, const wxSize& size)
    : CDrainProfileParamsView(parent, id, size)
{
    // Set before any fill, since it picks the "Outlet Ht" label and lets the kind, colour and
    // catchment rows be written back.
    m_nOutletMode = 1;
    BuildPipeRows();
    // Run waits while the job's pipe design is in work (bound after the
    // drain pane's rule, so this one answers).
    m_pRun->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) {
        CBrantlowDocument* doc = ActiveDocument();
        e.Enable(!doc || !IsPipeDesignBusy(*doc));
    });
    // Whatever makes another pipe current (the plan, a command, a dialog),
    // the grid follows it, so that it never shows one pipe while the profile
    // window and Run work on another.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        FollowCurrentPipe();
    });
}

// Refills the grid only when the current pipe's serial differs from the one shown, and returns
// true if it did. New values in the same pipe do not show through this; they need a call of
// UpdateFromPipe.
bool CPipeProfileParamsView::FollowCurrentPipe()
{
    if (m_loading) return false;
    CBrantlowDocument* doc = ActiveDocument();
    // The design's own beat fills the grid while it works.
    if (!doc || IsPipeDesignBusy(*doc)) return false;
    CPipes* network = pipes::GetPipes(doc->GetJob());
    CPipe* p = network ? network->GetCurrent() : nullptr;
    if (!p || p->serial == m_filledFrom) return false;
    UpdateFromPipe();
    return true;
}

void CPipeProfileParamsView::BuildPipeRows()
{
    m_pMaxGrade->SetHelpString("Maximum grade");
    m_pOffset = new CPropertyGridTickBox([this] { OnPropertyChanged(); }, "Offset", "0.0");
    m_pOffset->SetHelpString("Depth of lateral above Main at join");
    m_pGroupConstraints->AppendChild(m_pOffset);

    auto* only = m_pGrid->Append(new wxPropertyCategory("Pipe Only"));
    auto text = [&](const char* name, const char* value, const char* help, bool readOnly) {
        wxPGProperty* p = only->AppendChild(new wxStringProperty(name, wxPG_LABEL, value));
        p->SetHelpString(help);
        if (readOnly) p->ChangeFlag(wxPG_PROP_READONLY, true);
        return p;
    };
    // The order gives the indexes 0, 1 and 2 that UpdateFromPipe selects by; ApplyToPipe goes by
    // the texts, so a renamed entry has to change there too.
    wxPGChoices kinds;
    kinds.Add("Main");
    kinds.Add("SubMain");
    kinds.Add("Lateral");
    // "Type" names the design row already; this row is told apart by name.
    m_pKind = only->AppendChild(new wxEnumProperty("Type", "PipeType", kinds, 2));
    m_pKind->SetHelpString("One of: Main, SubMain, Lateral");
    // Joins to, the drained area and the hydraulic results are worked out,
    // not typed.
    m_pJoinsTo = text("Joins To", "", "Joins to", true);
    m_pCatchWidth = text("Catch Width", "", "Width of water pickup around pipe.", false);
    m_pCatchment = text("Catchment", "", "Catchment Area", true);
    m_pCatchExtra = text("Catch Extra", "", "Extra Catchment Area", false);
    m_pColour = only->AppendChild(new wxColourProperty("Color", wxPG_LABEL, wxColour(0, 0, 255)));
    m_pColour->SetHelpString("Color of catchment.");
    wxPGChoices descriptions;
    descriptions.Add("To Do");
    m_pDescription = only->AppendChild(
        new wxEditEnumProperty("Description", wxPG_LABEL, descriptions, "Plastic"));
    m_pDescription->SetHelpString("Plastic, Clay etc");
    m_pDiameter = text("Diameter", "", "Calculated pipe diameter.", true);
    m_pFullFlow = text("Full Flow", "", "Calculated full flow.", true);
    m_pVelocity = text("Velocity", "", "Calculated velocity.", true);
}

CPipe::Constraints CPipeProfileParamsView::ReadConstraints(const CPipe::Constraints& keep) const
{
    // Starts from the given set so that anything the rows do not cover, or a blank node spacing,
    // keeps its former value.
    CPipe::Constraints c = keep;
    c.locked = m_pLock->GetValue();
    c.profileType = m_pType->GetValueAsString() == "Design" ? 1 : 0;
    c.nodeSpacing = ReadValue(m_pDist, keep.nodeSpacing);
    // A tick and its number are separate: a ticked row with blank text is stored as on, with
    // kNoValue.
    auto row = [](const CPropertyGridTickBox* p, bool& on, double& value) {
        on = p->m_bTicked;
        value = ReadValue(p);
    };
    row(m_pMinDepth, c.minDepthOn, c.minDepth);
    // The ideal depth has no switch, so its tick is not read, and a blank counts as 0 rather than
    // no value.
    c.idealDepth = ReadValue(m_pDepth, 0.0);
    row(m_pMaxDepth, c.maxDepthOn, c.maxDepth);
    row(m_pMinGrade, c.minGradeOn, c.minGrade);
    row(m_pMaxGrade, c.maxGradeOn, c.maxGrade);
    row(m_pMinHeight, c.minHeightOn, c.minHeight);
    row(m_pMaxHeight, c.maxHeightOn, c.maxHeight);
    row(m_pSmooth, c.smoothOn, c.smooth);
    row(m_pOffset, c.offsetOn, c.offset);
    return c;
}

pipes::PipeGradeRequest CPipeProfileParamsView::ReadRequest(bool relaxed) const
{
    // Starts from default constraints rather than the pipe's, so a blank node spacing takes the
    // default here, not the pipe's value.
    const CPipe::Constraints c = ReadConstraints(CPipe::Constraints{});
    pipes::PipeGradeRequest r;
    r.natural = m_pType->GetValueAsString() == "Natural";
    r.step = c.nodeSpacing;
    r.minDepthOn = c.minDepthOn;
    r.minDepth = c.minDepth;
    r.idealDepth = c.idealDepth;
    r.maxDepthOn = c.maxDepthOn;
    r.maxDepth = c.maxDepth;
    r.minGradeOn = c.minGradeOn;
    r.minGrade = c.minGrade;
    r.maxGradeOn = c.maxGradeOn;
    r.maxGrade = c.maxGrade;
    r.outletOn = c.minHeightOn;
    r.outletHeight = c.minHeight;
    r.maxHeightOn = c.maxHeightOn;
    r.maxHeight = c.maxHeight;
    r.smoothOn = c.smoothOn;
    r.smooth = c.smooth;
    r.offsetOn = c.offsetOn;
    r.offset = c.offset;
    // Drops both depth limits; the ideal depth, the grades, the heights and the rest stay as the
    // rows have them.
    if (relaxed) {
        r.minDepthOn = r.maxDepthOn = false;
        r.minDepth = r.maxDepth = 0;
    }
    return r;
}

void CPipeProfileParamsView::UpdateFromPipe()
{
    CBrantlowDocument* doc = ActiveDocument();
    CPipes* network = doc ? pipes::GetPipes(doc->GetJob()) : nullptr;
    CPipe* p = network ? network->GetCurrent() : nullptr;
    if (!p) return;
    // From here to the end ApplyToPipe ignores changes; otherwise a half-filled grid could be
    // written into the pipe. A return in between would leave later edits ignored, so the flag must
    // be cleared on each way out.
    m_loading = true;
    const bool imperial = doc->GetJob().m_nLengthUnit2 != 0;
    // A copy from before HoldOutletAtParent runs below, so the outlet height it returns is shown
    // over the one held here.
    const CPipe::Constraints c = p->GetConstraints();
    m_pLock->SetValue(c.locked);
    m_pType->SetValue(c.profileType != 0 ? 1 : 0);
    m_pMinHeight->SetLabel(m_nOutletMode ? "Outlet Ht" : "Min Height");
    m_pDist->SetValueFromString(wxString::Format("%.3f", c.nodeSpacing));
    auto row = [](CPropertyGridTickBox* r, bool on, double v) {
        r->m_bTicked = on;
        r->SetValueFromString(Number(v));
        r->m_strValueAtEdit = r->GetValueAsString();
    };
    row(m_pMinDepth, c.minDepthOn, c.minDepth);
    row(m_pDepth, true, c.idealDepth);
    row(m_pMaxDepth, c.maxDepthOn, c.maxDepth);
    row(m_pMinGrade, c.minGradeOn, c.minGrade);
    row(m_pMaxGrade, c.maxGradeOn, c.maxGrade);
    row(m_pMinHeight, c.minHeightOn, c.minHeight);
    row(m_pOffset, c.offsetOn, c.offset);
    // A joined pipe's outlet is held at its parent's design height there;
    // a locked pipe keeps what it has.
    if (const double outlet = network->HoldOutletAtParent(*p); !IsNoValue(outlet))
        row(m_pMinHeight, true, outlet);
    row(m_pMaxHeight, c.maxHeightOn, c.maxHeight);
    row(m_pSmooth, c.smoothOn, c.smooth);
    m_pName->SetValueFromString(wxString::FromUTF8(p->name));
    m_pLength->SetValueFromString(wxString::Format("%.3f", p->GetLength()));
    if (m_nOutletMode) {
        m_pKind->SetValue(p->kind == CPipe::kMain ? 0 : p->kind == CPipe::kSubmain ? 1 : 2);
        m_pJoinsTo->SetValueFromString(wxString::FromUTF8(p->GetJoinsTo()));
    }
    const double area = network->GetCurrentUpstreamArea();
    const double extra = network->GetCurrentExtraArea();
    if (imperial) {
        m_pCatchment->SetValueFromString(
            wxString::Format("%.3f acre", area / pipes::kSquareFeetPerAcre));
        m_pCatchExtra->SetValueFromString(
            wxString::Format("%.3f acre", extra / pipes::kSquareFeetPerAcre));
        m_pDiameter->SetValueFromString(wxString::Format("%.3f inchs", p->diameter));
        // Full flow is kept in cubic feet a second: 0.5 shows as 224.000 g.p.m.
        m_pFullFlow->SetValueFromString(wxString::Format("%.3f g.p.m", p->fullFlow * 448));
        m_pVelocity->SetValueFromString(wxString::Format("%.3f feet/sec", p->velocity));
    } else {
        m_pCatchment->SetValueFromString(wxString::Format("%.3f hect", area * 0.0001));
        m_pCatchExtra->SetValueFromString(wxString::Format("%.3f hect", extra * 0.0001));
        m_pDiameter->SetValueFromString(wxString::Format("%.3f mm", p->diameter));
        // Kept in cubic metres a second, so 0.012 shows as 12.000 l/sec.
        m_pFullFlow->SetValueFromString(wxString::Format("%.3f l/sec", p->fullFlow * 1000));
        m_pVelocity->SetValueFromString(wxString::Format("%.3f m/sec", p->velocity));
    }
    m_pDescription->SetValueFromString(wxString::FromUTF8(p->description));
    wxColour colour;
    // The stored number has red in its lowest byte, the layout of wxColour's GetRGB, so pure red
    // is 255. ApplyToPipe writes it back in the same form.
    colour.SetRGB(p->catchmentColour);
    wxVariant value;
    value << colour;
    m_pColour->SetValue(value);
    m_pCatchWidth->SetValueFromString(wxString::Format("%.3f", p->GetCatchWidth()));
    // Ties the rows to this pipe; without it ApplyToPipe would drop the edits and the idle handler
    // would fill the grid again and again.
    m_filledFrom = p->serial;
    // Freshly loaded values should not be marked as edited by the user.
    m_pGrid->ClearModifiedStatus();
    m_pGrid->Refresh();
    m_loading = false;
}

void CPipeProfileParamsView::ApplyToPipe()
{
    if (m_loading) return;
    CBrantlowDocument* doc = ActiveDocument();
    CPipes* network = doc ? pipes::GetPipes(doc->GetJob()) : nullptr;
    CPipe* p = network ? network->GetCurrent() : nullptr;
    // The rows are only ever the pipe they were filled from.
    if (!p || p->serial != m_filledFrom) return;
    network->SetCurrentConstraints(ReadConstraints(p->GetConstraints()));
    if (m_nOutletMode) {
        const wxString kind = m_pKind->GetValueAsString();
        network->SetCurrentKind(kind == "Main" ? 0 : kind == "SubMain" ? 1 : 2);
        const wxColour colour = ColourOf(m_pColour->GetValue());
        if (colour.IsOk())
            network->SetCurrentCatchmentColour(static_cast<std::uint32_t>(colour.GetRGB()), 0.5f);
        // A blank width keeps the pipe's own, while a blank extra area below becomes 0.
        network->SetCurrentCatchWidth(ReadValue(m_pCatchWidth, p->GetCatchWidth()));
        const bool imperial = doc->GetJob().m_nLengthUnit2 != 0;
        // Turns the shown unit back into square units: "2.500 hect" is stored as 25000.
        const double perUnit =
            imperial ? pipes::kSquareFeetPerAcre : pipes::kSquareMetresPerHectare;
        network->SetCurrentExtraArea(ReadValue(m_pCatchExtra, 0.0) * perUnit);
    }
    p->description = m_pDescription->GetValueAsString().utf8_string();
    doc->Modify(true);
    doc->UpdateAllViews();
}

void CPipeProfileParamsView::OnPropertyChanged()
{
    ApplyToPipe();
}

void CPipeProfileParamsView::OnLock()
{
    // The lock is one of the constraints ReadConstraints gathers, so it takes the same way as any
    // edit.
    ApplyToPipe();
}

void CPipeProfileParamsView::OnRun()
{
    OnOptimise();
}

void CPipeProfileParamsView::OnOptimise()
{
    Optimise(false);
}

void CPipeProfileParamsView::OptimiseRelaxed()
{
    Optimise(true);
}

void CPipeProfileParamsView::Optimise(bool relaxed)
{
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (!frame) {
        platform::CurrentPrompt().Message(kNoProfileView);
        return;
    }
    CBrantlowDocument* doc = frame->GetActiveJob();
    if (!doc) return;
    // Run designs the current pipe with its own rows.
    FollowCurrentPipe();
    // The first profile view found takes the run and the rest are passed over; the message below
    // appears when the job has none open.
    for (wxView* view : doc->GetViewsVector())
        if (auto* profile = dynamic_cast<CKelvaropipeView*>(view)) {
            profile->OptimiseGrades(ReadRequest(relaxed), relaxed ? 2 : 1);
            return;
        }
    platform::CurrentPrompt().Message(kNoProfileView);
}

wxWindow* MakePipeProfilePane(wxWindow* parent, wxWindowID id, const wxSize& size)
{
    // The parent window owns and deletes the pane, so the caller must not.
    return new CPipeProfileParamsView(parent, id, size);
}

}  // namespace pipesui
