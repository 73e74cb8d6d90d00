/*
 * Shows a long scrolling list through a small set of recycled item views. The setters store the
 * count and the cap on views, CreateViews and ReturnToPool bring the number of views to what is
 * needed, and _resetItemIndex moves the window over the data. While the panel scrolls, LateUpdate
 * turns its position into a first index and hands that to _resetItemIndex. Filling a view is left
 * to the delegates, reached through RunRefresh. Two index bases meet here: the window index and
 * the per-view delegate count from 0, while UpdateIndex, ScrollTo, InsertIndex, RemoveIndex and
 * the batch delegate count from 1. Init has to run before positions are measured, since it records
 * the panel origin that scrolling is measured from.
 */
#include "ui/UIScrollGrid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "diagnostics/Logger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UISpringPanel.h"
#include "platform/ui/UIWidget.h"
#include "ui/ListShared.h"

using citadel::engine::GameObject;
using citadel::engine::Handle;
using citadel::engine::Transform;
using citadel::engine::Vector2;
using citadel::engine::Vector3;
using citadel::engine::Vector4;
namespace uikit = citadel::uikit;

namespace {

// The clip size as the grid measures it: rounded half to even, lowest bit
// cleared, less both soft borders.
int ViewSide(float clip, float softness) {
    // A clip of 303 becomes 302 here, and a softness of 4 then leaves 294.
    const int rounded = static_cast<int>(std::nearbyint(clip)) & ~1;
    return static_cast<int>(static_cast<float>(rounded) - 2.0f * softness);
}

// Counts the lines needed for a entries: 7 entries at 3 per line give (7 + 2) / 3 = 3. A line size
// of zero or less gives 0 rather than a division by zero.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

}  // namespace

// ---- layout ----------------------------------------------------------------

int UIScrollGrid::PosVector::cellsPerLine() const {
    // In a horizontal list a line is a column and _gridSize.x is the number of cells in it; the
    // other movements read _gridSize.y.
    const float cells = _movement == Movement::Horizontal ? _gridSize.x : _gridSize.y;
    // The range is tested before the cast because converting a NaN or an oversized float to int is
    // undefined. A fraction is dropped, so 3.9 gives 3 cells.
    return cells >= 1.0f && cells < 1e6f ? static_cast<int>(cells) : 0;
}

Vector3 UIScrollGrid::PosVector::operator[](int i) const {
    const int n = cellsPerLine();
    if (n <= 0 || i < 0) return {_x, _y, 0.0f};
    const float w = _itemSize.x, h = _itemSize.y, sx = _spaceSize.x, sy = _spaceSize.y;
    const auto line = static_cast<float>(i / n);
    const float k = static_cast<float>(i % n) - static_cast<float>(n - 1) / 2.0f;
    switch (_movement) {
    case Movement::Vertical: return {(w + sx) * k + _x, -(h + sy) * line - h / 2.0f + _y, 0.0f};
    case Movement::Horizontal: return {w / 2.0f + line * (w + sx) + _x, (h + sy) * k + _y, 0.0f};
    // Other movements stack lines upwards and put no gap between cells or between lines.
    default: return {w * k + _x, sy + h * (line + 1.0f) + _y, 0.0f};
    }
}

// ---- set-up ----------------------------------------------------------------

UIScrollGrid::Movement UIScrollGrid::movement() const {
    // Without a pane the answer is Custom, which makes isHorizontal and isVertical both false, so
    // the scrolling arithmetic is skipped.
    const uikit::UIScrollPane* p = pane();
    return p ? p->movement : Movement::Custom;
}

// A part is looked up again only while its handle is empty, so this can be called often and still
// finds a component that was added late.
void UIScrollGrid::FindParts() {
    if (!_scrollView) _scrollView = gameObject()->GetComponent<uikit::UIScrollPane>();
    if (!_panel) _panel = gameObject()->GetComponent<uikit::UIPanel>();
    if (!_tItemRoot) _tItemRoot = listshared::FindOrMakeRoot(*transform());
}

