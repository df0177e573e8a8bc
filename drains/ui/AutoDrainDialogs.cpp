#include "drains/ui/AutoDrainDialogs.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/NumberEntry.h"
#include "kit/ui/MyCug.h"
#include "kit/ui/NumberBoxes.h"
#include "platform/Prompt.h"

namespace drainsui {

namespace {

constexpr const char* kHalfRow =
    "Row %d has an East or a North alone: fill in both or clear the row.";
constexpr const char* kNotANumber = "Row %d: \"%s\" is not a number.";

}  // namespace

CAutoCreateDrainAlignment::CAutoCreateDrainAlignment(wxWindow* parent)
    : wxDialog(parent, 315, "Auto Create Drain Alignment")
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    auto box = [&](int id, const char* label) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* b = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(140, -1));
        grid->Add(b);
        return b;
    };
    m_pDistance = box(IDC_DISTANCE, "Distance between Nodes:");
    m_pWidth = box(IDC_WIDTH, "Surface Width");
    m_pRange = box(IDC_RANGE, "Point Range");
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

bool CAutoCreateDrainAlignment::TransferDataToWindow()
{
    kit::ShowNumber(m_pDistance, m_distance);
    kit::ShowNumber(m_pWidth, m_width);
    m_pRange->ChangeValue(wxString::FromUTF8(m_range));
    return true;
}

bool CAutoCreateDrainAlignment::TransferDataFromWindow()
{
    double distance = m_distance, width = m_width;
    if (!kit::ReadNumber(m_pDistance, "distance between nodes", distance, kit::Positive()) ||
        !kit::ReadNumber(m_pWidth, "surface width", width, kit::NotNegative()))
        return false;
    m_distance = distance;
    m_width = width;
    m_range = m_pRange->GetValue().utf8_string();
    return true;
}

CProfileAlignment::CProfileAlignment(wxWindow* parent, bool heights,
                                     const std::vector<std::string>& east,
                                     const std::vector<std::string>& north,
                                     const std::vector<std::string>& height)
    : wxDialog(parent, 1332, "Profile Alignment", wxDefaultPosition, wxSize(620, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_heights(heights),
      m_east(east),
      m_north(north),
      m_height(height)
{
    m_grid = new MyCug(this, IDC_GRID, kRows, heights ? 3 : 2);
    m_grid->SetTextAt(0, -1, "East");
    m_grid->SetTextAt(1, -1, "North");
    if (heights) m_grid->SetTextAt(2, -1, "Height");
    for (std::size_t i = 0; i < east.size() && i < static_cast<std::size_t>(kRows); ++i) {
        const int r = static_cast<int>(i);
        m_grid->SetTextAt(0, r, east[i]);
        if (i < north.size()) m_grid->SetTextAt(1, r, north[i]);
        if (heights && i < height.size()) m_grid->SetTextAt(2, r, height[i]);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_grid, 1, wxEXPAND | wxALL, 6);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
}

bool CProfileAlignment::TransferDataFromWindow()
{
    if (m_grid->IsCellEditControlEnabled()) m_grid->SaveEditControlValue();
    std::vector<std::string> east, north, height;
    platform::Prompt& prompt = platform::CurrentPrompt();
    for (int r = 0; r < m_grid->GetNumberRows(); ++r) {
        const std::string e = core::Trimmed(m_grid->GetTextAt(0, r));
        const std::string n = core::Trimmed(m_grid->GetTextAt(1, r));
        std::string h = m_heights ? core::Trimmed(m_grid->GetTextAt(2, r)) : std::string();
        if (e.empty() && n.empty() && h.empty()) continue;
        if (e.empty() || n.empty()) {
            prompt.Message(wxString::Format(kHalfRow, r + 1).utf8_string());
            return false;
        }
        if (m_heights && h.empty()) h = "0.0";
        for (const std::string* t :
             {static_cast<const std::string*>(&e), &n, static_cast<const std::string*>(&h)})
            if ((t != &h || m_heights) && !core::ParseNumber(*t)) {
                prompt.Message(
                    wxString::Format(kNotANumber, r + 1, wxString::FromUTF8(*t)).utf8_string());
                return false;
            }
        east.push_back(e);
        north.push_back(n);
        height.push_back(h);
    }
    m_east = std::move(east);
    m_north = std::move(north);
    m_height = std::move(height);
    return true;
}

}  // namespace drainsui
