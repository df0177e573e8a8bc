// Opening, creating and reading the job file.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "document/BrantlowDoc.h"
#include "document/FileIdentity.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "resources/StringTable.h"

using document::JobPart;
using document::kCommandFeet;
using document::kCommandMeters;
using document::kCommandSurveyFeet;
using platform::FailureClass;
using platform::Storage;
using platform::StorageError;

namespace {

constexpr std::size_t kMaxPathPart = 255;

// While a document opens a job, the file its first open tested stays open
// (and locked) for the read that follows, so that the job is read from disk
// once. Whatever the read does not take is released when the open ends.
struct TestedFile {
    const CBrantlowDoc* doc = nullptr;
    std::shared_ptr<Storage> root;
};
thread_local TestedFile* g_tested = nullptr;

class KeepTestedFile {
public:
    explicit KeepTestedFile(const CBrantlowDoc* doc) : m_previous(g_tested)
    {
        m_file.doc = doc;
        g_tested = &m_file;
    }
    ~KeepTestedFile() { g_tested = m_previous; }
    KeepTestedFile(const KeepTestedFile&) = delete;
    KeepTestedFile& operator=(const KeepTestedFile&) = delete;

private:
    TestedFile m_file;
    TestedFile* m_previous;
};

std::string LowerText(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The side file at path, or a file of the same folder whose name differs
// only in case (older jobs come from Windows, where JOB.DES and job.des are
// one file). Empty when there is none.
std::string FindSideFile(const std::string& path)
{
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return path;
    }
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string wanted =
        LowerText(slash == std::string::npos ? path : path.substr(slash + 1));
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (LowerText(entry->d_name) == wanted) {
                found = (slash == std::string::npos ? std::string() : folder) + entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

// The first message of a failed creation of the stream "database".
int DatabaseCreateMessage(StorageError error)
{
    switch (error) {
    case StorageError::FileExists:
        return document::jobid::kFileAlreadyExists;
    case StorageError::TooManyOpenFiles:
        return document::jobid::kTooManyOpenFiles;
    case StorageError::InvalidFunction:
        return document::jobid::kInvalidFunction;
    case StorageError::AccessDenied:
        return document::jobid::kAccessDenied;
    case StorageError::InsufficientMemory:
        return document::jobid::kInsufficientMemory;
    case StorageError::InvalidParameter:
        return document::jobid::kInvalidParameter;
    case StorageError::InvalidName:
        return document::jobid::kInvalidName;
    case StorageError::Reverted:
        return document::jobid::kReverted;
    default:
        return 0;
    }
}

// Puts a copy of the file at `from` at `to`, unless something appears at `to`
// meanwhile. The copy is written beside the job under the name pattern of the
// storage's commit temporaries, so a crash midway leaves nothing for long.
bool RestoreFileCopy(const std::string& from, const std::string& to)
{
    const auto slash = to.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : to.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? to : to.substr(slash + 1);
    std::string temp = folder + "." + base + ".XXXXXX";
    const int out = ::mkstemp(temp.data());
    if (out < 0) return false;
    bool ok = false;
    if (FILE* in = std::fopen(from.c_str(), "rb")) {
        ok = true;
        char buffer[1 << 16];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, in)) {
            for (std::size_t done = 0; ok && done < n;) {
                const ssize_t w = ::write(out, buffer + done, n - done);
                if (w < 0 && errno == EINTR) continue;
                ok = w > 0;
                if (ok) done += static_cast<std::size_t>(w);
            }
            if (!ok) break;
        }
        ok = ok && !std::ferror(in);
        std::fclose(in);
    }
    struct stat st {};
    if (ok && ::stat(from.c_str(), &st) == 0) ::fchmod(out, st.st_mode & 0777);
    ok = ok && ::fsync(out) == 0;
    ::close(out);
    // link() never replaces: a job that appeared meanwhile is left alone. A
    // folder without links gets the copy by rename when nothing is there.
    if (ok && ::link(temp.c_str(), to.c_str()) != 0) {
        struct stat there {};
        ok = errno != EEXIST && ::lstat(to.c_str(), &there) != 0 &&
             ::rename(temp.c_str(), to.c_str()) == 0;
    }
    ::unlink(temp.c_str());
    return ok;
}

void Status(const char* text)
{
    platform::CurrentProgress().SetText(text);
}

}  // namespace

