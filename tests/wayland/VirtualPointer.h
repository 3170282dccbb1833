// A pointer device of the tests' own on a wlroots compositor (wlroots'
// virtual pointer): what it does reaches the compositor's clients as a
// mouse's motion and buttons would.
#pragma once

#include <cstdint>
#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace emberhall::test {

class TVirtualPointer {
 public:
  // Connects to the compositor at DisplayName (a socket's absolute path, or
  // its name in $XDG_RUNTIME_DIR) and adds the pointer to its seat.
  explicit TVirtualPointer(const std::string& DisplayName);
  ~TVirtualPointer();
  TVirtualPointer(const TVirtualPointer&) = delete;
  TVirtualPointer& operator=(const TVirtualPointer&) = delete;

  // The compositor answered and offers a seat and the virtual pointer.
  bool Ready() const;
  // Each returns once the compositor has handled what it sent, so that the
  // events it causes are on their way to the clients; false when not Ready
  // or the connection is lost.
  // Moves the pointer by Dx, Dy in the compositor's layout.
  bool Move(double Dx, double Dy);
  // Puts the pointer at X, Y of a Width x Height frame stretched over the
  // whole layout (with one output: its pixels, for X < Width, Y < Height).
  bool MoveTo(uint32_t X, uint32_t Y, uint32_t Width, uint32_t Height);
  // Presses and releases a button given by its Linux code (BTN_LEFT 0x110,
  // BTN_RIGHT 0x111, BTN_MIDDLE 0x112).
  bool Click(uint32_t LinuxButton = 0x110);

 private:
  static void Global(void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t Version);
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}
  // Ends an event group and waits for the compositor to handle it.
  bool Frame();

  wl_display* FDisplay = nullptr;
  wl_registry* FRegistry = nullptr;
  wl_seat* FSeat = nullptr;
  zwlr_virtual_pointer_manager_v1* FManager = nullptr;
  zwlr_virtual_pointer_v1* FPointer = nullptr;
};

}  // namespace emberhall::test
