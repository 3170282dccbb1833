// What the program needs of a Wayland session, made when the session is
// chosen: the connection, OpenGL through EGL on it, the windows, the
// screen's size, and the screensaver services a Wayland program can offer.
#pragma once

#include <memory>
#include <string>

#include "platform/Services.h"

namespace emberhall {

class TWaylandSession {
 public:
  // Connects to the compositor $WAYLAND_DISPLAY names and starts EGL on it.
  // Ready() says whether both worked; Why() says why not.
  TWaylandSession();
  ~TWaylandSession();
  TWaylandSession(const TWaylandSession&) = delete;
  TWaylandSession& operator=(const TWaylandSession&) = delete;

  bool Ready() const;
  const std::string& Why() const;
  // Makes EGL the OpenGL backend and puts this session's windows, screen,
  // screensaver services and message boxes into Services.
  void Install(TPlatform& Services);

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

}  // namespace emberhall
