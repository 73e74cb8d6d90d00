/*
 * Keeps a history of paragraphs, split into lines as they arrive, and builds the visible text from
 * it. Add, Clear and SetScrollPosition change the stored state and then call Refresh, which picks
 * a window of lines, joins them and pushes the result to the sink or the label. The scroll value
 * is a fraction of the lines that do not fit, so the same value can point at other lines once the
 * history grows.
 */
#include "platform/ui/TextLines.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/ui/UILabel.h"

namespace citadel::uikit {

namespace {

// Gives at least one line: an empty text is one empty line, and a newline at the end adds an empty
// last line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', start)) {
        lines.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

}  // namespace

void TextLines::Add(std::string_view paragraph) {
    _paragraphs.push_back(SplitLines(paragraph));
    const auto limit = static_cast<std::size_t>(std::max(1, historyLimit));
    while (_paragraphs.size() > limit) _paragraphs.pop_front();
    Refresh();
}

void TextLines::Clear() {
    _paragraphs.clear();
    _scroll = 0.0f;
    Refresh();
}

int TextLines::lineCount() const {
    std::size_t lines = 0;
    for (const auto& paragraph : _paragraphs) lines += paragraph.size();
    return static_cast<int>(lines);
}

void TextLines::SetScrollPosition(float value) {
    // std::clamp lets NaN through, and Refresh could not round it to a line count.
    _scroll = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    Refresh();
}

void TextLines::SetTextSink(std::function<void(const std::string&)> sink) {
    _sink = std::move(sink);
    if (_sink) _sink(_text);
}

void TextLines::Refresh() {
    std::vector<const std::string*> lines;
    for (const auto& paragraph : _paragraphs)
        for (const auto& line : paragraph) lines.push_back(&line);
    const int visible = std::max(1, visibleLines);
    const int hidden = std::max(0, static_cast<int>(lines.size()) - visible);
    // scrollPosition 0: the last `visible` lines; 1: the first ones.
    const int back = static_cast<int>(std::lround(_scroll * static_cast<float>(hidden)));
    // With 25 lines and 10 visible, 15 are hidden: scroll 0 starts at index 15, 0.5 goes back 8
    // (7.5 rounded) to index 7, and 1 starts at index 0.
    const int first = hidden - back;
    std::string text;
    for (int i = first; i < first + visible && i < static_cast<int>(lines.size()); ++i) {
        if (i > first) text += '\n';
        text += *lines[static_cast<std::size_t>(i)];
    }
    _text = std::move(text);
    if (_sink) _sink(_text);
    else if (UILabel* label = gameObject() ? gameObject()->GetComponent<UILabel>() : nullptr) label->SetText(_text);
}

std::shared_ptr<engine::Component> TextLines::CopyForClone() const {
    return CopyAs<TextLines>([this](TextLines& copy) {
        copy.historyLimit = historyLimit;
        copy.visibleLines = visibleLines;
    });
}

}  // namespace citadel::uikit
