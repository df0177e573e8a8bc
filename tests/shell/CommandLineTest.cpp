/*
 * Tests how arguments are split into flags and parameters, and how the import files are picked
 * from the two. Parse fills two separate lists, each in the order given. ImportFiles then pairs
 * them by index: an import flag takes the parameter at its own position in the flag list, not the
 * argument that follows it.
 */
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include "tests/support/TestNames.h"

namespace {

struct PairingCase {
    std::vector<std::string> args;
    std::vector<std::string> imports;
};

class CommandLinePairing : public testing::TestWithParam<PairingCase> {};

TEST_P(CommandLinePairing, FlagsAndParametersPairByIndex)
{
    CBrantlowCommandLine line;
    line.Parse(GetParam().args);
    EXPECT_EQ(line.ImportFiles(), GetParam().imports);
}

// For "/x", "/i", "a.csv", "b.csv" the flags are x and i and the parameters a.csv and b.csv. The
// import flag has index 1, so it takes b.csv. An import flag with no parameter at its index yields
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLinePairing,
    testing::Values(PairingCase{{"/i", "/data/field.csv"}, {"/data/field.csv"}},
                    PairingCase{{"/i", "field.csv"}, {"field.csv"}},
                    PairingCase{{"-i", "field.csv"}, {"field.csv"}},
                    PairingCase{{"-Import", "a.csv"}, {"a.csv"}},
                    PairingCase{{"/I", "a.csv"}, {"a.csv"}},
                    PairingCase{{"/data/job.qrvdat"}, {}},                   // no flag: nothing
                    PairingCase{{"/x", "/i", "a.csv", "b.csv"}, {"b.csv"}},  // index pairing
                    PairingCase{{"-i"}, {}},  // flag without parameter
                    PairingCase{{"-i", "a.csv", "-i", "b.csv"}, {"a.csv", "b.csv"}},
                    PairingCase{{"-x", "a.csv"}, {}},
                    PairingCase{{"-i", "/data/field.csv"},
                                {"/data/field.csv"}},       // absolute paths stay parameters
                    PairingCase{{"/i", "/tmp"}, {"/tmp"}},  // an existing root entry too
                    PairingCase{{"/x", "/i", "/a/a.csv", "/b/b.csv"}, {"/b/b.csv"}},
                    PairingCase{{}, {}}),
    [](const auto& info) {
        std::string text;
        for (const std::string& arg : info.param.args) text += " " + arg;
        return testnames::CaseName(info.index, text);
    });

TEST(CommandLine, KeepsFlagsAndParametersInOrder)
{
    CBrantlowCommandLine line;
    const char* argv[] = {"brantlow", "/x", "-i", "a.csv", "b.csv"};
    // The first entry is the program's name and must appear in neither list.
    line.Parse(5, argv);
    std::vector<std::string> params, flags;
    line.CopyParams(params);
    line.CopyFlags(flags);
    EXPECT_EQ(params, (std::vector<std::string>{"a.csv", "b.csv"}));
    EXPECT_EQ(flags, (std::vector<std::string>{"x", "i"}));
}

TEST(CommandLine, OnlyOneLeadingMarkIsRemoved)
{
    CBrantlowCommandLine line;
    // Removing one mark from "--i" leaves the flag "-i", which is not the import flag, so "a" is
    // not imported.
    line.Parse(std::vector<std::string>{"--i", "a"});
    std::vector<std::string> flags;
    line.CopyFlags(flags);
    EXPECT_EQ(flags, (std::vector<std::string>{"-i"}));
    EXPECT_TRUE(line.ImportFiles().empty());
}

}  // namespace
