/*
 * Fills the program's media list from files, from DVD titles and from the download plug-in's
 * answer. RunDownloadPlugIn stores the accepted names in the application data, PendingSources
 * picks which waiting names to load, and LoadPendingFiles turns each into a list item.
 * LoadDVDTitles builds its items from title data instead and replaces the list. Both loaders open
 * a source on the caller's decoder, let MakeThumbnail draw from it while it is open, and then
 * close it. Items refer to their pictures by index into the shared Thumbnails list, so that list
 * and the items must be cleared together.
 */
#include "app/core/MediaLoading.h"

#include "app/core/AppData.h"
#include "app/core/DVDPlugIn.h"
#include "app/core/EventsLog.h"
#include "app/core/MediaQueue.h"
#include "app/core/Translation.h"

#include "engine/common/MainPicture.h"
#include "engine/decoder/FFDecode.h"
#include "platform/classes/StringList.h"
#include "platform/gdi/Blit.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/GraphicsObjects.h"
#include "platform/rtl/Files.h"

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// In the default rounding mode a half goes to the even neighbour: 12.5 gives 12, 13.5 gives 14.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

std::string FileTitle(const std::string& Name) { return ChangeFileExt(ExtractFileName(Name), ""); }

}  // namespace

// The sources are ranked, not merged: a recorded file hides the downloaded ones, and those hide
// the files of the open dialog. The names are returned as a copy, so the loader can clear
// RecordedFile while it walks them.
std::vector<std::string> PendingSources()
{
    const TApplicationData& app = App();
    if (!app.RecordedFile.empty())
        return {app.RecordedFile};
    if (app.DownloadedFiles && app.DownloadedFiles->Count() > 0) {
        std::vector<std::string> names;
        for (int i = 0; i < app.DownloadedFiles->Count(); ++i)
            names.push_back((*app.DownloadedFiles)[i]);
        return names;
    }
    return app.OpenDialogFiles;
}

// Fits the whole of AWork into the thumbnail without distorting the shown shape, and centres it.
// The shown size sets only the proportions; the pixels copied are always those of the full bitmap.
// The area around the picture is left as it was, so the caller must have painted it.
void DrawThumbnail(TBitmap& AWork, TBitmap& AThumb, int AShownWidth, int AShownHeight)
{
    const int sw = AWork.Width(), sh = AWork.Height();
    if (sw <= 0 || sh <= 0)
        return;
    // Both shown sizes must be positive, or the bitmap's own proportions are used.
    const bool shaped = AShownWidth > 0 && AShownHeight > 0;
    const int w = shaped ? AShownWidth : sw, h = shaped ? AShownHeight : sh;
    int tw, th;
    // A picture wider in shape than the thumbnail takes its full width and gets a lower height;
    // any other takes the full height. A 1920x1080 picture that fills the width is 0.5625 of that
    // width high.
    if (static_cast<double>(w) / h > static_cast<double>(ThumbnailWidth) / ThumbnailHeight) {
        tw = ThumbnailWidth;
        th = RoundEven(static_cast<double>(h) / w * ThumbnailWidth);
    } else {
        th = ThumbnailHeight;
        tw = RoundEven(static_cast<double>(w) / h * ThumbnailHeight);
    }
    const int x = ThumbnailWidth / 2 - RoundEven(tw / 2.0);
    // The picture is centred on row 18: a height of 27 halves to 13.5, rounds to 14 and starts at
    // row 4.
    const int y = 18 - RoundEven(th / 2.0);
    HDC dst = AThumb.Canvas()->Handle();
    // The stretch mode belongs to the target context, so it must be set before the copy. HALFTONE
    // averages source pixels, where the plainer modes drop them when shrinking.
    SetStretchBltMode(dst, HALFTONE);
    StretchBlt(dst, x, y, tw, th, AWork.Canvas()->Handle(), 0, 0, sw, sh, SRCCOPY);
}

