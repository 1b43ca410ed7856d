// The bonus levels: each challenge follows its quest level in the schedule,
// is set up by its launcher, played by the scripted player and leads on to
// the next level; and each can be lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/GameChallenges.h"
#include "app/GamePlayerData.h"
#include "app/GameScreens.h"
#include "app/GameShop.h"
#include "app/GameTrophies.h"
#include "app/flow/FlowHarness.h"
#include "app/flow/ScriptedPlayer.h"
#include "effects/DuneEffect.h"
#include "effects/Sandbox.h"
#include "engine/RenderDevice.h"
#include "engine/Renderer.h"
#include "engine/SpriteQuad.h"
#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "engine/Texture.h"
#include "platform/gpu/TextureLoader.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/image/Image.h"
#include "platform/os/Path.h"
#include "playerdata/ProfileSettings.h"
#include "playfield/ArcadeGame.h"
#include "playfield/BlinkerGame.h"
#include "playfield/CapsManager.h"
#include "playfield/CapsTextures.h"
#include "playfield/MemoryGame.h"
#include "playfield/ThimblesGame.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "support/PoolHeld.h"
#include "support/TempDir.h"
#include "ui/UxForm.h"

using namespace flowtest;

namespace {

// Starts quest level `level`, wins it at once (its last gem found) and goes
// on from its results.
::testing::AssertionResult WinLevelQuickly(FlowHarness& h, int32_t level) {
    CGame& g = h.Game();
    apptest::StartQuestLevel(g, level);
    if (!h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 3.0f))
        return ::testing::AssertionFailure() << "level " << level << " did not start";
    h.CollectAllGems();
    if (!h.RunUntil(
            [&] { return g.GameFlow().SubState() == kSubResult && g.GameFlow().LevelCompleted(); },
            5.0f))
        return ::testing::AssertionFailure() << "level " << level << " was not won";
    if (!h.ClickControl(g.Screens->Form(CScreensManager::kStatistics), 30, 6.0f))
        return ::testing::AssertionFailure() << "no results of level " << level;
    return ::testing::AssertionSuccess();
}

// The main menu as it stands, its backdrop and the branch in front of it
// aside (they sway), the pointer off its buttons.
FlowHarness::Picture MainMenuStill(FlowHarness& h) {
    CRenderer& r = *h.Game().Renderer;
    h.MoveTo(-500.0f, -370.0f);
    h.Frames(static_cast<int>(1.0f / FlowHarness::kDt));
    r.SetSkippedLayers(1u << CRenderer::kLayerBackdrop | 1u << CRenderer::kLayerParticles0 |
                       1u << CRenderer::kLayerQuads0 |
                       1u << (CRenderer::kLayerSprites0 + CRenderer::kSpriteLayers - 1));
    FlowHarness::Picture p = h.Drawn();
    r.SetSkippedLayers(0);
    return p;
}

// Where two pictures differ: the count of pixels and their bounds.
std::string Differences(const FlowHarness::Picture& a, const FlowHarness::Picture& b) {
    if (a.width != b.width || a.height != b.height || a.argb.empty())
        return "no picture to compare";
    int n = 0, c0 = a.width, r0 = a.height, c1 = -1, r1 = -1;
    for (int row = 0; row < a.height; ++row)
        for (int col = 0; col < a.width; ++col)
            if (a.At(col, row) != b.At(col, row)) {
                ++n;
                c0 = std::min(c0, col), c1 = std::max(c1, col);
                r0 = std::min(r0, row), r1 = std::max(r1, row);
            }
    if (n == 0)
        return "";
    return std::to_string(n) + " pixels differ, from (" + std::to_string(c0) + ", " +
           std::to_string(r0) + ") to (" + std::to_string(c1) + ", " + std::to_string(r1) + ")";
}

struct Scheduled {
    int32_t level;
    int32_t kind;
    const char* name;
};

} // namespace

