// The video thread (decoding, filtering, the queue of two pictures) and the
// play thread (picture timing against the master clock, drawing, requests).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFilterStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/common/FFLog.h"
#include "engine/common/FFTexts.h"
#include "engine/filters/UprightTurn.h"
#include "engine/player/FFPlayState.h"
#include "engine/player/SDLVideoOutput.h"

extern "C" {
#include <libavfilter/buffersrc.h>
}

double NowSeconds() { return ff::av_gettime_relative() / 1000000.0; }
int64_t NowMicros() { return ff::av_gettime_relative(); }

double get_audio_clock(TVideoState* is)
{
    if (is->paused) return is->audio_current_pts;
    double drift = is->audio_current_pts_drift;
    if (drift == 0) return is->audio_current_pts;  // standing: no sound of its place heard yet
    // The sound runs on from where the device's last block put it, for as
    // long as that block lasts: a device held up (a starved machine) has
    // played no further, and its next block would take a clock run on past
    // that back. Once the sound has ended it runs on with real time.
    const double block = is->audio_block_seconds;
    const double clock = NowSeconds() + drift;
    const bool ended = is->sound_ended_serial == is->audio_clock_serial;
    return block > 0 && !ended ? std::min(clock, is->audio_current_pts + block) : clock;
}

double get_video_clock(TVideoState* is)
{
    if (is->paused) return is->video_current_pts;
    double drift = is->video_current_pts_drift;
    if (drift == 0) return is->StartTime / 1000000.0;
    return NowSeconds() + drift;
}

bool HasMovingVideo(const TVideoState* is)
{
    const int serial = is->flush_serial;
    return is->video_st && !is->video_cover && is->video_thread_running &&
           !(is->audio_st && (is->tail_serial == serial || is->pictures_ended_serial == serial));
}

double get_master_clock(TVideoState* is)
{
    switch (is->av_sync_type) {
    case AV_SYNC_VIDEO_MASTER:
        return HasMovingVideo(is) || !is->audio_st ? get_video_clock(is) : get_audio_clock(is);
    case AV_SYNC_AUDIO_MASTER:
        return is->audio_st ? get_audio_clock(is) : get_video_clock(is);
    default:
        return NowSeconds();
    }
}

bool SyncsToMaster(TVideoState* is)
{
    return (is->av_sync_type == AV_SYNC_AUDIO_MASTER && is->audio_st) || is->av_sync_type == AV_SYNC_EXTERNAL_CLOCK;
}

namespace {

// The master clock is the sound's (get_master_clock).
bool SoundIsMaster(TVideoState* is)
{
    switch (is->av_sync_type) {
    case AV_SYNC_VIDEO_MASTER: return !HasMovingVideo(is) && is->audio_st;
    case AV_SYNC_AUDIO_MASTER: return is->audio_st != nullptr;
    default: return false;
    }
}

}  // namespace

double get_shown_video_clock(TVideoState* is)
{
    const double clock = get_video_clock(is);
    // While the next picture is late in coming (a decoder held up, a starved
    // machine, pictures slowed down to wait for a sound held up), the time
    // stands at the end of the picture on screen: run on, it would go back
    // when that picture comes.
    if (is->paused || is->video_drained || is->video_current_pts_drift == 0) return clock;
    const double from = is->video_current_pts, to = from + is->frame_last_duration;
    // Through a still the place runs with the sound heard, as the picture
    // after it will: the pictures' clock runs on with the wall clock from
    // the still's picture, ahead of a sound device held up a moment (a
    // starved machine) and behind one catching up after it.
    if (to - from > kSyncThresholdMax && SoundIsMaster(is) && !std::isnan(clock_diff(is)))
        return std::clamp(get_audio_clock(is), from, to);
    return std::min(clock, to);
}

TToldPlace told_place(TVideoState* is)
{
    TToldPlace r{NAN, false, is->seek_serial};
    const bool moving = HasMovingVideo(is);
    int clockSerial;
    // (a cover without sound: the time since it was shown)
    if (moving || (is->video_st && !is->audio_st)) {
        clockSerial = is->video_clock_serial;
        r.Seconds = moving ? get_shown_video_clock(is) : get_video_clock(is);
    } else if (is->audio_st) {
        clockSerial = is->audio_clock_serial;
        r.Seconds = get_audio_clock(is);
        // Once the last picture of the place is shown the sound tells the
        // place, from no earlier than the time that picture told.
        if (is->video_st && !is->video_cover && is->pictures_ended_serial == clockSerial &&
            is->video_clock_serial == clockSerial && is->video_current_pts_drift != 0) {
            const double shown = is->paused ? is->video_current_pts.load()
                                            : std::min(get_video_clock(is),
                                                       is->video_current_pts + is->frame_last_duration);
            r.Seconds = std::max(r.Seconds, shown);
        }
    } else {
        return r;
    }
    r.Played = clockSerial == r.Serial;
    if (!r.Played) {
        const int64_t place = is->seek_place;
        r.Seconds = place == AV_NOPTS_VALUE ? NAN : double(place + is->StartTime) / 1000000;
    }
    return r;
}

