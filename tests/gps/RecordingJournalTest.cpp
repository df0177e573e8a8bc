// The recording journal beside a job: its lines read back as they were
// written, damage never gives a point that was not written, the writer
// follows the job file through its saves, and the job's open offers what
// the job does not hold without ever losing what it does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/SubsystemHooks.h"
#include "gps/RecordingJournal.h"
#include "tests/support/DocTestSupport.h"

namespace recording_journal_test {

using gps::JournalPoint;

// Built from the iterator range, so zero bytes in a journal stay in the string and later
// comparisons are byte for byte.
std::string ReadText(const std::string& path)
{
    const jobtest::Bytes bytes = jobtest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text)
{
    jobtest::WriteFileBytes(path, jobtest::Bytes(text.begin(), text.end()));
}

// Exact comparison of the doubles and the float on purpose: a journal line has to give back the
// very value that was recorded, not one close to it.
bool Same(const JournalPoint& a, const JournalPoint& b)
{
    return a.number == b.number && a.east == b.east && a.north == b.north && a.height == b.height &&
           a.code == b.code && a.description == b.description;
}

// Each point strains the line format in its own way: 1.0 / 3.0 needs all the digits of a double,
// 2147483647 is the largest 32-bit number, and the texts hold line breaks, '*', '=', '%', empty
// strings and bytes above 127. The zero byte needs the explicit length 8 (3 + 1 + 4); without it
// the string would end at "nul". No two points are the same, which ExpectOnlyWrittenPoints relies
// on.
const std::vector<JournalPoint>& OddPoints()
{
    static const std::vector<JournalPoint> points = {
        {4, 400123.4567, 6123456.789, 101.25f, "ROW", "Sats 12,dev 0.700,ht dev 0.012"},
        {5, -0.1, 1e-9, -3.5f, "", ""},
        {6, 712345.123456789, 9999999.999999, 0.0f, "A B*C=D%E", "line\nbreak\r\tend"},
        {7, 1.0 / 3.0, 2.0 / 3.0, 1e30f, "\xC3\xA9t\xC3\xA9", std::string("nul\0byte", 8)},
        {2147483647, 5e8, -5e8, -1e-30f, "*", "="},
    };
    return points;
}

// The header comes first, then one line per point in the order given. The damage test depends on
// that order when it matches what was read against OddPoints.
std::string JournalOf(const std::vector<JournalPoint>& points, const gps::JobFileStamp& stamp)
{
    std::string bytes = gps::JournalHeader(stamp);
    for (const JournalPoint& p : points) bytes += gps::JournalLine(p);
    return bytes;
}

// Device, file, size, seconds and nanoseconds of a job file.
gps::JobFileStamp SomeStamp()
{
    return gps::JobFileStamp{2049, 1234567, 98304, 1797400000, 123456789, true};
}

// Five points and the header must make exactly six line ends, although one description holds a
// line break of its own. So line breaks in a text have to be written in another form, or a reader
// that works line by line would split the point.
TEST(RecordingJournalLines, ReadBackAsTheyWereWritten)
{
    const std::string bytes = JournalOf(OddPoints(), SomeStamp());
    const gps::JournalContents read = gps::ReadJournal(bytes);
    EXPECT_TRUE(read.headerOk);
    EXPECT_EQ(read.stamp, SomeStamp());
    EXPECT_EQ(read.badLines, 0);
    ASSERT_EQ(read.points.size(), OddPoints().size());
    for (std::size_t i = 0; i < read.points.size(); ++i)
        EXPECT_TRUE(Same(read.points[i], OddPoints()[i])) << i;
    // One line per point, whatever its texts hold.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'),
              static_cast<long>(OddPoints().size()) + 1);
}

