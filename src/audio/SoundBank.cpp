/*
 * Loads the game's sound effects into fixed slots and plays them. Each slot holds one group: a
 * single file, or numbered variant files, with per-variant volume, pan and music-silencer factors
 * and a ring of recently started channels. InitDevice opens the output first. LoadSamples then
 * counts variant files, hands every path to Audio->SamplesAhead and loads slot by slot, stopping
 * at the first failure. PlaySample, PlaySampleAt and PlayCombo pick a variant, start a channel,
 * record it in the ring and tell the music player to duck. SetVolume rescales every loaded group,
 * and CurrentPathText keeps the last path tried so a failure log can name it.
 */
#include "audio/SoundBank.h"

#include <cmath>
#include <cstdio>

#include "engine/ObjectLog.h"
#include "engine/Random.h"
#include "platform/os/Path.h"
#include "platform/os/TextFile.h"

namespace {

// Passed unchanged to Audio->Init in InitDevice and to every sample load.
constexpr int kOutputDevice = 1;
constexpr int kOutputRate = 44100;
constexpr uint32_t kSampleFlags = snd::kSampleOverPlays;
constexpr int kLoopOn = 1;

// For a variant slot, name is a printf format and the variant number is added to firstNumber to
// fill it.
struct SlotFile {
    const char* name;
    int firstNumber; // variant slots: the number of the first variant file; else -1
};

// Entry i describes slot i; Group(ESound) and PlayCombo index Slots by the enum's value, so this
// order has to follow that enum. Example: "Combo%d.wav" with firstNumber 2 gives Combo2.wav for
// variant 0 and Combo3.wav for variant 1.
constexpr SlotFile kSlotFiles[CSoundBank::kSlotCount] = {
    {"MouseOver.wav", -1},     {"Click.wav", -1},          {"Upgrade.wav", -1},
    {"Hint.wav", -1},          {"Select.wav", -1},         {"SelectSteel.wav", -1},
    {"Wrong.wav", -1},         {"Drop.wav", -1},           {"BonusClick.wav", -1},
    {"GemOut.wav", -1},        {"GemIn.wav", -1},          {"GemBar.wav", -1},
    {"Terminator%d.wav", 0},   {"Terminator0_s.wav", -1},  {"TerminatorSteel.wav", -1},
    {"ChainOut.wav", -1},      {"ChainOut_s.wav", -1},     {"Explode.wav", -1},
    {"Combo%d.wav", 2},        {"BonusDrop.wav", -1},      {"TNT.wav", -1},
    {"Flash.wav", -1},         {"Clock.wav", -1},          {"TimeAdd.wav", -1},
    {"Multiplier.wav", -1},    {"AdviserGet.wav", -1},     {"AdviserAct.wav", -1},
    {"Solidarity.wav", -1},    {"SolidarityRedir.wav", -1}, {"TotemEye.wav", -1},
    {"TotemGreen1.wav", -1},   {"TotemGreen2.wav", -1},    {"TotemYellow1.wav", -1},
    {"TotemYellow2.wav", -1},  {"TotemRed1.wav", -1},      {"TotemRed2.wav", -1},
    {"TotemBlue1.wav", -1},    {"TotemBlue2.wav", -1},     {"TotemBlue3.wav", -1},
    {"TotemOrange.wav", -1},   {"TotemWhite1.wav", -1},    {"TotemWhite2.wav", -1},
    {"TotemViolet.wav", -1},   {"Explode2.wav", -1},       {"ScoreFrenzy.wav", -1},
    {"BonusStar.wav", -1},     {"LifeLost.wav", -1},       {"LifeLostBack.wav", -1},
    {"EndLevel.wav", -1},      {"Warning.wav", -1},        {"NewLevel.wav", -1},
    {"Bad.wav", -1},           {"Win.wav", -1},            {"Tick.wav", -1},
    {"TickLoop.wav", -1},      {"AddLife.wav", -1},        {"GoodClick.wav", -1},
    {"Trophy.wav", -1},        {"Background.wav", -1},     {"Museum.wav", -1},
    {"Flare.wav", -1},         {"Door.wav", -1},           {"Treasure.wav", -1},
};

// Only called for variant slots. Example: slot "Terminator%d.wav" with firstNumber 0 and variant 2
// gives "Terminator2.wav"; a result longer than 63 characters is cut short by snprintf.
std::string VariantFileName(int slot, int variant) {
    const SlotFile& f = kSlotFiles[slot];
    char name[64];
    std::snprintf(name, sizeof name, f.name, f.firstNumber + variant);
    return name;
}

// ASCII-only upper-casing, so the comparison does not depend on the locale.
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

// A group whose per-variant tables agree and that has a ring to write to (the
// record is open to its holders, so the bank does not take that for granted).
bool Usable(const CSharedPtr<CSampleGroup>& group) {
    if (group.IsNull())
        return false;
    const size_t n = group->Samples.size();
    // The ring must be non-empty because NoteChannel takes the write index modulo its size.
    return n > 0 && group->VolumeFactors.size() == n && group->PanFactors.size() == n &&
           group->Silencers.size() == n && !group->Ring.empty();
}

// floor(value) as a volume 0..100 (NaN and negatives give 0).
int VolumeOf(double value) {
    // Example: 57.9 gives 57, and 150.0 is held at snd::kMaxVolume.
    const double v = std::floor(value);
    if (!(v > 0.0))
        return 0;
    return v >= snd::kMaxVolume ? snd::kMaxVolume : static_cast<int>(v);
}

} // namespace

