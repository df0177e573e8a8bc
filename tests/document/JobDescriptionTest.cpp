// The "jobdescription" stream, the ".des" side file and the preview rules.
#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include "document/JobDescription.h"
#include "tests/support/DocTestSupport.h"

using document::DecodeJobDescription;
using document::EncodeJobDescription;
using document::IsOlderFormatName;
using document::JobDescription;
using document::JobDescriptionTargetPath;
using document::PreviewJobDescription;
using platform::Storage;

namespace {

// A hand-made stream: each field's text, a zero, zeros to 50 bytes.
jobtest::Bytes HandMadeStream()
{
    // The same text appears in two encodings: one byte, \xe9, for the accented letter here, and
    // two bytes in the UTF-8 of HandMadeDescription. The slots at index 4, 6 and 7 stay empty
    // because JobDescription has no member set from them in these tests, so client is slot 3,
    // location slot 5 and operatorName slot 8.
    const char* texts[9] = {
        "J-17", "02/01/2024", "North paddock \xe9tude", "Smith", "", "Moree", "", "", "Al"};
    jobtest::Bytes bytes;
    for (const char* text : texts) {
        jobtest::Bytes field(50, 0);
        // Only the text is copied, so the zeros the field was filled with end and pad it. A text
        // must stay under 50 bytes, or this loop writes past the field.
        for (std::size_t i = 0; text[i]; ++i) field[i] = static_cast<std::uint8_t>(text[i]);
        bytes.insert(bytes.end(), field.begin(), field.end());
    }
    return bytes;
}

// The in-memory twin of HandMadeStream. The tests compare the two in both directions, so a text
// changed in one must be changed in the other.
JobDescription HandMadeDescription()
{
    JobDescription d;
    d.jobId = "J-17";
    d.dateCreated = "02/01/2024";
    d.description = "North paddock \xc3\xa9tude";  // UTF-8 in memory
    d.client = "Smith";
    d.location = "Moree";
    d.operatorName = "Al";
    return d;
}

// Tests that touch files use this fixture for its directory, job path and scripted prompt; the
// plain TESTs work on bytes and path strings alone.
class JobDescriptionTest : public jobtest::DocTest {};

}  // namespace

TEST(JobDescriptionStream, EncodesTheFixtureByteForByte)
{
    const auto bytes = EncodeJobDescription(HandMadeDescription());
    // Nine fields of 50 bytes each, empty ones included.
    ASSERT_EQ(bytes.size(), 450u);
    EXPECT_EQ(bytes, HandMadeStream());
}

TEST(JobDescriptionStream, DecodesWholeFieldsOnly)
{
    const jobtest::Bytes full = HandMadeStream();
    struct Case {
        std::size_t size;
        std::size_t fields;
        JobDescription expected;
    };
    // Every member starts with a text the stream doesn't hold, so a field the decoder leaves alone
    // can be told from one it read as empty.
    JobDescription old;
    old.jobId = "old id";
    old.dateCreated = "old date";
    old.description = "old description";
    old.client = "old client";
    old.location = "old location";
    old.operatorName = "old operator";

    JobDescription three = old;
    three.jobId = "J-17";
    three.dateCreated = "02/01/2024";
    three.description = "North paddock \xc3\xa9tude";
    // Five whole fields change just one more member than three do: the fifth slot belongs to no
    // member, so location keeps its old text although the returned count is 5.
    JobDescription five = three;
    five.client = "Smith";

    // The count is the size divided by 50, rounded down: 199 bytes give 3 fields, and the 49 bytes
    // left over are dropped rather than read as a shortened client.
    const Case cases[] = {
        {450, 9, HandMadeDescription()},
        {0, 0, old},
        {49, 0, old},
        {150, 3, three},
        {199, 3, three},
        {250, 5, five},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        JobDescription d = old;
        EXPECT_EQ(DecodeJobDescription(full.data(), c.size, d), c.fields);
        EXPECT_EQ(d, c.expected);
    }
}

