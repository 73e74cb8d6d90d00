/*
 * Turns a gate asset into groups of shared grid cells and switches each group's walkability
 * together. Parse yields plain records, Init swaps them in for the current set and binds each to
 * grid nodes, and ChangeObstacleState then acts on those nodes by gate id. A node listed by two
 * gates is one object, so the latest change to either gate decides its state.
 */
#include "battlemap/MapObstacle.h"

#include <fmt/format.h>

#include <set>

#include "battlemap/MapBytes.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/ScriptError.h"

namespace GameFramework {

using citadel::ScriptError;

void ObstacleInfo::Clear() {
    obstacles.clear();
    obstacles.shrink_to_fit();
}

void ObstacleInfo::_SetOpen(bool open) {
    isOpen = open;
    // num is a public field, so it is clamped to 0..obstacles.size(); after Clear the count is 0
    // even though num keeps its old value.
    const auto count = std::min<std::size_t>(obstacles.size(), static_cast<std::size_t>(std::max(num, 0)));
    for (std::size_t i = count; i-- > 0;)
        if (obstacles[i]) obstacles[i]->set_walkable(open);
}

std::string ObstacleInfo::ToString() const {
    return fmt::format("[ObstacleInfo:id={},num={},isOpen={}]", id, num, citadel::engine::BoolText(isOpen));
}

// Each record is an int32 id, an int32 cell count, then 8 bytes per cell (row, col), so a gate
// with 2 cells takes 24 bytes. Empty data yields no records.
std::vector<MapObstacle::Record> MapObstacle::Parse(std::string_view data, const MapGrid& grid) {
    std::vector<Record> records;
    std::set<std::int32_t> ids;
    std::size_t at = 0;
    while (at < data.size()) {
        if (data.size() - at < 8) throw ScriptError(fmt::format("obstacle data ends inside the record at byte {}", at));
        Record record;
        record.id = ReadInt32LE(data, at);
        const std::int32_t count = ReadInt32LE(data, at + 4);
        at += 8;
        if (count < 0) throw ScriptError(fmt::format("gate {} has a negative cell count {}", record.id, count));
        // Checked before the reserve below, so a huge count cannot trigger a huge allocation; the
        // 64-bit product cannot overflow.
        if (static_cast<std::uint64_t>(count) * 8 > data.size() - at)
            throw ScriptError(fmt::format("gate {} lists {} cells but the data ends first", record.id, count));
        if (!ids.insert(record.id).second) throw ScriptError(fmt::format("gate id {} is repeated", record.id));
        record.cells.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i, at += 8) {
            const std::int32_t row = ReadInt32LE(data, at);
            const std::int32_t col = ReadInt32LE(data, at + 4);
            if (row < 0 || col < 0 || row >= grid.gridWidth() || col >= grid.gridHeight())
                throw ScriptError(fmt::format("gate {} cell ({}, {}) lies outside the grid", record.id, row, col));
            record.cells.emplace_back(row, col);
        }
        records.push_back(std::move(record));
    }
    return records;
}

MapObstacle& MapObstacle::Init(MapGrid& grid, std::string_view data) {
    const auto records = Parse(data, grid);
    Clear();
    for (const Record& record : records) {
        auto info = std::make_shared<ObstacleInfo>();
        info->id = record.id;
        info->num = static_cast<std::int32_t>(record.cells.size());
        info->obstacles.reserve(record.cells.size());
        for (const auto& [row, col] : record.cells) {
            auto node = grid.getNodeBy(row, col);
            // Parse has already bounded row and col by this grid's size, so the cell to create
            // lies inside it.
            if (!node) node = grid.CreateNode(row, col);
            info->obstacles.push_back(std::move(node));
        }
        _infos.emplace(record.id, std::move(info));
        _order.push_back(record.id);
    }
    return *this;
}

void MapObstacle::ChangeObstacleState(std::int32_t id, bool open) {
    const auto found = _infos.find(id);
    if (found == _infos.end()) return;
    if (open)
        found->second->Open();
    else
        found->second->Close();
}

void MapObstacle::Clear() {
    // Emptying each gate first releases its nodes even if a caller still holds the ObstacleInfo
    // pointer.
    for (auto& [id, info] : _infos) info->Clear();
    _infos.clear();
    _order.clear();
}

std::string MapObstacle::ToString() const {
    std::string text;
    for (const std::int32_t id : _order) text += _infos.at(id)->ToString() + ",";
    return text;
}

}  // namespace GameFramework
