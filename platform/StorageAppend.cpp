// Appending storages to a compound file in place (AppendableFile,
// platform/Storage.h): the file's bookkeeping is read and written here, the
// streams that stay are never touched.
//
// A compound file (MS-CFB) is a header and a run of sectors. The FAT chains
// the sectors of each stream; streams shorter than 4096 bytes live in 64-byte
// mini sectors inside the mini stream (the root entry's stream), chained by
// the mini FAT; the directory (a stream of 128-byte entries) names every
// storage and stream and keeps each storage's children as a red-black tree.
// An append takes sectors that the file's present state leaves free, or
// sectors past its end, for everything it writes: the new streams, and a new
// FAT, DIFAT, directory and mini FAT in full. Only then is the header, which
// says where those are, written over the old one (through a journal beside
// the file), so the present state stays whole until that one sector changes.

#include "platform/Storage.h"
#include "platform/StorageNames.h"
#include "platform/StorageTree.h"

#include <glib.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <new>
#include <set>

namespace platform {

namespace cfbappend {

using platform::detail::BytesOf;
using platform::detail::CompareNames;
using platform::detail::FromErrno;
using platform::detail::Node;
using platform::detail::ReportFileAccess;
using platform::detail::SizeOf;
using platform::detail::Utf16Units;

constexpr uint32_t kFree = 0xFFFFFFFFu;
constexpr uint32_t kEnd = 0xFFFFFFFEu;
constexpr uint32_t kFatSector = 0xFFFFFFFDu;
constexpr uint32_t kDifatSector = 0xFFFFFFFCu;
// Values above this in a table are markers, not sector numbers, so the chain and allocation code
// uses it as the upper bound of a sector number.
constexpr uint32_t kMaxRegular = 0xFFFFFFFAu;
// The same bits as kFree, but used in a directory entry's left, right and child links, where it
// means that there is no such entry.
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
// Sizes strictly below this go to the mini stream, so a stream of exactly 4096 bytes takes regular
// sectors.
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kMiniSize = 64;
constexpr uint32_t kEntrySize = 128;
// The header's fields take 512 bytes with either sector size. In a file of 4096-byte sectors the
// rest of the first sector follows them.
constexpr size_t kHeaderBytes = 512;
// The FAT sector numbers kept in the header itself start at byte 76, and 76 + 4 * 109 = 512 fills
// it exactly. Further ones go to DIFAT sectors.
constexpr size_t kHeaderFat = 109;
// Files of 512-byte sectors stay below this; beyond, they are written anew
// with 4096-byte sectors.
constexpr uint64_t kSmallSectorLimit = (uint64_t{1} << 31) - (uint64_t{1} << 20);
// Zero means that kSmallSectorLimit applies. Change reads this afresh for each change, so a test
// can set it while a file is open.
std::atomic<uint64_t> g_smallSectorLimitForTesting{0};
// The largest piece of a stream moved or compared at once (4 MiB), which bounds the buffer that
// AddFromFile and SameContents need for a long stream.
constexpr size_t kPiece = size_t{4} << 20;

constexpr uint8_t kTypeEmpty = 0, kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5;
constexpr uint8_t kRed = 0, kBlack = 1;

const uint8_t kCfbSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
const char kJournalMagic[8] = {'C', 'F', 'B', 'H', 'E', 'A', 'D', '1'};

// These helpers put numbers together byte by byte, lowest byte first, so the file's little-endian
// layout holds on any host and the pointer needs no alignment.
uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened to unsigned 32 bits before the shift. A plain uint8_t would become int,
    // and shifting 0x80 or more by 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Get64(const uint8_t* p)
{
    return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v)
{
    Put32(p, static_cast<uint32_t>(v));
    Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

// One directory entry, kept as its 128 bytes; the fields are read from and
// written to them.
struct Entry {
    std::array<uint8_t, kEntrySize> raw{};
    // Filled by NameOfRaw on loading and by SetName on building. SetChildren sorts by this copy
    // and not by the raw bytes, so the two must change together.
    std::string name;  // UTF-8, for comparing

    uint8_t Type() const { return raw[66]; }
    uint32_t Left() const { return Get32(&raw[68]); }
    uint32_t Right() const { return Get32(&raw[72]); }
    uint32_t Child() const { return Get32(&raw[76]); }
    uint32_t Start() const { return Get32(&raw[116]); }
    // Overwrites the links and the colour whatever they were, so entries copied from another tree
    // carry nothing over once SetChildren has placed them.
    void SetLinks(uint32_t left, uint32_t right, uint8_t colour)
    {
        Put32(&raw[68], left);
        Put32(&raw[72], right);
        raw[67] = colour;
    }
    void SetChild(uint32_t child) { Put32(&raw[76], child); }
    // The caller decides what start refers to: for a size below kMiniCutoff it is a mini sector,
    // otherwise a regular one. The root entry is the exception, as its stream is the mini stream
    // and lies in regular sectors whatever its size.
    void SetStream(uint32_t start, uint64_t size)
    {
        Put32(&raw[116], start);
        Put64(&raw[120], size);
    }
};

// The three links must be set because zeroed bytes would point at entry 0, the root. Finish also
// pads the last directory sector with such entries.
Entry EmptyEntry()
{
    Entry e;
    Put32(&e.raw[68], kNoStream);
    Put32(&e.raw[72], kNoStream);
    Put32(&e.raw[76], kNoStream);
    return e;
}

std::string NameOfRaw(const uint8_t* raw)
{
    // The stored length counts bytes including the closing zero, so "AB" has 6. A length that is
    // odd or above 64 cannot be right; then all 32 units are looked at and the first zero ends the
    // name.
    uint16_t bytes = Get16(raw + 64);
    if (bytes > 64 || bytes % 2) bytes = 64;
    std::vector<gunichar2> units;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const gunichar2 u = static_cast<gunichar2>(raw[i] | (raw[i + 1] << 8));
        if (u == 0) break;
        units.push_back(u);
    }
    // The conversion fails on broken UTF-16, such as half a surrogate pair. The name is then
    // rebuilt with its ASCII characters kept and '?' for the rest, so the entry still has a name
    // to list and compare.
    gchar* text =
        g_utf16_to_utf8(units.data(), static_cast<glong>(units.size()), nullptr, nullptr, nullptr);
    std::string name;
    if (text) {
        name = text;
        g_free(text);
    } else {
        for (gunichar2 u : units) name += u < 0x80 ? static_cast<char>(u) : '?';
    }
    return name;
}

// Sets an entry's name (valid element names only reach here).
void SetName(Entry& entry, const std::string& name)
{
    glong count = 0;
    gunichar2* units =
        g_utf8_to_utf16(name.c_str(), static_cast<glong>(name.size()), nullptr, &count, nullptr);
    // The whole 64-byte field is cleared first, which supplies the closing zero and leaves nothing
    // of a longer earlier name behind.
    std::fill(entry.raw.begin(), entry.raw.begin() + 64, 0);
    if (units) {
        // 31 units and the closing zero fill the 64 bytes; one more would run into the length
        // field at byte 64.
        count = std::min<glong>(count, 31);
        for (glong i = 0; i < count; ++i) Put16(&entry.raw[static_cast<size_t>(2 * i)], units[i]);
        g_free(units);
    }
    // The length is in bytes and counts the closing zero: "Root Entry" has 10 units, so 2 * (10 +
    // 1) = 22 is stored.
    Put16(&entry.raw[64], static_cast<uint16_t>(2 * (count + 1)));
    entry.name = name;
}

// The compound file's order of names: shorter first, then without case.
bool NameBefore(const std::string& a, const std::string& b)
{
    // Length is counted in UTF-16 units and not in UTF-8 bytes, since that is what the file
    // stores. "Z" therefore sorts before "aa", and an accented letter of two UTF-8 bytes still
    // counts as one.
    const size_t ua = Utf16Units(a), ub = Utf16Units(b);
    if (ua != ub) return ua < ub;
    return CompareNames(a, b) < 0;
}

// Reads errno, so it must be called before anything that may change it, such as close or unlink.
// An errno without a more exact class counts as a failed write here.
StorageError ErrnoError()
{
    const StorageError e = FromErrno(errno);
    return e == StorageError::Other ? StorageError::WriteFault : e;
}

}  // namespace cfbappend

// The last file of its folder, so the names reach no other in a unity build.
using namespace cfbappend;

// The present state of one open file: its descriptor and its tables as last loaded. A Builder
// copies the tables and changes its copies, so until Load runs again this describes the state that
// the header in the file names.
struct AppendableFile::State {
    std::string path;
    // Owned by the state and kept open for its whole life, because the lock belongs to this open
    // file description and goes when it is closed.
    int fd = -1;
    // The defaults of shift and sectorSize describe a new file of 4096-byte sectors. Load replaces
    // both with what the header says, and the two must agree (sectorSize is 1 << shift).
    uint32_t shift = 12;
    uint32_t sectorSize = 4096;
    // Kept as read, because Finish starts the next header from it and so carries over the fields
    // it does not set.
    std::array<uint8_t, kHeaderBytes> header{};
    // Indexed by sector number; each value is the next sector of the chain or a marker. Whole FAT
    // sectors are read, so it may have entries for sectors past the end of the file.
    std::vector<uint32_t> fat;
    // The four lists of bookkeeping sectors (FAT, DIFAT, directory, mini FAT) are kept so that a
    // Builder can mark them free once it writes new ones elsewhere.
    std::vector<uint32_t> fatSectors;
    std::vector<uint32_t> difatSectors;
    std::vector<uint32_t> dirChain;
    std::vector<Entry> dir;
    // Indexed by mini sector number, in units of 64 bytes. Its values are mini sectors as well,
    // never regular ones.
    std::vector<uint32_t> miniFat;
    std::vector<uint32_t> miniFatChain;
    std::vector<uint32_t> miniChain;  // the mini stream's sectors
    uint64_t fileSectors = 0;         // sectors the file holds after its header

