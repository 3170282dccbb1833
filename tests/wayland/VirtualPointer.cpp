/*
 * Drives a compositor-side virtual pointer for tests. The constructor connects to the display and
 * lists the registry's globals. A roundtrip runs Global, which binds the seat and the pointer
 * manager. From these the constructor creates the pointer and waits once more so that the seat has
 * it. Move, MoveTo and Click each check Ready, send their requests and finish through Frame, which
 * closes the event group and waits for the compositor. The destructor releases the objects in the
 * reverse order of creation and waits once more before disconnecting.
 */
#include "wayland/VirtualPointer.h"

#include <wayland-client.h>

#include <chrono>
#include <cstring>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace emberhall::test {

namespace {

// The events' time stamp: milliseconds of a clock that only goes forward.
uint32_t Now() {
  using namespace std::chrono;
  // steady_clock's epoch is unspecified, so only the differences between stamps carry meaning; the
  // cast keeps the low 32 bits of the count.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void TVirtualPointer::Global(void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t) {
  auto* self = static_cast<TVirtualPointer*>(Data);
  // Only the first seat and the first manager announced are bound, at version 1; later globals of
  // either interface are skipped by the null checks.
  if (std::strcmp(Interface, wl_seat_interface.name) == 0 && !self->FSeat)
    self->FSeat = static_cast<wl_seat*>(wl_registry_bind(Registry, Name, &wl_seat_interface, 1));
  else if (std::strcmp(Interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && !self->FManager)
    self->FManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(Registry, Name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

TVirtualPointer::TVirtualPointer(const std::string& DisplayName) {
  FDisplay = wl_display_connect(DisplayName.c_str());
  if (!FDisplay) return;
  // Static because libwayland keeps the listener's address for as long as the registry lives, so
  // it must outlive this constructor.
  static const wl_registry_listener listener = {Global, GlobalRemove};
  FRegistry = wl_display_get_registry(FDisplay);
  wl_registry_add_listener(FRegistry, &listener, this);
  // The roundtrip delivers the initial globals and so runs Global before the checks; if either
  // object is missing, FPointer stays null, Ready reports false and the destructor releases
  // whatever was bound.
  if (wl_display_roundtrip(FDisplay) < 0 || !FSeat || !FManager) return;
  FPointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(FManager, FSeat);
  // The seat has a pointer once the compositor has made the device.
  wl_display_roundtrip(FDisplay);
}

TVirtualPointer::~TVirtualPointer() {
  // Child objects go first (pointer, then manager, seat and registry), and all proxies are
  // destroyed before the display they belong to is disconnected.
  if (FPointer) zwlr_virtual_pointer_v1_destroy(FPointer);
  if (FManager) zwlr_virtual_pointer_manager_v1_destroy(FManager);
  if (FSeat) wl_seat_destroy(FSeat);
  if (FRegistry) wl_registry_destroy(FRegistry);
  if (FDisplay) {
    wl_display_roundtrip(FDisplay);  // the device is gone from the seat before the next test
    wl_display_disconnect(FDisplay);
  }
}

// Also false once the connection has a fatal error, so calls after a protocol error fail instead
// of sending more.
bool TVirtualPointer::Ready() const { return FPointer && wl_display_get_error(FDisplay) == 0; }

bool TVirtualPointer::Frame() {
  zwlr_virtual_pointer_v1_frame(FPointer);
  return wl_display_roundtrip(FDisplay) >= 0;
}

bool TVirtualPointer::Move(double Dx, double Dy) {
  if (!Ready()) return false;
  // wl_fixed_from_double gives 24.8 fixed point, so sub-pixel steps down to 1/256 survive: Dx = 25
  // becomes 6400.
  zwlr_virtual_pointer_v1_motion(FPointer, Now(), wl_fixed_from_double(Dx), wl_fixed_from_double(Dy));
  return Frame();
}

bool TVirtualPointer::MoveTo(uint32_t X, uint32_t Y, uint32_t Width, uint32_t Height) {
  if (!Ready()) return false;
  zwlr_virtual_pointer_v1_motion_absolute(FPointer, Now(), X, Y, Width, Height);
  return Frame();
}

bool TVirtualPointer::Click(uint32_t LinuxButton) {
  if (!Ready()) return false;
  // Press and release get a frame each, so clients see two separate button events; if the press's
  // roundtrip fails, no release is sent.
  zwlr_virtual_pointer_v1_button(FPointer, Now(), LinuxButton, WL_POINTER_BUTTON_STATE_PRESSED);
  if (!Frame()) return false;
  zwlr_virtual_pointer_v1_button(FPointer, Now(), LinuxButton, WL_POINTER_BUTTON_STATE_RELEASED);
  return Frame();
}

}  // namespace emberhall::test
