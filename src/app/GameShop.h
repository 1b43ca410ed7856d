#pragma once
// The shop between quest levels and the upgrades a level starts with.

class CGame;

class CGameShop {
public:
    explicit CGameShop(CGame& game);
    CGameShop(const CGameShop&) = delete;
    CGameShop& operator=(const CGameShop&) = delete;

private:
    CGame& Game;
};
