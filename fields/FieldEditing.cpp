/*
 * Edits the grading field's vertices, links and sections, from drawn polylines and from mouse
 * drags. CheckAddSection takes a polyline as parallel start and end lists and makes one section of
 * a closed loop, splits the section an open line crosses, or closes the line along existing links.
 * Each of these routes goes through AddSectionFromPairs, which selects the matching links and lets
 * the view's AddField build the section. Everything refers to vertices, links and sections by
 * index, so deleting one means renumbering whatever points past it. The mouse functions share
 * state kept in the field: StartVertexDrag must set the dragged vertex before DragVertex moves it,
 * and HitTestBearingArrow must arm a bearing before DragBearing turns it.
 */
#include "fields/FieldEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Geometry.h"
#include "fields/Field.h"
#include "platform/Prompt.h"

using planview::WorldPoint;

namespace fields {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kUnset = CField::kUnset;
// Passed to the view's Invalidate while a vertex is dragged; a bearing drag passes 0 instead.
constexpr int kDragVertexMode = 6;
// Drops within this of another vertex merge (DIPs, strict); snaps onto a
// link within this across it (whole DIPs).
constexpr double kMergeTolerance = 10.0;
constexpr int kSnapTolerance = 10;
// The bearing arrow: its length and half-width (world units), the drag
// handle's distance from the label point and its tolerance (DIPs).
constexpr double kArrowLength = 300.0;
constexpr double kArrowHalfWidth = 5.0;
// Measured in DIPs, so the handle stays 220 from the label at any zoom, while the arrow's length
// is in world units and scales with the plan.
constexpr double kHandleDistance = 250.0 - 30.0;
constexpr double kHandleTolerance = 25.0;

constexpr const char* kAskDeleteEdges = "Do you wish to delete section edges";
constexpr const char* kAskSplit = "Do you want to delete existing section and create 2 new ones?";
constexpr const char* kAskNewSection = "Do you want to create a new Section?";
constexpr const char* kNoClosingString = "internal error - can't make closing string";
constexpr const char* kNoSection = "internal error - can't make section";

// Direction is ignored: a link stored as 4 to 7 joins 7 and 4 as well.
bool Joins(const CField& f, int link, int a, int b)
{
    const int s = f.GetLinkStart(link), e = f.GetLinkEnd(link);
    return (s == a && e == b) || (s == b && e == a);
}

// Removes two equal entries at a time until none pair up; what is left.
std::vector<int> PairOff(const std::vector<int>& starts, const std::vector<int>& ends)
{
    // Starts {1, 2} and ends {2, 3} give the list 1, 2, 2, 3; the two 2s cancel and 1 and 3 are
    // left, the free ends of the line. A closed loop leaves nothing.
    std::vector<int> list;
    const std::size_t n = std::min(starts.size(), ends.size());
    for (std::size_t k = 0; k < n; ++k) {
        list.push_back(starts[k]);
        list.push_back(ends[k]);
    }
    bool removed = true;
    while (removed) {
        removed = false;
        for (std::size_t i = 0; i < list.size() && !removed; ++i)
            for (std::size_t j = i + 1; j < list.size(); ++j)
                if (list[i] == list[j]) {
                    // The later entry goes first, because erasing i first would move j down by
                    // one.
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    removed = true;
                    break;
                }
    }
    return list;
}

// A list of links as vertex pairs: starts[k] and ends[k] belong together, so both lists must be
// changed at the same position.
struct Pairs {
    std::vector<int> starts, ends;
    void Add(int s, int e)
    {
        starts.push_back(s);
        ends.push_back(e);
    }
    std::size_t size() const { return starts.size(); }
};

bool Ask(const char* text)
{
    return platform::CurrentPrompt().Question(text, platform::QuestionButtons::YesNo,
                                              platform::Answer::Yes) == platform::Answer::Yes;
}

template <class List>
void EraseAt(List& list, int index)
{
    // An index past the end is ignored, since some per-section lists can be shorter than the
    // section list.
    if (index >= 0 && index < static_cast<int>(list.size())) list.erase(list.begin() + index);
}

// The world point in DIPs through the view's transform.
void ToDips(const IFieldEditView& view, double x, double y, double& dx, double& dy)
{
    const auto p = view.Conversion().transform.TransformPointD(x, y);
    dx = p.x;
    dy = p.y;
}

// Splits one section q by the polyline lying inside it; true when it did.
bool SplitSection(CField& field, IFieldEditView& view, int q, const std::vector<int>& starts,
                  const std::vector<int>& ends)
{
    // A copy, because adding the two halves below changes the field's section list.
    const std::vector<std::uint16_t> links = field.GetSectionLinks(q);
    // A section without links (the whole-job default) has no boundary to
    // split along: nothing to ask.
    if (links.empty()) return false;
    // The candidates: every start and end not on q's boundary and not inside q.
    bool anyLeft = false;
    // True when a link of q starts or ends at the vertex; merely lying on the line of a link does
    // not count.
    auto onBoundary = [&](int v) {
        for (std::uint16_t l : links)
            if (field.GetLinkStart(l) == v || field.GetLinkEnd(l) == v) return true;
        return false;
    };
    for (const std::vector<int>* list : {&starts, &ends})
        for (int v : *list) {
            if (onBoundary(v)) continue;
            if (field.IsValidVertex(v) &&
                field.IsPointInSection(q, field.GetVertexX(v), field.GetVertexY(v)))
                continue;
            anyLeft = true;
        }
    // The question comes only when every vertex of the polyline is on or inside q. A No returns
    // false, so CheckAddSection goes on to the next section.
    if (anyLeft || !Ask(kAskSplit)) return false;

    // The boundary is consumed as the walk goes along it; what remains when the first half closes
    // is the boundary of the second half.
    Pairs boundary;
    for (std::uint16_t l : links) boundary.Add(field.GetLinkStart(l), field.GetLinkEnd(l));
    Pairs first;
    first.starts = starts;
    first.ends = ends;
    // The walk follows the boundary from the polyline's first start. In a square 1-2-3-4 cut by
    // 1-3 it takes 1-2 and 2-3, which close with 1-3; the links 3-4 and 4-1 are left and close
    // with 1-3 as the other half.
    int walk = starts.front();
    for (;;) {
        std::size_t k = 0;
        while (k < boundary.size() && boundary.starts[k] != walk && boundary.ends[k] != walk) ++k;
        // No unused boundary link touches the walk's vertex, so no half can be closed from here;
        // nothing has been added yet.
        if (k == boundary.size()) return false;
        const int s = boundary.starts[k], e = boundary.ends[k];
        first.Add(s, e);
        // Step to the link's other end, whichever way round the link is stored.
        walk = s == walk ? e : s;
        boundary.starts.erase(boundary.starts.begin() + static_cast<std::ptrdiff_t>(k));
        boundary.ends.erase(boundary.ends.begin() + static_cast<std::ptrdiff_t>(k));
        if (!IsClosedLoop(first.starts, first.ends)) continue;
        AddSectionFromPairs(field, view, first.starts, first.ends);
        // The section just added is the last one. It takes over q's parameters while q still
        // exists.
        CopySectionParams(field, field.GetSectionCount() - 1, q);
        Pairs second;
        second.starts = starts;
        second.ends = ends;
        for (std::size_t i = 0; i < boundary.size(); ++i)
            second.Add(boundary.starts[i], boundary.ends[i]);
        AddSectionFromPairs(field, view, second.starts, second.ends);
        CopySectionParams(field, field.GetSectionCount() - 1, q);
        view.SelectFieldSection(field.GetSectionCount() - 1);
        // Deleted last, since q's parameters are read up to here and its removal moves later
        // sections down. Its links stay, because the two halves now use them.
        DeleteSection(field, &view, q, false, false);
        return true;
    }
}

// Closes an open polyline along the shortest run of usable links.
void CloseOpenLine(CField& field, IFieldEditView& view, const std::vector<int>& starts,
                   const std::vector<int>& ends)
{
    // Only a line of at least two links with exactly two free ends can be closed; a single link is
    // left as it is.
    if (PairOff(starts, ends).size() != 2 || starts.size() < 2) return;
    int e1 = 0, e2 = 0;
    GetChainEnds(starts, ends, e1, e2);

    // Usable links: not a polyline pair, both ends set, used by at most one section.
    auto isPolylinePair = [&](int s, int e) {
        for (std::size_t k = 0; k < starts.size() && k < ends.size(); ++k)
            if ((starts[k] == s && ends[k] == e) || (starts[k] == e && ends[k] == s)) return true;
        return false;
    };
    Pairs usable;
    for (int l = 0; l < field.GetLinkCount(); ++l) {
        const int s = field.GetLinkStart(l), e = field.GetLinkEnd(l);
        if (isPolylinePair(s, e) || s == kUnset || e == kUnset) continue;
        // Uses are counted by end vertices rather than link index. A link with a section on both
        // sides cannot border a third, so two uses rule it out.
        int uses = 0;
        for (const auto& section : field.m_sections)
            for (std::uint16_t entry : section)
                if (Joins(field, entry, s, e)) ++uses;
        if (uses >= 2) continue;
        usable.Add(s, e);
    }
    // The distinct vertices touched by usable links become the nodes of the search.
    std::vector<int> nodes;
    for (std::size_t k = 0; k < usable.size(); ++k)
        for (int v : {usable.starts[k], usable.ends[k]})
            if (std::find(nodes.begin(), nodes.end(), v) == nodes.end()) nodes.push_back(v);
    if (nodes.size() < 2) return;

    // Dijkstra from e1 over the usable links.
    struct Node {
        // A distance of 1e15 means not reached yet. The from field is an index into graph, not a
        // vertex number, and -1 means no predecessor.
        int vertex;
        bool done = false;
        double distance = 1e15;
        int from = -1;
    };
    std::vector<Node> graph;
    for (int v : nodes) {
        Node n{v};
        // If e1 touches no usable link, no node gets distance 0, the search stops at once, and the
        // walk back from e2 ends in one of the two messages.
        if (v == e1) n.distance = 0.0;
        graph.push_back(n);
    }
    auto length = [&](int a, int b) {
        // A link with an invalid vertex counts as infinitely long, so it never improves a distance
        // and is never part of the path.
        if (!field.IsValidVertex(a) || !field.IsValidVertex(b)) return 1e15;
        return PointDistance(field.GetVertexX(a), field.GetVertexY(a), field.GetVertexX(b),
                             field.GetVertexY(b));
    };
    for (;;) {
        int best = -1;
        // Picks the nearest reached node that is not finished; when there is none, everything
        // reachable from e1 has its shortest distance.
        for (std::size_t i = 0; i < graph.size(); ++i)
            if (!graph[i].done && graph[i].distance < 1e15 &&
                (best < 0 || graph[i].distance < graph[static_cast<std::size_t>(best)].distance))
                best = static_cast<int>(i);
        if (best < 0) break;
        Node& taken = graph[static_cast<std::size_t>(best)];
        taken.done = true;
        for (std::size_t k = 0; k < usable.size(); ++k) {
            int other = -1;
            if (usable.starts[k] == taken.vertex)
                other = usable.ends[k];
            else if (usable.ends[k] == taken.vertex)
                other = usable.starts[k];
            else
                continue;
            const double d = taken.distance + length(taken.vertex, other);
            for (std::size_t i = 0; i < graph.size(); ++i)
                if (graph[i].vertex == other && graph[i].distance > d) {
                    // A shorter way to this node goes through the taken one, which is recorded so
                    // that the path can be traced back.
                    graph[i].distance = d;
                    graph[i].from = best;
                    graph[i].done = false;
                }
        }
    }

    // The path back from e2 to e1.
    std::vector<int> path{e2};
    // The path is followed through the from indexes; guard ends the walk should it take more steps
    // than there are nodes.
    for (std::size_t guard = 0; path.back() != e1; ++guard) {
        auto it = std::find_if(graph.begin(), graph.end(),
                               [&](const Node& n) { return n.vertex == path.back(); });
        // The free end e2 is not on a usable link.
        if (it == graph.end()) {
            platform::CurrentPrompt().Message(kNoClosingString);
            return;
        }
        // The node exists but the search never reached it from e1.
        if (it->from < 0 || guard > graph.size()) {
            platform::CurrentPrompt().Message(kNoSection);
            return;
        }
        path.push_back(graph[static_cast<std::size_t>(it->from)].vertex);
    }
    Pairs section;
    // With a polyline 1-2, 2-3 and a path 3, 5, 1, the pairs 3-5 and 5-1 complete the loop
    // 1-2-3-5-1.
    for (std::size_t i = 1; i < path.size(); ++i) section.Add(path[i - 1], path[i]);
    for (std::size_t k = 0; k < starts.size() && k < ends.size(); ++k)
        section.Add(starts[k], ends[k]);
    AddSectionFromPairs(field, view, section.starts, section.ends);
    view.SelectFieldSection(field.GetSectionCount() - 1);
}

}  // namespace

