/*
 * Turns a frame's input events into notifications on the objects a camera shows. ProcessFrame
 * copies the device's events and passes each to Process, which sends pointer events through Down,
 * MoveMouse, Move and Up, and keys and text to the selected object. Press, Move and Release work
 * on one pointer's UITouch and ask HitTest what lies under a pixel; HitList answers from collider
 * and clip quads projected to the screen and sorted front to back. Handlers run in the middle of
 * these methods and may change anything, so targets are kept as handles and state is updated
 * before the sends that could re-enter.
 */
#include "platform/ui/UIInputHandler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Time.h"
#include "platform/ui/UIEventSend.h"
#include "platform/ui/UIInputDevice.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {

using engine::GameObject;
using engine::Handle;
using engine::Vector2;
using engine::Vector3;

namespace {

// Set only by CurrentTouch scopes. It points into a UITouch owned by some handler's _touches,
// which is why Forget refuses to erase the entry it names.
UITouch* g_current = nullptr;
Handle<engine::Camera> g_currentCamera;
// One selection for all handlers: a press through one camera takes the selection away from an
// object shown by another.
Handle<GameObject> g_selected;

// Names the pointer being delivered for the length of a scope.
class CurrentTouch {
public:
    // Scopes nest: a delivery started from inside another one puts the outer pointer back when it
    // ends, instead of clearing it.
    explicit CurrentTouch(UITouch* touch) : _previous(g_current) { g_current = touch; }
    ~CurrentTouch() { g_current = _previous; }
    CurrentTouch(const CurrentTouch&) = delete;
    CurrentTouch& operator=(const CurrentTouch&) = delete;

private:
    UITouch* _previous;
};

void Send(const Handle<GameObject>& target, const std::function<void(UIEventHandler&)>& notify) {
    SendUIEvent(target.Get(), notify);
}

float Now() { return engine::Time::unscaledTime(); }

bool IsMouse(int pointer) { return pointer < 0; }

// A convex quadrilateral on the screen, corners in order around it, with its
// bounding box for a quick rejection.
struct Quad {
    std::array<Vector2, 4> corner;
    Vector2 min, max;

    // Must run after the corners are filled in and again after any change to them, because
    // Contains trusts the box before it looks at the edges.
    void Bound() {
        min = max = corner[0];
        for (const Vector2& c : corner) {
            min = {std::min(min.x, c.x), std::min(min.y, c.y)};
            max = {std::max(max.x, c.x), std::max(max.y, c.y)};
        }
    }
    // Shoelace sum, signed by winding. Corners (0,0), (2,0), (2,3), (0,3) give 0 + 6 + 6 + 0 = 12,
    // twice the area of 6; the reverse order gives -12, so callers compare the absolute value.
    float TwiceArea() const {
        float a = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const Vector2 p = corner[i], q = corner[(i + 1) % 4];
            a += p.x * q.y - q.x * p.y;
        }
        return a;
    }
    // Edges included; either winding.
    bool Contains(Vector2 p) const {
        if (p.x < min.x || p.x > max.x || p.y < min.y || p.y > max.y) return false;
        // A point inside lies on the same side of all four edges, so mixed signs mean outside; a
        // zero (on an edge's line) counts for neither side. For the diamond (0,-1), (1,0), (0,1),
        // (-1,0), the point (0.9,0.9) passes the box, but the first edge gives +1.0 and the second
        // -0.8, so it is outside.
        bool anyPositive = false, anyNegative = false;
        for (std::size_t i = 0; i < 4; ++i) {
            const Vector2 a = corner[i], b = corner[(i + 1) % 4];
            const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            anyPositive |= cross > 0;
            anyNegative |= cross < 0;
        }
        return !(anyPositive && anyNegative);
    }
};

