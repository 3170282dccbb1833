#include "platform/sdl/SdlSound.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstring>

#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/DynamicLibrary.h"
#include "platform/Files.h"
#include "platform/posix/SessionBus.h"
#include "platform/sdl/SdlWave.h"

namespace emberhall {

namespace {

// Descriptions and settings carry Windows paths.
std::string NativePath(std::string Path) {
  std::replace(Path.begin(), Path.end(), '\\', '/');
  return Path;
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card ALSA's library prints several lines of its own for
// each device SDL tries; the player says why in one line instead. SDL loads
// the same library, so its error handler is set here once, for the process.
void QuietAlsa() {
  static const bool done = [] {
    using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
    int (*setHandler)(THandler) = nullptr;
    // The library stays loaded, or the handler would go with it.
    if (TLibraryHandle alsa = LoadLibrary("libasound.so.2"))
      ResolveSymbol(alsa, setHandler, "snd_lib_error_set_handler");
    if (setHandler) setHandler(&IgnoreAlsaError);
    return true;
  }();
  (void)done;
}

// SDL's audio start, stop and device opening are not safe from two threads
// at once: a session left to finish a hanging open and the next session take
// turns. The user interface never waits for this.
std::mutex& AudioDeviceLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

struct TSdlSound::TSession {
  std::string Name;
  TWaveSamples Wave;
  bool Looping = false;
  std::shared_ptr<std::atomic<bool>> NoDeviceReported;

  std::atomic<uint32_t> Device{0};
  std::atomic<bool> Playing{true};
  // Read by the callback only while the device is open.
  std::vector<uint8_t> Samples;
  size_t Position = 0;
  uint8_t Silence = 0;
  int SilentBuffers = 0;
  bool EndSignalled = false;
  // The end of a sound played once, a stop, and the thread's own end.
  std::mutex Lock;
  std::condition_variable Signal;
  bool Ended = false, Stopping = false, Finished = false;

  void PlayToEnd();
  bool Start();
  bool StopRequested() {
    std::lock_guard<std::mutex> lock(Lock);
    return Stopping;
  }
  static void Callback(void* Self, uint8_t* Stream, int Length);
  void Fill(uint8_t* Stream, size_t Length);
  void CloseWhenEnded();
  void Close();
  void CloseLocked();  // with the audio device lock held
  void ReportNoDevice(const char* Why);
};

TSdlSound::TSdlSound() { AvoidSessionBusAutolaunch(); }

TSdlSound::~TSdlSound() { Stop(); }

bool TSdlSound::DeviceOpen() const { return FSession && FSession->Device.load() != 0; }

bool TSdlSound::Playing() const { return FSession && FSession->Playing.load(); }

void TSdlSound::Play(const std::string& Name, TSoundSource Source, bool Looping) {
  Stop();
  auto session = std::make_shared<TSession>();
  try {
    std::vector<uint8_t> file;
    std::span<const uint8_t> bytes;
    if (Source == TSoundSource::Resource) {
      const TResourceData resource = FindResourceData(Name, TResourceType::Sound);
      if (!resource.Found) throw EOSError("no sound resource of this name");
      bytes = resource.Bytes;
    } else {
      file = ReadFileBytes(NativePath(Name), MaxWaveBytes);
      bytes = file;
    }
    session->Wave = DecodeWave(bytes);
  } catch (const EOSError& e) {
    std::fprintf(stderr, "emberhall: no sound from %s: %s\n", Name.c_str(), e.what());
    return;
  }
  session->Name = Name;
  session->Looping = Looping;
  session->NoDeviceReported = FNoDeviceReported;
  // Opening a device can take a tenth of a second or more (a sound server
  // that does not answer, drivers tried in turn): the sound's own thread
  // does it, so Play returns at once.
  // An SDL thread, because SDL frees what it keeps per thread (its error
  // text) only for threads it made itself. The thread owns one reference.
  auto* reference = new std::shared_ptr<TSession>(session);
  FPlayer = SDL_CreateThread(&TSdlSound::PlayerThread, "emberhall sound", reference);
  if (!FPlayer) {
    delete reference;
    session->ReportNoDevice(SDL_GetError());
    return;
  }
  FSession = std::move(session);
}

int TSdlSound::PlayerThread(void* Session) {
  const std::unique_ptr<std::shared_ptr<TSession>> reference(static_cast<std::shared_ptr<TSession>*>(Session));
  TSession& s = **reference;
  s.PlayToEnd();
  {
    std::lock_guard<std::mutex> lock(s.Lock);
    s.Finished = true;
  }
  s.Signal.notify_all();
  return 0;
}

void TSdlSound::Stop() {
  if (!FSession) return;
  TSession& s = *FSession;
  bool finished = false;
  {
    std::unique_lock<std::mutex> lock(s.Lock);
    s.Stopping = true;
    s.Signal.notify_all();
    finished = s.Signal.wait_for(lock, std::chrono::milliseconds(StopWaitMilliseconds), [&s] { return s.Finished; });
  }
  if (finished) {
    SDL_WaitThread(FPlayer, nullptr);
  } else {
    if (!FHangReported) {
      FHangReported = true;
      std::fprintf(stderr, "emberhall: the sound device does not answer; the program goes on without waiting for it\n");
    }
    SDL_DetachThread(FPlayer);
  }
  FPlayer = nullptr;
  FSession.reset();
}

void TSdlSound::TSession::PlayToEnd() {
  try {
    if (Start()) CloseWhenEnded();
  } catch (const EOSError& e) {
    std::fprintf(stderr, "emberhall: no sound from %s: %s\n", Name.c_str(), e.what());
  }
  Playing = false;
}

bool TSdlSound::TSession::Start() {
  QuietAlsa();
  std::lock_guard<std::mutex> audio(AudioDeviceLock());
  if (StopRequested()) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    ReportNoDevice(SDL_GetError());
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = Wave.Layout.Frequency;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(Wave.Layout.Channels);
  wanted.callback = &TSession::Callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // The rate stays the sound's own: SDL resamples the continuous stream.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                                       SDL_AUDIO_ALLOW_FORMAT_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device == 0) {
    ReportNoDevice(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Device = device;
  try {
    Samples = ConvertWave(Wave, obtained.format, obtained.channels);
  } catch (const EOSError&) {
    CloseLocked();
    throw;
  }
  Position = 0;
  Silence = obtained.silence;
  SilentBuffers = 0;
  // A stop that came while the device was opening: nothing is played.
  if (StopRequested()) {
    CloseLocked();
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void TSdlSound::TSession::Callback(void* Self, uint8_t* Stream, int Length) {
  static_cast<TSession*>(Self)->Fill(Stream, static_cast<size_t>(Length));
}

void TSdlSound::TSession::Fill(uint8_t* Stream, size_t Length) {
  while (Length > 0) {
    if (Position == Samples.size()) {
      if (!Looping || Samples.empty()) break;
      Position = 0;
    }
    const size_t n = std::min(Length, Samples.size() - Position);
    std::memcpy(Stream, Samples.data() + Position, n);
    Position += n;
    Stream += n;
    Length -= n;
  }
  if (Length == 0) return;
  std::memset(Stream, Silence, Length);
  // The buffer with the end is still on its way to the speaker when the next
  // is asked for: the closer is woken once two of silence have followed it.
  if (EndSignalled || ++SilentBuffers < 3) return;
  EndSignalled = true;
  {
    std::lock_guard<std::mutex> lock(Lock);
    Ended = true;
  }
  Signal.notify_all();
}

// On the sound's own thread once its device plays: closes the device when a
// sound played once has ended or a stop came (the callback itself may not
// close it).
void TSdlSound::TSession::CloseWhenEnded() {
  {
    std::unique_lock<std::mutex> lock(Lock);
    Signal.wait(lock, [this] { return Ended || Stopping; });
  }
  Close();
}

void TSdlSound::TSession::Close() {
  std::lock_guard<std::mutex> audio(AudioDeviceLock());
  CloseLocked();
}

void TSdlSound::TSession::CloseLocked() {
  const SDL_AudioDeviceID device = Device.load();
  if (device == 0) return;
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  Device = 0;
}

void TSdlSound::TSession::ReportNoDevice(const char* Why) {
  if (NoDeviceReported && NoDeviceReported->exchange(true)) return;
  std::fprintf(stderr, "emberhall: no sound device (%s); the program goes on without sound\n", Why);
}

}  // namespace emberhall
