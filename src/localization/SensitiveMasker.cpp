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
// so each position is first tested against a bit filter keyed by a hash of
// the position's first k bytes; only positions that pass look further.
//
// A word of at least kMinSharedKey bytes is keyed by its first `_sharedKey`
// bytes (the length of the shortest such word, at most 8). Those prefixes
// index an open-addressing table whose slot holds the prefix and the range
// of its words' records (word id, then the bytes after the prefix), laid
// out side by side: a position that passes the filter costs one slot and
// one run of records, two cache lines, however long the list. Words shorter
// than kMinSharedKey are few and live in a small trie walked from the root.
//
// The filter is sized to the list (about 32 bits per word) so that it
// rejects nearly every position even for 100 000 words.
class WordFinder {
public:
    explicit WordFinder(const std::vector<std::string_view>& words) {
        _sharedKey = kMaxKey;
        for (const auto word : words)
            if (word.size() >= kMinSharedKey) _sharedKey = std::min<std::size_t>(_sharedKey, word.size());
        SizeFilter(words.size());
        _nodes.push_back({});
        std::vector<std::vector<std::pair<unsigned char, std::int32_t>>> children(1);
        for (std::size_t p = 0; p < words.size(); ++p) {
            if (IsContinuationByte(static_cast<unsigned char>(words[p].front()))) _wordsStartOnCharacters = false;
            if (words[p].size() < kMinSharedKey) AddShortWord(words[p], static_cast<std::int32_t>(p), children);
        }
        Flatten(children);
        IndexLongWords(words);
    }

    // Calls found(wordId, start) for every occurrence, each word's by
    // ascending start. A word listed twice is reported under its first id only.
    template <class Found>
    void Scan(std::string_view text, Found&& found) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t n = text.size();
        // Positions are taken 64 at a time from a mask of character starts:
        // testing each byte for a continuation byte would be a branch the
        // processor mispredicts at every change between ASCII and CJK.
        for (std::size_t block = 0; block < n; block += 64) {
            const std::size_t count = std::min<std::size_t>(64, n - block);
            const std::uint64_t starts = StartsMask(bytes + block, count);
            if (!_slots.empty()) FindLongWords(bytes, n, block, starts, found);
            if (!_shortKeyLengths.empty()) FindShortWords(bytes, n, block, starts, found);
        }
    }

