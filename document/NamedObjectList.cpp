// A list of named objects in the job file: reading, telling damage, keeping
// it, and writing the rest.
#include "document/NamedObjectList.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/Text.h"
#include "document/ObjectStreams.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace document {

namespace {

// Compares through StoredNameMatchesStream, with the list's entry as the stored name, so a stored
// spelling that differs from the stream's still counts as found.
bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return StoredNameMatchesStream(n, name); });
}

void AddOnce(std::vector<std::string>& names, const std::string& name)
{
    if (!Contains(names, name)) names.push_back(name);
}

std::string Join(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// Two names of one length that differ (ignoring case) in one place only.
bool OneByteApart(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    const std::string la = core::LowerAscii(a), lb = core::LowerAscii(b);
    // Counts the differing places: "Road1" and "road2" give 1. Names that are equal but for case
    // give 0 and so are not one byte apart.
    std::size_t differ = 0;
    for (std::size_t k = 0; k < la.size(); ++k) differ += la[k] != lb[k];
    return differ == 1;
}

// An empty name would vanish in a joined message, so it is shown as a pair of quotes.
std::string Shown(const std::string& name)
{
    return name.empty() ? std::string("\"\"") : name;
}

// The int32 version an object stream begins with; 0 when it has none.
std::int32_t StoredVersion(std::span<const std::uint8_t> bytes)
{
    // A stream too short for the number throws, and the 0 given then fails the "at least 1" test
    // that Load and TakeUnlisted make.
    try {
        auto reader = platform::ArchiveReader::View(bytes);
        return reader.ReadInt32();
    } catch (const platform::ArchiveError&) {
        return 0;
    }
}

}  // namespace

// On a false result `names` still holds what was read before the failure, and Load goes on with
// those. Bytes left over after the tail, or a version outside 1 to `newest`, also give false
// although every name was read.
bool ReadNameList(std::span<const std::uint8_t> bytes, std::int32_t newest,
                  std::vector<std::string>& names,
                  const std::function<void(platform::ArchiveReader&, std::int32_t)>& tail)
{
    names.clear();
    try {
        auto reader = platform::ArchiveReader::View(bytes);
        const std::int32_t version = reader.ReadInt32();
        const std::uint32_t count = reader.ReadCount(1);
        for (std::uint32_t i = 0; i < count; ++i) names.push_back(reader.ReadString());
        // A newer list is read as the newest this program knows; what it
        // holds beyond that is left in its bytes, which are then kept.
        if (tail) tail(reader, std::clamp(version, std::int32_t(1), newest));
        return version >= 1 && version <= newest && reader.AtEnd();
    } catch (const platform::ArchiveError&) {
        return false;
    }
}

// The order of version, count, names and tail must stay the one ReadNameList reads.
std::vector<std::uint8_t> WriteNameList(std::int32_t version, const std::vector<std::string>& names,
                                        const std::function<void(platform::ArchiveWriter&)>& tail)
{
    platform::ArchiveWriter writer;
    writer.WriteInt32(version);
    writer.WriteCount(names.size());
    for (const std::string& n : names) writer.WriteString(n);
    if (tail) tail(writer);
    return writer.TakeData();
}

// Gives an empty string both for a record that is cut short and for one that stores no name; the
// callers treat the two alike.
std::string StoredObjectName(std::span<const std::uint8_t> bytes)
{
    try {
        auto reader = platform::ArchiveReader::View(bytes);
        reader.ReadInt32();
        return reader.ReadString();
    } catch (const platform::ArchiveError&) {
        return {};
    }
}

// ---- reading ---------------------------------------------------------------------------

std::string NamedObjectList::Text(const char* pattern) const
{
    std::string text = pattern;
    const std::pair<const char*, const char*> words[] = {
        {"%one%", m_kind->one}, {"%many%", m_kind->many}, {"%list%", m_kind->list}};
    // The search goes on at the start of the inserted word, not after it, so a kind's word must
    // not contain its own placeholder or the loop would not end. A %s in the pattern is left for
    // core::Format.
    for (const auto& [word, value] : words)
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at))
            text.replace(at, std::string(word).size(), value);
    return text;
}

