#pragma once
// What one request for pictures gets back: the pictures a screen, a level or a
// backdrop waits for, and whether they are made, failed or still coming. Each
// request answers for its own pictures only: a form whose pictures are made
// opens while another's are still on their way.
//
// The pictures are made on the worker pool ahead of other work, and copied
// into the device by Poll on the thread that polls, never waited for there.
//
// Whatever waits on a ticket (a screen's opening with its backdrop, a level's
// start, the loading's last step) waits only so long: pictures that have not
// come after the maker's late bound (a hung read, a very slow disk) hold it
// no longer (Awaits), and each draws nothing until it is made.
#include <chrono>
#include <limits>
#include <memory>
#include <vector>

#include "engine/SharedPtr.h"

class CTexture;
class CPictureMaker;

class CPictureTicket {
public:
    enum class EState {
        kMade,   // every picture made (an empty request too)
        kFailed, // none still coming, and at least one could not be made
        kComing, // at least one still on its way
    };

    static constexpr double kAll = std::numeric_limits<double>::infinity();

    // An empty ticket: nothing asked, made.
    CPictureTicket() = default;

    // Makes those of its pictures whose levels are there, asks again for any
    // no longer on its way (a picture given up since), and tells where the
    // request stands. A ticket whose maker is gone is made or failed by what
    // its textures hold.
    // `milliseconds`: the most this thread's time spent making them (at
    // least one when any is there), so that a wait polled frame by frame
    // spreads them over its frames; by default all that are there.
    EState Poll(double milliseconds = kAll);
    // Whether Poll would leave nothing to wait for (made or failed).
    bool Done() { return Poll() != EState::kComing; }
    // How long since the request was made.
    std::chrono::steady_clock::duration Waited() const;
    // Whether what waits on this ticket still waits: pictures still coming,
    // and not late yet. An empty ticket awaits nothing.
    bool Awaits(double milliseconds = kAll);
    // True once, the first time it is asked after the ticket went late with
    // pictures still coming: so that a wait given up is told once, however
    // often it is looked at.
    bool TellLate();
    // Whether anything was asked.
    bool Empty() const;
    // The textures asked for.
    std::vector<CSharedPtr<CTexture>> Textures() const;

private:
    friend class CPictureMaker;
    struct Request;
    explicit CPictureTicket(std::shared_ptr<Request> request) : request_(std::move(request)) {}
    std::shared_ptr<Request> request_;
};
