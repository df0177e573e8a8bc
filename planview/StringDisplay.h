// Which linework strings the plan draws, folder by folder and string by
// string, as the "String Display" dialog edits it: each folder and string
// carries a check image (0 none drawn, 1 some, 2 all / drawn). The choices
// are written to the string stores only when the dialog's OK applies them.
#pragma once

#include <string>
#include <vector>

class CBrantlowDoc;
class CPointDatabase;
class CStringStore;

namespace planview {

// The tree text of string i: "[Warning ]name {code }   v,v,..." where a
// vertex is "*" when its point is gone, then "a" (type 99), "-" (type -1) or
// "+" (type 1), then the point number. "Warning " when the string has at
// most one vertex or a point is gone.
std::string StringItemText(const CStringStore& store, int i, const CPointDatabase& points);
// The string name of such a text: before "{", trimmed, without "Warning ";
// empty when the text has no "{".
std::string StringNameOfItemText(const std::string& text);

class CStringDisplayModel {
public:
    struct Folder {
        std::string name;
        CStringStore* store = nullptr;
        int image = 0;
        std::vector<int> images;         // one per string
        std::vector<std::string> texts;  // one per string
    };

    // The job's folders and strings with their images.
    void Fill(CBrantlowDoc& doc);
    std::vector<Folder>& Folders() { return m_folders; }
    const std::vector<Folder>& Folders() const { return m_folders; }

    // Every folder and string to the image (0 or 2).
    void SetAll(int image);
    // A click on an icon: drawn (2) goes to 0, anything else to 2; a folder
    // takes its strings along. The folder's own image is not recomputed when
    // one string is switched.
    void ClickFolder(int folder);
    void ClickString(int folder, int string);
    // Writes the visibility of every string to its store.
    void Apply() const;

    // Deletes the folder when it holds no strings; otherwise "The folder
    // contains strings - delete the strings first". True when deleted.
    bool DeleteFolder(CBrantlowDoc& doc, int folder);
    // Deletes the string by the name in its text; true when deleted.
    bool DeleteString(CBrantlowDoc& doc, int folder, int string);

private:
    std::vector<Folder> m_folders;
};

}  // namespace planview
