// Multiplane text files (.txt): numbered survey points in a local grid whose
// first line, the master bench, also carries the bench's latitude and
// longitude. The reader places the bench at its UTM position and moves every
// other point with it, numbers the points on from the job's highest number
// keeping their order, and sets the job's georeference to the Trimble FL2
// type with the bench's latitude and longitude.
//
// Fields are tab separated when the line holds a tab (a run of tabs is one
// separator), else comma separated: number, X, Y, height, code (the rest of
// the line). The bench's code field holds "S27:30:15.5 E151:20:10.2" (the
// letters N/S and E/W with degrees:minutes:seconds) or "MB -27.5/151.25"
// (signed decimal degrees after the first blank and the "/").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/ImportReader.h"
#include "import/TextFormatLines.h"

namespace import {

// Splits one line (no line end). Number -1, X, Y and height 1e15 unless
// read; a value is read only when the separator after it is there (the
// height: when the third separator is there); the code only with the height.
void ParseMultiplaneLine(const std::string& line, std::int64_t* number, double* x, double* y,
                         double* height, std::string* code);

// The bench's latitude and longitude from its code field; false when the
// text holds neither form completely.
bool ParseMultiplaneLatLong(const std::string& codeField, double* latitude, double* longitude);

struct MultiplanePoint {
    std::int64_t number = -1;
    double x = 1e15, y = 1e15, height = 1e15;
    std::string code;
    std::int64_t line = 0;
};

struct MultiplaneFile {
    MultiplanePoint bench;
    double latitude = 0, longitude = 0;
    std::vector<MultiplanePoint> points;  // after the bench, in line order
    std::int64_t stoppedAtLine = 0;
};

enum class MultiplaneRead { Ok, CannotOpen, Binary, Empty, BadLine };

// Reads and checks the whole file; nothing of a file with a bad line is
// kept (the trouble says where). Blank lines are passed over.
MultiplaneRead ReadMultiplaneFile(const std::string& path, MultiplaneFile& file,
                                  textfmt::LineTrouble& trouble);

// The import dialog's reader (flag m_bMultiPlane, button 287).
ImportSummary ButtonMultiPlane(ImportContext& context);

}  // namespace import
