/*
 * Reads a LandXML document into plain records and then adds those records to the open job.
 * ReadDocument walks the parsed tree and fills m_Points, m_Monuments, m_Linework and m_Surfaces
 * without touching the job; AddToJob, which must follow a successful read, asks its questions
 * first and changes the job only after them. Point names go through the shared m_NameMap, so a
 * pntRef in a monument or line is looked up in the same map as the CgPoint it names. Coordinates
 * stay in the file's unit and in northing, easting, height order until AddToJob converts them.
 * ImportLandXml runs the whole path for the import dialog and shows what ResultText makes of the
 * outcome.
 */
#include "import/LandXml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <unordered_map>

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "surface/SurfaceServices.h"
#include "import/PointBatch.h"
#include "import/XmlText.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

using core::kNullLimit;
using core::kVertexArcCCW;
using core::kVertexArcCW;
using core::kVertexPlain;
using core::UnitFactor;
using surface::kSurfaceDesign;
using surface::kSurfaceNatural;
using surface::SurfaceKind;

namespace import {

namespace {

using pugi::xml_node;

// Marks a height or chainage the file does not give. It is preset before parsing, so a position of
// two numbers keeps it as its height.
constexpr double kNoValue = 1e15;
constexpr std::int64_t kLargestId = 1000000000;  // P ids above this are refused
// Most surfaces a job may hold; AddToJob counts the job's present ones and the file's new ones
// against it together.
constexpr int kMaxSurfaces = 99;

// A point number of the file as the job may keep it; 0 for one it cannot.
std::int32_t KeptNumber(std::int64_t number)
{
    // Covers negative numbers, zero and numbers above the limit alike, so callers test for a kept
    // number with > 0 and the narrowing cast never loses digits.
    return number > 0 && number <= import::kHighestPointNumber ? static_cast<std::int32_t>(number)
                                                               : 0;
}

// The survey attribute columns of a CgPoint (a name's later lines are the
// values the attribute table offers).
constexpr const char* kStateColumn = "state\nproposed\nexisting\nexisting";
constexpr const char* kPntSurvColumn =
    "pntSurv\nboundary\ncontrol\nreference\nsideshot\ntraverse\ntraverse";
// The whole text goes to AddColumn, while values are set under the first line alone ("mon.type").
// The two must keep the same first line, or the values miss their column.
constexpr const char* kMonumentType =
    "mon.type\nDH&W\nGIP\nWing\nReference Tree\nTree\nApproved Mark\nBroad Arrow\nConc "
    "Block\nDH\nBottle\n"
    "Lockspit\nMetal Spike\nGIN\nNail\nPeg\nPM\nPipe\nPost\nPVC Pipe\nRod\nSpecified "
    "Point\nSpike\nStar Picket\n"
    "SSM\nToken\nTS\nNot Marked\nOccupation\nMM\nGB\nCP\nCR\nWitness Mark\nWitness Mark";
constexpr const char* kMonumentState =
    "mon.state\nAdopted\nFound\nGone\nNot Found\nFound Now Gone\nPlaced\nFound By Me\nNot "
    "Marked\nExisting\nNew\nOK\nOK";

// String attribute keys of the linework.
constexpr const char* kClassKey =
    "class\nAdministrative Area\nAssociation Property\nBuilding\nCaveat\nCommon "
    "Property\nCovenant\nEasement\n"
    "Exclusive Use Area\nFootprint\nHydrography\nLease\nLicense\nLot\nPermit\nProfit A "
    "Prende\nPositive Covenant\n"
    "Restriction On Use Of Land\nRestriction On User\nRoad\nRailway\nRailway";
// Linework keys are stored whole, choices included, in LineworkRecord::keys; nothing here checks
// that a value of the file is among the choices.
constexpr const char* kStateKey = "state\nproposed\nadjoining\nexisting\nexisting";
constexpr const char* kParcelTypeKey = "parcelType\nSingle\nMultipart\nPart\nPart";
constexpr const char* kParcelFormatKey = "parcelFormat\nStandard\nStrata\nStratum\nStratum";

// Compares the name as LocalName gives it and accepts elements alone, so text, comments and other
// node kinds do not match even while a sibling loop passes over them.
bool Is(xml_node n, std::string_view name)
{
    return n.type() == pugi::node_element && import::LocalName(n.name()) == name;
}

xml_node Child(xml_node n, std::string_view name)
{
    // Looks at direct children alone and returns the first match. With none it returns a null
    // node, which tests false and can itself be passed on, since pugixml gives a null node no
    // children.
    for (xml_node c = n.first_child(); c; c = c.next_sibling())
        if (Is(c, name)) return c;
    // An empty xml_node, so callers can write if (xml_node c = Child(...)).
    return {};
}

// Every element of that name below n, in document order. With `into` the
// search goes on inside the elements found, too.
template <class F>
void ForEach(xml_node n, std::string_view name, F f, bool into = false)
{
    // The walk is depth first and uses no recursion, so deeply nested input costs no stack. There
    // is no way for f to end it early: callers that are done set a flag and ignore the later
    // calls.
    xml_node c = n.first_child();
    // The long point and face lists hold nothing else: only a search for
    // them looks inside.
    const bool lists = name == "P" || name == "F";
    while (c && c != n) {
        bool descend = true;
        if (Is(c, name)) {
            f(c);
            // Without into, a match inside a match is not reported; ReadDocument asks for into
            // with Parcel, so that parcels within parcels are read too.
            descend = into;
        } else if (!lists && (Is(c, "Pnts") || Is(c, "Faces"))) {
            // Passing over these lists spares a visit to each point and face of a surface on every
            // search through the document.
            descend = false;
        }
        if (descend && c.first_child()) {
            c = c.first_child();
            continue;
        }
        while (c != n && !c.next_sibling()) c = c.parent();
        // The climb above stops at the nearest ancestor that has a next sibling. Reaching n means
        // the subtree is done; without this test the walk would run on into the siblings of n.
        if (c == n) break;
        c = c.next_sibling();
    }
}

std::string Attr(xml_node n, const char* name)
{
    // pugixml gives an empty string for a missing attribute, so missing and empty look the same
    // here. Where the difference matters, as with name and pntRef, the callers test the attribute
    // itself.
    return n.attribute(name).value();
}

std::string Trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    // Text of nothing but white space gives an empty string; e below is then certain to be a real
    // position at or after b.
    if (b == std::string_view::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// The element's own text (its character data and CDATA children).
std::string TextOf(xml_node n)
{
    std::string text;
    for (xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            // The space keeps numbers of separate pieces apart: "12" and "34" around a comment
            // become "12 34", not "1234".
            if (!text.empty()) text += ' ';
            text += c.value();
        }
    return text;
}

// The same as a view: of its one character-data child when it has just one
// (the usual case), else of the children joined in scratch.
std::string_view TextView(xml_node n, std::string& scratch)
{
    // The view points into the document or into scratch, so it ends with either one and is
    // overwritten by the next call that needs the same scratch. ParseSurface reads one P or F
    // completely before it asks for the next.
    const xml_node c = n.first_child();
    if (c && !c.next_sibling() && (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata))
        return c.value();
    scratch = TextOf(n);
    return scratch;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next number of the text from pos (white space skipped); false at the
// end of the text or at a word that is not a number.
bool NextNumber(std::string_view text, std::size_t& pos, double& value)
{
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) return false;
    std::size_t end = pos;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    std::string_view word = text.substr(pos, end - pos);
    // The position moves past the word before it is judged, so a word that is no number is
    // consumed although the call returns false.
    pos = end;
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is taken off first.
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
    // The whole word has to be used up: "12.5m" is refused rather than read as 12.5. The isfinite
    // test is needed because from_chars also accepts "inf" and "nan".
    if (r.ec != std::errc() || r.ptr != word.data() + word.size() || !std::isfinite(v))
        return false;
    // value is written on success alone; a failed call leaves the caller's number as it was.
    value = v;
    return true;
}

// Reads a whole word as an integer, with blanks around it and a leading plus allowed: " +42 "
// gives 42, while "42.0" and an empty word are refused. On a false return value may already have
// been overwritten (by 42 for "42.0"), so callers must go by the result.
bool ParseInt(std::string_view word, std::int64_t& value)
{
    word = std::string_view(word.data(), word.size());
    while (!word.empty() && IsBlank(word.front())) word.remove_prefix(1);
    while (!word.empty() && IsBlank(word.back())) word.remove_suffix(1);
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    return r.ec == std::errc() && r.ptr == word.data() + word.size() && !word.empty();
}

std::string Quote(const std::string& s)
{
    return "\"" + s + "\"";
}

// Gives the metres in one unit of that name, matched exactly and with case. 0 means the name is
// unknown, which works as a marker because no unit in the table has that length.
double MetresOfUnit(const std::string& unit)
{
    static const std::map<std::string, double> units = {
        {"millimeter", 0.001},
        {"centimeter", 0.01},
        {"meter", 1.0},
        {"kilometer", 1000.0},
        {"foot", 0.3048},
        {"internationalFoot", 0.3048},
        {"USSurveyFoot", 1200.0 / 3937.0},
        {"inch", 0.0254},
        {"mile", 1609.344},
    };
    const auto it = units.find(unit);
    return it == units.end() ? 0.0 : it->second;
}

}  // namespace

CLandXmlImport::CLandXmlImport() = default;

// Stores the message for Error() and returns false, so that a caller can leave with "return
// Fail(...)".
bool CLandXmlImport::Fail(const std::string& message)
{
    m_strError = message;
    return false;
}

bool CLandXmlImport::Cancelled(platform::Progress& progress)
{
    // The flag stays set once the user has cancelled, whatever progress says later. Readers deep
    // in the tree can therefore note a cancel here and leave it to ReadDocument to stop.
    if (progress.IsCancelled()) m_bCancelled = true;
    return m_bCancelled;
}

// Reads numbers until the text ends or a word is no number and returns how many there were;
// callers need at least 2. "100 200 5" gives northing 100, easting 200, height 5 and returns 3.
// Arguments with no number of their own are left untouched, so a caller wanting a default height
// has to set it beforehand.
int CLandXmlImport::ParseCoordinates(std::string_view text, double& northing, double& easting,
                                     double& height)
{
    std::size_t pos = 0;
    int count = 0;
    double v;
    while (NextNumber(text, pos, v)) {
        if (count == 0)
            northing = v;
        else if (count == 1)
            easting = v;
        else
            height = v;
        // Any number from the third on lands in height, so with more than three the last one
        // stays.
        ++count;
    }
    return count;
}

// ---- reading ------------------------------------------------------------------------------------

bool CLandXmlImport::Read(const std::string& path, platform::Progress& progress)
{
    progress.SetText("Reading file into memory");
    import::CXmlText xml;
    std::string error;
    // A file that cannot be loaded ends here with the loader's own message; ReadDocument has not
    // run, so records of an earlier read would still be present.
    if (!xml.LoadFile(path, error)) return Fail(error);
    return ReadDocument(xml, progress);
}

// The same as Read for bytes already in memory; both end in ReadDocument while their local xml is
// still alive, because the nodes and m_pText refer to it.
bool CLandXmlImport::ReadBytes(std::string_view bytes, platform::Progress& progress)
{
    progress.SetText("Reading file into memory");
    import::CXmlText xml;
    std::string error;
    if (!xml.Load(bytes, error)) return Fail(error);
    return ReadDocument(xml, progress);
}

// Starts from empty records, then makes one pass over the tree for each kind of element. CgPoints
// come first, so their names have gone through m_NameMap before monuments and linework refer to
// them. Returns false for an error, with m_strError set, and for a cancel, with m_bCancelled set;
// records read up to then may remain.
bool CLandXmlImport::ReadDocument(const import::CXmlText& xml, platform::Progress& progress)
{
    m_Points.clear();
    m_Monuments.clear();
    m_Linework.clear();
    m_Surfaces.clear();
    m_bSurfaceRead = false;
    m_nSkipped = 0;
    m_strError.clear();
    m_bCancelled = false;
    const xml_node root = xml.Root();
    // Borrowed for the length of this call, so that LineOfNode and the parsers can reach the text
    // and the progress display without passing them along.
    m_pText = &xml.Text();
    m_pProgress = &progress;
    m_lineOffset = 0;
    m_lineAtOffset = 1;
    // Clears both borrowed pointers on every way out, early returns included. They point at
    // objects of the caller that may be gone once the call is over.
    struct Forget {
        const std::string*& text;
        platform::Progress*& progress;
        ~Forget()
        {
            text = nullptr;
            progress = nullptr;
        }
    } forget{m_pText, m_pProgress};
    if (Cancelled(progress)) return false;

    if (xml_node units = Child(root, "Units")) {
        xml_node system = Child(units, "Metric");
        // Metric is preferred when both are present; Imperial is looked at only without it.
        if (!system) system = Child(units, "Imperial");
        if (system) {
            const std::string unit = Attr(system, "linearUnit");
            m_metresPerUnit = MetresOfUnit(unit);
            // An unknown unit name stops the import, since its lengths could not be scaled. An
            // empty or missing name leaves the factor at 0, which AddToJob takes as "same unit as
            // the job".
            if (m_metresPerUnit == 0 && !unit.empty())
                return Fail("The file's length unit \"" + unit +
                            "\" is not one this program knows.");
        }
    }

    progress.SetText("Looking for CgPoints");
    ForEach(root, "CgPoints", [&](xml_node n) {
        // ForEach goes on calling after a cancel, so the remaining blocks are refused here one by
        // one.
        if (!m_bCancelled) ParseCgPoints(n);
    });
    if (Cancelled(progress)) return false;

    progress.SetText("Looking for Monuments");
    ForEach(root, "Monument", [&](xml_node n) { ParseMonument(n); });

    progress.SetText("Looking for Closed Strings / Parcels");
    ForEach(
        root, "Parcel", [&](xml_node n) { ParseLinework(n, "parcels"); }, true);
    progress.SetText("Looking for Open Strings / Alignments");
    int alignments = 0;
    ForEach(root, "Alignment", [&](xml_node n) {
        if (m_bCancelled) return;
        // The test comes before the count goes up, so progress moves and the cancel is polled at
        // alignments 1, 11, 21 and so on.
        if (alignments++ % 10 == 0) {
            progress.Step();
            if (Cancelled(progress)) return;
        }
        ParseLinework(n, "alignment");
    });
    if (Cancelled(progress)) return false;
    progress.SetText("Looking for Plan Features / Open Strings");
    ForEach(root, "PlanFeature", [&](xml_node n) { ParseLinework(n, "planfeature"); });

    progress.SetText("Looking for Surfaces / Breaklines");
    bool ok = true;
    ForEach(root, "Surface", [&](xml_node n) {
        // Once a surface has failed or the user has cancelled, the surfaces still to come are
        // ignored, and the first error message is kept.
        if (!ok || m_bCancelled) return;
        m_bSurfaceRead = true;
        // False can also mean a cancel within the surface; m_strError is then empty and
        // WasCancelled() tells the two apart.
        if (!ParseSurface(n)) {
            ok = false;
            return;
        }
    });
    if (!ok) return false;
    return !Cancelled(progress);
}

void CLandXmlImport::ParseCgPoints(xml_node cgPoints)
{
    // Goes through direct children in order and calls itself for nested CgPoints. The ForEach in
    // ReadDocument does not enter a block it has found, so no nested block is read twice.
    for (xml_node c = cgPoints.first_child(); c; c = c.next_sibling()) {
        if (Is(c, "CgPoint")) {
            ParseCgPoint(c);
        } else if (Is(c, "CgPoints")) {
            ParseCgPoints(c);
        } else if (Is(c, "Feature")) {
            std::string name;
            std::vector<double> chainages;
            std::vector<std::string> labels, values;
            ParseFeature(c, name, chainages, labels, values);
            // A Feature standing beside the points is joined to its point by name. The search
            // covers the points read so far, so the Feature has to come after its CgPoint; where
            // several records have the number, each of them gets the properties.
            const std::int64_t number = m_NameMap.Lookup(name);
            if (number <= 0) continue;
            for (CgPointRecord& p : m_Points)
                if (p.number == number) {
                    p.labels.insert(p.labels.end(), labels.begin(), labels.end());
                    p.values.insert(p.values.end(), values.begin(), values.end());
                }
        }
    }
}

// Turns one CgPoint into a record, or counts it in m_nSkipped when its name yields no positive
// number or its text holds fewer than two coordinates. Numbers above what the job keeps are still
// recorded here; they are sorted out when the points are added.
void CLandXmlImport::ParseCgPoint(xml_node n)
{
    CgPointRecord p;
    p.line = LineOfNode(n);
    const pugi::xml_attribute name = n.attribute("name");
    // A point with no name attribute is not skipped: AddToJob gives a number to a record that has
    // none.
    if (name) {
        p.number = m_NameMap.Lookup(name.value());
        // IsTextName takes no argument, so it is asked straight after the Lookup it refers to;
        // another Lookup in between would change what it answers for.
        if (m_NameMap.IsTextName()) p.textName = Trim(name.value());
        if (p.number <= 0) {
            ++m_nSkipped;
            return;
        }
    }
    p.code = Attr(n, "code");
    p.description = Attr(n, "desc");
    p.state = Attr(n, "state");
    p.pntSurv = Attr(n, "pntSurv");
    p.oID = Attr(n, "oID");
    p.role = Attr(n, "role");
    p.timeStamp = Attr(n, "timeStamp");
    // The count decides, not the values: a CgPoint that holds only a reference has no two numbers
    // in its text.
    if (ParseCoordinates(TextOf(n), p.northing, p.easting, p.height) < 2) {
        ++m_nSkipped;  // a reference to another point, or no coordinates
        return;
    }
    // A Feature inside the point belongs to it unless it names another.
    for (xml_node f = Child(n, "Feature"); f; f = f.next_sibling()) {
        if (!Is(f, "Feature")) continue;
        std::string featureName;
        std::vector<double> chainages;
        std::vector<std::string> labels, values;
        ParseFeature(f, featureName, chainages, labels, values);
        if (!featureName.empty()) {
            // Skips a Feature whose name leads to another number. A point still without a number
            // has nothing to compare with and takes the Feature in any case.
            if (m_NameMap.Lookup(featureName) != p.number && p.number != 0) continue;
        }
        p.labels.insert(p.labels.end(), labels.begin(), labels.end());
        p.values.insert(p.values.end(), values.begin(), values.end());
    }
    // p is moved from here on and must not be read again.
    m_Points.push_back(std::move(p));
    // The counter is shared with the P elements of surfaces, so the cancel is polled once in 4096
    // items of both kinds. The result can be ignored here because m_bCancelled makes ReadDocument
    // return false after the CgPoints pass.
    if (++m_nCounter % 4096 == 0 && m_pProgress) Cancelled(*m_pProgress);
}

void CLandXmlImport::ParseFeature(xml_node feature, std::string& name,
                                  std::vector<double>& chainages, std::vector<std::string>& labels,
                                  std::vector<std::string>& values)
{
    // The name is returned as written, perhaps empty; callers decide which point it means. The
    // vectors are appended to, not cleared.
    name = Attr(feature, "name");
    for (xml_node c = feature.first_child(); c; c = c.next_sibling())
        if (Is(c, "Property")) ParseProperty(c, chainages, labels, values);
}

void CLandXmlImport::ParseProperty(xml_node property, std::vector<double>& chainages,
                                   std::vector<std::string>& labels,
                                   std::vector<std::string>& values)
{
    const pugi::xml_attribute label = property.attribute("label");
    const pugi::xml_attribute value = property.attribute("value");
    // A label that contains "chainage" anywhere has its value read as a list: "0 10.5 20" adds
    // three chainages. Reading ends at the first word that is no number, and what came before it
    // is kept.
    if (label && std::string_view(label.value()).find("chainage") != std::string_view::npos &&
        value) {
        std::size_t pos = 0;
        double v;
        const std::string_view list = value.value();
        while (NextNumber(list, pos, v)) chainages.push_back(v);
    }
    // labels and values must stay equally long, as AddToJob pairs them by index, so a Property
    // with just one of the two adds nothing. A chainage list is also kept here as plain text.
    if (!label || !value) return;
    labels.push_back(label.value());
    values.push_back(value.value());
}

void CLandXmlImport::ParseMonument(xml_node n)
{
    MonumentRecord m;
    const pugi::xml_attribute ref = n.attribute("pntRef");
    // A monument has no position of its own here, so one that names no point cannot be placed and
    // is counted as skipped.
    if (!ref) {
        ++m_nSkipped;
        return;
    }
    m.number = KeptNumber(m_NameMap.Lookup(ref.value()));
    m.name = Attr(n, "name");
    m.type = Attr(n, "type");
    m.state = Attr(n, "state");
    m.originSurvey = Attr(n, "originSurvey");
    m.description = Attr(n, "desc");
    // A reference to a number the job cannot keep drops the monument; unlike a missing pntRef,
    // this is not counted in m_nSkipped.
    if (m.number > 0) m_Monuments.push_back(std::move(m));
}

// ---- linework
// --------------------------------------------------------------------------------------

void CLandXmlImport::ParseLinework(xml_node element, const char* folder)
{
    // Builds one record for a Parcel, Alignment or PlanFeature; folder names the string folder it
    // will go to. The record is kept even when it has no CoordGeom, and AddToJob then makes a
    // string with attributes but no vertices.
    LineworkRecord r;
    r.folder = folder;
    r.name = Attr(element, "name");
    const std::string desc = Attr(element, "desc");
    const std::string cls = Attr(element, "class");
    const std::string state = Attr(element, "state");
    const std::string parcelType = Attr(element, "parcelType");
    const std::string parcelFormat = Attr(element, "parcelFormat");
    std::string centre;
    if (xml_node c = Child(element, "Center")) centre = Attr(c, "pntRef");
    std::string geomName;
    // Child gives the first CoordGeom alone.
    xml_node geom = Child(element, "CoordGeom");
    if (geom) {
        geomName = Attr(geom, "name");
        ParseCoordGeom(geom, r.segments);
    }
    // Keeps keys and values in step and leaves out attributes without a value, so the finished
    // string has no empty entries.
    auto add = [&](const char* key, const std::string& value) {
        if (value.empty()) return;
        r.keys.push_back(key);
        r.values.push_back(value);
    };
    add(kClassKey, cls);
    add("desc", desc);
    add(kStateKey, state);
    add(kParcelTypeKey, parcelType);
    add(kParcelFormatKey, parcelFormat);
    add("geomName", geomName);
    add("center", centre);
    m_Linework.push_back(std::move(r));
}

void CLandXmlImport::ParseCoordGeom(xml_node coordGeom, std::vector<Segment>& segments)
{
    // Segments are added in document order, which AddToJob relies on when it joins them end to
    // start. Element kinds other than these three are passed over without being counted.
    for (xml_node c = coordGeom.first_child(); c; c = c.next_sibling()) {
        Segment s;
        if (Is(c, "Line")) {
            if (ParseLine(c, s)) segments.push_back(s);
        } else if (Is(c, "Curve")) {
            if (ParseCurve(c, s)) segments.push_back(s);
        } else if (Is(c, "IrregularLine")) {
            ParseIrregularLine(c, segments);
        }
    }
}

std::int64_t CLandXmlImport::LineOfNode(xml_node node) const
{
    const std::ptrdiff_t offset = node.offset_debug();
    if (!m_pText || offset < 0) return 0;
    const std::size_t at = std::min(static_cast<std::size_t>(offset), m_pText->size());
    // An earlier node than the last one cannot be reached by counting on, so the count starts
    // again from the top.
    if (at < m_lineOffset) {
        m_lineOffset = 0;
        m_lineAtOffset = 1;
    }
    const char* text = m_pText->data();
    m_lineAtOffset += std::count(text + m_lineOffset, text + at, '\n');
    m_lineOffset = at;
    return static_cast<int>(m_lineAtOffset);
}

bool CLandXmlImport::ResolvePoint(xml_node point, PointRef& ref)
{
    if (!point) return false;
    // A pntRef wins over any text. The reference then carries a number alone and its coordinates
    // are not set, so users of PointRef must test number first.
    const pugi::xml_attribute name = point.attribute("pntRef");
    if (name) {
        ref.number = KeptNumber(m_NameMap.Lookup(name.value()));
        return ref.number > 0;
    }
    ref.number = 0;
    // Set before parsing because a position of two numbers leaves the height alone.
    ref.height = kNoValue;
    return ParseCoordinates(TextOf(point), ref.northing, ref.easting, ref.height) >= 2;
}

bool CLandXmlImport::ParseLine(xml_node line, Segment& segment)
{
    // 0 marks a straight segment; ParseCurve uses 1 and -1, and AddToJob goes by the sign.
    segment.arc = 0;
    if (ResolvePoint(Child(line, "Start"), segment.start) &&
        ResolvePoint(Child(line, "End"), segment.end))
        return true;
    // One count for the whole segment, whichever of its points was missing. The caller then leaves
    // the segment out, which later shows as a gap in the string.
    ++m_nSkipped;
    return false;
}

bool CLandXmlImport::ParseCurve(xml_node curve, Segment& segment)
{
    const std::string rot = Attr(curve, "rot");
    // Any rot without "ccw", a missing one included, counts as clockwise. The sign picks the
    // vertex type in AddToJob: 1 for kVertexArcCW, -1 for kVertexArcCCW.
    segment.arc = rot.find("ccw") != std::string::npos ? -1 : 1;
    if (ResolvePoint(Child(curve, "Start"), segment.start) &&
        ResolvePoint(Child(curve, "Center"), segment.centre) &&
        ResolvePoint(Child(curve, "End"), segment.end))
        return true;
    ++m_nSkipped;
    return false;
}

void CLandXmlImport::ParseIrregularLine(xml_node line, std::vector<Segment>& segments)
{
    std::vector<PointRef> refs;
    // The points come from the list alone; the Start and End elements of the line are not read. A
    // 2D list takes precedence over a 3D one.
    if (xml_node list = Child(line, "PntList2D")) {
        const std::string text = TextOf(list);
        std::size_t pos = 0;
        double n, e;
        // The left side is evaluated first, so n is the northing and e the easting. A last
        // northing without an easting is dropped.
        while (NextNumber(text, pos, n) && NextNumber(text, pos, e)) {
            PointRef r;
            r.northing = n;
            r.easting = e;
            refs.push_back(r);
        }
    } else if (xml_node list3 = Child(line, "PntList3D")) {
        std::vector<Position3> points;
        ParsePntList3D(list3, points);
        for (const Position3& p : points) {
            PointRef r;
            r.northing = p.northing;
            r.easting = p.easting;
            r.height = p.height;
            refs.push_back(r);
        }
    }
    // Each neighbouring pair makes a straight segment: 4 points give 3. Starting at 1 also makes a
    // list of no points or one point give none.
    for (std::size_t i = 1; i < refs.size(); ++i) {
        Segment s;
        s.start = refs[i - 1];
        s.end = refs[i];
        segments.push_back(s);
    }
}

// ---- surfaces
// -------------------------------------------------------------------------------------

void CLandXmlImport::ParsePntList3D(xml_node list, std::vector<Position3>& points)
{
    const std::string text = TextOf(list);
    // The points of a list have no element of their own, so all of them carry the line on which
    // the list starts.
    const std::int64_t line = LineOfNode(list);
    std::size_t pos = 0;
    double n, e, h;
    // Takes complete triples: 7 numbers give 2 points and the last number is dropped. The points
    // are appended, so several lists can be gathered in one vector, as DataPoints does.
    while (NextNumber(text, pos, n) && NextNumber(text, pos, e) && NextNumber(text, pos, h))
        points.push_back({n, e, h, line});
}

// Reads one surface into a record and checks it strictly, because faces refer to points by id: a
// repeated id, an id above kLargestId or a face that does not name three known points fails the
// whole reading. Returns false for these and for a cancel; the record is stored at the very end,
// so a failed surface leaves none behind.
bool CLandXmlImport::ParseSurface(xml_node surface)
{
    SurfaceRecord s;
    s.name = Trim(Attr(surface, "name"));
    const std::string shown = s.name.empty() ? std::string("without a name") : Quote(s.name);
    // Gives an empty string when the place is unknown, so the messages still read as whole
    // sentences.
    auto onLine = [&](xml_node n) {
        const std::ptrdiff_t offset = n.offset_debug();
        if (!m_pText || offset < 0) return std::string();
        return " on line " +
               std::to_string(import::LineOf(*m_pText, static_cast<std::size_t>(offset)));
    };

    xml_node pnts;
    ForEach(surface, "Pnts", [&](xml_node n) {
        // Keeps the first Pnts element; the calls for any others change nothing.
        if (!pnts) pnts = n;
    });
    std::string scratch;
    if (pnts) {
        // Set by the element itself, even an empty one; AddToJob then makes a surface entry for
        // it.
        s.hasPnts = true;
        for (xml_node p = pnts.first_child(); p; p = p.next_sibling()) {
            if (!Is(p, "P")) continue;
            std::int64_t id = -1;
            // A missing id arrives as empty text and is refused by ParseInt like any other bad
            // word. The point is left out of s.ids, so a face that names it fails the reading
            // further down.
            if (!ParseInt(p.attribute("id").value(), id) || id < 0) {
                ++m_nSkipped;
                continue;
            }
            if (id > kLargestId) {
                return Fail("Surface " + shown + ": the point id " + std::to_string(id) +
                            onLine(p) + " is larger than " + std::to_string(kLargestId) + ".");
            }
            Position3 pos{0, 0, kNoValue, LineOfNode(p)};
            // scratch is shared by all points and faces of the surface and is filled only where
            // the text is in several pieces.
            if (ParseCoordinates(TextView(p, scratch), pos.northing, pos.easting, pos.height) < 2) {
                ++m_nSkipped;
                continue;
            }
            // ids and pnts run in step: the same index is the same point.
            s.ids.push_back(id);
            s.pnts.push_back(pos);
            if (++m_nCounter % 4096 == 0 && m_pProgress && Cancelled(*m_pProgress)) return false;
        }
        // s.ids has to stay in file order beside s.pnts, so a copy is sorted. It serves both the
        // search for repeated ids and the check of each face corner.
        std::vector<std::int64_t> sorted = s.ids;
        std::sort(sorted.begin(), sorted.end());
        const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        if (twice != sorted.end())
            return Fail("Surface " + shown + ": the point id " + std::to_string(*twice) +
                        " is given twice.");
        xml_node faces;
        ForEach(surface, "Faces", [&](xml_node n) {
            if (!faces) faces = n;
        });
        // Counts the F elements from 1 for the messages; other nodes between them do not count.
        std::int64_t faceNumber = 0;
        if (faces)
            for (xml_node f = faces.first_child(); f; f = f.next_sibling()) {
                if (!Is(f, "F")) continue;
                ++faceNumber;
                if (faceNumber % 4096 == 0 && m_pProgress && Cancelled(*m_pProgress)) return false;
                const std::string_view text = TextView(f, scratch);
                std::array<std::int64_t, 3> corners{};
                std::size_t pos = 0;
                int count = 0;
                // Reads up to four words so that too many can be told from enough: "3 7 9" ends
                // with 3, "3 7 9 12" with 4, "3 7" with 2 and "3 x" with -1. Only 3 passes the
                // test below.
                while (count < 4) {
                    while (pos < text.size() && IsBlank(text[pos])) ++pos;
                    if (pos >= text.size()) break;
                    std::size_t end = pos;
                    while (end < text.size() && !IsBlank(text[end])) ++end;
                    std::int64_t v = 0;
                    if (!ParseInt(text.substr(pos, end - pos), v)) {
                        count = -1;
                        break;
                    }
                    // The fourth word is counted but not stored, as corners has room for three.
                    if (count < 3) corners[static_cast<std::size_t>(count)] = v;
                    ++count;
                    pos = end;
                }
                if (count != 3)
                    return Fail("Surface " + shown + ": face " + std::to_string(faceNumber) +
                                onLine(f) + " does not name three points (\"" + Trim(text) +
                                "\").");
                for (std::int64_t c : corners)
                    if (!std::binary_search(sorted.begin(), sorted.end(), c))
                        return Fail("Surface " + shown + ": face " + std::to_string(faceNumber) +
                                    onLine(f) + " names point " + std::to_string(c) +
                                    ", which the surface's points do not hold.");
                s.faces.push_back(corners);
            }
    }
    ForEach(surface, "DataPoints", [&](xml_node n) {
        // Lists from every DataPoints element of the surface end up in one vector.
        ForEach(n, "PntList3D", [&](xml_node l) { ParsePntList3D(l, s.dataPoints); });
    });
    // Serves boundaries and breaklines alike, since both hold named PntList3D elements. Each list
    // becomes a PointLine of its own, and several lists in one element share that element's name.
    auto lines = [&](const char* tag, std::vector<PointLine>& out) {
        ForEach(surface, tag, [&](xml_node n) {
            const pugi::xml_attribute name = n.attribute("name");
            for (xml_node l = n.first_child(); l; l = l.next_sibling()) {
                if (!Is(l, "PntList3D")) continue;
                PointLine line;
                line.name = name ? name.value() : "NoName";
                ParsePntList3D(l, line.points);
                // The chainages of its points are in the Feature after it.
                for (xml_node f = l.next_sibling(); f; f = f.next_sibling()) {
                    // A Feature beyond the next list belongs to that list, so the search ends
                    // there.
                    if (Is(f, "PntList3D")) break;
                    if (!Is(f, "Feature")) continue;
                    std::string featureName;
                    std::vector<std::string> labels, values;
                    // Of this Feature only the chainages are used, matched to the points by index.
                    // There may be fewer of them than points; AddToJob fills the rest with
                    // kNoValue.
                    ParseFeature(f, featureName, line.chainages, labels, values);
                    break;
                }
                out.push_back(std::move(line));
            }
        });
    };
    lines("Boundary", s.boundaries);
    lines("Breakline", s.breaklines);
    m_Surfaces.push_back(std::move(s));
    return true;
}

// ---- into the job
// ---------------------------------------------------------------------------------

namespace {

// Brings positions of the file into the job: it converts lengths by m_toJob and turns a PointRef
// into a job point number. It refers to the document and its points without owning them.
class Adder {
public:
    Adder(CBrantlowDoc& doc, double toJob) : m_doc(doc), m_points(doc.m_points), m_toJob(toJob) {}