    ~State()
    {
        if (fd >= 0) close(fd);
    }

    uint32_t PerSector() const { return sectorSize / 4; }
    uint32_t MiniPerSector() const { return sectorSize / kMiniSize; }
    // The header fills one sector before sector 0, hence the + 1: with 512-byte sectors, sector 0
    // starts at byte 512 and sector 9 at 5120. The number is widened first, as the result may pass
    // 4 GB.
    uint64_t OffsetOf(uint32_t sector) const
    {
        return (static_cast<uint64_t>(sector) + 1) << shift;
    }

    // Returns None only when all count bytes were read; after a failure the buffer may be partly
    // filled. The loop goes on after short reads and interrupted calls.
    StorageError ReadAt(uint64_t offset, void* buffer, size_t count) const
    {
        ReportFileAccess(path, FileAccess::Read, offset, count);
        size_t done = 0;
        while (done < count) {
            const ssize_t n = pread(fd, static_cast<char*>(buffer) + done, count - done,
                                    static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return FromErrno(errno);
            if (n == 0) return StorageError::Damaged;  // the file is shorter than it says
            done += static_cast<size_t>(n);
        }
        return StorageError::None;
    }

    // Writes at any offset it is given and checks nothing about it; that no sector in use is
    // overwritten rests on the Builder's choice of sectors. The running total written grows only
    // when the whole piece succeeded.
    StorageError WriteAt(uint64_t offset, const void* buffer, size_t count, uint64_t& written)
    {
        // The hook is asked before the write with the total this piece would reach, so a test can
        // make an exact byte count fail without the piece touching the file.
        if (platform::detail::CommitFaultAt(CommitStage::Writing, written + count))
            return StorageError::WriteFault;
        ReportFileAccess(path, FileAccess::Write, offset, count);
        size_t done = 0;
        while (done < count) {
            const ssize_t n = pwrite(fd, static_cast<const char*>(buffer) + done, count - done,
                                     static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return ErrnoError();
            done += static_cast<size_t>(n);
        }
        written += count;
        return StorageError::None;
    }

    // The sectors of the chain that starts at start (at most limit of them).
    StorageError Chain(const std::vector<uint32_t>& table, uint32_t start, size_t limit,
                       std::vector<uint32_t>& out) const
    {
        out.clear();
        for (uint32_t s = start; s != kEnd;) {
            // The limit also ends a chain that loops back on itself, which would otherwise never
            // reach kEnd. An out-of-range number is caught before it indexes the table.
            if (s >= table.size() || out.size() >= limit) return StorageError::Damaged;
            out.push_back(s);
            s = table[s];
            // A chain may end only in kEnd. Running into a free, FAT or DIFAT marker means that
            // the table is broken, and passing it over would give a chain that is too short.
            if (s > kMaxRegular && s != kEnd) return StorageError::Damaged;
        }
        return StorageError::None;
    }

    // Reads the sectors into one buffer, runs of neighbours in one read.
    StorageError ReadSectors(const std::vector<uint32_t>& sectors, std::vector<uint8_t>& out) const
    {
        // Sized before reading, and out holds the sectors in list order, not in file order.
        // Sectors 4, 5, 6, 9 take two reads: three sectors at once, then one.
        out.resize(sectors.size() * sectorSize);
        for (size_t i = 0; i < sectors.size();) {
            size_t j = i + 1;
            while (j < sectors.size() && sectors[j] == sectors[j - 1] + 1) ++j;
            if (StorageError e =
                    ReadAt(OffsetOf(sectors[i]), out.data() + i * sectorSize, (j - i) * sectorSize);
                e != StorageError::None)
                return e;
            i = j;
        }
        return StorageError::None;
    }

    StorageError Load();
    std::vector<uint32_t> ChildrenOf(uint32_t storage) const;
    StorageError Subtree(uint32_t sid, std::vector<uint32_t>& out) const;
    uint32_t FindRootChild(const std::string& name) const;
    StorageError ReadStream(const Entry& entry, uint64_t offset, uint8_t* out, size_t count) const;
};

// Each step needs the one before it: the header gives the sector size and the DIFAT, the DIFAT
// finds the FAT, and the FAT chains the directory and the mini FAT. It also runs again on the same
// object after a change, so it resets every table. Running out of memory leaves it as an exception
// for the caller to catch.
StorageError AppendableFile::State::Load()
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return FromErrno(errno);
    if (!S_ISREG(st.st_mode)) return StorageError::NotCompoundFile;
    if (static_cast<uint64_t>(st.st_size) < kHeaderBytes) return StorageError::NotCompoundFile;
    if (StorageError e = ReadAt(0, header.data(), header.size()); e != StorageError::None) return e;
    if (std::memcmp(header.data(), kCfbSignature, sizeof kCfbSignature) != 0)
        return StorageError::NotCompoundFile;
    // The version and the sector shift must match: 3 with 9 (512 bytes) or 4 with 12 (4096 bytes).
    // Later code tells the versions apart by the shift alone and relies on this check.
    const uint16_t major = Get16(&header[26]);
    shift = Get16(&header[30]);
    if (Get16(&header[28]) != 0xFFFE ||
        !((major == 3 && shift == 9) || (major == 4 && shift == 12)) || Get16(&header[32]) != 6 ||
        Get32(&header[56]) != kMiniCutoff)
        return StorageError::Damaged;
    sectorSize = 1u << shift;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // A partly filled last sector counts as one: 5000 bytes with 512-byte sectors give (4488 +
    // 511) / 512 = 9 sectors after the header.
    fileSectors = size > sectorSize ? (size - sectorSize + sectorSize - 1) / sectorSize : 0;
    // No table is longer than the file could hold.
    const size_t maxSectors = static_cast<size_t>(std::min<uint64_t>(fileSectors + 1, kMaxRegular));

    // DIFAT: where the FAT is.
    const uint32_t fatCount = Get32(&header[44]);
    // The count comes from the file, so it is held against the file's size before it decides how
    // much is read and allocated.
    if (fatCount > maxSectors) return StorageError::Damaged;
    fatSectors.clear();
    difatSectors.clear();
    for (size_t i = 0; i < kHeaderFat && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(Get32(&header[76 + 4 * i]));
    std::vector<uint8_t> sector(sectorSize);
    // Runs only when the header's 109 places did not hold all FAT sectors. The chain must supply
    // the rest, so meeting its end marker early is damage, caught by the first test as kEnd lies
    // above kMaxRegular.
    for (uint32_t d = Get32(&header[68]); fatSectors.size() < fatCount;) {
        if (d > kMaxRegular || d >= maxSectors || difatSectors.size() > maxSectors)
            return StorageError::Damaged;
        difatSectors.push_back(d);
        if (StorageError e = ReadAt(OffsetOf(d), sector.data(), sectorSize);
            e != StorageError::None)
            return e;
        // The last four bytes of a DIFAT sector hold the number of the next one, so it names
        // PerSector() - 1 FAT sectors: 127 with 512-byte sectors, 1023 with 4096-byte ones.
        for (uint32_t i = 0; i + 1 < PerSector() && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Get32(&sector[4 * i]));
        d = Get32(&sector[sectorSize - 4]);
    }
    for (uint32_t s : fatSectors)
        if (s > kMaxRegular || s >= maxSectors) return StorageError::Damaged;

    std::vector<uint8_t> bytes;
    if (StorageError e = ReadSectors(fatSectors, bytes); e != StorageError::None) return e;
    // The position of a FAT sector in fatSectors decides which sectors it describes, so the list
    // must keep the DIFAT's order.
    fat.resize(bytes.size() / 4);
    for (size_t i = 0; i < fat.size(); ++i) fat[i] = Get32(&bytes[4 * i]);

    // Directory.
    if (StorageError e = Chain(fat, Get32(&header[48]), maxSectors, dirChain);
        e != StorageError::None)
        return e;
    if (StorageError e = ReadSectors(dirChain, bytes); e != StorageError::None) return e;
    // All slots are kept, empty ones included, because the links between entries are indexes into
    // this array.
    dir.resize(bytes.size() / kEntrySize);
    for (size_t i = 0; i < dir.size(); ++i) {
        std::memcpy(dir[i].raw.data(), &bytes[i * kEntrySize], kEntrySize);
        if (dir[i].Type() != kTypeEmpty) dir[i].name = NameOfRaw(dir[i].raw.data());
    }
    // Later code takes entry 0 for the root without asking: ChildrenOf(0) lists the top level and
    // its stream is the mini stream.
    if (dir.empty() || dir[0].Type() != kTypeRoot) return StorageError::Damaged;

    // Mini FAT and the mini stream.
    miniFatChain.clear();
    miniFat.clear();
    // With a count of zero the start field is not looked at and the mini FAT stays empty.
    if (Get32(&header[64]) > 0) {
        if (StorageError e = Chain(fat, Get32(&header[60]), maxSectors, miniFatChain);
            e != StorageError::None)
            return e;
        if (StorageError e = ReadSectors(miniFatChain, bytes); e != StorageError::None) return e;
        miniFat.resize(bytes.size() / 4);
        for (size_t i = 0; i < miniFat.size(); ++i) miniFat[i] = Get32(&bytes[4 * i]);
    }
    miniChain.clear();
    // In version 3 files only the low 32 bits of a size count and the upper half may hold
    // anything, so it is masked off. The same mask is applied wherever a size is read from an
    // entry.
    const uint64_t miniBytes = Get64(&dir[0].raw[120]) & (major == 3 ? 0xFFFFFFFFull : ~0ull);
    if (miniBytes > 0) {
        if (StorageError e = Chain(fat, dir[0].Start(), maxSectors, miniChain);
            e != StorageError::None)
            return e;
        // The chain must cover the size that the root entry claims; a longer chain is accepted.
        if (miniChain.size() * uint64_t{sectorSize} < miniBytes) return StorageError::Damaged;
    }
    return StorageError::None;
}

// The children of a storage entry in the order of its tree.
std::vector<uint32_t> AppendableFile::State::ChildrenOf(uint32_t storage) const
{
    std::vector<uint32_t> out;
    std::vector<uint32_t> stack;
    std::set<uint32_t> seen;
    uint32_t at = storage < dir.size() ? dir[storage].Child() : kNoStream;
    while (at != kNoStream || !stack.empty()) {
        // Links past the directory and entries met before are treated as missing, so a looping
        // tree ends the walk instead of repeating. Such damage is not reported here; the list is
        // just shorter.
        while (at != kNoStream && at < dir.size() && seen.insert(at).second) {
            stack.push_back(at);
            at = dir[at].Left();
        }
        if (stack.empty()) break;
        at = stack.back();
        stack.pop_back();
        // An empty slot reached through a link is left out of the result, but its right link is
        // still followed.
        if (dir[at].Type() != kTypeEmpty) out.push_back(at);
        at = dir[at].Right();
    }
    return out;
}

// The entry and every entry below it.
StorageError AppendableFile::State::Subtree(uint32_t sid, std::vector<uint32_t>& out) const
{
    std::vector<uint32_t> todo{sid};
    std::set<uint32_t> seen;
    while (!todo.empty()) {
        const uint32_t s = todo.back();
        todo.pop_back();
        // An entry reached twice means that two storages share it or that one contains itself. The
        // whole drop then fails, before anything of it has been written.
        if (s >= dir.size() || !seen.insert(s).second) return StorageError::Damaged;
        out.push_back(s);
        if (dir[s].Type() == kTypeStorage)
            for (uint32_t c : ChildrenOf(s)) todo.push_back(c);
    }
    return StorageError::None;
}

// Returns kNoStream when there is no such element. It walks the root's tree afresh on each call
// and finds streams as well as storages, so callers that need a storage check the type.
uint32_t AppendableFile::State::FindRootChild(const std::string& name) const
{
    for (uint32_t c : ChildrenOf(0))
        if (CompareNames(dir[c].name, name) == 0) return c;
    return kNoStream;
}

// Fills out with count bytes from offset on. The chain is followed from its start on every call,
// so reading in large pieces keeps that cost low. Asking for bytes past the stream's size is
// Damaged, not a short read.
StorageError AppendableFile::State::ReadStream(const Entry& entry, uint64_t offset, uint8_t* out,
                                               size_t count) const
{
    const uint64_t size = Get64(&entry.raw[120]) & (shift == 9 ? 0xFFFFFFFFull : ~0ull);
    if (offset + count > size) return StorageError::Damaged;
    // The size alone decides which table the start belongs to, as it did when the stream was
    // written.
    const bool mini = size < kMiniCutoff;
    const std::vector<uint32_t>& table = mini ? miniFat : fat;
    // In units of the chain: for offset 1000 in a mini stream entry, 1000 / 64 = 15 links are
    // skipped and reading starts 40 bytes into the next mini sector.
    const uint32_t unit = mini ? kMiniSize : sectorSize;
    uint32_t s = entry.Start();
    for (uint64_t skip = offset / unit; skip > 0; --skip) {
        if (s >= table.size()) return StorageError::Damaged;
        s = table[s];
    }
    uint64_t within = offset % unit;
    while (count > 0) {
        if (s >= table.size()) return StorageError::Damaged;
        // Neighbouring sectors are read in one go.
        uint32_t run = 1;
        // Extends the run while the chain's next sector is also the next one in the file and more
        // bytes are wanted. Mini sectors are read one by one, since neighbours may lie in host
        // sectors that are far apart.
        if (!mini)
            while (run * uint64_t{unit} - within < count && s + run < table.size() &&
                   table[s + run - 1] == s + run)
                ++run;
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(count, run * uint64_t{unit} - within));
        uint64_t at;
        if (mini) {
            // The mini stream is itself scattered over sectors: with 512-byte sectors each holds 8
            // mini sectors, so mini sector 19 is in the third sector of miniChain (19 / 8 = 2), 3
            // * 64 = 192 bytes in.
            const uint32_t host = s / MiniPerSector();
            if (host >= miniChain.size()) return StorageError::Damaged;
            at = OffsetOf(miniChain[host]) + (s % MiniPerSector()) * uint64_t{kMiniSize} + within;
        } else {
            at = OffsetOf(s) + within;
        }
        if (StorageError e = ReadAt(at, out, n); e != StorageError::None) return e;
        out += n;
        count -= n;
        // Only the first piece can begin inside a sector; from here on each starts at a sector's
        // first byte.
        within = 0;
        // Steps over the sectors just read. It stops once nothing is left to read, so the end
        // marker after a stream's last sector is not taken for damage.
        for (uint32_t k = 0; k < run && count > 0; ++k) {
            if (s >= table.size()) return StorageError::Damaged;
            s = table[s];
        }
    }
    return StorageError::None;
}

namespace cfbappend {

// Builds the changed file: the allocation of sectors, the writing of streams
// and in the end the bookkeeping and the header.
class Builder {
public:
    using State = AppendableFile::State;

