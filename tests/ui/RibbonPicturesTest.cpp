// Each tab of the job form's ribbon, drawn on the screen, against a stored
// picture of it (tests/data/ribbon): a changed or missing icon, a blank
// button or a label that runs into the next shows as a difference.
//
// After an intended change of the ribbon's look, write the pictures again:
//   BRANTLOW_RIBBON_PICTURES=write ctest --test-dir build -R RibbonPictures
// and look at each before committing it.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/ribbon/bar.h>
#include <wx/sizer.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/Settings.h"
#include "shell/RibbonTable.h"
#include "shell/ui/Ribbon.h"

namespace {

const std::string kStored = std::string(BRANTLOW_TEST_DATA) + "/ribbon/";

// Every command answers enabled: the pictures show the icons in colour.
class AllEnabledFrame : public wxFrame {
public:
    AllEnabledFrame() : wxFrame(nullptr, wxID_ANY, "ribbon", wxPoint(0, 0), wxSize(1600, 700))
    {
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); });
        Bind(wxEVT_MENU, [](wxCommandEvent&) {});
    }
};

std::string FileName(size_t page, const std::string& label)
{
    std::string name = std::to_string(page < 10 ? 0 : page / 10) + std::to_string(page % 10) + "-";
    for (char c : label)
        if (std::isalnum(static_cast<unsigned char>(c))) name += static_cast<char>(std::tolower(c));
    return name + ".png";
}

// Pixels whose colour differs by more than a shade (anti-aliasing aside).
int DifferingPixels(const wxImage& a, const wxImage& b, wxImage& marked)
{
    marked = a.Copy();
    int differing = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
            const int d = std::max({std::abs(a.GetRed(x, y) - b.GetRed(x, y)),
                                    std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)),
                                    std::abs(a.GetBlue(x, y) - b.GetBlue(x, y))});
            if (d > 40) {
                ++differing;
                marked.SetRGB(x, y, 255, 0, 255);
            }
        }
    return differing;
}

}  // namespace

TEST(RibbonPictures, EachTabLooksAsStored)
{
    wxInitAllImageHandlers();
    const bool write = std::getenv("BRANTLOW_RIBBON_PICTURES") != nullptr &&
                       std::string(std::getenv("BRANTLOW_RIBBON_PICTURES")) == "write";
    platform::MemorySettings settings;
    auto* frame = new AllEnabledFrame;
    auto* ribbon = new CBrantlowRibbon(frame, settings);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(ribbon, 0, wxEXPAND);
    sizer->AddStretchSpacer();
    frame->SetSizer(sizer);
    frame->Show(true);
    ribbon->ShowJobForm(true);
    frame->Layout();
    uitest::Pump(std::chrono::milliseconds(300));
    ribbon->RefreshCommandStates();

    wxRibbonBar* bar = ribbon->GetRibbonBar();
    const std::vector<std::string> tabs = ribbon->TabLabels();
    ASSERT_EQ(tabs.size(), bar->GetPageCount());
    ASSERT_EQ(tabs.size(), shell::JobForm().size());
    wxFileName::Mkdir(BRANTLOW_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (write) wxFileName::Mkdir(kStored, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    for (size_t page = 0; page < tabs.size(); ++page) {
        const std::string name = FileName(page, tabs[page]);
        SCOPED_TRACE(name);
        bar->SetActivePage(page);
        ribbon->RefreshCommandStates();
        uitest::Pump(std::chrono::milliseconds(250));
        // The tab's row and its panels, as the screen shows them.
        const wxRect area(bar->GetPosition() + ribbon->GetPosition(), bar->GetSize());
        wxBitmap shot(area.width, area.height, 24);
        {
            wxClientDC client(frame);
            wxMemoryDC mem(shot);
            mem.Blit(0, 0, area.width, area.height, &client, area.x, area.y);
        }
        const wxImage actual = shot.ConvertToImage();
        actual.SaveFile(wxString(BRANTLOW_SCREENSHOT_DIR) + "/ribbon-" + name, wxBITMAP_TYPE_PNG);
        if (write) {
            EXPECT_TRUE(actual.SaveFile(kStored + name, wxBITMAP_TYPE_PNG));
            continue;
        }
        wxImage stored;
        ASSERT_TRUE(stored.LoadFile(kStored + name, wxBITMAP_TYPE_PNG))
            << "no stored picture; see the comment at the top of this file";
        ASSERT_EQ(stored.GetSize(), actual.GetSize());
        wxImage marked;
        const int differing = DifferingPixels(actual, stored, marked);
        // The drawing is the same from run to run: a handful of pixels is
        // leeway, a changed icon or a blank button differs by far more.
        EXPECT_LT(differing, 20) << "see " << BRANTLOW_SCREENSHOT_DIR << "/ribbon-differ-" << name;
        if (differing >= 20)
            marked.SaveFile(wxString(BRANTLOW_SCREENSHOT_DIR) + "/ribbon-differ-" + name,
                            wxBITMAP_TYPE_PNG);
    }
    frame->Destroy();
    uitest::Pump();
}
