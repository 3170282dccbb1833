// The desktop's Xft.dpi for a test, loaded into the test display's
// resources with xrdb.
#pragma once

#include <string>

#include "support/TestSupport.h"

namespace emberhall::test {

// The desktop's Xft.dpi, loaded with xrdb as a desktop session does. The
// resources from before come back at the end, so that later tests see 96.
class TDesktopDpi {
 public:
  explicit TDesktopDpi(int Dpi) : FBefore(RunCommand("xrdb -query 2>/dev/null").Output) {
    FLoaded = RunCommand("echo 'Xft.dpi: " + std::to_string(Dpi) + "' | xrdb -merge").ExitCode == 0;
  }
  ~TDesktopDpi() {
    if (FBefore.empty()) {
      RunCommand("xrdb -remove");
    } else {
      WriteFile(FSaved.File("resources"), FBefore);
      RunCommand("xrdb -load " + FSaved.File("resources"));
    }
  }
  bool Loaded() const { return FLoaded; }

 private:
  std::string FBefore;
  TTempDir FSaved;
  bool FLoaded = false;
};

}  // namespace emberhall::test
