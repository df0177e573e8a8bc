// Helpers of the report tests: a private folder, whole-file reads, the
// expected files of tests/data/reports, and LibreOffice as an outside reader
// of the RTF the writer makes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Shell.h"

namespace reporttest {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string Fixture(const std::string& name)
{
    return ReadFile(std::string(BRANTLOW_TEST_DATA) + "/reports/" + name);
}

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brantlow-reports-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_path = pattern + "/";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_path))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

inline bool HaveProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Runs a program to its end; its exit status.
inline int Run(const std::string& program, const std::vector<std::string>& args)
{
    platform::StartResult started = platform::StartProgram(program, args);
    if (!started) return -1;
    return platform::WaitForProgram(started.pid);
}

// A text with tabs as blanks, every run of blanks as one and none at the
// start of a line: pdftotext's layout of the columns is its own.
inline std::string SqueezedBlanks(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if ((c == ' ' || c == '\t') && (out.empty() || out.back() == ' ' || out.back() == '\n'))
            continue;
        out += c == '\t' ? ' ' : c;
    }
    return out;
}

// The text of a PDF as pdftotext lays it out (written to text.txt in
// `folder`), its blanks squeezed.
inline std::string PdfLayoutText(const std::string& pdf, const std::string& folder)
{
    const std::string out = folder + "text.txt";
    EXPECT_EQ(Run("pdftotext", {"-layout", pdf, out}), 0);
    return SqueezedBlanks(ReadFile(out));
}

// A north arrow found on a page image of 72 pixels to the inch: the column
// of its shaft and the row of the shaft's top.
struct NorthArrowMark {
    int x = -1;
    int top = -1;
};

// The north arrows in columns fromX to toX (not counting toX) of a page
// image: upright dark shafts 36 to 44 pixels long with the barbs of the
// head 15 pixels below the top and 7 either side of the shaft.
inline std::vector<NorthArrowMark> FindNorthArrows(const platform::ImageSurface& page, int fromX,
                                                   int toX)
{
    const int w = page.PixelWidth(), h = page.PixelHeight();
    auto dark = [&page, w, h](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        const std::uint32_t p = page.PixelRgb(x, y);
        return ((p >> 16) & 0xFF) < 200 && ((p >> 8) & 0xFF) < 200 && (p & 0xFF) < 200;
    };
    auto darkNear = [&dark](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dark(x + dx, y + dy)) return true;
        return false;
    };
    std::vector<NorthArrowMark> found;
    for (int x = std::max(fromX, 0); x < std::min(toX, w); ++x) {
        int run = 0;
        for (int y = 0; y < h; ++y) {
            run = dark(x, y) ? run + 1 : 0;
            if (run < 36 || run > 44 || dark(x, y + 1)) continue;
            const int top = y - run + 1;
            if (darkNear(x - 7, top + 15) && darkNear(x + 7, top + 15)) found.push_back({x, top});
        }
    }
    return found;
}

// The plain text LibreOffice reads from each RTF file (converted in one run,
// with a profile of its own in `scratch`). Empty texts when it is missing.
inline std::vector<std::string> LibreOfficeText(const std::vector<std::string>& rtfFiles,
                                                const std::string& scratch)
{
    std::vector<std::string> texts(rtfFiles.size());
    if (!HaveProgram("soffice")) return texts;
    std::vector<std::string> args = {"-env:UserInstallation=file://" + scratch + "lo-profile",
                                     "--headless",
                                     "--convert-to",
                                     "txt:Text (encoded):UTF8",
                                     "--outdir",
                                     scratch + "lo-out"};
    for (const std::string& f : rtfFiles) args.push_back(f);
    Run("soffice", args);
    for (std::size_t i = 0; i < rtfFiles.size(); ++i) {
        const std::string stem = std::filesystem::path(rtfFiles[i]).stem();
        texts[i] = ReadFile(scratch + "lo-out/" + stem + ".txt");
    }
    return texts;
}

// One cell as LibreOffice Calc reads it from a CSV file: its text, and
// whether Calc took it as a number or as a formula.
struct CalcCell {
    std::string text;
    bool number = false;
    bool formula = false;
};
using CalcRows = std::vector<std::vector<CalcCell>>;