// The four corners of a rectangle (centre, size) in an object's x-y plane at
// depth z, in world space, appended to `out`.
void AppendCorners(const engine::Transform& t, Vector2 centre, Vector2 size, float z, std::vector<Vector3>& out) {
    const engine::Matrix4x4 m = t.localToWorldMatrix();
    const Vector2 h = size * 0.5f;
    const Vector2 offsets[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    for (const Vector2& o : offsets) out.push_back(m.MultiplyPoint3x4(Vector3(centre.x + o.x, centre.y + o.y, z)));
}

// The search starts at `t` itself, so a panel on the same object counts.
UIPanel* NearestPanel(const engine::Transform* t) {
    for (; t; t = t->parent())
        if (UIPanel* p = t->gameObject()->GetComponent<UIPanel>()) return p;
    return nullptr;
}

}  // namespace

// The colliders the camera can hit, measured once, in hit order.
struct UIInputHandler::HitList {
    struct Entry {
        Handle<engine::BoxCollider> collider;
        Quad quad;
        // Half-open range; an empty one means nothing clips this collider.
        std::uint32_t clipBegin = 0, clipEnd = 0;  // into clipsOf
        int panelDepth = 0, widgetDepth = 0;
        std::uint64_t widgetOrder = 0;  // later widgets draw over earlier ones
        float distance = 0;
    };
    std::vector<Entry> entries;
    std::vector<Quad> clips;
    std::vector<std::uint32_t> clipsOf;  // indices into clips
    // The frame the list was measured in; HitTest measures again when it differs from the current
    // one.
    std::int64_t frame = -1;

    void Build(const engine::Camera& camera);
    GameObject* Find(Vector2 pixel) const;

private:
    std::uint32_t ClipIndex(const UIPanel& panel, std::vector<Vector3>& points);
    // The clips of `panel` and the panels above it, as a range of clipsOf
    // shared by every collider whose nearest panel it is.
    std::pair<std::uint32_t, std::uint32_t> ClipChain(const UIPanel* panel, std::vector<Vector3>& points);
    // Both maps are caches for a single Build, which clears them first. Their raw panel pointers
    // are not looked up after it ends.
    std::unordered_map<const UIPanel*, std::uint32_t> _clipIndex;
    std::unordered_map<const UIPanel*, std::pair<std::uint32_t, std::uint32_t>> _chains;
};

// What the mouse hovers and the last click, for the handler as a whole rather than per pointer.
// `since` restarts when the hovered object changes and also on every mouse movement, so the
// tooltip delay counts time spent still.
struct UIInputHandler::Hover {
    Handle<GameObject> object;
    float since = 0;
    bool tooltipShown = false;
    Handle<GameObject> lastClick;
    float lastClickTime = 0;
};

std::uint32_t UIInputHandler::HitList::ClipIndex(const UIPanel& panel, std::vector<Vector3>& points) {
    const auto found = _clipIndex.find(&panel);
    if (found != _clipIndex.end()) return found->second;
    const engine::Vector4 r = panel.finalClipRegion();
    AppendCorners(*panel.transform(), {r.x, r.y}, {r.z, r.w}, 0.0f, points);
    // The clip's index is taken from `clips` while its corners go to `points`. Both grow together,
    // one quad to four points, so clip i always owns points 4i to 4i+3; Build fills in the empty
    // quad later.
    const auto index = static_cast<std::uint32_t>(clips.size());
    clips.emplace_back();
    _clipIndex.emplace(&panel, index);
    return index;
}

std::pair<std::uint32_t, std::uint32_t> UIInputHandler::HitList::ClipChain(const UIPanel* panel,
                                                                           std::vector<Vector3>& points) {
    if (!panel) return {0, 0};
    const auto found = _chains.find(panel);
    if (found != _chains.end()) return found->second;
    // The search goes on from the parent, since NearestPanel would otherwise find this same panel
    // and the recursion would not end.
    const engine::Transform* parent = panel->transform()->parent();
    const auto above = ClipChain(parent ? NearestPanel(parent) : nullptr, points);
    // Taken only after the recursion, which appends to clipsOf itself; earlier, the range would
    // include the ancestors' own entries. With clipping panel A above clipping panel B, A's chain
    // is [0] at range {0,1}; B then appends its clip 1 and a copy of A's 0, so clipsOf is [0,1,0]
    // and B's range is {1,3}.
    const auto begin = static_cast<std::uint32_t>(clipsOf.size());
    if (panel->clipping() != UIPanel::Clipping::None) clipsOf.push_back(ClipIndex(*panel, points));
    // Goes by index because push_back may move the vector's storage while the ancestors' part is
    // being read.
    for (std::uint32_t i = above.first; i < above.second; ++i) {
        const std::uint32_t clip = clipsOf[i];
        clipsOf.push_back(clip);
    }
    const std::pair chain{begin, static_cast<std::uint32_t>(clipsOf.size())};
    _chains.emplace(panel, chain);
    return chain;
}