    // from: the state the file holds (what must not be written over), or
    // null for a new file. to: the file being written (the same as from's
    // file for an append in place).
    Builder(const State* from, State& to) : m_from(from), m_to(to)
    {
        // In place, the build works on copies of the tables. A failed build is simply dropped with
        // them, and the State still matches the file.
        if (from) {
            m_fat = from->fat;
            m_miniFat = from->miniFat;
            m_miniChain = from->miniChain;
            m_dir = from->dir;
            // The old bookkeeping is written anew elsewhere.
            for (const auto* chain :
                 {&from->fatSectors, &from->difatSectors, &from->dirChain, &from->miniFatChain})
                for (uint32_t s : *chain)
                    if (s < m_fat.size()) m_fat[s] = kFree;
            // Mini stream sectors holding nothing of the present state may be
            // written whole.
            const uint32_t per = from->MiniPerSector();
            // One flag for each sector of the mini stream. With 8 mini sectors to a sector, mini
            // sector 13 in use marks the second sector (13 / 8 = 1) as not writable, even if its
            // other seven are free.
            m_emptyHost.assign(m_miniChain.size(), true);
            for (size_t m = 0; m < from->miniFat.size(); ++m)
                if (from->miniFat[m] != kFree && m / per < m_emptyHost.size())
                    m_emptyHost[m / per] = false;
        } else {
            // A new file starts with its root at entry 0, which NewEntry never hands out. Its
            // children and its stream are filled in later by SetChildren and Finish.
            Entry root = EmptyEntry();
            SetName(root, "Root Entry");
            root.raw[66] = kTypeRoot;
            root.raw[67] = kBlack;
            root.SetStream(kEnd, 0);
            m_dir.push_back(root);
        }
    }

    // Frees the sectors of a stream of the present state.
    void FreeStream(const Entry& entry)
    {
        // Needs a present state, so it is for builds in place only; a Builder for a new file has
        // no m_from.
        const uint64_t size = Get64(&entry.raw[120]) & (m_to.shift == 9 ? 0xFFFFFFFFull : ~0ull);
        if (size == 0) return;
        std::vector<uint32_t>& table = size < kMiniCutoff ? m_miniFat : m_fat;
        // The links are followed in the committed table, because the working one loses each link
        // as its sector is marked free. A freed sector is not handed out again in this build, as
        // Usable also asks the committed table.
        const std::vector<uint32_t>& committed = size < kMiniCutoff ? m_from->miniFat : m_from->fat;
        // No more sectors than the stream's size needs: a damaged chain
        // frees no one else's.
        const uint32_t unit = size < kMiniCutoff ? kMiniSize : m_to.sectorSize;
        // A stream of 5000 bytes in 512-byte sectors frees at most (5000 + 511) / 512 = 10
        // sectors.
        uint64_t left = (size + unit - 1) / unit;
        for (uint32_t s = entry.Start(); s < committed.size() && left > 0; --left) {
            const uint32_t next = committed[s];
            table[s] = kFree;
            s = next;
        }
    }