// The points read from damaged bytes: each one of the points written, in
// their order.
void ExpectOnlyWrittenPoints(const gps::JournalContents& read, const std::string& what)
{
    // Moves only forward through OddPoints, so the points read must be a subsequence of those
    // written. Points may be missing, but one that is changed, repeated or out of order runs next
    // to the end and fails.
    std::size_t next = 0;
    for (const JournalPoint& p : read.points) {
        while (next < OddPoints().size() && !Same(OddPoints()[next], p)) ++next;
        // ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_LT(next, OddPoints().size()) << what << ": a point that was not written";
        // Steps past the match, so one written point cannot account for two that were read.
        ++next;
    }
}

TEST(RecordingJournalLines, DamageNeverGivesAPointThatWasNotWritten)
{
    const std::string bytes = JournalOf(OddPoints(), SomeStamp());
    // The header's length with its line end, the shortest cut at which the header still counts as
    // read.
    const std::size_t header = gps::JournalHeader(SomeStamp()).size();
    // Cut short anywhere (a power loss): the whole lines before the cut.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const gps::JournalContents read = gps::ReadJournal(bytes.substr(0, size));
        const std::string what = "cut at " + std::to_string(size);
        ExpectOnlyWrittenPoints(read, what);
        EXPECT_EQ(read.headerOk, size >= header) << what;
        // Strictly fewer, as even the longest cut takes the line end of the last point, and a line
        // without its end is not accepted.
        EXPECT_LT(read.points.size(), OddPoints().size()) << what;
        // A cut right after a line end leaves whole lines and nothing to count, and so does an
        // empty file. Any other cut leaves one partial line, be it the header or a point, and that
        // is the one bad line.
        const bool lineCut = size > 0 && bytes[size - 1] != '\n';
        EXPECT_EQ(read.badLines, lineCut ? 1 : 0) << what;
    }
    // Any one byte changed: that line (or the two it joins) is left out and
    // counted, never read as something else.
    for (std::size_t at = 0; at < bytes.size(); ++at)
        for (const auto& change : std::vector<std::function<char(char)>>{
                 [](char c) { return static_cast<char>(c ^ 0x01); },
                 [](char c) { return static_cast<char>(c ^ 0x80); },
                 [](char c) { return c == '\n' ? ' ' : '\n'; },
                 [](char c) { return c == '*' ? '=' : '*'; },
                 [](char c) { return c == '0' ? '9' : '0'; },
             }) {
            // Starts from the intact bytes each time, so exactly one byte differs and the limits
            // below hold.
            std::string damaged = bytes;
            damaged[at] = change(bytes[at]);
            if (damaged == bytes) continue;
            const gps::JournalContents read = gps::ReadJournal(damaged);
            const std::string what = "changed at " + std::to_string(at);
            ExpectOnlyWrittenPoints(read, what);
            // Damage must also be noticed: it shows either as a bad line or as a header that was
            // not accepted.
            EXPECT_TRUE(read.badLines > 0 || !read.headerOk) << what;
            // Two points at most may be lost, so three of the five must remain. The worst case is
            // a line end between two points turned into another byte: both points then stand on
            // one line and neither can be read.
            EXPECT_GE(read.points.size() + 2, OddPoints().size()) << what;
        }
}

