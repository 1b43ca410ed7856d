/*
 * Renders each planned music track to an interleaved stereo loop and writes it as an Ogg file.
 * Each event of the composed score becomes a mono note, which is panned into left and right and
 * also sent, in part, to a shared reverb bus; each instrument's level and room share come from a
 * fixed table. Rendering runs kTail seconds past the loop so that decays and reverb can ring out,
 * and that tail is then folded back onto the start. The result is scaled towards the plan's
 * loudness and peak-limited before encoding. GenerateMusic runs one asynchronous job per track and
 * reports every track that fails to write.
 */
#include "MusicGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>

#include "GenCommon.h"
#include "SoundGen.h"
#include "SynthVoices.h"
#include "tools/lib/SoundWriter.h"

namespace gen {

namespace {

constexpr float kTail = 6.0f;         // seconds rendered past the loop's end
constexpr float kMusicPeakCeiling = 0.85f; // headroom for the lossy coder
constexpr float kMusicMostLimiting = 2.0f; // at most 6 dB of peaks are held down
constexpr float kLoudnessWindow = 3.0f;

// Level of each instrument before its notes' own velocity, and how much of it
// goes to the room.
struct VoiceMix {
    float gain;
    float send;
};

VoiceMix MixOf(synth::Voice v) {
    switch (v) {
    case synth::Voice::Marimba:
        return {0.55f, 0.22f};
    case synth::Voice::PanFlute:
        return {0.32f, 0.3f};
    case synth::Voice::Pluck:
        return {0.5f, 0.22f};
    case synth::Voice::PluckBass:
        return {0.75f, 0.05f};
    case synth::Voice::Pad:
        return {0.22f, 0.4f};
    case synth::Voice::DrumLow:
        return {0.5f, 0.08f};
    case synth::Voice::DrumOpen:
        return {0.3f, 0.12f};
    case synth::Voice::DrumSlap:
        return {0.22f, 0.12f};
    case synth::Voice::DrumRim:
        return {0.16f, 0.1f};
    case synth::Voice::Shaker:
        return {0.2f, 0.1f};
    }
    // Reached only for a voice outside the cases above: the note is then silent and sends nothing
    // to the room.
    return {0.0f, 0.0f};
}

synth::Mono RenderEvent(const synth::Event& e, float secondsPerBeat) {
    synth::Note n;
    n.hz = synth::MidiHz(e.midi);
    n.hold = e.length * secondsPerBeat;
    n.vel = e.vel;
    n.seed = e.seed;
    // Pitch ratio against MIDI 60, used by the drums, which take no Note: midi 72 gives 2.0 and
    // midi 48 gives 0.5.
    const float tune = std::pow(2.0f, (e.midi - 60.0f) / 12.0f);
    switch (e.voice) {
    case synth::Voice::Marimba:
        return synth::Marimba(n);
    case synth::Voice::PanFlute:
        return synth::PanFlute(n);
    case synth::Voice::Pluck:
        return synth::Pluck(n, 0.6f);
    case synth::Voice::PluckBass:
        return synth::Pluck(n, 0.22f);
    case synth::Voice::Pad:
        return synth::Pad(n);
    case synth::Voice::DrumLow:
        return synth::HandDrum(synth::Drum::Low, tune, e.vel, e.seed);
    case synth::Voice::DrumOpen:
        return synth::HandDrum(synth::Drum::Open, tune, e.vel, e.seed);
    case synth::Voice::DrumSlap:
        return synth::HandDrum(synth::Drum::Slap, tune, e.vel, e.seed);
    case synth::Voice::DrumRim:
        return synth::HandDrum(synth::Drum::Rim, tune, e.vel, e.seed);
    case synth::Voice::Shaker:
        return synth::Shaker(e.vel, 0.07f, e.seed);
    }
    return {};
}

} // namespace

std::vector<float> RenderTrack(const synth::TrackPlan& plan) {
    const synth::Score score = synth::Compose(plan);
    const float secondsPerBeat = 60.0f / score.bpm;
    const size_t loop = static_cast<size_t>(synth::Samples(score.Seconds()));
    const size_t total = loop + static_cast<size_t>(synth::Samples(kTail));
    synth::Mono l(total, 0.0f), r(total, 0.0f), send(total, 0.0f);
    for (const synth::Event& e : score.events) {
        const synth::Mono note = RenderEvent(e, secondsPerBeat);
        // Start position in samples; for example, beat 4 at 120 bpm (0.5 s a beat) is 2 seconds
        // in.
        const int at = synth::Samples(e.beat * secondsPerBeat);
        const VoiceMix mix = MixOf(e.voice);
        synth::MixPanned(l, r, note, at, mix.gain, e.pan);
        synth::MixInto(send, note, at, mix.gain * mix.send);
    }
    // Keeps all three buffers exactly total samples long, the length Process is told to read.
    l.resize(total);
    r.resize(total);
    send.resize(total);
    synth::Reverb room(0.62f, 0.45f);
    room.Process(send.data(), l.data(), r.data(), total, 6.0f);

    // Fold the ringing past the end onto the start: the loop plays on into
    // itself exactly as it would into its own repeat.
    std::vector<float> out(loop * 2);
    for (size_t i = 0; i < loop; ++i) {
        out[2 * i] = l[i];
        out[2 * i + 1] = r[i];
    }
    for (size_t i = loop; i < total; ++i) {
        // Wraps modulo the loop, so a tail longer than the loop folds more than once: with a 4 s
        // loop and the 6 s tail, tail seconds 0–4 land on 0–4 and seconds 4–6 land on 0–2.
        const size_t j = (i - loop) % loop;
        out[2 * j] += l[i];
        out[2 * j + 1] += r[i];
    }
    const float rms = synth::LoudestRms(out, 2, kLoudnessWindow);
    const float peak = synth::Peak(out);
    // A silent mix is left as is; this also keeps the divisions below from dividing by zero.
    if (rms > 0.0f && peak > 0.0f) {
        // The smaller gain wins. For example, loudness 0.2 with rms 0.1 asks for 2.0, while peak
        // 0.5 allows 2 × 0.85 / 0.5 = 3.4; the gain is 2.0, the peak becomes 1.0, and LimitLoop
        // then holds it to 0.85.
        synth::Scale(out,
                     std::min(plan.loudness / rms, kMusicMostLimiting * kMusicPeakCeiling / peak));
        synth::LimitLoop(out, 2, kMusicPeakCeiling, 0.15f);
    }
    return out;
}

int GenerateMusic(const std::filesystem::path& gameRoot) {
    const std::filesystem::path folder = gameRoot / "Music";
    std::string error;
    if (!EnsureFolder(folder, error)) {
        std::fprintf(stderr, "gv_gen: %s\n", error.c_str());
        return 1;
    }
    // The tracks are independent: render and encode them side by side.
    const auto& plans = synth::TrackPlans();
    std::vector<std::future<bool>> jobs;
    for (const synth::TrackPlan& plan : plans) {
        const std::string path = (folder / (plan.name + ".ogg")).string();
        // path is captured by value because the loop's string ends with each iteration; plan is
        // referenced in place within plans.
        jobs.push_back(std::async(std::launch::async, [&plan, path] {
            return WriteOggBelowFullScale(path, RenderTrack(plan), 2);
        }));
    }
    int result = 0;
    // get() waits for each job in turn, so index i still matches plans[i] when a failure is
    // reported.
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].get()) {
            std::fprintf(stderr, "gv_gen: cannot write the track %s\n", plans[i].name.c_str());
            result = 1;
        }
    }
    return result;
}

} // namespace gen
