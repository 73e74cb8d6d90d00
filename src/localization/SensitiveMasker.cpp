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
// the position's first bytes; only positions that pass look further.
//
// Words of at least kMinSharedKey bytes are keyed by their first bytes: by
// eight when they are that long, else by the length of the shortest word
// (the short key). Two key lengths, because a key no longer than the
// shortest word is shared by many of the longer ones: chat text repeats the
// same few short pieces, and with one short key most positions that start
// such a piece would look through the records of every longer word sharing
// it. With the long key those records are reached only where eight bytes
// agree. Each key length has an open-addressing table whose slot holds a
// key and the range of its words' records (word id, then the bytes after
// the key), laid out side by side: a position that passes the filter costs
// one slot and one run of records, two cache lines, however long the list.
// Words shorter than kMinSharedKey are few and live in a small trie walked
// from the root.
//
// A filter sets two bits of one 64-bit word per key, so a test is one
// load; it is sized to the list (a filter word per two keys: two in a
// thousand keys that are no word's pass it) and capped at 1 MiB. Up to
// 512 KiB it stays in the near caches and every key is tested as it is
// read; the bigger one, for lists of over 130 000 words, is fetched ahead.
// With two key lengths, every position costs one hash and one test: the
// first filter holds the short-key-long beginnings of all words, and only
// the positions it passes are tested under both key lengths in a second.
class WordFinder {
public:
    explicit WordFinder(const std::vector<std::string_view>& words) {
        unsigned shortKey = kMaxKey;
        for (const auto word : words)
            if (word.size() >= kMinSharedKey) shortKey = std::min<unsigned>(shortKey, static_cast<unsigned>(word.size()));
        _keys.push_back({shortKey, {}, 63});
        if (shortKey < kMaxKey) _keys.push_back({kMaxKey, {}, 63});
        SizeFilter(words.size());
        _nodes.push_back({});
        std::vector<std::vector<std::pair<unsigned char, std::int32_t>>> children(1);
        for (std::size_t p = 0; p < words.size(); ++p) {
            if (IsContinuationByte(static_cast<unsigned char>(words[p].front()))) _wordsStartOnCharacters = false;
            if (words[p].size() < kMinSharedKey) AddShortWord(words[p], static_cast<std::int32_t>(p), children);
        }
        Flatten(children);
        _records.push_back(0);  // so that no group's records end at 0
        for (std::size_t key = 0; key < _keys.size(); ++key) IndexLongWords(words, key);
        _records.insert(_records.end(), 16, 0);
        // A key length no word has would send the keys the filter lets
        // through by chance to an empty table.
        std::erase_if(_keys, [](const KeyIndex& k) { return k.slots.empty(); });
        _hasLongWords = !_keys.empty();
    }

    // Calls found(wordId, start) for every occurrence, each word's by
    // ascending start. A word listed twice is reported under its first id only.
    template <class Found>
    void Scan(std::string_view text, Found&& found) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t n = text.size();
        // Positions are taken 64 at a time from a mask of character starts:
        // testing each byte for a continuation byte would be a branch the
        // processor mispredicts at every change between ASCII and CJK. The
        // long words are looked up a chunk of blocks at a time, so that the
        // table loads of the chunk's candidates overlap.
        std::uint64_t starts[kChunkBlocks];
        for (std::size_t chunk = 0; chunk < n; chunk += 64 * kChunkBlocks) {
            const std::size_t blocks = std::min<std::size_t>(kChunkBlocks, (n - chunk + 63) / 64);
            for (std::size_t b = 0; b < blocks; ++b) {
                const std::size_t block = chunk + 64 * b;
                starts[b] = StartsMask(bytes + block, std::min<std::size_t>(64, n - block));
            }
            if (_hasLongWords) FindLongWords(bytes, n, chunk, starts, blocks, found);
            if (_shortKeyLengths.empty()) continue;
            for (std::size_t b = 0; b < blocks; ++b) FindShortWords(bytes, n, chunk + 64 * b, starts[b], found);
        }
    }

