/*
 * Carries out commands over all the pipes of a job: strings become pipes, pipes become report
 * lines, ground cells are shared out among the pipes, and designed depths become a surface. The
 * functions keep no state between calls and work on the network and document they are given. The
 * catchment needs a working ground model, and the depth surface needs designed pipes, since its
 * points sit at their design chainages. Both first clear what an earlier run left.
 */
#include "pipes/PipeJobCommands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "reports/ReportFile.h"
#include "reports/ReportText.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceKind.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

namespace pipes {

namespace {

std::string Lower(std::string s)
{
    // tolower is undefined for negative values other than EOF, and a char above 127 may be
    // negative, hence the step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The kind of pipe a string folder's name gives, -1 for none.
int KindOfFolder(const std::string& folderName)
{
    const std::string name = Lower(folderName);
    // Mains and laterals must match the whole name: "Main" and "Sub Main" are recognised, while
    // "Main 2" and "Laterals" give -1 and the folder is passed over.
    if (name == "main") return CPipe::kMain;
    if (name.find("main") != std::string::npos && name.find("sub") != std::string::npos)
        return CPipe::kSubmain;
    if (name == "lateral") return CPipe::kLateral;
    return -1;
}

bool Set(double v)
{
    return std::fabs(v) < kNoValueLimit;
}

// A point the depth surface made: in its layer, with no code, description,
// tag, flags, chainage or offset. A point of the user's in that layer
// carries more and is kept.
bool IsDepthPoint(const CPointDatabase& points, std::int32_t index)
{
    // The layer table keeps its names in capitals.
    if (points.GetPointNumber(index) <= 0 || Lower(points.GetLayerName(index)) != kDepthLayer)
        return false;
    const PointRecord r = points.GetRecord(index);
    // The points MakePipeDepthSurface adds have to go on passing this test, with blank texts and
    // 1e15 for unset values; otherwise the next run would leave them in the layer.
    return r.code[0] == 0 && r.description[0] == 0 && r.tag == 0 && r.flags == 0 &&
           !Set(r.chainage) && !Set(r.offset);
}

}  // namespace

int StringsToPipes(CBrantlowDoc& doc, CPipes& network)
{
    const int before = network.GetPipeCount();
    for (const auto& folder : doc.m_folders) {
        const int kind = KindOfFolder(folder->GetName());
        CStringStore* store = folder->GetStore();
        if (kind < 0 || !store) continue;
        for (int i = 0; i < store->GetStringCount(); ++i) {
            std::vector<double> x, y, z;
            store->GetStringCoordinates(i, x, y, z);
            if (x.size() < 2) continue;
            // Every pipe starts at its low end.
            const bool reverse =
                !z.empty() && Set(z.front()) && Set(z.back()) && z.front() > z.back() + 0.001;
            // A string running from 12.0 down to 10.5 is reversed. One without a height at both
            // ends keeps its direction, as does one that falls by no more than 0.001.
            network.AddPipeWithHeights(x, y, z, kind, reverse);
        }
    }
    return network.GetPipeCount() - before;
}

std::vector<std::string> PipeCsvLines(const CPipes& network)
{
    std::vector<std::string> lines{"type,name,length"};
    const char* headings[] = {"Main", "SubMain", "Lateral"};
    // Pipes are listed under the heading of their kind, so their own type column is blank. A
    // heading is written even when no pipe follows it.
    for (int kind = 0; kind < 3; ++kind) {
        lines.emplace_back(headings[kind]);
        for (const auto& p : network.pipes) {
            const int k = p->kind == CPipe::kMain ? 0 : p->kind == CPipe::kSubmain ? 1 : 2;
            if (k != kind) continue;
            const double length = p->designChainages.size() > 1 ? p->designChainages.back() : 0;
            // The name is the user's: quoted, and never read as a formula.
            lines.push_back(reports::CsvLine({"", p->name, reports::Sprintf("%.01f", length)}));
        }
    }
    return lines;
}

std::string CsvReportPath(const std::string& chosen)
{
    return chosen.find(".csv") == std::string::npos ? chosen + ".csv" : chosen;
}

bool AssignPointCatchment(CBrantlowDoc& doc, CPipes& network, int n)
{
    FormTri* model = surface::GetWorkingModel(doc);
    if (!model || n < 3) return false;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int s = 0; s < model->GetTriangleCount(); ++s) {
        if (model->IsDeleted(s)) continue;
        double x[3], y[3];
        model->GetTriangleCoordinates(s, x[0], y[0], x[1], y[1], x[2], y[2]);
        for (int k = 0; k < 3; ++k) {
            minX = std::min(minX, x[k]);
            maxX = std::max(maxX, x[k]);
            minY = std::min(minY, y[k]);
            maxY = std::max(maxY, y[k]);
        }
    }
    // The longer side is cut into n - 2 cells, which leaves one as a margin at each end: an extent
    // of 100 by 60 with n = 12 gives cells of 10 in 12 columns and 8 rows. With no live triangle
    // the size is negative, and the function ends before the old catchment is cleared.
    const double size = std::max(maxX - minX, maxY - minY) / (n - 2);
    if (!(size > 0)) return false;

