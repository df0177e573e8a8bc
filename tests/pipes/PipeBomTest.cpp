// The bills of material without a window: library lines written and read,
// the folders a library is read from and written to (the shared one, the
// user's when the shared one cannot be written), writes that never leave a
// half-written library, and the allocation of pipe lengths to sizes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/BrantlowDoc.h"
#include "pipes/PipeBom.h"
#include "pipes/Pipes.h"
#include "tests/pipes/PipeTestSupport.h"
#include "tests/support/PipeGradeNetwork.h"

using pipes::FittingBOM;
using pipes::PipeBOM;

namespace fs = std::filesystem;

namespace pipebomtest {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

PipeBOM Pipe(double diameter, std::uint32_t colour, std::string vendor, std::string description,
             std::string code, double length, double price)
{
    PipeBOM r;
    r.diameter = diameter;
    r.colour = colour;
    r.vendor = std::move(vendor);
    r.description = std::move(description);
    r.partCode = std::move(code);
    r.length = length;
    r.price = price;
    return r;
}

class PipeLibraryFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pipe-library-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_folders.shared = m_root + "/shared/pipes/";
        m_folders.user = m_root + "/user/pipes/";
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(m_root + "/shared", fs::perms::owner_all, ec);
        fs::remove_all(m_root, ec);
    }
    std::string m_root;
    pipes::LibraryFolders m_folders;
};

TEST(PipeLibraryLines, WrittenAsTheLibrariesKeepThem)
{
    struct Case {
        PipeBOM row;
        std::string line;
    };
    for (const Case& k : {
             Case{Pipe(4, 255, "Acme", "Slotted", "S4", 6, 12.5),
                  "4.000,255,Acme,Slotted,S4,6,12.50"},
             Case{Pipe(100, 0xFF0000, "", "PVC", "", 6.4, 3), "100,16711680,,PVC,,6,3.00"},
             Case{Pipe(39.9994, 0, "A", "B", "C", 0, 0), "39.999,0,A,B,C,0,0.00"},
             // Texts with commas or quotes are quoted; plain ones stay plain.
             Case{Pipe(90, 1, "Smith, Jones", "6\" \"ag\"", "X", 6, 1),
                  "90,1,\"Smith, Jones\",\"6\"\" \"\"ag\"\"\",X,6,1.00"},
         })
        EXPECT_EQ(pipes::PipeLibraryLine(k.row), k.line);
    FittingBOM f;
    f.diameter = 100;
    f.vendor = "Acme";
    f.description = "Tee";
    f.partCode = "T100";
    f.length = 1;
    f.price = 4.5;
    EXPECT_EQ(pipes::FittingLibraryLine(f), "100,Acme,Tee,T100,1,4.50");
}

TEST(PipeLibraryLines, ReadFieldByFieldAndBackAgain)
{
    struct Case {
        std::string line;
        bool product;
        PipeBOM row;
    };
    for (const Case& k : {
             Case{"4.000,255,Acme,Slotted,S4,6,12.50", true,
                  Pipe(4, 255, "Acme", "Slotted", "S4", 6, 12.5)},
             // An empty field between commas keeps the others in place.
             Case{"  100,,,PVC,,6,3.00 \r", true, Pipe(100, 0, "", "PVC", "", 6, 3)},
             // An empty first field is an empty diameter, not a shift.
             Case{",5,V,D,P,1,2", true, Pipe(0, 5, "V", "D", "P", 1, 2)},
             // Fewer fields: the rest empty or 0.
             Case{"75,3,V", true, Pipe(75, 3, "V", "", "", 0, 0)},
             Case{"90,1,\"Smith, Jones\",\"6\"\" ag\",X,6,1.00", true,
                  Pipe(90, 1, "Smith, Jones", "6\" ag", "X", 6, 1)},
             Case{"x", false, {}},
             Case{"   ", false, {}},
         }) {
        PipeBOM r;
        ASSERT_EQ(pipes::ParsePipeLibraryLine(k.line, r), k.product) << k.line;
        if (!k.product) continue;
        EXPECT_DOUBLE_EQ(r.diameter, k.row.diameter) << k.line;
        EXPECT_EQ(r.colour, k.row.colour) << k.line;
        EXPECT_EQ(r.vendor, k.row.vendor) << k.line;
        EXPECT_EQ(r.description, k.row.description) << k.line;
        EXPECT_EQ(r.partCode, k.row.partCode) << k.line;
        EXPECT_DOUBLE_EQ(r.length, k.row.length) << k.line;
        EXPECT_DOUBLE_EQ(r.price, k.row.price) << k.line;
        // What is read is written back to the same fields.
        PipeBOM again;
        ASSERT_TRUE(pipes::ParsePipeLibraryLine(pipes::PipeLibraryLine(r), again));
        EXPECT_EQ(again.description, r.description);
        EXPECT_EQ(again.vendor, r.vendor);
    }
    FittingBOM f;
    ASSERT_TRUE(pipes::ParseFittingLibraryLine("100,Acme,Tee,T100,1,4.50", f));
    EXPECT_EQ(f.vendor, "Acme");
    EXPECT_EQ(f.description, "Tee");
    EXPECT_EQ(f.partCode, "T100");
    EXPECT_DOUBLE_EQ(f.price, 4.5);
}

