/*
 * Holds a job's layers as an ordered list in which the position matters: a point stores the
 * position of its layer, so whatever reorders the list must renumber the points too. Loading
 * prefers the full records of "layers_new", falls back on the shorter heads of "layers", and then
 * merges layers of equal name when the full records were used. Damage found while reading is kept
 * in one flag per stream, and saving consults these flags before it replaces a stream. Lookups by
 * name share a one-entry memory of the last name and position, which is cleared when positions
 * change.
 */
#include "core/LayerTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "core/PointDatabase.h"
#include "platform/Archive.h"
#include "platform/Cp1252.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace {

// The stored name field: 32 characters and a closing zero byte.
constexpr std::size_t kNameBytes = 33;
constexpr std::size_t kNameMaxChars = 32;
constexpr std::size_t kLegacyTextBytes = 9;
// Doubles as a marker: MergeLayers drops a layer of this name and sends its points to layer 0.
const char* const kDeleteLayer = "DELETE LAYER";

// Label slots stored in block A, in stream order; slot 2 lives in block B.
constexpr int kBlockASlots[] = {0, 1, 3, 4, 5, 6};
// There is no label value for slot 6, so this list ends at 5; value 2 is stored in block B.
constexpr int kBlockAValues[] = {0, 1, 3, 4, 5};

// The cast to unsigned char is needed because toupper is undefined for negative char values, which
// bytes of non-ASCII text can be.
std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Compares byte by byte. In the default C locale only ASCII letters fold, so the bytes of other
// UTF-8 characters must match exactly.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string Trim(const std::string& s)
{
    const char* ws = " \t\r\n\v\f";
    const auto first = s.find_first_not_of(ws);
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(ws);
    return s.substr(first, last - first + 1);
}

// A name as the table stores it: at most 32 Windows-1252 characters.
std::string CutName(const std::string& utf8)
{
    // The cut is made in Windows-1252, where a character is one byte, so it cannot split a
    // character as a cut in UTF-8 could. Forty letters é are 80 bytes in UTF-8 and 40 here, and
    // come back as 32 whole letters.
    std::string cp = platform::Utf8ToCp1252(utf8);
    if (cp.size() > kNameMaxChars) cp.resize(kNameMaxChars);
    return platform::Cp1252ToUtf8(cp);
}

// Maps the 16-bit colour code of the raw form to a colour value. A code outside 1 to 8, 0
// included, gives 0x404080, so an unknown code does not stop the reading.
std::uint32_t RawColour(std::uint16_t code)
{
    switch (code) {
    case 1:
        return 0x000000;
    case 2:
        return 0xFF0000;
    case 3:
        return 0x00FF00;
    case 4:
        return 0xFFFF00;
    case 5:
        return 0x0000FF;
    case 6:
        return 0xFF00FF;
    case 7:
        return 0x00FFFF;
    case 8:
        return 0x0000FF;
    default:
        return 0x404080;
    }
}

// Makes a placeholder name and advances the caller's counter, so repeated calls give different
// names: from 1 they are blank1, blank2 and so on. The width in the format is a minimum, so 10
// gives blank10.
std::string BlankName(int& counter)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "blank%1d", counter++);
    return buf;
}

// The forms differ only in the colour field. Current holds 32 bits; Version1 holds two bytes that
// are skipped, and the colour becomes 255; Raw holds a 16-bit code for RawColour. Each case must
// consume exactly its own field, or the fields after it are read from the wrong place.
enum class HeadForm { Current, Version1, Raw };

// The fixed-width head; the layer number has been read by the caller.
void ReadHeadAfterNumber(platform::ArchiveReader& ar, LayerRecord& r, HeadForm form)
{
    char name[kNameBytes];
    ar.ReadBytes(name, kNameBytes);
    // strnlen stops at the end of the field, so a name that fills all 33 bytes without a zero is
    // still read within the buffer.
    r.name = platform::Cp1252ToUtf8(std::string(name, strnlen(name, kNameBytes)));
    r.legacyWord1 = ar.ReadInt16();
    switch (form) {
    case HeadForm::Current:
        r.colour = ar.ReadUInt32();
        break;
    case HeadForm::Version1:
        ar.Skip(2);
        r.colour = 255;
        break;
    case HeadForm::Raw:
        r.colour = RawColour(ar.ReadUInt16());
        break;
    }
    r.legacyWord2 = ar.ReadInt16();
    r.lockWord = ar.ReadInt16();
    r.legacyWord3 = ar.ReadInt16();
    ar.ReadBytes(r.legacyText1.data(), kLegacyTextBytes);
    ar.ReadBytes(r.legacyText2.data(), kLegacyTextBytes);
    r.legacyNumber = ar.ReadInt32();
}