void UIScrollGrid::Awake() {
    FindParts();
    UpdateRootPosition();
}

void UIScrollGrid::OnEnable() { Init(); }

// Puts the root on the edge where the list starts: the left edge of the clip for horizontal, the
// top edge for vertical. With a clip centred on 0 and 400 high, the root sits at y = 200 and a
// first item 100 high is centred at 150. Other movements leave the root alone.
void UIScrollGrid::UpdateRootPosition() {
    Transform* root = _tItemRoot.Get();
    const uikit::UIPanel* p = panel();
    if (!root || !p) return;
    const Vector4 clip = p->finalClipRegion();
    const Vector2 view = p->GetViewSize();
    if (isHorizontal()) root->SetLocalPosition({clip.x - view.x * 0.5f, clip.y, 0.0f});
    else if (isVertical()) root->SetLocalPosition({clip.x, clip.y + view.y * 0.5f, 0.0f});
}

// The layout follows the editor fields, which scripts may set after the
// component woke.
void UIScrollGrid::SyncLayout() {
    FindParts();
    _posList._itemSize = _itemSize;
    _posList._spaceSize = _spaceSize;
    _posList._gridSize = _gridSize;
    // Read after FindParts, because the movement comes from the pane found there.
    _posList._movement = movement();
}

// The layout is copied on every call, so changed editor fields take effect. The steps after the
// check run once, since repeating them would reset the scroll position and move the origin.
void UIScrollGrid::Init() {
    SyncLayout();
    if (_initialised) return;
    _initialised = true;
    if (uikit::UIScrollPane* p = pane()) {
        p->contentPivot = isHorizontal() ? uikit::UIPivot::Left : uikit::UIPivot::Top;
        p->ResetPosition();
    }
    // Taken after ResetPosition, so this is where the panel rests at the start of the list. Scroll
    // offsets and first indices are measured from it.
    _panelOrgLocalPos = _panelPos = transform()->localPosition();
    _UpdateMaxCompleteShowNum();
}

int UIScrollGrid::_getViewWidth() const {
    const uikit::UIPanel* p = panel();
    if (!p) return 0;
    // The soft border is subtracted only when the panel really clips softly; otherwise the
    // softness setting has no effect on the size.
    const bool soft = p->clipping() == uikit::UIPanel::Clipping::SoftClip;
    return ViewSide(p->finalClipRegion().z, soft ? p->clipSoftness().x : 0.0f);
}

int UIScrollGrid::_getViewHeight() const {
    const uikit::UIPanel* p = panel();
    if (!p) return 0;
    const bool soft = p->clipping() == uikit::UIPanel::Clipping::SoftClip;
    return ViewSide(p->finalClipRegion().w, soft ? p->clipSoftness().y : 0.0f);
}

// Views needed to cover the clip while scrolling: the lines that fit, rounded up, plus two spare
// lines for those partly visible at the ends. A view of 400 with items of 100, gaps of 10 and 3
// cells gives ceil(410 / 110) + 2 = 6 lines, so 18 views.
int UIScrollGrid::ComputedMaxShowNums() const {
    const int n = cellsPerLine();
    const float s = isHorizontal() ? _spaceSize.x : _spaceSize.y;
    const float h = isHorizontal() ? _itemSize.x : _itemSize.y;
    const float v = static_cast<float>(isHorizontal() ? _getViewWidth() : _getViewHeight());
    if (n <= 0 || s + h <= 0.0f) return 0;
    return static_cast<int>(std::floor((std::ceil((s + v) / (s + h)) + 2.0f) * static_cast<float>(n)));
}

// Entries that fit in full, with lines rounded down and no spares. One gap is added to the view
// because the last line needs none after it: a view of 430 with items of 100 and gaps of 10 holds
// 440 / 110 = 4 whole lines.
void UIScrollGrid::_UpdateMaxCompleteShowNum() {
    const int n = cellsPerLine();
    const float s = isHorizontal() ? _spaceSize.x : _spaceSize.y;
    const float h = isHorizontal() ? _itemSize.x : _itemSize.y;
    const float v = static_cast<float>(isHorizontal() ? _getViewWidth() : _getViewHeight());
    _iMaxCompleteShowNums =
        n > 0 && s + h > 0.0f ? static_cast<int>(std::floor(std::floor((s + v) / (s + h)) * static_cast<float>(n))) : 0;
}

