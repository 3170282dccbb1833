// The built program on the test script's headless sway, run as a user or an
// idle daemon would: without X (no DISPLAY), pictures read back through grim,
// keys typed with wtype, the pointer moved by the tests' virtual pointer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/PictureFiles.h"
#include "wayland/VirtualPointer.h"
#include "x11/ProgramFixture.h"
#include "x11/ScreenPicture.h"

using namespace emberhall;
using namespace emberhall::test;

namespace {

std::string Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

// A block given in the pixels of a 1280 x 1024 picture, for a picture of any size.
TRect Scaled(TRect R, const TPicture& P) {
  return {R.X0 * P.W / 1280, R.Y0 * P.H / 1024, R.X1 * P.W / 1280, R.Y1 * P.H / 1024};
}

constexpr TRect kHearth{560, 620, 720, 800};
constexpr TRect kFlame{520, 500, 760, 800};
constexpr TRect kTopLeft{0, 0, 80, 80};
constexpr TRect kTopRight{1200, 0, 1280, 80};

class ProgramOnWaylandTest : public ProgramTest {
 protected:
  void SetUp() override {
    // No X display of its own (the fixture's probe stays unopened).
    if (Env("EMBERHALL_TEST_WAYLAND_DISPLAY").empty()) GTEST_SKIP() << "needs the test script's headless sway";
    // The compositor alone: a run that needed X would fail.
    environment = {{"WAYLAND_DISPLAY", Env("EMBERHALL_TEST_WAYLAND_DISPLAY")}, {"DISPLAY", ""}};
  }

  std::string Compositor(const std::string& Tool) {
    return "XDG_RUNTIME_DIR=/tmp WAYLAND_DISPLAY='" + Env("EMBERHALL_TEST_WAYLAND_DISPLAY") + "' " + Tool;
  }
  std::string Sway(const std::string& Command) {
    return RunCommand("swaymsg -s '" + Env("EMBERHALL_TEST_SWAYSOCK") + "' " + Command + " 2>&1").Output;
  }
  // An output's picture (empty: the first output).
  TPicture Grab(const std::string& Output = "HEADLESS-1") {
    const TCommandRun r = RunCommand(Compositor("grim -o " + Output + " -t ppm -"));
    TPicture p;
    int maxValue = 0, used = 0;
    if (r.ExitCode != 0 || std::sscanf(r.Output.c_str(), "P6 %d %d %d%n", &p.W, &p.H, &maxValue, &used) != 3) return {};
    p.RGB.assign(r.Output.begin() + used + 1, r.Output.end());
    if (p.RGB.size() < static_cast<size_t>(p.W) * p.H * 3) return {};
    return p;
  }
  // Waits (up to 20 s) until the output shows the flame burning on the hearth.
  TPicture WaitForFlame(const std::string& Output = "HEADLESS-1") {
    TPicture p;
    for (int i = 0; i < 80; ++i) {
      p = Grab(Output);
      if (p.W > 0 && CountAtLeast(p, Scaled(kHearth, p), 200, 120, 0) > 400 * p.W * p.H / (1280 * 1024)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return p;
  }
  void Type(const std::string& Key) { RunCommand(Compositor("wtype -s 300 -k " + Key)); }
  // A burning fireplace, as the X11 picture tests measure it.
  void ExpectFireplace(const TPicture& P, const std::string& What) {
    ASSERT_GT(P.W, 0) << What << ": no picture";
    for (TRect corner : {kTopLeft, kTopRight})
      EXPECT_GT(Brightness(P, Scaled(kHearth, P)), Brightness(P, Scaled(corner, P)) + 40) << What;
    EXPECT_GT(CountAtLeast(P, Scaled(kHearth, P), 200, 120, 0), 150 * P.W * P.H / (1280 * 1024))
        << What << ": a bright flame in the middle";
  }
};

TEST_F(ProgramOnWaylandTest, FullScreenShowsTheFireHoldsTheSessionAwakeAndEndsOnAKey) {
  // The password setting cannot be honoured here: one line says so, and a key still ends the run.
  WriteFile(config.File("user/Control Panel/desktop.ini"), "ScreenSaveUsePassword=1\n");
  Start({"/s"});
  const TPicture first = WaitForFlame();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const TPicture second = Grab();
  Save(first, "wayland-fullscreen");
  EXPECT_EQ(first.W, 1280);
  EXPECT_EQ(first.H, 1024);
  ExpectFireplace(first, "first");
  ExpectFireplace(second, "second");
  EXPECT_GT(CountDiffering(first, second, kFlame), 500) << "the flame moves";
  EXPECT_NE(Sway("-t get_tree").find("\"inhibit_idle\": true"), std::string::npos) << "the idle inhibitor";
  Type("Escape");
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(5000)), 0);
  const std::string said = ReadFile(errorFile);
  const std::string line = "the compositor's locker guards the session";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << "said once";
}

TEST_F(ProgramOnWaylandTest, APointerMoveEndsTheRunWhenExitOnMouseMoveIsOn) {
  TVirtualPointer pointer(Env("EMBERHALL_TEST_WAYLAND_DISPLAY"));
  ASSERT_TRUE(pointer.Ready());
  WriteFile(config.File("machine/Software/Korvell Software/Emberhall 1.ini"), "MouseMoveExit=-1\n");
  Start({"/s"});
  WaitForFlame();
  pointer.MoveTo(640, 512, 1280, 1024);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = -1;
  // The first moves after the start are taken as the pointer settling.
  for (int i = 0; status < 0 && std::chrono::steady_clock::now() < end; ++i) {
    pointer.Move(i % 2 ? 40 : -40, 30);
    status = WaitEnd(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(status, 0);
}

TEST_F(ProgramOnWaylandTest, EachOutputShowsAWholeFireplaceAsOutputsComeAndGo) {
  const std::string before = Sway("-t get_outputs");
  Sway("create_output");
  const std::string outputs = Sway("-t get_outputs");
  std::string added;
  for (int n = 2; n < 10 && added.empty(); ++n) {
    const std::string name = "HEADLESS-" + std::to_string(n);
    if (outputs.find(name) != std::string::npos && before.find(name) == std::string::npos) added = name;
  }
  ASSERT_FALSE(added.empty()) << outputs;
  Sway("output " + added + " mode 800x600 pos 1280 0");
  Start({"/s"});
  ExpectFireplace(WaitForFlame("HEADLESS-1"), "the first output");
  const TPicture second = WaitForFlame(added);
  Save(second, "wayland-second-output");
  EXPECT_EQ(second.W, 800);
  ExpectFireplace(second, "the second output");
  // The output goes while the run goes on; the first keeps its fire.
  Sway("output " + added + " disable");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(10)), -1) << "still running";
  ExpectFireplace(WaitForFlame("HEADLESS-1"), "the first output, alone again");
  Type("space");
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(5000)), 0);
}

