#include "import/ImportCommands.h"

#include <algorithm>

#include "core/Geometry.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "import/ImportReader.h"
#include "import/Kml.h"
#include "import/LandXml.h"
#include "import/LasReader.h"
#include "import/ShapeFile.h"
#include "platform/Prompt.h"
#include "import/PendingImport.h"

using core::LowerAscii;
using import::ImportKind;
using import::ImportKindExtension;

namespace import {

namespace {

// The reader flags as the tables hold them (numbers of import::ReaderFlag).
using import::ReaderFlag;
enum : int {
    kVariableAscii = static_cast<int>(ReaderFlag::VariableAscii),
    kTrimbleGPS = static_cast<int>(ReaderFlag::TrimbleGPS),
    kAGD = static_cast<int>(ReaderFlag::AGD),
    kAGS = static_cast<int>(ReaderFlag::AGS),
    kMultiPlane = static_cast<int>(ReaderFlag::MultiPlane),
    kCroplanePath = static_cast<int>(ReaderFlag::CroplanePath),
    kNEZ = static_cast<int>(ReaderFlag::NEZ),
    kSBG = static_cast<int>(ReaderFlag::SBG),
    kShape = static_cast<int>(ReaderFlag::Shape),
    kXYZ = static_cast<int>(ReaderFlag::XYZ),
    kTN3 = static_cast<int>(ReaderFlag::TN3),
    kPT3 = static_cast<int>(ReaderFlag::PT3),
    kAG3 = static_cast<int>(ReaderFlag::AG3),
    kGC3 = static_cast<int>(ReaderFlag::GC3),
    kLN3 = static_cast<int>(ReaderFlag::LN3),
    kTTM = static_cast<int>(ReaderFlag::TTM),
    kSVD = static_cast<int>(ReaderFlag::SVD),
    kSVL = static_cast<int>(ReaderFlag::SVL),
};

std::string TrimBlanks(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

// The readers with a file chooser of their own lend the command its file kind.
const std::vector<ImportCommandInfo>& ImportCommandTable()
{
    static const std::vector<ImportCommandInfo> table = {
        {33374, "Variable Ascii", "*.csv", "ascii files (*.csv) | *.csv||", kVariableAscii,
         Tail::A},
        {33367, "Croplane", "*.path", "path files (*.path) | *.path||", kCroplanePath, Tail::A},
        {33368, "AMW NEZ", "*.nez", "NEZ files (*.nez) | *.nez||", kNEZ, Tail::A},
        {33369, "SBG Ascii", "*.sbg", "SBG files (*.sbg) | *.sbg||", kSBG, Tail::A},
        {33370, "ESRI Shape", import::kShapeInitialName, import::kShapeFilter, kShape, Tail::A},
        {33371, "Multiplane (text)", "*.txt", "TXT files (*.txt) | *.txt||", kMultiPlane, Tail::A},
        {33409, "Optisurface AGD", "*.agd", "AGD files (*.agd) | *.agd||", kAGD, Tail::A},
        {33408, "AMW AGS", "*.ags", "AGS files (*.ags) | *.ags||", kAGS, Tail::A},
        {33386, "Ditch Assist", "*.xyz", "Ditch Assist files (*.xyz) | *.xyz||", kXYZ, Tail::B},
        {33373, "Trimble (gps)", "*.gps", "Trimble GPS files (*.gps) | *.gps||", kTrimbleGPS,
         Tail::B},
        {33423, "PT3", "*.pt3", "PT3 files (*.pt3) | *.pt3||", kPT3, Tail::B},
        {33443, "Trimble TTM", "*.ttm", "TTM files (*.ttm) | *.ttm||", kTTM, Tail::C},
        {33422, "TN3", "*.tn3", "TN3 files (*.tn3) | *.tn3||", kTN3, Tail::C},
        {33424, "AG3", "*.ag3", "AG3 files (*.ag3) | *.ag3||", kAG3, Tail::C},
        {33425, "GC3", "*.gc3", "GC3 files (*.gc3) | *.gc3||", kGC3, Tail::C},
        {33426, "LN3", "*.ln3", "LN3 files (*.ln3) | *.ln3||", kLN3, Tail::C},
        {33476, "Trimble SVD", "*.svd", "SVD files (*.svd) | *.svd||", kSVD, Tail::D},
        {33477, "Trimble SVL", "*.svl", "SVL files (*.svl) | *.svl||", kSVL, Tail::D},
        {32856, "LandXML", import::kLandXmlInitialName, import::kLandXmlFilter, -1,
         Tail::OwnDialog},
        {33527, "KML", import::kKmlInitialName, import::kKmlFilter, -1, Tail::OwnDialog},
        {32951, "LAS", import::kLasInitialName, import::kLasFilter, -1, Tail::OwnDialog},
        {33440, "Trimble XML", "*.xml", "xml files (*.xml) | *.xml||", -1, Tail::OwnDialog},
    };
    return table;
}

const ImportCommandInfo* FindImportCommand(int id)
{
    for (const auto& info : ImportCommandTable())
        if (info.id == id) return &info;
    return nullptr;
}

std::string WxFilter(const char* mfcFilter)
{
    std::string text = mfcFilter ? mfcFilter : "";
    while (!text.empty() && text.back() == '|') text.pop_back();
    std::string out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const auto bar = text.find('|', pos);
        std::string part =
            TrimBlanks(text.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
        if (!out.empty()) out += "|";
        out += part;
        if (bar == std::string::npos) break;
        pos = bar + 1;
    }
    return out;
}

void FilterBoundaryCodes(std::vector<std::string>& codes)
{
    codes.erase(std::remove_if(codes.begin(), codes.end(),
                               [](const std::string& code) {
                                   const std::string key = LowerAscii(TrimBlanks(code));
                                   return key.empty() || key.rfind("bm", 0) == 0;
                               }),
                codes.end());
}

bool OfferBoundaryString(CBrantlowDoc& doc, std::vector<std::string>& codes,
                         platform::Prompt& prompt)
{
    FilterBoundaryCodes(codes);
    if (codes.empty() || codes.size() > 9) return false;
    const std::string code = codes.front();
    if (prompt.Question(core::Format(kBoundaryQuestion, code), platform::QuestionButtons::YesNo) !=
        platform::Answer::Yes)
        return false;
    const std::string path =
        std::string(doc.GetDrive()) + doc.GetDirectory() + "bound." + doc.GetJobName();
    auto* store = new CStringStore(path);
    store->SetPointDatabase(&doc.m_points);
    store->AddStringEx("o1", 0, 0, 1, 1, "0", 1, 0, "");
    std::int32_t first = 0;
    const std::int32_t count = doc.m_points.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t number = doc.m_points.GetPointNumber(i);
        // Deleted points (negative numbers) are not vertices.
        if (number <= 0) continue;
        if (doc.m_points.GetCode(i) != code) continue;
        store->AddVertex(number, 0);
        if (!first) first = number;
    }
    if (first) store->AddVertex(first, 0);
    doc.AddStringsToFolder(store, 0, 0);
    doc.SaveStrings();
    return true;
}

bool OfferAutoSurfaces(platform::Prompt& prompt, const TailServices& services)
{
    if (prompt.Question(kAutoSurfacesQuestion, platform::QuestionButtons::YesNo) !=
        platform::Answer::Yes)
        return false;
    return services.autoSurfaces ? services.autoSurfaces() : false;
}

void RunTail(Tail tail, CBrantlowDoc& doc, std::vector<std::string>& codes,
             platform::Prompt& prompt, const TailServices& services)
{
    auto notify = [&] {
        if (services.notifyViews)
            services.notifyViews();
        else
            document::NotifyViewsImported(doc);
    };
    switch (tail) {
    case Tail::A:
        OfferBoundaryString(doc, codes, prompt);
        notify();
        OfferAutoSurfaces(prompt, services);
        break;
    case Tail::B:
        notify();
        OfferAutoSurfaces(prompt, services);
        break;
    case Tail::C:
        notify();
        break;
    case Tail::D:
        notify();
        if (services.initSurfaceRanges) services.initSurfaceRanges();
        break;
    case Tail::OwnDialog:
        notify();
        break;
    }
}

void RunGeneralImportTail(CBrantlowDoc& doc, std::vector<std::string>& codes,
                          platform::Prompt& prompt, const TailServices& services)
{
    OfferBoundaryString(doc, codes, prompt);
    if (prompt.Question(kAutoSurfacesQuestion, platform::QuestionButtons::YesNo) !=
        platform::Answer::Yes)
        return;
    if (!services.autoSurfaces || !services.autoSurfaces()) prompt.Message(kNoViewAvailable);
}

int ImportPendingFile(CPendingImport& pending, bool startedWithImports, platform::Prompt& prompt,
                      const PendingServices& services)
{
    struct Kind {
        ImportKind kind;
        int readerFlag;  // -1: LandXML
        int notice;      // 0: none
        bool quietWhenStarted;
        bool alwaysOne;
    };
    static const Kind kOrder[] = {
        {ImportKind::Csv, kVariableAscii, 0, false, false},
        {ImportKind::Shp, kShape, 0, false, false},
        {ImportKind::Path, kCroplanePath, 0, false, true},
        {ImportKind::Gps, kTrimbleGPS, 2271, true, false},
        {ImportKind::Agd, kAGD, 2274, true, false},
        {ImportKind::Ags, kAGS, 2280, true, false},
        {ImportKind::Txt, kMultiPlane, 2275, false, false},
        {ImportKind::Nez, kNEZ, 2279, false, false},
        {ImportKind::Sbg, kSBG, 2278, false, false},
        {ImportKind::Xml, -1, 2276, false, false},
    };
    for (const Kind& k : kOrder) {
        if (!pending.IsRaised(k.kind)) continue;
        pending.flags[static_cast<std::size_t>(k.kind)] = 0;
        if (k.notice && !(k.quietWhenStarted && startedWithImports)) prompt.Message(k.notice);
        if (k.readerFlag < 0) {
            if (!services.runLandXml || !services.runLandXml()) {
                prompt.Message(core::Format(kNotBuiltYet, ImportKindExtension(k.kind)));
                return 0;
            }
            pending.path.clear();
            return 1;
        }
        if (services.hasReader && !services.hasReader(k.readerFlag)) {
            prompt.Message(core::Format(kNotBuiltYet, ImportKindExtension(k.kind)));
            return 0;
        }
        const bool ok = services.runFlagged && services.runFlagged(k.readerFlag, pending.path);
        if (ok) pending.path.clear();
        if (k.alwaysOne) return 1;
        return ok ? 1 : 0;
    }
    return 0;
}

}  // namespace import
