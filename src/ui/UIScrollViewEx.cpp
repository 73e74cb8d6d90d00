/*
 * Holds two scrolling lists and their common base, which keep a fixed set of views and never
 * reorder them. While scrolling, entry i belongs to view i modulo the number of views, so a window
 * move touches just the views whose entry left. Item positions come from a table with one slot per
 * entry, rebuilt when the count changes. SetData starts a task that fills the table, makes the
 * views, tells the script and then shows the first entries over several frames. Afterwards
 * LateUpdate follows the scrolling: UIScrollViewEx by the panel's position, UIScrollViewExEx by
 * its clip offset.
 */
#include "ui/UIScrollViewEx.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UISpringPanel.h"
#include "ui/ListShared.h"

using citadel::engine::GameObject;
using citadel::engine::Handle;
using citadel::engine::Task;
using citadel::engine::Transform;
using citadel::engine::Vector2;
using citadel::engine::Vector3;
using citadel::engine::Vector4;
using citadel::engine::WaitForFrames;
namespace uikit = citadel::uikit;

namespace {

// Where new views wait until ResetPostion gives them a cell.
const Vector3 kParked{10000.0f, 10000.0f, 10000.0f};

// A negative count rounds towards zero, so -5 by 3 gives -1. LateUpdate meets this when there are
// fewer entries than views.
int CeilDiv(int a, int b) { return b > 0 ? static_cast<int>(std::ceil(static_cast<double>(a) / b)) : 0; }

// Wraps an index into the set of views: with 6 views, 13 gives 1 and -1 gives 5. The second modulo
// is needed because % keeps the sign of a negative index.
int Ring(long long i, int count) { return count > 0 ? static_cast<int>(((i % count) + count) % count) : 0; }

}  // namespace

// ---- shared ----------------------------------------------------------------

template <class Owner>
void ScrollViewExCommon<Owner>::FindParts() {
    if (!_scrollView) _scrollView = this->gameObject()->template GetComponent<uikit::UIScrollPane>();
    if (!_panel) _panel = this->gameObject()->template GetComponent<uikit::UIPanel>();
    if (!_tItemRoot) _tItemRoot = listshared::FindOrMakeRoot(*this->transform());
}

template <class Owner>
void ScrollViewExCommon<Owner>::ChangeSize(Vector4 clipSize, Vector2 offset) {
    if (uikit::UIPanel* p = panel()) {
        p->SetBaseClipRegion(clipSize);
        p->SetClipOffset(offset);
    }
    // Must follow the clip change, since the root is placed from the view size.
    PlaceRoot();
}

// Destroys the views, with no pool behind them, so the next SetData has to make new ones.
template <class Owner>
void ScrollViewExCommon<Owner>::ClearItems() {
    if (!_tItemRoot) return;
    for (const auto& view : _itemList)
        if (Transform* t = view.Get()) citadel::engine::Object::Destroy(t->gameObject());
    _itemList.clear();
}

template <class Owner>
std::vector<Transform*> ScrollViewExCommon<Owner>::itemList() const {
    std::vector<Transform*> views;
    // Destroyed views stay as null so that the place in the result is still the view number.
    for (const auto& h : _itemList) views.push_back(h.Get());
    return views;
}

template <class Owner>
void ScrollViewExCommon<Owner>::TakeTemplate(GameObject* itemPrefab) {
    _gItemPrefab = itemPrefab;
    // An item set in the editor wins over the prefab passed in, and is hidden because it is just
    // the pattern for copies.
    if (GameObject* item = _scrollViewItem.Get()) {
        item->SetActive(false);
        _gItemPrefab = item;
    }
}

// Returns null, leaving the list unchanged, when the template or root is gone or the copy fails.
// Callers stop making views at that point.
template <class Owner>
Transform* ScrollViewExCommon<Owner>::MakeView() {
    const GameObject* prefab = _gItemPrefab.Get();
    Transform* root = _tItemRoot.Get();
    if (!prefab || !root) return nullptr;
    GameObject* copy = citadel::engine::Instantiate(*prefab, root);
    if (!copy) return nullptr;
    copy->SetActive(true);
    copy->transform()->SetLocalScale(prefab->transform()->localScale());
    // Appended and never moved, so the place in the list is the view's lasting number, which Ring
    // computes and the script receives.
    _itemList.emplace_back(copy->transform());
    return copy->transform();
}

