// The quest played end to end by the scripted player: level 1 from its intro
// to the next level, level 6 with its chains, a level lost on time (the
// restart with a life less, then game over and a new quest), and the end of
// the quest.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/GameMenus.h"
#include "app/GamePlayAids.h"
#include "app/GamePlayerData.h"
#include "app/GameScreens.h"
#include "app/GameShop.h"
#include "app/GameTrophies.h"
#include "app/GameTutorial.h"
#include "app/flow/FlowHarness.h"
#include "app/flow/ScriptedPlayer.h"
#include "audio/MusicPlayer.h"
#include "backgrounds/BackgroundsManager.h"
#include "effects/DuneEffect.h"
#include "effects/Sandbox.h"
#include "engine/PlayFieldStore.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "engine/TextLayer.h"
#include "engine/TextSprite.h"
#include "platform/sound/FakeAudio.h"
#include "playerdata/LevelBestTable.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/QuestState.h"
#include "playerdata/ScoreTable.h"
#include "playfield/CapsManager.h"
#include "playfield/GemsBar.h"
#include "playfield/PopupList.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "screens/Trophies.h"
#include "support/PoolHeld.h"
#include "support/TempDir.h"
#include "ui/UxForm.h"

using namespace flowtest;

namespace {

int32_t QuestScore(FlowHarness& h) {
    return h.Field().GetCounters().Sets[1].Get(0);
}

// The time record of quest level `level` set to `seconds` in its file, which
// the game then reads again as it does at its start.
void SetTimeRecordOnDisk(CGame& g, int32_t level, int32_t seconds) {
    CLevelBestTable times = *g.GamePlayerData().BestTimes();
    times.Values[static_cast<size_t>(level - 1)] = seconds;
    ASSERT_EQ(times.Save("Data/GameData/Ti.bst"), 1);
    g.GamePlayerData().LoadPlayerTables();
}

// A visible text of the text layer that reads exactly `text`.
bool OnTextLayer(FlowHarness& h, const std::string& text) {
    for (const auto& t : h.Game().TextLayer->GetItems())
        if (!t.IsNull() && t->Visible && t->GetText() == text)
            return true;
    return false;
}

int CountLocked(CPlayField& f) {
    int n = 0;
    for (const auto& row : f.GetBoard())
        for (const auto& cap : row)
            if (!cap.IsNull() && cap->LockCount > 0)
                ++n;
    return n;
}

// What the level results read beside the label `label`: the texts shown right
// of it on its row (a note when the label does not show exactly once).
std::string ResultBeside(const CUxForm& card, const std::string& label) {
    const std::vector<CUxWindow*> names = FlowHarness::ShownWithText(card, label);
    if (names.size() != 1)
        return "\"" + label + "\" shows " + std::to_string(names.size()) + " times";
    const CUxWindow& name = *names.front();
    std::string shown;
    for (const CSharedPtr<CUxWindow>& w : card.Children) {
        const std::string text = CScreensManager::WindowText(w);
        if (w.Get() != &name && w->Visible && text.find_first_not_of(' ') != std::string::npos &&
            std::fabs(w->Position.Y - name.Position.Y) < 1.0f && w->Position.X > name.Position.X)
            shown += (shown.empty() ? "" : "|") + text;
    }
    return shown;
}

// Under its "Lives" caption the level screen shows `lives` life icons in a
// row and one last-life marker, a larger disc, round the last of them.
void ExpectLivesShown(const CUxForm& hud, int32_t lives) {
    const std::vector<CUxWindow*> captions = FlowHarness::ShownWithText(hud, "Lives");
    ASSERT_FALSE(captions.empty());
    const CUxWindow* caption = captions.back();
    std::vector<const CUxWindow*> row;
    for (const CSharedPtr<CUxWindow>& w : hud.Children)
        if (w->Visible && !w->Pictures.empty() &&
            std::fabs(w->Position.X - caption->Position.X) < caption->Width / 2 &&
            w->Position.Y < caption->Position.Y && w->Position.Y > caption->Position.Y - 100.0f)
            row.push_back(w.Get());
    ASSERT_FALSE(row.empty()) << "no life shows";
    std::sort(row.begin(), row.end(), [](const CUxWindow* a, const CUxWindow* b) {
        return a->Width != b->Width ? a->Width < b->Width : a->Position.X < b->Position.X;
    });
    const auto markers = std::find_if(
        row.begin(), row.end(), [&](const CUxWindow* w) { return w->Width > row.front()->Width; });
    ASSERT_EQ(markers - row.begin(), lives) << "life icons shown";
    ASSERT_EQ(row.end() - markers, 1) << "last-life markers shown";
    const CUxWindow& last = **(markers - 1);
    EXPECT_NEAR((*markers)->Position.X, last.Position.X, 1.0f) << "the marker is off the last life";
    EXPECT_NEAR((*markers)->Position.Y, last.Position.Y, 1.0f) << "the marker is off the last life";
}

} // namespace

