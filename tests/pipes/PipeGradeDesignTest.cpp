// The grade design of pipes: the samples, the model text, the run through
// lp_solve and where its results go, and Recalculate All over a network.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "pipes/PipeGradeDesign.h"
#include "tests/support/PipeGradeNetwork.h"
#include "tests/pipes/PipeNetworkTestSupport.h"

using pipes::CPipe;
using pipes::CPipeGradeDesign;
using pipes::kNoValue;
using pipes::PipeGradeRequest;
using V = std::vector<double>;

namespace {

// Joins the rows with a CRLF after each one, the last included. The model text is compared byte
// for byte, so a row that ends in a bare line feed or lacks its ending fails the test.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string out;
    for (const char* l : lines) out += std::string(l) + "\r\n";
    return out;
}

// Beats the design's timer until it has nothing left to do.
void RunToEnd(CPipeGradeDesign& design)
{
    // The three conditions are asked together: a batch can be waiting with no run in work, as the
    // last test shows, and a design that is merely not running may still have results to take. The
    // sleep gives the solver time only while a run is in work. The bound on the beats turns a hang
    // into a failure, but FAIL leaves just this function, so the caller's checks still run
    // afterwards.
    for (int beat = 0; beat < 200000; ++beat) {
        if (!design.IsRunning() && design.IsIdle() && !design.IsBatch()) return;
        design.Tick();
        if (design.IsRunning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    FAIL() << "the design never ended";
}

// A request with just the step and the ideal depth set. All the limits keep their default of off,
// so the model is the objective row alone and a test switches on what it wants to see.
PipeGradeRequest Plain(double depth)
{
    PipeGradeRequest r;
    r.step = 10;
    r.idealDepth = depth;
    return r;
}

// ---- the model text ------------------------------------------------------------------

TEST(PipeGradeModel, RowsInTheirOrderAndFormats)
{
    // With an ideal depth of 1 the line aimed at is 9, 9.5, 9.2. Xi lifts node i off that line and
    // Yi lowers it, so the height is ground - ideal + X - Y and the depth is ideal - X + Y. The
    // objective adds up both, which keeps the pipe as near the ideal depth as the rows allow.
    const V c{0, 10, 20}, h{10, 10.5, 10.2};
    PipeGradeRequest r = Plain(1.0);
    EXPECT_EQ(pipes::WritePipeGradeModel(r, c, h), Lines({"min:   X0 + Y0 + X1 + Y1 + X2 + Y2;"}));

    // Min grade 2 and max grade 1: the rows take 1 as the lower bound.
    r.minGradeOn = r.maxGradeOn = true;
    // Grades are in percent and the rows in height: over a step of 10, 1 % becomes 0.1 and 2 %
    // becomes 0.2. The constant in each row is the rise of the ground, 10.5 - 10 = 0.5 and then
    // 10.2 - 10.5 = -0.3.
    r.minGrade = 2;
    r.maxGrade = 1;
    r.minDepthOn = true;
    r.minDepth = 0.6;
    r.maxDepthOn = true;
    r.maxDepth = kNoValue;  // not set: no rows
    // With the offset on as well, the outlet row gets O0, which is the first node's height above
    // the outlet height. lp_solve takes variables as non-negative unless told otherwise, so O0 <=
    // 0.3 lets the first node lie from 9.25 to 9.55.
    r.outletOn = true;
    r.outletHeight = 9.25;
    r.maxHeightOn = true;
    r.maxHeight = 9.8;
    r.offsetOn = true;
    r.offset = 0.3;
    r.smoothOn = true;
    r.smooth = 20;
    EXPECT_EQ(pipes::WritePipeGradeModel(r, c, h),
              Lines({
                  "min:   X0 + Y0 + X1 + Y1 + X2 + Y2;",
                  " 0.500000 + X1 - X0 + Y0 - Y1 >= 0.100000;",
                  " 0.500000 + X1 - X0 + Y0 - Y1 <= 0.200000;",
                  " -0.300000 + X2 - X1 + Y1 - Y2 >= 0.100000;",
                  " -0.300000 + X2 - X1 + Y1 - Y2 <= 0.200000;",
                  " 1.000000 - X0 + Y0 >= 0.600000;",
                  " 1.000000 - X1 + Y1 >= 0.600000;",
                  " 1.000000 - X2 + Y2 >= 0.600000;",
                  " 9.000000 - O0 + X0 - Y0 = 9.250000;",
                  " 9.000000 + X0 - Y0 <= 9.800000;",
                  " 9.500000 + X1 - Y1 <= 9.800000;",
                  " 9.200000 + X2 - Y2 <= 9.800000;",
                  "O0 <= 0.300000;",
                  // K = (-0.3 / 10) - (0.5 / 10); the change of grade within 0.02 / 20.
                  " -0.080000 + 0.100000X2 - 0.100000Y2 - 0.100000X1 + 0.100000Y1 - 0.100000X1 "
                  "+ 0.100000Y1 + 0.100000X0 - 0.100000Y0 >= -0.001000;",
                  " -0.080000 + 0.100000X2 - 0.100000Y2 - 0.100000X1 + 0.100000Y1 - 0.100000X1 "
                  "+ 0.100000Y1 + 0.100000X0 - 0.100000Y0 <= 0.001000;",
              }));

    // The outlet alone has no O0; smoothing of 1 or less writes nothing.
    PipeGradeRequest o = Plain(1.0);
    o.outletOn = true;
    o.outletHeight = 9.25;
    o.smoothOn = true;
    o.smooth = 1.0;
    EXPECT_EQ(pipes::WritePipeGradeModel(o, c, h),
              Lines({"min:   X0 + Y0 + X1 + Y1 + X2 + Y2;", " 9.000000 + X0 - Y0 = 9.250000;"}));
    // The offset alone still bounds O0.
    PipeGradeRequest f = Plain(1.0);
    f.offsetOn = true;
    f.offset = 0.5;
    EXPECT_EQ(pipes::WritePipeGradeModel(f, c, h),
              Lines({"min:   X0 + Y0 + X1 + Y1 + X2 + Y2;", "O0 <= 0.500000;"}));
}

TEST(PipeGradeModel, GradesTheWrongWayRoundAreSwappedWhicheverIsOn)
{
    // One segment rising 0.5 over 10: a bound that is on takes the smaller
    // (or larger) of the two values typed, the other's tick left as it was.
    const V c{0, 10}, h{10, 10.5};
    // One row of the table: the two ticks, the two grades as typed and the text expected after the
    // objective. The rows carry their own CRLF because they are appended to what Lines returns.
    struct Case {
        bool minOn, maxOn;
        double minGrade, maxGrade;
        const char* rows;
    };
    // In the first case only the minimum is on, with 2 typed for it and 1 for the maximum: the row
    // takes the smaller, 1 % of 10 = 0.1. Typed the right way round, the same tick gives the same
    // row, so a value counts even when its own tick is off.
    const Case cases[] = {
        {true, false, 2, 1, " 0.500000 + X1 - X0 + Y0 - Y1 >= 0.100000;\r\n"},
        {false, true, 2, 1, " 0.500000 + X1 - X0 + Y0 - Y1 <= 0.200000;\r\n"},
        {true, true, 2, 1,
         " 0.500000 + X1 - X0 + Y0 - Y1 >= 0.100000;\r\n"
         " 0.500000 + X1 - X0 + Y0 - Y1 <= 0.200000;\r\n"},
        {true, false, 1, 2, " 0.500000 + X1 - X0 + Y0 - Y1 >= 0.100000;\r\n"},
        {false, true, 1, 2, " 0.500000 + X1 - X0 + Y0 - Y1 <= 0.200000;\r\n"},
        {false, false, 2, 1, ""},
    };
    for (const Case& k : cases) {
        PipeGradeRequest r = Plain(1.0);
        r.minGradeOn = k.minOn;
        r.maxGradeOn = k.maxOn;
        r.minGrade = k.minGrade;
        r.maxGrade = k.maxGrade;
        EXPECT_EQ(pipes::WritePipeGradeModel(r, c, h),
                  Lines({"min:   X0 + Y0 + X1 + Y1;"}) + k.rows)
            << k.minOn << k.maxOn << " " << k.minGrade << " " << k.maxGrade;
    }
}

TEST(PipeGradeModel, ASampleWithoutGroundHasNoRowsAndNoNode)
{
    // Sample 1 has no ground. The grade rows 0-1 and 1-2 need it and go, leaving 2-3 with 0.5 % of
    // 10 = 0.05. Smoothing takes three samples in a row, and both triples here include sample 1,
    // so it writes nothing though it is on. The numbering does not close up: X1 and Y1 stay in the
    // objective.
    const V c{0, 10, 20, 30}, h{10, kNoValue, 10.2, 10.4};
    PipeGradeRequest r = Plain(1.0);
    r.minGradeOn = true;
    r.minGrade = 0.5;
    r.minDepthOn = true;
    r.minDepth = 0.5;
    r.smoothOn = true;
    r.smooth = 5;
    EXPECT_EQ(pipes::WritePipeGradeModel(r, c, h),
              Lines({
                  "min:   X0 + Y0 + X1 + Y1 + X2 + Y2 + X3 + Y3;",
                  " 0.200000 + X3 - X2 + Y2 - Y3 >= 0.050000;",
                  " 1.000000 - X0 + Y0 >= 0.500000;",
                  " 1.000000 - X2 + Y2 >= 0.500000;",
                  " 1.000000 - X3 + Y3 >= 0.500000;",
              }));
    V dc, dh;
    // Values are matched to samples by name. Node 0 is 10 - 1 + 0.25 = 9.25, node 2 is 10.2 - 1 -
    // 0.5 = 8.7 and node 3 is 10.4 - 1 = 9.4. O0 is no node and X9 has no sample, so their 7 and 1
    // must change nothing.
    pipes::ApplyPipeGradeSolution({"X0", "Y0", "X1", "Y1", "X2", "Y2", "X3", "Y3", "O0", "X9"},
                                  {0.25, 0, 0, 0, 0, 0.5, 0, 0, 7, 1}, c, h, 1.0, dc, dh);
    pipetest::ExpectNear(dc, {0, 20, 30});
    pipetest::ExpectNear(dh, {9.25, 8.7, 9.4});
}

TEST(PipeGradeModel, SamplesEveryStepBetweenTheEnds)
{
    // The ground rises 0.1 per unit, so the sample at 20 reads 12. The last interval is just 5
    // long, because the end of the profile is added whatever the step.
    CPipe p = pipetest::Line({0, 25}, {0, 0});
    p.naturalChainages = {0, 25};
    p.naturalHeights = {10, 12.5};
    V c, h;
    pipes::SampleGradeProfile(p, 10, c, h);
    pipetest::ExpectNear(c, {0, 10, 20, 25});
    pipetest::ExpectNear(h, {10, 11, 12, 12.5});
    // A profile shorter than the step: its two ends.
    pipes::SampleGradeProfile(p, 30, c, h);
    pipetest::ExpectNear(c, {0, 25});
    // A step this small yields no samples, and the outputs are emptied rather than left with the
    // two ends of the call before. An empty profile is what makes a run answer NoModel further
    // down.
    pipes::SampleGradeProfile(p, 0.0005, c, h);
    EXPECT_TRUE(c.empty());
}

// ---- runs --------------------------------------------------------------------------

class PipeGradeRun : public pipetest::PipeNetworkTest {
protected:
    void SetUp() override
    {
        PipeNetworkTest::SetUp();
        m_prompt->Clear();  // the new job's question
    }
    // The ground rises 0.4 % over the first half and 1.6 % over the second. The design heights 1
    // and 2 lie far below it, so a test can tell at once whether a run has written to the pipe.
    CPipe& Ramp(const std::string& name)
    {
        CPipe& p = Put(name, CPipe::kMain, {0, 100}, {0, 0});
        p.naturalChainages = {0, 50, 100};
        p.naturalHeights = {10, 10.2, 11};
        p.designChainages = {0, 100};
        p.designHeights = {1, 2};  // a design of the user's
        return p;
    }
    // A depth band and a least grade of 0.1 %. Passing a minimum depth above the maximum, as in
    // Banded(3, 1), gives a model that no node can satisfy, which is how the tests force a failed
    // run.
    PipeGradeRequest Banded(double minDepth, double maxDepth)
    {
        PipeGradeRequest r = Plain(1.0);
        r.minDepthOn = r.maxDepthOn = true;
        r.minDepth = minDepth;
        r.maxDepth = maxDepth;
        r.minGradeOn = true;
        r.minGrade = 0.1;
        return r;
    }
};

TEST_F(PipeGradeRun, NothingToDesignStartsNoRun)
{
    // Each refusal is provoked in turn: no pipe, a step too small to sample, the design profile
    // chosen instead of the natural one, and a locked pipe. Afterwards the design must be idle
    // with the user's heights untouched, so a refused request leaves nothing to clean up.
    CPipeGradeDesign design(*m_doc);
    EXPECT_EQ(design.OptimiseGrades(Plain(1)), CPipeGradeDesign::Start::NoModel);  // no pipe
    CPipe& p = Ramp("a");
    Network().currentIndex = 0;
    PipeGradeRequest r = Plain(1);
    r.step = 0.0005;
    EXPECT_EQ(design.OptimiseGrades(r), CPipeGradeDesign::Start::NoModel);
    r = Plain(1);
    r.natural = false;  // "Design"
    EXPECT_EQ(design.OptimiseGrades(r), CPipeGradeDesign::Start::NoModel);
    p.locked = true;
    EXPECT_EQ(design.OptimiseGrades(Plain(1)), CPipeGradeDesign::Start::Locked);
    EXPECT_FALSE(design.IsRunning());
    EXPECT_TRUE(design.IsIdle());
    EXPECT_EQ(p.designHeights, (V{1, 2}));
}

TEST_F(PipeGradeRun, LimitsThatCannotBeMetAreToldAndLeaveThePipeAsItWas)
{
    CPipe& p = Ramp("a");
    // Set beforehand so that the check for false after the run proves that the failure cleared the
    // flag, while the design itself stays.
    p.solved = true;
    Network().currentIndex = 0;
    CPipeGradeDesign design(*m_doc);
    ASSERT_EQ(design.OptimiseGrades(Banded(3, 1)), CPipeGradeDesign::Start::Started);
    RunToEnd(design);
    EXPECT_EQ(p.designChainages, (V{0, 100}));
    EXPECT_EQ(p.designHeights, (V{1, 2}));
    EXPECT_FALSE(p.solved);
    EXPECT_EQ(m_prompt->Texts(), std::vector<std::string>{"no optimal solution"});
    EXPECT_EQ(design.FailedCount(), 1);
}

TEST_F(PipeGradeRun, TheResultsGoToThePipeThatWasRun)
{
    // The network holds its pipes through unique_ptr, so this reference stays good when the second
    // pipe is added. It would not survive the removal of the pipe itself.
    CPipe& a = Ramp("a");
    CPipe& b = Ramp("b");
    Network().currentIndex = 0;
    CPipeGradeDesign design(*m_doc);
    ASSERT_EQ(design.OptimiseGrades(Banded(0.5, 2)), CPipeGradeDesign::Start::Started);
    // A second request while the first is in work is refused.
    EXPECT_EQ(design.OptimiseGrades(Banded(0.5, 2)), CPipeGradeDesign::Start::Busy);
    Network().currentIndex = 1;  // the user picks another pipe meanwhile
    RunToEnd(design);
    EXPECT_TRUE(a.solved);
    pipetest::ExpectNear(a.designChainages, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    EXPECT_EQ(b.designHeights, (V{1, 2}));
    EXPECT_FALSE(b.solved);
    // Every node lies within the depth band and rises at least 0.1 %.
    for (std::size_t i = 0; i < a.designChainages.size(); ++i) {
        // Depth is ground less design height. The least rise between neighbours is 0.1 % of the
        // step of 10, or 0.01. The slack of 1e-6 allows for the model text, which carries six
        // decimals.
        const double depth = a.GetNaturalHeightAt(a.designChainages[i]) - a.designHeights[i];
        EXPECT_GE(depth, 0.5 - 1e-6);
        EXPECT_LE(depth, 2 + 1e-6);
        if (i) {
            EXPECT_GE(a.designHeights[i] - a.designHeights[i - 1], 0.01 - 1e-6);
        }
    }

    // A pipe deleted while its run is in work: the results are dropped.
    Network().currentIndex = 1;
    ASSERT_EQ(design.OptimiseGrades(Banded(0.5, 2)), CPipeGradeDesign::Start::Started);
    // The new pipe takes the index of the deleted one, so neither the index nor the number of
    // pipes gives the deletion away. Results stored by index alone would land in the newcomer.
    // From here on b refers to a pipe that is gone and must not be used.
    Network().pipes.erase(Network().pipes.begin() + 1);
    Network().pipes.push_back(std::make_unique<CPipe>());
    RunToEnd(design);
    EXPECT_TRUE(Network().pipes.back()->designHeights.empty());
    EXPECT_TRUE(m_prompt->Texts().empty());
}

// ---- a main and two laterals on the sample field, judged by lp_solve ----------------

struct SampledPipe {
    // One pipe as the model writer sees it: its request and the sampled chainages and ground
    // heights. The name is also the key in the fixture and part of the golden file's name, and it
    // must be a single word because the fixture is read by whitespace.
    std::string name;
    PipeGradeRequest request;
    V c, h;
};

std::string FixtureFolder()
{
    return std::string(BRANTLOW_TEST_DATA) + "/pipes/";
}

std::string Slurp(const std::string& path)
{
    // Binary mode keeps the CRLFs of the golden text as they are on any platform. A file that
    // cannot be opened gives an empty string, which then fails the comparison with the model.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The order of these fields is the file format of the request line. ReadSamples steps over 19
// numbers, so a field added or removed here has to be counted there too, or the samples after it
// are read out of place.
std::vector<double> RequestFields(const PipeGradeRequest& r)
{
    return {double(r.natural),
            r.step,
            double(r.minDepthOn),
            r.minDepth,
            r.idealDepth,
            double(r.maxDepthOn),
            r.maxDepth,
            double(r.minGradeOn),
            r.minGrade,
            double(r.maxGradeOn),
            r.maxGrade,
            double(r.outletOn),
            r.outletHeight,
            double(r.maxHeightOn),
            r.maxHeight,
            double(r.smoothOn),
            r.smooth,
            double(r.offsetOn),
            r.offset};
}

void WriteSamples(const std::vector<SampledPipe>& pipes)
{
    std::ofstream out(FixtureFolder() + "grade_samples.txt");
    char text[64];
    for (const SampledPipe& p : pipes) {
        out << "pipe " << p.name << "\nrequest";
        for (double v : RequestFields(p.request)) {
            // Seventeen significant digits bring a double back exactly when it is read, so the
            // model written from the fixture has the same digits as one written from the live
            // samples.
            std::snprintf(text, sizeof text, " %.17g", v);
            out << text;
        }
        out << "\n";
        for (std::size_t i = 0; i < p.c.size(); ++i) {
            std::snprintf(text, sizeof text, "%.17g %.17g\n", p.c[i], p.h[i]);
            out << text;
        }
        out << "end\n";
    }
}

std::map<std::string, SampledPipe> ReadSamples()
{
    std::map<std::string, SampledPipe> pipes;
    std::ifstream in(FixtureFolder() + "grade_samples.txt");
    std::string word;
    while (in >> word) {
        if (word != "pipe") break;
        // The second word read here is the "request" label. The numbers after it are stepped over
        // and the request in the result keeps its defaults, so callers must take the request from
        // their own list and only the samples from this map.
        SampledPipe p;
        in >> p.name >> word;
        for (int k = 0; k < 19; ++k) {
            double v = 0;
            in >> v;
            (void)v;  // the test's own requests are compared below
        }
        // The first item of each line is read as text because it may be the closing "end" instead
        // of a chainage; only then is it converted.
        while (in >> word && word != "end") {
            double h = 0;
            in >> h;
            p.c.push_back(std::stod(word));
            p.h.push_back(h);
        }
        pipes[p.name] = p;
    }
    return pipes;
}

// lp_solve's own answer: the values of the variables it prints.
std::map<std::string, double> SolveWithLpSolve(const std::string& path)
{
    // The map stays empty when lp_solve cannot be run or finds no solution, since no table of
    // variables is printed then. The caller has to check for that before looking up a name.
    std::map<std::string, double> values;
    FILE* f = ::popen(("lp_solve -S3 '" + path + "'").c_str(), "r");
    if (!f) return values;
    char line[512];
    bool inVariables = false;
    while (std::fgets(line, sizeof line, f)) {
        std::string s = line;
        if (s.find("Actual values of the variables") != std::string::npos) {
            inVariables = true;
            continue;
        }
        // The constraints table has the same shape of a name and a number, so reading on would add
        // its rows to the map as if they were variables.
        if (s.find("Actual values of the constraints") != std::string::npos) break;
        char name[64];
        double v = 0;
        if (inVariables && std::sscanf(line, "%63s %lf", name, &v) == 2) values[name] = v;
    }
    ::pclose(f);
    return values;
}

class PipeGradeField : public pipetest::PipeNetworkTest {
protected:
    void SetUp() override
    {
        PipeNetworkTest::SetUp();
        ASSERT_GE(pipetest::LoadSampleField(*m_doc), 0) << m_prompt->LastText();
        m_prompt->Clear();
    }
};

TEST_F(PipeGradeField, TheModelIsTheScriptsAndLpSolveGivesTheGradeLineApplied)
{
    pipes::CPipes& net = Network();
    net.AddPipe({401300, 401900}, {6123500, 6123500}, CPipe::kMain, false);
    net.AddPipe({401500, 401500}, {6123502, 6123800}, CPipe::kLateral, false);
    net.AddPipe({401700, 401700}, {6123502, 6123780}, CPipe::kLateral, false);
    ASSERT_EQ(net.GetPipeCount(), 3);

    // The main: the depth band, the grade band, an outlet height, smoothing.
    PipeGradeRequest main = Plain(1.2);
    main.minDepthOn = main.maxDepthOn = main.minGradeOn = main.maxGradeOn = true;
    main.minDepth = 0.9;
    main.maxDepth = 2.5;
    main.minGrade = 0.05;
    main.maxGrade = 2;
    main.outletOn = true;
    main.outletHeight = 109.8;
    main.smoothOn = true;
    main.smooth = 20;
    // The first lateral: grades given the wrong way round, an outlet that may
    // rise by 0.4, no max depth.
    PipeGradeRequest a = Plain(0.9);
    // The grades 3 and 0.02 are swapped into a band of 0.02 to 3 %, or 0.002 to 0.3 per step of
    // 10. The maximum depth is ticked but has no value, so it adds no rows. The outlet with its
    // offset allows the first node from 110.1 to 110.5.
    a.minDepthOn = a.minGradeOn = a.maxGradeOn = true;
    a.minDepth = 0.6;
    a.maxDepthOn = true;
    a.maxDepth = kNoValue;
    a.minGrade = 3;
    a.maxGrade = 0.02;
    a.outletOn = a.offsetOn = true;
    a.outletHeight = 110.1;
    a.offset = 0.4;
    // The second: a ceiling and no outlet, a smoothing figure too small to count.
    PipeGradeRequest b = Plain(0.8);
    b.minDepthOn = b.minGradeOn = b.maxHeightOn = b.smoothOn = true;
    b.minDepth = 0.5;
    b.minGrade = 0.02;
    b.maxHeight = 110.6;
    b.smooth = 1.0;
    const std::vector<std::pair<std::string, PipeGradeRequest>> requests{
        {"main", main}, {"lateral_a", a}, {"lateral_b", b}};

    std::vector<SampledPipe> sampled;
    for (int i = 0; i < 3; ++i) {
        SampledPipe s{requests[i].first, requests[i].second, {}, {}};
        pipes::SampleGradeProfile(net.GetPipe(i), 10, s.c, s.h);
        sampled.push_back(s);
    }
    // Only the samples are rewritten. The golden .lpx files come from the script, so after an
    // update they must be written again from the new samples, or the text comparison below fails.
    if (std::getenv("BRANTLOW_UPDATE_REFERENCES")) WriteSamples(sampled);
    const auto fixture = ReadSamples();
    ASSERT_EQ(fixture.size(), 3u) << "tests/data/pipes/grade_samples.txt";

    CPipeGradeDesign design(*m_doc);
    for (int i = 0; i < 3; ++i) {
        const SampledPipe& s = sampled[i];
        SCOPED_TRACE(s.name);
        // The samples are the fixture's, from which the script wrote the golden text.
        const SampledPipe& f = fixture.at(s.name);
        pipetest::ExpectNear(s.c, f.c, 1e-9);
        pipetest::ExpectNear(s.h, f.h, 1e-9);
        EXPECT_GT(s.c.size(), 25u);
        const std::string golden = FixtureFolder() + "grade_" + s.name + ".lpx";
        // The model is checked by two routes: here from the fixture's samples, and below through
        // LastModel from the samples the run takes itself. Both must equal the golden bytes, which
        // makes the two solutions comparable even where the optimum is not unique.
        EXPECT_EQ(pipes::WritePipeGradeModel(s.request, f.c, f.h), Slurp(golden));

        // lp_solve on the golden text, and the program's run of the pipe.
        const auto values = SolveWithLpSolve(golden);
        ASSERT_FALSE(values.empty()) << "lp_solve gave no solution for " << golden;
        net.currentIndex = i;
        ASSERT_EQ(design.OptimiseGrades(s.request), CPipeGradeDesign::Start::Started);
        EXPECT_EQ(design.LastModel(), Slurp(golden));
        RunToEnd(design);
        const CPipe& p = net.GetPipe(i);
        EXPECT_TRUE(p.solved);
        // Equal sizes mean that no sample was dropped for lack of ground, so node j of the design
        // is sample j, whose variables are Xj and Yj.
        ASSERT_EQ(p.designHeights.size(), s.c.size());
        for (std::size_t j = 0; j < s.c.size(); ++j) {
            const std::string k = std::to_string(j);
            // The height rebuilt from the solver's variables: the ground less the ideal depth,
            // lifted by X and lowered by Y. They are read from printed text with limited digits,
            // hence the wider tolerance of 1e-5.
            const double line =
                s.h[j] - s.request.idealDepth + values.at("X" + k) - values.at("Y" + k);
            EXPECT_NEAR(p.designChainages[j], s.c[j], 1e-12);
            EXPECT_NEAR(p.designHeights[j], line, 1e-5) << j;
        }
    }
    EXPECT_TRUE(m_prompt->Texts().empty());
}

// ---- Recalculate All -----------------------------------------------------------------

TEST_F(PipeGradeField, RecalculateAllOnAHundredPipesSolvesEveryPipe)
{
    pipes::CPipes& net = Network();
    pipetest::LayGradeNetwork(net, 100, 2);
    ASSERT_EQ(net.GetPipeCount(), 100);
    CPipeGradeDesign design(*m_doc);
    std::map<int, int> loads;
    // Only the second hook is given. It receives a pipe's index each time that pipe is taken up
    // for design, so the counts show whether a pipe was designed once, twice or not at all.
    design.SetHooks({{}, [&](int index) { ++loads[index]; }, {}});
    design.RecalculateAll();
    RunToEnd(design);
    EXPECT_EQ(design.SolvedCount(), 100);
    EXPECT_EQ(design.FailedCount(), 0);
    for (int i = 0; i < 100; ++i) {
        const CPipe& p = net.GetPipe(i);
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.solved);
        EXPECT_GT(p.designHeights.size(), 2u);
        EXPECT_FALSE(p.selected);
        EXPECT_EQ(loads[i], 1);
        if (i == 0) continue;
        // Each joined pipe leaves its parent at most 0.5 above the parent's
        // design there, and never below it.
        std::string parent;
        // The height comes from the parent's design as it stands after the whole batch. A pipe
        // designed before its parent would have been fitted to an older line and could fall
        // outside the 0.5 allowed.
        const double outlet = net.GetOutletHeight(p, parent);
        ASSERT_FALSE(pipes::IsNoValue(outlet));
        EXPECT_GE(p.designHeights.front(), outlet - 1e-6);
        EXPECT_LE(p.designHeights.front(), outlet + 0.5 + 1e-6);
    }
    EXPECT_TRUE(m_prompt->Texts().empty());
}

TEST_F(PipeGradeField, RecalculateAllDesignsTheFailedAgainWithoutDepthLimits)
{
    pipes::CPipes& net = Network();
    pipetest::LayGradeNetwork(net, 6, 1);
    // A lateral whose depth band is impossible, and a main whose band is too.
    net.GetPipe(3).minDepth = 3;
    net.GetPipe(3).maxDepth = 1;
    net.GetPipe(0).minDepth = 3;
    net.GetPipe(0).maxDepth = 1;
    // A copy, not a reference, since the pipe's own heights are what the batch might overwrite.
    const V mainDesign = net.GetPipe(0).designHeights;
    CPipeGradeDesign design(*m_doc);
    std::map<int, int> loads;
    design.SetHooks({{}, [&](int index) { ++loads[index]; }, {}});
    design.RecalculateAll();
    RunToEnd(design);
    // The main is designed once: it keeps what it had and is not solved.
    EXPECT_EQ(loads[0], 1);
    EXPECT_FALSE(net.GetPipe(0).solved);
    EXPECT_EQ(net.GetPipe(0).designHeights, mainDesign);
    // The lateral is designed twice; the relaxed design stays, not solved.
    EXPECT_EQ(loads[3], 2);
    EXPECT_FALSE(net.GetPipe(3).solved);
    EXPECT_GT(net.GetPipe(3).designHeights.size(), 2u);
    for (int i : {1, 2, 4, 5}) {
        EXPECT_EQ(loads[i], 1) << i;
        EXPECT_TRUE(net.GetPipe(i).solved) << i;
    }
    // Told nothing while it ran.
    EXPECT_TRUE(m_prompt->Texts().empty());
}

TEST_F(PipeGradeRun, APipeOfAnyKindWithItsDefaultsNeverRisesTowardsItsOutlet)
{
    // Ground that falls upstream between chainages 40 and 80: followed at the
    // ideal depth, the pipe there would rise towards the outlet.
    auto designed = [&](int kind, bool minGradeOn) {
        Network().pipes.clear();
        CPipe& p = Put("pipe", kind, {0, 120}, {0, 0});
        p.naturalChainages = {0, 40, 80, 120};
        p.naturalHeights = {10, 10.6, 10.3, 11};
        p.ApplyAllDefaults();
        // Must follow ApplyAllDefaults, which would otherwise set the tick again.
        if (!minGradeOn) p.minGradeOn = false;
        Network().currentIndex = 0;
        CPipeGradeDesign design(*m_doc);
        EXPECT_EQ(design.OptimiseGrades(pipes::RequestFromPipe(Network(), 0, false)),
                  CPipeGradeDesign::Start::Started);
        RunToEnd(design);
        EXPECT_TRUE(p.solved);
        double least = 1e9;
        for (std::size_t i = 0; i + 1 < p.designHeights.size(); ++i)
            least = std::min(least, (p.designHeights[i + 1] - p.designHeights[i]) /
                                        (p.designChainages[i + 1] - p.designChainages[i]));
        // With fewer than two nodes the least grade would stay at its huge starting value and pass
        // the lower bound below, so the number of nodes is checked as well.
        EXPECT_GT(p.designHeights.size(), 10u);
        return least * 100;
    };
    for (int kind : {CPipe::kMain, CPipe::kSubmain, CPipe::kLateral}) {
        EXPECT_GE(designed(kind, true), 0.03 - 1e-6) << kind;
        EXPECT_TRUE(m_prompt->Texts().empty()) << kind << ": " << m_prompt->LastText();
        // Without the tick the same pipe follows the ground and rises.
        EXPECT_LT(designed(kind, false), -0.5) << kind;
    }
}

TEST_F(PipeGradeRun, RecalculateAllWithNoPipesEndsAtOnce)
{
    CPipeGradeDesign design(*m_doc);
    // Even an empty batch counts as begun until the first beat finds nothing to do. Tick is called
    // once by hand, instead of RunToEnd, to show that a single beat is enough.
    design.RecalculateAll();
    EXPECT_TRUE(design.IsBatch());
    design.Tick();
    EXPECT_FALSE(design.IsBatch());
}

}  // namespace
