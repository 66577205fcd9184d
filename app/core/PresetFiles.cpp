#include "app/core/PresetFiles.h"

#include "app/core/AppData.h"
#include "app/core/ErrorReport.h"
#include "app/core/EventsLog.h"
#include "app/core/Settings.h"
#include "app/core/TextFiles.h"
#include "app/core/Translation.h"
#include "platform/classes/FileIO.h"
#include "platform/classes/StringList.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

// Attributes in reading order with the field each fills.
struct TRowAttribute {
    const char* Name;
    std::string TFormat::*Field;
};
const TRowAttribute kRowAttributes[] = {
    {"id", &TFormat::Category},
    {"name", &TFormat::Title},
    {"description", &TFormat::Description},
    {"icon", &TFormat::Icon},
    {"format_ext", &TFormat::FormatExt},
    {"audio_format", &TFormat::IsAudioFormat},
    {"video_codec_name", &TFormat::VideoCodecName},
    {"width", &TFormat::Width},
    {"height", &TFormat::Height},
    {"keep_ori_frame_rate", &TFormat::KeepOriFrameRate},
    {"frame_rate", &TFormat::FrameRate},
    {"video_bitrate", &TFormat::VideoBitRate},
    {"audio_codec_name", &TFormat::AudioCodecName},
    {"sample_rate", &TFormat::SampleRate},
    {"channel", &TFormat::Channel},
    {"audio_bitrate", &TFormat::AudioBitRate},
    {"extra_param", &TFormat::ExtraParam},
    {"video_codecs", &TFormat::VideoCodecs},
    {"resolutions", &TFormat::Resolutions},
    {"frame_rates", &TFormat::FrameRates},
    {"video_bitrates", &TFormat::VideoBitRates},
    {"audio_codecs", &TFormat::AudioCodecs},
    {"sample_rates", &TFormat::SampleRates},
    {"channels", &TFormat::Channels},
    {"audio_bitrates", &TFormat::AudioBitRates},
};

// The value of attribute Name="..." (up to the next quote), the row's
// attributes walked in order from From; none gives "". A name counts only
// after a blank, so "name" is never found inside "video_codec_name" nor
// "frame_rate" inside "keep_ori_frame_rate", and only outside the values
// before it, so a value holding ' sample_rates=' is never taken for one.
std::string AttributeValue(const std::string& Line, const std::string& Name, std::size_t From,
                           std::size_t* End = nullptr)
{
    for (std::size_t at = From; at < Line.size();) {
        const std::size_t eq = Line.find("=\"", at);
        if (eq == std::string::npos)
            return "";
        const std::size_t start = eq + 2;
        const std::size_t close = Line.find('"', start);
        if (close == std::string::npos)
            return "";
        const bool fits = eq - at >= Name.size();
        const std::size_t nameAt = fits ? eq - Name.size() : at;
        if (fits && Line.compare(nameAt, Name.size(), Name) == 0 &&
            (nameAt == 0 || Line[nameAt - 1] == ' ' || Line[nameAt - 1] == '\t')) {
            if (End)
                *End = close + 1;
            return Line.substr(start, close - start);
        }
        at = close + 1;
    }
    return "";
}

void Report(const std::string& Message, const std::string& Mark, const std::string& Detail)
{
    if (!Detail.empty())
        AddLogLine(Message + ": " + Detail);
    SendErrorReport(Message, Mark);
}

// Appends the row's preset to LoadedFormats; false for a row without a name
// or an extension, which gives no preset.
bool AddRow(const std::string& Line)
{
    TFormat f = ParseFormatRow(Line);
    if (f.Title.empty() || f.FormatExt.empty())
        return false;
    App().LoadedFormats.push_back(std::move(f));
    return true;
}

void AddShippedRow(const std::string& Line, const std::string& FileName, int LineNumber)
{
    if (!AddRow(Line))
        AddLogLine(TranslateText("Preset skipped (no name or extension):") + " " + FileName + ":" +
                   IntToStr(LineNumber + 1));
}

