// Shared pieces of the Topcon AG3 tests: a job with its surface parts, the
// hand-made fixtures of tests/data/topcon, and lookups of what an import
// left in the job.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "import/BinaryReader.h"
#include "import/TopconAG3Import.h"
#include "platform/Progress.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceForming.h"
#include "tests/support/SurfaceJobTest.h"

namespace ag3test {

// Runs AG3 bytes through the importer into a job and reads the outcome back from the document.
// ImportFixture chains the path, file and import helpers on the test's own m_doc, while Import
// takes whichever document and bytes a test hands it. The lookups are static and see only the
// document passed in, so they are called after an import.
inline std::string Fixture(const std::string& name)
{
    return std::string(BRANTLOW_TEST_DATA) + "/topcon/" + name;
}

inline std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces make the end-of-stream iterator; a file that can't be opened gives an empty
    // vector, not an error.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class AG3JobTest : public jobtest::SurfaceJobTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base only returns from the base, so this stops here before
        // m_prompt is used.
        ASSERT_NO_FATAL_FAILURE(jobtest::SurfaceJobTest::SetUp());
        m_prompt->Clear();  // the job's creation
    }
    import::ImportSummary Import(CBrantlowDoc& doc, const std::vector<std::uint8_t>& bytes,
                                 import::AG3Result* result = nullptr) {
        return import::ImportAG3Bytes(doc, bytes, "test.ag3", *m_prompt, m_progress, result);
} import::ImportSummary ImportFixture(const std::string& name, import::AG3Result* result = nullptr)
{
    const auto bytes = FileBytes(Fixture(name));
    // Not fatal: the import below still runs, on empty bytes.
    EXPECT_FALSE(bytes.empty()) << name << ": run tests/data/topcon/make_ag3_fixtures.py";
    return Import(*m_doc, bytes, result);
}

static std::int32_t Record(CBrantlowDoc& doc, std::int32_t number)
{
    return doc.m_points.FindPoint(number, false);
}

static int SurfacesOfKind(CBrantlowDoc& doc, int kind)
{
    int n = 0;
    CSurfaceParamsList* list = surface::GetSurfaceList(doc);
    // A null list counts as 0; each match adds 1, so kinds 1, 2, 1 give 2 for kind 1.
    for (int i = 0; list && i < list->GetCount(); ++i) n += list->PeekAt(i)->GetKind() == kind;
    return n;
}
// The live triangles of the first surface of the kind, by corner numbers.
static std::vector<std::vector<std::int32_t>> Triangles(CBrantlowDoc& doc, int kindNumber)
{
    const auto kind = static_cast<surface::SurfaceKind>(kindNumber);
    std::vector<std::vector<std::int32_t>> out;
    CSurfaceParams* s = surface::FirstSurfaceOfKind(surface::GetSurfaceList(doc), kind);
    // A missing surface and one with no live triangles both give an empty result.
    if (!s) return out;
    FormTri* model = surface::GetWorkingModel(doc);
    // Replaces what the document's working model held.
    surface::ReloadSurfaceIntoModel(*model, s->GetNumber(), kind);
    for (int t = 0; t < model->GetTriangleCount(); ++t) {
        // Deleted triangles still occupy indexes below the count.
        if (model->IsDeleted(t)) continue;
        out.push_back({model->GetP0(t), model->GetP1(t), model->GetP2(t)});
    }
    return out;
}

platform::NullProgress m_progress;
};  // namespace ag3test

}  // namespace ag3test
