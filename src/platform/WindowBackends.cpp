/*
 * Picks the window system for a run: a dialog run takes the first row that hosts the dialog
 * without probing it, and any other run probes the rows in order.
 */
#include "platform/WindowBackends.h"

namespace emberhall {

int ChooseWindowBackend(const std::vector<TWindowBackend>& Rows, const std::string& Forced, bool NeedsDialog,
                        std::string& Why) {
  Why.clear();
  for (size_t i = 0; i < Rows.size(); ++i) {
    const TWindowBackend& row = Rows[i];
    if (NeedsDialog) {
      if (row.HostsDialog) return static_cast<int>(i);
      continue;
    }
    // A forced name skips every other row unprobed, so reaching the end means no row bears that
    // name.
    if (!Forced.empty() && Forced != row.Name) continue;
    std::string why;
    if (row.Probe(why)) return static_cast<int>(i);
    if (!Forced.empty()) {
      Why = "--backend " + Forced + ": " + why;
      return -1;
    }
  }
  if (Why.empty()) Why = Forced.empty() ? "no window system answers" : "--backend " + Forced + " is not built in";
  return -1;
}

}  // namespace emberhall
