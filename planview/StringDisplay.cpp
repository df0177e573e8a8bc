/*
 * Holds a working copy of which strings are drawn, read from the job's string stores and written
 * back to them. Fill takes in names, visibility and tree texts; clicks and SetAll change only the
 * check images held here, until Apply writes them back by position and marks the drawing batches
 * out of date. The deletions act on the job at once and find their target by name, a string's name
 * being cut out of its tree text. StringItemText and StringNameOfItemText must therefore agree on
 * the text's form.
 */
#include "planview/StringDisplay.h"

#include <algorithm>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"

namespace planview {

namespace {

constexpr const char* kWarning = "Warning ";
constexpr const char* kFolderNotEmpty = "The folder contains strings - delete the strings first";

std::string Trim(const std::string& s)
{
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    const auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

int FolderImageOf(const CStringStore& store)
{
    const int n = store.GetStringCount();
    int visible = 0;
    for (int i = 0; i < n; ++i)
        if (store.IsStringVisible(i)) ++visible;
    // The test for none visible comes first, so a folder without strings gives 0 although visible
    // equals n. One visible string of three gives 1.
    return n == 0 || visible == 0 ? 0 : visible == n ? 2 : 1;
}

}  // namespace

std::string StringItemText(const CStringStore& store, int i, const CPointDatabase& points)
{
    std::string vertices;
    bool missing = false;
    const int count = store.GetVertexCount(i);
    for (int j = 0; j < count; ++j) {
        const int point = store.GetVertexPoint(i, j);
        if (j > 0) vertices += ",";
        // Without a header the point database cannot be searched, so each vertex is marked as
        // gone.
        if (!points.GetHeader() || points.FindPoint(point) < 0) {
            vertices += "*";
            missing = true;
        }
        const int type = store.GetVertexTypeByte(i, j);
        if (type == 99)
            vertices += "a";
        else if (type == -1)
            vertices += "-";
        else if (type == 1)
            vertices += "+";
        vertices += std::to_string(point);
    }
    std::string text = count <= 1 || missing ? kWarning : "";
    // The name must stay in front of the first brace, where StringNameOfItemText looks for it. A
    // finished text reads "Warning KERB {K }   12,a13,*14" when point 14 is gone.
    text += store.GetStringName(i) + " {" + store.GetStringCode(i) + " }   " + vertices;
    return text;
}

std::string StringNameOfItemText(const std::string& text)
{
    const auto brace = text.find('{');
    if (brace == std::string::npos) return std::string();
    std::string name = Trim(text.substr(0, brace));
    const std::string warning = Trim(kWarning);
    // The second test covers a string without a name, whose trimmed text is the bare word
    // "Warning"; it yields an empty name.
    if (name.rfind(warning + " ", 0) == 0 || name == warning)
        name = Trim(name.substr(warning.size()));
    return name;
}

void CStringDisplayModel::Fill(CBrantlowDoc& doc)
{
    // Choices not yet applied are lost here. The folders keep plain pointers to the stores, so the
    // model must not outlive them.
    m_folders.clear();
    for (const auto& folder : doc.m_folders) {
        // Skipped entries make a folder's index here differ from its index in the document, which
        // is why deletion goes by name.
        if (!folder || !folder->GetStore()) continue;
        CStringStore& store = *folder->GetStore();
        Folder f;
        f.name = store.GetName();
        f.store = &store;
        f.image = FolderImageOf(store);
        for (int i = 0; i < store.GetStringCount(); ++i) {
            f.images.push_back(store.IsStringVisible(i) ? 2 : 0);
            f.texts.push_back(StringItemText(store, i, doc.m_points));
        }
        m_folders.push_back(std::move(f));
    }
}

void CStringDisplayModel::SetAll(int image)
{
    for (Folder& f : m_folders) {
        f.image = image;
        for (int& s : f.images) s = image;
    }
}

void CStringDisplayModel::ClickFolder(int folder)
{
    if (folder < 0 || folder >= static_cast<int>(m_folders.size())) return;
    Folder& f = m_folders[static_cast<std::size_t>(folder)];
    // A folder partly drawn (1) goes to 2, so the first click shows all its strings.
    f.image = f.image == 2 ? 0 : 2;
    for (int& s : f.images) s = f.image;
}

void CStringDisplayModel::ClickString(int folder, int string)
{
    if (folder < 0 || folder >= static_cast<int>(m_folders.size())) return;
    Folder& f = m_folders[static_cast<std::size_t>(folder)];
    if (string < 0 || string >= static_cast<int>(f.images.size())) return;
    int& s = f.images[static_cast<std::size_t>(string)];
    s = s == 2 ? 0 : 2;
}

void CStringDisplayModel::Apply() const
{
    for (const Folder& f : m_folders) {
        if (!f.store) continue;
        // Guards the indexing should the store's string count have changed since Fill.
        const int n = std::min(f.store->GetStringCount(), static_cast<int>(f.images.size()));
        for (int i = 0; i < n; ++i)
            f.store->SetStringVisible(i, f.images[static_cast<std::size_t>(i)] != 0);
        // The batches leave out hidden strings, so GetRenderLots must build them again for the new
        // choice to show.
        f.store->SetBatchesBuilt(false);
    }
}

bool CStringDisplayModel::DeleteFolder(CBrantlowDoc& doc, int folder)
{
    if (folder < 0 || folder >= static_cast<int>(m_folders.size())) return false;
    Folder& f = m_folders[static_cast<std::size_t>(folder)];
    // The listed strings are checked first, so the job is not touched for a folder that shows any.
    // A refusal by the job gives the same message.
    if (!f.images.empty() || !::DeleteStringFolder(doc.m_folders, f.name)) {
        platform::CurrentPrompt().Message(kFolderNotEmpty);
        return false;
    }
    // The reference f must not be used after this erase.
    m_folders.erase(m_folders.begin() + folder);
    doc.SetModifiedFlag(true);
    return true;
}

bool CStringDisplayModel::DeleteString(CBrantlowDoc& doc, int folder, int string)
{
    if (folder < 0 || folder >= static_cast<int>(m_folders.size())) return false;
    Folder& f = m_folders[static_cast<std::size_t>(folder)];
    if (string < 0 || string >= static_cast<int>(f.texts.size())) return false;
    const std::string name = StringNameOfItemText(f.texts[static_cast<std::size_t>(string)]);
    // The job is changed first; on failure the lists below stay as they were.
    if (name.empty() || !::DeleteString(doc.m_folders, f.name, name)) return false;
    // Texts and images go together, because Apply matches images to the store's strings by
    // position.
    f.texts.erase(f.texts.begin() + string);
    f.images.erase(f.images.begin() + string);
    doc.SetModifiedFlag(true);
    return true;
}

}  // namespace planview
