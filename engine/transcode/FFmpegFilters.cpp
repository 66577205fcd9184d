/*
 * Builds the filter chain between a stream's decoder and its encoder. The decoder's picture and
 * the encoder's wanted size and format go in; the size and sample aspect the chain settles on come
 * back into the encoder context, so this must run before the encoder is opened.
 */
#include "engine/transcode/FFmpegFilters.h"

#include <cstdlib>

#include "engine/bindings/AVUtilStubs.h"
#include "engine/filters/UprightTurn.h"
#include "engine/transcode/FFmpeg.h"

int ConfigureVideoFilters(TCustomFFmpeg& Self, TInputStream& AIst, TOutputStream& AOst)
{
    AVCodecContext* enc = AOst.enc_ctx;
    AVCodecContext* dec = AIst.dec_ctx;
    delete AOst.filters;
    auto* chain = new TVideoFilterChain;
    // Stored before Build, so that after a failure the stream still owns the chain and its error
    // text can be read.
    AOst.filters = chain;

    const AVPixelFormat encFormats[] = {enc->pix_fmt, AV_PIX_FMT_NONE};
    TVideoChainParams p;
    p.Width = dec->width;
    p.Height = dec->height;
    p.Format = dec->pix_fmt;
    // A zero numerator means the container states no aspect; the decoder's then counts.
    p.SampleAspect = AIst.st->sample_aspect_ratio.num ? AIst.st->sample_aspect_ratio : dec->sample_aspect_ratio;
    p.TimeBase = AVRational{1, AV_TIME_BASE};
    p.Text = AOst.avfilter ? AOst.avfilter : "";
    p.SinkFormats = encFormats;
    // The task's filters and size apply to the picture as shown: a stored
    // turn is undone first.
    const TUprightTurn turn = StreamUprightTurn(AIst.st);
    p.Upright = turn.Filters();
    int uprightW = dec->width, uprightH = dec->height;
    turn.Apply(uprightW, uprightH);
    // Compared after the turn: if 1920x1080 turns into 1080x1920, an encoder set to 1080x1920
    // needs no scaling.
    if (enc->width != uprightW || enc->height != uprightH) {
        p.ScaleWidth = enc->width;
        p.ScaleHeight = enc->height;
    }
    p.ScalerFlags = AOst.sws_flags;
    std::free(AOst.avfilter);
    // The text serves one call; a later one starts from an empty text unless it is set again.
    AOst.avfilter = nullptr;
    const int r = chain->Build(p);
    if (r < 0)
        return r;

    AOst.graph = chain->FirstGraph();
    AOst.input_video_filter = chain->Source();
    AOst.output_video_filter = chain->Sink();
    enc->width = chain->Width();
    enc->height = chain->Height();
    if (AOst.frame_aspect_ratio != 0) {
        // Display aspect to sample aspect: 16:9 at 720x576 gives 1.778 * 576 / 720 = 1.422, stored
        // as 64/45.
        const double d = double(AOst.frame_aspect_ratio) * enc->height / enc->width;
        enc->sample_aspect_ratio = ff::av_d2q(d, 255);
    } else {
        enc->sample_aspect_ratio = chain->SampleAspect();
    }
    AOst.st->sample_aspect_ratio = enc->sample_aspect_ratio;
    (void)Self;
    return 0;
}
