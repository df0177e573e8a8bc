// The ribbon built on a plain frame: both forms against the program's command table,
// the commands it sends, the states it asks for and the quick-access toolbar.
#include "tests/ui/UiTestSupport.h"

#include "platform/Settings.h"
#include "shell/RibbonTable.h"
#include "shell/ui/Ribbon.h"
#include "shell/ui/RibbonArt.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <map>
#include <set>

namespace {

// A frame that records the commands it receives and answers the states of a
// chosen set of commands.
class HostFrame : public wxFrame {
public:
    // The fixed 1280 by 800 size gives the ribbon the same width in each run, so layout and
    // screenshots do not depend on the window manager's default.
    HostFrame() : wxFrame(nullptr, wxID_ANY, "ribbon host", wxDefaultPosition, wxSize(1280, 800))
    {
        // Bound without an id, so it takes whatever menu command reaches the frame. It does not
        // call Skip, so the command ends here and goes no further up to the application.
        Bind(wxEVT_MENU, [this](wxCommandEvent& e) { received.push_back(e.GetId()); });
        // An unlisted id is skipped, not disabled: the event then travels on to the application,
        // which may answer it. If nobody does, the event ends with no enabled state set, and that
        // is the case the tests mean by a command nobody answers.
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
            if (answered.count(e.GetId()))
                e.Enable(true);
            else
                e.Skip();
        });
    }

    // Proportion 0 with wxEXPAND gives the ribbon the full width but just its own height; the
    // stretch spacer below takes the rest, where the program would have its views.
    void Host(CBrantlowRibbon* ribbon)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(ribbon, 0, wxEXPAND);
        sizer->AddStretchSpacer();
        SetSizer(sizer);
        Layout();
    }

    // Ids in the order of arrival, repeats included, so a test can check both order and count.
    std::vector<int> received;
    // A change here shows once states are asked for again, so tests follow it with
    // RefreshCommandStates or UpdateMenuStates.
    std::set<int> answered;
};

// Plain pointers without ownership: the ribbon is a child of the frame and goes with it, and Close
// gets rid of the frame.
struct Hosted {
    HostFrame* frame = nullptr;
    CBrantlowRibbon* ribbon = nullptr;
};

// The settings have to outlive the ribbon: StoreQuickAccess writes to them later without being
// handed them again. Tests therefore declare them before calling Make.
Hosted Make(platform::Settings& settings)
{
    Hosted h;
    h.frame = new HostFrame;
    h.ribbon = new CBrantlowRibbon(h.frame, settings);
    h.frame->Host(h.ribbon);
    h.frame->Show(true);
    // Showing and sizing finish through the event loop, so events run for a moment before a test
    // reads the ribbon.
    uitest::Pump(std::chrono::milliseconds(100));
    return h;
}

void Close(Hosted& h)
{
    // Destroy on a top-level window only queues it for deletion. The Pump after it lets the
    // deletion happen while the test's settings still exist. The pointers in h are dead from then
    // on.
    h.frame->Destroy();
    uitest::Pump();
}

// A drop-down menu of the table as DescribeMenu reads a built one back.
std::vector<std::string> DescribeTableMenu(const std::vector<shell::MenuEntry>& entries)
{
    // Three forms come out: a separator is "0=-", a command is "id=label" and a submenu folds into
    // one string. A submenu A with entries 1=B and 2=C reads "S:A>1=B,2=C", however deep the
    // nesting goes.
    std::vector<std::string> out;
    for (const auto& entry : entries) {
        if (entry.IsSeparator()) {
            out.push_back("0=-");
        } else if (!entry.submenu.empty()) {
            std::string s = "S:" + entry.label + ">";
            const auto inner = DescribeTableMenu(entry.submenu);
            for (size_t i = 0; i < inner.size(); ++i) s += (i ? "," : "") + inner[i];
            out.push_back(s);
        } else {
            out.push_back(std::to_string(entry.id) + "=" + entry.label);
        }
    }
    return out;
}

