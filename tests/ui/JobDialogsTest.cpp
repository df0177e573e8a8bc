// The job file dialog with its description panel, the archive list and the
// name-clash dialog, driven inside their modal loops.
#include "tests/ui/UiTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/generic/filectrlg.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/JobArchive.h"
#include "document/JobDescription.h"
#include "document/ui/ArchiveContents.h"
#include "document/ui/FileAlreadyExists.h"
#include "document/ui/FileDialogEx.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/TempJobFolder.h"

using document::ArchiveCopyNames;
using document::EncodeJobDescription;
using document::JobDescription;
using documentui::kJobDialogNew;
using documentui::kJobDialogOpen;
using platform::Storage;

namespace {

using uitest::Press;
using uitest::WhenShown;

// Runs three dialogs through DoModal and checks both what they show and what they leave on disk. A
// test first puts its files into a fresh temporary folder, then hands WhenShown a callback,
// because DoModal does not return until some button has ended the dialog. The callback reads and
// fills the controls and presses that button; its results land in locals captured by reference,
// which are checked after the loop. Disk checks go through Storage, stat or the file system, so
// they do not rely on what the dialog says about itself.
class JobDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with an empty
        // m_dir. TearDown is still called in that case.
        ASSERT_TRUE(m_jobs.Make("dialogs"));
        m_dir = m_jobs.Dir();
    }
    void TearDown() override { m_jobs.Remove(); }

    // Selects a file in the dialog's list as a click does.
    static bool SelectFile(CFileDialogEx& dialog, const std::string& name)
    {
        wxFileListCtrl* list = dialog.GetFileCtrl()->GetFileList();
        // The search starts before the first row, and a negative result means the name is not
        // listed. Callers get false then, instead of a selection on a wrong row.
        const long item = list->FindItem(-1, wxString::FromUTF8(name));
        if (item < 0) return false;
        // The mask names both bits, so the row becomes selected and focused in one call. The pump
        // that follows lets queued events run before the caller reads the preview.
        list->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        uitest::Pump();
        return true;
    }

    // Gives the raw bytes of the "jobdescription" stream. Presence is reported through found,
    // since a missing file, a missing stream and an empty stream would all give an empty vector.
    // The file is opened read-only, which matters to CancelWritesNothing: it compares the
    // modification time after calling this.
    static std::vector<std::uint8_t> DescriptionBytes(const std::string& path, bool* found)
    {
        *found = false;
        auto file = Storage::OpenFile(path, platform::OpenMode::ReadOnly);
        if (!file) return {};
        auto stream = file->OpenStream("jobdescription");
        if (!stream) return {};
        *found = true;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
        stream->Read(bytes.data(), bytes.size());
        return bytes;
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
};

}  // namespace

