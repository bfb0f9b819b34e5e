// The program's own short sounds, played through SDL audio without waiting.
// Where no audio device can be opened the program stays silent.
#pragma once

namespace pantrela::platform {

// The "ding" of a captured web link: a short bell-like tone made here, so
// no sound file has to ship. False when it could not be played (no audio).
bool PlayDing();

// Lets the audio device go (at shut-down).
void CloseSounds();

}  // namespace pantrela::platform
