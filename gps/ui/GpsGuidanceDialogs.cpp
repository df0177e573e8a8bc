/*
 * Runs two modeless readouts that follow the GPS position, one set of windows per view. A toggle
 * function builds a dialog, which enters itself in COpenWindows, where the commands find it, and
 * in the gps registry for its kind, through which it is offered to the code that delivers
 * positions. SetValue or UpdatePosition then refreshes it, and Blank empties it when there is no
 * position. Closing goes in a fixed order: LetGo cuts the dialog off from positions and picks,
 * then Close drops it from the map and destroys it. The close box and a closing job end in the
 * same two steps.
 */
#include "gps/ui/GpsGuidanceDialogs.h"

#include <wx/docview.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/Ddx.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "gps/StakeOut.h"
#include "gps/ui/GpsDrawings.h"
#include "kit/ui/PlanView.h"

namespace gpsui {

namespace {

// One window of a kind per view, gone with its job.
template <class Window>
class COpenWindows {
public:
    // As a static inside a template, this is a separate map for each kind of window, so a view can
    // have both dialogs open.
    static std::map<const wxView*, Window*>& Map()
    {
        static std::map<const wxView*, Window*> open;
        return open;
    }
    static Window* Of(const wxView* view)
    {
        // Uses find because operator[] would add a null entry for each view that is merely asked
        // about.
        auto it = Map().find(view);
        return it == Map().end() ? nullptr : it->second;
    }
    static void Add(Window* w)
    {
        Map()[w->GetView()] = w;
        // The static makes this registration run once per kind of window, at the first Add. The
        // lambda reads the map when a job closes, so windows opened later are covered too.
        static int observer = CBrantlowDocument::AddCloseObserver([](CBrantlowDocument& closing) {
            // The windows are collected first because Close erases from the map, which would
            // invalidate the iterator of a loop running over it.
            std::vector<Window*> gone;
            for (auto& [view, window] : Map())
                if (window->GetDocument() == &closing) gone.push_back(window);
            for (Window* window : gone) {
                window->LetGo();
                Close(window);
            }
        });
        (void)observer;
    }
    // Out of the lists at once (the window is deleted a little later).
    static void Close(Window* w)
    {
        Forget(w);
        w->Destroy();
    }
    static void Forget(Window* w)
    {
        auto it = Map().find(w->GetView());
        // Erases only the window's own entry. A closed window that is not yet deleted may share
        // its view with a newer one, and its destructor calls here again; without the comparison
        // it would drop the newer window.
        if (it != Map().end() && it->second == w) Map().erase(it);
    }
};

wxFont LargeFont(int points)
{
    return wxFont(wxFontInfo(points).Bold().FaceName("Arial"));
}

// A box's text, touched only when it changes (a fix comes up to ten times a second).
void SetText(wxTextCtrl* box, const wxString& text)
{
    if (box->GetValue() != text) box->ChangeValue(text);
}

CBrantlowDoc* JobOf(CBrantlowDocument* doc)
{
    return doc ? &doc->GetJob() : nullptr;
}

std::string LengthText(const CBrantlowDoc* job, double value)
{
    if (std::fabs(value) > 1e10) return "null";
    std::string text;
    double v = value;
    // Without a job the unit falls back to 0. The exchange works on the copy v because the same
    // function also writes the number when it reads from text.
    const int unit = job ? job->m_nLengthUnit2 : 0;
    DDX_Distance(core::DdxDirection::ToText, text, v, unit, unit, 3);
    return wxString::FromUTF8(text).Strip(wxString::both).utf8_string();
}

}  // namespace

// ---- Cut/Fill --------------------------------------------------------------------------

Cgpscutfill::Cgpscutfill(wxWindow* parent, wxView* view, CBrantlowDocument* doc)
    : wxDialog(parent, 413, "Cut/Fill"), m_view(view), m_doc(doc)
{
    m_valueCtrl = new wxTextCtrl(this, IDC_VALUE, "", wxDefaultPosition, wxSize(260, -1),
                                 wxTE_READONLY | wxTE_CENTRE);
    m_valueCtrl->SetFont(LargeFont(36));
    wxSizer* upper = MakeArrowPlace(this, IDC_NOT_ABOVE, IDC_ABOVE, true, wxColour(0, 200, 0));
    wxSizer* lower = MakeArrowPlace(this, IDC_NOT_BELOW, IDC_BELOW, false, wxColour(220, 30, 30));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(upper, 0, wxALIGN_CENTER | wxTOP, 8);
    top->Add(m_valueCtrl, 0, wxEXPAND | wxALL, 8);
    top->Add(lower, 0, wxALIGN_CENTER | wxBOTTOM, 8);
    SetSizer(top);
    // Comes after SetSizer, as it may call Layout, and before SetSizeHints, so that the fitted
    // size counts one picture in each place and not the dim and lit ones side by side.
    Blank();  // nothing until the first fix
    top->SetSizeHints(this);
    // The handler destroys nothing itself. The command runs once this event is done with, and view
    // and doc are copied so that it need not reach them through the dialog.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        // The close box does what the command does.
        CallAfter([view = m_view, doc = m_doc] {
            // The command opens a window when none is there, so this check keeps a late call from
            // opening a new one after the dialog has already been closed.
            if (CutFillReadoutOf(view)) ToggleCutFillReadout(nullptr, doc, view);
        });
    });
    COpenWindows<Cgpscutfill>::Add(this);
    // Registered last, when the controls exist and are blank, so the first value finds a complete
    // window.
    gps::CutFillReadouts::Set(view, this);
}

