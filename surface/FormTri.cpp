#include "surface/FormTri.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/DelaunaySweep.h"
#include "surface/LargeArray.h"

namespace {

// The super-triangles in unit-square coordinates: a tight one for forming
// surfaces and a wide one for triangulating lists.
constexpr double kFormSuper[6] = {-0.51, -0.01, 0.5, 2.0, 1.51, -0.01};
constexpr double kListSuper[6] = {-100.51, -100.01, 10.5, 120.0, 110.51, -100.01};

// The model a forming run replaces, kept to be put back should the run fail
// or be cancelled. While it waits it lets go of the corner positions (and
// their memory) where every one is, bit for bit, that of the record at the
// corner's cached index, as forming leaves them: they are read back from the
// records when it is put back, which nothing changes meanwhile.
//
// Where the job's stream of the model holds its slots as they are (a model
// formed or read and not changed since), the corner numbers and indexes go as
// well, to be read back from that stream, which nothing writes meanwhile.
class HeldModel : public Basetri {
public:
    explicit HeldModel(Basetri& model)
    {
        SetPointDatabase(model.GetPointDatabase());
        m_pStorage = model.GetStorage();
        m_number = model.GetModelNumber();
        SwapTriangles(model);
        if (!PositionsAreRecords()) return;
        for (int k = 0; k < 3; ++k) m_released[k] = m_x[k].size();
        m_places.Release();
        m_positionsReleased = true;
        if (!StreamHoldsSlots(m_number, m_revision)) return;
        for (int k = 0; k < 3; ++k) {
            LargeVector<std::int32_t>().swap(m_p[k]);
            LargeVector<std::int32_t>().swap(m_i[k]);
        }
        m_slotsReleased = true;
    }

    // Puts the model back into `model`.
    void Restore(Basetri& model)
    {
        if (m_slotsReleased) {
            // Nothing writes the stream while forming runs; should it have
            // changed all the same, no slot is put back rather than wrong ones.
            if (!ReadSlotsFromStream(m_number, m_revision)) {
                m_count = 0;
                m_positionsReleased = false;
            }
            m_slotsReleased = false;
        }
        if (m_positionsReleased) {
            // The records' positions become the places, each corner naming
            // that of its cached index.
            std::vector<double> rx, ry;
            GatherRecordPositions(rx, ry);
            m_places.ReservePlaces(rx.size() + 1);
            const std::uint32_t first = m_places.AddPlaces(rx, ry);
            const std::uint32_t none = m_places.AddPlace(0.0, 0.0);
            m_places.Reserve(static_cast<std::size_t>(std::max(0, m_count)));
            for (int k = 0; k < 3; ++k)
                for (std::size_t s = 0; s < m_released[k]; ++s) {
                    const std::size_t r =
                        s < m_i[k].size() ? static_cast<std::size_t>(m_i[k][s]) : rx.size();
                    m_places.Append(k,
                                    r < rx.size() ? first + static_cast<std::uint32_t>(r) : none);
                }
            m_places.Settle();
            m_positionsReleased = false;
        }
        model.SwapTriangles(*this);
    }

    // Lets go of the model for good.
    void Drop()
    {
        Basetri gone;
        gone.SwapTriangles(*this);
        m_positionsReleased = false;
        m_slotsReleased = false;
    }

private:
    void GatherRecordPositions(std::vector<double>& x, std::vector<double>& y) const
    {
        const std::size_t count = static_cast<std::size_t>(std::max(0, m_pPoints->GetCount()));
        x.reserve(count);
        y.reserve(count);
        m_pPoints->VisitRecords([&](std::int32_t, const std::uint8_t* record) {
            double v;
            std::memcpy(&v, record + PointRecord::kXOffset, sizeof v);
            x.push_back(v);
            std::memcpy(&v, record + PointRecord::kYOffset, sizeof v);
            y.push_back(v);
        });
    }

