/*
 * Does the player's arithmetic for pacing pictures, placing them in their area and matching sound
 * to the master clock. A nominal delay comes from the frame rates, with a forced rate parsed
 * first; the delay correction then bends it by the clock difference, using a threshold taken from
 * that same delay. On the sound side, averaged clock differences tell when a correction is due,
 * and a separate step bounds how much of a block may go. Only the running average keeps state
 * between calls; the rest depends on the arguments alone.
 */
#include "engine/player/PlayerTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

double SyncThreshold(double ADuration)
{
    // A 0.04 s picture tolerates 0.04 s of difference, a 5 s still only 0.1 s.
    return std::clamp(ADuration, kSyncThresholdMin, kSyncThresholdMax);
}

double ComputeTargetDelay(double ADelay, double ADiff, bool ASync, double AMaxFrameDuration)
{
    // The negated comparison also catches NaN, which compares false with everything, so an unknown
    // difference leaves the delay alone.
    if (!ASync || !(std::fabs(ADiff) < AMaxFrameDuration)) return ADelay;
    const double threshold = SyncThreshold(ADelay);
    // With a delay of 0.2 and a difference of -0.15 the threshold is 0.1 and the result 0.05; a
    // larger lag stops at 0, since a delay can't be negative.
    if (ADiff <= -threshold) return std::max(0.0, ADelay + ADiff);
    if (ADiff >= threshold) {
        // A long picture (a still), or one far ahead (shown long before its
        // time), waits for the master clock to reach the next one: slowed
        // down to twice its duration, the pictures would stay ahead of the
        // sound for twice that long.
        if (ADelay > kSyncThresholdMax || ADiff >= kFarAhead) return ADelay + ADiff;
        return 2 * ADelay;
    }
    return ADelay;
}

bool ParseFrameRateText(const std::string& AText, TRateQ& ARate)
{
    if (AText.empty()) return false;
    const char* s = AText.c_str();
    char* end = nullptr;
    double num = std::strtod(s, &end);
    // strtod leaves end at the start when it reads no number, which tells "abc" from a real 0.
    if (end == s) return false;
    double den = 1;
    if (*end == '/' || *end == ':') {
        const char* d = end + 1;
        den = std::strtod(d, &end);
        if (end == d) return false;
    }
    // Trailing text is refused, and the negated tests refuse NaN along with zero and negatives.
    // The upper limit keeps whole numbers within int for the casts below.
    if (*end != 0 || !(num > 0) || !(den > 0) || num > 1e6 || den > 1e6) return false;
    if (num == std::floor(num) && den == std::floor(den)) {
        ARate = {int(num), int(den)};
    } else {
        // decimal rates such as 29.97: three decimals are plenty
        ARate = {int(std::lround(num / den * 1000)), 1000};
    }
    // A tiny rate such as 0.0004 rounds to 0/1000 and is refused here, because ChooseFrameDelay
    // divides by num.
    return ARate.num > 0;
}

double ChooseFrameDelay(int AStreamIndex, const std::string& AForced, bool AAutoAdjust, TRateQ ADecoderRate,
                        TRateQ AContainerRate, std::string& ALog)
{
    ALog.clear();
    auto rate = [](TRateQ q) { return q.den ? double(q.num) / q.den : 0.0; };
    char line[256];
    const bool decoderKnown = ADecoderRate.num > 0 && ADecoderRate.den > 0;
    const bool containerKnown = AContainerRate.num > 0 && AContainerRate.den > 0;
    TRateQ forced;
    if (ParseFrameRateText(AForced, forced)) {
        // the rate it replaces: the decoder's, else the container's
        const TRateQ old = decoderKnown ? ADecoderRate : AContainerRate;
        std::snprintf(line, sizeof line, "Force stream %d frame rate: %2.2f (%d/%d) -> %2.2f (%d/%d)", AStreamIndex,
                      rate(old), old.num, old.den, rate(forced), forced.num, forced.den);
        ALog = line;
        return double(forced.den) / forced.num;
    }
    // Cross-multiplying compares the rates exactly, without rounding: 25/1 and 50/2 both give 50
    // and count as equal. The 64-bit products can't overflow from int factors.
    if (AAutoAdjust && decoderKnown && containerKnown &&
        int64_t(ADecoderRate.num) * AContainerRate.den != int64_t(AContainerRate.num) * ADecoderRate.den) {
        std::snprintf(line, sizeof line,
                      "Seems stream %d codec frame rate differs from container frame rate: %2.2f (%d/%d) -> %2.2f (%d/%d)",
                      AStreamIndex, rate(ADecoderRate), ADecoderRate.num, ADecoderRate.den, rate(AContainerRate),
                      AContainerRate.num, AContainerRate.den);
        ALog = line;
        return double(AContainerRate.den) / AContainerRate.num;
    }
    if (decoderKnown) return double(ADecoderRate.den) / ADecoderRate.num;
    if (containerKnown) return double(AContainerRate.den) / AContainerRate.num;
    return 0.04;
}

namespace {
// Rounds to the nearest integer, ties to even (the engine's rounding).
long RoundEven(double v) { return std::lrint(v); }
}  // namespace

