#include "engine/transcode/FFmpegWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/FFLog.h"
#include "engine/common/OptionTable.h"
#include "engine/common/FFTexts.h"
#include "engine/common/StreamSpecifiers.h"
#include "engine/transcode/FFmpeg.h"
#include "platform/classes/FileIO.h"

namespace {

constexpr AVRational kMicrosecondBase{1, AV_TIME_BASE};
// How far the sound of a file with pictures may wait for them: more than
// any encoder's delay, and a file whose pictures stop early (a single
// picture) keeps only this much sound in memory.
constexpr int64_t kSoundWaitMax = 10 * int64_t(AV_TIME_BASE);

// The sound of one output file that has pictures. Each sound packet waits
// here until the pictures written reach its time, so what a stop leaves
// out of the pictures (the pictures a slow encoder still held) can be left
// out of the sound too: the stopped file's sound ends with its pictures.
// Only the sound under pictures the stop left out goes: the pictures handed
// to the encoders tell where the file has pictures at all (a source's
// pictures may end or pause while its sound goes on).
struct TSoundHold {
    bool Looked = false;    // the file's streams were looked at
    bool Pictures = false;  // it has a picture stream (not a cover picture)
    // Microseconds on the output's time line.
    int64_t PictureEnd = AV_NOPTS_VALUE;  // the end of the pictures written
    int64_t GivenRunStart = AV_NOPTS_VALUE;  // where the latest unbroken run of pictures handed to the encoders began
    int64_t GivenEnd = AV_NOPTS_VALUE;       // the end of the latest picture handed to them
    int64_t SoundEnd = AV_NOPTS_VALUE;       // the end of the newest sound given to the writer
    bool LeftOut = false;                    // a stop left out pictures (the latest handed over)
    std::deque<AVPacket*> Packets;           // the stream index set, in the order given
};

// Whether the pictures handed to the encoders run without a break from the
// end of the pictures written to the end of the sound: the sound past the
// pictures written then lies under pictures still on their way (or left
// out by a stop). Sound past a break, or past the last picture by more
// than the allowance, lies where the source has no pictures.
bool PicturesRunToSound(const TSoundHold& AHold)
{
    return AHold.PictureEnd != AV_NOPTS_VALUE && AHold.GivenEnd != AV_NOPTS_VALUE &&
           AHold.GivenRunStart <= AHold.PictureEnd + kStopSoundAllowance &&
           (AHold.SoundEnd == AV_NOPTS_VALUE || AHold.SoundEnd <= AHold.GivenEnd + kStopSoundAllowance);
}

}  // namespace

struct TWriterState {
    // Encoder threads write beside the task's thread (TWriterLock).
    std::mutex Lock;
    int64_t video_size = 0, audio_size = 0, extra_size = 0;
    FILE* vstats_file = nullptr;
    int32_t qp_histogram[52] = {};  // -qphist: reports per rounded quantiser (report thread only)
    std::vector<TSoundHold> Sound;  // per output file
};

TWriterState* TStageStateOps<TWriterState>::New()
{
    return new TWriterState;
}

void TStageStateOps<TWriterState>::Free(TWriterState* AState)
{
    if (AState && AState->vstats_file)
        std::fclose(AState->vstats_file);
    if (AState)
        for (TSoundHold& h : AState->Sound)
            for (AVPacket*& p : h.Packets)
                ff::av_packet_free(&p);
    delete AState;
}

