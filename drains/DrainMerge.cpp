// Merging a drain into the job: its section points become survey points,
// its section lines breaklines of the surface it is merged into, the job's
// points inside it are marked, and the surfaces are formed again; and taking
// out again exactly what a merge put in.
//
// What a merge adds is known by its marks in the attribute table: the points
// it adds have "NonContourable" 1 (design) or 2 (natural) and "DrainProps"
// the drain's name, the job's points inside the drain 6 or 5 and the name;
// the breaklines are named "<drain>_<code>" in "discon1", "discon2" and
// "discon3"; the crossing points of the breaklines have the code "drain" and
// a description beginning "<drain>_".
#include <algorithm>
#include <cstdio>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "drains/Drain.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"
#include "surface/SurfaceTools.h"

namespace drains {

namespace {
inline constexpr const char* kNonContourable = "NonContourable";
inline constexpr const char* kDrainProps = "DrainProps";
inline constexpr const char* kDrainLayer = "$drain";
inline constexpr const char* kStringNotFound =
    "internal error  - string %s not found in ::SplitBreakLines";
inline constexpr int kMerged = 2315;  // "Drain has not been recalculated. It is locked..."
inline constexpr int kIndex1 = 2070, kIndex2 = 2069, kIndex3 = 2068;
inline constexpr int kCodeEmpty = 2156, kCodeNotLeftOrRight = 2155;

constexpr int kAddedDesign = 1, kAddedNatural = 2, kInsideNatural = 5, kInsideDesign = 6;
constexpr const char* kFolders[] = {"discon1", "discon2", "discon3"};

CStringStore* Folder(CBrantlowDoc& doc, const std::string& name)
{
    for (const auto& f : doc.m_folders)
        if (core::LowerAscii(f->GetName()) == name) return f->GetStore();
    return nullptr;
}

// Puts a store into the job as the folder of its name, leaving the other
// folders' flags as they are.
void PutFolder(CBrantlowDoc& doc, CStringStore* store)
{
    std::vector<int> flags;
    for (const auto& f : doc.m_folders) flags.push_back(f->GetSecondFlag());
    doc.AddStringsToFolder(store, 1, 0);
    for (std::size_t i = 0; i < flags.size() && i < doc.m_folders.size(); ++i)
        doc.m_folders[i]->SetSecondFlag(flags[i]);
}

bool BeginsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

// Splits the string prefix_code of the store at its one crossing with
// another object's edge string of the same code (or its mirror), adding the
// crossing point; the numbers of added points go to `added`.
void SplitBreakLines(CBrantlowDoc& doc, std::vector<std::uint32_t>& added, CStringStore& store,
                     const std::string& prefix, const std::string& codeIn)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    CPointDatabase& db = doc.m_points;
    if (!db.IsNumberIndexValid()) prompt.Message(kIndex1);
    if (codeIn.empty()) {
        prompt.Message(kCodeEmpty);
        return;
    }
    const std::string code = core::LowerAscii(codeIn);
    if (code[0] != 'l' && code[0] != 'r') {
        prompt.Message(kCodeNotLeftOrRight);
        return;
    }
    store.SetPointDatabase(&db);
    const std::string targetName = prefix + "_" + code;
    int target = -1;
    for (int i = 0; i < store.GetStringCount() && target < 0; ++i)
        if (core::LowerAscii(store.GetStringName(i)) == core::LowerAscii(targetName)) target = i;
    if (target < 0) {
        prompt.Message(core::Format(kStringNotFound, targetName));
        return;
    }
    const std::string own = targetName.substr(0, targetName.find('_'));
    struct Candidate {
        double x, y;
        std::string description;
        int string;
    };
    std::vector<Candidate> candidates;
    for (int v = 0; v < store.GetStringCount(); ++v) {
        const std::string name = store.GetStringName(v);
        const std::size_t cut = name.find('_');
        if (cut == std::string::npos || cut == 0) continue;
        const std::string other = name.substr(0, cut);
        if (other == own) continue;
        const std::string same = other + "_" + code;
        const std::string mirror = other + (code[0] == 'l' ? "_r" : "_l") + code.substr(1);
        if (name != same && name != mirror) continue;
        if (!db.IsNumberIndexValid()) prompt.Message(kIndex2);
        std::vector<double> X, Y, Z;
        core::StringTextList names;
        store.IntersectStrings(v, target, X, Y, Z, names);
        if (X.size() == 1) candidates.push_back({X[0], Y[0], own + "_" + name, v});
    }
    if (!db.IsNumberIndexValid()) prompt.Message(kIndex3);
    if (candidates.empty()) return;
    std::size_t pick = 0;
    if (candidates.size() == 2) {
        double fx, fy, lx, ly, z;
        const int n = store.GetVertexCount(target);
        if (n > 0 && store.GetVertexCoordinates(target, 0, &fx, &fy, &z) &&
            store.GetVertexCoordinates(target, n - 1, &lx, &ly, &z)) {
            const Candidate& c = candidates[0];
            const bool lastFarther =
                PointDistance(c.x, c.y, lx, ly) >= PointDistance(c.x, c.y, fx, fy);
            const double ex = lastFarther ? lx : fx, ey = lastFarther ? ly : fy;
            pick = PointDistance(candidates[1].x, candidates[1].y, ex, ey) <
                           PointDistance(candidates[0].x, candidates[0].y, ex, ey)
                       ? 1
                       : 0;
        }
    }
    const Candidate& c = candidates[pick];
    const std::int32_t number = db.GetHighestNumber() + 1;
    doc.AddPoint("check", number, c.x, c.y, 1e15f, "drain", c.description, 0, 1e15f, 1e15f, 1e15f,
                 0, 0, true);
    store.InsertPointInString(c.string, number, true);
    store.InsertPointInString(target, number, false);
    store.RemovePointFromString(target, number);
    store.SplitStringAtDescription(c.string, c.description);
    added.push_back(static_cast<std::uint32_t>(number));
}

std::vector<bool> MergedDrainPoints(const CBrantlowDoc& doc)
{
    std::vector<bool> merged;
    const CDrains* drains = GetDrains(doc);
    const CAttributeTable& attributes = doc.m_attributes;
    const int marks = attributes.FindColumn(kNonContourable);
    const int props = attributes.FindColumn(kDrainProps);
    if (!drains || drains->GetCount() == 0 || marks < 0 || props < 0) return merged;
    std::vector<std::string> names;
    drains->GetNames(names);
    const CPointDatabase& db = doc.m_points;
    merged.assign(static_cast<std::size_t>(std::max(0, db.GetCount())), false);
    for (std::int32_t r = 0; r < db.GetCount(); ++r) {
        const std::int32_t mark = attributes.GetInt(r, marks);
        if (mark != kAddedDesign && mark != kAddedNatural) continue;
        const std::string name = attributes.FormatCell(r, props);
        merged[static_cast<std::size_t>(r)] =
            std::find(names.begin(), names.end(), name) != names.end();
    }
    return merged;
}

void CDrain::ClearDrainPointFlags(CDrainView& view)
{
    CBrantlowDoc* doc = view.GetDocument();
    if (!doc) return;
    CPointDatabase& db = doc->m_points;
    for (const auto& folder : doc->m_folders) {
        CStringStore* store = folder->GetStore();
        if (!store || core::LowerAscii(store->GetName()).find("discon") == std::string::npos)
            continue;
        for (int i = 0; i < store->GetStringCount(); ++i)
            for (int j = 0; j < store->GetVertexCount(i); ++j) {
                const int point = store->GetVertexPoint(i, j);
                if (point < 0) continue;
                const std::int32_t r = db.FindPoint(point);
                if (r >= 0 && core::LowerAscii(db.GetCode(r)).find("drain") != std::string::npos)
                    db.SetFlags(r, 0);
            }
    }
}

bool CDrain::MergeIntoJob(CDrainView& view, bool design, bool batch)
{
    CBrantlowDoc* doc = view.GetDocument();
    if (!doc) return false;
    // A merged drain is in the job already: a second merge would add its
    // points and strings twice.
    if (m_Locked) {
        platform::CurrentPrompt().Message(kMerged);
        return false;
    }
    Recalculate(view);
    CPointDatabase& db = doc->m_points;
    CAttributeTable& attributes = doc->m_attributes;
    const std::string folderName = design ? "discon2" : "discon1";

    // The job's points inside the drain.
    std::vector<double> ox, oy;
    int marks = attributes.FindColumn(kNonContourable);
    int props = attributes.FindColumn(kDrainProps);
    auto columns = [&]() {
        if (marks < 0) marks = attributes.AddColumn(kNonContourable, CAttributeTable::kInteger);
        if (props < 0) props = attributes.AddColumn(kDrainProps, CAttributeTable::kText);
        // A row for every point, so that the job's points can be marked.
        if (attributes.GetRowCount() < db.GetCount())
            attributes.AddRows(db.GetCount() - attributes.GetRowCount());
    };
    if (GetOutline(ox, oy) > 2) {
        columns();
        OffsetPolygon(view.IsMetric() ? 1.0 : 3.0, ox.data(), oy.data(),
                      static_cast<int>(ox.size()));
        for (std::int32_t r = 0; r < db.GetCount(); ++r) {
            if (db.GetPointNumber(r) < 0 || !attributes.FormatCell(r, props).empty()) continue;
            if (PointInPolygonArrays(ox, oy, db.GetX(r), db.GetY(r)) == 0) continue;
            attributes.SetInt(r, marks, design ? kInsideDesign : kInsideNatural);
            attributes.SetCellText(r, props, m_Name);
        }
    }
    columns();

    std::int32_t number = ((db.GetHighestNumber() + 1) / 1000 + 1) * 1000;
    const std::int32_t first = number;
    CSurfaceServices surfaces(*doc);
    auto complete = [](std::vector<std::string>& codes, std::size_t lines, char side) {
        while (codes.size() < lines)
            codes.push_back(std::string(1, side) + std::to_string(codes.size()));
    };
    auto side = [&](const std::vector<std::vector<double>>& lines, std::vector<std::string>& codes,
                    char letter, std::size_t from) {
        if (design)
            surfaces.SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles);
        else
            surfaces.SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles);
        FormTri* model = surface::GetWorkingModel(*doc);
        auto* store = new CStringStore();
        store->SetName(folderName);
        store->SetFileParts(doc->GetDrive(), doc->GetDirectory(), doc->GetJobName());
        store->SetPointDatabase(&db);
        complete(codes, lines.size() / 3, letter);
        for (std::size_t k = from; 3 * k + 2 < lines.size(); ++k) {
            store->AddString(m_Name + "_" + codes[k], 0, 0, 0);
            const auto &lx = lines[3 * k], &ly = lines[3 * k + 1], &lz = lines[3 * k + 2];
            for (std::size_t i = 0; i < lx.size() && i < ly.size() && i < lz.size(); ++i) {
                if (IsMissing(lx[i]) || IsMissing(ly[i])) continue;
                const double there = model ? (design ? model->HeightAt(lx[i], ly[i])
                                                     : model->DesignHeightAt(lx[i], ly[i]))
                                           : kNoValue;
                const float height = static_cast<float>(design ? there : lz[i]);
                const float designHeight = static_cast<float>(design ? lz[i] : there);
                const std::int32_t r =
                    doc->AddPoint(kDrainLayer, number, lx[i], ly[i], height, "drain_" + codes[k],
                                  m_Name, 0, 1e15f, 1e15f, designHeight, 0, 0, false);
                if (r >= 0) {
                    attributes.SetInt(r, marks, design ? kAddedDesign : kAddedNatural);
                    attributes.SetCellText(r, props, m_Name);
                }
                store->AddVertex(number, 0);
                ++number;
            }
        }
        PutFolder(*doc, store);
    };
    if (m_LeftEnabled) side(m_LeftSectionLines, m_LeftSectionCodes, 'l', 0);
    if (m_RightEnabled) {
        std::size_t from = m_LeftEnabled ? 1 : 0;
        if (m_RightTableEnabled && !m_RightTableOffsets.empty() && m_RightTableOffsets[0] > 0.001)
            from = 0;
        side(m_RightSectionLines, m_RightSectionCodes, 'r', from);
        db.RebuildIndexes();
    }

    // The breaklines split where they cross other drains' edges.
    if (CStringStore* store = Folder(*doc, folderName)) {
        std::vector<std::uint32_t> added;
        if (m_LeftEnabled) {
            db.RebuildIndexes();
            for (const std::string& c : m_LeftSectionCodes)
                SplitBreakLines(*doc, added, *store, m_Name, c);
        }
        if (m_RightEnabled)
            for (std::size_t k = m_LeftEnabled ? 1 : 0; k < m_RightSectionCodes.size(); ++k)
                SplitBreakLines(*doc, added, *store, m_Name, m_RightSectionCodes[k]);
    }
    // The difference surface's breaklines take the design surface's: the
    // strings of "discon2" replace those of the same name in "discon3"
    // (its other strings stay).
    if (CStringStore* discon2 = Folder(*doc, "discon2")) {
        auto* copy = new CStringStore();
        copy->SetName("discon3");
        copy->SetFileParts(doc->GetDrive(), doc->GetDirectory(), doc->GetJobName());
        copy->SetPointDatabase(&db);
        copy->MergeFrom(*discon2, false);
        PutFolder(*doc, copy);
    }
    db.RebuildIndexes();

    // Heights the surfaces give the new points where the section has none.
    if (surfaces.SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles) >= 0)
        if (FormTri* model = surface::GetWorkingModel(*doc))
            for (std::int32_t n = first; n < number; ++n) {
                const std::int32_t r = db.FindPoint(n);
                if (r >= 0 && IsMissing(db.GetHeight(r)))
                    db.SetHeight(r, static_cast<float>(model->HeightAt(db.GetX(r), db.GetY(r))));
            }
    if (surfaces.SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles) >= 0)
        if (FormTri* model = surface::GetWorkingModel(*doc))
            for (std::int32_t n = first; n < number; ++n) {
                const std::int32_t r = db.FindPoint(n);
                if (r >= 0 && IsMissing(db.GetDesignHeight(r)))
                    db.SetDesignHeight(r,
                                       static_cast<float>(model->HeightAt(db.GetX(r), db.GetY(r))));
            }
    ClearDrainPointFlags(view);
    if (!batch) {
        CSurfaceForming(*doc).OnAutocreateSurfaces();
        surface::CopyTrianglesToSurface(*doc, 2, 3);
        view.SurfacesChanged();
        view.Invalidate(true);
    }
    m_Locked = 1;
    doc->SetModifiedFlag();
    return true;
}

