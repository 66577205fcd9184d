#include "engine/common/TimeStampLeaps.h"

#include <algorithm>
#include <cmath>

namespace {
// The leaps kept: the latest few (those the playing or the converting is
// still before; a reading far ahead of it keeps the queues' worth).
constexpr size_t kLeapsKept = 64;
}  // namespace

void TTimeStampLeaps::Clear()
{
    FSoundLeaps.clear();
    FPictureLeaps.clear();
    FSoundEnd = FPictureTime = kUnknown;
}

bool TTimeStampLeaps::Matches(const TLeap& ALeap, double AFrom, double ATo)
{
    const bool ahead = ATo > AFrom;
    if (ahead != (ALeap.To > ALeap.From)) return false;
    const double lo = std::max(std::min(AFrom, ATo), std::min(ALeap.From, ALeap.To));
    const double hi = std::min(std::max(AFrom, ATo), std::max(ALeap.From, ALeap.To));
    return hi - lo >= std::fabs(ATo - AFrom) / 2;
}

void TTimeStampLeaps::Keep(std::deque<TLeap>& AList, const TLeap& ALeap)
{
    AList.push_back(ALeap);
    if (AList.size() > kLeapsKept) AList.pop_front();
}

void TTimeStampLeaps::AddSound(double AStart, double ADuration)
{
    const double duration = ADuration > 0 ? ADuration : 0;
    if (!std::isfinite(AStart)) {
        // (a packet without a time stamp follows the one before)
        if (std::isfinite(FSoundEnd)) FSoundEnd += duration;
        return;
    }
    if (std::isfinite(FSoundEnd) && std::fabs(AStart - FSoundEnd) > kLeap) {
        TLeap leap{FSoundEnd, AStart};
        for (const TLeap& p : FPictureLeaps)
            if (Matches(leap, p.From, p.To)) leap.Shared = true;
        Keep(FSoundLeaps, leap);
    }
    FSoundEnd = AStart + duration;
}

void TTimeStampLeaps::AddPicture(double ATime)
{
    if (!std::isfinite(ATime)) return;
    if (std::isfinite(FPictureTime) && std::fabs(ATime - FPictureTime) > kLeap) {
        const TLeap leap{FPictureTime, ATime};
        Keep(FPictureLeaps, leap);
        for (TLeap& s : FSoundLeaps)
            if (!s.Shared && Matches(s, leap.From, leap.To)) s.Shared = true;
    }
    FPictureTime = ATime;
}

bool TTimeStampLeaps::IsJump(double AFrom, double ATo, bool AHasSound, double ABound) const
{
    if (!std::isfinite(AFrom) || !std::isfinite(ATo)) return false;
    if (ATo < AFrom - kLeap) return true;  // time does not go back through a still
    if (ATo - AFrom <= kLeap) return false;  // a picture's duration
    for (const TLeap& s : FSoundLeaps)
        if (Matches(s, AFrom, ATo)) return true;
    // The sound runs on through it (or has not been read that far: some
    // muxers put the pictures after a still many seconds before the sound
    // of the still, and its leap, if any, is still to be read): a still.
    if (AHasSound) return false;
    return ATo - AFrom >= ABound;
}

bool TTimeStampLeaps::SoundLeapIsShared(double AFrom, double ATo) const
{
    if (!std::isfinite(AFrom) || !std::isfinite(ATo) || std::fabs(ATo - AFrom) <= kLeap) return false;
    for (const TLeap& s : FSoundLeaps)
        if (s.Shared && Matches(s, AFrom, ATo)) return true;
    return false;
}
