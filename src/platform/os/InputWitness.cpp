#include "platform/os/InputWitness.h"

#include <utility>

#include "platform/os/Window.h"

namespace os {

void InputWitness::Presented(uint32_t readUpTo, uint64_t shown) {
    if (shown == onShow_)
        return;
    onShow_ = shown;
    since_ = readUpTo;
}

bool InputWitness::Seen(uint32_t time, uint64_t shown) const {
    // The window's clock wraps after 49 days: times compare by their distance.
    return shown == onShow_ && static_cast<int32_t>(time - since_) >= 0;
}

bool InputWitness::Admit(const Message& m, uint64_t shown) {
    switch (m.kind) {
    case MessageKind::LButtonDown:
        leftDropped_ = !Seen(m.time, shown);
        return !leftDropped_;
    case MessageKind::RButtonDown:
        rightDropped_ = !Seen(m.time, shown);
        return !rightDropped_;
    case MessageKind::LButtonUp:
        return !std::exchange(leftDropped_, false);
    case MessageKind::RButtonUp:
        return !std::exchange(rightDropped_, false);
    case MessageKind::KeyDown:
    case MessageKind::Char:
        return Seen(m.time, shown);
    default:
        return true;
    }
}

} // namespace os
