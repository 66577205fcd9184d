/*
 * Sets up one output file of a conversion task and hands back its index. opt_output_file refuses
 * bad names, allocates the muxer context, then makes the streams, attachments, chapters and
 * metadata from the shared options context optctx, and opens the target last. A step that fails
 * records its text and kind and throws; opt_output_file catches that and DropOutput takes
 * everything back. An existing regular file is only checked at set-up, and OpenDeferredOutput
 * later writes to a new file beside it where the folder allows. The remaining functions tell which
 * inputs, outputs and pass logs share a file.
 */
#include "engine/transcode/FFmpegOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <climits>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <cstring>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/FFLog.h"
#include "engine/common/FFTexts.h"
#include "engine/common/MainPicture.h"
#include "engine/common/TextFormat.h"
#include "engine/transcode/FFmpegOutputStreams.h"
#include "engine/common/UnicodeProtocol.h"
#include "engine/common/StreamIO.h"
#include "engine/common/StreamSpecifiers.h"
#include "engine/transcode/FFmpeg.h"
#include "platform/classes/FileIO.h"

namespace {

// Thrown inside the set-up for its own failures; LastErrMsg holds the text.
struct TSetupFailure {};

// Compares device and inode instead of the text of the names, so another spelling, a symbolic link
// or a hard link to the same file still matches. A null name, or one that stat cannot find, counts
// as a different file.
bool SameFile(const struct stat& A, const char* AName)
{
    struct stat b {};
    return AName && ::stat(AName, &b) == 0 && A.st_dev == b.st_dev && A.st_ino == b.st_ino;
}

// A name the library opens as a file (a ':' in it or not): it gets every
// protection a file has.
bool IsPlainFileName(const std::string& AName)
{
    return !OpensThroughProtocol(AName);
}

using TIoOpen = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);
// The library's own opener, as a new context has it.
std::atomic<TIoOpen> gLibraryIoOpen{nullptr};

// A muxer that writes files of its own (the pictures of an image sequence,
// segments, playlists) opens each through this: a named pipe is refused
// with the system's answer to a pipe without a reader, not waited on.
int GuardedIoOpen(AVFormatContext* S, AVIOContext** APb, const char* AUrl, int AFlags, AVDictionary** AOptions)
{
    // Only opens for writing of plain file names are checked; reads and protocol names go straight
    // to the library's opener.
    if ((AFlags & AVIO_FLAG_WRITE) && AUrl && IsPlainFileName(AUrl)) {
        const std::string why =
            tarnello::classes::WriteTargetRefusal(FilePathOfName(AUrl));
        if (!why.empty()) {
            // S->opaque must hold the task: opt_output_file sets it together with this callback.
            // The muxer hands back only an error number, so the full text is kept in
            // MuxerOpenRefusal until TakeMuxerOpenRefusal fetches it.
            auto* self = static_cast<TCustomFFmpeg*>(S->opaque);
            self->MuxerOpenRefusal = FormatText("Could not open file %s for writing. %s", AUrl, why.c_str());
            GetFFLogger()->Log(self, llError, self->MuxerOpenRefusal);
            return AVERROR(ENXIO);
        }
    }
    // The pointer is set by the time this runs, because opt_output_file stores the library's
    // opener before it puts this function in its place.
    return gLibraryIoOpen.load()(S, APb, AUrl, AFlags, AOptions);
}

}  // namespace

// Hands over the refusal text that GuardedIoOpen left and clears it, so one refusal is not
// reported again for a later error. When the error is lack of memory, the text is dropped, since
// the refused open did not cause it.
std::string TCustomFFmpeg::TakeMuxerOpenRefusal(int AError)
{
    std::string why = std::exchange(MuxerOpenRefusal, std::string());
    return AError == AVERROR(ENOMEM) ? std::string() : why;
}

// Tells whether a subtitle can be converted from one codec to the other without turning text into
// pictures or pictures into text. SubRip to MOV text shares the text bit and passes; DVD subtitles
// to MOV text share no bit and fail. A codec without a descriptor fails as well.
bool SubtitleKindsMeet(AVCodecID ASource, AVCodecID AOutput)
{
    const int kinds = AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB;
    const AVCodecDescriptor* in = ff::avcodec_descriptor_get(ASource);
    const AVCodecDescriptor* out = ff::avcodec_descriptor_get(AOutput);
    if (!in || !out)
        return false;
    // A subtitle of neither kind (teletext) goes to any subtitle codec.
    if (!(in->props & kinds) || !(out->props & kinds))
        return true;
    return (in->props & out->props & kinds) != 0;
}

