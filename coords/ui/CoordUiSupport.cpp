/*
 * Layout pieces and small prompts shared by the coordinate dialogs. Both button rows get their OK
 * button from one helper, so the rule that a refused input keeps the dialog open is held in a
 * single place.
 */
#include "coords/ui/CoordUiSupport.h"

#include <wx/button.h>
#include <wx/ctrlsub.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "coords/StatePlane.h"
#include "platform/Prompt.h"
#include "kit/ui/SharedDialogs.h"

using kit::IDOK_RESULT;

namespace coordsui {

wxSizer* LabelledRow(wxWindow* parent, const char* label, wxWindow* control)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The label is created under `parent`, so the control should be a child of that same window;
    // for a static box that is the box, not the dialog.
    row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
    return row;
}

namespace {

wxButton* OkButton(wxDialog* dialog, std::function<bool()> onOk)
{
    auto* ok = new wxButton(dialog, wxID_OK, "OK");
    ok->SetDefault();
    // The handler does not call Skip, so wxDialog's own OK handling does not run and a false
    // answer leaves the dialog open. Cancel has no handler here and keeps the default closing.
    ok->Bind(wxEVT_BUTTON, [dialog, onOk = std::move(onOk)](wxCommandEvent&) {
        if (onOk()) dialog->EndModal(wxID_OK);
    });
    return ok;
}

}  // namespace

wxSizer* OkCancelButtons(wxDialog* dialog, std::function<bool()> onOk)
{
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(OkButton(dialog, std::move(onOk)));
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, "Cancel"));
    // Realize puts the added buttons into the platform's order, so it must follow the last
    // AddButton.
    buttons->Realize();
    return buttons;
}

wxSizer* ButtonRow(wxDialog* dialog, wxButton* first, std::function<bool()> onOk)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (first) buttons->Add(first, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(OkButton(dialog, std::move(onOk)), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(dialog, wxID_CANCEL, "Cancel"));
    return buttons;
}

bool AskFreeText(wxWindow* parent, const std::string& question, std::string& answer)
{
    CAskQuestion ask(parent);
    ask.m_strQuestion = question;
    ask.m_strQuestion2.clear();
    // The caller's text is offered as the starting answer and stays unchanged on Cancel.
    ask.m_strAnswer = answer;
    if (ask.DoModal() != IDOK_RESULT) return false;
    answer = ask.m_strAnswer;
    return true;
}

void Tell(const std::string& text)
{
    platform::CurrentPrompt().Message(text);
}

void Tell(int stringId)
{
    platform::CurrentPrompt().Message(stringId);
}

void FillStatePlaneZoneBox(wxItemContainer* box)
{
    std::vector<std::string> zones;
    FillStatePlaneZones(zones);
    box->Clear();
    for (const auto& z : zones) box->Append(wxString::FromUTF8(z));
}

}  // namespace coordsui
