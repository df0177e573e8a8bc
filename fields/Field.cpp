// The field model: vertices, links, sections, their defaults, the section
// outlines and the checks that report broken or duplicated sections.

#include "fields/Field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace {

// The format must hold exactly one int conversion. Text beyond 127 characters is cut off, and the
// result is still terminated.
std::string Printf(const char* format, int value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Printf(const char* format, int a, int b)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// Only lengthens the list: existing entries keep their values, and a longer list is not cut.
template <class T>
void PadTo(std::vector<T>& list, std::size_t n, const T& value)
{
    while (list.size() < n) list.push_back(value);
}

}  // namespace

CField::CField() = default;
CField::~CField() = default;

// ---- vertices ---------------------------------------------------------------------

void CField::AddVertexX(double x)
{
    // A full list drops the value without a word, so a caller that adds x and y separately learns
    // of it only from the -1 of AddVertexY.
    if (m_vertexX.size() >= static_cast<std::size_t>(kMaxVertices)) return;
    m_vertexX.push_back(x);
    ClearLabelCache();
}

int CField::AddVertexY(double y)
{
    if (m_vertexY.size() >= static_cast<std::size_t>(kMaxVertices)) return -1;
    m_vertexY.push_back(y);
    return static_cast<int>(m_vertexY.size()) - 1;
}

int CField::AddVertex(double x, double y)
{
    // Both lists are checked before either grows. Otherwise a full y list would leave an x without
    // its y, and later vertices would pair the wrong values.
    if (m_vertexX.size() >= static_cast<std::size_t>(kMaxVertices) ||
        m_vertexY.size() >= static_cast<std::size_t>(kMaxVertices))
        return -1;
    AddVertexX(x);
    return AddVertexY(y);
}

int CField::AddVertexFlag(std::uint16_t flag)
{
    m_vertexFlag.push_back(flag);
    return static_cast<int>(m_vertexFlag.size()) - 1;
}

void CField::SetVertexX(int i, double value)
{
    // The index is checked by at(), which throws std::out_of_range. A negative index becomes a
    // huge unsigned one and throws too.
    m_vertexX.at(static_cast<std::size_t>(i)) = value;
}

void CField::SetVertexY(int i, double value)
{
    m_vertexY.at(static_cast<std::size_t>(i)) = value;
}

// Links keep their vertex numbers, so GetSectionOutline fails for the sections until those
// vertices exist again.
void CField::ClearVertices()
{
    m_vertexX.clear();
    m_vertexY.clear();
    m_vertexFlag.clear();
    ClearLabelCache();
}

// ---- links -------------------------------------------------------------------------

int CField::AddLink(int start, int end)
{
    // The id -1 asks AddLinkWithId for the next free number.
    return AddLinkWithId(start, end, 0, -1);
}

// Returns the new link's index, which is what sections store, and not its id; -1 means the list is
// full. The vertex numbers are not checked here but in GetSectionOutline.
int CField::AddLinkWithId(int start, int end, std::uint32_t flags, std::int32_t id)
{
    if (m_links.size() >= static_cast<std::size_t>(kMaxLinks)) return -1;
    Link link;
    link.start = start;
    link.end = end;
    link.flags = flags;
    // A positive id other than kUnset is taken as given. Any other gets one more than the largest:
    // with ids 3 and 7 the new link gets 8, and the first link of an empty field gets 1.
    link.id = id > 0 && id != kUnset ? id : GetMaxLinkId() + 1;
    m_links.push_back(link);
    return static_cast<int>(m_links.size()) - 1;
}

// The links after i move down one place. The link indexes held in m_sections and m_selectedLinks
// are not adjusted here, so a caller that keeps them must do it.
void CField::DeleteLink(int i)
{
    if (i < 0 || i >= GetLinkCount()) return;
    m_links.erase(m_links.begin() + i);
}

void CField::DeleteAllLinks()
{
    // Goes from the last link to the first, so no remaining link has to move.
    for (int i = GetLinkCount() - 1; i >= 0; --i) DeleteLink(i);
}

