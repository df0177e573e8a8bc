// Points of a LAS point cloud (versions 1.0 to 1.4, point formats 0 to 10).
//
// CLasReader is the engine half of the "Reading LAS file" window: it reads
// and checks the public header, estimates how many points an extent window
// holds, and reads the point records on a worker thread into a list of kept
// points, which the window then adds to the job on its own thread. Of each
// record only X, Y and Z (three signed 32-bit integers at its start) are
// used; every kth record plus one is a candidate (k the sampling distance
// truncated), and a candidate inside the window is kept.
//
// The header is checked against the file before anything is read: the
// signature, the version, the header size, the point format and its record
// length, and that the point records the header counts lie inside the file.
// A file that fails is refused with a message and nothing is read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "import/ImportReader.h"

class CBrantlowDoc;

namespace import {

inline constexpr const char* kLasFilter = "las files (*.las) | *.las||";
inline constexpr const char* kLasInitialName = "*.las";
inline constexpr const char* kLasErrorOpening = "Error opening file";
inline constexpr const char* kLasNoSignature = "Not a valid LAS file - no valid signature";
inline constexpr const char* kLasStopping = "stopping import - hit cancel again to leave";

// The bytes a record of each point format needs at least (formats 0 to 10).
std::uint16_t LasMinimumRecordLength(std::uint8_t pointFormat);

// One kept point, as it goes into the job.
struct LasPoint {
    double x = 0, y = 0;
    float z = 0;
    // The record's place in the file, from 1, for the import's message (a
    // file of more records than this holds tells the last it holds).
    std::uint32_t record = 0;
};

// Where the reader takes its bytes: a file (read in pieces, never whole) or
// bytes held in memory.
class LasSource {
public:
    virtual ~LasSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to n bytes at an offset; returns how many were read.
    virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) = 0;
};
std::unique_ptr<LasSource> OpenLasFile(const std::string& path);
std::unique_ptr<LasSource> LasBytes(std::span<const std::uint8_t> bytes);

class CLasReader {
public:
    // ---- the header, as read -------------------------------------------------
    std::uint8_t m_nVersionMajor = 0, m_nVersionMinor = 0;
    std::string m_strSoftware;
    double m_dScaleX = 0, m_dScaleY = 0, m_dScaleZ = 0;
    double m_dOffsetX = 0, m_dOffsetY = 0, m_dOffsetZ = 0;
    double m_dMinX = 0, m_dMinY = 0, m_dMinZ = 0;
    double m_dMaxX = 0, m_dMaxY = 0, m_dMaxZ = 0;
    std::uint16_t m_nHeaderSize = 0;
    std::uint8_t m_nPointFormat = 0;
    std::uint32_t m_nPointDataOffset = 0;
    std::uint16_t m_nPointRecordLength = 0;
    std::uint64_t m_nTotalPoints = 0;

    // ---- what the user sets ----------------------------------------------------
    // The extent window (in the file's coordinates) starts at the header's
    // extents, so that an import left as it is takes the whole cloud.
    double m_dWindowMinX = 0, m_dWindowMinY = 0, m_dWindowMaxX = 0, m_dWindowMaxY = 0;
    double m_dSamplingDist = 5.0;
    // Header count, then the window estimate, 0 while importing, then the
    // points imported (the window's; the worker never touches it).
    std::uint64_t m_nPointCount = 0;
    // At most this many points are kept (what the job can still hold).
    std::uint64_t m_nMaxKept = 2147483647ull;

    // ---- the run -------------------------------------------------------------
    std::atomic<std::uint64_t> m_nRecordsRead{0};
    std::atomic<bool> m_bRunning{false};
    // Set when the worker has ended (read everything, met the end or stopped).
    std::atomic<bool> m_bFinished{false};
    // The run stopped because m_bRunning was cleared before the last record.
    std::atomic<bool> m_bStopped{false};
    // The run stopped because the job could hold no more points.
    std::atomic<bool> m_bFull{false};

    // Opens the file and reads its header; false with Error() set (the
    // window shows it and ends).
    bool ReadHeader(const std::string& path);
    // The same over a source already open (tests, the fuzz target).
    bool ReadHeader(std::unique_ptr<LasSource> source);
    const std::string& Error() const { return m_strError; }

    // The window estimate: the header's count times the share of the
    // header's extent area that the window covers (an even spread assumed;
    // the sampling distance is not counted). A window outside the extents,
    // or with its maximum below its minimum, holds 0; with extents of no
    // area the count is all or nothing as the window covers them or not.
    std::uint64_t EstimatePoints() const;

    // Records skipped before each candidate: the sampling distance truncated
    // toward zero (values below 1 skip nothing).
    std::uint64_t SkipCount() const;

    // The worker's procedure: reads the records from the start of the point
    // data and appends the kept points to `kept`. The caller sets
    // m_bRunning before it starts; the worker tests it before each piece of
    // records, clears it and sets m_bFinished at the end.
    void ReadPoints(std::vector<LasPoint>& kept);

    // "%.1f%%" of the records read.
    std::string ProgressText() const;

private:
    std::unique_ptr<LasSource> m_source;
    std::string m_strError;
};

// Adds kept points [first, last) to the job: numbered from `number` on, on
// layer "0", without re-sorting the indexes (the caller rebuilds them once).
// A point the job cannot keep (SurveyPointFault) is left out and takes no
// number; `refused`, when given, counts it by its record's place in the
// file. Returns the number the next point takes.
std::int32_t AddLasPoints(CBrantlowDoc& doc, const std::vector<LasPoint>& kept, std::size_t first,
                          std::size_t last, std::int32_t number, ImportSummary* refused = nullptr);

}  // namespace import