    network.ClearCatchmentCells();
    network.UpdateParentNames();
    const double ox = minX - size, oy = minY - size;
    const int columns = static_cast<int>((maxX + size - ox) / size);
    const int rows = static_cast<int>((maxY + size - oy) / size);
    const auto cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    std::vector<double> height(cells);
    std::vector<int> pipeOf(cells, -1), flowTo(cells, -1);
    auto centre = [&](int r, int c, double& x, double& y) {
        x = ox + size / 2 + c * size;
        y = oy + size / 2 + r * size;
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            double x = 0, y = 0;
            centre(r, c, x, y);
            const double h = model->HeightAt(x, y);
            // A cell without a surface height is held at -999, far below ordinary ground, so a
            // surface cell beside it drains off the model there.
            height[static_cast<std::size_t>(r) * columns + c] = Set(h) ? h : -999;
        }

    const double halfWidth = doc.m_nLengthUnit2 != 0 ? 15.0 : 5.0;
    std::vector<double> cx, cy;
    for (int k = 0; k < network.GetPipeCount(); ++k) {
        network.currentIndex = k;
        CPipe& p = network.GetPipe(k);
        cx.clear();
        cy.clear();
        p.GetCorridor(cx, cy, halfWidth);
        // The pipes share one grid, so a stored cell number can be read back as row * columns +
        // column: with 12 columns, cell 29 is row 2, column 5.
        p.catchmentOriginX = ox;
        p.catchmentOriginY = oy;
        p.catchmentColumns = columns;
        p.catchmentRows = rows;
        p.catchmentCellWidth = p.catchmentCellHeight = size;
    }
    // Each cell's pipe: the first whose corridor holds its centre (pipes
    // whose corridor box lies away from the cell are passed over).
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            double x = 0, y = 0;
            centre(r, c, x, y);
            for (int k = 0; k < network.GetPipeCount(); ++k) {
                const CPipe& p = network.GetPipe(k);
                if (p.corridorX.empty() || x < p.corridorMinX || x > p.corridorMaxX ||
                    y < p.corridorMinY || y > p.corridorMaxY)
                    continue;
                if (p.ContainsPoint(x, y)) {
                    pipeOf[static_cast<std::size_t>(r) * columns + c] = k;
                    break;
                }
            }
        }
    // Each inner cell drains to its lowest strictly lower neighbour.
    const int dr[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
    const int dc[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    // The outer ring gets no flow target, which keeps the eight neighbour indexes inside the grid.
    for (int r = 1; r + 1 < rows; ++r)
        for (int c = 1; c + 1 < columns; ++c) {
            const std::size_t at = static_cast<std::size_t>(r) * columns + c;
            if (height[at] > kNoValueLimit) continue;
            double lowest = height[at];
            for (int k = 0; k < 8; ++k) {
                const std::size_t to = static_cast<std::size_t>(r + dr[k]) * columns + c + dc[k];
                // On a tie the neighbour listed first wins, straight ones before diagonal ones. A
                // pit or a flat cell keeps -1.
                if (height[to] < lowest) {
                    lowest = height[to];
                    flowTo[at] = static_cast<int>(to);
                }
            }
        }
    // Follow each cell's path down to the first pipe it meets.
    for (std::size_t start = 0; start < cells; ++start) {
        double d = 0;
        // Each step goes to a strictly lower cell, so the walk cannot circle; it ends at a pipe, a
        // pit or the outer ring. A step counts as one cell size, diagonal or not: with cells of 10
        // and a catch width of 15 the limit is 30, so a cell three steps away is kept and one four
        // steps away goes to no pipe.
        for (std::size_t at = start;;) {
            if (pipeOf[at] >= 0) {
                CPipe& p = network.GetPipe(pipeOf[at]);
                if (d <= 2 * p.GetCatchWidth())
                    p.catchmentCells.push_back(static_cast<std::int32_t>(start));
                break;
            }
            if (flowTo[at] < 0) break;
            at = static_cast<std::size_t>(flowTo[at]);
            d += size;
        }
    }
    return true;
}

int MakePipeDepthSurface(CBrantlowDoc& doc, CSurfaceFormingView* view)
{
    CPipes* network = GetPipes(doc);
    CSurfaceParamsList* list = surface::GetSurfaceList(doc);
    if (!network || !list) return 0;
    // The surface of an earlier run goes, every one of that name.
    for (int i = 0; i < list->GetCount();) {
        // The index stays after a removal, as the next surface moves into this position. The count
        // test keeps the last surface in the list, whatever its name.
        CSurfaceParams* s = list->GetAt(i);
        if (s->GetKind() == surface::kSurfaceDifference && s->GetName() == kDepthSurfaceName &&
            list->GetCount() > 1) {
            list->Remove(s);
            continue;
        }
        ++i;
    }
    // And so do its points.
    CPointDatabase& points = doc.m_points;
    for (std::int32_t i = points.GetCount(); i-- > 0;)
        if (IsDepthPoint(points, i)) points.DeletePointAt(i);
    points.RebuildIndexes(nullptr);

    // Numbering starts at the next full thousand above the highest number in use: 3456 gives 4000,
    // 4000 gives 5000, and zero or less gives 1000.
    std::int32_t number = (std::max(points.GetHighestNumber(), 0) / 1000) * 1000 + 1000;
    for (const auto& p : network->pipes) {
        for (double c : p->designChainages) {
            const double natural = p->GetNaturalHeightAt(c);
            const double design = p->GetDesignHeightAt(c);
            // A node without ground or design gives no depth.
            if (!Set(natural) || !Set(design)) continue;
            // A point one unit to either side gives the surface some width; points on the line of
            // a straight pipe alone would form no triangles.
            for (double side : {-1.0, 1.0}) {
                double x = 0, y = 0;
                if (!p->GetOffsetPoint(c, side, x, y)) continue;
                doc.AddPoint(kDepthLayer, number++, x, y, static_cast<float>(natural), "", "", 0,
                             1e15f, 1e15f, static_cast<float>(design), 0, 0, false);
            }
        }
    }
    points.RebuildIndexes(nullptr);

    const int surfaceNumber = list->NextNumber();
    if (surfaceNumber < 1) return 0;
    auto surface = std::make_unique<CSurfaceParams>();
    surface->Setup(surface::kSurfaceDifference, static_cast<std::uint16_t>(surfaceNumber), points,
                   true);
    surface->SetName(kDepthSurfaceName);
    // The list takes the surface over here, so its name is set before; from now on it is referred
    // to by number.
    if (!list->Add(std::move(surface))) return 0;
    list->SetModified();

    CDetachedFormingView detached(doc.m_nCurrentSurface);
    CSurfaceFormingView& shown = view ? *view : detached;
    CSurfaceForming forming(doc, &shown);
    shown.SetCurrentSurface(surfaceNumber);
    doc.m_nCurrentSurface = static_cast<std::int16_t>(surfaceNumber);
    // Contours are made only when forming succeeds. The number is returned either way, since the
    // surface is already in the list.
    if (forming.FormTail(surfaceNumber)) forming.ContourTail();
    shown.ZoomExtents();
    return surfaceNumber;
}

}  // namespace pipes
