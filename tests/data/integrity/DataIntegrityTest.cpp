// The assembled game folder loads through the game's own readers: texts, fonts,
// caps art and animation, every level, the configuration files, every picture
// a built part of the game names, and every sound and music track, with not a
// single fault line in the object log.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameFolder.h"
#include "app/GameTextures.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundsManager.h"
#include "bonuses/BonusManager.h"
#include "bonuses/BonusParametres.h"
#include "effects/QuestFieldLayout.h"
#include "engine/BitmapFont.h"
#include "engine/FontList.h"
#include "engine/IndexBuffer.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteLayer.h"
#include "engine/StringTable.h"
#include "engine/TextTokenizer.h"
#include "engine/Texture.h"
#include "engine/VertexBuffer.h"
#include "engine/VideoSettings.h"
#include "platform/os/Path.h"
#include "platform/sound/Decoder.h"
#include "platform/sound/SdlAudio.h"
#include "playfield/CapsManager.h"
#include "playfield/CapsTextures.h"
#include "playfield/LevelDesc.h"
#include "support/BackdropShown.h"
#include "support/CapturedLog.h"

namespace {

namespace fs = std::filesystem;
using integrity::GameFolderTest;
using integrity::GameRoot;

// Number of quest level files, read as l1.lvl through l41.lvl by EveryLevelFileReads alongside
// Totem.lvl.
constexpr int kQuestLevels = 41;

// The game object's own pictures (its lists, plus the loading picture).
std::vector<NamedTexture> GamePictures() {
    // The main list is taken whole, duplicates and all; only the dune list is filtered against it.
    std::vector<NamedTexture> all(std::begin(kGameTextures), std::end(kGameTextures));
    // A dune entry is added only if no entry already in `all` has the same file name, so a repeat
    // inside kDuneTextures is dropped too, since `all` grows as entries are added.
    for (const NamedTexture& t : kDuneTextures)
        if (std::none_of(all.begin(), all.end(),
                         [&](const NamedTexture& a) { return std::string(a.file) == t.file; }))
            all.push_back(t);
    // The loading picture is appended last without the name check.
    all.push_back({"Loading", "Loading.jpg"});
    return all;
}

// Goes through os::Open rather than fopen, so the path is resolved the way the game resolves it;
// the handle is closed at once and only its success is reported.
bool Opens(const std::string& gamePath) {
    FILE* f = os::Open(gamePath, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

std::string ReadText(const fs::path& path) {
    // Binary mode keeps the bytes as they are; a file that cannot be opened yields an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game's picture lookup: the file as named, else the same name with
// another picture extension; with an "_alpha." companion the alpha comes
// from it. `found` gets the path that was used.
CSharedPtr<CTexture> LoadGamePicture(CRenderDevice& device, const std::string& folder,
                                     const std::string& file, const std::string& name,
                                     std::string* found) {
    std::string path = folder + file;
    if (!Opens(path)) {
        // With no dot, rfind gives npos and substr keeps the whole name, so every extension is
        // appended to it. For "Flare.jpg" the base is "Flare".
        const std::string base = file.substr(0, file.rfind('.'));
        // The first extension that opens wins; if none does, `path` stays the name as given, so
        // the load below still runs and its failure is reported under that name.
        for (const char* ext : kPictureExtensions) {
            if (Opens(folder + base + ext)) {
                path = folder + base + ext;
                break;
            }
        }
    }
    *found = path;
    // A separate alpha picture beside the chosen file switches to the loader that merges it in;
    // otherwise the file is loaded on its own.
    if (Opens(CTexture::CompanionPath(path)))
        return device.LoadTextureWithAlpha(path, name, false, 0, gpu::Pool::Managed);
    return device.LoadTexture(path, name, 0, 0, gpu::Pool::Managed, gpu::Fmt::Unknown);
}

// Every string literal of the code that is a picture file name ("Flare.jpg").
std::vector<std::string> PictureLiterals(const std::string& code) {
    std::vector<std::string> out;
    // Scans the raw text pairing each quote with the next one; the search after a pair restarts
    // past its closing quote, so the code between two literals is never taken as one.
    for (size_t open = code.find('"'); open != std::string::npos;) {
        const size_t close = code.find('"', open + 1);
        // An unmatched opening quote ends the scan.
        if (close == std::string::npos)
            break;
        const std::string text = code.substr(open + 1, close - open - 1);
        const size_t dot = text.rfind('.');
        // Requires at least one character before the last dot, and only letters, digits or
        // underscores there, so "Flare.jpg" counts but a literal with a folder such as
        // "Data\\Gfx\\Icon.png" or a bare ".jpg" does not.
        bool name = dot != std::string::npos && dot > 0;
        for (size_t i = 0; name && i < dot; ++i)
            name = std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_';
        if (name) {
            // The extension keeps its dot (".jpg") because kPictureExtensions entries are compared
            // whole against it.
            const std::string ext = text.substr(dot);
            for (const char* e : kPictureExtensions)
                if (ext == e)
                    out.push_back(text);
        }
        open = code.find('"', close + 1);
    }
    return out;
}

// A whole sound file decoded.
struct Decoded {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
    // Stays 0 for a file of pure silence; the tests compare it against a floor.
    int peak = 0;            // largest magnitude, 16-bit scale
    // Starting value of the running hash; each decoded byte is xored in and the result multiplied,
    // so the hash depends only on the decoded sample bytes and their order.
    uint64_t hash = 1469598103934665603ull;  // of the samples, to tell files apart

    // Guards against division by zero when no rate was read.
    double Seconds() const { return rate > 0 ? static_cast<double>(frames) / rate : 0.0; }
};

Decoded Decode(const std::string& gamePath) {
    Decoded d;
    // Resolved first because the decoder takes a real filesystem path, not a game path.
    std::unique_ptr<snd::Decoder> decoder = snd::Decoder::Open(os::ResolveReadPath(gamePath));
    // A file that does not open returns with ok false and every count zero.
    if (!decoder)
        return d;
    d.rate = decoder->Rate();
    d.channels = decoder->Channels();
    const int bits = decoder->BitsPerSample();
    // Data is pulled in 64 KiB pieces until the decoder reports it is no longer active.
    std::vector<uint8_t> buffer(1 << 16);
    int64_t bytes = 0;
    while (decoder->Active()) {
        const int n = decoder->GetData(buffer.data(), static_cast<uint32_t>(buffer.size()));
        // A decoding error returns early with ok still false, although rate and channels are
        // already filled in.
        if (n < 0)
            return d;
        for (int i = 0; i < n; ++i)
            d.hash = (d.hash ^ buffer[static_cast<size_t>(i)]) * 1099511628211ull;
        if (bits == 16) {
            for (int i = 0; i + 1 < n; i += 2) {
                // Samples are read little-endian: low byte first, high byte shifted up by eight.
                const int16_t s = static_cast<int16_t>(buffer[static_cast<size_t>(i)] |
                                                       buffer[static_cast<size_t>(i) + 1] << 8);
                d.peak = std::max(d.peak, std::abs(static_cast<int>(s)));
            }
        } else {
            for (int i = 0; i < n; ++i)
                d.peak = std::max(d.peak, std::abs(buffer[static_cast<size_t>(i)] - 128) * 256);
        }
        bytes += n;
    }
    // Total bytes over bytes per frame gives frames per channel set; a decoder reporting zero
    // frame bytes gives 0 frames rather than dividing by zero.
    d.frames = decoder->FrameBytes() > 0 ? bytes / decoder->FrameBytes() : 0;
    d.ok = true;
    return d;
}

// The names of a font list, read the way the game reads them: an empty line
// ends the list.
std::vector<std::string> ListedFonts(const std::string& listPath) {
    std::vector<std::string> names;
    std::ifstream in(os::ResolveReadPath(listPath));
    for (std::string line; std::getline(in, line);) {
        CutNewline(line);
        // Drops a trailing carriage return so lists saved with Windows line ends read the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blanks are skipped on both sides of the quotes, so `  "Big"  ` gives "Big".
        line = SkipBlanks(StripQuotes(SkipBlanks(line)));
        // An empty line stops the read, so names after it are not counted, matching what
        // LoadAdditionalFonts is compared against.
        if (line.empty())
            break;
        names.push_back(line);
    }
    return names;
}

void ExpectGlyphsInsideTheirTexture(const CBitmapFont& font, const std::string& name) {
    int drawn = 0;
    // Every one of the 256 byte codes is looked at; a glyph of no width is taken as not drawn and
    // not checked.
    for (int c = 0; c < 256; ++c) {
        const CFontGlyph& g = font.Glyphs[c];
        if (g.Width <= 0.0f)
            continue;
        ++drawn;
        // The UV box must lie in 0..1 on both axes and be non-empty, with left before right and
        // top before bottom.
        EXPECT_TRUE(g.ULeft >= 0.0f && g.URight <= 1.0f && g.ULeft < g.URight &&
                    g.VTop >= 0.0f && g.VBottom <= 1.0f && g.VTop < g.VBottom)
            << name << " glyph " << c << " lies outside its texture";
    }
    // Allows one fewer than the 95 printable ASCII characters to have width.
    EXPECT_GE(drawn, 95 - 1) << name << " draws fewer characters than printable ASCII";
    EXPECT_GT(font.SpaceAdvance, 0.0f) << name;
}

// ---------------------------------------------------------------------------

TEST_F(GameFolderTest, TextsFontsAndSettingsLoad) {
    EXPECT_TRUE(Opens(Game("appname.txt")));
    // npos here means the file is empty or holds only blanks and line ends.
    EXPECT_NE(ReadText(GameRoot() + "appname.txt").find_first_not_of(" \t\r\n"), std::string::npos)
        << "appname.txt holds no title";

    // The string table needs both the text file and its ID file; 1 is success.
    ASSERT_EQ(LoadStringTable(Game(Paths.TxtPath + "Strings.txt"), Game(Paths.DataPath + "TextID.dat")), 1);
    // Each listed text ID must give a non-empty string once the table is loaded.
    for (int id : {13, 17, 18, 20, 21, 22, 23, 24, 30})
        EXPECT_NE(GetString(id), "") << "text ID " << id;

    const std::string fonts = Game(Paths.FontsPath);
    CSharedPtr<CTexture> mainTexture = LoadFontTexture(*Device, fonts + "Font.tga", "___Font_Font");
    ASSERT_FALSE(mainTexture.IsNull()) << "Font.tga";
    CSharedPtr<CBitmapFont> main(new CBitmapFont(mainTexture));
    ASSERT_EQ(main->LoadDescription(fonts + "Font.uxd"), 1);
    ExpectGlyphsInsideTheirTexture(*main, "Font");

    const std::vector<std::string> listed = ListedFonts(fonts + "AdditionalFonts.lst");
    EXPECT_FALSE(listed.empty()) << "AdditionalFonts.lst names no font";
    std::vector<CSharedPtr<CBitmapFont>> more;
    // The loader's count must equal the names read above, so a list entry that fails to load shows
    // up as a mismatch.
    EXPECT_EQ(LoadAdditionalFonts(*Device, fonts, fonts + "AdditionalFonts.lst", more),
              static_cast<int>(listed.size()));
    for (size_t i = 0; i < more.size() && i < listed.size(); ++i) {
        EXPECT_FALSE(more[i]->Texture.IsNull()) << listed[i];
        ExpectGlyphsInsideTheirTexture(*more[i], listed[i]);
    }

    // No options file ships; whatever stands there must still give a usable mode.
    CVideoSettings video(Game(Paths.ConfigPath + "Options.ini"));
    // Only non-negative sizes are required, whether the file is absent or holds anything at all.
    video.Load();
    EXPECT_GE(video.Get().width, 0);
    EXPECT_GE(video.Get().height, 0);
}

TEST_F(GameFolderTest, CapsTexturesAndAnimationLoad) {
    CSharedPtr<CCapsManager> caps(new CCapsManager(Device, Vertices, Indices));
    ASSERT_EQ(caps->LoadTextures(Gfx()), 1);
    ASSERT_EQ(caps->LoadCapsAnimation(Game(Paths.DataPath)), 1);
    // The animation file must give exactly one entry per record the game knows.
    ASSERT_EQ(caps->GetAnimations().size(), static_cast<size_t>(CCapAnimation::kRecordCount));
    for (size_t r = 0; r < caps->GetAnimations().size(); ++r) {
        const CCapAnimation& a = caps->GetAnimations()[r];
        EXPECT_FALSE(a.Frames.empty()) << "record " << r;
        EXPECT_FALSE(a.Track.empty()) << "record " << r;
        // Every frame of every record must lie inside the atlas, with the same box rules as font
        // glyphs.
        for (const CCapFrame& f : a.Frames)
            EXPECT_TRUE(f.Left >= 0.0f && f.Right <= 1.0f && f.Left < f.Right && f.Top >= 0.0f &&
                        f.Bottom <= 1.0f && f.Top < f.Bottom)
                << "record " << r << " has a frame outside its atlas";
    }
    for (int i = 0; i < caps::kTextureCount; ++i)
        EXPECT_FALSE(caps->GetCapsTexture(i).IsNull()) << caps::kTextureFiles[i];
    EXPECT_FALSE(caps->GetCursorLightTexture().IsNull());
    EXPECT_FALSE(caps->GetChainTexture().IsNull());
    EXPECT_FALSE(caps->GetChainAlphaTexture().IsNull());
    // The memory group is made again from its files when a memory level starts.
    EXPECT_EQ(caps->SetTextureMode(caps::kModeMemory), 1);
    EXPECT_EQ(caps->SetTextureMode(caps::kModeNormal), 1);
}

TEST_F(GameFolderTest, EveryLevelFileReads) {
    std::vector<std::string> files;
    for (int level = 1; level <= kQuestLevels; ++level)
        files.push_back("l" + std::to_string(level) + ".lvl");
    files.push_back("Totem.lvl");
    for (const std::string& file : files) {
        CLevelDesc desc;
        // A return of 0 means the file did not read; a read file must also pass IsUsable.
        EXPECT_NE(LoadLevelFile(desc, Game(Paths.LevelsPath + file)), 0) << file;
        EXPECT_TRUE(desc.IsUsable()) << file;
    }
}

TEST_F(GameFolderTest, ConfigurationFilesRead) {
    const std::string config = Game(Paths.ConfigPath);
    for (const char* file : {"Skin.cfg", "Gems.cfg", "Bonus.cfg"})
        EXPECT_TRUE(Opens(config + file)) << file << " is missing";

    CQuestFieldLayout layout;
    // The return value is not checked here; the assertions that follow check what was read.
    layout.Load(config + "Skin.cfg");
    // The board frame draws from two pictures: 0 the frame, 1 the tiles.
    ASSERT_FALSE(layout.FrameRects.empty());
    // Each frame piece must name picture 0 or 1, the only two the frame draws from.
    for (size_t i = 0; i < layout.FrameTextures.size(); ++i)
        EXPECT_TRUE(layout.FrameTextures[i] == 0 || layout.FrameTextures[i] == 1)
            << "frame piece " << i << " names picture " << layout.FrameTextures[i];
    for (size_t i = 0; i < layout.FrameUVs.size(); ++i) {
        const CFrameTexCoord& uv = layout.FrameUVs[i];
        EXPECT_TRUE(uv.U >= 0.0f && uv.U <= 1.0f && uv.V >= 0.0f && uv.V <= 1.0f)
            << "frame piece " << i / 4 << " reaches outside its picture";
    }
    CBonusConfigs bonusConfigs;
    // Both files together must load; 1 is success.
    EXPECT_EQ(bonusConfigs.Load(config + "Gems.cfg", config + "Bonus.cfg"), 1);
}

// Every picture the built parts name: the game object's own list and its
// splash, loading and stage pictures, the bonus manager's set.
TEST_F(GameFolderTest, EveryPictureTheGameNamesLoads) {
    const std::string gfx = Gfx();
    // Loaded textures are held until the test ends rather than released one by one.
    std::vector<CSharedPtr<CTexture>> keep;
    for (const NamedTexture& p : GamePictures()) {
        std::string path;
        CSharedPtr<CTexture> t = LoadGamePicture(*Device, gfx, p.file, p.name, &path);
        EXPECT_FALSE(t.IsNull()) << p.file << " (" << p.name << ") does not load";
        if (t.IsNull())
            continue;
        EXPECT_GT(t->GetWidth(), 0u);
        // A picture found under another extension passes but is reported with the name it was
        // found under.
        if (path != gfx + p.file)
            std::printf("note: %s comes as %s\n", p.file, path.substr(gfx.size()).c_str());
        keep.push_back(t);
    }
    // The window's icon is decoded on its own, not kept as a texture; it must be
    // there and whole all the same.
    EXPECT_FALSE(Device->LoadTexture(Game("Data\\Gfx\\Icon.png"), "Icon.png", 1, 0,
                                     gpu::Pool::Managed, gpu::Fmt::Unknown)
                     .IsNull())
        << "Data\\Gfx\\Icon.png";
    // splash1.jpg and splash2.jpg are read from fsdata rather than the graphics folder.
    for (int i = 1; i <= 2; ++i) {
        const std::string file = "splash" + std::to_string(i) + ".jpg";
        EXPECT_FALSE(Device->LoadTexture(Game("fsdata\\" + file), file, 1, 0, gpu::Pool::Managed,
                                         gpu::Fmt::Unknown)
                         .IsNull())
            << "fsdata\\" << file;
    }
    CSharedPtr<CSpriteLayer> layer(new CSpriteLayer(Device, Vertices, Indices));
    {
        // Every backdrop, made current in turn, finds all of its pictures.
        testsupport::CapturedLog log;
        // The log is captured for this scope only, so an "Error" line from any backdrop fails the
        // test with the whole log shown.
        CBackgroundsManager backdrops;
        backdrops.AttachDevice(Device, Vertices, Indices);
        backdrops.AttachShared(layer, {}, {}, {}, {}, {}, {}, {}, {}, layer);
        backdrops.LoadParams(Game("Data\\Config\\Background.cfg").c_str());
        backdrops.Init(gfx);
        // Walks every id from kMuseum through kMainMenu inclusive, making each backdrop current so
        // its pictures load.
        for (int id = CBackgroundsManager::kMuseum; id <= CBackgroundsManager::kMainMenu; ++id)
            testsupport::ShowBackdrop(backdrops, *Device, id);
        EXPECT_EQ(log.Text().find("Error"), std::string::npos) << log.Text();
    }
    const CBonusConfigs bonusConfigs;
    const CBoardGrid grid;
    // Built from default configs and an empty grid, since only the manager's texture loading is
    // tested.
    CBonusManager bonuses(CBonusContext{bonusConfigs.Gems, bonusConfigs.Bonus, grid});
    EXPECT_EQ(bonuses.LoadTextures(*Device, gfx), 1);
}

// The list above misses nothing the game object names by file.
TEST_F(GameFolderTest, ThePictureListFollowsTheGameObject) {
    // GV_SOURCE_DIR points this test at the source tree; without src/app it skips instead of
    // failing.
    const fs::path app = fs::path(GV_SOURCE_DIR) / "src" / "app";
    if (!fs::is_directory(app))
        GTEST_SKIP() << "no game object yet";
    // The main font's picture is loaded with the texts and fonts above, the
    // window's icon beside the splash pictures.
    std::set<std::string> listed = {"Font.tga", "Icon.png"};
    for (const NamedTexture& p : GamePictures())
        listed.insert(p.file);
    // Only .cpp files directly in src/app are scanned, not subfolders.
    for (const auto& entry : fs::directory_iterator(app)) {
        if (entry.path().extension() != ".cpp")
            continue;
        // Each picture name found in a literal must be in GamePictures or be one of the two files
        // loaded elsewhere.
        for (const std::string& file : PictureLiterals(ReadText(entry.path())))
            EXPECT_TRUE(listed.count(file))
                << entry.path().filename() << " names " << file << ", which this test does not load";
    }
}

// The first start turns the compressed sounds into wave files beside them;
// here that runs on a copy, then the bank loads all 63 slots on the mixer and
// every file decodes to a real, distinct sound.
TEST_F(GameFolderTest, EverySoundConvertsLoadsAndDecodes) {
    // The sounds are copied so the conversion writes its wave files into scratch space, never into
    // the game folder.
    const fs::path sfx = fs::path(Scratch.Path("Sfx"));
    std::error_code ec;
    // The error_code overload reports failure in `ec` instead of throwing.
    fs::copy(os::ResolveReadPath(Game(Paths.SfxPath)), sfx, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::string folder = sfx.string() + "/";
    const std::string options = Scratch.Path("Options.ini");

    CSharedPtr<snd::SdlAudio> audio(new snd::SdlAudio);
    {
        CSharedPtr<CSoundBank> bank(new CSoundBank(audio));
        // 0 means the mixer opened; a machine with no audio output fails here.
        ASSERT_EQ(bank->InitDevice(), 0) << "no audio output (SDL_AUDIODRIVER=dummy?)";
        EXPECT_EQ(bank->ConvertOggList(options.c_str(), folder), 1);
        EXPECT_EQ(bank->LoadVolumeConfig((folder + "Vol.cfg").c_str()), 1);
        // 0 is success; CurrentPath names the file that was being loaded when it stopped.
        ASSERT_EQ(bank->LoadSamples(folder.c_str()), 0) << bank->CurrentPath();
        // These two sounds are groups of eight files each rather than one.
        EXPECT_EQ(bank->Group(ESound::Terminator)->VariantCount(), 8);
        EXPECT_EQ(bank->Group(ESound::Combo)->VariantCount(), 8);
    }

    // Every sound Vol.cfg tunes is one the folder has.
    CTextTokenizer tokens;
    ASSERT_EQ(tokens.Open(folder + "Vol.cfg"), 0);
    for (std::string token; tokens.NextToken(token);) {
        // Quoted tokens are file names; each must open in the converted folder.
        if (token.front() == '"') {
            EXPECT_TRUE(Opens(folder + StripQuotes(token)))
                << "Vol.cfg line " << tokens.LineNumber() << " tunes the missing " << token;
        }
    }

    // Maps each hash to the first file that gave it, to report which file another one duplicates.
    std::map<uint64_t, std::string> seen;
    int decoded = 0;
    double seconds = 0.0;
    for (const auto& entry : fs::directory_iterator(sfx)) {
        if (entry.path().extension() != ".wav")
            continue;
        const std::string name = entry.path().filename().string();
        const Decoded d = Decode(entry.path().string());
        ++decoded;
        EXPECT_TRUE(d.ok) << name << " does not decode";
        EXPECT_TRUE(d.channels == 1 || d.channels == 2) << name;
        EXPECT_GT(d.frames, 0) << name;
        // 328 on the 16-bit scale is about one percent of full volume.
        EXPECT_GT(d.peak, 328) << name << " is silent";
        seconds += d.Seconds();
        // emplace leaves an existing entry in place, so `fresh` is false on a repeat and `it`
        // points at the earlier file.
        const auto [it, fresh] = seen.emplace(d.hash, name);
        EXPECT_TRUE(fresh) << name << " sounds exactly like " << it->second;
    }
    // Two of the slots are the groups of eight, so with 63 slots at least 61 + 16 = 77 wave files
    // are expected.
    EXPECT_GE(decoded, CSoundBank::kSlotCount - 2 + 8 + 8);
    std::printf("sounds: %d files, %.1f s in all\n", decoded, seconds);
}

TEST_F(GameFolderTest, EveryMusicTrackPlaysAndDecodes) {
    CSharedPtr<snd::SdlAudio> audio(new snd::SdlAudio);
    ASSERT_TRUE(audio->Init(1, 44100, 0)) << "no audio output (SDL_AUDIODRIVER=dummy?)";
    CMusicPlayer music(audio, Game(Paths.MusicPath).c_str());
    std::vector<std::string> tracks;
    // Three gameplay tracks plus one each for main menu, storyline and bonus level: six tracks are
    // decoded.
    for (int n = 1; n <= 3; ++n)
        tracks.push_back(music.TrackPath(kMusicGameplay, n));
    for (int state : {kMusicMainMenu, kMusicStoryline, kMusicBonusLevel})
        tracks.push_back(music.TrackPath(state));
    // Only the main menu track is played, and stopped again before decoding.
    music.Start(kMusicMainMenu);
    EXPECT_EQ(music.IsPlaying(), 1);
    music.Stop();
    for (const std::string& track : tracks) {
        // MapPath turns the game path into a real one so the file name can be shown.
        const std::string name = fs::path(os::MapPath(track)).filename().string();
        const Decoded d = Decode(track);
        EXPECT_TRUE(d.ok) << name << " does not decode";
        // One to three minutes of music, not a jingle and not silence.
        EXPECT_GE(d.Seconds(), 60.0) << name;
        EXPECT_LE(d.Seconds(), 180.0) << name;
        // 1600 on the 16-bit scale is about five percent of full volume.
        EXPECT_GT(d.peak, 1600) << name << " is (nearly) silent";
        std::printf("music: %s %.1f s, %d Hz, %d channels\n", name.c_str(), d.Seconds(), d.rate,
                    d.channels);
    }
    // The output opened for this test is released once every track has been decoded.
    audio->Free();
}

} // namespace
