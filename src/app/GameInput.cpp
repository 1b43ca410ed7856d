// Mouse and keyboard: the forms see every press, release, key and character
// first; then picking and swapping tokens by clicks and by dragging, the
// challenges' clicks, and the clicks that skip a waiting screen.
#include <cstdlib>
#include <vector>

#include "app/GameInput.h"

#include "app/GameChallenges.h"
#include "app/GameEvents.h"
#include "app/GameFlow.h"
#include "app/GameMenus.h"
#include "app/GameResources.h"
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

CGameInput::CGameInput(const CSharedPtr<CPlayField>& field, const CSharedPtr<CCapSlot>& capSlot,
                       const CSharedPtr<CScreensManager>& screens,
                       const CSharedPtr<CShopScreen>& shop, const CSharedPtr<CSoundBank>& soundBank,
                       const CPointerPosition& cursor, CGameFlow& flow, CGameMenus& menus,
                       CGameStory& story, CGameTutorial& tutorial, CGameEvents& events,
                       CGameChallenges& challenges, CGameShop& gameShop)
    : Field(field), CapSlot(capSlot), Screens(screens), Shop(shop), SoundBank(soundBank),
      Cursor(cursor), Flow(flow), Menus(menus), Story(story), Tutorial(tutorial), Events(events),
      Challenges(challenges), GameShop(gameShop) {}

namespace {

// A click ends a waiting screen only after it has been up this long, so that
// a click meant for the last screen does not skip the next one unseen.
constexpr float kClickGuard = 0.3f;

bool Neighbours(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    return std::abs(c1 - c2) + std::abs(r1 - r2) == 1;
}

void SkipWait(CGameFlow& flow) {
    if (flow.ModeTime() >= kClickGuard)
        flow.EndWait();
}

} // namespace

bool CGameInput::BoardOpen() const {
    return !Field.IsNull() && !CapSlot.IsNull() && Menus.GameMenuOpen() == 0 &&
           Flow.Mode() == kModeLevel && Flow.SubState() == kSubPlay &&
           (Tutorial.TipState() == kTipNone || Tutorial.TipState() == kTipPointing) &&
           Field->GetInputOpen() != 0 && Field->GetBusy() == 0 && Field->GetLevelOver() == 0 &&
           !Events.BoardLocked();
}

// The selected cap's cell when the selection still stands on the board.
bool CGameInput::SelectedCell(int32_t& column, int32_t& row) const {
    const CCapSlot& slot = *CapSlot;
    if (slot.State == CCapSlot::kEmpty || slot.Cap.IsNull())
        return false;
    column = slot.Cap->Column;
    row = slot.Cap->Row;
    return Field->CapAt(column, row) == slot.Cap;
}

void CGameInput::Select(const CSharedPtr<CCap>& cap) {
    CapSlot->Select(cap);
    if (!SoundBank.IsNull()) {
        const ESound sound = cap->Colour == CCap::kSteel ? ESound::SelectSteel : ESound::Select;
        SoundBank->PlaySampleAt(SoundBank->Group(sound), Cursor.X, 0, 0);
    }
}