namespace {

void MuxNow(TCustomFFmpeg& Self, TOutputFile& AFile, AVPacket* APkt)
{
    const int stream = APkt->stream_index;
    Self.StampWrite();
    int r = ff::av_interleaved_write_frame(AFile.ctx, APkt);
    Self.ClearWrite();
    // A muxer that refuses the packet, or a file the system cannot write
    // (disk full, size limit), is no fault of the program.
    if (r < 0) {
        if (const std::string why = Self.TakeMuxerOpenRefusal(r); !why.empty())
            Self.Fatal(TFailureKind::Refusal, why);
        Self.Fatal(r == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal,
                   ErrorCodeText("av_interleaved_write_frame()", r));
    }
    ++AFile.packets_written;
    if (stream >= 0) {
        if (AFile.stream_packets.size() <= size_t(stream))
            AFile.stream_packets.resize(size_t(stream) + 1, 0);
        ++AFile.stream_packets[size_t(stream)];
    }
}

// The packet's time in microseconds (its decoding time when it has no
// presentation time), or AV_NOPTS_VALUE.
int64_t PacketTime(const TOutputFile& AFile, const AVPacket* APkt)
{
    const int64_t t = APkt->pts != AV_NOPTS_VALUE ? APkt->pts : APkt->dts;
    return t == AV_NOPTS_VALUE ? t : ff::av_rescale_q(t, AFile.ctx->streams[APkt->stream_index]->time_base, kMicrosecondBase);
}

bool IsPictureStream(const AVStream* AStream)
{
    return AStream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(AStream);
}

TSoundHold& SoundHoldOf(TCustomFFmpeg& Self, int AFileIndex)
{
    std::vector<TSoundHold>& all = Self.Writer().Sound;
    if (all.size() <= size_t(AFileIndex))
        all.resize(size_t(AFileIndex) + 1);
    TSoundHold& h = all[size_t(AFileIndex)];
    if (!h.Looked) {
        h.Looked = true;
        const AVFormatContext* ctx = Self.output_files[size_t(AFileIndex)].ctx;
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            h.Pictures = h.Pictures || IsPictureStream(ctx->streams[i]);
    }
    return h;
}

// Writes the waiting sound that the pictures have reached, and what waits
// longer than kSoundWaitMax behind the newest sound, unless pictures on
// their way to the file run under it: a stop may still leave those out,
// and their sound with them (an encoder that lags further holds the
// pictures themselves, which weigh far more).
void WriteReachedSound(TCustomFFmpeg& Self, TOutputFile& AFile, TSoundHold& AHold)
{
    while (!AHold.Packets.empty()) {
        const int64_t t = PacketTime(AFile, AHold.Packets.front());
        const int64_t newest = PacketTime(AFile, AHold.Packets.back());
        const bool reached = t == AV_NOPTS_VALUE || (AHold.PictureEnd != AV_NOPTS_VALUE && t < AHold.PictureEnd) ||
                             (newest != AV_NOPTS_VALUE && newest - t > kSoundWaitMax && !PicturesRunToSound(AHold));
        if (!reached)
            return;
        TPacketHolder p(AHold.Packets.front());
        AHold.Packets.pop_front();
        MuxNow(Self, AFile, p.P);
    }
}

void mux(TCustomFFmpeg& Self, TOutputStream& AOst, AVPacket* APkt)
{
    TOutputFile& of = Self.output_files[size_t(AOst.file_index)];
    APkt->stream_index = AOst.index;
    TSoundHold& hold = SoundHoldOf(Self, AOst.file_index);
    if (!hold.Pictures) {
        MuxNow(Self, of, APkt);
        return;
    }
    const AVStream* st = of.ctx->streams[AOst.index];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        if (const int64_t t = PacketTime(of, APkt); t != AV_NOPTS_VALUE) {
            const int64_t end = t + ff::av_rescale_q(std::max<int64_t>(APkt->duration, 0), st->time_base, kMicrosecondBase);
            hold.SoundEnd = hold.SoundEnd == AV_NOPTS_VALUE ? end : std::max(hold.SoundEnd, end);
        }
        AVPacket* waiting = ff::av_packet_alloc();
        if (!waiting)
            Self.Fatal(TFailureKind::Fault, "Out of memory while writing a packet");
        ff::av_packet_move_ref(waiting, APkt);
        hold.Packets.push_back(waiting);
        WriteReachedSound(Self, of, hold);
        return;
    }
    const int64_t t = PacketTime(of, APkt);
    if (IsPictureStream(st) && t != AV_NOPTS_VALUE) {
        // An encoder's packet lasts one tick of its time base unless it says.
        int64_t duration = APkt->duration;
        if (duration <= 0 && AOst.enc_ctx && !AOst.stream_copy)
            duration = ff::av_rescale_q(1, AOst.enc_ctx->time_base, st->time_base);
        const int64_t end = t + ff::av_rescale_q(std::max<int64_t>(duration, 0), st->time_base, kMicrosecondBase);
        if (hold.PictureEnd == AV_NOPTS_VALUE || end > hold.PictureEnd)
            hold.PictureEnd = end;
    }
    MuxNow(Self, of, APkt);
    WriteReachedSound(Self, of, hold);
}

