#pragma once
// A backdrop put on show the game's way (CBackgroundsManager::SetBackground),
// its pictures made on the worker pool first, as the frames before a switch
// let them come: it comes at once.
#include <chrono>
#include <cstdint>
#include <thread>

#include "backgrounds/BackgroundsManager.h"
#include "engine/RenderDevice.h"
#include "engine/PictureTicket.h"

namespace testsupport {

inline void ShowBackdrop(CBackgroundsManager& manager, CRenderDevice& device, int32_t id) {
    CPictureTicket pictures = manager.RequestPictures(id);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!pictures.Done() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device.Pictures().BeginFrame(); // levels are taken in a later frame
    }
    manager.SetBackground(id);
}

} // namespace testsupport