// The messages of a failed open: access, sharing, or a file that is no job.
void CBrantlowDoc::ShowOpenFailure(StorageError error, const std::string& path) const
{
    switch (platform::FailureClassOf(error)) {
    case FailureClass::AccessDenied:
        platform::CurrentPrompt().Message(document::kNoPrivileges);
        return;
    case FailureClass::ShareViolation:
        platform::CurrentPrompt().Message(document::kAlreadyOpen);
        return;
    default:
        platform::CurrentPrompt().Message(
            core::Format(document::kNotAJobFile, path, platform::StorageErrorText(error)));
        return;
    }
}

bool CBrantlowDoc::OnOpenDocument(const std::string& path)
{
    std::string drive, folder, name, extension;
    SplitJobPath(path, drive, folder, name, extension);
    if (folder.size() > kMaxPathPart || name.size() > kMaxPathPart) {
        platform::CurrentPrompt().Message(core::Format(document::kPathTooLong, path));
        return false;
    }
    m_strDrive = drive;
    m_strDirectory = folder;
    m_strJobName = name;
    KeepTestedFile keep(this);
    if (!OpenOrCreateJobFile(path)) return false;
    SetJobPath(path);
    m_bModified = false;
    if (!LoadJob()) return false;
    document::RunJobOpenedHooks(*this);
    return true;
}

bool CBrantlowDoc::OpenOrCreateJobFile(const std::string& path)
{
    {
        auto opened = Storage::OpenFile(path);
        if (opened) {
            // Released at the end of this block, or kept for the read.
            if (g_tested && g_tested->doc == this) g_tested->root = std::move(opened.handle);
            return true;
        }
        if (opened.error != StorageError::NotFound) {
            // Only a missing file is created: a file that cannot be opened
            // for another reason is left exactly as it is.
            ShowOpenFailure(opened.error, path);
            return false;
        }
    }
    if (const int restored = OfferRestore(path); restored >= 0) return restored == 1;
    if (platform::CurrentPrompt().Question(core::Format(document::kDoesNotExist, path),
                                           platform::QuestionButtons::YesNo,
                                           platform::Answer::Yes) != platform::Answer::Yes)
        return false;

    auto root = Storage::CreateFile(path);
    if (!root) {
        platform::CurrentPrompt().Message(core::Format(document::kCannotCreate, path));
        return false;
    }
    auto surface = root->CreateStorage("surface");
    if (!surface) {
        platform::CurrentPrompt().Message(document::kCannotCreateSurface);
        return false;
    }
    {
        auto database = root->CreateStream("database");
        if (!database) {
            if (const int id = DatabaseCreateMessage(database.error))
                platform::CurrentPrompt().Message(id);
            platform::CurrentPrompt().Message(document::jobid::kCannotCreateDatabase);
            surface.handle.reset();
            root->Commit();
            return false;
        }
    }

    // The one-time migration of an older job kept in side files.
    std::string drive, folder, name, extension;
    SplitJobPath(path, drive, folder, name, extension);
    const std::string base = drive + folder;
    const std::string job = base + name;
    const std::pair<const char*, std::string> rootFiles[] = {
        {"jobdescription", job + ".des"},
        {"strings", job + ".str"},
        {"symbols", base + "symbols." + name},
        {"modes", job + ".mde"},
        {"plotcontrolparameters", job + ".pcp"},
        {"layers", base + "layers." + name},
        {"stringclass", job + ".cls"},
        {"SurfaceParametersList", job + ".spl"},
        {"templates", job + ".rtm"},
    };
    for (const auto& [element, file] : rootFiles) CopyFileToStream(*root, element, file);
    for (int d = 0; d <= 9; ++d)
        CopyFileToStream(*root, "plotcontrolparameters" + std::to_string(d),
                         job + ".pcp" + std::to_string(d));
    for (int d = 0; d <= 9; ++d) {
        CopyFileToStream(*surface, "model" + std::to_string(d), job + ".m0" + std::to_string(d));
        CopyFileToStream(*surface, "contour" + std::to_string(d), job + ".c0" + std::to_string(d));
    }

    surface->Commit();
    surface.handle.reset();
    if (root->Commit() != StorageError::None) {
        platform::CurrentPrompt().Message(core::Format(document::kCannotCreate, path));
        return false;
    }
    return true;
}

void CBrantlowDoc::CopyFileToStream(Storage& storage, const std::string& streamName,
                                    const std::string& filePath)
{
    const std::string found = FindSideFile(filePath);
    if (found.empty()) return;
    std::ifstream in(found, std::ios::binary);
    if (!in) return;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    auto stream = storage.CreateStream(streamName);
    if (!stream) {
        platform::CurrentPrompt().Message(
            core::Format(document::kCannotCreateSideStream, filePath));
        return;
    }
    if (!bytes.empty()) stream->Write(bytes.data(), bytes.size());
}

