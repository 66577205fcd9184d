#include "engine/transcode/FFmpegVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFilterStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/FFLog.h"
#include "engine/common/FFTexts.h"
#include "engine/transcode/FFmpegFilters.h"
#include "engine/transcode/FFmpegEncoder.h"
#include "engine/transcode/FFmpegWriter.h"
#include "engine/decoder/FormatConverter.h"
#include "engine/hooks/FrameHook.h"
#include "engine/hooks/Previewer.h"
#include "engine/bindings/SwScaleStubs.h"
#include "engine/transcode/FFmpeg.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Exceptions.h"

// A picture the hooks work on: Keep holds buffers that are reused from frame
// to frame once nothing downstream references them; Work is the frame that
// carries them on.
struct THookPicture {
    AVFrame* Keep = nullptr;
    AVFrame* Work = nullptr;
};

// The post hooks' state: the preview window and the wall-clock times
// (microseconds) of the last and the current preview.
struct TPostHookContext {
    TPreviewer* Previewer = nullptr;
    int64_t preview_last_time = 0;
    int64_t preview_cur_time = 0;
};

struct TVideoPathState {
    PFrameHookEntry FirstHook = nullptr;  // the -vhook chain
    THookPicture InputHookPicture, OutputHookPicture;
    TFormatConverter InputConverter, OutputConverter;  // bitmaps of the bitmap hooks
    TPostHookContext PostHooks;
    int32_t nb_frames_dup = 0, nb_frames_drop = 0;
    bool show_dup_or_drop = false;
    AVFrame* Filtered = nullptr;  // reused for every picture out of the filters
};

TVideoPathState* TStageStateOps<TVideoPathState>::New()
{
    return new TVideoPathState;
}

void TStageStateOps<TVideoPathState>::Free(TVideoPathState* AState)
{
    // The task's clean-up released the hooks already (release_video_hooks).
    if (AState->Filtered && ff::av_frame_free)
        ff::av_frame_free(&AState->Filtered);
    delete AState;
}

