// "Plot/View Parameters" (dialog 131): the job's print scale, plot origin
// and page margins with the plan view's grid text settings, the printer in
// use with its paper size and the print scale at which the job's points
// fill that paper. The caller fills the members, shows the dialog and, on
// OK, copies them back.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <string>

class wxTextCtrl;
class wxRadioButton;
class wxStaticText;
class wxWindow;

namespace planviewui {

// Fills a control with a colour (the colour swatches of dialogs).
void PaintColorSwatch(wxWindow* dialog, int controlId, std::uint32_t colour);

class CPlotView : public wxDialog {
public:
    enum Ids {
        kCutDecimals = 935,
        kCutFont = 932,
        kCutHeight = 933,
        kCutLayer = 934,
        kFillDecimals = 941,
        kFillFont = 938,
        kFillHeight = 939,
        kFillLayer = 940,
        kGridFont = 944,
        kGridFull = 929,
        kGridNet = 133,
        kGridHeight = 945,
        kGridLayer = 946,
        kOriginEast = 1024,
        kOriginNorth = 1025,
        kPrintScale = 1026,
        kGridCenter = 1032,
        kGridEdges = 1033,
        kMarginLeft = 1027,
        kMarginRight = 1028,
        kMarginTop = 1029,
        kMarginBottom = 1030,
        kCutSwatch = 931,
        kFillSwatch = 937,
        kGridSwatch = 943,
        kPrinterName = 587,
        kPaperWidth = 588,
        kPaperHeight = 589,
        kFullScreen = 1073,
        kCutButton = 930,
        kFillButton = 936,
        kGridButton = 942,
        kPrinterChange = 586,
    };

    explicit CPlotView(wxWindow* parent);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // The printer's name and paper size (mm) as shown, and the full-screen
    // scale from the extents; a size of 10 mm or less shows no scale.
    void ShowPrinterInfo();
    static std::string FullScreenScaleText(double minX, double minY, double maxX, double maxY,
                                           double widthMm, double heightMm);

    int m_cutDecimals = 0;
    std::string m_cutFont;
    double m_cutHeight = 0;
    std::string m_cutLayer;
    int m_fillDecimals = 0;
    std::string m_fillFont;
    double m_fillHeight = 0;
    std::string m_fillLayer;
    std::string m_gridFont;
    int m_gridValues = -1;
    double m_gridHeight = 0;
    std::string m_gridLayer;
    double m_originEast = 0, m_originNorth = 0;
    int m_printScale = 0;
    int m_heightDisplay = 0;
    double m_marginLeft = 0, m_marginRight = 0, m_marginTop = 0, m_marginBottom = 0;
    std::uint32_t m_cutColour = 0x0000FF, m_fillColour = 0x00FF00, m_gridColour = 0x000000;
    double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
    // The message of the last refused value (tests read it).
    std::string m_lastRefusal;

private:
    void OnFont(int button);
    void OnPrinterChange();
    void Refuse(int id, const std::string& message);
    wxTextCtrl* Text(int id) const;
    wxRadioButton* Radio(int id) const;
};

}  // namespace planviewui