    // A length of the file in the job's unit; what is no value, or no number,
    // stays as it is for the job to judge.
    double L(double v) const { return std::fabs(v) < kNullLimit ? v * m_toJob : v; }

    // Never below 0, so that Highest() + 1 is at least 1 even when the database reports a negative
    // number.
    std::int32_t Highest() const { return std::max<std::int32_t>(m_points.GetHighestNumber(), 0); }

    // A job point within 0.001 of the position, or a new point coded "$string".
    std::int32_t Resolve(const PointRef& ref,
                         const std::unordered_map<std::int32_t, std::int32_t>& remap,
                         std::int64_t& added)
    {
        // A numbered reference follows its point if that was renumbered and otherwise keeps its
        // number; whether the job has such a point is not looked up here. A reference by position
        // gives 0 when no point can be found or made.
        if (ref.number > 0) {
            const auto it = remap.find(ref.number);
            return it == remap.end() ? ref.number : it->second;
        }
        // The job takes x as easting and y as northing, the reverse of the file's order.
        const double x = L(ref.easting), y = L(ref.northing);
        double h = L(ref.height), none = kNoValue, design = kNoValue;
        std::int32_t number = Highest() + 1;
        // A position the job cannot keep names no point.
        if (!import::SurveyPointFault(number, x, y, h, none, none, design).empty()) return 0;
        std::vector<std::int32_t> near;
        m_points.FindWithin(x, y, 0.001, near);
        // An existing point is reused rather than doubled. This also joins linework: where one
        // segment ends and the next starts at the same coordinates, both resolve to one number and
        // AddToJob carries the string on.
        if (!near.empty()) return m_points.GetPointNumber(near.front());
        if (m_points.AddPoint("0", number, x, y, static_cast<float>(h), "$string", "", 0, kNoValue,
                              kNoValue, kNoValue, 0, true) < 0)
            return 0;
        // Counts the new points alone, so reused ones do not raise the total shown to the user.
        ++added;
        return number;
    }

