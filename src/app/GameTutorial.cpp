// The quest's tutorial on the Tutorial form. The play field asks for a tip
// (its event 13: the tip and its step) when the board has settled; the game
// shows the tip's box with an arrow at what the tip is about (the gem bar, the
// level clock, the sand box, a bonus, a totem, a chained or a steel token, the
// shop's stars), or, on the first level, the "swap these" pointer on a swap
// that really makes a row. A box closes with its OK, the pointer with the
// player's swap. A closed tip is remembered in the player's settings; the
// box's "don't show tips" choice turns the tips off as the options form does.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "app/GameTutorial.h"

#include "app/GamePlayAids.h"
#include "app/GamePlayerData.h"
#include "bonuses/Bonus.h"
#include "effects/DuneEffect.h"
#include "effects/QuestFieldLayout.h"
#include "effects/Sandbox.h"
#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "playerdata/ProfileSettings.h"
#include "playfield/Cap.h"
#include "playfield/GemsBar.h"
#include "playfield/MatchFinder.h"
#include "playfield/PlayField.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "ui/UxButton.h"
#include "ui/UxForm.h"

CGameTutorial::CGameTutorial(const CSharedPtr<CPlayField>& field,
                             const CSharedPtr<CGemsBar>& gemsBar,
                             const CSharedPtr<CScreensManager>& screens,
                             const CSharedPtr<CShopScreen>& shop, CGamePlayerData& playerData,
                             CGamePlayAids& playAids)
    : Field(field), GemsBar(gemsBar), Screens(screens), Shop(shop), PlayerData(playerData),
      PlayAids(playAids) {}

