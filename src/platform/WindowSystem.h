// The window system as the OpenGL window sees it: windows of the three
// placements that receive the Windows messages their logic is written for,
// the device context OpenGL draws to, the message source the application
// loop drains, and whether a foreign window still exists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/GLPlatform.h"
#include "platform/Messages.h"

namespace emberhall {

enum class TWindowPlacement {
  Child,        // fills a parent control's window (the dialog's preview panel)
  FullScreen,   // top-most, covering the screen, keyboard and pointer held while shown
  ForeignChild, // inside another program's window, following its size
  TopLevel      // an ordinary window of the given size (no parent at all)
};

struct TWindowParams {
  TWindowPlacement Placement = TWindowPlacement::Child;
  HWND Parent = 0;             // the parent's window (Child, ForeignChild)
  int X = 0, Y = 0, Width = 640, Height = 480;
  unsigned long VisualID = 0;  // the pixel format's visual; 0: the screen's default
  uint32_t Background = 0;     // red in the low byte, blue in the third
  // Keyboard, buttons and pointer motion are left to the parent (a screensaver
  // daemon's window decides on input itself); only size and closing arrive.
  bool IgnoreInput = false;
  // The caption of a top-level window, for the window manager and task lists.
  std::string Title = {};
};

// A monitor's part of a window, in the window's pixels, origin at the top left.
struct TMonitorRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const TMonitorRect&) const = default;
};

// A surface of its own for one picture of a window (Wayland: one surface
// per output), with its size in pixels.
struct TPictureSurface {
  TGLDeviceContext DC;
  int Width = 0, Height = 0;
  int Picture = 0;  // which of the window's pictures (monitors) it shows
};

using TWindowProc = std::function<void(HWND Wnd, TMessage& Message)>;

class IWindowSystem {
 public:
  virtual ~IWindowSystem() = default;
  // Creates, sends WM_CREATE, then shows the window. Returns 0 when no
  // display can be reached or the parent is gone.
  virtual HWND CreateWindow(const TWindowParams& Params, TWindowProc Proc) = 0;
  // Sends WM_DESTROY and destroys the window.
  virtual void DestroyWindow(HWND Wnd) = 0;
  // Asks for a WM_PAINT, delivered when nothing else waits.
  virtual void Invalidate(HWND Wnd) = 0;
  virtual bool GetClientSize(HWND Wnd, int& Width, int& Height) = 0;
  // The device context OpenGL draws to in the window.
  virtual TGLDeviceContext WindowDC(HWND Wnd) = 0;
  // The parts of the window that lie on different monitors, one per monitor
  // the window overlaps; empty when the system reports no monitors.
  virtual std::vector<TMonitorRect> MonitorRects(HWND Wnd) = 0;
  // The window that is the whole screen (X: the root window).
  virtual HWND ScreenWindow() = 0;
  // Whether a window of any program still exists.
  virtual bool WindowAlive(HWND Wnd) = 0;
  // The source of these windows' messages; the application loop drains it.
  virtual IMessageSource& MessageSource() = 0;
  // For a window that shows each picture on a surface of its own: fills Out
  // with the surfaces the system wants a new frame of now (asking for the
  // frame after the one about to be swapped) and returns true. False, with
  // Out empty, for a window that is one surface.
  virtual bool PictureSurfaces(HWND, std::vector<TPictureSurface>& Out) {
    Out.clear();
    return false;
  }
  // Why a window of these parameters cannot exist on this system (empty:
  // it can), in words for the user.
  virtual std::string PlacementProblem(const TWindowParams&) { return {}; }
  // The factor the desktop asks texts drawn in the window (or on the
  // screen, for 0) to be enlarged by: 1.0 at 96 dots per inch, 2.0 at 192.
  virtual double ScaleFactor(HWND) { return 1.0; }
};

}  // namespace emberhall
