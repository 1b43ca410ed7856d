// The quest's tutorial on its form and the level panel after a long wait,
// through the real window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/GamePlayerData.h"
#include "app/GameScreens.h"
#include "app/GameTutorial.h"
#include "app/flow/FlowHarness.h"
#include "app/flow/ScriptedPlayer.h"
#include "effects/DuneEffect.h"
#include "effects/Sandbox.h"
#include "engine/SpriteQuad.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "platform/os/Window.h"
#include "playerdata/ProfileSettings.h"
#include "screens/NotSaved.h"
#include "screens/ScreensManager.h"

using namespace flowtest;

namespace {

// The cell under the shown marker of a tutorial group.
bool MarkedCell(FlowHarness& h, size_t group, int32_t& c, int32_t& r) {
    const auto& windows = h.Game().Screens->TutorialParts()[group].Windows;
    return !windows.empty() && windows.front()->Visible &&
           h.Field().WorldToCell(windows.front()->Position.X, windows.front()->Position.Y, c, r);
}

struct TipRect {
    float l, b, r, t;
    bool Meets(const TipRect& o) const { // more than the pixel grid's rounding
        return l < o.r - 0.5f && o.l < r - 0.5f && b < o.t - 0.5f && o.b < t - 0.5f;
    }
    bool Inside(const TipRect& o) const {
        return l >= o.l - 0.5f && r <= o.r + 0.5f && b >= o.b - 0.5f && t <= o.t + 0.5f;
    }
};
TipRect At(float x, float y, float w, float h) {
    return {x - w / 2, y - h / 2, x + w / 2, y + h / 2};
}
TipRect RectOf(const CUxWindow& w) {
    return At(w.Position.X, w.Position.Y, w.Width, w.Height);
}

// The cells of the rows the swap of `m` makes: the caps of one colour, three
// or more in a line, through either cell once the two have traded places.
std::vector<std::pair<int32_t, int32_t>> RowsMade(const CPlayField& f, const CMatchMove& m) {
    const auto colour = [&](int32_t c, int32_t r) {
        if (c == m.Column1 && r == m.Row1)
            std::tie(c, r) = std::pair{m.Column2, m.Row2};
        else if (c == m.Column2 && r == m.Row2)
            std::tie(c, r) = std::pair{m.Column1, m.Row1};
        const bool on = c >= 0 && r >= 0 && c < f.GetColumns() && r < f.GetRows() && !f.CapAt(c, r).IsNull();
        return on ? f.CapAt(c, r)->Colour : -1;
    };
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (const auto& [c, r] : {std::pair{m.Column1, m.Row1}, std::pair{m.Column2, m.Row2}})
        for (const auto& [dc, dr] : {std::pair{1, 0}, std::pair{0, 1}}) {
            const int32_t own = colour(c, r);
            int32_t from = 0, to = 0;
            while (own >= 0 && colour(c + (from - 1) * dc, r + (from - 1) * dr) == own)
                --from;
            while (own >= 0 && colour(c + (to + 1) * dc, r + (to + 1) * dr) == own)
                ++to;
            for (int32_t k = from; to - from >= 2 && k <= to; ++k)
                cells.emplace_back(c + k * dc, r + k * dr);
        }
    return cells;
}

// What is wrong with the "swap these" call-out on the pair of `m`: the
// pointer (one of the box's two) and the label lie on the board, the box on
// the screen; none covers a cap of the pair, of the rows the swap makes or
// another of them, and the pointer's tip reaches the pair.
std::string CalloutFaults(FlowHarness& h, const CMatchMove& m) {
    CScreensManager& s = *h.Game().Screens;
    CPlayField& f = h.Field();
    h.Game().GameTutorial().PointAtSwap(m);
    const auto cell = [&](int32_t c, int32_t r) {
        const CVector3 p = f.CellToWorld(c, r, true);
        return At(p.X, p.Y, f.GetCellWidth(), f.GetCellHeight());
    };
    const TipRect a = cell(m.Column1, m.Row1), b = cell(m.Column2, m.Row2);
    const TipRect board{cell(0, 0).l, cell(7, 7).b, cell(7, 7).r, cell(0, 0).t};
    const TipRect pair{std::min(a.l, b.l), std::min(a.b, b.b), std::max(a.r, b.r), std::max(a.t, b.t)};
    const bool up = s.TipArrowUp()->Visible != 0;
    const TipRect pointer = RectOf(*(up ? s.TipArrowUp() : s.TipArrowDown()));
    const TipRect box = RectOf(*s.TipPlaqueList()[s.TipPlaqueShown()]);
    std::string faults;
    const float reach = up ? pair.b - pointer.t : pointer.b - pair.t;
    if (up == (s.TipArrowDown()->Visible != 0) || reach < 0.0f || reach > 8.0f ||
        pointer.r < pair.l - 0.5f || pointer.l > pair.r + 0.5f)
        faults += "the pointer misses the pair; ";
    std::vector<TipRect> parts = {pointer};
    for (const CUxWindow* w : s.TutorialParts()[6].Windows)
        parts.push_back(RectOf(*w));
    for (size_t k = 0; k < parts.size(); ++k)
        if (!parts[k].Inside(board) || parts[k].Meets(box) || (k > 0 && parts[k].Meets(pointer)))
            faults += "part " + std::to_string(k) + " leaves the board or meets the box or pointer; ";
    parts.push_back(box);
    for (const TipRect& r : parts)
        if (r.Meets(a) || r.Meets(b))
            faults += "a cap of the pair is covered; ";
    for (const auto& [c, row] : RowsMade(f, m))
        if (std::any_of(parts.begin(), parts.end(),
                        [&](const TipRect& r) { return r.Meets(cell(c, row)); }))
            faults += "the row it makes is covered at " + std::to_string(c) + "," +
                      std::to_string(row) + "; ";
    if (!box.Inside(RectOf(*s.Form(CScreensManager::kTutorial))))
        faults += "the box leaves the screen; ";
    return faults;
}

// The player clicks one cap, then its neighbour.
void Swap(FlowHarness& h, const CMatchMove& m) {
    for (const auto& [c, r] : {std::pair{m.Column1, m.Row1}, std::pair{m.Column2, m.Row2}}) {
        h.Click(h.Field().CellToWorld(c, r, true).X, h.Field().CellToWorld(c, r, true).Y);
        h.Frames(1);
    }
}

} // namespace

