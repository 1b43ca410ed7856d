#pragma once
// The game's side of the menus: the main menu's buttons, the chosen player,
// the options, the quest's start and its map, the in-level menu.

class CGame;

class CGameMenus {
public:
    explicit CGameMenus(CGame& game);
    CGameMenus(const CGameMenus&) = delete;
    CGameMenus& operator=(const CGameMenus&) = delete;

private:
    CGame& Game;
};
