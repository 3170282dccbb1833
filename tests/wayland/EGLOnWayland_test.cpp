// The OpenGL context on Wayland, against the test script's headless sway: a
// toplevel window, the EGL formats and the choice among them, a context that
// draws, reads back and reaches the compositor's screen, a restart, the
// seat's keys and the idle inhibitor; before them, a background surface.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "gl/GLContext.h"
#include "gl/OGL.h"
#include "platform/egl/EGLPlatform.h"
#include "platform/wayland/WaylandConnection.h"
#include "support/TestSupport.h"

using namespace emberhall;

namespace {

std::string TestDisplay() {
  const char* name = std::getenv("EMBERHALL_TEST_WAYLAND_DISPLAY");
  return name ? name : "";
}

std::string SwaySocket() {
  const char* name = std::getenv("EMBERHALL_TEST_SWAYSOCK");
  return name ? name : "";
}

// The compositor's whole screen through grim, as RGB rows (empty on failure).
struct TScreen {
  int Width = 0, Height = 0;
  std::string RGB;
  const unsigned char* At(int X, int Y) const {
    return reinterpret_cast<const unsigned char*>(RGB.data()) + (static_cast<size_t>(Y) * Width + X) * 3;
  }
};

TScreen GrabScreen() {
  const test::TCommandRun r =
      test::RunCommand("XDG_RUNTIME_DIR=/tmp WAYLAND_DISPLAY='" + TestDisplay() + "' grim -t ppm -");
  TScreen s;
  int maxValue = 0, used = 0;
  if (r.ExitCode != 0 || std::sscanf(r.Output.c_str(), "P6 %d %d %d%n", &s.Width, &s.Height, &maxValue, &used) != 3)
    return {};
  s.RGB = r.Output.substr(static_cast<size_t>(used) + 1);
  if (s.RGB.size() < static_cast<size_t>(s.Width) * s.Height * 3) return {};
  return s;
}

TEST(EGLOnWayland, BackgroundAndToplevelShowWhatAContextDrawsAndTheToplevelGetsKeys) {
  if (TestDisplay().empty()) GTEST_SKIP() << "needs the test script's headless sway";
  TWaylandConnection wayland(TestDisplay());
  ASSERT_TRUE(wayland.Connected()) << wayland.Why();
  // The test compositor's one output.
  ASSERT_EQ(wayland.Outputs().Complete().size(), 1u);
  EXPECT_EQ(wayland.Outputs().Complete()[0].Name, "HEADLESS-1");
  EXPECT_EQ(wayland.Outputs().Rects(), (std::vector<TMonitorRect>{{0, 0, 1280, 1024}}));
  TEGLPlatform egl;
  ASSERT_TRUE(egl.Open(wayland.Display()));
  SetGLPlatform(&egl);
  // The background layer of the output: the whole output shows what is drawn there.
  ASSERT_TRUE(wayland.HasLayerShell());
  {
    TWaylandBackground background(wayland, wayland.Outputs().Complete()[0].Id);
    ASSERT_TRUE(background.Ready());
    EXPECT_EQ(background.Width(), 1280);
    EXPECT_EQ(background.Height(), 1024);
    TCustomOpenGL gl;
    const TGLDeviceContext dc{wayland.Display(), 0, reinterpret_cast<uintptr_t>(background.EGLWindow())};
    gl.StartContext(dc);
    emberhall::glViewport(0, 0, background.Width(), background.Height());
    emberhall::glClearColor(0, 0, 1, 1);
    emberhall::glClear(GL_COLOR_BUFFER_BIT);
    gl.SwapFrame(dc);
    wayland.Roundtrip();
    TScreen screen;
    for (int i = 0; i < 50; ++i) {
      screen = GrabScreen();
      if (!screen.RGB.empty() && screen.At(10, 10)[2] == 255) break;
      wayland.Dispatch();
    }
    ASSERT_FALSE(screen.RGB.empty()) << "grim read nothing";
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{1270, 1014}, std::pair{640, 512}}) {
      const unsigned char* p = screen.At(x, y);
      EXPECT_EQ(p[0] + p[1] * 256 + p[2] * 65536, 255 * 65536) << x << "," << y;
    }
    gl.StopContext();
  }
  TWaylandToplevel window(wayland, "Emberhall test", 320, 240, false);
  ASSERT_TRUE(window.Ready());
  {
    TCustomOpenGL gl;
    // The opaque 8-bit RGB format with depth, not one of Mesa's 10-bit or alpha formats.
    ASSERT_GT(gl.FormatCount(), 0);
    const TGLPixelFormat chosen = gl.GetFormat(gl.FindFormat(DefaultPixelFormat()));
    EXPECT_EQ(chosen.Descriptor.RedBits, 8);
    EXPECT_EQ(chosen.Descriptor.GreenBits, 8);
    EXPECT_EQ(chosen.Descriptor.BlueBits, 8);
    EXPECT_EQ(chosen.AlphaBits, 0);
    EXPECT_GE(chosen.DepthBits, 16);
    const TGLDeviceContext dc{wayland.Display(), 0, reinterpret_cast<uintptr_t>(window.EGLWindow())};
    for (const auto& [red, green] : {std::pair{1.0f, 0.0f}, std::pair{0.0f, 1.0f}}) {  // a first start and a restart
      SCOPED_TRACE(red ? "first start" : "restart");
      gl.StartContext(dc);
      ASSERT_TRUE(gl.Active);
      EXPECT_FALSE(gl.GetRenderer().empty());
      EXPECT_FALSE(gl.WGLExtensions.empty());  // the EGL extension names
      emberhall::glViewport(0, 0, window.Width(), window.Height());
      emberhall::glClearColor(red, green, 0, 1);
      emberhall::glClear(GL_COLOR_BUFFER_BIT);
      unsigned char pixel[4] = {};
      emberhall::glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
      EXPECT_EQ(pixel[0], red ? 255 : 0);
      EXPECT_EQ(pixel[1], green ? 255 : 0);
      gl.SwapFrame(dc);
      wayland.Roundtrip();
      // sway gives the only window the whole output: its middle shows the colour.
      TScreen screen;
      for (int i = 0; i < 50; ++i) {
        screen = GrabScreen();
        if (!screen.RGB.empty() && screen.At(screen.Width / 2, screen.Height / 2)[red ? 0 : 1] == 255) break;
        wayland.Dispatch();
      }
      ASSERT_FALSE(screen.RGB.empty()) << "grim read nothing";
      const unsigned char* middle = screen.At(screen.Width / 2, screen.Height / 2);
      EXPECT_EQ(middle[0], red ? 255 : 0);
      EXPECT_EQ(middle[1], green ? 255 : 0);
      EXPECT_EQ(middle[2], 0);
      gl.StopContext();
    }
    // Keys typed on the seat (wtype, through the compositor's virtual
    // keyboard) reach the focused toplevel as the key messages of the
    // user's keymap. (In the same test: a second window would share the
    // output with the first.)
    gl.StartContext(dc);
    emberhall::glClear(GL_COLOR_BUFFER_BIT);
    gl.SwapFrame(dc);
    wayland.Roundtrip();
    // While it is shown, the window keeps the session awake, as sway reports.
    ASSERT_TRUE(window.InhibitIdle());
    wayland.Roundtrip();
    const std::string tree = test::RunCommand("SWAYSOCK='" + SwaySocket() + "' swaymsg -t get_tree").Output;
    EXPECT_NE(tree.find("\"inhibit_idle\": true"), std::string::npos) << tree.substr(0, 2000);
    const struct {
      const char* Key;
      WPARAM VirtualKey;
    } cases[] = {{"Escape", VK_ESCAPE}, {"Print", VK_SNAPSHOT}, {"a", 'A'}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Key);
      // wtype's virtual keyboard gives the seat a keyboard, and wtype waits a
      // moment before the key, so that clients bind it and take its keymap:
      // the connection is served meanwhile.
      auto typed = std::async(std::launch::async, [&c] {
        return test::RunCommand("XDG_RUNTIME_DIR=/tmp WAYLAND_DISPLAY='" + TestDisplay() + "' wtype -s 300 -k " + c.Key);
      });
      std::vector<TMsg> got;
      for (int i = 0; i < 250 && got.size() < 2; ++i) {
        wayland.Dispatch();
        TMsg m;
        while (wayland.NextMessage(m))
          if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) got.push_back(m);
        if (got.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      const test::TCommandRun run = typed.get();
      ASSERT_EQ(run.ExitCode, 0) << run.Output;
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[0].message, static_cast<uint32_t>(WM_KEYDOWN));
      EXPECT_EQ(got[1].message, static_cast<uint32_t>(WM_KEYUP));
      EXPECT_EQ(got[0].wParam, c.VirtualKey);
      EXPECT_EQ(got[0].hwnd, window.Id());
    }
    gl.StopContext();
  }
  SetGLPlatform(nullptr);
}

