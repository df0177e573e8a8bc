/*
 * Turns the grading of one outlet into a linear programme and puts a solution back into the job.
 * Collecting reads the outlet's settings and centreline points, the model writer turns them into
 * text, and applying finds the solved columns by name. A point has two unknowns, X for raising and
 * Y for lowering, and its final height is height + X - Y - depth. Writing and applying each read
 * the depth from the list, so it must not change between the two.
 */
#include "hydrology/OutletGrading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "gridlp/LpGradingSupport.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "platform/Prompt.h"

namespace hydrology {

namespace {

constexpr double kMissing = 1e10;

template <class... A>
void Append(std::string& text, const char* format, A... args)
{
    // One piece of text must fit in 511 characters, since snprintf cuts off the rest.
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    text += line;
}

}  // namespace

std::string OutletModelText(const OutletModelInput& in)
{
    const std::vector<OutletModelPoint>& collected = in.points;
    const std::size_t n = collected.size();
    if (n == 0) return {};
    // Chainages within 1e-6 count as equal; the collection order stands then.
    std::vector<OutletModelPoint> p = collected;
    std::stable_sort(p.begin(), p.end(), [](const OutletModelPoint& a, const OutletModelPoint& b) {
        return a.chainage < b.chainage - 1e-6;
    });
    const double D = in.depth;
    // The aim is the least total raising and lowering. Both orders hold the same points, so a
    // point adds one X and one Y whichever order is used.
    std::string text = "min: ";
    for (std::size_t k = 0; k < n; ++k) {
        text += k == 0 ? " " : " +";
        Append(text, " X%d + Y%d", collected[k].number, p[k].number);
    }
    text += ";\n";

    double gmin = in.minGrade, gmax = in.maxGrade;
    if (gmin > gmax) std::swap(gmin, gmax);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Grades are percentages. Heights 10 and 10.3 at chainages 0 and 50 with grades 0.2 to 1
        // require 0.3 plus the changes to lie between 0.1 and 0.5. The depth is common to both
        // points and cancels out.
        const double dh = p[i + 1].height - p[i].height;
        const double length = p[i + 1].chainage - p[i].chainage;
        const int a = p[i + 1].number, b = p[i].number;
        Append(text, " %.6f + X%d - X%d + Y%d - Y%d >= %.6f;\n", dh, a, b, b, a,
               length * gmin / 100);
        Append(text, " %.6f + X%d - X%d + Y%d - Y%d <= %.6f;\n", dh, a, b, b, a,
               length * gmax / 100);
    }
    // The first and last points get no such row; the two conditions that follow can fix their
    // heights.
    if (in.useMinDepth)
        for (std::size_t i = 1; i + 1 < n; ++i)
            Append(text, " - X%d + Y%d >= %.6f;\n", p[i].number, p[i].number, in.minDepth);
    // After sorting, the smallest chainage is the outlet end and the largest the inlet end. The
    // equality pins the final height there.
    if (in.useOutletHeight && std::fabs(in.outletHeight) < kMissing)
        Append(text, " %.6f + X%d - Y%d = %.6f;\n", p[0].height - D, p[0].number, p[0].number,
               in.outletHeight);
    if (in.useInletHeight && std::fabs(in.inletHeight) < kMissing)
        Append(text, " %.6f + X%d - Y%d = %.6f;\n", p[n - 1].height - D, p[n - 1].number,
               p[n - 1].number, in.inletHeight);
    if (in.useSmoothing && in.smoothDistance > 1) {
        // Largest change of slope allowed at a point: a distance of 20 gives 0.001, that is 0.1
        // percent.
        const double e = 0.02 / in.smoothDistance;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double d1 = p[i].chainage - p[i - 1].chainage;
            const double d2 = p[i + 1].chainage - p[i].chainage;
            // The slopes divide by these distances, so points closer together than 0.001 get no
            // smoothing row.
            if (!(d1 >= 0.001) || !(d2 >= 0.001)) continue;
            const double a1 = 1 / d1, a2 = 1 / d2;
            // Slope ahead less slope behind on the present heights: 10, 10.1 and 10.3 at 10 apart
            // give 0.02 - 0.01 = 0.01. The terms written below add what X and Y change in it.
            const double w = ((p[i + 1].height - D) - (p[i].height - D)) / d2 -
                             ((p[i].height - D) - (p[i - 1].height - D)) / d1;
            const int next = p[i + 1].number, self = p[i].number, before = p[i - 1].number;
            // The ground may bend either way, so two rows hold the change between -e and e.
            for (const char* relation : {">=", "<="}) {
                Append(text,
                       " %.6f + %fX%d - %fY%d - %fX%d + %fY%d - %fX%d + %fY%d + %fX%d - %fY%d ", w,
                       a2, next, a2, next, a2, self, a2, self, a1, self, a1, self, a1, before, a1,
                       before);
                Append(text, "%s %f;\n", relation, relation[0] == '>' ? -e : e);
            }
        }
    }
    return text;
}

