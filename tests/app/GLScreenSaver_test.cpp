/*
 * Tests the screen saver host: how the switches choose the run mode and parent window handle, when
 * mouse moves end a run, which input ends a full-screen run, the password step, stored settings
 * with their start actions, and daemon window runs. A fake platform system records each call as a
 * string, so tests check the order and content of calls. A fixture builds a full-screen host on
 * fake display settings that offer only the desktop mode and never change it, and sends it window
 * messages directly.
 */
#include "app/GLScreenSaver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include "app/RunOptions.h"
#include "platform/SysUtils.h"
#include "platform/posix/OptionsStore.h"
#include "support/TestSupport.h"

using namespace emberhall;
using namespace emberhall::test;

namespace {

// Each instance registers itself as the process-wide system when constructed and clears that
// registration when destroyed, so instances must not overlap in lifetime.
class TFakeSystem : public IScreenSaverSystem {
 public:
  TFakeSystem() { SetScreenSaverSystem(this); }
  ~TFakeSystem() override { SetScreenSaverSystem(nullptr); }
  void SetScreenSaverRunning(bool Running) override { calls.push_back(Running ? "running on" : "running off"); }
  bool VerifyPassword(const std::string&) override {
    calls.push_back("verify");
    // The hook lets a test look at host state at the very moment the password is checked.
    if (whileVerifying) whileVerifying();
    return passwordAnswer;
  }
  bool ChangePassword(HWND) override {
    calls.push_back("change");
    return false;
  }
  void EnableWindow(HWND Wnd, bool Enable) override {
    calls.push_back((Enable ? "enable " : "disable ") + std::to_string(Wnd));
  }
  void LowerOwnPriority() override { calls.push_back("idle priority"); }
  // 99 is the handle the host falls back to when no handle is given on the command line.
  HWND ForegroundWindow() override { return 99; }

  std::vector<std::string> calls;
  bool passwordAnswer = false;
  std::function<void()> whileVerifying;
};

// Only 1024x768x32 exists and passes the mode test, and ChangeMode always fails, so full screen
// stays in the desktop mode.
class TDesktopSettings : public IDisplaySettings {
 public:
  std::vector<TVideoMode> ListModes() override { return {{1024, 768, 32}}; }
  bool TestMode(const TVideoMode& m) override { return m == TVideoMode{1024, 768, 32}; }
  bool ChangeMode(const TVideoMode&) override { return false; }
  void RestoreMode() override {}
  TVideoMode DesktopMode() override { return {1024, 768, 32}; }
};

// A host in full screen (desktop mode, no window) on fakes.
struct THostFixture {
  // Members are constructed in declaration order, so services, config and the fake system exist
  // before the form, display and host are built.
  TFakeServices services;
  TScopedConfig config;
  TFakeSystem system;
  TDesktopSettings settings;
  TApplication app;
  TCustomForm* form = new TCustomForm(&app);
  TGLDisplay* display = new TGLDisplay(form, &settings);
  TGLScreenSaver* host = new TGLScreenSaver(form);

  explicit THostFixture(TScreenSaverMode mode) {
    host->Title = "Emberhall";
    host->Company = "Korvell Software";
    host->SetDisplay(display);
    host->Mode = mode;
    // The mode lists are built before DesktopOnly and full screen are set, matching a normal
    // start.
    display->BuildModeLists();
    display->DesktopOnly = true;
    display->SetFullScreen(true);
  }
  // Sends one message with window handle 0 through the host's filter and returns whether the host
  // marked it handled.
  bool Send(uint32_t msg, WPARAM w = 0, LPARAM l = 0) {
    TMsg m{0, msg, w, l};
    bool handled = false;
    host->DoMessage(m, handled);
    return handled;
  }
};

}  // namespace

