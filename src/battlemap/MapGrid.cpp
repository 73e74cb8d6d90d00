/*
 * Builds the battle map's cells from packed terrain bytes and answers questions about them: which
 * cell holds a point, where the nearest open cell lies, which way a blocked mover can turn and
 * whether a straight line is obstructed. Cells are kept as node pointers, null where the terrain
 * has none, and again as a packed copy read by isBalkPath and the A* search. Node changes reach
 * the copy through a shared log that searchCells works off, so searchCells has to run before the
 * copy is read. Methods taking a Vector3 use world z as grid x and world x as grid y.
 */
#include "battlemap/MapGrid.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "battlemap/MapBytes.h"
#include "battlemap/MapTerrain.h"
#include "diagnostics/Logger.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/Physics.h"
#include "platform/engine/ScriptError.h"

namespace GameFramework {

using citadel::ScriptError;
using citadel::engine::FloatToInt32;
using citadel::engine::MathUtil;
using citadel::engine::Vector2;
using citadel::engine::Vector3;

namespace {

// Lookups return references, so a missing cell needs an empty pointer that outlives the call.
const std::shared_ptr<GridNode> kNoNode;

// Single-precision trigonometry of an angle in degrees.
float SinDeg(float degrees) { return static_cast<float>(std::sin(static_cast<double>(degrees * MathUtil::DegToRad))); }
float CosDeg(float degrees) { return static_cast<float>(std::cos(static_cast<double>(degrees * MathUtil::DegToRad))); }
float SinRad(float radians) { return static_cast<float>(std::sin(static_cast<double>(radians))); }
float CosRad(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }
float TanRad(float radians) { return static_cast<float>(std::tan(static_cast<double>(radians))); }

// One allocation holds the nodes of a whole grid. Each node's shared_ptr shares ownership of the
// block, so a script that keeps a single node keeps the block alive.
struct NodeBlock {
    std::vector<GridNode> nodes;
};

// Counts the set bits that belong to real cells, so the node block can be reserved exactly. With
// 10 cells and two bytes, the first byte is counted whole and the second is masked to its low two
// bits.
std::size_t CountBitmapCells(std::string_view bitmap, std::int64_t cells) {
    std::size_t count = 0;
    const auto fullBytes = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(bitmap.size()), cells / 8));
    for (std::size_t i = 0; i < fullBytes; ++i) count += static_cast<std::size_t>(std::popcount(static_cast<unsigned char>(bitmap[i])));
    if (fullBytes < bitmap.size() && cells % 8 != 0 && static_cast<std::int64_t>(fullBytes) == cells / 8) {
        const unsigned bits = static_cast<unsigned char>(bitmap[fullBytes]) & ((1u << (cells % 8)) - 1u);
        count += static_cast<std::size_t>(std::popcount(bits));
    }
    return count;
}

}  // namespace

// Snaps to the nearest whole degree before truncating, because rounding noise from atan2 could
// otherwise lose a degree: 44.9999999999 gives 45, while 44.7 gives 44.
std::int32_t TruncatedDegrees(double degrees) {
    const double nearest = std::nearbyint(degrees);
    if (std::fabs(degrees - nearest) < 1e-9) return FloatToInt32(nearest);
    return FloatToInt32(degrees);
}

MapGrid::MapGrid(std::string_view data, std::optional<std::string_view> areaData) { InitTerrain(data, areaData); }