TEST(BonusLevels, EachChallengeFollowsItsLevelAndIsWon) {
    FlowHarness h(17, false, false);
    START_GAME(h);
    CGame& g = h.Game();
    // The main menu before any bonus level; then into the quest.
    ASSERT_EQ(h.EnterMainMenu("Tester"), "");
    const FlowHarness::Picture menu = MainMenuStill(h);
    ASSERT_EQ(h.EnterFirstLevel("Tester"), "");
    g.GamePlayerData().SetQuestTutorial(0); // no tips: the levels are won at once
    CPlayField& f = h.Field();
    ScriptedPlayer player(h);
    // No message of the challenges or their ends is drawn over another.
    std::set<std::string> overlaps;
    h.EachFrame = [&] {
        for (const std::string& o : h.MessagesOverOneAnother())
            overlaps.insert(o);
    };

    const Scheduled schedule[] = {{5, kBonusAccuracy, "Accuracy"},
                                  {10, kBonusMemory, "Memory"},
                                  {15, kBonusAttention, "Attention"},
                                  {20, kBonusReaction, "Reaction"}};
    std::string offered;
    bool notice = false;
    for (const Scheduled& s : schedule) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(WinLevelQuickly(h, s.level));
        const int32_t stars = g.GameShop().GoldenStars();
        const int32_t trophy = g.GameTrophies().BonusLevelsWon();
        ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubBonus; }, 5.0f));

        // The launcher's set-up.
        EXPECT_EQ(g.GameChallenges().BonusKind(), s.kind);
        EXPECT_EQ(g.GameChallenges().BonusTextKey(), s.level / 5);
        EXPECT_EQ(g.GameChallenges().BonusGroup(), 1);
        EXPECT_EQ(g.GameChallenges().BonusIntro(), 1);
        EXPECT_EQ(f.GetFieldState(), CPlayField::kMainBoard + s.kind);
        EXPECT_EQ(g.GameFlow().MusicState(), 3);
        EXPECT_EQ(g.Caps->GetTextureMode(), s.kind == kBonusAccuracy ? 0 : 1);
        EXPECT_EQ(g.GameScreens().CardTitle(), "Bonus Level " + std::to_string(s.level / 5));
        const CScreensManager& screens = *g.Screens;
        const CUxWindow* caption[] = {screens.MemoryTitle(), screens.ArcadeTitle(),
                                      screens.ThimblesTitle(), screens.BlinkerTitle()};
        EXPECT_EQ(CScreensManager::WindowText(caption[s.kind - 1]),
                  "Bonus Level " + std::to_string(s.level / 5));
        const std::optional<EScreen> bonus = CGameScreens::BonusScreen(s.kind);
        EXPECT_TRUE(bonus && screens.Form(*bonus)->Visible);
        ASSERT_FALSE(f.GetDune()->Sandbox.IsNull());
        EXPECT_EQ(f.GetDune()->Sandbox->MeanLevel, 0.0);
        switch (s.kind) {
        case kBonusMemory:
            ASSERT_FALSE(f.GetMemory().IsNull());
            EXPECT_FLOAT_EQ(g.GameChallenges().BonusTimeLimit(), 150.0f);
            EXPECT_EQ(f.GetMemory()->OriginX, f.GetOrigin()[0]);
            break;
        case kBonusAccuracy:
            ASSERT_FALSE(f.GetArcade().IsNull());
            EXPECT_FLOAT_EQ(g.GameChallenges().BonusTimeLimit(), 40.0f);
            EXPECT_EQ(f.GetArcade()->Slots, f.GetDune()->BarElementCount);
            break;
        case kBonusAttention:
            ASSERT_FALSE(f.GetThimbles().IsNull());
            EXPECT_FLOAT_EQ(g.GameChallenges().BonusTimeLimit(), 0.0f) << "ten rounds, no clock";
            EXPECT_FLOAT_EQ(g.Screens->DialTarget(), 1.0f) << "a full dial";
            break;
        case kBonusReaction:
            ASSERT_FALSE(f.GetBlinker().IsNull());
            EXPECT_FLOAT_EQ(g.GameChallenges().BonusTimeLimit(), 60.0f);
            break;
        }

        // The clock waits for the instructions to be read: the card asks
        // for a click and waits for it.
        const float time = g.GameChallenges().BonusTime();
        h.Frames(static_cast<int>(7.0f / FlowHarness::kDt));
        EXPECT_FLOAT_EQ(g.GameChallenges().BonusTime(), time);
        EXPECT_EQ(g.GameChallenges().BonusIntro(), 1) << "the card went on by itself";

        ASSERT_TRUE(player.PlayBonus(200.0f)) << "the bonus level does not end";
        EXPECT_EQ(g.GameChallenges().BonusWon(), 1);
        EXPECT_EQ(g.GameShop().GoldenStars(), stars + 1);
        EXPECT_EQ(g.GameTrophies().BonusLevelsWon(), trophy + 1);
        // After the last round's own message.
        EXPECT_TRUE(h.RunUntil([&] { return h.HasMessage("CHALLENGE WON!"); }, 2.0f));
        if (s.kind == kBonusAttention) {
            EXPECT_GE(g.GameChallenges().BonusWins(), 7);
        }

        // Through the shop to the map, and from its Menu to the main menu,
        // which shows nothing of the bonus level; then on to the next quest
        // level, with the normal tokens again.
        ASSERT_TRUE(h.BackToMap());
        ASSERT_TRUE(h.ClickControl(g.Screens->Form(CScreensManager::kMap), ctl::kMapMenu) &&
                    h.WaitForForm(g.Screens->Form(CScreensManager::kMainMenu)));
        EXPECT_EQ(Differences(MainMenuStill(h), menu), "") << "the main menu after the bonus level";
        ASSERT_TRUE(h.ContinueQuest(&offered, &notice));
        EXPECT_EQ(g.GameFlow().Level(), s.level + 1);
        EXPECT_EQ(g.GameChallenges().BonusKind(), kBonusNone);
        EXPECT_EQ(f.GetFieldState(), CPlayField::kMainBoard);
        EXPECT_EQ(g.Caps->GetTextureMode(), 0);
        EXPECT_EQ(g.GameFlow().MusicState(), 0);
    }
    EXPECT_EQ(g.GameChallenges().BonusesPlayed(), 4);
    h.EachFrame = nullptr;
    EXPECT_TRUE(overlaps.empty()) << ::testing::PrintToString(overlaps);
}

