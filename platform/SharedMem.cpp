#include "platform/SharedMem.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Longest object name we make (without the leading '/'); well below NAME_MAX.
constexpr std::size_t kMaxObjectName = 200;

// Bytes of the object locked by openers. They lie far beyond the data, so the
// locks never get in the way of anything that maps the block.
constexpr off_t kGateByte = off_t(1) << 30;  // held while opening or closing
constexpr off_t kLiveByte = kGateByte + 1;   // shared by every opener alive

std::uint64_t Fnv1a64(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool LockByte(int fd, off_t byte, short type, bool wait)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

void SetError(std::string* error, const std::string& text)
{
    if (error) *error = text;
}

std::string ErrnoText(const char* what, const std::string& name)
{
    return std::string(what) + " " + name + ": " + std::strerror(errno);
}

}  // namespace

std::string SharedMemoryObjectName(std::string_view mappingName)
{
    // An escape no two mapping names share: "%" and "/" (and NUL) become
    // "%25", "%2F" and "%00", every other character stays.
    std::string body;
    for (char c : mappingName) {
        if (c == '%')
            body += "%25";
        else if (c == '/')
            body += "%2F";
        else if (c == '\0')
            body += "%00";
        else
            body += c;
    }
    if (body.size() > kMaxObjectName || body.empty() || body == "." || body == "..") {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx",
                      static_cast<unsigned long long>(Fnv1a64(mappingName)));
        const std::size_t tail = kMaxObjectName - 17;
        std::string shortened = hex;
        shortened += '_';
        if (body.size() > tail) body.erase(0, body.size() - tail);
        shortened += body;
        body = std::move(shortened);
    }
    return "/" + body;
}

bool SharedMemoryExists(std::string_view mappingName)
{
    const std::string name = SharedMemoryObjectName(mappingName);
    int fd = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    close(fd);
    return true;
}

int RemoveStaleSharedBlocks(std::string_view suffix)
{
    // POSIX objects are the files of this folder on Linux.
    DIR* dir = opendir("/dev/shm");
    if (!dir) return 0;
    int removed = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string_view file(entry->d_name);
        if (file.size() <= suffix.size() || file.substr(file.size() - suffix.size()) != suffix)
            continue;
        const std::string name = "/" + std::string(file);
        int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0) continue;
        struct stat st;
        // The gate keeps openers and closers out while we look; the live byte
        // is held by every opener alive.
        if (fstat(fd, &st) == 0 && st.st_uid == geteuid() &&
            LockByte(fd, kGateByte, F_WRLCK, false) && LockByte(fd, kLiveByte, F_WRLCK, false)) {
            int check = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
            struct stat named;
            if (check >= 0) {
                if (fstat(check, &named) == 0 && named.st_dev == st.st_dev &&
                    named.st_ino == st.st_ino && shm_unlink(name.c_str()) == 0)
                    ++removed;
                close(check);
            }
        }
        close(fd);  // releases our locks
    }
    closedir(dir);
    return removed;
}

std::unique_ptr<SharedBlock> SharedBlock::Open(std::string_view mappingName, std::size_t size,
                                               std::string* error)
{
    return Open(
        mappingName, size, [](void*, bool) {}, error);
}

std::unique_ptr<SharedBlock> SharedBlock::OpenLocked(std::string_view mappingName, std::size_t size,
                                                     std::string* error)
{
    const std::string name = SharedMemoryObjectName(mappingName);
    if (size == 0) {
        SetError(error, "Shared memory " + name + " needs a size");
        return nullptr;
    }
    // A closer may remove the object between our open and our taking the
    // gate; then we hold a dead object and start again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            SetError(error, ErrnoText("Cannot open shared memory", name));
            return nullptr;
        }
        struct stat st;
        if (fstat(fd, &st) != 0) {
            SetError(error, ErrnoText("Cannot examine shared memory", name));
            close(fd);
            return nullptr;
        }
        if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
            SetError(error, "Shared memory " + name +
                                " belongs to another user or is open to others; it is not used");
            close(fd);
            return nullptr;
        }
        if (!LockByte(fd, kGateByte, F_WRLCK, true)) {
            SetError(error, ErrnoText("Cannot lock shared memory", name));
            close(fd);
            return nullptr;
        }
        // Is the name still ours?
        int check = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
        struct stat named;
        bool same = false;
        if (check >= 0) {
            same =
                fstat(check, &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino;
            close(check);
        }
        if (!same) {
            close(fd);  // drops our locks on the dead object
            continue;
        }

        std::unique_ptr<SharedBlock> block(new SharedBlock);
        block->m_fd = fd;
        block->m_size = size;
        block->m_objectName = name;

        if (LockByte(fd, kLiveByte, F_WRLCK, false)) {
            // Nobody else is alive in it: a new block, or one left by openers
            // that are gone. Start from zeroes either way.
            block->m_created = true;
            if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
                SetError(error, ErrnoText("Cannot size shared memory", name));
                shm_unlink(name.c_str());
                close(fd);
                block->m_fd = -1;
                return nullptr;
            }
            LockByte(fd, kLiveByte, F_RDLCK, false);  // downgrade: others may join
        } else {
            if (!LockByte(fd, kLiveByte, F_RDLCK, true)) {
                SetError(error, ErrnoText("Cannot join shared memory", name));
                close(fd);
                block->m_fd = -1;
                return nullptr;
            }
            if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(size)) {
                SetError(error,
                         "Shared memory " + name + " is smaller than expected; it is not used");
                close(fd);
                block->m_fd = -1;
                return nullptr;
            }
        }
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            SetError(error, ErrnoText("Cannot map shared memory", name));
            if (block->m_created) shm_unlink(name.c_str());
            close(fd);
            block->m_fd = -1;
            return nullptr;
        }
        block->m_data = data;
        return block;
    }
    SetError(error, "Shared memory " + name + " keeps disappearing while it is opened");
    return nullptr;
}

void SharedBlock::Unlock()
{
    if (m_fd >= 0) LockByte(m_fd, kGateByte, F_UNLCK, false);
}

void SharedBlock::LockForClose()
{
    if (m_fd >= 0) LockByte(m_fd, kGateByte, F_WRLCK, true);
}

void SharedBlock::FinishClose()
{
    if (m_closed) return;
    m_closed = true;
    if (m_fd >= 0) {
        LockByte(m_fd, kLiveByte, F_UNLCK, false);
        if (LockByte(m_fd, kLiveByte, F_WRLCK, false)) {
            // The last opener alive: the block goes with us. Remove the name
            // only while it still refers to this object.
            struct stat mine;
            struct stat named;
            int check = shm_open(m_objectName.c_str(), O_RDONLY | O_CLOEXEC, 0);
            if (check >= 0) {
                if (fstat(m_fd, &mine) == 0 && fstat(check, &named) == 0 &&
                    mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
                    shm_unlink(m_objectName.c_str());
                }
                close(check);
            }
        }
    }
    if (m_data) munmap(m_data, m_size);
    m_data = nullptr;
    if (m_fd >= 0) close(m_fd);  // releases the remaining locks
    m_fd = -1;
}

SharedBlock::~SharedBlock()
{
    if (!m_closed) {
        LockForClose();
        FinishClose();
    }
}

}  // namespace platform
