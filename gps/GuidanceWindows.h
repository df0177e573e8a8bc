// The guidance windows a plan view keeps open and feeds with every fix: the
// cut/fill readout, the stake-out line dialog and the height/depth readout
// (gps/HeightOutput.h). Each window registers itself under the plan view
// that owns it, as the framework's view object, while it is open; the fix
// handling asks with the same pointer. Everything here is for the
// user-interface thread.
#pragma once

#include <map>

namespace gps {

// "Cut/Fill": the fix height minus the design height (1e15: not known, off
// the design surface); Blank: no position, nothing is shown.
class ICutFillReadout {
public:
    virtual ~ICutFillReadout() = default;
    virtual void SetValue(double cutFill) = 0;
    virtual void Blank() = 0;
};

// "GPS Stakeout": the position after the local correction; Blank: no
// position, the outputs are empty.
class IStakeOutWindow {
public:
    virtual ~IStakeOutWindow() = default;
    virtual void UpdatePosition(double east, double north) = 0;
    virtual void Blank() = 0;
};

// One kind of window, at most one per view.
template <class Window>
class CViewWindows {
public:
    static void Set(const void* view, Window* window)
    {
        if (window)
            Map()[view] = window;
        else
            Map().erase(view);
    }
    static Window* Of(const void* view)
    {
        auto it = Map().find(view);
        return it == Map().end() ? nullptr : it->second;
    }

private:
    static std::map<const void*, Window*>& Map()
    {
        static std::map<const void*, Window*> windows;
        return windows;
    }
};

using CutFillReadouts = CViewWindows<ICutFillReadout>;
using StakeOutWindows = CViewWindows<IStakeOutWindow>;

}  // namespace gps
