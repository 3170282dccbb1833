/*
 * Keeps the program's Wayland connection and the surfaces made on it. TWaylandConnection binds the
 * compositor's globals into TGlobals through the registry listener, follows outputs and the seat,
 * and turns keyboard and pointer events into TMsg queued for the window whose surface they
 * concern, which NextMessage hands out in order. Dispatch reads and runs events without blocking,
 * while Roundtrip waits a bounded time for the compositor. TWaylandToplevel and TWaylandBackground
 * each own one surface and its EGL window, sized through TSurfaceScale, and their constructors run
 * roundtrips until the first configure has made that window. TFrameCallback keeps at most one
 * frame request open per surface.
 */
#include "platform/wayland/WaylandConnection.h"

#include <errno.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/wayland/WaylandKeyboard.h"
#include "platform/wayland/WaylandScale.h"

#include "fractional-scale-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
// The layer shell names an argument "namespace", a keyword of C++.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-shell-client-protocol.h"

namespace emberhall {

// The globals bound from the registry, the outputs, the seat's state and the queue of input
// messages; the connection owns it and hands it to the surfaces through Globals().
struct TWaylandConnection::TGlobals {
  wl_display* Display = nullptr;
  wl_registry* Registry = nullptr;
  wl_compositor* Compositor = nullptr;
  xdg_wm_base* WmBase = nullptr;
  zwp_idle_inhibit_manager_v1* IdleInhibitManager = nullptr;
  zwlr_layer_shell_v1* LayerShell = nullptr;
  wp_viewporter* Viewporter = nullptr;
  wp_fractional_scale_manager_v1* FractionalScale = nullptr;
  std::string Why;
  TWaylandOutputs Outputs;
  // The data given to an output's listener: its registry name as id, its proxy, and the table its
  // events update. Each sits behind a unique_ptr, so the pointer the listener holds stays valid
  // while the vector grows.
  struct TBoundOutput {
    uint32_t Id;
    wl_output* Output;
    TWaylandOutputs* Outputs;
  };
  std::vector<std::unique_ptr<TBoundOutput>> BoundOutputs;
  // The seat: its keyboard through the user's keymap, its pointer hidden over
  // the program's surfaces; what they send waits as messages for the window
  // whose surface it concerns.
  wl_seat* Seat = nullptr;
  wl_keyboard* Keyboard = nullptr;
  wl_pointer* Pointer = nullptr;
  TWaylandKeyboard Keys;
  wl_surface* KeyboardFocus = nullptr;
  wl_surface* PointerFocus = nullptr;
  std::deque<TMsg> Messages;
  // Each window's surface and handle; Post drops events for any surface not listed here.
  std::vector<std::pair<wl_surface*, HWND>> Windows;

