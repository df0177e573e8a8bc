// The streams named after objects of the job (drains, pipes, banks, stops,
// outlets, images) on a whole job: a record that names another stream, a
// list that names job data, damaged lists and records, lists that lost their
// objects, are told when the job opens and, without the user's consent,
// leave every stream of the file as it was while the rest of the job is
// saved; two jobs never share a point header; unchanged saves add nothing to
// the archive.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "core/PointRecordBytes.h"
#include "document/BrantlowDoc.h"
#include "document/JobArchive.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/AllwayStop.h"
#include "hydrology/BankAlignment.h"
#include "hydrology/HydrologyJobParts.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "planview/BackgroundImage.h"
#include "platform/Archive.h"
#include "platform/SharedMem.h"
#include "shell/JobParts.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/DrainTestSupport.h"

using jobtest::Bytes;
using platform::Answer;
using platform::Storage;

namespace {

using Snapshot = jobtest::StreamSnapshot;
using jobtest::SnapshotOf;

// A record in the program's own format, so a planted job is odd only in the name it stores. That
// name is independent of the stream the bytes are put in: a test can store "database" in stream
// "obj1".
Bytes StopRecord(const std::string& storedName)
{
    CAllwayStop s;
    s.Init(storedName, {100, 200, 300}, {50, 60, 50}, 10);
    return s.SaveBytes();
}

// The same for an outlet. The name stored here need not match the stream or the list either.
Bytes OutletRecord(const std::string& storedName)
{
    CAllwayOutlet o;
    o.Init(storedName, {100, 200}, {80, 90}, 10);
    return o.SaveBytes();
}

// The descriptor alone; PlantObject puts the picture's own stream beside it. The name lies behind
// four bytes and a length byte, which the "name changed" case relies on.
Bytes ImageDescriptor(const std::string& storedName)
{
    planview::CBackgroundImage image;
    image.name = storedName;
    image.lowerLeftX = 100;
    image.lowerLeftY = 100;
    image.upperRightX = 300;
    image.upperRightY = 300;
    image.pixelsX = image.pixelsY = 16;
    return image.EncodeDescriptor();
}

// The layout that CountZero and NameByte count on: four bytes of version, two of count, then for
// each short name a length byte and its letters. {"stop1", "stop2"} gives 4 + 2 + 6 + 6 = 18
// bytes.
Bytes NameList(const std::vector<std::string>& names)
{
    platform::ArchiveWriter w;
    w.WriteInt32(1);
    w.WriteCount(names.size());
    for (const std::string& n : names) w.WriteString(n);
    return w.TakeData();
}

enum class Kind { Stop, Outlet, Image };

const char* KindName(Kind k)
{
    return k == Kind::Stop ? "stop" : k == Kind::Outlet ? "outlet" : "image";
}

// Declared ahead because the fixture calls it; it is defined beside the tests of the lists.
void AddEveryListedObject(CBrantlowDoc& doc);

// Fixture for whole jobs with the program's parts registered. The usual course is to make and
// close a job, change the closed file with Plant, take a snapshot, then open and close the job and
// compare. These steps must not overlap, since Plant and the document each need the file for
// themselves.
class JobObjectStreamsTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // Without the registered parts the lists and records would merely travel along as unknown
        // elements, and no damage in them would be noticed.
        shell::RegisterJobParts();
    }

    // A closed job of `points` points with a folder of strings over them and
    // an attribute column.
    void MakeJob(const std::string& path, int points)
    {
        auto doc = Open(path);
        ASSERT_NE(doc, nullptr);
        // Points are numbered from 1, and the small term in Y keeps them off a single straight
        // line. Point 8, for example, lies at 80, 160.3.
        for (int i = 1; i <= points; ++i)
            doc->AddPoint("0", i, i * 10.0, i * 20.0 + (i % 7) * 0.3, 1.5f, "gs", "", 0, 0, 0, 0, 0,
                          0, false);
        // The points were added with their last argument false; the indexes are built once here
        // for all of them.
        doc->m_points.RebuildIndexes(nullptr);
        const int column = doc->m_attributes.AddColumn("Depth", 0);
        // Both loops stop at the number of points, so small jobs work too: 500 points give 20
        // cells and 5 vertices, 10 points give 10 cells and 5 vertices.
        for (int i = 0; i < std::min(points, 20); ++i) doc->m_attributes.SetInt(i, column, i);
        auto* store = new CStringStore();
        store->SetName("Roads");
        store->AddString("edge", 0, 255, 1);
        for (int i = 1; i <= std::min(points, 5); ++i) store->AddVertex(i, 0);
        doc->AddStringsToFolder(store, 0, 1);
        // The close writes the job. What was said meanwhile is then dropped, so tests that count
        // messages start from zero.
        doc.reset();
        m_prompt->Clear();
    }

    // A new closed job of `points` points, as MakeJob, with the objects of
    // every root list (AddEveryListedObject).
    void MakeJobWithEveryList(int points)
    {
        // The tests call this in a loop. Without the removal MakeJob would open the job of the
        // round before and add its points a second time.
        std::filesystem::remove(m_job);
        MakeJob(m_job, points);
        // Opened again to take the objects. They reach the file through the close at the end of
        // this function, and the prompt is not cleared afterwards, so callers clear it themselves.
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        AddEveryListedObject(*doc);
    }

    // Changes the closed job's streams through fn.
    template <typename Fn>
    void Plant(Fn&& fn)
    {
        // Works on the file directly, so the job must be closed. The changes count only once the
        // Commit has succeeded.
        auto root = Storage::OpenFile(m_job);
        ASSERT_TRUE(root);
        fn(*root);
        ASSERT_EQ(root->Commit(), platform::StorageError::None);
    }

    // An object of the kind in stream `stream`, its record naming `stored`,
    // and a list naming `listed`.
    void PlantObject(Kind kind, const std::string& listed, const std::string& stream,
                     const std::string& stored)
    {
        // With an empty stream name just the list is planted, so the list names something for
        // which no record was written.
        Plant([&](Storage& root) {
            switch (kind) {
            case Kind::Stop:
                jobtest::PutStream(root, hydrology::kStopListStream, NameList({listed}));
                if (!stream.empty()) jobtest::PutStream(root, stream, StopRecord(stored));
                break;
            case Kind::Outlet:
                jobtest::PutStream(root, hydrology::kOutletListStream, NameList({listed}));
                if (!stream.empty()) jobtest::PutStream(root, stream, OutletRecord(stored));
                break;
            case Kind::Image: {
                // The storage is opened if the job has one and created otherwise; the names,
                // descriptors and pictures of images all lie inside it.
                auto images = root.OpenStorage(planview::kImagesStorage);
                if (!images) images = root.CreateStorage(planview::kImagesStorage);
                ASSERT_TRUE(images);
                jobtest::PutStream(*images, planview::kImageNamesStream, NameList({listed}));
                if (!stream.empty()) {
                    jobtest::PutStream(*images, stream, ImageDescriptor(stored));
                    // An image has a second stream under its name with ".png" added. The four
                    // bytes are no real picture; they are there to be compared.
                    jobtest::PutStream(*images, stream + ".png", Bytes{1, 2, 3, 4});
                }
                break;
            }
            }
        });
    }

    // Opens and closes the job, answering every question with its default
    // (No to replacing damage). True when something was said on the open.
    bool OpenAndClose(std::string* said = nullptr)
    {
        auto doc = Open(m_job);
        EXPECT_NE(doc, nullptr);
        if (!doc) return false;
        // Counted before the close, so messages of the closing save do not make a silent open look
        // as if it had told something.
        const bool told = m_prompt->MessageCount() > 0;
        if (said) *said = m_prompt->LastText();
        doc.reset();
        return told;
    }
};

