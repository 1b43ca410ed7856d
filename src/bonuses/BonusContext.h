#pragma once
// What every bonus reads and none of them writes: the look and timing of the
// kinds, read from the two files once at start-up by the game, which keeps
// them. The manager is made with it and hands it to every bonus it makes.
#include "bonuses/BonusParametres.h"

struct CBonusContext {
    const CGemsParametres& Gems;
    const CBonusParametres& Bonus;
};
