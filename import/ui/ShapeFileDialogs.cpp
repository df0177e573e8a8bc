/*
 * Asks the user what the shapefile import cannot decide alone: which DBF columns hold the heights,
 * and in which length unit the file is. The import reaches these windows through the ShapeUi
 * interface, for which an object is installed at registration. Each question builds a dialog, runs
 * it modally and copies the answer out only after OK. A cancelled dialog returns false and leaves
 * the caller's values as they were.
 */
#include "import/ui/ShapeFileDialogs.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "import/ShapefileImport.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/WxText.h"

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

using kit::W;

// Looked up anew for each question, so the dialog gets the main window of that moment, or no
// parent when there is none.
wxWindow* Parent()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Unit codes in the order of the entries in the CShapeUnits list: index 2, survey feet, gives code
// 4. The texts, this table and the preselection in the constructor must change together.
const int kUnits[] = {0, 1, 4};

// The import's questions answered by the windows above.
class WxShapeUi : public import::ShapeUi {
public:
    // On entry choice.height is the column to preselect. After OK both fields hold column indexes,
    // or -1 where nothing was selected.
    bool ChooseDbfColumns(const std::vector<std::string>& names, import::DbfChoice& choice) override
    {
        CDBFHeader dialog(Parent());
        dialog.SetFieldNames(names);
        dialog.m_nPreselected = choice.height;
        if (dialog.DoModal() != IDOK_RESULT) return false;
        choice.height = dialog.m_nHeight;
        choice.designHeight = dialog.m_nDesignHeight;
        return true;
    }
    // The list starts at the job's unit, so a plain OK means that the file uses the same one.
    bool ChooseFileUnit(int jobUnit, int& fileUnit) override
    {
        CShapeUnits dialog(jobUnit, Parent());
        if (dialog.DoModal() != IDOK_RESULT) return false;
        fileUnit = dialog.m_nUnit;
        return true;
    }
};

}  // namespace

CDBFHeader::CDBFHeader(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Select DBF header for height.")
{
    // Neither list has the wxLB_SORT style, so a row's position equals the column's index in
    // m_FieldNames. OnOK relies on this when it returns the selected row as the column.
    m_pHeight = new wxListBox(this, IDC_HEIGHT, wxDefaultPosition, wxSize(200, 180), 0, nullptr,
                              wxLB_SINGLE);
    m_pDesign = new wxListBox(this, IDC_DESIGN_HEIGHT, wxDefaultPosition, wxSize(200, 180), 0,
                              nullptr, wxLB_SINGLE);
    auto* lists = new wxFlexGridSizer(2, 2, 4, 12);
    lists->Add(new wxStaticText(this, wxID_ANY, "Height"));
    lists->Add(new wxStaticText(this, wxID_ANY, "Design Height"));
    lists->Add(m_pHeight, 1, wxEXPAND);
    lists->Add(m_pDesign, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Select DBF header corresponding to the height."),
               0, wxALL, 10);
    sizer->Add(
        new wxStaticText(this, wxID_ANY, "If you want design heights repeat for design height."), 0,
        wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(lists, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
    ok->SetDefault();
    // This takes the place of the dialog's own handling of OK, so that the selections are stored
    // before the window ends. Cancel keeps the standard handling and stores nothing.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

// Names are appended to those already held, and the result counts only this call: 3 names and then
// 2 leave 5 columns and return 2. Call it before DoModal, which fills the lists.
int CDBFHeader::SetFieldNames(const std::vector<std::string>& names)
{
    m_FieldNames.insert(m_FieldNames.end(), names.begin(), names.end());
    return static_cast<int>(names.size());
}

// Clearing first keeps a second DoModal from listing the names twice.
void CDBFHeader::OnInitDialog()
{
    m_pHeight->Clear();
    m_pDesign->Clear();
    for (const std::string& name : m_FieldNames) {
        m_pHeight->Append(W(name));
        m_pDesign->Append(W(name));
    }
    // An index outside the names, such as -1, leaves the height list without a selection. The
    // design height is never preselected.
    if (m_nPreselected >= 0 && m_nPreselected < static_cast<int>(m_FieldNames.size()))
        m_pHeight->SetSelection(m_nPreselected);
}

void CDBFHeader::OnOK()
{
    m_nHeight = m_pHeight->GetSelection() == wxNOT_FOUND ? -1 : m_pHeight->GetSelection();
    m_nDesignHeight = m_pDesign->GetSelection() == wxNOT_FOUND ? -1 : m_pDesign->GetSelection();
    if (IsModal()) EndModal(wxID_OK);
}

// Fills the lists before showing the window and turns the wx result into the kit's own result
// codes.
int CDBFHeader::DoModal()
{
    OnInitDialog();
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

CShapeUnits::CShapeUnits(int unit, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Shapefile units"), m_nUnit(unit)
{
    m_pUnit = new wxChoice(this, IDC_UNIT);
    for (const char* text : {"meters", "feet", "survey feet"}) m_pUnit->Append(text);
    // The reverse of kUnits: 4 selects row 2, 1 selects row 1, and any other code falls back to
    // row 0, meters. A job unit of 2 would thus come back as 0 after a plain OK.
    m_pUnit->SetSelection(unit == 4 ? 2 : unit == 1 ? 1 : 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Length unit of the shapefile"), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(m_pUnit);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 0, wxALL, 10);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "Positions and heights are converted into the job's unit."),
               0, wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
    ok->SetDefault();
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const int k = m_pUnit->GetSelection();
            // The range check keeps a missing selection, which is -1, from indexing the table; it
            // counts as meters.
            m_nUnit = k >= 0 && k < 3 ? kUnits[k] : 0;
            EndModal(wxID_OK);
        },
        wxID_OK);
}

int CShapeUnits::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

namespace importui {

// The installed object holds no data of its own, so one instance can serve every import.
void RegisterShapeFileDialogs()
{
    import::SetShapeUi(std::make_shared<WxShapeUi>());
}

}  // namespace importui

namespace {

// Set up with the import commands: the shapefile reader asks its questions with these dialogs.
const kit::DeclareFormatWindow kShapeFileDialogsWindow(kit::FormatKind::Import,
                                                       importui::RegisterShapeFileDialogs);

}  // namespace
