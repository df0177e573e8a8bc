/*
 * Ties entries of the plan view's grid list to CGrid objects and moves eight layout numbers
 * between the two. Loading goes from the stream to the grid and then to the entry. Saving lays the
 * entry's layout over the grid's other contents, so an edited grid must be synced into its entry
 * first or the edit is not written.
 */
#include "gridlp/ui/GridHooks.h"

#include <memory>
#include <string>

#include "gridlp/GradingGrid.h"
#include "planview/PlanViewProfile.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace gridlp {

namespace {

CGrid FromLayout(const CPlanGrid& e)
{
    CGrid g;
    g.m_originX = e.originX;
    g.m_originY = e.originY;
    g.m_xBearing = e.xBearing;
    g.m_yBearing = e.yBearing;
    g.m_extentX = e.extentX;
    g.m_extentY = e.extentY;
    g.m_cellX = e.cellX;
    g.m_cellY = e.cellY;
    return g;
}

}  // namespace

CGrid& GridOf(CPlanGrid& entry)
{
    if (!entry.object) entry.object = std::make_shared<CGrid>(FromLayout(entry));
    // The cast holds only while nothing but a CGrid is ever stored in object.
    return *static_cast<CGrid*>(entry.object.get());
}

void SyncPlanGrid(CPlanGrid& entry)
{
    const CGrid& g = GridOf(entry);
    entry.originX = g.m_originX;
    entry.originY = g.m_originY;
    entry.xBearing = g.m_xBearing;
    entry.yBearing = g.m_yBearing;
    entry.extentX = g.m_extentX;
    entry.extentY = g.m_extentY;
    entry.cellX = g.m_cellX;
    entry.cellY = g.m_cellY;
}

void InstallGridListHooks()
{
    CPlanGridList::SetHooks(
        [](platform::Storage& job, int index, CPlanGrid& entry) {
            // Loaded into a separate grid, so a failed load leaves the entry's layout and object
            // alone.
            auto grid = std::make_shared<CGrid>(FromLayout(entry));
            std::string message;
            if (!grid->Load(index, job, &message)) {
                // A damaged grid is left out (the default takes its place,
                // the stored bytes stay) and said so; a missing one is simply
                // not there.
                if (!message.empty()) platform::CurrentPrompt().Message(message);
                // The stream's presence separates a damaged grid from one never stored.
                entry.damaged = job.HasElement(CGrid::StreamName(index));
                return false;
            }
            entry.object = grid;
            // Must follow the assignment above: without an object, SyncPlanGrid would build a grid
            // from the old layout and copy that back.
            SyncPlanGrid(entry);
            return true;
        },
        [](platform::Storage& job, int index, const CPlanGrid& entry) {
            // The entry's layout holds; the grid supplies its texts and values.
            CGrid grid = FromLayout(entry);
            if (entry.object) {
                const CGrid& held = *static_cast<const CGrid*>(entry.object.get());
                // Works on a copy, so saving never alters the held grid. With originX 100 in the
                // entry and 90 in the grid, 100 is written.
                CGrid values = held;
                values.m_originX = grid.m_originX;
                values.m_originY = grid.m_originY;
                values.m_xBearing = grid.m_xBearing;
                values.m_yBearing = grid.m_yBearing;
                values.m_extentX = grid.m_extentX;
                values.m_extentY = grid.m_extentY;
                values.m_cellX = grid.m_cellX;
                values.m_cellY = grid.m_cellY;
                grid = values;
            }
            if (grid.Save(index, job)) return true;
            platform::CurrentPrompt().Message("The grading grid \"" + CGrid::StreamName(index) +
                                              "\" could not be written to the job.");
            return false;
        });
}

}  // namespace gridlp
