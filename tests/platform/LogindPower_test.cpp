// The logind backend against a private D-Bus daemon on which a small fake of
// logind's manager interface runs in a thread of the test: Inhibit hands out
// pipe ends and records when they are closed; PrepareForSleep is sent on
// request.
#include "platform/logind/LogindPower.h"
#include "platform/upower/UPowerBattery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <future>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/AppPro.h"
#include "support/TestSupport.h"

extern char** environ;

using namespace emberhall;
using namespace emberhall::test;

namespace {

// A dbus-daemon of its own on a socket in a temporary folder.
class TPrivateBus {
 public:
  // Starts dbus-daemon on a socket in the temporary folder, then waits for that socket to appear.
  // It checks up to 100 times, 20 ms apart, so about two seconds. If the spawn fails, FPid is -1,
  // the wait is skipped, and Running() reports false.
  TPrivateBus() {
    Address = "unix:path=" + FDir.File("bus");
    const std::string listen = "--address=" + Address;
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", listen.c_str(), nullptr};
    posix_spawn_file_actions_t quiet;  // its complaints about fd limits are not the test's
    posix_spawn_file_actions_init(&quiet);
    // The redirect applies only in the child, so the test's own stderr, which several tests
    // capture, stays untouched.
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    // Searches PATH for dbus-daemon and passes on the test's environment. On failure FPid is set
    // to -1, so the destructor sends no signal.
    if (posix_spawnp(&FPid, "dbus-daemon", &quiet, nullptr, const_cast<char**>(argv), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&quiet);
    for (int i = 0; i < 100 && FPid > 0 && !std::filesystem::exists(FDir.File("bus")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Ends and reaps the daemon before the member FDir is destroyed, since member destructors run
  // after this body. A pid of -1 is skipped, so kill never receives it.
  ~TPrivateBus() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
  }
  // Checks only that a pid was obtained and the socket file exists. It does not check that the
  // process is still alive.
  bool Running() const { return FPid > 0 && std::filesystem::exists(FDir.File("bus")); }
  std::string Address;

 private:
  TTempDir FDir;
  pid_t FPid = -1;
};

// A client connection to the private bus; the daemon may need a moment
// after its socket appears. Null when it never answers.
sd_bus* ConnectTo(const std::string& Address) {
  // Tries 50 times, 20 ms apart, about a second in all. Being a bus client makes sd_bus_start
  // perform the Hello handshake, which gives the connection a unique name so it can later request
  // well-known names. A failed attempt is released before the next one.
  for (int attempt = 0; attempt < 50; ++attempt) {
    sd_bus* bus = nullptr;
    sd_bus_new(&bus);
    sd_bus_set_address(bus, Address.c_str());
    sd_bus_set_bus_client(bus, 1);
    if (sd_bus_start(bus) >= 0) return bus;
    sd_bus_flush_close_unref(bus);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

// logind's Inhibit and PrepareForSleep, as far as the backend uses them.
class TFakeLogind {
 public:
  // Ready only if the connection came up, the object was added at logind's path, and the name
  // org.freedesktop.login1 was obtained. The bus thread is started either way.
  explicit TFakeLogind(const std::string& Address) {
    FBus = ConnectTo(Address);
    FReady = FBus &&
             sd_bus_add_object_vtable(FBus, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                      kVTable, this) >= 0 &&
             sd_bus_request_name(FBus, "org.freedesktop.login1", 0) >= 0;
    FThread = std::thread([this] { Run(); });
  }
  // The stop flag is seen at the next loop pass. The join ensures the bus thread is done with FBus
  // and FHeld before the held read ends are closed and the connection is flushed and freed.
  ~TFakeLogind() {
    FStop = true;
    FThread.join();
    for (const THeld& h : FHeld) close(h.Fd);
    sd_bus_flush_close_unref(FBus);
  }
  bool Ready() const { return FReady; }
  // Only queues the signal. The bus thread emits it on its next pass, outside the lock.
  void SendPrepareForSleep(bool Start) {
    std::lock_guard<std::mutex> lock(FMutex);
    FSignals.push_back(Start);
  }
  // Returns a copy under the lock, because the bus thread appends to FLog concurrently.
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FLog;
  }
  // The inhibitors held now, as "what mode".
  std::vector<std::string> Held() {
    std::lock_guard<std::mutex> lock(FMutex);
    std::vector<std::string> names;
    for (const THeld& h : FHeld) names.push_back(h.Name);
    return names;
  }
  void ClearLog() {
    std::lock_guard<std::mutex> lock(FMutex);
    FLog.clear();
  }

 private:
  struct THeld {
    std::string Name;
    int Fd;
  };
  // Answers each Inhibit call with the write end of a new pipe and keeps the read end. Once the
  // caller closes every copy of that end, Run sees a hang-up and logs a release. For example, what
  // "sleep", who "Emberhall", mode "block" logs "inhibit sleep block by Emberhall" and holds
  // "sleep block". The reply's result is returned, so a failed reply becomes the call's error.
  static int Inhibit(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<TFakeLogind*>(userdata);
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    if (sd_bus_message_read(m, "ssss", &what, &who, &why, &mode) < 0) return -EINVAL;
    int fds[2];
    // O_CLOEXEC keeps both ends out of any child this process spawns; an inherited write end would
    // stop the hang-up from ever showing.
    if (pipe2(fds, O_CLOEXEC) != 0) return -errno;
    const int r = sd_bus_reply_method_return(m, "h", fds[1]);  // the reply carries a copy
    // Without this close, this process would itself still hold a writer, and the read end would
    // never report POLLHUP.
    close(fds[1]);
    std::lock_guard<std::mutex> lock(self->FMutex);
    const std::string name = std::string(what) + " " + mode;
    self->FLog.push_back("inhibit " + name + " by " + who);
    self->FHeld.push_back({name, fds[0]});
    return r;
  }
  // Each pass drains every pending message, takes the queued signals and sweeps the held
  // inhibitors under the lock, then emits the signals without holding it.
  void Run() {
    while (!FStop) {
      while (sd_bus_process(FBus, nullptr) > 0) {
      }
      std::vector<bool> signals;
      {
        std::lock_guard<std::mutex> lock(FMutex);
        signals.swap(FSignals);
        // A held inhibitor ends when every copy of its descriptor is closed.
        for (size_t i = 0; i < FHeld.size();) {
          pollfd p{FHeld[i].Fd, POLLIN, 0};
          // A timeout of 0 makes poll only look. Nothing is ever written to these pipes, so the
          // read end reports nothing until POLLHUP, which comes once no write end is left.
          if (poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) {
            FLog.push_back("release " + FHeld[i].Name);
            close(FHeld[i].Fd);
            // After an erase, i is not advanced, because the next entry has moved into slot i.
            FHeld.erase(FHeld.begin() + static_cast<long>(i));
          } else {
            ++i;
          }
        }
      }
      // The "b" type is passed as an int through sd-bus's variadic arguments, hence the cast.
      for (bool start : signals)
        sd_bus_emit_signal(FBus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                           static_cast<int>(start));
      // The timeout is in microseconds, so the thread wakes at least every 5 ms. The pipes are not
      // part of the bus's poll set, so releases, queued signals and the stop flag are only noticed
      // on these wake-ups.
      sd_bus_wait(FBus, 5000);
    }
  }
  static const sd_bus_vtable kVTable[];

  sd_bus* FBus = nullptr;
  bool FReady = false;
  // Atomic because the test thread writes it while the bus thread reads it.
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::vector<std::string> FLog;
  std::vector<THeld> FHeld;
  std::vector<bool> FSignals;
  std::thread FThread;
};

// Inhibit takes four strings and returns one unix descriptor. UNPRIVILEGED lets any connection on
// the private bus call it.
const sd_bus_vtable TFakeLogind::kVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", TFakeLogind::Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_VTABLE_END,
};

class LogindPowerTest : public ::testing::Test {
 protected:
  // The backend finds the system bus through DBUS_SYSTEM_BUS_ADDRESS, so it reaches the private
  // daemon. The bus and the fake must exist before any backend attaches. OnPowerOff and OnPowerOn
  // record "off" and "on" in notices.
  void SetUp() override {
    bus = std::make_unique<TPrivateBus>();
    ASSERT_TRUE(bus->Running()) << "dbus-daemon did not start (scripts/deps installs it)";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus->Address.c_str(), 1);
    logind = std::make_unique<TFakeLogind>(bus->Address);
    ASSERT_TRUE(logind->Ready());
    form = new TCustomForm(&app);
    pro = new TCustomGraphicApplicationPro(form);
    pro->OnPowerOff = [this](TObject*) { notices.push_back("off"); };
    pro->OnPowerOn = [this](TObject*) { notices.push_back("on"); };
  }
  void TearDown() override { unsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }

  // Runs the loop until the fake has logged Expected (in any order after
  // what was there), or two seconds have passed.
  bool Await(std::vector<std::string> Expected) {
    // Both sides are sorted, so order does not matter. Equality still requires exactly these
    // entries and nothing more.
    std::sort(Expected.begin(), Expected.end());
    // 400 passes of about 5 ms each, roughly two seconds.
    for (int i = 0; i < 400; ++i) {
      // Runs the application's loop so the backend can handle replies and signals from the bus.
      app.ProcessMessages();
      std::vector<std::string> log = logind->Log();
      std::sort(log.begin(), log.end());
      if (log == Expected) {
        // Clearing on success means the next Await judges only newer entries. For example, the
        // second Await here matches {"inhibit sleep delay by Emberhall", "release sleep block"}
        // whatever order they arrived in.
        logind->ClearLog();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the fake logind saw: " << ::testing::PrintToString(logind->Log());
    return false;
  }

  TFakeServices services;
  TScopedConfig config;
  std::unique_ptr<TPrivateBus> bus;
  std::unique_ptr<TFakeLogind> logind;
  TApplication app;
  TCustomForm* form = nullptr;
  TCustomGraphicApplicationPro* pro = nullptr;
  std::vector<std::string> notices;
};

}  // namespace

TEST_F(LogindPowerTest, InhibitorsFollowTheSettingsAndSleepBecomesNotices) {
  TLogindPower power;
  power.Attach(pro->EventWindow());
  ASSERT_TRUE(power.Connected());
  // Suspends are refused until the settings allow them.
  ASSERT_TRUE(Await({"inhibit sleep block by Emberhall"}));
  power.SetSuspendAllowed(true);
  ASSERT_TRUE(Await({"inhibit sleep delay by Emberhall", "release sleep block"}));
  power.SetSuspendAllowed(false);
  ASSERT_TRUE(Await({"inhibit sleep block by Emberhall", "release sleep delay"}));
  power.SetSuspendAllowed(true);
  ASSERT_TRUE(Await({"inhibit sleep delay by Emberhall", "release sleep block"}));
  // The system goes to sleep: the window hears it, then the delay ends.
  logind->SendPrepareForSleep(true);
  // The delay inhibitor must be released after the "off" notice, and only that release may appear.
  ASSERT_TRUE(Await({"release sleep delay"}));
  EXPECT_EQ(notices, std::vector<std::string>{"off"});
  logind->SendPrepareForSleep(false);
  // After waking, the delay inhibitor is taken again and "on" is reported.
  ASSERT_TRUE(Await({"inhibit sleep delay by Emberhall"}));
  EXPECT_EQ(notices, (std::vector<std::string>{"off", "on"}));
  // Keeping the system awake is an idle inhibitor.
  power.SetIdleInhibited(true);
  ASSERT_TRUE(Await({"inhibit idle block by Emberhall"}));
  power.SetIdleInhibited(false);
  ASSERT_TRUE(Await({"release idle block"}));
  // Quick changes end with the last one held and nothing else (a dropped answer's descriptor is closed).
  power.SetSuspendAllowed(false);
  power.SetSuspendAllowed(true);
  power.SetSuspendAllowed(false);
  std::vector<std::string> held;
  // Polls Held rather than the log, because which intermediate inhibitors were logged depends on
  // how the replies interleaved.
  for (int i = 0; i < 400 && held != std::vector<std::string>{"sleep block"}; ++i) {
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    held = logind->Held();
  }
  EXPECT_EQ(held, std::vector<std::string>{"sleep block"});
  power.Detach();
  EXPECT_FALSE(power.Connected());
  // The loop does not pump the application, so the release must follow from Detach alone.
  for (int i = 0; i < 400 && !held.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    held = logind->Held();
  }
  EXPECT_TRUE(held.empty());
}

TEST_F(LogindPowerTest, ABusThatGoesAwayEndsTheNoticesQuietly) {
  TLogindPower power;
  power.Attach(pro->EventWindow());
  ASSERT_TRUE(Await({"inhibit sleep block by Emberhall"}));
  // The fake goes first: its destructor joins its thread and closes its connection while the
  // daemon still runs.
  logind.reset();
  bus.reset();  // the daemon ends
  ::testing::internal::CaptureStderr();
  // 50 passes of 10 ms each; it stops as soon as the backend reports it is disconnected.
  for (int i = 0; i < 50 && power.Connected(); ++i) {
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(power.Connected());
  EXPECT_NE(said.find("the system bus went away"), std::string::npos) << said;
  EXPECT_TRUE(notices.empty());
}

TEST_F(LogindPowerTest, ABusWithoutLogindSaysSoOnce) {
  // Inhibit calls now fail, because no one owns logind's name.
  logind.reset();  // the daemon runs, nobody owns logind's name
  TLogindPower power;
  ::testing::internal::CaptureStderr();
  power.Attach(pro->EventWindow());
  power.SetIdleInhibited(true);
  for (int i = 0; i < 100 && power.Connected(); ++i) {
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  power.SetSuspendAllowed(true);
  app.ProcessMessages();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(power.Connected());
  // Exactly one line, even though both setters are called after the failure has been reported.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("no logind on the system bus"), std::string::npos) << said;
}

// A socket that takes connections and never says a word: nothing may wait for it.
TEST(LogindPower, ASilentBusHoldsNothingUp) {
  TTempDir dir;
  const std::string path = dir.File("silent");
  // Accepts connections (backlog 4) but never reads or writes. The bus's authentication therefore
  // never completes.
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // snprintf truncates a path longer than sun_path rather than overflowing it.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
  TApplication app;
  const HWND wnd = app.CreateHandlerWindow([](HWND, uint32_t, WPARAM, LPARAM) -> LRESULT { return 0; });
  // Guarded: a blocking call would wait out the bus's own time-out of 90 s.
  auto run = std::async(std::launch::async, [&] {
    TLogindPower power;
    power.Attach(wnd);
    power.SetSuspendAllowed(true);
    power.SetIdleInhibited(true);
    TMsg msg;
    // Ten calls pump the backend without any reply ever coming.
    for (int i = 0; i < 10; ++i) power.GetMessage(msg);
    power.Detach();
    power.SetIdleInhibited(false);
    return power.Connected();
  });
  // Ten seconds is far below the bus's own 90 s time-out, so only a blocking call can miss it.
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "a bus call blocked";
  EXPECT_FALSE(run.get());
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  close(listener);
}

TEST(LogindPower, NoSystemBusSaysSoOnceAndRunsOn) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/emberhall-test-bus", 1);
  TLogindPower power;
  ::testing::internal::CaptureStderr();
  power.Attach(0x40000001);
  power.SetSuspendAllowed(false);
  power.SetIdleInhibited(true);
  TMsg msg;
  EXPECT_FALSE(power.GetMessage(msg));
  const std::string said = ::testing::internal::GetCapturedStderr();
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  EXPECT_FALSE(power.Connected());
  // -1 means no connection.
  EXPECT_EQ(power.FileDescriptor(), -1);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("emberhall: no system bus"), std::string::npos) << said;
}

// UPower's OnBattery on the same kind of private bus: a fake whose property
// the test switches, announcing each change as UPower does.
namespace {

class TFakeUPower {
 public:
  // Ready requires the connection, the object at UPower's path and the name
  // org.freedesktop.UPower. The thread drains messages and emits PropertiesChanged for OnBattery
  // once for each SetOnBattery.
  explicit TFakeUPower(const std::string& Address) {
    FBus = ConnectTo(Address);
    FReady = FBus &&
             sd_bus_add_object_vtable(FBus, nullptr, "/org/freedesktop/UPower", "org.freedesktop.UPower", kVTable,
                                      this) >= 0 &&
             sd_bus_request_name(FBus, "org.freedesktop.UPower", 0) >= 0;
    FThread = std::thread([this] {
      while (!FStop) {
        while (sd_bus_process(FBus, nullptr) > 0) {
        }
        // exchange consumes the flag, so two sets between passes give a single announcement of the
        // latest value.
        if (FChanged.exchange(false))
          sd_bus_emit_properties_changed(FBus, "/org/freedesktop/UPower", "org.freedesktop.UPower", "OnBattery",
                                         nullptr);
        // The timeout is in microseconds: 20 ms.
        sd_bus_wait(FBus, 20000);
      }
    });
  }
  ~TFakeUPower() {
    FStop = true;
    FThread.join();
    sd_bus_flush_close_unref(FBus);
  }
  bool Ready() const { return FReady; }
  // The value is stored before the flag is raised, so the announcement, which reads the property
  // through Get, carries the new value.
  void SetOnBattery(bool On) {
    FOnBattery = On;
    FChanged = true;
  }

 private:
  static int Get(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* UserData,
                 sd_bus_error*) {
    // The getter reads the atomic, since the test thread may change it at any time.
    return sd_bus_message_append(Reply, "b", static_cast<int>(static_cast<TFakeUPower*>(UserData)->FOnBattery.load()));
  }
  static const sd_bus_vtable kVTable[];
  sd_bus* FBus = nullptr;
  bool FReady = false;
  std::atomic<bool> FStop{false}, FChanged{false}, FOnBattery{false};
  std::thread FThread;
};

// EMITS_CHANGE makes PropertiesChanged include the property's current value.
const sd_bus_vtable TFakeUPower::kVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("OnBattery", "b", TFakeUPower::Get, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END,
};

// Pumps the battery's bus until it reads Expected, or a second has passed.
bool AwaitBattery(TUPowerBattery& Battery, bool Expected) {
  TMsg msg;
  for (int i = 0; i < 100; ++i) {
    Battery.GetMessage(msg);
    if (Battery.OnBattery() == Expected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

TEST(UPowerBattery, OnBatteryIsReadAndFollowedWithinASecond) {
  TPrivateBus bus;
  ASSERT_TRUE(bus.Running()) << "dbus-daemon did not start (scripts/deps installs it)";
  setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address.c_str(), 1);
  {
    TFakeUPower upower(bus.Address);
    ASSERT_TRUE(upower.Ready());
    // Set before Start, so the first read must already return true.
    upower.SetOnBattery(true);  // already on battery when the program starts
    TUPowerBattery battery;
    battery.Start();
    EXPECT_TRUE(AwaitBattery(battery, true)) << "the first answer";
    // Each switch must be followed within a second through the announced change.
    for (bool on : {false, true, false}) {
      upower.SetOnBattery(on);
      EXPECT_TRUE(AwaitBattery(battery, on)) << "switched to " << on;
    }
  }
  // A bus without UPower: one line, and mains.
  ::testing::internal::CaptureStderr();
  // The fake has been destroyed, so its name is gone while the daemon still runs.
  TUPowerBattery alone;
  alone.Start();
  TMsg msg;
  // Pumps until the battery drops its descriptor, which marks it as having given up.
  for (int i = 0; i < 100 && alone.FileDescriptor() >= 0; ++i) {
    alone.GetMessage(msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  // Without UPower, the reading stays on mains, which is false.
  EXPECT_FALSE(alone.OnBattery());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("no UPower on the system bus"), std::string::npos) << said;
}