  // Null for an id that is not, or no longer, bound.
  wl_output* OutputOf(uint32_t Id) const {
    for (const auto& bound : BoundOutputs)
      if (bound->Id == Id) return bound->Output;
    return nullptr;
  }
  // 0 for an output that is not bound, for example one already removed from the registry.
  uint32_t IdOf(wl_output* Output) const {
    for (const auto& bound : BoundOutputs)
      if (bound->Output == Output) return bound->Id;
    return 0;
  }
  // The output's scale (1 until it says otherwise, and for one that is gone).
  int ScaleOf(uint32_t Id) const {
    for (const TWaylandOutput& known : Outputs.Complete())
      if (known.Id == Id) return std::max(1, known.Scale);
    return 1;
  }
  // Set once the connection fails; from then on Dispatch and Roundtrip return false at once.
  bool Lost = false;
  HWND WindowOf(wl_surface* Surface) const {
    for (const auto& [surface, window] : Windows)
      if (surface == Surface) return window;
    return 0;
  }
  // The message is copied with its hwnd set to the surface's window; a null focus or a surface of
  // no window drops it.
  void Post(wl_surface* Surface, const TMsg& Message) {
    const HWND window = WindowOf(Surface);
    if (!window) return;
    TMsg m = Message;
    m.hwnd = window;
    Messages.push_back(m);
  }
};

namespace {

// Answers the compositor's ping at once; xdg-shell lets a compositor treat a client that does not
// answer as unresponsive.
void WmBasePing(void*, xdg_wm_base* Base, uint32_t Serial) { xdg_wm_base_pong(Base, Serial); }
const xdg_wm_base_listener kWmBaseListener = {WmBasePing};

using TBoundOutput = TWaylandConnection::TGlobals::TBoundOutput;

void OutputGeometry(void* Data, wl_output*, int32_t X, int32_t Y, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t) {
  auto* b = static_cast<TBoundOutput*>(Data);
  // Only the output's position is kept; the physical size, make and model are ignored.
  b->Outputs->SetGeometry(b->Id, X, Y);
}
void OutputMode(void* Data, wl_output*, uint32_t Flags, int32_t Width, int32_t Height, int32_t) {
  auto* b = static_cast<TBoundOutput*>(Data);
  // Outputs list all their modes; only the current one sets the size.
  if (Flags & WL_OUTPUT_MODE_CURRENT) b->Outputs->SetMode(b->Id, Width, Height);
}
// Ends a batch of property events for this output.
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
// Each slot of a listener table needs a function, even for events that are ignored.
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone, OutputScale, OutputName,
                                            OutputDescription};

using TGlobals = TWaylandConnection::TGlobals;

void KeyboardKeymap(void* Data, wl_keyboard*, uint32_t Format, int32_t Fd, uint32_t Size) {
  auto* g = static_cast<TGlobals*>(Data);
  if (Format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && Size > 0) {
    // The compositor hands over the keymap as a file descriptor; it is mapped read-only, copied up
    // to its first NUL within Size, and unmapped.
    void* map = mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, Fd, 0);
    if (map != MAP_FAILED) {
      // The text ends with a NUL within Size.
      g->Keys.SetKeymap(std::string(static_cast<const char*>(map), strnlen(static_cast<const char*>(map), Size)));
      munmap(map, Size);
    }
  }
  // The descriptor is closed on every path, also for a format other than xkb v1 or a failed map.
  close(Fd);
}
void KeyboardEnter(void* Data, wl_keyboard*, uint32_t, wl_surface* Surface, wl_array*) {
  // Any surface is recorded, also one of no window; Post then drops its keys.
  static_cast<TGlobals*>(Data)->KeyboardFocus = Surface;
}
void KeyboardLeave(void* Data, wl_keyboard*, uint32_t, wl_surface*) {
  static_cast<TGlobals*>(Data)->KeyboardFocus = nullptr;
}
void KeyboardKey(void* Data, wl_keyboard*, uint32_t, uint32_t, uint32_t Key, uint32_t State) {
  auto* g = static_cast<TGlobals*>(Data);
  TMsg m;
  // Translate decides whether a key makes a message; the message goes to the window with keyboard
  // focus.
  if (g->Keys.Translate(Key, State == WL_KEYBOARD_KEY_STATE_PRESSED, m)) g->Post(g->KeyboardFocus, m);
}
void KeyboardModifiers(void* Data, wl_keyboard*, uint32_t, uint32_t Depressed, uint32_t Latched, uint32_t Locked,
                       uint32_t Group) {
  static_cast<TGlobals*>(Data)->Keys.SetModifiers(Depressed, Latched, Locked, Group);
}
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap,    KeyboardEnter,
                                                KeyboardLeave,     KeyboardKey,
                                                KeyboardModifiers, KeyboardRepeat};

// Linux's button codes (linux/input-event-codes.h).
constexpr uint32_t kButtonLeft = 0x110, kButtonRight = 0x111, kButtonMiddle = 0x112;

void PointerEnter(void* Data, wl_pointer* Pointer, uint32_t Serial, wl_surface* Surface, wl_fixed_t X, wl_fixed_t Y) {
  auto* g = static_cast<TGlobals*>(Data);
  // The focus is taken over even for a surface of no window, so motion over it is dropped rather
  // than sent to the last window.
  g->PointerFocus = Surface;
  if (!g->WindowOf(Surface)) return;
  // The enter serial is needed for set_cursor; a null surface hides the pointer, and only over the
  // program's own windows.
  wl_pointer_set_cursor(Pointer, Serial, nullptr, 0, 0);  // no pointer over the picture
  // The first position arrives with the enter, so it is posted as a move. wl_fixed_to_int
  // truncates the 24.8 fixed value to whole logical pixels: 10.75 gives 10.
  g->Post(Surface, {0, WM_MOUSEMOVE, 0, MakeLParam(wl_fixed_to_int(X), wl_fixed_to_int(Y))});
}
void PointerLeave(void* Data, wl_pointer*, uint32_t, wl_surface*) { static_cast<TGlobals*>(Data)->PointerFocus = nullptr; }
void PointerMotion(void* Data, wl_pointer*, uint32_t, wl_fixed_t X, wl_fixed_t Y) {
  auto* g = static_cast<TGlobals*>(Data);
  g->Post(g->PointerFocus, {0, WM_MOUSEMOVE, 0, MakeLParam(wl_fixed_to_int(X), wl_fixed_to_int(Y))});
}
void PointerButton(void* Data, wl_pointer*, uint32_t, uint32_t, uint32_t Button, uint32_t State) {
  auto* g = static_cast<TGlobals*>(Data);
  const bool down = State == WL_POINTER_BUTTON_STATE_PRESSED;
  uint32_t message = 0;
  // Only left, right and middle make messages; any other button leaves message 0 and is ignored.
  if (Button == kButtonLeft) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  if (Button == kButtonRight) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  if (Button == kButtonMiddle) message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  if (message) g->Post(g->PointerFocus, {0, message, 0, 0});
}
// The wheel ends nothing, as on X11.
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
// The wheel ending nothing, the frame and the other axis events are accepted and ignored.
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {PointerEnter, PointerLeave,      PointerMotion,   PointerButton,
                                              PointerAxis,  PointerFrame,      PointerAxisSource, PointerAxisStop,
                                              PointerAxisDiscrete};