bool CBrantlowDoc::LoadJob()
{
    if (!OpenJobStorage()) return false;
    return ReadJob();
}

bool CBrantlowDoc::OpenJobStorage()
{
    platform::Opened<Storage> opened;
    if (g_tested && g_tested->doc == this && g_tested->root) {
        // The file tested a moment ago, locked since: read already.
        std::shared_ptr<Storage> tested = std::move(g_tested->root);
        using document::fileid::IdOf;
        if (tested->IsValid() &&
            document::fileid::SameFile(IdOf(tested->FilePath()), IdOf(m_strPathName)))
            opened.handle = std::move(tested);
    }
    if (!opened) opened = Storage::OpenFile(m_strPathName);
    if (!opened && opened.error == StorageError::NotFound)
        opened = Storage::CreateFile(m_strPathName);
    if (!opened) {
        if (opened.error == StorageError::NotFound)
            platform::CurrentPrompt().Message(core::Format(document::kCannotCreate, m_strPathName));
        else
            ShowOpenFailure(opened.error, m_strPathName);
        return false;
    }
    m_pJobStorage = opened.handle;
    // The files that belong with the job lose the temporaries of killed saves too.
    for (const char* companion : {"temp", "save", "_archive"})
        platform::RemoveStaleCommitTemporaries(m_strPathName + companion);
    return true;
}

bool CBrantlowDoc::ReadJob()
{
    m_bJobRead = false;
    if (!m_pJobStorage) return false;
    Storage& job = *m_pJobStorage;

    // 1. the storage "surface"
    auto surface = job.OpenStorage("surface");
    if (!surface && surface.error == StorageError::NotFound) surface = job.CreateStorage("surface");
    if (!surface) {
        platform::CurrentPrompt().Message(document::kCannotCreateSurface);
        return false;
    }
    m_pSurfaceStorage = surface.handle;

    // 2. layers
    m_layers.Load(&job);

    // 3. the stream "database"; a missing one is made (an element of that
    // name that is no stream is left alone).
    auto database = job.OpenStream("database");
    const bool databaseMissing = !database && database.error == StorageError::NotFound;
    if (databaseMissing) {
        job.CreateStream("database", platform::CreateMode::FailIfExists);
        database = job.OpenStream("database");
    }
    if (!database) {
        platform::CurrentPrompt().Message(document::jobid::kCannotOpenDatabase);
        return false;
    }

    // 4-5. points
    Status("Opening and reading document");
    Status("Reading in points from database");
    m_layers.SetPointDatabase(nullptr);
    m_points.Detach();
    if (!m_points.Open(&job, database.handle.get(), &m_layers, m_strDrive, m_strDirectory,
                       m_strJobName, CPointDatabase::kAllFields)) {
        m_pDatabaseStream = database.handle;
        return false;
    }
    m_pDatabaseStream = database.handle;

    // 6. layers bound to the points
    m_layers.SetPointDatabase(&m_points);
    m_layers.MergeDuplicates();

    // 7. attributes
    m_attributes.Load(&job);

    // 8-11. the other subsystems' objects
    for (CJobPartObject* part :
         {m_pField.get(), m_pDrains.get(), m_pPipes.get(), m_pBanks.get(), m_pAllwayStops.get(),
          m_pAllwayOutlets.get(), m_pBackgroundImages.get()}) {
        if (part && !part->Load(*this, job)) return false;
    }

    // 12-13. modes and plot parameters
    Status("Reading in modes shared file");
    ReadModesShared();
    Status("Reading in print parameters");
    ReadPlotParameters();

    // 14. the job's unit
    platform::CurrentSettings().SetInt("MODES", "DISTANCE", m_nLengthUnit3);
    if (m_nLengthUnit3 == 0)
        RunUnitCommand(kCommandMeters);
    else if (m_nLengthUnit3 == 4)
        RunUnitCommand(kCommandSurveyFeet);
    else
        RunUnitCommand(kCommandFeet);

    // 15. strings
    ReadStrings();

    // 16-17. the surface list and the current surface
    m_pSurfaceList.reset();
    m_pSurfaceList = MakePart(JobPart::SurfaceList);
    if (m_pSurfaceList) {
        if (!m_pSurfaceList->Load(*this, job)) return false;
        const std::vector<int> numbers = m_pSurfaceList->SurfaceNumbers();
        bool found = false;
        for (int n : numbers) found = found || n == m_nCurrentSurface;
        if (!numbers.empty() && !found)
            m_nCurrentSurface = static_cast<std::int16_t>(numbers.front());
    }

    // 18-19. triangles and contours of the current surface
    Status("Reading in existing triangles");
    if (m_pModel && !m_pModel->Load(*this, job)) return false;
    Status("Reading in existing contours");
    if (m_pContours && !m_pContours->Load(*this, job)) return false;

    // An empty point stream is made only for a job that has nothing that
    // refers to points: otherwise the points were lost to damage, and writing
    // the job back would empty its attributes, strings and surfaces too.
    m_bPointsDamaged = false;
    m_bOverwriteDamagedJob = -1;
    if (databaseMissing && HasPointDependentData()) {
        m_bPointsDamaged = true;
        platform::CurrentPrompt().Message(document::kPointsUnreadable);
    }

    m_bJobRead = true;
    return true;
}

