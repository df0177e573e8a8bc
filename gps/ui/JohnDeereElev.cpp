/*
 * Shows how far the receiver of one plan view lies from the design surface, as a figure, arrows
 * and the output line, and ties the window to the second port. ToggleHeightDepth creates a
 * readout, whose constructor enters it under its view in a shared map and as the view's height
 * readout; ShowElevation and Blank then fill it. The command, the close box and a closing job all
 * end in CloseReadout, which takes both entries out before the window is destroyed.
 */
#include "gps/ui/JohnDeereElev.h"

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <map>

#include "document/ui/BrantlowDocument.h"
#include "gps/PortSettings.h"
#include "gps/ui/GpsDrawings.h"
#include "platform/Prompt.h"
#include "gps/GpsSettings.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"

namespace gpsui {

namespace {

// A view has one window at most. The pointers do not own: wxWidgets deletes the windows, so
// CloseReadout and the destructor must each see that the entry is out.
std::map<const wxView*, CJohnDeereElev*>& Open()
{
    static std::map<const wxView*, CJohnDeereElev*> open;
    return open;
}

int g_closeObserver = 0;

// The window goes at once from the lists (it is deleted a little later).
void CloseReadout(CJohnDeereElev* readout)
{
    if (gps::HeightReadoutOf(readout->GetView()) == readout)
        gps::SetHeightReadout(readout->GetView(), nullptr);
    auto it = Open().find(readout->GetView());
    if (it != Open().end() && it->second == readout) Open().erase(it);
    // The dialog may be deleted some time after Destroy. With its map entry gone, the destructor
    // then leaves the port alone, which a new readout may have opened by that time.
    readout->Destroy();
    gps::SecondPort().Close();
}

// The output port lost its device: every open readout says so.
void ShowPortStates()
{
    for (auto& [view, readout] : Open()) readout->ShowPortState();
}

}  // namespace

CJohnDeereElev::CJohnDeereElev(wxWindow* parent, wxView* view, CBrantlowDocument* doc)
    : wxDialog(parent, 425, "Elevation"), m_view(view), m_doc(doc)
{
    m_differenceCtrl = new wxTextCtrl(this, kDifference, "", wxDefaultPosition, wxSize(300, -1),
                                      wxTE_READONLY | wxTE_CENTRE);
    m_differenceCtrl->SetFont(wxFont(wxFontInfo(36).Bold().FaceName("Arial")));
    wxSizer* upper = MakeArrowPlace(this, kUpDim, kUpLit, true, wxColour(0, 90, 220));
    wxSizer* lower = MakeArrowPlace(this, kDownDim, kDownLit, false, wxColour(220, 30, 30));
    m_line = new wxStaticText(this, kLine, "");
    m_port = new wxStaticText(this, wxID_ANY, "");

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(upper, 0, wxALIGN_CENTER | wxTOP, 8);
    top->Add(m_differenceCtrl, 0, wxEXPAND | wxALL, 8);
    top->Add(lower, 0, wxALIGN_CENTER | wxBOTTOM, 8);
    top->Add(m_line, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 8);
    top->Add(m_port, 0, wxALIGN_CENTER | wxALL, 8);
    SetSizer(top);
    Blank();  // nothing until the first fix
    top->SetSizeHints(this);

    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        // The close box does what the command does: window and port go.
        CallAfter([view = m_view, doc = m_doc] {
            if (ReadoutOf(view)) ToggleHeightDepth(nullptr, doc, view);
        });
    });
    Open()[view] = this;
    gps::SetHeightReadout(view, this);
}

CJohnDeereElev::~CJohnDeereElev()
{
    if (gps::HeightReadoutOf(m_view) == this) gps::SetHeightReadout(m_view, nullptr);
    auto it = Open().find(m_view);
    if (it != Open().end() && it->second == this) {
        // Destroyed with its parent rather than closed: the port goes too.
        Open().erase(it);
        gps::SecondPort().Close();
    }
}

