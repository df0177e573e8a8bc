/*
 * Loads the surfaces of a job from one binary stream, keeps them in an ordered list with a current
 * surface number, and writes them back when something changed. Read fetches the bytes and hands
 * them to Deserialize, which calls ReadSurface for each surface and then reads blocks that hold
 * one entry per surface; Serialize and WriteSurface produce the same order in the newest layout.
 * The stream carries no field tags, so reader and writer must agree byte for byte, and the version
 * number alone decides which fields are expected. Change is tracked both in the list and in each
 * surface, and IsModified joins the two before Write decides whether to touch the storage.
 */
#include "surface/SurfaceParamsList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/PointDatabase.h"
#include "platform/Archive.h"
#include "platform/Cp1252.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

using surface::kSurfaceNatural;

namespace {

// The header holds a version and a surface count, 2 bytes each, followed by 252 zero bytes. These
// sizes describe stored data, so changing one makes existing streams unreadable.
constexpr std::size_t kHeaderSize = 256;
constexpr std::size_t kRecordSize = 256;
constexpr std::size_t kPointRangeSize = 12;
// Two texts of 33 bytes and a 4-byte status: 33 + 33 + 4 = 70. The older form has texts of 9
// bytes: 9 + 9 + 4 = 22. A layer selection has one text: 33 + 4 = 37.
constexpr std::size_t kCodeRangeSize = 70;
constexpr std::size_t kOldCodeRangeSize = 22;
constexpr std::size_t kLayerSize = 37;
constexpr std::size_t kContourSetSize = 128;
constexpr std::size_t kColourBandSize = 12;

// Folds case for ASCII letters only. Other bytes, such as the parts of a UTF-8 accented letter,
// must match exactly, so "Top" equals "TOP" but "é" differs from "É".
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, and a plain char above
        // 0x7F may be negative, hence the unsigned copies.
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x < 0x80 && y < 0x80) {
            if (std::tolower(x) != std::tolower(y)) return false;
        } else if (x != y) {
            return false;
        }
    }
    return true;
}

// A zero-terminated text in a fixed field of `size` bytes, at most `length`
// characters.
std::string ReadFixedText(platform::ArchiveReader& in, std::size_t size, std::size_t length)
{
    // The whole field is consumed even if the text ends early, which keeps the next read at the
    // right offset. The length limit also ends a text that has no terminator.
    std::vector<std::uint8_t> bytes = in.ReadBytes(size);
    std::size_t n = 0;
    while (n < bytes.size() && n < length && bytes[n] != 0) ++n;
    return platform::Cp1252ToUtf8(std::string(bytes.begin(), bytes.begin() + static_cast<long>(n)));
}

// The counterpart of ReadFixedText. The callers pass a length one below the size, so at least one
// zero byte follows the text.
void WriteFixedText(platform::ArchiveWriter& out, const std::string& text, std::size_t size,
                    std::size_t length)
{
    // The cut is made after the conversion, when one character is one byte. Cutting the UTF-8 form
    // could split a character and would count an accented letter as two.
    std::string bytes = platform::Utf8ToCp1252(text);
    if (bytes.size() > length) bytes.resize(length);
    bytes.resize(size, '\0');
    out.WriteBytes(bytes.data(), bytes.size());
}

// Writes in blocks of at most 256 bytes; a count of 0 writes nothing. The count is unsigned, so a
// caller that computes it by subtraction must not have passed the end of its record.
void WriteZeros(platform::ArchiveWriter& out, std::size_t count)
{
    static const std::uint8_t zeros[256] = {};
    while (count > 0) {
        std::size_t n = std::min(count, sizeof zeros);
        out.WriteBytes(zeros, n);
        count -= n;
    }
}

// A 16-bit list count; a negative count holds nothing. A count that needs
// more bytes than remain is damage.
int ReadListCount(platform::ArchiveReader& in, std::size_t recordSize, const char* what)
{
    // Taken before the count is read, so that the error reports where the count itself stands.
    std::size_t at = in.Position();
    int count = in.ReadInt16();
    if (count < 0) return 0;
    // Checking before the loop stops a damaged count from adding entries until the data runs out.
    // For example, 5 code ranges of 70 bytes need 350 bytes after the count; with 349 left this
    // throws.
    if (static_cast<std::size_t>(count) * recordSize > in.Remaining())
        throw platform::ArchiveError(std::string("count of ") + what + " beyond the stream", at);
    return count;
}

