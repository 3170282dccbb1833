// Whether the machine runs on battery: UPower's OnBattery on the system bus,
// asked for once and then followed through its PropertiesChanged signal.
// Every call is asynchronous, so a bus or a UPower that does not answer
// never holds up the picture. Without a bus or without UPower one line goes
// to stderr and the machine counts as running on mains.
#pragma once

#include <string>

#include "platform/Forms.h"

typedef struct sd_bus sd_bus;
typedef struct sd_bus_slot sd_bus_slot;
typedef struct sd_bus_message sd_bus_message;

namespace emberhall {

class TUPowerBattery : public IMessageSource {
 public:
  TUPowerBattery() = default;
  ~TUPowerBattery() override;
  TUPowerBattery(const TUPowerBattery&) = delete;
  TUPowerBattery& operator=(const TUPowerBattery&) = delete;

  // Connects and asks (once a run; a failure is not retried).
  void Start();
  void Stop();
  bool OnBattery() const { return FOnBattery; }

  bool GetMessage(TMsg& Msg) override;
  void DispatchMessage(const TMsg&) override {}
  int FileDescriptor() const override;

 private:
  void Failed(const std::string& Why);
  static int OnChanged(sd_bus_message* Message, void* UserData, void* Error);
  static int OnReply(sd_bus_message* Reply, void* UserData, void* Error);

  sd_bus* FBus = nullptr;
  sd_bus_slot* FMatch = nullptr;
  sd_bus_slot* FPending = nullptr;
  bool FFailed = false;
  bool FOnBattery = false;
};

}  // namespace emberhall