    bool PositionsAreRecords() const
    {
        if (!m_pPoints) return false;
        std::size_t held = 0;
        for (int k = 0; k < 3; ++k) {
            if (m_x[k].size() != m_y[k].size() || m_x[k].size() > m_i[k].size()) return false;
            held += m_x[k].size();
        }
        if (held == 0) return false;
        // A place of each record some corner names (another place named at
        // that record must hold the same position), then each such place
        // against its record.
        const std::size_t records = static_cast<std::size_t>(std::max(0, m_pPoints->GetCount()));
        constexpr std::uint32_t kNoPlace = 0xffffffffu;
        std::vector<std::uint32_t> placeOf(records, kNoPlace);
        const auto& table = m_places.Table();
        for (int k = 0; k < 3; ++k) {
            const std::int32_t* index = m_i[k].data();
            const std::uint32_t* place = m_places.Ids(k).data();
            for (std::size_t s = 0; s < m_x[k].size(); ++s) {
                const std::int32_t r = index[s];
                if (r < 0 || static_cast<std::size_t>(r) >= records) return false;
                std::uint32_t& named = placeOf[static_cast<std::size_t>(r)];
                if (named == place[s]) continue;
                if (named != kNoPlace &&
                    std::memcmp(&table[named], &table[place[s]], sizeof table[named]) != 0)
                    return false;
                named = place[s];
            }
        }
        bool same = true;
        m_pPoints->VisitRecords([&](std::int32_t r, const std::uint8_t* record) {
            if (!same || r < 0 || static_cast<std::size_t>(r) >= records) return;
            const std::uint32_t named = placeOf[static_cast<std::size_t>(r)];
            if (named == kNoPlace) return;
            same =
                std::memcmp(&table[named].x, record + PointRecord::kXOffset, sizeof(double)) == 0 &&
                std::memcmp(&table[named].y, record + PointRecord::kYOffset, sizeof(double)) == 0;
        });
        return same;
    }

    bool m_positionsReleased = false;
    bool m_slotsReleased = false;
    int m_number = 1;
    std::uint64_t m_revision = 0;
    std::size_t m_released[3] = {};
};

}  // namespace

FormTri::FormTri()
{
    m_report.push_back(" Report on Form Triangles");
}

FormTri::~FormTri()
{
    ClearWorkArrays();
}

void FormTri::SetDocument(const FormTriDocument& document)
{
    m_doc = document;
    SetPointDatabase(document.points);
}

void FormTri::ClearReport()
{
    m_report.clear();
    m_reportCount = 0;
}

void FormTri::ShowReport(FormTriView* view) const
{
    if (!view) return;
    for (const auto& line : m_report) view->AddMessage(line);
    view->ShowMessagePane();
}

void FormTri::ClearWorkArrays()
{
    // With their memory: a million points hold 40 MB here.
    LargeVector<double>().swap(m_wx);
    LargeVector<double>().swap(m_wy);
    LargeVector<std::int32_t>().swap(m_wnum);
    LargeVector<std::int32_t>().swap(m_widx);
    LargeVector<double>().swap(m_ux);
    LargeVector<double>().swap(m_uy);
}

// ---- triangulation -------------------------------------------------------------------

void FormTri::Normalize()
{
    double minX = 1e25, maxX = -1e25, minY = 1e25, maxY = -1e25;
    for (std::size_t i = 0; i < m_wx.size(); ++i) {
        minX = std::min(minX, m_wx[i]);
        maxX = std::max(maxX, m_wx[i]);
        minY = std::min(minY, m_wy[i]);
        maxY = std::max(maxY, m_wy[i]);
    }
    double scale = (maxX - minX > maxY - minY) ? maxX - minX : maxY - minY;
    if (!(scale > 0)) scale = 1;  // all points in one place
    m_normMinX = minX;
    m_normMinY = minY;
    m_normScale = scale;
    for (std::size_t i = 0; i < m_wx.size(); ++i) {
        m_wx[i] = (m_wx[i] - minX) / scale;
        m_wy[i] = (m_wy[i] - minY) / scale;
    }
}

