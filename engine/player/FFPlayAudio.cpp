// The audio callback: decodes the audio queue, converts to the device's
// signed 16-bit format, shortens blocks towards a video master clock, applies
// mute and volume, feeds the audio hook and keeps the audio clock.
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/SwResampleStubs.h"
#include "engine/common/FFLog.h"
#include "engine/player/FFPlayState.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace {

// Converts the decoded frame into audio_buf2; its size in bytes, or -1.
int ConvertFrame(TVideoState* is, AVFrame* AFrame)
{
    TCustomPlayer* p = is->Owner;
    AVChannelLayout layout{};
    if (AFrame->ch_layout.nb_channels > 0 && ff::av_channel_layout_check(&AFrame->ch_layout))
        ff::av_channel_layout_copy(&layout, &AFrame->ch_layout);
    else
        ff::av_channel_layout_default(&layout, is->audio_ctx->ch_layout.nb_channels);
    AVSampleFormat fmt = AVSampleFormat(AFrame->format);
    if (fmt != is->audio_src_fmt || AFrame->sample_rate != is->audio_src_freq ||
        ff::av_channel_layout_compare(&layout, &is->audio_src_layout) != 0 || !is->swr_ctx) {
        ff::swr_free(&is->swr_ctx);
        int ret = ff::swr_alloc_set_opts2(&is->swr_ctx, &is->audio_tgt_layout, AV_SAMPLE_FMT_S16, is->audio_hw.Rate,
                                          &layout, fmt, AFrame->sample_rate, 0, nullptr);
        if (ret < 0 || ff::swr_init(is->swr_ctx) < 0) {
            p->LogLine(llError,
                               "Cannot create sample rate converter for conversion of %d Hz %s %d channels to %d Hz %s "
                               "%d channels!",
                               AFrame->sample_rate, ff::av_get_sample_fmt_name(fmt), layout.nb_channels,
                               is->audio_hw.Rate, "s16", is->audio_hw.Channels);
            ff::swr_free(&is->swr_ctx);
            ff::av_channel_layout_uninit(&layout);
            is->audio_src_fmt = AV_SAMPLE_FMT_NONE;
            return -1;
        }
        is->audio_src_fmt = fmt;
        is->audio_src_freq = AFrame->sample_rate;
        ff::av_channel_layout_uninit(&is->audio_src_layout);
        ff::av_channel_layout_copy(&is->audio_src_layout, &layout);
    }
    ff::av_channel_layout_uninit(&layout);
    int frameBytes = 2 * is->audio_hw.Channels;
    int room = kAudioBufSize / frameBytes;
    uint8_t* out = is->audio_buf2.data();
    // every plane of a planar frame goes in (extended_data)
    int n = ff::swr_convert(is->swr_ctx, &out, room, const_cast<const uint8_t**>(AFrame->extended_data),
                            AFrame->nb_samples);
    if (n < 0) {
        p->LogLine(llInfo, "audio_resample() failed");
        return -1;
    }
    if (n == room) {
        p->LogLine(llInfo, "warning: audio buffer is probably too small");
        ff::swr_init(is->swr_ctx);
    }
    return n * frameBytes;
}

// Where the sound of the place played from is due (seconds of the input;
// NaN: unknown): the place a seek asked for; else the first picture of that
// place, while pictures move; else, at the stream's first sound, where the
// file was opened at.
double SoundDueFrom(TVideoState* is, double ALanding)
{
    if (std::isfinite(ALanding)) return ALanding;
    if (HasMovingVideo(is)) {
        std::lock_guard<std::mutex> g(is->pictq_mutex);
        if (is->first_picture_serial == is->audio_data_serial) return is->first_picture_pts;
    }
    return is->audio_lead == TVideoState::slOpen ? is->open_place.load() : NAN;
}

// The first sound at AAt is due later than AFrom, within the file: time
// stamps past its end (or, its length unknown, a leap of kFarAhead or more)
// are no late start worth waiting for in silence.
bool SoundDueLater(TVideoState* is, double AFrom, double AAt)
{
    if (!std::isfinite(AFrom) || !(AAt - AFrom > 0.001)) return false;
    if (is->Duration > 0) return AAt <= (is->StartTime + is->Duration) / 1000000.0;
    return AAt - AFrom < kFarAhead;
}

