/*
 * Backs the audio API with SDL and SDL_mixer. Init opens the mixer and records the output format.
 * Samples are decoded by the program's own decoders, converted to that format and handed to the
 * mixer as raw chunks, music streams are loaded and played by the mixer, and decode streams wrap a
 * Decoder read through ChannelGetData. Samples, music and decoders live in maps keyed by ids from
 * one counter, and handles carry kind and id. Because the mixer ends plays on its own, SyncVoices
 * and LiveChannel release quiet voices before a channel handle is trusted; SamplesAhead can
 * prepare sample data on the worker pool ahead of SampleLoad.
 */
#include "platform/sound/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/os/Path.h"
#include "platform/os/WorkerPool.h"
#include "platform/sound/Decoder.h"
#include "platform/sound/Handles.h"
#include "platform/sound/Levels.h"

namespace snd {

namespace {

// Chunk size passed to Mix_OpenAudio.
constexpr int kMixerBufferFrames = 1024;
// Channels requested from the mixer; the count actually obtained is read back into output_.
constexpr int kOutputChannels = 2;

// Bring API values into the stored ranges: volume 0..kMaxVolume, pan -kMaxPan..kMaxPan.
int ClampVolume(int v) {
    return std::clamp(v, 0, kMaxVolume);
}
int ClampPan(int p) {
    return std::clamp(p, -kMaxPan, kMaxPan);
}

// PanBalance turns the API's pan into the left and right gains Mix_SetPanning takes.
void SetChannelPan(int index, int pan) {
    const Balance b = PanBalance(pan);
    // Centre (255, 255) removes the mixer's panning effect from the channel.
    Mix_SetPanning(index, b.left, b.right);
}

// A sample file decoded by our own readers with a bound on the size, then in
// the output's format, from which the mixer plays it as it is. Safe on any
// thread.
bool MakeReady(const std::string& path, const DeviceFormat& output, os::ByteBuffer& data) {
    // False when decoding fails, when the sound is over kMaxSampleBytes, or when SDL cannot
    // convert it; on success data holds exactly the converted bytes.
    Pcm pcm;
    return DecodeAll(os::ResolveReadPath(path), kMaxSampleBytes, pcm) &&
           ToDeviceFormat(std::move(pcm), output, data);
}

} // namespace

// The channel count is fixed here; Init asks the mixer for exactly that many.
SdlAudio::SdlAudio(int mixerChannels) : voices_(mixerChannels) {}

// Free does nothing when the output is not open.
SdlAudio::~SdlAudio() {
    Free();
}

// device and flags are ignored; rate must be 1..kMaxDecodeRate, and Init while open fails. Each
// failing step undoes the earlier ones in reverse and leaves the reason in initError_.
bool SdlAudio::Init(int /*device*/, int rate, uint32_t /*flags*/) {
    if (open_ || rate < 1 || rate > kMaxDecodeRate)
        return false;
    initError_.clear();
    // The mixer reports through SDL's own error text.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        initError_ = SDL_GetError();
        return false;
    }
    // Ogg support is only needed for music; samples are wave files.
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(rate, MIX_DEFAULT_FORMAT, kOutputChannels, kMixerBufferFrames) != 0) {
        initError_ = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // A shortfall fails Init, because voice indexes are used directly as mixer channel numbers.
    if (Mix_AllocateChannels(voices_.Count()) != voices_.Count()) {
        initError_ = Mix_GetError();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // output_ holds the format actually obtained, which every sample is converted into.
    Mix_QuerySpec(&output_.rate, &output_.format, &output_.channels);
    voices_.Reset();
    open_ = true;
    paused_ = false;
    return true;
}

// Halts all channels and music before freeing chunks and music, and frees chunks before samples_
// drops the buffers they point into; shutdown then runs in the reverse order of Init.
void SdlAudio::Free() {
    if (!open_)
        return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [id, s] : samples_)
        Mix_FreeChunk(s.chunk);
    for (auto& [id, m] : music_)
        Mix_FreeMusic(m.music);
    samples_.clear();
    ready_.clear();
    music_.clear();
    {
        std::lock_guard<std::mutex> lock(decodersMutex_);
        decoders_.clear();
    }
    voices_.Reset();
    currentMusic_ = 0;
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
    paused_ = false;
}

