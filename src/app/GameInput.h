#pragma once
// Mouse and keyboard: the forms first, then the board's clicks and drags. The
// part owns whether the left button is held and the cell it was last over.
#include <cstdint>

class CGame;

class CGameInput {
public:
    explicit CGameInput(CGame& game);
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
    CGame& Game;
    int32_t LeftDown = 0;
    int32_t DragColumn = -1, DragRow = -1; // the cell the held button is over
};
