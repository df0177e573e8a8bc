// Importing a LandXML surface of 1,000,000 faces (a grid of 501 x 1001
// points, two faces per cell) into a new job: the file read and parsed, the
// points added, the surface entered and its triangles stored. The peak
// resident memory of the process is reported beside the time. The import also
// runs beside pugixml parsing the same file and pulling out every point (its
// id and three numbers) and every face (three ids) into columns, in
// alternating repetitions.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "bench/BenchSupport.h"
#include "document/BrantlowDoc.h"
#include "import/LandXml.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/SurfaceJobParts.h"

using surface::kSurfaceNatural;
using surface::SurfaceKind;

namespace {

// Writes one synthetic surface file, then times reading it, importing it into a job, and importing
// it against a pugixml pass. MillionFaceFile creates the file on first use inside Folder and hands
// later callers the same path, so the writing stays ahead of the timing loops. Each import gets a
// job file with a new number. An empty path means the sample could not be opened, and both import
// benchmarks check for it before they start.
constexpr int kRows = 501, kCols = 1001;  // (kRows - 1) * (kCols - 1) * 2 = 1,000,000 faces

// Answers the importer's questions with constants, so a run needs no user and each import takes
// the same choices.
class Natural : public import::LandXmlUi {
public:
    std::optional<SurfaceKind> AskSurfaceKind(const std::string&, int, int) override
    {
        return kSurfaceNatural;
    }
    import::NumberClash AskNumberClash(int, std::int32_t) override {
        return import::NumberClash::Replace;
}
};  // namespace

std::string MakeFolder()
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array, not
    // a pointer to a literal.
    char pattern[] = "/tmp/brantlow-bench-landxml-XXXXXX";
    if (!::mkdtemp(pattern)) return "";
    return pattern;
}

// The folder of the sample file and the jobs; it goes when the program ends,
// whichever benchmarks ran.
struct TemporaryFolder {
    std::string path = MakeFolder();
    ~TemporaryFolder()
    {
        std::error_code ec;
        // An empty path means no folder was made. The error_code overload reports a failed removal
        // without throwing, which matters in a destructor.
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

const std::string& Folder()
{
    static const TemporaryFolder folder;
    return folder.path;
}

const std::string& MillionFaceFile()
{
    static const std::string path = [] {
        const std::string p = Folder() + "/surface.xml";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) return std::string();
        std::fprintf(
            f,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" version=\"1.2\">\n"
            "<Surfaces><Surface name=\"bench\"><Definition surfType=\"TIN\"><Pnts>\n");
        // Ids count from 1 along each row: id(2, 3) is 2 * 1001 + 3 + 1 = 2006, and the last point
        // is 501,501.
        auto id = [](int r, int c) { return r * kCols + c + 1; };
        // Each point is written northing first, then easting and height, the order LandXML uses.
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                std::fprintf(f, "<P id=\"%d\">%.3f %.3f %.3f</P>\n", id(r, c), 6100000.0 + r * 2.0,
                             400000.0 + c * 2.0, 100.0 + 0.001 * ((r * 7 + c * 13) % 1000));
        std::fprintf(f, "</Pnts><Faces>\n");
        for (int r = 0; r + 1 < kRows; ++r)
            for (int c = 0; c + 1 < kCols; ++c) {
                // Both faces share the diagonal from (r, c) to (r + 1, c + 1) and turn the same
                // way. The first cell gives 1 2 1003 and 1 1003 1002.
                std::fprintf(f, "<F>%d %d %d</F>\n", id(r, c), id(r, c + 1), id(r + 1, c + 1));
                std::fprintf(f, "<F>%d %d %d</F>\n", id(r, c), id(r + 1, c + 1), id(r + 1, c));
            }
        std::fprintf(f, "</Faces></Definition></Surface></Surfaces></LandXML>\n");
        std::fclose(f);
        return p;
    }();
    return path;
}

void BM_ImportMillionFaceLandXml(benchmark::State& state)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
    surface::RegisterSurfaceJobParts();
    const std::string& file = MillionFaceFile();
    if (file.empty()) {
        state.SkipWithError("the sample file could not be written");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The rising number keeps an iteration from opening a job left by an earlier one.
        const std::string job = Folder() + "/job" + std::to_string(round++) + ".qrvdat";
        auto doc = std::make_unique<CBrantlowDoc>();
        doc->OnOpenDocument(job);
        state.ResumeTiming();

        platform::NullProgress progress;
        import::CLandXmlImport reader;
        if (!reader.Read(file, progress)) {
            state.SkipWithError(reader.Error().c_str());
            break;
        }
        Natural ui;
        const import::LandXmlResult result = reader.AddToJob(*doc, ui, progress);
        if (result.triangles != 1000000) state.SkipWithError("not every face became a triangle");
        benchmark::DoNotOptimize(result.points);

        state.PauseTiming();
        doc->ReleaseStorages();
        doc.reset();
        std::error_code ec;
        std::filesystem::remove(job, ec);
        state.ResumeTiming();
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB. It is the high mark of the whole process, so it also covers
    // writing the sample file and whatever benchmarks ran earlier.
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::error_code ec;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file, ec)) / 1e6;
}