TEST(Tutorial, TheFirstLevelPointsAtARealSwapAndTheSwapClosesTheTip) {
    FlowHarness h(11);
    START_GAME(h);
    h.CloseTips = false;
    CGame& g = h.Game();
    CPlayField& f = h.Field();
    CScreensManager& s = *g.Screens;

    // The welcome box as the play begins; the clock and the sand wait, and
    // only its OK closes it.
    ASSERT_TRUE(h.RunUntil([&] { return g.GameTutorial().TipState() == kTipShown; }, 5.0f));
    EXPECT_EQ(CScreensManager::WindowText(s.TutorialParts()[1].Windows[1]), "Welcome, Explorer!");
    const float clock = g.GameFlow().TimeLeft();
    h.Click(0.0f, 0.0f);
    h.Frames(30);
    EXPECT_EQ(g.GameTutorial().TipState(), kTipShown);
    EXPECT_FLOAT_EQ(g.GameFlow().TimeLeft(), clock);
    EXPECT_EQ(f.GetDune()->Sandbox->Running, 0);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kTutorial), ctl::kTutorialTipOk));

    // Its second page: the pointer between two caps the field's own move list
    // swaps into a row, a marker on each, no OK.
    ASSERT_TRUE(h.RunUntil(
        [&] {
            return g.GameTutorial().TipState() == kTipPointing &&
                   s.Form(CScreensManager::kTutorial)->Active;
        },
        3.0f));
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    ASSERT_TRUE(MarkedCell(h, 2, c1, r1) && MarkedCell(h, 3, c2, r2));
    f.BuildMatchMatrix();
    std::vector<CMatchMove> moves;
    f.GetMatchFinder().ListMoves(moves, 3, 0);
    EXPECT_NE(std::find(moves.begin(), moves.end(), CMatchMove{c1, r1, c2, r2}), moves.end());
    EXPECT_TRUE(s.TutorialParts()[6].Windows.front()->Visible);
    EXPECT_FLOAT_EQ(s.ClickHereSpot().X,
                    (f.CellToWorld(c1, r1, true).X + f.CellToWorld(c2, r2, true).X) / 2);
    // The pointer and its label stand clear of the caps and the box, for
    // this pair and for pairs in the corners, along the edges and in the
    // middle, side by side and one over the other.
    const CMatchMove real{c1, r1, c2, r2};
    const CMatchMove pairs[] = {{0, 0, 1, 0}, {7, 0, 7, 1}, {0, 6, 0, 7}, {6, 7, 7, 7},
                                {3, 0, 4, 0}, {4, 6, 4, 7}, {0, 3, 0, 4}, {6, 4, 7, 4},
                                {3, 3, 4, 3}, {3, 4, 4, 4}, {4, 3, 4, 4}, {2, 4, 2, 5}};
    for (const CMatchMove& m : pairs)
        EXPECT_EQ(CalloutFaults(h, m), "")
            << "pair " << m.Column1 << "," << m.Row1 << " - " << m.Column2 << "," << m.Row2;
    EXPECT_EQ(CalloutFaults(h, real), "");
    // Nor do they or the box cover the rest of the row the swap makes, for
    // every swap the board has.
    for (const CMatchMove& m : moves)
        EXPECT_EQ(CalloutFaults(h, m), "")
            << "move " << m.Column1 << "," << m.Row1 << " - " << m.Column2 << "," << m.Row2;
    float x = 0.0f, y = 0.0f;
    EXPECT_FALSE(h.ControlCentre(s.Form(CScreensManager::kTutorial), ctl::kTutorialTipOk, &x, &y));
    h.Frames(15);
    EXPECT_FLOAT_EQ(g.GameFlow().TimeLeft(), clock);

    // The player swaps them: the row goes, the tip closes and is kept on disk.
    const int32_t score = f.GetCounters().Sets[1].Get(0);
    Swap(h, CMatchMove{c1, r1, c2, r2});
    EXPECT_EQ(g.GameTutorial().TipState(), kTipNone);
    ASSERT_TRUE(h.RunUntil([&] { return f.GetCounters().Sets[1].Get(0) > score; }, 3.0f));
    EXPECT_LT(g.GameFlow().TimeLeft(), clock);
    ASSERT_TRUE(h.Restart(12));
    EXPECT_EQ(h.Game().GamePlayerData().Profile()->Switch(CProfileSettings::kFirstTipSwitch), 1);
}

