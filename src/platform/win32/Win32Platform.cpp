// The services of Windows, as Platform() hands them out: the one place that
// picks the backends of the Windows build.
#include <memory>

#include "platform/FontRasterizer.h"
#include "platform/InstanceLock.h"
#include "platform/LogFile.h"
#include "platform/OptionsStore.h"
#include "platform/Services.h"
#include "platform/WindowBackends.h"
#include "platform/win32/GdiFonts.h"
#include "platform/win32/RegistryOptions.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Win32ClockLocale.h"
#include "platform/win32/Win32LogFile.h"
#include "platform/win32/Win32Services.h"
#include "platform/win32/Win32Sound.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32Windows.h"

namespace emberhall {

// Windows has one window system: only a forced other one is refused.
bool SelectWindowBackend(const std::string& Forced, bool NeedsDialog, std::string& Why) {
  // One row for the only backend, whose check always answers true; ChooseWindowBackend weighs it
  // against Forced and NeedsDialog, and a negative index means refused, with the reason left in
  // Why.
  const std::vector<TWindowBackend> rows = {{"win32", true, [](std::string&) { return true; }, nullptr}};
  return ChooseWindowBackend(rows, Forced, NeedsDialog, Why) >= 0;
}

// Each service is a function-local static made on the first call and shared by every later one;
// the platform, made after them, holds only pointers to them and is destroyed before them.
TPlatform& Platform() {
  static TWin32MessageBoxes messageBoxes;
  static TWin32KeepAwake keepAwake;
  static TWin32PowerNotices powerNotices;
  static TWin32HelpViewer helpViewer;
  static TWin32Screen screen;
  static TWin32Cursor cursor;
  static TWin32ScreenSaverSystem screenSaver;
  static TWin32Sound sound;
  static TWin32ClockLocale clockLocale;  // the user's locale
  static TPlatform platform{&messageBoxes, &keepAwake, &powerNotices, &helpViewer, &screen, &cursor, &screenSaver,
                            &sound,        &clockLocale, &Win32WindowSystem()};
  return platform;
}

// Each call makes a new registry key object for the caller to own, with Root, KeyPath and ReadOnly
// passed on as given.
std::unique_ptr<IOptionsKey> OpenOptionsKey(TStoreRoot Root, const std::string& KeyPath, bool ReadOnly) {
  return std::make_unique<TRegistryOptionsKey>(Root, KeyPath, ReadOnly);
}

// A new log file object per call, owned by the caller.
std::unique_ptr<ILogFile> CreateLogFile() { return std::make_unique<TWin32LogFile>(); }

// A new lock object per call; the caller owns it and with it the lock's lifetime.
std::unique_ptr<IInstanceLock> CreateInstanceLock() { return std::make_unique<TSemaphoreInstanceLock>(); }

// One rasterizer for the whole process, made on first use.
IFontRasterizer& FontRasterizer() {
  static TGdiFontRasterizer rasterizer;
  return rasterizer;
}

}  // namespace emberhall