Cgpscutfill::~Cgpscutfill()
{
    // A newer readout may have taken this view's place before the deferred deletion, so the entry
    // is cleared only if it is still this one.
    if (gps::CutFillReadouts::Of(m_view) == this) gps::CutFillReadouts::Set(m_view, nullptr);
    COpenWindows<Cgpscutfill>::Forget(this);
}

void Cgpscutfill::SetValue(double x)
{
    m_value = x;
    // Not known (off the design surface): neither picture lights.
    const bool known = std::fabs(x) < 1e10;
    // The two conditions of a place are opposites, so one picture of each pair is shown. With x =
    // 0.25 the upper is lit and the lower dim; with 0.005, or exactly 0.01, both are dim.
    const bool changed = ShowPictures(this, {{IDC_ABOVE, known && x > 0.01},
                                             {IDC_NOT_ABOVE, !known || x <= 0.01},
                                             {IDC_BELOW, known && x < -0.01},
                                             {IDC_NOT_BELOW, !known || x >= -0.01}});
    std::string text;
    double v = x;
    DDX_DoubleNull(core::DdxDirection::ToText, text, v, 3);
    SetText(m_valueCtrl, wxString::FromUTF8(text).Strip(wxString::both));
    // A swapped picture has to be placed by the sizer; when none changed, the layout is still
    // right and the work is saved.
    if (changed) Layout();
}

void Cgpscutfill::Blank()
{
    // Beyond the 1e10 limit, so GetValue reports the same "not known" that SetValue recognises,
    // though the box is empty.
    m_value = 1e15;
    const bool changed = ShowPictures(
        this,
        {{IDC_ABOVE, false}, {IDC_NOT_ABOVE, true}, {IDC_BELOW, false}, {IDC_NOT_BELOW, true}});
    SetText(m_valueCtrl, "");
    if (changed) Layout();
}

void Cgpscutfill::LetGo()
{
    gps::CutFillReadouts::Set(m_view, nullptr);
}

Cgpscutfill* CutFillReadoutOf(const wxView* view)
{
    return COpenWindows<Cgpscutfill>::Of(view);
}

void ToggleCutFillReadout(wxWindow* frame, CBrantlowDocument* doc, wxView* view)
{
    // Closing is tried first and needs neither frame nor doc, which is why the close box can pass
    // a null frame. Only opening needs both a view and a document.
    if (Cgpscutfill* open = CutFillReadoutOf(view)) {
        open->LetGo();
        COpenWindows<Cgpscutfill>::Close(open);
        return;
    }
    if (!view || !doc) return;
    // The constructor enters the dialog in the lists and Close destroys it later, so the pointer
    // is not kept here.
    auto* readout = new Cgpscutfill(frame, view, doc);
    readout->Show();
}

