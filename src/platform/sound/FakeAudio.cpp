/*
 * Implements the audio API for tests without producing sound. Each call except InitError and
 * DecodesSideBySide takes mutex_, applies the same checks as the real backend (open_, handle kind,
 * play limits, failing paths), updates the in-memory sample, voice and stream tables, and returns
 * through Log, so the value returned always equals the result recorded. Samples and streams draw
 * ids from one counter, nextId_, and their handles are told apart by kind. voices_ picks and
 * validates mixer channels, while channels_ holds each channel's volume, pan and loop at the same
 * index. Decode streams get either a real Decoder or a ScriptedDecoder fed by SetDecodeData, so
 * ChannelGetData behaves as it does for a file.
 */
#include "platform/sound/FakeAudio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/os/Path.h"
#include "platform/sound/Decoder.h"
#include "platform/sound/Handles.h"

namespace snd {

namespace {

// The rate SampleGetInfo reports for every sample, since the fake decodes no sample data.
constexpr int kFakeRate = 44100;

// Decode-stream data a test scripted, delivered like a decoded file.
class ScriptedDecoder final : public Decoder {
public:
    // A channel count below 1 becomes 1 and bits are 8 or 16, so FrameBytes is at least 1; GetData
    // divides by it.
    ScriptedDecoder(const ChannelInfo& info, std::vector<uint8_t> data)
        : Decoder(info.rate, std::max(info.channels, 1), (info.flags & kInfo8Bits) ? 8 : 16),
          data_(std::move(data)) {}

protected:
    // Copies min(bytes, remaining) bytes and advances pos_; at the end it returns 0. Example: 10
    // scripted bytes read 4 at a time give 4, 4 and then 2.
    int Read(uint8_t* out, int bytes) override {
        const size_t n = std::min(static_cast<size_t>(bytes), data_.size() - pos_);
        if (n > 0)
            std::memcpy(out, data_.data() + pos_, n);
        pos_ += n;
        return static_cast<int>(n);
    }
    // Lets GetData end the stream on the same call that delivers the last byte, so Active() turns
    // false without a further read returning 0.
    bool Exhausted() const override { return pos_ == data_.size(); }

private:
    // The stream's own copy of the scripted bytes.
    std::vector<uint8_t> data_;
    // Read position in data_; it never passes data_.size().
    size_t pos_ = 0;
};

// Probes the path as reads resolve it, by opening it; a file that exists but cannot be opened
// counts as missing.
bool FileExists(const std::string& path) {
    FILE* f = std::fopen(os::ResolveReadPath(path).c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// Suffix match for FailPath; an empty suffix matches every path.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// A stream's observable state, plus the decoder ChannelGetData reads from for decode streams only;
// music streams leave decoder null.
struct FakeAudio::StreamEntry {
    StreamState state;
    std::unique_ptr<Decoder> decoder;
};

// channels_ is sized from voices_.Count(), so both tables have the same length; voices_ is
// declared first, which makes this order work.
FakeAudio::FakeAudio(int mixerChannels)
    : voices_(mixerChannels), channels_(static_cast<size_t>(voices_.Count())) {}

FakeAudio::~FakeAudio() = default;

// A later call for the same path replaces the earlier script; only StreamCreateFile with
// kStreamDecode looks it up.
void FakeAudio::SetDecodeData(const std::string& path, ChannelInfo info,
                              std::vector<uint8_t> data) {
    scripted_[path] = Scripted{info, std::move(data)};
}

// A stream handle is tried first; a decode stream's decoder is stopped too, so ChannelIsActive
// reports it stopped. A sample play frees its voice, so its handle becomes stale.
void FakeAudio::FinishChannel(Handle channel) {
    if (StreamEntry* s = FindStream(channel)) {
        s->state.playing = false;
        if (s->decoder)
            s->decoder->Stop();
        return;
    }
    const int index = voices_.Resolve(channel);
    if (index >= 0)
        voices_.Release(index);
}

// Streams stay loaded and only lose their playing flag, so a decode stream, whose activity
// ChannelIsActive takes from its decoder, is left as it was.
void FakeAudio::FinishAll() {
    for (int i = 0; i < voices_.Count(); ++i)
        voices_.Release(i);
    for (auto& [id, s] : streams_)
        s->state.playing = false;
}

// ---- Call log ----

int64_t FakeAudio::Log(std::string name, std::vector<int64_t> args, int64_t result,
                       std::string path) {
    // Records the call and hands result back, so a caller can return Log(...) directly; bool
    // results go in as 0/1 and are compared with 0 on the way out.
    calls.push_back(Call{std::move(name), std::move(args), std::move(path), result});
    return result;
}

// Matches names exactly over the whole log, including calls made before Init or after a failed
// one.
int FakeAudio::Count(std::string_view name) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; }));
}

