#pragma once
// The option texts of a conversion run: one task per checked queue item,
// its input and output records (ffmpeg-style option texts) written into
// App().TaskInputOptions / TaskOutputOptions / TaskTextOverlays. Nothing
// here touches the encoder or a window; the run controller adds the tasks.
//
// Decisions that are not obvious:
// - Geometry pads against the cropped height, and the output carries the
//   preset's own frame shape ("-aspect W:H") whenever a shape was chosen, so
//   the picture keeps the chosen shape inside any preset's frame.
// - The item's own video stream is mapped (never "stream 0"); a source
//   without video gets no geometry and no filter list.
// - Join parts and watermark copies live in the run's own folder inside the
//   temporary folder; every file made there is listed in App().RunTempFiles
//   and only those are removed at exit (DeleteRunTempFiles).
// - A file the user already has is never replaced: an output whose name is
//   taken (by a file, or by an earlier task of the run) gets the first free
//   "<title> (n)<ext>", n from 2, and the run says so in the events log.
// - Trim times use a point and at most 15 significant digits whatever the
//   locale; a length of 0 or less (a source of unknown length) writes no -t.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct TFormat;
struct TMediaFile;

inline constexpr const char* JoinedTitle = "All Videos Joined in One";

// Appends Filter to List ("," between entries); an empty Filter adds nothing.
void AppendVideoFilter(std::string& List, const std::string& Filter);
// "crop=w:h:x:y", or "" when no margin is above 0.
std::string MakeCropFilter(int SourceWidth, int SourceHeight, int CropLeft, int CropRight, int CropTop,
                           int CropBottom);
// "pad=w:h:x:y:black", or "" when no padding is above 0.
std::string MakePadFilter(int Width, int Height, int PadLeft, int PadRight, int PadTop, int PadBottom);
// The watermark graph around FilterList; PictureName is a full path, escaped
// here for both levels of the filter-graph syntax.
std::string MakeWatermarkFilter(int X, int Y, const std::string& PictureName, const std::string& FilterList);
// A picture laid over the frame at X, Y (full path, escaped by the graph builder).
struct TOverlayPicture {
    std::string Name;
    int X = 0, Y = 0;
};
// The graph: Before on the frame, then each picture over it in turn, then
// After, as one chain (so the engine's own filters, nativeeq and nativehue,
// may stand in Before as well as in After). Without pictures, Before and
// After joined as one list.
std::string MakeOverlayGraph(const std::string& Before, const std::vector<TOverlayPicture>& Pictures,
                             const std::string& After);
// Seconds of a microsecond count: shortest text of at most 15 significant
// digits, "." as separator ("0", "12.5", "95.48").
std::string SecondsText(std::int64_t Microseconds);
// Whole frames per second of a preset's thousandths, halves to even.
std::int64_t WholeFrameRate(std::int64_t Thousandths);
// A preset number: a positive decimal integer that fits 32 bits; false otherwise.
bool ReadPositiveNumber(const std::string& Text, int& Value);

// Crop and pad of one item inside a W x H preset frame.
struct TFrameGeometry {
    int CropWidth = 0, CropHeight = 0;  // CW, CH
    int TargetHeight = 0;               // TH: the height the cropped picture should show
    int PadLeft = 0, PadRight = 0, PadTop = 0, PadBottom = 0;
    std::string CropFilter, PadFilter;
};
// The crop is of the picture as the graph has it then: flipped when the
// item is, so its top is the item's bottom margin. Shapes are the shown
// ones (PictureShape.h): crop and pad count stored pixels, the widths are
// compared as shown. SquareFrame: the W x H frame's pixels are square (a
// preset of a fixed size, a join, a chosen aspect); otherwise the frame
// keeps the source's size and pixel shape.
// Raises an Exception when the numbers admit no picture (empty crop, zero size).
TFrameGeometry ComputeFrameGeometry(const TMediaFile& Item, int W, int H, bool SquareFrame = true);

