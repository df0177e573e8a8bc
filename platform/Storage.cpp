/*
 * Keeps a compound file as a tree of nodes in memory and writes it back whole. Opening locks the
 * file and reads its storages and streams; handles then read and change nodes, not the file. The
 * handles of one file share a Root and go dead when it is released, when its generation moves on
 * or when their node is detached. Stream buffers are shared between copies until one side changes.
 * Committing the root handle fills a locked temporary beside the job, flushes it and renames it
 * into place, so a failure before the rename leaves the job as it was.
 */
#include "platform/Storage.h"
#include "platform/LargeBuffer.h"
#include "platform/StorageNames.h"
#include "platform/StorageTree.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>
#include <glib.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace platform {

namespace detail {

// One counter serves both stream revisions and buffer ids. It starts at 1, so 0 stays free for a
// dead handle in Stream::Revision and for an empty stream in AppendShape. Relaxed order is enough,
// because callers need distinct numbers and nothing else is published through the counter.
std::atomic<uint64_t> g_nextRevision{1};
uint64_t NextRevision()
{
    return g_nextRevision.fetch_add(1, std::memory_order_relaxed);
}

constinit const std::vector<uint8_t> kNoBytes{};

const std::vector<uint8_t>& BytesOf(const Node& node)
{
    return node.data ? node.data->bytes : kNoBytes;
}

uint64_t SizeOf(const Node& node)
{
    return node.data ? node.data->bytes.size() : 0;
}

// The node's bytes, ready to be changed: a buffer another stream shares is
// copied first. The buffer takes a new id.
std::vector<uint8_t>& OwnBytes(Node& node)
{
    // Three cases: a node without a buffer gets an empty one, a shared buffer is copied so that
    // its other holders keep their bytes, and an unshared one is changed in place under a new id.
    // Without the new id a tree changed in place would keep its old shape, and Commit would take
    // it for already written.
    if (!node.data)
        node.data = std::make_shared<Bytes>();
    else if (node.data.use_count() > 1)
        node.data = std::make_shared<Bytes>(Bytes{node.data->bytes});
    else
        node.data->id = NextRevision();
    return node.data->bytes;
}

// Ends the comparison that MakeChild began when it emptied an existing stream. If the stream holds
// the same bytes as before, the old buffer and revision come back: with revision 7 before the
// create and the same five bytes written again, the revision is 7 once more. Otherwise the old
// buffer is dropped. The answer is final, so this belongs where the new content is complete.
void SettleReplaced(Node& node)
{
    if (!node.hasReplaced) return;
    node.hasReplaced = false;
    std::shared_ptr<Bytes> before = std::move(node.replaced);
    if (SizeOf(node) != (before ? before->bytes.size() : 0)) return;
    if (SizeOf(node) && std::memcmp(node.data->bytes.data(), before->bytes.data(), SizeOf(node)))
        return;
    node.data = std::move(before);
    node.revision = node.replacedRevision;
}

StorageError FromErrno(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return StorageError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return StorageError::AccessDenied;
    case ETXTBSY:
        return StorageError::ShareViolation;
    case EMFILE:
    case ENFILE:
        return StorageError::TooManyOpenFiles;
    case ENOMEM:
        return StorageError::InsufficientMemory;
    case ENAMETOOLONG:
        return StorageError::InvalidName;
    case ENOSPC:
    case EDQUOT:
        return StorageError::MediumFull;
    case EIO:
        return StorageError::WriteFault;
    default:
        return StorageError::Other;
    }
}

// Counts a name's length in UTF-16 units, the measure by which Enumerate sorts. A character above
// 0xFFFF needs a surrogate pair: one letter and one such character make 1 + 2 = 3. A malformed
// sequence counts as one unit.
size_t Utf16Units(const std::string& name)
{
    size_t units = 0;
    const char* end = name.data() + name.size();
    for (const char* p = name.data(); p < end; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        units += (c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2) && c > 0xFFFF)
                     ? 2
                     : 1;
    }
    return units;
}

// Compares as the compound file does: letters without case.
int CompareNames(const std::string& a, const std::string& b)
{
    const char* pa = a.data();
    const char* pb = b.data();
    const char* ea = pa + a.size();
    const char* eb = pb + b.size();
    while (pa < ea && pb < eb) {
        gunichar ca, cb;
        if (static_cast<unsigned char>(*pa) < 0x80 && static_cast<unsigned char>(*pb) < 0x80) {
            ca = static_cast<gunichar>(g_ascii_toupper(*pa++));
            cb = static_cast<gunichar>(g_ascii_toupper(*pb++));
        } else {
            ca = g_utf8_get_char_validated(pa, ea - pa);
            cb = g_utf8_get_char_validated(pb, eb - pb);
            // Bytes that are not UTF-8 (only possible in names read from a
            // file) compare as themselves.
            if (ca == static_cast<gunichar>(-1) || ca == static_cast<gunichar>(-2)) {
                // The top bit lifts a raw byte above the range of Unicode characters, so it cannot
                // equal a real one and sorts after them.
                ca = static_cast<unsigned char>(*pa) | 0x80000000u;
                ++pa;
            } else {
                ca = g_unichar_toupper(ca);
                pa = g_utf8_next_char(pa);
            }
            if (cb == static_cast<gunichar>(-1) || cb == static_cast<gunichar>(-2)) {
                cb = static_cast<unsigned char>(*pb) | 0x80000000u;
                ++pb;
            } else {
                cb = g_unichar_toupper(cb);
                pb = g_utf8_next_char(pb);
            }
        }
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (pa < ea) return 1;
    if (pb < eb) return -1;
    return 0;
}

// Takes a whole-file lock without waiting: exclusive for writers, shared for readers. It belongs
// to the open file and not to the process, so two opens in one process conflict too, while a
// duplicated descriptor shares the lock and closing the duplicate leaves it in place. An exclusive
// lock needs a descriptor open for writing.
StorageError LockFd(int fd, bool exclusive)
{
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    // A length of 0 reaches to the end of the file however far it grows.
    fl.l_len = 0;
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return StorageError::None;
    int e = errno;
    if (e == EAGAIN || e == EACCES) return StorageError::ShareViolation;
    if (e == EINVAL) {  // no OFD locks here: whole-file flock is per open file too
        if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return StorageError::None;
        return errno == EWOULDBLOCK ? StorageError::ShareViolation : StorageError::LockViolation;
    }
    return StorageError::LockViolation;
}

// Gives the folder part: "job" gives ".", "/job" gives "/" and "/a/job" gives "/a".
std::string DirOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a commit renames over: absolute, with symlinks resolved so that a
// linked job is replaced where it lives. A missing file resolves its folder.
StorageError ResolvePath(const std::string& path, std::string& out)
{
    if (path.empty()) return StorageError::InvalidName;
    if (char* real = realpath(path.c_str(), nullptr)) {
        out = real;
        free(real);
        return StorageError::None;
    }
    // A missing last part is allowed, as CreateFile may be about to make it; other failures are
    // reported.
    if (errno != ENOENT) return FromErrno(errno);
    std::string base = BaseOf(path);
    // A path ending in '/' has an empty base and names no file, so "/a/new/" is refused when it
    // does not exist.
    if (base.empty() || base == "." || base == "..") return StorageError::InvalidName;
    char* dir = realpath(DirOf(path).c_str(), nullptr);
    if (!dir) return FromErrno(errno);
    out = dir;
    free(dir);
    if (out != "/") out += '/';
    out += base;
    return StorageError::None;
}

bool FolderWritable(const std::string& path)
{
    // A commit creates a file in the folder and renames it there, so the folder's permission is
    // what counts. AT_EACCESS asks for the effective user, the one the later calls run as.
    return faccessat(AT_FDCWD, DirOf(path).c_str(), W_OK, AT_EACCESS) == 0;
}

// Opens and locks the file, making sure that the file locked is still the one
// at path (a commit elsewhere may have renamed a new file over it meanwhile).
StorageError OpenLocked(const std::string& path, OpenMode mode, int& fdOut)
{
    const bool write = mode == OpenMode::ReadWrite;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // O_NONBLOCK keeps the open from hanging on a FIFO, which the regular-file test below then
        // refuses.
        int fd =
            open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            int e = errno;
            if (e == EISDIR) return StorageError::NotCompoundFile;
            return FromErrno(e);
        }
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return StorageError::NotCompoundFile;
        }
        StorageError e = LockFd(fd, write);
        if (e != StorageError::None) {
            close(fd);
            return e;
        }
        struct stat now;
        // Device and inode together identify the file. On a mismatch the lock is on a file that no
        // longer has this name, so it is given up and the open starts again; after five such
        // rounds the file counts as in use.
        if (stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            fdOut = fd;
            return StorageError::None;
        }
        close(fd);
    }
    return StorageError::ShareViolation;
}

