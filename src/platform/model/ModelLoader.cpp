// Reading glTF: the container and JSON nesting are checked here first;
// tinygltf then parses the JSON (with file access and image decoding
// switched off); then every accessor is checked against its buffer before
// one element is read, and everything read is converted to the engine's
// axes (see Model.h).
#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>

#include "platform/model/Model.h"

namespace citadel::model {
namespace {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

// Why a file is refused; caught once at the top.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The failed checks below end here, and LoadModel turns the text into its error string. Because it
// cannot return, functions such as Accessor::Float may finish a switch with it and need no value
// after it.
[[noreturn]] void Refuse(const std::string& why) { throw Refusal(why); }

// ReadU32 puts the first byte of the file lowest, so 0x67 is the leading "g" and 0x46 the closing
// "F".
constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinChunk = 0x004E4942;

// Reads four bytes, lowest first: 14 00 00 00 in hex gives 20. The index is not checked, so the
// caller must know that at + 4 lies within the bytes.
std::uint32_t ReadU32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended and setting
    // the higher bits of the result.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// Input shorter than four bytes counts as JSON text and is left for the parser to refuse.
bool IsGlb(std::string_view bytes) { return bytes.size() >= 4 && ReadU32(bytes, 0) == kGlbMagic; }

// The JSON chunk of a GLB file, after checking the header and chunk table
// against the file's real size.
std::string_view GlbJson(std::string_view bytes) {
    // Twelve bytes of file header and eight of the first chunk's header. The fixed offsets read
    // below, up to 16, depend on this check.
    if (bytes.size() < 20) Refuse("truncated GLB header");
    if (ReadU32(bytes, 4) != 2) Refuse("not a version 2 GLB file");
    if (ReadU32(bytes, 8) != bytes.size()) Refuse("GLB length does not match the file (truncated?)");
    const std::size_t jsonLength = ReadU32(bytes, 12);
    if (ReadU32(bytes, 16) != kJsonChunk) Refuse("GLB does not start with a JSON chunk");
    // The size is at least 20 here, so the subtraction cannot wrap; adding 20 to a huge length
    // could where size_t is 32 bits.
    if (jsonLength > bytes.size() - 20) Refuse("GLB JSON chunk runs past the file");
    std::size_t next = 20 + jsonLength;
    // Chunks start on multiples of four. A JSON length of 13 ends at 33, and 3 is added to reach
    // 36; the outer remainder makes the step 0 when the end is already aligned.
    next += (4 - next % 4) % 4;
    // A file without a second chunk is accepted. When there is one, its eight header bytes must be
    // present before the length and type are read, and before 8 is subtracted below.
    if (next < bytes.size()) {
        if (bytes.size() - next < 8) Refuse("truncated GLB chunk header");
        const std::size_t binLength = ReadU32(bytes, next);
        if (ReadU32(bytes, next + 4) != kBinChunk) Refuse("second GLB chunk is not binary data");
        if (binLength > bytes.size() - next - 8) Refuse("GLB binary chunk runs past the file");
    }
    // The view points into the caller's bytes and serves the depth check; Parse is given the whole
    // file again.
    return bytes.substr(20, jsonLength);
}

// Refuses JSON nested deeper than `limit` (arrays and objects), outside strings.
void CheckJsonDepth(std::string_view json, int limit) {
    // One flat pass with a counter, so the scan itself uses no stack for nesting. The limit is
    // inclusive: with a limit of 2, "[[" passes and the third bracket is refused.
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : json) {
        if (inString) {
            // The character after a backslash is skipped whatever it is. An escaped quote
            // therefore does not end the string, while a quote after an escaped backslash does;
            // otherwise brackets inside text would be counted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) Refuse("JSON nested deeper than " + std::to_string(limit));
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

// tinygltf asks these for files outside the model: there are none for us.
bool NoFileExists(const std::string&, void*) { return false; }
std::string SamePath(const std::string& path, void*) { return path; }
// The message is appended to the parser's error text, which Parse hands to Refuse, so the user
// learns which file the model wanted.
bool NoFileRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err += "external file \"" + path + "\" refused: buffers must be inside the model";
    return false;
}
bool NoFileWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }
// Returning true lets parsing go on with the image undecoded; false would make the whole model
// fail. No texture is read later, since MaterialOf takes just the base colour.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true;
}

tinygltf::Model Parse(std::string_view bytes) {
    tinygltf::TinyGLTF parser;
    // The callbacks and the image loader must be in place before either Load call, as the parser
    // consults them while it loads.
    parser.SetFsCallbacks({&NoFileExists, &SamePath, &NoFileRead, &NoFileWrite, nullptr});
    parser.SetImageLoader(&SkipImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The narrowing loses nothing because LoadModel has already compared the size with the largest
    // unsigned int.
    const auto size = static_cast<unsigned int>(bytes.size());
    const bool ok = IsGlb(bytes) ? parser.LoadBinaryFromMemory(&model, &err, &warn, data, size, "")
                                 : parser.LoadASCIIFromString(&model, &err, &warn, bytes.data(), size, "");
    if (!ok) Refuse(err.empty() ? "not a glTF 2.0 file" : err);
    return model;
}

// One accessor, checked against its buffer (see above).
class Accessor {
public:
    // The caller names the element type it expects, and a reference to anything else is refused.
    // Once construction succeeds, elements below count() can be read without further range checks.
    Accessor(const tinygltf::Model& m, int index, int type, const ModelLimits& limits) {
        if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size()) Refuse("accessor index out of range");
        const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
        if (a.sparse.isSparse) Refuse("sparse accessors are not supported");
        if (a.type != type) Refuse("accessor " + std::to_string(index) + " has the wrong element type");
        // Checked before the count is used, since it bounds both the size arithmetic below and the
        // arrays callers fill from this accessor.
        if (a.count > limits.maxAccessorCount) Refuse("accessor " + std::to_string(index) + " holds too many elements");
        _component = a.componentType;
        _normalized = a.normalized;
        _components = static_cast<std::size_t>(tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(type)));
        const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(_component));
        if (componentSize <= 0) Refuse("accessor " + std::to_string(index) + " has an unknown component type");
        _componentSize = static_cast<std::size_t>(componentSize);
        _count = a.count;
        // An empty accessor needs no buffer view. _base stays null, so callers must loop up to
        // count() and not touch element 0 unasked.
        if (_count == 0) return;
        if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= m.bufferViews.size())
            Refuse("accessor " + std::to_string(index) + " has no buffer view");
        const tinygltf::BufferView& view = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= m.buffers.size())
            Refuse("buffer view refers to a missing buffer");
        const std::vector<unsigned char>& data = m.buffers[static_cast<std::size_t>(view.buffer)].data;
        const std::size_t element = _componentSize * _components;
        // A stride of zero means tightly packed elements: three floats then advance by 12 bytes.
        _stride = view.byteStride ? view.byteStride : element;
        // A stride below the element size would make neighbours overlap.
        if (_stride < element || _stride > 1024) Refuse("buffer view stride does not fit its elements");
        // The offset is compared first, so the subtraction in the second test cannot wrap.
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
            Refuse("buffer view runs past its buffer");
        if (a.byteOffset > view.byteLength) Refuse("accessor starts past its buffer view");
        // The last element needs its own bytes but not a full stride after it: 3 elements of 12
        // bytes at stride 16 need 2 * 16 + 12 = 44 bytes, not 48.
        const std::size_t room = view.byteLength - a.byteOffset;
        // count <= maxAccessorCount and stride <= 1024: no overflow here.
        if ((_count - 1) * _stride + element > room) Refuse("accessor " + std::to_string(index) + " runs past its data");
        // Points into the parsed model's buffer without owning it, so the tinygltf model must
        // outlive the accessor.
        _base = data.data() + view.byteOffset + a.byteOffset;
    }

    std::size_t count() const { return _count; }
    int component() const { return _component; }

    // Component `c` of element `i` as a number (normalised integers in [0, 1]
    // or [-1, 1] when the accessor says so).
    float Float(std::size_t i, std::size_t c) const {
        // Neither i nor c is checked here; the constructor has proved the range for i below
        // count() and c below the number of components.
        const unsigned char* p = _base + i * _stride + c * _componentSize;
        switch (_component) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                // Copied rather than read through a float pointer, because the offsets and stride
                // in the file need not leave the address aligned.
                float v;
                std::memcpy(&v, p, sizeof v);
                return v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return Scale(*p, 255.0f);
            case TINYGLTF_COMPONENT_TYPE_BYTE: return ScaleSigned(static_cast<signed char>(*p), 127.0f);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return Scale(U16(p), 65535.0f);
            case TINYGLTF_COMPONENT_TYPE_SHORT: return ScaleSigned(static_cast<std::int16_t>(U16(p)), 32767.0f);
            // Not scaled, whatever the normalised flag says. A float holds whole numbers exactly
            // up to 2^24, which is one reason indices go through Uint instead.
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return static_cast<float>(U32(p));
            default: Refuse("accessor component type cannot be read as numbers");
        }
    }
    // Component `c` of element `i` of an unsigned integer accessor.
    std::uint32_t Uint(std::size_t i, std::size_t c) const {
        // Used for joint and triangle indices. Signed and float components are refused, so an
        // index cannot arrive negative or rounded.
        const unsigned char* p = _base + i * _stride + c * _componentSize;
        switch (_component) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *p;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return U16(p);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return U32(p);
            default: Refuse("indices must be unsigned integers");
        }
    }
    Vector3 Vec3(std::size_t i) const { return {Float(i, 0), Float(i, 1), Float(i, 2)}; }

