// String records, the store's accessors, effective attributes and folders.
#include "core/StringStore.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/HookList.h"
#include "core/LayerTable.h"
#include "platform/Prompt.h"

using core::kVertexArcCCW;
using core::kVertexArcCW;
using core::kVertexOnArc;
using core::kVertexPlain;
using core::kVertexSpiral;
using core::kVertexType4;
using core::kVertexType5;
using core::NormaliseVertexType;
using core::ParseSurfacesList;
using core::StringFolderList;
using core::StringLineTypeSupport;
using core::StringTextList;

namespace {

// One table of functions shared by all stores. Being a local static it is built on first use, so
// static objects in other files can reach it whatever the initialisation order.
StringLineTypeSupport& LineTypeSupport()
{
    static StringLineTypeSupport support;
    return support;
}

// The check looks at the table when it is called, and reports the hook as present only if both
// functions are set.
const core::ListedHook kLineTypeListing(
    "strings: the linetype table of the string stores (plan view)",
    [] { return LineTypeSupport().create && LineTypeSupport().findByName; });

// The limit counts bytes, so text of exactly that length is kept whole.
std::string Cut(const std::string& text, size_t limit)
{
    return text.size() > limit ? text.substr(0, limit) : text;
}

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Text made only of white space leaves a equal to b and gives an empty string.
std::string Trim(const std::string& text)
{
    size_t a = 0;
    size_t b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return text.substr(a, b - a);
}

}  // namespace

// Lets the listed types through and turns everything else into -1, so a stored vertex type is one
// of these or -1.
std::int8_t core::NormaliseVertexType(int type)
{
    switch (type) {
    case kVertexPlain:
    case kVertexArcCW:
    case kVertexArcCCW:
    case kVertexSpiral:
    case kVertexType4:
    case kVertexType5:
    case kVertexOnArc:
        return static_cast<std::int8_t>(type);
    default:
        return -1;
    }
}

// ---------------------------------------------------------------- collection

StringRecord* CStringCollection::GetString(int i)
{
    // Out-of-range indices give null, which the other accessors turn into their default results.
    // Records are held by pointer, so one obtained here stays valid while strings are added, but
    // not after its own string is deleted.
    if (i < 0 || i >= GetCount()) return nullptr;
    return m_records[static_cast<size_t>(i)].get();
}

const StringRecord* CStringCollection::GetString(int i) const
{
    if (i < 0 || i >= GetCount()) return nullptr;
    return m_records[static_cast<size_t>(i)].get();
}

StringVertex* CStringCollection::GetVertex(int i, int j)
{
    // The result points into the vertex vector, so inserting or deleting a vertex in that string
    // can invalidate it.
    StringRecord* r = GetString(i);
    if (!r || j < 0 || j >= static_cast<int>(r->vertices.size())) return nullptr;
    return &r->vertices[static_cast<size_t>(j)];
}

const StringVertex* CStringCollection::GetVertex(int i, int j) const
{
    const StringRecord* r = GetString(i);
    if (!r || j < 0 || j >= static_cast<int>(r->vertices.size())) return nullptr;
    return &r->vertices[static_cast<size_t>(j)];
}

int CStringCollection::GetVertexCount(int i) const
{
    const StringRecord* r = GetString(i);
    return r ? static_cast<int>(r->vertices.size()) : 0;
}

int CStringCollection::GetVertexPoint(int i, int j) const
{
    // A missing vertex and a missing string both give -1, which callers must not take for a point
    // number.
    const StringVertex* v = GetVertex(i, j);
    return v ? v->point : -1;
}

int CStringCollection::GetVertexRecord(int i, int j) const
{
    const StringVertex* v = GetVertex(i, j);
    return v ? v->record : -1;
}

int CStringCollection::AddString(StringRecord record)
{
    // No attribute entry is made here; the key and value lists grow only when SetAttributes needs
    // them.
    m_records.push_back(std::make_unique<StringRecord>(std::move(record)));
    return GetCount() - 1;
}