COutletGrading::COutletGrading(CBrantlowDoc& doc, int outlet) : m_doc(doc), m_outlet(outlet) {}

bool COutletGrading::Collect(OutletModelInput& in) const
{
    CAllwayOutletList* list = GetOutlets(m_doc);
    if (!list || m_outlet < 0 || m_outlet >= list->GetCount()) return false;
    // The getters below take no index, so this outlet must be made current first; it stays current
    // afterwards.
    list->SetCurrent(m_outlet);
    in = OutletModelInput{};
    in.minGrade = list->GetMinGrade();
    in.maxGrade = list->GetMaxGrade();
    in.depth = list->GetUseIdealDepth() ? list->GetIdealDepth() : 0.0;
    in.useMinDepth = list->GetUseMinDepth() != 0;
    in.minDepth = in.useMinDepth ? list->GetMinDepth() : 0.0;
    in.useOutletHeight = list->GetUseOutletHeight() != 0;
    in.outletHeight = list->GetOutletHeight();
    in.useInletHeight = list->GetUseInletHeight() != 0;
    in.inletHeight = list->GetInletHeight();
    in.useSmoothing = list->GetUseSmoothing() != 0;
    in.smoothDistance = list->GetSmoothDistance();

    std::vector<std::int32_t> numbers;
    list->GetCentrelinePoints(m_outlet, numbers);
    const CPointDatabase& db = m_doc.m_points;
    for (std::int32_t number : numbers) {
        // Numbers without a record, points without a height and points more than 0.001 off the
        // centreline are left out; the negated tests drop NaN too.
        const int r = db.FindPoint(number, false);
        if (r < 0) continue;
        const double h = db.GetHeight(r);
        if (!(std::fabs(h) <= kMissing)) continue;
        if (!(std::fabs(db.GetOffset(r)) <= 0.001)) continue;
        in.points.push_back({db.GetChainage(r), h, number});
    }
    // True even when no point was collected, so WriteModel tests for that itself.
    return true;
}

bool COutletGrading::WriteModel(std::string& text) const
{
    text.clear();
    OutletModelInput in;
    if (!Collect(in) || in.points.empty()) {
        platform::CurrentPrompt().Message(hydrology::kNoPoints);
        return false;
    }
    text = OutletModelText(in);
    return true;
}

int COutletGrading::ApplySolution(const std::vector<std::string>& names,
                                  const std::vector<double>& values) const
{
    CAllwayOutletList* list = GetOutlets(m_doc);
    if (!list || m_outlet < 0 || m_outlet >= list->GetCount()) return 0;
    list->SetCurrent(m_outlet);
    const double D = list->GetUseIdealDepth() ? list->GetIdealDepth() : 0.0;
    CPointDatabase& db = m_doc.m_points;
    const std::size_t count = static_cast<std::size_t>(std::max(0, db.GetCount()));
    // Indexed by record. A column the solution lacks leaves its 0 here, and a 0 in numbers marks a
    // record the solution does not name.
    std::vector<double> raise(count, 0.0), lower(count, 0.0);
    std::vector<std::int32_t> numbers(count, 0);
    for (std::size_t k = 0; k < names.size() && k < values.size(); ++k) {
        int number = 0;
        const bool isX = gridlp::support::PointColumn(names[k], 'X', number);
        if (!isX && !gridlp::support::PointColumn(names[k], 'Y', number)) continue;
        const int r = db.FindPoint(number, false);
        if (r < 0 || static_cast<std::size_t>(r) >= count) continue;
        numbers[static_cast<std::size_t>(r)] = number;
        (isX ? raise : lower)[static_cast<std::size_t>(r)] = values[k];
    }
    int written = 0;
    for (std::size_t r = 0; r < count; ++r) {
        if (numbers[r] == 0) continue;
        const int record = db.FindPoint(numbers[r], false);
        if (record < 0) continue;
        // Height 10, X = 0, Y = 0.2 and a depth of 0.3 give a design height of 9.5.
        const double design = db.GetHeight(record) + raise[r] - lower[r] - D;
        db.SetDesignHeight(record, static_cast<float>(design));
        ++written;
    }
    // Must follow the loop above, because a box point copies the design height of its paired
    // centre point. These copies are not part of the returned count.
    std::vector<std::int32_t> box, centre;
    for (int side = 0; side < 2; ++side) {
        if (side == 0)
            list->GetLeftBoxPairs(m_outlet, box, centre);
        else
            list->GetRightBoxPairs(m_outlet, box, centre);
        for (std::size_t k = 0; k < box.size() && k < centre.size(); ++k) {
            const int b = db.FindPoint(box[k], false), c = db.FindPoint(centre[k], false);
            if (b < 0 || c < 0) continue;
            db.SetDesignHeight(b, static_cast<float>(db.GetDesignHeight(c)));
        }
    }
    // A graded outlet is a change to the job: it asks to be saved.
    m_doc.SetModifiedFlag();
    return written;
}

}  // namespace hydrology