// A tip closed for good is kept in the player's settings; when they cannot be
// written, the player is told, as for every other file the game writes.
TEST(Tutorial, ATipThatCannotBeKeptIsTold) {
    FlowHarness h(11);
    START_GAME(h);
    h.CloseTips = false;
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    ASSERT_TRUE(h.RunUntil([&] { return g.GameTutorial().TipState() == kTipShown; }, 5.0f));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kTutorial), ctl::kTutorialTipOk));
    ASSERT_TRUE(h.RunUntil([&] { return g.GameTutorial().TipState() == kTipPointing; }, 3.0f));
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    ASSERT_TRUE(MarkedCell(h, 2, c1, r1) && MarkedCell(h, 3, c2, r2));
    // A folder stands where the settings go.
    const std::filesystem::path settings =
        h.UserFolder() / "Players" / g.GamePlayerData().Profile()->Name / "Settings.ini";
    std::filesystem::remove(settings);
    ASSERT_TRUE(std::filesystem::create_directory(settings));
    Swap(h, CMatchMove{c1, r1, c2, r2});
    EXPECT_EQ(g.GameTutorial().TipState(), kTipNone);
    EXPECT_TRUE(h.RunUntil(
        [&] {
            return s.MessageBoxPurpose() == CScreensManager::kPurposeNotSaved &&
                   s.NotSavedNotice().find("Your player settings could not be saved in") !=
                       std::string::npos;
        },
        2.0f))
        << s.NotSavedNotice();
    std::filesystem::remove_all(settings);
}