// The contour colours and widths that streams before version 14 do not hold.
void LoadProfileColours(CSurfaceParams& s)
{
    // A missing colour becomes 0 and a missing width 1.0. Width text that is no number gives 0
    // from strtod, and an infinite or NaN width is also replaced by 0.
    const platform::Settings& settings = platform::CurrentSettings();
    auto colour = [&](const char* name) {
        return static_cast<std::uint32_t>(settings.GetInt("Contours", name, 0));
    };
    s.SetPosMajorColor(colour("PosMajorColor"));
    s.SetPosMinorColor(colour("PosMinorColor"));
    s.SetNegMajorColor(colour("NegMajorColor"));
    s.SetNegMinorColor(colour("NegMinorColor"));
    auto width = [&](const char* name) {
        double v = std::strtod(settings.GetString("Contours", name, "1.0").c_str(), nullptr);
        return std::isfinite(v) ? v : 0.0;
    };
    s.SetMajorWidth(width("MajorWidth"));
    s.SetMinorWidth(width("MinorWidth"));
}

// Fills a new surface from the stream position onwards and leaves the position at the start of the
// next surface. The version must already be limited to the newest known one. Damage is thrown as
// ArchiveError, with the surface partly filled; the caller discards it. Some setters mark the
// surface as modified, so a caller that only loads has to clear the flags afterwards.
void ReadSurface(platform::ArchiveReader& in, int version, CSurfaceParams& s)
{
    // The 256-byte record.
    std::size_t start = in.Position();
    if (in.Remaining() < kRecordSize)
        throw platform::ArchiveError("surface record cut short", start);
    std::uint16_t number = in.ReadUInt16();
    std::uint16_t kind = in.ReadUInt16();
    std::string name = ReadFixedText(in, 31, CSurfaceParams::kNameLength);
    // Steps over the 10 bytes that WriteSurface fills with -1, -1, 0 and 0; their content is not
    // kept.
    in.Skip(2 + 2 + 2 + 4);
    // Each variable in such a declaration is initialised completely before the next, so these
    // reads run from left to right. As arguments of a single call their order would be unspecified
    // and values could be swapped.
    double minE = in.ReadDouble(), maxE = in.ReadDouble();
    double minN = in.ReadDouble(), maxN = in.ReadDouble();
    double minH = in.ReadDouble(), maxH = in.ReadDouble();
    double minDistance = in.ReadDouble();
    double maxSide = in.ReadDouble();
    std::uint16_t interpolation = in.ReadUInt16();
    std::int16_t sideCheck = in.ReadInt16();
    std::uint16_t removeSkinny = in.ReadUInt16();
    double skinnyFactor = in.ReadDouble();
    std::uint32_t posMajor = in.ReadUInt32(), posMinor = in.ReadUInt32();
    std::uint32_t negMajor = in.ReadUInt32(), negMinor = in.ReadUInt32();
    double majorWidth = in.ReadDouble(), minorWidth = in.ReadDouble();
    // The fields take 155 bytes (45 up to the extent, 64 for eight doubles, 46 for the rest), so
    // 101 bytes are skipped here. A field added to the record must come out of this padding in
    // both reader and writer.
    in.Skip(start + kRecordSize - in.Position());

    s.SetNameText(name);
    s.SetNumber(number);
    s.SetKind(kind);
    s.SetMinEast(minE);
    s.SetMaxEast(maxE);
    s.SetMinNorth(minN);
    s.SetMaxNorth(maxN);
    s.SetMinHeight(minH);
    s.SetMaxHeight(maxH);
    // The stream holds a double but the surface a float. Precision can be lost on the first load
    // only, because a float widened to double on writing comes back unchanged.
    s.SetMinPointDistance(static_cast<float>(minDistance));
    s.SetTriangleSideCheck(sideCheck);
    s.SetMaxTriangleSide(static_cast<float>(maxSide));
    // The record has the same size in old versions, so these bytes were read above, but before
    // version 11 they are not used and fixed values take their place.
    if (version < 11) {
        s.SetRemoveSkinny(1);
        s.SetSkinnyFactor(0.05);
    } else {
        s.SetRemoveSkinny(removeSkinny);
        s.SetSkinnyFactor(skinnyFactor);
    }
    s.SetInterpolation(interpolation);
    if (version < 14) {
        LoadProfileColours(s);
    } else {
        s.SetPosMajorColor(posMajor);
        s.SetPosMinorColor(posMinor);
        s.SetNegMajorColor(negMajor);
        s.SetNegMinorColor(negMinor);
        s.SetMajorWidth(majorWidth);
        s.SetMinorWidth(minorWidth);
    }

    // 1. Point ranges.
    int count = ReadListCount(in, kPointRangeSize, "point ranges");
    for (int i = 0; i < count; ++i) {
        std::int32_t from = in.ReadInt32();
        std::int32_t to = in.ReadInt32();
        std::int32_t status = in.ReadInt32();
        // The last argument keeps the addition from marking the surface as modified, since loading
        // is not a change by the user.
        s.AddPointRange(from, to, status, true);
    }
    // 2. Code ranges.
    bool oldCodes = version < 7;
    // The size handed over must match the layout read in the loop, or the count check would refuse
    // good streams or pass damaged ones.
    count = ReadListCount(in, oldCodes ? kOldCodeRangeSize : kCodeRangeSize, "code ranges");
    for (int i = 0; i < count; ++i) {
        std::string from, to;
        if (oldCodes) {
            from = ReadFixedText(in, 9, 8);
            to = ReadFixedText(in, 9, 8);
        } else {
            from = ReadFixedText(in, 33, CSurfaceParams::kCodeLength);
            to = ReadFixedText(in, 33, CSurfaceParams::kCodeLength);
        }
        std::int32_t status = in.ReadInt32();
        s.AddCodeRange(from, to, status, true);
    }
    // 3. Layer selections.
    count = ReadListCount(in, kLayerSize, "layer selections");
    for (int i = 0; i < count; ++i) {
        std::string layer = ReadFixedText(in, 33, CSurfaceParams::kCodeLength);
        std::int32_t status = in.ReadInt32();
        s.AddLayer(layer, status, true);
    }
    // 4. Boundary polylines (a count cut short means none).
    count = 0;
    // A polyline has no fixed size, so the count is checked against the least each one needs, the
    // 4 bytes of its vertex count. The vertices are checked one polyline at a time below.
    if (in.Remaining() >= 2)
        count = ReadListCount(in, 4, "polylines");
    else
        in.Skip(in.Remaining());
    for (int i = 0; i < count; ++i) {
        std::size_t at = in.Position();
        std::int32_t vertices = in.ReadInt32();
        // A vertex is two doubles, 16 bytes. Dividing the remaining bytes avoids an overflow that
        // multiplying a huge count might cause, and the test comes before CPolyline is created
        // with that count. With 40 bytes left, 2 vertices pass and 3 do not.
        if (vertices < 0 || static_cast<std::size_t>(vertices) > in.Remaining() / 16)
            throw platform::ArchiveError("polyline vertex count beyond the stream", at);
        auto line = std::make_unique<CPolyline>(vertices);
        for (std::int32_t v = 0; v < vertices; ++v) {
            double x = in.ReadDouble();
            double y = in.ReadDouble();
            line->SetVertex(v, x, y);
        }
        s.AddPolyline(std::move(line));
    }
    // 5. Contour sets.
    count = ReadListCount(in, kContourSetSize, "contour sets");
    for (int i = 0; i < count; ++i) {
        std::size_t at = in.Position();
        std::string setName = ReadFixedText(in, 31, CSurfaceParams::kNameLength);
        double lowest = in.ReadDouble();
        double highest = in.ReadDouble();
        // The writer stores the lowest level a second time here; the first copy is the one used.
        in.Skip(8);
        double interval = in.ReadDouble();
        // 63 bytes have been read by now (31 for the name and four doubles), so this skips 65 to
        // reach the next set of 128.
        in.Skip(at + kContourSetSize - in.Position());
        s.AddContourSet(interval, setName, lowest, highest, true);
    }
    // 6. Colour bands.
    if (version >= 2) {
        count = ReadListCount(in, kColourBandSize, "colour bands");
        for (int i = 0; i < count; ++i) {
            double height = in.ReadDouble();
            std::uint32_t colour = in.ReadUInt32();
            s.AddColourBand(height, colour);
        }
    }
    // 7-11. Display fields.
    s.SetShowColours(in.ReadInt16());
    // The fields from here on depend on the version, and their order is that of WriteSurface:
    // legend position, shading mode, then spacing and area. An absent legend field leaves the
    // surface as its constructor made it.
    if (version >= 3) {
        s.SetShowLegend(in.ReadInt16());
        s.SetLegendEasting(in.ReadDouble());
        s.SetLegendNorthing(in.ReadDouble());
    }
    s.SetShadingMode(version >= 4 ? in.ReadInt16() : 0);
    if (version >= 5) {
        s.SetLegendSpacing(in.ReadDouble());
        s.SetShowArea(in.ReadInt16());
    }
    // Only version 8 has the lock byte inside the surface. From version 9 on it is in a block
    // after all surfaces, where Deserialize sets it again.
    s.SetLocked(version == 8 ? in.ReadByte() : 0);
}

