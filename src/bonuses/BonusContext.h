#pragma once
// What every bonus reads and none of them writes: the look and timing of the
// kinds, read from the two files once at start-up by the game, which keeps
// them, and the board's geometry, which the play field keeps. The manager is
// made with it and hands it to every bonus it makes.
#include "bonuses/BonusParametres.h"
#include "totems/BoardGrid.h"

struct CBonusContext {
    const CGemsParametres& Gems;
    const CBonusParametres& Bonus;
    const CBoardGrid& Grid;
};