void UIInputHandler::HitList::Build(const engine::Camera& camera) {
    entries.clear();
    clips.clear();
    clipsOf.clear();
    _clipIndex.clear();
    _chains.clear();
    frame = engine::Time::frameCount();
    const GameObject* root = camera.transform()->root()->gameObject();
    const auto mask = static_cast<std::uint32_t>(camera.cullMask());
    // Corners of the colliders first (4 per entry), then of the clip regions
    // (4 per clip, in the order the clips were met).
    std::vector<Vector3> colliderPoints, clipPoints;
    for (engine::BoxCollider* c : root->GetComponentsInChildren<engine::BoxCollider>()) {
        if (!c->enabled() || (mask & static_cast<std::uint32_t>(engine::LayerMask::Bit(c->gameObject()->layer()))) == 0)
            continue;
        Entry e;
        e.collider = c;
        const UIWidget* w = c->gameObject()->GetComponent<UIWidget>();
        if (w) {
            e.widgetDepth = w->depth();
            e.widgetOrder = w->creationOrder();
        }
        // A widget names its own panel; a collider without a widget falls back to the closest
        // panel at or above it, and keeps widget depth and order 0.
        const UIPanel* panel = w ? w->panel() : NearestPanel(c->transform());
        if (panel) e.panelDepth = panel->depth();
        std::tie(e.clipBegin, e.clipEnd) = ClipChain(panel, clipPoints);
        AppendCorners(*c->transform(), {c->center.x, c->center.y}, {c->size.x, c->size.y}, c->center.z,
                      colliderPoints);
        entries.push_back(e);
    }
    // One array holds the colliders' pixels, then the clips'. With 3 colliders and 2 clips it has
    // 12 + 8 points, and clip 1 starts at 12 + 4 = 16. Entries must keep their order until their
    // quads are filled, so filtering and sorting come afterwards.
    std::vector<Vector3> pixels(colliderPoints.size() + clipPoints.size());
    camera.WorldToPixelMany(colliderPoints.data(), pixels.data(), colliderPoints.size());
    camera.WorldToPixelMany(clipPoints.data(), pixels.data() + colliderPoints.size(), clipPoints.size());
    const bool perspective = camera.projection() == engine::Projection::Perspective;
    // Fills a quad from four projected points, with the mean corner depth as distance. Returns
    // false for one that cannot be hit: under perspective, when any corner is not in front of the
    // camera, as its projection would be meaningless; under any projection, when it is seen
    // edge-on and has practically no area.
    auto toQuad = [&](std::size_t first, Quad& q, float& distance) {
        bool behind = false;
        distance = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const Vector3 p = pixels[first + i];
            q.corner[i] = {p.x, p.y};
            distance += p.z * 0.25f;
            behind |= perspective && !(p.z > 0);
        }
        q.Bound();
        return !behind && std::fabs(q.TwiceArea()) > 1e-6f;
    };
    float unused = 0;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (!toQuad(colliderPoints.size() + 4 * i, clips[i], unused)) clips[i] = Quad{};  // sees nothing
    std::vector<Entry> kept;
    kept.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (toQuad(4 * i, entries[i].quad, entries[i].distance)) kept.push_back(entries[i]);
    entries = std::move(kept);
    // Find takes the first match, so this order decides who wins. The panel's depth outranks
    // everything: a widget of depth 0 in a panel of depth 5 beats one of depth 100 in a panel of
    // depth 1. Colliders equal in all four keys keep their hierarchy search order, as the sort is
    // stable.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.panelDepth != b.panelDepth) return a.panelDepth > b.panelDepth;
        if (a.widgetDepth != b.widgetDepth) return a.widgetDepth > b.widgetDepth;
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.widgetOrder > b.widgetOrder;
    });
}

