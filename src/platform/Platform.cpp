// The services of this platform, as Platform() hands them out: the one
// place that picks the backends.
#include <cstdlib>
#include <memory>

#include "platform/Services.h"
#include "platform/WindowBackends.h"
#include "platform/fltk/FltkServices.h"
#include "platform/freetype/FreeTypeFonts.h"
#include "platform/logind/LogindPower.h"
#include "platform/posix/LogFile.h"
#include "platform/posix/OptionsStore.h"
#include "platform/posix/PosixClockLocale.h"
#include "platform/posix/SingleInstance.h"
#include "platform/sdl/SdlSound.h"
#include "platform/upower/UPowerBattery.h"
#include "platform/wayland/WaylandSession.h"
#include "platform/x11/X11KeepAwake.h"
#include "platform/x11/X11Screen.h"
#include "platform/x11/X11ScreenSaverSystem.h"
#include "platform/x11/X11Windows.h"

namespace emberhall {

namespace {

// The display stays awake through the X server, the system through logind.
class TDesktopKeepAwake : public IKeepAwake {
 public:
  explicit TDesktopKeepAwake(TLogindPower& Logind) : FLogind(Logind) {}
  void SetExecutionState(bool Display, bool System) override {
    FX11.SetExecutionState(Display, false);
    FLogind.SetIdleInhibited(System);
  }

 private:
  TX11KeepAwake FX11;
  TLogindPower& FLogind;
};

// On Wayland the full-screen windows keep the display awake themselves
// (idle inhibitors); the system stays awake through logind.
class TLogindKeepAwake : public IKeepAwake {
 public:
  explicit TLogindKeepAwake(TLogindPower& Logind) : FLogind(Logind) {}
  void SetExecutionState(bool, bool System) override { FLogind.SetIdleInhibited(System); }

 private:
  TLogindPower& FLogind;
};

TLogindPower& PowerNotices() {
  static TLogindPower powerNotices;
  return powerNotices;
}

// Suspend notices and inhibitors from logind, the battery from UPower.
class TDesktopPower : public IPowerNotices {
 public:
  explicit TDesktopPower(TLogindPower& Logind) : FLogind(Logind) {}
  void Attach(HWND Wnd) override { FLogind.Attach(Wnd); }
  void Detach() override { FLogind.Detach(); }
  void SetSuspendAllowed(bool Allowed) override { FLogind.SetSuspendAllowed(Allowed); }
  bool OnBattery() override {
    FBattery.Start();
    return FBattery.OnBattery();
  }

 private:
  TLogindPower& FLogind;
  TUPowerBattery FBattery;
};

std::unique_ptr<TWaylandSession> waylandSession;

bool ProbeWayland(const std::string& Forced, std::string& Why) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // Without the variable only a forced choice tries the compositor's default socket.
  if (Forced.empty() && (!name || !*name)) {
    Why = "WAYLAND_DISPLAY is not set";
    return false;
  }
  if (!waylandSession) waylandSession = std::make_unique<TWaylandSession>();
  if (waylandSession->Ready()) return true;
  Why = waylandSession->Why();
  waylandSession.reset();
  return false;
}

void InstallWayland(TPlatform& Services) {
  static TLogindKeepAwake keepAwake(PowerNotices());
  waylandSession->Install(Services);
  Services.KeepAwake = &keepAwake;
}

}  // namespace

bool SelectWindowBackend(const std::string& Forced, bool NeedsDialog, std::string& Why) {
  const std::vector<TWindowBackend> rows = {
      {"wayland", false, [&](std::string& why) { return ProbeWayland(Forced, why); },
       [] { InstallWayland(Platform()); }},
      // The default services; a missing display is reported when a window is made.
      {"x11", true, [](std::string&) { return true; }, nullptr},
  };
  const int chosen = ChooseWindowBackend(rows, Forced, NeedsDialog, Why);
  if (chosen < 0) return false;
  if (rows[static_cast<size_t>(chosen)].Install) rows[static_cast<size_t>(chosen)].Install();
  return true;
}

TPlatform& Platform() {
  static TFltkMessageBoxes messageBoxes;
  static TDesktopPower powerNotices(PowerNotices());
  static TDesktopKeepAwake keepAwake(PowerNotices());
  static TFltkHelpViewer helpViewer;
  static TX11Screen screen;
  static TCountingCursor cursor;
  static TX11ScreenSaverSystem screenSaver;
  static TSdlSound sound;
  static TPosixClockLocale clockLocale;  // the user's LC_TIME
  static TPlatform platform{&messageBoxes, &keepAwake, &powerNotices, &helpViewer, &screen, &cursor, &screenSaver,
                            &sound,        &clockLocale, &X11WindowSystem()};
  return platform;
}

std::unique_ptr<IOptionsKey> OpenOptionsKey(TStoreRoot Root, const std::string& KeyPath, bool ReadOnly) {
  return std::make_unique<TOptionsKey>(Root, KeyPath, ReadOnly);
}

std::unique_ptr<ILogFile> CreateLogFile() { return std::make_unique<TLogFile>(); }

std::unique_ptr<IInstanceLock> CreateInstanceLock() { return std::make_unique<TInstanceLock>(); }

IFontRasterizer& FontRasterizer() {
  static TFreeTypeRasterizer rasterizer;
  return rasterizer;
}

}  // namespace emberhall
