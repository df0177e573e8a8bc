// The coordinate dialogs driven inside their modal loops on small fixture
// jobs: what OK does to the job (points moved as the engine's conversion
// moves them, an archive copy taken first, the job marked modified), the
// listings written by Report, and that Cancel and refused input leave the
// job exactly as it was.
#include "tests/ui/UiTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "coords/GeoidSettings.h"
#include "coords/JobConversions.h"
#include "coords/LocalToUtmLS.h"
#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "coords/Transform3D.h"
#include "coords/ui/CoordCommands.h"
#include "coords/ui/CoordUiSupport.h"
#include "coords/ui/GeoidDlg.h"
#include "coords/ui/InsertLatLong.h"
#include "coords/ui/LocalToUTMLS.h"
#include "coords/ui/MasterBenchDlgs.h"
#include "coords/ui/StatePlaneToUTM.h"
#include "coords/ui/Transform3DDlg.h"
#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "document/JobArchive.h"
#include "document/ui/BrantlowDocument.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "reports/RtfListing.h"
#include "resources/StringTable.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/TempJobFolder.h"

using coords::Apply3DTransformation;
using coords::ApplyLocalToUtmFit;
using coords::CollectControlPoints;
using coords::ControlPointRow;
using coords::EncodeGeoidSettings;
using coords::Fit3DTransformation;
using coords::FitLocalToUtm;
using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::InsertLatLong;
using coords::JobConversionResult;
using coords::kGeoidStatePlane;
using coords::kGeoidTrimbleFl2;
using coords::kGeoidUtmWgs84;
using coords::kNoLatLongAttributesText;
using coords::LocalToUtmFit;
using coords::LocalToUtmJob;
using coords::ReadGeoid;
using coords::StatePlaneToUtmJob;
using coords::StatePlaneZoneRefusal;
using coords::Transform3DReport;
using coords::Transform3DTexts;
using coords::TrimbleToUtmJob;
using coords::UtmToLocalJob;
using coords::WriteGeoid;
using coordsui::kCommand3DTransformation;
using coordsui::kCommandGeoid;
using coordsui::kCommandInsertLatLong;
using coordsui::kCommandLocalToUtm;
using coordsui::kCommandLocalToUtmLS;
using coordsui::kCommandStatePlaneToUtm;
using coordsui::kCommandTrimbleToUtm;
using coordsui::kCommandUtmToLocal;
using coordsui::RegisterCoordCommands;
using document::ArchiveCopyNames;
using document::ArchivePathOf;
using document::RestoreCopyIntoJob;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

using uitest::Choose;
using uitest::Press;
using uitest::Type;
using uitest::WhenShown;

// One row for MakeJob; x is the easting and y the northing. The code is a bare pointer, so it has
// to point to text that outlives the row, such as a literal.
struct FixturePoint {
    int number;
    double x, y;
    float height;
    const char* code;
};

// A local job about a master bench near 1000/2000 (metres).
const std::vector<FixturePoint> kLocalJob = {
    {1, 1000.0, 2000.0, 50.0f, "mb"},
    {2, 1100.0, 2000.0, 51.0f, "tp"},
    {3, 1000.0, 2250.0, 52.5f, "tp"},
    {4, 850.5, 1900.25, 49.0f, "fence"},
};

// A job in UTM zone 56 south whose bench is at a UTM position.
const std::vector<FixturePoint> kUtmJob = {
    {10, 320000.0, 6290000.0, 10.0f, "MB"},
    {11, 320500.0, 6290100.0, 11.0f, ""},
    {12, 319200.0, 6289400.0, 12.0f, ""},
};

