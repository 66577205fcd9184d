#pragma once
// How the text drawing splits UTF-8 into characters, for code that must cut
// a text where the drawing sees a character boundary.
#include <cstddef>
#include <string_view>

// The bytes from At that the drawing takes as one character: a whole valid
// sequence, or 1 for a byte that starts none (each such byte is drawn as a
// glyph of its own, U+FFFD); 0 at the end.
std::size_t Utf8CharLength(std::string_view Text, std::size_t At);