namespace {

// The Tutorial form's groups.
enum : size_t {
    kGroupBox = CScreensManager::kTipBoxGroup,
    kGroupCellA = CScreensManager::kCellAGroup,
    kGroupCellB = CScreensManager::kCellBGroup,
    kGroupClickHere = CScreensManager::kClickHereGroup,
    kGroupNoTips = CScreensManager::kNoTipsGroup,
    kGroupSwapThese = CScreensManager::kSwapTheseGroup,
};

// The tips, numbered as the field asks for them.
enum : int32_t {
    kTipBase = 1,
    kTipGem = 2,
    kTipTimer = 4,
    kTipSandbox = 5,
    kTipBonus = 6,
    kTipTotem = 7,
    kTipLock = 8,
    kTipSteel = 9,
    kTipShop = 10,
};

// A point, and for a thing pointed at, half its height.
struct CPoint {
    float X = 0.0f, Y = 0.0f, Half = 0.0f;
};

// Where an arrow points at the thing: at its lower edge from below in the
// upper half of the screen, at its upper edge from above in the lower half.
float ArrowEnd(const CPoint& at) {
    if (at.Y - at.Half >= 0.0f)
        return at.Y - at.Half;
    return at.Y + at.Half < 0.0f ? at.Y + at.Half : at.Y;
}

// The centre of the first cap on the board that passes `test`.
bool FindCap(const CPlayField& f, const std::function<bool(const CCap&)>& test, CPoint& at) {
    for (int32_t r = 0; r < f.GetRows(); ++r)
        for (int32_t c = 0; c < f.GetColumns(); ++c) {
            const CSharedPtr<CCap>& cap = f.CapAt(c, r);
            if (!cap.IsNull() && test(*cap)) {
                const CVector3 p = f.CellToWorld(c, r, true);
                at = {p.X, p.Y, f.GetCellHeight() / 2.0f};
                return true;
            }
        }
    return false;
}

bool HoldsBonus(const CCap& cap) {
    return cap.HasBonus() && cap.Bonus->Kind != CBonus::kGem;
}

// The colour of the first totem the player owns; -1 for none.
int32_t OwnedTotem(const CPlayField& f) {
    const CTotemPanel& t = f.GetTotems();
    if (f.GetTutorialColour() >= 0 && f.GetTutorialColour() < CTotemPanel::kColours &&
        t.Tiers[static_cast<size_t>(f.GetTutorialColour())] > 0)
        return f.GetTutorialColour();
    for (int32_t c = 0; c < CTotemPanel::kColours; ++c)
        if (t.Tiers[static_cast<size_t>(c)] > 0)
            return c;
    return -1;
}

// What the box of the tip points at, in virtual-screen units; false when it
// stands alone.
bool TipTarget(const CSharedPtr<CPlayField>& field, const CSharedPtr<CGemsBar>& gemsBar,
               const CSharedPtr<CScreensManager>& screens, const CSharedPtr<CShopScreen>& shop,
               int32_t tip, int32_t step, CPoint& at) {
    if (field.IsNull())
        return false;
    const CPlayField& f = *field;
    switch (tip) {
    case kTipGem: {
        if (gemsBar.IsNull())
            return false;
        // The first slot of the bar's last groove: the box above the pointer
        // then stays below the clock and the lives.
        float slot[3] = {};
        gemsBar->GemTarget(slot, CTotemPanel::kColours - 1, 1);
        at = {slot[0], slot[1], gemsBar->GemSize / 2.0f};
        return true;
    }
    case kTipTimer: {
        if (screens.IsNull() || screens->TimerDial().empty())
            return false;
        // The dial's quarters meet at its centre.
        for (const CUxWindow* q : screens->TimerDial()) {
            at.X += q->Position.X;
            at.Y += q->Position.Y;
        }
        const auto n = static_cast<float>(screens->TimerDial().size());
        // Each quarter is drawn from a window as large as the whole dial.
        at = {at.X / n, at.Y / n, screens->TimerDial().front()->Height / 2.0f};
        return true;
    }
    case kTipSandbox: {
        if (f.GetDune().IsNull())
            return false;
        const CDuneBox& box = f.GetDune()->Box();
        at = {box.X + box.Width / 2.0f, box.Y - box.Height / 2.0f, box.Height / 2.0f};
        return true;
    }
    case kTipBonus:
        return step > 0 && FindCap(f, HoldsBonus, at);
    case kTipTotem: {
        const int32_t colour = OwnedTotem(f);
        if (colour < 0)
            return false;
        // The owned totem stands small in its slot (it grows only on its
        // flight to the panel's centre). The slot is hardly taller than the
        // arrow's blunt tip is short of its picture's edge: the tip is aimed
        // half-way into the figure's upper half.
        const CVector3& p = f.GetTotems().SmallPos[static_cast<size_t>(colour)];
        at = {p.X, p.Y, f.GetTotems().SmallSize[1] / 4.0f};
        return true;
    }
    case kTipLock:
        return FindCap(
            f, [](const CCap& cap) { return cap.LockCount > 0; }, at);
    case kTipSteel:
        return FindCap(
            f, [](const CCap& cap) { return cap.IsSteel(); }, at);
    case kTipShop: {
        if (shop.IsNull())
            return false;
        const CVector3 p = shop->BankSlot(0);
        at = {p.X, p.Y};
        return true;
    }
    default:
        return false;
    }
}

// The page that follows the tip's page at `step` (the step the field turns
// into the next page's once the board has settled); -1 when the tip ends.
int32_t NextPage(const CPlayField& f, int32_t tip, int32_t step) {
    CPoint unused;
    switch (tip) {
    case kTipBase:
        return step == 0 ? 2 : -1;
    case kTipBonus:
        return step == 0 && FindCap(f, HoldsBonus, unused) ? 2 : -1;
    case kTipTotem:
        // Pages 0, 2, 6 and 10; the field goes on from 0, 4 and 8.
        return step == 0 ? 0 : step == 2 ? 4 : step == 6 ? 8 : -1;
    default:
        return -1;
    }
}

// A swap for the pointer: the first that makes a row.
bool PickSwap(CPlayField& f, CMatchMove& move) {
    f.BuildMatchMatrix();
    std::vector<CMatchMove> moves;
    f.GetMatchFinder().ListMoves(moves, 3, 0);
    if (moves.empty())
        return false;
    move = moves.front();
    return true;
}

// An upright rectangle in virtual-screen units, y up.
struct CBox {
    float L = 0.0f, B = 0.0f, R = 0.0f, T = 0.0f;
};

CBox Union(const CBox& a, const CBox& b) {
    return {std::min(a.L, b.L), std::min(a.B, b.B), std::max(a.R, b.R), std::max(a.T, b.T)};
}

CBox CellBox(const CPlayField& f, int32_t c, int32_t r) {
    const CVector3 p = f.CellToWorld(c, r, true);
    const float hw = f.GetCellWidth() / 2.0f, hh = f.GetCellHeight() / 2.0f;
    return {p.X - hw, p.Y - hh, p.X + hw, p.Y + hh};
}

// What keeps the pointer's tip off the caps and the label off the pointer.
constexpr float kCalloutGap = 4.0f;

CBox Centred(float x, float y, float w, float h) {
    return {x - w / 2.0f, y - h / 2.0f, x + w / 2.0f, y + h / 2.0f};
}

CBox BoxOf(const CUxWindow& w) {
    return Centred(w.Position.X, w.Position.Y, w.Width, w.Height);
}

// More than the pixel grid's rounding of the one lies on the other.
bool Overlap(const CBox& a, const CBox& b) {
    constexpr float kRounding = 0.5f;
    return a.L < b.R - kRounding && b.L < a.R - kRounding && a.B < b.T - kRounding &&
           b.B < a.T - kRounding;
}

bool Inside(const CBox& a, const CBox& o) {
    return a.L >= o.L && a.R <= o.R && a.B >= o.B && a.T <= o.T;
}

bool Clear(const CBox& a, const std::vector<CBox>& keep) {
    return std::none_of(keep.begin(), keep.end(), [&](const CBox& k) { return Overlap(a, k); });
}

// What the player must see of the swap of `move`: its two cells, then the
// others of the rows it makes (the board stays as it is).
std::vector<CBox> SwapCells(CPlayField& f, const CMatchMove& move) {
    f.BuildMatchMatrix();
    CMatchFinder after = f.GetMatchFinder();
    const int32_t first = after.Get(move.Column1, move.Row1);
    after.Set(move.Column1, move.Row1, after.Get(move.Column2, move.Row2));
    after.Set(move.Column2, move.Row2, first);
    after.FindGroups(3, 0);
    std::vector<CBox> cells = {CellBox(f, move.Column1, move.Row1),
                               CellBox(f, move.Column2, move.Row2)};
    const CMatchCell pair[] = {{move.Column1, move.Row1}, {move.Column2, move.Row2}};
    for (const CMatchGroup& g : after.Groups)
        if (std::find_first_of(g.Cells.begin(), g.Cells.end(), std::begin(pair), std::end(pair)) !=
            g.Cells.end())
            for (const CMatchCell& c : g.Cells)
                cells.push_back(CellBox(f, c.Column, c.Row));
    return cells;
}

// Of the places inside `bounds` for a box the size of `from` that clear
// `keep`, each with its edges along the bounds' or a kept box's, the nearest
// to `from`.
std::optional<CBox> NearestClear(const CBox& from, const CBox& bounds,
                                 const std::vector<CBox>& keep) {
    const float w = from.R - from.L, h = from.T - from.B;
    std::vector<float> lefts = {from.L, bounds.L + kCalloutGap, bounds.R - kCalloutGap - w};
    std::vector<float> bottoms = {from.B, bounds.B + kCalloutGap, bounds.T - kCalloutGap - h};
    for (const CBox& k : keep) {
        lefts.insert(lefts.end(), {k.R + kCalloutGap, k.L - kCalloutGap - w});
        bottoms.insert(bottoms.end(), {k.T + kCalloutGap, k.B - kCalloutGap - h});
    }
    std::optional<CBox> nearest;
    float best = 0.0f;
    for (const float l : lefts)
        for (const float b : bottoms) {
            const CBox c{l, b, l + w, b + h};
            const float d = (l - from.L) * (l - from.L) + (b - from.B) * (b - from.B);
            if (Inside(c, bounds) && Clear(c, keep) && (!nearest || d < best)) {
                best = d;
                nearest = c;
            }
        }
    return nearest;
}

// A "swap these" call-out: the pointer up from below the pair or down from
// above it, its tip at `Tip`; the label; the box, where the pointer hangs it
// or moved; and how far it strays from the first way to show it.
struct CCallout {
    bool Up = true;
    float X = 0.0f, Tip = 0.0f;
    CBox Pointer, Label, Box;
    bool Hangs = true;
    int32_t Cost = 0;
};

// The "click here" pointer on the first buy button that sells, or on the
// bank of stars when none does.
void PointAtShopItem(const CSharedPtr<CScreensManager>& screens,
                     const CSharedPtr<CShopScreen>& shop) {
    CScreensManager& s = *screens;
    if (s.Form(EScreen::kShop).IsNull() || shop.IsNull())
        return;
    const CVector3 bank = shop->BankSlot(0);
    s.AimClickHere(bank.X, bank.Y);
    for (const CSharedPtr<CUxWindow>& c : s.Form(EScreen::kShop)->Children)
        if (!c.IsNull() && c->Visible && c->Enabled && c->Id >= ctl::kShopBuy0 &&
            c->Id < ctl::kShopBuy0 + CShopScreen::kItems) {
            s.AimClickHere(c->Position.X, c->Position.Y);
            break;
        }
    s.ShowTutorialGroup(kGroupClickHere);
    s.PlaceClickHerePointer(s.ClickHereSpot().X, s.ClickHereSpot().Y);
}

} // namespace

