#pragma once
// Mouse and keyboard: the forms first, then the board's clicks and drags.

class CGame;

class CGameInput {
public:
    explicit CGameInput(CGame& game);
    CGameInput(const CGameInput&) = delete;
    CGameInput& operator=(const CGameInput&) = delete;

private:
    CGame& Game;
};