// Chooses at most one video, one audio and one subtitle stream from the input streams AFirst up
// to, but not including, AEnd. The picks come in that order, and MapOutputStreams creates the
// output streams in the same order. Data streams and attachments are not picked; they need a map.
std::vector<TPickedStream> PickAutomaticStreams(const TCustomFFmpeg& Self, const TOptionsContext& O,
                                                const AVFormatContext* AOutCtx, int AFirst, int AEnd)
{
    std::vector<TPickedStream> picked;
    // Runs once through the range and keeps the best stream so far, asking ABetter(candidate,
    // best). A candidate replaces the best one only when ABetter says yes, so a strict comparison
    // leaves ties with the earlier stream. Without a match nothing is added.
    auto pick = [&](AVMediaType AType, auto&& ABetter) {
        int best = -1;
        for (int i = AFirst; i < AEnd; ++i) {
            const TInputStream& ist = Self.input_streams[size_t(i)];
            // A stream the user discarded on the input (-vn, -an, -sn
            // before it) is never picked.
            if (ist.st->codecpar->codec_type != AType || ist.st->discard == AVDISCARD_ALL)
                continue;
            if (best < 0 || ABetter(*ist.st, *Self.input_streams[size_t(best)].st))
                best = i;
        }
        if (best >= 0)
            picked.push_back({AType, best});
    };
    // A container whose default video codec is "none" gets no automatic picture; audio below
    // follows the same rule.
    if (!O.video_disable && AOutCtx->oformat->video_codec != AV_CODEC_ID_NONE)
        pick(AVMEDIA_TYPE_VIDEO, [](const AVStream& A, const AVStream& B) {
            const auto rank = [](const AVStream& S) {
                return TPictureRank{S.codecpar->width, S.codecpar->height, (S.disposition & AV_DISPOSITION_DEFAULT) != 0,
                                    IsAttachedPicture(&S)};
            };
            return BetterMainPicture(rank(A), rank(B));
        });
    if (!O.audio_disable && AOutCtx->oformat->audio_codec != AV_CODEC_ID_NONE)
        pick(AVMEDIA_TYPE_AUDIO, [](const AVStream& A, const AVStream& B) {
            // With streams of 2, 6 and 6 channels the second is picked: 6 beats 2, and the later 6
            // does not beat an equal.
            return A.codecpar->ch_layout.nb_channels > B.codecpar->ch_layout.nb_channels;
        });
    // A subtitle codec named for the output (-scodec, -c:s) takes the first
    // subtitle whatever it is.
    bool subtitleCodecNamed = Self.Fsubtitle_codec_name != nullptr;
    for (int i = 0; i < O.nb_codec_names; ++i) {
        const char* spec = O.codec_names[i].specifier;
        // The specifier must be exactly "s". A narrower one such as "s:0" does not count as naming
        // the codec here.
        subtitleCodecNamed = subtitleCodecNamed || (spec && std::strcmp(spec, "s") == 0);
    }
    if (!O.subtitle_disable && (AOutCtx->oformat->subtitle_codec != AV_CODEC_ID_NONE || subtitleCodecNamed)) {
        // Else the first subtitle the container's own subtitle codec can
        // carry: text becomes text and pictures pictures, never one the other.
        if (subtitleCodecNamed) {
            // A comparison that always says no makes pick keep the first subtitle that is not
            // discarded.
            pick(AVMEDIA_TYPE_SUBTITLE, [](const AVStream&, const AVStream&) { return false; });
        } else {
            for (int i = AFirst; i < AEnd; ++i) {
                const AVStream& st = *Self.input_streams[size_t(i)].st;
                if (st.codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && st.discard != AVDISCARD_ALL &&
                    SubtitleKindsMeet(st.codecpar->codec_id, AOutCtx->oformat->subtitle_codec)) {
                    picked.push_back({AVMEDIA_TYPE_SUBTITLE, i});
                    break;
                }
            }
        }
    }
    return picked;
}

// Adds the input's chapters to the output, shifted to the output's time line and cut to its
// recording time. Both times are in microseconds and are rescaled to each chapter's own time base.
// Returns 0, or AVERROR(ENOMEM) with the chapters added so far still owned by the output context.
int CopyChapters(TCustomFFmpeg& Self, int AInputIndex, int AOutputIndex, bool ACopyMetadata)
{
    TInputFile& ifile = Self.input_files[size_t(AInputIndex)];
    TOutputFile& ofile = Self.output_files[size_t(AOutputIndex)];
    AVFormatContext* is = ifile.ctx;
    AVFormatContext* os = ofile.ctx;
    for (unsigned i = 0; i < is->nb_chapters; ++i) {
        const AVChapter* in_ch = is->chapters[i];
        // The shift between input and output time in the chapter's units. With a start time of 10
        // s, no input offset and a time base of 1/1000 it is 10000, so a chapter from 5000 to
        // 15000 becomes 0 to 5000.
        const int64_t ts_off =
            ff::av_rescale_q(ofile.start_time - ifile.ts_offset, AVRational{1, AV_TIME_BASE}, in_ch->time_base);
        // INT64_MAX means unlimited and must not be rescaled; it is passed on as it is and tested
        // again below.
        const int64_t rt = ofile.recording_time == INT64_MAX
                               ? INT64_MAX
                               : ff::av_rescale_q(ofile.recording_time, AVRational{1, AV_TIME_BASE}, in_ch->time_base);
        if (in_ch->end < ts_off)
            continue;
        // Stops at the first chapter that starts after the end of the recording, which relies on
        // the chapters being in order of their start. With a shift of 10000 and a limit of 3000,
        // that is one starting after 13000.
        if (rt != INT64_MAX && in_ch->start > rt + ts_off)
            break;
        auto* out_ch = static_cast<AVChapter*>(ff::av_mallocz(sizeof(AVChapter)));
        if (!out_ch)
            return AVERROR(ENOMEM);
        out_ch->id = in_ch->id;
        out_ch->time_base = in_ch->time_base;
        // A chapter already running at the cut begins at 0, since a plain shift would give it a
        // negative start.
        out_ch->start = in_ch->start - ts_off > 0 ? in_ch->start - ts_off : 0;
        out_ch->end = in_ch->end - ts_off < rt ? in_ch->end - ts_off : rt;
        if (ACopyMetadata)
            ff::av_dict_copy(&out_ch->metadata, in_ch->metadata, 0);
        // The array is grown with the library's allocator because avformat_free_context later
        // frees it with the chapters. The count goes up only after the new pointer is stored, so
        // the context stays consistent if the allocation fails.
        auto* grown = static_cast<AVChapter**>(
            ff::av_realloc(os->chapters, sizeof(AVChapter*) * (size_t(os->nb_chapters) + 1)));
        if (!grown) {
            ff::av_dict_free(&out_ch->metadata);
            ff::av_free(out_ch);
            return AVERROR(ENOMEM);
        }
        os->chapters = grown;
        os->chapters[os->nb_chapters++] = out_ch;
    }
    return 0;
}