namespace {

// How far around a place a key picture is looked for (microseconds): the
// key pictures of recordings are seconds apart, and reading stops there in
// a file with one key picture or few.
constexpr std::int64_t KeyPictureSearchBefore = 5000000;
constexpr std::int64_t KeyPictureSearchAfter = 10000000;

// The key picture nearest ATarget (microseconds from the stream's start),
// copied into AWork. Reading starts before the window: in a TS a seek to
// the start by time lands after the first key picture when that one is
// decoded before the stream's start, as camcorders store it.
bool KeyPictureNear(TFFDecoder& ADecoder, int AStream, std::int64_t ATarget, TBitmap& AWork)
{
    // A still picture refuses the seek and decodes its one picture.
    ADecoder.Seek(ATarget - KeyPictureSearchBefore, TSeekFlags{sfBackward});
    // For a target of 60 s the seek goes to 55 s and the search ends at 70 s. The bitmap is
    // written only when a picture was decoded.
    return ADecoder.DecodeKeyFrameNear(AStream, ATarget, ATarget + KeyPictureSearchAfter) &&
           ADecoder.CopyToBitmap(&AWork);
}

}  // namespace

// Returns the index of the new entry in Thumbnails, or -1 when the size is not positive and no
// entry is made. The file must be open on ADecoder, whose reading position is moved. Three tries
// follow each other: near the middle, near the start, then whatever decodes from the start.
int MakeThumbnail(TFFDecoder& ADecoder, int AStream, int AWidth, int AHeight, std::int64_t ALength)
{
    if (AWidth <= 0 || AHeight <= 0)
        return -1;
    TApplicationData& app = App();
    TOwnedBitmap thumb(new TBitmap);
    thumb->SetPixelFormat(pf24bit);
    thumb->SetSize(ThumbnailWidth, ThumbnailHeight);
    // The black ground forms the bars beside the picture, and is the whole thumbnail when nothing
    // decodes.
    thumb->Canvas()->Brush()->SetColor(clBlack);
    thumb->Canvas()->FillRect(TRect(0, 0, ThumbnailWidth, ThumbnailHeight));
    // The key picture nearest the middle (before it where none follows, as
    // in a file cut short or a camcorder's); where none is near, the first.
    // Each is decoded from its own packet, whatever the codec's delay.
    const std::int64_t middle = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(ALength) / 2));
    TBitmap work;
    work.SetPixelFormat(pf24bit);
    work.SetSize(AWidth, AHeight);
    bool found = KeyPictureNear(ADecoder, AStream, middle, work);
    // With the middle at 5 s or less the first search already began at the start, so a second
    // would only repeat it. A 60 s file has its middle at 30 s and was searched from 25 s, so the
    // start is still worth a try.
    if (!found && middle > KeyPictureSearchBefore)
        found = KeyPictureNear(ADecoder, AStream, 0, work);
    if (!found) {
        // No key picture marked at the start: whatever picture decodes first.
        ADecoder.Seek(0, TSeekFlags{sfBackward});
        found = ADecoder.Decode(AStream) && ADecoder.CopyToBitmap(&work);
    }
    if (found)
        DrawThumbnail(work, *thumb, AWidth, AHeight);
    // The entry is added even when no picture was found, so the caller gets a valid index to a
    // black thumbnail.
    app.Thumbnails.push_back(std::move(thumb));
    return static_cast<int>(app.Thumbnails.size()) - 1;
}

// Walks the streams once and keeps the best ranked picture; the result is -1 when the file has no
// video stream. ACover may be null, and is set to false when there is no picture.
int ChooseVideoStream(TFFDecoder& ADecoder, bool* ACover)
{
    int video = -1;
    TPictureRank best;
    for (int s = 0; s < ADecoder.StreamCount(); ++s) {
        if (ADecoder.IsAudioStream(s) || ADecoder.IsSubtitleStream(s) || !ADecoder.IsVideoStream(s))
            continue;
        TVideoStreamInfo info;
        // A stream whose data cannot be read stays a candidate with default values, so a file that
        // has only this one still counts as video.
        if (!ADecoder.GetVideoStreamInfo(s, info))
            info = TVideoStreamInfo{};
        const TPictureRank rank{info.Width, info.Height, info.Default, info.AttachedPicture};
        // The first candidate is taken without comparing, as best holds no real stream yet.
        if (video < 0 || BetterMainPicture(rank, best)) {
            video = s;
            best = rank;
        }
    }
    if (ACover)
        *ACover = video >= 0 && best.Cover;
    return video;
}

