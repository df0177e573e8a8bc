// The field's job stream "gradingfieldssmooth" (and the older, read-only
// "gradingfields"), and the repair of vertices and links that runs around
// every read and write.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "core/Geometry.h"
#include "fields/Field.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

// Load asks for this stream first and turns to the older one only when this one does not exist.
// Save writes under this name whichever of the two the field came from, so after one save the
// older stream is no longer consulted.
constexpr const char* kSmoothStream = "gradingfieldssmooth";
constexpr const char* kOlderStream = "gradingfields";

// The overload is picked by the element type of the member passed in, and with it the number of
// bytes per value. Changing the element type of a field list therefore changes the stream layout,
// and streams already stored would no longer be read correctly.
void ReadList(ArchiveReader& ar, std::vector<double>& list)
{
    const std::uint32_t n = ar.ReadCount(8);
    list.assign(n, 0.0);
    for (double& value : list) value = ar.ReadDouble();
}

void ReadList(ArchiveReader& ar, std::vector<std::uint16_t>& list)
{
    const std::uint32_t n = ar.ReadCount(2);
    list.assign(n, 0);
    for (std::uint16_t& value : list) value = ar.ReadUInt16();
}

void ReadList(ArchiveReader& ar, std::vector<std::uint32_t>& list)
{
    const std::uint32_t n = ar.ReadCount(4);
    list.assign(n, 0);
    for (std::uint32_t& value : list) value = ar.ReadUInt32();
}

// Reads a list only to move past it. T appears in no parameter, so the caller has to name it, and
// it must match the stored width: skipping doubles as 16-bit words would leave every later read at
// the wrong position.
template <class T>
void SkipList(ArchiveReader& ar)
{
    std::vector<T> ignored;
    ReadList(ar, ignored);
}

// The three WriteList overloads mirror ReadList: the count first, then the values one by one. A
// change to one side needs the same change to the other.
void WriteList(ArchiveWriter& ar, const std::vector<double>& list)
{
    ar.WriteCount(list.size());
    for (double value : list) ar.WriteDouble(value);
}

void WriteList(ArchiveWriter& ar, const std::vector<std::uint16_t>& list)
{
    ar.WriteCount(list.size());
    for (std::uint16_t value : list) ar.WriteUInt16(value);
}

void WriteList(ArchiveWriter& ar, const std::vector<std::uint32_t>& list)
{
    ar.WriteCount(list.size());
    for (std::uint32_t value : list) ar.WriteUInt32(value);
}

// The four link lists, read aside and made into links afterwards.
struct LinkLists {
    // Index i in each list describes the same link. Starts and ends are read in every version,
    // while flags and ids stay empty for versions that did not store them, and LoadBytes then
    // fills in defaults.
    std::vector<std::uint16_t> starts, ends, flags, ids;
};

// Reads a record count and rejects one the remaining bytes cannot hold, before anything loops over
// it. With 100 bytes left and records of at least 20 bytes, 5 passes and 6 throws. Dividing the
// remainder, rather than multiplying n, keeps a huge count from overflowing the test. minBytes
// must not be zero.
std::int32_t ReadRecordCount(ArchiveReader& ar, std::size_t minBytes)
{
    // Taken before the read, so that the error points at the count itself and not at the bytes
    // after it.
    const std::size_t at = ar.Position();
    const std::int32_t n = ar.ReadInt32();
    if (n < 0 || static_cast<std::size_t>(n) > ar.Remaining() / minBytes)
        throw ArchiveError("bad record count", at);
    return n;
}

}  // namespace

// ---- reading -----------------------------------------------------------------------------