template <class Owner>
void ScrollViewExCommon<Owner>::Notify(int view, int dataIndex) {
    if (view < 0 || view >= viewCount()) return;
    Transform* t = _itemList[static_cast<std::size_t>(view)].Get();
    // Copied because the call may replace or clear the member while it is running.
    const ScrollViewDataChangeUpdate del = _dataChangedUpdateDel;
    if (t && del) del(t->gameObject(), dataIndex, view);
}

template <class Owner>
void ScrollViewExCommon<Owner>::Place(int view, long long dataIndex) {
    if (view < 0 || view >= viewCount()) return;
    Transform* t = _itemList[static_cast<std::size_t>(view)].Get();
    // The index is 64 bits wide so that a start index plus a view number cannot overflow. If the
    // table yields no position, the view stays where it is.
    if (const Vector3* at = listshared::PositionAt(_posList, dataIndex); t && at) t->SetLocalPosition(*at);
}

template <class Owner>
void ScrollViewExCommon<Owner>::SetViewActive(int view, bool active) {
    if (view < 0 || view >= viewCount()) return;
    if (Transform* t = _itemList[static_cast<std::size_t>(view)].Get()) t->gameObject()->SetActive(active);
}

template <class Owner>
void ScrollViewExCommon<Owner>::CallCreated() {
    const ScrollViewItemCreateDelForLua created = _itemCreatedDelForLua;
    if (created) created(itemList());
}

template <class Owner>
void ScrollViewExCommon<Owner>::ForgetAll() {
    // The delegates are dropped before the views are destroyed, so no later notification can reach
    // the script.
    _dataChangedUpdateDel = {};
    _itemCreatedDelForLua = {};
    ClearItems();
}

template <class Owner>
void ScrollViewExCommon<Owner>::CopyFieldsInto(ScrollViewExCommon& copy) const {
    copy._gridSize = _gridSize;
    copy._itemSize = _itemSize;
    copy._spaceSize = _spaceSize;
    copy._fAutoVelocity = _fAutoVelocity;
    copy._bMoveBeyondBound = _bMoveBeyondBound;
    copy._scrollViewItem = _scrollViewItem;
}

// The base's member functions are defined in this source file, so other sources can link to them
// only for the owners instantiated here. A further owner needs its own line.
template class ScrollViewExCommon<UIScrollViewEx>;
template class ScrollViewExCommon<UIScrollViewExEx>;

// ---- UIScrollViewEx ---------------------------------------------------------

void UIScrollViewEx::Awake() {
    FindParts();
    PlaceRoot();
}

// The cells are centred across the line, so the root goes to the middle of the starting edge: the
// top for vertical, the left for horizontal.
void UIScrollViewEx::PlaceRoot() {
    Transform* root = _tItemRoot.Get();
    if (!root) return;
    const Vector2 view = viewSize();
    if (isVertical()) root->SetLocalPosition({0.0f, view.y / 2.0f, 0.0f});
    else if (isHorizontal()) root->SetLocalPosition({-view.x / 2.0f, 0.0f, 0.0f});
}

// Must run after every change of the count or layout, because Place and GotoIndex read the table
// and not the settings. Without cells or entries the table is left empty.
void UIScrollViewEx::ComputePositions() {
    const int n = cellsPerLine();
    _posList.clear();
    if (n <= 0 || _iMaxNums <= 0) return;
    _posList.reserve(static_cast<std::size_t>(_iMaxNums));
    const float w = _itemSize.x, h = _itemSize.y, sx = _spaceSize.x, sy = _spaceSize.y;
    for (int i = 0; i < _iMaxNums; ++i) {
        // Centres the line on the root: 4 cells give -1.5, -0.5, 0.5 and 1.5, so items 100 wide
        // with gaps of 10 sit at -165, -55, 55 and 165.
        const float k = static_cast<float>(i % n) - static_cast<float>(n - 1) / 2.0f;
        const auto line = static_cast<float>(i / n);
        if (isVertical()) _posList.push_back({(w + sx) * k, -(h + sy) * line - h / 2.0f, 0.0f});
        else if (isHorizontal()) _posList.push_back({w / 2.0f + line * (w + sx), (h + sy) * k, 0.0f});
        else _posList.push_back({w * k, sy + h + h * line, 0.0f});
    }
}

