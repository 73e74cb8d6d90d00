/*
 * Draws a loaded battle map into an RGBA buffer and writes it as PNG. RenderMap sizes the buffer,
 * then paints cells, gates, safety points and routes in that order, so later layers cover earlier
 * ones. Projection converts grid cells and world points to pixels, and Canvas clips what falls
 * outside the image. RoutePoints and IsOnMap prepare and check routes before they are drawn.
 */
#include "MapPicture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>

#include "diagnostics/Logger.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/PixelTexture.h"

namespace citadel::app {
namespace {

using engine::Vector3;
using GameFramework::MapGrid;

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr Rgb kEmpty{28, 28, 32};
constexpr Rgb kBlocked{110, 24, 24};
constexpr Rgb kGateOpen{40, 200, 90};
constexpr Rgb kGateClosed{230, 40, 40};
constexpr Rgb kSafety{210, 30, 210};
constexpr Rgb kRoute{255, 220, 0};
constexpr Rgb kStart{255, 255, 255};
constexpr Rgb kTarget{0, 0, 0};

// Light, well separated colours per area id; area 0 is plain light grey.
Rgb AreaColour(std::int32_t area) {
    if (area == 0) return {205, 205, 200};
    // Stepping the hue by the golden ratio's fraction spreads neighbouring ids around the colour
    // circle. The unsigned cast keeps the hue from going negative. Area 1 gives hue 3.708, so
    // sector 3 and the colour (140, 169, 240).
    const double hue = std::fmod(static_cast<double>(static_cast<std::uint32_t>(area)) * 0.618033988749895, 1.0) * 6.0;
    const double f = hue - std::floor(hue);
    // Maps 0..1 to 140..240, which keeps area colours light.
    const auto c = [](double v) { return static_cast<std::uint8_t>(140.0 + v * 100.0); };
    switch (static_cast<int>(hue)) {
    case 0: return {c(1), c(f), c(0)};
    case 1: return {c(1 - f), c(1), c(0)};
    case 2: return {c(0), c(1), c(f)};
    case 3: return {c(0), c(1 - f), c(1)};
    case 4: return {c(f), c(0), c(1)};
    default: return {c(1), c(0), c(1 - f)};
    }
}

// Paints into an image it does not own; the image must outlive it and have its buffer sized
// beforehand.
class Canvas {
public:
    Canvas(MapImage& image) : _image(image) {}