// Appends one item for each pending file that opens, and leaves the items already listed in place.
// A file that fails is logged and shown to the user, and the loop goes on. Cancelling is checked
// between files, so those loaded before it stay.
void LoadPendingFiles(TFFDecoder& ADecoder, ILoadingDialog& ADialog, const TFont* AOverlayFont, bool AJoinAllVideos)
{
    TApplicationData& app = App();
    const std::vector<std::string> names = PendingSources();
    const int count = static_cast<int>(names.size());
    for (int k = 1; k <= count; ++k) {
        if (ADialog.CancelRequested())
            return;
        const std::string& name = names[static_cast<std::size_t>(k - 1)];
        // Cleared once its name has been taken, or the next call would load the same recording
        // again and hide the other sources.
        app.RecordedFile.clear();
        // The step is a whole number: three files show 33, 66 and 99.
        ADialog.ShowProgress(TranslateText("Loading") + " " + name, (100 / count) * k);
        if (!ADecoder.LoadFile(name)) {
            AddUntimedLogLine("");
            AddLogLine(TranslateText("File load error") + ": " + ADecoder.LastErrMsg());
            AddUntimedLogLine("");
            ADialog.ShowMessage(TranslateText("File") + " " + ExtractFileName(name) + " " +
                                TranslateText("is not a valid media file or its format is not supported."));
            continue;
        }
        app.MediaFiles.emplace_back();
        const int index = static_cast<int>(app.MediaFiles.size()) - 1;
        TMediaFile& item = app.MediaFiles.back();
        item.Source = name;
        AddLogLine("File added: " + name);
        item.SourceTitleExt = ExtractFileName(name);
        item.DestinationTitle = FileTitle(name);
        MarkItemReady(item);
        item.TrimmedLength = std::max<std::int64_t>(ADecoder.FileStreamInfo().Duration, 0);
        for (int s = 0; s < ADecoder.StreamCount(); ++s) {
            // The number shown is the stream's index in the file, not a count of sound tracks:
            // with video in stream 0, the first track reads "#1".
            if (ADecoder.IsAudioStream(s))
                item.AudioTracks.push_back(TranslateText("Audio Track") + " #" + std::to_string(s));
            else if (ADecoder.IsVideoStream(s) && !ADecoder.IsSubtitleStream(s))
                ++item.VideoStreamCount;
        }
        const int video = ChooseVideoStream(ADecoder);
        item.VideoStreamIndex = video;
        item.isSourceAudioFormat = video < 0;
        if (video >= 0) {
            TVideoStreamInfo info;
            if (ADecoder.GetVideoStreamInfo(video, info)) {
                // Negative sizes become 0, which also keeps the thumbnail step below from running.
                item.SourceWidth = std::max(info.Width, 0);
                item.SourceHeight = std::max(info.Height, 0);
                item.SampleAspectNum = info.SampleAspect.num;
                item.SampleAspectDen = info.SampleAspect.den;
            }
        }
        // Added after the loop so that it follows the real tracks.
        item.AudioTracks.push_back(TranslateText("Disable audio"));
        item.Subtitles.push_back(TranslateText("Not available"));
        // A new item is untrimmed: its range covers the file from 0 to the full length.
        item.TimeStart = 0;
        item.TimeEnd = item.TrimmedLength;
        item.SourceLength = item.TrimmedLength;
        item.Volume = 100;
        item.OverlayTextFont.reset(new TFont);
        if (AOverlayFont != nullptr)
            CopyFont(AOverlayFont, item.OverlayTextFont.get());
        item.ProfileInd = app.CurrentProfileIndex;
        item.FormatInd = app.CurrentFormatIndex;
        item.Checked = true;
        if (AJoinAllVideos) {
            // A newcomer is checked, so it is one of the join's parts: it
            // takes the join's title and preset and keeps its own for later.
            int profile = item.ProfileInd, format = item.FormatInd;
            JoinPreset(profile, format);
            EnterJoin(item, profile, format);
        }
        item.VideoThumbnailIndex = -1;
        // An item without a known picture size keeps -1. The drawing decodes from the open file,
        // so it must come before CloseFile.
        if (item.SourceWidth > 0 && item.SourceHeight > 0)
            item.VideoThumbnailIndex =
                MakeThumbnail(ADecoder, video, item.ShownSourceWidth(), item.SourceHeight, item.TrimmedLength);
        EstimateOutputSize(index);
        ADecoder.CloseFile();
    }
}

