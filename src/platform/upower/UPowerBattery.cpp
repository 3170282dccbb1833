/*
 * Tracks whether the machine runs on battery by asking UPower over the system bus and then
 * listening for its property changes. Start opens the bus, registers a match for PropertiesChanged
 * and sends one asynchronous Get, then adds the object as a message source. The application polls
 * the bus's descriptor and calls GetMessage, whose sd_bus_process runs OnReply and OnChanged, and
 * those two set FOnBattery. Any bus or UPower error goes through Failed, which prints one line,
 * sets FFailed so that Start never tries again, falls back to mains and closes the bus.
 */
#include "platform/upower/UPowerBattery.h"

#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>

namespace emberhall {

namespace {

const char* const kService = "org.freedesktop.UPower";
const char* const kPath = "/org/freedesktop/UPower";
const char* const kProperties = "org.freedesktop.DBus.Properties";

// The OnBattery entry of a properties dictionary (a{sv}); false when absent.
bool ReadOnBattery(sd_bus_message* M, bool& OnBattery) {
  bool found = false;
  // A message that does not open with a dictionary gives false and leaves OnBattery as it was.
  if (sd_bus_message_enter_container(M, 'a', "{sv}") <= 0) return false;
  while (sd_bus_message_enter_container(M, 'e', "sv") > 0) {
    const char* name = nullptr;
    if (sd_bus_message_read(M, "s", &name) < 0) return found;
    int value = 0;
    // Only the OnBattery entry's boolean is read; any other entry's variant is skipped, so that
    // the next entry can be entered.
    if (name && std::strcmp(name, "OnBattery") == 0 && sd_bus_message_enter_container(M, 'v', "b") > 0 &&
        sd_bus_message_read(M, "b", &value) >= 0) {
      OnBattery = value != 0;
      found = true;
      sd_bus_message_exit_container(M);
    } else {
      sd_bus_message_skip(M, "v");
    }
    // Leaves the dictionary entry, whichever branch ran.
    sd_bus_message_exit_container(M);
  }
  return found;
}

}  // namespace

TUPowerBattery::~TUPowerBattery() { Stop(); }

void TUPowerBattery::Start() {
  if (FBus || FFailed) return;
  sd_bus* bus = nullptr;
  int r = sd_bus_open_system(&bus);
  if (r >= 0)
    r = sd_bus_match_signal_async(bus, &FMatch, kService, kPath, kProperties, "PropertiesChanged",
                                  reinterpret_cast<sd_bus_message_handler_t>(&TUPowerBattery::OnChanged), nullptr,
                                  this);
  if (r >= 0)
    r = sd_bus_call_method_async(bus, &FPending, kService, kPath, kProperties, "Get",
                                 reinterpret_cast<sd_bus_message_handler_t>(&TUPowerBattery::OnReply), this, "ss",
                                 kService, "OnBattery");
  // Either step failing drops whatever slots were made; sd_bus_slot_unref returns null, which also
  // clears the fields.
  if (r < 0) {
    FMatch = sd_bus_slot_unref(FMatch);
    FPending = sd_bus_slot_unref(FPending);
    sd_bus_flush_close_unref(bus);
    FFailed = true;
    std::fprintf(stderr, "emberhall: no system bus (%s): the pace does not follow the battery\n", std::strerror(-r));
    return;
  }
  FBus = bus;
  // Only a successful start registers the source, and Stop removes it again.
  if (Application) Application->AddMessageSource(this);
}

void TUPowerBattery::Stop() {
  if (!FBus) return;
  if (Application) Application->RemoveMessageSource(this);
  FMatch = sd_bus_slot_unref(FMatch);
  FPending = sd_bus_slot_unref(FPending);
  FBus = sd_bus_close_unref(FBus);
}

void TUPowerBattery::Failed(const std::string& Why) {
  std::fprintf(stderr, "emberhall: %s: the pace does not follow the battery\n", Why.c_str());
  FFailed = true;
  FOnBattery = false;
  Stop();
}

int TUPowerBattery::OnReply(sd_bus_message* Reply, void* UserData, void*) {
  auto* self = static_cast<TUPowerBattery*>(UserData);
  // The reply comes only once, so its slot is let go before anything else.
  self->FPending = sd_bus_slot_unref(self->FPending);
  if (sd_bus_message_is_method_error(Reply, nullptr)) {
    const sd_bus_error* e = sd_bus_message_get_error(Reply);
    const std::string name = e && e->name ? e->name : "";
    // A UPower that is simply absent gets its own wording; any other error name is quoted in the
    // line.
    const bool none = name == SD_BUS_ERROR_SERVICE_UNKNOWN || name == SD_BUS_ERROR_NAME_HAS_NO_OWNER;
    self->Failed(none ? "no UPower on the system bus" : "UPower did not tell the battery state (" + name + ")");
    return 0;
  }
  int value = 0;
  // A reply that is not a boolean variant leaves FOnBattery unchanged.
  if (sd_bus_message_enter_container(Reply, 'v', "b") > 0 && sd_bus_message_read(Reply, "b", &value) >= 0)
    self->FOnBattery = value != 0;
  return 0;
}

int TUPowerBattery::OnChanged(sd_bus_message* Message, void* UserData, void*) {
  auto* self = static_cast<TUPowerBattery*>(UserData);
  const char* interface = nullptr;
  // The signal's first argument names the interface whose properties changed; only UPower's own
  // counts.
  if (sd_bus_message_read(Message, "s", &interface) < 0 || !interface || std::strcmp(interface, kService) != 0)
    return 0;
  // Starting from the current value keeps it when the change does not include OnBattery.
  bool onBattery = self->FOnBattery;
  if (ReadOnBattery(Message, onBattery)) self->FOnBattery = onBattery;
  return 0;
}

bool TUPowerBattery::GetMessage(TMsg&) {
  if (!FBus) return false;
  int r = 0;
  // Runs until there is no more work; a callback may call Failed and clear FBus, so the loop
  // checks it on each turn.
  while (FBus && (r = sd_bus_process(FBus, nullptr)) > 0) {
  }
  if (FBus && r < 0) Failed(std::string("the system bus went away (") + std::strerror(-r) + ")");
  // Nothing ever becomes a message: the bus only updates FOnBattery, so the answer is always
  // false.
  return false;
}

int TUPowerBattery::FileDescriptor() const { return FBus ? sd_bus_get_fd(FBus) : -1; }

}  // namespace emberhall