double clock_diff(TVideoState* is)
{
    // The external clock is the wall clock, set to no place of the file: a
    // difference to it tells nothing, and the pictures keep their own pace.
    if (is->av_sync_type == AV_SYNC_EXTERNAL_CLOCK) return NAN;
    const int serial = is->flush_serial;
    if (is->video_clock_serial != serial || (SoundIsMaster(is) && is->audio_clock_serial != serial)) return NAN;
    const double diff = get_video_clock(is) - get_master_clock(is);
    // Across a jump of the time stamps (one clock has passed it, the other
    // not yet) the difference is the jump's: each keeps its pace until both
    // have passed it and they meet again.
    if (is->clocks_apart_serial == serial) {
        if (!(std::fabs(diff) < TTimeStampLeaps::kLeap)) return NAN;
        int apart = serial;
        is->clocks_apart_serial.compare_exchange_strong(apart, -1);
    }
    return diff;
}

bool PicturesJump(TVideoState* is, double AFrom, double ATo)
{
    // (a sound that has ended tells nothing of the pictures after it)
    const bool sound = is->audio_st && is->sound_ended_serial != is->flush_serial;
    std::lock_guard<std::mutex> g(is->leaps_lock);
    return is->leaps.IsJump(AFrom, ATo, sound, is->max_frame_duration);
}

void set_audio_clock(TVideoState* is, double APts, int ASerial)
{
    std::lock_guard<std::mutex> g(is->audio_clock_lock);
    is->audio_current_pts = APts;
    is->audio_current_pts_drift = 0;  // (stands there until the sound from there is heard)
    is->audio_clock_serial = ASerial;
}

