#pragma once
// The application's working state: the queue of media items, the output
// presets grouped by category, the picture tables and the module variables
// every window reads and writes. One instance (App()) is shared by all
// windows; the records are plain data so windows may change fields directly.
#include "platform/rtl/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBitmap;
class TFont;
class TPicture;
class TStringList;
struct TInputOptions;
struct TOutputOptions;

// One title of a DVD as the DVD plug-in fills it (3,960 bytes, little-endian).
#pragma pack(push, 4)
struct TDVDAudioStream {
    std::int32_t StreamType;
    std::int32_t StreamID;
    std::int32_t SampleRate;
    std::int32_t Channels;
    char LanguageCode[4];
    char LanguageName[64];
};
struct TDVDSubtitleStream {
    std::int32_t StreamType;
    std::int32_t StreamID;
    char LanguageCode[4];
    char LanguageName[64];
};
struct TDVDTitleInfo {
    double Length;  // seconds
    std::int32_t VideoStreamType;
    std::int32_t VideoStreamID;
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t VideoNorm;  // 0 PAL, 1 NTSC
    std::int32_t Aspect;     // 0 4:3, 1 16:9
    std::int32_t AudioStreamCount;
    TDVDAudioStream AudioStreams[8];
    std::int32_t SubtitleStreamCount;
    TDVDSubtitleStream SubtitleStreams[32];
    std::int32_t ChapterCount;
    std::int32_t Reserved1;
    double ChapterLengths[100];  // seconds
    std::int32_t Valid;
    std::int32_t Reserved2;
};
#pragma pack(pop)
static_assert(sizeof(TDVDAudioStream) == 84);
static_assert(sizeof(TDVDSubtitleStream) == 76);
static_assert(sizeof(TDVDTitleInfo) == 3960);
static_assert(offsetof(TDVDTitleInfo, AudioStreamCount) == 32);
static_assert(offsetof(TDVDTitleInfo, AudioStreams) == 36);
static_assert(offsetof(TDVDTitleInfo, SubtitleStreamCount) == 708);
static_assert(offsetof(TDVDTitleInfo, SubtitleStreams) == 712);
static_assert(offsetof(TDVDTitleInfo, ChapterCount) == 3144);
static_assert(offsetof(TDVDTitleInfo, ChapterLengths) == 3152);
static_assert(offsetof(TDVDTitleInfo, Valid) == 3952);

// The user's choices for one title, kept right behind its title record.
#pragma pack(push, 1)
struct TDVDTitleSelection {
    std::int32_t TitleIndex;
    std::int32_t FromChapter;
    std::int32_t ToChapter;
    std::int32_t AudioID;
    std::int32_t SubtitleID;
    std::int32_t AudioChannels;
    std::uint8_t Deinterlace;
};
#pragma pack(pop)
static_assert(sizeof(TDVDTitleSelection) == 25);
static_assert(offsetof(TDVDTitleSelection, Deinterlace) == 24);

// The block a DVD item owns: 3,992 bytes, record then selection.
struct TDVDTitleBlock {
    TDVDTitleInfo Info;
    TDVDTitleSelection Selection;
    std::uint8_t Padding[7];
};
static_assert(sizeof(TDVDTitleBlock) == 3992);
static_assert(offsetof(TDVDTitleBlock, Selection) == 3960);

// Frees a font when its item goes (the platform font is a TPersistent).
struct TFontDeleter {
    void operator()(TFont* f) const;
};
using TOwnedFont = std::unique_ptr<TFont, TFontDeleter>;

// StatusS of an item whose conversion ended but met damage in the source or
// stopped well short of it: its output exists, its status text says so.
constexpr float WarningStatus = -3.0f;
// StatusS of a task at work stays below 100, at most ReadToTheEndStatus once
// every stream has been read (its encoders may still be draining); 100 comes
// with its end. From ConvertedPictureStatus on, a row no task is working on
// shows the converted picture.
constexpr float ReadToTheEndStatus = 99.99f;
constexpr float ConvertedPictureStatus = 99.5f;

// What a row's status cell and hint tell: the word, the number (see
// TMediaFile), the reason of a stop, failure or warning, and whether it was
// a failure.
struct TItemStatus {
    std::string Status;
    float StatusS = -1;
    std::string Reason;
    bool Failed = false;
};

