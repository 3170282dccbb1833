/*
 * Connects an OpenGL window control to the application that draws into it. The window makes its
 * platform window through a callback that routes every message into WndProc, which passes
 * painting, sizing, closing and destruction on to std::function hooks; SetWindow and SetDisplay
 * fill those hooks, so creation hands the application its device context, a paint request becomes
 * Render, and a resize refreshes the monitor parts and the viewport. Each idle pass asks
 * FramePassDue whether the pacer allows a frame, starts the context once a drawable exists,
 * follows monitor changes and invalidates the window, so the drawing itself happens on the next
 * paint. Render draws on the window's own picture surfaces, once per monitor part, or as one
 * picture, and then swaps. Options are read and written machine-wide under unscrambled names.
 */
#include "app/GLApp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/PowerSaving.h"
#include "app/RunOptions.h"
#include "app/SnapShot.h"
#include "platform/FloatingPoint.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

namespace emberhall {

namespace {

// Takes the low 16 bits as signed, so a position left of or above the window stays negative:
// 0xFFFF gives -1, not 65535.
int LowWord(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
// Takes the high 16 bits as signed, the same way as LowWord.
int HighWord(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

// Thrown by Start when the desktop's colour depth is neither 16 nor 32 bits.
const char* const kColorDepthMessage =
    "Warning! This Program needs High Color (16 bits) or True Color (32 bits) to work in Preview Mode.\r\n"
    " Change the Color Depth of your Windows Desktop to run it!";
// Thrown by Start when the platform has no screen window.
const char* const kNoDisplayMessage = "No display could be opened: there is no screen to draw on.";
// Shown by CheckAcceleration when the context lists no accelerated formats.
const char* const kAccelerationMessage =
    "In this screen mode, hardware acceleration was not detected! The program runs in Software Rendering mode with "
    "lower performance and quality! You need to update your video drivers. See the HELP for more details.";

}  // namespace

// ---- TCustomGLWindow ----

TCustomGLWindow::TCustomGLWindow(TComponent* AOwner) : TComponent(AOwner) {}

TCustomGLWindow::~TCustomGLWindow() { DestroyHandle(); }

// Returns at once while a handle exists, so a change of placement needs DestroyHandle first, as
// DisplayChanged does.
void TCustomGLWindow::CreateHandle() {
  if (FHandle) return;
  TWindowParams p;
  // With no application attached the hook is empty and the window is never full screen.
  const bool fullScreen = IsFullScreen && IsFullScreen();
  // The full-screen window takes the screen's size; the windowed size comes back after it.
  if (fullScreen && !FFullScreenHandle) FNormalWidth = Width, FNormalHeight = Height;
  // For example, a 640 x 480 window going full screen stores 640 x 480, and coming back restores
  // that size before it is passed to the new window.
  if (!fullScreen && FFullScreenHandle) Width = FNormalWidth, Height = FNormalHeight;
  FFullScreenHandle = fullScreen;
  // Full screen comes before any parent, and a parent control before a foreign window.
  if (fullScreen) {
    p.Placement = TWindowPlacement::FullScreen;
  } else if (ParentControl) {
    p.Placement = TWindowPlacement::Child;
    p.Parent = ParentControl;
  } else if (ParentWindow) {
    p.Placement = TWindowPlacement::ForeignChild;
    p.Parent = ParentWindow;
  } else {
    p.Placement = TWindowPlacement::TopLevel;
  }
  FPlacement = p.Placement;
  p.Width = Width;
  p.Height = Height;
  // The hook is empty without an application, and 0 is passed then.
  p.VisualID = VisualID ? VisualID() : 0;
  p.Background = Color;
  p.IgnoreInput = IgnoreInput;
  if (Application) p.Title = Application->Title;
  // FHandle is set from WM_CREATE before WndProc handles that message, so WndProc can already ask
  // for the window's device context.
  const HWND created = Platform().Windows->CreateWindow(p, [this](HWND Wnd, TMessage& M) {
    if (M.Msg == WM_CREATE) FHandle = Wnd;
    WndProc(M);
  });
  // A failed creation leaves no handle, even if WM_CREATE arrived.
  if (!created) FHandle = 0;
  // The stored size becomes the client size the platform actually gave, which for a full-screen
  // window is the screen's.
  if (FHandle) Platform().Windows->GetClientSize(FHandle, Width, Height);
}

void TCustomGLWindow::DestroyHandle() {
  // FHandle is zeroed afterwards, so a second call does nothing.
  if (FHandle) Platform().Windows->DestroyWindow(FHandle);
  FHandle = 0;
}

void TCustomGLWindow::Invalidate() {
  if (FHandle) Platform().Windows->Invalidate(FHandle);
}

// Only stores the size; an existing window is not resized, and the values reach the next
// CreateHandle.
void TCustomGLWindow::SetBounds(int AWidth, int AHeight) {
  Width = AWidth;
  Height = AHeight;
}

void TCustomGLWindow::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_CREATE:
      // Taken once the window exists; DCReady hands it to the application, which keeps it as
      // DeviceContext.
      WindowDC = Platform().Windows->WindowDC(FHandle);
      if (DCReady) DCReady(WindowDC);
      break;
    case WM_PAINT:
      if (Paint) Paint(WindowDC);
      M.Result = 0;
      break;
    case WM_ERASEBKGND:
      M.Result = 1;  // the server paints the background; nothing to erase here
      break;
    case WM_SIZE:
      // OnResize runs after the stored size is updated, so handlers that read Width and Height see
      // the new values.
      Width = LowWord(M.LParam);
      Height = HighWord(M.LParam);
      if (OnResize) OnResize(Width, Height);
      break;
    case WM_CLOSE:
      // When CloseRequest returns true (the application was full screen) the window is kept; with
      // no hook, or false, it is destroyed.
      if (CloseRequest && CloseRequest()) {
        M.Result = 0;
      } else {
        DestroyHandle();  // the default handling of a close request
      }
      break;
    case WM_DESTROY:
      // Runs while WindowDC is still set, so the application can stop OpenGL before the device
      // context is forgotten.
      if (Destroyed) Destroyed();
      WindowDC = {};
      FHandle = 0;
      break;
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off before comparing; screensaver and
      // monitor-power commands get a result of 0.
      if ((M.WParam & 0xFFF0) == SC_SCREENSAVE || (M.WParam & 0xFFF0) == SC_MONITORPOWER) M.Result = 0;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (OnKeyDown) OnKeyDown(this, M.WParam);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (OnKeyUp) OnKeyUp(this, M.WParam);
      break;
    case WM_MOUSEMOVE:
      if (OnMouseMove) OnMouseMove(this, M.Msg, LowWord(M.LParam), HighWord(M.LParam));
      break;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (OnMouseDown) OnMouseDown(this, M.Msg, LowWord(M.LParam), HighWord(M.LParam));
      break;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
      if (OnMouseUp) OnMouseUp(this, M.Msg, LowWord(M.LParam), HighWord(M.LParam));
      // Releasing the left button also counts as a click, reported after OnMouseUp.
      if (M.Msg == WM_LBUTTONUP && OnClick) OnClick(this);
      break;
    case WM_LBUTTONDBLCLK:
      if (OnDblClick) OnDblClick(this);
      break;
    default:
      break;
  }
}

// ---- TCustomAppOpenGL ----

void TCustomAppOpenGL::SetGeneric(bool Value) {
  // An unchanged value does nothing, so the window is not rebuilt.
  if (Value == Generic) return;
  // The system's software renderer for the libraries and connections opened from now on.
  if (!LibrariesLoaded) {
    // Before the libraries load only the selection changes; the first load then uses it.
    SelectSoftwareRenderer(Value);
    TCustomOpenGL::SetGeneric(Value);
    return;
  }
  // A window made with a format of the other list cannot take one of this
  // list: it is made again, and the libraries are loaded again.
  TCustomGLWindow* window = Application ? Application->Window : nullptr;
  // Remembered so that only a window that existed is made again.
  const bool hadHandle = window && window->HandleAllocated();
  if (hadHandle) window->DestroyHandle();  // stops OpenGL through the window's destruction notice
  // StopOpenGL returns at once when the window's destruction has already stopped the context.
  if (Application) Application->StopOpenGL();
  StopContext();
  ForgetFormats();
  // The other renderer lists its own formats: both are chosen anew.
  AcceleratedFormatIndex = GenericFormatIndex = -1;
  // The libraries are unloaded before the new renderer is selected, and the window is made last,
  // so its VisualID request reaches ChooseVisual only after the switch.
  UnloadLibraries();
  SelectSoftwareRenderer(Value);
  TCustomOpenGL::SetGeneric(Value);
  if (hadHandle) window->CreateHandle();
}

void TCustomAppOpenGL::BeforeLoadLibraries() {
  // A window made before the options are read already needs a format; a
  // stored value that does not convert is reported by LoadOptions instead.
  if (Application) Application->ReadRendererSetting(true);
}

// ---- TCustomGLApplication ----

TCustomGLApplication::TCustomGLApplication(TComponent* AOwner) : TCustomGraphicApplicationPro(AOwner) {
  // No context exists while designing, which is why so many methods test Context for null.
  if (!Designing()) Context = std::make_unique<TCustomAppOpenGL>(this);
  Viewport = std::make_unique<TDefViewport>(this);
  // -1 when the command line gives no limit.
  FrameRateOverride = RunOptions().FrameRateLimit;
  // Puts the platform windows' messages into the application's loop; the destructor takes them out
  // again.
  if (Application) Application->AddMessageSource(&Platform().Windows->MessageSource());
}

TCustomGLApplication::~TCustomGLApplication() {
  if (!Designing()) {
    // Keeps any idle pass during teardown from drawing.
    Busy = true;
    try {
      // A failure to leave full screen is swallowed so the teardown goes on.
      if (Display && Display->FullScreen) Display->LeaveFullScreen();
    } catch (...) {
    }
    // Clears the hooks that capture this on the window and the display before the context is
    // destroyed.
    SetWindow(nullptr);
    SetDisplay(nullptr);
    Context.reset();
  }
  Viewport.reset();
  if (Application) Application->RemoveMessageSource(&Platform().Windows->MessageSource());
}

void TCustomGLApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomGraphicApplicationPro::Notification(AComponent, Operation);
  // A window or display being freed is forgotten so later calls see null; its hooks are not
  // cleared here.
  if (Operation != opRemove) return;
  if (AComponent == Display) Display = nullptr;
  if (AComponent == Window) Window = nullptr;
}

