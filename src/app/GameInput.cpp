// Mouse and keyboard: the forms see every press, release, key and character
// first; then picking and swapping tokens by clicks and by dragging, the
// challenges' clicks, and the clicks that skip a waiting screen.
#include <cstdlib>
#include <vector>

#include "app/GameInput.h"

#include "app/Game.h"
#include "app/GameChallenges.h"
#include "app/GameEvents.h"
#include "app/GameMenus.h"
#include "app/GameShop.h"
#include "app/GameStory.h"
#include "app/GameTutorial.h"
#include "audio/SoundBank.h"
#include "platform/os/Window.h"
#include "playfield/ArcadeGame.h"
#include "playfield/BlinkerGame.h"
#include "playfield/CapSlot.h"
#include "playfield/MemoryGame.h"
#include "playfield/ThimblesGame.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "ui/UxForm.h"

CGameInput::CGameInput(CGame& game) : Game(game) {}

namespace {

// A click ends a waiting screen only after it has been up this long, so that
// a click meant for the last screen does not skip the next one unseen.
constexpr float kClickGuard = 0.3f;

bool Neighbours(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    return std::abs(c1 - c2) + std::abs(r1 - r2) == 1;
}

bool BoardOpen(const CGame& g) {
    return !g.Field.IsNull() && !g.CapSlot.IsNull() && g.GameMenus().GameMenuOpen() == 0 &&
           g.GameFlow().Mode() == kModeLevel && g.GameFlow().SubState() == kSubPlay &&
           (g.GameTutorial().TipState() == kTipNone ||
            g.GameTutorial().TipState() == kTipPointing) &&
           g.Field->GetInputOpen() != 0 && g.Field->GetBusy() == 0 && g.Field->GetLevelOver() == 0 &&
           !g.GameEvents().BoardLocked();
}

// The selected cap's cell when the selection still stands on the board.
bool SelectedCell(const CGame& g, int32_t& column, int32_t& row) {
    const CCapSlot& slot = *g.CapSlot;
    if (slot.State == CCapSlot::kEmpty || slot.Cap.IsNull())
        return false;
    column = slot.Cap->Column;
    row = slot.Cap->Row;
    return g.Field->CapAt(column, row) == slot.Cap;
}

void Select(CGame& g, const CSharedPtr<CCap>& cap) {
    g.CapSlot->Select(cap);
    if (!g.SoundBank.IsNull()) {
        const ESound sound = cap->Colour == CCap::kSteel ? ESound::SelectSteel : ESound::Select;
        g.SoundBank->PlaySampleAt(g.SoundBank->Group(sound), g.Cursor.X, 0, 0);
    }
}

void SkipWait(CGame& g) {
    if (g.GameFlow().ModeTime() >= kClickGuard)
        g.GameFlow().EndWait();
}

} // namespace

