#pragma once
// The player's sound through a loaded SDL 1.2 instance that the caller has
// started (SDL_Init with audio): signed 16-bit samples in the machine's byte
// order, the callback called from SDL's audio thread. While paused SDL plays
// silence without calling back. Closed or freed before SDL_Quit.
#include <string>

#include "engine/libsdl/SDLLoader.h"
#include "engine/player/PlayerOutputs.h"

class TSDLAudioOutput : public IPlayerAudioOutput {
public:
    // ASDL must stay valid and started while the output lives.
    explicit TSDLAudioOutput(const TSDLFunctions& ASDL);
    TSDLAudioOutput(const TSDLFunctions&&) = delete;
    ~TSDLAudioOutput() override;
    TSDLAudioOutput(const TSDLAudioOutput&) = delete;
    TSDLAudioOutput& operator=(const TSDLAudioOutput&) = delete;

    bool Open(const TAudioSpec& AWanted, TAudioSpec& AObtained, TFill AFill, std::string& AError) override;
    void Pause(bool APause) override;
    void Close() override;

private:
    static void Callback(void* AUserData, Uint8* AStream, int ALength);

    const TSDLFunctions& FSDL;
    bool FOpen = false;
    TFill FFill;
};