void MapGrid::InitTerrain(std::string_view data, std::optional<std::string_view> areaData) {
    // The header is four 32-bit integers: width, height and the two offsets. The bitmap follows
    // directly.
    if (data.size() < 16) throw ScriptError("terrain data is shorter than its 16-byte header");
    const std::int32_t width = ReadInt32LE(data, 0);
    const std::int32_t height = ReadInt32LE(data, 4);
    if (width < 0 || height < 0) throw ScriptError(fmt::format("terrain has negative size {}x{}", width, height));
    // The product is taken in 64 bits so that two large sides cannot overflow before the
    // comparison.
    if (width > MAX_SIDE || height > MAX_SIDE || std::int64_t{width} * height > MAX_CELLS)
        throw ScriptError(fmt::format("terrain size {}x{} exceeds the grid limit", width, height));
    // Offsets are stored in hundredths, so 250 means 2.5.
    const auto offsetX = static_cast<float>(ReadInt32LE(data, 8) / 100.0);
    const auto offsetY = static_cast<float>(ReadInt32LE(data, 12) / 100.0);

    const std::int64_t cells = std::int64_t{width} * height;
    const std::string_view bitmap = data.substr(16);
    auto changes = std::make_shared<detail::CellChanges>();
    changes->everything = true;  // the packed copy is built on first use
    // Past an eighth of the grid, and at least 1024 cells, one full rebuild replaces the list of
    // single updates. A grid of 16000 cells lists up to 2000.
    changes->limit = static_cast<std::size_t>(std::max<std::int64_t>(1024, cells / 8));

    auto block = std::make_shared<NodeBlock>();
    // The reservation has to cover every node added below. Growing the vector would move the nodes
    // and leave the pointers already handed out dangling.
    block->nodes.reserve(CountBitmapCells(bitmap, cells));
    std::vector<std::shared_ptr<GridNode>> nodes(static_cast<std::size_t>(cells));
    std::int32_t row = 0;
    std::int32_t col = 0;
    // A short bitmap leaves the remaining cells without nodes, and surplus bytes are ignored.
    const std::int64_t covered = std::min<std::int64_t>(cells, static_cast<std::int64_t>(bitmap.size()) * 8);
    for (std::int64_t n = 0; n < covered; ++n) {
        const auto byte = static_cast<unsigned char>(bitmap[static_cast<std::size_t>(n >> 3)]);
        // Bits are read from the lowest up, with row running fastest. At width 3, bit 4 is row 1,
        // col 1.
        if ((byte >> (n & 7)) & 1u) {
            block->nodes.emplace_back(row, col, Vector2(offsetX + static_cast<float>(row), offsetY + static_cast<float>(col)),
                                      changes);
            nodes[static_cast<std::size_t>(n)] = std::shared_ptr<GridNode>(block, &block->nodes.back());
        }
        if (++row == width) {
            row = 0;
            ++col;
        }
    }

    // Area ids run with col fastest, the opposite of the bitmap, and only existing walkable cells
    // take a value. Data under three bytes counts as absent and leaves the areas at 0.
    if (areaData && areaData->size() >= 3) {
        std::size_t cursor = 0;
        for (std::int64_t r = 0; r < width; ++r) {
            for (std::int64_t c = 0; c < height; ++c) {
                const auto& node = nodes[static_cast<std::size_t>(c * width + r)];
                if (!node || !node->walkable()) continue;
                if (cursor + 2 > areaData->size())
                    throw ScriptError("area-id data holds fewer values than the terrain has walkable cells");
                node->set_areaid(ReadInt16LE(*areaData, cursor));
                cursor += 2;
            }
        }
    }

    // Members are replaced only after the checks that can throw, so rejected data leaves the
    // previous grid intact.
    _gridWidth = width;
    _gridHeight = height;
    _offsetX = offsetX;
    _offsetY = offsetY;
    _data = std::move(nodes);
    _changes = std::move(changes);
    // An empty copy makes the next searchCells call rebuild it.
    _search = SearchCells{};
}

std::int32_t MapGrid::toRow(float x) const {
    // Rounding down rather than towards zero keeps points just before the first row at -1, outside
    // the grid, instead of pulling them into row 0.
    const float v = x - _offsetX + GRID_SIZE_HALF;
    return FloatToInt32(std::floor(static_cast<double>(v)));
}

std::int32_t MapGrid::toCol(float y) const {
    const float v = y - _offsetY + GRID_SIZE_HALF;
    return FloatToInt32(std::floor(static_cast<double>(v)));
}

float MapGrid::toX(std::int32_t row) const { return static_cast<float>(row) - GRID_SIZE_HALF + _offsetX; }
float MapGrid::toY(std::int32_t col) const { return static_cast<float>(col) - GRID_SIZE_HALF + _offsetY; }

