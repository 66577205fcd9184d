#include "platform/gdi/Utf8Chars.h"

std::size_t Utf8CharLength(std::string_view s, std::size_t i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    if (i >= n)
        return 0;
    const unsigned c = p[i];
    if (c < 0x80)
        return 1;
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    if (len == 0 || i + len > n)
        return 1;
    for (std::size_t k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80)
            return 1;
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 1;
    return len;
}

std::size_t Utf8CharStart(std::string_view s, std::size_t i)
{
    if (i >= s.size())
        return s.size();
    // A byte that is no continuation byte always begins a character; a
    // continuation byte belongs to the nearest such byte before it when that
    // one's sequence reaches it, and stands alone otherwise.
    const auto cont = [&](std::size_t k) { return (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
    std::size_t lead = i;
    while (lead > 0 && i - lead < 3 && cont(lead))
        --lead;
    if (lead == i || cont(lead))
        return i;
    return Utf8CharLength(s, lead) > i - lead ? lead : i;
}

std::size_t Utf8CutLength(std::string_view s, std::size_t n)
{
    return n >= s.size() ? s.size() : Utf8CharStart(s, n);
}
