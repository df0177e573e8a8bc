// The pipe record: accessors, constraints, the defaults by kind and the
// pipe's own stream.
#include "pipes/Pipe.h"

#include <algorithm>
#include <cmath>

#include "document/ObjectStreams.h"
#include "pipes/PipeDefaults.h"
#include "platform/Archive.h"
#include "platform/Storage.h"

namespace pipes {

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

void ReadDoubles(ArchiveReader& ar, std::vector<double>& out)
{
    // The vector is filled in place, so an ArchiveError partway leaves the elements read up to
    // then. The 8 is the size in bytes of one element.
    out.clear();
    const std::uint32_t n = ar.ReadCount(8);
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) out.push_back(ar.ReadDouble());
}

void ReadColours(ArchiveReader& ar, std::vector<std::uint32_t>& out)
{
    out.clear();
    const std::uint32_t n = ar.ReadCount(4);
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) out.push_back(ar.ReadUInt32());
}

void WriteDoubles(ArchiveWriter& ar, const std::vector<double>& values)
{
    ar.WriteCount(values.size());
    for (double v : values) ar.WriteDouble(v);
}

void WriteColours(ArchiveWriter& ar, const std::vector<std::uint32_t>& values)
{
    ar.WriteCount(values.size());
    for (std::uint32_t v : values) ar.WriteUInt32(v);
}

bool ReadBool(ArchiveReader& ar)
{
    // Any byte but 0 counts as true, though WriteBytes stores only 0 and 1.
    return ar.ReadByte() != 0;
}

}  // namespace

void CPipe::ClearSamples()
{
    if (locked) return;
    // Both go together because a sample is an x and a y at the same index.
    sampleX.clear();
    sampleY.clear();
}

// Unlike ClearSamples and ApplyDefaults this does not stop at a locked pipe: the lock is one of
// the values copied, so the call can also release it. Values are taken without a range check, and
// no profile or sample is recalculated.
void CPipe::SetConstraints(const Constraints& c)
{
    locked = c.locked;
    profileType = c.profileType;
    nodeSpacing = c.nodeSpacing;
    minDepthOn = c.minDepthOn;
    minDepth = c.minDepth;
    idealDepth = c.idealDepth;
    maxDepthOn = c.maxDepthOn;
    maxDepth = c.maxDepth;
    minGradeOn = c.minGradeOn;
    minGrade = c.minGrade;
    maxGradeOn = c.maxGradeOn;
    maxGrade = c.maxGrade;
    minHeightOn = c.minHeightOn;
    SetMinHeight(c.minHeight);
    maxHeightOn = c.maxHeightOn;
    maxHeight = c.maxHeight;
    smoothOn = c.smoothOn;
    smooth = c.smooth;
    offsetOn = c.offsetOn;
    offset = c.offset;
}

// The counterpart of SetConstraints: a new constraint has to be added to the struct and to both
// methods, or a get followed by a set would put it back to its default. The kind and the catch
// width are not part of the set.
CPipe::Constraints CPipe::GetConstraints() const
{
    Constraints c;
    c.locked = locked;
    c.profileType = profileType;
    c.nodeSpacing = nodeSpacing;
    c.minDepthOn = minDepthOn;
    c.minDepth = minDepth;
    c.idealDepth = idealDepth;
    c.maxDepthOn = maxDepthOn;
    c.maxDepth = maxDepth;
    c.minGradeOn = minGradeOn;
    c.minGrade = minGrade;
    c.maxGradeOn = maxGradeOn;
    c.maxGrade = maxGrade;
    c.minHeightOn = minHeightOn;
    c.minHeight = minHeight;
    c.maxHeightOn = maxHeightOn;
    c.maxHeight = maxHeight;
    c.smoothOn = smoothOn;
    c.smooth = smooth;
    c.offsetOn = offsetOn;
    c.offset = offset;
    return c;
}

