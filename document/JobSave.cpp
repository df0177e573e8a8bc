// Writing, saving, Save As and closing the job file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "document/BrantlowDoc.h"
#include "document/FileIdentity.h"
#include "document/JobTarget.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

using platform::FailureClass;
using platform::Storage;
using platform::StorageError;

namespace {

CBrantlowDoc::RenameFunction g_rename = nullptr;

int RenameFile(const std::string& from, const std::string& to)
{
    return g_rename ? g_rename(from.c_str(), to.c_str()) : std::rename(from.c_str(), to.c_str());
}

using document::fileid::FileId;
using document::fileid::IdOf;
using document::fileid::SameFile;

void Message(const std::string& text)
{
    platform::CurrentPrompt().Message(text);
}

void Message(int id)
{
    platform::CurrentPrompt().Message(id);
}

// The save file as a second name of the job, or a full copy of it where the
// folder has no links. Nothing is left behind on failure.
bool MakeBackup(const std::string& job, const std::string& save)
{
    if (::link(job.c_str(), save.c_str()) == 0) return true;
    if (errno != EPERM && errno != ENOTSUP && errno != EXDEV && errno != EMLINK) return false;
    const int in = ::open(job.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(save.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
        if (!ok) break;
    }
    ok = ok && ::fsync(out) == 0;
    ::close(out);
    ::close(in);
    if (!ok) ::unlink(save.c_str());
    return ok;
}

// The temporary copy of the job, made new: whatever it held is replaced by
// the copy of the job, so it is not read first. A temporary that is there but
// cannot be replaced fails as opening it would (access denied, in use);
// existed tells that case from one that could not be made.
platform::Opened<Storage> MakeTemporary(const std::string& path, bool& existed)
{
    struct stat st;
    existed = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    platform::RemoveStaleCommitTemporaries(path);
    return Storage::CreateFile(path);
}

}  // namespace

void CBrantlowDoc::SetRenameFunctionForTesting(RenameFunction rename)
{
    g_rename = rename;
}

bool CBrantlowDoc::WriteJob()
{
    if (!m_pJobStorage || !m_bJobRead) return true;
    Storage& job = *m_pJobStorage;
    bool written = true;

    if (m_pSurfaceList) m_pSurfaceList->Save(*this, job);
    m_layers.Save(&job);
    SaveStrings();
    WriteVersion();
    WriteModesShared();
    WritePlotParameters();
    for (CJobPartObject* part :
         {m_pDrains.get(), m_pPipes.get(), m_pField.get(), m_pBanks.get(), m_pAllwayStops.get(),
          m_pAllwayOutlets.get(), m_pBackgroundImages.get()}) {
        if (part) part->Save(*this, job);
        if (part && part->SaveFailed()) written = false;
    }
    // Row i of the attributes belongs to record i: the rows of deleted points
    // go before the records are compacted.
    m_points.RemoveDeletedAttributeRows();
    m_attributes.Save(&job);
    m_points.Save(0);
    if (m_pModel) m_pModel->Save(*this, job);
    return written;
}

bool CBrantlowDoc::CopyJobInto(Storage& target) const
{
    // The copy holds the job and nothing else (elements the job no longer
    // has must not come back through an older copy).
    for (const auto& element : target.Enumerate())
        if (target.DestroyElement(element.name) != StorageError::None) return false;
    if (m_pJobStorage->CopyTo(target) != StorageError::None) return false;
    return target.Commit() == StorageError::None;
}

bool CBrantlowDoc::OnSaveDocument(const std::string& path)
{
    if (!m_pJobStorage) return false;
    if (path == m_strPathName) return SaveToOwnPath();
    return SaveToOtherPath(path);
}

bool CBrantlowDoc::OnFileSave()
{
    if (!m_pJobStorage) return false;
    return OnSaveDocument(m_strPathName);
}

bool CBrantlowDoc::MayWriteJob()
{
    if (!m_bPointsDamaged) return true;
    if (m_bOverwriteDamagedJob < 0)
        m_bOverwriteDamagedJob = platform::CurrentPrompt().Question(
                                     document::kReplaceDamagedJob, platform::QuestionButtons::YesNo,
                                     platform::Answer::No) == platform::Answer::Yes
                                     ? 1
                                     : 0;
    return m_bOverwriteDamagedJob == 1;
}

bool CBrantlowDoc::SaveToOwnPath()
{
    if (!MayWriteJob()) return false;
    m_bCommitFailed = false;
    if (!WriteJob()) {
        // Part of the job could not be written: the file keeps its last commit.
        m_bCommitFailed = true;
        return false;
    }
    if (m_pSurfaceStorage && m_pSurfaceStorage->Commit() != StorageError::None)
        Message(document::jobid::kSurfaceCommit);
    if (m_pDatabaseStream && m_pDatabaseStream->Commit() != StorageError::None)
        Message(document::jobid::kDatabaseCommit);
    if (m_pJobStorage->Commit() != StorageError::None) {
        // The file keeps its last commit; no copy is made of data that did
        // not reach it.
        Message(document::jobid::kJobCommit);
        m_bCommitFailed = true;
        return false;
    }
    m_bPointsDamaged = false;  // the user agreed: the job is what it has now

    const std::string tempPath = m_strPathName + "temp";
    bool existed = false;
    auto temp = MakeTemporary(tempPath, existed);
    if (!temp) {
        switch (existed ? platform::FailureClassOf(temp.error) : FailureClass::Other) {
        case FailureClass::AccessDenied:
            Message(document::kTempAccessDenied);
            return true;
        case FailureClass::ShareViolation:
            Message(document::kTempInUse);
            return true;
        default:
            break;
        }
        Message(core::Format(document::kCannotCreateTemp, m_strPathName));
        return false;
    }
    if (!CopyJobInto(*temp)) {
        Message(document::jobid::kCopyToTemp);
        return false;
    }
    temp.handle.reset();

    m_bWriteBeforeArchive = 0;
    ArchiveJob("Saving", true);
    return true;
}

bool CBrantlowDoc::SaveToOtherPath(const std::string& path)
{
    if (!MayWriteJob()) return false;
    if (!WriteJob()) return false;
    // The job's own file is committed only when the job differs from what it
    // holds: a Save As of a saved job leaves that file as it is.
    if (m_pJobStorage->HasUncommittedChanges()) {
        if (m_pSurfaceStorage) m_pSurfaceStorage->Commit();
        if (m_pDatabaseStream) m_pDatabaseStream->Commit();
        if (m_pJobStorage->Commit() != StorageError::None) Message(document::jobid::kJobCommit);
    }

    FileId created;
    auto target = document::OpenOrCreate(path,
                                         {document::kNoPrivileges, document::kAlreadyOpen,
                                          document::kNotAJobFile, document::kCannotCreate},
                                         created);
    if (!target) return false;

    // Removes the target when this Save As made it (and it is not the job).
    const FileId jobId = IdOf(m_strPathName);
    auto removeCreated = [&] {
        const FileId now = IdOf(path);
        if (SameFile(now, created) && !SameFile(now, jobId)) ::unlink(path.c_str());
    };

    if (!CopyJobInto(*target)) {
        Message(document::jobid::kCopyToNew);
        target.handle.reset();
        removeCreated();
        return false;
    }
    // The commit put a new file in place: that is the one this Save As made.
    if (created.valid) created = IdOf(path);
    target.handle.reset();

    // The surface list is made again when the new file is read.
    m_pSurfaceList.reset();
    const std::string oldPath = m_strPathName;
    ReleaseStorages();
    SetJobPath(path);
    if (LoadJob()) return true;

    // The new file could not be read: the document goes back to the old one.
    ReleaseStorages();
    removeCreated();
    SetJobPath(oldPath);
    LoadJob();
    return false;
}

bool CBrantlowDoc::SaveAs(const std::string& chosenPath)
{
    if (chosenPath.empty()) return false;
    std::string path = chosenPath;
    std::string drive, folder, name, extension;
    SplitJobPath(path, drive, folder, name, extension);
    if (extension != ".qrvdat") path += ".qrvdat";
    if (!OnSaveDocument(path)) return false;
    SetJobPath(path);
    return true;
}

void CBrantlowDoc::OnCloseDocument()
{
    if (m_bClosed) return;
    m_bClosed = true;

    platform::CurrentSettings().SetInt("MODES", "DISTANCE", m_nLengthUnit2);

    if (!m_bJobRead || !MayWriteJob()) {
        // A job that was not read completely is never written back, nor one
        // whose points were lost unless the user agreed.
        m_folders.clear();
        m_pSurfaceList.reset();
        ReleaseStorages();
        return;
    }

    m_bCommitFailed = false;
    OnFileSave();
    m_folders.clear();
    if (m_pSurfaceList) {
        if (m_pJobStorage) m_pSurfaceList->Save(*this, *m_pJobStorage);
        m_pSurfaceList.reset();
    }
    if (!m_pJobStorage) return;
    if (m_bCommitFailed) {
        // The job file keeps its last commit; nothing replaces it.
        ReleaseStorages();
        return;
    }

    const std::string tempPath = m_strPathName + "temp";
    {
        bool existed = false;
        auto temp = MakeTemporary(tempPath, existed);
        if (!temp) {
            switch (existed ? platform::FailureClassOf(temp.error) : FailureClass::Other) {
            case FailureClass::AccessDenied:
                Message(document::kTempAccessDenied);
                ReleaseStorages();
                return;
            case FailureClass::ShareViolation:
                Message(document::kTempInUse);
                ReleaseStorages();
                return;
            default:
                break;
            }
            Message(core::Format(document::kCannotCreateTemp, tempPath));
            ReleaseStorages();
            return;
        }
        if (!CopyJobInto(*temp)) {
            Message(document::jobid::kCopyToTemp);
            temp.handle.reset();
            ReleaseStorages();
            return;
        }
    }
    ReleaseStorages();
    ExchangeWithTemporary();
}

void CBrantlowDoc::ExchangeWithTemporary()
{
    // The job was committed in full before this; the temporary is its compact
    // copy. A complete job stays at the job's path at every instant: the save
    // file becomes a second name of the job first, then the temporary takes
    // the job's name in one rename.
    const std::string& job = m_strPathName;
    const std::string temp = job + "temp";
    const std::string save = job + "save";
    ::unlink(save.c_str());
    if (!MakeBackup(job, save)) return;  // the job stays, the copy beside it
    if (RenameFile(temp, job) != 0) {
        // The job is still the committed one; the copy stays beside it.
        ::unlink(save.c_str());
        return;
    }
    ::unlink(save.c_str());
}