// Keyboard and pointer are made when the seat gains them and released when it loses them; the
// focus goes with the device, so Post no longer addresses the old surface.
void SeatCapabilities(void* Data, wl_seat* Seat, uint32_t Capabilities) {
  auto* g = static_cast<TGlobals*>(Data);
  const bool keyboard = Capabilities & WL_SEAT_CAPABILITY_KEYBOARD, pointer = Capabilities & WL_SEAT_CAPABILITY_POINTER;
  if (keyboard && !g->Keyboard) {
    g->Keyboard = wl_seat_get_keyboard(Seat);
    wl_keyboard_add_listener(g->Keyboard, &kKeyboardListener, g);
  } else if (!keyboard && g->Keyboard) {
    wl_keyboard_release(g->Keyboard);
    g->Keyboard = nullptr;
    g->KeyboardFocus = nullptr;
  }
  if (pointer && !g->Pointer) {
    g->Pointer = wl_seat_get_pointer(Seat);
    wl_pointer_add_listener(g->Pointer, &kPointerListener, g);
  } else if (!pointer && g->Pointer) {
    wl_pointer_release(g->Pointer);
    g->Pointer = nullptr;
    g->PointerFocus = nullptr;
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

// Each singleton global is bound once, at no higher version than the listener tables here are
// written for; a second one of the same interface is ignored by the null checks. Every output is
// bound.
void RegistryGlobal(void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t Version) {
  auto* g = static_cast<TWaylandConnection::TGlobals*>(Data);
  if (std::strcmp(Interface, wl_compositor_interface.name) == 0 && !g->Compositor) {
    g->Compositor = static_cast<wl_compositor*>(
        wl_registry_bind(Registry, Name, &wl_compositor_interface, std::min<uint32_t>(Version, 4)));
  } else if (std::strcmp(Interface, xdg_wm_base_interface.name) == 0 && !g->WmBase) {
    g->WmBase = static_cast<xdg_wm_base*>(
        wl_registry_bind(Registry, Name, &xdg_wm_base_interface, std::min<uint32_t>(Version, 2)));
    // The listener is added right after binding, before any ping can be dispatched.
    xdg_wm_base_add_listener(g->WmBase, &kWmBaseListener, g);
  } else if (std::strcmp(Interface, zwp_idle_inhibit_manager_v1_interface.name) == 0 && !g->IdleInhibitManager) {
    g->IdleInhibitManager = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(Registry, Name, &zwp_idle_inhibit_manager_v1_interface, 1));
  } else if (std::strcmp(Interface, zwlr_layer_shell_v1_interface.name) == 0 && !g->LayerShell) {
    g->LayerShell = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(Registry, Name, &zwlr_layer_shell_v1_interface, std::min<uint32_t>(Version, 1)));
  } else if (std::strcmp(Interface, wp_viewporter_interface.name) == 0 && !g->Viewporter) {
    g->Viewporter = static_cast<wp_viewporter*>(wl_registry_bind(Registry, Name, &wp_viewporter_interface, 1));
  } else if (std::strcmp(Interface, wp_fractional_scale_manager_v1_interface.name) == 0 && !g->FractionalScale) {
    g->FractionalScale = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(Registry, Name, &wp_fractional_scale_manager_v1_interface, 1));
  } else if (std::strcmp(Interface, wl_seat_interface.name) == 0 && !g->Seat) {
    // Version 5: the releases above, and pointer events no later than axis_discrete.
    g->Seat = static_cast<wl_seat*>(wl_registry_bind(Registry, Name, &wl_seat_interface, std::min<uint32_t>(Version, 5)));
    wl_seat_add_listener(g->Seat, &kSeatListener, g);
  } else if (std::strcmp(Interface, wl_output_interface.name) == 0) {
    // The bound entry is made first so the listener has its data at once; the registry name serves
    // as the id, so global_remove can find the output again.
    auto bound = std::make_unique<TBoundOutput>(TBoundOutput{Name, nullptr, &g->Outputs});
    bound->Output = static_cast<wl_output*>(
        wl_registry_bind(Registry, Name, &wl_output_interface, std::min<uint32_t>(Version, 4)));
    // The outputs table learns the id before any of its events are dispatched, which happens only
    // on a later read.
    g->Outputs.Add(Name);
    wl_output_add_listener(bound->Output, &kOutputListener, bound.get());
    g->BoundOutputs.push_back(std::move(bound));
  }
}

