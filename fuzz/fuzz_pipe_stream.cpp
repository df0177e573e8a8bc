// Fuzz target of one pipe's own stream: the bytes are read as a pipe; what
// was read is written back and read again, and must come back the same. The
// pipe's geometry and profiles are then asked about (nothing may crash or
// hang on whatever the stream held), and the bytes are read from a job
// storage under a name of another pipe (damage, never a crash).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "pipes/Pipe.h"

namespace {

// Sampling walks every segment a step at a time: a stored alignment of
// absurd lengths would take long, not crash, so only sensible ones are
// sampled.
bool Sensible(const pipes::CPipe& p)
{
    if (p.alignmentX.size() > 256) return false;
    for (double v : p.alignmentX)
        if (!(std::fabs(v) < 1e5)) return false;
    for (double v : p.alignmentY)
        if (!(std::fabs(v) < 1e5)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    const std::span<const std::uint8_t> bytes(data, size);

    pipes::CPipe pipe;
    pipe.ReadBytes(bytes);
    const auto written = pipe.WriteBytes();
    // What was written reads back whole; a second round changes nothing (the
    // first may give an unnamed pipe its default name).
    pipes::CPipe again;
    if (again.ReadBytes(written) != pipes::CPipe::ReadResult::Complete) std::abort();
    const auto rewritten = again.WriteBytes();
    pipes::CPipe third;
    if (third.ReadBytes(rewritten) != pipes::CPipe::ReadResult::Complete ||
        third.WriteBytes() != rewritten)
        std::abort();

    double x = 0, y = 0;
    again.GetPointAtChainage(12.5, x, y);
    again.GetOffsetPoint(12.5, -2, x, y);
    again.GetPointAtChainageWithin(3, x, y);
    again.GetChainageOfPoint(x, y);
    again.IsNearPoint(1, 1);
    again.IntersectPerpendicularAtEnd(10, 0, 0, 100, 100, x, y);
    again.IntersectExtendedEnd(50, 0, 0, 100, 100, x, y);
    std::vector<double> cx, cy;
    again.GetCatchCorridor(cx, cy);
    again.ContainsPoint(0, 0);
    again.GetNaturalHeightAt(7);
    again.GetDesignHeightAtPoint(1, 1);
    std::vector<double> by, bx, bh;
    std::vector<std::uint32_t> colours;
    again.GetDiameterBreaks(by, bx, bh, colours);
    if (Sensible(again)) {
        again.SampleAlignment(10.0);
        again.UpdateNaturalProfile(
            [](double px, double py) { return 100 + 0.01 * px - py * 0.02; });
    }
    again.TrimAt(x, y);

    platform::Storage& job = fuzzsupport::ScratchStorage();
    fuzzsupport::PutStream(job, "lat9", data, size);
    pipes::CPipe loaded;
    bool damaged = false;
    loaded.LoadFromStorage(job, "lat9", &damaged);
    return 0;
}