// ---- hostile names ------------------------------------------------------------------

const std::string kHostile[] = {"database", "strings", "attributes",        "DATABASE",
                                "Images",   ".",       std::string(40, 'n')};

TEST_F(JobObjectStreamsTest, ARecordNamingJobDataIsToldAndNothingIsOverwritten)
{
    for (Kind kind : {Kind::Stop, Kind::Outlet, Kind::Image}) {
        // Seven names for three kinds make 21 jobs. Among the names are streams of the job, one of
        // them in other case, the storage "Images", a single dot, and 40 letters, which is more
        // than the 31 characters a compound file allows for an element.
        for (const std::string& name : kHostile) {
            SCOPED_TRACE(std::string(KindName(kind)) + " stored as \"" + name + "\"");
            std::filesystem::remove(m_job);
            MakeJob(m_job, 500);
            // List and stream agree on "obj1", and just the record claims another name. A save
            // that went by the record's name would write the object over that stream.
            PlantObject(kind, "obj1", "obj1", name);
            const Snapshot before = SnapshotOf(m_job);
            std::string said;
            EXPECT_TRUE(OpenAndClose(&said));
            // The message has to name the stream the user can find, not the name stored in the
            // record.
            EXPECT_NE(said.find("obj1"), std::string::npos) << said;
            EXPECT_EQ(SnapshotOf(m_job), before);
            m_prompt->Clear();
        }
    }
}

TEST_F(JobObjectStreamsTest, AListNamingJobDataIsToldAndNothingIsOverwritten)
{
    for (Kind kind : {Kind::Stop, Kind::Outlet, Kind::Image}) {
        for (const std::string& name : kHostile) {
            SCOPED_TRACE(std::string(KindName(kind)) + " listed as \"" + name + "\"");
            std::filesystem::remove(m_job);
            MakeJob(m_job, 500);
            // No record is planted, so the list leads to whatever the job has under that name. For
            // "database" these are the points, which are no stop, outlet or image.
            PlantObject(kind, name, "", "");
            const Snapshot before = SnapshotOf(m_job);
            EXPECT_TRUE(OpenAndClose());
            EXPECT_EQ(SnapshotOf(m_job), before);
            m_prompt->Clear();
        }
    }
}