void FormTri::AddSuperTriangle(const double corners[6])
{
    m_wx.insert(m_wx.begin(), {corners[0], corners[2], corners[4]});
    m_wy.insert(m_wy.begin(), {corners[1], corners[3], corners[5]});
    m_wnum.insert(m_wnum.begin(), {-3, -2, -1});
    m_widx.insert(m_widx.begin(), {-1, -1, -1});
    m_ux.insert(m_ux.begin(), {0.0, 0.0, 0.0});
    m_uy.insert(m_uy.begin(), {0.0, 0.0, 0.0});
}

void FormTri::ReserveSlots(std::size_t more)
{
    const std::size_t want = static_cast<std::size_t>(m_count) + more;
    for (int k = 0; k < 3; ++k) {
        m_p[k].reserve(want);
        m_i[k].reserve(want);
        AdviseLargeArray(m_p[k]);
        AdviseLargeArray(m_i[k]);
    }
    m_places.Reserve(want);
}

// Appends the triangle of three work points at slot m_count, as
// AppendTriangle does, with the corners naming the places of the work points
// (m_placeBase on) instead of positions read again from the records.
void FormTri::AppendWorkTriangle(const std::int32_t w[3])
{
    const std::size_t s = static_cast<std::size_t>(m_count);
    bool atEnd = m_pPoints != nullptr;
    for (int k = 0; k < 3 && atEnd; ++k)
        atEnd = m_p[k].size() == s && m_i[k].size() == s && m_places.EndsAt(k, s) &&
                m_widx[static_cast<std::size_t>(w[k])] >= 0;
    if (!atEnd) {
        AppendTriangle(
            m_wnum[static_cast<std::size_t>(w[0])], m_wnum[static_cast<std::size_t>(w[1])],
            m_wnum[static_cast<std::size_t>(w[2])], m_widx[static_cast<std::size_t>(w[0])],
            m_widx[static_cast<std::size_t>(w[1])], m_widx[static_cast<std::size_t>(w[2])]);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        const std::size_t v = static_cast<std::size_t>(w[k]);
        m_p[k].push_back(m_wnum[v]);
        m_i[k].push_back(m_widx[v]);
        m_places.Append(k, m_placeBase + static_cast<std::uint32_t>(v));
    }
    TouchGeometry();
    ++m_count;
    m_gridDirty = true;
}

// Whether AppendSweptTriangles takes the triangles: with no side limit, no
// area and no view to draw on, every corner one of the job's records.
bool FormTri::AppendsSweptWhole() const
{
    if (m_sideCheck || m_view || !m_pPoints ||
        (m_surface && m_surface->useAreas && !m_areaX.empty()))
        return false;
    const std::size_t s = static_cast<std::size_t>(m_count);
    for (int k = 0; k < 3; ++k)
        if (m_p[k].size() != s || m_i[k].size() != s || !m_places.EndsAt(k, s)) return false;
    // A corner that is not one of the job's records goes through AppendTriangle.
    for (std::size_t v = 3; v < m_widx.size(); ++v)
        if (m_widx[v] < 0) return false;
    return true;
}

// The common case of OutputTriangle in one pass: every triangle off the
// super-triangle goes in. False (and nothing appended) where OutputTriangle
// must judge each one.
bool FormTri::AppendSweptTriangles(const LargeVector<DelaunaySweep::Triangle>& triangles)
{
    if (!AppendsSweptWhole()) return false;

    const std::int32_t* num = m_wnum.data();
    const std::int32_t* idx = m_widx.data();
    const std::uint32_t base = m_placeBase;
    // A block of triangles at a time is gathered into small arrays that stay
    // in the cache, then each is appended whole (one copy, no check per
    // corner that the array has room).
    constexpr std::size_t kBlock = 1024;
    struct Block {
        std::int32_t p[3][kBlock];
        std::int32_t i[3][kBlock];
        std::uint32_t place[3][kBlock];
    };
    auto block = std::make_unique<Block>();
    int added = 0;
    for (std::size_t from = 0; from < triangles.size(); from += kBlock) {
        const std::size_t to = std::min(triangles.size(), from + kBlock);
        std::size_t n = 0;
        for (std::size_t t = from; t < to; ++t) {
            const std::int32_t w[3] = {triangles[t].a, triangles[t].b, triangles[t].c};
            if (num[w[0]] < 0 || num[w[1]] < 0 || num[w[2]] < 0) continue;
            for (int k = 0; k < 3; ++k) {
                block->p[k][n] = num[w[k]];
                block->i[k][n] = idx[w[k]];
                block->place[k][n] = base + static_cast<std::uint32_t>(w[k]);
            }
            ++n;
        }
        for (int k = 0; k < 3; ++k) {
            m_p[k].insert(m_p[k].end(), block->p[k], block->p[k] + n);
            m_i[k].insert(m_i[k].end(), block->i[k], block->i[k] + n);
            m_places.Append(k, block->place[k], n);
        }
        added += static_cast<int>(n);
    }
    m_count += added;
    TouchGeometry();
    m_gridDirty = true;
    return true;
}