// The entry of ProfileIcons a name shows: the last one whose ID matches,
// skipping entry Skip; Fallback when none does.
int FindIcon(const std::string& Name, int Skip, int Fallback)
{
    const auto& icons = App().ProfileIcons;
    int found = Fallback;
    for (int i = 0; i < static_cast<int>(icons.size()); ++i)
        if (i != Skip && SameText(icons[static_cast<std::size_t>(i)].ID, Name))
            found = i;
    return found;
}

void LoadProfiles(const std::string& FileName)
{
    TStringList lines;
    lines.SetText(ReadTextFile(FileName));
    if (lines.Count() < 2)
        throw EReadError("\"" + FileName + "\" has no height line");
    const std::string height = AttributeValue(lines[1], "height", 0);
    App().PickerHeight = StrToInt(height);
    for (int i = 3; i < lines.Count(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.find("</profile>") != std::string::npos)
            return;
        if (line.find("<category id=\"") == std::string::npos)
            continue;
        TProfile p;
        std::size_t end = 0;
        p.ID = AttributeValue(line, "id", 0, &end);
        p.Title = DecodeRowValue(AttributeValue(line, "title", end, &end));
        p.Icon = AttributeValue(line, "icon", end);
        App().Profiles.push_back(std::move(p));
    }
    throw EReadError("\"" + FileName + "\" ends without </profile>");
}

void LoadFormats(const std::string& FileName)
{
    TStringList lines;
    LoadInvertedTextFile(FileName, &lines);
    for (int i = 3; i <= lines.Count() - 3; ++i)
        AddShippedRow(lines[i], FileName, i);
}

// A free name beside FileName for the copy of a file not read whole.
std::string BackupName(const std::string& FileName)
{
    std::string name = FileName + ".bak";
    for (int n = 2; FileExists(name); ++n)
        name = FileName + ".bak" + IntToStr(n);
    return name;
}

