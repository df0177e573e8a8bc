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
#include "tests/fields/FieldTestSupport.h"
#include "tests/surface/SurfaceTestJob.h"

namespace gradingtest {

using Height = std::function<double(double x, double y)>;

// A progress whose token is cancelled at the n-th text shown (0: never).
class CancelAt : public platform::RecordingProgress {
public:
    explicit CancelAt(int n) : n_(n) {}
    void SetText(const std::string& text) override
    {
        platform::RecordingProgress::SetText(text);
        if (++seen_ == n_) Token().Cancel();
    }
    int Seen() const { return seen_; }

private:
    int n_;
    int seen_ = 0;
};

class GradingTest : public SurfaceTestJob {
protected:
    void SetUp() override
    {
        SurfaceTestJob::SetUp();
        settings_ = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(settings_);
        Bind(model_);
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
                model_.AddTriangle(number(i, j), number(i + 1, j), number(i + 1, j + 1));
                model_.AddTriangle(number(i, j), number(i + 1, j + 1), number(i, j + 1));
            }
    }

    fields::GradingJob Job()
    {
        fields::GradingJob job;
        job.points = &points_;
        job.attributes = &attributes_;
        job.layers = &layers_;
        job.field = &field_;
        job.model = &model_;
        return job;
    }

    int Rect(double x0, double y0, double x1, double y1)
    {
        return fieldtest::AddRectangle(field_, x0, y0, x1, y1);
    }

    platform::ScriptedPrompt& Prompt() { return *prompt_.Scripted(); }

    double Design(int number) { return points_.GetDesignHeight(points_.FindPoint(number)); }

    CField field_;
    FormTri model_;
    std::shared_ptr<platform::MemorySettings> settings_;
};

}  // namespace gradingtest