bool CBrantlowDoc::HasPointDependentData() const
{
    if (m_attributes.GetRowCount() > 0) return true;
    for (const auto& folder : m_folders) {
        const CStringStore* store = folder->GetStore();
        if (!store) continue;
        for (int i = 0; i < store->GetStringCount(); ++i)
            if (store->GetVertexCount(i) > 0) return true;
    }
    if (m_pSurfaceStorage) {
        // A model stream beyond its header holds triangles of points.
        constexpr std::uint64_t kModelHeader = 256;
        for (const auto& element : m_pSurfaceStorage->Enumerate()) {
            if (element.kind != platform::ElementKind::Stream || element.size <= kModelHeader)
                continue;
            if (LowerText(element.name).rfind("model", 0) == 0) return true;
        }
    }
    return false;
}

int CBrantlowDoc::OfferRestore(const std::string& path)
{
    // A close interrupted between its steps (by an older program, or a crash
    // of this one while it made the copies) leaves the job in these files.
    std::string best;
    struct stat bestStat {};
    for (const std::string& candidate : {path + "save", path + "temp"}) {
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (!Storage::OpenFile(candidate, platform::OpenMode::ReadOnly)) continue;
        if (best.empty() || st.st_mtim.tv_sec > bestStat.st_mtim.tv_sec ||
            (st.st_mtim.tv_sec == bestStat.st_mtim.tv_sec &&
             st.st_mtim.tv_nsec > bestStat.st_mtim.tv_nsec)) {
            best = candidate;
            bestStat = st;
        }
    }
    if (best.empty()) return -1;
    if (platform::CurrentPrompt().Question(core::Format(document::kRestoreJob, path, best),
                                           platform::QuestionButtons::YesNo,
                                           platform::Answer::Yes) != platform::Answer::Yes)
        return 0;  // the copies stay; no empty job takes their place
    if (!RestoreFileCopy(best, path)) {
        platform::CurrentPrompt().Message(core::Format(document::kCannotRestore, best));
        return 0;
    }
    return 1;
}

std::string CBrantlowDoc::NewJobPath(const std::string& chosen)
{
    const auto first = chosen.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const auto last = chosen.find_last_not_of(" \t\r\n");
    std::string path = chosen.substr(first, last - first + 1);
    const auto slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    path = path.substr(0, nameStart) + LowerText(path.substr(nameStart));
    if (path.find(".qrvdat") == std::string::npos) path += ".qrvdat";
    return path;
}

bool CBrantlowDoc::CreateJobFile(const std::string& path)
{
    std::string drive, folder, name, extension;
    SplitJobPath(path, drive, folder, name, extension);
    // Job files travel to Windows, where these names are devices.
    const std::string lower = LowerText(name);
    if (lower == "con" || lower == "aux" || lower == "prn" || lower == "nul") {
        platform::CurrentPrompt().Message(document::jobid::kReservedName);
        return false;
    }
    auto opened = Storage::OpenFile(path);
    if (!opened) {
        if (opened.error != StorageError::NotFound) {
            switch (platform::FailureClassOf(opened.error)) {
            case FailureClass::AccessDenied:
                platform::CurrentPrompt().Message(document::kNoPrivileges);
                break;
            case FailureClass::ShareViolation:
                platform::CurrentPrompt().Message(document::kAlreadyOpen);
                break;
            default:
                platform::CurrentPrompt().Message(core::Format(
                    document::kNotAJobFile, path, platform::StorageErrorText(opened.error)));
                break;
            }
            return false;
        }
        opened = Storage::CreateFile(path);
        if (!opened) {
            platform::CurrentPrompt().Message(core::Format(document::kCannotCreateNew, path));
            return false;
        }
    }
    // An existing job is kept as it is.
    opened->Commit();
    return true;
}
