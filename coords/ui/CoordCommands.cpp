/*
 * Connects the coordinate dialogs to their command numbers. RegisterCoordCommands pairs each
 * handler with HasJobStorage as its condition. A handler gives up without a document, otherwise
 * runs its dialog modally on the open job. What follows OK depends on what the dialog changed:
 * moved positions need a refreshed model and a new zoom, while georeference settings only mark the
 * job as modified.
 */
#include "coords/ui/CoordCommands.h"

#include <wx/event.h>
#include <wx/window.h>

#include "coords/JobConversionSteps.h"
#include "coords/ui/GeoidDlg.h"
#include "coords/ui/InsertLatLong.h"
#include "coords/ui/LocalToUTMLS.h"
#include "coords/ui/MasterBenchDlgs.h"
#include "coords/ui/StatePlaneToUTM.h"
#include "coords/ui/Transform3DDlg.h"
#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "document/ui/BrantlowDocument.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"

using coordsui::kCommand3DTransformation;
using coordsui::kCommandGeoid;
using coordsui::kCommandInsertLatLong;
using coordsui::kCommandLocalToUtm;
using coordsui::kCommandLocalToUtmLS;
using coordsui::kCommandStatePlaneToUtm;
using coordsui::kCommandTrimbleToUtm;
using coordsui::kCommandUtmToLocal;
using kit::IDOK_RESULT;

namespace {

constexpr int kCommandZoomExtents = 32801;

// A whole-job conversion dialog: after OK the surface model takes the new
// positions and the views zoom to the job's new extents.
template <class Dialog>
void RunConversion(const kit::Context& context, int)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    Dialog dialog(&job, context.frame);
    if (dialog.DoModal() != IDOK_RESULT) return;
    // The model is refreshed before the views are told, so that they find the new positions in
    // place.
    coords::RefreshWorkingModel(job);
    document::NotifyViewsImported(job);
}

void RunGeoid(const kit::Context& context, int)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    CGeoidDlg dialog(job.GetJobStorage(), context.frame);
    // The dialog has already written the settings to the storage when it answers OK. No positions
    // move, so neither model nor views are touched.
    if (dialog.DoModal() == IDOK_RESULT) job.SetModifiedFlag(true);
}

void RunStatePlaneToUtm(const kit::Context& context, int)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    CStatePlaneToUTM dialog(&job, context.frame);
    if (dialog.DoModal() != IDOK_RESULT) return;
    coords::RefreshWorkingModel(job);
    // With a frame, the zoom goes through its menu command. wxPostEvent queues a copy, so the
    // local event may go out of scope, and the zoom runs after this handler has returned.
    if (context.frame) {
        wxCommandEvent zoom(wxEVT_MENU, kCommandZoomExtents);
        wxPostEvent(context.frame, zoom);
    } else {
        document::NotifyViewsImported(job);
    }
}

void RunInsertLatLong(const kit::Context& context, int)
{
    if (!context.document) return;
    CInsertLatLong dialog(&context.document->GetJob(), context.frame);
    // The result is not used: nothing here is refreshed or marked after the dialog closes.
    dialog.DoModal();
}

// The conversions work on the job's storage; a document without one (a job
// that could not be opened) offers none of them.
bool HasJobStorage(const kit::Context& context, int)
{
    // The document is tested first, so a context without one answers false instead of being
    // dereferenced.
    return context.document && context.document->GetJob().HasJobStorage();
}

}  // namespace

void coordsui::RegisterCoordCommands()
{
    using kit::Needs;
    kit::Register(kCommandGeoid, RunGeoid, HasJobStorage, Needs::Job);
    // RunConversion is instantiated once per dialog class. A class used here needs a constructor
    // taking the job and a parent window, and a DoModal that answers IDOK_RESULT on success.
    kit::Register(kCommandLocalToUtm, RunConversion<CLocalToUTm>, HasJobStorage, Needs::Job);
    kit::Register(kCommandUtmToLocal, RunConversion<CUtmToLocal>, HasJobStorage, Needs::Job);
    kit::Register(kCommandTrimbleToUtm, RunConversion<CTrimbleToUTm>, HasJobStorage, Needs::Job);
    kit::Register(kCommandLocalToUtmLS, RunConversion<CLocalToUTMLS>, HasJobStorage, Needs::Job);
    kit::Register(kCommand3DTransformation, RunConversion<C3DTransformation>, HasJobStorage,
                  Needs::Job);
    kit::Register(kCommandStatePlaneToUtm, RunStatePlaneToUtm, HasJobStorage, Needs::Job);
    kit::Register(kCommandInsertLatLong, RunInsertLatLong, HasJobStorage, Needs::Job);
}
