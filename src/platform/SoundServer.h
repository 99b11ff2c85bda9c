#pragma once

// Whether a sound server that mixes our stream at its own volume is there to
// play to (PulseAudio, or PipeWire's pulse server): a volume set on the
// stream is heard at once rather than after the buffer. Each platform
// answers in its own folder.
bool SoundServerReachable();
