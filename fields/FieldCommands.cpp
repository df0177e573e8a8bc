/*
 * Carries out commands that change a field's links and sections or exchange them with the job's
 * strings. The functions work directly on the CField passed in, and m_selectedLinks is the state
 * several of them share: one fills it, others flag its links or turn them into a section outline.
 * Conversion runs both ways: outlines become strings of new points, and strings become vertices
 * and links, which are validated before the user is told to add sections.
 */
#include "fields/FieldCommands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldEditing.h"
#include "platform/Prompt.h"

namespace fields {

namespace {

constexpr int kAskRemoveAll = 2348;
constexpr int kEdgePointsAdded = 2065;
constexpr int kLinksDoNotClose = 2167;

std::string Lower(std::string s)
{
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char may hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void ToggleFenceLinks(CField& field)
{
    // The bit is flipped once per list entry, so a link selected twice would end up unchanged.
    // Entries beyond the link count are skipped, as ToggleLinkFlag would throw on them.
    for (std::uint16_t l : field.m_selectedLinks)
        if (l < field.GetLinkCount()) field.ToggleLinkFlag(l, CField::kFenceLink);
}

void SelectAllLinks(CField& field)
{
    field.m_selectedLinks.clear();
    // The cast loses nothing: a field holds at most 65535 links, so the largest index is 65534.
    for (int l = 0; l < field.GetLinkCount(); ++l)
        field.m_selectedLinks.push_back(static_cast<std::uint16_t>(l));
}

bool RemoveSectionsAndLinks(CField& field, IFieldEditView* view)
{
    if (platform::CurrentPrompt().Question(kAskRemoveAll, platform::QuestionButtons::YesNo) !=
        platform::Answer::Yes)
        return false;
    // Counting down keeps the numbers of the sections still to be removed valid while the lists
    // shrink.
    for (int s = field.GetSectionCount() - 1; s >= 0; --s)
        DeleteSection(field, view, s, false, false);
    field.DeleteAllLinks();
    field.ClearVertices();
    // The selection and the dragged vertex are indexes into the lists just emptied, so they must
    // go too.
    field.m_selectedLinks.clear();
    field.m_dragVertex = -1;
    ResetBearingDrag(field);
    return true;
}

int SectionsToStrings(CBrantlowDoc& doc, CField& field)
{
    // Numbering starts above the highest existing point, so the new points cannot collide with the
    // job's own.
    std::int32_t n = doc.m_points.GetHighestNumber() + 1;
    char path[4096];
    std::snprintf(path, sizeof path, "%s%s%s.%s", doc.GetDrive(), doc.GetDirectory(), "fields",
                  doc.GetJobName());
    auto store = std::make_unique<CStringStore>(std::string(path));
    store->SetPointDatabase(&doc.m_points);
    int made = 0;
    std::vector<double> X, Y;
    for (int s = 0; s < field.GetSectionCount(); ++s) {
        char name[32];
        std::snprintf(name, sizeof name, "section%1d", s + 1);
        store->AddStringEx(name, 0, 0, 1, 1, "0", 1, 0, "");
        ++made;
        // A section without a closed outline keeps its string, empty of vertices, and is still
        // counted.
        if (!field.GetSectionOutline(s, X, Y) || X.size() < 2) continue;
        // The outline repeats its first point at the end. For a four-sided section with n at 101,
        // X has 5 entries: the loop adds points 101 to 104, and the string is then closed with 101
        // again instead of a fifth point.
        const std::int32_t first = n;
        // The edge points carry no height of either kind: a design height of
        // 0 would pull the design surface and its contours down to sea level
        // along the field's edge.
        for (std::size_t k = 0; k + 1 < X.size(); ++k) {
            doc.AddPoint("", n, X[k], Y[k], 1e15f, "", "", 0, 1e15f, 0.0f, 1e15f, 0, 0, true);
            store->AddVertex(n, 0);
            ++n;
        }
        store->AddVertex(first, 0);
    }
    doc.AddStringsToFolder(store.release(), 0, 0);
    doc.SaveStrings();
    platform::CurrentPrompt().Message(kEdgePointsAdded);
    return made;
}

int StringsToLinks(CBrantlowDoc& doc, CField& field)
{
    int added = 0;
    for (const auto& folder : doc.m_folders) {
        CStringStore* store = folder ? folder->GetStore() : nullptr;
        if (!store || Lower(store->GetName()) != "links") continue;
        for (int i = 0; i < store->GetStringCount(); ++i) {
            if (store->GetVertexCount(i) < 2) continue;
            int previous = -1;
            for (int j = 0; j < store->GetVertexCount(i); ++j) {
                double x = 0, y = 0, z = 0;
                // A vertex without coordinates is passed over while previous stays, so the next
                // link spans the gap.
                if (!store->GetVertexCoordinates(i, j, &x, &y, &z)) continue;
                const int vertex = field.AddVertex(x, y);
                if (vertex < 0) break;
                if (previous >= 0 && field.AddLink(previous, vertex) >= 0) ++added;
                previous = vertex;
            }
        }
    }
    if (added > 0) {
        field.ValidateLinks("checking links");
        platform::CurrentPrompt().Message(fields::kInsertSections);
    } else {
        platform::CurrentPrompt().Message(fields::kNoLinkStrings);
    }
    return added;
}

std::string SelectedLinksListing(const CField& field)
{
    std::string text;
    char line[256];
    for (std::uint16_t l : field.m_selectedLinks) {
        const int s = field.GetLinkStart(l), e = field.GetLinkEnd(l);
        std::snprintf(line, sizeof line, "link %d node %d to %d\r\n", l, s, e);
        text += line;
        // Unset or out-of-range ends print as 0.000, because reading their coordinates would
        // throw.
        const bool ends = field.IsValidVertex(s) && field.IsValidVertex(e);
        std::snprintf(line, sizeof line, "nodes %.3f,%.3f to %.3f,%.3f\r\n",
                      ends ? field.GetVertexX(s) : 0.0, ends ? field.GetVertexY(s) : 0.0,
                      ends ? field.GetVertexX(e) : 0.0, ends ? field.GetVertexY(e) : 0.0);
        text += line;
    }
    return text;
}

bool RedefineSectionBoundary(CField& field)
{
    if (field.m_selectedLinks.empty()) {
        platform::CurrentPrompt().Message(fields::kSelectBoundaryFirst);
        return false;
    }
    std::vector<int> loop;
    // The ordered vertices serve only as the closure test; the section stores the links in the
    // order they were selected.
    if (!field.GetSelectedLinkLoop(loop)) {
        platform::CurrentPrompt().Message(SelectedLinksListing(field));
        platform::CurrentPrompt().Message(kLinksDoNotClose);
        return false;
    }
    const int current = field.GetCurrentSection();
    if (current >= 0 && current < field.GetSectionCount()) {
        field.m_sections[static_cast<std::size_t>(current)] = field.m_selectedLinks;
    } else {
        field.AddSection(field.m_selectedLinks);
        field.SetSectionDefaults();
    }
    // Cached label positions were worked out from the old outline.
    field.ClearLabelCache();
    return true;
}

}  // namespace fields
