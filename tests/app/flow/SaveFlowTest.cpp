// A quest saved, continued, damaged, sent back a level and stopped by a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/GameContinue.h"
#include "app/GamePlayerData.h"
#include "app/GameShop.h"
#include "app/flow/FlowHarness.h"
#include "app/flow/ScriptedPlayer.h"
#include "backgrounds/BackgroundsManager.h"
#include "bonuses/Bonus.h"
#include "bonuses/BonusDrawn.h"
#include "effects/DuneEffect.h"
#include "effects/Sandbox.h"
#include "engine/BitmapFont.h"
#include "engine/PlayFieldStore.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/Texture.h"
#include "platform/gpu/TextureLoader.h"
#include "platform/os/Window.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/QuestState.h"
#include "playerdata/ScoreTable.h"
#include "playfield/GemsBar.h"
#include "playfield/PlayField.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "screens/ShopStar.h"
#include "screens/UpgradeState.h"
#include "platform/os/WorkerPool.h"
#include "support/ChildTest.h"
#include "support/HungReads.h"
#include "support/PoolHeld.h"
#include "support/TempDir.h"
#include "totems/TotemPanel.h"
#include "ui/UxForm.h"

using namespace flowtest;

namespace {

// Menu, Save and Quit from a level in play, the main menu's backdrop on a
// mount that does not answer: the level's menu (which stages it) and the quit
// go on frame after frame, never reading it on the frames' thread, and the
// quest is saved; late, the main menu comes without that picture.
void SaveAndQuitWithTheBackdropHung(FlowHarness& h) {
    CGame* g = &h.Game();
    std::optional<testsupport::HungReads> hung;
    hung.emplace(std::vector<std::string>{"MainBack.jpg"}, std::chrono::seconds(30),
                 std::this_thread::get_id());
    h.Key(os::Vk::Escape);
    // Quit while every worker of the pool is busy with other work, the main
    // menu's pictures not made: the level screen stands whole, its board and
    // the HUD over it, until the menu can come, and then both leave
    // together; no frame draws the HUD (score, clock, lives, Menu) without
    // its board.
    {
        const CUxForm& hud = *g->Screens->Form(CScreensManager::kQuest);
        int32_t* board = &h.Field().GetStore()->Fade.Shown;
        int frames = 0, torn = 0;
        const auto watch = [&] {
            const FlowHarness::Picture all = h.Drawn();
            const bool hudSeen = h.Drawn(FlowHarness::DrawFlagsOf(hud)).argb != all.argb;
            const bool boardSeen = h.Drawn({board}).argb != all.argb;
            ++frames;
            torn += hudSeen && !boardSeen ? 1 : 0;
        };
        testsupport::PoolHeld held(std::chrono::minutes(1));
        h.WaitForPictures = false; // a player's frames run on meanwhile
        ASSERT_TRUE(h.ClickControl(g->Screens->Form(CScreensManager::kGameMenu), 13));
        ASSERT_TRUE(h.RunUntil([&] { return g->GameFlow().Mode() == kModeMenu; }, 6.0f));
        h.EachFrame = watch;
        h.Frames(30);
        EXPECT_TRUE(held.Held()) << "a pass of the main loop waited for the busy pool";
        held.Release();
        EXPECT_TRUE(hung->Held(std::chrono::seconds(10))) << "the backdrop was never read";
        g->Device->Pictures().SetLateAfter(std::chrono::steady_clock::duration::zero());
        ASSERT_TRUE(h.RunUntil([&] { return !hud.Visible; }, 6.0f))
            << "the level screen stayed: backdrop " << g->Backgrounds->GetCurrentId()
            << ", main menu shown " << g->Screens->Form(CScreensManager::kMainMenu)->Visible;
        h.EachFrame = nullptr;
        EXPECT_EQ(torn, 0) << torn << " of " << frames << " frames drew the HUD without its board";
    }
    EXPECT_EQ(hung->Spared(), std::vector<std::string>()) << "read on the frames' thread";
    hung.reset();
    g->Device->Pictures().SetLateAfter(std::chrono::minutes(1));
    h.WaitForPictures = true;
}

} // namespace