private:
    static std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
    // Each byte is widened before it is shifted; as a plain int, a high byte shifted by 24 could
    // reach the sign bit.
    static std::uint32_t U32(const unsigned char* p) {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    // A byte of 255 becomes 1.0 when normalised and 255.0 when not.
    float Scale(unsigned v, float max) const { return _normalized ? static_cast<float>(v) / max : static_cast<float>(v); }
    // The signed range has one more value below zero than above: -128 / 127 is about -1.008, and
    // fmax brings it back to -1.
    float ScaleSigned(int v, float max) const {
        return _normalized ? std::fmax(static_cast<float>(v) / max, -1.0f) : static_cast<float>(v);
    }

    // These defaults remain in part for an empty accessor, whose constructor returns before the
    // stride and base are set.
    const unsigned char* _base = nullptr;
    std::size_t _count = 0, _stride = 0, _components = 1, _componentSize = 1;
    int _component = 0;
    bool _normalized = false;
};

// Axis conversion (see Model.h).
Vector3 Mirror(Vector3 v) { return {-v.x, v.y, v.z}; }
// Mirroring x keeps a turn about the x axis and reverses turns about y and z: 30 degrees about y
// becomes -30. Normalising removes length errors in the file's numbers.
Quaternion Mirror(Quaternion q) { return Quaternion(q.x, -q.y, -q.z, q.w).normalized(); }
Matrix4x4 Mirror(const Matrix4x4& m) {
    Matrix4x4 r = m;
    // S M S negates row 0 and column 0, except the corner (negated twice).
    r.m01 = -m.m01; r.m02 = -m.m02; r.m03 = -m.m03;
    r.m10 = -m.m10; r.m20 = -m.m20; r.m30 = -m.m30;
    return r;
}