void IFieldEditView::AddField(CField& field)
{
    // Works on the links that AddSectionFromPairs left in m_selectedLinks; the result code is
    // dropped.
    AddSectionOfSelectedLinks(field);
}

// Returns 0 when the selected links form no loop, 1 when a section was added, and 2 when it also
// replaced the only existing section because that one had no links.
int AddSectionOfSelectedLinks(CField& field)
{
    std::vector<int> loop;
    if (!field.GetSelectedLinkLoop(loop)) return 0;
    field.AddSection(field.m_selectedLinks);
    field.SetSectionDefaults();
    if (field.GetSectionCount() == 2 && field.m_sections[0].empty()) {
        // A null view will do here: DeleteSection uses it only when links are deleted too. The new
        // section then moves from index 1 to 0, which is made current.
        DeleteSection(field, nullptr, 0, false, false);
        field.SetCurrentSection(0);
        return 2;
    }
    return 1;
}

// Goes by counting ends, not by following the links: each vertex must occur an even number of
// times. Empty lists count as closed, so CheckAddSection turns them away first.
bool IsClosedLoop(const std::vector<int>& starts, const std::vector<int>& ends)
{
    return PairOff(starts, ends).empty();
}

// Leaves a and b untouched when it returns false, which happens for closed loops and for branched
// or broken lines with more than two free ends.
bool GetChainEnds(const std::vector<int>& starts, const std::vector<int>& ends, int& a, int& b)
{
    const std::vector<int> left = PairOff(starts, ends);
    if (left.size() != 2) return false;
    a = left[0];
    b = left[1];
    return true;
}

