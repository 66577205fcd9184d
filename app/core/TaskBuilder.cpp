#include "app/core/TaskBuilder.h"

#include "app/core/AppData.h"
#include "app/core/MediaQueue.h"
#include "app/core/PictureShape.h"
#include "app/core/Translation.h"

#include "engine/encoder/FFEncode.h"
#include "platform/gdi/PngFormat.h"
#include "platform/gdi/Utf8Chars.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include <unistd.h>


namespace fs = std::filesystem;

namespace {

// Halves to the even neighbour (the default rounding mode).
std::int64_t RoundEven(long double v) { return static_cast<std::int64_t>(std::nearbyintl(v)); }

std::string Num(std::int64_t v) { return std::to_string(v); }

// Escapes every character of Special with a backslash.
std::string EscapeChars(const std::string& Text, const char* Special)
{
    std::string r;
    r.reserve(Text.size() + 8);
    for (char c : Text) {
        if (std::strchr(Special, c) != nullptr)
            r += '\\';
        r += c;
    }
    return r;
}

bool HasControlCharacter(const std::string& Text)
{
    for (unsigned char c : Text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

void AddOutputOption(int TaskIndex, const std::string& Option)
{
    App().TaskOutputOptions[static_cast<std::size_t>(TaskIndex)].Options += " " + Option;
}

// A preset value left empty (a lossless codec has no bit rate) writes no
// option: the codec's own default applies, and the next option is not
// swallowed as the value.
void AddValueOption(int TaskIndex, const char* Option, const std::string& Value)
{
    if (!Value.empty())
        AddOutputOption(TaskIndex, std::string(Option) + " " + Value);
}

std::string ItemName(int Index, const TMediaFile& Item)
{
    return TranslateText("Item") + " " + std::to_string(Index + 1) + " (\"" + Item.DestinationTitle + "\")";
}

}  // namespace

void AppendVideoFilter(std::string& List, const std::string& Filter)
{
    if (Filter.empty())
        return;
    if (!List.empty())
        List += ',';
    List += Filter;
}

std::string MakeCropFilter(int SourceWidth, int SourceHeight, int CropLeft, int CropRight, int CropTop,
                           int CropBottom)
{
    if (CropLeft <= 0 && CropRight <= 0 && CropTop <= 0 && CropBottom <= 0)
        return "";
    return "crop=" + Num(std::int64_t(SourceWidth) - CropLeft - CropRight) + ":" +
           Num(std::int64_t(SourceHeight) - CropTop - CropBottom) + ":" + Num(CropLeft) + ":" + Num(CropTop);
}

std::string MakePadFilter(int Width, int Height, int PadLeft, int PadRight, int PadTop, int PadBottom)
{
    if (PadLeft <= 0 && PadRight <= 0 && PadTop <= 0 && PadBottom <= 0)
        return "";
    return "pad=" + Num(std::int64_t(Width) + PadLeft + PadRight) + ":" +
           Num(std::int64_t(Height) + PadTop + PadBottom) + ":" + Num(PadLeft) + ":" + Num(PadTop) + ":black";
}

std::string MakeWatermarkFilter(int X, int Y, const std::string& PictureName, const std::string& FilterList)
{
    return MakeOverlayGraph("", {TOverlayPicture{PictureName, X, Y}}, FilterList);
}

std::string MakeOverlayGraph(const std::string& Before, const std::vector<TOverlayPicture>& Pictures,
                             const std::string& After)
{
    // One chain, so that the engine's own filters may stand in Before too:
    // the picture so far is labelled, each picture's source follows in the
    // chain and the overlay takes the labelled picture as its main input
    // (link labels before a filter fill its first pads, the chained source
    // the next one).
    std::string graph = Before;
    for (std::size_t i = 0; i < Pictures.size(); ++i) {
        const std::string main = "main" + Num(std::int64_t(i) + 1);
        // A label cannot follow an engine filter (it ends its own graph):
        // the first one goes on a pass-through.
        if (i == 0)
            AppendVideoFilter(graph, "null");
        graph += " [" + main + "]";
        // First the filter's own argument level (":" separates options), then
        // the graph level ("[", "]", "," and ";" delimit filters and links).
        const std::string name = EscapeChars(EscapeChars(Pictures[i].Name, "\\':"), "\\'[],;");
        graph += ", movie=" + name + ", [" + main + "] overlay=" + Num(Pictures[i].X) + ":" + Num(Pictures[i].Y);
    }
    AppendVideoFilter(graph, After);
    return graph;
}

std::string SecondsText(std::int64_t Microseconds)
{
    char buf[64];
    const double seconds = static_cast<double>(Microseconds) / 1000000.0;
    const auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::general, 15);
    std::string text(buf, r.ptr);
    // "general" may choose an exponent for tiny or huge values; the option
    // parser wants plain digits.
    if (text.find('e') != std::string::npos) {
        const auto f = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 6);
        text.assign(buf, f.ptr);
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::int64_t WholeFrameRate(std::int64_t Thousandths)
{
    std::int64_t q = Thousandths / 1000, r = Thousandths % 1000;
    if (r > 500 || (r == 500 && (q & 1)))
        ++q;
    return q;
}

bool ReadPositiveNumber(const std::string& Text, int& Value)
{
    if (Text.empty() || Text.size() > 10)
        return false;
    std::int64_t v = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v <= 0 || v > 0x7FFFFFFF)
        return false;
    Value = static_cast<int>(v);
    return true;
}

TFrameGeometry ComputeFrameGeometry(const TMediaFile& Item, int W, int H, bool SquareFrame)
{
    TFrameGeometry g;
    if (W <= 0 || H <= 0)
        throw Exception("The preset's frame size " + Num(W) + "x" + Num(H) + " is empty.");
    g.CropWidth = Item.SourceWidth - Item.CropLeft - Item.CropRight;
    g.CropHeight = Item.SourceHeight - Item.CropTop - Item.CropBottom;
    if (g.CropWidth <= 0 || g.CropHeight <= 0)
        throw Exception("The crop area " + Num(g.CropWidth) + "x" + Num(g.CropHeight) + " of a " +
                        Num(Item.SourceWidth) + "x" + Num(Item.SourceHeight) + " picture is empty.");
    // Widths as shown: the source's pixels and the frame's may be wider or
    // narrower than high (the frame's are square unless it keeps the source's).
    const long double pixel = PixelShape(Item.SampleAspectNum, Item.SampleAspectDen);
    const long double cw = g.CropWidth * pixel;
    const long double w = static_cast<long double>(W) * (SquareFrame ? 1.0L : pixel);
    switch (Item.AspectRatio) {
    case 1: g.TargetHeight = static_cast<int>(RoundEven(cw / (w / H))); break;
    case 2: g.TargetHeight = static_cast<int>(RoundEven(cw / (4.0L / 3.0L))); break;
    case 3: g.TargetHeight = static_cast<int>(RoundEven(cw / (16.0L / 9.0L))); break;
    default: g.TargetHeight = g.CropHeight; break;
    }
    if (g.TargetHeight <= 0)
        throw Exception("The crop area " + Num(g.CropWidth) + "x" + Num(g.CropHeight) + " is too narrow.");
    const long double th = g.TargetHeight;
    if (w * th < cw * H) {
        // Wider than the frame: bands above and below, measured on the
        // cropped picture's own height.
        const long double full = static_cast<long double>(H) * cw * g.CropHeight / (w * th);
        g.PadTop = g.PadBottom = static_cast<int>(RoundEven((full - g.CropHeight) / 2));
    } else {
        // Bands beside it, as shown, then in stored columns.
        g.PadLeft = g.PadRight = static_cast<int>(RoundEven((w * th / H - cw) / 2 / pixel));
    }
    // The graph cuts the picture after its flip, where the rows the edit
    // window marks on the source lie mirrored: the bottom margin is on top.
    const int top = Item.FlipVertical ? Item.CropBottom : Item.CropTop;
    const int bottom = Item.FlipVertical ? Item.CropTop : Item.CropBottom;
    g.CropFilter = MakeCropFilter(Item.SourceWidth, Item.SourceHeight, Item.CropLeft, Item.CropRight, top, bottom);
    g.PadFilter = MakePadFilter(g.CropWidth, g.CropHeight, g.PadLeft, g.PadRight, g.PadTop, g.PadBottom);
    return g;
}

const TFormat* ItemPreset(const TMediaFile& Item)
{
    const auto& profiles = App().Profiles;
    if (Item.ProfileInd < 0 || Item.ProfileInd >= static_cast<int>(profiles.size()))
        return nullptr;
    const auto& formats = profiles[static_cast<std::size_t>(Item.ProfileInd)].Formats;
    if (Item.FormatInd < 0 || Item.FormatInd >= static_cast<int>(formats.size()))
        return nullptr;
    return &formats[static_cast<std::size_t>(Item.FormatInd)];
}

bool IsAudioPreset(const TFormat& Preset) { return Preset.IsAudioFormat == "1"; }

bool KeepsSourceSize(const TFormat& Preset) { return Preset.Width.empty() && Preset.Height.empty(); }

std::string TemporaryPartName(const std::string& RunFolder, int Index, const std::string& Ext)
{
    return RunFolder + "/vid" + std::to_string(Index + 1) + Ext;
}

std::string OutputNameKey(const std::string& Name) { return AnsiLowerCase(Name); }

namespace {

// The longest file name, in bytes, that Folder's file system takes.
std::size_t LongestFileName(const std::string& Folder)
{
    const long longest = pathconf(Folder.empty() ? "." : Folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// Whether Title + Ext can name a file in Folder (its length alone).
bool OutputNameFits(const std::string& Folder, const std::string& Title, const std::string& Ext)
{
    const std::size_t name = Title.size() + Ext.size();
    return name <= LongestFileName(Folder) && Folder.size() + 1 + name < PATH_MAX;
}

// Title cut a character at a time (as the name is shown) so that Title +
// Suffix + Ext names a file in Folder; Title itself when it fits or nothing
// is left.
std::string FittingTitle(const std::string& Folder, const std::string& Title, const std::string& Suffix,
                         const std::string& Ext)
{
    std::string title = Title;
    while (!title.empty() && !OutputNameFits(Folder, title + Suffix, Ext))
        title.resize(Utf8CharStart(title, title.size() - 1));
    return title.empty() ? Title : title;
}

}  // namespace

std::string FreeOutputName(const std::string& Folder, const std::string& Title, const std::string& Ext,
                           std::set<std::string>& Taken, const std::set<std::string>& Planned)
{
    const auto taken = [&](const std::string& Name, bool Numbered) {
        std::error_code ec;
        const fs::file_type type = fs::symlink_status(Name, ec).type();
        // A name whose state cannot be read (a folder that cannot be searched,
        // a name too long) holds nothing of the user's, and every further
        // number would fail the same way: opening it tells the system's reason.
        const std::string key = OutputNameKey(Name);
        return Taken.count(key) != 0 || (Numbered && Planned.count(key) != 0) ||
               (type != fs::file_type::not_found && type != fs::file_type::none);
    };
    // A numbered name the file system cannot take is shortened to fit.
    std::string name = Folder + "/" + Title + Ext;
    for (int n = 2; taken(name, n > 2); ++n) {
        const std::string number = " (" + Num(n) + ")";
        name = Folder + "/" + FittingTitle(Folder, Title, number, Ext) + number + Ext;
    }
    Taken.insert(OutputNameKey(name));
    return name;
}

std::string CheckRunItems(bool JoinAllVideos, const std::string& OutputFolder)
{
    const auto& items = App().MediaFiles;
    const TFormat* joinPreset = nullptr;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const TMediaFile& item = items[static_cast<std::size_t>(i)];
        if (!item.Checked)
            continue;
        const TFormat* preset = ItemPreset(item);
        if (preset == nullptr)
            return ItemName(i, item) + ": " + TranslateText("no output format is chosen.");
        // The parts of a join are glued into one file: they must agree.
        if (JoinAllVideos && joinPreset != nullptr && preset != joinPreset)
            return ItemName(i, item) + ": " +
                   TranslateText("the videos to join must all have the same output profile. Choose one for them all.");
        joinPreset = preset;
        int audio = 0;
        if (preset->IsAudioFormat != "0" && !(ReadPositiveNumber(preset->IsAudioFormat, audio) && audio == 1))
            return ItemName(i, item) + ": " + TranslateText("the format's audio flag is not 0 or 1") + ": \"" +
                   preset->IsAudioFormat + "\"";
        if (!IsAudioPreset(*preset)) {
            // Empty values keep the source's size (both halves empty) or rate.
            const bool keepSize = KeepsSourceSize(*preset);
            const std::pair<const char*, const std::string*> numbers[] = {
                {"Width", &preset->Width}, {"Height", &preset->Height}, {"FrameRate", &preset->FrameRate}};
            for (const auto& [name, text] : numbers) {
                int v = 0;
                if ((text == &preset->FrameRate ? text->empty() : keepSize))
                    continue;
                if (!ReadPositiveNumber(*text, v))
                    return ItemName(i, item) + ": " + TranslateText("the format's value is not a positive number") +
                           ": " + name + " = \"" + *text + "\"";
            }
        }
        if (JoinAllVideos)
            continue;  // the parts have names of their own
        const std::string& title = item.DestinationTitle;
        if (title.empty() || title == "." || title == ".." || title.find('/') != std::string::npos ||
            HasControlCharacter(title))
            return ItemName(i, item) + ": " + TranslateText("the title cannot name a file") + ": \"" + title + "\"";
        if (!OutputNameFits(OutputFolder, title, preset->FormatExt))
            return ItemName(i, item) + ": " +
                   TranslateText("the title is too long to name a file in the output folder. Shorten it.");
    }
    return "";
}

namespace {

void KeepRunFile(const std::string& Name)
{
    auto& files = App().RunTempFiles;
    if (std::find(files.begin(), files.end(), Name) == files.end())
        files.push_back(Name);
}

// Copies the item's watermark into the run's folder; the copy's full name,
// or "" when there is none.
std::string CopyWatermark(const std::string& RunFolder, int Index, const TMediaFile& Item)
{
    if (RunFolder.empty() || Item.OverlayPicturePath.empty())
        return "";
    const std::string copy = RunFolder + "/" + std::to_string(Index + 1) + ExtractFileExt(Item.OverlayPicturePath);
    std::error_code ec;
    if (!fs::is_regular_file(Item.OverlayPicturePath, ec))
        return "";
    fs::copy_file(Item.OverlayPicturePath, copy, fs::copy_options::overwrite_existing, ec);
    if (ec || !fs::is_regular_file(copy, ec))
        return "";
    KeepRunFile(copy);
    return copy;
}

// The item's text as the frames get it (its font, the glyphs alone over the
// picture, as the preview draws them), saved with alpha in the run's folder
// so that the graph lays it over the picture where the preview draws it:
// after the flip, before the crop. The
// picture has Margin pixels around the text's box for overhanging glyphs.
// "" when there is no text or the picture cannot be made.
std::string WriteTextPicture(const std::string& RunFolder, int Index, const TMediaFile& Item, int& Margin)
{
    if (RunFolder.empty() || Item.OverlayText.empty())
        return "";
    try {
        TDibImage shots[2];
        int w = 0, h = 0;
        for (int k = 0; k < 2; ++k) {
            TBitmap bitmap;
            bitmap.SetPixelFormat(pf24bit);
            TCanvas* canvas = bitmap.Canvas();
            if (Item.OverlayTextFont)
                canvas->Font()->Assign(Item.OverlayTextFont.get());
            const TSize size = canvas->TextExtent(Item.OverlayText);
            Margin = std::max(2, size.cy / 2 + 2);
            w = size.cx + 2 * Margin;
            h = size.cy + 2 * Margin;
            bitmap.SetSize(w, h);
            canvas->Brush()->SetColor(k == 0 ? clBlack : clWhite);
            canvas->FillRect(TRect(0, 0, w, h));
            // The frames' canvas has a clear brush: the glyphs alone, no box.
            canvas->Brush()->SetStyle(bsClear);
            canvas->TextOut(Margin, Margin, Item.OverlayText);
            shots[k] = ToBGR24(bitmap.ToImage());
        }
        // Drawn on black and on white: what differs shows through.
        TDibImage picture;
        picture.Allocate(w, h, 32);
        picture.HasAlpha = true;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* dark = shots[0].Row(y);
            const std::uint8_t* light = shots[1].Row(y);
            std::uint8_t* to = picture.Row(y);
            for (int x = 0; x < w; ++x, dark += 3, light += 3, to += 4) {
                int through = 0;
                for (int c = 0; c < 3; ++c)
                    through = std::max(through, int(light[c]) - int(dark[c]));
                const int alpha = 255 - std::clamp(through, 0, 255);
                for (int c = 0; c < 3; ++c)
                    to[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255, dark[c] * 255 / alpha));
                to[3] = static_cast<std::uint8_t>(alpha);
            }
        }
        std::vector<std::uint8_t> bytes;
        WritePng(picture, bytes);
        const std::string name = RunFolder + "/text" + std::to_string(Index + 1) + ".png";
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file)
            return "";
        KeepRunFile(name);
        return name;
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace

TBuildResult BuildConversionTasks(const TBuildRequest& Request)
{
    TApplicationData& app = App();
    TBuildResult result;
    const bool second = Request.SecondJoinPass;
    const bool join = Request.JoinAllVideos;
    const auto inRun = [&](int i) {
        return app.MediaFiles[static_cast<std::size_t>(i)].Checked &&
               std::find(Request.LeftOut.begin(), Request.LeftOut.end(), i) == Request.LeftOut.end();
    };
    int checked = 0, firstChecked = -1;
    bool partWithSound = false;
    for (int i = 0; i < static_cast<int>(app.MediaFiles.size()); ++i) {
        if (inRun(i) && checked++ == 0)
            firstChecked = i;
        if (inRun(i) && app.MediaFiles[static_cast<std::size_t>(i)].AudioTracks.size() > 1)
            partWithSound = true;
    }
    app.TaskInputOptions.assign(static_cast<std::size_t>(checked), TInputOptions{});
    app.TaskOutputOptions.assign(static_cast<std::size_t>(checked), TOutputOptions{});
    app.TaskTextOverlays.assign(static_cast<std::size_t>(checked), TTextOverlay{});

    // Two items of the run may want one file: the later one takes the next
    // free name, one that no other item of the run wants either.
    std::set<std::string> taken, planned;
    if (!join)
        for (int i = 0; i < static_cast<int>(app.MediaFiles.size()); ++i) {
            const TMediaFile& item = app.MediaFiles[static_cast<std::size_t>(i)];
            if (const TFormat* preset = ItemPreset(item); inRun(i) && preset != nullptr)
                planned.insert(OutputNameKey(app.OutputFolder + "/" + item.DestinationTitle + preset->FormatExt));
        }
    const auto outputName = [&](const std::string& Title, const std::string& Ext) {
        const std::string wanted = app.OutputFolder + "/" + Title + Ext;
        const bool shared = taken.count(OutputNameKey(wanted)) != 0;
        const std::string name = FreeOutputName(app.OutputFolder, Title, Ext, taken, planned);
        if (name != wanted) {
            result.RenamedOutputs.push_back(name);
            if (shared)
                result.SharedOutputs.push_back(name);
        }
        return name;
    };
    int t = 0;
    for (int n = 0; n < static_cast<int>(app.MediaFiles.size()); ++n) {
        TMediaFile& item = app.MediaFiles[static_cast<std::size_t>(n)];
        if (!inRun(n))
            continue;
        const TFormat* preset = ItemPreset(item);
        if (preset == nullptr) {
            result.Error = ItemName(n, item) + ": " + TranslateText("no output format is chosen.");
            return result;
        }
        const bool audioOnly = IsAudioPreset(*preset);
        const std::string part = TemporaryPartName(Request.RunFolder, n, preset->FormatExt);
        item.Status = TranslateText("Awaiting...");
        item.StatusS = 0;
        item.StatusReason.clear();
        item.StatusFailed = false;

        TInputOptions& in = app.TaskInputOptions[static_cast<std::size_t>(t)];
        TOutputOptions& out = app.TaskOutputOptions[static_cast<std::size_t>(t)];
        InitInputOptions(in);
        InitOutputOptions(out);
        std::string source = item.Source;
        if (second)
            source = part;
        else if (app.MediaMode == 1)
            source = t < static_cast<int>(Request.DVDSources.size()) ? Request.DVDSources[static_cast<std::size_t>(t)]
                                                                     : std::string();
        in.FileName = source;
        if (!second && item.TextOverlay) {
            out.VideoInputHook = true;
            TTextOverlay& overlay = app.TaskTextOverlays[static_cast<std::size_t>(t)];
            overlay.Font = item.OverlayTextFont.get();
            overlay.Text = item.OverlayText;
            overlay.X = item.OverlayTextX;
            overlay.Y = item.OverlayTextY;
        }
        std::string output;
        if (!join)
            output = outputName(item.DestinationTitle, preset->FormatExt);
        else if (!second) {
            output = part;
            auto& files = app.RunTempFiles;
            if (std::find(files.begin(), files.end(), part) == files.end())
                files.push_back(part);
        }
        out.FileName = output;

        const bool hasVideo = item.VideoStreamIndex >= 0 && !item.isSourceAudioFormat;
        const int tracks = static_cast<int>(item.AudioTracks.size());
        const bool noAudio = tracks > 0 && item.AudioTrackIndex == tracks - 1;
        // A join's part whose source has no sound takes silence of its
        // length as its sound (the task's second input), when another part
        // has sound: the joined file then has sound wherever a part has.
        std::int64_t silence = 0;
        if (!second && join && partWithSound && app.MediaMode == 0 && tracks <= 1 &&
            item.TimeEnd - item.TimeStart > 0)
            silence = item.TimeEnd - item.TimeStart;
        // 1, 2: streams. Left to itself the engine takes the sound track of
        // the most channels and the largest picture: a source of several
        // tracks or pictures gets the ones the queue names (the list's entry
        // and the picture of the thumbnail). A join's part keeps its sound
        // even when disabled, like every other part (the first track then).
        // Every other kind of stream (a subtitle) the engine still chooses
        // as it would without the maps.
        const int soundTracks = std::max(tracks - 1, 0);  // the last entry disables sound
        const bool mapVideo = hasVideo && !audioOnly;
        const bool mapSound = !noAudio || join;
        const bool mapped =
            !second && (silence > 0 || (soundTracks > 1 && mapSound) || (mapVideo && item.VideoStreamCount > 1));
        if (mapped) {
            if (mapVideo)
                AddOutputOption(t, "-map 0:" + Num(item.VideoStreamIndex));
            if (silence > 0)
                AddOutputOption(t, "-map 1:0");
            else if (soundTracks > 0 && mapSound)
                AddOutputOption(t, "-map 0:" + Num(noAudio ? item.SoundStreamId(0) : item.GetAudioStreamId()));
        }
        if (!second && !join && noAudio)
            AddOutputOption(t, "-an");
        if (mapped)
            AddOutputOption(t, "-auto_unmapped");
        // 3 to 7: the preset's own text and audio.
        if (!preset->ExtraParam.empty())
            AddOutputOption(t, preset->ExtraParam);
        AddValueOption(t, "-c:a", preset->AudioCodecName);
        AddValueOption(t, "-ac", preset->Channel);
        AddValueOption(t, "-ar", preset->SampleRate);
        AddValueOption(t, "-b:a", preset->AudioBitRate);
        if (audioOnly) {
            in.Options += " -vn";
        } else {
            int w = 0, h = 0, rate = 0;
            const bool keepSize = KeepsSourceSize(*preset), keepRate = preset->FrameRate.empty();
            // An aspect chosen in the edit window is a shape as shown.
            const bool chosenAspect = item.AspectRatio >= 1 && item.AspectRatio <= 3;
            if (keepSize) {
                // The source's own size, even (what the common encoders
                // take); a join's parts all take the first part's as shown,
                // in square pixels, and so does a frame given a chosen
                // aspect (the stored width of pixels that are not square
                // would give the frame another shape than the source shows).
                const TMediaFile& sized = join ? app.MediaFiles[static_cast<std::size_t>(firstChecked)] : item;
                w = std::max(join || chosenAspect ? sized.ShownSourceWidth() : sized.SourceWidth, 0) & ~1;
                h = std::max(sized.SourceHeight, 0) & ~1;
            }
            if ((!keepSize && (!ReadPositiveNumber(preset->Width, w) || !ReadPositiveNumber(preset->Height, h))) ||
                (!keepRate && !ReadPositiveNumber(preset->FrameRate, rate))) {
                result.Error = CheckRunItems(join, app.OutputFolder);
                if (result.Error.empty())
                    result.Error = ItemName(n, item) + ": " + TranslateText("the format's value is not a positive number");
                return result;
            }
            // 8 to 12: video.
            AddValueOption(t, "-c:v", preset->VideoCodecName);
            if (!keepRate)
                AddOutputOption(t, "-r " + Num(WholeFrameRate(rate)));
            AddValueOption(t, "-b:v", preset->VideoBitRate);
            std::string lower = preset->Title;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower.find("divx") != std::string::npos)
                AddOutputOption(t, "-c:v mpeg4 -tag:v DIVX -vstrict unofficial");
            if (!second && item.Volume != 100)
                AddOutputOption(t, "-vol " + Num(RoundEven(static_cast<long double>(item.Volume) * 256 / 100)));
            // 13, 14: shape and filters, only for a picture to shape (a
            // source of unknown size kept as it is gets no geometry).
            const bool sized = w > 0 && h > 0;
            // The frame's pixels are square, except in a frame that keeps
            // the source's size and shape.
            const bool squareFrame = !keepSize || join || chosenAspect;
            if (hasVideo) {
                if (sized && chosenAspect)
                    AddOutputOption(t, "-aspect " + Num(w) + ":" + Num(h));
                // The graph does what the edit window's output preview
                // shows: the adjustments on the picture, the flip, then the
                // watermark and the text laid over the whole picture at
                // their own colours (the preview draws them on the frame
                // its filters made), then the crop of the rows the source
                // preview marks (mirrored by the flip) and the bands.
                std::string before, after;
                std::vector<TOverlayPicture> pictures;
                if (!second) {
                    if (item.Deinterlace)
                        AppendVideoFilter(before, "yadif");
                    if (item.Brightness != 0 || item.Contrast != 0)
                        AppendVideoFilter(before, "nativeeq=" + Num(item.Brightness) + ":" + Num(item.Contrast));
                    if (item.Hue != 0 || item.Saturation != 0)
                        AppendVideoFilter(before, "nativehue=" + Num(item.Hue) + ":" + Num(item.Saturation));
                    if (item.FlipVertical)
                        AppendVideoFilter(before, "vflip");
                    TFrameGeometry g;
                    try {
                        if (sized)
                            g = ComputeFrameGeometry(item, w, h, squareFrame);
                    } catch (const Exception& e) {
                        result.Error = ItemName(n, item) + ": " + e.Message();
                        result.Mark = "CLM_SetCropFilters";
                        return result;
                    }
                    AppendVideoFilter(after, g.CropFilter);
                    AppendVideoFilter(after, g.PadFilter);
                }
                if (sized)
                    AppendVideoFilter(after, "scale=" + Num(w) + ":" + Num(h));
                if (sized && squareFrame)
                    AppendVideoFilter(after, "setsar=1");
                if (!second && item.PictureOverlay &&
                    Request.RunFolder.find('"') != std::string::npos) {
                    result.Error = TranslateText("The watermark cannot be used: the temporary folder's name holds a double quote") +
                                   ": " + Request.RunFolder;
                    return result;
                }
                if (!second && item.PictureOverlay) {
                    const std::string copy = CopyWatermark(Request.RunFolder, n, item);
                    if (!copy.empty())
                        pictures.push_back({copy, item.OverlayPictureX, item.OverlayPictureY});
                }
                if (!second && item.TextOverlay && Request.RunFolder.find('"') == std::string::npos) {
                    int margin = 0;
                    const std::string text = WriteTextPicture(Request.RunFolder, n, item, margin);
                    if (!text.empty()) {
                        pictures.push_back({text, item.OverlayTextX - margin, item.OverlayTextY - margin});
                        out.VideoInputHook = false;  // the graph lays the text
                    }
                }
                const std::string list = MakeOverlayGraph(before, pictures, after);
                if (!list.empty())
                    AddOutputOption(t, "-vf \"" + list + "\"");
            }
        }
        // 15 and the start: the trim. An item the user did not trim is
        // converted whole: the length read from the time stamps of a file
        // whose stamps jump back (recordings joined into one) is that of
        // one recording, and a "-t" of it would cut off what follows.
        if (!second) {
            in.Options += " -ss " + SecondsText(item.TimeStart);
            if (item.Trimmed() && item.TimeEnd - item.TimeStart > 0)
                AddOutputOption(t, "-t " + SecondsText(item.TimeEnd - item.TimeStart));
        }
        result.ItemOfTask.push_back(n);
        result.TaskSources.push_back(source);
        result.TaskOutputFiles.push_back(output);
        result.TaskSilence.push_back(silence);
        ++t;
    }
    if (second && !result.ItemOfTask.empty()) {
        // The parts share one preset; its extension names the join.
        const TFormat* preset = ItemPreset(app.MediaFiles[static_cast<std::size_t>(result.ItemOfTask.front())]);
        result.JoinOutputFile = outputName(JoinedTitle, preset ? preset->FormatExt : std::string());
    }
    return result;
}

std::vector<int> UnreadableSources()
{
    std::vector<int> items;
    const auto& files = App().MediaFiles;
    for (int i = 0; i < static_cast<int>(files.size()); ++i)
        if (files[static_cast<std::size_t>(i)].Checked && SourceUnreadable(files[static_cast<std::size_t>(i)].Source))
            items.push_back(i);
    return items;
}

bool RunNeedsFolder(bool JoinAllVideos)
{
    if (JoinAllVideos)
        return true;
    for (const TMediaFile& item : App().MediaFiles)
        if (item.Checked && (item.PictureOverlay || (item.TextOverlay && !item.OverlayText.empty())))
            return true;
    return false;
}

std::vector<int> ItemsNeedingRunFolder(bool JoinAllVideos)
{
    std::vector<int> items;
    const auto& files = App().MediaFiles;
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
        const TMediaFile& item = files[static_cast<std::size_t>(i)];
        if (!item.Checked)
            continue;
        const TFormat* preset = ItemPreset(item);
        const bool video = preset != nullptr && !IsAudioPreset(*preset);
        const bool changedFirst = item.Deinterlace || item.Brightness != 0 || item.Contrast != 0 || item.Hue != 0 ||
                                  item.Saturation != 0 || item.FlipVertical;
        const bool text = item.TextOverlay && !item.OverlayText.empty();
        const bool watermark = item.PictureOverlay && !item.OverlayPicturePath.empty();
        if (JoinAllVideos || (video && (watermark || (text && changedFirst))))
            items.push_back(i);
    }
    return items;
}

std::string MakeRunFolder()
{
    TApplicationData& app = App();
    if (app.TempFilesFolder.empty())
        return "";
    std::error_code ec;
    fs::create_directories(app.TempFilesFolder, ec);
    std::string pattern = app.TempFilesFolder + "/run-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return "";
    app.RunTempFiles.push_back(pattern + "/");
    return pattern;
}

void DeleteRunTempFiles()
{
    auto& files = App().RunTempFiles;
    std::error_code ec;
    // Files first, then folders (listed with a trailing "/"), newest first.
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (!it->empty() && it->back() != '/' && fs::is_regular_file(*it, ec))
            fs::remove(*it, ec);
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (!it->empty() && it->back() == '/' && fs::is_directory(*it, ec) && fs::is_empty(*it, ec))
            fs::remove(*it, ec);
    files.clear();
}