void WriteHead(platform::ArchiveWriter& ar, const LayerRecord& r)
{
    ar.WriteUInt16(r.layerNumber);
    std::string name = platform::Utf8ToCp1252(r.name);
    // Cut to 32 bytes first, then padded with zeros to 33, so the field has a fixed size and its
    // last byte is zero. "ROAD" is written as 4 letters and 29 zeros.
    name.resize(kNameBytes - 1 < name.size() ? kNameBytes - 1 : name.size());
    name.resize(kNameBytes, '\0');
    ar.WriteBytes(name.data(), kNameBytes);
    ar.WriteInt16(r.legacyWord1);
    ar.WriteUInt32(r.colour);
    ar.WriteInt16(r.legacyWord2);
    ar.WriteInt16(r.lockWord);
    ar.WriteInt16(r.legacyWord3);
    ar.WriteBytes(r.legacyText1.data(), kLegacyTextBytes);
    ar.WriteBytes(r.legacyText2.data(), kLegacyTextBytes);
    ar.WriteInt32(r.legacyNumber);
}

// Block A after the head. The second version-4 layout holds reserved
// number 4 after label value 5.
void ReadBlockARest(platform::ArchiveReader& ar, LayerRecord& r, bool reserved4Inside)
{
    r.linetypeName = ar.ReadString();
    r.lineWidth = ar.ReadInt32();
    r.surfaces = ar.ReadString();
    r.fill = ar.ReadInt32();
    r.fillColour = ar.ReadUInt32();
    r.reservedNumber1 = ar.ReadInt32();
    r.reservedText1 = ar.ReadString();
    r.reservedNumber2 = ar.ReadInt32();
    r.reservedNumber3 = ar.ReadInt32();
    for (int s : kBlockASlots) r.labelSwitches[s] = ar.ReadInt32();
    for (int s : kBlockASlots) r.labelColours[s] = ar.ReadUInt32();
    for (int s : kBlockASlots) r.labelFonts[s] = ar.ReadString();
    for (int s : kBlockASlots) r.labelTexts[s] = ar.ReadString();
    for (int s : kBlockASlots) r.labelHeights[s] = ar.ReadDouble();
    r.labelMode = ar.ReadInt32();
    for (int s : kBlockASlots) r.labelNames[s] = ar.ReadString();
    for (int v : kBlockAValues) r.labelValues[v] = ar.ReadDouble();
    // In the usual layout the number stands after the blocks A of all layers; it is 0 here until
    // LoadLayersNew reads it from there.
    r.reservedNumber4 = reserved4Inside ? ar.ReadInt32() : 0;
    r.reservedValue1 = ar.ReadDouble();
    r.reservedNumber5 = ar.ReadInt32();
    r.reservedNumber6 = ar.ReadInt32();
    r.reservedValue2 = ar.ReadDouble();
    r.reservedValue3 = ar.ReadDouble();
    r.reservedText2 = ar.ReadString();
}

// The order of the fields must stay that of ReadHeadAfterNumber and ReadBlockARest, since the
// stream carries no field names. Reserved number 4 is left out here because SaveLayersNewBytes
// writes it in a run of its own.
void WriteBlockA(platform::ArchiveWriter& ar, const LayerRecord& r)
{
    WriteHead(ar, r);
    ar.WriteString(r.linetypeName);
    ar.WriteInt32(r.lineWidth);
    ar.WriteString(r.surfaces);
    ar.WriteInt32(r.fill);
    ar.WriteUInt32(r.fillColour);
    ar.WriteInt32(r.reservedNumber1);
    ar.WriteString(r.reservedText1);
    ar.WriteInt32(r.reservedNumber2);
    ar.WriteInt32(r.reservedNumber3);
    for (int s : kBlockASlots) ar.WriteInt32(r.labelSwitches[s]);
    for (int s : kBlockASlots) ar.WriteUInt32(r.labelColours[s]);
    for (int s : kBlockASlots) ar.WriteString(r.labelFonts[s]);
    for (int s : kBlockASlots) ar.WriteString(r.labelTexts[s]);
    for (int s : kBlockASlots) ar.WriteDouble(r.labelHeights[s]);
    ar.WriteInt32(r.labelMode);
    for (int s : kBlockASlots) ar.WriteString(r.labelNames[s]);
    for (int v : kBlockAValues) ar.WriteDouble(r.labelValues[v]);
    ar.WriteDouble(r.reservedValue1);
    ar.WriteInt32(r.reservedNumber5);
    ar.WriteInt32(r.reservedNumber6);
    ar.WriteDouble(r.reservedValue2);
    ar.WriteDouble(r.reservedValue3);
    ar.WriteString(r.reservedText2);
}

