/*
 * Works out what the profile window of the current pipe shows and applies the edits made there to
 * the pipe's design nodes. Plot chainages run from 0 while the stored nodes carry the pipe's start
 * chainage, so mouse edits and readouts add PipeStartShift before they touch the design lists. The
 * node edits hand those two parallel lists to the drains profile functions, and a typed table is
 * parsed in full before the caller receives it.
 */
#include "pipes/PipeProfilePlot.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "pipes/Pipes.h"

namespace pipes {

namespace {

constexpr double kSame = 0.001;
constexpr double kPickPixels = 10;

bool Known(double v)
{
    return !IsNoValue(v);
}

// A whole text as a number: false for empty text, junk or trailing junk.
bool ParseNumber(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return false;
    char* end = nullptr;
    // strtod sets errno on overflow but never clears it, so an ERANGE left by an earlier call
    // would make a good number fail.
    errno = 0;
    value = std::strtod(begin, &end);
    // strtod also reads "inf" and "nan" as numbers; the isfinite test turns them away.
    if (end == begin || errno == ERANGE || !std::isfinite(value)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Only blanks and tabs may follow the number: "12.5 " gives 12.5, while "12.5m" is refused
    // although strtod has read 12.5 from it.
    return *end == '\0';
}

}  // namespace

bool PipeProfileRange(const CPipe& pipe, drains::ProfileScale& scale)
{
    const std::vector<double>& c = pipe.naturalChainages;
    if (c.empty() || pipe.naturalHeights.empty()) return false;
    scale.c0 = 0;
    scale.c1 = c.back();
    if (pipe.designChainages.size() > 1 && pipe.designChainages.back() > scale.c1)
        scale.c1 = pipe.designChainages.back();
    // The limits start crossed, so the first known height replaces both of them.
    double lo = kNoValue, hi = -kNoValue;
    for (const std::vector<double>* heights : {&pipe.naturalHeights, &pipe.designHeights})
        for (double h : *heights)
            if (Known(h)) {
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
    drains::SetProfileHeights(scale, lo, hi);
    return true;
}

std::vector<double> PipeHeightTicks(double minHeight, double maxHeight)
{
    std::vector<double> ticks;
    // For heights 12.3 to 37.8 the step is floor(2.55) + 1 = 3. The first candidate, 12, lies
    // below the range and is passed over, then 15, 18 and so on up to 36 are kept, and 39 ends the
    // loop. The added 1 keeps the step from being 0 on a flat profile.
    const double step = std::floor((maxHeight - minHeight) / 10) + 1;
    for (int k = 0; k < 10; ++k) {
        const double v = std::floor(k * step + minHeight);
        if (v < minHeight) continue;
        if (v > maxHeight) break;
        ticks.push_back(v);
    }
    return ticks;
}

std::vector<double> PipeChainageTicks(double maxChainage)
{
    const double s = maxChainage;
    // A length of 430 takes the step 50 and gets the labels 0 to 400. A length of exactly 100
    // already belongs to the next band and gets 0, 50 and 100.
    const double step = s < 100 ? 10 : s < 500 ? 50 : s < 1000 ? 100 : s < 5000 ? 500 : 1000;
    std::vector<double> ticks;
    for (int l = 0; l < 10; ++l) {
        const double u = l * step;
        if (u > maxChainage) break;
        ticks.push_back(u);
    }
    return ticks;
}

double PipeStartShift(const CPipe& pipe)
{
    return Known(pipe.startChainage) ? pipe.startChainage : 0.0;
}

double PipeDesignHeightAt(const CPipe& pipe, double chainage)
{
    const std::vector<double>& c = pipe.designChainages;
    const std::vector<double>& h = pipe.designHeights;
    const std::size_t n = std::min(c.size(), h.size());
    if (n == 0 || chainage < c.front() || chainage > c[n - 1]) return kNoValue;
    for (std::size_t i = 1; i < n; ++i) {
        const double step = c[i] - c[i - 1];
        // A step too short to divide by is passed over, and so is each step that ends at or before
        // the chainage. The first one left holds the chainage, because the ends were tested above.
        if (step < kSame || !(chainage < c[i])) continue;
        return h[i - 1] + (h[i] - h[i - 1]) * (chainage - c[i - 1]) / step;
    }
    return kNoValue;
}

bool AddPipeDesignNode(CPipe& pipe, double chainage, double height)
{
    // The pointer gives a plot chainage, the list holds real ones: with a start chainage of 100, a
    // click at 25 is stored as 125.
    return drains::AddProfileNode(pipe.designChainages, pipe.designHeights,
                                  chainage + PipeStartShift(pipe), height);
}

int FindPipeDesignNode(const CPipe& pipe, const drains::ProfileScale& scale, double x, double y)
{
    return drains::FindProfileNode(pipe.designChainages, pipe.designHeights, PipeStartShift(pipe),
                                   scale, x, y, kPickPixels, true);
}

bool DeletePipeDesignNode(CPipe& pipe, int node)
{
    return drains::DeleteProfileNode(pipe.designChainages, pipe.designHeights, node);
}

void MovePipeDesignNode(CPipe& pipe, int node, double chainage, double height)
{
    drains::MoveProfileNode(pipe.designChainages, pipe.designHeights, node,
                            chainage + PipeStartShift(pipe), height);
}

void RaisePipeDesign(CPipe& pipe, double by)
{
    // A missing height must keep its marker value, so only known heights are shifted.
    for (double& h : pipe.designHeights)
        if (Known(h)) h += by;
}

bool ReadPipeDesignTable(const std::vector<std::string>& chainages,
                         const std::vector<std::string>& heights, std::vector<double>& outChainages,
                         std::vector<double>& outHeights, std::string& error)
{
    outChainages.clear();
    outHeights.clear();
    // Rows are gathered in locals and moved out after the last one passes, so a bad row cannot
    // leave half a table in the outputs.
    std::vector<double> c, h;
    const std::size_t n = std::min(chainages.size(), heights.size());
    for (std::size_t i = 0; i < n; ++i) {
        double ci = 0, hi = 0;
        if (!ParseNumber(chainages[i], ci) || !ParseNumber(heights[i], hi)) {
            error = "Row " + std::to_string(i + 1) +
                    " of the table is not a pair of numbers: the design is left as it was.";
            return false;
        }
        // Equal chainages are refused as well as falling ones, since two nodes at one chainage
        // leave no slope between them.
        if (!c.empty() && !(ci > c.back())) {
            error = "The chainage of row " + std::to_string(i + 1) +
                    " does not lie past the row before: the design is left as it was.";
            return false;
        }
        c.push_back(ci);
        h.push_back(hi);
    }
    outChainages = std::move(c);
    outHeights = std::move(h);
    return true;
}

PipeProfileReadouts PipeReadoutsAt(CPipes& network, const CBrantlowDoc& doc, double c, double z)
{
    PipeProfileReadouts r;
    const CPipe* pipe = network.GetCurrent();
    if (!pipe) return r;
    const double s = PipeStartShift(*pipe);
    r.x = c + s;
    r.y = z;
    double px = 0, py = 0;
    // The plan point is asked for at the plot chainage, without the start shift that the design
    // and flow lookups below take.
    if (network.GetCurrentPointAtChainage(c, px, py) && Known(px) && Known(py)) {
        r.planX = px;
        r.planY = py;
        r.onPlan = true;
    }
    const double d0 = PipeDesignHeightAt(*pipe, c + s);
    const double d1 = PipeDesignHeightAt(*pipe, c + 1 + s);
    // The rise over one unit of chainage as a percentage: 50.00 here and 50.02 one unit on give 2.
    r.grade = (d1 - d0) * 100;
    const double g = network.GetCurrentNaturalHeightAt(c + s);
    r.surface = g;
    r.depth = g - d0;
    double diameter = 0, flow = 0, velocity = 0;
    if (network.GetFlowAt(doc, network.GetDrainageCoefficient(), c + s, diameter, flow, velocity)) {
        r.diameter = diameter;
        r.flow = flow;
        r.velocity = velocity;
    }
    return r;
}

}  // namespace pipes