// After the model was written, what reading its stream back would give: the
// same slots (none is deleted), indexes and positions, the words as written
// (the spare word 0) and a sound stream. A model with deleted slots is read
// back instead, which drops them.
void FormTri::FinishFormedModel()
{
    bool anyDeleted = !m_pPoints || m_pPoints->GetCount() <= 0 || !m_pStorage;
    for (int s = 0; s < m_count && !anyDeleted; ++s) anyDeleted = IsDeleted(s);
    if (anyDeleted) {
        ReadModel(true);
        return;
    }
    const std::size_t count = static_cast<std::size_t>(m_count);
    m_kind = static_cast<std::int16_t>(m_kind);
    m_streamDamaged = false;
    m_pointsMissing = 0;
    // The words as read back: those written, the spare word 0. Words that
    // are 0 to the end need no room (they read 0).
    for (auto* words : {&m_flags, &m_colour, &m_spare})
        if (words->size() > count) words->resize(count);
    std::vector<std::uint32_t>().swap(m_spare);
    TouchGeometry();
    m_gridDirty = true;
}

void FormTri::OutputTriangle(int area, std::int32_t a, std::int32_t b, std::int32_t c)
{
    const std::int32_t w[3] = {a, b, c};
    for (std::int32_t v : w)
        if (m_wnum[static_cast<std::size_t>(v)] < 0) return;
    const double s = m_normScale;
    auto X = [this](std::int32_t v) { return m_wx[static_cast<std::size_t>(v)]; };
    auto Y = [this](std::int32_t v) { return m_wy[static_cast<std::size_t>(v)]; };
    if (m_sideCheck) {
        for (int k = 0; k < 3; ++k) {
            std::int32_t u = w[k], v = w[(k + 1) % 3];
            double dx = (X(u) - X(v)) * s, dy = (Y(u) - Y(v)) * s;
            if (dx * dx + dy * dy > m_sideLimit2) return;
        }
    }
    if (m_surface && m_surface->useAreas && !m_areaX.empty()) {
        double cx = 0, cy = 0;
        for (std::int32_t v : w) {
            cx += X(v) * s + m_normMinX;
            cy += Y(v) * s + m_normMinY;
        }
        cx /= 3;
        cy /= 3;
        if (PointInPolygon(m_areaX.data(), m_areaY.data(), static_cast<int>(m_areaX.size()), cx,
                           cy) == 0)
            return;
    }
    (void)area;
    const int slot = m_count;
    AppendWorkTriangle(w);
    if (m_view) {
        m_view->DrawWorldLine(GetX0(slot), GetY0(slot), GetX1(slot), GetY1(slot), kFormingColour);
        m_view->DrawWorldLine(GetX1(slot), GetY1(slot), GetX2(slot), GetY2(slot), kFormingColour);
        m_view->DrawWorldLine(GetX2(slot), GetY2(slot), GetX0(slot), GetY0(slot), kFormingColour);
    }
}

