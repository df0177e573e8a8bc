/*
 * Connects the import commands to the document: a command gets its file, runs the import dialog or
 * the guidance reader on the document's job, and then goes on to follow-up steps such as surfaces.
 * A pending file is used before the user is asked for one, and taking its path clears it, so the
 * next command asks again. Registration sets up the readers first, because the format commands are
 * made only for formats that have one.
 */
#include "import/ui/ImportCommands.h"

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/filedlg.h>

#include "document/CalcMsg.h"
#include "import/GuidanceImport.h"
#include "import/ImportCommands.h"
#include "document/ui/BrantlowDocument.h"
#include "document/ui/DocumentHooks.h"
#include "import/ImportReader.h"
#include "import/ui/ImportDialog.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"
#include "import/PendingImport.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/WxText.h"

namespace importui {

namespace {

using kit::W;

// Falls back to the application's top window, and to null when there is no wx application, so
// callers must accept a null frame.
wxWindow* FrameOf(wxWindow* given)
{
    return given ? given : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

// The pending foreign file, taken (and cleared) by whichever import runs next.
bool TakePendingPath(std::string& path)
{
    CPendingImport* pending = kit::GetPendingImport();
    // A missing pending object and an empty path both mean that nothing waits; the caller's path
    // is then left unchanged.
    if (!pending || pending->path.empty()) return false;
    path = pending->path;
    pending->path.clear();
    return true;
}

import::TailServices Services(wxWindow* frame,
                              CBrantlowDocument& doc){import::TailServices services;
// The callback holds doc by reference and frame as a plain pointer, so both must outlive the
// services returned here.
services.autoSurfaces = [frame, &doc] {
    wxView* view = doc.GetFirstView();
    // A command context needs a view, so a document without one gets no surfaces.
    if (!view) return false;
    kit::Context context{frame, &doc, view};
    kit::Run(import::kCommandAutocreateSurfaces, context);
    if (frame) {
        // The zoom is posted, not run: it waits in the event queue until control is back in the
        // event loop, after the surface command has returned.
        wxCommandEvent zoom(wxEVT_MENU, import::kCommandZoomExtents);
        wxPostEvent(frame, zoom);
    }
    return true;
};
return services;
}  // namespace

void GeneralImport(wxWindow* frame, CBrantlowDocument& doc)
{
    // No reader flag or path is preset here, unlike in RunFormatCommand. The dialog object has to
    // live until the tail below has its m_Codes.
    CImportDialog dialog(&doc.GetJob(), frame);
    dialog.DoModal();
    import::RunGeneralImportTail(doc.GetJob(), dialog.m_Codes, platform::CurrentPrompt(),
                                 Services(frame, doc));
}

void CroplaneMulti(wxWindow* frame, CBrantlowDocument& doc)
{
    std::vector<std::string> paths;
    std::string pending;
    // A pending file becomes the only path and the chooser is not shown.
    if (TakePendingPath(pending)) {
        paths.push_back(pending);
    } else if (!import::ChooseGuidanceFiles(paths)) {
        return;
    }
    CBrantlowDoc& job = doc.GetJob();
    platform::Prompt& prompt = platform::CurrentPrompt();
    platform::NullProgress progress;
    const import::GuidanceResult result = import::ImportGuidanceFiles(job, paths, prompt, progress);
    // An import that did not complete stops here, with no summary, surface offer or georeference.
    if (!result.completed) return;
    const std::string summary = import::GuidanceSummaryText(result);
    if (!summary.empty()) prompt.Message(summary);
    // The views are told before the georeference is written, because a failure there returns early
    // while the imported data is already in the job.
    document::NotifyViewsImported(job);
    import::OfferAutoSurfaces(prompt, Services(frame, doc));
    // largeNorthing alone selects the zone named below: true reports zone 15 north, false zone 55
    // south. A failed write returns first, so no zone is announced for it.
    if (!import::WriteGuidanceGeoreference(job, result.largeNorthing)) {
        prompt.Message("The georeference of the job could not be written.");
        return;
    }
    // The files do not name their zone: say which one the job now has.
    if (auto* main = dynamic_cast<kit::IFrameServices*>(frame))
        main->AddMessage(result.largeNorthing ? "Georeference set to UTM WGS84 zone 15, northern "
                                                "hemisphere (the guidance files name no zone)."
                                              : "Georeference set to UTM WGS84 zone 55, southern "
                                                "hemisphere (the guidance files name no zone).");
}

}  // namespace importui

std::string NoPointsText(const std::string& path)
{
    return "No points were imported from " + path + ".";
}

import::TailServices TailServicesFor(wxWindow* frame,
                                     CBrantlowDocument& doc){return Services(frame, doc);
}

bool ChooseImportPath(wxWindow* frame, const char* initialName, const char* filter,
                      std::string& path)
{
    // A pending file answers without a dialog, so the filter is not applied to it. False means the
    // user cancelled, with path unchanged.
    if (TakePendingPath(path)) return true;
    wxFileDialog dialog(frame, "Open", "", initialName, W(import::WxFilter(filter)),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return false;
    path = std::string(dialog.GetPath().utf8_str());
    return true;
}

void RunFormatCommand(int id, wxWindow* given, CBrantlowDocument& doc)
{
    const import::ImportCommandInfo* info = import::FindImportCommand(id);
    // Leaves quietly for an id that is not in the table and for a row with a negative flag, which
    // must not reach the cast to ReaderFlag below.
    if (!info || info->readerFlag < 0) return;
    wxWindow* frame = FrameOf(given);
    std::string path;
    if (!ChooseImportPath(frame, info->initialName, info->filter, path)) return;
    CImportDialog dialog(&doc.GetJob(), frame);
    // Flag and file name must be set before DoModal, which runs the import with them.
    dialog.SetFlag(static_cast<import::ReaderFlag>(info->readerFlag));
    dialog.m_strFileName = path;
    // Counted beforehand because the job may already hold points: 120 before and 120 after means
    // the file gave none, although the job is not empty.
    const std::int32_t points = doc.GetJob().m_points.GetCount();
    if (dialog.DoModal() != wxID_OK) return;
    // No point came in: no boundary, surfaces or contours to offer.
    const bool offersSurfaces = info->tail == import::Tail::A || info->tail == import::Tail::B;
    // Other tails run even when the count has not changed.
    if (offersSurfaces && doc.GetJob().m_points.GetCount() == points) {
        platform::CurrentPrompt().Message(NoPointsText(path));
        return;
    }
    import::RunTail(info->tail, doc.GetJob(), dialog.m_Codes, platform::CurrentPrompt(),
                    Services(frame, doc));
}

int ImportPendingFile(wxWindow* parent, CBrantlowDocument& doc)
{
    CPendingImport* pending = kit::GetPendingImport();
    // Zero is returned when nothing is pending.
    if (!pending || !pending->Any()) return 0;
    // The plan is drawn (empty) before the import's dialogs come up: the
    // job's first paint drew nothing, and only what the dialogs uncover
    // would be painted meanwhile.
    if (parent) {
        // Refresh(false) marks the window for painting without erasing its background, and Update
        // paints it at once instead of waiting for the event loop.
        parent->Refresh(false);
        parent->Update();
    }
    wxWindow* frame = FrameOf(parent);
    import::PendingServices services;
    services.hasReader = [](int flag) {
        return import::HasReader(static_cast<import::ReaderFlag>(flag));
    };
    // Works like RunFormatCommand but with the path given and no tail of its own. It returns true
    // only when the point count changed; Cancel and a file without points both give false.
    services.runFlagged = [frame, &doc](int flag, const std::string& path) {
        CImportDialog dialog(&doc.GetJob(), frame);
        dialog.SetFlag(static_cast<import::ReaderFlag>(flag));
        dialog.m_strFileName = path;
        const std::int32_t before = doc.GetJob().m_points.GetCount();
        if (dialog.DoModal() != wxID_OK) return false;
        // A survey that gave no point leaves nothing to make surfaces of.
        if (doc.GetJob().m_points.GetCount() == before) {
            platform::CurrentPrompt().Message(NoPointsText(path));
            return false;
        }
        return true;
    };
    services.runCommand = [frame, &doc](int command) {
        // Formats without a reader get no command in RegisterImportCommands, so an id can be
        // unknown here; it is reported as false and not run.
        if (!kit::IsRegistered(command)) return false;
        kit::Context context{frame, &doc, doc.GetFirstView()};
        return kit::Run(command, context);
    };
    return import::ImportPendingFile(*pending, kit::StartedWithImports(), platform::CurrentPrompt(),
                                     services);
}

}  // namespace importui

void importui::RegisterImportCommands()
{
    import::RegisterStandardReaders();
    // The formats' own windows first: a window that reads its format is its
    // reader, and the commands below are made for the formats with a reader.
    kit::InstallFormatWindows(kit::FormatKind::Import);
    for (const auto& info : import::ImportCommandTable()) {
        if (info.readerFlag < 0) continue;  // readers with dialogs of their own register themselves
        if (!import::HasReader(static_cast<import::ReaderFlag>(info.readerFlag))) continue;
        // The handler captures nothing: it receives the command id as an argument, and
        // RunFormatCommand finds the table row by it. One handler therefore serves all rows
        // registered here.
        kit::Register(
            info.id,
            [](const kit::Context& context, int command) {
                if (context.document)
                    importui::RunFormatCommand(command, context.frame, *context.document);
            },
            {}, kit::Needs::Job);
    }
    // The general import has no row flag to depend on, so it is registered whether or not a format
    // has a reader.
    kit::Register(
        import::kCommandImport,
        [](const kit::Context& context, int) {
            if (context.document) importui::GeneralImport(context.frame, *context.document);
        },
        {}, kit::Needs::Job);
    kit::Register(
        import::kCommandCroplaneMulti,
        [](const kit::Context& context, int) {
            if (context.document) importui::CroplaneMulti(context.frame, *context.document);
        },
        {}, kit::Needs::Job);
    // Gives the document code a way to start a pending import; the number returned by
    // ImportPendingFile is passed on unchanged.
    documentui::SetImportPendingFile([](wxWindow* parent, CBrantlowDocument& doc) {
        return importui::ImportPendingFile(parent, doc);
    });
}
