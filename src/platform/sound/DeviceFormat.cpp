#include "platform/sound/DeviceFormat.h"

#include <SDL.h>

#include <climits>
#include <cstring>
#include <new>

namespace snd {

namespace {

// What SDL's converter does to 16-bit samples on their way through its float
// stage (a scale by 32767/32768) would change values the decoder gave; these
// layouts need no more than a copy.
bool CopiedAsDecoded(const Pcm& pcm, const DeviceFormat& device) {
    return pcm.rate == device.rate && pcm.bits == 16 && device.format == AUDIO_S16LSB &&
           (pcm.channels == device.channels || (pcm.channels == 1 && device.channels == 2));
}

bool Copy(Pcm&& pcm, const DeviceFormat& device, os::ByteBuffer& out) {
    if (pcm.channels == device.channels) {
        out = std::move(pcm.bytes);
        out.shrink_to_fit();
        return true;
    }
    // Written whole below, so not zeroed first.
    const size_t frames = pcm.bytes.size() / 2;
    out.resize(frames * 4);
    for (size_t i = 0; i < frames; ++i) {
        std::memcpy(&out[i * 4], &pcm.bytes[i * 2], 2);
        std::memcpy(&out[i * 4 + 2], &pcm.bytes[i * 2], 2);
    }
    return true;
}

bool Convert(Pcm&& pcm, const DeviceFormat& device, os::ByteBuffer& out) {
    SDL_AudioCVT cvt;
    const SDL_AudioFormat from = pcm.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    if (SDL_BuildAudioCVT(&cvt, from, static_cast<Uint8>(pcm.channels), pcm.rate, device.format,
                          static_cast<Uint8>(device.channels), device.rate) < 0)
        return false;
    const size_t bytes = pcm.bytes.size();
    if (bytes > static_cast<size_t>(INT_MAX) / static_cast<size_t>(cvt.len_mult))
        return false;
    // The converter works in place in a buffer len_mult times the input.
    os::ByteBuffer work = std::move(pcm.bytes);
    work.resize(bytes * static_cast<size_t>(cvt.len_mult));
    cvt.buf = work.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0)
        return false;
    const size_t length = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : bytes;
    out.assign(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(length));
    return true;
}

} // namespace

bool ToDeviceFormat(Pcm&& pcm, const DeviceFormat& device, os::ByteBuffer& out) {
    out.clear();
    try {
        return CopiedAsDecoded(pcm, device) ? Copy(std::move(pcm), device, out)
                                            : Convert(std::move(pcm), device, out);
    } catch (const std::bad_alloc&) {
        out = {};
        return false;
    }
}

} // namespace snd