// A block of the silence before the held frame, from audio_clock on: its
// size in audio_buf, or 0 once the frame is due.
int SilenceBeforeHeld(TVideoState* is, double& APts)
{
    const int frameBytes = 2 * is->audio_hw.Channels, rate = is->audio_hw.Rate;
    const int64_t left = std::llround((is->audio_lead_to - is->audio_clock) * rate);
    // (blocks of the device's size, as the file's own sound comes)
    const int64_t frames = std::min<int64_t>(left, int64_t(is->silence_buf.size()) / frameBytes);
    if (frames <= 0) return 0;
    const int size = int(frames) * frameBytes;
    std::memset(is->audio_buf2.data(), 0, size_t(size));
    is->audio_buf = is->audio_buf2.data();
    APts = is->audio_clock;
    is->audio_clock += double(frames) / rate;
    return size;
}

// One block of converted audio in audio_buf; its size, or -1 (silence).
int audio_decode_frame(TVideoState* is, double& APts)
{
    for (;;) {
        if (is->paused || is->audioq.Aborted()) return -1;
        // While playing, the sound of a seek's place waits for the seek's
        // picture: played while the pictures are still decoded up to the
        // place, it ran ahead of them, and the place told (the picture's)
        // lagged what was heard, then caught up at once. (Sound of an
        // earlier place is decoded on: the seek's flush is behind it.)
        const int soundSerial = is->audio_data_serial;
        if (soundSerial == is->flush_serial && soundSerial != is->video_clock_serial && HasMovingVideo(is)) return -1;
        int r = 0;
        const bool held = is->audio_frame_held;
        if (held) {
            is->audio_frame_held = false;
            // (of the place before a seek: what follows it is decoded on)
            if (soundSerial != is->flush_serial) {
                ff::av_frame_unref(is->audio_frame);
                continue;
            }
            const int silence = SilenceBeforeHeld(is, APts);
            if (silence > 0) {
                is->audio_frame_held = true;
                return silence;
            }
        } else {
            r = ff::avcodec_receive_frame(is->audio_ctx, is->audio_frame);
            if (r == AVERROR_EOF) is->audio_eof_serial = soundSerial;  // (the decoder has given its last)
        }
        if (r == 0) {
            AVFrame* f = is->audio_frame;
            is->audio_eof_serial = -1;
            if (f->pts != AV_NOPTS_VALUE) {
                const double at = f->pts * av_q2d(is->audio_st.load()->time_base);
                // A leap of the sound's time stamps that the pictures make
                // too (recordings joined end to end): the clock it sets is
                // apart from the pictures' until they pass it as well.
                if (is->audio_decoded_serial == soundSerial && std::fabs(at - is->audio_clock) > TTimeStampLeaps::kLeap) {
                    std::lock_guard<std::mutex> g(is->leaps_lock);
                    if (is->leaps.SoundLeapIsShared(is->audio_clock, at)) is->audio_data_jumped = true;
                }
                is->audio_clock = at;
            }
            is->audio_decoded_serial = soundSerial;
            // After a seek, the sound before the place asked for.
            const double landing = is->audio_landing;
            if (!std::isnan(landing)) {
                const double end = is->audio_clock + (f->sample_rate > 0 ? double(f->nb_samples) / f->sample_rate : 0);
                if (f->pts != AV_NOPTS_VALUE && end <= landing) {
                    ff::av_frame_unref(f);
                    continue;
                }
                is->audio_landing = NAN;
            }
            // The first sound of the place played from, when it starts
            // later (a recording whose sound begins after its pictures):
            // silence up to it, the clock running through it, so that the
            // pictures before it are shown in their time and the sound
            // joins them at its own. (Taken as the place's start, the
            // clock leapt there, and the pictures before it were late.)
            if (!held && is->audio_lead != TVideoState::slNone) {
                const double from = SoundDueFrom(is, landing);
                is->audio_lead = TVideoState::slNone;
                if (f->pts != AV_NOPTS_VALUE && SoundDueLater(is, from, is->audio_clock)) {
                    is->audio_lead_to = is->audio_clock;
                    is->audio_clock = from;
                    is->audio_frame_held = true;
                    continue;
                }
            }
            int size = ConvertFrame(is, f);
            int samples = f->nb_samples, rate = f->sample_rate;
            ff::av_frame_unref(f);
            if (size < 0) continue;
            is->audio_buf = is->audio_buf2.data();
            APts = is->audio_clock;
            if (rate > 0) is->audio_clock += double(samples) / rate;
            return size;
        }
        // the decoder wants a packet; the callback never waits for one
        bool flush = false;
        int serial = is->audio_data_serial;
        int g = is->audioq.Get(is->audio_pkt, false, flush, &serial);
        if (g <= 0) return -1;
        if (flush) {
            ff::avcodec_flush_buffers(is->audio_ctx);
            is->audio_landing = is->seek_landing.load();
            is->audio_decoded_serial = -1;
            is->audio_data_jumped = false;
            // The first sound after the stream opened or after a seek is
            // looked at (a flush that is no seek goes on where the reading
            // was).
            const bool opening = std::exchange(is->audio_opening, false);
            is->audio_lead = opening && serial == 0              ? TVideoState::slOpen
                             : opening || serial != is->audio_data_serial ? TVideoState::slSeek
                                                                         : TVideoState::slNone;
            is->audio_data_serial = serial;
            continue;
        }
        if (r == AVERROR_EOF) {
            if (!is->audio_pkt->data) {
                ff::av_packet_unref(is->audio_pkt);
                continue;
            }
            // the input went on after its end: the drained decoder starts again
            ff::avcodec_flush_buffers(is->audio_ctx);
        }
        int s = ff::avcodec_send_packet(is->audio_ctx, is->audio_pkt->data ? is->audio_pkt : nullptr);
        if (s < 0 && s != AVERROR_EOF && s != AVERROR(EAGAIN))
            is->Owner->LogLine(llInfo, "avcodec_decode_audio3() failed");
        ff::av_packet_unref(is->audio_pkt);
    }
}

