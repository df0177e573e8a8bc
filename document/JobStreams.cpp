/*
 * Turns parts of the job into the bytes of its named streams and back: the strings, the shared
 * modes, the plot parameters and, for writing only, the program version. The encoders and decoders
 * know nothing of the storage; the document's methods below join them to m_pJobStorage and the
 * members. Each reading method resets its damage state first and sets it when the stream was not
 * read to a proper end. The matching write asks that state before it replaces the stored bytes,
 * and calls Replaced() only after a successful write. WriteJob calls the writers, and the caller's
 * later Commit puts their result in the job file.
 */
#include "document/JobStreams.h"

#include "document/ObjectStreams.h"

#include "core/LayerTable.h"
#include "document/BrantlowDoc.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "platform/Storage.h"

using core::StringFolderList;
using core::StringTextList;
using document::DecodeModesShared;
using document::DecodePlotParameters;
using document::DecodeStrings;
using document::EncodeModesShared;
using document::EncodePlotParameters;
using document::EncodeStrings;
using document::EncodeVersion;
using document::ModesShared;
using document::PlotParameters;
using document::ProgramVersion;
using document::ReadStreamBytes;
using document::StringsContext;
using document::StringsReadResult;
using document::WriteStreamBytes;

namespace {

// Opens both modes_shared and plot_brantlow. Both decoders return false on any other text, so a
// change here would make the streams of existing jobs unreadable.
constexpr const char* kTag = "VERSION";
// The spare values of a vertex record.
constexpr float kSpare = -1e15f;

// Decides whether EncodeStrings writes section 5 at all. The search stops at the first string with
// a key or a value; folders without a store count as having none.
bool AnyAttributes(const StringFolderList& folders)
{
    for (const auto& folder : folders) {
        const CStringStore* store = folder->GetStore();
        if (!store) continue;
        for (int i = 0; i < store->GetStringCount(); ++i) {
            StringTextList keys, values;
            store->GetStringAttributes(i, keys, values);
            if (!keys.empty() || !values.empty()) return true;
        }
    }
    return false;
}

}  // namespace