// The ribbon as built against the table the program builds it from (the
// table itself is checked against the layout by the engine tests).
void CompareWithTable(const CBrantlowRibbon& ribbon, bool job)
{
    // The ribbon describes itself as one flat list, while the table is nested by category, panel
    // and element. The single index i walks the flat list alongside the loops, so a missing or
    // swapped element shows up as a mismatch at its place.
    const auto built = ribbon.DescribeBuilt();
    size_t i = 0;
    for (const auto& category : shell::Form(job)) {
        for (const auto& panel : category.panels) {
            // Set anew for each panel, so the first element alone is expected to carry the panel
            // start mark.
            bool start = true;
            for (const auto& element : panel.elements) {
                SCOPED_TRACE(category.label + "/" + panel.label + "/" + element.label);
                // Guards the read of built[i] below. A failure leaves this helper, not the test
                // that called it.
                ASSERT_LT(i, built.size());
                const auto& e = built[i++];
                EXPECT_EQ(e.category, category.label);
                EXPECT_EQ(e.panel, panel.label);
                EXPECT_EQ(e.id, element.id);
                EXPECT_EQ(e.label, element.label);
                EXPECT_EQ(e.panelStart, start);
                start = false;
                switch (element.kind) {
                case shell::ElementKind::Button:
                    EXPECT_EQ(e.kind, "button");
                    EXPECT_TRUE(e.menu.empty());
                    break;
                case shell::ElementKind::ComboBox:
                    EXPECT_EQ(e.kind, "combo");
                    break;
                case shell::ElementKind::MenuButton:
                    // The resource number is part of the kind, so a button with menu 314 reads
                    // "menu314" and a button given the wrong menu fails here even before its
                    // entries are compared.
                    EXPECT_EQ(e.kind, "menu" + std::to_string(element.menuResource));
                    EXPECT_EQ(e.menu, DescribeTableMenu(element.menu));
                    break;
                }
            }
        }
    }
    // The loops find what is missing; this finds what is too much. A rebuild that added to the old
    // elements instead of replacing them would leave built longer than i.
    EXPECT_EQ(i, built.size());
}

int VisibleQatTools(CBrantlowRibbon& ribbon)
{
    // wxToolBar counts separators and embedded controls as tools too, so the result covers those
    // as well as the command buttons.
    return static_cast<int>(ribbon.GetQuickAccessBar()->GetToolsCount());
}

}  // namespace

TEST(RibbonUi, NoJobFormMatchesTheLayout)
{
    platform::MemorySettings settings;
    Hosted h = Make(settings);
    EXPECT_FALSE(h.ribbon->IsJobFormShown());
    EXPECT_EQ(h.ribbon->TabLabels(), (std::vector<std::string>{"&File", "Options", "Help"}));
    CompareWithTable(*h.ribbon, false);
    // The surface combo belongs to the job form, so callers have to allow for null here.
    EXPECT_EQ(h.ribbon->GetSurfaceCombo(), nullptr);
    EXPECT_EQ(h.ribbon->QuickAccessIds(), (std::vector<int>{57600, 57601, 57665}));
    EXPECT_EQ(VisibleQatTools(*h.ribbon), 3);
    Close(h);
}

