// Drawing the grading field on the plan: every link, the links of the
// current section, fence and hinge links, the selected links, the vertex
// being dragged, the design heights at the section vertices, each section's
// label and its bearing arrows.
//
// One painter draws the screen, pictures of the plan and printed pages: it
// draws through the platform canvas with the caller's world-to-canvas
// transform, and the target only changes the stroke widths and sizes (pages
// are drawn in tenths of a millimetre, so their arrows are three times as
// long). Colours are the same on every target.
#pragma once

#include <functional>

#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

class CBrantlowDoc;
class CField;
class CPointDatabase;

namespace fields {

struct GradeStrings;

// What the field is drawn on.
enum class FieldTarget {
    View,     // the plan view's window (and its scene cache)
    Picture,  // another drawing of the plan (report images)
    Paper,    // a printed or plotted page, in points
};

// The colours of the field's drawing (COLORREF words), on every target.
inline constexpr platform::Colour kLinkColour = platform::MakeColour(255, 0, 255);
inline constexpr platform::Colour kCurrentSectionColour = platform::MakeColour(255, 255, 0);
inline constexpr platform::Colour kFenceAndHingeColour = platform::MakeColour(0, 0, 0);
inline constexpr platform::Colour kFenceColour = platform::MakeColour(52, 63, 255);
inline constexpr platform::Colour kHingeColour = platform::MakeColour(128, 128, 128);
inline constexpr platform::Colour kSelectedColour = platform::MakeColour(0, 255, 0);
inline constexpr platform::Colour kDragVertexColour = platform::MakeColour(210, 210, 210);
inline constexpr platform::Colour kTextColour = platform::MakeColour(0, 0, 0);
inline constexpr platform::Colour kArrowColour = platform::MakeColour(255, 0, 255);
inline constexpr platform::Colour kArrowHandleColour = platform::MakeColour(0, 0, 255);
inline constexpr platform::Colour kGradeStringColour = platform::MakeColour(0, 0, 0);

struct FieldDrawOptions {
    FieldTarget target = FieldTarget::View;
    // The view's "Field - Edge Heights" switch: design heights at the
    // section vertices.
    bool showHeights = false;
    // The job's points (label positions of sections without extents).
    const CPointDatabase* points = nullptr;
    // The design height at a point (Variable and All Way sections); beyond
    // 1e10 in magnitude where there is none. Unset: no such labels.
    std::function<double(double x, double y)> designHeightAt;
    // The view's grade strings, drawn on paper (all but the last).
    const GradeStrings* gradeStrings = nullptr;
};

// Draws the whole field; worldToCanvas takes world points to the canvas's
// coordinates (DIPs on the screen, page units on paper).
void DrawField(platform::Canvas& canvas, CField& field, const Matrix3x2D& worldToCanvas,
               const FieldDrawOptions& options);
// The bearing arrows of one section (nothing without a bearing).
void DrawBearingArrow(platform::Canvas& canvas, CField& field, const Matrix3x2D& worldToCanvas,
                      int section, const FieldDrawOptions& options);

// The texts of the height labels at vertex k ("section,height"), one per
// section whose outline passes through it.
std::vector<std::string> VertexHeightLabels(const CField& field, int vertex,
                                            const FieldDrawOptions& options);

// The job's grade strings for the printed field (the plan view's commands
// keep them); null: none.
using GradeStringsSource = std::function<const GradeStrings*(const CBrantlowDoc& doc)>;
void SetGradeStringsSource(GradeStringsSource source);

// Registers the painter of the plan's field layer: the job's field, drawn on
// the screen or on paper as the pass says.
void RegisterFieldLayer();

}  // namespace fields
