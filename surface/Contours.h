// Contours of one ground surface at a time.
//
// Forming cuts every triangle of the surface's model at every contour level
// and writes the pieces, one straight segment per triangle and level, to the
// surface's cuts file "<drive><folder><job>.U<nn>" beside the job.
// BuildContoursFromCuts then sorts and joins them into contour lines in the
// stream "contour<n>" of the job's "surface" storage, which the drawing and
// the contour exports read record by record (OpenContourStream, ReadContour).
//
// Cuts file (little-endian, packed): a 256-byte header, written with the
// first segment (int16 1; doubles reference x and y = the first segment's
// first point times 1000, major interval, minor interval, lowest and highest
// level; zeros), then 20-byte records: float level, int32 x1, y1, x2, y2 in
// thousandths of the job's unit relative to the reference point, truncated
// toward zero. A surface that no level crosses leaves an empty file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DrawingCache.h"

class CBrantlowDoc;
class CPointDatabase;
class CSurfaceParamsList;
class FormTri;
namespace platform {
class CancelToken;
class Progress;
class Storage;
class Stream;
}  // namespace platform

// The segments of one contouring held in memory, as the cuts file would list
// them, with what tracing them into lines needs: for each segment its
// triangle slot and level number, and for each end the side of the triangle
// it crosses (0: corners 1-2, 1: corners 1-3, 2: corners 2-3), whether it
// lies on a corner, and whether it lies clear of the triangle's other sides.
struct CContourCuts {
    struct Record {
        float level;
        std::int32_t x1, y1, x2, y2;
    };
    bool headerWritten = false;  // some segment was found
    double refX = 0;
    double refY = 0;
    double major = 0;
    double minor = 0;
    double lowest = 0;
    double highest = 0;
    std::vector<Record> records;        // in the cuts file's order
    std::vector<std::int32_t> slots;    // the triangle of each record
    std::vector<std::int32_t> levels;   // its level as a whole number of minor intervals
    std::vector<std::uint8_t> ends;     // side of the first end (bits 0-1) and of the second
                                        // (bits 2-3); bit 4, 5: that end lies on a corner;
                                        // bit 6, 7: it lies three thousandths clear of
                                        // the triangle's other sides
    std::vector<std::int32_t> corners;  // three record indexes per slot; -1 for a slot not cut
    int slotCount = 0;
};

// What forming shows while it runs: each segment as it is found (world
// coordinates), and lines for the Message pane.
class CContourFormView {
public:
    virtual ~CContourFormView() = default;
    virtual void DrawSegment(double x1, double y1, double x2, double y2)
    {
        (void)x1;
        (void)y1;
        (void)x2;
        (void)y2;
    }
    virtual void AddMessage(const std::string& text) { (void)text; }
    virtual void ShowMessagePane() {}
};

class CContours {
public:
    static constexpr std::size_t kCutsHeaderSize = 256;
    static constexpr std::size_t kCutsRecordSize = 20;
    static constexpr std::size_t kStreamHeaderSize = 256;

    CContours();
    ~CContours();
    CContours(const CContours&) = delete;
    CContours& operator=(const CContours&) = delete;

    // ---- set-up ----------------------------------------------------------------
    void SetSurfaceNumber(int number) { m_surfaceNumber = number; }
    int GetSurfaceNumber() const { return m_surfaceNumber; }
    void SetModel(FormTri* model) { m_pModel = model; }
    FormTri* GetModel() const { return m_pModel; }
    void SetDocument(CBrantlowDoc* document, CPointDatabase* points);
    CPointDatabase* GetPoints() const { return m_pPoints; }
    // The job's "surface" storage, the job's drive, folder (with its trailing
    // separator) and name without extension, and the surface list.
    void SetStorage(platform::Storage* surfaceStorage, const std::string& drive,
                    const std::string& folder, const std::string& name,
                    CSurfaceParamsList* surfaces);
    platform::Storage* GetStorage() const { return m_pStorage; }
    CSurfaceParamsList* GetSurfaceList() const { return m_pSurfaces; }
    void SetSurfaceList(CSurfaceParamsList* surfaces) { m_pSurfaces = surfaces; }

    // The drawing set must be rebuilt before the next draw.
    void Invalidate() { m_renderSetValid = false; }
    bool IsRenderSetValid() const { return m_renderSetValid; }
    int GetRenderSetSurface() const { return m_renderSetSurface; }
    void SetRenderSetValid(int surface)
    {
        m_renderSetValid = true;
        m_renderSetSurface = surface;
    }

    // The drawing layer's render set (planview's GetContourRenderSet makes it).
    CDrawingCache* GetRenderCache() const { return m_renderSet.get(); }
    void SetRenderCache(std::unique_ptr<CDrawingCache> cache) { m_renderSet = std::move(cache); }

    // ---- levels and forming ----------------------------------------------------------
    // Lowest and highest level and both intervals: from the current surface
    // of the list, or (an empty list) from the model's corner heights with
    // intervals 0.1 and 1.0.
    void SetLevels();
    double GetLowestLevel() const { return m_lowest; }
    double GetHighestLevel() const { return m_highest; }
    double GetMinorInterval() const { return m_minorInterval; }
    double GetMajorInterval() const { return m_majorInterval; }