// An entry that is clipped or no longer active is skipped rather than ending the search, so the
// collider beneath it can take the hit.
GameObject* UIInputHandler::HitList::Find(Vector2 pixel) const {
    for (const Entry& e : entries) {
        if (!e.quad.Contains(pixel)) continue;
        bool clipped = false;
        for (std::uint32_t i = e.clipBegin; i < e.clipEnd && !clipped; ++i) clipped = !clips[clipsOf[i]].Contains(pixel);
        if (clipped) continue;
        // Switched off or deactivated since it was measured: not hit.
        const engine::BoxCollider* c = e.collider.Get();
        if (c && c->activeAndEnabled()) return c->gameObject();
    }
    return nullptr;
}

UIInputHandler::UIInputHandler() : _hits(std::make_unique<HitList>()), _hover(std::make_unique<Hover>()) {}
UIInputHandler::~UIInputHandler() = default;

UIInputHandler* UIInputHandler::On(const engine::Component* camera) {
    return camera && camera->gameObject() ? camera->gameObject()->GetComponent<UIInputHandler>() : nullptr;
}

UITouch* UIInputHandler::currentTouch() { return g_current; }

engine::Camera* UIInputHandler::currentCamera() { return g_currentCamera.Get(); }

std::optional<Vector3> UIInputHandler::PixelToLocal(const engine::Camera& camera, Vector2 pixel,
                                                    const engine::Transform& transform) {
    const engine::Ray ray = camera.RayThroughPixel(Vector3(pixel.x, pixel.y, 0.0f));
    const engine::Matrix4x4 toLocal = transform.worldToLocalMatrix();
    const Vector3 origin = toLocal.MultiplyPoint3x4(ray.origin);
    // The ray is carried into local space as two points, whose difference cancels the transform's
    // translation. The plane is then z = 0: with origin.z = -10 and along.z = 2, t is 5 and the
    // point is five steps of `along` from the origin.
    const Vector3 along = toLocal.MultiplyPoint3x4(ray.origin + ray.direction) - origin;
    if (std::fabs(along.z) < 1e-9f) return std::nullopt;
    const float t = -origin.z / along.z;
    return Vector3(origin.x + along.x * t, origin.y + along.y * t, 0.0f);
}

GameObject* UIInputHandler::selectedObject() { return g_selected.Get(); }

void UIInputHandler::SetSelectedObject(GameObject* object) {
    const Handle<GameObject> next(object);
    if (next == g_selected) return;
    const Handle<GameObject> previous = g_selected;
    // Stored before anything is sent. If the old object's handler selects something else, that
    // nested call sends its own notifications, and the check below keeps this one from announcing
    // a selection that has already been replaced.
    g_selected = next;
    Send(previous, [](UIEventHandler& h) { h.OnSelect(false); });
    if (g_selected == next) Send(next, [](UIEventHandler& h) { h.OnSelect(true); });
}

engine::Camera* UIInputHandler::camera() const { return gameObject()->GetComponent<engine::Camera>(); }

void UIInputHandler::PrepareHitTest() {
    // The root sets the scale and the camera every hit test relies on.
    if (UIRoot* root = UIRoot::FindAbove(transform())) root->ApplyConvention();
    if (const engine::Camera* cam = camera()) _hits->Build(*cam);
    else *_hits = HitList{};
}

// Rectangles stay as measured for the rest of the frame: an object a handler moves is still hit at
// its old place until the next frame or an explicit PrepareHitTest.
GameObject* UIInputHandler::HitTest(Vector2 pixel) {
    if (_hits->frame != engine::Time::frameCount()) PrepareHitTest();
    return _hits->Find(pixel);
}

const UITouch* UIInputHandler::touch(int id) const {
    for (const auto& t : _touches)
        if (t->id == id) return t.get();
    return nullptr;
}

