// A job document with the surface, field and hydrology parts registered, and
// (HydrologyJobTest) helpers that lay tilted planes of points with natural
// and design heights and form their surfaces.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>

#include "core/AttributeTable.h"
#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "fields/FieldJobPart.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/AllwayStop.h"
#include "hydrology/HydrologyJobParts.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/FieldJobTest.h"

namespace hydrotest {

// Marks the records as points that merging the named drain added (its marks
// in "NonContourable", 1 on the design surface, and its name in
// "DrainProps"); the drain joins the job's drains when none has its name.
inline void MarkMergedDrainPoints(CBrantlowDoc& doc, const std::string& drain,
                                  const std::vector<std::int32_t>& records, int mark = 1)
{
    drains::CDrains& list = *drains::GetDrains(doc);
    std::vector<std::string> names;
    list.GetNames(names);
    if (std::find(names.begin(), names.end(), drain) == names.end()) {
        auto d = std::make_unique<drains::CDrain>();
        d->m_Name = drain;
        list.Add(std::move(d));
    }
    CAttributeTable& a = doc.m_attributes;
    int marks = a.FindColumn("NonContourable"), props = a.FindColumn("DrainProps");
    if (marks < 0) marks = a.AddColumn("NonContourable", CAttributeTable::kInteger);
    if (props < 0) props = a.AddColumn("DrainProps", CAttributeTable::kText);
    if (a.GetRowCount() < doc.m_points.GetCount())
        a.AddRows(doc.m_points.GetCount() - a.GetRowCount());
    for (std::int32_t r : records) {
        a.SetInt(r, marks, mark);
        a.SetCellText(r, props, drain);
    }
}

// The job of the test opened in m_doc with the surface, field and hydrology
// parts registered.
class HydrologyDocTest : public fieldtest::FieldJobTest {
protected:
    void RegisterParts() override
    {
        FieldJobTest::RegisterParts();
        drains::RegisterDrainJobPart();
        hydrology::RegisterHydrologyJobParts();
    }
};

class HydrologyJobTest : public HydrologyDocTest {
protected:
    // Natural and design planes the tests lay out.
    static double Natural(double x, double y) { return 100.0 + 0.01 * x - 0.02 * y; }
    static double Design(double x, double y) { return 99.0 + 0.005 * x + 0.01 * y; }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HydrologyDocTest::SetUp());
        Outlets().reformSurfaces = [this](CBrantlowDoc&) { ++m_reforms; };
    }
    void TearDown() override
    {
        m_models.clear();
        HydrologyDocTest::TearDown();
    }

    CAllwayOutletList& Outlets() { return *hydrology::GetOutlets(*m_doc); }
    CAllwayStopList& Stops() { return *hydrology::GetStops(*m_doc); }

    // A square of (n + 1)^2 survey points from (x0, y0) at the spacing, with
    // both planes' heights, numbered from 1.
    void Plane(double x0, double y0, int n, double step)
    {
        int number = 1;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const double x = x0 + i * step, y = y0 + j * step;
                m_doc->AddPoint("0", number++, x, y, static_cast<float>(Natural(x, y)), "ns", "", 0,
                                0.0f, 0.0f, static_cast<float>(Design(x, y)), 0, 0, false);
            }
        m_doc->m_points.RebuildIndexes();
        m_n = n;
    }

    // A model over the plane's points, two triangles a cell.
    FormTri& Model(int kind)
    {
        auto model = std::make_unique<FormTri>();
        model->SetPointDatabase(&m_doc->m_points);
        model->SetSurfaceKind(kind);
        auto num = [&](int i, int j) { return 1 + i * (m_n + 1) + j; };
        auto tri = [&](int a, int b, int c) {
            model->AppendTriangle(a, b, c, m_doc->m_points.FindPoint(a),
                                  m_doc->m_points.FindPoint(b), m_doc->m_points.FindPoint(c));
        };
        for (int i = 0; i < m_n; ++i)
            for (int j = 0; j < m_n; ++j) {
                tri(num(i, j), num(i + 1, j), num(i + 1, j + 1));
                tri(num(i, j), num(i + 1, j + 1), num(i, j + 1));
            }
        m_models.push_back(std::move(model));
        return *m_models.back();
    }

    // The job's natural and design surfaces formed from its points.
    void FormSurfaces()
    {
        // A surface of a kind the job lacks is made by the first call.
        CSurfaceServices services(*m_doc);
        if (services.FormNaturalSurface() < 0) services.FormNaturalSurface();
        if (services.FormDesignSurface() < 0) services.FormDesignSurface();
        ASSERT_TRUE(services.LoadNaturalSurface());
        ASSERT_TRUE(services.LoadDesignSurface());
    }

    std::vector<std::unique_ptr<FormTri>> m_models;
    int m_n = 0;
    int m_reforms = 0;
};

}  // namespace hydrotest
