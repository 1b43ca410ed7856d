#pragma once
// Quitting a quest at any moment: what a quit settles before the save.

class CGame;

class CGameQuit {
public:
    explicit CGameQuit(CGame& game);
    CGameQuit(const CGameQuit&) = delete;
    CGameQuit& operator=(const CGameQuit&) = delete;

private:
    CGame& Game;
};
