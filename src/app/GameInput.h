#pragma once
// Mouse and keyboard: the forms first, then the board's clicks and drags. The
// part owns whether the left button is held and the cell it was last over.
#include <cstdint>

#include "engine/SharedPtr.h"

class CCap;
class CCapSlot;
class CGameChallenges;
class CGameEvents;
class CGameFlow;
class CGameMenus;
class CGameShop;
class CGameStory;
class CGameTutorial;
class CPlayField;
class CScreensManager;
class CShopScreen;
class CSoundBank;
struct CPointerPosition;

class CGameInput {
public:
    // The game's board, hand, screens, shop screen and sounds (made later, at
    // Init), the pointer the game reads, and the parts a press or key goes to.
    CGameInput(const CSharedPtr<CPlayField>& field, const CSharedPtr<CCapSlot>& capSlot,
               const CSharedPtr<CScreensManager>& screens, const CSharedPtr<CShopScreen>& shop,
               const CSharedPtr<CSoundBank>& soundBank, const CPointerPosition& cursor,
               CGameFlow& flow, CGameMenus& menus, CGameStory& story, CGameTutorial& tutorial,
               CGameEvents& events, CGameChallenges& challenges, CGameShop& gameShop);
    CGameInput(const CGameInput&) = delete;
    CGameInput& operator=(const CGameInput&) = delete;

    // A press or release at the pointer the game has just read. A result of
    // 1 closes the window.
    int32_t OnLButtonDown();
    int32_t OnLButtonUp();
    int32_t OnRButtonDown();
    int32_t OnKeyDown(uint32_t vk);
    int32_t OnChar(uint32_t ch);
    // A left click on the board at virtual (x, y): select, swap or deselect.
    void ClickBoard(float x, float y);
    // While the left button is held with a selection: swap on entering an
    // orthogonal neighbour.
    void UpdateDrag();
    // A new level: the button held over the last one drags nothing here.
    void ReleaseButton();

private:
    // The board takes clicks: a level in play, no menu, tip or lock in the way.
    bool BoardOpen() const;
    // The cell of the cap in hand while it still stands there.
    bool SelectedCell(int32_t& column, int32_t& row) const;
    // The cap goes in hand, with its sound.
    void Select(const CSharedPtr<CCap>& cap);

    const CSharedPtr<CPlayField>& Field;
    const CSharedPtr<CCapSlot>& CapSlot;
    const CSharedPtr<CScreensManager>& Screens;
    const CSharedPtr<CShopScreen>& Shop;
    const CSharedPtr<CSoundBank>& SoundBank;
    const CPointerPosition& Cursor;
    CGameFlow& Flow;
    CGameMenus& Menus;
    CGameStory& Story;
    CGameTutorial& Tutorial;
    CGameEvents& Events;
    CGameChallenges& Challenges;
    CGameShop& GameShop;
    int32_t LeftDown = 0;
    int32_t DragColumn = -1, DragRow = -1; // the cell the held button is over
};
