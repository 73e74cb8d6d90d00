// A text list: paragraphs added one by one (a chat or a log), shown as the
// lines that fit the visible count, newest at the bottom. Each paragraph
// may hold several lines ("\n"). The history keeps the newest
// historyLimit paragraphs. scrollPosition moves the view back through
// the history: 0 shows the newest lines, 1 the oldest.
//
// The shown text goes to the text sink when one is set, else to the label
// on the same object; text() reads it. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"

namespace citadel::uikit {

class TextLines final : public engine::Component {
public:
    // Paragraphs kept; at least 1.
    int historyLimit = 100;
    // Lines shown at once; at least 1.
    int visibleLines = 10;

    void Add(std::string_view paragraph);
    void Clear();
    int paragraphCount() const { return static_cast<int>(_paragraphs.size()); }
    int lineCount() const;

    float scrollPosition() const { return _scroll; }
    // Clamped to [0, 1].
    void SetScrollPosition(float value);

    // The lines shown, joined by "\n".
    const std::string& text() const { return _text; }

    // Where the shown text goes instead of the label; called whenever it
    // changes.
    void SetTextSink(std::function<void(const std::string&)> sink);

    std::shared_ptr<engine::Component> CopyForClone() const override;

private:
    void Refresh();

    std::deque<std::vector<std::string>> _paragraphs;
    float _scroll = 0.0f;
    std::string _text;
    std::function<void(const std::string&)> _sink;
};

}  // namespace citadel::uikit
