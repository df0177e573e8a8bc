#include "export/ui/ExportUiSupport.h"

#include <wx/filedlg.h>

namespace exportui {

namespace {

ExportFileChooser& Chooser()
{
    static ExportFileChooser chooser;
    return chooser;
}

}  // namespace

std::string ChooseExportFile(wxWindow* parent, const std::string& extension,
                             const std::string& initialName)
{
    if (Chooser()) return Chooser()(parent, extension, initialName);
    const wxString wildcard = wxString::FromUTF8(extension + " files (*." + extension + ")|*." +
                                                 extension + "|All files (*)|*");
    wxFileDialog dialog(parent, "Save As", "", wxString::FromUTF8(initialName), wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return "";
    std::string path = dialog.GetPath().utf8_string();
    // A name typed without an extension gets the default one.
    const auto slash = path.find_last_of('/');
    if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
        path += "." + extension;
    return path;
}

void SetExportFileChooserForTesting(ExportFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

}  // namespace exportui
