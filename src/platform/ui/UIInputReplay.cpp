/*
 * Turns a text script of input events into steps and plays them into UIInputDevice when their
 * frame or time arrives. Load reads a file and hands its text to Parse, which cuts it into lines;
 * ReadLine takes the moment and ReadEvent the event, both through a Words cursor. The helpers
 * throw LineError on bad input, and Parse turns that into a message with source and line, so one
 * bad line rejects the script. InjectDue then walks the steps, with _done and _left recording what
 * has been played.
 */
#include "platform/ui/UIInputReplay.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "platform/engine/RegularFile.h"

namespace citadel::uikit {
namespace {

using Step = UIInputReplay::Step;
using Kind = Step::Kind;

constexpr std::size_t kMaxFileBytes = 4u << 20;
// Far beyond any run, and exact in a double.
constexpr double kMaxMoment = 1e12;

class LineError {
public:
    explicit LineError(std::string text) : message(std::move(text)) {}
    std::string message;
};

// The words of a line, "#" and after dropped; the rest of the line after
// the n-th word stays available for text.
class Words {
public:
    // The cut comes before any word is read, so a # ends even the argument of a text event: "text
    // a#b" types a. The view is not copied, so the line must outlive this object.
    explicit Words(std::string_view line) : _line(line.substr(0, line.find('#'))) {}

    bool Next(std::string& word) {
        SkipSpace();
        if (_at >= _line.size()) return false;
        const std::size_t start = _at;
        while (_at < _line.size() && !IsSpace(_line[_at])) ++_at;
        word.assign(_line.substr(start, _at - start));
        return true;
    }
    std::string Word(const char* what) {
        std::string word;
        if (!Next(word)) throw LineError(std::string("missing ") + what);
        return word;
    }
    // Keeps inner spaces, trims outer ones and moves to the end, so that a following End() finds
    // nothing left over.
    std::string Rest() {
        SkipSpace();
        std::string_view rest = _line.substr(std::min(_at, _line.size()));
        while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
        _at = _line.size();
        return std::string(rest);
    }
    void End() {
        std::string extra;
        if (Next(extra)) throw LineError("unexpected \"" + extra + "\" at the end of the line");
    }

private:
    // Carriage return counts as space because Parse cuts at the newline alone; files with CRLF
    // line ends then read like the others.
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    void SkipSpace() {
        while (_at < _line.size() && IsSpace(_line[_at])) ++_at;
    }
    std::string_view _line;
    std::size_t _at = 0;
};

double Number(const std::string& word, const char* what) {
    std::istringstream in(word);
    // Keeps the point as the decimal separator whatever the global locale is.
    in.imbue(std::locale::classic());
    double value = 0;
    // The whole word has to be consumed: "12,5" yields 12 but leaves ",5" unread and is refused.
    if (!(in >> value) || !(in >> std::ws).eof() || !std::isfinite(value) || std::fabs(value) > kMaxMoment)
        throw LineError(std::string(what) + " must be a number, not \"" + word + "\"");
    return value;
}

std::int64_t WholeNumber(const std::string& word, const char* what, double min) {
    const double value = Number(word, what);
    if (value != std::floor(value) || value < min)
        throw LineError(std::string(what) + " must be a whole number of at least " +
                        std::to_string(static_cast<int>(min)) + ", not \"" + word + "\"");
    return static_cast<std::int64_t>(value);
}

engine::Vector2 Position(Words& words) {
    const double x = Number(words.Word("x"), "x");
    const double y = Number(words.Word("y"), "y");
    return {static_cast<float>(x), static_cast<float>(y)};
}

int Button(Words& words) {
    std::string name;
    // The button is optional, so "click 10 20" and "click 10 20 left" give the same step.
    if (!words.Next(name) || name == "left") return 0;
    if (name == "right") return 1;
    if (name == "middle") return 2;
    throw LineError("the button must be left, right or middle, not \"" + name + "\"");
}

int Key(Words& words) {
    const std::string name = words.Word("key name");
    const auto key = UIKeyFromName(name);
    if (!key) throw LineError("unknown key \"" + name + "\"");
    return *key;
}

UITouchPhase Phase(const std::string& name) {
    static constexpr std::pair<const char*, UITouchPhase> kPhases[] = {
        {"began", UITouchPhase::Began},
        {"moved", UITouchPhase::Moved},
        {"stationary", UITouchPhase::Stationary},
        {"ended", UITouchPhase::Ended},
        {"cancelled", UITouchPhase::Cancelled}};
    for (const auto& [text, phase] : kPhases)
        if (name == text) return phase;
    throw LineError("the touch phase must be began, moved, stationary, ended or cancelled, not \"" + name + "\"");
}

// Sets the fields this event uses and leaves the others at their defaults. The order of the reads
// is the script's word order, so swapping them changes the format.
void ReadEvent(Words& words, Step& step) {
    const std::string kind = words.Word("event");
    if (kind == "down" || kind == "up" || kind == "click") {
        step.kind = kind == "down" ? Kind::Down : kind == "up" ? Kind::Up : Kind::Click;
        step.position = Position(words);
        step.button = Button(words);
    } else if (kind == "move") {
        step.kind = Kind::Move;
        step.position = Position(words);
    } else if (kind == "scroll") {
        step.kind = Kind::Scroll;
        step.scroll = static_cast<float>(Number(words.Word("scroll amount"), "the scroll amount"));
    } else if (kind == "touch") {
        step.kind = Kind::Touch;
        step.button = static_cast<int>(WholeNumber(words.Word("touch id"), "the touch id", 0));
        step.phase = Phase(words.Word("touch phase"));
        step.position = Position(words);
    } else if (kind == "key" || kind == "keydown" || kind == "keyup") {
        step.kind = kind == "key" ? Kind::Key : kind == "keydown" ? Kind::KeyDown : Kind::KeyUp;
        step.key = Key(words);
    } else if (kind == "text") {
        step.kind = Kind::Text;
        step.text = words.Rest();
        if (step.text.empty()) throw LineError("missing text");
    } else {
        throw LineError("unknown event \"" + kind + "\"");
    }
    // Refuses leftover words, so "move 1 2 3" is an error instead of silently losing the 3.
    words.End();
}

// nullopt for a blank or comment line.
std::optional<Step> ReadLine(std::string_view line, int number) {
    Words words(line);
    std::string when;
    if (!words.Next(when)) return std::nullopt;
    Step step;
    step.line = number;
    if (when == "frame") step.frame = WholeNumber(words.Word("frame number"), "the frame", 1);
    else if (when == "time") {
        step.byTime = true;
        step.time = Number(words.Word("time"), "the time");
        if (step.time < 0) throw LineError("the time must be 0 or more");
    } else {
        throw LineError("a line starts with \"frame N\" or \"time SECONDS\", not \"" + when + "\"");
    }
    ReadEvent(words, step);
    return step;
}

}  // namespace

std::optional<UIInputReplay> UIInputReplay::Parse(std::string_view text, std::string_view sourceName,
                                                  std::string& error) {
    UIInputReplay replay;
    int number = 0;
    // Blank lines still advance number, so error messages match the line count of an editor. A
    // final newline leaves an empty view and adds no line.
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Without a newline end is npos, and end + 1 would wrap to 0 and hand back the same text
        // without end.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        try {
            if (auto step = ReadLine(line, number)) replay._steps.push_back(std::move(*step));
        } catch (const LineError& e) {
            error = std::string(sourceName) + ":" + std::to_string(number) + ": " + e.message;
            return std::nullopt;
        }
    }
    // _done runs parallel to _steps by index, and _left counts its false entries; finished() looks
    // at _left alone.
    replay._done.assign(replay._steps.size(), false);
    replay._left = replay._steps.size();
    return replay;
}

