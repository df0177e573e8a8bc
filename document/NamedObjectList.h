// The one implementation of a list of named objects kept in the job file.
//
// The drains, pipes, bank alignments, all-way stops, all-way outlets and
// background images each keep one: a list stream (an int32 version, the
// names in list order as an element count and counted texts, then whatever
// the list keeps after its names) and one stream per object, named after the
// object, in the same storage. Every object stream begins with an int32
// version and the object's name.
//
// The damage rule every such list follows:
//   - A list or object stream that cannot be read completely, whatever field
//     is wrong (the version, a count, a name, a length, bytes after the last
//     field), is told once, when the job is read.
//   - Its stored bytes are kept byte for byte at every save and at the close
//     until the user agrees to replace them (asked once, at the first save
//     that finds damage). An object that could not be read at all is never
//     shown; it is kept at its place in the list until then, and leaves the
//     list and the job when the user agrees.
//   - A damaged stream never stops the rest of the job from being saved: the
//     save fails only where a stream the list means to write cannot be
//     written.
//   - An object stream that no list names is told when the job is read and
//     shown; the list names it again once the user agrees to replace the
//     stored list. Until then it is kept as stored.
//   - The order of the list is kept: what is kept stays where it stood.
//   - A listed name that differs from its object's only in case keeps the
//     list's spelling until the object is renamed.
//   - A name that cannot be written (the job's own streams, another list's,
//     a name the storage cannot hold, a name another object of the list has
//     already) gets "<stem><position>" before anything is written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "document/KeptDamage.h"

namespace platform {
class ArchiveReader;
class ArchiveWriter;
class Storage;
}  // namespace platform

namespace document {

// How an object's stream could be read.
enum class ObjectRead {
    Complete,    // every field of its version, and nothing after the last
    Damaged,     // read in part, or holding what no writer writes: shown
    Unreadable,  // nothing of it can be shown
};

// The words and settings of one kind of list.
struct NamedObjectKind {
    const char* listStream;      // "drains"
    std::int32_t listVersion;    // the list version written (and the newest read)
    std::int32_t objectVersion;  // the newest object version read
    const char* one;             // "drain"
    const char* many;            // "drains"
    const char* list;            // "drain list"
    const char* stem;            // "drain_"
    const char* question;        // asked once before damage is replaced
    // Told before names that repeat are renamed (text, or string-table id);
    // neither: renamed without a word.
    const char* notUnique = nullptr;
    int notUniqueId = 0;
};

// What a list of objects gives the named-object list: its objects in list
// order, how one is read from its stream's bytes and written, and what the
// list stream holds after the names.
class NamedObjects {
public:
    virtual ~NamedObjects() = default;

