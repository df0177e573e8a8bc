// The outlet grading dialog ("Grade Outlet", dialog 1334): it writes the
// outlet's linear programme as soon as it opens, solves it on the LP run of
// the outlet dialogs and, when the solve succeeded, applies the levels and
// closes with OK. After a failed solve it stays open: Resume solves the kept
// model again, Finish drops it, Cancel closes.
#pragma once

#include <memory>

#include "gridlp/ui/LpDesignDialogs.h"
#include "hydrology/OutletGrading.h"

class CBrantlowDoc;

namespace hydrologyui {

class CGradeOutlet : public gridlpui::CLpDesignDialog {
public:
    enum { IDD = 1334 };

    CGradeOutlet(CBrantlowDoc& doc, int outlet, wxWindow* parent);

    // Set by the constructor: Start is pressed as the dialog opens, and the
    // dialog closes with OK once a solution has been applied.
    bool m_autoStart = true;
    bool m_closeWhenDone = true;

    int Outlet() const { return m_outlet; }

protected:
    void Begin() override;
    void Ended(core::LpRunEnd end) override;

private:
    CBrantlowDoc& m_doc;
    int m_outlet;
    hydrology::COutletGrading m_grading;
};

// The plan view's grading of one outlet: the dialog, modally. False when it
// closed with Cancel (the outlet was not graded).
bool GradeOutlet(CBrantlowDoc& doc, int outlet, wxWindow* parent);

}  // namespace hydrologyui
