/*
 * Splits a preset's option list into values and shown texts and pairs the two by position. The
 * size functions build on that pairing: one turns a preset's width and height into panel text, the
 * other turns panel text back into a size, with "*" standing for the source's own size.
 */
#include "app/core/OptionLists.h"

#include "app/core/AppData.h"
#include "app/core/Translation.h"
#include "platform/classes/StringList.h"

std::unique_ptr<TStringList> SplitOptionList(const std::string& List, bool Values)
{
    // "a$b$A,B" gives values a, b and texts A, B.
    auto values = std::make_unique<TStringList>();
    auto shown = std::make_unique<TStringList>();
    std::string current;
    for (char c : List) {
        if (c == '$') {
            values->Add(current);
            current.clear();
        } else if (c == ',') {
            shown->Add(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // No comma follows the last text, so it is added here; an empty List thus gives one empty text
    // and no values.
    shown->Add(current);
    return Values ? std::move(values) : std::move(shown);
}

std::unique_ptr<TStringList> ShownOptions(const std::string& List, const std::string& KeepValue)
{
    auto shown = SplitOptionList(List, false);
    const auto values = SplitOptionList(List, true);
    for (int i = 0; i < values->Count() && i < shown->Count(); ++i)
        if (values->Get(i) == KeepValue)
            shown->Put(i, TranslateText("Same as source"));
    return shown;
}

std::string GetResolutionWidth(const std::string& Text)
{
    const std::size_t star = Text.find('*');
    return star == std::string::npos ? "-1" : Text.substr(0, star);
}

std::string GetResolutionHeight(const std::string& Text)
{
    const std::size_t star = Text.rfind('*');
    return star == std::string::npos ? "-1" : Text.substr(star + 1);
}

namespace {
// The entry of Preset's resolution list whose value (or shown text) is Key;
// -1 when none.
int ResolutionEntry(const TFormat& Preset, const std::string& Key, bool ByValue)
{
    // Texts are compared after translation, as the panel shows them; the first match wins.
    const auto keys = ByValue ? SplitOptionList(Preset.Resolutions, true) : ShownOptions(Preset.Resolutions, "*");
    for (int i = 0; i < keys->Count(); ++i)
        if (keys->Get(i) == Key)
            return i;
    return -1;
}
}  // namespace

std::string ResolutionText(const TFormat& Preset)
{
    const std::string size = Preset.Width + "*" + Preset.Height;
    // Width and height both empty leave just "*", which needs the list's text; without such an
    // entry the result is empty.
    if (size != "*")
        return size;
    const int i = ResolutionEntry(Preset, size, true);
    const auto shown = ShownOptions(Preset.Resolutions, "*");
    return i >= 0 && i < shown->Count() ? shown->Get(i) : std::string();
}

std::string ResolutionValue(const TFormat& Preset, const std::string& Text)
{
    // Only the keep-the-source entry reads differently from its text.
    const int i = ResolutionEntry(Preset, Text, false);
    const auto values = SplitOptionList(Preset.Resolutions, true);
    return i >= 0 && i < values->Count() && values->Get(i) == "*" ? std::string("*") : Text;
}
