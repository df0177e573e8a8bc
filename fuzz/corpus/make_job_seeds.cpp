// Writes the seeds that are jobs, or streams of a job, as the program writes
// them: fuzz/corpus/job_open/ and the stream targets' folders. Built by hand
// against a build's engine library:
//   g++ -std=c++20 -I. fuzz/corpus/make_job_seeds.cpp build/libbrantlow_engine.a \
//       $(pkg-config --libs libgsf-1 cairo pangocairo libcurl libpng zlib) -lhpdf -ljpeg \
//       -L/usr/lib/lp_solve -llpsolve55 -Wl,-rpath,/usr/lib/lp_solve -lrt -ldl -o /tmp/seeds
//   /tmp/seeds fuzz/corpus
#include <filesystem>
#include <fstream>
#include <iterator>

#include "coords/GeoidSettings.h"
#include "document/BrantlowDoc.h"
#include "document/JobDescription.h"
#include "platform/Prompt.h"
#include "surface/SurfaceJobParts.h"

using coords::EncodeGeoidSettings;
using coords::GeoidSettings;
using coords::kGeoidStatePlane;
using document::EncodeJobDescription;
using document::JobDescription;

namespace fs = std::filesystem;

// Makes missing folders first and replaces a file of the same name, so a repeated run overwrites
// its seeds. Binary mode keeps the bytes unchanged on every platform.
static void Put(const fs::path& folder, const std::string& name,
                const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A stream that cannot be opened gives an empty vector, and the read is then skipped, so the
// missing stream is not touched.
static std::vector<std::uint8_t> StreamOf(platform::Storage& root, const std::string& name)
{
    auto stream = root.OpenStream(name);
    std::vector<std::uint8_t> bytes(stream ? stream->Size() : 0);
    if (!bytes.empty()) stream->Read(bytes.data(), bytes.size());
    return bytes;
}

// Builds two jobs in a work folder, copies both files whole as seeds, then takes single streams
// out of the second one. The geoid and job description seeds need no job and come straight from
// their encoders. It returns 2 unless exactly one argument, the corpus folder, is given.
int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const fs::path corpus = argv[1];
    platform::ScopedPrompt prompt;
    surface::RegisterSurfaceJobParts();
    const fs::path work = fs::temp_directory_path() / "brantlow-seeds";
    // Clearing what an earlier run left means both jobs are opened at paths where no file exists
    // yet.
    fs::remove_all(work);
    fs::create_directories(work);

    const std::string empty = (work / "empty.qrvdat").string();
    const std::string small = (work / "small.qrvdat").string();
    {
        // The inner block destroys the document before its file is read back below; the second job
        // is closed the same way.
        CBrantlowDoc doc;
        doc.OnOpenDocument(empty);
    }
    {
        CBrantlowDoc doc;
        doc.OnOpenDocument(small);
        // Odd and even points differ so that the streams hold varied values. Point 1 gets "0",
        // 1003.5, 2004, 10.1, "FE" and "corner"; point 6 gets "fence", 1021, 2000, 10.6 and two
        // empty texts.
        for (int i = 1; i <= 6; ++i)
            doc.AddPoint(i % 2 ? "0" : "fence", i, 1000 + i * 3.5, 2000 + (i % 3) * 4.0,
                         10 + i * 0.1f, i % 2 ? "FE" : "", i == 1 ? "corner" : "", 0, 0, 0, 0, 0, 0,
                         true);
        const int column = doc.m_attributes.AddColumn("Owner", 0);
        // The cell is set only if the table has a row, since row 0 would not exist otherwise.
        if (doc.m_attributes.GetRowCount() > 0) doc.m_attributes.SetCellText(0, column, "Smith");
        auto* store = new CStringStore();
        store->SetName("Roads");
        store->AddString("edge", 0, 255, 1);
        // The vertices use numbers 1 to 4, which are among the six given to AddPoint above.
        for (int i = 1; i <= 4; ++i) store->AddVertex(i, 0);
        doc.AddStringsToFolder(store, 0, 1);
    }
    for (const auto& job : {empty, small}) {
        std::ifstream in(job, std::ios::binary);
        Put(corpus / "job_open", fs::path(job).filename().string(),
            std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>()));
    }
    // The small job is opened again as a plain compound file, read-only, to reach its streams by
    // name. If that fails the program returns 1, with the two whole-job seeds already written.
    auto root = platform::Storage::OpenFile(small, platform::OpenMode::ReadOnly);
    if (!root) return 1;
    Put(corpus / "database", "six_points.bin", StreamOf(*root, "database"));
    Put(corpus / "attributes", "one_column.bin", StreamOf(*root, "attributes"));
    Put(corpus / "layers", "two_layers.bin", StreamOf(*root, "layers"));
    Put(corpus / "surface_list", "natural.bin", StreamOf(*root, "SurfaceParametersList"));

    GeoidSettings geoid;
    Put(corpus / "geoid", "default.bin", EncodeGeoidSettings(geoid));
    // The same settings object is encoded a second time, now with the state plane type, a zone and
    // a bench position, so the two geoid seeds differ only in these fields.
    geoid.type = kGeoidStatePlane;
    geoid.statePlaneZone = "3301  North Dakota, North";
    geoid.benchLatitude = 47.5;
    geoid.benchLongitude = -100.25;
    Put(corpus / "geoid", "state_plane.bin", EncodeGeoidSettings(geoid));
    JobDescription description{"J24",    "15/12/2026", "North paddock",
                               "Client", "Location",   "Operator"};
    Put(corpus / "job_description", "six_texts.bin", EncodeJobDescription(description));
    fs::remove_all(work);
    return 0;
}