// Takes back a set-up that failed part way, whatever it had reached. AFileIndex is -1 while no
// file entry exists, AFirstStream is the stream count from before the set-up, and ACreated tells
// whether the file was made by this set-up. It also resets the options context, so the next file
// starts without the failed one's options.
void TCustomFFmpeg::DropOutput(int AFirstStream, int AFileIndex, AVFormatContext* ACtx, bool ACreated,
                               const std::string& AName)
{
    if (AFileIndex >= 0 && AFileIndex < nb_output_files()) {
        ff::av_dict_free(&output_files[size_t(AFileIndex)].opts);
        output_files.erase(output_files.begin() + AFileIndex);
    }
    // Streams are removed from the back, down to the count from before this set-up, so those of
    // earlier outputs stay. This comes before the context is freed, because each output stream
    // refers to an AVStream that the context owns.
    while (nb_output_streams() > AFirstStream) {
        FreeOutputStream(output_streams.back());
        output_streams.pop_back();
    }
    // avformat_free_context does not close the I/O, so it is closed first. Formats with
    // AVFMT_NOFILE have no pb opened here.
    if (ACtx) {
        if (ACtx->oformat && !(ACtx->oformat->flags & AVFMT_NOFILE))
            CloseOutputIO(ACtx->pb);
        ff::avformat_free_context(ACtx);
    }
    if (ACreated) {
        // Only the regular file this set-up made itself.
        const std::string path = FilePathOfName(AName);
        struct stat sb {};
        // lstat looks at the name itself, so a link put in the file's place is left alone together
        // with its target.
        if (::lstat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode))
            ::unlink(path.c_str());
        for (auto it = FCreatedFiles.begin(); it != FCreatedFiles.end(); ++it)
            if (*it == path) {
                FCreatedFiles.erase(it);
                break;
            }
    }
    ResetOptionsContext(optctx, false);
}

// Records the error and leaves the set-up through the exception that opt_output_file catches. Call
// it only from code that runs inside that try block, as nothing else here catches TSetupFailure.
[[noreturn]] void TCustomFFmpeg::SetupFailed(TFailureKind AKind, const std::string& AMsg)
{
    SetLastErr(AKind, AMsg);
    throw TSetupFailure{};
}

// Decides from the name alone, before anything is allocated, whether the output may be written.
// Returns 0 to go on, or -1 with the refusal in LastErrMsg. AExisted becomes true only for a plain
// file name that is already there; OpenOutputFile uses it to choose between opening now and later.
int TCustomFFmpeg::CheckOutputName(const std::string& AFileName, const std::string& AName, bool& AExisted)
{
    // An output must never destroy one of the task's inputs.
    AExisted = false;
    if (!IsPlainFileName(AName))
        return 0;
    const std::string path = FilePathOfName(AName);
    struct stat sb {};
    // A name that is not there yet cannot be an input or be overwritten, so the checks below do
    // not apply to it.
    if (::stat(path.c_str(), &sb) != 0)
        return 0;
    AExisted = true;
    // Opening a named pipe for writing waits for a reader, and nothing
    // (a stop, the write time-out) ends that wait.
    if (const std::string why = tarnello::classes::WriteTargetRefusal(path); !why.empty()) {
        SetLastErr(TFailureKind::Refusal, AFileName + ": " + why);
        return -1;
    }
    for (int i = 0; i < nb_input_files(); ++i)
        if (SameFile(sb, input_files[size_t(i)].ctx->url)) {
            SetLastErr(TFailureKind::Refusal,
                       FormatText("Output file \"%s\" is the same as input file #%d.", AFileName.c_str(), i));
            return -1;
        }
    if (Fno_file_overwrite) {
        SetLastErr(TFailureKind::Refusal, FormatText("File \"%s\" already exists.", AFileName.c_str()));
        return -1;
    }
    return 0;
}