namespace {

constexpr AVRational kMicro{1, AV_TIME_BASE};

TAVPicture PictureOf(const AVFrame* F)
{
    TAVPicture pic;
    for (int p = 0; p < 4; ++p) {
        pic.data[p] = F->data[p];
        pic.linesize[p] = F->linesize[p];
    }
    return pic;
}

// Readies AHook.Work as a writable picture of ASrc's format and size with
// ASrc's properties, its planes from AHook.Keep; false when out of memory.
bool AcquireHookPicture(THookPicture& AHook, const AVFrame* ASrc)
{
    if (!AHook.Keep && !(AHook.Keep = ff::av_frame_alloc()))
        return false;
    if (!AHook.Work && !(AHook.Work = ff::av_frame_alloc()))
        return false;
    AVFrame* keep = AHook.Keep;
    if (!keep->buf[0] || keep->format != ASrc->format || keep->width != ASrc->width ||
        keep->height != ASrc->height) {
        ff::av_frame_unref(keep);
        keep->format = ASrc->format;
        keep->width = ASrc->width;
        keep->height = ASrc->height;
        if (ff::av_frame_get_buffer(keep, 0) < 0) {
            ff::av_frame_unref(keep);
            return false;
        }
    } else if (ff::av_frame_make_writable(keep) < 0) {
        // (Planes still held by a filter or the encoder stay with their
        // holder; Keep then gets new ones.)
        return false;
    }
    ff::av_frame_unref(AHook.Work);
    if (ff::av_frame_ref(AHook.Work, keep) < 0)
        return false;
    // Keep never carries side data, so the copy does not pile any up.
    if (ff::av_frame_copy_props(AHook.Work, ASrc) < 0) {
        ff::av_frame_unref(AHook.Work);
        return false;
    }
    return true;
}

void CopyPicture(AVFrame* ADst, const AVFrame* ASrc)
{
    ff::av_image_copy(ADst->data, ADst->linesize, const_cast<const uint8_t**>(ASrc->data), ASrc->linesize,
                      AVPixelFormat(ASrc->format), ASrc->width, ASrc->height);
}

// A vertical (1 2 1)/4 blend of every plane of 8-bit planar pictures: the
// combs of interlaced pictures disappear at the cost of some vertical detail.
bool DeinterlacePicture(AVFrame* ADst, const AVFrame* ASrc)
{
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(AVPixelFormat(ASrc->format));
    if (!desc || !((desc->flags & AV_PIX_FMT_FLAG_PLANAR) || desc->nb_components == 1) ||
        (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                        AV_PIX_FMT_FLAG_RGB)) ||
        desc->comp[0].depth != 8 || ASrc->height < 3)
        return false;
    int planes = 0;
    for (int c = 0; c < desc->nb_components; ++c)
        planes = std::max(planes, desc->comp[c].plane + 1);
    for (int p = 0; p < planes; ++p) {
        const bool chroma = p == 1 || p == 2;
        const int w = chroma ? AV_CEIL_RSHIFT(ASrc->width, desc->log2_chroma_w) : ASrc->width;
        const int h = chroma ? AV_CEIL_RSHIFT(ASrc->height, desc->log2_chroma_h) : ASrc->height;
        const uint8_t* src = ASrc->data[p];
        const ptrdiff_t line = ASrc->linesize[p];
        for (int y = 0; y < h; ++y) {
            const uint8_t* above = src + (y > 0 ? y - 1 : y) * line;
            const uint8_t* here = src + y * line;
            const uint8_t* below = src + (y + 1 < h ? y + 1 : y) * line;
            uint8_t* out = ADst->data[p] + ptrdiff_t(y) * ADst->linesize[p];
            for (int x = 0; x < w; ++x)
                out[x] = uint8_t((above[x] + 2 * here[x] + below[x] + 2) >> 2);
        }
    }
    return true;
}

// Runs a bitmap hook on APicture: the converter makes its bitmap, the
// handler may draw on it (AUpdate) and writes it back, or ask to be called
// no more (AStopHook, which clears the event). AConverted tells whether the
// converter's bitmap now shows the picture.
void raise_video_hook(TCustomFFmpeg& Self, TVideoHookEvent& AEvent, TFormatConverter& AConverter,
                      bool& AConverted, int64_t APTS, int AFrameNumber, TAVPicture* APicture, int APixFmt,
                      int AWidth, int AHeight)
{
    AConverted = AConverter.PictureToRGB(APicture, AVPixelFormat(APixFmt), AWidth, AHeight, true);
    if (!AConverted) {
        GetFFLogger()->Log(&Self, llError, AConverter.LastErrMsg());
        AEvent = nullptr;
        return;
    }
    bool update = true;
    bool stop = false;
    try {
        AEvent(&Self, AConverter.Bitmap(), AFrameNumber, APTS, update, stop);
    } catch (const FFmpegException&) {
        throw;
    } catch (const std::exception& e) {
        const auto* ex = dynamic_cast<const Exception*>(&e);
        GetFFLogger()->Log(&Self, llError, "Error occurs VideoHook event: " + (ex ? ex->Message() : e.what()));
        update = false;
    }
    if (update) {
        AConverter.BitmapToRGB();
        // A picture that already had the bitmap's layout was drawn on as it is.
        if (AConverter.RGBPictureRef() != APicture &&
            !AConverter.RGBToPicture(APicture, AVPixelFormat(APixFmt), AWidth, AHeight)) {
            GetFFLogger()->Log(&Self, llError, AConverter.LastErrMsg());
            stop = true;
        }
    } else {
        // The handler may have drawn without asking for it to be kept.
        AConverted = false;
    }
    if (stop)
        AEvent = nullptr;
}