bool CGameTutorial::TipsOn() const {
    return PlayerData.Profile() != nullptr &&
           PlayerData.Profile()->Switch(CProfileSettings::kTipsOnSwitch) != 0;
}

void CGameTutorial::ShowTip(int32_t tip, int32_t step) {
    Number = tip;
    Step = step;
    if (!TipsOn()) {
        // Switched off since the field asked: the field lets the tip go.
        Open = kTipNone;
        if (!Field.IsNull() && Field->GetTutorialNumber() == tip) {
            Field->CloseTutorialTip(0);
            Reopen = tip == kTipTotem ? 1 : Reopen;
        }
        return;
    }
    Open = kTipShown;
    // The sand waits with the clock (the field stopped it when it asked for
    // the tip, but the start of the play may have set it going since).
    if (CSandbox* sandbox = PlayAids.FieldSandbox())
        sandbox->Running = 0;
    if (Screens.IsNull() || Screens->Form(EScreen::kTip).IsNull() ||
        Screens->TutorialParts().size() <= kGroupSwapThese)
        return;
    CScreensManager& s = *Screens;
    if (s.TutorialParts()[kGroupBox].Windows.empty())
        return;
    const CUxWindow* box = s.TutorialParts()[kGroupBox].Windows.front();
    CScreenPoint from{box->Offset.X, box->Offset.Y};
    const float raised = s.TipRaised();
    s.HideTutorialGroups();
    const int32_t first = txt::kTipBase0 + txt::kTipTexts * (tip - kTipBase);
    const std::string title = GetString(first + txt::kTipTitle);
    const std::string text = GetString(first + std::max(step, 0) / 2);

    CMatchMove move;
    if (tip == kTipBase && step > 0 && !Field.IsNull() && PickSwap(*Field, move)) {
        Open = kTipPointing;
        s.SetUpTipBox(title, text, false);
        PointAtSwap(move);
    } else {
        s.SetUpTipBox(title, text, true);
        CPoint at;
        if (TipTarget(Field, GemsBar, Screens, Shop, tip, step, at)) {
            s.PlaceTutorialArrowWindow(at.X, ArrowEnd(at));
        } else if (!Field.IsNull()) {
            // Standing alone, the box is centred on the board, clear of the
            // tablet beside it.
            const CPlayField& f = *Field;
            const CBox board = Union(CellBox(f, 0, 0), CellBox(f, f.GetColumns() - 1, f.GetRows() - 1));
            s.CentreTipBox((board.L + board.R) / 2.0f, (board.B + board.T) / 2.0f);
        }
        if (tip == kTipShop)
            PointAtShopItem(Screens, Shop);
    }
    // The "no more tips" row follows the box, and its bottom.
    from.Y -= s.TipRaised() - raised;
    s.KeepNoTipsInBox(from);
    s.Open(EScreen::kTip);
}

