/*
 * Lets the user name a source and a target surface and gives the second the triangles of the
 * first. DoModal fills both boxes from the job's surface list, and OK turns each box's text back
 * into an index in that list, fetched anew, before handing the pair to surface::CopyTriangles. A
 * text that matches no surface, or a copy that does not go through, closes the dialog as
 * cancelled, so the caller gets OK only when triangles were copied.
 */
#include "surface/ui/CopyTriToSurfaceDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "kit/ui/Companions.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceTools.h"

CCopyTriToSurface::CCopyTriToSurface(CBrantlowDoc* document, wxWindow* parent)
    : wxDialog(parent, kDialogId, "Copy triangles into surface."), m_pDocument(document)
{
    // Without wxCB_READONLY the boxes also take typed text, and wxCB_SORT makes a row's position
    // differ from the surface's index in the list. OnOK therefore looks surfaces up by text and
    // not by selection.
    const long style = wxCB_DROPDOWN | wxCB_SORT;
    m_pFrom = new wxComboBox(this, 176, wxString(), wxDefaultPosition, wxSize(260, -1), 0, nullptr,
                             style);
    m_pTo = new wxComboBox(this, 177, wxString(), wxDefaultPosition, wxSize(260, -1), 0, nullptr,
                           style);
    m_pRemove = new wxCheckBox(this, 1165, "Remove ExistingTriangles");
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");

    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "Surface to Get From"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pFrom);
    grid->Add(new wxStaticText(this, wxID_ANY, "Surface to Set"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pTo);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 6);
    buttons->Add(cancel, 0, wxALL, 6);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(m_pRemove, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxTOP, 6);
    SetSizerAndFit(sizer);
    ok->SetDefault();
    SetEscapeId(wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

CCopyTriToSurface::~CCopyTriToSurface() = default;

void CCopyTriToSurface::OnInitDialog()
{
    m_pFrom->Clear();
    m_pTo->Clear();
    // With no document or no surface list both boxes stay empty, and OK then ends at the message
    // for the source surface.
    if (CSurfaceParamsList* list = m_pDocument ? surface::GetSurfaceList(*m_pDocument) : nullptr) {
        for (const std::string& text : surface::SurfaceChoiceTexts(*list)) {
            m_pFrom->Append(wxString::FromUTF8(text));
            m_pTo->Append(wxString::FromUTF8(text));
        }
    }
    TransferDataToWindow();
}

bool CCopyTriToSurface::TransferDataToWindow()
{
    m_pRemove->SetValue(m_removeExisting != 0);
    return true;
}

bool CCopyTriToSurface::TransferDataFromWindow()
{
    m_removeExisting = m_pRemove->GetValue() ? 1 : 0;
    return true;
}

int CCopyTriToSurface::DoModal()
{
    OnInitDialog();
    return ShowModal();
}

void CCopyTriToSurface::Close(int code)
{
    // EndModal may only be called while the modal loop runs; shown any other way, the dialog keeps
    // the code and hides itself.
    if (IsModal()) {
        EndModal(code);
    } else {
        SetReturnCode(code);
        Hide();
    }
}

void CCopyTriToSurface::OnOK()
{
    TransferDataFromWindow();
    CSurfaceParamsList* list = m_pDocument ? surface::GetSurfaceList(*m_pDocument) : nullptr;
    platform::Prompt& prompt = platform::CurrentPrompt();
    // Index 0 is a valid surface, so -1 stands for both a missing list and an unknown text.
    const int from =
        list ? surface::FindSurfaceByChoiceText(*list, m_pFrom->GetValue().utf8_string()) : -1;
    const int to =
        list ? surface::FindSurfaceByChoiceText(*list, m_pTo->GetValue().utf8_string()) : -1;
    // The source is tested first, so two bad texts give one message. Once both tests are passed a
    // list was found, which means m_pDocument is not null where it is dereferenced below.
    if (from < 0) {
        prompt.Message(surface::kFromSurfaceNotFoundId);
        Close(wxID_CANCEL);
        return;
    }
    if (to < 0) {
        prompt.Message(surface::kToSurfaceNotFoundId);
        Close(wxID_CANCEL);
        return;
    }
    // CopyTriangles tells a locked target itself.
    const surface::CopyResult result =
        surface::CopyTriangles(*m_pDocument, from, to, m_removeExisting != 0);
    Close(result == surface::CopyResult::Copied ? wxID_OK : wxID_CANCEL);
}
