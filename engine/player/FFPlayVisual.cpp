// Sound made visible while a file plays without pictures (or by choice):
// the audio thread keeps the latest samples in a ring, the play thread draws
// them as waves or as a scrolling spectrum inside the display area.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/player/FFPlayState.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// The second % brings negative positions back into the ring: -3 becomes kSampleArraySize - 3.
int Wrap(int AIndex) { return ((AIndex % kSampleArraySize) + kSampleArraySize) % kSampleArraySize; }

// Where the samples now being heard begin in the ring (while paused, where
// they stood).
int StartIndex(TVideoState* is, int AChannels, int ADataUsed)
{
    if (is->paused) return is->last_i_start;
    // Buffered bytes become sample frames, 2 bytes per sample and channel. The frames played since
    // the callback time then come off: 480 for 10 ms at 48000 Hz.
    int delay = is->audio_write_buf_size / (2 * AChannels);
    if (int64_t t = is->audio_callback_time; t > 0)
        delay -= int((NowMicros() - t) * is->audio_hw.Rate / 1000000);
    delay += 2 * ADataUsed;
    // With a smaller delay, a window of ADataUsed frames would run past the write index into the
    // oldest samples of the ring.
    if (delay < ADataUsed) delay = ADataUsed;
    return Wrap(is->sample_array_index - delay * AChannels);
}

void DrawWaves(TVideoState* is, IPlayerVideoOutput* AOut, const int16_t* s, int AChannels, int AStart)
{
    // the steadiest picture: start at a rising edge of the wave
    int best = AStart, score = -0x8000;
    // A candidate needs a sign change between the fourth and fifth frame after it, and the largest
    // a - d wins: 900 and -700 score 1600. Without a candidate the drawing starts at AStart.
    for (int i = 0; i < 1000; i += AChannels) {
        int idx = Wrap(AStart - i);
        int a = s[idx], b = s[Wrap(idx + 4 * AChannels)], c = s[Wrap(idx + 5 * AChannels)],
            d = s[Wrap(idx + 9 * AChannels)];
        if (((b < 0) != (c < 0)) && a - d > score) {
            score = a - d;
            best = idx;
        }
    }
    is->last_i_start = best;
    TRect area(is->xleft, is->ytop, is->xleft + is->width, is->ytop + is->height);
    AOut->FillRect(area, 0);
    // Each channel gets a band of h rows. A band of 100 gives h2 = 45, so even the loudest sample
    // stays within the 50 rows on its side of the middle line.
    int h = is->height / AChannels, h2 = h * 9 / 20;
    for (int ch = 0; ch < AChannels; ++ch) {
        int i = Wrap(best + ch);
        int y1 = is->ytop + ch * h + h / 2;
        for (int x = 0; x < is->width; ++x) {
            int v = (s[i] * h2) >> 15;
            int top = v < 0 ? y1 + v : y1, len = std::abs(v);
            if (len > 0) AOut->FillRect(TRect(is->xleft + x, top, is->xleft + x + 1, top + len), kWhite);
            i = Wrap(i + AChannels);
        }
    }
    for (int ch = 1; ch < AChannels; ++ch) {
        int y = is->ytop + ch * h;
        AOut->FillRect(TRect(is->xleft, y, is->xleft + is->width, y + 1), kWhite);
    }
}