// The preview window and the preview bitmaps, at most once per
// PreviewInterval. The set is read under the post-hook lock, which is not
// held while the window or the bitmap handler waits for the main thread.
void run_post_hooks(TCustomFFmpeg& Self, const AVFrame* F, bool AConverted, int64_t APTS, int AFrameNumber)
{
    bool changed = false;
    const TPostHooks hooks = Self.TakePostHooks(changed);
    TPostHookContext& ctx = Self.VideoPath().PostHooks;
    if (ctx.Previewer && !hooks.Contains(phPreview)) {
        delete ctx.Previewer;
        ctx.Previewer = nullptr;
    }
    const bool bitmap = hooks.Contains(phBitmap) && Self.OnPreviewBitmap;
    if (!bitmap && !hooks.Contains(phPreview))
        return;
    ctx.preview_cur_time = ff::av_gettime_relative();
    if (ctx.preview_last_time && ctx.preview_cur_time - ctx.preview_last_time <= Self.PreviewInterval)
        return;
    ctx.preview_last_time = ctx.preview_cur_time;
    TFormatConverter& conv = Self.VideoPath().OutputConverter;
    bool ok = AConverted && !changed;
    if (!ok) {
        TAVPicture pic = PictureOf(F);
        ok = conv.PictureToRGB(&pic, AVPixelFormat(F->format), F->width, F->height, true);
        if (!ok)
            GetFFLogger()->Log(&Self, llError, conv.LastErrMsg());
    }
    if (bitmap) {
        if (ok) {
            try {
                Self.OnPreviewBitmap(&Self, conv.Bitmap(), AFrameNumber, APTS);
            } catch (const FFmpegException&) {
                throw;
            } catch (const std::exception& e) {
                const auto* ex = dynamic_cast<const Exception*>(&e);
                GetFFLogger()->Log(&Self, llError,
                                   "Error occurs PreviewBitmap event: " + (ex ? ex->Message() : e.what()));
            }
        } else {
            Self.DropPostHook(phBitmap);
        }
        return;
    }
    if (ok) {
        if (!ctx.Previewer)
            ctx.Previewer = new TPreviewer;
        ok = ctx.Previewer->PaintFrame(conv.Bitmap(), AFrameNumber, APTS);
    }
    if (!ok) {
        // Closed by the user (or nothing to show): no window for the rest of
        // this conversion.
        Self.DropPostHook(phPreview);
        delete ctx.Previewer;
        ctx.Previewer = nullptr;
    }
}

// The output hooks on a copy of the picture to encode; the picture the
// encoder is to take (the copy, or F when no hook is set or no copy could
// be made).
const AVFrame* output_hooks(TCustomFFmpeg& Self, const AVFrame* F, bool& AConverted, int64_t APTS,
                            int AFrameNumber)
{
    AConverted = false;
    if (!Self.OnOutputVideoHook && !Self.OnOutputFrameHook)
        return F;
    THookPicture& hook = Self.VideoPath().OutputHookPicture;
    if (!AcquireHookPicture(hook, F)) {
        GetFFLogger()->Log(&Self, llError, "hook buf malloc error.");
        return F;
    }
    CopyPicture(hook.Work, F);
    TAVPicture pic = PictureOf(hook.Work);
    if (Self.OnOutputVideoHook)
        raise_video_hook(Self, Self.OnOutputVideoHook, Self.VideoPath().OutputConverter, AConverted, APTS, AFrameNumber,
                         &pic, F->format, F->width, F->height);
    if (Self.OnOutputFrameHook)
        Self.OnOutputFrameHook(&Self, &pic, F->format, AFrameNumber, F->width, F->height, APTS);
    return hook.Work;
}

int SyncMethod(const TCustomFFmpeg& Self, const AVFormatContext* Oc)
{
    if (Self.Fvideo_sync_method >= 0)
        return Self.Fvideo_sync_method;
    if (!(Oc->oformat->flags & AVFMT_VARIABLE_FPS))
        return 1;
    return (Oc->oformat->flags & AVFMT_NOTIMESTAMPS) ? 0 : 2;
}

