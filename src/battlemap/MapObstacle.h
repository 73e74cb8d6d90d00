// Gates: named groups of cells that scripts open and close. A gate holds
// the grid's own cell objects, so the path finder and every walkability
// query see a change at once.
//
// Obstacle data is outside input. Init reads and validates the whole asset
// before it touches the grid: a truncated record, a negative or oversized
// cell count, a cell outside the grid or a repeated gate id throws
// citadel::ScriptError and leaves the grid and this set as they were.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battlemap/GridNode.h"
#include "battlemap/MapGrid.h"

namespace GameFramework {

class ObstacleInfo {
public:
    std::int32_t id = 0;
    std::int32_t num = 0;
    std::vector<std::shared_ptr<GridNode>> obstacles;
    bool isOpen = true;

    void Open() { _SetOpen(true); }
    void Close() { _SetOpen(false); }
    // Drops the cell references; the cells keep their walkability.
    void Clear();
    // "[ObstacleInfo:id=7,num=2,isOpen=True]"
    std::string ToString() const;

private:
    void _SetOpen(bool open);
};

class MapObstacle {
public:
    struct Record {
        std::int32_t id = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> cells;  // (row, col)
    };
    // The records of `data`, validated against `grid`; throws on a fault.
    static std::vector<Record> Parse(std::string_view data, const MapGrid& grid);

    // Replaces this set with the gates of `data`, creating missing cells in
    // `grid`; every gate starts open and no cell's walkability changes.
    MapObstacle& Init(MapGrid& grid, std::string_view data);
    // Opens or closes gate `id`; an unknown id does nothing.
    void ChangeObstacleState(std::int32_t id, bool open);
    void Clear();

    // Gates by id, and their ids in the order they were read.
    const std::map<std::int32_t, std::shared_ptr<ObstacleInfo>>& infos() const { return _infos; }
    const std::vector<std::int32_t>& order() const { return _order; }
    std::string ToString() const;

private:
    std::map<std::int32_t, std::shared_ptr<ObstacleInfo>> _infos;
    std::vector<std::int32_t> _order;
};

}  // namespace GameFramework