// Replaces the whole list with the titles of a disc and writes a description of each into AMemo. A
// title whose data cannot be read gets no item, while one that only fails to open as media keeps
// its item and its description. Cancelling keeps the titles read so far, though the memo's first
// line still gives the full count.
void LoadDVDTitles(TFFDecoder& ADecoder, ILoadingDialog& ADialog, const TFont* AOverlayFont,
                   const std::string& ADVDPath, const std::string& AShownPath, std::vector<std::string>& AMemo)
{
    TApplicationData& app = App();
    ClearMediaFiles();
    // The old items held indexes into this list, so it is emptied along with them.
    app.Thumbnails.clear();
    const int count = std::min(app.DVDTitleCount, MaxDVDTitles);
    AMemo.clear();
    AMemo.push_back("There are " + std::to_string(count) + " title(s) in " + AShownPath);
    for (int i = 0; i < count; ++i) {
        if (ADialog.CancelRequested())
            break;
        auto block = std::make_unique<TDVDTitleBlock>();
        if (!GetDVDTitleInfo(i, block->Info)) {
            AddLogLine("Calling DVDGetTitle(#" + std::to_string(i) + ") failed.");
            continue;
        }
        app.MediaFiles.emplace_back();
        // The list index can fall behind the title number: when title 1 fails, title 2 has i = 2
        // but n = 1.
        const int n = static_cast<int>(app.MediaFiles.size()) - 1;
        TMediaFile& item = app.MediaFiles.back();
        // The block is handed over here; from now on its data is reached through
        // item.DVDTitleInfo.
        FillDVDItem(item, i, std::move(block));
        item.OverlayTextFont.reset(new TFont);
        if (AOverlayFont != nullptr)
            CopyFont(AOverlayFont, item.OverlayTextFont.get());
        ADialog.ShowProgress(TranslateText("Loading") + " " + item.DestinationTitle, (100 / count) * n);
        EstimateOutputSize(n);
        // No thumbnail when the title cannot be opened; the title stays.
        if (ADecoder.LoadFile(GetDVDTitleSource(ADVDPath, *item.DVDTitleInfo))) {
            TVideoStreamInfo info;
            if (ADecoder.GetVideoStreamInfo(0, info)) {
                item.SampleAspectNum = info.SampleAspect.num;
                item.SampleAspectDen = info.SampleAspect.den;
            }
            item.VideoThumbnailIndex =
                MakeThumbnail(ADecoder, 0, item.ShownSourceWidth(), item.SourceHeight, item.TrimmedLength);
            ADecoder.CloseFile();
        }
        const auto lines = DVDTitleDescription(i, item.DVDTitleInfo->Info);
        AMemo.insert(AMemo.end(), lines.begin(), lines.end());
    }
}

