// Dialog 451 "Export Esri Shape File": the kinds of job data to write
// (points, 3D strings, strings in longitude and latitude, the triangles and
// contours of the surface the plan shows) and one output path. OK asks before
// replacing files that exist, writes every ticked kind (export/ShapefileExport.h),
// tells which files were written and closes.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "export/ShapefileExport.h"

class CBrantlowDoc;
class wxCheckBox;
class wxTextCtrl;

class CExportEsriShp : public wxDialog {
public:
    enum {
        IDD = 451,
        IDC_POINTS = 1075,
        IDC_STRINGS = 991,
        IDC_STRINGS2D = 992,
        IDC_TRIANGLES = 299,
        IDC_CONTOURS = 349,
        IDC_FILE = 1000,
        IDC_BROWSE = 1088,
    };

    CExportEsriShp(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    // The controls to the members and back.
    void DoDataExchange(bool save);
    void OnBrowse();
    void OnBnClickedOk();

    CBrantlowDoc* m_Document;
    std::string m_FileName;
    int m_Points = 0;
    int m_Strings = 0;
    int m_Triangles = 0;
    int m_Contours = 0;
    int m_Strings2d = 0;
    // The surface the plan shows: its triangles and contours go out.
    int m_Surface = 0;

private:
    wxCheckBox* m_pPoints;
    wxCheckBox* m_pStrings;
    wxCheckBox* m_pStrings2d;
    wxCheckBox* m_pTriangles;
    wxCheckBox* m_pContours;
    wxTextCtrl* m_pFile;
};

// Dialog 193 "Export Shape File (Smart Level)": path and grid size; Export
// writes the grid shapefile and closes.
class CExportShapeSmartLevel : public wxDialog {
public:
    enum { IDD = 193, IDC_FILE = 1005, IDC_FILE_BUTTON = 1322, IDC_GRID_SIZE = 1000 };

    CExportShapeSmartLevel(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    // False (with the message shown) when the grid size is not a number.
    bool DoDataExchange(bool save);
    void OnFileButton();
    void OnBnClickedOk();
    exportfmt::SmartLevelResult WriteGridShapefile();

    CBrantlowDoc* m_Document;
    std::string m_FileName;
    double m_GridSize = 0.0;
    exportfmt::SmartLevelResult m_result;

private:
    wxTextCtrl* m_pFile;
    wxTextCtrl* m_pGridSize;
};

namespace exportui {

void RegisterShapefileExportCommands();

}  // namespace exportui
