// The frame's ribbon in its two forms: without a job (File, Options, Help)
// and with one. It carries the shell's own commands; the full command set of
// each category is laid out by the ribbon's builder.
#include <wx/artprov.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "shell/ui/MainFrame.h"
#include "shell/ui/ShellIds.h"

namespace {

// One ribbon button. The id is the command that a click sends, and art names the picture that Art
// looks up; the label is taken as it stands, without the ampersand handling that page names get.
struct Button {
    int id;
    const char* label;
    wxArtID art;
};

struct Panel {
    const char* label;
    std::vector<Button> buttons;
};

// Gives a 32 by 32 picture for an art id. The provider returns an invalid bitmap for an id it has
// no picture for, so the executable-file picture stands in and a button is not handed an empty
// one.
wxBitmap Art(const wxArtID& art)
{
    wxBitmap bitmap = wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(32, 32));
    if (!bitmap.IsOk())
        bitmap = wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_OTHER, wxSize(32, 32));
    return bitmap;
}

// Builds one tab with its panels and button bars. The windows are created with new and belong to
// their parents: page to bar, panel to page, buttons to panel. ClearPages therefore frees the
// whole tree, and no pointer is kept here.
void AddPage(wxRibbonBar* bar, const char* name, const std::vector<Panel>& panels)
{
    wxString label = wxString::FromUTF8(name);
    // The tab's text loses the ampersand while the page's window name keeps it: "&File" is shown
    // as "File" but is still found under the name "&File".
    label.Replace("&", "");
    auto* page = new wxRibbonPage(bar, wxID_ANY, label);
    page->SetName(wxString::FromUTF8(name));
    for (const Panel& p : panels) {
        // Without the no-auto-minimise style the panel could shrink to a single drop-down icon
        // when the bar gets narrow.
        auto* panel = new wxRibbonPanel(page, wxID_ANY, p.label, wxNullBitmap, wxDefaultPosition,
                                        wxDefaultSize, wxRIBBON_PANEL_NO_AUTO_MINIMISE);
        auto* buttons = new wxRibbonButtonBar(panel);
        for (const Button& b : p.buttons)
            buttons->AddButton(b.id, b.label, Art(b.art));
    }
}

// Used by the form without a job only; the job form spells out its own Job panel because it adds
// Save and Close.
const std::vector<Panel> kFilePanels = {
    {"Job", {{shellid::kFileNew, "New", wxART_NEW}, {shellid::kFileOpen, "Open", wxART_FILE_OPEN}}}};

const std::vector<Panel> kHelpPanels = {
    {"Help", {{shellid::kHelp, "Help", wxART_HELP_BOOK}, {shellid::kAppAbout, "About", wxART_INFORMATION}}}};

}  // namespace

void CMainFrame::CreateRibbon()
{
    m_ribbonBar = new wxRibbonBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS |
                                      wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS);
    // A single handler on the bar serves the buttons of both forms, since button events travel up
    // from the button bars. It stays bound when the pages are cleared and built anew.
    m_ribbonBar->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED,
                      [this](wxRibbonButtonBarEvent& event) { RunCommand(event.GetId()); });
    m_auiManager.AddPane(m_ribbonBar, wxAuiPaneInfo()
                                          .Name("ribbon")
                                          .Top()
                                          .Layer(10)
                                          .CaptionVisible(false)
                                          .PaneBorder(false)
                                          .Gripper(false)
                                          .Floatable(false)
                                          .Movable(false)
                                          .Dockable(false)
                                          .CloseButton(false)
                                          .Resizable(false));
}

// Gives the docked pane the height the ribbon now asks for. Realize has to come first, as it lays
// out the new pages that GetBestSize measures; the width is left at -1, so the dock decides it.
static void FitRibbon(wxAuiManager& manager, wxRibbonBar* bar)
{
    bar->Realize();
    const wxSize best = bar->GetBestSize();
    manager.GetPane(bar).MinSize(-1, best.y).BestSize(-1, best.y);
    manager.Update();
}