bool CStringCollection::AddVertex(int i, const StringVertex& vertex, int j)
{
    StringRecord* r = GetString(i);
    if (!r) return false;
    const int n = static_cast<int>(r->vertices.size());
    // Anything outside 0 to n means append, which is how callers pass -1 for the end.
    if (j < 0 || j > n) j = n;
    r->vertices.insert(r->vertices.begin() + j, vertex);
    return true;
}

void CStringCollection::DeleteString(int i)
{
    if (i < 0 || i >= GetCount()) return;
    m_records.erase(m_records.begin() + i);
    // The attribute lists may be shorter than the record list, hence the separate checks. Erasing
    // the same index keeps the rest aligned: with attributes set only on string 1, deleting string
    // 0 moves them to entry 0 along with their string.
    if (i < static_cast<int>(m_keys.size())) m_keys.erase(m_keys.begin() + i);
    if (i < static_cast<int>(m_values.size())) m_values.erase(m_values.begin() + i);
}

// True means that the string itself was deleted, not that a vertex was. An ordinary deletion and
// an index out of range both give false.
bool CStringCollection::DeleteVertex(int i, int j)
{
    StringRecord* r = GetString(i);
    if (!r || j < 0 || j >= static_cast<int>(r->vertices.size())) return false;
    r->vertices.erase(r->vertices.begin() + j);
    // Strings do not stay behind once their last vertex is removed, and the deletion shifts the
    // indices of all later strings.
    if (r->vertices.empty()) {
        DeleteString(i);
        return true;
    }
    return false;
}

void CStringCollection::SetAttributes(int i, const StringTextList& keys,
                                      const StringTextList& values)
{
    if (i < 0) return;
    const size_t need = static_cast<size_t>(i) + 1;
    // Growing the lists leaves null entries for strings in between that have no attributes; the
    // readers check for those. Setting attributes replaces the earlier lists whole.
    if (m_keys.size() < need) m_keys.resize(need);
    if (m_values.size() < need) m_values.resize(need);
    m_keys[static_cast<size_t>(i)] = std::make_unique<StringTextList>(keys);
    m_values[static_cast<size_t>(i)] = std::make_unique<StringTextList>(values);
}

bool CStringCollection::GetAttributes(int i, StringTextList& keys, StringTextList& values) const
{
    // On failure the caller's lists are left untouched. A null entry is not a failure: the lists
    // are emptied and the result is true.
    if (i < 0 || i >= static_cast<int>(m_keys.size()) || i >= static_cast<int>(m_values.size()) ||
        m_keys.size() != m_values.size())
        return false;
    keys.clear();
    values.clear();
    const StringTextList* k = m_keys[static_cast<size_t>(i)].get();
    const StringTextList* v = m_values[static_cast<size_t>(i)].get();
    if (k && v) {
        // Pairs are handed out only as far as both lists reach, so three keys with two values give
        // two pairs.
        const size_t n = std::min(k->size(), v->size());
        for (size_t p = 0; p < n; ++p) {
            keys.push_back((*k)[p]);
            values.push_back((*v)[p]);
        }
    }
    return true;
}

int CStringCollection::GetAttributeKeyCount(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_keys.size())) return 0;
    const StringTextList* k = m_keys[static_cast<size_t>(i)].get();
    return k ? static_cast<int>(k->size()) : 0;
}

void CStringCollection::Clear()
{
    m_keys.clear();
    m_values.clear();
    m_records.clear();
}

// ---------------------------------------------------------------- store: identity

void CStringStore::SetLineTypeSupport(StringLineTypeSupport support)
{
    // Install this before creating stores: a store asks for its linetype table only in its
    // constructor, so those made earlier stay without one. The lookup by name, by contrast, is
    // read at each call.
    LineTypeSupport() = std::move(support);
}

CStringStore::CStringStore()
{
    if (LineTypeSupport().create) m_lineTypes = LineTypeSupport().create();
}