TEST_F(JobObjectStreamsTest, ConsentRepairsTheRecordUnderItsOwnStreamAndKeepsTheJobsData)
{
    MakeJob(m_job, 500);
    // Taken before the damage is planted, as the state to which database and strings are compared
    // after the repair.
    const Bytes points = jobtest::FileStream(m_job, "database");
    const Bytes strings = jobtest::FileStream(m_job, "strings");
    PlantObject(Kind::Stop, "stop1", "stop1", "database");
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        const CAllwayStopList& stops = *hydrology::GetStops(*doc);
        ASSERT_EQ(stops.GetCount(), 1);
        // Already in memory the stop goes by the name of its stream, not by the "database" in its
        // record.
        EXPECT_EQ(stops.GetStop(0).name, "stop1");
        // Queued after the open, because the question comes from the save that the close makes.
        m_prompt->Script(Answer::Yes);
        doc.reset();
    }
    EXPECT_EQ(jobtest::FileStream(m_job, "database"), points);
    EXPECT_EQ(jobtest::FileStream(m_job, "strings"), strings);
    CAllwayStop back;
    ASSERT_TRUE(back.LoadBytes(jobtest::FileStream(m_job, "stop1")));
    EXPECT_EQ(back.name, "stop1");
    // Opened again, nothing is damaged any more.
    m_prompt->Clear();
    OpenAndClose();
    EXPECT_FALSE(m_prompt->Saw("could not be read"));
}

TEST_F(JobObjectStreamsTest, ANewObjectNamedAfterJobDataIsRenamedBeforeItIsWritten)
{
    MakeJob(m_job, 50);
    const Bytes points = jobtest::FileStream(m_job, "database");
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        // "Database" differs from the stream's name in case, yet counts as the same name and has
        // to be replaced. The outlet is pushed into the list directly and named by Init, so the
        // clash must be caught at the save at the latest.
        hydrology::GetStops(*doc)->AddStop("Database", {0, 10}, {0, 0}, 5);
        hydrology::GetOutlets(*doc)->outlets.push_back(std::make_unique<CAllwayOutlet>());
        hydrology::GetOutlets(*doc)->outlets.back()->Init("strings", {0, 10}, {5, 5}, 5);
        doc.reset();
    }
    EXPECT_TRUE(m_prompt->Saw("the stop is renamed allwaystop_"));
    EXPECT_TRUE(m_prompt->Saw("the outlet is renamed allwayoutlet_"));
    EXPECT_EQ(jobtest::FileStream(m_job, "database"), points);
    m_prompt->Clear();
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    // The new names went into the lists as well as the records, so the next open finds both
    // objects and has nothing to tell.
    EXPECT_EQ(m_prompt->MessageCount(), 0u) << m_prompt->LastText();
    EXPECT_EQ(hydrology::GetStops(*doc)->GetCount(), 1);
    EXPECT_EQ(hydrology::GetOutlets(*doc)->GetCount(), 1);
    EXPECT_EQ(doc->m_points.GetCount(), 50);
}

// ---- damaged variants ------------------------------------------------------------------

struct Variant {
    // Names the case in the trace of a failure.
    const char* name;
    // Run by Plant on the closed job, once the undamaged job has proved to stay as it is.
    std::function<void(Storage& root)> damage;
};

// Drops the last n bytes, and gives an empty result when there are fewer. Cut by 1, an 18-byte
// list of "stop1" and "stop2" loses the last letter of the second name.
Bytes Cut(Bytes b, std::size_t n)
{
    b.resize(b.size() >= n ? b.size() - n : 0);
    return b;
}

// Reads the whole stream, lets change work on a copy and writes the result back under the same
// name.
void Replace(Storage& s, const std::string& name, const std::function<Bytes(Bytes)>& change)
{
    jobtest::PutStream(s, name, change(jobtest::StreamBytes(s, name)));
}

// A record's first list of coordinates claims more than the bytes hold.
Bytes CountPastTheBytes(Bytes b, std::size_t countAt)
{
    // The two bytes are a little-endian count of 0x7FFE, 32766 elements. Bytes too short to hold a
    // count come back unchanged, and the check that the damage changed the job then fails.
    if (b.size() >= countAt + 2) {
        b[countAt] = 0xFE;
        b[countAt + 1] = 0x7F;
    }
    return b;
}

