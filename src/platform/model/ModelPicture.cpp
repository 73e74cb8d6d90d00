// The software rasteriser behind model pictures: triangles are filled by
// edge functions over their pixel box (pixel centres, either winding, so
// both faces draw), nearest depth wins; shading is one colour per triangle
// from its material colour and the angle between its normal and a light
// over the viewer's shoulder.
#include "platform/model/ModelPicture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>

#include "platform/engine/GameObject.h"
#include "platform/engine/Renderer.h"

namespace citadel::model {
namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;

struct Triangle {
    Vector3 a, b, c;  // world
    Color color;
};

struct Line {
    Vector3 from, to;
};

// Everything is in world space and gathered before anything is drawn, because View needs the full
// extent to choose its scale.
struct Scene {
    std::vector<Triangle> triangles;
    std::vector<Line> bones;
    std::vector<Vector3> joints;
};

Color MaterialColor(const std::vector<std::shared_ptr<engine::Material>>& materials, std::size_t sub) {
    const engine::Material* m = sub < materials.size() ? materials[sub].get() : nullptr;
    // A missing slot, a null material and one without the colour property all fall back to light
    // grey.
    if (!m || !m->HasProperty("_Color")) return {0.75f, 0.75f, 0.75f, 1.0f};
    return m->GetColor("_Color");
}

// world holds one point per mesh vertex, in the same order, so the mesh's indices can be applied
// to it directly.
void AddMesh(const engine::Mesh& mesh, const std::vector<Vector3>& world,
             const std::vector<std::shared_ptr<engine::Material>>& materials, Scene& scene) {
    for (std::size_t s = 0; s < mesh.subMeshes.size(); ++s) {
        const Color color = MaterialColor(materials, s);
        const auto& indices = mesh.subMeshes[s];
        // Adding 2 to i, rather than subtracting it from the size, keeps an empty list from
        // wrapping; a trailing partial triangle is left out.
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            // A bad index costs one triangle and not the whole picture.
            if (indices[i] >= world.size() || indices[i + 1] >= world.size() || indices[i + 2] >= world.size()) continue;
            scene.triangles.push_back({world[indices[i]], world[indices[i + 1]], world[indices[i + 2]], color});
        }
    }
}

void AddBones(const engine::SkinnedMeshRenderer& renderer, Scene& scene) {
    const std::vector<engine::Transform*> bones = renderer.bones();
    // A line is drawn just where the parent belongs to the same bone list, so a root bone gets a
    // dot but no line to the object holding it.
    const std::set<const engine::Transform*> known(bones.begin(), bones.end());
    std::set<const engine::Transform*> drawn;
    for (const engine::Transform* bone : bones) {
        if (!bone || !drawn.insert(bone).second) continue;  // a bone listed twice is drawn once
        scene.joints.push_back(bone->position());
        const engine::Transform* parent = bone->parent();
        if (parent && known.count(parent)) scene.bones.push_back({parent->position(), bone->position()});
    }
}

