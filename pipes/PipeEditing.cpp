// Editing pipes on the plan: a pipe's nodes under the mouse, adding pipes
// from polylines, selecting, dragging and deleting, and the network-wide
// constraint, lock, reverse and recalculate commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "core/Geometry.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "pipes/PipeMath.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"

namespace pipes {

namespace {

constexpr double kHalfPi = 1.57079632679489661923;
constexpr int kBandPixels = 5;
constexpr int kNodePixels = 10;
constexpr double kMergeDistance = 0.005;

}  // namespace

// ---- one pipe ---------------------------------------------------------------------------

bool CPipe::HitTest(const planview::ViewConversion& view, int x, int y)
{
    // Tests a band of 5 pixels on either side of each segment, in screen pixels so that it is as
    // easy to hit at every zoom. A hit also selects the pipe, but a miss leaves an earlier
    // selection standing; SelectAt clears the others.
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const planview::ScreenPoint a = view.WorldToScreen(alignmentX[i], alignmentY[i]);
        const planview::ScreenPoint b = view.WorldToScreen(alignmentX[i + 1], alignmentY[i + 1]);
        // Both ends on one pixel give no bearing to set the band by.
        if (a == b) continue;
        const double bearing = PointBearing(a.x, a.y, b.x, b.y);
        double ox = 0, oy = 0;
        PolarOffset(bearing + kHalfPi, kBandPixels, &ox, &oy);
        const double bx[5] = {a.x - ox, b.x - ox, b.x + ox, a.x + ox, a.x - ox};
        const double by[5] = {a.y - oy, b.y - oy, b.y + oy, a.y + oy, a.y - oy};
        if (PointInPolygon(bx, by, 5, x, y) != 0) {
            selected = true;
            return true;
        }
    }
    return false;
}

void CPipe::FitNodeFlags()
{
    nodeFlags.resize(std::min(alignmentX.size(), alignmentY.size()), 0);
}

// Marking and dragging take two calls: the first on a node marks it, the next on the marked node
// starts the drag. The first node in range wins, and a locked pipe takes neither.
bool CPipe::PickNode(const planview::ViewConversion& view, int x, int y)
{
    if (locked) return false;
    if (nodeFlags.size() < alignmentX.size()) nodeFlags.assign(alignmentX.size(), 0);
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    for (std::size_t i = 0; i < n; ++i) {
        const planview::ScreenPoint s = view.WorldToScreen(alignmentX[i], alignmentY[i]);
        if (std::abs(s.x - x) >= kNodePixels || std::abs(s.y - y) >= kNodePixels) continue;
        if (nodeFlags[i] == 1) {
            draggedNode = static_cast<int>(i);
            // The drag starts from the node's own pixel, not from the mouse, so the first move
            // brings the node under the cursor, up to the rounding to that pixel.
            const planview::WorldPoint w = view.ScreenPointToWorld(s);
            dragX = w.x;
            dragY = w.y;
        } else {
            nodeFlags[i] = 1;
        }
        return true;
    }
    return false;
}

// Moves the node by the way the mouse has gone since the last call. Only the alignment changes;
// samples and profile stay as they were until CPipes::OnLButtonUp recalculates the pipe. A true
// result means that a drag is under way, even if the node itself could not be moved.
bool CPipe::DragNode(const planview::ViewConversion& view, int x, int y)
{
    if (locked || draggedNode < 0) return false;
    const planview::WorldPoint w = view.ScreenToWorld(x, y);
    const auto i = static_cast<std::size_t>(draggedNode);
    if (i < nodeFlags.size() && nodeFlags[i] == 1 && i < alignmentX.size() &&
        i < alignmentY.size()) {
        alignmentX[i] += w.x - dragX;
        alignmentY[i] += w.y - dragY;
    }
    // Carried forward so that the steps do not add up: world x going from 100 to 103 and then 105
    // moves the node by 3 and then 2.
    dragX = w.x;
    dragY = w.y;
    return true;
}