// An output bound at version 3 or later is released, so that the compositor frees it too.
void ReleaseOutput(wl_output* Output) {
  if (wl_output_get_version(Output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(Output);
  else
    wl_output_destroy(Output);
}

void RegistryGlobalRemove(void* Data, wl_registry*, uint32_t Name) {
  auto* g = static_cast<TWaylandConnection::TGlobals*>(Data);
  // Remove is false for any global that is not a tracked output, such as a seat, and those are
  // left alone.
  if (!g->Outputs.Remove(Name)) return;
  auto& bound = g->BoundOutputs;
  for (auto it = bound.begin(); it != bound.end(); ++it) {
    if ((*it)->Id != Name) continue;
    // The proxy goes first and then the entry: once released it gets no events, so freeing its
    // listener data is no longer reached by any.
    ReleaseOutput((*it)->Output);
    bound.erase(it);
    return;
  }
}
const wl_registry_listener kRegistryListener = {RegistryGlobal, RegistryGlobalRemove};

}  // namespace

// An empty name passes null, so libwayland picks the display from the environment
// (WAYLAND_DISPLAY).
TWaylandConnection::TWaylandConnection(const std::string& Name) : F(std::make_unique<TGlobals>()) {
  F->Display = wl_display_connect(Name.empty() ? nullptr : Name.c_str());
  // Without a display the connection stays empty: Why is set and Connected is false.
  if (!F->Display) {
    F->Why = "no Wayland compositor answers";
    return;
  }
  F->Registry = wl_display_get_registry(F->Display);
  wl_registry_add_listener(F->Registry, &kRegistryListener, F.get());
  // The globals, then the outputs' first properties; a socket that does not
  // answer is no compositor.
  if (!Roundtrip() || !Roundtrip())
    F->Why = F->Lost ? "the Wayland connection was lost" : "the Wayland compositor does not answer";
  else if (!F->Compositor) F->Why = "the compositor offers no wl_compositor";
  else if (!F->WmBase) F->Why = "the compositor offers no xdg-shell";
}

TWaylandConnection::~TWaylandConnection() {
  if (!F->Display) return;
  // Outputs and input devices go before the seat and the other globals, and the registry before
  // the disconnect.
  for (const auto& bound : F->BoundOutputs) ReleaseOutput(bound->Output);
  if (F->Keyboard) wl_keyboard_release(F->Keyboard);
  if (F->Pointer) wl_pointer_release(F->Pointer);
  // Release, from the version that has it, tells the compositor too; older seats only lose the
  // client proxy.
  if (F->Seat) wl_seat_get_version(F->Seat) >= WL_SEAT_RELEASE_SINCE_VERSION ? wl_seat_release(F->Seat) : wl_seat_destroy(F->Seat);
  if (F->IdleInhibitManager) zwp_idle_inhibit_manager_v1_destroy(F->IdleInhibitManager);
  if (F->LayerShell) zwlr_layer_shell_v1_destroy(F->LayerShell);
  if (F->FractionalScale) wp_fractional_scale_manager_v1_destroy(F->FractionalScale);
  if (F->Viewporter) wp_viewporter_destroy(F->Viewporter);
  if (F->WmBase) xdg_wm_base_destroy(F->WmBase);
  if (F->Compositor) wl_compositor_destroy(F->Compositor);
  if (F->Registry) wl_registry_destroy(F->Registry);
  wl_display_disconnect(F->Display);
}

// Connected needs both the display and no reason for failure; a missing wl_compositor or xdg-shell
// also counts as not connected.
bool TWaylandConnection::Connected() const { return F->Display && F->Why.empty(); }
const std::string& TWaylandConnection::Why() const { return F->Why; }
wl_display* TWaylandConnection::Display() const { return F->Display; }
TWaylandConnection::TGlobals& TWaylandConnection::Globals() { return *F; }
const TWaylandOutputs& TWaylandConnection::Outputs() const { return F->Outputs; }
bool TWaylandConnection::HasLayerShell() const { return F->LayerShell != nullptr; }

// Messages come out in the order the events were posted.
bool TWaylandConnection::NextMessage(TMsg& Message) {
  if (F->Messages.empty()) return false;
  Message = F->Messages.front();
  F->Messages.pop_front();
  return true;
}

bool TWaylandConnection::Dispatch() {
  if (!F->Display || F->Lost) return false;
  // A failure is sticky: Lost stays true and every later call returns false.
  if (!DispatchOnce()) F->Lost = true;
  return !F->Lost;
}

// Never blocks: queued events are dispatched, requests flushed, and only what the socket already
// holds is read, with a poll timeout of 0.
bool TWaylandConnection::DispatchOnce() {
  if (wl_display_dispatch_pending(F->Display) < 0) return false;
  wl_display_flush(F->Display);
  pollfd p{wl_display_get_fd(F->Display), POLLIN, 0};
  // prepare_read fails when events are already queued; those are dispatched instead of reading.
  if (wl_display_prepare_read(F->Display) != 0) return wl_display_dispatch_pending(F->Display) >= 0;
  // Each successful prepare_read is followed by read_events or cancel_read, as libwayland
  // requires.
  if (poll(&p, 1, 0) > 0) {
    if (wl_display_read_events(F->Display) < 0) return false;
  } else {
    wl_display_cancel_read(F->Display);
  }
  return wl_display_dispatch_pending(F->Display) >= 0;
}

namespace {

// Data: the flag of the roundtrip still waiting for it, or null once that gave up.
void SyncDone(void* Data, wl_callback* Callback, uint32_t) {
  // The callback is destroyed in either case, so a late answer still frees it.
  if (Data) *static_cast<bool*>(Data) = true;
  wl_callback_destroy(Callback);
}

}  // namespace

// Sends wl_display.sync and dispatches until its done event sets the local flag, polling the
// socket in slices of 100 ms.
bool TWaylandConnection::Roundtrip() {
  if (!F->Display || F->Lost) return false;
  static const wl_callback_listener listener = {SyncDone};
  bool done = false;
  wl_callback* sync = wl_display_sync(F->Display);
  wl_callback_add_listener(sync, &listener, &done);
  const int fd = wl_display_get_fd(F->Display);
  for (int waited = 0; !done; ) {
    if (wl_display_dispatch_pending(F->Display) < 0) break;
    if (done) break;
    if (wl_display_flush(F->Display) < 0 && errno != EAGAIN) break;
    // prepare_read fails while events are queued; the loop goes back and dispatches them first.
    if (wl_display_prepare_read(F->Display) != 0) continue;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, 100);
    if (ready <= 0) {
      wl_display_cancel_read(F->Display);
      // An interrupted poll does not count as waiting.
      if (ready < 0 && errno == EINTR) continue;
      // Only polls that timed out add to waited, 100 ms each, so time spent reading events does
      // not count toward kAnswerMilliseconds.
      if ((waited += 100) >= kAnswerMilliseconds) break;
      continue;
    }
    if (wl_display_read_events(F->Display) < 0) break;
  }
  if (!done) {
    // Only a protocol or socket error marks the connection lost; a plain timeout leaves it usable
    // and just returns false.
    if (wl_display_get_error(F->Display)) F->Lost = true;
    wl_callback_set_user_data(sync, nullptr);  // an answer that still comes finds no one waiting
  }
  return done;
}

