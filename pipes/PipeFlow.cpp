// Flow and full-pipe size along a pipe, the diameter runs between its
// joins, rounding the runs to the job's pipe sizes, the means of each size,
// and the measures of one pipe's design.
#include "pipes/PipeFlow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "pipes/Pipes.h"

namespace pipes {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kRunRed = 255;      // 0x00BBGGRR
constexpr std::uint32_t kRunGreen = 65280;  // 0x00BBGGRR

// The mean of natural less design height at a hundred steps over [from,
// to), counting only the steps where both heights are known.
double MeanDepthOver(const CPipe& pipe, double from, double to)
{
    // An interval shorter than 0.001, or one given backwards, has nothing to average and counts as
    // depth 0.
    const double d = to - from;
    if (d < 0.001) return 0;
    double sum = 0;
    int count = 0;
    // The steps begin at `from` and stop one short of `to`: over 10 to 20 they fall at 10, 10.1
    // and so on up to 19.9.
    for (int k = 0; k < 100; ++k) {
        const double t = from + d * k / 100.0;
        if (t >= to) break;
        const double natural = pipe.GetNaturalHeightAt(t);
        const double design = pipe.GetDesignHeightAt(t);
        if (IsNoValue(natural) || IsNoValue(design)) continue;
        sum += natural - design;
        ++count;
    }
    // When no step had both heights known the mean is 0, which also keeps the division off a zero
    // count.
    return count ? sum / count : 0;
}

}  // namespace

double PipeRoughness(double q)
{
    // The tests must run from the highest threshold down, as the first match wins. The roughness
    // jumps at each threshold, so the product q times roughness does too: 0.34 at q = 20 but just
    // under 0.30 right below it.
    if (q >= 58) return 0.02;
    if (q >= 20) return 0.017;
    return 0.015;
}

bool FullPipeFor(double acres, double rateInches, double gradeFraction, bool imperial,
                 FullPipe& out)
{
    // Written as a negated comparison so that a NaN grade is refused along with zero and negative
    // ones, before the square root and the division below.
    if (!(gradeFraction > 0) || IsNoValue(gradeFraction)) return false;
    // Example: 40 acres at 0.5 inches on a grade of 0.0025 give q = 20 / (0.05 * 11.05) = 36.2.
    // The roughness is then 0.017 and D = 0.6154^0.375 = 0.834 feet, a 10.0 inch pipe, or 254 mm
    // in a metric job.
    const double q = rateInches * acres / (std::sqrt(gradeFraction) * 11.05);
    const double D = std::pow(PipeRoughness(q) * q, 0.375);  // feet
    const double cubicFeet = acres * rateInches / 23.8;
    // This is pi times the diameter squared, four times the pipe's cross-section; the factor 4 in
    // both velocity lines makes up for it, so change them together. In the example above the
    // velocity is 4 * 0.840 / 2.183 = 1.54 feet a second.
    const double area = kPi * D * D;
    if (imperial) {
        out.diameter = 12 * D;
        out.flow = cubicFeet;
        out.velocity = area > 0 ? 4 * cubicFeet / area : 0;
    } else {
        // Only the reported diameter is rounded down; the velocity below still uses the unrounded
        // D. With no area drained D is 0, and the velocity stays 0 instead of dividing by zero.
        out.diameter = std::floor(12 * D * kMillimetresPerInch);
        out.flow = cubicFeet / 35.315;
        out.velocity = area > 0 ? 4 * cubicFeet / area / 3.281 : 0;
    }
    return true;
}

bool FullPipeForArea(double area, double gradePercent, double rate, bool imperial, FullPipe& out)
{
    if (imperial) return FullPipeFor(area, rate, gradePercent / 100, true, out);
    // FullPipeFor takes acres and inches whatever the flag says, as the flag changes its results
    // alone. So 10 hectares at 12.7 mm go in as 24.7105 acres at 0.5 inches.
    return FullPipeFor(area * kAcresPerHectare, rate / kMillimetresPerInch, gradePercent / 100,
                       false, out);
}

// ---- the network --------------------------------------------------------------------

double DrainedAreaAtOutlet(CPipes& network, int index)
{
    // An index outside the list gives 0 and leaves the current pipe as it was.
    if (index < 0 || index >= network.GetPipeCount()) return 0;
    return network.GetUpstreamArea(index) + network.GetPipe(index).GetExtraArea();
}

std::vector<std::string> PipesWithoutDrainedArea(CPipes& network)
{
    // DrainedAreaAtOutlet moves the current pipe, so the caller's choice is kept here and put back
    // after the loop.
    const int current = network.currentIndex;
    std::vector<std::string> names;
    for (int i = 0; i < network.GetPipeCount(); ++i)
        if (!(DrainedAreaAtOutlet(network, i) > 0)) names.push_back(network.GetName(i));
    network.currentIndex = current;
    return names;
}

