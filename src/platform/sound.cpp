#include "platform/sound.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <vector>

namespace pantrela::platform {
namespace {

constexpr int kRate = 44100;

struct Audio {
  bool tried = false;
  SDL_AudioDeviceID device = 0;
  std::vector<int16_t> ding;
};

Audio& State() {
  static Audio audio;
  return audio;
}

// Two partials of a small bell, 1320 Hz and 1980 Hz, fading out over
// 250 ms, with a 5 ms rise so the start does not click.
std::vector<int16_t> MakeDing() {
  const int n = kRate / 4;
  std::vector<int16_t> s(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double rise = std::min(1.0, t / 0.005);
    const double fade = std::exp(-t * 14.0);
    const double v = std::sin(2 * M_PI * 1320 * t) + 0.35 * std::sin(2 * M_PI * 1980 * t);
    s[size_t(i)] = int16_t(9000.0 * rise * fade * v);
  }
  return s;
}

bool Open(Audio& a) {
  if (a.tried) return a.device != 0;
  a.tried = true;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  a.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (a.device == 0) return false;
  a.ding = MakeDing();
  return true;
}

}  // namespace

bool PlayDing() {
  Audio& a = State();
  if (!Open(a)) return false;
  // A ding still sounding gives way to the new one.
  SDL_ClearQueuedAudio(a.device);
  if (SDL_QueueAudio(a.device, a.ding.data(), Uint32(a.ding.size() * sizeof(int16_t))) != 0) return false;
  SDL_PauseAudioDevice(a.device, 0);
  return true;
}

void CloseSounds() {
  Audio& a = State();
  if (a.device != 0) SDL_CloseAudioDevice(a.device);
  a.device = 0;
  a.tried = false;
}

}  // namespace pantrela::platform