// Returns copies, which stay valid after later calls.
std::vector<FakeAudio::Call> FakeAudio::CallsOf(std::string_view name) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

// Searches from the newest entry; the pointer points into calls, so a later logged call or
// ClearCalls may invalidate it.
const FakeAudio::Call* FakeAudio::Last(std::string_view name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

// ---- State ----

int FakeAudio::LiveChannels() const {
    // Counts busy voices; since plays never end by themselves here, a voice stays counted until it
    // is stopped, finished, or reset by Free.
    int n = 0;
    for (int i = 0; i < voices_.Count(); ++i)
        n += voices_.Busy(i) ? 1 : 0;
    return n;
}

// Unlike the Audio calls, this does not check open_; a handle Resolve rejects gives nothing.
std::optional<FakeAudio::ChannelState> FakeAudio::Channel(Handle channel) const {
    const int index = voices_.Resolve(channel);
    if (index < 0)
        return std::nullopt;
    return channels_[index];
}

// The kind check rejects a stream handle whose id happens to be a sample's id.
int FakeAudio::SampleVolume(Handle sample) const {
    auto it = samples_.find(PayloadOf(sample));
    return KindOf(sample) == HandleKind::Sample && it != samples_.end() ? it->second.volume : -1;
}

std::string FakeAudio::SamplePath(Handle sample) const {
    auto it = samples_.find(PayloadOf(sample));
    return KindOf(sample) == HandleKind::Sample && it != samples_.end() ? it->second.path
                                                                        : std::string();
}

std::optional<FakeAudio::StreamState> FakeAudio::Stream(Handle stream) const {
    const StreamEntry* s = FindStream(stream);
    if (!s)
        return std::nullopt;
    return s->state;
}

// Returns the first playing stream in id order; StreamPlay keeps at most one playing. Pause does
// not clear the flag, so a paused stream still counts.
Handle FakeAudio::PlayingStream() const {
    for (const auto& [id, s] : streams_)
        if (s->state.playing)
            return MakeHandle(HandleKind::Stream, id);
    return 0;
}

// Null while closed, so before Init, after Free or after a failed Init every sample call fails.
FakeAudio::Sample* FakeAudio::FindSample(Handle h) {
    if (!open_ || KindOf(h) != HandleKind::Sample)
        return nullptr;
    auto it = samples_.find(PayloadOf(h));
    return it == samples_.end() ? nullptr : &it->second;
}

// Reuses the const lookup; the entry is held through a non-const unique_ptr, so the result may be
// written.
FakeAudio::StreamEntry* FakeAudio::FindStream(Handle h) {
    return const_cast<StreamEntry*>(std::as_const(*this).FindStream(h));
}

const FakeAudio::StreamEntry* FakeAudio::FindStream(Handle h) const {
    if (!open_ || KindOf(h) != HandleKind::Stream)
        return nullptr;
    auto it = streams_.find(PayloadOf(h));
    return it == streams_.end() ? nullptr : it->second.get();
}

// FailPath suffixes are checked before the file probe, so a matching suffix fails even for a file
// that exists.
bool FakeAudio::PathFails(const std::string& path) const {
    for (const std::string& suffix : failPaths_)
        if (EndsWith(path, suffix))
            return true;
    return requireFiles && !FileExists(path);
}

// ---- Audio ----

bool FakeAudio::Init(int device, int rate, uint32_t flags) {
    // A second Init while open fails, as does a rate of 0 or less; clearing pause makes a reopened
    // output play.
    std::lock_guard<std::mutex> lock(mutex_);
    bool ok = !open_ && !failInit && rate > 0;
    if (ok) {
        open_ = true;
        paused_ = false;
    }
    return Log("Init", {device, rate, flags}, ok) != 0;
}

std::string FakeAudio::InitError() const {
    return failInit ? "the test's output is switched off" : "";
}

// Logged even when already closed. Clearing the maps makes every old handle unknown, and nextId_
// keeps counting, so new handles do not reuse old ids.
void FakeAudio::Free() {
    std::lock_guard<std::mutex> lock(mutex_);
    Log("Free", {}, 0);
    if (!open_)
        return;
    voices_.Reset();
    samples_.clear();
    streams_.clear();
    open_ = false;
    paused_ = false;
}

// On a closed output nothing changes and 0 is logged; paused_ only changes what ChannelIsActive
// reports.
bool FakeAudio::Pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_)
        paused_ = true;
    return Log("Pause", {}, open_) != 0;
}