TEST(SaveFlow, QuitContinueFallBackLoseALifeAndStopOnASignal) {
    FlowHarness h(17);
    if (!h.Skip().empty())
        GTEST_SKIP() << h.Skip();
    ASSERT_EQ(h.Failure(), "") << h.Log();
    CGame* g = &h.Game();
    g->GamePlayerData().SetQuestTutorial(0);
    const std::string folder = "Players/" + g->GamePlayerData().Profile()->Name + "/";
    const auto restart = [&](uint32_t seed) { return h.Restart(seed) && (g = &h.Game()); };
    const auto inPlayCapture = [&] {
        return g->GameFlow().SubState() == kSubPlay &&
               g->GamePlayerData().Quest()->State == CQuestState::kWorthSaving &&
               g->GamePlayerData().Quest()->SavedSubState == CQuestState::kTakenInPlay;
    };

    // Level 1 won: the shop's automatic copy, then level 2 from the map.
    ASSERT_TRUE(h.RunUntil([&] { return g->GameFlow().SubState() == kSubPlay; }, 4.0f));
    h.CollectAllGems();
    ASSERT_TRUE(h.PlayOnFromMap(15.0f));
    CQuestState shop;
    ASSERT_EQ(shop.Load(folder + "QuestAS1.sav"), 1) << h.Log();

    // A little play on level 2 with two of its gems collected, then "save and
    // quit" from the level menu.
    ScriptedPlayer(h).PlayLevel(6.0f);
    // The last swap's cascade may still be catching gems.
    ASSERT_TRUE(h.RunUntil([&] { return h.Field().IsIdle(true) == 1; }, 8.0f));
    const int32_t gemsLeft = g->GameFlow().LevelGems() - 2;
    // The frenzy bar partly filled: Continue brings it back where the save
    // left it.
    constexpr double kFrenzy = 0.35;
    h.Field().GetDune()->Sandbox->FrenzyProgress = kFrenzy;
    h.ResumeBoardWithGemsLeft(gemsLeft);
    // (A capture taken before the bar was filled may hold the same gems.)
    ASSERT_TRUE(h.RunUntil(
        [&] {
            return inPlayCapture() && g->GamePlayerData().Quest()->GemsRemaining == gemsLeft &&
                   g->GamePlayerData().Quest()->SandTime >= kFrenzy;
        },
        10.0f));
    SaveAndQuitWithTheBackdropHung(h);
    CQuestState saved;
    ASSERT_EQ(saved.Load(folder + "Quest.sav"), 1);
    ASSERT_GE(saved.SandTime, kFrenzy);

    // The next run continues it: the same level, board, score and clock.
    ASSERT_TRUE(restart(19));
    // The main menu comes with its text, in the first frame it shows: its
    // letters are made before it opens.
    {
        const CSharedPtr<CUxForm>& menu = g->Screens->Form(CScreensManager::kMainMenu);
        const CUxWindow& welcome = *g->Screens->WelcomeLine();
        for (const CSharedPtr<CBitmapFont>& font : g->Fonts)
            EXPECT_FALSE(font->Texture->Deferred()) << "the main menu opens before its letters";
        ASSERT_TRUE(h.RunUntil([&] { return menu->Visible && menu->Alpha > 0.0f; }, 3.0f));
        EXPECT_TRUE(h.SeenAt(FlowHarness::DrawFlagsOf(welcome), welcome.Position.X,
                             welcome.Position.Y, welcome.Width, welcome.Height))
            << "the main menu came without its welcome line";
    }
    ASSERT_TRUE(h.ClickControl(g->Screens->Form(CScreensManager::kMainMenu), 1));
    EXPECT_EQ(CScreensManager::WindowText(g->Screens->StartQuestText()), "1-2\nNormal");
    // Continued, once the player has read the form, while every worker of
    // the pool is busy with other work: the level's pictures and its stage's
    // backdrop were made while the form stood, one picture of its HUD is
    // still on its way. The form stands over the main menu's backdrop until
    // the HUD can come, the level's backdrop comes in the frame the HUD's
    // fade begins, and no pass of the main loop waits for the pool.
    // (A level whose pictures are not made waits for them: QuestFlow.)
    {
        ASSERT_TRUE(h.WaitForForm(g->Screens->Form(CScreensManager::kStartQuest)));
        h.Frames(static_cast<int>(0.5f / FlowHarness::kDt)); // read
        h.ClickCards = false;
        const CUxForm& hud = *g->Screens->Form(CScreensManager::kQuest);
        CSharedPtr<CTexture> late;
        for (const CSharedPtr<CUxWindow>& w : hud.Children)
            for (const CSharedPtr<CSpriteQuad>& p : w->Pictures)
                if (late.IsNull() && !p->Texture.IsNull() && p->Texture->HasTexture())
                    late = p->Texture;
        ASSERT_FALSE(late.IsNull() || gpu::Failed(late->DeferFrom()));
        int frame = 0, switched = 0, began = 0;
        h.EachFrame = [&] {
            ++frame;
            if (!switched && g->Backgrounds->GetCurrentId() == CBackgroundsManager::kMuseum)
                switched = frame;
            if (!began && hud.Visible && hud.Alpha > 0.0f)
                began = frame;
        };
        // A pass that waited for the pool would wait the whole minute.
        testsupport::PoolHeld held(std::chrono::minutes(1));
        h.WaitForPictures = false; // a player's frames run on meanwhile
        ASSERT_TRUE(h.ClickControl(g->Screens->Form(CScreensManager::kStartQuest), 211));
        h.Frames(2);
        EXPECT_TRUE(held.Held()) << "a pass of the main loop waited for the busy pool";
        held.Release();
        h.WaitForPictures = true;
        ASSERT_TRUE(h.RunUntil([&] { return g->GameFlow().Mode() == kModeLevelIntro; }, 2.0f));
        h.EachFrame = nullptr;
        EXPECT_TRUE(frame > 3 && switched == began)
            << "the level's backdrop came in frame " << switched << ", its HUD in frame " << began;
        EXPECT_EQ(g->Backgrounds->GetCurrentId(), CBackgroundsManager::kMuseum)
            << "the level came over another backdrop";
        EXPECT_EQ(g->Backgrounds->GetStageResult(), 1)
            << "the continued quest's backdrop does not show the level already won";
        h.Frames(5);
        EXPECT_EQ(g->GameFlow().Mode(), kModeLevelIntro);
        EXPECT_NEAR(h.Field().GetDune()->Sandbox->FrenzyProgress, saved.SandTime, 1e-4)
            << "the frenzy bar did not start where the save left it";
        h.ClickCards = true;
    }
    ASSERT_TRUE(h.RunUntil([&] { return h.Field().IsIdle(true) == 1; }, 5.0f));
    int32_t gemsOnBoard = 0;
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c) {
            const CSharedPtr<CCap>& cap = h.Field().CapAt(c, r);
            ASSERT_FALSE(cap.IsNull());
            EXPECT_EQ(cap->IsSteel() ? 101 : cap->Colour + 1,
                      std::abs(saved.Cell(CQuestState::kColourGrid, c, r)));
            gemsOnBoard += cap->Gem != 0 ? 1 : 0;
        }
    EXPECT_EQ(h.Field().GetCounters().Sets[1].Get(0), saved.Counters.Sets[1].Get(0));
    EXPECT_FLOAT_EQ(g->GameFlow().TimeLeft(), saved.TimeLeft);
    EXPECT_EQ(h.Field().GetGemsToCollect(), gemsLeft) << "the gems collected stay collected";
    // Those on the board are of them; only the rest are still to come.
    EXPECT_GT(gemsOnBoard, 0);
    EXPECT_EQ(gemsOnBoard + h.Field().GetGemPool(), gemsLeft);
    EXPECT_EQ(g->GemsBar->TotalCollected(), 2);

    // A stop signal ends the loop like a closed window, with the save.
    ASSERT_TRUE(h.RunUntil(inPlayCapture, 10.0f));
    CMainLoop::InstallStopSignals();
    std::raise(SIGTERM);
    CMainLoop loop(h.Window(), *g, MainLoopLimits::Unheld(50));
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(loop.Frames(), 0);
    ASSERT_EQ(saved.Load(folder + "Quest.sav"), 1);
    EXPECT_EQ(saved.SavedSubState, CQuestState::kTakenInPlay);

    // The window closed while every worker of the pool is busy and pictures
    // are queued for screens that will not open now: the quit waits for none.
    {
        testsupport::PoolHeld held(std::chrono::minutes(1));
        std::vector<CSharedPtr<CTexture>> unmade;
        for (const CSharedPtr<CTexture>& t : g->Device->GetTextures())
            if (t->Deferred())
                unmade.push_back(t);
        ASSERT_FALSE(unmade.empty());
        g->Device->Pictures().Request(unmade);
        unmade.clear();
        ASSERT_TRUE(h.Restart(23, [&] {
            EXPECT_TRUE(held.Held())
                << "the quit waited for the pictures queued for screens that will not open";
            held.Release();
        }));
        g = &h.Game();
    }

    // A damaged main save: the shop's copy is offered, and the player is told.
    // (That copy owns the TNT and Solidarity bonuses, whose pictures its page
    // shows in their beds.)
    {
        CQuestState copy;
        ASSERT_EQ(copy.Load(folder + "QuestAS1.sav"), 1);
        copy.Upgrades[CUpgradeState::kFirstBonusItem] = 0;
        copy.Upgrades[CUpgradeState::kFirstBonusItem + 4] = 0;
        ASSERT_EQ(copy.Save(folder + "QuestAS1.sav"), 1);
    }
    testsupport::WriteFile(folder + "Quest.sav", "damaged");
    // Continued into the shop by a quick player while every worker of the
    // pool is busy with other work (from the form's first frame on, before
    // the shop's pictures could be made while it stood), its page and its
    // figures' shop pictures still to be made (the level it leads to asks for
    // the same figures): no pass of the main loop decodes them itself or
    // waits for them, nothing of the shop is drawn before they are made (its
    // form, its stars and their sparkles, its covers, its bonus pictures),
    // the form stands meanwhile, and a click made where its Done will be is
    // not taken by a shop the player cannot see. Once the pool is free, the
    // shop shows its own pictures.
    // The notice comes with its dialog however long that is held back (here
    // by pictures still on their way), never alone over the main menu.
    {
        testsupport::PoolHeld held(std::chrono::minutes(1));
        h.WaitForPictures = false;
        CSharedPtr<CTexture> slow;
        for (const CSharedPtr<CTexture>& t : g->Device->GetTextures())
            slow = t->Deferred() ? t : slow;
        ASSERT_FALSE(slow.IsNull());
        CScreenChange change;
        change.Close(EScreen::kMainMenu).Wait(g->Device->Pictures().Request({slow}), "held");
        ASSERT_EQ(g->GameContinue().OfferContinue(change), 1);
        h.Frames(5);
        EXPECT_FALSE(g->Screens->Form(CScreensManager::kMsgBox)->Visible)
            << "the notice showed before its dialog";
        g->Device->Pictures().MakeNow(*slow);
        h.WaitForPictures = true;
    }
    {
        const CSharedPtr<CUxForm>& shop = g->Screens->Form(CScreensManager::kShop);
        const CSharedPtr<CUxForm>& form = g->Screens->Form(CScreensManager::kStartQuest);
        const CSharedPtr<CUxWindow> done = shop->FindChild(ctl::kShopDone);
        ASSERT_FALSE(done.IsNull());
        // A pass that waited for the pool would wait the whole minute.
        testsupport::PoolHeld held(std::chrono::minutes(1));
        h.WaitForPictures = false; // a player's frames run on meanwhile
        ASSERT_TRUE(h.ClickControl(g->Screens->Form(CScreensManager::kMsgBox), 200));
        ASSERT_TRUE(h.WaitForForm(form));
        const uint64_t decoded = gpu::PicturesDecodedOnThisThread();
        ASSERT_TRUE(h.ClickControl(form, 211));
        const auto pageBuilt = [&] {
            bool previews = false;
            for (const CSharedPtr<CBonus>& b : g->Shop->BonusPreviews())
                previews = previews || !b.IsNull();
            return !g->Shop->Tokens().empty() || !g->Shop->Covers().empty() || previews;
        };
        for (int frame = 0; frame < 15; ++frame) {
            h.Frames(1);
            EXPECT_FALSE(pageBuilt()) << "frame " << frame << ": the shop's page (its stars and "
                                      << "their sparkles, covers, bonus pictures) came before it";
        }
        EXPECT_EQ(gpu::PicturesDecodedOnThisThread(), decoded)
            << "a frame decoded a picture itself";
        bool shopSeen = true;
        h.SeenAt(FlowHarness::DrawFlagsOf(*shop), 0.0f, 0.0f, 1.0f, 1.0f, &shopSeen);
        EXPECT_FALSE(shopSeen) << "the shop was drawn before its pictures were made";
        EXPECT_TRUE(form->Visible && form->Alpha == 1.0f)
            << "the continue dialog went before the shop could come";
        h.Click(done->Position.X, done->Position.Y);
        h.Frames(2);
        EXPECT_TRUE(held.Held()) << "a pass of the main loop waited for the busy pool";
        // The shop's fade begins with every picture its page draws made: the
        // bank's stars, the bonuses owned in their beds, the niches.
        std::set<std::string> unmade;
        bool began = false;
        const auto note = [&](const CSharedPtr<CSpriteQuad>& q) {
            if (!q.IsNull() && !q->Texture.IsNull() && !q->Texture->HasTexture())
                unmade.insert(q->Texture->GetName());
        };
        h.EachFrame = [&] {
            if (began || !shop->Visible)
                return;
            began = true;
            for (const CSharedPtr<CShopStar>& t : g->Shop->Tokens())
                note(t->sprite);
            for (const CSharedPtr<CBonus>& b : g->Shop->BonusPreviews())
                if (auto* preview = dynamic_cast<CBonusDrawn*>(b.Get());
                    preview != nullptr && !preview->Layers.Current.Sprites.IsNull())
                    for (const CSharedPtr<CSpriteQuad>& q :
                         preview->Layers.Current.Sprites->GetDrawn())
                        note(q);
            for (const CSharedPtr<CSpriteQuad>& q : g->SpriteLayers[2]->GetDrawn())
                note(q);
        };
        held.Release();
        h.WaitForPictures = true;
        ASSERT_TRUE(h.WaitForForm(shop, 5.0f));
        h.EachFrame = nullptr;
        EXPECT_TRUE(began);
        EXPECT_EQ(std::count_if(g->Shop->BonusPreviews().begin(), g->Shop->BonusPreviews().end(),
                                [](const CSharedPtr<CBonus>& b) { return !b.IsNull(); }),
                  2);
        for (const std::string& name : unmade)
            ADD_FAILURE() << "the shop's fade began with " << name << " unmade";
        h.Frames(5);
        EXPECT_EQ(g->GameFlow().SubState(), kSubShop) << "the click made before the shop showed";
        EXPECT_FALSE(g->Screens->Form(CScreensManager::kMsgBox)->Visible)
            << "the click made before the shop showed asked about its star";
        const CSharedPtr<CTexture> page = g->Device->GetTexture("ShopFrame");
        ASSERT_FALSE(page.IsNull());
        EXPECT_TRUE(page->HasTexture()) << "the shop's page";
        for (const CSharedPtr<CTexture>& t : g->Field->GetTotems().ColourTextures)
            if (!t.IsNull()) {
                EXPECT_TRUE(t->HasTexture()) << t->GetName();
                EXPECT_NE(t->GetPath().find("Shop."), std::string::npos) << t->GetPath();
            }
    }
    ASSERT_TRUE(h.PassShop() && h.ClickControl(g->Screens->Form(CScreensManager::kMap), 150));
    EXPECT_EQ(g->GameFlow().Level(), 2);
    EXPECT_EQ(g->GameShop().GoldenStars(), 1);

    // Time runs out: the life goes and the game goes back to that copy.
    ASSERT_TRUE(h.RunUntil([&] { return g->GameFlow().SubState() == kSubPlay; }, 4.0f));
    h.EditCounters([&](CProfileCounters& c) { c.Sets[1].Counters[0] += 500; });
    g->GameFlow().SetTimeLeft(0.1f);
    ASSERT_TRUE(h.RunUntil(
        [&] { return h.ClickLostLifeCard(), g->GameFlow().SubState() == kSubShop; }, 12.0f));
    // Written as the game goes back, not only when the shop is left.
    ASSERT_EQ(saved.Load(folder + "Quest.sav"), 1) << "the loss stands in the main save at once";
    EXPECT_EQ(saved.Lives, 2);
    ASSERT_TRUE(h.PassShop() && h.ClickControl(g->Screens->Form(CScreensManager::kMap), 150, 8.0f));
    EXPECT_EQ(g->GameFlow().Level(), 2);
    EXPECT_EQ(g->GameFlow().Lives(), 2);
    EXPECT_EQ(h.Field().GetCounters().Sets[1].Get(0), shop.Counters.Sets[1].Get(0));
    ASSERT_EQ(saved.Load(folder + "Quest.sav"), 1) << "the loss stands in the main save";
    EXPECT_EQ(saved.Lives, 2);
}

