// The read thread of an open file: opens the input and its streams, then
// demultiplexes into the packet queues, carrying out seeks and flushes,
// throttling itself and marking the end of the input.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/bindings/SwResampleStubs.h"
#include "engine/common/FFLog.h"
#include "engine/common/FFTexts.h"
#include "engine/common/MainThread.h"
#include "engine/common/SourceReaders.h"
#include "engine/common/StreamSpecifiers.h"
#include "engine/common/TextFormat.h"
#include "engine/common/UnicodeProtocol.h"
#include "engine/decoder/FFDecode.h"
#include "engine/filters/UprightTurn.h"
#include "engine/player/FFPlayState.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

int decode_interrupt_cb(void* AOpaque)
{
    auto* player = static_cast<TCustomPlayer*>(AOpaque);
    TVideoState* cb = player->FVideoStateCB.load();
    if (cb && cb->abort_request) {
        player->LogLine(llInfo, "connecting/reading broken");
        return 1;
    }
    int64_t last = player->FLastRead.load();
    if (last == 0) {  // Stop cancels a pending call whatever the time-out
        player->LogLine(llInfo, "connecting/reading canceled");
        return 1;
    }
    if (last == INT64_MAX || player->ReadTimeout() <= 0) return 0;
    if (NowMicros() - last <= int64_t(player->ReadTimeout()) * 1000) return 0;
    player->LogLine(llInfo, "connecting/reading timeout");
    return 1;
}

void LogError(TVideoState* is, const std::string& AMsg)
{
    is->last_error = AMsg;
    is->Owner->LogLine(llError, AMsg);
}

void PutFlushAll(TVideoState* is)
{
    {
        // (the reading starts over at another place)
        std::lock_guard<std::mutex> g(is->leaps_lock);
        is->leaps.Clear();
    }
    if (is->audio_stream >= 0) {
        is->audioq.Flush();
        is->audioq.PutFlush(is->flush_serial);
        ++is->audio_flush_serial;
    }
    if (is->video_stream >= 0) {
        is->videoq.Flush();
        is->videoq.PutFlush(is->flush_serial);
        is->cover_queued = false;
    }
    if (is->subtitle_stream >= 0) {
        is->subtitleq.Flush();
        is->subtitleq.PutFlush(is->flush_serial);
    }
}

// The time stamps of a packet of sound or of moving pictures read: what
// tells a still from a jump of the time stamps (PicturesJump).
void NoteTimeStamps(TVideoState* is, const AVPacket* APkt, const AVStream* AStream, bool ASound)
{
    const double tb = av_q2d(AStream->time_base);
    // (the pictures by their decoding order, in which they are read)
    const int64_t t = ASound || APkt->dts == AV_NOPTS_VALUE ? APkt->pts : APkt->dts;
    const double at = t == AV_NOPTS_VALUE ? NAN : double(t) * tb;
    std::lock_guard<std::mutex> g(is->leaps_lock);
    if (ASound)
        is->leaps.AddSound(at, double(APkt->duration) * tb);
    else
        is->leaps.AddPicture(at);
}

bool QueuesFull(TVideoState* is)
{
    if (is->audioq.Size() + is->videoq.Size() + is->subtitleq.Size() > kMaxQueueSize) return true;
    bool audioEnough = is->audio_stream < 0 || is->audioq.Size() > 327680;
    // (a cover has its one packet, given again after each seek: the sound
    // alone says when enough is read)
    bool videoEnough = is->video_stream < 0 || !is->video_thread_running ||
                       (is->video_cover ? is->cover_queued || is->audio_stream >= 0 : is->videoq.Count() > 5);
    return audioEnough && videoEnough;
}

// The player's decoder settings on a decoder about to be opened.
void ApplyDecoderSettings(TVideoState* is, AVCodecContext* ctx, const AVCodec* codec)
{
    TCustomPlayer* player = is->Owner;
    ctx->workaround_bugs = player->workaround_bugs();
    int lowres = player->lowres();
    if (lowres > codec->max_lowres) {
        player->LogLine(llWarning,
                           "The maximum value for lowres supported by the decoder is %d", codec->max_lowres);
        lowres = codec->max_lowres;
    }
    ctx->lowres = lowres;
    ctx->idct_algo = player->idct_algo();
    if (player->fast()) ctx->flags2 |= AV_CODEC_FLAG2_FAST;
    ctx->skip_frame = player->skip_frame();
    ctx->skip_idct = player->skip_idct();
    ctx->skip_loop_filter = player->skip_loop_filter();
    // recognition levels: careful, compliant, aggressive, very aggressive
    const int recognition = player->error_recognition();
    int ef = 0;
    if (recognition >= 1) ef |= AV_EF_CAREFUL;
    if (recognition >= 2) ef |= AV_EF_COMPLIANT;
    if (recognition >= 3) ef |= AV_EF_AGGRESSIVE;
    ctx->err_recognition = ef;
    ctx->error_concealment = player->error_concealment();
}

}  // namespace

