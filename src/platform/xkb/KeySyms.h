// Key symbols as both window systems of Linux report them (X11's keysyms and
// xkbcommon's are the same numbers), turned into the Windows virtual keys
// and key messages the program's logic is written for.
#pragma once

#include <cstdint>

#include "platform/Messages.h"

namespace emberhall {

// The virtual key code of a key symbol, 0 when it has none.
WPARAM VirtualKeyOf(uint32_t KeySym);

// The key message of a press or release: WM_KEYDOWN/WM_KEYUP, or the
// WM_SYSKEY* pair while Alt is held (or for Alt itself); lParam carries a
// repeat count of 1, the key code's low byte as scan code and, on release,
// the previous-state and transition bits. False for a key without a
// virtual key.
bool KeyMessage(uint32_t KeySym, bool Down, bool Alt, uint32_t KeyCode, TMsg& Message);

}  // namespace emberhall
