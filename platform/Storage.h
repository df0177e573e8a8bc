// Structured storage: the job file and its archive are compound files
// (MS-CFB) holding storages (folders) and streams (byte sequences).
//
// A compound file opened here is read completely into memory. Every change
// lives in memory until the root storage is committed; Commit writes the whole
// tree as a new compound file to a temporary file in the job's folder, flushes
// it to disk and renames it over the job, so an interrupted commit leaves the
// previous file as it was. Revert drops everything since the last commit.
// The temporary (".<file>.XXXXXX") is locked by its writer from its creation;
// opening the file for writing removes the ones of writers that are gone.
//
// Every root is transacted. Child storages share their root's transaction: a
// child's Commit and Revert do nothing (the root's commit writes them), which
// is also how the callers' non-transacted opens behave here. A caller that
// opens a file "directly" opens it ReadWrite and commits before releasing it.
//
// While a root is open, its file is locked (an open-file-description lock kept
// for the life of the root): a second open for writing, from this process or
// another, fails with ShareViolation; a read-only open fails likewise while a
// writer holds the file. Releasing the root releases the lock; handles to its
// children that are still around then fail with Reverted.
//
// Element names compare without regard to case and keep the spelling they were
// given; a name is 1 to 31 characters (UTF-16 units) and holds none of
// \ / : !
//
// Handles are shared_ptr's; several handles to the same stream see the same
// bytes (each keeps its own position). Not thread-safe: use a root and its
// handles from one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class StorageError {
    None = 0,
    NotFound,         // the file, or the element, does not exist
    AccessDenied,     // no permission, read-only file, folder or handle
    ShareViolation,   // the file is open (locked) by this or another process
    LockViolation,    // a lock could not be taken for another reason
    FileExists,       // an element of that name exists (create without replace)
    InvalidName,      // empty, longer than 31 characters, or a forbidden character
    InvalidFunction,  // e.g. a seek before the start of a stream
    InvalidParameter,
    InsufficientMemory,
    TooManyOpenFiles,
    Reverted,         // the handle's element was destroyed, reverted or its root released
    NotCompoundFile,  // the file is not a compound file
    Damaged,          // a compound file that cannot be read completely
    MediumFull,       // no space left for the commit
    WriteFault,       // writing, flushing or renaming the file failed
    TooLarge,         // a stream too large for a compound file
    Other,
};

// The three classes the callers tell apart in their messages.
enum class FailureClass { None, AccessDenied, ShareViolation, Other };

FailureClass FailureClassOf(StorageError error);

// A short English text for a message, e.g. "share or lock violation".
const char* StorageErrorText(StorageError error);

enum class ElementKind { Storage, Stream };

struct ElementInfo {
    std::string name;  // as stored (for a root: the file's path)
    ElementKind kind = ElementKind::Stream;
    uint64_t size = 0;  // bytes of a stream; 0 for a storage
};

enum class SeekOrigin { Begin, Current, End };

enum class OpenMode {
    ReadWrite,  // transacted, exclusive: no other opener while it is open
    ReadOnly,   // shared with other readers; refused while a writer has it
};

// What Create* does when an element of that name exists.
enum class CreateMode {
    Replace,       // empty the existing element (or replace one of the other kind)
    FailIfExists,  // fail with FileExists
};

// The result of an open or create: a handle, or the reason there is none.
template <class T>
struct Opened {
    std::shared_ptr<T> handle;
    StorageError error = StorageError::None;

    explicit operator bool() const { return handle != nullptr; }
    T* operator->() const { return handle.get(); }
    T& operator*() const { return *handle; }
};

namespace platform::detail {
struct Node;
struct Root;
}  // namespace platform::detail

