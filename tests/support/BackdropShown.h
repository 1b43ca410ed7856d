#pragma once
// A backdrop put on show as the game shows it: its pictures asked for
// (CBackgroundsManager::RequestPictures) and made on the worker pool while
// frames pass, as the screen change that brings it waits for them, then the
// switch (SetBackground). Pictures still coming after a minute fail the test.
#include <gtest/gtest.h>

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
    while (!pictures.Done()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            ADD_FAILURE() << "the pictures of the backdrop " << CBackgroundsManager::Name(id)
                          << " were not made within a minute";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device.Pictures().BeginFrame(); // levels are taken in a later frame
    }
    manager.SetBackground(id);
}

} // namespace testsupport