// Creates the output's streams, either from the stream maps in their order or, without maps, from
// the automatic picks. Every stream made here records its source index and the input stream it is
// synchronised to.
void TCustomFFmpeg::MapOutputStreams(AVFormatContext* AOutCtx, bool AFirstInputOnly)
{
    TOptionsContext& o = optctx;
    // A joined output looks at the first input only (its streams come
    // first); the later inputs are joined afterwards.
    const int end = AFirstInputOnly ? input_files[0].nb_streams : nb_input_streams();
    // The kinds of stream the maps name; with -auto_unmapped the others are
    // chosen as without maps, after the mapped ones.
    bool named[AVMEDIA_TYPE_NB] = {};
    // Adds the automatic picks whose kind is not marked in named. Without maps nothing is marked,
    // so all picks are used.
    auto chooseUnnamed = [&] {
        for (const TPickedStream& p : PickAutomaticStreams(*this, o, AOutCtx, 0, end)) {
            if (p.Type >= 0 && p.Type < AVMEDIA_TYPE_NB && named[p.Type])
                continue;
            TOutputStream& ost = NewStreamOfType(*this, o, AOutCtx, p.Type, p.Index);
            ost.source_index = p.Index;
            // sync_ist points to the element inside input_streams, so it holds only as long as
            // that element is not moved.
            ost.sync_ist = &input_streams[size_t(p.Index)];
            input_streams[size_t(p.Index)].discard = 0;
        }
    };
    if (o.nb_stream_maps == 0) {
        chooseUnnamed();
        return;
    }
    for (int i = 0; i < o.nb_stream_maps; ++i) {
        const TStreamMap& map = o.stream_maps[i];
        if (map.disabled)
            continue;
        // Turns a file and stream number into an index over the streams of all inputs. If the
        // first file has 3 streams, the second starts at 3, and map 1:1 gives 4.
        const int istIndex = input_files[size_t(map.file_index)].ist_index + map.stream_index;
        if (AFirstInputOnly && input_streams[size_t(istIndex)].file_index != 0)
            continue;
        TInputStream& ist = input_streams[size_t(istIndex)];
        if (ist.st->discard == AVDISCARD_ALL)
            SetupFailed(TFailureKind::Refusal,
                        FormatText("Stream map '%d:%d' matches disabled streams.", map.file_index, map.stream_index));
        const AVMediaType type = ist.st->codecpar->codec_type;
        // A mapped stream whose kind is switched off for this output is skipped quietly, unlike a
        // stream discarded on the input, which ends the set-up above.
        if ((type == AVMEDIA_TYPE_SUBTITLE && o.subtitle_disable) || (type == AVMEDIA_TYPE_AUDIO && o.audio_disable) ||
            (type == AVMEDIA_TYPE_VIDEO && o.video_disable) || (type == AVMEDIA_TYPE_DATA && o.data_disable))
            continue;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE &&
            type != AVMEDIA_TYPE_DATA && type != AVMEDIA_TYPE_ATTACHMENT)
            SetupFailed(TFailureKind::Refusal,
                        FormatText("Cannot map stream #%d:%d - unsupported type.", map.file_index, map.stream_index));
        TOutputStream& ost = NewStreamOfType(*this, o, AOutCtx, type, istIndex);
        ost.source_index = istIndex;
        // The synchronisation source can be another stream than the mapped one, even in another
        // input, so its index is worked out from its own file's first stream.
        ost.sync_ist =
            &input_streams[size_t(input_files[size_t(map.sync_file_index)].ist_index + map.sync_stream_index)];
        ist.discard = 0;
    }
    if (o.auto_unmapped) {
        // A kind counts as named by any map that is not disabled, even one the loop above passed
        // over because its kind is switched off or its stream belongs to a later joined input.
        for (int i = 0; i < o.nb_stream_maps; ++i) {
            const TStreamMap& map = o.stream_maps[i];
            if (map.disabled)
                continue;
            const int istIndex = input_files[size_t(map.file_index)].ist_index + map.stream_index;
            const AVMediaType type = input_streams[size_t(istIndex)].st->codecpar->codec_type;
            if (type >= 0 && type < AVMEDIA_TYPE_NB)
                named[type] = true;
        }
        chooseUnnamed();
    }
}

// Reads each attached file whole into memory and stores it as the extradata of a stream of its
// own. These streams have source index -1, which tells MapMetadata that there is no input stream
// to copy tags from.
void TCustomFFmpeg::AddAttachments(AVFormatContext* AOutCtx)
{
    TOptionsContext& o = optctx;
    for (int i = 0; i < o.nb_attachments; ++i) {
        const char* att = o.attachments[i];
        // Only a regular local file is opened: a named pipe would keep the
        // open waiting for a writer, where no time-out reaches.
        const std::string path = FilePathOfName(att);
        struct stat sb {};
        // A name that stat cannot find passes this test, and the open below decides about it.
        if (::stat(path.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode))
            SetupFailed(TFailureKind::Refusal, FormatText("Could not open attachment file %s.", att));
        AVIOContext* pb = nullptr;
        // The stamp is set just before each blocking call and cleared right after it, before the
        // result is looked at, so no error path leaves it set.
        StampRead();
        int r = ff::avio_open2(&pb, att, AVIO_FLAG_READ, &FReadCallback, nullptr);
        ClearRead();
        if (r < 0)
            SetupFailed(TFailureKind::Refusal, FormatText("Could not open attachment file %s.", att));
        const int64_t len = ff::avio_size(pb);
        // An empty file is refused like one whose size the protocol cannot tell, which avio_size
        // reports as a negative number.
        if (len <= 0) {
            ff::avio_closep(&pb);
            SetupFailed(TFailureKind::Refusal, FormatText("Could not get size of the attachment %s.", att));
        }
        // The length must fit an int together with the padding, since both the read and
        // extradata_size take an int. The padding that the library requires after extradata is
        // zeroed by av_mallocz.
        auto* data = len < INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE
                         ? static_cast<uint8_t*>(ff::av_mallocz(size_t(len) + AV_INPUT_BUFFER_PADDING_SIZE))
                         : nullptr;
        if (!data) {
            ff::avio_closep(&pb);
            SetupFailed(TFailureKind::Refusal, FormatText("Attachment %s too large to fit into memory.", att));
        }
        StampRead();
        const int got = ff::avio_read(pb, data, int(len));
        ClearRead();
        ff::avio_closep(&pb);
        // A short read counts as a failure, because the rest of the buffer would be zeros passed
        // off as file contents.
        if (got != int(len)) {
            ff::av_free(data);
            SetupFailed(TFailureKind::Refusal, FormatText("Could not open attachment file %s.", att));
        }
        TOutputStream& ost = NewAttachmentStream(*this, o, AOutCtx, -1);
        ost.stream_copy = 0;
        ost.source_index = -1;
        ost.attachment_filename = OptStrDup(att);
        // From here the buffer belongs to the codec parameters and is freed with the output
        // context, so it must come from the library's allocator.
        ost.st->codecpar->extradata = data;
        ost.st->codecpar->extradata_size = int(len);
        // Only the last part of the path is stored: "fonts/Title.TTF" gives "Title.TTF", and the
        // extension test below ignores case. A backslash separates folders only when the name has
        // no slash.
        const char* base = std::strrchr(att, '/');
        if (!base)
            base = std::strrchr(att, '\\');
        base = base ? base + 1 : att;
        ff::av_dict_set(&ost.st->metadata, "filename", base, AV_DICT_DONT_OVERWRITE);
        // Matroska needs to know what the attachment is.
        const char* ext = std::strrchr(base, '.');
        if (ext && (strcasecmp(ext, ".ttf") == 0))
            ost.st->codecpar->codec_id = AV_CODEC_ID_TTF;
        else if (ext && strcasecmp(ext, ".otf") == 0)
            ost.st->codecpar->codec_id = AV_CODEC_ID_OTF;
        else
            ff::av_dict_set(&ost.st->metadata, "mimetype", "application/octet-stream", AV_DICT_DONT_OVERWRITE);
    }
}