namespace document {

// ---- modes_shared -------------------------------------------------------------------------

std::vector<std::uint8_t> EncodeModesShared(const ModesShared& modes)
{
    // DecodeModesShared reads by position, so the order here is the format: tag, version, then
    // five integers with the length units last. A stream may end before the units, which is why
    // nothing may be put between them and the first two values.
    platform::ArchiveWriter ar;
    ar.WriteString(kTag);
    ar.WriteInt32(kModesSharedVersion);
    ar.WriteInt32(modes.angleFormat);
    ar.WriteInt32(modes.modeValue);
    ar.WriteInt32(modes.lengthUnit1);
    ar.WriteInt32(modes.lengthUnit2);
    ar.WriteInt32(modes.lengthUnit3);
    return ar.TakeData();
}

// Returns false only when the tag or version does not fit, and then modes is untouched. After that
// it returns true even for a stream cut short, with modes holding the values read so far;
// complete, which may be null, tells whether the stream ended where it should.
bool DecodeModesShared(std::span<const std::uint8_t> bytes, ModesShared& modes, bool* complete)
{
    if (complete) *complete = false;
    auto ar = platform::ArchiveReader::View(bytes);
    try {
        if (ar.ReadString() != kTag) return false;
        // The version must match exactly; unlike the plot parameters, no second layout is accepted
        // here.
        if (ar.ReadInt32() != kModesSharedVersion) return false;
    } catch (const platform::ArchiveError&) {
        return false;
    }
    int read = 0;  // the values read
    try {
        modes.angleFormat = ar.ReadInt32();
        ++read;
        modes.modeValue = ar.ReadInt32();
        ++read;
        // Fallback for a stream without units: the first two take the third unit the caller passed
        // in. If that is 1 and the stream ends after modeValue, all three units end up 1. This
        // must come before the reads below, which overwrite the fallback as far as the stream
        // goes.
        modes.lengthUnit1 = modes.lengthUnit3;
        modes.lengthUnit2 = modes.lengthUnit3;
        modes.lengthUnit1 = ar.ReadInt32();
        ++read;
        modes.lengthUnit2 = ar.ReadInt32();
        ++read;
        modes.lengthUnit3 = ar.ReadInt32();
        ++read;
    } catch (const platform::ArchiveError&) {
        // The end of the stream ends the reading; what was read stays.
    }
    // Two lengths are proper: all five values, or the first two without units. A stream ending
    // after three or four values, or with bytes left over after the fifth, is reported as
    // incomplete although its values are kept.
    if (complete) *complete = (read == 5 || read == 2) && ar.AtEnd();
    return true;
}

// ---- plot_brantlow ------------------------------------------------------------------------

std::vector<std::uint8_t> EncodePlotParameters(const PlotParameters& plot)
{
    // The margins go last because DecodePlotParameters reads the first six numbers for versions 1
    // and 2 alike and the four margins for version 2 only. A new value in between would shift all
    // that follow.
    platform::ArchiveWriter ar;
    ar.WriteString(kTag);
    ar.WriteInt32(kPlotVersion);
    ar.WriteString(plot.text);
    for (double v :
         {plot.value1, plot.value2, plot.printScale, plot.originEast, plot.originNorth, plot.value6,
          plot.marginLeft, plot.marginRight, plot.marginTop, plot.marginBottom})
        ar.WriteDouble(v);
    return ar.TakeData();
}

// Fills plot in place. False means the tag was wrong and plot is unchanged; true can still mean a
// partial read, in which the fields not reached keep the caller's values, apart from the margins,
// which are already 0.
bool DecodePlotParameters(std::span<const std::uint8_t> bytes, PlotParameters& plot, bool* complete)
{
    if (complete) *complete = false;
    auto ar = platform::ArchiveReader::View(bytes);
    try {
        if (ar.ReadString() != kTag) return false;
    } catch (const platform::ArchiveError&) {
        return false;
    }
    try {
        // A version 1 stream holds no margins, so they are cleared first rather than left over
        // from the caller's plot.
        plot.marginLeft = plot.marginRight = plot.marginTop = plot.marginBottom = 0;
        const std::int32_t version = ar.ReadInt32();
        // An unknown version still returns true, but complete stays false, so ReadPlotParameters
        // marks the stream damaged and its bytes are not replaced without asking.
        if (version != 1 && version != 2) return true;
        plot.text = ar.ReadString();
        for (double* v : {&plot.value1, &plot.value2, &plot.printScale, &plot.originEast,
                          &plot.originNorth, &plot.value6})
            *v = ar.ReadDouble();
        if (version == 2)
            for (double* v :
                 {&plot.marginLeft, &plot.marginRight, &plot.marginTop, &plot.marginBottom})
                *v = ar.ReadDouble();
        if (complete) *complete = ar.AtEnd();
    } catch (const platform::ArchiveError&) {
    }
    return true;
}

// ---- version -------------------------------------------------------------------------------

std::vector<std::uint8_t> EncodeVersion(const ProgramVersion& version)
{
    // Eight bytes in all, four 16-bit numbers, with no tag or layout version in front.
    platform::ArchiveWriter ar;
    ar.WriteUInt16(version.major);
    ar.WriteUInt16(version.minor);
    ar.WriteUInt16(version.build);
    ar.WriteUInt16(version.revision);
    return ar.TakeData();
}

// ---- strings --------------------------------------------------------------------------------

std::vector<std::uint8_t> EncodeStrings(const StringFolderList& folders)
{
    // Writes up to three parts: folders with their strings and vertices, then section 4, then
    // section 5 if needed. Sections 4 and 5 carry no names; they match folders and strings by
    // position, so all parts must walk the same folders in the same order. The stores are not left
    // untouched, since their vertices are cleaned on the way.
    platform::ArchiveWriter ar;
    ar.WriteInt32(kStringsVersion);
    ar.WriteInt32(static_cast<std::int32_t>(folders.size()));
    for (const auto& folder : folders) {
        ar.WriteString(folder->GetName());
        // The second flag goes before the first; DecodeStrings reads them in that order.
        ar.WriteByte(static_cast<std::uint8_t>(folder->GetSecondFlag()));
        ar.WriteByte(static_cast<std::uint8_t>(folder->GetFirstFlag()));
        CStringStore* store = folder->GetStore();
        if (!store) {
            // A folder without a store is written as one with no strings. It still takes its place
            // in sections 4 and 5, which keeps the folder positions aligned.
            ar.WriteInt32(0);
            continue;
        }
        // Must come before the counts are taken: each vertex count is written ahead of its
        // vertices, and a cleanup after that could make the two disagree.
        store->CleanVertices();
        const int count = store->GetStringCount();
        ar.WriteInt32(count);
        for (int i = 0; i < count; ++i) {
            ar.WriteString(store->GetStringName(i));
            ar.WriteInt32(store->IsStringVisible(i) ? 1 : 0);
            ar.WriteInt32(store->GetStringColour(i));
            ar.WriteInt32(store->GetStringLinetype(i));
            ar.WriteInt32(store->GetStringLineWidth(i));
            ar.WriteString(store->GetStringCode(i));
            ar.WriteInt32(store->GetStringReserved(i));
            const int vertices = store->GetVertexCount(i);
            ar.WriteInt32(vertices);
            for (int j = 0; j < vertices; ++j) {
                ar.WriteInt32(store->GetVertexPoint(i, j));
                // The cast keeps the bit pattern of a negative type: -1 is stored as 255, and the
                // decoder's signed cast gives -1 again.
                ar.WriteByte(static_cast<std::uint8_t>(store->GetVertexType(i, j)));
                ar.WriteByte(static_cast<std::uint8_t>(store->GetVertexFlag1(i, j)));
                ar.WriteByte(static_cast<std::uint8_t>(store->GetVertexFlag2(i, j)));
                ar.WriteByte(static_cast<std::uint8_t>(store->GetVertexFlag3(i, j)));
                ar.WriteByte(static_cast<std::uint8_t>(store->GetVertexFlag4(i, j)));
                ar.WriteInt32(store->GetVertexValue1(i, j));
                ar.WriteInt32(store->GetVertexValue2(i, j));
                ar.WriteFloat(kSpare);
                ar.WriteFloat(kSpare);
            }
        }
    }

    // Written even when there are no folders, so an empty list gives 16 bytes: version, 0, 4, 0.
    // The folder and string counts are repeated so that the decoder can check them against what it
    // built from the main part.
    ar.WriteInt32(4);
    ar.WriteInt32(static_cast<std::int32_t>(folders.size()));
    for (const auto& folder : folders) {
        CStringStore* store = folder->GetStore();
        const int count = store ? store->GetStringCount() : 0;
        ar.WriteInt32(count);
        for (int i = 0; i < count; ++i) {
            ar.WriteInt32(store->UsesLayerAttributes(i) ? 1 : 0);
            ar.WriteString(store->GetStringSurfaces(i));
        }
    }

    // The strings' attributes, in the layout QRV reads; only when there are any,
    // so that a job without attributes keeps its familiar bytes.
    if (AnyAttributes(folders)) {
        ar.WriteInt32(5);
        ar.WriteInt32(static_cast<std::int32_t>(folders.size()));
        for (const auto& folder : folders) {
            CStringStore* store = folder->GetStore();
            const int count = store ? store->GetStringCount() : 0;
            bool present = false;
            for (int i = 0; i < count && !present; ++i) {
                StringTextList keys, values;
                store->GetStringAttributes(i, keys, values);
                present = !keys.empty() || !values.empty();
            }
            // One byte per folder spares those without attributes the rest. Once it is 1, every
            // string gets an entry: with three strings of which only the second has attributes,
            // the first and third each write two zero counts.
            ar.WriteByte(present ? 1 : 0);
            if (!present) continue;
            ar.WriteInt32(count);
            for (int i = 0; i < count; ++i) {
                StringTextList keys, values;
                store->GetStringAttributes(i, keys, values);
                ar.WriteInt32(static_cast<std::int32_t>(keys.size()));
                for (const auto& k : keys) ar.WriteString(k);
                ar.WriteInt32(static_cast<std::int32_t>(values.size()));
                for (const auto& v : values) ar.WriteString(v);
            }
        }
    }
    return ar.TakeData();
}

// Appends to folders and compares its size with the counts in sections 4 and 5, so the list must
// be empty on entry. On Damaged, whatever was decoded up to that point stays in the list; the
// caller decides what to do with it.
StringsReadResult DecodeStrings(std::span<const std::uint8_t> bytes, const StringsContext& context,
                                StringFolderList& folders)
{
    if (bytes.empty()) return StringsReadResult::Empty;
    auto ar = platform::ArchiveReader::View(bytes);
    // The main part: folders, strings and vertices.
    try {
        if (ar.ReadInt32() != kStringsVersion) return StringsReadResult::Damaged;
        const std::int32_t folderCount = ar.ReadInt32();
        if (folderCount < 0) return StringsReadResult::Damaged;
        for (std::int32_t f = 0; f < folderCount; ++f) {
            const std::string name = ar.ReadString();
            const std::uint8_t second = ar.ReadByte();
            const std::uint8_t first = ar.ReadByte();
            auto folder = std::make_unique<CStringFolder>(name, context.drive, context.folder,
                                                          context.jobName, context.points);
            folder->SetSecondFlag(second);
            folder->SetFirstFlag(first);
            CStringStore* store = folder->GetStore();
            store->SetLayerTable(context.layers);
            // The folder joins the list before its strings are read, so a stream that breaks off
            // later still yields it with the strings read so far. The move passes on only the
            // pointer, not the folder object, so store remains usable below.
            folders.push_back(std::move(folder));
            const std::int32_t strings = ar.ReadInt32();
            if (strings < 0) return StringsReadResult::Damaged;
            for (std::int32_t s = 0; s < strings; ++s) {
                const std::string sname = ar.ReadString();
                const std::int32_t visible = ar.ReadInt32();
                const std::int32_t colour = ar.ReadInt32();
                const std::int32_t linetype = ar.ReadInt32();
                const std::int32_t width = ar.ReadInt32();
                const std::string code = ar.ReadString();
                // Read only to move past it; the value is not handed to the store.
                ar.ReadInt32();  // reserved
                const std::int32_t vertices = ar.ReadInt32();
                // A vertex record takes 25 bytes: 4 for the point, 5 single bytes, 8 for the two
                // values and 8 spare. With 100 bytes left, at most 4 vertices can follow. A false
                // count is thus caught before the string is added or the loop starts, and the
                // divisor must change with the record.
                if (vertices < 0 || static_cast<std::size_t>(vertices) > ar.Remaining() / 25)
                    return StringsReadResult::Damaged;
                store->AddStringEx(sname, 0, colour, linetype, width, code, visible, 0, "");
                for (std::int32_t v = 0; v < vertices; ++v) {
                    const std::int32_t point = ar.ReadInt32();
                    const std::int8_t type = static_cast<std::int8_t>(ar.ReadByte());
                    const std::uint8_t f1 = ar.ReadByte();
                    const std::uint8_t f2 = ar.ReadByte();
                    const std::uint8_t f3 = ar.ReadByte();
                    const std::uint8_t f4 = ar.ReadByte();
                    const std::int32_t v1 = ar.ReadInt32();
                    const std::int32_t v2 = ar.ReadInt32();
                    ar.Skip(8);  // the two spare values
                    store->AddVertexEx(point, type, f1, f2, f3, f4, v1, v2);
                }
            }
        }
    } catch (const platform::ArchiveError&) {
        return StringsReadResult::Damaged;
    }

    // Section 4: layer use and surfaces. A stream that ends before its marker
    // is complete (older writers stop there); any other marker is damage.
    if (ar.AtEnd()) return StringsReadResult::Complete;
    try {
        if (ar.ReadInt32() != 4) return StringsReadResult::Damaged;
        if (ar.ReadInt32() != static_cast<std::int32_t>(folders.size()))
            return StringsReadResult::Damaged;
        for (auto& folder : folders) {
            CStringStore* store = folder->GetStore();
            const std::int32_t count = ar.ReadInt32();
            // The entries below are applied by index, so a differing count would put them on the
            // wrong strings or past the last one.
            if (count != store->GetStringCount()) return StringsReadResult::Damaged;
            for (int i = 0; i < count; ++i) {
                const std::int32_t useLayer = ar.ReadInt32();
                const std::string surfaces = ar.ReadString();
                store->SetUseLayerAttributes(i, useLayer);
                store->SetStringSurfaces(i, surfaces);
            }
        }
    } catch (const platform::ArchiveError&) {
        return StringsReadResult::Damaged;
    }

    // Section 5: attributes of the strings.
    if (ar.AtEnd()) return StringsReadResult::Complete;
    try {
        if (ar.ReadInt32() != 5) return StringsReadResult::Damaged;
        if (ar.ReadInt32() != static_cast<std::int32_t>(folders.size()))
            return StringsReadResult::Damaged;
        for (auto& folder : folders) {
            CStringStore* store = folder->GetStore();
            // A zero byte is all the folder has in this section; no count follows it.
            if (ar.ReadByte() == 0) continue;
            const std::int32_t count = ar.ReadInt32();
            if (count != store->GetStringCount()) return StringsReadResult::Damaged;
            for (int i = 0; i < count; ++i) {
                StringTextList keys, values;
                for (StringTextList* list : {&keys, &values}) {
                    const std::int32_t n = ar.ReadInt32();
                    // A coarse limit, at least one byte per text, that rejects an absurd count
                    // before the loop. A smaller false count ends in an ArchiveError instead,
                    // which gives Damaged too.
                    if (n < 0 || static_cast<std::size_t>(n) > ar.Remaining())
                        return StringsReadResult::Damaged;
                    for (std::int32_t k = 0; k < n; ++k) list->push_back(ar.ReadString());
                }
                store->SetStringAttributes(i, keys, values);
            }
        }
    } catch (const platform::ArchiveError&) {
        return StringsReadResult::Damaged;
    }
    // Bytes after the last known section count as damage even though everything before them was
    // decoded, so a later save does not drop them unasked.
    return ar.AtEnd() ? StringsReadResult::Complete : StringsReadResult::Damaged;
}

}  // namespace document