void CGameTutorial::PointAtSwap(const CMatchMove& move) {
    if (Field.IsNull() || Screens.IsNull() ||
        Screens->Form(EScreen::kTip).IsNull() ||
        Screens->TutorialParts().size() <= kGroupSwapThese ||
        Screens->TutorialParts()[kGroupBox].Windows.empty() ||
        Screens->TutorialParts()[kGroupSwapThese].Windows.empty() ||
        !Screens->TipArrowUp() || Screens->TipPlaqueList().empty() ||
        Screens->Layout() == nullptr)
        return;
    CScreensManager& s = *Screens;
    const CPlayField& f = *Field;
    // The pair first, then the rest of the rows the swap makes: the
    // call-out leaves them all in sight.
    const std::vector<CBox> seen = SwapCells(*Field, move);
    const CBox a = seen[0], b = seen[1];
    const CBox pair = Union(a, b);
    const CBox board = Union(CellBox(f, 0, 0), CellBox(f, f.GetColumns() - 1, f.GetRows() - 1));
    const CBox screen = BoxOf(*s.Form(EScreen::kTip));
    const CUxWindow& pointer = *s.TipArrowUp();
    const CUxWindow& label = *s.TutorialParts()[kGroupSwapThese].Windows.front();
    const float boxH = s.TutorialParts()[kGroupBox].Windows.front()->Height;

    // The pointer and its label stand side by side in a band along the
    // pair's edge, on the board; the box lies beyond them, on the screen.
    // Of the two sides that have room, the one with more screen first.
    const float band = kCalloutGap + std::max(pointer.Height, label.Height);
    const float roomBelow = pair.B - screen.B, roomAbove = screen.T - pair.T;
    const bool fitsBelow = pair.B - board.B >= band && roomBelow >= band + boxH;
    const bool fitsAbove = board.T - pair.T >= band && roomAbove >= band + boxH;
    const bool up = fitsBelow == fitsAbove ? roomBelow >= roomAbove : fitsBelow;
    s.AimClickHere((pair.L + pair.R) / 2.0f, (pair.B + pair.T) / 2.0f);

    // The ways to leave in sight what the player must see, each costing the
    // more the further it strays from the box hanging off the pointer on the
    // middle of the pair with the label beside it: the box elsewhere a
    // little, the label off the pointer's side more, the pointer beside the
    // pair (its tip level with the pair's edge) most. The cheapest wins, the
    // first of equals.
    constexpr int32_t kBoxAway = 1, kLabelAway = 2, kPointerAside = 4;
    const float toLabel = (pointer.Width + label.Width) / 2.0f + kCalloutGap;
    const auto callout = [&](bool u, float x, float labelX) {
        CCallout c;
        c.Up = u;
        c.X = x;
        c.Tip = u ? pair.B - kCalloutGap : pair.T + kCalloutGap;
        const float y = u ? c.Tip - pointer.Height / 2.0f : c.Tip + pointer.Height / 2.0f;
        c.Pointer = Centred(x, y, pointer.Width, pointer.Height);
        c.Label = Centred(labelX, y, label.Width, label.Height);
        return c;
    };
    const std::pair<float, int32_t> pointerXs[] = {{s.ClickHereSpot().X, 0},
                                                   {(a.L + a.R) / 2.0f, 0},
                                                   {(b.L + b.R) / 2.0f, 0},
                                                   {pair.L - pointer.Width / 2.0f, kPointerAside},
                                                   {pair.R + pointer.Width / 2.0f, kPointerAside}};
    std::optional<CCallout> best;
    for (const bool u : {up, !up})
        for (const auto& [x, aside] : pointerXs) {
            std::vector<CBox> keep = seen;
            keep.push_back(callout(u, x, x).Pointer);
            if (!Inside(keep.back(), board) || !Clear(keep.back(), seen))
                continue;
            std::vector<CCallout> tries;
            for (const float labelX : {x + toLabel, x - toLabel})
                if (CCallout c = callout(u, x, labelX);
                    Inside(c.Label, board) && Clear(c.Label, keep))
                    tries.push_back(c);
            if (tries.empty()) {
                CCallout c = callout(u, x, x + toLabel);
                if (const std::optional<CBox> away = NearestClear(c.Label, board, keep)) {
                    c.Label = *away;
                    c.Cost = kLabelAway;
                    tries.push_back(c);
                }
            }
            for (CCallout& c : tries) {
                c.Cost += aside;
                if (best && best->Cost <= c.Cost)
                    continue;
                keep.push_back(c.Label);
                s.PlaceTutorialArrowWindow(c.X, c.Tip, c.Up);
                c.Box = BoxOf(*s.TipPlaqueList()[s.TipPlaqueShown()]);
                c.Hangs = Inside(c.Box, screen) && Clear(c.Box, keep);
                const std::optional<CBox> moved =
                    c.Hangs ? c.Box : NearestClear(c.Box, screen, keep);
                c.Cost += c.Hangs ? 0 : kBoxAway;
                if (moved && (!best || c.Cost < best->Cost)) {
                    c.Box = *moved;
                    best = c;
                }
                keep.pop_back();
            }
        }
    if (!best) { // nowhere clear of the rows: as near them as it goes
        const bool right = s.ClickHereSpot().X + toLabel + label.Width / 2.0f <= board.R;
        best = callout(up, s.ClickHereSpot().X,
                       right ? s.ClickHereSpot().X + toLabel : s.ClickHereSpot().X - toLabel);
    }
    s.PlaceTutorialArrowWindow(best->X, best->Tip, best->Up);
    if (!best->Hangs)
        s.CentreTipBox((best->Box.L + best->Box.R) / 2.0f, (best->Box.B + best->Box.T) / 2.0f);

    // The layout's point of the plaque is what the screens object places.
    const CQuestFieldLayout& q = *s.Layout();
    s.PlaceSwapThesePointer(best->Label.L + q.SwapThesePoint[0],
                            best->Label.T + q.SwapThesePoint[1]);
    s.ShowTutorialGroup(kGroupSwapThese);
    for (const auto& [group, cell] : {std::pair{kGroupCellA, a}, std::pair{kGroupCellB, b}}) {
        s.ShowTutorialGroupAt(group, (cell.L + cell.R) / 2.0f, (cell.B + cell.T) / 2.0f);
    }
}