// ---- Stakeout Line ---------------------------------------------------------------------

CGpsStakeOutLine::CGpsStakeOutLine(wxWindow* parent, wxView* view, CBrantlowDocument* doc)
    : wxDialog(parent, 310, "GPS Stakeout"), m_view(view), m_doc(doc)
{
    auto* inputs = new wxFlexGridSizer(2, 4, 6);
    const std::pair<int, const char*> in[] = {
        {IDC_PT1, "Pt1"}, {IDC_PT2, "Pt2"}, {IDC_DISTANCE, "Distance"}, {IDC_OFFSET, "Offset"}};
    for (auto [id, label] : in) {
        inputs->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        inputs->Add(new wxTextCtrl(this, id, id == IDC_PT1 || id == IDC_PT2 ? "" : "0.000",
                                   wxDefaultPosition, wxSize(120, -1)),
                    1, wxEXPAND);
    }
    // The line from the job's first point to its second.
    if (CBrantlowDoc* job = JobOf(doc)) {
        const std::vector<std::int32_t> first = gps::FirstPointNumbers(job->m_points, 2);
        // The sizes are tested one by one: a job with a single point fills Pt1 only, and
        // UpdatePosition then stays blank until Pt2 is given.
        if (first.size() > 0) Field(IDC_PT1)->ChangeValue(wxString::Format("%d", first[0]));
        if (first.size() > 1) Field(IDC_PT2)->ChangeValue(wxString::Format("%d", first[1]));
    }
    auto* outputs = new wxFlexGridSizer(2, 4, 6);
    // Two labels appear twice in the dialog: IDC_DISTANCE and IDC_OFFSET are what the user asks
    // for, IDC_TO_TARGET and IDC_ACROSS what is measured.
    const std::pair<int, const char*> out[] = {{IDC_BEARING, "Bearing"},
                                               {IDC_TO_TARGET, "Distance"},
                                               {IDC_CHAINAGE, "Chainage"},
                                               {IDC_ACROSS, "Offset"}};
    for (auto [id, label] : out) {
        outputs->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(220, -1),
                                     wxTE_READONLY | wxTE_RIGHT);
        field->SetFont(LargeFont(24));
        outputs->Add(field, 1, wxEXPAND);
    }
    m_compass = new CCompass(this, IDC_COMPASS);
    m_compass->SetMinSize(wxSize(160, 160));
    m_compass->SetAngle(CCompass::kNoAngle);  // nothing to point to before a fix
    m_message = new wxStaticText(this, IDC_MESSAGE, "");

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(inputs, 0, wxEXPAND | wxALL, 10);
    top->Add(outputs, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(m_compass, 1, wxEXPAND | wxALL, 10);
    top->Add(m_message, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        CallAfter([view = m_view, doc = m_doc] {
            if (StakeOutLineOf(view)) ToggleStakeOutLine(nullptr, doc, view);
        });
    });
    COpenWindows<CGpsStakeOutLine>::Add(this);
    gps::StakeOutWindows::Set(view, this);
    // Points picked on the plan come here.
    if (auto* plan = dynamic_cast<kit::IPlanView*>(view)) plan->SetPointReceiver(this);
}

CGpsStakeOutLine::~CGpsStakeOutLine()
{
    if (gps::StakeOutWindows::Of(m_view) == this) gps::StakeOutWindows::Set(m_view, nullptr);
    COpenWindows<CGpsStakeOutLine>::Forget(this);
}

