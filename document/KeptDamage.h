// Stored job data that could not be read completely when the job was read.
// Its stored bytes are kept at every save until the user agrees to replace
// them with what the job has now; the question is asked once, at the first
// save that finds the damage, and its answer holds until the job is read
// again.
#pragma once

#include "platform/Prompt.h"

namespace document {

class KeptDamage {
public:
    // The job is read again: nothing damaged, nothing asked.
    void Reset()
    {
        m_damaged = false;
        m_answer = -1;
    }
    void SetDamaged() { m_damaged = true; }
    bool IsDamaged() const { return m_damaged; }

    // Whether this save keeps the stored bytes: never when nothing is
    // damaged; otherwise unless the user agrees (asked once, default No).
    bool KeepStored(const char* question)
    {
        if (!m_damaged) return false;
        if (m_answer < 0)
            m_answer =
                platform::CurrentPrompt().Question(question, platform::QuestionButtons::YesNo,
                                                   platform::Answer::No) == platform::Answer::Yes
                    ? 1
                    : 0;
        return m_answer == 0;
    }
    // The answer given beforehand (the question is then not asked).
    void Answer(bool replace) { m_answer = replace ? 1 : 0; }
    // The stored bytes were written again whole.
    void Replaced() { m_damaged = false; }

private:
    bool m_damaged = false;
    int m_answer = -1;  // -1 not asked yet, 0 keep the stored bytes, 1 replace them
};

}  // namespace document
