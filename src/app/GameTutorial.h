#pragma once
// The quest's tips on the Tutorial form: the box of the tip the play field
// asks for, with its arrow or the "swap these" pointer, its pages, and its
// close. It owns the tip's state (shown, held for the play, pointing), the
// tip and its step, and whether the board waits to be idle before it is
// given back to the player (after a rebuild or the totem's tip).
#include <cstdint>

#include "engine/SharedPtr.h"

class CGamePlayAids;
class CGamePlayerData;
class CGemsBar;
class CPlayField;
class CScreensManager;
class CShopScreen;
struct CMatchMove;

// What a tutorial tip asks of the player (TipState).
enum ETipState : int32_t {
    kTipNone = 0,
    kTipShown = 1,    // a box waits for its OK; the board takes no clicks
    kTipPending = 2,  // asked for during the level intro; it shows when the play begins
    kTipPointing = 3, // "swap these" on a possible move: the board is open, a swap closes it
};

class CGameTutorial {
public:
    // The game's field, gems bar, screens and shop screen (made later, at
    // Init), the player's data that keeps the tips closed, and the play aids
    // whose sand box a tip stops.
    CGameTutorial(const CSharedPtr<CPlayField>& field, const CSharedPtr<CGemsBar>& gemsBar,
                  const CSharedPtr<CScreensManager>& screens, const CSharedPtr<CShopScreen>& shop,
                  CGamePlayerData& playerData, CGamePlayAids& playAids);
    CGameTutorial(const CGameTutorial&) = delete;
    CGameTutorial& operator=(const CGameTutorial&) = delete;

    // The quest's tips are on for the current player.
    bool TipsOn() const;
    // Tip `tip` (1..10) at `step` on the Tutorial form: its box, with an arrow
    // at what it is about, or the "swap these" pointer on a possible move.
    void ShowTip(int32_t tip, int32_t step);
    // The "swap these" pointer on the pair of `move`, its label beside it and
    // the box beyond them, none over another, the pair or the rest of the
    // rows the swap makes (else the label or the box away from the pointer,
    // or the pointer beside the pair, where nothing else leaves them clear).
    void PointAtSwap(const CMatchMove& move);
    // The player is done with the tip on screen (its OK, or the swap it
    // pointed at): the next page of the tip follows once the board has
    // settled, or the field is told and the tip is remembered. After tip 7 the
    // board reopens once it is idle.
    void CloseTip();
    // The tip leaves the screen unread (the level ended under it).
    void DropTip();
    // In play: a swap closes the pointer tip.
    void UpdateTutorial();
    // Level start: the first level with a totem bought asks for its tip.
    void OfferTotemTip();
    // The shop has opened: its tip on the first visit.
    void OfferShopTip();

    // A level or a bonus level starts: a tip on screen goes unread and the
    // board waits for nothing.
    void ResetForLevel();
    // A tip asked for during the level intro: the first one asked for is
    // held, and shows when the play begins (ShowHeldTip).
    void HoldTipForPlay(int32_t tip, int32_t step);
    void ShowHeldTip();
    // The board is rebuilt: it is given back to the player once it is idle.
    void ReopenBoardWhenIdle();
    // The board was given back to the player.
    void BoardReopened();
    // Tests set the tip's state as they please.
    void SetTipState(int32_t state) { Open = state; }

    // ETipState; while a tip is up the clock stops.
    int32_t TipState() const { return Open; }
    // The tip shown or held, and its step.
    int32_t TipNumber() const { return Number; }
    int32_t TipStep() const { return Step; }
    // 1 while the board is busy after a rebuild or tip 7 and is given back
    // once idle.
    int32_t ReopenWhenIdle() const { return Reopen; }

private:
    const CSharedPtr<CPlayField>& Field;
    const CSharedPtr<CGemsBar>& GemsBar;
    const CSharedPtr<CScreensManager>& Screens;
    const CSharedPtr<CShopScreen>& Shop;
    CGamePlayerData& PlayerData;
    CGamePlayAids& PlayAids;
    int32_t Open = kTipNone;
    int32_t Number = 0;
    int32_t Step = 0;
    int32_t Reopen = 0;
};
