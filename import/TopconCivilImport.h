// Topcon civil files into the job: .pt3 points, .tn3 triangulated surfaces,
// .gc3 control points and .ln3 line work.
//
// Each file is read whole and decoded before anything is added, every offset,
// count and reference checked against the bytes and the lists it names. A
// file whose header cannot be read is refused with a message and adds
// nothing; a file that breaks off further on (a block running past its end,
// a chain of blocks that loops) adds what was decoded before the break, and
// the user is told where the file broke off.
//
//  .pt3  points numbered from their names (unnamed points follow on from the
//        previous number); a number the job or the file already holds is
//        given to the imported point afresh, from the next thousand above
//        the highest, so no point of the job is touched.
//  .tn3  one surface, natural or design as the user answers; heights outside
//        -1000..15000 are no value; triangles naming a vertex the file does
//        not hold are left out.
//  .gc3  control points in a chain of blocks; latitude, longitude and WGS84
//        height into the attribute columns "Latitude", "Longitude" and
//        "WGS84 height".
//  .ln3  layers (AutoCAD colour index), vertices as points, lines as strings
//        in a folder per layer, arc bulges as arc centre points.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "import/ImportReader.h"

class CBrantlowDoc;

namespace platform {
class Progress;
class Prompt;
}  // namespace platform

namespace import {

inline constexpr const char* kTopconCannotOpen = "File %s could not be opened";
inline constexpr const char* kTopconCantConvert = "We cant convert this file. Can you send it to ";
inline constexpr const char* kTopconUnsupportedEntity =
    "An unsupported enity is found. Please send file to ";
// Where the messages above ask the user to send a file the reader cannot take.
inline constexpr const char* kTopconSupportAddress = "support@brantlow.example";
inline constexpr const char* kTN3SurfaceQuestion = "Enter Surface type Natural / Design ?";

// The AutoCAD Color Index palette: the RGB value of an index as a colour of
// the job (red in the lowest byte).
std::uint32_t AciColour(int index);

// What an import added, for the caller's summary and the tests.
struct TopconCivilResult {
    std::int64_t points = 0;
    std::int64_t renumbered = 0;  // .pt3: points given a number afresh
    std::int32_t renumberedFrom = 0;
    std::int64_t strings = 0;
    std::int64_t arcCentres = 0;
    std::int64_t triangles = 0;
    std::int64_t droppedTriangles = 0;  // corners naming no vertex of the file
    std::int64_t droppedVertices = 0;   // .ln3 line vertices beyond the vertex list
    std::int64_t layers = 0;
};

ImportSummary ImportPT3Bytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, platform::Prompt& prompt,
                             platform::Progress& progress, TopconCivilResult* result = nullptr);
// `design`: the surface is a design surface (else natural ground).
ImportSummary ImportTN3Bytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, bool design, platform::Prompt& prompt,
                             platform::Progress& progress, TopconCivilResult* result = nullptr);
ImportSummary ImportGC3Bytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, platform::Prompt& prompt,
                             platform::Progress& progress, TopconCivilResult* result = nullptr);
ImportSummary ImportLN3Bytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, platform::Prompt& prompt,
                             platform::Progress& progress, TopconCivilResult* result = nullptr);

// The surface question of the .tn3 reader: Yes for a design surface.
bool AskTN3Design(platform::Prompt& prompt);

// The readers of the flag table (m_bPT3, m_bTN3, m_bGC3, m_bLN3).
ImportSummary ButtonPT3(ImportContext& context);
ImportSummary ButtonTN3(ImportContext& context);
ImportSummary ButtonGC3(ImportContext& context);
ImportSummary ButtonLN3(ImportContext& context);

}  // namespace import