    // A new directory entry (a free one of the present directory first).
    uint32_t NewEntry(const Entry& entry)
    {
        // The search goes on from the last place found, so adding many entries stays linear. Using
        // a dropped entry's slot at once harms nothing, since the directory goes to new sectors.
        while (m_nextFreeEntry < m_dir.size() && m_dir[m_nextFreeEntry].Type() != kTypeEmpty)
            ++m_nextFreeEntry;
        if (m_nextFreeEntry < m_dir.size()) {
            m_dir[m_nextFreeEntry] = entry;
            return static_cast<uint32_t>(m_nextFreeEntry++);
        }
        m_dir.push_back(entry);
        return static_cast<uint32_t>(m_dir.size() - 1);
    }
    // The reference points into a vector, so it must not be held across a call of NewEntry, which
    // may move the entries.
    Entry& EntryAt(uint32_t sid) { return m_dir[sid]; }
    void ClearEntry(uint32_t sid)
    {
        m_dir[sid] = EmptyEntry();
        // Moves the search back so that the freed slot is found by the next NewEntry.
        m_nextFreeEntry = std::min<size_t>(m_nextFreeEntry, sid);
    }

    // Writes a stream: supply(offset, count) gives count bytes of it from
    // offset on (count at most kPiece). Its first sector goes to start.
    template <class Supply>
    StorageError PlaceStream(uint64_t size, Supply supply, uint32_t& start)
    {
        // An empty stream owns no sector: its start is the end marker and supply is not called.
        start = kEnd;
        if (size == 0) return StorageError::None;
        if (size < kMiniCutoff) return PlaceMini(size, supply, start);
        const uint64_t count = (size + m_to.sectorSize - 1) / m_to.sectorSize;
        std::vector<uint32_t> sectors;
        sectors.reserve(static_cast<size_t>(count));
        // All sectors are taken before the first byte is written, so that neighbours can be found
        // and written together. Should the write fail, the marks exist only in this Builder's
        // tables.
        for (uint64_t k = 0; k < count; ++k) {
            uint32_t s;
            if (StorageError e = Allocate(s); e != StorageError::None) return e;
            if (!sectors.empty()) m_fat[sectors.back()] = s;
            m_fat[s] = kEnd;
            sectors.push_back(s);
        }
        start = sectors.front();
        uint64_t offset = 0;
        for (size_t i = 0; i < sectors.size();) {
            size_t j = i + 1;
            while (j < sectors.size() && sectors[j] == sectors[j - 1] + 1) ++j;
            uint64_t at = m_to.OffsetOf(sectors[i]);
            // Counted in bytes of the stream: once the first j sectors are done, j * sectorSize
            // bytes are, or the whole stream if it ends earlier. For 1300 bytes in three
            // neighbouring 512-byte sectors the end is 1300, not 1536.
            const uint64_t end = std::min<uint64_t>(size, (j * uint64_t{m_to.sectorSize}));
            while (offset < end) {
                // The pointer that supply hands back need only stay valid until the next call, so
                // a supplier may reuse one buffer. Offsets rise from call to call without gaps.
                const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, end - offset));
                const uint8_t* bytes = nullptr;
                if (StorageError e = supply(offset, n, bytes); e != StorageError::None) return e;
                if (StorageError e = m_to.WriteAt(at, bytes, n, m_written); e != StorageError::None)
                    return e;
                at += n;
                offset += n;
            }
            i = j;
        }
        // The last sector is written whole, so that the file holds it all.
        if (const uint32_t tail = static_cast<uint32_t>(size % m_to.sectorSize); tail != 0) {
            // For 5000 bytes in 4096-byte sectors the tail is 904, so 3192 zeros complete the
            // second sector.
            const std::vector<uint8_t> zeros(m_to.sectorSize - tail, 0);
            if (StorageError e = m_to.WriteAt(m_to.OffsetOf(sectors.back()) + tail, zeros.data(),
                                              zeros.size(), m_written);
                e != StorageError::None)
                return e;
        }
        return StorageError::None;
    }

    // Sets the children of a storage entry as a balanced red-black tree in
    // the compound file's order.
    void SetChildren(uint32_t storage, std::vector<uint32_t> children)
    {
        // The sort must use the order by which readers search the tree; with another one, a name
        // that is present could be missed by a reader that descends by comparing.
        std::sort(children.begin(), children.end(),
                  [&](uint32_t a, uint32_t b) { return NameBefore(m_dir[a].name, m_dir[b].name); });
        const size_t n = children.size();
        int deepest = 0;
        while ((size_t{2} << deepest) <= n) ++deepest;  // floor(log2(n))
        // True when n + 1 is a power of two, which means every level is full: for 7, 8 & 7 = 0.
        // All entries can then be black. It also holds for 0 and 1.
        const bool perfect = ((n + 1) & n) == 0;
        // Takes the middle entry as the parent of each range, so all levels but the last are full.
        // Colouring just that last, partly filled level red keeps the number of black entries
        // equal on every path. With 5 children, number 2 is on top, 0 and 3 are below it in black,
        // and 1 and 4 are red.
        std::function<uint32_t(size_t, size_t, int)> build = [&](size_t lo, size_t hi,
                                                                 int depth) -> uint32_t {
            if (lo >= hi) return kNoStream;
            const size_t mid = lo + (hi - lo - 1) / 2;
            const uint32_t left = build(lo, mid, depth + 1);
            const uint32_t right = build(mid + 1, hi, depth + 1);
            m_dir[children[mid]].SetLinks(left, right,
                                          !perfect && depth == deepest ? kRed : kBlack);
            return children[mid];
        };
        m_dir[storage].SetChild(build(0, n, 0));
    }

    // Writes the mini stream, the directory, the mini FAT, the FAT and the
    // DIFAT, and makes the header that names them.
    StorageError Finish(std::array<uint8_t, kHeaderBytes>& header, uint64_t& usedSectors);

    uint64_t Written() const { return m_written; }

private:
    // A sector must be free both in the committed state and in this build. The first test keeps
    // sectors freed by this very change from being overwritten while the old header still names
    // them; they become usable after the next Load. Sectors past both tables count as free.
    bool Usable(uint32_t s) const
    {
        const bool committedFree = !m_from || s >= m_from->fat.size() || m_from->fat[s] == kFree;
        const bool untaken = s >= m_fat.size() || m_fat[s] == kFree;
        return committedFree && untaken;
    }

    // The cursor only moves forward, so a sector is handed out once, even before the caller marks
    // it. The caller must set its FAT entry, because Finish counts and writes what the table says.
    StorageError Allocate(uint32_t& s)
    {
        while (m_cursor < kMaxRegular && !Usable(m_cursor)) ++m_cursor;
        if (m_cursor >= kMaxRegular) return StorageError::TooLarge;
        s = m_cursor++;
        // New entries start as kFree; the caller overwrites the one for s with a link or a marker.
        if (s >= m_fat.size()) m_fat.resize(static_cast<size_t>(s) + 1, kFree);
        return StorageError::None;
    }

