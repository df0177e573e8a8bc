#include "drains/ui/ProfileDialogs.h"

#include <wx/sizer.h>

#include "kit/ui/MyCug.h"
#include "platform/Prompt.h"

namespace drainsui {

namespace {

constexpr const char* kHalfRow =
    "Row %d has a distance or a design height alone: fill in both or clear the row.";

}  // namespace

CProfileDesignTable::CProfileDesignTable(wxWindow* parent,
                                         const std::vector<std::string>& distances,
                                         const std::vector<std::string>& heights)
    : wxDialog(parent, 316, "Profile Design", wxDefaultPosition, wxSize(620, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_distances(distances),
      m_heights(heights)
{
    m_grid = new MyCug(this, IDC_GRID, kRows, 2);
    m_grid->SetColLabelValue(0, "Distance");
    m_grid->SetColLabelValue(1, "Design");
    for (std::size_t i = 0; i < distances.size() && i < static_cast<std::size_t>(kRows); ++i) {
        const int r = static_cast<int>(i);
        m_grid->SetCellValue(r, 0, wxString::FromUTF8(distances[i]));
        if (i < heights.size()) m_grid->SetCellValue(r, 1, wxString::FromUTF8(heights[i]));
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_grid, 1, wxEXPAND | wxALL, 6);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
}

bool CProfileDesignTable::TransferDataFromWindow()
{
    if (m_grid->IsCellEditControlEnabled()) m_grid->SaveEditControlValue();
    std::vector<std::string> distances, heights;
    for (int r = 0; r < m_grid->GetNumberRows(); ++r) {
        const wxString d = m_grid->GetCellValue(r, 0).Strip(wxString::both);
        const wxString h = m_grid->GetCellValue(r, 1).Strip(wxString::both);
        if (d.empty() && h.empty()) continue;
        if (d.empty() || h.empty()) {
            platform::CurrentPrompt().Message(wxString::Format(kHalfRow, r).utf8_string());
            return false;
        }
        distances.push_back(d.utf8_string());
        heights.push_back(h.utf8_string());
    }
    m_distances = std::move(distances);
    m_heights = std::move(heights);
    return true;
}

}  // namespace drainsui
