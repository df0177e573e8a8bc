/*
 * Turns a job's plot settings into a byte stream and back, and supplies the values used when no
 * usable stream exists. One template, Exchange, walks the members in stream order; given a Reader
 * it fills them, given a Writer it stores them, so both directions share one layout. Loading runs
 * from LoadFromJob through Load to the reading Serialize, which checks tag and version before
 * Exchange and falls back to SetDefaults. Storing runs from Store through the writing Serialize.
 * The default origin must be taken before loading, because SetDefaults builds on it.
 */
#include "planview/PlotControlParams.h"

#include <algorithm>
#include <utility>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "platform/Archive.h"
#include "platform/Storage.h"

namespace planview {

namespace {

constexpr const char* kTag = "VERSION";
// Stands in both x and y of a label grid that has no position; SetDefaults puts it into all ten
// grids.
constexpr double kNotPlaced = -1e15;

// Packs red into the lowest byte, then green, then blue. Rgb(128, 128, 0) gives 0x80 + 0x8000 =
// 0x008080. The parts are not masked, so each must lie in 0 to 255 or it spills into the next
// colour.
constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

// The index is what identifies a kind, since the last four names are equal. PointLabelHasDecimals
// and the kDecimals table in SetDefaults count on the same positions.
constexpr const char* kPointLabelNames[10] = {"pt",   "height", "code",  "chainage", "offset",
                                              "desc", "dsnht",  "dsnht", "dsnht",    "dsnht"};
constexpr const char* kAnnotationNames[6] = {"STR_ID", "AREA", "BEAR", "DIST", "ANGLES", "HAO"};
constexpr const char* kContourLayers[7] = {"MAJORPOS", "MAJORNEG", "MAJANN", "MINORPOS",
                                           "MINORNEG", "MINANN",   "TRIANG"};

// A list is read with its count as a signed 16-bit word; a negative count
// reads no element, as a loop up to it would.
class Reader {
public:
    Reader(platform::ArchiveReader& ar, std::int32_t version) : m_ar(ar), m_version(version) {}

    void Int(std::int32_t& v, std::int32_t since = 0, std::int32_t older = 0)
    {
        v = Holds(since) ? m_ar.ReadInt32() : older;
    }
    void UInt(std::uint32_t& v, std::int32_t since = 0, std::uint32_t older = 0)
    {
        v = Holds(since) ? m_ar.ReadUInt32() : older;
    }
    void Word(std::uint16_t& v) { v = m_ar.ReadUInt16(); }
    void Double(double& v, std::int32_t since = 0, double older = 0.0)
    {
        v = Holds(since) ? m_ar.ReadDouble() : older;
    }
    void String(std::string& v, std::int32_t since = 0, const char* older = "")
    {
        if (Holds(since))
            v = m_ar.ReadString();
        else
            v = older;
    }
    // Steps over a double that no member keeps, so that the items behind it are read from the
    // right place.
    void Spare() { (void)m_ar.ReadDouble(); }
    // Appends to the list without emptying it. The result is right because the reading Serialize
    // hands over a freshly made object whose lists are empty.
    void PointRanges(std::vector<PlotPointRange>& list)
    {
        const int n = m_ar.ReadInt16();
        for (int i = 0; i < n; ++i) {
            PlotPointRange e;
            e.first = m_ar.ReadUInt32();
            e.last = m_ar.ReadUInt32();
            e.flag = m_ar.ReadInt32();
            list.push_back(std::move(e));
        }
    }
    void CodeRanges(std::vector<PlotCodeRange>& list)
    {
        const int n = m_ar.ReadInt16();
        for (int i = 0; i < n; ++i) {
            PlotCodeRange e;
            e.first = m_ar.ReadString();
            e.last = m_ar.ReadString();
            e.flag = m_ar.ReadInt32();
            list.push_back(std::move(e));
        }
    }
    void NamedEntries(std::vector<PlotNamedEntry>& list)
    {
        const int n = m_ar.ReadInt16();
        for (int i = 0; i < n; ++i) {
            PlotNamedEntry e;
            e.name = m_ar.ReadString();
            e.flag = m_ar.ReadInt32();
            list.push_back(std::move(e));
        }
    }
    // The zero behind the three lists shows that their counts and elements were read in step. Any
    // other value means the position has slipped, and the exception makes the reading Serialize
    // answer Damaged. The position is taken before the read so that the error points at the start
    // of the mark.
    void EndMark()
    {
        const std::size_t at = m_ar.Position();
        if (m_ar.ReadInt32() != 0) throw platform::ArchiveError("bad end mark of the lists", at);
    }

private:
    bool Holds(std::int32_t since) const { return m_version >= since; }
    platform::ArchiveReader& m_ar;
    std::int32_t m_version;
};

// Counts go out as words and are read back as signed 16-bit values: a list
// is never written longer than that reads.
constexpr std::size_t kMostElements = 32767;

// Has the same method names and parameters as Reader, so Exchange compiles with either. The
// version and older-value arguments are ignored, because storing produces the newest form, which
// holds all items.
class Writer {
public:
    explicit Writer(platform::ArchiveWriter& ar) : m_ar(ar) {}