TEST_F(PipeLibraryFiles, SharedFolderFirstTheUsersWhenItCannotBeWritten)
{
    std::vector<PipeBOM> rows{Pipe(100, 255, "V", "PVC", "P1", 6, 3)};
    std::string written, error;
    // No library yet: reading fails and says why.
    std::vector<PipeBOM> read;
    EXPECT_FALSE(pipes::ReadPipeLibrary(m_folders, read, error));
    EXPECT_FALSE(error.empty());

    // The shared folder takes it, readable by all.
    ASSERT_TRUE(pipes::WritePipeLibrary(m_folders, rows, written, error)) << error;
    EXPECT_EQ(written, m_folders.shared + pipes::kPipeLibraryName);
    EXPECT_EQ(ReadAll(written), "100,255,V,PVC,P1,6,3.00\n");
    struct stat st {};
    ASSERT_EQ(::stat(written.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IROTH);
    ASSERT_TRUE(pipes::ReadPipeLibrary(m_folders, read, error));
    ASSERT_EQ(read.size(), 1u);

    // A shared library that cannot be replaced (here a folder stands in its
    // place, which no user can write over): the user's own copy is made and
    // read from then on.
    const std::string shared = m_folders.shared + pipes::kPipeLibraryName;
    fs::remove(shared);
    fs::create_directories(shared + "/held");
    rows.push_back(Pipe(150, 0, "V", "PVC", "P2", 6, 5));
    ASSERT_TRUE(pipes::WritePipeLibrary(m_folders, rows, written, error)) << error;
    EXPECT_EQ(written, m_folders.user + pipes::kPipeLibraryName);
    EXPECT_TRUE(fs::is_directory(shared + "/held"));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folders.shared), fs::directory_iterator{}), 1);
    ASSERT_TRUE(pipes::ReadPipeLibrary(m_folders, read, error));
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(pipes::LibraryPathToRead(m_folders, pipes::kPipeLibraryName), written);
    // Appending keeps what is there, in the user's copy.
    ASSERT_TRUE(
        pipes::AppendPipeLibrary(m_folders, {Pipe(200, 0, "", "Clay", "", 1, 1)}, written, error));
    EXPECT_EQ(written, m_folders.user + pipes::kPipeLibraryName);
    ASSERT_TRUE(pipes::ReadPipeLibrary(m_folders, read, error));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[2].description, "Clay");
}

