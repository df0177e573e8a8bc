// A job for the grading engine tests: points on a regular grid whose natural
// and design heights come from given functions, the grid's own triangles in
// a model (two per cell, split along the rising diagonal), and a field.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fields/Field.h"
#include "fields/SectionGrading.h"
#include "platform/Progress.h"
#include "platform/Settings.h"
#include "surface/FormTri.h"
#include "tests/support/FieldTestSupport.h"
#include "tests/support/SurfaceTestJob.h"

namespace gradingtest {

using Height = std::function<double(double x, double y)>;

// A progress whose token is cancelled at the n-th text shown (0: never).
class CancelAt : public platform::RecordingProgress {
public:
    explicit CancelAt(int n) : m_n(n) {}
    void SetText(const std::string& text) override
    {
        platform::RecordingProgress::SetText(text);
        if (++m_seen == m_n) Token().Cancel();
    }
    int Seen() const { return m_seen; }

private:
    int m_n;
    int m_seen = 0;
};

class GradingTest : public SurfaceTestJob {
protected:
    void SetUp() override
    {
        SurfaceTestJob::SetUp();
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
        Bind(m_model);
    }
    void TearDown() override
    {
        platform::SetCurrentProgress(nullptr);
        platform::SetCurrentSettings(nullptr);
        SurfaceTestJob::TearDown();
    }

    // Points (x0 + i step, y0 + j step) for i <= nx, j <= ny, numbered from
    // `first` row by row, and their triangles in the model.
    void Grid(double x0, double y0, int nx, int ny, double step, const Height& natural,
              const Height& design, int first = 1)
    {
        auto number = [&](int i, int j) { return first + j * (nx + 1) + i; };
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                const double x = x0 + i * step, y = y0 + j * step;
                Add(number(i, j), x, y, static_cast<float>(natural(x, y)),
                    design ? static_cast<float>(design(x, y)) : 1e15f);
            }
        Index();
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                m_model.AddTriangle(number(i, j), number(i + 1, j), number(i + 1, j + 1));
                m_model.AddTriangle(number(i, j), number(i + 1, j + 1), number(i, j + 1));
            }
    }

    fields::GradingJob Job()
    {
        fields::GradingJob job;
        job.points = &m_points;
        job.attributes = &m_attributes;
        job.layers = &m_layers;
        job.field = &m_field;
        job.model = &m_model;
        return job;
    }

    int Rect(double x0, double y0, double x1, double y1)
    {
        return fieldtest::AddRectangle(m_field, x0, y0, x1, y1);
    }

    platform::ScriptedPrompt& Prompt() { return *m_prompt.Scripted(); }

    double Design(int number) { return m_points.GetDesignHeight(m_points.FindPoint(number)); }

    CField m_field;
    FormTri m_model;
    std::shared_ptr<platform::MemorySettings> m_settings;
};

}  // namespace gradingtest