// Makes an empty file named like ".job.Ab3xYz" in the folder of path. RemoveStaleCommitTemporaries
// recognises that pattern with its six letters or digits, so the two must change together. Being
// in the job's own folder lets rename put it in place, since rename cannot cross file systems. On
// success the caller owns fd and has to rename or remove temp.
StorageError MakeLockedTemporary(const std::string& path, std::string& temp, int& fd)
{
    const std::string dir = DirOf(path);
    fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        static constexpr char kDigits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        unsigned char rnd[6];
        if (getrandom(rnd, sizeof rnd, 0) != static_cast<ssize_t>(sizeof rnd))
            for (auto& r : rnd) r = static_cast<unsigned char>(std::rand());
        std::string suffix;
        for (unsigned char r : rnd) suffix += kDigits[r % (sizeof kDigits - 1)];
        temp = (dir == "/" ? std::string() : dir) + "/." + BaseOf(path) + "." + suffix;
        // O_EXCL makes sure the file is new; a name already taken leads to another try. Mode 0600
        // keeps other users out until CommitTree sets the final mode.
        fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return FromErrno(errno);
        if (fd < 0) continue;
        // Locked from its first instant for as long as this process lives:
        // that tells a live temporary from one left by a killed process
        // (RemoveStaleCommitTemporaries). One removed as stale before our lock came
        // is no longer at its name; then another name is taken.
        struct stat mine, named;
        if (LockFd(fd, true) != StorageError::None || fstat(fd, &mine) != 0 ||
            lstat(temp.c_str(), &named) != 0 || mine.st_ino != named.st_ino ||
            mine.st_dev != named.st_dev) {
            close(fd);
            fd = -1;
        }
    }
    return fd < 0 ? StorageError::Other : StorageError::None;
}

// Flushing the folder makes the rename itself last through a power failure; flushing the file does
// not cover its name.
void SyncFolder(const std::string& path)
{
    int dfd = open(DirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);  // the change is done; a failed folder flush changes nothing we could undo
        close(dfd);
    }
}

}  // namespace detail

using platform::detail::BaseOf;
using platform::detail::Bytes;
using platform::detail::BytesOf;
using platform::detail::CompareNames;
using platform::detail::DirOf;
using platform::detail::FolderWritable;
using platform::detail::FromErrno;
using platform::detail::LockFd;
using platform::detail::Node;
using platform::detail::OpenLocked;
using platform::detail::OwnBytes;
using platform::detail::ResolvePath;
using platform::detail::Root;
using platform::detail::SettleReplaced;
using platform::detail::SizeOf;
using platform::detail::Utf16Units;

namespace {

// A compound file's directory entry has room for 32 UTF-16 units, one of which is the terminator.
constexpr size_t kMaxNameUnits = 31;
// Limits the recursion in ReadChildren, so a directory nested too deeply ends as Damaged instead
// of using up the stack.
constexpr int kMaxDepth = 256;
constexpr size_t kChunk = 1 << 20;
const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::atomic<CommitFaultHook> g_faultHook{nullptr};
std::atomic<FileAccessHook> g_accessHook{nullptr};

void DropLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Has to run before other libgsf calls. LoadTree and WriteTree both start with it, and call_once
// lets repeated and parallel calls through without a second set-up.
void InitGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // The compound-file reader complains on stderr about damaged files;
        // we report those to the caller instead.
        g_log_set_handler("libgsf:msole",
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                          DropLog, nullptr);
    });
}

// ---- names ------------------------------------------------------------------

}  // namespace

// Accepts non-empty UTF-8 of at most 31 UTF-16 units without the four characters refused below.
// Characters above 0xFFFF count twice: fifteen of them and one letter make 31 and pass, sixteen
// make 32 and fail. Names read from a file do not go through this test, so the tree may hold names
// it would refuse.
bool IsValidElementName(const std::string& name)
{
    if (name.empty() || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        return false;
    size_t units = 0;
    for (const char* p = name.c_str(); *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (c == '/' || c == '\\' || c == ':' || c == '!' || c == 0) return false;
        units += c > 0xFFFF ? 2 : 1;
    }
    return units <= kMaxNameUnits && std::strlen(name.c_str()) == name.size();
}

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    return CompareNames(a, b) == 0;
}

// For a name that was not found: InvalidName when it could not exist.
StorageError Missing(const std::string& name)
{
    return IsValidElementName(name) ? StorageError::NotFound : StorageError::InvalidName;
}

// ---- tree helpers -----------------------------------------------------------

void DetachTree(Node& node)
{
    // Handles hold nodes by shared_ptr, so a node taken out of the tree may live on. The mark
    // turns such handles invalid instead of letting them change something no commit would write.
    node.detached = true;
    for (auto& c : node.children) DetachTree(*c);
}

// Names match without regard to case, so "Points" finds "POINTS"; the child list's end() means
// there is none. The iterator lasts until the list changes.
std::vector<std::shared_ptr<Node>>::iterator FindChild(Node& parent, const std::string& name)
{
    return std::find_if(parent.children.begin(), parent.children.end(),
                        [&](const std::shared_ptr<Node>& c) { return SameName(c->name, name); });
}

std::shared_ptr<Node> DeepCopy(Node& src)
{
    // Settled first, so the copy shares the final buffer. A stream rewritten with its old bytes
    // then has its old id, by which CommittedFileOfShape can recognise the copied tree.
    SettleReplaced(src);
    auto n = std::make_shared<Node>();
    n->name = src.name;
    n->kind = src.kind;
    n->data = src.data;  // shared until either side changes
    n->clsid = src.clsid;
    n->children.reserve(src.children.size());
    for (const auto& c : src.children) n->children.push_back(DeepCopy(*c));
    return n;
}

// Merges the copies into target: streams replace streams (the node stays, so
// open handles see the new bytes), storages merge, a different kind replaces.
void MergeInto(Node& target, std::vector<std::shared_ptr<Node>>&& copies)
{
    for (auto& c : copies) {
        auto it = FindChild(target, c->name);
        if (it == target.children.end()) {
            target.children.push_back(std::move(c));
        } else if ((*it)->kind != c->kind) {
            // Handles to the old element, or to elements inside it, have to go dead: a stream
            // handle cannot go on as a storage handle.
            DetachTree(**it);
            *it = std::move(c);
        } else if (c->kind == ElementKind::Stream) {
            (*it)->data = std::move(c->data);
            (*it)->revision = platform::detail::NextRevision();
            (*it)->hasReplaced = false;
            (*it)->replaced.reset();
        } else {
            (*it)->clsid = c->clsid;
            MergeInto(**it, std::move(c->children));
        }
    }
}

// ---- reading a compound file -----------------------------------------------

