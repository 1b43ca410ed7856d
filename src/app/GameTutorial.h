#pragma once
// The quest's tips on the Tutorial form and their pointers.

class CGame;

class CGameTutorial {
public:
    explicit CGameTutorial(CGame& game);
    CGameTutorial(const CGameTutorial&) = delete;
    CGameTutorial& operator=(const CGameTutorial&) = delete;

private:
    CGame& Game;
};
