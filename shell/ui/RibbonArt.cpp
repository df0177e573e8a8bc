/*
 * Turns an image name from the command table into a bitmap of the requested pixel size. A name is
 * looked up either among the program's own SVG icons or in the toolkit's art provider, depending
 * on its prefix; a null bitmap means not found. ElementIcon then falls back to a coloured tile
 * with the label's initials and keeps the result in a process-wide cache. That cache has no lock,
 * so calls belong on the GUI thread.
 */
#include "shell/ui/RibbonArt.h"

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <cctype>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>

#include "platform/Shell.h"
#include "shell/JobOpening.h"
#include "shell/RibbonTable.h"

using shell::ProgramResourcePath;

namespace shellui {

namespace {

const wxColour kTints[] = {
    wxColour(46, 110, 170), wxColour(60, 140, 80),  wxColour(170, 95, 40),
    wxColour(120, 80, 160), wxColour(40, 130, 140), wxColour(150, 60, 70),
    wxColour(90, 110, 40),  wxColour(70, 90, 150),  wxColour(140, 110, 30),
};

// Takes the first letter or digit of up to two words, upper-cased: "&Open Job" gives "OJ", "3D
// view" gives "3V". The mnemonic "&" is skipped without touching the word-start flag, so it never
// splits a word.
std::string Initials(const std::string& label)
{
    std::string out;
    bool start = true;
    for (char c : label) {
        if (c == '&') continue;
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) && start) {
            out += static_cast<char>(std::toupper(u));
            if (out.size() == 2) break;
        }
        start = !std::isalnum(u);
    }
    if (out.empty() && !label.empty()) out = label.substr(0, 1);
    return out;
}

wxBitmap DrawnTile(const std::string& label, int size, int tint)
{
    wxImage image(size, size);
    image.InitAlpha();
    unsigned char* alpha = image.GetAlpha();
    // Zero alpha everywhere keeps the corners outside the rounded rectangle transparent.
    std::fill(alpha, alpha + size * size, 0);
    wxBitmap bitmap(image);
    {
        // The inner scope destroys the graphics context and then the DC, so the bitmap is no
        // longer selected when it is returned.
        wxMemoryDC dc(bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            // Tints wrap around the nine colours, so 10 picks index 1; the unsigned cast keeps a
            // negative tint from giving a negative index.
            const wxColour colour = kTints[static_cast<unsigned>(tint) % std::size(kTints)];
            gc->SetBrush(wxBrush(colour));
            gc->SetPen(wxPen(colour.ChangeLightness(70)));
            const double inset = size / 16.0;
            gc->DrawRoundedRectangle(inset, inset, size - 2 * inset, size - 2 * inset, size / 6.0);
            const std::string text = Initials(label);
            wxFont font(wxFontInfo(size > 20 ? size * 0.38 : size * 0.5).Bold());
            gc->SetFont(font, *wxWHITE);
            double w = 0, h = 0;
            gc->GetTextExtent(wxString::FromUTF8(text), &w, &h);
            gc->DrawText(wxString::FromUTF8(text), (size - w) / 2, (size - h) / 2);
        }
    }
    return bitmap;
}

// One of the program's own icons, drawn from its SVG at the size asked, so
// that it stays sharp at tablet sizes.
wxBitmap ProgramIcon(const std::string& name, int size)
{
    const std::string path = ProgramResourcePath(platform::ProgramFolder(), platform::DataFolder(),
                                                 "icons/" + name + ".svg");
    if (path.empty()) return wxNullBitmap;
    std::ifstream in(path, std::ios::binary);
    std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const wxBitmapBundle bundle = wxBitmapBundle::FromSVG(svg.c_str(), wxSize(size, size));
    return bundle.IsOk() ? bundle.GetBitmap(wxSize(size, size)) : wxNullBitmap;
}

wxBitmap ThemeIcon(const std::string& name, int size)
{
    if (name.empty()) return wxNullBitmap;
    const wxSize sz(size, size);
    // The plain name wins over its "-symbolic" variant.
    for (const std::string& candidate : {name, name + "-symbolic"}) {
        wxBitmap bmp = wxArtProvider::GetBitmap(wxString::FromUTF8(candidate), wxART_TOOLBAR, sz);
        if (bmp.IsOk()) {
            // The provider may answer with another size, so the bitmap is scaled to the exact
            // square callers asked for.
            if (bmp.GetWidth() != size || bmp.GetHeight() != size) {
                wxImage img = bmp.ConvertToImage();
                img.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
                bmp = wxBitmap(img);
            }
            return bmp;
        }
    }
    return wxNullBitmap;
}

}  // namespace

wxBitmap ResolvedIcon(const std::string& image, int size)
{
    const std::string prefix = shell::kProgramIconPrefix;
    // rfind with position 0 can match only at the start, making this a prefix test.
    return image.rfind(prefix, 0) == 0 ? ProgramIcon(image.substr(prefix.size()), size)
                                       : ThemeIcon(image, size);
}

wxBitmap ElementIcon(const std::string& image, const std::string& label, int size, int tint)
{
    // Kept for the life of the process; never destroyed after the toolkit is gone.
    static auto& cache = *new std::map<std::tuple<std::string, std::string, int, int>, wxBitmap>();
    // Label and tint are in the key because a drawn tile depends on them. Fallback tiles are
    // cached too, so an icon that becomes available later is not picked up for the same key.
    const auto key = std::make_tuple(image, label, size, tint);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    wxBitmap bmp = ResolvedIcon(image, size);
    if (!bmp.IsOk()) bmp = DrawnTile(label, size, tint);
    cache[key] = bmp;
    return bmp;
}

wxBitmap ApplicationButtonIcon()
{
    // Looked up on each call, bypassing the cache; the fallback tile shows "F" in the first tint.
    wxBitmap bmp = ThemeIcon("document-open", 26);
    return bmp.IsOk() ? bmp : DrawnTile("File", 26, 0);
}

}  // namespace shellui