struct GsfDeleter {
    void operator()(void* p) const
    {
        if (p) g_object_unref(p);
    }
};
template <class T>
using GsfPtr = std::unique_ptr<T, GsfDeleter>;

// budget: the bytes of the file not yet claimed by a stream. The streams of a
// sound file never share sectors, so together they cannot exceed the file;
// a damaged directory claiming more is not a reason to allocate.
StorageError ReadChildren(GsfInfile* dir, Node& into, uint64_t& budget, int depth)
{
    if (depth > kMaxDepth) return StorageError::Damaged;
    int n = gsf_infile_num_children(dir);
    for (int i = 0; i < n; ++i) {
        const char* name = gsf_infile_name_by_index(dir, i);
        GsfPtr<GsfInput> child(gsf_infile_child_by_index(dir, i));
        if (!child || !name) return StorageError::Damaged;
        auto node = std::make_shared<Node>();
        node->name = name;
        // libgsf's compound-file reader uses one class for streams and storages, so the type test
        // alone is not enough; a negative child count marks a stream.
        bool isDir =
            GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
        if (isDir) {
            node->kind = ElementKind::Storage;
            if (GSF_IS_INFILE_MSOLE(child.get()))
                gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.get()), node->clsid.data());
            StorageError e = ReadChildren(GSF_INFILE(child.get()), *node, budget, depth + 1);
            if (e != StorageError::None) return e;
        } else {
            node->kind = ElementKind::Stream;
            gsf_off_t size = gsf_input_size(child.get());
            // In a file of 10000 bytes, a first stream of 6000 leaves 4000, so a second one
            // claiming 5000 is refused. The budget is passed by reference, so nested storages draw
            // on the same sum.
            if (size < 0 || static_cast<uint64_t>(size) > budget) return StorageError::Damaged;
            budget -= static_cast<uint64_t>(size);
            if (size == 0) {
                into.children.push_back(std::move(node));
                continue;
            }
            node->data = std::make_shared<Bytes>();
            // Read a piece at a time and appended: the stream's memory is
            // written once, not cleared first and then read over.
            auto& bytes = node->data->bytes;
            bytes.reserve(static_cast<size_t>(size));
            std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(kChunk, size)));
            uint64_t done = 0;
            while (done < static_cast<uint64_t>(size)) {
                size_t part = static_cast<size_t>(std::min<uint64_t>(kChunk, size - done));
                if (!gsf_input_read(child.get(), part, piece.data())) return StorageError::Damaged;
                bytes.insert(bytes.end(), piece.data(), piece.data() + part);
                done += part;
            }
        }
        into.children.push_back(std::move(node));
    }
    return StorageError::None;
}

// Reads the whole compound file behind fd into a tree.
StorageError LoadTree(int fd, std::shared_ptr<Node>& out)
{
    InitGsf();
    struct stat st;
    if (fstat(fd, &st) != 0) return FromErrno(errno);
    if (!S_ISREG(st.st_mode)) return StorageError::NotCompoundFile;
    unsigned char head[8] = {};
    // pread leaves the file offset alone. A file that is too short or starts differently is no
    // compound file; one that passes here but fails in the reader is Damaged.
    ssize_t got = pread(fd, head, sizeof head, 0);
    if (got < 0) return FromErrno(errno);
    if (got < static_cast<ssize_t>(sizeof head) || std::memcmp(head, kSignature, sizeof head) != 0)
        return StorageError::NotCompoundFile;

    // libgsf closes the FILE it is given, while Root still needs its own descriptor for the lock
    // and for a later Revert. The duplicate belongs to the same open file, so closing it does not
    // drop the lock.
    int dupFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (dupFd < 0) return FromErrno(errno);
    // The duplicate shares the file offset, which an earlier read moved.
    FILE* file = lseek(dupFd, 0, SEEK_SET) == 0 ? fdopen(dupFd, "rb") : nullptr;
    if (!file) {
        int e = errno;
        close(dupFd);
        return FromErrno(e);
    }
    // The input owns the FILE from here on (keep_open false closes it).
    GsfPtr<GsfInput> input(gsf_input_stdio_new_FILE("job", file, FALSE));
    if (!input) {
        fclose(file);
        return StorageError::Other;
    }
    GError* err = nullptr;
    GsfPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &err));
    if (err) g_error_free(err);
    if (!ole) return StorageError::Damaged;

    // Built aside and handed out when complete, so Revert can keep the present tree when reading
    // fails.
    auto tree = std::make_shared<Node>();
    tree->kind = ElementKind::Storage;
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole.get()), tree->clsid.data());
    StorageError e;
    uint64_t budget = static_cast<uint64_t>(st.st_size);
    try {
        e = ReadChildren(ole.get(), *tree, budget, 0);
    } catch (const std::bad_alloc&) {
        e = StorageError::InsufficientMemory;
    } catch (const std::length_error&) {
        e = StorageError::InsufficientMemory;
    }
    if (e == StorageError::None) out = std::move(tree);
    return e;
}

// ---- locking ------------------------------------------------------------------

// ---- paths --------------------------------------------------------------------

// ---- writing a compound file -------------------------------------------------

// The FILE the gsf writer writes to: counts bytes, lets tests inject a
// failure, and remembers the first error for the caller.
struct Sink {
    int fd = -1;
    // pos is where the next byte goes, end the furthest position reached (the base for SEEK_END),
    // and written the sum of bytes put out, which also grows when the writer goes back over
    // earlier parts.
    uint64_t pos = 0;
    uint64_t end = 0;
    uint64_t written = 0;
    int error = 0;
    bool injected = false;
};

ssize_t SinkWrite(void* cookie, const char* buf, size_t size)
{
    auto* s = static_cast<Sink*>(cookie);
    if (CommitFaultHook hook = g_faultHook.load()) {
        // The hook is asked with the total as it would be after this write, so a test can fail a
        // commit at a chosen byte count.
        if (hook(CommitStage::Writing, s->written + size)) {
            s->injected = true;
            s->error = EIO;
            errno = EIO;
            return -1;
        }
    }
    size_t done = 0;
    while (done < size) {
        // pwrite may take just a part: with 1000 bytes asked and 600 taken, the loop goes on with
        // the remaining 400 at the moved position.
        ssize_t w = pwrite(s->fd, buf + done, size - done, static_cast<off_t>(s->pos));
        if (w < 0) {
            if (errno == EINTR) continue;
            s->error = errno;
            return done ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<size_t>(w);
        s->pos += static_cast<uint64_t>(w);
        s->written += static_cast<uint64_t>(w);
    }
    s->end = std::max(s->end, s->pos);
    return static_cast<ssize_t>(done);
}

// Moves the position without touching fd, as SinkWrite passes its own offset to pwrite. Stdio
// wants the resulting position back through offset. A target before the start is refused and
// leaves the position as it was.
int SinkSeek(void* cookie, off64_t* offset, int whence)
{
    auto* s = static_cast<Sink*>(cookie);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(s->pos)
                                        : static_cast<int64_t>(s->end);
    int64_t to = base + *offset;
    if (to < 0) {
        errno = EINVAL;
        return -1;
    }
    s->pos = static_cast<uint64_t>(to);
    *offset = to;
    return 0;
}

// Leaves fd open: CommitTree still has to set its mode, flush it and keep it as the job's locked
// descriptor.
int SinkClose(void*)
{
    return 0;
}

// Writes the children depth first in tree order and stops at the first failure. AppendShape walks
// the tree in the same order, which is why equal shapes can stand for equal files.
bool WriteChildren(GsfOutfile* dir, const Node& node)
{
    for (const auto& c : node.children) {
        bool isDir = c->kind == ElementKind::Storage;
        GsfPtr<GsfOutput> out(gsf_outfile_new_child(dir, c->name.c_str(), isDir));
        if (!out) return false;
        bool ok = true;
        if (isDir) {
            static const std::array<uint8_t, 16> zero{};
            if (c->clsid != zero)
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out.get()), c->clsid.data());
            ok = WriteChildren(GSF_OUTFILE(out.get()), *c);
        } else {
            const auto& bytes = BytesOf(*c);
            size_t done = 0;
            while (ok && done < bytes.size()) {
                size_t part = std::min(kChunk, bytes.size() - done);
                ok = gsf_output_write(out.get(), part, bytes.data() + done);
                done += part;
            }
        }
        if (!gsf_output_close(out.get())) ok = false;
        if (!ok) return false;
    }
    return true;
}

