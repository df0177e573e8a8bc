/*
 * Packs a prepared machine design into one big-endian byte image and writes it to disk.
 * AssembleMachineDesign first fixes where the bench marks (at 244), the linework (L), the design
 * grid (G) and the cut/fill grid (C) will lie, then emits lead, card and header, which carry those
 * offsets, and pads up to each block before appending it. Scaled 16-bit values go through one
 * shared Fields object that records what does not fit, so a single check at the end can refuse the
 * whole file.
 */
#include "export/TrimbleMachineDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "export/ExportFile.h"
#include "platform/Prompt.h"
#include "export/ExportFormats.h"

namespace exportfmt {

namespace {

// Appends big-endian values to a vector it only references, so that vector must outlive it, and
// several writers can take turns on one buffer.
class Bytes {
public:
    explicit Bytes(std::vector<std::uint8_t>& out) : m_out(out) {}
    void U32(std::uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8) m_out.push_back(static_cast<std::uint8_t>(v >> s));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void I16(std::int32_t v)
    {
        const auto u = static_cast<std::uint16_t>(v);
        m_out.push_back(static_cast<std::uint8_t>(u >> 8));
        m_out.push_back(static_cast<std::uint8_t>(u));
    }
    void Zero(std::size_t n) { m_out.insert(m_out.end(), n, 0); }
    void ZeroTo(std::size_t at)
    {
        if (m_out.size() < at) Zero(at - m_out.size());
    }
    // Single-byte text cut to `capacity` characters and padded to `width`.
    void Text(const std::string& text, std::size_t capacity, std::size_t width)
    {
        // Callers pass a capacity one below the width, which leaves at least one zero after the
        // text. With a width smaller than n, the padding count would wrap to a huge number.
        const std::size_t n = std::min(text.size(), capacity);
        m_out.insert(m_out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        Zero(width - n);
    }
    std::size_t Size() const { return m_out.size(); }

private:
    std::vector<std::uint8_t>& m_out;
};

bool Present(double v)
{
    return std::isfinite(v) && std::fabs(v) < 1e10;
}

// Truncation toward zero of a scaled value, so that 0.3 x 400 (119.99999...) still gives 120.
double Truncate(double v)
{
    return std::trunc(v + (v >= 0 ? 1e-7 : -1e-7));
}

// Values into 16-bit fields, every one that does not fit noted.
class Fields {
public:
    // Steps per file unit: positions count whole feet or quarter metres, heights hundredths of a
    // foot or 2.5 mm. In metres the 16-bit limit is thus 32767 / 4 = 8191.75 m from the master
    // bench for positions, and about 81.9 m for heights.
    Fields(bool feet) : m_position(feet ? 1 : 4), m_height(feet ? 100 : 400) {}
    std::int32_t Position(double p, const std::string& what)
    {
        return Fit(Truncate(p * m_position), what);
    }
    std::int32_t Height(double h, const std::string& what)
    {
        if (!Present(h)) return -32768;
        return Fit(Truncate(h * m_height), what);
    }
    std::vector<std::string> outOfRange;
    std::int64_t outOfRangeCount = 0;

private:
    std::int32_t Fit(double v, const std::string& what)
    {
        // -32768 marks a missing value: a real value must not take it.
        if (!(v >= -32767 && v <= 32767)) {
            // The negated test above catches NaN too. Ten names are kept for the message while the
            // counter goes on, and the 0 returned is only a filler, since any count above zero
            // makes AssembleMachineDesign discard the bytes.
            if (outOfRange.size() < 10) outOfRange.push_back(what);
            ++outOfRangeCount;
            return 0;
        }
        return static_cast<std::int32_t>(v);
    }
    double m_position, m_height;
};

}  // namespace

std::int64_t MachineGridCount(double from, double to, double spacing)
{
    // The 0.001 keeps a last point that rounding left just outside: 0 to 10 at 2.5 gives
    // floor(10.001 / 2.5) + 1 = 5. Unusable input gives 0, which the assembler reports as an empty
    // grid.
    if (!(spacing > 0) || !std::isfinite(from) || !std::isfinite(to) || to + 0.001 < from) return 0;
    return static_cast<std::int64_t>(std::floor((to + 0.001 - from) / spacing)) + 1;
}

MachineDesignBytes AssembleMachineDesign(const MachineDesignInput& in)
{
    MachineDesignBytes result;
    Fields f(in.feet);
    const std::int64_t nx = MachineGridCount(in.xmin, in.xmax, in.spacing);
    const std::int64_t ny = MachineGridCount(in.ymin, in.ymax, in.spacing);
    const std::int64_t N = nx * ny;
    if (N <= 0 || static_cast<std::int64_t>(in.design.size()) != N ||
        (in.withCutfill && static_cast<std::int64_t>(in.cutfill.size()) != N)) {
        result.error = "The design grid holds no points.";
        return result;
    }
    // The whole file is bounded by its fixed size long before 32-bit offsets run out,
    // but an RZT file is not: refuse what no offset field can hold.
    if (2 * N > 0x7fff0000) {
        result.error = Format(kMachineDoesNotFit, static_cast<int>(kMachineDesignSize), 0x7fffffff);
        return result;
    }

    // Bench marks.
    std::vector<std::uint8_t> benchBlock;
    Bytes b(benchBlock);
    const std::size_t benches = in.benches.size();
    if (benches == 0) {
        b.Zero(8);
    } else {
        for (std::size_t j = 0; j < benches; ++j) {
            const MachineDesignBench& m = in.benches[j];
            // A record takes 4 + 4 + 32 + 6 + 6 = 52 bytes, so the first one links to 296. The
            // last record's first link points at the 32 zero bytes closing the block, and its
            // second link is 0.
            const auto next = static_cast<std::uint32_t>(244 + 52 * (j + 1));
            b.U32(next);
            b.U32(j + 1 < benches ? next : 0);
            b.Text(m.code, 31, 32);
            b.I16(f.Position(m.x, "bench mark " + m.code));
            b.I16(f.Position(m.y, "bench mark " + m.code));
            b.I16(f.Height(m.dh, "the height of bench mark " + m.code));
            b.Zero(6);
        }
        b.Zero(32);
    }
    // The block ends at 244 plus its size, so this leaves a gap of 1000 zero bytes. Two bench
    // marks make 104 + 32 = 136 bytes and L = 1380.
    const auto L = static_cast<std::uint32_t>(1244 + benchBlock.size());

    // Linework; its last record names the design grid.
    auto buildLines = [&](std::uint32_t G, std::vector<std::uint8_t>& out, bool note) {
        out.clear();
        Bytes w(out);
        Fields g(in.feet);
        // The sizing pass uses a throwaway Fields, because noting the same vertices in both passes
        // would double the out-of-range count.
        Fields& fields = note ? f : g;
        std::vector<std::vector<std::pair<double, double>>> lines;
        for (const auto& l : in.lines)
            if (!l.empty()) lines.push_back(l);
        if (lines.empty()) {
            w.U32(G);
            w.U32(0);
            w.U32(0);
            w.U32(1);
            w.U32(0);
            w.U32(0);
            w.I16(10);
            w.I16(10);
            w.I16(0);
            return;
        }
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const auto& l = lines[k];
            const bool last = k + 1 == lines.size();
            // Computed before this record is written, while out.size() is still its start. With L
            // = 1252 and a first line of 3 vertices, the next record begins at 1252 + 24 + 18 =
            // 1294.
            const auto next = static_cast<std::uint32_t>(L + out.size() + 24 + 6 * l.size());
            w.U32(last ? G : next);
            w.U32(last ? 0 : next);
            w.U32(0);
            w.U32(static_cast<std::uint32_t>(l.size()));
            w.U32(0);
            w.U32(0);
            for (const auto& [x, y] : l) {
                const std::string what = "a vertex of linework " + std::to_string(k + 1);
                w.I16(fields.Position(x, what));
                w.I16(fields.Position(y, what));
                w.I16(0);
            }
        }
    };
    std::vector<std::uint8_t> lineBlock;
    std::uint32_t G = 36000;
    // The last linework record stores G, yet G depends on the length of the linework. That length
    // is the same for any G, so the first pass measures it and the second stores the final value.
    // With L = 1380 and 40000 bytes of linework, G moves from 36000 to 42380.
    buildLines(G, lineBlock, false);
    if (L + lineBlock.size() + 10 > 36000) {
        G = static_cast<std::uint32_t>(L + lineBlock.size() + 1000);
    }
    buildLines(G, lineBlock, true);
    if (L + lineBlock.size() >= G) {
        result.error = kMachineTooManyLines;
        return result;
    }