void UIScrollViewEx::SetData(GameObject* itemPrefab, int maxNums, int currentNums, ScrollViewDataChangeUpdate del) {
    FindParts();
    TakeTemplate(itemPrefab);
    _iCurrentItemIdx = 0;
    _iMaxNums = std::max(maxNums, 0);
    _iCurrentNums = std::max(currentNums, 0);
    _dataChangedUpdateDel = std::move(del);
    // Holds LateUpdate off until Initialise has finished; otherwise it could move the window over
    // views that are not yet made.
    _ready = false;
    // A set-up still waiting for its next frame would otherwise go on beside the new one and work
    // on the same views.
    StopTask(_task);
    _task = StartTask(Initialise());
}

void UIScrollViewEx::SetData(GameObject* itemPrefab, int maxNums, int currentNums, ScrollViewDataChangeUpdate del,
                             ScrollViewItemCreateDelForLua delForLua) {
    // Has to be in place before the task starts, as Initialise calls it once the views exist.
    _itemCreatedDelForLua = std::move(delForLua);
    SetData(itemPrefab, maxNums, currentNums, std::move(del));
}

Task UIScrollViewEx::CreateViews() {
    if (_iMaxNums >= 1) {
        // The list snaps back to its start when there are at least two fewer entries than
        // requested views: 3 entries with 5 views qualify, 4 do not. The flag keeps the handler
        // from being installed twice.
        if (_iMaxNums < _iCurrentNums - 1 && pane() && !_snapBack) {
            _snapBack = true;
            const Handle<UIScrollViewEx> self(this);
            pane()->onDragFinished = [self] {
                if (UIScrollViewEx* v = self.Get())
                    listshared::SnapBackIfBeyondStart(*v->gameObject(), v->_panelOrgLocalPos, v->movement(),
                                                      v->_fAutoVelocity);
            };
        }
        const int wanted = std::min(_iCurrentNums, _iMaxNums);
        // Views from an earlier SetData are kept and only the missing ones made. Surplus ones are
        // not destroyed; ResetPostion hides those with no entry.
        while (viewCount() < wanted) {
            Transform* view = MakeView();
            if (!view) break;
            view->SetLocalPosition(kParked);
        }
        _iCurrentNums = std::max(wanted, viewCount());
        dataIndexMap.resize(static_cast<std::size_t>(viewCount()), 0);
    }
    // The wait applies even when nothing was made, so the caller goes on in a later frame in both
    // cases.
    co_await WaitForFrames{1};
}

Task UIScrollViewEx::Initialise() {
    // Comes first because ResetPostion below takes the positions from this table.
    ComputePositions();
    co_await CreateViews();
    CallCreated();
    // Maps and places the views without telling the script; UpdateItem then reports the mapping.
    ResetPostion(0, true);
    UpdateItem();
    co_await WaitForFrames{1};
    if (uikit::UIScrollPane* p = pane()) {
        p->contentPivot = isHorizontal() ? uikit::UIPivot::Left : uikit::UIPivot::Top;
        p->ResetPosition();
    }
    // Recorded after the pane's reset, so it is the resting position at the start of the list,
    // which the snap-back uses as its reference.
    _panelOrgLocalPos = _panelPos = transform()->localPosition();
    _ready = true;
}

