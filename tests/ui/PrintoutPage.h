// A plan printout's first page drawn as the print preview draws it: on a
// white memory page of 210 x 297 mm at 100 dpi.
#pragma once

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dcmemory.h>

#include "planview/ui/PlanPrintout.h"

namespace uitest {

inline constexpr int kA4PageWidth = 827, kA4PageHeight = 1169;  // pixels

// Draws page 1 of the printout on `page` (made anew, kA4PageWidth x
// kA4PageHeight); fails with the printout's error when it drew nothing.
inline ::testing::AssertionResult PrintFirstPageOnA4(planviewui::CPlanPrintout& printout,
                                                     wxBitmap& page)
{
    page = wxBitmap(kA4PageWidth, kA4PageHeight, 24);
    bool printed = false;
    {
        wxMemoryDC dc(page);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        printout.SetDC(&dc);
        printout.SetPageSizePixels(kA4PageWidth, kA4PageHeight);
        printout.SetPageSizeMM(210, 297);
        printout.SetPPIPrinter(100, 100);
        printout.SetPPIScreen(100, 100);
        printout.SetPaperRectPixels(wxRect(0, 0, kA4PageWidth, kA4PageHeight));
        printed = printout.OnPrintPage(1);
        printout.SetDC(nullptr);
    }
    if (!printed) return ::testing::AssertionFailure() << printout.GetError();
    return ::testing::AssertionSuccess();
}

}  // namespace uitest