TEST(JobDescriptionStream, LongTextsAreCutTo49AndAFieldWithoutZeroReadsWhole)
{
    JobDescription d;
    // The description is the third field and starts at byte 100. Of the 80 characters 49 are kept,
    // in bytes 100 to 148, and byte 149 holds the closing zero.
    d.description = std::string(80, 'x');
    const auto bytes = EncodeJobDescription(d);
    EXPECT_EQ(bytes[100 + 48], 'x');
    EXPECT_EQ(bytes[100 + 49], 0);

    // The writer leaves room for a zero, but the reader must also take a field filled to its last
    // byte, giving 50 characters.
    jobtest::Bytes raw(450, 0);
    for (std::size_t i = 0; i < 50; ++i) raw[i] = 'a';
    JobDescription r;
    DecodeJobDescription(raw.data(), raw.size(), r);
    EXPECT_EQ(r.jobId, std::string(50, 'a'));
}

TEST(JobDescriptionPaths, SideFilesAndOlderFormats)
{
    struct Case {
        std::string chosen;
        bool older;
        // A "db." name takes its side file from what follows the dot, a ".mrw" name from what
        // precedes it. The .qrvdat row follows the first rule although it is not an older format,
        // and a dot in a directory name does not count as an extension.
        std::string side;
    } cases[] = {
        {"/data/Farm/db.smith", true, "/data/Farm/smith.des"},
        {"/data/Farm/North.mrw", true, "/data/Farm/North.des"},
        {"/data/Farm/NORTH.MRW", true, "/data/Farm/NORTH.des"},
        {"/data/Farm/job.qrvdat", false, "/data/Farm/qrvdat.des"},
        {"/data/Farm.d/noext", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        const auto slash = c.chosen.find_last_of('/');
        EXPECT_EQ(IsOlderFormatName(c.chosen.substr(slash + 1)), c.older);
        EXPECT_EQ(GetDescriptionFilePath(c.chosen), c.side);
    }
}

TEST(JobDescriptionPaths, OnlyTheFileNameIsLowerCased)
{
    // The directories keep their capitals. A wildcard or a path without a file name has no target
    // and gives an empty string.
    EXPECT_EQ(JobDescriptionTargetPath("/Data/Farm/NewJob.qrvdat"), "/Data/Farm/newjob.qrvdat");
    EXPECT_EQ(JobDescriptionTargetPath("/Data/Farm/*.qrvdat"), "");
    EXPECT_EQ(JobDescriptionTargetPath("/Data/Farm/"), "");
}

TEST_F(JobDescriptionTest, WriteThenReadThroughTheJobFile)
{
    const std::string path = m_dir + "/Fresh.qrvdat";
    ASSERT_TRUE(WriteJobDescription(path, HandMadeDescription()));
    // A new file gets the lower-cased name and holds only the description.
    const std::string made = m_dir + "/fresh.qrvdat";
    ASSERT_TRUE(jobtest::Exists(made));
    // This holds only on a file system that tells upper from lower case.
    EXPECT_FALSE(jobtest::Exists(path));
    {
        auto file = Storage::OpenFile(made, platform::OpenMode::ReadOnly);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->Enumerate().size(), 1u);
        EXPECT_EQ(jobtest::StreamBytes(*file, "jobdescription"), HandMadeStream());
    }
    JobDescription read;
    EXPECT_TRUE(ReadJobDescription(made, read));
    EXPECT_EQ(read, HandMadeDescription());

    // A second opinion from an independent reader of the container format, skipped where the gsf
    // tool is not installed.
    if (jobtest::HaveGsf()) {
        const std::string listing = jobtest::RunCommand("gsf list '" + made + "' 2>&1");
        EXPECT_NE(listing.find("jobdescription"), std::string::npos) << listing;
    }
}