    // Only gathers the bytes in m_hostBytes; Finish writes them. Host sectors are shared by
    // several small streams, so each goes to the file once, when it is full or nothing more comes.
    template <class Supply>
    StorageError PlaceMini(uint64_t size, Supply supply, uint32_t& start)
    {
        const uint8_t* bytes = nullptr;
        // A stream here is shorter than 4096 bytes, so a single call of supply gives all of it.
        if (StorageError e = supply(0, static_cast<size_t>(size), bytes); e != StorageError::None)
            return e;
        const uint32_t per = m_to.MiniPerSector();
        const uint32_t count = static_cast<uint32_t>((size + kMiniSize - 1) / kMiniSize);
        uint32_t previous = kEnd;
        for (uint32_t k = 0; k < count; ++k) {
            // A free mini sector in a sector of the mini stream that the
            // present state does not use, or a new sector of it.
            for (;;) {
                const uint32_t host = m_miniCursor / per;
                // The mini stream grows by one regular sector, linked behind its last one. The new
                // sector holds nothing of the present state, so its flag is true at once.
                if (host >= m_miniChain.size()) {
                    uint32_t s;
                    if (StorageError e = Allocate(s); e != StorageError::None) return e;
                    if (!m_miniChain.empty()) m_fat[m_miniChain.back()] = s;
                    m_fat[s] = kEnd;
                    m_miniChain.push_back(s);
                    m_emptyHost.push_back(true);
                }
                const bool taken =
                    m_miniCursor < m_miniFat.size() && m_miniFat[m_miniCursor] != kFree;
                // Passes over every mini sector of a host that the present state uses, free ones
                // included, because hosts are written whole and rewriting one would touch
                // committed bytes.
                if (m_emptyHost[m_miniCursor / per] && !taken) break;
                ++m_miniCursor;
            }
            const uint32_t m = m_miniCursor++;
            if (m >= m_miniFat.size()) m_miniFat.resize(static_cast<size_t>(m) + 1, kFree);
            m_miniFat[m] = kEnd;
            // Links the mini sectors in the order taken, and the first one becomes the stream's
            // start. They need not be neighbours.
            if (previous != kEnd)
                m_miniFat[previous] = m;
            else
                start = m;
            previous = m;
            auto& host = m_hostBytes[m / per];
            // Zeros fill whatever no stream claims, so a host's unused mini sectors and the end of
            // a stream's last one are written as zeros.
            if (host.empty()) host.assign(m_to.sectorSize, 0);
            const uint64_t from = uint64_t{k} * kMiniSize;
            // The last mini sector may be partly filled: 100 bytes take two, with 64 bytes and 36
            // bytes.
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kMiniSize, size - from));
            std::memcpy(host.data() + (m % per) * kMiniSize, bytes + from, n);
        }
        return StorageError::None;
    }

    // Allocates sectors for a table of entries and chains them.
    StorageError PlaceChain(size_t sectors, std::vector<uint32_t>& chain)
    {
        chain.clear();
        for (size_t k = 0; k < sectors; ++k) {
            uint32_t s;
            if (StorageError e = Allocate(s); e != StorageError::None) return e;
            if (!chain.empty()) m_fat[chain.back()] = s;
            m_fat[s] = kEnd;
            chain.push_back(s);
        }
        return StorageError::None;
    }

    // bytes must hold exactly one sector's worth for each number in sectors, in the same order.
    StorageError WriteSectors(const std::vector<uint32_t>& sectors,
                              const std::vector<uint8_t>& bytes)
    {
        for (size_t i = 0; i < sectors.size();) {
            size_t j = i + 1;
            while (j < sectors.size() && sectors[j] == sectors[j - 1] + 1) ++j;
            if (StorageError e =
                    m_to.WriteAt(m_to.OffsetOf(sectors[i]), bytes.data() + i * m_to.sectorSize,
                                 (j - i) * m_to.sectorSize, m_written);
                e != StorageError::None)
                return e;
            i = j;
        }
        return StorageError::None;
    }

    // Null for a new file. Otherwise it is the committed state, which is only read and decides
    // what may not be overwritten.
    const State* m_from;
    // Used for the descriptor, the sector size and the writing. Its tables are not changed by a
    // build; the owner loads them again afterwards.
    State& m_to;
    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_miniFat;
    std::vector<uint32_t> m_miniChain;
    std::vector<bool> m_emptyHost;
    // The key is the sector's position in m_miniChain, not its sector number.
    std::map<uint32_t, std::vector<uint8_t>> m_hostBytes;  // mini stream sectors to write
    std::vector<Entry> m_dir;
    // Starts at 1 because entry 0 is the root.
    size_t m_nextFreeEntry = 1;
    uint32_t m_cursor = 0;
    uint32_t m_miniCursor = 0;
    uint64_t m_written = 0;
};

// The order matters: the root entry must know the mini stream before the directory is written, and
// the FAT comes after every other allocation, as it records them all. All streams must have been
// placed and all children set before this call. The header is only filled in here; writing it is
// left to the caller.
StorageError Builder::Finish(std::array<uint8_t, kHeaderBytes>& header, uint64_t& usedSectors)
{
    const uint32_t size = m_to.sectorSize;
    const uint32_t per = m_to.PerSector();

    // The mini stream's new sectors.
    for (const auto& [host, bytes] : m_hostBytes)
        if (StorageError e = m_to.WriteAt(m_to.OffsetOf(m_miniChain[host]), bytes.data(),
                                          bytes.size(), m_written);
            e != StorageError::None)
            return e;
    Entry& root = m_dir[0];
    // The size is given in whole sectors, so it covers every mini sector that the mini FAT
    // describes.
    root.SetStream(m_miniChain.empty() ? kEnd : m_miniChain.front(),
                   m_miniChain.size() * uint64_t{size});

    // Directory.
    const uint32_t entriesPer = size / kEntrySize;
    // An entry takes 128 bytes, so a sector holds 4 or 32 of them. With the root present, there is
    // at least one directory sector.
    const size_t dirSectors = (m_dir.size() + entriesPer - 1) / entriesPer;
    std::vector<uint32_t> dirChain;
    if (StorageError e = PlaceChain(dirSectors, dirChain); e != StorageError::None) return e;
    std::vector<uint8_t> bytes(dirSectors * size);
    const Entry empty = EmptyEntry();
    for (size_t i = 0; i < dirSectors * entriesPer; ++i)
        std::memcpy(&bytes[i * kEntrySize], (i < m_dir.size() ? m_dir[i] : empty).raw.data(),
                    kEntrySize);
    if (StorageError e = WriteSectors(dirChain, bytes); e != StorageError::None) return e;

    // Mini FAT, covering every mini sector of the mini stream.
    m_miniFat.resize(std::max(m_miniFat.size(), m_miniChain.size() * size_t{m_to.MiniPerSector()}),
                     kFree);
    // A mini FAT read from the file may describe more than the mini stream holds, as it comes in
    // whole sectors. The free entries beyond the stream are cut, and an entry in use stops the
    // cutting.
    while (!m_miniFat.empty() && m_miniFat.size() > m_miniChain.size() * m_to.MiniPerSector() &&
           m_miniFat.back() == kFree)
        m_miniFat.pop_back();
    const size_t miniFatSectors = (m_miniFat.size() * 4 + size - 1) / size;
    std::vector<uint32_t> miniFatChain;
    if (StorageError e = PlaceChain(miniFatSectors, miniFatChain); e != StorageError::None)
        return e;
    // Bytes of 0xFF make kFree entries, so the unused end of the last sector reads as free mini
    // sectors.
    bytes.assign(miniFatSectors * size, 0xFF);
    for (size_t i = 0; i < m_miniFat.size(); ++i) Put32(&bytes[4 * i], m_miniFat[i]);
    if (StorageError e = WriteSectors(miniFatChain, bytes); e != StorageError::None) return e;

    // FAT and DIFAT: their own sectors are in the FAT too, so they are
    // counted until they cover everything, themselves included.
    std::vector<uint32_t> fatSectors, difatSectors;
    // Taking a FAT sector can lengthen the table it is to describe. With 128 entries to a sector
    // and sectors 0 to 127 in use, one FAT sector would do, but it lands on 128, so 129 entries
    // need a second; with that on 129, two are enough and the loop ends.
    for (;;) {
        size_t used = m_fat.size();
        while (used > 0 && m_fat[used - 1] == kFree) --used;
        const size_t needFat = std::max<size_t>(1, (used + per - 1) / per);
        // The first 109 FAT sectors are named in the header, and each DIFAT sector names per - 1
        // more. With 110 FAT sectors of 512 bytes, (1 + 127 - 1) / 127 gives one.
        const size_t needDifat =
            needFat > kHeaderFat ? (needFat - kHeaderFat + (per - 1) - 1) / (per - 1) : 0;
        if (fatSectors.size() >= needFat && difatSectors.size() >= needDifat) break;
        while (fatSectors.size() < needFat) {
            uint32_t s;
            if (StorageError e = Allocate(s); e != StorageError::None) return e;
            // FAT and DIFAT sectors are not chained through the FAT. They carry markers of their
            // own, which keep them from being taken as free.
            m_fat[s] = kFatSector;
            fatSectors.push_back(s);
        }
        while (difatSectors.size() < needDifat) {
            uint32_t s;
            if (StorageError e = Allocate(s); e != StorageError::None) return e;
            m_fat[s] = kDifatSector;
            difatSectors.push_back(s);
        }
    }
    // Makes the table fill its sectors exactly. If it shrinks, only free entries at the end are
    // lost, since the loop above covered the last one in use.
    m_fat.resize(fatSectors.size() * per, kFree);
    bytes.assign(fatSectors.size() * size, 0);
    for (size_t i = 0; i < m_fat.size(); ++i) Put32(&bytes[4 * i], m_fat[i]);
    if (StorageError e = WriteSectors(fatSectors, bytes); e != StorageError::None) return e;
    if (!difatSectors.empty()) {
        bytes.assign(difatSectors.size() * size, 0xFF);
        size_t next = kHeaderFat;
        for (size_t d = 0; d < difatSectors.size(); ++d) {
            uint8_t* at = &bytes[d * size];
            // Goes on where the header's 109 places end. The last four bytes of each sector are
            // kept for the number of the next DIFAT sector or the end marker.
            for (uint32_t i = 0; i + 1 < per && next < fatSectors.size(); ++i)
                Put32(at + 4 * i, fatSectors[next++]);
            Put32(at + size - 4, d + 1 < difatSectors.size() ? difatSectors[d + 1] : kEnd);
        }
        if (StorageError e = WriteSectors(difatSectors, bytes); e != StorageError::None) return e;
    }
    // One more than the highest sector in use, so that Change can tell how much of the file has to
    // stay.
    usedSectors = m_fat.size();
    while (usedSectors > 0 && m_fat[usedSectors - 1] == kFree) --usedSectors;

    // Header.
    if (!m_from) {
        // The zeroed fields include the transaction number, so a new file starts at 0.
        header.fill(0);
        std::memcpy(header.data(), kCfbSignature, sizeof kCfbSignature);
        Put16(&header[24], 0x003E);
        Put16(&header[26], m_to.shift == 12 ? 4 : 3);
        Put16(&header[28], 0xFFFE);
        Put16(&header[30], static_cast<uint16_t>(m_to.shift));
        Put16(&header[32], 6);
        Put32(&header[56], kMiniCutoff);
    } else {
        header = m_from->header;
        // The transaction number tells a newer header from an older one.
        Put32(&header[52], Get32(&header[52]) + 1);
    }
    // The count of directory sectors is a version 4 field; version 3 requires zero there.
    Put32(&header[40], m_to.shift == 12 ? static_cast<uint32_t>(dirChain.size()) : 0);
    Put32(&header[44], static_cast<uint32_t>(fatSectors.size()));
    Put32(&header[48], dirChain.empty() ? kEnd : dirChain.front());
    Put32(&header[60], miniFatChain.empty() ? kEnd : miniFatChain.front());
    Put32(&header[64], static_cast<uint32_t>(miniFatChain.size()));
    Put32(&header[68], difatSectors.empty() ? kEnd : difatSectors.front());
    Put32(&header[72], static_cast<uint32_t>(difatSectors.size()));
    // Unused places must read as free sectors, not as sector 0, which zeros would name.
    for (size_t i = 0; i < kHeaderFat; ++i)
        Put32(&header[76 + 4 * i], i < fatSectors.size() ? fatSectors[i] : kFree);
    return StorageError::None;
}