bool TWaylandConnection::Lost() const { return F->Lost; }

namespace {

// The EGL window of a surface at its new size in pixels, made at the first.
void SizeEGLWindow(wl_egl_window*& Window, wl_surface* Surface, int Width, int Height) {
  // Resizing with offsets 0 keeps the buffer's origin at the surface's top left.
  if (Window) {
    wl_egl_window_resize(Window, Width, Height, 0, 0);
  } else {
    Window = wl_egl_window_create(Surface, Width, Height);
  }
}

// The whole surface is opaque: the compositor need not draw what lies behind.
void MarkOpaque(wl_compositor* Compositor, wl_surface* Surface) {
  if (wl_region* region = wl_compositor_create_region(Compositor)) {
    // A region of INT32_MAX covers any size the surface may take, so it need not be set again when
    // the surface is resized.
    wl_region_add(region, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_set_opaque_region(Surface, region);
    wl_region_destroy(region);
  }
}

}  // namespace

// ---- TFrameCallback ----

TFrameCallback::~TFrameCallback() {
  // An unanswered request is destroyed, so Done never runs on a freed object.
  if (FPending) wl_callback_destroy(FPending);
}

void TFrameCallback::Request(wl_surface* Surface) {
  // At most one request is open; a second call before Done, or one with a null surface, does
  // nothing.
  if (!Surface || FPending) return;
  static const wl_callback_listener listener = {Done};
  FPending = wl_surface_frame(Surface);
  wl_callback_add_listener(FPending, &listener, this);
}

void TFrameCallback::Done(void* Data, wl_callback* Callback, uint32_t) {
  auto* self = static_cast<TFrameCallback*>(Data);
  // Clearing FPending lets the next Request ask again.
  wl_callback_destroy(Callback);
  self->FPending = nullptr;
}

// ---- TWaylandToplevel ----

struct TWaylandToplevel::TState {
  TWaylandConnection* Connection = nullptr;
  wl_surface* Surface = nullptr;
  xdg_surface* XdgSurface = nullptr;
  xdg_toplevel* Toplevel = nullptr;
  wl_egl_window* Window = nullptr;
  zwp_idle_inhibitor_v1* IdleInhibitor = nullptr;
  // The size in the compositor's logical pixels, and the buffer scale: the
  // largest scale of the outputs the surface is on, for a sharp picture.
  int Width = 0, Height = 0;
  TSurfaceScale Scaling;
  // Kept as ids, so an output removed before its leave event still resolves: IdOf gives 0, and
  // ScaleOf(0) gives 1.
  std::vector<uint32_t> Outputs;  // the outputs the surface is on (by id: an output may go first)
  // The size of the last toplevel configure (0: the window chooses).
  int PendingWidth = 0, PendingHeight = 0;
  bool Configured = false;
  bool CloseRequested = false;