TEST_F(ProgramOnWaylandTest, RootDrawsOnTheBackgroundIgnoresKeysAndEndsOnSigterm) {
  Start({"--root"});
  const TPicture p = WaitForFlame();
  Save(p, "wayland-root");
  ExpectFireplace(p, "the background");
  EXPECT_EQ(Sway("-t get_tree").find("emberhall"), std::string::npos) << "no window: a layer surface";
  Type("Escape");
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(500)), -1) << "keys are not its own";
  const auto sent = std::chrono::steady_clock::now();
  Signal(SIGTERM);
  const int status = WaitEnd(std::chrono::milliseconds(2000));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  EXPECT_EQ(status, 0);
  EXPECT_LT(took.count(), 200);
}

TEST_F(ProgramOnWaylandTest, AWindowOfItsOwnStaysFilledAcrossAResize) {
  Start({"-window"});
  ExpectFireplace(WaitForFlame(), "tiled over the output");
  Sway("[app_id=emberhall] floating enable, resize set 600 400, move position 100 100");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const TPicture p = Grab();
  Save(p, "wayland-window-resized");
  // The window's own area (inside its border and title) holds the fireplace
  // drawn at its new size: bright hearth in the middle, dark top corners.
  const TRect window{110, 140, 690, 490};
  const int cx = (window.X0 + window.X1) / 2, w = window.X1 - window.X0, h = window.Y1 - window.Y0;
  const TRect hearth{cx - w / 10, window.Y0 + h * 62 / 100, cx + w / 10, window.Y0 + h * 78 / 100};
  EXPECT_GT(Brightness(p, hearth), Brightness(p, {window.X0, window.Y0, window.X0 + 30, window.Y0 + 30}) + 40);
  EXPECT_GT(Brightness(p, hearth), Brightness(p, {window.X1 - 30, window.Y0, window.X1, window.Y0 + 30}) + 40);
  Signal(SIGTERM);
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(3000)), 0);
}

TEST_F(ProgramOnWaylandTest, AnOutputOfScaleTwoGetsAPictureOfItsFullPixels) {
  Sway("output HEADLESS-1 scale 2");
  Start({"/s"});
  WaitForFlame();
  Type("Print");  // the snapshot holds the picture's own pixels
  const std::string shot = work.File("emberhall1.jpg");
  for (int i = 0; i < 150 && !std::filesystem::exists(shot); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Type("space");
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(5000)), 0);
  Sway("output HEADLESS-1 scale 1");
  ASSERT_TRUE(std::filesystem::exists(shot));
  const TBitmap picture = LoadBitmapJPEG(shot);
  EXPECT_EQ(picture.Width, 1280);
  EXPECT_EQ(picture.Height, 1024);
}

TEST_F(ProgramOnWaylandTest, ModesWithoutMeaningHereSaySoAndEndWithOne) {
  const struct {
    std::vector<std::string> Args;
    std::string Says;
  } cases[] = {
      {{"/p", "1234"}, "no program can draw into another program's window"},
      {{"-window-id", "0x1234"}, "no program can draw into another program's window"},
  };
  for (const auto& c : cases) {
    Start(c.Args);
    EXPECT_EQ(WaitEnd(std::chrono::milliseconds(5000)), 1) << c.Args[0];
    EXPECT_NE(ReadFile(errorFile).find(c.Says), std::string::npos) << c.Args[0] << ": " << ReadFile(errorFile);
  }
  environment = {{"WAYLAND_DISPLAY", work.File("no-compositor")}, {"DISPLAY", ""}};
  Start({"--backend", "wayland", "/s"});
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(5000)), 1);
  EXPECT_NE(ReadFile(errorFile).find("--backend wayland: no Wayland compositor answers"), std::string::npos)
      << ReadFile(errorFile);
}

}  // namespace