    // 48 is the size of the grid header written below, and each point adds 2 bytes. The 1000 in C
    // must match the zero gap emitted before the second grid.
    const std::uint64_t gridSize = 48 + 2 * static_cast<std::uint64_t>(N);
    const std::uint32_t C = in.withCutfill ? static_cast<std::uint32_t>(G + gridSize + 1000) : 0;
    auto grid = [&](std::vector<std::uint8_t>& out, bool design) {
        Bytes w(out);
        w.U32(design ? C : 0);
        w.Zero(20);
        w.I16(f.Position(in.xmin, "the grid's west edge"));
        w.I16(f.Position(in.ymin, "the grid's south edge"));
        w.I16(f.Position(in.xmax, "the grid's east edge"));
        w.I16(f.Position(in.ymax, "the grid's north edge"));
        w.I16(f.Position(in.spacing, "the grid spacing"));
        w.U32(0);
        w.U32(static_cast<std::uint32_t>(N));
        w.Zero(6);
        const auto& values = design ? in.design : in.cutfill;
        for (std::int64_t i = 0; i < N; ++i) {
            const double v = values[static_cast<std::size_t>(i)];
            if (!Present(v)) {
                w.I16(-32768);
                continue;
            }
            // Index 0 is the south-west corner and x runs fastest: with nx = 5, index 7 is row 1,
            // column 2.
            const std::int64_t r = i / nx, c = i % nx;
            char what[160];
            std::snprintf(what, sizeof what, "the %s value at %.2f, %.2f",
                          design ? "design" : "cut/fill",
                          in.xmin + static_cast<double>(c) * in.spacing,
                          in.ymin + static_cast<double>(r) * in.spacing);
            w.I16(f.Height(v, what));
        }
    };
    const std::uint64_t end = in.withCutfill ? C + gridSize : G + gridSize;
    if (!in.rzt && end > kMachineDesignSize) {
        result.error =
            Format(kMachineDoesNotFit, static_cast<int>(kMachineDesignSize), static_cast<int>(end));
        return result;
    }