int32_t CGameInput::OnLButtonDown() {
    LeftDown = 1;
    DragColumn = DragRow = -1;

    // The game ends the splash on this press.
    if (Flow.Mode() == kModeSplash)
        return 0;
    bool onMenuButton = false;
    bool onTipOk = false;
    if (!Screens.IsNull()) {
        const int32_t n = Screens->HandleButtonDown(Cursor.X, Cursor.Y);
        for (int32_t i = 0; i < n; ++i) {
            const CUxEvent& e = Screens->UiEvents()[static_cast<size_t>(i)];
            Menus.OnScreenEvent(e);
            onMenuButton |= e.Kind == CUxEvent::kPressed && e.Id == ctl::kQuestMenu;
            onTipOk |= e.Kind == CUxEvent::kPressed && e.Id == ctl::kTutorialTipOk;
        }
    }
    // Behind the in-level menu the level takes no clicks, and the press that
    // opens it does not end a waiting screen either.
    if (Menus.GameMenuOpen() || onMenuButton)
        return 0;
    if (GameShop.InShop() && !Shop.IsNull())
        Shop->OnButtonDown(Cursor.X, Cursor.Y);
    if (onTipOk && Tutorial.TipState() == kTipShown) {
        Tutorial.CloseTip();
        LeftDown = 0; // the click was the tip's
        return 0;
    }
    switch (Flow.Mode()) {
    case kModeLevelIntro:
        SkipWait(Flow);
        break;
    case kModeQuestEnd:
        SkipWait(Flow);
        break;
    case kModeLevel:
        switch (Flow.SubState()) {
        case kSubPlay:
            ClickBoard(Cursor.X, Cursor.Y);
            break;
        case kSubBonus:
            if (Challenges.BonusIntro()) {
                SkipWait(Flow);
            } else if (!Field.IsNull() && !Events.BoardLocked()) {
                CPlayField& f = *Field;
                const int32_t kind = Challenges.BonusKind();
                if (kind == kBonusMemory && !f.GetMemory().IsNull())
                    f.GetMemory()->OnClick(Cursor.X, Cursor.Y);
                else if (kind == kBonusAccuracy && !f.GetArcade().IsNull())
                    f.GetArcade()->OnClick(Cursor.X, Cursor.Y);
                else if (kind == kBonusAttention && !f.GetThimbles().IsNull())
                    f.GetThimbles()->OnClick(Cursor.X, Cursor.Y);
                else if (kind == kBonusReaction && !f.GetBlinker().IsNull())
                    f.GetBlinker()->OnClick();
            }
            break;
        case kSubResult:
        case kSubGameOver:
            SkipWait(Flow);
            break;
        case kSubLostLevel:
            // The lost-level card waits for a click; the fall of the board
            // before it does not.
            if (Flow.IntroStep() == kLossRestart || Flow.IntroStep() == kLossRestored)
                SkipWait(Flow);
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
    if (Screens.IsNull())
        return 0;
    // A token in hand is dropped before the shop's buttons see the release.
    if (GameShop.InShop() && !Shop.IsNull() && !Menus.GameMenuOpen())
        Shop->OnButtonUp(Cursor.X, Cursor.Y);
    const int32_t n = Screens->HandleButtonUp(Cursor.X, Cursor.Y);
    // A click may fade forms and open others: the records are copied first.
    const std::vector<CUxEvent> events(Screens->UiEvents().begin(),
                                       Screens->UiEvents().begin() + n);
    for (const CUxEvent& e : events)
        if (e.Kind == CUxEvent::kReleased && Menus.OnMenuClick(e.Id) == 1)
            return 1;
    return 0;
}

int32_t CGameInput::OnRButtonDown() {
    // The right button lets go of the token in hand.
    if (!CapSlot.IsNull() && Flow.Mode() == kModeLevel && Flow.SubState() == kSubPlay)
        CapSlot->Clear();
    return 0;
}

int32_t CGameInput::OnKeyDown(uint32_t vk) {
    if (!Screens.IsNull() &&
        Screens->HandleProfileKey(static_cast<int32_t>(vk)) == CScreensManager::kFirstPlayerMade)
        Menus.SelectMenuProfile();
    // Escape skips a new quest's story, opens the in-level menu and closes it
    // again.
    if (vk == os::Vk::Escape) {
        if (Story.StoryOpen())
            Story.EndStory();
        else if (Menus.GameMenuOpen())
            Menus.CloseGameMenu();
        else
            Menus.OpenGameMenu();
        return 0;
    }
    // In the Reaction challenge any key is as good as a click.
    if (!Menus.GameMenuOpen() && Flow.Mode() == kModeLevel && Flow.SubState() == kSubBonus &&
        !Challenges.BonusIntro() && Challenges.BonusKind() == kBonusReaction && !Field.IsNull() &&
        !Field->GetBlinker().IsNull() && !Events.BoardLocked())
        Field->GetBlinker()->OnClick();
    return 0;
}

int32_t CGameInput::OnChar(uint32_t ch) {
    if (!Screens.IsNull())
        Screens->OnChar(ch);
    return 0;
}

void CGameInput::ClickBoard(float x, float y) {
    if (!BoardOpen())
        return;
    int32_t column = 0, row = 0;
    if (!Field->WorldToCell(x, y, column, row) || !Field->IsCellSelectable(column, row)) {
        // A cap still falling into its cell can be taken on its way; it is
        // swapped once it has come to rest.
        CSharedPtr<CCap> moving;
        if (!Field->ForwardToCapList(moving, x, y).IsNull())
            Select(moving);
        return;
    }
    DragColumn = column;
    DragRow = row;

    const CSharedPtr<CCap>& cap = Field->CapAt(column, row);
    int32_t selColumn = 0, selRow = 0;
    if (!SelectedCell(selColumn, selRow)) {
        Select(cap);
        return;
    }
    if (selColumn == column && selRow == row) {
        CapSlot->Clear();
    } else if (Neighbours(selColumn, selRow, column, row) &&
               Field->IsCellSelectable(selColumn, selRow)) {
        Field->SwapCaps(selColumn, selRow, column, row, 0);
        CapSlot->Clear();
    } else {
        Select(cap);
    }
}

void CGameInput::UpdateDrag() {
    if (!LeftDown || !BoardOpen())
        return;
    int32_t column = 0, row = 0;
    if (!Field->WorldToCell(Cursor.X, Cursor.Y, column, row))
        return;
    if (column == DragColumn && row == DragRow)
        return;
    DragColumn = column;
    DragRow = row;
    int32_t selColumn = 0, selRow = 0;
    if (!SelectedCell(selColumn, selRow))
        return;
    // Dragging the token in hand onto a neighbour swaps the two.
    if (Neighbours(selColumn, selRow, column, row) && Field->IsCellSelectable(column, row) &&
        Field->IsCellSelectable(selColumn, selRow)) {
        Field->SwapCaps(selColumn, selRow, column, row, 0);
        CapSlot->Clear();
    }
}

void CGameInput::ReleaseButton() {
    LeftDown = 0;
    DragColumn = DragRow = -1;
}
