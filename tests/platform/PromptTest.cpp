/*
 * Checks the questions and messages that code puts to the user, using a prompt that answers from a
 * script and records what was asked, and the string table that supplies texts by number. A
 * question takes the next scripted answer if there is one and otherwise its default button; a
 * message is only recorded. Code under test reaches the prompt through a process-wide current
 * prompt, which ScopedPrompt replaces for the length of a block. Tests that replace it must
 * restore it, as the next test would otherwise see the wrong one.
 */
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "resources/StringTable.h"

using platform::Answer;
using platform::QuestionButtons;
using platform::ScriptedPrompt;

// The default is used only if it is among the buttons shown; otherwise the first button answers.
// So Cancel on a Yes/No question gives Yes, and Yes on an OK/Cancel question gives Ok.
TEST(Prompt, UnscriptedQuestionsGetTheirDefaultButton)
{
    struct Case {
        QuestionButtons buttons;
        Answer def;
        Answer expected;
    } cases[] = {
        {QuestionButtons::YesNo, Answer::Yes, Answer::Yes},
        {QuestionButtons::YesNo, Answer::No, Answer::No},
        {QuestionButtons::YesNo, Answer::Cancel, Answer::Yes},  // not a button: first button
        {QuestionButtons::YesNoCancel, Answer::Cancel, Answer::Cancel},
        {QuestionButtons::YesNoCancel, Answer::Ok, Answer::Yes},
        {QuestionButtons::OkCancel, Answer::Cancel, Answer::Cancel},
        {QuestionButtons::OkCancel, Answer::Yes, Answer::Ok},
    };
    for (const auto& c : cases) {
        // A new prompt for each case keeps recorded questions from one case out of the next.
        ScriptedPrompt prompt;
        EXPECT_EQ(prompt.Question("q", c.buttons, c.def), c.expected);
    }
    ScriptedPrompt prompt;
    EXPECT_EQ(prompt.Question("q"), Answer::Yes);
    EXPECT_EQ(prompt.Question("q", QuestionButtons::OkCancel), Answer::Ok);
}

TEST(Prompt, ScriptedAnswersAreUsedInOrder)
{
    ScriptedPrompt prompt;
    prompt.Script({Answer::No, Answer::Cancel});
    // A second call to Script adds to the queue and does not replace it, hence three pending
    // answers.
    prompt.Script(Answer::Yes);
    EXPECT_EQ(prompt.PendingAnswers(), 3u);
    EXPECT_EQ(prompt.Question("one", QuestionButtons::YesNo), Answer::No);
    EXPECT_EQ(prompt.Question("two", QuestionButtons::YesNoCancel), Answer::Cancel);
    EXPECT_EQ(prompt.Question("three", QuestionButtons::YesNo, Answer::No), Answer::Yes);
    // The queue is empty by now, so this question falls back to its default. The one before had
    // the same default No but took the scripted Yes.
    EXPECT_EQ(prompt.Question("four", QuestionButtons::YesNo, Answer::No), Answer::No);
    EXPECT_EQ(prompt.PendingAnswers(), 0u);
}

TEST(Prompt, ScriptedAnswerThatIsNotAButtonGivesTheDefault)
{
    ScriptedPrompt prompt;
    // Cancel is no button of a Yes/No question, so the first question gives its default Yes. The
    // answer is used up all the same: the second question gets No, not Cancel again.
    prompt.Script({Answer::Cancel, Answer::No});
    EXPECT_EQ(prompt.Question("q", QuestionButtons::YesNo, Answer::Yes), Answer::Yes);
    EXPECT_EQ(prompt.Question("q", QuestionButtons::YesNo, Answer::Yes), Answer::No);
}

TEST(Prompt, MessagesDoNotConsumeScriptedAnswers)
{
    ScriptedPrompt prompt;
    // Scripted before the message, so that a message which wrongly took an answer would leave none
    // for the question.
    prompt.Script(Answer::No);
    prompt.Message("Archive is empty");
    EXPECT_EQ(prompt.PendingAnswers(), 1u);
    EXPECT_EQ(prompt.Question("Sure?"), Answer::No);
}

TEST(Prompt, HistoryRecordsKindTextButtonsAndAnswer)
{
    ScriptedPrompt prompt;
    prompt.Script(Answer::No);
    prompt.Message("first");
    prompt.Question("second", QuestionButtons::YesNoCancel, Answer::Yes);
    auto history = prompt.History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].kind, ScriptedPrompt::Kind::Message);
    EXPECT_EQ(history[0].text, "first");
    // A message has no choice to record, so its entry carries Ok.
    EXPECT_EQ(history[0].answer, Answer::Ok);
    EXPECT_EQ(history[1].kind, ScriptedPrompt::Kind::Question);
    EXPECT_EQ(history[1].text, "second");
    EXPECT_EQ(history[1].buttons, QuestionButtons::YesNoCancel);
    // The entry keeps the answer that was given, here the scripted No, and not the default Yes the
    // question was asked with.
    EXPECT_EQ(history[1].answer, Answer::No);
    EXPECT_EQ(prompt.MessageCount(), 1u);
    EXPECT_EQ(prompt.QuestionCount(), 1u);
    EXPECT_EQ(prompt.Count(), 2u);
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(prompt.LastText(), "second");
    // Any part of a recorded text is enough for a match: "eco" lies inside "second".
    EXPECT_TRUE(prompt.Saw("eco"));
    EXPECT_FALSE(prompt.Saw("third"));

    // Gives Clear a waiting answer to drop, so the zero below shows that it empties the script as
    // well as the history.
    prompt.Script(Answer::Yes);
    prompt.Clear();
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(prompt.PendingAnswers(), 0u);
    EXPECT_EQ(prompt.LastText(), "");
}

