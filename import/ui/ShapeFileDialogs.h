// The windows of the shapefile import: the attribute-table chooser
// CDBFHeader ("Select DBF header for height.", two single-selection lists
// for the height and the design-height column) and the question of the
// file's length unit. RegisterShapeFileDialogs installs them for the
// import (import/ShapefileImport.h's ShapeUi).
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxChoice;
class wxListBox;

class CDBFHeader : public wxDialog {
public:
    enum { IDD = 342, IDC_HEIGHT = 1045, IDC_DESIGN_HEIGHT = 1046 };

    explicit CDBFHeader(wxWindow* parent);

    // Appends the names to the list; returns how many were given.
    int SetFieldNames(const std::vector<std::string>& names);
    // Fills both lists; the height list opens on the preselected column.
    void OnInitDialog();
    void OnOK();
    int DoModal();

    std::vector<std::string> m_FieldNames;
    int m_nHeight = -1;  // chosen indexes, -1 for none
    int m_nDesignHeight = -1;
    int m_nPreselected = -1;  // the height column shown selected when the dialog opens

    wxListBox* HeightList() const { return m_pHeight; }
    wxListBox* DesignList() const { return m_pDesign; }

private:
    wxListBox* m_pHeight;
    wxListBox* m_pDesign;
};

// "Length unit of the shapefile": meters, feet or survey feet.
class CShapeUnits : public wxDialog {
public:
    enum { IDC_UNIT = 1096 };
    CShapeUnits(int unit, wxWindow* parent);
    int DoModal();
    int m_nUnit;  // 0 metres, 1 feet, 4 US survey feet

    wxChoice* UnitCtrl() const { return m_pUnit; }

private:
    wxChoice* m_pUnit;
};

namespace importui {
void RegisterShapeFileDialogs();
}  // namespace importui