// Writes the newest layout whatever version was loaded. Each write here has its partner in
// ReadSurface, so a change to one must be made in the other and tied to a new version number.
void WriteSurface(platform::ArchiveWriter& out, const CSurfaceParams& s)
{
    std::size_t start = out.Size();
    out.WriteUInt16(s.GetNumber());
    out.WriteUInt16(s.GetKind());
    WriteFixedText(out, s.GetName(), 31, CSurfaceParams::kNameLength);
    // These four values fill the 10 bytes that ReadSurface skips; they keep the extent at offset
    // 45 of the record.
    out.WriteInt16(-1);
    out.WriteInt16(-1);
    out.WriteInt16(0);
    out.WriteInt32(0);
    out.WriteDouble(s.GetMinEast());
    out.WriteDouble(s.GetMaxEast());
    out.WriteDouble(s.GetMinNorth());
    out.WriteDouble(s.GetMaxNorth());
    out.WriteDouble(s.GetMinHeight());
    out.WriteDouble(s.GetMaxHeight());
    out.WriteDouble(s.GetMinPointDistance());
    out.WriteDouble(s.GetMaxTriangleSide());
    out.WriteUInt16(s.GetInterpolation());
    out.WriteInt16(s.GetTriangleSideCheck() ? 1 : 0);
    out.WriteUInt16(s.GetRemoveSkinny());
    out.WriteDouble(s.GetSkinnyFactor());
    out.WriteUInt32(s.GetPosMajorColor());
    out.WriteUInt32(s.GetPosMinorColor());
    out.WriteUInt32(s.GetNegMajorColor());
    out.WriteUInt32(s.GetNegMinorColor());
    out.WriteDouble(s.GetMajorWidth());
    out.WriteDouble(s.GetMinorWidth());
    // Fills the record up to 256 bytes, counted from its start; 155 are used, so 101 zeros follow.
    // Fields exceeding 256 would make the unsigned difference wrap round to a huge number.
    WriteZeros(out, start + kRecordSize - out.Size());

    out.WriteInt16(static_cast<std::int16_t>(s.GetPointRangeCount()));
    for (int i = 0; i < s.GetPointRangeCount(); ++i) {
        out.WriteInt32(s.GetPointRangeFrom(i));
        out.WriteInt32(s.GetPointRangeTo(i));
        out.WriteInt32(s.GetPointRangeStatus(i));
    }
    out.WriteInt16(static_cast<std::int16_t>(s.GetCodeRangeCount()));
    for (int i = 0; i < s.GetCodeRangeCount(); ++i) {
        WriteFixedText(out, s.GetCodeRangeFrom(i), 33, CSurfaceParams::kCodeLength);
        WriteFixedText(out, s.GetCodeRangeTo(i), 33, CSurfaceParams::kCodeLength);
        out.WriteInt32(s.GetCodeRangeStatus(i));
    }
    out.WriteInt16(static_cast<std::int16_t>(s.GetLayerCount()));
    for (int i = 0; i < s.GetLayerCount(); ++i) {
        WriteFixedText(out, s.GetLayerName(i), 33, CSurfaceParams::kCodeLength);
        out.WriteInt32(s.GetLayerStatus(i));
    }
    out.WriteInt16(static_cast<std::int16_t>(s.GetPolylineCount()));
    for (int i = 0; i < s.GetPolylineCount(); ++i) {
        const CPolyline& line = s.GetPolylineAt(i);
        out.WriteInt32(line.GetCount());
        for (std::int32_t v = 0; v < line.GetCount(); ++v) {
            out.WriteDouble(line.GetX(v));
            out.WriteDouble(line.GetY(v));
        }
    }
    out.WriteInt16(static_cast<std::int16_t>(s.GetContourSetCount()));
    for (int i = 0; i < s.GetContourSetCount(); ++i) {
        // One set is 31 bytes of name, four doubles, 8 bytes of fixed values and 57 zeros: 31 + 32
        // + 8 + 57 = 128, the size the reader steps by.
        WriteFixedText(out, s.GetContourSetName(i), 31, CSurfaceParams::kNameLength);
        out.WriteDouble(s.GetMinContourLevel(i));
        out.WriteDouble(s.GetMaxContourLevel(i));
        out.WriteDouble(s.GetMinContourLevel(i));
        out.WriteDouble(s.GetContourInterval(i));
        out.WriteInt16(-1);
        out.WriteInt16(-1);
        out.WriteInt32(0);
        WriteZeros(out, 57);
    }
    out.WriteInt16(static_cast<std::int16_t>(s.GetColourBandCount()));
    for (int i = 0; i < s.GetColourBandCount(); ++i) {
        double height;
        std::uint32_t colour;
        s.GetColourBand(i, height, colour);
        out.WriteDouble(height);
        out.WriteUInt32(colour);
    }
    out.WriteInt16(s.GetShowColours() ? 1 : 0);
    out.WriteInt16(s.GetShowLegend() ? 1 : 0);
    // The legend getters replace a NaN, or a spacing out of range, in the surface itself, so
    // writing can correct these values although the surface is const.
    out.WriteDouble(s.GetLegendEasting());
    out.WriteDouble(s.GetLegendNorthing());
    out.WriteInt16(s.GetShadingMode());
    out.WriteDouble(s.GetLegendSpacing());
    // The surface ends here without its lock state, which Serialize writes in a block of its own.
    out.WriteInt16(s.GetShowArea() ? 1 : 0);
}

}  // namespace

