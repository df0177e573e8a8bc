// The "Fields Save Defaults" dialog: the design type and the cut/fill ratio
// every new grading section starts with, kept in the settings ("Options":
// "DefaultSolution" and "CutFill"), never in the job.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxRadioButton;
class wxTextCtrl;

namespace fieldsui {

class CFieldsSaveDefaults : public wxDialog {
public:
    static constexpr int kDialogId = 349;
    enum { IDC_PLANE = 1069, IDC_VARIABLE = 1070, IDC_ALLWAY = 1362, IDC_CUTFILL = 1000 };

    explicit CFieldsSaveDefaults(wxWindow* parent);

    // The settings' values into the members and the controls.
    void ReadDefaults();
    // The controls into the members; false (told) when the ratio is no whole number.
    bool TakeControls();
    // Writes the members to the settings.
    void WriteDefaults() const;

    // 0 Plane, 1 Variable, 2 All Way.
    int m_defaultSolution = 0;
    int m_defaultCutFill = 0;

    wxRadioButton* GetRadio(int index) const { return m_radio[index]; }
    wxTextCtrl* GetCutFillEdit() const { return m_cutFill; }

    // The settings text of a type index: "Plane", "Variable" or "AllWay".
    static std::string SolutionText(int index);
    // The type index a settings text stands for (a substring test,
    // "Variable" first).
    static int SolutionIndex(const std::string& text);

private:
    void OnOk(wxCommandEvent& event);

    wxRadioButton* m_radio[3] = {};
    wxTextCtrl* m_cutFill = nullptr;
};

}  // namespace fieldsui
