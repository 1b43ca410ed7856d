// The menus played by clicking their controls at window pixels, the message
// box's answers by purpose, and the map, pages and overlays of the stages.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "app/GamePlayerData.h"
#include "app/GameShop.h"
#include "app/GameVideo.h"
#include "app/flow/FlowHarness.h"
#include "audio/MusicPlayer.h"
#include "backgrounds/BackgroundsManager.h"
#include "engine/RenderDevice.h"
#include "engine/Renderer.h"
#include "engine/SpriteQuad.h"
#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "engine/TextSprite.h"
#include "engine/Texture.h"
#include "platform/gpu/FrameProbe.h"
#include "platform/os/Guid.h"
#include "platform/os/Ini.h"
#include "platform/os/Window.h"
#include "playerdata/GameOptions.h"
#include "playerdata/ProfileList.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/ScoreTable.h"
#include "screens/ScreensManager.h"
#include "support/DiskWaits.h"
#include "support/PoolHeld.h"
#include "ui/UxButton.h"
#include "ui/UxScroller.h"
#include "ui/UxStatic.h"

using namespace flowtest;

namespace {

namespace fs = std::filesystem;

#define START_MENUS(h)                                                                             \
    do {                                                                                           \
        if (!(h).Skip().empty())                                                                   \
            GTEST_SKIP() << (h).Skip();                                                            \
        ASSERT_EQ((h).Failure(), "") << (h).Log();                                                 \
    } while (0)

// The text a static shows, as it was given: the soft breaks of the wrap are
// blanks again, and a text of blanks only is empty.
std::string Text(const CUxWindow* w) {
    const auto* s = dynamic_cast<const CUxStatic*>(w);
    std::string text =
        s != nullptr && s->MainText() != nullptr ? s->MainText()->GetText() : std::string();
    for (char& c : text)
        c = c == '\v' ? ' ' : c;
    return text.find_first_not_of(' ') == std::string::npos ? std::string() : text;
}

bool Shown(const CUxWindow* w) {
    return w != nullptr && w->Visible != 0;
}

int32_t Checked(const CUxWindow* w) {
    const auto* c = dynamic_cast<const CUxCheckbox*>(w);
    return c != nullptr ? c->Checked : -1;
}

// The same through a shared handle (a form, or a control of its tree).
std::string Text(const CSharedPtr<CUxWindow>& w) {
    return Text(w.Get());
}

bool Shown(const CSharedPtr<CUxWindow>& w) {
    return Shown(w.Get());
}

int32_t Checked(const CSharedPtr<CUxWindow>& w) {
    return Checked(w.Get());
}

// The player list as a player reads it, its six rows found by the ids the
// form gives them: from the top, the new-player row when the list is
// scrolled up to it, then the players in their order from the one the game
// scrolled to, with no gap or repeat, the rows past the last player empty;
// the chosen player's row alone is checked, and its mark is seen (the row
// looks unlike every other player's).
void ExpectPlayerList(FlowHarness& h, const std::vector<std::string>& players,
                      const std::string& chosen, int32_t top, const std::string& when) {
    const CScreensManager& s = *h.Game().Screens;
    EXPECT_EQ(s.ProfileTop(), top) << when;
    h.Frames(10);
    const FlowHarness::Picture shown = h.Drawn();
    const auto look = [&](const CUxWindow& row) {
        const FlowHarness::Colour c = h.MeanColour(shown, row.Position.X, row.Position.Y,
                                                   row.Width - 8.0f, row.Height - 8.0f);
        return c.r + c.g + c.b;
    };
    double marked = -1.0;
    std::vector<double> others;
    for (int32_t k = 0; k < CScreensManager::kProfileRows; ++k) {
        const CSharedPtr<CUxWindow> row = s.Form(CScreensManager::kProfiles)->FindChild(185 + k);
        ASSERT_FALSE(row.IsNull()) << when << ": row " << k;
        const int32_t e = top + k;
        const std::string name = e < 0 ? std::string("<New Player>")
                                 : e < static_cast<int32_t>(players.size())
                                     ? players[static_cast<size_t>(e)]
                                     : std::string();
        EXPECT_EQ(Text(row), name) << when << ": row " << k;
        const bool mark = e >= 0 && !name.empty() && name == chosen;
        EXPECT_EQ(Checked(row), mark ? 1 : 0) << when << ": row " << k << " (" << name << ")";
        if (mark)
            marked = look(*row);
        else if (e >= 0 && !name.empty())
            others.push_back(look(*row));
    }
    for (const double other : others)
        EXPECT_TRUE(marked < 0.0 || std::fabs(marked - other) > 15.0)
            << when << ": " << chosen << "'s mark is not seen (" << marked << " against " << other
            << ")";
}

// Where a stretch of the menu walk begins.
enum class WalkStart { kFirstRun, kAnna, kBob, kStory, kMap };

// A new game brought where a stretch begins, as a player brings it: the first
// player named (Anna, or Bob alone), Play clicked into the story, the story read.
bool BringTo(std::unique_ptr<FlowHarness>& walk, WalkStart start) {
    walk.reset(); // (one game at a time)
    walk = std::make_unique<FlowHarness>(5, false, false);
    FlowHarness& h = *walk;
    if (!h.Skip().empty() || !h.Failure().empty())
        return false;
    CScreensManager& s = *h.Game().Screens;
    if (start == WalkStart::kFirstRun)
        return true;
    if (!h.WaitForForm(s.Form(CScreensManager::kNewProfile)))
        return false;
    for (size_t i = s.TypedName().size(); i > 0; --i)
        h.Type("\b");
    h.Type(start == WalkStart::kAnna ? "Anna" : "Bob");
    h.Key(os::Vk::Return);
    if (!h.WaitForForm(s.Form(CScreensManager::kMainMenu)))
        return false;
    if (start == WalkStart::kAnna || start == WalkStart::kBob)
        return true;
    return h.ClickControl(s.Form(CScreensManager::kMainMenu), 1) &&
           h.WaitForForm(s.Form(CScreensManager::kIntro), 10.0f) &&
           (start == WalkStart::kStory || h.PassStory());
}

// Whether the game stands where a stretch begins.
bool StandsAt(FlowHarness& h, WalkStart start) {
    const CScreensManager& s = *h.Game().Screens;
    const CProfileSettings* player = h.Game().GamePlayerData().Profile();
    switch (start) {
    case WalkStart::kAnna:
    case WalkStart::kBob:
        return h.WaitForForm(s.Form(CScreensManager::kMainMenu), 1.0f) && player != nullptr &&
               player->Name == (start == WalkStart::kAnna ? "Anna" : "Bob");
    case WalkStart::kStory:
        return h.WaitForForm(s.Form(CScreensManager::kIntro), 1.0f);
    case WalkStart::kMap:
        return h.WaitForForm(s.Form(CScreensManager::kMap), 1.0f);
    default:
        return false;
    }
}

// Passes of the game's loop in 2 s on a screen where only drifts that step four
// times a second move: one a step, and a few at the ends.
constexpr int64_t kStandingPasses = 4 * 2 + 4;

// The game's own loop run for `ms`, as the player's machine runs it: its
// passes, and the frames it showed.
struct LoopRun {
    int64_t passes = 0, shown = 0;
};
LoopRun RunLoop(FlowHarness& h, uint64_t ms) {
    MainLoopLimits limits;
    limits.exitAfterMs = ms;
    CMainLoop loop(h.Window(), h.Game(), limits);
    const gpu::FrameProbe& probe = *h.Game().Renderer->Probe();
    const uint64_t shown = probe.FramesShown();
    loop.Run();
    return {loop.Frames(), static_cast<int64_t>(probe.FramesShown() - shown)};
}

// The walk's stretches, each from where the one before leaves the game.
const struct WalkStretch {
    const char* name;
    WalkStart start;
    void (*walk)(FlowHarness& h);
} kWalk[] = {
    {"the first name", WalkStart::kFirstRun,
     [](FlowHarness& h) {
         CGame& g = h.Game();
         CScreensManager& s = *g.Screens;
         // The desktop knows the window: it carries the game's icon and the class
         // the menu entry names.
         EXPECT_TRUE(h.Window().HasIcon());
         const std::string windowClass = os::kWindowClass;
         const std::string entry = apptest::ReadFile(std::filesystem::path(GV_BINARY_DIR) /
                                                     "packaging" / (windowClass + ".desktop"));
         EXPECT_NE(entry.find("\nStartupWMClass=" + windowClass + "\n"), std::string::npos)
             << entry;

         // Its pictures came with the loading's: the name entry comes in the
         // frame the loading ends, the frames waiting for nothing more.
         EXPECT_FALSE(s.Coming(EScreen::kNewPlayer)) << "the name entry waits after the loading";
         // The first run asks for a name, with no way back; the default is offered.
         ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kNewProfile)));
         EXPECT_EQ(Text(s.NameField()), "Player|");
         EXPECT_TRUE(!Shown(s.NameBack()) && Shown(s.NameFirst()));
         h.Key(os::Vk::Escape); // no way out of the first name

