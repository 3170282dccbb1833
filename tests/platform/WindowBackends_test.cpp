/*
 * Checks ChooseWindowBackend on a two-row table, wayland then x11, for each mix of compositor
 * answer, forced name and dialog need, counting how often the wayland probe runs.
 */
#include "platform/WindowBackends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace emberhall;

TEST(WindowBackends, TheForcedTheFirstAnsweringOrTheDialogsOwnIsChosen) {
  struct TCase {
    const char* What;
    bool WaylandAnswers;
    std::string Forced;
    bool NeedsDialog;
    int Chosen;          // 0 wayland, 1 x11, -1 none
    std::string Why;     // with none
    int WaylandProbes;   // how often the compositor was asked
  } cases[] = {
      {"a compositor answers", true, "", false, 0, "", 1},
      {"none answers: X11", false, "", false, 1, "", 1},
      {"X11 forced", true, "x11", false, 1, "", 0},
      {"Wayland forced and answering", true, "wayland", false, 0, "", 1},
      {"Wayland forced, none answers", false, "wayland", false, -1, "--backend wayland: no compositor", 1},
      {"the dialog stays on X11", true, "", true, 1, "", 0},
      {"the dialog even when Wayland is forced", true, "wayland", true, 1, "", 0},
  };
  for (const TCase& c : cases) {
    int probes = 0;
    const std::vector<TWindowBackend> rows = {
        {"wayland", false,
         [&](std::string& why) {
           ++probes;
           why = "no compositor";
           return c.WaylandAnswers;
         },
         nullptr},
        {"x11", true, [](std::string&) { return true; }, nullptr},
    };
    std::string why;
    // Rows are tried in order, and the wayland probe runs only when that row could be chosen. When
    // NeedsDialog is set, x11 is taken without any probing, because it is the row flagged for the
    // dialog. A forced name whose probe fails gives -1, and its reason is prefixed with the
    // option, as in "--backend wayland: no compositor".
    EXPECT_EQ(ChooseWindowBackend(rows, c.Forced, c.NeedsDialog, why), c.Chosen) << c.What;
    EXPECT_EQ(why, c.Why) << c.What;
    EXPECT_EQ(probes, c.WaylandProbes) << c.What;
  }
}