// Pauses every channel and the music; paused_ then decides how new plays start in SamplePlayEx and
// StreamPlay.
bool SdlAudio::Pause() {
    if (!open_)
        return false;
    Mix_Pause(-1);
    Mix_PauseMusic();
    paused_ = true;
    return true;
}

bool SdlAudio::Start() {
    if (!open_)
        return false;
    Mix_Resume(-1);
    Mix_ResumeMusic();
    paused_ = false;
    return true;
}

// Null while closed, so every sample call fails before Init or after Free.
SdlAudio::Sample* SdlAudio::FindSample(Handle h) {
    if (!open_ || KindOf(h) != HandleKind::Sample)
        return nullptr;
    auto it = samples_.find(PayloadOf(h));
    return it == samples_.end() ? nullptr : &it->second;
}

SdlAudio::Music* SdlAudio::FindMusic(Handle h) {
    if (!open_ || KindOf(h) != HandleKind::Stream)
        return nullptr;
    auto it = music_.find(PayloadOf(h));
    return it == music_.end() ? nullptr : &it->second;
}

// The lock covers the lookup in decoders_.
Decoder* SdlAudio::FindDecoder(Handle h) {
    if (!open_ || KindOf(h) != HandleKind::Stream)
        return nullptr;
    std::lock_guard<std::mutex> lock(decodersMutex_);
    auto it = decoders_.find(PayloadOf(h));
    return it == decoders_.end() ? nullptr : it->second.get();
}

// The mixer ends non-looping plays by itself; releasing voices whose channel has gone quiet lets
// Choose reuse them.
void SdlAudio::SyncVoices() {
    for (int i = 0; i < voices_.Count(); ++i)
        if (voices_.Busy(i) && !Mix_Playing(i))
            voices_.Release(i);
}

// A mixer index only while the play still sounds; an ended play is released here and its handle
// treated as stale.
int SdlAudio::LiveChannel(Handle h) {
    if (!open_)
        return -1;
    const int index = voices_.Resolve(h);
    if (index < 0)
        return -1;
    if (!Mix_Playing(index)) {
        voices_.Release(index);
        return -1;
    }
    return index;
}