void CPipe::ClearSelection()
{
    selected = false;
    draggedNode = -1;
    std::fill(nodeFlags.begin(), nodeFlags.end(), 0);
}

std::vector<int> CPipe::MarkedNodes() const
{
    std::vector<int> marked;
    for (std::size_t i = 0; i < nodeFlags.size(); ++i)
        if (nodeFlags[i] == 1) marked.push_back(static_cast<int>(i));
    return marked;
}

void CPipe::DeleteMarkedNodes(CBrantlowDoc& doc)
{
    std::vector<int> marked = MarkedNodes();
    if (marked.empty()) return;
    char question[96];
    std::snprintf(question, sizeof question, kDeleteNodes, static_cast<int>(marked.size()));
    if (platform::CurrentPrompt().Question(question, platform::QuestionButtons::YesNo,
                                           platform::Answer::No) == platform::Answer::Yes &&
        !locked) {
        // From the last, so that the earlier indices still hold.
        std::sort(marked.rbegin(), marked.rend());
        for (int i : marked) {
            if (static_cast<std::size_t>(i) >= alignmentX.size()) continue;
            alignmentX.erase(alignmentX.begin() + i);
            alignmentY.erase(alignmentY.begin() + i);
        }
        // The flags went with their vertices: those left are unmarked.
        nodeFlags.assign(alignmentX.size(), 0);
        draggedNode = -1;
    }
    Recalculate(doc);
}

// Puts the point before the first node, after the last, or into a segment, going by distances
// alone. With nodes at x = 0, 10 and 20 on one line, x = -3 is 23 from the last node, more than
// the whole 20, and goes to the front; 14 passes over the first segment (10 is not more than 14)
// and goes into the second; 25 fits no segment and is added at the end.
void CPipe::InsertNode(CBrantlowDoc& doc, double x, double y)
{
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    if (n == 0 || locked) return;
    const double d0 = PointDistance(x, y, alignmentX[0], alignmentY[0]);
    const double dN = PointDistance(x, y, alignmentX[n - 1], alignmentY[n - 1]);
    const double L =
        PointDistance(alignmentX[0], alignmentY[0], alignmentX[n - 1], alignmentY[n - 1]);
    std::size_t at = n;
    if (dN > d0 && dN > L) {
        at = 0;
    } else {
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (PointDistance(alignmentX[i], alignmentY[i], alignmentX[i + 1], alignmentY[i + 1]) >
                PointDistance(alignmentX[i], alignmentY[i], x, y)) {
                at = i + 1;
                break;
            }
    }
    alignmentX.insert(alignmentX.begin() + static_cast<std::ptrdiff_t>(at), x);
    alignmentY.insert(alignmentY.begin() + static_cast<std::ptrdiff_t>(at), y);
    // The new node's flag goes in at the same place, so the marks after it stay with their
    // vertices.
    nodeFlags.insert(
        nodeFlags.begin() + static_cast<std::ptrdiff_t>(std::min(at, nodeFlags.size())), 0);
    FitNodeFlags();
    Recalculate(doc);
}

bool CPipe::Reverse()
{
    if (locked) return false;
    std::reverse(alignmentX.begin(), alignmentX.end());
    std::reverse(alignmentY.begin(), alignmentY.end());
    std::reverse(nodeFlags.begin(), nodeFlags.end());
    auto flip = [](std::vector<double>& c, std::vector<double>& h) {
        if (c.empty()) return;
        // Taken before the list is turned. Chainages 0, 10, 25 become 25, 10, 0 and then 0, 15,
        // 25, so they rise from 0 again with each height still at its place on the ground.
        const double last = c.back();
        std::reverse(c.begin(), c.end());
        std::reverse(h.begin(), h.end());
        for (double& v : c) v = last - v;
    };
    flip(naturalChainages, naturalHeights);
    flip(designChainages, designHeights);
    return true;
}

void CPipe::Recalculate(CBrantlowDoc& doc)
{
    SampleAlignment(doc);
    UpdateNaturalProfile(doc);
}

