/*
 * Feeds the height readout of a plan view and the second serial port from the same pair of
 * heights. FeedHeightReadout finds the view's registered window, shows it the design height and
 * the difference, then sends a line in metres through the shared COutputPort. Unknown heights
 * travel as very large numbers and are replaced when text is made. The port has to be opened
 * before lines go out; until then Send returns 1.
 */
#include "gps/HeightOutput.h"

#include <cmath>
#include <cstdio>

#include "core/Units.h"
#include "gps/GuidanceWindows.h"
#include "platform/Serial.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

namespace gps {

namespace {

constexpr double kNoValueLimit = 1e10;
// The readout's small text shows this for a value that is not known.
constexpr double kReadoutNoValue = -999.9;

// Also turns away NaN and infinities, so neither reaches the output texts.
bool Known(double v)
{
    return std::isfinite(v) && std::fabs(v) < kNoValueLimit;
}

}  // namespace

// A positive difference means the design lies above the fix, and the up arrow lights. Within the
// band, edges included, the arrows keep their initial state.
ReadoutArrows ArrowsFor(double difference)
{
    ReadoutArrows a;
    if (difference > kOnGradeBand) {
        a.upLit = true;
        a.upDim = false;
    } else if (difference < -kOnGradeBand) {
        a.downLit = true;
        a.downDim = false;
    }
    return a;
}

// A surface at 100 with an unknown difference gives "100.000,-999.900".
std::string ReadoutText(double surfaceHeight, double difference)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.3f,%.3f\r\n",
                  Known(surfaceHeight) ? surfaceHeight : kReadoutNoValue,
                  Known(difference) ? difference : kReadoutNoValue);
    return text;
}

// Without a fix height there is no line at all, whereas an unknown design height is sent as a
// word: in a metric job a fix at 12.5 gives "null,12.500".
std::string SecondPortLine(double designHeight, double fixHeight, int lengthUnit)
{
    if (!Known(fixHeight)) return std::string();
    double current = fixHeight;
    ConvertLength(lengthUnit, 0, &current);
    char design[48] = "null";
    if (Known(designHeight)) {
        double metres = designHeight;
        ConvertLength(lengthUnit, 0, &metres);
        std::snprintf(design, sizeof design, "%.3f", metres);
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s,%.3f\r\n", design, current);
    return text;
}

COutputPort::COutputPort() = default;

COutputPort::~COutputPort()
{
    Close();
}

bool COutputPort::Open(const PortChoice& port)
{
    Close();
    m_port = std::make_unique<platform::Serial>();
    // Set before Open so that the handler is in place once the port is running.
    if (m_lost) m_port->SetReaderErrorHandler(m_lost);
    if (!m_port->Open(port.device, kOutputQueueSize, port.params)) {
        // The reason must be copied before the reset destroys the object that holds it.
        m_lastError = m_port->LastError();
        m_port.reset();
        return false;
    }
    m_lastError.clear();
    return true;
}

void COutputPort::Close()
{
    // Makes a repeated Close harmless, which Open and the destructor rely on.
    if (!m_port) return;
    m_port->Flush();
    m_port->Close();
    m_port.reset();
}

bool COutputPort::IsOpen() const
{
    return m_port && m_port->IsOpen();
}

int COutputPort::Send(const std::string& text)
{
    if (!m_port) return 1;
    const int result = m_port->Write(text);
    // Only result 2 replaces the kept error; other results leave the earlier text.
    if (result == 2) m_lastError = m_port->LastError();
    return result;
}

std::string COutputPort::LastError() const
{
    return m_lastError;
}

std::string COutputPort::LostReason() const
{
    // Asked of the live port, so the reason is gone after Close, unlike LastError.
    return m_port ? m_port->ReaderError() : std::string();
}

COutputPort& SecondPort()
{
    static COutputPort port;
    return port;
}

void SetHeightReadout(const void* view, IHeightReadout* readout)
{
    CViewWindows<IHeightReadout>::Set(view, readout);
}

IHeightReadout* HeightReadoutOf(const void* view)
{
    return CViewWindows<IHeightReadout>::Of(view);
}

bool FeedHeightReadout(const void* view, double designHeight, double fixHeight, int lengthUnit)
{
    IHeightReadout* readout = HeightReadoutOf(view);
    if (!readout) return false;
    // The 1e15 fails Known, so a difference with one height missing counts as unknown too. Design
    // 101.2 and fix 100.0 give 1.2.
    const double difference =
        Known(designHeight) && Known(fixHeight) ? designHeight - fixHeight : 1e15;
    readout->ShowElevation(designHeight, difference);
    const std::string line = SecondPortLine(designHeight, fixHeight, lengthUnit);
    // The result of sending is not looked at: true from this function means that the view has a
    // readout, not that a line went out.
    if (!line.empty()) SecondPort().Send(line);
    return true;
}

void BlankHeightReadout(const void* view)
{
    if (IHeightReadout* readout = HeightReadoutOf(view)) readout->Blank();
}

int SelectDesignSurfaceForReadout(CBrantlowDoc& doc,
                                  const std::function<void(int number)>& setViewSurface)
{
    const FormTri* model = surface::GetWorkingModel(doc);
    // A working model of surface kind 1 ends the selection before anything is asked. This and a
    // negative selection both return -1 and leave the view and contours unchanged.
    if (model && model->GetSurfaceKind() == 1) return -1;
    const int selected = CSurfaceServices(doc).SelectDesignSurface(CSurfaceServices::kAcceptAny);
    if (selected < 0) return -1;
    if (setViewSurface) setViewSurface(selected);
    if (CContours* contours = surface::GetContours(doc)) contours->SetSurfaceNumber(selected);
    return selected;
}

}  // namespace gps
