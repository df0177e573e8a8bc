// The streams the job document writes and reads itself: "strings" (the
// linework folders), "modes_shared" (angle format and length units),
// "plot_brantlow" (plot parameters) and "version" (the program that last
// saved). QRV reads and writes the same streams, so their bytes are fixed.
//
// The encoders give the stream's bytes; the decoders read bytes into the
// document's values and say how far they got.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/StringStore.h"

class CLayerTable;

namespace document {

// Values of "modes_shared".
struct ModesShared {
    std::int32_t angleFormat = 0;
    std::int32_t modeValue = 0;
    std::int32_t lengthUnit1 = 0;
    std::int32_t lengthUnit2 = 0;
    std::int32_t lengthUnit3 = 0;
};

// Values of "plot_brantlow".
struct PlotParameters {
    std::string text;
    double value1 = 210;
    double value2 = 297;
    double printScale = 1000;
    double originEast = 0;
    double originNorth = 0;
    double value6 = 90;
    double marginLeft = 0;
    double marginRight = 0;
    double marginTop = 0;
    double marginBottom = 0;
};

// Values of "version".
struct ProgramVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t build = 0;
    std::uint16_t revision = 0;
};

inline constexpr std::int32_t kStringsVersion = 3;
inline constexpr std::int32_t kModesSharedVersion = 1;
inline constexpr std::int32_t kPlotVersion = 2;

std::vector<std::uint8_t> EncodeModesShared(const ModesShared& modes);
// Reads into `modes` as far as the stream goes. Units 1 and 2 first take the
// value unit 3 has on entry. Returns false when the tag or version is not
// one this program reads (then nothing is changed). `complete` tells whether
// the bytes are a whole stream: the three units, or the older form that ends
// after the mode value, and nothing after.
bool DecodeModesShared(std::span<const std::uint8_t> bytes, ModesShared& modes,
                       bool* complete = nullptr);

std::vector<std::uint8_t> EncodePlotParameters(const PlotParameters& plot);
// Reads into `plot` as far as the stream goes (version 1 sets the margins
// to 0). A first text other than "VERSION" changes nothing and gives false.
// `complete` tells whether the bytes are a whole stream of version 1 or 2.
bool DecodePlotParameters(std::span<const std::uint8_t> bytes, PlotParameters& plot,
                          bool* complete = nullptr);

std::vector<std::uint8_t> EncodeVersion(const ProgramVersion& version);

// The folders of "strings". Writes version 3 with section 4, and section 5
// (the strings' attributes) when any string has attributes. Runs
// CleanVertices on every store first. Colour, linetype, width and surfaces
// are the effective ones.
std::vector<std::uint8_t> EncodeStrings(const core::StringFolderList& folders);

// How far a "strings" stream could be read.
enum class StringsReadResult {
    Complete,  // read to its end (or to the end of section 4 or 5)
    Empty,     // no bytes at all: a job without folders
    Damaged,   // short, damaged, of an older version, or with counts that
               // do not match: what could be read is in the folders
};

// Folder parts the decoder gives each new folder and store.
struct StringsContext {
    std::string drive;
    std::string folder;
    std::string jobName;
    CPointDatabase* points = nullptr;
    CLayerTable* layers = nullptr;
};

// Appends the folders of the stream to `folders` (which the caller empties).
// Vertex flags and values are kept as stored.
StringsReadResult DecodeStrings(std::span<const std::uint8_t> bytes, const StringsContext& context,
                                core::StringFolderList& folders);

}  // namespace document
