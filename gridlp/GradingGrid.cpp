/*
 * Lays a rotated grid over the field, holds heights per node and volumes per cell, stores them in
 * job streams and lets the mouse reshape the grid. Column and row counts are worked out from
 * extent and cell size at each call, so the value lists fit only the geometry and height mode they
 * were last reset for. Values lie row by row, at column plus row times the column count. ToBytes
 * and FromBytes have to keep the same field order. A drag starts in StartDrag, which selects the
 * grid on one press and picks a handle on a later one, then runs through Drag to EndDrag.
 */
#include "gridlp/GradingGrid.h"

#include <cmath>
#include <cstdio>

#include "core/Geometry.h"
#include "platform/Archive.h"
#include "platform/Storage.h"

using core::kNoBearing;

namespace gridlp {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

int WholeCells(double extent, double cell)
{
    // Written as a negated comparison so that a NaN cell size also ends here and gives 0 cells.
    if (!(cell >= CGrid::kMinCellSize) || !std::isfinite(extent) || !std::isfinite(cell)) return 0;
    // The 0.001 saves a last cell that rounding made a hair too short: an extent of 299.9995 with
    // cells of 50 gives 300.0005 / 50, so 6 cells and not 5.
    const double n = std::floor((extent + 0.001) / cell);
    // A grid beyond a million cells a side is damage, not a layout.
    if (!(n > 0.0)) return 0;
    // The cap also keeps the conversion defined, since a huge quotient would not fit an int.
    return n > 1e6 ? 1000000 : static_cast<int>(n);
}

void WriteList(platform::ArchiveWriter& w, const std::vector<double>& list)
{
    w.WriteCount(list.size());
    for (double d : list) w.WriteDouble(d);
}

std::vector<double> ReadList(platform::ArchiveReader& r)
{
    const std::uint32_t n = r.ReadCount(8);
    std::vector<double> list(n);
    for (auto& d : list) d = r.ReadDouble();
    return list;
}

std::vector<std::uint8_t> ReadWholeStream(platform::Stream& stream)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
    stream.Seek(0);
    // An empty vector has no buffer to read into. After a short read the bytes shrink to what
    // arrived, so the parser meets the end of the data instead of zeros.
    const std::size_t got = bytes.empty() ? 0 : stream.Read(bytes.data(), bytes.size());
    bytes.resize(got);
    return bytes;
}

}  // namespace

CGrid CGrid::Default(double x, double y)
{
    CGrid g;
    g.m_originX = x;
    g.m_originY = y;
    // X runs east and Y north, and 300 over 50 makes 6 columns and 6 rows.
    g.m_xBearing = 90.0;
    g.m_yBearing = 0.0;
    g.m_extentX = g.m_extentY = 300.0;
    g.m_cellX = g.m_cellY = 50.0;
    return g;
}

int CGrid::Columns() const
{
    return WholeCells(m_extentX, m_cellX);
}
int CGrid::Rows() const
{
    return WholeCells(m_extentY, m_cellY);
}

std::string CGrid::ColumnLabel(int i)
{
    // Index 0 is A and 25 is Z; past that the number counts on, so 26 is A1 and 27 is A2.
    if (i >= 0 && i <= 25) return std::string(1, static_cast<char>('A' + i));
    return "A" + std::to_string(i - 25);
}

std::string CGrid::RowLabel(int j)
{
    return std::to_string(j + 1);
}

bool CGrid::ResetNodeValues()
{
    // The size depends on the height mode: 6 by 6 cells have 36 nodes at their centres but 49 on
    // their edges. Reset again after changing the mode or the geometry, or the indices no longer
    // match the stored heights.
    const std::size_t n =
        static_cast<std::size_t>(NodeColumns()) * static_cast<std::size_t>(NodeRows());
    m_nodeNatural.assign(n, 0.0);
    m_nodeDesign.assign(n, 0.0);
    return true;
}

bool CGrid::ResetCellValues()
{
    const std::size_t n = static_cast<std::size_t>(Columns()) * static_cast<std::size_t>(Rows());
    m_cellArea.assign(n, 0.0);
    m_cellCut.assign(n, 0.0);
    m_cellFill.assign(n, 0.0);
    m_cellNet.assign(n, 0.0);
    // Nodes are cleared along with the cells, so node heights have to be set after this call.
    return ResetNodeValues();
}

void CGrid::SetNodeValues(int i, int j, double natural, double design)
{
    const int nc = NodeColumns(), nr = NodeRows();
    if (i < 0 || j < 0 || i >= nc || j >= nr) return;
    const std::size_t k = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nc;
    // Unlike the cell lists, the node lists are not grown here; without an earlier ResetNodeValues
    // the heights are dropped silently.
    if (k >= m_nodeNatural.size() || k >= m_nodeDesign.size()) return;
    m_nodeNatural[k] = natural;
    m_nodeDesign[k] = design;
}