CSurfaceParamsList::CSurfaceParamsList() : m_maker(MakerName()) {}

// Reads the surfaces at once, so the object is usable when the constructor returns. Without a job,
// or without the stream in it, the list starts with one natural surface. An empty maker is
// replaced by the one from the settings.
CSurfaceParamsList::CSurfaceParamsList(platform::Storage* job, const std::string&,
                                       const std::string&, const std::string&,
                                       const std::string& maker, const CPointDatabase* points,
                                       std::int16_t current)
    : m_current(current), m_pStorage(job), m_maker(maker.empty() ? MakerName() : maker)
{
    Read(points);
}

CSurfaceParamsList::~CSurfaceParamsList()
{
    DeleteAll();
}

std::string CSurfaceParamsList::MakerName()
{
    return platform::CurrentSettings().GetString(kMakerSection, kMakerValue, kDefaultMaker);
}

// Takes ownership. A refused surface, one whose number is above the limit, is destroyed on return,
// so the caller must not keep a pointer to it. The test is on the surface's number and not on how
// many there are, and equal numbers are not refused.
bool CSurfaceParamsList::Add(std::unique_ptr<CSurfaceParams> surface, bool noMark)
{
    if (!surface) return false;
    if (surface->GetNumber() > kMaxSurfaces) {
        char text[256];
        std::snprintf(text, sizeof text, "can only have 99 surfaces\n contact %s", m_maker.c_str());
        platform::CurrentPrompt().Message(text);
        return false;
    }
    m_surfaces.push_back(std::move(surface));
    if (!noMark) m_modified = 1;
    m_changed = 1;
    return true;
}

