/*
 * Holds render target settings and the pool that lends targets out. The active target, the pool
 * and the list of unsupported formats sit in one process-wide state, built on first use. Pool
 * entries are matched by size, depth and format, and a flag rather than the reference count tells
 * whether one is lent.
 */
#include "platform/engine/RenderTarget.h"

#include <algorithm>
#include <vector>

#include "platform/engine/KeptObjects.h"
#include "platform/engine/ScriptError.h"

namespace citadel::engine {
namespace {

// The pool shares ownership, so a target outlives its borrower. Dropping the borrowed pointer does
// not clear the flag; that takes Release.
struct Pooled {
    std::shared_ptr<RenderTarget> target;
    bool lent = false;
};

struct TargetState {
    std::shared_ptr<RenderTarget> active;
    std::vector<Pooled> pool;
    std::vector<TargetFormat> unsupported;
};

TargetState& State() {
    static TargetState state;
    return state;
}

// Runs while the Texture base's arguments are evaluated, so a refused side throws before any part
// of the target is built.
int CheckedSide(int side) {
    if (side < 1 || side > RenderTarget::kMaxSide)
        throw ScriptError("a render target side must be 1 to " + std::to_string(RenderTarget::kMaxSide) + ", got " +
                          std::to_string(side));
    return side;
}

}  // namespace

RenderTarget::RenderTarget(int width, int height, int depthBits, TargetFormat format, std::string name)
    : Texture(CheckedSide(width), CheckedSide(height), std::move(name)),
      _depthBits(depthBits == 0 || depthBits == 16 ? depthBits : 24),
      _format(format) {}

bool RenderTarget::OnObjectDestroy() {
    _allocated = false;
    KeptObjects::Drop(this);
    return true;
}

bool RenderTarget::SupportsFormat(TargetFormat format) {
    const auto& off = State().unsupported;
    return std::find(off.begin(), off.end(), format) == off.end();
}

void RenderTarget::SetFormatSupported(TargetFormat format, bool supported) {
    auto& off = State().unsupported;
    // Erasing first keeps at most one entry per format, however often it is marked.
    std::erase(off, format);
    if (!supported) off.push_back(format);
}

void RenderTarget::ResetFormats() { State().unsupported.clear(); }

std::shared_ptr<RenderTarget> RenderTarget::Active() { return State().active; }

void RenderTarget::SetActive(std::shared_ptr<RenderTarget> target) { State().active = std::move(target); }

std::shared_ptr<RenderTarget> RenderTargetPool::Get(int width, int height, int depthBits, TargetFormat format) {
    auto& pool = State().pool;
    // Destroyed targets leave the pool before the search, lent or not, so none is handed out
    // again.
    std::erase_if(pool, [](const Pooled& p) { return !Object::IsAlive(p.target.get()); });
    // Must match the constructor's rounding: a request for 32 is stored as 24, and comparing the
    // raw 32 would miss that entry and grow the pool on each call.
    const int depth = depthBits == 0 || depthBits == 16 ? depthBits : 24;
    for (Pooled& p : pool) {
        const RenderTarget& t = *p.target;
        if (!p.lent && t.width() == width && t.height() == height && t.depthBits() == depth && t.format() == format) {
            p.lent = true;
            return p.target;
        }
    }
    // A refused size throws here, before the pool gains an entry.
    auto target = std::make_shared<RenderTarget>(width, height, depth, format, "Pooled " + std::to_string(width) +
                                                                                   "x" + std::to_string(height));
    target->Allocate();
    pool.push_back({target, true});
    return target;
}

void RenderTargetPool::Release(const std::shared_ptr<RenderTarget>& target) {
    // Entries are never null, so nullptr matches none. A target still lent when ClearPool ran has
    // no entry left and is ignored too.
    for (Pooled& p : State().pool)
        if (p.target == target) p.lent = false;
}

std::size_t RenderTargetPool::size() { return State().pool.size(); }

std::size_t RenderTargetPool::lentCount() {
    const auto& pool = State().pool;
    return static_cast<std::size_t>(std::count_if(pool.begin(), pool.end(), [](const Pooled& p) { return p.lent; }));
}

void RenderTargetPool::ClearPool() { State().pool.clear(); }

}  // namespace citadel::engine
