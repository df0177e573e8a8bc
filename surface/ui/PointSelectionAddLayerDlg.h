// "Add a Layer Selection": one of the job's layers (the list is sorted and
// upper-cased) and whether it includes or excludes.
#pragma once

#include <wx/dialog.h>

#include <string>

class CBrantlowDoc;
class wxComboBox;
class wxRadioButton;

class CSurfPointSelAddLayer : public wxDialog {
public:
    CSurfPointSelAddLayer(wxWindow* parent, CBrantlowDoc& doc);

    void OnInitDialog();
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    void OnOkButton();

    int m_include = -1;  // 0 include, 1 exclude
    std::string m_layer;

    wxComboBox* LayerCtrl() const { return m_pLayer; }
    wxRadioButton* IncludeCtrl() const { return m_pInclude; }
    wxRadioButton* ExcludeCtrl() const { return m_pExclude; }

private:
    CBrantlowDoc& m_doc;
    wxComboBox* m_pLayer;
    wxRadioButton* m_pInclude;
    wxRadioButton* m_pExclude;
};