int FormTri::FormModel(FormTriView* view, FormSurfaceParams& surface)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (surface.locked) {
        prompt.Message("Surface is locked - command aborted");
        return 0;
    }
    if (surface.number < 1 || surface.number > 99) {
        // Its stream could not be read back, or would overwrite another model's.
        char text[128];
        std::snprintf(text, sizeof text, "Surface number %d is not in 1 to 99 - command aborted",
                      surface.number);
        prompt.Message(text);
        return 0;
    }
    if (!m_pPoints) return 0;
    m_view = view;
    m_surface = &surface;
    platform::Progress& progress = platform::CurrentProgress();

    // Form into an empty model; the previous one comes back on any failure.
    // Until then it holds only what it cannot read again from the records,
    // and once the last triangulation has succeeded it goes, before the new
    // triangles take their room.
    //
    // From here the large blocks let go of are handed out again until the
    // stream is written: what the previous model lets go of becomes the
    // working arrays, and the triangulation's room the new model's arrays.
    surface::detail::RecycleScope recycle;
    HeldModel previous(*this);
    m_pointsMissing = previous.m_pointsMissing;
    auto fail = [&]() {
        previous.Restore(*this);
        ClearWorkArrays();
        m_areaX.clear();
        m_areaY.clear();
        m_view = nullptr;
        m_surface = nullptr;
        return 0;
    };

    m_runMinX = m_runMinY = 1e15;
    m_runMaxX = m_runMaxY = -1e15;
    int areas = 1;
    if (surface.useAreas) areas = std::max<int>(1, static_cast<int>(surface.areas.size()));
    for (int i = 0; i < areas; ++i) {
        ClearWorkArrays();
        if (!ReadPoints(i, surface)) {
            // A sorting fault of the X index: the indexes have been rebuilt,
            // so one more reading finds the points in order.
            if (!m_indexOutOfOrder || !ReadPoints(i, surface)) return fail();
        }
        m_areaX.clear();
        m_areaY.clear();
        if (surface.useAreas) {
            if (static_cast<std::size_t>(i) >= surface.areas.size() ||
                surface.areas[static_cast<std::size_t>(i)].x.empty()) {
                prompt.Message("No surface area defined");
                return fail();
            }
            m_areaX = surface.areas[static_cast<std::size_t>(i)].x;
            m_areaY = surface.areas[static_cast<std::size_t>(i)].y;
            m_areaY.resize(m_areaX.size(), 0.0);
        }
        progress.SetText("Normalize");
        Normalize();
        AddSuperTriangle(kFormSuper);
        m_pointsMissing = 0;

        // What the previous model let go of (its corner positions) and what
        // reading the points gathered for a while lie amid the heap: their
        // pages go back before the triangulation takes more than both, which
        // with the previous model still held is the peak of forming again.
        if (previous.GetTriangleCount() > 0) malloc_trim(0);
        DelaunaySweep sweep;
        char text[64];
        bool done = sweep.Triangulate(
            m_wx, m_wy, true,
            [&](int s, int count) {
                std::snprintf(text, sizeof text, "using pt %d of %d", s, count);
                progress.SetText(text);
            },
            &progress.Token());
        if (!done) return fail();
        if (i + 1 == areas) {
            // Nothing brings the previous model back now, and the stream
            // about to be written is written whole: both let go of their
            // memory before the new triangles take theirs.
            previous.Drop();
            EmptyModelStream(surface.number);
        }
        // Taken whole, the triangles need no more of the unit-square points.
        const bool whole = AppendsSweptWhole();
        if (whole) {
            LargeVector<double>().swap(m_wx);
            LargeVector<double>().swap(m_wy);
        }
        sweep.GiveOutTriangles();
        // The work points' positions become the model's places, which the
        // corners name by work point.
        m_placeBase = m_places.AddPlaces(m_ux, m_uy);
        LargeVector<double>().swap(m_ux);
        LargeVector<double>().swap(m_uy);
        ReserveSlots(sweep.Triangles().size());
        if (whole)
            AppendSweptTriangles(sweep.Triangles());
        else
            for (const auto& t : sweep.Triangles()) OutputTriangle(i, t.a, t.b, t.c);
        sweep.Clear();
        m_areaX.clear();
        m_areaY.clear();
    }

    ClearWorkArrays();
    if (surface.removeSkinny == 1) RemoveSkinnyTriangles(surface.skinnyFactor);

    SetModelNumber(surface.number);
    SetSurfaceKind(surface.kind);
    ClearWorkArrays();
    m_gridDirty = true;
    m_edgeCacheValid = false;
    m_view = nullptr;

    // The working arrays just let go of lie amid the heap, where nothing
    // formed from here on takes their room: their pages go back before the
    // stream's bytes are gathered.
    recycle.Release();
    malloc_trim(0);
    progress.SetText("write triangles to data");
    // With one reading of the points and nothing done to the triangles since,
    // every corner's index is the record it was read from.
    const bool indexesCurrent = areas == 1 && surface.removeSkinny != 1;
    if (WriteModel(indexesCurrent) != 0) {
        // The new triangles stay in memory, their stream empty (its previous
        // bytes went when the triangulation succeeded); the job file still
        // holds the previous model until the job is saved.
        m_surface = nullptr;
        return 0;
    }
    progress.SetText("read triangles");
    FinishFormedModel();
    m_gridDirty = true;
    m_surface = nullptr;
    return 1;
}