    CBrantlowDoc& m_doc;
    CPointDatabase& m_points;
    double m_toJob;
};

std::unique_ptr<CStringStore> NewStore(CBrantlowDoc& doc, const std::string& name)
{
    // The store belongs to the caller until it is released to AddStringsToFolder.
    auto store = std::make_unique<CStringStore>(name);
    store->SetFileParts(doc.GetDrive(), doc.GetDirectory(), doc.GetJobName());
    return store;
}

}  // namespace

// Puts the records of the last read into the job. First come the questions and the checks, which
// may return with the job unchanged; then points, monuments, linework and surfaces, in that order,
// since monuments and linework refer to points by number and must see their final numbers.
LandXmlResult CLandXmlImport::AddToJob(CBrantlowDoc& doc, LandXmlUi& ui,
                                       platform::Progress& progress)
{
    LandXmlResult result;
    CPointDatabase& points = doc.m_points;
    CAttributeTable& attributes = doc.m_attributes;

    if (m_Points.empty() && m_Monuments.empty() && m_Linework.empty() && m_Surfaces.empty()) {
        result.message =
            "The file holds nothing this program imports (no CgPoints, Monuments, Parcels, "
            "Alignments, PlanFeatures "
            "or Surfaces).";
        return result;
    }

    // ---- the questions, before anything changes ----
    std::vector<SurfaceKind> kinds;
    int entries = 0;
    for (std::size_t k = 0; k < m_Surfaces.size(); ++k) {
        const std::optional<SurfaceKind> kind = ui.AskSurfaceKind(
            m_Surfaces[k].name, static_cast<int>(k + 1), static_cast<int>(m_Surfaces.size()));
        if (!kind) {
            result.status = import::ReadStatus::Cancelled;
            return result;
        }
        // Runs in step with m_Surfaces, so the surface loop at the end finds each answer by index.
        kinds.push_back(*kind);
        // Counts the surfaces that will need an entry in the job. This has to match the conditions
        // under which the surface loop creates one: a surface of just boundaries or data points
        // takes none.
        if (m_Surfaces[k].hasPnts || !m_Surfaces[k].breaklines.empty()) ++entries;
    }
    CSurfaceParamsList* list = surface::GetSurfaceList(doc);
    if (entries > 0 && (!list || !surface::GetWorkingModel(doc))) {
        result.status = import::ReadStatus::Failed;
        result.message = "This job cannot take surfaces; nothing was imported.";
        return result;
    }
    // With 97 surfaces in the job, 2 more reach the limit of 99 and are accepted, while 3 make 100
    // and stop the import.
    if (entries > 0 && list->GetCount() + entries > kMaxSurfaces) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "The file holds %d surfaces and the job %d already, but a job can only have "
                      "%d surfaces.\n"
                      "Nothing was imported.",
                      entries, list->GetCount(), kMaxSurfaces);
        result.status = import::ReadStatus::Failed;
        result.message = text;
        return result;
    }