namespace {

void ReadSections(ArchiveReader& ar, CField& f)
{
    // A record is at least a count, two text lengths and two doubles.
    const std::int32_t n = ReadRecordCount(ar, 2 + 1 + 1 + 8 + 8);
    // Only m_sections is emptied here. The description, name and two value lists are appended to,
    // so they must be empty on entry to stay in step with the sections; LoadBytes calls Clear
    // before it reads.
    f.m_sections.clear();
    for (std::int32_t s = 0; s < n; ++s) {
        std::vector<std::uint16_t> links;
        ReadList(ar, links);
        f.m_sections.push_back(std::move(links));
        f.m_description.push_back(ar.ReadString());
        f.m_name.push_back(ar.ReadString());
        f.m_cutFill.push_back(ar.ReadDouble());
        f.m_borrow.push_back(ar.ReadDouble());
    }
}

void ReadAlignments(ArchiveReader& ar, CField& f)
{
    // A record is two lists, and even an empty list takes its two-byte count, which gives the
    // minimum of 4 bytes.
    const std::int32_t n = ReadRecordCount(ar, 4);
    f.m_alignEast.clear();
    f.m_alignNorth.clear();
    for (std::int32_t a = 0; a < n; ++a) {
        f.m_alignEast.emplace_back();
        f.m_alignNorth.emplace_back();
        ReadList(ar, f.m_alignEast.back());
        ReadList(ar, f.m_alignNorth.back());
    }
}

// Reads the stream strictly in stored order, and each version test stands where that version's
// block lies. A version 6 stream, for example, fills the height shift and cut limit lists, skips
// every later block and leaves m_matchArea empty. SaveBytes writes the same sequence, so the two
// have to change together.
void ReadSmoothItems(ArchiveReader& ar, CField& f, LinkLists& links)
{
    const std::size_t at = ar.Position();
    const std::int32_t v = ar.ReadInt32();
    // A version above the newest known one is refused as damaged, since its extra blocks could not
    // be told apart from the rest.
    if (v < 1 || v > CField::kStreamVersion) throw ArchiveError("unknown field version", at);
    ReadList(ar, f.m_vertexX);
    ReadList(ar, f.m_vertexY);
    ReadList(ar, links.starts);
    ReadList(ar, links.ends);
    for (auto* list : {&f.m_cutArea, &f.m_fillArea, &f.m_cutVol, &f.m_fillVol, &f.m_aa, &f.m_bb,
                       &f.m_cc, &f.m_me, &f.m_mn, &f.m_hc, &f.m_cutPerHa, &f.m_haul, &f.m_bearing})
        ReadList(ar, *list);
    ReadList(ar, f.m_type);
    for (auto* list : {&f.m_useMinX, &f.m_useMinY, &f.m_useMaxX, &f.m_useMaxY}) ReadList(ar, *list);
    for (auto* list : {&f.m_minX, &f.m_minY, &f.m_maxX, &f.m_maxY}) ReadList(ar, *list);
    // The height limits are stored as flag list, value list, flag list, value list, unlike the
    // grade limits above, where all four flag lists come before the four value lists.
    if (v >= 3) {
        ReadList(ar, f.m_useMinRL);
        ReadList(ar, f.m_minRL);
        ReadList(ar, f.m_useMaxRL);
        ReadList(ar, f.m_maxRL);
    }
    ReadSections(ar, f);
    // Flags arrived with version 2 but lie after the sections, so this test cannot move up to join
    // the starts and ends.
    if (v >= 2) ReadList(ar, links.flags);
    if (v >= 5) ReadList(ar, f.m_heightShift);
    if (v >= 6) {
        ReadList(ar, f.m_useMaxCut);
        ReadList(ar, f.m_maxCut);
    }
    if (v >= 7) ReadList(ar, f.m_matchArea);
    if (v >= 8) ReadAlignments(ar, f);
    if (v >= 9) {
        ReadList(ar, f.m_useSmooth);
        ReadList(ar, f.m_smoothHalf);
        ReadList(ar, f.m_smooth);
    }
    if (v >= 10) {
        ReadList(ar, f.m_lsqGradeX);
        ReadList(ar, f.m_lsqGradeY);
        f.m_reportHeader = ar.ReadString();
    }
    if (v >= 11) ReadList(ar, links.ids);
    if (v >= 12) {
        ReadList(ar, f.m_ratioUsed);
        ReadList(ar, f.m_ratioSpare);
        ReadList(ar, f.m_ratioAchieved);
    }
    if (v >= 13) {
        ReadList(ar, f.m_lsqGraded);
        ReadList(ar, f.m_designGradeX);
        ReadList(ar, f.m_designGradeY);
    }
    if (v >= 14) {
        // Any nonzero byte counts as on and is brought to 1, the same value SaveBytes writes.
        f.m_smoothBetween = ar.ReadByte() != 0 ? 1 : 0;
        f.m_smoothBetweenDist = ar.ReadDouble();
    }
    if (v < 3) {
        // Versions 1 and 2 had no height limits.
        for (std::size_t k = 0; k < f.m_useMinX.size(); ++k) {
            // The padding is sized by m_useMinX, which every version of this stream stores: three
            // entries there give three in each of the four lists, with the flags at 0 and the
            // limits at 0.0.
            f.m_useMinRL.push_back(0);
            f.m_minRL.push_back(0.0);
            f.m_useMaxRL.push_back(0);
            f.m_maxRL.push_back(0.0);
        }
    }
}

// Works like ReadSmoothItems but with its own version numbering. Link flags start at version 5
// here and at version 2 there, and the height shift at 6 instead of 5, so a version test cannot be
// copied from one reader to the other.
void ReadOlderItems(ArchiveReader& ar, CField& f, LinkLists& links)
{
    const std::size_t at = ar.Position();
    const std::int32_t v = ar.ReadInt32();
    if (v < 1 || v > CField::kOlderStreamVersion) throw ArchiveError("unknown field version", at);
    ReadList(ar, f.m_vertexX);
    ReadList(ar, f.m_vertexY);
    ReadList(ar, links.starts);
    ReadList(ar, links.ends);
    if (v >= 2)
        for (auto* list : {&f.m_cutArea, &f.m_fillArea, &f.m_cutVol, &f.m_fillVol, &f.m_aa, &f.m_bb,
                           &f.m_cc, &f.m_me, &f.m_mn, &f.m_hc})
            ReadList(ar, *list);
    if (v >= 3) {
        ReadList(ar, f.m_cutPerHa);
        ReadList(ar, f.m_haul);
        // These lists have no member to go to, yet their bytes lie in front of the sections and
        // have to be consumed in their exact order and widths.
        SkipList<std::uint16_t>(ar);
        SkipList<std::uint16_t>(ar);
    }
    if (v >= 4) {
        SkipList<double>(ar);
        SkipList<double>(ar);
    }
    if (v >= 5) {
        SkipList<std::uint16_t>(ar);
        SkipList<double>(ar);
    }
    ReadSections(ar, f);
    if (v >= 5) ReadList(ar, links.flags);
    if (v >= 6) {
        ReadList(ar, f.m_heightShift);
        ReadList(ar, f.m_useMaxCut);
        ReadList(ar, f.m_maxCut);
    }
    if (v >= 7) ReadList(ar, f.m_matchArea);
    if (v >= 8) ReadAlignments(ar, f);
    if (v >= 9) {
        ReadList(ar, f.m_useSmooth);
        ReadList(ar, f.m_smoothHalf);
        ReadList(ar, f.m_smooth);
    }
    if (v >= 10) {
        ReadList(ar, f.m_lsqGradeX);
        ReadList(ar, f.m_lsqGradeY);
        f.m_reportHeader = ar.ReadString();
    }
    // The older stream knew no bearing, type or grade limits.
    for (std::size_t k = 0; k < f.m_cutArea.size(); ++k) {
        // One default per m_cutArea entry keeps these lists as long as the other lists kept per
        // section. A flag of 0 is paired with a limit of 0.0, as in the padding for the first two
        // smooth versions.
        f.m_bearing.push_back(90.0);
        f.m_type.push_back(CField::kVariable);
        for (auto* words : {&f.m_useMinX, &f.m_useMinY, &f.m_useMaxX, &f.m_useMaxY})
            words->push_back(0);
        for (auto* values : {&f.m_minX, &f.m_minY, &f.m_maxX, &f.m_maxY}) values->push_back(0.0);
    }
}

// Every list kept per section holds one value per section (or none, where
// a version has no such list): a count the bytes could hold shows there.
bool SectionListsAgree(const CField& f)
{
    const std::size_t n = f.m_sections.size();
    // With three sections, a list of 0 or 3 values passes and one of 2 fails. The links,
    // descriptions and names need no test, because ReadSections adds one of each per record.
    auto fits = [n](std::size_t size) { return size == 0 || size == n; };
    for (const auto* list : {&f.m_cutArea,
                             &f.m_fillArea,
                             &f.m_cutVol,
                             &f.m_fillVol,
                             &f.m_aa,
                             &f.m_bb,
                             &f.m_cc,
                             &f.m_me,
                             &f.m_mn,
                             &f.m_hc,
                             &f.m_cutPerHa,
                             &f.m_haul,
                             &f.m_bearing,
                             &f.m_minX,
                             &f.m_minY,
                             &f.m_maxX,
                             &f.m_maxY,
                             &f.m_minRL,
                             &f.m_maxRL,
                             &f.m_heightShift,
                             &f.m_maxCut,
                             &f.m_matchArea,
                             &f.m_smoothHalf,
                             &f.m_smooth,
                             &f.m_lsqGradeX,
                             &f.m_lsqGradeY,
                             &f.m_ratioUsed,
                             &f.m_ratioSpare,
                             &f.m_ratioAchieved,
                             &f.m_designGradeX,
                             &f.m_designGradeY})
        if (!fits(list->size())) return false;
    for (const auto* list : {&f.m_type, &f.m_useMinX, &f.m_useMinY, &f.m_useMaxX, &f.m_useMaxY,
                             &f.m_useMinRL, &f.m_useMaxRL, &f.m_useMaxCut, &f.m_useSmooth})
        if (!fits(list->size())) return false;
    return fits(f.m_lsqGraded.size());
}

}  // namespace

