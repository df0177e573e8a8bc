// The one rule for streams and storages named after objects of the job.
//
// Stops, outlets, banks, drains, section templates, pipes, images and grids
// each keep a stream (or storage) of their own, named after the object. Such
// a name comes from stored data or from what the user typed, so before a list
// writes under it the name is checked here: the storage must be able to hold
// it, it must not be one of the job's own streams or storages (compared
// without case, whether or not the job has that element yet), and it must not
// be an element of the job that belongs to somebody else (another list,
// another object). A list may replace only the streams it read itself or
// wrote last.
//
// The other half of the rule is on the reader's side: a stored record whose
// name differs from the name of the stream it was read from is damage, told
// to the user like any other damaged stream. The lists themselves are
// document/NamedObjectList.h.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class Storage;
}

namespace document {

// Whether `name` is one of the names the job file keeps for its own streams
// and storages ("database", "strings", "Images", "gradinggrid7", ...),
// compared without case.
bool IsJobStreamName(std::string_view name);

// Whether a storage can hold an element of this name ("." and ".." refused
// too, since other tools take them for folders).
bool IsStorableName(const std::string& name);

// Whether an object may name its stream so: storable and not the job's own.
bool IsObjectStreamName(const std::string& name);

// The names one list of objects may write its streams under, within one
// storage (the job's root or a storage of the list's own).
class ObjectStreamNames {
public:
    // `storage` is where the streams go; `own` are the elements the list may
    // replace: those it read, or wrote at its last save. Every other element
    // of `storage` is taken.
    ObjectStreamNames(const platform::Storage& storage, const std::vector<std::string>& own);
    // Without a storage: only the job's own names are taken.
    ObjectStreamNames() = default;

    // Whether an object may write its stream under `name`: an object stream
    // name, not taken by another element, and not claimed already by another
    // object of this list in this save (all without case).
    bool MayWrite(const std::string& name) const;
    // Claims `name` for one object of this list; false when MayWrite is false.
    bool Claim(const std::string& name);
    // A name "<stem><n>" (n = 1, 2, ...) that MayWrite accepts, claimed.
    std::string ClaimFresh(const std::string& stem);

private:
    std::set<std::string> m_taken;    // lower case
    std::set<std::string> m_claimed;  // lower case
};

// Every byte of stream `name` of the storage; false when there is no such
// stream.
bool ReadStreamBytes(platform::Storage& storage, const std::string& name,
                     std::vector<std::uint8_t>& bytes);
// Creates or replaces the stream with the bytes; false when it cannot be.
bool WriteStreamBytes(platform::Storage& storage, const std::string& name,
                      const std::vector<std::uint8_t>& bytes);

// The stored name of a record read from stream `streamName`, when the two
// differ (without case): the record is damaged. Returns true when they agree.
bool StoredNameMatchesStream(const std::string& storedName, const std::string& streamName);

}  // namespace document