void TCustomGLApplication::Start() {
  if (!Platform().Windows->ScreenWindow()) throw Exception(kNoDisplayMessage);
  if (Display) {
    const TScreenMode& desktop = Display->GetDesktopMode();
    // For example, a 24-bit desktop throws even when the display lists 16- and 32-bit modes.
    if (Display->ColorDepths.empty() || (desktop.ColorDepth != 16 && desktop.ColorDepth != 32))
      throw Exception(kColorDepthMessage);
  }
  TCustomGraphicApplicationPro::Start();
}

void TCustomGLApplication::Stop() {
  StopOpenGL();
  TCustomGraphicApplicationPro::Stop();
}

void TCustomGLApplication::HandleException(TObject* Sender, const std::exception& E) {
  // Before the base reports the error, full screen is left; TerminateOnClose makes DisplayChanged
  // leave the window destroyed, and errors here are ignored so the report still happens.
  if (Display && Display->FullScreen) {
    try {
      PresentFrame();
      TerminateOnClose = true;
      Display->SetFullScreen(false);
    } catch (...) {
    }
  }
  TCustomGraphicApplicationPro::HandleException(Sender, E);
}

void TCustomGLApplication::DoMessage(TMsg& Msg, bool& Handled) {
  // Print Screen is acted on at its release and marked handled, so the base never sees it; without
  // a handler the file name is BaseName plus ".jpg", numbered by SaveSnapShot.
  if (Msg.message == WM_KEYUP && Msg.wParam == VK_SNAPSHOT) {
    Handled = true;
    if (OnSnapShot) {
      OnSnapShot(this);
    } else {
      SaveSnapShot(BaseName + ".jpg");
    }
    return;
  }
  TCustomGraphicApplicationPro::DoMessage(Msg, Handled);
}

