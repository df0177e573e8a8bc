// "Copy triangles into surface.": gives one surface the triangles of
// another. Both boxes list every surface as "<name> (<kind>)"; a typed text
// must name a surface by its whole name.
#pragma once

#include <wx/dialog.h>

class CBrantlowDoc;
class wxCheckBox;
class wxComboBox;

class CCopyTriToSurface : public wxDialog {
public:
    static constexpr int kDialogId = 175;

    CCopyTriToSurface(CBrantlowDoc* document, wxWindow* parent);
    ~CCopyTriToSurface() override;

    // Shows the dialog; wxID_OK when triangles were copied.
    int DoModal();
    // Fills the boxes (DoModal calls it).
    void OnInitDialog();
    // The OK button: copies, or tells why not and closes as cancelled.
    void OnOK();

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // "Remove ExistingTriangles" (check box 1165), on at construction.
    int m_removeExisting = 1;

    wxComboBox* FromBox() const { return m_pFrom; }
    wxComboBox* ToBox() const { return m_pTo; }
    wxCheckBox* RemoveBox() const { return m_pRemove; }

private:
    void Close(int code);

    CBrantlowDoc* m_pDocument;
    wxComboBox* m_pFrom;
    wxComboBox* m_pTo;
    wxCheckBox* m_pRemove;
};
