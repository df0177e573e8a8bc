#include "import/ImportReader.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "import/AgdAgsImport.h"
#include "import/AmwNez.h"
#include "import/DitchAssistXyz.h"
#include "import/GuidanceImport.h"
#include "import/MultiplaneImport.h"
#include "import/TopconAG3Import.h"
#include "import/TopconCivilImport.h"
#include "import/TrimbleSurveyFiles.h"
#include "import/Kml.h"
#include "import/LandXml.h"
#include "import/ShapeFile.h"
#include "import/VariableAscii.h"
#include "platform/Prompt.h"

namespace import {

namespace {

constexpr std::array<ReaderInfo, kReaderFlagCount> kTable = {{
    {ReaderFlag::VariableAscii, "m_bVariableAscii", "ButtonVariableAscii", 1035,
     "Import Variable Ascii", 33374},
    {ReaderFlag::TrimbleGPS, "m_bTrimbleGPS", "ButtonTrimbleGPS", 288,
     "Import Trimble Machine (*.gps)", 33373},
    {ReaderFlag::AGD, "m_bAGD", "ButtonAGD", 1101, "Import Optisurface AGD", 33409},
    {ReaderFlag::AGS, "m_bAGS", "ButtonAGS", 0, "", 33408},
    {ReaderFlag::MultiPlane, "m_bMultiPlane", "ButtonMultiPlane", 287, "Import MultiPlane Txt",
     33371},
    {ReaderFlag::CroplanePath, "m_bCroplanePath", "ButtonCroplanePath", 1085,
     "Import Croplane Path", 33367},
    {ReaderFlag::NEZ, "m_bNEZ", "ButtonNEZ", 1042, "Import AMW NEZ File", 33368},
    {ReaderFlag::SBG, "m_bSBG", "", 1043, "Import SBG ascii", 33369},
    {ReaderFlag::Shape, "m_bShape", "ButtonShape", 1041, "Import Esri Shape File", 33370},
    {ReaderFlag::XYZ, "m_bXYZ", "ButtonXYZ", 0, "", 33386},
    {ReaderFlag::TN3, "m_bTN3", "ButtonTN3", 0, "", 33422},
    {ReaderFlag::PT3, "m_bPT3", "ButtonPT3", 0, "", 33423},
    {ReaderFlag::AG3, "m_bAG3", "ButtonAG3", 0, "", 33424},
    {ReaderFlag::GC3, "m_bGC3", "ButtonGC3", 0, "", 33425},
    {ReaderFlag::LN3, "m_bLN3", "ButtonLN3", 0, "", 33426},
    {ReaderFlag::TTM, "m_bTTM", "ButtonTTM", 0, "", 33443},
    {ReaderFlag::SVD, "m_bSVD", "ButtonSVD", 0, "", 33476},
    {ReaderFlag::SVL, "m_bSVL", "ButtonSVL", 0, "", 33477},
    {ReaderFlag::PLN, "m_bPLN", "ButtonPLN", 0, "", 33484},
    {ReaderFlag::DRW, "m_bDRW", "ButtonDRW", 0, "", 33488},
}};

struct Registry {
    std::mutex mutex;
    std::map<int, ReaderFunction> readers;
    std::vector<OwnDialogReader> ownDialog;
};

Registry& Readers()
{
    static Registry registry;
    return registry;
}

}  // namespace

const std::array<ReaderInfo, kReaderFlagCount>& ReaderTable()
{
    return kTable;
}

const ReaderInfo& InfoOf(ReaderFlag flag)
{
    return kTable[static_cast<std::size_t>(flag)];
}

void RegisterReader(ReaderFlag flag, ReaderFunction reader)
{
    std::lock_guard<std::mutex> lock(Readers().mutex);
    Readers().readers[static_cast<int>(flag)] = std::move(reader);
}

void UnregisterReader(ReaderFlag flag)
{
    std::lock_guard<std::mutex> lock(Readers().mutex);
    Readers().readers.erase(static_cast<int>(flag));
}

bool HasReader(ReaderFlag flag)
{
    std::lock_guard<std::mutex> lock(Readers().mutex);
    return Readers().readers.count(static_cast<int>(flag)) != 0;
}

ImportSummary RunReader(ReaderFlag flag, ImportContext& context)
{
    ReaderFunction reader;
    {
        std::lock_guard<std::mutex> lock(Readers().mutex);
        auto it = Readers().readers.find(static_cast<int>(flag));
        if (it != Readers().readers.end()) reader = it->second;
    }
    if (!reader) return ImportSummary{};
    return reader(context);
}

void RegisterOwnDialogReader(int command, const std::string& buttonText, ReaderFunction reader)
{
    std::lock_guard<std::mutex> lock(Readers().mutex);
    auto& list = Readers().ownDialog;
    for (auto& r : list)
        if (r.command == command) {
            r.buttonText = buttonText;
            r.read = std::move(reader);
            return;
        }
    list.push_back({command, buttonText, std::move(reader)});
}

std::vector<OwnDialogReader> OwnDialogReaders()
{
    std::lock_guard<std::mutex> lock(Readers().mutex);
    return Readers().ownDialog;
}

void RegisterStandardReaders()
{
    RegisterReader(ReaderFlag::VariableAscii,
                   [](ImportContext& context) { return ButtonVariableAscii(context); });
    RegisterReader(ReaderFlag::MultiPlane,
                   [](ImportContext& context) { return ButtonMultiPlane(context); });
    RegisterReader(ReaderFlag::XYZ, [](ImportContext& context) { return ButtonXYZ(context); });
    RegisterReader(ReaderFlag::NEZ, [](ImportContext& context) { return ButtonNEZ(context); });
    // LandXML, the job document's command 32856.
    RegisterOwnDialogReader(32856, "Import LandXML",
                            [](ImportContext& context) { return import::ImportLandXml(context); });
    // KML, the job document's command 33527.
    RegisterOwnDialogReader(33527, "Import KML",
                            [](ImportContext& context) { return import::ImportKml(context); });
    // The .sbg routine reads nothing.
    RegisterReader(ReaderFlag::SBG, [](ImportContext&) { return ImportSummary{}; });
    RegisterReader(ReaderFlag::AG3, [](ImportContext& context) { return ButtonAG3(context); });
    RegisterReader(ReaderFlag::AGD, [](ImportContext& context) { return ButtonAGD(context); });
    RegisterReader(ReaderFlag::AGS, [](ImportContext& context) { return ButtonAGS(context); });
    RegisterReader(ReaderFlag::PT3, [](ImportContext& context) { return ButtonPT3(context); });
    RegisterReader(ReaderFlag::TN3, [](ImportContext& context) { return ButtonTN3(context); });
    RegisterReader(ReaderFlag::GC3, [](ImportContext& context) { return ButtonGC3(context); });
    RegisterReader(ReaderFlag::LN3, [](ImportContext& context) { return ButtonLN3(context); });
    RegisterReader(ReaderFlag::Shape,
                   [](ImportContext& context) { return import::ButtonShape(context); });
    RegisterReader(ReaderFlag::SVL, [](ImportContext& context) { return ButtonSVL(context); });
    RegisterReader(ReaderFlag::SVD, [](ImportContext& context) { return ButtonSVD(context); });
    RegisterReader(ReaderFlag::TTM, [](ImportContext& context) { return ButtonTTM(context); });
    RegisterReader(ReaderFlag::CroplanePath,
                   [](ImportContext& context) { return import::ButtonCroplanePath(context); });
}

std::string SummaryText(const ImportSummary& s)
{
    std::string text;
    char line[256];
    if (s.malformedLines > 0) {
        std::snprintf(line, sizeof line,
                      s.malformedLines == 1
                          ? "%lld line could not be read as a point and was skipped (line %lld)."
                          : "%lld lines could not be read as points and were skipped (the first is "
                            "line %lld).",
                      static_cast<long long>(s.malformedLines),
                      static_cast<long long>(s.firstMalformedLine));
        text += line;
    }
    if (s.stoppedAtLine > 0) {
        if (!text.empty()) text += "\n";
        std::snprintf(line, sizeof line,
                      "Reading stopped at line %lld: the file holds binary data from there on.",
                      static_cast<long long>(s.stoppedAtLine));
        text += line;
    }
    if (s.duplicateNumbers > 0) {
        if (!text.empty()) text += "\n";
        std::snprintf(
            line, sizeof line,
            s.duplicateNumbers == 1
                ? "%lld imported point has a number that another point of the job already "
                  "has (point %d).\nIt was added as it is; nothing was renumbered."
                : "%lld imported points have numbers that other points of the job already "
                  "have (the first is point %d).\nThey were added as they are; nothing was "
                  "renumbered.",
            static_cast<long long>(s.duplicateNumbers), s.firstDuplicateNumber);
        text += line;
    }
    if (!text.empty()) {
        std::snprintf(line, sizeof line, "%lld points were imported.\n",
                      static_cast<long long>(s.pointsAdded));
        text = line + text;
    }
    return text;
}

std::string PointProgressText(std::int64_t index, std::int64_t count)
{
    char text[64];
    std::snprintf(text, sizeof text, "point %lld of %lld", static_cast<long long>(index),
                  static_cast<long long>(count));
    return text;
}

bool TakeReaderPath(ImportContext& context, const std::string& initialName,
                    const std::string& filter, std::string& path, ImportSummary& summary)
{
    path = context.path;
    if (path.empty() && context.ui) path = context.ui->ChooseFile(initialName, filter);
    if (path.empty()) summary.status = ReadStatus::Cancelled;
    return !path.empty();
}

bool TakeReaderBytes(ImportContext& context, const char* cannotOpen, FileBytes& file,
                     std::string& path, ImportSummary& summary)
{
    path = context.path;
    if (!context.flagged || path.empty()) {
        summary.status = ReadStatus::Cancelled;
        if (!context.ui) return false;
        path = context.ui->ChooseFile("", "");
        if (path.empty()) return false;
    }
    file = ReadWholeFile(path);
    if (!file.opened || !file.error.empty()) {
        summary.status = ReadStatus::Failed;
        char text[4096];
        std::snprintf(text, sizeof text, cannotOpen, path.c_str());
        summary.failure = text;
        if (file.opened) summary.failure += " (" + file.error + ")";
        context.prompt.Message(summary.failure);
        return false;
    }
    return true;
}

void NoteReadFailure(ImportContext& context, ImportSummary& summary, bool cancelled,
                     const std::string& error)
{
    summary.status = cancelled ? ReadStatus::Cancelled : ReadStatus::Failed;
    if (cancelled) return;
    summary.failure = error;
    context.prompt.Message(error);
}

}  // namespace import
