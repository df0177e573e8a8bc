// The string layer of the plan.
#include "planview/StringLayer.h"

#include "planview/StringDrawing.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"

namespace planview {

StringLayerResult DrawStrings(platform::Canvas& canvas, CBrantlowDoc& doc,
                              const Matrix3x2D& transform, double width, double height,
                              bool printing, std::atomic<int>* abort)
{
    StringLayerResult result;
    StringDrawContext ctx;
    ctx.canvas = &canvas;
    ctx.transform = transform.ToCanvas();
    ctx.width = width;
    ctx.height = height;
    ctx.printing = printing;
    ctx.layers = &doc.m_layers;
    ctx.abort = abort;
    for (const auto& folder : doc.m_folders) {
        // A null folder or one without a store is skipped and not counted in result.folders.
        CStringStore* store = folder ? folder->GetStore() : nullptr;
        if (!store) continue;
        store->SetLayerTable(&doc.m_layers);
        // Reading and clearing are one atomic step, so a stop asked for from another thread is
        // used up by a single check. RenderStrings leaves the flag set when it stops early, so a
        // stop during one folder is taken up here before the next store.
        if (abort && abort->exchange(0) != 0) {
            ClearStringExtents(*store);
            result.stopped = true;
            break;
        }
        result.batches += RenderStrings(*store, ctx);
        ++result.folders;
    }
    return result;
}

}  // namespace planview