void CGrid::SetCellValues(int i, int j, double area, double cut, double fill, double net)
{
    const int c = Columns(), r = Rows();
    if (i < 0 || j < 0 || i >= c || j >= r) return;
    const std::size_t k = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * c;
    // The four lists can differ in length, since a version 2 stream brings areas and nets but no
    // cuts or fills. Each is grown with zeros up to k before the writes below. With 6 columns,
    // cell (2, 3) has k = 2 + 3 * 6 = 20.
    for (auto* list : {&m_cellArea, &m_cellCut, &m_cellFill, &m_cellNet})
        if (list->size() <= k) list->resize(k + 1, 0.0);
    m_cellArea[k] = area;
    m_cellCut[k] = cut;
    m_cellFill[k] = fill;
    m_cellNet[k] = net;
}

static bool GetCell(const CGrid& g, const std::vector<double>& list, int i, int j, double& value)
{
    // Set first, so a caller that ignores the result still reads 0 for a cell outside the grid or
    // beyond a short list.
    value = 0.0;
    const int c = g.Columns(), r = g.Rows();
    if (i < 0 || j < 0 || i >= c || j >= r) return false;
    const std::size_t k = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * c;
    if (k >= list.size()) return false;
    value = list[k];
    return true;
}

bool CGrid::GetCellCut(int i, int j, double& value) const
{
    return GetCell(*this, m_cellCut, i, j, value);
}

bool CGrid::GetCellFill(int i, int j, double& value) const
{
    return GetCell(*this, m_cellFill, i, j, value);
}

void CGrid::Point(double u, double v, double& x, double& y) const
{
    double dx1, dy1, dx2, dy2;
    // Each axis has its own bearing and the two offsets are simply added, so nothing here needs
    // the axes to be square to each other. With bearings 90 and 0, u = 50 and v = 100 land 50 east
    // and 100 north of the origin.
    PolarOffset(m_xBearing * kDegToRad, u, &dx1, &dy1);
    PolarOffset(m_yBearing * kDegToRad, v, &dx2, &dy2);
    x = m_originX + dx1 + dx2;
    y = m_originY + dy1 + dy2;
}

bool CGrid::GridToWorld(double a, double b, double& x, double& y) const
{
    // a and b count cells and may be fractions: with cells of 50, a = 1.5 and b = 2 become u = 75
    // and v = 100.
    Point(a * m_cellX, b * m_cellY, x, y);
    return true;
}

void CGrid::GetNodeCutFill(std::vector<double>& xs, std::vector<double>& ys,
                           std::vector<double>& diffs) const
{
    // A step of zero would keep the loops below from ever ending.
    if (m_cellX < kMinCellSize || m_cellY < kMinCellSize) return;
    if (m_nodeNatural.empty() || m_nodeDesign.empty()) return;
    // Half the X cell size serves as the start on both axes, which relies on the cells being
    // square.
    const double start = m_heightMode == kGridCenter ? m_cellX / 2.0 : 0.0;
    const int nc = NodeColumns(), nr = NodeRows();
    for (double v = start; v < m_extentY + 0.001; v += m_cellY) {
        for (double u = start; u < m_extentX + 0.001; u += m_cellX) {
            const int i = static_cast<int>(std::floor(u / m_cellX));
            const int j = static_cast<int>(std::floor(v / m_cellY));
            // The loops run to the extent, not to the last whole cell. An extent of 330 with cells
            // of 50 has 6 columns, yet u still reaches 325 in centre mode; that gives i = 6, which
            // has no node.
            if (i < 0 || j < 0 || i >= nc || j >= nr) continue;
            const std::size_t k = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nc;
            if (k >= m_nodeNatural.size() || k >= m_nodeDesign.size()) continue;
            const double n = m_nodeNatural[k], d = m_nodeDesign[k];
            if (std::fabs(n) > kNoValueLimit || std::fabs(d) > kNoValueLimit) continue;
            double x, y;
            Point(u, v, x, y);
            xs.push_back(x);
            ys.push_back(y);
            const double diff = d - n;
            // Two heights within the limit can still differ by more than it, as 6e9 and -6e9 do.
            diffs.push_back(std::fabs(diff) > kNoValueLimit ? -999.0 : diff);
        }
    }
}

// ---- streams
// -------------------------------------------------------------------------------------

std::string CGrid::StreamName(int index)
{
    return index == 0 ? std::string("gradinggrid") : "gradinggrid" + std::to_string(index);
}

