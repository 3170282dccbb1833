/*
 * Keeps a table of the program's Wayland windows, each backed by one or more surfaces: a single
 * toplevel of its own, or one toplevel or layer-shell background per output. GetMessage drives the
 * table on every pass of the message loop. It dispatches the connection, lets FollowOutputs add
 * and drop per-output surfaces, and queues WM_SIZE and WM_CLOSE in Posted. Only when nothing is
 * queued does it pass on input from the connection, and GetIdleMessage turns Invalid flags into
 * WM_PAINT. SurfaceGone hears of every EGL window before its surface is destroyed, so the OpenGL
 * side can let go of it first.
 */
#include "platform/wayland/WaylandWindows.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <climits>
#include <cstdint>
#include <deque>
#include <map>

#include "platform/DesktopScale.h"

namespace emberhall {

namespace {

// One surface of a window: a toplevel, or a background on the layer shell.
struct TSurface {
  // Also picks the surface's kind and how it is matched against outputs: MakeSurface passes 0 only
  // for a window that is not per output.
  uint32_t Output = 0;  // the output it covers; 0: a window of its own
  std::unique_ptr<TWaylandToplevel> Toplevel;
  std::unique_ptr<TWaylandBackground> Background;

  // MakeSurface sets exactly one of Toplevel and Background, so each of these methods uses
  // Background whenever Toplevel is null.
  bool Ready() const { return Toplevel ? Toplevel->Ready() : Background->Ready(); }
  uintptr_t Drawable() const {
    return reinterpret_cast<uintptr_t>(Toplevel ? Toplevel->EGLWindow() : Background->EGLWindow());
  }
  int Width() const { return Toplevel ? Toplevel->Width() : Background->Width(); }
  int Height() const { return Toplevel ? Toplevel->Height() : Background->Height(); }
  bool FrameDue() const { return Toplevel ? Toplevel->FrameDue() : Background->FrameDue(); }
  void RequestFrame() { Toplevel ? Toplevel->RequestFrame() : Background->RequestFrame(); }
  void FollowScale() { Toplevel ? Toplevel->FollowScale() : Background->FollowScale(); }
  // The compositor took a background away (its output went).
  bool Closed() const { return Background && Background->Closed(); }
};

struct TWindow {
  TWindowParams Params;
  TWindowProc Proc;
  std::vector<std::unique_ptr<TSurface>> Surfaces;
  // Starts at UINT32_MAX, so the first FollowOutputs pass normally sees a new generation and
  // builds the per-output surfaces.
  uint32_t OutputsSeen = UINT32_MAX;  // the outputs' generation the surfaces follow
  int Width = 0, Height = 0;  // as last reported
  // Set when the window needs a repaint; GetIdleMessage clears it and hands out one WM_PAINT.
  bool Invalid = false;
  bool CloseSent = false;

  // PlacementProblem refuses a ForeignChild whose parent is not kBackgroundLayer, so any
  // ForeignChild window that exists is on the background layer.
  bool OnBackground() const { return Params.Placement == TWindowPlacement::ForeignChild; }
  // A surface on every output, rather than one of its own.
  bool PerOutput() const { return OnBackground() || Params.Placement == TWindowPlacement::FullScreen; }
  // The surface whose size and drawable stand for the whole window; null while no surface is
  // ready.
  const TSurface* First() const {
    for (const auto& s : Surfaces)
      if (s->Ready()) return s.get();
    return nullptr;
  }
};

}  // namespace

struct TWaylandWindowSystem::TState {
  TWaylandConnection& Connection;
  std::function<void(uintptr_t)> SurfaceGone;
  std::map<HWND, TWindow> Windows;
  // Starts above 0, which means failure, and above kBackgroundLayer (1), so a window's id never
  // matches either.
  HWND NextId = 0x100;
  std::deque<TMsg> Posted;  // size changes and close requests, before input
  bool LostReported = false;

  TState(TWaylandConnection& C, std::function<void(uintptr_t)> Gone) : Connection(C), SurfaceGone(std::move(Gone)) {}

  // Output 0 gives a toplevel of its own; full-screen toplevels also keep the session from going
  // idle while they exist.
  std::unique_ptr<TSurface> MakeSurface(const TWindow& W, uint32_t Output) {
    auto s = std::make_unique<TSurface>();
    s->Output = Output;
    const TWindowParams& p = W.Params;
    if (W.OnBackground()) {
      s->Background = std::make_unique<TWaylandBackground>(Connection, Output);
    } else {
      const bool fullScreen = p.Placement == TWindowPlacement::FullScreen;
      s->Toplevel = std::make_unique<TWaylandToplevel>(Connection, p.Title, p.Width, p.Height, fullScreen, Output);
      if (fullScreen) s->Toplevel->InhibitIdle();
    }
    return s;
  }

