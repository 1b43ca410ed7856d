#pragma once
// The format the mixer plays in, and decoded sound turned into it. The mixer
// reads a sample's data as it is, so every sample is kept in this format; it
// is kept in a buffer of exactly its size, because the mixer's own loader
// keeps the larger buffer its conversion worked in (twice the sound, for the
// game's mono sounds on a stereo output).
#include <cstdint>
#include <vector>

#include "platform/os/UninitAllocator.h"
#include "platform/sound/Decoder.h"

namespace snd {

struct DeviceFormat {
    int rate = 0;
    int channels = 0;
    uint16_t format = 0; // SDL's audio format number
};

// `pcm` in the device's format. Sound at the output's rate in 16-bit samples
// keeps every sample value as decoded (a mono sound on both sides of a stereo
// output); anything else goes through SDL's converter. False when SDL cannot
// convert it; `pcm` is used up either way.
// Safe on any thread (the samples are made ready side by side on the worker
// pool).
bool ToDeviceFormat(Pcm&& pcm, const DeviceFormat& device, os::ByteBuffer& out);

} // namespace snd