// Holds the slot 2 label fields of one layer while they are read. If the data ends halfway,
// ReadBlockB throws before anything is copied, and the layer keeps its earlier slot 2 values as a
// whole.
struct BlockB {
    std::int32_t labelSwitch = 0;
    std::uint32_t labelColour = 0;
    std::string labelFont;
    std::string labelText;
    double labelHeight = 0;
    double labelValue = 0;
};

BlockB ReadBlockB(platform::ArchiveReader& ar)
{
    BlockB b;
    b.labelSwitch = ar.ReadInt32();
    b.labelColour = ar.ReadUInt32();
    b.labelFont = ar.ReadString();
    b.labelText = ar.ReadString();
    b.labelHeight = ar.ReadDouble();
    b.labelValue = ar.ReadDouble();
    return b;
}

void WriteBlockB(platform::ArchiveWriter& ar, const LayerRecord& r)
{
    ar.WriteInt32(r.labelSwitches[2]);
    ar.WriteUInt32(r.labelColours[2]);
    ar.WriteString(r.labelFonts[2]);
    ar.WriteString(r.labelTexts[2]);
    ar.WriteDouble(r.labelHeights[2]);
    ar.WriteDouble(r.labelValues[2]);
}

// A negative stored count means that the number of layers is not known, and the message then gives
// no figures.
void ReportDamagedLayers(int read, int stored)
{
    std::string text = "The layer data of this job could not be read completely";
    if (stored >= 0) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " (%d of %d layers read)", read, stored);
        text += buf;
    }
    text +=
        ". The job opens with the layers that could be read; the damaged layer data "
        "is kept unless you agree to replace it when the job is saved.";
    platform::CurrentPrompt().Message(text);
}

// ---- what the table needs of the point database ---------------------------

int PointCount(CPointDatabase* points)
{
    return points ? static_cast<int>(points->GetCount()) : 0;
}

// A database without its header is closed; its records must not be used.
bool PointsOpen(CPointDatabase* points)
{
    return points != nullptr && points->GetHeader() != nullptr;
}

int PointLayer(CPointDatabase* points, int record)
{
    return static_cast<int>(points->GetLayer(record));
}

void SetPointLayerIndex(CPointDatabase* points, int record, int layer)
{
    points->SetLayer(record, layer);
}

int FindLivePoint(CPointDatabase* points, int number)
{
    return static_cast<int>(points->FindPoint(number));
}

// No value means that the stream could not be opened; an empty stream gives an empty vector, which
// the readers treat as damaged. The buffer is cut to the bytes really read, so a short read looks
// like a stream that ends early.
std::optional<std::vector<std::uint8_t>> ReadWholeStream(platform::Storage& root, const char* name)
{
    auto stream = root.OpenStream(name);
    if (!stream) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    stream->Seek(0);
    bytes.resize(stream->Read(bytes.data(), bytes.size()));
    return bytes;
}

// Save clears a stream's damage flag only when this returns true, so both a failed creation and a
// failed write must give false.
bool WriteWholeStream(platform::Storage& root, const char* name,
                      const std::vector<std::uint8_t>& bytes)
{
    auto stream = root.CreateStream(name);
    if (!stream) return false;
    return stream->Write(bytes.data(), bytes.size()) == platform::StorageError::None;
}

}  // namespace

CLayerTable::CLayerTable() = default;
CLayerTable::~CLayerTable() = default;

// Gives the values a layer has before a stream or a caller sets its own. The readers call it
// first, so a layer of which only the head is known still has a usable linetype and labels. The
// layer number, legacy words 1 and 3 and the legacy number are not touched; Append and the head
// reader set them.
LayerRecord* CLayerTable::SetDefaults(LayerRecord* r)
{
    r->name.clear();
    r->colour = 0;
    r->lockWord = 0;
    r->legacyWord2 = 32;
    r->legacyText1.fill('\0');
    r->legacyText2.fill('\0');
    r->linetypeName = "Continuous";
    r->lineWidth = 1;
    r->surfaces.clear();
    r->fill = 0;
    r->fillColour = 0;
    r->reservedNumber1 = 0;
    r->reservedText1.clear();
    r->reservedNumber2 = 1;
    r->reservedNumber3 = 1;
    r->labelSwitches.fill(0);
    r->labelColours.fill(32896);
    r->labelFonts.fill("arial");
    r->labelTexts.fill("");
    r->labelHeights.fill(3.5);
    r->labelMode = 2;
    r->labelNames = {"STR_ID", "AREA", "ATTRIBUTES", "BEAR", "DIST", "ANGLES", "HAO"};
    r->labelValues = {0.001, 0.0001, 0.001, 0.001, 0.0001, 0.001};
    r->reservedNumber4 = 0;
    r->reservedValue1 = 0;
    r->reservedNumber5 = 0;
    r->reservedNumber6 = 0;
    r->reservedValue2 = 0;
    r->reservedValue3 = 0;
    r->reservedText2.clear();
    return r;
}

