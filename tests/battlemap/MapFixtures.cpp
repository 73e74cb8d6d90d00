/*
 * Encodes grids, gates and safety zones as little-endian byte strings, and makes whole grids from
 * a picture or a seeded generator. Both makers fill a walkable vector indexed by col * width +
 * row, pass it to TerrainBytes for the header and bitmap, and append an int16 area id for a
 * walkable cell with rows in the outer loop. Bitmap and ids thus run in different orders, and
 * swapping the loops would give cells the wrong area.
 */
#include "battlemap/MapFixtures.h"

#include <algorithm>

namespace GameFramework::testing {

void PutInt32(std::string& out, std::int32_t value) {
    // The shifts work on the unsigned value, lowest byte first: 258 gives 02 01 00 00 and -2 gives
    // FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((u >> shift) & 0xffu));
}

void PutInt16(std::string& out, std::int16_t value) {
    const auto u = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<char>(u & 0xffu));
    out.push_back(static_cast<char>((u >> 8) & 0xffu));
}

std::string TerrainBytes(std::int32_t width, std::int32_t height, std::int32_t offsetX100, std::int32_t offsetY100,
                         const std::vector<bool>& walkable) {
    std::string out;
    PutInt32(out, width);
    PutInt32(out, height);
    PutInt32(out, offsetX100);
    PutInt32(out, offsetY100);
    // Rounds up to whole bytes, so 12 cells take 2. Cell n is bit n % 8 of byte n / 8: cell 10 is
    // bit 2 of byte 1.
    std::string bitmap((walkable.size() + 7) / 8, '\0');
    for (std::size_t n = 0; n < walkable.size(); ++n)
        if (walkable[n]) bitmap[n / 8] = static_cast<char>(static_cast<unsigned char>(bitmap[n / 8]) | (1u << (n % 8)));
    return out + bitmap;
}

PictureMap MapFromPicture(const std::vector<std::string>& lines, std::int32_t offsetX100, std::int32_t offsetY100) {
    const auto width = static_cast<std::int32_t>(lines.size());
    // The first line sets the number of columns, so no later line may be shorter. An empty picture
    // gives a 0 x 0 grid.
    const auto height = static_cast<std::int32_t>(lines.empty() ? 0 : lines[0].size());
    std::vector<bool> walkable(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    PictureMap map;
    for (std::int32_t row = 0; row < width; ++row) {
        for (std::int32_t col = 0; col < height; ++col) {
            const char c = lines[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            if (c == '#') continue;
            walkable[static_cast<std::size_t>(col * width + row)] = true;
            PutInt16(map.areas, static_cast<std::int16_t>(c >= '0' && c <= '9' ? c - '0' : 0));
        }
    }
    map.terrain = TerrainBytes(width, height, offsetX100, offsetY100, walkable);
    return map;
}

// Gates follow each other with no total in front. A gate with two cells takes 8 + 16 = 24 bytes.
std::string ObstacleBytes(
    const std::vector<std::pair<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>>>& gates) {
    std::string out;
    for (const auto& [id, cells] : gates) {
        PutInt32(out, id);
        PutInt32(out, static_cast<std::int32_t>(cells.size()));
        for (const auto& [row, col] : cells) {
            PutInt32(out, row);
            PutInt32(out, col);
        }
    }
    return out;
}

// The header is eight int32 values, 32 bytes. The caller must supply flags that match the bounds,
// as nothing is checked here.
std::string SafetyBytes(std::int32_t cx, std::int32_t cy, std::int32_t cz, std::int32_t radius, std::int32_t minX,
                        std::int32_t minZ, std::int32_t maxX, std::int32_t maxZ, const std::string& flags) {
    std::string out;
    for (const std::int32_t v : {cx, cy, cz, radius, minX, minZ, maxX, maxZ}) PutInt32(out, v);
    return out + flags;
}

// Needs sides of at least 1 for the distributions and a density of at most 1, since a goal above
// the cell count would never be reached.
RandomMap MakeRandomMap(std::int32_t width, std::int32_t height, double density, int areas, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<bool> blocked(cells);
    std::size_t count = 0;
    // Clips shapes at the border and counts a cell only when it is first blocked, so overlaps do
    // not bring the goal nearer. cell is a proxy into the bit vector, so assigning to it writes
    // the vector.
    auto block = [&](std::int32_t row, std::int32_t col) {
        if (row < 0 || col < 0 || row >= width || col >= height) return;
        auto cell = blocked[static_cast<std::size_t>(col * width + row)];
        if (!cell) ++count;
        cell = true;
    };
    const auto goal = static_cast<std::size_t>(density * static_cast<double>(cells));
    std::uniform_int_distribution<std::int32_t> rowOf(0, width - 1);
    std::uniform_int_distribution<std::int32_t> colOf(0, height - 1);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<std::int32_t> extent(1, std::max(2, std::min(width, height) / 12));
    // Rocks and buildings as rectangles, walls as thin runs, rubble as single cells.
    while (count < goal) {
        const std::int32_t row = rowOf(rng);
        const std::int32_t col = colOf(rng);
        const int k = kind(rng);
        // Kinds 0 to 3 are rectangles, 4 to 6 runs along the columns, 7 to 9 runs along the rows.
        // On a 100 x 60 grid extent is 1 to 5, so a run is 3 to 11 cells long.
        const std::int32_t w = k < 4 ? extent(rng) : (k < 7 ? 1 : 1 + extent(rng) * 2);
        const std::int32_t h = k < 4 ? extent(rng) : (k < 7 ? 1 + extent(rng) * 2 : 1);
        for (std::int32_t dr = 0; dr < w; ++dr)
            for (std::int32_t dc = 0; dc < h; ++dc) block(row + dr, col + dc);
    }
    RandomMap map;
    map.width = width;
    map.height = height;
    std::vector<bool> walkable(cells);
    for (std::size_t i = 0; i < cells; ++i) walkable[i] = !blocked[i];
    map.terrain = TerrainBytes(width, height, 0, 0, walkable);
    const int bands = std::max(1, areas);
    // With 10 columns and 2 bands, column 4 gives 1 + 8 / 10 = 1 and column 5 gives 1 + 10 / 10 =
    // 2. The product is taken in 64 bits so it cannot overflow.
    for (std::int32_t row = 0; row < width; ++row)
        for (std::int32_t col = 0; col < height; ++col)
            if (walkable[static_cast<std::size_t>(col * width + row)])
                PutInt16(map.areas, static_cast<std::int16_t>(1 + static_cast<std::int64_t>(col) * bands / height));
    return map;
}

}  // namespace GameFramework::testing
