#include "import/ImportReader.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "platform/Prompt.h"

namespace import {

namespace {

// The declarations, as the formats' static objects made them (in no
// particular order: they come from many files).
std::deque<ImportFormat>& Declared()
{
    static std::deque<ImportFormat> declared;
    return declared;
}

// The declarations in their order: flagged formats by flag, then the others
// by command.
std::vector<ImportFormat> SortedFormats()
{
    std::vector<ImportFormat> formats(Declared().begin(), Declared().end());
    std::stable_sort(formats.begin(), formats.end(),
                     [](const ImportFormat& a, const ImportFormat& b) {
                         const bool af = a.flag != kNoFlag, bf = b.flag != kNoFlag;
                         if (af != bf) return af;
                         return af ? a.flag < b.flag : a.command < b.command;
                     });
    return formats;
}

struct Registry {
    std::mutex mutex;
    std::map<int, ReaderFunction> readers;
    std::vector<OwnDialogReader> ownDialog;
};

void InstallDeclaredReaders(Registry& registry)
{
    for (const ImportFormat& format : ImportFormats()) {
        if (!format.read) continue;
        if (format.flag != kNoFlag) {
            registry.readers[format.flag] = format.read;
            continue;
        }
        if (!*format.buttonText) continue;
        auto same = [&](const OwnDialogReader& r) { return r.command == format.command; };
        auto it = std::find_if(registry.ownDialog.begin(), registry.ownDialog.end(), same);
        if (it == registry.ownDialog.end())
            registry.ownDialog.push_back({format.command, format.buttonText, format.read});
        else
            *it = {format.command, format.buttonText, format.read};
    }
}

// The registry, with the declared readers in it from the first look (which
// comes after the program's statics, the declarations among them, are made).
Registry& Readers()
{
    static Registry registry;
    static const bool installed = (InstallDeclaredReaders(registry), true);
    (void)installed;
    return registry;
}

}  // namespace

DeclareImportFormat::DeclareImportFormat(ImportFormat format)
{
    Declared().push_back(std::move(format));
}

const std::vector<ImportFormat>& ImportFormats()
{
    // Declarations are made while the program's statics are built; a look
    // before the last of them is made sorts again afterwards.
    static std::vector<ImportFormat> formats;
    static std::size_t sorted = static_cast<std::size_t>(-1);
    if (sorted != Declared().size()) {
        formats = SortedFormats();
        sorted = Declared().size();
    }
    return formats;
}

const ImportFormat* FindFormatOfCommand(int command)
{
    if (command == 0) return nullptr;
    for (const ImportFormat& format : ImportFormats())
        if (format.command == command) return &format;
    return nullptr;
}

const ImportFormat* FindFormatOfFlag(ReaderFlag flag)
{
    for (const ImportFormat& format : ImportFormats())
        if (format.flag == static_cast<int>(flag)) return &format;
    return nullptr;
}

std::vector<const ImportFormat*> ForeignFormats()
{
    std::vector<const ImportFormat*> formats;
    for (const ImportFormat& format : ImportFormats())
        if (format.opening) formats.push_back(&format);
    std::stable_sort(formats.begin(), formats.end(),
                     [](const ImportFormat* a, const ImportFormat* b) {
                         return a->opening->place < b->opening->place;
                     });
    return formats;
}

const std::array<ReaderInfo, kReaderFlagCount>& ReaderTable()
{
    static std::array<ReaderInfo, kReaderFlagCount> table{};
    static std::size_t made = static_cast<std::size_t>(-1);
    if (made == ImportFormats().size()) return table;
    made = ImportFormats().size();
    table = [] {
        std::array<ReaderInfo, kReaderFlagCount> rows{};
        for (int i = 0; i < kReaderFlagCount; ++i)
            rows[static_cast<std::size_t>(i)] = {static_cast<ReaderFlag>(i), "", "", 0, "", 0};
        for (const ImportFormat& f : ImportFormats()) {
            if (f.flag < 0 || f.flag >= kReaderFlagCount) continue;
            rows[static_cast<std::size_t>(f.flag)] = {static_cast<ReaderFlag>(f.flag),
                                                      f.memberName,
                                                      f.operation,
                                                      f.button,
                                                      f.buttonText,
                                                      f.command};
        }
        return rows;
    }();
    return table;
}

const ReaderInfo& InfoOf(ReaderFlag flag)
{
    return ReaderTable()[static_cast<std::size_t>(flag)];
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
    Registry& registry = Readers();
    std::lock_guard<std::mutex> lock(registry.mutex);
    InstallDeclaredReaders(registry);
}

void ImportSummary::NoteSkipped(std::int64_t line, std::string why)
{
    CountSkipped(1, line);
    if (skipped.size() >= kListedSkips && line >= skipped.back().line) return;
    auto at = std::upper_bound(skipped.begin(), skipped.end(), line,
                               [](std::int64_t l, const SkippedLine& s) { return l < s.line; });
    skipped.insert(at, SkippedLine{line, std::move(why)});
    if (skipped.size() > kListedSkips) skipped.pop_back();
}

void ImportSummary::CountSkipped(std::int64_t n, std::int64_t first)
{
    if (n <= 0) return;
    if (malformedLines == 0 || (first > 0 && first < firstMalformedLine))
        firstMalformedLine = first;
    malformedLines += n;
}

void ImportSummary::MergeSkipped(const ImportSummary& other)
{
    const std::int64_t listed = static_cast<std::int64_t>(other.skipped.size());
    for (const SkippedLine& s : other.skipped) NoteSkipped(s.line, s.why);
    CountSkipped(other.malformedLines - listed, other.firstMalformedLine);
}

std::string SkippedText(const ImportSummary& s)
{
    std::string text;
    char line[512];
    const bool points = s.place == SourcePlace::Point;
    if (s.malformedLines > 0) {
        const char* one =
            points ? "%lld point of the file could not be kept and was skipped (point %lld)."
                   : "%lld line could not be read as a point and was skipped (line %lld).";
        const char* many = points ? "%lld points of the file could not be kept and were skipped "
                                    "(the first is point %lld)."
                                  : "%lld lines could not be read as points and were skipped (the "
                                    "first is line %lld).";
        std::snprintf(line, sizeof line, s.malformedLines == 1 ? one : many,
                      static_cast<long long>(s.malformedLines),
                      static_cast<long long>(s.firstMalformedLine));
        text += line;
        for (const ImportSummary::SkippedLine& skip : s.skipped) {
            if (skip.why.empty()) continue;
            std::snprintf(line, sizeof line, points ? "\nPoint %lld: %s." : "\nLine %lld: %s.",
                          static_cast<long long>(skip.line), skip.why.c_str());
            text += line;
        }
    }
    return text;
}

std::string SummaryText(const ImportSummary& s)
{
    std::string text = SkippedText(s);
    char line[512];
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
        if (file.opened || file.notAFile) summary.failure += " (" + file.error + ")";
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