namespace {
// How long a busy or suspended application waits before it looks again.
constexpr int kBusyWaitMilliseconds = 100;
// The longest a late frame waits for its surfaces before it looks again.
constexpr uint32_t kLateFrameWaitMilliseconds = 50;
}  // namespace

int32_t TCustomGLApplication::EffectiveFrameRateLimit() const {
  if (FrameRateOverride >= 0) return FrameRateOverride;
  // For example, an override of 30 always wins; without one, a limit of 60 on battery with
  // PowerSaving becomes PowerSavingLimit(60), otherwise it stays 60.
  return PowerSaving && (OnBattery || SoftwareRendering) ? PowerSavingLimit(FrameRateLimit) : FrameRateLimit;
}

bool TCustomGLApplication::FramePassDue() {
  // The battery is asked only where it may change the pace.
  OnBattery = PowerSaving && FrameRateOverride < 0 && !Designing() && Platform().PowerNotices->OnBattery();
  // The limit is set again on every pass, so a change of power source acts on the next frame.
  FPacer.SetLimit(EffectiveFrameRateLimit());
  TTimerPro& timer = GetTimer();
  // A frame of this slot found no surface ready: after one wait for
  // messages it is tried again, within the same slot.
  if (FFrameWait == fwWoken) {
    // The retry draws without asking the pacer, so FrameStarted is not called and the slot is not
    // counted twice.
    FFrameWait = fwNone;
    return true;
  }
  if (FFrameWait == fwWaiting) {
    FFrameWait = fwWoken;
    // A stopped timer counts as time 0.
    const uint32_t now = timer.Running ? timer.GetTime().Elapsed : 0;
    // Once the slot is over the frame is late: it waits for the answer
    // (which wakes the loop at once) instead of spinning, whatever the limit.
    uint32_t wait = FPacer.MillisecondsToNextFrame(now);
    // For example, 0 ms left waits 50, 20 ms left waits 20, and 80 ms left is cut to 50.
    if (wait == 0) wait = kLateFrameWaitMilliseconds;
    if (Application) Application->SetIdleWait(static_cast<int>(std::min(wait, kLateFrameWaitMilliseconds)));
    return false;
  }
  if (FPacer.Limit() == 0 || !timer.Running) return true;  // no limit, or the very first pass
  const uint32_t now = timer.GetTime().Elapsed;
  // FrameStarted only when a frame is due, marking this slot as used.
  if (FPacer.FrameDue(now)) {
    FPacer.FrameStarted(now);
    return true;
  }
  // Otherwise the loop may sleep until the next slot begins.
  if (Application) Application->SetIdleWait(static_cast<int>(FPacer.MillisecondsToNextFrame(now)));
  return false;
}

