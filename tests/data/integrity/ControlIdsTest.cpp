// The control table the screens and the game act by is the forms' own: every
// DEFINE of every form file is in it with its number, and it holds nothing no
// form defines.
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "GameFolder.h"
#include "engine/DataPaths.h"
#include "platform/os/Path.h"
#include "screens/ControlIds.h"
#include "ui/UxFormDesc.h"

namespace {

TEST(ControlIds, TableAndFormsDefineTheSameNamesAndNumbers) {
    if (!integrity::GameFolderAssembled())
        GTEST_SKIP() << "the game folder is not assembled";
    const std::string forms = os::ResolveReadPath(integrity::GameRoot() + CDataPaths().FormsPath);
    std::set<std::pair<std::string, std::string>> defined;
    for (const auto& file : std::filesystem::directory_iterator(forms)) {
        if (file.path().extension() != ".uxf")
            continue;
        const std::string form = file.path().stem().string();
        CUxFormDesc desc;
        ASSERT_EQ(desc.Read(file.path().string()), 1) << desc.Detail;
        for (size_t i = 0; i < desc.DefineNames.size(); ++i) {
            const std::string& name = desc.DefineNames[i];
            defined.insert({form, name});
            const ctl::Define* row = nullptr;
            for (const ctl::Define& d : ctl::kDefines)
                if (d.Form == form && d.Name == name)
                    row = &d;
            if (row == nullptr)
                ADD_FAILURE() << form << ".uxf defines " << name << ", the table does not";
            else
                EXPECT_EQ(row->Id, desc.DefineValues[i]) << form << " " << name;
        }
    }
    for (const ctl::Define& d : ctl::kDefines)
        EXPECT_EQ(defined.count({std::string(d.Form), std::string(d.Name)}), 1u)
            << d.Form << ".uxf defines no " << d.Name;
}

} // namespace