// A job of three saved points, and the journal's replay installed in its
// open as the program installs it.
class RecordingJournal : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        jobtest::DocTest::SetUp();
        gps::RegisterRecordingJournal();
        m_journal = m_dir + "/job_gpsjournal";
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        for (const JournalPoint& p : Saved())
            ASSERT_NE(doc->AddPoint("", p.number, p.east, p.north, p.height, p.code, p.description,
                                    0, 0.0f, 0.0f, 0.0f, 0, 0, true),
                      CBrantlowDoc::kPointRefused);
        ASSERT_TRUE(doc->OnFileSave());
        // Closed before the file is read, so m_saved is the job as it stands on disk with no
        // document open on it.
        doc.reset();
        m_saved = jobtest::ReadFileBytes(m_job);
        // Drops whatever was shown while the job was made; the tests count prompts from zero.
        m_prompt->Clear();
    }

    void TearDown() override
    {
        // The hook is registered by a free function and does not go away with the fixture. Setting
        // it to null keeps the replay out of jobs opened by later tests.
        document::RegisterJobOpenedHook(gps::kRecordingJournalHook, nullptr);
        jobtest::DocTest::TearDown();
    }

    static const std::vector<JournalPoint>& Saved()
    {
        static const std::vector<JournalPoint> points = {
            {1, 400000.0, 6100000.0, 100.0f, "FENCE", "a"},
            {2, 400010.0, 6100000.0, 100.5f, "FENCE", "b"},
            {3, 400010.0, 6100010.0, 101.0f, "FENCE", "c"},
        };
        return points;
    }

    // Everything but the northing and the code follows from the number, so a point can be told by
    // its contents even after it is renumbered. Recorded(4) lies at 400004 east with height 100.04
    // and "Sats 4". No Recorded point shares a position with a Saved one, even where the numbers
    // are equal.
    static JournalPoint Recorded(std::int32_t number)
    {
        return {number,    400000.0 + number,
                6100005.0, 100.0f + number * 0.01f,
                "ROW",     "Sats " + std::to_string(number)};
    }

    // Stamps the job file as it is at the moment of the call. A header made before the job file is
    // written again no longer belongs to it, so call this just before writing the journal.
    std::string Header() const { return gps::JournalHeader(gps::StampOf(m_job)); }

    // FindPoint gives a negative index for a number the job does not have, so the index is tested
    // before it is used. Position and texts are compared exactly; the height is not part of the
    // comparison.
    static bool Holds(const CBrantlowDoc& doc, const JournalPoint& p)
    {
        const std::int32_t at = doc.m_points.FindPoint(p.number);
        return at >= 0 && doc.m_points.GetX(at) == p.east && doc.m_points.GetY(at) == p.north &&
               doc.m_points.GetCode(at) == p.code &&
               doc.m_points.GetDescription(at) == p.description;
    }

    static void ExpectSavedPointsKept(const CBrantlowDoc& doc)
    {
        for (const JournalPoint& p : Saved()) EXPECT_TRUE(Holds(doc, p)) << p.number;
    }

    std::string m_journal;
    jobtest::Bytes m_saved;  // the job file as saved
};

