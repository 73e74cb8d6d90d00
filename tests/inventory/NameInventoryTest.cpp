// Every script-visible name in the lists beside this test resolves, with its
// kind, in a Lua state given every binding the client registers at start-up.
#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <map>

#include "core/LuaHost.h"
#include "inventory/NameInventory.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"

namespace {

const std::filesystem::path kListFolder = std::filesystem::path(CITADEL_SOURCE_DIR) / "tests" / "inventory";

class NameInventoryTest : public citadel::testing::LuaTest {
protected:
    NameInventoryTest() {
        citadel::lua::LuaBindings::Clear();
        GameFramework::RegisterScriptBindings();
        citadel::lua::LuaBindings::BindAll(state);
        baseline = state.ReferenceCount();
    }
    ~NameInventoryTest() override { citadel::lua::LuaBindings::Clear(); }
};

TEST_F(NameInventoryTest, EveryListedNameResolvesWithItsKind) {
    using citadel::testing::kNameKindWords;
    const auto lists = citadel::testing::NameLists(kListFolder);
    ASSERT_FALSE(lists.empty()) << "no *.names file in " << kListFolder;

    std::array<int, kNameKindWords.size()> counts{};
    int total = 0;
    std::map<std::string, std::string> seen;  // path -> where it was listed first
    for (const auto& list : lists) {
        std::vector<std::string> errors;
        for (const auto& name : citadel::testing::ReadNameList(list, errors)) {
            if (const auto [first, fresh] = seen.emplace(name.path, name.where); !fresh)
                ADD_FAILURE() << name.where << ": " << name.path << " is listed already at " << first->second;
            ++counts[static_cast<std::size_t>(name.kind)];
            ++total;
            if (const auto problem = citadel::testing::CheckName(state.L(), name))
                ADD_FAILURE() << name.where << ": " << kNameKindWords[static_cast<std::size_t>(name.kind)] << " "
                              << name.path << ": " << *problem;
        }
        for (const auto& error : errors) ADD_FAILURE() << error;
    }

    // Names a listed class binds but no list mentions: told, not failed, so
    // that a binding added without its list line shows up here.
    std::vector<std::string> unlisted;
    for (const auto& [path, where] : seen) {
        for (const std::string& member : citadel::testing::MembersOf(state.L(), path))
            if (!seen.count(path + "." + member)) unlisted.push_back(path + "." + member);
    }
    if (!unlisted.empty()) {
        std::cout << "bound but not listed (" << unlisted.size() << "):";
        for (const auto& name : unlisted) std::cout << " " << name;
        std::cout << "\n";
    }
    std::cout << "name inventory: " << total << " names checked in " << lists.size() << " lists (";
    for (std::size_t i = 0; i < counts.size(); ++i) std::cout << (i ? ", " : "") << kNameKindWords[i] << " " << counts[i];
    std::cout << ")\n";
    EXPECT_GT(total, 0);
}

// The checker itself: a bound field whose value is nil passes, a name
// listed under the wrong kind or not bound at all fails, naming the name.
TEST_F(NameInventoryTest, TheCheckerTellsKindsApart) {
    using citadel::testing::CheckName;
    using citadel::testing::NameKind;
    struct Case {
        NameKind kind;
        const char* path;
        const char* problem;  // nullptr: resolves
    };
    const Case cases[] = {
        {NameKind::Class, "GameFramework.BundleInfo", nullptr},
        {NameKind::Field, "GameFramework.BundleInfo.path", nullptr},
        {NameKind::Method, "GameFramework.BundleInfo.IsLoaded", nullptr},
        {NameKind::Function, "GameFramework.BundleManager.Init", nullptr},
        {NameKind::Value, "GameConfig.instance", nullptr},  // nil until a configuration exists
        {NameKind::Value, "GameFramework.Bundle_Load_Type.Remote_Only", nullptr},
        {NameKind::Function, "GameFramework.BundleInfo.IsLoaded", "bound as a method, listed as function"},
        {NameKind::Value, "GameFramework.BundleInfo.path", "bound as an instance field, listed as value"},
        {NameKind::Method, "GameFramework.BundleInfo.NoSuchName", "not bound"},
        {NameKind::Class, "NoSuchNamespace.Thing", "NoSuchNamespace is not bound"},
    };
    for (const Case& c : cases) {
        const auto problem = CheckName(state.L(), {c.kind, c.path, "case"});
        if (c.problem) EXPECT_EQ(problem.value_or("resolves"), c.problem) << c.path;
        else EXPECT_FALSE(problem) << c.path << ": " << *problem;
    }
}

}  // namespace