TEST(RibbonUi, JobFormMatchesTheLayout)
{
    platform::MemorySettings settings;
    Hosted h = Make(settings);
    h.ribbon->ShowJobForm(true);
    uitest::Pump();
    EXPECT_TRUE(h.ribbon->IsJobFormShown());
    EXPECT_EQ(
        h.ribbon->TabLabels(),
        (std::vector<std::string>{"&File", "Import", "Export", "GPS", "Fields", "View", "Grading",
                                  "Contour", "Measure", "Tools", "Outlets", "Drain", "Banks",
                                  "Pipes", "Reports", "Window", "Keyboard", "Help"}));
    CompareWithTable(*h.ribbon, true);
    wxComboBox* combo = h.ribbon->GetSurfaceCombo();
    ASSERT_NE(combo, nullptr);
    int picked = -1;
    // The frame expects the table's number 33364, whereas the event below starts with the combo's
    // own window id. The handler therefore sees a pick only if the ribbon passes it on under the
    // table number.
    h.frame->Bind(wxEVT_COMBOBOX, [&](wxCommandEvent& e) {
        if (e.GetId() == 33364) picked = e.GetSelection();
    });
    // An event made by hand changes nothing in the control itself. It just runs the handlers as a
    // user's pick of entry 0 would.
    wxCommandEvent ev(wxEVT_COMBOBOX, combo->GetId());
    ev.SetEventObject(combo);
    ev.SetInt(0);
    combo->ProcessWindowEvent(ev);
    EXPECT_EQ(picked, 0);
    ASSERT_EQ(combo->GetCount(), 1u);
    EXPECT_EQ(combo->GetString(0), "Surface1");
    EXPECT_EQ(combo->GetSelection(), 0);
    Close(h);
}

TEST(RibbonUi, SwitchingFormsRebuildsWithoutRepeats)
{
    platform::MemorySettings settings;
    Hosted h = Make(settings);
    h.ribbon->ShowJobForm(true);
    // There and back with no event loop in between: the no-job form has to be complete, and the
    // combo gone, as soon as the call returns.
    h.ribbon->ShowJobForm(false);
    CompareWithTable(*h.ribbon, false);
    EXPECT_EQ(h.ribbon->GetSurfaceCombo(), nullptr);
    h.ribbon->ShowJobForm(true);
    // Asking for the form already shown must not add its elements a second time.
    h.ribbon->ShowJobForm(true);
    uitest::Pump();
    CompareWithTable(*h.ribbon, true);
    Close(h);
}

TEST(RibbonUi, ApplicationMenuEntries)
{
    platform::MemorySettings settings;
    Hosted h = Make(settings);
    const auto entries = h.ribbon->DescribeMenu(*h.ribbon->GetApplicationMenu());
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[0], "57600=&New");
    EXPECT_EQ(entries[1], "57601=&Open...");
    EXPECT_EQ(entries[2], "57603=&Save");
    EXPECT_EQ(entries[3], "57604=Save &As...");
    // "S:Print>-" is nine characters, hence substr(0, 9). The rest of the caption's text is left
    // open.
    EXPECT_EQ(entries[4].substr(0, 9), "S:Print>-");  // caption line first
    // The leading comma proves that something, the caption line, stands before the first print
    // command.
    EXPECT_NE(entries[4].find(",57607=Print,57608=Quick Print,57609=Print Preview"),
              std::string::npos);
    // A built submenu with no entries still reads as "S:" with nothing after the arrow, since no
    // recent file is stored in fresh settings.
    EXPECT_EQ(entries[5], "S:Recent Documents>");
    EXPECT_EQ(entries[6], "0=-");
    EXPECT_EQ(entries[7], "32883=Options");
    EXPECT_EQ(entries[8], "57665=Exit");
    EXPECT_EQ(h.ribbon->GetRecentFilesMenu()->GetMenuItemCount(), 0u);
    // Nobody answers Options without a job: it shows disabled.
    h.frame->answered = {57600, 57601, 57665};
    h.ribbon->UpdateMenuStates(*h.ribbon->GetApplicationMenu());
    EXPECT_FALSE(h.ribbon->IsCommandEnabled(32883));
    EXPECT_TRUE(h.ribbon->IsCommandEnabled(57600));
    Close(h);
}

