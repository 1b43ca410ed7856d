#pragma once
// The game's side of the player data: profiles, the score and record
// tables, the quest record and its save files.

class CGame;

class CGamePlayerData {
public:
    explicit CGamePlayerData(CGame& game);
    CGamePlayerData(const CGamePlayerData&) = delete;
    CGamePlayerData& operator=(const CGamePlayerData&) = delete;

private:
    CGame& Game;
};