// One queue item.
struct TMediaFile {
    std::string Source;
    std::int32_t VideoThumbnailIndex = 0;
    bool isSourceAudioFormat = false;
    bool Checked = false;
    std::string SourceTitleExt;
    std::int64_t TrimmedLength = 0;  // microseconds
    double EstimatedSize = 0;        // megabytes
    std::string DestinationTitle;
    // While the item is one of a join's parts: its own title, preset and
    // status (the state of its own output), given back when it leaves the
    // join; meanwhile the row tells of the joined file.
    bool InJoin = false;
    // A part of a join whose run has ended: the row tells of the joined
    // file that run made (or cancelled), checked or not, until it is
    // checked for the next join or leaves join mode.
    bool JoinMade = false;
    std::string TitleBeforeJoin;
    int ProfileBeforeJoin = -1, FormatBeforeJoin = -1;
    TItemStatus StatusBeforeJoin;
    std::string Status;
    float StatusS = 0;
    // Why a run left the item stopped, failed or warned (the queue's hint
    // for its row); StatusFailed tells a failure from a stop.
    std::string StatusReason;
    bool StatusFailed = false;
    std::int64_t TimeStart = 0;
    std::int64_t TimeEnd = 0;
    // The source's length as the loading found it (microseconds; 0 when
    // unknown): a trim from 0 to it (or past it) is no trim.
    std::int64_t SourceLength = 0;
    std::int32_t SourceWidth = 0, SourceHeight = 0;
    // The picture's sample aspect (its pixels' shape; 0 when unknown): the
    // picture is shown ShownSourceWidth() x SourceHeight.
    std::int32_t SampleAspectNum = 0, SampleAspectDen = 0;
    std::int32_t CropLeft = 0, CropTop = 0, CropRight = 0, CropBottom = 0;
    std::int32_t AspectRatio = 0;
    bool FlipVertical = false;
    std::int32_t Volume = 0;
    std::int32_t Brightness = 0, Saturation = 0, Contrast = 0, Hue = 0;
    bool PictureOverlay = false;
    std::string OverlayPicturePath;
    std::int32_t OverlayPictureX = 0, OverlayPictureY = 0;
    bool TextOverlay = false;
    std::string OverlayText;
    std::int32_t OverlayTextX = 0, OverlayTextY = 0;
    TOwnedFont OverlayTextFont;
    std::int32_t ProfileInd = 0;
    std::int32_t FormatInd = 0;
    std::unique_ptr<TDVDTitleBlock> DVDTitleInfo;  // null for files
    std::vector<std::string> AudioTracks;
    std::vector<std::string> Subtitles;
    std::int32_t AudioTrackIndex = 0;
    std::int32_t SubtitleIndex = 0;
    bool Deinterlace = false;
    // The video stream the loading chose; the conversion maps this one.
    std::int32_t VideoStreamIndex = -1;
    // How many video streams the source holds (covers too): with more than
    // one the conversion names the chosen one.
    std::int32_t VideoStreamCount = 0;

    // The source stream of the chosen audio track: the number after the
    // first "#" of the entry, 0 without one.
    int GetAudioStreamId() const;
    // The width the source's picture is shown at (PictureShape.h).
    int ShownSourceWidth() const;
    // The same for the entry Entry of the list.
    int SoundStreamId(int Entry) const;
    // The user trimmed the item: converted from TimeStart for the length
    // between the two times. Untrimmed, the whole source is converted
    // (its time stamps may understate its length: recordings joined into
    // one file).
    bool Trimmed() const
    {
        return TimeStart > 0 || (TimeEnd > 0 && (SourceLength <= 0 || TimeEnd < SourceLength));
    }
    // Converted already (status 100 or more).
    bool AlreadyConverted() const { return StatusS >= 100.0f; }
    // The four fields of the status together.
    TItemStatus StatusNow() const { return {Status, StatusS, StatusReason, StatusFailed}; }
    void SetStatus(const TItemStatus& A)
    {
        Status = A.Status;
        StatusS = A.StatusS;
        StatusReason = A.Reason;
        StatusFailed = A.Failed;
    }
};

// One output preset. Numbers stay decimal text until a computation needs them.
struct TFormat {
    bool AreSettingsChanged = false;
    std::string FormatExt;
    std::string IsAudioFormat;
    std::string Icon;
    std::string Category;
    std::string Title;
    std::string Description;
    std::string Resolutions, FrameRates, VideoBitRates, AudioBitRates, SampleRates, Channels, VideoCodecs,
        AudioCodecs;
    std::string VideoCodecName;
    std::string Width, Height;
    std::string KeepOriFrameRate;
    std::string FrameRate;  // thousandths of a frame per second
    std::string VideoBitRate;
    std::string AudioCodecName;
    std::string SampleRate;
    std::string AudioBitRate;
    std::string Channel;
    std::string ExtraParam;

    friend bool operator==(const TFormat&, const TFormat&) = default;
};

// A line of the custom-profiles file the custom category does not hold (a
// row of another category, one without a name or extension, no row), its
// text as read; After: how many custom presets stood before it. A save
// writes the text back there, ended by CR LF whatever its end in the file.
struct TKeptCustomRow {
    std::string Line;
    std::size_t After = 0;

    friend bool operator==(const TKeptCustomRow&, const TKeptCustomRow&) = default;
};

// One preset category.
struct TProfile {
    std::string Title;
    std::string ID;
    std::string Icon;
    std::vector<TFormat> Formats;
};

struct TPictureDeleter {
    void operator()(TPicture* p) const;
};

struct TProfileIcon {
    std::string ID;  // the PNG's file name without ".png"
    std::unique_ptr<TPicture, TPictureDeleter> Picture;
};

// The text drawn on the frames of one task; Font points at the item's font.
struct TTextOverlay {
    TFont* Font = nullptr;
    std::string Text;
    std::int32_t X = 0, Y = 0;
};

