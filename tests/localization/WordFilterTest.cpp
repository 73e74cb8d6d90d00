/*
 * Checks the word list parsers and the two filters built on them: literal masking and forbidden
 * regular expressions. The masker is compared with ReferenceMask, a plain word-by-word
 * replacement, first on hand-worked cases and then on random lists and texts. The pattern tests
 * cover matching, replacement and the ways a pattern can fail: unable to compile, able to match
 * nothing, or too costly to finish.
 */
#include <gtest/gtest.h>

#include <random>

#include "localization/ForbidPatterns.h"
#include "localization/ReferenceMasking.h"
#include "localization/SensitiveMasker.h"
#include "localization/WordLists.h"
#include "support/LogCapture.h"

using namespace GameFramework;
using citadel::testing::ReferenceMask;

// Any run of CR and LF separates lines, so "\r\n" adds no empty entry. Other whitespace belongs to
// the word: "d e " keeps its trailing space.
TEST(WordLists, SplitAtEveryCrAndLfAndDropEmptyLines) {
    EXPECT_EQ(SplitWordListLines("a\r\nb\rc\n\n\nd e \r"),
              (std::vector<std::string>{"a", "b", "c", "d e "}));
    EXPECT_TRUE(SplitWordListLines("").empty());
    EXPECT_TRUE(SplitWordListLines("\r\n\r\n").empty());
}

// Only the first comma splits label from pattern, so "3,a{1,2},b" gives "a{1,2},b". A line without
// a comma keeps its place as nullopt, which differs from the empty pattern that a lone "," gives.
TEST(WordLists, ForbidLinesKeepCommasInsidePatternsAndSlotsForLinesWithoutOne) {
    const auto slots = ParseForbidLines("17,(spam|scam)\\d*\r\nno comma\n3,a{1,2},b\n,");
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[0], "(spam|scam)\\d*");
    EXPECT_EQ(slots[1], std::nullopt);
    EXPECT_EQ(slots[2], "a{1,2},b");
    EXPECT_EQ(slots[3], "");
}

// Words apply in list order to the already masked text. With "bad" first, "a bad word" becomes "a
// *** word" and "bad word" no longer occurs; in the other order the longer word masks all eight
// characters. Asterisks can take part in a match too: "a*" turns "a*b" into "**b", and "b" then
// completes "***".
TEST(SensitiveMasker, LaterWordsSeeEarlierMasks) {
    struct Case {
        std::vector<std::string> words;
        std::string text, masked;
    } cases[] = {
        {{"bad", "bad word"}, "a bad word", "a *** word"},
        {{"bad word", "bad"}, "a bad word", "a ********"},
        {{"\xF0\x9F\x98\x80"}, "x\xF0\x9F\x98\x80y", "x**y"},           // non-BMP: two units
        {{"\xE5\x9D\x8F"}, "\xE5\x9D\x8F\xE4\xBA\xBA", "*\xE4\xBA\xBA"},  // CJK: one unit
        {{"aa"}, "aaaaa", "****a"},
        {{"ab", "ba"}, "aba", "**a"},
        {{"a*", "b"}, "a*b", "***"},
        {{"x", "**"}, "xx", "**"},
        {{"bad", "bad"}, "bad", "***"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SensitiveMasker(c.words).Mask(c.text), c.masked) << c.text;
        // Holding the reference to the same hand-written answers is what allows the random tests
        // to rely on it.
        EXPECT_EQ(ReferenceMask(c.text, c.words), c.masked) << c.text;
    }
}

namespace {

// Picks among the first `alphabet` pieces, so the value must lie between 1 and 10: 3 gives the
// letters a to c, 5 adds space and asterisk, 10 adds the multi-byte characters and d. Each piece
// is a whole character, so joined pieces are valid UTF-8.
std::string RandomPiece(std::mt19937& rng, int alphabet) {
    static const char* const kPieces[] = {"a", "b", "c", " ", "*", "\xE4\xBD\xA0", "\xE5\xA5\xBD",
                                          "\xE5\x9D\x8F", "\xF0\x9F\x98\x80", "d"};
    std::uniform_int_distribution<int> pick(0, alphabet - 1);
    return kPieces[pick(rng)];
}

// The length counts pieces, not bytes, and may be zero, so callers that need a word must drop
// empty results.
std::string RandomText(std::mt19937& rng, int alphabet, int maxLen) {
    std::uniform_int_distribution<int> len(0, maxLen);
    std::string s;
    for (int n = len(rng); n > 0; --n) s += RandomPiece(rng, alphabet);
    return s;
}

}  // namespace

