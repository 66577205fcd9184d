#include "app/core/ProductLinks.h"

#include "app/core/ErrorReport.h"
#include "app/core/Translation.h"
#include "platform/shell/ShellOpen.h"

std::string QueryValue(const std::string& Text)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = Text.find(' ', start);
        // Each piece between blanks is encoded by itself, so the "+" joining them is not encoded
        // in turn: "a  b" gives "a++b".
        out += PercentEncode(Text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos)
            return out;
        out += '+';
        start = blank + 1;
    }
}

std::string FirstShareUrl()
{
    return std::string(product::FirstShareHost) + "/sharer.php?u=" + QueryValue(product::HomePage);
}

std::string SecondShareUrl()
{
    return std::string(product::SecondShareHost) + "/share?original_referer=" + QueryValue(product::HomePage) +
           "&text=" + QueryValue(product::Name);
}

std::string CopyrightNotice(int Year)
{
    // The year stays outside the translated text, so one translation serves every year.
    return TranslateText("Copyright (C) the " + std::string(product::Name) + " developers") + ", " +
           std::to_string(Year) + ".";
}