struct TBitmapDeleter {
    void operator()(TBitmap* b) const;
};
using TOwnedBitmap = std::unique_ptr<TBitmap, TBitmapDeleter>;

// A plain message start-up has for the user, and what follows once the
// user has seen it (empty: nothing).
struct TStartUpNotice {
    std::string Text;
    std::function<void()> Shown;
};

// The shared state of the application.
struct TApplicationData {
    TApplicationData();
    ~TApplicationData();
    TApplicationData(const TApplicationData&) = delete;
    TApplicationData& operator=(const TApplicationData&) = delete;

    std::vector<TMediaFile> MediaFiles;
    std::vector<TOwnedBitmap> Thumbnails;
    std::vector<TProfile> Profiles;
    std::int32_t CustomProfileIndex = 0;
    std::vector<TFormat> LoadedFormats;
    std::vector<bool> FormatMerged;
    std::vector<TProfileIcon> ProfileIcons;
    std::int32_t CurrentProfileIndex = 0, CurrentFormatIndex = 0;
    std::int32_t RecentProfileIndex = 0, RecentFormatIndex = 0;
    std::int32_t LastEditedProfileIndex = -1, LastEditedFormatIndex = -1;
    // Video codec, video bit rate, frame rate, width, height, audio codec,
    // audio bit rate, sample rate, channels.
    std::array<std::string, 9> LastEditedValues;
    std::int32_t LanguageIndex = 0;
    // The language the windows were made in: fixed when the languages are
    // loaded at start. A language chosen later in the preferences is stored
    // in LanguageIndex and shown from the next start, so no window mixes the
    // two meanwhile.
    std::int32_t ShownLanguageIndex = 0;
    std::vector<std::vector<std::string>> TranslationTable;
    bool UseAllCPUs = true;
    std::int32_t CustomCPUNumber = 1;
    std::int32_t ProcessorCount = 1;
    std::string TempFilesFolder;
    // Where the temporary folder goes when the usual one cannot be made;
    // created when first needed.
    std::string FallbackTempFolder;
    std::string ScreenShotsPath;
    std::string AppDataFolder;
    std::string SkinFolder;
    std::string OutputFolder;
    std::uint8_t MediaMode = 0;
    std::int32_t DVDTitleCount = 0;
    std::string RecordedFile;
    std::unique_ptr<TStringList> DownloadedFiles;
    std::unique_ptr<TStringList> HistoryList;
    // The events log's lines; the log window shows them.
    std::unique_ptr<TStringList> EventsLog;
    // One entry per task of the current run (the engine's option records).
    std::vector<TInputOptions> TaskInputOptions;
    std::vector<TOutputOptions> TaskOutputOptions;
    std::vector<TTextOverlay> TaskTextOverlays;
    bool StatusRefreshPending = false;
    // A run works or is paused: it holds the queue's rows (RunHoldsRows,
    // MediaQueue.h).
    bool RowsHeldByRun = false;
    // What conversion runs made in the temporary folder (folders end with
    // "/"); the exit clean-up removes exactly these.
    std::vector<std::string> RunTempFiles;
    bool FirstUpdateCheckDone = false;
    bool HotKeysFailed = false;
    std::int32_t PickerHeight = 0;
    std::string PausedText;
    std::array<std::string, 6> ColumnCaptions;
    std::string OpenDialogFilter;

    // Settings kept for the main window's fields until it exists.
    std::string OutputPath;            // the output folder field
    std::string OpenVideoDialogPath;   // the open dialog's initial folder
    std::vector<std::string> OpenDialogFiles;  // files last chosen in the open dialog
    std::string MyDocumentsFolder;
    std::string MyVideosFolder;
    std::string ProgramFolder;  // with a trailing "/"

    // The icons the main window shows for the current preset: the category's
    // and the preset's entries of ProfileIcons, -1 while none is chosen.
    std::int32_t CurrentCategoryIcon = -1;
    std::int32_t CurrentPresetIcon = -1;

    // The custom-profiles file could not be read whole; a copy was kept
    // (CustomBackupFile) before anything is written over it.
    bool CustomFileIncomplete = false;
    std::string CustomBackupFile;
    // The custom file's lines the custom category does not hold, in file
    // order: written back by every save, so the user's text is never lost.
    std::vector<TKeptCustomRow> CustomKeptRows;
    // The custom file's first three lines and its "</ROWDATA>" line with
    // every line after it, as they stood (empty: none read); every save
    // writes them back in their places.
    std::vector<std::string> CustomFileHead, CustomFileTail;
    // Plain messages start-up has for the user (the user's own files), shown
    // once the main window first shows.
    std::vector<TStartUpNotice> StartUpNotices;
};

// The one instance every window shares.
TApplicationData& App();
// Starts over with a fresh state (start-up and tests).
void ResetApplicationData();
// Where the media libraries are loaded from: the program's own "LibAV"
// folder when it ships one, else "" (the system's libraries).
std::string MediaLibraryFolder(const std::string& AProgramFolder);
