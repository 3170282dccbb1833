// The Windows build run as a user of Windows would run it, under Wine on the
// test script's Xvfb: full screen until a key, the preview inside another
// program's window, the settings dialog and its OK (at 96 and at 192 dpi),
// Print Screen, and a stored display mode switched to and put back (also
// after a kill). The
// pictures are read back from the X screen; with EMBERHALL_PICTURES set they
// are written there for looking at.
#include "x11/ProgramFixture.h"

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "fireplace/DialogLayout.h"
#include "platform/DesktopScale.h"
#include "platform/PictureFiles.h"
#include "x11/ExtraMode.h"
#include "x11/ScreenPicture.h"

using namespace emberhall;
using namespace emberhall::test;

namespace {

const char* const kUserKey = "HKCU\\Software\\Korvell Software\\Emberhall 1";
const char* const kMachineKey = "HKLM\\Software\\Korvell Software\\Emberhall 1";
// Where Wine (8) reads the desktop's DPI, once per program as it starts.
const char* const kDesktopKey = "HKCU\\Control Panel\\Desktop";

// The screen's regions at 1280 x 1024, as in the Linux build's picture test.
constexpr TRect kHearth{560, 620, 720, 800};
constexpr TRect kFlame{520, 500, 760, 800};
constexpr TRect kTopLeft{0, 0, 80, 80};
constexpr TRect kTopRight{1200, 0, 1280, 80};

std::string Environment(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? v : "";
}

// A command of Wine's, quoted for the shell.
std::string Wine(const std::string& Args) { return "wine " + Args + " 2>/dev/null"; }

// Wine's channels in the program's runs: its errors only, so that a failed
// run's standard error says why ("-all" first also keeps the wine launcher
// from adding its note on the missing 32-bit Wine).
const char* const kProgramWineDebug = "-all,err+all";

std::string Quoted(const std::string& S) { return "'" + S + "'"; }

// A file of the build machine as Windows programs under Wine name it.
std::string WindowsPath(const std::string& Path) {
  std::string p = "Z:" + Path;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// The top-level X window whose name is Name (Wine names its windows' frames
// by their captions), or 0.
Window FindNamed(Display* D, Window Parent, const std::string& Name) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(D, Parent, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(D, children[i], &name) && name) {
      if (Name == name) found = children[i];
      XFree(name);
    }
    if (!found) found = FindNamed(D, children[i], Name);
  }
  if (children) XFree(children);
  return found;
}

// A box of the dialog's layout on the screen at a scale.
TRect Place(const emberhall::layout::TBox& Box, double Scale) {
  const TScaledBox b = ScaleBox(Box.Left, Box.Top, Box.Width, Box.Height, Scale);
  return {b.Left, b.Top, b.Left + b.Width, b.Top + b.Height};
}

