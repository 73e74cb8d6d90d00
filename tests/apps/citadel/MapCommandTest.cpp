// "citadel map render" and "citadel map route" on the demo's battle map and
// on a small drawn map, through the real executable; the picture's pixels
// through the renderer itself.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "MapPicture.h"
#include "RunCitadel.h"
#include "battlemap/MapTerrain.h"
#include "platform/bundle/RespakBuilder.h"
#include "support/TempDir.h"

namespace {

using citadel::engine::Vector3;
using GameFramework::MapTerrain;

using citadel::testing::Outcome;
using citadel::testing::RunCitadel;

// A base path, not just a file: the map's other layers lie beside it under the same name with a
// suffix such as "_obstacle".
const std::string kDemoMap = std::string(CITADEL_SOURCE_DIR) + "/content/demo/Terrains/Terrains/demo_battle";

// A size of 0 by 0 stands for a picture that could not be read.
struct Png {
    png_uint_32 width = 0, height = 0;
};

// The version field must be set before the call, or libpng refuses the struct. Only the header is
// read; as the pixels are never fetched, png_image_free has to release what the read began.
Png ReadPngHeader(const std::string& path) {
    Png result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
        result.width = image.width;
        result.height = image.height;
        png_image_free(&image);
    }
    return result;
}

// Gate 2 is closed but a route is still expected, since the other bridge stays open. At 5 pixels a
// cell, the map's 64 by 48 cells make a picture of 320 by 240.
TEST(MapCommand, RenderWritesAPictureOfTheDemoMapWithARoute) {
    citadel::testing::TempDir dir;
    const std::string out = dir / "demo.png";
    const Outcome run = RunCitadel("map render '" + kDemoMap + "' --scale 5 --closed 2 --route 3,3:15,40 -o '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Route points are printed as x,y,z with a height of 0, so this fragment appears as soon as
    // there is any point at all.
    EXPECT_NE(run.output.find(",0,"), std::string::npos) << "the route text is printed: " << run.output;
    const Png png = ReadPngHeader(out);
    EXPECT_EQ(png.width, 64u * 5);   // columns along world x
    EXPECT_EQ(png.height, 48u * 5);  // rows along world z
}

TEST(MapCommand, RoutePrintsTheTextScriptsReceive) {
    // The keep's yard is another area: no route, the empty text.
    const Outcome yard = RunCitadel("map route '" + kDemoMap + "' --from 3,3 --to 50,40");
    ASSERT_EQ(yard.exitCode, 0) << yard.output;
    // No route is an answer and not an error: exit code 0 and an empty line.
    EXPECT_EQ(yard.output, "\n");
    const Outcome open = RunCitadel("map route '" + kDemoMap + "' --from 3,3 --to 15,40");
    ASSERT_EQ(open.exitCode, 0) << open.output;
    // Coordinates are printed in hundredths, so the goal 15,40 ends the text as 1500,0,4000. Only
    // the end is compared, which leaves the path between free to change.
    EXPECT_TRUE(open.output.ends_with("1500,0,4000\n")) << open.output;
    const Outcome closed = RunCitadel("map route '" + kDemoMap + "' --from 3,3 --to 15,40 --closed 1 --closed 2");
    ASSERT_EQ(closed.exitCode, 0) << closed.output;
    EXPECT_EQ(closed.output, "\n") << "both bridges closed: no way across";
}

TEST(MapCommand, MapsComeOutOfATerrainsBundle) {
    citadel::testing::TempDir dir;
    citadel::bundle::RespakBuilder terrains("terrains/terrains");
    // The empty suffix is the terrain itself. All four layers go into the bundle under the plain
    // map name, without the folder.
    for (const char* suffix : {"", "_areaid", "_obstacle", "_safety"}) {
        std::FILE* f = std::fopen((kDemoMap + suffix).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string bytes;
        // c is an int so that a byte of 0xff stays distinct from EOF.
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<char>(c));
        std::fclose(f);
        terrains.Add(std::string("demo_battle") + suffix, "bytes", bytes);
    }
    const std::string bundle = dir.Write("terrains.respak", terrains.Build());
    const Outcome open = RunCitadel("map route demo_battle --bundle '" + bundle + "' --from 3,3 --to 15,40");
    ASSERT_EQ(open.exitCode, 0) << open.output;
    EXPECT_TRUE(open.output.ends_with("1500,0,4000\n")) << open.output;
    const Outcome closed =
        RunCitadel("map route demo_battle --bundle '" + bundle + "' --from 3,3 --to 15,40 --closed 1 --closed 2");
    // This also shows that the gates were read from the bundle: without them, closing 1 and 2
    // would have no effect, as in the next case.
    EXPECT_EQ(closed.output, "\n");
    // Another scene's gates: none, so the bridges stay open.
    const Outcome other =
        RunCitadel("map route demo_battle --bundle '" + bundle + "' --scene other --from 3,3 --to 15,40 --closed 1 --closed 2");
    EXPECT_TRUE(other.output.ends_with("1500,0,4000\n")) << other.output;
    // A missing bundle or map gives 2, unlike a missing route, which gives 0.
    EXPECT_EQ(RunCitadel("map route demo_battle --bundle '" + (dir / "none.respak") + "' --from 1,1 --to 2,2").exitCode, 2);
    EXPECT_EQ(RunCitadel("map route absent --bundle '" + bundle + "' --from 1,1 --to 2,2").exitCode, 2);
}

TEST(MapCommand, BadInputIsReportedWithExitCodeTwo) {
    citadel::testing::TempDir dir;
    EXPECT_EQ(RunCitadel("map route '" + (dir / "nothing") + "' --from 1,1 --to 2,2").exitCode, 2);
    // A few bytes at most, fewer than the four 32-bit integers that open the terrain built in the
    // last test.
    const std::string junk = dir.Write("junk", "\x05\x00\x00\x00");
    EXPECT_EQ(RunCitadel("map route '" + junk + "' --from 1,1 --to 2,2").exitCode, 2);
    // A point needs two numbers, and a route, in the next line, two points.
    EXPECT_EQ(RunCitadel("map route '" + kDemoMap + "' --from 1 --to 2,2").exitCode, 2);
    EXPECT_EQ(RunCitadel("map render '" + kDemoMap + "' --route 1,1 -o '" + (dir / "x.png") + "'").exitCode, 2);
}

TEST(MapCommand, NumbersOutOfRangeAreRefusedWithExitCodeTwo) {
    citadel::testing::TempDir dir;
    // Every render case names the same output file, so one check at the end covers them all.
    const std::string render = "map render '" + kDemoMap + "' -o '" + (dir / "x.png") + "' ";
    const std::pair<std::string, const char*> cases[] = {
        {render + "--route 1e9,1e9:3,3", "leaves the map"},
        {render + "--route 3,3:-1e30,4", "leaves the map"},
        {render + "--route 3,3:nan,4", "route"},
        {render + "--scale 0", "--scale must be 1 to 64"},
        {render + "--scale 65", "--scale must be 1 to 64"},
        {render + "--scale 99999999999999999999", "--scale"},
        {"map route '" + kDemoMap + "' --from 1e40,1 --to 2,2", "--from"},
    };
    // Each case pairs a command line with a piece of the message it must cause, so a refusal for
    // some other reason doesn't pass. Scales 0 and 65 lie just outside the limits, the long one
    // exceeds 64 bits, 1e40 is beyond a float, and nan compares false with any bound.
    for (const auto& [arguments, reason] : cases) {
        const Outcome run = RunCitadel(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(reason), std::string::npos) << arguments << "\n" << run.output;
    }
    // Refusal has to come before anything is written.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
}

// Calls the renderer in this process, on a map small enough to work out every pixel by hand.
TEST(MapPicture, CellsGatesZoneAndRouteHaveTheirColours) {
    citadel::testing::TempDir dir;
    // 3 rows by 4 columns; (0, 3) empty; gate 5 on (2, 0); zone point at world (1, 0, 0).
    std::string terrain;
    // Rows, then columns, as native 32-bit integers.
    for (const std::int32_t v : {3, 4, 0, 0}) terrain.append(reinterpret_cast<const char*>(&v), 4);
    terrain.push_back(static_cast<char>(0xff));
    // Bits run up each column in turn, so a cell's bit is column * 3 + row, here 3 * 3 + 0 = 9. In
    // 0x0d, bits 8, 10 and 11 are set, and the twelve cells end there.
    terrain.push_back(static_cast<char>(0x0d));  // bit 9 clear: column 3, row 0
    std::string gates;
    for (const std::int32_t v : {5, 1, 2, 0}) gates.append(reinterpret_cast<const char*>(&v), 4);
    std::string zone;
    for (const std::int32_t v : {0, 0, 0, 9, 1, 0, 2, 1}) zone.append(reinterpret_cast<const char*>(&v), 4);
    zone.push_back('\x01');
    const std::map<std::string, std::string> assets = {{"m", terrain}, {"s_obstacle", gates}, {"s_safety", zone}};
    // The lambda holds assets by reference, so the source must be cleared before this test
    // returns. Unknown names give nullopt.
    MapTerrain::SetTerrainsSource([&](const std::string& name) -> std::optional<std::string> {
        const auto found = assets.find(name);
        return found == assets.end() ? std::nullopt : std::optional(found->second);
    });
    MapTerrain& terrainMap = MapTerrain::GetInstance();
    terrainMap.InitTerrain("m");
    terrainMap.InitObstacle("s");
    terrainMap.InitSafetyArea("s");
    // False closes the gate, which the pixels of row 2, column 0 show below.
    terrainMap.ChangeObstacleState(5, false);
    const citadel::app::MapImage image = citadel::app::RenderMap(
        terrainMap, {{Vector3(0, 0, 1), citadel::app::RoutePoints("300,0,100")}}, 8);
    MapTerrain::SetTerrainsSource(nullptr);
    // The map is a single shared instance, so it is emptied for whoever uses it next in this
    // process.
    terrainMap.Reset();

    // 4 columns and 3 rows at 8 pixels a cell. Pixel rows count down from the top: y = 20 lies in
    // map row (23 - 20) / 8 = 0, and x = 28 in column 3.
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 24);
    // Row 0 is the bottom band of pixels, column 3 the right one.
    EXPECT_EQ(image.Pixel(28, 20), 0x1c1c20u);      // empty cell
    // Two pixels above the route line, which crosses the same row at y = 12.
    EXPECT_EQ(image.Pixel(20, 10), 0xcdcdc8u);      // walkable area 0, row 1 column 2
    EXPECT_EQ(image.Pixel(0, 0), 0xe62828u);        // closed gate frame on row 2, column 0
    EXPECT_EQ(image.Pixel(4, 4), 0x6e1818u);        // the gate's cell itself is blocked
    EXPECT_EQ(image.Pixel(12, 24 - 4), 0xd21ed2u);  // zone point at world (1, 0, 0)
    // Whole world coordinates are cell centres: x = 1.5 * 8 + 4 = 16 and y = 24 - (1 * 8 + 4) =
    // 12. The route runs from (0, 1) to (3, 1), so this point is on it.
    EXPECT_EQ(image.Pixel(16, 12), 0xffdc00u);      // the route line at world (1.5, 1)
    EXPECT_TRUE(citadel::app::WritePng(image, dir / "small.png"));
    EXPECT_EQ(ReadPngHeader(dir / "small.png").width, 32u);
    // A folder that doesn't exist is reported by the return value.
    EXPECT_FALSE(citadel::app::WritePng(image, dir / "missing/dir/x.png"));
}

}  // namespace