wxTextCtrl* CGpsStakeOutLine::Field(int id) const
{
    // Null when the id belongs to no text box. Output allows for that; the other callers use ids
    // the constructor has created.
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

std::string CGpsStakeOutLine::Output(int id) const
{
    wxTextCtrl* f = Field(id);
    return f ? f->GetValue().utf8_string() : std::string();
}

std::string CGpsStakeOutLine::MessageText() const
{
    return m_message->GetLabel().utf8_string();
}

void CGpsStakeOutLine::LetGo()
{
    gps::StakeOutWindows::Set(m_view, nullptr);
    // The view is cast and called here, so LetGo must run while the view still exists.
    if (auto* plan = dynamic_cast<kit::IPlanView*>(m_view)) plan->SetPointReceiver(nullptr);
}

void CGpsStakeOutLine::OnCoordMsg(int code, std::int32_t pointNumber, const double*)
{
    if (code != 0) return;
    // The position is not needed, because the point is looked up by number. Nothing is recomputed
    // here: the next UpdatePosition reads the box.
    Field(IDC_PT1)->ChangeValue(wxString::Format("%d", pointNumber));
}

void CGpsStakeOutLine::Blank()
{
    for (int id : {IDC_BEARING, IDC_TO_TARGET, IDC_CHAINAGE, IDC_ACROSS}) SetText(Field(id), "");
    if (m_compass->GetAngle() != CCompass::kNoAngle) m_compass->SetAngle(CCompass::kNoAngle);
}

void CGpsStakeOutLine::UpdatePosition(double east, double north)
{
    CBrantlowDoc* job = JobOf(m_doc);
    if (!job) return;
    // The boxes are read afresh at each position, so an edit takes effect with the next one and
    // needs no change handler.
    const wxString text1 = Field(IDC_PT1)->GetValue().Strip(wxString::both);
    const wxString text2 = Field(IDC_PT2)->GetValue().Strip(wxString::both);
    // No line asked for yet: nothing to show, nothing to say.
    if (text1.empty() || text2.empty()) {
        Blank();
        if (!m_message->GetLabel().empty()) m_message->SetLabel("");
        return;
    }
    const int pt1 = std::atoi(text1.utf8_string().c_str());
    const int pt2 = std::atoi(text2.utf8_string().c_str());
    const int unit = job->m_nLengthUnit2;
    double distance = 0, offset = 0;
    // Pairs each box with the variable it fills, so one loop reads both. The first text that is no
    // length ends the update with a message, and the outputs keep their last values.
    for (auto [id, value] : {std::pair{IDC_DISTANCE, &distance}, {IDC_OFFSET, &offset}}) {
        std::string text = Field(id)->GetValue().utf8_string();
        if (!DDX_Distance(core::DdxDirection::FromText, text, *value, unit, unit, 3)) {
            m_message->SetLabel(wxString::Format("The %s is no length.",
                                                 id == IDC_DISTANCE ? "distance" : "offset"));
            return;
        }
    }
    const gps::StakeOutLineResult r =
        gps::StakeOutBetweenPoints(job->m_points, pt1, pt2, distance, offset, east, north);
    if (!r.ok) {
        // The outputs keep their last values and the needle stays.
        if (m_message->GetLabel() != r.message) m_message->SetLabel(wxString::FromUTF8(r.message));
        return;
    }
    if (!m_message->GetLabel().empty()) m_message->SetLabel("");
    // The bearing text and the compass both come from r.needle, so the figure and the drawing
    // agree.
    SetText(Field(IDC_BEARING), wxString::FromUTF8(BearingText(job->m_nAngleFormat, r.needle, 10)));
    SetText(Field(IDC_TO_TARGET), wxString::FromUTF8(LengthText(job, r.distance)));
    SetText(Field(IDC_CHAINAGE), wxString::FromUTF8(LengthText(job, r.chainage)));
    SetText(Field(IDC_ACROSS), wxString::FromUTF8(LengthText(job, r.offset)));
    // An exact comparison is enough: it only spares a call when the very same angle comes again.
    if (m_compass->GetAngle() != r.needle) m_compass->SetAngle(r.needle);
}

CGpsStakeOutLine* StakeOutLineOf(const wxView* view)
{
    return COpenWindows<CGpsStakeOutLine>::Of(view);
}

void ToggleStakeOutLine(wxWindow* frame, CBrantlowDocument* doc, wxView* view)
{
    if (CGpsStakeOutLine* open = StakeOutLineOf(view)) {
        open->LetGo();
        COpenWindows<CGpsStakeOutLine>::Close(open);
        return;
    }
    if (!view || !doc) return;
    auto* dialog = new CGpsStakeOutLine(frame, view, doc);
    dialog->Show();
}

}  // namespace gpsui
