// The recycling scroll grid and the symbol label on their hot paths.
//
// Scroll grid: 100 000 entries in a 3-column grid of label-and-texture
// views. One frame of the engine (updates, the grid's late step, the
// panel's rebuild) while the list is flung, beside the same frame at rest,
// timed in one loop; and the grid's late step alone, flung. Goal: a flung
// frame costs at most twice a resting one, and the grid's own late step at
// most 50 us. Flung frames alternate with resting ones (two of each per
// round), so a frame's work that a move defers to the next is counted on
// the flung side.
//
// Symbol label: UpdateLabel of a 200-character chat line with 10 symbols,
// beside laying out the same line (placeholders already in) on a plain
// label, which UpdateLabel must do at least once. Goal: at most 100 us.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/text/FontLibrary.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIScrollPane.h"
#include "platform/ui/UISpringPanel.h"
#include "platform/ui/UITexture.h"
#include "support/Goal.h"
#include "ui/SymbolLabel.h"
#include "ui/UIScrollGrid.h"

namespace {

using namespace citadel::engine;
using namespace citadel::uikit;
using Clock = std::chrono::steady_clock;
using citadel::bench::ReportGoal;

constexpr float kFrame = 1.0f / 30.0f;
constexpr int kEntries = 100000;

// The grid with its late step reachable from here.
class SteppedGrid final : public UIScrollGrid {
public:
    void Step() { LateUpdate(); }
};

void UseFonts() {
    auto& fonts = citadel::text::FontLibrary::Instance();
    fonts.Clear();
    fonts.AddSearchFolder("/usr/share/fonts/truetype/dejavu");
}

struct LongList {
    FrameDriver driver;
    SteppedGrid* grid = nullptr;
    std::vector<std::string> entries;

    LongList() {
        ResetEngine();
        UseFonts();
        Screen::SetResolution(1280, 720);
        auto* root = GameObject::Create("UI")->AddComponent<UIRoot>();
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetParent(root->transform(), false);
        cam->AddComponent<Camera>();
        for (int i = 0; i < kEntries; ++i) entries.push_back("Entry " + std::to_string(i + 1));

        GameObject* list = GameObject::Create("List");
        list->SetActive(false);
        list->transform()->SetParent(root->transform(), false);
        auto* clip = list->AddComponent<UIPanel>();
        clip->SetClipping(UIPanel::Clipping::SoftClip);
        clip->SetBaseClipRegion({0, 0, 330, 300});
        clip->SetClipSoftness({0, 0});
        list->AddComponent<UIScrollPane>()->movement = UIScrollPane::Movement::Vertical;
        grid = list->AddComponent<SteppedGrid>();
        grid->_gridSize = {1, 3};
        grid->_itemSize = {100, 50};
        grid->_spaceSize = {10, 10};
        list->SetActive(true);

        GameObject* item = GameObject::Create("Item");
        auto white = std::make_shared<PixelTexture>(4, 4);
        white->Fill({255, 255, 255, 255});
        auto* back = item->AddComponent<UITexture>();
        back->SetMainTexture(white);
        back->SetWidth(100);
        back->SetHeight(50);
        GameObject* text = GameObject::Create("Label");
        text->transform()->SetParent(item->transform(), false);
        auto* label = text->AddComponent<UILabel>();
        label->SetWidth(90);
        label->SetHeight(30);
        item->SetActive(false);
        grid->SetData(item, kEntries, 0, UIScrollGrid::ScrollViewDataChangeUpdate([this](GameObject* view, int data, int) {
                          view->transform()->GetChild(0)->gameObject()->GetComponent<UILabel>()->SetText(
                              entries[static_cast<std::size_t>(data)]);
                      }));
        for (int i = 0; i < 3; ++i) driver.RunFrame(kFrame);
    }

