/*
 * Keeps the outputs in a vector in the order they were announced, found by their registry Id. A
 * property set for an unknown Id is dropped. An output joins Complete() and Rects() only once Done
 * has seen a positive mode. FGeneration goes up on each such Done and on each removal of a
 * complete output.
 */
#include "platform/wayland/WaylandOutputs.h"

#include <algorithm>
#include <climits>

namespace emberhall {

TWaylandOutput* TWaylandOutputs::Find(uint32_t Id) {
  for (TWaylandOutput& o : FOutputs)
    if (o.Id == Id) return &o;
  return nullptr;
}

void TWaylandOutputs::Add(uint32_t Id) {
  // A repeated announcement keeps the output's properties as they are.
  if (Find(Id)) return;
  TWaylandOutput o;
  o.Id = Id;
  FOutputs.push_back(o);
}

bool TWaylandOutputs::Remove(uint32_t Id) {
  const auto it = std::find_if(FOutputs.begin(), FOutputs.end(), [Id](const TWaylandOutput& o) { return o.Id == Id; });
  if (it == FOutputs.end()) return false;
  // Removing an output that was never complete leaves the complete list unchanged, so the
  // generation stays.
  if (it->Done) ++FGeneration;
  FOutputs.erase(it);
  return true;
}

void TWaylandOutputs::SetGeometry(uint32_t Id, int X, int Y) {
  if (TWaylandOutput* o = Find(Id)) o->X = X, o->Y = Y;
}

void TWaylandOutputs::SetMode(uint32_t Id, int Width, int Height) {
  if (TWaylandOutput* o = Find(Id)) o->Width = Width, o->Height = Height;
}

void TWaylandOutputs::SetScale(uint32_t Id, int Scale) {
  // A scale of zero or less is stored as 1, so Rects never divides by zero.
  if (TWaylandOutput* o = Find(Id)) o->Scale = Scale > 0 ? Scale : 1;
}

void TWaylandOutputs::SetName(uint32_t Id, const std::string& Name) {
  if (TWaylandOutput* o = Find(Id)) o->Name = Name;
}

// Every batch of changes ends with "done": only then is the output, or its
// new state, counted.
void TWaylandOutputs::Done(uint32_t Id) {
  TWaylandOutput* o = Find(Id);
  // A done that comes before a usable mode leaves the output incomplete; a later done can still
  // complete it.
  if (!o || o->Width <= 0 || o->Height <= 0) return;
  o->Done = true;
  ++FGeneration;
}

std::vector<TWaylandOutput> TWaylandOutputs::Complete() const {
  std::vector<TWaylandOutput> done;
  for (const TWaylandOutput& o : FOutputs)
    if (o.Done) done.push_back(o);
  return done;
}

std::vector<TMonitorRect> TWaylandOutputs::Rects() const {
  const std::vector<TWaylandOutput> done = Complete();
  // With no complete outputs both loops are skipped and the result is empty.
  int left = INT_MAX, top = INT_MAX;
  for (const TWaylandOutput& o : done) left = std::min(left, o.X), top = std::min(top, o.Y);
  std::vector<TMonitorRect> rects;
  // For example, an output at (1920, 0) with a 3840x2160 mode at scale 2, next to one at (0, 0),
  // gives (1920, 0, 1920, 1080).
  for (const TWaylandOutput& o : done) rects.push_back({o.X - left, o.Y - top, o.Width / o.Scale, o.Height / o.Scale});
  return rects;
}

}  // namespace emberhall