// Zero or less asks for the computed number. The layout is synced first so that the computation
// sees the current sizes. Views are not made or parked until SetNum runs.
void UIScrollGrid::SetMaxShowNum(int maxShowNum) {
    SyncLayout();
    _iMaxShowNums = maxShowNum > 0 ? maxShowNum : ComputedMaxShowNums();
}

// ---- the window ------------------------------------------------------------

int UIScrollGrid::_GetFirstShowIndex(float revise) const {
    // Returns the 0-based first entry of a line, not clamped to the data; _resetItemIndex does
    // that. The result is a multiple of the cells per line.
    const int n = cellsPerLine();
    if (n <= 0) return 0;
    const Vector3 at = transform()->localPosition();
    if (isVertical()) {
        const float step = _spaceSize.y + _itemSize.y;
        if (step == 0.0f) return 0;
        return static_cast<int>(std::trunc((_spaceSize.y + (at.y - _panelOrgLocalPos.y) + revise) / step)) * n;
    }
    if (isHorizontal()) {
        const float step = _spaceSize.x + _itemSize.x;
        if (step == 0.0f) return 0;
        return static_cast<int>(std::trunc((-(at.x - _panelOrgLocalPos.x + revise) - _spaceSize.x) / step)) * n;
    }
    return 0;
}

std::vector<Transform*> UIScrollGrid::Live() const {
    std::vector<Transform*> views;
    views.reserve(_itemList.size());
    // A destroyed view stays in the result as null, so that places in it keep matching window
    // positions.
    for (const auto& h : _itemList) views.push_back(h.Get());
    return views;
}

std::vector<Transform*> UIScrollGrid::itemList() const { return Live(); }

void UIScrollGrid::_resetItemIndex(int first, bool update) {
    const int views = static_cast<int>(_itemList.size());
    const int count = _iCurrentNums;
    // Keeps the window inside the data: 20 entries and 6 views allow a first index of at most 14.
    // The outer max comes last, so having more views than entries gives 0 and not a negative
    // index.
    first = std::max(std::min(first, count - views), 0);
    const int old = _iCurrentItemIdx;
    if (first == old) return;
    Refresh moved;
    // Remembers a view whose entry changes, with the 1-based index it will show. Nothing is called
    // yet, because the list is still being rearranged.
    auto note = [&](int windowPosition, int dataIndex) {
        moved.views.push_back(_itemList[static_cast<std::size_t>(windowPosition)].Get());
        moved.indices.push_back(dataIndex);
    };
    // Moving back with an overlap, the last views go to the front. From 6 to 4 with 6 views, two
    // views move and are noted for entries 5 and 6, counted from 1; the other four keep their
    // content.
    if (first < old && old < first + views) {
        const int shift = old - first;
        std::rotate(_itemList.begin(), _itemList.end() - shift, _itemList.end());
        for (int k = 0; k < shift; ++k) note(k, first + k + 1);
    } else if (first > old && first < old + views) {
        // Moving forward, the first views go to the back. From 4 to 6 with 6 views, the two moved
        // views land at window positions 4 and 5 and are noted for entries 11 and 12, counted from
        // 1.
        const int shift = first - old;
        std::rotate(_itemList.begin(), _itemList.begin() + shift, _itemList.end());
        for (int k = 0; k < shift; ++k) note(views - shift + k, old + views + k + 1);
    } else {
        // With no overlap no view can keep its entry, so the order stays and the whole window is
        // noted.
        for (int k = 0; k < views; ++k) note(k, first + k + 1);
    }
    // Set before the delegates run, so that a script asking for the current index from inside one
    // gets the new window.
    _iCurrentItemIdx = first;
    // Unmoved views are handled too, because their window position is part of their name. Their
    // layout position comes out the same as before.
    for (int k = 0; k < views; ++k) {
        Transform* view = _itemList[static_cast<std::size_t>(k)].Get();
        if (!view) continue;
        view->SetLocalPosition(_posList[first + k]);
        view->gameObject()->SetName("Item" + std::to_string(k) + "-" + std::to_string(first + k));
        view->gameObject()->SetActive(k < count);
    }
    // Runs last, when the list, index and positions agree. Callers passing false refresh the
    // window themselves afterwards.
    if (update) RunRefresh(moved);
}