void AddSectionFromPairs(CField& field, IFieldEditView& view, const std::vector<int>& starts,
                         const std::vector<int>& ends)
{
    // Replaces the current link selection. Pairs match links in either direction, and a pair
    // without a link adds nothing.
    field.m_selectedLinks.clear();
    for (std::size_t k = 0; k < starts.size() && k < ends.size(); ++k)
        for (int l = 0; l < field.GetLinkCount(); ++l)
            if (Joins(field, l, starts[k], ends[k]))
                field.m_selectedLinks.push_back(static_cast<std::uint16_t>(l));
    view.AddField(field);
}

// Copies the bearing, limits, type, smoothing and cut/fill ratio. Name, description and borrow are
// not copied; their lists are only made long enough to have an entry for the destination.
void CopySectionParams(CField& f, int destination, int source)
{
    if (destination < 0 || source < 0 || destination == source) return;
    const auto d = static_cast<std::size_t>(destination);
    const auto s = static_cast<std::size_t>(source);
    // A new section's ratio is the program's default, as everywhere else.
    while (f.m_cutFill.size() <= d) f.m_cutFill.push_back(CField::DefaultCutFill());
    while (f.m_description.size() <= d) f.m_description.emplace_back();
    while (f.m_name.size() <= d) f.m_name.emplace_back();
    while (f.m_borrow.size() <= d) f.m_borrow.push_back(0.0);
    // A list that lacks an entry for either section is left alone, so it keeps its length.
    auto copy = [&](auto& list) {
        if (s < list.size() && d < list.size()) list[d] = list[s];
    };
    copy(f.m_cutFill), copy(f.m_bearing);
    copy(f.m_useMinX), copy(f.m_minX), copy(f.m_useMaxX), copy(f.m_maxX);
    copy(f.m_useMinY), copy(f.m_minY), copy(f.m_useMaxY), copy(f.m_maxY);
    copy(f.m_useMinRL), copy(f.m_minRL), copy(f.m_useMaxRL), copy(f.m_maxRL);
    copy(f.m_useMaxCut), copy(f.m_maxCut);
    copy(f.m_type), copy(f.m_useSmooth), copy(f.m_smoothHalf), copy(f.m_smooth);
}