// Picks the input whose chapters the output takes. INT_MAX means the first input that has
// chapters, a negative index means none, and an index beyond the inputs ends the set-up.
void TCustomFFmpeg::MapChapters(int AFileIndex)
{
    const TOptionsContext& o = optctx;
    int chapters = o.chapters_input_file;
    if (chapters >= nb_input_files() && chapters != INT_MAX)
        SetupFailed(TFailureKind::Refusal, FormatText("Invalid input file index %d in chapter mapping.", chapters));
    if (chapters == INT_MAX) {
        chapters = -1;
        for (int i = 0; i < nb_input_files(); ++i)
            if (input_files[size_t(i)].ctx->nb_chapters) {
                chapters = i;
                break;
            }
    }
    if (chapters >= 0)
        CopyChapters(*this, chapters, AFileIndex, !o.metadata_chapters_manual);
}

// Copies tags from the inputs: first the explicit maps, then the automatic copies. Since no copy
// overwrites a key that is already there, an explicit map wins over the automatic copy, and an
// earlier map over a later one.
void TCustomFFmpeg::MapMetadata(AVFormatContext* AOutCtx, int AFirstStream)
{
    const TOptionsContext& o = optctx;
    for (int i = 0; i < o.nb_meta_data_maps; ++i) {
        const TMetadataMap& out = o.meta_data_maps[i].m[0];
        const TMetadataMap& in = o.meta_data_maps[i].m[1];
        // A negative input index copies nothing.
        if (in.file_idx < 0)
            continue;
        if (in.file_idx >= nb_input_files())
            SetupFailed(TFailureKind::Refusal,
                        FormatText("Invalid %s index %d while processing metadata maps", "input file", in.file_idx));
        AVFormatContext* ictx = input_files[size_t(in.file_idx)].ctx;
        // Finds the dictionary that one side of a map names, for the output and the input alike. A
        // chapter on the output side exists only because MapChapters ran earlier. SetupFailed does
        // not return, so an unknown type needs no result.
        auto select = [&](AVFormatContext* ACtx, const TMetadataMap& AMap) -> AVDictionary** {
            switch (AMap.type_) {
            case 'g': return &ACtx->metadata;
            case 's':
                if (AMap.index < 0 || unsigned(AMap.index) >= ACtx->nb_streams)
                    SetupFailed(TFailureKind::Refusal,
                                FormatText("Invalid %s index %d while processing metadata maps", "stream", AMap.index));
                return &ACtx->streams[AMap.index]->metadata;
            case 'c':
                if (AMap.index < 0 || unsigned(AMap.index) >= ACtx->nb_chapters)
                    SetupFailed(TFailureKind::Refusal, FormatText("Invalid %s index %d while processing metadata maps",
                                                                  "chapter", AMap.index));
                return &ACtx->chapters[AMap.index]->metadata;
            case 'p':
                if (AMap.index < 0 || unsigned(AMap.index) >= ACtx->nb_programs)
                    SetupFailed(TFailureKind::Refusal, FormatText("Invalid %s index %d while processing metadata maps",
                                                                  "program", AMap.index));
                return &ACtx->programs[AMap.index]->metadata;
            }
            SetupFailed(TFailureKind::Refusal, FormatText("Invalid metadata type %c.", AMap.type_));
        };
        AVDictionary** dst = select(AOutCtx, out);
        AVDictionary** src = select(ictx, in);
        ff::av_dict_copy(dst, *src, AV_DICT_DONT_OVERWRITE);
    }
    if (!o.metadata_global_manual && nb_input_files() > 0) {
        ff::av_dict_copy(&AOutCtx->metadata, input_files[0].ctx->metadata, AV_DICT_DONT_OVERWRITE);
        // Setting a null value deletes the key. The input's duration tag would no longer fit an
        // output cut to a recording time.
        if (o.recording_time != INT64_MAX)
            ff::av_dict_set(&AOutCtx->metadata, "duration", nullptr, 0);
    }
    if (!o.metadata_streams_manual)
        for (int i = AFirstStream; i < nb_output_streams(); ++i) {
            TOutputStream& ost = output_streams[size_t(i)];
            if (ost.source_index >= 0)
                ff::av_dict_copy(&ost.st->metadata, input_streams[size_t(ost.source_index)].st->metadata,
                                 AV_DICT_DONT_OVERWRITE);
        }
}

