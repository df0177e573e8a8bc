/*
 * Deletes survey points chosen by their description. Each public function supplies only a test on
 * the lower-cased text; one shared pass over the point database applies it, passes over locked
 * points, takes deleted ones out of the folders' strings and then brings the indexes and modified
 * flags up to date.
 */
#include "planview/LinkPoints.h"

#include <string>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"

namespace planview {

namespace {

constexpr const char* kLockedText = "Not all points deleted - some are on locked layers";

// Changes only A to Z; other bytes, such as accented letters, must match exactly.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Deletes the live points whose lower-cased description the test accepts.
template <class Match>
LinkPointsResult DeleteMatching(CBrantlowDoc& doc, Match&& match)
{
    LinkPointsResult result;
    CPointDatabase& points = doc.m_points;
    if (!points.GetHeader()) return result;
    // Read once, so the loop relies on deletions leaving the later positions in place until the
    // rebuild.
    const std::int32_t count = points.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t number = points.GetPointNumber(i);
        if (number <= 0) continue;
        if (!match(Lower(points.GetDescription(i)))) continue;
        result.matched = true;
        if (doc.m_layers.IsPointLocked(number)) {
            ++result.locked;
            continue;
        }
        points.DeletePoint(number, false);
        for (const auto& folder : doc.m_folders)
            if (folder && folder->GetStore()) folder->GetStore()->RemovePointFromAll(number);
        ++result.deleted;
    }
    // Matches that were all locked still cause a rebuild but leave the document unmodified.
    if (result.matched) {
        points.RebuildIndexes();
        if (result.deleted > 0) {
            points.SetUnchanged(false);
            doc.SetModifiedFlag(true);
        }
    }
    if (result.locked > 0) platform::CurrentPrompt().Message(kLockedText);
    return result;
}

// Already lower case, as the comparison needs: 12 gives "$link12", which equality keeps apart from
// "$link123".
std::string Pattern(std::int32_t id)
{
    return "$link" + std::to_string(id);
}

}  // namespace

LinkPointsResult DeleteLinkPoints(CBrantlowDoc& doc, std::int32_t linkId)
{
    const std::string pattern = Pattern(linkId);
    return DeleteMatching(doc, [&](const std::string& d) { return d == pattern; });
}

LinkPointsResult DeleteAllLinkPoints(CBrantlowDoc& doc)
{
    return DeleteMatching(
        doc, [](const std::string& d) { return d.find("$link") != std::string::npos; });
}

LinkPointsResult DeleteLinkPointsOf(CBrantlowDoc& doc, const std::vector<std::int32_t>& linkIds)
{
    // Built once before the pass; an empty list matches nothing.
    std::vector<std::string> patterns;
    for (std::int32_t id : linkIds) patterns.push_back(Pattern(id));
    return DeleteMatching(doc, [&](const std::string& d) {
        for (const std::string& p : patterns)
            if (d == p) return true;
        return false;
    });
}

LinkPointsResult DeleteDescribedPoints(CBrantlowDoc& doc, const std::string& description)
{
    // An empty description selects the live points whose description is empty.
    const std::string wanted = Lower(description);
    return DeleteMatching(doc, [&](const std::string& d) { return d == wanted; });
}

}  // namespace planview
