#include "engine/player/SDLAudioOutput.h"

#include <cstring>

TSDLAudioOutput::TSDLAudioOutput(const TSDLFunctions& ASDL) : FSDL(ASDL) {}

TSDLAudioOutput::~TSDLAudioOutput() { Close(); }

void TSDLAudioOutput::Callback(void* AUserData, Uint8* AStream, int ALength)
{
    auto* self = static_cast<TSDLAudioOutput*>(AUserData);
    if (self->FFill)
        self->FFill(AStream, ALength);
    else
        std::memset(AStream, 0, size_t(ALength));
}

bool TSDLAudioOutput::Open(const TAudioSpec& AWanted, TAudioSpec& AObtained, TFill AFill, std::string& AError)
{
    Close();
    if (AWanted.Rate <= 0 || AWanted.Channels <= 0 || AWanted.Channels > 255 || AWanted.Samples <= 0 ||
        AWanted.Samples > 65535) {
        AError = "the sound format " + std::to_string(AWanted.Rate) + " Hz, " + std::to_string(AWanted.Channels) +
                 " channels is not supported";
        return false;
    }
    SDL_AudioSpec wanted{}, obtained{};
    wanted.freq = AWanted.Rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(AWanted.Channels);
    wanted.silence = 0;
    wanted.samples = Uint16(AWanted.Samples);
    wanted.callback = &Callback;
    wanted.userdata = this;
    FFill = std::move(AFill);  // SDL's thread starts paused: it is not called yet
    if (FSDL.SDL_OpenAudio(&wanted, &obtained) < 0) {
        const char* e = FSDL.SDL_GetError();
        AError = e && *e ? e : "SDL could not open the sound device";
        FFill = nullptr;
        return false;
    }
    FOpen = true;
    AObtained = AWanted;
    AObtained.Format = obtained.format;  // the player refuses another format
    AObtained.Rate = obtained.freq;
    AObtained.Channels = obtained.channels;
    AObtained.Samples = obtained.samples;
    AObtained.BufferBytes = int(obtained.size);
    // SDL fills one block while the device plays the one before. SDL's
    // dummy and disk drivers keep no queue: a block counts as heard from
    // the moment it is taken, so nothing is kept back for a device.
    char driver[32] = {};
    const bool queueless = FSDL.SDL_AudioDriverName(driver, int(sizeof driver)) &&
                           (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
    AObtained.LatencyBytes = queueless ? 0 : -1;
    return true;
}

void TSDLAudioOutput::Pause(bool APause)
{
    if (FOpen) FSDL.SDL_PauseAudio(APause ? 1 : 0);
}

void TSDLAudioOutput::Close()
{
    if (!FOpen) return;
    FSDL.SDL_CloseAudio();  // waits for SDL's audio thread to end
    FOpen = false;
    FFill = nullptr;
}