// A lock changes the question but does not prevent the deletion. Only the samples are cleared
// here; taking the pipe out of the network is left to DeletePipe.
bool CPipe::DeleteStream(bool confirm)
{
    if (confirm) {
        platform::Prompt& prompt = platform::CurrentPrompt();
        const char* question = locked ? kDeleteLocked : kDeletePipe;
        if (prompt.Question(question, platform::QuestionButtons::YesNo, platform::Answer::No) !=
            platform::Answer::Yes)
            return false;
    }
    ClearSamples();
    return true;
}

// ---- the network ------------------------------------------------------------------------

int CPipes::AddFilled(std::unique_ptr<CPipe> pipe, const std::function<bool(CPipe&)>& fill)
{
    // Names the pipe, lets fill complete it and takes it into the network. currentIndex points at
    // the coming place while fill runs. If fill refuses, the pipe is destroyed and the index of
    // the last existing pipe comes back, -1 for an empty network, so a caller has to compare the
    // pipe count to learn whether one was added.
    const int index = GetPipeCount();
    currentIndex = index;
    // "pipe_<index>", or the next number free when a pipe has that name.
    std::set<std::string> names;
    for (const auto& p : pipes) names.insert(core::LowerAscii(p->name));
    // Compared in lower case: with three pipes, one of them called PIPE_3, the new one becomes
    // pipe_4.
    for (int k = index;; ++k) {
        pipe->name = "pipe_" + std::to_string(k);
        if (!names.count(pipe->name)) break;
    }
    if (!fill(*pipe)) {
        currentIndex = GetPipeCount() - 1;
        return currentIndex;
    }
    pipes.push_back(std::move(pipe));
    return index;
}

int CPipes::AddPipe(const std::vector<double>& x, const std::vector<double>& y, int kind,
                    bool reverse)
{
    const int before = GetPipeCount();
    const int index = AddFilled(std::make_unique<CPipe>(), [&](CPipe& p) {
        const std::size_t n = std::min(x.size(), y.size());
        if (n < 2) return false;
        p.kind = kind;
        p.ApplyAllDefaults();
        p.alignmentX.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        p.alignmentY.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
        detail::MergeClose(p.alignmentX, p.alignmentY, kMergeDistance);
        if (reverse) {
            std::reverse(p.alignmentX.begin(), p.alignmentX.end());
            std::reverse(p.alignmentY.begin(), p.alignmentY.end());
        }
        p.nodeFlags.assign(p.alignmentX.size(), 0);
        return true;
    });
    if (GetPipeCount() == before) return index;
    // A lateral's outlet goes onto its parent; then the samples and the
    // natural profile along the pipe as it lies.
    CPipe& p = *pipes.back();
    if (p.kind != CPipe::kMain && p.kind != CPipe::kSubmain) JoinToParent(p);
    Recalculate(p);
    return index;
}

int CPipes::AddPipeWithHeights(const std::vector<double>& x, const std::vector<double>& y,
                               const std::vector<double>& heights, int kind, bool reverse)
{
    // Without a job nothing is created and the last pipe's index comes back. Otherwise AddFilled
    // has already chosen p.name when it is handed on to CreateFromHeights.
    CBrantlowDoc* doc = Job();
    if (!doc) return GetPipeCount() - 1;
    return AddFilled(std::make_unique<CPipe>(), [&](CPipe& p) {
        return p.CreateFromHeights(*doc, x, y, heights, p.name, kind, reverse);
    });
}

int CPipes::AddImportedPipe(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<double>& designHeights,
                            const std::vector<double>& naturalHeights, int kind)
{
    CBrantlowDoc* doc = Job();
    if (!doc) return GetPipeCount() - 1;
    return AddFilled(std::make_unique<CPipe>(), [&](CPipe& p) {
        return p.CreateFromImport(*doc, x, y, designHeights, naturalHeights, p.name, kind);
    });
}

