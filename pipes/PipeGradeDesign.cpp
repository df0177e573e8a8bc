/*
 * Turns a pipe's ground profile into a linear programme, hands it to the solver and writes the
 * answer back as the pipe's design. Sampling, model and answer share one numbering: sample i is Xi
 * and Yi in the model and node i in the result, so the samples must not change between start and
 * result. OptimiseGrades keeps them in members and starts the run; Tick collects it and, during
 * Recalculate All, moves on to the next pipe.
 */
#include "pipes/PipeGradeDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "core/LpRun.h"
#include "core/LpRunFile.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

namespace pipes {

namespace {

bool Set(double v)
{
    return std::fabs(v) < kNoValueLimit;
}

// Tests the upper side only, so a height far below zero is still ground; a sample without ground
// has to carry a large positive value.
bool Ground(double h)
{
    return !(h > kNoValueLimit);
}

// printf into the model text, then ";" and the line break.
void Row(std::string& out, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
    out += ";\r\n";
}

// Parents have to be designed before the pipes that join them, because RequestFromPipe may take a
// pipe's outlet from its parent's design. A kind that is neither main nor submain goes with the
// laterals.
int PassOf(int kind)
{
    return kind == CPipe::kMain ? 0 : kind == CPipe::kSubmain ? 1 : 2;
}

}  // namespace

void SampleGradeProfile(const CPipe& pipe, double step, std::vector<double>& c,
                        std::vector<double>& h)
{
    c.clear();
    h.clear();
    if (std::fabs(step) < 0.001) return;
    const std::vector<double>& nc = pipe.naturalChainages;
    const std::vector<double>& nh = pipe.naturalHeights;
    if (nc.empty() || nh.empty()) return;
    c.push_back(nc.front());
    h.push_back(nh.front());
    // With ground from 0 to 12 and a step of 5 the samples fall at 0, 5, 10 and 12. A step that
    // lands exactly on the end does not sample it twice.
    const double last = nc.back();
    // Steps below 0 never reach the end; a step that cannot move c either.
    if (step > 0)
        for (double at = step; at < last; at += step) {
            c.push_back(at);
            h.push_back(pipe.GetNaturalHeightAt(at));
        }
    c.push_back(last);
    h.push_back(nh.size() == nc.size() ? nh.back() : pipe.GetNaturalHeightAt(last));
}

// Rows use the pipe's height h - D + X - Y or its depth D - X + Y, with the constant on the left.
// The rows see only the difference of X and Y while the objective adds them, so at an optimum at
// least one of each pair is zero: lowering both equally would change no row and cost less.
std::string WritePipeGradeModel(const PipeGradeRequest& r, const std::vector<double>& c,
                                const std::vector<double>& h)
{
    const int n = static_cast<int>(std::min(c.size(), h.size()));
    const double D = r.idealDepth;
    std::string out = "min: ";
    char term[64];
    for (int i = 0; i < n; ++i) {
        out += i == 0 ? " " : " +";
        std::snprintf(term, sizeof term, " X%d + Y%d", i, i);
        out += term;
    }
    out += ";\r\n";

    // Grades given the wrong way round are taken the right way, whichever of
    // them is on; the on flags stay with their rows.
    double minGrade = r.minGrade, maxGrade = r.maxGrade;
    if (minGrade > maxGrade) std::swap(minGrade, maxGrade);
    for (int i = 0; i + 1 < n; ++i) {
        if (!Ground(h[i]) || !Ground(h[i + 1])) continue;
        // Samples 20 apart at a minimum grade of 0.5 percent have to rise by at least 0.1. A
        // positive grade climbs with chainage, away from the outlet at sample 0.
        const double L = c[i + 1] - c[i];
        const double rise = h[i + 1] - h[i];
        if (r.minGradeOn)
            Row(out, " %.6f + X%d - X%d + Y%d - Y%d >= %.6f", rise, i + 1, i, i, i + 1,
                L * minGrade / 100);
        if (r.maxGradeOn)
            Row(out, " %.6f + X%d - X%d + Y%d - Y%d <= %.6f", rise, i + 1, i, i, i + 1,
                L * maxGrade / 100);
    }
    if (r.minDepthOn && Set(r.minDepth))
        for (int i = 0; i < n; ++i)
            if (Ground(h[i])) Row(out, " %.6f - X%d + Y%d >= %.6f", D, i, i, r.minDepth);
    if (r.maxDepthOn && Set(r.maxDepth))
        for (int i = 0; i < n; ++i)
            if (Ground(h[i])) Row(out, " %.6f - X%d + Y%d <= %.6f", D, i, i, r.maxDepth);
    // O0 enters the model only when the offset is in use. The outlet row then reads pipe height =
    // outletHeight + O0, and as lp_solve variables start at zero, O0 can only lift the outlet:
    // height 50 with offset 0.2 allows 50 to 50.2.
    const bool offset = r.offsetOn && Set(r.offset);
    if (r.outletOn && Set(r.outletHeight) && n > 0) {
        if (offset)
            Row(out, " %.6f - O0 + X0 - Y0 = %.6f", h[0] - D, r.outletHeight);
        else
            Row(out, " %.6f + X0 - Y0 = %.6f", h[0] - D, r.outletHeight);
    }
    if (r.maxHeightOn && Set(r.maxHeight))
        for (int i = 0; i < n; ++i)
            if (Ground(h[i])) Row(out, " %.6f + X%d - Y%d <= %.6f", h[i] - D, i, i, r.maxHeight);
    if (offset) Row(out, "O0 <= %.6f", r.offset);
    if (r.smoothOn && r.smooth > 1.0)
        for (int i = 1; i + 1 < n; ++i) {
            if (!Ground(h[i - 1]) || !Ground(h[i]) || !Ground(h[i + 1])) continue;
            const double d1 = c[i] - c[i - 1], d2 = c[i + 1] - c[i];
            if (d1 < 0.001 || d2 < 0.001) continue;
            // K is the change of slope at sample i along the line at ideal depth; the a and b
            // terms add what X and Y do to it. With smooth at 2 the limit s is 0.01, so a slope of
            // 0.02 may go on as anything from 0.01 to 0.03.
            const double a = 1 / d1, b = 1 / d2, s = 0.02 / r.smooth;
            const double K =
                ((h[i + 1] - D) / d2 - (h[i] - D) / d2) - ((h[i] - D) / d1 - (h[i - 1] - D) / d1);
            const char* terms =
                " %.6f + %fX%d - %fY%d - %fX%d + %fY%d - %fX%d + %fY%d + %fX%d - %fY%d %s %f";
            Row(out, terms, K, b, i + 1, b, i + 1, b, i, b, i, a, i, a, i, a, i - 1, a, i - 1,
                ">=", -s);
            Row(out, terms, K, b, i + 1, b, i + 1, b, i, b, i, a, i, a, i, a, i - 1, a, i - 1,
                "<=", s);
        }
    return out;
}

void ApplyPipeGradeSolution(const std::vector<std::string>& names,
                            const std::vector<double>& values, const std::vector<double>& c,
                            const std::vector<double>& h, double D,
                            std::vector<double>& designChainages,
                            std::vector<double>& designHeights)
{
    designChainages.clear();
    designHeights.clear();
    const std::size_t n = std::min(c.size(), h.size());
    for (std::size_t j = 0; j < n; ++j) {
        designChainages.push_back(c[j]);
        designHeights.push_back(h[j] - D);
    }
    // Columns are matched by name, not position, so their order does not matter and O0 is passed
    // over. X12 = 0.3 raises node 12 by 0.3; a node whose columns are missing stays at the ideal
    // depth.
    for (std::size_t k = 0; k < names.size() && k < values.size(); ++k) {
        const std::string& name = names[k];
        if (name.size() < 2 || (name[0] != 'X' && name[0] != 'Y')) continue;
        const long at = std::strtol(name.c_str() + 1, nullptr, 10);
        if (at < 0 || static_cast<std::size_t>(at) >= designHeights.size()) continue;
        designHeights[static_cast<std::size_t>(at)] += name[0] == 'X' ? values[k] : -values[k];
    }
    // Nodes are dropped only now because the column numbers count samples without ground too.
    // Going from the back keeps the positions still to be visited valid.
    for (std::size_t j = designHeights.size(); j-- > 0;)
        if (IsNoValue(designHeights[j])) {
            designHeights.erase(designHeights.begin() + static_cast<std::ptrdiff_t>(j));
            designChainages.erase(designChainages.begin() + static_cast<std::ptrdiff_t>(j));
        }
}

PipeGradeRequest RequestFromPipe(CPipes& network, int index, bool relaxed)
{
    const CPipe& p = network.GetPipe(index);
    PipeGradeRequest r;
    r.natural = p.profileType == 0;
    r.step = p.nodeSpacing;
    r.minDepthOn = p.minDepthOn;
    r.minDepth = p.minDepth;
    r.idealDepth = p.idealDepth;
    r.maxDepthOn = p.maxDepthOn;
    r.maxDepth = p.maxDepth;
    r.minGradeOn = p.minGradeOn;
    r.minGrade = p.minGrade;
    r.maxGradeOn = p.maxGradeOn;
    r.maxGrade = p.maxGrade;
    r.outletOn = p.minHeightOn;
    r.outletHeight = p.minHeight;
    r.maxHeightOn = p.maxHeightOn;
    r.maxHeight = p.maxHeight;
    r.smoothOn = p.smoothOn;
    r.smooth = p.smooth;
    r.offsetOn = p.offsetOn;
    r.offset = p.offset;
    // A pipe that joins another leaves it at the parent's design height.
    std::string parent;
    const double outlet = network.GetOutletHeight(p, parent);
    if (Set(outlet)) {
        r.outletOn = true;
        r.outletHeight = outlet;
    }
    if (relaxed) {
        r.minDepthOn = r.maxDepthOn = false;
        r.minDepth = r.maxDepth = 0;
    }
    return r;
}

// ---- the design of a job's pipes ----------------------------------------------------

CPipeGradeDesign::CPipeGradeDesign(CBrantlowDoc& doc)
    : m_doc(doc), m_run(std::make_unique<core::CLpRun>())
{
}

// Defined here, where CLpRun is complete: the header only forward declares it, and unique_ptr
// needs the full type to delete it.
CPipeGradeDesign::~CPipeGradeDesign() = default;

CPipes* CPipeGradeDesign::Network() const
{
    return GetPipes(m_doc);
}

bool CPipeGradeDesign::IsRunning() const
{
    return m_polling;
}

CPipeGradeDesign::Start CPipeGradeDesign::OptimiseGrades(const PipeGradeRequest& request)
{
    if (std::fabs(request.step) < 0.001) return Start::NoModel;
    CPipes* network = Network();
    CPipe* pipe = network ? network->GetCurrent() : nullptr;
    if (!pipe || !request.natural || pipe->naturalChainages.empty() || pipe->naturalHeights.empty())
        return Start::NoModel;
    if (pipe->locked) return Start::Locked;
    // Has to come before m_depth, m_c and m_h are overwritten: TakeResults applies the answer of
    // the running model to those members, and new samples under it would move the wrong nodes.
    if (m_polling || !m_idle) return Start::Busy;

    m_depth = request.idealDepth;
    SampleGradeProfile(*pipe, request.step, m_c, m_h);
    // A pipe with no ground under any sample has nothing to follow.
    if (std::none_of(m_h.begin(), m_h.end(), Ground)) return Start::NoModel;
    m_model = WritePipeGradeModel(request, m_c, m_h);
    std::string error;
    const std::string path = core::WriteModelFile(m_doc.GetJobName(), ".lpx", m_model, &error);
    if (path.empty()) {
        platform::CurrentPrompt().Message(error);
        return Start::WriteFailed;
    }
    m_runPipe = pipe;
    m_runSerial = pipe->serial;
    // A run that did not start does not reach Finish in TakeResults, so the file just written is
    // removed here.
    if (!m_run->Start(path, this)) {
        core::RemoveModelFile(path);
        return Start::Busy;
    }
    m_idle = false;
    m_polling = true;
    return Start::Started;
}

// The order puts a beat between two runs of a batch. TakeResults only asks for idleness, so
// BatchStep in the same beat still finds m_idle false; the next beat sets it first, and BatchStep
// can then start another pipe.
void CPipeGradeDesign::Tick()
{
    if (m_idlePending) {  // timer 2
        m_idlePending = false;
        m_idle = true;
    }
    if (m_polling) TakeResults();  // timer 1
    if (m_batch) BatchStep();      // timer 3
}

void CPipeGradeDesign::TakeResults()
{
    const core::LpRunEnd end = m_run->Poll();
    if (end == core::LpRunEnd::Going) return;
    m_polling = false;

    // The pipe that was run, if it is still in the network.
    CPipe* pipe = nullptr;
    // The stored pointer is compared but not followed, as the pipe may have been deleted during
    // the run. The serial tells apart a new pipe that was given the same address.
    if (CPipes* network = Network())
        for (const auto& p : network->pipes)
            if (p.get() == m_runPipe && p->serial == m_runSerial) pipe = p.get();

    if (end == core::LpRunEnd::Solved) {
        if (pipe && Apply(*pipe)) ++m_solvedCount;
    } else if (end == core::LpRunEnd::ReadFailed) {
        // Nothing was solved: the pipe keeps its design.
        if (!m_batch) platform::CurrentPrompt().Message(m_run->Error());
        ++m_failedCount;
    } else if (pipe) {
        // Limits that cannot be met together: the design the pipe had stays,
        // marked not solved.
        pipe->SetSolved(false);
        ++m_failedCount;
        if (!m_batch) platform::CurrentPrompt().Message(kMsgNoOptimalSolution);
    }
    m_run->ClearColumns();
    m_run->Finish();  // the model and its file go
    m_runPipe = nullptr;
    if (m_hooks.repaint) m_hooks.repaint();
    m_idlePending = true;
}

bool CPipeGradeDesign::Apply(CPipe& pipe)
{
    // OptimiseGrades checked this at the start, but the pipe may have been locked while the solver
    // worked.
    if (pipe.locked) return false;
    ApplyPipeGradeSolution(m_run->ColumnNames(), m_run->ColumnValues(), m_c, m_h, m_depth,
                           pipe.designChainages, pipe.designHeights);
    pipe.SetSolved(m_sweep != 2);
    return true;
}

void CPipeGradeDesign::RecalculateAll()
{
    CPipes* network = Network();
    if (!network) return;
    for (const auto& p : network->pipes) p->SetSelected(false);
    network->UpdateParentNames();
    m_batch = true;
    m_index = -1;
    m_pass = 0;
    m_sweep = 1;
    m_solvedCount = m_failedCount = 0;
    // With a run still going the flag is left alone, so the first pipe of the batch waits until
    // those results are taken.
    if (!m_polling) m_idle = true;
}

void CPipeGradeDesign::Stop()
{
    m_batch = false;
    // Polling goes on after the cancel, so Tick still collects the end of the run and frees the
    // hand-over.
    if (m_polling) m_run->Cancel();
}

void CPipeGradeDesign::BatchStep()
{
    CPipes* network = Network();
    const int count = network ? network->GetPipeCount() : 0;
    if (count == 0) {
        m_batch = false;
        return;
    }
    if (!m_idle) return;
    // Pipes of another kind than the pass are passed over in the same beat.
    for (;;) {
        ++m_index;
        if (m_index >= count) {
            // The passes go 0, 1, 2 in sweep 1. For sweep 2 the pass is set to 0 and turned into 1
            // just below, so mains are not tried again.
            if (m_pass == 2) {
                if (m_sweep != 1) {
                    m_batch = false;
                    return;
                }
                m_sweep = 2;
                m_pass = 0;
            }
            m_pass = m_pass == 0 ? 1 : 2;
            m_index = 0;
        }
        CPipe* p = &network->GetPipe(m_index);
        // A solved pipe leads to a search for the next unsolved one of this pass. When there is
        // none, the index is put at the end, and the next beat opens the next pass or ends the
        // batch.
        if (m_sweep == 2 && p->IsSolved()) {
            int next = -1;
            for (int j = m_index + 1; j < count && next < 0; ++j) {
                const CPipe& q = network->GetPipe(j);
                if (PassOf(q.kind) == m_pass && !q.IsSolved()) next = j;
            }
            if (next < 0) {
                m_index = count;
                return;
            }
            m_index = next;
            p = &network->GetPipe(m_index);
        }
        if (PassOf(p->kind) != m_pass) continue;

        network->currentIndex = m_index;
        p->SetSelected(true);
        if (network->GetView())
            network->RecalculateSelected();
        else
            p->Recalculate(m_doc);
        if (m_hooks.repaint) m_hooks.repaint();
        if (m_hooks.loadPane) m_hooks.loadPane(m_index);
        const PipeGradeRequest request = m_hooks.batchRequest
                                             ? m_hooks.batchRequest(m_index, m_sweep == 2)
                                             : RequestFromPipe(*network, m_index, m_sweep == 2);
        // The answer is not needed: when no run starts, for example on a locked pipe, m_idle stays
        // true and the next beat goes on to the next pipe.
        OptimiseGrades(request);
        p->SetSelected(false);
        return;
    }
}

}  // namespace pipes
