// The triangle filters of the grading runs: drains, outlets and the
// triangles outside a section taken out of a model before it is graded.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/FieldGradingRun.h"
#include "hydrology/HydrologyJobParts.h"
#include "surface/Basetri.h"

namespace hydrology {

namespace {

// The static sits inside the function, so it is constructed on first use and a source can be
// installed even during the start-up of another source file. Until then it is an empty
// std::function, which tests false.
GradingDrainSource& DrainSource()
{
    static GradingDrainSource source;
    return source;
}

// The job's drains: the installed source's, else the job's own.
std::vector<GradingDrain> JobDrains(const CBrantlowDoc& doc)
{
    // An installed source replaces the job's drains completely, even when it returns an empty
    // list.
    if (DrainSource()) return DrainSource()(doc);
    std::vector<GradingDrain> list;
    if (const drains::CDrains* drains = drains::GetDrains(doc))
        for (int i = 0; i < drains->GetCount(); ++i)
            list.push_back({drains->GetName(i), drains->IsInAllWayAt(i)});
    return list;
}

std::string Lower(std::string text)
{
    // std::tolower is undefined for negative values, so each character passes through unsigned
    // char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Case counts here: "Drain1" does not begin with "drain". A text shorter than the word compares
// unequal, and an empty word matches every text.
bool BeginsWith(const std::string& text, const std::string& word)
{
    return text.compare(0, word.size(), word) == 0;
}

// The code and description of a corner (empty for a point that is gone).
struct Corner {
    std::string code;
    std::string description;
};

// The triangle holds point numbers, which FindPoint turns into database rows. A point that is gone
// yields an empty code, so its triangle fails any test that needs all three corners coded: the
// drain filter leaves it in the model, while KeepGradingOutletTriangles deletes it.
Corner CornerOf(const CPointDatabase& db, std::int32_t number)
{
    const std::int32_t r = db.FindPoint(number);
    if (r < 0) return {};
    return {db.GetCode(r), db.GetDescription(r)};
}

std::array<Corner, 3> CornersOf(const CPointDatabase& db, Basetri& model, int s)
{
    return {CornerOf(db, model.GetP0(s)), CornerOf(db, model.GetP1(s)),
            CornerOf(db, model.GetP2(s))};
}

// The slots must be in ascending order, as the scans over the model collect them. The purge runs
// once, after the last deletion, and not at all for an empty list.
int Purge(Basetri& model, const std::vector<int>& slots)
{
    // Last first, so that the slots still to go keep their numbers.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) model.DeleteTriangle(*it);
    if (!slots.empty()) model.PurgeDeletedTriangles();
    return static_cast<int>(slots.size());
}

// One centre line corner is enough, while plain outlet codes are needed on all three. For example
// "outletcl1", "ns", "ns" qualifies, but "outlet1", "outlet2", "ns" does not.
bool OutletCandidate(const std::array<Corner, 3>& c)
{
    const bool centreLine = std::any_of(
        c.begin(), c.end(), [](const Corner& k) { return BeginsWith(k.code, "outletcl"); });
    const bool allOutlet = std::all_of(
        c.begin(), c.end(), [](const Corner& k) { return BeginsWith(k.code, "outlet"); });
    return centreLine || allOutlet;
}

// The names must already be in lower case, since only the descriptions are lowered here. One
// matching corner is enough, and a name matches anywhere in the text: "out1" is also found in
// "Out12 left".
bool NamesAny(const std::array<Corner, 3>& c, const std::vector<std::string>& lowerNames)
{
    for (const Corner& k : c) {
        const std::string d = Lower(k.description);
        for (const std::string& name : lowerNames)
            if (d.find(name) != std::string::npos) return true;
    }
    return false;
}

int RemoveOutletsNamed(CBrantlowDoc& doc, Basetri& model, const std::vector<std::string>& names)
{
    if (names.empty()) return 0;
    std::vector<std::string> lower;
    for (const std::string& n : names) lower.push_back(Lower(n));
    // Slots are only collected during the scan and deleted afterwards, so the triangle count and
    // slot numbers stay fixed while the loop runs.
    std::vector<int> found;
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (model.IsDeleted(s)) continue;
        const auto corners = CornersOf(doc.m_points, model, s);
        if (OutletCandidate(corners) && NamesAny(corners, lower)) found.push_back(s);
    }
    return Purge(model, found);
}

}  // namespace

void SetGradingDrainSource(GradingDrainSource source)
{
    DrainSource() = std::move(source);
}

int RemoveGradingDrainTriangles(CBrantlowDoc& doc, Basetri& model)
{
    // Unnamed drains are left out, because an empty name is found in every description and would
    // match all drain triangles.
    std::vector<std::string> names;
    for (const GradingDrain& d : JobDrains(doc))
        if (d.inAllWay && !d.name.empty()) names.push_back(Lower(d.name));
    if (names.empty()) return 0;
    std::vector<int> found;
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (model.IsDeleted(s)) continue;
        const auto c = CornersOf(doc.m_points, model, s);
        if (!BeginsWith(c[0].code, "drain") || !BeginsWith(c[1].code, "drain") ||
            !BeginsWith(c[2].code, "drain"))
            continue;
        const std::string third = Lower(c[2].description);
        for (const std::string& name : names)
            if (third.find(name) != std::string::npos) {
                found.push_back(s);
                // Stops at the first matching name, so a description holding two drain names puts
                // its slot in the list, and in the count, once.
                break;
            }
    }
    return Purge(model, found);
}

