// The monitors XRandR reports, as the parts of a window they show.
#pragma once

#include <vector>

#include "platform/WindowSystem.h"

typedef struct _XDisplay Display;

namespace emberhall {

// The parts of the window (any client's) on different monitors, in the
// window's pixels; empty when the server reports no monitors (RandR before
// 1.5) or the window is gone.
std::vector<TMonitorRect> X11MonitorRects(unsigned long Window);
// The monitors of the screen of that root window, on the given connection;
// empty without RandR 1.5.
std::vector<TMonitorRect> X11Monitors(Display* D, unsigned long Root);

}  // namespace emberhall
