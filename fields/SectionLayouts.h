// Sections laid out by rule rather than drawn: a ring of sectors around a
// pivot point (centre-pivot circles) and blocks of rectangular bays in rows
// and columns along a grading grid's axes. Both append vertices, links and
// sections to the field with a full set of section parameters; the callers
// (the pivot and bays commands) collect the entries and decide whether the
// field is cleared first.
//
// Bearings are decimal degrees clockwise from north; lengths are in the job's
// unit; grades are in percent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CField;

namespace fields {

class IFieldEditView;

// ---- number texts --------------------------------------------------------------------------
// The decimal number at the start of the text (leading blanks skipped, the
// rest ignored): an optional sign, digits with an optional fraction and an
// optional exponent. 0 when the text does not start with one; `read` tells
// which it was.
double LeadingNumber(std::string_view text, bool* read = nullptr);

// The margins of a ring of `sectors` sectors: the text split at commas, an
// empty piece giving 0 and a comma at the very end adding nothing, padded
// with 0 to at least sectors + 1 values (m[0] before the first sector, m[i]
// between sectors i - 1 and i, m[sectors] after the last).
std::vector<double> MarginList(std::string_view text, int sectors);

// A list of a bays entry: a text with commas is split at them, each piece
// read as a leading number (0 when none); the list is then filled up to
// `count` with the number the whole text starts with (its first value). An
// empty (or blank) text fills with `emptyFill` instead.
std::vector<double> BayList(std::string_view text, int count, double emptyFill = 0.0);

// Whether every comma-separated piece of the text starts with a number. A
// blank text passes only when `blankAllowed`.
bool IsNumberList(std::string_view text, bool blankAllowed);

// ---- clearing --------------------------------------------------------------------------------
// Deletes every section (always section 0, with the links no other section
// uses and their link points through the view, without asking), then every
// link and vertex, and empties the per-section lists.
void RemoveAllSections(CField& field, IFieldEditView* view);

// ---- ring sectors ----------------------------------------------------------------------------
struct CircularLayout {
    double pivotX = 0.0, pivotY = 0.0;
    double radius = 100.0;
    double innerRadius = 10.0;
    double startBearing = 0.0;
    int sectors = 1;
    // The angle of each sector; a negative angle lays them anticlockwise.
    double angle = 30.0;
    // Margin of each boundary (MarginList).
    std::vector<double> margins;
    double cutFill = 120.0;
    // CField::kPlane or CField::kVariable.
    std::uint16_t type = 1;
    // Grade limits in percent; an empty text leaves the switch off.
    std::string minX, maxX, minY, maxY;
};

// The vertices a ring adds before its coincident corners merge.
inline int CircularVertexCount(int sectors)
{
    return 4 * sectors;
}

// Appends one section per sector (four vertices, four links), then merges
// vertices within 0.01 of each other. The number of sections added; 0 and
// the field unchanged when there are no sectors or they do not fit the
// field's vertex and link limits.
int AddCircularSections(CField& field, const CircularLayout& layout);

// ---- bays ------------------------------------------------------------------------------------
// The frame the bays are laid in: the point at (u, v) is the origin plus u
// along bearing1 and v along bearing2.
struct BaysFrame {
    double originX = 0.0, originY = 0.0;
    double bearing1 = 90.0, bearing2 = 0.0;
};

struct BaysRequest {
    int rows = 1, columns = 1;
    // Column lengths along the first axis and row heights along the second
    // (at least `columns` and `rows` values).
    std::vector<double> lengths, heights;
    // One grade per column (X) and per row (Y); beyond 1e10 means none.
    std::vector<double> columnGrades, rowGrades;
    // Gaps; one counts as present when its magnitude exceeds 0.001.
    double columnGap = 0.0, rowGap = 0.0;
    double cutFill = 120.0;
};

// The four ways bays are built, chosen by the gaps: A no gap (one lattice of
// shared vertices and links), C column gaps only (each column its own strip
// of shared row lines), D row gaps only (each row its own strip of shared
// column lines), B both (separate rectangles without grades).
enum class BaysLayout { A, B, C, D };
BaysLayout LayoutOfGaps(double columnGap, double rowGap);
int BaysVertexCount(BaysLayout layout, int rows, int columns);
int BaysLinkCount(BaysLayout layout, int rows, int columns);

// Appends the bays (rows x columns sections) and pads the per-section lists.
// The number of sections added; 0 and the field unchanged when the counts
// are below 1, a list is short, or the bays do not fit the field's limits.
int AddBays(CField& field, const BaysFrame& frame, const BaysRequest& request);

}  // namespace fields
