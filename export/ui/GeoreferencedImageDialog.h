// "Export Bitmap or JPeg" (dialog 340): the options of the georeferenced
// image of the plan view, and its command 32942.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
namespace kit {
class IPlanView;
struct CoordinateStart;
}  // namespace kit

namespace exportui {

class CExportBitmap : public wxDialog {
public:
    enum Ids {
        kPath = 1042,
        kBrowse = 1088,
        kCoordinates = 1044,
        kLatLon = 1043,
        kUtm = 1168,
        kStatePlane = 1169,
        kZone = 1126,
        kSouth = 1127,
        kNorth = 1128,
        kZoneList = 1183,
    };

    explicit CExportBitmap(wxWindow* parent);
    // The coordinates the dialog opens with (the job's, else the last choice).
    void StartFrom(const kit::CoordinateStart& start);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    void OnCoordinates();
    void OnLatLon();
    void OnUtm();
    void OnStatePlane();
    void OnBrowse();

    bool m_latLon = false;
    bool m_coordinates = true;
    std::string m_path;
    int m_coordinateChoice = 0;  // 0 UTM, 1 State Plane
    int m_hemisphere = 0;        // 0 South, 1 North
    int m_zone = 0;
    // The state plane zone chosen in the list (its text), and its number (0 none).
    std::string m_statePlaneZone;
    int StatePlaneZoneNumber() const;
    std::string m_lastRefusal;

    // Tests: answers the Browse button's file dialog (empty: cancelled).
    static void SetBrowseAnswerForTesting(std::function<std::string()> answer);

private:
    void EnableGeoreference(bool on);
    void EnableChoice();
};

// Command 32942 on the view with the dialog's answers.
void ExportGeoBitmap(kit::IPlanView& view, const CExportBitmap& options);
// Tests: runs the dialog (answers wxID_OK or wxID_CANCEL); null shows it.
void SetExportBitmapRunner(std::function<int(CExportBitmap&)> runner);
void RegisterGeoreferencedImageCommand();

}  // namespace exportui
