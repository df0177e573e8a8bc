// The plan view's grading grids as its mouse tools edit them: each entry of
// the view's grid list carries its CGrid (made from the entry's layout when
// it has none yet), which takes the press, the moves and the release; the
// layout a drag leaves is copied back into the entry, which is what the job
// saves. No wx: the engine tests drag real grids with it.
#pragma once

#include <memory>

#include "gridlp/GradingGrid.h"
#include "planview/PlanToolServices.h"
#include "planview/PlanViewProfile.h"
#include "planview/ScreenConversions.h"

namespace gridlp {

class CGridToolAdapter : public planview::IToolGrids {
public:
    CGridToolAdapter(CPlanGridList& grids, const planview::ViewConversion& conversion)
        : m_grids(grids), m_conversion(conversion)
    {
        m_view.worldToScreen = [this](double wx, double wy, double& px, double& py) {
            const auto dip = m_conversion.transform.TransformPointD(wx, wy);
            const double s = m_conversion.dpiScale > 0 ? m_conversion.dpiScale : 1.0;
            px = dip.x * s;
            py = dip.y * s;
        };
        m_view.screenToWorld = [this](double px, double py, double& wx, double& wy) {
            const planview::WorldPoint w =
                m_conversion.PixelPointToWorld(static_cast<float>(px), static_cast<float>(py));
            wx = w.x;
            wy = w.y;
        };
    }

    // The grid of a list entry.
    static gridlp::CGrid& GridOf(CPlanGrid& entry)
    {
        if (!entry.object) {
            auto grid = std::make_shared<gridlp::CGrid>();
            grid->m_originX = entry.originX;
            grid->m_originY = entry.originY;
            grid->m_xBearing = entry.xBearing;
            grid->m_yBearing = entry.yBearing;
            grid->m_extentX = entry.extentX;
            grid->m_extentY = entry.extentY;
            grid->m_cellX = entry.cellX;
            grid->m_cellY = entry.cellY;
            entry.object = grid;
        }
        return *static_cast<gridlp::CGrid*>(entry.object.get());
    }

    int StartDrag(int x, int y) override
    {
        int started = 0;
        for (int i = 0; i < m_grids.GetCount(); ++i)
            if (GridOf(m_grids.GetAt(i)).StartDrag(m_view, x, y)) ++started;
        return started;
    }
    bool Drag(int x, int y) override
    {
        bool moved = false;
        for (int i = 0; i < m_grids.GetCount(); ++i) {
            CPlanGrid& entry = m_grids.GetAt(i);
            if (GridOf(entry).Drag(&m_view, x, y)) {
                Sync(entry);
                moved = true;
            }
        }
        return moved;
    }
    void EndDrag() override
    {
        for (int i = 0; i < m_grids.GetCount(); ++i) {
            CPlanGrid& entry = m_grids.GetAt(i);
            gridlp::CGrid& grid = GridOf(entry);
            const bool dragging = grid.IsDragging();
            grid.EndDrag();
            if (dragging) Sync(entry);
        }
    }
    void CancelDrag() override
    {
        for (int i = 0; i < m_grids.GetCount(); ++i) GridOf(m_grids.GetAt(i)).CancelDrag();
    }

private:
    static void Sync(CPlanGrid& entry)
    {
        const gridlp::CGrid& g = GridOf(entry);
        entry.originX = g.m_originX;
        entry.originY = g.m_originY;
        entry.xBearing = g.m_xBearing;
        entry.yBearing = g.m_yBearing;
        entry.extentX = g.m_extentX;
        entry.extentY = g.m_extentY;
        entry.cellX = g.m_cellX;
        entry.cellY = g.m_cellY;
    }

    CPlanGridList& m_grids;
    const planview::ViewConversion& m_conversion;
    gridlp::GridViewTransform m_view;
};

}  // namespace gridlp