private:
    static constexpr unsigned kMaxKey = 8;
    static constexpr std::size_t kMinSharedKey = 4;

    struct Node {
        std::int32_t pattern = kNone;
        std::uint32_t edgeBegin = 0;
        std::uint32_t edgeCount = 0;
    };

    // A prefix and its records [recordBegin, recordEnd) in _records; an
    // empty slot has recordEnd 0.
    struct Slot {
        std::uint64_t prefix = 0;
        std::uint32_t recordBegin = 0;
        std::uint32_t recordEnd = 0;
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

    // The long words of one block of positions, in stages so that the
    // memory loads of all its positions overlap instead of queueing one
    // behind the other: the filter words, then the slots of the positions
    // that pass, then their records.
    template <class Found>
    void FindLongWords(const unsigned char* bytes, std::size_t n, std::size_t block, std::uint64_t starts,
                       Found& found) const {
        const auto k = static_cast<unsigned>(_sharedKey);
        struct Candidate {
            std::uint64_t prefix;
            std::uint64_t hash;
            std::size_t at;
            const Slot* slot;
        };
        Candidate candidates[64];
        std::size_t kept = 0;
        if (_filterInCache) {
            // A filter this small stays in the near caches: test at once.
            for (; starts != 0; starts &= starts - 1) {
                const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(starts));
                if (n - at < k) break;
                const std::uint64_t prefix = Prefix(Load(bytes + at, std::min<std::size_t>(8, n - at)), k);
                const std::uint64_t h = Hash(prefix, k);
                if (!TestBit(h)) continue;
                __builtin_prefetch(&_slots[h >> _slotShift]);
                candidates[kept++] = {prefix, h, at, nullptr};
            }
        } else {
            std::size_t count = 0;
            for (; starts != 0; starts &= starts - 1) {
                const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(starts));
                if (n - at < k) break;
                const std::uint64_t prefix = Prefix(Load(bytes + at, std::min<std::size_t>(8, n - at)), k);
                const std::uint64_t h = Hash(prefix, k);
                __builtin_prefetch(&_filter[(h >> _filterShift) >> 6]);
                candidates[count++] = {prefix, h, at, nullptr};
            }
            for (std::size_t c = 0; c < count; ++c) {
                if (!TestBit(candidates[c].hash)) continue;
                __builtin_prefetch(&_slots[candidates[c].hash >> _slotShift]);
                candidates[kept++] = candidates[c];
            }
        }
        std::size_t matched = 0;
        for (std::size_t c = 0; c < kept; ++c) {
            const Slot* slot = FindSlot(candidates[c].prefix, candidates[c].hash);
            if (slot == nullptr) continue;
            __builtin_prefetch(_records.data() + slot->recordBegin);
            candidates[c].slot = slot;
            candidates[matched++] = candidates[c];
        }
        for (std::size_t c = 0; c < matched; ++c) {
            const std::size_t at = candidates[c].at;
            ReportRecords(*candidates[c].slot, bytes + at + k, n - at - k, at, found);
        }
    }

    template <class Found>
    void FindShortWords(const unsigned char* bytes, std::size_t n, std::size_t block, std::uint64_t starts,
                        Found& found) const {
        for (; starts != 0; starts &= starts - 1) {
            const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(starts));
            const std::size_t available = n - at;
            const std::uint64_t window = Load(bytes + at, std::min<std::size_t>(8, available));
            for (unsigned k : _shortKeyLengths) {
                if (k > available) break;
                if (TestBit(Hash(Prefix(window, k), k))) {
                    Walk(bytes + at, std::min(available, kMinSharedKey - 1), at, found);
                    break;
                }
            }
        }
    }

    // Whether the text at `text` begins with the record's `len` bytes. Most
    // records are a few bytes: two masked 8-byte comparisons (the records
    // end in 16 bytes of padding, so reading past the last one is safe).
    static bool SameBytes(const unsigned char* text, std::size_t available, const unsigned char* record,
                          std::size_t len) {
        if (len > 16 || available < 16) return std::memcmp(text, record, len) == 0;
        std::uint64_t a[2];
        std::uint64_t b[2];
        std::memcpy(a, text, 16);
        std::memcpy(b, record, 16);
        const std::uint64_t low = len >= 8 ? ~0ULL : (1ULL << (8 * len)) - 1;
        const std::uint64_t high = len >= 16 ? ~0ULL : len <= 8 ? 0 : (1ULL << (8 * (len - 8))) - 1;
        return (((a[0] ^ b[0]) & low) | ((a[1] ^ b[1]) & high)) == 0;
    }

    const Slot* FindSlot(std::uint64_t prefix, std::uint64_t h) const {
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t slot = h >> _slotShift;; slot = (slot + 1) & mask) {
            const Slot& s = _slots[slot];
            if (s.recordEnd == 0) return nullptr;
            if (s.prefix == prefix) return &s;
        }
    }

    template <class Found>
    void ReportRecords(const Slot& s, const unsigned char* rest, std::size_t available, std::size_t start,
                       Found& found) const {
        for (std::size_t r = s.recordBegin; r < s.recordEnd;) {
            std::uint32_t header[2];  // word id, bytes after the prefix
            std::memcpy(header, _records.data() + r, sizeof header);
            r += sizeof header;
            if (header[1] <= available && SameBytes(rest, available, _records.data() + r, header[1]))
                found(static_cast<std::int32_t>(header[0]), start);
            r += header[1];
        }
    }

    static std::uint64_t Prefix(std::uint64_t window, unsigned k) {
        return k == 8 ? window : window & ((1ULL << (8 * k)) - 1);
    }

    static std::uint64_t Hash(std::uint64_t prefix, unsigned k) {
        return (prefix ^ (0x9E3779B97F4A7C15ULL * k)) * 0xD6E8FEB86659FD93ULL;
    }

    bool TestBit(std::uint64_t h) const {
        const std::uint64_t bit = h >> _filterShift;
        return (_filter[bit >> 6] >> (bit & 63)) & 1;
    }

    void SetBit(std::uint64_t h) {
        const std::uint64_t bit = h >> _filterShift;
        _filter[bit >> 6] |= 1ULL << (bit & 63);
    }

    void SizeFilter(std::size_t wordCount) {
        unsigned bits = 16;
        while (bits < 23 && (1ULL << bits) < wordCount * 32) ++bits;
        _filterShift = 64 - bits;
        _filter.assign((1ULL << bits) / 64, 0);
        _filterInCache = bits <= 19;  // 64 KiB
    }

    void AddShortWord(std::string_view word, std::int32_t id,
                      std::vector<std::vector<std::pair<unsigned char, std::int32_t>>>& children) {
        std::int32_t node = 0;
        for (unsigned char c : word) {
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
        if (terminal.pattern == kNone) terminal.pattern = id;
        const auto k = static_cast<unsigned>(word.size());
        SetBit(Hash(Load(reinterpret_cast<const unsigned char*>(word.data()), word.size()), k));
        if (std::find(_shortKeyLengths.begin(), _shortKeyLengths.end(), k) == _shortKeyLengths.end()) {
            _shortKeyLengths.push_back(k);
            std::sort(_shortKeyLengths.begin(), _shortKeyLengths.end());
        }
    }

    // Groups the long words by prefix (list order within a group, later
    // copies of a word dropped) and lays out each group's records.
    void IndexLongWords(const std::vector<std::string_view>& words) {
        const auto k = static_cast<unsigned>(_sharedKey);
        std::vector<std::pair<std::uint64_t, std::uint32_t>> byPrefix;
        for (std::size_t p = 0; p < words.size(); ++p) {
            if (words[p].size() < kMinSharedKey) continue;
            byPrefix.emplace_back(Load(reinterpret_cast<const unsigned char*>(words[p].data()), k),
                                  static_cast<std::uint32_t>(p));
        }
        if (byPrefix.empty()) return;
        std::sort(byPrefix.begin(), byPrefix.end());
        std::size_t distinct = 0;
        for (std::size_t i = 0; i < byPrefix.size(); ++i)
            distinct += i == 0 || byPrefix[i].first != byPrefix[i - 1].first;
        unsigned slotBits = 1;
        while ((1ULL << slotBits) < distinct * 2) ++slotBits;
        _slots.assign(1ULL << slotBits, Slot{});
        _slotShift = 64 - slotBits;
        const std::size_t mask = _slots.size() - 1;
        _records.push_back(0);  // so that no group's records end at 0
        for (std::size_t first = 0; first < byPrefix.size();) {
            const std::uint64_t prefix = byPrefix[first].first;
            std::size_t last = first;
            while (last < byPrefix.size() && byPrefix[last].first == prefix) ++last;
            const std::uint64_t h = Hash(prefix, k);
            SetBit(h);
            std::size_t slot = h >> _slotShift;
            while (_slots[slot].recordEnd != 0) slot = (slot + 1) & mask;
            _slots[slot].prefix = prefix;
            _slots[slot].recordBegin = static_cast<std::uint32_t>(_records.size());
            for (std::size_t i = first; i < last; ++i) {
                const std::string_view word = words[byPrefix[i].second];
                const bool repeated = std::any_of(byPrefix.begin() + static_cast<std::ptrdiff_t>(first),
                                                  byPrefix.begin() + static_cast<std::ptrdiff_t>(i),
                                                  [&](const auto& e) { return words[e.second] == word; });
                if (!repeated) AddRecord(byPrefix[i].second, word.substr(_sharedKey));
            }
            _slots[slot].recordEnd = static_cast<std::uint32_t>(_records.size());
            first = last;
        }
        _records.insert(_records.end(), 16, 0);
    }

    void AddRecord(std::uint32_t id, std::string_view rest) {
        const std::uint32_t header[2] = {id, static_cast<std::uint32_t>(rest.size())};
        const auto* h = reinterpret_cast<const unsigned char*>(header);
        _records.insert(_records.end(), h, h + sizeof header);
        _records.insert(_records.end(), rest.begin(), rest.end());
    }

    std::int32_t Child(std::int32_t node, unsigned char c) const {
        const Node& nd = _nodes[static_cast<std::size_t>(node)];
        const auto* first = _edgeBytes.data() + nd.edgeBegin;
        const auto* last = first + nd.edgeCount;
        const auto* e = std::lower_bound(first, last, c);
        if (e != last && *e == c) return _edgeTargets[static_cast<std::size_t>(e - _edgeBytes.data())];
        return kNone;
    }

    // Reports every short word spelled by the bytes of p from the root.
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

    // The short words' trie.
    std::vector<Node> _nodes;
    std::vector<unsigned char> _edgeBytes;
    std::vector<std::int32_t> _edgeTargets;
    // Key lengths of the short words, ascending.
    std::vector<unsigned> _shortKeyLengths;
    std::vector<std::uint64_t> _filter;
    unsigned _filterShift = 48;
    bool _filterInCache = true;
    std::size_t _sharedKey = kMaxKey;
    std::vector<Slot> _slots;
    unsigned _slotShift = 63;
    std::vector<unsigned char> _records;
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

// Orders occurrences (word id << 32 | start, found by ascending start) by
// word, starts ascending within each word. A short text has few
// occurrences and is sorted; a long one is bucketed by the word's id, which
// costs the list size once and pays off only when the occurrences are many.
void GroupByWord(std::vector<std::uint64_t>& found) {
    constexpr std::size_t kSortBelow = 4096;
    if (found.size() < kSortBelow) {
        std::sort(found.begin(), found.end());
        return;
    }
    const std::size_t ids = static_cast<std::size_t>(*std::max_element(found.begin(), found.end()) >> 32) + 1;
    std::vector<std::uint32_t> offsets(ids + 1, 0);
    for (const std::uint64_t f : found) ++offsets[static_cast<std::size_t>(f >> 32) + 1];
    for (std::size_t i = 1; i < offsets.size(); ++i) offsets[i] += offsets[i - 1];
    std::vector<std::uint64_t> grouped(found.size());
    for (const std::uint64_t f : found) grouped[offsets[static_cast<std::size_t>(f >> 32)]++] = f;
    found = std::move(grouped);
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
        std::vector<std::uint64_t> found;
        finder->Scan(text, [&](std::int32_t pattern, std::size_t start) {
            found.push_back(static_cast<std::uint64_t>(pattern) << 32 | static_cast<std::uint32_t>(start));
        });
        if (found.empty()) return std::string(text);
        GroupByWord(found);

        // A later copy of a word masks nothing: whatever occurrence the first
        // copy left touches a masked span. So each group is one word,
        // applied in list order (its id is the first copy's list index).
        MaskBits masked(text.size());
        std::vector<Span> spans;
        std::size_t cursor = 0;
        std::uint64_t group = ~0ULL;
        for (const std::uint64_t f : found) {
            const std::size_t w = static_cast<std::size_t>(f >> 32);
            const std::size_t at = static_cast<std::uint32_t>(f);
            if (w != group) {
                group = w;
                cursor = 0;
            }
            const std::size_t len = words[w].size();
            if (at < cursor || masked.AnySet(at, at + len)) continue;
            masked.Set(at, at + len);
            spans.push_back({at, at + len, units[w]});
            cursor = at + len;
        }
        if (spans.empty()) return std::string(text);

        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
        // A mask is never longer than its word (a UTF-16 unit takes at least
        // one byte), so the result fits in the text's length; pieces are
        // copied by hand, most are a few bytes.
        std::string out(text.size(), '\0');
        char* to = out.data();
        std::size_t from = 0;
        for (const auto& s : spans) {
            std::memcpy(to, text.data() + from, s.begin - from);
            to += s.begin - from;
            std::memset(to, '*', s.stars);
            to += s.stars;
            from = s.end;
        }
        std::memcpy(to, text.data() + from, text.size() - from);
        to += text.size() - from;
        out.resize(static_cast<std::size_t>(to - out.data()));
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