void UIScrollGrid::PlaceFrom(int windowPosition) {
    const int views = static_cast<int>(_itemList.size());
    for (int k = std::max(windowPosition, 0); k < views; ++k)
        if (Transform* view = _itemList[static_cast<std::size_t>(k)].Get())
            view->SetLocalPosition(_posList[_iCurrentItemIdx + k]);
}

void UIScrollGrid::LateUpdate() {
    const Vector3 at = transform()->localPosition();
    // A resting panel costs just this comparison.
    if (at.x == _panelPos.x && at.y == _panelPos.y && at.z == _panelPos.z) return;
    // Stored before the window moves: if a delegate shifts the panel during the refresh, the next
    // frame still sees a difference.
    _panelPos = at;
    _resetItemIndex(_GetFirstShowIndex(-20), true);
}

void UIScrollGrid::UpdateAtNewPosition() { _resetItemIndex(_GetFirstShowIndex(-20), true); }

// ---- refresh ---------------------------------------------------------------

int UIScrollGrid::CreationNumber(const Transform* view) const {
    if (!view) return -1;
    const auto it = _transform2Index.find(view->instanceId());
    return it == _transform2Index.end() ? -1 : it->second;
}

void UIScrollGrid::RunRefresh(const Refresh& refresh) {
    if (refresh.views.empty()) return;
    // A delegate may destroy this grid: keep it for the length of the calls.
    const auto keep = shared_from_this();
    // Both delegates are copied, since a call may replace or clear the members while they are
    // running.
    const ScrollViewDataChangeUpdateEx batch = _itemDataUpdateEx;
    const ScrollViewDataChangeUpdate each = _dataChangedUpdateDel;
    std::vector<int> numbers;
    numbers.reserve(refresh.views.size());
    // Creation numbers are looked up before the batch call, because that call may destroy views
    // and the lookup reads each one.
    for (const Transform* view : refresh.views) numbers.push_back(CreationNumber(view));
    if (batch) batch(refresh.views, refresh.indices);
    if (!each) return;
    for (std::size_t i = 0; i < refresh.views.size(); ++i) {
        const Transform* view = refresh.views[i];
        // An earlier call in this loop, or the batch call, may have destroyed this view.
        if (!citadel::engine::Object::IsAlive(view)) continue;
        // The per-view delegate gets a 0-based data index, hence the minus one; the batch delegate
        // above got the 1-based values.
        each(view->gameObject(), refresh.indices[i] - 1, numbers[i]);
    }
}

void UIScrollGrid::RefreshWindow() { UpdateIndexRange(1, _iCurrentNums); }

void UIScrollGrid::UpdateIndex(int index) {
    // With a window starting at 4, index 7 is window position 2. An entry outside the window is
    // ignored, as it is filled when scrolling brings it in.
    const int k = index - _iCurrentItemIdx - 1;
    if (k < 0 || k >= static_cast<int>(_itemList.size())) return;
    RunRefresh({{_itemList[static_cast<std::size_t>(k)].Get()}, {index}});
}

void UIScrollGrid::UpdateIndexRange(int first, int last) {
    if (last < first) return;
    const int views = static_cast<int>(_itemList.size());
    // The range is cut to the window. For 1 to 7 with a window of 6 starting at 4, positions 0 to
    // 2 are refreshed with indices 5 to 7.
    const int from = std::max(first - 1, _iCurrentItemIdx);
    const int to = std::min(last - 1, _iCurrentItemIdx + views - 1);
    if (from > to) return;
    Refresh r;
    for (int i = from; i <= to; ++i) {
        r.views.push_back(_itemList[static_cast<std::size_t>(i - _iCurrentItemIdx)].Get());
        r.indices.push_back(i + 1);
    }
    RunRefresh(r);
}

