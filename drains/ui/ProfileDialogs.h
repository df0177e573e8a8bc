// The profile windows' table dialogs: Profile Design (316), the grade line
// as a table of distances and design heights, which the drain and pipe
// profile windows' Table command shows.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class MyCug;

namespace drainsui {

class CProfileDesignTable : public wxDialog {
public:
    enum { IDC_GRID = 1296, kRows = 2000 };
    // The caller's rows; taken back into m_distances and m_heights at OK.
    CProfileDesignTable(wxWindow* parent, const std::vector<std::string>& distances,
                        const std::vector<std::string>& heights);

    // OK: every row with both texts, in order (empty rows are passed over);
    // a row with only one of the two is told and the dialog stays open.
    bool TransferDataFromWindow() override;

    MyCug* GetGrid() const { return m_grid; }

    std::vector<std::string> m_distances;
    std::vector<std::string> m_heights;

private:
    MyCug* m_grid = nullptr;
};

}  // namespace drainsui