// Each variant damages one thing in a job that holds two stops, two outlets, two images and a
// field. Where a record is hit, it is the second of its pair, so a sound object stands beside the
// damaged one.
TEST_F(JobObjectStreamsTest, DamagedListsAndRecordsAreToldAndKeptByteForByte)
{
    // Where the X count lies: stops after the version, the name "stopN" and
    // the width; outlets after the version, "outN" and thirteen settings.
    const std::size_t stopCount = 4 + 6 + 8;
    // Both offsets include the length of the name and its length byte. They hold for names as long
    // as "stop2" and "out2"; a longer name would shift what follows it.
    const std::size_t outletCount = 4 + 5 + 8 + 4 + 4 + 8 + 4 + 8 + 4 + 8 + 8 + 8 + 4 + 8;
    // Returns the handle by value. In a call such as Replace(*images(r), ...) this temporary lasts
    // until the whole expression is done, so the storage stays open while its stream is changed.
    auto images = [](Storage& root) { return root.OpenStorage(planview::kImagesStorage).handle; };
    const Variant variants[] = {
        {"stop list one byte short",
         [](Storage& r) {
             Replace(r, hydrology::kStopListStream, [](Bytes b) { return Cut(b, 1); });
         }},
        {"stop count past the bytes",
         [&](Storage& r) {
             Replace(r, "stop2", [&](Bytes b) { return CountPastTheBytes(b, stopCount); });
         }},
        {"stop emptied", [](Storage& r) { jobtest::PutStream(r, "stop2", {}); }},
        {"outlet list one byte short",
         [](Storage& r) {
             Replace(r, hydrology::kOutletListStream, [](Bytes b) { return Cut(b, 1); });
         }},
        {"outlet count past the bytes",
         [&](Storage& r) {
             Replace(r, "out2", [&](Bytes b) { return CountPastTheBytes(b, outletCount); });
         }},
        {"outlet emptied", [](Storage& r) { jobtest::PutStream(r, "out2", {}); }},
        {"image list one byte short",
         [&](Storage& r) {
             Replace(*images(r), planview::kImageNamesStream, [](Bytes b) { return Cut(b, 1); });
         }},
        {"image descriptor one byte short",
         [&](Storage& r) { Replace(*images(r), "map02", [](Bytes b) { return Cut(b, 1); }); }},
        {"image descriptor name changed",
         [&](Storage& r) {
             // Index 9 is the last digit of the name, behind four bytes, a length byte and "map0".
             // The descriptor can still be read, but it says "map09" where the list and the stream
             // say "map02".
             Replace(*images(r), "map02", [](Bytes b) {
                 b[4 + 1 + 4] = '9';  // "map09"
                 return b;
             });
         }},
        {"image emptied", [&](Storage& r) { jobtest::PutStream(*images(r), "map02", {}); }},
        {"field one byte short",
         [](Storage& r) { Replace(r, "gradingfieldssmooth", [](Bytes b) { return Cut(b, 1); }); }},
        {"field vertex count one less",
         [](Storage& r) {
             // The X list then claims one element less than it holds, so what comes after it is
             // read from the wrong place although no byte is missing.
             Replace(r, "gradingfieldssmooth", [](Bytes b) {
                 b[4] = static_cast<std::uint8_t>(b[4] - 1);  // the X list's count
                 return b;
             });
         }},
        {"field count past the bytes",
         [](Storage& r) {
             Replace(r, "gradingfieldssmooth", [](Bytes b) { return CountPastTheBytes(b, 4); });
         }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        std::filesystem::remove(m_job);
        MakeJob(m_job, 40);
        Plant([&](Storage& root) {
            jobtest::PutStream(root, hydrology::kStopListStream, NameList({"stop1", "stop2"}));
            jobtest::PutStream(root, "stop1", StopRecord("stop1"));
            jobtest::PutStream(root, "stop2", StopRecord("stop2"));
            jobtest::PutStream(root, hydrology::kOutletListStream, NameList({"out1", "out2"}));
            jobtest::PutStream(root, "out1", OutletRecord("out1"));
            jobtest::PutStream(root, "out2", OutletRecord("out2"));
            auto im = root.OpenStorage(planview::kImagesStorage);
            if (!im) im = root.CreateStorage(planview::kImagesStorage);
            jobtest::PutStream(*im, planview::kImageNamesStream, NameList({"map01", "map02"}));
            for (const char* n : {"map01", "map02"}) {
                jobtest::PutStream(*im, n, ImageDescriptor(n));
                jobtest::PutStream(*im, std::string(n) + ".png", Bytes{1, 2, 3});
            }
            jobtest::PutStream(
                root, "gradingfieldssmooth",
                jobtest::ReadFileBytes(std::string(BRANTLOW_TEST_DATA) + "/fields/smooth_v14.bin"));
        });
        // The sound job goes through an open and a close unchanged.
        const Snapshot sound = SnapshotOf(m_job);
        EXPECT_FALSE(OpenAndClose()) << m_prompt->LastText();
        ASSERT_EQ(SnapshotOf(m_job), sound);

        Plant(v.damage);
        const Snapshot before = SnapshotOf(m_job);
        // Guards against a variant that changes nothing, for instance because an offset lies
        // beyond the record.
        ASSERT_NE(before, sound);
        EXPECT_TRUE(OpenAndClose());
        // Looked up after the close, so it covers what was said on the open and on the closing
        // save.
        EXPECT_TRUE(m_prompt->Saw("could not be read")) << m_prompt->LastText();
        EXPECT_EQ(SnapshotOf(m_job), before);
        m_prompt->Clear();
    }
}

// ---- lists that lose their objects ------------------------------------------------------

// The objects of every root list: drains d1 d2, pipes p1 p2 p3, banks bank1
// bank2, stops s1 s2, outlets o1 o2.
void AddEveryListedObject(CBrantlowDoc& doc)
{
    // The caller saves. Coordinates differ from object to object, and the names are the ones the
    // damage cases use to find their streams.
    auto& drainList = *drains::GetDrains(doc);
    drainList.Add(draintest::MakeDrain({0, 50}, {0, 0}, "d1"));
    drainList.Add(draintest::MakeDrain({0, 50}, {20, 20}, "d2"));
    // Three pipes, so that one stands in the middle and its place in the list can be checked. Pipe
    // 2 gets the Y values 20, 20 and 24.
    for (int i = 1; i <= 3; ++i) {
        auto pipe = std::make_unique<pipes::CPipe>();
        pipe->name = "p" + std::to_string(i);
        pipe->alignmentX = {0, 40, 80};
        pipe->alignmentY = {10.0 * i, 10.0 * i, 12.0 * i};
        pipes::GetPipes(doc)->pipes.push_back(std::move(pipe));
    }
    // Both banks are added as "bank"; the list numbers them itself, so they end up as bank1 and
    // bank2.
    hydrology::GetBanks(doc)->AddBank("bank", {0, 100}, {50, 50});
    hydrology::GetBanks(doc)->AddBank("bank", {0, 100}, {70, 75});
    hydrology::GetStops(doc)->AddStop("s1", {0, 30}, {90, 90}, 5);
    hydrology::GetStops(doc)->AddStop("s2", {0, 30}, {95, 99}, 5);
    hydrology::GetOutlets(doc)->AddOutlet("o1", {0, 60}, {120, 120}, 8, 0);
    hydrology::GetOutlets(doc)->AddOutlet("o2", {0, 60}, {130, 135}, 8, 0);
}

struct ListCase {
    // More than a label for the trace: the test searches it for "drain" to tell a lost drain from
    // a lost pipe, so the wording of a case matters.
    const char* name;
    std::function<void(Storage& root)> damage;
    // An object that cannot be read at all: agreeing to replace the damage
    // takes it out of the job.
    bool lost;
};

void SetInt32(Storage& root, const std::string& stream, std::uint32_t value)
{
    // Overwrites the first four bytes, lowest byte first: 0x80000000 becomes 00 00 00 80. The rest
    // of the stream stays as it was, and the stream must hold at least four bytes.
    Replace(root, stream, [&](Bytes b) {
        for (int k = 0; k < 4; ++k) b[static_cast<std::size_t>(k)] = (value >> (8 * k)) & 0xFF;
        return b;
    });
}

// A list's element count (the uint16 after its version) set to 0: the names
// stay behind it.
void CountZero(Storage& root, const std::string& list)
{
    Replace(root, list, [](Bytes b) {
        b[4] = b[5] = 0;
        return b;
    });
}

// The first letter of a list's first name changed.
void NameByte(Storage& root, const std::string& list)
{
    Replace(root, list, [](Bytes b) {
        // Index 7 lies behind four bytes of version, two of count and one of length. "d1" becomes
        // "x1", so the list names an object without a stream while the stream "d1" is no longer
        // listed.
        b[7] = 'x';
        return b;
    });
}

// Each case goes through three stages: a session that adds a point and does not agree to any
// replacement, an open and close that must tell the damage again, and a session that agrees. After
// that the job must open in silence with its objects in their old order.
TEST_F(JobObjectStreamsTest, ListsThatLoseTheirObjectsAreToldAndKeptAndTheRestIsSaved)
{
    const ListCase cases[] = {
        {"drain stream of version 0", [](Storage& r) { SetInt32(r, "d1", 0); }, true},
        {"drain stream of version -1", [](Storage& r) { SetInt32(r, "d1", 0xFFFFFFFF); }, true},
        {"drain stream of version 2^31", [](Storage& r) { SetInt32(r, "d2", 0x80000000); }, true},
        {"drain list of count 0", [](Storage& r) { CountZero(r, "drains"); }, false},
        {"bank list of count 0", [](Storage& r) { CountZero(r, "banks"); }, false},
        {"stop list of count 0", [](Storage& r) { CountZero(r, "allwaystops"); }, false},
        {"outlet list of count 0", [](Storage& r) { CountZero(r, "allwayoutlets"); }, false},
        {"drain list missing", [](Storage& r) { r.DestroyElement("drains"); }, false},
        {"bank list missing", [](Storage& r) { r.DestroyElement("banks"); }, false},
        {"stop list missing", [](Storage& r) { r.DestroyElement("allwaystops"); }, false},
        {"outlet list missing", [](Storage& r) { r.DestroyElement("allwayoutlets"); }, false},
        {"a damaged byte in a drain's name", [](Storage& r) { NameByte(r, "drains"); }, false},
        {"a damaged byte in a pipe's name", [](Storage& r) { NameByte(r, "pipes"); }, false},
        {"a pipe in the middle cut short",
         [](Storage& r) { Replace(r, "p2", [](Bytes b) { return Cut(b, 1); }); }, false},
        {"a pipe in the middle that cannot be read",
         [](Storage& r) {
             Replace(r, "p2", [](Bytes b) { return Bytes(b.begin(), b.begin() + 20); });
         },
         true},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeJobWithEveryList(40);
        m_prompt->Clear();
        const Snapshot sound = SnapshotOf(m_job);
        Plant(c.damage);
        Snapshot before = SnapshotOf(m_job);
        ASSERT_NE(before, sound);
        // The points are left out of the comparison, because the added point changes them; their
        // size is checked separately.
        before.erase("database");
        {
            auto doc = Open(m_job);
            ASSERT_NE(doc, nullptr);
            EXPECT_GT(m_prompt->MessageCount(), 0u) << "nothing told at the open";
            // The session's work is saved whatever the damage.
            doc->AddPoint("0", 500, 1, 2, 3, "new", "", 0, 0, 0, 0, 0, 0, true);
            // No answer is queued, so the question gets its default, No. The save must succeed all
            // the same, as the damage may not hold up the rest of the job.
            EXPECT_TRUE(doc->OnFileSave()) << m_prompt->LastText();
            // The user is asked before any of it is replaced.
            EXPECT_GT(m_prompt->QuestionCount(), 0u) << "the save asked nothing";
        }
        Snapshot after = SnapshotOf(m_job);
        // The 40 points of the job and the one added in this session.
        EXPECT_EQ(after["database"].size(), 41u * PointRecord::kSize);
        after.erase("database");
        // Nothing the user did not agree to is rewritten, and every object
        // stream stays where its list had it.
        EXPECT_EQ(after, before);
        // Every later open tells the damage again until the user agrees.
        m_prompt->Clear();
        EXPECT_TRUE(OpenAndClose()) << "the next open was silent";
        after = SnapshotOf(m_job);
        after.erase("database");
        EXPECT_EQ(after, before);

        // Agreed to: the lists name their objects again, in their order, and
        // the job opens without a word.
        m_prompt->Clear();
        // Five answers are queued, as many as there are lists filled by AddEveryListedObject. The
        // questions come while the job opened on the next line is closed.
        m_prompt->Script({Answer::Yes, Answer::Yes, Answer::Yes, Answer::Yes, Answer::Yes});
        Open(m_job).reset();
        m_prompt->Clear();
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(m_prompt->MessageCount(), 0u) << m_prompt->LastText();
        // In the cases marked lost, one drain or the middle pipe cannot be read at all and leaves
        // the job once the user agrees: one drain of two or two pipes of three remain. In the
        // other cases the counts are those of the sound job.
        const bool drainLost = c.lost && std::string(c.name).find("drain") != std::string::npos;
        const bool pipeLost = c.lost && !drainLost;
        EXPECT_EQ(drains::GetDrains(*doc)->GetCount(), drainLost ? 1 : 2);
        EXPECT_EQ(hydrology::GetBanks(*doc)->GetCount(), 2);
        EXPECT_EQ(hydrology::GetStops(*doc)->GetCount(), 2);
        EXPECT_EQ(hydrology::GetOutlets(*doc)->GetCount(), 2);
        std::vector<std::string> listed;
        // The list is decoded straight from the file by an empty CPipes, so the order checked is
        // the one on disk.
        ASSERT_TRUE(pipes::CPipes().ReadListBytes(jobtest::FileStream(m_job, "pipes"), listed));
        const std::vector<std::string> order = pipeLost
                                                   ? std::vector<std::string>{"p1", "p3"}
                                                   : std::vector<std::string>{"p1", "p2", "p3"};
        EXPECT_EQ(listed, order);
        EXPECT_EQ(pipes::GetPipes(*doc)->GetPipeCount(), pipeLost ? 2 : 3);
        // Closes the job before the next round removes its file.
        doc.reset();
        m_prompt->Clear();
    }
}

// A stop whose list names it in another case is the stop its record names:
// neither renamed nor rewritten under the list's spelling, and the list keeps
// its spelling until the stop is renamed.
TEST_F(JobObjectStreamsTest, ANameListedInAnotherCaseIsTheRecordsName)
{
    MakeJob(m_job, 10);
    Plant([&](Storage& root) {
        // The list says "Stop1", while the stream and its record say "stop1". The second stop is
        // spelt alike everywhere.
        jobtest::PutStream(root, hydrology::kStopListStream, NameList({"Stop1", "s2"}));
        jobtest::PutStream(root, "stop1", StopRecord("stop1"));
        jobtest::PutStream(root, "s2", StopRecord("s2"));
    });
    // Without the archive of the making: its copy may be of this second.
    std::filesystem::remove_all(m_job + "_archive");
    const Snapshot before = SnapshotOf(m_job);
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(hydrology::GetStops(*doc)->GetCount(), 2);
        EXPECT_EQ(hydrology::GetStops(*doc)->GetStop(0).name, "stop1");
        EXPECT_EQ(hydrology::GetStops(*doc)->GetStop(1).name, "s2");
        // Gives the closing save something to write. The 11 records below show that the save took
        // place, so the unchanged streams of the stops are its result and not the lack of a save.
        doc->AddPoint("0", 500, 1, 2, 3, "new", "", 0, 0, 0, 0, 0, 0, true);
    }
    EXPECT_EQ(m_prompt->MessageCount(), 0u) << m_prompt->LastText();
    Snapshot after = SnapshotOf(m_job);
    EXPECT_EQ(after.at("database").size(), 11u * PointRecord::kSize);
    for (const char* stream : {"stop1", "s2", hydrology::kStopListStream})
        EXPECT_EQ(after.at(stream), before.at(stream)) << stream;

    // Renamed by the user, the stop is listed under its new name.
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(hydrology::GetStops(*doc)->GetCount(), 2);
        // The new name again differs from the stream's name in case alone, but now the change
        // comes from the user, so both the list and the record must take it over.
        hydrology::GetStops(*doc)->GetStop(0).name = "STOP1";
    }
    std::vector<std::string> listed;
    ASSERT_TRUE(
        document::ReadNameList(jobtest::FileStream(m_job, hydrology::kStopListStream), 1, listed));
    EXPECT_EQ(listed, (std::vector<std::string>{"STOP1", "s2"}));
    CAllwayStop back;
    // Asked for as "stop1" although the stop is now "STOP1": element names are found without
    // regard to case.
    ASSERT_TRUE(back.LoadBytes(jobtest::FileStream(m_job, "stop1")));
    EXPECT_EQ(back.name, "STOP1");
}