std::vector<std::uint8_t> CGrid::ToBytes() const
{
    platform::ArchiveWriter w;
    w.WriteInt32(kStreamVersion);
    for (double d :
         {m_originX, m_originY, m_xBearing, m_yBearing, m_extentX, m_extentY, m_cellX, m_cellY})
        w.WriteDouble(d);
    w.WriteString(m_text1);
    w.WriteString(m_text2);
    // The lists follow the order in which the stream versions gained them: area and net from
    // version 2, cut and fill from 3, node heights from 4. Reordering them would break the
    // reader's version steps. The height mode is not stored, so the caller has to set it for the
    // node lists to be indexed rightly.
    WriteList(w, m_cellArea);
    WriteList(w, m_cellNet);
    WriteList(w, m_cellCut);
    WriteList(w, m_cellFill);
    WriteList(w, m_nodeNatural);
    WriteList(w, m_nodeDesign);
    return w.TakeData();
}

bool CGrid::FromBytes(std::span<const std::uint8_t> bytes, std::string* message)
{
    // Read into a copy so that a damaged stream leaves the grid as it was.
    CGrid g = *this;
    try {
        platform::ArchiveReader r = platform::ArchiveReader::View(bytes);
        std::int32_t version = r.ReadInt32();
        if (version < 1) throw platform::ArchiveError("unknown grid version", 0);
        // As leftover bytes are refused at the end, a higher version loads only if its layout is
        // exactly that of version 4.
        if (version > kStreamVersion) version = kStreamVersion;
        for (double* d : {&g.m_originX, &g.m_originY, &g.m_xBearing, &g.m_yBearing, &g.m_extentX,
                          &g.m_extentY, &g.m_cellX, &g.m_cellY})
            *d = r.ReadDouble();
        g.m_text1 = r.ReadString();
        g.m_text2 = r.ReadString();
        // Lists that the stream's version lacks keep what this grid held before the call, because
        // g began as a copy of it.
        if (version >= 2) {
            g.m_cellArea = ReadList(r);
            g.m_cellNet = ReadList(r);
        }
        if (version >= 3) {
            g.m_cellCut = ReadList(r);
            g.m_cellFill = ReadList(r);
        }
        if (version >= 4) {
            g.m_nodeNatural = ReadList(r);
            g.m_nodeDesign = ReadList(r);
        }
        if (!r.AtEnd()) throw platform::ArchiveError("bytes after the grid", r.Position());
    } catch (const platform::ArchiveError& e) {
        if (message) {
            char text[160];
            std::snprintf(text, sizeof text, "The grading grid is damaged (%s at byte %zu).",
                          e.what(), e.Offset());
            *message = text;
        }
        return false;
    }
    *this = std::move(g);
    return true;
}

bool CGrid::Load(int index, platform::Storage& job, std::string* message)
{
    // Cleared up front, so that a text from an earlier load cannot make a missing stream look like
    // a damaged one.
    if (message) message->clear();
    auto stream = job.OpenStream(StreamName(index));
    if (!stream) return false;
    const std::vector<std::uint8_t> bytes = ReadWholeStream(*stream);
    if (!FromBytes(bytes, message)) {
        if (message) *message = "\"" + StreamName(index) + "\": " + *message;
        return false;
    }
    return true;
}

bool CGrid::Save(int index, platform::Storage& job) const
{
    auto stream = job.CreateStream(StreamName(index));
    if (!stream) return false;
    const std::vector<std::uint8_t> bytes = ToBytes();
    return stream->Write(bytes.data(), bytes.size()) == platform::StorageError::None;
}

int ReadGridInformation(platform::Storage& job)
{
    auto stream = job.OpenStream("gridinformation");
    if (!stream) return 0;
    std::uint8_t bytes[8] = {};
    stream->Seek(0);
    // A missing or short stream and a negative count all read as no grids. The leading version
    // number is skipped without a check.
    if (stream->Read(bytes, sizeof bytes) != sizeof bytes) return 0;
    platform::ArchiveReader r = platform::ArchiveReader::View(bytes);
    r.Skip(4);
    const std::int32_t count = r.ReadInt32();
    if (count < 0) return 0;
    return count > 10000 ? 10000 : count;
}

bool WriteGridInformation(int count, platform::Storage& job)
{
    auto stream = job.CreateStream("gridinformation");
    if (!stream) return false;
    platform::ArchiveWriter w;
    w.WriteInt32(1);
    w.WriteInt32(count);
    return stream->Write(w.Data().data(), w.Size()) == platform::StorageError::None;
}

// ---- mouse editing
// -------------------------------------------------------------------------------

void CGrid::ClearDragFlags()
{
    m_movingOrigin = m_stretchingX = m_stretchingY = m_rotating = m_sizingByX = m_sizingByY = false;
}