// Removes a section and its entry in each per-section list. With deleteLinks its own links go as
// well, after a question if ask is set; answering No keeps the links but still deletes the
// section. The view may be null.
void DeleteSection(CField& f, IFieldEditView* view, int section, bool deleteLinks, bool ask)
{
    f.ClearLabelCache();
    if (f.GetSectionCount() == 0) return;
    const bool valid = section >= 0 && section < f.GetSectionCount();
    if (deleteLinks && (!ask || Ask(kAskDeleteEdges))) {
        // Held at 1 while links are being removed, and set back to 0 on both ways out of this
        // block.
        f.m_closureReported = 1;
        if (!valid) {
            f.m_closureReported = 0;
            return;
        }
        // Marks the section's links, then unmarks those another section uses. If this one has
        // links 0 to 3 and a neighbour has 3 to 5, only 0, 1 and 2 are deleted.
        std::vector<bool> marked(static_cast<std::size_t>(f.GetLinkCount()), false);
        for (std::uint16_t l : f.m_sections[static_cast<std::size_t>(section)])
            if (l < marked.size()) marked[l] = true;
        for (int other = 0; other < f.GetSectionCount(); ++other)
            if (other != section)
                for (std::uint16_t l : f.m_sections[static_cast<std::size_t>(other)])
                    if (l < marked.size()) marked[l] = false;
        // Downwards, so that a deletion does not shift the indexes still to be visited. The view
        // is called first, while l still names the link.
        for (int l = static_cast<int>(marked.size()) - 1; l >= 0; --l) {
            if (!marked[static_cast<std::size_t>(l)]) continue;
            if (view) view->DeleteLinkPoints(l);
            f.DeleteLinkEverywhere(l);
        }
        f.m_closureReported = 0;
    }
    if (!valid) return;
    // These lists run parallel to m_sections. A list left out here would give every later section
    // its neighbour's value, so a new per-section list needs its own line.
    EraseAt(f.m_sections, section);
    // Alignments go with their section too, so that later sections keep theirs.
    EraseAt(f.m_alignEast, section), EraseAt(f.m_alignNorth, section);
    EraseAt(f.m_labelValid, section), EraseAt(f.m_labelX, section), EraseAt(f.m_labelY, section);
    EraseAt(f.m_description, section), EraseAt(f.m_name, section);
    EraseAt(f.m_cutFill, section), EraseAt(f.m_borrow, section), EraseAt(f.m_bearing, section);
    EraseAt(f.m_type, section);
    EraseAt(f.m_useMinX, section), EraseAt(f.m_minX, section);
    EraseAt(f.m_useMaxX, section), EraseAt(f.m_maxX, section);
    EraseAt(f.m_useMinY, section), EraseAt(f.m_minY, section);
    EraseAt(f.m_useMaxY, section), EraseAt(f.m_maxY, section);
    EraseAt(f.m_useMinRL, section), EraseAt(f.m_minRL, section);
    EraseAt(f.m_useMaxRL, section), EraseAt(f.m_maxRL, section);
    EraseAt(f.m_useMaxCut, section), EraseAt(f.m_maxCut, section);
    EraseAt(f.m_useSmooth, section), EraseAt(f.m_smooth, section);
    EraseAt(f.m_smoothHalf, section);
    if (section < static_cast<int>(f.m_aa.size())) {
        EraseAt(f.m_aa, section), EraseAt(f.m_bb, section), EraseAt(f.m_me, section);
        EraseAt(f.m_cc, section), EraseAt(f.m_mn, section), EraseAt(f.m_hc, section);
    }
    EraseAt(f.m_heightShift, section);
    EraseAt(f.m_cutArea, section), EraseAt(f.m_fillArea, section);
    EraseAt(f.m_matchArea, section), EraseAt(f.m_cutVol, section);
    EraseAt(f.m_fillVol, section), EraseAt(f.m_cutPerHa, section), EraseAt(f.m_haul, section);
    EraseAt(f.m_resMinX, section), EraseAt(f.m_resMaxX, section);
    EraseAt(f.m_resMinY, section), EraseAt(f.m_resMaxY, section);
    EraseAt(f.m_lsqGradeX, section), EraseAt(f.m_lsqGradeY, section);
    EraseAt(f.m_lsqGraded, section);
    EraseAt(f.m_designGradeX, section), EraseAt(f.m_designGradeY, section);
    EraseAt(f.m_minGradeAlong, section), EraseAt(f.m_maxGradeAlong, section);
    EraseAt(f.m_minGradeAcross, section), EraseAt(f.m_maxGradeAcross, section);
    EraseAt(f.m_minSlope, section), EraseAt(f.m_maxSlope, section);
    EraseAt(f.m_ratioUsed, section), EraseAt(f.m_ratioSpare, section);
    EraseAt(f.m_ratioAchieved, section);
    // The section index of the bearing drag follows the shift: dropped if its section went,
    // lowered by one if it came later. The idle value -1 matches neither case.
    if (f.m_bearingDragSection == section)
        ResetBearingDrag(f);
    else if (f.m_bearingDragSection > section)
        --f.m_bearingDragSection;
}

