/*
 * Keeps a table of the program's X windows on the GL display, keyed by X window id, each entry
 * holding its handler, placement, last size, pending-paint flag and grab state. CreateX11Window
 * fills an entry, sends WM_CREATE and maps the window. TX11Source drains pending X events through
 * Translate into messages, delivers them with SendX11Message, and hands out WM_PAINT for
 * invalidated windows on idle calls. Children follow their parent's size through its
 * ConfigureNotify events. The pointer's hidden and busy flags are global and are reapplied to
 * every window when they change.
 */
#include "platform/x11/X11Windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <time.h>

#include <map>

#include "platform/glx/GLXPlatform.h"
#include "platform/x11/X11ErrorTrap.h"
#include "platform/x11/X11Monitors.h"
#include "platform/x11/X11Scale.h"
#include "platform/xkb/KeySyms.h"

namespace emberhall {

namespace {

// Width and Height hold the last size reported, so a ConfigureNotify with the same size makes no
// WM_SIZE.
struct TWindowRecord {
  TWindowPlacement Placement;
  TWindowProc Proc;
  unsigned long Parent = 0;  // watched for its size (Child, ForeignChild)
  Colormap OwnColormap = 0;
  // Set by the last Expose of a series or by InvalidateX11Window; cleared when GetIdleMessage
  // hands out WM_PAINT.
  bool Invalid = false;
  // True only for a full-screen window that became viewable and got the keyboard or the pointer.
  bool Grabbed = false;
  int Width = 0, Height = 0;
};

// Every window created here and not yet destroyed, ordered by X window id.
std::map<HWND, TWindowRecord> windows;
Atom wmDelete = 0;
// Both cursors are created on first use and shared by all windows.
Cursor blankCursor = 0;
Cursor busyCursor = 0;
bool pointerHidden = false;
bool pointerBusy = false;

// The press that a next press may pair with to make a double click.
struct TLastPress {
  HWND Wnd = 0;
  unsigned Button = 0;
  Time When = 0;
  int X = 0, Y = 0;
} lastPress;

// In milliseconds, the unit of X event times.
constexpr Time DoubleClickTime = 500;
constexpr int DoubleClickDistance = 4;

// Reads the size under an error trap, so a window that is gone gives false instead of an X error;
// width and height stay untouched then.
bool ParentSize(Display* d, Window w, int& width, int& height) {
  TX11ErrorTrap trap(d);
  XWindowAttributes a{};
  const Status ok = XGetWindowAttributes(d, w, &a);
  if (!trap.Sync() || !ok) return false;
  width = a.width;
  height = a.height;
  return true;
}

Cursor BlankCursor(Display* d) {
  if (!blankCursor) {
    // A 1x1 pixmap of depth 1 serves as both the shape and the mask of the cursor.
    Pixmap p = XCreatePixmap(d, DefaultRootWindow(d), 1, 1, 1);
    XColor black{};
    blankCursor = XCreatePixmapCursor(d, p, p, &black, &black, 0, 0);
    // The cursor does not need the pixmap once it is made, so the pixmap is freed at once.
    XFreePixmap(d, p);
  }
  return blankCursor;
}

Cursor BusyCursor(Display* d) {
  if (!busyCursor) busyCursor = XCreateFontCursor(d, XC_watch);
  return busyCursor;
}

// The pointer over w: blank while hidden, the busy one while busy, else the parent's.
void DefinePointer(Display* d, Window w) {
  if (pointerHidden) {
    XDefineCursor(d, w, BlankCursor(d));
  } else if (pointerBusy) {
    XDefineCursor(d, w, BusyCursor(d));
  } else {
    XUndefineCursor(d, w);
  }
}

// Polls up to 200 times with 10 ms pauses (about 2 s). A grab on a window that is not viewable
// fails, so CreateX11Window waits here before grabbing.
bool WaitViewable(Display* d, Window w) {
  for (int i = 0; i < 200; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return true;
    timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

// Keyboard and pointer go to the full-screen window only; a client that
// holds a grab already is waited for a moment. Whatever could be had is kept:
// a run that holds only the keyboard still ends on a key, and one without the
// keyboard takes the focus, so that keys reach it while nobody grabs them.
bool GrabInput(Display* d, Window w) {
  const timespec pause{0, 10 * 1000 * 1000};
  bool keyboard = false, pointer = false;
  // Each grab is tried up to 100 times, 10 ms apart (about 1 s), while another client holds it.
  for (int i = 0; i < 100 && !keyboard; ++i) {
    keyboard = XGrabKeyboard(d, w, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    if (!keyboard) nanosleep(&pause, nullptr);
  }
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  for (int i = 0; i < 100 && !pointer; ++i) {
    // The pointer is confined to w, and None keeps the window's own cursor.
    pointer = XGrabPointer(d, w, True, mask, GrabModeAsync, GrabModeAsync, w, None, CurrentTime) == GrabSuccess;
    if (!pointer) nanosleep(&pause, nullptr);
  }
  if (!keyboard) XSetInputFocus(d, w, RevertToParent, CurrentTime);
  return keyboard || pointer;
}

// Whether another window still lives in this parent, so that the parent's StructureNotify
// selection must stay.
bool ParentStillWatched(unsigned long parent) {
  for (const auto& [w, r] : windows)
    if (r.Parent == parent) return true;
  return false;
}

// Maps X state bits to the MK_ flags of Windows messages. X button 3 is the right button (0x0002)
// and button 2 the middle one (0x0010).
WPARAM MouseKeys(unsigned state) {
  WPARAM keys = 0;
  if (state & Button1Mask) keys |= 0x0001;
  if (state & Button3Mask) keys |= 0x0002;
  if (state & ShiftMask) keys |= 0x0004;
  if (state & ControlMask) keys |= 0x0008;
  if (state & Button2Mask) keys |= 0x0010;
  return keys;
}

bool TranslateButton(const XButtonEvent& e, TMsg& m) {
  static const uint32_t down[3] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
  static const uint32_t up[3] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
  static const uint32_t dbl[3] = {WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK};
  // Only buttons 1..3 make messages. The tables are indexed left, middle, right, matching buttons
  // 1, 2, 3.
  if (e.button < 1 || e.button > 3) return false;
  const int b = static_cast<int>(e.button) - 1;
  m.lParam = MakeLParam(e.x, e.y);
  m.wParam = MouseKeys(e.state);
  if (e.type == ButtonRelease) {
    m.message = up[b];
    return true;
  }
  // Example: a press at time 1000 at (10,10), then the same button on the same window at 1400 at
  // (13,12). The gap of 400 is at most 500, and the distances 3 and 2 are at most 4, so the second
  // press becomes a double click. The subtraction is unsigned, so an earlier time wraps to a large
  // gap and fails.
  const bool twice = lastPress.Wnd == e.window && lastPress.Button == e.button &&
                     e.time - lastPress.When <= DoubleClickTime && std::abs(e.x - lastPress.X) <= DoubleClickDistance &&
                     std::abs(e.y - lastPress.Y) <= DoubleClickDistance;
  m.message = twice ? dbl[b] : down[b];
  // Clearing after a double click makes a third quick press a plain down again.
  lastPress = twice ? TLastPress{} : TLastPress{e.window, e.button, e.time, e.x, e.y};
  return true;
}

// Follows the size of a watched parent: every child that lives in it.
void ParentResized(Display* d, Window parent, int width, int height) {
  for (auto& [w, r] : windows)
    if (r.Parent == parent) XResizeWindow(d, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

// Turns an event into a message; false when it makes none.
bool Translate(Display* d, XEvent& e, TMsg& m) {
  const HWND wnd = e.xany.window;
  auto it = windows.find(wnd);
  // A ConfigureNotify for a window not in the table comes from a parent selected with
  // StructureNotifyMask at creation.
  if (e.type == ConfigureNotify && it == windows.end()) {
    ParentResized(d, e.xconfigure.window, e.xconfigure.width, e.xconfigure.height);
    return false;
  }
  if (it == windows.end()) return false;
  m = TMsg{wnd, 0, 0, 0};
  switch (e.type) {
    case Expose:
      // Only the last Expose of a series (count 0) marks the window; GetIdleMessage then repaints
      // it once.
      if (e.xexpose.count == 0) it->second.Invalid = true;
      return false;
    case ConfigureNotify:
      // Moves and restacking also send ConfigureNotify; they make no WM_SIZE unless the size
      // changed.
      if (e.xconfigure.width == it->second.Width && e.xconfigure.height == it->second.Height) return false;
      it->second.Width = e.xconfigure.width;
      it->second.Height = e.xconfigure.height;
      m.message = WM_SIZE;
      m.lParam = MakeLParam(e.xconfigure.width, e.xconfigure.height);
      return true;
    case KeyPress:
    case KeyRelease: {
      // Index 0 takes the keysym without Shift, so the key code does not depend on Shift.
      const auto keySym = static_cast<uint32_t>(XLookupKeysym(&e.xkey, 0));
      return KeyMessage(keySym, e.type == KeyPress, e.xkey.state & Mod1Mask, e.xkey.keycode, m);
    }
    case ButtonPress:
    case ButtonRelease:
      return TranslateButton(e.xbutton, m);
    case MotionNotify:
      m.message = WM_MOUSEMOVE;
      m.wParam = MouseKeys(e.xmotion.state);
      m.lParam = MakeLParam(e.xmotion.x, e.xmotion.y);
      return true;
    case ClientMessage:
      // WM_DELETE_WINDOW is the only protocol registered in CreateX11Window.
      if (static_cast<Atom>(e.xclient.data.l[0]) != wmDelete) return false;
      m.message = WM_CLOSE;
      return true;
    case DestroyNotify: {
      // Destroyed from outside (its foreign parent went away): tell its handler.
      if (e.xdestroywindow.window != wnd) return false;
      // The record is copied and erased before the handler runs. The handler then sees the window
      // as gone, and a DestroyX11Window called from it returns at once.
      TWindowRecord record = it->second;
      windows.erase(it);
      TMessage msg{WM_DESTROY, 0, 0, 0};
      record.Proc(wnd, msg);
      return false;
    }
    default:
      return false;
  }
}

class TX11Source : public IMessageSource {
 public:
  bool GetMessage(TMsg& Msg) override {
    // Without windows there are no events to read: no message and, below, no descriptor.
    Display* d = windows.empty() ? nullptr : GLXDisplay();
    if (!d) return false;
    // Events that translate to nothing are consumed here, and the loop goes on to the next queued
    // one.
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (Translate(d, e, Msg)) return true;
    }
    return false;
  }
  void DispatchMessage(const TMsg& Msg) override { SendX11Message(Msg.hwnd, Msg.message, Msg.wParam, Msg.lParam); }
  int FileDescriptor() const override {
    Display* d = windows.empty() ? nullptr : GLXDisplay();
    // The connection's socket, for the application loop to wait on; -1 while no window exists.
    return d ? ConnectionNumber(d) : -1;
  }
  bool GetIdleMessage(TMsg& Msg) override {
    // One WM_PAINT per call, for the first invalid window in id order. The flag is cleared first,
    // so a paint that invalidates the window again is handed out on a later call.
    for (auto& [w, r] : windows) {
      if (!r.Invalid) continue;
      r.Invalid = false;
      Msg = TMsg{w, WM_PAINT, 0, 0};
      return true;
    }
    return false;
  }
};

// The caption and class the window manager and task lists show.
void NameTopLevel(Display* D, Window W, const std::string& Title) {
  if (!Title.empty()) XStoreName(D, W, Title.c_str());
  // Instance and class names for the WM_CLASS property.
  XClassHint hint{const_cast<char*>("emberhall"), const_cast<char*>("Emberhall")};
  XSetClassHint(D, W, &hint);
}

}  // namespace

HWND CreateX11Window(const TWindowParams& Params, TWindowProc Proc) {
  Display* d = GLXDisplay();
  if (!d) return 0;
  const int screen = DefaultScreen(d);
  const bool fullScreen = Params.Placement == TWindowPlacement::FullScreen;
  const bool topLevel = Params.Placement == TWindowPlacement::TopLevel;
  // Full-screen and top-level windows hang on the root; other placements use Params.Parent, which
  // may be another program's window.
  Window parent = fullScreen || topLevel ? RootWindow(d, screen) : Params.Parent;
  int width = Params.Width, height = Params.Height;
  // When the parent is gone nothing is created.
  if (!ParentSize(d, parent, width, height)) return 0;  // also the size that fills the parent
  if (topLevel) {
    // A top-level window takes the requested size; 0 or a negative value becomes 1, since X
    // refuses zero sizes.
    width = Params.Width > 0 ? Params.Width : 1;
    height = Params.Height > 0 ? Params.Height : 1;
  }

  Visual* visual = DefaultVisual(d, screen);
  int depth = DefaultDepth(d, screen);
  // A visual id from GL setup replaces the default; an id the server does not know keeps the
  // default visual and depth.
  if (Params.VisualID) {
    XVisualInfo templ{};
    templ.visualid = Params.VisualID;
    int n = 0;
    if (XVisualInfo* info = XGetVisualInfo(d, VisualIDMask, &templ, &n)) {
      visual = info->visual;
      depth = info->depth;
      XFree(info);
    }
  }
  XSetWindowAttributes a{};
  unsigned long mask = CWBackPixel | CWBorderPixel | CWEventMask | CWOverrideRedirect;
  // The program's colours keep red in the low byte; a true-colour X pixel keeps it high.
  const uint32_t c = Params.Background;
  // Example: 0x00336699 (red 0x99 in the low byte) becomes the pixel 0x996633.
  a.background_pixel = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  a.border_pixel = 0;
  // A child of the root window drawn as its picture is no window for the
  // window manager to frame.
  const bool onRoot = !fullScreen && !topLevel && parent == RootWindow(d, screen);
  // Override-redirect also keeps the window manager from framing or moving a full-screen window.
  a.override_redirect = fullScreen || onRoot;
  // StructureNotify brings this window's own ConfigureNotify and DestroyNotify.
  a.event_mask = ExposureMask | StructureNotifyMask;
  if (!Params.IgnoreInput)
    a.event_mask |= KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                    FocusChangeMask;
  TWindowRecord record{Params.Placement, std::move(Proc)};
  if (visual != DefaultVisual(d, screen)) {
    // A window of a non-default visual needs a colormap of that visual; the record owns it and
    // DestroyX11Window frees it.
    record.OwnColormap = XCreateColormap(d, RootWindow(d, screen), visual, AllocNone);
    a.colormap = record.OwnColormap;
    mask |= CWColormap;
  }
  const Window w = XCreateWindow(d, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                 depth, InputOutput, visual, mask, &a);
  // The atom is looked up once and reused for every window.
  if (!wmDelete) wmDelete = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &wmDelete, 1);
  if (topLevel) NameTopLevel(d, w, Params.Title);
  if (!fullScreen && !topLevel) {
    record.Parent = parent;
    XSelectInput(d, parent, StructureNotifyMask);
  }
  record.Width = width;
  record.Height = height;
  DefinePointer(d, w);
  // The record is stored before WM_CREATE so that the handler can already use the window through
  // these functions.
  windows[w] = record;
  SendX11Message(w, WM_CREATE, 0, 0);
  if (!X11WindowExists(w)) return 0;  // its handler destroyed it again
  if (fullScreen) {
    XMapRaised(d, w);
    // Grabbed is set only if the window became viewable and at least one grab succeeded.
    windows[w].Grabbed = WaitViewable(d, w) && GrabInput(d, w);
  } else if (onRoot) {
    XMapWindow(d, w);
    XLowerWindow(d, w);  // under every other window, as the desktop's picture
  } else {
    XMapWindow(d, w);
  }
  // Waits until the server has handled the map and grabs, so the window exists there when the
  // caller gets it.
  XSync(d, False);
  return w;
}

void DestroyX11Window(HWND Wnd) {
  auto it = windows.find(Wnd);
  if (it == windows.end()) return;
  Display* d = GLXDisplay();
  // WM_DESTROY goes out while the record still exists. The lookup is repeated because the handler
  // may have removed the record.
  SendX11Message(Wnd, WM_DESTROY, 0, 0);
  it = windows.find(Wnd);
  if (it == windows.end()) return;
  TWindowRecord record = it->second;
  windows.erase(it);
  if (record.Grabbed) {
    // Both grabs are released even if only one was had.
    XUngrabPointer(d, CurrentTime);
    XUngrabKeyboard(d, CurrentTime);
  }
  XDestroyWindow(d, Wnd);
  if (record.OwnColormap) XFreeColormap(d, record.OwnColormap);
  // The parent's selection is cleared only when no other child still lives in it.
  if (record.Parent && !ParentStillWatched(record.Parent)) {
    TX11ErrorTrap trap(d);
    XSelectInput(d, record.Parent, NoEventMask);  // the parent may be gone already
    trap.Sync();
  }
  // A later window that gets the same id cannot pair with an old press.
  if (lastPress.Wnd == Wnd) lastPress = {};
  XSync(d, False);
}

bool X11WindowExists(HWND Wnd) { return windows.count(Wnd) != 0; }

bool X11WindowAlive(unsigned long Window) {
  Display* d = GLXDisplay();
  int w = 0, h = 0;
  // True only while the server still answers for the id; ParentSize's error trap catches a window
  // that is gone.
  return d && Window && ParentSize(d, Window, w, h);
}

void InvalidateX11Window(HWND Wnd) {
  auto it = windows.find(Wnd);
  if (it != windows.end()) it->second.Invalid = true;
}

bool GetX11ClientSize(HWND Wnd, int& Width, int& Height) {
  auto it = windows.find(Wnd);
  if (it == windows.end()) return false;
  Width = it->second.Width;
  Height = it->second.Height;
  return true;
}

TGLDeviceContext X11WindowDC(HWND Wnd) {
  Display* d = GLXDisplay();
  // An unknown window gets drawable 0 on the display.
  return {d, d ? DefaultScreen(d) : 0, X11WindowExists(Wnd) ? Wnd : 0};
}

LRESULT SendX11Message(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
  auto it = windows.find(Wnd);
  if (it == windows.end()) return 0;
  TWindowProc proc = it->second.Proc;  // the handler may destroy its window
  TMessage m{Msg, WParam, LParam, 0};
  // Result starts at 0, so a missing handler, or one that sets nothing, returns 0.
  if (proc) proc(Wnd, m);
  return m.Result;
}

void SetX11PointerHidden(bool Hidden) {
  pointerHidden = Hidden;
  Display* d = windows.empty() ? nullptr : GLXDisplay();
  if (!d) return;
  // DefinePointer puts hidden before busy for each window.
  for (const auto& [w, r] : windows) DefinePointer(d, w);
  // Sends the cursor changes now instead of waiting for the next request that flushes.
  XFlush(d);
}

void SetX11PointerBusy(bool Busy) {
  pointerBusy = Busy;
  // Reapplies the cursors with the current hidden flag, which now sees the new busy flag.
  SetX11PointerHidden(pointerHidden);
}

bool X11PointerHidden() { return pointerHidden; }

IMessageSource& X11MessageSource() {
  static TX11Source source;
  return source;
}

namespace {

class TX11WindowSystem : public IWindowSystem {
 public:
  HWND CreateWindow(const TWindowParams& Params, TWindowProc Proc) override {
    return CreateX11Window(Params, std::move(Proc));
  }
  void DestroyWindow(HWND Wnd) override { DestroyX11Window(Wnd); }
  void Invalidate(HWND Wnd) override { InvalidateX11Window(Wnd); }
  bool GetClientSize(HWND Wnd, int& Width, int& Height) override { return GetX11ClientSize(Wnd, Width, Height); }
  TGLDeviceContext WindowDC(HWND Wnd) override { return X11WindowDC(Wnd); }
  std::vector<TMonitorRect> MonitorRects(HWND Wnd) override { return X11MonitorRects(Wnd); }
  HWND ScreenWindow() override {
    Display* d = GLXDisplay();
    return d ? DefaultRootWindow(d) : 0;
  }
  bool WindowAlive(HWND Wnd) override { return X11WindowAlive(Wnd); }
  IMessageSource& MessageSource() override { return X11MessageSource(); }
  // One factor for the whole display: what its desktop asked for when the
  // program started.
  double ScaleFactor(HWND) override {
    // 0 means not yet read; a factor of 0 from X11ScaleFactor would be read again on each call.
    if (FScale == 0) FScale = X11ScaleFactor(GLXDisplay());
    return FScale;
  }

 private:
  double FScale = 0;
};

}  // namespace

IWindowSystem& X11WindowSystem() {
  static TX11WindowSystem system;
  return system;
}

}  // namespace emberhall

namespace emberhall {

// True while any window still holds the grab it took at creation; DestroyX11Window drops it.
bool X11FullScreenGrabbed() {
  for (const auto& [w, r] : windows)
    if (r.Grabbed) return true;
  return false;
}

}  // namespace emberhall
