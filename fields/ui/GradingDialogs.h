// The two one-value dialogs the grading commands ask before they run: the
// grid size (dialog 148, "Grid Size") and the tile size of string grading.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

namespace fieldsui {

// A dialog with one positive distance; OK stays disabled in effect: a value
// that is no positive number is told and the dialog stays open.
class COneDistanceDialog : public wxDialog {
public:
    COneDistanceDialog(wxWindow* parent, const wxString& title, const wxString& label,
                       double value);
    double GetValue() const { return m_value; }
    wxTextCtrl* GetEdit() const { return m_edit; }
    // Takes the edit's text: false (with a message) when it is no positive number.
    bool TakeValue();

private:
    void OnOk(wxCommandEvent& event);

    wxTextCtrl* m_edit = nullptr;
    std::string m_field;  // the label, as the refusal names it
    double m_value = 0;
};

// Dialog 148: "Grid Size" (default 10). It also keeps two distances the
// callers set (30 and 50) and two switches nothing sets.
class CMovingLeastSquares : public COneDistanceDialog {
public:
    static constexpr int kDialogId = 148;
    // Raises the on-screen keyboard while it is open.
    explicit CMovingLeastSquares(wxWindow* parent, double gridSize = 10);
    ~CMovingLeastSquares() override;
    double GetGridSize() const { return GetValue(); }

    double m_distance1 = 30;
    double m_distance2 = 50;
    bool m_switch1 = false;
    bool m_switch2 = false;
};

// The tile size of string grading (the spacing of the grade lines).
class CTileSize : public COneDistanceDialog {
public:
    explicit CTileSize(wxWindow* parent, double tileSize = 10);
    double GetTileSize() const { return GetValue(); }
};

}  // namespace fieldsui