const std::shared_ptr<GridNode>& MapGrid::getNode(float x, float y) const { return getNodeBy(toRow(x), toCol(y)); }

// The result refers to the grid's own slot. CreateNode on that cell changes what it points to, and
// InitTerrain frees the slot, so callers that keep a node should copy the pointer.
const std::shared_ptr<GridNode>& MapGrid::getNodeBy(std::int64_t row, std::int64_t col) const {
    if (!_Inside(row, col)) return kNoNode;
    return _data[static_cast<std::size_t>(_Index(row, col))];
}

const std::shared_ptr<GridNode>& MapGrid::getAbleNode(std::int64_t row, std::int64_t col) const {
    const auto& node = getNodeBy(row, col);
    return node && node->walkable() ? node : kNoNode;
}

// Replaces any node already in the cell with a walkable one of area 0. Holders of the old node
// keep it, but the grid no longer consults it.
std::shared_ptr<GridNode> MapGrid::CreateNode(std::int64_t row, std::int64_t col) {
    if (!_Inside(row, col)) return nullptr;
    const auto r = static_cast<std::int32_t>(row);
    const auto c = static_cast<std::int32_t>(col);
    auto node = std::make_shared<GridNode>(
        r, c, Vector2(_offsetX + static_cast<float>(r) - GRID_SIZE_HALF, _offsetY + static_cast<float>(c) - GRID_SIZE_HALF),
        _changes);
    _data[static_cast<std::size_t>(_Index(row, col))] = node;
    // Constructing a node logs nothing, so the change is noted by hand.
    _changes->Note(r, c);
    return node;
}

std::shared_ptr<GridNode> MapGrid::getAbleNodeBy(float x, float y, bool& hasAmend) const {
    const auto& node = getNode(x, y);
    if (node && node->walkable()) {
        hasAmend = false;
        return node;
    }
    // Set even when no substitute is found, so callers have to test the pointer as well. The flag
    // describes the latest call: AStar::FindPath asks for the start first, so what it then reads
    // concerns the target.
    hasAmend = true;
    return AmendNode(toRow(x), toCol(y));
}

// Searches outwards along eight rays, the four straight ones before the diagonals at each
// distance. A cell off the rays, such as (row + 1, col + 2), is not considered.
std::shared_ptr<GridNode> MapGrid::AmendNode(std::int64_t row, std::int64_t col) const {
    const std::int64_t reach = std::int64_t{_gridWidth} + _gridHeight;
    if (reach < 2) return nullptr;
    for (std::int64_t k = 1; k <= reach - 1; ++k) {
        const std::int64_t probes[8][2] = {{row, col - k},     {row, col + k},     {row - k, col},
                                           {row + k, col},     {row - k, col - k}, {row - k, col + k},
                                           {row + k, col - k}, {row + k, col + k}};
        for (const auto& p : probes)
            if (const auto& node = getAbleNode(p[0], p[1])) return node;
    }
    return nullptr;
}

// Scans whole square rings at distances 2 to 15 and returns the first open cell in scan order. The
// cell itself and its direct neighbours are not tried.
std::shared_ptr<GridNode> MapGrid::GetWalkPointNearestNode(std::int64_t row, std::int64_t col) const {
    for (std::int64_t i = 2; i <= 15; ++i) {
        for (std::int64_t c = col - i; c <= col + i; ++c) {
            if (const auto& node = getAbleNode(row - i, c)) return node;
            if (const auto& node = getAbleNode(row + i, c)) return node;
        }
        for (std::int64_t r = row - i; r <= row + i; ++r) {
            if (const auto& node = getAbleNode(r, col - i)) return node;
            if (const auto& node = getAbleNode(r, col + i)) return node;
        }
    }
    return nullptr;
}

// Tests just the eight cells at exactly distance r; with r = 1 that is the full ring. Cells
// outside the grid count as blocked.
bool MapGrid::balkRound(std::int64_t row, std::int64_t col, std::int64_t r) const {
    return !_IsWalkable(row, col - r) || !_IsWalkable(row, col + r) || !_IsWalkable(row - r, col) ||
           !_IsWalkable(row + r, col) || !_IsWalkable(row - r, col - r) || !_IsWalkable(row - r, col + r) ||
           !_IsWalkable(row + r, col - r) || !_IsWalkable(row + r, col + r);
}