void TCustomGLApplication::Idle(TObject* Sender, bool& Done) {
  Done = false;
  if (Busy) {
    // Nothing is drawn while busy or suspended: wait for messages instead of
    // spinning, whatever the frame-rate limit.
    Done = true;
    if (Application) Application->SetIdleWait(kBusyWaitMilliseconds);
    return;
  }
  // Done lets the loop wait for messages for as long as FramePassDue allowed.
  if (!FramePassDue()) {
    Done = true;
    return;
  }
  // While set, a nested Idle returns at once with Done set.
  Busy = true;
  try {
    TCustomGraphicApplicationPro::Idle(Sender, Done);
    // The context starts in the first pass after the window delivered a device context with a
    // drawable, and the viewport is then sized to the window.
    if (Active && !ContextStarted && DeviceContext.Drawable) {
      StartOpenGL(DeviceContext);
      if (Window) ResizeViewport(Window->Width, Window->Height);
    }
    FollowMonitors(GetTimer().GetTime().Elapsed);
    // The frame is drawn on the paint this causes, through Paint and Render.
    if (Active && Window && Context && Context->Active) Window->Invalidate();
  } catch (...) {
    // Cleared before rethrowing, so later passes are not blocked for good.
    Busy = false;
    throw;
  }
  Busy = false;
  // The base Idle may have set Done; it is reset so the loop keeps calling Idle.
  Done = false;
}