bool FakeAudio::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_)
        paused_ = false;
    return Log("Start", {}, open_) != 0;
}

// maxPlays must be 1..kMaxPlaysLimit; a new sample starts at kMaxVolume and pan 0. The path goes
// to the call's path field, not its args.
Handle FakeAudio::SampleLoad(const std::string& path, int maxPlays, uint32_t flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    Handle h = 0;
    if (open_ && maxPlays >= 1 && maxPlays <= kMaxPlaysLimit && !PathFails(path)) {
        const uint32_t id = nextId_++;
        samples_[id] = Sample{path, maxPlays, flags, kMaxVolume, 0};
        h = MakeHandle(HandleKind::Sample, id);
    }
    return static_cast<Handle>(Log("SampleLoad", {maxPlays, flags}, h, path));
}

// length is always 0, as no sound is held; a null info fails the call but it is still logged.
bool FakeAudio::SampleGetInfo(Handle sample, SampleInfo* info) {
    std::lock_guard<std::mutex> lock(mutex_);
    Sample* s = FindSample(sample);
    const bool ok = s && info;
    if (ok) {
        info->rate = kFakeRate;
        info->volume = s->volume;
        info->pan = s->pan;
        info->flags = s->flags;
        info->length = 0;
        info->maxPlays = s->maxPlays;
    }
    return Log("SampleGetInfo", {sample}, ok) != 0;
}

// Stores clamped values but logs the requested ones: volume 150 is kept as kMaxVolume while args
// shows 150.
bool FakeAudio::SampleSetInfo(Handle sample, const SampleInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    Sample* s = FindSample(sample);
    if (s) {
        s->volume = std::clamp(info.volume, 0, kMaxVolume);
        s->pan = std::clamp(info.pan, -kMaxPan, kMaxPan);
    }
    return Log("SampleSetInfo", {sample, info.volume, info.pan}, s != nullptr) != 0;
}

// Shared by SamplePlay and SamplePlayEx, which hold mutex_ around it. noFreeChannel fails the play
// before the voice table is touched, so no running voice is disturbed.
Handle FakeAudio::Play(Handle sample, int volume, int pan, int loop) {
    Sample* s = FindSample(sample);
    if (!s || noFreeChannel)
        return 0;
    const uint32_t id = PayloadOf(sample);
    const int index = voices_.Choose(id, s->maxPlays, (s->flags & kSampleOverPlays) != 0);
    if (index < 0)
        return 0;
    ChannelState& c = channels_[index];
    c.sample = sample;
    // kKeep values take the sample's stored defaults; anything else is clamped, so pan -150
    // becomes -kMaxPan.
    c.volume = volume == kKeepVolume ? s->volume : std::clamp(volume, 0, kMaxVolume);
    c.pan = pan == kKeepPan ? s->pan : std::clamp(pan, -kMaxPan, kMaxPan);
    c.loop = loop == kKeepLoop ? (s->flags & kLoop) != 0 : loop != 0;
    // The handle Start gives for this voice and sample is what the caller gets back.
    return voices_.Start(index, id);
}

Handle FakeAudio::SamplePlay(Handle sample) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Handle h = Play(sample, kKeepVolume, kKeepPan, kKeepLoop);
    return static_cast<Handle>(Log("SamplePlay", {sample}, h));
}

// start and rate are only logged; they change no state.
Handle FakeAudio::SamplePlayEx(Handle sample, uint32_t start, int rate, int volume, int pan,
                               int loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Handle h = Play(sample, volume, pan, loop);
    return static_cast<Handle>(Log("SamplePlayEx", {sample, start, rate, volume, pan, loop}, h));
}

// A stream only takes a volume; a live sample channel takes volume and pan. rate is only logged.
bool FakeAudio::ChannelSetAttributes(Handle channel, int rate, int volume, int pan) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool ok = false;
    if (StreamEntry* s = FindStream(channel)) {
        if (volume != kKeepVolume)
            s->state.volume = std::clamp(volume, 0, kMaxVolume);
        ok = true;
    } else if (const int index = voices_.Resolve(channel); index >= 0 && open_) {
        ChannelState& c = channels_[index];
        if (volume != kKeepVolume)
            c.volume = std::clamp(volume, 0, kMaxVolume);
        if (pan != kKeepPan)
            c.pan = std::clamp(pan, -kMaxPan, kMaxPan);
        ok = true;
    }
    return Log("ChannelSetAttributes", {channel, rate, volume, pan}, ok) != 0;
}

