// The quest between its levels and between two quests, as a player sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/GamePlayAids.h"
#include "app/GamePlayerData.h"
#include "app/GameShop.h"
#include "app/flow/FlowHarness.h"
#include "backgrounds/BackgroundsManager.h"
#include "effects/DuneEffect.h"
#include "effects/Sandbox.h"
#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/QuestState.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "screens/Trophies.h"
#include "screens/UpgradeState.h"
#include "support/TempDir.h"

using namespace flowtest;

// The map's flag walks on after a won level; a save in the shop brings back
// the stage's progress and the sand, a save in play the called totem; a quest
// finished as the window closes makes a veteran, whose next quest may be hard
// and opens with the story, and stays hard when continued.
TEST(StoryFlow, TheFlagTheSavesAndTheVeteransNextQuest) {
    FlowHarness h(47);
    if (!h.Skip().empty())
        GTEST_SKIP() << h.Skip();
    ASSERT_EQ(h.Failure(), "") << h.Log();
    CGame* g = &h.Game();
    CScreensManager* s = g->Screens.Get();
    g->GamePlayerData().SetQuestTutorial(0);
    const std::string folder = "Players/" + g->GamePlayerData().Profile()->Name + "/";
    const auto restart = [&](uint32_t seed) {
        return h.Restart(seed) && (g = &h.Game()) && (s = g->Screens.Get());
    };
    const auto play = [&] {
        return h.RunUntil([&] { return g->GameFlow().SubState() == kSubPlay; }, 6.0f);
    };
    const auto flagOn = [&](size_t marker) {
        const CVector3& m = s->MapMarkers()[0][marker]->Offset;
        return s->MapFlag()->Offset.X == m.X + g->Layout.FlagShift[0] &&
               s->MapFlag()->Offset.Y == m.Y + g->Layout.FlagShift[1];
    };

    // Level 1 won with sand in the box; the window closes in its shop, where
    // the green totem was had.
    ASSERT_TRUE(play());
    g->GamePlayAids().FieldSandbox()->AddSand(0.4, 10.5);
    h.CollectAllGems();
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kStatistics), 30, 10.0f));
    ASSERT_TRUE(h.RunUntil([&] { return g->GameShop().InShop() && g->Shop->FadeLevel() >= 1.0f; }, 6.0f));
    const double sand = g->GamePlayAids().KeptSandLevel();
    std::vector<int32_t> tiers = g->Shop->Upgrades().tier;
    tiers[9] = 1;
    g->Shop->RestoreUpgrades(tiers, g->Shop->Upgrades().stars);
    // The save is then damaged outside the game: a level time and a bonus
    // below their least tiers. Continued, they stand at those least tiers.
    ASSERT_TRUE(h.Restart(53, [&] {
        CQuestState q;
        ASSERT_EQ(q.Load(folder + "Quest.sav"), 1);
        q.Upgrades[CUpgradeState::kItemLevelTime] = -5;
        q.Upgrades[13] = -9; // the flash bonus, not yet offered
        ASSERT_EQ(q.Save(folder + "Quest.sav"), 1);
    }));
    g = &h.Game();
    s = g->Screens.Get();

    // Continued in the shop with the won level lit; the flag, still on level
    // 1, walks on to level 2; level 2 starts with the sand level 1 handed on.
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kMainMenu), 1) &&
                h.ClickControl(s->Form(CScreensManager::kStartQuest), 211) &&
                h.WaitForForm(s->Form(CScreensManager::kShop)));
    EXPECT_EQ(g->Backgrounds->GetStageResult(), 1);
    ASSERT_TRUE(h.PassShop() && h.WaitForForm(s->Form(CScreensManager::kMap)));
    EXPECT_TRUE(flagOn(0));
    // It walks there frame by frame, never a step back.
    const CVector3& next = s->MapMarkers()[0][1]->Offset;
    const auto togo = [&] {
        return std::hypot(s->MapFlag()->Offset.X - next.X - g->Layout.FlagShift[0],
                          s->MapFlag()->Offset.Y - next.Y - g->Layout.FlagShift[1]);
    };
    float last = togo();
    int steps = 0, back = 0;
    EXPECT_TRUE(h.RunUntil(
        [&] {
            const float d = togo();
            steps += d < last ? 1 : 0;
            back += d > last ? 1 : 0;
            last = d;
            return flagOn(1);
        },
        3.0f));
    EXPECT_GE(steps, 10);
    EXPECT_EQ(back, 0);
    EXPECT_EQ(g->Shop->Upgrades().tier[CUpgradeState::kItemLevelTime], 0);
    EXPECT_EQ(g->Shop->Upgrades().tier[13], -1);
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kMap), 150));
    EXPECT_NEAR(g->GamePlayAids().FieldSandbox()->MeanLevel, sand, 0.01);
    EXPECT_EQ(g->GameFlow().TimeLimit(), 240.0f) << "the least level time";

    // The green totem called, and called again after "save and quit".
    ASSERT_TRUE(play());
    h.Field().GetTotems().PushRequest(0);
    ASSERT_TRUE(h.RunUntil(
        [&] {
            return h.Field().GetTotems().HasSelection() && g->GamePlayerData().CaptureClock() == 0.0f;
        },
        10.0f));
    std::string offered;
    bool notice = false;
    ASSERT_TRUE(h.SaveAndQuit() && h.ContinueQuest(&offered, &notice));
    EXPECT_TRUE(h.RunUntil([&] { return h.Field().GetTotems().Selected == 0; }, 3.0f));

    // The last level won; the window closes on the closing page: the quest is
    // over (its save gone, its trophy given) and its player a veteran.
    apptest::StartQuestLevel(*g, CGame::kQuestLevels);
    ASSERT_TRUE(play());
    h.CollectAllGems();
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kStatistics), 30, 8.0f));
    ASSERT_TRUE(h.WaitForForm(s->Form(CScreensManager::kWin), 15.0f) &&
                g->GamePlayerData().Profile()->Veteran == 0);
    ASSERT_TRUE(std::filesystem::exists(folder + "Quest.sav") && restart(59));
    EXPECT_EQ(g->GamePlayerData().Profile()->Veteran, 1);
    EXPECT_FALSE(std::filesystem::exists(folder + "Quest.sav"));
    EXPECT_GE(testsupport::ReadFile(folder + CTrophies::kFileName).at(4 * CTrophies::kQuestWon), 1);

    // The next quest asks about the hard mode: yes. Its story, a page a
    // click, or Skip; then the map, and level 1 is hard.
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kMainMenu), 1) &&
                h.WaitForForm(s->Form(CScreensManager::kMsgBox)));
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kMsgBox), 202) &&
                h.WaitForForm(s->Form(CScreensManager::kIntro)));
    EXPECT_TRUE(s->StoryTexts()[0]->Visible && !s->StoryTexts()[1]->Visible);
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kIntro), 160));
    EXPECT_TRUE(s->StoryTexts()[1]->Visible && !s->StoryTexts()[0]->Visible &&
                !s->Form(CScreensManager::kMap)->Visible);
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kIntro), 162) &&
                h.WaitForForm(s->Form(CScreensManager::kMap)));
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kMap), 150) && play());
    EXPECT_EQ(h.Field().GetHardMode(), 1);
    // The hard mode's frenzy bar fills at half the normal pace: 0.05 of a bar
    // for each unit of sand, where a normal level's first frenzy gains 0.1.
    EXPECT_NEAR(g->GamePlayAids().FieldSandbox()->FrenzyGain, 0.05, 1e-6);
    // Saved, and continued after a restart: still hard.
    ASSERT_TRUE(h.RunUntil(
        [&] { return g->GamePlayerData().Quest()->State == CQuestState::kWorthSaving; }, 8.0f));
    ASSERT_TRUE(h.SaveAndQuit() && restart(61) && h.ContinueQuest(&offered, &notice));
    EXPECT_EQ(offered, "1-1\nHard");
    EXPECT_EQ(h.Field().GetHardMode(), 1);
    EXPECT_NEAR(g->GamePlayAids().FieldSandbox()->FrenzyGain, 0.05, 1e-6);
}
