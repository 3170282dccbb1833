/*
 * Turns Wayland key events into key messages through xkbcommon. SetKeymap compiles the
 * compositor's keymap and builds its state, replacing the pair held before. SetModifiers feeds the
 * compositor's modifier events into that state. Translate reads the key's symbol and whether Alt
 * is in effect, then builds the message with KeyMessage. Until a keymap has compiled, modifier
 * events are dropped and Translate yields nothing.
 */
#include "platform/wayland/WaylandKeyboard.h"

#include <xkbcommon/xkbcommon.h>

#include "platform/xkb/KeySyms.h"

namespace emberhall {

namespace {
// Wayland's key codes are evdev's; XKB's are 8 higher (as on X11).
constexpr uint32_t kXkbKeyOffset = 8;
}  // namespace

// If xkb_context_new fails, FContext stays null and SetKeymap returns false every time, so no key
// is ever translated.
TWaylandKeyboard::TWaylandKeyboard() : FContext(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

TWaylandKeyboard::~TWaylandKeyboard() {
  xkb_state_unref(FState);
  xkb_keymap_unref(FKeymap);
  xkb_context_unref(FContext);
}

bool TWaylandKeyboard::SetKeymap(const std::string& Text) {
  if (!FContext) return false;
  xkb_keymap* keymap =
      xkb_keymap_new_from_string(FContext, Text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return false;
  xkb_state* state = xkb_state_new(keymap);
  if (!state) {
    xkb_keymap_unref(keymap);
    return false;
  }
  xkb_state_unref(FState);
  xkb_keymap_unref(FKeymap);
  FKeymap = keymap;
  FState = state;
  return true;
}

void TWaylandKeyboard::SetModifiers(uint32_t Depressed, uint32_t Latched, uint32_t Locked, uint32_t Group) {
  // Wayland's group goes in as the locked layout, with the depressed and latched layouts passed as
  // zero.
  if (FState) xkb_state_update_mask(FState, Depressed, Latched, Locked, 0, 0, Group);
}

bool TWaylandKeyboard::Translate(uint32_t EvdevKey, bool Pressed, TMsg& Message) const {
  if (!FState) return false;
  // For example, evdev key 30 becomes XKB keycode 38.
  const xkb_keycode_t code = EvdevKey + kXkbKeyOffset;
  // The key's symbol without Shift and the like, as X11's first symbol: a
  // shifted "1" is still the key "1".
  const xkb_layout_index_t layout = xkb_state_key_get_layout(FState, code);
  const xkb_keysym_t* symbols = nullptr;
  // Level 0 of the key's active layout; a key with no symbols there gives no message.
  const int count = xkb_keymap_key_get_syms_by_level(FKeymap, code, layout, 0, &symbols);
  if (count <= 0) return false;
  // The call returns -1 when the keymap has no Alt modifier; the > 0 test counts that as not
  // pressed.
  const bool alt = xkb_state_mod_name_is_active(FState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
  return KeyMessage(symbols[0], Pressed, alt, code, Message);
}

}  // namespace emberhall
