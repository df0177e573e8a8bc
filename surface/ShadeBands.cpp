/*
 * Colours a triangulated surface by bands of height, slope or grade, and adds up the area that
 * falls in each band. ShadeSurface drives the work: it loads the requested model if another one is
 * held, walks the triangles, and either fills each one whole or has SplitTriangleByBands cut it
 * along the band limits. Filled pieces go to the sink and, when areas are wanted, into a per-band
 * total. Band limits are upper limits and need to be in ascending order. The bearings used for
 * grades come from a replaceable provider guarded by a mutex.
 */
#include "surface/ShadeBands.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

#include "core/HookList.h"
#include "core/PointDatabase.h"
#include "surface/FormTri.h"
#include "surface/SurfaceParams.h"

namespace surface {

namespace {

constexpr double kEps = 1e-7;
constexpr double kPi = 3.141592653589793;

// Written as a negated comparison so that NaN counts as missing too; a plain "greater than" test
// would let it pass.
bool Missing(double h)
{
    return !(std::fabs(h) <= kShadeNoValue);
}

// The point of edge p-q at height h (linear in x, y and height).
ShadePoint AtHeight(const ShadePoint& p, const ShadePoint& q, double h)
{
    // A level edge has no unique point at height h, so t = 0 picks p and avoids dividing by zero.
    // Halfway up an edge from 2 to 6, h = 4 gives t = 0.5.
    double dz = q.z - p.z;
    double t = dz != 0.0 ? (h - p.z) / dz : 0.0;
    return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), h};
}

double HeronOf(double a, double b, double c)
{
    double s = (a + b + c) / 2.0;
    double product = s * (s - a) * (s - b) * (s - c);
    // Rounding can make the product slightly negative for a sliver, and the square root would then
    // be NaN. Negative, tiny and NaN products all give area 0. Sides 3, 4 and 5 give s = 6, a
    // product of 36 and an area of 6.
    if (!(product >= 1e-10)) return 0.0;
    return std::sqrt(product);
}

double Distance(const ShadePoint& a, const ShadePoint& b)
{
    double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Add does no bounds check. Four corners are enough because cutting a triangle between two
// heights, and again at its middle corner, leaves only three- or four-sided pieces.
struct Piece {
    ShadePoint p[4];
    int n = 0;
    void Add(const ShadePoint& q) { p[n++] = q; }
};

// Either output may be null: without a sink this only measures, and without areas it only draws. A
// band outside the totals is drawn but not counted.
void Emit(const Piece& piece, std::uint32_t colour, int band, ShadeSink* sink,
          std::vector<double>* areas)
{
    if (sink) sink->FillPolygon(piece.p, piece.n, colour);
    if (areas && band >= 0 && static_cast<std::size_t>(band) < areas->size())
        (*areas)[static_cast<std::size_t>(band)] += PieceArea3D(piece.p, piece.n);
}

std::mutex& ProviderMutex()
{
    // A function-local static is built on first use, so code that runs during static
    // initialisation elsewhere can already use it. The provider below is held in the same way.
    static std::mutex m;
    return m;
}

SectionBearingProvider& Provider()
{
    static SectionBearingProvider provider;
    return provider;
}

bool ProviderInstalled()
{
    std::lock_guard<std::mutex> lock(ProviderMutex());
    return static_cast<bool>(Provider());
}

// Passes the function itself, not its result, so the state can be asked for after a provider has
// been installed.
const core::ListedHook kProviderListing(
    "surface: the sections' main bearings of shading modes 4 and 5 (grading fields)",
    ProviderInstalled);

}  // namespace

double TriangleArea3D(const ShadePoint& a, const ShadePoint& b, const ShadePoint& c)
{
    return HeronOf(Distance(a, b), Distance(b, c), Distance(c, a));
}

double QuadArea3D(const ShadePoint& p0, const ShadePoint& p1, const ShadePoint& p2,
                  const ShadePoint& p3)
{
    // The quad is cut along the diagonal p0-p2, so the corners must be given in order around the
    // edge.
    return TriangleArea3D(p0, p1, p2) + TriangleArea3D(p0, p2, p3);
}

