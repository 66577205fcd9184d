// Where the text drawing sees character boundaries in UTF-8: a valid
// sequence is one character, a byte that starts none is one of its own; the
// steps agree with the decoder the drawing uses.
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/Utf8Chars.h"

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

}  // namespace