// A damaged pipe the user keeps stays where it stood when the list is
// written again, whether it was read in part or not at all; a pipe added
// since goes at the end.
TEST_F(JobObjectStreamsTest, AKeptDamagedPipeKeepsItsPlaceInTheList)
{
    const struct {
        const char* name;
        std::size_t keep;  // bytes of p2 kept (0: all but the last)
        // Whether p2 appears among the pipes in memory. Cut by its last byte it is read in part
        // and shown; with 20 bytes left it is not shown, though the list on disk still names it.
        bool shown;
    } cases[] = {
        {"read in part", 0, true},
        {"not readable", 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeJobWithEveryList(10);
        Plant([&](Storage& r) {
            Replace(r, "p2", [&](Bytes b) {
                return c.keep ? Bytes(b.begin(), b.begin() + static_cast<long>(c.keep)) : Cut(b, 1);
            });
        });
        const Bytes damaged = jobtest::FileStream(m_job, "p2");
        auto names = [](CBrantlowDoc& doc) {
            std::vector<std::string> out;
            for (const auto& p : pipes::GetPipes(doc)->pipes) out.push_back(p->name);
            return out;
        };
        // What the document holds, as opposed to what the list must say. In the unreadable case
        // memory has p1, p3, p4, and the save has to put p2 back between p1 and p3.
        const std::vector<std::string> shown =
            c.shown ? std::vector<std::string>{"p1", "p2", "p3", "p4"}
                    : std::vector<std::string>{"p1", "p3", "p4"};
        m_prompt->Clear();
        {
            auto doc = Open(m_job);
            ASSERT_NE(doc, nullptr);
            EXPECT_TRUE(m_prompt->Saw("p2")) << m_prompt->LastText();
            auto pipe = std::make_unique<pipes::CPipe>();
            pipe->name = "p4";
            pipe->alignmentX = {0, 40};
            pipe->alignmentY = {60, 60};
            pipes::GetPipes(*doc)->pipes.push_back(std::move(pipe));
            // For the question the save asks. The close that follows has no answer queued and must
            // leave p2 alone as well.
            m_prompt->Script(Answer::No);
            ASSERT_TRUE(doc->OnFileSave()) << m_prompt->LastText();
            EXPECT_EQ(names(*doc), shown);
        }
        std::vector<std::string> listed;
        ASSERT_TRUE(pipes::CPipes().ReadListBytes(jobtest::FileStream(m_job, "pipes"), listed));
        EXPECT_EQ(listed, (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
        EXPECT_EQ(jobtest::FileStream(m_job, "p2"), damaged);

        // Opened again, the damage is told again and the order holds.
        m_prompt->Clear();
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(m_prompt->Saw("p2")) << m_prompt->LastText();
        EXPECT_EQ(names(*doc), shown);
        doc.reset();
        EXPECT_EQ(jobtest::FileStream(m_job, "p2"), damaged);
    }
}

// ---- the point header ---------------------------------------------------------------------

TEST_F(JobObjectStreamsTest, JobsWhoseFoldersAreSpeltAlikeKeepTheirOwnPoints)
{
    // With the slash turned into an underscore both folders would read a_b, so a shared name built
    // that way would be the same for both jobs. The counts 700 and 300 show at once whose points a
    // document holds.
    const std::string a = m_dir + "/a_b/job.qrvdat";
    const std::string b = m_dir + "/a/b/job.qrvdat";
    std::filesystem::create_directories(m_dir + "/a_b");
    std::filesystem::create_directories(m_dir + "/a/b");
    MakeJob(a, 700);
    MakeJob(b, 300);
    {
        auto first = Open(a);
        auto second = Open(b);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_FALSE(second->m_points.HasJoinedExistingHeader());
        EXPECT_EQ(first->m_points.GetCount(), 700);
        EXPECT_EQ(second->m_points.GetCount(), 300);
        second.reset();
        first.reset();
    }
    // Both are opened anew to see that each close wrote its own points to its own file.
    auto first = Open(a);
    auto second = Open(b);
    EXPECT_EQ(first->m_points.GetCount(), 700);
    EXPECT_EQ(second->m_points.GetCount(), 300);
}

TEST_F(JobObjectStreamsTest, AHeaderThatKeepsAnotherJobsPathIsNeverJoined)
{
    MakeJob(m_job, 300);
    // A header under this job's mapping name that another job keeps (as a
    // name shortened to its hash could give).
    std::string mapping;
    {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        // The name is learnt from a first open. That document is gone before the block is created
        // under the same name.
        mapping = doc->m_points.GetMappingName();
    }
    // The callback fills in the header of a job in another folder, with one user attached and 5
    // points. A document that went by the mapping name alone would join it and take over that
    // count.
    auto other =
        platform::SharedBlock::Open(mapping, PointDatabaseHeader::kSize, [](void* data, bool) {
            PointDatabaseHeader header(data);
            header.SetAttachCount(1);
            header.SetCount(5);
            header.SetPathParts("", "/elsewhere/", "job");
        });
    ASSERT_NE(other, nullptr);
    auto doc = Open(m_job);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->m_points.HasJoinedExistingHeader());
    EXPECT_EQ(doc->m_points.GetCount(), 300);
    // The foreign header must be left as it was: no points written into it and no attachment
    // counted.
    EXPECT_EQ(PointDatabaseHeader(other->Data()).GetCount(), 5);
    EXPECT_EQ(PointDatabaseHeader(other->Data()).GetAttachCount(), 1);
    doc.reset();
    // Released after the document has closed, so the foreign header was there for the whole
    // session, its save included.
    platform::SharedBlock::Close(std::move(other), [](void*) {});
    // The job still has its own 300 points, not the 5 of the foreign header.
    EXPECT_EQ(jobtest::FileStream(m_job, "database").size(), 300u * PointRecord::kSize);
}

TEST_F(JobObjectStreamsTest, JobsOpenedByTheSameRelativePathKeepTheirOwnPoints)
{
    std::filesystem::create_directories(m_dir + "/one");
    std::filesystem::create_directories(m_dir + "/two");
    MakeJob(m_dir + "/one/job.qrvdat", 700);
    MakeJob(m_dir + "/two/job.qrvdat", 300);
    const std::filesystem::path was = std::filesystem::current_path();
    // The second round reads what the first one wrote on closing, so a close that mixed up the two
    // files would show here as a wrong count.
    for (int round = 0; round < 2; ++round) {
        std::filesystem::current_path(m_dir + "/one");
        auto first = Open("job.qrvdat");
        std::filesystem::current_path(m_dir + "/two");
        auto second = Open("job.qrvdat");
        // The current folder belongs to the whole process. It is put back before the ASSERTs, so a
        // failed one does not leave later tests in another folder.
        std::filesystem::current_path(was);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first->m_points.GetMappingName(), second->m_points.GetMappingName());
        EXPECT_EQ(first->m_points.GetCount(), 700);
        EXPECT_EQ(second->m_points.GetCount(), 300);
        // Each closes in its own folder, as a user's program would stay there.
        std::filesystem::current_path(m_dir + "/two");
        second.reset();
        std::filesystem::current_path(m_dir + "/one");
        first.reset();
        std::filesystem::current_path(was);
    }
    EXPECT_EQ(jobtest::FileStream(m_dir + "/one/job.qrvdat", "database").size(),
              700u * PointRecord::kSize);
    EXPECT_EQ(jobtest::FileStream(m_dir + "/two/job.qrvdat", "database").size(),
              300u * PointRecord::kSize);
}

// ---- the archive -----------------------------------------------------------------------------

TEST_F(JobObjectStreamsTest, UnchangedSavesAddNoArchiveCopy)
{
    MakeJob(m_job, 200);
    const std::string archive = m_job + "_archive";
    std::uintmax_t first = 0;
    // Each session saves twice, once on request and once at the close, and changes nothing in
    // between.
    for (int session = 0; session < 20; ++session) {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->OnFileSave());
        doc.reset();
        // The size after the first session is the measure for the other 19: the archive may not
        // grow beyond it.
        if (session == 0) first = std::filesystem::file_size(archive);
        EXPECT_LE(std::filesystem::file_size(archive), first) << "session " << session + 1;
    }
    auto root = Storage::OpenFile(archive, platform::OpenMode::ReadOnly);
    ASSERT_TRUE(root);
    EXPECT_EQ(document::ArchiveCopyNames(*root).size(), 1u);
}