void TCustomGLApplication::PowerOff() {
  TCustomGraphicApplicationPro::PowerOff();
  // Busy stays set until PowerOn, so nothing is drawn; Idle starts the context again afterwards.
  Busy = true;
  StopOpenGL();
}

void TCustomGLApplication::PowerOn() {
  TCustomGraphicApplicationPro::PowerOn();
  Busy = false;
}

void TCustomGLApplication::StartOpenGL(const TGLDeviceContext& DC) {
  if (!Context || Context->Active) return;
  Context->StartContext(DC);
  // Taken from the context's actual state, so a failed start leaves it false and Idle tries again
  // on the next pass.
  ContextStarted = Context->Active;
  // Feeds EffectiveFrameRateLimit's power-saving case.
  SoftwareRendering = ContextStarted && IsSoftwareRenderer(Context->GetRenderer());
  if (OnStartOpenGL) OnStartOpenGL(this);
}

void TCustomGLApplication::StopOpenGL() {
  if (!Context || !Context->Active) return;
  // The handler runs while the context is still active.
  if (OnStopOpenGL) OnStopOpenGL(this);
  Context->StopContext();
  ContextStarted = Context->Active;
}

void TCustomGLApplication::Render(const TGLDeviceContext& DC) {
  if (Designing() || !OnRender || !Context || !Context->Active) return;
  const long double now = GetTimer().GetTime().TotalSeconds();
  // The first frame gets a time of 0; frames at 10.00 s and 10.02 s then give 0.02.
  if (LastRenderTime == 0) LastRenderTime = now;
  const float deltaTime = static_cast<float>(now - LastRenderTime);
  LastRenderTime = now;
  MaskFPUExceptions();
  // When the platform lists picture surfaces for the window, they are drawn and swapped each on
  // its own, and the window's own swap is skipped.
  if (Window && Platform().Windows->PictureSurfaces(Window->Handle(), FSurfaces)) {
    RenderSurfaces(deltaTime);
    MaskFPUExceptions();
    return;
  }
  // More than one monitor part draws one picture per part; otherwise one picture uses the default
  // viewport.
  if (MonitorRects.size() > 1 && Window) {
    RenderPictures(deltaTime);
  } else {
    Viewport->Apply();
    OnRender(deltaTime, false);
  }
  MaskFPUExceptions();
  Context->SwapFrame(DC);
}