    void Int(std::int32_t& v, std::int32_t = 0, std::int32_t = 0) { m_ar.WriteInt32(v); }
    void UInt(std::uint32_t& v, std::int32_t = 0, std::uint32_t = 0) { m_ar.WriteUInt32(v); }
    void Word(std::uint16_t& v) { m_ar.WriteUInt16(v); }
    void Double(double& v, std::int32_t = 0, double = 0.0) { m_ar.WriteDouble(v); }
    void String(std::string& v, std::int32_t = 0, const char* = "") { m_ar.WriteString(v); }
    // Keeps the place of the unused double. Whatever number a loaded stream had there is dropped
    // by the reader and becomes 0.0 here.
    void Spare() { m_ar.WriteDouble(0.0); }
    void PointRanges(std::vector<PlotPointRange>& list)
    {
        // The same capped n serves as the count and as the loop's limit, so the two agree. With
        // 40000 ranges, 32767 is written as the count, followed by the first 32767 ranges.
        const std::size_t n = std::min(list.size(), kMostElements);
        m_ar.WriteUInt16(static_cast<std::uint16_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            const auto& e = list[i];
            m_ar.WriteUInt32(e.first);
            m_ar.WriteUInt32(e.last);
            m_ar.WriteInt32(e.flag);
        }
    }
    void CodeRanges(std::vector<PlotCodeRange>& list)
    {
        const std::size_t n = std::min(list.size(), kMostElements);
        m_ar.WriteUInt16(static_cast<std::uint16_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            const auto& e = list[i];
            m_ar.WriteString(e.first);
            m_ar.WriteString(e.last);
            m_ar.WriteInt32(e.flag);
        }
    }
    void NamedEntries(std::vector<PlotNamedEntry>& list)
    {
        const std::size_t n = std::min(list.size(), kMostElements);
        m_ar.WriteUInt16(static_cast<std::uint16_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            const auto& e = list[i];
            m_ar.WriteString(e.name);
            m_ar.WriteInt32(e.flag);
        }
    }
    void EndMark() { m_ar.WriteInt32(0); }

private:
    platform::ArchiveWriter& m_ar;
};

}  // namespace

// Exchange asks this in both directions, so the answer is part of the stream's layout: changing it
// for one index would shift all that follows that label in streams already stored.
bool PointLabelHasDecimals(int index)
{
    // "pt", "code" and "desc" are texts.
    return index != 0 && index != 2 && index != 5;
}

// Everything after the tag and the version, in the stream's order. An item
// held only by newer versions names the version that brought it and what an
// older stream leaves in it.
template <class Io>
void CPlotControlParams::Exchange(Io& io)
{
    // The order and type of these calls are the file format. Swapping two lines, or inserting one
    // without a since version, makes existing streams read wrongly from that point on. A new item
    // needs a since number above the present kPlotControlVersion, and that constant raised to
    // match.
    io.Int(m_settingsFlag);
    io.String(m_title);
    io.Double(m_bearing);
    io.Double(m_originX);
    io.Double(m_originY);
    io.UInt(m_scale);
    io.Double(m_offsetX);
    io.Double(m_offsetY);
    io.Double(m_sheetWidth);
    io.Double(m_sheetHeight);
    io.Int(m_plotOption13, 32, 0);
    io.Int(m_plotOption14);
    // The three factors came in two steps: a version 35 stream holds just the first, and the other
    // two become 1.0.
    io.Double(m_plotFactors[0], 35, 1.0);
    io.Double(m_plotFactors[1], 36, 1.0);
    io.Double(m_plotFactors[2], 36, 1.0);
    io.Int(m_cadBackgroundColour, 37, 1);
    io.Int(m_cadVersion, 37, 1);
    io.Int(m_plotOption20, 39, 0);
    io.Int(m_plotOption21);
    io.String(m_plotText);

    io.Int(m_coordGridOptions[0]);
    io.Int(m_coordGridOptions[1]);
    io.Double(m_coordGridValue1);
    io.Int(m_coordGridOption3);
    io.Double(m_coordGridValue2);
    io.UInt(m_coordGridColour);
    io.Int(m_coordGridFlags[0]);
    io.Int(m_coordGridFlags[1]);
    io.String(m_coordGridLayer);
    io.UInt(m_coordGridTextColour);
    io.String(m_coordGridFont);
    io.Double(m_coordGridTextSize);
    io.String(m_coordGridTextLayer);

    for (auto& v : m_contourOptions) io.Int(v);
    for (auto& v : m_contourColours) io.UInt(v);
    for (auto& v : m_contourFlags) io.Word(v);
    io.Int(m_contourOption);
    io.Double(m_contourValue);
    io.Double(m_contourTextSizes[0]);
    io.Double(m_contourTextSizes[1]);
    io.Int(m_contourFlag);
    for (auto& v : m_contourLayers) io.String(v);
    io.Int(m_displayStrings);
    io.Int(m_plotOption68, 38, 0);

    // The annotations are stored by column: six flags, then six colours, then six pairs of font
    // and text, and so on. Merging these loops into one per annotation would change the layout.
    for (auto& a : m_annotations) io.Int(a.flag);
    for (auto& a : m_annotations) io.UInt(a.colour);
    for (auto& a : m_annotations) {
        io.String(a.font);
        io.String(a.text);
    }
    for (auto& a : m_annotations) io.Double(a.size);
    for (auto& a : m_annotations) io.Double(a.textHeight, 30, 3.5);
    for (auto& a : m_annotations) io.String(a.name);
    // The first five precisions are in all accepted versions, the sixth only since 33. A version
    // 32 stream therefore goes straight on to the annotation values and leaves 3.5 in the sixth.
    for (int i = 0; i < 5; ++i) io.Double(m_annotations[i].precision);
    io.Double(m_annotations[5].precision, 33, 3.5);
    for (auto& v : m_annotationValues) io.Double(v);

    io.Int(m_pointSymbolOption, 34, 0);
    io.Int(m_pointSymbolFlags[0]);
    io.Int(m_pointSymbolFlags[1]);
    io.UInt(m_pointSymbolColour);
    io.Double(m_pointSymbolSize);
    io.String(m_pointSymbolLayer);
    io.Int(m_selectionMode);
    io.PointRanges(m_pointRanges);
    io.CodeRanges(m_codeRanges);
    io.NamedEntries(m_namedEntries);
    io.EndMark();

    io.Int(m_pointLabelOption);
    // Unlike the annotations, each label style is stored as one complete record before the next
    // begins.
    for (int i = 0; i < 10; ++i) {
        PlotPointLabelStyle& s = m_pointLabels[i];
        io.Int(s.flag);
        io.UInt(s.colour);
        io.String(s.font);
        io.Double(s.values[0]);
        io.Double(s.values[1], 30, 3.5);
        io.Double(s.values[2]);
        io.Double(s.values[3]);
        io.Double(s.values[4]);
        io.String(s.name);
        // The three text kinds have no decimals in the stream. After a load theirs stay at the 0
        // of the fresh object, which is also what SetDefaults gives them.
        if (PointLabelHasDecimals(i)) io.Int(s.decimals);
    }

    io.Int(m_labelGridsFlag);
    for (auto& g : m_labelGrids) {
        io.Double(g.x);
        io.Double(g.y);
        io.Double(g.bearing);
        io.String(g.spacing1);
        io.String(g.firstLabel1);
        io.Int(g.option1);
        io.UInt(g.colour1);
        io.Int(g.flag1);
        // Two unused doubles lie between the first axis and value2.
        io.Spare();
        io.Spare();
        io.Double(g.value2);
        io.String(g.spacing2);
        io.String(g.firstLabel2);
        io.Int(g.option2);
        io.UInt(g.colour2);
        io.Int(g.flag2);
    }

    io.Int(m_sheetOptions[0]);
    io.Int(m_sheetOptions[1]);
    io.Double(m_sheetValues[0]);
    io.Double(m_sheetValues[1]);
    for (auto& v : m_sheetFactors) io.Double(v);
    io.String(m_pointFilePath);
    io.String(m_pointFilePathCopy);
    for (auto& v : m_sheetOptions2) io.Int(v);
    io.Int(m_sheetFlag);
    io.Word(m_sheetWord);
    // These last five items came together in version 31. A version 30 stream ends with
    // m_sheetWord, and the values filled in here equal those of SetDefaults.
    io.Int(m_gridTextFlag, 31, 1);
    io.UInt(m_gridTextColour, 31, 0);
    io.String(m_gridTextFont, 31, "arial");
    io.Int(m_gridTextSize, 31, 10);
    io.String(m_gridTextLayer, 31, "grid");
}

// Points and document are kept as plain pointers and not owned, so they must outlive this object.
// Either may be null. The origin is taken first because loading may end in SetDefaults, which uses
// it. How the load ended is not reported from here; the object then holds either the stream's
// values or the defaults.
CPlotControlParams::CPlotControlParams(const std::string& drive, const std::string& folder,
                                       const std::string& jobName, const CPointDatabase* points,
                                       CBrantlowDoc* doc)
    : m_drive(drive), m_folder(folder), m_jobName(jobName), m_points(points), m_doc(doc)
{
    TakeDefaultOrigin();
    LoadFromJob();
}

// The lower left corner of the points' extents, or 0, 0 without a point database.
void CPlotControlParams::TakeDefaultOrigin()
{
    m_defaultOriginX = m_points ? m_points->GetMinX() : 0.0;
    m_defaultOriginY = m_points ? m_points->GetMinY() : 0.0;
}

// A null document, a document without job storage and a job without the stream all end the same
// way, with defaults and NoStream.
CPlotControlParams::LoadResult CPlotControlParams::LoadFromJob()
{
    platform::Storage* job = m_doc ? m_doc->GetJobStorage() : nullptr;
    auto stream = job ? job->OpenStream(kPlotControlStream) : platform::Opened<platform::Stream>{};
    if (!stream) {
        SetDefaults();
        return LoadResult::NoStream;
    }
    // Only read: a job opened read-only reads its settings as well.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    // The buffer is cut to the number of bytes really delivered. Without that, a short read would
    // leave zeros at the end that the parser would take for stored values.
    const std::size_t got = bytes.empty() ? 0 : stream->Read(bytes.data(), bytes.size());
    bytes.resize(got);
    return Load(bytes);
}

CPlotControlParams::LoadResult CPlotControlParams::Load(std::span<const std::uint8_t> bytes)
{
    platform::ArchiveReader ar = platform::ArchiveReader::View(bytes);
    return Serialize(ar);
}

CPlotControlParams::LoadResult CPlotControlParams::Serialize(platform::ArchiveReader& ar)
{
    // The stream is read into a fresh object of the same job and taken over
    // only when it was read whole; otherwise this object gets the defaults.
    CPlotControlParams parsed;
    // The move at the end replaces all members, including those that are not in the stream.
    // Without these copies a successful load would lose the job's path parts, its pointers and the
    // default origin.
    parsed.m_drive = m_drive;
    parsed.m_folder = m_folder;
    parsed.m_jobName = m_jobName;
    parsed.m_points = m_points;
    parsed.m_doc = m_doc;
    parsed.m_defaultOriginX = m_defaultOriginX;
    parsed.m_defaultOriginY = m_defaultOriginY;
    LoadResult result = LoadResult::Read;
    try {
        parsed.m_tag = ar.ReadString();
        // The tag is checked before anything else is read, so a foreign stream is Refused rather
        // than parsed as settings.
        if (parsed.m_tag != kTag) {
            result = LoadResult::Refused;
        } else {
            parsed.m_version = ar.ReadInt32();
            // Version 28 is refused and 29 is the oldest accepted. There is no upper limit: for
            // version 41 all since checks pass, the known items are read and bytes behind them are
            // left unread, which works as long as newer versions only append.
            if (parsed.m_version < kPlotControlOldestVersion) {
                result = LoadResult::Refused;
            } else {
                // A newer version is read as the newest this program knows.
                Reader reader(ar, parsed.m_version);
                parsed.Exchange(reader);
            }
        }
    } catch (const platform::ArchiveError&) {
        // Only archive errors are turned into a result; other exceptions pass to the caller, with
        // this object still unchanged.
        result = LoadResult::Damaged;
    }
    if (result == LoadResult::Read) {
        *this = std::move(parsed);
    } else {
        SetDefaults();
    }
    return result;
}

void CPlotControlParams::Serialize(platform::ArchiveWriter& ar) const
{
    // Exchange takes its members by reference for both directions; storing
    // leaves them as they are.
    CPlotControlParams copy = *this;
    // Set on the copy because the object may still carry the older version it was loaded with,
    // while the items that follow are written in the newest form.
    copy.m_tag = kTag;
    copy.m_version = kPlotControlVersion;
    ar.WriteString(copy.m_tag);
    ar.WriteInt32(copy.m_version);
    Writer writer(ar);
    copy.Exchange(writer);
}

std::vector<std::uint8_t> CPlotControlParams::Store() const
{
    platform::ArchiveWriter ar;
    Serialize(ar);
    return ar.TakeData();
}

void CPlotControlParams::SetDefaults()
{
    // If either coordinate is above 1e10, both are asked for again, so that points which have
    // arrived since can supply a usable origin. Smaller values stay as first taken, even if the
    // points' extents have changed.
    if (m_defaultOriginX > 1e10 || m_defaultOriginY > 1e10) TakeDefaultOrigin();

    m_tag = kTag;
    m_version = kPlotControlVersion;
    m_settingsFlag = 1;
    m_title = "untitled";
    m_bearing = 90.0;
    m_originX = m_defaultOriginX;
    m_originY = m_defaultOriginY;
    m_scale = 1000;
    m_offsetX = m_offsetY = 0.0;
    m_sheetWidth = 800.0;
    m_sheetHeight = 500.0;
    m_plotOption13 = m_plotOption14 = 0;
    m_plotFactors = {1.0, 1.0, 1.0};
    m_cadBackgroundColour = 1;
    m_cadVersion = 1;
    m_plotOption20 = m_plotOption21 = 0;
    m_plotText.clear();

    m_coordGridOptions = {0, 0};
    m_coordGridValue1 = 10.0;
    m_coordGridOption3 = 0;
    m_coordGridValue2 = 5.0;
    m_coordGridColour = 0;
    m_coordGridFlags = {1, 1};
    m_coordGridLayer = "grid";
    m_coordGridTextColour = 0;
    m_coordGridFont = "arial";
    m_coordGridTextSize = 12.0;
    m_coordGridTextLayer = "grid";

    m_contourOptions = {0, 0, 0, 0};
    m_contourColours = {Rgb(128, 0, 128), Rgb(255, 0, 0), Rgb(0, 0, 0),    Rgb(0, 0, 128),
                        Rgb(0, 128, 0),   Rgb(0, 0, 0),   Rgb(128, 128, 0)};
    m_contourFlags.fill(1);
    m_contourOption = 0;
    m_contourValue = 0.4;
    m_contourTextSizes = {12.0, 12.0};
    m_contourFlag = 1;
    for (int i = 0; i < 7; ++i) m_contourLayers[i] = kContourLayers[i];
    m_displayStrings = 1;
    m_plotOption68 = 0;

    // In the order of kAnnotationNames, so "BEAR" at index 2 gets 0.001 and "DIST" at index 3 gets
    // 0.0001.
    constexpr double kPrecisions[6] = {0.001, 0.0001, 0.001, 0.0001, 0.001, 0.0};
    for (int i = 0; i < 6; ++i) {
        PlotAnnotation& a = m_annotations[i];
        a.flag = 0;
        a.colour = Rgb(128, 128, 0);
        a.font = "arial";
        a.text.clear();
        a.size = 12.0;
        a.textHeight = 3.5;
        a.name = kAnnotationNames[i];
        a.precision = kPrecisions[i];
    }
    m_annotationValues = {140.0, 140.0, 140.0, 140.0};

    m_pointSymbolOption = 0;
    m_pointSymbolFlags = {1, 1};
    m_pointSymbolColour = Rgb(255, 0, 0);
    m_pointSymbolSize = 2.5;
    m_pointSymbolLayer = "PTS";
    m_selectionMode = 1;

    // One range of each kind over the job's points. Emptied first, so that
    // defaults set again never pile up ranges.
    m_pointRanges.clear();
    m_codeRanges.clear();
    m_namedEntries.clear();
    // Without a point database there is still one range, 0 to 0, and one code range with empty
    // ends. Named entries have no default and stay empty.
    const std::int32_t lowest = m_points ? m_points->GetLowestNumber() : 0;
    const std::int32_t highest = m_points ? m_points->GetHighestNumber() : 0;
    AddPointRange(static_cast<std::uint32_t>(lowest), static_cast<std::uint32_t>(highest), 1);
    AddCodeRange(m_points ? m_points->GetFirstCode() : std::string(),
                 m_points ? m_points->GetLastCode() : std::string(), 1);

    m_pointLabelOption = 0;
    constexpr std::int32_t kDecimals[10] = {0, 2, 0, 3, 3, 0, 2, 2, 2, 2};
    for (int i = 0; i < 10; ++i) {
        PlotPointLabelStyle& s = m_pointLabels[i];
        // Only the first kind, "pt", starts with its flag set.
        s.flag = i == 0 ? 1 : 0;
        s.colour = 0;
        s.font = "arial";
        s.values = {12.0, 3.5, 2.0, 0.0, 0.0};
        s.name = kPointLabelNames[i];
        s.decimals = kDecimals[i];
    }

    m_labelGridsFlag = 1;
    for (auto& g : m_labelGrids) {
        // Clears the whole record first, so that the options, colours and value2, which are not
        // set below, return to zero when defaults replace earlier settings.
        g = PlotLabelGrid{};
        g.x = g.y = kNotPlaced;
        g.bearing = 90.0;
        g.spacing1 = "10.0";
        g.firstLabel1 = "A";
        g.flag1 = 1;
        g.spacing2 = "10.0";
        g.firstLabel2 = "1";
        g.flag2 = 1;
    }

    m_sheetOptions = {0, 0};
    m_sheetValues = {10.0, 10.0};
    m_sheetFactors = {1.0, 1.0, 1.0};
    // The parts are joined without separators, so the folder must bring its own. Drive "C:",
    // folder "\jobs\" and job "A1" give "C:\jobs\db.A1".
    m_pointFilePath = m_drive + m_folder + "db." + m_jobName;
    m_pointFilePathCopy = m_pointFilePath;
    m_sheetOptions2 = {1, 1000, 1, 1000};
    m_sheetFlag = 1;
    m_sheetWord = 0;
    m_gridTextFlag = 1;
    m_gridTextColour = 0;
    m_gridTextFont = "arial";
    m_gridTextSize = 10;
    m_gridTextLayer = "grid";
}

// Appends without looking for duplicates, overlaps or first above last. The list may grow past
// what the stream can hold; the Writer then stores only its first part.
void CPlotControlParams::AddPointRange(std::uint32_t first, std::uint32_t last, std::int32_t flag)
{
    m_pointRanges.push_back({first, last, flag});
}

void CPlotControlParams::AddCodeRange(const std::string& first, const std::string& last,
                                      std::int32_t flag)
{
    m_codeRanges.push_back({first, last, flag});
}

void CPlotControlParams::AddNamedEntry(const std::string& name, std::int32_t flag)
{
    m_namedEntries.push_back({name, flag});
}

}  // namespace planview
