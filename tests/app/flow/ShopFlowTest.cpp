// The shop between two quest levels, as a player meets it: a won level opens
// it, a Golden Star buys the red totem (Buy with an empty bank is refused, Sell
// gives the star back), the caption over the bank counts the stars held all
// along, the totem stands on the panel in the next level, and nothing the
// shop showed stays behind on the map. Standing still, the level, the shop
// and the map redraw only what moves on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "app/GamePlayerData.h"
#include "app/GameScreens.h"
#include "app/GameShop.h"
#include "app/GameTutorial.h"
#include "app/flow/FlowHarness.h"
#include "app/flow/ScriptedPlayer.h"
#include "bonuses/BonusDrawn.h"
#include "bonuses/BonusManager.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "engine/RenderDevice.h"
#include "engine/Renderer.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "engine/Texture.h"
#include "platform/gpu/FrameProbe.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/QuestState.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "screens/ShopStar.h"
#include "support/PoolHeld.h"
#include "totems/Totem.h"
#include "totems/TotemKinds.h"
#include "totems/TotemPanel.h"
#include "ui/UxForm.h"

using namespace flowtest;

namespace {

// The live particles of one of the game's particle layers.
int32_t LiveParticles(CGame& g, size_t layer) {
    int32_t n = 0;
    for (const auto* list :
         {&g.Particles[layer]->BlendedSystems(), &g.Particles[layer]->AlphaTestedSystems()})
        for (const CSharedPtr<CParticleSystem>& p : *list)
            n += p->LiveCount;
    return n;
}

// A picture window of the shop's page centred on the column x (within half a
// pixel of the page), the buttons aside.
bool InColumn(const CSharedPtr<CUxWindow>& w, float x) {
    return w->Type != CUxWindow::kButtonWindow && !w->Pictures.empty() &&
           std::fabs(w->Position.X - x) < 1.5f;
}

bool Within(float x, float y, const CUxWindow& box) {
    return std::fabs(x - box.Position.X) <= box.Width / 2 &&
           std::fabs(y - box.Position.Y) <= box.Height / 2;
}

// What the open shop shows of the player's data, each thing found on the
// page where a player sees it: an item by its "-" and "+" buttons (the ids
// the form names them by), its bed the largest picture over them, its plate
// the button-wide strip just above them; the count of stars by its text. The
// Golden Stars' count stands over the bank; each item's "-" takes a star
// back only when it holds one and its "+" sells only while a tier is on
// offer; an item not offered is shaded; every bought tier is a star resting
// on its own plate; a bonus not yet owned is locked (its picture under a
// chain), one owned shows its preview in its own bed; the gem finder shows
// the gems of its tier; a totem bought stands in its niche. Called once
// nothing flies.
void ExpectShopShows(FlowHarness& h, const std::string& when) {
    CGame& g = h.Game();
    const CScreensManager& s = *g.Screens;
    const CUpgradeState& u = g.Shop->Upgrades();
    const std::vector<CSharedPtr<CUxWindow>>& page = s.Form(CScreensManager::kShop)->Children;
    const std::string count = "Golden Stars: " + std::to_string(u.stars);
    const std::vector<CUxWindow*> counts =
        FlowHarness::ShownWithText(*s.Form(CScreensManager::kShop), count);
    ASSERT_EQ(counts.size(), 1u) << when << ": \"" << count << "\" shows " << counts.size()
                                 << " times";
    const CUxWindow& shown = *counts.front();
    const CVector3 bank = g.Shop->BankSlot(0);
    EXPECT_TRUE(shown.Position.Y > bank.Y && shown.Position.Y < bank.Y + 60.0f &&
                std::fabs(shown.Position.X - bank.X) < shown.Width)
        << when << ": the count of stars is not over the bank";
    EXPECT_TRUE(h.SeenAt(FlowHarness::DrawFlagsOf(*counts.front()), shown.Position.X,
                         shown.Position.Y, shown.Width, shown.Height))
        << when << ": the count of stars is hidden";

    for (int32_t i = 0; i < CShopScreen::kItems; ++i) {
        const size_t at = static_cast<size_t>(i);
        const std::string item = when + ": item " + std::to_string(i);
        const CSharedPtr<CUxWindow>
            sell = s.Form(CScreensManager::kShop)->FindChild(ctl::kShopSell0 + i),
            buy = s.Form(CScreensManager::kShop)->FindChild(ctl::kShopBuy0 + i);
        ASSERT_FALSE(sell.IsNull() || buy.IsNull()) << item;
        const float x = (sell->Position.X + buy->Position.X) / 2, y = sell->Position.Y;
        // The plate just over the buttons; the bed the nearest picture over
        // the plate (its lower edge the lowest), the widest of those.
        CSharedPtr<CUxWindow> plate, bed;
        for (const CSharedPtr<CUxWindow>& w : page)
            if (InColumn(w, x) && w->Height < 40.0f && w->Width > 100.0f && w->Position.Y > y &&
                w->Position.Y < y + 40.0f)
                plate = w;
        ASSERT_FALSE(plate.IsNull()) << item;
        const auto low = [](const CUxWindow& w) { return w.Position.Y - w.Height / 2; };
        for (const CSharedPtr<CUxWindow>& w : page)
            if (InColumn(w, x) && low(*w) >= plate->Position.Y + plate->Height / 2 &&
                (bed.IsNull() || low(*w) < low(*bed) - 0.5f ||
                 (low(*w) < low(*bed) + 0.5f && w->Width > bed->Width)))
                bed = w;
        ASSERT_FALSE(bed.IsNull()) << item;
        const int32_t tier = u.tier[at];
        const bool offered = u.offered[at] >= 1;
        EXPECT_EQ(sell->Enabled != 0, tier > 0) << item << " at tier " << tier;
        EXPECT_EQ(buy->Enabled != 0, tier >= 0 && offered && tier < u.offered[at])
            << item << " at tier " << tier << " of " << u.offered[at];
        for (const CSharedPtr<CUxWindow>& w : {bed, sell, buy})
            EXPECT_EQ(w->Colour, offered ? CShopScreen::kOpaqueWhite : CShopScreen::kDimmed)
                << item << (offered ? " is shaded" : " is not shaded") << " (its "
                << (w == bed    ? "bed"
                    : w == sell ? "\"-\""
                                : "\"+\"")
                << ", offered " << u.offered[at] << ")";

        std::vector<const CShopStar*> resting;
        for (const CSharedPtr<CShopStar>& t : g.Shop->Tokens())
            if (t->state == CShopStar::kOnItem && t->item == i)
                resting.push_back(t.Get());
        EXPECT_EQ(static_cast<int32_t>(resting.size()), std::max(tier, 0)) << item;
        for (const CShopStar* t : resting) {
            EXPECT_TRUE(Within(t->x, t->y, *plate))
                << item << ": a star it holds rests at " << t->x << ", " << t->y;
            EXPECT_TRUE(h.SeenAt({&t->sprite->Shown}, t->x, t->y, 8.0f, 8.0f))
                << item << ": a star it holds is hidden";
        }

        if (i >= CUpgradeState::kFirstBonusItem) {
            const size_t slot = at - CUpgradeState::kFirstBonusItem;
            int32_t locks = 0;
            for (const CSharedPtr<CUxWindow>& w : page)
                locks += w != bed && w->Visible && w->Alpha > 0.0f && InColumn(w, x) &&
                                 std::fabs(w->Position.Y - bed->Position.Y) < 1.5f
                             ? 1
                             : 0;
            EXPECT_EQ(locks, tier < 0 ? 2 : 0) << item << " at tier " << tier << ": its lock";
            auto* preview = dynamic_cast<CBonusDrawn*>(g.Shop->BonusPreviews()[slot].Get());
            EXPECT_EQ(preview != nullptr, tier >= 0) << item << ": its preview";
            if (preview != nullptr && !preview->Layers.Current.Sprites.IsNull()) {
                // (The previews share their layer.)
                int32_t inBed = 0;
                for (const CSharedPtr<CSpriteQuad>& q : preview->Layers.Current.Sprites->GetDrawn())
                    inBed += q->Alpha > 0.0f && Within(q->Position.X, q->Position.Y, *bed) ? 1 : 0;
                EXPECT_GT(inBed, 0) << item << ": its bed shows no preview";
            }
        } else if (i == CUpgradeState::kItemCount) {
            int32_t gems = 0;
            for (const CSharedPtr<CUxWindow>& w : page)
                gems += w->Visible && w->Alpha > 0.0f && std::fabs(w->Width - 28.0f) < 1.0f &&
                                std::fabs(w->Height - 28.0f) < 1.0f &&
                                Within(w->Position.X, w->Position.Y, *bed)
                            ? 1
                            : 0;
            EXPECT_EQ(gems, tier + CUpgradeState::kBaseCount) << item << " at tier " << tier;
        } else if (u.kind[at] == CUpgradeState::kTotem && tier > 0) {
            const CSharedPtr<CTotem>& figure =
                g.Field->GetTotems().ShopTotems[static_cast<size_t>(u.object[at])];
            ASSERT_FALSE(figure.IsNull()) << item << ": its totem";
            std::vector<int32_t*> parts;
            for (const CSharedPtr<CSpriteQuad>& q : figure->Parts()) {
                parts.push_back(&q->Shown);
                EXPECT_TRUE(Within(q->Position.X, q->Position.Y, *bed))
                    << item << ": its totem stands out of its niche";
            }
            EXPECT_TRUE(h.SeenAt(parts, bed->Position.X, bed->Position.Y, bed->Width, bed->Height))
                << item << ": its totem is hidden";
        }
    }
}
} // namespace