UITouch& UIInputHandler::Pointer(int id) {
    for (auto& t : _touches)
        if (t->id == id) return *t;
    // Each state has its own allocation, so a UITouch reference held during delivery stays valid
    // when another pointer is added and the vector grows.
    _touches.push_back(std::make_unique<UITouch>());
    _touches.back()->id = id;
    return *_touches.back();
}

void UIInputHandler::Forget(int id) {
    std::erase_if(_touches, [id](const std::unique_ptr<UITouch>& t) { return t->id == id && t.get() != g_current; });
}

void UIInputHandler::Update() { ProcessFrame(); }

void UIInputHandler::ProcessFrame() {
    const std::int64_t frame = engine::Time::frameCount();
    if (frame == _processedFrame) return;
    // Marked before the events are walked, so a handler that calls ProcessFrame during delivery
    // gets an immediate return instead of a second pass.
    _processedFrame = frame;
    // A copy: handlers may inject input (for the next frame) meanwhile.
    const std::vector<UIInputEvent> events = UIInputDevice::frameEvents();
    const Handle<engine::Camera> previousCamera = g_currentCamera;
    g_currentCamera = camera();
    if (!events.empty()) PrepareHitTest();
    for (const UIInputEvent& e : events) {
        // Checked before each event: once a handler switches this component off, the remaining
        // events of the frame are left undelivered.
        if (!activeAndEnabled()) break;
        Process(e);
    }
    // Runs in frames without events too, since the tooltip appears precisely when nothing happens.
    if (activeAndEnabled()) UpdateTooltip();
    g_currentCamera = previousCamera;
}

void UIInputHandler::Process(const UIInputEvent& e) {
    using Kind = UIInputEvent::Kind;
    switch (e.kind) {
        case Kind::Down: return Down(e.pointer, e.position);
        case Kind::Move:
            if (IsMouse(e.pointer)) return MoveMouse(e.position);
            // A touch that is not down starts a press here instead of moving; a drag is then
            // measured from this position.
            if (const UITouch* t = touch(e.pointer); !t || !t->isDown) return Down(e.pointer, e.position);
            {
                UITouch& t = Pointer(e.pointer);
                const CurrentTouch current(&t);
                Move(t, e.position);
            }
            return;
        case Kind::Up:
        case Kind::Cancel: return Up(e.pointer, e.position, e.kind == Kind::Cancel);
        case Kind::Scroll: return Scroll(e.scroll);
        case Kind::KeyDown: return Key(e.key);
        case Kind::Text: return Send(g_selected, [&e](UIEventHandler& h) { h.OnText(e.text); });
        case Kind::KeyUp: return;
    }
}

bool UIInputHandler::AnyMouseButtonDown() const {
    for (const auto& t : _touches)
        if (IsMouse(t->id) && t->isDown) return true;
    return false;
}

void UIInputHandler::Down(int pointer, Vector2 position) {
    UITouch& t = Pointer(pointer);
    const CurrentTouch current(&t);
    // A second press without a release between ends the first as cancelled, so its object still
    // gets OnPress(false) but no click.
    if (t.isDown) Release(t, true);
    // The mouse comes to where it presses before it presses.
    if (IsMouse(pointer) && !AnyMouseButtonDown()) MoveHover(HitTest(position));
    t.position = position;
    t.delta = Vector2::zero();
    Press(t);
}

void UIInputHandler::Up(int pointer, Vector2 position, bool cancelled) {
    UITouch& t = Pointer(pointer);
    {
        const CurrentTouch current(&t);
        // A touch that ends without having begun is a tap.
        if (!t.isDown && !IsMouse(pointer) && !cancelled) {
            t.position = position;
            Press(t);
        }
        // The release point may differ from the last move, so the missing movement is delivered
        // first. Pressed at (0,0) and released at (50,0) with no move between, the pointer passes
        // the threshold of 10 here and ends as a drag, not a click.
        if (!(t.position == position)) Move(t, position);
        Release(t, cancelled);
    }
    if (!IsMouse(pointer)) Forget(pointer);
    else if (!AnyMouseButtonDown()) MoveHover(HitTest(position));
}

