// The decoder component: libraries, option set, opening and closing files,
// the stream catalogue and the read time-out.
#include "engine/decoder/FFDecode.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/FFTexts.h"
#include "engine/common/MainThread.h"
#include "engine/common/ProgramFiles.h"
#include "engine/common/SourceReaders.h"
#include "engine/common/TextFormat.h"
#include "engine/common/UnicodeProtocol.h"
#include "engine/common/StreamSpecifiers.h"

// No file is open yet, so this sets the counts and first-stream indexes to -1. In a constructor
// the virtual call reaches this class's own UpdateFileInfo, not a descendant's.
TCustomDecoder::TCustomDecoder(TComponent* AOwner) : TFFBaseComponent(AOwner) { UpdateFileInfo(); }

TCustomDecoder::~TCustomDecoder() {
    // CloseFile is virtual; the descendant has closed its own state already.
    TCustomDecoder::CloseFile();
    // CloseFile above rebuilds the option set while the libraries are loaded, so the set is freed
    // after it, and before this component's hold on the libraries is given up.
    if (FOptionsReady && AVLibLoaded()) FreeFFOptions(FOptions);
    if (FHoldsLibraries) FFLoader().Unload(DecoderLibraries);
}

// Asks the loader rather than FHoldsLibraries, which only tells whether this component has a hold
// of its own to give back.
bool TCustomDecoder::AVLibLoaded() const { return FFLoader().Loaded(DecoderLibraries); }

// A component takes one hold at most: a second call while it holds loaded libraries returns at
// once, and its APath is ignored. On failure FHoldsLibraries stays false, so nothing is unloaded
// later.
bool TCustomDecoder::LoadAVLib(const TPathFileName& APath) {
    if (FHoldsLibraries && AVLibLoaded()) return true;
    FFLoader().SetLibraryPath(APath);
    if (!FFLoader().Load(DecoderLibraries)) {
        FLastErrMsg = FFLoader().LastErrMsg();
        return false;
    }
    FHoldsLibraries = true;
    InitOptions();
    return true;
}

void TCustomDecoder::UnloadAVLib() {
    // Comes first because closing an owned context needs the library's functions; the call is
    // virtual, so a descendant can let go of its own state as well.
    CloseFile();
    if (FOptionsReady && AVLibLoaded()) FreeFFOptions(FOptions);
    // Cleared even when the libraries were already gone, so that the next opt_default or LoadFile
    // builds a fresh set.
    FOptionsReady = false;
    if (FHoldsLibraries) FFLoader().Unload(DecoderLibraries);
    FHoldsLibraries = false;
}

void TCustomDecoder::InitOptions() {
    InitFFOptions(FOptions, Fsws_flags);
    FOptionsReady = true;
}

// The options gather in FOptions until a LoadFile uses them; a CloseFile outside a load resets
// them, so they must be set after it.
bool TCustomDecoder::opt_default(const std::string& AOpt, const std::string& AArg) {
    if (!AVLibLoaded()) {
        ReportMsg(AV_LOG_ERROR, "libav not loaded.");
        return false;
    }
    if (!FOptionsReady) InitOptions();
    std::string error;  // already in the log
    return ::opt_default(FOptions, AOpt.c_str(), AArg.c_str(), error) == 0;
}

void TCustomDecoder::ReportMsg(int AAVLevel, const std::string& AMsg) {
    FLastErrMsg = AMsg;
    GetFFLogger()->Log(AsSender(), AVToLogLevel(AAVLevel), AMsg);
}

void TCustomDecoder::ReportFmt(int AAVLevel, const char* AFormat, ...) {
    va_list args;
    va_start(args, AFormat);
    std::string msg = FormatVA(AFormat, args);
    va_end(args);
    ReportMsg(AAVLevel, msg);
}

void TCustomDecoder::LogFmt(int AAVLevel, const char* AFormat, ...) {
    TFFLogger* logger = GetFFLogger();
    TLogLevel level = AVToLogLevel(AAVLevel);
    // Tested before formatting, so a message nobody will receive costs no formatting.
    if (level > logger->LogLevel() || !logger->OnLog()) return;
    va_list args;
    va_start(args, AFormat);
    std::string msg = FormatVA(AFormat, args);
    va_end(args);
    logger->Log(AsSender(), level, msg);
}

// FFmpeg calls this while it waits on input, and a non-zero answer aborts the operation. The
// time-out is in milliseconds and the clock in microseconds: 5000 allows 5,000,000 since
// FLastRead. The product is taken in 64 bits, as 3,000,000 ms would already overflow an int. Zero
// or less means no limit.
int TCustomDecoder::ReadInterrupt(void* AOpaque) {
    auto* self = static_cast<TCustomDecoder*>(AOpaque);
    int timeout = self->ReadTimeout();
    if (timeout <= 0) return 0;
    if (ff::av_gettime_relative() - self->FLastRead > int64_t{timeout} * 1000) {
        self->LogFmt(AV_LOG_INFO, "connecting/reading timeout");
        return 1;
    }
    return 0;
}