int FormTri::TriangulateList(const FormTriDocument& document,
                             const std::vector<std::int32_t>& boundary,
                             const std::vector<std::int32_t>& points, std::vector<std::int32_t>& p0,
                             std::vector<std::int32_t>& p1, std::vector<std::int32_t>& p2)
{
    p0.clear();
    p1.clear();
    p2.clear();
    SetDocument(document);
    ClearWorkArrays();
    CPointDatabase* db = document.points;
    if (!db) return 0;
    for (std::int32_t number : points) {
        std::int32_t idx = db->FindPoint(number, false);
        if (idx < 0) {
            ClearWorkArrays();
            return 0;
        }
        m_wx.push_back(db->GetX(idx));
        m_wy.push_back(db->GetY(idx));
        m_wnum.push_back(number);
        m_widx.push_back(idx);
    }
    Normalize();
    AddSuperTriangle(kListSuper);
    DelaunaySweep sweep;
    sweep.Run(m_wx, m_wy, false);
    for (const auto& t : sweep.Triangles()) {
        std::int32_t a = m_wnum[static_cast<std::size_t>(t.a)];
        std::int32_t b = m_wnum[static_cast<std::size_t>(t.b)];
        std::int32_t c = m_wnum[static_cast<std::size_t>(t.c)];
        if (a > 0 && b > 0 && c > 0) {
            p0.push_back(a);
            p1.push_back(b);
            p2.push_back(c);
        }
    }
    ClearWorkArrays();

    if (boundary.size() > 1) {
        std::vector<double> bx, by;
        for (std::size_t i = 0; i + 1 < boundary.size(); ++i) {
            std::int32_t idx = db->FindPoint(boundary[i], false);
            if (idx < 0) return -1;
            bx.push_back(db->GetX(idx));
            by.push_back(db->GetY(idx));
        }
        std::size_t out = 0;
        for (std::size_t t = 0; t < p0.size(); ++t) {
            const std::int32_t corner[3] = {p0[t], p1[t], p2[t]};
            double cx = 0, cy = 0;
            for (std::int32_t number : corner) {
                std::int32_t idx = db->FindPoint(number, false);
                if (idx < 0) return -1;
                cx += db->GetX(idx);
                cy += db->GetY(idx);
            }
            cx /= 3;
            cy /= 3;
            if (PointInPolygon(bx.data(), by.data(), static_cast<int>(bx.size()), cx, cy) == 0)
                continue;
            p0[out] = p0[t];
            p1[out] = p1[t];
            p2[out] = p2[t];
            ++out;
        }
        p0.resize(out);
        p1.resize(out);
        p2.resize(out);
    }
    return 1;
}