void CLayerTable::Clear()
{
    m_layers.clear();
    m_rememberedName.clear();
    m_rememberedPos = -1;
}

int CLayerTable::FindByName(const std::string& name) const
{
    // Stored names are cut to 32 characters; so is the name looked for, or a
    // longer name would never find the layer it made.
    const std::string wanted = CutName(name);
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        // The first match wins, so among layers of equal name the one of lowest position is found,
        // the same one that MergeLayers keeps.
        if (EqualNoCase(m_layers[i]->name, wanted)) return static_cast<int>(i);
    }
    return -1;
}

// Adds the layer without looking for an existing one, so callers search first. The number is taken
// before the push and equals the new position: with 3 layers present the new one gets number 3 and
// the function returns 3.
int CLayerTable::Append(const std::string& name, std::uint32_t colour)
{
    auto r = std::make_unique<LayerRecord>();
    SetDefaults(r.get());
    r->layerNumber = static_cast<std::uint16_t>(m_layers.size());
    r->name = CutName(name);
    r->legacyWord1 = -1;
    r->legacyWord2 = 32;
    r->lockWord = 0;
    r->legacyWord3 = -1;
    r->legacyNumber = 0;
    r->colour = colour;
    m_layers.push_back(std::move(r));
    // The name is remembered as given, not as cut, so asking again with the same overlong name
    // matches at once.
    m_rememberedName = name;
    m_rememberedPos = GetCount() - 1;
    return m_rememberedPos;
}

void CLayerTable::EnsureLayerZero()
{
    if (m_layers.empty()) AddLayer("0", 255, "Continuous");
}

// Does not return null: an empty table first gets layer "0", and an index past the end means layer
// 0. A negative number turned into unsigned is very large and ends there too. The table owns the
// record; adding layers leaves the pointer valid, but Clear, a load or a merge that drops the
// layer ends it.
LayerRecord* CLayerTable::GetLayer(unsigned index)
{
    EnsureLayerZero();
    if (index >= m_layers.size()) index = 0;
    return m_layers[index].get();
}

// Answers the name trimmed and in upper case, which is the form MergeLayers compares; a name of
// blanks only reads as "0". On an empty table the call to SetPointLayer makes layer "0" with
// colour 0, where EnsureLayerZero would give 255, and also sets the layer of point record 0 if
// there is one.
std::string CLayerTable::GetLayerName(unsigned index)
{
    if (m_layers.empty()) SetPointLayer(0, "0", 0);
    if (index >= m_layers.size()) index = 0;
    std::string name = Upper(Trim(m_layers[index]->name));
    return name.empty() ? std::string("0") : name;
}

std::string CLayerTable::GetPointLayerName(int record)
{
    if (m_layers.empty()) SetPointLayer(0, "0", 0);
    if (m_points == nullptr || record < 0 || record >= PointCount(m_points)) return "???";
    const int layer = PointLayer(m_points, record);
    if (layer < 0 || layer >= GetCount()) return "???";
    return GetLayerName(static_cast<unsigned>(layer));
}

int CLayerTable::FindOrAdd(const std::string& name)
{
    // The remembered position is used only while it lies inside the table. The check saves the
    // search through all layers when one name is asked for many times in a row.
    if (m_rememberedPos >= 0 && m_rememberedPos < GetCount() && EqualNoCase(name, m_rememberedName))
        return m_rememberedPos;
    const int found = FindByName(name);
    if (found >= 0) {
        m_rememberedName = name;
        m_rememberedPos = found;
        return found;
    }
    return Append(name, 255);
}

// Colour and linetype apply to a new layer only; an existing layer of that name is returned
// unchanged.
int CLayerTable::AddLayer(const std::string& name, std::uint32_t colour,
                          const std::string& linetypeName)
{
    const int found = FindByName(name);
    if (found >= 0) return found;
    const int pos = Append(name, colour);
    m_layers[pos]->linetypeName = linetypeName;
    return pos;
}

// Finds or makes the layer, then gives it to the point. The layer must exist first, because the
// database checks an index against the table's count. With no database or a record out of range
// the layer is still found or made and its position returned. The colour matters only for a new
// layer.
int CLayerTable::SetPointLayer(int record, const std::string& name, std::uint32_t colour)
{
    int pos;
    if (m_rememberedPos >= 0 && m_rememberedPos < GetCount() &&
        EqualNoCase(name, m_rememberedName)) {
        pos = m_rememberedPos;
    } else {
        pos = FindByName(name);
        if (pos >= 0) {
            m_rememberedName = name;
            m_rememberedPos = pos;
        } else {
            pos = Append(name, colour);
        }
    }
    if (m_points != nullptr && record >= 0 && record < PointCount(m_points))
        SetPointLayerIndex(m_points, record, pos);
    return pos;
}

