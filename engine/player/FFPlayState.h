#pragma once
// The state of one file open in a player, shared by the player's threads,
// and the routines each thread runs. Internal to engine/player.
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/common/TimeStampLeaps.h"
#include "engine/filters/FilterChain.h"
#include "engine/player/FFPlay.h"
#include "engine/player/PacketQueue.h"
#include "engine/player/PlayerTiming.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

struct AVFormatContext;
struct AVStream;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct RDFTContext;

inline constexpr int kAudioBufSize = 768000;
inline constexpr int kMaxQueueSize = 15 * 1024 * 1024;
inline constexpr int kSampleArraySize = 131072;  // samples kept for waves and spectrum

struct TPictureSlot {
    AVFrame* Frame = nullptr;  // the picture, YUV 4:2:0 (a reference of the filter's)
    double pts = 0, duration = 0;
    int64_t pos = -1;
    bool skip = false;
    int serial = 0;  // of the seek it was decoded after
    bool standing = false;  // a late picture shown at the sound's place
};

struct TSubPicture {
    double pts = 0;
    AVSubtitle sub{};
};

struct TVideoState {
    explicit TVideoState(TCustomPlayer* AOwner);
    ~TVideoState();
    TVideoState(const TVideoState&) = delete;
    TVideoState& operator=(const TVideoState&) = delete;

    TCustomPlayer* Owner;
    TPlaybackKeep* keep;  // the owner's: its play thread's calls of the output
    TPathFileName filename;
    std::string last_error;  // the read thread's last logged error
    bool sound_device_failed = false;  // the sound device would not open
    std::atomic<int> abort_request{0}, paused{0}, seek_req{0}, flush_req{0}, step{0}, open_paused{0},
        seek_paused{0}, Opened{0}, ReachEOF{0}, EventEOF{0}, Reading{0};
    // Seeks are numbered: seek_serial is the latest asked for, flush_serial
    // the latest carried out (its flush markers carry it). Pictures decoded
    // before flush_serial are never shown; a seek has arrived when a picture
    // of seek_serial is queued.
    std::atomic<int> seek_serial{0}, flush_serial{0};
    // Where the last time seek asked to land, in seconds of the input (NaN
    // for none or a byte seek). The seek itself goes to the key frame before
    // it; the pictures and sound decoded between that key frame and this
    // place are left out, so the first picture shown is the one asked for.
    std::atomic<double> seek_landing{NAN};
    // The place the latest seek asked for, in microseconds from the start of
    // the file: the place told until a picture (or, without moving pictures,
    // the sound) of that seek is played. Unknown (AV_NOPTS_VALUE) for a byte
    // seek and for one that plays on from its key frame.
    std::atomic<int64_t> seek_place{AV_NOPTS_VALUE};
    // The place of the seek carried out last (flush_serial; the read
    // thread's), and the latest seek whose picture has arrived (under
    // seek_lock): a later seek that fails gives the turn back to that one.
    int64_t flush_place = AV_NOPTS_VALUE;
    int arrived_serial = 0;
    // The seek (flush_serial) that landed past the last picture, in a file
    // whose sound runs on (the video thread's mark; -1 none): from its
    // landing on, the sound tells the place, the last picture stays on
    // screen and its clock, run on from the end of the pictures, tells
    // nothing.
    std::atomic<int> tail_serial{-1};
    // The seek (flush_serial) whose pictures have all been shown, the
    // decoder having given its last (the end of the pictures), or all it
    // can give before the sound queued is played: the sound tells the place
    // from there, as past the last picture, until a later picture is shown
    // (the play thread's mark; -1 none).
    std::atomic<int> pictures_ended_serial{-1};
    // The seek of the pictures video_drained speaks of.
    std::atomic<int> drained_serial{-1};
    // The seek (flush_serial) whose video decoder waits for a packet that
    // cannot come before the sound queued is played (the read thread is
    // held by full queues): it has given all it can for now (the video
    // thread's mark, until its next packet; -1 none).
    std::atomic<int> stalled_serial{-1};
    // Guards a new seek's number and pause hold against the video thread
    // ending a paused seek: without it a picture of the previous seek could
    // clear the new seek's hold, and a paused player would never decode the
    // picture of the new place.
    std::mutex seek_lock;
    // A new seek to APos (ARel, AFlags as in seek_rel and seek_flags),
    // asked for from any thread: the player is seeking, the seek takes the
    // next number and decodes its first picture although paused. The last
    // place asked for wins: a seek the read thread has not taken yet is
    // replaced by this one, one it is carrying out is followed by this one.
    // AFromKeyFrame: the seek plays on from the key frame before the place
    // (a stream switch's re-seek: the clock may stand past what was read).
    void BeginSeek(int64_t APos, int64_t ARel, int AFlags, bool AFromKeyFrame = false);
    // The read thread takes the seek asked for last (its place, offset,
    // flags, number and the rest of the request): a seek asked for from now
    // on is another request.
    struct TSeekRequest {
        int64_t Pos, Rel;
        int Flags, Serial;
        bool FromKeyFrame;
        int64_t Place;  // seek_place
    };
    TSeekRequest TakeSeek();
    // The seek numbered ASerial moved nothing (a failed seek, or the input
    // no longer read): unless a later seek has begun, the pictures on their
    // way stay valid and the seek carried out before it is the latest again
    // (the player's seek is over once that one has arrived; paused, it
    // still decodes its picture).
    void SeekNotDone(int ASerial);
    // The read thread has carried out the seek numbered ASerial and no
    // picture will tell its arrival (no moving video): unless a later seek
    // has begun, the player's seek is over.
    void SeekDoneWithoutPicture(int ASerial);
    // The paused seek numbered ASerial has its picture (or ended without one):
    // the hold ends, unless a later seek has begun meanwhile.
    void EndPausedSeek(int ASerial);
    // A picture of the seek numbered ASerial was queued (or the input ended
    // after it): when no later seek has begun, the player's seek is over
    // (and its hold ends).
    bool SeekArrived(int ASerial);
    // A wait for the seek numbered ASerial ran out: unless a later seek has
    // begun, later callers do not wait for it (it still holds a pause).
    void SeekWaitRanOut(int ASerial);
    // The player pauses: a seek still on its way decodes its first picture
    // all the same (as one asked for while paused does), so the pause holds
    // at the new place with its picture, not at the place before the seek.
    void HoldSeekForPause();
    int last_paused = 0;
    // (the read thread's, read by a resume on another thread)
    std::atomic<int> read_pause_return{0};
    int seek_flags = 0;
    bool seek_key_frame = false;
    int64_t seek_pos = 0, seek_rel = 0;
    Tav_sync_type av_sync_type = AV_SYNC_AUDIO_MASTER;