// A filter that refuses a packet: fatal with -xerror (a refusal of the
// user's -bsf, unless memory failed), otherwise logged and the packet goes
// on unfiltered.
void ReportRefusal(TCustomFFmpeg& Self, const TOutputStream& AOst, const AVBSFContext* ABsf, int AError)
{
    std::string msg = ErrorCodeText(std::string(ABsf->filter->name) + " failed for stream " +
                                        std::to_string(AOst.index) + ", codec " + (AOst.enc ? AOst.enc->name : "copy"),
                                    AError);
    if (Self.Fexit_on_error)
        Self.Fatal(AError == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal, msg);
    GetFFLogger()->Log(&Self, llError, msg);
}

AVPacket* NewPacket(TCustomFFmpeg& Self)
{
    AVPacket* p = ff::av_packet_alloc();
    if (!p)
        Self.Fatal(TFailureKind::Fault, "Out of memory while filtering a packet");
    return p;
}

// Runs APkt through the chain from ALevel on and writes what comes out.
// Every packet reaches the file: a level that refuses it passes it on as it
// was, and a level that fails after taking it passes on the copy kept of it.
void FilterAndWrite(TCustomFFmpeg& Self, TOutputStream& AOst, TOutputStream& AOwner, int ALevel, AVPacket* APkt)
{
    if (ALevel >= AOwner.nb_bitstream_filters) {
        mux(Self, AOst, APkt);
        return;
    }
    AVBSFContext* bsf = AOwner.bitstream_filters[ALevel];
    if (ALevel < 64 && (AOwner.bitstream_refused >> ALevel & 1)) {
        // A filter refused at set-up is told once per stream, not per packet.
        if (!(AOwner.bitstream_refusal_told >> ALevel & 1) || Self.Fexit_on_error) {
            AOwner.bitstream_refusal_told |= uint64_t(1) << ALevel;
            ReportRefusal(Self, AOst, bsf, AOwner.bitstream_refusal);
        }
        FilterAndWrite(Self, AOst, AOwner, ALevel + 1, APkt);
        return;
    }
    TPacketHolder kept(NewPacket(Self));
    int r = ff::av_packet_ref(kept.P, APkt);
    if (r < 0)
        Self.Fatal(TFailureKind::Fault, ErrorCodeText("Out of memory while filtering a packet", r));
    r = ff::av_bsf_send_packet(bsf, APkt);
    if (r < 0) {
        ReportRefusal(Self, AOst, bsf, r);
        FilterAndWrite(Self, AOst, AOwner, ALevel + 1, kept.P);
        return;
    }
    TPacketHolder out(NewPacket(Self));
    bool produced = false;
    for (;;) {
        r = ff::av_bsf_receive_packet(bsf, out.P);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        if (r < 0) {
            ReportRefusal(Self, AOst, bsf, r);
            if (!produced)
                FilterAndWrite(Self, AOst, AOwner, ALevel + 1, kept.P);
            return;
        }
        produced = true;
        FilterAndWrite(Self, AOst, AOwner, ALevel + 1, out.P);
        ff::av_packet_unref(out.P);
    }
}

void WritePacket(TCustomFFmpeg& Self, TOutputStream& AOst, AVPacket* APkt)
{
    if (!AOst.nb_bitstream_filters || !AOst.bitstream_filters[0]->filter) {
        mux(Self, AOst, APkt);
        return;
    }
    // The chain of the first group serves the joined parts too.
    TOutputStream& owner =
        AOst.join_copy ? Self.output_streams[size_t(AOst.index + Self.output_files[0].ost_index)] : AOst;
    FilterAndWrite(Self, AOst, owner, 0, APkt);
}

// Hands what each filter of the chain still holds on through the filters
// after it: every filter in turn is told the stream ended and drained.
void DrainFilters(TCustomFFmpeg& Self, TOutputStream& AOst)
{
    TPacketHolder out(NewPacket(Self));
    for (int level = 0; level < AOst.nb_bitstream_filters; ++level) {
        if (level < 64 && (AOst.bitstream_refused >> level & 1))
            continue;
        AVBSFContext* bsf = AOst.bitstream_filters[level];
        int r = ff::av_bsf_send_packet(bsf, nullptr);
        if (r < 0) {
            ReportRefusal(Self, AOst, bsf, r);
            continue;
        }
        while ((r = ff::av_bsf_receive_packet(bsf, out.P)) >= 0) {
            FilterAndWrite(Self, AOst, AOst, level + 1, out.P);
            ff::av_packet_unref(out.P);
        }
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
            ReportRefusal(Self, AOst, bsf, r);
    }
}