// A picture whose size or format differs from the encoder's (an input that
// changes mid-stream, a joined part of another size) is scaled to it: an
// encoder must never read past a smaller picture.
AVFrame* FitToEncoder(TCustomFFmpeg& Self, TOutputStream& O, AVFrame* F)
{
    AVCodecContext* enc = O.enc_ctx;
    if (F->width == enc->width && F->height == enc->height && F->format == enc->pix_fmt)
        return nullptr;
    O.img_resample_ctx =
        ff::sws_getCachedContext(O.img_resample_ctx, F->width, F->height, AVPixelFormat(F->format), enc->width,
                                 enc->height, enc->pix_fmt, int(O.sws_flags ? O.sws_flags : SWS_BICUBIC), nullptr,
                                 nullptr, nullptr);
    AVFrame* out = ff::av_frame_alloc();
    if (!O.img_resample_ctx || !out) {
        // A picture the scaler cannot take is the file's or the settings';
        // no picture to scale into is memory, the program's.
        const TFailureKind kind = out ? TFailureKind::Refusal : TFailureKind::Fault;
        ff::av_frame_free(&out);
        Self.Fatal(kind, "Cannot initialize the conversion context");
    }
    out->width = enc->width;
    out->height = enc->height;
    out->format = enc->pix_fmt;
    if (ff::av_frame_get_buffer(out, 0) < 0) {
        ff::av_frame_free(&out);
        Self.Fatal(TFailureKind::Fault, "Out of memory while scaling a picture");
    }
    ff::av_frame_copy_props(out, F);
    ff::sws_scale(O.img_resample_ctx, F->data, F->linesize, 0, F->height, out->data, out->linesize);
    return out;
}

// How long one input picture lasts, in seconds: the coarser of the input
// stream's and its decoder's time base, at least one frame of the average
// rate, but no more than one frame of the rate all its time stamps fit (a
// recording whose pictures stop while the screen stands has a low average
// rate; a picture taken to last that long would push every later one
// behind the sound); 0 for an input stream without a start time.
double PictureDuration(const TInputStream& I)
{
    const TInputStream* ist = &I;
    if (!ist->st || ist->st->start_time == AV_NOPTS_VALUE)
        return 0;
    double duration = av_q2d(ist->st->time_base);
    if (const AVCodecContext* dec = ist->dec_ctx; dec && dec->framerate.num > 0 && dec->framerate.den > 0) {
        const int ticks = dec->ticks_per_frame > 0 ? dec->ticks_per_frame : 1;
        duration = std::max(duration, av_q2d(av_inv_q(dec->framerate)) / ticks);
    }
    const AVRational avg = ist->st->avg_frame_rate, real = ist->st->r_frame_rate;
    if (avg.num > 0 && avg.den > 0) {
        double frame = 1 / av_q2d(avg);
        if (real.num > 0 && real.den > 0)
            frame = std::min(frame, 1 / av_q2d(real));
        duration = std::max(duration, frame);
    }
    return duration;
}

// Keeps a reference to the latest picture, to stand before the next.
void KeepLastPicture(TCustomFFmpeg& Self, TOutputStream& O, const AVFrame* F)
{
    if (!O.last_picture && !(O.last_picture = ff::av_frame_alloc()))
        Self.Fatal(TFailureKind::Fault, "Out of memory");
    ff::av_frame_unref(O.last_picture);
    if (ff::av_frame_ref(O.last_picture, F) < 0)
        Self.Fatal(TFailureKind::Fault, "Out of memory");
}