    // The file's points by number: a later point of a number replaces an
    // earlier one of the file.
    std::vector<CgPointRecord*> records;
    {
        // Holds the index of the last record for each number. With points 5, 8, 5 it ends as 5 at
        // index 2 and 8 at index 1, so the first 5 is skipped. Points without a number are not
        // compared and all stay.
        std::unordered_map<std::int64_t, std::size_t> last;
        for (std::size_t i = 0; i < m_Points.size(); ++i)
            if (m_Points[i].number > 0) last[m_Points[i].number] = i;
        for (std::size_t i = 0; i < m_Points.size(); ++i) {
            CgPointRecord& p = m_Points[i];
            if (p.number > 0 && last[p.number] != i) {
                ++m_nSkipped;
                continue;
            }
            // These pointers lead into m_Points, which must not grow or shrink until the points
            // are added.
            records.push_back(&p);
        }
    }
    // (Numbers beyond what the job keeps take no part: the job refuses their points.)
    std::int32_t fileHighest = 0;
    for (const CgPointRecord* p : records)
        fileHighest = std::max(fileHighest, KeptNumber(p->number));
    std::vector<std::int32_t> clashes, clashRecords;
    for (const CgPointRecord* p : records) {
        const std::int32_t number = KeptNumber(p->number);
        // A number the job cannot keep is never looked up and so causes no clash.
        const std::int32_t record = number > 0 ? points.FindPoint(number, false) : -1;
        if (record < 0) continue;
        // clashes and clashRecords run in step: the file's number and the record the job already
        // has under it. As repeated numbers were dropped above, no number appears twice.
        clashes.push_back(number);
        clashRecords.push_back(record);
    }
    // With no clash this value stands, and as clashRecords is then empty no point is deleted.
    NumberClash clash = NumberClash::Replace;
    if (!clashes.empty()) {
        clash = ui.AskNumberClash(static_cast<int>(clashes.size()), clashes.front());
        if (clash == NumberClash::Cancel) {
            result.status = import::ReadStatus::Cancelled;
            return result;
        }
    }

