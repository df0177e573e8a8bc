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

class Storage;
namespace detail {
struct Node;
struct Root;
const Node* NodeOf(const Storage& storage);
}  // namespace detail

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

    // Whether the tree differs from what its file holds (as read, or as last
    // committed): a commit would change the file.
    bool HasUncommittedChanges() const;

    ElementInfo Stat() const;
    bool IsRoot() const { return m_isRoot; }
    bool IsValid() const;
    // The path of the file this storage lives in.
    const std::string& FilePath() const;

private:
    friend const platform::detail::Node* platform::detail::NodeOf(const Storage& storage);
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

// ---- a compound file that grows by whole storages ----------------------------
// The job's archive keeps many copies of the job, each a storage at its root,
// and gains one at a time while the oldest go. An AppendableFile does that
// without reading or writing what stays: Open reads the file's bookkeeping
// (its header, sector tables and directory) and none of its streams; Append
// writes the new storage's streams and the bookkeeping, and frees the
// sectors of the storages it drops for later appends. The file stays a
// compound file that every reader reads; files with 512-byte sectors (as
// Commit writes them) are kept so while they stay below 2 GB, beyond which
// an append writes the file anew with 4096-byte sectors, as every new file
// made here has.
//
// An append never writes into a sector that the file's last state uses: the
// new streams, sector tables and directory go into free sectors or past the
// end and are flushed to disk before the header names them. The header (the
// file's first sector) is first written beside the file (".<file>.journal")
// and flushed, then into the file; a crash while it is written is put right
// by the next open of the file, here or through Storage::OpenFile. So a
// crash at any moment leaves the file as it was or as the append made it.
//
// While it is open the file is locked as a root opened ReadWrite locks it.
class AppendableFile {
public:
    // The compound file at path. Missing: NotFound; open elsewhere:
    // ShareViolation; not a compound file or damaged bookkeeping:
    // NotCompoundFile or Damaged, the file left as it is.
    static Opened<AppendableFile> Open(const std::string& path);
    // A new, empty compound file at path, which must not exist (FileExists).
    static Opened<AppendableFile> Create(const std::string& path);

    ~AppendableFile();
    AppendableFile(const AppendableFile&) = delete;
    AppendableFile& operator=(const AppendableFile&) = delete;

    // The elements of the root, in the compound file's order (as
    // Storage::Enumerate gives them); a storage's size is 0.
    std::vector<ElementInfo> Enumerate() const;
    // Whether the root's storage of that name holds exactly what storage
    // holds: the same names (without case) and kinds, and the same bytes in
    // every stream. The file's streams are read only when every name and
    // size agrees, a piece at a time.
    bool SameContents(const std::string& name, const Storage& storage);
    // Adds a copy of everything inside source as a new storage of the root
    // named name, and destroys the root's elements named in drop (names
    // without case; missing ones are passed over), as one change of the file.
    // A root element of that name that is not dropped: FileExists, and
    // nothing changes. On any failure the file is as it was.
    StorageError Append(const std::string& name, const Storage& source,
                        const std::vector<std::string>& drop = {});
    // Destroys the root's elements named (without case; missing ones are
    // passed over) as one change of the file, in place as an append drops
    // them: their sectors are freed, nothing else is written but the
    // bookkeeping. On any failure the file is as it was.
    StorageError Drop(const std::vector<std::string>& names);

    const std::string& FilePath() const;

    // The file's bookkeeping as read (StorageAppend.cpp).
    struct State;

private:
    explicit AppendableFile(std::unique_ptr<State> state);
    // Append and Drop: adds top as the storage *name unless top is null.
    StorageError Change(const std::string* name, const platform::detail::Node* top,
                        const std::vector<std::string>& drop);
    std::unique_ptr<State> m_state;
};

// ---- for tests only -------------------------------------------------------
// A hook that makes commits fail: it is called while the new file is written
// (stage Writing, with the bytes written so far plus the chunk about to be
// written), before the flush to disk and before the rename. Returning true
// makes that step fail (WriteFault). Null (the default) disables it. An
// append calls it as it writes (Writing), before it flushes (BeforeSync),
// before it writes the header it has kept beside the file (BeforeHeader) and
// before a file written anew takes the old one's name (BeforeRename).
enum class CommitStage { Writing, BeforeSync, BeforeRename, BeforeHeader };
using CommitFaultHook = bool (*)(CommitStage stage, uint64_t bytesWritten);
void SetCommitFaultHookForTesting(CommitFaultHook hook);

// The size from which an append writes a file of 512-byte sectors anew with
// 4096-byte sectors (0: the real limit, just below 2 GB).
void SetAppendSectorLimitForTesting(uint64_t bytes);

// A hook told of every read and write an AppendableFile makes in its file:
// the file's path, the byte offset and the count. Null (the default)
// disables it.
enum class FileAccess { Read, Write };
using FileAccessHook = void (*)(const std::string& path, FileAccess access, uint64_t offset,
                                uint64_t bytes);
void SetFileAccessHookForTesting(FileAccessHook hook);

}  // namespace platform
