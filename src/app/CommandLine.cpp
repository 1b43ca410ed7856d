/*
 * Answers the command line before the game starts: AnswerCommandLine checks each argument, stops
 * at the first one it does not know, and prints either the usage text that Usage builds or the
 * version line. Usage pairs each environment variable with its description and wraps the
 * descriptions into a column beside the names. A write to the output stream that fails becomes an
 * exit code and a message on the error stream.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/os/GameFolders.h"

namespace {

constexpr const char* kProgram = "glorvane";

// One environment variable and its description; the description is a std::string because several
// of them are joined at run time with folder names.
struct Setting {
    const char* name;
    std::string what;
};

// The variables the manual page's ENVIRONMENT describes, one line each; the
// defaults come from where the game finds its folders.
std::string Usage() {
    const std::string folder = os::kUserFolderName;
    const Setting settings[] = {
        {os::kUserFolderVariable, "each player's files (default $XDG_DATA_HOME/" + folder +
                                      ", ~/.local/share/" + folder +
                                      " when XDG_DATA_HOME is unset)"},
        {os::kCacheFolderVariable, "the decoded sounds (default $XDG_CACHE_HOME/" + folder +
                                       ", ~/.cache/" + folder + " when XDG_CACHE_HOME is unset)"},
        {os::kDataFolderVariable, "the game's data (default the executable's own folder when it "
                                  "holds the data, else " +
                                      std::string(os::kInstalledDataFolder) + " beside it)"},
        {"GLORVANE_RENDERER", "gl or soft: draw with OpenGL or with the game's own renderer"},
        {"GLORVANE_PRESENT", "surface or gl: the game's own renderer shows its frames through "
                             "the window's surface or through OpenGL"},
        {"GLORVANE_SOFT_THREADS", "the threads the game's own renderer draws on (1 to 16)"},
        {"GLORVANE_SOFT_SPANS", "avx2, sse2 or portable: the game's own renderer's row routines"},
        {"GLORVANE_DAMAGE", "0: draw every frame whole instead of only what changed"},
        {"GLORVANE_DAMAGE_CHECK",
         "1: draw each frame both ways and stop at the first pixel that differs"},
        {"GLORVANE_DAMAGE_SHOW", "1: tint the parts of the picture drawn in each frame"},
        {"GLORVANE_LOAD_THREADS", "the threads the start decodes pictures and sounds on, and a "
                                  "screen makes its pictures on (1 to 16; 1: decoded on the "
                                  "main thread)"},
    };
    std::string text = std::string("Usage: ") + kProgram +
                       " [--help | --version]\n"
                       "A match-3 puzzle game on a quest through a jungle temple.\n\n"
                       "  --help     show this help and leave\n"
                       "  --version  show the version and leave\n\n"
                       "Settings the game reads from the environment:\n";
    // Each description wrapped to a terminal's 80 columns, beside its name.
    constexpr size_t kNameColumn = 25;
    constexpr size_t kWidth = 79;
    for (const Setting& s : settings) {
        std::string line = std::string("  ") + s.name;
        size_t from = 0;
        while (from < s.what.size()) {
            // Pads the first row's name out to column 25 (a name line of 24 characters or more
            // gets just one space); on later rows the line was cleared, so this makes a 25-space
            // indent.
            line.resize(std::max(line.size() + 1, kNameColumn), ' ');
            size_t end = s.what.size();
            // Each row holds at most 54 characters (79 minus 25), so a longer remainder breaks at
            // the last space within reach: with a space at offset 50, the row is 50 characters
            // long and the next row starts at 51.
            if (end - from > kWidth - kNameColumn)
                end = s.what.rfind(' ', from + kWidth - kNameColumn);
            // With no space in reach, the word runs past the margin to the next space, or to the
            // end when find gives npos, which the min below clips.
            if (end == std::string::npos || end <= from)
                end = s.what.find(' ', from + kWidth - kNameColumn);
            end = std::min(end, s.what.size());
            text += line + s.what.substr(from, end - from) + "\n";
            line.clear();
            // Skips the space at the break; after the last piece end equals the size, so from
            // passes it and the loop ends. An empty description prints no row, not even its name.
            from = end + 1;
        }
    }
    return text + "\nSee glorvane(6) for more.\n";
}

} // namespace

int AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    bool help = false;
    bool version = false;
    // Arguments are checked in order; the first unknown one returns kUsageError, even if --help or
    // --version came before it.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else {
            std::fprintf(err, "%s: %s '%s'\nTry '%s --help' for what it takes.\n", kProgram,
                         arg.starts_with("-") ? "unknown option" : "unexpected argument", argv[i],
                         kProgram);
            return kUsageError;
        }
    }
    // When both flags are given the usage wins; with no arguments at all the game starts.
    if (help)
        std::fputs(Usage().c_str(), out);
    else if (version)
        std::fprintf(out, "%s %s\n", kProgram, GV_VERSION);
    else
        return kStartTheGame;
    if (std::fflush(out) == 0 && !std::ferror(out))
        return 0;
    // Output that went nowhere (a full disk, a closed pipe) is a failure the
    // caller must see, or a script would take the empty answer for the real one.
    const int error = errno;
    std::fprintf(err, "%s: cannot write the %s: %s\n", kProgram, help ? "usage" : "version",
                 std::strerror(error));
    return kOutputError;
}
