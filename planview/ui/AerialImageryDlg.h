// The aerial imagery dialog: fetches a picture of the area the plan view
// shows, previews it, and adds it to the job as a background image.
//
// The downloads run on a worker thread; the dialog's 100 ms timer shows their
// progress in the progress field and touches no other control. "Exit Dialog"
// while a download runs cancels it.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "planview/AerialImagery.h"
#include "platform/Canvas.h"

class CBrantlowDoc;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;

namespace planview {
class CBackgroundImageList;
}

// Shows a picture it does not own, stretched over the whole control; white
// without one.
class CBrantlowPictureBox : public wxWindow {
public:
    CBrantlowPictureBox(wxWindow* parent, int id, const wxSize& size);
    void SetPicture(const platform::ImageSurface* picture);
    const platform::ImageSurface* GetPicture() const { return m_picture; }

private:
    void OnPaint();
    const platform::ImageSurface* m_picture = nullptr;
};

class CBingMaps : public wxDialog {
public:
    enum {
        IDC_FILE_NAME = 1079,
        IDC_DELETE = 1000,
        IDC_DELETE_ALL = 1001,
        IDC_UTM = 1168,
        IDC_STATE_PLANE = 1169,
        IDC_LATLON_MB = 1170,
        IDC_STATE_ZONE = 1080,
        IDC_ZONE = 1126,
        IDC_SOUTH = 1076,
        IDC_NORTH = 1128,
        IDC_ROTATE_MANUAL = 1068,
        IDC_ROTATION = 1067,
        IDC_MB_LAT = 1171,
        IDC_MB_LON = 1172,
        IDC_LL_LAT = 1181,
        IDC_UR_LAT = 1183,
        IDC_LL_LON = 1182,
        IDC_UR_LON = 1184,
        IDC_PIXELS_X = 33432,
        IDC_PIXELS_Y = 33433,
        IDC_SHOW = 33431,
        IDC_PREVIEW = 33430,
        IDC_PROGRESS = 732,
        IDC_TRIMBLE = 1147,
        IDC_CANCEL_DOWNLOAD = 1002,
    };

    // The world window of the view (lower-left = minimum x and y) and the
    // view's size in pixels.
    CBingMaps(CBrantlowDoc* doc, double llX, double llY, double urX, double urY, int viewWidth,
              int viewHeight, wxWindow* parent);
    ~CBingMaps() override;

    int DoModal();

    // The buttons and the name box.
    void OnShow();
    bool OnAddImage();
    void OnDelete();
    void OnDeleteAll();
    void OnSelchangeFileName();
    void OnExit();

    bool IsDownloading() const { return m_worker.joinable(); }
    const platform::ImageSurface* GetPreview() const { return m_preview.get(); }
    std::vector<std::string> GetNameList() const;
    wxComboBox* NameBox() const { return m_name; }
    wxTextCtrl* ProgressCtrl() const { return m_progressCtrl; }
    wxTextCtrl* ZoneCtrl() const { return m_zoneCtrl; }
    wxTextCtrl* LatLonCtrl(int id) const;

    double lowerLeftX, lowerLeftY, upperRightX, upperRightY;
    planview::BoundingBox corners;  // the geographic fields
    int pixelsX = 1280, pixelsY = 1280;
    planview::ImageryGeoref georef;
    double benchLat = 0, benchLon = 0, benchRotation = 0;

private:
    void BuildControls();
    bool ReadControls();
    void ShowValues();
    void SetRadioStates(int type);
    void FillNames();
    void LoadPreviewFrom(const std::string& name);
    void OnTimer();
    void OnDownloadDone(const planview::ShowResult& result);
    void StopWorker();
    planview::CBackgroundImageList* Images() const;

    CBrantlowDoc* m_doc;
    int m_viewWidth, m_viewHeight;
    std::unique_ptr<platform::ImageSurface> m_preview;

    wxComboBox* m_name = nullptr;
    wxComboBox* m_stateZone = nullptr;
    wxRadioButton* m_radio[3] = {nullptr, nullptr, nullptr};
    wxRadioButton* m_south = nullptr;
    wxRadioButton* m_north = nullptr;
    wxTextCtrl* m_zoneCtrl = nullptr;
    wxCheckBox* m_trimble = nullptr;
    wxCheckBox* m_rotateManual = nullptr;
    wxTextCtrl* m_rotation = nullptr;
    wxTextCtrl* m_mbLat = nullptr;
    wxTextCtrl* m_mbLon = nullptr;
    wxTextCtrl* m_geo[4] = {nullptr, nullptr, nullptr, nullptr};
    wxTextCtrl* m_pixels[2] = {nullptr, nullptr};
    wxTextCtrl* m_progressCtrl = nullptr;
    wxButton* m_show = nullptr;
    wxButton* m_cancelDownload = nullptr;
    CBrantlowPictureBox* m_previewBox = nullptr;

    wxTimer m_timer;
    planview::DownloadProgress m_progress;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

namespace planviewui {

// Command 33429 "Background": the dialog over the active plan view.
void RegisterBackgroundImageryCommand();

}  // namespace planviewui