// Links pointing past v are lowered by one. A link that ends at v itself is not changed and would
// then name the next vertex, so callers must repoint such links first, as DropVertex does.
void DeleteVertex(CField& f, int v)
{
    if (!f.IsValidVertex(v)) return;
    EraseAt(f.m_vertexX, v);
    EraseAt(f.m_vertexY, v);
    for (CField::Link& link : f.m_links) {
        if (link.start != kUnset && link.start > v) --link.start;
        if (link.end != kUnset && link.end > v) --link.end;
    }
    if (f.m_dragVertex == v)
        f.m_dragVertex = -1;
    else if (f.m_dragVertex > v)
        --f.m_dragVertex;
    f.ClearLabelCache();
}

// Replaces the links between a and b by two that meet at p. The vertex p must differ from a and b,
// or one of the new links would itself join a and b and be deleted at the end.
void SplitLink(CField& f, int a, int b, int p)
{
    int found = -1;
    for (int l = 0; l < f.GetLinkCount() && found < 0; ++l)
        if (Joins(f, l, a, b)) found = l;
    if (found < 0) return;
    const int s = f.GetLinkStart(found), e = f.GetLinkEnd(found);
    const int first = f.AddLink(s, p);
    const int second = f.AddLink(p, e);
    // Returns before any section is changed if a new link could not be made.
    if (first < 0 || second < 0) return;
    for (auto& section : f.m_sections) {
        const std::size_t before = section.size();
        // Sections that used the old link get both halves at the end of their list, so the order
        // of a section's links is not kept.
        section.erase(std::remove_if(section.begin(), section.end(),
                                     [&](std::uint16_t l) { return Joins(f, l, a, b); }),
                      section.end());
        if (section.size() != before) {
            section.push_back(static_cast<std::uint16_t>(first));
            section.push_back(static_cast<std::uint16_t>(second));
        }
    }
    // The old links go only after every section has its replacement, and from the highest index
    // down so that the ones still to be tested do not move.
    for (int l = f.GetLinkCount() - 1; l >= 0; --l)
        if (Joins(f, l, a, b)) f.DeleteLinkEverywhere(l);
}

