// The engine half of the import dialog: the file path, the reader flags and
// the work arrays that several readers share, and the run of the flagged
// readers. The window (import/ui/ImportDialog) holds one of these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CBrantlowDoc;

namespace import {
struct ImportSummary;
class ImportUi;
}  // namespace import

namespace platform {
class Progress;
class Prompt;
}  // namespace platform

class CImportWork {
public:
    static constexpr std::size_t kMaxCodes = 10;

    explicit CImportWork(CBrantlowDoc* doc) : m_pDoc(doc) {}

    CBrantlowDoc* m_pDoc;
    std::string m_strFileName;
    // One per reader, in the order of import::ReaderFlag.
    std::array<std::uint8_t, 20> m_flags{};

    // Distinct point codes met by a reader (at most ten), read by the caller.
    std::vector<std::string> m_Codes;
    // Vertices and triangle corners of the triangle-network readers.
    std::vector<double> m_Vertex1, m_Vertex2, m_Vertex3;
    std::vector<std::uint32_t> m_Corner1, m_Corner2, m_Corner3;

    // Adds a code unless it is there already or ten are held.
    void AddCode(const std::string& code);

    bool AnyFlag() const;
    void SetFlag(int flag, bool on = true);

    // Runs every raised flag's reader in table order (the dialog's flag
    // mode). The result sums up all of them: Imported when any reader
    // added something.
    import::ImportSummary RunFlagged(platform::Prompt& prompt, platform::Progress& progress,
                                     import::ImportUi* ui);
};