TEST(ShopFlow, AWonLevelBuysARedTotemThatStandsInTheNextLevel) {
    FlowHarness h(11);
    if (!h.Skip().empty())
        GTEST_SKIP() << h.Skip();
    ASSERT_EQ(h.Failure(), "") << h.Log();
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    EXPECT_LT(h.StandingRedraw(), 0.1) << "level 1";
    constexpr int32_t kRedItem = 5, kRedColour = 2;
    // The caption over the bank: how many stars the player holds.
    const auto countShown = [&] {
        return CScreensManager::WindowText(s.ShopStars()) ==
               "Golden Stars: " + std::to_string(g.GameShop().GoldenStars());
    };

    // Level 3 won: its star pays for the red totem, on sale from level 4.
    // The totems' pictures for the way back to play are made while the shop
    // stands, not beside its fade-in, whose frames want every core.
    CRenderDevice& device = *s.RenderDevice();
    const auto wayBackStaged = [&] {
        int n = 0;
        for (int32_t colour = 0; colour < CTotemPanel::kColours; ++colour) {
            const char* picture = TotemKind(colour).Picture;
            n += device.Pictures().IsStaging(*device.GetTexture(picture), g.Paths.GfxPath + picture + ".png");
        }
        return n;
    };
    const CUxForm& shop = *s.Form(CScreensManager::kShop);
    int stagedInFade = 0;
    h.EachFrame = [&] { stagedInFade += shop.Visible && shop.Alpha < 1.0f ? wayBackStaged() : 0; };
    ASSERT_TRUE(h.WinIntoShop(3));
    h.EachFrame = nullptr;
    EXPECT_EQ(stagedInFade, 0) << "made beside the shop's fade-in";
    EXPECT_EQ(g.GameShop().GoldenStars(), 1);
    EXPECT_TRUE(countShown()) << CScreensManager::WindowText(s.ShopStars());
    ASSERT_NE(s.ShopStars(), nullptr);
    const CUxWindow& count = *s.ShopStars();
    EXPECT_TRUE(h.SeenAt(FlowHarness::DrawFlagsOf(*s.ShopStars()), count.Position.X,
                         count.Position.Y, count.Width, count.Height))
        << "the count of stars is hidden";
    EXPECT_EQ(g.GameFlow().SubState(), kSubShop);
    EXPECT_EQ(g.Shop->Upgrades().offered[kRedItem], 1) << "the offers of level 4 are revealed";
    EXPECT_EQ(g.Shop->Upgrades().tier[kRedItem], 0);
    // The shop's tip came with them: its pointer is on a "+" that sells.
    ASSERT_EQ(g.GameTutorial().TipState(), kTipShown);
    int32_t onSale = 0;
    for (int32_t i = 0; i < CShopScreen::kItems; ++i)
        if (auto c = s.Form(CScreensManager::kShop)->FindChild(ctl::kShopBuy0 + i);
            !c.IsNull() && c->Visible &&
            CShopScreen::Hit(c, s.ClickHereSpot().X, s.ClickHereSpot().Y))
            onSale += c->Enabled ? 1 : -1;
    EXPECT_EQ(onSale, 1);
    // The covers of the new offers crack; their pieces fall clear of the
    // description along the foot of the page, which the player reads.
    bool crumbled = false;
    int32_t over = 0;
    for (int i = 0; i < 60; ++i) {
        h.Frames(2);
        crumbled = crumbled || LiveParticles(g, 5) > 0;
        over += h.DrawnOver(*s.ShopHelpText(), 0.0f);
    }
    EXPECT_TRUE(crumbled) << "the new offers' covers crumble";
    EXPECT_EQ(wayBackStaged(), CTotemPanel::kColours) << "the way back to play is not made";
    EXPECT_EQ(over, 0) << "pixels drawn over the description";
    EXPECT_LT(h.StandingRedraw(), 0.4) << "the shop";
    ExpectShopShows(h, "in the shop");

    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kShop), ctl::kShopBuy0 + kRedItem));
    EXPECT_EQ(g.GameShop().GoldenStars(), 0) << "the star left the bank";
    EXPECT_TRUE(countShown()) << CScreensManager::WindowText(s.ShopStars());
    ASSERT_TRUE(h.RunUntil([&] { return g.Shop->Upgrades().tier[kRedItem] == 1; }, 3.0f));
    EXPECT_EQ(g.Field->GetTotems().Tiers[kRedColour], 1);
    ExpectShopShows(h, "the red totem bought");
    // With the pointer still on its "+", the text over the shop names the
    // totem bought and what its power does, as over its panel, and its tier.
    h.Frames(1);
    const std::string told = CScreensManager::WindowText(s.ShopHelpText());
    EXPECT_NE(told.find("I of IV"), std::string::npos) << told;
    std::istringstream panel(g.Shop->Upgrades().Text(0, kRedItem, 2));
    for (std::string line; std::getline(panel, line);)
        EXPECT_NE(told.find(line), std::string::npos) << "\"" << line << "\" is not told: " << told;

    // With the bank empty, Buy on another item on sale says so and moves nothing.
    int32_t other = -1;
    for (int32_t i = 0; i < CShopScreen::kItems && other < 0; ++i)
        if (i != kRedItem && g.Shop->Upgrades().tier[i] >= 0 &&
            g.Shop->Upgrades().tier[i] < g.Shop->Upgrades().offered[i])
            other = i;
    ASSERT_GE(other, 0);
    const int32_t otherTier = g.Shop->Upgrades().tier[other];
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kShop), ctl::kShopBuy0 + other));
    ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMsgBox)));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 200) &&
                h.WaitForForm(s.Form(CScreensManager::kShop)));
    EXPECT_EQ(g.Shop->Upgrades().tier[other], otherTier);
    EXPECT_EQ(g.Shop->Upgrades().tier[kRedItem], 1);

    // Sell takes the red totem back at once and its star home; Buy again.
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kShop), ctl::kShopSell0 + kRedItem));
    EXPECT_EQ(g.Shop->Upgrades().tier[kRedItem], 0) << "sold";
    ASSERT_TRUE(h.RunUntil([&] { return g.GameShop().GoldenStars() == 1; }, 3.0f));
    EXPECT_TRUE(countShown()) << "back in the bank: " << CScreensManager::WindowText(s.ShopStars());
    ExpectShopShows(h, "the red totem sold");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kShop), ctl::kShopBuy0 + kRedItem));
    ASSERT_TRUE(h.RunUntil([&] { return g.Shop->Upgrades().tier[kRedItem] == 1; }, 3.0f));
    EXPECT_TRUE(countShown()) << CScreensManager::WindowText(s.ShopStars());
    // Its star dragged off the red totem's plate (the strip over its buttons)
    // goes home too; then bought once more.
    const CSharedPtr<CUxWindow>
        sell = s.Form(CScreensManager::kShop)->FindChild(ctl::kShopSell0 + kRedItem),
        buy = s.Form(CScreensManager::kShop)->FindChild(ctl::kShopBuy0 + kRedItem);
    CSharedPtr<CUxWindow> plate;
    for (const CSharedPtr<CUxWindow>& w : s.Form(CScreensManager::kShop)->Children)
        if (InColumn(w, (sell->Position.X + buy->Position.X) / 2) && w->Height < 40.0f &&
            w->Width > 100.0f && w->Position.Y > sell->Position.Y &&
            w->Position.Y < sell->Position.Y + 40.0f)
            plate = w;
    ASSERT_FALSE(plate.IsNull());
    const CVector3 bank = g.Shop->BankSlot(0);
    h.Press(plate->Position.X, plate->Position.Y);
    h.Frames(2);
    h.MoveTo(bank.X, bank.Y);
    h.Frames(2);
    h.Release(bank.X, bank.Y);
    ASSERT_TRUE(h.RunUntil([&] { return g.GameShop().GoldenStars() == 1; }, 3.0f));
    EXPECT_EQ(g.Shop->Upgrades().tier[kRedItem], 0) << "dragged off";
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kShop), ctl::kShopBuy0 + kRedItem));
    ASSERT_TRUE(h.RunUntil([&] { return g.Shop->Upgrades().tier[kRedItem] == 1; }, 3.0f));

    // No star left: "done" leaves at once, and the map leads to level 4.
    std::vector<CSharedPtr<CBonus>> previews;
    for (const CSharedPtr<CBonus>& b : g.Shop->BonusPreviews())
        if (!b.IsNull())
            previews.push_back(b);
    EXPECT_EQ(previews.size(), 2u) << "the TNT and Solidarity bonuses are owned from level 3 on";
    EXPECT_FALSE(g.Field->GetTotems().Active.empty()) << "the red totem's figure";
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kShop), ctl::kShopDone));
    EXPECT_EQ(g.GamePlayerData().Quest()->Upgrades[kRedItem], 1) << "the record took the purchase";
    // What leaving started ends on the map: nothing of the shop stays over it.
    h.Frames(static_cast<int>(2.0f / FlowHarness::kDt));
    ASSERT_EQ(g.GameFlow().Mode(), kModeMenu);
    EXPECT_LT(h.StandingRedraw(), 0.05) << "the map";
    const std::vector<CSharedPtr<CBonus>>& listed = g.Field->GetBonuses()->Bonuses;
    for (const CSharedPtr<CBonus>& b : previews)
        EXPECT_EQ(std::count(listed.begin(), listed.end(), b), 0) << "a bonus preview stayed";
    EXPECT_TRUE(g.Field->GetTotems().Active.empty()) << "a totem figure stayed";
    ASSERT_TRUE(h.PlayOnFromMap());
    EXPECT_EQ(g.GameFlow().Level(), 4);
    EXPECT_FALSE(g.Shop->IsOpen());
    EXPECT_TRUE(g.Shop->Tokens().empty());
    EXPECT_EQ(g.Field->GetTotems().Tiers[kRedColour], 1);
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 6.0f));
    EXPECT_FALSE(g.Field->GetTotems().Places[kRedColour].IsNull()) << "the red totem stands ready";
    EXPECT_EQ(g.Field->GetTotems().CountOwnedTotems(), 1);
    // The shop's tip and, in the first level with a totem, its pages were
    // read; then the level's board comes back.
    const auto seen = [&](int32_t tip) {
        return g.GamePlayerData().Profile()->Switch(CProfileSettings::kFirstTipSwitch + tip - 1) ==
               1;
    };
    EXPECT_TRUE(seen(10));
    ASSERT_TRUE(h.RunUntil([&] { return seen(7) && ScriptedPlayer(h).BoardReady(); }, 10.0f));

    // Out of time on level 4, the won level's copy to go back to, while every
    // worker of the pool is busy: the level screen stands whole, its totem
    // panel with its covers and contours too, until the shop's fade begins,
    // and leaves with it; nothing of the page shows ahead of its form.
    std::map<std::string, int> faults; // each with the first frame it showed in
    {
        const CUxForm& hud = *s.Form(CScreensManager::kQuest);
        int frame = 0;
        const auto fault = [&](const std::string& what) { faults.emplace(what, frame); };
        const std::function<void(const CUxWindow&)> ahead = [&](const CUxWindow& w) {
            for (const CSharedPtr<CUxWindow>& c : w.Children)
                if (c->Visible && c->Alpha > 0.0f) {
                    if (c->Alpha > shop.Alpha + 1e-3f)
                        fault("a window of the shop at " + std::to_string(c->Position.X) + ", " +
                              std::to_string(c->Position.Y) + " is ahead of its fade");
                    ahead(*c);
                }
        };
        h.EachFrame = [&] {
            ++frame;
            for (const CSharedPtr<CSpriteQuad>& q : g.Field->GetTotems().PanelSprites) {
                if (q->Shown && q->Alpha > 0.0f && !q->Texture->HasTexture())
                    fault("the level's panel draws " + q->Texture->GetName() + " unmade");
                if (!shop.Visible && q->Alpha < 1.0f)
                    fault("the level's panel fades before the shop comes");
            }
            if (!shop.Visible && hud.Alpha < 1.0f)
                fault("the HUD fades before the shop comes");
            if (shop.Visible)
                ahead(shop);
            // The bonuses owned stand in their beds, which fade in with the page.
            for (const CSharedPtr<CBonus>& b : g.Shop->BonusPreviews())
                if (!b.IsNull() && shop.Visible && b->MotionRamp().Alpha > shop.Alpha + 0.02f)
                    fault("a bonus of the shop is ahead of its page's fade");
        };
        g.GameFlow().SetTimeLeft(0.1f);
        ASSERT_TRUE(h.RunUntil(
            [&] {
                return g.GameFlow().SubState() == kSubLostLevel && g.GameScreens().CardShown() &&
                       g.GameFlow().ModeTime() > 0.5f;
            },
            12.0f));
        testsupport::PoolHeld held(std::chrono::minutes(1));
        h.WaitForPictures = false;
        h.Click(0.0f, 0.0f);
        h.Frames(10);
        EXPECT_TRUE(s.Coming(EScreen::kShop)) << "the shop's pictures were made on a busy pool";
        held.Release();
        h.WaitForPictures = true;
        ASSERT_TRUE(h.RunUntil([&] { return shop.Visible && g.Shop->FadeLevel() >= 1.0f; }, 6.0f));
        h.EachFrame = nullptr;
    }
    for (const auto& [what, frame] : faults)
        ADD_FAILURE() << "frame " << frame << ": " << what;
}

