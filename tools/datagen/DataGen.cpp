/*
 * Turns three readable text sources into the profile, format, icon, translation and string-table
 * files of the program. The preset file is read and checked as a whole first, so the code that
 * builds formats and icons can fetch a field without testing whether it is there. Translations and
 * the string table are checked line by line and written in one go at the end. The three generators
 * share nothing but the two folder names. A source that breaks a rule raises an Exception that
 * ends the run; files written before that point stay where they are.
 */
#include "DataGen.h"

#include "IconArt.h"
#include "app/core/AppData.h"
#include "app/core/PresetFiles.h"
#include "platform/classes/FileIO.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "skin/core/ResourceStrData.h"

#include <fstream>
#include <set>
#include <sstream>

namespace datagen {
namespace {

// Gives messages such as "presets.txt:12: expected name = value". Line counts from 1; a caller
// passes 0 when the fault shows up only after the whole file was read and belongs to no single
// line.
[[noreturn]] void Fail(const std::string& File, int Line, const std::string& What)
{
    throw Exception(File + ":" + std::to_string(Line) + ": " + What);
}

// Keeps blank and comment lines, so that index i is always line i + 1 of the file and error
// messages point to the right place. A last line without a line end is still returned.
std::vector<std::string> SourceLines(const std::string& FileName)
{
    std::ifstream in(FileName, std::ios::binary);
    if (!in)
        throw Exception("Cannot read " + FileName);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary, so a line end of CR LF leaves the CR behind. Taking it off
        // makes sources with either line end give the same output.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void WriteFile(const std::string& FileName, const std::string& Data)
{
    // Makes the folders on the way first, so callers can name a path below an output folder that
    // is still empty.
    ForceDirectories(ExtractFileDir(FileName));
    tarnello::classes::WriteFileAtomically(FileName, Data);
}

// Splits at runs of white space, so blanks at either end or several in a row give no empty words,
// and an empty text gives an empty list.
std::vector<std::string> Words(const std::string& Text)
{
    std::vector<std::string> words;
    std::istringstream in(Text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The text a list shows for one engine value.
std::string ShownText(const std::string& List, const std::string& Value, int Language)
{
    if (List == "resolutions")
        return Value;
    // Codec names are no numbers; the default of -1 keeps them from raising an error here. Only
    // the rate lists below use n.
    const std::int64_t n = StrToInt64Def(Value, -1);
    // Frame rates are stored in thousandths: 25000 is shown as "25 fps". The division is in whole
    // numbers.
    if (List == "frame_rates")
        return IntToStr(n / 1000) + " fps";
    if (List == "video_bitrates" || List == "audio_bitrates")
        return IntToStr(n / 1000) + " kbps";
    if (List == "sample_rates")
        return Value + " Hz";
    // Only the word for two channels differs between the languages; a count not named here is
    // shown as its bare number.
    if (List == "channels") {
        if (Value == "1")
            return "Mono";
        if (Value == "2")
            return Language == 0 ? "Stereo" : "Estéreo";
        if (Value == "6")
            return "5.1";
        return Value;
    }
    static const std::map<std::string, std::string> codecs = {
        {"libx264", "H.264"},       {"libx265", "H.265 (HEVC)"}, {"mpeg4", "MPEG-4"},
        {"libvpx-vp9", "VP9"},      {"libxvid", "Xvid"},         {"mpeg2video", "MPEG-2"},
        {"libtheora", "Theora"},    {"flv", "Flash Video"},      {"wmv2", "WMV 8"},
        {"aac", "AAC"},             {"ac3", "AC3"},              {"libvorbis", "Vorbis"},
        {"libopus", "Opus"},        {"libmp3lame", "MP3"},       {"mp2", "MP2"},
        {"wmav2", "WMA"},           {"flac", "FLAC"},            {"pcm_s16le", "PCM 16 bit"},
        {"pcm_s16be", "PCM 16 bit"}, {"libvpx", "VP8"},          {"gif", "GIF"}};
    // An engine name that the table lacks is shown as it stands, so a new codec works before it
    // gets a readable name.
    const auto it = codecs.find(Value);
    return it == codecs.end() ? Value : it->second;
}

// "v1$v2$shown1,shown2"; an empty list stays empty. The word "source" in
// a size or rate list is the choice that keeps the source's own: an empty
// value ("*" for a size, whose two halves are then empty).
std::string OptionList(const std::string& List, const std::string& Values, int Language)
{
    // Every value is followed by "$", the last one too, so the shown texts begin after the last
    // "$". For frame_rates, "source 25000" in English gives the head "$25000$" and the tail "Same
    // as source,25 fps". For resolutions, "source 640x480" gives "*$640x480$Same as
    // source,640x480".
    const std::vector<std::string> values = Words(Values);
    std::string head, tail;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const bool source = values[i] == "source" && (List == "resolutions" || List == "frame_rates");
        head += (source ? std::string(List == "resolutions" ? "*" : "") : values[i]) + "$";
        tail += (i ? "," : "") +
                (source ? std::string(Language == 0 ? "Same as source" : "Igual que el original")
                        : ShownText(List, values[i], Language));
    }
    return head + tail;
}

// Serves two checks in ReadPresetSources: a preset may set no other field, and must have each of
// these once its base is counted in. A name added here must therefore be given by every preset,
// itself or through its base. A field that MakeFormat reads must be listed here, or its lookup
// could throw.
const char* const kPresetFields[] = {
    "category",      "ext",           "icon",         "audio_format",   "video_codec",    "width",
    "height",        "keep_ori_frame_rate", "frame_rate", "video_bitrate", "audio_codec", "sample_rate",
    "channel",       "audio_bitrate", "extra",        "video_codecs",   "resolutions",    "frame_rates",
    "video_bitrates", "audio_codecs", "sample_rates", "channels",       "audio_bitrates", "title.en",
    "title.es",      "description.en", "description.es"};

// The language changes the title, the description and the words inside the option lists; the
// engine values are the same in both languages.
TFormat MakeFormat(const TPresetSource& p, int Language)
{
    const auto& v = p.Values;
    // Uses at() without a fallback, because ReadPresetSources has already refused a preset that
    // lacks one of the fields.
    auto get = [&](const char* name) { return v.at(name); };
    TFormat f;
    f.Category = get("category");
    f.FormatExt = get("ext");
    f.IsAudioFormat = get("audio_format");
    f.Icon = get("icon");
    f.Title = get(Language == 0 ? "title.en" : "title.es");
    f.Description = get(Language == 0 ? "description.en" : "description.es");
    f.VideoCodecName = get("video_codec");
    f.Width = get("width");
    f.Height = get("height");
    f.KeepOriFrameRate = get("keep_ori_frame_rate");
    f.FrameRate = get("frame_rate");
    f.VideoBitRate = get("video_bitrate");
    f.AudioCodecName = get("audio_codec");
    f.SampleRate = get("sample_rate");
    f.Channel = get("channel");
    f.AudioBitRate = get("audio_bitrate");
    f.ExtraParam = get("extra");
    f.VideoCodecs = OptionList("video_codecs", get("video_codecs"), Language);
    f.Resolutions = OptionList("resolutions", get("resolutions"), Language);
    f.FrameRates = OptionList("frame_rates", get("frame_rates"), Language);
    f.VideoBitRates = OptionList("video_bitrates", get("video_bitrates"), Language);
    f.AudioCodecs = OptionList("audio_codecs", get("audio_codecs"), Language);
    f.SampleRates = OptionList("sample_rates", get("sample_rates"), Language);
    f.Channels = OptionList("channels", get("channels"), Language);
    f.AudioBitRates = OptionList("audio_bitrates", get("audio_bitrates"), Language);
    return f;
}

void GeneratePresets(const std::string& DataFolder, const std::string& Out)
{
    // The source is read to its end before the first file is written, so a preset file refused
    // here leaves an earlier run's output as it was.
    const TPresetSources src = ReadPresetSources(DataFolder + "/presets.txt");
    for (int language = 0; language < 2; ++language) {
        std::string profiles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<profile height=\"" +
                               IntToStr(src.PickerHeight) + "\">\r\n<categories>\r\n";
        // Titles are free text and may hold quotes, which would end the attribute early, so they
        // are encoded first.
        for (const TCategorySource& c : src.Categories)
            profiles += "<category id=\"" + c.ID + "\" title=\"" + EncodeRowValue(c.Title[language]) +
                        "\" icon=\"" + c.Icon + "\"/>\r\n";
        profiles += "</categories>\r\n</profile>\r\n";
        WriteFile(Out + "/tarnello-profiles/profiles" + IntToStr(language) + ".dat", profiles);

        std::string formats = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n<ROWDATA>\r\n";
        for (const TPresetSource& p : src.Presets) {
            const TFormat f = MakeFormat(p, language);
            // The custom file's row shape, with the category's key as id.
            std::string row = CustomProfileRow(f);
            // Replaces as many characters as the expected opening has, without looking at them. It
            // relies on CustomProfileRow starting each row with exactly that text; if the opening
            // changes there, it must change here too.
            row.replace(0, std::string("<ROW id=\"-1\"").size(), "<ROW id=\"" + EncodeRowValue(f.Category) + "\"");
            formats += row + "\r\n";
        }
        formats += "</ROWDATA>\r\n</DATAPACKET>\r\n";
        // Inverts every byte, headers included, once the text is complete: "<" (0x3C) becomes
        // 0xC3. Inverting a second time gives the text back.
        for (char& c : formats)
            c = static_cast<char>(~static_cast<unsigned char>(c));
        WriteFile(Out + "/tarnello-profiles/formats" + IntToStr(language) + ".dat", formats);
    }

    // Icons: categories 22x22, presets 32x32, each colour from a fixed table.
    struct TKind {
        const char* Category;
        std::uint32_t Colour;
        TIconSign Sign;
    };
    // The Category texts must equal the category IDs of presets.txt. A new category needs an entry
    // here, or kindOf stops the run.
    static const TKind kinds[] = {{"video", 0x2E6FD8, TIconSign::Film},   {"audio", 0xD8672E, TIconSign::Note},
                                  {"phone", 0x2E9E5B, TIconSign::Phone},  {"tablet", 0x8A4FD0, TIconSign::Tablet},
                                  {"tv", 0xC23B5A, TIconSign::Screen}};
    // Returns a reference into the static table, so callers can hold on to it after the call.
    auto kindOf = [&](const std::string& category) -> const TKind& {
        for (const TKind& k : kinds)
            if (category == k.Category)
                return k;
        throw Exception("No icon kind for category " + category);
    };
    auto writeIcon = [&](const std::string& name, int size, std::uint32_t colour, TIconSign sign) {
        const std::vector<std::uint8_t> png = DrawIcon(size, colour, sign);
        WriteFile(Out + "/tarnello-profiles/Icons/" + name + ".png", std::string(png.begin(), png.end()));
    };
    for (const TCategorySource& c : src.Categories) {
        const TKind& k = kindOf(c.ID);
        writeIcon(c.Icon, 22, k.Colour, k.Sign);
    }
    // Several presets may name the same icon. Only the first in file order draws it, so that
    // preset's category decides the colour and the sign.
    std::set<std::string> done;
    for (const TPresetSource& p : src.Presets) {
        const std::string& icon = p.Values.at("icon");
        if (!done.insert(icon).second)
            continue;
        const TKind& k = kindOf(p.Values.at("category"));
        // Presets of a category differ in shade, by their place in the file.
        const std::uint32_t shade = static_cast<std::uint32_t>(done.size() % 4) * 0x0C0C0C;
        // The count already includes this icon and runs over all categories: the first icon is
        // darkened by 0x0C0C0C, the second by 0x181818, the third by 0x242424, the fourth not at
        // all, then again from the start. A first icon in "video" gets 0x2E6FD8 - 0x0C0C0C =
        // 0x2263CC. The amount taken off is never more than the colour itself, so the subtraction
        // cannot wrap.
        writeIcon(icon, 32, k.Colour - std::min(k.Colour & 0x3F3F3F, shade),
                  icon == "dvd" ? TIconSign::Disc : k.Sign);
    }
    // Has no entry in the source, so it is written on every run.
    writeIcon("menucustom", 22, 0x6B7280, TIconSign::Pencil);
}

// The source holds pairs of lines, the English text and its translation, with a blank line between
// pairs.
void GenerateTranslations(const std::string& DataFolder, const std::string& Out)
{
    const std::string file = DataFolder + "/translations.txt";
    const std::vector<std::string> lines = SourceLines(file);
    std::vector<std::pair<std::string, std::string>> pairs;
    std::set<std::string> keys;
    for (std::size_t i = 0; i < lines.size();) {
        // A "#" starts a comment only here, where a pair could begin. Directly below an English
        // text such a line is taken as its translation.
        if (lines[i].empty() || lines[i][0] == '#') {
            ++i;
            continue;
        }
        if (i + 1 >= lines.size() || lines[i + 1].empty())
            Fail(file, static_cast<int>(i + 1), "a text without its translation");
        // The English text is the key, so a second pair with the same text would make the
        // translation ambiguous.
        if (!keys.insert(lines[i]).second)
            Fail(file, static_cast<int>(i + 1), "\"" + lines[i] + "\" is translated twice");
        pairs.emplace_back(lines[i], lines[i + 1]);
        i += 2;
        // i already stands behind the pair, so i + 1 is the number of the line that should be
        // blank. The end of the file closes the last pair as well.
        if (i < lines.size() && !lines[i].empty())
            Fail(file, static_cast<int>(i + 1), "pairs are separated by a blank line");
    }
    if (pairs.empty() || pairs[0].first != "English")
        Fail(file, 1, "the first pair names the languages");
    std::string out = "2\r\n";
    // Goes through the list and not the sorted set, so the order of the source is kept and the
    // pair with the language names stays first.
    for (const auto& [en, es] : pairs)
        out += en + "\r\n" + es + "\r\n";
    WriteFile(Out + "/languages/transl.dat", out);
}

// Compares the source with the built-in default lines one by one. Names must match in order and in
// number, since a shifted line would put a text under the wrong name.
void GenerateStringTable(const std::string& DataFolder, const std::string& Out)
{
    const std::string file = DataFolder + "/strings-es.txt";
    const std::vector<std::string> lines = SourceLines(file);
    int count = 0;
    const char* const* defaults = TspResourceStrData::DefaultLines(count);
    std::string out;
    int next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i][0] == '#')
            continue;
        const std::string name = lines[i].substr(0, lines[i].find('='));
        // Must come before the lookup below, which would otherwise read past the end of the table.
        if (next >= count)
            Fail(file, static_cast<int>(i + 1), "more lines than the string table has");
        const std::string expected(defaults[next], std::string(defaults[next]).find('='));
        // Without a "=" the whole line counts as the name and could even equal the expected one,
        // so the sign is tested separately.
        if (name != expected || lines[i].find('=') == std::string::npos)
            Fail(file, static_cast<int>(i + 1), "expected " + expected + "=");
        out += lines[i] + "\r\n";
        ++next;
    }
    // The loop catches surplus and wrong lines; lines missing at the end show only here.
    if (next != count)
        Fail(file, static_cast<int>(lines.size()), "the table has " + std::to_string(count) + " lines, not " +
                                                       std::to_string(next));
    // A byte-order mark, so the list loads it as UTF-8 whatever the locale.
    WriteFile(Out + "/languages/resource1.dat", "\xEF\xBB\xBF" + out);
}

}  // namespace

