/*
 * Replaces a job's design heights with its natural heights in two passes over the points. The
 * first clears each unlocked point and marks those to be filled; the second copies and counts the
 * marked ones.
 */
#include "fields/NaturalToDesign.h"

#include <vector>

#include "core/PointDatabase.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"

namespace fields {

bool KeepsToSections(bool answeredOk, const std::string& answer)
{
    // "No" or "not now" gives false, while "yes" gives true, as does any text that was not
    // confirmed with OK.
    return !answeredOk || core::LowerAscii(answer).find("no") == std::string::npos;
}

int NaturalToDesign(CBrantlowDoc& doc, bool sectionsOnly)
{
    CPointDatabase& points = doc.m_points;
    const CField* field = GetField(doc);
    const int sections = field ? field->GetSectionCount() : 0;
    const int n = points.GetCount();
    std::vector<char> copy(static_cast<std::size_t>(std::max(0, n)), 0);
    for (int r = 0; r < n; ++r) {
        if (points.IsLayerLocked(r)) continue;
        points.SetDesignHeight(r, 1e15f);
        if (!sectionsOnly || sections == 0) {
            copy[static_cast<std::size_t>(r)] = 1;
            continue;
        }
        const double x = points.GetX(r), y = points.GetY(r);
        // The search stops at the first section holding the point; a point in none stays cleared.
        for (int s = 0; s < sections && !copy[static_cast<std::size_t>(r)]; ++s)
            if (field->IsPointInSection(s, x, y)) copy[static_cast<std::size_t>(r)] = 1;
    }
    int copied = 0;
    for (int r = 0; r < n; ++r) {
        if (!copy[static_cast<std::size_t>(r)]) continue;
        points.SetDesignHeight(r, static_cast<float>(points.GetHeight(r)));
        ++copied;
    }
    if (n > 0) doc.SetModifiedFlag(true);
    return copied;
}

}  // namespace fields
