// The windows of the variable-ASCII wizard: Step 1 (data type, first row,
// options for large files), Step 2 for delimited, fixed-width and
// one-per-line files, Step 3 (the role of each field), and the start-number
// dialog. The lines the lists show come from import/VariableAsciiWizard.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <string>
#include <vector>

#include "import/VariableAscii.h"
#include "import/VariableAsciiWizard.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxListBox;
class wxListCtrl;
class wxRadioButton;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

namespace importui {

// Control ids of the wizard.
enum : int {
    kIdRetrieve = 201,
    kIdStartRow = 205,
    kIdReadOneIn = 207,
    kIdStartLine = 208,
    kIdEndLine = 209,
    kIdEastFrom = 210,
    kIdEastTo = 211,
    kIdNorthFrom = 212,
    kIdNorthTo = 213,
    kIdPreview = 214,
    kIdStep1Cancel = 216,
    kIdBack = 217,
    kIdNext = 218,
    kIdPath = 220,
    kIdCount = 267,      // fields per record (2a), column (2b)
    kIdEdit1000 = 1000,  // other character (2a), columns/rows per record (2b, 2c)
    kIdFieldList = 1042,
    kIdLatLong = 280,
    kIdTypeDelimited = 1360,
    kIdTypeFixed = 1361,
    kIdTypeOnePerLine = 1082,
};
// The radios of the delimiters (Step 2a) and of the roles (Step 3).
extern const int kDelimiterRadioIds[5];
extern const int kRoleRadioIds[13];

// A wizard step's result, from the button pressed.
import::WizardButton ButtonOfResult(int result);

// What every step shares: the four buttons and a preview list.
class CVariableAsciiStep : public wxDialog {
public:
    CVariableAsciiStep(wxWindow* parent, const wxString& title);

    // Shows the step; the button that ended it.
    import::WizardButton Run();

    wxListBox* PreviewList() const { return m_pPreview; }
    std::vector<std::string> PreviewLines() const;
    // Delimited and fixed-width files show their preview split into the
    // fields, one column each, in a table instead of the list.
    wxListCtrl* PreviewTableCtrl() const { return m_pTable; }
    bool IsTableShown() const;
    import::PreviewTable ShownTable() const;
    wxButton* BackButton() const { return m_pBack; }
    wxButton* NextButton() const { return m_pNext; }
    wxButton* FinishButton() const { return m_pFinish; }
    wxButton* CancelButton() const { return m_pCancel; }

    // The user's choices and the preview it works on.
    import::VariableAsciiSettings* m_pSettings = nullptr;
    const std::vector<std::string>* m_pLines = nullptr;

protected:
    // Builds the step's own controls into the sizer before the preview.
    void Finish(wxSizer* top, const wxString& previewLabel, bool fixedFont, int cancelId,
                bool table = false);
    void FillPreview(const std::vector<std::string>& lines);
    void FillTable(const import::PreviewTable& table);
    // Takes the controls into the settings (before a button ends the step).
    virtual void TakeControls() {}
    virtual void Refresh() = 0;
    // Finish before Step 3 ends the wizard only when every field has its
    // role already: it is enabled then, and disabled otherwise.
    void UpdateFinish();
    bool m_bFinishNeedsLayout = true;

    wxListBox* m_pPreview = nullptr;
    wxListCtrl* m_pTable = nullptr;
    wxButton* m_pCancel = nullptr;
    wxButton* m_pBack = nullptr;
    wxButton* m_pNext = nullptr;
    wxButton* m_pFinish = nullptr;

private:
    void OnButton(wxCommandEvent& event);
};

class CVariableAsciiDialog1 : public CVariableAsciiStep {
public:
    explicit CVariableAsciiDialog1(wxWindow* parent);
    std::string m_strPath;
    // A layout file beside the survey ("<name>.format"); empty when none.
    std::string m_strFormatPath;
    // The file's layout is taken once, at the first visit of the step.
    bool m_bFormatOffered = false;

    wxCheckBox* RetrieveCtrl() const { return m_pRetrieve; }
    wxRadioButton* TypeCtrl(int type) const { return m_pType[type]; }
    wxSpinCtrl* StartRowCtrl() const { return m_pStartRow; }
    wxTextCtrl* OptionCtrl(int id) const;

