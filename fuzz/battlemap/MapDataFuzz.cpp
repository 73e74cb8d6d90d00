// Arbitrary map data: the terrain, area-id, obstacle and safety parsers must
// refuse or accept without crashing, leave no partial state behind on a
// refusal, and on every grid they accept the production route search must
// give the transcription's route text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "battlemap/AStar.h"
#include "battlemap/MapBytes.h"
#include "battlemap/MapGrid.h"
#include "battlemap/MapObstacle.h"
#include "battlemap/MapSafetyArea.h"
#include "battlemap/ReferenceAStar.h"
#include "platform/engine/ScriptError.h"

namespace {

using GameFramework::MapGrid;

// Bounded so one input stays fast; larger headers are still validated.
constexpr std::int64_t kMaxFuzzCells = 1 << 14;

// Fewer than four bytes left at this offset give 0. Otherwise the remainder keeps the sign and the
// result lies between -39.99 and 39.99: 12345 becomes 3.45, -4001 becomes -0.01.
float CoordinateFrom(std::string_view bytes, std::size_t at) {
    if (bytes.size() < at + 4) return 0.0f;
    return static_cast<float>(GameFramework::ReadInt32LE(bytes, at) % 4000) / 100.0f;
}

// Both searches are built once and reused for each query, so state left over from one route would
// also show up as a difference in the next.
void Routes(const std::shared_ptr<MapGrid>& grid, std::string_view tail) {
    GameFramework::AStar production(grid);
    GameFramework::reference::ReferenceAStar transcription(grid);
    // Sixteen bytes make one query, at most eight are run, and an incomplete last one is dropped:
    // 40 bytes give two.
    for (std::size_t at = 0; at + 16 <= tail.size() && at < 16 * 8; at += 16) {
        const float sx = CoordinateFrom(tail, at), sy = CoordinateFrom(tail, at + 4);
        const float tx = CoordinateFrom(tail, at + 8), ty = CoordinateFrom(tail, at + 12);
        if (GameFramework::RouteText(production.FindPath(sx, sy, tx, ty)) !=
            GameFramework::RouteText(transcription.FindPath(sx, sy, tx, ty)))
            __builtin_trap();
    }
}

std::shared_ptr<MapGrid> Terrain(std::string_view terrain, std::string_view areas) {
    if (terrain.size() >= 16) {
        // Multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32 and slip under the
        // limit. 200 x 100 is over 16384 and is skipped; negative products and short headers go on
        // to MapGrid.
        const std::int64_t cells =
            std::int64_t{GameFramework::ReadInt32LE(terrain, 0)} * GameFramework::ReadInt32LE(terrain, 4);
        if (cells > kMaxFuzzCells) return nullptr;
    }
    try {
        // No area bytes means no area data at all, not an empty text to parse.
        return std::make_shared<MapGrid>(terrain, areas.empty() ? std::nullopt : std::optional(areas));
    } catch (const citadel::ScriptError&) {
        return nullptr;
    }
}

std::shared_ptr<MapGrid> SmallGrid() {
    std::string terrain(16, '\0');
    terrain[0] = 8;  // 8 x 8, half of the cells walkable
    terrain[4] = 8;
    // Eight bytes hold 64 cells, one bit each; 0x0f sets four per byte, hence the 32 nodes checked
    // after a refusal.
    terrain.append(8, '\x0f');
    return std::make_shared<MapGrid>(terrain, std::nullopt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    // The second byte counts four-byte units and is capped at the input's end: 10 asks for 40
    // bytes, but an input of 30 all goes to head and leaves tail empty.
    const std::size_t split = std::min<std::size_t>(input.size(), static_cast<std::size_t>(data[1]) * 4);
    const std::string_view head = input.substr(0, split);
    const std::string_view tail = input.substr(split);
    switch (data[0] % 3) {
    case 0:
        // The tail serves twice, as area ids and then as route coordinates.
        if (auto grid = Terrain(head, tail)) Routes(grid, tail);
        break;
    case 1: {
        auto grid = SmallGrid();
        GameFramework::MapObstacle gates;
        try {
            gates.Init(*grid, head);
            for (const auto& [id, info] : gates.infos()) gates.ChangeObstacleState(id, (id & 1) != 0);
        } catch (const citadel::ScriptError&) {
            // A refused Init must leave the grid's nodes and the gate list untouched. An error
            // thrown while changing states lands here too and traps, since the list then has
            // entries.
            if (grid->nodeCount() != 32 || !gates.infos().empty()) __builtin_trap();
        }
        // Runs after a refusal as well, on the grid as it was left.
        Routes(grid, tail);
        break;
    }
    default: {
        GameFramework::MapSafetyArea zone;
        try {
            // Takes head and tail together, so the point tested next comes from bytes the parser
            // has also read.
            zone.Init(input);
            zone.IsInSafetyArea(citadel::engine::Vector3(CoordinateFrom(tail, 0), 0.0f, CoordinateFrom(tail, 4)));
        } catch (const citadel::ScriptError&) {
            if (!zone.points().empty()) __builtin_trap();
        }
        break;
    }
    }
    return 0;
}