    // Scales a length of the file to the job's unit. A file in feet (0.3048) and a job whose
    // UnitFactor is 1 give 0.3048, so 100 becomes 30.48. Without a known unit the numbers are
    // taken as they are.
    const double toJob =
        m_metresPerUnit > 0 ? m_metresPerUnit / UnitFactor(doc.m_nLengthUnit) : 1.0;
    Adder adder(doc, toJob);
    const std::int32_t jobHighest = adder.Highest();
    std::unordered_map<std::int32_t, std::int32_t> remap;
    // Starts above the numbers of both the job and the file, so a number handed out later meets
    // neither.
    std::int32_t next = std::max(jobHighest, fileHighest);
    if (clash == NumberClash::Renumber && !clashes.empty()) {
        // New numbers start at the next full thousand: with next at 2345 the first is 3000, and
        // three clashes take 3000 to 3002. next then becomes 3002, so the first point without a
        // number gets 3003.
        std::int32_t fresh = (next / 1000 + 1) * 1000;
        for (std::int32_t number : clashes) remap[number] = fresh++;
        next = fresh - 1;
        result.renumbered = static_cast<std::int64_t>(clashes.size());
    }

    // ---- points ----
    progress.SetText("Adding the points to the job");
    if (!records.empty()) {
        if (clash == NumberClash::Replace)
            for (std::int32_t record : clashRecords) {
                // The old points go before the batch brings in the new ones under the same
                // numbers.
                points.DeletePointAt(record);
                ++result.replaced;
            }
        import::CPointBatch batch(points);
        batch.Reserve(static_cast<std::int64_t>(records.size()));
        std::vector<std::pair<std::int32_t, const CgPointRecord*>> added;
        for (CgPointRecord* p : records) {
            std::int64_t number = p->number;
            // A record without a number takes the next free one, a clashing record its new number
            // from remap, and any other keeps its own.
            if (number <= 0)
                number = ++next;
            else if (auto it = remap.find(KeptNumber(number)); it != remap.end())
                number = it->second;
            const std::int32_t record = batch.Add(
                "0", number, adder.L(p->easting), adder.L(p->northing), adder.L(p->height), p->code,
                p->textName, 0, kNoValue, kNoValue, kNoValue, 0, p->line);
            // A refused point gets no attributes; the reason reaches the result through the
            // summary of Finish.
            if (record < 0) continue;
            added.emplace_back(static_cast<std::int32_t>(number), p);
            for (std::size_t i = 0; i < p->labels.size(); ++i) {
                // labels and values are equally long, as ParseProperty adds them in pairs, so one
                // index serves both.
                attributes.AddColumn(p->labels[i], CAttributeTable::kText);
                attributes.SetTextByName(record, p->labels[i], p->values[i]);
            }
        }
        import::ImportSummary summary;
        batch.Finish(summary);
        result.points += summary.pointsAdded;
        result.refused.MergeSkipped(summary);
        for (const auto& [number, p] : added) {
            // The record is looked up again by its final number, after Finish has closed the
            // batch.
            const std::int32_t record = points.FindPoint(number, false);
            if (record < 0) continue;
            bool survey = false;
            // column may carry a list of offered values after its first line, while shortName is
            // that first line, under which the value is stored.
            auto cell = [&](const char* column, const char* shortName, const std::string& value) {
                attributes.AddColumn(column, CAttributeTable::kText);
                attributes.SetTextByName(record, shortName, value);
            };
            // The comma keeps both parts under the one if: the cell is written and the point is
            // marked as a survey point.
            if (!p->state.empty()) cell(kStateColumn, "state", p->state), survey = true;
            if (!p->pntSurv.empty()) cell(kPntSurvColumn, "pntSurv", p->pntSurv), survey = true;
            if (!p->oID.empty()) cell("oID", "oID", p->oID), survey = true;
            // Description, role and time stamp are written just for points that gave a state, a
            // pntSurv or an oID; other points do not get these columns filled.
            if (survey) {
                if (!p->description.empty()) cell("desc", "desc", p->description);
                if (!p->role.empty()) cell("role", "role", p->role);
                if (!p->timeStamp.empty()) cell("timeStamp", "timeStamp", p->timeStamp);
            }
        }
    }

