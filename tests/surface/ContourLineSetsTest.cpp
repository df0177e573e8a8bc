// The contour lines of whole surfaces, kept as they were: each surface is
// contoured and its stream "contour1" reduced to a set of lines
// (tests/support/ContourLineSet.h) whose hash is the one the contouring gave
// when these surfaces were first pinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "surface/Contours.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/ContourLineSet.h"
#include "tests/support/SurfaceTestJob.h"

namespace {

using contourlines::LineSet;
using contourlines::ReadLineSet;

// The name picks the branch in MakeSurface and is also the test's name. The hash is compared last,
// after the two ways of contouring have been compared with each other.
struct SurfaceCase {
    const char* name;
    const char* hash;
};

class ContourLineSets : public SurfaceTestJob, public ::testing::WithParamInterface<SurfaceCase> {
protected:
    void SetUp() override
    {
        SurfaceTestJob::SetUp();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        Bind(m_model);
        // m_contours is given the addresses of m_model, m_points and m_list here, so the list can
        // still be empty now and be filled below.
        m_contours.SetModel(&m_model);
        m_contours.SetDocument(nullptr, &m_points);
        m_contours.SetStorage(m_surface.get(), "", m_folder, "job", &m_list);
        m_contours.SetSurfaceNumber(1);
        auto s = std::make_unique<CSurfaceParams>();
        s->SetNumber(1);
        // The range is far wider than the made-up heights, which lie near 50 and 80, so it cuts no
        // level off them.
        s->AddContourSet(0.1, "minor", -1000, 1000, true);
        s->AddContourSet(1.0, "major", -1000, 1000, true);
        ASSERT_TRUE(m_list.Add(std::move(s)));
    }
    void TearDown() override
    {
        platform::SetCurrentSettings(nullptr);
        SurfaceTestJob::TearDown();
    }

    // An ASSERT leaves only the function it stands in, so a caller that has more to do after Form
    // must wrap the call in ASSERT_NO_FATAL_FAILURE, or it runs on with a model that failed.
    void Form()
    {
        Index();
        FormSurfaceParams s = Everything();
        ASSERT_EQ(m_model.FormModel(nullptr, s), 1);
        ASSERT_GT(m_model.GetTriangleCount(), 0);
    }

    void LoadSampleField()
    {
        std::ifstream csv(std::string(BRANTLOW_TEST_DATA) + "/../../samples/field.csv");
        ASSERT_TRUE(csv) << "samples/field.csv";
        std::string line;
        while (std::getline(csv, line)) {
            int number = 0;
            double x = 0, y = 0, h = 0;
            // %15s stores at most 15 characters and the closing zero, which just fills the 16
            // bytes. Change both numbers together.
            char code[16] = {};
            // A line that does not give all five fields is passed over. One that starts with a
            // word, as a heading does, converts nothing and sscanf returns 0.
            if (std::sscanf(line.c_str(), "%d,%lf,%lf,%lf,%15s", &number, &x, &y, &h, code) != 5)
                continue;
            Add(number, x, y, static_cast<float>(h), 1e15f, code);
        }
        ASSERT_NO_FATAL_FAILURE(Form());
    }

    // Takes out the triangles with a corner inside any of the discs.
    void CutHoles(const std::vector<std::array<double, 3>>& discs)
    {
        // Triangles are addressed by index while some are being deleted, so the loop counts on the
        // others keeping their numbers.
        for (int s = 0; s < m_model.GetTriangleCount(); ++s) {
            if (m_model.IsDeleted(s)) continue;
            double x[3], y[3];
            m_model.GetTriangleCoordinates(s, x[0], y[0], x[1], y[1], x[2], y[2]);
            bool inside = false;
            for (const auto& d : discs)
                for (int k = 0; k < 3; ++k)
                    inside = inside || std::hypot(x[k] - d[0], y[k] - d[1]) < d[2];
            if (inside) m_model.DeleteTriangle(s);
        }
    }

