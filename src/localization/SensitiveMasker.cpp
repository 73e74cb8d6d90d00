#include "localization/SensitiveMasker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/engine/Utf16.h"

namespace GameFramework {

std::string Asterisks(std::size_t units) { return std::string(units, '*'); }

namespace {

constexpr std::int32_t kNone = -1;

// Finds every occurrence of every word. Most text positions start no word,
// so each position is first tested against a small bit filter keyed by a
// hash of the position's first k bytes; only positions that pass walk the
// word trie, which reports every word starting there. The filter is 64
// kilobytes and stays in cache; the trie is touched only at
// candidates.
//
// Every filter test is a likely cache miss, so the key lengths are few: a
// word of at least kMinSharedKey bytes is keyed by its first `_sharedKey`
// bytes (the length of the shortest such word, at most 8); only shorter
// words add key lengths of their own.
class WordFinder {
public:
    explicit WordFinder(const std::vector<std::string_view>& words) {
        _sharedKey = kMaxKey;
        for (const auto word : words)
            if (word.size() >= kMinSharedKey) _sharedKey = std::min<std::size_t>(_sharedKey, word.size());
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
        IndexSharedPrefixes(words);
    }

    // The first word of the list with the same text as word p.
    std::int32_t Canonical(std::size_t p) const { return _patternOf[p]; }

    // Calls found(patternId, start) for every occurrence, by ascending start.
    template <class Found>
    void Scan(std::string_view text, Found&& found) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t n = text.size();
        // Positions are taken 64 at a time from a mask of character starts:
        // testing each byte for a continuation byte would be a branch the
        // processor mispredicts at every change between ASCII and CJK.
        for (std::size_t block = 0; block < n; block += 64) {
            const std::size_t count = std::min<std::size_t>(64, n - block);
            std::uint64_t starts = StartsMask(bytes + block, count);
            while (starts != 0) {
                const std::size_t i = block + static_cast<std::size_t>(std::countr_zero(starts));
                starts &= starts - 1;
                FindAt(bytes + i, n - i, i, found);
            }
        }
    }

private:
    static constexpr unsigned kFilterBits = 19;
    static constexpr unsigned kMaxKey = 8;
    static constexpr std::size_t kMinSharedKey = 4;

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

    // Bit j set when a word may start at p[j]: every byte, or only those that
    // begin a UTF-8 character when no word starts with a continuation byte.
    std::uint64_t StartsMask(const unsigned char* p, std::size_t count) const {
        if (!_wordsStartOnCharacters) return count == 64 ? ~0ULL : (1ULL << count) - 1;
        std::uint64_t mask = 0;
        std::size_t j = 0;
        for (; j + 8 <= count; j += 8) mask |= StartsOfEight(p + j) << j;
        for (; j < count; ++j) mask |= static_cast<std::uint64_t>(!IsContinuationByte(p[j])) << j;
        return mask;
    }

    // Eight bytes at once: a byte's top two bits are 10 only in a
    // continuation byte; the flags of the eight bytes are gathered into the
    // low eight bits by one multiplication.
    static std::uint64_t StartsOfEight(const unsigned char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t x = (w & 0xC0C0C0C0C0C0C0C0ULL) ^ 0x8080808080808080ULL;
        const std::uint64_t flags = ((x | (x << 1)) >> 7) & 0x0101010101010101ULL;
        return (flags * 0x0102040810204080ULL) >> 56;
    }

    // Reports the words starting at p. Words of the shared key length or
    // longer are reached through the prefix index, which lands on the trie
    // node of their first `_sharedKey` bytes; shorter words walk from the
    // root, no deeper than they can be long.
    template <class Found>
    void FindAt(const unsigned char* p, std::size_t available, std::size_t start, Found& found) const {
        const std::uint64_t window = Load(p, std::min<std::size_t>(8, available));
        if (!_prefixKeys.empty() && available >= _sharedKey) {
            const auto k = static_cast<unsigned>(_sharedKey);
            const std::uint64_t h = Hash(window, k);
            if (TestBit(h)) {
                const std::int32_t node = PrefixNode(Prefix(window, k), h);
                if (node != kNone) Walk(node, p + _sharedKey, available - _sharedKey, start, found);
            }
        }
        for (unsigned k : _shortKeyLengths) {
            if (k > available) break;
            if (TestBit(Hash(window, k))) {
                Walk(0, p, std::min(available, kMinSharedKey - 1), start, found);
                break;
            }
        }
    }