// GroupList collects every group loaded, including those from LoadSample calls made outside
// LoadSamples, so SetVolume reaches them all.
CSoundBank::CSoundBank(CSharedPtr<snd::Audio> audio) : Audio(audio) {
    GroupList.reserve(64);
}

CSoundBank::~CSoundBank() {
    // The output is closed whenever it was opened, also when the bank went
    // silent because its samples failed to load.
    if (DeviceOpen && !Audio.IsNull())
        Audio->Free();
    DeviceOpen = false;
    for (int i = kSlotCount - 1; i >= 0; --i)
        Slots[i] = CSharedPtr<CSampleGroup>();
    MusicPlayer = CSharedPtr<CMusicPlayer>();
}

// Returns 0 when the device is open and 1 when it is not. A second call reports the earlier result
// without opening again.
int CSoundBank::InitDevice() {
    if (DeviceOpen) // already open: a second open would fail and silence the bank
        return Initialised ? 0 : 1;
    const bool ok = !Audio.IsNull() && Audio->Init(kOutputDevice, kOutputRate, 0);
    Initialised = ok ? 1 : 0;
    DeviceOpen = ok;
    // Said once here, in the system's words, and naming the silent bank's
    // and the music's later lines, which would otherwise read as broken sound
    // files.
    if (!ok) {
        const std::string why = Audio.IsNull() ? std::string() : Audio->InitError();
        LogObject("No sound device could be opened" + (why.empty() ? "" : " (" + why + ")") +
                  ": the game plays without sound, and the \"Error loading Sfx!\" and "
                  "\"Unable to create music stream\" lines below follow from it\n");
    }
    return ok ? 0 : 1;
}

// Non-finite or non-positive distances are ignored, so PlaySampleAt never divides by zero here.
void CSoundBank::SetPanDistance(float distance) {
    if (std::isfinite(distance) && distance > 0.0f)
        PanDistance = distance;
}

CSharedPtr<CSampleGroup> CSoundBank::Group(ESound slot) const {
    return Group(static_cast<int>(slot));
}

// An out-of-range slot gives a null group, which the play methods turn away through Usable.
CSharedPtr<CSampleGroup> CSoundBank::Group(int slot) const {
    if (slot < 0 || slot >= kSlotCount)
        return CSharedPtr<CSampleGroup>();
    return Slots[slot];
}

// For variant slots this is the format string, e.g. "Combo%d.wav", not a real file name.
const char* CSoundBank::SlotFileName(int slot) {
    return slot >= 0 && slot < kSlotCount ? kSlotFiles[slot].name : "";
}

