// A long list or grid over a scroll pane that keeps only a screenful of
// item views alive. Views are made from a template under the child "ROOT",
// laid out in lines of a fixed number of cells, and recycled while the list
// scrolls: views leaving one end move to the other and are refilled with
// the entries coming into view. The data lives in the script, which hears
// through its delegates which view now shows which data index.
//
// The window: view k of `_itemList` shows 0-based data index F + k, F being
// `_iCurrentItemIdx`. Moving the window moves only the views that crossed
// its ends (and refreshes only those). Views are made on demand, parked
// inactive in a pool when not needed, and destroyed only with the
// component. Scrolling creates and destroys nothing.
//
// Degenerate settings (no cells per line, a zero item-plus-gap size) make
// an empty layout: no views, first index 0, no division. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIScrollPane.h"
#include "ui/ListDelegate.h"

class UIScrollGrid : public citadel::engine::Component {
public:
    using GameObject = citadel::engine::GameObject;
    using Transform = citadel::engine::Transform;
    using Vector2 = citadel::engine::Vector2;
    using Vector3 = citadel::engine::Vector3;
    using Vector4 = citadel::engine::Vector4;
    using Movement = citadel::uikit::UIScrollPane::Movement;

    using ScrollViewDataChangeUpdate = DataChangeDelegate<UIScrollGrid>;
    using ScrollViewDataChangeUpdateEx = DataChangeBatchDelegate<UIScrollGrid>;
    using ScrollViewItemCreateDelForLua = ItemCreateDelegate<UIScrollGrid>;

    // The layout: the local position under "ROOT" of the view showing data
    // index i.
    struct PosVector {
        Vector2 _itemSize, _spaceSize, _gridSize;
        Movement _movement = Movement::Vertical;
        float _x = 0.0f, _y = 0.0f;

        // Whole cells per line; 0 or less makes an empty layout.
        int cellsPerLine() const;
        void SetOffset(float x, float y) {
            _x = x;
            _y = y;
        }
        // (offset x, offset y, 0) for an empty layout.
        Vector3 operator[](int i) const;
    };

    // Editor fields, readable and writable by scripts.
    Vector2 _gridSize{1.0f, 1.0f};
    Vector2 _itemSize{100.0f, 100.0f};
    Vector2 _spaceSize;
    float _fAutoVelocity = 8.0f;
    bool _bMoveBeyondBound = false;
    citadel::engine::Handle<GameObject> _scrollViewItem;

    bool _dragFinishedSetting = false;
    ScrollViewDataChangeUpdate _dataChangedUpdateDel;
    ScrollViewItemCreateDelForLua _itemCreatedDelForLua;
    ScrollViewDataChangeUpdateEx _itemDataUpdateEx;
    int _iMaxShowNums = 0;
    int _iMaxCompleteShowNums = 0;
    int _iCurrentNums = 0;
    int _lastNum = 0;
    citadel::engine::Handle<GameObject> _gItemPrefab;
    int _iCurrentItemIdx = 0;

    void SetData(GameObject* itemPrefab, int maxNums, int currentNums, ScrollViewDataChangeUpdate del);
    void SetData(GameObject* itemPrefab, int maxNums, int currentNums, ScrollViewDataChangeUpdate del,
                 ScrollViewItemCreateDelForLua delForLua);
    void SetBasic(ScrollViewDataChangeUpdateEx update, GameObject* itemPrefab, int maxNums, int maxShowNum);
    void SetDelegate(ScrollViewDataChangeUpdateEx update) { _itemDataUpdateEx = std::move(update); }
    void SetPrefab();
    void SetPrefab(GameObject* go) { _gItemPrefab = go; }
    void SetNum(int num);
    void SetMaxNum(int maxNums) { SetNum(maxNums); }
    void SetMaxShowNum(int maxShowNum);
    void UpdateItem();
    void UpdateItem(int maxNums);
    void ResetNumAndPosition(int maxNums, int idx);
    void AdjustNumberChangePosition();
    void UpdateIndex(int index);
    void UpdateIndexRange(int first, int last);
    void InsertIndex(int index);
    void RemoveIndex(int index);
    void ResetPostion(int idx) { _resetItemIndex(idx, true); }
    void UpdateAtNewPosition();
    void ScrollTo(int index, bool action = false);
    void GotoIndex(int idx) { ScrollTo(idx + 1, false); }
    int GetCurrentIndex() const { return _iCurrentItemIdx; }
    int GetFirstShowIndex() const { return _GetFirstShowIndex(-20) + 1; }
    float GetScrollOffset() const;
    void SetScrollOffset(float offset);
    void StopAction();
    void ChangeSize(Vector4 clipSize, Vector2 offset);
    void ClearItems();
    int _getViewWidth() const;
    int _getViewHeight() const;
    void _UpdateMaxCompleteShowNum();

    // The live views in window order, and the pool.
    std::vector<Transform*> itemList() const;
    int poolSize() const { return static_cast<int>(_tmpList.size()); }
    // How many views were ever made.
    int viewsMade() const { return _transform2IndexCount; }
    Transform* itemRoot() const { return _tItemRoot.Get(); }
    Vector3 panelOrigin() const { return _panelOrgLocalPos; }
    const PosVector& posList() const { return _posList; }

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Refresh {
        std::vector<Transform*> views;
        std::vector<int> indices;  // 1-based
    };

    citadel::uikit::UIScrollPane* pane() const { return _scrollView.Get(); }
    citadel::uikit::UIPanel* panel() const { return _panel.Get(); }
    Movement movement() const;
    bool isHorizontal() const { return movement() == Movement::Horizontal; }
    bool isVertical() const { return movement() == Movement::Vertical; }
    int cellsPerLine() const { return _posList.cellsPerLine(); }
    void Init();
    void SyncLayout();
    void FindParts();
    void UpdateRootPosition();
    int ComputedMaxShowNums() const;
    int _GetFirstShowIndex(float revise) const;
    void _resetItemIndex(int first, bool update);
    void PlaceFrom(int windowPosition);
    void AdjustViewCount(int target);
    void CreateViews(int windowPosition, int count);
    void ReturnToPool(int windowPosition);
    int CreationNumber(const Transform* view) const;
    void RunRefresh(const Refresh& refresh);
    void RefreshWindow();
    void MovePanelTo(Vector3 target);
    void InstallSnapBack();
    void SnapBack();

    std::vector<Transform*> Live() const;

    Vector3 _panelPos;
    citadel::engine::Handle<citadel::uikit::UIScrollPane> _scrollView;
    citadel::engine::Handle<citadel::uikit::UIPanel> _panel;
    Vector3 _panelOrgLocalPos;
    citadel::engine::Handle<Transform> _tItemRoot;
    std::vector<citadel::engine::Handle<Transform>> _itemList;
    std::vector<citadel::engine::Handle<Transform>> _tmpList;
    std::unordered_map<citadel::engine::InstanceId, int> _transform2Index;
    std::vector<citadel::engine::Handle<Transform>> _made;  // by creation number
    int _transform2IndexCount = 0;
    PosVector _posList;
    bool _initialised = false;
};