void TCustomGLApplication::RenderPictures(float DeltaTime) {
  // Even a scene that covers its viewport wholly leaves the window's parts on
  // no monitor to this clear.
  Viewport->Clear();
  glEnable(GL_SCISSOR_TEST);  // nothing of a picture reaches its neighbour
  const std::vector<TMonitorRect> rects = MonitorRects;  // a handler may resize the window
  for (size_t i = 0; i < rects.size(); ++i) {
    const TMonitorRect& r = rects[i];
    // For example, in a 1080-line window a part at Y 100 with 500 lines starts 480 rows from the
    // bottom.
    const int y = Window->Height - r.Y - r.Height;  // GL counts rows from the bottom
    glScissor(r.X, y, r.Width, r.Height);
    Viewport->Apply(r.X, y, r.Width, r.Height);
    FramePicture = static_cast<int>(i);
    ResizeViewport(r.Width, r.Height);
    // Only the first picture advances the scene; the others get 0.
    OnRender(i == 0 ? DeltaTime : 0.0f, false);
  }
  FramePicture = 0;
  // Turned off so later drawing is not clipped to the last part.
  glDisable(GL_SCISSOR_TEST);
}

void TCustomGLApplication::RenderSurfaces(float DeltaTime) {
  if (FSurfaces.empty()) {
    // The next FramePassDue waits for one message and then retries within the same slot.
    FFrameWait = fwWaiting;
    // A pass that drew no picture is no frame of the frame rate.
    if (PassCount > 0) --PassCount;
    return;
  }
  bool first = true;
  for (const TPictureSurface& s : FSurfaces) {
    // A surface the context cannot be made current on is skipped and does not use up the frame's
    // time.
    if (!Context->MakeCurrentOn(s.DC)) continue;
    Viewport->Apply(0, 0, s.Width, s.Height);
    FramePicture = s.Picture;
    ResizeViewport(s.Width, s.Height);
    OnRender(first ? DeltaTime : 0.0f, false);
    first = false;
    Context->SwapFrame(s.DC);
  }
  FramePicture = 0;
}

void TCustomGLApplication::UpdateMonitorRects() {
  // Cleared first, so a window without a handle, a top-level window or a child of a control keeps
  // an empty list and one picture.
  MonitorRects.clear();
  if (!Window || !Window->HandleAllocated()) return;
  const TWindowPlacement placement = Window->Placement();
  if (placement == TWindowPlacement::FullScreen || placement == TWindowPlacement::ForeignChild)
    MonitorRects = Platform().Windows->MonitorRects(Window->Handle());
}

void TCustomGLApplication::FollowMonitors(uint32_t Now) {
  if (!Window || !Window->HandleAllocated()) return;
  // Unsigned subtraction: with Now 5200 and the last check at 4500, 700 ms is too soon.
  if (Now - FLastMonitorCheck < kMonitorCheckMilliseconds) return;
  FLastMonitorCheck = Now;
  const std::vector<TMonitorRect> before = MonitorRects;
  UpdateMonitorRects();
  // Back to one picture: the scene is sized for the whole window again.
  if (MonitorRects != before) ResizeViewport(Window->Width, Window->Height);
}

void TCustomGLApplication::WindowDestroyed() {
  StopOpenGL();
  // With no drawable left, Idle does not start OpenGL until DCReady delivers a new context.
  DeviceContext = {};
  MonitorRects.clear();
}

void TCustomGLApplication::ResizeViewport(int AWidth, int AHeight) {
  // Nothing is sized while the context is inactive; Idle sizes the viewport right after the
  // context starts.
  if (OnResizeViewport && Context && Context->Active) OnResizeViewport(AWidth, AHeight);
}

void TCustomGLApplication::DisplayChanged() {
  TCustomForm* form = dynamic_cast<TCustomForm*>(Owner());
  if (Display && Display->FullScreen) {
    if (Window && Window->HandleAllocated()) {
      // Made again so CreateHandle chooses the full-screen placement.
      Window->DestroyHandle();
      Window->CreateHandle();  // now as the full-screen window
    }
    // The owning form stays disabled while full screen.
    if (form) form->Enabled = false;
  } else {
    if (form) form->Enabled = true;
    if (Window) {
      Window->DestroyHandle();
      // When the application is ending, the window stays destroyed after leaving full screen.
      const bool ending = TerminateOnClose || (Application && Application->Terminated());
      if (!ending) Window->CreateHandle();
    }
  }
  // Applied again because the window may be a new one.
  SetCursorHidden(CursorHidden);
}