         // Blanks only are empty; 12 characters at most; left arrow and backspace.
         for (size_t i = s.TypedName().size(); i > 0; --i)
             h.Type("\b");
         h.Type("   ");
         h.Key(os::Vk::Return);
         EXPECT_EQ(Text(s.NameNote()), "Name Cannot Be Empty");
         // The prompt names the letters a name may hold; one it cannot hold is
         // refused where it is typed, and the line under the field says so.
         EXPECT_EQ(
             FlowHarness::ShownWithText(*s.Form(CScreensManager::kNewProfile),
                                        "Enter your name, explorer:\nA-Z, a-z, 0-9, space, - or _")
                 .size(),
             1u);
         for (const auto& [typed, kept] :
              {std::pair{"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", ""},
               std::pair{"Zo\xC3\xAB", "Zo"}}) { // Cyrillic; e diaeresis
             h.Type(typed);
             EXPECT_EQ(s.TypedName() + " / " + Text(s.NameNote()),
                       std::string(kept) + " / " + "That Letter is Not Allowed");
             h.Type("\b\b");
             EXPECT_EQ(Text(s.NameNote()), "Enter from 1 to 12 Chars")
                 << "the note leaves with Backspace";
         }
         h.Type("Ab.cdefghijklmnop");
         EXPECT_EQ(s.TypedName(), "Abcdefghijkl") << "'.' refused, then 12 characters";
         EXPECT_EQ(Text(s.NameNote()), "Enter from 1 to 12 Chars")
             << "the note leaves with the next letter";
         h.Key(os::Vk::Left);
         h.Type("\b\b\b\b\b\b\b\b\b\b");
         EXPECT_EQ(s.TypedName(), "A");
         h.Type("nna ");
         // A new player's OK waits for the disk once, for the player chosen in
         // the options: the player's empty settings file waits for none.
         testsupport::DiskWaits waits;
         h.Key(os::Vk::Return);
         EXPECT_EQ(waits.Take(), "Options.ini");
         ASSERT_NE(g.GamePlayerData().Profile(), nullptr);
         EXPECT_EQ(g.GamePlayerData().Profile()->Name + g.ProfileOptions.Profile, "AnnaAnna")
             << "the blank is trimmed";
         ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
         EXPECT_EQ(Text(s.WelcomeLine()), "Welcome, Anna");
     }},
    {"the player list", WalkStart::kAnna,
     [](FlowHarness& h) {
         CGame& g = h.Game();
         CScreensManager& s = *g.Screens;
         // The player list: the new-player row, a name in use in other letters,
         // then a second player.
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 6) &&
                     h.WaitForForm(s.Form(CScreensManager::kProfiles)));
         EXPECT_EQ(Text(s.ProfileLines()[0]), "<New Player>");
         EXPECT_EQ(Checked(s.ProfileLines()[1]), 1);
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 185) &&
                     h.WaitForForm(s.Form(CScreensManager::kNewProfile)));
         EXPECT_TRUE(Shown(s.NameBack())) << "opened from the list: a way back";
         for (size_t i = s.TypedName().size(); i > 0; --i)
             h.Type("\b");
         h.Type("ANNA");
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kNewProfile), 195));
         EXPECT_EQ(Text(s.NameNote()), "That Name is Already In Use");
         h.Type("\b\b\b\bBob");
         testsupport::DiskWaits waits;
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kNewProfile), 195) &&
                     h.WaitForForm(s.Form(CScreensManager::kProfiles)));
         EXPECT_EQ(s.ProfileName(s.SelectedProfile()), "Bob");
         EXPECT_EQ(waits.Take(), "") << "a player made from the list waited for the disk";
         EXPECT_TRUE(fs::exists("Players/Bob/Settings.ini"));

         // A folder that differs from Bob's in letter case only, made outside the
         // game: deleting it leaves Bob alone. Cancel first keeps it.
         fs::create_directories("Players/BOB");
         s.Profiles()->Enumerate();
         s.SelectProfile(s.FindProfileExact("BOB"));
         s.RefreshProfileList();
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 182));
         EXPECT_TRUE(s.MessageBoxPurpose() == CScreensManager::kPurposeDeletePlayer &&
                     !s.Form(CScreensManager::kProfiles)->Active);
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 201) &&
                     h.ClickControl(s.Form(CScreensManager::kProfiles), 182));
         EXPECT_TRUE(fs::exists("Players/BOB"));
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 202) &&
                     h.WaitForForm(s.Form(CScreensManager::kProfiles)));
         EXPECT_TRUE(!fs::exists("Players/BOB") && fs::exists("Players/Bob"));
         // Bob is chosen: the game takes him.
         s.SelectProfile(s.FindProfileExact("Bob"));
         s.RefreshProfileList();
         waits.Take();
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 180) &&
                     h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
         EXPECT_EQ(waits.Take(), "Options.ini");
         EXPECT_EQ(g.GamePlayerData().Profile()->Name, "Bob");
         EXPECT_EQ(Text(s.WelcomeLine()), "Welcome, Bob");
         // His first options' OK, nothing changed: the sound, the pointer and
         // the window not yet kept go to the options in one write, and his
         // empty settings, which hold what the form showed, in none.
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 2) &&
                     h.ClickControl(s.Form(CScreensManager::kOptions), 230) &&
                     h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
         EXPECT_EQ(waits.Take(), "Options.ini");
     }},
    {"the options", WalkStart::kBob,
     [](FlowHarness& h) {
         CGame& g = h.Game();
         CScreensManager& s = *g.Screens;
         // Options: the music slider is heard while it moves; OK keeps it and the
         // switches.
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 2) &&
                     h.WaitForForm(s.Form(CScreensManager::kOptions)));
         EXPECT_EQ(g.Backgrounds->MainMenu().FrontAlpha, 0.0f) << "the branch leaves the wide form";
         const CUxWindow& slider = *s.MusicVolumeSlider();
         h.Click(slider.Position.X + 0.35f * slider.Width, slider.Position.Y);
         const float music = dynamic_cast<const CUxScroller&>(slider).Value;
         EXPECT_GT(music, 0.7f);
         EXPECT_FLOAT_EQ(g.Music->GetVolume(), music) << "heard at once";
         const int32_t tips = Checked(s.TipsBox());
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kOptions), 235) &&
                     h.ClickControl(s.Form(CScreensManager::kOptions), 230));
         // A press on the options as they fade out, still more than half shown:
         // they go on going, and the box pressed keeps its tick.
         {
             const CSharedPtr<CUxForm>& options = s.Form(CScreensManager::kOptions);
             float boxX = 0.0f, boxY = 0.0f;
             ASSERT_TRUE(options->Alpha > CScreensManager::kPressableAlpha &&
                         h.ControlCentre(options, 235, &boxX, &boxY));
             const float fading = options->Alpha;
             h.Click(boxX, boxY);
             EXPECT_LE(options->Alpha, fading) << "the options fading out came back at the press";
             EXPECT_EQ(Checked(s.TipsBox()), tips ? 0 : 1)
                 << "the options fading out took the click";
             // OK clicked again once the menu coming under it takes presses:
             // the click falls on the OK still shown, not on Players beneath.
             const CUxWindow& ok = *options->FindChild(230);
             ASSERT_TRUE(h.RunUntil(
                 [&] {
                     return s.Form(CScreensManager::kMainMenu)->Alpha >=
                            CScreensManager::kPressableAlpha;
                 },
                 1.0f));
             ASSERT_TRUE(Shown(options));
             h.Click(ok.Position.X, ok.Position.Y);
             EXPECT_TRUE(h.RunUntil([&] { return !Shown(options); }, 1.0f)) << "the options stayed";
             EXPECT_FALSE(Shown(s.Form(CScreensManager::kProfiles))) << "Players took the click";
             EXPECT_NE(h.Log().find("on the form Options: it fades out"), std::string::npos);
         }
         CSoundOptions sound;
         CProfileSettings bob;
         sound.Load(g.OptionsPath);
         bob.Load("Players/Bob");
         EXPECT_NEAR(sound.MusicVolume, music, 0.001f);
         EXPECT_EQ(bob.QuestTutorial, tips ? 0 : 1);
         // The game's pointer box switches the window's pointer both ways at once,
         // keeps the choice in the options, and the choice outlives the resets of
         // the full-screen switch below. Each time the form opens again its boxes
         // show what the player chose last, so OK keeps the tips as they were.
         ASSERT_FALSE(h.Window().ShowsCursorPicture()) << "the system's pointer by default";
         for (const bool want : {true, false, true}) {
             ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 2) &&
                         h.WaitForForm(s.Form(CScreensManager::kOptions)));
             EXPECT_EQ(Checked(s.TipsBox()), bob.QuestTutorial) << "reopened";
             EXPECT_EQ(Checked(s.CursorBox()), want ? 0 : 1) << "reopened";
             ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kOptions), 234) &&
                         h.ClickControl(s.Form(CScreensManager::kOptions), 230));
             EXPECT_EQ(h.Window().ShowsCursorPicture(), want);
             CGraphicsOptions graphics;
             graphics.Load(g.OptionsPath);
             EXPECT_EQ(graphics.GraphicalCursor, want ? 1 : 0);
             CProfileSettings kept;
             kept.Load("Players/Bob");
             EXPECT_EQ(kept.QuestTutorial, tips ? 0 : 1) << "the tips choice after OK";
             EXPECT_EQ(g.GamePlayerData().Profile()->QuestTutorial, tips ? 0 : 1);
         }
         // Full screen and back: drawn, clickable (Help below), kept in the options;
         // the window comes back framed.
         for (const char* want : {"1", "0"}) {
             ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 2) &&
                         h.ClickControl(s.Form(CScreensManager::kOptions), 233) &&
                         h.ClickControl(s.Form(CScreensManager::kOptions), 230) &&
                         h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
             EXPECT_EQ(g.GameVideo().IsFullScreen(), want[0] == '1');
             EXPECT_EQ(os::GetProfileString("Settings", "FullScreen", "", g.OptionsPath), want);
             EXPECT_GE(g.Render(), 0);
             EXPECT_TRUE(h.Window().ShowsCursorPicture());
         }
         EXPECT_EQ(SDL_GetWindowFlags(h.Window().Sdl()) & SDL_WINDOW_BORDERLESS, 0u);
     }},
    {"the options in a long pass", WalkStart::kBob,
     [](FlowHarness& h) {
         CScreensManager& s = *h.Game().Screens;
         // The options open in a long pass: a click made meanwhile where their OK
         // was to be does not close them; one made once they are shown does.
         {
             const CSharedPtr<CUxForm>& options = s.Form(CScreensManager::kOptions);
             const CUxWindow& ok = *options->FindChild(230);
             float x = 0.0f, y = 0.0f;
             ASSERT_TRUE(h.ControlCentre(s.Form(CScreensManager::kMainMenu), 2, &x, &y));
             h.MoveTo(x, y);
             h.Frames(1);
             h.Click(x, y);
             h.LongPass = true;
             h.Click(ok.Position.X, ok.Position.Y);
             ASSERT_TRUE(h.WaitForForm(options));
             h.LongPass = false;
             EXPECT_FALSE(h.RunUntil([&] { return !options->Active; }, 1.0f))
                 << "closed by a click made before they were shown";
             EXPECT_NE(h.Log().find("Press dropped (the left button"), std::string::npos)
                 << "the press dropped is not told";
             ASSERT_TRUE(h.ClickControl(options, 230) &&
                         h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
         }
         // A click on the options coming in, once a press would take them,
         // made in a long pass in which their fade and the menu's end: nothing
         // it was aimed at changed, and it is taken.
         {
             const CSharedPtr<CUxForm>& options = s.Form(CScreensManager::kOptions);
             ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 2));
             ASSERT_TRUE(h.RunUntil(
                 [&] {
                     return options->Visible && options->Alpha >= CScreensManager::kPressableAlpha;
                 },
                 3.0f));
             ASSERT_FALSE(options->Active) << "the options came in at once";
             const int32_t tips = Checked(s.TipsBox());
             h.LongPass = true;
             h.Click(s.TipsBox()->Position.X, s.TipsBox()->Position.Y);
             h.Frames(30);
             h.LongPass = false;
             h.Frames(1);
             EXPECT_NE(Checked(s.TipsBox()), tips) << "the click was lost";
             ASSERT_TRUE(h.ClickControl(options, 235) && h.ClickControl(options, 230) &&
                         h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
         }
     }},
    {"the main menu's links and help", WalkStart::kBob,
     [](FlowHarness& h) {
         CGame& g = h.Game();
         CScreensManager& s = *g.Screens;
         // No website link is shipped: without its logos the link stays hidden.
         EXPECT_FALSE(Shown(s.WebsiteLink()) || Shown(s.LogoNA()) || Shown(s.LogoA()));
         // Every picture keeps all 8 bits of its alpha: masks and dust stay soft.
         for (const CSharedPtr<CTexture>& t : g.Device->GetTextures())
             EXPECT_TRUE(t->GetFormat() != gpu::Fmt::A1R5G5B5 &&
                         t->GetFormat() != gpu::Fmt::A4R4G4B4)
                 << t->GetName();

         // Help's pictures are made while the pointer rests on its button, not
         // in the frame of the click. Then its pages stop at the first and the last.
         const CSharedPtr<CTexture> help = g.Device->GetTexture("HelpPictures");
         ASSERT_TRUE(!help.IsNull() && help->Deferred());
         float helpX = 0.0f, helpY = 0.0f;
         ASSERT_TRUE(h.ControlCentre(s.Form(CScreensManager::kMainMenu), 4, &helpX, &helpY));
         h.MoveTo(helpX, helpY);
         // However long the pool is busy: a first start decodes its sounds on it.
         const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         while (!help->HasTexture() && std::chrono::steady_clock::now() < giveUp)
             h.Frames(1);
         EXPECT_TRUE(help->HasTexture()) << "made by the hover";
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 4) &&
                     h.ClickControl(s.Form(CScreensManager::kHelp), 271));
         EXPECT_EQ(s.HelpPageShown(), 1);
         for (int i = 0; i < 4; ++i)
             ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kHelp), 272));
         EXPECT_EQ(s.HelpPageShown(), 3);
         EXPECT_TRUE(Shown(s.HelpParts()[2].Windows[0]));
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kHelp), 270));
     }},
    {"the high scores", WalkStart::kBob,
     [](FlowHarness& h) {
         CGame& g = h.Game();
         CScreensManager& s = *g.Screens;
         // High scores from the table, and back: a score entered since shows in
         // its row, and every row its place, name and score on one line, the best
         // at the top.
         ASSERT_EQ(g.Scores.Insert(g.Scores.Rows[2].Score + 1, "Zora", os::NewGuid()), 2);
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 5) &&
                     h.WaitForForm(s.Form(CScreensManager::kHighScores)));
         ASSERT_EQ(s.HighScorePlaces().size(), size_t{CScoreTable::kRows});
         EXPECT_EQ(Text(s.HighScoreNameTexts()[2]).substr(0, 4), "Zora");
         for (size_t row = 0; row < s.HighScorePlaces().size(); ++row) {
             const int32_t r = static_cast<int32_t>(row);
             const CUxWindow &place = *s.HighScorePlaces()[row],
                             &name = *s.HighScoreNameTexts()[row],
                             &score = *s.HighScoreScoreTexts()[row];
             EXPECT_EQ(Text(s.HighScorePlaces()[row]), std::to_string(row + 1) + ".")
                 << "the row's place";
             EXPECT_EQ(Text(s.HighScoreNameTexts()[row]), g.Scores.GetName(r)) << "row " << row;
             EXPECT_EQ(Text(s.HighScoreScoreTexts()[row]), std::to_string(g.Scores.Rows[row].Score))
                 << "row " << row;
             EXPECT_TRUE(std::fabs(name.Position.Y - place.Position.Y) < 1.0f &&
                         std::fabs(score.Position.Y - place.Position.Y) < 1.0f &&
                         place.Position.X < name.Position.X && name.Position.X < score.Position.X)
                 << "row " << row << ": its place, name and score are not on one line";
             if (row > 0) {
                 EXPECT_LT(place.Position.Y, s.HighScorePlaces()[row - 1]->Position.Y)
                     << "row " << row << " is not below the one before";
             }
         }
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kHighScores), 250));
     }},
    {"the trophies' first opening", WalkStart::kBob,
     [](FlowHarness& h) {
         CScreensManager& s = *h.Game().Screens;
         // The trophies' first opening on a busy pool: the button clicked stays
         // lit while their pictures are made, a sign the click was taken, though
         // the pointer came and clicked in one pass (a quick player; the story
         // is opened by a player who rested on Play first), and goes dark as
         // the trophies come in (their panel takes the pointer).
         {
             const CSharedPtr<CUxForm>& mainMenu = s.Form(CScreensManager::kMainMenu);
             const CSharedPtr<CUxForm>& trophies = s.Form(CScreensManager::kTrophies);
             const CSharedPtr<CUxWindow> button = mainMenu->FindChild(ctl::kMainMenuTrophies);
             ASSERT_TRUE(!button.IsNull() && !button->Pictures.empty());
             const auto lit = [&] { return button->Pictures[0]->CurrentFrame != 0; };
             ASSERT_TRUE(h.WaitForForm(mainMenu));
             testsupport::PoolHeld held(std::chrono::minutes(1));
             h.WaitForPictures = false;
             h.Click(button->Position.X, button->Position.Y);
             h.Frames(16);
             EXPECT_TRUE(s.Coming(EScreen::kTrophies) && !trophies->Visible)
                 << "shown before its pictures were made";
             EXPECT_TRUE(lit()) << "dark while the trophies were on their way";
             held.Release();
             h.WaitForPictures = true;
             // The frame that first draws their pictures takes a third of a
             // second: they still come in from their fade's first steps.
             ASSERT_TRUE(h.RunUntil([&] { return trophies->Visible; }, 10.0f));
             h.Game().Update(0.3f);
             h.Frames(2);
             EXPECT_TRUE(trophies->Alpha > 0.0f && trophies->Alpha < 0.15f &&
                         mainMenu->Alpha > 0.85f)
                 << "two frames after the slow one: the trophies at " << trophies->Alpha
                 << ", the main menu at " << mainMenu->Alpha;
             ASSERT_TRUE(h.RunUntil([&] { return !s.Coming(EScreen::kTrophies); }, 10.0f));
             EXPECT_FALSE(lit()) << "still lit as the trophies came in";
             EXPECT_EQ(h.Game().Backgrounds->MainMenu().FrontAlpha, 0.0f)
                 << "the trophies came in under the branch";
             ASSERT_TRUE(h.ClickControl(trophies, FlowHarness::kIdAwardsClose) &&
                         h.WaitForForm(mainMenu));
         }
     }},
    {"the story's first opening", WalkStart::kBob,
     [](FlowHarness& h) {
         CGame& g = h.Game();
         CScreensManager& s = *g.Screens;
         // The story's first opening while every worker of the pool is busy with
         // other work: no frame waits for its pictures, the main menu stands as it
         // stood until the story can show, and a click made meanwhile where the
         // story's Next will be reaches no screen the player cannot see yet. The
         // story's page covers the screen whole: the main menu's backdrop, the
         // branch gone, stays under the cross-fade, and the museum (its
         // pictures made while the pointer rested on Play) goes in under the
         // story, in the frame the map's fade begins, never under the main menu.
         {
             const CSharedPtr<CUxForm>& intro = s.Form(CScreensManager::kIntro);
             const CSharedPtr<CUxWindow> next = intro->FindChild(160);
             ASSERT_FALSE(next.IsNull());
             const CSharedPtr<CUxForm>& mainMenu = s.Form(CScreensManager::kMainMenu);
             float playX = 0.0f, playY = 0.0f;
             ASSERT_TRUE(h.ControlCentre(mainMenu, 1, &playX, &playY));
             ASSERT_TRUE(h.RunUntil(
                 [&] {
                     return g.Backgrounds->RequestPictures(CBackgroundsManager::kMuseum).Done();
                 },
                 5.0f));
             const CSharedPtr<CUxForm>& map = s.Form(CScreensManager::kMap);
             int frame = 0, switched = 0, mapFaded = 0, underMenu = 0;
             float branch = -1.0f;
             h.EachFrame = [&] {
                 ++frame;
                 const int32_t shown = g.Backgrounds->GetCurrentId();
                 if (!switched && shown == CBackgroundsManager::kMuseum)
                     switched = frame;
                 if (branch < 0.0f && intro->Visible && intro->Alpha > 0.0f)
                     branch = g.Backgrounds->MainMenu().FrontAlpha;
                 if (!mapFaded && map->Visible && map->Alpha > 0.0f)
                     mapFaded = frame;
                 if (mainMenu->Visible && mainMenu->Alpha > 0.0f &&
                     shown != CBackgroundsManager::kMainMenu)
                     ++underMenu;
             };
             // A frame that waited for the pool would wait the whole minute.
             testsupport::PoolHeld held(std::chrono::minutes(1));
             h.WaitForPictures = false; // a player's frames run on meanwhile
             // The new quest's click waits for no disk: Bob's settings, which it
             // leaves as they are, are not written again.
             const fs::path settings = h.UserFolder() / "Players/Bob/Settings.ini";
             struct stat was {}, is {};
             ASSERT_TRUE(stat(settings.c_str(), &was) == 0 && h.ClickControl(mainMenu, 1));
             EXPECT_TRUE(stat(settings.c_str(), &is) == 0 && is.st_ino == was.st_ino)
                 << "the click rewrote " << settings;
             h.Frames(15);
             bool storySeen = true;
             h.SeenAt(FlowHarness::DrawFlagsOf(*intro), 0.0f, 0.0f, 1.0f, 1.0f, &storySeen);
             EXPECT_FALSE(storySeen) << "drawn before its pictures were made";
             EXPECT_NE(mainMenu->FindChild(1)->Pictures[0]->CurrentFrame, 0)
                 << "Play went dark while the story was on its way";
             EXPECT_TRUE(h.SeenAt(FlowHarness::DrawFlagsOf(*mainMenu), playX, playY, 40.0f, 20.0f))
                 << "the main menu went with nothing in its place";
             h.Click(next->Position.X, next->Position.Y);
             h.Frames(2);
             EXPECT_TRUE(held.Held()) << "a pass of the main loop waited for the busy pool";
             held.Release();
             h.WaitForPictures = true;
             ASSERT_TRUE(h.WaitForForm(intro, 10.0f));
             EXPECT_TRUE(s.StoryTexts()[0]->Visible && !s.StoryTexts()[1]->Visible)
                 << "the click made before the story showed turned its page";
             EXPECT_EQ(branch, 0.0f) << "the story came in under the branch";
             ASSERT_TRUE(h.PassStory());
             h.EachFrame = nullptr;
             EXPECT_EQ(underMenu, 0) << "frames showed the main menu over another backdrop";
             EXPECT_TRUE(mapFaded > 0 && switched == mapFaded)
                 << "the museum's backdrop came in frame " << switched
                 << ", the map's fade began in frame " << mapFaded;
         }
     }},
    {"the map", WalkStart::kMap,
     [](FlowHarness& h) {
         CGame& g = h.Game();
         CScreensManager& s = *g.Screens;
         // A quest: the map with level 1.
         EXPECT_EQ(Text(s.MapLevelLabel()), "1-1");
         EXPECT_EQ(g.GameFlow().MusicState(), kMusicStoryline);
         // The map stands still once it has come in: the main loop waits for the
         // player instead of drawing the same picture at the display's rate (some
         // 120 passes in two seconds). Its backdrop's drifts, hidden under it,
         // step four times a second: the loop waits from one step to the next,
         // where it looked every tenth of a second (three passes a step, and
         // ten a second where nothing drifts).
         h.MoveTo(500.0f, -376.0f); // the pointer in a corner where nothing lights up
         h.Frames(60);
         RunLoop(h, 1000); // until the pictures staged ahead are made
         EXPECT_LE(RunLoop(h, 2000).passes, kStandingPasses)
             << "passes of the main loop in 2 s on a standing map; standing " << g.Standing()
             << ", nothing new " << g.Renderer->ShowedNothingNew() << ", next drift "
             << g.NextDriftSeconds() << " s, pictures coming " << g.Device->Pictures().Coming();
         // A picture made again (the trophies' or a help page's, which their
         // screens remake) whose levels are there but not yet taken is still on
         // its way: the loop must not wait a tenth of a second to show it.
         {
             CSharedPtr<CTexture> intro = g.Device->GetTexture("Intro");
             ASSERT_EQ(g.Device->Pictures().Remake(*intro), gpu::kOk);
             for (int ms = 0; ms < 5000 && g.Device->Pictures().Coming(); ++ms)
                 std::this_thread::sleep_for(std::chrono::milliseconds(1)); // no frame takes them
             EXPECT_TRUE(intro->Deferred() && !g.Standing())
                 << "the game stood with a picture made but not yet shown";
             h.Frames(FlowHarness::kRenderEvery); // one of them drawn
             EXPECT_TRUE(!intro->Deferred() && g.Standing()) << "the remade picture was taken";
         }
     }},
    {"the level and back", WalkStart::kMap,
     [](FlowHarness& h) {
         CGame& g = h.Game();
         CScreensManager& s = *g.Screens;
         // The level, the in-level menu on Escape.
         const CUxWindow& slider = *s.MusicVolumeSlider();
         CSoundOptions stored;
         stored.Load(g.OptionsPath);
         // A click on the map's Play made while the game's own loop waits on
         // the standing map wakes it and reaches the button: the level's
         // intro follows. The map's fade starts from its first step: the
         // quarter second the loop waited before the click is not stepped
         // through it. (The loop's clock stands still but for that quarter
         // second, which passes as the press leaves the queue: what the
         // loop shows last is what its first frame after the click showed.)
         {
             float playX = 0.0f, playY = 0.0f;
             const CSharedPtr<CUxForm>& map = s.Form(CScreensManager::kMap);
             ASSERT_TRUE(h.ControlCentre(map, 150, &playX, &playY));
             h.MoveTo(playX, playY);
             h.Frames(60); // the map comes in and stands, the level's pictures made
             ASSERT_TRUE(h.RunUntil([&] { return !g.Device->Pictures().OnTheirWay(); }, 5.0f));
             constexpr uint64_t kWaited = 240;
             uint64_t clock = 1'000'000;
             MainLoopLimits limits;
             limits.exitAfterMs = 1500;
             limits.clock = [&clock] {
                 SDL_Event e[4];
                 const int downs = SDL_PeepEvents(e, 4, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN,
                                                  SDL_MOUSEBUTTONDOWN);
                 const int ups =
                     SDL_PeepEvents(e, 4, SDL_PEEKEVENT, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONUP);
                 if (clock == 1'000'000 && downs == 0 && ups == 1)
                     clock += kWaited;
                 return clock;
             };
             CMainLoop loop(h.Window(), g, limits);
             const float before = g.GameClock;
             std::thread click = h.ClickLater(playX, playY, 500);
             loop.Run();
             click.join();
             EXPECT_EQ(g.GameFlow().Mode(), kModeLevelIntro)
                 << "the click that woke the standing map was lost";
             EXPECT_EQ(clock, 1'000'000 + kWaited) << "the press never left the queue";
             EXPECT_NEAR(g.GameClock - before, kWaited / 1000.0f, 0.001f)
                 << "the game's time fell behind the clock's";
             EXPECT_TRUE(map->Visible && map->Alpha == 1.0f)
                 << "the map's fade began " << (map->Visible ? 1.0f - map->Alpha : 1.0f)
                 << " of its way in, the loop's wait stepped through it";
         }
         ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().Mode() == kModeLevelIntro; }, 1.0f));
         EXPECT_EQ(Text(s.LevelCaption()), "Level 1-1");
         ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 5.0f));
         h.Key(os::Vk::Escape);
         ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kGameMenu)));
         const float left = g.GameFlow().TimeLeft();
         h.Frames(30);
         EXPECT_FLOAT_EQ(g.GameFlow().TimeLeft(), left) << "the level stands still behind the menu";
         // Behind the menu, only the backdrop's drifts move, in four steps a
         // second: the loop shows each and waits for the next after one more
         // pass, where it ran five a step, then three.
         // The panels beside and round the board hide the backdrop under
         // their opaque texels: a drift's step redraws what shows of it and
         // the panels' edges, where it redrew the panels whole (0.03).
         EXPECT_LT(h.StandingRedraw(), 0.02) << "behind the level's menu";
         RunLoop(h, 1000);
         const LoopRun behind = RunLoop(h, 2000);
         EXPECT_GE(behind.shown, 4) << "the drifts' steps shown in 2 s";
         EXPECT_LE(behind.passes, std::min(kStandingPasses, behind.shown + 3))
             << "passes of the main loop in 2 s behind the level's menu, " << behind.shown
             << " frames shown";
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kGameMenu), 11));
         h.Frames(30);
         EXPECT_LT(g.GameFlow().TimeLeft(), left);
         // The level's Menu button opens the panel too. Under the panel, and under
         // the options opened from it, the button is never lit, the pointer on it
         // or beside it.
         const CUxWindow& menu = *s.Form(CScreensManager::kQuest)->FindChild(10);
         const auto light = [&](float dx) {
             h.MoveTo(menu.Position.X + dx, menu.Position.Y);
             h.Frames(6);
             const auto c = h.MeanColour(h.Drawn(), menu.Position.X, menu.Position.Y, 60.0f, 20.0f);
             return c.r + c.g + c.b;
         };
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kQuest), 10) &&
                     h.WaitForForm(s.Form(CScreensManager::kGameMenu)));
         EXPECT_NEAR(light(0.0f), light(menu.Width), 1.0) << "under the paused panel";
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kGameMenu), 12) &&
                     h.WaitForForm(s.Form(CScreensManager::kOptions)));
         EXPECT_NEAR(light(0.0f), light(menu.Width), 1.0) << "under the options";
         h.Key(os::Vk::Escape);
         h.Frames(1); // each Escape pressed on what the one before left shown
         // Options left with Escape: the stored music is heard again.
         h.Key(os::Vk::Escape);
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kGameMenu), 12) &&
                     h.WaitForForm(s.Form(CScreensManager::kOptions)));
         h.Click(slider.Position.X - 0.35f * slider.Width, slider.Position.Y);
         ASSERT_LT(g.Music->GetVolume(), 0.3f);
         h.Key(os::Vk::Escape);
         EXPECT_NEAR(g.Music->GetVolume(), stored.MusicVolume, 0.001f);
         h.Frames(1);
         // Save and Quit under a tip: the tip goes as the tokens fall out of
         // the board, which it would point at no more.
         h.CloseTips = false;
         g.GamePlayerData().SetQuestTutorial(1);
         g.GameTutorial().ShowTip(1, 0);
         h.Frames(15);
         h.Key(os::Vk::Escape);
         ASSERT_TRUE(Shown(s.Form(CScreensManager::kTutorial))) << "no tip over level 1-1";
         ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kGameMenu), 13));
         h.Frames(static_cast<int>(0.4f / FlowHarness::kDt));
         EXPECT_EQ(g.GameFlow().SubState(), kSubQuit) << "the tokens' fall is over";
         EXPECT_FALSE(Shown(s.Form(CScreensManager::kTutorial)))
             << "the tip stood over the board its tokens fell out of";
         h.CloseTips = true;
         // The loop, waiting on the board as it stands, is told when its wait
         // ends: the main menu comes then, not stepped in through a late wake.
         float lateBy = 0.0f;
         h.EachFrame = [&] {
             const float left = g.GameFlow().EndDelay();
             if (g.GameFlow().SubState() == kSubQuit && left > 0.0f)
                 lateBy = std::max(lateBy, g.NextDriftSeconds() - left);
         };
         ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
         h.EachFrame = nullptr;
         EXPECT_LE(lateBy, 0.001f) << "the loop would wake " << lateBy << " s after the wait's end";
         EXPECT_EQ(g.GameFlow().Mode(), kModeMenu);
         EXPECT_TRUE(h.RunUntil([&] { return !Shown(s.Form(CScreensManager::kQuest)); }, 0.5f));
     }},
};

} // namespace