    // ---- monuments ----
    for (const MonumentRecord& m : m_Monuments) {
        std::int32_t number = m.number;
        // Follows a renumbered point, so the monument lands on the file's point and not on the
        // job's point with the old number.
        if (auto it = remap.find(number); it != remap.end()) number = it->second;
        const std::int32_t record = points.FindPoint(number, false);
        if (record < 0) continue;
        points.SetImportMark(record, true);
        points.SetPointLayer(record, "monument", 0);
        attributes.AddColumn("mon.name", CAttributeTable::kText);
        attributes.SetTextByName(record, "mon.name", m.name);
        attributes.AddColumn("mon.pntRef", CAttributeTable::kInteger);
        // Stores the number the point has in the job, which after renumbering differs from the
        // pntRef in the file.
        attributes.SetIntByName(record, "mon.pntRef", number);
        attributes.AddColumn(kMonumentType, CAttributeTable::kText);
        attributes.SetTextByName(record, "mon.type", m.type);
        attributes.AddColumn(kMonumentState, CAttributeTable::kText);
        attributes.SetTextByName(record, "mon.state", m.state);
        attributes.AddColumn("mon.osurvey", CAttributeTable::kText);
        attributes.SetTextByName(record, "mon.osurvey", m.originSurvey);
        if (!m.description.empty()) {
            attributes.AddColumn("desc", CAttributeTable::kText);
            attributes.SetTextByName(record, "desc", m.description);
        }
    }

    // ---- linework ----
    if (!m_Linework.empty()) {
        progress.SetText("Adding the linework to the job");
        // One store for each folder name, made at its first record, so all parcels share one store
        // and all alignments another.
        std::map<std::string, std::unique_ptr<CStringStore>> stores;
        for (const LineworkRecord& r : m_Linework) {
            auto& store = stores[r.folder];
            if (!store) store = NewStore(doc, r.folder);
            store->AddString(r.name, 0, 0, 1);
            ++result.strings;
            // -1 means no segment has been added yet. Resolve returns 0 or a point number, so the
            // mark cannot be taken for a real end.
            std::int32_t previousEnd = -1;
            int k = 1;
            for (const Segment& s : r.segments) {
                const std::int32_t start = adder.Resolve(s.start, remap, result.points);
                const std::int32_t centre =
                    s.arc ? adder.Resolve(s.centre, remap, result.points) : 0;
                const std::int32_t end = adder.Resolve(s.end, remap, result.points);
                // A segment that does not start where the last one ended opens a further string.
                // For segments 1-2, 2-3 and 5-6 of "A", string "A" gets vertices 1, 2, 3 and
                // string "A1" gets 5, 6. When start equals previousEnd the vertex is already there
                // and is not repeated.
                if (start != previousEnd && previousEnd != -1) {
                    char name[300];
                    std::snprintf(name, sizeof name, "%s%1d", r.name.c_str(), k++);
                    store->AddString(name, 0, 0, 1);
                    ++result.strings;
                    store->AddVertex(start, kVertexPlain);
                } else if (start != previousEnd) {
                    store->AddVertex(start, kVertexPlain);
                }
                // An arc is stored as three vertices, with the centre between the ends and its
                // type giving the direction: start 4, centre 5 and end 6 at arc 1 become 4 plain,
                // 5 kVertexArcCW, 6 plain. A centre that gave no point is left out and the two
                // ends are joined directly.
                if (s.arc > 0 && centre > 0) store->AddVertex(centre, kVertexArcCW);
                if (s.arc < 0 && centre > 0) store->AddVertex(centre, kVertexArcCCW);
                store->AddVertex(end, kVertexPlain);
                previousEnd = end;
            }
            if (!r.keys.empty())
                store->SetStringAttributes(store->GetStringCount() - 1, r.keys, r.values);
        }
        // release() hands each store over to the document, so the map must not delete it
        // afterwards.
        for (auto& [folder, store] : stores) doc.AddStringsToFolder(store.release(), 0, 0);
    }

