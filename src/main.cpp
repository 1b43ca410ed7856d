// Program entry: the command line is answered first (--help, --version); the
// game's folders are then found from where the executable lies and the
// environment, and everything happens in AppMain.
#include <cstdio>

#include "app/AppMain.h"
#include "app/CommandLine.h"
#include "platform/os/GameFolders.h"

int main(int argc, char** argv) {
    const int answered = AnswerCommandLine(argc, argv, stdout, stderr);
    if (answered != kStartTheGame)
        return answered;
    os::UseFoundGameFolders();
    return AppMain();
}
