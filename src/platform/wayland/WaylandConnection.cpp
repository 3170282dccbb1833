#include "platform/wayland/WaylandConnection.h"

#include <poll.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "xdg-shell-client-protocol.h"

namespace emberhall {

struct TWaylandConnection::TGlobals {
  wl_display* Display = nullptr;
  wl_registry* Registry = nullptr;
  wl_compositor* Compositor = nullptr;
  xdg_wm_base* WmBase = nullptr;
  std::string Why;
  TWaylandOutputs Outputs;
  struct TBoundOutput {
    uint32_t Id;
    wl_output* Output;
    TWaylandOutputs* Outputs;
  };
  std::vector<std::unique_ptr<TBoundOutput>> BoundOutputs;
};

namespace {

void WmBasePing(void*, xdg_wm_base* Base, uint32_t Serial) { xdg_wm_base_pong(Base, Serial); }
const xdg_wm_base_listener kWmBaseListener = {WmBasePing};

using TBoundOutput = TWaylandConnection::TGlobals::TBoundOutput;

void OutputGeometry(void* Data, wl_output*, int32_t X, int32_t Y, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t) {
  auto* b = static_cast<TBoundOutput*>(Data);
  b->Outputs->SetGeometry(b->Id, X, Y);
}
void OutputMode(void* Data, wl_output*, uint32_t Flags, int32_t Width, int32_t Height, int32_t) {
  auto* b = static_cast<TBoundOutput*>(Data);
  if (Flags & WL_OUTPUT_MODE_CURRENT) b->Outputs->SetMode(b->Id, Width, Height);
}
void OutputDone(void* Data, wl_output*) {
  auto* b = static_cast<TBoundOutput*>(Data);
  b->Outputs->Done(b->Id);
}
void OutputScale(void* Data, wl_output*, int32_t Factor) {
  auto* b = static_cast<TBoundOutput*>(Data);
  b->Outputs->SetScale(b->Id, Factor);
}
void OutputName(void* Data, wl_output*, const char* Name) {
  auto* b = static_cast<TBoundOutput*>(Data);
  b->Outputs->SetName(b->Id, Name ? Name : "");
}
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone, OutputScale, OutputName,
                                            OutputDescription};

void RegistryGlobal(void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t Version) {
  auto* g = static_cast<TWaylandConnection::TGlobals*>(Data);
  if (std::strcmp(Interface, wl_compositor_interface.name) == 0 && !g->Compositor) {
    g->Compositor = static_cast<wl_compositor*>(
        wl_registry_bind(Registry, Name, &wl_compositor_interface, std::min<uint32_t>(Version, 4)));
  } else if (std::strcmp(Interface, xdg_wm_base_interface.name) == 0 && !g->WmBase) {
    g->WmBase = static_cast<xdg_wm_base*>(
        wl_registry_bind(Registry, Name, &xdg_wm_base_interface, std::min<uint32_t>(Version, 2)));
    xdg_wm_base_add_listener(g->WmBase, &kWmBaseListener, g);
  } else if (std::strcmp(Interface, wl_output_interface.name) == 0) {
    auto bound = std::make_unique<TBoundOutput>(TBoundOutput{Name, nullptr, &g->Outputs});
    bound->Output = static_cast<wl_output*>(
        wl_registry_bind(Registry, Name, &wl_output_interface, std::min<uint32_t>(Version, 4)));
    g->Outputs.Add(Name);
    wl_output_add_listener(bound->Output, &kOutputListener, bound.get());
    g->BoundOutputs.push_back(std::move(bound));
  }
}

void RegistryGlobalRemove(void* Data, wl_registry*, uint32_t Name) {
  auto* g = static_cast<TWaylandConnection::TGlobals*>(Data);
  if (!g->Outputs.Remove(Name)) return;
  auto& bound = g->BoundOutputs;
  for (auto it = bound.begin(); it != bound.end(); ++it) {
    if ((*it)->Id != Name) continue;
    wl_output_destroy((*it)->Output);
    bound.erase(it);
    return;
  }
}
const wl_registry_listener kRegistryListener = {RegistryGlobal, RegistryGlobalRemove};

}  // namespace

TWaylandConnection::TWaylandConnection(const std::string& Name) : F(std::make_unique<TGlobals>()) {
  F->Display = wl_display_connect(Name.empty() ? nullptr : Name.c_str());
  if (!F->Display) {
    F->Why = "no Wayland compositor answers";
    return;
  }
  F->Registry = wl_display_get_registry(F->Display);
  wl_registry_add_listener(F->Registry, &kRegistryListener, F.get());
  // The globals, then the outputs' first properties.
  if (wl_display_roundtrip(F->Display) < 0 || wl_display_roundtrip(F->Display) < 0)
    F->Why = "the Wayland connection was lost";
  else if (!F->Compositor) F->Why = "the compositor offers no wl_compositor";
  else if (!F->WmBase) F->Why = "the compositor offers no xdg-shell";
}

TWaylandConnection::~TWaylandConnection() {
  if (!F->Display) return;
  for (const auto& bound : F->BoundOutputs) wl_output_destroy(bound->Output);
  if (F->WmBase) xdg_wm_base_destroy(F->WmBase);
  if (F->Compositor) wl_compositor_destroy(F->Compositor);
  if (F->Registry) wl_registry_destroy(F->Registry);
  wl_display_disconnect(F->Display);
}