TEST_F(JobDialogsTest, OpenThroughThePreviewAndWriteADescription)
{
    const std::string farm = m_dir + "/farm.qrvdat";
    JobDescription stored;
    stored.jobId = "J-1";
    stored.description = "Old text";
    stored.client = "Smith";
    // The folder is new, so this call has to make farm.qrvdat as well as store the description in
    // it. It comes before the dialog is built so that the list can show the file.
    ASSERT_TRUE(WriteJobDescription(farm, stored));

    CFileDialogEx dialog("", m_dir + "/*.qrvdat", kJobDialogOpen, "QRV files (*.qrvdat)|*.qrvdat||",
                         nullptr);
    JobDescription shown;
    std::string chosen;
    WhenShown(dialog, [&] {
        EXPECT_TRUE(SelectFile(dialog, "farm.qrvdat"));
        // Preview and chosen path are read before the fields are typed into, so shown holds what
        // came from the file and not the edits made below.
        shown = dialog.GetPreview();
        chosen = dialog.GetChosenPath();
        dialog.GetField(CFileDialogEx::IDC_DESCRIPTION)->SetValue("North paddock");
        dialog.GetField(CFileDialogEx::IDC_OPERATOR)->SetValue("Al");
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(chosen, farm);
    EXPECT_EQ(shown, stored);
    EXPECT_EQ(dialog.GetChosenPath(), farm);

    // Starting from the stored values means the job ID "J-1" and the client "Smith" must survive
    // the edit. The encoded bytes are compared whole, so a change in a field nobody touched would
    // show too.
    JobDescription expected = stored;
    expected.description = "North paddock";
    expected.operatorName = "Al";
    bool found = false;
    EXPECT_EQ(DescriptionBytes(farm, &found), EncodeJobDescription(expected));
    EXPECT_TRUE(found);
}

TEST_F(JobDialogsTest, CancelWritesNothing)
{
    const std::string plain = m_dir + "/plain.qrvdat";
    {
        // The inner block closes the new file before its state is recorded and before the dialog
        // opens it.
        auto file = Storage::CreateFile(plain);
        ASSERT_TRUE(file);
    }
    struct stat before {};
    ASSERT_EQ(::stat(plain.c_str(), &before), 0);

    CFileDialogEx dialog("", m_dir + "/*.qrvdat", kJobDialogOpen, "QRV files (*.qrvdat)|*.qrvdat||",
                         nullptr);
    JobDescription shown;
    WhenShown(dialog, [&] {
        EXPECT_TRUE(SelectFile(dialog, "plain.qrvdat"));
        shown = dialog.GetPreview();
        // Two possible writes are set up before Cancel: a description for the selected job, and a
        // new name that could become a file.
        dialog.GetField(CFileDialogEx::IDC_DESCRIPTION)->SetValue("Typed but cancelled");
        dialog.GetFileCtrl()->SetFilename("Brand New.qrvdat");
        Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    // A job without a description shows its extension as job ID.
    EXPECT_EQ(shown.jobId, "qrvdat");
    EXPECT_FALSE(shown.dateCreated.empty());

    bool found = true;
    DescriptionBytes(plain, &found);
    EXPECT_FALSE(found);
    struct stat after {};
    ASSERT_EQ(::stat(plain.c_str(), &after), 0);
    // The inode number would change if the file had been replaced by a fresh copy under the same
    // name; the modification time covers a write in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    // Both spellings are looked for because a new job gets a lower-case file name on disk, as the
    // next test shows, and the file system may tell the two apart.
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/brand new.qrvdat"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/Brand New.qrvdat"));
}

TEST_F(JobDialogsTest, NewNameGetsAFileHoldingOnlyTheDescription)
{
    CFileDialogEx dialog("", m_dir + "/*.qrvdat", kJobDialogNew, "QRV files (*.qrvdat)|*.qrvdat||",
                         nullptr);
    WhenShown(dialog, [&] {
        dialog.GetFileCtrl()->SetFilename("NewJob.qrvdat");
        dialog.GetField(CFileDialogEx::IDC_JOB_ID)->SetValue("N-1");
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), wxID_OK);
    // The dialog gives back the name as typed, while the file is made in lower case: NewJob.qrvdat
    // is chosen and newjob.qrvdat is what exists.
    EXPECT_EQ(dialog.GetChosenPath(), m_dir + "/NewJob.qrvdat");
    const std::string made = m_dir + "/newjob.qrvdat";
    bool found = false;
    const auto bytes = DescriptionBytes(made, &found);
    ASSERT_TRUE(found);
    // The size is asserted first, so the cast below has bytes to read. The string ends at the
    // first zero byte: the stream must begin with 'N', '-', '1', 0, which puts the job ID at the
    // front of the 450 bytes.
    ASSERT_EQ(bytes.size(), 450u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "N-1");
}

TEST_F(JobDialogsTest, OpenRefusesAMissingFile)
{
    CFileDialogEx dialog("", m_dir + "/*.qrvdat", kJobDialogOpen, "QRV files (*.qrvdat)|*.qrvdat||",
                         nullptr);
    bool stillShown = false;
    WhenShown(dialog, [&] {
        dialog.GetFileCtrl()->SetFilename("missing.qrvdat");
        Press(dialog, wxID_OK);
        // Still being modal after OK is the sign of the refusal. The Cancel that follows is then
        // needed, or DoModal would not return.
        stillShown = dialog.IsModal();
        Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    EXPECT_TRUE(stillShown);
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/missing.qrvdat"));
}

TEST_F(JobDialogsTest, ArchiveListDeletesAndRestores)
{
    const std::string path = m_dir + "/job.qrvdat_archive";
    {
        // The copies are made out of time order, 07, 05, 06 in the seconds, so the order of the
        // list lines checked below cannot come from the order of creation.
        auto archive = Storage::CreateFile(path);
        ASSERT_TRUE(archive);
        for (const char* name :
             {"20240102030407Saving", "20240102030405Saving", "20240102030406Mine"})
            ASSERT_TRUE(archive->CreateStorage(name));
        // Without the commit the three storages might not be in the file when it is opened again
        // below.
        ASSERT_EQ(archive->Commit(), platform::StorageError::None);
    }
    auto archive = Storage::OpenFile(path);
    ASSERT_TRUE(archive);

    CArchiveContents dialog(nullptr);
    // The dialog gets a bare pointer, so the archive must outlive it. It is declared before the
    // dialog and is therefore destroyed after it.
    dialog.SetArchiveStorage(archive.handle.get());
    dialog.SetArchiveNames(ArchiveCopyNames(*archive));
    std::vector<wxString> lines;
    bool openAfterEmptyRestore = false;
    WhenShown(dialog, [&] {
        wxListBox* list = dialog.GetListBox();
        for (unsigned i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetString(i));
        // Restore with no entry focused does nothing.
        Press(dialog, CArchiveContents::IDC_RESTORE);
        openAfterEmptyRestore = dialog.IsModal();
        // The two selections add up, so Delete takes rows 0 and 2, the copies of 03:04:05 and
        // 03:04:07. The copy of 03:04:06 is left and moves up to row 0.
        list->SetSelection(0);
        list->SetSelection(2);
        Press(dialog, CArchiveContents::IDC_DELETE);
        // A click on the remaining entry, then Restore.
        list->SetSelection(0);
        // SetSelection sends no event when called from code, so the click is built by hand.
        // Restore needs it, as it acts on the entry last focused and not just on the selection.
        wxCommandEvent click(wxEVT_LISTBOX, CArchiveContents::IDC_LIST);
        click.SetEventObject(list);
        click.SetInt(0);
        list->GetEventHandler()->ProcessEvent(click);
        Press(dialog, CArchiveContents::IDC_RESTORE);
    });
    EXPECT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_TRUE(openAfterEmptyRestore);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Date    2024:01:02  Time   03:04:05   saving");
    EXPECT_EQ(lines[1], "Date    2024:01:02  Time   03:04:06   mine");
    // The chosen name comes back in lower case, while the storage in the archive keeps its own
    // spelling, "Mine".
    EXPECT_EQ(dialog.GetChosenName(), "20240102030406mine");
    EXPECT_EQ(dialog.GetListBox()->GetCount(), 1u);
    // Reading the names from the storage again shows that Delete removed the copies from the
    // archive and not only from the list box.
    EXPECT_EQ(ArchiveCopyNames(*archive), (std::vector<std::string>{"20240102030406Mine"}));
}

TEST_F(JobDialogsTest, NameClashDialogChoices)
{
    struct Case {
        int press;  // -1: confirm without a change
        std::int32_t choice;
    } cases[] = {{-1, CFileAlreadyExists::kOpenExisting},
                 {CFileAlreadyExists::IDC_NEW_NAME, CFileAlreadyExists::kNewName},
                 {CFileAlreadyExists::IDC_OVERWRITE, CFileAlreadyExists::kOverwrite}};
    for (const auto& c : cases) {
        // A new dialog for each case keeps a button picked in one from carrying over into the
        // next.
        CFileAlreadyExists dialog(nullptr);
        dialog.m_nChoice = 2;
        WhenShown(dialog, [&] {
            // SetValue on a radio button sends no event, so the choice has to be taken from the
            // buttons when OK is pressed. The case with -1 leaves them as the dialog set them up.
            if (c.press >= 0)
                dynamic_cast<wxRadioButton*>(dialog.FindWindow(c.press))->SetValue(true);
            Press(dialog, wxID_OK);
        });
        EXPECT_EQ(dialog.DoModal(), wxID_OK);
        EXPECT_EQ(dialog.m_nChoice, c.choice);
    }
}