// Splits the plug-in's answer into full paths under ATempFolder. Each name must be closed by '|',
// as text after the last one is not taken up. For "a.mp4|../b.mp4|" the first is accepted if it is
// a regular file there, and the second goes to ASkipped as it was written.
std::vector<std::string> DownloadedNames(const std::string& AAnswer, const std::string& ATempFolder,
                                         std::vector<std::string>& ASkipped)
{
    std::vector<std::string> names;
    std::error_code ec;
    // Links in the temporary folder's own path are resolved too, so that both sides of the later
    // comparison have the same form.
    const fs::path base = fs::weakly_canonical(ATempFolder, ec);
    std::string collected;
    for (char c : AAnswer) {
        if (c != '|') {
            collected += c;
            continue;
        }
        if (collected.empty())
            continue;
        const fs::path relative(collected);
        // A zero byte would end the path early in system calls, so the file checked would not be
        // the one named.
        bool ok = !relative.is_absolute() && collected.find('\0') == std::string::npos;
        // Whole path parts are compared, so a name such as "a..b.mp4" passes.
        for (const fs::path& part : relative)
            ok = ok && part != "..";
        const std::string full = ATempFolder + "/" + collected;
        if (ok) {
            // A link may still lead out of the folder: the real file must lie inside.
            const fs::path real = fs::weakly_canonical(full, ec);
            // Against a base of /tmp/t, the file /tmp/t/a.mp4 becomes "a.mp4", while /home/x.mp4
            // becomes "../../home/x.mp4" and its first part gives it away.
            const auto rel = real.lexically_relative(base);
            // The error of resolving the path is tested first, because is_regular_file sets ec
            // anew. Folders and files that do not exist are refused here.
            ok = !ec && fs::is_regular_file(real, ec) && !rel.empty() && *rel.begin() != "..";
        }
        (ok ? names : ASkipped).push_back(ok ? full : collected);
        collected.clear();
    }
    return names;
}

std::string DownloadNotInstalledText(const std::string& AProgramFolder)
{
    std::string text = TranslateText("The download plug-in is not installed.");
    // The folder is joined to the name as it stands, so it must end with a path separator, as in
    // RunDownloadPlugIn.
    if (!AProgramFolder.empty())
        text += " " + TranslateText("It is looked for at") + " " + AProgramFolder + "LibAV/downloader.so";
    return text;
}

// Loads the plug-in, runs it once and unloads it. NotInstalled covers both a library that will not
// load and one without the entry point, and only then is AError set. Files means that the plug-in
// gave some text, even if every name in it was skipped.
TDownloadOutcome RunDownloadPlugIn(const std::string& AProgramFolder, std::string& AError)
{
    TApplicationData& app = App();
    const std::string file = AProgramFolder + "LibAV/downloader.so";
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of the run.
    void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        // Reading dlerror also clears it, so the text is fetched once and kept; it may be null.
        const char* e = dlerror();
        AError = e ? e : file;
        return TDownloadOutcome::NotInstalled;
    }
    using TRunDownloader = bool (*)(const char*, const char*, const std::int32_t*, const char**);
    // The compiler cannot check this cast: the type must match the function the library exports.
    auto run = reinterpret_cast<TRunDownloader>(dlsym(lib, "RunDownloader"));
    if (run == nullptr) {
        AError = "RunDownloader";
        dlclose(lib);
        return TDownloadOutcome::NotInstalled;
    }
    const char* result = nullptr;
    const std::int32_t language = app.ShownLanguageIndex;
    TDownloadOutcome outcome = TDownloadOutcome::NoResult;
    // The text is looked at only after a successful run, and the null test must come before the
    // first character is read.
    if (run("skin-new", app.TempFilesFolder.c_str(), &language, &result) && result != nullptr && *result) {
        // The text belongs to the plug-in: copied before it is released.
        const std::string answer(result);
        std::vector<std::string> skipped;
        const std::vector<std::string> names = DownloadedNames(answer, app.TempFilesFolder, skipped);
        for (const std::string& s : skipped)
            AddLogLine(TranslateText("Downloaded name skipped") + ": " + s);
        // A new list replaces the earlier download. If it stays empty, PendingSources moves on to
        // the open dialog's files.
        app.DownloadedFiles = std::make_unique<TStringList>();
        for (const std::string& n : names)
            app.DownloadedFiles->Add(n);
        outcome = TDownloadOutcome::Files;
    }
    // After this neither run nor result may be used, as both can point into the unloaded library.
    dlclose(lib);
    return outcome;
}