// The reading alone: the file parsed and gathered, nothing added to a job.
void BM_ReadMillionFaceLandXml(benchmark::State& state)
{
    const std::string& file = MillionFaceFile();
    for (auto _ : state) {
        platform::NullProgress progress;
        import::CLandXmlImport reader;
        if (!reader.Read(file, progress)) state.SkipWithError(reader.Error().c_str());
        benchmark::DoNotOptimize(reader.m_Surfaces.size());
    }
}

}  // namespace

// Registered ahead of the import, so in a run of both it goes first and can already raise the peak
// that the import reports.
BENCHMARK(BM_ReadMillionFaceLandXml)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportMillionFaceLandXml)->Unit(benchmark::kMillisecond)->Iterations(1);

namespace {

// pugixml's parse of the file with the points and faces pulled into columns;
// false when the file cannot be parsed.
struct Pulled {
    // Flat columns: point i has ids[i] and xyz[3 * i] to xyz[3 * i + 2], and each face takes three
    // entries of faces.
    std::vector<int> ids, faces;
    std::vector<double> xyz;
};
bool PullWithPugixml(const std::string& file, Pulled& out)
{
    // Assigning a fresh object drops the old capacity too, so every repetition pays for growing
    // the columns again.
    out = Pulled{};
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str(), pugi::parse_minimal)) return false;
    // A missing element yields a null node without children, so a file of another shape gives
    // empty columns and still true; the caller's count of faces catches that.
    pugi::xml_node definition =
        doc.child("LandXML").child("Surfaces").child("Surface").child("Definition");
    // from_chars does not skip leading spaces, so they are stepped over first. When nothing
    // parses, the value keeps the zero it was given by the loops below.
    auto numbers = [](const char* p, auto* values, int count) {
        const char* end = p + std::strlen(p);
        for (int k = 0; k < count; ++k) {
            while (p < end && *p == ' ') ++p;
            p = std::from_chars(p, end, values[k]).ptr;
        }
    };
    for (pugi::xml_node point : definition.child("Pnts").children("P")) {
        double v[3] = {0, 0, 0};
        numbers(point.child_value(), v, 3);
        out.ids.push_back(point.attribute("id").as_int());
        out.xyz.insert(out.xyz.end(), v, v + 3);
    }
    for (pugi::xml_node face : definition.child("Faces").children("F")) {
        int v[3] = {0, 0, 0};
        numbers(face.child_value(), v, 3);
        out.faces.insert(out.faces.end(), v, v + 3);
    }
    return true;
}

void BM_ImportLandXmlVsPugixml(benchmark::State& state)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
    surface::RegisterSurfaceJobParts();
    const std::string& file = MillionFaceFile();
    if (file.empty()) {
        state.SkipWithError("the sample file could not be written");
        return;
    }
    int round = 0;
    Pulled pulled;
    for (auto _ : state) {
        benchsupport::Timing ours, reference;
        for (int k = 0; k < 3; ++k)
            for (int half = 0; half < 2; ++half) {
                // The order swaps each round: import then pugixml, pugixml then import, import
                // then pugixml. A drift in machine speed then does not fall on one side alone.
                if ((k + half) % 2 == 0) {
                    const std::string job =
                        Folder() + "/pair" + std::to_string(round++) + ".qrvdat";
                    auto doc = std::make_unique<CBrantlowDoc>();
                    doc->OnOpenDocument(job);
                    // Started once the job is open and read before it is released, so only reading
                    // and adding are timed.
                    benchsupport::Stopwatch watch;
                    platform::NullProgress progress;
                    import::CLandXmlImport reader;
                    bool ok = reader.Read(file, progress);
                    Natural ui;
                    // A failed read short-circuits here, so AddToJob runs only on a file that was
                    // read.
                    ok = ok && reader.AddToJob(*doc, ui, progress).triangles == 1000000;
                    watch.AddTo(ours);
                    if (!ok) state.SkipWithError("not every face became a triangle");
                    doc->ReleaseStorages();
                    doc.reset();
                    std::error_code ec;
                    std::filesystem::remove(job, ec);
                } else {
                    benchsupport::Stopwatch watch;
                    const bool ok = PullWithPugixml(file, pulled);
                    watch.AddTo(reference);
                    if (!ok || pulled.faces.size() != 3000000)
                        state.SkipWithError("pugixml missed faces");
                }
            }
        benchsupport::SetReferenceCounters(state, ours, reference);
    }
}

}  // namespace

// One iteration already holds three runs of each side.
BENCHMARK(BM_ImportLandXmlVsPugixml)->Unit(benchmark::kMillisecond)->Iterations(1);
