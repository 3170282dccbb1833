// The desktop services of Windows that the screensaver host asks for: the
// screen's size, the pointer, the screensaver-running notice and password
// services, keeping the display awake and power notices.
#pragma once

#include <functional>

#include "platform/Services.h"

namespace emberhall {

class TWin32Screen : public IScreen {
 public:
  bool GetScreenSize(int& Width, int& Height) override;
};

class TWin32Cursor : public ICursor {
 public:
  int ShowCursor(bool Show) override;
  void SetBusy(bool Busy) override;
};

class TWin32ScreenSaverSystem : public IScreenSaverSystem {
 public:
  void SetScreenSaverRunning(bool Running) override;
  bool VerifyPassword(const std::string& Title) override;
  bool ChangePassword(HWND Parent) override;
  void EnableWindow(HWND Wnd, bool Enable) override;
  void LowerOwnPriority() override;
  HWND ForegroundWindow() override;
};

// SetThreadExecutionState, looked up in kernel32.dll at each call.
class TWin32KeepAwake : public IKeepAwake {
 public:
  void SetExecutionState(bool Display, bool System) override;
};

// The system sends WM_POWERBROADCAST to top-level windows itself; a refused
// suspend is asked for in advance by keeping the system required.
class TWin32PowerNotices : public IPowerNotices {
 public:
  // Whether the machine runs on battery: the system's power status unless
  // given (tests give their own).
  using TStatusReader = std::function<bool()>;
  explicit TWin32PowerNotices(TStatusReader Reader = nullptr) : FReader(std::move(Reader)) {}

  void Attach(HWND) override {}
  void Detach() override { SetSuspendAllowed(true); }
  void SetSuspendAllowed(bool Allowed) override;
  // The power status, asked at most once a second, and at once after the
  // system announced a change.
  bool OnBattery() override;

 private:
  TStatusReader FReader;
  bool FOnBattery = false;
  unsigned long FAsked = 0;
  unsigned FChanges = 0;  // the announced changes when it was asked
  bool FKnown = false;
};

// From the windows' procedures: the system announced a change of the power
// status (PBT_APMPOWERSTATUSCHANGE).
void Win32PowerStatusChanged();

}  // namespace emberhall
