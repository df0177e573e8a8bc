// "Add a Point Range": the minimum and maximum of a point or code range and
// whether it includes or excludes. Enter moves to the next box; the OK
// button reads the boxes and closes (for a point range only when both hold
// a whole number of the point numbers' range).
#pragma once

#include <wx/dialog.h>

#include <string>

class wxRadioButton;
class wxTextCtrl;

class CSurfPointSelAddEdit : public wxDialog {
public:
    explicit CSurfPointSelAddEdit(wxWindow* parent);

    void SetTitle(const std::string& title) { m_title = title; }
    void OnInitDialog();
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    void OnOkButton();

    std::string m_min;
    std::string m_max;
    int m_include = -1;           // 0 include, 1 exclude
    bool m_pointNumbers = false;  // a point range, not a code range
    std::string m_title;

    wxTextCtrl* MinCtrl() const { return m_pMin; }
    wxTextCtrl* MaxCtrl() const { return m_pMax; }
    wxRadioButton* IncludeCtrl() const { return m_pInclude; }
    wxRadioButton* ExcludeCtrl() const { return m_pExclude; }

private:
    wxTextCtrl* m_pMin;
    wxTextCtrl* m_pMax;
    wxRadioButton* m_pInclude;
    wxRadioButton* m_pExclude;
};