namespace {

// The picture at APts (of the seek ASerial) is shown: the video clock.
void update_video_pts(TVideoState* is, double APts, int64_t APos, int ASerial)
{
    double now = NowSeconds();
    is->video_current_pts = APts;
    is->video_current_pts_drift = APts - now;
    is->video_current_pos = APos;
    is->video_clock_serial = ASerial;
    is->frame_last_pts = APts;
}

void pictq_next_picture(TVideoState* is)
{
    is->pictq_rindex = (is->pictq_rindex + 1) % 2;
    {
        std::lock_guard<std::mutex> g(is->pictq_mutex);
        --is->pictq_size;
    }
    is->pictq_cond.notify_all();
}

bool BuildFilters(TVideoState* is, const AVFrame* AFrame)
{
    static const AVPixelFormat kSink[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    TCustomPlayer* player = is->Owner;
    TVideoChainParams p;
    p.Width = AFrame->width;
    p.Height = AFrame->height;
    p.Format = AVPixelFormat(AFrame->format);
    p.SampleAspect = AFrame->sample_aspect_ratio.num ? AFrame->sample_aspect_ratio
                                                     : is->video_st.load()->codecpar->sample_aspect_ratio;
    p.TimeBase = is->video_st.load()->time_base;
    p.SinkFormats = kSink;
    p.Upright = StreamUprightTurn(is->video_st.load()).Filters();  // before the window's filters
    p.ScalerFlags = player->Fsws_flags;  // bicubic unless the options say otherwise
    auto chain = std::make_unique<TVideoFilterChain>();
    is->deinterlace = player->Deinterlace();
    int ret = -1;
    if (is->deinterlace) {
        // the deinterlacer goes first, on the decoded pictures
        p.Text = player->VideoFilters().empty() ? "yadif" : "yadif," + player->VideoFilters();
        ret = chain->Build(p);
        if (ret < 0) {
            player->LogLine(llError, "deinterlacing failed.");
            player->SetDeinterlace(false);
            is->deinterlace = false;
            chain = std::make_unique<TVideoFilterChain>();
        }
    }
    if (!is->deinterlace) {
        p.Text = player->VideoFilters();
        ret = chain->Build(p);
    }
    if (ret < 0) {
        player->LogLine(llError, "%s",
                           chain->LastError.empty() ? "Could not build the video filters." : chain->LastError.c_str());
        return false;
    }
    is->filter_out_w = chain->Width();
    is->filter_out_h = chain->Height();
    is->filters = std::move(chain);
    is->filter_w = AFrame->width;
    is->filter_h = AFrame->height;
    return true;
}

// Puts one filtered picture into the queue of two; -1 when the file closes.
// A standing picture is a late one shown at the sound's place: the sound
// still tells the place while it is on screen.
int queue_picture(TVideoState* is, AVFrame* AFrame, double APts, int64_t APos, int ASerial, bool AStanding = false)
{
    if (APts != 0)
        is->video_clock = APts;
    else
        APts = is->video_clock;
    double delay = is->frame_delay;
    double duration = delay + AFrame->repeat_pict * delay / 2;
    is->video_clock += duration;
    {
        std::unique_lock<std::mutex> g(is->pictq_mutex);
        is->pictq_cond.wait(g, [is] { return is->pictq_size < 2 || is->videoq.Aborted(); });
    }
    if (is->videoq.Aborted()) return -1;
    TPictureSlot& slot = is->pictq[is->pictq_windex];
    ff::av_frame_unref(slot.Frame);
    ff::av_frame_move_ref(slot.Frame, AFrame);
    if (is->Owner->VerticalFlip()) {
        // shown upside down: the view starts at the last row and goes up
        AVFrame* f = slot.Frame;
        int ch = (f->height + 1) / 2;
        f->data[0] += f->linesize[0] * (f->height - 1);
        f->data[1] += f->linesize[1] * (ch - 1);
        f->data[2] += f->linesize[2] * (ch - 1);
        for (int i = 0; i < 3; ++i) f->linesize[i] = -f->linesize[i];
    }
    is->Owner->DoPictureHooks(slot.Frame, APts, is->StartTime);
    slot.pts = APts;
    slot.pos = APos;
    slot.duration = duration;
    slot.skip = false;
    slot.serial = ASerial;
    slot.standing = AStanding;
    is->pictq_windex = (is->pictq_windex + 1) % 2;
    {
        std::lock_guard<std::mutex> g(is->pictq_mutex);
        ++is->pictq_size;
        // (a sound starting later than the pictures is due from there)
        if (is->first_picture_serial != ASerial) {
            is->first_picture_serial = ASerial;
            is->first_picture_pts = APts;
        }
    }
    return 0;
}

// After a flush marker: queued pictures are skipped and the timing starts over.
void FlushVideo(TVideoState* is)
{
    ff::avcodec_flush_buffers(is->video_ctx);
    {
        std::unique_lock<std::mutex> g(is->pictq_mutex);
        for (TPictureSlot& s : is->pictq) s.skip = true;
        is->pictq_cond.wait(g, [is] { return is->pictq_size == 0 || is->videoq.Aborted(); });
    }
    is->video_current_pos = -1;
    is->frame_last_pts = NAN;
    is->frame_last_duration = 0;
    is->frame_timer = NowSeconds();
    is->frame_last_dropped_pts = NAN;
    is->video_drained = 0;
}

// True when a decoded picture is already too late to be worth filtering.
bool DropEarly(TVideoState* is, double ADpts, int64_t APos, int ASerial)
{
    int framedrop = is->Owner->framedrop();
    bool drop = SyncsToMaster(is) && (framedrop > 0 || (framedrop != 0 && is->audio_st));
    if (!drop || std::isnan(is->frame_last_pts) || ADpts == 0) return false;
    std::lock_guard<std::mutex> g(is->pictq_mutex);
    // (NaN while a clock is of the place before a seek, or the clocks lie
    // across a jump: nothing is dropped against it; a picture after a still
    // of any length is late only when the clock has passed it too. A jump
    // of the time stamps tells nothing.)
    const double clockdiff = clock_diff(is);
    const double ptsdiff = ADpts - is->frame_last_pts;
    if (std::fabs(clockdiff) < kMaxFrameDurationContinuous && ptsdiff > 0 &&
        clockdiff + ptsdiff - is->frame_last_filter_delay < 0 && !PicturesJump(is, is->frame_last_pts, ADpts)) {
        is->frame_last_dropped_pos = APos;
        is->frame_last_dropped_pts = ADpts;
        is->frame_last_dropped_serial = ASerial;
        ++is->frame_drops_early;
        return true;
    }
    return false;
}

// One filtered picture reached the queue: seek and open hand-shakes, stepping.
void PictureQueued(TVideoState* is, int ASerial)
{
    StartAudio(is);
    is->first_picture_queued = true;
    is->EventEOF = 0;
    // the seek has arrived with the first picture of the new place (pictures
    // of an earlier place, still on their way, do not count)
    is->SeekArrived(ASerial);
    if (is->open_paused == 1) {
        is->open_paused = 2;
    } else if (is->open_paused == 2) {
        is->open_paused = 0;
        is->open_pause_due = true;  // posted by the play thread, after psPlay
        is->req_cond.notify_all();
    }
    // A step steps on from the latest seek's place: a picture of the place
    // before a seek still on its way does not take it (however long the
    // seek takes to arrive).
    if (is->step && ASerial == is->seek_serial && !is->seek_req) {
        is->step = 0;
        is->req_step_pause = true;
        is->req_cond.notify_all();
    }
}

}  // namespace

void TVideoState::BeginSeek(int64_t APos, int64_t ARel, int AFlags, bool AFromKeyFrame)
{
    std::lock_guard<std::mutex> g(seek_lock);
    ++Owner->FSeeksAsked;
    Owner->FSeeking = true;
    ++seek_serial;
    // the place told from now on, until the seek's picture or sound is played
    int64_t place = AV_NOPTS_VALUE;
    if (!(AFlags & AVSEEK_FLAG_BYTE) && !AFromKeyFrame) {
        place = std::max<int64_t>(0, APos - StartTime);
        if (Duration > 0) place = std::min(place, Duration);
        Owner->FCurrentPTS = place;
    }
    seek_place = place;
    seek_key_frame = AFromKeyFrame;
    // (after the number: who sees the event clear reads this seek's)
    Owner->FSeekEvent = false;
    seek_paused = paused ? 1 : 0;
    seek_pos = APos;
    seek_rel = ARel;
    seek_flags = AFlags;
    seek_req = 1;
}

TVideoState::TSeekRequest TVideoState::TakeSeek()
{
    std::lock_guard<std::mutex> g(seek_lock);
    seek_req = 0;
    return {seek_pos, seek_rel, seek_flags, seek_serial, seek_key_frame, seek_place};
}

void TVideoState::SeekNotDone(int ASerial)
{
    std::lock_guard<std::mutex> g(seek_lock);
    if (ASerial != seek_serial) return;
    // The seek carried out before is the latest again, and its place the
    // place told. Until its picture arrives it is still on its way: paused,
    // its hold stays (this seek took one when paused), so its picture is
    // decoded.
    seek_serial = flush_serial.load();
    seek_place = flush_place;
    if (arrived_serial >= seek_serial || !video_thread_running || video_stream < 0) {
        seek_paused = 0;
        Owner->EndSeek();
    }
}

void TVideoState::SeekDoneWithoutPicture(int ASerial)
{
    std::lock_guard<std::mutex> g(seek_lock);
    arrived_serial = std::max(arrived_serial, ASerial);
    if (ASerial == seek_serial) Owner->EndSeek();
}

bool TVideoState::SeekArrived(int ASerial)
{
    std::lock_guard<std::mutex> g(seek_lock);
    arrived_serial = std::max(arrived_serial, ASerial);
    if (ASerial != seek_serial || seek_req) return false;
    Owner->EndSeek();
    // (a pause may have held the seek after the picture left the filters)
    seek_paused = 0;
    return true;
}

void TVideoState::SeekWaitRanOut(int ASerial)
{
    std::lock_guard<std::mutex> g(seek_lock);
    if (ASerial == seek_serial) Owner->FSeekEvent = true;
}

void TVideoState::VideoEnded()
{
    {
        std::lock_guard<std::mutex> g(seek_lock);
        // (before the seek ends: a seek begun from now on is ended by the
        // read thread once it has moved)
        video_thread_running = false;
        Owner->EndSeek();
        seek_paused = 0;
    }
    // its packets are no longer kept (the read thread reads on for the sound)
    videoq.Abort();
    videoq.Flush();
    StartAudio(this);
    if (open_paused) {
        open_paused = 0;
        open_pause_due = true;
        req_cond.notify_all();
    }
}

void TVideoState::HoldSeekForPause()
{
    std::lock_guard<std::mutex> g(seek_lock);
    if (Owner->FSeeking) seek_paused = 1;
}

void TVideoState::EndPausedSeek(int ASerial)
{
    std::lock_guard<std::mutex> g(seek_lock);
    if (ASerial == seek_serial) seek_paused = 0;
}

void TVideoState::Request(bool TVideoState::*AFlag)
{
    {
        std::lock_guard<std::mutex> g(req_lock);
        this->*AFlag = true;
    }
    req_cond.notify_all();
}

void video_thread(TVideoState* is)
{
    AVFrame* frame = ff::av_frame_alloc();
    AVFrame* filt = ff::av_frame_alloc();
    AVPacket* pkt = ff::av_packet_alloc();
    // The latest picture left out before a seek's landing: a seek past the
    // last picture (to the end of the file) shows the last one.
    AVFrame* passed = ff::av_frame_alloc();
    // A picture decoded past a seek's landing while the one before stands
    // at the landing: it follows that one.
    AVFrame* held = ff::av_frame_alloc();
    bool chainReady = false, chainEnded = false, decoderEnded = false;
    int serial = is->flush_serial;
    double landing = NAN;
    // The decoder waited for packets that could not come before the sound
    // queued was played: the pictures it held back meanwhile (those before
    // the stretch, or a decoder working on several at a time) come once the
    // packets after the stretch do, late. Of those whose time the sound has
    // played only the latest is shown (late), at the sound's place: shown
    // at its own time, it would take the place told back, and the pictures
    // after it would be timed from it, late.
    bool afterStall = false;
    AVFrame* late = ff::av_frame_alloc();
    bool heldStanding = false;  // held is such a late picture
    double coverTime = NAN;  // where a cover decoded now is shown (after a seek)
    bool rateKnown = false;
    AVRational tb = is->video_st.load()->time_base;
    const auto stampAtSound = [&](AVFrame* AFrame) {
        const int64_t at = int64_t(std::llround(get_audio_clock(is) / av_q2d(tb)));
        AFrame->pts = AFrame->best_effort_timestamp = AFrame->pkt_dts = at;
    };
    while (frame && filt && pkt && passed && held && late && !is->videoq.Aborted()) {
        // (paused, it still decodes the file's first picture, and a paused
        // seek's or open's: what the pause holds is on screen)
        while ((is->paused || is->req_step_pause) && is->first_picture_queued && !is->seek_paused &&
               !is->open_paused && !is->videoq.Aborted())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int r = 0;
        const bool fromHeld = held->buf[0] != nullptr;
        bool lateStanding = fromHeld && std::exchange(heldStanding, false);
        if (fromHeld)
            ff::av_frame_move_ref(frame, held);
        else
            r = decoderEnded ? AVERROR_EOF : ff::avcodec_receive_frame(is->video_ctx, frame);
        if (r == AVERROR_EOF && !decoderEnded && !std::isnan(landing)) {
            // The place asked for lies past the last picture: that one stays
            // on screen, and the sound (when it runs on) tells the place from
            // the landing on; the video clock would go back to the last
            // picture's time and lag the sound from there.
            is->tail_serial = serial;
            if (passed->buf[0]) {
                ff::av_frame_move_ref(frame, passed);
                landing = NAN;
                r = 0;
            }
        }
        if (r == 0) {
            if (!std::exchange(rateKnown, true)) {
                // the decoder has read its rate (if its bitstream has one)
                const AVRational dr = is->video_ctx->framerate;
                {
                    std::lock_guard<std::mutex> g(is->rate_lock);
                    is->decoder_rate = dr.num > 0 && dr.den > 0 ? TRateQ{dr.num, dr.den} : TRateQ{};
                }
                choose_frame_delay(is, true);
            }
            const int reorder = is->Owner->decoder_reorder_pts();
            int64_t pts = reorder == -1 ? frame->best_effort_timestamp : reorder ? frame->pts : frame->pkt_dts;
            // a cover is the picture of the place it is shown at
            if (is->video_cover)
                pts = std::isfinite(coverTime) ? int64_t(std::llround(coverTime / av_q2d(tb))) : AV_NOPTS_VALUE;
            if (pts == AV_NOPTS_VALUE) pts = 0;
            double dpts = pts * av_q2d(tb);
            // Half a picture: a picture is late, or before a seek's place,
            // once that much of it has passed. Kept within a picture or two
            // of the stream's pace: the picture before a still (in MOV and
            // MP4 it lasts until the next one) would pass as on time for
            // seconds on end, and be shown at its own time long after the
            // sound has passed it.
            const double half =
                frame->pkt_duration > 0 ? std::min(frame->pkt_duration * av_q2d(tb), kSyncThresholdMax) / 2 : 0.001;
            if (afterStall && !fromHeld) {
                // (behind the sound by a jump of the time stamps, not a
                // still: the picture is not late)
                const double sound = is->audio_st && is->audio_clock_serial == serial ? get_audio_clock(is) : NAN;
                const double behind = sound - (dpts + half);
                if (behind > 0 && !PicturesJump(is, dpts + half, sound)) {
                    ff::av_frame_unref(late);
                    ff::av_frame_move_ref(late, frame);
                    continue;
                }
                afterStall = false;  // the pictures are in time again
                if (late->buf[0]) {
                    // the latest late one first, then this one in its time
                    ff::av_frame_move_ref(held, frame);
                    ff::av_frame_move_ref(frame, late);
                    stampAtSound(frame);
                    pts = frame->pts;
                    dpts = pts * av_q2d(tb);
                    lateStanding = true;
                }
            }
            // After a seek, the pictures before the place asked for.
            if (!std::isnan(landing)) {
                if (dpts + half < landing) {
                    ff::av_frame_unref(passed);
                    ff::av_frame_move_ref(passed, frame);
                    continue;
                }
                // A picture that stands since well before the place asked
                // for (a still stretch, longer than a picture of the
                // stream's rate) is the picture of that place: it is shown
                // at the place, so that the place told is the place asked
                // for and goes on from there with the sound, not from the
                // picture's own earlier time. So is the one before a first
                // picture lying well past the place (a stretch without
                // pictures between them, their durations unknown): that one
                // follows in its time.
                bool standing = false;
                if (!is->video_cover && passed->buf[0] && dpts - is->frame_delay / 2 > landing) {
                    ff::av_frame_move_ref(held, frame);
                    ff::av_frame_move_ref(frame, passed);
                    standing = true;
                }
                if (standing || (!is->video_cover && dpts + is->frame_delay / 2 < landing)) {
                    dpts = landing;
                    pts = int64_t(std::llround(landing / av_q2d(tb)));
                }
                landing = NAN;
                ff::av_frame_unref(passed);
            }
            if (!lateStanding && DropEarly(is, dpts, frame->pkt_pos, serial)) {
                ff::av_frame_unref(frame);
                continue;
            }
            is->frame_last_returned_time = NowSeconds();
            if (!chainReady || chainEnded || frame->width != is->filter_w || frame->height != is->filter_h ||
                is->deinterlace != is->Owner->Deinterlace()) {
                if (chainReady && !chainEnded && (frame->width != is->filter_w || frame->height != is->filter_h))
                    is->Owner->LogLine(llInfo, "Frame changed from size:%dx%d to size:%dx%d",
                                       is->filter_w.load(), is->filter_h.load(), frame->width, frame->height);
                chainReady = BuildFilters(is, frame);
                chainEnded = false;
                if (!chainReady) break;  // video ends; sound plays on
            }
            int64_t pos = frame->pkt_pos;
            frame->pts = pts;
            if (is->filters->Push(frame, 0) < 0) {
                ff::av_frame_unref(frame);
                continue;
            }
            bool aborted = false;
            while (is->filters->Pull(filt) == 0) {
                is->frame_last_filter_delay = NowSeconds() - is->frame_last_returned_time;
                if (std::fabs(is->frame_last_filter_delay) > 1.0) is->frame_last_filter_delay = 0;
                // a paused seek decodes until its first picture
                is->EndPausedSeek(serial);
                const AVRational ftb = is->filters->TimeBase();
                if (filt->pts != AV_NOPTS_VALUE && av_cmp_q(ftb, tb) != 0)
                    is->Owner->LogLine(llDebug,
                                       "video_thread(): tb:%d/%d pts:%lld -> tb:%d/%d pts:%lld", ftb.num, ftb.den,
                                       static_cast<long long>(filt->pts), tb.num, tb.den,
                                       static_cast<long long>(ff::av_rescale_q(filt->pts, ftb, tb)));
                double t = filt->pts == AV_NOPTS_VALUE ? 0 : filt->pts * av_q2d(ftb);
                if (queue_picture(is, filt, t, pos, serial, lateStanding) < 0) {
                    aborted = true;
                    break;
                }
                PictureQueued(is, serial);
            }
            ff::av_frame_unref(filt);
            if (aborted) break;
            continue;
        }
        if (late->buf[0]) {
            // the decoder has no more at once: the latest late picture is
            // the one of the sound's place
            stampAtSound(late);
            ff::av_frame_move_ref(held, late);
            heldStanding = true;
            continue;
        }
        if (r == AVERROR_EOF && !decoderEnded) {
            decoderEnded = true;
            if (chainReady && !chainEnded) {
                is->filters->Push(nullptr, 0);
                chainEnded = true;
                while (is->filters->Pull(filt) == 0) {
                    double t = filt->pts == AV_NOPTS_VALUE ? 0 : filt->pts * av_q2d(is->filters->TimeBase());
                    if (queue_picture(is, filt, t, -1, serial) < 0) break;
                    PictureQueued(is, serial);
                }
                ff::av_frame_unref(filt);
            }
            {
                std::lock_guard<std::mutex> g(is->pictq_mutex);
                is->drained_serial = serial;
                is->video_drained = 1;
            }
            // a seek to the very end
            if (is->SeekArrived(serial)) is->EndPausedSeek(serial);
            // A paused open of a stream with a single picture (a cover, a
            // still) has shown all it will: the pause is reported now.
            if (is->open_paused) {
                is->open_paused = 0;
                is->open_pause_due = true;
                is->req_cond.notify_all();
            }
        }
        // the decoder wants a packet
        bool flush = false, stall = false;
        if (is->videoq.Get(pkt, true, flush, &serial, &stall) < 0) break;
        if (stall) {
            // No packet can come before the sound queued is played: the
            // decoder keeps what it holds (ended here, it would go on from a
            // picture it cannot decode whole), and nothing waits for its
            // next picture meanwhile. The latest picture before a seek's
            // place is that place's for now: it is shown at the place.
            const bool handOn = !decoderEnded && !is->video_cover && !std::isnan(landing) && passed->buf[0];
            if (handOn) {
                const int64_t at = int64_t(std::llround(landing / av_q2d(tb)));
                passed->pts = passed->best_effort_timestamp = passed->pkt_dts = at;
                ff::av_frame_move_ref(held, passed);
                landing = NAN;
            }
            is->stalled_serial = serial;
            afterStall = true;
            if (!handOn) {
                if (is->SeekArrived(serial)) is->EndPausedSeek(serial);
                // a paused open has shown all it can for now
                if (is->open_paused) {
                    is->open_paused = 0;
                    is->open_pause_due = true;
                    is->req_cond.notify_all();
                }
            }
            continue;
        }
        // (the decoder has a packet again, or starts over)
        is->stalled_serial = -1;
        if (flush) {
            FlushVideo(is);
            afterStall = false;
            ff::av_frame_unref(late);
            ff::av_frame_unref(passed);
            // (a cover is the picture of every place)
            landing = is->video_cover ? NAN : is->seek_landing.load();
            coverTime = is->seek_landing.load();
            // A picture stamped 0 (the file's first, or one without a
            // stamp) takes the video clock: of the place sought, not of the
            // pictures decoded before the seek.
            if (std::isfinite(coverTime)) is->video_clock = coverTime;
            decoderEnded = false;
            chainEnded = chainReady ? true : false;  // rebuilt at the next picture
            continue;
        }
        if (decoderEnded) {
            // The input went on after its end (a file still being written):
            // the drained decoder starts again at a key picture (one it
            // decodes whole), the filters are made anew.
            if (!pkt->data || !(pkt->flags & AV_PKT_FLAG_KEY)) {
                ff::av_packet_unref(pkt);
                continue;  // another end of the input, or a picture that needs those before it
            }
            ff::avcodec_flush_buffers(is->video_ctx);
            decoderEnded = false;
            {
                std::lock_guard<std::mutex> g(is->pictq_mutex);
                is->video_drained = 0;
                is->pictures_ended_serial = -1;
            }
        }
        int s = ff::avcodec_send_packet(is->video_ctx, pkt->data ? pkt : nullptr);
        if (s < 0 && s != AVERROR(EAGAIN) && s != AVERROR_EOF)
            is->Owner->LogLine(llInfo, "video decoding error: %s", ErrorCodeMessage(s).c_str());
        ff::av_packet_unref(pkt);
    }
    ff::av_packet_free(&pkt);
    ff::av_frame_free(&late);
    ff::av_frame_free(&held);
    ff::av_frame_free(&passed);
    ff::av_frame_free(&filt);
    ff::av_frame_free(&frame);
    if (!is->videoq.Aborted()) is->VideoEnded();
}

namespace {

int video_open(TVideoState* is, bool AForce)
{
    TCustomPlayer* p = is->Owner;
    int w, h;
    const bool full = p->is_full_screen() && p->Ffs_screen_width > 0 && p->Ffs_screen_height > 0;
    if (full) {
        w = p->Ffs_screen_width;
        h = p->Ffs_screen_height;
    } else if (p->ScreenWidth() > 0 && p->ScreenHeight() > 0) {
        w = p->ScreenWidth();
        h = p->ScreenHeight();
    } else if (is->filter_out_w > 0) {
        w = is->filter_out_w & ~1;
        h = is->filter_out_h & ~1;
    } else {
        w = 640;
        h = 480;
    }
    if (is->surface && is->width == w && is->height == h && !AForce) return 0;
    std::string err;
    IPlayerVideoOutput* out = p->FVideoOutput;
    auto setMode = [&] { return full ? out->SetFullScreenMode(w, h, err) : out->SetVideoMode(w, h, err); };
    if (!out || !OutputCall(*is->keep, setMode)) {
        // said once, not at every refresh, until a mode is set again
        if (!std::exchange(is->mode_failed, true)) {
            p->LogLine(llError, "SDL: could not set video mode.");
            if (!err.empty()) p->LogLine(llDebug, err);
        }
        return -1;
    }
    if (full && !err.empty()) p->LogLine(llWarning, err);  // not full screen, and why
    is->mode_failed = false;
    is->surface = true;
    is->width = w;
    is->height = h;
    return 0;
}

void video_image_display(TVideoState* is)
{
    TCustomPlayer* p = is->Owner;
    // (only this thread changes the picture on screen: shown_lock keeps it
    // from others' reads, and is not held around the output's call)
    if (!is->shown || !is->shown->data[0]) return;
    AVRational sar = is->shown->sample_aspect_ratio;
    TRect area(is->xleft, is->ytop, is->xleft + is->width, is->ytop + is->height);
    TRect rect = PictureDisplayRect(area, p->AspectRatio(), is->shown->width, is->shown->height,
                                    sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 0);
    {
        std::lock_guard<std::mutex> r(p->FDisplayRectLock);
        p->FDisplayRect = rect;
    }
    IPlayerVideoOutput* out = p->FVideoOutput;
    OutputCall(*is->keep, [&] {
        out->Display(is->shown, rect);
        return true;
    });
}

void video_display(TVideoState* is)
{
    if (!is->Owner->FVideoOutput) return;
    if (!is->surface && video_open(is, false) < 0) return;
    if (is->audio_st && is->show_mode != 0)
        video_audio_display(is);
    else if (is->video_st)
        video_image_display(is);
}

// Shows the picture at the read index: it becomes the picture on screen.
void ShowQueuedPicture(TVideoState* is)
{
    TPictureSlot& slot = is->pictq[is->pictq_rindex];
    {
        std::lock_guard<std::mutex> g(is->shown_lock);
        ff::av_frame_unref(is->shown);
        ff::av_frame_move_ref(is->shown, slot.Frame);
        is->shown_pts = slot.pts;
        expire_subtitles(is, slot.pts);
        blend_subtitles(is, is->shown, slot.pts);
    }
    TCustomPlayer* p = is->Owner;
    p->Fframe_width = is->shown->width;
    p->Fframe_height = is->shown->height;
    video_display(is);
}

void video_refresh(TVideoState* is, bool ARefresh)
{
    TCustomPlayer* p = is->Owner;
    if (!is->video_st) {
        if (is->audio_st) {
            video_display(is);
            p->UpdatePosition();
        }
        return;
    }
    bool planned = true;
    for (;;) {
        int size;
        {
            std::lock_guard<std::mutex> g(is->pictq_mutex);
            size = is->pictq_size;
        }
        if (size == 0) {
            std::unique_lock<std::mutex> g(is->pictq_mutex);
            // every picture the decoder gave is shown, and it has no more
            // (or none before the sound queued is played)
            const int serial = is->flush_serial;
            if (is->pictq_size == 0 &&
                ((is->video_drained && is->drained_serial == serial) || is->stalled_serial == serial))
                is->pictures_ended_serial = serial;
            const double dropped = is->frame_last_dropped_pts;
            if (!std::isnan(dropped)) {
                // A picture dropped before the latest seek (the video thread
                // has not reached the seek's flush yet) tells nothing of the
                // new place: it is forgotten, never taken as the new seek's.
                if (is->frame_last_dropped_serial != is->flush_serial)
                    is->frame_last_dropped_pts = NAN;
                else if (std::isnan(double(is->frame_last_pts)) || dropped > is->frame_last_pts) {
                    update_video_pts(is, dropped, is->frame_last_dropped_pos, is->frame_last_dropped_serial);
                    is->frame_last_dropped_pts = NAN;
                }
            }
            g.unlock();
            if (!ARefresh) video_display(is);
            break;
        }
        TPictureSlot& slot = is->pictq[is->pictq_rindex];
        if (slot.skip || slot.serial < is->flush_serial) {  // flushed, or of the place before a seek
            pictq_next_picture(is);
            continue;
        }
        // The picture on screen lasts until this one's time, however long
        // it stands (a still of minutes in a slide talk or a screen
        // recording, a paused programme recorded): cut short, the pictures
        // after it would run ahead. A jump of the time stamps (the sound
        // leaps with it) is no duration: the picture lasts as long as the
        // one before it, and this one follows without a wait.
        const double lastPts = is->frame_last_pts;
        const bool jump = PicturesJump(is, lastPts, slot.pts);
        double last = slot.pts - lastPts;
        if (last > 0 && !jump) is->frame_last_duration = last;
        double delay = ComputeTargetDelay(is->frame_last_duration, clock_diff(is), SyncsToMaster(is),
                                          kMaxFrameDurationContinuous);
        double now = NowSeconds();
        if (now < is->frame_timer + delay) {
            // (the position comes from the clock: it is told whether or not
            // a picture is due, a cover waiting to be shown again included)
            if (!ARefresh) video_display(is);
            break;
        }
        if (delay > 0) {
            double n = std::floor((now - is->frame_timer) / delay);
            is->frame_timer += n > 1 ? n * delay : delay;
        }
        {
            std::lock_guard<std::mutex> g(is->pictq_mutex);
            update_video_pts(is, slot.pts, slot.pos, slot.serial);
            // Past a jump, the pictures' clock is apart from the sound's
            // until the sound passes it too (or has passed it already).
            if (jump && is->audio_st) is->clocks_apart_serial = slot.serial;
            // a picture after a stall: the pictures move again
            if (is->pictures_ended_serial == slot.serial && !slot.standing) is->pictures_ended_serial = -1;
        }
        if (size == 2 && !is->IsDevice) {
            // (across a jump of the time stamps, the picture's own duration)
            const double nextPts = is->pictq[(is->pictq_rindex + 1) % 2].pts;
            double next = nextPts - slot.pts;
            if (!(next >= 0) || PicturesJump(is, slot.pts, nextPts)) next = slot.duration;
            int framedrop = p->framedrop();
            if ((framedrop > 0 || (framedrop != 0 && is->audio_st)) && now > is->frame_timer + next) {
                ++is->frame_drops_late;
                pictq_next_picture(is);
                planned = false;
                continue;
            }
        }
        ShowQueuedPicture(is);
        pictq_next_picture(is);
        break;
    }
    if (planned) p->UpdatePosition();
}

}  // namespace

void stream_toggle_pause(TVideoState* is)
{
    if (is->paused) {
        double now = NowSeconds();
        is->frame_timer += now + is->video_current_pts_drift - is->video_current_pts;
        // (a cover's clock goes on from where it stood)
        if (is->read_pause_return != AVERROR(ENOSYS) && !is->video_cover)
            is->video_current_pts = is->video_current_pts_drift + now;
        is->video_current_pts_drift = is->video_current_pts - now;
        // the audio clock resumes where it stood (the place a seek made
        // while paused landed at, above all)
        std::lock_guard<std::mutex> g(is->audio_clock_lock);
        // (one standing until the sound of its place is heard stands on)
        if (is->audio_current_pts_drift != 0) is->audio_current_pts_drift = is->audio_current_pts - now;
        is->paused = 0;
    } else {
        // The video clock stands where it was told, not where the picture on
        // screen began (up to a picture earlier): a pause never takes the
        // place told back. A cover has no pictures to come that would give
        // the place: its clock stands where it is now.
        if (is->video_current_pts_drift != 0)
            is->video_current_pts =
                is->video_cover ? NowSeconds() + is->video_current_pts_drift : get_shown_video_clock(is);
        // The sound clock stands where it was heard at the pause too, not
        // where the last block of sound was handed over (up to a block
        // earlier): a pause never moves the position back.
        {
            std::lock_guard<std::mutex> g(is->audio_clock_lock);
            if (is->audio_current_pts_drift != 0) is->audio_current_pts = get_audio_clock(is);
            is->paused = 1;
        }
        // (after the flag: a seek begun meanwhile reads it and holds itself)
        is->HoldSeekForPause();
    }
}

namespace {

// The events of SDL's own queue, when SDL draws (its own window's, above all:
// without a window to draw into, or full screen on X): closing the window
// closes the file (True), a new size lays the display out again, an expose
// draws the picture on screen again (paused too), and Esc leaves full screen.
bool ReadSDLEvents(TVideoState* is, bool& ARelayout, bool& AExpose)
{
    TCustomPlayer* p = is->Owner;
    TSDLVideoOutput* sdl = p->FSDLVideo.get();
    if (!sdl || p->FVideoOutput != sdl) return false;
    SDL_Event e;
    while (OutputCall(*is->keep, [&] { return sdl->PollEvent(e); })) {
        switch (e.type) {
        case SDL_QUIT:
            return true;
        case SDL_VIDEORESIZE:
            if (e.resize.w > 0 && e.resize.h > 0 && !p->is_full_screen()) {
                p->Fscreen_width = e.resize.w;
                p->Fscreen_height = e.resize.h;
                ARelayout = true;
            }
            break;
        case SDL_VIDEOEXPOSE:
            AExpose = true;
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE && p->is_full_screen()) {
                p->set_is_full_screen(false);
                ARelayout = true;
            }
            break;
        default:
            break;  // keys and the pointer have no effect
        }
    }
    return false;
}

// The opened file's first picture is on screen, or none will come (none can
// before the sound queued is played: paused, it is not).
bool OpenPictureShown(TVideoState* is)
{
    if (!is->video_st || !is->video_thread_running) return true;
    {
        std::lock_guard<std::mutex> g(is->shown_lock);
        if (is->shown && is->shown->data[0]) return true;
    }
    std::lock_guard<std::mutex> g(is->pictq_mutex);
    return (is->video_drained || is->stalled_serial == is->flush_serial) && is->pictq_size == 0;
}

}  // namespace