void UIInputHandler::MoveMouse(Vector2 position) {
    HideTooltip();
    _hover->since = Now();
    bool dragging = false;
    // The three buttons share one mouse, so each state follows the position even when its button
    // is up; Scroll reads it from the left button's state. Only held buttons go through Move and
    // can drag.
    for (int id : {UIInputDevice::kLeftButton, UIInputDevice::kRightButton, UIInputDevice::kMiddleButton}) {
        UITouch& t = Pointer(id);
        const CurrentTouch current(&t);
        dragging |= t.isDown;
        if (t.isDown) Move(t, position);
        else {
            t.delta = position - t.position;
            t.position = position;
        }
    }
    // While a button is held the hover stays where it was; Up tests it again when the last button
    // is released.
    if (!dragging) {
        const CurrentTouch current(&Pointer(UIInputDevice::kLeftButton));
        MoveHover(HitTest(position));
    }
}

void UIInputHandler::Press(UITouch& t) {
    HideTooltip();
    const Handle<GameObject> hit(HitTest(t.position));
    t.isDown = true;
    t.pressed = t.current = hit;
    t.dragged = nullptr;
    t.dragStarted = false;
    t.pressPosition = t.position;
    t.pressTime = Now();
    Send(hit, [](UIEventHandler& h) { h.OnPress(true); });
    // Reads t.pressed again instead of using `hit`, because an OnPress handler may have moved the
    // press to another object, which should then take the selection.
    SetSelectedObject(t.pressed.Get());
}

void UIInputHandler::Move(UITouch& t, Vector2 position) {
    t.delta = position - t.position;
    t.position = position;
    if (!t.isDown) return;
    const Handle<GameObject> hit(HitTest(position));
    // A press that hit nothing never becomes a drag, and the distance must exceed the threshold.
    // Pressed at (100,100) with 10 pixels, a move to (106,100) does nothing; one to (108,108) is
    // about 11.3 away and starts the drag, with delta (8,8) rather than (2,8).
    if (!t.dragStarted && t.pressed && (position - t.pressPosition).magnitude() > dragThreshold) {
        t.dragStarted = true;
        t.dragged = t.pressed;
        // The first drag carries all the movement since the press.
        t.delta = position - t.pressPosition;
        Send(t.dragged, [](UIEventHandler& h) { h.OnDragStart(); });
    }
    if (!t.dragStarted) {
        t.current = hit;
        return;
    }
    if (!(hit == t.current)) {
        const Handle<GameObject> left = t.current;
        t.current = hit;
        Send(left, [&t](UIEventHandler& h) { h.OnDragOut(t.dragged.Get()); });
        Send(hit, [&t](UIEventHandler& h) { h.OnDragOver(t.dragged.Get()); });
    }
    // Copied so that every component gets the same movement even if one changes the touch.
    // t.dragged is read only at this point, so a drag handed to another object in OnDragStart
    // continues there at once.
    const Vector2 delta = t.delta;
    Send(t.dragged, [delta](UIEventHandler& h) { h.OnDrag(delta); });
}

void UIInputHandler::Release(UITouch& t, bool cancelled) {
    if (!t.isDown) return;
    // Cleared before anything is sent: if a handler switches this component off, OnDisable calls
    // Release again and it returns at once. The handles are copied for the same reason, so the
    // rest of the sequence reaches the objects it began with.
    t.isDown = false;
    const Handle<GameObject> pressed = t.pressed;
    const Handle<GameObject> dragged = t.dragged;
    const bool wasDrag = t.dragStarted;
    const Handle<GameObject> hit(cancelled ? nullptr : HitTest(t.position));
    t.current = hit;
    Send(pressed, [](UIEventHandler& h) { h.OnPress(false); });
    if (wasDrag) {
        if (hit && !(hit == dragged)) Send(hit, [&dragged](UIEventHandler& h) { h.OnDrop(dragged.Get()); });
        Send(dragged, [](UIEventHandler& h) { h.OnDragEnd(); });
    } else if (!cancelled && pressed && hit == pressed) {
        Click(pressed);
    }
    t.pressed = t.dragged = nullptr;
    t.dragStarted = false;
}

