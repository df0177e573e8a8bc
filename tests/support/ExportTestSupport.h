// Shared pieces of the export tests: a job with its surface parts, points,
// strings and surfaces made to order, and files read back.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/SurfaceJobTest.h"

namespace exporttest {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ExportTest : public jobtest::SurfaceJobTest {
protected:
    void Add(std::int32_t number, double x, double y, double h, const std::string& code,
             double design = 1e15)
    {
        m_doc->AddPoint("0", number, x, y, static_cast<float>(h), code, "", 0, 1e15f, 1e15f,
                        static_cast<float>(design), 0, 0, false);
        m_doc->m_points.RebuildIndexes(nullptr);
    }
    CSurfaceParamsList& List() { return *surface::GetSurfaceList(*m_doc); }
    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }
    // A surface of the kind and number whose triangles are stored.
    void AddSurface(int kind, int number, const std::vector<std::array<int, 3>>& triangles,
                    const std::vector<int>& deleted = {})
    {
        // A job starts with natural surface 1 in its list.
        bool listed = false;
        for (int i = 0; i < List().GetCount(); ++i)
            listed = listed || List().PeekAt(i)->GetNumber() == number;
        if (!listed) {
            auto s = std::make_unique<CSurfaceParams>();
            s->Setup(static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(number),
                     m_doc->m_points, false);
            ASSERT_TRUE(List().Add(std::move(s)));
        }
        FormTri& model = Model();
        model.Clear();
        model.SetModelNumber(number);
        model.SetSurfaceKind(kind);
        for (const auto& t : triangles) model.AddTriangle(t[0], t[1], t[2]);
        for (int s : deleted) model.DeleteTriangle(s);
        ASSERT_EQ(model.WriteModel(), 0);
        // Nothing loaded: the next use reads the surface from the job.
        model.Clear();
        model.SetModelNumber(99);
        model.SetSurfaceKind(3);
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
};

}  // namespace exporttest
