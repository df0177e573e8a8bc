/*
 * Offers the document's layer names, each listed once, together with an include or exclude choice.
 * The list is rebuilt from the layer table whenever the dialog is initialised, and the first name
 * is selected. OK copies the selection and the choice into m_layer and m_include, which the caller
 * reads after wxID_OK. The document is held by reference and must outlive the dialog.
 */
#include "surface/ui/PointSelectionAddLayerDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <set>
#include <string>

#include "core/LayerTable.h"
#include "document/BrantlowDoc.h"

CSurfPointSelAddLayer::CSurfPointSelAddLayer(wxWindow* parent, CBrantlowDoc& doc)
    : wxDialog(parent, wxID_ANY, "Add a Layer Selection"), m_doc(doc)
{
    // The box is read-only, so the user can pick a listed name but not type one. wxCB_SORT orders
    // the entries, whatever order they are appended in.
    m_pLayer = new wxComboBox(this, 243, wxString(), wxDefaultPosition, wxSize(200, -1), 0, nullptr,
                              wxCB_READONLY | wxCB_SORT);
    m_pInclude =
        new wxRadioButton(this, 1328, "Include", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pExclude = new wxRadioButton(this, 1329, "Exclude");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Layer"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(m_pLayer);
    auto* ok = new wxButton(this, 222, "OK");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxALL, 10);
    top->Add(m_pInclude, 0, wxLEFT | wxRIGHT, 10);
    top->Add(m_pExclude, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(top);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOkButton(); });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
}

void CSurfPointSelAddLayer::OnInitDialog()
{
    wxBusyCursor wait;
    // Clearing first keeps a second initialisation from listing the names twice.
    m_pLayer->Clear();
    std::set<std::string> names;
    // The table's names are upper-cased already; a name is listed once.
    for (int i = 0; i < m_doc.m_layers.GetCount(); ++i) {
        const std::string name = m_doc.m_layers.GetLayerName(static_cast<unsigned>(i));
        // insert reports true only for a name not met before: layers ROAD, ROAD, WALL give two
        // entries.
        if (names.insert(name).second) m_pLayer->Append(wxString::FromUTF8(name));
    }
    // Since the box sorts, entry 0 is the first name in sorted order, not the table's first layer.
    // A document without layers leaves nothing selected.
    if (m_pLayer->GetCount() > 0) m_pLayer->SetSelection(0);
    TransferDataToWindow();
}

bool CSurfPointSelAddLayer::TransferDataToWindow()
{
    // Only the radio buttons are set here; the layer selection was made in OnInitDialog and
    // m_layer plays no part in it.
    m_pInclude->SetValue(m_include == 0);
    m_pExclude->SetValue(m_include == 1);
    return true;
}

bool CSurfPointSelAddLayer::TransferDataFromWindow()
{
    // With nothing selected this gives an empty string.
    m_layer = m_pLayer->GetStringSelection().utf8_string();
    m_include = m_pInclude->GetValue() ? 0 : (m_pExclude->GetValue() ? 1 : -1);
    return true;
}

void CSurfPointSelAddLayer::OnOkButton()
{
    TransferDataFromWindow();
    // A dialog that isn't running modally must not call EndModal, so it only records the result.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