// The three cases are tried in order. A closed loop ends here even if the user declines the
// section; an open line goes to the first section that can be split and, failing that, to
// CloseOpenLine.
void CheckAddSection(CField& field, IFieldEditView& view, const std::vector<int>& starts,
                     const std::vector<int>& ends)
{
    if (starts.empty() || starts.size() != ends.size()) return;
    if (IsClosedLoop(starts, ends)) {
        if (Ask(kAskNewSection)) AddSectionFromPairs(field, view, starts, ends);
        return;
    }
    for (int q = 0; q < field.GetSectionCount(); ++q)
        if (SplitSection(field, view, q, starts, ends)) return;
    CloseOpenLine(field, view, starts, ends);
}

// ---- the mouse ---------------------------------------------------------------------------------

void StartVertexDrag(CField& field, int vertex)
{
    // An invalid vertex stores -1, which makes DragVertex do nothing.
    field.m_dragVertex = field.IsValidVertex(vertex) ? vertex : -1;
}

bool DragVertex(CField& field, IFieldEditView& view, int x, int y)
{
    if (!field.IsValidVertex(field.m_dragVertex)) return false;
    // The vertex really moves with each mouse step, and its links follow because they refer to it
    // by index. Label positions depend on the outline, so their cache is cleared.
    const WorldPoint w = view.Conversion().ScreenToWorld(x, y);
    field.SetVertexX(field.m_dragVertex, w.x);
    field.SetVertexY(field.m_dragVertex, w.y);
    field.ClearLabelCache();
    view.Invalidate(kDragVertexMode);
    return true;
}