// Parses into the field itself, so a failure halfway leaves it partly filled; the Clear in the
// damaged branch discards that. Archive errors and failed allocations end up as the Damaged result
// instead of leaving the function. Telling the user and setting m_streamDamaged is left to Load.
CField::ReadResult CField::LoadBytes(std::span<const std::uint8_t> bytes, StreamKind kind)
{
    Clear();
    LinkLists links;
    ReadResult result = ReadResult::Complete;
    try {
        auto ar = ArchiveReader::View(bytes);
        if (kind == StreamKind::Smooth)
            ReadSmoothItems(ar, *this, links);
        else
            ReadOlderItems(ar, *this, links);
        // A count that does not match the bytes shows as lists of different
        // lengths or bytes left over, where a sound stream has neither.
        if (m_vertexX.size() != m_vertexY.size() || links.starts.size() != links.ends.size())
            throw ArchiveError("vertex or link lists of different lengths", ar.Position());
        // A wrong count can still parse without an error, by taking values that belong to the next
        // list. Leftover bytes are one sign of that.
        if (ar.Remaining() != 0) throw ArchiveError("bytes after the field", ar.Position());
        if (kind == StreamKind::Smooth && !SectionListsAgree(*this))
            throw ArchiveError("section lists of different lengths", ar.Position());
    } catch (const ArchiveError&) {
        result = ReadResult::Damaged;
    } catch (const std::bad_alloc&) {
        result = ReadResult::Damaged;
    }
    if (result == ReadResult::Damaged) {
        // What was read of a damaged stream does not hang together (sections
        // name links that were not read): the field starts over with the
        // whole-job section, and the stored bytes stay until the user agrees
        // to replace them.
        Clear();
        // With these lists empty the loop below adds no links, so a damaged stream goes through
        // the same ending as a sound one.
        links = LinkLists{};
    }

    const std::size_t n = links.starts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int end = i < links.ends.size() ? links.ends[i] : kUnset;
        // Streams from before flags or ids were stored get flags 0 and id -1 for each link.
        const std::uint32_t flags = i < links.flags.size() ? links.flags[i] : 0;
        const std::int32_t id = i < links.ids.size() ? links.ids[i] : -1;
        AddLinkWithId(links.starts[i], end, flags, id);
    }
    // m_cutArea stands in for the number of sections. A smooth stream with no sections arrives
    // here with it empty, because SectionListsAgree lets only empty lists through when the count
    // is zero.
    if (m_cutArea.empty()) MakeWholeJobSection();
    // The repair runs only now because it renumbers links and rewrites the section entries that
    // name them, so both must be complete.
    ValidateLinks("reading from archive");
    return result;
}

