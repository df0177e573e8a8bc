// The plan benchmarks' job: side x side points one unit apart (each jittered
// by up to 0.3), numbered row by row from 1, the two triangles of every cell
// in the working model, in a job document in a scratch folder of its own.
#pragma once

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "bench/BenchSupport.h"
#include "document/BrantlowDoc.h"
#include "planview/PlanLayers.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace benchsupport {

struct LatticePoint {
    const char* code;
    float designHeight;  // 1e15 for none
};

class LatticeDoc {
public:
    // pointOf gives the code and design height of point number n.
    LatticeDoc(int side, const std::function<LatticePoint(int n)>& pointOf)
    {
        m_folder = MakeScratchFolder();
        if (m_folder.empty()) return;
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
        surface::RegisterSurfaceJobParts();
        planview::RegisterStandardLayers();
        m_doc = std::make_unique<CBrantlowDoc>();
        if (!m_doc->OnOpenDocument(m_folder + "job.qrvdat")) {
            m_doc.reset();
            return;
        }
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> jitter(-0.3, 0.3);
        int n = 1;
        for (int row = 0; row < side; ++row)
            for (int col = 0; col < side; ++col, ++n) {
                const LatticePoint p = pointOf(n);
                m_doc->m_points.AddPoint("0", n, col + jitter(rng), row + jitter(rng),
                                         static_cast<float>(100.0 + 0.001 * col), p.code, "", 0,
                                         1e15f, 1e15f, p.designHeight, 0, false);
            }
        m_doc->m_points.RebuildIndexes();
        FormTri* model = surface::GetWorkingModel(*m_doc);
        model->SetModelNumber(1);
        for (int row = 0; row + 1 < side; ++row)
            for (int col = 0; col + 1 < side; ++col) {
                const int a = row * side + col;  // record index; number a + 1
                model->AppendTriangle(a + 1, a + 2, a + 1 + side, a, a + 1, a + side);
                model->AppendTriangle(a + 2, a + 2 + side, a + 1 + side, a + 1, a + 1 + side,
                                      a + side);
            }
    }
    // Closes the job (after the caller has let go of its caches) and removes it.
    void Close()
    {
        if (m_doc) m_doc->OnCloseDocument();
        m_doc.reset();
        RemoveScratchFolder(m_folder);
        m_folder.clear();
    }
    ~LatticeDoc() { Close(); }
    LatticeDoc(const LatticeDoc&) = delete;
    LatticeDoc& operator=(const LatticeDoc&) = delete;

    CBrantlowDoc* Doc() const { return m_doc.get(); }

private:
    std::string m_folder;
    std::unique_ptr<CBrantlowDoc> m_doc;
};

}  // namespace benchsupport