  void Resize() {
    // PixelsOf turns the logical size into buffer pixels for the EGL window, and Show gets the
    // logical size; the first call creates the window.
    SizeEGLWindow(Window, Surface, Scaling.PixelsOf(Width), Scaling.PixelsOf(Height));
    Scaling.Show(Width, Height);
  }
  TFrameCallback Frame;
  // The scale is the largest of the outputs the surface is on, 1 when on none: on outputs of scale
  // 1 and 2 it is 2. The window is resized only when SetInteger reports a change.
  void FollowScale() {
    int scale = 1;
    for (uint32_t o : Outputs) scale = std::max(scale, Connection->Globals().ScaleOf(o));
    if (Scaling.SetInteger(scale)) Resize();
  }
};

namespace {

void SurfaceConfigure(void* Data, xdg_surface* Surface, uint32_t Serial) {
  auto* s = static_cast<TWaylandToplevel::TState*>(Data);
  // The configure is acknowledged before the size is applied.
  xdg_surface_ack_configure(Surface, Serial);
  // A toplevel size of 0 leaves the choice to the window: the size kept is the one last used, at
  // first the one given to the constructor.
  if (s->PendingWidth > 0 && s->PendingHeight > 0) {
    s->Width = s->PendingWidth;
    s->Height = s->PendingHeight;
  }
  s->Resize();
  // Configured is set only after Resize, so Ready is true only with an EGL window made.
  s->Configured = true;
}
const xdg_surface_listener kSurfaceListener = {SurfaceConfigure};

void SurfaceEnter(void* Data, wl_surface*, wl_output* Output) {
  auto* s = static_cast<TWaylandToplevel::TState*>(Data);
  // IdOf gives 0 for an output that is not bound; such an entry counts as scale 1.
  s->Outputs.push_back(s->Connection->Globals().IdOf(Output));
  s->FollowScale();
}
void SurfaceLeave(void* Data, wl_surface*, wl_output* Output) {
  auto* s = static_cast<TWaylandToplevel::TState*>(Data);
  std::erase(s->Outputs, s->Connection->Globals().IdOf(Output));
  s->FollowScale();
}
const wl_surface_listener kWlSurfaceListener = {SurfaceEnter, SurfaceLeave};

// Only stored: xdg-shell applies the toplevel's state at the xdg_surface configure that closes the
// batch.
void ToplevelConfigure(void* Data, xdg_toplevel*, int32_t Width, int32_t Height, wl_array*) {
  auto* s = static_cast<TWaylandToplevel::TState*>(Data);
  s->PendingWidth = Width;
  s->PendingHeight = Height;
}
// Only a flag: the window is not destroyed here, and the owner reads CloseRequested.
void ToplevelClose(void* Data, xdg_toplevel*) { static_cast<TWaylandToplevel::TState*>(Data)->CloseRequested = true; }
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};

}  // namespace

