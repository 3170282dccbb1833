// The window systems the program can draw on, tried in order at start (on
// Linux: Wayland, then X11). Each row says whether it can serve this
// session; adding a window system is adding a row.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace emberhall {

struct TWindowBackend {
  const char* Name;  // as --backend names it
  // The settings dialog runs on it (the dialog's toolkit speaks X11 only).
  bool HostsDialog;
  // Whether it can serve this session; Why says why not. May connect.
  std::function<bool(std::string& Why)> Probe;
  // Puts its services in place of the default ones (none: the defaults are its own).
  std::function<void()> Install;
};

// The row to use: the one Forced names, else the first whose probe answers.
// A run that shows the dialog takes the first row that hosts it, unprobed
// (its own start reports a missing display as before). -1, with Why, when
// the forced row cannot serve or no row answers.
int ChooseWindowBackend(const std::vector<TWindowBackend>& Rows, const std::string& Forced, bool NeedsDialog,
                        std::string& Why);

// Chooses this platform's window system for the run and installs its
// services; main calls it before anything is drawn. False, with Why, when
// the forced one cannot serve.
bool SelectWindowBackend(const std::string& Forced, bool NeedsDialog, std::string& Why);

}  // namespace emberhall
