// The game's subsystems use only the platform layer and the subsystems below
// them, in the order of GV_SUBSYSTEMS in the top CMakeLists.txt (lowest
// first), and the platform layer none of them: an include that goes up is
// named with its file and line, however it is spelt. The libraries' links are
// checked against the same order, with the platform libraries lowest, when
// CMake runs (cmake/Subsystem.cmake).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder under src/ that an include line of `file` (a path relative to
// src/) reaches, spelt any way the compiler takes it: blanks and tabs before
// and after the `#` and `include`, quotes or angle brackets (src/ is on the
// include path), and for quotes a path through `./` or `../`, or without a
// folder, taken from the file's own folder. Empty for any other line and for
// a path that leaves src/. A folder that is no subsystem (<GL/gl.h>) comes
// back as is, and its rank is none. Lines inside a block comment are read as
// code, and a directive behind a block comment on its line is missed.
std::string IncludedFolder(const std::string& line, const fs::path& file) {
    const auto skipBlanks = [&line](size_t at) {
        return std::min(line.find_first_not_of(" \t", at), line.size());
    };
    size_t at = skipBlanks(0);
    if (line.compare(at, 1, "#") != 0)
        return {};
    at = skipBlanks(at + 1);
    if (line.compare(at, 7, "include") != 0)
        return {};
    at = skipBlanks(at + 7);
    const char open = at < line.size() ? line[at] : '\0';
    const size_t close = line.find(open == '<' ? '>' : '"', at + 1);
    if ((open != '"' && open != '<') || close == std::string::npos || close == at + 1)
        return {};
    fs::path path(line.substr(at + 1, close - at - 1));
    const std::string first = path.begin()->string();
    if (open == '"' && (first == "." || first == ".." || !path.has_parent_path()))
        path = file.parent_path() / path;
    path = path.lexically_normal();
    const std::string folder = path.begin()->string();
    return path.has_parent_path() && folder != ".." ? folder : std::string();
}

TEST(Layers, EverySpellingOfAnIncludeNamesItsFolder) {
    const struct {
        const char* line;
        const char* file;
        const char* folder;
    } rows[] = {
        {"#include \"app/Game.h\"", "engine/Renderer.cpp", "app"},
        {"#include <app/Game.h>", "engine/Renderer.cpp", "app"},
        {"# include \"app/Game.h\"", "engine/Renderer.cpp", "app"},
        {" \t#\t include \t \"app/Game.h\" // why", "engine/Renderer.cpp", "app"},
        {"#include\"app/Game.h\"", "engine/Renderer.cpp", "app"},
        {"#include \"../app/Game.h\"", "engine/Renderer.cpp", "app"},
        {"#include \"../../../app/Game.h\"", "platform/gpu/soft/SoftSpans.cpp", "app"},
        {"#include \"Renderer.h\"", "engine/Renderer.cpp", "engine"},
        {"#include \"./soft/SoftSpans.h\"", "platform/gpu/Gpu.cpp", "platform"},
        {"#include \"../../tools/lib/ImageWriter.h\"", "engine/Renderer.cpp", ""},
        {"#include <SDL.h>", "engine/Renderer.cpp", ""},
        {"#include <GL/gl.h>", "engine/Renderer.cpp", "GL"},
        {"// #include \"app/Game.h\"", "engine/Renderer.cpp", ""},
        {"#included \"app/Game.h\"", "engine/Renderer.cpp", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IncludedFolder(row.line, row.file), row.folder) << row.line << " in " << row.file;
}

TEST(Layers, NoIncludeGoesUp) {
    // Rank 0 the platform layer, then the subsystems in their order.
    std::vector<std::string> order{"platform"};
    std::istringstream list(GV_SUBSYSTEMS);
    for (std::string sub; list >> sub;)
        order.push_back(sub);
    const auto rank = [&order](const std::string& folder) {
        return static_cast<size_t>(std::find(order.begin(), order.end(), folder) - order.begin());
    };
    const fs::path src = fs::path(GV_SOURCE_DIR) / "src";
    for (const fs::directory_entry& folder : fs::directory_iterator(src)) {
        if (!folder.is_directory())
            continue;
        const std::string name = folder.path().filename().string();
        const auto own = rank(name);
        ASSERT_LT(own, order.size()) << "src/" << name << " is not in GV_SUBSYSTEMS";
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(folder)) {
            const std::string ext = file.path().extension().string();
            if (ext != ".h" && ext != ".cpp" && ext != ".inc")
                continue;
            const fs::path path = fs::relative(file.path(), src);
            std::ifstream in(file.path());
            int lineNo = 0;
            for (std::string line; std::getline(in, line);) {
                ++lineNo;
                const size_t used = rank(IncludedFolder(line, path));
                if (used > own && used < order.size())
                    ADD_FAILURE() << path.string() << ":" << lineNo << " includes " << order[used]
                                  << "/, which lies above " << name;
            }
        }
    }
}

} // namespace
