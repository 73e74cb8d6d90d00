// Whole-screen fades to a colour and back, for scene transitions. One
// persistent object "ScreenEffect" carries the component, made on first use
// of instance(). A fade is a task stepped at the end of every frame, after
// the cameras drew; each step draws one full-screen quad of the current
// colour (immediate calls through a shared unlit, alpha-blended material
// that neither tests nor writes depth and draws both faces).
//
// Phases, with ca the alpha of `from`: fade in (t rises by frame time /
// fadeInTime, alpha ca × t) until t reaches 1, then onMiddled; hold for
// waitTime seconds at the alpha reached; fade out (t falls by frame time /
// fadeOutTime) until t reaches 0, then onCompleted. A zero time skips its
// phase; a zero fade-in starts at full alpha. A fade started while another
// runs runs beside it, each drawing its own quad. Main thread only.
#pragma once

#include <memory>

#include "platform/engine/Callback.h"
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Material.h"

namespace Core {

class ScreenEffect final : public citadel::engine::Component {
public:
    using Done = citadel::Callback<>;

    static ScreenEffect* instance();

    void Fade(Done onCompleted, Done onMiddled, citadel::engine::Color from, float fadeInTime, float fadeOutTime,
              float waitTime);
    // Whether the last fade started is under way.
    bool fading() const;

    // The material every quad is drawn with (made once, shared).
    static const std::shared_ptr<citadel::engine::Material>& QuadMaterial();
    // Draws one full-screen quad of `color`.
    static void DrawQuad(citadel::engine::Color color);

private:
    static citadel::engine::Task Run(citadel::engine::Handle<ScreenEffect> self, Done onCompleted, Done onMiddled,
                                     citadel::engine::Color from, float fadeInTime, float fadeOutTime,
                                     float waitTime);
    citadel::engine::TaskId _task = 0;
};

}  // namespace Core