TEST(SensitiveMasker, EqualsTheSequentialReplaceOnRandomListsAndTexts) {
    // The fixed seed repeats the same lists and texts on each run, so a reported round can be
    // reproduced.
    std::mt19937 rng(20261223);
    // Alphabets: ASCII only, ASCII with "*", everything (CJK, non-BMP).
    for (int alphabet : {3, 5, 10}) {
        for (int round = 0; round < 400; ++round) {
            std::vector<std::string> words;
            std::uniform_int_distribution<int> count(1, 8);
            for (int n = count(rng); n > 0; --n) {
                std::string w = RandomText(rng, alphabet, 4);
                // Dropping empty words can leave the list empty, and the masker is then compared
                // on that as well.
                if (!w.empty()) words.push_back(w);
            }
            const std::string text = RandomText(rng, alphabet, 40);
            ASSERT_EQ(SensitiveMasker(words).Mask(text), ReferenceMask(text, words))
                << "alphabet " << alphabet << " round " << round << " text " << text;
        }
    }
}

TEST(SensitiveMasker, EqualsTheSequentialReplaceWithHundredsOfWordsAndRepeats) {
    // Many words share their first bytes and some are listed twice, so
    // prefixes collide in the masker's tables and later copies must mask
    // nothing new.
    std::mt19937 rng(20261226);
    for (int round = 0; round < 30; ++round) {
        std::vector<std::string> words;
        for (int n = 0; n < 300; ++n) {
            // The alphabet runs from 4 to 10 pieces over the rounds. Small ones make shared
            // prefixes and matches frequent, large ones mix in multi-byte characters.
            std::string w = RandomText(rng, 4 + round % 7, 5);
            if (w.empty()) continue;
            words.push_back(w);
            // Indices 0, 37, 74 and so on are listed twice in a row, unless the word came out
            // empty.
            if (n % 37 == 0) words.push_back(w);
        }
        const std::string text = RandomText(rng, 4 + round % 7, 400);
        ASSERT_EQ(SensitiveMasker(words).Mask(text), ReferenceMask(text, words)) << "round " << round;
    }
}

TEST(SensitiveMasker, EqualsTheSequentialReplaceOnLongTextsFullOfOccurrences) {
    // Thousands of occurrences of short and long words in a text of many
    // kilobytes: the masker then groups them by bucket instead of sorting,
    // and its spans come out of order where short and long words meet.
    std::mt19937 rng(20261227);
    for (int round = 0; round < 6; ++round) {
        std::vector<std::string> words;
        for (int n = 0; n < 60; ++n) {
            // Every third word has at most two pieces and the others up to six, so short and long
            // words occur side by side in the text.
            std::string w = RandomText(rng, 4 + round, n % 3 == 0 ? 2 : 6);
            if (!w.empty()) words.push_back(w);
        }
        const std::string text = RandomText(rng, 4 + round, 40000);
        ASSERT_EQ(SensitiveMasker(words).Mask(text), ReferenceMask(text, words)) << "round " << round;
    }
}

TEST(ForbidPatterns, MatchesAnywhereWithUnicodeClasses) {
    std::string error;
    // The third line has no comma, so its slot holds no pattern; compiling accepts that.
    auto list = ForbidPatterns::Compile(ParseForbidLines("1,(spam|scam)\\d*\n2,^\\p{Han}+$\nlabel only"), &error);
    ASSERT_TRUE(list) << error;
    EXPECT_TRUE(list->IsForbid("buy spam42 now"));
    EXPECT_TRUE(list->IsForbid("\xE4\xBD\xA0\xE5\xA5\xBD"));
    // The anchors require the whole text to be Han, so the space and Latin letters prevent a
    // match.
    EXPECT_FALSE(list->IsForbid("\xE4\xBD\xA0 ok"));
    EXPECT_FALSE(list->IsForbid("hello"));
    // Bytes that are not valid UTF-8 count as no match.
    EXPECT_FALSE(list->IsForbid("\xFF\xFE invalid bytes"));
}