LayerRecord* CLayerTable::LockLayer(int index)
{
    if (index < 0 || index >= GetCount()) return nullptr;
    // Readers of the lock word test for non-zero, so a stored value other than -1 also counts as
    // locked.
    m_layers[index]->lockWord = -1;
    return m_layers[index].get();
}

std::int16_t CLayerTable::GetLockWord(unsigned index)
{
    if (m_layers.empty()) SetPointLayer(0, "0", 0);
    // An index past the end is not locked; there is no fallback to layer 0 as in GetLayer.
    if (index >= m_layers.size()) return 0;
    return m_layers[index]->lockWord;
}

// Takes a point number, not a record position. An unknown number is not locked. Although it is a
// question, it can write: a point whose layer index is outside the table is moved to layer 0 in
// the database, and the answer is then that of layer 0.
bool CLayerTable::IsPointLocked(int pointNumber)
{
    if (m_layers.empty()) SetPointLayer(0, "0", 0);
    if (m_points == nullptr) return false;
    const int record = FindLivePoint(m_points, pointNumber);
    if (record < 0) return false;
    int layer = PointLayer(m_points, record);
    if (layer < 0 || layer >= GetCount()) {
        SetPointLayerIndex(m_points, record, 0);
        layer = 0;
    }
    return m_layers[layer]->lockWord != 0;
}

// ---------------------------------------------------------------------------
// Merging

std::vector<int> CLayerTable::MergeLayers()
{
    // Returns, for each old position, the new one. Example: ROAD, DELETE LAYER, road, FENCE. The
    // survivors are ROAD at 0 and FENCE at 3, so target is 0, -1, 0, 3. Positions 0 and 3 are kept
    // and become 0 and 1, and the map is 0, 0, 0, 1. The caller must apply the map to the points,
    // or they refer to other layers than before.
    const int count = GetCount();
    std::vector<std::string> names(count);
    for (int i = 0; i < count; ++i) names[i] = GetLayerName(static_cast<unsigned>(i));

    // The survivor of each name is its layer of lowest position.
    std::map<std::string, int> survivor;
    for (int i = 0; i < count; ++i) {
        if (names[i] != kDeleteLayer)
            survivor.emplace(names[i], i);  // first (lowest) position wins
    }
    std::vector<int> target(count, -1);  // old position whose points it takes; -1: layer 0
    for (int i = 0; i < count; ++i) {
        if (names[i] == kDeleteLayer) continue;
        target[i] = survivor[names[i]];
        // Marks the duplicate, so the next loop drops it by the same test as a layer that already
        // had this name.
        if (target[i] != i) m_layers[i]->name = kDeleteLayer;
    }

    std::vector<int> newPos(count, -1);
    std::vector<std::unique_ptr<LayerRecord>> kept;
    for (int i = 0; i < count; ++i) {
        // GetLayerName may be called while records are moved out, because entry i is still in
        // place at this moment and the vector keeps its size until the loop is done.
        if (GetLayerName(static_cast<unsigned>(i)) == kDeleteLayer) continue;
        newPos[i] = static_cast<int>(kept.size());
        kept.push_back(std::move(m_layers[i]));
    }
    m_layers = std::move(kept);
    for (std::size_t i = 0; i < m_layers.size(); ++i)
        m_layers[i]->layerNumber = static_cast<std::uint16_t>(i);

    std::vector<int> map(count, 0);
    // A target is itself a survivor and was kept, so its new position is set; only dropped layers
    // have -1 there.
    for (int i = 0; i < count; ++i) map[i] = target[i] < 0 ? 0 : newPos[target[i]];
    m_rememberedName.clear();
    m_rememberedPos = -1;
    return map;
}

void CLayerTable::MergeDuplicates()
{
    // Without an open database the points could not be renumbered, so the duplicates stay.
    if (!PointsOpen(m_points)) return;
    const int count = GetCount();
    const int records = PointCount(m_points);
    // Gather the points' layers before the table changes: the database
    // checks each index against the table's count.
    std::vector<int> layerOf(static_cast<std::size_t>(std::max(records, 0)));
    for (int r = 0; r < records; ++r) layerOf[r] = PointLayer(m_points, r);
    const std::vector<int> map = MergeLayers();
    for (int r = 0; r < records; ++r) {
        const int old = layerOf[r];
        // An index the old table did not have has no entry in the map and is left alone.
        if (old < 0 || old >= count) continue;
        if (map[old] != old) SetPointLayerIndex(m_points, r, map[old]);
    }
}