// ---- the document's side -------------------------------------------------------------------

void CBrantlowDoc::SaveStrings()
{
    if (!m_pJobStorage) return;
    // Stored strings that could not be read completely keep their bytes
    // unless the user agrees to replace them.
    if (m_stringsDamage.KeepStored(document::kReplaceStrings)) {
        CleanStrings();
        return;
    }
    const std::vector<std::uint8_t> bytes = EncodeStrings(m_folders);
    // If the write fails, the damage state stays as it was.
    if (WriteStreamBytes(*m_pJobStorage, "strings", bytes)) m_stringsDamage.Replaced();
}

// Returns 0 on every path, so the result says nothing about success; damage shows in
// m_stringsDamage and in the message. A missing or empty stream is not damage and leaves no
// folders.
std::int32_t CBrantlowDoc::ReadStrings()
{
    m_folders.clear();
    m_stringsDamage.Reset();
    if (!m_pJobStorage) return 0;
    std::vector<std::uint8_t> bytes;
    if (!ReadStreamBytes(*m_pJobStorage, "strings", bytes)) return 0;
    StringsContext context{m_strDrive, m_strDirectory, m_strJobName, &m_points, &m_layers};
    const StringsReadResult result = DecodeStrings(bytes, context, m_folders);
    // Done for damaged streams as well, because the folders read before the break stay in the
    // document.
    for (auto& folder : m_folders)
        if (folder->GetStore()) WireStore(*folder->GetStore());
    if (result == StringsReadResult::Damaged) {
        m_stringsDamage.SetDamaged();
        platform::CurrentPrompt().Message(document::kStringsUnreadable);
    }
    return 0;
}