bool CDrain::Unmerge(CDrainView& view, bool batch)
{
    CBrantlowDoc* doc = view.GetDocument();
    if (!doc) return false;
    m_Locked = 0;
    CPointDatabase& db = doc->m_points;
    CAttributeTable& attributes = doc->m_attributes;
    const int marks = attributes.FindColumn(kNonContourable);
    const int props = attributes.FindColumn(kDrainProps);

    // The points the merge added: its marks, its codes and the drain's name.
    bool deleted = false;
    const std::string crossing = m_Name + "_";
    for (std::int32_t r = 0; r < db.GetCount(); ++r) {
        if (db.GetPointNumber(r) <= 0) continue;
        const std::string code = db.GetCode(r), description = db.GetDescription(r);
        bool ours = false;
        if (marks >= 0 && props >= 0 && attributes.FormatCell(r, props) == m_Name) {
            const std::int32_t mark = attributes.GetInt(r, marks);
            ours = (mark == kAddedDesign || mark == kAddedNatural) && BeginsWith(code, "drain") &&
                   description == m_Name;
        }
        // The crossing points its breaklines were split at.
        ours = ours || (code == "drain" && BeginsWith(description, crossing));
        if (ours) {
            db.DeletePointAt(r);
            deleted = true;
        }
    }
    // The job's points it marked.
    if (marks >= 0 && props >= 0) {
        for (int r = 0; r < attributes.GetRowCount(); ++r) {
            if (attributes.FormatCell(r, props) != m_Name) continue;
            const std::int32_t mark = attributes.GetInt(r, marks);
            if (mark == kInsideDesign || mark == kInsideNatural || mark == kAddedDesign ||
                mark == kAddedNatural) {
                attributes.SetInt(r, marks, CAttributeTable::kEmptyInt);
                attributes.SetCellText(r, props, "");
            }
        }
    }
    if (deleted) {
        db.RebuildIndexes();
        db.Reload();
    }
    // Its breaklines: every vertex was a point it added, so they leave with
    // them; then the breakline folders left empty.
    doc->CleanStrings();
    for (const char* name : kFolders) {
        CStringStore* store = Folder(*doc, name);
        if (store && store->GetStringCount() == 0) DeleteStringFolder(doc->m_folders, name);
    }
    // The columns go when no merged drain is left in them.
    if (marks >= 0 && props >= 0) {
        bool used = false;
        for (int r = 0; r < attributes.GetRowCount() && !used; ++r)
            used = !attributes.FormatCell(r, props).empty() ||
                   attributes.FormatCell(r, marks) != "NULL";
        if (!used) {
            attributes.DeleteColumn(std::max(marks, props));
            attributes.DeleteColumn(std::min(marks, props));
            // A table left without columns holds nothing: as a job without one.
            if (attributes.GetColumnCount() == 0) attributes.RemoveAll();
        }
    }
    if (!batch) {
        CSurfaceForming forming(*doc);
        forming.CreateNaturalSurface();
        forming.FormDesignModel();
        forming.FormDifferenceModel();
        view.SurfacesChanged();
    }
    view.Invalidate(true);
    doc->SetModifiedFlag();
    return true;
}

}  // namespace drains