TEST(ScreenSaver, ModeDetection) {
  struct Case { std::vector<std::string> params; const char* exe; TScreenSaverMode mode; };
  // Without switches the executable name decides the mode. With both /s and /c the result is
  // configure, a dash and capitals are accepted, and a value can follow a colon.
  const Case cases[] = {
      {{}, "emberhall", smConfigure}, {{}, "fire.scr", smConfigure}, {{}, "FIRE.EXE", smNone},
      {{"/s"}, "fire.exe", smFullScreen}, {{"-S"}, "emberhall", smFullScreen}, {{"/s", "/c"}, "x.scr", smConfigure},
      {{"/a"}, "x.scr", smChangePassword}, {{"/p", "4711"}, "x.scr", smPreview}, {{"/l:5"}, "x.scr", smPreview},
      {{"/x"}, "x.scr", smNone}, {{"/c:4711"}, "x.scr", smConfigure},
  };
  for (const Case& c : cases) EXPECT_EQ(TGLScreenSaver::DetectMode(c.params, c.exe), c.mode) << c.exe;
}

TEST(ScreenSaver, ParentHandle) {
  TFakeSystem system;
  struct Case { std::vector<std::string> params; HWND handle; };
  // A handle comes after the switch, either as the next word or after a colon, in decimal or 0x
  // hexadecimal. Without one the foreground window 99 is used. "-5" wraps to 32 bits: 2^32 - 5 =
  // 0xFFFFFFFB.
  const Case cases[] = {
      {{"/p", "4711"}, 4711}, {{"/p:4711"}, 4711}, {{"/c:0x1e00007"}, 0x1e00007}, {{"/p", "0x10"}, 16},
      {{"/c"}, 99}, {{}, 99}, {{"/s", "/c"}, 99}, {{"/c:12", "-s"}, 12}, {{"/p", "-5"}, 0xFFFFFFFB},
  };
  for (const Case& c : cases) EXPECT_EQ(TGLScreenSaver::DetectParentHandle(c.params), c.handle);
  // Both a word that is not a number and an empty value after the colon throw.
  EXPECT_THROW(TGLScreenSaver::DetectParentHandle({"/p", "window"}), EConvertError);
  EXPECT_THROW(TGLScreenSaver::DetectParentHandle({"/p:"}), EConvertError);
}

TEST(ScreenSaver, MouseMoveTest) {
  THostFixture f(smFullScreen);
  TGLScreenSaver& h = *f.host;
  // Mouse watch: the first five moves are ignored, the sixth becomes the reference point (100,
  // 100), and a later point ends the run only when it is more than 2 pixels away on both axes.
  // (103, 97) differs by 3 on each axis, after which the watch resets to five skips and no last
  // position.
  h.ResetMouseWatch();
  EXPECT_FALSE(h.CheckMouseMove(500, 500));  // MouseMoveExit off: never
  h.MouseMoveExit = true;
  h.ResetMouseWatch();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(h.CheckMouseMove(i * 100, i * 100)) << i;  // skipped
  EXPECT_FALSE(h.CheckMouseMove(100, 100));  // the reference point
  EXPECT_FALSE(h.CheckMouseMove(900, 100));  // horizontal only
  EXPECT_FALSE(h.CheckMouseMove(102, 102));  // 2 pixels: not more than 2
  EXPECT_TRUE(h.CheckMouseMove(103, 97));    // 3 on both axes
  EXPECT_EQ(h.MouseSkipCount, 5);            // reset after answering
  EXPECT_EQ(h.LastMouseX, -1);
}

TEST(ScreenSaver, InputWatchInAFullScreenRun) {
  THostFixture f(smFullScreen);
  struct Case { uint32_t msg; WPARAM w; bool ends; };
  // Button presses, a key release other than print screen, a print-screen press and mouse moves
  // are left unhandled in a full-screen run and do not end it.
  const Case notExits[] = {{WM_LBUTTONDOWN, 0, false}, {WM_RBUTTONDOWN, 0, false}, {WM_KEYUP, 'A', false},
                           {WM_KEYDOWN, VK_SNAPSHOT, false}, {WM_MOUSEMOVE, 0, false}};
  for (const Case& c : notExits) {
    EXPECT_FALSE(f.Send(c.msg, c.w)) << c.msg;
    EXPECT_TRUE(f.display->FullScreen) << c.msg;
  }
  EXPECT_TRUE(f.Send(WM_KEYUP, VK_SNAPSHOT));  // left for the snapshot
  EXPECT_TRUE(f.display->FullScreen);
  // A right button release ends the run: it leaves full screen and terminates the application.
  EXPECT_TRUE(f.Send(WM_RBUTTONUP));
  EXPECT_FALSE(f.display->FullScreen);
  EXPECT_TRUE(f.app.Terminated());
  EXPECT_TRUE(f.system.calls.empty());  // no password asked: none is set
}

