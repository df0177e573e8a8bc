// The damage campaign: a job holding every stream the program writes, each
// stream damaged in turn field by field (its version, each count, a byte of
// each name, a text's length, the stream cut at every field boundary). Each
// damaged job is opened with a scripted prompt that agrees to nothing, a
// point is added, the job is saved and closed, and then:
//   - the damage was told when the job was opened (for the streams the open
//     reads; the others are refused or told by their own readers);
//   - the save succeeded and the rest of the job was saved (the new point is
//     in the file);
//   - the damaged stream is byte for byte as it was, and no other stream
//     changed that a save of the sound job does not change.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "coords/GeoidSettings.h"
#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "core/PointRecordBytes.h"
#include "document/BrantlowDoc.h"
#include "document/JobDescription.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainTemplate.h"
#include "drains/Drains.h"
#include "drains/SectionTemplates.h"
#include "drains/WaterwayTable.h"
#include "gridlp/GradingGrid.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/AllwayStop.h"
#include "hydrology/BankAlignment.h"
#include "hydrology/HydrologyJobParts.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "planview/BackgroundImage.h"
#include "planview/PlotControlParams.h"
#include "platform/Archive.h"
#include "shell/JobParts.h"
#include "surface/Contours.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/DrainTestSupport.h"
#include "tests/support/StreamLayout.h"

using jobtest::Bytes;
using jobtest::StreamField;
using platform::Storage;