void DrawSpectrumColumn(TVideoState* is, IPlayerVideoOutput* AOut, const int16_t* s, int AStride, int AChannels,
                        int AStart, int ABits)
{
    int freqs = 1 << (ABits - 1);
    // Rebuilt only when the size changes. rdft_bits is stored even on failure, so a size that
    // failed is not tried again for every column.
    if (ABits != is->rdft_bits) {
        if (is->rdft) ff::av_rdft_end(is->rdft);
        ff::av_freep(&is->rdft_data);
        is->rdft = ff::av_rdft_init(ABits, DFT_R2C);
        is->rdft_bits = ABits;
        // (each channel's half starts aligned too: 2 * freqs floats are a
        // multiple of 64 bytes from the 8 values up the transform takes)
        if (is->rdft) is->rdft_data = static_cast<float*>(ff::av_malloc(sizeof(float) * 4 * size_t(freqs)));
        if (!is->rdft_data && is->rdft) {
            ff::av_rdft_end(is->rdft);
            is->rdft = nullptr;
        }
    }
    if (!is->rdft) return;
    is->last_i_start = AStart;
    float* data[2] = {is->rdft_data, is->rdft_data + 2 * freqs};
    for (int ch = 0; ch < AChannels; ++ch) {
        int i = Wrap(AStart + ch);
        for (int x = 0; x < 2 * freqs; ++x) {
            // The weight 1 - w * w fades the samples out towards the edges, so the cut ends
            // disturb the spectrum less. With freqs = 4, x = 0 weighs 0, x = 4 weighs 1 and x = 6
            // weighs 0.75.
            double w = double(x - freqs) / freqs;
            data[ch][x] = float(s[i] * (1.0 - w * w));
            i = Wrap(i + AStride);
        }
        ff::av_rdft_calc(is->rdft, data[ch]);
    }
    // the column runs up from the bottom row of the area, the lowest
    // frequency at the bottom
    double w = 1.0 / std::sqrt(double(freqs));
    if (is->xpos < is->xleft || is->xpos >= is->xleft + is->width) is->xpos = is->xleft;
    for (int y = 0; y < is->height; ++y) {
        // The index 2 * y + 1 stays inside the data because the caller picks ABits so that freqs
        // is at least the height.
        int a = int(std::lround(std::sqrt(w * std::hypot(data[0][2 * y], data[0][2 * y + 1]))));
        int b = AChannels == 2 ? int(std::lround(std::sqrt(w * std::hypot(data[1][2 * y], data[1][2 * y + 1])))) : a;
        a = std::min(a, 255);
        b = std::min(b, 255);
        int row = is->ytop + is->height - 1 - y;
        // The first channel goes to red, the second to green and their mean to blue, so mono comes
        // out grey.
        AOut->FillRect(TRect(is->xpos, row, is->xpos + 1, row + 1), uint32_t(a) << 16 | uint32_t(b) << 8 | uint32_t((a + b) / 2));
    }
    if (++is->xpos >= is->xleft + is->width) is->xpos = is->xleft;
}

}  // namespace

void update_sample_display(TVideoState* is, const uint8_t* ASamples, int ASize)
{
    const int16_t* s = reinterpret_cast<const int16_t*>(ASamples);
    int n = ASize / 2;
    std::lock_guard<std::mutex> g(is->sample_lock);
    int idx = is->sample_array_index;
    while (n > 0) {
        // With 10 places left and 25 samples to store, 10 go to the end of the ring and 15 to its
        // start.
        int len = std::min(n, kSampleArraySize - idx);
        std::memcpy(is->sample_array.data() + idx, s, size_t(len) * 2);
        s += len;
        n -= len;
        idx = (idx + len) % kSampleArraySize;
    }
    is->sample_array_index = idx;
}

void video_audio_display(TVideoState* is)
{
    IPlayerVideoOutput* out = is->Owner->FVideoOutput;
    if (!out || is->width <= 0 || is->height <= 0) return;
    // A height of 480 needs 960 points, so bits ends at 10 and there are 512 frequencies, enough
    // for one per row.
    int bits = 1;
    while ((1 << bits) < 2 * is->height) ++bits;
    int channels = is->audio_hw.Channels > 0 ? is->audio_hw.Channels : 1;
    bool waves = is->show_mode == 1;
    int start;
    {
        // Start and samples are taken under one lock so that they match. Drawing then uses the
        // copy and does not hold up the audio thread.
        std::lock_guard<std::mutex> g(is->sample_lock);
        start = StartIndex(is, channels, waves ? is->width : 1 << bits);
        is->sample_copy = is->sample_array;
    }
    const int16_t* s = is->sample_copy.data();
    OutputCall(*is->keep, [&] {
        if (waves)
            DrawWaves(is, out, s, channels, start);
        else
            DrawSpectrumColumn(is, out, s, channels, std::min(channels, 2), start, bits);
        return true;
    });
}
