// "citadel map render" and "citadel map route": a battle map loaded the way
// scripts load it (MapTerrain), as a PNG picture or as the route text
// scripts receive. The map comes from raw files, whose companions follow
// the asset names ("<map>_areaid", "<map>_obstacle" and "<map>_safety"
// beside the terrain file, or given explicitly), or with --bundle from a
// terrains bundle (".respak"), where the terrain is an asset name and the
// gates and zone are the assets of --scene (the terrain's name by default).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "MapPicture.h"
#include "battlemap/MapTerrain.h"
#include "platform/bundle/AssetBundle.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/ScriptError.h"
#include "util/file/FileTool.h"

namespace citadel::app {
namespace {

using engine::Vector3;
using GameFramework::MapTerrain;

// Holds the command-line values of one subcommand. An empty optional means the option was not
// given, which is how Companion, LoadMap and Render know to fall back on their defaults.
struct MapOptions {
    std::string terrain;
    std::optional<std::string> areas;
    std::optional<std::string> obstacle;
    std::optional<std::string> safety;
    std::vector<std::string> closed;
    std::vector<std::string> routes;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::string out;
    std::optional<std::int64_t> scale;
    std::optional<std::string> bundle;
    std::optional<std::string> scene;
};

// Stands in for the asset name when the map comes from raw files: LoadMap asks for this name and
// the source set by UseFiles maps it, with its suffixes, back to the real paths.
constexpr const char* kMapName = "map";

// Returns the command's failure status, so callers can print the reason and leave in one
// statement.
int Fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "citadel map %s: %s\n", command, message.c_str());
    return 2;
}

