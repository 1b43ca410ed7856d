#pragma once
// Continuing a saved quest: the continue dialog, the resume of a loaded
// record, the automatic copy restored after a lost life and the quit sequence.

class CGame;

class CGameContinue {
public:
    explicit CGameContinue(CGame& game);
    CGameContinue(const CGameContinue&) = delete;
    CGameContinue& operator=(const CGameContinue&) = delete;

private:
    CGame& Game;
};