// Ids outside 0 to 65535 are passed over, so one stray large id does not push up the numbers given
// to new links: ids 7 and 70000 give 7. Without links the result is 0.
std::int32_t CField::GetMaxLinkId() const
{
    std::int32_t largest = 0;
    for (const Link& link : m_links)
        if (link.id >= 0 && link.id <= 65535) largest = std::max(largest, link.id);
    return largest;
}

int CField::GetLinkStart(int i) const
{
    if (i < 0 || i >= GetLinkCount()) return kUnset;
    return m_links[static_cast<std::size_t>(i)].start;
}

int CField::GetLinkEnd(int i) const
{
    if (i < 0 || i >= GetLinkCount()) return kUnset;
    return m_links[static_cast<std::size_t>(i)].end;
}

// ---- sections -------------------------------------------------------------------------

int CField::AddSection(std::vector<std::uint16_t> links)
{
    // Only the list of links is added. The values kept per section in the other lists come with
    // SetSectionDefaults, which should run before they are read by this index.
    m_sections.push_back(std::move(links));
    ClearLabelCache();
    return GetSectionCount() - 1;
}

// Turns a section's links into a closed ring of coordinates, the first point repeated at the end.
// It collects both ends of each link, checks that they can close, lets OrderLinkLoop chain them
// and looks up the coordinates. On false, X and Y may be untouched or partly filled;
// CheckSectionsClosed prints what they hold.
bool CField::GetSectionOutline(int i, std::vector<double>& X, std::vector<double>& Y) const
{
    if (m_sections.empty() || m_links.empty()) return false;
    if (i < 0 || i >= GetSectionCount()) return false;
    const std::vector<std::uint16_t>& links = m_sections[static_cast<std::size_t>(i)];

    auto pairs = [&] {
        std::vector<int> V;
        V.reserve(links.size() * 2);
        for (std::uint16_t L : links) {
            // An index past the end of the link list is left out. The gap it leaves normally shows
            // as a vertex met an odd number of times.
            if (L >= m_links.size()) continue;
            V.push_back(GetLinkStart(L));
            V.push_back(GetLinkEnd(L));
        }
        return V;
    };

    // Every vertex must be met an even number of times (taking out equal
    // entries two by two leaves nothing).
    std::vector<int> V = pairs();
    {
        // Works on a copy, because sorting V itself would lose which two ends belong to one link.
        // Links 0-1, 2-0 and 2-1 sort to 0,0,1,1,2,2 and pass; without the last link, 1 and 2
        // occur once and the section is refused.
        std::vector<int> sorted = V;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t p = 0; p < sorted.size();) {
            std::size_t q = p;
            while (q < sorted.size() && sorted[q] == sorted[p]) ++q;
            if ((q - p) % 2 != 0) return false;
            p = q;
        }
    }

    if (!OrderLinkLoop(V)) return false;

    X.clear();
    Y.clear();
    bool unset = false;
    const int vertices = GetVertexCount();
    for (int v : V) {
        // An unset vertex keeps its place in the lists, so the report can show where it is, but
        // the outline is refused after the loop.
        if (v == kUnset) {
            X.push_back(kNoValue);
            Y.push_back(kNoValue);
            unset = true;
            continue;
        }
        if (v < 0 || v >= vertices || v >= static_cast<int>(m_vertexY.size())) return false;
        X.push_back(m_vertexX[static_cast<std::size_t>(v)]);
        Y.push_back(m_vertexY[static_cast<std::size_t>(v)]);
    }
    // The smallest ring is a triangle, whose three corners and repeated first point make four.
    if (unset || X.size() < 4) return false;
    if (std::fabs(X.front() - X.back()) > 0.001 || std::fabs(Y.front() - Y.back()) > 0.001)
        return false;
    // The boundary must not turn straight back on itself.
    for (std::size_t m = 2; m < X.size(); ++m)
        if (std::fabs(X[m - 2] - X[m]) < 0.005 && std::fabs(Y[m - 2] - Y[m]) < 0.005) return false;
    return true;
}

