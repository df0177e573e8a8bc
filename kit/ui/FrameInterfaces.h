// What the main frame asks of the panes and views it hosts, and of the
// subsystems whose job data its commands touch. A pane or view takes part by
// deriving from the interface (the frame finds it with dynamic_cast); a
// subsystem installs its hook at start-up. Until then the frame's command
// that needs it shows disabled and does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CBrantlowDocument;
class CField;
// The grading grid of the grid subsystem, under the name the panes use.
namespace gridlp {
class CGrid;
}
using CGrid = gridlp::CGrid;
class wxView;
class wxWindow;

namespace kit {

// The Field pane (1367).
class IFieldPane {
public:
    virtual ~IFieldPane() = default;
    virtual void SetField(CField* field, int section) = 0;
    virtual void ShowSection(int section) = 0;
};

// The Grid pane (1368).
class IGridPane {
public:
    virtual ~IGridPane() = default;
    virtual void SetGrid(CGrid* grid) = 0;
    // The pane's "View" tick: grading grids are drawn on the plan.
    virtual bool GetShowGrid() const = 0;
};

// The Rainfall pane (1374).
class IRainfallPane {
public:
    virtual ~IRainfallPane() = default;
    virtual int GetGridSize() const = 0;
    virtual std::uint32_t GetWaterColor() const = 0;
    virtual int GetRainfallRate() const = 0;
    virtual void SetPassCount(int passes) = 0;
    virtual void AddVolume(double volume) = 0;
    virtual void SetCellHeight(double time) = 0;
    virtual void SetChartMode(int mode) = 0;
    virtual void ClearChart() = 0;
    virtual void DrawChart() = 0;
};

// The GPS pane (1369).
class IGpsPane {
public:
    virtual ~IGpsPane() = default;
    // 3 = stake-out.
    virtual void SetMode(int mode) = 0;
    virtual void SetEast(const std::string& text) = 0;
    virtual void SetNorth(const std::string& text) = 0;
    virtual void SetHeight(const std::string& text) = 0;
    virtual void SetHdop(const std::string& text) = 0;
    virtual void SetSats(const std::string& text) = 0;
    virtual void SetStatus2(const std::string& text) = 0;
    // The receiver link's items ("On Line.", bytes waiting, the sentence's
    // time and position texts) and the signal bars of the satellites heard
    // (numbers ascending, -1 an empty slot).
    virtual void SetStatus1(const std::string& text) { (void)text; }
    virtual void SetBuffer(const std::string& text) { (void)text; }
    virtual void SetUtc(const std::string& text) { (void)text; }
    virtual void SetLat(const std::string& text) { (void)text; }
    virtual void SetLon(const std::string& text) { (void)text; }
    virtual void SetSignalStrengths(const int* numbers, const double* values, int count)
    {
        (void)numbers;
        (void)values;
        (void)count;
    }
};

// The GPS feedback pane (1373): the receiver's heartbeat and its last fix in
// flat colours (0x00BBGGRR).
class IGpsFeedbackPane {
public:
    virtual ~IGpsFeedbackPane() = default;
    virtual void Heartbeat() = 0;
    virtual void SetFixType(const std::string& text, std::uint32_t colour) = 0;
    virtual void SetSatellites(int satellites, std::uint32_t colour) = 0;
    virtual void SetHdop(double hdop, std::uint32_t colour) = 0;
    // 1e15: no value.
    virtual void SetPosition(double east, double north, double height) = 0;
};

// The Drain Profile pane (1370).
class IDrainProfilePane {
public:
    virtual ~IDrainProfilePane() = default;
    virtual void SetOutletMode(int mode) = 0;
    virtual void UpdateFromDrain() = 0;
    virtual void ApplyToDrain() = 0;
};

// The Pipe Profile pane (1375).
class IPipeProfilePane {
public:
    virtual ~IPipeProfilePane() = default;
    virtual void SetOutletMode(int mode) = 0;
    virtual void UpdateFromPipe() = 0;
};

}  // namespace kit

namespace kit {

// A plan view's current surface (the surface chooser reads and sets it).
// Setting another surface also drops whatever the view caches of the old one.
class IPlanSurfaceView {
public:
    virtual ~IPlanSurfaceView() = default;
    virtual int GetCurrentSurfaceNumber() const = 0;
    virtual void SetCurrentSurfaceNumber(int number) = 0;
};

// A profile window's view: the section profile (display section), the drain
// profile or the pipe profile. The frame tiles, toggles and asks for them by
// this, never by their class names.
class IProfileView {
public:
    enum class Kind { Section, Drain, Pipe };
    virtual ~IProfileView() = default;
    virtual Kind GetProfileKind() const = 0;
};

// A plan view's grading grids (grid reset, 1011).
class IPlanGridView {
public:
    virtual ~IPlanGridView() = default;
    // The first grid of the view's list; null when the view holds none.
    virtual CGrid* GetFirstGrid() = 0;
    // Moves the first grid's origin; false when the view holds no grid.
    virtual bool SetFirstGridOrigin(double x, double y) = 0;
};

// A plan view's rainfall simulation (2373, 2374).
class IPlanRainfallView {
public:
    virtual ~IPlanRainfallView() = default;
    // Starts the simulation; the result is the view's timer number.
    virtual int StartRainfallSimulation(int gridSize, std::uint32_t waterColour) = 0;
    // Clears the running flag, which stops it.
    virtual void StopRainfallSimulation() = 0;
};

// A plan view that takes the receiver's fixes ("gps_input"); only plan views
// derive from it. The frame hands a fix to the first of the job's views that
// does.
class IGpsInputView {
public:
    virtual ~IGpsInputView() = default;
    virtual int OnGpsInput(const std::string& fix) = 0;
};

}  // namespace kit

namespace kit {

// The grading fields' part of "delete section" (1000): the current section of
// the job's field (negative: no field or no section) and its deletion with
// its edges, after which the first section becomes current.
struct FieldSectionHooks {
    std::function<int(CBrantlowDocument& doc)> currentSection;
    std::function<void(CBrantlowDocument& doc, wxView* view, int section)> deleteSection;
    explicit operator bool() const { return currentSection && deleteSection; }
};
void SetFieldSectionHooks(FieldSectionHooks hooks);
const FieldSectionHooks& GetFieldSectionHooks();

// The receiver's utilities dialog (32852), run modally.
using GpsUtilitiesHook = std::function<void(wxWindow* parent)>;
void SetGpsUtilitiesHook(GpsUtilitiesHook hook);
const GpsUtilitiesHook& GetGpsUtilitiesHook();

}  // namespace kit