// ---------------------------------------------------------------------------
// Reading

// Reads the heads of the "layers" stream (versions 1 to 3, or the oldest raw
// form). Empty names stay empty; the caller decides about them.
std::vector<std::unique_ptr<LayerRecord>> CLayerTable::ReadLayerHeads(
    std::span<const std::uint8_t> bytes, bool& damaged) const
{
    std::vector<std::unique_ptr<LayerRecord>> heads;
    damaged = false;
    auto ar = platform::ArchiveReader::View(bytes);
    if (bytes.size() < 4) {
        damaged = true;
        return heads;
    }
    // The raw form has no version number: its first four bytes already belong to the first record.
    // A value outside 1 to 3 is therefore taken as raw data, and the reader starts again at the
    // first byte below.
    const std::int32_t version = ar.ReadInt32();
    const bool archived = version >= 1 && version <= 3;
    const HeadForm form = !archived      ? HeadForm::Raw
                          : version == 1 ? HeadForm::Version1
                                         : HeadForm::Current;
    if (!archived) ar = platform::ArchiveReader::View(bytes);
    // The archived form stores no count, so it is read until the data ends. An end between two
    // records is normal; an end inside one throws, drops that record and reports damage, while the
    // records before it are kept.
    for (int i = 0; archived || i < kRawRecordCount; ++i) {
        if (ar.AtEnd()) {
            if (!archived) damaged = true;  // the raw form always holds 256 records
            break;
        }
        auto r = std::make_unique<LayerRecord>();
        SetDefaults(r.get());
        try {
            r->layerNumber = ar.ReadUInt16();
            ReadHeadAfterNumber(ar, *r, form);
        } catch (const platform::ArchiveError&) {
            damaged = true;
            break;
        }
        heads.push_back(std::move(r));
    }
    return heads;
}

// Appends records read from an older form. A record with an empty name gets
// a placeholder name so that the layers after it keep their positions (the
// points' layer indices refer to them); empty records at the end are dropped.
void CLayerTable::AppendKeepingPositions(std::vector<std::unique_ptr<LayerRecord>>& records)
{
    // Example: the names 0, empty, ROAD, empty, empty leave used at 3, and the table gets 0,
    // blank1, ROAD. A point with layer index 2 is still on ROAD.
    std::size_t used = records.size();
    while (used > 0 && records[used - 1]->name.empty()) --used;
    for (std::size_t i = 0; i < used; ++i) {
        auto& r = records[i];
        if (r->name.empty()) r->name = BlankName(m_blankCounter);
        // The stored number is replaced, so that number and position agree.
        r->layerNumber = static_cast<std::uint16_t>(m_layers.size());
        m_layers.push_back(std::move(r));
    }
}

void CLayerTable::LoadLayers(std::span<const std::uint8_t> bytes)
{
    bool damaged = false;
    auto heads = ReadLayerHeads(bytes, damaged);
    AppendKeepingPositions(heads);
    if (damaged) {
        // The flag keeps Save from writing over the stream unless replacing it has been agreed to.
        m_layersDamaged = true;
        ReportDamagedLayers(GetCount(), -1);
    }
}

