// Where the text drawing sees character boundaries in UTF-8: a valid
// sequence is one character, a byte that starts none is one of its own; the
// steps agree with the decoder the drawing uses.
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/Utf8Chars.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::size_t> Steps(const std::string& S)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < S.size(); i += Utf8CharLength(S, i))
        out.push_back(Utf8CharLength(S, i));
    return out;
}

TEST(GdiUtf8Chars, ValidSequencesStayWholeAndEveryOtherByteStandsAlone)
{
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<std::size_t> Steps;
    };
    const std::vector<TCase> cases = {
        {"ASCII", "ab", {1, 1}},
        {"two, three and four bytes", "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", {2, 3, 4}},
        {"Latin-1 letters", "\xe9t\xe8", {1, 1, 1}},
        {"continuation bytes alone", "\x8f\xa0\xbf", {1, 1, 1}},
        {"a lead byte cut short", "\xe4\xb8", {1, 1}},
        {"a lead byte before a valid sequence", "\xe9\xe8\xa0\xa1", {1, 3}},
        {"overlong", "\xc0\x80", {1, 1}},
        {"surrogate", "\xed\xa0\x80", {1, 1, 1}},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", {1, 1, 1, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Steps(c.Text), c.Steps);
        // One step per code point the drawing decodes.
        EXPECT_EQ(Steps(c.Text).size(), Utf8ToCodePoints(c.Text).size());
    }
    EXPECT_EQ(Utf8CharLength("ab", 2), 0u);
    EXPECT_EQ(Utf8CharLength("ab", 7), 0u);
}

// Stepping back and cutting follow the same characters as stepping forward:
// a run of continuation bytes with no lead byte is as many characters as it
// has bytes, so a cut goes back one byte of it, never over the whole run.
TEST(GdiUtf8Chars, ACharactersStartAndACutFollowTheSameSteps)
{
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<std::size_t> Starts;  // of the character holding each byte
    };
    const std::vector<TCase> cases = {
        {"ASCII", "ab", {0, 1}},
        {"a run of continuation bytes", "a\x8f\xa0\xaf\xa0", {0, 1, 2, 3, 4}},
        {"a run after a valid sequence", "\xc3\xa9\x8f\xa0\xaf\xa0", {0, 0, 2, 3, 4, 5}},
        {"two, three and four bytes", "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", {0, 0, 2, 2, 2, 5, 5, 5, 5}},
        {"a four-byte sequence and a stray byte", "\xf0\x9f\x98\x80\x80", {0, 0, 0, 0, 4}},
        {"a lead byte cut short", "\xe4\xb8", {0, 1}},
        {"a lead byte before a valid sequence", "\xe9\xe8\xa0\xa1", {0, 1, 1, 1}},
        {"overlong", "\xc0\x80", {0, 1}},
        {"surrogate", "\xed\xa0\x80", {0, 1, 2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::size_t> starts, fromSteps;
        for (std::size_t i = 0; i < c.Text.size(); ++i)
            starts.push_back(Utf8CharStart(c.Text, i));
        for (std::size_t i = 0; i < c.Text.size(); i += Utf8CharLength(c.Text, i))
            fromSteps.resize(i + Utf8CharLength(c.Text, i), i);
        EXPECT_EQ(starts, c.Starts);
        EXPECT_EQ(starts, fromSteps);
        for (std::size_t n = 0; n <= c.Text.size() + 1; ++n)
            EXPECT_EQ(Utf8CutLength(c.Text, n), n >= c.Text.size() ? c.Text.size() : c.Starts[n]) << n;
        EXPECT_EQ(Utf8CharStart(c.Text, c.Text.size()), c.Text.size());
        // The library's decoder steps the same way.
        std::vector<std::size_t> decoded;
        for (std::size_t pos = 0; pos < c.Text.size();) {
            const std::size_t at = pos;
            UTF8NextChar(c.Text, pos);
            decoded.resize(pos, at);
        }
        EXPECT_EQ(decoded, fromSteps);
    }
}

}  // namespace