int32_t CGameInput::OnLButtonDown() {
    LeftDown = 1;
    DragColumn = DragRow = -1;

    // The game ends the splash on this press.
    if (Game.GameFlow().Mode() == kModeSplash)
        return 0;
    bool onMenuButton = false;
    bool onTipOk = false;
    if (!Game.Screens.IsNull()) {
        const int32_t n = Game.Screens->HandleButtonDown(Game.Cursor.X, Game.Cursor.Y);
        for (int32_t i = 0; i < n; ++i) {
            const CUxEvent& e = Game.Screens->UiEvents()[static_cast<size_t>(i)];
            Game.GameMenus().OnScreenEvent(e);
            onMenuButton |= e.Kind == CUxEvent::kPressed && e.Id == ctl::kQuestMenu;
            onTipOk |= e.Kind == CUxEvent::kPressed && e.Id == ctl::kTutorialTipOk;
        }
    }
    // Behind the in-level menu the level takes no clicks, and the press that
    // opens it does not end a waiting screen either.
    if (Game.GameMenus().GameMenuOpen() || onMenuButton)
        return 0;
    if (Game.GameShop().InShop() && !Game.Shop.IsNull())
        Game.Shop->OnButtonDown(Game.Cursor.X, Game.Cursor.Y);
    if (onTipOk && Game.GameTutorial().TipState() == kTipShown) {
        Game.GameTutorial().CloseTip();
        LeftDown = 0; // the click was the tip's
        return 0;
    }
    switch (Game.GameFlow().Mode()) {
    case kModeLevelIntro:
        SkipWait(Game);
        break;
    case kModeQuestEnd:
        SkipWait(Game);
        break;
    case kModeLevel:
        switch (Game.GameFlow().SubState()) {
        case kSubPlay:
            ClickBoard(Game.Cursor.X, Game.Cursor.Y);
            break;
        case kSubBonus:
            if (Game.GameChallenges().BonusIntro()) {
                SkipWait(Game);
            } else if (!Game.Field.IsNull() && !Game.GameEvents().BoardLocked()) {
                CPlayField& f = *Game.Field;
                const int32_t kind = Game.GameChallenges().BonusKind();
                if (kind == kBonusMemory && !f.GetMemory().IsNull())
                    f.GetMemory()->OnClick(Game.Cursor.X, Game.Cursor.Y);
                else if (kind == kBonusAccuracy && !f.GetArcade().IsNull())
                    f.GetArcade()->OnClick(Game.Cursor.X, Game.Cursor.Y);
                else if (kind == kBonusAttention && !f.GetThimbles().IsNull())
                    f.GetThimbles()->OnClick(Game.Cursor.X, Game.Cursor.Y);
                else if (kind == kBonusReaction && !f.GetBlinker().IsNull())
                    f.GetBlinker()->OnClick();
            }
            break;
        case kSubResult:
        case kSubGameOver:
            SkipWait(Game);
            break;
        case kSubLostLevel:
            // The lost-level card waits for a click; the fall of the board
            // before it does not.
            if (Game.GameFlow().IntroStep() == kLossRestart ||
                Game.GameFlow().IntroStep() == kLossRestored)
                SkipWait(Game);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return 0;
}

int32_t CGameInput::OnLButtonUp() {
    LeftDown = 0;
    DragColumn = DragRow = -1;
    if (Game.Screens.IsNull())
        return 0;
    // A token in hand is dropped before the shop's buttons see the release.
    if (Game.GameShop().InShop() && !Game.Shop.IsNull() && !Game.GameMenus().GameMenuOpen())
        Game.Shop->OnButtonUp(Game.Cursor.X, Game.Cursor.Y);
    const int32_t n = Game.Screens->HandleButtonUp(Game.Cursor.X, Game.Cursor.Y);
    // A click may fade forms and open others: the records are copied first.
    const std::vector<CUxEvent> events(Game.Screens->UiEvents().begin(),
                                       Game.Screens->UiEvents().begin() + n);
    for (const CUxEvent& e : events)
        if (e.Kind == CUxEvent::kReleased && Game.GameMenus().OnMenuClick(e.Id) == 1)
            return 1;
    return 0;
}

int32_t CGameInput::OnRButtonDown() {
    // The right button lets go of the token in hand.
    if (!Game.CapSlot.IsNull() && Game.GameFlow().Mode() == kModeLevel &&
        Game.GameFlow().SubState() == kSubPlay)
        Game.CapSlot->Clear();
    return 0;
}

int32_t CGameInput::OnKeyDown(uint32_t vk) {
    if (!Game.Screens.IsNull() && Game.Screens->HandleProfileKey(static_cast<int32_t>(vk)) ==
                                      CScreensManager::kFirstPlayerMade)
        Game.GameMenus().SelectMenuProfile();
    // Escape skips a new quest's story, opens the in-level menu and closes it
    // again.
    if (vk == os::Vk::Escape) {
        if (Game.GameStory().StoryOpen())
            Game.GameStory().EndStory();
        else if (Game.GameMenus().GameMenuOpen())
            Game.GameMenus().CloseGameMenu();
        else
            Game.GameMenus().OpenGameMenu();
        return 0;
    }
    // In the Reaction challenge any key is as good as a click.
    if (!Game.GameMenus().GameMenuOpen() && Game.GameFlow().Mode() == kModeLevel &&
        Game.GameFlow().SubState() == kSubBonus && !Game.GameChallenges().BonusIntro() &&
        Game.GameChallenges().BonusKind() == kBonusReaction && !Game.Field.IsNull() &&
        !Game.Field->GetBlinker().IsNull() && !Game.GameEvents().BoardLocked())
        Game.Field->GetBlinker()->OnClick();
    return 0;
}

int32_t CGameInput::OnChar(uint32_t ch) {
    if (!Game.Screens.IsNull())
        Game.Screens->OnChar(ch);
    return 0;
}

void CGameInput::ClickBoard(float x, float y) {
    if (!BoardOpen(Game))
        return;
    int32_t column = 0, row = 0;
    if (!Game.Field->WorldToCell(x, y, column, row) || !Game.Field->IsCellSelectable(column, row)) {
        // A cap still falling into its cell can be taken on its way; it is
        // swapped once it has come to rest.
        CSharedPtr<CCap> moving;
        if (!Game.Field->ForwardToCapList(moving, x, y).IsNull())
            Select(Game, moving);
        return;
    }
    DragColumn = column;
    DragRow = row;

    const CSharedPtr<CCap>& cap = Game.Field->CapAt(column, row);
    int32_t selColumn = 0, selRow = 0;
    if (!SelectedCell(Game, selColumn, selRow)) {
        Select(Game, cap);
        return;
    }
    if (selColumn == column && selRow == row) {
        Game.CapSlot->Clear();
    } else if (Neighbours(selColumn, selRow, column, row) &&
               Game.Field->IsCellSelectable(selColumn, selRow)) {
        Game.Field->SwapCaps(selColumn, selRow, column, row, 0);
        Game.CapSlot->Clear();
    } else {
        Select(Game, cap);
    }
}

void CGameInput::UpdateDrag() {
    if (!LeftDown || !BoardOpen(Game))
        return;
    int32_t column = 0, row = 0;
    if (!Game.Field->WorldToCell(Game.Cursor.X, Game.Cursor.Y, column, row))
        return;
    if (column == DragColumn && row == DragRow)
        return;
    DragColumn = column;
    DragRow = row;
    int32_t selColumn = 0, selRow = 0;
    if (!SelectedCell(Game, selColumn, selRow))
        return;
    // Dragging the token in hand onto a neighbour swaps the two.
    if (Neighbours(selColumn, selRow, column, row) && Game.Field->IsCellSelectable(column, row) &&
        Game.Field->IsCellSelectable(selColumn, selRow)) {
        Game.Field->SwapCaps(selColumn, selRow, column, row, 0);
        Game.CapSlot->Clear();
    }
}

void CGameInput::ReleaseButton() {
    LeftDown = 0;
    DragColumn = DragRow = -1;
}