void UIScrollViewEx::LateUpdate() {
    if (!_ready) return;
    const Vector3 at = transform()->localPosition();
    if (at.x == _panelPos.x && at.y == _panelPos.y && at.z == _panelPos.z) return;
    _panelPos = at;
    const int n = cellsPerLine();
    const float lineSize = isVertical() ? _itemSize.y + _spaceSize.y : _itemSize.x + _spaceSize.x;
    if (n <= 0 || lineSize == 0.0f) return;
    int line = 0;
    if (isVertical()) line = static_cast<int>(std::trunc((at.y + static_cast<float>(delta_y)) / lineSize));
    else if (isHorizontal()) line = static_cast<int>(std::trunc((static_cast<float>(delta_x) - at.x) / lineSize));
    const int first = std::max(line * n, 0);
    // The last line the window may start on. With 20 entries, 12 views and 3 cells this is ceil(8
    // / 3) = 3; scrolling further leaves the views in place.
    const int lastAllowed = CeilDiv(_iMaxNums - _iCurrentNums, n);
    if (line <= lastAllowed && first != _iCurrentItemIdx) ResetPostion(first, false);
}

// Works in two ways. With isInit, view k is mapped to entry idx + k and nobody is notified.
// Without it, the window moves from the current first entry to idx, and just the views that change
// entry are placed and notified.
void UIScrollViewEx::ResetPostion(int idx, bool isInit) {
    const int views = viewCount();
    const int first = _iCurrentItemIdx;
    dataIndexMap.resize(static_cast<std::size_t>(views), 0);
    for (int k = 0; k < views; ++k) {
        SetViewActive(k, k < _iMaxNums);
        if (!isInit) continue;
        Place(k, static_cast<long long>(idx) + k);
        dataIndexMap[static_cast<std::size_t>(k)] = idx + k;
    }
    if (views <= 0) return;
    const bool back = idx < first && idx + views <= _iMaxNums && first > 0;
    const bool forward = first < idx && first + views <= _iMaxNums;
    if (back) {
        // Moving back, view j modulo views gives up entry j + views and takes entry j. From 6 to 3
        // with 6 views, views 5, 4 and 3 drop entries 11, 10 and 9 for 5, 4 and 3.
        for (int j = first - 1; j >= std::max(idx, 0); --j) {
            const int view = Ring(j, views);
            Place(view, j);
            dataIndexMap[static_cast<std::size_t>(view)] = j;
            Notify(view, j);
        }
    } else if (forward) {
        // The opposite case: from 3 to 6 with 6 views, views 3, 4 and 5 take entries 9, 10 and 11.
        // The loop also stops at the end of the data.
        for (int j = first; j + views < _iMaxNums && j < idx; ++j) {
            const int view = Ring(j, views);
            Place(view, static_cast<long long>(j) + views);
            dataIndexMap[static_cast<std::size_t>(view)] = j + views;
            Notify(view, j + views);
        }
    }
    // A move refused by both tests leaves the index alone, so it keeps describing what the views
    // show.
    if (back || forward || idx == first) _iCurrentItemIdx = idx;
}

void UIScrollViewEx::UpdateItem() {
    for (int k = 0; k < viewCount(); ++k) {
        const bool shown = k < _iMaxNums;
        SetViewActive(k, shown);
        // Entries come from the map because after scrolling view k need not show entry k.
        if (shown) Notify(k, k < static_cast<int>(dataIndexMap.size()) ? dataIndexMap[static_cast<std::size_t>(k)] : k);
    }
}

void UIScrollViewEx::UpdateItem(int maxNums) {
    // A smaller count sends the list back to its start, as the current entries may be gone. A
    // larger one extends the table and leaves the window where it is.
    if (maxNums < _iMaxNums) {
        ResetNumAndPosition(maxNums, 0);
        return;
    }
    _iMaxNums = maxNums;
    ComputePositions();
    UpdateItem();
}

void UIScrollViewEx::ResetNumAndPosition(int maxNums, int idx) {
    _iMaxNums = std::max(maxNums, 0);
    // Making idx the current first entry beforehand leaves ResetPostion with only its initial
    // mapping to do, so the script is not notified twice.
    _iCurrentItemIdx = idx;
    ComputePositions();
    // The views are mapped onto their new entries before the script hears
    // which entry each shows.
    ResetPostion(idx, true);
    UpdateItem();
    if (uikit::UIScrollPane* p = pane()) p->ResetPosition();
}