bool CPipes::SelectAt(int x, int y, bool add)
{
    if (!planView) return false;
    const planview::ViewConversion view = planView->GetConversion();
    int hit = -1;
    // All pipes are tested, and HitTest selects each one it hits; the last of them becomes
    // current. Without add the others are cleared again, with add they stay selected.
    for (std::size_t i = 0; i < pipes.size(); ++i)
        if (pipes[i]->HitTest(view, x, y)) hit = static_cast<int>(i);
    if (hit < 0) return false;
    currentIndex = hit;
    if (!add)
        for (std::size_t i = 0; i < pipes.size(); ++i)
            if (static_cast<int>(i) != hit) pipes[i]->ClearSelection();
    planView->ShowPipePane();
    return true;
}

bool CPipes::PickNode(int x, int y)
{
    if (!planView) return false;
    const planview::ViewConversion view = planView->GetConversion();
    bool taken = false;
    // No break after the first: where nodes of several selected pipes lie together, one click
    // takes a node of each, and the last pipe becomes current.
    for (std::size_t i = 0; i < pipes.size(); ++i)
        if (pipes[i]->selected && pipes[i]->PickNode(view, x, y)) {
            currentIndex = static_cast<int>(i);
            taken = true;
        }
    return taken;
}

void CPipes::OnMouseMove(int x, int y)
{
    if (!HasCurrent() || !planView) return;
    const planview::ViewConversion view = planView->GetConversion();
    // One pipe moves per mouse event, the first with a drag under way. The draw mode set here is
    // what OnLButtonUp later puts back to 0.
    for (const auto& p : pipes)
        if (p->DragNode(view, x, y)) {
            planView->SetDrawMode(kDragMode);
            planView->Redraw();
            return;
        }
}

void CPipes::OnLButtonUp(int x, int y)
{
    CPipe* current = GetCurrent();
    if (!current || !planView) return;
    CBrantlowDoc* doc = Job();
    if (insertNode) {
        const planview::WorldPoint w = planView->GetConversion().ScreenToWorld(x, y);
        if (doc) current->InsertNode(*doc, w.x, w.y);
        insertNode = false;
        planView->Redraw();
    }
    // The end of a node drag.
    if (!current->locked) {
        if (planView->GetDrawMode() == kDragMode) planView->SetDrawMode(0);
        planView->UpdateAllViews();
    }
    if (current->draggedNode < 0) return;
    current->draggedNode = -1;
    auto rejoin = [&](int kind) { RejoinKind(kind, [&](CPipe& p) { Recalculate(p); }); };
    if (current->kind == CPipe::kMain) {
        // Submains first, since a lateral may hang on a submain that has just moved with the main.
        rejoin(CPipe::kSubmain);
        rejoin(CPipe::kLateral);
    } else if (current->kind == CPipe::kSubmain) {
        JoinToParent(*current);
        rejoin(CPipe::kLateral);
    } else {
        JoinToParent(*current);
    }
    Recalculate(*current);
    if (doc) doc->SetModifiedFlag(true);
    planView->Redraw();
}

int CPipes::ClearSelection()
{
    for (const auto& p : pipes) p->ClearSelection();
    return GetPipeCount();
}

void CPipes::DeleteSelectedNodes()
{
    CPipe* current = GetCurrent();
    CBrantlowDoc* doc = Job();
    if (!planView || !current || !doc) return;
    if (current->MarkedNodes().empty()) return;
    current->DeleteMarkedNodes(*doc);
    doc->SetModifiedFlag(true);
    planView->Redraw();
}

bool CPipes::DeleteSelected()
{
    for (std::size_t i = 0; i < pipes.size();)
        if (pipes[i]->selected && DeletePipe(static_cast<int>(i), true))
            continue;  // the next pipe moved into this place
        else
            ++i;
    return true;
}

