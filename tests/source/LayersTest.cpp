// The game's subsystems use only the platform layer and the subsystems below
// them, in the order of GV_SUBSYSTEMS in the top CMakeLists.txt (lowest
// first), and the platform layer none of them: an include that goes up is
// named with its file and line. The libraries' links are checked against the
// same order when CMake runs (cmake/Subsystem.cmake).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder an `#include "<folder>/..."` line names; empty for any other line
// (and for an include without a folder).
std::string IncludedFolder(const std::string& line) {
    const size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line.compare(hash, 10, "#include \"") != 0)
        return {};
    const size_t start = hash + 10;
    const size_t slash = line.find('/', start);
    const size_t quote = line.find('"', start);
    return slash < quote ? line.substr(start, slash - start) : std::string();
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
            std::ifstream in(file.path());
            int lineNo = 0;
            for (std::string line; std::getline(in, line);) {
                ++lineNo;
                const size_t used = rank(IncludedFolder(line));
                if (used > own && used < order.size())
                    ADD_FAILURE() << fs::relative(file.path(), src).string() << ":" << lineNo
                                  << " includes " << order[used] << "/, which lies above " << name;
            }
        }
    }
}

} // namespace
