// The seat's pointer on the test script's headless sway, moved and clicked by
// the tests' virtual pointer: a full-screen toplevel gets its motion, with
// the position on the window, and its buttons as the messages the
// screensaver's logic reads.
#include "wayland/VirtualPointer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gl/GLContext.h"
#include "gl/OGL.h"
#include "platform/egl/EGLPlatform.h"
#include "platform/wayland/WaylandConnection.h"

using namespace emberhall;

namespace {

std::string TestDisplay() {
  const char* name = std::getenv("EMBERHALL_TEST_WAYLAND_DISPLAY");
  return name ? name : "";
}

std::string Describe(const std::vector<TMsg>& Messages) {
  std::ostringstream s;
  for (const TMsg& m : Messages)
    s << " {0x" << std::hex << m.message << std::dec << " at " << (m.lParam & 0xffff) << "," << (m.lParam >> 16)
      << "}";
  return s.str();
}

TEST(VirtualPointer, AFullScreenToplevelGetsThePointersMotionAndButtons) {
  if (TestDisplay().empty()) GTEST_SKIP() << "needs the test script's headless sway";
  // The pointer first: the connection then finds a seat that has one.
  test::TVirtualPointer pointer(TestDisplay());
  ASSERT_TRUE(pointer.Ready()) << "the compositor offers no virtual pointer";
  TWaylandConnection wayland(TestDisplay());
  ASSERT_TRUE(wayland.Connected()) << wayland.Why();
  ASSERT_EQ(wayland.Outputs().Rects(), (std::vector<TMonitorRect>{{0, 0, 1280, 1024}}));
  TWaylandToplevel window(wayland, "Emberhall pointer", 320, 240, true);
  ASSERT_TRUE(window.Ready());
  TEGLPlatform egl;
  ASSERT_TRUE(egl.Open(wayland.Display()));
  SetGLPlatform(&egl);
  {
    // A frame maps the window: only then can it have the pointer. sway
    // sizes it to the output as it maps it, and the next frame fills the
    // output (until then sway centres the smaller picture).
    TCustomOpenGL gl;
    const TGLDeviceContext dc{wayland.Display(), 0, reinterpret_cast<uintptr_t>(window.EGLWindow())};
    gl.StartContext(dc);
    ASSERT_TRUE(gl.Active);
    for (int i = 0; i < 50; ++i) {
      const bool full = window.Width() == 1280;
      emberhall::glClear(GL_COLOR_BUFFER_BIT);
      gl.SwapFrame(dc);
      wayland.Roundtrip();
      if (full) break;
    }
    ASSERT_EQ(window.Width(), 1280);
    ASSERT_EQ(window.Height(), 1024);

    const struct {
      const char* Name;
      std::function<bool()> Act;
      std::vector<TMsg> Expected;  // the last messages it brings, in order (hwnd aside)
    } cases[] = {
        {"to the middle", [&] { return pointer.MoveTo(640, 512, 1280, 1024); },
         {{0, WM_MOUSEMOVE, 0, MakeLParam(640, 512)}}},
        {"by a step", [&] { return pointer.Move(25, -12); }, {{0, WM_MOUSEMOVE, 0, MakeLParam(665, 500)}}},
        {"to a corner", [&] { return pointer.MoveTo(3, 1020, 1280, 1024); },
         {{0, WM_MOUSEMOVE, 0, MakeLParam(3, 1020)}}},
        {"the left button", [&] { return pointer.Click(0x110); },
         {{0, WM_LBUTTONDOWN, 0, 0}, {0, WM_LBUTTONUP, 0, 0}}},
        {"the right button", [&] { return pointer.Click(0x111); },
         {{0, WM_RBUTTONDOWN, 0, 0}, {0, WM_RBUTTONUP, 0, 0}}},
        {"the middle button", [&] { return pointer.Click(0x112); },
         {{0, WM_MBUTTONDOWN, 0, 0}, {0, WM_MBUTTONUP, 0, 0}}},
    };
    auto endsWithExpected = [](const std::vector<TMsg>& Got, const std::vector<TMsg>& Expected) {
      if (Got.size() < Expected.size()) return false;
      for (size_t i = 0; i < Expected.size(); ++i) {
        const TMsg& g = Got[Got.size() - Expected.size() + i];
        if (g.message != Expected[i].message || g.lParam != Expected[i].lParam) return false;
      }
      return true;
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name);
      ASSERT_TRUE(c.Act());
      std::vector<TMsg> got;
      for (int i = 0; i < 100 && !endsWithExpected(got, c.Expected); ++i) {
        wayland.Dispatch();
        TMsg m;
        while (wayland.NextMessage(m)) got.push_back(m);
        if (!endsWithExpected(got, c.Expected)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ASSERT_TRUE(endsWithExpected(got, c.Expected)) << "got:" << Describe(got);
      // Before them only motion (the pointer entering the window), all of it for the window.
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].hwnd, window.Id()) << i;
        if (i < got.size() - c.Expected.size()) {
          EXPECT_EQ(got[i].message, static_cast<uint32_t>(WM_MOUSEMOVE)) << i;
        }
      }
    }
    gl.StopContext();
  }
  SetGLPlatform(nullptr);
}

}  // namespace