// The ".wav" suffix is dropped case-insensitively, and variant slots are matched by their stem
// without a number. So "combo.WAV" finds the Combo slot, "Combo2" finds nothing, and a bare ".wav"
// is not stripped. Returns -1 when nothing matches.
int CSoundBank::SlotOfName(std::string_view name) {
    if (name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".wav"))
        name.remove_suffix(4);
    for (int i = 0; i < kSlotCount; ++i) {
        std::string_view stem = kSlotFiles[i].name;
        stem.remove_suffix(4);
        if (kSlotFiles[i].firstNumber >= 0)
            stem.remove_suffix(2); // "%d"
        if (EqualNoCase(stem, name))
            return i;
    }
    return -1;
}

// Callers have already checked Audio. The sample's default volume becomes the volume factor times
// 100; for example, 0.8 gives 80.
void CSoundBank::TuneVariant(CSampleGroup& group, int variant, const char* fileName) {
    group.Silencers[variant] = GetMusicSilencer(fileName);
    group.PanFactors[variant] = GetSoundPanFactor(fileName);
    group.VolumeFactors[variant] = GetSoundVolume(fileName);
    snd::SampleInfo info;
    if (Audio->SampleGetInfo(group.Samples[variant], &info)) {
        info.volume = VolumeOf(group.VolumeFactors[variant] * 100.0);
        Audio->SampleSetInfo(group.Samples[variant], info);
    }
}

// CurrentPathText is set before any check, so a failure log names the file even when there is no
// audio. The group joins GroupList only once its sample has loaded; otherwise a null group is
// returned.
CSharedPtr<CSampleGroup> CSoundBank::LoadSample(const char* folder, const char* fileName,
                                                int ringSize, int maxPlaybacks,
                                                uint32_t sampleFlags) {
    const char* file = fileName ? fileName : "";
    CurrentPathText = SamplePath(folder ? folder : "", file);
    if (Audio.IsNull())
        return CSharedPtr<CSampleGroup>();
    CSharedPtr<CSampleGroup> group(new CSampleGroup(1, ringSize));
    group->Samples[0] = Audio->SampleLoad(CurrentPathText, maxPlaybacks, sampleFlags);
    if (group->Samples[0] == 0)
        return CSharedPtr<CSampleGroup>();
    TuneVariant(*group, 0, file);
    GroupList.push_back(group);
    return group;
}