// Destroys the surface and makes the first remaining one current, which is returned. The last
// surface is never removed: the answer is then null and nothing changes. A pointer that is not in
// the list removes nothing, but the first surface still becomes current.
CSurfaceParams* CSurfaceParamsList::Remove(CSurfaceParams* surface)
{
    if (m_surfaces.size() <= 1) return nullptr;
    auto it = std::find_if(m_surfaces.begin(), m_surfaces.end(),
                           [&](const auto& s) { return s.get() == surface; });
    if (it != m_surfaces.end()) m_surfaces.erase(it);
    CSurfaceParams* first = m_surfaces.front().get();
    m_current = static_cast<std::int16_t>(first->GetNumber());
    m_changed = 1;
    return first;
}

// A plain lookup: it answers null when the number is absent and leaves the current surface alone,
// unlike FindByNumber.
CSurfaceParams* CSurfaceParamsList::SurfaceByNumber(int number) const
{
    for (const auto& s : m_surfaces)
        if (s && s->GetNumber() == number) return s.get();
    return nullptr;
}

// Also selects: the surface returned becomes the current one. An unknown number falls back to the
// last surface, so a result other than null does not prove a match; with surfaces 1, 2 and 4,
// asking for 3 returns and selects 4.
CSurfaceParams* CSurfaceParamsList::FindByNumber(int number)
{
    if (m_surfaces.empty()) return nullptr;
    CSurfaceParams* found = m_surfaces.back().get();
    for (const auto& s : m_surfaces) {
        if (s->GetNumber() == number) {
            found = s.get();
            break;
        }
    }
    m_current = static_cast<std::int16_t>(found->GetNumber());
    return found;
}

