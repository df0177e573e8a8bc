/*
 * Smooths design heights near the selected links of the field by fitting a quadratic to a
 * cross-section of the design surface through each nearby point. SmoothAlongLinks first gathers
 * the height change for every point and applies the changes only when all links are done, so no
 * fit depends on a point already moved. LinkSmoothingCommand wraps it with the questions for the
 * width and for forming the surfaces again.
 */
#include "gridlp/LinkSmoothing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/Arcs.h"
#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "fields/DesignGuard.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

using core::kNoBearing;
using core::kNoDistance;

namespace gridlp {

namespace {

// A height beyond this size counts as no height.
constexpr double kMissing = 1e10;

bool Blank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

int SmoothAlongLinks(CBrantlowDoc& doc, double w)
{
    CSurfaceServices services(doc);
    services.SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles);
    FormTri* model = surface::GetWorkingModel(doc);
    CField* field = fields::GetField(doc);
    if (!model || !field) return 0;
    CPointDatabase& points = doc.m_points;
    CAttributeTable& table = doc.m_attributes;
    // Attribute rows go by point index, so the table needs a row for each point before values are
    // set.
    if (table.GetRowCount() < points.GetCount())
        table.AddRows(points.GetCount() - table.GetRowCount());
    const int column = table.AddColumn(kLinkSmoothingColumn, CAttributeTable::kDouble);
    std::vector<bool> changed(static_cast<size_t>(std::max(0, points.GetCount())), false);
    std::vector<double> change(changed.size(), 0.0);

    // Samples lie one unit apart: w = 2.5 gives 5 of them, at distances 0 to 4.
    const int samples = static_cast<int>(std::floor(2.0 * w));
    for (std::uint16_t link : field->m_selectedLinks) {
        const int a = field->GetLinkStart(link), b = field->GetLinkEnd(link);
        if (!field->IsValidVertex(a) || !field->IsValidVertex(b)) continue;
        const double ax = field->GetVertexX(a), ay = field->GetVertexY(a);
        const double bx = field->GetVertexX(b), by = field->GetVertexY(b);
        const double bearing = PointBearing(ax, ay, bx, by);
        if (bearing == kNoBearing) continue;
        std::vector<std::int32_t> near;
        field->GetPointsNearLink(points, link, w, near);
        for (std::int32_t number : near) {
            // The search returns point numbers, while heights and attributes are reached by index.
            const std::int32_t r = points.FindPoint(number, false);
            if (r < 0) continue;
            const double px = points.GetX(r), py = points.GetY(r);
            const double z = points.GetDesignHeight(r);
            double fx = 0.0, fy = 0.0;
            if (PointToSegment(ax, ay, bx, by, px, py, &fx, &fy) >= kNoDistance) continue;
            double dx, dy;
            // The cross-section starts w to one side of the foot on the link and runs across it at
            // right angles.
            PolarOffset(bearing - M_PI / 2, w, &dx, &dy);
            const double sx = fx + dx, sy = fy + dy;
            std::vector<double> D, H;
            for (int k = 0; k < samples; ++k) {
                PolarOffset(bearing + M_PI / 2, k, &dx, &dy);
                const double h = model->DesignHeightAt(sx + dx, sy + dy);
                if (std::fabs(h) > kMissing) continue;
                // The true distance is stored, not a running count, so samples dropped for want of
                // a height do not shift the others.
                D.push_back(k);
                H.push_back(h);
            }
            if (D.size() <= 2) continue;
            // Each end counts three times.
            D.insert(D.begin(), 2, D.front());
            // H has to grow in step with D. Distances 0, 1, 2, 3 become 0, 0, 0, 1, 2, 3, 3, 3,
            // which holds the curve closer to the surface at both ends.
            H.insert(H.begin(), 2, H.front());
            D.insert(D.end(), 2, D.back());
            H.insert(H.end(), 2, H.back());
            double c2, c1, c0;
            if (!FitQuadratic(D, H, &c2, &c1, &c0)) continue;
            // The point lies on the sampled line, so its distance from the start is its place on
            // the curve. A fitted 10.3 over a present 10.0 gives v = 0.3.
            const double d = PointDistance(sx, sy, px, py);
            const double v = c2 * d * d + c1 * d + c0 - z;
            table.SetDouble(r, column, v);
            changed[static_cast<size_t>(r)] = true;
            // A point near several selected links keeps the change from the last one that gave a
            // fit.
            change[static_cast<size_t>(r)] = v;
        }
    }
    int count = 0;
    for (std::int32_t r = 0; r < points.GetCount(); ++r) {
        if (!changed[static_cast<size_t>(r)]) continue;
        const double v = change[static_cast<size_t>(r)];
        const double design = points.GetDesignHeight(r);
        // Changes of 1.0 or more are dropped, not clipped; written with a negation, the test also
        // drops a NaN.
        if (!(std::fabs(v) < 1.0) || std::fabs(design) >= kMissing) continue;
        points.SetDesignHeight(r, static_cast<float>(design + v));
        ++count;
    }
    // The column serves only during the run and goes even when no height changed.
    if (const int c = table.FindColumn(kLinkSmoothingColumn); c >= 0) table.DeleteColumn(c);
    if (count) {
        points.SetUnchanged(false);
        doc.SetModifiedFlag(true);
    }
    return count;
}

// Returns -1 when the width question is refused or cannot be asked, otherwise the number of points
// changed.
int LinkSmoothingCommand(CBrantlowDoc& doc, const AskAnswerFn& ask,
                         const std::function<void()>& reform)
{
    char question[128];
    std::snprintf(question, sizeof question, kAskSmoothWidth, kDefaultSmoothWidth);
    std::string answer;
    if (!ask || !ask(question, answer)) {
        fields::DesignGuard::TellCancelled(kLinkSmoothingCommand);
        return -1;
    }
    // Text that is not a number reads as 0 and, like any width under 0.5, becomes 1.0.
    double width = Blank(answer) ? kDefaultSmoothWidth : std::atof(answer.c_str());
    if (width < 0.5) width = 1.0;
    const int count = SmoothAlongLinks(doc, width);
    std::string again;
    if (ask(kAskReformContours, again)) {
        std::transform(again.begin(), again.end(), again.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        // The heights are already changed here; "no" anywhere in the answer, in either case, skips
        // only the reform. A refused question goes on to it.
        if (again.find("no") != std::string::npos) return count;
    }
    if (reform) reform();
    return count;
}

}  // namespace gridlp