    // A name that matches no branch forms no triangles, and the contouring that follows then
    // fails. A new case needs a branch here as well as an entry in the list at the end.
    void MakeSurface(const std::string& name)
    {
        if (name == "SampleField") {
            LoadSampleField();
        } else if (name == "SampleFieldWithHoles") {
            ASSERT_NO_FATAL_FAILURE(LoadSampleField());
            // Holes inside, and bites out of its edges.
            CutHoles({{401500, 6123600, 25},
                      {401560, 6123700, 8},
                      {401620, 6123640, 40},
                      {401251, 6123404, 30},
                      {401900, 6123800, 60}});
        } else if (name == "TerracedLattice") {
            // Heights in whole steps of half a contour interval: corners,
            // sides and whole triangles lying on the levels, ridges and
            // saddles at the corners.
            int n = 0;
            for (int i = 0; i < 90; ++i)
                for (int j = 0; j < 90; ++j) {
                    const double h = 50 + 0.8 * std::sin(i / 7.0) * std::cos(j / 9.0) + 0.01 * i;
                    // Rounds to 0.05, half the minor interval: 50.37 * 20 = 1007.4 becomes 1007,
                    // which gives 50.35. The shift of 0, 0.1 or 0.2 in Y keeps neighbouring
                    // columns from forming exact squares.
                    Add(++n, i * 2.0, j * 2.0 + (i % 3) * 0.1,
                        static_cast<float>(std::round(h * 20) / 20));
                }
            Form();
        } else if (name == "RoughSurvey") {
            // Scattered points with heights to the millimetre and steep bumps.
            std::mt19937 rng(11);
            // The pinned hash rests on the exact draws: x, then y, then the noise for each point.
            // Another seed, order or count gives another surface. The standard fixes the
            // generator's sequence but leaves the distributions' method to the library.
            std::uniform_real_distribution<double> coord(0, 300);
            std::normal_distribution<double> noise(0, 0.05);
            for (int n = 1; n <= 20000; ++n) {
                const double x = coord(rng), y = coord(rng);
                const double h =
                    80 + 0.01 * x + 2 * std::sin(x / 13) * std::sin(y / 11) + noise(rng);
                Add(n, x, y, static_cast<float>(std::round(h * 1000) / 1000));
            }
            Form();
        }
    }

    // Contours the surface through the cuts file.
    bool ContourThroughTheCutsFile()
    {
        // Forming reports success as -1 and building as 0. The && keeps the second step from
        // running on a cuts file that was not formed.
        return m_contours.FormContours(nullptr) == -1 &&
               BuildContoursFromCuts(nullptr, nullptr, m_surface.get(), "", m_folder, "job",
                                     &m_list, 1) == 0;
    }

    // Contours the surface as the surface commands do: traced in memory.
    bool Contour()
    {
        CContourCuts cuts;
        return m_contours.CutContours(nullptr, nullptr, cuts) == -1 &&
               m_contours.WriteContourLines(cuts, &m_list) == 0;
    }

    // m_contours points at the two members above it. Being declared last it is destroyed first, so
    // it does not outlive them.
    FormTri m_model;
    CSurfaceParamsList m_list;
    CContours m_contours;
};

TEST_P(ContourLineSets, StayAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(MakeSurface(GetParam().name));
    ASSERT_TRUE(ContourThroughTheCutsFile());
    const LineSet joined = ReadLineSet(*m_surface, 1);
    // The first stream is removed so that the second read cannot find the old lines and agree with
    // them when Contour has written nothing.
    ASSERT_TRUE(m_surface->DestroyElement(CContours::StreamName(1)) ==
                platform::StorageError::None);

    ASSERT_TRUE(Contour());
    EXPECT_FALSE(std::filesystem::exists(m_contours.GetCutsFilePath()));
    const LineSet set = ReadLineSet(*m_surface, 1);
    // Comparing the two ways first tells a difference between them from a change common to both,
    // which only the pinned hash shows.
    EXPECT_EQ(set.Hash(), joined.Hash());
    ASSERT_TRUE(set.whole);
    EXPECT_TRUE(set.ordered);
    EXPECT_GT(set.lines.size(), 0u);
    // Printed before the last check, so the new hash and the counts are at hand when the pinned
    // one no longer fits.
    std::printf("%s: %zu lines (%zu rings), %zu points, hash %s\n", GetParam().name,
                set.lines.size(), set.rings, set.points, set.Hash().c_str());
    EXPECT_EQ(set.Hash(), GetParam().hash);
}

// The last argument turns each name into part of the test's name. GoogleTest takes only letters,
// digits and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Surfaces, ContourLineSets,
                         ::testing::Values(SurfaceCase{"SampleField", "11e0864d2b57a21c"},
                                           SurfaceCase{"SampleFieldWithHoles", "22a07cfab62c6c62"},
                                           SurfaceCase{"TerracedLattice", "57e4ff2705fd3a88"},
                                           SurfaceCase{"RoughSurvey", "b086e63ea61b0fb4"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
