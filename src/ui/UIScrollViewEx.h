// Two older list components over a scroll pane, siblings of UIScrollGrid.
// Both keep a fixed set of views and map entries onto them as a ring: the
// view showing data index i is view i mod (number of views), so views never
// move within their list; only their places and contents change. Both
// precompute the place of every entry, make their views in a task spread
// over frames, and tell the script through a per-view delegate which entry
// a view now shows.
//
// UIScrollViewEx: centred lines; follows the panel's local position; the
// script chooses the view count. UIScrollViewExEx: lines from the top-left
// corner; follows the panel's clip offset during drags; counts its own
// views from the visible grid; opens at any entry.
//
// Every index is bounds-safe: places beyond the precomputed list leave a
// view where it is, and the view-to-entry map is as long as the views.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIScrollPane.h"
#include "ui/ListDelegate.h"

// What both keep and do alike. Owner is the derived class, so each has its
// own delegate types.
template <class Owner>
class ScrollViewExCommon : public citadel::engine::Component {
public:
    using GameObject = citadel::engine::GameObject;
    using Transform = citadel::engine::Transform;
    using Vector2 = citadel::engine::Vector2;
    using Vector3 = citadel::engine::Vector3;
    using Vector4 = citadel::engine::Vector4;
    using Movement = citadel::uikit::UIScrollPane::Movement;
    using ScrollViewDataChangeUpdate = DataChangeDelegate<Owner>;
    using ScrollViewItemCreateDelForLua = ItemCreateDelegate<Owner>;

    Vector2 _gridSize{1.0f, 1.0f};
    Vector2 _itemSize{100.0f, 100.0f};
    Vector2 _spaceSize;
    float _fAutoVelocity = 8.0f;
    bool _bMoveBeyondBound = false;
    citadel::engine::Handle<GameObject> _scrollViewItem;
    ScrollViewDataChangeUpdate _dataChangedUpdateDel;
    ScrollViewItemCreateDelForLua _itemCreatedDelForLua;
    int _iMaxNums = 0;
    int _iCurrentNums = 0;
    citadel::engine::Handle<GameObject> _gItemPrefab;
    int _iCurrentItemIdx = 0;
    int delta_x = 0;
    int delta_y = 0;

    void SetIMaxNums(int maxNums) { _iMaxNums = maxNums; }
    void SetICurrentNums(int currentNums) { _iCurrentNums = currentNums; }
    void SetICurrentItemIdx(int currentItemIdx) { _iCurrentItemIdx = currentItemIdx; }
    void ChangeSize(Vector4 clipSize, Vector2 offset);
    void ClearItems();

    std::vector<Transform*> itemList() const;
    const std::vector<Vector3>& posList() const { return _posList; }
    Transform* itemRoot() const { return _tItemRoot.Get(); }

protected:
    citadel::uikit::UIScrollPane* pane() const { return _scrollView.Get(); }
    citadel::uikit::UIPanel* panel() const { return _panel.Get(); }
    Movement movement() const { return pane() ? pane()->movement : Movement::Custom; }
    bool isVertical() const { return movement() == Movement::Vertical; }
    bool isHorizontal() const { return movement() == Movement::Horizontal; }
    Vector2 viewSize() const { return panel() ? panel()->GetViewSize() : Vector2{}; }
    // Whole cells per line of `cells`; 0 when there are none.
    static int Whole(float cells) { return cells >= 1.0f && cells < 1e6f ? static_cast<int>(cells) : 0; }

    void FindParts();
    virtual void PlaceRoot() = 0;
    void TakeTemplate(GameObject* itemPrefab);
    // A new view under ROOT with the template's scale; nullptr without one.
    Transform* MakeView();
    void Notify(int view, int dataIndex);
    void Place(int view, long long dataIndex);
    void SetViewActive(int view, bool active);
    int viewCount() const { return static_cast<int>(_itemList.size()); }
    void CallCreated();
    void ForgetAll();
    // The editor fields into a copy (for CopyForClone).
    void CopyFieldsInto(ScrollViewExCommon& copy) const;

    citadel::engine::Handle<citadel::uikit::UIScrollPane> _scrollView;
    citadel::engine::Handle<citadel::uikit::UIPanel> _panel;
    citadel::engine::Handle<Transform> _tItemRoot;
    std::vector<citadel::engine::Handle<Transform>> _itemList;
    std::vector<Vector3> _posList;
};

class UIScrollViewEx : public ScrollViewExCommon<UIScrollViewEx> {
public:
    Vector3 _panelPos;
    Vector3 _panelOrgLocalPos;
    // The entry each view shows; as long as the views.
    std::vector<int> dataIndexMap;
    // Kept for scripts that set it; the map follows the views instead.
    int maxDataIndex = 1000;

    void SetData(GameObject* itemPrefab, int maxNums, int currentNums, ScrollViewDataChangeUpdate del);
    void SetData(GameObject* itemPrefab, int maxNums, int currentNums, ScrollViewDataChangeUpdate del,
                 ScrollViewItemCreateDelForLua delForLua);
    void ResetNumAndPosition(int maxNums, int idx);
    void UpdateItem();
    void UpdateItem(int maxNums);
    void ResetPostion(int idx, bool isInit = false);
    void GotoIndex(int idx);
    // Whether the snap-back handler was installed.
    bool snapBackInstalled() const { return _snapBack; }
    // Whether the initialisation task finished.
    bool ready() const { return _ready; }

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void PlaceRoot() override;

private:
    int cellsPerLine() const { return Whole(isHorizontal() ? _gridSize.x : _gridSize.y); }
    void ComputePositions();
    citadel::engine::Task Initialise();
    citadel::engine::Task CreateViews();

    bool _snapBack = false;
    bool _ready = false;
    citadel::engine::TaskId _task = 0;
};

class UIScrollViewExEx : public ScrollViewExCommon<UIScrollViewExEx> {
public:
    Vector2 _panelClipOffset;
    // 0 idle, 1 dragging, 2 stopped moving, 3 one frame later.
    int _checkItemPos = 0;

    void SetData(GameObject* itemPrefab, int maxNums, int initShowDataIdx, ScrollViewDataChangeUpdate del);
    void SetData(GameObject* itemPrefab, int maxNums, int initShowDataIdx, ScrollViewDataChangeUpdate del,
                 ScrollViewItemCreateDelForLua delForLua);
    void ResetNumAndPosition(int maxNums, int idx);
    void UpdateItem();
    void UpdateDataAmount(int dataAmount);
    void ResetPostion(int dataIdx) { SetDragAmountByDataIdx(dataIdx); }
    void SetDragAmountByDataIdx(int dataIdx);
    void AdjustPanelShowRange(int dataIdx);
    // The first line to show for `dataIdx`; throws ScriptError for movement
    // kinds other than horizontal and vertical.
    int GetSuitableTopLeftPosIndex(int dataIdx) const;
    bool ready() const { return _ready; }

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void PlaceRoot() override;

private:
    // Cells per line and visible lines.
    int cellsPerLine() const { return Whole(isHorizontal() ? _gridSize.y : _gridSize.x); }
    int visibleLines() const { return Whole(isHorizontal() ? _gridSize.x : _gridSize.y); }
    int WantedViews() const;
    void ComputePositions();
    void ShowFromFirst();
    void CheckWindow();
    citadel::engine::Task Initialise(int initShowDataIdx);
    citadel::engine::Task CreateViews();

    bool _ready = false;
    std::int64_t _stoppedFrame = -1;
    citadel::engine::TaskId _task = 0;
};