// From the first to the last row of the block that shows text in the
// dialog's light colour (240, 228, 210), not the white of a group's frame;
// 0 without any.
int TextHeight(const TPicture& P, TRect R) {
  int first = -1, last = -1;
  for (int y = R.Y0; y < R.Y1; ++y)
    for (int x = R.X0; x < R.X1; ++x) {
      const uint8_t* c = P.At(x, y);
      if (c[0] >= 200 && c[1] >= 185 && c[2] >= 150 && c[2] <= 235) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  return first < 0 ? 0 : last - first + 1;
}

class WineProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    scr = Environment("EMBERHALL_WIN_PROGRAM");
    host = Environment("EMBERHALL_WIN_PREVIEW_HOST");
    ASSERT_TRUE(std::filesystem::exists(scr)) << "EMBERHALL_WIN_PROGRAM: " << scr;
    ASSERT_FALSE(Environment("WINEPREFIX").empty()) << "runs in the test script's Wine prefix";
    program = "/usr/bin/wine";
    environment.push_back({"WINEDEBUG", kProgramWineDebug});
    // The program's message boxes go to its standard error, as in the Linux
    // build's program tests: a box would wait for a key the test does not give.
    environment.push_back({"EMBERHALL_MESSAGES", "stderr"});
    ForgetSettings();
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      WaitEnd(std::chrono::milliseconds(5000));
    }
    ForgetSettings();
    // The desktop's DPI as it was, for the other tests.
    if (!savedDpi.empty()) {
      if (savedDpi == "absent") {
        RunCommand(Wine("reg delete " + Quoted(kDesktopKey) + " /v LogPixels /f"));
      } else {
        SetDpi(savedDpi);
      }
    }
    ProgramTest::TearDown();
  }
  // The desktop's DPI for the programs started from now on; the first
  // change remembers the old value.
  void SetDpi(const std::string& Dpi) {
    if (savedDpi.empty()) {
      // "LogPixels    REG_DWORD    0x60"
      const std::string old = RunCommand(Wine("reg query " + Quoted(kDesktopKey) + " /v LogPixels")).Output;
      const size_t value = old.find("0x", old.find("REG_DWORD"));
      savedDpi = value == std::string::npos ? "absent" : std::to_string(std::stoul(old.substr(value), nullptr, 16));
    }
    const TCommandRun r = RunCommand(
        Wine("reg add " + Quoted(kDesktopKey) + " /v LogPixels /t REG_DWORD /d " + Dpi + " /f"));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
  }
  static void ForgetSettings() {
    for (const char* key : {kUserKey, kMachineKey}) RunCommand(Wine("reg delete " + Quoted(key) + " /f"));
  }
  static void Store(const char* Key, const std::string& Name, const std::string& Value) {
    const TCommandRun r =
        RunCommand(Wine("reg add " + Quoted(Key) + " /v " + Name + " /t REG_SZ /d " + Quoted(Value) + " /f"));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
  }
  static std::string Query(const char* Key) { return RunCommand(Wine("reg query " + Quoted(Key))).Output; }
  // A click in the middle of a box of the window.
  void Click(Window W, TRect Box) {
    XWarpPointer(probe, None, W, 0, 0, 0, 0, (Box.X0 + Box.X1) / 2, (Box.Y0 + Box.Y1) / 2);
    XSync(probe, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    XTestFakeButtonEvent(probe, 1, True, CurrentTime);
    XTestFakeButtonEvent(probe, 1, False, CurrentTime);
    XSync(probe, False);
  }
  // Whole on the screen (a window partly off it cannot be read back).
  void ExpectOnScreen(Window W) {
    XWindowAttributes a{};
    int x = 0, y = 0;
    Window child = 0;
    ASSERT_TRUE(XGetWindowAttributes(probe, W, &a));
    XTranslateCoordinates(probe, W, DefaultRootWindow(probe), 0, 0, &x, &y, &child);
    ASSERT_TRUE(x >= 0 && y >= 0 && x + a.width <= DisplayWidth(probe, 0) && y + a.height <= DisplayHeight(probe, 0))
        << a.width << " x " << a.height << " at " << x << ", " << y;
  }

  TPicture Screen() { return GrabWindow(probe, DefaultRootWindow(probe)); }
  // Waits (up to 60 s: Wine and the software renderer start slowly) until
  // the flame burns bright on the hearth. The screen as it was last read.
  TPicture WaitForFlame() {
    TPicture p;
    for (int i = 0; i < 240; ++i) {
      p = Screen();
      if (CountAtLeast(p, kHearth, 200, 120, 0) > 400) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return p;
  }
  TScreenState WaitScreenState(const TScreenState& Wanted) {
    TScreenState s;
    for (int i = 0; i < 150 && (s = ScreenState()) != Wanted; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return s;
  }

  std::string scr, host;
  std::string savedDpi;  // empty: not changed
};

TEST_F(WineProgramTest, FullScreenShowsTheBurningFireplaceAndEndsOnAKey) {
  const TPicture before = Screen();
  Start({scr, "/s"});
  const TPicture first = WaitForFlame();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const TPicture second = Screen();
  Save(first, "wine-fullscreen-1");
  Save(second, "wine-fullscreen-2");
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(10)), -1) << "runs until a key";
  Press(XK_space);
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(10000)), 0) << ReadFile(errorFile);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const TPicture after = Screen();

  ASSERT_EQ(first.W, 1280);
  ASSERT_EQ(first.H, 1024);
  for (const TPicture* p : {&first, &second}) {
    const auto hearth = Mean(*p, kHearth);
    for (TRect corner : {kTopLeft, kTopRight}) {
      EXPECT_GT(Brightness(*p, kHearth), Brightness(*p, corner) + 40);
      const auto c = Mean(*p, corner);
      EXPECT_GT(hearth[0] - hearth[2], c[0] - c[2]);  // warmer: more red over blue
    }
    EXPECT_GT(CountAtLeast(*p, kHearth, 200, 120, 0), 150) << "a bright flame in the middle";
  }
  EXPECT_GT(CountDiffering(first, second, kFlame), 500) << "the flame moves";
  EXPECT_EQ(CountDiffering(before, after, {0, 0, 1280, 1024}), 0) << "the screen is as before";
}