CStringStore::CStringStore(const std::string& path) : CStringStore()
{
    m_source = path;
    // Split into drive (always empty here), folder with its trailing
    // separator, file title and extension with its dot.
    const size_t slash = path.find_last_of("/\\");
    // Both kinds of slash count as separators. "jobs/site/road.str" splits into "jobs/site/",
    // "road" and ".str".
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string extension;
    // The last dot is sought only after the folder has been taken off, so a dot in a folder name
    // is not mistaken for an extension. For "a.b.str" the title is "a.b".
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos) {
        extension = file.substr(dot);
        file.resize(dot);
    }
    m_drive.clear();
    m_folder = Cut(folder, 255);
    m_name = Cut(file, 259);
    m_extension = Cut(extension, 255);
}

// The drawing pass's batches are the store's own and go with it, so a new
// store made at the same address never meets them.
CStringStore::~CStringStore() = default;

void CStringStore::SetName(const std::string& name)
{
    // The source keeps the name uncut, while the name that is compared and shown by the store is
    // limited to 259 bytes.
    m_source = name;
    m_name = Cut(name, 259);
}

void CStringStore::SetFileParts(const std::string& drive, const std::string& folder,
                                const std::string& extension)
{
    // Two characters are enough for a drive letter and its colon.
    m_drive = Cut(drive, 2);
    m_folder = Cut(folder, 255);
    m_extension = Cut(extension, 255);
}

// ---------------------------------------------------------------- store: own fields

std::string CStringStore::GetStringName(int i) const
{
    const StringRecord* r = Rec(i);
    return r ? r->name : std::string();
}

void CStringStore::SetStringName(int i, const std::string& name)
{
    if (StringRecord* r = Rec(i)) r->name = name;
}

std::string CStringStore::GetStringCode(int i) const
{
    const StringRecord* r = Rec(i);
    // An empty code reads as "0", so callers do not see an empty text. Other codes come back in
    // upper case while the stored text keeps its own case.
    if (!r || r->code.empty()) return "0";
    return Upper(r->code);
}

bool CStringStore::IsStringVisible(int i) const
{
    const StringRecord* r = Rec(i);
    return r && r->visible != 0;
}

void CStringStore::SetStringVisible(int i, bool visible)
{
    if (StringRecord* r = Rec(i)) r->visible = visible ? 1 : 0;
    // The drawing batches depend on which strings are visible, so they are marked as not built.
    m_batchesBuilt = 0;
}

bool CStringStore::IsStringClosed(int i) const
{
    const StringRecord* r = Rec(i);
    return r && r->closed != 0;
}

void CStringStore::SetStringClosed(int i, int closed)
{
    // Only the low byte is kept, so 256 is stored as 0 and reads as open. The next
    // MarkClosedStrings overwrites the value.
    if (StringRecord* r = Rec(i)) r->closed = static_cast<std::uint8_t>(closed & 0xff);
}

bool CStringStore::IsStringInView(int i) const
{
    const StringRecord* r = Rec(i);
    return r && r->inView != 0;
}

void CStringStore::SetStringInView(int i, bool inView)
{
    if (StringRecord* r = Rec(i)) r->inView = inView ? 1 : 0;
}

int CStringStore::GetOwnColour(int i) const
{
    const StringRecord* r = Rec(i);
    return r ? r->colour : 0;
}

int CStringStore::GetOwnLinetype(int i) const
{
    const StringRecord* r = Rec(i);
    return r ? r->linetype : 1;
}

int CStringStore::GetOwnLineWidth(int i)
{
    StringRecord* r = Rec(i);
    if (!r) return 1;
    // A width of zero or less is corrected in the record itself, which is why this getter is not
    // const.
    if (r->lineWidth <= 0) r->lineWidth = 1;
    return r->lineWidth;
}

bool CStringStore::GetUseLayerAttributes(int i) const
{
    const StringRecord* r = Rec(i);
    return r && r->useLayer != 0;
}

void CStringStore::SetUseLayerAttributes(int i, int flag)
{
    if (StringRecord* r = Rec(i)) r->useLayer = flag ? 1 : 0;
}

std::string CStringStore::GetOwnSurfaces(int i) const
{
    const StringRecord* r = Rec(i);
    return r ? r->surfaces : std::string();
}

void CStringStore::SetStringSurfaces(int i, const std::string& surfaces)
{
    if (StringRecord* r = Rec(i)) r->surfaces = surfaces;
}

