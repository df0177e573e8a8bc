// The small modeless guidance windows of a plan view, each opened and closed
// by one command whose window close box runs the same command:
//   "Cut/Fill" (135)        Cgpscutfill: the fix height minus the design
//                           height in large figures, with a picture above
//                           that lights while the receiver is above grade and
//                           one below that lights while it is below;
//   "Stakeout Line" (32933) CGpsStakeOutLine: a target set out from the line
//                           Pt1 -> Pt2 (a distance along it and an offset
//                           across), and for every fix the bearing and
//                           distance to it, the position's chainage and
//                           offset, and a compass needle towards it. Picking
//                           a point on the plan fills Pt1. It opens on the
//                           job's first two points (empty for a job without
//                           points) and says nothing until a point is asked
//                           for that the job does not have.
// Both stay above the frame, as its windows, but never above a message or a
// dialog the program shows. Both go when their job closes.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "gps/GuidanceWindows.h"
#include "planview/PlanToolServices.h"

class wxStaticText;
class wxTextCtrl;
class wxView;
class CBrantlowDocument;

namespace gpsui {

class CCompass;

inline constexpr int kCutFillCommand = 135;
inline constexpr int kStakeOutLineCommand = 32933;

class Cgpscutfill : public wxDialog, public gps::ICutFillReadout {
public:
    enum { IDC_VALUE = 964, IDC_ABOVE = 1121, IDC_NOT_ABOVE = 1120 };
    enum { IDC_BELOW = 967, IDC_NOT_BELOW = 966 };

    Cgpscutfill(wxWindow* parent, wxView* view, CBrantlowDocument* doc);
    ~Cgpscutfill() override;

    void SetValue(double cutFill) override;
    // No position: the value is empty, neither picture lights.
    void Blank() override;
    // No more fixes come here (the window is about to go).
    void LetGo();
    double GetValue() const { return m_value; }
    wxTextCtrl* ValueCtrl() const { return m_valueCtrl; }
    wxView* GetView() const { return m_view; }
    CBrantlowDocument* GetDocument() const { return m_doc; }

private:
    wxView* m_view;
    CBrantlowDocument* m_doc;
    double m_value = 0;
    wxTextCtrl* m_valueCtrl = nullptr;
};

class CGpsStakeOutLine : public wxDialog,
                         public gps::IStakeOutWindow,
                         public planview::IPointReceiver {
public:
    enum { IDC_PT1 = 1292, IDC_PT2 = 1240, IDC_DISTANCE = 1241, IDC_OFFSET = 1243 };
    enum { IDC_BEARING = 1119, IDC_TO_TARGET = 1019, IDC_CHAINAGE = 1020, IDC_ACROSS = 1021 };
    enum { IDC_COMPASS = 1122, IDC_MESSAGE = 1300 };

    CGpsStakeOutLine(wxWindow* parent, wxView* view, CBrantlowDocument* doc);
    ~CGpsStakeOutLine() override;

    void UpdatePosition(double east, double north) override;
    // No position: the outputs are empty.
    void Blank() override;
    // No more fixes nor picks come here (the window is about to go).
    void LetGo();
    // A point picked on the plan (code 0) becomes Pt1.
    void OnCoordMsg(int code, std::int32_t pointNumber, const double* position) override;

    wxTextCtrl* Field(int id) const;
    std::string Output(int id) const;
    std::string MessageText() const;
    CCompass* GetCompass() const { return m_compass; }
    wxView* GetView() const { return m_view; }
    CBrantlowDocument* GetDocument() const { return m_doc; }

private:
    wxView* m_view;
    CBrantlowDocument* m_doc;
    CCompass* m_compass = nullptr;
    wxStaticText* m_message = nullptr;
};

// The open windows of a view, or null.
Cgpscutfill* CutFillReadoutOf(const wxView* view);
CGpsStakeOutLine* StakeOutLineOf(const wxView* view);
// The commands for a plan view: open the window, or close it when open.
void ToggleCutFillReadout(wxWindow* frame, CBrantlowDocument* doc, wxView* view);
void ToggleStakeOutLine(wxWindow* frame, CBrantlowDocument* doc, wxView* view);

}  // namespace gpsui