// Adds to total and raises largest, so the caller sets both to 0 first. Streams in nested storages
// are included: sizes of 10, 300 and 40 bytes give 350 and 300.
void ScanSizes(const Node& node, uint64_t& total, uint64_t& largest)
{
    for (const auto& c : node.children) {
        if (c->kind == ElementKind::Stream) {
            total += SizeOf(*c);
            largest = std::max<uint64_t>(largest, SizeOf(*c));
        } else {
            ScanSizes(*c, total, largest);
        }
    }
}

// Writes the tree as a compound file to fd (an empty, new file).
StorageError WriteTree(int fd, const Node& tree)
{
    InitGsf();
    uint64_t total = 0, largest = 0;
    ScanSizes(tree, total, largest);
    // A compound file keeps a stream's size in 32 bits.
    if (largest > 0xFFFFFFFFull) return StorageError::TooLarge;
    // 512-byte sectors are what every reader knows; files of 2 GB and more
    // need 4096-byte sectors.
    guint bigBlock = total >= (1ull << 31) ? 4096 : 512;

    Sink sink;
    sink.fd = fd;
    cookie_io_functions_t io{};
    io.write = SinkWrite;
    io.seek = SinkSeek;
    io.close = SinkClose;
    FILE* file = fopencookie(&sink, "w", io);
    if (!file) return FromErrno(errno);
    // Stdio writes through this buffer until fclose, so it has to live longer than file does.
    std::vector<char> buffer(kChunk);
    setvbuf(file, buffer.data(), _IOFBF, buffer.size());

    bool ok;
    {
        // TRUE keeps the FILE open when gsf closes its output, because the flush below has to be
        // checked before fclose.
        GsfPtr<GsfOutput> out(gsf_output_stdio_new_FILE("job", file, TRUE));
        GsfPtr<GsfOutfile> ole(out ? gsf_outfile_msole_new_full(out.get(), bigBlock, 64) : nullptr);
        ok = ole != nullptr;
        if (ok) {
            static const std::array<uint8_t, 16> zero{};
            if (tree.clsid != zero)
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()), tree.clsid.data());
            ok = WriteChildren(ole.get(), tree);
            if (!gsf_output_close(GSF_OUTPUT(ole.get()))) ok = false;
        }
        // Closing the compound file closes its sink as well.
        if (out && !gsf_output_is_closed(out.get()) && !gsf_output_close(out.get())) ok = false;
    }
    // Bytes may still sit in the buffer, so a full disk can show up first at this flush.
    if (fflush(file) != 0) ok = false;
    fclose(file);
    // The sink's record says more than gsf's plain failure, so it is asked first.
    if (sink.injected) return StorageError::WriteFault;
    if (sink.error)
        return FromErrno(sink.error) == StorageError::Other ? StorageError::WriteFault
                                                            : FromErrno(sink.error);
    return ok ? StorageError::None : StorageError::WriteFault;
}

}  // namespace

