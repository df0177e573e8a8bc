// A triangle model that answers height, slope and nearest-triangle questions
// and takes new triangles. Heights come from the point database through the
// corner points; a place outside the model gives 1e15 and the triangle -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "surface/Basetri.h"

class Tria : public Basetri {
public:
    Tria() = default;
    ~Tria() override = default;

    // Through the bucket grid.
    double NaturalHeightAt(double x, double y);
    double DesignHeightAt(double x, double y);
    // By the model's surface kind, the triangle found by a scan of all slots.
    double HeightAtByScan(double x, double y);
    // Design height on the plane of the triangle whose centroid is nearest,
    // also beyond that triangle; 1e15 without triangles.
    double NearestDesignHeightAt(double x, double y);
    int FindNearestTriangle(double x, double y) const;
    int FindTriangleByScan(double x, double y);
    // Slope (rise per unit of horizontal distance) and aspect (bearing of the
    // direction of rise, radians clockwise from north, 0..2pi; pi when flat)
    // of a triangle; both 0 for slot -1.
    void GetSlope(int t, double& aspect, double& slope);
    void GetSlopeAt(double x, double y, double& aspect, double& slope);
    // Appends a triangle of three point numbers at the next slot.
    int AddTriangle(std::int32_t p0, std::int32_t p1, std::int32_t p2);
    // Brings the slot's cached indexes and coordinates up to date; 0.
    int RefreshTriangle(int t);

    // FindTriangle for one of a run of points that lie near each other (a
    // section line's samples), answering as FindTriangle does. `hint` is the
    // triangle found for the run's last point (-1 at the start) and becomes
    // the one found. X and Y give the corners of the triangle found.
    int FindTriangleAlong(int& hint, double x, double y, double X[3], double Y[3]);
    // The natural and the design height at each of n points that lie near
    // each other, as the plane of the triangle FindTriangle finds through
    // the corners' natural and design heights (1e15 where there is none).
    void NaturalAndDesignHeightsAlong(const double* x, const double* y, std::size_t n,
                                      double* natural, double* design);

private:
    double PlaneAt(int t, double x, double y, double h0, double h1, double h2) const;
    // Whether no other triangle of the hint's buckets comes near slot t, and
    // the point tests cannot count a place well inside t as in another (or
    // outside t); kept per slot while the triangles stay as they are.
    bool StandsAlone(int t);
    std::vector<std::uint8_t> m_alone;  // per slot: 0 not known, 1 alone, 2 not
    std::uint64_t m_aloneGeometry = 0;
    std::uint64_t m_aloneSlots = 0;

    // The triangles a run of points was last found in, kept by slot (a slot
    // shares its place with others), with what a point well inside one
    // needs: its corners, the lines of its sides, its corners' heights, and
    // the triangle found for a point that left it across each side. Current
    // while the triangles, their corners' records and the points' records
    // stay as they were.
    struct AlongTriangle {
        std::int32_t slot = -1;
        std::int32_t next[3] = {-1, -1, -1};
        bool alone = false;
        bool same = false;  // natural and design heights alike, bit for bit
        double X[3], Y[3];
        // Side k runs from corner k to corner k + 1: a place is well inside
        // when each side's turn (its rise times the place's offset, turned to
        // the triangle's winding) is positive and beyond `reach`.
        double dx[3], dy[3], reach[3];
        HeightPlane natural, design;
    };
    static constexpr std::size_t kAlongSize = 4096;
    std::vector<AlongTriangle> m_along;
    std::uint64_t m_alongGeometry = 0, m_alongSlots = 0, m_alongRecords = 0;
    // Makes the kept triangles current for a run of points.
    void StartAlong();
    // The kept triangle the point lies in: the walk from `from` when it
    // provably answers as the bucket search, else the bucket search's own
    // (null when no triangle holds the point).
    const AlongTriangle* WalkTo(const AlongTriangle* from, double x, double y);
    // I: the corners' record indexes when the search gave them.
    const AlongTriangle* KeepAlong(int t, const double X[3], const double Y[3],
                                   const std::int32_t* I);
};