std::string NoDrainedAreaMessage(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return core::Format(kNoDrainedArea, list);
}

// Works on the current pipe and sums the area that drains through it at the chainage, then sizes a
// full pipe for that area. On false, for no current pipe or a grade not above 0, the three results
// keep the caller's values.
bool CPipes::GetFlowAt(const CBrantlowDoc& doc, double rate, double chainage, double& diameter,
                       double& flow, double& velocity)
{
    if (!HasCurrent()) return false;
    const int current = currentIndex;
    std::vector<std::string> names;
    std::vector<unsigned> indices;
    std::vector<double> chainages, heights;
    FindJoiningPipes(names, indices, chainages, heights);

    const CPipe& pipe = GetPipe(current);
    // The pipe's own catchment and extra area count in full at every chainage; just the joining
    // pipes depend on where along the pipe the flow is asked for.
    double area = pipe.GetCatchmentArea() + pipe.GetExtraArea();
    const double grade = pipe.minGrade / 100.0;
    // A pipe joining upstream of the chainage brings everything above it.
    for (std::size_t j = 0; j < indices.size(); ++j) {
        // The comparison is strict, so a pipe joining exactly at the chainage is left out. With
        // joins at 120 and 300, chainage 0 counts both, 120 counts the one at 300, and 300 counts
        // neither.
        if (!(chainages[j] > chainage)) continue;
        // GetCurrentUpstreamArea reads the current pipe, so each joining pipe is made current in
        // turn. The index must go back before the early return below.
        currentIndex = static_cast<int>(indices[j]);
        area += GetCurrentUpstreamArea() + GetPipe(currentIndex).GetExtraArea();
    }
    currentIndex = current;

    const bool imperial = doc.m_nLengthUnit2 != 0;
    // The areas are in square job units: 435600 square feet are 10 acres, and 100000 square metres
    // are 10 hectares or 24.7105 acres.
    const double acres =
        imperial ? area / kSquareFeetPerAcre : area / kSquareMetresPerHectare * kAcresPerHectare;
    const double inches = imperial ? rate : rate / kMillimetresPerInch;
    FullPipe result;
    if (!FullPipeFor(acres, inches, grade, imperial, result)) return false;
    diameter = result.diameter;
    flow = result.flow;
    velocity = result.velocity;
    return true;
}

// Cuts the current pipe at its joins and sizes each run with GetFlowAt. A pipe of 500 with joins
// at 120 and 300 gets runs of 120, 180 and 200. The joins have to come in ascending order, because
// each run's length is the distance from the join before it.
void CPipes::CalculateDiameterRuns(const CBrantlowDoc& doc, double rate,
                                   std::vector<double>& lengths, std::vector<double>& diameters)
{
    if (!HasCurrent()) return;
    const int current = currentIndex;
    std::vector<std::string> names;
    std::vector<unsigned> indices;
    std::vector<double> chainages, heights;
    FindJoiningPipes(names, indices, chainages, heights);
    const double length = GetPipe(current).GetLength();

    std::vector<double> runLengths, runDiameters;
    double prev = 0;
    auto addRun = [&](double to) {
        double diameter = 0, flow = 0, velocity = 0;
        // The flow is taken at the run's start, where the strict comparison in GetFlowAt already
        // drops the pipe joining there. If it fails the diameter stays 0, so lengths and diameters
        // still pair up.
        GetFlowAt(doc, rate, prev, diameter, flow, velocity);
        runLengths.push_back(to - prev);
        runDiameters.push_back(diameter);
        prev = to;
    };
    for (double c : chainages) addRun(c);
    addRun(length);

    CPipe& pipe = GetPipe(current);
    // The pipe's own lists are replaced, while the caller's two lists below are added to, so one
    // pair of lists can gather the runs of several pipes.
    pipe.flowRunLengths = runLengths;
    pipe.flowRunDiameters = runDiameters;
    pipe.flowRunColours.clear();
    for (std::size_t j = 0; j < runLengths.size(); ++j)
        pipe.flowRunColours.push_back(j % 3 == 0 ? kRunRed : kRunGreen);
    lengths.insert(lengths.end(), runLengths.begin(), runLengths.end());
    diameters.insert(diameters.end(), runDiameters.begin(), runDiameters.end());
    currentIndex = current;
}

