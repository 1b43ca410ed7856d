#pragma once
// A test run once per back end: the harnesses it starts draw through the one
// its parameter names ("gl" or "soft"; "surface" is ours in a window without
// GL, showing its frames through the window surface), and the test's name
// ends with it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/os/Window.h"
#include "support/TempDir.h"

namespace flowtest {

class OnBackEnd : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const bool surface = std::string(GetParam()) == "surface";
        // Without a setting the game chooses by itself, as where GL is missing:
        // on a machine without a GPU it goes without GL of its own accord.
        renderer_.emplace("GLORVANE_RENDERER", surface ? "" : GetParam());
        if (surface && os::Window::GraphicsDevicePresent())
            present_.emplace("GLORVANE_PRESENT", "surface");
        // Ours shows its frames through GL here, as it does on a GPU.
        if (!surface)
            present_.emplace("GLORVANE_PRESENT", "gl");
    }
    void TearDown() override {
        present_.reset();
        renderer_.reset();
    }

private:
    std::optional<testsupport::ScopedEnv> renderer_, present_;
};

inline std::string BackEndName(const ::testing::TestParamInfo<const char*>& info) {
    return info.param;
}

} // namespace flowtest