  // Only tells the backend; the surface itself goes when its unique_ptr is erased or the window is
  // destroyed.
  void DropSurface(TSurface& S) {
    if (SurfaceGone && S.Drawable()) SurfaceGone(S.Drawable());
  }

  // Gives each output its surface and takes those of outputs gone; every
  // surface takes up a change of scale.
  void FollowOutputs(TWindow& W) {
    // FollowScale runs on every surface whenever the generation has moved, even for windows with a
    // single surface.
    const TWaylandOutputs& outputs = Connection.Outputs();
    const bool changed = W.OutputsSeen != outputs.Generation();
    if (changed)
      for (auto& s : W.Surfaces) s->FollowScale();
    if (!W.PerOutput()) {
      W.OutputsSeen = outputs.Generation();
      return;
    }
    auto& list = W.Surfaces;
    const bool closed = std::any_of(list.begin(), list.end(), [](const auto& s) { return s->Closed(); });
    if (!changed && !closed) return;  // the usual pass: nothing to look at
    const std::vector<TWaylandOutput> now = outputs.Complete();
    const auto present = [&](uint32_t Output) {
      return std::any_of(now.begin(), now.end(), [&](const TWaylandOutput& o) { return o.Id == Output; });
    };
    // Example: two outputs, one unplugged. The generation moves, that output's surface is dropped,
    // and the count goes from 2 to 1, so the window is repainted. A closed background whose output
    // remains is dropped here but only comes back at the next generation change.
    const size_t before = list.size();
    for (auto it = list.begin(); it != list.end();) {
      if ((*it)->Closed() || !present((*it)->Output)) {
        DropSurface(**it);
        it = list.erase(it);
      } else {
        ++it;
      }
    }
    if (changed) {
      W.OutputsSeen = outputs.Generation();
      for (const TWaylandOutput& o : now) {
        const bool covered = std::any_of(list.begin(), list.end(), [&](const auto& s) { return s->Output == o.Id; });
        if (!covered) list.push_back(MakeSurface(W, o.Id));
      }
    }
    if (list.size() != before || changed) W.Invalid = true;
  }

  // A size change of the window's first surface, and a close request.
  void PostChanges(HWND Id, TWindow& W) {
    // WM_SIZE is posted only when the first ready surface's size differs from the last one
    // reported, so an unchanged size posts nothing.
    if (const TSurface* first = W.First()) {
      if (first->Width() != W.Width || first->Height() != W.Height) {
        W.Width = first->Width();
        W.Height = first->Height();
        Posted.push_back({Id, WM_SIZE, 0, MakeLParam(W.Width, W.Height)});
      }
    }
    const bool closing = std::any_of(W.Surfaces.begin(), W.Surfaces.end(), [](const auto& s) {
      return s->Toplevel && s->Toplevel->CloseRequested();
    });
    // CloseSent limits each window to one WM_CLOSE, however long the compositor keeps asking.
    if (closing && !W.CloseSent) {
      W.CloseSent = true;
      Posted.push_back({Id, WM_CLOSE, 0, 0});
    }
  }

  // The window a toplevel's input message is for; 0 when it ignores input.
  HWND WindowOfInput(HWND Toplevel) const {
    // Only toplevels are matched; background surfaces never take input, and a 0 result makes
    // GetMessage skip the message.
    for (const auto& [id, w] : Windows)
      for (const auto& s : w.Surfaces)
        if (s->Toplevel && s->Toplevel->Id() == Toplevel) return w.Params.IgnoreInput ? 0 : id;
    return 0;
  }