// ---- the header's journal ------------------------------------------------------------

std::string JournalPathOf(const std::string& path)
{
    const std::string dir = platform::detail::DirOf(path);
    // For a file in the root folder the prefix is emptied, which gives "/.job.journal" and not
    // "//.job.journal".
    return (dir == "/" ? std::string() : dir) + "/." + platform::detail::BaseOf(path) + ".journal";
}

// magic, device, inode, the header, and a CRC-32 of all before it.
constexpr size_t kJournalBytes = 8 + 8 + 8 + kHeaderBytes + 4;

// Device and inode tie the journal to one particular file, so it is not applied to another file
// that has since been put at the same path. The checksum covers the first 536 of the 540 bytes and
// shows up a journal that was only partly written.
std::vector<uint8_t> JournalBytes(const struct stat& st, const std::array<uint8_t, kHeaderBytes>& h)
{
    std::vector<uint8_t> out(kJournalBytes);
    std::memcpy(out.data(), kJournalMagic, 8);
    Put64(&out[8], static_cast<uint64_t>(st.st_dev));
    Put64(&out[16], static_cast<uint64_t>(st.st_ino));
    std::memcpy(&out[24], h.data(), kHeaderBytes);
    Put32(&out[24 + kHeaderBytes], static_cast<uint32_t>(crc32(0L, out.data(), 24 + kHeaderBytes)));
    return out;
}

// Must return None before the first byte of the header is changed, since the journal is what
// completes an interrupted header write. On a failed write or flush the incomplete journal is
// removed again.
StorageError WriteJournal(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string journal = JournalPathOf(path);
    const int fd = open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return ErrnoError();
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const StorageError e = ErrnoError();
            close(fd);
            unlink(journal.c_str());
            return e;
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0) {
        const StorageError e = ErrnoError();
        close(fd);
        unlink(journal.c_str());
        return e;
    }
    close(fd);
    platform::detail::SyncFolder(journal);
    return StorageError::None;
}

void RemoveJournal(const std::string& path)
{
    const std::string journal = JournalPathOf(path);
    // The folder is synced only when there was something to remove, so the call costs little in
    // the usual case.
    if (unlink(journal.c_str()) == 0) platform::detail::SyncFolder(journal);
}

// Writes the header and flushes it, then drops the journal.
StorageError WriteHeader(int fd, const std::string& path,
                         const std::array<uint8_t, kHeaderBytes>& header)
{
    // Writes 512 bytes whatever the sector size. It does not go through WriteAt, so the hook for
    // stage Writing does not see this write.
    ReportFileAccess(path, FileAccess::Write, 0, kHeaderBytes);
    size_t done = 0;
    while (done < kHeaderBytes) {
        const ssize_t n =
            pwrite(fd, header.data() + done, kHeaderBytes - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ErrnoError();
        done += static_cast<size_t>(n);
    }
    // The journal may go only after the header is on disk. If the write or the flush fails, it
    // stays for the next open to use.
    if (fsync(fd) != 0) return ErrnoError();
    RemoveJournal(path);
    return StorageError::None;
}

}  // namespace cfbappend

// Called with a descriptor that is already locked, or with a negative one, in which case it opens
// and locks the file itself. It returns nothing: when the journal cannot be used, the header in
// the file stands.
void platform::detail::FinishInterruptedAppend(const std::string& path, int fd)
{
    const std::string journal = JournalPathOf(path);
    struct stat js {};
    if (lstat(journal.c_str(), &js) != 0 || !S_ISREG(js.st_mode)) return;
    // fd is a copy of the caller's value, so a descriptor opened here stays here and is closed at
    // the end.
    const bool own = fd < 0;
    if (own) {
        // If the file cannot be opened and locked, perhaps because an append is under way in
        // another process, the journal is left alone, as it may belong to that append.
        if (OpenLocked(path, OpenMode::ReadWrite, fd) != StorageError::None) {
            // A missing file keeps no journal.
            struct stat st {};
            if (stat(path.c_str(), &st) != 0 && errno == ENOENT) RemoveJournal(path);
            return;
        }
    }
    // One byte more than a journal has, so that a longer file shows itself by its count and is
    // refused.
    std::vector<uint8_t> bytes(kJournalBytes + 1);
    size_t got = 0;
    if (const int jfd = open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); jfd >= 0) {
        for (ssize_t n;
             got < bytes.size() && (n = read(jfd, bytes.data() + got, bytes.size() - got)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            got += static_cast<size_t>(n);
        }
        close(jfd);
    }
    struct stat st {};
    // The length is tested first, so the later reads of the buffer look only at bytes that came
    // from the journal.
    bool apply = got == kJournalBytes && fstat(fd, &st) == 0 &&
                 std::memcmp(bytes.data(), kJournalMagic, 8) == 0 &&
                 Get32(&bytes[24 + kHeaderBytes]) ==
                     static_cast<uint32_t>(crc32(0L, bytes.data(), 24 + kHeaderBytes)) &&
                 Get64(&bytes[8]) == static_cast<uint64_t>(st.st_dev) &&
                 Get64(&bytes[16]) == static_cast<uint64_t>(st.st_ino);
    std::array<uint8_t, kHeaderBytes> header{};
    if (apply) {
        std::memcpy(header.data(), &bytes[24], kHeaderBytes);
        // A header the file already has, or a newer one, stays.
        std::array<uint8_t, kHeaderBytes> now{};
        // The journal's header is held back when the file's header can be read, has the signature
        // and byte order mark, and bears the same or a higher transaction number. With 7 in the
        // journal, a file at 6 gets it and a file at 7 keeps its own.
        if (pread(fd, now.data(), kHeaderBytes, 0) == static_cast<ssize_t>(kHeaderBytes) &&
            std::memcmp(now.data(), kCfbSignature, sizeof kCfbSignature) == 0 &&
            Get16(&now[28]) == 0xFFFE && Get32(&now[52]) >= Get32(&header[52]))
            apply = false;
    }
    // WriteHeader removes the journal itself, and only after the flush, so a failure here leaves
    // it for another try.
    if (apply)
        WriteHeader(fd, path, header);
    else
        RemoveJournal(path);
    if (own) close(fd);
}

// ---- AppendableFile ------------------------------------------------------------------

void SetAppendSectorLimitForTesting(uint64_t bytes)
{
    g_smallSectorLimitForTesting.store(bytes);
}

AppendableFile::AppendableFile(std::unique_ptr<State> state) : m_state(std::move(state)) {}
AppendableFile::~AppendableFile() = default;

const std::string& AppendableFile::FilePath() const
{
    return m_state->path;
}

namespace {

// The file's bookkeeping read into the state; a file too large for memory is
// said as such.
StorageError LoadBookkeeping(AppendableFile::State& state)
{
    try {
        return state.Load();
    } catch (const std::bad_alloc&) {
        return StorageError::InsufficientMemory;
    }
}

}  // namespace

// On every early return the state is destroyed, which closes the descriptor and so releases the
// lock.
Opened<AppendableFile> AppendableFile::Open(const std::string& path)
{
    Opened<AppendableFile> result;
    auto state = std::make_unique<State>();
    if ((result.error = platform::detail::ResolvePath(path, state->path)) != StorageError::None)
        return result;
    if ((result.error = platform::detail::OpenLocked(state->path, OpenMode::ReadWrite,
                                                     state->fd)) != StorageError::None)
        return result;
    // Write access to the file alone is not enough: the journal and a file written anew are
    // created in its folder.
    if (!platform::detail::FolderWritable(state->path)) {
        result.error = StorageError::AccessDenied;
        return result;
    }
    // Must come before the bookkeeping is read, since it may replace the header. The locked
    // descriptor is passed along so that the file is not opened and locked a second time.
    platform::detail::FinishInterruptedAppend(state->path, state->fd);
    RemoveStaleCommitTemporaries(state->path);
    result.error = LoadBookkeeping(*state);
    if (result.error != StorageError::None) return result;
    // The constructor is private, so std::make_shared cannot reach it and the handle takes a plain
    // new.
    result.handle.reset(new AppendableFile(std::move(state)));
    return result;
}

