/*
 * Provides the Windows desktop services through user32, kernel32 and the system's password
 * libraries. The screensaver password dialogs come from libraries that are loaded for one call and
 * freed after it. The display and system requests of TWin32KeepAwake and the refused suspend of
 * TWin32PowerNotices share one file-scope record, and each change sets the thread's execution
 * state again from all three. Power-status announcements from the window procedures bump an atomic
 * counter, and OnBattery compares against it to drop its cached answer.
 */
#include "platform/win32/Win32System.h"

#include <atomic>

#include "platform/DynamicLibrary.h"
#include "platform/win32/Win32.h"

namespace emberhall {

namespace {

::HWND Native(HWND Wnd) { return reinterpret_cast<::HWND>(Wnd); }

// A function of a system library, loaded for one call and unloaded after it,
// also when the library or the entry is missing.
template <class TFunction, class TCall>
bool CallSystemProc(const char* Library, const char* Name, TCall Call) {
  // The library is freed on every path: after the call, when the entry is missing, and before an
  // exception from Call is rethrown; the result says only whether the entry was found.
  TLibraryHandle lib = emberhall::LoadLibrary(Library);
  if (!lib) return false;
  void* proc = emberhall::GetProcAddress(lib, Name);
  if (proc) {
    try {
      Call(reinterpret_cast<TFunction>(proc));
    } catch (...) {
      emberhall::FreeLibrary(lib);
      throw;
    }
  }
  emberhall::FreeLibrary(lib);
  return proc != nullptr;
}

}  // namespace

bool TWin32Screen::GetScreenSize(int& Width, int& Height) {
  Width = GetSystemMetrics(SM_CXSCREEN);
  Height = GetSystemMetrics(SM_CYSCREEN);
  return Width > 0 && Height > 0;
}

int TWin32Cursor::ShowCursor(bool Show) { return ::ShowCursor(Show ? TRUE : FALSE); }

void TWin32Cursor::SetBusy(bool Busy) {
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(Busy ? IDC_WAIT : IDC_ARROW)));
}

void TWin32ScreenSaverSystem::SetScreenSaverRunning(bool Running) {
  BOOL old = FALSE;
  SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, Running ? TRUE : FALSE, &old, 0);
}

// The password services of the system that had them; where they are missing
// (current systems ask for the password themselves) the run ends unchecked.
bool TWin32ScreenSaverSystem::VerifyPassword(const std::string&) {
  using TVerify = BOOL(WINAPI*)(::HWND);
  // Starts as verified, so a missing library or entry lets the run end without a check.
  bool verified = true;
  CallSystemProc<TVerify>("PASSWORD.CPL", "VerifyScreenSavePwd", [&](TVerify Verify) {
    ::ShowCursor(TRUE);
    // The pointer is shown only while the system's dialog is up; the paired ShowCursor calls leave
    // the display count as it was.
    verified = Verify(GetForegroundWindow()) != FALSE;
    ::ShowCursor(FALSE);
  });
  return verified;
}

bool TWin32ScreenSaverSystem::ChangePassword(HWND Parent) {
  using TChange = DWORD(WINAPI*)(LPCSTR, ::HWND, DWORD, LPVOID);
  return CallSystemProc<TChange>("MPR.DLL", "PwdChangePasswordA",
                                 [&](TChange Change) { Change("SCRSAVE", Native(Parent), 0, nullptr); });
}

void TWin32ScreenSaverSystem::EnableWindow(HWND Wnd, bool Enable) { ::EnableWindow(Native(Wnd), Enable); }

void TWin32ScreenSaverSystem::LowerOwnPriority() { SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS); }

HWND TWin32ScreenSaverSystem::ForegroundWindow() { return reinterpret_cast<HWND>(GetForegroundWindow()); }

namespace {

// The thread has one execution state: both requests are combined into it.
struct TExecutionRequests {
  bool Display = false, System = false, RefuseSuspend = false;
} requests;

void ApplyExecutionState() {
  using TSetState = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);
  // Looked up at each call; without the entry the state is left unchanged.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto set = kernel ? reinterpret_cast<TSetState>(
                          reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "SetThreadExecutionState")))
                    : nullptr;
  if (!set) return;
  // A refused suspend is kept by keeping the system required; e.g. Display true, System false and
  // RefuseSuspend true give ES_CONTINUOUS, ES_DISPLAY_REQUIRED and ES_SYSTEM_REQUIRED together.
  const bool system = requests.System || requests.RefuseSuspend;
  set(ES_CONTINUOUS | (requests.Display ? ES_DISPLAY_REQUIRED : 0) | (system ? ES_SYSTEM_REQUIRED : 0));
}

}  // namespace

void TWin32KeepAwake::SetExecutionState(bool Display, bool System) {
  requests.Display = Display;
  requests.System = System;
  ApplyExecutionState();
}

void TWin32PowerNotices::SetSuspendAllowed(bool Allowed) {
  requests.RefuseSuspend = !Allowed;
  ApplyExecutionState();
}

namespace {

std::atomic<unsigned> powerStatusChanges{0};

}  // namespace

void Win32PowerStatusChanged() { ++powerStatusChanges; }

bool TWin32PowerNotices::OnBattery() {
  const DWORD now = GetTickCount();
  const unsigned changes = powerStatusChanges;
  // The answer is reused for under a second unless a change was announced since; the unsigned
  // subtraction stays right across the tick count's wraparound.
  if (FKnown && now - FAsked < 1000 && changes == FChanges) return FOnBattery;
  if (FReader) {
    FOnBattery = FReader();
  } else {
    SYSTEM_POWER_STATUS status{};
    // A failed query counts as not on battery.
    FOnBattery = GetSystemPowerStatus(&status) && status.ACLineStatus == 0;  // 0: offline, 255: unknown
  }
  FAsked = now;
  FChanges = changes;
  FKnown = true;
  return FOnBattery;
}

}  // namespace emberhall