double PieceArea3D(const ShadePoint* corners, int count)
{
    if (count == 3) return TriangleArea3D(corners[0], corners[1], corners[2]);
    if (count == 4) return QuadArea3D(corners[0], corners[1], corners[2], corners[3]);
    return 0.0;
}

// The limit itself belongs to the next band. With limits 1, 2 and 5, the value 2 gives index 2 and
// 0.5 gives index 0. A value at or above the last limit, or NaN, gives -1, and callers leave such
// a triangle unfilled.
int BandOfValue(const std::vector<SurfaceColourBand>& bands, double value)
{
    for (std::size_t k = 0; k < bands.size(); ++k)
        if (bands[k].height > value) return static_cast<int>(k);
    return -1;
}

bool TriangleSlopePercent(const ShadePoint c[3], double& slope)
{
    slope = 0.0;
    if (Missing(c[0].z) || Missing(c[1].z) || Missing(c[2].z)) return false;
    // D is twice the signed plan area; near zero the corners are almost in line in plan and no
    // slope can be worked out.
    double D = c[0].x * (c[1].y - c[2].y) + c[1].x * (c[2].y - c[0].y) + c[2].x * (c[0].y - c[1].y);
    if (std::fabs(D) < 1e-5) return false;
    double a =
        ((c[1].z - c[2].z) * c[0].y + (c[2].z - c[0].z) * c[1].y + (c[0].z - c[1].z) * c[2].y) / D;
    double b =
        ((c[1].x - c[2].x) * c[0].z + (c[2].x - c[0].x) * c[1].z + (c[0].x - c[1].x) * c[2].z) / D;
    // a and b are the plane's gradients in x and y with their signs reversed, which squaring makes
    // harmless. Corners (0,0,0), (10,0,1) and (0,10,0) give D = 100, a = -0.1, b = 0 and a slope
    // of 10 percent.
    slope = 100.0 * std::sqrt(a * a + b * b);
    return true;
}

// Gives a relief factor from -1 to 1 for BumpColour, positive where the surface normal leans
// towards +x and -y. A level triangle gives 0.
double BumpFactor(const ShadePoint c[3], double bumpScale)
{
    double e1x = c[1].x - c[0].x, e1y = c[1].y - c[0].y, e1z = c[1].z - c[0].z;
    double e2x = c[2].x - c[0].x, e2y = c[2].y - c[0].y, e2z = c[2].z - c[0].z;
    double nx = e1y * e2z - e1z * e2y;
    double ny = e1z * e2x - e1x * e2z;
    double nz = e1x * e2y - e1y * e2x;
    double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0.001) {
        nx /= len;
        ny /= len;
        nz /= len;
    }
    // The normal is turned to point upwards so that the winding order of the corners does not
    // change the shade.
    if (nz < 0) {
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
    double f = bumpScale * (0.7071 * nx - 0.7071 * ny + 0.0 * nz);
    // NaN is the one value not equal to itself, so bad heights give no relief. Clamping only with
    // the two tests below would let it through.
    if (!(f == f)) return 0.0;
    if (f > 1.0) f = 1.0;
    if (f < -1.0) f = -1.0;
    return f;
}

std::uint32_t BumpColour(std::uint32_t colour, double f)
{
    auto component = [f](int c) {
        // Positive f darkens towards 0 and negative f lightens towards 255. A component of 100
        // becomes 50 at f = 0.5 and 177 at f = -0.5. Both fractions are truncated before they are
        // applied.
        double v = f > 0 ? c - std::trunc(c * f) : c + std::trunc((c - 255) * f);
        int r = static_cast<int>(v);
        return r < 0 ? 0 : (r > 255 ? 255 : r);
    };
    int r = component(static_cast<int>(colour & 0xFF));
    int g = component(static_cast<int>((colour >> 8) & 0xFF));
    int b = component(static_cast<int>((colour >> 16) & 0xFF));
    return static_cast<std::uint32_t>(r | (g << 8) | (b << 16));
}