// Unlike the removing filters, this one compares the name with its case, and only at the start of
// the description: "Out1" keeps "Out12" as well, but not "out1".
int KeepGradingOutletTriangles(CBrantlowDoc& doc, const std::string& outlet, Basetri& model)
{
    std::vector<int> found;
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (model.IsDeleted(s)) continue;
        const auto c = CornersOf(doc.m_points, model, s);
        const bool ofOutlet = std::all_of(c.begin(), c.end(), [&](const Corner& k) {
            return BeginsWith(k.code, "outlet") && BeginsWith(k.description, outlet);
        });
        if (!ofOutlet) found.push_back(s);
    }
    return Purge(model, found);
}

int RemoveGradingOutletTriangles(CBrantlowDoc& doc, Basetri& model, int outlet)
{
    const CAllwayOutletList* outlets = GetOutlets(doc);
    // An index outside the list leaves the model as it is and returns 0.
    if (!outlets || outlet < 0 || outlet >= outlets->GetCount()) return 0;
    return RemoveOutletsNamed(doc, model, {outlets->GetOutlet(outlet).name});
}

int RemoveAllGradingOutletTriangles(CBrantlowDoc& doc, Basetri& model)
{
    const CAllwayOutletList* outlets = GetOutlets(doc);
    if (!outlets) return 0;
    // Outlets without a name are skipped, as an empty name would match every candidate triangle.
    std::vector<std::string> names;
    for (int i = 0; i < outlets->GetCount(); ++i)
        if (!outlets->GetOutlet(i).name.empty()) names.push_back(outlets->GetOutlet(i).name);
    return RemoveOutletsNamed(doc, model, names);
}

// Without a usable outline (no field, a bad index, or two points or fewer) the model stays whole
// and 0 is returned, the same answer as when every triangle lies within the section. Only corners
// are tested, not edges.
int KeepSectionTriangles(CBrantlowDoc& doc, int section, Basetri& model)
{
    const CField* field = fields::GetField(doc);
    std::vector<double> X, Y;
    if (!field || section < 0 || section >= field->GetSectionCount() ||
        !field->GetSectionOutline(section, X, Y) || X.size() <= 2)
        return 0;
    auto inside = [&](double x, double y) { return PointInPolygonArrays(X, Y, x, y) != 0; };
    std::vector<int> found;
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (model.IsDeleted(s)) continue;
        if (!inside(model.GetX0(s), model.GetY0(s)) || !inside(model.GetX1(s), model.GetY1(s)) ||
            !inside(model.GetX2(s), model.GetY2(s)))
            found.push_back(s);
    }
    return Purge(model, found);
}

}  // namespace hydrology