namespace damagecampaign {
namespace {

using Snapshot = jobtest::StreamSnapshot;
using jobtest::SnapshotOf;

// ---- the job ------------------------------------------------------------------------

// The storage a stream path lies in ("Images/map01": "Images") and its name.
std::pair<std::shared_ptr<Storage>, std::string> Locate(Storage& root, const std::string& path,
                                                        std::shared_ptr<Storage> rootHandle)
{
    const auto slash = path.find('/');
    if (slash == std::string::npos) return {std::move(rootHandle), path};
    auto child = root.OpenStorage(path.substr(0, slash));
    return {child ? child.handle : nullptr, path.substr(slash + 1)};
}

constexpr int kPoints = 40;

// The job's contents besides what the document writes itself.
void PlantTheRest(Storage& root)
{
    // A background image: its list, its descriptor and its picture.
    auto images = root.CreateStorage(planview::kImagesStorage);
    ASSERT_TRUE(images);
    jobtest::PutStream(*images, planview::kImageNamesStream, document::WriteNameList(1, {"map01"}));
    planview::CBackgroundImage image;
    image.name = "map01";
    image.lowerLeftX = 100;
    image.lowerLeftY = 100;
    image.upperRightX = 300;
    image.upperRightY = 300;
    image.pixelsX = image.pixelsY = 16;
    jobtest::PutStream(*images, "map01", image.EncodeDescriptor());
    jobtest::PutStream(*images, "map01.png", Bytes{0x89, 'P', 'N', 'G'});
    images.handle.reset();

    // A section template and a drain's template usage.
    drains::DrainTemplate section;
    section.m_DrainWidth = 3;
    section.m_LeftRowCount = 1;
    ASSERT_TRUE(drains::SaveDrainTemplate(root, "T1", section));
    ASSERT_TRUE(drains::SaveWaterwayTable(root, "d1", {{"road", "0", "1", "2", "3", "T1"}}));

    // The georeference, the description, a grading grid, a plot control
    // block (the older programs' only: this one never writes it).
    coords::GeoidSettings geoid;
    geoid.type = coords::kGeoidStatePlane;
    geoid.statePlaneZone = "0101  Alabama, East";
    ASSERT_EQ(coords::WriteGeoid(&root, geoid), coords::GeoidStatus::Ok);
    jobtest::PutStream(
        root, document::kJobDescriptionStream,
        document::EncodeJobDescription({"J1", "01/02/2026", "North", "C", "L", "O"}));
    gridlp::CGrid grid;
    grid.m_extentX = grid.m_extentY = 20;
    grid.m_cellX = grid.m_cellY = 10;
    grid.m_text1 = "cut";
    grid.m_cellArea = {100, 100};
    grid.m_nodeNatural = {1, 2, 3};
    ASSERT_TRUE(grid.Save(1, root));
    ASSERT_TRUE(gridlp::WriteGridInformation(1, root));
    jobtest::PutStream(
        root, "plotcontrolparameters",
        jobtest::ReadFileBytes(std::string(BRANTLOW_TEST_DATA) + "/plotcontrol/v45.bin"));

    // A field, and the design surface's triangles over points 11 to 14.
    jobtest::PutStream(
        root, "gradingfieldssmooth",
        jobtest::ReadFileBytes(std::string(BRANTLOW_TEST_DATA) + "/fields/smooth_v14.bin"));
    auto surface = root.OpenStorage("surface");
    if (!surface) surface = root.CreateStorage("surface");
    ASSERT_TRUE(surface);
    jobtest::PutStream(*surface, "model1",
                       jobtest::ReadFileBytes(std::string(BRANTLOW_TEST_DATA) +
                                              "/surface/model_two_triangles.bin"));
    // Two contour lines of that surface: its header, then per line the
    // closed flag, level, major flag, labels and points.
    platform::ArchiveWriter contours;
    contours.WriteByte(1);
    contours.WriteByte(0);
    for (double v : {1.0, 0.2, 10.0, 12.0}) contours.WriteDouble(v);
    while (contours.Size() < CContours::kStreamHeaderSize) contours.WriteByte(0);
    for (int line = 0; line < 2; ++line) {
        contours.WriteInt16(0);
        contours.WriteDouble(10.0 + line);
        contours.WriteInt16(line == 0 ? 1 : 0);
        contours.WriteInt16(1);
        contours.WriteDouble(5);
        contours.WriteDouble(0);
        contours.WriteInt16(2);
        for (double v : {100.0, 200.0, 150.0, 250.0}) contours.WriteDouble(v + line);
    }
    jobtest::PutStream(*surface, "contour1", contours.TakeData());
}

void AddObjects(CBrantlowDoc& doc)
{
    for (int i = 1; i <= kPoints; ++i)
        doc.AddPoint("0", i, i * 10.0, i * 20.0 + (i % 7) * 0.3, 1.5f, "gs", "", 0, 0, 0, 0, 0, 0,
                     false);
    doc.m_points.RebuildIndexes(nullptr);
    const int column = doc.m_attributes.AddColumn("Depth", 0);
    for (int i = 0; i < 3; ++i) doc.m_attributes.SetInt(i, column, i);
    auto* store = new CStringStore();
    store->SetName("Roads");
    store->AddString("edge", 0, 255, 1);
    for (int i = 1; i <= 3; ++i) store->AddVertex(i, 0);
    doc.AddStringsToFolder(store, 0, 1);

    auto& drainList = *drains::GetDrains(doc);
    drainList.Add(draintest::MakeDrain({0, 50}, {0, 0}, "d1"));
    drainList.Add(draintest::MakeDrain({0, 50}, {20, 20}, "d2"));
    for (int i = 1; i <= 3; ++i) {
        auto pipe = std::make_unique<pipes::CPipe>();
        pipe->name = "p" + std::to_string(i);
        pipe->alignmentX = {0, 40};
        pipe->alignmentY = {10.0 * i, 12.0 * i};
        pipes::GetPipes(doc)->pipes.push_back(std::move(pipe));
    }
    hydrology::GetBanks(doc)->AddBank("bank", {0, 100}, {50, 50});
    hydrology::GetStops(doc)->AddStop("s1", {0, 30}, {90, 90}, 5);
    hydrology::GetStops(doc)->AddStop("s2", {0, 30}, {95, 99}, 5);
    hydrology::GetOutlets(doc)->AddOutlet("o1", {0, 60}, {120, 120}, 8, 0);
    hydrology::GetOutlets(doc)->AddOutlet("o2", {0, 60}, {130, 135}, 8, 0);
}

// ---- the streams -----------------------------------------------------------------------

// How the program comes to read a stream.
enum class Reading {
    AtOpen,    // read when the job is opened: damage is told then
    OnDemand,  // read by the command that uses it: `refused` must hold
    Derived,   // written from the rest of the job by every save, whole
    Never,     // copied from an older program's side file when the job is made
};

struct StreamCase {
    const char* path;
    const char* layout;
    Reading reading = Reading::AtOpen;
    // For a stream read on demand: whether its reader refuses or tells the
    // damaged stream of the open job.
    std::function<bool(CBrantlowDoc&)> refused = {};
    // Another stream of a kind damaged field by field already: only its
    // version and a cut.
    bool brief = false;
    // The variants (by the start of their name) the stream's reader cannot
    // tell from sound bytes, and why.
    const char* untellable = nullptr;
};

platform::Storage& Job(CBrantlowDoc& doc)
{
    return *doc.GetJobStorage();
}

std::ostream& operator<<(std::ostream& out, const StreamCase& c)
{
    return out << c.path;
}

// The drains' and pipes' object streams.
constexpr const char* kDrainLayout =
    "v n 13*c:f8 8*c:f8 3*f8 i4 u1 u1 i4 f8 i4 u1 u1 f8 f8 7*c:f8 4*f8 u1 3*i4 4*f8 u1 3*f8 u1 "
    "3*f8 i2 f8 u1 f8 f8 u1 f8 u1 f8 u1 f8 u1 f8 u1 f8 u1 f8 u1 u1 c:f8 c:f8 c:s c:f8 c:f8 c:s f8 "
    "u1 s f8 i4 i4 12*f8";
constexpr const char* kPipeLayout =
    "v n 7*c:f8 u2 f8 u1 f8 f8 u1 f8 u1 f8 u1 f8 u1 f8 u1 f8 u1 f8 i4 c:f8 f8 s f8 f8 u4 f4 f8 "
    "c:f8 c:f8 c:u4 c:f8 c:f8 c:u4 u1 u1 f8 u1 f8 f8";
constexpr const char* kPipeListLayout =
    "v c:n I(f8 f8 u4 s s s f8 f8 s f8) I(f8 f8 s s s f8 f8 s f8) u1 u1 u1 f8";
constexpr const char* kOutletLayout =
    "v n f8 i4 i4 f8 i4 f8 i4 f8 f8 f8 i4 f8 c:f8 c:f8 c:x120 c:x120 c:f8 c:f8 i4 f8 i4 f8 c:u1 "
    "c:f8 c:f8 c:f8 c:f8";
constexpr const char* kTemplateLayout =
    "v 3*f8 5*i4 3*f8 2*i4 f8 2*i4 6*f8 2*i4 i4 20*f8 20*f8 20*s i4 20*f8 20*f8 20*s 2*i4 12*f8";

bool GeoidRefused(CBrantlowDoc& doc)
{
    coords::GeoidSettings settings;
    return coords::ReadGeoid(&Job(doc), settings) != coords::GeoidStatus::Ok;
}

bool TemplateRefused(CBrantlowDoc& doc)
{
    drains::DrainTemplate t;
    return !drains::ReadDrainTemplate(Job(doc), "T1", t);
}

bool UsageRefused(CBrantlowDoc& doc)
{
    std::vector<drains::TemplateUsageRow> rows;
    return drains::LoadWaterwayTable(Job(doc), "d1", rows) != drains::WaterwayLoad::Loaded;
}

bool GridRefused(CBrantlowDoc& doc)
{
    gridlp::CGrid grid;
    return !grid.Load(1, Job(doc));
}

// Reads every line of the current surface's contour stream as the plan
// view draws them.
bool ContoursRefused(CBrantlowDoc& doc)
{
    CContours& contours = *surface::GetContours(doc);
    std::shared_ptr<platform::Stream> stream;
    std::int64_t at = 0;
    if (!contours.OpenContourStream(1, stream, at)) return true;
    std::int16_t major = 0, count = 0;
    double level = 0;
    std::vector<double> xs, ys, labels;
    while (contours.ReadContour(stream, at, major, level, count, xs, ys, &labels)) {
    }
    return contours.WasStreamDamaged();
}

bool PlotControlRefused(CBrantlowDoc& doc)
{
    planview::CPlotControlParams params;
    return params.Load(jobtest::StreamBytes(Job(doc), "plotcontrolparameters")) !=
           planview::CPlotControlParams::LoadResult::Read;
}

constexpr const char* kLayerHead = "u2 x33 i2 u4 i2 i2 i2 x9 x9 i4";
constexpr const char* kSurface =
    "u2 u2 x31 i2 i2 i2 i4 8*f8 u2 i2 u2 f8 4*u4 f8 f8 x101 W(i4 i4 i4) W(x33 x33 i4) W(x33 i4) "
    "W(I(f8 f8)) W(x31 4*f8 i2 i2 i4 x57) W(f8 u4) i2 i2 f8 f8 i2 f8 i2";
constexpr const char* kFieldLayout =
    "?(v c:f8 c:f8 c:u2 c:u2 13*c:f8 c:u2 4*c:u2 4*c:f8 c:u2 c:f8 c:u2 c:f8 I(c:u2 s s f8 f8) c:u2 "
    "c:f8 c:u2 c:f8 c:f8 I(c:f8 c:f8) c:u2 c:f8 c:f8 c:f8 c:f8 s c:u2 c:f8 c:f8 c:f8 c:u4 c:f8 "
    "c:f8 u1 f8)";

std::string Layers(const char* head)
{
    return std::string("v k2=L L(") + head +
           " s i4 s i4 u4 i4 s i4 i4 6*i4 6*u4 6*s 6*s 6*f8 i4 6*s 5*f8 f8 i4 i4 f8 f8 s) L:i4 "
           "L(i4 "
           "u4 s s f8 f8)";
}

const std::string kLayersNew = Layers(kLayerHead);
const std::string kLayersOld = std::string("v *(") + kLayerHead + ")";
const std::string kSurfaceList =
    std::string("v2 k2=S x252 S(") + kSurface + ") S:u1 S:u1 S(i2 f8 f8 i2) S(u1 f8)";

// The job's own streams, read when it is opened.
const StreamCase kJobStreams[] = {
    // Points, one record after another: a stream of whole records is whole.
    {"database", "*(?(6*i4 f8 f8 f4 x32 x32 u2 f4 f4 f4 u1))"},
    {"strings", "?(v I(s u1 u1 I(s 4*i4 s i4 I(i4 5*u1 i4 i4 f4 f4))) ?(v k4=F F(I(i4 s))))"},
    {"layers_new", kLayersNew.c_str()},
    // The heads of "layers_new" again, for the older programs: written from
    // the layers at every save, read only when "layers_new" cannot be.
    {"layers", kLayersOld.c_str(), Reading::Derived},
    {"attributes", "?(v c:s c:u2 I:i4)"},
    {"modes_shared", "s v i4 i4 ?(i4 i4 i4)"},
    {"plot_brantlow", "s v s 10*f8"},
    // The version of the program that last wrote the job.
    {"version", "u2 u2 u2 u2", Reading::Derived},
    {"SurfaceParametersList", kSurfaceList.c_str()},
    // The header's slot count only reserves room (deleted slots are counted
    // but not written); a model without triangles is whole.
    {"surface/model1", "v2 i4 i2 x248 *(?(6*i4 3*u4))"},
    // An empty stream holds no field, as one that is not there.
    {"gradingfieldssmooth", kFieldLayout},
};

// The lists of named objects and their objects' streams.
const StreamCase kListStreams[] = {
    {"drains", "v c:n"},
    {"d1", kDrainLayout},
    {"d2", kDrainLayout, Reading::AtOpen, {}, true},
    {"pipes", kPipeListLayout},
    {"p1", kPipeLayout, Reading::AtOpen, {}, true},
    {"p2", kPipeLayout},
    {"p3", kPipeLayout, Reading::AtOpen, {}, true},
    {"banks", "v c:n"},
    {"bank1", "v n c:f8 c:f8 u1 u1 f8 u1 f8 i4 f8 c:f8 6*f8"},
    {"allwaystops", "v c:n"},
    {"s1", "v n f8 c:f8 c:f8", Reading::AtOpen, {}, true},
    {"s2", "v n f8 c:f8 c:f8"},
    {"allwayoutlets", "v c:n"},
    {"o1", kOutletLayout},
    {"o2", kOutletLayout, Reading::AtOpen, {}, true},
    {"Images/image_names", "v c:n"},
    {"Images/map01", "v n 12*f8 i4 i4 4*f8"},
};

// Streams read by the commands that use them.
const StreamCase kOnDemandStreams[] = {
    {"DrainTemplates/T1", kTemplateLayout, Reading::OnDemand, TemplateRefused},
    {"DrainTemplates/d1_tp", "v I(6*s)", Reading::OnDemand, UsageRefused},
    {"geoid", "v i4 i4 i4 s i4 i4 f8 f8 f8", Reading::OnDemand, GeoidRefused},
    // A newer grid is read as far as this program knows it.
    {"gradinggrid1", "v 8*f8 s s c:f8 c:f8 c:f8 c:f8 c:f8 c:f8", Reading::OnDemand, GridRefused,
     false, "version one newer"},
    // The grid commands read its count and nothing else.
    {"gridinformation", "v k4", Reading::OnDemand},
    // Read field by field by its dialog: what it does not hold keeps the
    // dialog's values, so only the keeping is asked of it here.
    {"jobdescription", "9*x50", Reading::OnDemand},
    // Never written by this program; read whole or not at all. The older
    // programs and QRV write newer versions than this one stores, which it
    // reads when their bytes fit.
    {"plotcontrolparameters", "s v r", Reading::OnDemand, PlotControlRefused, false,
     "version one newer"},
    // Lines one after another: a stream of whole lines is whole.
    // A count the stream's bytes can hold reads as lines of other lengths.
    {"surface/contour1", "u1 u1 4*f8 x222 *(?(i2 f8 i2 W:x16 W(f8 f8)))", Reading::OnDemand,
     ContoursRefused, false, "count"},
    // The picture is drawn as it decodes.
    {"Images/map01.png", "r", Reading::OnDemand},
};

// The older programs' side files a new job takes in, besides those whose
// streams the program reads: nothing reads them, so only the keeping is asked.
const std::pair<const char*, const char*> kSideFiles[] = {
    {"symbols", "symbols.job"},
    {"modes", "job.mde"},
    {"stringclass", "job.cls"},
    {"templates", "job.rtm"},
    {"plotcontrolparameters3", "job.pcp3"},
};
const StreamCase kSideFileStreams[] = {
    {"symbols", "r", Reading::Never},
    {"modes", "r", Reading::Never},
    {"stringclass", "r", Reading::Never},
    {"templates", "r", Reading::Never},
    {"plotcontrolparameters3", "r", Reading::Never},
};

// ---- the damage ------------------------------------------------------------------------

struct Variant {
    std::string name;
    Bytes bytes;
};

void PutLE(Bytes& b, std::size_t at, std::size_t size, std::uint32_t value)
{
    for (std::size_t k = 0; k < size; ++k) b[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// The variants of a stream, from the fields of its sound bytes.
std::vector<Variant> Variants(const Bytes& sound, const std::vector<StreamField>& fields,
                              bool brief)
{
    std::vector<Variant> out;
    std::set<Bytes> seen{sound};
    auto add = [&](std::string name, Bytes bytes) {
        if (seen.insert(bytes).second) out.push_back({std::move(name), std::move(bytes)});
    };
    std::set<std::size_t> mayEnd;
    for (const StreamField& f : fields)
        if (f.kind == StreamField::Kind::End) mayEnd.insert(f.offset);
    if (brief) {
        std::vector<StreamField> few;
        for (const StreamField& f : fields)
            if (f.kind == StreamField::Kind::Version) few.push_back(f);
        for (const StreamField& f : fields)
            if (f.kind == StreamField::Kind::Count) {
                few.push_back(f);
                break;
            }
        return Variants(sound, few, false);
    }
    for (const StreamField& f : fields) {
        if (f.inner) continue;
        const std::string at = " at byte " + std::to_string(f.offset);
        using K = StreamField::Kind;
        if (f.kind == K::Version) {
            const std::uint32_t mask = f.size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
            for (const auto& [name, value] : std::vector<std::pair<std::string, std::uint32_t>>{
                     {"version 0", 0u},
                     {"version -1", 0xFFFFFFFFu},
                     {"version 2^31", f.size == 2 ? 0x8000u : 0x80000000u},
                     {"version one newer", f.value + 1}}) {
                Bytes b = sound;
                PutLE(b, f.offset, f.size, value & mask);
                add(name + at, b);
            }
        }
        if (f.kind == K::Count) {
            Bytes zero = sound, more = sound;
            PutLE(zero, f.offset, f.size, 0);
            PutLE(more, f.offset, f.size, f.value + 1);
            add("count 0" + at, zero);
            add("count one more" + at, more);
        }
        if ((f.kind == K::Name || f.kind == K::Text) && f.size == 1) {
            if (f.textSize > 0 && f.kind == K::Name) {
                Bytes b = sound;
                std::uint8_t& c = b[f.offset + 1];
                c = c == 'x' ? 'y' : 'x';
                add("a byte of the name" + at, b);
            }
            if (f.textSize < 250) {
                Bytes b = sound;
                b[f.offset] = static_cast<std::uint8_t>(f.textSize + 1);
                add("a text one longer" + at, b);
            }
        }
        if (f.kind != K::End && !mayEnd.count(f.offset))
            add("cut" + at, Bytes(sound.begin(), sound.begin() + static_cast<long>(f.offset)));
    }
    return out;
}

// ---- the campaign ------------------------------------------------------------------------

class JobDamageCampaign : public jobtest::DocTest,
                          public ::testing::WithParamInterface<StreamCase> {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        shell::RegisterJobParts();
    }

    // Writes the sound job at m_job.
    void MakeSoundJob()
    {
        for (const auto& [stream, file] : kSideFiles)
            jobtest::WriteFileBytes(m_dir + "/" + file,
                                    Bytes{'o', 'l', 'd', ' ', 'd', 'a', 't', 'a'});
        {
            auto doc = Open(m_job);
            ASSERT_NE(doc, nullptr);
            AddObjects(*doc);
        }
        {
            auto root = Storage::OpenFile(m_job);
            ASSERT_TRUE(root);
            PlantTheRest(*root);
            ASSERT_EQ(root->Commit(), platform::StorageError::None);
        }
        // Opened and closed once more: what a save writes is settled.
        Restore(jobtest::ReadFileBytes(m_job));
        m_prompt->Clear();
        Open(m_job).reset();
        ASSERT_EQ(m_prompt->MessageCount(), 0u) << m_prompt->LastText();
        ASSERT_EQ(m_prompt->QuestionCount(), 0u) << m_prompt->LastText();
    }

    // Opens the job, adds a point, saves and closes. False when the save
    // failed.
    bool Session(const std::function<void(CBrantlowDoc&)>& whileOpen = {})
    {
        auto doc = Open(m_job);
        EXPECT_NE(doc, nullptr);
        if (!doc) return false;
        m_toldAtOpen = m_prompt->MessageCount() > 0;
        doc->AddPoint("0", 500, 1, 2, 3, "new", "", 0, 0, 0, 0, 0, 0, true);
        const bool saved = doc->OnFileSave();
        if (whileOpen) whileOpen(*doc);
        doc.reset();
        return saved;
    }

    // The job file as it was, without the archive and side files of the
    // sessions before (two copies of one second cannot both be archived).
    void Restore(const Bytes& file)
    {
        for (const auto& e : std::filesystem::directory_iterator(m_dir))
            if (e.path() != m_job) std::filesystem::remove_all(e.path());
        jobtest::WriteFileBytes(m_job, file);
    }

    void Damage(const std::string& path, const Bytes& bytes)
    {
        auto root = Storage::OpenFile(m_job);
        ASSERT_TRUE(root);
        auto [storage, name] = Locate(*root, path, root.handle);
        ASSERT_TRUE(storage) << path;
        jobtest::PutStream(*storage, name, bytes);
        storage.reset();
        ASSERT_EQ(root->Commit(), platform::StorageError::None);
    }

    bool m_toldAtOpen = false;
};

TEST_P(JobDamageCampaign, DamageIsToldKeptAndTheRestSaved)
{
    const StreamCase& c = GetParam();
    MakeSoundJob();
    const Bytes soundFile = jobtest::ReadFileBytes(m_job);
    const Snapshot sound = SnapshotOf(m_job);
    ASSERT_TRUE(sound.count(c.path)) << "the job has no stream " << c.path;

    // What a save of the sound job changes.
    Restore(soundFile);
    ASSERT_TRUE(Session());
    std::set<std::string> changedBySave;
    const Snapshot saved = SnapshotOf(m_job);
    for (const auto& [name, bytes] : saved)
        if (!sound.count(name) || sound.at(name) != bytes) changedBySave.insert(name);
    if (std::string(c.path) != "database")
        ASSERT_FALSE(changedBySave.count(c.path)) << c.path << " is changed by every save";

    const auto fields = jobtest::StreamLayout(c.layout).Walk(sound.at(c.path));
    ASSERT_TRUE(fields) << "the layout does not fit " << c.path;
    const std::vector<Variant> variants = Variants(sound.at(c.path), *fields, c.brief);
    ASSERT_FALSE(variants.empty());
    for (const Variant& v : variants) {
        SCOPED_TRACE(std::string(c.path) + ": " + v.name);
        Restore(soundFile);
        Damage(c.path, v.bytes);
        const Snapshot before = SnapshotOf(m_job);
        m_prompt->Clear();
        bool refused = true;
        EXPECT_TRUE(Session([&](CBrantlowDoc& doc) {
            if (c.refused) refused = c.refused(doc);
        })) << m_prompt->LastText();
        if (c.reading == Reading::AtOpen) EXPECT_TRUE(m_toldAtOpen) << "nothing told at the open";
        if (c.refused && !(c.untellable && v.name.rfind(c.untellable, 0) == 0))
            EXPECT_TRUE(refused) << "the reader took the damaged stream";
        const Snapshot after = SnapshotOf(m_job);
        if (std::string(c.path) == "database") {
            // The whole records keep their points (the index columns of a
            // record are the database's own) and the new point follows them.
            // What refers to the points lost with the cut goes with them.
            const std::size_t whole = v.bytes.size() / PointRecord::kSize;
            const Bytes& points = after.at("database");
            ASSERT_EQ(points.size(), (whole + 1) * PointRecord::kSize)
                << "the new point was not saved";
            for (std::size_t r = 0; r < whole; ++r) {
                const std::size_t from = r * PointRecord::kSize + PointRecord::kNumberOffset;
                const std::size_t to = (r + 1) * PointRecord::kSize;
                EXPECT_TRUE(std::equal(v.bytes.begin() + static_cast<long>(from),
                                       v.bytes.begin() + static_cast<long>(to),
                                       points.begin() + static_cast<long>(from)))
                    << "point record " << r << " was rewritten";
            }
            continue;
        }
        if (c.reading == Reading::Derived)
            EXPECT_EQ(after.at(c.path), sound.at(c.path)) << "the save did not write it whole";
        else
            EXPECT_EQ(after.count(c.path) ? after.at(c.path) : Bytes{}, v.bytes)
                << "the damaged stream was rewritten";
        EXPECT_EQ(after.at("database").size(), (kPoints + 1) * PointRecord::kSize)
            << "the rest of the job was not saved";
        for (const auto& [name, bytes] : after) {
            if (changedBySave.count(name) || name == c.path) continue;
            EXPECT_TRUE(before.count(name) && before.at(name) == bytes) << name << " changed";
        }
        for (const auto& [name, bytes] : before)
            EXPECT_TRUE(after.count(name)) << name << " left the job";
    }
}

// Every stream of the job is one of the campaign's.
class JobDamageCampaignCoverage : public JobDamageCampaign {};

TEST_F(JobDamageCampaignCoverage, EveryStreamOfTheJobIsDamagedInTurn)
{
    MakeSoundJob();
    std::set<std::string> covered;
    for (const StreamCase& c : kJobStreams) covered.insert(c.path);
    for (const StreamCase& c : kListStreams) covered.insert(c.path);
    for (const StreamCase& c : kOnDemandStreams) covered.insert(c.path);
    for (const StreamCase& c : kSideFileStreams) covered.insert(c.path);
    for (const auto& [path, bytes] : SnapshotOf(m_job))
        if (path.back() != '/') EXPECT_TRUE(covered.count(path)) << path << " is not damaged";
}

INSTANTIATE_TEST_SUITE_P(Job, JobDamageCampaign, ::testing::ValuesIn(kJobStreams));
INSTANTIATE_TEST_SUITE_P(Lists, JobDamageCampaign, ::testing::ValuesIn(kListStreams));
INSTANTIATE_TEST_SUITE_P(OnDemand, JobDamageCampaign, ::testing::ValuesIn(kOnDemandStreams));
INSTANTIATE_TEST_SUITE_P(SideFiles, JobDamageCampaign, ::testing::ValuesIn(kSideFileStreams));

}  // namespace
}  // namespace damagecampaign
