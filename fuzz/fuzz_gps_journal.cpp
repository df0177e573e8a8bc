// Fuzz target of the GPS recording journal: the bytes are read as a journal,
// and replayed into a job of three points as the job's open replays it (the
// question answered Yes). Half the inputs get a header that follows the job
// file, so that the replay reads their lines. The job's own points must stay
// as they are, and every point added must be one the journal's lines hold;
// every point read must read back the same once written again.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/BrantlowDoc.h"
#include "fuzz/FuzzSupport.h"
#include "gps/RecordingJournal.h"

namespace {

struct Saved {
    std::int32_t number;
    double east, north;
};
constexpr Saved kSaved[] = {
    {1, 400000.0, 6100000.0}, {2, 400010.0, 6100000.0}, {3, 400010.0, 6100010.0}};

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool Same(const gps::JournalPoint& a, const gps::JournalPoint& b)
{
    return a.number == b.number && a.east == b.east && a.north == b.north && a.height == b.height &&
           a.code == b.code && a.description == b.description;
}

// The bytes of the saved job of three points, made once.
const std::string& JobBytes(const std::string& path)
{
    static const std::string bytes = [&] {
        {
            CBrantlowDoc doc;
            if (!doc.OnOpenDocument(path)) Fail("no job");
            for (const Saved& s : kSaved)
                doc.AddPoint("", s.number, s.east, s.north, 100.0f, "FENCE", "", 0, 0.0f, 0.0f,
                             0.0f, 0, 0, true);
            if (!doc.OnFileSave()) Fail("job not saved");
        }
        std::string b;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) b.append(buffer, n);
            std::fclose(f);
        }
        return b;
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    const std::string job = fuzzsupport::Folder() + "/job.qrvdat";
    const std::string& jobBytes = JobBytes(job);

    std::string bytes(reinterpret_cast<const char*>(data), size);
    const gps::JournalContents read = gps::ReadJournal(bytes);
    for (const gps::JournalPoint& p : read.points) {
        if (!std::isfinite(p.east) || !std::isfinite(p.north) || p.number <= 0)
            Fail("a point read that cannot be written");
        const gps::JournalContents again =
            gps::ReadJournal(gps::JournalHeader(read.stamp) + gps::JournalLine(p));
        if (!again.headerOk || again.badLines != 0 || again.points.size() != 1 ||
            !Same(again.points[0], p))
            Fail("a point read back otherwise than it was written");
    }
    if (size > 0 && data[0] % 2 == 0) bytes = bytes.substr(1);
    // A job is opened (and saved at its close) only for journals with a
    // point to offer, and for one in eight of the rest.
    if (gps::ReadJournal(bytes).points.empty() && size % 8 != 0) return 0;
    fuzzsupport::WriteFile(job, reinterpret_cast<const std::uint8_t*>(jobBytes.data()),
                           jobBytes.size());
    {
        CBrantlowDoc doc;
        if (!doc.OnOpenDocument(job)) Fail("job not opened");
        if (size > 0 && data[0] % 2 == 0) bytes = gps::JournalHeader(gps::StampOf(job)) + bytes;
        const gps::JournalContents journal = gps::ReadJournal(bytes);
        fuzzsupport::WriteFile(gps::JournalPath(doc),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        const int added = gps::ReplayRecordingJournal(doc);
        if (added < 0 || added > static_cast<int>(journal.points.size()))
            Fail("more points added than the journal holds");
        if (doc.m_points.GetCount() != 3 + added) Fail("the job's points changed in number");
        for (const Saved& s : kSaved) {
            const std::int32_t at = doc.m_points.FindPoint(s.number);
            if (at < 0 || doc.m_points.GetX(at) != s.east || doc.m_points.GetY(at) != s.north)
                Fail("a point of the job lost or moved");
        }
        for (std::int32_t i = 0; i < doc.m_points.GetCount(); ++i) {
            const std::int32_t number = doc.m_points.GetPointNumber(i);
            if (number >= 1 && number <= 3) continue;
            bool found = false;
            for (const gps::JournalPoint& p : journal.points)
                found =
                    found || (p.east == doc.m_points.GetX(i) && p.north == doc.m_points.GetY(i));
            if (!found) Fail("a point added that the journal does not hold");
        }
        doc.SetModifiedFlag(false);
    }
    fuzzsupport::EmptyFolder();
    return 0;
}
