// The game's quest files: shop copies, lost lives, and a game that is no quest.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/Game.h"
#include "app/GamePlayerData.h"
#include "app/core/AppTestSupport.h"
#include "engine/Renderer.h"
#include "playerdata/QuestState.h"
#include "screens/ShopScreen.h"
#include "support/TempDir.h"

using namespace apptest;

TEST(GameQuestSaves, ShopCopiesLostLivesAndTheContinueOrder) {
    TempDir dir;
    EnterDir enter(dir.Path());
    CGame g(CSharedPtr<CRenderer>(), nullptr, CSharedPtr<snd::Audio>());
    std::filesystem::create_directories("Players/Ann");
    g.GamePlayerData().MakeProfileCurrent(g.GamePlayerData().FindProfile("Ann"));
    testsupport::WriteFile("Players/Ann/QuestAS2.sav", "old");
    g.GamePlayerData().RotateQuestAutoSaves(0);
    EXPECT_FALSE(std::filesystem::exists("Players/Ann/QuestAS2.sav")) << "no first copy";
    g.GameFlow().ShowShop();
    // A shop without a page: it keeps the tiers and the stars.
    g.Shop = CSharedPtr<CShopScreen>(new CShopScreen({}, {}, {}, {}, {}, {}, {}));
    g.Shop->SetGoldenStars(5000);
    // Both copies are taken with two lives, fewer than levels 7 to 30 leave.
    g.GameFlow().SetLives(2);
    for (int32_t level : {7, 8}) {
        g.GameFlow().SetLevel(level);
        g.GameFlow().SetLevelCompleted(1);
        g.GamePlayerData().AutoSaveAfterLevel();
    }
    CQuestState q;
    ASSERT_EQ(q.Load("Players/Ann/Quest.sav"), 1) << "stars clamped to what loads";
    // The first copy keeps the game's lives; the second raises them to the
    // level's minimum.
    g.GameFlow().SetLives(1);
    ASSERT_EQ(g.GamePlayerData().LoadQuestAutoSave(0), 1);
    EXPECT_EQ(g.GamePlayerData().Quest()->Lives, 1);
    ASSERT_EQ(g.GamePlayerData().LoadQuestAutoSave(1), 1);
    EXPECT_EQ(g.GamePlayerData().Quest()->Level, 7);
    EXPECT_EQ(g.GamePlayerData().Quest()->Lives, 4);
    EXPECT_EQ(ReadFile("Players/Ann/QuestAS1.sav"), ReadFile("Players/Ann/QuestAS2.sav"));
    // A copy taken in play is no copy to go back to.
    CQuestState inPlay = *g.GamePlayerData().Quest();
    inPlay.SavedSubState = CQuestState::kTakenInPlay;
    ASSERT_EQ(inPlay.Save("Players/Ann/QuestAS1.sav"), 1);
    EXPECT_EQ(g.GamePlayerData().LoadQuestAutoSave(0), 0);

    // Continue: the main save, else the newest good copy.
    g.GamePlayerData().DeleteQuestSaves(1, 1);
    ASSERT_EQ(g.GamePlayerData().LoadQuestToContinue(), 0) << "no quest, no change";
    EXPECT_EQ(g.GamePlayerData().Quest()->Level, 8);
    testsupport::WriteFile("Players/Ann/Quest.sav", "damaged");
    ASSERT_EQ(g.GamePlayerData().LoadQuestToContinue(), 1);
    EXPECT_EQ(g.GamePlayerData().Quest()->SavedSubState, CQuestState::kTakenInPlay);
    testsupport::WriteFile("Players/Ann/QuestAS1.sav", "damaged");
    ASSERT_EQ(g.GamePlayerData().LoadQuestToContinue(), 2);
    EXPECT_EQ(g.GamePlayerData().Quest()->SavedSubState, CQuestState::kTakenInShop);
    // The restore copies whole chunks exactly.
    testsupport::WriteFile("Players/Ann/QuestAS2.sav", std::string(4096, 'x'));
    ASSERT_EQ(g.GamePlayerData().RestoreQuestAutoSave(0), 1);
    EXPECT_EQ(ReadFile("Players/Ann/QuestAS1.sav"), std::string(4096, 'x'));
}