  void Send(HWND Id, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    auto it = Windows.find(Id);
    if (it == Windows.end()) return;
    TWindowProc proc = it->second.Proc;  // the handler may destroy its window
    TMessage m{Msg, WParam, LParam, 0};
    if (proc) proc(Id, m);
  }
};

// The map keeps windows and their surfaces in F; each method looks a window up by id and does
// nothing, or returns false, 0 or empty, for an unknown one.
TWaylandWindowSystem::TWaylandWindowSystem(TWaylandConnection& Connection,
                                           std::function<void(uintptr_t Drawable)> SurfaceGone)
    : F(std::make_unique<TState>(Connection, std::move(SurfaceGone))) {}

// DestroyWindow always erases its window, so the loop ends even when a WM_DESTROY handler destroys
// other windows too.
TWaylandWindowSystem::~TWaylandWindowSystem() {
  while (!F->Windows.empty()) DestroyWindow(F->Windows.begin()->first);
}

// Passes 96 times the integer scale as a DPI, for example 192 for scale 2. Without a matching
// output, such as when there are no outputs, the result is 1.0.
double TWaylandWindowSystem::ScaleFactor(HWND Wnd) {
  const std::vector<TWaylandOutput> outputs = F->Connection.Outputs().Complete();
  uint32_t output = outputs.empty() ? 0 : outputs.front().Id;
  const auto w = F->Windows.find(Wnd);
  if (w != F->Windows.end() && !w->second.Surfaces.empty()) {
    const TSurface& first = *w->second.Surfaces.front();
    if (first.Toplevel && !first.Output) return ScaleOfDpi(static_cast<unsigned>(96 * first.Toplevel->Scale()));
    output = first.Output;
  }
  for (const TWaylandOutput& o : outputs)
    if (o.Id == output) return ScaleOfDpi(static_cast<unsigned>(96 * o.Scale));
  return 1.0;
}

// An empty string means the window can be placed; CreateWindow refuses anything else.
std::string TWaylandWindowSystem::PlacementProblem(const TWindowParams& Params) {
  const bool perOutput = Params.Placement == TWindowPlacement::FullScreen ||
                         (Params.Placement == TWindowPlacement::ForeignChild && Params.Parent == kBackgroundLayer);
  if (perOutput && F->Connection.Outputs().Complete().empty())
    return "the Wayland compositor has no output to show the picture on";
  switch (Params.Placement) {
    case TWindowPlacement::Child:
    case TWindowPlacement::ForeignChild:
      if (Params.Parent == kBackgroundLayer) {
        if (!F->Connection.HasLayerShell())
          return "this Wayland compositor offers no background layer (wlroots' layer shell), so -root cannot "
                 "draw on the desktop here";
        return {};
      }
      return "on Wayland no program can draw into another program's window: a preview (/p) and -window-id "
             "are for X11 only";
    default:
      return {};
  }
}

// Fails with 0 when not connected, when the placement is refused, or when no surface became ready.
HWND TWaylandWindowSystem::CreateWindow(const TWindowParams& Params, TWindowProc Proc) {
  if (!F->Connection.Connected() || !PlacementProblem(Params).empty()) return 0;
  const HWND id = F->NextId++;
  TWindow& w = F->Windows[id];
  w.Params = Params;
  w.Proc = std::move(Proc);
  if (w.PerOutput()) {
    F->FollowOutputs(w);
  } else {
    w.Surfaces.push_back(F->MakeSurface(w, 0));
  }
  const TSurface* first = w.First();
  if (!first) {
    for (auto& s : w.Surfaces) F->DropSurface(*s);
    F->Windows.erase(id);
    return 0;
  }
  w.Width = first->Width();
  w.Height = first->Height();
  F->Send(id, WM_CREATE, 0, 0);
  // The handler may have erased the entry, so it is looked up again rather than through w.
  if (!F->Windows.count(id)) return 0;  // its handler destroyed it again
  F->Windows[id].Invalid = true;
  return id;
}

void TWaylandWindowSystem::DestroyWindow(HWND Wnd) {
  if (!F->Windows.count(Wnd)) return;
  // The handler runs while the window still exists; it may destroy it itself, which is why the
  // window is looked up again afterwards.
  F->Send(Wnd, WM_DESTROY, 0, 0);
  auto it = F->Windows.find(Wnd);
  if (it == F->Windows.end()) return;
  for (auto& s : it->second.Surfaces) F->DropSurface(*s);
  F->Windows.erase(it);
  // Queued WM_SIZE or WM_CLOSE for this id would otherwise reach GetMessage after the window is
  // gone.
  std::erase_if(F->Posted, [Wnd](const TMsg& m) { return m.hwnd == Wnd; });
  F->Connection.Dispatch();  // sends the destruction
}

void TWaylandWindowSystem::Invalidate(HWND Wnd) {
  auto it = F->Windows.find(Wnd);
  if (it != F->Windows.end()) it->second.Invalid = true;
}

// Gives the size last reported with WM_SIZE, not a fresh one from the compositor.
bool TWaylandWindowSystem::GetClientSize(HWND Wnd, int& Width, int& Height) {
  auto it = F->Windows.find(Wnd);
  if (it == F->Windows.end()) return false;
  Width = it->second.Width;
  Height = it->second.Height;
  return true;
}

TGLDeviceContext TWaylandWindowSystem::WindowDC(HWND Wnd) {
  auto it = F->Windows.find(Wnd);
  const TSurface* first = it != F->Windows.end() ? it->second.First() : nullptr;
  // The drawable is 0 while no surface is ready.
  return {F->Connection.Display(), 0, first ? first->Drawable() : 0};
}

std::vector<TMonitorRect> TWaylandWindowSystem::MonitorRects(HWND Wnd) {
  // Side by side, each surface's own size: each picture is drawn on its surface.
  std::vector<TMonitorRect> rects;
  auto it = F->Windows.find(Wnd);
  if (it == F->Windows.end() || !it->second.PerOutput()) return rects;
  // Example: surfaces of 1920x1080 and 1280x1024 give {0,0,1920,1080} and {1920,0,1280,1024}. A
  // window with a single surface gets an empty list.
  int x = 0;
  for (const auto& s : it->second.Surfaces) {
    if (!s->Ready()) continue;
    rects.push_back({x, 0, s->Width(), s->Height()});
    x += s->Width();
  }
  return rects;
}

bool TWaylandWindowSystem::WindowAlive(HWND Wnd) {
  if (Wnd == kBackgroundLayer) return F->Connection.HasLayerShell();
  return F->Windows.count(Wnd) != 0;
}

bool TWaylandWindowSystem::PictureSurfaces(HWND Wnd, std::vector<TPictureSurface>& Out) {
  Out.clear();
  auto it = F->Windows.find(Wnd);
  if (it == F->Windows.end()) return false;
  // Counts every ready surface, drawn or not, so each output keeps its picture number. With A due,
  // B not due and C due, the pictures are 0 and 2.
  int picture = 0;
  for (const auto& s : it->second.Surfaces) {
    if (!s->Ready()) continue;
    // A surface the compositor shows answers each frame; one it does not
    // show is not drawn until it is shown again.
    if (s->FrameDue()) {
      Out.push_back({{F->Connection.Display(), 0, s->Drawable()}, s->Width(), s->Height(), picture});
      s->RequestFrame();
    }
    ++picture;
  }
  return true;
}

bool TWaylandWindowSystem::GetMessage(TMsg& Msg) {
  // No windows left ends the loop: false without a message.
  if (F->Windows.empty()) return false;
  if (!F->Connection.Dispatch() && !F->LostReported) {
    // The compositor is gone: every window closes, and the run ends.
    F->LostReported = true;
    std::fprintf(stderr, "Emberhall: the Wayland connection was lost; the picture ends\n");
    for (const auto& [id, w] : F->Windows) F->Posted.push_back({id, WM_CLOSE, 0, 0});
  }
  // Windows' changes are queued before any input is read, so a resize or close is seen before
  // input that arrives after it.
  for (auto& [id, w] : F->Windows) {
    F->FollowOutputs(w);
    F->PostChanges(id, w);
  }
  if (!F->Posted.empty()) {
    Msg = F->Posted.front();
    F->Posted.pop_front();
    return true;
  }
  TMsg m;
  while (F->Connection.NextMessage(m)) {
    m.hwnd = F->WindowOfInput(m.hwnd);
    if (!m.hwnd) continue;
    Msg = m;
    return true;
  }
  return false;
}

void TWaylandWindowSystem::DispatchMessage(const TMsg& Msg) { F->Send(Msg.hwnd, Msg.message, Msg.wParam, Msg.lParam); }

// -1 tells the loop there is no descriptor to wait on, as with no windows or no display.
int TWaylandWindowSystem::FileDescriptor() const {
  // A lost connection's socket stays readable: the loop must not watch it.
  if (F->Windows.empty() || !F->Connection.Display() || F->Connection.Lost()) return -1;
  return wl_display_get_fd(F->Connection.Display());
}

// Hands out at most one WM_PAINT per call, in id order, clearing its flag first.
bool TWaylandWindowSystem::GetIdleMessage(TMsg& Msg) {
  for (auto& [id, w] : F->Windows) {
    if (!w.Invalid) continue;
    w.Invalid = false;
    Msg = TMsg{id, WM_PAINT, 0, 0};
    return true;
  }
  return false;
}

}  // namespace emberhall