void TCustomGLApplication::BeforeDisplayChange() {
  // The stored display settings are read once, before the first change.
  if (!DisplaySettingsLoaded) ReadDisplaySettings();
}

bool TCustomGLApplication::CloseRequested() {
  const bool wasFullScreen = IsFullScreen();
  // Returns true only when it was full screen, so the window survives; with TerminateOnClose the
  // application ends either way.
  if (wasFullScreen) Display->SetFullScreen(false);
  if (TerminateOnClose && Application) Application->Terminate();
  return wasFullScreen;
}

void TCustomGLApplication::SaveSnapShot(const std::string& FileName) {
  // Nothing is captured without an active context and a window.
  if (!Context || !Context->Active || !Window) return;
  // The back buffer still holds the frame just shown.
  Context->ScreenShot.Capture(Window->Width, Window->Height);
  // The file name is numbered with the capture's count.
  const std::string name = NumberedSnapShotName(FileName, Context->ScreenShot.Count);
  try {
    SaveSnapShotFile(name, BitmapFromCapture(Context->ScreenShot));
  } catch (const std::exception& e) {
    // A folder that cannot be written costs the picture, not the run.
    std::fprintf(stderr, "%s: the snapshot %s was not written: %s\n", Title.c_str(), name.c_str(), e.what());
  }
}

void TCustomGLApplication::PresentFrame() {
  if (Context && Context->Active) Context->SwapToEven(DeviceContext);
}

void TCustomGLApplication::CheckAcceleration() {
  if (Context && !Context->HasAcceleratedFormats())
    Platform().MessageBoxes->Show(kAccelerationMessage, Application ? Application->Title : Title, TMessageIcon::Error);
}

void TCustomGLApplication::AcceptMode(int32_t BitsPerPixel, int32_t, int32_t Height, bool& Accept) {
  // For example, 32 bits at 1024 x 768 is accepted; 24 bits, or 400 lines, is not; the width is
  // ignored.
  Accept = (BitsPerPixel == 16 || BitsPerPixel == 32) && Height >= 480;
}

void TCustomGLApplication::SetDisplay(TCustomGLDisplay* ADisplay) {
  if (ADisplay == Display) return;
  // The old display's hooks are cleared so it no longer calls into this application.
  if (Display) {
    Display->ModeFilter = nullptr;
    Display->AfterChange = nullptr;
    Display->BeforeChange = nullptr;
  }
  Display = ADisplay;
  if (!Display) return;
  Display->ModeFilter = AcceptMode;
  Display->AfterChange = [this](TObject*) { DisplayChanged(); };
  Display->BeforeChange = [this](TObject*) { BeforeDisplayChange(); };
}

void TCustomGLApplication::SetWindow(TCustomGLWindow* AWindow) {
  if (AWindow == Window) return;
  // The hooks capture this, so they are cleared from a window being replaced and, through the
  // destructor, before the application goes.
  if (Window) {
    Window->IsFullScreen = nullptr;
    Window->IsContextLive = nullptr;
    Window->CloseRequest = nullptr;
    Window->Destroyed = nullptr;
    Window->DCReady = nullptr;
    Window->Paint = nullptr;
    Window->OnResize = nullptr;
    Window->VisualID = nullptr;
  }
  Window = AWindow;
  if (!Window) return;
  Window->IsFullScreen = [this] { return IsFullScreen(); };
  Window->IsContextLive = [this] { return Context && Context->Active; };
  Window->CloseRequest = [this] { return CloseRequested(); };
  Window->Destroyed = [this] { WindowDestroyed(); };
  Window->DCReady = [this](const TGLDeviceContext& DC) {
    DeviceContext = DC;
    // The monitor parts are read as soon as the window exists.
    UpdateMonitorRects();
  };
  Window->Paint = [this](const TGLDeviceContext& DC) { Render(DC); };
  Window->OnResize = [this](int W, int H) {
    UpdateMonitorRects();
    ResizeViewport(W, H);
  };
  // Gives 0 without a context.
  Window->VisualID = [this] { return Context ? Context->ChooseVisual() : 0ul; };
}