TEST(ScreenSaver, PasswordStepKeepsTheSaverUntilConfirmed) {
  THostFixture f(smFullScreen);
  // The desktop setting "1" turns on password protection for the current user.
  TOptionsKey(TStoreRoot::CurrentUser, "Control Panel\\desktop", false).WriteString("ScreenSaveUsePassword", "1");
  EXPECT_TRUE(f.host->PasswordProtected());
  f.host->SetCursorHidden(true);
  // Escape asks the fake system to verify; it refuses, so the run goes on with the pointer hidden
  // again. Alt then asks again, is accepted, and ends the run.
  EXPECT_TRUE(f.Send(WM_KEYDOWN, VK_ESCAPE));
  EXPECT_EQ(f.system.calls, (std::vector<std::string>{"verify"}));
  EXPECT_TRUE(f.display->FullScreen);  // refused: the saver goes on, pointer hidden again
  EXPECT_TRUE(f.host->CursorHidden);
  EXPECT_FALSE(f.app.Terminated());
  f.system.passwordAnswer = true;
  EXPECT_TRUE(f.Send(WM_SYSKEYDOWN, VK_MENU));
  EXPECT_FALSE(f.display->FullScreen);
  EXPECT_TRUE(f.app.Terminated());
}

// The pointer's count changes only when its visibility does: hidden once for
// the whole full-screen run, shown for the password step, hidden again.
TEST(ScreenSaver, PointerShowsForThePasswordAfterAnyNumberOfHides) {
  THostFixture f(smFullScreen);  // full screen through the display's notifications
  TOptionsKey(TStoreRoot::CurrentUser, "Control Panel\\desktop", false).WriteString("ScreenSaveUsePassword", "1");
  f.host->StartFullScreen();
  f.host->DisplayChanged();
  EXPECT_EQ(f.services.CursorCount, -1);
  int duringCheck = -99;
  // The hook records the pointer count while the check runs, between the hide before it and the
  // hide after it.
  f.system.whileVerifying = [&] { duringCheck = f.services.CursorCount; };
  EXPECT_TRUE(f.Send(WM_KEYDOWN, 'A'));
  EXPECT_EQ(duringCheck, 0);  // shown
  EXPECT_EQ(f.services.CursorCount, -1);
  f.system.passwordAnswer = true;
  EXPECT_TRUE(f.Send(WM_KEYDOWN, 'A'));
  EXPECT_TRUE(f.app.Terminated());
  EXPECT_EQ(f.services.CursorCount, 0);  // shown again after the run
}

// A setting that is no number is read as "on": a key asks for the password,
// which then ends the run as usual.
TEST(ScreenSaver, UnreadablePasswordSettingAsksForThePassword) {
  THostFixture f(smFullScreen);
  TOptionsKey(TStoreRoot::CurrentUser, "Control Panel\\desktop", false).WriteString("ScreenSaveUsePassword", "yes");
  EXPECT_TRUE(f.host->PasswordProtected());
  EXPECT_TRUE(f.Send(WM_KEYDOWN, 'Q'));
  // Only verify calls are counted, because the run also records other platform calls.
  EXPECT_EQ(std::count(f.system.calls.begin(), f.system.calls.end(), "verify"), 1);  // asked, and refused
  EXPECT_TRUE(f.display->FullScreen);
  EXPECT_FALSE(f.app.Terminated());
  f.system.passwordAnswer = true;
  EXPECT_TRUE(f.Send(WM_KEYDOWN, 'Q'));
  EXPECT_TRUE(f.app.Terminated());
}