void event_loop(TVideoState* is)
{
    TCustomPlayer* p = is->Owner;
    // A paused open is reported once its first picture is on screen (or
    // once it is plain there is none): who hears of the pause sees the
    // picture of the place it holds.
    bool openPausePending = false;
    for (;;) {
        bool relayout = false, expose = false, fill = false;
        {
            std::unique_lock<std::mutex> l(is->req_lock);
            int period = is->audio_st && is->show_mode != 0 ? p->rdftspeed() : 5;
            is->req_cond.wait_for(l, std::chrono::milliseconds(period), [is] {
                return is->req_quit || is->req_relayout || is->req_expose || is->req_fill || is->req_step_pause ||
                       is->open_pause_due;
            });
            if (is->req_quit) return;
            relayout = std::exchange(is->req_relayout, false);
            expose = std::exchange(is->req_expose, false);
            fill = std::exchange(is->req_fill, false);
        }
        std::lock_guard<TCustomPlayer::TDataLock> d(p->FDataLock);
        if (ReadSDLEvents(is, relayout, expose)) {
            p->FClosedBySDL = true;  // its window goes too
            return;
        }
        if (is->open_pause_due.exchange(false)) openPausePending = true;
        if (is->req_step_pause) {
            if (!is->paused) stream_toggle_pause(is);
            is->req_step_pause = false;
        }
        if (IPlayerVideoOutput* out = p->FVideoOutput; fill && is->surface && out) {
            // another show mode: it starts on a black area
            OutputCall(*is->keep, [&] {
                out->FillRect(TRect(is->xleft, is->ytop, is->xleft + is->width, is->ytop + is->height), 0);
                return true;
            });
            is->xpos = is->xleft;
            if (is->paused || !is->video_st) video_display(is);
        }
        if (relayout) {
            video_open(is, true);
            video_display(is);
        } else if (expose) {
            video_display(is);
        }
        video_refresh(is, true);
        if (openPausePending && OpenPictureShown(is)) {
            openPausePending = false;
            p->SetState(psPause);
        }
    }
}
