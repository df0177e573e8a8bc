#include "kit/ui/DialogFit.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

namespace kit {

void FitToTitle(wxTopLevelWindow* window)
{
    if (!window) return;
    // Title bars draw a bold caption; room for the close button and margins.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.MakeBold();
    wxClientDC dc(window);
    dc.SetFont(font);
    const int needed = dc.GetTextExtent(window->GetTitle()).GetWidth() + 120;
    const wxSize size = window->GetSize();
    if (size.x >= needed) return;
    window->SetMinSize(wxSize(needed, window->GetMinSize().y));
    window->SetSize(needed, size.y);
}

}  // namespace kit