    AVFormatContext* ic = nullptr;
    // (read by the main thread's getters while a switch may change them)
    std::atomic<int> audio_stream{-1}, video_stream{-1};
    // (read as "is there one" by the other streams' threads while a close or
    // a switch replaces them)
    std::atomic<AVStream*> audio_st{nullptr};
    std::atomic<AVStream*> video_st{nullptr};
    // The video stream is a cover (an attached picture): one picture for the
    // whole file, handed out once at the start and again after every seek. It
    // has no clock: the sound gives the position and the end.
    std::atomic<bool> video_cover{false};
    // The read thread has queued the cover since the last flush (without
    // sound, nothing more needs reading until a seek).
    bool cover_queued = false;
    AVCodecContext* audio_ctx = nullptr;
    AVCodecContext* video_ctx = nullptr;
    std::atomic<int> video_w{0}, video_h{0};  // the video decoder's picture size when opened
    TPacketQueue audioq, videoq;

    // subtitles: decoded by their own thread, four waiting at most
    std::atomic<int> subtitle_stream{-1};
    AVStream* subtitle_st = nullptr;
    AVCodecContext* subtitle_ctx = nullptr;
    TPacketQueue subtitleq;
    TSubPicture subpq[4];
    int subpq_size = 0, subpq_rindex = 0, subpq_windex = 0;
    std::mutex subpq_mutex;
    std::condition_variable subpq_cond;
    std::atomic<int> subtitle_stream_changed{0};
    std::thread subtitle_tid;

    // clocks (seconds); read from every thread
    std::atomic<double> audio_current_pts{0}, audio_current_pts_drift{0};
    std::atomic<double> video_current_pts{0}, video_current_pts_drift{0};
    std::atomic<int64_t> video_current_pos{-1};
    // Which seek (flush_serial) each clock belongs to. A clock of an earlier
    // seek tells the place before it: nothing is kept in step with it. The
    // sound clock is set by the callback from the sound it hands over, by a
    // seek's landing (the place sought, before its sound is heard; paused
    // too) and by a pause and a resume, all under audio_clock_lock, with the
    // paused flag: the callback never writes a clock of sound from before
    // the latest seek over the landing, nor one while paused.
    std::atomic<int> audio_clock_serial{0}, video_clock_serial{0};
    std::mutex audio_clock_lock;
    // How long one block the sound device takes lasts (seconds; set when the
    // device opens): the sound clock runs on from a block at most that far.
    std::atomic<double> audio_block_seconds{0};