// The block shortened towards a video or external master clock.
int synchronize_audio(TVideoState* is, int ASize)
{
    bool videoMaster = is->av_sync_type == AV_SYNC_VIDEO_MASTER && is->video_st;
    if (!videoMaster && is->av_sync_type != AV_SYNC_EXTERNAL_CLOCK) return ASize;
    // (none while a clock is of the place before a seek)
    const int serial = is->flush_serial;
    const bool stale = is->audio_clock_serial != serial || (videoMaster && is->video_clock_serial != serial);
    double diff = stale ? NAN : get_audio_clock(is) - get_master_clock(is);
    double avg = 0;
    if (!is->audio_diff.Add(diff, avg)) return ASize;
    return CorrectedAudioSize(ASize, diff, is->audio_hw.Rate, 2 * is->audio_hw.Channels, kAudioBufSize);
}

// The sound of the place played has ended while the pictures go on: the
// decoder has given its last at the input's end, or all the sound read of
// this place has been heard and the reading, full of pictures, holds none.
bool SoundHasEnded(TVideoState* is)
{
    if (!is->video_st || is->video_cover) return false;
    const int serial = is->flush_serial;
    if (is->audio_data_serial != serial || is->audio_clock_serial != serial) return false;
    if (is->audio_eof_serial == serial) return true;
    return is->sound_read_absent_serial == serial && is->audio_current_pts_drift != 0 &&
           is->audio_decoded_serial == serial && !is->audio_frame_held && is->audioq.Count() == 0;
}

}  // namespace