TWaylandToplevel::TWaylandToplevel(TWaylandConnection& Connection, const std::string& Title, int Width, int Height,
                                   bool FullScreen, uint32_t OutputId)
    : F(std::make_unique<TState>()) {
  F->Connection = &Connection;
  F->Width = Width;
  F->Height = Height;
  // The size is stored first, so a window without a connection still reports it; nothing else is
  // made.
  if (!Connection.Connected()) return;
  TWaylandConnection::TGlobals& g = Connection.Globals();
  F->Surface = wl_compositor_create_surface(g.Compositor);
  wl_surface_add_listener(F->Surface, &kWlSurfaceListener, F.get());
  // A scale change before the first configure only updates the scale, since the EGL window does
  // not exist yet.
  F->Scaling.Attach(F->Surface, g.Viewporter, g.FractionalScale, [s = F.get()] {
    if (s->Configured) s->Resize();
  });
  F->XdgSurface = xdg_wm_base_get_xdg_surface(g.WmBase, F->Surface);
  xdg_surface_add_listener(F->XdgSurface, &kSurfaceListener, F.get());
  F->Toplevel = xdg_surface_get_toplevel(F->XdgSurface);
  xdg_toplevel_add_listener(F->Toplevel, &kToplevelListener, F.get());
  // Registered before the first commit, so input events that arrive while waiting already find the
  // window.
  g.Windows.emplace_back(F->Surface, Id());
  xdg_toplevel_set_title(F->Toplevel, Title.c_str());
  xdg_toplevel_set_app_id(F->Toplevel, "emberhall");
  // An OutputId of 0 or of an output no longer bound passes null, letting the compositor pick the
  // output.
  if (FullScreen) xdg_toplevel_set_fullscreen(F->Toplevel, OutputId ? g.OutputOf(OutputId) : nullptr);
  MarkOpaque(g.Compositor, F->Surface);
  // The first commit carries no buffer, as xdg-shell requires; up to 20 roundtrips then wait for
  // the configure it brings, stopping early when one fails.
  wl_surface_commit(F->Surface);
  // The first configure comes in answer to the commit.
  for (int i = 0; i < 20 && !F->Configured; ++i)
    if (!Connection.Roundtrip()) break;
}

TWaylandToplevel::~TWaylandToplevel() {
  if (F->Connection && F->Surface) {
    TWaylandConnection::TGlobals& g = F->Connection->Globals();
    // Taking the surface out of the list and clearing any focus on it keeps Post from addressing a
    // window that is gone.
    std::erase_if(g.Windows, [this](const auto& entry) { return entry.first == F->Surface; });
    if (g.KeyboardFocus == F->Surface) g.KeyboardFocus = nullptr;
    if (g.PointerFocus == F->Surface) g.PointerFocus = nullptr;
  }
  if (F->IdleInhibitor) zwp_idle_inhibitor_v1_destroy(F->IdleInhibitor);
  if (F->Window) wl_egl_window_destroy(F->Window);
  // Role objects go before their surface: the toplevel, then the xdg_surface, then the wl_surface.
  if (F->Toplevel) xdg_toplevel_destroy(F->Toplevel);
  if (F->XdgSurface) xdg_surface_destroy(F->XdgSurface);
  if (F->Surface) wl_surface_destroy(F->Surface);
  // The flush sends the destroy requests at once instead of at the next dispatch.
  if (F->Connection && F->Connection->Display()) wl_display_flush(F->Connection->Display());
}

// False until the first configure has made the EGL window, and also for a window made without a
// connection.
bool TWaylandToplevel::Ready() const { return F->Configured && F->Window; }

bool TWaylandToplevel::InhibitIdle() {
  // One inhibitor per window, kept until the window is destroyed; false without the manager or a
  // surface.
  if (F->IdleInhibitor) return true;
  TWaylandConnection::TGlobals& g = F->Connection->Globals();
  if (!g.IdleInhibitManager || !F->Surface) return false;
  F->IdleInhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(g.IdleInhibitManager, F->Surface);
  wl_surface_commit(F->Surface);
  return F->IdleInhibitor != nullptr;
}
// The object's address serves as the window handle, so it is valid only while the object lives.
HWND TWaylandToplevel::Id() const { return reinterpret_cast<HWND>(this); }
wl_egl_window* TWaylandToplevel::EGLWindow() const { return F->Window; }
// Width and height are the buffer's, in pixels, not the compositor's logical size.
int TWaylandToplevel::Width() const { return F->Scaling.PixelsOf(F->Width); }
int TWaylandToplevel::Height() const { return F->Scaling.PixelsOf(F->Height); }
int TWaylandToplevel::Scale() const { return F->Scaling.Integer(); }
bool TWaylandToplevel::CloseRequested() const { return F->CloseRequested; }
void TWaylandToplevel::FollowScale() { F->FollowScale(); }
bool TWaylandToplevel::FrameDue() const { return F->Frame.Due(); }
void TWaylandToplevel::RequestFrame() { F->Frame.Request(F->Surface); }

// ---- TWaylandBackground ----

struct TWaylandBackground::TState {
  TWaylandConnection* Connection = nullptr;
  wl_surface* Surface = nullptr;
  zwlr_layer_surface_v1* Layer = nullptr;
  wl_egl_window* Window = nullptr;
  // A layer surface has no size of its own; both values come from its configure.
  int Width = 0, Height = 0;  // in the output's logical pixels
  uint32_t Output = 0;
  TSurfaceScale Scaling;
  void Resize() {
    SizeEGLWindow(Window, Surface, Scaling.PixelsOf(Width), Scaling.PixelsOf(Height));
    Scaling.Show(Width, Height);
  }
  bool Configured = false;
  bool Closed = false;
  TFrameCallback Frame;
};