// Ends the drag and returns the index the dropped vertex has afterwards, or -1 if p is invalid.
// Merging with another vertex is tried before snapping onto a link.
int DropVertex(CField& field, IFieldEditView& view, int p)
{
    field.m_dragVertex = -1;
    if (!field.IsValidVertex(p)) return -1;
    double px = 0, py = 0;
    // Distances are compared in DIPs so that the tolerances feel the same at every zoom.
    ToDips(view, field.GetVertexX(p), field.GetVertexY(p), px, py);
    // Merge with a vertex it lies on.
    for (int q = 0; q < field.GetVertexCount(); ++q) {
        if (q == p) continue;
        double qx = 0, qy = 0;
        ToDips(view, field.GetVertexX(q), field.GetVertexY(q), qx, qy);
        // The test is a square, not a circle: offsets of 9 and 9 merge, while an offset of exactly
        // 10 on either axis does not.
        if (std::fabs(qx - px) >= kMergeTolerance || std::fabs(qy - py) >= kMergeTolerance)
            continue;
        // Must come before DeleteVertex, which leaves links ending at p pointing at the wrong
        // vertex.
        for (CField::Link& link : field.m_links) {
            if (link.start == p) link.start = q;
            if (link.end == p) link.end = q;
        }
        DeleteVertex(field, p);
        // Deleting p moves later vertices down: with p = 3, a merge with 7 returns 6 and a merge
        // with 2 returns 2.
        return q > p ? q - 1 : q;
    }
    // Snap onto a link, which is split there.
    for (int l = 0; l < field.GetLinkCount(); ++l) {
        const int a = field.GetLinkStart(l), b = field.GetLinkEnd(l);
        // Links already ending at p are skipped; splitting one at its own end makes no sense to
        // SplitLink.
        if (a == p || b == p || !field.IsValidVertex(a) || !field.IsValidVertex(b)) continue;
        double ax = 0, ay = 0, bx = 0, by = 0;
        ToDips(view, field.GetVertexX(a), field.GetVertexY(a), ax, ay);
        ToDips(view, field.GetVertexX(b), field.GetVertexY(b), bx, by);
        const double ab = PointBearing(ax, ay, bx, by);
        // A negative bearing means the ends have no direction between them.
        if (ab < 0) continue;
        const double L = PointDistance(ax, ay, px, py);
        // With p exactly on a there is no bearing to p; using the link's own makes the angle 0.
        const double ap = L > 0 ? PointBearing(ax, ay, px, py) : ab;
        double angle = std::fabs(ap - ab);
        // Folds the difference into 0 to pi: bearings 6.2 and 0.1 differ by 6.1, which becomes
        // about 0.18. Unfolded, the sine below would be negative and pass the tolerance at any
        // distance.
        if (angle > kPi) angle = 2 * kPi - angle;
        const double along = L * std::cos(angle);
        // The foot of the perpendicular must fall between the link's ends.
        if (along < 0 || along > PointDistance(ax, ay, bx, by)) continue;
        // The cast drops the fraction, so 10.9 DIPs across still snaps and 11 does not.
        if (static_cast<long>(L * std::sin(angle)) > kSnapTolerance) continue;
        double dx = 0, dy = 0;
        PolarOffset(ab, along, &dx, &dy);
        // The foot was found in DIPs, so it is converted back before it is stored. The first link
        // that fits wins.
        const WorldPoint foot = view.Conversion().DipToWorld(ax + dx, ay + dy);
        field.SetVertexX(p, foot.x);
        field.SetVertexY(p, foot.y);
        SplitLink(field, a, b, p);
        return p;
    }
    return p;
}