    // Writes the cuts file of the current surface. -1 when it was written to
    // the end; 0 when the model is unusable, the file cannot be written, the
    // minor interval is not positive, the surface reaches too far for the
    // file's coordinates, or the work was cancelled.
    int FormContours(CContourFormView* view, const platform::CancelToken* cancel = nullptr);

    // Cuts the current surface as FormContours does, keeping the segments in
    // `cuts` instead of writing the cuts file; the same results (a model that
    // cannot be contoured, a minor interval that is not positive, a surface
    // too wide, cancelling: 0; -1 otherwise).
    int CutContours(CContourFormView* view, const platform::CancelToken* cancel,
                    CContourCuts& cuts);
    // Writes the cuts file of the current surface from the segments, as
    // FormContours writes it (the file is the one kept when the lines are
    // not made at once). 0, or -1 after telling the user it failed.
    int WriteCutsFile(const CContourCuts& cuts) const;
    // Joins the segments into the stream "contour<n>" of the current surface:
    // the lines BuildContoursFromCuts makes of the cuts file FormContours
    // writes, with the same results and messages, without the file. Each
    // level is traced across the triangles' sides; a level where ends of
    // different lines lie within a thousandth of each other is joined as the
    // cuts file linker joins it.
    int WriteContourLines(const CContourCuts& cuts, CSurfaceParamsList* surfaces);

    // "<drive><folder><name>.U<nn>".
    static std::string CutsFilePath(const std::string& drive, const std::string& folder,
                                    const std::string& name, int number);
    std::string GetCutsFilePath() const;
    // "contour<n>".
    static std::string StreamName(int number);

    // ---- the contour stream reader ------------------------------------------------------
    // Opens "contour<surface>" and reads its header: 1 with the position after
    // it, 0 when there is no such stream (or not even a whole header).
    int OpenContourStream(int surface, std::shared_ptr<platform::Stream>& stream,
                          std::int64_t& position);
    // Reads the record at the position: stores the major flag, the level and
    // the point count, appends the points to xs and ys (and, when given, the
    // label distances to labels) and stores the next position; 1. At the end
    // of the stream (fewer than 2 bytes left), or when the record is damaged,
    // the stream is closed and 0 is answered; WasStreamDamaged then tells the
    // two apart.
    int ReadContour(std::shared_ptr<platform::Stream>& stream, std::int64_t& position,
                    std::int16_t& major, double& level, std::int16_t& count,
                    std::vector<double>& xs, std::vector<double>& ys,
                    std::vector<double>* labels = nullptr);
    bool WasStreamDamaged() const { return m_streamDamaged; }

private:
    // The cutting of CutContours and FormContours: -1 when it ran to the
    // end, kTooWide when the surface is too wide (the user was told), 0 when
    // it stopped; the segments found are in `cuts` either way.
    static constexpr int kTooWide = 1;
    int Cut(CContourFormView* view, const platform::CancelToken* cancel, CContourCuts& cuts);
    // One cutting: with sidesFirst, the sides lying on levels are counted
    // before anything is cut; without, as the triangles are cut, and
    // kSidesFirst tells that the cutting must be done again counting first.
    static constexpr int kSidesFirst = 2;
    int Cut(CContourFormView* view, const platform::CancelToken* cancel, CContourCuts& cuts,
            bool sidesFirst);
    // Room in the segment arrays for the cutting to come.
    void ReserveCuts(CContourCuts& cuts) const;

    bool m_renderSetValid = false;
    int m_renderSetSurface = -1;
    CSurfaceParamsList* m_pSurfaces = nullptr;
    platform::Storage* m_pStorage = nullptr;
    int m_surfaceNumber = 0;
    std::string m_drive;
    std::string m_folder;
    std::string m_jobName;
    CBrantlowDoc* m_pDocument = nullptr;
    CPointDatabase* m_pPoints = nullptr;
    FormTri* m_pModel = nullptr;
    double m_lowest = 0;
    double m_highest = 0;
    double m_minorInterval = 0.1;
    double m_majorInterval = 1.0;
    bool m_streamDamaged = false;
    std::unique_ptr<CDrawingCache> m_renderSet;
};

// Joins the segments of the surface's cuts file into contour lines and writes
// them to "contour<number>" of the surface storage: the major levels first,
// then the others, each in ascending order, and within a level the open lines
// before the closed rings. The cuts file is removed once the stream holds a
// line. Progress texts go to `progress`, steps to `step`; either may be null.
// 0 when the build ran to its end, -1 when it stopped (the user was told why,
// except for a missing or empty cuts file).
int BuildContoursFromCuts(platform::Progress* progress, platform::Progress* step,
                          platform::Storage* surfaceStorage, const std::string& drive,
                          const std::string& folder, const std::string& name,
                          CSurfaceParamsList* surfaces, std::int16_t number);

// How far a level lies from a whole multiple of the interval (0 when within
// 0.0001 of one); a level is major when this is 0 and the interval is not 0.
double IntervalRemainder(double level, double interval);