// A quit between the quest's own saves (menu or window) loses and escapes nothing:
// Continue gives back that moment's level, lives and stars. Game over leaves no save.
// The same on one core (GLORVANE_LOAD_THREADS=1: a pool of one thread), from
// level 1: the pool's own thread makes every picture, the frames' none. In a
// process of its own, whose pool is made with one thread.
TEST(SaveFlow, SaveAndQuitWithTheBackdropHungOnOneCore) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv one("GLORVANE_LOAD_THREADS", "1");
    const testsupport::ChildEnd child = testsupport::RunTestInChild(
        "SaveFlow.DISABLED_SaveAndQuitWithTheBackdropHungHere", dir.Path("output"),
        std::chrono::minutes(4));
    EXPECT_TRUE(child.Exited(0) && child.output.find("[  PASSED  ] 1 test") != std::string::npos)
        << child.output;
}

TEST(SaveFlow, DISABLED_SaveAndQuitWithTheBackdropHungHere) {
    FlowHarness h(17);
    if (!h.Skip().empty())
        GTEST_SKIP() << h.Skip();
    ASSERT_EQ(h.Failure(), "") << h.Log();
    ASSERT_EQ(os::WorkerPool::Shared().Count(), 1u) << "run by SaveAndQuitWithTheBackdropHungOnOneCore";
    CGame* g = &h.Game();
    g->GamePlayerData().SetQuestTutorial(0);
    ASSERT_TRUE(h.RunUntil([&] { return g->GameFlow().SubState() == kSubPlay; }, 4.0f));
    ScriptedPlayer(h).PlayLevel(3.0f); // a quest worth saving
    ASSERT_TRUE(h.RunUntil(
        [&] {
            return g->GameFlow().SubState() == kSubPlay &&
                   g->GamePlayerData().Quest()->State == CQuestState::kWorthSaving;
        },
        10.0f));
    SaveAndQuitWithTheBackdropHung(h);
    CQuestState saved;
    ASSERT_EQ(saved.Load("Players/" + g->GamePlayerData().Profile()->Name + "/Quest.sav"), 1);
}

