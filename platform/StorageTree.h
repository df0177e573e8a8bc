// The insides of platform/Storage: the tree of a compound file held in
// memory, and the helpers Storage.cpp shares with the appending of storages
// to a file (StorageAppend.cpp). Nothing outside platform/ includes this.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Storage.h"

namespace platform {
namespace detail {

// Every change to a stream's bytes takes the next number, so that one number
// names one state of one stream for as long as the process runs.
uint64_t NextRevision();

// A stream's bytes. Copies of a stream (CopyTo, the archive's and the
// temporary's copies of the job) share one buffer until one of them changes:
// the changed stream then takes a copy of its own. id names one state of one
// buffer, as a revision does, and is the same in every stream that shares it.
struct Bytes {
    std::vector<uint8_t> bytes;
    uint64_t id = NextRevision();
};

struct Node {
    std::string name;
    ElementKind kind = ElementKind::Stream;
    std::shared_ptr<Bytes> data;                  // a stream's bytes; null when empty
    std::vector<std::shared_ptr<Node>> children;  // a storage's elements
    std::array<uint8_t, 16> clsid{};
    bool detached = false;               // removed from the tree: handles to it are dead
    uint64_t revision = NextRevision();  // of the stream's bytes
    // The bytes a stream had before a create emptied it to be written anew,
    // and their revision: when it is written with the same bytes again it
    // takes them back (SettleReplaced), so that a writer that writes a whole
    // stream at every save changes nothing when nothing changed.
    bool hasReplaced = false;
    std::shared_ptr<Bytes> replaced;
    uint64_t replacedRevision = 0;
};

struct Root {
    std::string path;  // absolute, symlinks resolved
    OpenMode mode = OpenMode::ReadWrite;
    int fd = -1;  // the committed file, locked
    std::shared_ptr<Node> tree;
    uint64_t generation = 1;  // bumped by Revert
    bool released = false;
    // The tree's layout and buffers at its last commit, when this process
    // wrote the file (see TreeShape); empty when the file came from elsewhere.
    std::string committedShape;
    // The tree's shape as the file holds it: after the file was read, or
    // after the last commit.
    std::string fileShape;
};

const std::vector<uint8_t>& BytesOf(const Node& node);
uint64_t SizeOf(const Node& node);
// A stream rewritten since a create emptied it: back to its earlier bytes
// and revision when it holds the same bytes again; either way the earlier
// bytes are let go.
void SettleReplaced(Node& node);
// The node of a storage handle (null when the handle is invalid).
const Node* NodeOf(const Storage& storage);

// Compound-file names: UTF-16 units, and the order and sameness of names
// without case.
size_t Utf16Units(const std::string& name);
int CompareNames(const std::string& a, const std::string& b);

StorageError FromErrno(int e);
// An open-file-description lock on the whole file (a flock where there is none).
StorageError LockFd(int fd, bool exclusive);
std::string DirOf(const std::string& path);
std::string BaseOf(const std::string& path);
// Absolute, symlinks resolved; a missing file resolves its folder.
StorageError ResolvePath(const std::string& path, std::string& out);
bool FolderWritable(const std::string& path);
// The process's file mode mask, read without changing it.
unsigned CurrentUmask();
// Opens and locks the regular file at path (exclusive for ReadWrite).
StorageError OpenLocked(const std::string& path, OpenMode mode, int& fdOut);
// Makes a new file beside path (".<file>.XXXXXX", mode 0600), locked from
// its creation; its name goes to temp.
StorageError MakeLockedTemporary(const std::string& path, std::string& temp, int& fd);
// Flushes the folder of path (after a rename or unlink in it).
void SyncFolder(const std::string& path);
// The tests' commit fault hook: true when this step is to fail.
bool CommitFaultAt(CommitStage stage, uint64_t bytesWritten);
// The tests' file access hook (nothing when there is none).
void ReportFileAccess(const std::string& path, FileAccess access, uint64_t offset, uint64_t bytes);

// Puts right an append to the compound file at path that a crash stopped
// while its header was written (StorageAppend.cpp): the header kept beside
// the file goes into it. Nothing when there is none. fd: the file, open for
// writing and locked, or -1 to open it here.
void FinishInterruptedAppend(const std::string& path, int fd = -1);

}  // namespace detail
}  // namespace platform