// Most conversion tests build two equal jobs: the engine converts the twin directly, the dialog
// converts the other, and the two must then agree. This checks the dialog's wiring without
// repeating the engine's mathematics. Refusals are checked by comparing a Snapshot from before and
// after.
class CoordDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("coords-ui"));
        m_dir = m_jobs.Dir();
        // Settings kept in memory keep the tests from reading or changing the user's own.
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        // Records the path instead of opening the listing in another program. The lambda holds
        // this, so TearDown has to remove it again.
        coordsui::SetListingOpenerForTesting(
            [this](const std::string& path) { m_opened.push_back(path); });
    }
    void TearDown() override
    {
        coordsui::SetListingOpenerForTesting(nullptr);
        // The jobs are let go before the folder that holds their files is deleted, and while the
        // test settings are still in place.
        m_docs.clear();
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    // Makes the job file on disk, opens it, adds the points in memory and clears the modified
    // flag. The name becomes the file name, so it must be unique within a test. The returned
    // reference stays valid when more jobs are added, because the vector moves only the pointers.
    CBrantlowDoc& MakeJob(const std::string& name, const std::vector<FixturePoint>& points,
                          int unit = 0)
    {
        const std::string path = m_dir + "/" + name + ".qrvdat";
        // EXPECT, not ASSERT: an ASSERT needs a function that returns void.
        EXPECT_TRUE(CBrantlowDoc::CreateJobFile(path));
        auto doc = std::make_unique<CBrantlowDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(path));
        for (const auto& p : points)
            doc->AddPoint("0", p.number, p.x, p.y, p.height, p.code, "", 0, 0, 0, 1e15f, 0, 0,
                          true);
        doc->m_nLengthUnit = doc->m_nLengthUnit2 = doc->m_nLengthUnit3 = unit;
        // Cleared last, so a modified flag seen later comes from what the test did and not from
        // this preparation.
        doc->SetModifiedFlag(false);
        m_docs.push_back(std::move(doc));
        return *m_docs.back();
    }

    // Everything of the job a conversion could touch, as text.
    static std::string Snapshot(CBrantlowDoc& doc)
    {
        std::ostringstream out;
        const CPointDatabase& pts = doc.m_points;
        // 17 significant digits reproduce a double exactly and 9 a float, so even a change in the
        // last bit alters the text. The buffer cuts off a very long code instead of overrunning.
        for (std::int32_t i = 0; i < pts.GetCount(); ++i) {
            char line[256];
            std::snprintf(line, sizeof line, "%d %.17g %.17g %.9g %.9g %s\n", pts.GetPointNumber(i),
                          pts.GetX(i), pts.GetY(i), pts.GetHeight(i), pts.GetDesignHeight(i),
                          pts.GetCode(i).c_str());
            out << line;
        }
        const CAttributeTable& at = doc.m_attributes;
        for (int c = 0; c < at.GetColumnCount(); ++c) {
            out << at.GetStoredName(c) << ':';
            for (int r = 0; r < at.GetRowCount(); ++r) out << at.FormatCell(r, c) << ',';
            out << '\n';
        }
        // The read status is written along with the settings, so a job that gains or loses its
        // georeference record shows up as well.
        GeoidSettings g;
        const GeoidStatus status = ReadGeoid(doc.GetJobStorage(), g);
        out << "geoid " << static_cast<int>(status);
        for (std::uint8_t b : EncodeGeoidSettings(g)) out << ' ' << static_cast<int>(b);
        out << "\nmodified " << doc.IsModified() << '\n';
        return out.str();
    }

    // Returns an empty list both when no archive file exists and when it cannot be opened.
    static std::vector<std::string> ArchiveCopies(CBrantlowDoc& doc)
    {
        auto archive =
            platform::Storage::OpenFile(ArchivePathOf(doc), platform::OpenMode::ReadOnly);
        if (!archive) return {};
        return ArchiveCopyNames(*archive);
    }

    // Compares by index, not by point number, so both jobs must hold their points in the same
    // order. The tolerance applies to x and y only; heights always get 1e-3.
    static bool SamePositions(CBrantlowDoc& a, CBrantlowDoc& b, double tolerance = 1e-9)
    {
        if (a.m_points.GetCount() != b.m_points.GetCount()) return false;
        for (std::int32_t i = 0; i < a.m_points.GetCount(); ++i)
            if (std::fabs(a.m_points.GetX(i) - b.m_points.GetX(i)) > tolerance ||
                std::fabs(a.m_points.GetY(i) - b.m_points.GetY(i)) > tolerance ||
                std::fabs(a.m_points.GetHeight(i) - b.m_points.GetHeight(i)) > 1e-3)
                return false;
        return true;
    }

    // Reads in binary so the bytes compare exactly as written. A missing file gives an empty
    // string.
    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Answers the next "Ask Question" box once it is up, by typing the answer
    // and pressing OK; records the question it asked.
    void AnswerNextQuestion(const std::string& answer, int tries = 200)
    {
        // Call this before the press that raises the question: that press does not return until
        // the box is closed, and only the box's own event loop gets to run this queued step.
        wxTheApp->CallAfter([this, answer, tries] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* ask = dynamic_cast<CAskQuestion*>(w); ask && ask->IsModal()) {
                    m_asked.push_back(ask->QuestionCtrl()->GetLabel().utf8_string());
                    // The preset answer is noted before it is overwritten, so a test can check
                    // what a bare OK would have meant.
                    m_presetAnswers.push_back(ask->AnswerCtrl()->GetValue().utf8_string());
                    ask->AnswerCtrl()->ChangeValue(wxString::FromUTF8(answer));
                    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                    ok.SetEventObject(ask->FindWindow(wxID_OK));
                    ask->GetEventHandler()->ProcessEvent(ok);
                    return;
                }
            // Not up yet: queue another look. After the last try it gives up without a word, and
            // m_asked stays empty.
            if (tries > 0) AnswerNextQuestion(answer, tries - 1);
        });
    }

    // Runs fn on the next modal dialog of type Dialog once it is up.
    template <class Dialog>
    static void OnNextDialog(std::function<void(Dialog&)> fn, int tries = 200)
    {
        // Captures by value, because the queued step runs after this function has returned. As
        // with the question box, it must be queued before the call that opens the dialog.
        wxTheApp->CallAfter([fn, tries] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<Dialog*>(w); d && d->IsModal()) {
                    // Lets the dialog finish its pending start-up events before fn works on its
                    // controls.
                    uitest::Pump();
                    fn(*d);
                    return;
                }
            if (tries > 0) OnNextDialog<Dialog>(fn, tries - 1);
        });
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    // Owns every job made by MakeJob until TearDown.
    std::vector<std::unique_ptr<CBrantlowDoc>> m_docs;
    std::vector<std::string> m_opened;
    std::vector<std::string> m_asked;
    std::vector<std::string> m_presetAnswers;
    platform::ScopedPrompt m_prompt;
};

// ---- georeference --------------------------------------------------------------------------