TEST_F(WineProgramTest, PrintScreenWritesASnapshotBesideTheRun) {
  Start({scr, "/s"});
  WaitForFlame();
  Press(XK_Print);
  const std::string file = work.File("emberhall1.jpg");
  for (int i = 0; i < 250 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(std::filesystem::exists(file));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // written whole
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(10)), -1) << "the run goes on";
  Press(XK_Return);
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(10000)), 0);
  const TBitmap snapshot = LoadBitmapJPEG(file);
  EXPECT_EQ(snapshot.Width, 1280);
  EXPECT_EQ(snapshot.Height, 1024);
}

// Wine (8.0, on Xvfb) does not show OpenGL drawn into a child window: a
// 30-line WGL program that clears a child window to orange shows nothing
// either. So the preview's picture is checked in the Linux build only; here
// the run lives inside the other program's window and ends with it.
TEST_F(WineProgramTest, PreviewRunsInsideAnotherProgramsWindowAndEndsWithIt) {
  ASSERT_TRUE(std::filesystem::exists(host)) << host;
  const std::string command = std::string("WINEDEBUG=") + kProgramWineDebug + " EMBERHALL_MESSAGES=stderr wine " +
                              Quoted(host) + " " + Quoted(WindowsPath(scr)) + " 8 2>>" + Quoted(errorFile);
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string report;
  char line[256];
  while (fgets(line, sizeof(line), out)) report += line;
  const int status = pclose(out);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("started"), std::string::npos) << report;
  EXPECT_NE(report.find("ended 0"), std::string::npos) << "ends when its window closes:\n" << report;
}

