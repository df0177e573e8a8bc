// What a large import leaves in the job, byte for byte: a CSV of points, a
// LAS cloud and a PointZ shapefile, each shaped like the benchmarks' files
// (a field surveyed in passes) but small, are imported into a job that
// already holds a few points, and a hash of every point record (numbers,
// positions, heights, codes, layers, flags and the four index columns, in
// record order), the layer names and the extents must be what it always was.
// A faster reader or point store must give the same job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "export/ShapefileExport.h"
#include "import/ImportWork.h"
#include "import/LasReader.h"
#include "import/PointBatch.h"
#include "tests/import/ImportTestSupport.h"

namespace {

// FNV-1a over bytes.
struct Hash {
    std::uint64_t value = 1469598103934665603ull;
    void Add(const void* bytes, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        for (std::size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void Add(const T& v)
    {
        Add(&v, sizeof v);
    }
};

std::string HashText(std::uint64_t v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

// The job's points as a hash: every record's bytes in order, the layer
// names, and the extents.
std::string JobPointsHash(CBrantlowDoc& doc)
{
    Hash h;
    CPointDatabase& points = doc.m_points;
    h.Add(points.GetCount());
    points.VisitRecords(
        [&](std::int32_t, const std::uint8_t* rec) { h.Add(rec, PointRecord::kSize); });
    if (CLayerTable* layers = points.GetLayerTable())
        for (std::int32_t i = 0; i < layers->GetCount(); ++i) {
            const std::string name = layers->GetLayerName(static_cast<unsigned>(i));
            h.Add(name.data(), name.size());
            h.Add('\n');
        }
    for (double e : {points.GetMinX(), points.GetMaxX(), points.GetMinY(), points.GetMaxY(),
                     points.GetMinHeight(), points.GetMaxHeight(), points.GetMinHeight(1),
                     points.GetMaxHeight(1)})
        h.Add(e);
    return HashText(h.value);
}

// A field surveyed in passes: positions along rows with uneven steps and
// jitter across them, the second half at another bearing (a fixed
// generator, so that the file is the same on every system).
template <class Add>
void Survey(int count, Add add)
{
    std::uint64_t state = 88172645463325252ull;
    auto unit = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    const double side = std::sqrt(count * 2.0 * 10.0);
    int n = 0;
    for (int survey = 0; survey < 2 && n < count; ++survey) {
        const int end = survey == 0 ? count / 2 : count;
        const double bearing = survey == 0 ? 0.0 : 0.61;
        const double c = std::cos(bearing), s = std::sin(bearing);
        for (int pass = 0; n < end; ++pass) {
            const double v0 = 5 + (pass % 40) * 10.0 + (pass / 40) * 3.7;
            double step = 2.0;
            for (double t = 0; t <= side * 1.4 && n < end;) {
                const double u = pass % 2 ? side * 1.4 - t : t;
                step = std::clamp(step + 0.3 * (unit() - 0.5), 0.5, 4.0);
                const double v = v0 + 2 * std::sin(u / 150) + 0.5 * (unit() - 0.5);
                const double x = u * c - v * s, y = u * s + v * c;
                if (x >= 0 && x <= side && y >= 0 && y <= side) add(++n, x, y);
                t += step;
            }
        }
    }
}

class ImportedPointsHashTest : public importtest::ImportTest {
protected:
    // A job holding three points, one of whose numbers the imports repeat.
    CBrantlowDoc& HeldJob()
    {
        CBrantlowDoc& doc = Job();
        doc.m_points.AddPoint("held", 7, 400010.0, 6100010.0, 99.5f, "FENCE", "post", 0, 1e15f,
                              1e15f, 1e15f, 0, true);
        doc.m_points.AddPoint("0", 50000, 400000.5, 6100003.25, 98.0f, "GND", "", 0, 1e15f, 1e15f,
                              1e15f, 0, true);
        doc.m_points.AddPoint("held", 3, 399990.0, 6100020.0, 1e15f, "", "", 0, 1e15f, 1e15f,
                              101.0f, 0, true);
        return doc;
    }
};

TEST_F(ImportedPointsHashTest, ACsvOfASurveyInPassesGivesTheSameJob)
{
    std::string csv;
    char line[160];
    Survey(20000, [&](int i, double x, double y) {
        // Now and then another code, a layer of its own and a repeated number.
        const int number = i % 997 == 0 ? i - 1 : i;
        std::snprintf(line, sizeof line, "%d,%.3f,%.3f,%.3f,%s,%s\n", number, 400000.0 + x,
                      6100000.0 + y, 100.0 + 0.002 * x - 0.001 * y + (i % 97) * 0.001,
                      i % 13 == 0 ? "FENCE" : "GND", i % 29 == 0 ? "edge" : "");
        csv += line;
    });
    csv += "bad,line\n";
    const std::string path = File("survey.csv", csv);
    HeldJob();
    importtest::ScriptedVariableAsciiUi ui;
    ui.settings = importtest::Delimited("12345D");
    const auto summary = RunFlagged(path, ui);
    EXPECT_EQ(summary.pointsAdded, 20000);
    EXPECT_EQ(summary.malformedLines, 1);
    EXPECT_EQ(m_doc->m_points.GetCount(), 20003);
    EXPECT_EQ(JobPointsHash(*m_doc), "837d0bac93fe42aa");
}

// A LAS 1.2 cloud of point format 0 like the benchmark's (scale 0.001).
std::string LasCloud(std::uint32_t count)
{
    std::vector<std::uint8_t> h(227, 0);
    std::memcpy(&h[0], "LASF", 4);
    h[24] = 1;
    h[25] = 2;
    const std::uint16_t size = 227, record = 20;
    const std::uint32_t offset = 227;
    std::memcpy(&h[94], &size, 2);
    std::memcpy(&h[96], &offset, 4);
    std::memcpy(&h[105], &record, 2);
    std::memcpy(&h[107], &count, 4);
    const double scale[3] = {0.001, 0.001, 0.001}, origin[3] = {500000.0, 6900000.0, 100.0};
    const double extents[6] = {501000.0, 500000.0, 6901000.0, 6900000.0, 110.0, 100.0};
    std::memcpy(&h[131], scale, 24);
    std::memcpy(&h[155], origin, 24);
    std::memcpy(&h[179], extents, 48);
    std::string bytes(h.begin(), h.end());
    std::uint32_t i = 0;
    Survey(static_cast<int>(count), [&](int, double x, double y) {
        std::uint8_t rec[20] = {};
        const std::int32_t xyz[3] = {static_cast<std::int32_t>(std::lround(x * 1000)),
                                     static_cast<std::int32_t>(std::lround(y * 1000)),
                                     static_cast<std::int32_t>(i++ % 10000)};
        std::memcpy(rec, xyz, 12);
        bytes.append(reinterpret_cast<const char*>(rec), sizeof rec);
    });
    return bytes;
}

TEST_F(ImportedPointsHashTest, ALasCloudGivesTheSameJob)
{
    const std::string path = File("cloud.las", LasCloud(20000));
    CBrantlowDoc& doc = HeldJob();
    import::CLasReader reader;
    ASSERT_TRUE(reader.ReadHeader(path)) << reader.Error();
    reader.m_dSamplingDist = 0;
    reader.m_bRunning = true;
    std::vector<import::LasPoint> kept;
    reader.ReadPoints(kept);
    ASSERT_EQ(kept.size(), 20000u);
    import::CPointBatch(doc.m_points).Reserve(static_cast<std::int64_t>(kept.size()));
    std::int32_t next = 1;
    for (std::size_t first = 0; first < kept.size(); first += 7000)
        next = import::AddLasPoints(doc, kept, first, std::min(kept.size(), first + 7000), next);
    doc.m_points.RebuildIndexes(nullptr);
    EXPECT_EQ(next, 20001);
    EXPECT_EQ(JobPointsHash(doc), "3e76f860d4d52e2d");
}

TEST_F(ImportedPointsHashTest, APointZShapefileGivesTheSameJob)
{
    // The file is the export of a job of a survey in passes.
    std::string shp;
    {
        CBrantlowDoc source;
        ASSERT_TRUE(source.OnOpenDocument(m_dir + "/source.qrvdat"));
        import::CPointBatch batch(source.m_points);
        Survey(20000, [&](int n, double x, double y) {
            batch.Add("0", n, 400000.0 + x, 6100000.0 + y,
                      static_cast<float>(100.0 + 0.002 * x - 0.001 * y), "", "", 0, 1e15f, 1e15f,
                      1e15f, 0, n);
        });
        import::ImportSummary added;
        batch.Finish(added);
        exportfmt::CEsriShapeExport e(source, *m_prompt, m_dir + "/survey");
        ASSERT_TRUE(e.WritePoints());
        shp = m_dir + "/survey_ptz.shp";
        source.ReleaseStorages();
    }
    HeldJob();
    CImportWork work(m_doc.get());
    work.m_strFileName = shp;
    work.SetFlag(static_cast<int>(import::ReaderFlag::Shape));
    const auto summary = work.RunFlagged(*m_prompt, m_progress, nullptr);
    EXPECT_EQ(summary.pointsAdded, 20000);
    EXPECT_EQ(JobPointsHash(*m_doc), "afdcc80166092533");
}

}  // namespace