// An open cell passes if both neighbours along either axis are open. Otherwise each corner needs
// at least one open cell among its diagonal and the two cells beside it.
bool MapGrid::CanWalkRound(std::int64_t row, std::int64_t col) const {
    if (!_IsWalkable(row, col)) return false;
    if (_IsWalkable(row - 1, col) && _IsWalkable(row + 1, col)) return true;
    if (_IsWalkable(row, col + 1) && _IsWalkable(row, col - 1)) return true;
    const std::int64_t corners[4][2] = {{-1, -1}, {-1, +1}, {+1, +1}, {+1, -1}};
    for (const auto& k : corners) {
        const bool open = _IsWalkable(row + k[0], col + k[1]) || _IsWalkable(row + k[0], col) ||
                          _IsWalkable(row, col + k[1]);
        if (!open) return false;
    }
    return true;
}

bool MapGrid::IsWalkable(float x, float y) const {
    const auto& node = getNode(x, y);
    return node && node->walkable();
}

bool MapGrid::_IsWalkable(std::int64_t row, std::int64_t col) const {
    const auto& node = getNodeBy(row, col);
    return node && node->walkable();
}

// A blocked point reports the area of the substitute cell that getAbleNodeBy finds. 0 covers both
// no cell and a cell whose area was not set.
std::int32_t MapGrid::GetPointAreaId(float x, float y) const {
    bool hasAmend = false;
    const auto node = getAbleNodeBy(x, y, hasAmend);
    return node ? node->areaid() : 0;
}

bool MapGrid::CheckInTerrain(float x, float y) const {
    // The ray starts at height 100 and is 200 long, so it covers heights from 100 down to -100.
    return citadel::engine::Physics::RaycastDown(Vector3(x, 100.0f, y), 200.0f, MapTerrain::PhyLayer()).has_value();
}

// Steps along the heading, where angle 0 is world +z, and returns the point of the last open cell
// before the first blocked probe. If the first probe is blocked, the start comes back with height
// 0.
Vector3 MapGrid::GetWalkPoint(Vector3 spt, float angle, float dis) const {
    const float s = SinDeg(angle);
    const float c = CosDeg(angle);
    const GridNode* last = nullptr;
    auto probe = [&](float t) {
        const auto& node = getNode(spt.z + c * t, spt.x + s * t);
        if (!node || !node->walkable()) return false;
        last = node.get();
        return true;
    };
    bool open = true;
    // The walk leaves the grid long before t stops growing in single
    // precision, and a cell outside ends it.
    for (float t = SEARCH_UNIT; t <= dis && open; t += SEARCH_UNIT) open = probe(t);
    // Covers the remainder after the last whole step, and is the sole probe when dis is shorter
    // than one step.
    if (open) probe(dis);
    if (!last) return Vector3(spt.x, 0.0f, spt.z);
    return Vector3(last->point().y, 0.0f, last->point().x);
}

bool MapGrid::IsPathWalkable(Vector3 pt, float radian, float distance) const {
    const float c = CosRad(radian);
    const float s = SinRad(radian);
    const float tn = TanRad(radian);
    // A probe beyond the grid on the side it moves towards means every later
    // probe is beyond too; stopping there keeps the answer and bounds the walk.
    auto beyond = [](float v, float sign, std::int32_t extent) {
        // Comparisons with NaN are false, so without this test a NaN position would not end the
        // walk.
        if (std::isnan(v)) return true;
        return sign > 0 ? v >= static_cast<float>(extent) : v < 0.0f;
    };
    const float signC = c < 0 ? -1.0f : 1.0f;
    // The 0.99 gives a partial last unit its own probe: a projection of 2.5 makes the limit 3.49,
    // so d takes 1, 2 and 3. Below about 0.01 the pass is skipped.
    const float limitC = 0.99f + std::fabs(c) * distance;
    if (limitC > 1.0f) {
        for (float d = signC; std::fabs(d) < limitC; d += signC) {
            const float gx = pt.z + d;
            if (IsWalkable(gx, pt.x + tn * d)) return true;
            // The second test ends the loop once d is too large for a float to grow by one.
            if (beyond(gx - _offsetX + GRID_SIZE_HALF, signC, _gridWidth) || d + signC == d) break;
        }
    }
    const float signS = s < 0 ? -1.0f : 1.0f;
    const float limitS = 0.99f + std::fabs(s) * distance;
    if (limitS > 1.0f) {
        for (float d = signS; std::fabs(d) < limitS; d += signS) {
            const float gy = pt.x + d;
            if (IsWalkable(pt.z + d / tn, gy)) return true;
            if (beyond(gy - _offsetY + GRID_SIZE_HALF, signS, _gridHeight) || d + signS == d) break;
        }
    }
    return false;
}

