#pragma once
// One screen change, asked of the screens in one call
// (CScreensManager::Change): the screens that close, the screens that open,
// what else its opening waits for (a backdrop's pictures, a level's) and what
// is done in the frame its fades begin (the backdrop switched, the level
// started, the board let go).
//
// The fades of one change begin together, once the pictures of the screens it
// opens and every ticket it waits on are made, or late (CPictureTicket::Awaits);
// until then the screens it closes stand as they are. Changes asked before or
// after it, in the same frame or not, go their own way: each begins when its
// own pictures are there. Two things tie them: a change that opens a screen
// an earlier one brings and has not begun begins with that one, not before;
// and a change whose every screen a later change took back (closed what it
// opened, opened what it closed) is dropped undone, its Then and With never
// run. One with no screens (only Wait and Then) has none to take back.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/PictureTicket.h"
#include "screens/ScreenIds.h"

class CScreenChange {
public:
    // A speed below zero: the screen's own (CScreensManager::FadeOf).
    static constexpr float kOwnSpeed = -1.0f;

    CScreenChange& Close(EScreen screen, float speed = kOwnSpeed) {
        Fades.push_back({screen, false, speed});
        return *this;
    }
    CScreenChange& Open(EScreen screen, float speed = kOwnSpeed) {
        Fades.push_back({screen, true, speed});
        return *this;
    }
    // The opening waits for these pictures too; `what` names them in the log
    // when they are late ("the backdrop MainMenu", "the level").
    CScreenChange& Wait(CPictureTicket pictures, std::string what) {
        Waits.push_back({std::move(pictures), std::move(what)});
        return *this;
    }
    // Done at the end of the update in which the change's fades begin (the
    // next one, when nothing is waited for).
    CScreenChange& Then(std::function<void()> begun) {
        Begun.push_back(std::move(begun));
        return *this;
    }
    // Done as the change's fades begin: in the call that asks for it when
    // nothing is waited for, else at the end of the update in which they
    // begin. For what shows on the screen coming (a page's sprites), which
    // must neither show before it nor lag behind it.
    CScreenChange& With(std::function<void()> begun) {
        AtOnce.push_back(std::move(begun));
        return *this;
    }
    struct Fade {
        EScreen Screen;
        bool In;
        float Speed;
    };
    struct Awaited {
        CPictureTicket Pictures;
        std::string What;
    };
    std::vector<Fade> Fades;
    std::vector<Awaited> Waits;
    std::vector<std::function<void()>> Begun;
    std::vector<std::function<void()>> AtOnce;
};