TEST(QuestFlow, FirstLevelFromItsIntroToTheNextLevel) {
    FlowHarness h(11);
    START_GAME(h);
    CGame& g = h.Game();
    CPlayField& f = h.Field();

    // The level intro of level 1: caption, goal, the board building behind.
    EXPECT_EQ(g.GameFlow().Mode(), kModeLevelIntro);
    EXPECT_EQ(g.GameFlow().Level(), 1);
    EXPECT_EQ(g.GameFlow().Lives(), 3);
    EXPECT_EQ(g.GameFlow().MusicState(), 0);
    EXPECT_EQ(g.Backgrounds->GetCurrentId(), 1);
    EXPECT_EQ(CScreensManager::WindowText(g.Screens->LevelCaption()), "Level 1-1");
    EXPECT_TRUE(g.GameScreens().CardShown());
    EXPECT_TRUE(OnTextLayer(h, "Level 1-1"));
    EXPECT_EQ(
        CScreensManager::WindowText(g.Screens->LevelPanelTexts()[1]).rfind("The Museum Hall", 0),
        0u)
        << "the stage name";
    ASSERT_GT(g.GameFlow().LevelGems(), 0);
    EXPECT_EQ(f.GetGemsToCollect(), g.GameFlow().LevelGems());
    // The level screen's HUD: the score and a full clock.
    EXPECT_TRUE(g.Screens->Form(CScreensManager::kQuest)->Visible);
    EXPECT_EQ(CScreensManager::WindowText(g.Screens->CounterText()), "0");
    EXPECT_FLOAT_EQ(g.Screens->DialShown(), 1.0f);

    // The card waits for its click; the clock and the sand wait with it.
    h.ClickCards = false;
    h.Frames(static_cast<int>(3.0f / FlowHarness::kDt));
    EXPECT_EQ(g.GameFlow().Mode(), kModeLevelIntro);
    EXPECT_FLOAT_EQ(g.GameFlow().TimeLeft(), g.GameFlow().TimeLimit());
    ASSERT_FALSE(f.GetDune()->Sandbox.IsNull());
    EXPECT_EQ(f.GetDune()->Sandbox->Running, 0);
    h.Click(0.0f, 0.0f);
    h.ClickCards = true;
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 2.0f));
    EXPECT_NEAR(g.GameFlow().ModeTime(), 0.0f, 0.05f);

    // The first tip greets the new player as the play begins (the harness
    // reads it); then the clock and the sand run.
    ASSERT_TRUE(h.RunUntil(
        [&] { return g.GameTutorial().TipState() == kTipNone && f.GetDune()->Sandbox->Running == 1; },
        2.0f));
    EXPECT_EQ(g.GamePlayerData().Profile()->Switch(CProfileSettings::kFirstTipSwitch), 1) << "tip 1 seen";
    const float running = g.GameFlow().TimeLeft();
    h.Frames(30);
    EXPECT_NEAR(g.GameFlow().TimeLeft(), running - 1.0f, 0.05f);
    EXPECT_NEAR(g.Screens->DialShown(), g.GameFlow().TimeLeft() / g.GameFlow().TimeLimit(), 0.05f);

    // The scripted player wins it, with a frenzy bar partly filled earlier.
    // From here to the results no message on the board is drawn over another
    // or over the card, and once the level is won the board shows one at a
    // time. No score popup of the cascades rises over the board's top rail.
    std::set<std::string> overlaps, together, overRail;
    // No score popup outstays the won level: they leave with the board.
    std::set<std::string> outstayed;
    float wonAt = -1.0f;
    h.EachFrame = [&] {
        wonAt = g.GameFlow().LevelCompleted() && wonAt < 0.0f ? g.GameClock : wonAt;
        for (const CSharedPtr<CPopup>& p : f.GetPopups().GetPopups())
            if (wonAt >= 0.0f &&
                g.GameClock > wonAt + CMessageLane::kGiveWayFade + FlowHarness::kDt &&
                p != f.GetPopups().Messages.OnScreen())
                outstayed.insert(p->Text);
        for (const std::string& o : h.MessagesOverOneAnother())
            overlaps.insert(o);
        const auto shown = h.BoardMessagesShown();
        if (g.GameFlow().LevelCompleted() && shown.size() > 1)
            together.insert(shown[0].what + " with " + shown[1].what);
        const float rail = f.GetStore()->Offset[1];
        for (const CSharedPtr<CPopup>& p : f.GetPopups().GetPopups())
            if (p != f.GetPopups().Messages.OnScreen() && f.GetPopups().InkOf(*p).Top > rail + 0.5f)
                overRail.insert(p->Text);
    };
    f.GetDune()->Sandbox->FrenzyProgress = 0.4;
    ScriptedPlayer player(h);
    const int32_t before = QuestScore(h);
    ASSERT_EQ(player.PlayLevel(240.0f), ScriptedPlayer::kWon) << player.Moves() << " moves";
    EXPECT_GT(player.Moves(), 0);
    EXPECT_GT(QuestScore(h), before);

    // Won: the time bonus, a Golden Star, then the caption on the card.
    const int32_t bonus = static_cast<int32_t>(std::floor(g.GameFlow().TimeLeft())) * 100;
    EXPECT_GT(bonus, 0);
    EXPECT_EQ(g.GameFlow().LevelCompleted(), 1);
    EXPECT_EQ(g.GameShop().GoldenStars(), 1);
    EXPECT_FLOAT_EQ(g.Screens->DialShown(), 0.0f) << "the time went into the bonus";
    EXPECT_EQ(f.GetCounters().Sets[2].Get(0), f.GetCounters().Sets[1].Get(0)) << "first level: both totals";
    const double keptProgress = g.GamePlayAids().KeptFrenzyProgress();
    EXPECT_GE(keptProgress, 0.4) << "the frenzy bar is kept for the next level";
    // The score counts up to its new value.
    const int32_t target = QuestScore(h);
    EXPECT_LT(g.Screens->CounterEasing().Shown, target);
    ASSERT_TRUE(h.RunUntil([&] { return g.GameScreens().CardTitle() == "LEVEL COMPLETE!"; }, 6.0f));
    EXPECT_TRUE(OnTextLayer(h, "TIME BONUS +" + std::to_string(bonus)));
    ASSERT_TRUE(h.RunUntil([&] { return g.Screens->CounterEasing().Shown == target; }, 8.0f));
    EXPECT_EQ(CScreensManager::WindowText(g.Screens->CounterText()), std::to_string(target));

    // Then the results, the shop (the star is kept, so "done" asks first),
    // the map with the next level's story, and from it the next level, with a
    // clean start. Over the in-level menu the results wait, their button too.
    // The results: the level's points, its time bonus, and the quest's score
    // they make up.
    ASSERT_TRUE(h.WaitForForm(g.Screens->Form(CScreensManager::kStatistics), 6.0f));
    h.EachFrame = nullptr;
    EXPECT_TRUE(overlaps.empty()) << ::testing::PrintToString(overlaps);
    EXPECT_TRUE(together.empty()) << ::testing::PrintToString(together);
    EXPECT_TRUE(overRail.empty()) << ::testing::PrintToString(overRail);
    EXPECT_TRUE(outstayed.empty()) << ::testing::PrintToString(outstayed);
    // Each value stands beside its own label: the level's best score is this
    // one's, its best time still the shipped record, faster than this one.
    const CCounterSet& played = f.GetCounters().Sets[2];
    const std::string levelTime = FormatWholeSeconds(g.GamePlayerData().PlayedSeconds());
    const std::pair<const char*, std::string> results[] = {
        {"Level score", std::to_string(target - bonus)},
        {"Time bonus", std::to_string(bonus)},
        {"Quest score", std::to_string(target)},
        {"Level time", levelTime},
        {"Best score", std::to_string(target)},
        {"Best time", FormatWholeSeconds(g.GamePlayerData().BestTimes()->Values[0])},
        {"Held by", g.GamePlayerData().BestTimes()->Names[0]},
        {"Longest chain", std::to_string(played.Get(8))},
        {"Rows matched", std::to_string(played.Get(3))},
        {"Tokens cleared", std::to_string(played.Get(2))},
        {"Score Frenzies", std::to_string(played.Get(7))}};
    EXPECT_LT(g.GamePlayerData().BestTimes()->Values[0], g.GamePlayerData().PlayedSeconds());
    for (const auto& [label, value] : results)
        EXPECT_EQ(ResultBeside(*g.Screens->Form(CScreensManager::kStatistics), label), value)
            << label;
    ASSERT_TRUE(h.ClickControl(g.Screens->Form(CScreensManager::kQuest), 10) &&
                h.ClickControl(g.Screens->Form(CScreensManager::kStatistics), 30));
    EXPECT_EQ(g.GameFlow().SubState(), kSubResult);
    ASSERT_TRUE(h.ClickControl(g.Screens->Form(CScreensManager::kGameMenu), 11));
    ASSERT_TRUE(h.ClickControl(g.Screens->Form(CScreensManager::kStatistics), 30, 6.0f));
    ASSERT_TRUE(h.ClickControl(g.Screens->Form(CScreensManager::kShop), ctl::kShopDone, 6.0f));
    ASSERT_TRUE(h.ClickControl(g.Screens->Form(CScreensManager::kMsgBox), 202));
    EXPECT_EQ(g.GameShop().GoldenStars(), 1);
    ASSERT_TRUE(h.WaitForForm(g.Screens->Form(CScreensManager::kMap), 6.0f));
    ASSERT_TRUE(h.ClickControl(g.Screens->Form(CScreensManager::kMap), 150));
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().Mode() == kModeLevelIntro; }, 1.0f));
    EXPECT_EQ(g.GameFlow().Level(), 2);
    EXPECT_DOUBLE_EQ(f.GetDune()->Sandbox->FrenzyProgress, keptProgress);
    EXPECT_EQ(CScreensManager::WindowText(g.Screens->LevelCaption()), "Level 1-2");
    EXPECT_EQ(f.GetLevelOver(), 0);
    EXPECT_EQ(f.GetInputOpen(), 1);
    EXPECT_EQ(f.GetBusy(), 0);
    EXPECT_EQ(g.GemsBar->TotalCollected(), 0);
    EXPECT_FLOAT_EQ(g.Screens->DialShown(), 1.0f);
    EXPECT_EQ(f.GetCounters().Sets[2].Get(0), 0) << "the level totals start again";
    EXPECT_EQ(QuestScore(h), target);
    EXPECT_EQ(g.Music->GetPendingState(), 0);
}