TEST(RibbonUi, CommandsNobodyAnswersAreDisabled)
{
    platform::MemorySettings settings;
    Hosted h = Make(settings);
    h.ribbon->ShowJobForm(true);
    // 33364 is the surface combo's command, so the combo's own enabled state can be checked along
    // with the buttons. 32856, 33419 and 32826 are left out to serve as the unanswered ones.
    h.frame->answered = {57600, 57601, 33381, 32801, 33364};
    h.ribbon->RefreshCommandStates();
    EXPECT_TRUE(h.ribbon->IsCommandEnabled(57600));
    EXPECT_TRUE(h.ribbon->IsCommandEnabled(32801));
    EXPECT_TRUE(h.ribbon->IsCommandEnabled(33364));
    EXPECT_TRUE(h.ribbon->GetSurfaceCombo()->IsEnabled());
    EXPECT_FALSE(h.ribbon->IsCommandEnabled(32856));
    EXPECT_FALSE(h.ribbon->IsCommandEnabled(33419));
    // Quick-access tools are looked up by table number directly, unlike the ribbon's buttons,
    // whose wx ids come from FindButtons.
    EXPECT_FALSE(h.ribbon->GetQuickAccessBar()->GetToolEnabled(32826));
    EXPECT_TRUE(h.ribbon->GetQuickAccessBar()->GetToolEnabled(32801));
    // A second refresh with nothing answered shows that states also fall back, not just rise.
    h.frame->answered.clear();
    h.ribbon->RefreshCommandStates();
    EXPECT_FALSE(h.ribbon->GetSurfaceCombo()->IsEnabled());
    // (New is the application's own command, which always answers.)
    EXPECT_FALSE(h.ribbon->IsCommandEnabled(32801));
    EXPECT_FALSE(h.ribbon->GetQuickAccessBar()->GetToolEnabled(32801));
    Close(h);
}

TEST(RibbonUi, ClicksSendTheTableNumbersToTheFrame)
{
    platform::MemorySettings settings;
    Hosted h = Make(settings);
    h.ribbon->ShowJobForm(true);
    // Two buttons carry the same command, and a button bar needs ids of its own to tell them
    // apart. FindButtons gives the bar and that wx id for each; both must turn back into 33419
    // when clicked.
    const auto outlet = h.ribbon->FindButtons(33419);
    ASSERT_EQ(outlet.size(), 2u);  // "Insert Node" and "Parameters"
    EXPECT_NE(outlet[0].second, outlet[1].second);
    for (const auto& [bar, wxId] : outlet) {
        wxRibbonButtonBarEvent ev(wxEVT_RIBBONBUTTONBAR_CLICKED, wxId, bar);
        ev.SetEventObject(bar);
        bar->ProcessWindowEvent(ev);
    }
    const auto extents = h.ribbon->FindButtons(32801);
    ASSERT_EQ(extents.size(), 1u);
    wxRibbonButtonBarEvent ev(wxEVT_RIBBONBUTTONBAR_CLICKED, extents[0].second, extents[0].first);
    ev.SetEventObject(extents[0].first);
    extents[0].first->ProcessWindowEvent(ev);
    // A quick-access tool sends its command too.
    wxCommandEvent tool(wxEVT_TOOL, 32884);
    // wxEVT_TOOL is the same event type as wxEVT_MENU in wxWidgets, so the frame's one menu
    // handler records tools too.
    tool.SetEventObject(h.ribbon->GetQuickAccessBar());
    h.ribbon->GetQuickAccessBar()->ProcessWindowEvent(tool);
    uitest::Pump();
    // Four sends in click order: both buttons of 33419, then 32801, then the tool's 32884. A
    // command sent twice or out of turn would change the list.
    EXPECT_EQ(h.frame->received, (std::vector<int>{33419, 33419, 32801, 32884}));
    Close(h);
}