// Reads "layers_new"; false when the stream is not to be used (a version
// below 3, or too short to tell).
bool CLayerTable::LoadLayersNew(std::span<const std::uint8_t> bytes)
{
    // Version and count take 4 and 2 bytes; with less there is nothing to go by.
    if (bytes.size() < 6) {
        m_layersNewDamaged = true;
        ReportDamagedLayers(0, -1);
        return false;
    }
    auto ar = platform::ArchiveReader::View(bytes);
    const std::int32_t version = ar.ReadInt32();
    // Written as an unsigned 16-bit count.
    const int count = ar.ReadUInt16();
    if (version < 1) {
        // No writer writes such a version: the stream is damaged, and the
        // layers come from "layers".
        m_layersNewDamaged = true;
        ReportDamagedLayers(0, -1);
        return false;
    }
    // Versions 1 and 2 are not damage: no flag is set, and LoadStreams turns to "layers".
    if (version < 3) return false;

    // The stream holds three runs: block A of all layers, then reserved number 4 of all layers
    // from version 4 on, then block B of all layers from version 6 on. A failure in the first run
    // therefore leaves no way to find the other two.
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        if (ar.AtEnd()) break;  // the data has ended
        auto r = std::make_unique<LayerRecord>();
        SetDefaults(r.get());
        try {
            r->layerNumber = ar.ReadUInt16();
            ReadHeadAfterNumber(ar, *r, HeadForm::Current);
            ReadBlockARest(ar, *r, false);
        } catch (const platform::ArchiveError&) {
            failed = true;
            break;
        } catch (const std::bad_alloc&) {
            failed = true;
            break;
        }
        if (r->name.empty()) r->name = BlankName(m_blankCounter);
        r->layerNumber = static_cast<std::uint16_t>(m_layers.size());
        m_layers.push_back(std::move(r));
    }

    bool damaged = failed;
    if (version == 4 && failed) {
        // Version 4 was also written with reserved number 4 inside block A.
        m_layers.clear();
        // The first attempt is undone completely: its layers are dropped, the placeholder names
        // start at blank1 again, and the reader goes back to just behind the version and the
        // count.
        m_blankCounter = 1;
        ar = platform::ArchiveReader::View(bytes);
        ar.Skip(6);
        std::vector<std::unique_ptr<LayerRecord>> records;
        // Only the second reading decides now whether the stream is damaged.
        damaged = false;
        for (int i = 0; i < count; ++i) {
            if (ar.AtEnd()) break;
            auto r = std::make_unique<LayerRecord>();
            SetDefaults(r.get());
            try {
                r->layerNumber = ar.ReadUInt16();
                ReadHeadAfterNumber(ar, *r, HeadForm::Current);
                ReadBlockARest(ar, *r, true);
            } catch (const platform::ArchiveError&) {
                damaged = true;
                break;
            } catch (const std::bad_alloc&) {
                damaged = true;
                break;
            }
            records.push_back(std::move(r));
        }
        // The other layout is accepted as whole only if it gives the stored number of layers and
        // ends exactly at the last byte.
        if (static_cast<int>(records.size()) < count || !ar.AtEnd()) damaged = true;
        // Blank-named layers keep their places so the points' indices hold.
        for (auto& r : records) {
            if (r->name.empty()) r->name = BlankName(m_blankCounter);
            r->layerNumber = static_cast<std::uint16_t>(m_layers.size());
            m_layers.push_back(std::move(r));
        }
    } else if (!failed) {
        const int loaded = GetCount();
        if (loaded < count) damaged = true;
        // Block B begins where the numbers end, so it is read only if no number was missing.
        bool reservedRead = true;
        if (version >= 4) {
            for (int i = 0; i < count; ++i) {
                if (i >= loaded) {
                    reservedRead = false;
                    break;
                }
                try {
                    m_layers[i]->reservedNumber4 = ar.ReadInt32();
                } catch (const platform::ArchiveError&) {
                    damaged = true;
                    reservedRead = false;
                    break;
                }
            }
        }
        if (version >= 6) {
            for (int i = 0; reservedRead && i < count; ++i) {
                if (i >= loaded) break;
                try {
                    const BlockB b = ReadBlockB(ar);
                    LayerRecord& r = *m_layers[i];
                    r.labelSwitches[2] = b.labelSwitch;
                    r.labelColours[2] = b.labelColour;
                    r.labelFonts[2] = b.labelFont;
                    r.labelTexts[2] = b.labelText;
                    r.labelHeights[2] = b.labelHeight;
                    r.labelValues[2] = b.labelValue;
                } catch (const platform::ArchiveError&) {
                    damaged = true;
                    break;
                } catch (const std::bad_alloc&) {
                    damaged = true;
                    break;
                }
            }
        }
    }
    // Bytes after the last layer, or a version newer than this program
    // writes, are not read: the stream is kept as it is.
    if (!(version == 4 && failed) && !ar.AtEnd()) damaged = true;
    if (version > kLayersNewVersion) damaged = true;
    // These versions have no block B, so slot 2 gets fixed values here: colour 0 and value 5.0,
    // where SetDefaults gives 32896 and 0.001. Layers from the second version-4 layout are passed
    // over and keep the values of SetDefaults.
    if (version >= 3 && version <= 5) {
        if (!(version == 4 && failed)) {
            for (auto& r : m_layers) {
                r->labelSwitches[2] = 0;
                r->labelColours[2] = 0;
                r->labelFonts[2] = "arial";
                r->labelHeights[2] = 3.5;
                r->labelValues[2] = 5.0;
            }
        }
    }

    if (damaged) {
        m_layersNewDamaged = true;
        ReportDamagedLayers(GetCount(), count);
    }
    // True even after damage: the layers read so far are used, and LoadStreams tries to fill in
    // the rest.
    return true;
}