// Prepares sample data for the given paths on the worker pool; results wait in ready_ by path.
// Earlier prepared data is dropped first, and when RunAside returns false nothing is kept and
// SampleLoad decodes each file itself.
void SdlAudio::SamplesAhead(const std::vector<std::string>& paths,
                            const std::function<bool()>& giveUp) {
    ready_.clear();
    if (!open_)
        return;
    // Shared with the jobs: those given up finish on their own.
    struct Ready {
        std::string path;
        os::ByteBuffer data;
        bool made = false;
    };
    const auto ready = std::make_shared<std::vector<Ready>>(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        (*ready)[i].path = paths[i];
    // output_ is captured by value, so the jobs do not read this object.
    const auto make = [ready, output = output_](size_t i) {
        Ready& r = (*ready)[i];
        r.made = MakeReady(r.path, output, r.data);
    };
    if (!os::WorkerPool::Shared().RunAside(paths.size(), make, giveUp))
        return;
    // Failed paths are skipped; with a path listed twice, the later slot's data is the one kept.
    for (Ready& r : *ready)
        if (r.made)
            ready_[r.path] = std::move(r.data);
}

// Prepared data is taken once and erased, so loading the same path again decodes the file again.
Handle SdlAudio::SampleLoad(const std::string& path, int maxPlays, uint32_t flags) {
    if (!open_ || maxPlays < 1 || maxPlays > kMaxPlaysLimit)
        return 0;
    os::ByteBuffer data;
    if (const auto ready = ready_.find(path); ready != ready_.end()) {
        data = std::move(ready->second);
        ready_.erase(ready);
    } else if (!MakeReady(path, output_, data)) {
        return 0;
    }
    // Mix_QuickLoad_RAW takes a Uint32 length.
    if (data.size() > UINT32_MAX)
        return 0;
    // The chunk points into data rather than holding its own copy, so the buffer is kept in the
    // Sample next to it.
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(data.data(), static_cast<Uint32>(data.size()));
    if (!chunk)
        return 0;
    const uint32_t id = nextId_++;
    Sample& s = samples_[id];
    s.data = std::move(data); // the buffer the chunk points into moves along
    s.chunk = chunk;
    s.maxPlays = maxPlays;
    s.flags = flags;
    return MakeHandle(HandleKind::Sample, id);
}

// length is the chunk's byte length in the output format.
bool SdlAudio::SampleGetInfo(Handle sample, SampleInfo* info) {
    Sample* s = FindSample(sample);
    if (!s || !info)
        return false;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    info->rate = rate; // chunks are converted to the output format on load
    info->volume = s->volume;
    info->pan = s->pan;
    info->flags = s->flags;
    info->length = s->chunk->alen;
    info->maxPlays = s->maxPlays;
    return true;
}

bool SdlAudio::SampleSetInfo(Handle sample, const SampleInfo& info) {
    Sample* s = FindSample(sample);
    if (!s)
        return false;
    s->volume = ClampVolume(info.volume);
    s->pan = ClampPan(info.pan);
    return true;
}

Handle SdlAudio::SamplePlay(Handle sample) {
    return SamplePlayEx(sample, 0, kKeepRate, kKeepVolume, kKeepPan, kKeepLoop);
}

// start and rate are ignored.
Handle SdlAudio::SamplePlayEx(Handle sample, uint32_t /*start*/, int /*rate*/, int volume, int pan,
                              int loop) {
    Sample* s = FindSample(sample);
    if (!s)
        return 0;
    // Releases ended voices first, so a sample whose earlier plays have finished can start again.
    SyncVoices();
    const uint32_t id = PayloadOf(sample);
    const int index = voices_.Choose(id, s->maxPlays, (s->flags & kSampleOverPlays) != 0);
    if (index < 0)
        return 0;
    // Taking over one of the sample's own voices: stop it first, which also
    // drops the panning it had.
    if (voices_.Busy(index))
        Mix_HaltChannel(index);

    // kKeep values fall back to the sample's defaults from SampleSetInfo.
    const bool loops = loop == kKeepLoop ? (s->flags & kLoop) != 0 : loop != 0;
    const int mixVolume = MixVolume(volume == kKeepVolume ? s->volume : volume);
    SetChannelPan(index, pan == kKeepPan ? s->pan : ClampPan(pan));
    // While the output is paused the play must not be heard for the moment
    // between its start and its pause.
    Mix_Volume(index, paused_ ? 0 : mixVolume);
    // On a failed start the voice is given back.
    if (Mix_PlayChannel(index, s->chunk, loops ? -1 : 0) < 0) {
        voices_.Release(index);
        return 0;
    }
    // Pausing the channel before restoring its volume keeps the play silent now and at its own
    // level once Start resumes every channel.
    if (paused_) {
        Mix_Pause(index);
        Mix_Volume(index, mixVolume);
    }
    return voices_.Start(index, id);
}

// Music volume is stored per stream and reaches the mixer only for the current stream; StreamPlay
// applies it otherwise. Decode streams accept the call without effect.
bool SdlAudio::ChannelSetAttributes(Handle channel, int /*rate*/, int volume, int pan) {
    if (Music* m = FindMusic(channel)) {
        if (volume != kKeepVolume) {
            m->volume = ClampVolume(volume);
            if (PayloadOf(channel) == currentMusic_)
                ApplyMusicVolume();
        }
        return true;
    }
    if (FindDecoder(channel))
        return true;
    // LiveChannel rejects ended or stale channel handles.
    const int index = LiveChannel(channel);
    if (index < 0)
        return false;
    if (volume != kKeepVolume)
        Mix_Volume(index, MixVolume(volume));
    if (pan != kKeepPan)
        SetChannelPan(index, ClampPan(pan));
    return true;
}

// Stopping music that is not current succeeds without effect; a stopped decoder makes
// ChannelIsActive report stopped and GetData return -1.
bool SdlAudio::ChannelStop(Handle channel) {
    if (FindMusic(channel)) {
        if (PayloadOf(channel) == currentMusic_)
            StopMusic();
        return true;
    }
    if (Decoder* d = FindDecoder(channel)) {
        d->Stop();
        return true;
    }
    const int index = LiveChannel(channel);
    if (index < 0)
        return false;
    Mix_HaltChannel(index);
    voices_.Release(index);
    return true;
}

// Only the current music can be active; while paused it reports kPaused without asking the mixer.
int SdlAudio::ChannelIsActive(Handle channel) {
    if (FindMusic(channel)) {
        if (PayloadOf(channel) != currentMusic_)
            return kStopped;
        if (paused_)
            return kPaused;
        return Mix_PlayingMusic() ? kPlaying : kStopped;
    }
    if (Decoder* d = FindDecoder(channel))
        return d->Active() ? kPlaying : kStopped;
    if (LiveChannel(channel) < 0)
        return kStopped;
    return paused_ ? kPaused : kPlaying;
}

bool SdlAudio::ChannelGetInfo(Handle channel, ChannelInfo* info) {
    Decoder* d = FindDecoder(channel);
    if (!d || !info)
        return false;
    info->rate = d->Rate();
    info->channels = d->Channels();
    info->flags = d->BitsPerSample() == 8 ? kInfo8Bits : 0;
    return true;
}

int SdlAudio::ChannelGetData(Handle channel, void* buffer, uint32_t bytes) {
    Decoder* d = FindDecoder(channel);
    return d ? d->GetData(buffer, bytes) : -1;
}

// A decode stream is opened by the program's own Decoder; any other stream is loaded by the mixer
// as music.
Handle SdlAudio::StreamCreateFile(const std::string& path, uint32_t flags) {
    if (!open_)
        return 0;
    const std::string file = os::ResolveReadPath(path);
    if (flags & kStreamDecode) {
        std::unique_ptr<Decoder> d = Decoder::Open(file);
        if (!d)
            return 0;
        const uint32_t id = nextId_++;
        std::lock_guard<std::mutex> lock(decodersMutex_);
        decoders_[id] = std::move(d);
        return MakeHandle(HandleKind::Stream, id);
    }
    Mix_Music* music = Mix_LoadMUS(file.c_str());
    if (!music)
        return 0;
    const uint32_t id = nextId_++;
    music_[id].music = music;
    return MakeHandle(HandleKind::Stream, id);
}

// Sends the current music's stored volume to the mixer, after a volume change or a paused start.
void SdlAudio::ApplyMusicVolume() {
    auto it = music_.find(currentMusic_);
    if (it != music_.end())
        Mix_VolumeMusic(MixVolume(it->second.volume));
}

// Saves where the current music stood, so StreamPlay without flush resumes from there.
void SdlAudio::StopMusic() {
    auto it = music_.find(currentMusic_);
    if (it != music_.end()) {
        // A stream that ran to its end starts over when played again.
        const double pos = Mix_PlayingMusic() ? Mix_GetMusicPosition(it->second.music) : 0.0;
        it->second.resumeAt = pos > 0.0 ? pos : 0.0;
    }
    Mix_HaltMusic();
    currentMusic_ = 0;
}

// The current stream, running or paused, is left alone unless flush is set; otherwise the current
// music is stopped with its position saved, and this one starts at resumeAt, or at 0 when flush is
// set.
bool SdlAudio::StreamPlay(Handle stream, bool flush, uint32_t flags) {
    Music* m = FindMusic(stream);
    if (!m)
        return false;
    const uint32_t id = PayloadOf(stream);
    const bool running = id == currentMusic_ && (paused_ || Mix_PlayingMusic());
    if (running && !flush)
        return true;
    if (currentMusic_ != 0)
        StopMusic();
    if (flush)
        m->resumeAt = 0.0;

    // Silent start while paused, as in SamplePlayEx, so nothing is heard before the pause below.
    Mix_VolumeMusic(paused_ ? 0 : MixVolume(m->volume));
    const int loops = (flags & kLoop) ? -1 : 0;
    // If the positioned start fails, say at 12.5 seconds, Mix_PlayMusic starts the stream from 0;
    // when resumeAt is already 0 there is no second try.
    if (Mix_FadeInMusicPos(m->music, loops, 0, m->resumeAt) != 0 &&
        (m->resumeAt == 0.0 || Mix_PlayMusic(m->music, loops) != 0))
        return false;
    currentMusic_ = id;
    if (paused_) {
        Mix_PauseMusic();
        ApplyMusicVolume();
    }
    return true;
}

// The current music is halted before it is freed. Any other stream handle is looked up in
// decoders_ under the lock, and success means one entry was erased.
bool SdlAudio::StreamFree(Handle stream) {
    if (Music* m = FindMusic(stream)) {
        if (PayloadOf(stream) == currentMusic_) {
            Mix_HaltMusic();
            currentMusic_ = 0;
        }
        Mix_FreeMusic(m->music);
        music_.erase(PayloadOf(stream));
        return true;
    }
    if (open_ && KindOf(stream) == HandleKind::Stream) {
        std::lock_guard<std::mutex> lock(decodersMutex_);
        return decoders_.erase(PayloadOf(stream)) == 1;
    }
    return false;
}

} // namespace snd