bool CField::IsSectionClosed(int i) const
{
    std::vector<double> X, Y;
    return GetSectionOutline(i, X, Y);
}

// Chains the pairs in V so that each link starts where the one before ended, turning links round
// where needed. From 0,1, 2,0, 2,1 the open end 1 is found in the last pair, which moves up
// reversed: 0,1, 1,2, 2,0. Dropping the doubled joints then leaves 0,1,2,0. V is changed even when
// the result is false.
bool CField::OrderLinkLoop(std::vector<int>& V)
{
    if (V.size() < 3) return false;
    // b is the open end of the chain and i searches the pairs behind it. b stays odd, so pairs
    // keep starting at even positions and the parity of i tells which end of a link has matched.
    std::size_t b = 1;
    std::size_t i = 2;
    while (i < V.size()) {
        if (V[i] != V[b]) {
            ++i;
            continue;
        }
        int match, other;
        std::size_t first;  // the pair's first position
        if (i % 2 == 1) {
            match = V[i];
            other = V[i - 1];
            first = i - 1;
        } else {
            // An odd number of entries leaves the last one without a partner.
            if (i + 1 >= V.size()) return false;
            match = V[i];
            other = V[i + 1];
            first = i;
        }
        V.erase(V.begin() + static_cast<std::ptrdiff_t>(first),
                V.begin() + static_cast<std::ptrdiff_t>(first + 2));
        // The matching end goes in first, next to the open end, and the other end becomes the new
        // open end. The search then starts again right behind it, since the next link may be any
        // of those left.
        V.insert(V.begin() + static_cast<std::ptrdiff_t>(b + 1), {match, other});
        b += 2;
        i = b + 1;
    }
    if (V.front() != V.back()) return false;
    // Each inner joint occurs twice, as the end of one link and the start of the next; one of the
    // two is taken out. The first and last entries stay, so the ring remains closed.
    for (std::size_t k = 1; k + 1 < V.size(); ++k)
        if (V[k] == V[k + 1]) V.erase(V.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
}

// Gives vertex numbers, not coordinates, and does not make the checks of GetSectionOutline for
// parity, point count or turning back. With fewer than two links selected, V is left as it was.
bool CField::GetSelectedLinkLoop(std::vector<int>& V) const
{
    if (m_selectedLinks.size() < 2) return false;
    V.clear();
    for (std::uint16_t L : m_selectedLinks) {
        V.push_back(GetLinkStart(L));
        V.push_back(GetLinkEnd(L));
    }
    return OrderLinkLoop(V);
}

std::uint16_t CField::DefaultSolutionType()
{
    const std::string text =
        platform::CurrentSettings().GetString("Options", "DefaultSolution", "Plane");
    // Looks for the word anywhere in the setting, with upper and lower case as written. Text with
    // neither word means a plane.
    if (text.find("Variable") != std::string::npos) return kVariable;
    if (text.find("AllWay") != std::string::npos) return kAllWay;
    return kPlane;
}

double CField::DefaultCutFill()
{
    return static_cast<double>(platform::CurrentSettings().GetInt("Options", "CutFill", 150));
}

void CField::SetSectionDefaults()
{
    PadSectionLists(GetSectionCount());
}

// Brings the lists kept per section up to count entries. Values already there are not touched, so
// it can be called again after each new section. A list added to the class needs a line here and
// in Clear.
void CField::PadSectionLists(int count)
{
    // A negative count would turn into a huge size in the cast below.
    if (count <= 0) return;
    const auto n = static_cast<std::size_t>(count);
    PadTo(m_description, n, std::string());
    // Written as a loop, here for cut/fill and below for the type, so that the settings are read
    // only when an entry is missing.
    PadTo(m_name, n, std::string());
    while (m_cutFill.size() < n) m_cutFill.push_back(DefaultCutFill());
    PadTo(m_borrow, n, 0.0);

    PadTo(m_bearing, n, 90.0);
    while (m_type.size() < n) m_type.push_back(DefaultSolutionType());
    for (auto* words : {&m_useMinX, &m_useMaxX, &m_useMinY, &m_useMaxY, &m_useMinRL, &m_useMaxRL,
                        &m_useMaxCut, &m_useSmooth})
        PadTo(*words, n, std::uint16_t{0});
    for (auto* values : {&m_minX, &m_maxX, &m_minY, &m_maxY, &m_minRL, &m_maxRL})
        PadTo(*values, n, 0.0);
    PadTo(m_maxCut, n, 1.0);
    PadTo(m_smooth, n, 40.0);
    PadTo(m_smoothHalf, n, 20.0);
    for (auto* values : {&m_aa,
                         &m_bb,
                         &m_cc,
                         &m_me,
                         &m_mn,
                         &m_hc,
                         &m_heightShift,
                         &m_cutArea,
                         &m_fillArea,
                         &m_matchArea,
                         &m_cutVol,
                         &m_fillVol,
                         &m_cutPerHa,
                         &m_haul,
                         &m_resMinX,
                         &m_resMaxX,
                         &m_resMinY,
                         &m_resMaxY,
                         &m_lsqGradeX,
                         &m_lsqGradeY,
                         &m_designGradeX,
                         &m_designGradeY,
                         &m_minGradeAlong,
                         &m_maxGradeAlong,
                         &m_minGradeAcross,
                         &m_maxGradeAcross,
                         &m_minSlope,
                         &m_maxSlope})
        PadTo(*values, n, 0.0);
    PadTo(m_lsqGraded, n, std::uint32_t{0});
}

void CField::Clear()
{
    // The lists are matched by index and must be emptied together. PadSectionLists only adds, so a
    // list left full would hand its old values to the next field's sections.
    m_sections.clear();
    m_links.clear();
    m_alignEast.clear();
    m_alignNorth.clear();
    m_vertexX.clear();
    m_vertexY.clear();
    m_vertexFlag.clear();
    m_description.clear();
    m_name.clear();
    m_cutFill.clear();
    m_borrow.clear();
    for (auto* words : {&m_type, &m_useMinX, &m_useMaxX, &m_useMinY, &m_useMaxY, &m_useMinRL,
                        &m_useMaxRL, &m_useMaxCut, &m_useSmooth})
        words->clear();
    // Includes the three ratio lists, which PadSectionLists does not fill.
    for (auto* values : {&m_bearing,
                         &m_minX,
                         &m_maxX,
                         &m_minY,
                         &m_maxY,
                         &m_minRL,
                         &m_maxRL,
                         &m_maxCut,
                         &m_smooth,
                         &m_smoothHalf,
                         &m_aa,
                         &m_bb,
                         &m_cc,
                         &m_me,
                         &m_mn,
                         &m_hc,
                         &m_heightShift,
                         &m_cutArea,
                         &m_fillArea,
                         &m_matchArea,
                         &m_cutVol,
                         &m_fillVol,
                         &m_cutPerHa,
                         &m_haul,
                         &m_resMinX,
                         &m_resMaxX,
                         &m_resMinY,
                         &m_resMaxY,
                         &m_lsqGradeX,
                         &m_lsqGradeY,
                         &m_designGradeX,
                         &m_designGradeY,
                         &m_minGradeAlong,
                         &m_maxGradeAlong,
                         &m_minGradeAcross,
                         &m_maxGradeAcross,
                         &m_minSlope,
                         &m_maxSlope,
                         &m_ratioUsed,
                         &m_ratioSpare,
                         &m_ratioAchieved})
        values->clear();
    m_lsqGraded.clear();
    m_selectedLinks.clear();
    ClearLabelCache();
}

// Collects every section without a valid outline into one message. The message is shown once and
// held back on later calls until a check passes and resets m_closureReported; the result is false
// each time all the same. Fewer than two sections count as closed.
bool CField::CheckSectionsClosed(const std::string& label)
{
    if (GetSectionCount() < 2) {
        m_closureReported = 0;
        return true;
    }
    std::string text = label + "\r\n";
    bool allClosed = true;
    for (int i = 0; i < GetSectionCount(); ++i) {
        std::vector<double> X, Y;
        if (GetSectionOutline(i, X, Y)) continue;
        allClosed = false;
        text += Printf(fields::kNotClosed, i + 1);
        // Counts the points gathered before the outline was refused: 0 when the links could not be
        // chained at all, more when a later check failed.
        text += Printf(fields::kNumberNodes, static_cast<int>(X.size()));
        for (std::size_t k = 0; k < X.size() && k < Y.size(); ++k) {
            char line[128];
            std::snprintf(line, sizeof line, "  %.3f,%.3f\r\n", X[k], Y[k]);
            text += line;
        }
    }
    if (allClosed) {
        m_closureReported = 0;
        return true;
    }
    if (m_closureReported == 0) {
        platform::CurrentPrompt().Message(text);
        m_closureReported = 1;
    }
    return false;
}

// Compares the sections as sets of links, whatever their order: 3,5,7 and 7,3,5 are identical.
// Each matching pair gets its own message, so three equal sections give three. The result is true
// whether or not something was reported.
bool CField::ReportIdenticalSections() const
{
    const int n = GetSectionCount();
    for (int i = 0; i < n; ++i) {
        const auto& a = m_sections[static_cast<std::size_t>(i)];
        // Sections without links would all match each other, so they are left out.
        if (a.empty()) continue;
        for (int j = i + 1; j < n; ++j) {
            const auto& b = m_sections[static_cast<std::size_t>(j)];
            if (b.empty() || b.size() != a.size()) continue;
            std::size_t shared = 0;
            for (std::uint16_t L : a)
                if (std::find(b.begin(), b.end(), L) != b.end()) ++shared;
            if (shared == a.size())
                platform::CurrentPrompt().Message(Printf(fields::kIdentical, i + 1, j + 1));
        }
    }
    return true;
}

std::string CField::GetSectionLabel(int i) const
{
    if (i >= 0 && i < static_cast<int>(m_name.size()) &&
        !m_name[static_cast<std::size_t>(i)].empty())
        return m_name[static_cast<std::size_t>(i)];
    // Users count from 1: index 0 without a name becomes "Section 1". An index outside the list of
    // names gets a numbered label too.
    return Printf("Section %1d", i + 1);
}

// Appends one entry to each list named here, so these lists must already be as long as m_sections
// or the new values land at another index. Lists not named here, such as the smoothing ones, are
// filled by the next SetSectionDefaults. The maximum cut starts at 0 here, not at the 1 of
// PadSectionLists.
void CField::MakeWholeJobSection()
{
    for (auto* values : {&m_cutArea, &m_fillArea, &m_matchArea, &m_cutVol, &m_fillVol, &m_aa, &m_bb,
                         &m_cc, &m_me, &m_mn, &m_hc, &m_cutPerHa, &m_haul})
        values->push_back(0.0);
    m_bearing.push_back(90.0);
    m_type.push_back(DefaultSolutionType());
    for (auto* words :
         {&m_useMinX, &m_useMinY, &m_useMaxX, &m_useMaxY, &m_useMinRL, &m_useMaxRL, &m_useMaxCut})
        words->push_back(0);
    for (auto* values : {&m_minX, &m_minY, &m_maxX, &m_maxY, &m_minRL, &m_maxRL, &m_maxCut})
        values->push_back(0.0);
    // The section has no links, so GetSectionOutline gives no outline for it and
    // ReportIdenticalSections passes over it.
    m_sections.emplace_back();
    m_description.push_back("job");
    m_name.push_back("whole job");
    m_cutFill.push_back(DefaultCutFill());
    m_borrow.push_back(0.0);
}
