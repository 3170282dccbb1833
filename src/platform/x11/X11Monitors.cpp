/*
 * Finds the parts of a window that lie on each monitor. ScreenRect reads the window's size and
 * moves its origin into root coordinates under an error trap. X11Monitors asks RandR 1.5 for the
 * monitor rectangles of that root, and MonitorPartsOfWindow joins the two. A failed query or a
 * server older than 1.5 gives an empty list.
 */
#include "platform/x11/X11Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/MonitorParts.h"
#include "platform/glx/GLXPlatform.h"
#include "platform/x11/X11ErrorTrap.h"

namespace emberhall {

namespace {

// Monitors are RandR 1.5's.
bool HasMonitors(Display* d) {
  int event = 0, error = 0, major = 0, minor = 0;
  // Both queries must succeed, and the version must be at least 1.5: for example 1.4 fails, while
  // 1.5 and 2.0 pass.
  return XRRQueryExtension(d, &event, &error) && XRRQueryVersion(d, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 5));
}

// The window's rectangle on the screen, and its root.
bool ScreenRect(Display* d, Window w, TMonitorRect& Rect, Window& Root) {
  TX11ErrorTrap trap(d);  // the window may be another program's, and gone
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || !trap.Sync()) return false;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child) || !trap.Sync()) return false;
  Rect = {x, y, a.width, a.height};
  Root = a.root;
  return true;
}

}  // namespace

std::vector<TMonitorRect> X11Monitors(Display* D, unsigned long Root) {
  if (!D || !Root || !HasMonitors(D)) return {};
  int count = 0;
  // True asks for active monitors only; count is set by the call and bounds the loop below.
  XRRMonitorInfo* info = XRRGetMonitors(D, Root, True, &count);
  std::vector<TMonitorRect> monitors;
  for (int i = 0; info && i < count; ++i) monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height});
  if (info) XRRFreeMonitors(info);
  return monitors;
}

std::vector<TMonitorRect> X11MonitorRects(unsigned long Window) {
  Display* d = GLXDisplay();
  if (!d || !Window) return {};
  TMonitorRect window;
  ::Window root = 0;
  if (!ScreenRect(d, Window, window, root)) return {};
  return MonitorPartsOfWindow(X11Monitors(d, root), window);
}

}  // namespace emberhall