// Keeps what the encoder put in the packet's quality side data: quality
// (32-bit), picture type, error count, two spare bytes, then one 64-bit error
// per plane.
void RecordCodedStats(TOutputStream& AOst, const AVPacket* APkt)
{
    for (int i = 0; i < APkt->side_data_elems; ++i) {
        const AVPacketSideData& sd = APkt->side_data[i];
        if (sd.type != AV_PKT_DATA_QUALITY_STATS || sd.size < 5)
            continue;
        std::memcpy(&AOst.coded_quality, sd.data, 4);
        AOst.coded_pict_type = sd.data[4];
        const int room = sd.size >= 8 ? int(std::min<size_t>((sd.size - 8) / 8, 4)) : 0;
        AOst.coded_error_count = sd.size >= 6 ? std::min<int>(sd.data[5], room) : 0;
        for (int j = 0; j < AOst.coded_error_count; ++j)
            std::memcpy(&AOst.coded_error[j], sd.data + 8 + 8 * j, 8);
        return;
    }
}

}  // namespace

TCodedStats coded_stats(TCustomFFmpeg& Self, const TOutputStream& AOst)
{
    TWriterLock lock(Self);
    TCodedStats r;
    r.Quality = AOst.coded_quality;
    r.PictType = AOst.coded_pict_type;
    r.ErrorCount = AOst.coded_error_count;
    for (int j = 0; j < 4; ++j)
        r.Error[j] = AOst.coded_error[j];
    return r;
}

int32_t* qp_histogram(TCustomFFmpeg& Self)
{
    return Self.Writer().qp_histogram;
}

TWriterLock::TWriterLock(TCustomFFmpeg& ASelf) : Lock(ASelf.Writer().Lock)
{
    Lock.lock();
}

TWriterLock::~TWriterLock()
{
    Lock.unlock();
}

void write_output_packet(TCustomFFmpeg& Self, TOutputStream& AOst, AVPacket* APkt)
{
    TWriterLock lock(Self);
    WritePacket(Self, AOst, APkt);
}

void note_picture_given(TCustomFFmpeg& Self, const TOutputStream& AOst, int64_t AStart, int64_t AEnd)
{
    TWriterLock lock(Self);
    TSoundHold& hold = SoundHoldOf(Self, AOst.file_index);
    if (!hold.Pictures || !IsPictureStream(AOst.st))
        return;
    if (hold.GivenEnd == AV_NOPTS_VALUE || AStart > hold.GivenEnd + kStopSoundAllowance)
        hold.GivenRunStart = AStart;
    hold.GivenEnd = hold.GivenEnd == AV_NOPTS_VALUE ? AEnd : std::max(hold.GivenEnd, AEnd);
}

void note_pictures_left_out(TCustomFFmpeg& Self, int AFileIndex)
{
    TWriterLock lock(Self);
    SoundHoldOf(Self, AFileIndex).LeftOut = true;
    Self.NoteStopCut();
}

bool write_waiting_sound(TCustomFFmpeg& Self, int AFileIndex, bool AStopped)
{
    TWriterLock lock(Self);
    std::vector<TSoundHold>& all = Self.Writer().Sound;
    if (size_t(AFileIndex) >= all.size())
        return true;
    TSoundHold& hold = all[size_t(AFileIndex)];
    TOutputFile& of = Self.output_files[size_t(AFileIndex)];
    if (AStopped && hold.Pictures && hold.PictureEnd == AV_NOPTS_VALUE) {
        // Stopped before its first picture: a file that declares pictures
        // and holds none does not play, even with sound written before the
        // stop (pictures that start late). The sound still held goes too.
        for (AVPacket*& p : hold.Packets)
            ff::av_packet_free(&p);
        hold.Packets.clear();
        Self.NoteStopCut();
        return false;
    }
    // Pictures left out up to the end of the sound: the sound past the
    // pictures written goes with them, so that the streams end together.
    // Sound that goes on where the source has no pictures stays whole.
    const bool cut = AStopped && hold.LeftOut && PicturesRunToSound(hold);
    while (!hold.Packets.empty()) {
        TPacketHolder p(hold.Packets.front());
        hold.Packets.pop_front();
        const int64_t t = PacketTime(of, p.P);
        if (cut && t != AV_NOPTS_VALUE && t >= hold.PictureEnd) {
            Self.NoteStopCut();
            continue;
        }
        MuxNow(Self, of, p.P);
    }
    return true;
}