bool TCustomDecoder::LoadFile(const TPathFileName& AFileName, const std::string& AFormatName) {
    FFLoader().CheckLibAV(DecoderLibraries);
    // While FLoading is set, CloseFile keeps the options meant for this load. It must drop again
    // even when CloseFile throws, or later closes would keep stale options and the old forced
    // format.
    FLoading = true;
    try {
        CloseFile();
    } catch (...) {
        FLoading = false;
        throw;
    }
    FLoading = false;
    if (!FOptionsReady) InitOptions();

    // Left null when no format is named, which lets FFmpeg probe for it.
    const AVInputFormat* format = nullptr;
    if (!AFormatName.empty()) {
        format = ff::av_find_input_format(AFormatName.c_str());
        if (!format) {
            ReportFmt(AV_LOG_ERROR, "Unknown input format: %s", AFormatName.c_str());
            CloseFile();
            return false;
        }
    }

    // Pipes, sockets and devices would block the open itself, where no
    // time-out reaches: only regular files (and URLs) are opened.
    struct stat st{};
    std::string name = FileNameToUTF8(AFileName);
    // For a name with another protocol FilePathOfName gives an empty path, stat fails and the open
    // goes ahead. A missing file takes the same way, so the open reports it.
    if (::stat(FilePathOfName(name).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        FLastErrMsg = ErrorCodeText(AFileName, AVERROR(EINVAL));
        // The reason is put back after CloseFile, so the clean-up cannot replace what the caller
        // reads in LastErrMsg.
        std::string keep = FLastErrMsg;
        CloseFile();
        FLastErrMsg = keep;
        return false;
    }

    // Allocated here rather than by the open, so that the interrupt callback is already in place
    // while the open connects and reads.
    AVFormatContext* ctx = ff::avformat_alloc_context();
    if (!ctx) {
        ReportMsg(AV_LOG_ERROR, ErrorCodeText(AFileName, AVERROR(ENOMEM)));
        CloseFile();
        return false;
    }
    ctx->interrupt_callback.callback = &TCustomDecoder::ReadInterrupt;
    ctx->interrupt_callback.opaque = this;
    FOwnHandle = true;

    FLastRead = ff::av_gettime_relative();
    int ret = OpenSourceInput(&ctx, name, format, &FOptions.format_opts);
    if (ret < 0) {
        // avformat_open_input has freed the context itself.
        FFileHandle = nullptr;
        FLastErrMsg = ErrorCodeText(AFileName, ret);
        std::string keep = FLastErrMsg;
        CloseFile();
        FLastErrMsg = keep;
        return false;
    }
    FFileHandle = ctx;
    FDataStart = ctx->pb ? ff::avio_tell(ctx->pb) : -1;

    // The open takes the options it knows out of the dictionary; those still in it were not
    // recognised. They are only logged, and the load goes on.
    const AVDictionaryEntry* left = nullptr;
    while ((left = ff::av_dict_get(FOptions.format_opts, "", left, AV_DICT_IGNORE_SUFFIX)))
        LogFmt(AV_LOG_ERROR, "Option %s not found, ignored.", left->key);

    ctx->flags |= AVFMT_FLAG_NONBLOCK;

    // The handler gets an opened context whose streams are not yet probed; the component's own
    // counts still read -1 until UpdateFileInfo below.
    if (OnBeforeFindStreamInfo) {
        if (FTriggerEventInMainThread)
            RunInMainThread([&] { OnBeforeFindStreamInfo(AsSender(), ctx); });
        else
            OnBeforeFindStreamInfo(AsSender(), ctx);
    }

    // Probing can add streams, while the options array was built for the count before it: if 2
    // streams become 3, only 2 entries may be freed.
    unsigned origStreams = ctx->nb_streams;
    AVDictionary** streamOpts = FindStreamInfoOptions(ctx, FOptions.codec_opts);
    // Restarted so that probing gets the whole time-out, not what the open left of it.
    FLastRead = ff::av_gettime_relative();
    ret = ff::avformat_find_stream_info(ctx, streamOpts);
    FreeStreamInfoOptions(streamOpts, origStreams);
    if (ret < 0) {
        std::string keep = AFileName + ": could not find codec parameters";
        CloseFile();
        FLastErrMsg = keep;
        return false;
    }
    // Probing may have read a short file to its end; a lingering end or error mark would stop the
    // reads that follow.
    if (ctx->pb) {
        ctx->pb->eof_reached = 0;
        ctx->pb->error = 0;
    }
    UpdateFileInfo();
    // The options served this load only; the next one starts from the defaults.
    InitOptions();
    FForceFormat = AFormatName;
    return true;
}

void TCustomDecoder::CloseFile() {
    if (!FLoading) {
        if (AVLibLoaded()) InitOptions();
        FForceFormat.clear();
    }
    // Only a context LoadFile opened is closed; an adopted one is merely forgotten and stays its
    // owner's.
    if (FFileHandle) {
        // Without its libraries a context can only be let go.
        if (FOwnHandle && ff::avformat_close_input) CloseSourceInput(&FFileHandle);
        FFileHandle = nullptr;
    }
    FDataStart = -1;
    UpdateFileInfo();
}

void TCustomDecoder::SetFileHandle(AVFormatContext* AValue) {
    if (AValue == FFileHandle) return;
    FFLoader().CheckLibAV(DecoderLibraries);
    CloseFile();
    // Set after CloseFile, which still needs the old value to decide whether the previous context
    // is to be closed. Passing null just closes the current file.
    FOwnHandle = false;
    FFileHandle = AValue;
    UpdateFileInfo();
}

// The I/O layer's size wins when positive. Otherwise the file named by the url is measured, and if
// that fails too, the first answer (0 without an I/O context, or the library's error) is returned.
int64_t TCustomDecoder::ContainerFileSize() {
    if (!FFileHandle) return -1;
    int64_t size = FFileHandle->pb ? ff::avio_size(FFileHandle->pb) : 0;
    if (size > 0) return size;
    int64_t disk = FFileHandle->url ? FileSizeOf(UTF8ToFileName(FFileHandle->url)) : -1;
    return disk >= 0 ? disk : size;
}

// Counts of -1 mean no file, 0 a file without such streams. For streams audio, video, audio, the
// audio count is 2 with first index 0, and the video count 1 with first index 1.
void TCustomDecoder::UpdateFileInfo() {
    FFileSize = -1;
    FStreamCount = FProgramCount = -1;
    FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = -1;
    FFirstAudioStreamIndex = FFirstVideoStreamIndex = FFirstSubtitleStreamIndex = -1;
    if (!FFileHandle) return;
    FFileSize = ContainerFileSize();
    FStreamCount = static_cast<int>(FFileHandle->nb_streams);
    FProgramCount = static_cast<int>(FFileHandle->nb_programs);
    FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = 0;
    for (int i = 0; i < FStreamCount; ++i) {
        switch (FFileHandle->streams[i]->codecpar->codec_type) {
            case AVMEDIA_TYPE_VIDEO:
                if (FVideoStreamCount++ == 0) FFirstVideoStreamIndex = i;
                break;
            case AVMEDIA_TYPE_AUDIO:
                if (FAudioStreamCount++ == 0) FFirstAudioStreamIndex = i;
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                if (FSubtitleStreamCount++ == 0) FFirstSubtitleStreamIndex = i;
                break;
            default: break;
        }
    }
}

TPathFileName TCustomDecoder::FileName() {
    if (!FFileHandle) {
        ReportMsg(AV_LOG_WARNING, "file not loaded.");
        return "";
    }
    return UTF8ToFileName(FFileHandle->url);
}

std::string TCustomDecoder::FormatName() {
    if (!FFileHandle) {
        ReportMsg(AV_LOG_WARNING, "file not loaded.");
        return "";
    }
    return FFileHandle->iformat && FFileHandle->iformat->name ? FFileHandle->iformat->name : "";
}

std::string TCustomDecoder::FormatLongName() {
    if (!FFileHandle) {
        ReportMsg(AV_LOG_WARNING, "file not loaded.");
        return "";
    }
    return FFileHandle->iformat && FFileHandle->iformat->long_name ? FFileHandle->iformat->long_name : "";
}

bool TCustomDecoder::StreamHasType(int AStreamIndex, AVMediaType AType) {
    if (!FFileHandle) {
        ReportMsg(AV_LOG_WARNING, "file not loaded.");
        return false;
    }
    // Checked against the count UpdateFileInfo last took, so a stream that appeared in the context
    // since then is refused.
    if (AStreamIndex < 0 || AStreamIndex >= FStreamCount) {
        ReportFmt(AV_LOG_ERROR, "stream index #%d is invalid.", AStreamIndex);
        return false;
    }
    return FFileHandle->streams[AStreamIndex]->codecpar->codec_type == AType;
}

bool TCustomDecoder::IsAudioStream(int AStreamIndex) { return StreamHasType(AStreamIndex, AVMEDIA_TYPE_AUDIO); }

bool TCustomDecoder::IsVideoStream(int AStreamIndex) { return StreamHasType(AStreamIndex, AVMEDIA_TYPE_VIDEO); }

bool TCustomDecoder::IsSubtitleStream(int AStreamIndex) {
    return StreamHasType(AStreamIndex, AVMEDIA_TYPE_SUBTITLE);
}
