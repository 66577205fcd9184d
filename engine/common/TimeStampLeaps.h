#pragma once
// Tells a still from a jump of the time stamps, by the sound. A picture may
// stand for seconds or minutes (a paused programme recorded, a disc menu, a
// radio channel's standing picture, a slide talk) while the sound runs on;
// and the time stamps of a recording may leap ahead or back (recordings
// joined end to end, a clock reset). The kind of container tells neither
// from the other; the sound does: through a still the sound's time stamps
// run on without a break, at a jump they leap with the pictures'.
//
// The packets of the sound and of the pictures are given in the order they
// are read (each stream's leaps are seen where the reading meets them); a
// step of the pictures' time stamps is then judged by the leaps the sound
// made. Plain arithmetic: the caller guards it where threads share it.
#include <deque>
#include <limits>

class TTimeStampLeaps {
public:
    // A step of a stream's time stamps of more than this (seconds), ahead
    // past the end of its last packet or back, is a leap.
    static constexpr double kLeap = 1.0;

    // Forgets what was read (a seek: the reading starts over).
    void Clear();
    // The next packet of sound read, from AStart (seconds; NaN: unknown)
    // lasting ADuration (seconds; 0: unknown).
    void AddSound(double AStart, double ADuration);
    // The next packet of pictures read, at ATime (seconds; NaN: unknown).
    void AddPicture(double ATime);

    // The pictures step from AFrom to ATo (seconds). A step back is a jump.
    // A step ahead is a jump when the sound's time stamps leap over most of
    // it too; one the sound runs through without a break is a still. Where
    // there is no sound (AHasSound False: none in the input, or it has
    // ended), a step of ABound or more is a jump.
    bool IsJump(double AFrom, double ATo, bool AHasSound, double ABound) const;
    // The sound steps from AFrom to ATo (seconds: where the sound before it
    // ended, where the sound after it begins) by a leap that the pictures'
    // time stamps make too: the clocks of sound and pictures are apart by
    // it until both have passed it.
    bool SoundLeapIsShared(double AFrom, double ATo) const;

private:
    struct TLeap {
        double From, To;  // the end of what came before, the start of what comes after
        bool Shared = false;  // (sound) the pictures leap with it
    };
    // Whether the two steps go the same way and overlap by half of AFrom..ATo.
    static bool Matches(const TLeap& ALeap, double AFrom, double ATo);
    void Keep(std::deque<TLeap>& AList, const TLeap& ALeap);
    std::deque<TLeap> FSoundLeaps, FPictureLeaps;
    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    double FSoundEnd = kUnknown, FPictureTime = kUnknown;
};