// The results show the level time as the records keep it, in whole seconds
// rounded down: a new record never reads slower than the level that set it.
TEST(QuestFlow, TheResultsShowTheLevelTimeTheRecordKeeps) {
    FlowHarness h(3);
    START_GAME(h);
    CGame& g = h.Game();
    apptest::StartQuestLevel(g, 1);
    ASSERT_NE(g.GamePlayerData().BestTimes(), nullptr);
    const struct {
        float played;
        const char* shown;
    } rows[] = {{7.0f, "0:07"},    {7.4f, "0:07"},  {7.999f, "0:07"}, {0.4f, "0:00"},
                {59.999f, "0:59"}, {60.0f, "1:00"}, {125.5f, "2:05"}};
    CScreensManager& s = *g.Screens;
    for (const auto& r : rows) {
        h.EditCounters([&](CProfileCounters& c) {
            c.Sets[2].Reset();
            c.Sets[2].AddFloat(r.played, 1);
        });
        SetTimeRecordOnDisk(g, 1, 3600);
        g.GamePlayerData().RecordLevelResults();
        g.GameMenus().ShowLevelResults();
        EXPECT_EQ(g.GamePlayerData().NewTimeRecord(), 1) << r.played;
        EXPECT_EQ(CScreensManager::WindowText(s.ResultsFigures()[3]), r.shown) << r.played;
        EXPECT_EQ(CScreensManager::WindowText(s.ResultsLabels()[1]), r.shown) << r.played;
    }
}

