// The pace of the full-screen picture on Mesa's software renderer, counted
// from the X server's damage reports: the saving pace halves the stored
// limit there, and a limit given on the command line or the setting off
// keeps the full pace.
#include "x11/ProgramFixture.h"
// Xlib extensions after gtest (through the fixture): their macros clash with gtest's names.
#include <X11/extensions/Xdamage.h>

using namespace emberhall::test;

namespace {

class ProgramFrameRate : public ProgramTest {
 protected:
  // Frames put on the screen per second over Seconds: each swap of the
  // software renderer is one drawing request, reported as damage to the
  // root window with its last rectangle marked.
  double FramesPerSecond(double Seconds) {
    int event = 0, error = 0;
    if (!XDamageQueryExtension(probe, &event, &error)) return -1;
    const Damage damage = XDamageCreate(probe, DefaultRootWindow(probe), XDamageReportRawRectangles);
    XSync(probe, False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    int frames = 0;
    while (std::chrono::steady_clock::now() < end) {
      while (XPending(probe)) {
        XEvent e;
        XNextEvent(probe, &e);
        if (e.type == event + XDamageNotify && !reinterpret_cast<XDamageNotifyEvent&>(e).more) ++frames;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XDamageDestroy(probe, damage);
    XSync(probe, False);
    return frames / Seconds;
  }

  // The frame rate of a full-screen run with these machine-wide settings.
  double RunRate(const std::string& Machine, const std::vector<std::string>& Args) {
    WriteFile(config.File("machine/Software/Korvell Software/Emberhall 1.ini"), Machine);
    Start(Args);
    if (!WaitFullScreen()) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // past the start
    const double rate = FramesPerSecond(3.0);
    Press(XK_space);
    if (WaitEnd(std::chrono::milliseconds(5000)) != 0) return -1;
    return rate;
  }
};

TEST_F(ProgramFrameRate, SoftwareRenderingHalvesTheStoredLimitOnly) {
  // The stored limit is the default 60; the test display has no 3D driver.
  const double saving = RunRate("", {"/s"});
  const double given = RunRate("", {"/s", "--fps-limit", "60"});
  const double off = RunRate("PowerSaving=0\n", {"/s"});
  std::printf("frames per second: saving %.1f, --fps-limit 60 %.1f, PowerSaving=0 %.1f\n", saving, given, off);
  EXPECT_GT(saving, 15.0);
  EXPECT_LT(saving, 34.0) << "about 30 expected";
  // Full pace: clearly faster, whatever the machine manages.
  EXPECT_GT(given, saving * 1.4);
  EXPECT_GT(off, saving * 1.4);
}

}  // namespace
