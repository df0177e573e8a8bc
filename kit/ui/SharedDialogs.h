// Small dialogs many commands share: a one-answer question, all points or a
// range, the length units of an XML import, and the geographic options.
// Callers set the public members, call DoModal and read the members after 1.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class CBrantlowDoc;
class wxButton;
class wxComboBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace kit {

// Results of DoModal.
constexpr int IDOK_RESULT = 1;
constexpr int IDCANCEL_RESULT = 2;

}  // namespace kit

// A question of one or two lines and one text answer.
class CAskQuestion : public wxDialog {
public:
    explicit CAskQuestion(wxWindow* parent);
    ~CAskQuestion() override;

    int DoModal();
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    std::string m_strQuestion;
    std::string m_strQuestion2;
    std::string m_strAnswer;

    wxTextCtrl* AnswerCtrl() const { return m_pAnswer; }
    wxStaticText* QuestionCtrl() const { return m_pQuestion; }
    wxStaticText* Question2Ctrl() const { return m_pQuestion2; }

private:
    wxStaticText* m_pQuestion;
    wxStaticText* m_pQuestion2;
    wxTextCtrl* m_pAnswer;
};

// All points, or a range of point numbers.
class CAllOrRangeDlg : public wxDialog {
public:
    static constexpr int kMinNumber = 1;
    static constexpr int kMaxNumber = 99999999;

    explicit CAllOrRangeDlg(wxWindow* parent);

    int DoModal();
    // The numbers the range opens with (the caller's, such as the file's
    // own range); without them 1 and 1.
    void ProposeRange(int minimum, int maximum);
    // Shows 0 (All Points) and the proposed range.
    void InitDialog();
    bool TransferDataToWindow() override;
    // Reads the controls; false with the message shown when a number is
    // outside 1 to 99999999 (whichever choice is made).
    bool TransferDataFromWindow() override;
    // OK: closes when the numbers are good.
    void OnOK();

    int m_nMin = 0;
    int m_nMax = 0;
    int m_nChoice = -1;

    wxRadioButton* AllCtrl() const { return m_pAll; }
    wxRadioButton* RangeCtrl() const { return m_pRange; }
    wxTextCtrl* MinCtrl() const { return m_pMin; }
    wxTextCtrl* MaxCtrl() const { return m_pMax; }
    wxButton* OkButton() const { return m_pOk; }

private:
    int m_proposedMin = 1, m_proposedMax = 1;
    wxRadioButton* m_pAll;
    wxRadioButton* m_pRange;
    wxTextCtrl* m_pMin;
    wxTextCtrl* m_pMax;
    wxButton* m_pOk;
};

// The length units of an XML file and of the job.
class CSetUnits : public wxDialog {
public:
    CSetUnits(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    void OnInitDialog();
    // OK: the job's units and both results from the boxes, then close.
    void OnOK();

    // "meters", "feet", "survey feet" to 0, 1, 4; -1 for another text.
    static int UnitOfText(const std::string& text);
    static std::string TextOfUnit(int unit);

    int m_nXmlUnits = 0;
    int m_nJobUnits = 0;

    wxComboBox* XmlCtrl() const { return m_pXml; }
    wxComboBox* JobCtrl() const { return m_pJob; }

private:
    wxComboBox* m_pXml;
    wxComboBox* m_pJob;
    CBrantlowDoc* m_pDoc;
};

// The geographic reference of receiver positions, kept in "TrimbleGPS".
class COptions : public wxDialog {
public:
    // `job`, when given, is the job whose georeference gives the zone a
    // first opening starts with.
    explicit COptions(wxWindow* parent, const CBrantlowDoc* job = nullptr);

    int DoModal();
    // Reads the settings into the members and the controls.
    void OnInitDialog();
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    // Writes the settings; false when the dialog must stay open.
    bool OnOK();
    // The enabling of the radio buttons' clicks.
    void OnGeographicType(int type);

    int m_nGeographicType = 0;
    int m_nUtmZone = 0;
    int m_nUtmSouth = 0;

    wxComboBox* ZoneCtrl() const { return m_pZone; }
    wxRadioButton* TypeCtrl(int type) const { return m_pType[type]; }
    wxTextCtrl* UtmZoneCtrl() const { return m_pUtmZone; }
    wxRadioButton* SouthCtrl() const { return m_pSouth; }
    wxRadioButton* NorthCtrl() const { return m_pNorth; }

private:
    const CBrantlowDoc* m_pJob = nullptr;
    wxComboBox* m_pZone;
    wxRadioButton* m_pType[3];
    wxTextCtrl* m_pUtmZone;
    wxRadioButton* m_pSouth;
    wxRadioButton* m_pNorth;
};
