// Program entry: the command line is answered first (--help, --version); the
// game's folders are then found from where the executable lies and the
// environment, and everything happens in AppMain.
#include <cstdio>
#include <cstdlib>

#include "app/AppMain.h"
#include "app/CommandLine.h"
#include "platform/os/GameFolders.h"
#include "platform/os/WorkerPool.h"

int main(int argc, char** argv) {
    const int answered = AnswerCommandLine(argc, argv, stdout, stderr);
    if (answered != kStartTheGame)
        return answered;
    os::UseFoundGameFolders();
    const int code = AppMain();
    // The player's files are saved and the window is gone. A worker still
    // inside a job now (a picture read from a mount that never answers) is
    // left to it after a short while; the process then ends at once, without
    // the static destructors, which that job could find half undone should
    // its read return meanwhile. The system ends the stuck thread with it.
    if (!os::WorkerPool::Shared().Close()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