// Switched off on the options form, or with the box's "don't show tips" and
// its OK: no tip comes in the rest of the level, and the player's file says so.
TEST(Tutorial, TipsSwitchedOffOnTheOptionsFormOrInATipStayAway) {
    for (const bool inTip : {false, true}) {
        SCOPED_TRACE(inTip ? "in the tip" : "on the options form");
        FlowHarness h(13);
        START_GAME(h);
        h.CloseTips = false;
        CGame& g = h.Game();
        CScreensManager& s = *g.Screens;
        if (inTip) {
            ASSERT_TRUE(h.RunUntil([&] { return g.GameTutorial().TipState() == kTipShown; }, 5.0f));
            ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kTutorial), 6.0f));
            // The box says what it does: its caption shows beside it.
            const CUxWindow& box = *s.NoTipsBox();
            int32_t captions = 0;
            for (const CSharedPtr<CUxWindow>& w : s.Form(CScreensManager::kTutorial)->Children)
                captions += w->Visible && w->Pictures.empty() &&
                                    !CScreensManager::WindowText(w).empty() &&
                                    std::fabs(w->Position.Y - box.Position.Y) < box.Height / 2 &&
                                    w->Position.X > box.Position.X &&
                                    w->Position.X - w->Width / 2 < box.Position.X + box.Width
                                ? 1
                                : 0;
            EXPECT_EQ(captions, 1) << "the caption of \"don't show tips\"";
            h.Click(s.NoTipsBox()->Position.X, s.NoTipsBox()->Position.Y);
            ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kTutorial), ctl::kTutorialTipOk));
        } else { // from the level's menu while its intro shows
            h.Key(os::Vk::Escape);
            ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kGameMenu), 12) &&
                        h.ClickControl(s.Form(CScreensManager::kOptions), 235) &&
                        h.ClickControl(s.Form(CScreensManager::kOptions), 230) &&
                        h.ClickControl(s.Form(CScreensManager::kGameMenu), 11));
        }
        CProfileSettings saved;
        saved.Load("Players/" + g.GamePlayerData().Profile()->Name);
        EXPECT_EQ(saved.QuestTutorial, 0);
        ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 5.0f));
        ScriptedPlayer player(h);
        player.PlayLevel(10.0f);
        EXPECT_EQ(g.GameTutorial().TipState(), kTipNone);
        EXPECT_FALSE(s.Form(CScreensManager::kTutorial)->Visible);
        EXPECT_GT(player.Moves(), 0);
    }
}

TEST(LevelPanel, AfterFifteenSecondsWithoutASwapItTellsWhatTheLevelStillAsks) {
    constexpr float kDelay = 15.0f, kShown = 3.0f;
    FlowHarness h(17);
    START_GAME(h);
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    g.GamePlayerData().SetQuestTutorial(0);
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 5.0f));
    const auto shown = [&] { return s.LevelPanelPlaque()->Visible != 0; };

    // A swap ten seconds in starts the wait again.
    h.Frames(300);
    ScriptedPlayer player(h);
    CMatchMove m;
    ASSERT_TRUE(player.BoardReady() && player.BestMove(m));
    const float swapped = g.GameClock;
    Swap(h, m);
    // The wait runs from the swap, or from the last gem it sent to the bar.
    float cleared = swapped, last = 0.0f;
    ASSERT_TRUE(h.RunUntil(
        [&] {
            if (h.Field().GetMoveTimer() < last)
                cleared = g.GameClock;
            last = h.Field().GetMoveTimer();
            return shown();
        },
        20.0f));
    EXPECT_GE(g.GameClock - swapped, kDelay);
    EXPECT_NEAR(g.GameClock - cleared, kDelay, 0.1f);
    const std::string text = CScreensManager::WindowText(s.LevelPanelTexts()[1]);
    EXPECT_EQ(text.rfind("Gems to go: " + std::to_string(h.Field().GetGemsToCollect()), 0), 0u) << text;
    EXPECT_NE(text.find("Time left: " + FormatClock(g.GameFlow().TimeLeft())), std::string::npos)
        << text;

    // It stays three seconds, and the wait starts again.
    const float up = g.GameClock;
    ASSERT_TRUE(h.RunUntil([&] { return !shown(); }, 5.0f));
    EXPECT_NEAR(g.GameClock - up, kShown, 0.1f);
    EXPECT_LT(h.Field().GetMoveTimer(), 0.1f);

    // Up again, it gives way at once to a tip's box, and to a swap.
    h.CloseTips = false;
    ASSERT_TRUE(h.RunUntil(shown, 20.0f));
    g.GamePlayerData().SetQuestTutorial(1);
    g.GameTutorial().ShowTip(4, 0);
    h.Frames(1);
    EXPECT_FALSE(shown()) << "a tip";
    g.GamePlayerData().SetQuestTutorial(0);
    h.CloseTips = true;
    ASSERT_TRUE(h.RunUntil(shown, 20.0f) && player.BoardReady() && player.BestMove(m));
    Swap(h, m);
    EXPECT_FALSE(shown()) << "a swap";
}