TEST_F(RecordingJournal, TheJobsOpenOffersWhatTheJobDoesNotHold)
{
    const auto line = [](std::int32_t n) { return gps::JournalLine(Recorded(n)); };
    struct Case {
        const char* name;
        // A function rather than a finished string, because the job file is written back after
        // every case and its stamp may change with that. The header has to be made inside the
        // loop, from the file the next open will see.
        std::function<std::string()> journal;
        platform::Answer answer;
        int offered;                      // points in the question; 0: none asked
        const char* told;                 // in what was shown; "" for nothing
        std::vector<std::int32_t> added;  // numbers of Recorded points the job then holds
        bool journalStays;                // (until the job is saved)
        // Whether the journal's bytes are found afterwards under the same name with ".damaged"
        // added.
        bool damagedKept;
    };
    const std::vector<Case> cases = {
        {"two points, Yes",
         [&] { return Header() + line(4) + line(5); },
         platform::Answer::Yes,
         2,
         "2 GPS points recorded",
         {4, 5},
         true,
         false},
        {"two points, No",
         [&] { return Header() + line(4) + line(5); },
         platform::Answer::No,
         2,
         "2 GPS points recorded",
         {},
         false,
         false},
        {"points the job holds are not offered",
         [&] {
             // Points 1 and 3 are in the job exactly as recorded, so only point 4 counts and the
             // question speaks of one point, not three.
             return Header() + gps::JournalLine(Saved()[0]) + gps::JournalLine(Saved()[2]) +
                    line(4);
         },
         platform::Answer::Yes,
         1,
         "1 GPS points recorded",
         {4},
         true,
         false},
        {"saved since: dropped without a word",
         [&] {
             gps::JobFileStamp older = gps::StampOf(m_job);
             // Another file number alone makes the stamp differ from the job's. The line for point
             // 4 is intact and the job lacks that point, yet it is not offered, since the journal
             // belongs to an earlier state of the job file.
             older.file += 1;
             return gps::JournalHeader(older) + line(4);
         },
         platform::Answer::Yes,
         0,
         "",
         {},
         false,
         false},
        {"stopped before its first line",
         [&] { return std::string(); },
         platform::Answer::Yes,
         0,
         "",
         {},
         false,
         false},
        {"a last line cut short",
         [&] { return Header() + line(4) + line(5).substr(0, 20); },
         platform::Answer::Yes,
         1,
         "1 of its lines are damaged",
         {4},
         true,
         true},
        {"a damaged line between good ones",
         [&] {
             std::string damaged = line(5);
             // Picks a digit that differs from the one there, so the byte changes whatever the
             // line holds at that place. Points 4 and 6 on either side must still be offered.
             damaged[4] = damaged[4] == '7' ? '8' : '7';
             return Header() + line(4) + damaged + line(6);
         },
         platform::Answer::Yes,
         2,
         "1 of its lines are damaged",
         {4, 6},
         true,
         true},
        {"a damaged header",
         [&] {
             std::string header = Header();
             // Spoils the header only. The stamp cannot be compared then, and the point is offered
             // rather than dropped; the header is the one damaged line in the message.
             header[3] = 'x';
             return header + line(4);
         },
         platform::Answer::Yes,
         1,
         "1 of its lines are damaged",
         {4},
         true,
         true},
        {"bytes that are no journal",
         [&] {
             static const char kElf[] =
                 "\x7F"
                 "ELF\x02\x01\x01\0\0\0garbage\n\xFF\xFE";
             // The explicit size keeps the zero bytes inside the array and leaves out the one that
             // ends the literal.
             return std::string(kElf, sizeof kElf - 1);
         },
         platform::Answer::Yes,
         0,
         "could not be read in full",
         {},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.journal();
        WriteText(m_journal, bytes);
        m_prompt->Clear();
        m_prompt->Script(c.answer);
        // Opening runs the replay hook, which reads the journal, asks, and adds the points before
        // Open returns. Journal and scripted answer must therefore be in place by now.
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        EXPECT_EQ(m_prompt->QuestionCount(), c.offered ? 1u : 0u) << m_prompt->LastText();
        // One prompt at most: damage is told in the same question that offers the points, and only
        // when there is nothing to offer does it come as a message of its own.
        EXPECT_EQ(m_prompt->Count(), *c.told || c.offered ? 1u : 0u) << m_prompt->LastText();
        if (*c.told) {
            EXPECT_TRUE(m_prompt->Saw(c.told)) << m_prompt->LastText();
        }
        ExpectSavedPointsKept(*doc);
        EXPECT_EQ(doc->m_points.GetCount(), static_cast<std::int32_t>(3 + c.added.size()));
        for (std::int32_t n : c.added) EXPECT_TRUE(Holds(*doc, Recorded(n))) << n;
        // Added points exist only in memory until a save, so the job must count as modified. A
        // refused or empty offer leaves it unmodified.
        EXPECT_EQ(doc->IsModified(), !c.added.empty());
        EXPECT_EQ(jobtest::Exists(m_journal), c.journalStays);
        EXPECT_EQ(jobtest::Exists(m_journal + ".damaged"), c.damagedKept);
        if (c.damagedKept) {
            // The copy holds the whole journal as it was found, good lines included, not just the
            // damaged ones.
            EXPECT_EQ(ReadText(m_journal + ".damaged"), bytes);
        }
        // Put back as it was for the next case: the job as saved, no journal.
        doc.reset();
        jobtest::WriteFileBytes(m_job, m_saved);
        std::remove(m_journal.c_str());
        std::remove((m_journal + ".damaged").c_str());
    }
}

// Recorded(2) has the number of a saved point but lies at 400002 east, not 400010, so the job does
// not hold it and both points are offered. It comes first in the journal, yet must not take 4,
// which belongs to the recorded point after it. It gets 5, the first number free once 4 is in.
TEST_F(RecordingJournal, APointWhoseNumberWasTakenSinceTakesTheNextFreeOne)
{
    JournalPoint elsewhere = Recorded(2);
    WriteText(m_journal, Header() + gps::JournalLine(elsewhere) + gps::JournalLine(Recorded(4)));
    m_prompt->Script(platform::Answer::Yes);
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(m_prompt->Saw("2 GPS points recorded")) << m_prompt->LastText();
    ExpectSavedPointsKept(*doc);
    ASSERT_EQ(doc->m_points.GetCount(), 5);
    EXPECT_TRUE(Holds(*doc, Recorded(4)));
    // The point that keeps its number keeps it; the other takes the next.
    elsewhere.number = 5;
    EXPECT_TRUE(Holds(*doc, elsewhere));
}

TEST_F(RecordingJournal, TheOfferStandsUntilTheJobIsSaved)
{
    WriteText(m_journal, Header() + gps::JournalLine(Recorded(4)) + gps::JournalLine(Recorded(5)));
    // Taken, then stopped again before a save: offered once more, added once.
    EXPECT_EQ(jobtest::InChild([&] {
                  m_prompt->Script(platform::Answer::Yes);
                  auto doc = std::make_unique<CBrantlowDoc>();
                  if (!doc->OnOpenDocument(m_job) || doc->m_points.GetCount() != 5) return 1;
                  // Ends the child process without running destructors, so the document is not
                  // closed and the added points are lost as in a crash. A return value of 1 would
                  // mean the points were never taken.
                  std::_Exit(0);  // no close, no save
              }),
              0);
    m_prompt->Script(platform::Answer::Yes);
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    EXPECT_EQ(m_prompt->QuestionCount(), 1u);
    EXPECT_TRUE(m_prompt->Saw("2 GPS points recorded")) << m_prompt->LastText();
    // Five and not seven: the child's two points never reached the job file, so this open starts
    // from the three saved ones.
    EXPECT_EQ(doc->m_points.GetCount(), 5);
    ASSERT_TRUE(doc->OnFileSave());
    doc.reset();

    m_prompt->Clear();
    doc = Open(m_job);
    ASSERT_TRUE(doc);
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
    EXPECT_EQ(doc->m_points.GetCount(), 5);
    // After the save nothing is left to offer, and once the job has been opened again the journal
    // is gone as well.
    EXPECT_FALSE(jobtest::Exists(m_journal));
}

TEST_F(RecordingJournal, TheWriterFollowsTheJobFile)
{
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    {
        // The inner scopes end one writer before the next begins, so each new one has to find its
        // place from the journal on disk alone.
        gps::CRecordingJournal journal;
        // Readable at once, without waiting for the disk.
        ASSERT_TRUE(journal.Append(*doc, Recorded(4)));
        gps::JournalContents read = gps::ReadJournal(ReadText(m_journal));
        EXPECT_TRUE(read.headerOk);
        EXPECT_EQ(read.stamp, gps::StampOf(m_job));
        ASSERT_EQ(read.points.size(), 1u);
        EXPECT_TRUE(Same(read.points[0], Recorded(4)));

        // Saved: the journal begins again with the points after the save.
        ASSERT_NE(doc->AddPoint("", 4, Recorded(4).east, Recorded(4).north, Recorded(4).height,
                                "ROW", Recorded(4).description, 0, 0.0f, 0.0f, 0.0f, 0, 0, true),
                  CBrantlowDoc::kPointRefused);
        ASSERT_TRUE(doc->OnFileSave());
        ASSERT_TRUE(journal.Append(*doc, Recorded(5)));
        read = gps::ReadJournal(ReadText(m_journal));
        EXPECT_EQ(read.stamp, gps::StampOf(m_job));
        // Point 4 is in the job file now, so the journal started after the save holds only point
        // 5.
        ASSERT_EQ(read.points.size(), 1u);
        EXPECT_TRUE(Same(read.points[0], Recorded(5)));
    }
    // A journal of the job file as it is goes on, a line cut short at its
    // end kept apart from the next one.
    WriteText(m_journal, ReadText(m_journal) + gps::JournalLine(Recorded(6)).substr(0, 12));
    {
        gps::CRecordingJournal journal;
        ASSERT_TRUE(journal.Append(*doc, Recorded(7)));
    }
    gps::JournalContents read = gps::ReadJournal(ReadText(m_journal));
    // Only the twelve bytes of point 6 are lost. Had point 7 been written straight after them,
    // both would stand on one line and point 7 would be lost too.
    EXPECT_EQ(read.badLines, 1);
    ASSERT_EQ(read.points.size(), 2u);
    EXPECT_TRUE(Same(read.points[0], Recorded(5)));
    EXPECT_TRUE(Same(read.points[1], Recorded(7)));

    // Bytes that are no journal are kept aside, never written over.
    WriteText(m_journal, "not a journal\n");
    {
        gps::CRecordingJournal journal;
        ASSERT_TRUE(journal.Append(*doc, Recorded(8)));
    }
    EXPECT_EQ(ReadText(m_journal + ".damaged"), "not a journal\n");
    read = gps::ReadJournal(ReadText(m_journal));
    ASSERT_EQ(read.points.size(), 1u);
    EXPECT_TRUE(Same(read.points[0], Recorded(8)));
    // Going on after a cut line and putting foreign bytes aside both happen without a word to the
    // user.
    EXPECT_FALSE(m_prompt->Saw("journal")) << m_prompt->LastText();
}

TEST_F(RecordingJournal, AJournalThatCannotBeWrittenIsToldOnce)
{
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    // A directory in the journal's place cannot be opened for writing by any user, root included,
    // which file permissions would not ensure.
    ASSERT_EQ(::mkdir(m_journal.c_str(), 0755), 0);
    gps::CRecordingJournal journal;
    EXPECT_FALSE(journal.Append(*doc, Recorded(4)));
    EXPECT_FALSE(journal.Append(*doc, Recorded(5)));
    ASSERT_EQ(m_prompt->MessageCount(), 1u);
    EXPECT_TRUE(m_prompt->Saw("cannot be written")) << m_prompt->LastText();
    // Writable again: written, and a later failure is told again.
    ASSERT_EQ(::rmdir(m_journal.c_str()), 0);
    EXPECT_TRUE(journal.Append(*doc, Recorded(6)));
    // Only point 6 is there: the two points that failed before are not written later.
    EXPECT_EQ(gps::ReadJournal(ReadText(m_journal)).points.size(), 1u);
    EXPECT_EQ(m_prompt->MessageCount(), 1u);
    // Saved, the journal begins again, where something that is no file
    // (a pipe) now has its name: never written into, told again.
    ASSERT_EQ(std::remove(m_journal.c_str()), 0);
    ASSERT_EQ(::mkfifo(m_journal.c_str(), 0644), 0);
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(doc->OnFileSave());
    // Opening a pipe for writing normally waits until someone reads from it. No one does here, so
    // a writer that opened it without looking would hang the test instead of failing it.
    EXPECT_FALSE(journal.Append(*doc, Recorded(7)));
    const std::vector<std::string> texts = m_prompt->Texts();
    // Two in all, one for the directory and one for the pipe; the successful write between them is
    // what lets the second be told.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) {
                                return t.find("cannot be written") != std::string::npos;
                            }),
              2)
        << m_prompt->LastText();
    struct stat st {};
    ASSERT_EQ(::stat(m_journal.c_str(), &st), 0);
    // The pipe is still in place, neither replaced by a file nor moved aside.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace recording_journal_test