// The members are changed only when the tag and version fit. A missing stream returns false
// without marking damage, and the members keep their values.
bool CBrantlowDoc::ReadModesShared()
{
    m_modesDamage.Reset();
    if (!m_pJobStorage) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadStreamBytes(*m_pJobStorage, "modes_shared", bytes)) return false;
    // Starts from the document's current values, which therefore stand in for what a short stream
    // lacks.
    ModesShared modes{m_nAngleFormat, m_nModeValue, m_nLengthUnit, m_nLengthUnit2, m_nLengthUnit3};
    bool complete = false;
    const bool read = DecodeModesShared(bytes, modes, &complete);
    if (!complete) {
        m_modesDamage.SetDamaged();
        platform::CurrentPrompt().Message(document::kModesSharedDamaged);
    }
    if (!read) return false;
    m_nAngleFormat = modes.angleFormat;
    m_nModeValue = modes.modeValue;
    m_nLengthUnit = modes.lengthUnit1;
    m_nLengthUnit2 = modes.lengthUnit2;
    m_nLengthUnit3 = modes.lengthUnit3;
    return true;
}

bool CBrantlowDoc::ReadPlotParameters()
{
    m_plotDamage.Reset();
    if (!m_pJobStorage) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadStreamBytes(*m_pJobStorage, "plot_brantlow", bytes)) {
        // Unlike the modes, which keep their values, the plot goes back to its defaults when the
        // job has no such stream.
        m_plot = PlotParameters{};
        return false;
    }
    bool complete = false;
    // Decodes straight into m_plot, so values read before a break are in use even when the stream
    // is marked damaged.
    const bool read = DecodePlotParameters(bytes, m_plot, &complete);
    if (!complete) {
        m_plotDamage.SetDamaged();
        platform::CurrentPrompt().Message(document::kPlotParametersDamaged);
    }
    return read;
}

