// The small dialogs of the ribbon's "Pipes" category:
//   CCalculatePipeDiameter  "Calculate Pipe Diameter": the area a pipe drains,
//                           its extra area, its minimum grade and the drainage
//                           coefficient give the full pipe's diameter, flow and
//                           velocity at its outlet, stored in the pipe; or for
//                           every pipe at once;
//   CPipeViewParams         "Pipe Display Parameters": the network's three
//                           display switches;
//   CPipesDesignSurface     "Create Design Surface": OK makes the Pipe Depths
//                           surface.
#pragma once

#include <wx/dialog.h>

class CBrantlowDoc;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

namespace pipes {
class CPipes;
}

namespace pipesui {

inline constexpr const char* kDiameterDone = "Calculations Finished. Hit the Cancel key to leave.";
inline constexpr const char* kNoGrade =
    "The pipe's minimum grade is not above 0: a pipe without fall carries no flow, so no "
    "diameter can be worked out.";

class CCalculatePipeDiameter : public wxDialog {
public:
    enum {
        IDD = 424,
        IDC_PIPE = 1187,
        IDC_AREA = 1174,
        IDC_EXTRA = 1002,
        IDC_SLOPE = 1175,
        IDC_COEFFICIENT = 1176,
        IDC_DIAMETER = 1177,
        IDC_FLOW = 1178,
        IDC_VELOCITY = 1179,
        IDC_AREA_UNIT = 1181,
        IDC_EXTRA_UNIT = 1182,
        IDC_COEFFICIENT_UNIT = 1183,
        IDC_DIAMETER_UNIT = 1184,
        IDC_FLOW_UNIT = 1185,
        IDC_VELOCITY_UNIT = 1186,
        IDC_GET = 3,
        IDC_SET = 1,
        IDC_ALL = 1188,
    };
    static constexpr const char* kCaption = "Calculate Pipe Diameter";

    CCalculatePipeDiameter(CBrantlowDoc& doc, wxWindow* parent);

    // The buttons' work (the dialog stays open).
    void OnSelectPipe(int index);
    bool OnGetDiameter();
    void OnSetDiameter();
    void OnCalculateAll();

    double m_rate = 0;  // the network's drainage coefficient at the start
    double m_areaDrained = 0, m_extraArea = 0, m_grade = 0;
    double m_diameter = 0, m_flow = 0, m_velocity = 0, m_coefficient = 0;

private:
    pipes::CPipes* Network() const;
    bool Imperial() const;
    void Load();
    void ShowFigures();
    bool Read();
    // True, with the figures cleared and the user told, when the chosen pipe
    // drains no area.
    bool NoDrainedArea();

    CBrantlowDoc& m_doc;
    wxChoice* m_pipe = nullptr;
    wxTextCtrl* m_area = nullptr;
    wxTextCtrl* m_extra = nullptr;
    wxTextCtrl* m_slope = nullptr;
    wxTextCtrl* m_coefficientBox = nullptr;
    wxTextCtrl* m_diameterBox = nullptr;
    wxTextCtrl* m_flowBox = nullptr;
    wxTextCtrl* m_velocityBox = nullptr;
};

class CPipeViewParams : public wxDialog {
public:
    enum { IDD = 435, IDC_NAMES = 1189, IDC_CENTRE = 1190, IDC_DIAMETERS = 1191 };
    static constexpr const char* kCaption = "Pipe Display Parameters";

    explicit CPipeViewParams(wxWindow* parent);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    int m_displayNames = 0, m_centreLateralNames = 0, m_showDiameters = 0;

private:
    wxCheckBox* m_boxes[3] = {};
};

class CPipesDesignSurface : public wxDialog {
public:
    enum { IDD = 449 };
    static constexpr const char* kCaption = "Create Design Surface";
    explicit CPipesDesignSurface(wxWindow* parent);
};

}  // namespace pipesui