    // ---- surfaces ----
    for (std::size_t k = 0; k < m_Surfaces.size(); ++k) {
        const SurfaceRecord& s = m_Surfaces[k];
        const SurfaceKind kind = kinds[k];
        const bool design = kind == kSurfaceDesign;
        // Reduces the answer to the two kinds handled here: whatever is not design goes in as
        // natural.
        const SurfaceKind kindNumber = design ? kSurfaceDesign : kSurfaceNatural;
        progress.SetText("Adding surface " + (s.name.empty() ? std::to_string(k + 1) : s.name) +
                         " to the job");
        // Adds a surface point with its height in one of two places: a design surface fills the
        // design height and leaves the ordinary height at kNoValue, a natural surface the other
        // way round. Returns the record, or a negative value when the point is refused.
        auto addPoint = [&](import::CPointBatch& batch, const char* layer, std::int64_t number,
                            const Position3& p, const std::string& code, double chainage) {
            const double h = adder.L(p.height);
            return batch.Add(layer, number, adder.L(p.easting), adder.L(p.northing),
                             design ? kNoValue : h, code, "", 0, adder.L(chainage), kNoValue,
                             design ? h : kNoValue, 0, p.line);
        };
        auto enter = [&](std::uint8_t locked, const std::vector<std::int32_t>& p0,
                         const std::vector<std::int32_t>& p1, const std::vector<std::int32_t>& p2) {
            CSurfaceServices services(doc);
            if (!services.AddSurfaceFromTriangles(kindNumber, locked, p0, p1, p2)) return;
            ++result.surfaces;
            result.triangles += static_cast<std::int64_t>(p0.size());
            // After a successful call the working model is taken as the new surface's, and its
            // number leads to the entry that gets the name.
            FormTri* model = surface::GetWorkingModel(doc);
            if (CSurfaceParams* entry = list->SurfaceByNumber(model->GetModelNumber()))
                if (!s.name.empty()) entry->SetName(s.name);
        };
        if (s.hasPnts) {
            const std::int64_t H = static_cast<std::int64_t>(adder.Highest()) + 1;
            std::uint32_t m = std::numeric_limits<std::uint32_t>::max();
            // The ids are between 0 and kLargestId, so the cast keeps their value. Without ids m
            // stays at its maximum and the offset becomes 0.
            for (std::int64_t id : s.ids) m = std::min(m, static_cast<std::uint32_t>(id));
            // Shifts the whole id range above the job's numbers if it starts too low. With 250 as
            // the highest number H is 251; ids 1 to 40 get offset 250 and become 251 to 290. Ids
            // that start at 1000 keep their numbers. One offset for all keeps the faces'
            // references simple.
            const std::int64_t offset = m < H ? H - m : 0;
            import::CPointBatch batch(points);
            batch.Reserve(static_cast<std::int64_t>(s.ids.size()));
            // The record of each P id, so that the corners need no search.
            std::vector<std::pair<std::int64_t, std::int32_t>> records;
            records.reserve(s.ids.size());
            // The limits start the wrong way round, so the first value replaces both. If no point
            // has a height, minH stays above maxH, which the test further down uses.
            double minX = 1e15, minY = 1e15, minH = 1e15, maxX = -1e15, maxY = -1e15, maxH = -1e15;
            for (std::size_t i = 0; i < s.ids.size(); ++i) {
                const std::int32_t record =
                    addPoint(batch, "0", s.ids[i] + offset, s.pnts[i], "", kNoValue);
                if (record < 0) continue;
                records.emplace_back(s.ids[i], record);
                const double x = adder.L(s.pnts[i].easting), y = adder.L(s.pnts[i].northing);
                const double h = adder.L(s.pnts[i].height);
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                // Heights without a value are left out, or kNoValue would become the surface's
                // highest level.
                if (h < kNullLimit) minH = std::min(minH, h), maxH = std::max(maxH, h);
            }
            // Sorted by id for the binary search in recordOf.
            std::sort(records.begin(), records.end());
            import::ImportSummary summary;
            batch.Finish(summary);
            result.points += summary.pointsAdded;
            result.refused.MergeSkipped(summary);
            // The surface's entry through the surface services, then its
            // triangles exactly as the file gives them (a locked surface is
            // not formed again, nor are breaklines forced into it).
            CSurfaceServices services(doc);
            // The entry is made with no triangles and locked; the faces are appended to its model
            // afterwards.
            if (services.AddSurfaceFromTriangles(kindNumber, 1, {}, {}, {})) {
                ++result.surfaces;
                FormTri& model = *surface::GetWorkingModel(doc);
                // list is known to be non-null: a surface with Pnts was counted in entries, and a
                // missing list ended the import before any change.
                CSurfaceParams* entry = list->SurfaceByNumber(model.GetModelNumber());
                if (entry) {
                    if (!s.name.empty()) entry->SetName(s.name);
                    if (!s.ids.empty()) {
                        // The entry's limits are only ever widened, never narrowed, here and for
                        // the heights and contour levels below.
                        if (minX < entry->GetMinEast()) entry->SetMinEast(minX);
                        if (minY < entry->GetMinNorth()) entry->SetMinNorth(minY);
                        if (maxX > entry->GetMaxEast()) entry->SetMaxEast(maxX);
                        if (maxY > entry->GetMaxNorth()) entry->SetMaxNorth(maxY);
                    }
                    if (minH <= maxH) {
                        if (minH < entry->GetMinHeight()) entry->SetMinHeight(minH);
                        if (maxH > entry->GetMaxHeight()) entry->SetMaxHeight(maxH);
                        // Widens the first two contour sets at most, and fewer if the entry has
                        // fewer.
                        for (int set = 0; set < 2 && set < entry->GetContourSetCount(); ++set) {
                            if (minH < entry->GetMinContourLevel(set))
                                entry->SetMinContourLevel(set, minH);
                            if (maxH > entry->GetMaxContourLevel(set))
                                entry->SetMaxContourLevel(set, maxH);
                        }
                    }
                }
                auto recordOf = [&](std::int64_t id) {
                    // Pairing the id with the smallest int32 makes the search stop at the first
                    // entry of that id whatever its record. An id that is not there, because its
                    // point was refused, gives -1.
                    const auto it = std::lower_bound(
                        records.begin(), records.end(),
                        std::make_pair(id, std::numeric_limits<std::int32_t>::min()));
                    return it != records.end() && it->first == id ? it->second : -1;
                };
                // A face with a corner the job did not keep is left out.
                std::int64_t faces = 0;
                for (const auto& f : s.faces) {
                    const std::int32_t r0 = recordOf(f[0]), r1 = recordOf(f[1]),
                                       r2 = recordOf(f[2]);
                    if (r0 < 0 || r1 < 0 || r2 < 0) continue;
                    // Takes both the point numbers and the records of the corners. The numbers
                    // must use the same offset as addPoint did, or they would name other points
                    // than the records.
                    model.AppendTriangle(static_cast<std::int32_t>(f[0] + offset),
                                         static_cast<std::int32_t>(f[1] + offset),
                                         static_cast<std::int32_t>(f[2] + offset), r0, r1, r2);
                    ++faces;
                }
                // The triangles were put into the model directly, so its grid and edge cache are
                // marked out of date by hand before the model is written.
                model.SetGridDirty();
                model.m_edgeCacheValid = false;
                if (model.WriteModel() == 0) model.ReadModel(true);
                result.triangles += faces;
            }
        }
        // Data points, then boundaries and breaklines as strings of the
        // folders the triangulation reads ("discon%1d").
        {
            import::CPointBatch batch(points);
            // Read after the surface's own points are in, so the numbers continue above them. The
            // counter then runs on through data points, boundaries and breaklines, which share
            // this one batch.
            std::int32_t number = adder.Highest();
            for (const Position3& p : s.dataPoints)
                addPoint(batch, "breakline", ++number, p, "surfPt", kNoValue);
            // Turns each line into points and one string. It advances the shared number and uses
            // the shared batch, so it has to run before Finish.
            auto strings = [&](const std::vector<PointLine>& lines, int folder) {
                if (lines.empty()) return;
                char name[32];
                std::snprintf(name, sizeof name, "discon%1d", folder);
                auto store = NewStore(doc, name);
                for (const PointLine& line : lines) {
                    std::vector<std::int32_t> kept;
                    for (std::size_t i = 0; i < line.points.size(); ++i)
                        if (addPoint(batch, "breakline", ++number, line.points[i], line.name,
                                     i < line.chainages.size() ? line.chainages[i] : kNoValue) >= 0)
                            kept.push_back(number);
                    // One vertex makes no line, so no string is added; the point itself stays in
                    // the batch.
                    if (kept.size() < 2) continue;
                    store->AddString(line.name, 0, 0, 1);
                    ++result.strings;
                    for (std::int32_t v : kept) store->AddVertex(v, kVertexPlain);
                }
                // Without a single string the store is not handed over and is deleted with its
                // unique_ptr.
                if (store->GetStringCount() > 0) doc.AddStringsToFolder(store.release(), 0, 0);
            };
            strings(s.boundaries, static_cast<int>(k + 1));
            strings(s.breaklines, static_cast<int>(k + 2));
            import::ImportSummary summary;
            batch.Finish(summary);
            result.points += summary.pointsAdded;
            result.refused.MergeSkipped(summary);
        }
        // A surface given by breaklines alone gets an unlocked entry without triangles. The
        // condition mirrors the count of entries at the start.
        if (!s.hasPnts && !s.breaklines.empty()) enter(0, {}, {}, {});
    }
    // Done once after all additions rather than after each kind of element.
    points.RebuildIndexes(nullptr);
    doc.SetModifiedFlag(true);
    // Monuments add attributes but no points or strings to count, so their presence is tested
    // separately; a file of nothing but monuments is not reported as empty.
    result.status =
        (result.points > 0 || result.strings > 0 || result.surfaces > 0 || !m_Monuments.empty())
            ? import::ReadStatus::Imported
            : import::ReadStatus::NothingImported;
    if (result.status == import::ReadStatus::NothingImported)
        result.message = "Nothing of the file could be added to the job.";
    return result;
}