void FormTri::RemoveSkinnyTriangles(double factor)
{
    MarkSkinnyTriangles(factor);
    BuildBoundaryEdges();
    for (int k = 0; k < GetBoundaryEdgeCount();) {
        const BoundaryEdge* edge = GetBoundaryEdge(k);
        int t = edge->triangle;
        if (!IsMarked(t) || IsDeleted(t)) {
            ++k;
            continue;
        }
        std::int32_t ia = m_pPoints ? m_pPoints->FindPoint(edge->a, false) : -1;
        std::int32_t ib = m_pPoints ? m_pPoints->FindPoint(edge->b, false) : -1;
        if (ia < 0 || ib < 0) {
            ++k;
            continue;
        }
        double length = PointDistance(m_pPoints->GetX(ia), m_pPoints->GetY(ia), m_pPoints->GetX(ib),
                                      m_pPoints->GetY(ib));
        double x0, y0, x1, y1, x2, y2;
        GetTriangleCoordinates(t, x0, y0, x1, y1, x2, y2);
        double shortest = std::min({std::hypot(x1 - x0, y1 - y0), std::hypot(x2 - x0, y2 - y0),
                                    std::hypot(x2 - x1, y2 - y1)});
        if (std::fabs(length - shortest) <= 0.001) {
            ++k;
            continue;
        }
        if (RemoveBoundaryTriangle(k) != 1) ++k;
    }
    FreeBoundaryEdges();
}

// ---- heights of the current surface ------------------------------------------------------

double FormTri::VertexHeight(std::int32_t index) const
{
    if (!m_pPoints || index < 0) return kNoHeight;
    switch (m_kind) {
    case 2:
        return m_pPoints->GetSurfaceHeight(index);
    case 1:
        return m_pPoints->GetDesignHeight(index);
    case 4:
        return static_cast<float>(static_cast<float>(m_pPoints->GetDesignHeight(index)) -
                                  static_cast<float>(m_pPoints->GetHeight(index)));
    case 5:
        return m_doc.attributes ? m_doc.attributes->GetDoubleByName("PondDepth", index) : kNoHeight;
    default:
        return m_pPoints->GetHeight(index);
    }
}

double FormTri::GetVertexHeight0(int s)
{
    return VertexHeight(GetIndex0(s));
}
double FormTri::GetVertexHeight1(int s)
{
    return VertexHeight(GetIndex1(s));
}
double FormTri::GetVertexHeight2(int s)
{
    return VertexHeight(GetIndex2(s));
}

int FormTri::GetVertexHeights(int s, double& h0, double& h1, double& h2)
{
    h0 = GetVertexHeight0(s);
    h1 = GetVertexHeight1(s);
    h2 = GetVertexHeight2(s);
    return 0;
}

double FormTri::HeightAt(double x, double y)
{
    // The search gives the corner heights when it holds them current; pond
    // depths come from the attribute table, which it does not copy.
    double X[3], Y[3], Z[3];
    bool heightsKnown = false;
    const int t =
        m_kind == 5 ? FindTriangle(x, y, X, Y) : FindTriangle(x, y, X, Y, Z, heightsKnown);
    if (t < 0) return kNoHeight;
    if (!heightsKnown) GetVertexHeights(t, Z[0], Z[1], Z[2]);
    return PlaneHeight(x, y, X[0], Y[0], Z[0], X[1], Y[1], Z[1], X[2], Y[2], Z[2]);
}

double FormTri::SmoothHeightAt(double x, double y)
{
    int t = FindTriangle(x, y);
    if (t < 0) return kNoHeight;
    double h[3];
    std::int32_t idx[3] = {GetIndex0(t), GetIndex1(t), GetIndex2(t)};
    int column = m_doc.attributes ? m_doc.attributes->FindColumn("TempSmooth") : -1;
    for (int k = 0; k < 3; ++k)
        h[k] = column >= 0 ? m_doc.attributes->GetDouble(idx[k], column) : kNoHeight;
    return PlaneHeight(x, y, GetX0(t), GetY0(t), h[0], GetX1(t), GetY1(t), h[1], GetX2(t), GetY2(t),
                       h[2]);
}
