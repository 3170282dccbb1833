// Win32 windows as the OpenGL window uses them, WGL contexts on them, and the
// display settings, on the real system (Wine on the test script's Xvfb).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "gl/OGL.h"
#include "platform/DisplaySettings.h"
#include "platform/GLPlatform.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32Windows.h"
#include "platform/win32/Win32.h"

namespace emberhall {
namespace {

// Drains the thread's queue through the message source, paints included.
void Pump(int Ms = 100) {
  IMessageSource& source = Win32MessageSource();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < end) {
    TMsg m;
    while (source.GetMessage(m)) source.DispatchMessage(m);
    // Asked once per round after the queue has been drained; its answer is not used here.
    source.GetIdleMessage(m);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Records every message id a window's procedure receives, in arrival order; the procedure captures
// this, so a recorder must outlive each window it serves.
struct TRecorder {
  std::vector<uint32_t> Messages;
  TWindowProc Proc() {
    return [this](HWND, TMessage& M) { Messages.push_back(M.Msg); };
  }
  int Count(uint32_t Msg) const {
    int n = 0;
    // The comparison adds 1 for each match and 0 otherwise.
    for (uint32_t m : Messages) n += m == Msg;
    return n;
  }
};

TWindowParams TopLevel(int W, int H) {
  TWindowParams p;
  p.Placement = TWindowPlacement::TopLevel;
  p.Width = W;
  p.Height = H;
  p.Title = "Emberhall window test";
  return p;
}

TEST(Win32Windows, ATopLevelWindowGetsItsMessagesInOrder) {
  IWindowSystem& ws = Win32WindowSystem();
  TRecorder r;
  // A failed creation returns 0; the messages sent during creation are already recorded when the
  // call returns.
  const HWND w = ws.CreateWindow(TopLevel(200, 150), r.Proc());
  ASSERT_NE(w, 0u);
  ASSERT_FALSE(r.Messages.empty());
  EXPECT_EQ(r.Messages.front(), WM_CREATE) << "WM_CREATE before anything else";
  int width = 0, height = 0;
  ASSERT_TRUE(ws.GetClientSize(w, width, height));
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 150);
  // The first pump lets the paints that follow creation happen, so the baseline leaves them out.
  Pump();
  const int paints = r.Count(WM_PAINT);
  ws.Invalidate(w);
  Pump();
  EXPECT_EQ(r.Count(WM_PAINT), paints + 1) << "one paint per invalidation";
  Pump();
  EXPECT_EQ(r.Count(WM_PAINT), paints + 1) << "a validated window is not painted again";

  // Posted straight through the system API, with the handle cast to the system's type, so it only
  // reaches the procedure through Pump.
  PostMessageW(reinterpret_cast<::HWND>(w), WM_KEYDOWN, VK_SPACE, 0);
  Pump();
  EXPECT_EQ(r.Count(WM_KEYDOWN), 1);

  // WM_DESTROY is checked without pumping, so destruction must deliver it before returning;
  // afterwards the handle is dead and size queries fail.
  ws.DestroyWindow(w);
  EXPECT_EQ(r.Count(WM_DESTROY), 1);
  EXPECT_FALSE(ws.WindowAlive(w));
  EXPECT_FALSE(ws.GetClientSize(w, width, height));
}

// The power status is asked at most once a second, but a change the system
// announces to a window is read at the next question; other broadcasts
// change nothing, and the window's handler gets them all.
TEST(Win32Windows, AnAnnouncedPowerStatusChangeIsReadAtOnce) {
  int reads = 0;
  bool battery = false;
  // Counts each real read of the power status; the reader answers with whatever battery holds at
  // that moment.
  TWin32PowerNotices power([&] {
    ++reads;
    return battery;
  });
  TRecorder r;
  const HWND w = Win32WindowSystem().CreateWindow(TopLevel(100, 80), r.Proc());
  ASSERT_NE(w, 0u);
  const auto broadcast = [&](WPARAM Event) {
    SendMessageW(reinterpret_cast<::HWND>(w), WM_POWERBROADCAST, Event, 0);
  };
  // Battery is set before Act runs, Answer is the expected OnBattery result and Reads is the
  // running total of reads.
  struct TStep {
    const char* What;
    std::function<void()> Act;
    bool Battery;  // the status from now on
    bool Answer;
    int Reads;
  };
  // Trace: read 1 answers false; battery turns true within the second, but the remembered false
  // comes back with no read; a resume broadcast changes nothing; the status-change broadcast
  // forces read 2, giving true; battery turns false, yet the remembered true stays.
  const TStep steps[] = {
      {"first question", [] {}, false, false, 1},
      {"within the second: the remembered status", [] {}, true, false, 1},
      {"another broadcast", [&] { broadcast(PBT_APMRESUMESUSPEND); }, true, false, 1},
      {"the announced change", [&] { broadcast(PBT_APMPOWERSTATUSCHANGE); }, true, true, 2},
      {"and after it, once a second again", [] {}, false, true, 2},
  };
  for (const TStep& s : steps) {
    battery = s.Battery;
    s.Act();
    EXPECT_EQ(power.OnBattery(), s.Answer) << s.What;
    EXPECT_EQ(reads, s.Reads) << s.What;
  }
  // Both broadcasts, the ignored one included, reached the window's own handler.
  EXPECT_EQ(r.Count(WM_POWERBROADCAST), 2);
  Win32WindowSystem().DestroyWindow(w);
}

TEST(Win32Windows, AChildFillsItsParentAndFollowsItsSize) {
  IWindowSystem& ws = Win32WindowSystem();
  TRecorder parentMessages, childMessages;
  const HWND parent = ws.CreateWindow(TopLevel(320, 240), parentMessages.Proc());
  ASSERT_NE(parent, 0u);
  // Both child placements share one recorder, so the WM_SIZE check only proves that at least one
  // arrived.
  for (TWindowPlacement placement : {TWindowPlacement::Child, TWindowPlacement::ForeignChild}) {
    TWindowParams p;
    p.Placement = placement;
    p.Parent = parent;
    const HWND child = ws.CreateWindow(p, childMessages.Proc());
    ASSERT_NE(child, 0u);
    int w = 0, h = 0;
    ASSERT_TRUE(ws.GetClientSize(child, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    RECT r{0, 0, 400, 300};
    // Turns the wanted 400 x 300 client area into an outer size, because SetWindowPos sizes the
    // frame; this assumes the parent has the WS_OVERLAPPEDWINDOW frame.
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(reinterpret_cast<::HWND>(parent), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    ASSERT_TRUE(ws.GetClientSize(child, w, h));
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_GE(childMessages.Count(WM_SIZE), 1);
    ws.DestroyWindow(child);
    SetWindowPos(reinterpret_cast<::HWND>(parent), nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
    // Puts the parent back to a 320 x 240 client area, so the next placement starts from the size
    // the checks above expect.
    RECT c{0, 0, 320, 240};
    AdjustWindowRectEx(&c, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(reinterpret_cast<::HWND>(parent), nullptr, 0, 0, c.right - c.left, c.bottom - c.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  }
  ws.DestroyWindow(parent);
}

TEST(Win32Windows, AChildDiesWithItsParentAndAGoneParentIsRefused) {
  IWindowSystem& ws = Win32WindowSystem();
  TRecorder parentMessages, childMessages;
  const HWND parent = ws.CreateWindow(TopLevel(160, 120), parentMessages.Proc());
  TWindowParams p;
  p.Placement = TWindowPlacement::ForeignChild;
  p.Parent = parent;
  const HWND child = ws.CreateWindow(p, childMessages.Proc());
  ASSERT_NE(child, 0u);
  // Only the parent is destroyed; the child's WM_DESTROY must come from the parent's destruction.
  ws.DestroyWindow(parent);
  EXPECT_EQ(childMessages.Count(WM_DESTROY), 1) << "the preview ends with the window it is shown in";
  EXPECT_FALSE(ws.WindowAlive(child));
  // The parent handle is gone, so creating a child of it returns 0.
  EXPECT_EQ(ws.CreateWindow(p, childMessages.Proc()), 0u);
}

TEST(Win32Windows, InputIsLeftToTheParentWhenAsked) {
  IWindowSystem& ws = Win32WindowSystem();
  TRecorder r;
  TWindowParams p = TopLevel(100, 100);
  // With IgnoreInput set, keyboard and mouse messages are kept from the procedure, but WM_CLOSE
  // still reaches it.
  p.IgnoreInput = true;
  const HWND w = ws.CreateWindow(p, r.Proc());
  ASSERT_NE(w, 0u);
  for (UINT msg : {WM_KEYDOWN, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_CLOSE})
    PostMessageW(reinterpret_cast<::HWND>(w), msg, 0, 0);
  Pump();
  EXPECT_EQ(r.Count(WM_KEYDOWN) + r.Count(WM_LBUTTONDOWN) + r.Count(WM_MOUSEMOVE), 0);
  EXPECT_EQ(r.Count(WM_CLOSE), 1) << "closing still arrives";
  ws.DestroyWindow(w);
}

TEST(Win32Windows, MonitorPartsCoverTheWindow) {
  IWindowSystem& ws = Win32WindowSystem();
  TRecorder r;
  const HWND w = ws.CreateWindow(TopLevel(300, 200), r.Proc());
  const std::vector<TMonitorRect> parts = ws.MonitorRects(w);
  ASSERT_EQ(parts.size(), 1u) << "one monitor on the test screen";
  // The single monitor holds the whole 300 x 200 window, so the one part is expected to match the
  // window's own area from 0, 0.
  EXPECT_EQ(parts[0], (TMonitorRect{0, 0, 300, 200}));
  ws.DestroyWindow(w);
}

// A real WGL context on a window (a top-level one, and one inside another
// window as the preview is): the colour it clears to is read back.
void ClearAndReadBack(HWND W) {
  IGLPlatform& gl = GLPlatform();
  const TGLDeviceContext dc = Win32WindowSystem().WindowDC(W);
  ASSERT_NE(dc.Display, nullptr);
  const std::vector<TPixelFormatDescriptor> formats = gl.DescribePixelFormats(dc);
  ASSERT_FALSE(formats.empty());
  const TPixelFormatDescriptor* chosen = nullptr;
  // Takes the first format that draws to a window, is double buffered, has at least 24 colour and
  // 16 depth bits and needs no palette.
  for (const auto& f : formats)
    if (f.DrawToWindow && f.DoubleBuffer && f.ColorBits >= 24 && f.DepthBits >= 16 && !f.NeedPalette) {
      chosen = &f;
      break;
    }
  ASSERT_NE(chosen, nullptr);
  ASSERT_TRUE(gl.SetPixelFormat(dc, *chosen));
  EXPECT_TRUE(gl.SetPixelFormat(dc, *chosen)) << "setting the same format again is no error";
  HGLRC rc = gl.CreateContext(dc, *chosen);
  ASSERT_NE(rc, nullptr);
  ASSERT_TRUE(gl.MakeCurrent(dc, rc));
  // Extensions are loaded only after MakeCurrent, because WGL looks up extension functions through
  // a current context.
  gl.LoadExtensions();
  EXPECT_NE(gl.ExtensionsString(dc), nullptr);
  if (gl.HasSwapInterval()) gl.SetSwapInterval(dc, 0);
  glViewport(0, 0, 64, 64);
  // Clearing to 0.5 green gives 127.5 as a byte, so the read-back green is allowed to be 127 or
  // 128.
  glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  uint8_t pixel[4] = {};
  // Read from the back buffer before SwapBuffers, whose contents are undefined after the swap;
  // (32, 32) is the middle of the 64 x 64 viewport.
  glReadBuffer(GL_BACK);
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_EQ(pixel[2], 0);
  gl.SwapBuffers(dc);
  // The context is released before ClearExtensions and deleted last; once cleared, the swap
  // interval no longer reports as available.
  EXPECT_TRUE(gl.MakeCurrent(dc, nullptr));
  gl.ClearExtensions();
  EXPECT_FALSE(gl.HasSwapInterval());
  gl.DeleteContext(dc, rc);
}

TEST(WGLPlatform, AContextOnAWindowDrawsAndReadsBack) {
  // The GL library is loaded and handed to the platform before any window exists, and the end of
  // the test undoes both in reverse order.
  LoadOpenGL(DefaultOpenGLLibrary);
  ASSERT_NE(OpenGLLibrary, nullptr);
  GLPlatform().LibraryLoaded(OpenGLLibrary);
  IWindowSystem& ws = Win32WindowSystem();
  TRecorder r;
  const HWND top = ws.CreateWindow(TopLevel(64, 64), r.Proc());
  ClearAndReadBack(top);
  const HWND parent = ws.CreateWindow(TopLevel(64, 64), r.Proc());
  TWindowParams p;
  p.Placement = TWindowPlacement::Child;
  p.Parent = parent;
  const HWND child = ws.CreateWindow(p, r.Proc());
  ASSERT_NE(child, 0u);
  ClearAndReadBack(child);
  // The child is destroyed before its parent.
  for (HWND w : {child, parent, top}) ws.DestroyWindow(w);
  GLPlatform().LibraryLoaded(nullptr);
  UnloadOpenGL();
}

TEST(Win32DisplaySettings, TheDesktopModeIsListedAndAcceptedAndNonsenseIsNot) {
  IDisplaySettings& settings = SystemDisplaySettings();
  const TVideoMode desktop = settings.DesktopMode();
  EXPECT_GT(desktop.Width, 0);
  EXPECT_GT(desktop.Height, 0);
  const std::vector<TVideoMode> modes = settings.ListModes();
  ASSERT_FALSE(modes.empty());
  bool listed = false;
  for (const TVideoMode& m : modes) listed |= m.Width == desktop.Width && m.Height == desktop.Height;
  EXPECT_TRUE(listed);
  EXPECT_TRUE(settings.TestMode(desktop));
  // A mode that cannot exist must be refused.
  EXPECT_FALSE(settings.TestMode({12345, 7, 32}));
  // With switching forbidden, even the desktop mode is refused; switching is allowed again
  // afterwards so later tests are unaffected.
  SetDisplaySwitchingAllowed(false);
  EXPECT_FALSE(settings.ChangeMode(desktop)) << "switching forbidden";
  SetDisplaySwitchingAllowed(true);
}

}  // namespace
}  // namespace emberhall