// The test follows the narrowing, so a JSON number such as 1e39, finite as a double but beyond the
// float range, is refused as well.
float Finite(double v) {
    const auto f = static_cast<float>(v);
    if (!std::isfinite(f)) Refuse("a number in the model is not finite");
    return f;
}
// For vectors read from binary buffers, whose bits can spell NaN or infinity directly.
void CheckFinite(Vector3 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) Refuse("a vector in the model is not finite");
}

// Element (row, c) sits at c * 4 + row, so the x translation, row 0 of column 3, comes from index
// 12. The caller must pass 16 numbers.
Matrix4x4 ColumnMajor(const std::vector<double>& m) {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) r.Set(row, c, Finite(m[static_cast<std::size_t>(c * 4 + row)]));
    return r;
}

// Translation, rotation and scale of an affine matrix without shear.
void Decompose(const Matrix4x4& m, ModelNode& node) {
    node.position = m.GetPosition();
    // The columns are the images of the three axes, so their lengths are the scales: a y column of
    // (0, 2, 0) gives a y scale of 2.
    const Vector3 cx(m.m00, m.m10, m.m20), cy(m.m01, m.m11, m.m21), cz(m.m02, m.m12, m.m22);
    node.scale = {cx.magnitude(), cy.magnitude(), cz.magnitude()};
    // Has to come before the divisions below, which would otherwise yield no usable direction.
    if (node.scale.x <= 0 || node.scale.y <= 0 || node.scale.z <= 0) Refuse("a node matrix has a zero scale");
    // Two scaled-down columns are enough for the rotation; without shear the x column follows from
    // them.
    const Vector3 forward = cz / node.scale.z, up = cy / node.scale.y;
    node.rotation = Quaternion::LookRotation(forward, up);
}