void CStringStore::SetStringAttributes(int i, const StringTextList& keys,
                                       const StringTextList& values)
{
    // The lists are stored by index in the collection, so i must be a string that already exists
    // for the attributes to belong to it.
    m_strings.SetAttributes(i, keys, values);
}

void CStringStore::GetStringAttributes(int i, StringTextList& keys, StringTextList& values) const
{
    // The collection's result is dropped, so for a string past the attribute lists the caller's
    // lists keep what they held. Pass empty lists to tell the cases apart.
    m_strings.GetAttributes(i, keys, values);
}

// ---------------------------------------------------------------- store: effective attributes

bool CStringStore::UsesLayerAttributes(int i) const
{
    // Decides for colour, linetype, width and surfaces alike whether the layer or the string's own
    // value counts.
    const StringRecord* r = Rec(i);
    if (!r || !r->useLayer) return false;
    // Since an empty code reads as "0", such a string still follows a layer, the one named "0".
    // Only a code made of blanks fails this test.
    return !Trim(GetStringCode(i)).empty();
}

const LayerRecord* CStringStore::FindCodeLayer(int i) const
{
    // Searches in table order and returns the first match. Null stands both for no layer table and
    // for no layer of that name, so callers that treat the two differently test m_layers
    // themselves.
    if (!m_layers) return nullptr;
    const std::string code = GetStringCode(i);
    const int count = m_layers->GetCount();
    for (int k = 0; k < count; ++k) {
        const LayerRecord* layer = m_layers->GetLayer(static_cast<unsigned>(k));
        if (layer && layer->name == code) return layer;
    }
    return nullptr;
}

int CStringStore::GetStringColour(int i)
{
    // The fallbacks differ once the layer governs: 255 without a layer table, 0 when the table has
    // no layer for the code.
    if (!UsesLayerAttributes(i)) return GetOwnColour(i);
    if (!m_layers) return 255;
    const LayerRecord* layer = FindCodeLayer(i);
    return layer ? static_cast<int>(layer->colour) : 0;
}

int CStringStore::GetStringLinetype(int i)
{
    if (!UsesLayerAttributes(i)) {
        // A store without its linetype table (no plan view installed one)
        // keeps the string's own number rather than losing it on a save.
        return GetOwnLinetype(i);
    }
    // For a layer-governed string, 1 is returned when there is no linetype table or no lookup
    // function, and 0 when the layer cannot be found.
    if (!m_lineTypes) return 1;
    if (!m_layers) return 0;
    const LayerRecord* layer = FindCodeLayer(i);
    if (!layer) return 0;
    const auto& find = LineTypeSupport().findByName;
    return find ? find(*m_lineTypes, layer->linetypeName) : 1;
}

int CStringStore::GetStringLineWidth(int i)
{
    if (!UsesLayerAttributes(i)) return GetOwnLineWidth(i);
    // A string that follows its layer gets width 1 if that layer cannot be found; its own width is
    // not used as a substitute.
    if (!m_layers) return 1;
    const LayerRecord* layer = FindCodeLayer(i);
    return layer ? layer->lineWidth : 1;
}

std::string CStringStore::GetStringSurfaces(int i)
{
    if (!UsesLayerAttributes(i)) return GetOwnSurfaces(i);
    // A missing layer table or layer gives an empty list, so the string then belongs to no
    // surface.
    const LayerRecord* layer = FindCodeLayer(i);
    return layer ? layer->surfaces : std::string();
}