// Applies the user's key=value entries to the output, one of its streams or a chapter. It has to
// run after the tags were copied from the inputs, because it overwrites what is there.
void TCustomFFmpeg::ApplyMetadataEntries(AVFormatContext* AOutCtx)
{
    const TOptionsContext& o = optctx;
    for (int i = 0; i < o.nb_metadata; ++i) {
        std::string entry = o.metadata[i].u.str ? o.metadata[i].u.str : "";
        const size_t eq = entry.find('=');
        if (eq == std::string::npos)
            SetupFailed(TFailureKind::Refusal, FormatText("No \"=\" character in metadata string %s.", entry.c_str()));
        // Only the first "=" separates, so "title=a=b" sets title to "a=b".
        const std::string key = entry.substr(0, eq), value = entry.substr(eq + 1);
        const char* sel = o.metadata[i].specifier ? o.metadata[i].specifier : "";
        char type = 'g';
        int32_t index = 0;
        // ParseMetadataSpecifier has already put its own text in LastErrMsg, so this throws
        // directly and does not replace it.
        if (ParseMetadataSpecifier(sel, type, index) < 0)
            throw TSetupFailure{};
        std::vector<AVDictionary**> targets;
        if (type == 'g') {
            targets.push_back(&AOutCtx->metadata);
        } else if (type == 's') {
            // "s:N" is a stream index; "s:a:0" and the like are stream
            // specifiers over the output's streams.
            const char* rest = sel[1] == ':' ? sel + 2 : "";
            char* end = nullptr;
            std::strtol(rest, &end, 0);
            // The rest is an index only when strtol reads all of it: "s:1" picks stream 1, while
            // "s:a:0" stops at the "a" and goes to the specifier test. A bare "s" has an empty
            // rest and goes there too.
            if (*rest && *end == 0) {
                if (index < 0 || unsigned(index) >= AOutCtx->nb_streams)
                    SetupFailed(TFailureKind::Refusal,
                                FormatText("Invalid stream index %d in metadata specifier.", index));
                targets.push_back(&AOutCtx->streams[index]->metadata);
            } else {
                for (unsigned j = 0; j < AOutCtx->nb_streams; ++j) {
                    int m = check_stream_specifier(AOutCtx, AOutCtx->streams[j], rest);
                    if (m < 0)
                        SetupFailed(TFailureKind::Refusal, FormatText("Invalid metadata specifier %s.", sel));
                    if (m > 0)
                        targets.push_back(&AOutCtx->streams[j]->metadata);
                }
            }
        } else if (type == 'c') {
            if (index < 0 || unsigned(index) >= AOutCtx->nb_chapters)
                SetupFailed(TFailureKind::Refusal,
                            FormatText("Invalid chapter index %d in metadata specifier.", index));
            targets.push_back(&AOutCtx->chapters[index]->metadata);
        } else {
            SetupFailed(TFailureKind::Refusal, FormatText("Invalid metadata specifier %s.", sel));
        }
        for (AVDictionary** d : targets)
            ff::av_dict_set(d, key.c_str(), value.empty() ? nullptr : value.c_str(), 0);
    }
}

// Opens the target or prepares it for OpenDeferredOutput. Returns true only when it made a new
// local file, which is what DropOutput may delete if the set-up fails afterwards.
bool TCustomFFmpeg::OpenOutputFile(TOutputFile& AFile, const std::string& AFileName, const std::string& AName,
                                   bool AExisted)
{
    // The file is opened last, so that a set-up failing on its options
    // leaves nothing behind. An existing file (or a device such as
    // /dev/null) is only checked here and opened as the conversion begins
    // to write (OpenDeferredOutput), so that nothing stands beside it while
    // the task waits.
    AVFormatContext* oc = AFile.ctx;
    if (oc->oformat->flags & AVFMT_NOFILE)
        return false;
    // A name bound to a stream object is written through that stream and does not reach the file
    // system.
    if (TStream* bound = BoundStream(AFileName)) {
        if (!(oc->pb = OpenStreamIO(bound, true)))
            SetupFailed(TFailureKind::Fault, ErrorCodeText(AFileName, AVERROR(ENOMEM)));
        return false;
    }
    const bool plain = IsPlainFileName(AName);
    const std::string path = plain ? FilePathOfName(AName) : AName;
    if (AExisted && plain) {
        // As the open will be let (effective ids and privileges).
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            SetupFailed(TFailureKind::Refusal, ErrorCodeText(AFileName, AVERROR(errno)));
        struct stat sb {};
        // A device is not replaced, so replaced_name stays empty and OpenDeferredOutput opens the
        // device itself.
        if (::stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode))
            return false;
        // A link goes on leading to the file that holds the output.
        char* real = ::realpath(path.c_str(), nullptr);
        AFile.replaced_name = real ? real : path;
        std::free(real);
        // The name is kept because OpenDeferredOutput may point oc->url at the temporary file.
        AFile.given_name = oc->url;
        return false;
    }
    StampWrite();
    const int r = ff::avio_open2(&oc->pb, AName.c_str(), AVIO_FLAG_WRITE, &FWriteCallback, &AFile.opts);
    ClearWrite();
    if (r < 0)
        SetupFailed(r == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal, ErrorCodeText(AFileName, r));
    // Only a plain file is entered in the list of created files; a protocol target leaves no local
    // file to remove.
    if (!plain)
        return false;
    AFile.created_file = true;
    AFile.created_name = path;
    FCreatedFiles.push_back(AFile.created_name);
    return true;
}

namespace {

// Whether a new file made in the folder of AFile can be renamed over it:
// a folder with the sticky bit (/tmp) lets only the owner of the file or of
// the folder do that.
bool FolderLetsReplace(const std::string& AFile, const struct stat& AFileStat)
{
    const size_t slash = AFile.rfind('/');
    // Gives "." for "out.mp4", "/" for "/out.mp4" and "/tmp" for "/tmp/out.mp4".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : AFile.substr(0, slash));
    struct stat sb {};
    // If the folder cannot be examined, the answer is yes, and the attempt to create the new file
    // decides.
    if (::stat(folder.c_str(), &sb) != 0 || !(sb.st_mode & S_ISVTX))
        return true;
    return AFileStat.st_uid == ::geteuid() || sb.st_uid == ::geteuid();
}

}  // namespace