    // A fling's step: about two lines a frame, turning at the ends.
    void Fling(float& direction) {
        const float offset = grid->GetScrollOffset();
        if (offset > 60.0f * (kEntries / 3 - 20)) direction = -1;
        if (offset < 200.0f) direction = 1;
        MovePanelBy(*grid->gameObject(), {0, 130.0f * direction, 0});
    }
};

void BM_ScrollGridFrameFlungVersusResting(benchmark::State& state) {
    LongList list;
    float direction = 1;
    double moving = 0, resting = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Two frames each: what a move changes (new label texts) is drawn in
        // the frame after the grid's late step.
        auto t0 = Clock::now();
        list.Fling(direction);
        list.driver.RunFrame(kFrame);
        list.Fling(direction);
        list.driver.RunFrame(kFrame);
        auto t1 = Clock::now();
        list.driver.RunFrame(kFrame);
        list.driver.RunFrame(kFrame);
        auto t2 = Clock::now();
        moving += std::chrono::duration<double, std::micro>(t1 - t0).count() / 2.0;
        resting += std::chrono::duration<double, std::micro>(t2 - t1).count() / 2.0;
        ++frames;
    }
    const double m = moving / static_cast<double>(frames), r = resting / static_cast<double>(frames);
    state.counters["flung_us"] = m;
    state.counters["resting_us"] = r;
    state.counters["ratio"] = m / r;
    ReportGoal(state, "flung frame <= 2x resting frame", m <= 2.0 * r);
}
BENCHMARK(BM_ScrollGridFrameFlungVersusResting)->Unit(benchmark::kMicrosecond);

void BM_ScrollGridLateStepFlungVersusResting(benchmark::State& state) {
    LongList list;
    float direction = 1;
    double moving = 0, resting = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        list.Fling(direction);
        auto t0 = Clock::now();
        list.grid->Step();
        auto t1 = Clock::now();
        list.grid->Step();
        auto t2 = Clock::now();
        moving += std::chrono::duration<double, std::micro>(t1 - t0).count();
        resting += std::chrono::duration<double, std::micro>(t2 - t1).count();
        ++steps;
    }
    const double m = moving / static_cast<double>(steps), r = resting / static_cast<double>(steps);
    state.counters["flung_us"] = m;
    state.counters["resting_us"] = r;
    ReportGoal(state, "flung late step <= 50 us", m <= 50.0);
}
BENCHMARK(BM_ScrollGridLateStepFlungVersusResting)->Unit(benchmark::kMicrosecond);

// A chat line of 200 characters with 10 codes: words and codes mixed.
std::string ChatLine(bool withCodes) {
    std::string line;
    for (int i = 0; line.size() < 200; ++i) {
        if (i % 3 == 1 && i / 3 < 10) line += withCodes ? "#0" + std::to_string((i / 3) % 2 + 1) + "#" : "#00#";
        else line += "chat ";
    }
    return line.substr(0, 200);
}

struct ChatLabel {
    UILabel* label = nullptr;
    SymbolLabel* symbols = nullptr;

    ChatLabel() {
        ResetEngine();
        UseFonts();
        GameObject* panel = GameObject::Create("Panel");
        panel->AddComponent<UIPanel>();
        GameObject* go = GameObject::Create("Chat");
        go->transform()->SetParent(panel->transform(), false);
        label = go->AddComponent<UILabel>();
        label->SetWidth(500);
        label->SetHeight(200);
        label->SetFontSize(20);
        symbols = go->AddComponent<SymbolLabel>();
        symbols->atlas = std::make_shared<UIAtlas>("emoticons", std::make_shared<PixelTexture>(64, 32),
                                                   std::vector<UISpriteData>{{"01", 0, 0, 32, 32}, {"02", 32, 0, 32, 32}});
    }
};

void BM_SymbolLabelUpdateVersusPlainLayout(benchmark::State& state) {
    ChatLabel chat;
    const std::string line = ChatLine(true);
    const std::string placed = ChatLine(false);
    std::vector<Vector3> at;
    std::vector<int> indices;
    double ours = 0, plain = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        chat.label->SetText(line);
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(chat.symbols->UpdateLabel());
        auto t1 = Clock::now();
        chat.label->SetText(placed);
        chat.label->GetCharacterPositions(at, indices);
        auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        plain += std::chrono::duration<double, std::micro>(t2 - t1).count();
        ++n;
    }
    const double o = ours / static_cast<double>(n), p = plain / static_cast<double>(n);
    state.counters["update_us"] = o;
    state.counters["plain_layout_us"] = p;
    state.counters["ratio"] = o / p;
    ReportGoal(state, "UpdateLabel <= 100 us", o <= 100.0);
}
BENCHMARK(BM_SymbolLabelUpdateVersusPlainLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