TEST(RibbonUi, EditModelSingleTriangleEntrySendsSelectDrainTriangles)
{
    platform::MemorySettings settings;
    Hosted h = Make(settings);
    // The caller owns the menu made here; it is never attached to a window, so the unique_ptr
    // deletes it.
    std::unique_ptr<wxMenu> menu(h.ribbon->CreateDropdownMenu(314));
    wxMenuItem* first = menu->FindItemByPosition(0);
    ASSERT_TRUE(first->IsSubMenu());
    EXPECT_EQ(first->GetItemLabelText(), "Select Single Triangle");
    wxMenuItem* inner = first->GetSubMenu()->FindItemByPosition(0);
    // Menu items have wx ids of their own, and CommandOfMenuItem leads from such an id back to the
    // table's number.
    EXPECT_EQ(h.ribbon->CommandOfMenuItem(inner->GetId()), 33413);
    EXPECT_EQ(inner->GetItemLabelText(), "Select Drain Triangles");
    // DescribeMenu folds a submenu into its parent's string, so searching anywhere in the string
    // also covers nested entries.
    for (const std::string& entry : h.ribbon->DescribeMenu(*menu))
        EXPECT_EQ(entry.find("33381="), std::string::npos) << entry;
    Close(h);
}

TEST(RibbonUi, QuickAccessDefaultAndUnknownNumbers)
{
    platform::MemorySettings settings;
    Hosted h = Make(settings);
    h.ribbon->ShowJobForm(true);
    EXPECT_EQ(h.ribbon->QuickAccessIds().size(), 26u);
    EXPECT_EQ(VisibleQatTools(*h.ribbon), 26);  // 21 commands, 4 separators, the chooser
    // A number no element carries is kept but shows nothing.
    h.ribbon->SetQuickAccessIds({57600, 12345, 0, 32801, 32891, 32884});
    // Six numbers, five tools: 0 gives a separator, 57600, 32801, 32891 and 32884 give buttons,
    // and 12345 gives none.
    EXPECT_EQ(VisibleQatTools(*h.ribbon), 5);
    Close(h);
}

TEST(RibbonUi, QuickAccessSurvivesARestart)
{
    platform::MemorySettings settings;
    // Seven entries with a separator and the surface chooser (33364) among them, so both special
    // kinds go through the store and back.
    const std::vector<int> mine{57600, 0, 32801, 32891, 33364, 32884, 32885};
    {
        // Each block stands for one run of the program: a new frame and ribbon over the same
        // settings object.
        Hosted h = Make(settings);
        h.ribbon->ShowJobForm(true);
        h.ribbon->SetQuickAccessIds(mine);
        h.ribbon->StoreQuickAccess();  // the main window closes in the job form
        Close(h);
    }
    EXPECT_EQ(settings.GetInt("QAT", "qatLength", 0), 7);
    {
        Hosted h = Make(settings);
        // The stored list belongs to the job form. At the start the no-job form shows its own
        // three commands whatever is stored.
        EXPECT_EQ(h.ribbon->QuickAccessIds(), (std::vector<int>{57600, 57601, 57665}));
        h.ribbon->ShowJobForm(true);
        EXPECT_EQ(h.ribbon->QuickAccessIds(), mine);
        EXPECT_EQ(VisibleQatTools(*h.ribbon), 7);
        // Five entries are not kept; the stored seven stay.
        h.ribbon->SetQuickAccessIds({57600, 57601, 57665, 0, 32801});
        h.ribbon->StoreQuickAccess();
        EXPECT_EQ(settings.GetInt("QAT", "qatLength", 0), 7);
        // Closing in the no-job form stores nothing either.
        h.ribbon->ShowJobForm(false);
        // Eight entries would be long enough to store, so the form alone is what keeps the seven
        // in place.
        h.ribbon->SetQuickAccessIds({57600, 57601, 57665, 0, 32801, 32891, 32884, 32885});
        h.ribbon->StoreQuickAccess();
        EXPECT_EQ(settings.GetInt("QAT", "qatLength", 0), 7);
        Close(h);
    }
    {
        // A longer list, then a shorter one: the leftovers stay and are not read.
        Hosted h = Make(settings);
        h.ribbon->ShowJobForm(true);
        // Six entries are stored where five were not, which puts the shortest kept list at six.
        h.ribbon->SetQuickAccessIds({57600, 57601, 57665, 0, 32801, 32891});
        h.ribbon->StoreQuickAccess();
        Close(h);
        EXPECT_EQ(settings.GetInt("QAT", "qatLength", 0), 6);
        // Slots count from 0, so slot 6 is the seventh entry of the first list, 32885. The new
        // length of 6 is what keeps it from being read.
        EXPECT_EQ(settings.GetInt("QAT", "qat_array6", -1), 32885);
    }
    {
        Hosted h = Make(settings);
        h.ribbon->ShowJobForm(true);
        EXPECT_EQ(h.ribbon->QuickAccessIds(),
                  (std::vector<int>{57600, 57601, 57665, 0, 32801, 32891}));
        Close(h);
    }
}

