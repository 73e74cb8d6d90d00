#include "localization/SensitiveMasker.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/engine/Utf16.h"

namespace GameFramework {

std::string Asterisks(std::size_t units) { return std::string(units, '*'); }

namespace {

constexpr std::int32_t kNone = -1;

// Finds every occurrence of every word. Most text positions start no word,
// so each position is first tested against a small bit filter keyed by a
// hash of the position's first k bytes, for every distinct k = min(word
// length, 8) of the list; only positions that pass walk the word trie, which
// reports every word starting there. The filter is a few hundred kilobytes
// and stays in cache; the trie is touched only at candidates.
class WordFinder {
public:
    explicit WordFinder(const std::vector<std::string_view>& words) {
        _nodes.push_back({});
        std::vector<std::vector<std::pair<unsigned char, std::int32_t>>> children(1);
        for (std::size_t p = 0; p < words.size(); ++p) {
            std::int32_t node = 0;
            for (unsigned char c : words[p]) {
                auto& kids = children[static_cast<std::size_t>(node)];
                auto it = std::find_if(kids.begin(), kids.end(), [c](const auto& e) { return e.first == c; });
                if (it != kids.end()) {
                    node = it->second;
                    continue;
                }
                const auto created = static_cast<std::int32_t>(_nodes.size());
                _nodes.push_back({});
                children.emplace_back();
                children[static_cast<std::size_t>(node)].emplace_back(c, created);
                node = created;
            }
            auto& terminal = _nodes[static_cast<std::size_t>(node)];
            if (terminal.pattern == kNone) terminal.pattern = static_cast<std::int32_t>(p);
            _patternOf.push_back(terminal.pattern);
            AddToFilter(words[p]);
        }
        Flatten(children);
    }

    // The first word of the list with the same text as word p.
    std::int32_t Canonical(std::size_t p) const { return _patternOf[p]; }

    // Calls found(patternId, start) for every occurrence, by ascending start.
    template <class Found>
    void Scan(std::string_view text, Found&& found) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t n = text.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (_wordsStartOnCharacters && IsContinuationByte(bytes[i])) continue;
            const std::uint64_t window = Load(bytes + i, std::min<std::size_t>(8, n - i));
            bool candidate = false;
            for (unsigned k : _keyLengths) {
                if (k > n - i) break;
                if (TestBit(Hash(window, k))) {
                    candidate = true;
                    break;
                }
            }
            if (candidate) Walk(bytes + i, n - i, i, found);
        }
    }

private:
    static constexpr unsigned kFilterBits = 21;
    static constexpr unsigned kMaxKey = 8;

    struct Node {
        std::int32_t pattern = kNone;
        std::uint32_t edgeBegin = 0;
        std::uint32_t edgeCount = 0;
    };

    static std::uint64_t Load(const unsigned char* p, std::size_t available) {
        std::uint64_t v = 0;
        if (available >= 8) {
            std::memcpy(&v, p, 8);
        } else {
            std::memcpy(&v, p, available);
        }
        return v;
    }

    static bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

    static std::uint64_t Hash(std::uint64_t window, unsigned k) {
        const std::uint64_t key = k == 8 ? window : window & ((1ULL << (8 * k)) - 1);
        return ((key ^ (0x9E3779B97F4A7C15ULL * k)) * 0xD6E8FEB86659FD93ULL) >> (64 - kFilterBits);
    }

    bool TestBit(std::uint64_t h) const { return (_filter[h >> 6] >> (h & 63)) & 1; }

    void AddToFilter(std::string_view word) {
        // Continuation bytes of UTF-8 text can be skipped unless some word
        // (not valid UTF-8 then) starts with one.
        if (IsContinuationByte(static_cast<unsigned char>(word.front()))) _wordsStartOnCharacters = false;
        if (_filter.empty()) _filter.assign((1ULL << kFilterBits) / 64, 0);
        const auto k = static_cast<unsigned>(std::min<std::size_t>(word.size(), kMaxKey));
        const auto h = Hash(Load(reinterpret_cast<const unsigned char*>(word.data()), word.size()), k);
        _filter[h >> 6] |= 1ULL << (h & 63);
        if (std::find(_keyLengths.begin(), _keyLengths.end(), k) == _keyLengths.end()) {
            _keyLengths.push_back(k);
            std::sort(_keyLengths.begin(), _keyLengths.end());
        }
    }

    std::int32_t Child(std::int32_t node, unsigned char c) const {
        const Node& nd = _nodes[static_cast<std::size_t>(node)];
        const auto* first = _edgeBytes.data() + nd.edgeBegin;
        const auto* last = first + nd.edgeCount;
        const auto* e = std::lower_bound(first, last, c);
        if (e != last && *e == c) return _edgeTargets[static_cast<std::size_t>(e - _edgeBytes.data())];
        return kNone;
    }

    template <class Found>
    void Walk(const unsigned char* p, std::size_t available, std::size_t start, Found& found) const {
        std::int32_t node = 0;
        for (std::size_t j = 0; j < available; ++j) {
            node = Child(node, p[j]);
            if (node == kNone) return;
            const std::int32_t pattern = _nodes[static_cast<std::size_t>(node)].pattern;
            if (pattern != kNone) found(pattern, start);
        }
    }

    void Flatten(std::vector<std::vector<std::pair<unsigned char, std::int32_t>>>& children) {
        for (std::size_t n = 0; n < children.size(); ++n) {
            auto& kids = children[n];
            std::sort(kids.begin(), kids.end());
            _nodes[n].edgeBegin = static_cast<std::uint32_t>(_edgeBytes.size());
            _nodes[n].edgeCount = static_cast<std::uint32_t>(kids.size());
            for (auto& [c, target] : kids) {
                _edgeBytes.push_back(c);
                _edgeTargets.push_back(target);
            }
        }
    }