int stream_component_open(TVideoState* is, int AStreamIndex)
{
    AVFormatContext* ic = is->ic;
    if (AStreamIndex < 0 || AStreamIndex >= int(ic->nb_streams)) return -1;
    TCustomPlayer* player = is->Owner;
    AVStream* st = ic->streams[AStreamIndex];
    // a decoder named for the stream's kind stands in for the default one
    const std::string& forced = st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO    ? player->audio_codec_name()
                                : st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO  ? player->video_codec_name()
                                : st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE ? player->subtitle_codec_name()
                                                                                     : std::string();
    const AVCodec* codec = forced.empty() ? ff::avcodec_find_decoder(st->codecpar->codec_id)
                                          : ff::avcodec_find_decoder_by_name(forced.c_str());
    if (codec && codec->type != st->codecpar->codec_type) codec = nullptr;
    if (!codec) {
        LogError(is, "Cannot find decoder.");
        return -1;
    }
    AVCodecContext* ctx = ff::avcodec_alloc_context3(codec);
    if (!ctx) return -1;
    if (ff::avcodec_parameters_to_context(ctx, st->codecpar) < 0) {
        ff::avcodec_free_context(&ctx);
        return -1;
    }
    ctx->pkt_timebase = st->time_base;
    ApplyDecoderSettings(is, ctx, codec);
    AVDictionary* opts = FilterCodecOptions(player->FOptions.codec_opts, codec, ic, st);
    if (!ff::av_dict_get(opts, "threads", nullptr, 0)) ff::av_dict_set(&opts, "threads", "auto", 0);
    if (codec->type == AVMEDIA_TYPE_AUDIO && ctx->ch_layout.nb_channels > 2 && codec->priv_class &&
        ff::av_opt_find(const_cast<AVClass**>(&codec->priv_class), "downmix", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
        ff::av_dict_set(&opts, "downmix", "stereo", 0);  // decoders that can downmix do it themselves
    if (codec->type == AVMEDIA_TYPE_AUDIO && (ctx->sample_rate <= 0 || ctx->ch_layout.nb_channels <= 0)) {
        ff::av_dict_free(&opts);
        ff::avcodec_free_context(&ctx);
        LogError(is, "Invalid sample rate or channel count!");
        return -1;
    }
    if (ff::avcodec_open2(ctx, codec, &opts) < 0) {
        ff::av_dict_free(&opts);
        ff::avcodec_free_context(&ctx);
        LogError(is, "avcodec_open2() failed.");
        return -1;
    }
    if (const AVDictionaryEntry* t = ff::av_dict_get(opts, "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
        LogError(is, FormatText("Option %s not found.", t->key));
        ff::av_dict_free(&opts);
        ff::avcodec_free_context(&ctx);
        return AVERROR_OPTION_NOT_FOUND;
    }
    ff::av_dict_free(&opts);

    if (ctx->codec_type == AVMEDIA_TYPE_AUDIO) {
        if (!player->FAudioOutput) {
            ff::avcodec_free_context(&ctx);
            return -1;
        }
        // The device plays at most stereo; more channels are mixed down.
        int channels = ctx->ch_layout.nb_channels > 2 ? 2 : ctx->ch_layout.nb_channels;
        TAudioSpec wanted, obtained;
        wanted.Rate = ctx->sample_rate;
        wanted.Channels = channels;
        wanted.Samples = 1024;
        std::string err;
        // nothing escapes into the device's thread: a failure is logged once
        // per block and the block is silence
        auto fill = [is](uint8_t* s, int n) {
            try {
                sdl_audio_callback(is, s, n);
            } catch (const std::exception& e) {
                std::memset(s, 0, size_t(n));
                is->Owner->LogLine(llError, std::string("audio callback failed: ") + e.what());
            } catch (...) {
                std::memset(s, 0, size_t(n));
                is->Owner->LogLine(llError, "audio callback failed: unknown exception");
            }
        };
        bool opened = player->FAudioOutput->Open(wanted, obtained, fill, err);
        if (!opened && wanted.Channels != 2) {
            // a device that refuses this count may still play stereo
            wanted.Channels = 2;
            opened = player->FAudioOutput->Open(wanted, obtained, fill, err);
        }
        if (!opened) {
            ff::avcodec_free_context(&ctx);
            is->sound_device_failed = true;
            LogError(is, "SDL_OpenAudio() failed: " + err);
            return -1;
        }
        if (obtained.Format != kAudioS16Native) {
            player->FAudioOutput->Close();
            ff::avcodec_free_context(&ctx);
            LogError(is, FormatText("SDL advised audio format %d is not supported!", obtained.Format));
            return -1;
        }
        if (obtained.Channels <= 0 || obtained.Channels > 8 || obtained.Rate <= 0) {
            player->FAudioOutput->Close();
            ff::avcodec_free_context(&ctx);
            LogError(is, FormatText("SDL advised channel count %d is not supported!", obtained.Channels));
            return -1;
        }
        {
            std::lock_guard<std::mutex> g(is->audio_start_lock);
            is->audio_open = true;
        }
        is->audio_hw = obtained;
        if (is->audio_hw.BufferBytes <= 0) is->audio_hw.BufferBytes = obtained.Samples * obtained.Channels * 2;
        if (is->audio_hw.LatencyBytes < 0) is->audio_hw.LatencyBytes = is->audio_hw.BufferBytes;
        is->audio_block_seconds = double(is->audio_hw.BufferBytes) / (double(obtained.Rate) * obtained.Channels * 2);
        ff::av_channel_layout_default(&is->audio_tgt_layout, obtained.Channels);
        is->audio_src_fmt = AV_SAMPLE_FMT_NONE;
        is->audio_src_freq = 0;
        is->audio_buf2.assign(kAudioBufSize, 0);
        // silence in whole sample frames: a block of the device's size
        is->silence_buf.assign(size_t(obtained.Samples) * obtained.Channels * 2, 0);
        is->audio_frame = ff::av_frame_alloc();
        is->audio_pkt = ff::av_packet_alloc();
        is->audio_need_packet = true;
        is->audio_opening = true;
        is->audio_lead = TVideoState::slNone;
        is->audio_frame_held = false;
        is->audio_ctx = ctx;
        is->audio_st = st;
        is->audio_stream = AStreamIndex;
        is->AudioDuration =
            st->duration != AV_NOPTS_VALUE ? ff::av_rescale_q(st->duration, st->time_base, AVRational{1, 1000000}) : -1;
        is->audio_buf_size = is->audio_buf_index = 0;
        is->audio_diff = TAudioDiffAverage{};
        is->audio_diff.Threshold = 2.0 * obtained.Samples / obtained.Rate;
        is->audioq.Start();
        is->audioq.PutFlush(is->flush_serial);
        st->discard = AVDISCARD_DEFAULT;
    } else if (ctx->codec_type == AVMEDIA_TYPE_VIDEO) {
        is->video_ctx = ctx;
        is->video_st = st;
        is->video_cover = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        // the picture as shown: the filters turn a stored turn upright
        int w = ctx->width, h = ctx->height;
        StreamUprightTurn(st).Apply(w, h);
        is->video_w = w;
        is->video_h = h;
        is->video_stream = AStreamIndex;
        {
            std::lock_guard<std::mutex> g(is->rate_lock);
            is->forced_rate = player->FForceFrameRate;
            is->auto_adjust_rate = player->FAutoAdjustFrameRate;
            is->decoder_rate = TRateQ{};
        }
        // (said with the first picture, when the decoder's rate is known)
        choose_frame_delay(is, false);
        for (TPictureSlot& s : is->pictq)
            if (!s.Frame) s.Frame = ff::av_frame_alloc();
        if (!is->shown) is->shown = ff::av_frame_alloc();
        is->videoq.Start();
        is->videoq.PutFlush(is->flush_serial);
        st->discard = AVDISCARD_DEFAULT;
        is->video_thread_running = true;
        try {
            is->video_tid = std::thread(video_thread, is);
        } catch (const std::system_error& e) {
            // the file goes on without its pictures
            is->video_thread_running = false;
            is->videoq.Abort();
            is->videoq.Flush();
            ff::avcodec_free_context(&is->video_ctx);
            is->video_st = nullptr;
            is->video_stream = -1;
            st->discard = AVDISCARD_ALL;
            LogError(is, std::string("SDL_CreateThread() failed.") + " (" + e.what() + ")");
            return -1;
        }
    } else if (ctx->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        is->subtitle_ctx = ctx;
        is->subtitle_st = st;
        is->subtitle_stream = AStreamIndex;
        is->subtitleq.Start();
        is->subtitleq.PutFlush(is->flush_serial);
        st->discard = AVDISCARD_DEFAULT;
        try {
            is->subtitle_tid = std::thread(subtitle_thread, is);
        } catch (const std::system_error& e) {
            is->subtitleq.Abort();
            is->subtitleq.Flush();
            ff::avcodec_free_context(&is->subtitle_ctx);
            is->subtitle_st = nullptr;
            is->subtitle_stream = -1;
            st->discard = AVDISCARD_ALL;
            LogError(is, std::string("SDL_CreateThread() failed.") + " (" + e.what() + ")");
            return -1;
        }
    } else {
        ff::avcodec_free_context(&ctx);
        return -1;
    }
    return 0;
}

void choose_frame_delay(TVideoState* is, bool ALog)
{
    const AVStream* st = is->video_st;
    if (!st) return;
    const AVRational cr = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
    std::string log;
    {
        std::lock_guard<std::mutex> g(is->rate_lock);
        is->frame_delay = ChooseFrameDelay(is->video_stream, is->forced_rate, is->auto_adjust_rate,
                                           is->decoder_rate, TRateQ{cr.num, cr.den}, log);
    }
    if (ALog && !log.empty()) is->Owner->LogLine(llInfo, log);
}

void stream_component_close(TVideoState* is, int AStreamIndex)
{
    AVFormatContext* ic = is->ic;
    if (!ic || AStreamIndex < 0 || AStreamIndex >= int(ic->nb_streams)) return;
    if (AStreamIndex == is->video_stream) {
        is->videoq.Abort();
        {
            std::lock_guard<std::mutex> g(is->pictq_mutex);
        }
        is->pictq_cond.notify_all();
        if (is->video_tid.joinable()) is->video_tid.join();
        is->video_thread_running = false;
        is->videoq.Flush();
        {
            // the pictures of the old stream go; the one on screen stays
            std::lock_guard<std::mutex> g(is->pictq_mutex);
            for (TPictureSlot& s : is->pictq) ff::av_frame_unref(s.Frame);
            is->pictq_size = is->pictq_rindex = is->pictq_windex = 0;
        }
        is->filters.reset();
        is->filter_w = is->filter_h = is->filter_out_w = is->filter_out_h = 0;
        ff::avcodec_free_context(&is->video_ctx);
        is->video_st = nullptr;
        is->video_cover = false;
        is->video_stream = -1;
    } else if (AStreamIndex == is->subtitle_stream) {
        is->subtitleq.Abort();
        is->subtitle_stream_changed = 1;
        {
            std::lock_guard<std::mutex> g(is->subpq_mutex);
        }
        is->subpq_cond.notify_all();
        if (is->subtitle_tid.joinable()) is->subtitle_tid.join();
        is->subtitleq.Flush();
        free_subpictures(is);  // every decoded subtitle is freed
        ff::avcodec_free_context(&is->subtitle_ctx);
        is->subtitle_st = nullptr;
        is->subtitle_stream = -1;
    } else if (AStreamIndex == is->audio_stream) {
        is->audioq.Abort();
        {
            // (a start from the video thread, ending by itself, waits)
            std::lock_guard<std::mutex> g(is->audio_start_lock);
            if (is->audio_open) is->Owner->FAudioOutput->Close();
            is->audio_open = false;
        }
        is->audioq.Flush();
        ff::swr_free(&is->swr_ctx);
        ff::av_packet_free(&is->audio_pkt);
        ff::av_frame_free(&is->audio_frame);
        ff::av_channel_layout_uninit(&is->audio_tgt_layout);
        ff::av_channel_layout_uninit(&is->audio_src_layout);
        is->audio_buf = nullptr;
        ff::avcodec_free_context(&is->audio_ctx);
        is->audio_st = nullptr;
        is->audio_stream = -1;
        is->AudioDuration = -1;
    }
    ic->streams[AStreamIndex]->discard = AVDISCARD_ALL;
}

namespace {

// Opens the input and its streams; 0, or -1 with the reason in LastErrMsg.
int OpenInput(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    std::string name = FileNameToUTF8(is->filename);
    // Pipes and sockets would block the open where no time-out reaches:
    // refused before opening, as the decoder does. Device nodes (a camera)
    // are played as live inputs. A name FFmpeg opens as a file is looked at
    // as the file it leads to ("file:" spellings too).
    struct stat st{};
    const bool exists = ::stat(FilePathOfName(name).c_str(), &st) == 0;
    const bool deviceNode = exists && S_ISCHR(st.st_mode);
    if (exists && !S_ISREG(st.st_mode) && !deviceNode) {
        player->FLastErrMsg = ErrorCodeText(is->filename, AVERROR(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
        return -1;
    }
    AVFormatContext* ic = ff::avformat_alloc_context();
    if (!ic) {
        player->FLastErrMsg = ErrorCodeText(is->filename, AVERROR(ENOMEM));
        return -1;
    }
    ic->interrupt_callback.callback = decode_interrupt_cb;
    ic->interrupt_callback.opaque = player;
    player->FVideoStateCB = is;
    player->FLastRead = NowMicros();
    // the picture size asked of raw and capture inputs
    AVDictionary* options = nullptr;
    ff::av_dict_copy(&options, player->FOptions.format_opts, 0);
    if (player->Fframe_width_set > 0 && player->Fframe_height_set > 0)
        ff::av_dict_set(&options, "video_size",
                        FormatText("%dx%d", player->Fframe_width_set, player->Fframe_height_set).c_str(), 0);
    int err = OpenSourceInput(&ic, name, player->Ffile_iformat, &options);
    if (err < 0) {
        ff::av_dict_free(&options);
        player->FLastErrMsg = ErrorCodeText(is->filename, err);
        return -1;
    }
    for (const AVDictionaryEntry* t = nullptr; (t = ff::av_dict_get(options, "", t, AV_DICT_IGNORE_SUFFIX));)
        player->LogLine(llError, "Option %s not found, ignored.", t->key);
    ff::av_dict_free(&options);
    if (player->genpts()) ic->flags |= AVFMT_FLAG_GENPTS;
    is->ic = ic;
    if (TBeforeFindStreamInfoEvent h = player->OnBeforeFindStreamInfo) {
        if (player->TriggerEventInMainThread())
            RunInMainThread([&] {
                if (TBeforeFindStreamInfoEvent now = player->OnBeforeFindStreamInfo) now(player->AsSender(), ic);
            });
        else
            h(player->AsSender(), ic);
    }
    player->FLastRead = NowMicros();
    AVDictionary** probing = FindStreamInfoOptions(ic, player->FOptions.codec_opts);
    const unsigned probed = ic->nb_streams;
    err = ff::avformat_find_stream_info(ic, probing);
    player->FLastRead = INT64_MAX;
    if (probing) {
        for (unsigned i = 0; i < probed; ++i) ff::av_dict_free(&probing[i]);
        ff::av_freep(&probing);
    }
    if (err < 0) {
        player->FLastErrMsg = FormatText("%s: could not find codec parameters", is->filename.c_str());
        return -1;
    }
    if (ic->pb) ic->pb->eof_reached = 0, ic->pb->error = 0;
    const char* fmt = ic->iformat ? ic->iformat->name : "";
    is->IsImage2 = std::strcmp(fmt, "image2") == 0 || std::strstr(fmt, "_pipe") != nullptr;
    // capture inputs: never at an end, never late
    const AVClass* cls = ic->iformat ? ic->iformat->priv_class : nullptr;
    is->IsDevice = std::strcmp(fmt, "vfwcap") == 0 || std::strcmp(fmt, "vfwcapture") == 0 ||
                   std::strcmp(fmt, "screencapture") == 0 || std::strcmp(fmt, "wavecapture") == 0 ||
                   (cls && AV_IS_INPUT_DEVICE(cls->category)) || deviceNode;
    const bool jumps = ic->iformat && (ic->iformat->flags & AVFMT_TS_DISCONT);
    if (player->Fseek_by_bytes < 0) player->Fseek_by_bytes = jumps ? 1 : 0;
    is->max_frame_duration = MaxFrameDuration(jumps);
    is->StartTime = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    is->audio_current_pts = is->StartTime / 1000000.0;  // until the sound plays
    is->open_place = player->Fstart_time != AV_NOPTS_VALUE ? NAN : is->StartTime / 1000000.0;
    is->Duration = ic->duration != AV_NOPTS_VALUE ? ic->duration : -1;
    if (player->Fstart_time != AV_NOPTS_VALUE) {
        int64_t target = player->Fstart_time + (ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0);
        player->FLastRead = NowMicros();
        int r = ff::avformat_seek_file(ic, -1, INT64_MIN, target, INT64_MAX, 0);
        if (r < 0) r = ff::av_seek_frame(ic, -1, target, AVSEEK_FLAG_BACKWARD);
        player->FLastRead = INT64_MAX;
        if (r < 0)
            LogError(is, FormatText("%s: could not seek to position %0.3f", is->filename.c_str(), target / 1000000.0));
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i) ic->streams[i]->discard = AVDISCARD_ALL;
    int video = -1, audio = -1;
    if (!player->Fvideo_disable && player->FVideoOutput)
        video = ff::av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, player->wanted_stream(AVMEDIA_TYPE_VIDEO), -1, nullptr,
                                        0);
    if (!player->Faudio_disable && player->FAudioOutput)
        audio = ff::av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, player->wanted_stream(AVMEDIA_TYPE_AUDIO), video,
                                        nullptr, 0);
    is->show_mode = player->FShowMode.load();
    if (audio >= 0) stream_component_open(is, audio);
    // A song's cover is no film: with no device for the song's sound there
    // is nothing to play, and the opening says so below.
    if (video >= 0 && is->sound_device_failed && (ic->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        video = -1;
    int ret = video >= 0 ? stream_component_open(is, video) : -1;
    // subtitles are drawn into the pictures: only with a video stream
    if (ret >= 0) {
        int subtitle = ff::av_find_best_stream(ic, AVMEDIA_TYPE_SUBTITLE, player->wanted_stream(AVMEDIA_TYPE_SUBTITLE),
                                               audio >= 0 ? audio : video, nullptr, 0);
        if (subtitle >= 0) stream_component_open(is, subtitle);
    }
    if (is->show_mode == -1) is->show_mode = ret >= 0 ? 0 : 2;
    if (is->video_stream < 0 && is->audio_stream < 0) {
        // Sound alone (a cover with it or not), and no device to play it
        // on: said as it is (a video without a sound output plays its
        // pictures).
        player->FNoSoundOutput = audio >= 0 && is->sound_device_failed;
        player->FLastErrMsg = player->FNoSoundOutput
                                  ? FormatText("%s: no sound output could be opened.", is->filename.c_str())
                                  : FormatText("%s: could not open codecs, no stream to play.", is->filename.c_str());
        return -1;
    }
    is->open_time = NowSeconds();
    if (is->video_stream < 0) StartAudio(is);
    return 0;
}

// Carries out a stream switch the main thread asked for, between two reads
// and with the play thread held (it draws from the stream being replaced).
void DoSwitch(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    std::unique_lock<TCustomPlayer::TDataLock> d(player->FDataLock, std::defer_lock);
    while (!d.try_lock()) {
        if (is->abort_request) return;  // the file closes: the waiter sees it stop
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto& req = player->FSwitch;
    int current = req.Type == AVMEDIA_TYPE_AUDIO      ? is->audio_stream
                  : req.Type == AVMEDIA_TYPE_SUBTITLE ? is->subtitle_stream
                                                      : is->video_stream;
    stream_component_close(is, current);
    is->open_place = NAN;  // (a stream opened now starts where the file plays, not where it was opened)
    if (req.Index < 0) {  // subtitles off
        req.Ok = true;
        req.State = 2;
        return;
    }
    is->last_error.clear();
    req.Ok = stream_component_open(is, req.Index) == 0;
    if (req.Ok && req.Type == AVMEDIA_TYPE_AUDIO) {
        is->audio_started = false;
        StartAudio(is);
    }
    if (!req.Ok) req.Error = is->last_error.empty() ? "the stream could not be opened." : is->last_error;
    // The input has been read ahead (up to its end for short files): the new
    // stream starts from where the file plays now.
    double clock = get_master_clock(is);
    // (From the key frame before it: the clock may stand past what was read.)
    if (req.Ok && std::isfinite(clock)) is->BeginSeek(int64_t(clock * 1000000), 0, AVSEEK_FLAG_BACKWARD, true);
    req.State = 2;
}

// A failed read: True when the input has ended (end of file, or an error
// counted as one). Try-again errors and transient errors of the input are
// cleared and retried; an input error ends the reading with CheckIOERR.
bool ReadFailed(TVideoState* is, int ARet)
{
    TCustomPlayer* player = is->Owner;
    AVIOContext* pb = is->ic->pb;
    auto clear = [pb] {
        if (pb) pb->eof_reached = 0, pb->error = 0;
    };
    auto logEnd = [&] {
        if (!is->IsImage2 && !is->IOEOFLog.exchange(true))
            player->LogLine(llInfo, "reach end of file: %s", is->filename.c_str());
    };
    // an end reported over an error of the input is that error
    const bool ioError = pb && pb->error && pb->error != AVERROR_EOF;
    bool ended = false;
    if (ARet == AVERROR(EAGAIN) || (ioError && pb->error == AVERROR(EAGAIN))) {
        clear();
    } else if (!ioError && (ARet == AVERROR_EOF || ARet == AVERROR(EPIPE))) {
        logEnd();
        ended = true;
    } else if (!ioError && pb && pb->eof_reached) {
        if (player->CheckIOEOF()) {
            logEnd();
            ended = true;
        } else {
            clear();
        }
    } else {
        if (!is->IsImage2 && !is->IOERRLog.exchange(true))
            player->LogLine(llError, "error #%d while reading file: %s",
                               ioError ? pb->error : ARet, is->filename.c_str());
        if (ARet == -1 && player->NegativeOneAsEOF()) ended = true;
    }
    if (ioError && !ended) {
        if (player->CheckIOERR())
            is->ReadEnded = true;
        else
            clear();
    }
    return ended;
}

// DoSeek's mark of a seek that moved nothing but a cover's place.
constexpr int kCoverRequeued = 1;

// The latest key picture of the video stream at or before ATarget
// (microseconds) among the packets from where reading stands now up to the
// byte position AUntil (or, with AUntil negative, up to the first packet
// decoded after ATarget): its byte position. The first packet's position is
// put in AFirst (-1: none read). False when there is none there (or the
// input ends first).
bool LastKeyPictureBefore(TVideoState* is, int64_t ATarget, int64_t AUntil, int64_t& APos, int64_t& AFirst)
{
    AVPacket* pkt = ff::av_packet_alloc();
    if (!pkt) return false;
    const AVStream* st = is->video_st;
    APos = AFirst = -1;
    // (a bound on the packets read, for time stamps that jump back)
    for (int i = 0; i < 16384 && !is->abort_request; ++i) {
        is->Owner->FLastRead = NowMicros();
        if (ff::av_read_frame(is->ic, pkt) < 0) break;
        const int64_t pos = pkt->pos;
        if (AFirst < 0) AFirst = pos;
        bool past = AUntil >= 0 && pos >= AUntil;
        if (!past && pkt->stream_index == st->index) {
            const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            const int64_t dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
            // (decoding order: no later packet is shown before this one's
            // decoding time)
            if (dts != AV_NOPTS_VALUE && ff::av_rescale_q(dts, st->time_base, AV_TIME_BASE_Q) > ATarget)
                past = true;
            else if ((pkt->flags & AV_PKT_FLAG_KEY) && pos >= 0 && pts != AV_NOPTS_VALUE &&
                     ff::av_rescale_q(pts, st->time_base, AV_TIME_BASE_Q) <= ATarget)
                APos = pos;
        }
        ff::av_packet_unref(pkt);
        if (past) break;
    }
    ff::av_packet_free(&pkt);
    return APos >= 0;
}

// An input without an index (a transport or program stream: its time seek
// lands on any packet, and the pictures up to the next key picture cannot be
// decoded) is taken back to the last key picture at or before ATarget, so
// that the pictures from there to the place are decoded and passed over:
// the picture shown is the one at the place, not the next key picture.
// Stretches before the place, each twice as long as the one before, are
// read (each up to where the one before began) until one holds a key
// picture: no more is read than about twice the distance between key
// pictures, the other streams passed over meanwhile. The input is left
// where the key picture's packet begins; False (the input left anywhere)
// when no such key picture was found.
bool SeekToKeyPictureBefore(TVideoState* is, int64_t ATarget, int AFlags)
{
    AVFormatContext* ic = is->ic;
    const int64_t start = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    std::vector<AVDiscard> discard(ic->nb_streams);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        discard[i] = ic->streams[i]->discard;
        if (int(i) != is->video_stream) ic->streams[i]->discard = AVDISCARD_ALL;
    }
    bool found = false, seeked = false;
    int64_t back = AV_TIME_BASE, until = -1;
    for (int round = 0; round < 12 && !is->abort_request; ++round, back *= 2) {
        const int64_t from = ATarget - back;
        // (at or before the first picture: the input's beginning, where a
        // time seek before the first time stamp may not land)
        const bool atStart = from <= start;
        if (atStart ? ff::av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BYTE) < 0
                    : ff::avformat_seek_file(ic, -1, INT64_MIN, from, from, AFlags) < 0 &&
                          ff::av_seek_frame(ic, -1, from, AFlags | AVSEEK_FLAG_BACKWARD) < 0)
            break;
        int64_t pos = -1, first = -1;
        found = LastKeyPictureBefore(is, ATarget, until, pos, first);
        if (found) {
            seeked = ff::av_seek_frame(ic, -1, pos, AVSEEK_FLAG_BYTE) >= 0;
            break;
        }
        // (from the beginning without one, the pictures are taken from the
        // beginning, as they come)
        if (atStart) {
            found = seeked = ff::av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BYTE) >= 0;
            break;
        }
        if (first < 0) break;  // (nothing read: the input ends there)
        if (until < 0 || first < until) until = first;
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i) ic->streams[i]->discard = discard[i];
    return found && seeked;
}

void DoSeek(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    const TVideoState::TSeekRequest req = is->TakeSeek();
    int64_t target = req.Pos;
    int64_t lo = req.Rel > 0 ? target - req.Rel + 2 : INT64_MIN;
    int64_t hi = req.Rel < 0 ? target - req.Rel - 2 : INT64_MAX;
    player->FLastRead = NowMicros();
    // (a seek by time in a stream whose time stamps may jump: transport
    // and program streams, sought by their time stamps alone)
    const bool toKeyPicture = !(req.Flags & AVSEEK_FLAG_BYTE) && !req.FromKeyFrame && is->ic->iformat &&
                              (is->ic->iformat->flags & AVFMT_TS_DISCONT) && is->video_stream >= 0 &&
                              is->video_st && !is->video_cover;
    int ret = toKeyPicture && SeekToKeyPictureBefore(is, target, req.Flags) ? 0 : -1;
    if (ret < 0) ret = ff::avformat_seek_file(is->ic, -1, lo, target, hi, req.Flags);
    if (ret < 0) {
        // a frame seek toward the nearer bound, then the other way
        const bool backward = req.Flags != 0 || uint64_t(hi) - uint64_t(target) < uint64_t(target) - uint64_t(lo);
        const int flags = backward ? req.Flags | AVSEEK_FLAG_BACKWARD : req.Flags;
        ret = ff::av_seek_frame(is->ic, -1, target, flags);
        if (ret < 0) ret = ff::av_seek_frame(is->ic, -1, target, flags ^ AVSEEK_FLAG_BACKWARD);
    }
    player->FLastRead = INT64_MAX;
    // A cover played without its sound shows the same picture everywhere: a
    // demuxer that cannot seek by a stream it discards (MP3's) does not keep
    // it from the new place, the cover is handed on from the stream itself.
    const bool coverOnly = is->video_cover && is->audio_stream < 0 && is->video_st && is->video_st.load()->attached_pic.data;
    if (ret < 0 && coverOnly && !(req.Flags & AVSEEK_FLAG_BYTE)) ret = kCoverRequeued;
    if (ret < 0) {
        LogError(is, FormatText("%s: error while seeking", is->filename.c_str()));
        // nothing moved: the pictures on their way stay valid
        is->SeekNotDone(req.Serial);
    } else {
        is->seek_landing = (req.Flags & AVSEEK_FLAG_BYTE) || req.FromKeyFrame ? NAN : double(target) / AV_TIME_BASE;
        is->flush_place = req.Place;
        is->flush_serial = req.Serial;
        PutFlushAll(is);
        is->flush_req = 0;
        if (ret == kCoverRequeued) {
            AVPacket* cover = ff::av_packet_clone(&is->video_st.load()->attached_pic);
            if (cover && is->videoq.Put(cover) == 0) {
                is->videoq.PutEmpty();
                is->cover_queued = true;
            }
            ff::av_packet_free(&cover);
        }
        // The sound clock stands at the place sought from now on (paused
        // too, when no sound is decoded) until the sound from there is
        // heard, not at the place before the seek: it is the position
        // without moving pictures, and the pictures of the new place are
        // kept in step with it (a resume runs it on from there). A seek
        // with no known landing leaves it of the place before: nothing is
        // kept in step with it until the new place's sound is heard.
        const double landing = is->seek_landing;
        if (is->audio_st && std::isfinite(landing)) set_audio_clock(is, landing, is->flush_serial);
    }
    is->ReachEOF = 0;
    is->EventEOF = 0;
    is->IOEOFLog = false;
    is->IOERRLog = false;
    is->video_drained = 0;
    if (ret >= 0 && (is->video_stream < 0 || !is->video_thread_running)) is->SeekDoneWithoutPicture(req.Serial);
}

}  // namespace

void read_thread(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    if (OpenInput(is) < 0) {
        is->Opened = -1;
        return;  // stream_open closes what was opened
    }
    is->Opened = 1;
    AVPacket* pkt = ff::av_packet_alloc();
    bool eof = false;
    bool endQueued = false;  // the decoders have this end's end packets
    bool videoStarved = false;  // the video decoder is told it has no packet to come for now
    while (!is->abort_request) {
        // a video stream that gives no picture does not hold the sound back
        if (!is->audio_started && (eof || NowSeconds() - is->open_time > 1.0)) StartAudio(is);
        if (is->paused != is->last_paused) {
            is->last_paused = is->paused;
            if (is->paused)
                is->read_pause_return = ff::av_read_pause(is->ic);
            else
                ff::av_read_play(is->ic);
        }
        if (is->seek_req) {
            DoSeek(is);
            eof = endQueued = videoStarved = false;
            continue;
        }
        if (player->FSwitch.State == 1) {
            DoSwitch(is);
            continue;
        }
        if (is->flush_req) {
            is->seek_landing = NAN;  // a flush that is no seek lands nowhere
            PutFlushAll(is);
            is->flush_req = 0;
            endQueued = videoStarved = false;
        }
        if (QueuesFull(is)) {
            // Nothing more is read until the sound takes its packets. When
            // the pictures have no packet left meanwhile (past the last
            // picture, or a stretch without pictures longer than the queues
            // hold), none can come before the sound is played: the video
            // decoder is told so (no end: it keeps what it holds and goes on
            // with the next picture's packet), so that neither the sound nor
            // the place told waits for a picture meanwhile.
            if (!videoStarved && is->video_stream >= 0 && is->video_thread_running && !is->video_cover &&
                is->videoq.Count() == 0) {
                is->videoq.PutStall();
                videoStarved = true;
            }
            // (full of pictures without sound: the sound has ended here, or
            // stops for longer than the queues hold)
            if (is->audio_stream >= 0 && is->audioq.Count() == 0)
                is->sound_read_absent_serial = is->flush_serial.load();
            is->Nap(10);
            continue;
        }
        if (eof) {
            // What was read plays, then the decoders drain (an end packet
            // for each, once per end); once the queues are empty the end is
            // reached. The input is read again at the next round: a file
            // still being written plays on.
            if (!endQueued) {
                if (is->video_stream >= 0) is->videoq.PutEmpty();
                if (is->audio_stream >= 0) is->audioq.PutEmpty();
                endQueued = true;
            }
            is->Nap(10);
            if (is->audioq.Count() == 0 && is->videoq.Count() == 0) is->ReachEOF = 1;
            eof = false;
            if (is->ic->pb && !is->ic->pb->error) is->ic->pb->eof_reached = 0;
            continue;
        }
        is->Reading = 1;
        player->FLastRead = NowMicros();
        int ret = ff::av_read_frame(is->ic, pkt);
        player->FLastRead = INT64_MAX;
        is->Reading = 0;
        if (is->abort_request) break;
        if (ret < 0) {
            eof = ReadFailed(is, ret);
            if (is->ReadEnded) break;
            // retried 100 ms on; a Stop (an end's above all) does not wait for it
            is->Nap(100);
            continue;
        }
        // (the input went on after an end: it has not ended yet)
        is->ReachEOF = 0;
        endQueued = false;
        if (pkt->stream_index == is->audio_stream) {
            NoteTimeStamps(is, pkt, is->ic->streams[pkt->stream_index], true);
            is->sound_read_absent_serial = -1;
            is->audioq.Put(pkt);
        } else if (pkt->stream_index == is->video_stream) {
            if (!is->video_cover) NoteTimeStamps(is, pkt, is->ic->streams[pkt->stream_index], false);
            is->videoq.Put(pkt);
            videoStarved = false;
            // The cover is the stream's only packet: an end follows it, so
            // the decoder gives its picture now, not when the input has been
            // read to its end (a decoder working on several pictures at a
            // time holds one back until more come).
            if (is->video_cover) {
                is->videoq.PutEmpty();
                is->cover_queued = true;
            }
        } else if (pkt->stream_index == is->subtitle_stream)
            is->subtitleq.Put(pkt);
        else
            ff::av_packet_unref(pkt);
    }
    ff::av_packet_free(&pkt);
    // An input error ended the reading: the file stays open, its last picture
    // shown, until it is closed. A seek or stream switch asked for from now
    // on is not carried out, and said so at once: nothing waits for it.
    while (!is->Nap(10)) {
        if (is->seek_req) is->SeekNotDone(is->TakeSeek().Serial);
        if (player->FSwitch.State == 1) {
            player->FSwitch.Ok = false;
            player->FSwitch.State = 2;
        }
    }
}

void StartAudio(TVideoState* is)
{
    std::lock_guard<std::mutex> g(is->audio_start_lock);
    if (is->audio_open && !is->audio_started.exchange(true)) is->Owner->FAudioOutput->Pause(false);
}

void TVideoState::Abort()
{
    abort_request = 1;
    {
        // (taken so that a Nap between its test and its wait is woken too)
        std::lock_guard<std::mutex> g(nap_lock);
    }
    nap_cond.notify_all();
    audioq.Abort();
    videoq.Abort();
    subtitleq.Abort();
    pictq_cond.notify_all();
    subpq_cond.notify_all();
}

bool TVideoState::Nap(int AMilliseconds)
{
    std::unique_lock<std::mutex> l(nap_lock);
    return nap_cond.wait_for(l, std::chrono::milliseconds(AMilliseconds), [this] { return abort_request != 0; });
}

void stream_close(TVideoState* is)
{
    is->Abort();
    if (is->read_tid.joinable()) is->read_tid.join();
    if (is->subtitle_stream >= 0) stream_component_close(is, is->subtitle_stream);
    if (is->audio_stream >= 0) stream_component_close(is, is->audio_stream);
    if (is->video_stream >= 0) stream_component_close(is, is->video_stream);
    is->Owner->FVideoStateCB = nullptr;
    if (is->ic && is->Owner->Decoder()->FileHandle() == is->ic) is->Owner->Decoder()->SetFileHandle(nullptr);
    if (is->ic) CloseSourceInput(&is->ic);
}
