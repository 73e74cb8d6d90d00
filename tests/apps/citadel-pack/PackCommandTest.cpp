/*
 * Runs citadel-pack's bundle, atlas and package commands as a separate process, then opens the
 * results with the engine's own readers. That way a test proves not only that a file was written
 * but that AssetBundle, UIAtlas or PixelTexture can load it and finds the expected names, types
 * and contents. Failing runs are checked by a non-zero status and, in most tests, by the absence
 * of the output file. Each test works in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/bundle/AssetBundle.h"
#include "platform/engine/PixelTexture.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UIAtlasPacker.h"
#include "support/TempDir.h"

namespace citadel::bundle {
namespace {

// Both output streams are thrown away, so tests that need the error text build their own command.
// The result is a raw wait status, good for comparing with 0 only.
int Pack(const std::string& arguments) {
    const std::string command = std::string(CITADEL_PACK_EXE) + " " + arguments + " > /dev/null 2>&1";
    return std::system(command.c_str());
}

std::string Quote(const std::string& path) { return "'" + path + "'"; }

TEST(PackCommandTest, BundleCommandPacksAFolderNamedAfterTheOutput) {
    testing::TempDir dir;
    dir.Write("src/Launch.lua", "function GameStart() end");
    dir.Write("src/lib/Util.lua", "return {}");
    ASSERT_EQ(Pack("bundle " + Quote(dir / "src") + " " + Quote(dir / "out/Launch.respak")), 0);
    auto bundle = AssetBundle::LoadFromFile(dir / "out/Launch.respak");
    ASSERT_TRUE(bundle);
    // Without --name the bundle is called after the output file, without its extension and in
    // lower case: Launch.respak gives launch.
    EXPECT_EQ(bundle->name(), "launch");
    // Assets are named by their path below the packed folder, lower-cased and without extension,
    // so lib/Util.lua becomes lib/util.
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"launch", "lib/util"}));

    // --name wins over the output file's name. It may hold a folder part and is lower-cased in the
    // same way.
    ASSERT_EQ(Pack("bundle --name Lua/Launch " + Quote(dir / "src") + " " + Quote(dir / "named.respak")), 0);
    EXPECT_EQ(AssetBundle::LoadFromFile(dir / "named.respak")->name(), "lua/launch");
}

TEST(PackCommandTest, PrefabsArePackedOnlyWhenTheyDecode) {
    testing::TempDir dir;
    const std::string prefab = R"({"prefab": 1, "root": {"name": "Box", "components": [{"type": "Camera"}]}})";
    dir.Write("good/Box.prefab", prefab);
    ASSERT_EQ(Pack("bundle " + Quote(dir / "good") + " " + Quote(dir / "good.respak")), 0);
    auto bundle = AssetBundle::LoadFromFile(dir / "good.respak");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetAssetType("box"), "prefab");
    // The prefab is decoded as a check only; the bundle carries the source bytes unchanged.
    EXPECT_EQ(bundle->LoadAsset("box")->bytes(), prefab);

    // This is well-formed JSON with one letter wrong in the component type, so a check of the
    // syntax alone would let it through.
    dir.Write("bad/Box.prefab", R"({"prefab": 1, "root": {"name": "Box", "components": [{"type": "Camara"}]}})");
    // Built by hand instead of with Pack, because the error stream has to be kept for the check
    // below.
    const std::string command = std::string(CITADEL_PACK_EXE) + " bundle " + Quote(dir / "bad") + " " +
                                Quote(dir / "bad.respak") + " 2> " + Quote(dir / "err.txt");
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.respak"));
    // The message must give the path to the faulty component inside the prefab, so that its author
    // can find it in a large file.
    EXPECT_NE(dir.Read("err.txt").find("not a valid prefab: root.components[0]: no component type \"Camara\""),
              std::string::npos)
        << dir.Read("err.txt");
}

TEST(PackCommandTest, ModelsArePackedOnlyWhenTheClientWouldLoadThem) {
    testing::TempDir dir;
    // A real model from the source tree is used, since the good case must load all the way to a
    // model and not just pass as a glb file. The copy is renamed with a capital to show that its
    // asset name becomes lower case.
    const std::string knight = std::string(CITADEL_SOURCE_DIR) + "/content/demo/Characters/Knight/knight.glb";
    std::filesystem::create_directories(dir / "good");
    std::filesystem::copy_file(knight, dir / "good/Knight.glb");
    ASSERT_EQ(Pack("bundle " + Quote(dir / "good") + " " + Quote(dir / "good.respak")), 0);
    auto bundle = AssetBundle::LoadFromFile(dir / "good.respak");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetAssetType("knight"), "glb");
    EXPECT_NE(bundle->LoadAsset("knight")->model(), nullptr);

    // The text begins with glTF, the four bytes every GLB file starts with, so looking at those
    // bytes alone would not catch it.
    dir.Write("bad/Knight.glb", "glTF but truncated");
    const std::string command = std::string(CITADEL_PACK_EXE) + " bundle " + Quote(dir / "bad") + " " +
                                Quote(dir / "bad.respak") + " 2> " + Quote(dir / "err.txt");
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.respak"));
    EXPECT_NE(dir.Read("err.txt").find("GLB"), std::string::npos) << dir.Read("err.txt");
}

TEST(PackCommandTest, AtlasCommandPacksAFolderOfPicturesIntoOneAtlasThatBundlesCarry) {
    testing::TempDir dir;
    // The pictures differ in both size and colour, so mixed-up sprites would show in the width or
    // pixel checks below.
    engine::PixelTexture red(3, 2), blue(5, 5);
    red.Fill({255, 0, 0, 255});
    blue.Fill({0, 0, 255, 255});
    dir.Write("pics/red.png", red.ToPng());
    dir.Write("pics/blue.png", blue.ToPng());
    // Borders are keyed by the picture's file name without its extension. Only blue has an entry,
    // so red shows that borders are optional.
    dir.Write("pics/borders.json", R"({"blue": [2, 2, 2, 2]})");
    ASSERT_EQ(Pack("atlas " + Quote(dir / "pics") + " " + Quote(dir / "ui/Common.atlas") + " --png " +
                   Quote(dir / "preview.png")),
              0);
    std::string error;
    auto atlas = uikit::UIAtlas::Decode(dir.Read("ui/Common.atlas"), "Common", &error);
    ASSERT_TRUE(atlas) << error;
    // The sprites come out in name order.
    EXPECT_EQ(atlas->GetListOfSprites(), (std::vector<std::string>{"blue", "red"}));
    const uikit::UISpriteData* r = atlas->GetSprite("red");
    EXPECT_EQ(r->width, 3);
    // A sprite's y counts from the top of the atlas and GetPixel's from the bottom, so the row is
    // turned over: in an atlas 8 pixels high, y 0 is row 7.
    EXPECT_EQ(atlas->texture()->GetPixel(r->x, atlas->texture()->height() - 1 - r->y), engine::ColorBytes(255, 0, 0, 255));
    EXPECT_EQ(atlas->GetSprite("blue")->borderTop, 2);
    EXPECT_TRUE(engine::PixelTexture::FromPng(dir.Read("preview.png")));

    // Packed again, the same bytes; into a bundle as a checked "atlas" asset.
    ASSERT_EQ(Pack("atlas " + Quote(dir / "pics") + " " + Quote(dir / "again.atlas")), 0);
    EXPECT_EQ(dir.Read("again.atlas"), dir.Read("ui/Common.atlas"));
    ASSERT_EQ(Pack("bundle " + Quote(dir / "ui") + " " + Quote(dir / "ui.respak")), 0);
    EXPECT_EQ(AssetBundle::LoadFromFile(dir / "ui.respak")->GetAssetType("common"), "atlas");
    // The .atlas extension and a plausible first line are not enough; the contents must decode as
    // well.
    dir.Write("broken/Bad.atlas", "CITATLS\nnot an atlas");
    EXPECT_NE(Pack("bundle " + Quote(dir / "broken") + " " + Quote(dir / "broken.respak")), 0);

    dir.Write("unknown/pic.png", red.ToPng());
    // A border for a picture that is not in the folder is an error, so a misspelt name cannot go
    // unnoticed.
    dir.Write("unknown/borders.json", R"({"nothing": [1, 1, 1, 1]})");
    EXPECT_NE(Pack("atlas " + Quote(dir / "unknown") + " " + Quote(dir / "u.atlas")), 0);
}

TEST(PackCommandTest, BundleCommandFailsOnAMissingFolderOrMissingArguments) {
    testing::TempDir dir;
    EXPECT_NE(Pack("bundle " + Quote(dir / "absent") + " " + Quote(dir / "x.respak")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.respak"));
    // A command without its arguments and a call without a command must both fail, not merely
    // print help and report success.
    EXPECT_NE(Pack("bundle"), 0);
    EXPECT_NE(Pack(""), 0);
}

TEST(PackCommandTest, BundleCommandRefusesWhatReadersWouldRefuseAndWritesNothing) {
    testing::TempDir dir;
    dir.Write("src/Main.prefab", "m");
    dir.Write("outside.txt", "not in the folder");
    const struct {
        std::string arguments;
        std::string out;
    } cases[] = {
        {"--name " + Quote("ui\\main"), dir / "backslash.respak"},
        {"--name " + Quote("ui\tmain"), dir / "control.respak"},
        {"--name " + std::string(70000, 'n'), dir / "long.respak"},
        {"", dir / "src/inside.respak"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(Pack("bundle " + c.arguments + " " + Quote(dir / "src") + " " + Quote(c.out)), 0) << c.out;
        // Every case has its own output path, so a file left by one cannot be taken for another's.
        EXPECT_FALSE(std::filesystem::exists(c.out)) << c.out;
    }
    std::filesystem::create_symlink(dir / "outside.txt", dir / "src/outside.txt");
    EXPECT_NE(Pack("bundle " + Quote(dir / "src") + " " + Quote(dir / "linked.respak")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "linked.respak"));
}

TEST(PackCommandTest, PackageCommandMakesOneBundlePerContentPathAndTheList) {
    testing::TempDir dir;
    dir.Write("content/Lua/Launch/Launch.lua", "x");
    // Splices the name into the smallest prefab these tests use: Main gives {"prefab": 1, "root":
    // {"name": "Main"}}. The files must decode, since packing checks them.
    const auto prefab = [](const std::string& name) {
        return R"({"prefab": 1, "root": {"name": ")" + name + R"("}})";
    };
    dir.Write("content/UI/Main/Main.prefab", prefab("Main"));
    dir.Write("content/UI/Main/parts/Button.prefab", prefab("Button"));
    // The language folder is a level of its own, so this becomes the bundle ui/lang_en/main. It
    // does not clash with ui/main, although both hold an asset called main.
    dir.Write("content/UI/lang_en/Main/Main.prefab", prefab("English"));
    ASSERT_EQ(Pack("package " + Quote(dir / "content") + " " + Quote(dir / "pkg")), 0);
    // The list is sorted, joined by semicolons and has no separator or line break at the end.
    EXPECT_EQ(dir.Read("pkg/streaming_file.txt"), "lua/launch;ui/lang_en/main;ui/main");
    auto english = AssetBundle::LoadFromFile(dir / "pkg/and/ui/lang_en/main.respak");
    ASSERT_TRUE(english);
    EXPECT_EQ(english->name(), "ui/lang_en/main");
    EXPECT_EQ(english->LoadAsset("main")->text(), prefab("English"));
    auto main = AssetBundle::LoadFromFile(dir / "pkg/and/ui/main.respak");
    ASSERT_TRUE(main);
    // A folder below the bundle's own folder makes no new bundle; its files join as parts/button.
    EXPECT_EQ(main->GetAllAssetNames(), (std::vector<std::string>{"main", "parts/button"}));
}

}  // namespace
}  // namespace citadel::bundle