// A stopped stream stays loaded, so StreamPlay can start it again; a stopped sample channel frees
// its voice and its handle goes stale.
bool FakeAudio::ChannelStop(Handle channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool ok = false;
    if (StreamEntry* s = FindStream(channel)) {
        s->state.playing = false;
        if (s->decoder)
            s->decoder->Stop();
        ok = true;
    } else if (const int index = voices_.Resolve(channel); index >= 0 && open_) {
        voices_.Release(index);
        ok = true;
    }
    return Log("ChannelStop", {channel}, ok) != 0;
}

// A decode stream reports from its decoder alone and never reports kPaused; music and sample
// channels report kPaused while the output is paused.
int FakeAudio::ChannelIsActive(Handle channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    int state = kStopped;
    if (const StreamEntry* s = FindStream(channel)) {
        if (s->decoder)
            state = s->decoder->Active() ? kPlaying : kStopped;
        else if (s->state.playing)
            state = paused_ ? kPaused : kPlaying;
    } else if (open_ && voices_.Resolve(channel) >= 0) {
        state = paused_ ? kPaused : kPlaying;
    }
    return static_cast<int>(Log("ChannelIsActive", {channel}, state));
}

// Fails for music streams, which have no decoder; flags carry only kInfo8Bits.
bool FakeAudio::ChannelGetInfo(Handle channel, ChannelInfo* info) {
    std::lock_guard<std::mutex> lock(mutex_);
    const StreamEntry* s = FindStream(channel);
    const bool ok = s && s->decoder && info;
    if (ok) {
        info->rate = s->decoder->Rate();
        info->channels = s->decoder->Channels();
        info->flags = s->decoder->BitsPerSample() == 8 ? kInfo8Bits : 0;
    }
    return Log("ChannelGetInfo", {channel}, ok) != 0;
}

// -1 for an unknown or music stream, as for an ended decoder; only the requested size and the
// count are logged, not the bytes.
int FakeAudio::ChannelGetData(Handle channel, void* buffer, uint32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    StreamEntry* s = FindStream(channel);
    const int n = s && s->decoder ? s->decoder->GetData(buffer, bytes) : -1;
    return static_cast<int>(Log("ChannelGetData", {channel, bytes}, n));
}

// For a decode stream, a script for this exact path takes precedence over FailPath and the file;
// otherwise the resolved file is opened as a real decoder. A music stream only needs its path not
// to fail.
Handle FakeAudio::StreamCreateFile(const std::string& path, uint32_t flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    Handle h = 0;
    if (open_) {
        auto s = std::make_unique<StreamEntry>();
        s->state.path = path;
        s->state.decode = (flags & kStreamDecode) != 0;
        bool ok = true;
        if (s->state.decode) {
            auto it = scripted_.find(path);
            if (it != scripted_.end()) {
                const ChannelInfo& info = it->second.info;
                // A script with no rate or no channels leaves the decoder null, so creation fails;
                // otherwise each stream gets its own copy of the bytes and reads them from the
                // start.
                if (info.rate > 0 && info.channels > 0)
                    s->decoder = std::make_unique<ScriptedDecoder>(info, it->second.data);
            } else if (!PathFails(path)) {
                s->decoder = Decoder::Open(os::ResolveReadPath(path));
            }
            ok = s->decoder != nullptr;
        } else {
            ok = !PathFails(path);
        }
        if (ok) {
            // An id is taken only on success.
            const uint32_t id = nextId_++;
            streams_[id] = std::move(s);
            h = MakeHandle(HandleKind::Stream, id);
        }
    }
    return static_cast<Handle>(Log("StreamCreateFile", {flags}, h, path));
}

// Decode streams cannot be played; they are only read through ChannelGetData.
bool FakeAudio::StreamPlay(Handle stream, bool flush, uint32_t flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    StreamEntry* s = FindStream(stream);
    const bool ok = s && !s->decoder && !failStreamPlay;
    if (ok) {
        // One music stream plays at a time.
        for (auto& [id, other] : streams_)
            other->state.playing = false;
        s->state.playing = true;
        // loop follows this call's kLoop; flush is only logged.
        s->state.loop = (flags & kLoop) != 0;
    }
    return Log("StreamPlay", {stream, flush, flags}, ok) != 0;
}

// Freeing the playing stream makes PlayingStream return 0.
bool FakeAudio::StreamFree(Handle stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool ok = FindStream(stream) != nullptr;
    if (ok)
        streams_.erase(PayloadOf(stream));
    return Log("StreamFree", {stream}, ok) != 0;
}

} // namespace snd