// Returns how many pieces were filled. With corner heights 0, 5 and 10 and limits 3, 7 and 12, the
// first band takes the triangle below 3, the second takes 3 to 5 and 5 to 7 as two quads, and the
// third takes the tip above 7, making four. Whatever lies above the last limit stays unfilled.
int SplitTriangleByBands(const ShadePoint corners[3], const std::vector<SurfaceColourBand>& bands,
                         bool bump, double lighting, ShadeSink* sink, std::vector<double>* areas)
{
    // Order the corners by height.
    ShadePoint v[3] = {corners[0], corners[1], corners[2]};
    auto order = [&](int i, int j) {
        if (v[i].z - v[j].z > kEps) std::swap(v[i], v[j]);
    };
    // Three compare-and-swap steps are enough to sort three corners, so A is the lowest and C the
    // highest. Heights within kEps of each other are left as they are.
    order(0, 1);
    order(1, 2);
    order(0, 1);
    const ShadePoint& A = v[0];
    const ShadePoint& B = v[1];
    const ShadePoint& C = v[2];
    const double zA = A.z, zB = B.z, zC = C.z;

    int filled = 0;
    // L is the lower limit of the current band. The first band has none, so it starts far below
    // real heights.
    double L = -1e15;
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const double H = bands[k].height;
        std::uint32_t K = bands[k].colour;
        if (bump) K = BumpColour(K, lighting);
        const int band = static_cast<int>(k);

        if (L > zC) break;
        // The triangle lies wholly above this band, so only the lower limit moves up.
        if (zA > H + kEps) {
            L = H;
            continue;
        }
        // The whole triangle fits in this band. It is emitted from the unsorted corners, with no
        // cut points to compute, and no later band can hold any of it.
        if (zA > L - kEps && zC < H + kEps) {
            Piece whole;
            whole.Add(corners[0]);
            whole.Add(corners[1]);
            whole.Add(corners[2]);
            Emit(whole, K, band, sink, areas);
            ++filled;
            break;
        }

        bool finished = false;
        bool bandBroken = false;
        // Lower piece, between the edges A-B and A-C.
        if (zB > L - kEps) {
            const bool bottomIsA = zA > L + kEps;
            const bool topAtB = zB < H + kEps;
            // These edges are too level to interpolate along. The band is given up and L stays
            // where it was, so the next band starts from the same lower limit.
            if (zC - zA < kEps || (!topAtB && zB - zA < kEps)) {
                bandBroken = true;
            } else {
                Piece piece;
                if (bottomIsA) {
                    piece.Add(A);
                } else {
                    // When A and B are level, AtHeight would divide by a difference close to zero,
                    // so A itself is used.
                    piece.Add(zB - zA < kEps ? A : AtHeight(A, B, L));
                }
                if (topAtB) {
                    piece.Add(B);
                    piece.Add(AtHeight(A, C, zB));
                } else {
                    piece.Add(AtHeight(A, B, H));
                    piece.Add(AtHeight(A, C, H));
                }
                // The fourth corner closes the quad along the lower limit. When the piece starts
                // at A, it is a triangle and needs none.
                if (!bottomIsA) piece.Add(AtHeight(A, C, L));
                Emit(piece, K, band, sink, areas);
                ++filled;
            }
        }
        // Upper piece, between the edges B-C and A-C.
        if (!bandBroken) {
            // The top corner falls inside this band, so this is the last piece and the loop ends
            // after it.
            if (zC < H + kEps) {
                if (zC - zA < kEps) {
                    bandBroken = true;
                } else {
                    Piece piece;
                    if (zB > L + kEps) {
                        piece.Add(B);
                        piece.Add(AtHeight(A, C, zB));
                    } else {
                        piece.Add(AtHeight(A, C, L));
                        piece.Add(zC - zB < kEps ? B : AtHeight(B, C, L));
                    }
                    piece.Add(C);
                    Emit(piece, K, band, sink, areas);
                    ++filled;
                    finished = true;
                }
            } else if (zB < H - kEps) {
                if (zC - zB < kEps || zC - zA < kEps) {
                    bandBroken = true;
                } else {
                    Piece piece;
                    if (zB > L - kEps) {
                        piece.Add(B);
                        piece.Add(AtHeight(A, C, zB));
                    } else {
                        piece.Add(AtHeight(B, C, L));
                        piece.Add(AtHeight(A, C, L));
                    }
                    piece.Add(AtHeight(A, C, H));
                    piece.Add(AtHeight(B, C, H));
                    Emit(piece, K, band, sink, areas);
                    ++filled;
                }
            }
        }
        if (finished) break;
        // Skips the update of L below.
        if (bandBroken) continue;
        L = H;
    }
    return filled;
}