// Keeps the frame rate and encodes one filtered picture (pts in microseconds).
void encode_video_out(TCustomFFmpeg& Self, TOutputStream& O, const TInputStream& I, AVFrame* AFrame)
{
    AVCodecContext* enc = O.enc_ctx;
    AVFrame* fitted = FitToEncoder(Self, O, AFrame);
    AVFrame* F = fitted ? fitted : AFrame;
    struct TFree {
        AVFrame*& f;
        ~TFree() { ff::av_frame_free(&f); }
    } freeFitted{fitted};
    const TOutputFile& of = Self.output_files[size_t(O.file_index)];
    const double sync_ipts = double(F->pts - of.start_time) / AV_TIME_BASE / av_q2d(enc->time_base);
    const int method = SyncMethod(Self, of.ctx);
    int64_t nb_frames = 1;
    // Output frames that pass whole before the picture's time: the picture
    // before it stands there (a still of a screen recording, a picture a
    // phone skipped), so they repeat that one. (A picture that comes
    // within a frame takes that frame.)
    int64_t nb_before = 0;
    if (method) {
        // The picture stands for the time until the next one: a rate up
        // repeats it over that span, a rate down keeps it when the span
        // reaches the next output slot.
        const double delta = sync_ipts - double(O.sync_opts) + PictureDuration(I) / av_q2d(enc->time_base);
        if (delta < -1.1)
            nb_frames = 0;
        else if (method == 2) {
            if (delta <= -0.6)
                nb_frames = 0;
            else if (delta > 0.6)
                O.sync_opts = std::llround(sync_ipts);
        } else if (delta > 1.1) {
            nb_frames = std::llround(delta);
            nb_before = std::max<int64_t>(0, int64_t(std::floor(sync_ipts - double(O.sync_opts) + 0.05)));
        }
        if (nb_frames == 0) {
            ++Self.VideoPath().nb_frames_drop;
            Self.VideoPath().show_dup_or_drop = true;
            GetFFLogger()->Log(&Self, llVerbose, "*** drop!");
        } else if (nb_frames > 1) {
            Self.VideoPath().nb_frames_dup += int32_t(nb_frames - 1);
            Self.VideoPath().show_dup_or_drop = true;
            GetFFLogger()->Log(&Self, llVerbose, "*** %d dup!", int(nb_frames - 1));
        }
    } else {
        O.sync_opts = std::llround(sync_ipts);
    }
    if (O.max_frames != INT64_MAX && nb_frames > O.max_frames - O.frame_number)
        nb_frames = O.max_frames - O.frame_number;
    // The output ends at its recording time: a picture whose time reaches
    // it (a duplicate or one drained from the filters) is not written. The
    // parts of a join keep one time line and are cut per part by their input.
    if (of.recording_time != INT64_MAX && !Self.JoinMode()) {
        const int64_t end =
            ff::av_rescale_q_rnd(of.recording_time, AVRational{1, AV_TIME_BASE}, enc->time_base, AV_ROUND_UP);
        nb_frames = std::max<int64_t>(0, std::min(nb_frames, end - O.sync_opts));
    }
    // A stop cuts a run of duplicates short, but each picture is encoded
    // once: the pictures still held by the decoder when a stop ends the
    // loop come out while it is drained, and belong in the file.
    // Encoders with a fixed quantiser (-qscale) take it from each picture;
    // -sameq keeps the decoded picture's own.
    if (!Self.Fsame_quant)
        F->quality = enc->global_quality;
    // (The new picture takes at least the last of its frames.)
    if (!O.last_picture || !O.last_picture->buf[0])
        nb_before = 0;
    nb_before = std::min(nb_before, nb_frames - 1);
    for (int64_t i = 0; i < nb_frames; ++i) {
        if (i > 0 && Self.Broken()) {
            Self.NoteStopCut();
            break;
        }
        AVFrame* pic = i < nb_before ? O.last_picture : F;
        pic->pts = O.sync_opts;
        pic->pict_type = AV_PICTURE_TYPE_NONE;
        if (O.forced_kf_index < O.forced_kf_count && pic->pts >= O.forced_kf_pts[O.forced_kf_index]) {
            pic->pict_type = AV_PICTURE_TYPE_I;
            ++O.forced_kf_index;
        }
        if (O.top_field_first >= 0)
            pic->top_field_first = O.top_field_first;
        const int frameNumber = O.frame_number + 1;
        const int64_t pts = ff::av_rescale_q(O.sync_opts, enc->time_base, kMicro);
        bool converted = false;
        const AVFrame* out = output_hooks(Self, pic, converted, pts, frameNumber);
        run_post_hooks(Self, out, converted, pts, frameNumber);
        encode_and_write(Self, O, out);
        if (out != pic)
            ff::av_frame_unref(Self.VideoPath().OutputHookPicture.Work);
        ++O.sync_opts;
        ++O.frame_number;
    }
    // (A picture left out for the rate is the one standing after it all
    // the same.)
    KeepLastPicture(Self, O, F);
}

