// The rainfall flow simulation: rain falls on a raster laid over the
// current surface and runs off it. In every pass each inner cell receives
// rain and hands water to its lower neighbours in proportion to the
// difference of water level (capped at 0.1 a neighbour). Border cells are
// never updated, so what reaches them has left the surface; cells off the
// surface are sinks.
//
// A pass runs on a worker thread. The model keeps the pass's future and
// waits for it before anything else touches the cells: a rebuild, a
// reading (volume, largest depth, the cells), the drawing and the model's
// end. Only one pass runs at a time.
//
// CRainfallRun is the driver the plan view's timers follow: it says after
// each tick whether to run the next pass, repaint first, or stop.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <vector>

#include "hydrology/HydrologyRaster.h"

class CTempLines;

namespace hydrology {

class CRainfallModel {
public:
    struct CellRS {
        int row = 0, col = 0;
        double z = 0;  // ground height; kUndefinedCell off the surface
        double depth = 0;
        double startDepth = 0;  // depth when the pass reached the cell
        double inflow = 0;      // received in the current pass
        double outflow = 0;     // given in the current pass (negative)
    };

    CRainfallModel() = default;
    ~CRainfallModel();
    CRainfallModel(const CRainfallModel&) = delete;
    CRainfallModel& operator=(const CRainfallModel&) = delete;

    // A new raster (the pass under way finished first): every cell starts
    // with 0.01 of water. False, the raster emptied, when no raster can be
    // laid (LayRaster); RasterRefusal says why.
    bool BuildGrid(const ModelExtents& box, const HeightFunction& height, int gridCount,
                   std::uint32_t waterColour);
    bool BuildGrid(FormTri& model, int gridCount, std::uint32_t waterColour);

    // Starts one pass with the rainfall intensity (0..100) on the worker;
    // false, nothing started, while the previous pass still runs.
    bool StartPass(int rainRate);
    // Whether a started pass has not finished yet.
    bool IsPassRunning() const;
    // Waits for the pass under way, if any.
    void WaitForPass() const;
    // One pass on the calling thread (after waiting for the worker).
    void RunPassNow(int rainRate);

    // Water on the inner cells deeper than 0.00051: depth x size^2.
    double GetWaterVolume() const;
    // The largest depth among the inner cells at the start of the last pass.
    double GetMaxDepth() const;
    // The wet inner cells (depth and inflow at least 0.0005) as their
    // squares filled in the water colour, from a tint (kShallowShade) for
    // the shallowest to full colour for the deepest wet cell, or for 1 cm
    // (kFullShadeDepth) while no cell is deeper.
    void Draw(CTempLines& lines) const;
    static constexpr double kFullShadeDepth = 0.01;
    static constexpr double kShallowShade = 0.15;

    // The cells as the last finished pass left them (row by row).
    const std::vector<CellRS>& Cells() const
    {
        WaitForPass();
        return m_cells;
    }
    const RasterGeometry& Geometry() const { return m_geometry; }
    int GetGridCount() const { return m_gridCount; }
    std::uint32_t GetWaterColour() const { return m_waterColour; }

private:
    void RunPass();
    CellRS& At(int row, int col)
    {
        return m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_geometry.columns) +
                       static_cast<size_t>(col)];
    }

    std::vector<CellRS> m_cells;
    RasterGeometry m_geometry;
    int m_gridCount = 0;
    std::uint32_t m_waterColour = 0xFF0000;
    int m_rain = 0;
    double m_maxDepth = 0;
    mutable std::future<void> m_pass;
};

// The run: what the plan view's pass timer does at each tick, as a state
// the view keeps with the model. Every reading is of a finished pass: the
// volume before a pass is read before it starts, the one after it once it
// has been joined, and the run ends when a pass changed the volume by less
// than 1e-6, when the volume before a pass is below 1, or at the first tick
// after Stop.
class CRainfallRun {
public:
    enum class Next {
        Pass,     // start the pass timer again
        Repaint,  // draw the water and the chart, then the pass timer
        End,      // the run is over
    };
    // What the run tells the Rainfall pane after each pass: the volume before
    // it, the passes so far and the largest depth.
    struct Report {
        std::function<void(double volume, int passes, double maxDepth)> passDone;
    };

    void Start()
    {
        m_running = true;
        m_passes = 0;
        m_passPending = false;
    }
    void Stop() { m_running = false; }
    bool IsRunning() const { return m_running; }
    int GetPassCount() const { return m_passes; }

    // One tick of the pass timer with the rain rate of the moment.
    Next Tick(CRainfallModel& model, int rainRate, const Report& report);

private:
    bool m_running = false;
    bool m_passPending = false;
    int m_passes = 0;
    double m_volumeBefore = 0;
};

}  // namespace hydrology
