// A replay of timed input events from text, for bots and CI
// ("citadel run --input FILE"; the format is in docs/ui-input.md). Each
// line is one event at a frame ("frame 30 down 640 360") or at a moment of
// unscaled frame time in seconds ("time 1.5 up 640 360"); "#" starts a
// comment. InjectDue, called once a frame before the frame's updates,
// hands the device (UIInputDevice) every event whose moment has come, in
// the order of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Vector.h"
#include "platform/ui/UIInputDevice.h"

namespace citadel::uikit {

class UIInputReplay {
public:
    struct Step {
        bool byTime = false;
        std::int64_t frame = 0;
        double time = 0;
        int line = 0;
        enum class Kind { Down, Move, Up, Click, Scroll, Touch, Key, KeyDown, KeyUp, Text } kind = Kind::Move;
        engine::Vector2 position;
        int button = 0;  // or the touch id
        UITouchPhase phase = UITouchPhase::Began;
        int key = 0;
        float scroll = 0;
        std::string text;
    };

    // The replay of `text`; nullopt with `error` naming the source, the line
    // and what is wrong ("bot.txt:3: unknown event \"jump\"") at the first
    // bad line.
    static std::optional<UIInputReplay> Parse(std::string_view text, std::string_view sourceName, std::string& error);
    // Reads a file of at most 4 MiB and parses it.
    static std::optional<UIInputReplay> Load(const std::string& path, std::string& error);

    // Injects the events due at `frame` / `unscaledTime` that are not yet
    // injected; returns how many.
    int InjectDue(std::int64_t frame, double unscaledTime);
    const std::vector<Step>& steps() const { return _steps; }
    bool finished() const { return _left == 0; }

private:
    static void Inject(const Step& step);

    std::vector<Step> _steps;
    std::vector<bool> _done;
    std::size_t _left = 0;
};

}  // namespace citadel::uikit
