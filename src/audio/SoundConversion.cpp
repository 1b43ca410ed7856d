// The sounds named in "Ogg.lst" are decoded from their ".ogg" files into PCM
// ".wav" files, which the bank then loads. The wave files are a cache: each
// start decodes whatever is missing, cut short or decoded from another version
// of its source. Key "Converted" of section "Sound" of the options file
// records that every listed sound was decoded once; it never stands in for
// the wave files themselves.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "audio/DecodedSound.h"
#include "audio/SoundBank.h"
#include "engine/ObjectLog.h"
#include "engine/TextTokenizer.h"
#include "platform/os/Ascii.h"
#include "platform/os/Dir.h"
#include "platform/os/Ini.h"
#include "platform/os/Path.h"
#include "platform/os/SafeWrite.h"
#include "platform/os/TextFile.h"
#include "platform/os/WorkerPool.h"
#include "platform/sound/WavDecoder.h"

namespace {

constexpr size_t kMarkerBufferSize = 255;
constexpr int kListLineBuffer = 511;
constexpr uint32_t kReadBytes = 20000;
// The RIFF size field (file length - 8) must fit 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (CDecodedSound::kHeaderBytes - 8);
// A decode stream that stays active yet delivers nothing this many times in a
// row is taken as broken.
constexpr int kMaxEmptyReads = 1000;
constexpr int kMaxChannels = 255;
constexpr int kMaxRate = 1000000;

// Why a name from the list cannot be converted, or null when it is a plain file
// name: a name that reaches another folder would let the list write wave files
// anywhere on the disk.
const char* NameProblem(const std::string& name) {
    if (name.find_first_of("/\\:") != std::string::npos)
        return "is not a plain file name (no folders or drives)";
    return nullptr;
}

// Marks the first run that looked for the older builds' decoded sounds.
constexpr char kOlderDecodesKey[] = "OlderDecodesRemoved";

// Whether `path`, inside `folder`, is reached through a link (the file itself
// included): a link there may lead to files that are not the player's.
bool ThroughLink(const std::string& folder, const std::string& path) {
    std::error_code ec;
    std::filesystem::path at = folder;
    for (const auto& part : std::filesystem::path(path.substr(folder.size())).relative_path()) {
        at /= part;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec)))
            return true;
    }
    return false;
}

std::string LowerCase(std::string text) {
    for (char& c : text)
        c = os::AsciiLower(c);
    return text;
}

// One name of the list, and how its decoding went.
struct SListedSound {
    std::string name;
    int line = 0;
    const char* problem = nullptr; // why the name is never converted
    bool repeated = false;         // listed before, in any letter case
    bool stale = false;            // not found decoded whole from its source
    bool decoded = false;
    std::vector<std::string> log; // what its decoding had to say, in order
};

} // namespace

int CSoundBank::ConvertOggToWav(const char* oggPath, const char* wavPath) {
    std::vector<std::string> log;
    const bool decoded = DecodeOggToWav(oggPath ? oggPath : "", wavPath ? wavPath : "", log);
    for (const std::string& entry : log)
        LogObject(entry);
    return decoded ? 1 : 0;
}