    virtual std::size_t Count() const = 0;
    // What tells object i from the others for as long as it is in the list.
    virtual const void* Id(std::size_t i) const = 0;
    // The name of object i, which is also the name of its stream.
    virtual std::string& Name(std::size_t i) = 0;
    // Reads the bytes of stream `stream` of `storage` into a new object at
    // the end of the list (none appended: unreadable). The list names it
    // afterwards.
    virtual ObjectRead Append(platform::Storage& storage, const std::string& stream,
                              std::span<const std::uint8_t> bytes) = 0;
    // Takes the last object out again.
    virtual void RemoveLast() = 0;
    // Moves the last object to place `to`; those from there on move one on.
    virtual void MoveLast(std::size_t to) = 0;
    // Whether an object of the list may take this name for its stream (one
    // its list may write, see document/ObjectStreams.h, is asked too).
    virtual bool MayName(const std::string& name) const
    {
        (void)name;
        return true;
    }
    // Writes object i's stream under its name; false when it cannot be.
    virtual bool Write(platform::Storage& storage, std::size_t i) = 0;
    // Object i was given a new name before its stream was written: from a
    // name another object of the list had already (`repeated`), or from one
    // it may not write.
    virtual void Renamed(platform::Storage& storage, std::size_t i, const std::string& from,
                         bool repeated)
    {
        (void)storage;
        (void)i;
        (void)from;
        (void)repeated;
    }
    // What the list stream holds after the names, for list version
    // `version`; damage throws platform::ArchiveError.
    virtual void ReadListTail(platform::ArchiveReader& reader, std::int32_t version)
    {
        (void)reader;
        (void)version;
    }
    virtual void WriteListTail(platform::ArchiveWriter& writer) const { (void)writer; }
};

// MoveLast for objects kept in a vector.
template <class Vector>
void MoveLastTo(Vector& objects, std::size_t to)
{
    if (to < objects.size()) std::rotate(objects.begin() + to, objects.end() - 1, objects.end());
}

// The names of a list stream: as many as can be read. False when the stream
// is not a whole list of a version 1 to `newest` (the names read before the
// damage are given).
bool ReadNameList(std::span<const std::uint8_t> bytes, std::int32_t newest,
                  std::vector<std::string>& names,
                  const std::function<void(platform::ArchiveReader&, std::int32_t)>& tail = {});
std::vector<std::uint8_t> WriteNameList(
    std::int32_t version, const std::vector<std::string>& names,
    const std::function<void(platform::ArchiveWriter&)>& tail = {});

// The name an object stream's record holds (its int32 version, then its
// name); empty when the bytes hold none.
std::string StoredObjectName(std::span<const std::uint8_t> bytes);

class NamedObjectList {
public:
    explicit NamedObjectList(const NamedObjectKind& kind) : m_kind(&kind) {}

    const NamedObjectKind& Kind() const { return *m_kind; }

    // ---- reading
    // Reads the list stream and every object it names into `objects` (which
    // the caller empties first), and tells what could not be read.
    void Load(platform::Storage& storage, NamedObjects& objects);
    // Every element of the storage this list names or reads: its list
    // stream and each name the list gives.
    void NamedStreams(std::vector<std::string>& names) const;
    // `candidates` are streams of the storage that no list names: those that
    // read completely as one of these objects under their own name are shown
    // at the end of the list, told, and taken out of `candidates`.
    void TakeUnlisted(platform::Storage& storage, NamedObjects& objects,
                      std::vector<std::string>& candidates);

    // The names the stored list gives, in its order (those no object has too).
    const std::vector<std::string>& ListedNames() const { return m_listed; }
    bool AnyDamage() const { return m_listDamaged || !m_damaged.empty() || !m_held.empty(); }
    bool IsListDamaged() const { return m_listDamaged; }
    // The shown objects kept as stored, then those that cannot be shown ("a, b").
    std::string DamagedNames() const;
    const std::vector<std::string>& HeldNames() const { return m_held; }

    // ---- writing
    // Writes the list and every object that is not kept as stored. False
    // when something it meant to write could not be written (told).
    bool Save(platform::Storage& storage, NamedObjects& objects);
    // An object's stream left the job with the object.
    void Forget(const std::string& stream);
    // An object left the list; its stream leaves the job with the next save
    // that writes the list.
    void Drop(const void* object);

private:
    struct Entry {
        std::string name;
        const void* object = nullptr;  // null: held, never shown
        bool missing = false;          // a name without data, never written again
        std::string named;             // the object's name when read or last written
    };
    struct Kept {
        const void* object;
        std::string stream;
    };

    bool KeepStored();
    bool IsKept(const void* object, const std::string** stream = nullptr) const;
    void Tell(const std::vector<std::string>& missing, const std::vector<std::string>& damaged);
    std::string Text(const char* pattern) const;

    const NamedObjectKind* m_kind;
    std::vector<Entry> m_stored;             // the list as read or last written
    std::vector<std::string> m_listed;       // the names the stored list gives
    std::vector<std::string> m_own;          // streams read as objects or written
    std::vector<Kept> m_damaged;             // shown objects kept as stored
    std::vector<std::string> m_held;         // listed objects that cannot be shown
    std::vector<std::string> m_heldStreams;  // those of them stored as streams
    std::vector<std::string> m_toldUnlisted;
    bool m_listDamaged = false;
    KeptDamage m_decision;  // asked once whether the damage is replaced
};

}  // namespace document