bool KeepBackup(const std::string& FileName)
{
    auto& app = App();
    if (!app.CustomBackupFile.empty())
        return true;
    try {
        const std::string name = BackupName(FileName);
        tarnello::classes::WriteFileAtomically(name, tarnello::classes::ReadWholeFile(FileName), 0600);
        app.CustomBackupFile = name;
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// The lines a custom file written by this program begins with, and its end.
const char* const kCustomHead[] = {"<?xml version=\"1.0\" standalone=\"yes\"?>", "<DATAPACKET Version=\"2.0\">",
                                   "<ROWDATA>"};
const char* const kCustomTail[] = {"</ROWDATA>", "</DATAPACKET>"};

// What reading the custom file gave: every line between the header and
// "</ROWDATA>" as it stood with the entry of LoadedFormats it made (-1 for
// none), the lines around them as they stood, and whether the file was
// read whole.
struct TCustomFileRead {
    struct TLine {
        std::string Text;
        int Number = 0;  // from 1
        int Loaded = -1;
        const char* Outside = nullptr;  // a row outside the rows: where it stands
        bool Blank = false;
    };
    std::vector<TLine> Lines;
    std::vector<std::string> Head, Tail;
    std::vector<TLine> OutsideRows;  // rows on the header's or the end's lines
    std::size_t FirstLoaded = 0;
    bool Whole = false;
    std::string Problem;
};

// Whether a line holds a ROW element (not "<ROWDATA>").
bool HoldsRow(const std::string& Line)
{
    for (std::size_t at = Line.find("<ROW"); at != std::string::npos; at = Line.find("<ROW", at + 1)) {
        const char next = at + 4 < Line.size() ? Line[at + 4] : ' ';
        if (next == ' ' || next == '\t' || next == '/' || next == '>')
            return true;
    }
    return false;
}

TCustomFileRead LoadCustomFormats(const std::string& FileName)
{
    TCustomFileRead read;
    read.FirstLoaded = App().LoadedFormats.size();
    try {
        TStringList lines;
        lines.SetText(ReadTextFile(FileName));
        // The first three lines are the header whatever they hold; a row
        // written there is not loaded, but it stays where it stood.
        for (int i = 0; i < 3 && i < lines.Count(); ++i) {
            read.Head.push_back(lines[i]);
            if (HoldsRow(lines[i]))
                read.OutsideRows.push_back({lines[i], i + 1, -1,
                                            lines[i].find("<ROWDATA>") != std::string::npos
                                                ? "on the <ROWDATA> line"
                                                : "in the file's first three lines (its header, not read for rows)"});
        }
        for (int i = 3; i < lines.Count(); ++i) {
            const std::string line = Trim(lines[i]);
            if (line.find("</ROWDATA>") != std::string::npos) {
                read.Whole = true;
                for (int j = i; j < lines.Count(); ++j) {
                    read.Tail.push_back(lines[j]);
                    if (HoldsRow(lines[j]))
                        read.OutsideRows.push_back(
                            {lines[j], j + 1, -1, j == i ? "on the </ROWDATA> line" : "after </ROWDATA>"});
                }
                break;
            }
            if (line.empty()) {
                read.Lines.push_back({lines[i], i + 1, -1, nullptr, true});  // kept, nothing to tell
                continue;
            }
            const bool added = AddRow(line);
            read.Lines.push_back({lines[i], i + 1, added ? static_cast<int>(App().LoadedFormats.size()) - 1 : -1});
        }
        if (!read.Whole)
            read.Problem = "\"" + FileName + "\" ends without </ROWDATA>";
    } catch (const Exception& e) {
        read.Problem = e.Message();
    }
    // What was not read would be lost by the next save: the file is kept as it is.
    if (!read.Whole)
        App().CustomFileIncomplete = true;
    return read;
}

// A fingerprint of the rows not loaded from the file (FNV-1a of their text),
// so that the same rows are told once.
std::string RowsFingerprint(const std::string& FileName, const std::vector<std::string>& Rows)
{
    std::uint64_t h = 14695981039346656037ull;
    const auto add = [&h](const std::string& Text) {
        for (unsigned char c : Text + '\n') {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    add(FileName);
    for (const std::string& r : Rows)
        add(r);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// After the merge (Placed: the category and index each entry of
// LoadedFormats went to, -1 for none): the custom file's lines that the
// custom category does not hold are kept for the next save where they
// stood. Rows that were not loaded at all are the user's own text: told
// once, in a plain message naming the file (the same rows are not told
// again at the next start). A file not read whole is a report, which names
// them too.
void KeepCustomFileRest(const std::string& FileName, const TCustomFileRead& Read,
                        const std::vector<std::pair<int, int>>& Placed)
{
    auto& app = App();
    const int custom = app.CustomProfileIndex;
    app.CustomFileHead = Read.Head;
    app.CustomFileTail = Read.Tail;
    const auto placed = [&](int Loaded) {
        return Loaded >= 0 && static_cast<std::size_t>(Loaded) < Placed.size() ? Placed[static_cast<std::size_t>(Loaded)]
                                                                              : std::pair<int, int>(-1, -1);
    };
    // The shipped files' own custom presets come before the file's.
    std::size_t after = 0;
    for (std::size_t i = 0; i < Read.FirstLoaded && i < Placed.size(); ++i)
        if (Placed[i].first == custom)
            after = static_cast<std::size_t>(Placed[i].second) + 1;
    std::string notLoaded;
    std::vector<std::string> rows;
    // The user reads these in the History Log, in the program's language.
    const auto tell = [&](const TCustomFileRead::TLine& Line, const std::string& Why) {
        notLoaded += (notLoaded.empty() ? "" : "; ") + TranslateText("line") + " " + IntToStr(Line.Number) + ": " + Why;
        rows.push_back(Line.Text);
    };
    for (const auto& line : Read.OutsideRows)
        if (line.Number <= 3)
            tell(line, TranslateText(line.Outside));
    for (const auto& line : Read.Lines) {
        const auto [profile, index] = placed(line.Loaded);
        if (profile == custom) {
            after = static_cast<std::size_t>(index) + 1;
            continue;
        }
        app.CustomKeptRows.push_back({line.Text, after});
        if (profile >= 0 || line.Blank)
            continue;  // shown in its category (or blank), written back as it was
        tell(line, line.Loaded < 0 ? TranslateText("no name or extension")
                                   : TranslateText("unknown category") + ": \"" +
                                         app.LoadedFormats[static_cast<std::size_t>(line.Loaded)].Category + "\"");
    }
    for (const auto& line : Read.OutsideRows)
        if (line.Number > 3)
            tell(line, TranslateText(line.Outside));
    const std::string detail = "\"" + FileName + "\" " + notLoaded;
    if (!Read.Whole) {
        std::string message = TranslateText("Error loading custom formats");
        if (KeepBackup(FileName))
            message += "\n" + TranslateText("The file was kept as:") + " " + app.CustomBackupFile;
        if (!notLoaded.empty())
            message += "\n" + TranslateText("Rows not loaded stay in the file as they are:") + " " + FileName;
        Report(message, "CLM_LoadCustomFormats", Read.Problem + (notLoaded.empty() ? "" : "; " + detail));
        return;
    }
    const std::string told = ReadToldCustomRows();
    if (notLoaded.empty()) {
        if (!told.empty())
            WriteToldCustomRows("");  // the same rows coming back are told again
        return;
    }
    AddLogLine(TranslateText("Rows not loaded stay in the file as they are:") + " " + detail);
    const std::string fingerprint = RowsFingerprint(FileName, rows);
    if (fingerprint == told)
        return;
    const std::string what = TranslateText(
        "Some rows of the custom profiles file are not profiles this program can load (the History Log names them).");
    // Told once the user has seen the box: a program ended before it
    // showed tells them at the next start.
    app.StartUpNotices.push_back({what + "\n" + TranslateText("Rows not loaded stay in the file as they are:") + " " +
                                      FileName,
                                  [fingerprint] { WriteToldCustomRows(fingerprint); }});
}

}  // namespace

void ChooseCurrentIcons(const TProfile& Profile, const TFormat& Format)
{
    auto& app = App();
    // Without any icon there is nothing to show, rather than a failure.
    const int fallback = app.ProfileIcons.empty() ? -1 : 0;
    app.CurrentCategoryIcon = FindIcon(Profile.Icon, -1, fallback);
    app.CurrentPresetIcon = FindIcon(Format.Icon, app.CurrentCategoryIcon, fallback);
}

namespace {

void Merge(std::vector<std::pair<int, int>>& Placed)
{
    auto& app = App();
    bool recentFound = false;
    app.FormatMerged.assign(app.LoadedFormats.size(), false);
    Placed.assign(app.LoadedFormats.size(), {-1, -1});
    for (int m = 0; m < static_cast<int>(app.Profiles.size()); ++m) {
        TProfile& profile = app.Profiles[static_cast<std::size_t>(m)];
        for (std::size_t i = 0; i < app.LoadedFormats.size(); ++i) {
            if (app.FormatMerged[i] || app.LoadedFormats[i].Category != profile.ID)
                continue;
            app.FormatMerged[i] = true;
            profile.Formats.push_back(app.LoadedFormats[i]);
            profile.Formats.back().AreSettingsChanged = false;
            const int k = static_cast<int>(profile.Formats.size()) - 1;
            Placed[i] = {m, k};
            TFormat& f = profile.Formats.back();
            if (m == app.RecentProfileIndex && k == app.RecentFormatIndex) {
                app.CurrentProfileIndex = m;
                app.CurrentFormatIndex = k;
                recentFound = true;
                ChooseCurrentIcons(profile, f);
            }
            if (m == app.LastEditedProfileIndex && k == app.LastEditedFormatIndex) {
                const auto& v = app.LastEditedValues;
                f.VideoCodecName = v[0];
                f.VideoBitRate = v[1];
                f.FrameRate = v[2];
                f.Width = v[3];
                f.Height = v[4];
                f.AudioCodecName = v[5];
                f.AudioBitRate = v[6];
                f.SampleRate = v[7];
                f.Channel = v[8];
            }
        }
    }
    // A stored choice that names no preset (the files changed, the value was
    // edited) falls back to the first preset rather than to nothing.
    if (!recentFound) {
        app.RecentProfileIndex = app.RecentFormatIndex = 0;
        app.CurrentProfileIndex = app.CurrentFormatIndex = 0;
        if (!app.Profiles.empty() && !app.Profiles[0].Formats.empty())
            ChooseCurrentIcons(app.Profiles[0], app.Profiles[0].Formats[0]);
    }
}

}  // namespace

std::string EncodeRowValue(const std::string& Value)
{
    std::string out;
    out.reserve(Value.size());
    for (char c : Value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string DecodeRowValue(const std::string& Value)
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(Value.size());
    for (std::size_t i = 0; i < Value.size();) {
        bool replaced = false;
        if (Value[i] == '&') {
            for (const auto& [entity, c] : kEntities) {
                if (Value.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                    out += c;
                    i += std::char_traits<char>::length(entity);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += Value[i++];
    }
    return out;
}

TFormat ParseFormatRow(const std::string& Line)
{
    TFormat f;
    for (const TRowAttribute& a : kRowAttributes)
        f.*a.Field = DecodeRowValue(AttributeValue(Line, a.Name, 0));
    return f;
}

void ParseFormatRow(const std::string& Line, int Index)
{
    auto& formats = App().LoadedFormats;
    if (Index < 0)
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    if (static_cast<std::size_t>(Index) >= formats.size())
        formats.resize(static_cast<std::size_t>(Index) + 1);
    formats[static_cast<std::size_t>(Index)] = ParseFormatRow(Line);
}

void ReadNextLine(TStrings* List, std::string& Line, int& Index)
{
    Line = List->Get(Index);
    ++Index;
}

void LoadInvertedTextFile(const std::string& FileName, TStringList* Lines)
{
    Lines->SetText(ReadInvertedTextFile(FileName));
}

std::string CustomProfileRow(const TFormat& f)
{
    const std::string* values[] = {&f.Title,          &f.Description,   &f.Icon,          &f.Icon,
                                   &f.FormatExt,      nullptr,          &f.IsAudioFormat, &f.VideoCodecName,
                                   &f.Width,          &f.Height,        &f.KeepOriFrameRate, &f.FrameRate,
                                   &f.VideoBitRate,   &f.AudioCodecName, &f.SampleRate,   &f.Channel,
                                   &f.AudioBitRate,   &f.ExtraParam,    &f.VideoCodecs,   &f.Resolutions,
                                   &f.FrameRates,     &f.VideoBitRates, &f.AudioCodecs,   &f.SampleRates,
                                   &f.Channels,       &f.AudioBitRates};
    static const char* const names[] = {
        "name",         "description",      "icon",        "icon_large",   "format_ext",     "format_name",
        "audio_format", "video_codec_name", "width",       "height",       "keep_ori_frame_rate",
        "frame_rate",   "video_bitrate",    "audio_codec_name", "sample_rate", "channel",     "audio_bitrate",
        "extra_param",  "video_codecs",     "resolutions", "frame_rates",  "video_bitrates", "audio_codecs",
        "sample_rates", "channels",         "audio_bitrates"};
    static_assert(std::size(names) == 26);
    std::string row = "<ROW id=\"-1\"";
    for (std::size_t i = 0; i < std::size(names); ++i) {
        row += ' ';
        row += names[i];
        row += "=\"";
        if (values[i])
            row += EncodeRowValue(*values[i]);
        row += '"';
    }
    return row + "/>";
}

std::string CustomProfilesText()
{
    const auto& app = App();
    // The file's own first lines and end go back where they stood; a file
    // of this program's (or none) has these.
    std::string text;
    for (std::size_t i = 0; i < std::size(kCustomHead); ++i)
        text += (i < app.CustomFileHead.size() ? app.CustomFileHead[i] : std::string(kCustomHead[i])) + "\r\n";
    static const std::vector<TFormat> none;
    const std::vector<TFormat>& formats =
        app.CustomProfileIndex >= 0 && app.CustomProfileIndex < static_cast<int>(app.Profiles.size())
            ? app.Profiles[static_cast<std::size_t>(app.CustomProfileIndex)].Formats
            : none;
    // The lines kept from the file go back where they stood among the presets.
    const auto& kept = app.CustomKeptRows;
    std::size_t k = 0;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        for (; k < kept.size() && kept[k].After <= i; ++k)
            text += kept[k].Line + "\r\n";
        text += CustomProfileRow(formats[i]) + "\r\n";
    }
    for (; k < kept.size(); ++k)
        text += kept[k].Line + "\r\n";
    if (app.CustomFileTail.empty())
        for (const char* line : kCustomTail)
            text += std::string(line) + "\r\n";
    for (const std::string& line : app.CustomFileTail)
        text += line + "\r\n";
    return text;
}

std::string PresetFolder() { return App().ProgramFolder + "tarnello-profiles"; }

std::string CustomProfilesFileName() { return App().AppDataFolder + "/custom-profiles.dat"; }

std::string ExtraParametersPlaceText()
{
    // No window shows a format's extra parameters, and the file is written
    // again as the program ends, over what was edited meanwhile.
    return TranslateText("The extra parameters are the extra_param of the format's row in this file; close the "
                         "program before you edit it (the program writes the file as it ends):") +
           " \"" + CustomProfilesFileName() + "\"";
}

void LoadProfileIcons()
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(PresetFolder() + "/Icons", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && SameText(name.substr(name.size() - 4), ".png"))
            files.push_back(name);
    }
    // Name order, so that "the last match wins" does not hang on the file system.
    std::sort(files.begin(), files.end());
    for (const std::string& name : files) {
        TProfileIcon icon;
        icon.ID = name.substr(0, name.size() - 4);
        icon.Picture.reset(new TPicture);
        try {
            icon.Picture->LoadFromFile(PresetFolder() + "/Icons/" + name);
        } catch (const Exception& e) {
            AddLogLine(TranslateText("Icon not loaded:") + " " + name + ": " + e.Message());
            continue;
        }
        App().ProfileIcons.push_back(std::move(icon));
    }
}

void LoadPresetFiles()
{
    auto& app = App();
    const std::string language = IntToStr(app.ShownLanguageIndex);
    try {
        LoadProfiles(PresetFolder() + "/profiles" + language + ".dat");
    } catch (const Exception& e) {
        Report(TranslateText("Error loading profiles"), "CLM_LoadProfiles", e.Message());
    }
    app.Profiles.push_back({TranslateText("Custom Profiles"), "-1", "menucustom", {}});
    try {
        LoadFormats(PresetFolder() + "/formats" + language + ".dat");
    } catch (const Exception& e) {
        Report(TranslateText("Error loading formats"), "CLM_LoadFormats", e.Message());
    }
    const bool customFile = !app.AppDataFolder.empty() && FileExists(CustomProfilesFileName());
    TCustomFileRead custom;
    if (customFile)
        custom = LoadCustomFormats(CustomProfilesFileName());
    std::vector<std::pair<int, int>> placed;
    try {
        Merge(placed);
    } catch (const Exception& e) {
        Report(TranslateText("Error initialising profiles"), "CLM_InitProfiles", e.Message());
    }
    app.CustomProfileIndex = static_cast<int>(app.Profiles.size()) - 1;
    if (customFile)
        KeepCustomFileRest(CustomProfilesFileName(), custom, placed);
}

void CustomPresetRemoved(int Index)
{
    for (TKeptCustomRow& row : App().CustomKeptRows)
        if (row.After > static_cast<std::size_t>(std::max(Index, 0)))
            --row.After;
}

void SaveCustomProfiles()
{
    auto& app = App();
    const std::string fileName = CustomProfilesFileName();
    try {
        if (app.CustomFileIncomplete && FileExists(fileName) && !KeepBackup(fileName))
            throw EFCreateError("\"" + fileName + "\" was not read whole and could not be kept as a copy");
        tarnello::classes::WriteFileAtomically(fileName, CustomProfilesText(), 0600);
    } catch (const Exception& e) {
        Report(TranslateText("Error writing custom profiles"), "CLM_SaveCustomFormats", e.Message());
    }
}
