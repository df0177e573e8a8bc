/*
 * Lays a block of rectangular sections into the job's field, along the axes of the plan view's
 * first grid. The handler takes origin and bearings from that grid, and sizes, gaps and grades
 * from a modal dialog, then weighs the result against the field's limits before it changes the
 * job. Removing the old sections, if asked for, comes after that check and before the new bays are
 * added. Registration ties the handler to its command id and to a test for an open document with a
 * field.
 */
#include "gridlp/ui/BaysCommands.h"

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/SectionLayouts.h"
#include "fields/ui/InsertSectionsDialog.h"
#include "fields/ui/SectionLayoutCommands.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/ui/GridHooks.h"
#include "kit/ui/PlanView.h"
#include "platform/Prompt.h"
#include "kit/ui/CommandRegistry.h"

using kit::PlanViewOf;

namespace gridlpui {

namespace {

void OnInsertParallelSections(const kit::Context& context)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    CField* field = fields::GetField(job);
    if (!field) return;
    // The bays follow the first grid's axes: without one there is nothing to lay them along.
    kit::IPlanView* view = PlanViewOf(context);
    if (!view || view->GetGridList().GetCount() == 0) {
        platform::CurrentPrompt().Message(gridlpui::kNoGrid);
        return;
    }

    fieldsui::CInsertSections dialog(context.frame);
    if (dialog.ShowModal() != wxID_OK) return;

    // The grid may have gone while the dialog was open.
    if (view->GetGridList().GetCount() == 0) {
        platform::CurrentPrompt().Message(gridlpui::kNoGrid);
        return;
    }
    // Read after the dialog closes, so the frame takes the grid as it is at that moment and not as
    // it was when the command began.
    const gridlp::CGrid& grid = gridlp::GridOf(view->GetGridList().GetAt(0));
    fields::BaysFrame frame;
    frame.originX = grid.m_originX;
    frame.originY = grid.m_originY;
    frame.bearing1 = grid.m_xBearing;
    frame.bearing2 = grid.m_yBearing;

    fields::BaysRequest request;
    request.rows = dialog.m_rows;
    request.columns = dialog.m_columns;
    // Lengths and column grades go with the column count, heights and row grades with the row
    // count; a swap would mismatch the lists whenever the two counts differ.
    request.lengths = fields::BayList(dialog.m_lengths, dialog.m_columns);
    request.heights = fields::BayList(dialog.m_heights, dialog.m_rows);
    request.columnGrades = fields::BayList(dialog.m_gradesX, dialog.m_columns, CField::kNoValue);
    request.rowGrades = fields::BayList(dialog.m_gradesY, dialog.m_rows, CField::kNoValue);
    request.columnGap = dialog.m_columnDistance;
    request.rowGap = dialog.m_rowDistance;
    request.cutFill = dialog.m_cutFill;

    // Checked before anything goes, so that a refusal leaves the field as it was.
    const fields::BaysLayout layout = fields::LayoutOfGaps(request.columnGap, request.rowGap);
    const bool clearing = dialog.m_deleteExisting;
    // Old vertices count only when they stay: with 100 in the field and 40 to come, the sum is 140
    // when adding and 40 when clearing. Links are summed in the same way.
    const long long vertices =
        (clearing ? 0 : field->GetVertexCount()) +
        static_cast<long long>(fields::BaysVertexCount(layout, request.rows, request.columns));
    const long long links =
        (clearing ? 0 : field->GetLinkCount()) +
        static_cast<long long>(fields::BaysLinkCount(layout, request.rows, request.columns));
    if (vertices > CField::kMaxVertices || links > CField::kMaxLinks) {
        platform::CurrentPrompt().Message(gridlpui::kTooMany);
        return;
    }
    if (clearing) fieldsui::RemoveAllSectionsOfJob(job, *field);
    fields::AddBays(*field, frame, request);
    field->SetSectionDefaults();
    fieldsui::RefreshAfterLayout(context, *field);
}

}  // namespace

void RegisterBaysCommand()
{
    kit::Register(
        kCmdInsertParallelSections, [](const kit::Context& c, int) { OnInsertParallelSections(c); },
        [](const kit::Context& c, int) {
            // A missing grid does not disable the command; the handler answers it with a message
            // instead.
            return c.document && fields::GetField(c.document->GetJob()) != nullptr;
        });
}

}  // namespace gridlpui