// After a stop, a picture goes through the filters only while it could
// come out of them in time to be handed to the encoder, at the pace they
// kept of late: a slow filter (a denoiser takes a second a 1080p picture)
// would otherwise hold the stop for every picture the decoders and the
// filters still hold, and the encoders would leave them out all the same.
bool FiltersOutOfTime(TCustomFFmpeg& Self, const TOutputStream& O)
{
    const int64_t deadline = handover_deadline(Self, O);
    return deadline > 0 && ff::av_gettime_relative() + O.filter_picture_time > deadline;
}

// Pictures a stop kept from the filters, or left in them, are left out of
// the file, and the sound under them too.
void LeaveOutOfFilters(TCustomFFmpeg& Self, TOutputStream& O)
{
    O.filter_pending = 0;
    Self.NoteStopCut();
    note_pictures_left_out(Self, O.file_index);
    if (!std::exchange(O.filters_left_out, true))
        GetFFLogger()->Log(&Self, llInfo,
                           "Stopped: the pictures still on their way through the filters of output stream #%d:%d "
                           "are left out",
                           O.file_index, O.index);
}

// Filtered pictures go on to the encoder until the chain wants more input.
void PullFiltered(TCustomFFmpeg& Self, TOutputStream& O, const TInputStream& I)
{
    TVideoFilterChain& chain = *O.filters;
    AVFrame*& f = Self.VideoPath().Filtered;
    if (!f && !(f = ff::av_frame_alloc()))
        Self.Fatal(TFailureKind::Fault, "Out of memory");
    const AVRational tb = chain.TimeBase();
    int r;
    for (;;) {
        if (O.filter_pending > 0 && FiltersOutOfTime(Self, O)) {
            LeaveOutOfFilters(Self, O);
            return;
        }
        const int64_t start = ff::av_gettime_relative();
        if ((r = chain.Pull(f)) < 0)
            break;
        const int64_t took = ff::av_gettime_relative() - start;
        O.filter_picture_time = O.filter_picture_time ? (O.filter_picture_time * 7 + took) / 8 : took;
        O.filter_pending = std::max<int64_t>(0, O.filter_pending - 1);
        f->pts = f->pts == AV_NOPTS_VALUE ? 0 : ff::av_rescale_q(f->pts, tb, kMicro);
        // (Written only when it changes: the encoder may be reading it in
        // its own thread.)
        if (!O.frame_aspect_ratio && f->sample_aspect_ratio.num &&
            av_cmp_q(O.enc_ctx->sample_aspect_ratio, f->sample_aspect_ratio) != 0)
            O.enc_ctx->sample_aspect_ratio = f->sample_aspect_ratio;
        try {
            encode_video_out(Self, O, I, f);
        } catch (...) {
            ff::av_frame_unref(f);
            throw;
        }
        ff::av_frame_unref(f);
    }
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
        Self.Fatal(r == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal,
                   ErrorCodeText("Filter failed", r));
}

}  // namespace

