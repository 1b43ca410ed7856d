#pragma once
// The trophies in the game: their checks, their screen and their file.

class CGame;

class CGameTrophies {
public:
    explicit CGameTrophies(CGame& game);
    CGameTrophies(const CGameTrophies&) = delete;
    CGameTrophies& operator=(const CGameTrophies&) = delete;

private:
    CGame& Game;
};