    // audio (the audio output's thread)
    TAudioSpec audio_hw;
    AVChannelLayout audio_tgt_layout{};
    AVChannelLayout audio_src_layout{};
    AVSampleFormat audio_src_fmt = AV_SAMPLE_FMT_NONE;
    int audio_src_freq = 0;
    SwrContext* swr_ctx = nullptr;
    std::vector<uint8_t> audio_buf2;
    std::vector<uint8_t> silence_buf;  // whole sample frames of silence
    uint8_t* audio_buf = nullptr;
    int audio_buf_size = 0, audio_buf_index = 0;
    std::atomic<int> audio_write_buf_size{0};
    AVFrame* audio_frame = nullptr;
    AVPacket* audio_pkt = nullptr;
    bool audio_need_packet = true;
    double audio_clock = 0;
    // The sound decoded last is of the seek audio_decoded_serial, and follows
    // sound of the same place: a leap of its time stamps is one of the file
    // (the audio path's).
    int audio_decoded_serial = -1;
    // The sound handed over next comes after a leap the pictures make too:
    // the clock it sets is apart from the pictures' until they pass it.
    bool audio_data_jumped = false;
    // The seek (flush_serial) whose sound has ended (-1 none): the decoder
    // has given its last at the input's end (audio_eof_serial, the audio
    // path's), or all that was read while the pictures read go on past it.
    // The pictures keep their pace to their end: the sound clock runs on
    // with real time from its last sample, as where there is no sound,
    // instead of standing there.
    int audio_eof_serial = -1;
    std::atomic<int> sound_ended_serial{-1};
    // The seek (flush_serial) whose reading holds no sound while it cannot
    // take more (the read thread's, -1 none): the queues are full of
    // pictures, the sound of that place has ended or stops for as long.
    std::atomic<int> sound_read_absent_serial{-1};
    std::atomic<int> audio_flush_serial{0};
    int audio_data_serial = 0;  // the seek the sound in audio_buf comes after
    double audio_landing = NAN;  // the audio path's copy of seek_landing
    // Sound whose first time lies past the place played from (a recording
    // whose sound starts after its pictures) is due there: silence is played
    // up to it, the clock running through the silence with the pictures. The
    // audio path's: which first frame is looked at (set at each flush marker
    // after the stream opened or a seek), and the frame held meanwhile in
    // audio_frame with its time (audio_lead_to).
    enum TSoundLead { slNone, slOpen, slSeek };
    TSoundLead audio_lead = slNone;
    bool audio_opening = false;  // the stream's own flush marker is still to come
    bool audio_frame_held = false;
    double audio_lead_to = 0;
    int audio_seen_serial = 0;
    TAudioDiffAverage audio_diff;
    std::atomic<int64_t> audio_callback_time{0};
    // The sound device is open (audio_open) and let play (audio_started);
    // audio_start_lock keeps a start (any thread: the first picture, a video
    // that ends by itself) from meeting the device's close.
    bool audio_open = false;
    std::atomic<bool> audio_started{false};
    std::mutex audio_start_lock;
    double open_time = 0;
    // Where the file plays from when opened (seconds of the input): its
    // start; NaN when a start time moved the input to its key frame first.
    std::atomic<double> open_place{NAN};