    void Put(int x, int y, Rgb c) {
        // All drawing goes through this test, so boxes, frames and lines may run over the
        // picture's edge.
        if (x < 0 || y < 0 || x >= _image.width || y >= _image.height) return;
        // Rows are stored top to bottom with four bytes per pixel: in a picture 10 wide, (3, 2)
        // starts at byte (2 * 10 + 3) * 4 = 92.
        const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(_image.width) + static_cast<std::size_t>(x)) * 4;
        _image.rgba[at] = c.r;
        _image.rgba[at + 1] = c.g;
        _image.rgba[at + 2] = c.b;
        _image.rgba[at + 3] = 255;
    }
    void Box(int x0, int y0, int size, Rgb c) {
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x) Put(x, y, c);
    }
    void Frame(int x0, int y0, int size, Rgb c) {
        for (int i = 0; i < size; ++i) {
            Put(x0 + i, y0, c);
            Put(x0 + i, y0 + size - 1, c);
            Put(x0, y0 + i, c);
            Put(x0 + size - 1, y0 + i, c);
        }
    }
    // In 64 bits: the ends are clamped pixel coordinates, whose differences
    // and doubled errors leave int's range.
    void Line(int fromX, int fromY, int x1, int y1, Rgb c) {
        std::int64_t x0 = fromX, y0 = fromY;
        // Integer line stepping; dy is kept negative so one error term serves every direction.
        // From (0, 0) to (3, 1) it starts with err 2 and paints (0, 0), (1, 0), (2, 1), (3, 1).
        const std::int64_t dx = std::abs(std::int64_t{x1} - x0), sx = x0 < x1 ? 1 : -1;
        const std::int64_t dy = -std::abs(std::int64_t{y1} - y0), sy = y0 < y1 ? 1 : -1;
        std::int64_t err = dx + dy;
        // Bounds the work for ends clamped far off the picture: at most 65536 pixels are visited.
        for (int guard = 0; guard < 1 << 16; ++guard) {
            Put(static_cast<int>(x0), static_cast<int>(y0), c);
            if (x0 == x1 && y0 == y1) break;
            const std::int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

private:
    MapImage& _image;
};

struct Projection {
    const MapGrid& grid;
    int scale;
    // Cell (row, col) has its top-left pixel here.
    int CellX(std::int64_t col) const { return static_cast<int>(col) * scale; }
    // Rows are flipped so that row 0 is at the bottom: with gridWidth 10 and scale 4, row 0 starts
    // at y 36 and row 9 at y 0.
    int CellY(std::int64_t row) const { return (grid.gridWidth() - 1 - static_cast<int>(row)) * scale; }
    // A world point's pixel (world x = grid y along columns, world z = grid x along rows).
    // Clamped well beyond any picture, so that the drawing arithmetic on
    // them stays in range for points far off the map.
    int PointX(const Vector3& p) const { return Pixel(CellsX(grid, p) * scale); }
    int PointY(const Vector3& p) const { return Pixel(CellsY(grid, p) * scale); }

    static double CellsX(const MapGrid& grid, const Vector3& p) {
        // The half cell puts a point lying exactly on the offset in the middle of column 0: 0.5
        // cells, or pixel 2 at scale 4.
        return static_cast<double>(p.x) - static_cast<double>(grid.OffsetY()) + 0.5;
    }
    static double CellsY(const MapGrid& grid, const Vector3& p) {
        // Flipped like CellY. With gridWidth 10, a point whose z equals the offset gives 9.5
        // cells, pixel 38 at scale 4, the middle of row 0.
        return static_cast<double>(grid.gridWidth()) -
               (static_cast<double>(p.z) - static_cast<double>(grid.OffsetX()) + 0.5);
    }
    static int Pixel(double at) {
        constexpr double kFar = 1 << 28;
        // Floor, not truncation: -0.5 becomes -1 and stays off the picture instead of landing on
        // pixel 0.
        return engine::FloatToInt32(std::floor(std::clamp(at, -kFar, kFar)));
    }
};

void DrawCells(Canvas& canvas, const Projection& at) {
    const MapGrid& grid = at.grid;
    // Rows count up to gridWidth and columns up to gridHeight; the picture's height and width
    // follow the same crossing.
    for (std::int64_t row = 0; row < grid.gridWidth(); ++row) {
        for (std::int64_t col = 0; col < grid.gridHeight(); ++col) {
            const auto& node = grid.getNodeBy(row, col);
            const Rgb colour = !node ? kEmpty : (node->walkable() ? AreaColour(node->areaid()) : kBlocked);
            canvas.Box(at.CellX(col), at.CellY(row), at.scale, colour);
        }
    }
}

void DrawGates(Canvas& canvas, const Projection& at, const GameFramework::MapObstacle& gates) {
    // Only the outline is painted, so from scale 3 up the cell's own colour still shows inside the
    // gate.
    for (const auto& [id, info] : gates.infos())
        for (const auto& node : info->obstacles)
            if (node) canvas.Frame(at.CellX(node->col()), at.CellY(node->row()), at.scale, info->isOpen ? kGateOpen : kGateClosed);
}

void DrawSafety(Canvas& canvas, const Projection& at, const GameFramework::MapSafetyArea& zone) {
    // Half a cell wide but at least one pixel, so points stay visible at scale 1.
    const int dot = std::max(1, at.scale / 2);
    for (const Vector3& p : zone.points()) canvas.Box(at.PointX(p) - dot / 2, at.PointY(p) - dot / 2, dot, kSafety);
}

void DrawRoute(Canvas& canvas, const Projection& at, const DrawnRoute& route) {
    Vector3 from = route.from;
    for (const Vector3& to : route.points) {
        canvas.Line(at.PointX(from), at.PointY(from), at.PointX(to), at.PointY(to), kRoute);
        from = to;
    }
    // Markers are centred on their point and at least 3 pixels wide. They come after the lines to
    // stay on top, and the target covers the start where both coincide.
    const int mark = std::max(3, at.scale);
    canvas.Box(at.PointX(route.from) - mark / 2, at.PointY(route.from) - mark / 2, mark, kStart);
    if (!route.points.empty())
        canvas.Box(at.PointX(route.points.back()) - mark / 2, at.PointY(route.points.back()) - mark / 2, mark, kTarget);
}

}  // namespace

// Packs the colour as 0xRRGGBB without alpha: area 0 reads as 0xCDCDC8. The coordinates are not
// checked, so they must lie inside the image.
std::uint32_t MapImage::Pixel(int x, int y) const {
    const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return std::uint32_t{rgba[at]} << 16 | std::uint32_t{rgba[at + 1]} << 8 | rgba[at + 2];
}

// Reads comma-separated integers in hundredths, three to a point: "150,0,-250" gives (1.5, 0,
// -2.5). One or two numbers left over at the end are dropped.
std::vector<Vector3> RoutePoints(const std::string& routeText) {
    std::vector<float> numbers;
    std::size_t begin = 0;
    while (begin < routeText.size()) {
        const std::size_t end = std::min(routeText.find(',', begin), routeText.size());
        const auto value = engine::ParseInt32(std::string_view(routeText).substr(begin, end - begin));
        // A piece that does not parse counts as 0 instead of being skipped, which would shift all
        // later numbers within their triples.
        numbers.push_back(value ? static_cast<float>(*value) / 100.0f : 0.0f);
        begin = end + 1;
    }
    std::vector<Vector3> points;
    for (std::size_t i = 0; i + 2 < numbers.size(); i += 3) points.emplace_back(numbers[i], numbers[i + 1], numbers[i + 2]);
    return points;
}

bool IsOnMap(const MapGrid& grid, const Vector3& point) {
    const double x = Projection::CellsX(grid, point), y = Projection::CellsY(grid, point);
    // The outer edges count as on the map, and a NaN coordinate fails the comparisons.
    return x >= 0 && x <= grid.gridHeight() && y >= 0 && y <= grid.gridWidth();
}

MapImage RenderMap(const GameFramework::MapTerrain& terrain, const std::vector<DrawnRoute>& routes, int scale) {
    const MapGrid& grid = *terrain.grid();
    // The grid is bounded by its loader; the picture stays under 64 M pixels.
    const std::int64_t cells = std::int64_t{std::max(grid.gridWidth(), 1)} * std::max(grid.gridHeight(), 1);
    // The scale drops until the pixel count fits 2^26: a 4096 by 4096 grid asked for at 4 is drawn
    // at 2.
    scale = std::clamp(scale, kMinMapScale, kMaxMapScale);
    while (scale > 1 && cells * scale * scale > (std::int64_t{1} << 26)) --scale;
    MapImage image;
    // The minimum of 1 keeps the buffer non-empty even for a grid without cells.
    image.width = std::max(grid.gridHeight(), 1) * scale;
    image.height = std::max(grid.gridWidth(), 1) * scale;
    image.rgba.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
    Canvas canvas(image);
    const Projection at{grid, scale};
    DrawCells(canvas, at);
    // Gates and safety area may be absent; their layer is then left out.
    if (terrain.obstacle()) DrawGates(canvas, at, *terrain.obstacle());
    if (terrain.safetyArea()) DrawSafety(canvas, at, *terrain.safetyArea());
    for (const DrawnRoute& route : routes) DrawRoute(canvas, at, route);
    return image;
}

bool WritePng(const MapImage& image, const std::string& path) {
    const std::string png = engine::PixelTexture::EncodePng(image.width, image.height, image.rgba.data(),
                                                            static_cast<std::ptrdiff_t>(image.width) * 4);
    // Tested before the file is opened, so a failed encoding does not truncate an existing
    // picture.
    if (png.empty()) {
        Logger::LogError("map picture: PNG encoding failed for {0}", path);
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Flushing first brings buffered write errors into the stream state tested next.
    out.flush();
    if (!out) {
        Logger::LogError("map picture: cannot write {0}", path);
        return false;
    }
    return true;
}

}  // namespace citadel::app
