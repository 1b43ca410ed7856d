// One player's quest through the window, every input an SDL event at the pixel
// the control is drawn at: two levels and a purchase, a quit and a continue, a
// damaged save, a lost life, and (from a save prepared before it) the last
// level with the finale, the high-score table and the trophy.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/GamePlayerData.h"
#include "app/GameTutorial.h"
#include "app/flow/FlowHarness.h"
#include "app/flow/OnBackEnd.h"
#include "app/flow/ScriptedPlayer.h"
#include "backgrounds/BackgroundsManager.h"
#include "engine/DataPaths.h"
#include "engine/RenderDevice.h"
#include "engine/Renderer.h"
#include "platform/gpu/FrameProbe.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/os/Window.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/QuestState.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "screens/Trophies.h"
#include "support/PoolHeld.h"
#include "support/TempDir.h"

using namespace flowtest;

// On each back end: the rest of the suite draws through the software one.
class Journey : public OnBackEnd {};

INSTANTIATE_TEST_SUITE_P(BackEnds, Journey, ::testing::Values("soft", "gl", "surface"),
                         BackEndName);

TEST_P(Journey, OnePlayersQuestFromTheMainMenuToTheTrophies) {
    FlowHarness h(41);
    if (!h.Skip().empty())
        GTEST_SKIP() << h.Skip();
    ASSERT_EQ(h.Failure(), "") << h.Log();
    if (std::string(GetParam()) == "surface") {
        // A window without GL: the frames reach it through its surface.
        EXPECT_FALSE(h.Window().HasGl());
        h.Frames(20);
        const SDL_Surface* shown = SDL_GetWindowSurface(h.Window().Sdl());
        ASSERT_NE(shown, nullptr);
        std::set<uint32_t> colours;
        for (int y = 0; y < shown->h; y += 7)
            for (int x = 0; x < shown->w; x += 7)
                colours.insert(static_cast<const uint32_t*>(
                    shown->pixels)[static_cast<size_t>(y) * shown->pitch / 4 + x]);
        EXPECT_GT(colours.size(), 100u) << "the first screen is on the window";
    }
    h.CloseAwards = false; // the player closes them
    CGame* g = &h.Game();
    // On GL every draw state met on the way was made ready during the loading
    // (the frames after the device's making), none left to its first draw.
    std::vector<std::string> cold;
    const auto gl = [&] {
        return dynamic_cast<gpu::GlDevice*>(g->Renderer->GetDevice()->GetDevice());
    };
    const auto noteCold = [&] {
        if (gl())
            cold.insert(cold.end(), gl()->WarmUp().Misses().begin(), gl()->WarmUp().Misses().end());
    };
    if (gl())
        gl()->WarmUp().SetCheck(true);
    const std::string folder = "Players/" + g->GamePlayerData().Profile()->Name + "/";
    const int32_t tnt = CUpgradeState::kFirstBonusItem; // on sale from level 2
    const auto play = [&](float seconds) { return ScriptedPlayer(h).PlayLevel(seconds); };
    const auto score = [&] { return h.Field().GetCounters().Sets[1].Get(0); };
    std::string offered;
    bool notice = false;

    // Level 1 won, its star buys the TNT bonus; level 2 won; a few moves in
    // level 3, and once the board is taken for the save the window closes.
    ASSERT_EQ(play(300.0f), ScriptedPlayer::kWon);
    // The map stands once it has come in: the main loop may wait for the
    // player rather than draw the same picture again.
    ASSERT_TRUE(h.BackToMap(8.0f, tnt));
    h.MoveTo(500.0f, -376.0f); // the pointer in a corner where nothing lights up
    EXPECT_TRUE(h.RunUntil([&] { return g->Standing(); }, 5.0f))
        << "nothing new " << g->Renderer->ShowedNothingNew();
    ASSERT_TRUE(h.ClickControl(g->Screens->Form(CScreensManager::kMap), 150) &&
                h.RunUntil([&] { return g->GameFlow().Mode() == kModeLevelIntro; }, 1.0f));
    ASSERT_EQ(play(300.0f), ScriptedPlayer::kWon);
    ASSERT_TRUE(h.PlayOnFromMap());
    const int32_t afterTwo = score();
    play(4.0f);
    if (g->GameTutorial().TipState() == 1)
        h.Click(100.0f, 0.0f);
    ASSERT_TRUE(h.RunUntil(
        [&] {
            return g->GamePlayerData().Quest()->SavedSubState == CQuestState::kTakenInPlay &&
                   g->GamePlayerData().CaptureClock() == 0;
        },
        15.0f));
    const int32_t atQuit = g->GamePlayerData().Quest()->Counters.Sets[1].Get(0);
    noteCold();
    ASSERT_TRUE(h.Restart(43));
    g = &h.Game();
    EXPECT_FALSE(g->Screens->Coming(EScreen::kMainMenu)) << "the main menu waits after the loading";
    if (gl())
        gl()->WarmUp().SetCheck(true);
    // The main menu, its leaves falling, never stands.
    h.Frames(60);
    int stood = 0;
    for (int i = 0; i < 10; ++i) {
        h.Frames(FlowHarness::kRenderEvery);
        stood += g->Standing() ? 1 : 0;
    }
    EXPECT_EQ(stood, 0) << "frames of the main menu that stood";
    // Its slow sways (vines, the hanging map) step fifteen times a second and
    // its foliage five, each step under a pixel: a frame redraws an eighth of
    // the window on average, where steps twice as often redrew a fifth.
    EXPECT_LT(h.StandingRedraw(), 0.15) << "the main menu";
    // Run by the game's own loop, the menu keeps moving: the loop never waits
    // on it, each pass shows a frame, and each reads the window's queue once
    // (every read pumps the window system's events).
    {
        MainLoopLimits limits;
        limits.exitAfterMs = 1000;
        CMainLoop loop(h.Window(), *g, limits);
        gpu::FrameProbe& probe = *g->Renderer->Probe();
        const uint64_t shown0 = probe.FramesShown(), reads0 = h.Window().ReadsToTheEnd();
        loop.Run();
        const int64_t shown = static_cast<int64_t>(probe.FramesShown() - shown0);
        const int64_t reads = static_cast<int64_t>(h.Window().ReadsToTheEnd() - reads0);
        EXPECT_EQ(loop.Waits(), 0) << "passes that waited on the moving menu";
        EXPECT_GE(shown, loop.Frames() - 1) << "frames shown of " << loop.Frames() << " passes";
        EXPECT_LE(reads, loop.Frames() + 1) << "reads of the queue in " << loop.Frames() << " passes";
    }
    CScreensManager& s = *g->Screens;

    // The next run goes on there, the TNT bought; then, its save damaged on
    // the disk, the shop's copy after level 2 comes instead, and is said to.
    ASSERT_TRUE(h.ContinueQuest(&offered, &notice));
    EXPECT_EQ(offered + (notice ? ", damaged" : ""), "1-3\nNormal");
    EXPECT_EQ(score(), atQuit);
    EXPECT_EQ(g->Shop->Upgrades().tier[tnt], 1);
    // Save and Quit once the level's menu has stood a moment, every worker of
    // the pool busy from the click on: the main menu's pictures and its
    // backdrop's were made while the level's menu stood, so the way out is
    // whole and quick. The main menu comes within half a second of the
    // tokens' fall, and never over the level's backdrop.
    {
        h.Key(os::Vk::Escape);
        const CSharedPtr<CUxForm>& levelMenu = s.Form(CScreensManager::kGameMenu);
        ASSERT_TRUE(h.WaitForForm(levelMenu));
        h.Frames(static_cast<int>(0.5f / FlowHarness::kDt));
        testsupport::PoolHeld held(std::chrono::minutes(1));
        h.WaitForPictures = false; // a player's frames run on meanwhile
        // The menu, or the box of a score that entered the table in its place.
        const CUxForm& menu = *s.Form(CScreensManager::kMainMenu);
        const CUxForm& box = *s.Form(CScreensManager::kMsgBox);
        int frames = 0, menuOverLevel = 0, menuAt = 0;
        float branchAtMenu = -1.0f;
        h.EachFrame = [&] {
            ++frames;
            const bool shown = (menu.Visible && menu.Alpha > 0.0f) || (box.Visible && box.Alpha > 0.0f);
            if (shown && g->Backgrounds->GetCurrentId() != CBackgroundsManager::kMainMenu)
                ++menuOverLevel;
            if (shown && menuAt == 0) {
                menuAt = frames;
                branchAtMenu = g->Backgrounds->MainMenu().FrontAlpha;
            }
        };
        ASSERT_TRUE(h.ClickControl(levelMenu, 13));
        const float fall = g->Paths.LevelEndDelay;
        EXPECT_TRUE(h.RunUntil([&] { return menuAt > 0; }, fall + 2.0f))
            << "the main menu did not come while the pool was busy";
        h.EachFrame = nullptr;
        EXPECT_LE(static_cast<float>(menuAt) * FlowHarness::kDt, fall + 0.5f)
            << "the emptied board stood before the main menu came";
        EXPECT_EQ(menuOverLevel, 0) << "frames showed the main menu over the level's backdrop";
        EXPECT_LT(branchAtMenu, 0.5f) << "the branch came whole over the level's screen";
        EXPECT_TRUE(held.Held()) << "a pass of the main loop waited for the busy pool";
        held.Release();
        h.WaitForPictures = true;
        if (h.WaitForForm(s.Form(CScreensManager::kMsgBox), 1.0f)) {
            ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 200) &&
                        h.ClickControl(s.Form(CScreensManager::kHighScores), 250));
        }
        ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
    }
    testsupport::WriteFile(folder + "Quest.sav", "damaged");
    ASSERT_TRUE(h.ContinueQuest(&offered, &notice));
    EXPECT_EQ(offered + (notice ? ", damaged" : ""), "1-3\nNormal, damaged");
    EXPECT_EQ(score(), afterTwo);

    // Time runs out: the life goes, and the copy comes back once more.
    play(3.0f);
    g->GameFlow().SetTimeLeft(0.1f);
    ASSERT_EQ(play(5.0f), ScriptedPlayer::kLost);
    ASSERT_TRUE(h.PlayOnFromMap(12.0f));
    EXPECT_EQ(g->GameFlow().Level(), 3);
    EXPECT_EQ(score(), afterTwo);
    EXPECT_EQ(CScreensManager::WindowText(s.LivesText()), "2");

    // The copy made ready for the last level, with a score for the table;
    // the level won: its results, its awards, the finale's closing page, the
    // new row of the high-score table, and the quest's trophy on the trophy
    // screen.
    ASSERT_TRUE(h.RunUntil([&] { return g->GameFlow().SubState() == kSubPlay; }, 6.0f) &&
                h.SaveAndQuit());
    CQuestState last;
    ASSERT_EQ(last.Load(folder + "QuestAS1.sav"), 1);
    last.Level = CGame::kQuestLevels - 1;
    last.Counters.Sets[1].Counters[0] = 60000;
    ASSERT_EQ(last.Save(folder + "Quest.sav"), 1);
    ASSERT_TRUE(h.ContinueQuest(&offered, &notice));
    EXPECT_EQ(offered, "5-12\nNormal");
    play(3.0f);
    h.CollectAllGems();
    ASSERT_EQ(play(5.0f), ScriptedPlayer::kWon);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kStatistics), 30, 8.0f));
    const CSharedPtr<CUxForm>& awards = s.Form(CScreensManager::kTrophies);
    ASSERT_TRUE(
        h.RunUntil([&] { return g->GameFlow().Mode() == kModeQuestEnd || awards->Visible; }, 8.0f));
    ASSERT_TRUE(!awards->Visible || h.ClickControl(awards, FlowHarness::kIdAwardsClose));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kWin), 161, 10.0f));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 200) &&
                h.WaitForForm(s.Form(CScreensManager::kHighScores)));
    ASSERT_GE(s.HighScoreNew(), 0);
    const std::string row =
        CScreensManager::WindowText(s.HighScoreNameTexts()[size_t(s.HighScoreNew())]);
    EXPECT_EQ(row.rfind(g->GamePlayerData().Profile()->Name, 0), 0u);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kHighScores), 250) &&
                h.ClickControl(s.Form(CScreensManager::kMainMenu), 20));
    ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kTrophies)));
    EXPECT_TRUE(s.TrophyMedals()[CTrophies::kQuestWon].Windows[0]->Visible);
    EXPECT_GE(testsupport::ReadFile(folder + CTrophies::kFileName).at(4 * CTrophies::kQuestWon), 1);
    EXPECT_TRUE(h.ClickControl(s.Form(CScreensManager::kTrophies), FlowHarness::kIdAwardsClose));
    EXPECT_FALSE(std::filesystem::exists(folder + "Quest.sav")) << "the ended quest's save goes";
    noteCold();
    EXPECT_EQ(cold, std::vector<std::string>{});
}
