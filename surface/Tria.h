// A triangle model that answers height, slope and nearest-triangle questions
// and takes new triangles. Heights come from the point database through the
// corner points; a place outside the model gives 1e15 and the triangle -1.
#pragma once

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
    // the one found; a point well inside it answers without the buckets
    // when no other triangle comes near the hint (heightsKnown is then
    // false: the heights are the corners' own).
    int FindTriangleAlong(int& hint, double x, double y, double X[3], double Y[3], double Z[3],
                          bool& heightsKnown);

private:
    double PlaneAt(int t, double x, double y, double h0, double h1, double h2) const;
    // Whether no other triangle of the hint's buckets comes near slot t, and
    // the point tests cannot count a place well inside t as in another (or
    // outside t); kept per slot while the triangles stay as they are.
    bool StandsAlone(int t);
    std::vector<std::uint8_t> m_alone;  // per slot: 0 not known, 1 alone, 2 not
    std::uint64_t m_aloneGeometry = 0;
    std::uint64_t m_aloneSlots = 0;
};