namespace {

void LayerConfigure(void* Data, zwlr_layer_surface_v1* Layer, uint32_t Serial, uint32_t Width, uint32_t Height) {
  auto* s = static_cast<TWaylandBackground::TState*>(Data);
  zwlr_layer_surface_v1_ack_configure(Layer, Serial);
  // Anchored on all four sides with size 0, the compositor sends the output's own size here.
  s->Width = static_cast<int>(Width);
  s->Height = static_cast<int>(Height);
  s->Resize();
  s->Configured = true;
}
// A closed layer surface is not configured again, and Ready stays false from then on.
void LayerClosed(void* Data, zwlr_layer_surface_v1*) { static_cast<TWaylandBackground::TState*>(Data)->Closed = true; }
const zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};

}  // namespace

TWaylandBackground::TWaylandBackground(TWaylandConnection& Connection, uint32_t OutputId)
    : F(std::make_unique<TState>()) {
  F->Connection = &Connection;
  TWaylandConnection::TGlobals& g = Connection.Globals();
  wl_output* output = g.OutputOf(OutputId);
  // Without a connection, a layer shell or a bound output the background stays empty and never
  // becomes Ready.
  if (!Connection.Connected() || !g.LayerShell || !output) return;
  F->Surface = wl_compositor_create_surface(g.Compositor);
  // A layer surface stays on its output: the output's scale makes it sharp.
  F->Output = OutputId;
  F->Scaling.Attach(F->Surface, g.Viewporter, g.FractionalScale, [s = F.get()] {
    if (s->Configured) s->Resize();
  });
  // The output's scale is set before the first configure, so the first buffer already has it.
  F->Scaling.SetInteger(g.ScaleOf(OutputId));
  // The whole output, under every window, taking no input and no room.
  F->Layer = zwlr_layer_shell_v1_get_layer_surface(g.LayerShell, F->Surface, output,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "emberhall");
  zwlr_layer_surface_v1_add_listener(F->Layer, &kLayerListener, F.get());
  zwlr_layer_surface_v1_set_anchor(F->Layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // With all four anchors, a size of 0 on each axis stretches the surface over the whole output.
  zwlr_layer_surface_v1_set_size(F->Layer, 0, 0);
  // An exclusive zone of -1 keeps the surface at the output's edges instead of moving it aside for
  // panels' zones.
  zwlr_layer_surface_v1_set_exclusive_zone(F->Layer, -1);
  if (wl_region* empty = wl_compositor_create_region(g.Compositor)) {
    wl_surface_set_input_region(F->Surface, empty);  // clicks go to what lies above, or nowhere
    wl_region_destroy(empty);
  }
  MarkOpaque(g.Compositor, F->Surface);
  wl_surface_commit(F->Surface);
  // As for a toplevel: up to 20 roundtrips for the first configure, stopping at a close or a
  // failed roundtrip.
  for (int i = 0; i < 20 && !F->Configured && !F->Closed; ++i)
    if (!Connection.Roundtrip()) break;
}

TWaylandBackground::~TWaylandBackground() {
  // The EGL window goes before the layer surface, and the layer before its wl_surface.
  if (F->Window) wl_egl_window_destroy(F->Window);
  if (F->Layer) zwlr_layer_surface_v1_destroy(F->Layer);
  if (F->Surface) wl_surface_destroy(F->Surface);
  if (F->Connection && F->Connection->Display()) wl_display_flush(F->Connection->Display());
}

// A closed layer is never ready again, even with its window made.
bool TWaylandBackground::Ready() const { return F->Configured && F->Window && !F->Closed; }
wl_egl_window* TWaylandBackground::EGLWindow() const { return F->Window; }
int TWaylandBackground::Width() const { return F->Scaling.PixelsOf(F->Width); }
int TWaylandBackground::Height() const { return F->Scaling.PixelsOf(F->Height); }
bool TWaylandBackground::Closed() const { return F->Closed; }
void TWaylandBackground::FollowScale() {
  if (!F->Surface || !F->Connection) return;
  // Resizes only when the output's scale changed and an EGL window exists.
  if (F->Scaling.SetInteger(F->Connection->Globals().ScaleOf(F->Output)) && F->Configured) F->Resize();
}
bool TWaylandBackground::FrameDue() const { return F->Frame.Due(); }
void TWaylandBackground::RequestFrame() { F->Frame.Request(F->Surface); }

}  // namespace emberhall
