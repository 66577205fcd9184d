/*
 * Holds the single application state and the small lookups on a media item. App() hands out one
 * lazily built instance, and ResetApplicationData swaps in a new one.
 */
#include "app/core/AppData.h"

#include "app/core/PictureShape.h"

#include "engine/encoder/FFEncode.h"

#include "platform/classes/StringList.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Files.h"

// The deleters are defined here because deleting needs the complete types, which the header only
// declares.
void TFontDeleter::operator()(TFont* f) const { delete f; }
void TPictureDeleter::operator()(TPicture* p) const { delete p; }
void TBitmapDeleter::operator()(TBitmap* b) const { delete b; }

int TMediaFile::GetAudioStreamId() const { return SoundStreamId(AudioTrackIndex); }

int TMediaFile::ShownSourceWidth() const { return ShownWidth(SourceWidth, SampleAspectNum, SampleAspectDen); }

int TMediaFile::SoundStreamId(int Entry) const
{
    // An index outside the list, including any index into an empty one, reads as stream 0.
    if (Entry < 0 || Entry >= static_cast<int>(AudioTracks.size()))
        return 0;
    const std::string& entry = AudioTracks[static_cast<std::size_t>(Entry)];
    const std::size_t hash = entry.find('#');
    if (hash == std::string::npos)
        return 0;
    // The digits right after the mark; anything else reads as stream 0.
    long value = 0;
    // An entry "Audio #12, stereo" yields 1, then 1 * 10 + 2 = 12, and stops at the comma.
    for (std::size_t i = hash + 1; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i) {
        value = value * 10 + (entry[i] - '0');
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<int>(value);
}

TApplicationData::TApplicationData()
    : DownloadedFiles(std::make_unique<TStringList>()),
      HistoryList(std::make_unique<TStringList>()),
      EventsLog(std::make_unique<TStringList>())
{
    HistoryList->Add("HISTORY:");
}

TApplicationData::~TApplicationData() = default;

namespace {
std::unique_ptr<TApplicationData>& Instance()
{
    static std::unique_ptr<TApplicationData> instance = std::make_unique<TApplicationData>();
    return instance;
}
}  // namespace

TApplicationData& App() { return *Instance(); }

std::string MediaLibraryFolder(const std::string& AProgramFolder)
{
    const std::string own = IncludeTrailingPathDelimiter(AProgramFolder) + "LibAV";
    return DirectoryExists(own) ? own : std::string();
}

// The old state is destroyed here, so a reference taken from App() earlier must not be used
// afterwards.
void ResetApplicationData() { Instance() = std::make_unique<TApplicationData>(); }