// "Done" with a star still to spend asks first; under the question the
// shop stays as it was, only shaded: the bonuses owned, the totem bought and
// the bank's star are still there, and still there after "No".
TEST(ShopFlow, TheShopStaysUnderItsQuestion) {
    FlowHarness h(13);
    START_GAME(h);
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    constexpr int32_t kRedItem = 5;
    ASSERT_TRUE(h.WinIntoShop(3));
    g.Shop->SetItemTier(kRedItem, 1, 0);
    h.Frames(static_cast<int>(1.0f / FlowHarness::kDt));
    // Each picture's draw flags and where it stands, as they are now (a
    // bonus makes and drops sprites as it plays).
    struct Shown {
        const char* what;
        std::vector<int32_t*> flags;
        float x, y, size;
    };
    const auto pictures = [&] {
        std::vector<Shown> all;
        for (size_t slot = 0; slot < g.Shop->BonusPreviews().size(); ++slot)
            if (auto* preview = dynamic_cast<CBonusDrawn*>(g.Shop->BonusPreviews()[slot].Get())) {
                const CUxWindow& bed =
                    *s.ShopItemPictures()[static_cast<size_t>(CUpgradeState::kFirstBonusItem) +
                                          slot];
                Shown p{"a bonus", {}, bed.Position.X, bed.Position.Y, bed.Height - 12.0f};
                for (const CSharedPtr<CSpriteQuad>& q : preview->Layers.Current.Sprites->GetDrawn())
                    p.flags.push_back(&q->Shown);
                all.push_back(p);
            }
        for (const CSharedPtr<CTotem>& totem : g.Field->GetTotems().Active) {
            Shown p{"a totem", {}, 0.0f, 0.0f, 8.0f};
            for (const CSharedPtr<CSpriteQuad>& q : totem->Parts()) {
                p.flags.push_back(&q->Shown);
                p.x = q->Position.X;
                p.y = q->Position.Y;
            }
            all.push_back(p);
        }
        for (const CSharedPtr<CShopStar>& star : g.Shop->Tokens())
            if (star->state == CShopStar::kInBank && !star->sprite.IsNull())
                all.push_back({"the bank's star", {&star->sprite->Shown}, star->x, star->y, 8.0f});
        return all;
    };
    const auto allSeen = [&](const char* when) {
        const std::vector<Shown> all = pictures();
        EXPECT_GE(all.size(), 4u) << "two bonuses, a totem and a star " << when;
        for (const Shown& p : all)
            EXPECT_TRUE(h.SeenAt(p.flags, p.x, p.y, p.size, p.size))
                << p.what << " is gone " << when;
    };
    allSeen("in the shop");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kShop), ctl::kShopDone) &&
                h.WaitForForm(s.Form(CScreensManager::kMsgBox)));
    allSeen("under the question");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 203) &&
                h.WaitForForm(s.Form(CScreensManager::kShop)));
    allSeen("after no");
}