// Reads the list, then each object it names, and sorts the names into shown, damaged, held
// (present but unreadable) and missing. m_stored records the stored order of all but the rejected
// names, which Save and TakeUnlisted need later. The user gets one message for everything found,
// or none.
void NamedObjectList::Load(platform::Storage& storage, NamedObjects& objects)
{
    // The kind is fetched first because the assignment below replaces the whole list, and with it
    // all that was remembered of the job read before.
    const NamedObjectKind* kind = m_kind;
    *this = NamedObjectList(*kind);

    std::vector<std::string> names;
    std::vector<std::uint8_t> bytes;
    bool listDamaged = false;
    // A job with no element of this name is not damaged: the list is simply empty.
    if (ReadStreamBytes(storage, kind->listStream, bytes)) {
        listDamaged = !ReadNameList(bytes, kind->listVersion, names,
                                    [&](platform::ArchiveReader& reader, std::int32_t version) {
                                        objects.ReadListTail(reader, version);
                                    });
    } else if (storage.HasElement(kind->listStream)) {
        listDamaged = true;  // an element that is no stream
    }

    std::vector<std::string> missing, damaged;
    for (const std::string& n : names) {
        // A name that can be no object's stream, or one the list gave
        // already, is damage of the list: it is never read as an object.
        if (!IsObjectStreamName(n) || Contains(m_listed, n)) {
            // An impossible name is reported among the missing ones. A repeated name is not, since
            // its object has been dealt with already; it only marks the list as damaged.
            if (!IsObjectStreamName(n)) missing.push_back(Shown(n));
            m_listed.push_back(n);
            listDamaged = true;
            continue;
        }
        m_listed.push_back(n);
        if (!storage.HasElement(n)) {
            missing.push_back(n);
            // The place is remembered as missing so that TakeUnlisted can give it to a stream
            // whose name differs in one byte. Save leaves such an entry out when it writes the
            // list anew.
            m_stored.push_back({n, nullptr, true, {}});
            m_listDamaged = true;
            continue;
        }
        std::vector<std::uint8_t> object;
        // The index a new object will get. If the count is still this after Append, nothing was
        // added, whatever Append returned.
        const std::size_t at = objects.Count();
        ObjectRead read = ObjectRead::Unreadable;
        const bool isStream = ReadStreamBytes(storage, n, object);
        const std::int32_t version = isStream ? StoredVersion(object) : std::int32_t(0);
        // A version no writer writes means nothing of the stream can be
        // trusted; a newer one is read as far as this program knows it.
        if (version >= 1) read = objects.Append(storage, n, object);
        if (objects.Count() == at) read = ObjectRead::Unreadable;
        // With an objectVersion of 3, a stored version 4 is shown but marked damaged, so that a
        // save keeps the bytes this program cannot read.
        if (read != ObjectRead::Unreadable && version > kind->objectVersion)
            read = ObjectRead::Damaged;
        if (read == ObjectRead::Unreadable) {
            // Append may have added an object and still called it unreadable; it must go, or it
            // would be shown and saved as if it had been read.
            if (objects.Count() > at) objects.RemoveLast();
            m_held.push_back(n);
            // Only true streams are noted here, since Save may delete these once the user agrees
            // to replacement. An element of another type stays in m_held alone and is not deleted
            // that way.
            if (isStream) m_heldStreams.push_back(n);
            m_stored.push_back({n, nullptr, false, {}});
            continue;
        }
        // The object is known by its stream. A record that names another
        // object is damage; one without a name is that object.
        const std::string stored = StoredObjectName(object);
        if (!stored.empty() && StoredNameMatchesStream(stored, n)) {
            // The record's own spelling is preferred to the list's when both mean the same stream.
            objects.Name(at) = stored;
        } else {
            if (!stored.empty()) read = ObjectRead::Damaged;
            objects.Name(at) = n;
        }
        m_own.push_back(n);
        // The object's name is stored beside the list's spelling, so that Save can tell whether it
        // has been renamed since.
        m_stored.push_back({n, objects.Id(at), false, objects.Name(at)});
        if (read == ObjectRead::Damaged) {
            m_damaged.push_back({objects.Id(at), n});
            damaged.push_back(n);
        }
    }
    // Missing names damage the list too, but they are set apart from the local flag because they
    // have a message of their own.
    if (!missing.empty()) m_listDamaged = true;
    m_listDamaged = m_listDamaged || listDamaged;

    std::vector<std::string> told;
    if (listDamaged) told.push_back(Text("The job's %list% could not be read completely."));
    if (!missing.empty())
        told.push_back(
            core::Format(Text("The job's %list% names %many% that have no data of their own in "
                              "the job: %s")
                             .c_str(),
                         Join(missing)));
    if (!damaged.empty())
        told.push_back(core::Format(
            Text("These %many% could not be read completely from the job: %s\nWhat could be read "
                 "is shown.")
                .c_str(),
            Join(damaged)));
    if (!m_held.empty())
        told.push_back(core::Format(
            Text("These %many% could not be read from the job: %s\nThey are not shown.").c_str(),
            Join(m_held)));
    if (told.empty()) return;
    told.push_back(
        Text("The stored %many% and the %list% are kept as they are unless you agree "
             "to replace them when the job is saved."));
    std::string text;
    for (const std::string& t : told) text += (text.empty() ? "" : "\n") + t;
    platform::CurrentPrompt().Message(text);
}

