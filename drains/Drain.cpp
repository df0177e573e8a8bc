// The drain record: construction, the plain accessors and the drain's stream.
#include "drains/Drain.h"

#include "document/NamedObjectList.h"
#include "document/ObjectStreams.h"
#include "drains/DrainTemplate.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace drains {

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {
inline constexpr int kDeleteLocked = 2350;  // "Are you sure you wish to Delete the Locked Drain ?"
inline constexpr int kDelete = 2351;        // "Are you sure you wish to Delete the Drain ?"

// An array is stored as a count followed by its values. The 8 passed to ReadCount is the size of
// one double in the stream, and the previous contents of the vector are replaced.
void ReadDoubles(ArchiveReader& ar, std::vector<double>& out)
{
    const std::uint32_t n = ar.ReadCount(8);
    out.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) out[i] = ar.ReadDouble();
}

// Steps over an array this program does not keep, so that the next field is read from the right
// place. A count of 5 passes over 40 bytes.
void SkipDoubles(ArchiveReader& ar)
{
    const std::uint32_t n = ar.ReadCount(8);
    // Widened before the multiplication, so that a large count does not wrap in 32 bits where
    // size_t is wider.
    ar.Skip(std::size_t(n) * 8);
}

void ReadTexts(ArchiveReader& ar, std::vector<std::string>& out)
{
    // Texts vary in length, so the size passed is 1 and not a fixed width.
    const std::uint32_t n = ar.ReadCount(1);
    out.clear();
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) out.push_back(ar.ReadString());
}

// Any byte but 0 becomes 1, so a flag in memory holds 0 or 1 whatever the stream had.
std::uint8_t ReadFlag(ArchiveReader& ar)
{
    return ar.ReadByte() != 0 ? 1 : 0;
}

void WriteDoubles(ArchiveWriter& ar, const std::vector<double>& values)
{
    ar.WriteCount(values.size());
    for (double v : values) ar.WriteDouble(v);
}

void WriteTexts(ArchiveWriter& ar, const std::vector<std::string>& values)
{
    ar.WriteCount(values.size());
    for (const std::string& v : values) ar.WriteString(v);
}

// Writes 0 or 1 even if the member holds another non-zero value, matching ReadFlag.
void WriteFlag(ArchiveWriter& ar, std::uint8_t flag)
{
    ar.WriteByte(flag ? 1 : 0);
}

}  // namespace