// Chooses the stream, hands its bytes to LoadBytes and remembers a damaged result for Save.
// Whichever branch is taken, the field has been through ValidateLinks by the end.
void CField::Load(platform::Storage& job)
{
    Clear();
    m_streamDamaged = false;
    // Three states: -1 means the user has not been asked, 0 that replacing was refused, 1 that it
    // was agreed. Resetting it here makes an answer hold for one loaded job only.
    m_overwriteDamaged = -1;

    auto read = [&](const char* name, std::vector<std::uint8_t>& bytes) {
        auto stream = job.OpenStream(name);
        // False means only that the stream does not exist. An empty stream returns true, so an
        // empty smooth stream gives the whole-job section and the older stream is not tried.
        if (!stream) return false;
        bytes.resize(static_cast<std::size_t>(stream->Size()));
        stream->Seek(0);
        // Cut to the number of bytes really delivered: if 500 were announced and 300 came, the
        // reader sees 300 and no zero padding that could pass for data.
        bytes.resize(bytes.empty() ? 0 : stream->Read(bytes.data(), bytes.size()));
        return true;
    };

    // An empty stream, or none, holds no field: the whole-job section.
    auto nothing = [&] {
        Clear();
        MakeWholeJobSection();
        ValidateLinks("reading from archive");
    };
    std::vector<std::uint8_t> bytes;
    ReadResult result = ReadResult::Complete;
    if (read(kSmoothStream, bytes)) {
        if (bytes.empty())
            nothing();
        else
            result = LoadBytes(bytes, StreamKind::Smooth);
    } else if (read(kOlderStream, bytes)) {
        if (bytes.empty())
            nothing();
        else
            result = LoadBytes(bytes, StreamKind::Older);
    } else {
        nothing();
    }
    if (result == ReadResult::Damaged) {
        // From here on Save may not replace the stored stream without asking.
        m_streamDamaged = true;
        platform::CurrentPrompt().Message(fields::kStreamUnreadable);
    }
}