void UIScrollViewEx::GotoIndex(int idx) {
    if (idx < 0) return;
    const int n = cellsPerLine();
    Vector3 target;
    const Vector3 at = transform()->localPosition();
    if (isVertical() || isHorizontal()) {
        if (_posList.empty()) return;
        const long long entry = std::min<long long>(static_cast<long long>(idx) * n, static_cast<long long>(_posList.size()) - 1);
        const Vector3 cell = *listshared::PositionAt(_posList, entry);
        target = isVertical() ? Vector3{at.x, -_itemSize.y / 2.0f - cell.y, at.z}
                              : Vector3{_itemSize.x / 2.0f - cell.x, at.y, at.z};
    }
    uikit::UISpringPanel::Begin(*gameObject(), target, _fAutoVelocity);
}

void UIScrollViewEx::OnDestroy() { ForgetAll(); }

std::shared_ptr<citadel::engine::Component> UIScrollViewEx::CopyForClone() const {
    return CopyAs<UIScrollViewEx>([this](UIScrollViewEx& copy) {
        CopyFieldsInto(copy);
        copy.maxDataIndex = maxDataIndex;
    });
}

// ---- UIScrollViewExEx -------------------------------------------------------

int UIScrollViewExEx::WantedViews() const {
    // The visible cells plus two extra lines in the scrolling direction: a vertical grid of 3 by 4
    // gives 3 * 6 = 18 views.
    if (isVertical()) return static_cast<int>(_gridSize.x * (_gridSize.y + 2.0f));
    if (isHorizontal()) return static_cast<int>((_gridSize.x + 2.0f) * _gridSize.y);
    return 0;
}

void UIScrollViewExEx::Awake() {
    FindParts();
    if (uikit::UIScrollPane* p = pane()) {
        p->contentPivot = uikit::UIPivot::TopLeft;
        const Handle<UIScrollViewExEx> self(this);
        // Starts the window checks in LateUpdate, which are skipped while _checkItemPos is 0.
        p->onDragStarted = [self] {
            if (UIScrollViewExEx* v = self.Get()) v->_checkItemPos = 1;
        };
        p->onStoppedMoving = [self] {
            if (UIScrollViewExEx* v = self.Get()) {
                v->_checkItemPos = 2;
                // The frame is noted so that LateUpdate goes on checking into a later frame, after
                // the panel has come to rest.
                v->_stoppedFrame = citadel::engine::Time::frameCount();
            }
        };
    }
    // Panel position and clip offset start at zero together. AdjustPanelShowRange later moves them
    // by opposite amounts from there.
    transform()->SetLocalPosition({});
    if (uikit::UIPanel* p = panel()) p->SetClipOffset({});
    PlaceRoot();
    _iCurrentNums = WantedViews();
}

// The root is the top left corner of the view, because this layout measures its cells from that
// corner and does not centre them.
void UIScrollViewExEx::PlaceRoot() {
    if (Transform* root = _tItemRoot.Get()) {
        const Vector2 view = viewSize();
        root->SetLocalPosition({-view.x / 2.0f, view.y / 2.0f, 0.0f});
    }
}

void UIScrollViewExEx::ComputePositions() {
    const int n = cellsPerLine();
    _posList.clear();
    if (n <= 0 || _iMaxNums <= 0 || !(isVertical() || isHorizontal())) return;
    _posList.reserve(static_cast<std::size_t>(_iMaxNums));
    const float w = _itemSize.x, h = _itemSize.y, sx = _spaceSize.x, sy = _spaceSize.y;
    for (int i = 0; i < _iMaxNums; ++i) {
        const auto cell = static_cast<float>(i % n);
        const auto line = static_cast<float>(i / n);
        if (isVertical()) _posList.push_back({w / 2.0f + (w + sx) * cell, -(h + sy) * line - h / 2.0f, 0.0f});
        else _posList.push_back({w / 2.0f + (w + sx) * line, -(h + sy) * cell - h / 2.0f, 0.0f});
    }
}