// ---- views -----------------------------------------------------------------

void UIScrollGrid::CreateViews(int windowPosition, int count) {
    Transform* root = _tItemRoot.Get();
    const GameObject* prefab = _gItemPrefab.Get();
    if (!root || count <= 0) return;
    windowPosition = std::clamp(windowPosition, 0, static_cast<int>(_itemList.size()));
    bool made = false;
    for (int i = 0; i < count; ++i) {
        Transform* view = nullptr;
        // Pooled views are used before new ones are made. Handles whose view has been destroyed
        // are dropped on the way.
        while (!view && !_tmpList.empty()) {
            view = _tmpList.front().Get();
            _tmpList.erase(_tmpList.begin());
        }
        if (!view) {
            if (!prefab) return;
            GameObject* copy = citadel::engine::Instantiate(*prefab, root);
            if (!copy) return;
            view = copy->transform();
            // The creation number stays with the view through pooling and reordering, so a script
            // can use it as a stable key for data it keeps per view.
            _transform2Index[view->instanceId()] = _transform2IndexCount++;
            _made.emplace_back(view);
            made = true;
        }
        view->gameObject()->SetActive(true);
        view->SetLocalScale(prefab ? prefab->transform()->localScale() : Vector3::one());
        view->SetLocalPosition(_posList[windowPosition + i + _iCurrentItemIdx]);
        _itemList.insert(_itemList.begin() + windowPosition + i, Handle<Transform>(view));
    }
    if (made && _itemCreatedDelForLua) {
        // The delegate receives every view made so far in creation order, pooled ones included,
        // and not just the new ones.
        std::vector<Transform*> all;
        for (const auto& h : _made) all.push_back(h.Get());
        const ScrollViewItemCreateDelForLua created = _itemCreatedDelForLua;
        created(all);
    }
    // Views behind the inserted ones have moved along in the window and need new positions.
    PlaceFrom(windowPosition);
}

// Parks one view without moving the rest; a caller that removes from the middle follows with
// PlaceFrom. The view goes to the front of the pool, so the latest one parked is reused first.
void UIScrollGrid::ReturnToPool(int windowPosition) {
    if (windowPosition < 0 || windowPosition >= static_cast<int>(_itemList.size())) return;
    const Handle<Transform> view = _itemList[static_cast<std::size_t>(windowPosition)];
    _itemList.erase(_itemList.begin() + windowPosition);
    if (Transform* t = view.Get()) {
        t->gameObject()->SetActive(false);
        _tmpList.insert(_tmpList.begin(), view);
    }
}

// Views are added and removed at the end, so the remaining ones keep their window positions and
// entries.
void UIScrollGrid::AdjustViewCount(int target) {
    target = std::max(target, 0);
    while (static_cast<int>(_itemList.size()) > target) ReturnToPool(static_cast<int>(_itemList.size()) - 1);
    const int missing = target - static_cast<int>(_itemList.size());
    if (missing > 0) CreateViews(static_cast<int>(_itemList.size()), missing);
}

// Parks the views, destroying none. Going from last to first leaves them at the front of the pool
// in window order, so CreateViews hands them out in that same order.
void UIScrollGrid::ClearItems() {
    if (!_tItemRoot) return;
    while (!_itemList.empty()) ReturnToPool(static_cast<int>(_itemList.size()) - 1);
}

// ---- counts ----------------------------------------------------------------

void UIScrollGrid::SetPrefab() {
    // An item assigned in the editor overrides any prefab passed in. It is switched off because it
    // serves only as the pattern for copies.
    if (GameObject* item = _scrollViewItem.Get()) {
        item->SetActive(false);
        _gItemPrefab = item;
    }
}