Opened<AppendableFile> AppendableFile::Create(const std::string& path)
{
    Opened<AppendableFile> result;
    std::string resolved;
    if ((result.error = platform::detail::ResolvePath(path, resolved)) != StorageError::None)
        return result;
    struct stat st {};
    // lstat looks at the name itself, so even a link that leads nowhere counts as existing.
    if (lstat(resolved.c_str(), &st) == 0) {
        result.error = StorageError::FileExists;
        return result;
    }
    if (!platform::detail::FolderWritable(resolved)) {
        result.error = StorageError::AccessDenied;
        return result;
    }
    // Written whole beside it and given its name once it is on disk.
    auto state = std::make_unique<State>();
    state->path = resolved;
    std::string temp;
    if ((result.error = platform::detail::MakeLockedTemporary(resolved, temp, state->fd)) !=
        StorageError::None)
        return result;
    // Removes the temporary's name; the descriptor is closed when the state goes.
    auto fail = [&](StorageError e) {
        unlink(temp.c_str());
        result.error = e;
        return result;
    };
    std::array<uint8_t, kHeaderBytes> header{};
    uint64_t used = 0;
    try {
        // With no present state and nothing added, Finish writes a directory holding just the
        // root, a FAT, and no mini FAT.
        Builder build(nullptr, *state);
        if (StorageError e = build.Finish(header, used); e != StorageError::None) return fail(e);
    } catch (const std::bad_alloc&) {
        return fail(StorageError::InsufficientMemory);
    }
    // One flush covers the tables and the header, as no reader can find the file under its name
    // yet. The final path is passed, so a journal left there by an earlier file is removed as
    // well.
    if (StorageError e = WriteHeader(state->fd, resolved, header); e != StorageError::None)
        return fail(e);
    // Gives the permissions that an ordinary new file would have: with a umask of 022, 0644.
    if (fchmod(state->fd, 0666 & ~platform::detail::CurrentUmask()) != 0) return fail(ErrnoError());
    // link() never replaces a file that appeared meanwhile.
    if (link(temp.c_str(), resolved.c_str()) != 0) {
        const StorageError e = errno == EEXIST ? StorageError::FileExists : ErrnoError();
        return fail(e);
    }
    // The linked name is the same file as the temporary, so the descriptor and the lock held since
    // its creation carry on, and the file is at no time visible under its name and unlocked.
    unlink(temp.c_str());
    platform::detail::SyncFolder(resolved);
    // Reading the new file back fills the state just as Open does, so an append needs no special
    // case for a new file.
    result.error = LoadBookkeeping(*state);
    if (result.error != StorageError::None) return result;
    result.handle.reset(new AppendableFile(std::move(state)));
    return result;
}

std::vector<ElementInfo> AppendableFile::Enumerate() const
{
    std::vector<ElementInfo> list;
    for (uint32_t c : m_state->ChildrenOf(0)) {
        const Entry& e = m_state->dir[c];
        ElementInfo info;
        info.name = e.name;
        info.kind = e.Type() == kTypeStorage ? ElementKind::Storage : ElementKind::Stream;
        if (info.kind == ElementKind::Stream)
            info.size = Get64(&e.raw[120]) & (m_state->shift == 9 ? 0xFFFFFFFFull : ~0ull);
        list.push_back(std::move(info));
    }
    // Sorted here because the tree may come from another writer, whose order is not checked when
    // it is read.
    std::stable_sort(list.begin(), list.end(), [](const ElementInfo& a, const ElementInfo& b) {
        return NameBefore(a.name, b.name);
    });
    return list;
}

namespace cfbappend {

uint64_t SizeOfEntry(const Entry& e, uint32_t shift)
{
    return Get64(&e.raw[120]) & (shift == 9 ? 0xFFFFFFFFull : ~0ull);
}

// Pairs the file's entries below a storage with the tree's nodes below one:
// false when the names, kinds or sizes differ anywhere.
bool SameShape(const AppendableFile::State& state, uint32_t sid, Node& node,
               std::vector<std::pair<uint32_t, Node*>>& streams)
{
    // With equal counts and every child of the node found by name, nothing can be left over on the
    // file's side, so one direction of search is enough.
    const std::vector<uint32_t> children = state.ChildrenOf(sid);
    if (children.size() != node.children.size()) return false;
    for (const auto& child : node.children) {
        // Runs before the child's kind, size or children are looked at, here as in AddFromTree.
        platform::detail::SettleReplaced(*child);
        auto it = std::find_if(children.begin(), children.end(), [&](uint32_t c) {
            return CompareNames(state.dir[c].name, child->name) == 0;
        });
        if (it == children.end()) return false;
        const Entry& e = state.dir[*it];
        if (child->kind == ElementKind::Storage) {
            // Both sides descend together, so the recursion goes no deeper than the tree in
            // memory, even if the file's directory loops.
            if (e.Type() != kTypeStorage || !SameShape(state, *it, *child, streams)) return false;
        } else {
            if (e.Type() != kTypeStream || SizeOfEntry(e, state.shift) != SizeOf(*child))
                return false;
            // Streams are only collected here. SameContents reads them after the whole shape has
            // matched, so a difference in names or sizes costs no read of stream data.
            streams.emplace_back(*it, child.get());
        }
    }
    return true;
}

}  // namespace cfbappend