bool CSoundBank::DecodeOggToWav(const std::string& ogg, const std::string& wav,
                                std::vector<std::string>& log) const {
    // Taken before decoding: a source replaced meanwhile is decoded again on
    // the next start. One that cannot be read decodes to nothing either.
    SSourceKey source;
    CDecodedSound::KeyOf(ogg, &source);
    const uint32_t stream = Audio.IsNull() ? 0 : Audio->StreamCreateFile(ogg, snd::kStreamDecode);
    if (stream == 0) {
        log.insert(log.end(), {"Unable to stream file ", ogg, "\n"});
        return false;
    }
    // The wave file is written safely: an existing one is always whole, and
    // a link at its name is replaced, never written through. It is a cache,
    // so the disk is not waited for: one a power cut left short, or with its
    // header zeroed, is no decode of its source for the next start
    // (IsDecodedFrom), which decodes it again; a block of its sound left
    // zeroed plays as silence.
    os::SafeWrite out(wav, os::SafeWrite::Durability::Cache);
    FILE* f = out.Open();
    if (!f) {
        log.insert(log.end(), {"Unable to create file ", wav, "\n",
                               FileFaultLine(wav, 0, os::WriteErrorText(out.Error()))});
        Audio->StreamFree(stream);
        return false;
    }

    // The first thing that went wrong, and the file it concerns.
    const char* problem = nullptr;
    const std::string* problemFile = &ogg;
    auto fail = [&](const char* message, const std::string& file) {
        if (!problem) {
            problem = message;
            problemFile = &file;
        }
    };
    snd::ChannelInfo info;
    int bits = 16;
    if (!Audio->ChannelGetInfo(stream, &info) || info.channels < 1 ||
        info.channels > kMaxChannels || info.rate < 1 || info.rate > kMaxRate) {
        fail("Unable to decode file ", ogg);
    } else {
        bits = (info.flags & snd::kInfo8Bits) ? 8 : 16;
        const std::vector<uint8_t> header =
            CDecodedSound::Header(info.channels, info.rate, bits, 0, source);
        if (!out.Write(header.data(), header.size()))
            fail("Unable to write file ", wav);
    }

    uint64_t total = 0;
    std::vector<uint8_t> buffer(kReadBytes);
    int emptyReads = 0;
    while (!problem && Audio->ChannelIsActive(stream) != snd::kStopped) {
        const int n = Audio->ChannelGetData(stream, buffer.data(), kReadBytes);
        if (n < 0 || static_cast<uint32_t>(n) > kReadBytes) {
            fail("Unable to decode file ", ogg);
        } else if (n == 0) {
            if (++emptyReads > kMaxEmptyReads)
                fail("Unable to decode file ", ogg);
        } else if (total + static_cast<uint64_t>(n) > kMaxDataBytes) {
            fail("Sound too long for a wave file ", ogg);
        } else if (!out.Write(buffer.data(), static_cast<size_t>(n))) {
            fail("Unable to write file ", wav);
        } else {
            emptyReads = 0;
            total += static_cast<uint64_t>(n);
        }
    }
    Audio->StreamFree(stream);

    if (!problem) {
        // Both sizes follow the data actually written.
        const std::vector<uint8_t> header = CDecodedSound::Header(
            info.channels, info.rate, bits, static_cast<uint32_t>(total), source);
        constexpr long riff = CDecodedSound::kRiffSizeAt;
        constexpr long data = CDecodedSound::kDataSizeAt;
        if (std::fseek(f, riff, SEEK_SET) != 0 || !out.Write(header.data() + riff, 4) ||
            std::fseek(f, data, SEEK_SET) != 0 || !out.Write(header.data() + data, 4))
            fail("Unable to write file ", wav);
    }
    if (!problem && !out.Commit())
        fail("Unable to write file ", wav);
    if (problem) {
        out.Abort();
        log.insert(log.end(), {problem, *problemFile, "\n"});
        return false;
    }
    return true;
}

