#include "import/GuidanceImport.h"

#include "core/Geometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "coords/GeoidSettings.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/PointBatch.h"
#include "import/ImportReader.h"
#include "import/VariableAscii.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

namespace guidance {

namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    for (;;) {
        const auto comma = line.find(',', pos);
        fields.push_back(line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return fields;
}

void Parse(const std::string& line, std::size_t minFields, bool withName, double* e, double* n, double* h,
           std::string* name) {
    if (e) *e = kNoValue;
    if (n) *n = kNoValue;
    if (h) *h = kNoValue;
    if (name) name->clear();
    const auto fields = Fields(line);
    if (fields.size() < minFields) return;
    if (e) *e = import::ParseNumber(fields[0]);
    if (n) *n = import::ParseNumber(fields[1]);
    if (h) *h = import::ParseNumber(fields[2]);
    if (withName && name) *name = fields[8];
}

// Replaces the first occurrence of what in text (ignoring case) by with.
bool ReplaceNoCase(std::string& text, const std::string& what, const std::string& with) {
    const auto at = LowerAscii(text).find(what);
    if (at == std::string::npos) return false;
    text.replace(at, what.size(), with);
    return true;
}

}  // namespace

void ParsePathLine(const std::string& line, double* e, double* n, double* h, std::string* name) {
    Parse(line, 8, false, e, n, h, name);
}

void ParseMarkLine(const std::string& line, double* e, double* n, double* h, std::string* name) {
    Parse(line, 10, true, e, n, h, name);
}

bool ContainsNoCase(const std::string& text, const std::string& what) {
    return LowerAscii(text).find(LowerAscii(what)) != std::string::npos;
}

std::string FindCompanionPath(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    std::string name = p.filename().string();
    // Only the file name changes; the folder keeps its case.
    if (!ReplaceNoCase(name, "job.path", "mark.path") && !ReplaceNoCase(name, "mark.path", "job.path")) return "";
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::error_code ec;
    const std::string wanted = LowerAscii(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (LowerAscii(candidate) != wanted) continue;
        if (!it->is_regular_file(ec)) continue;
        std::ifstream probe(it->path(), std::ios::binary);
        if (!probe) return "";
        return p.has_parent_path() ? (folder / candidate).string() : candidate;
    }
    return "";
}

GuidanceResult ImportGuidanceFiles(CBrantlowDoc& doc, std::vector<std::string> paths, platform::Prompt& prompt,
                                   platform::Progress& progress) {
    GuidanceResult result;
    if (paths.size() == 1) {
        const std::string partner = FindCompanionPath(paths[0]);
        if (!partner.empty()) paths.push_back(partner);
    }
    import::CPointBatch batch(doc.m_points);
    bool stopped = false;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        if (ContainsNoCase(path, ".shx")) continue;
        if (ContainsNoCase(path, ".shp")) {
            prompt.Message(kShapeSeparately);
            continue;
        }
        if (!ContainsNoCase(path, ".path")) continue;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            prompt.Message(jobtext::Format(kCannotOpen, path));
            stopped = true;
            break;
        }
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        // A zero byte ends the text.
        const auto zero = text.find('\0');
        if (zero != std::string::npos) text.resize(zero);
        const bool mark = ContainsNoCase(path, "mark");
        progress.SetText(path);

        std::int32_t number = doc.m_points.GetHighestNumber();
        std::int64_t lineNumber = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            // Lines end at CR LF, LF CR, LF or CR; the last line needs no end.
            std::size_t end = text.find_first_of("\r\n", pos);
            std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            if (end == std::string::npos) {
                pos = text.size();
            } else {
                pos = end + 1;
                if (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n') && text[pos] != text[end]) ++pos;
            }
            ++lineNumber;
            ++number;
            double e = 0, n = 0, h = 0;
            std::string name;
            if (mark)
                ParseMarkLine(line, &e, &n, &h, &name);
            else
                ParsePathLine(line, &e, &n, &h, &name);
            if (std::fabs(e) > 1e10 || std::fabs(n) > 1e10 || std::fabs(e) < 0.001 || std::fabs(n) < 0.001) {
                // A rejected line still uses up its number.
                if (line.find_first_not_of(" \t") != std::string::npos) {
                    if (result.rejectedLines++ == 0) {
                        result.firstRejectedLine = lineNumber;
                        result.firstRejectedFile = path;
                    }
                }
                continue;
            }
            if (n > kNorthernOffset) {
                result.largeNorthing = true;
                n -= kNorthernOffset;
            }
            ConvertUnits(0, doc.m_nLengthUnit3, &e);
            ConvertUnits(0, doc.m_nLengthUnit3, &n);
            if (std::fabs(h) < 1e10) ConvertUnits(0, doc.m_nLengthUnit3, &h);
            name = import::Trim(name);
            batch.Add("0", number, e, n, static_cast<float>(h), name, "", 0, 1e15f, 1e15f, 1e15f, 0);
        }
    }
    import::ImportSummary summary;
    batch.Finish(summary);
    result.pointsAdded = summary.pointsAdded;
    result.duplicateNumbers = summary.duplicateNumbers;
    result.firstDuplicateNumber = summary.firstDuplicateNumber;
    result.completed = !stopped;
    return result;
}

bool WriteGuidanceGeoreference(CBrantlowDoc& doc, bool largeNorthing) {
    const int zone = largeNorthing ? 15 : 55;
    // Northings written with 10,000,000 added are northern: the stored flag is 1.
    const int northern = largeNorthing ? 1 : 0;
    return WriteGeoidSettings(doc.GetJobStorage(), kGeoidUtmWgs84, zone, northern, "", zone, northern, 0, 0, 0);
}

std::string GuidanceSummaryText(const GuidanceResult& r) {
    std::string text;
    char line[512];
    if (r.rejectedLines > 0) {
        std::snprintf(line, sizeof line,
                      "%lld lines could not be read as points and were skipped (the first is line %lld of %s).",
                      static_cast<long long>(r.rejectedLines), static_cast<long long>(r.firstRejectedLine),
                      r.firstRejectedFile.c_str());
        text += line;
    }
    if (r.duplicateNumbers > 0) {
        if (!text.empty()) text += "\n";
        std::snprintf(line, sizeof line,
                      "%lld imported points have numbers that other points of the job already have (the first is "
                      "point %d).\nThey were added as they are; nothing was renumbered.",
                      static_cast<long long>(r.duplicateNumbers), r.firstDuplicateNumber);
        text += line;
    }
    return text;
}

}  // namespace guidance