// Every tip's box and the level card stand clear of the level screen's
// display beside the board (score, clock, lives, menu); a tip with nothing
// to point at and the card stand on the board itself. Each is as tall as
// its text: the stone left under a one-line text is what the longest leaves.
TEST(Tutorial, TipsAndTheCardStandOverTheBoardAsTallAsTheirText) {
    FlowHarness h(3);
    START_GAME(h);
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 5.0f));
    CPlayField& f = h.Field();
    const CVector3 first = f.CellToWorld(0, 0, true), last = f.CellToWorld(7, 7, true);
    const TipRect board = {
        std::min(first.X, last.X) - f.GetCellWidth() / 2, std::min(first.Y, last.Y) - f.GetCellHeight() / 2,
        std::max(first.X, last.X) + f.GetCellWidth() / 2, std::max(first.Y, last.Y) + f.GetCellHeight() / 2};
    // The display: what the level screen shows besides the card.
    std::vector<const CUxWindow*> card = {s.HudCard()};
    for (const CWindowsView list : {s.LevelPanelTexts(), s.LevelPanelPlaques()})
        for (const CUxWindow* w : list)
            card.push_back(w);
    // The seer's medallion resting dark in its socket tells nothing until an
    // adviser lights it (as its counter, hidden then).
    const auto resting = [&](const CUxWindow& w) {
        const CUxWindow& counter = *s.AdviserCounter();
        return &w != &counter && !w.Pictures.empty() && !counter.Pictures.empty() &&
               w.Pictures[0]->Texture.Get() == counter.Pictures[0]->Texture.Get();
    };
    std::vector<TipRect> hud;
    for (const CSharedPtr<CUxWindow>& w : s.Form(CScreensManager::kQuest)->Children)
        if (w->Visible && w->Width > 0.0f && !resting(*w) &&
            std::find(card.begin(), card.end(), w.Get()) == card.end())
            hud.push_back(RectOf(*w));
    ASSERT_GE(hud.size(), 5u);
    const auto clearOfHud = [&](const TipRect& r) {
        for (const TipRect& o : hud)
            if (r.Meets(o))
                return ::testing::AssertionFailure()
                       << "(" << r.l << ", " << r.b << ", " << r.r << ", " << r.t << ") meets ("
                       << o.l << ", " << o.b << ", " << o.r << ", " << o.t << ")";
        return ::testing::AssertionSuccess();
    };
    // The stone under the text: from its last line to the plaque's foot.
    std::vector<float> under;
    const auto below = [&](const CUxWindow* text, const CUxWindow& plaque) {
        CScreenBox ink;
        if (CScreensManager::TextInk(text, ink))
            under.push_back(ink.B - RectOf(plaque).b);
    };
    const auto spread = [&] {
        const auto [lo, hi] = std::minmax_element(under.begin(), under.end());
        const float d = under.empty() ? 0.0f : *hi - *lo;
        under.clear();
        return d;
    };

    // Where a tip's words put what it shows, its arrow's tip lies.
    const struct {
        const char* words;
        bool (*there)(const TipRect& board, float x, float y);
    } places[] = {
        {"beside the board", [](const TipRect& b, float x, float) { return x < b.l || x > b.r; }},
        {"under the board", [](const TipRect& b, float, float y) { return y < b.b; }},
        {"above the board", [](const TipRect& b, float, float y) { return y > b.t; }}};

    // Tips 1 to 9 at each of their pages (the shop's own stands in the shop).
    for (int32_t tip = 1; tip <= 9; ++tip)
        for (int32_t page = 0; page < 9; ++page) {
            if (GetString(txt::kTipBase0 + txt::kTipTexts * (tip - 1) + page).empty())
                continue;
            SCOPED_TRACE("tip " + std::to_string(tip) + " page " + std::to_string(page));
            g.GameTutorial().ShowTip(tip, 2 * page);
            ASSERT_LT(s.TipPlaqueShown(), s.TipPlaqueList().size());
            const CUxWindow& plaque = *s.TipPlaqueList()[s.TipPlaqueShown()];
            ASSERT_TRUE(plaque.Visible);
            const TipRect box = RectOf(plaque);
            EXPECT_TRUE(clearOfHud(box));
            const bool up = s.TipArrowUp()->Visible != 0;
            if (up || s.TipArrowDown()->Visible) {
                const TipRect arrow = RectOf(*(up ? s.TipArrowUp() : s.TipArrowDown()));
                const std::string words =
                    GetString(txt::kTipBase0 + txt::kTipTexts * (tip - 1) + page);
                for (const auto& place : places)
                    if (words.find(place.words) != std::string::npos) {
                        EXPECT_TRUE(
                            place.there(board, (arrow.l + arrow.r) / 2, up ? arrow.t : arrow.b))
                            << "the arrow points elsewhere than " << place.words;
                    }
            }
            if (!s.TipArrowUp()->Visible && !s.TipArrowDown()->Visible) {
                // Standing alone, on the board's middle (to the pixel it snaps to).
                EXPECT_TRUE(box.Inside(board)) << "standing alone off the board";
                EXPECT_NEAR((box.l + box.r) / 2, (board.l + board.r) / 2, 1.0f);
                EXPECT_NEAR((box.b + box.t) / 2, (board.b + board.t) / 2, 1.0f);
            }
            if (g.GameTutorial().TipState() == kTipShown)
                below(s.TipText(), plaque);
            g.GameTutorial().DropTip();
            h.Frames(10);
        }
    EXPECT_LE(spread(), 2.0f) << "a short tip leaves more stone under it than a long one";

    // The level card, with a goal, a short notice and the longest text.
    const std::string click = "\n" + GetString(txt::kClickToContinue);
    const std::string texts[] = {
        GetString(txt::kHudLives) + ": 3" + click,
        GetString(txt::kStage1) + "\n" + FormatText(GetString(txt::kGemsGoal), {99}) + click,
        GetString(txt::kStage1 + 4) + "\n" + FormatText(GetString(txt::kGemsGoal), {99}) + click,
        GetString(txt::kHowMemory) + click};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        g.GameScreens().ShowCard(FormatText(GetString(txt::kLevelCaption), {5, 12}), text);
        ASSERT_TRUE(s.LevelPanelPlaque()->Visible);
        const TipRect box = RectOf(*s.LevelPanelPlaque());
        EXPECT_TRUE(box.Inside(board));
        EXPECT_TRUE(clearOfHud(box));
        for (const CUxWindow* other : s.LevelPanelPlaques())
            EXPECT_EQ(other->Visible != 0, other == s.LevelPanelPlaque());
        below(s.LevelPanelTexts().back(), *s.LevelPanelPlaque());
        g.GameScreens().HideCard();
    }
    EXPECT_LE(spread(), 2.0f) << "a short card leaves more stone under its text than a long one";
}