void CJohnDeereElev::ShowElevation(double surfaceHeight, double difference)
{
    m_difference = difference;
    const gps::ReadoutArrows a = gps::ArrowsFor(difference);
    bool changed = ShowPictures(
        this, {{kUpLit, a.upLit}, {kUpDim, a.upDim}, {kDownLit, a.downLit}, {kDownDim, a.downDim}});
    // A trailing line break would give the label an empty row.
    std::string line = gps::ReadoutText(surfaceHeight, difference);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const wxString label = wxString::FromUTF8(line);
    if (m_line->GetLabel() != label) {
        m_line->SetLabel(label);
        changed = true;
    }
    // A difference beyond 1e10 counts as no value: 1e15 reads "null", while -0.1234 reads
    // "-0.123".
    const wxString value =
        std::fabs(difference) > 1e10 ? wxString("null") : wxString::Format("%.3f", difference);
    if (m_differenceCtrl->GetValue() != value) m_differenceCtrl->ChangeValue(value);
    ShowPortState();
    // A fix comes up to ten times a second: the window is laid out anew only
    // when what it shows changed.
    if (changed) Layout();
}

void CJohnDeereElev::Blank()
{
    // Far beyond the 1e10 limit of ShowElevation, so that GetDifference cannot be taken for a real
    // height.
    m_difference = 1e15;
    bool changed =
        ShowPictures(this, {{kUpLit, false}, {kUpDim, true}, {kDownLit, false}, {kDownDim, true}});
    if (!m_line->GetLabel().empty()) {
        m_line->SetLabel("");
        changed = true;
    }
    if (!m_differenceCtrl->GetValue().empty()) m_differenceCtrl->ChangeValue("");
    ShowPortState();
    if (changed) Layout();
}

void CJohnDeereElev::ShowPortState()
{
    gps::COutputPort& port = gps::SecondPort();
    std::string state;
    // The order matters: Port() is dereferenced in the last case alone, for an open port without a
    // reason for loss.
    if (!port.IsOpen())
        state = "Output port not open";
    else if (!port.LostReason().empty())
        state = port.LostReason();
    else
        state = "Output port " + port.Port()->Device();
    if (m_port->GetLabel() != wxString::FromUTF8(state))
        m_port->SetLabel(wxString::FromUTF8(state));
}

CJohnDeereElev* ReadoutOf(const wxView* view)
{
    // Uses find, because [] would add a null entry that ShowPortStates would follow.
    auto it = Open().find(view);
    return it == Open().end() ? nullptr : it->second;
}

void ToggleHeightDepth(wxWindow* frame, CBrantlowDocument* doc, wxView* view)
{
    // Closing needs no document, so it comes before the null check.
    if (CJohnDeereElev* open = ReadoutOf(view)) {
        CloseReadout(open);
        return;
    }
    if (!view || !doc) return;
    if (g_closeObserver == 0)
        g_closeObserver = CBrantlowDocument::AddCloseObserver([](CBrantlowDocument& closing) {
            // A job that closes takes its readouts and the port with it.
            std::vector<CJohnDeereElev*> gone;
            // CloseReadout erases from the map and would invalidate this loop's iterator, so the
            // windows are collected first.
            for (auto& [v, readout] : Open())
                if (readout->GetDocument() == &closing) gone.push_back(readout);
            for (CJohnDeereElev* readout : gone) CloseReadout(readout);
        });
    auto* readout = new CJohnDeereElev(frame, view, doc);
    readout->Show();
    gps::SelectDesignSurfaceForReadout(doc->GetJob(), [view](int number) {
        if (auto* surfaceView = dynamic_cast<kit::IPlanSurfaceView*>(view))
            surfaceView->SetCurrentSurfaceNumber(number);
    });
    gps::COutputPort& port = gps::SecondPort();
    // The handler captures no window, so it may outlive them; CallAfter brings the update to the
    // main thread's event loop.
    port.SetLostHandler([] { wxTheApp->CallAfter([] { ShowPortStates(); }); });
    // When the port fails to open, the readout stays and its port line tells the state.
    if (port.Open(gps::PortOfSettings(gps::ReadSerialSettings("Comms2")))) {
        if (kit::IFrameServices* services = kit::GetFrameServices())
            services->ShowGpsFeedbackPane();
    } else {
        platform::CurrentPrompt().Message(port.LastError());
    }
    readout->ShowPortState();
}

}  // namespace gpsui