// ---- writing --------------------------------------------------------------------------------

std::vector<std::uint8_t> CField::SaveBytes()
{
    // Saving changes the field: vertices and links may be merged, removed and renumbered here. It
    // has to come before the copies below, so that the stored ends and section entries use the
    // final numbers.
    ValidateLinks("writing to archive");

    std::vector<std::uint16_t> starts, ends, flags, ids;
    for (const Link& link : m_links) {
        starts.push_back(static_cast<std::uint16_t>(link.start));
        ends.push_back(static_cast<std::uint16_t>(link.end));
        flags.push_back(static_cast<std::uint16_t>(link.flags));
        ids.push_back(static_cast<std::uint16_t>(link.id));
    }

    ArchiveWriter ar;
    // The output is in the newest version only, with every block present, in the order
    // ReadSmoothItems expects.
    ar.WriteInt32(kStreamVersion);
    WriteList(ar, m_vertexX);
    WriteList(ar, m_vertexY);
    WriteList(ar, starts);
    WriteList(ar, ends);
    for (auto* list : {&m_cutArea, &m_fillArea, &m_cutVol, &m_fillVol, &m_aa, &m_bb, &m_cc, &m_me,
                       &m_mn, &m_hc, &m_cutPerHa, &m_haul, &m_bearing})
        WriteList(ar, *list);
    WriteList(ar, m_type);
    for (auto* list : {&m_useMinX, &m_useMinY, &m_useMaxX, &m_useMaxY}) WriteList(ar, *list);
    for (auto* list : {&m_minX, &m_minY, &m_maxX, &m_maxY}) WriteList(ar, *list);
    WriteList(ar, m_useMinRL);
    WriteList(ar, m_minRL);
    WriteList(ar, m_useMaxRL);
    WriteList(ar, m_maxRL);

    // The reader takes exactly this many records, so the number has to equal the m_sections
    // entries the loop writes.
    ar.WriteInt32(GetSectionCount());
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        WriteList(ar, m_sections[s]);
        // Each record needs two texts and two doubles even if the parallel lists are shorter than
        // m_sections. Where they run out, fixed defaults such as 150.0 and 0.0 are written, so the
        // record keeps its shape.
        if (s < m_description.size()) {
            ar.WriteString(m_description[s]);
            ar.WriteString(s < m_name.size() ? m_name[s] : std::string());
            ar.WriteDouble(s < m_cutFill.size() ? m_cutFill[s] : 150.0);
            ar.WriteDouble(s < m_borrow.size() ? m_borrow[s] : 0.0);
        } else {
            ar.WriteString("empty");
            ar.WriteString("empty");
            ar.WriteDouble(150.0);
            ar.WriteDouble(0.0);
        }
    }
    WriteList(ar, flags);
    WriteList(ar, m_heightShift);
    WriteList(ar, m_useMaxCut);
    WriteList(ar, m_maxCut);
    WriteList(ar, m_matchArea);

    ar.WriteInt32(static_cast<std::int32_t>(m_alignEast.size()));
    for (std::size_t a = 0; a < m_alignEast.size(); ++a) {
        // An alignment without east values is stored as two empty lists, whatever m_alignNorth
        // holds. The pair is still written, because it is included in the count above.
        if (m_alignEast[a].empty()) {
            WriteList(ar, std::vector<double>());
            WriteList(ar, std::vector<double>());
            continue;
        }
        WriteList(ar, m_alignEast[a]);
        WriteList(ar, a < m_alignNorth.size() ? m_alignNorth[a] : std::vector<double>());
    }

    // The halves are derived from m_smooth on each save, so values read from a stream or set
    // elsewhere do not survive: a smooth value of 30.0 stores 15.0.
    m_smoothHalf.clear();
    for (double d : m_smooth) m_smoothHalf.push_back(d / 2);
    WriteList(ar, m_useSmooth);
    WriteList(ar, m_smoothHalf);
    WriteList(ar, m_smooth);

    WriteList(ar, m_lsqGradeX);
    WriteList(ar, m_lsqGradeY);
    ar.WriteString(m_reportHeader);
    WriteList(ar, ids);
    WriteList(ar, m_ratioUsed);
    WriteList(ar, m_ratioSpare);
    WriteList(ar, m_ratioAchieved);
    WriteList(ar, m_lsqGraded);
    WriteList(ar, m_designGradeX);
    WriteList(ar, m_designGradeY);
    ar.WriteByte(m_smoothBetween ? 1 : 0);
    ar.WriteDouble(m_smoothBetweenDist);
    return ar.TakeData();
}

