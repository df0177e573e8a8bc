// "Select Croplane Path Folder" under Xvfb: the folder kept from last time
// listed newest first with the newest row chosen, OK without a row refused,
// and the chosen rows' paths handed back with the folder kept for next time.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>
#include <wx/listctrl.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>

#include "import/GuidanceImport.h"
#include "import/ui/CroplanePathDialog.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/TempJobFolder.h"

namespace {

// Runs the dialog modally twice, against in-memory settings and a scripted prompt installed as the
// current ones. In the first run a queued callback works the list from inside the modal loop and
// stores what it sees in locals, which are checked once DoModal returns. The second run only
// cancels. Both runs share the same settings, so the last check on the kept folder covers them
// together.
TEST(CroplanePathDialog, ListsTheKeptFolderNewestFirstAndHandsBackTheChosenRows)
{
    uitest::TempJobFolder tempFolder;
    ASSERT_TRUE(tempFolder.Make("croplane-ui"));
    const std::string dir = tempFolder.Dir() + "/";
    std::filesystem::create_directories(dir + "Field 2");
    // The names probe the filter: an upper-case extension in a subfolder must be listed, while
    // notes.txt must not, although it gets the latest time and would otherwise head the list.
    const std::string files[] = {dir + "job.path", dir + "Field 2/Mark.PATH", dir + "notes.txt"};
    long long when = 1773576000;
    for (const std::string& f : files) {
        std::ofstream(f) << "500000,6000000,1,a,b,c,d,e\n";
        struct utimbuf t {
            static_cast<time_t>(when), static_cast<time_t>(when)
        };
        ::utime(f.c_str(), &t);
        // Times set a day apart fix the order however fast the files are written: job.path at
        // 1773576000, Mark.PATH at 1773662400, notes.txt at 1773748800.
        when += 86400;
    }
    auto settings = std::make_shared<platform::MemorySettings>();
    settings->SetString(import::kFolderSection, import::kFolderKey, dir);
    platform::SetCurrentSettings(settings);
    auto prompt = std::make_shared<platform::ScriptedPrompt>();
    platform::SetCurrentPrompt(prompt);
    {
        CCroplanePath dialog(nullptr);
        EXPECT_EQ(dialog.GetTitle(), "Select Croplane Path Folder");
        std::vector<std::string> rows;
        bool newestChosen = false, refused = false;
        // Queued before DoModal, which blocks until EndModal; the captured locals outlive the
        // callback because DoModal returns within their scope.
        dialog.CallAfter([&] {
            uitest::Pump();
            wxListCtrl* list = dialog.m_FileList;
            for (long r = 0; r < list->GetItemCount(); ++r)
                rows.push_back(std::string(list->GetItemText(r, 0).utf8_str()) + "|" +
                               std::string(list->GetItemText(r, 1).utf8_str()));
            newestChosen = list->GetItemState(0, wxLIST_STATE_SELECTED) != 0;
            uitest::SaveScreenshot("CroplanePathDialog");
            // A zero state under the selected mask clears the row chosen at opening, so the next
            // OnOK finds nothing selected.
            list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
            refused = !dialog.OnOK();
            list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            if (dialog.OnOK()) dialog.EndModal(wxID_OK);
        });
        EXPECT_EQ(dialog.DoModal(), wxID_OK);
        EXPECT_EQ(rows, (std::vector<std::string>{
                            "Field 2/Mark.PATH|" + import::FoundFileDate(1773576000 + 86400),
                            "job.path|" + import::FoundFileDate(1773576000)}));
        EXPECT_TRUE(newestChosen);
        EXPECT_TRUE(refused);
        EXPECT_EQ(prompt->LastText(), "No item selected!");
        // Rows show paths relative to the folder, but the result holds full paths, in list order.
        EXPECT_EQ(dialog.m_SelectedFiles,
                  (std::vector<std::string>{dir + "Field 2/Mark.PATH", dir + "job.path"}));
    }
    {
        // Cancel hands back nothing.
        CCroplanePath dialog(nullptr);
        dialog.CallAfter([&] { dialog.EndModal(wxID_CANCEL); });
        EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
        EXPECT_TRUE(dialog.m_SelectedFiles.empty());
    }
    EXPECT_EQ(settings->GetString(import::kFolderSection, import::kFolderKey, ""), dir);
    // The current prompt and settings are global, so they are reset for whatever test runs next in
    // this process.
    platform::SetCurrentPrompt(nullptr);
    platform::SetCurrentSettings(nullptr);
}

}  // namespace