Scene Collect(const engine::GameObject& root) {
    Scene scene;
    // Scratch storage shared by both loops to save allocations; it is refilled for each renderer
    // before AddMesh reads it.
    std::vector<Vector3> world;
    for (const auto* renderer : root.GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
        if (!renderer->enabled() || !renderer->sharedMesh()) continue;
        renderer->PoseVertices(world);
        AddMesh(*renderer->sharedMesh(), world, renderer->sharedMaterials(), scene);
        AddBones(*renderer, scene);
    }
    for (const auto* renderer : root.GetComponentsInChildren<engine::MeshRenderer>()) {
        const auto* holder = renderer->gameObject()->GetComponent<engine::MeshHolder>();
        if (!renderer->enabled() || !holder || !holder->sharedMesh()) continue;
        const engine::Mesh& mesh = *holder->sharedMesh();
        const engine::Matrix4x4 m = renderer->transform()->localToWorldMatrix();
        // Resized to this mesh because the vector still holds the points of the previous renderer.
        world.resize(mesh.vertices.size());
        for (std::size_t i = 0; i < world.size(); ++i) world[i] = m.MultiplyPoint3x4(mesh.vertices[i]);
        // One material is passed, so submeshes after the first take the grey of MaterialColor.
        AddMesh(mesh, world, {renderer->sharedMaterial()}, scene);
    }
    // A shared skeleton seen by several renderers is drawn once.
    std::sort(scene.joints.begin(), scene.joints.end(),
              [](Vector3 a, Vector3 b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
    // std::unique compares neighbours, hence the sort before it. Different bones at the same spot
    // also end up sharing one dot.
    scene.joints.erase(std::unique(scene.joints.begin(), scene.joints.end()), scene.joints.end());
    return scene;
}

// Orthographic view: world points to pixel x, y (down) and depth (smaller
// is nearer).
class View {
public:
    View(const Scene& scene, const PictureOptions& o, int w, int h)
        // The camera stands on the model's front (+Z) looking back (-Z).
        : _turn(Quaternion::Inverse(Quaternion::Euler(o.pitchDegrees, 180.0f + o.yawDegrees, 0.0f))) {
        // The box starts inside out, so the first point sets both corners. If there is none, lo.x
        // stays above hi.x, which is how an empty scene is recognised below.
        Vector3 lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 0);
        Vector3 hi(-lo.x, -lo.y, 0);
        auto grow = [&](Vector3 p) {
            const Vector3 v = _turn * p;
            lo = Vector3::Min(lo, v);
            hi = Vector3::Max(hi, v);
        };
        for (const Triangle& t : scene.triangles) grow(t.a), grow(t.b), grow(t.c);
        for (Vector3 j : scene.joints) grow(j);
        if (lo.x > hi.x) lo = hi = Vector3::zero();
        // A lower bound on the spans keeps a flat model or a single joint from dividing by zero.
        const float spanX = std::fmax(hi.x - lo.x, 1e-3f), spanY = std::fmax(hi.y - lo.y, 1e-3f);
        // The tighter direction decides, and a tenth is left as margin. For a 200 by 100 picture
        // and a 2 by 2 model the ratios are 100 and 50, so the scale is 45 and the model fills 90
        // pixels.
        _scale = 0.9f * std::fmin(static_cast<float>(w) / spanX, static_cast<float>(h) / spanY);
        _cx = (lo.x + hi.x) * 0.5f;
        _cy = (lo.y + hi.y) * 0.5f;
        _w = static_cast<float>(w);
        _h = static_cast<float>(h);
    }

    Vector3 ToPixel(Vector3 world) const {
        const Vector3 v = _turn * world;
        // y is subtracted because pixel rows count downwards. Depth stays in world units, as it is
        // just compared.
        return {_w * 0.5f + (v.x - _cx) * _scale, _h * 0.5f - (v.y - _cy) * _scale, v.z};
    }
    // The direction from the scene towards the viewer's upper left, in world space.
    Vector3 Light() const { return Quaternion::Inverse(_turn) * Vector3(-0.4f, 0.6f, -1.0f).normalized(); }

private:
    // Turns world directions into camera space; Light applies its inverse to go back.
    Quaternion _turn;
    float _scale = 1, _cx = 0, _cy = 0, _w = 1, _h = 1;
};

class Canvas {
public:
    // Depths start at infinity, so the first finite one wins at each pixel.
    Canvas(int w, int h, Color background)
        : _w(w), _h(h), _depth(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                               std::numeric_limits<float>::infinity()) {
        _picture.width = w;
        _picture.height = h;
        _picture.rgba.resize(_depth.size() * 4);
        for (std::size_t i = 0; i < _depth.size(); ++i) Put(i, background);
    }

    // Fills a triangle; true when it covered a pixel.
    bool Fill(Vector3 a, Vector3 b, Vector3 c, Color color) {
        // Twice the triangle's area, with a sign that depends on the winding.
        const float area = Edge(a, b, c.x, c.y);
        // Triangles seen edge-on or shrunk to a line are skipped, since the weights below divide
        // by this area.
        if (std::fabs(area) < 1e-8f) return false;
        // The box is cut to the canvas, so a triangle wholly outside leaves the loops empty and no
        // index leaves the picture.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::fmin(a.x, std::fmin(b.x, c.x)))));
        const int x1 = std::min(_w - 1, static_cast<int>(std::ceil(std::fmax(a.x, std::fmax(b.x, c.x)))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::fmin(a.y, std::fmin(b.y, c.y)))));
        const int y1 = std::min(_h - 1, static_cast<int>(std::ceil(std::fmax(a.y, std::fmax(b.y, c.y)))));
        bool covered = false;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // Dividing by the signed area makes the weights positive inside for both windings,
                // and they add up to one. For corners (0,0), (4,0), (0,4) the area is 16, and the
                // centre (1.5, 1.5) gets 0.25, 0.375 and 0.375.
                const float wa = Edge(b, c, px, py) / area, wb = Edge(c, a, px, py) / area, wc = Edge(a, b, px, py) / area;
                // A weight of exactly zero still counts, so triangles sharing an edge leave no gap
                // along it.
                if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
                const float z = wa * a.z + wb * b.z + wc * c.z;
                const std::size_t i = Index(x, y);
                // At equal depth the triangle drawn earlier keeps the pixel.
                if (z >= _depth[i]) continue;
                _depth[i] = z;
                Put(i, color);
                covered = true;
            }
        return covered;
    }

    // A line of 2-pixel width over everything drawn.
    void Stroke(Vector3 from, Vector3 to, Color color) {
        const float dx = to.x - from.x, dy = to.y - from.y;
        // One step per pixel along the longer axis avoids holes; at least one step keeps the
        // division defined when both ends coincide.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fmax(std::fabs(dx), std::fabs(dy)))));
        for (int s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            Dot(from.x + dx * t, from.y + dy * t, 1, color);
        }
    }

    void Dot(float fx, float fy, int radius, Color color) {
        const int cx = static_cast<int>(std::floor(fx)), cy = static_cast<int>(std::floor(fy));
        // Fills a square of 2 * radius - 1 pixels a side: radius 1 is a single pixel, radius 3 a 5
        // by 5 block. Parts outside the canvas are skipped.
        for (int y = cy - radius + 1; y <= cy + radius - 1 || y == cy; ++y)
            for (int x = cx - radius + 1; x <= cx + radius - 1 || x == cx; ++x)
                if (x >= 0 && y >= 0 && x < _w && y < _h) Put(Index(x, y), color);
    }

    // Moves the pixels out, so this has to be the last use of the canvas.
    Picture Take() { return std::move(_picture); }
    Picture& picture() { return _picture; }

