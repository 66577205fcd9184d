#pragma once
// The packet writer of a conversion task: the one place where every output
// packet (encoded or copied) goes through its stream's bitstream filters and
// into the output container, and the stream copy that passes input packets
// through with rescaled, strictly increasing time stamps.
//
// Data comes from the encoders and from input packets of copied streams; it
// goes to the muxer. What can go wrong: a bitstream filter refuses a packet
// (logged, or fatal with -xerror), the muxer refuses a packet or a write
// times out (FFmpegException).
#include "engine/transcode/FFmpegRecords.h"

#include <mutex>

#include "engine/transcode/StageState.h"

class TCustomFFmpeg;

// The writer's own state (FFmpegWriter.cpp): the bytes written per kind and
// the -vstats file.

// A packet owned by a scope: freed however the scope is left.
class TPacketHolder {
public:
    explicit TPacketHolder(AVPacket* APacket) : P(APacket) {}
    ~TPacketHolder();
    TPacketHolder(const TPacketHolder&) = delete;
    TPacketHolder& operator=(const TPacketHolder&) = delete;
    AVPacket* P;
};

// Held while a packet is written or the writer's figures are read: encoder
// threads write beside the task's thread. The writer's functions take it
// themselves.
class TWriterLock {
public:
    explicit TWriterLock(TCustomFFmpeg& ASelf);
    ~TWriterLock();
    TWriterLock(const TWriterLock&) = delete;
    TWriterLock& operator=(const TWriterLock&) = delete;

private:
    std::mutex& Lock;
};

// Takes the packet's reference (the caller's packet is left blank).
void write_output_packet(TCustomFFmpeg& Self, TOutputStream& AOst, AVPacket* APkt);
// The end of the stream for its bitstream filters: what they still hold
// is written (once per stream, after its encoder was drained).
void drain_bitstream_filters(TCustomFFmpeg& Self, TOutputStream& AOst);
// At a stop, a file's sound and pictures that stand less than this apart
// count as running together (files interleave them more closely than
// this): sound this much short of the pictures is made up with silence,
// and sound up to this much past the last picture read goes with the
// pictures a stop left out.
constexpr int64_t kStopSoundAllowance = AV_TIME_BASE / 2;

// The sound of a file with pictures waits until the pictures written reach
// its time (a few seconds at most, or as long as the encoders hold the
// pictures under it). Before the trailer the rest is written. After a stop
// (AStopped) that left pictures out, the sound under them and past them is
// left out too, down to the pictures' end, so that sound and pictures end
// together; sound where the source has no pictures is written whole. A
// stop before the first picture was written leaves the sound out, and the
// answer is false: the file has no pictures to play and is not kept.
bool write_waiting_sound(TCustomFFmpeg& Self, int AFileIndex, bool AStopped);
// A picture handed to the stream's encoder (microseconds on the output's
// time line): the writer learns from them where the file has pictures.
void note_picture_given(TCustomFFmpeg& Self, const TOutputStream& AOst, int64_t AStart, int64_t AEnd);
// A stop left out the latest pictures handed to an encoder of the file.
void note_pictures_left_out(TCustomFFmpeg& Self, int AFileIndex);
// The end of the pictures written to the file, in microseconds on the
// output's time line (AV_NOPTS_VALUE: none yet, or a file without pictures).
int64_t written_picture_end(TCustomFFmpeg& Self, int AFileIndex);
void copy_packet_out(TCustomFFmpeg& Self, TInputStream& AIst, TOutputStream& AOst, const AVPacket* APkt);
// One packet from the stream's encoder (time stamps in the stream's time
// base): counted, logged for two-pass and -vstats, and written.
void write_encoded_packet(TCustomFFmpeg& Self, TOutputStream& AOst, AVPacket* APkt);
// Makes the packet's decoding time (stream time base) strictly greater than
// the stream's last one and its presentation time not below it; records it.
void KeepDtsRising(TOutputStream& AOst, AVPacket* APkt);
// Appends one line per encoded video packet to the -vstats file (made on
// first use): frame number, quantiser, PSNR (-psnr), sizes, time, bit rates
// and picture type. APkt's time stamps are still in the encoder's time base.
void write_video_stats(TCustomFFmpeg& Self, TOutputStream& AOst, const AVPacket* APkt);
// The name a -vstats file the engine names itself takes when AName is
// taken: "vstats_hhnnss_3.log" for "vstats_hhnnss.log" and 3 (ANumber >= 2).
std::string NumberedVideoStatsName(const std::string& AName, int ANumber);
// The encoder's quality, picture type and plane errors of its last coded
// picture, as far as the stream's packets told them so far.
struct TCodedStats {
    int32_t Quality = -1;  // lambda units; -1 when none
    int32_t PictType = 0;
    int32_t ErrorCount = 0;
    int64_t Error[4] = {};
};
TCodedStats coded_stats(TCustomFFmpeg& Self, const TOutputStream& AOst);
// The 52 counters of -qphist.
int32_t* qp_histogram(TCustomFFmpeg& Self);
// Counts the bytes of an encoder's global header (set-up).
void count_header_bytes(TCustomFFmpeg& Self, int64_t ABytes);
// The size of the first output file so far.
int64_t output_size(TCustomFFmpeg& Self);
// What was written so far, for the report.
struct TWrittenSizes {
    int64_t Video = 0, Audio = 0, Headers = 0;
};
TWrittenSizes written_sizes(TCustomFFmpeg& Self);
// Closes the -vstats file (the task's clean-up).
void close_video_stats(TCustomFFmpeg& Self);