    std::vector<Node> _nodes;
    std::vector<unsigned char> _edgeBytes;
    std::vector<std::int32_t> _edgeTargets;
    std::vector<std::int32_t> _patternOf;
    std::vector<std::uint64_t> _filter;
    std::vector<unsigned> _keyLengths;
    bool _wordsStartOnCharacters = true;
};

// Which bytes of the text earlier words masked.
class MaskBits {
public:
    explicit MaskBits(std::size_t size) : _bits((size + 63) / 64, 0) {}

    bool AnySet(std::size_t begin, std::size_t end) const {
        for (std::size_t i = begin; i < end;) {
            const std::size_t word = i / 64;
            const std::size_t bit = i % 64;
            const std::size_t span = std::min<std::size_t>(64 - bit, end - i);
            const std::uint64_t mask = span == 64 ? ~0ULL : ((1ULL << span) - 1) << bit;
            if (_bits[word] & mask) return true;
            i += span;
        }
        return false;
    }

    void Set(std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end;) {
            const std::size_t word = i / 64;
            const std::size_t bit = i % 64;
            const std::size_t span = std::min<std::size_t>(64 - bit, end - i);
            const std::uint64_t mask = span == 64 ? ~0ULL : ((1ULL << span) - 1) << bit;
            _bits[word] |= mask;
            i += span;
        }
    }

private:
    std::vector<std::uint64_t> _bits;
};

struct Span {
    std::size_t begin;
    std::size_t end;
    std::size_t stars;
};

std::string ReplaceAllLiteral(std::string_view text, std::string_view word, std::string_view with) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, from)) {
        out.append(text.substr(from, at - from));
        out.append(with);
        from = at + word.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

struct SensitiveMasker::Run {
    // Either one word containing "*", applied literally...
    bool literal = false;
    std::string literalWord;
    std::string literalMask;
    // ...or words without "*", in list order, over one finder.
    std::vector<std::string> words;
    std::vector<std::size_t> units;
    std::unique_ptr<WordFinder> finder;

    std::string Apply(std::string_view text) const {
        if (literal) return ReplaceAllLiteral(text, literalWord, literalMask);
        return ApplyWords(text);
    }

    std::string ApplyWords(std::string_view text) const {
        // Occurrence starts, grouped by the first word of each distinct text.
        std::vector<std::pair<std::int32_t, std::uint32_t>> found;
        finder->Scan(text, [&](std::int32_t pattern, std::size_t start) {
            found.emplace_back(pattern, static_cast<std::uint32_t>(start));
        });
        if (found.empty()) return std::string(text);

        std::vector<std::uint32_t> offsets(words.size() + 1, 0);
        for (const auto& f : found) ++offsets[static_cast<std::size_t>(f.first) + 1];
        for (std::size_t i = 1; i < offsets.size(); ++i) offsets[i] += offsets[i - 1];
        std::vector<std::uint32_t> starts(found.size());
        {
            auto fill = offsets;
            for (const auto& f : found) starts[fill[static_cast<std::size_t>(f.first)]++] = f.second;
        }

        MaskBits masked(text.size());
        std::vector<Span> spans;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const auto group = static_cast<std::size_t>(finder->Canonical(w));
            const std::size_t len = words[w].size();
            std::size_t cursor = 0;
            for (std::uint32_t k = offsets[group]; k < offsets[group + 1]; ++k) {
                const std::size_t at = starts[k];
                if (at < cursor || masked.AnySet(at, at + len)) continue;
                masked.Set(at, at + len);
                spans.push_back({at, at + len, units[w]});
                cursor = at + len;
            }
        }
        if (spans.empty()) return std::string(text);

        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
        std::string out;
        out.reserve(text.size());
        std::size_t from = 0;
        for (const auto& s : spans) {
            out.append(text.substr(from, s.begin - from));
            out.append(s.stars, '*');
            from = s.end;
        }
        out.append(text.substr(from));
        return out;
    }
};

SensitiveMasker::SensitiveMasker(const std::vector<std::string>& words) {
    std::unique_ptr<Run> current;
    auto finishRun = [&] {
        if (!current) return;
        std::vector<std::string_view> views(current->words.begin(), current->words.end());
        current->finder = std::make_unique<WordFinder>(views);
        _runs.push_back(std::move(current));
    };
    for (const auto& word : words) {
        if (word.empty()) continue;
        const std::size_t units = citadel::engine::Utf16Length(word);
        if (word.find('*') != std::string::npos) {
            finishRun();
            auto literal = std::make_unique<Run>();
            literal->literal = true;
            literal->literalWord = word;
            literal->literalMask = Asterisks(units);
            _runs.push_back(std::move(literal));
            continue;
        }
        if (!current) current = std::make_unique<Run>();
        current->words.push_back(word);
        current->units.push_back(units);
    }
    finishRun();
}

SensitiveMasker::~SensitiveMasker() = default;
SensitiveMasker::SensitiveMasker(SensitiveMasker&&) noexcept = default;
SensitiveMasker& SensitiveMasker::operator=(SensitiveMasker&&) noexcept = default;

std::string SensitiveMasker::Mask(std::string_view text) const {
    if (_runs.empty()) return std::string(text);
    std::string current = _runs.front()->Apply(text);
    for (std::size_t r = 1; r < _runs.size(); ++r) current = _runs[r]->Apply(current);
    return current;
}

}  // namespace GameFramework
