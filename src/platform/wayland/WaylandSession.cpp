#include "platform/wayland/WaylandSession.h"

#include <cstdio>
#include <cstdlib>

#include "platform/DisplaySettings.h"
#include "platform/GLPlatform.h"
#include "platform/egl/EGLPlatform.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandWindows.h"
#include "platform/x11/X11ScreenSaverSystem.h"

namespace emberhall {

namespace {

// The screen is the first output. The compositor owns the outputs' modes:
// the one listed is the first output's, in true colour, and no switch is
// ever made.
class TFirstOutput : public IScreen, public IDisplaySettings {
 public:
  explicit TFirstOutput(const TWaylandConnection& Connection) : FConnection(Connection) {}
  bool GetScreenSize(int& Width, int& Height) override {
    const TVideoMode mode = DesktopMode();
    Width = mode.Width;
    Height = mode.Height;
    return mode.Width > 0;
  }
  std::vector<TVideoMode> ListModes() override { return {DesktopMode()}; }
  bool TestMode(const TVideoMode& Mode) override { return Mode == DesktopMode(); }
  bool ChangeMode(const TVideoMode& Mode) override { return Mode == DesktopMode(); }
  void RestoreMode() override {}
  TVideoMode DesktopMode() override {
    // Without an output there is no size, but the colours are still true ones.
    const std::vector<TWaylandOutput> outputs = FConnection.Outputs().Complete();
    if (outputs.empty()) return {0, 0, 32};
    return {outputs.front().Width, outputs.front().Height, 32};
  }

 private:
  const TWaylandConnection& FConnection;
};

// No Wayland program can hold the keyboard and pointer, so a password asked
// here would guard nothing: the compositor's locker guards the session.
class TWaylandScreenSaverSystem : public TX11ScreenSaverSystem {
 public:
  bool VerifyPassword(const std::string&) override { return true; }
  const char* NoPasswordCheck() const override {
    return "the password setting is on, but on Wayland no program can hold the keyboard: the compositor's "
           "locker guards the session, and none is asked for here";
  }
};

// The program is started by idle daemons and lockers here, and has no
// Wayland message box of its own: messages go to stderr.
class TStderrMessageBoxes : public IMessageBoxes {
 public:
  void Show(const std::string& Text, const std::string& Caption, TMessageIcon) override {
    std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
  }
};

}  // namespace

struct TWaylandSession::TState {
  TWaylandConnection Connection;
  TEGLPlatform EGL;
  TWaylandWindowSystem Windows{Connection, [this](uintptr_t Drawable) { EGL.ForgetWindow(Drawable); }};
  TFirstOutput Screen{Connection};
  TWaylandScreenSaverSystem ScreenSaver;
  TStderrMessageBoxes MessageBoxes;
  std::string Why;
};

TWaylandSession::TWaylandSession() : F(std::make_unique<TState>()) {
  if (!F->Connection.Connected())
    F->Why = F->Connection.Why();
  else if (!F->EGL.Open(F->Connection.Display()))
    F->Why = "OpenGL cannot start on this Wayland display (EGL)";
}

TWaylandSession::~TWaylandSession() = default;

bool TWaylandSession::Ready() const { return F->Why.empty(); }
const std::string& TWaylandSession::Why() const { return F->Why; }

void TWaylandSession::Install(TPlatform& Services) {
  SetGLPlatform(&F->EGL);
  Services.Windows = &F->Windows;
  Services.Screen = &F->Screen;
  Services.ScreenSaver = &F->ScreenSaver;
  Services.MessageBoxes = &F->MessageBoxes;
  UseDisplaySettings(&F->Screen);
}

}  // namespace emberhall