void CGameTutorial::CloseTip() {
    if ((Open != kTipShown && Open != kTipPointing) || Field.IsNull())
        return;
    Open = kTipNone;
    if (!Screens.IsNull()) {
        const auto* box = dynamic_cast<const CUxCheckbox*>(Screens->NoTipsBox());
        if (box && box->Checked && box->Visible)
            PlayerData.SetQuestTutorial(0);
        Screens->Close(EScreen::kTip);
    }
    if (Number == kTipShop) {
        // The shop's tip is the game's own: the board has left.
        PlayerData.RememberClosedTip(kTipShop);
        return;
    }
    CPlayField& f = *Field;
    const int32_t next = NextPage(f, Number, Step);
    if (next >= 0 && TipsOn() && f.GetTutorialNumber() == Number) {
        // The field asks for the next page once the board has settled.
        f.TurnTipPage(next);
        return;
    }
    PlayerData.RememberClosedTip(f.CloseTutorialTip(1));
    if (Number == kTipTotem)
        Reopen = 1;
}

void CGameTutorial::DropTip() {
    if (Open != kTipNone && !Screens.IsNull())
        Screens->Close(EScreen::kTip);
    Open = kTipNone;
}

void CGameTutorial::UpdateTutorial() {
    if (Open == kTipPointing && !Field.IsNull() && !Field->GetSwapList().empty())
        CloseTip();
}

