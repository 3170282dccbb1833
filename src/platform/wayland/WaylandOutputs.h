// The compositor's outputs as they come and go: each wl_output's position,
// current mode, scale and name, complete once its "done" event has come.
// The listener of the real objects feeds these events in; tests feed them
// directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WindowSystem.h"

namespace emberhall {

struct TWaylandOutput {
  uint32_t Id = 0;  // the registry's name of the global
  std::string Name;
  int X = 0, Y = 0;            // in the compositor's layout
  int Width = 0, Height = 0;   // the current mode, in the output's pixels
  int Scale = 1;               // the buffer scale a sharp picture needs
  bool Done = false;           // every property has been sent at least once
};

class TWaylandOutputs {
 public:
  void Add(uint32_t Id);
  // The output is gone; false when it was not known.
  bool Remove(uint32_t Id);
  void SetGeometry(uint32_t Id, int X, int Y);
  void SetMode(uint32_t Id, int Width, int Height);
  void SetScale(uint32_t Id, int Scale);
  void SetName(uint32_t Id, const std::string& Name);
  void Done(uint32_t Id);

  // The complete outputs, in the order they were announced.
  std::vector<TWaylandOutput> Complete() const;
  // Their rectangles in the layout's logical pixels (the mode divided by the
  // scale), relative to the layout's top-left corner.
  std::vector<TMonitorRect> Rects() const;
  // Counts every change to the complete list, so that a user can see that
  // outputs came or went.
  uint32_t Generation() const { return FGeneration; }

 private:
  TWaylandOutput* Find(uint32_t Id);
  std::vector<TWaylandOutput> FOutputs;
  uint32_t FGeneration = 0;
};

}  // namespace emberhall