private:
    // The sign tells on which side of the line from a to b the point lies; z plays no part.
    static float Edge(Vector3 a, Vector3 b, float px, float py) {
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    }
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(_w) + static_cast<std::size_t>(x);
    }
    void Put(std::size_t i, Color c) {
        // Clamped first, so colours outside 0 to 1 do not wrap in a byte; 0.5 becomes 128.
        auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        _picture.rgba[i * 4 + 0] = byte(c.r);
        _picture.rgba[i * 4 + 1] = byte(c.g);
        _picture.rgba[i * 4 + 2] = byte(c.b);
        // The picture is opaque throughout: the alpha of the given colour is ignored.
        _picture.rgba[i * 4 + 3] = 255;
    }

    int _w, _h;
    std::vector<float> _depth;
    Picture _picture;
};

Color Shade(const Triangle& t, Vector3 light) {
    // The sign of the normal follows the winding, so fabs below lights both faces alike.
    // Brightness runs from 0.35 to 1; a dot product of 0.5 gives 0.675. The light must have length
    // one.
    const Vector3 n = Vector3::Cross(t.b - t.a, t.c - t.a).normalized();
    const float lit = 0.35f + 0.65f * std::fabs(Vector3::Dot(n, light));
    return {t.color.r * lit, t.color.g * lit, t.color.b * lit, 1.0f};
}

}  // namespace

Picture DrawModelPicture(const engine::GameObject& root, const PictureOptions& options) {
    // Keeps the canvas at one pixel or more and bounds its memory.
    const int w = std::clamp(options.width, 1, 4096), h = std::clamp(options.height, 1, 4096);
    const Scene scene = Collect(root);
    const View view(scene, options, w, h);
    Canvas canvas(w, h, options.background);
    const Vector3 light = view.Light();
    // Counts the triangles that won a pixel at the moment they were drawn; later ones may still
    // cover them.
    for (const Triangle& t : scene.triangles)
        if (canvas.Fill(view.ToPixel(t.a), view.ToPixel(t.b), view.ToPixel(t.c), Shade(t, light)))
            ++canvas.picture().triangles;
    // Drawn after the triangles because strokes and dots ignore depth, which keeps the skeleton
    // visible through the surface.
    if (options.drawBones) {
        for (const Line& bone : scene.bones) canvas.Stroke(view.ToPixel(bone.from), view.ToPixel(bone.to), options.boneColor);
        for (Vector3 joint : scene.joints) {
            const Vector3 p = view.ToPixel(joint);
            canvas.Dot(p.x, p.y, 3, options.boneColor);
        }
        // Counts lines, not joints, and is set just when bones are drawn.
        canvas.picture().bones = static_cast<int>(scene.bones.size());
    }
    return canvas.Take();
}

bool WritePng(const Picture& picture, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // The exact byte count matters: the row pointers below are computed from width and height
    // alone.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
        return fail("the picture is empty");
    // The deleter closes the file on each return below, including the one after a libpng failure.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return fail("cannot write \"" + path + "\"");
    // Without handlers of our own, libpng uses its default error handling, which jumps to the
    // point set by setjmp.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return fail("out of memory");
    }
    // libpng takes one pointer per row; these point into the picture's own bytes, so no pixel is
    // copied.
    std::vector<png_const_bytep> rows(static_cast<std::size_t>(picture.height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = picture.rgba.data() + y * static_cast<std::size_t>(picture.width) * 4;
    // libpng reports failures by jumping back here; nothing above owns
    // memory that the jump would skip past.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return fail("writing \"" + path + "\" failed");
    }
    // The calls from here on can fail by jumping, so they must come after setjmp.
    png_init_io(png, file.get());
    // Eight bits and four channels match the four bytes per pixel in rgba.
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The cast satisfies a signature without const; libpng reads the rows and does not change
    // them.
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace citadel::model