TRect PictureDisplayRect(const TRect& AArea, float AAspect, int APicWidth, int APicHeight, double ASar)
{
    int areaW = AArea.Width(), areaH = AArea.Height();
    float aspect;
    if (AAspect < 0 && areaW > 0 && areaH > 0) {
        aspect = float(areaW) / float(areaH);
    } else if (AAspect > 0) {
        aspect = AAspect;
    } else {
        float sar = ASar > 0 ? float(ASar) : 1.0f;
        aspect = APicHeight > 0 ? sar * float(APicWidth) / float(APicHeight) : 1.0f;
    }
    if (!(aspect > 0)) aspect = 1.0f;
    long height = areaH;
    // Fits by height first, then by width if that is too wide; clearing the lowest bit makes the
    // computed side even. A 16:9 picture in 1920 x 1200 gets width 2132, too wide, so it becomes
    // 1920 x 1080.
    long width = RoundEven(double(height) * aspect) & ~1L;
    if (width > areaW) {
        width = areaW;
        height = RoundEven(double(width) / aspect) & ~1L;
    }
    long x = (areaW - width) / 2;
    long y = (areaH - height) / 2;
    width = std::max(width, 1L);
    height = std::max(height, 1L);
    return TRect(LONG(AArea.left + x), LONG(AArea.top + y), LONG(AArea.left + x + width), LONG(AArea.top + y + height));
}

TRect DisplayToPictureRect(const TRect& ARect, const TRect& ADisplay, int AFrameWidth, int AFrameHeight)
{
    // Unlike std::clamp, this stays defined when hi is below lo: it then yields lo, so an inverted
    // display gives offset 0.
    const auto clamp = [](LONG v, LONG lo, LONG hi) { return std::max(lo, std::min(v, hi)); };
    TRect r(std::min(ARect.left, ARect.right), std::min(ARect.top, ARect.bottom), std::max(ARect.left, ARect.right),
            std::max(ARect.top, ARect.bottom));
    r.left = clamp(r.left, ADisplay.left, ADisplay.right) - ADisplay.left;
    r.right = clamp(r.right, ADisplay.left, ADisplay.right) - ADisplay.left;
    r.top = clamp(r.top, ADisplay.top, ADisplay.bottom) - ADisplay.top;
    r.bottom = clamp(r.bottom, ADisplay.top, ADisplay.bottom) - ADisplay.top;
    // 64-bit factors keep the products below from overflowing LONG. With the display spanning 100
    // to 740 and a frame 1280 wide, x = 420 becomes 320, then 320 * 1280 / 640 = 640.
    const int64_t w = ADisplay.Width(), h = ADisplay.Height();
    if (w > 0) {
        r.left = LONG(int64_t(r.left) * AFrameWidth / w);
        r.right = LONG(int64_t(r.right) * AFrameWidth / w);
    }
    if (h > 0) {
        r.top = LONG(int64_t(r.top) * AFrameHeight / h);
        r.bottom = LONG(int64_t(r.bottom) * AFrameHeight / h);
    }
    return r;
}

int CorrectedAudioSize(int ASize, double ADiff, int ARate, int AFrameBytes, int AMaxSize)
{
    if (AFrameBytes <= 0) return ASize;
    int frames = ASize / AFrameBytes;
    // The cast drops the fraction of a sample frame before multiplying, so the change is in whole
    // frames. At 48000 Hz and 4 bytes per frame, -0.001 s takes 48 frames off a 4096-byte block,
    // leaving 3904; -0.01 s would leave 2176 and is raised to the minimum of 3684.
    long long wanted = ASize + (long long)(ADiff * ARate) * AFrameBytes;
    long long minSize = (long long)(frames * 90 / 100) * AFrameBytes;
    long long maxSize = std::min<long long>((long long)(frames * 110 / 100) * AFrameBytes, ASize);
    maxSize = std::min<long long>(maxSize, AMaxSize);
    if (wanted > maxSize) wanted = maxSize;
    if (wanted < minSize) wanted = minSize;
    return wanted < ASize ? int(wanted) : ASize;
}

// Each older measure weighs Coef times the next newer one. The first 20 calls after a start only
// gather, leaving AAvg untouched; the 21st is the first that can return True.
bool TAudioDiffAverage::Add(double ADiff, double& AAvg)
{
    if (!(std::fabs(ADiff) < 10.0)) {
        Cum = 0;
        Count = 0;
        return false;
    }
    Cum = ADiff + Coef * Cum;
    if (Count < 20) {
        ++Count;
        return false;
    }
    // For a steady difference d, Cum approaches d / (1 - Coef), so this factor brings the sum back
    // to seconds.
    AAvg = Cum * (1.0 - Coef);
    return std::fabs(AAvg) >= Threshold;
}

void MixSamples(int16_t* ADst, const int16_t* ASrc, int ACount, int AVolume, bool AMute)
{
    if (AMute || AVolume <= 0) {
        std::memset(ADst, 0, size_t(ACount) * 2);
        return;
    }
    if (AVolume >= 128) {
        std::memcpy(ADst, ASrc, size_t(ACount) * 2);
        return;
    }
    for (int i = 0; i < ACount; ++i) {
        // Volumes 1 to 127 reach this point, so the product fits in int. Multiplying before
        // dividing keeps quiet samples: 3 at volume 64 gives 192 / 128 = 1, where dividing first
        // would give 0.
        int v = ASrc[i] * AVolume / 128;
        ADst[i] = int16_t(std::clamp(v, -32768, 32767));
    }
}