// index counts from 1 for display. An answer other than Yes or No gives nullopt, on which AddToJob
// returns before anything has changed. snprintf cuts a very long name to the buffer.
std::optional<SurfaceKind> PromptUi::AskSurfaceKind(const std::string& name, int index, int count)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "Surface %s (%d of %d): is it a design surface?\n"
                  "Yes: a design surface. No: a natural surface (the ground as it is). Cancel: "
                  "import nothing.",
                  name.empty() ? "without a name" : Quote(name).c_str(), index, count);
    switch (m_prompt.Question(text, platform::QuestionButtons::YesNoCancel, platform::Answer::No)) {
    case platform::Answer::Yes:
        return kSurfaceDesign;
    case platform::Answer::No:
        return kSurfaceNatural;
    default:
        return std::nullopt;
    }
}

// Any answer but Yes or No counts as Cancel, and Cancel is also the answer preset in the question,
// as Yes deletes points of the job.
NumberClash PromptUi::AskNumberClash(int count, std::int32_t first)
{
    char text[512];
    std::snprintf(
        text, sizeof text,
        "%d points of the file have the numbers of points the job has already (the first is point "
        "%d).\n"
        "Yes: replace the job's points with the file's. No: give the file's points new numbers. "
        "Cancel: import nothing.",
        count, first);
    switch (
        m_prompt.Question(text, platform::QuestionButtons::YesNoCancel, platform::Answer::Cancel)) {
    case platform::Answer::Yes:
        return NumberClash::Replace;
    case platform::Answer::No:
        return NumberClash::Renumber;
    default:
        return NumberClash::Cancel;
    }
}

import::ImportSummary ImportLandXml(import::ImportContext& context){import::ImportSummary summary;
std::string path;
// False means there is no path to read; summary has been passed along and is returned as it
// stands.
if (!import::TakeReaderPath(context, kLandXmlInitialName, kLandXmlFilter, path, summary))
    return summary;
CLandXmlImport reader;
// Nothing has reached the job at this point, so a failed or cancelled read needs no undoing.
if (!reader.Read(path, context.progress)) {
    import::NoteReadFailure(context, summary, reader.WasCancelled(), reader.Error());
    return summary;
}
PromptUi ui(context.prompt);
const LandXmlResult result = reader.AddToJob(context.doc, ui, context.progress);
// The skipped count is taken after AddToJob, which adds to it the points that a later point of the
// same number replaced.
const std::string text = ResultText(result, reader.m_nSkipped);
if (!text.empty()) context.prompt.Message(text);
summary.status = result.status;
summary.pointsAdded = result.points;
// The message is passed on as a failure for the Failed status alone; for other results it has been
// shown to the user above and is not an error.
summary.failure = result.status == import::ReadStatus::Failed ? result.message : "";
return summary;
}  // namespace import

std::string ResultText(const LandXmlResult& r, std::int64_t skipped)
{
    // A message from AddToJob replaces the whole report, counts included.
    if (!r.message.empty()) return r.message;
    std::string text;
    char line[256];
    if (r.replaced > 0) {
        std::snprintf(line, sizeof line,
                      "%lld points of the job were replaced by points of the file.\n",
                      static_cast<long long>(r.replaced));
        text += line;
    }
    if (r.renumbered > 0) {
        std::snprintf(line, sizeof line,
                      "%lld points of the file have new numbers, because the job had points of "
                      "their numbers.\n",
                      static_cast<long long>(r.renumbered));
        text += line;
    }
    if (skipped > 0) {
        std::snprintf(line, sizeof line,
                      "%lld elements of the file could not be read and were left out (points "
                      "without coordinates "
                      "or without an id, lines without their start or end, points given twice).\n",
                      static_cast<long long>(skipped));
        text += line;
    }
    if (r.refused.malformedLines > 0) text += import::SkippedText(r.refused) + "\n";
    // With nothing replaced, renumbered, skipped or refused the text stays empty, and
    // ImportLandXml then shows no box at all.
    if (text.empty()) return text;
    std::snprintf(line, sizeof line, "%lld points, %lld strings and %lld surfaces were imported.\n",
                  static_cast<long long>(r.points), static_cast<long long>(r.strings),
                  static_cast<long long>(r.surfaces));
    // The totals are formed last but put first, ahead of the notes collected in text. Each earlier
    // use of line was copied into text, so the buffer is free to be used again.
    return line + text;
}

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// Uses the same initial name and filter that ImportLandXml passes to TakeReaderPath, so the listed
// format and the reader ask for the same files. Its read entry leads straight to ImportLandXml.
const DeclareImportFormat kLandXmlFormat{{
    .command = 32856,
    .label = "LandXML",
    .initialName = kLandXmlInitialName,
    .filter = kLandXmlFilter,
    .tail = Tail::OwnDialog,
    .buttonText = "Import LandXML",
    .opening =
        ForeignOpening{.kind = ImportKind::Xml, .extension = ".xml", .place = 9, .notice = 2276},
    .read = [](ImportContext& context) { return ImportLandXml(context); },
}};

}  // namespace
}  // namespace import