    // pictures
    TPictureSlot pictq[2];
    int pictq_size = 0, pictq_rindex = 0, pictq_windex = 0;
    std::mutex pictq_mutex;
    std::condition_variable pictq_cond;
    AVFrame* shown = nullptr;  // the picture on screen
    std::mutex shown_lock;
    double shown_pts = -1;
    // picture timing: written by the video and play threads
    std::atomic<double> frame_timer{0}, frame_last_pts{NAN}, frame_last_duration{0}, frame_last_dropped_pts{NAN};
    std::atomic<double> frame_last_returned_time{0}, frame_last_filter_delay{0};
    std::atomic<int64_t> frame_last_dropped_pos{-1};
    int frame_last_dropped_serial = 0;  // the seek it was decoded after (under pictq_mutex)
    double video_clock = 0;
    // The time of the first picture queued after the seek first_picture_serial
    // (under pictq_mutex): where the pictures of the place played from begin.
    double first_picture_pts = NAN;
    int first_picture_serial = -1;
    std::atomic<double> frame_delay{0};
    // The longest a picture of this input lasts where no sound tells a still
    // from a jump (MaxFrameDuration): a longer gap between pictures is a
    // jump of the time stamps.
    double max_frame_duration = kMaxFrameDurationContinuous;
    // The time stamps of the sound and of the pictures read since the last
    // seek (the read thread's, under leaps_lock): a gap between pictures
    // that the sound runs through is a still, one whose leap the sound makes
    // too is a jump (PicturesJump).
    std::mutex leaps_lock;
    TTimeStampLeaps leaps;
    // The seek (flush_serial) whose clocks of pictures and sound lie on
    // either side of a jump of the time stamps, one having passed it and
    // the other not yet (-1 none): their difference is the jump's, and
    // nothing is kept in step until they meet again (clock_diff).
    std::atomic<int> clocks_apart_serial{-1};
    // What frame_delay is chosen from besides the container's rate: the
    // forced rate and AutoAdjustFrameRate as the stream opened (the forced
    // rate replaced while playing), and the decoder's rate. A decoder tells
    // its rate only with its first picture (H.264, MPEG-2 and MPEG-4
    // decoders read it from the bitstream): the choice at the open goes
    // without it and is made again then.
    std::mutex& rate_lock;  // the player's FRateLock
    std::string forced_rate;
    bool auto_adjust_rate = true;
    TRateQ decoder_rate;  // 0/0 until the first picture
    std::atomic<int> frame_drops_early{0}, frame_drops_late{0};
    std::atomic<int> video_drained{0};  // decoder and filters gave their last picture
    // The filter chain is the video thread's alone; the play thread sizes
    // the display area from the chain's output size, kept here.
    std::unique_ptr<TVideoFilterChain> filters;
    std::atomic<int> filter_w{0}, filter_h{0};          // the chain's input size
    std::atomic<int> filter_out_w{0}, filter_out_h{0};  // what comes out of it
    bool deinterlace = false;  // the chain starts with a deinterlacer

    // the latest samples heard (audio thread), drawn by the play thread
    std::vector<int16_t> sample_array = std::vector<int16_t>(kSampleArraySize);
    int sample_array_index = 0;
    std::mutex sample_lock;
    // the play thread's copy of the ring, drawn from without the lock (the
    // audio thread never waits for an output call)
    std::vector<int16_t> sample_copy;
    int last_i_start = 0, xpos = 0;
    int rdft_bits = 0;
    RDFTContext* rdft = nullptr;
    // The transform's data, two channels of 2 << (rdft_bits - 1) values:
    // from av_malloc, as FFmpeg's vector code loads and stores it in whole
    // aligned vectors (memory of the C++ allocator is aligned for the
    // shorter ones only, and the transform ended the process).
    float* rdft_data = nullptr;

    int width = 0, height = 0, xleft = 0, ytop = 0;  // display area
    bool surface = false;
    bool mode_failed = false;  // the display area could not be set (said once)
    int64_t StartTime = 0, Duration = -1, AudioDuration = -1;
    bool IsImage2 = false, IsDevice = false;
    // the end and the error of the input were logged since the last seek
    std::atomic<bool> IOEOFLog{false}, IOERRLog{false};
    bool ReadEnded = false;  // an input error ended the reading (CheckIOERR)
    std::atomic<int> show_mode{-1};

    std::thread read_tid, video_tid;
    // The video thread decodes: set when it starts, cleared when it ends,
    // also on its own while the file plays on (a filter chain that refuses
    // the pictures: the sound plays on). Without it no picture comes any
    // more: the sound gives the position and the end, the video packets
    // are not kept, and no seek, pause or paused open waits for a picture.
    std::atomic<bool> video_thread_running{false};
    // The file's first picture has reached the picture queue (the video
    // thread's): until then a pause does not stop its decoding, so a file
    // paused before its first picture still shows it.
    std::atomic<bool> first_picture_queued{false};
    // The video thread ended on its own (not closed): what waits for its
    // pictures is told that none will come.
    void VideoEnded();