// A memory challenge asked for while every worker of the pool is busy with
// other work: no pass of the main loop decodes its token pictures or waits
// for them, the board shows none of them until they come (as nothing, never
// a white box), and the rounds do not begin on a board the player cannot
// read, however early the card is clicked away; once the pool is free the
// pictures come and the rounds begin.
TEST(BonusLevels, AMemoryBoardWaitsForItsPicturesOffTheFrame) {
    FlowHarness h(31);
    START_GAME(h);
    CGame& g = h.Game();
    g.GameFlow().SetLevel(10);
    {
        // A pass that waited for the pool would wait the whole minute.
        testsupport::PoolHeld held(std::chrono::minutes(1));
        h.WaitForPictures = false; // a player's frames run on meanwhile
        const uint64_t decoded = gpu::PicturesDecodedOnThisThread();
        g.GameChallenges().StartBonusLevel(2, 1);
        ASSERT_EQ(g.GameChallenges().BonusKind(), kBonusMemory);
        h.Frames(12);
        h.Click(0.0f, 0.0f); // past the instructions
        h.Frames(30);
        EXPECT_EQ(gpu::PicturesDecodedOnThisThread(), decoded)
            << "a frame decoded a picture itself";
        EXPECT_EQ(g.GameChallenges().BonusIntro(), 1)
            << "the rounds began on a board without its pictures";
        EXPECT_TRUE(held.Held()) << "a pass of the main loop waited for the busy pool";
        held.Release();
        h.WaitForPictures = true;
    }
    ASSERT_TRUE(h.RunUntil([&] { return g.GameChallenges().BonusIntro() == 0; }, 3.0f));
    for (int i = caps::kMemoryTexture; i < caps::kTextureCount; ++i)
        EXPECT_TRUE(g.Caps->GetCapsTexture(i)->HasTexture()) << caps::kTextureFiles[i];
    ASSERT_FALSE(h.Field().GetMemory().IsNull());
}

