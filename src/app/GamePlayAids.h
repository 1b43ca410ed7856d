#pragma once
// The sand carried between levels, the idle hint and the level panel.

class CGame;

class CGamePlayAids {
public:
    explicit CGamePlayAids(CGame& game);
    CGamePlayAids(const CGamePlayAids&) = delete;
    CGamePlayAids& operator=(const CGamePlayAids&) = delete;

private:
    CGame& Game;
};
