// The design dialogs' work without their windows: the plane and constrained
// section linear programmes written, solved by lp_solve on the LP run and
// applied, as the dialogs do once Start is pressed. Used by the tests and the
// benchmark of the field grading runs.
#pragma once

#include <string>
#include <vector>

#include "fields/Field.h"
#include "gridlp/ConstrainedGrading.h"
#include "gridlp/PlaneGrading.h"
#include "hydrology/FieldGradingRun.h"
#include "surface/Basetri.h"
#include "tests/support/LpJobBuilder.h"

namespace fieldgradingtest {

class HeadlessLpSolver : public hydrology::IFieldDesignSolver {
public:
    explicit HeadlessLpSolver(CBrantlowDoc& doc) : m_doc(doc) {}

    int solves = 0;

    hydrology::DesignEnd GradeSection(Basetri& model, const hydrology::SectionDesign& d) override
    {
        if (d.type == CField::kPlane) {
            gridlp::CPlaneGrading g(m_doc, model);
            g.m_section = d.section;
            if (d.solution == 1)
                return g.GradeByLeastSquares() ? hydrology::DesignEnd::Graded
                                               : hydrology::DesignEnd::NotGraded;
            return Plane(g);
        }
        gridlp::CConstrainedSectionGrading g(m_doc, model);
        g.m_section = d.section;
        g.m_allWay = d.type == CField::kAllWay;
        g.m_tolerance = d.tolerance;
        return Constrained(g);
    }
    hydrology::DesignEnd GradeHingedPlanes(Basetri& model, const std::vector<int>& sections,
                                           const std::vector<int>& links) override
    {
        gridlp::CPlaneGrading g(m_doc, model);
        g.m_hinged = true;
        g.m_hingedSections = sections;
        g.m_hingeLinks = links;
        g.m_section = sections.front();
        return Plane(g);
    }
    hydrology::DesignEnd GradeHingedSections(Basetri& model, const std::vector<int>& sections,
                                             double tolerance,
                                             hydrology::HingedOutcome& outcome) override
    {
        gridlp::CConstrainedSectionGrading g(m_doc, model);
        g.m_hinged = true;
        g.m_hingedSections = sections;
        g.m_section = sections.front();
        g.m_tolerance = tolerance;
        const hydrology::DesignEnd end = Constrained(g);
        outcome.fineTune = g.m_fineTune;
        outcome.warnings = g.m_warnings;
        return end;
    }
    hydrology::DesignEnd GradeOutlet(int) override { return hydrology::DesignEnd::Graded; }

private:
    hydrology::DesignEnd Plane(gridlp::CPlaneGrading& g)
    {
        std::string text;
        if (!g.WriteModel(text)) return hydrology::DesignEnd::NotGraded;
        return SolveAndApply(g, text);
    }
    hydrology::DesignEnd Constrained(gridlp::CConstrainedSectionGrading& g)
    {
        std::string text;
        std::vector<std::string> lines;
        if (g.WriteModel(text, lines) != gridlp::CConstrainedSectionGrading::Prepared::Written)
            return hydrology::DesignEnd::NotGraded;
        return SolveAndApply(g, text);
    }
    // The model the grading wrote, solved and its solution applied.
    template <class Grading>
    hydrology::DesignEnd SolveAndApply(Grading& g, const std::string& text)
    {
        std::vector<std::string> names;
        std::vector<double> values;
        ++solves;
        if (!lpjob::SolveModelText("field-grading", text, names, values))
            return hydrology::DesignEnd::NotGraded;
        g.ApplySolution(names, values);
        return hydrology::DesignEnd::Graded;
    }
    CBrantlowDoc& m_doc;
};

}  // namespace fieldgradingtest