// Unlike in UIScrollViewEx, the third argument is the entry to show first; the number of views
// comes from the grid size.
void UIScrollViewExEx::SetData(GameObject* itemPrefab, int maxNums, int initShowDataIdx, ScrollViewDataChangeUpdate del) {
    FindParts();
    TakeTemplate(itemPrefab);
    _iCurrentItemIdx = 0;
    _iMaxNums = std::max(maxNums, 0);
    _dataChangedUpdateDel = std::move(del);
    // The grid may have been sized after the component woke.
    if (viewCount() == 0) _iCurrentNums = WantedViews();
    _ready = false;
    StopTask(_task);
    _task = StartTask(Initialise(initShowDataIdx));
}

void UIScrollViewExEx::SetData(GameObject* itemPrefab, int maxNums, int initShowDataIdx, ScrollViewDataChangeUpdate del,
                               ScrollViewItemCreateDelForLua delForLua) {
    _itemCreatedDelForLua = std::move(delForLua);
    SetData(itemPrefab, maxNums, initShowDataIdx, std::move(del));
}

Task UIScrollViewExEx::CreateViews() {
    if (_iMaxNums >= 1) {
        while (viewCount() < _iCurrentNums) {
            Transform* view = MakeView();
            if (!view) break;
            if (!_posList.empty()) view->SetLocalPosition(_posList.front());
        }
        // Views stay hidden until ShowFromFirst gives them an entry, so the script can prepare
        // them in the creation call unseen.
        for (int k = 0; k < viewCount(); ++k) SetViewActive(k, false);
    }
    co_await WaitForFrames{1};
}

Task UIScrollViewExEx::Initialise(int initShowDataIdx) {
    ComputePositions();
    co_await CreateViews();
    CallCreated();
    co_await WaitForFrames{1};
    SetDragAmountByDataIdx(initShowDataIdx);
    _ready = true;
}

// Returns a line number, lowered near the end so that the view stays filled. Movements other than
// vertical and horizontal raise a script error.
int UIScrollViewExEx::GetSuitableTopLeftPosIndex(int dataIdx) const {
    if (!(isVertical() || isHorizontal())) throw citadel::ScriptError("scroll view 非纵向或横向滑动");
    const int p = cellsPerLine();
    const int v = visibleLines();
    if (p <= 0) return 0;
    const int full = _iMaxNums / p;
    int g = std::max(dataIdx, 0) / p;
    if (g > full) g = 0;
    if (full < v + g - 1) g = std::max(full - v, 0);
    return g;
}

void UIScrollViewExEx::AdjustPanelShowRange(int dataIdx) {
    const int g = GetSuitableTopLeftPosIndex(dataIdx);
    // Stored as the first entry of a line, so the window starts on a whole line.
    _iCurrentItemIdx = g * cellsPerLine();
    const auto fg = static_cast<float>(g);
    uikit::UIPanel* p = panel();
    if (isVertical()) {
        const float line = _itemSize.y + _spaceSize.y;
        transform()->SetLocalPosition({0.0f, fg * line, 0.0f});
        if (p) p->SetClipOffset({0.0f, -fg * line});
    } else {
        const float line = _itemSize.x + _spaceSize.x;
        transform()->SetLocalPosition({-fg * line, 0.0f, 0.0f});
        if (p) p->SetClipOffset({fg * line, 0.0f});
    }
    if (p) _panelClipOffset = p->clipOffset();
}

void UIScrollViewExEx::ShowFromFirst() {
    if (_iMaxNums <= 0) {
        for (int k = 0; k < viewCount(); ++k) SetViewActive(k, false);
        return;
    }
    const int views = viewCount();
    for (int k = 0; k < views; ++k) {
        const int idx = _iCurrentItemIdx + k;
        // Uses the same entry-to-view rule as CheckWindow, so scrolling can go on from here
        // without touching views that stay. With 18 views starting at entry 6, entry 18 goes to
        // view 0.
        const int view = Ring(idx, views);
        if (idx < _iMaxNums) {
            SetViewActive(view, true);
            Place(view, idx);
            Notify(view, idx);
        } else {
            SetViewActive(view, false);
        }
    }
}