TEST_F(JobObjectStreamsTest, TheArchiveKeepsTheNewestCopiesUpToTheSetting)
{
    // Three copies are allowed, while the sessions below would leave more than that.
    platform::CurrentSettings().SetInt(document::kArchiveCopiesSection,
                                       document::kArchiveCopiesValue, 3);
    int second = 0;
    // Each call gives a time one second later, so copies made in quick succession get different
    // times and their order is known. The clock holds a reference to the local counter and must be
    // taken out before the test ends.
    document::SetArchiveClockForTesting([&] {
        std::tm t{};
        t.tm_year = 126;
        t.tm_mday = 1;
        t.tm_sec = ++second;
        return t;
    });
    MakeJob(m_job, 10);
    for (int session = 0; session < 6; ++session) {
        auto doc = Open(m_job);
        ASSERT_NE(doc, nullptr);
        // Every session adds a point, since an unchanged job would not get a new copy. After six
        // sessions the job has 10 + 6 = 16 points.
        doc->AddPoint("0", 100 + session, 5.0 * session, 7.0, 1, "", "", 0, 0, 0, 0, 0, 0, true);
        doc.reset();
    }
    // A labelled copy (the user's, or one made before a command changes the
    // job) is made even of an unchanged job.
    {
        auto doc = Open(m_job);
        document::ArchiveWithLabel(*doc, "mine");
        doc.reset();
    }
    document::SetArchiveClockForTesting(nullptr);
    auto root = Storage::OpenFile(m_job + "_archive", platform::OpenMode::ReadOnly);
    ASSERT_TRUE(root);
    std::vector<std::string> names = document::ArchiveCopyNames(*root);
    // Sorted by name, which the rising clock makes the order of age: the labelled copy comes last
    // and the copy of the sixth session just before it.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_NE(names.back().find("mine"), std::string::npos);
    // The newest copy but one holds the last point added.
    auto copy = root->OpenStorage(names[1]);
    ASSERT_TRUE(copy);
    // 16 records mean that the copy was taken after the last point was added, and that the older
    // copies were the ones removed.
    EXPECT_EQ(jobtest::StreamBytes(*copy, "database").size(), 16u * PointRecord::kSize);
}

}  // namespace