// Replaces whatever form is shown with the one for no open job. The old pages are deleted first;
// otherwise the new tabs would be added after them.
void CMainFrame::BuildNoDocumentRibbon()
{
    m_ribbonBar->ClearPages();
    AddPage(m_ribbonBar, "&File", kFilePanels);
    AddPage(m_ribbonBar, "Options",
            {{"Display", {{shellid::kDisplayDesktop, "Desktop", wxART_HARDDISK},
                          {shellid::kDisplayTablet, "Tablet", wxART_REPORT_VIEW},
                          {shellid::kDisplayTabletSmall, "Tablet Small", wxART_LIST_VIEW}}},
             {"Text", {{shellid::kTextSmall, "Small", wxART_NORMAL_FILE},
                       {shellid::kTextMedium, "Medium", wxART_NORMAL_FILE},
                       {shellid::kTextLarge, "Large", wxART_NORMAL_FILE}}}});
    AddPage(m_ribbonBar, "Help", kHelpPanels);
    // The cast picks the overload that takes an index: a plain 0 could also be read as a null page
    // pointer.
    m_ribbonBar->SetActivePage(static_cast<size_t>(0));
    // Records which form is up, 0 here and 1 in BuildDocumentRibbon.
    m_documentRibbonShown = 0;
    FitRibbon(m_auiManager, m_ribbonBar);
}

void CMainFrame::BuildDocumentRibbon()
{
    m_ribbonBar->ClearPages();
    AddPage(m_ribbonBar, "&File",
            {{"Job", {{shellid::kFileNew, "New", wxART_NEW},
                      {shellid::kFileOpen, "Open", wxART_FILE_OPEN},
                      {shellid::kFileSave, "Save", wxART_FILE_SAVE},
                      {shellid::kCloseJob, "Close", wxART_CLOSE}}}});
    // An empty panel list still makes a tab, so these categories keep their place in the row
    // without any buttons.
    for (const char* name : {"Import", "Export"})
        AddPage(m_ribbonBar, name, {});
    AddPage(m_ribbonBar, "GPS",
            {{"GPS", {{shellid::kGpsSerialPort, "Serial Port", wxART_EXECUTABLE_FILE}}},
             {"Serial Output", {{shellid::kOutputSerialPort, "Serial Port", wxART_EXECUTABLE_FILE}}}});
    AddPage(m_ribbonBar, "Fields", {});
    AddPage(m_ribbonBar, "View",
            {{"Text", {{shellid::kTextSmall, "Small", wxART_NORMAL_FILE},
                       {shellid::kTextMedium, "Medium", wxART_NORMAL_FILE},
                       {shellid::kTextLarge, "Large", wxART_NORMAL_FILE}}},
             {"Panes", {{shellid::kPointsTable, "Points Table", wxART_REPORT_VIEW}}}});
    for (const char* name : {"Grading", "Contour", "Measure", "Tools", "Outlets", "Drain", "Banks",
                             "Pipes", "Reports"})
        AddPage(m_ribbonBar, name, {});
    AddPage(m_ribbonBar, "Window",
            {{"Window", {{shellid::kTileVertical, "TileVert", wxART_GO_FORWARD},
                         {shellid::kTileHorizontal, "Tile Horizontal", wxART_GO_DOWN},
                         {shellid::kWindowsDialog, "Windows...", wxART_LIST_VIEW}}},
             {"Layout", {{shellid::kLayoutReset, "Reset", wxART_UNDO},
                         {shellid::kLayoutSave, "Save", wxART_FILE_SAVE}}},
             {"Screen", {{shellid::kFullScreen, "Full Screen", wxART_FULL_SCREEN}}}});
    AddPage(m_ribbonBar, "Keyboard", {});
    AddPage(m_ribbonBar, "Help", kHelpPanels);
    m_ribbonBar->SetActivePage(static_cast<size_t>(0));
    m_documentRibbonShown = 1;
    FitRibbon(m_auiManager, m_ribbonBar);
}