std::optional<std::string> ReadFile(const std::string& path) {
    const auto bytes = Core::FileTool::ReadBytesFromFile(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// The explicit file, else the companion beside the terrain when it exists.
std::optional<std::string> Companion(const std::optional<std::string>& given, const std::string& terrain,
                                     const char* suffix) {
    // An explicit path is passed on without an existence check, so that a wrong one is not
    // silently replaced by the companion file.
    if (given) return given;
    const std::string beside = terrain + suffix;
    return std::filesystem::exists(beside) ? std::optional(beside) : std::nullopt;
}

// "x,z" in world units.
std::optional<Vector3> ParsePoint(const std::string& text) {
    // "12.5,-3" gives x 12.5 and z -3, with y set to 0. A missing comma or a half that does not
    // parse gives no point.
    const auto comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto x = engine::ParseFloat(std::string_view(text).substr(0, comma));
    const auto z = engine::ParseFloat(std::string_view(text).substr(comma + 1));
    if (!x || !z) return std::nullopt;
    return Vector3(*x, 0.0f, *z);
}

// Points MapTerrain at the files of `o`; the error text on failure.
std::optional<std::string> UseFiles(const MapOptions& o) {
    const auto areas = Companion(o.areas, o.terrain, MapTerrain::AREAID_FLG.c_str());
    const auto obstacle = Companion(o.obstacle, o.terrain, MapTerrain::OBSTACLE_FLG.c_str());
    const auto safety = Companion(o.safety, o.terrain, MapTerrain::SAFETYAREA_FLG.c_str());
    if (!std::filesystem::exists(o.terrain)) return "no terrain file " + o.terrain;
    // The source is called later, from the Init calls in LoadMap, so it captures the options and
    // resolved paths by value. A companion that was not found answers nullopt, just like an
    // unknown name.
    MapTerrain::SetTerrainsSource([=](const std::string& name) -> std::optional<std::string> {
        const std::string base = kMapName;
        if (name == base) return ReadFile(o.terrain);
        if (name == base + MapTerrain::AREAID_FLG && areas) return ReadFile(*areas);
        if (name == base + MapTerrain::OBSTACLE_FLG && obstacle) return ReadFile(*obstacle);
        if (name == base + MapTerrain::SAFETYAREA_FLG && safety) return ReadFile(*safety);
        return std::nullopt;
    });
    return std::nullopt;
}

// Points MapTerrain at the assets of the bundle file; the error text on failure.
std::optional<std::string> UseBundle(const MapOptions& o) {
    std::string error;
    const bundle::AssetBundlePtr terrains = bundle::AssetBundle::LoadFromFile(*o.bundle, &error);
    if (!terrains) return "cannot open bundle " + *o.bundle + ": " + error;
    // The captured handle keeps the bundle available to the source after this function returns.
    // Assets that are absent or not text are both reported as nullopt.
    MapTerrain::SetTerrainsSource([terrains](const std::string& name) -> std::optional<std::string> {
        const auto asset = terrains->LoadAsset(name);
        if (!asset || !MapTerrain::IsTextAsset(*asset)) return std::nullopt;
        return asset->bytes();
    });
    return std::nullopt;
}

// Loads the map into the process's MapTerrain; the error text on failure.
std::optional<std::string> LoadMap(const MapOptions& o) {
    // The source must be set before the Init calls below, which load by name through it.
    if (const auto error = o.bundle ? UseBundle(o) : UseFiles(o)) return error;
    const std::string terrainName = o.bundle ? o.terrain : kMapName;
    // Gates and safety zone can belong to a different scene than the terrain, hence the separate
    // name; raw files use one name for all three.
    const std::string sceneName = o.bundle ? o.scene.value_or(o.terrain) : kMapName;
    MapTerrain& terrain = MapTerrain::GetInstance();
    // Script errors become plain text here, so Render and Route handle each load failure the same
    // way.
    try {
        terrain.InitTerrain(terrainName);
        terrain.InitObstacle(sceneName);
        terrain.InitSafetyArea(sceneName);
    } catch (const citadel::ScriptError& e) {
        return std::string(e.what());
    }
    // Gates are closed only after InitObstacle has loaded them, and before the caller looks for a
    // path, so that routes and picture both reflect the closed state.
    for (const std::string& id : o.closed) {
        const auto gate = engine::ParseInt32(id);
        if (!gate) return "bad gate id " + id;
        terrain.ChangeObstacleState(*gate, false);
    }
    return std::nullopt;
}

int Render(const MapOptions& o) {
    // Checked on the 64-bit value before the map is loaded, so the later cast to int cannot change
    // an out-of-range number into an accepted one.
    if (o.scale && (*o.scale < kMinMapScale || *o.scale > kMaxMapScale))
        return Fail("render", "--scale must be " + std::to_string(kMinMapScale) + " to " + std::to_string(kMaxMapScale));
    if (const auto error = LoadMap(o)) return Fail("render", *error);
    MapTerrain& terrain = MapTerrain::GetInstance();
    std::vector<DrawnRoute> drawn;
    // Routes are handled one at a time: if the third is malformed, the first two have already been
    // printed, but no picture is written.
    for (const std::string& route : o.routes) {
        const auto colon = route.find(':');
        // For "1,2:3,4" the colon is at 3, giving "1,2" and "3,4". Without a colon the first
        // substr takes the whole text and the target stays empty, which the next check rejects.
        const auto from = ParsePoint(route.substr(0, colon));
        const auto to = colon == std::string::npos ? std::nullopt : ParsePoint(route.substr(colon + 1));
        if (!from || !to) return Fail("render", "a route is \"x,z:x,z\", not " + route);
        // Both ends are tested before the path search, so a route that starts or ends outside the
        // grid is refused instead of drawn.
        if (!IsOnMap(*terrain.grid(), *from) || !IsOnMap(*terrain.grid(), *to))
            return Fail("render", "route " + route + " leaves the map");
        const std::string text = terrain.FindPath(*from, *to);
        std::printf("%s\n", text.c_str());
        // The printed text holds the path points, which RoutePoints turns back into coordinates;
        // the start is stored separately for drawing the first segment.
        drawn.push_back({*from, RoutePoints(text)});
    }
    const MapImage image = RenderMap(terrain, drawn, static_cast<int>(o.scale.value_or(4)));
    if (!WritePng(image, o.out)) return Fail("render", "cannot write " + o.out);
    return 0;
}

int Route(const MapOptions& o) {
    // The points are parsed before the map is loaded, so a typing mistake is reported without
    // reading any file.
    const auto from = o.from ? ParsePoint(*o.from) : std::nullopt;
    const auto to = o.to ? ParsePoint(*o.to) : std::nullopt;
    if (!from || !to) return Fail("route", "--from and --to take \"x,z\" in world units");
    if (const auto error = LoadMap(o)) return Fail("route", *error);
    std::printf("%s\n", MapTerrain::GetInstance().FindPath(*from, *to).c_str());
    return 0;
}

// Registers the arguments both subcommands share, bound to the fields of the given options object.
// Only the terrain is passed as required.
void Common(Command& c, MapOptions& o) {
    c.Positional("terrain", o.terrain,
                 "Terrain file (companions \"<file>_areaid\", \"_obstacle\", \"_safety\"), or asset name with --bundle",
                 true);
    c.Option("--bundle", o.bundle, "Terrains bundle (.respak) holding the map assets");
    c.Option("--scene", o.scene, "With --bundle: the map scene whose gates and zone to load");
    c.Option("--areas", o.areas, "Area-id file");
    c.Option("--obstacle", o.obstacle, "Gate file");
    c.Option("--safety", o.safety, "Safety-zone file");
    c.Option("--closed", o.closed, "Gate id to close (repeatable)");
}

void RegisterMapCommand(Command& root) {
    auto& map = root.Subcommand("map", "Battle-map pictures and routes");
    // Each subcommand has its own options object. The action captures the shared pointer, so the
    // bound fields outlive this function and are still there when the action runs.
    auto render = std::make_shared<MapOptions>();
    auto& renderCommand = map.Subcommand("render", "Writes a PNG of the map, with optional routes");
    Common(renderCommand, *render);
    renderCommand.Option("--route", render->routes, "Route \"x,z:x,z\" in world units to draw (repeatable)");
    renderCommand.Option("--scale", render->scale, "Pixels per cell (default 4)");
    renderCommand.Option("-o,--out", render->out, "PNG file to write");
    // The output path is checked here, before Render does any loading.
    renderCommand.Action([render] { return render->out.empty() ? Fail("render", "--out is required") : Render(*render); });

    auto route = std::make_shared<MapOptions>();
    auto& routeCommand = map.Subcommand("route", "Prints the route text from one world point to another");
    Common(routeCommand, *route);
    routeCommand.Option("--from", route->from, "Start \"x,z\" in world units");
    routeCommand.Option("--to", route->to, "Target \"x,z\" in world units");
    routeCommand.Action([route] { return Route(*route); });
}

// Constructing this constant during static initialization hands over RegisterMapCommand; nothing
// else in this file calls it.
const CommandRegistration kRegistration{RegisterMapCommand};

}  // namespace
}  // namespace citadel::app