// The preset an item converts with; null when its indices name none.
const TFormat* ItemPreset(const TMediaFile& Item);
// Whether the preset is audio-only ("IsAudioFormat" reads 1).
bool IsAudioPreset(const TFormat& Preset);
// A video preset with an empty Width and Height keeps the source's frame
// size, one with an empty FrameRate its frame rate.
bool KeepsSourceSize(const TFormat& Preset);

struct TBuildRequest {
    bool JoinAllVideos = false;
    bool SecondJoinPass = false;
    // Where join parts, watermark copies and text pictures go (made by the
    // caller when RunNeedsFolder says so).
    std::string RunFolder;
    // DVD mode: the source text of task t (one per checked item).
    std::vector<std::string> DVDSources;
    // Checked items (queue indices) that this run leaves out: their tasks
    // are not built and their rows are not touched.
    std::vector<int> LeftOut;
};

// The outcome: the queue index of each task's item, or a message (with the
// error report's mark when it is a report) when the run cannot start.
struct TBuildResult {
    std::vector<int> ItemOfTask;
    std::vector<std::string> TaskSources;     // what AddTask / AddInput open
    std::vector<std::string> TaskOutputFiles; // "" in the second pass of a join
    // Per task: the length (microseconds) of silence its output takes as
    // its sound, from a second input; 0 for none. A join's part without
    // sound gets it, so the joined file has sound wherever a part has.
    std::vector<std::int64_t> TaskSilence;
    std::string JoinOutputFile;               // second pass only
    // Outputs that took a free name because the plain one was taken.
    std::vector<std::string> RenamedOutputs;
    // Those of them whose plain name an earlier item of the run writes.
    std::vector<std::string> SharedOutputs;
    std::string Error;
    std::string Mark;
    bool Ok() const { return Error.empty(); }
};

// Checks what a run needs before anything is written: presets whose numbers
// read, titles usable as file names and not too long for the output folder
// (two items of one name are no fault: the later one takes a free name).
// "" or the message naming item and value.
std::string CheckRunItems(bool JoinAllVideos, const std::string& OutputFolder);
// Writes the records of every checked item (App().OutputFolder must be set).
TBuildResult BuildConversionTasks(const TBuildRequest& Request);
// The checked items (queue indices) whose source file can no longer be
// opened for reading: moved, renamed or deleted since it was queued, or no
// longer readable. File mode only; names that are not local files are left
// to the engine.
std::vector<int> UnreadableSources();

// Title + Ext in Folder, or the first "Title (n)Ext" (n from 2) that names
// no existing file (a dangling link counts) and is not in Taken, nor in
// Planned (names other outputs of the run want as they are), its title
// shortened where the number would make the name too long for the folder;
// the name chosen is added to Taken. Taken and Planned hold OutputNameKey's:
// two names that differ in case alone are one file on the disks that fold
// case. A name whose state cannot be read (too long, in a folder that cannot
// be searched) counts as free: opening it fails.
std::string FreeOutputName(const std::string& Folder, const std::string& Title, const std::string& Ext,
                           std::set<std::string>& Taken, const std::set<std::string>& Planned = {});
// How Taken and Planned hold a file name: its letters in lower case.
std::string OutputNameKey(const std::string& Name);

// The temporary part of queue item Index (0-based) in the run's folder.
std::string TemporaryPartName(const std::string& RunFolder, int Index, const std::string& Ext);
// Whether a run needs a folder of its own: a join (its parts), or a
// checked item with a watermark or a text (the pictures its graph lays
// over the frames; without them the text would be drawn before the flip).
bool RunNeedsFolder(bool JoinAllVideos);
// The checked items (queue indices) that cannot convert when the run gets
// no folder: every part of a join, an item with a watermark, and one whose
// text the frames cannot take as they are decoded because the picture is
// changed before the graph lays the text (deinterlaced, adjusted, flipped).
// A text on the plain picture is drawn into the decoded frames instead,
// where the preview shows it.
std::vector<int> ItemsNeedingRunFolder(bool JoinAllVideos);
// Makes a fresh folder for a run inside the temporary folder and lists it
// in App().RunTempFiles; "" when it cannot be made.
std::string MakeRunFolder();
// Removes exactly the files and folders listed in App().RunTempFiles
// (files first, folders only when empty), then forgets them.
void DeleteRunTempFiles();
