/*
 * Reads a shapefile with its index, attribute table and projection text, and adds its shapes to
 * the job as points and, for lines and some polygons, as strings joining them. ButtonShape leads:
 * it has CShapeFileReader read the shapes into flat arrays, asks the user what the data leaves
 * open, and passes the answers to AddShapesToJob, which converts units or projects and feeds a
 * CPointBatch. Shapelib works through the file hooks defined here, whose error texts gather in
 * t_lastError; they have to be cleared before a call and read after it. The job is untouched until
 * the questions are answered.
 */
#include "import/ShapefileImport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "coords/GeoidSettings.h"
#include "coords/Redfearn.h"
#include "core/HookList.h"
#include "core/StringStore.h"
#include "core/Text.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/PointBatch.h"
#include "import/SourceFile.h"
#include "import/VariableAscii.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

using coords::kGeoidUtmWgs84;
using core::kUnitMetres;
using core::kVertexPlain;
using core::LowerAscii;

namespace import {

namespace fs = std::filesystem;

namespace {

// Shapelib's error hook receives a text and nothing that tells which file it concerns, so the text
// waits here for the caller; one per thread keeps imports on different threads apart.
thread_local std::string t_lastError;

void CatchError(const char* message)
{
    if (!t_lastError.empty()) t_lastError += "\n";
    t_lastError += message ? message : "";
}

std::string Lower(std::string text)
{
    return LowerAscii(std::move(text));
}

// The file of path's folder whose name equals path's name without case.
std::string FindNoCase(const std::string& path)
{
    const fs::path p(path);
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string wanted = Lower(p.filename().string());
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (Lower(name) != wanted) continue;
        if (!it->is_regular_file(ec)) continue;
        return p.has_parent_path() ? (folder / name).string() : name;
    }
    return "";
}

// A file of the hooks: a stdio stream and its position, kept here because
// asking stdio for it (ftell) is a system call, and shapelib seeks before
// every record it reads or writes. A file opened only to be read is read in
// large blocks into a buffer of its own, from which shapelib's reads of one
// record each are served (stdio's buffer is then not used: fread takes a
// lock and several calls for every record).
struct HookFile {
    FILE* f = nullptr;
    SAOffset position = 0;
    bool known = true;  // position holds the stream's position
    // Reading only: the block last read, which begins at the file's offset
    // `blockStart`; `position` lies within it or at its end.
    std::unique_ptr<char[]> block;
    // blockUsed is the number of bytes the block holds; 0 means that no block is held and the
    // stream itself stands at position, when that is known.
    std::size_t blockSize = 0, blockUsed = 0;
    SAOffset blockStart = 0;
};

constexpr std::size_t kReadBlock = std::size_t{1} << 18;

// Shapelib treats SAFile as an opaque handle and hands it back to the hooks, so it can carry a
// HookFile pointer.
HookFile* Of(SAFile file)
{
    return reinterpret_cast<HookFile*>(file);
}

SAFile OpenNoCase(const char* filename, const char* access)
{
    // What is only read is opened only when it is a regular file.
    const bool reading = access && std::strchr(access, 'r') && !std::strchr(access, '+');
    auto open = [&](const char* name) {
        return reading ? import::OpenSourceFile(name) : std::fopen(name, access);
    };
    FILE* f = open(filename);
    // The exact name is tried first. The search without case serves file sets such as roads.shp
    // with ROADS.SHX, where shapelib asks for a partner under a name the disk spells differently.
    if (!f && reading && import::NotARegularFile(filename).empty()) {
        const std::string other = FindNoCase(filename);
        if (!other.empty()) f = open(other.c_str());
    }
    if (!f) return nullptr;
    auto* file = new HookFile;
    file->f = f;
    file->known = !(access && std::strchr(access, 'a'));
    if (reading) {
        // setvbuf has to come before the first read or write of the stream. Without stdio's
        // buffer, the block is filled directly instead of passing through a second one.
        std::setvbuf(f, nullptr, _IONBF, 0);
        file->block = std::make_unique<char[]>(kReadBlock);
        file->blockSize = kReadBlock;
    } else {
        std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    }
    return reinterpret_cast<SAFile>(file);
}

SAOffset Tell(SAFile file)
{
    HookFile* h = Of(file);
    if (!h->known) {
        const long here = std::ftell(h->f);
        if (here < 0) return static_cast<SAOffset>(-1);
        h->position = static_cast<SAOffset>(here);
        h->known = true;
    }
    return h->position;
}

// stdio empties its buffer on every seek; shapelib seeks before each record
// even when it reads or writes right where the last one ended, so such seeks
// are skipped, and a read file's seeks within its block only move there.
SAOffset SeekUnlessThere(SAFile file, SAOffset offset, int whence)
{
    HookFile* h = Of(file);
    if (h->block && h->blockUsed > 0) {
        // The block's end counts as inside. With a block from 0 to 262144, a seek to 100 just sets
        // position, and so does one to 262144: the stream already stands there, and ReadBlocks
        // will fetch the next block from it.
        if (whence == SEEK_SET && offset >= h->blockStart &&
            offset <= h->blockStart + static_cast<SAOffset>(h->blockUsed)) {
            h->position = offset;
            return 0;
        }
        // The stream stands at the block's end: it is put where the reading
        // stands before it moves as asked.
        h->blockUsed = 0;
        h->blockStart = h->position;
        // A seek by SEEK_CUR counts from the stream's place, so without this step it would start
        // from the end of the block rather than from position.
        if (std::fseek(h->f, static_cast<long>(h->position), SEEK_SET) != 0) {
            h->known = false;
            return static_cast<SAOffset>(-1);
        }
    }
    if (whence == SEEK_SET && Tell(file) == offset) return 0;
    const int rc = std::fseek(h->f, static_cast<long>(offset), whence);
    h->known = false;
    if (rc == 0 && whence == SEEK_SET) {
        h->position = offset;
        h->known = true;
    }
    if (h->known) h->blockStart = h->position;
    return static_cast<SAOffset>(rc);
}

// Copies from a read file's blocks: whole elements, as fread counts them
// (the bytes of a last part element are copied too).
SAOffset ReadBlocks(HookFile* h, char* p, std::size_t size, std::size_t count)
{
    if (!h->known && Tell(reinterpret_cast<SAFile>(h)) == static_cast<SAOffset>(-1)) return 0;
    if (h->blockUsed == 0) h->blockStart = h->position;
    const std::size_t wanted = size * count;
    std::size_t got = 0;
    while (got < wanted) {
        // A read may span blocks. With the block from 0 to 262144, 200 bytes wanted at 262100 take
        // 44 from its end; the next block is then read to begin at 262144 and gives the other 156.
        const std::size_t at = static_cast<std::size_t>(h->position - h->blockStart);
        if (at < h->blockUsed) {
            const std::size_t n = std::min(wanted - got, h->blockUsed - at);
            std::memcpy(p + got, h->block.get() + at, n);
            got += n;
            h->position += static_cast<SAOffset>(n);
            continue;
        }
        // The block is used up: the next one, from where the stream stands
        // (the block's end).
        const std::size_t n = std::fread(h->block.get(), 1, h->blockSize, h->f);
        h->blockStart += static_cast<SAOffset>(h->blockUsed);
        h->blockUsed = n;
        if (n == 0) break;
    }
    // Elements of 8 bytes with 20 bytes read count as 2. The test for 0 prevents a division by
    // zero.
    return static_cast<SAOffset>(size == 0 ? 0 : got / size);
}

SAOffset Read(void* p, SAOffset size, SAOffset count, SAFile file)
{
    HookFile* h = Of(file);
    if (h->block)
        return ReadBlocks(h, static_cast<char*>(p), static_cast<std::size_t>(size),
                          static_cast<std::size_t>(count));
    const std::size_t got =
        std::fread(p, static_cast<std::size_t>(size), static_cast<std::size_t>(count), h->f);
    if (got == static_cast<std::size_t>(count))
        h->position += size * count;
    else
        h->known = false;  // a part of an element may have been read
    return static_cast<SAOffset>(got);
}

SAOffset Write(void* p, SAOffset size, SAOffset count, SAFile file)
{
    HookFile* h = Of(file);
    const std::size_t put =
        std::fwrite(p, static_cast<std::size_t>(size), static_cast<std::size_t>(count), h->f);
    if (put == static_cast<std::size_t>(count))
        h->position += size * count;
    else
        h->known = false;
    return static_cast<SAOffset>(put);
}

int Flush(SAFile file)
{
    return std::fflush(Of(file)->f);
}

int Close(SAFile file)
{
    HookFile* h = Of(file);
    // fclose writes out what stdio still buffers, so its result tells of a late write failure; the
    // HookFile is deleted either way.
    const int rc = std::fclose(h->f);
    delete h;
    return rc;
}

SAHooks MakeHooks()
{
    SAHooks hooks;
    // The defaults fill in the members not replaced below, so none is left unset. The hooks that
    // take an SAFile are replaced together, because the default ones expect a stdio stream behind
    // the handle.
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = OpenNoCase;
    hooks.FRead = Read;
    hooks.FWrite = Write;
    hooks.FSeek = SeekUnlessThere;
    hooks.FTell = Tell;
    hooks.FFlush = Flush;
    hooks.FClose = Close;
    hooks.Error = CatchError;
    return hooks;
}

std::shared_ptr<ShapeUi>& UiSlot()
{
    // A static inside the function is built at its first use, so the slot exists for callers that
    // run while other files' globals are still being set up.
    static std::shared_ptr<ShapeUi> ui;
    return ui;
}

const core::ListedHook kShapeUiListing(
    "shapefile import: the attribute and unit questions (import's windows)",
    [] { return static_cast<bool>(UiSlot()); });

std::string Printf(const char* format, long long value)
{
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string WithText(const char* format, const std::string& value)
{
    // A format with one %s cannot give more than its own length plus the value's, so a path of any
    // length fits without being cut.
    std::string text(std::strlen(format) + value.size() + 16, '\0');
    const int n = std::snprintf(text.data(), text.size(), format, value.c_str());
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

struct ShpCloser {
    void operator()(SHPInfo* h) const
    {
        if (h) SHPClose(h);
    }
};
struct DbfCloser {
    void operator()(DBFInfo* h) const
    {
        if (h) DBFClose(h);
    }
};
struct ObjectDeleter {
    void operator()(SHPObject* o) const
    {
        if (o) SHPDestroyObject(o);
    }
};

std::uintmax_t SizeOf(const std::string& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

}  // namespace

SAHooks* Hooks()
{
    static SAHooks hooks = MakeHooks();
    return &hooks;
}

std::string LastError()
{
    return t_lastError;
}
void ClearError()
{
    t_lastError.clear();
}

bool EndsWithNoCase(const std::string& text, const std::string& extension)
{
    if (text.size() < extension.size()) return false;
    return Lower(text.substr(text.size() - extension.size())) == Lower(extension);
}

std::string FindPartner(const std::string& path, const std::string& extension)
{
    fs::path p(path);
    p.replace_extension(extension);
    return FindNoCase(p.string());
}

void SetShapeUi(std::shared_ptr<ShapeUi> ui)
{
    UiSlot() = std::move(ui);
}
ShapeUi* CurrentShapeUi()
{
    return UiSlot().get();
}

// Keys are tried in turn over the whole list, so the key outranks the column order: HEIGHT,
// Elevation gives 1, not 0, because "elevation" is looked for first. Part of a name is enough, and
// -1 means that no column fits.
int PreselectedHeightColumn(const std::vector<std::string>& names)
{
    for (const char* key : {"elevation", "height", "elev"})
        for (std::size_t i = 0; i < names.size(); ++i)
            if (Lower(names[i]).find(key) != std::string::npos) return static_cast<int>(i);
    return -1;
}

double DbfNumber(const std::string& text)
{
    // The survey readers' one number rule: a text that holds no number (nor
    // blanks only) is not a number, which the job refuses as a height.
    return NumberOrNaN(text, kShapeNoValue);
}

bool ReadDbfTable(const std::string& path, DbfTable& table, std::string& error, bool values)
{
    table = DbfTable{};
    ClearError();
    std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpenLL(path.c_str(), "rb", Hooks()));
    if (!dbf) {
        error = "The attribute table " + path + " could not be opened";
        if (!LastError().empty()) error += " (" + LastError() + ")";
        error += ".";
        return false;
    }
    const std::uintmax_t size = SizeOf(path);
    // The counts in the header are checked against the file's size before they size the vectors
    // below. A header of 161 bytes and 1000 records of 50 need 50161 bytes; a file of 30000 is
    // refused. A negative count is taken as 0 in the sum and caught by its own test.
    const std::uintmax_t needed = static_cast<std::uintmax_t>(dbf->nHeaderLength) +
                                  static_cast<std::uintmax_t>(std::max(dbf->nRecords, 0)) *
                                      static_cast<std::uintmax_t>(dbf->nRecordLength);
    if (dbf->nRecords < 0 || dbf->nRecordLength <= 0 || needed > size) {
        // Filled in two steps: the doubled percent sign leaves a %s behind for WithText, which
        // puts in the path. The path is an argument there, so a percent sign in it stays plain
        // text.
        error = Printf(
            "The attribute table %%s is damaged: it names %lld records that the file cannot hold.",
            static_cast<long long>(dbf->nRecords));
        error = WithText(error.c_str(), path);
        return false;
    }
    const int fields = DBFGetFieldCount(dbf.get());
    for (int f = 0; f < fields; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(dbf.get(), f, name, &width, &decimals);
        table.names.emplace_back(name);
    }
    table.records = dbf->nRecords;
    // Without values, only names and the record count are filled; deleted and values stay empty,
    // which AddShapesToJob's column lookup takes as no value.
    if (!values) return true;
    table.deleted.assign(static_cast<std::size_t>(table.records), false);
    table.values.resize(static_cast<std::size_t>(table.records));
    for (int r = 0; r < table.records; ++r) {
        table.deleted[static_cast<std::size_t>(r)] = DBFIsRecordDeleted(dbf.get(), r) != 0;
        auto& row = table.values[static_cast<std::size_t>(r)];
        row.reserve(static_cast<std::size_t>(fields));
        for (int f = 0; f < fields; ++f) {
            // Shapelib returns a buffer that its next read overwrites, so the text is copied into
            // the row at once; null becomes an empty text.
            const char* text = DBFReadStringAttribute(dbf.get(), r, f);
            row.push_back(Trim(text ? text : ""));
        }
    }
    // A record that fails to load shows up as an error text from the hook, not as a return value
    // checked above, so the gathered texts are looked at once after the loop.
    if (!LastError().empty()) {
        error = "The attribute table " + path + " could not be read (" + LastError() + ").";
        return false;
    }
    return true;
}

bool CShapeFileReader::IsReadType(int t)
{
    return t == SHPT_POINT || t == SHPT_ARC || t == SHPT_POLYGON || t == SHPT_POINTZ ||
           t == SHPT_ARCZ || t == SHPT_POLYGONZ || t == SHPT_POLYGONM;
}

std::string CShapeFileReader::TypeLine(int t)
{
    switch (t) {
    case SHPT_POINT:
        return "Points - no z height\n";
    case SHPT_ARC:
        return "Polyline\n";
    case SHPT_POLYGON:
        return "Polygons\n";
    case SHPT_POINTZ:
        return "Point - z height\n";
    case SHPT_ARCZ:
        return "Polyline - with z height\n";
    case SHPT_POLYGONZ:
        return "Polygon - with z height\n";
    case SHPT_POLYGONM:
        return "polygonM - no z height\n";
    default:
        return "";
    }
}

bool CShapeFileReader::HasZ() const
{
    return m_nShapeType == SHPT_POINTZ || m_nShapeType == SHPT_ARCZ ||
           m_nShapeType == SHPT_POLYGONZ;
}

void CShapeFileReader::Clear()
{
    m_Shapes.clear();
    m_x.clear();
    m_y.clear();
    m_z.clear();
    m_partStarts.clear();
}

bool CShapeFileReader::Read(const std::string& path)
{
    // A reader may be used again, so what an earlier file left is removed before the first check
    // can fail.
    m_strError.clear();
    Clear();
    m_Dbf = DbfTable{};
    m_bHasDbf = false;
    m_strPrj.clear();
    m_nShapeType = 0;

    if (const std::string why = import::NotARegularFile(path); !why.empty()) {
        m_strError = WithText("The shapefile %s could not be opened", path) + ": " + why + ".";
        return false;
    }
    const std::string shxPath = FindPartner(path, ".shx");
    if (SizeOf(path) == 0 && !fs::exists(path)) {
        m_strError = WithText("The shapefile %s could not be opened.", path);
        return false;
    }
    if (shxPath.empty()) {
        m_strError = WithText(
            "The index file (.shx) of %s is missing: the shapefile cannot be read without it.",
            path);
        return false;
    }
    ClearError();
    std::unique_ptr<SHPInfo, ShpCloser> shp(SHPOpenLL(path.c_str(), "rb", Hooks()));
    if (!shp) {
        m_strError = WithText("The shapefile %s could not be opened", path);
        if (!LastError().empty()) m_strError += ": " + LastError();
        m_strError += ".";
        return false;
    }
    if (!ReadOpened(shp.get(), path)) {
        Clear();
        return false;
    }

    const std::string dbfPath = FindPartner(path, ".dbf");
    if (!dbfPath.empty()) {
        std::string error;
        // Shapes with heights of their own take none from the table: its
        // values are not read (its header still has to fit the shapes).
        if (!ReadDbfTable(dbfPath, m_Dbf, error, !HasZ())) {
            m_strError = error;
            Clear();
            return false;
        }
        m_bHasDbf = true;
        const std::int64_t shapes = shp->nRecords;
        // Table row r describes shape record r, a link by place alone. With unequal counts,
        // heights could be given to the wrong shapes, so both the shapes and the table are
        // dropped.
        if (m_Dbf.records != shapes) {
            m_strError =
                WithText("The attribute table of %s", path) +
                Printf(" holds %lld records", m_Dbf.records) +
                Printf(" but the shapefile %lld shapes: the files do not belong together.", shapes);
            Clear();
            m_Dbf = DbfTable{};
            m_bHasDbf = false;
            return false;
        }
    }
    const std::string prjPath = FindPartner(path, ".prj");
    // The projection file is optional: when it is absent, irregular or 64 KiB and more, the text
    // stays empty and ProjectionKind gives -1, which may lead to the question about longitudes and
    // latitudes.
    if (!prjPath.empty() && import::NotARegularFile(prjPath).empty() && SizeOf(prjPath) < 65536) {
        std::ifstream in(prjPath, std::ios::binary);
        m_strPrj.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return true;
}

bool CShapeFileReader::ReadOpened(SHPHandle shp, const std::string& name)
{
    int count = 0, type = 0;
    double minBound[4], maxBound[4];
    SHPGetInfo(shp, &count, &type, minBound, maxBound);
    m_nShapeType = type;
    if (!IsReadType(type)) return true;  // nothing of it is read; the caller says so
    const bool z = HasZ();
    const std::size_t shapes = static_cast<std::size_t>(std::max(count, 0));
    m_Shapes.reserve(shapes);
    if (type == SHPT_POINT || type == SHPT_POINTZ) {
        m_x.reserve(shapes);
        m_y.reserve(shapes);
        if (z) m_z.reserve(shapes);
    }
    // Each record is read into the one object the handle keeps (a record's
    // arrays are not allocated and freed again); it is handed back before
    // the next is read.
    SHPSetFastModeReadObject(shp, 1);
    for (int i = 0; i < count; ++i) {
        ClearError();
        std::unique_ptr<SHPObject, ObjectDeleter> object(SHPReadObject(shp, i));
        if (!object) {
            m_strError = WithText("The shapefile %s is damaged", name) +
                         Printf(": record %lld could not be read", i + 1LL);
            if (!LastError().empty()) m_strError += " (" + LastError() + ")";
            m_strError += ".\nNothing was imported.";
            return false;
        }
        // A null shape has no geometry but still has its table row, which is why the shape's
        // record number is stored and not its place in m_Shapes.
        if (object->nSHPType == SHPT_NULL) continue;
        if (object->nSHPType != type) {
            m_strError = WithText("The shapefile %s is damaged", name) +
                         Printf(": record %lld", i + 1LL) +
                         Printf(" has the shape type %lld", object->nSHPType) +
                         Printf(" in a file of type %lld.\nNothing was imported.", type);
            return false;
        }
        const int n = std::max(object->nVertices, 0);
        // Part starts later serve as ends and indexes into the shape's vertices, so those outside
        // 0 to n are refused here. A start equal to n is let through: it is an empty last part.
        for (int p = 0; p < object->nParts; ++p) {
            const int start = object->panPartStart[p];
            if (start < 0 || start > n) {
                m_strError =
                    WithText("The shapefile %s is damaged", name) +
                    Printf(
                        ": a part of record %lld starts beyond its points.\nNothing was imported.",
                        i + 1LL);
                return false;
            }
        }
        const double* xs = object->padfX;
        const double* ys = object->padfY;
        // Heights are not tested here; one that is not a number reaches the batch, which refuses
        // that point alone, while a bad position ends the whole import.
        for (int k = 0; k < n; ++k)
            if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) {
                m_strError = WithText("The shapefile %s is damaged", name) +
                             Printf(
                                 ": record %lld holds a position that is not a number.\nNothing "
                                 "was imported.",
                                 i + 1LL);
                return false;
            }
        if (n == 0) continue;
        Shape s;
        s.record = i;
        s.vertices = n;
        s.parts = std::max(object->nParts, 0);
        s.firstVertex = static_cast<std::int64_t>(m_x.size());
        s.firstPart = static_cast<std::int64_t>(m_partStarts.size());
        // m_z grows by n with every shape of a Z type, by zeros if need be, and stays empty for
        // the others, so that one index serves m_x, m_y and m_z.
        const double* zs = z ? object->padfZ : nullptr;
        if (n == 1) {
            m_x.push_back(xs[0]);
            m_y.push_back(ys[0]);
            if (z) m_z.push_back(zs ? zs[0] : 0.0);
        } else {
            m_x.insert(m_x.end(), xs, xs + n);
            m_y.insert(m_y.end(), ys, ys + n);
            // A Z type's record always carries its Z values.
            if (zs)
                m_z.insert(m_z.end(), zs, zs + n);
            else if (z)
                m_z.resize(m_z.size() + static_cast<std::size_t>(n), 0.0);
        }
        // Part starts are stored as the file gives them, counted from the shape's own first vertex
        // and not from the start of m_x.
        m_partStarts.insert(m_partStarts.end(), object->panPartStart,
                            object->panPartStart + s.parts);
        m_Shapes.push_back(s);
    }
    return true;
}

bool LooksGeographic(const CShapeFileReader& reader)
{
    bool any = false;
    for (const auto& s : reader.Shapes()) {
        const auto x = reader.X(s), y = reader.Y(s);
        for (std::size_t k = 0; k < x.size(); ++k) {
            // One position outside the ranges settles it. The test cannot prove the contrary: a
            // local grid with x 50 and y 20 passes too, which is why ButtonShape asks the user
            // when no projection text decides.
            if (std::fabs(x[k]) > 180 || std::fabs(y[k]) > 90) return false;
            any = true;
        }
    }
    return any;
}

int ProjectionKind(const std::string& prj)
{
    // The keyword before the first bracket names the kind of system: GEOGCS[...] gives 1,
    // PROJCS[...] gives 0. A text without a bracket is compared whole, and an empty one gives -1.
    std::string start = prj.substr(0, prj.find('['));
    start = Lower(Trim(start));
    if (start == "geogcs" || start == "geogcrs" || start == "geodcrs") return 1;
    if (start == "projcs" || start == "projcrs") return 0;
    return -1;
}

ShapeImportResult AddShapesToJob(CBrantlowDoc& doc, const CShapeFileReader& reader,
                                 const ShapeImportOptions& options, platform::Progress& progress)
{
    ShapeImportResult result;
    const int type = reader.ShapeType();
    const int jobUnit = doc.m_nLengthUnit;

    // The value of the chosen column for a record, in file units; no value
    // for a deleted record, a missing column or an empty text.
    auto column = [&](int field, std::int32_t record) {
        if (field < 0 || !reader.HasDbf()) return kShapeNoValue;
        const DbfTable& t = reader.Dbf();
        if (record < 0 || static_cast<std::size_t>(record) >= t.values.size() ||
            t.deleted[static_cast<std::size_t>(record)])
            return kShapeNoValue;
        const auto& row = t.values[static_cast<std::size_t>(record)];
        if (static_cast<std::size_t>(field) >= row.size() ||
            row[static_cast<std::size_t>(field)].empty())
            return kShapeNoValue;
        return DbfNumber(row[static_cast<std::size_t>(field)]);
    };
    // A height of the file in the job's unit, or no value.
    const int heightUnit = options.geographic ? kUnitMetres : options.fileUnit;
    // (A height that is no number stays so, for the job to refuse.)
    auto height = [&](double h) {
        // Large values are sorted out before conversion, so that no value is not scaled like a
        // real height.
        if (std::isfinite(h) && std::fabs(h) >= 1e10) return kShapeNoValue;
        double metres = h;
        ConvertUnits(heightUnit, kUnitMetres, &metres);
        // The range is tested in metres whatever the units. A NaN fails both comparisons and
        // passes on unchanged, while a height out of range becomes no value and its point is not
        // refused for it.
        if (metres < kLowestHeight || metres > kHighestHeight) return kShapeNoValue;
        ConvertUnits(heightUnit, jobUnit, &h);
        return h;
    };

    // One zone for the whole file: the job's UTM zone, else the first position's.
    int zone = 0;
    if (options.geographic) {
        int geoidType = -1, utmZone = 0, northern = 1;
        if (GetGeoidType(doc.GetJobStorage(), &geoidType) && geoidType == kGeoidUtmWgs84 &&
            GetGeoidUtmZone(doc.GetJobStorage(), &utmZone, &northern) && utmZone >= 1 &&
            utmZone <= 60)
            zone = utmZone;
        // The first shape has at least one vertex, because ReadOpened leaves out shapes without
        // any. Using its zone throughout keeps shapes that cross a zone border in one grid.
        if (zone == 0 && !reader.Shapes().empty())
            zone = Redfearn::OwnZone(reader.X(reader.Shapes().front()).front());
        result.zone = zone;
    }

    // Polygons with z values or measures fall under neither flag: each of their vertices becomes a
    // point of its own, without a string.
    const bool polygonPoints = type == SHPT_POLYGON && !options.polygonsAsStrings;
    const bool lines = type == SHPT_ARC || type == SHPT_ARCZ ||
                       (type == SHPT_POLYGON && options.polygonsAsStrings);

    // Every position is converted as it is added; one that cannot be is
    // left out (and counted), the others are numbered on among those kept.
    std::unique_ptr<CStringStore> store;
    if (lines) {
        const char* name = options.stringKind == 1   ? "Discon1"
                           : options.stringKind == 2 ? "Discon2"
                                                     : "Esri";
        store = std::make_unique<CStringStore>(name);
        store->SetFileParts(doc.GetDrive(), doc.GetDirectory(), doc.GetJobName());
        result.folder = name;
    }
    // Nothing here reads the job's points until the batch is finished.
    import::CPointBatch batch(doc.m_points, import::CPointBatch::Writing::AtFinish);
    const std::int64_t count =
        polygonPoints ? static_cast<std::int64_t>(reader.Shapes().size()) : reader.VertexCount();
    batch.Reserve(count);
    // New numbers follow the job's highest: after 250 the first is 251. The count goes up in add
    // once a position is projected, so a point the batch refuses leaves a gap.
    std::int32_t number = std::max<std::int32_t>(doc.m_points.GetHighestNumber(), 0);
    int current = -1;
    const std::string layer = "0", none;
    std::int64_t i = 0;  // positions converted
    int strings = 0;
    auto position = [&](double x, double y, double& outX, double& outY) {
        if (!options.geographic) {
            ConvertUnits(options.fileUnit, jobUnit, &x);
            ConvertUnits(options.fileUnit, jobUnit, &y);
            outX = x;
            outY = y;
            return true;
        }
        Redfearn projection;
        // Latitude comes first here, although x holds the longitude; the grid position comes back
        // in metres.
        if (projection.GeoToGrid(y, x, Redfearn::kDecimalDegrees,
                                 static_cast<std::int16_t>(zone)) != 0)
            return false;
        outX = projection.easting;
        outY = projection.northing;
        ConvertUnits(kUnitMetres, jobUnit, &outX);
        ConvertUnits(kUnitMetres, jobUnit, &outY);
        return true;
    };
    auto add = [&](double x, double y, double h, double d, int string) {
        double px = 0, py = 0;
        if (!position(x, y, px, py)) {
            ++result.notProjected;
            return;
        }
        // A string is opened at its first projected vertex, so one whose positions all fail is not
        // created. The index 0 gives the name str1.
        if (store && string != current) {
            store->AddString("str" + std::to_string(string + 1), 0, 0, 1);
            current = string;
            ++result.strings;
        }
        ++number;
        // Add returns -1 for a refused point, and its number must not enter the string, as no
        // point would bear it. The last argument is the place among the projected positions, from
        // 1, by which the summary names a refusal.
        const bool kept = batch.Add(layer, number, px, py, h, none, none, 0, kShapeNoValue,
                                    kShapeNoValue, d, 0, i + 1) >= 0;
        if (kept && store) store->AddVertex(number, kVertexPlain);
        if (kept && (std::fabs(h) < 1e10 || std::fabs(d) < 1e10)) ++result.withHeight;
        if (i % 100 == 0) progress.SetText(import::PointProgressText(i, count));
        ++i;
    };

    for (const auto& s : reader.Shapes()) {
        const double natural = column(options.columns.height, s.record);
        const double design = column(options.columns.designHeight, s.record);
        const auto xs = reader.X(s), ys = reader.Y(s), zs = reader.Z(s);
        const auto partStarts = reader.PartStarts(s);
        if (polygonPoints) {
            // The average of the first ring's vertices, its closing vertex left out.
            const std::size_t end =
                partStarts.size() > 1 ? static_cast<std::size_t>(partStarts[1]) : xs.size();
            // A ring of one vertex would leave nothing to average and divide by zero.
            if (end < 2) continue;
            double sx = 0, sy = 0;
            // A square 0 0, 0 10, 10 10, 10 0, 0 0 has end 5; the four vertices summed give 20 and
            // 20, and divided by 4 the point 5 5.
            for (std::size_t k = 0; k + 1 < end; ++k) {
                sx += xs[k];
                sy += ys[k];
            }
            const double n = static_cast<double>(end - 1);
            add(sx / n, sy / n, height(natural), height(design), -1);
            continue;
        }
        for (std::size_t k = 0; k < xs.size(); ++k) {
            // Polygon rings are strings of their own; a line's parts are joined.
            if (lines && type == SHPT_POLYGON && k > 0 && partStarts.size() > 1 &&
                std::find(partStarts.begin() + 1, partStarts.end(), static_cast<int>(k)) !=
                    partStarts.end())
                ++strings;
            // Shape z values replace the table's columns, and one of the two heights is set to no
            // value, so a z never counts as both natural and design height.
            double h = natural, d = design;
            if (reader.HasZ() && k < zs.size()) {
                if (type == SHPT_ARCZ && options.zIsDesign) {
                    d = zs[k];
                    h = kShapeNoValue;
                } else {
                    h = zs[k];
                    d = kShapeNoValue;
                }
            }
            add(xs[k], ys[k], height(h), height(d), lines ? strings : -1);
        }
        // The next shape starts a new string. With rings starting at 0 and 5 in a first polygon,
        // vertices 0 to 4 go to string 0, the rest to 1, and the next polygon begins with 2.
        if (lines) ++strings;
    }

    // Finish writes the held points, so it comes before the strings that refer to them by number
    // are handed to the document, and before the count is read.
    batch.Finish(result.refused);
    result.points = result.refused.pointsAdded;
    // release() passes the ownership of the store to the document; a store without strings is
    // deleted here instead.
    if (store && store->GetStringCount() > 0) doc.AddStringsToFolder(store.release(), 0, 0);
    if (result.points > 0) doc.SetModifiedFlag(true);
    return result;
}

import::ImportSummary ButtonShape(import::ImportContext& context){import::ImportSummary summary;
std::string path;
if (!import::TakeReaderPath(context, kShapeInitialName, kShapeFilter, path, summary))
    return summary;
platform::Prompt& prompt = context.prompt;
ShapeUi* ui = CurrentShapeUi();

CShapeFileReader reader;
if (!reader.Read(path)) {
    import::NoteReadFailure(context, summary, false, reader.Error());
    return summary;
}
const int type = reader.ShapeType();
// This text is built up along the way and shown at the end only when no point got a height, or at
// once for a type that is not read.
std::string message = kMessageStart;
message += Printf("ShapeType = %lld\n", type);
message += CShapeFileReader::TypeLine(type);
if (!CShapeFileReader::IsReadType(type)) {
    prompt.Message(message + Printf("Shapes of type %lld are not imported.", type));
    summary.status = import::ReadStatus::NothingImported;
    return summary;
}
if (reader.Shapes().empty()) {
    prompt.Message(WithText("The shapefile %s holds no shapes: nothing was imported.", path));
    summary.status = import::ReadStatus::NothingImported;
    return summary;
}

ShapeImportOptions options;
options.fileUnit = context.doc.m_nLengthUnit;
if (type == SHPT_POLYGON)
    options.polygonsAsStrings = prompt.Question(kPolygonQuestion, platform::QuestionButtons::YesNo,
                                                platform::Answer::Yes) == platform::Answer::Yes;
if (type == SHPT_ARCZ) {
    options.zIsDesign = prompt.Question(kNaturalDesignQuestion, platform::QuestionButtons::YesNo,
                                        platform::Answer::No) == platform::Answer::Yes;
    // No and Cancel both lead to the default branch: the strings are still made, with string kind
    // 0.
    switch (prompt.Question(kBreaklineQuestion, platform::QuestionButtons::YesNoCancel,
                            platform::Answer::Yes)) {
    case platform::Answer::Yes:
        options.stringKind = options.zIsDesign ? 2 : 1;
        break;
    default:
        options.stringKind = 0;
        break;
    }
}
if (type == SHPT_POINTZ) prompt.Message(std::to_string(reader.Shapes().size()) + " points read");

// The attribute table, when the shapes carry no heights.
const bool zHeights = reader.HasZ();
if (!zHeights) {
    if (!reader.HasDbf()) {
        message += WithText("Unable to open dbf file  %s\n",
                            FindPartner(path, ".dbf").empty()
                                ? fs::path(path).replace_extension(".dbf").string()
                                : FindPartner(path, ".dbf"));
        message += "DBF file either doesn't exist or is open in another process";
        prompt.Message(kNoDbf);
    } else {
        DbfChoice choice;
        choice.height = PreselectedHeightColumn(reader.Dbf().names);
        // Without a window the preselected column stands; when the user turns the window down, the
        // preselection is dropped too.
        if (ui && !ui->ChooseDbfColumns(reader.Dbf().names, choice)) choice = DbfChoice{};
        options.columns = choice;
        message += "FieldNames\n";
        for (const auto& n : reader.Dbf().names) message += "\t" + Lower(n) + "\n";
    }
}

// Longitudes and latitudes: the .prj decides; without one, positions that
// all fit are taken as such only when the user agrees.
switch (ProjectionKind(reader.Projection())) {
case 1:
    if (!LooksGeographic(reader)) {
        const std::string text = WithText(
            "The projection file of %s names longitudes and latitudes, but the positions lie "
            "beyond 180 "
            "and 90 degrees.\nNothing was imported.",
            path);
        import::NoteReadFailure(context, summary, false, text);
        return summary;
    }
    options.geographic = true;
    break;
case 0:
    options.geographic = false;
    break;
default:
    // The range test comes first, so the question is put only when the positions could be degrees.
    options.geographic =
        LooksGeographic(reader) &&
        prompt.Question(WithText(kLatLongQuestion, fs::path(path).filename().string()),
                        platform::QuestionButtons::YesNo,
                        platform::Answer::Yes) == platform::Answer::Yes;
    break;
}
// Asked after the projection is settled, because degrees need no unit of length; without a window
// the job's unit stays.
if (!options.geographic && ui) {
    int unit = options.fileUnit;
    if (ui->ChooseFileUnit(context.doc.m_nLengthUnit, unit)) options.fileUnit = unit;
}

const ShapeImportResult result = AddShapesToJob(context.doc, reader, options, context.progress);
summary.pointsAdded = result.points;
summary.place = import::SourcePlace::Point;
// The refusals gathered in the result's own summary are added here, which must happen before
// malformedLines is read below.
summary.MergeSkipped(result.refused);
summary.status =
    result.points > 0 ? import::ReadStatus::Imported : import::ReadStatus::NothingImported;
if (summary.malformedLines > 0) prompt.Message(import::SummaryText(summary));
if (result.withHeight == 0) {
    prompt.Message(message);
    prompt.Message(kNoHeights);
}
if (result.notProjected > 0)
    prompt.Message(
        Printf("%lld positions could not be projected into the job's grid and were left out.",
               static_cast<long long>(result.notProjected)));
return summary;
}  // namespace import

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// The read entry joins this description to ButtonShape. Designated initializers must follow the
// order in which the members are declared, so a new entry goes in its member's place and not
// simply at the end.
const DeclareImportFormat kShapeFormat{{
    .command = 33370,
    .label = "ESRI Shape",
    .initialName = kShapeInitialName,
    .filter = kShapeFilter,
    .tail = Tail::A,
    .flag = static_cast<int>(ReaderFlag::Shape),
    .memberName = "m_bShape",
    .operation = "ButtonShape",
    .button = 1041,
    .buttonText = "Import Esri Shape File",
    .buttonPlace = 3,
    .opening = ForeignOpening{.kind = ImportKind::Shp, .extension = ".shp", .place = 1},
    .read = [](ImportContext& context) { return ButtonShape(context); },
}};

}  // namespace
}  // namespace import
