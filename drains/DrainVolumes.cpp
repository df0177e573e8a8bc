// The earthwork of a drain: cut and fill areas at the stations, volumes
// between them by average end areas over the sections between the stations,
// the mass-haul tables, the field report and the summary.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Geometry.h"
#include "document/BrantlowDoc.h"
#include "drains/Drain.h"
#include "drains/DrainView.h"
#include "platform/Prompt.h"
#include "reports/ReportFile.h"
#include "reports/ReportShell.h"
#include "reports/ReportText.h"

namespace drains {

namespace {
// Joined to the document's drive and directory in WriteFieldReport, so each run for the same job
// writes to the same path.
inline constexpr const char* kFieldReport = "FieldReport.csv";
// The stations with continued ground the summary names.
constexpr int kListedChainages = 8;
// Eight columns in the order WriteFieldReport formats its row: position, chainage, distance, then
// area and running volume for cut and for fill. A column moved here has to move there too.
inline constexpr const char* kFieldReportHeader =
    "East,North,Chainage,Dist,Cut,Total Cit,Fill, Total Fill";

// A point counts only when both coordinates are given; WalkVolumes needs this of the station that
// opens the walk.
bool Present(double x, double y)
{
    return !IsMissing(x) && !IsMissing(y);
}

// Yards from feet: the report's factor for the job's unit.
double ReportFactor(int unit)
{
    // The factor is for lengths, so the report divides areas by its square and volumes by its
    // cube: with 3.0, an area of 90 becomes 10 and a volume of 54 becomes 2.
    return unit == 1 || unit == 2 || unit == 4 ? 3.0 : 1.0;
}

// The format must take exactly two doubles. Text beyond 159 characters is cut off by snprintf, so
// a longer summary line needs a larger buffer.
std::string Printf(const char* format, double a, double b)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A locked drain's sections are sampled on the natural surface, as its
// recalculation samples them; the lock and the surfaces are put back.
class SamplingUnlocked {
public:
    // The three values are saved before anything is changed, because the destructor writes them
    // back whether or not the drain was locked.
    explicit SamplingUnlocked(CDrain& d)
        : m_d(d),
          m_locked(d.m_Locked),
          m_left(d.m_LeftIntersectSurface),
          m_right(d.m_RightIntersectSurface)
    {
        if (!m_locked) return;
        d.m_Locked = 0;
        d.m_LeftIntersectSurface = d.m_RightIntersectSurface = 0;
    }
    // Runs on every way out of IntervalVolumes, the early false returns included, so the walk goes
    // on with the drain's lock and surfaces as they were.
    ~SamplingUnlocked()
    {
        m_d.m_Locked = m_locked;
        m_d.m_LeftIntersectSurface = m_left;
        m_d.m_RightIntersectSurface = m_right;
    }
    // A copy would put the saved values back a second time, at the end of its own life, so copying
    // is ruled out.
    SamplingUnlocked(const SamplingUnlocked&) = delete;
    SamplingUnlocked& operator=(const SamplingUnlocked&) = delete;

private:
    CDrain& m_d;
    std::uint8_t m_locked;
    std::int32_t m_left, m_right;
};

// The cut and fill volumes between two accepted stations `d` apart, over
// the sections between them every tenth of the station spacing: each the
// profile moved straight from the one station's to the other's, against
// the ground sampled across the line between the stations' section lines.
// False (nothing given) when those sections cannot be formed: the stations'
// sections differ in their points, or between them the ground is missing
// or an area is beyond the limit.
bool IntervalVolumes(CDrain& d, CDrainView& view, const CDrain::StationVolume& from,
                     const CDrain::StationVolume& to, double distance, double limit,
                     double& cutVolume, double& fillVolume)
{
    // The step is 1 in metric jobs and 3 otherwise. The small allowance keeps rounding noise from
    // adding a step: a metric distance of 10.0000000001 gives 10 steps, not 11.
    const double spacing = (view.IsMetric() ? 10.0 : 30.0) / 10.0;
    const int n = static_cast<int>(std::ceil(distance / spacing - 1e-9));
    // With a single step there is no section between the stations, and the caller's average end
    // area volume already is the answer.
    if (n < 2) return false;
    const auto a = static_cast<std::size_t>(from.station), b = static_cast<std::size_t>(to.station);
    // Straight interpolation at t, with an index past the list treated like a missing value: 10
    // and 14 at t = 0.25 give 11. A result that is not missing therefore also proves that both
    // indices are in range.
    auto between = [](const std::vector<double>& v, std::size_t i, std::size_t j, double t) {
        if (i >= v.size() || j >= v.size() || IsMissing(v[i]) || IsMissing(v[j])) return kNoValue;
        return v[i] + (v[j] - v[i]) * t;
    };
    SamplingUnlocked unlocked(d);
    std::vector<double> po, ph, so, sn, sd;
    double lastCut = from.cutArea, lastFill = from.fillArea;
    double cut = 0, fill = 0;
    // Steps 1 to n-1 measure a section of their own; step n closes the interval with the areas
    // already known for the far station.
    for (int k = 1; k <= n; ++k) {
        double areaCut = to.cutArea, areaFill = to.fillArea;
        if (k < n) {
            const double t = static_cast<double>(k) / n;
            if (!d.GetSectionProfileBetween(from.station, to.station, t, po, ph)) return false;
            const double cx = between(d.m_CentreX, a, b, t), cy = between(d.m_CentreY, a, b, t);
            if (IsMissing(cx) || IsMissing(cy)) return false;
            // Each half's end at its length moved straight between the
            // stations', on the line between their directions.
            auto end = [&](const std::vector<double>& ex, const std::vector<double>& ey, double& x,
                           double& y) {
                // An end missing at either station stays missing and goes to SampleSection as
                // such, rather than ending the interval here.
                x = y = kNoValue;
                const double px = between(ex, a, b, t), py = between(ey, a, b, t);
                if (IsMissing(px) || IsMissing(py)) return;
                // Interpolating the ends alone would shorten a half where the drain turns. Half
                // vectors (10,0) and (0,10) meet midway at (5,5), only 7.07 long; scaling puts the
                // end back at length 10, at about (7.07,7.07).
                const double length = PointDistance(cx, cy, px, py);
                const double la = PointDistance(d.m_CentreX[a], d.m_CentreY[a], ex[a], ey[a]);
                const double lb = PointDistance(d.m_CentreX[b], d.m_CentreY[b], ex[b], ey[b]);
                // Two halves pointing opposite ways can cancel out to no direction at all; the end
                // is then left missing instead of dividing by zero.
                if (length < 1e-9) return;
                const double scale = (la + (lb - la) * t) / length;
                x = cx + (px - cx) * scale;
                y = cy + (py - cy) * scale;
            };
            double lx = 0, ly = 0, rx = 0, ry = 0;
            end(d.m_LeftX, d.m_LeftY, lx, ly);
            end(d.m_RightX, d.m_RightY, rx, ry);
            d.SampleSection(view, lx, ly, cx, cy, rx, ry, so, sn, sd);
            // One ground height is enough to go on; a section with none at all gives up the whole
            // interval, not just this step.
            if (std::none_of(sn.begin(), sn.end(), [](double v) { return !IsMissing(v); }))
                return false;
            // The set holds this one section, which is why station 0 is measured below whatever
            // the real stations are.
            DrainSectionSet ground;
            ground.AddSection(so, sn, sd);
            bool computed = false;
            if (d.m_LeftEnabled && d.m_RightEnabled)
                computed = ground.CutFillAreas(0, 0, 0, po, ph, areaCut, areaFill);
            else if (d.m_LeftEnabled)
                computed = ground.LeftCutFillAreas(0, 0, po, ph, areaCut, areaFill);
            else
                computed = ground.RightCutFillAreas(0, 0, po, ph, areaCut, areaFill);
            // Written as a negated "within the limit" so that a NaN area, which fails every
            // comparison, is refused as well.
            if (!computed || !(std::fabs(areaCut) <= limit) || !(std::fabs(areaFill) <= limit))
                return false;
        }
        // Average end areas over one step: a distance of 20 in 10 steps with areas 4 and 6 adds 2
        // * (4 + 6) / 2 = 10.
        cut += distance / n * (lastCut + areaCut) / 2;
        fill += distance / n * (lastFill + areaFill) / 2;
        lastCut = areaCut;
        lastFill = areaFill;
    }
    // The results are handed over only after every step has succeeded, so after a false return the
    // caller's own values still stand.
    cutVolume = cut;
    fillVolume = fill;
    return true;
}

}  // namespace

// Integrates between ground and profile from the profile's first offset to the centre line. False
// means an empty profile only: a profile with a missing value gives kNoValue for both areas and
// true, and a station outside the set gives zero areas and true. Callers therefore have to look at
// the areas as well as the result.
bool DrainSectionSet::LeftCutFillAreas(int surface, int station, const std::vector<double>& offsets,
                                       const std::vector<double>& heights, double& cut,
                                       double& fill) const
{
    cut = fill = 0;
    const std::size_t n = std::min(offsets.size(), heights.size());
    if (n == 0) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (IsMissing(offsets[i]) || IsMissing(heights[i])) {
            cut = fill = kNoValue;
            return true;
        }
    if (station < 0 || station >= GetCount()) return true;
    // The profile runs from left to right, so its first offset is the left reach; -6.5 gives the
    // range -6.5 to 0.
    const double w = std::fabs(offsets[0]);
    Integrate(surface, surface, station, offsets, heights, -w, 0.0, cut, fill);
    return true;
}

// The mirror of LeftCutFillAreas, from the centre line out to the last offset, with the same
// meaning of the result for empty, incomplete and out-of-range input.
bool DrainSectionSet::RightCutFillAreas(int surface, int station,
                                        const std::vector<double>& offsets,
                                        const std::vector<double>& heights, double& cut,
                                        double& fill) const
{
    cut = fill = 0;
    const std::size_t n = std::min(offsets.size(), heights.size());
    if (n == 0) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (IsMissing(offsets[i]) || IsMissing(heights[i])) {
            cut = fill = kNoValue;
            return true;
        }
    if (station < 0 || station >= GetCount()) return true;
    // The last point both lists have; n is at least 1 here, so the index cannot wrap round.
    const double w = std::fabs(offsets[n - 1]);
    Integrate(surface, surface, station, offsets, heights, 0.0, w, cut, fill);
    return true;
}

// Recalculates the drain, then goes through its stations in order, joining each accepted one to
// the accepted one before it. Totals grow with each interval and are copied into the row, so the
// last row of a walk with intervals carries the final volumes. The reports, the summary and the
// mass-haul tables all take their figures from this walk.
CDrain::VolumeWalk CDrain::WalkVolumes(CDrainView& view)
{
    VolumeWalk walk;
    if (m_Locked)
        RecalculateLocked(view);
    else
        Recalculate(view);
    // Either side's lines give the station positions; the left is preferred, and the right serves
    // only when the left is off.
    const std::vector<std::vector<double>>* lines = nullptr;
    if (m_LeftEnabled)
        lines = &m_LeftSectionLines;
    else if (m_RightEnabled)
        lines = &m_RightSectionLines;
    // With no side enabled, no lines or no sections the walk comes back without stations, which
    // WriteFieldReport accepts as nothing to write.
    if (!lines || lines->size() < 2 || !m_Sections) return walk;
    const std::vector<double>& lx = (*lines)[0];
    const std::vector<double>& ly = (*lines)[1];
    const std::size_t stations = std::min(lx.size(), ly.size());
    // The largest area accepted at a station, for cut and fill separately; one side alone is held
    // to a tenth of what both together may have.
    const double limit = m_LeftEnabled && m_RightEnabled ? 10000.0 : 1000.0;

    // Where the ground profile was continued beyond the surface, by distance.
    const std::vector<double> distances = StationDistances();
    // The section's own flag decides first. Otherwise the station is looked up among the surface
    // chainages within 0.001, and the first match settles it.
    auto continued = [&](std::size_t i) {
        if (i < m_Sections->m_Filled.size() && m_Sections->m_Filled[i]) return true;
        if (i >= distances.size()) return false;
        for (std::size_t k = 0; k < m_SurfaceChainages.size(); ++k)
            if (std::fabs(m_SurfaceChainages[k] - distances[i]) < 0.001)
                return k < m_SurfaceNaturalFilled.size() && m_SurfaceNaturalFilled[k] != 0;
        return false;
    };

    // A station is measured only where it has ground and each designed side
    // reaches its batter end.
    auto measurable = [&](std::size_t i) {
        if (i >= m_Sections->m_NaturalHeights.size()) return false;
        const auto& ground = m_Sections->m_NaturalHeights[i];
        if (std::none_of(ground.begin(), ground.end(), [](double v) { return !IsMissing(v); }))
            return false;
        // A side that is switched off is a null entry and is skipped, so it cannot make a station
        // unmeasurable.
        for (const auto* side : {m_LeftEnabled ? &m_LeftSectionLines : nullptr,
                                 m_RightEnabled ? &m_RightSectionLines : nullptr}) {
            if (!side) continue;
            if (side->size() < 3) return false;
            // The batter end is read from the back of the list set, third from last and last, so
            // the test holds however many lists stand before them: of 9 lists, these are 6 and 8.
            const auto& ex = (*side)[side->size() - 3];
            const auto& ez = (*side)[side->size() - 1];
            if (i >= ex.size() || i >= ez.size() || IsMissing(ex[i]) || IsMissing(ez[i]))
                return false;
        }
        return true;
    };

    std::vector<double> o, h;
    bool first = true;
    StationVolume last;
    for (std::size_t i = 0; i < stations; ++i) {
        const int station = static_cast<int>(i);
        const bool leftEnd = i < m_LeftX.size() && !IsMissing(m_LeftX[i]);
        const bool rightEnd = i < m_RightX.size() && !IsMissing(m_RightX[i]);
        double cut = 0, fill = 0;
        GetSectionProfile(station, o, h);
        bool computed = false;
        if (m_LeftEnabled && m_RightEnabled) {
            // A station without the end of a designed side is dropped silently; passedOver counts
            // only stations that reach the test after the areas.
            if (!leftEnd || !rightEnd) continue;
            computed = m_Sections->CutFillAreas(0, 0, station, o, h, cut, fill);
        } else if (m_LeftEnabled) {
            if (!leftEnd) continue;
            computed = m_Sections->LeftCutFillAreas(0, station, o, h, cut, fill);
        } else {
            if (!rightEnd) continue;
            computed = m_Sections->RightCutFillAreas(0, station, o, h, cut, fill);
        }
        // A station passed over does not break the walk. The next accepted one is measured from
        // the last accepted one: with stations at 0, 10 and 20 and the middle one refused, a
        // single interval of 20 remains.
        if (!computed || !measurable(i) || !(std::fabs(cut) <= limit) ||
            !(std::fabs(fill) <= limit)) {
            ++walk.passedOver;
            continue;
        }
        StationVolume row;
        row.station = station;
        row.x = lx[i];
        row.y = ly[i];
        row.width = o.size() >= 2 ? o.back() - o.front() : 0.0;
        row.cutArea = cut;
        row.fillArea = fill;
        row.groundContinued = continued(i);
        // The station's own chainage along the drain, as its profile and
        // grade line give it, also where stations before it are left out.
        if (i < distances.size()) row.chainage = distances[i];
        // The opening station has no interval before it and adds nothing to the totals. Until one
        // with a position is found, later stations are still tried as the opening one.
        if (first) {
            if (!Present(row.x, row.y)) continue;
            first = false;
            walk.stations.push_back(row);
            last = row;
            continue;
        }
        const double d = PointDistance(last.x, last.y, row.x, row.y);
        // A missing or coinciding position adds no row and leaves `last` alone, so the next
        // interval still starts at the last station kept.
        if (!(d <= kNoValueLimit) || d < 0.001) continue;
        // The area totals are sums of mean areas, not weighted by distance: station areas of 4, 6
        // and 8 give 5 + 7 = 12.
        walk.cutArea += (last.cutArea + cut) / 2;
        walk.fillArea += (last.fillArea + fill) / 2;
        // The plain end area volumes are set first, such as 20 * (4 + 6) / 2 = 100, and remain
        // when IntervalVolumes cannot form the sections between.
        double cutVolume = d * (last.cutArea + cut) / 2,
               fillVolume = d * (last.fillArea + fill) / 2;
        IntervalVolumes(*this, view, last, row, d, limit, cutVolume, fillVolume);
        walk.cutVolume += cutVolume;
        walk.fillVolume += fillVolume;
        row.distance = d;
        // Only a station without a distance of its own gets its chainage by adding the interval to
        // the one before.
        if (i >= distances.size()) row.chainage = last.chainage + d;
        row.cutVolume = walk.cutVolume;
        row.fillVolume = walk.fillVolume;
        walk.stations.push_back(row);
        last = row;
    }
    return walk;
}

// True also when there is nothing to write or no document; false only when the file could not be
// written.
bool CDrain::WriteFieldReport(CDrainView& view, const VolumeWalk& walk)
{
    CBrantlowDoc* doc = view.GetDocument();
    if (walk.stations.empty() || !doc) return true;
    const double f = ReportFactor(view.GetLengthUnit());
    std::vector<std::string> lines = {kFieldReportHeader};
    // Starts at the second station, as each row describes the interval that ends there; a walk of
    // one station gives the header alone.
    for (std::size_t k = 1; k < walk.stations.size(); ++k) {
        const StationVolume& s = walk.stations[k];
        using reports::Sprintf;
        lines.push_back(reports::CsvLine(
            {Sprintf("%.3f", s.x), Sprintf("%.3f", s.y), Sprintf("%7.3f", s.chainage),
             Sprintf("%5.1f", s.distance), Sprintf("%8.3f", s.cutArea / (f * f)),
             Sprintf("%8.3f", s.cutVolume / (f * f * f)), Sprintf("%8.3f", s.fillArea / (f * f)),
             Sprintf("%8.3f", s.fillVolume / (f * f * f))}));
    }
    // The parts are joined without adding separators, so the directory text has to bring its own.
    const std::string path = std::string(doc->GetDrive()) + doc->GetDirectory() + kFieldReport;
    reports::CReportFile writer;
    writer.WriteCsv(lines, path);
    // Tested before opening, so a report that failed to write is not shown.
    if (writer.m_bError) return false;
    reports::OpenReport(path);
    return true;
}

// The four totals are set before the report is tried, so they are valid even when the result is
// false; without a report the result is true.
bool CDrain::ComputeVolumes(CDrainView& view, double& cutArea, double& cutVolume, double& fillArea,
                            double& fillVolume, bool report)
{
    const VolumeWalk walk = WalkVolumes(view);
    cutArea = walk.cutArea;
    cutVolume = walk.cutVolume;
    fillArea = walk.fillArea;
    fillVolume = walk.fillVolume;
    return !report || WriteFieldReport(view, walk);
}

// The same walk without the file, which means it still recalculates the drain.
void CDrain::GetVolumeTotals(CDrainView& view, double& cutArea, double& cutVolume, double& fillArea,
                             double& fillVolume)
{
    ComputeVolumes(view, cutArea, cutVolume, fillArea, fillVolume, false);
}

// One walk serves both the file and the message, so their figures agree and the drain is
// recalculated only once.
void CDrain::ShowVolumes(CDrainView& view)
{
    const VolumeWalk walk = WalkVolumes(view);
    WriteFieldReport(view, walk);
    std::string text = "Drain Name: " + m_Name + "\r\n";
    const int unit = view.GetLengthUnit();
    // The same units as in ReportFactor, with its square and cube written out as 9 and 27; a unit
    // added to one has to be added to the other.
    if (unit == 1 || unit == 2 || unit == 4) {
        text += Printf("cut  Area %-12.3f square yds     cut  Volume %-12.3f cubic yards\r\n",
                       walk.cutArea / 9, walk.cutVolume / 27);
        text += Printf("fill Area %-12.3f square yds     fill Volume %-12.3f cubic yards\r\n",
                       walk.fillArea / 9, walk.fillVolume / 27);
    } else {
        text +=
            Printf("cut  Area %-12.3f     cut  Volume %-12.3f\r\n", walk.cutArea, walk.cutVolume);
        text +=
            Printf("fill Area %-12.3f     fill Volume %-12.3f\r\n", walk.fillArea, walk.fillVolume);
    }
    int continued = 0;
    // Counts accepted stations only; those passed over have their own sentence in the message.
    for (const StationVolume& s : walk.stations) continued += s.groundContinued ? 1 : 0;
    if (walk.passedOver > 0)
        text += std::to_string(walk.passedOver) +
                " stations are left out of the volumes: their sections reach beyond the ground "
                "or their areas are beyond the limits.\r\n";
    if (continued > 0) {
        // Where: the first few chainages, as the report lists them.
        std::string where;
        int listed = 0;
        for (const StationVolume& s : walk.stations) {
            if (!s.groundContinued) continue;
            // The count is compared before it is raised, so eight chainages are listed and a ninth
            // turns into the dots.
            if (listed++ == kListedChainages) {
                where += ", ...";
                break;
            }
            where += (where.empty() ? "" : ", ") + reports::Sprintf("%.1f", s.chainage);
        }
        text += "At " + std::to_string(continued) +
                " stations the ground is continued beyond the surface (chainage " + where +
                ").\r\n";
    }
    platform::CurrentPrompt().Message(text);
}

// Appends one entry to each of the six tables for every accepted station and does not clear them
// first. Unlike the field report it includes the opening station and keeps the job's own units;
// the volumes are running totals.
void CDrain::GetMassHaulTables(CDrainView& view, std::vector<double>& distances,
                               std::vector<double>& widths, std::vector<double>& cutAreas,
                               std::vector<double>& cutVolumes, std::vector<double>& fillAreas,
                               std::vector<double>& fillVolumes)
{
    const VolumeWalk walk = WalkVolumes(view);
    for (const StationVolume& s : walk.stations) {
        distances.push_back(s.chainage);
        widths.push_back(s.width);
        cutAreas.push_back(s.cutArea);
        cutVolumes.push_back(s.cutVolume);
        fillAreas.push_back(s.fillArea);
        fillVolumes.push_back(s.fillVolume);
    }
}

}  // namespace drains