std::string LegendRowText(const std::vector<SurfaceColourBand>& bands, int k, bool withArea,
                          double area)
{
    char text[160];
    // The first row has no lower limit, so it shows only "to" and its upper one. Other rows need k
    // below the number of bands: limits 1.5 and 3 with k = 1 read 1.50 to 3.00, padded to width.
    if (k <= 0)
        std::snprintf(text, sizeof text, "        to %7.2f", bands.empty() ? 0.0 : bands[0].height);
    else
        std::snprintf(text, sizeof text, "%7.2f to %7.2f",
                      bands[static_cast<std::size_t>(k - 1)].height,
                      bands[static_cast<std::size_t>(k)].height);
    std::string row = text;
    if (withArea) {
        std::snprintf(text, sizeof text, "   %10.3f", area);
        row += text;
    }
    return row;
}

// Fills nine upper limits. Colours are written only for the ponding surface; in the other cases
// the array is left untouched, so the caller must have filled it already, for instance with
// BuiltInBandColours.
void DefaultBands(int shadingMode, SurfaceKind kind, double m, double M,
                  double heights[kEditedBandCount], std::uint32_t colours[kEditedBandCount])
{
    auto rgb = [](int r, int g, int b) {
        return static_cast<std::uint32_t>(r | (g << 8) | (b << 16));
    };
    if (shadingMode == 2 || shadingMode == 4 || shadingMode == 5 || shadingMode == 6) {
        const double slopes[kEditedBandCount] = {0.1, 0.3, 0.5, 1, 2, 5, 10, 12, 9999};
        for (int k = 0; k < kEditedBandCount; ++k) heights[k] = slopes[k];
        return;
    }
    if (kind == kSurfacePonding) {
        const double depths[kEditedBandCount] = {-0.15, -0.13, -0.11, -0.09, -0.07,
                                                 -0.05, -0.03, -0.01, 10};
        const std::uint32_t blues[kEditedBandCount] = {
            rgb(0, 51, 102),    rgb(0, 76, 153),   rgb(0, 102, 204),
            rgb(0, 128, 255),   rgb(51, 153, 255), rgb(102, 178, 255),
            rgb(153, 204, 255), rgb(153, 76, 0),   rgb(255, 0, 0)};
        for (int k = 0; k < kEditedBandCount; ++k) {
            heights[k] = depths[k];
            colours[k] = blues[k];
        }
        return;
    }
    // The middle band spans -0.05 to 0.05, so near-zero differences get one colour of their own.
    // With m = -1 and M = 1 the limits are -0.8375, -0.575, -0.3125, -0.05, 0.05, 0.2875, 0.525,
    // 0.7625 and 1.
    if (kind == kSurfaceDifference && !(M < 0)) {
        const double c = m - 0.05, d = M - 0.05;
        heights[0] = c * 3 / 4 - 0.05;
        heights[1] = c * 2 / 4 - 0.05;
        heights[2] = c * 1 / 4 - 0.05;
        heights[3] = -0.05;
        heights[4] = 0.05;
        heights[5] = d * 1 / 4 + 0.05;
        heights[6] = d * 2 / 4 + 0.05;
        heights[7] = d * 3 / 4 + 0.05;
        heights[8] = M;
        return;
    }
    // Nine equal steps from m, the last ending at M: 100 and 109 give 101, 102 and so on to 109.
    for (int k = 0; k < kEditedBandCount; ++k) heights[k] = m + (M - m) / 9 * (k + 1);
}