// On GL, whose draw states of every challenge were made ready at the
// loading: none is met compiled at its first draw.
TEST(BonusLevels, ChallengesAreLostOnTimeOrWrongAnswers) {
    testsupport::ScopedEnv renderer("GLORVANE_RENDERER", "gl"), present("GLORVANE_PRESENT", "gl");
    FlowHarness h(29);
    START_GAME(h);
    CGame& g = h.Game();
    CPlayField& f = h.Field();
    auto* gl = dynamic_cast<gpu::GlDevice*>(g.Renderer->GetDevice()->GetDevice());
    if (gl)
        gl->WarmUp().SetCheck(true);

    // Time runs out in the timed challenges (the second group this time).
    for (int32_t key : {5, 6, 8}) {
        SCOPED_TRACE(key);
        g.GameFlow().SetLevel(5 * key);
        g.GameChallenges().StartBonusLevel(key, 2);
        ASSERT_EQ(g.GameFlow().SubState(), kSubBonus);
        EXPECT_EQ(g.GameChallenges().BonusGroup(), 2);
        h.Frames(12);
        h.Click(0.0f, 0.0f); // past the instructions
        h.Frames(60);
        EXPECT_EQ(g.GameChallenges().BonusIntro(), 0);
        g.GameChallenges().SetBonusTime(0.2f);
        ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubResult; }, 30.0f));
        EXPECT_EQ(g.GameChallenges().BonusWon(), 0);
        // The Accuracy challenge says it failed, then the level is lost.
        bool failed = false;
        EXPECT_TRUE(h.RunUntil(
            [&] {
                failed = failed || h.HasMessage("SOME GEMS GOT AWAY!");
                return h.HasMessage("CHALLENGE LOST");
            },
            2.0f));
        EXPECT_EQ(failed, g.GameChallenges().BonusKind() == kBonusAccuracy);
        ASSERT_TRUE(h.PlayOnFromMap());
        EXPECT_EQ(g.GameFlow().Level(), 5 * key + 1);
    }

    // The Attention challenge with the wrong cup every time.
    g.GameFlow().SetLevel(35);
    g.GameChallenges().StartBonusLevel(7, 2);
    ASSERT_EQ(g.GameChallenges().BonusKind(), kBonusAttention);
    h.Frames(12);
    h.Click(0.0f, 0.0f);
    int misses = 0;
    ASSERT_TRUE(h.RunUntil(
        [&] {
            if (g.GameFlow().SubState() != kSubBonus)
                return true;
            if (!f.GetThimbles().IsNull() && f.GetThimbles()->State == CThimblesGame::kWaitingForClick) {
                const CSharedPtr<CGridCell> cup = f.GetThimbles()->Cup(0);
                if (!cup.IsNull()) {
                    h.Click(cup->X, cup->Y);
                    ++misses;
                }
            }
            return false;
        },
        200.0f));
    EXPECT_EQ(misses, 10);
    EXPECT_EQ(g.GameChallenges().BonusWins(), 0);
    EXPECT_EQ(g.GameChallenges().BonusWon(), 0);
    if (gl) {
        EXPECT_EQ(gl->WarmUp().Misses(), std::vector<std::string>{});
    }
}