// Works in two stages. While the grid is unselected, a press near an axis only selects it and
// returns true with no drag begun. Once it is selected, a press has to hit a handle; a miss
// returns false and leaves the grid selected.
bool CGrid::StartDrag(const GridViewTransform& view, double x, double y)
{
    if (!view.worldToScreen) return false;
    auto pixel = [&](double u, double v, double& px, double& py) {
        double wx, wy;
        Point(u, v, wx, wy);
        view.worldToScreen(wx, wy, px, py);
    };
    double ox, oy, xex, xey, yex, yey;
    pixel(0, 0, ox, oy);
    pixel(m_extentX, 0, xex, xey);
    pixel(0, m_extentY, yex, yey);
    if (!m_selected) {
        // A band 5 pixels either side of each axis line.
        for (int axis = 0; axis < 2; ++axis) {
            const double ex = axis == 0 ? xex : yex, ey = axis == 0 ? xey : yey;
            double b = PointBearing(ox, oy, ex, ey);
            if (b == kNoBearing) b = 0.0;
            double dx, dy;
            // A quarter turn from the axis gives the sideways offset. Both sides of the line are
            // used, so it does not matter that screen Y may run downwards. The first corner is
            // repeated to close the ring.
            PolarOffset(b + kPi / 2.0, 5.0, &dx, &dy);
            const double X[5] = {ox - dx, ex - dx, ex + dx, ox + dx, ox - dx};
            const double Y[5] = {oy - dy, ey - dy, ey + dy, oy + dy, oy - dy};
            if (PointInPolygon(X, Y, 5, x, y) != 0) {
                m_selected = true;
                return true;
            }
        }
        return false;
    }
    ClearDragFlags();
    double xmx, xmy, ymx, ymy;
    pixel(m_cellX, 0, xmx, xmy);
    pixel(0, m_cellY, ymx, ymy);
    // The turning handle sits midway along the X axis, on whole pixels: ends at 101.7 and 300.2
    // give (101 + 300) / 2 = 200.5, so 200.
    const double rx = std::trunc((std::trunc(ox) + std::trunc(xex)) / 2.0);
    const double ry = std::trunc((std::trunc(oy) + std::trunc(xey)) / 2.0);
    struct Handle {
        double hx, hy;
        bool* flag;
    };
    // The first hit wins, so the order settles overlaps. When the X extent equals one cell, the
    // stretch and size handles coincide and the press stretches.
    const Handle handles[] = {{ox, oy, &m_movingOrigin}, {xex, xey, &m_stretchingX},
                              {xmx, xmy, &m_sizingByX},  {yex, yey, &m_stretchingY},
                              {ymx, ymy, &m_sizingByY},  {rx, ry, &m_rotating}};
    for (const Handle& h : handles) {
        if (std::fabs(x - h.hx) <= 4.0 && std::fabs(y - h.hy) <= 4.0) {
            *h.flag = true;
            return true;
        }
    }
    return false;
}

bool CGrid::Drag(const GridViewTransform* view, double x, double y)
{
    if (!m_selected || !IsDragging() || !view || !view->screenToWorld) return false;
    double px, py;
    view->screenToWorld(x, y, px, py);
    // Stretching and sizing use only the distance from the origin, not the direction: a pointer 3
    // east and 4 north of it sets a length of 5, wherever the axis points.
    const double d = PointDistance(m_originX, m_originY, px, py);
    if (m_movingOrigin) {
        m_originX = px;
        m_originY = py;
    } else if (m_stretchingX) {
        m_extentX = d;
    } else if (m_sizingByX) {
        // Whole units; a pointer within a unit of the origin keeps the
        // size (a cell of 0 would leave the grid without cells).
        const double size = std::floor(d);
        // Both sizes change together to keep the cells square. A distance of 57.8 gives cells of
        // 57, and an extent of 300 then holds 5 whole columns.
        if (size >= kMinCellSize) m_cellX = m_cellY = size;
    } else if (m_stretchingY) {
        m_extentY = d;
    } else if (m_sizingByY) {
        if (d >= kMinCellSize) m_cellX = m_cellY = d;
    } else if (m_rotating) {
        const double b = PointBearing(m_originX, m_originY, px, py);
        if (b != kNoBearing) {
            const double nb = b * 180.0 / kPi;
            // Y turns by the same angle as X and has to go first, while the old X bearing is still
            // there. From 90 and 0, a new X bearing of 120 makes Y 30.
            m_yBearing += nb - m_xBearing;
            m_xBearing = nb;
        }
    }
    if (view->invalidate) view->invalidate();
    return true;
}

void CGrid::EndDrag()
{
    // The selection stays, so the next press can take a handle straight away.
    ClearDragFlags();
}

void CGrid::CancelDrag()
{
    // Changes already dragged in stay; only the drag and the selection end.
    ClearDragFlags();
    m_selected = false;
}

}  // namespace gridlp