TEST_F(PipeLibraryFiles, AFailedWriteLeavesTheLibraryWholeAndNoTemporaryFile)
{
    fs::create_directories(m_folders.shared);
    const std::string path = m_folders.shared + pipes::kFittingLibraryName;
    WriteAll(path, "100,Acme,Tee,T100,1,4.50\n");
    ::chmod(path.c_str(), 0640);
    std::vector<FittingBOM> rows(3);
    rows[0].description = "Elbow";
    std::string written, error;
    pipes::LibraryFolders sharedOnly{m_folders.shared, ""};
    ASSERT_TRUE(pipes::WriteFittingLibrary(sharedOnly, rows, written, error)) << error;
    // The file replaced keeps its permissions.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folders.shared), fs::directory_iterator{}), 1);

    // A write that cannot replace the library (a folder in its place) is
    // told, changes nothing and leaves no temporary file.
    const std::string blocked = m_folders.shared + pipes::kPipeLibraryName;
    fs::create_directories(blocked + "/held");
    EXPECT_FALSE(pipes::WritePipeLibrary(sharedOnly, {}, written, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(blocked + "/held"));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folders.shared), fs::directory_iterator{}), 2);
    if (::geteuid() == 0) return;  // root writes any folder
    const std::string before = ReadAll(path);
    fs::permissions(m_folders.shared, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(pipes::WriteFittingLibrary(sharedOnly, {}, written, error));
    EXPECT_EQ(ReadAll(path), before);
    fs::permissions(m_folders.shared, fs::perms::owner_all);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folders.shared), fs::directory_iterator{}), 2);
}

TEST_F(PipeLibraryFiles, AFiveThousandRowLibraryIsReadAndWrittenWhole)
{
    std::vector<PipeBOM> rows;
    for (int i = 0; i < 5000; ++i)
        rows.push_back(Pipe(50 + i % 300, static_cast<std::uint32_t>(i), "V" + std::to_string(i),
                            i % 7 == 0 ? "" : "Pipe " + std::to_string(i), "P", 6, i * 0.25));
    std::string written, error;
    ASSERT_TRUE(pipes::WritePipeLibrary(m_folders, rows, written, error));
    const std::string first = ReadAll(written);
    std::vector<PipeBOM> read;
    ASSERT_TRUE(pipes::ReadPipeLibrary(m_folders, read, error));
    ASSERT_EQ(read.size(), 5000u);
    EXPECT_EQ(read[4999].vendor, "V4999");
    EXPECT_EQ(read[7].description, "");  // a row without a description stays
    ASSERT_TRUE(pipes::WritePipeLibrary(m_folders, read, written, error));
    EXPECT_EQ(ReadAll(written), first);
}

TEST(PipeLengthAllocation, RunsGoToTheSmallestSizeThatCarriesThem)
{
    CBrantlowDoc doc;
    pipes::CPipes network;
    pipetest::JobView view(doc);
    network.SetView(&view);
    // Two pipes with a catchment each: their single runs need some diameter.
    for (double extra : {20000.0, 200000.0}) {
        auto p = pipetest::MakePipe("p" + std::to_string(network.GetPipeCount()), {0, 100},
                                    {extra / 1000, extra / 1000});
        p->minGrade = 0.1;
        p->extraArea = extra;
        network.pipes.push_back(std::move(p));
    }
    network.currentIndex = 1;
    std::vector<double> lengths, needs;
    for (int i = 0; i < 2; ++i) {
        network.currentIndex = i;
        network.CalculateDiameterRuns(doc, 10, lengths, needs);
    }
    ASSERT_EQ(needs.size(), 2u);
    ASSERT_LT(needs[0], needs[1]);
    network.currentIndex = 1;

    struct Case {
        std::vector<double> sizes;
        std::vector<double> used;
        double unallocated;
    };
    const double a = needs[0], b = needs[1];
    for (const Case& k : {
             // Sizes out of order: each run to the smallest adequate one.
             Case{{b + 50, a + 1, b + 1}, {0, 100, 100}, 0},
             // A size equal to the need carries it; of two equal sizes the first.
             Case{{a, a, b}, {100, 0, 100}, 0},
             // Empty rows are passed over; a run too big for every size is left.
             Case{{0, a + 1}, {0, 100}, 100},
             Case{{}, {}, 200},
         }) {
        std::vector<double> used;
        double unallocated = -1;
        pipes::AllocatePipeLengths(network, doc, 10, k.sizes, used, unallocated);
        EXPECT_EQ(used.size(), k.used.size());
        for (std::size_t i = 0; i < used.size() && i < k.used.size(); ++i)
            EXPECT_NEAR(used[i], k.used[i], 1e-9) << i;
        EXPECT_NEAR(unallocated, k.unallocated, 1e-9);
        EXPECT_EQ(network.currentIndex, 1);
        EXPECT_DOUBLE_EQ(network.GetDrainageCoefficient(), 10);
    }
}

}  // namespace pipebomtest