// The order matters. The panel returns to the start and the view cap is set, then the views are
// parked and the window index zeroed, so that SetNum builds a window from entry 0. The refresh
// comes last, when the delegate and positions are in place. A currentNums of zero or less lets the
// grid compute its own cap.
void UIScrollGrid::SetData(GameObject* itemPrefab, int maxNums, int currentNums, ScrollViewDataChangeUpdate del) {
    _gItemPrefab = itemPrefab;
    SetPrefab();
    ScrollTo(1, false);
    SetMaxShowNum(currentNums);
    _dataChangedUpdateDel = std::move(del);
    _iCurrentItemIdx = 0;
    ClearItems();
    SetNum(maxNums);
    AdjustNumberChangePosition();
    RefreshWindow();
}

void UIScrollGrid::SetData(GameObject* itemPrefab, int maxNums, int currentNums, ScrollViewDataChangeUpdate del,
                           ScrollViewItemCreateDelForLua delForLua) {
    // Stored first, because the other overload makes the views and that is when this delegate is
    // called.
    _itemCreatedDelForLua = std::move(delForLua);
    SetData(itemPrefab, maxNums, currentNums, std::move(del));
}

void UIScrollGrid::SetBasic(ScrollViewDataChangeUpdateEx update, GameObject* itemPrefab, int maxNums, int maxShowNum) {
    _itemDataUpdateEx = std::move(update);
    _gItemPrefab = itemPrefab;
    SetNum(maxNums);
    SetMaxShowNum(maxShowNum);
}

void UIScrollGrid::SetNum(int num) {
    num = std::max(num, 0);
    // A spring still running would carry the panel to a target computed for the earlier count.
    StopAction();
    // AdjustNumberChangePosition compares this with the new count to decide whether the panel must
    // move.
    _lastNum = _iCurrentNums;
    _iCurrentNums = num;
    Init();
    _UpdateMaxCompleteShowNum();
    if (_iMaxShowNums <= 0) SetMaxShowNum(0);
    if (num > _iMaxShowNums - 2) InstallSnapBack();
    // Short lists get one view per entry: with a cap of 18, 5 entries use 5 views and 500 use 18.
    // The views are not refreshed here.
    AdjustViewCount(std::min(num, _iMaxShowNums));
    Logger::Log("UIScrollGrid.SetNum() num:" + std::to_string(num));
}

void UIScrollGrid::AdjustNumberChangePosition() {
    if (_iCurrentNums == _lastNum) return;
    // Keeps the last screen full after the count shrinks: with 20 entries and 9 fitting
    // completely, the first index is at most 11. The views are moved without a refresh, which is
    // left to the caller.
    const int first = std::max(std::min(_GetFirstShowIndex(-20), _iCurrentNums - _iMaxCompleteShowNums), 0);
    _resetItemIndex(first, false);
    ScrollTo(first + 1, false);
    _lastNum = _iCurrentNums;
}

void UIScrollGrid::UpdateItem() {
    // The window settles first, so the refresh reports the entries that stay on show.
    AdjustNumberChangePosition();
    RefreshWindow();
}

void UIScrollGrid::UpdateItem(int maxNums) {
    Init();
    AdjustViewCount(std::min(std::max(maxNums, 0), _iMaxShowNums));
    UpdateIndexRange(1, maxNums);
}

void UIScrollGrid::ResetNumAndPosition(int maxNums, int idx) {
    SetNum(maxNums);
    AdjustNumberChangePosition();
    RefreshWindow();
    _resetItemIndex(idx, true);
    if (uikit::UIScrollPane* p = pane()) p->ResetPosition();
}

