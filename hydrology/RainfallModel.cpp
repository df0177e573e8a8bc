/*
 * Lays water on a raster of ground cells and moves it downhill pass by pass, first raining on the
 * inner cells and then letting each hand water to lower neighbours. A pass runs on a worker or on
 * the caller's thread, and both paths end in the same two-stage sweep. No lock guards the cells,
 * the rain rate or the largest depth: joining the pass before touching them is what keeps the
 * threads apart. The run's tick polls for a finished pass, compares the volume before and after
 * it, and then starts another or ends.
 */
#include "hydrology/RainfallModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "planview/TempLines.h"
#include "surface/FormTri.h"

namespace hydrology {

CRainfallModel::~CRainfallModel()
{
    WaitForPass();
}

bool CRainfallModel::IsPassRunning() const
{
    return m_pass.valid() && m_pass.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void CRainfallModel::WaitForPass() const
{
    // get() rather than wait(), because it also empties the future: a second call then finds it
    // invalid and returns at once. An exception thrown in the pass comes out here.
    if (m_pass.valid()) m_pass.get();
}

bool CRainfallModel::BuildGrid(const ModelExtents& box, const HeightFunction& height, int gridCount,
                               std::uint32_t waterColour)
{
    WaitForPass();
    m_gridCount = gridCount;
    m_waterColour = waterColour;
    m_cells.clear();
    m_maxDepth = 0;
    RasterGeometry g;
    if (!LayRaster(box, gridCount, g)) {
        // The old cells are already gone, so the old geometry must go too; its row and column
        // counts would send later loops into an empty vector.
        m_geometry = RasterGeometry{};
        return false;
    }
    m_geometry = g;
    m_cells.resize(static_cast<size_t>(g.rows) * static_cast<size_t>(g.columns));
    for (int c = 0; c < g.columns; ++c)
        for (int r = 0; r < g.rows; ++r) {
            CellRS& cell = At(r, c);
            cell.row = r;
            cell.col = c;
            cell.z = SampleHeight(height, g.CentreX(c), g.CentreY(r));
            // Border cells get this water as well. No pass rains on them or drains them, so they
            // keep it plus whatever flows in, and their level counts when inner cells look for
            // lower neighbours.
            cell.depth = cell.startDepth = 0.01;
            cell.inflow = cell.outflow = 0;
        }
    return true;
}

bool CRainfallModel::BuildGrid(FormTri& model, int gridCount, std::uint32_t waterColour)
{
    return BuildGrid(TriangleExtents(model), SurfaceHeights(model), gridCount, waterColour);
}

bool CRainfallModel::StartPass(int rainRate)
{
    if (IsPassRunning()) return false;
    // Does not block here, since the pass has finished; it collects the old result before m_rain,
    // which the worker reads, is changed.
    WaitForPass();
    m_rain = rainRate;
    // The async policy matters: a deferred task would never report ready to the zero-second poll,
    // so IsPassRunning would stay true.
    m_pass = std::async(std::launch::async, [this] { RunPass(); });
    return true;
}

void CRainfallModel::RunPassNow(int rainRate)
{
    WaitForPass();
    m_rain = rainRate;
    RunPass();
}

void CRainfallModel::RunPass()
{
    m_maxDepth = 0;
    const int cols = m_geometry.columns, rows = m_geometry.rows;
    // Stage 1: rain on every inner cell; cells off the surface lose their water.
    for (int c = 1; c < cols - 1; ++c)
        for (int r = 1; r < rows - 1; ++r) {
            CellRS& cell = At(r, c);
            if (cell.z < -990) {
                cell.startDepth = 0;
                cell.depth = 0;
            }
            m_maxDepth = std::max(m_maxDepth, cell.depth);
            cell.inflow = cell.outflow = 0;
            // Rate 100 adds 0.0005 and rate 40 adds 0.0002. At rate 10 a dry cell gets 0.00005,
            // which the next line sets back to 0, so it stays dry.
            if (m_rain > 0) cell.depth += m_rain / 100.0 * 0.0005;
            if (cell.depth < 0.0001) cell.depth = 0;
        }
    // Stage 2: flow to the lower neighbours, in place: west, east, north,
    // south, south-west, south-east, north-west, north-east.
    static constexpr int kRow[8] = {0, 0, 1, -1, -1, -1, 1, 1};
    static constexpr int kCol[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
    // Working in place means that cells later in the sweep already see water moved by earlier
    // ones, so water can cross several cells in one pass. Leaving out the border keeps all eight
    // neighbour indices inside the raster.
    for (int c = 1; c < cols - 1; ++c)
        for (int r = 1; r < rows - 1; ++r) {
            CellRS& cell = At(r, c);
            cell.startDepth = cell.depth;
            if (cell.depth < 0.0001) continue;
            double d[8];
            double total = 0;
            int lower = 0;
            const double level = cell.z + cell.depth;
            for (int k = 0; k < 8; ++k) {
                const CellRS& n = At(r + kRow[k], c + kCol[k]);
                d[k] = std::min(level - (n.z + n.depth), 0.1);
                if (d[k] > 0) {
                    total += d[k];
                    ++lower;
                }
            }
            if (lower == 0) continue;
            if (total > 0.001) {
                // Shrinks the offers so that together they do not exceed the cell's water. With
                // depth 0.05 and differences 0.1 and 0.06, the total is 0.16, the scale 0.3125 and
                // the offers 0.03125 and 0.01875.
                const double scale = std::min(total, cell.depth) / total;
                for (double& v : d)
                    if (v > 0) v *= scale;
            }
            for (int k = 0; k < 8; ++k) {
                if (!(d[k] > 0)) continue;
                // Each offer is divided again by the number of lower neighbours: the two offers
                // above become 0.015625 and 0.009375, so half the water stays for later passes.
                const double m = d[k] / lower;
                CellRS& n = At(r + kRow[k], c + kCol[k]);
                n.depth += m;
                n.inflow += m;
                cell.depth -= m;
                cell.outflow -= m;
            }
        }
}

double CRainfallModel::GetWaterVolume() const
{
    WaitForPass();
    const int cols = m_geometry.columns, rows = m_geometry.rows;
    const double area = m_geometry.size * m_geometry.size;
    double volume = 0;
    for (int c = 1; c < cols - 1; ++c)
        for (int r = 1; r < rows - 1; ++r) {
            const CellRS& cell = m_cells[static_cast<size_t>(r) * static_cast<size_t>(cols) +
                                         static_cast<size_t>(c)];
            // The limit lies just above 0.0005, the most rain one pass can add, so a cell holding
            // only that does not count.
            if (cell.depth > 0.00051) volume += cell.depth * area;
        }
    return volume;
}

double CRainfallModel::GetMaxDepth() const
{
    WaitForPass();
    return m_maxDepth;
}

void CRainfallModel::Draw(CTempLines& lines) const
{
    WaitForPass();
    lines.Clear();
    const RasterGeometry& g = m_geometry;
    auto at = [&](int r, int c) -> const CellRS& {
        return m_cells[static_cast<size_t>(r) * static_cast<size_t>(g.columns) +
                       static_cast<size_t>(c)];
    };
    // Inflow is already part of depth when it arrives; adding it again keeps a cell visible that
    // passed its water on within the same pass.
    auto wet = [](const CellRS& cell) {
        return cell.z >= -100 && cell.depth + cell.inflow >= 0.0005;
    };
    // Shaded by depth against the deepest wet cell (at least 1 cm): a cell
    // at full colour holds the deepest water, shallow run-off is a tint, so
    // that where water gathers shows (a single shade from 1 cm on would
    // paint the whole field alike).
    double deepest = kFullShadeDepth;
    for (int c = 1; c < g.columns - 1; ++c)
        for (int r = 1; r < g.rows - 1; ++r)
            if (wet(at(r, c))) deepest = std::max(deepest, at(r, c).depth);
    for (int c = 1; c < g.columns - 1; ++c)
        for (int r = 1; r < g.rows - 1; ++r) {
            const CellRS& cell = at(r, c);
            if (!wet(cell)) continue;
            const double share = std::clamp(cell.depth / deepest, 0.0, 1.0);
            // With the deepest cell at 0.04, a depth of 0.01 is a share of 0.25 and gives 0.15 +
            // 0.85 x 0.25 = 0.3625.
            const float opacity = static_cast<float>(kShallowShade + (1 - kShallowShade) * share);
            // The cell's own square.
            const double x = g.originX + c * g.size, y = g.originY + r * g.size;
            lines.Add(x, y, x + g.size, y + g.size, m_waterColour, opacity, 0, 1,
                      CTempLines::kFilledRect);
        }
}

CRainfallRun::Next CRainfallRun::Tick(CRainfallModel& model, int rainRate, const Report& report)
{
    if (m_passPending) {
        // A pass still under way: this tick waits for the next one.
        if (model.IsPassRunning()) return Next::Pass;
        m_passPending = false;
        ++m_passes;
        const double after = model.GetWaterVolume();
        if (report.passDone) report.passDone(m_volumeBefore, m_passes, model.GetMaxDepth());
        if (std::fabs(m_volumeBefore - after) < 1e-6) {
            m_running = false;
            return Next::End;
        }
        // Returns with no pass pending, so the tick after the repaint goes straight to starting
        // the next one.
        if (m_passes % 10 == 0) return Next::Repaint;
    }
    // Stop takes effect only here, so a pass under way when it is called is still joined and
    // reported.
    if (!m_running) return Next::End;
    m_volumeBefore = model.GetWaterVolume();
    if (m_volumeBefore < 1) {
        m_running = false;
        return Next::End;
    }
    // Cannot be refused: reading the volume just above has joined any earlier pass.
    model.StartPass(rainRate);
    m_passPending = true;
    return Next::Pass;
}

}  // namespace hydrology