// Looks up each requested group in the settings under the pipe's kind, so the kind must be set
// before the call. Groups not asked for keep their values, apart from the height limits at the
// end.
void CPipe::ApplyDefaults(bool minGradeGroup, bool maxGradeGroup, bool minDepthGroup,
                          bool idealDepthGroup, bool maxDepthGroup, bool smoothGroup,
                          bool offsetGroup, bool catchWidthGroup)
{
    if (locked) return;
    const int k = kind;
    if (minDepthGroup) {
        minDepthOn = GetPipeFlag(k, PipeFlag::MinDepth) != 0;
        minDepth = GetPipeValue(k, PipeValue::MinDepth);
    }
    if (idealDepthGroup) idealDepth = GetPipeValue(k, PipeValue::IdealDepth);
    if (maxDepthGroup) {
        maxDepthOn = GetPipeFlag(k, PipeFlag::MaxDepth) != 0;
        maxDepth = GetPipeValue(k, PipeValue::MaxDepth);
    }
    if (minGradeGroup) {
        minGradeOn = GetPipeFlag(k, PipeFlag::MinGrade) != 0;
        minGrade = GetPipeValue(k, PipeValue::MinGrade);
    }
    if (maxGradeGroup) {
        maxGradeOn = GetPipeFlag(k, PipeFlag::MaxGrade) != 0;
        maxGrade = GetPipeValue(k, PipeValue::MaxGrade);
    }
    if (smoothGroup) {
        smoothOn = GetPipeFlag(k, PipeFlag::Smooth) != 0;
        smooth = GetPipeValue(k, PipeValue::Smooth);
    }
    const bool main = k == kMain;
    // A main keeps the offset it has, even when all groups are asked for.
    if (offsetGroup && !main) {
        offsetOn = GetPipeFlag(k, PipeFlag::Offset) != 0;
        offset = GetPipeValue(k, PipeValue::Offset);
    }
    if (catchWidthGroup) catchWidth = GetPipeValue(k, PipeValue::Width);
    // A submain or lateral takes its heights from the pipe it joins.
    if (!main) {
        // This runs for any group. A lateral with a min height of 12.5 that only asks for its
        // smooth default ends with the limit off and the value at 1e15.
        minHeightOn = maxHeightOn = false;
        minHeight = maxHeight = kNoValue;
    }
}

void CPipe::ApplyAllDefaults()
{
    ApplyDefaults(true, true, true, true, true, true, true, true);
}
// The single-group methods differ only in which argument is true. The order is min grade, max
// grade, min depth, ideal depth, max depth, smooth, offset, catch width; as all are bools, the
// compiler will not notice a changed order.
void CPipe::ApplyMinGradeDefault()
{
    ApplyDefaults(true, false, false, false, false, false, false, false);
}
void CPipe::ApplyMaxGradeDefault()
{
    ApplyDefaults(false, true, false, false, false, false, false, false);
}
void CPipe::ApplyMinDepthDefault()
{
    ApplyDefaults(false, false, true, false, false, false, false, false);
}
void CPipe::ApplyIdealDepthDefault()
{
    ApplyDefaults(false, false, false, true, false, false, false, false);
}
void CPipe::ApplyMaxDepthDefault()
{
    ApplyDefaults(false, false, false, false, true, false, false, false);
}
void CPipe::ApplySmoothDefault()
{
    ApplyDefaults(false, false, false, false, false, true, false, false);
}
void CPipe::ApplyOffsetDefault()
{
    ApplyDefaults(false, false, false, false, false, false, true, false);
}
void CPipe::ApplyCatchWidthDefault()
{
    ApplyDefaults(false, false, false, false, false, false, false, true);
}

