#pragma once
// The story that opens a new quest and the map's step after a won level.

class CGame;

class CGameStory {
public:
    explicit CGameStory(CGame& game);
    CGameStory(const CGameStory&) = delete;
    CGameStory& operator=(const CGameStory&) = delete;

private:
    CGame& Game;
};
