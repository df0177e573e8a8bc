// The promise every grading command keeps: when it is cancelled, or stops on
// a failure, the design is as it was when the command began, and the user is
// told so.
//
// A command makes a DesignGuard before it changes anything. The guard takes
// what a grading command may change: the points' design heights, the
// attribute table and the field (JobSnapshot). A command that changes more of
// the job than that (the triangle based grading grades outlets and may delete
// empty ones) saves the job and archives it first (ArchiveFirst); a stop then
// reads that copy back instead. Unless the command keeps its work (Keep), the
// guard puts the job back when it goes; Cancelled and Failed also tell the
// user, naming the command and the step it stopped at.
//
// The messages go through platform::CurrentPrompt(), so a command running on
// a worker under the progress dialog may end through its guard there too.
#pragma once

#include <memory>
#include <string>

#include "fields/SectionGrading.h"

class CBrantlowDoc;

namespace fields {

class DesignGuard {
public:
    // `command` names the command in what the user is told ("Smooth Entire Job").
    DesignGuard(const GradingJob& job, std::string command);
    // The guard of a command that is handed the document.
    DesignGuard(CBrantlowDoc& doc, std::string command);
    ~DesignGuard();
    DesignGuard(const DesignGuard&) = delete;
    DesignGuard& operator=(const DesignGuard&) = delete;

    // Saves the job and adds the copy `label` to its archive; a stop reads the
    // job back from that copy. False when the copy could not be made (the
    // archive has said why; the command must not go on).
    bool ArchiveFirst(const std::string& label);

    // The command finished: its work stays.
    void Keep();
    // The user cancelled, at `step` when it is given ("the design of section 2"):
    // the job goes back and the user is told.
    void Cancelled(const std::string& step = {});
    // A step failed (`why`, "section 3 could not be graded"): back, and told.
    void Failed(const std::string& why);
    // Back without a word: the command has said why itself (a refusal).
    void PutBack();

    // What Cancelled tells, for a command cancelled in a dialog before it
    // made its guard (nothing was changed).
    static void TellCancelled(const std::string& command, const std::string& step = {});

    // Whether the guard has ended (kept or put back).
    bool Ended() const { return m_ended; }
    // Whether the job is back as it was (false only when its archive copy
    // could not be read back).
    bool Restored() const { return m_restored; }
    // The command's name.
    const std::string& Command() const { return m_command; }

private:
    void Restore();
    void Tell(const std::string& text) const;

    CBrantlowDoc* m_doc = nullptr;
    std::string m_command;
    std::unique_ptr<JobSnapshot> m_snapshot;
    std::string m_archiveCopy;
    bool m_ended = false;
    bool m_restored = true;
};

// What the guard tells (the command's name, then the step or the failure).
inline constexpr const char* kDesignCancelled =
    "%s was cancelled.\r\nThe design is as it was before it.";
inline constexpr const char* kDesignCancelledAt =
    "%s was cancelled at %s.\r\nThe design is as it was before it.";
inline constexpr const char* kDesignStopped =
    "%s stopped: %s.\r\nThe design is as it was before it.";
inline constexpr const char* kDesignNotRestored =
    "%s stopped (%s), and the job could not be read back from its archive copy \"%s\": "
    "restore it with Restore Archive.";

}  // namespace fields
