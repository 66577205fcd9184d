#pragma once
// How the text drawing splits UTF-8 into characters: the one rule for code
// that steps over a text or cuts it where a character ends (an edit's caret,
// a text copied into a short buffer, a name cut to fit), so that what it
// steps over or keeps is what the drawing shows as characters.
#include <cstddef>
#include <string_view>

// The bytes from At that the drawing takes as one character: a whole valid
// sequence, or 1 for a byte that starts none (each such byte is drawn as a
// glyph of its own, U+FFFD); 0 at the end.
std::size_t Utf8CharLength(std::string_view Text, std::size_t At);

// Where the character holding byte At begins (At itself when one begins
// there); Text's size for At at or past the end.
std::size_t Utf8CharStart(std::string_view Text, std::size_t At);

// The longest start of Text, at most MaxBytes long, that ends where a
// character ends.
std::size_t Utf8CutLength(std::string_view Text, std::size_t MaxBytes);