// Works like FindByNumber, including the fall back to the last surface. If names differ only in
// ASCII case, the first in list order wins.
CSurfaceParams* CSurfaceParamsList::FindByName(const std::string& name)
{
    if (m_surfaces.empty()) return nullptr;
    CSurfaceParams* found = m_surfaces.back().get();
    for (const auto& s : m_surfaces) {
        if (EqualNoCase(s->GetName(), name)) {
            found = s.get();
            break;
        }
    }
    m_current = static_cast<std::int16_t>(found->GetNumber());
    return found;
}

// Reading by position also moves the current number, so a loop over the positions ends with the
// last one visited as current.
CSurfaceParams* CSurfaceParamsList::GetAt(int position)
{
    if (position < 0 || position >= GetCount()) throw std::invalid_argument("surface position");
    CSurfaceParams* s = m_surfaces[static_cast<std::size_t>(position)].get();
    m_current = static_cast<std::int16_t>(s->GetNumber());
    return s;
}

// One above the highest number in use; gaps are not filled, so 1, 2 and 5 give 6. An empty list
// gives 1. The answer 0 means the limit is reached and the user has been told.
int CSurfaceParamsList::NextNumber()
{
    int highest = 0;
    for (const auto& s : m_surfaces) highest = std::max(highest, static_cast<int>(s->GetNumber()));
    int next = highest + 1;
    if (next > kMaxSurfaces) {
        char text[256];
        std::snprintf(text, sizeof text, "can only have 99 surfaces\n contact %s", m_maker.c_str());
        platform::CurrentPrompt().Message(text);
        return 0;
    }
    return next;
}

// Not const because it gathers the flags of the surfaces into the list's own flag. Once set, that
// flag stays until the list's ClearModified or a restored snapshot resets it, even if the
// surface's own flag is cleared.
bool CSurfaceParamsList::IsModified()
{
    for (const auto& s : m_surfaces)
        if (s->IsModified()) m_modified = 1;
    return m_modified != 0;
}

void CSurfaceParamsList::ClearModified()
{
    m_modified = 0;
    for (const auto& s : m_surfaces) s->ClearModified();
}