int64_t written_picture_end(TCustomFFmpeg& Self, int AFileIndex)
{
    TWriterLock lock(Self);
    const std::vector<TSoundHold>& all = Self.Writer().Sound;
    return size_t(AFileIndex) < all.size() ? all[size_t(AFileIndex)].PictureEnd : AV_NOPTS_VALUE;
}

void drain_bitstream_filters(TCustomFFmpeg& Self, TOutputStream& AOst)
{
    if (!AOst.nb_bitstream_filters || AOst.join_copy || !AOst.bitstream_filters[0]->filter)
        return;
    TWriterLock lock(Self);
    DrainFilters(Self, AOst);
}

TPacketHolder::~TPacketHolder()
{
    ff::av_packet_free(&P);
}

void KeepDtsRising(TOutputStream& AOst, AVPacket* APkt)
{
    if (AOst.last_dts != AV_NOPTS_VALUE && AOst.last_dts >= APkt->dts)
        APkt->dts = AOst.last_dts + 1;
    if (APkt->pts != AV_NOPTS_VALUE && APkt->pts < APkt->dts)
        APkt->pts = APkt->dts;
    AOst.last_dts = APkt->dts;
}

void copy_packet_out(TCustomFFmpeg& Self, TInputStream& AIst, TOutputStream& AOst, const AVPacket* APkt)
{
    if (!AOst.frame_number && !(APkt->flags & AV_PKT_FLAG_KEY) && !AOst.copy_initial_nonkeyframes)
        return;
    TWriterLock lock(Self);
    const AVMediaType type = AOst.st->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO)
        Self.Writer().audio_size += APkt->size;
    else if (type == AVMEDIA_TYPE_VIDEO) {
        Self.Writer().video_size += APkt->size;
        ++AOst.sync_opts;
    }
    const TOutputFile& of = Self.output_files[size_t(AOst.file_index)];
    const AVRational otb = AOst.st->time_base;
    const int64_t start = ff::av_rescale_q(of.start_time, AVRational{1, AV_TIME_BASE}, otb);
    TPacketHolder copy(ff::av_packet_clone(APkt));
    AVPacket* pkt = copy.P;
    if (!pkt)
        Self.Fatal(TFailureKind::Fault, "Out of memory while copying a packet");
    pkt->pts = APkt->pts != AV_NOPTS_VALUE ? ff::av_rescale_q(APkt->pts, AIst.st->time_base, otb) - start
                                           : AV_NOPTS_VALUE;
    pkt->dts = APkt->dts != AV_NOPTS_VALUE ? ff::av_rescale_q(APkt->dts, AIst.st->time_base, otb)
                                           : ff::av_rescale_q(AIst.pts, AVRational{1, AV_TIME_BASE}, otb);
    pkt->dts -= start;
    pkt->duration = ff::av_rescale_q(APkt->duration, AIst.st->time_base, otb);
    // Muxers want strictly increasing decoding times.
    KeepDtsRising(AOst, pkt);
    WritePacket(Self, AOst, pkt);
    ++AOst.frame_number;
}

void write_encoded_packet(TCustomFFmpeg& Self, TOutputStream& AOst, AVPacket* APkt)
{
    TWriterLock lock(Self);
    RecordCodedStats(AOst, APkt);
    const AVCodecContext* enc = AOst.enc_ctx;
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
        Self.Writer().video_size += APkt->size;
        if (AOst.logfile && enc->stats_out)
            std::fputs(enc->stats_out, AOst.logfile);
        if (Self.Fvstats_filename && APkt->size > 0)
            write_video_stats(Self, AOst, APkt);
    } else {
        Self.Writer().audio_size += APkt->size;
    }
    WritePacket(Self, AOst, APkt);
}