TEST_F(JobDescriptionTest, AnExistingJobKeepsItsNameAndItsOtherElements)
{
    const std::string path = m_dir + "/MixedCase.qrvdat";
    {
        // The block releases the storage before WriteJobDescription opens the same file.
        auto file = Storage::CreateFile(path);
        ASSERT_TRUE(file);
        jobtest::PutStream(*file, "database", {1, 2, 3});
        ASSERT_EQ(file->Commit(), platform::StorageError::None);
    }
    ASSERT_TRUE(WriteJobDescription(path, HandMadeDescription()));
    // Lower-casing applies to new files only; otherwise the description would land in a second
    // file beside the job.
    EXPECT_FALSE(jobtest::Exists(m_dir + "/mixedcase.qrvdat"));
    auto file = Storage::OpenFile(path, platform::OpenMode::ReadOnly);
    ASSERT_TRUE(file);
    EXPECT_EQ(jobtest::StreamBytes(*file, "database"), (jobtest::Bytes{1, 2, 3}));
    EXPECT_EQ(jobtest::StreamBytes(*file, "jobdescription"), HandMadeStream());
}

TEST_F(JobDescriptionTest, FilesThatAreNoJobOrAreInUseAreNotWritten)
{
    const std::string foreign = m_dir + "/points.csv";
    jobtest::WriteFileBytes(foreign, {'1', ',', '2', '\n'});
    EXPECT_FALSE(WriteJobDescription(foreign, HandMadeDescription()));
    EXPECT_EQ(jobtest::ReadFileBytes(foreign), (jobtest::Bytes{'1', ',', '2', '\n'}));

    // The document stays open to the end of the test, which is what makes the job count as in use.
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    // Clearing after the open means the count checked below covers the write alone, which must
    // fail without a message or question.
    m_prompt->Clear();
    const jobtest::Bytes before = jobtest::ReadFileBytes(m_job);
    EXPECT_FALSE(WriteJobDescription(m_job, HandMadeDescription()));
    EXPECT_EQ(jobtest::ReadFileBytes(m_job), before);
    EXPECT_EQ(m_prompt->Count(), 0u);
}

TEST_F(JobDescriptionTest, PreviewOfAJobWithoutDescriptionShowsDateAndExtension)
{
    const std::string path = m_dir + "/job.qrvdat";
    {
        auto file = Storage::CreateFile(path);
        ASSERT_TRUE(file);
    }
    // Months count from 0, so 4 is May, and the expected 06/05/2023 puts the day first. Noon keeps
    // the date clear of midnight, and -1 lets mktime work out daylight saving.
    std::tm when{};
    when.tm_year = 2023 - 1900;
    when.tm_mon = 4;
    when.tm_mday = 6;
    when.tm_hour = 12;
    when.tm_isdst = -1;
    utimbuf times{};
    times.actime = times.modtime = std::mktime(&when);
    ASSERT_EQ(::utime(path.c_str(), &times), 0);

    // Starting from a filled description shows that the preview clears old texts instead of
    // leaving them.
    JobDescription d = HandMadeDescription();
    PreviewJobDescription(path, d);
    EXPECT_EQ(d.jobId, "qrvdat");
    EXPECT_EQ(d.dateCreated, "06/05/2023");
    EXPECT_EQ(d.description, "");
    EXPECT_EQ(d.client, "");
    EXPECT_EQ(d.location, "");
    EXPECT_EQ(d.operatorName, "");

    // A missing file empties everything.
    JobDescription gone = HandMadeDescription();
    PreviewJobDescription(m_dir + "/missing.qrvdat", gone);
    EXPECT_EQ(gone, JobDescription());
}

TEST_F(JobDescriptionTest, PreviewReadsTheStreamOrTheSideFile)
{
    ASSERT_TRUE(WriteJobDescription(m_job, HandMadeDescription()));
    JobDescription d;
    PreviewJobDescription(m_job, d);
    EXPECT_EQ(d, HandMadeDescription());

    // An older point database finds its side file whatever its case.
    const std::string older = m_dir + "/db.Smith";
    // These bytes hold no description, so the expected texts can come only from the side file,
    // whose name on disk differs in case from the "Smith" in the chosen path.
    jobtest::WriteFileBytes(older, {0, 1, 2});
    jobtest::WriteFileBytes(m_dir + "/SMITH.DES", HandMadeStream());
    JobDescription o;
    PreviewJobDescription(older, o);
    EXPECT_EQ(o, HandMadeDescription());
}
