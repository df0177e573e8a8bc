// The Results pane (1371): for the grading field of the active job, per
// section, the cut and fill volumes with their totals, the volume per
// hectare (per acre in feet) and the actual ratio of cut to fill after the
// section's borrow. It keeps no results of its own: every layout reads them
// afresh from the field and rebuilds the three groups.
#pragma once

#include <wx/panel.h>

#include <string>

#include "gridlp/ResultsFigures.h"

class CBrantlowDocument;
class wxPropertyGrid;
class wxPGProperty;

namespace gridlpui {

class CResultsParamsView : public wxPanel {
public:
    enum { IDC_PROPERTIES = 1341, ID_SORT_ALPHABETIC = 151 };
    static constexpr unsigned char kWhite = 255, kGrey = 180;

    CResultsParamsView(wxWindow* parent, wxWindowID id, const wxSize& size);

    void CreatePropertyGrid();
    // Lays the grid out and shows the figures again.
    void AdjustLayout();
    // Rebuilds the three groups from the active job's field (nothing changes
    // without an active job). The job can be given (tests, the frame).
    void ShowResults(CBrantlowDocument* doc = nullptr);
    void SetPropListFont();

    bool IsImperial() const { return m_imperial; }
    wxPropertyGrid* GetPropertyGrid() const { return m_grid; }
    wxPGProperty* GetCutFillGroup() const { return m_cutFill; }
    wxPGProperty* GetPerAreaGroup() const { return m_perArea; }
    wxPGProperty* GetRatioGroup() const { return m_ratios; }

private:
    static std::string SignatureOf(const gridlp::ResultsFigures& figures);
    std::string Signature(CBrantlowDocument* doc) const;

    wxPropertyGrid* m_grid = nullptr;
    wxPGProperty* m_cutFill = nullptr;
    wxPGProperty* m_perArea = nullptr;
    wxPGProperty* m_ratios = nullptr;
    bool m_imperial = false;
    int m_reservedHeight = 0;
    std::string m_shown;
};

}  // namespace gridlpui