// Both sets are needed: m_own can hold streams the list does not name, such as those from
// TakeUnlisted or those saved while a damaged list was kept. A name may therefore be added twice.
void NamedObjectList::NamedStreams(std::vector<std::string>& names) const
{
    names.push_back(m_kind->listStream);
    names.insert(names.end(), m_listed.begin(), m_listed.end());
    names.insert(names.end(), m_own.begin(), m_own.end());
}

// Looks among the candidate streams for objects the list has lost. It relies on the m_stored
// entries Load made, so it must run after Load. Streams taken are removed from `candidates`; the
// others stay there without a message.
void NamedObjectList::TakeUnlisted(platform::Storage& storage, NamedObjects& objects,
                                   std::vector<std::string>& candidates)
{
    std::vector<std::string> found;
    for (const std::string& c : candidates) {
        if (!IsObjectStreamName(c)) continue;
        std::vector<std::uint8_t> bytes;
        if (!ReadStreamBytes(storage, c, bytes)) continue;
        const std::int32_t version = StoredVersion(bytes);
        const std::string stored = StoredObjectName(bytes);
        // The tests are stricter than in Load because no list vouches for the stream: it needs a
        // known version and a record that names this very stream.
        if (version < 1 || version > m_kind->objectVersion || stored.empty() ||
            !StoredNameMatchesStream(stored, c))
            continue;
        const std::size_t at = objects.Count();
        const ObjectRead read = objects.Append(storage, c, bytes);
        if (objects.Count() == at) continue;
        // Only what reads whole is taken for one of these objects.
        if (read != ObjectRead::Complete) {
            objects.RemoveLast();
            continue;
        }
        objects.Name(at) = stored;
        found.push_back(c);
        m_own.push_back(c);
        // Entered as damaged although it was read whole, so that Save leaves its stream alone
        // until the user agrees to replacement.
        m_damaged.push_back({objects.Id(at), c});
        // A name of the list one byte from this stream's, whose own stream
        // is missing, is this object's name damaged: it takes that place.
        auto slot = std::find_if(m_stored.begin(), m_stored.end(), [&](const Entry& e) {
            return e.missing && OneByteApart(e.name, c);
        });
        if (slot == m_stored.end()) {
            m_stored.push_back({c, objects.Id(at), false, stored});
            continue;
        }
        // Finds the index just after the last object listed before the slot. With A, a missing B1
        // and C in the list and B2 found, the objects are A, C, B2; A is at 0, so `to` is 1 and
        // the move gives A, B2, C. Held and missing entries have no object and do not count.
        std::size_t to = 0;
        for (auto e = m_stored.begin(); e != slot; ++e)
            for (std::size_t i = 0; i < objects.Count(); ++i)
                if (e->object && objects.Id(i) == e->object) to = std::max(to, i + 1);
        objects.MoveLast(to);
        *slot = {c, objects.Id(to), false, stored};
    }
    if (found.empty()) return;
    std::erase_if(candidates, [&](const std::string& c) { return Contains(found, c); });
    // The stored list lacks these names, so it counts as damaged and is rewritten only with the
    // user's consent.
    m_listDamaged = true;
    platform::CurrentPrompt().Message(core::Format(
        Text("These %many% are in the job, but the %list% does not name them: %s\nThey are "
             "shown; they are kept as they are stored, and the %list% names them once you agree "
             "to replace the stored %many% when the job is saved.")
            .c_str(),
        Join(found)));
}

std::string NamedObjectList::DamagedNames() const
{
    std::vector<std::string> names;
    for (const Kept& k : m_damaged) names.push_back(k.stream);
    names.insert(names.end(), m_held.begin(), m_held.end());
    return Join(names);
}

// ---- writing ---------------------------------------------------------------------------

bool NamedObjectList::KeepStored()
{
    // Without damage the question is not reached. With damage, m_decision remembers the answer, so
    // later saves do not ask again.
    if (!AnyDamage()) return false;
    m_decision.SetDamaged();
    return m_decision.KeepStored(m_kind->question);
}

