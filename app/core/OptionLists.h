#pragma once
// A preset's value lists: engine values each ended by "$", then the texts
// shown for them separated by ",", as in "500000$1000000$500 kbps,1 Mbps".
#include <memory>
#include <string>

class TStringList;

// The value part (Values) or the shown part of List, as a new list.
std::unique_ptr<TStringList> SplitOptionList(const std::string& List, bool Values);
// "640*480" gives "640" and "480"; a text without "*" gives "-1".
std::string GetResolutionWidth(const std::string& Text);
std::string GetResolutionHeight(const std::string& Text);

// The texts shown for List's entries in the program's language: the entry
// that keeps the source's own (value KeepValue: "*" in a size list, empty
// in a frame-rate list) reads "Same as source", translated, whatever
// language the list was written in (a custom preset keeps the texts of the
// session that saved it).
std::unique_ptr<TStringList> ShownOptions(const std::string& List, const std::string& KeepValue);

struct TFormat;
// The size text the output panel shows for a preset: "W*H", or the list's
// shown text for the entry "*" when the preset keeps the source's size.
std::string ResolutionText(const TFormat& Preset);
// The size a text of the resolution list names: the keep-the-source entry
// ("Same as source") gives "*", whose halves are empty; other texts stand
// as typed.
std::string ResolutionValue(const TFormat& Preset, const std::string& Text);
