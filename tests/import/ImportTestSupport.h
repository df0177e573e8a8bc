// Shared pieces of the import tests: a private folder with a job per test,
// a scripted prompt, in-memory settings and a scripted wizard.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/BrantlowDoc.h"
#include "import/ImportReader.h"
#include "import/VariableAscii.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace importtest {

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Answers the variable-ASCII questions from what the test set.
class ScriptedVariableAsciiUi : public import::VariableAsciiUi {
public:
    std::string ChooseFile(const std::string&, const std::string&) override
    {
        ++fileDialogs;
        return chosenFile;
    }
    bool RunWizard(const std::string& path, const std::vector<std::string>& preview,
                   import::VariableAsciiSettings& s) override
    {
        // Path and preview are noted before the cancel check, so a cancelled wizard can be
        // examined too; the caller's settings then stay untouched.
        wizardPath = path;
        previewSeen = preview;
        if (cancelWizard) return false;
        s = settings;
        return true;
    }
    bool AskStartNumber(std::int32_t& number) override
    {
        // Keeps the number the reader proposed before it is overwritten, so a test can check the
        // proposal as well as the answer.
        proposedStart = number;
        if (startNumber) number = startNumber;
        return startNumber != 0;
    }
    bool AskAllOrRange(int& choice, std::int32_t& minimum, std::int32_t& maximum) override
    {
        ++rangeDialogs;
        // The values are filled in even when the answer is Cancel, so the caller has to go by the
        // return value.
        choice = rangeChoice;
        minimum = rangeMin;
        maximum = rangeMax;
        return !cancelRange;
    }

    import::VariableAsciiSettings settings;
    std::string chosenFile;
    bool cancelWizard = false;
    bool cancelRange = false;
    std::int32_t startNumber = 0;  // 0: Cancel (keep the proposal)
    std::int32_t proposedStart = -1;
    int rangeChoice = 0;
    std::int32_t rangeMin = 1, rangeMax = 1;
    int fileDialogs = 0;
    int rangeDialogs = 0;
    std::string wizardPath;
    std::vector<std::string> previewSeen;
};

// Roles from a text such as "12345".
inline std::vector<char> Roles(const std::string& codes)
{
    return std::vector<char>(codes.begin(), codes.end());
}

inline import::VariableAsciiSettings Delimited(const std::string& roles,
                                               int delimiter = import::kComma)
{
    import::VariableAsciiSettings s;
    s.dataType = import::kDelimited;
    s.delimiter = delimiter;
    // One character stands for one field, so "12345" describes lines of five fields.
    s.fieldCount = static_cast<int>(roles.size());
    s.roles = Roles(roles);
    return s;
}

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, which needs a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/brantlow-import-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        import::RegisterStandardReaders();
    }
    void TearDown() override
    {
        // The job goes first, while its folder, prompt and settings are still there.
        m_doc.reset();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        std::error_code ec;
        // The error_code form does not throw, so a file that cannot be removed does not fail the
        // test.
        std::filesystem::remove_all(m_dir, ec);
    }

    // A new job "job.qrvdat" in the test's folder.
    CBrantlowDoc& Job()
    {
        if (!m_doc) {
            m_doc = std::make_unique<CBrantlowDoc>();
            const bool opened = m_doc->OnOpenDocument(m_dir + "/job.qrvdat");
            EXPECT_TRUE(opened);
            // Drops whatever opening the job put on the prompt, so that a test counts its own
            // messages. It also drops the test's earlier ones if the job is first made later on.
            m_prompt->Clear();
        }
        return *m_doc;
    }

    std::string File(const std::string& name, const std::string& bytes)
    {
        // A folder within the name has to exist already, since an ofstream creates none.
        const std::string path = m_dir + "/" + name;
        WriteFile(path, bytes);
        return path;
    }

    // Runs the reader through the table, flagged with the path.
    import::ImportSummary RunFlagged(const std::string& path, ScriptedVariableAsciiUi& ui) {
        CImportWork work(&Job());
    work.m_strFileName = path;
    work.SetFlag(static_cast<int>(import::ReaderFlag::VariableAscii));
    return work.RunFlagged(*m_prompt, m_progress, &ui);
}

std::string m_dir;
std::shared_ptr<platform::ScriptedPrompt> m_prompt;
platform::RecordingProgress m_progress;
std::unique_ptr<CBrantlowDoc> m_doc;
};  // namespace importtest

}  // namespace importtest