TEST(QuestFlow, LevelSixWithChainsIsWon) {
    FlowHarness h(23);
    START_GAME(h);
    CGame& g = h.Game();
    apptest::StartQuestLevel(g, 6);
    EXPECT_EQ(CScreensManager::WindowText(g.Screens->LevelCaption()), "Level 2-1");
    // The stage's backdrop, in the frame its pictures are made.
    EXPECT_TRUE(h.RunUntil([&] { return g.Backgrounds->GetCurrentId() == 2; }, 0.5f));
    ASSERT_TRUE(h.RunUntil([&] { return h.Field().IsIdle(true) == 1; }, 5.0f));
    EXPECT_GT(CountLocked(h.Field()), 0) << "level 6 brings chained tokens";

    ScriptedPlayer player(h);
    ASSERT_EQ(player.PlayLevel(300.0f), ScriptedPlayer::kWon) << player.Moves() << " moves";
    EXPECT_GT(player.Drags(), 0);
    EXPECT_EQ(CountLocked(h.Field()), 0) << "the board has left";
    ASSERT_TRUE(h.PlayOnFromMap());
    EXPECT_EQ(g.GameFlow().Level(), 7);
    EXPECT_EQ(CScreensManager::WindowText(g.Screens->LevelCaption()), "Level 2-2");
}

