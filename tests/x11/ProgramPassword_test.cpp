// A protected full-screen run, end to end: the program runs as a throwaway
// user whose password PAM checks through the real helper and the installed
// service. Needs root (to make the user); skipped, saying why, without it.
#include "x11/ProgramFixture.h"
#include "x11/DesktopDpi.h"
#include "x11/ThrowawayUser.h"
#include "platform/x11/X11ErrorTrap.h"

#include <X11/extensions/Xfixes.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace emberhall::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "emberpw42";

class ProgramPasswordTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    std::string why = user.WhyNot();
    if (why.empty() && !fs::exists("/etc/pam.d/emberhall"))
      why = "the PAM service /etc/pam.d/emberhall is missing (scripts/deps installs it)";
    if (!why.empty()) {
      std::cout << "password tests skipped: " << why << std::endl;
      GTEST_SKIP() << why;
    }
    // The program and its helper in a folder the user may enter.
    chmod(programDir.Path().c_str(), 0755);
    fs::copy_file(EMBERHALL_PROGRAM, programDir.File("emberhall"));
    fs::copy_file(EMBERHALL_AUTH_HELPER, programDir.File("emberhall-auth"));
    program = programDir.File("emberhall");
    WriteFile(config.File("user/Control Panel/desktop.ini"), "ScreenSaveUsePassword=1\n");
    RunCommand("chown -R " + std::to_string(user.Uid) + ":" + std::to_string(user.Gid) + " " + config.Path());
    RunAs(user.Uid, user.Gid);
  }

  // The prompt: a mapped override-redirect window of its size on the root.
  bool PromptShown() {
    emberhall::TX11ErrorTrap trap(probe);  // a window listed may be gone when asked about
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    bool found = false;
    if (!XQueryTree(probe, DefaultRootWindow(probe), &root, &parent, &children, &n)) return false;
    for (unsigned i = 0; i < n && !found; ++i) {
      XWindowAttributes a{};
      found = XGetWindowAttributes(probe, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
              a.width == promptWidth && a.height == promptHeight;
      if (found) promptX = a.x, promptY = a.y;
    }
    if (children) XFree(children);
    return found;
  }
  bool WaitPrompt(bool Shown, std::chrono::milliseconds Limit) {
    for (auto end = std::chrono::steady_clock::now() + Limit; std::chrono::steady_clock::now() < end;) {
      if (PromptShown() == Shown) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Whether the pointer shows nothing (every pixel of its image transparent).
  bool PointerHidden() {
    XFixesCursorImage* image = XFixesGetCursorImage(probe);
    if (!image) return false;
    bool blank = true;
    for (int i = 0; i < image->width * image->height; ++i) blank = blank && (image->pixels[i] >> 24) == 0;
    XFree(image);
    return blank;
  }
  void Type(const std::string& Text) {
    for (char c : Text) Press(XStringToKeysym(std::string(1, c).c_str()));
    Press(XK_Return);
  }

  TThrowawayUser user{"ehpw", kPassword};
  TTempDir programDir;
  int promptX = -1, promptY = -1;  // where the prompt was last seen
  int promptWidth = 460, promptHeight = 170;  // its size at the desktop's scale
};

}  // namespace

TEST_F(ProgramPasswordTest, WrongPasswordKeepsTheSaverAndTheRightOneEndsIt) {
  Start({"/s"});
  ASSERT_TRUE(WaitFullScreen());
  EXPECT_TRUE(PointerHidden());
  Press(XK_space);
  ASSERT_TRUE(WaitPrompt(true, std::chrono::milliseconds(3000)));
  EXPECT_FALSE(PointerHidden());  // shown while the prompt is up
  EXPECT_TRUE(KeyboardTaken());   // and no other client gets the typing
  Type("wrongpw");
  // PAM delays a failure; the prompt then says so for a moment and goes.
  ASSERT_TRUE(WaitPrompt(false, std::chrono::milliseconds(10000)));
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(300)), -1);
  EXPECT_TRUE(KeyboardTaken());
  EXPECT_TRUE(PointerHidden());
  Press(XK_space);
  ASSERT_TRUE(WaitPrompt(true, std::chrono::milliseconds(3000)));
  Type(kPassword);
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(6000)), 0);
  EXPECT_FALSE(KeyboardTaken());
}

