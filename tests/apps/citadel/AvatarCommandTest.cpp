// "citadel avatar render" on the demo knight, through the real executable.
#include <gtest/gtest.h>

#include <png.h>

#include <string>

#include "RunCitadel.h"
#include "support/TempDir.h"

namespace {

using citadel::testing::Outcome;
using citadel::testing::RunCitadel;

const std::string kKnight = std::string(CITADEL_SOURCE_DIR) + "/content/demo/Characters/Knight/knight.glb";

}  // namespace

TEST(AvatarCommandTest, RendersTheKnightAtAClipTimeAndRefusesBadRequests) {
    const citadel::testing::TempDir dir;
    const std::string out = dir / "wave.png";
    // The size is width by height, as the PNG checks below confirm, and the time is echoed with
    // three decimals.
    const Outcome ok = RunCitadel("avatar render " + kKnight + " --clip wave --time 0.9 --size 120x160 -o " + out);
    ASSERT_EQ(ok.exitCode, 0) << ok.output;
    EXPECT_NE(ok.output.find("wave at 0.900 s"), std::string::npos) << ok.output;
    EXPECT_NE(ok.output.find("11 bones, 120x160"), std::string::npos) << ok.output;
    // libpng requires the version to be set and the rest zeroed before the read begins. Beginning
    // the read takes in the header, which is enough for the size. As the read is never finished,
    // png_image_free has to release what it holds.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, out.c_str()));
    EXPECT_EQ(image.width, 120u);
    EXPECT_EQ(image.height, 160u);
    png_image_free(&image);

    // Arguments that follow "avatar render", with a part of the message expected. A size of 0x10
    // has the right form but no width, and is refused like a malformed one.
    struct Case {
        std::string arguments, error;
    } cases[] = {
        {kKnight + " --clip swim -o " + out, "no clip named swim"},
        {kKnight + " --size 0x10 -o " + out, "--size must be WxH"},
        {kKnight, "--out is required"},
        {(dir / "missing.glb") + " -o " + out, "cannot read"},
        {kKnight + " -o " + (dir / "no/such/folder/x.png"), "cannot write"},
    };
    for (const Case& c : cases) {
        const Outcome bad = RunCitadel("avatar render " + c.arguments);
        EXPECT_EQ(bad.exitCode, 2) << c.arguments;
        EXPECT_NE(bad.output.find(c.error), std::string::npos) << c.arguments << ": " << bad.output;
    }
}
