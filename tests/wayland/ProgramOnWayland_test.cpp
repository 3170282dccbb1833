// The built program on the test script's headless sway, run as a user or an
// idle daemon would: without X (no DISPLAY), pictures read back through grim,
// keys typed with wtype, the pointer moved by the tests' virtual pointer.
// Where outputs come and go, it runs on a second sway nested in that one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// Polls Done every 100 ms until it holds or Limit has passed; whether it held.
template <class F>
bool WaitUntil(F Done, std::chrono::milliseconds Limit) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// A second sway nested in the test script's one (wlroots' Wayland backend):
// each of its outputs is a window on the outer sway, so outputs really come
// (create_output) and go (their window closed). The headless backend cannot
// take one away: "output ... disable" answers success, fails to commit and
// leaves the output in place. Like the outer one it runs as "nobody" in a
// folder of its own, without XWayland, drawing with pixman. It is ended when
// the object goes, whatever the test's outcome, and when the test's process
// is killed (a time limit, say).
class TNestedSway {
 public:
  TNestedSway(const std::string& OuterDisplay, const std::string& OuterSwaySock) : outerSock(OuterSwaySock) {
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    if (!nobody || !nogroup) return;
    const std::string run = dir.File("run"), config = dir.File("config"), log = dir.File("log");
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
    std::filesystem::create_directory(run);
    if (chown(run.c_str(), nobody->pw_uid, nogroup->gr_gid) != 0) return;
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    WriteFile(config, "xwayland disable\n");
    std::filesystem::permissions(config, std::filesystem::perms(0644));
    // Everything the child needs is made before the fork.
    std::vector<std::string> args = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                     "--pdeathsig=TERM", "env", "-i", "HOME=" + dir.Path(), "PATH=/usr/bin:/bin",
                                     "XDG_RUNTIME_DIR=" + run, "WAYLAND_DISPLAY=" + OuterDisplay,
                                     "WLR_BACKENDS=wayland", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                                     "sway", "-c", config};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execvp("setpriv", argv.data());
      _exit(127);
    }
    if (pid < 0) return;
    // Ready once both its sockets answer and its first output's window is on
    // the outer sway; one that ends meanwhile is waited for no longer.
    ready = WaitUntil(
        [&] {
          if (!Running()) return true;
          for (const auto& entry : std::filesystem::directory_iterator(run)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_socket() && name.starts_with("wayland-")) display = entry.path().string();
            if (entry.is_socket() && name.starts_with("sway-ipc.")) ipcSock = entry.path().string();
          }
          return !display.empty() && !ipcSock.empty() && Lists("WL-1") &&
                 RunCommand(Swaymsg(outerSock, Window("WL-1") + " nop")).ExitCode == 0;
        },
        std::chrono::seconds(10)) &&
            pid > 0;
  }
  ~TNestedSway() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!WaitUntil([&] { return !Running(); }, std::chrono::seconds(3))) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  TNestedSway(const TNestedSway&) = delete;
  TNestedSway& operator=(const TNestedSway&) = delete;

  bool Ready() const { return ready; }
  // Its Wayland socket's path.
  const std::string& Display() const { return display; }
  std::string Log() const { return ReadFile(dir.File("log")); }
  // What swaymsg answers for it.
  std::string Message(const std::string& Command) const { return RunCommand(Swaymsg(ipcSock, Command)).Output; }
  // Its outputs as swaymsg prints them for people: "Output WL-1 '...'" and below it "Current mode: WxH @ ...".
  std::string Outputs() const { return Message("-p -t get_outputs"); }
  bool Lists(const std::string& Output) const { return Outputs().find("Output " + Output + " ") != std::string::npos; }
  // An output's size ("1280x1024"), empty when it has none.
  std::string Mode(const std::string& Output) const {
    const std::string all = Outputs(), key = "Current mode: ";
    const size_t at = all.find("Output " + Output + " ");
    const size_t mode = at == std::string::npos ? at : all.find(key, at);
    if (mode == std::string::npos) return "";
    const size_t from = mode + key.size();
    return all.substr(from, all.find(' ', from) - from);
  }
  // A new output of W x H pixels (its window floated on the outer sway at that
  // size, without a border); its name, empty when it did not come.
  std::string AddOutput(int W, int H) {
    const std::string before = Outputs();
    RunCommand(Swaymsg(ipcSock, "create_output"));
    std::string added;
    WaitUntil(
        [&] {
          const std::string now = Outputs();
          for (int n = 2; n < 20 && added.empty(); ++n) {
            const std::string name = "WL-" + std::to_string(n);
            if (now.find("Output " + name + " ") != std::string::npos &&
                before.find("Output " + name + " ") == std::string::npos)
              added = name;
          }
          return !added.empty();
        },
        std::chrono::seconds(5));
    if (added.empty()) return "";
    const std::string size = std::to_string(W) + "x" + std::to_string(H);
    const std::string resize = Window(added) + " resize set " + std::to_string(W) + " " + std::to_string(H);
    const std::string floating = Window(added) + " floating enable, border none";
    if (!WaitUntil([&] { return RunCommand(Swaymsg(outerSock, floating)).ExitCode == 0; }, std::chrono::seconds(5)))
      return "";
    // A window just floated takes the size of the next picture its output
    // sends, which may still be of the tiled size: the size is asked for
    // again until the output has it.
    const bool sized = WaitUntil(
        [&] {
          if (Mode(added) == size) return true;
          RunCommand(Swaymsg(outerSock, resize));
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          return Mode(added) == size;
        },
        std::chrono::seconds(5));
    return sized ? added : "";
  }
  // Closes an output's window on the outer sway; whether the output then went.
  bool RemoveOutput(const std::string& Output) {
    RunCommand(Swaymsg(outerSock, Window(Output) + " kill"));
    return WaitUntil([&] { return !Lists(Output); }, std::chrono::seconds(5));
  }

 private:
  static std::string Swaymsg(const std::string& Sock, const std::string& Command) {
    return "swaymsg -s '" + Sock + "' " + (Command.starts_with("-") ? Command : "'" + Command + "'");
  }
  static std::string Window(const std::string& Output) { return "[title=\"^wlroots - " + Output + "$\"]"; }
  // Whether it runs on; one that ended is waited for, and its pid forgotten.
  bool Running() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) return true;
    pid = -1;
    return false;
  }

  TTempDir dir;
  std::string outerSock, display, ipcSock;
  pid_t pid = -1;
  bool ready = false;
};

