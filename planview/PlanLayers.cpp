/*
 * Keeps one painter per plan layer in a table shared by the whole program and indexed by the
 * enumerator's number. Slot 0 stands for an invalid layer and is never filled.
 */
#include "planview/PlanLayers.h"

#include <array>

namespace planview {

namespace {

std::array<LayerPainter, kPlanLayerCount + 1>& Painters()
{
    static std::array<LayerPainter, kPlanLayerCount + 1> painters;
    return painters;
}

int Slot(PlanLayer layer)
{
    int i = static_cast<int>(layer);
    return (i >= 1 && i <= kPlanLayerCount) ? i : 0;
}

}  // namespace

void RegisterLayerPainter(PlanLayer layer, LayerPainter painter)
{
    // Slot answers 0 outside 1 to 18, so such a registration is dropped silently.
    if (int i = Slot(layer)) Painters()[i] = std::move(painter);
}

bool HasLayerPainter(PlanLayer layer)
{
    int i = Slot(layer);
    return i && static_cast<bool>(Painters()[i]);
}

bool PaintLayer(PlanLayer layer, PlanLayerContext& context)
{
    int i = Slot(layer);
    if (!i || !Painters()[i]) return false;
    Painters()[i](context);
    return true;
}

}  // namespace planview