    // requests to the play thread
    std::mutex req_lock;
    std::condition_variable req_cond;
    bool req_quit = false, req_relayout = false, req_expose = false, req_fill = false;
    std::atomic<bool> req_step_pause{false};
    std::atomic<bool> open_pause_due{false};
    void Request(bool TVideoState::*AFlag);
    // Every queue and wait of the file's threads gives up (its close).
    void Abort();
    // Waits AMilliseconds, or less when the file closes (Abort cuts the wait
    // short); True when it closes. The read thread's pauses between rounds.
    bool Nap(int AMilliseconds);
    std::mutex nap_lock;
    std::condition_variable nap_cond;
};

// Thrown in a play thread whose output call returned after its player was
// freed: the thread ends by itself (the player's thread function).
struct EPlaybackAbandoned {};

// One call of the play thread into its video output: ACall returns what the
// output answered. A player freed while the call does not return leaves the
// thread to end by itself: once the call returns (or throws), it throws
// EPlaybackAbandoned and the thread touches nothing of the player any more.
template <class F>
bool OutputCall(TPlaybackKeep& AKeep, F&& ACall)
{
    AKeep.EnterOutput();
    bool answer;
    try {
        answer = ACall();
    } catch (...) {
        if (AKeep.LeaveOutput()) throw EPlaybackAbandoned();
        throw;
    }
    if (AKeep.LeaveOutput()) throw EPlaybackAbandoned();
    return answer;
}

// Wall clock in seconds / microseconds (FFmpeg's monotonic clock).
double NowSeconds();
int64_t NowMicros();

double get_audio_clock(TVideoState* is);
double get_video_clock(TVideoState* is);
// The video clock as the position to tell: never past the end of the
// picture on screen.
double get_shown_video_clock(TVideoState* is);
// The place to tell (seconds of the input). Once a seek is asked for it is
// the place asked for until a picture (or, without moving pictures, the
// sound) of that seek is played (Played), then that seek's clock: no clock
// of an earlier seek, however long the landing takes. NaN where nothing
// gives a place (no stream; a byte seek on its way). Serial: the seek it is
// of (read first).
struct TToldPlace {
    double Seconds;
    bool Played;
    int Serial;
};
TToldPlace told_place(TVideoState* is);
double get_master_clock(TVideoState* is);
// The pictures' time stamps step from AFrom to ATo (seconds) by a jump, not
// a still (TTimeStampLeaps::IsJump, with what was read of this input).
bool PicturesJump(TVideoState* is, double AFrom, double ATo);
bool SyncsToMaster(TVideoState* is);
// Video clock - master clock, for keeping the pictures and the sound in
// step; NaN while either clock is still of the place before the latest seek
// (its picture or sound not there yet), and against the external clock (the
// wall clock): then nothing is corrected.
double clock_diff(TVideoState* is);
// The sound clock at APts (seconds) from now on, of the seek ASerial; it
// stands there while paused. (Landing of a seek, the pause and the resume.)
void set_audio_clock(TVideoState* is, double APts, int ASerial);
// A video stream whose pictures move on with time (not a cover, nor one
// sought past its last picture while the sound runs on).
bool HasMovingVideo(const TVideoState* is);

// Lets the sound device start; with a video stream once its first picture
// is ready, so that sound and pictures start together.
void StartAudio(TVideoState* is);

// Read thread and stream components (FFPlayRead.cpp).
void read_thread(TVideoState* is);
int stream_component_open(TVideoState* is, int AStreamIndex);
// Chooses frame_delay of the open video stream (open, first picture, a
// forced rate set while playing); ALog logs the choice's line, if any.
void choose_frame_delay(TVideoState* is, bool ALog);
void stream_component_close(TVideoState* is, int AStreamIndex);
void stream_close(TVideoState* is);

// Video thread and display (FFPlayVideo.cpp).
void video_thread(TVideoState* is);
void event_loop(TVideoState* is);
void stream_toggle_pause(TVideoState* is);

// Subtitles (PlayerSubtitles.cpp): the subtitle thread; in the play thread
// the expiry of shown subtitles and their blending into a picture.
void subtitle_thread(TVideoState* is);
void free_subpictures(TVideoState* is);
void expire_subtitles(TVideoState* is, double AVideoPts);
void blend_subtitles(TVideoState* is, AVFrame* APicture, double APts);

// Audio callback (FFPlayAudio.cpp).
void sdl_audio_callback(TVideoState* is, uint8_t* AStream, int ALength);

// Waves and spectrum (FFPlayVisual.cpp): the audio thread keeps samples, the
// play thread draws them.
void update_sample_display(TVideoState* is, const uint8_t* ASamples, int ASize);
void video_audio_display(TVideoState* is);