bool CPipes::DeletePipe(int index, bool confirm)
{
    if (index < 0 || index >= GetPipeCount()) return false;
    CPipe* pipe = pipes[static_cast<std::size_t>(index)].get();
    if (!pipe->DeleteStream(confirm)) return false;
    // The pipe leaves the network now; its stream leaves the job at the next
    // save (inside the transacted write), so a job closed without saving
    // keeps it.
    m_list.Drop(pipe);
    // Fetched before the erase, while currentIndex still fits the list. Afterwards both pointers
    // are only compared, never followed, as the erase destroys the pipe.
    const CPipe* current = GetCurrent();
    pipes.erase(pipes.begin() + index);
    // With pipe 4 current, deleting 4 leaves none current, deleting 2 makes the index 3, and
    // deleting 6 changes nothing, so the same pipe stays current.
    if (current == pipe)
        currentIndex = -1;
    else if (current && index < currentIndex)
        --currentIndex;
    if (CBrantlowDoc* doc = Job()) doc->SetModifiedFlag(true);
    return true;
}

// Adds to the selection every pipe the drawn line crosses, and goes on to the next pipe at the
// first crossing. The result is the number of pipes in the network, not of those hit.
int CPipes::SelectAlongLine(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t m = std::min(x.size(), y.size());
    for (const auto& p : pipes)
        for (std::size_t k = 1; k < m && !p->selected; ++k) {
            double ix = 0, iy = 0;
            if (p->IntersectSegment(x[k - 1], y[k - 1], x[k], y[k], ix, iy)) p->SetSelected(true);
        }
    return GetPipeCount();
}

// ---- constraints, locks, reversing, recalculating --------------------------------------

namespace {

void ApplyGroups(CPipe& p, const CPipes::DefaultGroups& w)
{
    p.ApplyDefaults(w.minGrade, w.maxGrade, w.minDepth, w.idealDepth, w.maxDepth, w.smooth,
                    w.offset, w.catchWidth);
}

}  // namespace

// Covers the current pipe too, even when it is not selected. currentIndex follows the pipe being
// changed and is put back at the end; -1 matches no pipe.
void CPipes::ApplyDefaultsToSelected(const DefaultGroups& which)
{
    const int remembered = currentIndex;
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        if (!pipes[i]->selected && static_cast<int>(i) != remembered) continue;
        currentIndex = static_cast<int>(i);
        ApplyGroups(*pipes[i], which);
    }
    currentIndex = remembered;
}

void CPipes::ApplyDefaultsToAll(const DefaultGroups& which)
{
    if (!HasCurrent()) return;
    for (const auto& p : pipes) ApplyGroups(*p, which);
}

// Unlike ApplyDefaultsToSelected, this leaves the last pipe it changed as the current one.
void CPipes::SetLockSelected(bool flag)
{
    for (std::size_t i = 0; i < pipes.size(); ++i)
        if (pipes[i]->selected) {
            currentIndex = static_cast<int>(i);
            pipes[i]->SetLocked(flag);
        }
}

void CPipes::SetLockAll(bool flag)
{
    if (!HasCurrent()) return;
    for (const auto& p : pipes) p->SetLocked(flag);
}

void CPipes::ReverseSelected()
{
    // Reverse refuses locked pipes, so these keep their direction; no recalculation follows here.
    for (const auto& p : pipes)
        if (p->selected) p->Reverse();
}

void CPipes::Recalculate(CPipe& pipe)
{
    CBrantlowDoc* doc = Job();
    if (!doc) return;
    // The plan's surface is noted first and selected again afterwards, so that the recalculation
    // leaves the user's choice as it was. planView is used untested and must be set whenever there
    // is a job.
    const int surface = planView->GetCurrentSurface();
    pipe.Recalculate(*doc);
    planView->SelectSurface(surface);
}

void CPipes::RecalculateSelected()
{
    CBrantlowDoc* doc = Job();
    if (!doc) return;
    const int remembered = currentIndex;
    // Noted once for the whole run, and the plan is redrawn once after the last pipe instead of
    // for each.
    const int surface = planView->GetCurrentSurface();
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        if (!pipes[i]->selected && static_cast<int>(i) != remembered) continue;
        currentIndex = static_cast<int>(i);
        pipes[i]->Recalculate(*doc);
    }
    currentIndex = remembered;
    planView->SelectSurface(surface);
    planView->Redraw();
}

}  // namespace pipes