// The menus walked into a level and back, stretch by stretch: a stretch that
// fails may leave the game anywhere, and the next then starts from a new game
// brought where it begins, so that one failure leaves every other stretch judged.
TEST(MenuFlow, APlayerWalksTheMenusIntoALevelAndBack) {
    std::unique_ptr<FlowHarness> walk = std::make_unique<FlowHarness>(5, false, false);
    START_MENUS(*walk);
    for (const WalkStretch& stretch : kWalk) {
        SCOPED_TRACE(stretch.name);
        if (stretch.start != WalkStart::kFirstRun && !StandsAt(*walk, stretch.start) &&
            !BringTo(walk, stretch.start)) {
            ADD_FAILURE() << "a new game could not be brought where the stretch begins: "
                          << walk->Failure();
            continue;
        }
        FlowHarness& h = *walk;
        // (A stretch that failed may have left them set.)
        h.WaitForPictures = true;
        h.LongPass = false;
        h.EachFrame = nullptr;
        stretch.walk(h);
    }
}

TEST(MenuInput, MessageBoxAnswersFollowThePurpose) {
    FlowHarness h(7, false, false);
    START_MENUS(h);
    CScreensManager& s = *h.Game().Screens;
    s.Close(EScreen::kNewPlayer, CScreensManager::kMenuFade);
    // Purpose, button set, the button clicked, whether it is handed on and
    // whether the box stays; a button that does not belong does nothing.
    const struct {
        int32_t purpose, set, button;
        bool passed, stays;
    } rows[] = {{1, 1, 200, false, true},  {2, 2, 203, false, false}, {2, 2, 202, true, false},
                {4, 0, 200, true, false},  {9, 0, 200, false, false}, {10, 0, 200, true, true},
                {11, 2, 203, true, false}, {7, 2, 202, true, false},  {8, 1, 201, false, true},
                {12, 0, 200, false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "purpose " << r.purpose << " button " << r.button);
        s.ShowMessageBox("Title", "Text", r.set, r.purpose);
        s.Open(EScreen::kMessageBox, CScreensManager::kBoxFade);
        float x = 0.0f, y = 0.0f;
        ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMsgBox)) &&
                    h.ControlCentre(s.Form(CScreensManager::kMsgBox), r.button, &x, &y));
        h.Press(x, y);
        EXPECT_EQ(s.HandleButtonUp(x, y) == 1 && s.UiEvents()[0].Id == r.button, r.passed);
        h.Frames(20);
        EXPECT_EQ(Shown(s.Form(CScreensManager::kMsgBox)), r.stays);
        if (r.purpose == CScreensManager::kPurposeHighScore) {
            EXPECT_TRUE(Shown(s.Form(CScreensManager::kHighScores)))
                << "the table follows its message";
        }
        for (const EScreen f : {EScreen::kMessageBox, EScreen::kHighScores, EScreen::kStartQuest})
            s.Close(f, CScreensManager::kBoxFade);
        h.Frames(10);
    }
}