TEST(SaveFlow, AQuitAtAnyMomentContinuesWhereItLeftOff) {
    FlowHarness h(29);
    if (!h.Skip().empty())
        GTEST_SKIP() << h.Skip();
    ASSERT_EQ(h.Failure(), "") << h.Log();
    CGame* g = &h.Game();
    const auto at = [&](int32_t s) {
        return h.RunUntil([&] { return g->GameFlow().SubState() == s; }, 6.0f);
    };
    const auto win = [&] { return at(kSubPlay) && (h.CollectAllGems(), at(kSubResult)); };
    const auto timeUp = [&] {
        return at(kSubPlay) && (g->GameFlow().SetTimeLeft(0.1f), at(kSubLostLevel));
    };
    // A Score Frenzy's star, won after the quest was last taken in play.
    const auto frenzyStar = [&] {
        const int32_t stars = g->GameShop().GoldenStars();
        const auto takenInPlay = [&] {
            const CQuestState* q = g->GamePlayerData().Quest();
            return q->State == CQuestState::kWorthSaving &&
                   q->SavedSubState == CQuestState::kTakenInPlay;
        };
        if (!at(kSubPlay) || !h.RunUntil(takenInPlay, 6.0f))
            return false;
        h.Field().SetDuneActive(true);
        h.Frames(1);
        h.Field().GetDune()->Sandbox->FrenzyProgress = 1.0;
        return h.RunUntil([&] { return g->GameShop().GoldenStars() == stars + 1; }, 2.0f);
    };
    const auto bonus = [&] {
        return h.PlayOnFromMap(15.0f) && (apptest::StartQuestLevel(*g, 5), win()) &&
               h.ClickControl(g->Screens->Form(CScreensManager::kStatistics), 30, 6.0f) &&
               at(kSubBonus);
    };
    // How the moment is reached, quit from the menu, resumed in the shop, level-lives-stars.
    using Expected = std::tuple<int32_t, int32_t, int32_t>;
    const std::tuple<std::function<bool()>, bool, bool, Expected> moments[] = {
        // A new quest's first intro, its card left waiting for the click.
        {[&] { return !(h.ClickCards = false); }, true, false, {1, 3, 0}},
        {timeUp, false, false, {1, 2, 0}}, // no copy to go back to
        {win, true, true, {1, 2, 1}},
        {[&] { return h.PlayOnFromMap(15.0f) && timeUp(); }, true, true, {1, 1, 1}},
        {bonus, false, true, {5, 1, 2}},
        {[&] { return h.PlayOnFromMap(15.0f) && frenzyStar(); }, true, false, {6, 1, 3}}};
    for (const auto& [reach, byMenu, inShop, expected] : moments) {
        g->GamePlayerData().SetQuestTutorial(0);
        ASSERT_TRUE(reach());
        ASSERT_TRUE(!byMenu ||
                    (h.ClickControl(g->Screens->Form(CScreensManager::kQuest), 10) &&
                     h.ClickControl(g->Screens->Form(CScreensManager::kGameMenu), 13) &&
                     h.RunUntil([&] { return g->GameFlow().Mode() == kModeMenu; }, 6.0f)));
        h.ClickCards = true;
        ASSERT_TRUE(h.Restart(31) && (g = &h.Game()) &&
                    h.ClickControl(g->Screens->Form(CScreensManager::kMainMenu), 1) &&
                    h.ClickControl(g->Screens->Form(CScreensManager::kStartQuest), 211));
        ASSERT_TRUE(h.RunUntil(
            [&] {
                return inShop ? g->GameShop().InShop() : g->GameFlow().Mode() == kModeLevelIntro;
            },
            3.0f));
        EXPECT_EQ(
            Expected(g->GameFlow().Level(), g->GameFlow().Lives(), g->GameShop().GoldenStars()),
            expected);
    }
    const std::string folder = "Players/" + g->GamePlayerData().Profile()->Name + "/";
    ASSERT_TRUE(std::filesystem::remove(folder + "QuestAS2.sav"));
    ASSERT_TRUE(timeUp() && at(kSubGameOver) && !std::filesystem::exists(folder + "Quest.sav"));
}