TEST(BonusLevels, ReactionMissesCostTime) {
    FlowHarness h(31);
    START_GAME(h);
    CGame& g = h.Game();
    CPlayField& f = h.Field();
    g.GameFlow().SetLevel(20);
    g.GameChallenges().StartBonusLevel(4, 1);
    ASSERT_EQ(g.GameChallenges().BonusKind(), kBonusReaction);
    h.Frames(12);
    h.Click(0.0f, 0.0f);
    // A click while nothing is open is a miss: "MISS", the penalty, 3 s less.
    ASSERT_TRUE(h.RunUntil(
        [&] {
            return f.GetBlinker()->State == CBlinkerGame::kFlashing &&
                   f.GetBlinker()->Phase == CBlinkerGame::kDark;
        },
        5.0f));
    const float before = g.GameChallenges().BonusTime();
    h.Key('A');
    ASSERT_TRUE(h.RunUntil([&] { return h.HasMessage("MISS"); }, 1.0f));
    EXPECT_NEAR(g.GameChallenges().BonusTime(), before - 3.0f, 0.2f);
    // The penalty is told next.
    EXPECT_TRUE(h.RunUntil([&] { return h.HasMessage("-3 SECONDS"); }, 2.0f));
}

// The row of slots shows from the start; the flying token shows a cell of
// its sheet that holds a solid lit stone (not a small sparkle, not nothing),
// and a hit one rests in sight in its slot.
TEST(BonusLevels, AccuracyTokensAreGemsThatLandInSight) {
    FlowHarness h(37);
    START_GAME(h);
    h.Game().GameFlow().SetLevel(5);
    h.Game().GameChallenges().StartBonusLevel(1, 1);
    h.Frames(12);
    h.Click(0.0f, 0.0f);
    const CSharedPtr<CArcadeGame>& game = h.Field().GetArcade();
    // The row the rules ask to fill shows, empty, before a gem is caught.
    ASSERT_FALSE(h.Field().GetDune().IsNull());
    EXPECT_TRUE(h.SeenAt({&h.Field().GetDune()->SlotsShown},
                         game->RowX + (static_cast<float>(game->Slots) - 0.5f) * game->SlotWidth,
                         game->RowY - 0.5f * game->SlotHeight, game->SlotWidth / 2,
                         game->SlotHeight / 2))
        << "no row of slots shows";
    ASSERT_TRUE(h.RunUntil(
        [&] { return !game->Tokens.empty() && game->Tokens[0]->Sprite->Position.X < 400.0f; }, 8.0f));
    CArcadeItem& token = *game->Tokens[0];
    CSpriteQuad& sprite = *token.Sprite;
    ASSERT_EQ(sprite.Texture.Get(), game->TokenTexture.Get());
    EXPECT_TRUE(h.SeenAt({&sprite.Shown}, sprite.Position.X, sprite.Position.Y, 16.0f, 16.0f));
    img::Image sheet;
    ASSERT_EQ(img::DecodeFile(os::ResolveReadPath(sprite.Texture->GetPath()), sheet), img::DecodeError::None);
    int solid = 0; // in the lower-left quarter cell
    for (int y = sheet.height * 3 / 4; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width / 4; ++x) {
            const uint8_t* t = &sheet.rgba[(static_cast<size_t>(y) * sheet.width + x) * 4];
            solid += t[3] >= 224 && std::max({t[0], t[1], t[2]}) >= 96;
        }
    EXPECT_GT(solid * 160, sheet.width * sheet.height * 3) << "under 30% of the cell is solid";
    h.Click(sprite.Position.X, sprite.Position.Y);
    ASSERT_TRUE(h.RunUntil([&] { return token.State == CArcadeItem::kInSlot; }, 2.0f));
    EXPECT_TRUE(h.SeenAt({&sprite.Shown}, token.TargetX, token.TargetY, 4.0f, 4.0f));
}