TEST(QuestFlow, LostLevelsCostLivesUntilGameOverStartsANewQuest) {
    FlowHarness h(5);
    START_GAME(h);
    CGame& g = h.Game();
    g.GamePlayerData().SetQuestTutorial(0); // the clock must not stop for a tip
    CPlayField& f = h.Field();
    ScriptedPlayer player(h);

    // Level 1, a few moves for some points, then the time runs out.
    EXPECT_EQ(player.PlayLevel(12.0f), ScriptedPlayer::kOutOfTime);
    const int32_t atStart = g.GameFlow().LevelStartCounters().Sets[1].Get(0);
    EXPECT_GT(QuestScore(h), atStart);
    // It runs out as a combo shows: the combo gives way to "TIME IS UP!".
    f.QueueEvent(CFieldEvent::kCombo, 3);
    h.Frames(1);
    ASSERT_EQ(g.GameScreens().MessageTexts().size(), 1u);
    g.GameFlow().SetTimeLeft(0.01f);
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubLostLevel; }, 1.0f));
    EXPECT_TRUE(h.RunUntil([&] { return h.HasMessage("TIME IS UP!"); },
                           CMessageLane::kGiveWayFade + 2.0f * FlowHarness::kDt));
    EXPECT_EQ(g.GameFlow().LossFlag(), 1);
    EXPECT_EQ(f.GetLevelOver(), 1);
    EXPECT_EQ(f.GetInputOpen(), 0);
    EXPECT_EQ(g.GameFlow().Lives(), 3) << "the life goes after the level end delay";

    // The board empties; a click does not hurry that.
    h.Click(0.0f, 0.0f);
    h.Frames(30);
    EXPECT_EQ(g.GameFlow().Lives(), 3);
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().Lives() == 2; }, 1.5f));
    EXPECT_EQ(g.GameScreens().CardTitle(), "Out of Time");

    // The card asks for a click and waits for it; then the level starts
    // again, as it began.
    h.Frames(static_cast<int>(5.0f / FlowHarness::kDt));
    EXPECT_EQ(g.GameFlow().SubState(), kSubLostLevel) << "the card went on by itself";
    EXPECT_TRUE(g.GameScreens().CardShown());
    h.Click(0.0f, 0.0f);
    h.Frames(1);
    EXPECT_EQ(g.GameFlow().Mode(), kModeLevelIntro);
    EXPECT_EQ(g.GameFlow().Level(), 1);
    EXPECT_EQ(g.GameFlow().Lives(), 2);
    EXPECT_EQ(g.GameFlow().LossFlag(), 0);
    EXPECT_EQ(QuestScore(h), atStart);
    EXPECT_FLOAT_EQ(g.GameFlow().TimeLeft(), g.GameFlow().TimeLimit());
    EXPECT_EQ(f.GetLevelOver(), 0);
    EXPECT_EQ(CScreensManager::WindowText(g.Screens->LivesText()), "2");
    ExpectLivesShown(*g.Screens->Form(CScreensManager::kQuest), 2);

    // Lost again on the next stage's first level, whose backdrop is not made
    // yet, and started again while every worker of the pool is busy with
    // other work: no pass of the main loop waits for its pictures, the lost
    // board stands until they are made, and a click made meanwhile does not
    // pass the card of a level the player cannot see.
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 3.0f));
    g.GameFlow().SetLevel(6);
    g.GameFlow().SetTimeLeft(0.1f);
    // The card read, as a player reads it before the click.
    ASSERT_TRUE(h.RunUntil(
        [&] {
            return g.GameFlow().SubState() == kSubLostLevel && g.GameScreens().CardShown() &&
                   g.GameFlow().Lives() == 1 && g.GameFlow().ModeTime() > 0.5f;
        },
        10.0f));
    {
        h.ClickCards = false;
        // A pass that waited for the pool would wait the whole minute.
        testsupport::PoolHeld held(std::chrono::minutes(1));
        h.WaitForPictures = false; // a player's frames run on meanwhile
        h.Click(0.0f, 0.0f);
        h.Frames(15);
        EXPECT_EQ(g.GameFlow().SubState(), kSubLostLevel) << "the level started before its pictures";
        EXPECT_NE(g.Backgrounds->GetCurrentId(), CBackgroundsManager::kJungle);
        h.Click(0.0f, 0.0f);
        h.Frames(2);
        EXPECT_TRUE(held.Held()) << "a pass of the main loop waited for the busy pool";
        // Pictures that do not come (a hung read) hold the level only so
        // long: late, it starts without them, and says so in the log.
        g.Device->Pictures().SetLateAfter(std::chrono::steady_clock::duration::zero());
        h.Frames(1);
        EXPECT_EQ(g.GameFlow().Mode(), kModeLevelIntro)
            << "the level waited on for pictures that do not come";
        EXPECT_EQ(g.Backgrounds->GetCurrentId(), CBackgroundsManager::kJungle)
            << "the level came without its stage's backdrop, whose pictures are late";
        EXPECT_NE(h.Log().find("Pictures of the level are late"), std::string::npos);
        g.Device->Pictures().SetLateAfter(std::chrono::minutes(1));
        held.Release();
        h.WaitForPictures = true;
        ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().Mode() == kModeLevelIntro; }, 5.0f));
        h.Frames(5);
        EXPECT_EQ(g.GameFlow().Mode(), kModeLevelIntro)
            << "the click made before the level showed passed its card";
        EXPECT_EQ(g.GameFlow().Level(), 6);
        EXPECT_EQ(g.Backgrounds->GetCurrentId(), CBackgroundsManager::kJungle);
        // Made since, the backdrop's late pictures show: not left out for
        // the rest of the level.
        for (const CSharedPtr<CSpriteQuad>& late :
             {g.Backgrounds->Jungle().PictureSprite, g.Backgrounds->Jungle().FlareRaysSprite})
            EXPECT_TRUE(!late.IsNull() && late->Shown && late->Texture->HasTexture())
                << "a backdrop picture that came late never showed";
        h.ClickCards = true;
    }

    // The last life, with a quest score between two rows of the high-score
    // table: game over, the score in the table, the main menu, and from it a
    // new quest.
    constexpr int32_t kFinalScore = 5500;
    g.GameFlow().SetLives(1);
    g.GameShop().SetGoldenStars(4);
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 3.0f));
    ExpectLivesShown(*g.Screens->Form(CScreensManager::kQuest), 1);
    h.EditCounters([&](CProfileCounters& c) { c.Sets[1].Counters[0] = kFinalScore; });
    g.GameFlow().SetTimeLeft(0.1f);
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubGameOver; }, 4.0f));
    EXPECT_EQ(g.GameFlow().Lives(), 0);
    EXPECT_EQ(g.GameFlow().MusicState(), 1);
    // The message over the emptied level screen waits for its OK.
    CScreensManager& s = *g.Screens;
    ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMsgBox)));
    EXPECT_EQ(CScreensManager::WindowText(s.MessageBoxTitle()), "Game Over");
    EXPECT_FALSE(g.GameScreens().CardShown());
    ASSERT_TRUE(h.RunUntil([&] { return !s.Form(CScreensManager::kQuest)->Visible; }, 2.0f))
        << "no HUD left";
    h.Frames(90);
    EXPECT_EQ(g.GameFlow().SubState(), kSubGameOver);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 200));
    EXPECT_EQ(g.GameFlow().Mode(), kModeMenu);
    // The main menu's backdrop, in the frame its pictures are made.
    EXPECT_TRUE(h.RunUntil(
        [&] { return g.Backgrounds->GetCurrentId() == CBackgroundsManager::kMainMenu; }, 0.5f));
    ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMsgBox), 1.0f));
    EXPECT_EQ(s.MessageBoxPurpose(), CScreensManager::kPurposeHighScore);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 200) &&
                h.WaitForForm(s.Form(CScreensManager::kHighScores)));
    CScoreTable scores;
    ASSERT_EQ(scores.Load("Data/GameData/Game0.tbl"), 1);
    const auto row = static_cast<size_t>(s.HighScoreNew());
    ASSERT_LT(row, scores.Rows.size());
    EXPECT_EQ(scores.Rows[row].Score, kFinalScore);
    EXPECT_EQ(scores.Rows[row].Id, g.GamePlayerData().QuestId());
    EXPECT_EQ(CScreensManager::WindowText(s.HighScoreScoreTexts()[row]),
              std::to_string(kFinalScore));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kHighScores), 250));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 1) && h.PassStory());
    ASSERT_TRUE(h.PlayOnFromMap());
    EXPECT_EQ(g.GameFlow().Level(), 1);
    EXPECT_EQ(g.GameFlow().Lives(), 3);
    EXPECT_EQ(g.GameShop().GoldenStars(), 0);
    EXPECT_EQ(QuestScore(h), 0);
    EXPECT_TRUE(g.Screens->HudParts().front()->Visible);

    // Lost on a stage not played yet and started again while every worker of
    // the pool is busy: the player leaves for the main menu from the level's
    // menu before its pictures are made. Once they are, the level does not
    // start: the main menu comes.
    const CSharedPtr<CUxForm>& levelMenu = s.Form(CScreensManager::kGameMenu);
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 3.0f));
    h.Key(os::Vk::Escape);
    ASSERT_TRUE(h.ClickControl(levelMenu, 11)); // its pictures made, then back to play
    g.GameFlow().SetLevel(11);
    g.GameFlow().SetTimeLeft(0.1f);
    ASSERT_TRUE(h.RunUntil(
        [&] {
            return g.GameFlow().SubState() == kSubLostLevel && g.GameScreens().CardShown() &&
                   g.GameFlow().ModeTime() > 0.5f;
        },
        10.0f));
    {
        h.ClickCards = false;
        testsupport::PoolHeld held(std::chrono::minutes(1));
        h.WaitForPictures = false;
        h.Click(0.0f, 0.0f);
        h.Frames(2);
        ASSERT_EQ(g.GameFlow().SubState(), kSubLostLevel) << "the level's pictures were made";
        h.Key(os::Vk::Escape);
        ASSERT_TRUE(h.ClickControl(levelMenu, 13));
        held.Release();
        h.WaitForPictures = true;
        EXPECT_FALSE(h.RunUntil([&] { return g.GameFlow().Mode() == kModeLevelIntro; }, 4.0f))
            << "the level left from its menu started once its pictures came";
        EXPECT_EQ(g.GameFlow().Mode(), kModeMenu) << "no main menu after the level was left";
        h.ClickCards = true;
    }
    // The same, the menus shown another way than the level menu's quit (as
    // the end of a quest or the map's Menu shows them): a level of a stage
    // not played yet asked for while every worker of the pool is busy does
    // not start over the main menu once its pictures come.
    {
        ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
        testsupport::PoolHeld held(std::chrono::minutes(1));
        h.WaitForPictures = false;
        g.GameFlow().SetLevel(16);
        g.GameFlow().StartLevel();
        h.Frames(2);
        ASSERT_EQ(g.GameFlow().Mode(), kModeMenu) << "the level's pictures were made";
        g.GameMenus().ShowMainMenu();
        held.Release();
        h.WaitForPictures = true;
        EXPECT_FALSE(h.RunUntil([&] { return g.GameFlow().Mode() == kModeLevelIntro; }, 4.0f))
            << "the level asked for before the menus came started once its pictures came";
        EXPECT_EQ(g.GameFlow().Mode(), kModeMenu);
    }
}

