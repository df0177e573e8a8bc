#include "import/ImportCommands.h"

#include <algorithm>

#include "core/Geometry.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "import/ImportReader.h"
#include "import/PendingImport.h"
#include "platform/Prompt.h"

using core::LowerAscii;
using import::ImportKindExtension;

namespace import {

namespace {

std::string TrimBlanks(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

const std::vector<ImportCommandInfo>& ImportCommandTable()
{
    static std::vector<ImportCommandInfo> table;
    static std::size_t made = static_cast<std::size_t>(-1);
    if (made != ImportFormats().size()) {
        made = ImportFormats().size();
        table.clear();
        for (const ImportFormat& f : ImportFormats())
            if (f.command != 0 && *f.filter)
                table.push_back({f.command, f.label, f.initialName, f.filter, f.flag, f.tail});
    }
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
    for (const ImportFormat* format : ForeignFormats()) {
        const ForeignOpening& k = *format->opening;
        if (!pending.IsRaised(k.kind)) continue;
        pending.flags[static_cast<std::size_t>(k.kind)] = 0;
        if (k.notice && !(k.quietWhenStarted && startedWithImports)) prompt.Message(k.notice);
        if (format->flag == kNoFlag) {
            if (!services.runCommand || !services.runCommand(format->command)) {
                prompt.Message(core::Format(kNotBuiltYet, ImportKindExtension(k.kind)));
                return 0;
            }
            pending.path.clear();
            return 1;
        }
        if (services.hasReader && !services.hasReader(format->flag)) {
            prompt.Message(core::Format(kNotBuiltYet, ImportKindExtension(k.kind)));
            return 0;
        }
        const bool ok = services.runFlagged && services.runFlagged(format->flag, pending.path);
        if (ok) pending.path.clear();
        if (k.alwaysOne) return 1;
        return ok ? 1 : 0;
    }
    return 0;
}

}  // namespace import