// Starts from a new CPipe, so whatever the stream does not give has its default and not its value
// from before the call. That covers the selection, the corridor, the catchment cells and joinsTo,
// and the pipe also gets a new serial.
CPipe::ReadResult CPipe::ReadBytes(std::span<const std::uint8_t> bytes)
{
    *this = CPipe();
    ReadResult result = ReadResult::Complete;
    try {
        auto ar = ArchiveReader::View(bytes);
        std::int32_t version = ar.ReadInt32();
        // A stream of version 14 is read by the rules of version 11, so all the version tests
        // below pass for it.
        if (version > kStreamVersion) version = kStreamVersion;
        // What an older stream lacks.
        if (version < 5) coefficient = 0.015;
        // The member's own default is false, which a pipe of version 8 would otherwise keep. It is
        // set before the fields are read, so it also holds when the reading breaks off.
        if (version < 9) solved = true;
        name = ar.ReadString();
        if (name.empty()) name = "pipe";
        // The stream has no field tags: the order of the reads is the format and must match
        // WriteBytes step by step.
        ReadDoubles(ar, alignmentX);
        ReadDoubles(ar, alignmentY);
        ReadDoubles(ar, sampleX);
        ReadDoubles(ar, sampleY);
        ReadDoubles(ar, naturalChainages);
        ReadDoubles(ar, naturalHeights);
        ReadDoubles(ar, designHeights);
        profileType = ar.ReadUInt16();
        nodeSpacing = ar.ReadDouble();
        minDepthOn = ReadBool(ar);
        minDepth = ar.ReadDouble();
        idealDepth = ar.ReadDouble();
        maxDepthOn = ReadBool(ar);
        maxDepth = ar.ReadDouble();
        minGradeOn = ReadBool(ar);
        minGrade = ar.ReadDouble();
        maxGradeOn = ReadBool(ar);
        maxGrade = ar.ReadDouble();
        minHeightOn = ReadBool(ar);
        minHeight = ar.ReadDouble();
        maxHeightOn = ReadBool(ar);
        maxHeight = ar.ReadDouble();
        smoothOn = ReadBool(ar);
        smooth = ar.ReadDouble();
        kind = ar.ReadInt32();
        // These belong to the design heights read much earlier; the kind and the constraints lie
        // between them in the stream.
        ReadDoubles(ar, designChainages);
        // Later versions only add fields at the end. A version 7 stream stops after the locked
        // flag, and the offset, catch width and extra area keep their defaults. A new field
        // therefore goes last, behind a test for a higher kStreamVersion.
        if (version >= 3) {
            diameter = ar.ReadDouble();
            description = ar.ReadString();
            fullFlow = ar.ReadDouble();
            velocity = ar.ReadDouble();
        }
        if (version >= 4) {
            catchmentColour = ar.ReadUInt32();
            catchmentOpacity = ar.ReadFloat();
        }
        if (version >= 5) coefficient = ar.ReadDouble();
        if (version >= 6) {
            ReadDoubles(ar, flowRunLengths);
            ReadDoubles(ar, flowRunDiameters);
            ReadColours(ar, flowRunColours);
            ReadDoubles(ar, sizeRunLengths);
            ReadDoubles(ar, sizeRunDiameters);
            ReadColours(ar, sizeRunColours);
        }
        if (version >= 7) locked = ReadBool(ar);
        if (version >= 8) {
            offsetOn = ReadBool(ar);
            offset = ar.ReadDouble();
        }
        if (version >= 9) solved = ReadBool(ar);
        if (version >= 10) catchWidth = ar.ReadDouble();
        if (version >= 11) extraArea = ar.ReadDouble();
        // Bytes after the last field (a newer pipe's, or a count that lost
        // elements) are not read: the stream counts as damaged.
        if (!ar.AtEnd()) result = ReadResult::Damaged;
    } catch (const ArchiveError&) {
        // The first failed read ends the reading; the fields before it stay as read.
        result = ReadResult::Damaged;
    }
    // The flags are not stored. They are made here after a damaged read as well, one per x value
    // read, so four vertices give four flags of 0 and none is marked.
    nodeFlags.assign(alignmentX.size(), 0);
    return result;
}