// On an output of scale 2 a window's picture has twice the pixels each way.
TEST(EGLOnWayland, AWindowOnAScaledOutputDrawsTwiceThePixels) {
  if (TestDisplay().empty() || SwaySocket().empty()) GTEST_SKIP() << "needs the test script's headless sway";
  auto sway = [](const std::string& Command) {
    return test::RunCommand("SWAYSOCK='" + SwaySocket() + "' swaymsg " + Command).ExitCode;
  };
  ASSERT_EQ(sway("output HEADLESS-1 scale 2"), 0);
  {
    TWaylandConnection wayland(TestDisplay());
    ASSERT_TRUE(wayland.Connected()) << wayland.Why();
    ASSERT_EQ(wayland.Outputs().Complete().size(), 1u);
    EXPECT_EQ(wayland.Outputs().Complete()[0].Scale, 2);
    TWaylandToplevel window(wayland, "Emberhall scaled", 320, 240, true);
    ASSERT_TRUE(window.Ready());
    TEGLPlatform egl;
    ASSERT_TRUE(egl.Open(wayland.Display()));
    SetGLPlatform(&egl);
    {
      TCustomOpenGL gl;
      const TGLDeviceContext dc{wayland.Display(), 0, reinterpret_cast<uintptr_t>(window.EGLWindow())};
      gl.StartContext(dc);
      emberhall::glClear(GL_COLOR_BUFFER_BIT);
      gl.SwapFrame(dc);  // mapped: the surface enters the output and learns its scale
      for (int i = 0; i < 50 && window.Scale() != 2; ++i) {
        wayland.Roundtrip();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_EQ(window.Scale(), 2);
      EXPECT_EQ(window.Width(), 1280);
      EXPECT_EQ(window.Height(), 1024);
      gl.StopContext();
    }
    SetGLPlatform(nullptr);
  }
  EXPECT_EQ(sway("output HEADLESS-1 scale 1"), 0);
}

TEST(EGLOnWayland, NoCompositorIsNamed) {
  TWaylandConnection wayland("/nonexistent/wayland-socket");
  EXPECT_FALSE(wayland.Connected());
  EXPECT_EQ(wayland.Why(), "no Wayland compositor answers");
}

}  // namespace
