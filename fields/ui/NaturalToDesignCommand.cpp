/*
 * Asks two separate questions, one about overwriting the design heights and one about forming the
 * design surface, and acts on each Yes. The copy runs first, so a surface formed in the same run
 * is built from the new heights. Each step marks the document modified and updates its views
 * itself.
 */
#include "fields/ui/NaturalToDesignCommand.h"

#include "document/ui/BrantlowDocument.h"
#include "fields/NaturalToDesign.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/SharedDialogs.h"
#include "platform/Prompt.h"
#include "surface/SurfaceServices.h"

namespace fieldsui {

namespace {

void OnNaturalToDesign(const kit::Context& context)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (prompt.Question(fields::kOverwriteDesignHeightsId) == platform::Answer::Yes) {
        CAskQuestion ask(context.frame);
        ask.m_strQuestion = fields::kSectionsOnlyQuestion;
        ask.m_strAnswer.clear();
        // Leaving this dialog without OK does not stop the copy; the flag goes with the answer
        // text to KeepsToSections, which settles the extent.
        const bool ok = ask.DoModal() == kit::IDOK_RESULT;
        fields::NaturalToDesign(job, fields::KeepsToSections(ok, ask.m_strAnswer));
        context.document->Modify(true);
        context.document->UpdateAllViews();
    }
    if (prompt.Question(fields::kRecontourDesignId) == platform::Answer::Yes) {
        CSurfaceServices(job).FormDesignSurface();
        context.document->Modify(true);
        context.document->UpdateAllViews();
        if (auto* frame = dynamic_cast<kit::IFrameServices*>(context.frame))
            frame->UpdateSurfaceCombo();
    }
}

}  // namespace

void RegisterNaturalToDesignCommand()
{
    kit::Register(kCmdNaturalToDesign,
                  [](const kit::Context& context, int) { OnNaturalToDesign(context); });
}

}  // namespace fieldsui
