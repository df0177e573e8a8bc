// The pipe record: accessors, constraints, the point at a chainage and the
// pipe's own stream.
#include "pipes/Pipe.h"

#include <algorithm>
#include <cmath>

#include "platform/Archive.h"
#include "platform/Storage.h"

namespace pipes {

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

constexpr double kShortSegment = 0.001;

void ReadDoubles(ArchiveReader& ar, std::vector<double>& out)
{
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
    return ar.ReadByte() != 0;
}

}  // namespace

void CPipe::ClearSamples()
{
    if (locked) return;
    sampleX.clear();
    sampleY.clear();
}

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

bool CPipe::GetPointAtChainage(double chainage, double& x, double& y) const
{
    x = y = kNoValue;
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    if (n < 2) return false;
    auto length = [&](std::size_t i) {
        return std::hypot(alignmentX[i] - alignmentX[i - 1], alignmentY[i] - alignmentY[i - 1]);
    };
    // The last segment long enough to carry a direction takes every chainage
    // past the end, even when short segments (a repeated end vertex) follow it.
    std::size_t last = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (length(i) >= kShortSegment) last = i;
    if (last == 0) return false;
    double a = 0;
    for (std::size_t i = 1; i <= last; ++i) {
        const double L = length(i);
        if (L < kShortSegment) continue;
        if (chainage < a + L + kShortSegment || i == last) {
            const double t = (chainage - a) / L;
            x = alignmentX[i - 1] + (alignmentX[i] - alignmentX[i - 1]) * t;
            y = alignmentY[i - 1] + (alignmentY[i] - alignmentY[i - 1]) * t;
            return true;
        }
        a += L;
    }
    return false;
}

CPipe::ReadResult CPipe::ReadBytes(std::span<const std::uint8_t> bytes)
{
    *this = CPipe();
    ReadResult result = ReadResult::Complete;
    try {
        auto ar = ArchiveReader::View(bytes);
        std::int32_t version = ar.ReadInt32();
        if (version > kStreamVersion) version = kStreamVersion;
        // What an older stream lacks.
        if (version < 5) coefficient = 0.015;
        if (version < 9) solved = true;
        name = ar.ReadString();
        if (name.empty()) name = "pipe";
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
        ReadDoubles(ar, designChainages);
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
    } catch (const ArchiveError&) {
        result = ReadResult::Damaged;
    }
    nodeFlags.assign(alignmentX.size(), 0);
    return result;
}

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

bool CPipe::LoadFromStorage(platform::Storage& storage, const std::string& streamName,
                            bool* damaged)
{
    if (damaged) *damaged = false;
    auto stream = storage.OpenStream(streamName);
    if (!stream) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    stream->Seek(0);
    bytes.resize(bytes.empty() ? 0 : stream->Read(bytes.data(), bytes.size()));
    const ReadResult result = ReadBytes(bytes);
    if (damaged) *damaged = result == ReadResult::Damaged;
    return IsUsable();
}

bool CPipe::SaveToStorage(platform::Storage& storage, const std::string& streamName) const
{
    auto stream = storage.CreateStream(streamName);
    if (!stream) return false;
    const auto bytes = WriteBytes();
    return stream->Write(bytes.data(), bytes.size()) == platform::StorageError::None;
}

}  // namespace pipes