// ---- stored settings ----

void TCustomGLApplication::ReadDisplaySettings() {
  // Machine-wide with unscrambled names, the same way SaveOptions writes them.
  SetMachineWide(true);
  ScrambledNames = false;
  if (Display) {
    Display->DesktopOnly = ReadOptionBool("DesktopOnly", Display->DesktopOnly);
    const std::string mode = ReadOptionString("FullScreenMode", Display->FullScreenMode.ModeText());
    try {
      // A stored mode that does not convert leaves the current one and is reported on stderr.
      Display->FullScreenMode.SetModeText(mode);
    } catch (const EConvertError&) {
      std::fprintf(stderr, "%s: the stored full-screen mode '%s' is not a mode; the current one is kept\n",
                   Title.c_str(), mode.c_str());
    }
  }
  // Set even without a display, so BeforeDisplayChange reads only once.
  DisplaySettingsLoaded = true;
}

void TCustomGLApplication::ReadRendererSetting(bool KeepErrors) {
  // Applied at most once; the designer and an application without a context skip it.
  if (RendererSettingLoaded || Designing() || !Context) return;
  SetMachineWide(true);
  ScrambledNames = false;
  bool software = false;
  try {
    software = ReadOptionBool("SoftwareRenderer", false);
  } catch (const Exception&) {
    // With KeepErrors the flag stays false and a later call without it throws.
    if (KeepErrors) return;
    throw;
  }
  RendererSettingLoaded = true;
  // Only a stored true switches the renderer; false leaves the current one.
  if (software) Context->SetGeneric(true);
}

void TCustomGLApplication::LoadOptions() {
  if (Designing()) return;
  ReadDisplaySettings();
  if (Context) {
    // Stored as a yes/no value and turned into a swap interval of 1 or 0.
    Context->SwapInterval = ReadOptionBool("WaitSync", Context->SwapInterval != 0) ? 1 : 0;
    ReadRendererSetting();
  }
  FrameRateLimit = ReadOptionInteger("FrameRateLimit", FrameRateLimit);
  // For example, a stored -5, or anything above MaxLimit, is reported and replaced by 60.
  if (FrameRateLimit < 0 || FrameRateLimit > TFramePacer::MaxLimit) {
    std::fprintf(stderr, "%s: the stored frame-rate limit %d is not from 0 to %d; 60 is used\n", Title.c_str(),
                 FrameRateLimit, TFramePacer::MaxLimit);
    FrameRateLimit = 60;
  }
  PowerSaving = ReadOptionBool("PowerSaving", PowerSaving);
  Viewport->WideScreen = ReadOptionBool("WideScreen", Viewport->WideScreen);
  TCustomGraphicApplicationPro::LoadOptions();
}

void TCustomGLApplication::SaveOptions() {
  if (Designing()) return;
  // Writes the same machine-wide, unscrambled keys that LoadOptions reads.
  SetMachineWide(true);
  ScrambledNames = false;
  if (Display) {
    WriteOptionBool("DesktopOnly", Display->DesktopOnly);
    WriteOptionString("FullScreenMode", Display->FullScreenMode.ModeText());
  }
  if (Context) {
    WriteOptionBool("WaitSync", Context->SwapInterval != 0);
    WriteOptionBool("SoftwareRenderer", Context->Generic);
  }
  WriteOptionInteger("FrameRateLimit", FrameRateLimit);
  WriteOptionBool("PowerSaving", PowerSaving);
  WriteOptionBool("WideScreen", Viewport->WideScreen);
  TCustomGraphicApplicationPro::SaveOptions();
}

}  // namespace emberhall
