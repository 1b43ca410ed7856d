// scripts/measure-live counts the game loop's passes, and times the longest, in
// a library it preloads into the game: a pass that waits for the player reads
// the queue before and after its wait, and is still one pass, no longer than
// the frame it drew.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/TempDir.h"

namespace {

// The counter's C source, as the script writes it out.
std::string CounterSource() {
    const std::string script = testsupport::ReadFile(GV_SOURCE_DIR "/scripts/measure-live");
    const std::string from = "cat > \"$tmp/presents.c\" <<'EOF'\n";
    const size_t start = script.find(from);
    const size_t end = script.find("\nEOF\n", start);
    if (start == std::string::npos || end == std::string::npos)
        return {};
    return script.substr(start + from.size(), end + 1 - start - from.size());
}

TEST(MeasureLive, APassThatWaitsForThePlayerIsOnePassAsLongAsItsFrame) {
    testsupport::TempDir dir;
    const std::string counter = CounterSource();
    ASSERT_FALSE(counter.empty()) << "no counter source in scripts/measure-live";
    dir.Write("presents.c", counter);
    // SDL as the loop meets it on a screen that stands: an empty queue, and a
    // wait for the player that times out.
    dir.Write("sdl.c", "#include <time.h>\n"
                       "int SDL_PollEvent(void* e) { (void)e; return 0; }\n"
                       "int SDL_WaitEventTimeout(void* e, int ms) {\n"
                       "    struct timespec t = {0, ms * 1000000L}; (void)e;\n"
                       "    nanosleep(&t, 0); return 0; }\n");
    // Two passes at the display's rate, then two that draw and wait 150 ms
    // (os::Window::WaitMessage: a read, the wait, a read after it), then the
    // read that begins the next: five passes, each a frame of 5 ms.
    dir.Write("loop.c", "#include <time.h>\n"
                        "int SDL_PollEvent(void*); int SDL_WaitEventTimeout(void*, int);\n"
                        "static void Frame(void) {\n"
                        "    struct timespec t = {0, 5000000L}; nanosleep(&t, 0); }\n"
                        "int main(void) {\n"
                        "    char e[64];\n"
                        "    for (int i = 0; i < 2; ++i) { SDL_PollEvent(e); Frame(); }\n"
                        "    for (int i = 0; i < 2; ++i) {\n"
                        "        SDL_PollEvent(e); Frame(); SDL_PollEvent(e);\n"
                        "        if (!SDL_WaitEventTimeout(e, 150)) SDL_PollEvent(e); }\n"
                        "    SDL_PollEvent(e);\n"
                        "    return 0; }\n");
    const std::string build =
        "cd " + dir.Path() +
        " && cc -shared -fPIC -o libsdlstand.so sdl.c"
        " && cc -O2 -shared -fPIC -o presents.so presents.c -ldl"
        " && cc -o loop loop.c -L. -lsdlstand -Wl,-rpath,\"$PWD\""
        " && LD_PRELOAD=$PWD/presents.so MEASURE_LIVE_PRESENTS=$PWD/counts ./loop";
    ASSERT_EQ(std::system(build.c_str()), 0) << build;
    const std::string counts = testsupport::ReadFile(dir.Path("counts"));
    ASSERT_EQ(counts.size(), 4 * sizeof(uint64_t));
    uint64_t count[4];
    std::memcpy(count, counts.data(), sizeof count);
    EXPECT_EQ(count[1], 5u) << "passes";
    EXPECT_GE(count[2], 5'000'000u) << "the longest pass, ns";
    EXPECT_LT(count[2], 100'000'000u) << "the longest pass, ns: a wait counted in it";
}

} // namespace