    static std::uint64_t Prefix(std::uint64_t window, unsigned k) {
        return k == 8 ? window : window & ((1ULL << (8 * k)) - 1);
    }

    static std::uint64_t Hash(std::uint64_t window, unsigned k) {
        return ((Prefix(window, k) ^ (0x9E3779B97F4A7C15ULL * k)) * 0xD6E8FEB86659FD93ULL) >> (64 - kFilterBits);
    }

    // Open addressing over the distinct shared-key prefixes, probed from
    // the filter hash (a prefix of `_sharedKey` bytes is its own key).
    std::int32_t PrefixNode(std::uint64_t prefix, std::uint64_t h) const {
        const std::size_t mask = _prefixKeys.size() - 1;
        for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
            const std::int32_t node = _prefixNodes[slot];
            if (node == kNone) return kNone;
            if (_prefixKeys[slot] == prefix) return node;
        }
    }

    void IndexSharedPrefixes(const std::vector<std::string_view>& words) {
        std::vector<std::pair<std::uint64_t, std::int32_t>> prefixes;
        const auto k = static_cast<unsigned>(_sharedKey);
        for (const auto word : words) {
            if (word.size() < kMinSharedKey) continue;
            std::int32_t node = 0;
            for (std::size_t j = 0; j < _sharedKey; ++j)
                node = Child(node, static_cast<unsigned char>(word[j]));
            prefixes.emplace_back(Load(reinterpret_cast<const unsigned char*>(word.data()), _sharedKey), node);
        }
        if (prefixes.empty()) return;
        std::size_t size = 1;
        while (size < prefixes.size() * 2) size <<= 1;
        _prefixKeys.assign(size, 0);
        _prefixNodes.assign(size, kNone);
        const std::size_t mask = size - 1;
        for (const auto& [prefix, node] : prefixes) {
            std::size_t slot = Hash(prefix, k) & mask;
            while (_prefixNodes[slot] != kNone && _prefixKeys[slot] != prefix) slot = (slot + 1) & mask;
            _prefixKeys[slot] = prefix;
            _prefixNodes[slot] = node;
        }
    }

    bool TestBit(std::uint64_t h) const { return (_filter[h >> 6] >> (h & 63)) & 1; }

    void AddToFilter(std::string_view word) {
        // Continuation bytes of UTF-8 text can be skipped unless some word
        // (not valid UTF-8 then) starts with one.
        if (IsContinuationByte(static_cast<unsigned char>(word.front()))) _wordsStartOnCharacters = false;
        if (_filter.empty()) _filter.assign((1ULL << kFilterBits) / 64, 0);
        const auto k = static_cast<unsigned>(word.size() < kMinSharedKey ? word.size() : _sharedKey);
        const auto h = Hash(Load(reinterpret_cast<const unsigned char*>(word.data()), word.size()), k);
        _filter[h >> 6] |= 1ULL << (h & 63);
        if (word.size() >= kMinSharedKey) return;
        if (std::find(_shortKeyLengths.begin(), _shortKeyLengths.end(), k) == _shortKeyLengths.end()) {
            _shortKeyLengths.push_back(k);
            std::sort(_shortKeyLengths.begin(), _shortKeyLengths.end());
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

    // Reports `node`'s word, then every word reached by the bytes of p.
    template <class Found>
    void Walk(std::int32_t node, const unsigned char* p, std::size_t available, std::size_t start,
              Found& found) const {
        if (const std::int32_t pattern = _nodes[static_cast<std::size_t>(node)].pattern; pattern != kNone)
            found(pattern, start);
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
    // Key lengths of the words shorter than kMinSharedKey, ascending; a walk
    // for them from the root goes no deeper than the shared key (longer
    // words are the prefix index's).
    std::vector<unsigned> _shortKeyLengths;
    std::size_t _sharedKey = kMaxKey;
    std::vector<std::uint64_t> _prefixKeys;
    std::vector<std::int32_t> _prefixNodes;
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