// At 192 dpi the dialog is drawn at twice the size, not stretched: its
// client area, its controls' places (the OK click lands only where the
// layout's box lies at that scale) and its text.
TEST_F(WineProgramTest, SettingsDialogShowsItsControlsAndOKStoresTheValuesAtTheDesktopsDpi) {
  struct TRun {
    unsigned Dpi;
    const char* Picture;
    int CaptionHeight = 0;
  };
  TRun runs[] = {{96, "wine-dialog"}, {192, "wine-dialog-192"}};
  for (TRun& run : runs) {
    SCOPED_TRACE(std::to_string(run.Dpi) + " dpi");
    const double scale = run.Dpi / 96.0;
    SetDpi(std::to_string(run.Dpi));
    ASSERT_FALSE(HasFatalFailure());
    Start({scr, "/c"});
    Window w = 0;
    for (int i = 0; i < 300 && !w; ++i) {
      w = FindNamed(probe, DefaultRootWindow(probe), "Emberhall");
      if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(w, 0u) << ReadFile(errorFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // drawn whole
        ASSERT_NO_FATAL_FAILURE(ExpectOnScreen(w));
    const TPicture p = GrabWindow(probe, w);
    Save(p, run.Picture);
    EXPECT_EQ(p.W, ScaleLength(emberhall::layout::ClientWidth, scale));
    EXPECT_EQ(p.H, ScaleLength(emberhall::layout::ClientHeight, scale));
    ASSERT_GE(p.W, ScaleLength(600, scale));
    ASSERT_GE(p.H, ScaleLength(390, scale));
    // The dark brown face, light text, and the black preview panel at top
    // left, its edge where the layout puts it at this scale.
    EXPECT_GT(CountAtLeast(p, {ScaleLength(330, scale), 0, p.W, p.H}, 200, 200, 200), 2000) << "the captions and buttons";
    const TRect panel = Place(emberhall::layout::Preview, scale);
    EXPECT_LT(Brightness(p, {panel.X0 + 12, panel.Y0 + 12, panel.X1 - 12, panel.Y1 - 12}), 20) << "the preview panel";
    EXPECT_LT(Brightness(p, {panel.X1 - 4, panel.Y0 + 12, panel.X1 - 1, panel.Y1 - 12}), 20) << "the panel's right end";
    EXPECT_GT(Brightness(p, {panel.X1 + 1, panel.Y0 + 12, panel.X1 + 4, panel.Y1 - 12}), 30) << "the face beside it";
    // The caption of the graphic options' group, at the top of its box.
    const TRect group = Place(emberhall::layout::GroupGraphic, scale);
    run.CaptionHeight = TextHeight(p, {group.X0 + 2, group.Y0, group.X1 - 2, group.Y0 + ScaleLength(16, scale)});
    EXPECT_EQ(Query(kUserKey).find("FlameColorIndex"), std::string::npos) << "nothing stored before OK";
    // The About box (520 x 196 at 96 dpi) at the same scale, its title at
    // the top of its text column; Enter closes it.
    Click(w, Place(emberhall::layout::ButtonAbout, scale));
    Window about = 0;
    for (int i = 0; i < 100 && !about; ++i) {
      about = FindNamed(probe, DefaultRootWindow(probe), "About Emberhall Screen Saver");
      if (!about) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(about, 0u) << ReadFile(errorFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_NO_FATAL_FAILURE(ExpectOnScreen(about));
    const TPicture box = GrabWindow(probe, about);
    Save(box, std::string(run.Picture) + "-about");
    EXPECT_EQ(box.W, ScaleLength(520, scale));
    EXPECT_EQ(box.H, ScaleLength(196, scale));
    const TRect title = Place({188, 12, 320, 24}, scale);
    EXPECT_GE(TextHeight(box, title), ScaleLength(8, scale)) << "the title's text, as large as the scale";
    Press(XK_Return);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // A click on OK, where the dialog's layout puts it at this scale.
    Click(w, Place(emberhall::layout::ButtonOk, scale));
    EXPECT_EQ(WaitEnd(std::chrono::milliseconds(10000)), 0) << ReadFile(errorFile);
    const std::string stored = Query(kUserKey);
    for (const char* name : {"FireplaceIndex", "FlameColorIndex", "FlameWidth", "FlameDecay", "ClockMode", "CrackleSound"})
      EXPECT_NE(stored.find(name), std::string::npos) << name << " in\n" << stored;
    ForgetSettings();
  }
  EXPECT_GE(runs[0].CaptionHeight, 7) << "the caption's text at 96 dpi";
  EXPECT_GE(runs[1].CaptionHeight * 10, runs[0].CaptionHeight * 17) << "the text grows with the DPI";
}

class WineDisplayModeTest : public WineProgramTest {
 protected:
  void SetUp() override {
    WineProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    extra = std::make_unique<TExtraMode>("emberhall_wine_800x600",
                                         "40.00 800 840 968 1056 600 601 605 628 +hsync +vsync");
    desktop = ScreenState();
    ASSERT_GT(desktop.Width, 800);
    Store(kMachineKey, "DesktopOnly", "0");
    Store(kMachineKey, "FullScreenMode", "800x600x32");
  }
  void TearDown() override {
    WineProgramTest::TearDown();
    if (extra) {
      RestoreScreen(desktop);
      extra.reset();
    }
  }
  std::unique_ptr<TExtraMode> extra;
  TScreenState desktop;
};

TEST_F(WineDisplayModeTest, AStoredModeIsSwitchedToAndPutBack) {
  Start({scr, "/s"});
  EXPECT_EQ(WaitScreenState({800, 600, 0, 0}).Width, 800) << ReadFile(errorFile);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Press(XK_space);
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(10000)), 0) << ReadFile(errorFile);
  EXPECT_EQ(WaitScreenState(desktop), desktop);
}

TEST_F(WineDisplayModeTest, AKilledRunsModeIsPutBackByTheNextStart) {
  Start({scr, "/s"});
  ASSERT_EQ(WaitScreenState({800, 600, 0, 0}).Width, 800) << ReadFile(errorFile);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  kill(pid, SIGKILL);
  WaitEnd(std::chrono::milliseconds(5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const TScreenState afterKill = ScreenState();
  // The next start, in the dialog's mode, switches nothing itself. Wine sets
  // the mode through XRandR and rounds the screen's millimetres its own way,
  // so the size is compared in pixels.
  Start({scr, "/c"});
  TScreenState next;
  for (int i = 0; i < 150 && ((next = ScreenState()).Width != desktop.Width || next.Height != desktop.Height); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Signal(SIGKILL);
  WaitEnd(std::chrono::milliseconds(5000));
  EXPECT_EQ(afterKill.Width, 800) << "Wine kept the killed run's mode";
  EXPECT_EQ(next.Width, desktop.Width) << "after the kill the screen was " << afterKill;
  EXPECT_EQ(next.Height, desktop.Height);
}

}  // namespace