TEST(RibbonUi, QuickAccessChooserFollowsTheSurfaceCombo)
{
    platform::MemorySettings settings;
    Hosted h = Make(settings);
    h.ribbon->ShowJobForm(true);
    wxComboBox* combo = h.ribbon->GetSurfaceCombo();
    combo->Append("Surface2");
    // The entry was added straight to the combo, and the refresh is what brings the chooser's list
    // up to the same two entries.
    h.ribbon->RefreshCommandStates();
    int picked = -1;
    h.frame->Bind(wxEVT_COMBOBOX, [&](wxCommandEvent& e) {
        if (e.GetId() == 33364) picked = e.GetSelection();
    });
    wxToolBar* qat = h.ribbon->GetQuickAccessBar();
    wxChoice* chooser = nullptr;
    for (size_t i = 0; i < qat->GetToolsCount(); ++i) {
        const wxToolBarToolBase* t = qat->GetToolByPos(static_cast<int>(i));
        // Separators and buttons are not controls, and the cast gives null for a control of
        // another class, so a missing chooser ends in the ASSERT below.
        if (t->IsControl()) chooser = wxDynamicCast(t->GetControl(), wxChoice);
    }
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetCount(), 2u);
    // SetSelection sends no event, so the event that a user's choice would bring is sent by hand
    // below.
    chooser->SetSelection(1);
    wxCommandEvent ev(wxEVT_CHOICE, chooser->GetId());
    ev.SetEventObject(chooser);
    ev.SetInt(1);
    chooser->ProcessWindowEvent(ev);
    EXPECT_EQ(combo->GetSelection(), 1);
    EXPECT_EQ(picked, 1);
    Close(h);
}