// Holds references to the parsed model, the limits and the output, so the three must outlive it.
// Read appends to the output and is meant to run once for a fresh Model.
class Reader {
public:
    Reader(const tinygltf::Model& m, const ModelLimits& limits, Model& out) : _m(m), _limits(limits), _out(out) {}

    // The order matters: skins check their joints against the finished nodes, parts use skins,
    // bind matrices and node names, and clips take their bone names from the nodes.
    void Read() {
        ReadNodes();
        ReadSkins();
        ReadParts();
        ReadClips();
    }

private:
    void ReadNodes() {
        if (_m.nodes.size() > static_cast<std::size_t>(_limits.maxNodes)) Refuse("too many nodes");
        const std::size_t n = _m.nodes.size();
        // Sized up front because a child index may lie ahead of its parent. The child's entry can
        // then be written early, and references into the vector stay valid.
        _out.nodes.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const tinygltf::Node& src = _m.nodes[i];
            ModelNode& node = _out.nodes[i];
            // Bones and animation tracks refer to nodes by this name, so an unnamed node gets one
            // from its index, such as "node7".
            node.name = src.name.empty() ? "node" + std::to_string(i) : src.name;
            ReadPlacement(src, node);
            for (int child : src.children) {
                if (child < 0 || static_cast<std::size_t>(child) >= n || static_cast<std::size_t>(child) == i)
                    Refuse("a node has a child index out of range");
                ModelNode& c = _out.nodes[static_cast<std::size_t>(child)];
                // Also catches a child listed twice by the same parent. With at most one parent
                // per node, the walk below follows a single path.
                if (c.parent >= 0) Refuse("a node has two parents");
                c.parent = static_cast<int>(i);
                node.children.push_back(child);
            }
        }
        // Climbs from each node towards its root, which needs every parent link set, hence a
        // second pass. A cycle has no end, so the counter stops it. With a limit of 2, a node with
        // three ancestors is refused.
        for (std::size_t i = 0; i < n; ++i) {
            int depth = 0;
            for (int at = _out.nodes[i].parent; at >= 0; at = _out.nodes[static_cast<std::size_t>(at)].parent)
                if (++depth > _limits.maxNodeDepth) Refuse("the node tree is too deep (or has a cycle)");
            if (_out.nodes[i].parent < 0) _out.roots.push_back(static_cast<int>(i));
        }
    }

    static void ReadPlacement(const tinygltf::Node& src, ModelNode& node) {
        // A full matrix takes precedence over separate translation, rotation and scale. It is
        // mirrored before being split, so the parts already are in engine axes. Properties the
        // file omits keep the defaults of ModelNode.
        if (src.matrix.size() == 16) {
            Decompose(Mirror(ColumnMajor(src.matrix)), node);
            return;
        }
        if (src.translation.size() == 3)
            node.position = Mirror(Vector3(Finite(src.translation[0]), Finite(src.translation[1]), Finite(src.translation[2])));
        if (src.rotation.size() == 4)
            node.rotation = Mirror(Quaternion(Finite(src.rotation[0]), Finite(src.rotation[1]), Finite(src.rotation[2]),
                                              Finite(src.rotation[3])));
        // Scale is copied unmirrored: negating x on both sides of a diagonal matrix cancels out.
        if (src.scale.size() == 3) node.scale = {Finite(src.scale[0]), Finite(src.scale[1]), Finite(src.scale[2])};
    }

    void ReadSkins() {
        for (std::size_t s = 0; s < _m.skins.size(); ++s) {
            const tinygltf::Skin& src = _m.skins[s];
            if (src.joints.empty() || src.joints.size() > static_cast<std::size_t>(_limits.maxJointsPerSkin))
                Refuse("a skin has no joints or too many");
            ModelSkin skin;
            skin.name = src.name;
            for (int joint : src.joints) {
                // Joints keep the file's order, since vertex data names a joint by its position in
                // this list and not by its node index.
                if (joint < 0 || static_cast<std::size_t>(joint) >= _out.nodes.size()) Refuse("a skin joint is not a node");
                skin.joints.push_back(joint);
            }
            // A skin may leave out its bind matrices; identity then stands in for each joint.
            std::vector<Matrix4x4> inverseBinds(skin.joints.size(), Matrix4x4::identity());
            if (src.inverseBindMatrices >= 0) {
                const Accessor a(_m, src.inverseBindMatrices, TINYGLTF_TYPE_MAT4, _limits);
                // Surplus matrices are accepted and ignored; a shortage would make the loop below
                // read past the accessor.
                if (a.count() < skin.joints.size()) Refuse("a skin has fewer bind matrices than joints");
                for (std::size_t j = 0; j < skin.joints.size(); ++j) {
                    Matrix4x4 m;
                    for (int c = 0; c < 4; ++c)
                        for (int r = 0; r < 4; ++r) {
                            // Stored by columns, as in ColumnMajor: row 1 of column 2 is component
                            // 9.
                            const float v = a.Float(j, static_cast<std::size_t>(c * 4 + r));
                            if (!std::isfinite(v)) Refuse("a bind matrix is not finite");
                            m.Set(r, c, v);
                        }
                    inverseBinds[j] = Mirror(m);
                }
            }
            // Pushed together with the skin, so one index finds both the skin and its matrices.
            _inverseBinds.push_back(std::move(inverseBinds));
            _out.skins.push_back(std::move(skin));
        }
    }

    void ReadParts() {
        for (std::size_t i = 0; i < _m.nodes.size(); ++i) {
            const tinygltf::Node& src = _m.nodes[i];
            // Parts are made per node, not per mesh. A mesh used by two nodes is read twice, and
            // its vertices count twice towards the total limit.
            if (src.mesh < 0) continue;
            if (static_cast<std::size_t>(src.mesh) >= _m.meshes.size()) Refuse("a node refers to a missing mesh");
            if (src.skin >= 0 && static_cast<std::size_t>(src.skin) >= _out.skins.size())
                Refuse("a node refers to a missing skin");
            ModelPart part;
            const tinygltf::Mesh& mesh = _m.meshes[static_cast<std::size_t>(src.mesh)];
            // The node's own name wins, then the mesh's, then one built from the node index, such
            // as "part3".
            part.name = !src.name.empty() ? src.name : !mesh.name.empty() ? mesh.name : "part" + std::to_string(i);
            part.node = static_cast<int>(i);
            part.skin = src.skin;
            part.mesh = std::make_shared<engine::Mesh>(mesh.name.empty() ? part.name : mesh.name);
            if (part.skin >= 0) {
                const ModelSkin& skin = _out.skins[static_cast<std::size_t>(part.skin)];
                // Bone names and bind poses follow the joint order of the skin, so the same
                // influence index selects a matching entry in both.
                for (int joint : skin.joints) part.boneNames.push_back(_out.nodes[static_cast<std::size_t>(joint)].name);
                // Must be set before the primitives are read, because ReadInfluences checks bone
                // numbers against the size of bindPoses.
                part.mesh->bindPoses = _inverseBinds[static_cast<std::size_t>(part.skin)];
            }
            // The primitives are joined into one mesh: their vertices are appended, while each
            // adds its own submesh and material.
            for (const tinygltf::Primitive& primitive : mesh.primitives) ReadPrimitive(primitive, part);
            part.mesh->RecalculateBounds();
            if (const std::string problem = part.mesh->Check(); !problem.empty())
                Refuse("mesh of part \"" + part.name + "\": " + problem);
            // Taken before the push, when the size still equals the index the new part will have.
            _out.nodes[i].part = static_cast<int>(_out.parts.size());
            _out.parts.push_back(std::move(part));
        }
    }

    static int Attribute(const tinygltf::Primitive& p, const char* name) {
        // A missing attribute gives -1, which callers test for before they build an Accessor.
        const auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
    }

    void ReadPrimitive(const tinygltf::Primitive& primitive, ModelPart& part) {
        // A mode of -1 means the file left it out, and triangles are the default.
        if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1) Refuse("only triangle meshes are supported");
        const int position = Attribute(primitive, "POSITION");
        if (position < 0) Refuse("a mesh primitive has no positions");
        engine::Mesh& mesh = *part.mesh;
        const Accessor positions(_m, position, TINYGLTF_TYPE_VEC3, _limits);
        const std::size_t n = positions.count();
        // Summed over the whole model and checked before the copy, so the limit stops the vertices
        // from growing past it.
        _totalVertices += n;
        if (_totalVertices > _limits.maxTotalVertices) Refuse("the model has too many vertices");
        // Indices in the file start at 0 for each primitive. After a first primitive with 100
        // vertices, index 5 of the second becomes 105.
        const std::size_t base = mesh.vertices.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Vector3 v = positions.Vec3(i);
            CheckFinite(v);
            mesh.vertices.push_back(Mirror(v));
        }
        // The three calls after the positions rely on this primitive's vertices being in place
        // already: they find where its data starts by subtracting n from the vertex count.
        ReadNormals(primitive, mesh, n);
        ReadUv(primitive, mesh, n);
        ReadInfluences(primitive, mesh, n, part.skin >= 0);
        ReadTriangles(primitive, mesh, base, n);
        // Added even when the primitive names no material, so that materials[s] keeps belonging to
        // subMeshes[s].
        part.materials.push_back(MaterialOf(primitive.material));
    }

    void ReadNormals(const tinygltf::Primitive& primitive, engine::Mesh& mesh, std::size_t n) {
        const int index = Attribute(primitive, "NORMAL");
        // The array stays empty as long as no primitive has brought normals; after the first that
        // does, it must cover every vertex.
        if (index < 0 && mesh.normals.empty()) return;
        const std::size_t before = mesh.vertices.size() - n;
        // With 100 earlier vertices lacking normals and 50 new ones, the array is filled to 100
        // and then grows to 150, in step with the vertices.
        mesh.normals.resize(before);  // earlier primitives without normals get zero ones
        if (index < 0) {
            mesh.normals.resize(before + n);
            return;
        }
        const Accessor normals(_m, index, TINYGLTF_TYPE_VEC3, _limits);
        if (normals.count() != n) Refuse("normals do not match the positions");
        for (std::size_t i = 0; i < n; ++i) mesh.normals.push_back(Mirror(normals.Vec3(i)));
    }

    void ReadUv(const tinygltf::Primitive& primitive, engine::Mesh& mesh, std::size_t n) {
        const int index = Attribute(primitive, "TEXCOORD_0");
        // Follows the same filling scheme as the normals, so a mesh has either no texture
        // coordinates or one pair per vertex.
        if (index < 0 && mesh.uv.empty()) return;
        const std::size_t before = mesh.vertices.size() - n;
        mesh.uv.resize(before);
        if (index < 0) {
            mesh.uv.resize(before + n);
            return;
        }
        const Accessor uv(_m, index, TINYGLTF_TYPE_VEC2, _limits);
        if (uv.count() != n) Refuse("texture coordinates do not match the positions");
        for (std::size_t i = 0; i < n; ++i) mesh.uv.push_back({uv.Float(i, 0), uv.Float(i, 1)});
    }

    void ReadInfluences(const tinygltf::Primitive& primitive, engine::Mesh& mesh, std::size_t n, bool skinned) {
        const int joints = Attribute(primitive, "JOINTS_0"), weights = Attribute(primitive, "WEIGHTS_0");
        if (!skinned || joints < 0 || weights < 0) {
            // In a skinned part, a primitive without joints or weights gets default influences,
            // which keeps the array as long as the vertices.
            if (!mesh.influences.empty() || skinned) mesh.influences.resize(mesh.vertices.size());
            return;
        }
        mesh.influences.resize(mesh.vertices.size() - n);
        const Accessor j(_m, joints, TINYGLTF_TYPE_VEC4, _limits);
        const Accessor w(_m, weights, TINYGLTF_TYPE_VEC4, _limits);
        if (j.count() != n || w.count() != n) Refuse("bone influences do not match the positions");
        for (std::size_t i = 0; i < n; ++i) {
            engine::BoneInfluence influence;
            for (std::size_t k = 0; k < 4; ++k) {
                const float weight = w.Float(i, k);
                if (!std::isfinite(weight) || weight < 0.0f) Refuse("a bone weight is negative or not finite");
                const std::uint32_t bone = j.Uint(i, k);
                // An unused slot may hold any number, so the bone is checked just where it carries
                // weight. A bone of 900 with weight 0 is stored as bone 0.
                if (weight > 0.0f && bone >= mesh.bindPoses.size()) Refuse("a bone influence names a missing joint");
                influence.bone[k] = static_cast<std::uint16_t>(weight > 0.0f ? bone : 0);
                influence.weight[k] = weight;
            }
            mesh.influences.push_back(influence);
        }
    }

    void ReadTriangles(const tinygltf::Primitive& primitive, engine::Mesh& mesh, std::size_t base, std::size_t n) {
        std::vector<std::uint32_t> triangle;
        // The reference stays valid because no other submesh is added before this function
        // returns.
        auto& sub = mesh.subMeshes.emplace_back();
        // Takes one index at a time and writes out a triangle on the third, so indexed and plain
        // vertex lists share the same checks and winding.
        auto add = [&](std::uint32_t index) {
            // Compared with the primitive's own count before base is added; a larger index could
            // otherwise land on a neighbouring primitive's vertices.
            if (index >= n) Refuse("a triangle refers past its vertices");
            triangle.push_back(static_cast<std::uint32_t>(base + index));
            // With base 100, the indices 0, 1, 2 leave here as 100, 102, 101.
            if (triangle.size() < 3) return;
            // Mirroring reverses the winding: put it back.
            sub.insert(sub.end(), {triangle[0], triangle[2], triangle[1]});
            triangle.clear();
        };
        if (primitive.indices < 0) {
            // Without an index list, consecutive vertices form the triangles: 0 1 2, then 3 4 5.
            for (std::size_t i = 0; i < n; ++i) add(static_cast<std::uint32_t>(i));
        } else {
            const Accessor indices(_m, primitive.indices, TINYGLTF_TYPE_SCALAR, _limits);
            for (std::size_t i = 0; i < indices.count(); ++i) add(indices.Uint(i, 0));
        }
        // Seven indices make two triangles and leave one behind, which is refused rather than
        // dropped.
        if (!triangle.empty()) Refuse("a triangle list ends with a partial triangle");
    }

    std::shared_ptr<engine::Material> MaterialOf(int index) {
        // Keyed by the index in the file, so primitives with the same material share one object. A
        // missing or out-of-range index is cached under its own number too, with the default grey.
        if (const auto it = _materials.find(index); it != _materials.end()) return it->second;
        std::shared_ptr<engine::Material> material;
        if (index >= 0 && static_cast<std::size_t>(index) < _m.materials.size()) {
            const tinygltf::Material& src = _m.materials[static_cast<std::size_t>(index)];
            material = std::make_shared<engine::Material>("Standard", src.name);
            const auto& f = src.pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4) material->SetColor("_Color", {Finite(f[0]), Finite(f[1]), Finite(f[2]), Finite(f[3])});
        } else {
            material = std::make_shared<engine::Material>("Standard", "Default");
            material->SetColor("_Color", {0.8f, 0.8f, 0.8f, 1.0f});
        }
        _materials.emplace(index, material);
        return material;
    }

    void ReadClips() {
        if (_m.animations.size() > static_cast<std::size_t>(_limits.maxClips)) Refuse("too many animation clips");
        for (std::size_t a = 0; a < _m.animations.size(); ++a) {
            const tinygltf::Animation& src = _m.animations[a];
            auto clip = std::make_shared<engine::AnimationClip>(src.name.empty() ? "clip" + std::to_string(a) : src.name);
            // A clip loops unless its extras hold a boolean "loop" set to false; a missing value
            // or one of another type leaves looping on.
            clip->SetLoop(!(src.extras.Has("loop") && src.extras.Get("loop").IsBool() &&
                            !src.extras.Get("loop").Get<bool>()));
            // A file may animate one node through several channels. Keying by node gathers its
            // position, rotation and scale into a single track.
            std::map<int, engine::BoneTrack> tracks;
            for (const tinygltf::AnimationChannel& channel : src.channels) ReadChannel(src, channel, tracks);
            for (auto& [node, track] : tracks) clip->AddTrack(std::move(track));
            _out.clips.push_back(std::move(clip));
        }
    }

    void ReadChannel(const tinygltf::Animation& animation, const tinygltf::AnimationChannel& channel,
                     std::map<int, engine::BoneTrack>& tracks) {
        const bool position = channel.target_path == "translation", rotation = channel.target_path == "rotation",
                   scale = channel.target_path == "scale";
        // Returns before the node and sampler are checked, so an unused channel cannot cause a
        // refusal.
        if (!position && !rotation && !scale) return;  // morph weights: not used
        if (channel.target_node < 0 || static_cast<std::size_t>(channel.target_node) >= _out.nodes.size())
            Refuse("an animation channel targets a missing node");
        if (channel.sampler < 0 || static_cast<std::size_t>(channel.sampler) >= animation.samplers.size())
            Refuse("an animation channel has a missing sampler");
        const tinygltf::AnimationSampler& sampler = animation.samplers[static_cast<std::size_t>(channel.sampler)];
        const Accessor input(_m, sampler.input, TINYGLTF_TYPE_SCALAR, _limits);
        const Accessor output(_m, sampler.output, rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, _limits);
        const bool cubic = sampler.interpolation == "CUBICSPLINE";
        // A cubic spline's keys hold (in-tangent, value, out-tangent): the
        // values alone are played linearly.
        const std::size_t per = cubic ? 3 : 1, at = cubic ? 1 : 0;
        if (input.count() == 0 || output.count() != input.count() * per) Refuse("animation keys and values do not match");
        // Creates the track on the node's first accepted channel and finds it again for the later
        // ones.
        engine::BoneTrack& track = tracks[channel.target_node];
        // The same name that ReadParts puts in boneNames, so tracks and bones can be matched.
        track.bone = _out.nodes[static_cast<std::size_t>(channel.target_node)].name;
        const engine::KeyBlend blend = sampler.interpolation == "STEP" ? engine::KeyBlend::Step : engine::KeyBlend::Linear;
        std::vector<float> times(input.count());
        for (std::size_t i = 0; i < times.size(); ++i) {
            times[i] = input.Float(i, 0);
            // Equal neighbouring times pass; a step backwards does not. NaN has to be caught by
            // isfinite, as comparisons with it are false.
            if (!std::isfinite(times[i]) || times[i] < 0.0f || (i > 0 && times[i] < times[i - 1]))
                Refuse("animation key times are not ascending finite seconds");
        }
        if (rotation) {
            // Assigning the whole curve means a second rotation channel for the same node replaces
            // the first. Values are then added one per time.
            track.rotation = {times, {}, blend};
            for (std::size_t i = 0; i < times.size(); ++i) {
                const std::size_t k = i * per + at;
                const Quaternion q(output.Float(k, 0), output.Float(k, 1), output.Float(k, 2), output.Float(k, 3));
                // The sum of squares is not finite if one component is NaN or infinite, so a
                // single test covers all four. It must precede Mirror, which normalises.
                if (!std::isfinite(Quaternion::Dot(q, q))) Refuse("a rotation key is not finite");
                track.rotation.values.push_back(Mirror(q));
            }
            return;
        }
        engine::Vector3Curve& curve = position ? track.position : track.scale;
        curve = {times, {}, blend};
        for (std::size_t i = 0; i < times.size(); ++i) {
            const Vector3 v = output.Vec3(i * per + at);
            CheckFinite(v);
            // Positions change sides under the mirror; scales do not, just as in ReadPlacement.
            curve.values.push_back(position ? Mirror(v) : v);
        }
    }

    const tinygltf::Model& _m;
    const ModelLimits& _limits;
    Model& _out;
    // Indexed like the output's skins; kept here until ReadParts copies the matrices into each
    // skinned mesh.
    std::vector<std::vector<Matrix4x4>> _inverseBinds;
    std::map<int, std::shared_ptr<engine::Material>> _materials;
    // Runs across all parts, so many small meshes cannot together slip past the limit.
    std::size_t _totalVertices = 0;
};

}  // namespace

ModelPtr LoadModel(std::string_view bytes, std::string name, std::string* error, const ModelLimits& limits) {
    // The outer boundary of loading: refusals and other standard exceptions, such as running out
    // of memory, end as a null result with a message.
    try {
        if (bytes.size() > limits.maxBytes || bytes.size() > std::numeric_limits<unsigned int>::max())
            Refuse("the model file is too large");
        // Done before Parse so that deeply nested JSON is turned away before the parser works
        // through it.
        CheckJsonDepth(IsGlb(bytes) ? GlbJson(bytes) : bytes, limits.maxJsonDepth);
        const tinygltf::Model parsed = Parse(bytes);
        // Filled through a local pointer; if Reader throws halfway, the incomplete model is
        // released and the caller does not see it.
        auto model = std::make_shared<Model>();
        model->name = std::move(name);
        Reader(parsed, limits, *model).Read();
        return model;
    } catch (const std::exception& e) {
        // The caller may pass null when it does not want the reason. On success the string is left
        // untouched.
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace citadel::model