    std::vector<std::uint8_t>& out = result.bytes;
    out.reserve(in.rzt ? end : kMachineDesignSize);
    Bytes w(out);
    // Lead.
    w.U32(80);
    w.U32(80);
    w.U32(in.withCutfill ? static_cast<std::uint32_t>(C + gridSize) : 0);
    out.insert(out.end(), {'S', 'P', 'L', 'P'});
    w.U32(0);
    // Card.
    w.Text(in.cardHeader, 39, 40);
    w.Zero(56);
    // Header.
    w.U32(L);
    w.U32(0);
    w.U32(G);
    w.U32(C);
    w.Text(in.fieldHeader, 37, 38);
    std::uint32_t rotation = 0;
    // One turn at most is added or taken off, so -10 becomes 350 and is stored as 3500000000,
    // which needs the unsigned field. The clamp bounds whatever is still outside 0 to 360.
    if (in.useRotation && std::isfinite(in.rotation)) {
        double a = in.rotation;
        if (a < 0) a += 360;
        if (a > 360) a -= 360;
        a = std::clamp(a, 0.0, 360.0);
        rotation = static_cast<std::uint32_t>(std::trunc(a * 1e7));
    }
    w.U32(rotation);
    out.insert(out.end(), {0, 0, 0, 0, 0x26, 0x73, 0, 0, 0, 0, 0,
                           static_cast<std::uint8_t>(in.feet ? 14 : 6)});
    w.U32(benches ? 244 : 0);
    w.U32(0);
    // Degrees become thousandths of an arc second: -27.5 is stored as -99000000. The limit equals
    // 180 degrees, and the negated test refuses NaN as well.
    auto arc = [&](double degrees, const char* what) {
        const double v = Truncate(degrees * 3600000.0);
        if (!(std::fabs(v) <= 648000000.0)) {
            if (f.outOfRange.size() < 10) f.outOfRange.push_back(what);
            ++f.outOfRangeCount;
            return std::int32_t{0};
        }
        return static_cast<std::int32_t>(v);
    };
    w.I32(arc(in.latitude, "the master bench's latitude"));
    w.I32(arc(in.longitude, "the master bench's longitude"));
    w.Zero(2);
    // The bench height is stored in whole millimetres whichever unit the file uses; 100 feet give
    // 30480.
    const double metres = in.feet ? in.benchHeight * 0.3048 : in.benchHeight;
    const double mm = Truncate(metres * 1000);
    if (!(std::fabs(mm) < 2147483647.0)) {
        f.outOfRange.push_back("the master bench's height");
        ++f.outOfRangeCount;
    }
    w.I32(std::fabs(mm) < 2147483647.0 ? static_cast<std::int32_t>(mm) : 0);
    w.U32(0);
    // The fields above end at byte 212, but the bench marks must begin at 244, the offset their
    // links were computed from.
    w.ZeroTo(244);
    out.insert(out.end(), benchBlock.begin(), benchBlock.end());
    w.ZeroTo(L);
    out.insert(out.end(), lineBlock.begin(), lineBlock.end());
    w.ZeroTo(G);
    grid(out, true);
    if (in.withCutfill) {
        w.Zero(1000);
        grid(out, false);
    }
    // Checked only after the grids are emitted, so one message covers bench marks, linework,
    // header and grids. Clearing the bytes keeps the fillers from reaching the caller.
    if (f.outOfRangeCount > 0) {
        std::string text = Format(
            "%lld values do not fit the machine design file (they lie more than 32767 steps "
            "from the master bench):\r\n",
            static_cast<long long>(f.outOfRangeCount));
        for (const auto& s : f.outOfRange) text += "  " + s + "\r\n";
        if (f.outOfRangeCount > static_cast<std::int64_t>(f.outOfRange.size())) text += "  ...\r\n";
        text += "Nothing was written.";
        result.error = text;
        out.clear();
        return result;
    }
    if (!in.rzt) w.ZeroTo(kMachineDesignSize);
    result.linework = L;
    result.design = G;
    result.cutfill = C;
    result.ok = true;
    return result;
}

bool WriteMachineDesignFile(const std::string& path, const MachineDesignInput& input,
                            platform::Prompt& prompt)
{
    const MachineDesignBytes file = AssembleMachineDesign(input);
    if (!file.ok) {
        prompt.Message(file.error);
        return false;
    }
    std::string reason;
    if (!WriteWholeFile(path, std::string(file.bytes.begin(), file.bytes.end()), &reason)) {
        prompt.Message(CannotCreateText(path, reason));
        return false;
    }
    return true;
}

}  // namespace exportfmt

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

const DeclareExportFormat kTrimbleMachineExport{{
    .command = exportfmt::kCommandExportTrimbleMachine,
    .label = "Trimble Machine",
    .runs = "CExportGPS",
    .extension = "gps",
}};

}  // namespace
}  // namespace exportfmt
