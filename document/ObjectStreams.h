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
// to the user like any other damaged stream.
//
// How a list of objects uses it (ObjectListStreams below keeps the state):
//   reading   BeginLoad(); for each name of the list stream: TakeListedName
//             (false: the name can be no object's stream; skip it), read the
//             object's stream, Damaged(stream) when it could not be read
//             completely or its stored name is not the stream's (the object
//             then takes the stream's name), Held(stream) when it cannot be
//             shown at all; ListDamaged() when the list stream itself was cut
//             short. Tell the user when AnyDamage().
//   writing   KeepStored(question) once at the top of the save; skip the list
//             stream when IsListKept() and each object whose IsKept(name);
//             NameStreams() before writing any object (it renames what may
//             not be written and says so through the returned pairs); write
//             the list with the objects' names plus HeldNames(); Saved().
#pragma once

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

// What one list of objects keeps between reading the job and writing it back:
// the streams it owns, the damage it found, and the user's answer about
// replacing that damage (asked once per reading; until agreed, every damaged
// stream keeps its stored bytes).
class ObjectListStreams {
public:
    // ---- reading
    // Forgets the streams, the damage and the answer.
    void BeginLoad();
    // The list stream could not be read completely (or names what cannot be
    // an object's stream): it keeps its stored bytes unless replaced.
    void ListDamaged() { m_listDamaged = true; }
    // A name the list stream gives. True when it may be read as one of this
    // list's streams (it becomes the list's own); false marks the list damaged.
    bool TakeListedName(const std::string& name);
    // An object read from this stream is damaged but shown.
    void Damaged(const std::string& streamName);
    // A damaged object that cannot be shown: the list keeps naming it.
    void Held(const std::string& streamName);
    bool AnyDamage() const { return m_listDamaged || !m_damaged.empty() || !m_held.empty(); }
    bool IsListDamaged() const { return m_listDamaged; }
    // The damaged and held streams, in the order found ("a, b").
    std::string DamagedNames() const;
    const std::vector<std::string>& HeldNames() const { return m_held; }

    // ---- writing
    // Whether the stored bytes of the damaged streams stay: the user is asked
    // `question` (default No) the first time it matters after a reading.
    bool KeepStored(const std::string& question);
    bool IsListKept() const { return m_keep && m_listDamaged; }
    // While the list stream is kept: those of `names` it does not name (added
    // since the job was read), to be told, since the kept list cannot show them.
    std::string UnlistedNames(const std::vector<std::string>& names) const;
    bool IsKept(const std::string& streamName) const;
    // Gives every object a stream this list may write (see ObjectStreamNames):
    // `names` are the objects' names, in list order, `kept[i]` whether object
    // i keeps its stored stream (its name is claimed first, as are the held
    // ones). A name the list may not write becomes "<stem><n>". Returns the
    // renamed objects as (index, old name).
    std::vector<std::pair<std::size_t, std::string>> NameStreams(
        const platform::Storage& storage, const std::vector<std::string*>& names,
        const std::vector<bool>& kept, const std::string& stem);
    // After the save: the streams `written` (and those kept) are the list's
    // own from now on; damage the user agreed to replace is forgotten.
    void Saved(const std::vector<std::string>& written);
    // An object's stream was removed from the job.
    void Forget(const std::string& streamName);

private:
    std::vector<std::string> m_own;
    std::vector<std::string> m_damaged;
    std::vector<std::string> m_held;
    bool m_listDamaged = false;
    int m_answer = -1;  // -1 not asked, 0 keep, 1 replace
    bool m_keep = false;
};

// The stored name of a record read from stream `streamName`, when the two
// differ (without case): the record is damaged. Returns true when they agree.
bool StoredNameMatchesStream(const std::string& storedName, const std::string& streamName);

}  // namespace document
