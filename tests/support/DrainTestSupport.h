// Shared pieces of the drain tests: the stream fixtures the script writes
// (tests/data/drains/make_drain_streams.py), a drain view over ground given
// as functions, and drains made from their nodes.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/BrantlowDoc.h"
#include "drains/Drain.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainView.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"

namespace draintest {

inline constexpr double kPi = 3.14159265358979323846;

inline std::vector<std::uint8_t> Data(const std::string& name)
{
    return jobtest::ReadFileBytes(std::string(BRANTLOW_TEST_DATA) + "/drains/" + name);
}

using Ground = std::function<double(double x, double y)>;

inline double NoGround(double, double)
{
    return drains::kNoValue;
}

// A view whose natural and design surfaces are functions of the position
// (kNoValue where there is no surface), in a job of the given length unit,
// with field links and stop lines as straight segments.
class GroundView : public drains::CDrainView {
public:
    explicit GroundView(Ground natural, Ground design = nullptr, int unit = 0,
                        CBrantlowDoc* doc = nullptr)
        : CDrainView(doc), m_natural(std::move(natural)), m_design(std::move(design)), m_unit(unit)
    {
    }
    int GetLengthUnit() const override { return m_unit; }
    bool SelectNaturalSurface() override
    {
        m_loaded = 0;
        return true;
    }
    bool SelectDesignSurface() override
    {
        if (!m_design) return false;
        m_loaded = 1;
        return true;
    }
    double NaturalHeightAt(double x, double y) override { return m_natural(x, y); }
    double DesignHeightAt(double x, double y) override
    {
        return m_design ? m_design(x, y) : drains::kNoValue;
    }
    void HeightsAt(double x, double y, double& natural, double& design) override
    {
        natural = NaturalHeightAt(x, y);
        design = DesignHeightAt(x, y);
    }
    void HeightsAlong(const double* x, const double* y, std::size_t n, double* natural,
                      double* design) override
    {
        for (std::size_t i = 0; i < n; ++i) HeightsAt(x[i], y[i], natural[i], design[i]);
    }

    struct Segment {
        double x1, y1, x2, y2;
    };
    std::vector<Segment> links, stopLines, banks;

    bool FindFieldLinkCrossing(double x1, double y1, double x2, double y2, double& x,
                               double& y) override
    {
        return Nearest(links, x1, y1, x2, y2, x, y);
    }
    bool FindFieldLinkCrossingCollected(double x1, double y1, double x2, double y2, double& x,
                                        double& y) override
    {
        return Nearest(links, x1, y1, x2, y2, x, y);
    }
    bool FindStopLineCrossing(double x1, double y1, double x2, double y2, double& x,
                              double& y) override
    {
        for (const Segment& s : stopLines)
            if (Cross(s, x1, y1, x2, y2, x, y)) return true;
        return false;
    }
    void CollectBankCrossings(double x1, double y1, double x2, double y2, std::vector<double>& xs,
                              std::vector<double>& ys) override
    {
        for (const Segment& s : banks) {
            double x = 0, y = 0;
            if (Cross(s, x1, y1, x2, y2, x, y)) {
                xs.push_back(x);
                ys.push_back(y);
            }
        }
    }
    int loaded() const { return m_loaded; }

private:
    static bool Cross(const Segment& s, double x1, double y1, double x2, double y2, double& x,
                      double& y)
    {
        const double dx = x2 - x1, dy = y2 - y1, ex = s.x2 - s.x1, ey = s.y2 - s.y1;
        const double d = dx * ey - dy * ex;
        if (d == 0) return false;
        const double t = ((s.x1 - x1) * ey - (s.y1 - y1) * ex) / d;
        const double u = ((s.x1 - x1) * dy - (s.y1 - y1) * dx) / d;
        if (t < 0 || t > 1 || u < 0 || u > 1) return false;
        x = x1 + t * dx;
        y = y1 + t * dy;
        return true;
    }
    static bool Nearest(const std::vector<Segment>& list, double x1, double y1, double x2,
                        double y2, double& x, double& y)
    {
        bool found = false;
        double best = 0;
        for (const Segment& s : list) {
            double cx = 0, cy = 0;
            if (!Cross(s, x1, y1, x2, y2, cx, cy)) continue;
            const double d = (cx - x2) * (cx - x2) + (cy - y2) * (cy - y2);
            if (!found || d < best) {
                found = true;
                best = d;
                x = cx;
                y = cy;
            }
        }
        return found;
    }

