// Fuzz target of one drain's own stream: the bytes are read as a drain; what
// was read is written back and read again, and must come back the same. The
// drain's stations, sections and cut and fill are then built over a tilted
// plane (nothing may crash or hang on whatever the stream held), and the
// bytes are read from a job storage under a name of another drain (damage,
// never a crash).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "drains/Drain.h"
#include "drains/DrainView.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Building walks every segment a station at a time and every side of a
// table row at a time: a stored drain of absurd lengths would take long,
// not crash, so only sensible ones are built.
bool Sensible(const drains::CDrain& d)
{
    if (d.m_NodeX.size() > 64 || d.m_LeftTableOffsets.size() > 64 ||
        d.m_RightTableOffsets.size() > 64)
        return false;
    for (double v : d.m_NodeX)
        if (!(std::fabs(v) < 1e4)) return false;
    for (double v : d.m_NodeY)
        if (!(std::fabs(v) < 1e4)) return false;
    double length = 0;
    for (std::size_t i = 1; i < d.m_NodeX.size() && i < d.m_NodeY.size(); ++i)
        length += std::hypot(d.m_NodeX[i] - d.m_NodeX[i - 1], d.m_NodeY[i] - d.m_NodeY[i - 1]);
    return length < 2000 && std::fabs(d.m_CorridorWidth) < 1e3;
}

class PlaneView : public drains::CDrainView {
public:
    PlaneView() : CDrainView(nullptr) {}
    bool SelectNaturalSurface() override { return true; }
    bool SelectDesignSurface() override { return true; }
    double NaturalHeightAt(double x, double y) override { return 100 + 0.01 * x - 0.02 * y; }
    double DesignHeightAt(double x, double y) override { return 99 + 0.01 * x; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    const std::span<const std::uint8_t> bytes(data, size);

    drains::CDrain drain;
    drain.ReadBytes(bytes);
    const auto written = drain.WriteBytes();
    // What was written reads back whole; a second round changes nothing (the
    // first may give an unnamed drain its default name).
    drains::CDrain again;
    if (again.ReadBytes(written) != drains::CDrain::ReadResult::Complete) std::abort();
    const auto rewritten = again.WriteBytes();
    drains::CDrain third;
    if (third.ReadBytes(rewritten) != drains::CDrain::ReadResult::Complete ||
        third.WriteBytes() != rewritten)
        std::abort();

    if (Sensible(again)) {
        again.m_Locked = 0;
        PlaneView view;
        again.BuildStations(view);
        again.BuildNaturalProfile(view);
        again.InterpolateDesignHeights(view);
        again.BuildSections(view);
        again.ComputeSections(view);
        std::vector<double> o, h;
        for (int i = 0; i < again.GetStationCount(); ++i) {
            again.GetSectionProfile(i, o, h);
            double cut = 0, fill = 0;
            again.m_Sections->CutFillAreas(0, 0, i, o, h, cut, fill);
        }
        double x = 0, y = 0;
        again.GetPointAtChainage(12.5, x, y);
        again.NaturalHeightAtChainage(7);
    }

    platform::Storage& job = fuzzsupport::ScratchStorage();
    fuzzsupport::PutStream(job, "drain9", data, size);
    drains::CDrain loaded;
    bool damaged = false;
    loaded.LoadFromStorage(job, "drain9", &damaged);
    return 0;
}