// After a game over the next start begins a new quest; the window closed while
// the last life goes still puts the quest's score on the table, and no save.
TEST(SaveFlow, AfterTheLastLifeANewQuestAndTheScoreOnTheTable) {
    FlowHarness h(29);
    START_GAME(h);
    CGame* g = &h.Game();
    const auto at = [&](int32_t s) {
        return h.RunUntil([&] { return g->GameFlow().SubState() == s; }, 6.0f);
    };
    const auto timeUp = [&] {
        return at(kSubPlay) && (g->GameFlow().SetTimeLeft(0.1f), at(kSubLostLevel));
    };
    const std::string folder = "Players/" + g->GamePlayerData().Profile()->Name + "/";
    g->GamePlayerData().SetQuestTutorial(0);
    ASSERT_TRUE(at(kSubPlay));
    g->GameFlow().SetLives(1);
    ASSERT_TRUE(timeUp() && at(kSubGameOver) && !std::filesystem::exists(folder + "Quest.sav"));
    ASSERT_TRUE(h.Restart(37) && (g = &h.Game()) &&
                h.ClickControl(g->Screens->Form(CScreensManager::kMainMenu), 1));
    EXPECT_TRUE(h.PassStory() && !g->Screens->Form(CScreensManager::kStartQuest)->Visible);
    // The window closed while the last life goes: the quest's score still
    // reaches the table.
    g->GamePlayerData().SetQuestTutorial(0);
    ASSERT_TRUE(h.PlayOnFromMap(15.0f) && at(kSubPlay));
    g->GameFlow().SetLives(1);
    h.EditCounters([&](CProfileCounters& c) { c.Sets[1].Add(54321, CCounterSet::kScore); });
    ASSERT_TRUE(timeUp() && h.Restart(41) && (g = &h.Game()));
    EXPECT_TRUE(std::any_of(g->Scores.Rows.begin(), g->Scores.Rows.end(),
                            [](const CScoreTable::Row& r) { return r.Score == 54321; }));
    EXPECT_FALSE(std::filesystem::exists(folder + "Quest.sav"));
}

