// "Surface Point Selection", the second page of the surface property sheet:
// the surface's point ranges, code ranges and layer selections, each to
// include or exclude, and "Selected Points" to build ranges from the points
// selected on the plan.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <vector>

class CBrantlowDoc;
class CSurfaceParams;
class CSurfaceParamsList;
class wxListCtrl;
class wxStaticText;

class CSurfPointSelPge : public wxPanel {
public:
    enum ListId { kPoints = 0, kCodes = 1, kLayers = 2 };

    explicit CSurfPointSelPge(wxWindow* parent);

    void SetDocument(CBrantlowDoc* doc) { m_pDoc = doc; }
    void SetSurfaceList(CSurfaceParamsList* list, std::int16_t* sheetNumber);
    void SetSelectedPoints(std::vector<std::int32_t>* selected) { m_pSelected = selected; }

    void OnInitDialog();
    void OnSetActive();
    void OnSetFocusList(int list);
    void OnAdd() { AddOrEdit(false); }
    void OnEdit() { AddOrEdit(true); }
    void OnRemove();
    void SetSelectedStatus(int status);
    void OnReset();
    void OnSelectedPoints();

    // Fills the list (kPoints, kCodes or kLayers) from the surface shown.
    void Fill(int list);

    wxListCtrl* List(int list) const { return m_lists[list]; }
    CSurfaceParams* GetCurrent() const { return m_pCurrent; }
    std::int16_t GetShownNumber() const { return m_shownNumber; }
    bool IsActive(int list) const { return m_active[list]; }
    // The line texts of a list, columns joined by tabs.
    std::vector<std::string> Lines(int list) const;

private:
    void AddOrEdit(bool edit);
    void FillAll();
    void SetLine(int list, long line, int entry);
    std::vector<long> SelectedLines(int list) const;
    void Select(int list, long line, bool on);

    CBrantlowDoc* m_pDoc = nullptr;
    std::vector<std::int32_t>* m_pSelected = nullptr;
    std::int16_t* m_pSheetNumber = nullptr;
    CSurfaceParamsList* m_pList = nullptr;
    CSurfaceParams* m_pCurrent = nullptr;
    std::int16_t m_shownNumber = 0;
    wxListCtrl* m_lists[3] = {};
    wxStaticText* m_pNumber = nullptr;
    bool m_active[3] = {true, false, false};
};