// Corrects by one turn at most: 270 becomes -90, but 900 becomes 540 and stays out of range.
float MapGrid::_StandardAngle(float a) {
    if (a > 180.0f) return a - 360.0f;
    if (a < -180.0f) return a + 360.0f;
    return a;
}

MapGrid::Cell MapGrid::_CellByAngle(std::int64_t row, std::int64_t col, float angle) {
    const float a = _StandardAngle(angle);
    if (a < -135.0f) return {row - 1, col};
    if (a < -45.0f) return {row, col - 1};
    if (a < 45.0f) return {row + 1, col};
    if (a < 153.0f) return {row, col + 1};
    if (a <= 180.0f) return {row - 1, col};
    // Reached by angles above 540 and by NaN. Returning the same cell tells GetCanMoveAngel that
    // there is no direction to take.
    Logger::LogError(" angle 角度错误:{0}", angle);
    return {row, col};
}

Vector2 MapGrid::GetNodePosByAngelEx(std::int64_t row, std::int64_t col, float angle) const {
    const Cell next = _CellByAngle(row, col, angle);
    return Vector2(static_cast<float>(next.row), static_cast<float>(next.col));
}

// Degrees from one cell to another, 0 towards higher rows and 90 towards higher cols. The same
// cell gives 0.
std::int32_t MapGrid::GetNodeAngel(std::int64_t row, std::int64_t col, std::int64_t tRow, std::int64_t tCol) {
    return TruncatedDegrees(std::atan2(static_cast<double>(tCol - col), static_cast<double>(tRow - row)) * 180.0 /
                            3.14159265358979323846);
}

// Looks for a way diagonally past a straight neighbour. From (5, 5) towards (5, 6) it tries (4,
// 6), giving 135, then (6, 6), giving 45, and otherwise keeps 90.
std::int32_t MapGrid::_GetLeanAngel(std::int64_t row, std::int64_t col, std::int64_t tRow, std::int64_t tCol) const {
    if (tRow == row) {
        if (CanWalkRound(tRow - 1, tCol))
            tRow -= 1;
        else if (CanWalkRound(tRow + 1, tCol))
            tRow += 1;
    } else if (tCol == col) {
        if (CanWalkRound(tRow, tCol - 1))
            tCol -= 1;
        else if (CanWalkRound(tRow, tCol + 1))
            tCol += 1;
    }
    return GetNodeAngel(row, col, tRow, tCol);
}

std::int32_t MapGrid::GetCanMoveAngel(float x, float y, std::int32_t angle, float /*speed*/) const {
    const std::int64_t row = toRow(x);
    const std::int64_t col = toCol(y);
    const Cell next = _CellByAngle(row, col, static_cast<float>(angle));
    if (next.row == row && next.col == col) return angle;
    const std::int32_t base = GetNodeAngel(row, col, next.row, next.col);
    // The neighbour shares a row or col with the current cell, so base is 0, 90, 180 or -90. A
    // heading of 30 with room ahead therefore returns 0.
    if (CanWalkRound(next.row, next.col)) return base;
    if (_IsWalkable(next.row, next.col)) {
        const std::int32_t lean = _GetLeanAngel(row, col, next.row, next.col);
        if (lean != base && std::fabs(_StandardAngle(static_cast<float>(angle)) - static_cast<float>(lean)) < 90.0f)
            return lean;
    }
    const std::int64_t diff = std::int64_t{angle} - base;
    if (diff > -10 && diff < 10) return angle;
    const std::int32_t turn = diff > 0 ? base + 90 : base - 90;
    const Cell side = _CellByAngle(row, col, static_cast<float>(turn));
    if (CanWalkRound(side.row, side.col)) return turn;
    return angle;
}