TEST(Prompt, ByIdShowsTheStringTableText)
{
    ScriptedPrompt prompt;
    prompt.Message(2176);
    // The history holds the text looked up for the number, not the number itself, so checks on
    // texts work the same for both forms of call.
    prompt.Script(Answer::No);
    EXPECT_EQ(prompt.Question(2349, QuestionButtons::YesNo), Answer::No);
    EXPECT_EQ(prompt.Question(2324), Answer::Yes);
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{
                                  "Problem opening database stream",
                                  "Are you sure you wish to restore previous archive?",
                                  "Do you want surfaces and contours created automatically?"}));
}

TEST(Prompt, ScopedPromptInstallsAndRestores)
{
    auto outer = platform::CurrentPromptPtr();
    {
        platform::ScopedPrompt scoped;
        ASSERT_NE(scoped.Scripted(), nullptr);
        scoped->Script(Answer::No);
        EXPECT_EQ(platform::CurrentPrompt().Question("Save?"), Answer::No);
        platform::CurrentPrompt().Message(2293);
        EXPECT_EQ(scoped->LastText(), "File already exists");
        {
            // Scopes nest: while inner lives it is the current prompt, and its message does not
            // reach the outer one.
            platform::ScopedPrompt inner;
            platform::CurrentPrompt().Message("inner");
            EXPECT_EQ(inner->Count(), 1u);
        }
        // The two are the question "Save?" and message 2293; the text sent to inner is not among
        // them. After the inner block, scoped is current again.
        EXPECT_EQ(scoped->Count(), 2u);
        EXPECT_EQ(&platform::CurrentPrompt(), &scoped.Get());
    }
    EXPECT_EQ(platform::CurrentPromptPtr(), outer);
}

TEST(Prompt, CurrentPromptIsNeverNull)
{
    auto before = platform::CurrentPromptPtr();
    // Null installs a scripted prompt, so code that asks with nothing set up gets a recorded
    // default answer and not a crash.
    platform::SetCurrentPrompt(nullptr);
    ASSERT_NE(platform::CurrentPromptPtr(), nullptr);
    platform::CurrentPrompt().Message("recorded, not shown");
    // The raw pointer does not keep the prompt alive; the current slot does. It has to be read
    // before the old prompt is put back below.
    auto* scripted = dynamic_cast<ScriptedPrompt*>(platform::CurrentPromptPtr().get());
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->LastText(), "recorded, not shown");
    platform::SetCurrentPrompt(before);
}

TEST(Prompt, ConcurrentMessagesAreAllRecorded)
{
    ScriptedPrompt prompt;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) prompt.Message("m");
        });
    // All threads must be joined before counting: 4 x 250 gives 1000, and a message lost between
    // threads would lower it.
    for (auto& th : threads) th.join();
    EXPECT_EQ(prompt.MessageCount(), 1000u);
}

TEST(StringTable, KnownIdsGiveTheirTexts)
{
    // Texts are compared character for character, with spelling and line breaks included, so a
    // change to the table needs the same change here.
    struct Case {
        int id;
        const char* text;
    } cases[] = {
        {2006, "too many open files"},
        {2019, "reverted"},
        {2053, "invalid pointer"},
        {2054, "invalid parameter"},
        {2055, "invalid name"},
        {2056, "invalid function"},
        {2057, "invalid flag"},
        {2060, "insufficient memory"},
        {2151,
         "The job name you wish to use is a reserved word.\nYou will have to use another name"},
        {2176, "Problem opening database stream"},
        {2180, "Problem creating empty database stream"},
        {2194, "Pending"},
        {2293, "File already exists"},
        {2358, "Acess Denied"},
        {2342,
         "QRV2 wont accept orders from Brantlow\r\nCheck whether QRV2 has higher priviledges "
         "than Brantlow\r\nIf so give Brantlow Admin rights"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(resources::HasString(c.id)) << c.id;
        EXPECT_STREQ(resources::LoadString(c.id), c.text) << c.id;
    }
}

TEST(StringTable, UnknownIdsGiveEmptyText)
{
    // The numbers probe each way a search can miss: 2005 and 2371 lie just outside the ends, 2008
    // falls in a gap between entries, and the integer extremes would show an overflow in comparing
    // by subtraction.
    for (int id : {0, -1, 1, 2005, 2008, 2371, 99999, INT32_MIN, INT32_MAX}) {
        // An unknown number gives an empty string and not null, so callers may use the result
        // directly. HasString is the way to tell a missing entry from one whose text is empty.
        ASSERT_NE(resources::LoadString(id), nullptr) << id;
        EXPECT_STREQ(resources::LoadString(id), "") << id;
        EXPECT_FALSE(resources::HasString(id)) << id;
    }
}

TEST(StringTable, FirstAndLastEntriesAreFound)
{
    // The lookup is a binary search; the ends of the table are the usual faults.
    EXPECT_STREQ(resources::LoadString(2006), "too many open files");
    // With 2371 unknown in the test above, this pins the upper end of the table from both sides.
    EXPECT_STREQ(resources::LoadString(2370), "Rainfall");
}