void CBrantlowDoc::WriteModesShared()
{
    // The storage is tested first, so the damage state is not consulted when there is nothing to
    // write to.
    if (!m_pJobStorage || m_modesDamage.KeepStored(document::kReplaceModesShared)) return;
    const ModesShared modes{m_nAngleFormat, m_nModeValue, m_nLengthUnit, m_nLengthUnit2,
                            m_nLengthUnit3};
    if (WriteStreamBytes(*m_pJobStorage, "modes_shared", EncodeModesShared(modes)))
        m_modesDamage.Replaced();
}

void CBrantlowDoc::WritePlotParameters()
{
    if (!m_pJobStorage || m_plotDamage.KeepStored(document::kReplacePlotParameters)) return;
    if (WriteStreamBytes(*m_pJobStorage, "plot_brantlow", EncodePlotParameters(m_plot)))
        m_plotDamage.Replaced();
}

void CBrantlowDoc::WriteVersion()
{
    if (!m_pJobStorage) return;
    const platform::Version build = platform::BuildVersion();
    if (build.text.empty()) return;  // no version known: the stream stays as it was
    // Each part keeps only its low 16 bits, so the range is 0 to 65535; 65537 would be stored as
    // 1.
    const ProgramVersion version{
        static_cast<std::uint16_t>(build.major), static_cast<std::uint16_t>(build.minor),
        static_cast<std::uint16_t>(build.build), static_cast<std::uint16_t>(build.revision)};
    WriteStreamBytes(*m_pJobStorage, "version", EncodeVersion(version));
}