void write_video_stats(TCustomFFmpeg& Self, TOutputStream& O, const AVPacket* APkt)
{
    if (!Self.Writer().vstats_file) {
        // A named pipe is refused, not waited on: nothing would end the wait.
        // A name the engine made (by the time of day) can be one an earlier
        // task, pass or run wrote in the same second: the file is made anew,
        // under the next free number, and nothing is overwritten.
        std::string why;
        const std::string first = Self.Fvstats_filename;
        std::string name = first;
        int fd = -1;
        for (int n = 2;; ++n) {
            fd = tarnello::classes::OpenWriteTarget(
                name, O_WRONLY | O_CREAT | (Self.Fvstats_own ? O_EXCL : O_TRUNC) | O_CLOEXEC, 0666, why);
            struct stat st {};
            if (fd >= 0 || !Self.Fvstats_own || ::lstat(name.c_str(), &st) != 0 || n > 100000)
                break;
            name = NumberedVideoStatsName(first, n);
        }
        if (name != first) {
            char* own = OptStrDup(name.c_str());
            std::free(Self.Fvstats_filename);
            Self.Fvstats_filename = own;
        }
        if (fd >= 0 && !(Self.Writer().vstats_file = ::fdopen(fd, "w"))) {
            why = tarnello::classes::SystemErrorText(errno);
            ::close(fd);
        }
        if (!Self.Writer().vstats_file)
            Self.Fatal(TFailureKind::Refusal, std::string("fopen fail: ") + Self.Fvstats_filename + ": " + why);
    }
    const AVCodecContext* enc = O.enc_ctx;
    if (enc->codec_type != AVMEDIA_TYPE_VIDEO)
        return;
    const int quality = O.coded_quality < 0 ? 0 : O.coded_quality;
    const int pictType = O.coded_pict_type;
    const bool haveError = O.coded_error_count > 0;
    const int64_t error0 = O.coded_error[0];
    FILE* f = Self.Writer().vstats_file;
    std::fprintf(f, "frame= %5d q= %2.1f ", enc->frame_number, quality / double(FF_QP2LAMBDA));
    if (enc->flags & AV_CODEC_FLAG_PSNR)
        std::fprintf(f, "PSNR= %6.2f ",
                     haveError ? -10.0 * std::log10(double(error0) /
                                                     (double(enc->width) * enc->height * 255.0 * 255.0))
                               : 0.0);
    std::fprintf(f, "f_size= %6d ", APkt->size);
    const double ti1 = std::max(0.01, double(O.sync_opts) * av_q2d(enc->time_base));
    const double bitrate = APkt->size * 8 / av_q2d(enc->time_base) / 1000.0;
    const double avgBitrate = double(Self.Writer().video_size) * 8 / ti1 / 1000.0;
    std::fprintf(f, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
                 double(Self.Writer().video_size) / 1024, ti1, bitrate, avgBitrate);
    std::fprintf(f, "type= %c\n", ff::av_get_picture_type_char(AVPictureType(pictType)));
}

std::string NumberedVideoStatsName(const std::string& AName, int ANumber)
{
    std::string base = AName;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".log") == 0)
        base.resize(base.size() - 4);
    return base + "_" + std::to_string(ANumber) + ".log";
}

void count_header_bytes(TCustomFFmpeg& Self, int64_t ABytes)
{
    Self.Writer().extra_size += ABytes;
}

int64_t output_size(TCustomFFmpeg& Self)
{
    TWriterLock lock(Self);
    AVIOContext* pb = Self.output_files.empty() ? nullptr : Self.output_files[0].ctx->pb;
    if (!pb)
        return 0;
    int64_t total = ff::avio_size(pb);
    if (total < 0)
        total = ff::avio_tell(pb);
    return total < 0 ? 0 : total;
}

TWrittenSizes written_sizes(TCustomFFmpeg& Self)
{
    TWriterLock lock(Self);
    const TWriterState& w = Self.Writer();
    return TWrittenSizes{w.video_size, w.audio_size, w.extra_size};
}

void close_video_stats(TCustomFFmpeg& Self)
{
    TWriterState& w = Self.Writer();
    if (w.vstats_file)
        std::fclose(w.vstats_file);
    w.vstats_file = nullptr;
}
