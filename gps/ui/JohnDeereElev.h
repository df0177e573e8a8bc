// "Elevation": the height/depth readout of a plan view, a modeless window
// that shows in large figures how far the receiver lies below (positive) or
// above (negative) the design surface, an arrow that says which way to go,
// and the line the output port carries. "Height,Depth" (32881) opens it
// together with the output port ("Comms2") and closes both again; so does
// the window's close box.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "gps/HeightOutput.h"

class wxStaticText;
class wxTextCtrl;
class wxView;
class CBrantlowDocument;

namespace gpsui {

inline constexpr int kHeightDepthCommand = 32881;

class CJohnDeereElev : public wxDialog, public gps::IHeightReadout {
public:
    static constexpr int kDifference = 964;
    static constexpr int kUpDim = 1120;
    static constexpr int kUpLit = 1121;
    static constexpr int kDownDim = 966;
    static constexpr int kDownLit = 967;
    static constexpr int kLine = 1173;

    CJohnDeereElev(wxWindow* parent, wxView* view, CBrantlowDocument* doc);
    ~CJohnDeereElev() override;

    void ShowElevation(double surfaceHeight, double difference) override;
    // No position: the figures and the line are empty, no arrow lights.
    void Blank() override;
    // The output port's state under the figures.
    void ShowPortState();

    double GetDifference() const { return m_difference; }
    wxView* GetView() const { return m_view; }
    CBrantlowDocument* GetDocument() const { return m_doc; }
    wxTextCtrl* DifferenceCtrl() const { return m_differenceCtrl; }
    wxStaticText* LineText() const { return m_line; }
    wxStaticText* PortText() const { return m_port; }

private:
    wxView* m_view;
    CBrantlowDocument* m_doc;
    double m_difference = 0;
    wxTextCtrl* m_differenceCtrl = nullptr;
    wxStaticText* m_line = nullptr;
    wxStaticText* m_port = nullptr;
};

// The readout open for a view, or null.
CJohnDeereElev* ReadoutOf(const wxView* view);
// Command 32881 for a plan view: opens the readout and the output port, or
// closes both when the readout is open.
void ToggleHeightDepth(wxWindow* frame, CBrantlowDocument* doc, wxView* view);

}  // namespace gpsui