// The pointer given out leads into m_damaged and is valid only until that vector changes; Save
// therefore clears the vector at its very end.
bool NamedObjectList::IsKept(const void* object, const std::string** stream) const
{
    for (const Kept& k : m_damaged)
        if (k.object == object) {
            if (stream) *stream = &k.stream;
            return true;
        }
    return false;
}

// Works in a fixed order: ask about damage, claim stream names, rename what could not claim one,
// write the list, write the objects, delete streams no longer named, then update what is
// remembered. A failed write is reported and the rest still goes on, but the result is false.
bool NamedObjectList::Save(platform::Storage& storage, NamedObjects& objects)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    const bool keep = KeepStored();
    const std::size_t count = objects.Count();

    // Kept objects stay in their stored streams, written by nobody.
    std::vector<const std::string*> keptStream(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string* stream = nullptr;
        // The stored stream must exist in this storage. If it does not, there are no bytes to keep
        // and the object is written from what was read.
        if (keep && IsKept(objects.Id(i), &stream) && storage.HasElement(*stream))
            keptStream[i] = stream;
    }

    // The names the streams go under: each may replace only this list's own
    // streams, once. The kept streams are claimed first, then every other
    // name in list order; what cannot be claimed gets "<stem><position>".
    ObjectStreamNames streams(storage, m_own);
    // Lower-case names claimed by this list's objects. They tell a name repeated within the list
    // from one refused for another reason, as the two get different messages.
    std::set<std::string> claimed;
    for (std::size_t i = 0; i < count; ++i)
        if (keptStream[i] && streams.Claim(*keptStream[i]))
            claimed.insert(core::LowerAscii(*keptStream[i]));
    std::vector<std::size_t> unnamed;
    // Names not claimed in this pass wait until all others have had their turn, so a made-up name
    // cannot take one that a later object already bears.
    for (std::size_t i = 0; i < count; ++i) {
        if (keptStream[i]) continue;
        const std::string& name = objects.Name(i);
        if (objects.MayName(name) && streams.Claim(name))
            claimed.insert(core::LowerAscii(name));
        else
            unnamed.push_back(i);
    }
    bool repeatedTold = false;
    for (std::size_t i : unnamed) {
        const std::string from = objects.Name(i);
        const bool repeated = IsObjectStreamName(from) && objects.MayName(from) &&
                              claimed.count(core::LowerAscii(from));
        std::string to;
        // Starting at the object's index and stepping by the count gives each object its own
        // series: with 3 objects, index 1 tries 1, 4, 7 and index 2 tries 2, 5, 8.
        for (std::size_t k = i;; k += std::max<std::size_t>(count, 1)) {
            to = m_kind->stem + std::to_string(k);
            if (objects.MayName(to) && streams.Claim(to)) break;
        }
        // Repeated names are told once in a save, and only if the kind has a text for it; other
        // renamings are told one by one.
        if (repeated && !repeatedTold && (m_kind->notUnique || m_kind->notUniqueId)) {
            if (m_kind->notUnique)
                prompt.Message(m_kind->notUnique);
            else
                prompt.Message(m_kind->notUniqueId);
            repeatedTold = true;
        }
        if (!repeated)
            prompt.Message(
                core::Format(Text("The %one% name %s cannot name the %one%'s data in the job file "
                                  "(it is taken by other job data, or is too long or holds / \\ : "
                                  "or !) - the %one% is renamed %s")
                                 .c_str(),
                             from, to));
        // The new name is set before Renamed is called, which gets the old one as an argument.
        objects.Name(i) = to;
        objects.Renamed(storage, i, from, repeated);
    }

    // The list in its order: what could not be shown stays after the object
    // it followed when it was read, unless the user agreed to replace it
    // with what was read of it, which is nothing.
    std::unordered_map<const void*, std::size_t> position;
    for (std::size_t i = 0; i < count; ++i) position[objects.Id(i)] = i;
    // Points into m_stored, so that vector must not change until the list's names have been worked
    // out.
    std::unordered_map<const void*, const Entry*> storedEntry;
    for (const Entry& e : m_stored)
        if (e.object) storedEntry[e.object] = &e;
    // The name the list gives object i: the stored spelling while the object
    // keeps the name it had then.
    auto listedName = [&](std::size_t i) -> std::string {
        // A kept object is listed under its stored stream even if it was renamed in memory,
        // because the data is still there.
        if (keptStream[i]) return *keptStream[i];
        const std::string& name = objects.Name(i);
        const auto it = storedEntry.find(objects.Id(i));
        if (it != storedEntry.end() && it->second->named == name &&
            StoredNameMatchesStream(it->second->name, name))
            return it->second->name;
        return name;
    };
    // Slot 0 is for held names before the first object, slot i + 1 for those after object i.
    // Stored as A, H, B with H held, H goes to slot 1, after A. If A has been deleted, the slot
    // stays 0 and H comes first.
    std::vector<std::vector<std::string>> after(count + 1);
    std::size_t slot = 0;
    for (const Entry& e : m_stored) {
        if (e.object) {
            if (auto it = position.find(e.object); it != position.end()) slot = it->second + 1;
        } else if (!e.missing) {
            after[slot].push_back(e.name);
        }
    }
    std::vector<std::string> names;
    std::vector<Entry> entries;
    auto held = [&](std::size_t s) {
        // Once replacement is agreed, held names drop out of the list, which also lets their
        // streams be deleted below.
        if (!keep) return;
        for (const std::string& n : after[s]) {
            names.push_back(n);
            entries.push_back({n, nullptr, false, {}});
        }
    };
    held(0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = listedName(i);
        names.push_back(n);
        entries.push_back({n, objects.Id(i), false, objects.Name(i)});
        held(i + 1);
    }

    bool ok = true;
    auto cannotWrite = [&](const std::string& name) {
        prompt.Message(core::Format(
            Text("The %one% data %s could not be written to the job file.").c_str(), name));
        ok = false;
    };
    // Keeping damaged objects does not by itself keep the list: an undamaged list is still
    // rewritten, with the kept and held names in it.
    const bool listKept = keep && m_listDamaged;
    if (!listKept) {
        const auto bytes =
            WriteNameList(m_kind->listVersion, names,
                          [&](platform::ArchiveWriter& w) { objects.WriteListTail(w); });
        if (!WriteStreamBytes(storage, m_kind->listStream, bytes)) cannotWrite(m_kind->listStream);
    } else {
        // The stored list stays: what it does not name is saved, and found
        // again at the next reading.
        std::vector<std::string> unlisted;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& n = objects.Name(i);
            // Names told at an earlier save are passed over, so repeated saves with a kept list do
            // not show the same message again.
            if (!keptStream[i] && !Contains(m_listed, n) && !Contains(m_toldUnlisted, n))
                unlisted.push_back(n);
        }
        if (!unlisted.empty()) {
            prompt.Message(core::Format(
                Text("The job's damaged %list% is kept as it was stored, so these %many% are saved "
                     "but not listed in it: %s\nThey are found again when the job is next opened.")
                    .c_str(),
                Join(unlisted)));
            m_toldUnlisted.insert(m_toldUnlisted.end(), unlisted.begin(), unlisted.end());
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (keptStream[i]) continue;
        // A stream becomes this list's own only after it was written, as m_own decides what may be
        // replaced or deleted later.
        if (objects.Write(storage, i))
            AddOnce(m_own, objects.Name(i));
        else
            cannotWrite(objects.Name(i));
    }
    // The streams of objects deleted or renamed since leave the job once
    // the list that named them is written: only this list's own.
    if (!listKept && ok) {
        // Held streams were not this list's to delete before; with the user's consent they join
        // m_own, and as `names` no longer has them the loop removes them.
        if (!keep)
            for (const std::string& h : m_heldStreams) AddOnce(m_own, h);
        std::vector<std::string> still;
        for (const std::string& o : m_own) {
            if (Contains(names, o)) {
                still.push_back(o);
                continue;
            }
            // A stream that could not be deleted stays in m_own and is tried again at a later
            // save. One already gone is just forgotten.
            if (storage.HasElement(o) && storage.DestroyElement(o) != platform::StorageError::None)
                still.push_back(o);
        }
        m_own = std::move(still);
    }
    if (!listKept) m_listed = names;
    // Becomes the reference order for the next save, so held names keep following the same
    // objects.
    m_stored = std::move(entries);
    if (!keep) {
        m_damaged.clear();
        m_held.clear();
        m_heldStreams.clear();
        m_listDamaged = false;
    }
    return ok;
}

// Afterwards Save neither deletes this stream as its own nor keeps it for a damaged object; such
// an object would be written from memory.
void NamedObjectList::Forget(const std::string& stream)
{
    std::erase_if(m_own, [&](const std::string& n) { return StoredNameMatchesStream(n, stream); });
    std::erase_if(m_damaged,
                  [&](const Kept& k) { return StoredNameMatchesStream(k.stream, stream); });
}

// Ends only the tie between object and stream. The stream stays in m_own, so a save that rewrites
// the list can still delete it once no name refers to it.
void NamedObjectList::Drop(const void* object)
{
    std::erase_if(m_damaged, [&](const Kept& k) { return k.object == object; });
}

}  // namespace document