// Returns false if the user refused to replace a damaged stream or the write failed. SaveBytes
// runs before CreateStream, so an exception while building the bytes leaves the stored stream as
// it was.
bool CField::Save(platform::Storage& job)
{
    if (m_streamDamaged) {
        // Asked once per load. After a No, later saves return false without another question;
        // after a Yes whose write then failed, a new attempt goes straight to writing.
        if (m_overwriteDamaged < 0)
            m_overwriteDamaged = platform::CurrentPrompt().Question(
                                     fields::kReplaceField, platform::QuestionButtons::YesNo,
                                     platform::Answer::No) == platform::Answer::Yes
                                     ? 1
                                     : 0;
        if (m_overwriteDamaged == 0) return false;
    }
    const std::vector<std::uint8_t> bytes = SaveBytes();
    auto stream = job.CreateStream(kSmoothStream);
    if (!stream || stream->Write(bytes.data(), bytes.size()) != platform::StorageError::None) {
        platform::CurrentPrompt().Message(fields::kCannotWrite);
        return false;
    }
    // The stored stream now matches the field, so later saves need no permission. On a failed
    // write the flag stays set.
    m_streamDamaged = false;
    return true;
}

// ---- link validation ---------------------------------------------------------------------------

void CField::MergeCoincidentVertices()
{
    // Both coordinate lists are cut to the shorter length, since a vertex needs both and
    // everything below indexes them together.
    const std::size_t n = std::min(m_vertexX.size(), m_vertexY.size());
    m_vertexX.resize(n);
    m_vertexY.resize(n);

    // Walking every vertex i and every later vertex j, the ends at j become i.
    // A vertex's ends move only at the first i close to it (later pairs find
    // it empty, and what moves into it comes after), so each vertex goes to
    // the lowest earlier vertex within 0.01, found through a hash of cells.
    std::vector<std::size_t> current(n);
    std::iota(current.begin(), current.end(), 0);
    auto cellOf = [](double v) {
        // Cells are 0.01 wide, so any vertex within the merge distance lies in the same cell or
        // one of its eight neighbours. Rounding down keeps the cells even across zero: -0.003 goes
        // to cell -1, not 0. The clamp keeps the cast to 64 bits in range for extreme coordinates.
        const double c = std::floor(std::clamp(v * 100.0, -4e18, 4e18));
        return static_cast<std::int64_t>(c);
    };
    auto key = [](std::int64_t cx, std::int64_t cy) {
        // Two cells may share a key. Their vertices then share a list, which costs time but not
        // correctness, because the distance test decides.
        return static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
               static_cast<std::uint64_t>(cy);
    };
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells;
    bool merged = false;
    for (std::size_t o = 0; o < n; ++o) {
        const double x = m_vertexX[o], y = m_vertexY[o];
        // A vertex without a usable position keeps its own number and is never offered as a merge
        // target.
        if (std::isnan(x) || std::isnan(y)) continue;
        const std::int64_t cx = cellOf(x), cy = cellOf(y);
        std::size_t best = o;
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                auto it = cells.find(key(cx + dx, cy + dy));
                if (it == cells.end()) continue;
                for (std::size_t i : it->second) {
                    // Each list is in ascending order because vertices are added as o rises, so
                    // once i reaches best nothing further on can be lower.
                    if (i >= best) break;
                    if (PointDistance(m_vertexX[i], m_vertexY[i], x, y) < 0.01) {
                        best = i;
                        break;
                    }
                }
            }
        // Ends move one step, not along a chain. With vertices at x = 0, 0.008 and 0.016, vertex 1
        // goes to 0 and vertex 2 goes to 1, as it is 0.016 from vertex 0. Vertex 1 then stays in
        // use through the links that came from 2.
        current[o] = best;
        merged = merged || best != o;
        cells[key(cx, cy)].push_back(o);
    }
    if (merged) {
        for (Link& link : m_links) {
            if (link.start >= 0 && static_cast<std::size_t>(link.start) < n && link.start != kUnset)
                link.start =
                    static_cast<std::int32_t>(current[static_cast<std::size_t>(link.start)]);
            if (link.end >= 0 && static_cast<std::size_t>(link.end) < n && link.end != kUnset)
                link.end = static_cast<std::int32_t>(current[static_cast<std::size_t>(link.end)]);
        }
    }

    // Vertices no link uses go; the ends above them move down.
    std::vector<char> used(n, 0);
    // A merged vertex has lost its links unless others moved to it, so this one test removes both
    // merged vertices and those that had no links to begin with.
    for (const Link& link : m_links) {
        if (link.start >= 0 && static_cast<std::size_t>(link.start) < n)
            used[static_cast<std::size_t>(link.start)] = 1;
        if (link.end >= 0 && static_cast<std::size_t>(link.end) < n)
            used[static_cast<std::size_t>(link.end)] = 1;
    }
    // Entry v counts the removed vertices below v. If only vertex 1 of three is unused, the
    // entries are 0, 0, 1, 1, and an end at 2 becomes 1.
    std::vector<std::int32_t> removedBelow(n + 1, 0);
    for (std::size_t v = 0; v < n; ++v) removedBelow[v + 1] = removedBelow[v] + (used[v] ? 0 : 1);
    if (removedBelow[n] == 0) return;
    auto shift = [&](std::int32_t& end) {
        if (end < 0 || end == kUnset) return;
        // An end beyond the list moves down by the full number removed, so it stays beyond the
        // shortened list and ValidateLinks still recognises it as out of range.
        const std::size_t at = std::min(static_cast<std::size_t>(end), n);
        end -= removedBelow[at];
    };
    for (Link& link : m_links) {
        shift(link.start);
        shift(link.end);
    }
    // The vertex words go with their vertices.
    const bool words = m_vertexFlag.size() == n;
    std::size_t out = 0;
    for (std::size_t v = 0; v < n; ++v) {
        if (!used[v]) continue;
        m_vertexX[out] = m_vertexX[v];
        m_vertexY[out] = m_vertexY[v];
        if (words) m_vertexFlag[out] = m_vertexFlag[v];
        ++out;
    }
    m_vertexX.resize(out);
    m_vertexY.resize(out);
    if (words) m_vertexFlag.resize(out);
    ClearLabelCache();
}