// Turns the flow runs of every pipe, not just the current one, into size runs.
// CalculateDiameterRuns must have filled the flow runs first. True does not mean that each run
// found a size; RunsBeyondPipeSizes lists those that did not.
bool CPipes::RoundToPipeSizes()
{
    // Tested before anything is cleared, so the earlier size runs survive when the table is empty.
    if (pipeRecords.empty()) {
        platform::CurrentPrompt().Message(kNoPipeSizes);
        return false;
    }
    for (const auto& p : pipes) {
        CPipe& pipe = *p;
        pipe.sizeRunLengths.clear();
        pipe.sizeRunDiameters.clear();
        pipe.sizeRunColours.clear();
        for (std::size_t j = 0; j < pipe.flowRunLengths.size(); ++j) {
            const double wanted = j < pipe.flowRunDiameters.size() ? pipe.flowRunDiameters[j] : 0.0;
            const PipeBOM* chosen = nullptr;
            // Picks the smallest size strictly above the wanted one, whatever the order of the
            // records. With sizes 150, 80 and 100, a wanted 90 gets 100, but a wanted 100 gets
            // 150.
            for (const PipeBOM& record : pipeRecords)
                if (record.diameter > wanted && (!chosen || record.diameter < chosen->diameter))
                    chosen = &record;
            pipe.sizeRunLengths.push_back(pipe.flowRunLengths[j]);
            // A run no size can carry is marked beyond the sizes, never
            // given a size the job does not have.
            pipe.sizeRunDiameters.push_back(chosen ? chosen->diameter : kNoValue);
            pipe.sizeRunColours.push_back(chosen ? chosen->colour : 0u);
        }
        // Neighbours of (nearly) one size are one run, and so are
        // neighbours beyond the sizes.
        for (std::size_t j = 1; j < pipe.sizeRunDiameters.size();) {
            const double a = pipe.sizeRunDiameters[j - 1], b = pipe.sizeRunDiameters[j];
            if (IsNoValue(a) ? IsNoValue(b) : std::fabs(b - a) < 1) {
                // The earlier run takes over the length and keeps its own size and colour. Lengths
                // 120, 180 and 200 with sizes 100, 100 and 150 become 300 and 200. The index stays
                // put, as the erase brings the next run to the same place.
                pipe.sizeRunLengths[j - 1] += pipe.sizeRunLengths[j];
                const auto at = static_cast<std::ptrdiff_t>(j);
                pipe.sizeRunLengths.erase(pipe.sizeRunLengths.begin() + at);
                pipe.sizeRunDiameters.erase(pipe.sizeRunDiameters.begin() + at);
                pipe.sizeRunColours.erase(pipe.sizeRunColours.begin() + at);
            } else {
                ++j;
            }
        }
    }
    return true;
}

std::vector<RunBeyondSizes> RunsBeyondPipeSizes(CPipes& network, const CBrantlowDoc& doc)
{
    std::vector<RunBeyondSizes> runs;
    const int current = network.currentIndex;
    for (int i = 0; i < network.GetPipeCount(); ++i) {
        const CPipe& pipe = network.GetPipe(i);
        // Size runs store lengths only, so the start chainage is rebuilt by adding up every run
        // passed, those with a size included.
        double from = 0;
        for (std::size_t j = 0; j < pipe.sizeRunLengths.size(); ++j) {
            const double to = from + pipe.sizeRunLengths[j];
            if (j < pipe.sizeRunDiameters.size() && IsNoValue(pipe.sizeRunDiameters[j])) {
                RunBeyondSizes run{pipe.name, from, to, 0, 0};
                double velocity = 0;
                // GetFlowAt works on the current pipe. Asking at the run's start covers a merged
                // run as well, since joins only drop out as the chainage grows.
                network.currentIndex = i;
                network.GetFlowAt(doc, network.GetDrainageCoefficient(), from, run.diameter,
                                  run.flow, velocity);
                runs.push_back(run);
            }
            from = to;
        }
    }
    network.currentIndex = current;
    return runs;
}

std::string RunsBeyondPipeSizesMessage(const std::vector<RunBeyondSizes>& runs, double largest,
                                       bool imperial)
{
    const char* size = imperial ? "in" : "mm";
    const char* flow = imperial ? "cu ft/sec" : "cu m/sec";
    char line[512];
    std::snprintf(line, sizeof line,
                  "These runs need a pipe larger than the largest of the job's pipe sizes (%.0f "
                  "%s); they are marked beyond the pipe sizes:",
                  largest, size);
    std::string text = line;
    for (const RunBeyondSizes& r : runs) {
        // snprintf cuts a line that would not fit the buffer, so a very long pipe name shortens
        // its line instead of running past the end.
        std::snprintf(line, sizeof line, "\n%s from %.1f to %.1f: a flow of %.4f %s needs %.0f %s",
                      r.pipe.c_str(), r.from, r.to, r.flow, flow, r.diameter, size);
        text += line;
    }
    return text;
}