// A player who already owns every tier the shop offers: no "+" sells, and the
// shop's tip points at the Golden Stars instead.
TEST(ShopFlow, WithNothingOnSaleTheTipPointsAtTheGoldenStars) {
    FlowHarness h(11);
    START_GAME(h);
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 6.0f));
    CUpgradeState owned = g.Shop->Upgrades();
    owned.SetOfferedTiers(4);
    // Owned in the shop, and taken into the quest record as a capture takes it.
    g.Shop->RestoreUpgrades(owned.offered, g.Shop->Upgrades().stars);
    g.GamePlayerData().CaptureQuestState(1);

    ASSERT_TRUE(h.WinIntoShop(3));
    ASSERT_EQ(g.GameTutorial().TipState(), kTipShown);
    for (int32_t i = 0; i < CShopScreen::kItems; ++i) {
        const auto buy = s.Form(CScreensManager::kShop)->FindChild(ctl::kShopBuy0 + i);
        EXPECT_FALSE(!buy.IsNull() && buy->Visible && buy->Enabled) << "item " << i << " sells";
    }
    const CVector3 bank = g.Shop->BankSlot(0);
    EXPECT_FLOAT_EQ(s.ClickHereSpot().X, bank.X);
    EXPECT_FLOAT_EQ(s.ClickHereSpot().Y, bank.Y);
    ASSERT_FALSE(s.TutorialParts()[4].Windows.empty());
    EXPECT_TRUE(s.TutorialParts()[4].Windows.front()->Visible) << "the pointer shows";
}