// Reads numbers and tilde ranges separated by commas, keeping their order and any repeats.
// "1,3~5,9~7" gives 1, 3, 4, 5, 9, 8, 7, and blank text gives nothing.
std::vector<std::uint16_t> core::ParseSurfacesList(const std::string& list)
{
    std::vector<std::uint16_t> numbers;
    const std::string text = Trim(list);
    if (text.empty()) return numbers;
    // Limits what one range can add, so "1~5000" stops after 1001 numbers, at 1001. The limit
    // applies to each range, not to the whole list.
    constexpr long kMaxRange = 1001;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t tilde = item.find('~');
        if (tilde == std::string::npos) {
            // atol yields 0 for text without a leading number, so the empty item in "1,,2" adds a
            // 0. The cast keeps the low 16 bits: 65537 becomes 1.
            numbers.push_back(static_cast<std::uint16_t>(std::atol(item.c_str())));
        } else {
            const std::string rest = item.substr(tilde + 1);
            // A range without an end, such as "5~", adds nothing. One without a start, such as
            // "~2", begins at 0.
            if (!Trim(rest).empty()) {
                const long a = std::atol(item.substr(0, tilde).c_str());
                const long b = std::atol(rest.c_str());
                if (a == b) {
                    numbers.push_back(static_cast<std::uint16_t>(a));
                } else if (a < b) {
                    for (long n = a, k = 0; n <= b && k < kMaxRange; ++n, ++k)
                        numbers.push_back(static_cast<std::uint16_t>(n));
                } else {
                    for (long n = a, k = 0; n >= b && k < kMaxRange; --n, ++k)
                        numbers.push_back(static_cast<std::uint16_t>(n));
                }
            }
        }
        // The last item has no comma after it, so the loop ends here once that item has been
        // handled.
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return numbers;
}

bool CStringStore::IsStringInSurface(int i, int surface)
{
    // The list is the effective one, so a string that follows its layer is tested against the
    // layer's surfaces. It is parsed afresh on each call, which matters in loops over many
    // strings.
    for (std::uint16_t n : ParseSurfacesList(GetStringSurfaces(i)))
        if (static_cast<int>(n) == surface) return true;
    return false;
}