bool CSoundBank::FileOpens(const std::string& path) {
    FILE* f = os::Open(path, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// Counts consecutive files from variant 0 up to kMaxVariants. A gap ends the count, so
// Terminator0, Terminator1 and Terminator3 give 2. CurrentPathText is left at the first missing
// path.
int CSoundBank::VariantCount(int slot, const std::string& folder) {
    int count = 0;
    while (count < kMaxVariants) {
        CurrentPathText = SamplePath(folder, VariantFileName(slot, count));
        if (!FileOpens(CurrentPathText))
            break;
        ++count;
    }
    return count;
}

// A count of 0 is a failure: the path is set to variant 0's file so the log names what is missing.
// The slot is filled only when every variant loads; one failure discards the whole group.
int CSoundBank::LoadVariantSlot(int slot, const std::string& folder, int count) {
    if (count == 0) {
        CurrentPathText = SamplePath(folder, VariantFileName(slot, 0));
        return 0;
    }
    if (Audio.IsNull())
        return 0;
    CSharedPtr<CSampleGroup> group(new CSampleGroup(count, kRingSize));
    for (int i = 0; i < count; ++i) {
        const std::string name = VariantFileName(slot, i);
        CurrentPathText = SamplePath(folder, name);
        group->Samples[i] = Audio->SampleLoad(CurrentPathText, kMaxPlaybacks, kSampleFlags);
        if (group->Samples[i] == 0)
            return 0;
        TuneVariant(*group, i, name.c_str());
    }
    Slots[slot] = group;
    GroupList.push_back(group);
    return 1;
}

// Returns 0 when every slot loaded, 2 on the first slot that failed (logged), and 3 when giveUp
// reports true after the read-ahead. All slots are emptied first, so a failed load leaves the
// later slots null.
int CSoundBank::LoadSamples(const char* soundFolder, const std::function<bool()>& giveUp) {
    const std::string folder = soundFolder ? soundFolder : "";
    for (auto& s : Slots)
        s = CSharedPtr<CSampleGroup>();
    GroupList.clear();
    // Every slot's variants are looked for at once, as one read of a loading
    // that hands its reads aside (os::RunRead): a look each, it waited for
    // another thread a hundred times, on a loaded machine for its turn on a
    // core each time.
    int variants[kSlotCount] = {};
    os::RunRead([&] {
        for (int slot = 0; slot < kSlotCount; ++slot)
            if (kSlotFiles[slot].firstNumber >= 0)
                variants[slot] = VariantCount(slot, folder);
    });
    // The paths are listed in the same order the loading loop below uses them.
    if (!Audio.IsNull()) {
        std::vector<std::string> paths;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (kSlotFiles[slot].firstNumber < 0) {
                paths.push_back(SamplePath(folder, kSlotFiles[slot].name));
                continue;
            }
            for (int i = 0; i < variants[slot]; ++i)
                paths.push_back(SamplePath(folder, VariantFileName(slot, i)));
        }
        Audio->SamplesAhead(paths, giveUp);
        // giveUp is asked only once, after the whole read-ahead.
        if (giveUp && giveUp())
            return 3;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        bool ok;
        if (kSlotFiles[slot].firstNumber >= 0) {
            ok = LoadVariantSlot(slot, folder, variants[slot]) != 0;
        } else {
            Slots[slot] = LoadSample(folder.c_str(), kSlotFiles[slot].name, kRingSize,
                                     kMaxPlaybacks, kSampleFlags);
            ok = !Slots[slot].IsNull();
        }
        // CurrentPathText holds the last path tried, which is the file that failed.
        if (!ok) {
            LogObject("Unable to load sound ");
            LogObject(CurrentPathText);
            LogObject("\n");
            return 2;
        }
    }
    return 0;
}

// Does nothing before a successful InitDevice. Example: volume 0.5 with a factor of 0.8 gives each
// sample a volume of 40.
void CSoundBank::SetVolume(float volume) {
    if (!Initialised)
        return;
    const double m = static_cast<double>(volume) * 100.0;
    for (const CSharedPtr<CSampleGroup>& g : GroupList) {
        if (!Usable(g))
            continue;
        for (int i = 0; i < g->VariantCount(); ++i) {
            snd::SampleInfo info;
            if (Audio->SampleGetInfo(g->Samples[i], &info)) {
                info.volume = VolumeOf(g->VolumeFactors[i] * m);
                Audio->SampleSetInfo(g->Samples[i], info);
            }
        }
        // Live channels take the first variant's factor, whichever they play.
        const int live = VolumeOf(g->VolumeFactors[0] * m);
        for (uint32_t ch : g->Ring)
            if (ch != 0)
                Audio->ChannelSetAttributes(ch, snd::kKeepRate, live, snd::kKeepPan);
        // Looped channels get the same volume as the ring's channels.
        for (uint32_t ch : g->Looped)
            if (ch != 0)
                Audio->ChannelSetAttributes(ch, snd::kKeepRate, live, snd::kKeepPan);
    }
}

// A negative variant picks one at random: with n = 3 and RandomFloat() = 0.7, floor(2.1) = 2. The
// clamps keep the result within 0..n-1 whatever RandomFloat returns. A variant past the end gives
// the last one.
int CSoundBank::ChooseVariant(const CSampleGroup& group, int variant) const {
    const int n = group.VariantCount();
    if (variant < 0) {
        const int v = static_cast<int>(std::floor(static_cast<double>(n) * RandomFloat()));
        return v >= n ? n - 1 : (v < 0 ? 0 : v);
    }
    return variant >= n ? n - 1 : variant;
}

// Looping channels ignore pan and are remembered in Looped, so StopSample and SetVolume can reach
// them. Elsewhere a channel of 0 is treated as none.
uint32_t CSoundBank::StartChannel(CSampleGroup& group, int variant, int pan, int loop) {
    const uint32_t sample = group.Samples[variant];
    uint32_t channel;
    if (loop) {
        channel = Audio->SamplePlayEx(sample, 0, snd::kKeepRate, snd::kKeepVolume, snd::kKeepPan,
                                      kLoopOn);
        if (channel != 0)
            group.Looped.push_back(channel);
    } else if (pan == snd::kKeepPan) {
        channel = Audio->SamplePlay(sample);
    } else {
        channel = Audio->SamplePlayEx(sample, 0, snd::kKeepRate, snd::kKeepVolume, pan,
                                      snd::kKeepLoop);
    }
    return channel;
}

// The channel, even 0, overwrites the oldest ring entry. With a ring of 4 and RingIndex 3, it
// writes entry 3 and wraps to 0. A silencer with a positive Time asks the music player to duck.
void CSoundBank::NoteChannel(CSampleGroup& group, int variant, uint32_t channel) {
    const int size = static_cast<int>(group.Ring.size());
    if (group.RingIndex < 0 || group.RingIndex >= size)
        group.RingIndex = 0;
    group.Ring[group.RingIndex] = channel;
    group.RingIndex = (group.RingIndex + 1) % size;
    const CMusicSilencer& s = group.Silencers[variant];
    if (s.Time > 0.0f && !MusicPlayer.IsNull())
        MusicPlayer->NoteSoundPlayed(s.Time, s.Volume);
}

void CSoundBank::PlaySample(CSharedPtr<CSampleGroup> group, int variant, int loop) {
    if (!Initialised || !Usable(group))
        return;
    const int v = ChooseVariant(*group, variant);
    NoteChannel(*group, v, StartChannel(*group, v, snd::kKeepPan, loop));
}

// pan = floor(PanFactor × 99 × x / PanDistance), held within ±snd::kMaxPan, with NaN giving 0.
// Example: factor 1, x = 200 and PanDistance 400 give 49. A zero factor or a looping sound keeps
// the sample's own pan.
void CSoundBank::PlaySampleAt(CSharedPtr<CSampleGroup> group, float x, int variant, int loop) {
    if (!Initialised || !Usable(group))
        return;
    const int v = ChooseVariant(*group, variant);
    int pan = snd::kKeepPan;
    if (group->PanFactors[v] != 0.0f && !loop) {
        const double p =
            std::floor(static_cast<double>(group->PanFactors[v]) * 99.0 * x / PanDistance);
        if (std::isnan(p))
            pan = 0;
        else
            pan = p < -snd::kMaxPan ? -snd::kMaxPan
                                    : (p > snd::kMaxPan ? snd::kMaxPan : static_cast<int>(p));
    }
    NoteChannel(*group, v, StartChannel(*group, v, pan, loop));
}

// Plays the first variant, not looped; a null bank is ignored.
void PlayCue(const CSharedPtr<CSoundBank>& bank, ESound sound) {
    if (!bank.IsNull())
        bank->PlaySample(bank->Group(sound), 0, 0);
}

// Example: a chain of 2 plays variant 0 (Combo2.wav), a chain of 5 plays variant 3, and anything
// past the last variant plays the last.
void CSoundBank::PlayCombo(int chainLength) {
    const CSharedPtr<CSampleGroup>& combo = Slots[static_cast<int>(ESound::Combo)];
    if (!Initialised || !Usable(combo))
        return;
    const int n = combo->VariantCount();
    int v = chainLength < 2 ? 0 : chainLength - 2; // no overflow for very negative chains
    if (v > n - 1)
        v = n - 1;
    PlaySample(combo, v, 0);
}

// Only looped channels are stopped; one-shot sounds in the ring play out. Looped is emptied so a
// later call does not stop those channels again.
void CSoundBank::StopSample(CSharedPtr<CSampleGroup> group) {
    if (!Initialised || group.IsNull())
        return;
    for (uint32_t ch : group->Looped)
        if (ch != 0)
            Audio->ChannelStop(ch);
    group->Looped.clear();
}