// A bonus not yet on sale shows its own picture, locked; every bonus the shop
// shows, at every tier, stands on the floor of its bed: inside the bed's
// picture less the gold rim the art paints around the floor, and in front of
// it, seen.
TEST(ShopFlow, EveryBonusPreviewStandsInsideItsBed) {
    FlowHarness h(11);
    START_GAME(h);
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    constexpr float kRim = 5.0f; // the rim and its margin, in pixels of the page
    // Mean difference of light (0 to 255) a locked picture makes on its bed.
    constexpr float kLockedContrast = 4.5f;
    ASSERT_TRUE(h.WinIntoShop(1));

    // Those not yet on sale show, each in its bed, a picture of its own.
    std::set<std::vector<std::tuple<const CTexture*, float, float>>> looks;
    int32_t locked = 0;
    for (int32_t slot = 0; slot < CUpgradeState::kBonusItems; ++slot) {
        if (g.Shop->Upgrades().tier[static_cast<size_t>(CUpgradeState::kFirstBonusItem + slot)] >=
            0)
            continue;
        ++locked;
        std::vector<std::tuple<const CTexture*, float, float>> look;
        std::vector<int32_t*> drawn;
        for (const CUxWindow* w : s.ShopBonusGroups()[static_cast<size_t>(slot)].Windows)
            if (w->Visible)
                for (const CSharedPtr<CSpriteQuad>& q : w->Pictures) {
                    look.emplace_back(q->Texture.Get(), q->Frames[0].U, q->Frames[0].V);
                    drawn.push_back(&q->Shown);
                }
        EXPECT_TRUE(looks.insert(look).second) << "bonus " << slot << " looks like another";
        const CUxWindow& bed =
            *s.ShopItemPictures()[static_cast<size_t>(CUpgradeState::kFirstBonusItem + slot)];
        EXPECT_TRUE(h.SeenAt(drawn, bed.Position.X, bed.Position.Y, 8.0f, 8.0f))
            << "bonus " << slot << " shows nothing";
        // Readable: over the picture's square, its light (the chain left on)
        // differs from the bare bed's by a clear margin on average.
        std::vector<int32_t*> art;
        const CUxWindow& picture = *s.ShopBonusGroups()[static_cast<size_t>(slot)].Windows.front();
        for (const CSharedPtr<CSpriteQuad>& q : picture.Pictures)
            art.push_back(&q->Shown);
        const FlowHarness::Picture shown = h.Drawn(), bare = h.Drawn(art);
        const FlowHarness::PixelBox b = h.PixelsOf(bed.Position.X, bed.Position.Y, 60.0f, 60.0f);
        const auto light = [](uint32_t argb) {
            return 0.3f * float((argb >> 16) & 0xFFu) + 0.59f * float((argb >> 8) & 0xFFu) +
                   0.11f * float(argb & 0xFFu);
        };
        float sum = 0.0f;
        int pixels = 0;
        for (int row = b.row0; row <= b.row1 && !shown.argb.empty(); ++row)
            for (int col = b.col0; col <= b.col1; ++col, ++pixels)
                sum += std::fabs(light(shown.At(col, row)) - light(bare.At(col, row)));
        EXPECT_TRUE(pixels == 0 || sum / float(pixels) > kLockedContrast)
            << "bonus " << slot << " is too faint to read: " << sum / float(pixels);
    }
    EXPECT_GE(locked, 2);

    for (int32_t tier = 0; tier < 3; ++tier) {
        for (int32_t slot = 0; slot < CUpgradeState::kBonusItems; ++slot)
            g.Shop->SetItemTier(CUpgradeState::kFirstBonusItem + slot, tier, 0);
        h.Frames(static_cast<int>(1.0f / FlowHarness::kDt));
        for (int32_t slot = 0; slot < CUpgradeState::kBonusItems; ++slot) {
            const int32_t item = CUpgradeState::kFirstBonusItem + slot;
            auto* preview = dynamic_cast<CBonusDrawn*>(g.Shop->BonusPreviews()[slot].Get());
            ASSERT_NE(preview, nullptr) << "bonus " << slot << " tier " << tier;
            ASSERT_FALSE(preview->Layers.Current.Sprites.IsNull());
            const CUxWindow& bed = *s.ShopItemPictures()[static_cast<size_t>(item)];
            // Half the floor's width and height: the bed less its rim.
            const float fw = bed.Width / 2 - kRim, fh = bed.Height / 2 - kRim;
            int32_t inBed = 0;
            std::vector<int32_t*> drawn;
            for (const CSharedPtr<CSpriteQuad>& q : preview->Layers.Current.Sprites->GetDrawn()) {
                drawn.push_back(&q->Shown);
                const float dx = std::fabs(q->Position.X - bed.Position.X),
                            dy = std::fabs(q->Position.Y - bed.Position.Y);
                if (q->Alpha > 0.0f && dx <= bed.Width / 2 && dy <= bed.Height / 2)
                    ++inBed;
            }
            EXPECT_GT(inBed, 0) << "bonus " << slot << " shows nothing in its bed";
            EXPECT_TRUE(h.SeenAt(drawn, bed.Position.X, bed.Position.Y, 2 * fw, 2 * fh))
                << "bonus " << slot << " tier " << tier << " is hidden";
        }
        // What a player sees of each, over a quarter turn of what spins or
        // circles in it: nothing on its bed's rim, whatever the angle.
        for (int step = 0; step < 8; ++step) {
            h.Frames(8);
            const FlowHarness::Picture shown = h.Drawn();
            for (int32_t slot = 0; slot < CUpgradeState::kBonusItems; ++slot) {
                auto* preview = dynamic_cast<CBonusDrawn*>(g.Shop->BonusPreviews()[slot].Get());
                std::vector<int32_t*> drawn;
                for (const CSharedPtr<CSpriteQuad>& q : preview->Layers.Current.Sprites->GetDrawn())
                    drawn.push_back(&q->Shown);
                const FlowHarness::Picture bare = h.Drawn(drawn);
                const CUxWindow& bed = *s.ShopItemPictures()[static_cast<size_t>(
                    CUpgradeState::kFirstBonusItem + slot)];
                const FlowHarness::PixelBox all =
                    h.PixelsOf(bed.Position.X, bed.Position.Y, bed.Width, bed.Height);
                const FlowHarness::PixelBox floor = h.PixelsOf(
                    bed.Position.X, bed.Position.Y, bed.Width - 2 * kRim, bed.Height - 2 * kRim);
                int onRim = 0;
                for (int row = all.row0; row <= all.row1 && !bare.argb.empty(); ++row)
                    for (int col = all.col0; col <= all.col1; ++col) {
                        if (row >= floor.row0 && row <= floor.row1 && col >= floor.col0 &&
                            col <= floor.col1)
                            continue;
                        const uint32_t a = shown.At(col, row), b = bare.At(col, row);
                        for (int shift = 0; shift < 24; shift += 8)
                            if (std::abs(int((a >> shift) & 0xFFu) - int((b >> shift) & 0xFFu)) >
                                8) {
                                ++onRim;
                                break;
                            }
                    }
                EXPECT_EQ(onRim, 0) << "bonus " << slot << " tier " << tier << " step " << step
                                    << ": pixels drawn on the bed's rim";
            }
        }
    }
}

