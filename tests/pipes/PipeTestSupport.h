// Shared pieces of the pipe tests: the stream fixtures the script writes
// (tests/data/pipes/make_pipe_streams.py) and pipes made from their vertices.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pipes/Pipe.h"
#include "tests/support/DocTestSupport.h"

namespace pipetest {

inline std::vector<std::uint8_t> Data(const std::string& name)
{
    // The std::string around the macro lets the pieces be joined with +, which two string literals
    // do not allow.
    return jobtest::ReadFileBytes(std::string(BRANTLOW_TEST_DATA) + "/pipes/" + name);
}

// The sizes are compared first so that want[i] stays in range. A mismatch leaves only this helper;
// the calling test runs on.
inline void ExpectNear(const std::vector<double>& got, const std::vector<double>& want,
                       double tolerance = 1e-9)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << i;
}

// Sets just the name and the vertices; the rest stays as in a new pipe, so the kind is submain. X
// and Y should be equally long, as nothing here checks it.
inline pipes::CPipe Line(std::vector<double> X, std::vector<double> Y,
                         const std::string& name = "p")
{
    pipes::CPipe p;
    p.name = name;
    p.alignmentX = std::move(X);
    p.alignmentY = std::move(Y);
    return p;
}

inline std::unique_ptr<pipes::CPipe> MakePipe(const std::string& name, std::vector<double> X,
                                              std::vector<double> Y)
{
    return std::make_unique<pipes::CPipe>(Line(std::move(X), std::move(Y), name));
}

}  // namespace pipetest