// Writes the header, all surfaces, then four blocks that run through the surfaces again. For 3
// surfaces the blocks take 3, 3, 60 and 27 bytes. They must stay separate and in this order,
// because an older version simply ends after an earlier block.
std::vector<std::uint8_t> CSurfaceParamsList::Serialize() const
{
    platform::ArchiveWriter out;
    out.WriteInt16(kVersion);
    out.WriteInt16(static_cast<std::int16_t>(m_surfaces.size()));
    WriteZeros(out, kHeaderSize - 4);
    for (const auto& s : m_surfaces) WriteSurface(out, *s);
    for (const auto& s : m_surfaces) out.WriteByte(s->GetLocked() ? 1 : 0);
    for (const auto& s : m_surfaces) out.WriteByte(s->GetStoredFlag());
    for (const auto& s : m_surfaces) {
        out.WriteInt16(s->GetStoredSwitch() ? 1 : 0);
        out.WriteDouble(s->GetStoredFactor());
        out.WriteDouble(s->GetStoredValue());
        out.WriteInt16(s->GetStoredOption() ? 1 : 0);
    }
    for (const auto& s : m_surfaces) {
        out.WriteByte(s->GetBumpMapByte());
        out.WriteDouble(s->GetBumpScale());
    }
    return out.TakeData();
}

// Replaces the list. False means damage or an unexpected version, yet the surfaces completed
// before that point stay in the list for the caller to use. The surface being read when an error
// is thrown is dropped, because it is added only after ReadSurface returns.
bool CSurfaceParamsList::Deserialize(const std::vector<std::uint8_t>& bytes)
{
    DeleteAll();
    m_damaged = false;
    auto in = platform::ArchiveReader::View(bytes);
    try {
        if (in.Remaining() < kHeaderSize) throw platform::ArchiveError("header cut short", 0);
        int version = in.ReadInt16();
        // The number as stored is kept for the test at the end, since a newer version is lowered
        // to the newest known layout for reading.
        const int stored = version;
        int count = in.ReadInt16();
        in.Skip(kHeaderSize - 4);
        if (version > kVersion) version = kVersion;
        // Must come before the size test: a negative count converted to an unsigned size would be
        // huge.
        if (count < 0) count = 0;
        // 256 bytes is the least a surface can take, so this is a first bound only; 10 surfaces
        // need at least 2560 bytes. The lists within each surface are checked as they are read.
        if (static_cast<std::size_t>(count) * kRecordSize > in.Remaining())
            throw platform::ArchiveError("surface count beyond the stream", 2);
        for (int i = 0; i < count; ++i) {
            auto s = std::make_unique<CSurfaceParams>();
            ReadSurface(in, version, *s);
            m_surfaces.push_back(std::move(s));
        }
        // The blocks run in the order Serialize writes them, one complete pass for each. Joining
        // the loops would read the bytes of one block as those of another. Where the version lacks
        // a block, the fixed values are set without reading.
        for (auto& s : m_surfaces) {
            if (version >= 9) s->SetLocked(in.ReadByte());
        }
        for (auto& s : m_surfaces) s->SetStoredFlag(version >= 10 ? in.ReadByte() : 0);
        for (auto& s : m_surfaces) {
            if (version >= 12) {
                s->SetStoredSwitch(in.ReadInt16() != 0);
                s->SetStoredFactor(in.ReadDouble());
                s->SetStoredValue(in.ReadDouble());
                s->SetStoredOption(in.ReadInt16() != 0);
            } else {
                s->SetStoredSwitch(false);
                s->SetStoredFactor(50);
                s->SetStoredValue(20);
                s->SetStoredOption(false);
            }
        }
        for (auto& s : m_surfaces) {
            if (version >= 13) {
                s->SetBumpMap(in.ReadByte());
                s->SetBumpScale(in.ReadDouble());
            } else {
                s->SetBumpMap(0);
                s->SetBumpScale(10);
            }
        }
        // A version no writer writes, a newer one, or bytes after the last
        // field: what was read is used, the stream is kept.
        if (stored < 1 || stored > kVersion || !in.AtEnd()) {
            m_damaged = true;
            return false;
        }
    } catch (const platform::ArchiveError&) {
        m_damaged = true;
        return false;
    }
    return true;
}

