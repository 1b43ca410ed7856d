// The text numbers the game asks the string table for are TextID.dat's own:
// every define of the file is in the table with its number, and the table holds
// nothing the file does not define.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "GameFolder.h"
#include "engine/DataPaths.h"
#include "engine/TextIds.h"
#include "engine/TextNumbers.h"
#include "engine/TextTokenizer.h"
#include "platform/os/Path.h"

namespace {

TEST(TextIds, TableAndFileDefineTheSameNamesAndNumbers) {
    if (!integrity::GameFolderAssembled())
        GTEST_SKIP() << "the game folder is not assembled";
    const std::string path =
        os::ResolveReadPath(integrity::GameRoot() + CDataPaths().DataPath + "TextID.dat");
    // Read as the string table reads it: "define", a name, a number, over and over.
    CTextTokenizer tokens;
    ASSERT_EQ(tokens.Open(path), 0) << path;
    std::map<std::string, int32_t> defined;
    std::string keyword, name, number;
    while (tokens.NextToken(keyword)) {
        ASSERT_EQ(keyword, "define") << "line " << tokens.LineNumber();
        ASSERT_TRUE(tokens.NextToken(name) && tokens.NextToken(number))
            << "line " << tokens.LineNumber();
        EXPECT_TRUE(defined.emplace(name, ParseDecimalInt(number.c_str())).second)
            << name << " is defined twice";
    }
    for (const auto& [fileName, id] : defined) {
        int rows = 0;
        for (const txt::Define& d : txt::kDefines)
            if (d.Name == fileName) {
                ++rows;
                EXPECT_EQ(d.Id, id) << fileName;
            }
        EXPECT_EQ(rows, 1) << "TextID.dat defines " << fileName << ", the table has it " << rows
                           << " times";
    }
    for (const txt::Define& d : txt::kDefines)
        EXPECT_EQ(defined.count(std::string(d.Name)), 1u) << "TextID.dat defines no " << d.Name;
}

} // namespace
