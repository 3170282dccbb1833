// A Wayland seat's keyboard as key messages: the compositor's keymap and
// modifier state go into xkbcommon, so that a key means what the user's
// layout says (Print Screen, Escape, letters), whatever its key code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Messages.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace emberhall {

class TWaylandKeyboard {
 public:
  TWaylandKeyboard();
  ~TWaylandKeyboard();
  TWaylandKeyboard(const TWaylandKeyboard&) = delete;
  TWaylandKeyboard& operator=(const TWaylandKeyboard&) = delete;

  // The keymap the compositor sent (XKB text). False when it does not compile;
  // the previous one, if any, stays.
  bool SetKeymap(const std::string& Text);
  // The compositor's modifiers event.
  void SetModifiers(uint32_t Depressed, uint32_t Latched, uint32_t Locked, uint32_t Group);
  // A key event (the evdev key code as Wayland sends it); false when the key
  // has no message or no keymap is known yet.
  bool Translate(uint32_t EvdevKey, bool Pressed, TMsg& Message) const;

 private:
  xkb_context* FContext = nullptr;
  xkb_keymap* FKeymap = nullptr;
  xkb_state* FState = nullptr;
};

}  // namespace emberhall