// The totems' tip, in the level after the first totem is bought: on each of
// its pages the arrow's tip lies on the slot of the totem bought, low on the
// panel (the red) or at its top (the green), where the arrow stands and in
// the picture (the lowest pixel it draws).
TEST(Tutorial, TheTotemsTipPointsAtTheSlotOfTheTotemBought) {
    for (const auto& [level, item, colour] : {std::tuple{3, 5, 2}, std::tuple{9, 9, 0}}) {
        FlowHarness h(11);
        START_GAME(h);
        CGame& g = h.Game();
        const CUxWindow& arrow = *g.Screens->TipArrowDown();
        ASSERT_TRUE(h.WinIntoShop(level) && h.PlayOnFromMap(8.0f, item));
        h.CloseTips = false;
        const CTotemPanel::DarkCover& slot = g.Field->GetTotems().Dark[static_cast<size_t>(colour)];
        const TipRect in = At(slot.Pos.X, slot.Pos.Y, slot.Size[0], slot.Size[1]);
        const FlowHarness::PixelBox px =
            h.PixelsOf(slot.Pos.X, slot.Pos.Y, slot.Size[0], slot.Size[1]);
        for (int page = 0; page < 4; ++page) {
            ASSERT_TRUE(h.RunUntil(
                [&] {
                    return g.GameTutorial().TipState() == kTipShown &&
                           g.GameTutorial().TipNumber() == 7;
                },
                10.0f));
            ASSERT_TRUE(h.WaitForForm(g.Screens->Form(CScreensManager::kTutorial)) && arrow.Visible)
                << colour << page;
            const TipRect r = RectOf(arrow);
            EXPECT_TRUE(At((r.l + r.r) / 2, r.b, 0.0f, 0.0f).Inside(in)) << colour << page;
            const FlowHarness::Picture with = h.Drawn(), without = h.Drawn(h.DrawFlagsOf(arrow));
            int row = -1, col = -1;
            for (int y = 0; y < with.height; ++y)
                for (int x = 0; x < with.width; ++x)
                    if (with.At(x, y) != without.At(x, y))
                        row = y, col = x;
            EXPECT_TRUE(row >= px.row0 && row <= px.row1 && col >= px.col0 && col <= px.col1)
                << colour << page << ": drawn to (" << col << ", " << row << ")";
            ASSERT_TRUE(
                h.ClickControl(g.Screens->Form(CScreensManager::kTutorial), ctl::kTutorialTipOk));
        }
    }
}
