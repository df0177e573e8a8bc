// The Topcon AG3 file: a land-grading job for Topcon machine control.
//
// The job's points (interior, perimeter and landmark points), the perimeter
// and the breaklines as polylines, the natural surface's triangles, the
// master benches and six fixed layers go into one little-endian paged file:
// a 1,390-byte header with a 30-entry directory, then blocks of fixed-size
// records of one kind each (import/TopconBlockFile.h), chained to the blocks
// of their kind by file offsets.
//
// CExportAG3 gathers everything from the job once (Gather, when its dialog
// opens) and assembles and writes the file when asked (Write). Lengths are
// written in metres, whatever the job's unit. The gathering never changes
// the job, except that its first natural surface with triangles becomes the
// current one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export/ExportFile.h"
#include "import/TopconBlockFile.h"

class CBrantlowDoc;

namespace exportfmt {
inline constexpr std::size_t kHeaderSize = 1390;
inline constexpr int kDirectoryEntries = 30;
inline constexpr const char* kListingName = "agformimport.csv";
inline constexpr int kCommandExportAG3 = 33468;
// The master-bench block holds 32 records; the first stays empty.
inline constexpr int kMaxMasterBenches = 31;
}  // namespace exportfmt

class CExportAG3 {
public:
    struct Point {
        std::int32_t number = 1;
        double east = 0, north = 0, height = 0;
        std::string code;
    };
    struct MB {
        double east = 0, north = 0, height = 0;
    };
    struct IdCode {
        std::u16string text;
        int kind = 0;  // 0 point-number text, 1 point code
        int point = 0;
    };
    struct Block5 {
        int number = 0;
        int code = -1;
    };
    struct BlockC {
        int count = 0;
        int first = 0;
        std::vector<double> east, north, height;
    };
    struct Origin {
        double east = 0, north = 0;
    };

    // What a write did.
    struct Outcome {
        bool created = false;  // false: the file could not be made (try another path)
        bool written = false;
        std::string message;  // what to tell the user
        std::string listingPath;
    };

    explicit CExportAG3(CBrantlowDoc& doc);

    // ---- gathering (once, when the dialog opens) ---------------------------------------
    void Gather();
    void CollectMasterBenches();
    void CollectBreaklines();
    void CollectPoints();
    void BuildTexts();
    // Things the user should know about what was gathered (an invented master
    // bench, points that are no surface corners); shown once.
    const std::vector<std::string>& Notes() const { return m_notes; }

    int CountBreaklineVertices() const;
    int CountTexts() const { return static_cast<int>(m_texts.size()); }
    // The breakline listing the machine's import tool reads.
    std::string BreaklineListing() const;

    // ---- the file ------------------------------------------------------------------------
    // Builds the whole file in the buffer; false with the reason when the job
    // does not fit the format's 16-bit counts.
    bool Assemble(std::string& problem);
    const std::vector<std::uint8_t>& Bytes() const { return m_buffer.Bytes(); }
    // Assembles and writes the file at path (through a temporary file in the
    // same folder, so a failed write leaves no half file), then the breakline
    // listing beside it.
    Outcome Write(const std::string& path);

    // ---- the lists (public for the dialog and the tests) -------------------------------------
    std::vector<Point> m_points;
    std::vector<MB> m_masterBenches;
    std::vector<IdCode> m_texts;
    std::vector<Block5> m_nameLinks;
    std::vector<BlockC> m_breaklines;
    std::vector<std::int32_t> m_tri1, m_tri2, m_tri3;  // positions among the surface points
    std::vector<std::int32_t> m_nb12, m_nb23, m_nb31;  // neighbours, -1 for none
    std::vector<unsigned> m_blockList;
    Origin m_interiorOrigin, m_perimeterOrigin, m_landmarkOrigin, m_surfaceOrigin;
    int m_nI = 0, m_nE = 0, m_nK = 0, m_nS = 0;
    // Vertices of the perimeter polyline (E, less any ring point that is a landmark).
    int m_nPolyline = 0;
    // Point numbers of the surface points, ascending (for the triangles).
    std::vector<std::int32_t> m_surfaceNumbers;

private:
    void BuildTriangleLists();
    void BuildBlockList();
    void WriteHeader();
    void WriteObjectBlock(int n);
    void WritePointBlock(int n);
    void WriteNameLinkBlock(int n);
    void WriteTextBlock(int n);
    void WriteLayerBlock();
    void WriteBreaklineBlock(int n);
    void WriteVertexLinkBlock(int n);
    void WriteTriangleBlock(int n);
    void WriteMasterBenchBlock();
    void WriteReservedBlock();
    void WriteSurfaceBlock();
    void WriteSettingsBlock();
    void WriteVertexDataBlock(int n);
    // Starts a block of the type at the write position; notes it as the
    // type's first block when it is.
    std::size_t BeginBlock(std::uint16_t type, std::uint16_t capacity, std::uint16_t used,
                           std::uint16_t recordLength);
    int Used(std::size_t count, int n) const;
    int LineCount() const
    {
        return static_cast<int>(m_breaklines.size()) + (m_nPolyline > 0 ? 1 : 0);
    }
    int N() const { return m_nI + m_nE + m_nK; }
    double Metres(double value) const;

    CBrantlowDoc& m_doc;
    import::BlockBuffer m_buffer;
    std::vector<std::int32_t> m_perimeterRing;  // point numbers
    std::vector<std::string> m_notes;
    std::vector<std::pair<std::uint16_t, std::size_t>> m_firstBlocks;  // type, offset
    std::vector<std::vector<std::size_t>> m_blockOffsets;              // by type
    bool m_haveSurface = false;
};