TEST(RibbonUi, JobFormScreenshotAtTheDefaultSize)
{
    platform::MemorySettings settings;
    Hosted h = Make(settings);
    h.frame->answered = {57600, 57601, 33381, 57665, 32801, 32891};
    h.ribbon->ShowJobForm(true);
    h.frame->SetSize(1280, 800);
    // The cast picks the overload that takes a page index over the one that takes a page pointer.
    // Pages count from 0 with "&File" first, which makes "View" number 5.
    h.ribbon->GetRibbonBar()->SetActivePage(static_cast<size_t>(5));  // "View"
    uitest::Pump(std::chrono::milliseconds(300));
    const wxSize size = h.frame->GetClientSize();
    // Twenty pixels below the ribbon are kept in the picture so its lower edge shows, but never
    // more than the client area holds.
    const int height = std::min(size.y, h.ribbon->GetSize().y + 20);
    wxBitmap shot(size.x, height);
    {
        // The inner block ends the memory DC before the bitmap is saved; a bitmap still selected
        // into a DC must not be used elsewhere.
        wxClientDC client(h.frame);
        wxMemoryDC mem(shot);
        mem.Blit(0, 0, size.x, height, &client, 0, 0);
    }
    // wxPATH_MKDIR_FULL creates missing parent folders and accepts a folder that is already there.
    wxFileName::Mkdir(BRANTLOW_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(
        shot.SaveFile(wxString(BRANTLOW_SCREENSHOT_DIR) + "/RibbonJobForm.png", wxBITMAP_TYPE_PNG));
    EXPECT_GT(h.ribbon->GetRibbonBar()->GetSize().y, 60);
    Close(h);
}

// Every command of the ribbon, the quick-access bar and the application
// menu shows a real icon (the desktop theme's, or the program's own), drawn
// at every size the display modes ask; no letter badge, and no two commands
// with one picture.
TEST(RibbonUi, EveryCommandHasAnIconOfItsOwnAtEveryRibbonSize)
{
    std::map<int, std::string> imageOf;
    auto take = [&](int id, const std::string& label, const std::string& image) {
        SCOPED_TRACE(std::to_string(id) + " " + label);
        EXPECT_FALSE(image.empty());
        // emplace keeps the first image seen for a command. When the command turns up again in
        // another panel, form or menu, the comparison is against that first one.
        auto [it, added] = imageOf.emplace(id, image);
        EXPECT_EQ(it->second, image) << "one command, one icon";
    };
    for (bool job : {false, true})
        for (const auto& category : shell::Form(job))
            for (const auto& panel : category.panels)
                for (const auto& e : panel.elements)
                    if (e.kind != shell::ElementKind::ComboBox) take(e.id, e.label, e.image);
    for (const auto& item : shell::ApplicationMenu())
        if (item.kind == shell::AppMenuKind::Item || item.kind == shell::AppMenuKind::BottomButton)
            take(item.id, item.label, item.image);
    std::map<std::string, int> commandOf;
    for (const auto& [id, image] : imageOf) {
        // The map is turned round, from image to command. A refused insertion means two commands
        // name the same image, and it->second is the one that came first.
        auto [it, added] = commandOf.emplace(image, id);
        EXPECT_TRUE(added) << image << " is the icon of " << it->second << " and " << id;
    }
    // The ribbon's sizes: small and large in every display mode.
    std::set<int> sizes;
    for (int mode = 0; mode < 3; ++mode)
        for (int base : {16, 32}) sizes.insert(shell::ScaleFontHeight(base, mode));
    EXPECT_EQ(sizes, (std::set<int>{16, 19, 22, 32, 38, 44}));
    std::map<std::string, std::string> pictures;  // the 32-pixel drawing of each
    for (const auto& [image, id] : commandOf) {
        SCOPED_TRACE(image);
        for (int size : sizes) {
            const wxBitmap bmp = shellui::ResolvedIcon(image, size);
            ASSERT_TRUE(bmp.IsOk()) << "no such icon at " << size;
            const wxImage icon = bmp.ConvertToImage();
            ASSERT_EQ(icon.GetWidth(), size);
            ASSERT_EQ(icon.GetHeight(), size);
            // Something is drawn: a part of the square is opaque ink.
            int ink = 0;
            // Pixels more than half opaque count as ink; an image without an alpha channel counts
            // whole.
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (!icon.HasAlpha() || icon.GetAlpha(x, y) > 128) ++ink;
            // The bar is one fortieth of the square in whole numbers: at 16 pixels 256 / 40 is 6,
            // so at least 7 inked pixels are needed, and at 44 pixels at least 49.
            EXPECT_GT(ink, size * size / 40) << size;
            if (size == 32) {
                // The colour bytes, 32 * 32 * 3 = 3072 of them, serve as the key, so icons with
                // different names but equal colours are caught. The explicit length keeps zero
                // bytes from ending the string early.
                const std::string data(reinterpret_cast<const char*>(icon.GetData()), 32 * 32 * 3);
                auto [it, added] = pictures.emplace(data, image);
                EXPECT_TRUE(added) << image << " looks like " << it->second;
            }
        }
    }
}