void UIInputHandler::Click(const Handle<GameObject>& target) {
    Send(target, [](UIEventHandler& h) { h.OnClick(); });
    const float now = Now();
    if (_hover->lastClick == target && now - _hover->lastClickTime <= doubleClickTime) {
        // Forgotten after a double click, so a third quick click starts a new pair. With 0.25
        // seconds, clicks at 0, 0.2 and 0.4 give OnClick, then OnClick and OnDoubleClick, then
        // OnClick alone.
        _hover->lastClick = nullptr;
        Send(target, [](UIEventHandler& h) { h.OnDoubleClick(); });
        return;
    }
    _hover->lastClick = target;
    _hover->lastClickTime = now;
}

void UIInputHandler::MoveHover(GameObject* over) {
    const Handle<GameObject> next(over);
    if (next == _hover->object) return;
    // Must come before the hovered object is replaced, because HideTooltip notifies whatever
    // _hover->object names; later, the new object would be told to hide a tooltip it never showed.
    HideTooltip();
    const Handle<GameObject> previous = _hover->object;
    _hover->object = next;
    _hover->since = Now();
    Send(previous, [](UIEventHandler& h) { h.OnHover(false); });
    Send(next, [](UIEventHandler& h) { h.OnHover(true); });
}

void UIInputHandler::UpdateTooltip() {
    if (_hover->tooltipShown || !_hover->object || AnyMouseButtonDown()) return;
    if (Now() - _hover->since < tooltipDelay) return;
    _hover->tooltipShown = true;
    const CurrentTouch current(&Pointer(UIInputDevice::kLeftButton));
    Send(_hover->object, [](UIEventHandler& h) { h.OnTooltip(true); });
}

void UIInputHandler::HideTooltip() {
    if (!_hover->tooltipShown) return;
    // Cleared before sending, so a nested call from the handler does not send OnTooltip(false)
    // twice.
    _hover->tooltipShown = false;
    Send(_hover->object, [](UIEventHandler& h) { h.OnTooltip(false); });
}

void UIInputHandler::Scroll(float delta) {
    HideTooltip();
    UITouch& t = Pointer(UIInputDevice::kLeftButton);
    const CurrentTouch current(&t);
    Send(Handle<GameObject>(HitTest(t.position)), [delta](UIEventHandler& h) { h.OnScroll(delta); });
}

void UIInputHandler::Key(int key) {
    // Held in a copy so that OnSubmit goes to the object that got the key, even when its OnKey
    // moved the selection.
    const Handle<GameObject> target = g_selected;
    Send(target, [key](UIEventHandler& h) { h.OnKey(key); });
    if (key == static_cast<int>(UIKey::Return) || key == static_cast<int>(UIKey::KeypadEnter))
        Send(target, [](UIEventHandler& h) { h.OnSubmit(); });
}

// Switched off (input locked) or going away: what was pressed is released
// without a click, and the hover ends. The pointer states stay (a delivery
// may be under way on one of them).
void UIInputHandler::OnDisable() {
    // With the object itself dying, nothing is sent. The states are reset in place, keeping id and
    // position, because a method further up the stack may still hold a reference to one of them.
    if (gameObject()->IsDying()) {
        for (auto& t : _touches) {
            UITouch idle;
            idle.id = t->id;
            idle.position = t->position;
            *t = idle;
        }
        *_hover = Hover{};
        return;
    }
    for (auto& t : _touches) {
        const CurrentTouch current(t.get());
        Release(*t, true);
    }
    MoveHover(nullptr);
    _processedFrame = -1;
}

std::shared_ptr<engine::Component> UIInputHandler::CopyForClone() const {
    // Only the settings are copied. The clone starts with no tracked pointers, no hover and an
    // unmeasured hit list.
    return CopyAs<UIInputHandler>([this](UIInputHandler& copy) {
        copy.dragThreshold = dragThreshold;
        copy.doubleClickTime = doubleClickTime;
        copy.tooltipDelay = tooltipDelay;
    });
}

}  // namespace citadel::uikit