class ProgramOnWaylandTest : public ProgramTest {
 protected:
  void SetUp() override {
    // No X display of its own (the fixture's probe stays unopened).
    if (Env("EMBERHALL_TEST_WAYLAND_DISPLAY").empty()) GTEST_SKIP() << "needs the test script's headless sway";
    // The compositor alone: a run that needed X would fail.
    environment = {{"WAYLAND_DISPLAY", display}, {"DISPLAY", ""}};
  }
  // The program ends before its compositor: a nested sway goes after the run.
  void TearDown() override {
    ProgramTest::TearDown();
    if (nested && HasFailure()) std::printf("The nested sway's log:\n%s", nested->Log().c_str());
    nested.reset();
  }

  // Runs the program, grim and wtype on a sway nested in the test sway from here on.
  void UseNestedSway() {
    nested.emplace(Env("EMBERHALL_TEST_WAYLAND_DISPLAY"), Env("EMBERHALL_TEST_SWAYSOCK"));
    ASSERT_TRUE(nested->Ready()) << "the nested sway did not start (its log follows)";
    display = nested->Display();
    environment = {{"WAYLAND_DISPLAY", display}, {"DISPLAY", ""}};
  }

  std::string Compositor(const std::string& Tool) {
    return "XDG_RUNTIME_DIR=/tmp WAYLAND_DISPLAY='" + display + "' " + Tool;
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
  // A fireplace still burning: drawn, and drawn anew.
  void ExpectLiveFire(const std::string& Output, const std::string& What) {
    const TPicture first = WaitForFlame(Output);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const TPicture second = Grab(Output);
    ExpectFireplace(first, What);
    ASSERT_EQ(second.W, first.W) << What;
    EXPECT_GT(CountDiffering(first, second, Scaled(kFlame, first)), 500 * first.W * first.H / (1280 * 1024))
        << What << ": the flame moves";
  }
  // How many of the program's windows the nested sway holds.
  int NestedWindows() {
    const std::string tree = nested->Message("-t get_tree");
    int n = 0;
    for (size_t at = tree.find("\"app_id\": \"emberhall\""); at != std::string::npos;
         at = tree.find("\"app_id\": \"emberhall\"", at + 1))
      ++n;
    return n;
  }

  // The compositor the program, grim and wtype talk to.
  std::string display = Env("EMBERHALL_TEST_WAYLAND_DISPLAY");
  std::optional<TNestedSway> nested;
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
  ASSERT_NO_FATAL_FAILURE(UseNestedSway());
  const std::string added = nested->AddOutput(800, 600);
  ASSERT_FALSE(added.empty()) << nested->Outputs();
  Start({"/s"});
  ExpectFireplace(WaitForFlame("WL-1"), "the first output");
  const TPicture second = WaitForFlame(added);
  Save(second, "wayland-second-output");
  EXPECT_EQ(second.W, 800);
  EXPECT_EQ(second.H, 600);
  ExpectFireplace(second, "the second output");
  // The output goes while the run goes on: its window goes with it, the first keeps its fire.
  ASSERT_TRUE(nested->RemoveOutput(added)) << nested->Outputs();
  EXPECT_TRUE(WaitUntil([&] { return NestedWindows() == 1; }, std::chrono::seconds(3)))
      << NestedWindows() << " windows of the program";
  EXPECT_EQ(WaitEnd(std::chrono::milliseconds(500)), -1) << "still running";
  ExpectLiveFire("WL-1", "the first output, alone again");
  // An output that comes during the run gets a fire of its own.
  const std::string third = nested->AddOutput(640, 480);
  ASSERT_FALSE(third.empty()) << nested->Outputs();
  const TPicture p = WaitForFlame(third);
  EXPECT_EQ(p.W, 640);
  EXPECT_EQ(p.H, 480);
  ExpectLiveFire(third, "the output that came");
  EXPECT_EQ(NestedWindows(), 2);
  ExpectLiveFire("WL-1", "the first output, with the one that came");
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
#ifdef __SANITIZE_ADDRESS__
  EXPECT_LT(took.count(), 1500) << "the leak check at the end takes its time";
#else
  EXPECT_LT(took.count(), 200);
#endif
}

TEST_F(ProgramOnWaylandTest, AWindowOfItsOwnStaysFilledAcrossAResize) {
  Start({"-window"});
  // Tiled over the output, under sway's title bar (which lights the top
  // corners): the flame burns in the middle.
  const TPicture tiled = WaitForFlame();
  EXPECT_GT(CountAtLeast(tiled, kHearth, 200, 120, 0), 150) << "tiled over the output";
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

// The frame-rate text grows with the output's scale too.
TEST_F(ProgramOnWaylandTest, AnOutputOfScaleTwoGetsAPictureOfItsFullPixels) {
  Sway("output HEADLESS-1 scale 2");
  Start({"/s", "--fps"});
  WaitForFlame();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first rate is counted
  const TPicture screen = Grab();
  Save(screen, "wayland-scale-2-fps");
  // "NN fps" in the top-left corner: white rows, about 12 at scale 1.
  int textRows = 0;
  for (int y = 0; y < 120 && y < screen.H; ++y) textRows += CountAtLeast(screen, {0, y, 300, y + 1}, 220, 220, 220) > 0;
  EXPECT_GE(textRows, 20);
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
