// What the export dialogs share: the file chooser of their Browse buttons
// (replaceable by the tests), the coordinate controls of the lat/long and
// field-level XML dialogs, and the guard that keeps the plan's surface
// (the reports use it too).
#pragma once

#include <functional>
#include <string>

class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;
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

// An export or a report reads its heights through the job's working model,
// loading the natural or the design surface into it as it needs; this keeps
// the plan on the surface it showed before (the model, its contours and the
// surface chooser), as the user left it.
class KeepShownSurface {
public:
    explicit KeepShownSurface(const kit::Context& context);
    ~KeepShownSurface();
    KeepShownSurface(const KeepShownSurface&) = delete;
    KeepShownSurface& operator=(const KeepShownSurface&) = delete;
    // The number of the surface the plan shows (-1 when none is known).
    int Shown() const { return m_number; }

private:
    CBrantlowDocument* m_document = nullptr;
    kit::IPlanSurfaceView* m_plan = nullptr;
    int m_number = -1;
};

// A save dialog with the default extension ("txt", "fbg", "drw") that asks
// before replacing a file; the path chosen, empty on Cancel. The name keeps
// the case it was typed in and has the extension once (core::TypedFileName).
std::string ChooseExportFile(wxWindow* parent, const std::string& defaultExtension,
                             const std::string& initialName = "");

// The path typed into an export dialog's file box, held to the same rule:
// the case it was typed in, the extension ("agd", "txt") once; empty when
// nothing usable is typed.
std::string TypedExportPath(wxTextCtrl* box, const std::string& extension);

// The lat/long options preset from the job's georeference when it has one
// (system, UTM zone and hemisphere, the Trimble flag, the master bench);
// otherwise they stay as the last export left them.
void PresetLatLongOptions(exportfmt::LatLongOptions& options, const kit::CoordinateStart& start);

// The coordinate controls of the lat/long and field-level XML dialogs: the
// output file, the choice (UTM, State Plane, Lat/Lon of MB), the UTM zone
// and hemisphere, the state plane zone, the master bench's latitude and
// longitude with the rotation, and the Trimble flag.
struct LatLongControls {
    wxTextCtrl* file = nullptr;
    wxRadioButton* choice[3] = {};
    wxTextCtrl* utmZone = nullptr;
    wxRadioButton* north = nullptr;
    wxRadioButton* south = nullptr;
    wxComboBox* stateZone = nullptr;
    wxTextCtrl* latitude = nullptr;
    wxTextCtrl* longitude = nullptr;
    wxTextCtrl* rotation = nullptr;
    wxCheckBox* trimble = nullptr;
};

// The controls show the options preset from the job's georeference (else
// the last choice, else the defaults), the state plane zones listed, and
// take input for the choice only.
void FillLatLongControls(const LatLongControls& controls, exportfmt::LatLongOptions& options,
                         CBrantlowDoc* doc);
// Only the boxes of the choice (0 UTM, 1 State Plane, 2 Lat/Lon of MB) are enabled.
void EnableLatLongChoice(const LatLongControls& controls, int choice);
// The options as the controls give them; false (the user told) when a box
// the choice needs does not hold a number in its range.
bool ReadLatLongControls(const LatLongControls& controls, exportfmt::LatLongOptions& options);
// The choice written kept as the job's starting coordinates for the next
// coordinate dialog.
void RememberLatLongChoice(CBrantlowDoc* doc, const exportfmt::LatLongOptions& options);

using ExportFileChooser = std::function<std::string(
    wxWindow* parent, const std::string& defaultExtension, const std::string& initialName)>;
void SetExportFileChooserForTesting(ExportFileChooser chooser);

}  // namespace exportui
