// The sound player on SDL's audio output. Only SDL's audio subsystem is
// used, and only while a sound plays: it is started and the device opened
// for each sound, and both are closed when the sound is stopped or, played
// once, has ended, so an idle program holds no audio device. The samples are
// converted once to the device's format and fed by the device's callback,
// which wraps from the last sample to the first inside one buffer.
#pragma once

struct SDL_Thread;

#include <atomic>
#include <memory>
#include <string>

#include "platform/Sound.h"

namespace emberhall {

class TSdlSound : public ISoundPlayer {
 public:
  // Keeps SDL's audio start from autolaunching a session bus (see SessionBus.h):
  // made with the platform's services, while the program has one thread.
  TSdlSound();
  TSdlSound(const TSdlSound&) = delete;
  TSdlSound& operator=(const TSdlSound&) = delete;
  ~TSdlSound() override;

  // Decodes the sound at once (a bad sound is reported before it returns);
  // the device is opened on the sound's own thread.
  void Play(const std::string& Name, TSoundSource Source, bool Looping) override;
  // Silences the sound. It waits for the sound's thread at most StopWait:
  // a device open that hangs (a sound server that does not answer) is left
  // to finish on its own, and that thread closes the device when it can.
  void Stop() override;
  // An audio device is open: a sound plays (or has just ended).
  bool DeviceOpen() const;
  // The sound's thread runs: its device is being opened, it plays, or its
  // device is about to be closed.
  bool Playing() const;

  static constexpr int StopWaitMilliseconds = 500;

 private:
  // One sound from Play to its thread's end. The thread keeps it alive, so a
  // thread that Stop gave up on still finds it.
  struct TSession;
  static int PlayerThread(void* Session);

  std::shared_ptr<TSession> FSession;
  SDL_Thread* FPlayer = nullptr;
  // Shared with the sessions' threads: a missing device is reported once a player.
  std::shared_ptr<std::atomic<bool>> FNoDeviceReported = std::make_shared<std::atomic<bool>>(false);
  bool FHangReported = false;
};

}  // namespace emberhall
