// Named blocks of memory shared by the processes of one user.
//
// A block is addressed by a mapping name (any text); the POSIX object name is
// derived from it. The first opener creates the block zero-filled; later
// openers, in this process or another, join it. A block whose openers have all
// gone (closed it, or died without closing) is created afresh by the next
// opener, so a crashed process never leaves a stale block behind for others to
// join. The object is readable and writable by its owner only (mode 0600), and
// an object of that name owned by anybody else is refused.
//
// Opening and closing are serialised between all openers by a lock on the
// object, so code that adjusts counters inside the block right after Open or
// right before Close (under Lock) sees a consistent picture.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The POSIX shared-memory object name for a mapping name: one leading '/',
// then the name with '%' and '/' escaped as "%25" and "%2F", so two mapping
// names never share an object. Names too long for the system are shortened to
// a hash of the whole name followed by the name's tail (the callers check what
// they join).
std::string SharedMemoryObjectName(std::string_view mappingName);

// Whether an object for that mapping name exists now.
bool SharedMemoryExists(std::string_view mappingName);

// Removes this user's objects whose names end in `suffix` and that no opener
// alive holds (left by processes that were killed). Returns how many went.
int RemoveStaleSharedBlocks(std::string_view suffix);

class SharedBlock {
public:
    ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    // Opens or creates the block of `size` bytes. `onAttach` runs with the
    // block mapped and the opening lock held; `created` tells whether this
    // opener made the block (it is then zero-filled). Returns null on failure
    // and fills `error` with a readable reason.
    template <typename OnAttach>
    static std::unique_ptr<SharedBlock> Open(std::string_view mappingName, std::size_t size,
                                             OnAttach&& onAttach, std::string* error = nullptr)
    {
        auto block = OpenLocked(mappingName, size, error);
        if (block) {
            onAttach(block->Data(), block->Created());
            block->Unlock();
        }
        return block;
    }

    // Opens without a callback.
    static std::unique_ptr<SharedBlock> Open(std::string_view mappingName, std::size_t size,
                                             std::string* error = nullptr);

    // Leaves the block: `onDetach` runs first with the block mapped and the
    // lock held. When this was the last opener alive, the object is removed.
    template <typename OnDetach>
    static void Close(std::unique_ptr<SharedBlock> block, OnDetach&& onDetach)
    {
        if (!block) return;
        block->LockForClose();
        onDetach(block->Data());
        block->FinishClose();
    }

    void* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    // Whether this opener created the block rather than joining it.
    bool Created() const { return m_created; }
    const std::string& ObjectName() const { return m_objectName; }

private:
    SharedBlock() = default;
    static std::unique_ptr<SharedBlock> OpenLocked(std::string_view mappingName, std::size_t size,
                                                   std::string* error);
    void Unlock();
    void LockForClose();
    void FinishClose();

    int m_fd = -1;
    void* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_created = false;
    bool m_closed = false;
    std::string m_objectName;
};

}  // namespace platform