// Leaves at least one surface in the list in every case. A missing stream counts as a change, so
// the next Write creates it; a damaged stream does not, so it is not overwritten merely by being
// opened.
void CSurfaceParamsList::Read(const CPointDatabase* points)
{
    m_modified = 0;
    m_changed = 1;
    m_damaged = false;
    auto oneNatural = [&]() {
        auto s = std::make_unique<CSurfaceParams>();
        if (points) {
            s->Setup(kSurfaceNatural, 1, *points, true);
        } else {
            CPointDatabase none;
            s->Setup(kSurfaceNatural, 1, none, true);
        }
        // Added without marking, so that each of the two callers below decides for itself whether
        // the list counts as modified.
        Add(std::move(s), true);
    };

    platform::Opened<platform::Stream> stream;
    if (m_pStorage) stream = m_pStorage->OpenStream(kStreamName);
    if (!stream) {
        DeleteAll();
        m_modified = 1;
        oneNatural();
        return;
    }
    std::vector<std::uint8_t> bytes(stream->Size());
    // Cut to the number of bytes actually read, so a short read shows up in Deserialize as missing
    // data and not as zeros.
    bytes.resize(stream->Read(bytes.data(), bytes.size()));
    stream.handle.reset();

    if (!Deserialize(bytes)) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "The stream %s of this job is damaged.\n%d surface(s) could be read; the "
                      "stream is left as it is until the surfaces are changed.",
                      kStreamName, GetCount());
        platform::CurrentPrompt().Message(text);
    }
    // The rest of the program works on at least one surface.
    if (m_surfaces.empty()) oneNatural();
    // Loading went through setters that mark the surfaces. Without this, each job opened would
    // look changed, and a damaged stream would be replaced at the next Write.
    ClearModified();
}

// Answers true when there is nothing to write as well as after a successful write. Without a job,
// a modified list gives a message and false.
bool CSurfaceParamsList::Write()
{
    if (!IsModified()) return true;
    char text[256];
    platform::Opened<platform::Stream> stream;
    if (m_pStorage) stream = m_pStorage->CreateStream(kStreamName);
    if (!stream) {
        std::snprintf(text, sizeof text, "Failed to open %s", kStreamName);
        platform::CurrentPrompt().Message(text);
        return false;
    }
    std::vector<std::uint8_t> bytes = Serialize();
    if (stream->Write(bytes.data(), bytes.size()) != platform::StorageError::None) {
        std::snprintf(text, sizeof text, "Failed to write %s", kStreamName);
        platform::CurrentPrompt().Message(text);
        return false;
    }
    return true;
}

// Pairs the address of each surface, used to recognise it later, with an independent copy of its
// values. The surfaces themselves remain owned by the list.
CSurfaceParamsList::Snapshot CSurfaceParamsList::TakeSnapshot() const
{
    Snapshot snapshot;
    for (const auto& s : m_surfaces) snapshot.surfaces.emplace_back(s.get(), s->Clone());
    snapshot.current = m_current;
    snapshot.changed = m_changed;
    snapshot.modified = m_modified;
    return snapshot;
}

// Brings back the surfaces, their order and the flags of the snapshot, which is used up. A surface
// still in the list gets its old values in place, so pointers to it held elsewhere stay valid. One
// removed since is replaced by its copy at a new address.
void CSurfaceParamsList::RestoreSnapshot(Snapshot snapshot)
{
    std::vector<std::unique_ptr<CSurfaceParams>> restored;
    for (auto& entry : snapshot.surfaces) {
        // Not a structured binding: lambdas may capture those only from clang 16 on.
        const CSurfaceParams* original = entry.first;
        std::unique_ptr<CSurfaceParams>& copy = entry.second;
        auto it = std::find_if(m_surfaces.begin(), m_surfaces.end(),
                               [original](const auto& s) { return s.get() == original; });
        if (it != m_surfaces.end() && *it) {
            (*it)->CopyFrom(*copy);
            // Leaves a null entry in the old list, which is why the search result is also tested
            // for null.
            restored.push_back(std::move(*it));
        } else {
            restored.push_back(std::move(copy));
        }
    }
    // Surfaces added after the snapshot were not moved across, so they are destroyed here and
    // pointers to them become invalid.
    m_surfaces = std::move(restored);
    m_current = snapshot.current;
    m_changed = snapshot.changed;
    m_modified = snapshot.modified;
}