void BuiltInBandColours(std::uint32_t colours[kEditedBandCount])
{
    const int rgb[kEditedBandCount][3] = {{0, 0, 255},   {85, 85, 255}, {136, 136, 255},
                                          {0, 128, 0},   {0, 128, 0},   {255, 136, 136},
                                          {255, 85, 85}, {255, 55, 55}, {255, 0, 0}};
    for (int k = 0; k < kEditedBandCount; ++k)
        colours[k] = static_cast<std::uint32_t>(rgb[k][0] | (rgb[k][1] << 8) | (rgb[k][2] << 16));
}

void SetSectionBearingProvider(SectionBearingProvider provider)
{
    std::lock_guard<std::mutex> lock(ProviderMutex());
    Provider() = std::move(provider);
}

SectionBearingFn SectionBearingFor(const CBrantlowDoc& doc)
{
    // The provider is copied under the lock and called after it is released. A provider that calls
    // SetSectionBearingProvider would otherwise lock a mutex its own thread already holds. With
    // none installed the result is empty, and ShadeSurface then fills nothing in the grade modes.
    SectionBearingProvider provider;
    {
        std::lock_guard<std::mutex> lock(ProviderMutex());
        provider = Provider();
    }
    if (!provider) return {};
    return provider(doc);
}

bool HasTriangleColours(const FormTri& model)
{
    // The word 0 stands for "no colour", so a triangle stored as pure black does not count.
    // Deleted triangles are passed over.
    for (int s = 0; s < model.GetTriangleCount(); ++s)
        if (!model.IsDeleted(s) && model.GetTriangleColour(s) != 0) return true;
    return false;
}

