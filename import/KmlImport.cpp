/*
 * Turns the positions of a KML file into numbered job points, and its lines and rings into strings
 * through them. Reading walks the XML and gathers one geometry per element without touching the
 * job, so a cancel or a bad file changes nothing in it. Adding then projects the positions into
 * one zone, collects them in a batch, and builds the strings from the numbers that were kept.
 * Positions dropped while parsing or projecting share one counter, which is complete only after
 * both steps.
 */
#include "import/KmlImport.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "coords/GeoidSettings.h"
#include "coords/Redfearn.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/PointBatch.h"
#include "import/XmlText.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

using core::kUnitMetres;
using core::kVertexPlain;

namespace import {

namespace {

using pugi::xml_node;

constexpr double kNoValue = CPointDatabase::kNoValue;

// KML names are matched without regard to case, as the program always has.
bool Is(xml_node n, std::string_view name)
{
    // The name looked for must be given in lower case, as only the element's letters are folded.
    if (n.type() != pugi::node_element) return false;
    const std::string_view local = import::LocalName(n.name());
    if (local.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = local[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    return true;
}

template <class F>
void ForEach(xml_node n, std::string_view name, F f)
{
    // Walks the tree below n depth first without recursion, so matches come in document order at
    // whatever depth. A match is passed to f and not entered, so an element of the same name
    // inside it is not reported.
    xml_node c = n.first_child();
    while (c && c != n) {
        if (Is(c, name)) {
            f(c);
        } else if (c.first_child()) {
            c = c.first_child();
            continue;
        }
        while (c != n && !c.next_sibling()) c = c.parent();
        // Back at n its whole subtree has been seen; taking the next sibling here would leave it.
        if (c == n) break;
        c = c.next_sibling();
    }
}

std::string TextOf(xml_node n)
{
    std::string text;
    for (xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            // The space keeps numbers on both sides of a break apart: "1,2" followed by a CDATA
            // "3,4" gives two tuples, not "1,23,4".
            if (!text.empty()) text += ' ';
            text += c.value();
        }
    return text;
}

std::string Trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

bool Number(std::string_view word, double& value)
{
    // from_chars takes no leading plus, so it is removed first. The whole word must then be used
    // up and finite: "+12.5" passes, "12.5m", "nan" and an empty word do not.
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    return r.ec == std::errc() && r.ptr == word.data() + word.size() && std::isfinite(value) &&
           !word.empty();
}

// The name of a Folder: its own <name> child.
std::string FolderName(xml_node folder)
{
    for (xml_node c = folder.first_child(); c; c = c.next_sibling())
        if (Is(c, "name")) return Trim(TextOf(c));
    return "";
}

}  // namespace

void CKmlImport::ParseCoordinates(std::string_view text, std::vector<Position>& out)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() &&
               (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
        if (pos >= text.size()) break;
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' &&
               text[end] != '\n')
            ++end;
        // White space ends a tuple, even after a comma: "151.2, -33.8" is cut into "151.2," and
        // "-33.8", and both count as skipped.
        const std::string_view tuple = text.substr(pos, end - pos);
        pos = end;
        Position p{0, 0, 0};
        const auto c1 = tuple.find(',');
        if (c1 == std::string_view::npos) {
            ++m_nSkipped;
            continue;
        }
        const auto c2 = tuple.find(',', c1 + 1);
        const std::string_view lat = tuple.substr(
            c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
        bool ok = Number(tuple.substr(0, c1), p.longitude) && Number(lat, p.latitude);
        // Without a second comma the altitude stays 0. With one, a single number must follow:
        // "10,20," and "10,20,5,7" are refused.
        if (ok && c2 != std::string_view::npos) ok = Number(tuple.substr(c2 + 1), p.altitude);
        if (!ok || std::fabs(p.latitude) > 90 || std::fabs(p.longitude) > 180) {
            ++m_nSkipped;
            continue;
        }
        out.push_back(p);
    }
}

bool CKmlImport::Read(const std::string& path, platform::Progress& progress)
{
    progress.SetText("Reading file into memory");
    import::CXmlText xml;
    if (!xml.LoadFile(path, m_strError)) return false;
    return ReadDocument(xml.Root(), progress);
}

bool CKmlImport::ReadBytes(std::string_view bytes, platform::Progress& progress)
{
    progress.SetText("Reading file into memory");
    import::CXmlText xml;
    if (!xml.Load(bytes, m_strError)) return false;
    return ReadDocument(xml.Root(), progress);
}

bool CKmlImport::ReadDocument(xml_node root, platform::Progress& progress)
{
    m_Geometries.clear();
    m_nSkipped = 0;
    m_bCancelled = false;
    if (!Is(root, "kml")) {
        m_strError = "Invalid file format - nothing is done.\n(The file is XML, but not KML.)";
        return false;
    }
    progress.SetText("parsing folders");
    // Every placemark, in document order, filed under the nearest folder's name.
    int count = 0;
    ForEach(root, "placemark", [&](xml_node placemark) {
        // ForEach cannot be stopped from inside, so after a cancel the remaining placemarks are
        // passed over here.
        if (m_bCancelled) return;
        if (++count % 1000 == 0 && progress.IsCancelled()) m_bCancelled = true;
        std::string folder = "lots";
        for (xml_node p = placemark.parent(); p; p = p.parent())
            if (Is(p, "folder")) {
                const std::string name = FolderName(p);
                if (!name.empty()) folder = name;
                // The search ends at the nearest folder even when it has no name: a placemark in a
                // nameless folder inside "Stage 1" goes to "lots".
                break;
            }
        ParsePlacemark(placemark, folder);
    });
    // Catches a cancel that came after the last check in the walk, as in a file of fewer than 1000
    // placemarks.
    if (progress.IsCancelled()) m_bCancelled = true;
    return !m_bCancelled;
}

void CKmlImport::ParsePlacemark(xml_node placemark, const std::string& folder)
{
    // Rings of polygons first, then line strings, then points.
    auto lines = [&](const char* tag, bool line) {
        ForEach(placemark, tag, [&](xml_node element) {
            Geometry g;
            g.folder = folder;
            g.line = line;
            ForEach(element, "coordinates",
                    [&](xml_node c) { ParseCoordinates(TextOf(c), g.positions); });
            // Geometries without positions are dropped here; AddToJob relies on this when it takes
            // the first position of the first geometry untested.
            if (!g.positions.empty()) m_Geometries.push_back(std::move(g));
        });
    };
    lines("linearring", true);
    lines("linestring", true);
    lines("point", false);
}

KmlResult CKmlImport::AddToJob(CBrantlowDoc& doc, platform::Progress& progress)
{
    KmlResult result;
    if (m_Geometries.empty()) {
        result.message = "The file holds no positions: nothing was imported.";
        return result;
    }
    // One zone for the whole job: the georeference's, else the first position's.
    int type = 0, zone = 0, northern = 0;
    const bool georeferenced =
        ReadGeoidSettings(doc.GetJobStorage(), &type, &zone, &northern, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
    // The stored zone counts only when the settings were read, their type is 0 and the zone lies
    // in 1 to 60. Otherwise the first position decides for the whole file: a longitude of 151.2
    // lies in UTM zone 56, and later positions beyond that zone's border still go into it.
    if (!georeferenced || type != 0 || zone < 1 || zone > 60)
        zone = Redfearn::OwnZone(m_Geometries.front().positions.front().longitude);
    result.zone = zone;
    result.northern = m_Geometries.front().positions.front().latitude >= 0;

    progress.SetText("adding in points");
    CPointDatabase& points = doc.m_points;
    std::int32_t next = std::max<std::int32_t>(points.GetHighestNumber(), 0) + 1;
    import::CPointBatch batch(points);
    std::vector<std::vector<std::int32_t>> strings;
    std::int64_t place = 0;  // of the position among the file's
    for (const Geometry& g : m_Geometries) {
        std::vector<std::int32_t> numbers;
        for (const Position& p : g.positions) {
            // Counted before projecting, so a position the projection refuses keeps its place but
            // takes no number: with next at 101 and the second of three refused, the others get
            // 101 and 102 at places 1 and 3.
            ++place;
            Redfearn projection;
            if (projection.GeoToGrid(p.latitude, p.longitude, Redfearn::kDecimalDegrees,
                                     static_cast<std::int16_t>(zone)) != 0) {
                ++m_nSkipped;
                continue;
            }
            double e = projection.easting, n = projection.northing, h = p.altitude;
            ConvertUnits(kUnitMetres, doc.m_nLengthUnit, &e);
            ConvertUnits(kUnitMetres, doc.m_nLengthUnit, &n);
            ConvertUnits(kUnitMetres, doc.m_nLengthUnit, &h);
            const std::int32_t number = next++;
            // On a negative result the number is used up but left out of the string, which then
            // joins the kept points on either side.
            if (batch.Add("0", number, e, n, h, "", "", 0, kNoValue, kNoValue, kNoValue, 0,
                          place) >= 0)
                numbers.push_back(number);
        }
        // Point geometries add an empty list so that strings[i] still belongs to m_Geometries[i]
        // in the loop below.
        strings.push_back(g.line ? numbers : std::vector<std::int32_t>{});
    }
    import::ImportSummary summary;
    summary.place = import::SourcePlace::Point;
    batch.Finish(summary);
    result.points = summary.pointsAdded;
    // The positions the job could not keep are told with the result.
    if (summary.malformedLines > 0) result.message = import::SummaryText(summary);

    progress.SetText("adding in strings and polygons");
    std::map<std::string, std::unique_ptr<CStringStore>> stores;
    int j = 0;
    for (std::size_t i = 0; i < m_Geometries.size(); ++i) {
        if (!m_Geometries[i].line) continue;
        // Folders of the same name share one store, wherever they lie in the file.
        auto& store = stores[m_Geometries[i].folder];
        if (!store) {
            store = std::make_unique<CStringStore>(m_Geometries[i].folder);
            store->SetFileParts(doc.GetDrive(), doc.GetDirectory(), doc.GetJobName());
        }
        char name[32];
        // The counter runs on across folders: a ring in one and a line in the next become KML0 and
        // KML1.
        std::snprintf(name, sizeof name, "KML%d", j++);
        store->AddString(name, 0, 0, 1);
        for (std::int32_t number : strings[i]) store->AddVertex(number, kVertexPlain);
        ++result.strings;
    }
    // release gives up ownership here, so each store passes to the document, in order of folder
    // name.
    for (auto& [folder, store] : stores) doc.AddStringsToFolder(store.release(), 0, 0);
    progress.SetText("finished");
    doc.SetModifiedFlag(true);
    result.status =
        result.points > 0 ? import::ReadStatus::Imported : import::ReadStatus::NothingImported;
    return result;
}

import::ImportSummary ImportKml(import::ImportContext& context){import::ImportSummary summary;
std::string path;
if (!import::TakeReaderPath(context, kKmlInitialName, kKmlFilter, path, summary)) return summary;
CKmlImport reader;
if (!reader.Read(path, context.progress)) {
    import::NoteReadFailure(context, summary, reader.WasCancelled(), reader.Error());
    return summary;
}
const KmlResult result = reader.AddToJob(context.doc, context.progress);
if (!result.message.empty()) context.prompt.Message(result.message);
// Read after AddToJob, which adds projection failures to the parsing ones. Points the batch
// refused are not among them; the message above tells of those.
if (reader.m_nSkipped > 0) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%lld positions of the file could not be read and were left out.",
                  static_cast<long long>(reader.m_nSkipped));
    context.prompt.Message(text);
}
summary.status = result.status;
summary.pointsAdded = result.points;
return summary;
}  // namespace import

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// The flag stays kNoFlag and the opening empty, so the reader is run by its command or button and
// not by a reader flag, and no file is opened as a job through this format.
const DeclareImportFormat kKmlFormat{{
    .command = 33527,
    .label = "KML",
    .initialName = kKmlInitialName,
    .filter = kKmlFilter,
    .tail = Tail::OwnDialog,
    .buttonText = "Import KML",
    .read = [](ImportContext& context) { return ImportKml(context); },
}};

}  // namespace
}  // namespace import