TEST(MenuPages, MapNewspaperHelpAndOverlays) {
    FlowHarness h(9, false, false);
    START_MENUS(h);
    CScreensManager& s = *h.Game().Screens;
    const CQuestFieldLayout& layout = h.Game().Layout;

    // Level 1: no story, the flag on the first marker of stage 1, no marker
    // shown yet.
    s.SetMapLevelLabel(1, 0);
    EXPECT_EQ(Text(s.MapLevelLabel()) + Text(s.MapStoryText()), "1-1");
    EXPECT_FALSE(Shown(s.MapStoryFrame()));
    const CVector3 first = s.MapMarkers()[0][0]->Offset;
    EXPECT_FLOAT_EQ(s.MapFlag()->Offset.X, first.X + layout.FlagShift[0]);
    EXPECT_FLOAT_EQ(s.MapFlag()->Offset.Y, first.Y + layout.FlagShift[1]);
    EXPECT_FLOAT_EQ(s.MapFlagShadow()->Offset.X, s.MapFlag()->Offset.X + layout.ShadowShift[0]);
    EXPECT_FALSE(Shown(s.MapMarkers()[0][0]));

    // Level 12 is stage 3, level 1: its story, stage 3's picture, two finished
    // stages; one step before, the flag stands on level 11 (stage 2, last).
    s.SetMapLevelLabel(12, 1);
    EXPECT_EQ(Text(s.MapLevelLabel()), "3-1");
    EXPECT_EQ(Text(s.MapStoryText()), s.Story()[10]);
    EXPECT_TRUE(Shown(s.MapStoryFrame()));
    EXPECT_TRUE(Shown(s.MapStageSeals()[1][0]) && Shown(s.MapStageNames()[1]));
    EXPECT_FALSE(Shown(s.MapStageSeals()[0][0]) || Shown(s.MapStageNames()[2]));
    const CVector3 last2 = s.MapMarkers()[1][5]->Offset;
    EXPECT_FLOAT_EQ(s.MapFlag()->Offset.X, last2.X + layout.FlagShift[0]);
    s.SetMapLevelLabel(14, 0);
    EXPECT_TRUE(Shown(s.MapMarkers()[2][1]));
    EXPECT_FALSE(Shown(s.MapMarkers()[2][2]) || Shown(s.MapMarkers()[1][0]));
    // Past the fifth stage: no flag, no story, the last picture.
    s.SetMapLevelLabel(42, 0);
    EXPECT_FALSE(Shown(s.MapFlag()));
    EXPECT_EQ(Text(s.MapStoryText()), "");
    EXPECT_TRUE(Shown(s.MapStageSeals()[3][0]));

    // The overlays of a stage are in video memory only while it is shown
    // (made on the worker pool, as wanted pictures are).
    CRenderDevice& device = *s.RenderDevice();
    const auto loaded = [&](const char* name) {
        testsupport::WaitForThePool();
        device.Pictures().BeginFrame();
        device.Pictures().MakeStaged(1e9);
        return device.GetTexture(name)->HasTexture();
    };
    s.RecreateMapDiffTextures(5);
    EXPECT_TRUE(loaded("MapDiff4_1") && loaded("MapDiff5_1") && loaded("MapDiff5_2"));
    EXPECT_FALSE(loaded("MapDiff3") || loaded("MapDiff4_2"));
    s.RecreateMapDiffTextures(3);
    EXPECT_TRUE(loaded("MapDiff3"));
    EXPECT_FALSE(loaded("MapDiff4_1") || loaded("MapDiff5_1"));
    s.RecreateMapDiffTextures(1);
    EXPECT_FALSE(loaded("MapDiff3"));

    // A newspaper page is loaded once; pages past the last stay on it.
    const CSharedPtr<CTexture> paper = device.GetTexture("Newspaper5");
    ASSERT_EQ(s.ShowNewspaperPage(1), 1);
    ASSERT_TRUE(loaded("Newspaper5"));
    const uint64_t serial = paper->GetSerial();
    ASSERT_EQ(s.ShowNewspaperPage(1), 1);
    EXPECT_EQ(paper->GetSerial(), serial) << "the same page is not loaded again";
    ASSERT_EQ(s.ShowNewspaperPage(7), 1);
    EXPECT_NE(paper->GetPath().find("Newspaper4.jpg"), std::string::npos);
    EXPECT_TRUE(Shown(s.NewspaperParts()[3].Windows[0]) &&
                !Shown(s.NewspaperParts()[1].Windows[0]));
    ASSERT_EQ(s.ShowFinalNewspaper(), 1);
    EXPECT_NE(paper->GetPath().find("Newspaper5.jpg"), std::string::npos);
}

