#include "surface/MinDistThinning.h"

#include <cmath>
#include <cstdio>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "surface/SurfaceServices.h"
#include "platform/Progress.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace {

bool NoHeight(const CPointDatabase& points, std::int32_t record)
{
    return !(std::fabs(static_cast<float>(points.GetHeight(record))) <= 1e10f);
}

}  // namespace

CMinDistDataThinning::CMinDistDataThinning(CBrantlowDoc& doc) : m_doc(doc) {}

bool CMinDistDataThinning::IsBenchMark(const std::string& code)
{
    const std::string lower = LowerAscii(code);
    return lower.rfind("mb", 0) == 0 || lower.rfind("bm", 0) == 0 ||
           lower.find("bench") != std::string::npos;
}

std::vector<std::int32_t> CMinDistDataThinning::FindRemovals(const CPointDatabase& points,
                                                             double minDistance,
                                                             platform::Progress* progress,
                                                             const std::atomic<bool>* cancel,
                                                             bool& cancelled)
{
    cancelled = false;
    const std::int32_t n = points.GetCount();
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(std::max(0, n)), 0);
    std::vector<std::int32_t> near, candidates;
    auto isBench = [&](std::int32_t r) { return IsBenchMark(points.GetCode(r)); };
    auto mark = [&](std::int32_t r) {
        if (points.IsLayerLocked(r) == 0) marks[static_cast<std::size_t>(r)] = 1;
    };
    if (progress) progress->SetRange(100);
    for (std::int32_t i = 0; i < n; ++i) {
        if ((cancel && cancel->load()) || (progress && progress->IsCancelled())) {
            cancelled = true;
            break;
        }
        if (progress && i % 250 == 0) progress->Step();
        if (progress && i % 1000 == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "point %d of %d processed", i, n);
            progress->SetText(text);
        }
        if (points.GetPointNumber(i) < 0) continue;
        if (isBench(i)) continue;
        near.clear();
        points.FindWithin(points.GetX(i), points.GetY(i), minDistance, near);
        if (near.size() <= 1) continue;

        candidates.clear();
        candidates.push_back(i);
        for (std::int32_t r : near)
            if (r != i && points.GetPointNumber(r) >= 0 && !isBench(r)) candidates.push_back(r);
        std::erase_if(candidates, [&](std::int32_t r) { return marks[static_cast<std::size_t>(r)] != 0; });

        for (std::size_t k = 0; k + 1 < candidates.size(); ++k) {
            const std::int32_t A = candidates[k], B = candidates[k + 1];
            if (NoHeight(points, A)) {
                mark(A);
                break;
            }
            if (NoHeight(points, B)) {
                mark(B);
                continue;
            }
            if (points.GetPointNumber(A) > points.GetPointNumber(B)) {
                mark(A);
                break;
            }
            mark(B);
        }
    }
    std::vector<std::int32_t> marked;
    for (std::int32_t r = 0; r < n; ++r)
        if (marks[static_cast<std::size_t>(r)]) marked.push_back(r);
    return marked;
}

CMinDistDataThinning::RunResult CMinDistDataThinning::Run(platform::Progress* progress)
{
    // A press of Check or OK while a run goes on (its events are let through)
    // must not start a second run over the first one's marks.
    if (m_running) return RunResult::Busy;
    m_running = true;
    CPointDatabase& points = m_doc.m_points;
    bool cancelled = false;
    m_marked = FindRemovals(points, m_minDistance, progress, &m_cancelRequested, cancelled);
    cancelled = cancelled || m_cancelRequested;
    m_newSize = m_existingSize - static_cast<int>(m_marked.size());
    if (!cancelled && m_commit) {
        // Tidied before any point goes: a trial run leaves the job as it is.
        m_doc.CleanStrings();
        for (std::int32_t r : m_marked) points.DeletePointAt(r);
        if (!m_marked.empty()) {
            points.RebuildIndexes(progress);
            m_doc.SetModifiedFlag(true);
        }
    }
    m_running = false;
    return cancelled ? RunResult::Cancelled : RunResult::Done;
}

void CMinDistDataThinning::RebuildNaturalSurface(CBrantlowDoc& doc)
{
    CSurfaceServices services(doc);
    services.SelectNaturalSurface(1);
    doc.m_points.Reload();
    if (FormTri* model = surface::GetWorkingModel(doc))
        for (int s = model->GetTriangleCount() - 1; s >= 0; --s) model->DeleteTriangle(s);
    services.FormNaturalSurface();
}