void UIScrollGrid::InsertIndex(int index) {
    const int count = _iCurrentNums;
    // Beyond the end means at the end: clamped before anything changes.
    const int p = std::min(std::max(index - 1, 0), count);
    // Both counts change together, so a later UpdateItem sees no difference and leaves the scroll
    // position alone.
    _iCurrentNums = _lastNum = count + 1;
    const int views = static_cast<int>(_itemList.size());
    const int first = _iCurrentItemIdx;
    // While there is room under the cap the window grows by one view. Just the new view is
    // refreshed, because the later ones keep their content and move along one place.
    if (views < _iMaxShowNums) {
        CreateViews(p - first, 1);
        UpdateIndex(p + 1);
        return;
    }
    if (views == 0 || p >= first + views) return;
    // With the window full, its last view is reused at the insertion point. For a window of 6
    // starting at 4, inserting at 0-based 5 puts it at position 1 and refreshes index 6. An
    // insertion before the window reuses it at position 0, since the entries have all moved along
    // by one.
    const int at = std::max(p - first, 0);
    const Handle<Transform> last = _itemList.back();
    _itemList.pop_back();
    _itemList.insert(_itemList.begin() + at, last);
    PlaceFrom(at);
    UpdateIndex(at + first + 1);
}

void UIScrollGrid::RemoveIndex(int index) {
    const int count = _iCurrentNums;
    if (count <= 0) return;  // nothing to remove, not even "the last"
    int p = index - 1;
    // An index of zero or less means the last entry.
    if (p < 0) p = count - 1;
    if (p > count - 1) return;
    const int views = static_cast<int>(_itemList.size());
    const int first = _iCurrentItemIdx;
    const bool atEnd = first + views == count;
    bool refreshWindow = false;
    if (views >= count) {
        ReturnToPool(p - first);
        PlaceFrom(p - first);
    } else if (p < first) {
        // Lowered before the window moves, because _resetItemIndex clamps against it.
        _iCurrentNums = count - 1;
        _resetItemIndex(first - 1, false);
        refreshWindow = true;
    } else if (p < first + views) {
        // At the end the window takes one entry from before it; elsewhere one
        // from after it.
        const int to = atEnd ? 0 : views - 1;
        // The removed entry's view is reused. In a window of 6 starting at 4, removing 0-based 6
        // sends its view to the last position, refreshed as index 10. At the end of a list of 20
        // the window starts at 14, so the view goes to the front, the window starts at 13 and
        // index 14 is refreshed.
        const Handle<Transform> view = _itemList[static_cast<std::size_t>(p - first)];
        _itemList.erase(_itemList.begin() + (p - first));
        _itemList.insert(_itemList.begin() + to, view);
        if (atEnd) _iCurrentItemIdx = first - 1;
        PlaceFrom(atEnd ? 0 : p - first);
        UpdateIndex(atEnd ? _iCurrentItemIdx + 1 : views + first);
    }
    const int n = cellsPerLine();
    // If the last line has just vanished, the panel moves back by one line so that the view does
    // not end in a blank one. With 3 cells per line, going from 10 to 9 entries drops 4 lines to
    // 3.
    if (views < count && atEnd && n > 0 && CeilDiv(count - 1, n) == CeilDiv(count, n) - 1) {
        const float line = isHorizontal() ? -(_itemSize.x + _spaceSize.x) : (_itemSize.y + _spaceSize.y);
        const Vector3 back = isHorizontal() ? Vector3{-line, 0.0f, 0.0f} : Vector3{0.0f, -line, 0.0f};
        uikit::MovePanelBy(*gameObject(), back);
    }
    _iCurrentNums = _lastNum = count - 1;
    // Every entry after the removed one moved up a place: all the window's
    // views show new entries, not only the one that moved.
    if (refreshWindow) RefreshWindow();
}

// ---- scrolling -------------------------------------------------------------

void UIScrollGrid::MovePanelTo(Vector3 target) {
    const Vector3 old = transform()->localPosition();
    uikit::MovePanelBy(*gameObject(), target - old);
}