// Writes the current version whatever version the pipe was read from. A pipe loaded from version 4
// is saved as version 11, with the coefficient of 0.015 it was given on reading now stored as its
// own.
std::vector<std::uint8_t> CPipe::WriteBytes() const
{
    ArchiveWriter ar;
    ar.WriteInt32(kStreamVersion);
    ar.WriteString(name);
    WriteDoubles(ar, alignmentX);
    WriteDoubles(ar, alignmentY);
    WriteDoubles(ar, sampleX);
    WriteDoubles(ar, sampleY);
    WriteDoubles(ar, naturalChainages);
    WriteDoubles(ar, naturalHeights);
    WriteDoubles(ar, designHeights);
    ar.WriteUInt16(profileType);
    ar.WriteDouble(nodeSpacing);
    ar.WriteByte(minDepthOn ? 1 : 0);
    ar.WriteDouble(minDepth);
    ar.WriteDouble(idealDepth);
    ar.WriteByte(maxDepthOn ? 1 : 0);
    ar.WriteDouble(maxDepth);
    ar.WriteByte(minGradeOn ? 1 : 0);
    ar.WriteDouble(minGrade);
    ar.WriteByte(maxGradeOn ? 1 : 0);
    ar.WriteDouble(maxGrade);
    ar.WriteByte(minHeightOn ? 1 : 0);
    ar.WriteDouble(minHeight);
    ar.WriteByte(maxHeightOn ? 1 : 0);
    ar.WriteDouble(maxHeight);
    ar.WriteByte(smoothOn ? 1 : 0);
    ar.WriteDouble(smooth);
    ar.WriteInt32(kind);
    WriteDoubles(ar, designChainages);
    ar.WriteDouble(diameter);
    ar.WriteString(description);
    ar.WriteDouble(fullFlow);
    ar.WriteDouble(velocity);
    ar.WriteUInt32(catchmentColour);
    // A float among doubles; ReadBytes takes it back with ReadFloat, and a change of width on one
    // side would shift all fields after it.
    ar.WriteFloat(catchmentOpacity);
    ar.WriteDouble(coefficient);
    WriteDoubles(ar, flowRunLengths);
    WriteDoubles(ar, flowRunDiameters);
    WriteColours(ar, flowRunColours);
    WriteDoubles(ar, sizeRunLengths);
    WriteDoubles(ar, sizeRunDiameters);
    WriteColours(ar, sizeRunColours);
    ar.WriteByte(locked ? 1 : 0);
    ar.WriteByte(offsetOn ? 1 : 0);
    ar.WriteDouble(offset);
    ar.WriteByte(solved ? 1 : 0);
    ar.WriteDouble(catchWidth);
    ar.WriteDouble(extraArea);
    return ar.TakeData();
}

// When the stream cannot be opened the pipe stays untouched; once it is open, ReadBytes replaces
// the whole record, even if the result is false.
bool CPipe::LoadFromStorage(platform::Storage& storage, const std::string& streamName,
                            bool* damaged)
{
    if (damaged) *damaged = false;
    auto stream = storage.OpenStream(streamName);
    if (!stream) {
        // There, but not readable as a stream: damage, kept as it is.
        if (damaged) *damaged = storage.HasElement(streamName);
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    stream->Seek(0);
    // Cut to the bytes really read: if 150 of 200 arrive, ReadBytes sees 150 and not a tail of
    // zeros that would pass for data. An empty stream skips the read.
    bytes.resize(bytes.empty() ? 0 : stream->Read(bytes.data(), bytes.size()));
    const ReadResult result = ReadBytes(bytes);
    bool bad = result == ReadResult::Damaged;
    // A record of another pipe under this pipe's stream is damage too; the
    // pipe keeps the name the job's list knows it by.
    if (!document::StoredNameMatchesStream(name, streamName)) {
        bad = true;
        name = streamName;
    }
    if (damaged) *damaged = bad;
    // Damage and usability are separate answers. A stream that breaks off in the samples still
    // gives true, with the damage reported, when both vertex arrays hold at least two values.
    return IsUsable();
}

bool CPipe::SaveToStorage(platform::Storage& storage, const std::string& streamName) const
{
    // Never under one of the job's own streams ("pipes", "database", ...).
    if (!document::IsObjectStreamName(streamName)) return false;
    auto stream = storage.CreateStream(streamName);
    if (!stream) return false;
    // The record holds the member name, not streamName. If StoredNameMatchesStream does not accept
    // the two as a pair, the next load reports damage and renames the pipe.
    const auto bytes = WriteBytes();
    return stream->Write(bytes.data(), bytes.size()) == platform::StorageError::None;
}

}  // namespace pipes