namespace detail {

inline std::string XmlAttribute(const std::string& tag, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size();
    return tag.substr(from, tag.find('"', from) - from);
}

inline std::string XmlUnescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        const std::string entity = text.substr(i + 1, end - i - 1);
        out += entity == "amp"    ? "&"
               : entity == "lt"   ? "<"
               : entity == "gt"   ? ">"
               : entity == "quot" ? "\""
               : entity == "apos" ? "'"
                                  : "?";
        i = end;
    }
    return out;
}

// The text of a cell's body: its paragraphs, <text:s/> as blanks.
inline std::string CellText(const std::string& body)
{
    std::string out;
    std::size_t i = 0;
    bool inParagraph = false, firstParagraph = true;
    while (i < body.size()) {
        if (body[i] != '<') {
            const std::size_t next = std::min(body.find('<', i), body.size());
            if (inParagraph) out += XmlUnescaped(body.substr(i, next - i));
            i = next;
            continue;
        }
        const std::size_t close = body.find('>', i);
        const std::string tag = body.substr(i, close - i + 1);
        if (tag.rfind("<text:s", 0) == 0 && (tag[7] == ' ' || tag[7] == '/' || tag[7] == '>')) {
            const std::string c = XmlAttribute(tag, "text:c");
            out += std::string(c.empty() ? 1 : std::stoul(c), ' ');
        } else if (tag.rfind("<text:p", 0) == 0) {
            if (!firstParagraph) out += '\n';
            firstParagraph = false;
            inParagraph = tag[tag.size() - 2] != '/';
        } else if (tag == "</text:p>") {
            inParagraph = false;
        }
        i = close + 1;
    }
    return out;
}

}  // namespace detail

// The cells of a CSV file (comma separated, double quotes) as LibreOffice
// Calc reads them, through a flat OpenDocument spreadsheet it converts the
// file to; trailing empty cells of a row are left out. Empty when soffice is
// missing or the conversion failed.
inline CalcRows LibreOfficeCells(const std::string& csvFile, const std::string& scratch)
{
    CalcRows rows;
    if (!HaveProgram("soffice")) return rows;
    Run("soffice", {"-env:UserInstallation=file://" + scratch + "lo-profile", "--headless",
                    "--infilter=CSV:44,34,76,1", "--convert-to", "fods", "--outdir",
                    scratch + "lo-cells", csvFile});
    const std::string stem = std::filesystem::path(csvFile).stem();
    const std::string doc = ReadFile(scratch + "lo-cells/" + stem + ".fods");
    std::size_t at = doc.find("<table:table ");
    const std::size_t end = doc.find("</table:table>", at == std::string::npos ? 0 : at);
    while (at != std::string::npos && (at = doc.find("<table:table-row", at)) < end) {
        const std::size_t rowEnd = doc.find("</table:table-row>", at);
        std::vector<CalcCell> row;
        std::size_t c = at;
        while ((c = doc.find("<table:table-cell", c)) < rowEnd) {
            const std::size_t tagEnd = doc.find('>', c);
            const std::string tag = doc.substr(c, tagEnd - c + 1);
            CalcCell cell;
            cell.number = detail::XmlAttribute(tag, "office:value-type") == "float";
            cell.formula = !detail::XmlAttribute(tag, "table:formula").empty();
            std::size_t next = tagEnd + 1;
            if (tag[tag.size() - 2] != '/') {
                const std::size_t close = doc.find("</table:table-cell>", tagEnd);
                cell.text = detail::CellText(doc.substr(tagEnd + 1, close - tagEnd - 1));
                next = close;
            }
            const std::string repeated = detail::XmlAttribute(tag, "table:number-columns-repeated");
            const std::size_t times = repeated.empty() ? 1 : std::stoul(repeated);
            for (std::size_t k = 0; k < times && k < 1024; ++k) row.push_back(cell);
            c = next;
        }
        while (!row.empty() && row.back().text.empty() && !row.back().formula) row.pop_back();
        rows.push_back(row);
        at = rowEnd;
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

}  // namespace reporttest