// Fans out from the heading in steps of 5 degrees, the smaller angle first: for 90 it tries 85,
// 95, 80, 100 and so on up to 60 away. The probe lies 2 units ahead and needs its cell and all
// eight neighbours open, while the returned move is speed units long. With no opening, pt comes
// back unchanged.
Vector3 MapGrid::GetOffsetEnable(Vector3 pt, std::int32_t angle, float speed) const {
    for (std::int64_t o = 5; o <= 60; o += 5) {
        for (const std::int64_t heading : {std::int64_t{angle} - o, std::int64_t{angle} + o}) {
            const auto h = static_cast<float>(heading);
            const float c = CosDeg(h);
            const float s = SinDeg(h);
            const auto& node = getNode(pt.z + 2.0f * c, pt.x + 2.0f * s);
            if (!node || !node->walkable() || balkRound(node->row(), node->col(), 1)) continue;
            const float y = MapTerrain::SampleTerrainPosition(Vector3(node->point().y, pt.y, node->point().x)).y;
            return Vector3(pt.x + s * speed, y, pt.z + c * speed);
        }
    }
    return pt;
}

// Reads the packed copy directly, so the caller has to run searchCells first. A cell beside a wall
// counts as blocked, as does one outside the grid; area -1 accepts any area.
bool MapGrid::_ProbeOpen(float x, float y, std::int32_t areaId) const {
    const std::int64_t row = toRow(x);
    const std::int64_t col = toCol(y);
    if (!_Inside(row, col)) return false;
    const auto i = static_cast<std::size_t>(_search.Index(row, col));
    if ((_search.flags[i] & (SearchCells::OPEN | SearchCells::WALL)) != SearchCells::OPEN) return false;
    return areaId == -1 || _search.area[i] == areaId;
}

bool MapGrid::isBalkPath(float sx, float sy, float tx, float ty, std::int32_t areaId) const {
    searchCells();
    const Vector2 start(sx, sy);
    const Vector2 target(tx, ty);
    float n = Vector2::Distance(start, target) * 2.0f;
    // Identical points count as unobstructed, and returning here avoids dividing by zero.
    if (n == 0.0f) return false;
    const Vector2 step = (target - start) / n;
    Vector2 probe = start;
    // Probes every half unit, starting half a unit in. A distance of 3 gives six probes, the last
    // on the target; 1.2 gives three, the last slightly beyond it.
    while (n > 0.0f) {
        probe += step;
        n -= 1.0f;
        if (!_ProbeOpen(probe.x, probe.y, areaId)) return true;
    }
    return false;
}

bool MapGrid::isBalkPath(const GridNode& sNode, const GridNode& tNode) const {
    return isBalkPath(sNode.point().x, sNode.point().y, tNode.point().x, tNode.point().y, -1);
}

void MapGrid::Destroy() {
    // Slots are emptied but kept, so lookups stay in bounds and return null.
    for (auto& node : _data) node.reset();
    _changes->everything = true;
    _changes->cells.clear();
}

std::int64_t MapGrid::nodeCount() const {
    std::int64_t count = 0;
    for (const auto& node : _data) count += node ? 1 : 0;
    return count;
}

// Takes an index into the bordered search layout, not into _data.
std::uint32_t MapGrid::pieceOf(std::int64_t cell) const {
    const SearchCells& cells = searchCells();
    return _pieces.PieceOf(cells.code, cells.stride, static_cast<std::size_t>(cell));
}