void UIScrollViewExEx::SetDragAmountByDataIdx(int dataIdx) {
    AdjustPanelShowRange(dataIdx >= _iMaxNums ? 0 : dataIdx);
    ShowFromFirst();
}

void UIScrollViewExEx::UpdateItem() {
    // Puts the panel back on a line boundary, so a partly scrolled line does not survive the
    // refresh.
    AdjustPanelShowRange(_iCurrentItemIdx);
    ShowFromFirst();
}

void UIScrollViewExEx::UpdateDataAmount(int dataAmount) {
    _iMaxNums = std::max(dataAmount, 0);
    ComputePositions();
    // The place is kept while its first entry still exists; otherwise the list returns to the
    // start.
    if (_iCurrentItemIdx < _iMaxNums) {
        UpdateItem();
        return;
    }
    _iCurrentItemIdx = 0;
    SetDragAmountByDataIdx(0);
}

void UIScrollViewExEx::ResetNumAndPosition(int maxNums, int idx) {
    // The count is settled first, because the jump to idx is checked against it.
    UpdateDataAmount(maxNums);
    SetDragAmountByDataIdx(idx);
}

void UIScrollViewExEx::CheckWindow() {
    const uikit::UIPanel* p = panel();
    if (!p) return;
    _panelClipOffset = p->clipOffset();
    const int n = cellsPerLine();
    const float lineSize = isVertical() ? _itemSize.y + _spaceSize.y : _itemSize.x + _spaceSize.x;
    if (n <= 0 || lineSize == 0.0f || !(isVertical() || isHorizontal())) return;
    const float measure = isVertical() ? static_cast<float>(delta_y) - _panelClipOffset.y
                                       : _panelClipOffset.x + static_cast<float>(delta_x);
    const int first = static_cast<int>(std::floor(measure / lineSize)) * n;
    const int views = viewCount();
    if (first < 0 || first >= _iMaxNums || first == _iCurrentItemIdx || views == 0) return;
    bool moved = false;
    const int oldFirst = _iCurrentItemIdx;
    for (int i = first; i < first + views; ++i) {
        // Skips entries already shown and those past the end. Going from 0 to 3 with 18 views
        // leaves entries 18, 19 and 20, which take views 0, 1 and 2.
        if ((i >= oldFirst && i <= oldFirst + views - 1) || i >= _iMaxNums) continue;
        const int view = Ring(i, views);
        SetViewActive(view, true);
        Place(view, i);
        Notify(view, i);
        moved = true;
    }
    // If no view took a new entry, the old index stays, since it still describes what is shown.
    if (moved) _iCurrentItemIdx = first;
}

// _checkItemPos runs 1 while scrolling, 2 once stopped and 3 for a last check in a later frame,
// then returns to 0. The final resting position is therefore checked before the work ends.
void UIScrollViewExEx::LateUpdate() {
    if (_checkItemPos <= 0) return;
    CheckWindow();
    if (_checkItemPos == 2) {
        if (_stoppedFrame < citadel::engine::Time::frameCount()) _checkItemPos = 3;
    } else if (_checkItemPos == 3) {
        _checkItemPos = 0;
        const uikit::UIPanel* p = panel();
        // Scrolling forward makes the vertical clip offset negative and the horizontal one
        // positive, so the opposite signs mean the list was pulled past its start.
        const bool pulledPastStart = p && (isVertical() ? p->clipOffset().y > 0.0f : p->clipOffset().x < 0.0f);
        // Applies when there are fewer entries than views and brings the panel straight back to
        // the first line.
        if (_iMaxNums < viewCount() && _iCurrentItemIdx == 0 && pulledPastStart) AdjustPanelShowRange(0);
    }
}

void UIScrollViewExEx::OnDestroy() { ForgetAll(); }

std::shared_ptr<citadel::engine::Component> UIScrollViewExEx::CopyForClone() const {
    return CopyAs<UIScrollViewExEx>([this](UIScrollViewExEx& copy) { CopyFieldsInto(copy); });
}