// Leaving as soon as the new offers show, or after a look at them: the
// question shades the covers' pieces still falling and puts out the light of
// "Done" under the pointer; the offers' pictures still fading in or out, the
// sand box's dust and the pieces go with the page, none lies over the map.
TEST(ShopFlow, LeavingAtOnceTakesTheFadingOffersAndTheDustAlong) {
    enum Way { kAtOnce, kAfterALook, kBuyingFirst };
    for (const Way way : {kAtOnce, kAfterALook, kBuyingFirst}) {
        const bool look = way == kAfterALook;
        SCOPED_TRACE(way == kAtOnce ? "at once" : look ? "after a look" : "buying first");
        FlowHarness h(11);
        START_GAME(h);
        CGame& g = h.Game();
        if (way == kBuyingFirst)
            g.GameShop().SetGoldenStars(1); // and the level's: one left after the purchase
        ASSERT_TRUE(h.WinIntoShop(3));
        ASSERT_EQ(g.Shop->Upgrades().tier[5], 0) << "the red totem, newly on sale, fades in";
        if (look)
            h.Frames(static_cast<int>((CShopScreen::kSlowTime + 0.5f) / FlowHarness::kDt));
        if (way == kBuyingFirst) {
            ASSERT_TRUE(
                h.ClickControl(g.Screens->Form(CScreensManager::kShop), ctl::kShopBuy0 + 5));
        }
        const CSharedPtr<CUxWindow> done =
            g.Screens->Form(CScreensManager::kShop)->FindChild(ctl::kShopDone);
        ASSERT_FALSE(done.IsNull());
        h.MoveTo(done->Position.X, done->Position.Y);
        h.Frames(1);
        ASSERT_NE(done->Pictures[0]->CurrentFrame, 0) << "\"Done\" lights under the pointer";
        ASSERT_TRUE(h.ClickControl(g.Screens->Form(CScreensManager::kShop), ctl::kShopDone));
        // Under the question, with the pointer still on "Done": its light is
        // out, and the covers' pieces still falling are shaded with the shop.
        ASSERT_TRUE(h.WaitForForm(g.Screens->Form(CScreensManager::kMsgBox)));
        h.Frames(1);
        EXPECT_EQ(done->Pictures[0]->CurrentFrame, 0) << "\"Done\" lit under the question";
        if (!look) {
            ASSERT_TRUE(h.RunUntil([&] { return LiveParticles(g, 5) > 0; }, 4.0f))
                << "the new offers' covers crumble";
        }
        int32_t over = 0;
        for (int i = 0; i < 8; ++i, h.Frames(3))
            over += h.DrawnOver(*g.Screens->Form(CScreensManager::kMsgBox));
        EXPECT_EQ(over, 0) << "pixels drawn over the question";
        ASSERT_TRUE(h.ClickControl(g.Screens->Form(CScreensManager::kMsgBox), 202))
            << "leave with the star unspent";
        ASSERT_TRUE(h.RunUntil([&] { return !g.Shop->IsOpen(); }, 2.0f));
        h.Frames(2);
        // (The slots' pulses, a look's own, fade out with their short life.)
        if (!look) {
            EXPECT_EQ(g.SpriteLayers[2]->GetDrawn().size(), 0u) << "the shop's layer draws on";
        }
        for (const size_t shop : {4u, 5u})
            EXPECT_EQ(LiveParticles(g, shop), 0)
                << "the shop's particles (layer " << shop << ") hang over the map";
    }
}