// Brings the packed copy up to date on demand, either wholly or from the logged cells, and empties
// the log.
const SearchCells& MapGrid::searchCells() const {
    if (_search.flags.empty() || _changes->everything) {
        _pieces.Invalidate();
        _RebuildSearchCells();
        _changes->everything = false;
        _changes->cells.clear();
        return _search;
    }
    if (_changes->cells.empty()) return _search;
    std::vector<detail::GridPieces::Change> changed;
    changed.reserve(_changes->cells.size());
    for (const std::uint64_t packed : _changes->cells) {
        const auto row = static_cast<std::int32_t>(packed & 0xffffffffu);
        const auto col = static_cast<std::int32_t>(packed >> 32);
        const auto cell = static_cast<std::size_t>(_search.Index(row, col));
        // The old code has to be saved before the refresh overwrites it, since the pieces are
        // updated from the difference.
        changed.push_back({cell, _search.code[cell]});
        _RefreshSearchCell(row, col);
    }
    // A second pass, because a wall bit depends on the open flags of the neighbours, and those
    // must all be current first. Each change can affect the 3 by 3 block around it.
    for (const std::uint64_t packed : _changes->cells) {
        const std::int64_t row = static_cast<std::int32_t>(packed & 0xffffffffu);
        const std::int64_t col = static_cast<std::int32_t>(packed >> 32);
        for (std::int64_t dc = -1; dc <= 1; ++dc)
            for (std::int64_t dr = -1; dr <= 1; ++dr)
                if (_Inside(row + dr, col + dc)) _RefreshWallBit(row + dr, col + dc);
    }
    _pieces.Update(_search.code, _search.stride, changed);
    _changes->cells.clear();
    return _search;
}

void MapGrid::_RefreshSearchCell(std::int64_t row, std::int64_t col) const {
    const auto i = static_cast<std::size_t>(_search.Index(row, col));
    const auto& node = _data[static_cast<std::size_t>(_Index(row, col))];
    const bool open = node && node->walkable();
    _search.flags[i] = static_cast<std::uint8_t>((_search.flags[i] & SearchCells::WALL) | (open ? SearchCells::OPEN : 0));
    _search.area[i] = node ? node->areaid() : 0;
    const std::uint32_t wall = (_search.flags[i] & SearchCells::WALL) ? 1u : 0u;
    // The region sits above the wall bit, and 0 marks a closed cell: region 3 beside a wall is 7.
    // AStar::_FillWord unpacks the same layout.
    _search.code[i] = open ? (_search.RegionOf(_search.area[i]) << 1) | wall : 0u;
}

void MapGrid::_RefreshWallBit(std::int64_t row, std::int64_t col) const {
    const auto i = _search.Index(row, col);
    bool wall = false;
    // Neighbours are read without a bounds check, relying on the border around the grid. Border
    // cells are not open, so cells on the edge count as beside a wall.
    for (const std::int64_t d : detail::NeighbourOffsets(_search.stride))
        wall = wall || !(_search.flags[static_cast<std::size_t>(i + d)] & SearchCells::OPEN);
    auto& f = _search.flags[static_cast<std::size_t>(i)];
    f = static_cast<std::uint8_t>((f & SearchCells::OPEN) | (wall ? SearchCells::WALL : 0));
    auto& code = _search.code[static_cast<std::size_t>(i)];
    if (code != 0) code = (code & ~1u) | (wall ? 1u : 0u);
}

void MapGrid::_RebuildSearchCells() const {
    // The extra two leave a one-cell border on each side: a 4 by 3 grid takes 6 * 5 = 30 entries.
    _search.stride = std::int64_t{_gridWidth} + 2;
    const auto size = static_cast<std::size_t>(_search.stride * (std::int64_t{_gridHeight} + 2));
    _search.flags.assign(size, 0);
    _search.area.assign(size, 0);
    _search.code.assign(size, 0);
    _search.regions.clear();
    for (std::int64_t col = 0; col < _gridHeight; ++col)
        for (std::int64_t row = 0; row < _gridWidth; ++row) _RefreshSearchCell(row, col);
    // Runs after the open flags are complete; in a single pass, neighbours not yet visited would
    // look closed.
    for (std::int64_t col = 0; col < _gridHeight; ++col)
        for (std::int64_t row = 0; row < _gridWidth; ++row) _RefreshWallBit(row, col);
}

}  // namespace GameFramework
