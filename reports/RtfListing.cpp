#include "reports/RtfListing.h"

#include "reports/ReportFile.h"

namespace reports {

namespace {

// Each line escaped by itself, so that no text of it is read as mark-up.
std::vector<ReportLine> ListingLines(const std::vector<std::string>& lines)
{
    std::vector<ReportLine> out;
    out.reserve(lines.size());
    for (const std::string& line : lines)
        out.push_back(ReportLine::Raw(RtfEscape(line) + "\\par \r\n"));
    return out;
}

}  // namespace

std::string RtfEscape(std::string_view utf8)
{
    return CReportFile::EscapeText(utf8);
}

std::string RtfListingText(const std::vector<std::string>& lines, bool landscape)
{
    CReportFile writer;
    std::string doc;
    const std::vector<ReportLine> body = ListingLines(lines);
    if (body.empty()) {
        // The writer makes no document of nothing; a listing is always one.
        writer.WriteRtfToString({ReportLine::Raw("")}, doc, landscape);
        return doc;
    }
    writer.WriteRtfToString(body, doc, landscape);
    return doc;
}

bool WriteRtfListing(const std::vector<std::string>& lines, const std::string& path, bool landscape,
                     std::string* error)
{
    CReportFile writer;
    writer.m_announce = false;
    std::vector<ReportLine> body = ListingLines(lines);
    if (body.empty()) body.push_back(ReportLine::Raw(""));
    writer.WriteRtfToFile(body, path, true, landscape);
    if (writer.m_bError && error)
        *error = writer.m_reason.empty() ? writer.m_errorText : writer.m_reason;
    return !writer.m_bError;
}

}  // namespace reports
