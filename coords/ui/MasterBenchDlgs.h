// The master-bench conversion dialogs: the whole job between a local grid and
// UTM through the point coded "mb". "Report" writes the listing of what the
// conversion would do and opens it; OK archives the job, converts every point
// and closes. A refused conversion (no bench, a bad zone or latitude) shows
// its message, changes nothing and keeps the dialog open.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "coords/JobConversions.h"

class CBrantlowDoc;
class wxRadioButton;
class wxTextCtrl;

// What the three dialogs share.
class CMasterBenchDlg : public wxDialog {
public:
    enum {
        IDC_REPORT = 1137,
        IDC_REPORT_NAME = 1005,
        IDC_LATITUDE = 1181,
        IDC_LONGITUDE = 1182,
        IDC_ZONE = 1138,
        IDC_NORTH = 1025,
        IDC_SOUTH = 1135,
    };

    ~CMasterBenchDlg() override;

    int DoModal();
    // "Report": the listing of the conversion, nothing changed. False when
    // it was refused or could not be written.
    bool OnReport();
    // OK: the conversion; false (dialog stays open) when it was refused.
    bool OnOK();

    std::string m_strReportName;

    wxTextCtrl* ReportNameCtrl() const { return m_pReportName; }

protected:
    CMasterBenchDlg(CBrantlowDoc* doc, wxWindow* parent, const char* caption,
                    const char* reportName, const char* archiveLabel);
    // Lays out the dialog's own controls above the report name and buttons.
    void Finish(wxSizer* controls, const char* explanation);

    // Reads the boxes into the members; false when one holds no value.
    virtual bool ReadControls() = 0;
    virtual void ShowMembers() = 0;
    virtual coords::JobConversionResult Convert(bool apply) = 0;
    // What OK shows after the conversion ran (nothing by default).
    virtual void AfterConverted(const coords::JobConversionResult&) {}

    CBrantlowDoc* m_pDoc;
    wxTextCtrl* m_pReportName = nullptr;

private:
    std::string m_strArchiveLabel;
    bool ReadAll();
};

// Local grid to UTM: the bench's latitude and longitude are typed in.
class CLocalToUTm : public CMasterBenchDlg {
public:
    CLocalToUTm(CBrantlowDoc* doc, wxWindow* parent);

    double m_dBenchLatitude = 0;
    double m_dBenchLongitude = 0;

    wxTextCtrl* LatitudeCtrl() const { return m_pLatitude; }
    wxTextCtrl* LongitudeCtrl() const { return m_pLongitude; }

protected:
    bool ReadControls() override;
    void ShowMembers() override;
    coords::JobConversionResult Convert(bool apply) override;

private:
    wxTextCtrl* m_pLatitude;
    wxTextCtrl* m_pLongitude;
};

// The two whose bench holds UTM coordinates in the dialog's zone.
class CUtmZoneDlg : public CMasterBenchDlg {
public:
    int m_nZone = 0;
    // The hemisphere radio index (its meaning is the dialog's own).
    int m_nHemisphere = 0;

    wxTextCtrl* ZoneCtrl() const { return m_pZone; }
    wxRadioButton* NorthCtrl() const { return m_pNorth; }
    wxRadioButton* SouthCtrl() const { return m_pSouth; }

protected:
    CUtmZoneDlg(CBrantlowDoc* doc, wxWindow* parent, const char* caption, const char* reportName,
                const char* archiveLabel, bool northFirst, const char* explanation);
    bool ReadControls() override;
    void ShowMembers() override;
    bool Northern() const;

    bool m_bNorthFirst;
    wxTextCtrl* m_pZone;
    wxRadioButton* m_pNorth;
    wxRadioButton* m_pSouth;
};

// UTM to the bench's local true-north grid ("North" is index 0).
class CUtmToLocal : public CUtmZoneDlg {
public:
    CUtmToLocal(CBrantlowDoc* doc, wxWindow* parent);

protected:
    coords::JobConversionResult Convert(bool apply) override;
    void AfterConverted(const coords::JobConversionResult&) override;
};

// Trimble FL2 local data to UTM ("South" is index 0); the job's
// georeference becomes UTM WGS84.
class CTrimbleToUTm : public CUtmZoneDlg {
public:
    CTrimbleToUTm(CBrantlowDoc* doc, wxWindow* parent);
    // The zone and hemisphere of a Trimble FL2 job; raises the keyboard.
    void OnInitDialog();

protected:
    coords::JobConversionResult Convert(bool apply) override;
};
