#pragma once
// Where a player's pictures and sound go. The player draws and plays only
// through these two interfaces: the program's outputs (a window panel, a
// sound device) and tests' recording doubles implement them alike.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

struct AVFrame;

// Thrown by an output that cannot go on with the file (a picture size the
// video system cannot show): the playback of the file ends and the message
// is logged as a fatal error.
class EPlayerOutputFailure : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EPlayerOutputFailure"; }
};

// The display area of a player. Called from the player's play thread only.
class IPlayerVideoOutput {
public:
    virtual ~IPlayerVideoOutput() = default;
    // Opens (or re-opens at a new size) the display area; AWidth/AHeight
    // become the size granted. False with AError when it cannot be opened.
    virtual bool SetVideoMode(int& AWidth, int& AHeight, std::string& AError) = 0;
    // The same, full screen. An output that cannot go full screen opens the
    // area as SetVideoMode does; when it succeeds so, AError says why.
    virtual bool SetFullScreenMode(int& AWidth, int& AHeight, std::string& AError)
    {
        return SetVideoMode(AWidth, AHeight, AError);
    }
    // Shows a YUV 4:2:0 picture inside ARect of the display area (the rest of
    // the area is left as it is). APicture stays valid only during the call.
    virtual void Display(const AVFrame* APicture, const TRect& ARect) = 0;
    // Fills a rectangle of the display area with a colour 0x00RRGGBB.
    virtual void FillRect(const TRect& ARect, uint32_t AColor) = 0;
    // Closes the display area (the file has ended).
    virtual void Close() = 0;
};

// SDL's code of signed 16-bit native-endian samples, the only sample format
// the player plays.
constexpr int kAudioS16Native = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0x8010 : 0x9010;

struct TAudioSpec {
    int Format = kAudioS16Native;  // SDL's sample format code
    int Rate = 0;
    int Channels = 0;
    int Samples = 1024;  // sample frames per block
    int BufferBytes = 0;  // bytes per block, set by the output
    // Bytes the device still has to play before a block filled now starts
    // to sound (its queue ahead of the callback); -1: one block, as a
    // double-buffered device has. The audio clock counts them as not heard.
    int LatencyBytes = -1;
};

// A sound device playing signed 16-bit interleaved samples. The output calls
// the callback from its own thread whenever it needs a block; the callback
// fills every byte it is given.
class IPlayerAudioOutput {
public:
    using TFill = std::function<void(uint8_t* AStream, int ALength)>;
    virtual ~IPlayerAudioOutput() = default;
    // Opens the device for AWanted; AObtained is what it grants (the rate
    // or the channel count may differ). False with AError.
    virtual bool Open(const TAudioSpec& AWanted, TAudioSpec& AObtained, TFill AFill, std::string& AError) = 0;
    // Starts (False) or stops (True) calling the callback; opened paused.
    virtual void Pause(bool APause) = 0;
    // Stops the device; no callback runs after Close returns.
    virtual void Close() = 0;
};