// Works in two presses. The first, on an arrow, picks its section and returns true; the next, with
// a section picked, starts the drag if it hits the handle and drops the pick otherwise, returning
// false either way.
bool HitTestBearingArrow(CField& field, IFieldEditView& view, int x, int y)
{
    const CPointDatabase* points = view.Points();
    if (field.m_bearingDragSection != -1) {
        const int s = field.m_bearingDragSection;
        double lx = 0, ly = 0;
        if (s >= 0 && s < static_cast<int>(field.m_bearing.size()) && s < field.GetSectionCount() &&
            field.FindLabelPosition(points, s, lx, ly)) {
            const double b = field.m_bearing[static_cast<std::size_t>(s)] * kPi / 180.0;
            double hx = 0, hy = 0;
            ToDips(view, lx, ly, hx, hy);
            // Bearings run clockwise from north and DIPs grow downwards, hence the minus: bearing
            // 0 puts the handle 220 above the label, bearing 90 puts it 220 to the right.
            hx += kHandleDistance * std::sin(b);
            hy -= kHandleDistance * std::cos(b);
            const auto m = view.Conversion().PixelsToDips(x, y);
            if (std::fabs(m.x - hx) < kHandleTolerance && std::fabs(m.y - hy) < kHandleTolerance)
                field.m_bearingDragging = 1;
        }
        if (!field.m_bearingDragging) field.m_bearingDragSection = -1;
        return false;
    }
    const WorldPoint w = view.Conversion().ScreenToWorld(x, y);
    // The bearing list may be shorter than the section list; sections beyond it have no arrow to
    // hit.
    const int count = std::min(field.GetSectionCount(), static_cast<int>(field.m_bearing.size()));
    for (int s = 0; s < count; ++s) {
        double lx = 0, ly = 0;
        if (!field.FindLabelPosition(points, s, lx, ly)) continue;
        const double b = field.m_bearing[static_cast<std::size_t>(s)] * kPi / 180.0;
        // Each section has two arrows, one along its bearing and one 90 degrees less: a bearing of
        // 30 also gives an arrow at -60.
        for (double arrow : {b, b - kPi / 2}) {
            double tx = 0, ty = 0;
            PolarOffset(arrow, kArrowLength, &tx, &ty);
            tx += lx;
            ty += ly;
            const double across = PointBearing(lx, ly, tx, ty) + kPi / 2;
            double ox = 0, oy = 0;
            PolarOffset(across, kArrowHalfWidth, &ox, &oy);
            // A rectangle around the arrow, 300 long and 10 wide in world units, with its first
            // corner repeated to close it.
            const double X[] = {lx - ox, tx - ox, tx + ox, lx + ox, lx - ox};
            const double Y[] = {ly - oy, ty - oy, ty + oy, ly + oy, ly - oy};
            if (PointInPolygon(X, Y, 5, w.x, w.y) != 0) {
                field.m_bearingDragSection = s;
                field.m_bearingDragging = 0;
                return true;
            }
        }
    }
    return false;
}

// Turns the picked section's bearing towards the mouse, seen from its label point. Does nothing
// until HitTestBearingArrow has set m_bearingDragging.
bool DragBearing(CField& field, IFieldEditView& view, int x, int y)
{
    const int s = field.m_bearingDragSection;
    if (s < 0 || !field.m_bearingDragging || s >= static_cast<int>(field.m_bearing.size()))
        return false;
    double lx = 0, ly = 0;
    if (!field.FindLabelPosition(view.Points(), s, lx, ly)) return false;
    const WorldPoint w = view.Conversion().ScreenToWorld(x, y);
    const double b = PointBearing(lx, ly, w.x, w.y);
    // With the mouse on the label point there is no direction, so the old bearing stays.
    if (b < 0) return false;
    // Stored in degrees, while the geometry functions use radians: pi/2 becomes 90.
    field.m_bearing[static_cast<std::size_t>(s)] = b * 180.0 / kPi;
    view.UpdateFieldPane(field.GetCurrentSection());
    view.Invalidate(0);
    return true;
}

bool IsBearingDragging(const CField& field)
{
    return field.m_bearingDragSection != -1 && field.m_bearingDragging;
}

bool EndBearingDrag(CField& field)
{
    // A section that is picked but not being dragged stays picked, so that the next press can
    // still take its handle. ResetBearingDrag drops that too.
    if (field.m_bearingDragSection != -1 && field.m_bearingDragging) {
        field.m_bearingDragSection = -1;
        field.m_bearingDragging = 0;
    }
    return true;
}

void ResetBearingDrag(CField& field)
{
    field.m_bearingDragSection = -1;
    field.m_bearingDragging = 0;
}

}  // namespace fields