TEST(QuestFlow, TheLastLevelEndsTheQuest) {
    FlowHarness h(3);
    START_GAME(h);
    CGame& g = h.Game();
    g.GamePlayerData().SetQuestTutorial(0);
    apptest::StartQuestLevel(g, 41);
    EXPECT_EQ(CScreensManager::WindowText(g.Screens->LevelCaption()), "Level 5-12");
    // The stage's backdrop, in the frame its pictures are made.
    EXPECT_TRUE(h.RunUntil([&] { return g.Backgrounds->GetCurrentId() == 5; }, 0.5f));
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 3.0f));
    // A few seconds on an idle board: the quest record follows, and closing
    // the window would keep it.
    ASSERT_TRUE(h.RunUntil(
        [&] { return g.GamePlayerData().Quest()->State == CQuestState::kWorthSaving; }, 8.0f));
    const std::string folder = "Players/" + g.GamePlayerData().Profile()->Name + "/";
    g.SaveOnExit();
    CQuestState saved;
    ASSERT_EQ(saved.Load(folder + "Quest.sav"), 1) << h.Log();
    EXPECT_TRUE(saved.HasBoard());
    // The last gem found, in record time, for a top score.
    SetTimeRecordOnDisk(g, 41, 100000);
    h.EditCounters([&](CProfileCounters& c) { c.Sets[1].Counters[0] = 50000; });
    h.CollectAllGems();
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubResult; }, 5.0f));
    EXPECT_EQ(g.GamePlayerData().NewTimeRecord(), 1);
    CLevelBestTable times;
    ASSERT_EQ(times.Load("Data/GameData/Ti.bst"), 1);
    EXPECT_EQ(times.Names[40], g.GamePlayerData().Profile()->Name);
    // Its results wait on their form, as every level's do.
    ASSERT_TRUE(h.ClickControl(g.Screens->Form(CScreensManager::kStatistics), 30, 5.0f));
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().Mode() == kModeQuestEnd; }, 5.0f));
    EXPECT_EQ(g.GamePlayerData().HighScoreRow(), 0);
    CScoreTable scores;
    ASSERT_EQ(scores.Load("Data/GameData/Game0.tbl"), 1);
    EXPECT_EQ(scores.Rows[0].Id, g.GamePlayerData().QuestId());
    EXPECT_EQ(g.GameFlow().MusicState(), 2);
    // The level screen goes and the treasury's finale plays alone for a
    // moment; then the closing page, and after it the message of the new
    // high score and the table with the new row, then the menu.
    CScreensManager& s = *g.Screens;
    ASSERT_TRUE(h.RunUntil([&] { return !s.Form(CScreensManager::kQuest)->Visible; }, 2.0f));
    EXPECT_FALSE(s.Form(CScreensManager::kWin)->Visible);
    EXPECT_EQ(g.Backgrounds->GetCurrentId(), CBackgroundsManager::kTreasury);
    s.Open(EScreen::kMap, 2.0f); // a map page left on screen goes under the closing page
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kWin), 161, 6.0f));
    EXPECT_FALSE(s.Form(CScreensManager::kMap)->Visible);
    EXPECT_EQ(g.GameFlow().MusicState(), 1);
    EXPECT_EQ(s.MessageBoxPurpose(), CScreensManager::kPurposeHighScore);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 200));
    ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kHighScores)) && s.HighScoreNew() == 0);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kHighScores), 250) &&
                h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
    EXPECT_EQ(g.GameFlow().Mode(), kModeMenu);
    EXPECT_EQ(g.Backgrounds->GetCurrentId(), CBackgroundsManager::kMainMenu);
    EXPECT_FALSE(std::filesystem::exists(folder + "Quest.sav")) << "the finished quest's save goes";
}