ShadeResult ShadeSurface(const ShadeRequest& request, ShadeSink& sink)
{
    ShadeResult result;
    CSurfaceParams* params = request.params;
    FormTri* model = request.model;
    if (!params || !model) return result;
    if (!params->GetShowColours()) return result;
    const int n = params->GetColourBandCount();
    if (n <= 0) return result;

    std::vector<SurfaceColourBand> bands(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        params->GetColourBand(k, bands[static_cast<std::size_t>(k)].height,
                              bands[static_cast<std::size_t>(k)].colour);

    // The model is read again only when it holds another surface, so repeated drawing of the same
    // one reuses the triangles in memory.
    if (model->GetModelNumber() != request.surfaceNumber) {
        model->Clear();
        model->SetModelNumber(request.surfaceNumber);
        model->ReadModel(false);
    }
    // The totals have one entry per band even when areas are not shown; they then stay 0.
    result.areas.assign(static_cast<std::size_t>(n), 0.0);
    const bool withArea = params->GetShowArea();
    std::vector<double>* areas = withArea ? &result.areas : nullptr;

    int mode = params->GetShadingMode();
    if (mode < 0 || mode > 5) mode = kShadeNone;
    const bool ponding = params->GetKind() == kSurfacePonding;
    const bool bump = params->GetBumpMap();
    const double bumpScale = params->GetBumpScale();
    const int count = model->GetTriangleCount();

    const auto start = std::chrono::steady_clock::now();
    auto stop = [&](int i) {
        // The abort callback is asked once per 1000 triangles and never at the first. In height
        // mode the delay counts whole seconds that must be exceeded: with a delay of 2, nothing is
        // asked at 2.9 seconds and the first question can come at 3.
        if (i == 0 || i % 1000 != 0 || !request.aborted) return false;
        if (mode == kShadeByHeight && request.heightModeAbortDelay > 0) {
            double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (std::floor(elapsed) <= request.heightModeAbortDelay) return false;
        }
        return request.aborted();
    };

    auto corners = [&](int s, ShadePoint c[3], bool heights) {
        model->GetTriangleCoordinates(s, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y);
        if (heights) {
            model->GetVertexHeights(s, c[0].z, c[1].z, c[2].z);
        } else {
            // With all heights at 0, PieceArea3D returns the plan area, and that is what the grade
            // modes add to the totals.
            c[0].z = c[1].z = c[2].z = 0.0;
        }
    };

    if (mode >= kShadeByColour && mode <= kShadeCrossGrade) {
        for (int s = 0; s < count; ++s) {
            if (stop(s)) {
                // What was drawn and totalled before the abort stays in the result.
                result.aborted = true;
                break;
            }
            if (model->IsDeleted(s) || !model->ValidateTriangle(s)) continue;
            ShadePoint c[3];
            switch (mode) {
            case kShadeByColour: {
                // A triangle no shading pass has coloured has the word 0:
                // it is left unfilled rather than painted black.
                const std::uint32_t colour = model->GetTriangleColour(s);
                if (colour == 0) break;
                corners(s, c, false);
                sink.FillPolygon(c, 3, colour);
                result.drew = true;
                break;
            }
            case kShadeBySlope: {
                corners(s, c, true);
                double slope = 0;
                if (!TriangleSlopePercent(c, slope)) break;
                int k = BandOfValue(bands, slope);
                if (k < 0) break;
                Piece whole;
                for (int j = 0; j < 3; ++j) whole.Add(c[j]);
                Emit(whole, bands[static_cast<std::size_t>(k)].colour, k, &sink, areas);
                result.drew = true;
                break;
            }
            case kShadeMainGrade:
            case kShadeCrossGrade: {
                corners(s, c, false);
                double cx = (c[0].x + c[1].x + c[2].x) / 3.0;
                double cy = (c[0].y + c[1].y + c[2].y) / 3.0;
                double bearing = 0;
                // Without a bearing at the centroid the triangle has no grade to show and is left
                // unfilled.
                if (!request.sectionBearing || !request.sectionBearing(cx, cy, bearing)) break;
                double aspect = 0, slope = 0;
                model->GetSlopeAt(cx, cy, aspect, slope);
                double angle = bearing * kPi / 180.0;
                if (mode == kShadeCrossGrade) angle -= kPi / 2.0;
                // The grade is the slope's component along the bearing, in percent. A bearing of
                // 90 with an aspect of pi/2 and a slope of 0.02 gives 2; the cross grade turns the
                // angle by a quarter circle and gives 0. A negative grade falls in the first band
                // whose limit is above it.
                double grade = std::cos(angle - aspect) * slope * 100.0;
                int k = BandOfValue(bands, grade);
                if (k < 0) break;
                std::uint32_t colour = bands[static_cast<std::size_t>(k)].colour;
                Piece whole;
                for (int j = 0; j < 3; ++j) whole.Add(c[j]);
                Emit(whole, colour, k, &sink, areas);
                // The colour is stored on the model, so a later pass in kShadeByColour mode can
                // show it.
                model->SetTriangleColour(s, colour);
                result.drew = true;
                break;
            }
            case kShadeByHeight: {
                corners(s, c, true);
                if (Missing(c[0].z) || Missing(c[1].z) || Missing(c[2].z)) break;
                ShadePoint light[3] = {c[0], c[1], c[2]};
                // For ponding the corner values are not ground heights, so relief is worked out
                // from the point database while the bands still use the model's values. A corner
                // with no point behind it leaves the whole triangle unfilled.
                if (ponding) {
                    std::int32_t numbers[3];
                    model->GetTrianglePoints(s, numbers);
                    bool ok = request.points != nullptr;
                    for (int j = 0; ok && j < 3; ++j) {
                        std::int32_t index =
                            numbers[j] == -1 ? -1 : request.points->FindPoint(numbers[j]);
                        if (index < 0)
                            ok = false;
                        else
                            light[j].z = request.points->GetHeight(index);
                    }
                    if (!ok) break;
                }
                double f = 0.0;
                if (bump) {
                    f = BumpFactor(light, bumpScale);
                    // Relief is dropped if any corner value is below -0.001, so those triangles
                    // show the plain band colours.
                    if (ponding && (c[0].z < -0.001 || c[1].z < -0.001 || c[2].z < -0.001)) f = 0.0;
                }
                if (SplitTriangleByBands(c, bands, bump, f, &sink, areas) > 0) result.drew = true;
                break;
            }
            default:
                break;
            }
        }
    }

    // Colouring by stored colour has no bands to explain, so it gets no legend. With no shading
    // the legend may appear even over an empty model; the other modes need at least one triangle.
    result.legend =
        params->GetShowLegend() && mode != kShadeByColour && (mode == kShadeNone || count > 0);
    return result;
}

}  // namespace surface
