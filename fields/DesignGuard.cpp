/*
 * Undoes a grading command's changes unless the command keeps them. Cancelled, Failed, PutBack and
 * the destructor all lead to Restore, which prefers the archive copy recorded by ArchiveFirst and
 * falls back on the snapshot taken in the constructor. The first ending sets m_ended and later
 * ones do nothing, so the job goes back at most once.
 */
#include "fields/DesignGuard.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "document/BrantlowDoc.h"
#include "document/JobArchive.h"
#include "fields/GradingJobOfDocument.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace fields {

namespace {

std::vector<std::string> CopiesInArchive(const CBrantlowDoc& doc)
{
    auto archive =
        platform::Storage::OpenFile(document::ArchivePathOf(doc), platform::OpenMode::ReadOnly);
    // An archive that cannot be opened counts as holding no copies, so the first copy ever made
    // still shows up as new in ArchiveFirst.
    if (!archive) return {};
    return document::ArchiveCopyNames(*archive);
}

// The text with its "%s" replaced by the arguments in turn.
std::string Fill(const char* text, std::initializer_list<std::string> args)
{
    std::string out;
    // Once the arguments run out, a further "%s" is copied as it stands.
    auto arg = args.begin();
    for (const char* c = text; *c; ++c) {
        if (c[0] == '%' && c[1] == 's' && arg != args.end()) {
            out += *arg++;
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

}  // namespace

DesignGuard::DesignGuard(const GradingJob& job, std::string command)
    : m_command(std::move(command)), m_snapshot(std::make_unique<JobSnapshot>(job))
{
}

DesignGuard::DesignGuard(CBrantlowDoc& doc, std::string command)
    : m_doc(&doc),
      m_command(std::move(command)),
      m_snapshot(std::make_unique<JobSnapshot>(GradingJobOf(doc)))
{
}

DesignGuard::~DesignGuard()
{
    // A command that neither kept its work nor said why it stopped (an early
    // return) still leaves the design as it found it.
    if (!m_ended) PutBack();
}

bool DesignGuard::ArchiveFirst(const std::string& label)
{
    if (!m_doc) return false;
    // The names must be read before ArchiveJob, because the new copy is found by comparing the
    // lists before and after. If no new name turns up, m_archiveCopy stays empty and Restore uses
    // the snapshot.
    const std::vector<std::string> before = CopiesInArchive(*m_doc);
    if (!m_doc->ArchiveJob(label)) return false;
    // The one copy the archive did not hold before is this command's.
    for (const std::string& name : CopiesInArchive(*m_doc))
        if (std::find(before.begin(), before.end(), name) == before.end()) {
            m_archiveCopy = name;
            break;
        }
    return true;
}

void DesignGuard::Keep()
{
    m_ended = true;
}

void DesignGuard::Restore()
{
    // Set first, so that the destructor does not put the job back again.
    m_ended = true;
    m_restored = true;
    // A copy name is recorded only when m_doc is set, so m_doc can be used here. A copy that reads
    // back makes the snapshot unnecessary.
    if (!m_archiveCopy.empty()) {
        auto archive = platform::Storage::OpenFile(document::ArchivePathOf(*m_doc));
        if (archive && document::RestoreCopyIntoJob(*m_doc, *archive, m_archiveCopy)) return;
        m_restored = false;
    }
    // Without a copy read back, the design at least goes back.
    m_snapshot->Restore();
}

void DesignGuard::Tell(const std::string& text) const
{
    platform::CurrentPrompt().Message(text);
}

void DesignGuard::TellCancelled(const std::string& command, const std::string& step)
{
    platform::CurrentPrompt().Message(step.empty() ? Fill(kDesignCancelled, {command})
                                                   : Fill(kDesignCancelledAt, {command, step}));
}

void DesignGuard::Cancelled(const std::string& step)
{
    if (m_ended) return;
    Restore();
    if (m_restored)
        TellCancelled(m_command, step);
    else
        Tell(Fill(kDesignNotRestored,
                  {m_command, step.empty() ? std::string("cancelled") : step, m_archiveCopy}));
}

void DesignGuard::Failed(const std::string& why)
{
    if (m_ended) return;
    Restore();
    if (!m_restored)
        Tell(Fill(kDesignNotRestored, {m_command, why, m_archiveCopy}));
    else
        Tell(Fill(kDesignStopped, {m_command, why}));
}

void DesignGuard::PutBack()
{
    if (m_ended) return;
    Restore();
    if (!m_restored) Tell(Fill(kDesignNotRestored, {m_command, "stopped", m_archiveCopy}));
}

}  // namespace fields
