#pragma once
// The quest's flow: the screen state machine, level start and intro, play
// with the level clock, the result, the restart after a lost level, game over
// and the end of the quest.

class CGame;

class CGameFlow {
public:
    explicit CGameFlow(CGame& game);
    CGameFlow(const CGameFlow&) = delete;
    CGameFlow& operator=(const CGameFlow&) = delete;

private:
    CGame& Game;
};