TEST(ForbidPatterns, DigitAndWordClassesCoverAllScripts) {
    std::string error;
    auto list = ForbidPatterns::Compile({std::string("^\\w+\\d$")}, &error);
    ASSERT_TRUE(list) << error;
    EXPECT_TRUE(list->IsForbid("\xE5\x90\x8D\xD9\xA3"));  // Han letter + Arabic-Indic digit three
}

// The asterisk stands for the match, not for its length: "\\d+" turns "a1b22" into "a*b*".
TEST(ForbidPatterns, ReplaceMasksEveryMatchWithOneStar) {
    struct Case { std::string pattern, text, out; } cases[] = {
        {"a", "banana", "b*n*n*"},
        {"\\d+", "a1b22", "a*b*"},
        {"x+", "xax", "*a*"},
        {"\xE4\xBD\xA0", "\xE4\xBD\xA0\xE5\xA5\xBD", "*\xE5\xA5\xBD"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto list = ForbidPatterns::Compile({c.pattern}, &error);
        ASSERT_TRUE(list) << error;
        EXPECT_EQ(list->Replace(c.text), c.out) << c.pattern << " on " << c.text;
    }
}

TEST(ForbidPatterns, PatternsThatCanMatchAnEmptyTextAreLoggedAndSkipped) {
    // Some of these are empty by choice ("x?", "(a|)"), others by nature, such as the assertions.
    // "a\\K" does consume a letter but then moves the start of the match behind it, leaving
    // nothing.
    const std::string emptyMatching[] = {"", "x?", "x*", "|b", "(?=a)", "\\b", "^", "a\\K", "(a|)"};
    for (const auto& pattern : emptyMatching) {
        citadel::testing::LogCapture capture;
        std::string error;
        auto list = ForbidPatterns::Compile({pattern, std::string("b")}, &error);
        ASSERT_TRUE(list) << error;
        // A skipped pattern keeps its slot, and the "b" after it still works, turning "ab" into
        // "a*".
        EXPECT_EQ(list->SlotCount(), 2u);
        EXPECT_EQ(list->Replace("ab"), "a*") << pattern;
        EXPECT_FALSE(list->IsForbid("a")) << pattern;
        EXPECT_TRUE(capture.Contains("can match an empty text")) << pattern;
    }
    // Twenty of them once doubled the text twenty times over.
    std::vector<std::optional<std::string>> many(20, std::string("x?"));
    std::string error;
    auto list = ForbidPatterns::Compile(many, &error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->Replace("some text"), "some text");
}

TEST(ForbidPatterns, ABadPatternFailsTheWholeList) {
    std::string error;
    EXPECT_FALSE(ForbidPatterns::Compile(ParseForbidLines("1,ok\n2,(unclosed"), &error));
    // The error text quotes the failing pattern, so the faulty entry can be found in the list.
    EXPECT_NE(error.find("(unclosed"), std::string::npos);
}

TEST(ForbidPatterns, CatastrophicBacktrackingFailsClosedAndLeavesTextUnchanged) {
    citadel::testing::LogCapture capture;
    std::string error;
    auto list = ForbidPatterns::Compile({std::string("^(a+)+$"), std::string("b")}, &error);
    ASSERT_TRUE(list) << error;
    // The "!" keeps "$" from matching after the run of letters, so the nested quantifiers can try
    // a number of splits that grows exponentially with the 40 letters before giving a result.
    const std::string text = std::string(40, 'a') + "!b";
    EXPECT_TRUE(list->IsForbid(text));
    // The first pattern gives up, so only the second one replaces.
    EXPECT_EQ(list->Replace(text), std::string(40, 'a') + "!*");
    EXPECT_TRUE(capture.Contains("gave up"));
}