// Save and Quit writes the quest's row of the high-score table every time, but
// tells of a new high score (and shows the table) only when the quest's score
// entered it or beat that row. The default table is full: 10000 down to 1000.
TEST(SaveFlow, SaveAndQuitTellsOfANewHighScoreOnlyWhenTheScoreRose) {
    FlowHarness h(43);
    START_GAME(h);
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    const struct {
        bool newQuest;
        int32_t score;
        bool told;
    } rows[] = {{false, 5500, true}, {false, 5500, false}, {false, 6000, true},
                {false, 6500, true}, {false, 5000, false}, {true, 900, false},
                {true, 9500, true},  {false, 9500, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.score << (r.newQuest ? " in a new quest" : ""));
        g.GamePlayerData().SetQuestTutorial(0);
        if (r.newQuest)
            g.GamePlayerData().StartQuest();
        ASSERT_TRUE(g.GameFlow().Mode() == kModeLevelIntro || apptest::StartQuestLevel(g, 2));
        ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 6.0f));
        h.EditCounters([&](CProfileCounters& c) { c.Sets[1].Counters[0] = r.score; });
        h.Key(os::Vk::Escape);
        ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kGameMenu), 13) &&
                    h.RunUntil([&] { return g.GameFlow().Mode() == kModeMenu; }, 6.0f));
        const bool told = h.WaitForForm(s.Form(CScreensManager::kMsgBox), 1.0f);
        EXPECT_EQ(told, r.told);
        ASSERT_TRUE(!told || (s.MessageBoxPurpose() == CScreensManager::kPurposeHighScore &&
                              h.ClickControl(s.Form(CScreensManager::kMsgBox), 200) &&
                              h.ClickControl(s.Form(CScreensManager::kHighScores), 250)));
        ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
        CScoreTable table;
        ASSERT_EQ(table.Load("Data/GameData/Game0.tbl"), 1);
        EXPECT_EQ(std::count_if(table.Rows.begin(), table.Rows.end(),
                                [&](const CScoreTable::Row& row) {
                                    return row.Id == g.GamePlayerData().QuestId() &&
                                           row.Score == r.score;
                                }),
                  r.score > 1000 ? 1 : 0);
    }
}
