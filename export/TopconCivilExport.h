// The Topcon civil files: a job for Topcon civil machine control as up to five
// files named after one base path: "_points.pt3" (the points),
// "_natural.tn3" and "_design.tn3" (a natural and a design surface with their
// triangles and each triangle's neighbours), "_lines.ln3" (the visible
// strings, arcs as bulges, and the field's section outlines when asked for)
// and "_controls.gc3" (the bench marks).
//
// All four formats are little-endian with UTF-16LE texts; the points, lines
// and triangle files keep each list in blocks of at most 128 records chained
// by their offsets (-2 at either end) and refer to records by (block, slot).
// Every file is written in metres, whatever the job's unit, and each is
// assembled whole in memory and then written through a temporary file, so a
// failed export leaves no half-written or empty file behind.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CBrantlowDoc;

namespace platform {
class Prompt;
}

namespace exportfmt {

inline constexpr int kCommandExportCivil = 33428;

inline constexpr const char* kCantFindPoint = "Error - Can't find point %d";
inline constexpr const char* kNoBenchMarks = "No bench marks - gc3 file not created";
inline constexpr const char* kNoSectionLines = "No field sections - no section lines in ln3 file";
inline constexpr const char* kTriangleError =
    "error in triangle file - please reform and try again";
inline constexpr int kNoSurfaces = 2249;   // "No Triangulated surfaces are present - Aborting"
inline constexpr int kNoTriangles = 2148;  // "There are no triangles"
inline constexpr const char* kPointsSuffix = "_points.pt3";
inline constexpr const char* kNaturalSuffix = "_natural.tn3";
inline constexpr const char* kDesignSuffix = "_design.tn3";
inline constexpr const char* kLinesSuffix = "_lines.ln3";
inline constexpr const char* kControlsSuffix = "_controls.gc3";
// No neighbour across a triangle's edge.
inline constexpr std::int32_t kNoNeighbour = -2;
}  // namespace exportfmt

class CExportTopconCivil {
public:
    struct BenchMarks {
        double east = 0, north = 0, height = 0;  // metres
        std::string name;                        // the point number
        std::string description;                 // the point's code
    };
    struct Coords {
        double east = 0, north = 0;  // metres; the file holds them less its layers' offsets
        float height = 0, bulge = 0;
    };
    struct Lines {
        std::int32_t first = 0;  // position of the line's first vertex among all vertices
        std::int32_t count = 0;
    };
    // A surface as the triangle file carries it.
    struct Surface {
        std::vector<std::int32_t> numbers;  // surface points, ascending
        std::vector<char> boundary;         // per surface point: on the outer boundary
        // Corners (point numbers, clockwise) and the neighbours across edges
        // 1-2, 1-3 and 2-3 (triangle positions, kNoNeighbour for none).
        std::vector<std::int32_t> c1, c2, c3;
        std::vector<std::int32_t> n12, n13, n23;
    };

    CExportTopconCivil(CBrantlowDoc& doc, platform::Prompt& prompt);

    // The dialog's choices: the names selected in its two surface boxes.
    std::string m_naturalSurface;
    std::string m_designSurface;
    // A chosen surface had no triangles: the dialog closes as cancelled.
    bool m_closeCancelled = false;
    // What the lines file carries: the visible strings, the field's section
    // outlines ("Export Section Lines"), or both.
    bool m_exportStrings = true;
    bool m_exportSectionLines = false;

    // ---- collecting -------------------------------------------------------------------------
    // The numbers of the live points, in record order.
    std::vector<std::int32_t> CollectPointNumbers() const;
    // Live points whose code, upper-cased, begins with "MB" or "BM".
    std::vector<BenchMarks> CollectBenchMarks() const;
    // The visible strings of every folder with at least one vertex.
    void CollectLines(std::vector<Coords>& vertices, std::vector<Lines>& lines) const;
    // One closed line per section of the grading field whose outline can be
    // built, in section order, at the heights of the chosen design surface
    // (of the natural one where the design has none; -999 where neither
    // has); the surfaces are loaded into the job's triangle model.
    // Returns the number of lines added.
    int CollectSectionLines(std::vector<Coords>& vertices, std::vector<Lines>& lines);
    // The chosen natural (design) surface's points and triangles; the
    // surface is loaded into the job's triangle model.
    void CollectSurfacePoints(bool design, Surface& surface);
    void CollectSurfaceTriangles(bool design, Surface& surface);

    // ---- the files' bytes -----------------------------------------------------------------------
    // False, with the message in `problem`, when the file cannot be made.
    bool BuildPointsFile(std::vector<std::uint8_t>& out, std::string& problem);
    bool BuildSurfaceFile(const std::string& path, bool design, std::vector<std::uint8_t>& out,
                          std::string& problem);
    bool BuildLinesFile(std::vector<std::uint8_t>& out, std::string& problem);
    // False with an empty problem when the job has no bench marks (told).
    bool BuildControlsFile(std::vector<std::uint8_t>& out, std::string& problem);

    // The title of a triangle file: its name without ".tn3", " - natural" or
    // " - design" after it ("NoName" when the path names no file).
    static std::string SurfaceTitle(const std::string& path, bool design);

    // ---- writing (each tells its own failures and never stops the others) ----------------------
    bool WritePointsFile(const std::string& path);
    bool WriteSurfaceFile(const std::string& path, bool design);
    // Section lines asked for where the field has none are told; with no
    // strings asked for either, no file is written.
    bool WriteLinesFile(const std::string& path);
    bool WriteControlsFile(const std::string& path);

private:
    double Metres(double value) const;
    bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // The field's outlines that can be built, in section order.
    std::vector<std::vector<std::pair<double, double>>> SectionOutlines() const;
    // The surface of the list chosen for the file; -1 (position) when none.
    int ChosenSurface(bool design) const;
    bool LoadChosen(bool design);

    CBrantlowDoc& m_doc;
    platform::Prompt& m_prompt;
};
