/*
 * Opens the circular sections dialog for the pivot command and supplies the clearing, refreshing
 * and number formatting that other layout commands share. Clearing gathers link identifiers while
 * the sections are being removed and deletes their points afterwards. Refreshing runs once the
 * field has its new layout, and copes with a context that lacks a document, view or frame.
 */
#include "fields/ui/SectionLayoutCommands.h"

#include <wx/textctrl.h>
#include <wx/window.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldEditing.h"
#include "fields/FieldJobPart.h"
#include "fields/SectionLayouts.h"
#include "fields/ui/CircularSectionsDialog.h"
#include "planview/LinkPoints.h"
#include "kit/ui/PlanView.h"
#include "platform/Prompt.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/ShellIds.h"

using planview::ViewConversion;

namespace fieldsui {

namespace {

// Collects the identifiers of the links deleted with the sections, so that
// their points go in one pass afterwards.
class LinkPointCollector : public fields::IFieldEditView {
public:
    explicit LinkPointCollector(const CField& field) : m_field(field) {}
    const ViewConversion& Conversion() const override { return m_conversion; }
    void DeleteLinkPoints(int link) override
    {
        // The index is turned into an identifier at once, while the link can still be looked up in
        // the field. An index out of range is ignored, and the set keeps an identifier reported
        // twice only once.
        if (link >= 0 && link < m_field.GetLinkCount()) m_ids.insert(m_field.GetLinkId(link));
    }
    std::vector<std::int32_t> Ids() const { return {m_ids.begin(), m_ids.end()}; }

private:
    const CField& m_field;
    std::set<std::int32_t> m_ids;
    ViewConversion m_conversion;
};

void OnPivotSections(const kit::Context& context)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    CField* field = fields::GetField(job);
    if (!field) return;
    CCircularSections dialog(job, *field, context.frame);
    if (dialog.ShowModal() != wxID_OK) return;
    // Reached only after OK, so a cancelled dialog neither marks the job modified nor redraws
    // anything.
    RefreshAfterLayout(context, *field);
}

}  // namespace

void RegisterSectionLayoutCommands()
{
    // The last function tells whether the command can run: there must be a document whose job has
    // a field. OnPivotSections tests the same again before it uses them.
    kit::Register(
        kCmdPivotSections, [](const kit::Context& c, int) { OnPivotSections(c); },
        [](const kit::Context& c, int) {
            return c.document && fields::GetField(c.document->GetJob()) != nullptr;
        });
}

void RemoveAllSectionsOfJob(CBrantlowDoc& job, CField& field)
{
    LinkPointCollector collector(field);
    // The removal must come before Ids is read, because the collector is filled by the calls made
    // during it.
    fields::RemoveAllSections(field, &collector);
    const std::vector<std::int32_t> ids = collector.Ids();
    if (!ids.empty()) planview::DeleteLinkPointsOf(job, ids);
}

void RefreshAfterLayout(const kit::Context& context, CField& field)
{
    if (context.document) {
        context.document->Modify(true);
        context.document->UpdateAllViews();
    }
    kit::IPlanView* view = dynamic_cast<kit::IPlanView*>(context.view);
    if (!view && context.document)
        view = dynamic_cast<kit::IPlanView*>(context.document->GetFirstView());
    if (view) view->InvalidateScene();
    // Without a frame the pane is null, the cast below gives null too, and the pane update is
    // skipped.
    wxWindow* pane =
        context.frame ? wxWindow::FindWindowById(kit::kFieldPane, context.frame) : nullptr;
    if (auto* fieldPane = dynamic_cast<kit::IFieldPane*>(pane))
        fieldPane->SetField(&field, field.GetCurrentSection());
}

std::string FormatNumber(double value)
{
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that round-trips, so 120.0 becomes
    // "120" and 0.1 becomes "0.1". A double needs at most 24 characters this way, so 64 are
    // enough. No closing zero is written, hence the string is built from the end pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace fieldsui