std::optional<UIInputReplay> UIInputReplay::Load(const std::string& path, std::string& error) {
    const auto text = engine::ReadRegularFile(path, kMaxFileBytes, &error);
    if (!text) {
        error = path + ": " + error;
        return std::nullopt;
    }
    return Parse(*text, path, error);
}

// A step is due once its moment is reached or passed: with calls at frames 29 and 31, a step for
// frame 30 goes out at 31. The scan does not stop at a step that is not yet due, so the script
// need not be sorted by moment, and frame and time steps can be mixed.
int UIInputReplay::InjectDue(std::int64_t frame, double unscaledTime) {
    int injected = 0;
    for (std::size_t i = 0; i < _steps.size() && _left > 0; ++i) {
        const Step& s = _steps[i];
        if (_done[i] || (s.byTime ? s.time > unscaledTime : s.frame > frame)) continue;
        _done[i] = true;
        --_left;
        Inject(s);
        ++injected;
    }
    return injected;
}

void UIInputReplay::Inject(const Step& s) {
    switch (s.kind) {
        case Kind::Down:
            // The move goes first, so the device has the pointer at the spot before the press. An
            // up step passes its position without such a move.
            UIInputDevice::InjectPointerMove(s.position);
            UIInputDevice::InjectPointerDown(s.position, s.button);
            break;
        case Kind::Move: UIInputDevice::InjectPointerMove(s.position); break;
        case Kind::Up: UIInputDevice::InjectPointerUp(s.position, s.button); break;
        case Kind::Click:
            UIInputDevice::InjectPointerMove(s.position);
            UIInputDevice::InjectPointerDown(s.position, s.button);
            UIInputDevice::InjectPointerUp(s.position, s.button);
            break;
        case Kind::Scroll: UIInputDevice::InjectScroll(s.scroll); break;
        case Kind::Touch: UIInputDevice::InjectTouch(s.button, s.phase, s.position); break;
        case Kind::Key: UIInputDevice::InjectKey(s.key); break;
        case Kind::KeyDown: UIInputDevice::InjectKeyDown(s.key); break;
        case Kind::KeyUp: UIInputDevice::InjectKeyUp(s.key); break;
        case Kind::Text: UIInputDevice::InjectText(s.text); break;
    }
}

}  // namespace citadel::uikit