void CGameTutorial::OfferTotemTip() {
    if (Field.IsNull() || !TipsOn() ||
        PlayerData.Profile()->Switch(CProfileSettings::kFirstTipSwitch + kTipTotem -
                                                1) != 0)
        return;
    // Asked for before the board is built: the board of the totem's pages
    // favours its colour, and the level's own board follows them.
    if (OwnedTotem(*Field) >= 0)
        Field->PostResult(kTipTotem, 0);
}

void CGameTutorial::OfferShopTip() {
    if (Field.IsNull() || !TipsOn() || Open != kTipNone ||
        PlayerData.Profile()->Switch(CProfileSettings::kFirstTipSwitch + kTipShop - 1) !=
            0)
        return;
    ShowTip(kTipShop, 0);
}

void CGameTutorial::ResetForLevel() {
    DropTip();
    Reopen = 0;
}

void CGameTutorial::HoldTipForPlay(int32_t tip, int32_t step) {
    if (Open != kTipPending) {
        Open = kTipPending;
        Number = tip;
        Step = step;
    }
}

void CGameTutorial::ShowHeldTip() {
    if (Open == kTipPending) {
        Open = kTipNone;
        ShowTip(Number, Step);
    }
}

void CGameTutorial::ReopenBoardWhenIdle() {
    Reopen = 1;
}

void CGameTutorial::BoardReopened() {
    Reopen = 0;
}
