// What the export dialogs share: the file chooser of their Browse buttons
// (replaceable by the tests).
#pragma once

#include <functional>
#include <string>

class wxWindow;
class CBrantlowDoc;
class CBrantlowDocument;

namespace kit {
struct Context;
class IPlanSurfaceView;
struct CoordinateStart;
}  // namespace kit

namespace exportfmt {
struct LatLongOptions;
}

namespace exportui {

// An export reads its heights through the job's working model, loading the
// natural or the design surface into it as it needs; this keeps the plan on
// the surface it showed before the export (the model, its contours and the
// surface chooser), as the user left it.
class KeepShownSurface {
public:
    explicit KeepShownSurface(const kit::Context& context);
    ~KeepShownSurface();
    KeepShownSurface(const KeepShownSurface&) = delete;
    KeepShownSurface& operator=(const KeepShownSurface&) = delete;

private:
    CBrantlowDocument* m_document = nullptr;
    kit::IPlanSurfaceView* m_plan = nullptr;
    int m_number = -1;
};

// A save dialog with the default extension ("txt", "fbg", "drw") that asks
// before replacing a file; the path chosen, empty on Cancel.
std::string ChooseExportFile(wxWindow* parent, const std::string& defaultExtension,
                             const std::string& initialName = "");

// The lat/long options preset from the job's georeference when it has one
// (system, UTM zone and hemisphere, the Trimble flag, the master bench);
// otherwise they stay as the last export left them.
void PresetLatLongOptions(exportfmt::LatLongOptions& options, const kit::CoordinateStart& start);

using ExportFileChooser = std::function<std::string(
    wxWindow* parent, const std::string& defaultExtension, const std::string& initialName)>;
void SetExportFileChooserForTesting(ExportFileChooser chooser);

}  // namespace exportui
