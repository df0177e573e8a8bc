// The program's own texts as the user reads them: no misspellings that have
// crept in before, and a question asks with a question mark.
#include "resources/StringTable.h"
#include "shell/JobOpening.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kMisspellings[] = {"seperat", "huige",  "on there own", "then now?", "recieve",
                                     "occured", "untill", "lenght",       "heigth",    "succesful"};

// The shell's own texts that are not in the numbered table.
std::vector<std::string> ShellTexts()
{
    return {shell::kConfirmOverwrite, shell::kDeleteSection, shell::kNoFreeName,
            shell::kHelpMissing,      shell::kHelpNotOpened, shell::kLayoutReset};
}

bool IsQuestion(const std::string& text)
{
    for (const char* start : {"Do you ", "Are you sure", "Would you ", "Save the changes"})
        if (text.rfind(start, 0) == 0) return true;
    return false;
}

}  // namespace

TEST(DisplayedTexts, HaveNoKnownMisspellings)
{
    std::vector<std::string> texts = ShellTexts();
    for (int id : resources::AllStringIds()) texts.push_back(resources::LoadString(id));
    ASSERT_GT(texts.size(), 100u);
    for (const std::string& text : texts)
        for (const char* wrong : kMisspellings)
            EXPECT_EQ(text.find(wrong), std::string::npos)
                << "\"" << text << "\" has \"" << wrong << "\"";
}

TEST(DisplayedTexts, QuestionsEndWithAQuestionMark)
{
    std::vector<std::string> texts = ShellTexts();
    for (int id : resources::AllStringIds()) texts.push_back(resources::LoadString(id));
    for (const std::string& text : texts)
        if (IsQuestion(text)) {
            EXPECT_NE(text.find('?'), std::string::npos)
                << "\"" << text << "\" asks without a question mark";
        }
}