bool CStringStore::FindStringLayer(int i, std::uint32_t* fillColour)
{
    const StringRecord* r = Rec(i);
    // Only a visible, closed string with vertices can be filled. The closed flag is the stored
    // one, so it must have been set by MarkClosedStrings or SetStringClosed beforehand.
    if (!r || !r->visible || r->vertices.empty() || !r->closed || !m_layers) return false;
    const std::string code = GetStringCode(i);
    const int count = m_layers->GetCount();
    for (int k = 0; k < count; ++k) {
        const LayerRecord* layer = m_layers->GetLayer(static_cast<unsigned>(k));
        // The layer name is put in upper case to match the code, which GetStringCode has already
        // converted.
        if (!layer || Upper(layer->name) != code) continue;
        // The first layer with the name decides: if it has no fill, the search stops. The caller's
        // colour is written only on success and may be null if it is not wanted.
        if (layer->fill == 0) return false;
        if (fillColour) *fillColour = layer->fillColour;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- store: vertex fields

int CStringStore::GetVertexType(int i, int j) const
{
    const StringVertex* v = Vtx(i, j);
    // The type is read as an unsigned byte, so an unrecognised type stored as -1 comes back as 255
    // here and as -1 from GetVertexTypeByte. A missing vertex gives 0 from both.
    return v ? static_cast<int>(static_cast<std::uint8_t>(v->type)) : 0;
}

int CStringStore::GetVertexTypeByte(int i, int j) const
{
    const StringVertex* v = Vtx(i, j);
    return v ? static_cast<int>(v->type) : 0;
}

void CStringStore::SetVertexType(int i, int j, int type)
{
    // An unrecognised type is stored as -1 rather than refused, so the previous type is lost.
    if (StringVertex* v = m_strings.GetVertex(i, j)) v->type = NormaliseVertexType(type);
    ++m_generation;
}

int CStringStore::GetVertexFlag1(int i, int j) const
{
    const StringVertex* v = Vtx(i, j);
    return v ? v->flag1 : 0;
}

int CStringStore::GetVertexFlag2(int i, int j) const
{
    const StringVertex* v = Vtx(i, j);
    return v ? v->flag2 : 0;
}

int CStringStore::GetVertexFlag3(int i, int j) const
{
    const StringVertex* v = Vtx(i, j);
    return v ? v->flag3 : 0;
}

int CStringStore::GetVertexFlag4(int i, int j) const
{
    const StringVertex* v = Vtx(i, j);
    return v ? v->flag4 : 0;
}

int CStringStore::GetVertexValue1(int i, int j) const
{
    const StringVertex* v = Vtx(i, j);
    return v ? v->value1 : 0;
}

int CStringStore::GetVertexValue2(int i, int j) const
{
    const StringVertex* v = Vtx(i, j);
    return v ? v->value2 : 0;
}

void CStringStore::SetVertexFlags(int i, int j, int flag1, int flag2, int flag3, int flag4)
{
    if (StringVertex* v = m_strings.GetVertex(i, j)) {
        // Each flag keeps its low eight bits, as in AddVertexEx, so a vertex gets the same flags
        // by either route.
        v->flag1 = static_cast<std::uint8_t>(flag1);
        v->flag2 = static_cast<std::uint8_t>(flag2);
        v->flag3 = static_cast<std::uint8_t>(flag3);
        v->flag4 = static_cast<std::uint8_t>(flag4);
    }
}

void CStringStore::SetVertexValues(int i, int j, int value1, int value2)
{
    if (StringVertex* v = m_strings.GetVertex(i, j)) {
        v->value1 = value1;
        v->value2 = value2;
    }
}

void CStringStore::SetVertexRecord(int i, int j, int record)
{
    // Replaces only the cached record index and leaves the point number, which is what the point
    // searches compare.
    if (StringVertex* v = m_strings.GetVertex(i, j)) v->record = record;
}

// ---------------------------------------------------------------- folder

CStringFolder::CStringFolder(const std::string& name, const std::string& drive,
                             const std::string& folder, const std::string& extension,
                             CPointDatabase* points)
    : m_store(std::make_unique<CStringStore>()), m_name(Cut(name, 259))
{
    // The folder creates its own store and passes on the uncut name; the folder's copy and the
    // store's are each cut to 259 bytes.
    m_store->SetName(name);
    m_store->SetFileParts(drive, folder, extension);
    m_store->SetPointDatabase(points);
}

CStringFolder::~CStringFolder() = default;

void CStringFolder::SetStore(CStringStore* store)
{
    // Without this test, resetting to the pointer already held would delete the store and leave
    // the folder pointing at it. Any other pointer becomes the folder's property and the old store
    // is destroyed.
    if (store == m_store.get()) return;
    m_store.reset(store);
}

// ---------------------------------------------------------------- job-level deletions

bool DeleteStringFolder(StringFolderList& folders, const std::string& name)
{
    // Folders are matched by their store's name, and those without a store are passed over. The
    // first match decides the result.
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        CStringStore* store = (*it)->GetStore();
        if (!store || store->GetName() != name) continue;
        // Only an empty folder is removed; one that still holds strings is left in place and the
        // result is false.
        if (store->GetStringCount() > 0) return false;
        // Erasing invalidates the iterator, so the function returns at once instead of continuing
        // the loop.
        folders.erase(it);
        return true;
    }
    return false;
}

bool DeleteString(StringFolderList& folders, const std::string& folderName,
                  const std::string& stringName)
{
    for (auto& folder : folders) {
        CStringStore* store = folder->GetStore();
        if (!store || store->GetName() != folderName) continue;
        // The search goes on after the first hit, because a name that occurs twice does not say
        // which string is meant. In that case the user is told and nothing is deleted.
        int found = -1;
        for (int i = 0; i < store->GetStringCount(); ++i) {
            if (store->GetStringName(i) != stringName) continue;
            if (found >= 0) {
                platform::CurrentPrompt().Message(
                    "There is more than one string with the same name\r\n"
                    "Please delete by selecting on-screen and delete key");
                return false;
            }
            found = i;
        }
        // If this folder does not hold the string, the loop moves on, so a later folder with the
        // same name is searched too.
        if (found >= 0) {
            store->DeleteString(found);
            return true;
        }
    }
    return false;
}

bool core::FoldersReferToPoint(const StringFolderList& folders, int point)
{
    // Asks the store of each folder in turn and stops at the first that uses the point; folders
    // without a store are passed over.
    for (const auto& folder : folders) {
        const CStringStore* store = folder->GetStore();
        if (store && store->RefersToPoint(point)) return true;
    }
    return false;
}