unsigned platform::detail::CurrentUmask()
{
    // Read without changing it (umask(2) would, for every thread).
    if (FILE* f = fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 022;
        while (fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        fclose(f);
        return mask;
    }
    return 022;
}

namespace {

// ---- files this process wrote ---------------------------------------------------

// The writer lays a tree out by nothing but its shape: the order, kinds and
// names of its elements, the storages' class ids and the streams' buffers. Two
// trees of one shape make the same file, byte for byte, so a tree shaped like
// one already committed (a copy of the job in its temporary) is committed by
// copying that file, and one still shaped as at its own last commit is on
// disk already.
void AppendShape(Node& node, std::string& out)
{
    // Settled first, so a stream created anew with its old bytes shows its old buffer id and does
    // not look like a change.
    SettleReplaced(node);
    auto put = [&](uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    out += node.kind == ElementKind::Storage ? 'D' : 'S';
    // Lengths go before names and counts before children, so different trees cannot run together
    // into one string, as the names "ab", "c" and "a", "bc" would.
    put(node.name.size());
    out += node.name;
    if (node.kind == ElementKind::Stream) {
        put(SizeOf(node));
        // The id stands for the bytes, which saves reading them. Equal bytes in two separate
        // buffers have different ids, which costs a full write but does not lead to a wrong copy.
        // An empty stream gives 0 whether or not it has a buffer.
        put(SizeOf(node) ? node.data->id : 0);
        return;
    }
    out.append(reinterpret_cast<const char*>(node.clsid.data()), node.clsid.size());
    put(node.children.size());
    for (const auto& c : node.children) AppendShape(*c, out);
}

std::string TreeShape(Node& tree)
{
    std::string shape;
    AppendShape(tree, shape);
    return shape;
}

// Every open root, for the files they committed. The lock guards each root's
// fd and committedShape against a commit of another root in another thread.
// Never destroyed: a job closed at the program's end still commits.
struct OpenRoots {
    std::mutex mutex;
    // Weak references, so the list does not keep a closed job's root alive; RegisterRoot clears
    // out the expired ones.
    std::vector<std::weak_ptr<Root>> roots;
};

OpenRoots& Roots()
{
    static auto* open = new OpenRoots;
    return *open;
}

void RegisterRoot(const std::shared_ptr<Root>& root)
{
    auto& open = Roots();
    std::lock_guard<std::mutex> lock(open.mutex);
    std::erase_if(open.roots, [](const std::weak_ptr<Root>& r) { return r.expired(); });
    open.roots.push_back(root);
}

// A second descriptor of a committed file made from a tree of this shape, or -1.
int CommittedFileOfShape(const std::string& shape)
{
    // The descriptor is duplicated while the lock is held, because a commit or close in another
    // thread could otherwise close root->fd in between. The caller closes the result.
    std::lock_guard<std::mutex> lock(Roots().mutex);
    for (const auto& weak : Roots().roots) {
        auto root = weak.lock();
        // A file that was opened but not yet committed has an empty committedShape and cannot
        // match: another writer may have laid out its bytes in a different way.
        if (!root || root->released || root->fd < 0 || root->committedShape != shape) continue;
        int fd = fcntl(root->fd, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0) return fd;
    }
    return -1;
}

// Copies the whole file behind from into to (both at offset 0), in the
// kernel where it can.
StorageError CopyFileBytes(int from, int to)
{
    struct stat st;
    if (fstat(from, &st) != 0) return FromErrno(errno);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t done = 0;
    // Starts with copy_file_range and changes to reading and writing for good once the kernel
    // refuses this pair of files. Both ways use explicit offsets, so the second goes on from done,
    // and neither moves the descriptors' own offsets, which matters because the source shares its
    // open file with another root.
    bool kernel = true;
    std::vector<char> buffer;
    while (done < size) {
        const size_t part = static_cast<size_t>(std::min<uint64_t>(kChunk * 64, size - done));
        if (CommitFaultHook hook = g_faultHook.load();
            hook && hook(CommitStage::Writing, done + part))
            return StorageError::WriteFault;
        ssize_t n = -1;
        if (kernel) {
            off64_t in = static_cast<off64_t>(done), out = static_cast<off64_t>(done);
            n = copy_file_range(from, &in, to, &out, part, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                          errno == EOPNOTSUPP || errno == EBADF)) {
                kernel = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(kChunk);
            n = pread(from, buffer.data(), std::min(part, buffer.size()), static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            for (ssize_t w = 0; n > 0 && w < n;) {
                ssize_t k = pwrite(to, buffer.data() + w, static_cast<size_t>(n - w),
                                   static_cast<off_t>(done + static_cast<uint64_t>(w)));
                if (k < 0 && errno == EINTR) continue;
                if (k <= 0) {
                    n = -1;
                    break;
                }
                w += k;
            }
        }
        if (n < 0) {
            StorageError e = FromErrno(errno);
            return e == StorageError::Other ? StorageError::WriteFault : e;
        }
        if (n == 0) return StorageError::WriteFault;  // the file is shorter than it said
        done += static_cast<uint64_t>(n);
    }
    return StorageError::None;
}

// Writes the tree to a new file beside path and renames it over path: the
// tree's own encoding, or where sourceFd is given the bytes of that file (a
// committed file of the same shape). On success fdOut is the new file, open
// and locked; on failure path is untouched.
StorageError CommitTree(const std::string& path, int oldFd, const Node& tree, int& fdOut,
                        int sourceFd = -1)
{
    // A new job gets 0666 less the umask, so 022 gives 0644. A replaced job keeps the permissions
    // it had.
    mode_t mode = 0666 & ~static_cast<mode_t>(platform::detail::CurrentUmask());
    struct stat st;
    if (oldFd >= 0 && fstat(oldFd, &st) == 0) mode = st.st_mode & 07777;

    std::string temp;
    int fd = -1;
    if (StorageError made = platform::detail::MakeLockedTemporary(path, temp, fd);
        made != StorageError::None)
        return made;

    // Closes and removes the temporary; for use up to the rename. The error argument is worked out
    // before the call, so close cannot change errno first.
    auto fail = [&](StorageError e) {
        close(fd);
        unlink(temp.c_str());
        return e;
    };
    StorageError e;
    try {
        e = sourceFd >= 0 ? CopyFileBytes(sourceFd, fd) : WriteTree(fd, tree);
    } catch (const std::bad_alloc&) {
        e = StorageError::InsufficientMemory;
    }
    if (e != StorageError::None) return fail(e);
    CommitFaultHook hook = g_faultHook.load();
    if (hook && hook(CommitStage::BeforeSync, 0)) return fail(StorageError::WriteFault);
    // The content has to be on disk before the name changes; otherwise a crash could leave the
    // job's name on an incomplete file.
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0)
        return fail(FromErrno(errno) == StorageError::Other ? StorageError::WriteFault
                                                            : FromErrno(errno));
    // The new file is locked (since its creation) before it takes the job's
    // name, so that the job is never unlocked.
    if (hook && hook(CommitStage::BeforeRename, 0)) return fail(StorageError::WriteFault);
    if (rename(temp.c_str(), path.c_str()) != 0)
        return fail(FromErrno(errno) == StorageError::Other ? StorageError::WriteFault
                                                            : FromErrno(errno));
    platform::detail::SyncFolder(path);
    // The caller owns the new descriptor from here and also closes oldFd, which is left open and
    // locked.
    fdOut = fd;
    return StorageError::None;
}

}  // namespace

// Each temporary is locked by its writer from its creation, so one that can be
// locked belongs to a process that was killed while it committed. An append
// that was stopped while it wrote the header is finished here too (unless the
// file is in use), so that opening a job tidies the archive beside it.
void RemoveStaleCommitTemporaries(const std::string& path)
{
    platform::detail::FinishInterruptedAppend(path);
    const std::string prefix = "." + BaseOf(path) + ".";
    constexpr std::size_t kSuffix = 6;
    DIR* dir = opendir(DirOf(path).c_str());
    if (!dir) return;
    const int dfd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // For a job "a.job" the prefix is ".a.job." with 7 characters, so a candidate has 7 + 6 =
        // 13.
        if (name.size() != prefix.size() + kSuffix || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        int fd = openat(dfd, name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        struct stat st, now;
        // Removed when it is a regular file of this user, its lock is free, and the name still
        // stands for the file that was locked. The lock is tied to the open file, so a commit
        // running in another thread of this process is spared as well.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            LockFd(fd, true) == StorageError::None &&
            fstatat(dfd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
            now.st_dev == st.st_dev)
            unlinkat(dfd, name.c_str(), 0);
        close(fd);
    }
    closedir(dir);
}

namespace {

// Ends the root for all its handles: the file is closed, the tree is marked detached and dropped,
// and changes not committed are lost. A second call does nothing. fd and committedShape change
// under the Roots lock because CommittedFileOfShape reads them from other threads.
void ReleaseRoot(Root& root)
{
    if (root.released) return;
    {
        std::lock_guard<std::mutex> lock(Roots().mutex);
        root.released = true;
        if (root.fd >= 0) close(root.fd);  // drops the lock
        root.fd = -1;
        root.committedShape.clear();
    }
    if (root.tree) DetachTree(*root.tree);
    root.tree.reset();
}

}  // namespace

// ---- errors -------------------------------------------------------------------

FailureClass FailureClassOf(StorageError error)
{
    switch (error) {
    case StorageError::None:
        return FailureClass::None;
    case StorageError::AccessDenied:
        return FailureClass::AccessDenied;
    case StorageError::ShareViolation:
    case StorageError::LockViolation:
        return FailureClass::ShareViolation;
    default:
        return FailureClass::Other;
    }
}

const char* StorageErrorText(StorageError error)
{
    switch (error) {
    case StorageError::None:
        return "no error";
    case StorageError::NotFound:
        return "file or element not found";
    case StorageError::AccessDenied:
        return "access denied";
    case StorageError::ShareViolation:
        return "share or lock violation";
    case StorageError::LockViolation:
        return "lock violation";
    case StorageError::FileExists:
        return "file already exists";
    case StorageError::InvalidName:
        return "invalid name";
    case StorageError::InvalidFunction:
        return "invalid function";
    case StorageError::InvalidParameter:
        return "invalid parameter";
    case StorageError::InsufficientMemory:
        return "insufficient memory";
    case StorageError::TooManyOpenFiles:
        return "too many open files";
    case StorageError::Reverted:
        return "reverted";
    case StorageError::NotCompoundFile:
        return "not a compound file";
    case StorageError::Damaged:
        return "damaged compound file";
    case StorageError::MediumFull:
        return "disk full";
    case StorageError::WriteFault:
        return "write fault";
    case StorageError::TooLarge:
        return "stream too large for a compound file";
    case StorageError::Other:
        break;
    }
    return "storage failure";
}

void SetCommitFaultHookForTesting(CommitFaultHook hook)
{
    g_faultHook.store(hook);
}

void SetFileAccessHookForTesting(FileAccessHook hook)
{
    g_accessHook.store(hook);
}

bool platform::detail::CommitFaultAt(CommitStage stage, uint64_t bytesWritten)
{
    CommitFaultHook hook = g_faultHook.load();
    return hook && hook(stage, bytesWritten);
}

void platform::detail::ReportFileAccess(const std::string& path, FileAccess access, uint64_t offset,
                                        uint64_t bytes)
{
    if (FileAccessHook hook = g_accessHook.load()) hook(path, access, offset, bytes);
}

// ---- Stream ---------------------------------------------------------------------

Stream::Stream(std::shared_ptr<Root> root, std::shared_ptr<Node> node, uint64_t generation)
    : m_root(std::move(root)), m_node(std::move(node)), m_generation(generation)
{
}

Stream::~Stream() = default;

StorageError Stream::Check(bool forWriting) const
{
    if (!IsValid()) return StorageError::Reverted;
    if (forWriting && m_root->mode == OpenMode::ReadOnly) return StorageError::AccessDenied;
    return StorageError::None;
}

bool Stream::IsValid() const
{
    // A handle dies when its file is closed, when Revert moves the generation on, or when its
    // element was removed or replaced by one of the other kind.
    return m_root && m_node && !m_root->released && m_root->generation == m_generation &&
           !m_node->detached && m_node->kind == ElementKind::Stream;
}

namespace {

// A stream of many megabytes (a job's points) is given huge pages, so that
// filling it does not fault page by page.
void AdviseLargeStream(std::vector<uint8_t>& data)
{
    // Capacity counts rather than size, as Reserve and Write call this before the new bytes are
    // there.
    if (data.capacity() >= LargeAllocator<uint8_t>::kMappedBytes)
        AdviseHugePages(data.data(), data.capacity());
}

}  // namespace

// Copies what is left, at most count, and moves the position by that much: at position 90 of 100
// bytes, a request for 50 gives 10. The result 0 stands alike for the end of the stream, a count
// of 0 and a dead handle.
size_t Stream::Read(void* buffer, size_t count)
{
    if (Check(false) != StorageError::None || count == 0) return 0;
    const auto& data = BytesOf(*m_node);
    if (m_position >= data.size()) return 0;
    size_t n = static_cast<size_t>(std::min<uint64_t>(count, data.size() - m_position));
    std::memcpy(buffer, data.data() + m_position, n);
    m_position += n;
    return n;
}

StorageError Stream::Write(const void* buffer, size_t count)
{
    if (StorageError e = Check(true); e != StorageError::None) return e;
    if (count == 0) return StorageError::None;
    if (!buffer) return StorageError::InvalidParameter;
    const auto& current = BytesOf(*m_node);
    // Written as a subtraction so that the sum cannot wrap around before it is compared.
    if (m_position > SIZE_MAX - count || m_position + count > current.max_size())
        return StorageError::TooLarge;
    size_t end = static_cast<size_t>(m_position) + count;
    // Bytes written over the same bytes change nothing (a writer that puts
    // back what a stream holds keeps it shared with its copies).
    if (end <= current.size() && std::memcmp(current.data() + m_position, buffer, count) == 0) {
        m_position = end;
        return StorageError::None;
    }
    std::vector<uint8_t>* own = nullptr;
    try {
        own = &OwnBytes(*m_node);
        auto& data = *own;
        if (end > data.size()) {
            // Grows by at least half, so many small writes do not each move the whole buffer: with
            // a capacity of 100 and 101 bytes needed, 150 are reserved.
            if (end > data.capacity()) {
                data.reserve(std::max(end, data.capacity() + data.capacity() / 2));
                AdviseLargeStream(data);
            }
            // New bytes are zero, so a write beyond the end leaves zeros in the gap: size 10,
            // position 12 and 4 bytes give size 16, with bytes 10 and 11 zero.
            data.resize(end);
        }
    } catch (const std::bad_alloc&) {
        return StorageError::InsufficientMemory;
    } catch (const std::length_error&) {
        return StorageError::TooLarge;
    }
    std::memcpy(own->data() + m_position, buffer, count);
    m_position = end;
    m_node->revision = platform::detail::NextRevision();
    return StorageError::None;
}

// Moves the position, which may lie past the end; the stream does not grow until something is
// written there. From the end of 100 bytes, an offset of -20 gives 80. A target below 0 or above
// INT64_MAX is refused and the position stays.
StorageError Stream::Seek(int64_t offset, SeekOrigin origin, uint64_t* newPosition)
{
    if (StorageError e = Check(false); e != StorageError::None) return e;
    uint64_t base = origin == SeekOrigin::Begin     ? 0
                    : origin == SeekOrigin::Current ? m_position
                                                    : SizeOf(*m_node);
    if (base > static_cast<uint64_t>(INT64_MAX)) return StorageError::InvalidFunction;
    int64_t b = static_cast<int64_t>(base);
    // The test for a large offset comes first, so b + offset is not computed when it would
    // overflow.
    if ((offset > 0 && b > INT64_MAX - offset) || b + offset < 0)
        return StorageError::InvalidFunction;
    m_position = static_cast<uint64_t>(b + offset);
    if (newPosition) *newPosition = m_position;
    return StorageError::None;
}

uint64_t Stream::Tell() const
{
    return m_position;
}

uint64_t Stream::Size() const
{
    return IsValid() ? SizeOf(*m_node) : 0;
}

// Settles first, so a stream created again with its old bytes reports its old revision. Ask after
// the last write: an earlier call compares unfinished content, and the old bytes are then no
// longer kept for comparison.
uint64_t Stream::Revision() const
{
    if (!IsValid()) return 0;
    SettleReplaced(*m_node);
    return m_node->revision;
}

// Cuts the stream or fills it up with zeros; the position is left alone even when it then lies
// past the end. Setting the present size changes nothing, not even the revision.
StorageError Stream::SetSize(uint64_t size)
{
    if (StorageError e = Check(true); e != StorageError::None) return e;
    if (size > BytesOf(*m_node).max_size()) return StorageError::TooLarge;
    if (size == SizeOf(*m_node)) return StorageError::None;
    try {
        OwnBytes(*m_node).resize(static_cast<size_t>(size));
        m_node->revision = platform::detail::NextRevision();
    } catch (const std::bad_alloc&) {
        return StorageError::InsufficientMemory;
    } catch (const std::length_error&) {
        return StorageError::TooLarge;
    }
    return StorageError::None;
}

// Takes over the caller's vector by swapping, so nothing is copied and the caller is left with an
// empty one. The allocation that can fail comes before the swap, so on failure the caller still
// has the bytes. The position is not changed.
StorageError Stream::Assign(std::vector<uint8_t>&& bytes)
{
    if (StorageError e = Check(true); e != StorageError::None) return e;
    std::shared_ptr<Bytes> taken;
    try {
        taken = std::make_shared<Bytes>();
    } catch (const std::bad_alloc&) {
        return StorageError::InsufficientMemory;
    }
    taken->bytes.swap(bytes);
    m_node->data = std::move(taken);
    m_node->revision = platform::detail::NextRevision();
    // The whole stream is there: the same bytes as before the create keep
    // their buffer and revision.
    SettleReplaced(*m_node);
    return StorageError::None;
}

// Makes room for a known amount of writing without changing size, content or revision. A size
// below the present capacity has no effect on it.
StorageError Stream::Reserve(uint64_t size)
{
    if (StorageError e = Check(true); e != StorageError::None) return e;
    if (size > BytesOf(*m_node).max_size()) return StorageError::TooLarge;
    // Room in a buffer other streams share would be room in their copy too;
    // the first change takes a copy of its own anyway.
    if (m_node->data && m_node->data.use_count() > 1) return StorageError::None;
    try {
        if (!m_node->data) m_node->data = std::make_shared<Bytes>();
        m_node->data->bytes.reserve(static_cast<size_t>(size));
        AdviseLargeStream(m_node->data->bytes);
    } catch (const std::bad_alloc&) {
        return StorageError::InsufficientMemory;
    } catch (const std::length_error&) {
        return StorageError::TooLarge;
    }
    return StorageError::None;
}

ElementInfo Stream::Stat() const
{
    ElementInfo info;
    info.kind = ElementKind::Stream;
    if (m_node) info.name = m_node->name;
    info.size = Size();
    return info;
}

// Stream changes go straight into the tree and reach the file with the root's Commit, so all that
// is left here is to report whether the handle is alive.
StorageError Stream::Commit()
{
    return Check(false);
}
StorageError Stream::Revert()
{
    return Check(false);
}

// ---- Storage --------------------------------------------------------------------

Storage::Storage(std::shared_ptr<Root> root, std::shared_ptr<Node> node, uint64_t generation,
                 bool isRoot)
    : m_root(std::move(root)), m_node(std::move(node)), m_generation(generation), m_isRoot(isRoot)
{
}

// The root handle ends the file: streams and storages opened from it go dead even while their
// handles still exist, and uncommitted changes are lost. Other storage handles release nothing.
Storage::~Storage()
{
    if (m_isRoot && m_root) ReleaseRoot(*m_root);
}

bool Storage::IsValid() const
{
    if (!m_root || !m_node || m_root->released) return false;
    // Revert keeps the root node and exchanges its children, so the root handle stays good across
    // generations.
    if (m_isRoot) return true;
    return m_root->generation == m_generation && !m_node->detached &&
           m_node->kind == ElementKind::Storage;
}

StorageError Storage::Check(bool forWriting) const
{
    if (!IsValid()) return StorageError::Reverted;
    if (forWriting && m_root->mode == OpenMode::ReadOnly) return StorageError::AccessDenied;
    return StorageError::None;
}

const std::string& Storage::FilePath() const
{
    static const auto* none = new std::string;
    return m_root ? m_root->path : *none;
}

Opened<Storage> Storage::OpenFile(const std::string& path, OpenMode mode)
{
    Opened<Storage> result;
    auto root = std::make_shared<Root>();
    root->mode = mode;
    if ((result.error = ResolvePath(path, root->path)) != StorageError::None) return result;
    // An append that a crash stopped while it wrote the header is finished first.
    platform::detail::FinishInterruptedAppend(root->path);
    int fd = -1;
    if ((result.error = OpenLocked(root->path, mode, fd)) != StorageError::None) return result;
    // Root owns the descriptor from here, so the later failures go through ReleaseRoot, which
    // closes it.
    root->fd = fd;
    // Refused now rather than at the first commit, which could not rename in this folder.
    if (mode == OpenMode::ReadWrite && !FolderWritable(root->path)) {
        ReleaseRoot(*root);
        result.error = StorageError::AccessDenied;
        return result;
    }
    if (mode == OpenMode::ReadWrite) RemoveStaleCommitTemporaries(root->path);
    if ((result.error = LoadTree(fd, root->tree)) != StorageError::None) {
        ReleaseRoot(*root);
        return result;
    }
    try {
        // This is the state HasUncommittedChanges compares with. committedShape stays empty,
        // because this root has not written the file, so the first Commit writes it out even
        // without changes.
        root->fileShape = TreeShape(*root->tree);
    } catch (const std::bad_alloc&) {
        ReleaseRoot(*root);
        result.error = StorageError::InsufficientMemory;
        return result;
    }
    auto node = root->tree;
    uint64_t gen = root->generation;
    result.handle.reset(new Storage(root, node, gen, true));
    RegisterRoot(root);
    return result;
}

// Makes an empty compound file at path at once, replacing a regular file there, and returns its
// root handle. The old file need not be a compound file, but nobody else may have it locked. The
// replacement goes through CommitTree, so the old file is still in place if writing the new one
// fails.
Opened<Storage> Storage::CreateFile(const std::string& path)
{
    Opened<Storage> result;
    auto root = std::make_shared<Root>();
    root->mode = OpenMode::ReadWrite;
    if ((result.error = ResolvePath(path, root->path)) != StorageError::None) return result;
    struct stat st;
    if (lstat(root->path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            result.error = StorageError::AccessDenied;
            return result;
        }
        // Whatever is there is replaced, but not while someone has it open.
        int fd = -1;
        StorageError e = OpenLocked(root->path, OpenMode::ReadWrite, fd);
        if (e == StorageError::NotCompoundFile) {  // not a regular file
            result.error = StorageError::AccessDenied;
            return result;
        }
        if (e != StorageError::None) {
            result.error = e;
            return result;
        }
        root->fd = fd;
    }
    if (!FolderWritable(root->path)) {
        ReleaseRoot(*root);
        result.error = StorageError::AccessDenied;
        return result;
    }
    root->tree = std::make_shared<Node>();
    root->tree->kind = ElementKind::Storage;
    int newFd = -1;
    if ((result.error = CommitTree(root->path, root->fd, *root->tree, newFd)) !=
        StorageError::None) {
        ReleaseRoot(*root);
        return result;
    }
    // The new file is already locked when the old one is let go. The Roots lock is not needed, as
    // this root is registered further down.
    if (root->fd >= 0) close(root->fd);
    root->fd = newFd;
    root->committedShape = TreeShape(*root->tree);
    root->fileShape = root->committedShape;
    auto node = root->tree;
    uint64_t gen = root->generation;
    result.handle.reset(new Storage(root, node, gen, true));
    RegisterRoot(root);
    return result;
}

Opened<Storage> Storage::OpenStorage(const std::string& name)
{
    Opened<Storage> result;
    if ((result.error = Check(false)) != StorageError::None) return result;
    auto it = FindChild(*m_node, name);
    if (it == m_node->children.end() || (*it)->kind != ElementKind::Storage) {
        result.error = Missing(name);
        return result;
    }
    // Takes the root's present generation and not m_generation, which on a root handle is out of
    // date after a Revert.
    result.handle.reset(new Storage(m_root, *it, m_root->generation, false));
    return result;
}

namespace {

// The child element of that name and kind under the parent, made new: an
// element of that name already there is refused (FailIfExists) or replaced;
// one of the same kind keeps its place and is emptied (a storage also loses
// its class id), one of the other kind is detached and a new one takes its
// place.
StorageError MakeChild(Node& parent, const std::string& name, CreateMode mode, ElementKind kind,
                       std::shared_ptr<Node>& made)
{
    if (!IsValidElementName(name)) return StorageError::InvalidName;
    try {
        auto it = FindChild(parent, name);
        if (it != parent.children.end()) {
            if (mode == CreateMode::FailIfExists) return StorageError::FileExists;
            if ((*it)->kind == kind) {
                // The node stays in place, so handles already open on it remain valid and see the
                // emptied element. It also keeps its old spelling when name differs in case.
                made = *it;
                if (kind == ElementKind::Storage) {
                    for (auto& c : made->children) DetachTree(*c);
                    made->children.clear();
                    made->clsid = {};
                } else {
                    // Kept until the stream is known to hold other bytes.
                    if (!made->hasReplaced) {
                        // Only the first create keeps the old bytes; a second one before they are
                        // settled would otherwise put half-written content in their place.
                        made->hasReplaced = true;
                        made->replaced = std::move(made->data);
                        made->replacedRevision = made->revision;
                    }
                    made->data.reset();
                    made->revision = platform::detail::NextRevision();
                }
                return StorageError::None;
            }
            DetachTree(**it);
            made = std::make_shared<Node>();
            made->name = name;
            made->kind = kind;
            *it = made;
        } else {
            made = std::make_shared<Node>();
            made->name = name;
            made->kind = kind;
            parent.children.push_back(made);
        }
    } catch (const std::bad_alloc&) {
        return StorageError::InsufficientMemory;
    }
    return StorageError::None;
}

// A new child of the storage whose state the caller checked for writing,
// handed out through make (which builds the handle over the child's node).
template <class T, class Make>
Opened<T> CreateChild(StorageError checked, Node* parent, const std::string& name, CreateMode mode,
                      ElementKind kind, Make make)
{
    Opened<T> result;
    // parent is not touched when the check failed, since it may then be null.
    if ((result.error = checked) != StorageError::None) return result;
    std::shared_ptr<Node> node;
    if ((result.error = MakeChild(*parent, name, mode, kind, node)) != StorageError::None)
        return result;
    try {
        result.handle.reset(make(std::move(node)));
    } catch (const std::bad_alloc&) {
        result.error = StorageError::InsufficientMemory;
    }
    return result;
}

}  // namespace

Opened<Storage> Storage::CreateStorage(const std::string& name, CreateMode mode)
{
    return CreateChild<Storage>(Check(true), m_node.get(), name, mode, ElementKind::Storage,
                                [&](std::shared_ptr<Node> node) {
                                    return new Storage(m_root, std::move(node), m_root->generation,
                                                       false);
                                });
}

Opened<Stream> Storage::OpenStream(const std::string& name)
{
    Opened<Stream> result;
    if ((result.error = Check(false)) != StorageError::None) return result;
    auto it = FindChild(*m_node, name);
    if (it == m_node->children.end() || (*it)->kind != ElementKind::Stream) {
        result.error = Missing(name);
        return result;
    }
    result.handle.reset(new Stream(m_root, *it, m_root->generation));
    return result;
}

Opened<Stream> Storage::CreateStream(const std::string& name, CreateMode mode)
{
    return CreateChild<Stream>(Check(true), m_node.get(), name, mode, ElementKind::Stream,
                               [&](std::shared_ptr<Node> node) {
                                   return new Stream(m_root, std::move(node), m_root->generation);
                               });
}

std::vector<ElementInfo> Storage::Enumerate() const
{
    std::vector<ElementInfo> list;
    if (Check(false) != StorageError::None) return list;
    list.reserve(m_node->children.size());
    for (const auto& c : m_node->children)
        list.push_back({c->name, c->kind, c->kind == ElementKind::Stream ? SizeOf(*c) : 0});
    std::stable_sort(list.begin(), list.end(), [](const ElementInfo& a, const ElementInfo& b) {
        // Shorter names come first, then alphabetical order without case, so "Zed" comes before
        // "Alpha".
        size_t la = Utf16Units(a.name), lb = Utf16Units(b.name);
        if (la != lb) return la < lb;
        return CompareNames(a.name, b.name) < 0;
    });
    return list;
}

bool Storage::HasElement(const std::string& name) const
{
    return Check(false) == StorageError::None && FindChild(*m_node, name) != m_node->children.end();
}

StorageError Storage::DestroyElement(const std::string& name)
{
    if (StorageError e = Check(true); e != StorageError::None) return e;
    auto it = FindChild(*m_node, name);
    if (it == m_node->children.end()) return Missing(name);
    // Marked before it is erased, so open handles to it report Reverted; the node itself lives
    // until the last of them is gone.
    DetachTree(**it);
    m_node->children.erase(it);
    return StorageError::None;
}

StorageError Storage::RenameElement(const std::string& oldName, const std::string& newName)
{
    if (StorageError e = Check(true); e != StorageError::None) return e;
    if (!IsValidElementName(newName)) return StorageError::InvalidName;
    auto it = FindChild(*m_node, oldName);
    if (it == m_node->children.end()) return Missing(oldName);
    auto other = FindChild(*m_node, newName);
    // Finding the same element again means that just the case changes, as from "job" to "Job",
    // which is allowed.
    if (other != m_node->children.end() && other != it) return StorageError::FileExists;
    (*it)->name = newName;
    return StorageError::None;
}

// Copies the children and the class id, and leaves elements that only the target has. Buffers are
// shared, so large streams cost no copying until one side changes. Running out of memory while the
// copies are made leaves the target unchanged.
StorageError Storage::CopyTo(Storage& target) const
{
    if (StorageError e = Check(false); e != StorageError::None) return e;
    if (StorageError e = target.Check(true); e != StorageError::None) return e;
    // Copy first, then merge: the target may lie inside this storage.
    try {
        std::vector<std::shared_ptr<Node>> copies;
        copies.reserve(m_node->children.size());
        for (const auto& c : m_node->children) copies.push_back(DeepCopy(*c));
        target.m_node->clsid = m_node->clsid;
        MergeInto(*target.m_node, std::move(copies));
    } catch (const std::bad_alloc&) {
        return StorageError::InsufficientMemory;
    }
    return StorageError::None;
}

// Writes the whole tree when called on the root handle; on another storage it just checks the
// handle, as changes there are already in the shared tree. It takes the tree's shape, stops if the
// file already has it, copies a committed file of equal shape or else encodes the tree, and then
// takes over the new descriptor. On failure the tree keeps its changes, so the commit can be tried
// again.
StorageError Storage::Commit()
{
    if (StorageError e = Check(false); e != StorageError::None) return e;
    if (!m_isRoot) return StorageError::None;
    if (m_root->mode == OpenMode::ReadOnly) return StorageError::AccessDenied;
    std::string shape;
    try {
        shape = TreeShape(*m_root->tree);
    } catch (const std::bad_alloc&) {
        return StorageError::InsufficientMemory;
    }
    {
        // Nothing changed since this root's last commit: the file holds it.
        std::lock_guard<std::mutex> lock(Roots().mutex);
        if (!m_root->committedShape.empty() && m_root->committedShape == shape)
            return StorageError::None;
    }
    const int source = CommittedFileOfShape(shape);
    int newFd = -1;
    StorageError e = CommitTree(m_root->path, m_root->fd, *m_root->tree, newFd, source);
    if (source >= 0) close(source);
    if (e != StorageError::None) return e;
    // The lock keeps CommittedFileOfShape from duplicating the old descriptor while it is being
    // replaced.
    std::lock_guard<std::mutex> lock(Roots().mutex);
    if (m_root->fd >= 0) close(m_root->fd);
    m_root->fd = newFd;
    m_root->fileShape = shape;
    m_root->committedShape = std::move(shape);
    return StorageError::None;
}

// Reads the file again and replaces everything below the root; on another storage it does nothing.
// Read-only files can be reverted too. The new tree is read before the old one is touched, so a
// failed read leaves handles and changes as they were.
StorageError Storage::Revert()
{
    if (StorageError e = Check(false); e != StorageError::None) return e;
    if (!m_isRoot) return StorageError::None;
    std::shared_ptr<Node> fresh;
    if (StorageError e = LoadTree(m_root->fd, fresh); e != StorageError::None) return e;
    // The root node stays (its handle lives on); everything inside is new.
    for (auto& c : m_root->tree->children) DetachTree(*c);
    m_root->tree->children = std::move(fresh->children);
    m_root->tree->clsid = fresh->clsid;
    // Makes the stream and non-root storage handles opened earlier invalid; they have to be opened
    // again.
    ++m_root->generation;
    try {
        m_root->fileShape = TreeShape(*m_root->tree);
    } catch (const std::bad_alloc&) {
        // An empty shape makes HasUncommittedChanges answer true, the cautious side when the state
        // is unknown.
        m_root->fileShape.clear();
    }
    return StorageError::None;
}

// Compares the tree's shape with that of the file, so a stream created again with its old bytes
// does not count as a change. A missing shape or a lack of memory counts as changed; a read-only
// file has nothing to commit.
bool Storage::HasUncommittedChanges() const
{
    if (!IsValid()) return false;
    if (m_root->mode == OpenMode::ReadOnly) return false;
    try {
        return m_root->fileShape.empty() || TreeShape(*m_root->tree) != m_root->fileShape;
    } catch (const std::bad_alloc&) {
        return true;
    }
}

// Lends the node without ownership: the pointer is good as long as the handle, or something else,
// holds the node. A dead handle gives null.
const Node* platform::detail::NodeOf(const Storage& storage)
{
    return storage.IsValid() ? storage.m_node.get() : nullptr;
}

ElementInfo Storage::Stat() const
{
    ElementInfo info;
    info.kind = ElementKind::Storage;
    // The root node has no name of its own, so the file's path is given.
    if (m_isRoot && m_root)
        info.name = m_root->path;
    else if (m_node)
        info.name = m_node->name;
    return info;
}

}  // namespace platform