TEST(QuestFlow, AQuitOnTheLastLevelsResultsEndsTheQuest) {
    // The window closed, or Save and Quit, at the results or on the trophy
    // screen after them: nothing is left to play again, so the quest ends as
    // the closing page's Continue ends it, with its trophy and the level's.
    enum Way { kCloseAtResults, kSaveAndQuitAtResults, kCloseOnTrophies };
    for (const Way way : {kCloseAtResults, kSaveAndQuitAtResults, kCloseOnTrophies}) {
        SCOPED_TRACE(way);
        FlowHarness h(5);
        START_GAME(h);
        h.CloseAwards = false;
        CGame& g = h.Game();
        const std::string folder = "Players/" + g.GamePlayerData().Profile()->Name + "/";
        apptest::StartQuestLevel(g, 41);
        ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 3.0f));
        h.EditCounters([&](CProfileCounters& c) { c.Sets[1].Counters[0] = 600000; }); // the score trophy
        h.CollectAllGems();
        ASSERT_TRUE(h.WaitForForm(g.Screens->Form(CScreensManager::kStatistics), 8.0f));
        if (way == kCloseOnTrophies) {
            ASSERT_TRUE(h.ClickControl(g.Screens->Form(CScreensManager::kStatistics), 30, 5.0f) &&
                        h.WaitForForm(g.Screens->Form(CScreensManager::kTrophies), 5.0f));
        }
        ASSERT_TRUE(way == kSaveAndQuitAtResults ? h.SaveAndQuit() : h.Restart(5));
        EXPECT_FALSE(std::filesystem::exists(folder + "Quest.sav"));
        CProfileSettings settings;
        settings.Load(folder);
        EXPECT_EQ(settings.Veteran, 1);
        const std::string trophies = testsupport::ReadFile(folder + "Trophies.dat");
        ASSERT_EQ(trophies.size(), 36u);
        EXPECT_EQ(trophies[4 * CTrophies::kQuestWon], 1);
        EXPECT_EQ(trophies[4 * CTrophies::kScore], 1);
    }
}