namespace {

// Hands one picture (null: the end of the input) at APts (microseconds) to
// the stream's filters and encodes what comes out of them.
void PushPicture(TCustomFFmpeg& Self, TOutputStream& O, const TInputStream& I, AVFrame* F, int64_t APts)
{
    if (F) {
        if (FiltersOutOfTime(Self, O)) {
            LeaveOutOfFilters(Self, O);
            return;
        }
        if (!F->sample_aspect_ratio.num)
            F->sample_aspect_ratio = I.st->sample_aspect_ratio;
        F->pts = APts;
    }
    const int r = O.filters->Push(F, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (r < 0 && r != AVERROR_EOF)
        Self.Fatal(r == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal,
                   "Failed to inject frame into filter network");
    if (F)
        ++O.filter_pending;
    PullFiltered(Self, O, I);
}

// Keeps the last picture decoded before an input -ss start: a still (a
// screen recording's, a slide's) may stand from there into the part.
void KeepStanding(TCustomFFmpeg& Self, TOutputStream& O, const TInputStream& I, const AVFrame* F)
{
    if (Self.JoinMode())
        return;
    if (!O.standing && !(O.standing = ff::av_frame_alloc()))
        Self.Fatal(TFailureKind::Fault, "Out of memory");
    ff::av_frame_unref(O.standing);
    if (ff::av_frame_ref(O.standing, F) < 0)
        Self.Fatal(TFailureKind::Fault, "Out of memory");
    O.standing_end = I.next_pts;  // its own end, unless another picture follows
}

// The picture standing at the part's start is shown from there up to AUpTo
// (microseconds on the output's time line): once at each output frame time
// whose whole frame it covers, so that every frame-rate method and
// container gets an even picture rate. A stream whose pictures lie beyond
// the part's end thus shows the still for the whole part.
void ShowStanding(TCustomFFmpeg& Self, TOutputStream& O, const TInputStream& I, int64_t AUpTo)
{
    const TOutputFile& of = Self.output_files[size_t(O.file_index)];
    if (of.recording_time != INT64_MAX)
        AUpTo = std::min(AUpTo, of.start_time + of.recording_time);
    if (AUpTo == INT64_MAX)
        AUpTo = O.standing_end;
    const AVRational tb = O.enc_ctx->time_base;
    while (O.standing && !O.encoder_flushed) {
        const int64_t slot = O.sync_opts;
        if (ff::av_rescale_q(slot + 1, tb, kMicro) + of.start_time > AUpTo)
            break;
        if (Self.Broken()) {
            Self.NoteStopCut();  // the still ends short of where it was to go
            break;
        }
        PushPicture(Self, O, I, O.standing, ff::av_rescale_q(slot, tb, kMicro) + of.start_time);
        if (O.sync_opts <= slot)
            break;  // the frame was not taken: no endless retry
    }
    if (O.standing)
        ff::av_frame_free(&O.standing);
}

}  // namespace

void do_video_out(TCustomFFmpeg& Self, TOutputStream& O, TInputStream& I, AVFrame* F)
{
    if (!O.filters || O.filters->Segments.empty())
        return;
    // Pictures decoded on the way from the key frame to an input -ss start
    // lie before it; they never enter the filters, where a source such as a
    // watermark's "movie" starts at time 0 and would not be laid over them.
    // The last of them may stand into the part.
    if (F && I.pts < 0 && Self.input_files[size_t(I.file_index)].seeked) {
        KeepStanding(Self, O, I, F);
        return;
    }
    if (!O.part_started && O.standing) {
        // The first picture of the part comes later than its start, or none
        // comes: the picture before it stands there until then, or until
        // its own end when the stream ends, or past the part's end when the
        // next picture lies beyond it.
        const int64_t upTo = F ? I.pts : O.is_past_recording_time ? INT64_MAX : O.standing_end;
        ShowStanding(Self, O, I, upTo);
    }
    if (F)
        O.part_started = true;
    PushPicture(Self, O, I, F, I.pts);
}

void pre_process_video_frame(TCustomFFmpeg& Self, TInputStream& I, AVFrame* F)
{
    ++I.frame_number;
    if (!Self.Fdo_deinterlace && !Self.OnInputFrameHook && !Self.OnInputVideoHook && !Self.VideoPath().FirstHook)
        return;
    THookPicture& hook = Self.VideoPath().InputHookPicture;
    if (!AcquireHookPicture(hook, F)) {
        GetFFLogger()->Log(&Self, llError, "hook buf malloc error in pre_process_video_frame().");
        return;
    }
    if (!Self.Fdo_deinterlace) {
        CopyPicture(hook.Work, F);
    } else if (!DeinterlacePicture(hook.Work, F)) {
        GetFFLogger()->Log(&Self, llWarning, "Deinterlacing failed.");
        CopyPicture(hook.Work, F);
    }
    TAVPicture pic = PictureOf(hook.Work);
    if (Self.OnInputFrameHook)
        Self.OnInputFrameHook(&Self, &pic, F->format, I.frame_number, F->width, F->height, I.pts);
    if (Self.OnInputVideoHook) {
        bool converted = false;
        raise_video_hook(Self, Self.OnInputVideoHook, Self.VideoPath().InputConverter, converted, I.pts, I.frame_number,
                         &pic, F->format, F->width, F->height);
    }
    // The -vhook libraries run even when the application hooks the bitmap
    // too: an option the user gave is never dropped silently.
    if (Self.VideoPath().FirstHook)
        frame_hook_process(Self.VideoPath().FirstHook, &pic, F->format, F->width, F->height, I.pts);
    // The decoded picture goes on with the hooked planes.
    ff::av_frame_unref(F);
    ff::av_frame_move_ref(F, hook.Work);
}

void release_video_hooks(TCustomFFmpeg& Self)
{
    frame_hook_release(Self.VideoPath().FirstHook);
    for (THookPicture* hook : {&Self.VideoPath().InputHookPicture, &Self.VideoPath().OutputHookPicture}) {
        if (ff::av_frame_free) {
            ff::av_frame_free(&hook->Keep);
            ff::av_frame_free(&hook->Work);
        }
        *hook = THookPicture{};
    }
    TPostHookContext& ctx = Self.VideoPath().PostHooks;
    delete ctx.Previewer;
    ctx = TPostHookContext{};
}

int add_frame_hook(TCustomFFmpeg& Self, const std::vector<std::string>& AWords, std::string* AReason)
{
    return frame_hook_add(Self.VideoPath().FirstHook, AWords, AReason);
}

void set_hook_bits_pixel(TCustomFFmpeg& Self, int ABitsPixel)
{
    Self.VideoPath().InputConverter.SetBitsPixel(ABitsPixel);
    Self.VideoPath().OutputConverter.SetBitsPixel(ABitsPixel);
}

void video_dup_drop(TCustomFFmpeg& Self, int& ADup, int& ADrop, bool& AShow)
{
    TVideoPathState& v = Self.VideoPath();
    ADup = v.nb_frames_dup;
    ADrop = v.nb_frames_drop;
    AShow = v.show_dup_or_drop;
    v.show_dup_or_drop = false;
}

// ---------------------------------------------------------------------------
// The task's entry points into the video path (-vhook and the hook's picture depth)

int TCustomFFmpeg::AddFrameHook(const std::vector<std::string>& AWords)
{
    std::string reason;
    if (add_frame_hook(*this, AWords, &reason) < 0) {
        std::string words;
        for (const std::string& w : AWords)
            words += (words.empty() ? "" : " ") + w;
        // The hook library the user named would not load or configure.
        Fatal(TFailureKind::Refusal, "Failed to add video hook function: " + words + ": " + reason);
    }
    return 0;
}

void TCustomFFmpeg::SetHookBitsPixel(int ABitsPixel)
{
    set_hook_bits_pixel(*this, ABitsPixel);
}