TEST_F(CoordDialogsTest, GeoidDialogShowsDefaultsAndWritesEveryFieldOnOk)
{
    CBrantlowDoc& doc = MakeJob("geoid", kLocalJob);
    CGeoidDlg dialog(doc.GetJobStorage(), nullptr);
    bool defaultsOk = false;
    // Queued here, run inside the modal loop that DoModal starts below. The dialog is therefore
    // driven while it is really modal, and Press(wxID_OK) ends that loop.
    WhenShown(dialog, [&] {
        defaultsOk =
            dialog.TypeCtrl(0)->GetValue() &&
            static_cast<wxTextCtrl*>(dialog.FindWindow(CGeoidDlg::IDC_UTM_ZONE))->GetValue() ==
                "0" &&
            static_cast<wxRadioButton*>(dialog.FindWindow(CGeoidDlg::IDC_UTM_NORTH))->GetValue() &&
            static_cast<wxRadioButton*>(dialog.FindWindow(CGeoidDlg::IDC_TRIMBLE_SOUTH))
                ->GetValue() &&
            dialog.StateZoneCtrl()->GetValue().empty() &&
            dialog.StateZoneCtrl()->GetCount() == 138 &&
            dialog.StateZoneCtrl()->GetString(0) == "0101  Alabama, East";
        // The type buttons enable their own fields only.
        dialog.TypeCtrl(kGeoidStatePlane)->SetValue(true);
        // Setting a radio button from code sends no event, so the handler is called by hand.
        dialog.OnType(kGeoidStatePlane);
        EXPECT_TRUE(dialog.StateZoneCtrl()->IsEnabled());
        EXPECT_FALSE(dialog.FindWindow(CGeoidDlg::IDC_UTM_ZONE)->IsEnabled());
        EXPECT_FALSE(dialog.FindWindow(CGeoidDlg::IDC_ROTATION)->IsEnabled());
        dialog.StateZoneCtrl()->SetSelection(
            dialog.StateZoneCtrl()->FindString("3301  North Dakota, North"));
        // The Trimble zone, the bench and the rotation do not belong to the chosen type. They are
        // set all the same, to show that OK stores every field and not only the enabled ones.
        Type(dialog, CGeoidDlg::IDC_TRIMBLE_ZONE, "14");
        static_cast<wxRadioButton*>(dialog.FindWindow(CGeoidDlg::IDC_TRIMBLE_NORTH))
            ->SetValue(true);
        // Degrees, minutes and seconds with a letter: 47 + 30/60 = 47.5, and the W below turns 100
        // 30 0 into -100.5.
        Type(dialog, CGeoidDlg::IDC_BENCH_LATITUDE, "47 30 0 N");
        Type(dialog, CGeoidDlg::IDC_BENCH_LONGITUDE, "100 30 0 W");
        Type(dialog, CGeoidDlg::IDC_ROTATION, "1.25");
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_TRUE(defaultsOk);

    GeoidSettings g;
    ASSERT_EQ(ReadGeoid(doc.GetJobStorage(), g), GeoidStatus::Ok);
    EXPECT_EQ(g.type, kGeoidStatePlane);
    // Zone 0 passes here because the type is State Plane; the range 1 to 60 is enforced in the
    // next test, where the UTM type is chosen.
    EXPECT_EQ(g.utmZone, 0);
    EXPECT_EQ(g.utmNorthern, 1);
    EXPECT_EQ(g.statePlaneZone, "3301  North Dakota, North");
    EXPECT_EQ(g.trimbleZone, 14);
    EXPECT_EQ(g.trimbleNorthern, 1);
    EXPECT_DOUBLE_EQ(g.benchLatitude, 47.5);
    EXPECT_DOUBLE_EQ(g.benchLongitude, -100.5);
    EXPECT_DOUBLE_EQ(g.rotation, 1.25);
}

TEST_F(CoordDialogsTest, GeoidDialogKeepsAnUnlistedZoneTextRefusesBadZonesAndCancelWritesNothing)
{
    CBrantlowDoc& doc = MakeJob("geoid2", kLocalJob);
    GeoidSettings stored;
    stored.type = kGeoidStatePlane;
    // A text that is not in the zone list. The dialog has to show it without a selection and hand
    // it back unchanged.
    stored.statePlaneZone = "9999  Somewhere";
    stored.utmZone = 33;
    ASSERT_EQ(WriteGeoid(doc.GetJobStorage(), stored), GeoidStatus::Ok);
    const std::string before = Snapshot(doc);

    {
        CGeoidDlg dialog(doc.GetJobStorage(), nullptr);
        WhenShown(dialog, [&] {
            EXPECT_EQ(dialog.StateZoneCtrl()->GetSelection(), wxNOT_FOUND);
            EXPECT_EQ(dialog.StateZoneCtrl()->GetValue(), "9999  Somewhere");
            Choose(dialog, CGeoidDlg::IDC_TYPE_UTM);
            // Two ways to fail with the same message: "3x" is not a whole number, and "61" is one
            // but lies outside 1 to 60.
            Type(dialog, CGeoidDlg::IDC_UTM_ZONE, "3x");
            Press(dialog, wxID_OK);  // refused: stays open
            EXPECT_TRUE(dialog.IsModal());
            Type(dialog, CGeoidDlg::IDC_UTM_ZONE, "61");
            Press(dialog, wxID_OK);  // no such zone
            EXPECT_TRUE(dialog.IsModal());
            Press(dialog, wxID_CANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
        EXPECT_EQ(m_prompt->Texts(),
                  std::vector<std::string>(
                      2, "The UTM zone number must be a whole number from 1 to 60."));
    }
    // The snapshot includes the encoded georeference, so the refused entries and the cancel are
    // shown to have stored nothing.
    EXPECT_EQ(Snapshot(doc), before);

    // A dialog opened and confirmed without edits must write back what it read, the unlisted zone
    // text included.
    CGeoidDlg dialog(doc.GetJobStorage(), nullptr);
    WhenShown(dialog, [&] { Press(dialog, wxID_OK); });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    GeoidSettings after;
    ASSERT_EQ(ReadGeoid(doc.GetJobStorage(), after), GeoidStatus::Ok);
    EXPECT_EQ(after, stored);
}

// ---- master-bench conversions -----------------------------------------------------------

TEST_F(CoordDialogsTest, LocalToUtmReportListsAndOkConvertsAfterArchiving)
{
    CBrantlowDoc& doc = MakeJob("local", kLocalJob);
    CBrantlowDoc& twin = MakeJob("localtwin", kLocalJob);
    const std::string before = Snapshot(doc);
    // Converts the twin and keeps the listing, so this one call supplies both the expected
    // positions and the expected report.
    const JobConversionResult expected = LocalToUtmJob(coordsui::JobOf(twin), -33.5, 150.5, true);
    ASSERT_TRUE(expected.ok) << expected.message;

    CLocalToUTm dialog(&doc, nullptr);
    std::string afterReport;
    WhenShown(dialog, [&] {
        EXPECT_EQ(dialog.ReportNameCtrl()->GetValue(), "localtoutm");
        Type(dialog, CMasterBenchDlg::IDC_LATITUDE, "-33.5");
        Type(dialog, CMasterBenchDlg::IDC_LONGITUDE, "150.5");
        Press(dialog, CMasterBenchDlg::IDC_REPORT);
        // Taken between the two presses: after OK it would no longer be possible to tell whether
        // Report had moved anything.
        afterReport = Snapshot(doc);
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);

    // Report: the listing beside the job, opened, the job untouched.
    const std::string listing = m_dir + "/localtoutm.rtf";
    // One entry after both presses, so OK does not open a listing of its own.
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], listing);
    EXPECT_EQ(FileText(listing), reports::RtfListingText(expected.listing));
    // Guards the fixed indexes below, which would otherwise read past the end of a short listing.
    ASSERT_GE(expected.listing.size(), 9u);
    EXPECT_EQ(expected.listing[2],
              "Point      East         North           Latitude          Longitude");
    EXPECT_EQ(expected.listing[4],
              "Point      Old East     Old North       New East          New North");
    EXPECT_EQ(afterReport, before);

    // OK: the points as the conversion puts them, an archive copy first.
    EXPECT_TRUE(SamePositions(doc, twin));
    EXPECT_TRUE(doc.IsModified());
    const std::vector<std::string> copies = ArchiveCopies(doc);
    ASSERT_EQ(copies.size(), 1u);
    // The copy's name starts with 14 characters that vary, so only the note after them is
    // compared.
    EXPECT_EQ(copies[0].substr(14), "before local-UTM");

    // The copy holds the job as it was: restoring it undoes the conversion.
    auto archive = platform::Storage::OpenFile(ArchivePathOf(doc));
    ASSERT_TRUE(archive);
    ASSERT_TRUE(RestoreCopyIntoJob(doc, *archive, copies[0]));
    // The twin has been converted by now, so a fresh job is needed as the picture of the original
    // state.
    CBrantlowDoc& original = MakeJob("localoriginal", kLocalJob);
    EXPECT_TRUE(SamePositions(doc, original));
}

TEST_F(CoordDialogsTest, BenchConversionsRefuseAJobWithoutBenchAndCancelChangesNothing)
{
    std::vector<FixturePoint> noBench = kLocalJob;
    // The bench is found by its point code: "mb" and "MB" both count in the other jobs, but a
    // blank in the middle does not. The list was copied first, so the shared fixture keeps its
    // bench.
    noBench[0].code = "m b";
    CBrantlowDoc& doc = MakeJob("nobench", noBench);
    const std::string before = Snapshot(doc);

    CUtmToLocal dialog(&doc, nullptr);
    WhenShown(dialog, [&] {
        Press(dialog, CMasterBenchDlg::IDC_REPORT);
        Press(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        // This press reports the zone and not the missing bench, so the zone text is checked
        // first.
        Type(dialog, CMasterBenchDlg::IDC_ZONE, "sixty");
        Press(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    const std::vector<std::string> texts = m_prompt->Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], resources::LoadString(2222));
    EXPECT_EQ(texts[1], resources::LoadString(2222));
    EXPECT_EQ(texts[2], "The UTM zone must be a whole number from 1 to 60.");
    // No listing was opened either: the missing bench stops Report as well as OK.
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(Snapshot(doc), before);
    EXPECT_TRUE(ArchiveCopies(doc).empty());
}

TEST_F(CoordDialogsTest, LocalToUtmRefusesAnUntypedBenchAndTellsWhenTheReportCannotBeWritten)
{
    CBrantlowDoc& doc = MakeJob("untyped", kLocalJob);
    const std::string before = Snapshot(doc);
    CLocalToUTm dialog(&doc, nullptr);
    WhenShown(dialog, [&] {
        // Latitude 0 with longitude 0 counts as not entered, not as a real position.
        Press(dialog, wxID_OK);  // latitude and longitude still 0
        EXPECT_TRUE(dialog.IsModal());
        Type(dialog, CMasterBenchDlg::IDC_LATITUDE, "-33.5");
        Type(dialog, CMasterBenchDlg::IDC_LONGITUDE, "east");
        Press(dialog, wxID_OK);
        Type(dialog, CMasterBenchDlg::IDC_LONGITUDE, "150.5");
        // A name with a full path is used as it stands, with ".rtf" added. The folder does not
        // exist, so the listing cannot be created and the user is told the complete file name.
        Type(dialog, CMasterBenchDlg::IDC_REPORT_NAME, m_dir + "/no/such/folder/listing");
        Press(dialog, CMasterBenchDlg::IDC_REPORT);
        Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    const std::vector<std::string> texts = m_prompt->Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Enter the latitude and longitude of the master bench");
    EXPECT_EQ(texts[1], "The longitude must be a number from -180 to 180.");
    EXPECT_EQ(texts[2], "error opening file " + m_dir + "/no/such/folder/listing.rtf");
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(Snapshot(doc), before);
    EXPECT_TRUE(ArchiveCopies(doc).empty());
}

TEST_F(CoordDialogsTest, AConversionThatCannotBeArchivedAsksFirst)
{
    CBrantlowDoc& doc = MakeJob("noarchive", kUtmJob);
    {
        // Plain text in the archive's place makes opening it as compound storage fail. The inner
        // scope closes the stream, so the text is on disk before the dialog tries.
        std::ofstream garbage(ArchivePathOf(doc), std::ios::binary);
        garbage << "this is no compound file";
    }
    const std::string before = Snapshot(doc);
    m_prompt->Script({platform::Answer::No});
    CUtmToLocal dialog(&doc, nullptr);
    WhenShown(dialog, [&] {
        // The user is first told that the archive cannot be opened and then asked whether to go
        // on. The scripted No returns to the open dialog with the points unmoved.
        Press(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(m_prompt->Saw("cannot be opened"));
    EXPECT_EQ(m_prompt->LastText(), coordsui::kNotArchivedQuestion);
    EXPECT_EQ(Snapshot(doc), before);
}

TEST_F(CoordDialogsTest, UtmToLocalConvertsAndTellsSo)
{
    CBrantlowDoc& doc = MakeJob("utm", kUtmJob);
    CBrantlowDoc& twin = MakeJob("utmtwin", kUtmJob);
    // Zone 56 with false for northern, the same values the dialog is expected to offer by itself.
    const JobConversionResult expected = UtmToLocalJob(coordsui::JobOf(twin), 56, false, true);
    ASSERT_TRUE(expected.ok) << expected.message;

    CUtmToLocal dialog(&doc, nullptr);
    WhenShown(dialog, [&] {
        // Zone 56 and "South" to start with.
        EXPECT_EQ(dialog.ZoneCtrl()->GetValue(), "56");
        EXPECT_TRUE(dialog.SouthCtrl()->GetValue());
        // Given without folder or extension, the name becomes a file beside the job with ".rtf"
        // added.
        Type(dialog, CMasterBenchDlg::IDC_REPORT_NAME, "mylisting");
        Press(dialog, CMasterBenchDlg::IDC_REPORT);
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_TRUE(SamePositions(doc, twin));
    // The last text is the success message, so no question or error came after the conversion.
    EXPECT_EQ(m_prompt->LastText(), "coordinates converted to local");
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], m_dir + "/mylisting.rtf");
    EXPECT_EQ(FileText(m_opened[0]), reports::RtfListingText(expected.listing));
    // The bench keeps its coordinates; the listing names it.
    EXPECT_NEAR(doc.m_points.GetX(0), 320000.0, 1e-3);
    EXPECT_NEAR(doc.m_points.GetY(0), 6290000.0, 1e-3);
    const std::string rtf = FileText(m_opened[0]);
    EXPECT_NE(rtf.find("MB point"), std::string::npos);
    EXPECT_NE(rtf.find("diff E     diff N"), std::string::npos);
    ASSERT_EQ(ArchiveCopies(doc).size(), 1u);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(CoordDialogsTest, TrimbleToUtmStartsFromTheJobsZoneAndMakesItUtm)
{
    CBrantlowDoc& doc = MakeJob("trimble", kUtmJob);
    CBrantlowDoc& twin = MakeJob("trimbletwin", kUtmJob);
    GeoidSettings g;
    // The two zones differ on purpose, 56 for UTM and 7 for Trimble, to show which one the dialog
    // starts from. The text "kept" belongs to neither and must survive the conversion.
    g.type = kGeoidTrimbleFl2;
    g.utmZone = 56;
    g.utmNorthern = 0;
    g.trimbleZone = 7;
    g.statePlaneZone = "kept";
    ASSERT_EQ(WriteGeoid(doc.GetJobStorage(), g), GeoidStatus::Ok);
    ASSERT_EQ(WriteGeoid(twin.GetJobStorage(), g), GeoidStatus::Ok);
    const JobConversionResult expected = TrimbleToUtmJob(coordsui::JobOf(twin), 56, false, true);
    ASSERT_TRUE(expected.ok) << expected.message;

    CTrimbleToUTm dialog(&doc, nullptr);
    WhenShown(dialog, [&] {
        EXPECT_EQ(dialog.ZoneCtrl()->GetValue(), "56");
        EXPECT_TRUE(dialog.SouthCtrl()->GetValue());
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_TRUE(SamePositions(doc, twin));
    GeoidSettings after;
    ASSERT_EQ(ReadGeoid(doc.GetJobStorage(), after), GeoidStatus::Ok);
    // Only the type may change, so the stored settings with the new type serve as the expected
    // value for the whole record.
    g.type = kGeoidUtmWgs84;
    EXPECT_EQ(after, g);
    ASSERT_EQ(ArchiveCopies(doc).size(), 1u);
    EXPECT_EQ(ArchiveCopies(doc)[0].substr(14), "before Trimble");
}

// ---- least squares -------------------------------------------------------------------------

TEST_F(CoordDialogsTest, LeastSquaresChecksTheFitAndOkMovesTheJob)
{
    // Local points and their lat/long from a known similarity onto zone 56.
    const double scale = 1.0002, turn = 0.01, tE = 320000.0, tN = 6290000.0;
    // The similarity is E = a x - b y + tE and N = b x + a y + tN. With scale 1.0002 and a turn of
    // 0.01 radians, a is about 1.00015 and b about 0.0100018.
    const double a = scale * std::cos(turn), b = scale * std::sin(turn);
    std::vector<FixturePoint> pts = {
        {1, 100.0, 200.0, 10.0f, ""},
        {2, 900.0, 250.0, 11.0f, ""},
        {3, 500.0, 1200.0, 12.0f, ""},
        {4, 300.0, 700.0, 13.0f, ""},
    };
    CBrantlowDoc& doc = MakeJob("ls", pts);
    CBrantlowDoc& twin = MakeJob("lstwin", pts);
    // Only the first three points get a latitude and longitude, so they are the control points.
    // Point 4 shows that the fit also moves points it was not computed from.
    for (CBrantlowDoc* d : {&doc, &twin})
        for (int i = 0; i < 3; ++i) {
            Redfearn r;
            // Goes from the grid position back to latitude and longitude, so the dialog's own
            // projection should land on the same grid values. A result of 0 means success.
            ASSERT_EQ(r.GridToGeo(a * pts[i].x - b * pts[i].y + tE,
                                  b * pts[i].x + a * pts[i].y + tN, 56, false),
                      0);
            // The WGS84 height is set exactly 30 m above the job's height, which the fit must find
            // again as its height adjustment.
            ASSERT_TRUE(InsertLatLong(coordsui::JobOf(*d), pts[i].number, r.latitude, r.longitude,
                                      pts[i].height + 30.0)
                            .ok);
        }
    // The same steps the dialog takes, done directly on the twin: collect the control points, fit,
    // apply. The fit's texts and values are compared with the dialog's further down.
    std::vector<PtData> control;
    ASSERT_TRUE(CollectControlPoints(coordsui::JobOf(twin), control).ok);
    LocalToUtmFit fit;
    ASSERT_TRUE(FitLocalToUtm(control, false, fit, nullptr));
    ASSERT_TRUE(ApplyLocalToUtmFit(coordsui::JobOf(twin), control, fit, true).ok);
    // Inserting the attributes was preparation, so the flag is cleared again before the snapshot
    // is taken.
    doc.SetModifiedFlag(false);
    const std::string before = Snapshot(doc);

    // Answers are used up in order: No for the first OK, Yes for the second.
    m_prompt->Script({platform::Answer::No, platform::Answer::Yes});
    CLocalToUTMLS dialog(&doc, nullptr);
    WhenShown(dialog, [&] {
        // OK stays disabled until Check has produced a fit that can be applied.
        EXPECT_FALSE(dialog.OkButton()->IsEnabled());
        // The column comes first, then the row; row -1 is the header.
        EXPECT_EQ(dialog.Grid()->GetTextAt(0, -1), "Point");
        EXPECT_EQ(dialog.Grid()->GetTextAt(6, -1), "error N");
        EXPECT_EQ(dialog.Grid()->GetTextAt(0, 2), "3");
        EXPECT_TRUE(dialog.Grid()->GetTextAt(5, 0).empty());
        Press(dialog, CLocalToUTMLS::IDC_CHECK);
        EXPECT_TRUE(dialog.OkButton()->IsEnabled());
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(dialog.Grid()->GetTextAt(5, row), ControlPointRow(control[row], true)[5]);
            // The control points come from an exact similarity, so the remaining errors are only
            // rounding in projection and text, below 2 mm.
            EXPECT_LT(std::fabs(std::stod(dialog.Grid()->GetTextAt(5, row))), 0.002);
            EXPECT_LT(std::fabs(std::stod(dialog.Grid()->GetTextAt(6, row))), 0.002);
        }
        EXPECT_EQ(dialog.ScaleCtrl()->GetLabel().utf8_string(), fit.scaleText);
        EXPECT_EQ(dialog.RotationCtrl()->GetLabel().utf8_string(), fit.rotationText);
        // The WGS84 heights lie 30 m above the job's.
        EXPECT_EQ(dialog.HeightCtrl()->GetValue(), "height adjustment: 30.000");
        EXPECT_TRUE(dialog.AdjustHeightCtrl()->IsEnabled());
        EXPECT_TRUE(dialog.AdjustHeightCtrl()->GetValue());
        Press(dialog, wxID_OK);  // "Are you sure ?" answered No
        EXPECT_TRUE(dialog.IsModal());
        // After No the job must match to the last digit, although a fit is already on display.
        EXPECT_EQ(Snapshot(doc), before);
        Press(dialog, wxID_OK);  // and now Yes
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_NEAR(dialog.m_dA, a, 1e-6);
    EXPECT_NEAR(dialog.m_dB, b, 1e-6);
    EXPECT_TRUE(SamePositions(doc, twin, 1e-6));
    // Index 3 is point 4, which had no latitude or longitude: 300.045 - 7.001 + 320000 gives about
    // 320293.04.
    EXPECT_NEAR(doc.m_points.GetX(3), a * 300.0 - b * 700.0 + tE, 0.01);
    // The height adjustment was ticked, so 13 becomes 13 + 30 = 43.
    EXPECT_NEAR(doc.m_points.GetHeight(3), 43.0, 1e-4);
    GeoidSettings g;
    ASSERT_EQ(ReadGeoid(doc.GetJobStorage(), g), GeoidStatus::Ok);
    EXPECT_EQ(g.type, kGeoidUtmWgs84);
    EXPECT_EQ(g.utmZone, 56);
    ASSERT_EQ(ArchiveCopies(doc).size(), 1u);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(CoordDialogsTest, LeastSquaresWithOnePointAsksAboutTheRotationAndWithoutAttributesRefuses)
{
    CBrantlowDoc& bare = MakeJob("lsbare", kLocalJob);
    const std::string bareBefore = Snapshot(bare);
    {
        CLocalToUTMLS dialog(&bare, nullptr);
        WhenShown(dialog, [&] {
            // The job has no latitude or longitude attributes, so Check has nothing to fit: it
            // says so and leaves OK disabled.
            Press(dialog, CLocalToUTMLS::IDC_CHECK);
            EXPECT_FALSE(dialog.OkButton()->IsEnabled());
            dialog.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    }
    EXPECT_TRUE(m_prompt->Saw(kNoLatLongAttributesText));
    EXPECT_EQ(Snapshot(bare), bareBefore);

    CBrantlowDoc& doc = MakeJob("lsone", kLocalJob);
    // A single control point fixes a shift but neither scale nor rotation, which is why the dialog
    // has to ask about the rotation.
    ASSERT_TRUE(InsertLatLong(coordsui::JobOf(doc), 2, -33.5, 150.5, 1e15).ok);
    doc.SetModifiedFlag(false);
    CLocalToUTMLS dialog(&doc, nullptr);
    WhenShown(dialog, [&] {
        // Queued before Check, because Check does not return until the question has been answered.
        AnswerNextQuestion("no");
        Press(dialog, CLocalToUTMLS::IDC_CHECK);
        EXPECT_EQ(dialog.ScaleCtrl()->GetLabel(), "scale = 1.000");
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    ASSERT_EQ(m_asked.size(), 1u);
    // rfind with position 0 tests only the start of the text; the rest of the question is left
    // open.
    EXPECT_EQ(m_asked[0].rfind("Do you want to apply the rotation ", 0), 0u);
    // With the rotation declined, a = 1 and b = 0 remain: scale 1, no turn, only a shift.
    EXPECT_DOUBLE_EQ(dialog.m_dA, 1.0);
    EXPECT_DOUBLE_EQ(dialog.m_dB, 0.0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(ArchiveCopies(doc).empty());
}

// ---- state plane -----------------------------------------------------------------------------

TEST_F(CoordDialogsTest, StatePlaneToUtmConvertsThroughTheChosenZone)
{
    // Points of North Dakota North (metres) made from latitudes and longitudes.
    platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", "3301  North Dakota, North");
    std::vector<FixturePoint> pts;
    const double places[3][2] = {{47.5, -100.5}, {47.51, -100.49}, {47.49, -100.52}};
    for (int i = 0; i < 3; ++i) {
        double n = 0, e = 0, h = 0;
        // Gives the northing before the easting, while a fixture point wants x first; hence the
        // order e, n below.
        ASSERT_TRUE(LatLongToStatePlane(0, places[i][0], places[i][1], 0, n, e, h));
        pts.push_back({i + 1, e, n, 500.0f, ""});
    }
    // Emptied again, so that the zone found in the settings at the end can only have been stored
    // by the dialog.
    platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", "");
    CBrantlowDoc& doc = MakeJob("sp", pts);
    CBrantlowDoc& twin = MakeJob("sptwin", pts);
    // The engine is given the zone by its full text; the dialog has to find that same zone from
    // the job's shortened one.
    const JobConversionResult expected =
        StatePlaneToUtmJob(coordsui::JobOf(twin), "3301  North Dakota, North", nullptr);
    ASSERT_TRUE(expected.ok) << expected.message;
    GeoidSettings g;
    g.type = kGeoidStatePlane;
    // Only the beginning of the list entry, and in lower case, to test the match by the start of
    // the text.
    g.statePlaneZone = "3301  north";
    ASSERT_EQ(WriteGeoid(doc.GetJobStorage(), g), GeoidStatus::Ok);

    m_prompt->Script({platform::Answer::Yes});
    CStatePlaneToUTM dialog(&doc, nullptr);
    WhenShown(dialog, [&] {
        // The job's zone is selected by the start of its text.
        EXPECT_EQ(dialog.ZoneCtrl()->GetStringSelection(), "3301  North Dakota, North");
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_TRUE(SamePositions(doc, twin));
    EXPECT_EQ(m_prompt->LastText(), "State Plane to UTM conversion complete");
    // Longitude -100.5 lies in UTM zone 14.
    GeoidSettings after;
    ASSERT_EQ(ReadGeoid(doc.GetJobStorage(), after), GeoidStatus::Ok);
    EXPECT_EQ(after.type, kGeoidUtmWgs84);
    // (-100.5 + 180) / 6 = 13.25, so the point lies in the 14th zone counted from 180 degrees
    // west.
    EXPECT_EQ(after.utmZone, 14);
    EXPECT_EQ(after.utmNorthern, 1);
    EXPECT_EQ(platform::CurrentSettings().GetString("TrimbleGPS", "StatePlane"),
              "3301  North Dakota, North");
    ASSERT_EQ(ArchiveCopies(doc).size(), 1u);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(CoordDialogsTest, StatePlaneToUtmRefusalsLeaveTheJobAsItWas)
{
    // Far outside the contiguous states once read as North Dakota North.
    CBrantlowDoc& doc =
        MakeJob("spbad", {{1, 5.0e6, 9.0e6, 1.0f, ""}, {2, 5.0e6 + 10, 9.0e6, 1.0f, ""}});
    const std::string before = Snapshot(doc);
    // Both answers are for the "Continue?" question. How many are still pending shows whether a
    // press got as far as asking.
    m_prompt->Script({platform::Answer::No, platform::Answer::Yes});
    CStatePlaneToUTM dialog(&doc, nullptr);
    WhenShown(dialog, [&] {
        Press(dialog, wxID_OK);  // no zone chosen: said at once, nothing asked
        EXPECT_TRUE(m_prompt->Saw(resources::LoadString(2250)));
        // Still two: a missing zone is reported before any question uses up an answer.
        EXPECT_EQ(m_prompt->PendingAnswers(), 2u);
        dialog.ZoneCtrl()->SetSelection(dialog.ZoneCtrl()->FindString("3301  North Dakota, North"));
        Press(dialog, wxID_OK);  // "Continue?" No
        // The next press takes the scripted Yes and then meets a second question, which is a real
        // dialog and needs an answer queued in advance.
        AnswerNextQuestion("No");
        Press(dialog, wxID_OK);  // Yes; the implausible point is not confirmed
        EXPECT_TRUE(dialog.IsModal());
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(m_prompt->Saw(resources::LoadString(2250)));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].rfind("Conversion looks wrong Lat:", 0), 0u);
    // The box starts with "No", so an unread Enter does not confirm a doubtful position.
    EXPECT_EQ(m_presetAnswers[0], "No");
    // The doubtful point shows up only after the user agreed to continue, yet neither the points
    // nor the archive may have been touched by then.
    EXPECT_EQ(Snapshot(doc), before);
    EXPECT_TRUE(ArchiveCopies(doc).empty());
}

// ---- latitude and longitude of points ----------------------------------------------------

TEST_F(CoordDialogsTest, InsertLatLongSetsTheThreeAttributesAndFillsFromAKnownPoint)
{
    CBrantlowDoc& doc = MakeJob("latlong", kLocalJob);
    CInsertLatLong dialog(&doc, nullptr);
    std::string filledLatitude, keptHeight;
    WhenShown(dialog, [&] {
        // Point 77 does not exist; Apply says so, and the dialog stays open for the next entry.
        Type(dialog, CInsertLatLong::IDC_POINT, "77");
        Press(dialog, CInsertLatLong::IDC_APPLY);  // no such point
        Type(dialog, CInsertLatLong::IDC_POINT, "3");
        // Both notations are accepted: 33 30 0 S is -(33 + 30/60) = -33.5, and the longitude below
        // is given in plain degrees.
        Type(dialog, CInsertLatLong::IDC_LATITUDE, "33 30 0 S");
        Type(dialog, CInsertLatLong::IDC_LONGITUDE, "150.25");
        Type(dialog, CInsertLatLong::IDC_HEIGHT, "41.5");
        Press(dialog, CInsertLatLong::IDC_APPLY);
        // Another point's number, then back: leaving the box fills its values.
        Type(dialog, CInsertLatLong::IDC_LATITUDE, "0");
        Type(dialog, CInsertLatLong::IDC_HEIGHT, "7");
        // The event is sent by hand, so the test does not depend on real focus changes. The
        // handler fetches the point's stored latitude but leaves the height box as typed.
        wxFocusEvent leave(wxEVT_KILL_FOCUS, CInsertLatLong::IDC_POINT);
        leave.SetEventObject(dialog.PointCtrl());
        dialog.PointCtrl()->GetEventHandler()->ProcessEvent(leave);
        filledLatitude = dialog.LatitudeCtrl()->GetValue().utf8_string();
        keptHeight = dialog.HeightCtrl()->GetValue().utf8_string();
        Type(dialog, CInsertLatLong::IDC_LATITUDE, "-33.6");
        // OK stores the boxes like Apply does, so the values checked below are the edited -33.6
        // and 7 and not those applied first.
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_TRUE(m_prompt->Saw("Point is not in the database"));
    EXPECT_NEAR(std::stod(filledLatitude), -33.5, 1e-9);
    // The stored height was 41.5; the typed 7 stays in the box.
    EXPECT_EQ(keptHeight, "7");
    const CAttributeTable& at = doc.m_attributes;
    const int lat = at.FindColumn("Latitude"), lon = at.FindColumn("Longitude"),
              h = at.FindColumn("WGS84 height");
    ASSERT_GE(lat, 0);
    ASSERT_GE(lon, 0);
    ASSERT_GE(h, 0);
    // Rows count from 0 in the order of the points, so row 2 is point 3.
    EXPECT_DOUBLE_EQ(at.GetDouble(2, lat), -33.6);
    EXPECT_DOUBLE_EQ(at.GetDouble(2, lon), 150.25);
    EXPECT_DOUBLE_EQ(at.GetDouble(2, h), 7.0);
    // Point 1 was never given a position: the new columns exist for every point, but its cell
    // holds the empty value.
    EXPECT_DOUBLE_EQ(at.GetDouble(0, lat), CAttributeTable::kEmptyDouble);
    EXPECT_TRUE(doc.IsModified());
}

// ---- 3D transformation ---------------------------------------------------------------------

TEST_F(CoordDialogsTest, Transform3DReportsTheFitAndOkMovesTheOtherPoints)
{
    // Each new point lies 500 east, 600 north and 10 up from its old partner (1 to 2, 3 to 4, 5 to
    // 6). The fit is therefore a pure shift with no turn, and point 7 can be checked by hand.
    const std::vector<FixturePoint> pts = {
        {1, 1000, 2000, 50, "old mb"}, {2, 1500, 2600, 60, "new mb"}, {3, 1100, 2000, 51, ""},
        {4, 1600, 2600, 61, ""},       {5, 1000, 2100, 52, ""},       {6, 1500, 2700, 62, ""},
        {7, 1050, 2050, 55, ""},
    };
    CBrantlowDoc& doc = MakeJob("t3d", pts);
    CBrantlowDoc& twin = MakeJob("t3dtwin", pts);
    Transform3DTexts texts;
    texts.oldMaster = "1";
    texts.newMaster = "2";
    texts.oldPoints[0] = "3";
    texts.newPoints[0] = "4";
    // Index 6 is the last row of point pairs. The rows between stay empty, which the fit has to
    // accept.
    texts.oldPoints[6] = "5";
    texts.newPoints[6] = "6";
    const auto fit = Fit3DTransformation(texts, twin.m_points);
    ASSERT_TRUE(fit);
    Apply3DTransformation(*fit, twin.m_points);

    C3DTransformation dialog(&doc, nullptr);
    std::string afterReport;
    // Taken after the fit was applied to the twin only; this job still holds its original points.
    const std::string before = Snapshot(doc);
    WhenShown(dialog, [&] {
        // With no numbers typed, OK gives the first of the two expected messages, takes no archive
        // copy and keeps the dialog open.
        Press(dialog, wxID_OK);  // no point numbers: said, nothing moves
        EXPECT_TRUE(dialog.IsModal());
        // The numbers are control ids: 1000 and 1001 are the old and new master, 1002 and 1003 the
        // first pair, 1014 and 1017 the last row.
        Type(dialog, 1000, "1");
        Type(dialog, 1001, "2");
        Type(dialog, 1002, "3");
        Type(dialog, 1003, "4");
        Type(dialog, 1014, "5");
        Type(dialog, 1017, "6");  // the last row's new point
        Press(dialog, C3DTransformation::IDC_REPORT);
        afterReport = Snapshot(doc);
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_EQ(afterReport, before);
    // One message from the empty OK and one from Report; the successful OK adds none.
    ASSERT_EQ(m_prompt->MessageCount(), 2u);
    EXPECT_EQ(m_prompt->Texts()[0],
              "Enter the old and the new point number of each point to match.");
    EXPECT_EQ(m_prompt->Texts()[1], Transform3DReport(*fit));
    EXPECT_EQ(m_prompt->Texts()[1].rfind("Translation  500.000E, 600.000N,  10.000H", 0), 0u);
    EXPECT_TRUE(SamePositions(doc, twin));
    // Point 7 moves from 1050/2050 to 1050 + 500 = 1550 and 2050 + 600 = 2650.
    EXPECT_NEAR(doc.m_points.GetX(6), 1550.0, 1e-6);
    EXPECT_NEAR(doc.m_points.GetY(6), 2650.0, 1e-6);
    EXPECT_NEAR(doc.m_points.GetX(1), 1500.0, 1e-9);  // the new bench stays
    ASSERT_EQ(ArchiveCopies(doc).size(), 1u);
    EXPECT_TRUE(doc.IsModified());
}

// ---- commands
// ------------------------------------------------------------------------------------

TEST_F(CoordDialogsTest, CommandsAreRegisteredAndNeedAJob)
{
    RegisterCoordCommands();
    for (int id : {kCommandGeoid, kCommandLocalToUtm, kCommandLocalToUtmLS, kCommandTrimbleToUtm,
                   kCommandUtmToLocal, kCommandStatePlaneToUtm, kCommand3DTransformation,
                   kCommandInsertLatLong}) {
        EXPECT_TRUE(kit::IsRegistered(id)) << id;
        // An empty context has no document, so each command is registered yet disabled, and Run
        // refuses instead of opening a dialog.
        EXPECT_FALSE(kit::IsEnabled(id, kit::Context{})) << id;
        EXPECT_FALSE(kit::Run(id, kit::Context{})) << id;
    }
}

TEST_F(CoordDialogsTest, ACommandRunsItsDialogOnTheActiveJobAndTheViewsZoomAfterOk)
{
    RegisterCoordCommands();
    const std::string path = m_dir + "/command.qrvdat";
    ASSERT_TRUE(CBrantlowDoc::CreateJobFile(path));
    // Commands work on a document object taken from the context and not on a bare job, so MakeJob
    // cannot be used for this one.
    auto document = std::make_unique<CBrantlowDocument>();
    ASSERT_TRUE(document->OnOpenDocument(wxString::FromUTF8(path)));
    CBrantlowDoc& job = document->GetJob();
    // The same arguments MakeJob passes; the job has to start out equal to the twin for the
    // comparison at the end to hold.
    for (const auto& p : kUtmJob)
        job.AddPoint("0", p.number, p.x, p.y, p.height, p.code, "", 0, 0, 0, 1e15f, 0, 0, true);
    CBrantlowDoc& twin = MakeJob("commandtwin", kUtmJob);
    ASSERT_TRUE(UtmToLocalJob(coordsui::JobOf(twin), 56, false, true).ok);

    std::vector<int> codes;
    // The callback writes to a local vector, so it must be unsubscribed before this test returns.
    const int subscription =
        document::Subscribe(job, [&](const document::Message& m) { codes.push_back(m.code); });
    kit::Context context;
    context.document = document.get();
    EXPECT_TRUE(kit::IsEnabled(kCommandUtmToLocal, context));

    // Cancel: nothing changes, nothing is sent.
    OnNextDialog<CUtmToLocal>([](CUtmToLocal& d) { Press(d, wxID_CANCEL); });
    // True means that the command ran its dialog, not that the user confirmed it.
    EXPECT_TRUE(kit::Run(kCommandUtmToLocal, context));
    EXPECT_TRUE(codes.empty());
    // The twin is already converted, so a difference here shows that the cancelled dialog left the
    // job alone.
    EXPECT_FALSE(SamePositions(job, twin));

    // Queued before Run, which returns only after the dialog has closed.
    OnNextDialog<CUtmToLocal>([](CUtmToLocal& d) { Press(d, wxID_OK); });
    EXPECT_TRUE(kit::Run(kCommandUtmToLocal, context));
    document::Unsubscribe(subscription);
    // Compares the whole list: exactly one zoom message and no other notice from the command.
    EXPECT_EQ(codes, std::vector<int>{document::kZoomExtents});
    EXPECT_TRUE(SamePositions(job, twin));
    EXPECT_TRUE(document->IsModified());
    // One copy after two runs, so the cancelled one did not archive anything.
    EXPECT_EQ(ArchiveCopies(job).size(), 1u);
}

}  // namespace

TEST_F(CoordDialogsTest, StatePlaneZoneTypedIntoTheBoxIsTakenOrRefusedFirst)
{
    CBrantlowDoc& doc = MakeJob("sptyped", {{1, 5.0e6, 9.0e6, 1.0f, ""}});
    // A single answer, so the pending count tells a refusal, which leaves 1, from a question
    // actually asked, which leaves 0.
    m_prompt->Script({platform::Answer::No});
    CStatePlaneToUTM dialog(&doc, nullptr);
    WhenShown(dialog, [&] {
        dialog.ZoneCtrl()->SetValue("Atlantis");
        Press(dialog, wxID_OK);  // refused before anything is asked
        EXPECT_TRUE(m_prompt->Saw("\"Atlantis\" is not a State Plane zone of the list"));
        EXPECT_EQ(m_prompt->PendingAnswers(), 1u);
        // A zone of the list that only the 1927 system defines says so,
        // also before anything is asked.
        std::vector<std::string> zones;
        FillStatePlaneZones(zones);
        std::string old;
        // Takes the first zone that is refused, so the test does not depend on one particular
        // entry of the list.
        for (const std::string& z : zones)
            if (!StatePlaneZoneRefusal(z).empty()) {
                old = z;
                break;
            }
        ASSERT_FALSE(old.empty());
        dialog.ZoneCtrl()->SetValue(wxString::FromUTF8(old));
        Press(dialog, wxID_OK);
        EXPECT_TRUE(m_prompt->Saw("has only a 1927 (NAD27) definition"));
        EXPECT_EQ(m_prompt->PendingAnswers(), 1u);
        // The list entry in lower case is accepted, so typed zones match without regard to case.
        dialog.ZoneCtrl()->SetValue("3301  north dakota, north");
        Press(dialog, wxID_OK);  // taken: "Continue?" is asked (No)
        // The only answer, No, has been used up: the zone got past both checks and the question
        // was asked.
        EXPECT_EQ(m_prompt->PendingAnswers(), 0u);
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
}

TEST_F(CoordDialogsTest, Transform3DSaysWhatIsWrongWithThePointNumbers)
{
    CBrantlowDoc& doc = MakeJob("t3dbad", {{1, 0, 0, 1.0f, ""}, {2, 10, 0, 1.0f, ""}});
    C3DTransformation dialog(&doc, nullptr);
    WhenShown(dialog, [&] {
        // Two different refusals: "abc" is no number at all, while "77" is a number that no point
        // of this two-point job has.
        Type(dialog, 1000, "abc");
        Press(dialog, C3DTransformation::IDC_REPORT);
        Type(dialog, 1000, "77");
        Press(dialog, C3DTransformation::IDC_REPORT);
        dialog.EndModal(wxID_CANCEL);
    });
    dialog.DoModal();
    ASSERT_EQ(m_prompt->MessageCount(), 2u);
    EXPECT_EQ(m_prompt->Texts()[0], "\"abc\" is not a point number.");
    EXPECT_EQ(m_prompt->Texts()[1], "Point 77 is not in the job.");
}