// Opens an output whose file or device was already there at set-up, when the conversion starts to
// write. Returns 0, or a negative error code with the reason in AWhy, worded with the name the
// user gave and not the temporary one.
int TCustomFFmpeg::OpenDeferredOutput(TOutputFile& AFile, std::string& AWhy)
{
    AVFormatContext* oc = AFile.ctx;
    const std::string given = GivenOutputName(AFile);
    // A named pipe put in the file's place meanwhile is refused.
    const std::string why = tarnello::classes::WriteTargetRefusal(FilePathOfName(oc->url));
    if (!why.empty()) {
        AWhy = given + ": " + why;
        return AVERROR(EINVAL);
    }
    struct stat sb {};
    // A file deleted since the set-up does not stop the task: the output is still written under a
    // temporary name beside it.
    const bool gone = ::stat(AFile.replaced_name.c_str(), &sb) != 0;
    if (!AFile.replaced_name.empty() && (gone || (S_ISREG(sb.st_mode) && FolderLetsReplace(AFile.replaced_name, sb)))) {
        // The output goes to a new hidden file beside the existing one,
        // which takes its place only when the output is kept (the
        // clean-up), so a task that fails or is stopped leaves the file as
        // it was. The name keeps the extension, which muxers may read.
        const size_t slash = AFile.replaced_name.rfind('/');
        // "/a/clip.mp4" gives ".mp4". The dot must come at least two places after the slash, so
        // "/a/.hidden" gives no extension, and neither does a dot in a folder's name.
        const size_t dot = AFile.replaced_name.rfind('.');
        const std::string extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
                                          ? AFile.replaced_name.substr(dot)
                                          : std::string();
        std::string written;
        const int fd = tarnello::classes::CreateTempBeside(AFile.replaced_name, written, extension);
        // The file now exists and holds its name, so the descriptor can be closed; avio_open2
        // opens it again by that name.
        if (fd >= 0) {
            ::close(fd);
            // The muxer reads its file back by this name (an MP4 moving
            // its index to the front).
            char* url = ff::av_strdup(written.c_str());
            if (!url) {
                ::unlink(written.c_str());
                AWhy = ErrorCodeText(given, AVERROR(ENOMEM));
                return AVERROR(ENOMEM);
            }
            // The context owns url and frees it with the library's allocator, hence av_strdup
            // above. The old text is freed only once the copy exists.
            ff::av_free(oc->url);
            oc->url = url;
            AFile.created_file = true;
            AFile.created_name = written;
            FCreatedFiles.push_back(written);
        } else if (errno != EACCES && errno != EPERM && errno != EROFS) {
            // errno is saved first, as the calls that build the message may change it. Errors
            // other than a missing permission or a read-only file system, such as a full disk, end
            // the opening here.
            const int error = errno;
            AWhy = ErrorCodeText(given, AVERROR(error));
            return AVERROR(error);
        }
    }
    if (!AFile.created_file) {
        // The folder takes no new file, or will not let one take the
        // file's place: the file itself is written, as the user allows, and
        // a failure or a stop leaves it changed. So is a device.
        AFile.replaced_name.clear();
    }
    StampWrite();
    const int r = ff::avio_open2(&oc->pb, oc->url, AVIO_FLAG_WRITE, &FWriteCallback, &AFile.opts);
    ClearWrite();
    // The temporary file is removed again, and the existing one has not been touched. A file
    // written directly is not deleted.
    if (r < 0) {
        if (AFile.created_file)
            ::unlink(AFile.created_name.c_str());
        AWhy = ErrorCodeText(given, r);
        return r;
    }
    return 0;
}

// Gives a text that is equal for names leading to the same file, or an empty one for protocol
// targets and for anything existing that is not a regular file. A file that does not exist yet
// still gets an identity.
std::string TCustomFFmpeg::OutputIdentity(const std::string& AName)
{
    if (!IsPlainFileName(AName))
        return std::string();
    const std::string path = FilePathOfName(AName);
    struct stat sb {};
    if (::stat(path.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode))
        return std::string();
    return tarnello::classes::FileIdentity(path);
}

// Looks each name up once and answers from the memo afterwards, so later changes on disk are not
// seen through the same memo. The result refers into the memo and must not outlive it.
const std::string& TCustomFFmpeg::OutputIdentity(const std::string& AName, TIdentityMemo& AMemo)
{
    if (const auto known = AMemo.find(AName); known != AMemo.end())
        return known->second;
    return AMemo.emplace(AName, OutputIdentity(AName)).first->second;
}

// Returns the index of the first output that writes the file, or -1. Pass an identity that is not
// empty: every output without a regular file has the empty one and would match. The name the user
// gave is compared, as the context's url may be a temporary file.
int TCustomFFmpeg::OutputOfFile(const std::string& AIdentity, TIdentityMemo& AMemo) const
{
    for (int i = 0; i < nb_output_files(); ++i) {
        const TOutputFile& of = output_files[size_t(i)];
        if (of.ctx && OutputIdentity(GivenOutputName(of), AMemo) == AIdentity)
            return i;
    }
    return -1;
}

int TCustomFFmpeg::InputOfFile(const std::string& AIdentity, TIdentityMemo& AMemo) const
{
    for (int i = 0; i < nb_input_files(); ++i) {
        const AVFormatContext* ic = input_files[size_t(i)].ctx;
        if (ic && ic->url && OutputIdentity(ic->url, AMemo) == AIdentity)
            return i;
    }
    return -1;
}

