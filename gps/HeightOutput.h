// Machine guidance by height: the height/depth readout of a plan view (how
// far the receiver lies above or below the design surface, with arrows that
// tell which way to move) and the output port ("Comms2"), which carries one
// line per fix to equipment on the machine. The readout and the port are
// opened and closed together by the "Height,Depth" command.
//
// The output line is "%.3f,%.3f\r\n": the design height and the receiver's
// height, both in metres whatever the job's unit. A design height that is
// not known (no design surface under the receiver) is sent as "null"; no
// line is sent for a fix without a height.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gps/PortSettings.h"

namespace platform {
class Serial;
}

namespace gps {

// Differences within this of 0 count as on grade.
inline constexpr double kOnGradeBand = 0.01;

// Which of the readout's four pictures are enabled for a difference
// (design minus receiver height): the upper place holds the lit "go up"
// arrow (1121) and its dim form (1120), the lower place the lit "go down"
// arrow (967) and its dim form (966).
struct ReadoutArrows {
    bool upLit = false, upDim = true, downLit = false, downDim = true;
};
ReadoutArrows ArrowsFor(double difference);

// The readout's small text: "%.3f,%.3f\r\n" of the surface height and the
// difference, each -999.9 when it is not known.
std::string ReadoutText(double surfaceHeight, double difference);

// The output port's line for one fix; empty when nothing is to be sent.
std::string SecondPortLine(double designHeight, double fixHeight, int lengthUnit);

// The output port: written to, never read.
class COutputPort {
public:
    COutputPort();
    ~COutputPort();
    // Opens the port; false (LastError tells) when it cannot be opened.
    bool Open(const PortChoice& port);
    // Flushes and closes it; nothing when it is not open.
    void Close();
    bool IsOpen() const;
    // Writes a text: 0 sent, 2 not all sent, 1 the port is not open.
    int Send(const std::string& text);
    std::string LastError() const;
    // Why the port stopped on its own (unplugged); empty while it is fine.
    std::string LostReason() const;
    // Called on the port's reader thread when it stops on its own; it must
    // only post the news to the user-interface thread.
    void SetLostHandler(std::function<void()> handler) { m_lost = std::move(handler); }
    platform::Serial* Port() const { return m_port.get(); }

private:
    std::unique_ptr<platform::Serial> m_port;
    std::string m_lastError;
    std::function<void()> m_lost;
};

// The program's output port.
COutputPort& SecondPort();

// A plan view's open height/depth readout window.
class IHeightReadout {
public:
    virtual ~IHeightReadout() = default;
    // The surface (design) height and the difference, design minus receiver.
    virtual void ShowElevation(double surfaceHeight, double difference) = 0;
    // No position: nothing is shown.
    virtual void Blank() = 0;
};

// The readout windows register themselves under the plan view that owns
// them, as the framework's view object (null: closed); the fix handling
// asks with the same pointer. Everything here is for the user-interface
// thread.
void SetHeightReadout(const void* view, IHeightReadout* readout);
IHeightReadout* HeightReadoutOf(const void* view);

// What a fix does for the height/depth guidance of a view: its readout
// shows the design height and design height minus fix height, and the
// output port gets the line. Heights are in the job's unit (1e15: not
// known). False, doing nothing, while the view has no readout open.
bool FeedHeightReadout(const void* view, double designHeight, double fixHeight, int lengthUnit);
// No position for the view: its readout shows nothing, and no line is sent.
void BlankHeightReadout(const void* view);

}  // namespace gps

class CBrantlowDoc;

namespace gps {

// When the job's working surface is no design surface: the first design
// surface becomes the working one, the view's (through `setViewSurface`)
// and the contours'. Its number, or -1 when the job has none (nothing then
// changes) or the working surface is a design surface already.
int SelectDesignSurfaceForReadout(CBrantlowDoc& doc,
                                  const std::function<void(int number)>& setViewSurface);

}  // namespace gps