std::string CSoundBank::SamplePath(const std::string& folder, const std::string& file) const {
    const size_t dot = file.rfind('.');
    const std::string name = file.substr(0, dot);
    auto listed = [&name](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (listed(SourceNames))
        return SourceFolder + name + ".ogg";
    return (listed(DecodedNames) ? DecodedFolder : folder) + file;
}

int CSoundBank::ConvertOggList(const char* optionsIniPath, std::string soundFolder,
                               std::string decodedFolder,
                               const std::function<bool()>& stopAsked) {
    const std::string options = optionsIniPath ? optionsIniPath : "";
    const std::string marker =
        os::GetProfileString("Sound", "Converted", "0", options, kMarkerBufferSize);
    const bool marked = std::atoi(marker.c_str()) == 1;
    DecodedFolder = decodedFolder.empty() ? soundFolder : decodedFolder;
    DecodedNames.clear();
    SourceFolder = soundFolder;
    SourceNames.clear();

    // Told once, before the first sound that needs decoding; a run not yet
    // marked says so from the start.
    bool told = false;
    auto tell = [&] {
        if (!told)
            LogObject("Firs time sound convertion...\n");
        told = true;
    };
    if (!marked)
        tell();
    FILE* list = os::Open(soundFolder + "Ogg.lst", "rt");
    if (!list) {
        // A marked run without its list has nothing to check against.
        if (marked)
            return 1;
        LogObject("Unable to open file Ogg.lst");
        LogObject("\n");
        LogObject(soundFolder + "Ogg.lst: the file cannot be opened\n");
        return 0;
    }
    // The list is read whole first: its sounds are decoded side by side, and
    // what each has to say is logged afterwards in the list's order.
    std::vector<SListedSound> sounds;
    std::set<std::string> seen;
    char line[kListLineBuffer];
    int lineNumber = 0;
    bool lineEnded = true; // a line longer than the buffer comes in pieces
    while (os::ReadLine(line, kListLineBuffer, list)) {
        std::string name = line;
        if (lineEnded)
            ++lineNumber;
        lineEnded = !name.empty() && name.back() == '\n';
        CutNewline(name);
        if (name.empty())
            continue;
        SListedSound& sound = sounds.emplace_back();
        sound.line = lineNumber;
        sound.problem = NameProblem(name);
        sound.repeated = !seen.insert(LowerCase(name)).second;
        sound.name = std::move(name);
    }
    std::fclose(list);

    // The folder is made when the first sound needs it.
    bool folderTried = false;
    bool folderMade = true; // the sound folder itself, or the decoded folder once made
    auto makeFolder = [&] {
        if (!folderTried && !decodedFolder.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(decodedFolder, ec);
            folderMade = std::filesystem::is_directory(decodedFolder, ec);
        }
        folderTried = true;
    };
    auto decode = [&](SListedSound& sound) {
        sound.decoded =
            folderMade && DecodeOggToWav(soundFolder + sound.name + ".ogg",
                                         DecodedFolder + sound.name + ".wav", sound.log);
    };
    // A sound decoded whole from this very source stays as it is. The check is
    // cheap, and done here it keeps every later start off the worker pool.
    auto checkStale = [&](SListedSound& sound) {
        SSourceKey source;
        sound.stale = !CDecodedSound::KeyOf(soundFolder + sound.name + ".ogg", &source) ||
                      !CDecodedSound::IsDecodedFrom(DecodedFolder + sound.name + ".wav", source);
    };
    // A name listed again is left for its turn below, once the first has been
    // decoded, so that two threads never write one file.
    // The checks are one read of a loading that hands its reads aside
    // (os::RunRead), not two a sound each waiting for another thread.
    std::vector<SListedSound*> stale;
    os::RunRead([&] {
        for (SListedSound& sound : sounds) {
            if (sound.problem || sound.repeated)
                continue;
            checkStale(sound);
            if (sound.stale)
                stale.push_back(&sound);
        }
    });
    if (!stale.empty()) {
        makeFolder();
        // Names alike in their first eight letters share a safe write's
        // temporary file, so those are decoded one after another.
        std::vector<std::vector<SListedSound*>> batches;
        std::map<std::string, size_t> batchOfTemp;
        for (SListedSound* sound : stale) {
            const std::string temp = LowerCase(os::TemporaryPathFor(sound->name + ".wav"));
            const auto [at, added] = batchOfTemp.emplace(temp, batches.size());
            if (added)
                batches.emplace_back();
            batches[at->second].push_back(sound);
        }
        std::atomic<bool> stopped{false};
        auto decodeBatch = [&](size_t i) {
            for (SListedSound* sound : batches[i]) {
                if (stopped || (stopAsked && stopAsked())) {
                    stopped = true;
                    return;
                }
                decode(*sound);
            }
        };
        if (!Audio.IsNull() && Audio->DecodesSideBySide())
            os::WorkerPool::Shared().ParallelFor(batches.size(), decodeBatch);
        else
            for (size_t i = 0; i < batches.size(); ++i)
                decodeBatch(i);
        if (stopped)
            return 0;
    }

    bool allConverted = true;
    bool folderTold = false;
    for (SListedSound& sound : sounds) {
        if (sound.problem) {
            // Never convertible, so it does not hold back the marker.
            tell();
            LogObject("Fist time sound convertion error!\n");
            LogObject(soundFolder + "Ogg.lst:" + std::to_string(sound.line) + ": " +
                      QuoteToken(sound.name) + " " + sound.problem + "\n");
            continue;
        }
        DecodedNames.push_back(sound.name);
        if (sound.repeated)
            checkStale(sound);
        if (sound.repeated && sound.stale) {
            makeFolder();
            decode(sound);
        }
        if (!sound.stale)
            continue;
        tell();
        if (!folderMade && !folderTold)
            LogObject("Unable to create folder " + decodedFolder +
                      ": the sounds are decoded in memory\n");
        folderTold = true;
        for (const std::string& entry : sound.log)
            LogObject(entry);
        if (!sound.decoded) {
            // Played all the same, decoded in memory from the source at load.
            SourceNames.push_back(sound.name);
            if (folderMade)
                LogObject("Fist time sound convertion error!\n");
            allConverted = false;
        }
    }
    if (told)
        LogObject("Done\n");
    if (!decodedFolder.empty())
        RemoveOlderDecodes(options, soundFolder);
    // Marked only when every sound is there, so a failed one is tried again on
    // the next start instead of silencing the game for good.
    if (!allConverted)
        return 0;
    if (!marked)
        os::WriteProfileString("Sound", "Converted", "1", options);
    return 1;
}

void CSoundBank::RemoveOlderDecodes(const std::string& options, const std::string& soundFolder) {
    const std::string& user = os::UserFolder();
    if (user.empty() || user == os::DataFolder() ||
        std::atoi(os::GetProfileString("Sound", kOlderDecodesKey, "0", options, kMarkerBufferSize)
                      .c_str()) == 1)
        return;
    bool removedAll = true;
    std::string folder;
    for (const std::string& name : DecodedNames) {
        const std::string path = os::ResolveWriteTarget(soundFolder + name + ".wav");
        // Only the player's own folder: never the sound folder of the game's
        // data, nor one named by an absolute path, nor one a link leads to.
        if (path.compare(0, user.size() + 1, user + "/") != 0 || ThroughLink(user, path) ||
            !CDecodedSound::IsOlderDecode(path))
            continue;
        std::error_code ec;
        if (!std::filesystem::remove(path, ec)) {
            removedAll = false;
            LogObject("Unable to remove file " + path + "\n");
        }
        folder = std::filesystem::path(path).parent_path().string();
    }
    // The folder goes too when nothing else is left in it.
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_empty(folder, ec))
        std::filesystem::remove(folder, ec);
    if (removedAll)
        os::WriteProfileString("Sound", kOlderDecodesKey, "1", options);
}