// False also covers what could not be compared: a missing storage, an invalid handle, a failed
// read or too little memory. Only true is a firm answer.
bool AppendableFile::SameContents(const std::string& name, const Storage& storage)
{
    const Node* top = platform::detail::NodeOf(storage);
    const uint32_t sid = m_state->FindRootChild(name);
    if (!top || sid == kNoStream || m_state->dir[sid].Type() != kTypeStorage) return false;
    std::vector<std::pair<uint32_t, Node*>> streams;
    try {
        if (!SameShape(*m_state, sid, const_cast<Node&>(*top), streams)) return false;
        std::vector<uint8_t> piece;
        for (const auto& [entry, node] : streams) {
            const std::vector<uint8_t>& bytes = BytesOf(*node);
            // The sizes were found equal by SameShape, so going through the node's bytes covers
            // the file's stream as well. The first differing piece ends the comparison.
            for (uint64_t at = 0; at < bytes.size();) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, bytes.size() - at));
                piece.resize(n);
                if (m_state->ReadStream(m_state->dir[entry], at, piece.data(), n) !=
                        StorageError::None ||
                    std::memcmp(piece.data(), bytes.data() + at, n) != 0)
                    return false;
                at += n;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace cfbappend {

// Adds entries for everything inside node below the storage entry parent.
StorageError AddFromTree(Builder& build, uint32_t parent, Node& node)
{
    std::vector<uint32_t> children;
    for (const auto& child : node.children) {
        platform::detail::SettleReplaced(*child);
        Entry e = EmptyEntry();
        SetName(e, child->name);
        e.raw[67] = kBlack;
        if (child->kind == ElementKind::Storage) {
            e.raw[66] = kTypeStorage;
            std::memcpy(&e.raw[80], child->clsid.data(), 16);
            // A storage gets its entry before its content, because the recursion needs the number
            // as parent. A stream gets its entry after its bytes are placed, when its start is
            // known.
            const uint32_t sid = build.NewEntry(e);
            children.push_back(sid);
            if (StorageError err = AddFromTree(build, sid, *child); err != StorageError::None)
                return err;
        } else {
            e.raw[66] = kTypeStream;
            const std::vector<uint8_t>& bytes = BytesOf(*child);
            uint32_t start = kEnd;
            StorageError err = build.PlaceStream(
                bytes.size(),
                [&](uint64_t offset, size_t, const uint8_t*& out) {
                    // Points straight into the node's bytes, so nothing is copied. They must not
                    // change until the stream has been placed.
                    out = bytes.data() + offset;
                    return StorageError::None;
                },
                start);
            if (err != StorageError::None) return err;
            e.SetStream(start, bytes.size());
            children.push_back(build.NewEntry(e));
        }
    }
    build.SetChildren(parent, std::move(children));
    return StorageError::None;
}

// Adds copies of the entries below the file's storage entry from (with their
// streams' bytes) below the new storage entry parent.
StorageError AddFromFile(Builder& build, uint32_t parent, const AppendableFile::State& file,
                         uint32_t from, int depth)
{
    // ChildrenOf stops loops among siblings, but not a storage that is reached again from inside
    // itself. The depth limit ends that case.
    if (depth > 256) return StorageError::Damaged;
    std::vector<uint32_t> children;
    std::vector<uint8_t> piece;
    for (uint32_t c : file.ChildrenOf(from)) {
        // The whole entry is copied, which keeps the fields that this code does not interpret. The
        // links and the start are replaced, as they hold numbers of the old file.
        Entry e = file.dir[c];
        e.SetLinks(kNoStream, kNoStream, kBlack);
        e.SetChild(kNoStream);
        if (e.Type() == kTypeStorage) {
            e.SetStream(0, 0);
            const uint32_t sid = build.NewEntry(e);
            children.push_back(sid);
            if (StorageError err = AddFromFile(build, sid, file, c, depth + 1);
                err != StorageError::None)
                return err;
        } else if (e.Type() == kTypeStream) {
            // The size is cut to 32 bits for a 512-byte-sector file and then stored in full, so
            // stray upper bits do not reach the new file, where all 64 count.
            const uint64_t size = SizeOfEntry(e, file.shift);
            uint32_t start = kEnd;
            StorageError err = build.PlaceStream(
                size,
                [&](uint64_t offset, size_t n, const uint8_t*& out) {
                    // The buffer is reused from piece to piece, which PlaceStream allows, as each
                    // piece is written or copied before the next is asked for.
                    piece.resize(n);
                    out = piece.data();
                    return file.ReadStream(file.dir[c], offset, piece.data(), n);
                },
                start);
            if (err != StorageError::None) return err;
            e.SetStream(start, size);
            children.push_back(build.NewEntry(e));
        }
    }
    build.SetChildren(parent, std::move(children));
    return StorageError::None;
}

Entry StorageEntry(const std::string& name, const Node& node)
{
    Entry e = EmptyEntry();
    SetName(e, name);
    e.raw[66] = kTypeStorage;
    e.raw[67] = kBlack;
    std::memcpy(&e.raw[80], node.clsid.data(), 16);
    return e;
}

// A rough upper figure for the file's growth: each stream counts 4096 bytes extra for rounding and
// bookkeeping, each storage 128 for its entry. A stream of 100 bytes counts 4196.
uint64_t TreeBytes(const Node& node)
{
    uint64_t total = 0;
    for (const auto& c : node.children)
        total += c->kind == ElementKind::Stream ? SizeOf(*c) + 4096 : TreeBytes(*c) + 128;
    return total;
}

}  // namespace cfbappend

StorageError AppendableFile::Append(const std::string& name, const Storage& source,
                                    const std::vector<std::string>& drop)
{
    const Node* top = platform::detail::NodeOf(source);
    if (!top) return StorageError::Reverted;
    // Checked before anything else is done with the name, since SetName would cut a longer one to
    // 31 units.
    if (!IsValidElementName(name)) return StorageError::InvalidName;
    return Change(&name, top, drop);
}

StorageError AppendableFile::Drop(const std::vector<std::string>& names)
{
    return Change(nullptr, nullptr, names);
}

// Everything is worked out in a Builder, and the file's present state stays in force until the
// header is written or, for a file written anew, until the rename. At the end Load brings the
// object in line with the file.
StorageError AppendableFile::Change(const std::string* name, const Node* top,
                                    const std::vector<std::string>& drop)
{
    State& file = *m_state;
    std::vector<uint32_t> dropped;
    for (const auto& d : drop)
        if (const uint32_t sid = file.FindRootChild(d); sid != kNoStream) dropped.push_back(sid);
    // Sorted for the binary searches below. Duplicates go because the same element may be named
    // twice, perhaps in different case, and would otherwise be freed twice.
    std::sort(dropped.begin(), dropped.end());
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
    if (!top && dropped.empty()) return StorageError::None;  // nothing to change
    // An element of the same name is accepted when it is among the dropped, so one call can
    // replace a storage. The check comes before any write.
    if (const uint32_t same = top ? file.FindRootChild(*name) : kNoStream;
        same != kNoStream && !std::binary_search(dropped.begin(), dropped.end(), same))
        return StorageError::FileExists;

    struct stat st {};
    // Taken before the append: it gives the size for the limit and for the final truncation, the
    // device and inode for the journal, and the mode for a file written anew.
    if (fstat(file.fd, &st) != 0) return FromErrno(errno);
    // Only a file that grows is written anew.
    const uint64_t grown =
        static_cast<uint64_t>(st.st_size) + (top ? TreeBytes(*top) : 0) + (uint64_t{1} << 20);
    const uint64_t limit = g_smallSectorLimitForTesting.load();
    // A file that already has 4096-byte sectors is not written anew, whatever its size, and
    // neither is one that only drops elements.
    const bool anew = top && file.shift == 9 && grown >= (limit ? limit : kSmallSectorLimit);

    try {
        if (!anew) {
            // In place: nothing the present state uses is written over.
            Builder build(&file, file);
            std::vector<uint32_t> kept;
            for (uint32_t c : file.ChildrenOf(0))
                if (!std::binary_search(dropped.begin(), dropped.end(), c)) kept.push_back(c);
            // Dropping comes before adding so that the directory slots can be used again. Subtree
            // and FreeStream read the committed tables, so clearing entries in the build does not
            // disturb the walk.
            for (uint32_t d : dropped) {
                std::vector<uint32_t> below;
                if (StorageError e = file.Subtree(d, below); e != StorageError::None) return e;
                for (uint32_t s : below) {
                    if (file.dir[s].Type() == kTypeStream) build.FreeStream(file.dir[s]);
                    build.ClearEntry(s);
                }
            }
            if (top) {
                const uint32_t sid = build.NewEntry(StorageEntry(*name, *top));
                if (StorageError e = AddFromTree(build, sid, const_cast<Node&>(*top));
                    e != StorageError::None)
                    return e;
                kept.push_back(sid);
            }
            // The root's tree is rebuilt from the kept and the new entries, which also sets fresh
            // links and colours on the kept ones. Their subtrees and streams are untouched.
            build.SetChildren(0, kept);
            std::array<uint8_t, kHeaderBytes> header{};
            uint64_t used = 0;
            if (StorageError e = build.Finish(header, used); e != StorageError::None) return e;
            if (platform::detail::CommitFaultAt(CommitStage::BeforeSync, 0))
                return StorageError::WriteFault;
            // Everything the new header will name must be on disk before the journal exists,
            // because from then on the next open may put that header in force.
            if (fsync(file.fd) != 0) return ErrnoError();
            if (StorageError e = WriteJournal(file.path, JournalBytes(st, header));
                e != StorageError::None)
                return e;
            if (platform::detail::CommitFaultAt(CommitStage::BeforeHeader, 0)) {
                // The change is reported as failed, so the journal has to go; otherwise the next
                // open would carry the change out after all.
                RemoveJournal(file.path);
                return StorageError::WriteFault;
            }
            if (StorageError e = WriteHeader(file.fd, file.path, header); e != StorageError::None) {
                // Whether the header reached the file is not known: the
                // journal, kept, tells the next open.
                return e;
            }
            // Free sectors at the end go.
            const uint64_t keep = (used + 1) * uint64_t{file.sectorSize};
            if (keep < static_cast<uint64_t>(st.st_size))
                if (ftruncate(file.fd, static_cast<off_t>(keep)) != 0) {
                    // The tail is free space; the file is whole without its removal.
                }
        } else {
            // Written anew with 4096-byte sectors beside the file, then
            // renamed over it.
            State fresh;
            fresh.path = file.path;
            fresh.shift = 12;
            fresh.sectorSize = 4096;
            std::string temp;
            if (StorageError e = platform::detail::MakeLockedTemporary(file.path, temp, fresh.fd);
                e != StorageError::None)
                return e;
            auto fail = [&](StorageError e) {
                unlink(temp.c_str());
                return e;
            };
            Builder build(nullptr, fresh);
            std::memcpy(&build.EntryAt(0).raw[80], &file.dir[0].raw[80],
                        16);  // the root's class id
            std::vector<uint32_t> children;
            for (uint32_t c : file.ChildrenOf(0)) {
                if (std::binary_search(dropped.begin(), dropped.end(), c)) continue;
                // Only the entry itself is copied here, with its name and class id; AddFromFile
                // then copies what is below it and sets its child link.
                Entry e = file.dir[c];
                if (e.Type() != kTypeStorage) continue;  // the archive holds storages only
                e.SetLinks(kNoStream, kNoStream, kBlack);
                e.SetChild(kNoStream);
                e.SetStream(0, 0);
                const uint32_t sid = build.NewEntry(e);
                children.push_back(sid);
                if (StorageError err = AddFromFile(build, sid, file, c, 0);
                    err != StorageError::None)
                    return fail(err);
            }
            const uint32_t sid = build.NewEntry(StorageEntry(*name, *top));
            if (StorageError e = AddFromTree(build, sid, const_cast<Node&>(*top));
                e != StorageError::None)
                return fail(e);
            children.push_back(sid);
            build.SetChildren(0, children);
            std::array<uint8_t, kHeaderBytes> header{};
            uint64_t used = 0;
            if (StorageError e = build.Finish(header, used); e != StorageError::None)
                return fail(e);
            if (StorageError e = WriteHeader(fresh.fd, fresh.path, header); e != StorageError::None)
                return fail(e);
            // Gives the new file the old one's permission bits, since after the rename it stands
            // in for it.
            if (fchmod(fresh.fd, st.st_mode & 07777) != 0) return fail(ErrnoError());
            if (platform::detail::CommitFaultAt(CommitStage::BeforeRename, 0))
                return fail(StorageError::WriteFault);
            if (rename(temp.c_str(), file.path.c_str()) != 0) return fail(ErrnoError());
            platform::detail::SyncFolder(file.path);
            // Closing the old descriptor gives up the lock on the replaced file. The new file has
            // been locked since its creation, so the path does not lead to an unlocked file in
            // between.
            close(file.fd);
            file.fd = fresh.fd;
            // Keeps fresh's destructor from closing the descriptor that now belongs to the open
            // file.
            fresh.fd = -1;
        }
        // The object goes on with the file as it is now.
        return file.Load();
    } catch (const std::bad_alloc&) {
        return StorageError::InsufficientMemory;
    }
}

}  // namespace platform