class Stream {
public:
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Reads up to count bytes at the position and advances it; returns the
    // number read (fewer at the end of the stream, 0 on an invalid handle).
    size_t Read(void* buffer, size_t count);
    // Writes count bytes at the position, extending the stream (a gap after a
    // seek past the end reads as zeros). All or nothing.
    StorageError Write(const void* buffer, size_t count);
    // Moves the position; a position past the end is allowed, one before the
    // start is InvalidFunction. newPosition receives the result when given.
    StorageError Seek(int64_t offset, SeekOrigin origin = SeekOrigin::Begin,
                      uint64_t* newPosition = nullptr);
    uint64_t Tell() const;
    uint64_t Size() const;
    // A number that changes whenever the stream's bytes may have changed
    // (through this handle, another handle on the same stream, or a copy into
    // it); 0 while the handle is invalid. Two states of any streams never
    // share a number, so a copy of the bytes kept beside it is current while
    // the number stays the same.
    uint64_t Revision() const;
    // Cuts or extends (with zeros) the stream; the position is left alone.
    StorageError SetSize(uint64_t size);
    // Replaces the stream's bytes with these, taking their memory instead of
    // copying it (writers that build a whole stream in memory); bytes is left
    // empty and the position alone. On a failure nothing changes.
    StorageError Assign(std::vector<uint8_t>&& bytes);
    // Makes room for the stream to grow to size without moving its bytes
    // (writers that know about how much they will write); the size stays.
    StorageError Reserve(uint64_t size);
    ElementInfo Stat() const;
    // A stream has no transaction of its own: both do nothing but check the handle.
    StorageError Commit();
    StorageError Revert();
    // False once the stream was destroyed, replaced by another kind, reverted
    // or its root released.
    bool IsValid() const;

private:
    friend class Storage;
    Stream(std::shared_ptr<platform::detail::Root> root,
           std::shared_ptr<platform::detail::Node> node, uint64_t generation);
    StorageError Check(bool forWriting) const;

    std::shared_ptr<platform::detail::Root> m_root;
    std::shared_ptr<platform::detail::Node> m_node;
    uint64_t m_generation = 0;
    uint64_t m_position = 0;
};

class Storage {
public:
    // Opens an existing compound file. Missing file: NotFound. No permission
    // to write it or its folder (ReadWrite): AccessDenied. Open elsewhere:
    // ShareViolation. Not a compound file, or damaged: NotCompoundFile or
    // Damaged, and the file is left exactly as it was.
    static Opened<Storage> OpenFile(const std::string& path, OpenMode mode = OpenMode::ReadWrite);
    // Creates an empty compound file at path, replacing any file there (unless
    // it is open elsewhere: ShareViolation), and opens it ReadWrite. The empty
    // file is on disk when this returns.
    static Opened<Storage> CreateFile(const std::string& path);

    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    Opened<Storage> OpenStorage(const std::string& name);
    Opened<Storage> CreateStorage(const std::string& name, CreateMode mode = CreateMode::Replace);
    Opened<Stream> OpenStream(const std::string& name);
    Opened<Stream> CreateStream(const std::string& name, CreateMode mode = CreateMode::Replace);

    // The elements directly inside, in the compound file's order (shorter
    // names first, then by name without case).
    std::vector<ElementInfo> Enumerate() const;
    bool HasElement(const std::string& name) const;
    StorageError DestroyElement(const std::string& name);
    // The new name may differ from the old only in case; another element of
    // the new name gives FileExists.
    StorageError RenameElement(const std::string& oldName, const std::string& newName);
    // Copies every element inside this storage into target, recursively:
    // streams of the same name are replaced, storages of the same name merged,
    // other elements of target stay. target may be in another file.
    StorageError CopyTo(Storage& target) const;

    // On a root: writes the whole file (see the top of this file). On a child:
    // nothing (the root's commit writes it).
    StorageError Commit();
    // On a root: back to the last committed state; every handle to an element
    // inside becomes invalid (Reverted). On a child: nothing.
    StorageError Revert();

    ElementInfo Stat() const;
    bool IsRoot() const { return m_isRoot; }
    bool IsValid() const;
    // The path of the file this storage lives in.
    const std::string& FilePath() const;

private:
    Storage(std::shared_ptr<platform::detail::Root> root,
            std::shared_ptr<platform::detail::Node> node, uint64_t generation, bool isRoot);
    StorageError Check(bool forWriting) const;

    std::shared_ptr<platform::detail::Root> m_root;
    std::shared_ptr<platform::detail::Node> m_node;
    uint64_t m_generation = 0;
    bool m_isRoot = false;
};

// Removes the commit temporaries of the file at path (".<file>.XXXXXX" beside
// it) that no live process holds. OpenFile does this for a file it opens for
// writing; callers do it for the files that belong with one.
void RemoveStaleCommitTemporaries(const std::string& path);

// ---- for tests only -------------------------------------------------------
// A hook that makes commits fail: it is called while the new file is written
// (stage Writing, with the bytes written so far plus the chunk about to be
// written), before the flush to disk and before the rename. Returning true
// makes that step fail (WriteFault). Null (the default) disables it.
enum class CommitStage { Writing, BeforeSync, BeforeRename };
using CommitFaultHook = bool (*)(CommitStage stage, uint64_t bytesWritten);
void SetCommitFaultHookForTesting(CommitFaultHook hook);

}  // namespace platform
