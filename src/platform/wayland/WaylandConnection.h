// A connection to a Wayland compositor with the globals the program uses
// (the outputs followed as they come and go),
// and the top-level surfaces OpenGL draws into (xdg-shell), each with the
// wl_egl_window that EGL makes its surface on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Messages.h"
#include "platform/wayland/WaylandOutputs.h"

struct wl_display;
struct wl_surface;
struct wl_callback;
struct wl_egl_window;

namespace emberhall {

class TWaylandConnection {
 public:
  // Connects to the compositor named by Name (a socket name or an absolute
  // path; empty: $WAYLAND_DISPLAY) and binds the compositor and xdg-shell.
  // Connected() says whether that worked; Why() says why not.
  explicit TWaylandConnection(const std::string& Name = "");
  ~TWaylandConnection();
  TWaylandConnection(const TWaylandConnection&) = delete;
  TWaylandConnection& operator=(const TWaylandConnection&) = delete;

  bool Connected() const;
  const std::string& Why() const;
  wl_display* Display() const;
  // Sends what is queued and handles what has arrived, without waiting.
  // False when the connection is lost.
  bool Dispatch();
  // Waits until the compositor has handled everything sent so far; false
  // when it does not answer within kAnswerMilliseconds or the connection is lost.
  bool Roundtrip();
  static constexpr int kAnswerMilliseconds = 2000;
  // The compositor went away (or broke the protocol): nothing more can be shown.
  bool Lost() const;
  // The next key, button or pointer message for one of the toplevels (its
  // hwnd is the toplevel's Id); false when none waits.
  bool NextMessage(TMsg& Message);

  // The outputs as the compositor has announced them so far.
  const TWaylandOutputs& Outputs() const;
  // The compositor offers wlroots' layer shell (GNOME does not).
  bool HasLayerShell() const;

  struct TGlobals;
  TGlobals& Globals();

 private:
  bool DispatchOnce();
  std::unique_ptr<TGlobals> F;
};

// Whether a surface is worth drawing now: the compositor answers each frame
// it shows with the callback asked with it. A surface it does not show
// (another workspace, an output switched off), or a compositor that stops,
// gets no frame before that answer, so its buffers never run out and a swap
// never waits for one.
class TFrameCallback {
 public:
  TFrameCallback() = default;
  ~TFrameCallback();
  TFrameCallback(const TFrameCallback&) = delete;
  TFrameCallback& operator=(const TFrameCallback&) = delete;
  bool Due() const { return !FPending; }
  // Before a frame is drawn: asks for the callback of its commit.
  void Request(wl_surface* Surface);

 private:
  static void Done(void* Data, wl_callback* Callback, uint32_t Time);
  wl_callback* FPending = nullptr;
};

// A top-level window (xdg_toplevel) with its EGL window. Made at the given
// size, or full screen on an output (OutputId 0: where the compositor
// chooses); the compositor's configure decides the final size, which the
// EGL window follows.
class TWaylandToplevel {
 public:
  TWaylandToplevel(TWaylandConnection& Connection, const std::string& Title, int Width, int Height,
                   bool FullScreen, uint32_t OutputId = 0);
  ~TWaylandToplevel();
  TWaylandToplevel(const TWaylandToplevel&) = delete;
  TWaylandToplevel& operator=(const TWaylandToplevel&) = delete;

  // The first configure has come and the EGL window exists.
  bool Ready() const;
  // What the connection's messages name this window by.
  HWND Id() const;
  // Keeps the session from going idle while the window is visible; false
  // when the compositor offers no idle inhibitor.
  bool InhibitIdle();
  wl_egl_window* EGLWindow() const;
  // The size of the picture in pixels: the compositor's size times the scale.
  int Width() const;
  int Height() const;
  // The buffer scale: the largest scale of the outputs the window is on, so
  // that the picture is sharp on a HiDPI output.
  int Scale() const;
  // The compositor asked the window to close.
  bool CloseRequested() const;
  // Takes up a change of its outputs' scales.
  void FollowScale();
  // The compositor wants the next frame (see TFrameCallback); RequestFrame
  // asks for the callback of the frame about to be committed.
  bool FrameDue() const;
  void RequestFrame();

  struct TState;

 private:
  std::unique_ptr<TState> F;
};

// A surface on the background layer of one output (wlroots' layer shell):
// the whole output, under every window, without input. What a live
// wallpaper and a locker's background draw into.
class TWaylandBackground {
 public:
  TWaylandBackground(TWaylandConnection& Connection, uint32_t OutputId);
  ~TWaylandBackground();
  TWaylandBackground(const TWaylandBackground&) = delete;
  TWaylandBackground& operator=(const TWaylandBackground&) = delete;

  // Configured, with its EGL window; false without a layer shell or output.
  bool Ready() const;
  wl_egl_window* EGLWindow() const;
  // The size in pixels: the output's size times its scale.
  int Width() const;
  int Height() const;
  // The compositor took the surface away (its output went).
  bool Closed() const;
  // Takes up a change of its output's scale.
  void FollowScale();
  bool FrameDue() const;
  void RequestFrame();

  struct TState;

 private:
  std::unique_ptr<TState> F;
};

}  // namespace emberhall