bool TWaylandConnection::Connected() const { return F->Display && F->Why.empty(); }
const std::string& TWaylandConnection::Why() const { return F->Why; }
wl_display* TWaylandConnection::Display() const { return F->Display; }
TWaylandConnection::TGlobals& TWaylandConnection::Globals() { return *F; }
const TWaylandOutputs& TWaylandConnection::Outputs() const { return F->Outputs; }

bool TWaylandConnection::Dispatch() {
  if (!F->Display) return false;
  if (wl_display_dispatch_pending(F->Display) < 0) return false;
  wl_display_flush(F->Display);
  pollfd p{wl_display_get_fd(F->Display), POLLIN, 0};
  if (wl_display_prepare_read(F->Display) != 0) return wl_display_dispatch_pending(F->Display) >= 0;
  if (poll(&p, 1, 0) > 0) {
    if (wl_display_read_events(F->Display) < 0) return false;
  } else {
    wl_display_cancel_read(F->Display);
  }
  return wl_display_dispatch_pending(F->Display) >= 0;
}

bool TWaylandConnection::Roundtrip() { return F->Display && wl_display_roundtrip(F->Display) >= 0; }

// ---- TWaylandToplevel ----

struct TWaylandToplevel::TState {
  TWaylandConnection* Connection = nullptr;
  wl_surface* Surface = nullptr;
  xdg_surface* XdgSurface = nullptr;
  xdg_toplevel* Toplevel = nullptr;
  wl_egl_window* Window = nullptr;
  int Width = 0, Height = 0;
  // The size of the last toplevel configure (0: the window chooses).
  int PendingWidth = 0, PendingHeight = 0;
  bool Configured = false;
  bool CloseRequested = false;
};

namespace {

void SurfaceConfigure(void* Data, xdg_surface* Surface, uint32_t Serial) {
  auto* s = static_cast<TWaylandToplevel::TState*>(Data);
  xdg_surface_ack_configure(Surface, Serial);
  if (s->PendingWidth > 0 && s->PendingHeight > 0) {
    s->Width = s->PendingWidth;
    s->Height = s->PendingHeight;
  }
  if (!s->Window) {
    s->Window = wl_egl_window_create(s->Surface, s->Width, s->Height);
  } else {
    wl_egl_window_resize(s->Window, s->Width, s->Height, 0, 0);
  }
  s->Configured = true;
}
const xdg_surface_listener kSurfaceListener = {SurfaceConfigure};

void ToplevelConfigure(void* Data, xdg_toplevel*, int32_t Width, int32_t Height, wl_array*) {
  auto* s = static_cast<TWaylandToplevel::TState*>(Data);
  s->PendingWidth = Width;
  s->PendingHeight = Height;
}
void ToplevelClose(void* Data, xdg_toplevel*) { static_cast<TWaylandToplevel::TState*>(Data)->CloseRequested = true; }
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};

}  // namespace

TWaylandToplevel::TWaylandToplevel(TWaylandConnection& Connection, const std::string& Title, int Width, int Height,
                                   bool FullScreen)
    : F(std::make_unique<TState>()) {
  F->Connection = &Connection;
  F->Width = Width;
  F->Height = Height;
  if (!Connection.Connected()) return;
  TWaylandConnection::TGlobals& g = Connection.Globals();
  F->Surface = wl_compositor_create_surface(g.Compositor);
  F->XdgSurface = xdg_wm_base_get_xdg_surface(g.WmBase, F->Surface);
  xdg_surface_add_listener(F->XdgSurface, &kSurfaceListener, F.get());
  F->Toplevel = xdg_surface_get_toplevel(F->XdgSurface);
  xdg_toplevel_add_listener(F->Toplevel, &kToplevelListener, F.get());
  xdg_toplevel_set_title(F->Toplevel, Title.c_str());
  xdg_toplevel_set_app_id(F->Toplevel, "emberhall");
  if (FullScreen) xdg_toplevel_set_fullscreen(F->Toplevel, nullptr);
  // The whole surface is opaque: the compositor need not draw what lies behind.
  if (wl_region* region = wl_compositor_create_region(g.Compositor)) {
    wl_region_add(region, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_set_opaque_region(F->Surface, region);
    wl_region_destroy(region);
  }
  wl_surface_commit(F->Surface);
  // The first configure comes in answer to the commit.
  for (int i = 0; i < 20 && !F->Configured; ++i)
    if (!Connection.Roundtrip()) break;
}

TWaylandToplevel::~TWaylandToplevel() {
  if (F->Window) wl_egl_window_destroy(F->Window);
  if (F->Toplevel) xdg_toplevel_destroy(F->Toplevel);
  if (F->XdgSurface) xdg_surface_destroy(F->XdgSurface);
  if (F->Surface) wl_surface_destroy(F->Surface);
  if (F->Connection && F->Connection->Display()) wl_display_flush(F->Connection->Display());
}

bool TWaylandToplevel::Ready() const { return F->Configured && F->Window; }
wl_egl_window* TWaylandToplevel::EGLWindow() const { return F->Window; }
int TWaylandToplevel::Width() const { return F->Width; }
int TWaylandToplevel::Height() const { return F->Height; }
bool TWaylandToplevel::CloseRequested() const { return F->CloseRequested; }

}  // namespace emberhall