// The index counts from 1, and 1 or less means the start, which works for an empty list too.
// Larger values are cut to the last entry.
void UIScrollGrid::ScrollTo(int index, bool action) {
    Init();
    const int count = _iCurrentNums;
    int i = 0;
    if (index > 1) {
        if (count <= 0) return;
        i = std::min(index - 1, count - 1);
    }
    const int n = cellsPerLine();
    Vector3 target = _panelOrgLocalPos;
    if (n > 0 && (isVertical() || isHorizontal())) {
        const float gap = isVertical() ? _spaceSize.y : _spaceSize.x;
        const float item = isVertical() ? _itemSize.y : _itemSize.x;
        const float view = static_cast<float>(isVertical() ? _getViewHeight() : _getViewWidth());
        if (item + gap == 0.0f) return;
        const int shown = static_cast<int>(std::floor((gap + view) / (item + gap) * static_cast<float>(n)));
        // Stops the panel from scrolling past the end. With 20 entries, 3 cells, a view of 430,
        // items of 100 and gaps of 10, shown is 12 and b is at most 21 - 12 = 9.
        const int b = shown > count ? 0 : std::min(i, CeilDiv(count, n) * n - shown);
        if (isVertical()) target.y = _panelOrgLocalPos.y - _posList[b].y - _itemSize.y * 0.5f;
        else target.x = _panelOrgLocalPos.x - _posList[b].x + _itemSize.x * 0.5f;
    }
    if (action) {
        uikit::UISpringPanel::Begin(*gameObject(), target, _fAutoVelocity);
        return;
    }
    // The panel jumps at once, but the window follows when LateUpdate notices the move.
    MovePanelTo(target);
}

// Forward scrolling gives a positive offset in both directions, although the panel moves up in one
// and left in the other. SetScrollOffset applies the same signs in reverse and does not limit the
// value.
float UIScrollGrid::GetScrollOffset() const {
    const Vector3 at = transform()->localPosition();
    if (isVertical()) return at.y - _panelOrgLocalPos.y;
    if (isHorizontal()) return _panelOrgLocalPos.x - at.x;
    return 0.0f;
}

void UIScrollGrid::SetScrollOffset(float offset) {
    Vector3 target = _panelOrgLocalPos;
    if (isVertical()) target.y += offset;
    else if (isHorizontal()) target.x -= offset;
    MovePanelTo(target);
}

void UIScrollGrid::StopAction() { uikit::UISpringPanel::Stop(*gameObject()); }

void UIScrollGrid::ChangeSize(Vector4 clipSize, Vector2 offset) {
    if (uikit::UIPanel* p = panel()) {
        p->SetBaseClipRegion(clipSize);
        p->SetClipOffset(offset);
    }
    // Measured after the clip has changed. _iMaxShowNums is not recomputed here, so the cap on
    // views stays as it was.
    _UpdateMaxCompleteShowNum();
    UpdateRootPosition();
}

void UIScrollGrid::InstallSnapBack() {
    uikit::UIScrollPane* p = pane();
    if (_dragFinishedSetting || !p) return;
    _dragFinishedSetting = true;
    // The callback holds a handle and not this, because it is stored in the pane and may be called
    // after the grid is gone.
    const Handle<UIScrollGrid> self(this);
    p->onDragFinished = [self] {
        if (UIScrollGrid* grid = self.Get()) grid->SnapBack();
    };
}

void UIScrollGrid::SnapBack() {
    listshared::SnapBackIfBeyondStart(*gameObject(), _panelOrgLocalPos, movement(), _fAutoVelocity);
}

// ---- lifetime --------------------------------------------------------------

void UIScrollGrid::OnDestroy() {
    _dataChangedUpdateDel = {};
    _itemCreatedDelForLua = {};
    _itemDataUpdateEx = {};
    // Views in the window and in the pool both came from _made, so this one pass destroys them
    // all.
    for (const auto& h : _made) citadel::engine::Object::Destroy(h.Get() ? h.Get()->gameObject() : nullptr);
    _itemList.clear();
    _tmpList.clear();
}

// Copies the settings alone. Views, counts and delegates belong to this grid, and sharing them
// would let two grids move the same views.
std::shared_ptr<citadel::engine::Component> UIScrollGrid::CopyForClone() const {
    return CopyAs<UIScrollGrid>([this](UIScrollGrid& copy) {
        copy._gridSize = _gridSize;
        copy._itemSize = _itemSize;
        copy._spaceSize = _spaceSize;
        copy._fAutoVelocity = _fAutoVelocity;
        copy._bMoveBeyondBound = _bMoveBeyondBound;
        copy._scrollViewItem = _scrollViewItem;
    });
}