// Finds links joining the same two vertices, keeps the one with the lowest index and points
// section entries at it. The duplicates stay in m_links with both ends unset, so indices hold
// until RemoveLinksWithoutStart takes them out.
void CField::MergeDuplicateLinks()
{
    std::unordered_map<std::uint64_t, std::size_t> first;
    std::vector<std::int32_t> remap(m_links.size(), -1);
    bool any = false;
    for (std::size_t j = 0; j < m_links.size(); ++j) {
        Link& link = m_links[j];
        // Ordering the ends makes direction irrelevant: links 3 to 7 and 7 to 3 get the same key.
        // The two halves keep the ends apart within it.
        const auto a = static_cast<std::uint32_t>(std::min(link.start, link.end));
        const auto b = static_cast<std::uint32_t>(std::max(link.start, link.end));
        const std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | b;
        auto [it, inserted] = first.emplace(key, j);
        if (inserted) continue;
        // The target is always a first occurrence, which is never remapped itself, so one lookup
        // per section entry is enough.
        remap[j] = static_cast<std::int32_t>(it->second);
        link.start = kUnset;
        link.end = kUnset;
        any = true;
    }
    if (!any) return;
    for (auto& section : m_sections)
        for (std::uint16_t& entry : section)
            if (entry < remap.size() && remap[entry] >= 0)
                entry = static_cast<std::uint16_t>(remap[entry]);
}