private:
    static constexpr unsigned kMaxKey = 8;
    static constexpr std::size_t kMinSharedKey = 4;
    static constexpr std::size_t kChunkBlocks = 8;

    struct Node {
        std::int32_t pattern = kNone;
        std::uint32_t edgeBegin = 0;
        std::uint32_t edgeCount = 0;
    };

    // A key and its records [recordBegin, recordEnd) in _records; an
    // empty slot has recordEnd 0.
    struct Slot {
        std::uint64_t prefix = 0;
        std::uint32_t recordBegin = 0;
        std::uint32_t recordEnd = 0;
    };

    // The words keyed by their first `length` bytes.
    struct KeyIndex {
        unsigned length;
        std::vector<Slot> slots;
        unsigned slotShift;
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

    // The long words of one chunk of positions, in stages so that the
    // memory loads of all its candidates overlap instead of queueing one
    // behind the other: the filter words, then the slots of the keys that
    // pass, then their records. A candidate is a position and which key
    // length it passed under (position << 1 | key), its key recomputed
    // when needed: one store per key and position.
    template <class Found>
    void FindLongWords(const unsigned char* bytes, std::size_t n, std::size_t chunk, const std::uint64_t* starts,
                       std::size_t blocks, Found& found) const {
        std::uint64_t gathered[64 * kChunkBlocks + 1];
        std::size_t count = 0;
        for (std::size_t b = 0; b < blocks; ++b) count = GatherKeys(bytes, n, chunk + 64 * b, starts[b], gathered, count);
        if (!_filterInCache) {
            std::size_t kept = 0;
            for (std::size_t c = 0; c < count; ++c) {
                gathered[kept] = gathered[c];
                kept += TestKey(KeyHash(bytes, n, gathered[c]));
            }
            count = kept;
        }
        std::uint64_t keyed[64 * kChunkBlocks * 2 + 1];
        std::uint64_t* candidates = gathered;
        if (_keys.size() > 1) {
            count = SplitByKey(bytes, n, gathered, count, keyed);
            candidates = keyed;
        }
        const Slot* slots[64 * kChunkBlocks * 2];
        for (std::size_t c = 0; c < count; ++c) {
            const KeyIndex& key = _keys[candidates[c] & 1];
            __builtin_prefetch(&key.slots[KeyHash(bytes, n, candidates[c]) >> key.slotShift]);
        }
        std::size_t matched = 0;
        for (std::size_t c = 0; c < count; ++c) {
            const KeyIndex& key = _keys[candidates[c] & 1];
            const std::size_t at = candidates[c] >> 1;
            const std::uint64_t prefix = Prefix(Load(bytes + at, std::min<std::size_t>(8, n - at)), key.length);
            const Slot* slot = FindSlot(key, prefix, Hash(prefix, key.length));
            if (slot == nullptr) continue;
            __builtin_prefetch(_records.data() + slot->recordBegin);
            slots[matched] = slot;
            candidates[matched++] = candidates[c];
        }
        for (std::size_t c = 0; c < matched; ++c) {
            const std::size_t at = candidates[c] >> 1;
            const std::size_t k = _keys[candidates[c] & 1].length;
            ReportRecords(*slots[c], bytes + at + k, n - at - k, at, found);
        }
    }

    // With two key lengths the first filter passes the positions that
    // begin with the short key of some word; the second then holds the
    // keys themselves, and each such position becomes a candidate under
    // the key lengths it passes.
    std::size_t SplitByKey(const unsigned char* bytes, std::size_t n, const std::uint64_t* positions,
                           std::size_t count, std::uint64_t* keyed) const {
        const unsigned shortLength = _keys.front().length;
        const unsigned longLength = _keys.back().length;
        std::size_t kept = 0;
        for (std::size_t c = 0; c < count; ++c) {
            const std::size_t at = positions[c] >> 1;
            const std::size_t available = n - at;
            const std::uint64_t window = Load(bytes + at, std::min<std::size_t>(8, available));
            keyed[kept] = at << 1;
            kept += TestSecond(Hash(Prefix(window, shortLength), shortLength));
            keyed[kept] = at << 1 | 1;
            kept += available >= longLength && TestSecond(Hash(window, longLength));
        }
        return kept;
    }

    // Appends the keys of a block's positions to `candidates`. With the
    // filter in the near caches each is tested at once and kept by
    // advancing the count when it passes (a branch would be mispredicted
    // at each of the few that pass); else its filter word is fetched and
    // every key is kept for testing once the loads have had time.
    std::size_t GatherKeys(const unsigned char* bytes, std::size_t n, std::size_t block, std::uint64_t starts,
                           std::uint64_t* candidates, std::size_t count) const {
        const unsigned shortLength = _keys.front().length;
        const bool testNow = _filterInCache;
        for (; starts != 0; starts &= starts - 1) {
            const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(starts));
            const std::size_t available = n - at;
            if (available < shortLength) break;
            const std::uint64_t window = Load(bytes + at, std::min<std::size_t>(8, available));
            const std::uint64_t shortHash = Hash(Prefix(window, shortLength), shortLength);
            candidates[count] = at << 1;
            count += testNow ? TestKey(shortHash) : Prefetch(shortHash);
        }
        return count;
    }

    std::uint64_t KeyHash(const unsigned char* bytes, std::size_t n, std::uint64_t candidate) const {
        const unsigned k = _keys[candidate & 1].length;
        const std::size_t at = candidate >> 1;
        return Hash(Prefix(Load(bytes + at, std::min<std::size_t>(8, n - at)), k), k);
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
                if (TestKey(Hash(Prefix(window, k), k))) {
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

    static const Slot* FindSlot(const KeyIndex& key, std::uint64_t prefix, std::uint64_t h) {
        const std::size_t mask = key.slots.size() - 1;
        for (std::size_t slot = h >> key.slotShift;; slot = (slot + 1) & mask) {
            const Slot& s = key.slots[slot];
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

    // The two bits of a key within its filter word, from the middle of the
    // hash (the word index takes its top bits).
    static std::uint64_t KeyBits(std::uint64_t h) {
        return (1ULL << ((h >> 20) & 63)) | (1ULL << ((h >> 26) & 63));
    }

    bool TestKey(std::uint64_t h) const {
        const std::uint64_t bits = KeyBits(h);
        return (_filter[h >> _filterShift] & bits) == bits;
    }

    // Starts loading the key's filter word; always true, so that the key
    // is kept for testing once the load has had time.
    bool Prefetch(std::uint64_t h) const {
        __builtin_prefetch(&_filter[h >> _filterShift]);
        return true;
    }

    void SetKey(std::uint64_t h) { _filter[h >> _filterShift] |= KeyBits(h); }

    bool TestSecond(std::uint64_t h) const {
        const std::uint64_t bits = KeyBits(h);
        return (_keyFilter[h >> _keyFilterShift] & bits) == bits;
    }

    void SizeFilter(std::size_t keyCount) {
        unsigned wordBits = 10;
        while (wordBits < 17 && (2ULL << wordBits) < keyCount) ++wordBits;
        if (_keys.size() > 1) {
            _keyFilterShift = 64 - wordBits;
            _keyFilter.assign(1ULL << wordBits, 0);
            // Most positions the first filter passes begin like a word,
            // so it can pass a few more by chance for half the size.
            wordBits = std::max(10u, wordBits - 1);
        }
        _filterShift = 64 - wordBits;
        _filter.assign(1ULL << wordBits, 0);
        _filterInCache = wordBits <= 16;  // 512 KiB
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
        SetKey(Hash(Load(reinterpret_cast<const unsigned char*>(word.data()), word.size()), k));
        if (std::find(_shortKeyLengths.begin(), _shortKeyLengths.end(), k) == _shortKeyLengths.end()) {
            _shortKeyLengths.push_back(k);
            std::sort(_shortKeyLengths.begin(), _shortKeyLengths.end());
        }
    }

    unsigned KeyLengthOf(std::string_view word) const {
        return word.size() >= _keys.back().length ? _keys.back().length : _keys.front().length;
    }

    // Groups the long words of one key length by key (list order within a
    // group, later copies of a word dropped) and lays out each group's records.
    void IndexLongWords(const std::vector<std::string_view>& words, std::size_t keyIndex) {
        KeyIndex& index = _keys[keyIndex];
        const unsigned k = index.length;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> byPrefix;
        for (std::size_t p = 0; p < words.size(); ++p) {
            if (words[p].size() < kMinSharedKey || KeyLengthOf(words[p]) != k) continue;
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
        index.slots.assign(1ULL << slotBits, Slot{});
        index.slotShift = 64 - slotBits;
        const std::size_t mask = index.slots.size() - 1;
        for (std::size_t first = 0; first < byPrefix.size();) {
            const std::uint64_t prefix = byPrefix[first].first;
            std::size_t last = first;
            while (last < byPrefix.size() && byPrefix[last].first == prefix) ++last;
            const std::uint64_t h = Hash(prefix, k);
            if (_keys.size() > 1) {
                _keyFilter[h >> _keyFilterShift] |= KeyBits(h);
                const unsigned shortLength = _keys.front().length;
                SetKey(Hash(Prefix(prefix, shortLength), shortLength));
            } else {
                SetKey(h);
            }
            std::size_t slot = h >> index.slotShift;
            while (index.slots[slot].recordEnd != 0) slot = (slot + 1) & mask;
            index.slots[slot].prefix = prefix;
            index.slots[slot].recordBegin = static_cast<std::uint32_t>(_records.size());
            for (std::size_t i = first; i < last; ++i) {
                const std::string_view word = words[byPrefix[i].second];
                const bool repeated = std::any_of(byPrefix.begin() + static_cast<std::ptrdiff_t>(first),
                                                  byPrefix.begin() + static_cast<std::ptrdiff_t>(i),
                                                  [&](const auto& e) { return words[e.second] == word; });
                if (!repeated) AddRecord(byPrefix[i].second, word.substr(k));
            }
            index.slots[slot].recordEnd = static_cast<std::uint32_t>(_records.size());
            first = last;
        }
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
    // With one key length the keys; with two, the short keys of all
    // words, and _keyFilter the keys of both lengths.
    std::vector<std::uint64_t> _filter;
    std::vector<std::uint64_t> _keyFilter;
    unsigned _keyFilterShift = 54;
    unsigned _filterShift = 54;
    bool _filterInCache = true;
    // The short key, then the long one when some words are shorter than it.
    std::vector<KeyIndex> _keys;
    bool _hasLongWords = false;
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

// The indices of the occurrences (word id << 32 | start, each word's by
// ascending start) grouped by word, in list order, starts ascending within
// each word. A short text has few occurrences and is sorted; a long one is
// bucketed by the word's id, which costs the list size once and pays off
// only when the occurrences are many.
std::vector<std::uint32_t> GroupByWord(const std::vector<std::uint64_t>& found) {
    constexpr std::size_t kSortBelow = 4096;
    std::vector<std::uint32_t> order(found.size());
    if (found.size() < kSortBelow) {
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return found[a] < found[b]; });
        return order;
    }
    const std::size_t ids = static_cast<std::size_t>(*std::max_element(found.begin(), found.end()) >> 32) + 1;
    std::vector<std::uint32_t> offsets(ids + 1, 0);
    for (const std::uint64_t f : found) ++offsets[static_cast<std::size_t>(f >> 32) + 1];
    for (std::size_t i = 1; i < offsets.size(); ++i) offsets[i] += offsets[i - 1];
    for (std::size_t i = 0; i < found.size(); ++i)
        order[offsets[static_cast<std::size_t>(found[i] >> 32)]++] = static_cast<std::uint32_t>(i);
    return order;
}

// Orders spans by where they begin. They come nearly in order (the finder
// reports by ascending start but for a few positions at a time), so an
// insertion sort does it in about one pass; one that has to move spans
// far gives way to a full sort.
void SortByBegin(std::vector<Span>& spans) {
    const std::size_t budget = 8 * spans.size() + 64;
    std::size_t moves = 0;
    for (std::size_t i = 1; i < spans.size(); ++i) {
        const Span s = spans[i];
        std::size_t j = i;
        for (; j > 0 && spans[j - 1].begin > s.begin; --j) spans[j] = spans[j - 1];
        spans[j] = s;
        moves += i - j;
        if (moves > budget) {
            std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
            return;
        }
    }
}

}  // namespace

struct SensitiveMasker::Run {
    // Either one word containing "*", applied literally...
    bool literal = false;
    std::string literalWord;
    std::string literalMask;
    // ...or words without "*", in list order, over one finder.
    std::vector<std::string> words;
    // Each word's length in bytes and in UTF-16 units, side by side: the
    // masking loop reads them at random.
    struct Size {
        std::uint32_t bytes;
        std::uint32_t units;
    };
    std::vector<Size> sizes;
    std::unique_ptr<WordFinder> finder;

    std::string Apply(std::string_view text) const {
        if (literal) return ReplaceAllLiteral(text, literalWord, literalMask);
        return ApplyWords(text);
    }

    std::string ApplyWords(std::string_view text) const {
        std::vector<std::uint64_t> found;
        found.reserve(text.size() / 64 + 16);
        finder->Scan(text, [&](std::int32_t pattern, std::size_t start) {
            found.push_back(static_cast<std::uint64_t>(pattern) << 32 | static_cast<std::uint32_t>(start));
        });
        if (found.empty()) return std::string(text);

        // A later copy of a word masks nothing: whatever occurrence the first
        // copy left touches a masked span. So each group is one word,
        // applied in list order (its id is the first copy's list index).
        MaskBits masked(text.size());
        std::size_t cursor = 0;
        std::uint64_t group = ~0ULL;
        // An occurrence that masks is marked in the word id's top bit.
        constexpr std::uint64_t kKept = 1ULL << 63;
        for (const std::uint32_t i : GroupByWord(found)) {
            const std::size_t w = static_cast<std::size_t>(found[i] >> 32);
            const std::size_t at = static_cast<std::uint32_t>(found[i]);
            if (w != group) {
                group = w;
                cursor = 0;
            }
            const std::size_t len = sizes[w].bytes;
            if (at < cursor || masked.AnySet(at, at + len)) continue;
            masked.Set(at, at + len);
            found[i] |= kKept;
            cursor = at + len;
        }
        std::vector<Span> spans;
        for (std::size_t i = 0; i < found.size(); ++i) {
            if ((found[i] & kKept) == 0) continue;
            const std::size_t w = static_cast<std::size_t>((found[i] & ~kKept) >> 32);
            const std::size_t at = static_cast<std::uint32_t>(found[i]);
            spans.push_back({at, at + sizes[w].bytes, sizes[w].units});
        }
        if (spans.empty()) return std::string(text);
        SortByBegin(spans);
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
        current->sizes.push_back({static_cast<std::uint32_t>(word.size()), static_cast<std::uint32_t>(units)});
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