// Reads line by line and remembers the open block: either category or preset is set, or neither
// before the first block, where only height is allowed.
TPresetSources ReadPresetSources(const std::string& FileName)
{
    const std::vector<std::string> lines = SourceLines(FileName);
    TPresetSources src;
    // Both pointers lead into vectors that grow. They are cleared at each block header and taken
    // again right after push_back, because growing may move the elements.
    TCategorySource* category = nullptr;
    TPresetSource* preset = nullptr;
    std::set<std::string> presetKeys, categoryIds;
    // Runs when a block ends, since only then are all its own fields and those of its base known.
    // The line reported is where the block ended.
    auto finishPreset = [&](int line) {
        if (!preset)
            return;
        for (const char* f : kPresetFields)
            if (!preset->Values.count(f))
                Fail(FileName, line, "preset " + preset->Key + " has no " + f);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[') {
            finishPreset(number);
            preset = nullptr;
            category = nullptr;
            // A lone "[" gives an empty text here and no words, so the check below refuses it.
            const std::vector<std::string> w = Words(line.substr(1, line.size() - 2));
            if (line.back() != ']' || w.size() != 2)
                Fail(FileName, number, "a block starts with [category ID] or [preset KEY]");
            if (w[0] == "category") {
                if (!categoryIds.insert(w[1]).second)
                    Fail(FileName, number, "category " + w[1] + " given twice");
                src.Categories.push_back({w[1], "", {"", ""}});
                category = &src.Categories.back();
            } else if (w[0] == "preset") {
                if (!presetKeys.insert(w[1]).second)
                    Fail(FileName, number, "preset " + w[1] + " given twice");
                src.Presets.push_back({w[1], {}});
                preset = &src.Presets.back();
            } else {
                Fail(FileName, number, "unknown block " + w[0]);
            }
            continue;
        }
        // Splits at the first "=", so a value may hold further ones.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            Fail(FileName, number, "expected name = value");
        const std::string name = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        // OptionList uses "$" and "," as separators, so a value holding one would break its list
        // apart. Titles, descriptions and extra never go through OptionList and may hold them.
        if (value.find_first_of("$,\"") != std::string::npos && name.rfind("title", 0) != 0 &&
            name.rfind("description", 0) != 0 && name != "extra")
            Fail(FileName, number, "values hold no $ , or \"");
        if (category) {
            if (name == "icon")
                category->Icon = value;
            else if (name == "title.en")
                category->Title[0] = value;
            else if (name == "title.es")
                category->Title[1] = value;
            else
                Fail(FileName, number, "unknown category field " + name);
        } else if (preset) {
            // Copies all fields of the named preset over whatever this one has so far, so base
            // must be the first line of its block. Fields that follow then replace single values.
            if (name == "base") {
                const TPresetSource* base = nullptr;
                // Only presets above this one have been read, and the current one is in the list
                // already, so it must be left out.
                for (const TPresetSource& p : src.Presets)
                    if (p.Key == value && &p != preset)
                        base = &p;
                if (!base)
                    Fail(FileName, number, "no earlier preset " + value);
                preset->Values = base->Values;
                continue;
            }
            bool known = false;
            for (const char* f : kPresetFields)
                known = known || name == f;
            if (!known)
                Fail(FileName, number, "unknown preset field " + name);
            preset->Values[name] = value;
        } else if (name == "height") {
            src.PickerHeight = StrToInt(value);
        } else {
            Fail(FileName, number, "a field outside any block");
        }
    }
    // No header follows the last block, so its check has to be started here.
    finishPreset(static_cast<int>(lines.size()));
    // Waits until everything is read, so that a preset may stand above its category in the file.
    for (const TPresetSource& p : src.Presets)
        if (!categoryIds.count(p.Values.at("category")))
            Fail(FileName, 0, "preset " + p.Key + " names no known category");
    return src;
}

// No step reads what another wrote; the order only decides which source's error is reported first.
void GenerateData(const std::string& DataFolder, const std::string& OutFolder)
{
    GeneratePresets(DataFolder, OutFolder);
    GenerateTranslations(DataFolder, OutFolder);
    GenerateStringTable(DataFolder, OutFolder);
}

}  // namespace datagen