// Removes links whose start is unset and renumbers the section entries to match. An unset end
// alone does not remove a link.
void CField::RemoveLinksWithoutStart()
{
    const std::size_t n = m_links.size();
    std::vector<std::int32_t> removedBelow(n + 1, 0);
    std::vector<char> doomed(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        doomed[i] = m_links[i].start == kUnset ? 1 : 0;
        // With links 1 and 3 of five doomed, the entries run 0, 0, 1, 1, 2, 2, so a section entry
        // of 4 becomes 2 and one of 2 becomes 1.
        removedBelow[i + 1] = removedBelow[i] + doomed[i];
    }
    if (removedBelow[n] == 0) return;
    ClearLabelCache();
    for (auto& section : m_sections) {
        std::vector<std::uint16_t> kept;
        kept.reserve(section.size());
        for (std::uint16_t entry : section) {
            if (entry < n && doomed[entry]) continue;
            const std::size_t at = std::min<std::size_t>(entry, n);
            kept.push_back(static_cast<std::uint16_t>(entry - removedBelow[at]));
        }
        section = std::move(kept);
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!doomed[i]) m_links[out++] = m_links[i];
    m_links.resize(out);
}

// Drops the link from each section and closes the gap in the numbering: removing link 2 turns 1,
// 2, 5 into 1, 4. The entries fit m_links again only after the caller erases that link too.
void CField::RemoveLinkFromSections(int link)
{
    for (auto& section : m_sections) {
        std::vector<std::uint16_t> kept;
        kept.reserve(section.size());
        for (std::uint16_t entry : section) {
            if (entry == link) continue;
            kept.push_back(entry > link ? static_cast<std::uint16_t>(entry - 1) : entry);
        }
        section = std::move(kept);
    }
}

// Brings vertices, links and sections back into agreement. Every further round follows the removal
// of at least one link, so the loop ends. Vertex and link indices held from before the call may no
// longer be valid afterwards.
void CField::ValidateLinks(const std::string& label)
{
    CheckSectionsClosed("before " + label);
    // Deleting links can leave vertices unused and links doubled again, so
    // the repairs run until no link without a start is left.
    for (;;) {
        MergeCoincidentVertices();
        MergeDuplicateLinks();
        // Counted after the merge, which may have shortened the vertex lists; an earlier count
        // would let ends past the new length through.
        const int vertices = GetVertexCount();
        bool unsetStart = false;
        for (Link& link : m_links) {
            if (link.start != kUnset && (link.start < 0 || link.start >= vertices))
                link.start = kUnset;
            // An end out of range is unset but the link stays, whereas an unset start gets the
            // link removed below.
            if (link.end != kUnset && (link.end < 0 || link.end >= vertices)) link.end = kUnset;
            unsetStart = unsetStart || link.start == kUnset;
        }
        if (!unsetStart) break;
        RemoveLinksWithoutStart();
    }
    CheckSectionsClosed("after " + label);
    ReportIdenticalSections();
}

// An index out of range clears the label cache and changes nothing else. Otherwise the sections
// are adjusted and the link erased before validation, which relies on both using the same
// numbering. Validation can remove further links, so a caller deleting several must not reuse old
// indices.
void CField::DeleteLinkEverywhere(int link)
{
    ClearLabelCache();
    if (link < 0 || link >= GetLinkCount()) return;
    RemoveLinkFromSections(link);
    m_links.erase(m_links.begin() + link);
    ValidateLinks("");
}