TEST(ScreenSaver, PreviewFromTheDialogReturnsWithoutPassword) {
  // In configure mode, a double click ends a preview started from the dialog and goes back to it:
  // the program is not terminated, the password is not asked and no platform call is made.
  THostFixture f(smConfigure);
  TOptionsKey(TStoreRoot::CurrentUser, "Control Panel\\desktop", false).WriteString("ScreenSaveUsePassword", "1");
  EXPECT_TRUE(f.Send(WM_LBUTTONDBLCLK));
  EXPECT_FALSE(f.display->FullScreen);
  EXPECT_FALSE(f.app.Terminated());
  EXPECT_TRUE(f.system.calls.empty());
}

TEST(ScreenSaver, StoredSettingsAndStartActions) {
  THostFixture f(smFullScreen);
  f.host->MouseMoveExit = true;
  f.host->RunAsProgram = true;
  // Booleans are stored as "-1" under the local machine key, and LoadOptions reads them back.
  f.host->SaveOptions();
  TOptionsKey key(TStoreRoot::LocalMachine, f.host->KeyPath(), true);
  EXPECT_EQ(key.ReadString("MouseMoveExit"), "-1");
  EXPECT_EQ(key.ReadString("RunAsProgram"), "-1");
  f.host->MouseMoveExit = false;
  f.host->LoadOptions();
  EXPECT_TRUE(f.host->MouseMoveExit);

  // Starting the configure dialog disables the calling window 4711. A preview ends the program
  // when closed and leaves the form hidden.
  f.host->StartConfigure(4711);
  EXPECT_EQ(f.system.calls.back(), "disable 4711");
  f.host->StartPreview(1234);
  EXPECT_TRUE(f.host->TerminateOnClose);
  EXPECT_FALSE(f.form->Visible);
  // Destruction re-enables the calling dialog's window.
  f.host->Mode = smConfigure;
  f.host->ParentHandle = 4711;
  delete f.host;
  EXPECT_EQ(f.system.calls.back(), "enable 4711");
}

// A daemon's window option sets the mode to smDaemonWindow whatever the switches say, and the
// window id becomes the parent handle; an own window has no parent, so it stays 0.
TEST(ScreenSaver, ADaemonsWindowOptionDecidesOverTheSwitches) {
  struct TCase {
    std::vector<std::string> Params;
    THackWindow Window;
    HWND Id, Parent;
  } cases[] = {
      {{}, hwWindowId, 0x400008, 0x400008},
      {{"/s"}, hwWindowId, 77, 77},
      {{"/c"}, hwRoot, 0x1234, 0x1234},  // $XSCREENSAVER_WINDOW
      {{"/p", "99"}, hwOwnWindow, 0, 0},
  };
  for (const TCase& c : cases) {
    ParamStrings() = c.Params;
    RunOptions().HackWindow = c.Window;
    RunOptions().WindowId = c.Id;
    TFakeServices services;
    TScopedConfig config;
    TFakeSystem system;
    TApplication app;
    auto* form = new TCustomForm(&app);
    auto* host = new TGLScreenSaver(form);
    EXPECT_EQ(host->Mode, smDaemonWindow);
    EXPECT_EQ(host->ParentHandle, c.Parent);
    // The daemon blanks the screen and lets the machine sleep, whatever is stored.
    TOptionsKey(TStoreRoot::LocalMachine, host->KeyPath(), false).WriteString("NeedDisplay", "-1");
    host->LoadOptions();
    // A stored NeedDisplay of "-1" is overridden in daemon mode, and suspend is allowed.
    EXPECT_FALSE(host->GetNeedDisplay());
    EXPECT_TRUE(host->SuspendEnabled);
    host->PowerOff();
    EXPECT_FALSE(app.Terminated()) << "a hack draws again after the resume";
    // The parameters and run options are process-wide, so each case resets them before the next
    // case and before later tests.
    ParamStrings().clear();
    RunOptions() = {};
  }
}