// Back from the quest-start dialog, "New quest" over a saved quest, the player
// list scrolled, a choice cancelled and an existing player chosen, and that
// player, a veteran, starting a quest on Hard.
TEST(MenuFlow, SavedQuestsPlayerListAndAVeteransHardQuest) {
    FlowHarness h(43);
    START_MENUS(h);
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    g.GamePlayerData().SetQuestTutorial(0);
    const std::string first = g.GamePlayerData().Profile()->Name;

    // Level 1 won: the shop's save, then the map's way back to the menu, by
    // a player who clicks Menu while the map still fades in.
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 6.0f));
    h.CollectAllGems();
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kStatistics), 30, 10.0f) &&
                h.PassShop(15.0f) &&
                h.RunUntil(
                    [&] {
                        return s.Form(CScreensManager::kMap)->Visible &&
                               s.Form(CScreensManager::kMap)->Alpha >= 0.6f;
                    },
                    3.0f));
    float menuX = 0.0f, menuY = 0.0f;
    ASSERT_TRUE(s.Form(CScreensManager::kMap)->Alpha < 1.0f &&
                h.ControlCentre(s.Form(CScreensManager::kMap), 151, &menuX, &menuY));
    h.Click(menuX, menuY);
    EXPECT_TRUE(h.RunUntil([&] { return Shown(s.Form(CScreensManager::kMainMenu)); }, 3.0f))
        << "the click was lost";

    // Play offers to continue; Back leads to the main menu, not the map.
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 1) &&
                h.WaitForForm(s.Form(CScreensManager::kStartQuest)));
    EXPECT_EQ(CScreensManager::WindowText(s.StartQuestText()), "1-2\nNormal");
    // Its caption is set no larger than the values it names.
    const auto letters = [](const CUxWindow* w) {
        return dynamic_cast<const CUxStatic&>(*w).MainText()->ScaleY;
    };
    const auto saved =
        FlowHarness::ShownWithText(*s.Form(CScreensManager::kStartQuest), "Your saved quest:");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_LE(letters(saved[0]), letters(s.StartQuestText()));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kStartQuest), 212) &&
                h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
    h.Frames(10);
    EXPECT_FALSE(Shown(s.Form(CScreensManager::kMap)) ||
                 Shown(s.Form(CScreensManager::kStartQuest)));

    // "New quest": No keeps the dialog, Yes starts level 1 afresh.
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 1) &&
                h.ClickControl(s.Form(CScreensManager::kStartQuest), 210));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 203) &&
                h.WaitForForm(s.Form(CScreensManager::kStartQuest)));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kStartQuest), 210) &&
                h.ClickControl(s.Form(CScreensManager::kMsgBox), 202));
    ASSERT_TRUE(h.PassStory() && h.WaitForForm(s.Form(CScreensManager::kMap)));
    EXPECT_EQ(Text(s.MapLevelLabel()), "1-1");
    EXPECT_EQ(g.GameFlow().Level() * 10 + g.GameFlow().Difficulty(), 10);
    EXPECT_EQ(g.GameShop().GoldenStars(), 0) << "the saved quest's star is not carried over";
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMap), 151) &&
                h.WaitForForm(s.Form(CScreensManager::kMainMenu)));

    // Seven more players, made outside the game; Vera has won a quest.
    for (const char* name : {"Ada", "Ben", "Cid", "Dot", "Eve", "Fay", "Vera"})
        fs::create_directories(std::string("Players/") + name);
    std::ofstream("Players/Vera/Settings.ini") << "[Main]\nVeteran=1\n";
    s.Profiles()->Enumerate();
    s.SelectProfile(s.FindProfileExact(first));
    s.RefreshProfileList();
    ASSERT_EQ(s.Profiles()->Count(), 8);
    const int32_t vera = s.FindProfileExact("Vera");
    ASSERT_GE(vera, s.kProfileRows - 1) << "Vera is below the list's first page";

    std::vector<std::string> players = {"Ada", "Ben", "Cid", "Dot", first, "Eve", "Fay", "Vera"};
    std::sort(players.begin(), players.end());

    // A row chosen, then Cancel: the player stays who they were.
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 6) &&
                h.WaitForForm(s.Form(CScreensManager::kProfiles)));
    ExpectPlayerList(h, players, first, -1, "seven players made");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 186));
    EXPECT_EQ(Checked(s.ProfileLines()[1]), 1);
    ExpectPlayerList(h, players, "Ada", -1, "the first player's row clicked");
    EXPECT_NE(s.ProfileName(s.SelectedProfile()), first);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 181) &&
                h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
    EXPECT_EQ(g.GamePlayerData().Profile()->Name, first);
    EXPECT_EQ(Text(s.WelcomeLine()), "Welcome, " + first);

    // Scrolled down to Vera (and one row back up and down again), chosen.
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 6) &&
                h.WaitForForm(s.Form(CScreensManager::kProfiles)));
    const int32_t top = s.ProfileTop();
    while (s.ProfileTop() + s.kProfileRows - 1 < vera)
        ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 184));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 183) &&
                h.ClickControl(s.Form(CScreensManager::kProfiles), 184));
    EXPECT_GT(s.ProfileTop(), top);
    const int32_t row = vera - s.ProfileTop();
    EXPECT_EQ(Text(s.ProfileLines()[static_cast<size_t>(row)]), "Vera");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 185 + row));
    ExpectPlayerList(h, players, "Vera", 2, "scrolled down to Vera");

    // Back up to the top, Cid deleted: the first player is chosen.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 183));
    ExpectPlayerList(h, players, "Vera", -1, "scrolled back up");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 188));
    ExpectPlayerList(h, players, "Cid", -1, "Cid's row clicked");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 182) &&
                h.ClickControl(s.Form(CScreensManager::kMsgBox), 202) &&
                h.WaitForForm(s.Form(CScreensManager::kProfiles)));
    players.erase(std::find(players.begin(), players.end(), "Cid"));
    ExpectPlayerList(h, players, "Ada", -1, "Cid deleted");
    // Zed made in the game: the last, chosen, on the list's last row. Deleted
    // there, the list goes back to its top with the first player chosen; made
    // again, the same.
    const auto makeZed = [&] {
        if (!h.ClickControl(s.Form(CScreensManager::kProfiles), 185) ||
            !h.WaitForForm(s.Form(CScreensManager::kNewProfile)))
            return false;
        for (size_t i = s.TypedName().size(); i > 0; --i)
            h.Type("\b");
        h.Type("Zed");
        return h.ClickControl(s.Form(CScreensManager::kNewProfile), 195) &&
               h.WaitForForm(s.Form(CScreensManager::kProfiles));
    };
    ASSERT_TRUE(makeZed());
    players.push_back("Zed");
    ExpectPlayerList(h, players, "Zed", 2, "Zed made");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 182) &&
                h.ClickControl(s.Form(CScreensManager::kMsgBox), 202) &&
                h.WaitForForm(s.Form(CScreensManager::kProfiles)));
    players.pop_back();
    ExpectPlayerList(h, players, "Ada", -1, "Zed deleted from the scrolled list");
    ASSERT_TRUE(makeZed());
    players.push_back("Zed");
    ExpectPlayerList(h, players, "Zed", 2, "Zed made again");
    // Ben renamed Bob outside the game; Vera chosen again.
    fs::rename("Players/Ben", "Players/Bob");
    s.Profiles()->Enumerate();
    s.RefreshProfileList();
    players[1] = "Bob";
    ExpectPlayerList(h, players, "Zed", 2, "Ben renamed Bob");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 189));
    ExpectPlayerList(h, players, "Vera", 2, "Vera chosen again");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 180) &&
                h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
    ASSERT_EQ(g.GamePlayerData().Profile()->Name, "Vera");
    EXPECT_EQ(g.GamePlayerData().Profile()->Veteran, 1);

    // A veteran is asked for the difficulty: Yes is Hard.
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 1) &&
                h.WaitForForm(s.Form(CScreensManager::kMsgBox)));
    EXPECT_EQ(s.MessageBoxPurpose(), CScreensManager::kPurposeDifficulty);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 202) && h.PassStory() &&
                h.WaitForForm(s.Form(CScreensManager::kMap)));
    EXPECT_EQ(g.GameFlow().Difficulty(), 1);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMap), 150) &&
                h.RunUntil([&] { return g.GameFlow().Mode() == kModeLevelIntro; }, 6.0f));
    EXPECT_EQ(g.GameFlow().Level() * 10 + g.GameFlow().Difficulty(), 11);
    // Her quest's first level holds no star of the quests before it.
    EXPECT_EQ(g.GameShop().GoldenStars(), 0);
}