void sdl_audio_callback(TVideoState* is, uint8_t* AStream, int ALength)
{
    TCustomPlayer* p = is->Owner;
    int64_t callbackTime = NowMicros();
    is->audio_callback_time = callbackTime;
    // A seek or flush drops what is left of the current block.
    int serial = is->audio_flush_serial;
    if (serial != is->audio_seen_serial) {
        is->audio_seen_serial = serial;
        is->audio_buf_index = is->audio_buf_size;
    }
    while (ALength > 0) {
        if (is->audio_buf_index >= is->audio_buf_size) {
            if (is->audioq.Aborted()) break;
            double pts = 0;
            int size = audio_decode_frame(is, pts);
            if (size < 0) {
                is->audio_buf = is->silence_buf.data();
                is->audio_buf_size = int(is->silence_buf.size());
            } else {
                if (!p->FEventsCut && p->AudioHook() && p->OnAudioHook) {
                    // the handler's failure is logged; the sound plays on
                    try {
                        p->OnAudioHook(p->AsSender(), int64_t(std::llround(pts * 1000000)) - is->StartTime,
                                       is->audio_buf, size, is->audio_hw.Rate, is->audio_hw.Channels);
                    } catch (const std::exception& e) {
                        p->LogHookError("OnAudioHook", e);
                    } catch (...) {
                        p->LogHookError("OnAudioHook", std::runtime_error("unknown exception"));
                    }
                }
                if (is->show_mode != 0) update_sample_display(is, is->audio_buf, size);
                is->audio_buf_size = synchronize_audio(is, size);
            }
            is->audio_buf_index = 0;
        }
        int n = std::min(is->audio_buf_size - is->audio_buf_index, ALength);
        MixSamples(reinterpret_cast<int16_t*>(AStream),
                   reinterpret_cast<const int16_t*>(is->audio_buf + is->audio_buf_index), n / 2, p->AudioVolume(),
                   p->Mute());
        is->audio_buf_index += n;
        AStream += n;
        ALength -= n;
    }
    if (ALength > 0) std::memset(AStream, 0, size_t(ALength));
    is->audio_write_buf_size = is->audio_buf_size - is->audio_buf_index;
    double bytesPerSec = double(is->audio_hw.Rate) * is->audio_hw.Channels * 2;
    // (a pause, a resume or a seek's landing may set the clock meanwhile)
    std::lock_guard<std::mutex> g(is->audio_clock_lock);
    if (!is->paused && is->audio_buf != is->silence_buf.data() && is->audio_data_serial == is->flush_serial) {
        // what sounds now: before the block just filled and the device's queue
        double unheard = double(is->audio_hw.BufferBytes) + is->audio_hw.LatencyBytes + is->audio_write_buf_size;
        double pts = is->audio_clock - unheard / bytesPerSec;
        // A clock standing at a place (a seek's landing, the start) stands
        // until the sound from there is heard: the device still plays what
        // it had before it, and the place told would go back.
        const bool standing = is->audio_current_pts_drift == 0 && is->audio_clock_serial == is->audio_data_serial;
        if (!standing || pts >= is->audio_current_pts) {
            is->audio_current_pts = pts;
            is->audio_current_pts_drift = pts - callbackTime / 1000000.0;
            is->audio_clock_serial = is->audio_data_serial;
            is->sound_ended_serial = -1;
            if (std::exchange(is->audio_data_jumped, false)) is->clocks_apart_serial = is->audio_data_serial;
        }
    } else if (!is->paused && SoundHasEnded(is)) {
        // The sound has ended before the pictures: its clock runs on with
        // real time from where it stands, and the pictures keep their pace
        // to their end (a clock standing at the last sample would hold
        // them back ever more).
        if (is->sound_ended_serial != is->audio_clock_serial) {
            if (is->audio_current_pts_drift == 0)
                is->audio_current_pts_drift = is->audio_current_pts - callbackTime / 1000000.0;
            is->sound_ended_serial = is->audio_clock_serial.load();
        }
    } else if (!is->paused) {
        // No sound to play, or sound of the place before a seek (which tells
        // nothing of the new place): the clock stands where the last sound
        // was, or at the place sought until its sound is heard.
        is->audio_current_pts_drift = 0;
        is->sound_ended_serial = -1;
    }
}