// The first size run of each pipe with the record's diameter: its start and
// end chainage.
template <typename Visit>
static void ForEachSizeRun(const std::vector<std::unique_ptr<CPipe>>& pipes, double diameter,
                           Visit visit)
{
    for (const auto& p : pipes) {
        double s = 0;
        for (std::size_t j = 0; j < p->sizeRunLengths.size(); ++j) {
            const double c = s + p->sizeRunLengths[j];
            if (j < p->sizeRunDiameters.size() &&
                std::fabs(p->sizeRunDiameters[j] - diameter) < 0.001) {
                visit(*p, s, c);
                break;
            }
            s = c;
        }
    }
}

// The mean is weighted by length: 100 at depth 1.0 and 300 at depth 1.4 give (100 + 420) / 400 =
// 1.3. An index outside the table, or a size that no pipe uses, gives 0.
double CPipes::GetSizeMeanDepth(int index) const
{
    if (index < 0 || index >= static_cast<int>(pipeRecords.size())) return 0;
    double sum = 0, length = 0;
    ForEachSizeRun(pipes, pipeRecords[static_cast<std::size_t>(index)].diameter,
                   [&](const CPipe& pipe, double s, double c) {
                       sum += (c - s) * pipe.GetMeanDepthBetween(s, c);
                       length += c - s;
                   });
    return length < 0.001 ? 0 : sum / length;
}

double CPipes::GetSizeMeanGrade(int index) const
{
    if (index < 0 || index >= static_cast<int>(pipeRecords.size())) return 0;
    double sum = 0, length = 0;
    ForEachSizeRun(pipes, pipeRecords[static_cast<std::size_t>(index)].diameter,
                   [&](const CPipe& pipe, double s, double c) {
                       const double g = pipe.GetDesignGradeBetween(s, c);
                       // GetDesignGradeBetween returns 999 as a marker for no grade; such a run
                       // must add neither to the sum nor to the length.
                       if (std::fabs(g) > 900) return;
                       sum += (c - s) * g;
                       length += c - s;
                   });
    return length < 0.001 ? 0 : sum / length;
}

// ---- one pipe's measures ------------------------------------------------------------

double CPipe::GetStartDesignHeight() const
{
    return designHeights.empty() ? kNoValue : designHeights.front();
}

double CPipe::GetMinDepthIfSet() const
{
    return minDepthOn ? minDepth : kNoValue;
}

double CPipe::GetMeanDepth() const
{
    return MeanDepthOver(*this, 0, GetLength());
}

double CPipe::GetMeanDepthBetween(double from, double to) const
{
    return MeanDepthOver(*this, from, to);
}

double CPipe::GetMinDesignGrade() const
{
    // The shorter of the two lists sets the count, so a height without a chainage, or the reverse,
    // is not read.
    const std::size_t n = std::min(designChainages.size(), designHeights.size());
    if (n < 2) return 0;
    double least = 1e10;
    for (std::size_t i = 1; i < n; ++i) {
        const double run = designChainages[i] - designChainages[i - 1];
        // Design points at the same chainage have no grade between them and would divide by zero.
        // The grades compared are signed fractions, so a falling step counts as less than a flat
        // one.
        if (std::fabs(run) < 0.001) continue;
        least = std::min(least, (designHeights[i] - designHeights[i - 1]) / run);
    }
    return least;
}

double CPipe::GetDesignGrade() const
{
    const std::size_t n = std::min(designChainages.size(), designHeights.size());
    if (n < 2) return 0;
    // Only the two ends count here; humps and dips between them do not show, unlike in
    // GetMinDesignGrade.
    const double run = designChainages[n - 1] - designChainages[0];
    if (std::fabs(run) < 0.001) return 0;
    return (designHeights[n - 1] - designHeights[0]) / run;
}

double CPipe::GetDesignGradeBetween(double from, double to) const
{
    const std::size_t n = std::min(designChainages.size(), designHeights.size());
    if (n < 2) return 0;
    // The interval is first cut down to the stretch that has a design.
    from = std::max(from, designChainages.front());
    to = std::min(to, designChainages[n - 1]);
    if (std::fabs(to - from) < 0.001) return 999;
    // Both heights are read 0.001 inside the interval while the divisor keeps the full length. On
    // a stretch of 100 at grade 0.01 the result is 0.0099998, an error that grows as the stretch
    // gets shorter.
    const double first = GetDesignHeightAt(from + 0.001);
    const double second = GetDesignHeightAt(to - 0.001);
    if (IsNoValue(first)) return 0;
    if (IsNoValue(second)) return 999;
    return (second - first) / (to - from);
}

}  // namespace pipes