    Ground m_natural, m_design;
    int m_unit;
    int m_loaded = -1;
};

// A view whose pixels are world units (y down the screen as the world's y
// runs), over flat ground at 100 unless told, and which records what the
// drain asks of the window.
class PixelView : public GroundView {
public:
    explicit PixelView(Ground natural = [](double, double) { return 100.0; })
        : GroundView(std::move(natural))
    {
        planview::ViewConversion c;
        c.transform = Matrix3x2D::Identity();
        SetConversion(c);
    }
    void SetStatusPane(int pane, const std::string& text) override
    {
        panes.push_back(std::to_string(pane) + ":" + text);
    }
    void SetDragMode(int mode) override { dragMode = mode; }
    void SetCurrentDrainStation(int station) override { currentStation = station; }
    void Invalidate(bool erase) override { invalidated += erase ? 10 : 1; }
    bool EditCoordinates(double& x, double& y) override
    {
        if (!accept) return false;
        x = 123, y = 456;
        return true;
    }
    std::vector<std::string> panes;
    int dragMode = -1, currentStation = -1, invalidated = 0;
    bool accept = true;
};

inline std::unique_ptr<drains::CDrain> MakeDrain(std::vector<double> x, std::vector<double> y,
                                                 const std::string& name = "d1")
{
    auto d = std::make_unique<drains::CDrain>();
    d->m_Name = name;
    d->m_NodeX = std::move(x);
    d->m_NodeY = std::move(y);
    d->m_NodeSelected.assign(d->m_NodeX.size(), 0);
    return d;
}

// The test's job opened in m_doc with the surface and drain parts, and a
// field of survey points on two planes (natural and design heights) with
// their surfaces formed.
class DrainJobTest : public jobtest::DocTest {
protected:
    static double Natural(double x, double y) { return 100.0 + 0.01 * x - 0.02 * y; }
    static double Design(double x, double y) { return 99.5 + 0.01 * x - 0.02 * y; }

    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        drains::RegisterDrainJobPart();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        m_prompt->Clear();
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }

    // (n + 1)^2 points from (x0, y0) at the spacing, numbered from 1, a little
    // off the lattice so that the triangulation has no ties; their surfaces.
    void Field(double x0, double y0, int n, double step)
    {
        int number = 1;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const double x = x0 + i * step + 0.01 * ((i * 7 + j * 3) % 5),
                             y = y0 + j * step + 0.01 * ((i * 3 + j * 11) % 7);
                m_doc->AddPoint("0", number++, x, y, static_cast<float>(Natural(x, y)), "ns", "", 0,
                                1e15f, 1e15f, static_cast<float>(Design(x, y)), 0, 0, false);
            }
        m_doc->m_points.RebuildIndexes();
        CSurfaceForming(*m_doc).OnAutocreateSurfaces();
    }

    // A survey shot in step with a drain's stations: an old V ditch 6 wide
    // and 0.5 deep up x = 0 from y = 0 to 200 in ground falling 0.1 % along
    // it (and rising 0.1 % to the east). The ditch's bottom is shot every 10,
    // where the stations of a drain along it fall (points 1 to 21), its banks
    // (x = -3 and 3) every 2.5 and the field beside it every 5 out to 25, so
    // that between the bottom shots the triangulation bridges the ditch from
    // bank to bank. Only natural heights; the surfaces formed.
    static double DitchGround(double x, double y)
    {
        const double plane = 100.0 - 0.001 * y + 0.001 * x;
        return std::fabs(x) < 3 ? plane - 0.5 * (1 - std::fabs(x) / 3) : plane;
    }
    void DitchSurvey()
    {
        int number = 1;
        auto shot = [&](double x, double y) {
            m_doc->AddPoint("0", number++, x, y, static_cast<float>(DitchGround(x, y)), "", "", 0,
                            1e15f, 1e15f, 1e15f, 0, 0, false);
        };
        for (int k = 0; k <= 20; ++k) shot(0, 10.0 * k);
        for (int k = -4; k <= 84; ++k)
            for (double x : {-3.0, 3.0}) shot(x, 2.5 * k);
        for (int k = -2; k <= 42; ++k)
            for (double x : {-25.0, -20.0, -15.0, -10.0, -6.0, 6.0, 10.0, 15.0, 20.0, 25.0})
                shot(x + 0.01 * (k % 3), 5.0 * k + 0.013 * (k % 2));
        m_doc->m_points.RebuildIndexes();
        CSurfaceForming(*m_doc).OnAutocreateSurfaces();
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
};

}  // namespace draintest