    void Load();
    void TakeControls() override;
    void Refresh() override;

private:
    void UpdateEnabled();
    // Loads the layout to retrieve: the file beside the survey, else the
    // one kept from the last import.
    bool RetrieveLayout();
    wxCheckBox* m_pRetrieve;
    wxRadioButton* m_pType[3];
    wxSpinCtrl* m_pStartRow;
    wxTextCtrl* m_pOptions[7];
    wxStaticText* m_pPath;
};

class CVariableAsciiDialog2a : public CVariableAsciiStep {
public:
    explicit CVariableAsciiDialog2a(wxWindow* parent);
    wxRadioButton* DelimiterCtrl(int delimiter) const { return m_pDelimiter[delimiter]; }
    wxTextCtrl* OtherCtrl() const { return m_pOther; }
    wxSpinCtrl* FieldsCtrl() const { return m_pFields; }
    void Load();
    void TakeControls() override;
    void Refresh() override;

private:
    wxRadioButton* m_pDelimiter[5];
    wxTextCtrl* m_pOther;
    wxSpinCtrl* m_pFields;
};

class CVariableAsciiDialog2b : public CVariableAsciiStep {
public:
    explicit CVariableAsciiDialog2b(wxWindow* parent);
    wxSpinCtrl* ColumnsCtrl() const { return m_pColumns; }
    wxListBox* BreakList() const { return m_pBreaks; }
    wxSpinCtrl* ColumnCtrl() const { return m_pColumn; }
    std::vector<std::string> BreakLines() const;
    void Load();
    void Refresh() override;
    // "Columns per record" changed to n.
    void SetColumnCount(int n);
    // "Column:" changed for the selected break.
    void SetSelectedColumn(int column);
    void SelectBreak(int index);

private:
    void RefreshBreaks();
    wxSpinCtrl* m_pColumns;
    wxListBox* m_pBreaks;
    wxSpinCtrl* m_pColumn;
};

class CVariableAsciiDialog2c : public CVariableAsciiStep {
public:
    explicit CVariableAsciiDialog2c(wxWindow* parent);
    wxSpinCtrl* RowsCtrl() const { return m_pRows; }
    void Load();
    void Refresh() override;
    void SetRowCount(int n);

private:
    wxSpinCtrl* m_pRows;
};

class CVariableAsciiDialog3 : public CVariableAsciiStep {
public:
    explicit CVariableAsciiDialog3(wxWindow* parent);
    wxListBox* FieldList() const { return m_pFields; }
    std::vector<std::string> FieldLines() const;
    wxRadioButton* RoleCtrl(int radio) const { return m_pRoles[radio]; }
    wxCheckBox* LatLongCtrl() const { return m_pLatLong; }
    void Load();
    void Refresh() override;
    // A click on the role radio of that place (0 Point Number ... 12 Skip).
    void ClickRole(int radio);
    void SelectField(int index);
    void SetLatLong(bool on);
    // The selected field, kept between visits of the step.
    int m_nSelected = 0;

private:
    void ShowRoleOf(int index);
    wxListBox* m_pFields;
    wxRadioButton* m_pRoles[13];
    wxCheckBox* m_pLatLong;
};

// "Warning": the number to start numbering the points from.
class CStartPointDialog : public wxDialog {
public:
    explicit CStartPointDialog(wxWindow* parent);
    int DoModal();
    std::int32_t m_nStart = 1;
    wxTextCtrl* NumberCtrl() const { return m_pNumber; }

private:
    wxTextCtrl* m_pNumber;
};

// The wizard: the five steps driven in turn until Finish or Cancel.
class CVariableAsciiWizard {
public:
    explicit CVariableAsciiWizard(wxWindow* parent);
    bool Run(const std::string& path, const std::vector<std::string>& preview,
             import::VariableAsciiSettings& s);

    // The step on screen (for tests), null between steps.
    static CVariableAsciiStep* CurrentStep();
    // How many steps have been shown so far (tells one visit from the next).
    static int StepsShown();

private:
    wxWindow* m_pParent;
};

}  // namespace importui
