// Windows on a Wayland compositor, as the OpenGL window sees them.
//
// A full-screen window is one full-screen toplevel per output, each showing
// its own picture and keeping the session from going idle; a window on the
// screen window (the daemon's -root) is one background surface per output
// (wlroots' layer shell), without input; a top-level window is one toplevel.
// Outputs that come or go while a window shows gain or lose their surface.
// Wayland has no windows of other programs to draw into, so a preview or a
// daemon's -window-id cannot be placed.
//
// The seat's keys, buttons and pointer motion arrive as the same window
// messages as on X11; a size change of the first surface → WM_SIZE, the
// compositor's close request → WM_CLOSE, Invalidate → WM_PAINT when nothing
// else waits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/WindowSystem.h"
#include "platform/wayland/WaylandConnection.h"

namespace emberhall {

class TWaylandWindowSystem : public IWindowSystem, private IMessageSource {
 public:
  // SurfaceGone is told each surface's EGL window before it is destroyed, so
  // that the OpenGL backend drops what it made on it.
  TWaylandWindowSystem(TWaylandConnection& Connection, std::function<void(uintptr_t Drawable)> SurfaceGone);
  ~TWaylandWindowSystem() override;

  HWND CreateWindow(const TWindowParams& Params, TWindowProc Proc) override;
  void DestroyWindow(HWND Wnd) override;
  void Invalidate(HWND Wnd) override;
  bool GetClientSize(HWND Wnd, int& Width, int& Height) override;
  TGLDeviceContext WindowDC(HWND Wnd) override;
  std::vector<TMonitorRect> MonitorRects(HWND Wnd) override;
  // Stands for the background layer of every output.
  HWND ScreenWindow() override { return kBackgroundLayer; }
  bool WindowAlive(HWND Wnd) override;
  IMessageSource& MessageSource() override { return *this; }
  bool PictureSurfaces(HWND Wnd, std::vector<TPictureSurface>& Out) override;
  std::string PlacementProblem(const TWindowParams& Params) override;
  // The scale of the output the window's first surface is on (the first
  // output for 0): the integer scale that output announces.
  double ScaleFactor(HWND Wnd) override;

  static constexpr HWND kBackgroundLayer = 1;

 private:
  bool GetMessage(TMsg& Msg) override;
  void DispatchMessage(const TMsg& Msg) override;
  int FileDescriptor() const override;
  bool GetIdleMessage(TMsg& Msg) override;

  struct TState;
  std::unique_ptr<TState> F;
};

}  // namespace emberhall