std::vector<std::uint8_t> ReadStreamBytes(platform::Stream& stream)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
    // The stream may have been read or written before, so its position is set back to the start.
    stream.Seek(0);
    // Shrinks the buffer to the bytes really read, so a short read leaves no zeros at the end. An
    // empty stream is not read at all.
    bytes.resize(bytes.empty() ? 0 : stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

// ---- DrainSectionSet (the container; the lookups are in DrainSections.cpp) ----------

void DrainSectionSet::Clear()
{
    // The four lists run in parallel, one entry per section, and so must be emptied together.
    m_Offsets.clear();
    m_NaturalHeights.clear();
    m_DesignHeights.clear();
    m_Filled.clear();
}

void DrainSectionSet::AddSection(const std::vector<double>& offsets,
                                 const std::vector<double>& natural,
                                 const std::vector<double>& design, bool filled)
{
    // Adds one entry to each list, which keeps a section's index the same in all four. The lengths
    // of the three arrays passed in are not compared.
    m_Filled.push_back(filled ? 1 : 0);
    m_Offsets.push_back(offsets);
    m_NaturalHeights.push_back(natural);
    m_DesignHeights.push_back(design);
}

// ---- CDrain ------------------------------------------------------------------------------

CDrain::CDrain() : m_Sections(std::make_unique<DrainSectionSet>()) {}

CDrain::~CDrain() = default;

// Decodes a drain field by field, in the exact order WriteBytes uses. Later versions append blocks
// at the end, and each version test below either reads its block or sets what an older drain
// should have. A read that fails stops there with Damaged: the fields before that point hold what
// was read, and those further on are not reached.
CDrain::ReadResult CDrain::ReadBytes(std::span<const std::uint8_t> bytes)
{
    ReadResult result = ReadResult::Complete;
    try {
        auto ar = ArchiveReader::View(bytes);
        std::int32_t version = ar.ReadInt32();
        // Thrown as an ArchiveError so that it ends in the catch below like any other unreadable
        // stream.
        if (version < 1) throw ArchiveError("not a drain's stream version", 0);
        // A newer program's stream: what this one knows of it is read, and
        // it counts as not read completely, so that its bytes are kept.
        if (version > kStreamVersion) {
            // With the version lowered to the newest known one, the tests below read every block
            // this program knows. The result is already Damaged and nothing later sets it back.
            version = kStreamVersion;
            result = ReadResult::Damaged;
        }
        // What an older stream lacks.
        if (version < 11) m_CutFillRatio = 120.0;

        m_Name = ar.ReadString();
        // LoadFromStorage checks the name in the raw bytes and not m_Name, because this default
        // would hide that the stored name was empty.
        if (m_Name.empty()) m_Name = "drain";
        // The fields carry no tags, so position alone tells them apart. Moving or leaving out one
        // line here shifts everything behind it unless WriteBytes changes with it.
        ReadDoubles(ar, m_NodeX);
        ReadDoubles(ar, m_NodeY);
        ReadDoubles(ar, m_LeftX);
        ReadDoubles(ar, m_LeftY);
        ReadDoubles(ar, m_CentreX);
        ReadDoubles(ar, m_CentreY);
        ReadDoubles(ar, m_StationGradeHeights);
        ReadDoubles(ar, m_RightX);
        ReadDoubles(ar, m_RightY);
        ReadDoubles(ar, m_SurfaceChainages);
        ReadDoubles(ar, m_SurfaceNaturalHeights);
        ReadDoubles(ar, m_GradeChainages);
        ReadDoubles(ar, m_GradeHeights);
        // Eight arrays that are not kept. WriteBytes puts eight zero counts in their place.
        for (int i = 0; i < 8; ++i) SkipDoubles(ar);
        m_DrainWidth = ar.ReadDouble();
        m_LeftUpBatter = ar.ReadDouble();
        m_LeftDownBatter = ar.ReadDouble();
        m_DrainType = ar.ReadInt32();
        m_LeftEnabled = ReadFlag(ar);
        m_RightEnabled = ReadFlag(ar);
        m_LeftBatterType = ar.ReadInt32();
        m_CorridorWidth = ar.ReadDouble();
        // The value is dropped, but its four bytes must be consumed to reach the next field.
        ar.ReadInt32();  // spare
        m_ShowTriangles = ReadFlag(ar);
        m_ShowContours = ReadFlag(ar);
        m_MinContourInterval = ar.ReadDouble();
        m_MaxContourInterval = ar.ReadDouble();
        ReadDoubles(ar, m_Reserved1);
        ReadDoubles(ar, m_Reserved2);
        // Two unused arrays here and two more after m_Reserved3; WriteBytes writes them as empty.
        SkipDoubles(ar);
        SkipDoubles(ar);
        ReadDoubles(ar, m_Reserved3);
        SkipDoubles(ar);
        SkipDoubles(ar);
        m_LeftBatterWidth = ar.ReadDouble();
        m_RightUpBatter = ar.ReadDouble();
        m_RightDownBatter = ar.ReadDouble();
        m_RightBatterWidth = ar.ReadDouble();
        m_Locked = ReadFlag(ar);

        // A version 1 stream has one batter type, which then holds for both sides.
        // m_LeftBatterType has been read by this point.
        m_RightBatterType = version >= 2 ? ar.ReadInt32() : m_LeftBatterType;
        if (version >= 3) {
            m_LeftIntersectSurface = ar.ReadInt32();
            m_RightIntersectSurface = ar.ReadInt32();
        } else {
            m_LeftIntersectSurface = m_RightIntersectSurface = 1;
        }
        if (version >= 4) {
            m_Reserved4 = ar.ReadDouble();
            m_Reserved5 = ar.ReadDouble();
            m_Reserved6 = ar.ReadDouble();
            m_Reserved7 = ar.ReadDouble();
        } else {
            // Set explicitly and not left alone, since the drain may hold values from an earlier
            // read.
            m_Reserved4 = m_Reserved5 = m_Reserved6 = m_Reserved7 = 0.0;
        }
        if (version >= 5) {
            m_LeftBank = ReadFlag(ar);
            m_LeftBankTopWidth = ar.ReadDouble();
            m_LeftBankGrade = ar.ReadDouble();
            m_LeftBankHeight = ar.ReadDouble();
            m_RightBank = ReadFlag(ar);
            m_RightBankTopWidth = ar.ReadDouble();
            m_RightBankGrade = ar.ReadDouble();
            m_RightBankHeight = ar.ReadDouble();
        } else {
            // Drains older than version 5 have no banks.
            m_LeftBank = m_RightBank = 0;
            m_LeftBankTopWidth = m_LeftBankGrade = m_LeftBankHeight = 0.0;
            m_RightBankTopWidth = m_RightBankGrade = m_RightBankHeight = 0.0;
        }
        if (version >= 6) {
            // Collected in a local copy and handed over when the block is complete. A stream that
            // breaks off in the middle leaves the previous constraints whole instead of a mixture.
            Constraints c;
            c.profileSurfaceType = ar.ReadInt16();
            c.designDist = ar.ReadDouble();
            c.useMinDepth = ReadFlag(ar);
            c.minDepth = ar.ReadDouble();
            c.idealDepth = ar.ReadDouble();
            c.useMaxDepth = ReadFlag(ar);
            c.maxDepth = ar.ReadDouble();
            c.useMinGrade = ReadFlag(ar);
            c.minGrade = ar.ReadDouble();
            c.useMaxGrade = ReadFlag(ar);
            c.maxGrade = ar.ReadDouble();
            c.useMinHeight = ReadFlag(ar);
            c.minHeight = ar.ReadDouble();
            c.useMaxHeight = ReadFlag(ar);
            c.maxHeight = ar.ReadDouble();
            c.useSmooth = ReadFlag(ar);
            c.smooth = ar.ReadDouble();
            SetConstraints(c);
        } else {
            // A default-built set replaces whatever the drain held before.
            SetConstraints(Constraints());
        }
        if (version >= 7) {
            m_LeftTableEnabled = ReadFlag(ar);
            m_RightTableEnabled = ReadFlag(ar);
            ReadDoubles(ar, m_LeftTableOffsets);
            ReadDoubles(ar, m_LeftTableHeights);
            ReadTexts(ar, m_LeftTableCodes);
            ReadDoubles(ar, m_RightTableOffsets);
            ReadDoubles(ar, m_RightTableHeights);
            ReadTexts(ar, m_RightTableCodes);
        } else {
            // The tables are switched off and emptied together, so no rows of an earlier drain
            // stay behind.
            m_LeftTableEnabled = m_RightTableEnabled = 0;
            m_LeftTableOffsets.clear();
            m_LeftTableHeights.clear();
            m_LeftTableCodes.clear();
            m_RightTableOffsets.clear();
            m_RightTableHeights.clear();
            m_RightTableCodes.clear();
        }
        m_StartChainage = version >= 8 ? ar.ReadDouble() : 0.0;
        // Drains stored before this flag existed are included.
        m_IncludeInAllWay = version >= 9 ? ReadFlag(ar) : 1;
        if (version >= 10) m_SectionLineId = ar.ReadString();
        if (version >= 11) {
            m_CutFillRatio = ar.ReadDouble();
            m_LeftVariable = ar.ReadInt32();
            m_RightVariable = ar.ReadInt32();
            m_LeftUpBatterMin = ar.ReadDouble();
            m_LeftUpBatterMax = ar.ReadDouble();
            m_RightUpBatterMin = ar.ReadDouble();
            m_RightUpBatterMax = ar.ReadDouble();
            m_LeftDownBatterMin = ar.ReadDouble();
            m_LeftDownBatterMax = ar.ReadDouble();
            m_RightDownBatterMin = ar.ReadDouble();
            m_RightDownBatterMax = ar.ReadDouble();
            m_LeftBatterWidthMin = ar.ReadDouble();
            m_LeftBatterWidthMax = ar.ReadDouble();
            m_RightBatterWidthMin = ar.ReadDouble();
            m_RightBatterWidthMax = ar.ReadDouble();
        } else {
            // Without stored ranges, each minimum and maximum closes on the value itself: a left
            // up batter of 2 gets the range 2 to 2. This works because the batters and widths were
            // read further up.
            m_LeftVariable = m_RightVariable = 0;
            m_LeftUpBatterMin = m_LeftUpBatterMax = m_LeftUpBatter;
            m_RightUpBatterMin = m_RightUpBatterMax = m_RightUpBatter;
            m_LeftDownBatterMin = m_LeftDownBatterMax = m_LeftDownBatter;
            m_RightDownBatterMin = m_RightDownBatterMax = m_RightDownBatter;
            m_LeftBatterWidthMin = m_LeftBatterWidthMax = m_LeftBatterWidth;
            m_RightBatterWidthMin = m_RightBatterWidthMax = m_RightBatterWidth;
        }
        // Bytes after the last field of a version this program writes are
        // damage (a count that lost elements leaves them behind).
        if (!ar.AtEnd()) result = ReadResult::Damaged;
    } catch (const ArchiveError&) {
        // The error stops here; callers learn of it by the result and never see the exception.
        result = ReadResult::Damaged;
    }
    // The selection is not part of the stream. It is sized to the nodes that were read, after
    // damage too, so that a node's index is valid in both lists.
    m_NodeSelected.assign(m_NodeX.size(), 0);
    // An index kept from the previous nodes could point past the new ones.
    m_PickedNode = -1;
    return result;
}

// Writes the newest version with all its blocks and no version tests, so a drain read from an
// older stream is brought up to date when it is saved. The order and the width of each field must
// mirror ReadBytes.
std::vector<std::uint8_t> CDrain::WriteBytes() const
{
    ArchiveWriter ar;
    ar.WriteInt32(kStreamVersion);
    ar.WriteString(m_Name);
    WriteDoubles(ar, m_NodeX);
    WriteDoubles(ar, m_NodeY);
    WriteDoubles(ar, m_LeftX);
    WriteDoubles(ar, m_LeftY);
    WriteDoubles(ar, m_CentreX);
    WriteDoubles(ar, m_CentreY);
    WriteDoubles(ar, m_StationGradeHeights);
    WriteDoubles(ar, m_RightX);
    WriteDoubles(ar, m_RightY);
    WriteDoubles(ar, m_SurfaceChainages);
    WriteDoubles(ar, m_SurfaceNaturalHeights);
    WriteDoubles(ar, m_GradeChainages);
    WriteDoubles(ar, m_GradeHeights);
    // A zero count is all an empty array takes. SkipDoubles reads it and moves on by 0 bytes, so
    // the fields behind keep their places.
    for (int i = 0; i < 8; ++i) ar.WriteCount(0);
    ar.WriteDouble(m_DrainWidth);
    ar.WriteDouble(m_LeftUpBatter);
    ar.WriteDouble(m_LeftDownBatter);
    ar.WriteInt32(m_DrainType);
    WriteFlag(ar, m_LeftEnabled);
    WriteFlag(ar, m_RightEnabled);
    ar.WriteInt32(m_LeftBatterType);
    ar.WriteDouble(m_CorridorWidth);
    // Stands for the spare integer that ReadBytes reads and drops.
    ar.WriteInt32(0);
    WriteFlag(ar, m_ShowTriangles);
    WriteFlag(ar, m_ShowContours);
    ar.WriteDouble(m_MinContourInterval);
    ar.WriteDouble(m_MaxContourInterval);
    WriteDoubles(ar, m_Reserved1);
    WriteDoubles(ar, m_Reserved2);
    // Placeholders for the arrays that are skipped on reading, as are the two after m_Reserved3.
    ar.WriteCount(0);
    ar.WriteCount(0);
    WriteDoubles(ar, m_Reserved3);
    ar.WriteCount(0);
    ar.WriteCount(0);
    ar.WriteDouble(m_LeftBatterWidth);
    ar.WriteDouble(m_RightUpBatter);
    ar.WriteDouble(m_RightDownBatter);
    ar.WriteDouble(m_RightBatterWidth);
    WriteFlag(ar, m_Locked);
    ar.WriteInt32(m_RightBatterType);
    ar.WriteInt32(m_LeftIntersectSurface);
    ar.WriteInt32(m_RightIntersectSurface);
    ar.WriteDouble(m_Reserved4);
    ar.WriteDouble(m_Reserved5);
    ar.WriteDouble(m_Reserved6);
    ar.WriteDouble(m_Reserved7);
    WriteFlag(ar, m_LeftBank);
    ar.WriteDouble(m_LeftBankTopWidth);
    ar.WriteDouble(m_LeftBankGrade);
    ar.WriteDouble(m_LeftBankHeight);
    WriteFlag(ar, m_RightBank);
    ar.WriteDouble(m_RightBankTopWidth);
    ar.WriteDouble(m_RightBankGrade);
    ar.WriteDouble(m_RightBankHeight);
    // From here to m_Smooth is the block ReadBytes collects in a Constraints object. The first
    // field takes 16 bits, unlike the other integers.
    ar.WriteInt16(m_ProfileSurfaceType);
    ar.WriteDouble(m_DesignDist);
    WriteFlag(ar, m_UseMinDepth);
    ar.WriteDouble(m_MinDepth);
    ar.WriteDouble(m_IdealDepth);
    WriteFlag(ar, m_UseMaxDepth);
    ar.WriteDouble(m_MaxDepth);
    WriteFlag(ar, m_UseMinGrade);
    ar.WriteDouble(m_MinGrade);
    WriteFlag(ar, m_UseMaxGrade);
    ar.WriteDouble(m_MaxGrade);
    WriteFlag(ar, m_UseMinHeight);
    ar.WriteDouble(m_MinHeight);
    WriteFlag(ar, m_UseMaxHeight);
    ar.WriteDouble(m_MaxHeight);
    WriteFlag(ar, m_UseSmooth);
    ar.WriteDouble(m_Smooth);
    // Both switches come first, then the left table and the right one, each as offsets, heights
    // and codes with counts of their own.
    WriteFlag(ar, m_LeftTableEnabled);
    WriteFlag(ar, m_RightTableEnabled);
    WriteDoubles(ar, m_LeftTableOffsets);
    WriteDoubles(ar, m_LeftTableHeights);
    WriteTexts(ar, m_LeftTableCodes);
    WriteDoubles(ar, m_RightTableOffsets);
    WriteDoubles(ar, m_RightTableHeights);
    WriteTexts(ar, m_RightTableCodes);
    ar.WriteDouble(m_StartChainage);
    WriteFlag(ar, m_IncludeInAllWay);
    ar.WriteString(m_SectionLineId);
    // The ranges follow as minimum and maximum pairs; the values between them were written much
    // earlier, with the batters.
    ar.WriteDouble(m_CutFillRatio);
    ar.WriteInt32(m_LeftVariable);
    ar.WriteInt32(m_RightVariable);
    ar.WriteDouble(m_LeftUpBatterMin);
    ar.WriteDouble(m_LeftUpBatterMax);
    ar.WriteDouble(m_RightUpBatterMin);
    ar.WriteDouble(m_RightUpBatterMax);
    ar.WriteDouble(m_LeftDownBatterMin);
    ar.WriteDouble(m_LeftDownBatterMax);
    ar.WriteDouble(m_RightDownBatterMin);
    ar.WriteDouble(m_RightDownBatterMax);
    ar.WriteDouble(m_LeftBatterWidthMin);
    ar.WriteDouble(m_LeftBatterWidthMax);
    ar.WriteDouble(m_RightBatterWidthMin);
    ar.WriteDouble(m_RightBatterWidthMax);
    // A new field belongs here, after the last one, together with a higher kStreamVersion and a
    // version test in ReadBytes. Placed anywhere else, it would shift the fields of streams
    // already stored.
    return ar.TakeData();
}

// Returns false when the name is not a drain's or the stream cannot be read, and the drain's
// fields are then left alone. A damaged drain still returns true, with the damage told through the
// flag, so that callers can keep what was readable.
bool CDrain::LoadFromStorage(platform::Storage& storage, const std::string& streamName,
                             bool* damaged)
{
    // Cleared before the first return, so that a failed load does not report the damage of an
    // earlier one. The pointer may be null.
    if (damaged) *damaged = false;
    m_damaged = false;
    // Only a drain's own stream: never one of the job's ("database", ...).
    std::vector<std::uint8_t> bytes;
    // The name is tested first, and || stops there, so a stream that is not a drain's is not even
    // opened.
    if (!document::IsObjectStreamName(streamName) ||
        !document::ReadStreamBytes(storage, streamName, bytes))
        return false;
    bool bad = ReadStream(bytes, streamName) == ReadResult::Damaged;
    // The job's list knows the drain by its stream's name. An older drain
    // saved without a name is that drain; a record of another name is a
    // drain stored under the wrong stream, which is damage.
    const std::string stored = document::StoredObjectName(bytes);
    if (stored.empty() || !document::StoredNameMatchesStream(stored, streamName)) {
        // Both cases take the stream's name, but just one is damage. In stream "Main", an empty
        // stored name leaves bad as it was, while a stored "East" sets it.
        bad = bad || !stored.empty();
        m_Name = streamName;
    }
    // Kept in the drain because SaveToStorage decides by it whether the stored bytes may be
    // replaced.
    m_damaged = bad;
    if (damaged) *damaged = bad;
    return true;
}

CDrain::ReadResult CDrain::ReadStream(std::span<const std::uint8_t> bytes,
                                      const std::string& streamName)
{
    const ReadResult result = ReadBytes(bytes);
    // Recorded even when the bytes were damaged: SaveToStorage needs the name to recognise the
    // stream it must leave alone, and DeleteFromStorage to find the one to remove.
    m_streamName = streamName;
    return result;
}

// True means that the storage holds a stream for the drain: written now or, for a damaged drain
// under its own name, still there with its old bytes.
bool CDrain::SaveToStorage(platform::Storage& storage, const std::string& streamName)
{
    if (!document::IsObjectStreamName(streamName)) return false;
    // A damaged drain leaves the stored bytes it was read from as they are.
    if (m_damaged && document::StoredNameMatchesStream(streamName, m_streamName))
        return storage.HasElement(streamName);
    auto stream = storage.CreateStream(streamName);
    if (!stream) return false;
    auto bytes = WriteBytes();
    if (stream->Assign(std::move(bytes)) != platform::StorageError::None) return false;
    // Taken over after the bytes are in, so a failed save leaves the drain tied to the stream it
    // had before.
    m_streamName = streamName;
    return true;
}

// Returns false just when the user does not answer Yes, and at that point nothing has been
// changed. With ask false, the drain is removed without a question.
bool CDrain::DeleteFromStorage(platform::Storage& storage, bool ask)
{
    if (ask) {
        platform::Prompt& prompt = platform::CurrentPrompt();
        // A locked drain is asked about once, as a locked drain: No keeps it.
        const int question = m_Locked ? kDeleteLocked : kDelete;
        // Compared with Yes and not with No, so an answer of any other kind keeps the drain as
        // well.
        if (prompt.Question(question, platform::QuestionButtons::YesNo, platform::Answer::No) !=
            platform::Answer::Yes)
            return false;
    }
    ClearStations();
    // m_Sections is null from here on, although the constructor makes one, so code that still
    // reaches the drain cannot count on it.
    m_Sections.reset();
    // The stream this drain read or wrote, when it is a drain's stream.
    if (!m_streamName.empty() && document::IsObjectStreamName(m_streamName)) {
        // The list is taken before the loop, so destroying an element does not disturb the walk.
        // Matching goes through StoredNameMatchesStream, and the element is destroyed under the
        // name the storage itself reports.
        const auto elements = storage.Enumerate();
        for (const auto& e : elements)
            if (e.kind == platform::ElementKind::Stream &&
                document::StoredNameMatchesStream(e.name, m_streamName))
                storage.DestroyElement(e.name);
    }
    // With the name gone, a second call finds no stream to remove.
    m_streamName.clear();
    return true;
}

// Fills a template from the drain's cross section: batters, banks, tables and ranges. The drain's
// name, its alignment, its constraints and the cut and fill ratio are not copied.
void CDrain::GetTemplate(DrainTemplate& t) const
{
    t.m_DrainWidth = m_DrainWidth;
    t.m_LeftUpBatter = m_LeftUpBatter;
    t.m_LeftDownBatter = m_LeftDownBatter;
    t.m_LeftBatterWidth = m_LeftBatterWidth;
    t.m_RightUpBatter = m_RightUpBatter;
    t.m_RightDownBatter = m_RightDownBatter;
    t.m_RightBatterWidth = m_RightBatterWidth;
    t.m_DrainType = m_DrainType;
    t.m_LeftBatterType = m_LeftBatterType;
    t.m_RightBatterType = m_RightBatterType;
    t.m_LeftBank = m_LeftBank;
    t.m_LeftBankHeight = m_LeftBankHeight;
    t.m_LeftBankGrade = m_LeftBankGrade;
    t.m_LeftBankTopWidth = m_LeftBankTopWidth;
    t.m_RightBank = m_RightBank;
    t.m_RightBankHeight = m_RightBankHeight;
    t.m_RightBankGrade = m_RightBankGrade;
    t.m_RightBankTopWidth = m_RightBankTopWidth;
    t.m_LeftEnabled = m_LeftEnabled;
    t.m_RightEnabled = m_RightEnabled;
    t.m_LeftIntersectSurface = m_LeftIntersectSurface;
    t.m_RightIntersectSurface = m_RightIntersectSurface;
    t.m_LeftTableEnabled = m_LeftTableEnabled;
    t.m_RightTableEnabled = m_RightTableEnabled;
    t.m_LeftVariable = m_LeftVariable;
    t.m_RightVariable = m_RightVariable;
    t.m_LeftUpBatterMin = m_LeftUpBatterMin;
    t.m_LeftUpBatterMax = m_LeftUpBatterMax;
    t.m_LeftDownBatterMin = m_LeftDownBatterMin;
    t.m_LeftDownBatterMax = m_LeftDownBatterMax;
    t.m_RightUpBatterMin = m_RightUpBatterMin;
    t.m_RightUpBatterMax = m_RightUpBatterMax;
    t.m_RightDownBatterMin = m_RightDownBatterMin;
    t.m_RightDownBatterMax = m_RightDownBatterMax;
    t.m_LeftBatterWidthMin = m_LeftBatterWidthMin;
    t.m_LeftBatterWidthMax = m_LeftBatterWidthMax;
    t.m_RightBatterWidthMin = m_RightBatterWidthMin;
    t.m_RightBatterWidthMax = m_RightBatterWidthMax;
    // Serves both sides. The number of offsets decides how many rows there are; heights and codes
    // follow it, whatever their own lengths.
    auto copy = [](const std::vector<double>& offsets, const std::vector<double>& heights,
                   const std::vector<std::string>& codes, std::int32_t& count, auto& o, auto& h,
                   auto& c) {
        // The template has room for kRows rows, and offsets beyond that are dropped.
        const std::size_t n = std::min<std::size_t>(offsets.size(), DrainTemplate::kRows);
        count = static_cast<std::int32_t>(n);
        // Entries beyond the rows in use hold no value.
        o.fill(kNoValue);
        h.fill(kNoValue);
        c.fill(std::string());
        for (std::size_t i = 0; i < n; ++i) {
            o[i] = offsets[i];
            // A shorter list is filled up: three offsets with two heights and one code give three
            // rows, the third without a height and the last two with empty codes.
            h[i] = i < heights.size() ? heights[i] : kNoValue;
            c[i] = i < codes.size() ? codes[i] : std::string();
        }
    };
    copy(m_LeftTableOffsets, m_LeftTableHeights, m_LeftTableCodes, t.m_LeftRowCount,
         t.m_LeftOffsets, t.m_LeftHeights, t.m_LeftCodes);
    copy(m_RightTableOffsets, m_RightTableHeights, m_RightTableCodes, t.m_RightRowCount,
         t.m_RightOffsets, t.m_RightHeights, t.m_RightCodes);
}

// Stores the values as given, without comparing minimum and maximum. ReadBytes uses it both for a
// stored block and for the defaults of older streams, so a constraint added to the struct is
// needed here, in GetConstraints and in both stream methods.
void CDrain::SetConstraints(const Constraints& c)
{
    m_ProfileSurfaceType = c.profileSurfaceType;
    m_DesignDist = c.designDist;
    m_UseMinDepth = c.useMinDepth;
    m_MinDepth = c.minDepth;
    m_IdealDepth = c.idealDepth;
    m_UseMaxDepth = c.useMaxDepth;
    m_MaxDepth = c.maxDepth;
    m_UseMinGrade = c.useMinGrade;
    m_MinGrade = c.minGrade;
    m_UseMaxGrade = c.useMaxGrade;
    m_MaxGrade = c.maxGrade;
    m_UseMinHeight = c.useMinHeight;
    m_MinHeight = c.minHeight;
    m_UseMaxHeight = c.useMaxHeight;
    m_MaxHeight = c.maxHeight;
    m_UseSmooth = c.useSmooth;
    m_Smooth = c.smooth;
}

CDrain::Constraints CDrain::GetConstraints() const
{
    // The reverse of SetConstraints; passing the result back changes nothing.
    Constraints c;
    c.profileSurfaceType = m_ProfileSurfaceType;
    c.designDist = m_DesignDist;
    c.useMinDepth = m_UseMinDepth;
    c.minDepth = m_MinDepth;
    c.idealDepth = m_IdealDepth;
    c.useMaxDepth = m_UseMaxDepth;
    c.maxDepth = m_MaxDepth;
    c.useMinGrade = m_UseMinGrade;
    c.minGrade = m_MinGrade;
    c.useMaxGrade = m_UseMaxGrade;
    c.maxGrade = m_MaxGrade;
    c.useMinHeight = m_UseMinHeight;
    c.minHeight = m_MinHeight;
    c.useMaxHeight = m_UseMaxHeight;
    c.maxHeight = m_MaxHeight;
    c.useSmooth = m_UseSmooth;
    c.smooth = m_Smooth;
    return c;
}

// Makes a getter and a setter from one line: LeftUpBatter yields GetLeftUpBatterRange and
// SetLeftUpBatterRange. The macro's Min, Value and Max differ from the functions' own min, value
// and max by case alone, and must, or the substitution would replace those parameters too. The
// setter does not check that the value lies between its bounds.
#define DRAIN_RANGE(Name, Min, Value, Max)                                       \
    void CDrain::Get##Name##Range(double& min, double& value, double& max) const \
    {                                                                            \
        min = Min;                                                               \
        value = Value;                                                           \
        max = Max;                                                               \
    }                                                                            \
    void CDrain::Set##Name##Range(double min, double value, double max)          \
    {                                                                            \
        Min = min;                                                               \
        Value = value;                                                           \
        Max = max;                                                               \
    }
// The order is minimum, value, maximum. All three are doubles, so members given in the wrong order
// would still compile.
DRAIN_RANGE(LeftUpBatter, m_LeftUpBatterMin, m_LeftUpBatter, m_LeftUpBatterMax)
DRAIN_RANGE(RightUpBatter, m_RightUpBatterMin, m_RightUpBatter, m_RightUpBatterMax)
DRAIN_RANGE(LeftDownBatter, m_LeftDownBatterMin, m_LeftDownBatter, m_LeftDownBatterMax)
DRAIN_RANGE(RightDownBatter, m_RightDownBatterMin, m_RightDownBatter, m_RightDownBatterMax)
DRAIN_RANGE(LeftBatterWidth, m_LeftBatterWidthMin, m_LeftBatterWidth, m_LeftBatterWidthMax)
DRAIN_RANGE(RightBatterWidth, m_RightBatterWidthMin, m_RightBatterWidth, m_RightBatterWidthMax)
#undef DRAIN_RANGE

int CDrain::OffsetDesignHeights(double value)
{
    // Moves the grade line alone: an offset of 0.5 turns 10 and 9.5 into 10.5 and 10.
    // m_StationGradeHeights and the design heights in m_Sections are not changed here.
    for (double& h : m_GradeHeights) h += value;
    // The number of heights moved, 0 for a drain without a grade line.
    return static_cast<int>(m_GradeHeights.size());
}

}  // namespace drains