// Escape returns to the fire. The prompt stands in the middle of the screen,
// or of the first monitor where XRandR divides the screen into several; at
// Xft.dpi 192 it is twice as large, and at GDK_SCALE=4 as large as fits on
// the screen with a margin.
TEST_F(ProgramPasswordTest, EscapeReturnsToTheFire) {
  const int w = DisplayWidth(probe, DefaultScreen(probe)), h = DisplayHeight(probe, DefaultScreen(probe));
  const double fit = std::min({4.0, w / 500.0, h / 210.0});  // 20 pixels around it at 1.0
  const struct {
    const char* Name;
    bool Halves;
    int Dpi;
    const char* GdkScale;
    int Width, Height;
  } cases[] = {{"one monitor", false, 96, "", 460, 170},
               {"two halves", true, 96, "", 460, 170},
               {"at 192 dpi", false, 192, "", 920, 340},
               {"at GDK_SCALE=4", false, 96, "4", static_cast<int>(std::lround(460 * fit)),
                static_cast<int>(std::lround(170 * fit))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDesktopDpi dpi(c.Dpi);
    environment = {{"GDK_SCALE", c.GdkScale}};
    promptWidth = c.Width, promptHeight = c.Height;
    const int areaWidth = c.Halves ? w / 2 : w;
    if (c.Halves) {
      const std::string half = std::to_string(w / 2) + "/169x" + std::to_string(h) + "/271+";
      ASSERT_EQ(std::system(("xrandr --setmonitor ehpw-left " + half + "0+0 screen >/dev/null 2>&1").c_str()), 0);
      ASSERT_EQ(std::system(("xrandr --setmonitor ehpw-right " + half + std::to_string(w / 2) + "+0 none >/dev/null 2>&1").c_str()), 0);
    }
    Start({"/s"});
    const bool fullScreen = WaitFullScreen();
    Press(XK_Return);
    const bool prompted = fullScreen && WaitPrompt(true, std::chrono::milliseconds(3000));
    if (c.Halves) {
      (void)std::system("xrandr --delmonitor ehpw-right >/dev/null 2>&1");
      (void)std::system("xrandr --delmonitor ehpw-left >/dev/null 2>&1");
    }
    ASSERT_TRUE(prompted);
    EXPECT_EQ(promptX, (areaWidth - c.Width) / 2);
    EXPECT_EQ(promptY, (h - c.Height) / 2);
    Press(XK_Escape);
    ASSERT_TRUE(WaitPrompt(false, std::chrono::milliseconds(3000)));
    EXPECT_EQ(WaitEnd(std::chrono::milliseconds(300)), -1);
    EXPECT_TRUE(PointerHidden());
    Signal(SIGTERM);
    EXPECT_EQ(WaitEnd(std::chrono::milliseconds(3000)), 0);
  }
}

TEST_F(ProgramPasswordTest, SigtermWhileThePromptIsUpEndsTheRun) {
  Start({"/s"});
  ASSERT_TRUE(WaitFullScreen());
  Press(XK_space);
  ASSERT_TRUE(WaitPrompt(true, std::chrono::milliseconds(3000)));
  Signal(SIGTERM);
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(3000)), 0);
  EXPECT_FALSE(KeyboardTaken());
  EXPECT_FALSE(PromptShown());
}

TEST_F(ProgramPasswordTest, KillingTheHelperMidCheckKeepsTheSaver) {
  // The helper waits before checking, so that the test can kill it meanwhile.
  fs::rename(programDir.File("emberhall-auth"), programDir.File("emberhall-auth.real"));
  const std::string pidFile = work.File("helper.pid");
  WriteFile(programDir.File("emberhall-auth"), "#!/bin/sh\necho $$ > " + pidFile + "\nsleep 20 & wait $!\nexec " +
                                                   programDir.File("emberhall-auth.real") + "\n");
  chmod(programDir.File("emberhall-auth").c_str(), 0755);
  Start({"/s"});
  ASSERT_TRUE(WaitFullScreen());
  Press(XK_space);
  ASSERT_TRUE(WaitPrompt(true, std::chrono::milliseconds(3000)));
  Type(kPassword);
  for (int i = 0; i < 200 && ReadFile(pidFile).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string helper = std::to_string(std::atoi(ReadFile(pidFile).c_str()));
  ASSERT_NE(helper, "0");
  RunCommand("children=$(pgrep -P " + helper + "); kill -KILL " + helper + "; kill -KILL $children");
  ASSERT_TRUE(WaitPrompt(false, std::chrono::milliseconds(5000)));
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(300)), -1);
  EXPECT_TRUE(KeyboardTaken());
  EXPECT_TRUE(PointerHidden());
  Signal(SIGTERM);
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(3000)), 0);
}

// A stored setting that is no number is read the safe way: the password is
// asked for, and one line says which value in which file was not understood.
TEST_F(ProgramPasswordTest, ASettingThatIsNoNumberStillAsks) {
  const std::string desktop = config.File("user/Control Panel/desktop.ini");
  WriteFile(desktop, "ScreenSaveUsePassword=yes\n");
  errorFile = work.File("stderr");
  Start({"/s"});
  ASSERT_TRUE(WaitFullScreen());
  Press(XK_space);
  ASSERT_TRUE(WaitPrompt(true, std::chrono::milliseconds(3000)));
  Press(XK_Escape);
  ASSERT_TRUE(WaitPrompt(false, std::chrono::milliseconds(3000)));
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(300)), -1);
  Press(XK_space);
  ASSERT_TRUE(WaitPrompt(true, std::chrono::milliseconds(3000)));
  Type(kPassword);
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(6000)), 0);
  EXPECT_FALSE(KeyboardTaken());
  const std::string said = ReadFile(errorFile);
  const size_t line = said.find("the password setting 'yes'");
  ASSERT_NE(line, std::string::npos) << said;
  EXPECT_EQ(said.find("the password setting", line + 1), std::string::npos) << "said more than once: " << said;
  EXPECT_NE(said.find(desktop), std::string::npos) << said;
}