// Starts from an empty table with all flags reset, since LoadLayersNew and LoadLayers append to
// what is there. "layers" is read in full only when "layers_new" is absent or refused; otherwise
// it serves to fill gaps.
void CLayerTable::LoadStreams(std::optional<std::span<const std::uint8_t>> layersNew,
                              std::optional<std::span<const std::uint8_t>> layers)
{
    Clear();
    m_blankCounter = 1;
    m_layersNewDamaged = false;
    m_layersDamaged = false;
    m_overwriteDamaged = false;

    if (layersNew && LoadLayersNew(*layersNew)) {
        if (m_layersNewDamaged) {
            // Must come before the merge: the lost layers are found by position, and merging
            // shifts positions.
            if (layers) RecoverFromHeads(*layersNew, *layers);
            EnsureLayerZero();
        }
        MergeDuplicates();
        m_rememberedName.clear();
        m_rememberedPos = -1;
        return;
    }
    if (layers) {
        LoadLayers(*layers);
        if (m_layersDamaged) EnsureLayerZero();
    } else if (!layersNew || m_layersNewDamaged) {
        // Reached when there is no stream at all, or a refused one with nothing to replace it.
        EnsureLayerZero();
    }
    m_rememberedName.clear();
    m_rememberedPos = -1;
}

// The layers a damaged "layers_new" lost: their heads come from "layers",
// written at the same save, so that the points keep their layers.
void CLayerTable::RecoverFromHeads(std::span<const std::uint8_t> layersNew,
                                   std::span<const std::uint8_t> layers)
{
    bool headsDamaged = false;
    auto heads = ReadLayerHeads(layers, headsDamaged);
    auto ar = platform::ArchiveReader::View(layersNew);
    ar.Skip(4);
    // The count follows the 4-byte version. LoadLayersNew has accepted the stream, so these 6
    // bytes exist.
    const std::size_t stored = ar.ReadUInt16();
    // With 5 layers stored, 3 read and 5 heads, heads 3 and 4 are added at their own positions.
    // Heads beyond the stored count are ignored. An added layer has the name, colour and lock word
    // of its head; linetype and labels are those of SetDefaults.
    for (std::size_t i = m_layers.size(); i < stored && i < heads.size(); ++i) {
        auto& r = heads[i];
        if (r->name.empty()) r->name = BlankName(m_blankCounter);
        r->layerNumber = static_cast<std::uint16_t>(i);
        m_layers.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------------------
// Writing

std::vector<std::uint8_t> CLayerTable::SaveLayersBytes() const
{
    platform::ArchiveWriter ar;
    // No count follows the version; ReadLayerHeads reads to the end of the data.
    ar.WriteInt32(kLayersVersion);
    for (const auto& r : m_layers) WriteHead(ar, *r);
    return ar.TakeData();
}

// Three passes over the same layers in the same order, matching the three runs LoadLayersNew
// reads. A change to a run needs the same change there and a new version number, or older streams
// are read wrongly.
std::vector<std::uint8_t> CLayerTable::SaveLayersNewBytes() const
{
    platform::ArchiveWriter ar;
    ar.WriteInt32(kLayersNewVersion);
    ar.WriteUInt16(static_cast<std::uint16_t>(m_layers.size()));
    for (const auto& r : m_layers) WriteBlockA(ar, *r);
    for (const auto& r : m_layers) ar.WriteInt32(r->reservedNumber4);
    for (const auto& r : m_layers) WriteBlockB(ar, *r);
    return ar.TakeData();
}

// The two vectors own the bytes and the spans only refer to them, so the vectors must live until
// LoadStreams returns. The result is -1 on both paths and does not tell whether anything was
// loaded.
std::int16_t CLayerTable::Load(platform::Storage* root)
{
    if (root == nullptr) return -1;
    const auto layersNew = ReadWholeStream(*root, "layers_new");
    const auto layers = ReadWholeStream(*root, "layers");
    std::optional<std::span<const std::uint8_t>> a, b;
    if (layersNew) a = std::span<const std::uint8_t>(*layersNew);
    if (layers) b = std::span<const std::uint8_t>(*layers);
    LoadStreams(a, b);
    return -1;
}

std::int16_t CLayerTable::Save(platform::Storage* root)
{
    if (root == nullptr) {
        platform::CurrentPrompt().Message("yet to do save database");
        return -1;
    }
    // Each stream is judged by its own flag: with only "layers_new" damaged, "layers" is still
    // written and the damaged one stays as it is. Once a damaged stream has been replaced its flag
    // is cleared, and later saves write it normally; after a failed write the flag stays set.
    if (!m_layersDamaged || m_overwriteDamaged) {
        if (WriteWholeStream(*root, "layers", SaveLayersBytes())) m_layersDamaged = false;
    }
    if (!m_layersNewDamaged || m_overwriteDamaged) {
        if (WriteWholeStream(*root, "layers_new", SaveLayersNewBytes())) m_layersNewDamaged = false;
    }
    return -1;
}