// Lists the statistics files that the first-pass encoders among the given output streams will
// write. The range is cut to the streams that exist, so an end that is too large simply means all
// the rest.
std::vector<std::string> TCustomFFmpeg::PassLogsWritten(int AFirstStream, int AEndStream) const
{
    std::vector<std::string> names;
    for (int i = std::max(AFirstStream, 0); i < std::min(AEndStream, nb_output_streams()); ++i) {
        const TOutputStream& ost = output_streams[size_t(i)];
        if (!ost.enc_ctx || !(ost.enc_ctx->flags & AV_CODEC_FLAG_PASS1))
            continue;
        // As the encoder set-up names it.
        const AVDictionaryEntry* stats =
            ost.enc_ctx->codec_id == AV_CODEC_ID_H264 ? ff::av_dict_get(ost.opts, "stats", nullptr, 0) : nullptr;
        names.push_back(stats && stats->value ? stats->value : PassLogFileName(*this, ost));
    }
    return names;
}

// Adds one output file and returns its index, or -1 with the reason in LastErrMsg. Exceptions
// other than the set-up's own pass through after the clean-up. With AJoin and several inputs, the
// output is laid out from the first input, and join mode then rules out a second output.
int TCustomFFmpeg::opt_output_file(const std::string& AFileName, bool AJoin)
{
    TOptionsContext& o = optctx;
    if (FJoinMode || (AJoin && nb_input_files() > 1 && nb_output_files() > 0)) {
        SetLastErr(TFailureKind::Refusal, "Cannot join more than one output file.");
        return -1;
    }
    const bool firstOnly = AJoin && nb_input_files() > 1;
    const std::string name = FileNameToUTF8(AFileName);

    if ((o.format && std::strcmp(o.format, "ffm") == 0) ||
        (!o.format && name.size() > 4 && name.compare(name.size() - 4, 4, ".ffm") == 0)) {
        SetLastErr(TFailureKind::Refusal, "Feed outputs (ffm) are not supported");
        ResetOptionsContext(optctx, false);
        return -1;
    }
    bool existed = false;
    if (CheckOutputName(AFileName, name, existed) < 0) {
        ResetOptionsContext(optctx, false);
        return -1;
    }

    AVFormatContext* oc = nullptr;
    int r = ff::avformat_alloc_output_context2(&oc, nullptr, o.format, name.c_str());
    if (r < 0 || !oc) {
        SetLastErr(r == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal,
                   ErrorCodeText(AFileName, r < 0 ? r : AVERROR(EINVAL)));
        ResetOptionsContext(optctx, false);
        return -1;
    }
    oc->interrupt_callback = FWriteCallback;
    // The library's opener is remembered before the guard replaces it, because GuardedIoOpen
    // passes on to it. The comparison keeps the guard from being stored as its own target, which
    // would recurse without end.
    if (oc->io_open && oc->io_open != GuardedIoOpen) {
        gLibraryIoOpen = oc->io_open;
        oc->opaque = this;
        oc->io_open = GuardedIoOpen;
    }
    if (o.recording_time != INT64_MAX && o.recording_time > FOutputDuration)
        FOutputDuration = o.recording_time;

    const int firstStream = nb_output_streams();
    int fileIndex = -1;
    bool created = false;
    try {
        MapOutputStreams(oc, firstOnly);
        AddAttachments(oc);

        // The file entry is added only after the streams exist. If mapping or an attachment fails,
        // fileIndex is still -1 and DropOutput does not erase an earlier output's entry.
        output_files.emplace_back();
        fileIndex = nb_output_files() - 1;
        TOutputFile& of = output_files.back();
        of.ctx = oc;
        of.ost_index = firstStream;
        of.recording_time = o.recording_time;
        of.start_time = o.start_time;
        of.limit_filesize = o.limit_filesize;
        // Each file gets its own copy of the format options, as avio_open2 takes the entries it
        // uses out of the dictionary.
        ff::av_dict_copy(&of.opts, FOptions.format_opts, 0);

        // Formats that write numbered files need a pattern in the name: "img%03d.png" passes,
        // "img.png" is refused.
        if ((oc->oformat->flags & AVFMT_NEEDNUMBER) && !ff::av_filename_number_test(oc->url))
            SetupFailed(TFailureKind::Refusal, ErrorCodeText(oc->url, AVERROR(EINVAL)));

        // Seconds become microseconds, so 0.5 gives 500000; the same holds for max_delay.
        if (o.mux_preload != 0)
            ff::av_dict_set_int(&of.opts, "preload", int64_t(o.mux_preload * AV_TIME_BASE), 0);
        oc->max_delay = int(o.mux_max_delay * AV_TIME_BASE);
        if (Floop_output >= 0) {
            GetFFLogger()->Log(this, llWarning, "-loop_output is deprecated, use -loop");
            ff::av_dict_set_int(&of.opts, "loop", Floop_output, 0);
        }

        // The order matters: metadata maps can name output chapters, so those come first, and the
        // user's own entries come last so that they replace copied tags.
        MapChapters(fileIndex);
        MapMetadata(oc, firstStream);
        ApplyMetadataEntries(oc);
        if (const std::string why = StatisticsClash(firstStream); !why.empty())
            SetupFailed(TFailureKind::Refusal, why);
        // If the opening itself fails, created is still false, so DropOutput deletes nothing and a
        // file that was already there stays.
        created = OpenOutputFile(of, AFileName, name, existed);
    } catch (const TSetupFailure&) {
        DropOutput(firstStream, fileIndex, oc, created, name);
        return -1;
    } catch (...) {
        // The text and its kind are saved around the clean-up, so that whatever DropOutput does,
        // the caller finds those that belong to the exception.
        const std::string keep = LastErrMsg();
        const TFailureKind keepKind = LastErrKind();
        DropOutput(firstStream, fileIndex, oc, created, name);
        SetLastErr(keepKind, keep);
        throw;
    }

    if (AJoin && firstOnly)
        FJoinMode = true;  // the context stays for the inputs still to be joined
    else
        ResetOptionsContext(optctx, false);
    return fileIndex;
}