TEST(QuestFlow, AMinimisedWindowPausesTheSoundAndHoldsTheGame) {
    FlowHarness h(11, true);
    START_GAME(h);
    CGame& g = h.Game();
    h.Frames(3);
    const float modeTime = g.GameFlow().ModeTime();
    h.Loop().MinimisedPass();
    EXPECT_TRUE(h.Audio()->IsPaused());
    EXPECT_EQ(g.Music->IsPaused(), 1);
    EXPECT_EQ(g.GameFlow().ModeTime(), modeTime);
    EXPECT_EQ(h.Loop().Frames(), 0);
}

// How long a level's end keeps the player waiting, in game time: from a won
// level's board at rest to its results, from the clock running out to the lost
// life's card, from a bonus level's end to the shop. The quest is played by
// the scripted player as it comes from the map.
TEST(QuestFlow, ALevelsEndDoesNotKeepThePlayerWaiting) {
    FlowHarness h(11);
    START_GAME(h);
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    ScriptedPlayer player(h);
    // The last swap: when the field last began one; the board at rest: the
    // last frame of play in which something on it still moved or fell (a
    // long chain after the last swap is the board's own play, not a wait).
    float lastSwap = -1.0f, lastBusy = -1.0f;
    bool swapping = false;
    h.EachFrame = [&] {
        if (!h.Field().GetSwapList().empty() && !swapping)
            lastSwap = g.GameClock;
        swapping = !h.Field().GetSwapList().empty();
        if (g.GameFlow().SubState() == kSubPlay && !h.Field().IsIdle(true))
            lastBusy = g.GameClock;
    };
    // The game time from now until `done`, or -1 when it takes over 10 s.
    const auto until = [&](const std::function<bool()>& done) {
        const float from = g.GameClock;
        return h.RunUntil(done, 10.0f) ? g.GameClock - from : -1.0f;
    };

    // Won levels: the star while the board empties, the card, the results.
    for (const int32_t level : {1, 2, 3, 4}) {
        SCOPED_TRACE(level);
        ASSERT_EQ(g.GameFlow().Level(), level);
        ASSERT_EQ(player.PlayLevel(300.0f), ScriptedPlayer::kWon) << player.Moves() << " moves";
        const float sinceSwap = g.GameClock - lastSwap;
        const float sinceRest = g.GameClock - lastBusy;
        const float toCard = until([&] {
            return g.GameScreens().CardShown() && g.GameScreens().CardTitle() == "LEVEL COMPLETE!";
        });
        // The card is read for its whole time, and the results follow it.
        const float onCard = until([&] { return s.Form(CScreensManager::kStatistics)->Visible; });
        ASSERT_GE(toCard, 0.0f);
        EXPECT_NEAR(onCard, CGame::kLevelCardTime, 1.5f * FlowHarness::kDt);
        EXPECT_LE(sinceRest + toCard + onCard, 4.0f)
            << sinceRest << " s from the board at rest to the win, " << sinceSwap
            << " s from the last swap";
        // Each won level counts towards the unbroken run and the levels done.
        EXPECT_EQ(g.GameTrophies().UnbrokenLevels(), level);
        EXPECT_EQ(g.GameTrophies().LevelsDone(), level);
        ASSERT_TRUE(h.PlayOnFromMap());
    }

    // Level 5 won at once leads to a bonus level, whose end leads to the shop.
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 10.0f));
    h.CollectAllGems();
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kStatistics), 30, 10.0f));
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubBonus; }, 5.0f));
    ASSERT_TRUE(player.PlayBonus(120.0f));
    const float toShop = until([&] { return s.Form(CScreensManager::kShop)->Visible; });
    EXPECT_GE(toShop, 0.0f);
    // The won message and the star, then the way to the shop.
    EXPECT_LE(toShop, 4.25f) << toShop;

    // Level 6 lost on time after a few swaps: "TIME IS UP!" at once, then
    // the card.
    ASSERT_TRUE(h.PlayOnFromMap());
    ASSERT_EQ(g.GameFlow().Level(), 6);
    ASSERT_EQ(player.PlayLevel(15.0f), ScriptedPlayer::kOutOfTime);
    g.GameFlow().SetTimeLeft(0.01f);
    ASSERT_GE(until([&] { return g.GameFlow().SubState() == kSubLostLevel; }), 0.0f);
    const float toCard = until([&] {
        return g.GameScreens().CardShown() && g.GameScreens().CardTitle() == "Out of Time";
    });
    EXPECT_GE(toCard, 0.0f);
    EXPECT_LE(toCard, g.Paths.LevelEndDelay + CMessageLane::kGiveWayFade + 3.0f * FlowHarness::kDt)
        << toCard;
    h.EachFrame = nullptr;
    // The lost level breaks the run of five won levels, and the game goes back
    // to its copy with the run still broken; the levels done stay.
    EXPECT_EQ(g.GameTrophies().UnbrokenLevels(), 0);
    EXPECT_EQ(g.GameTrophies().LevelsDone(), 5);
    ASSERT_TRUE(h.RunUntil(
        [&] {
            h.ClickLostLifeCard();
            return g.GameShop().InShop() || g.GameFlow().Mode() == kModeLevelIntro;
        },
        8.0f));
    EXPECT_EQ(g.GameTrophies().UnbrokenLevels(), 0);
    EXPECT_EQ(g.GameTrophies().LevelsDone(), 5);
}
