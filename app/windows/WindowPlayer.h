#pragma once
// What the trim and edit windows ask of a player, so that a window can be
// driven by the engine's player or, in tests, by a stand-in that records the
// calls. The player's events (open, position, state, per-frame hook) are
// bound by each window to the engine player itself.
#include "engine/player/FFPlay.h"

#include <cstdint>
#include <string>

class TBitmap;

class IWindowPlayer {
public:
    virtual ~IWindowPlayer() = default;
    virtual bool AVLibLoaded() const = 0;
    // The media libraries; with AutoLoadSDL also the SDL library of Path (or
    // the system's), which is refused while another player holds that one.
    virtual bool LoadAVLib(const std::string& Path, bool AutoLoadSDL) = 0;
    virtual bool SDLLibLoaded() const = 0;
    virtual bool LoadSDLLib(const std::string& Path, const std::string& File) = 0;
    // Opens a source into a window and starts playing (paused at the first
    // picture when APaused); the open event arrives before it returns.
    virtual bool Open(const std::string& Source, HWND Screen, bool APaused) = 0;
    // The picture stream the next Open plays: the item's main picture
    // (-1: the player's own choice).
    virtual void SetVideoStream(int) {}
    virtual void Stop(bool AWait) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void TogglePause() = 0;
    virtual void Seek(std::int64_t Position, bool AWait) = 0;
    virtual bool Paused() const = 0;
    virtual TPlayState PlayState() const = 0;
    virtual TBitmap* CurrentFrame() = 0;
    virtual void SetAudioVolume(int Volume) = 0;
    virtual void SetMute(bool Value) = 0;
    virtual float AspectRatio() const = 0;
    virtual void SetAspectRatio(float Value) = 0;
    virtual void SetVerticalFlip(bool Value) = 0;
    // Filters for the pictures of the next opened file.
    virtual void SetVideoFilters(const std::string& Value) = 0;
    virtual std::string LastErrMsg() const = 0;
    // The last Open failed for want of a sound output (a file of sound alone).
    virtual bool NoSoundOutput() const { return false; }
};

// The engine's player as a window's player.
class TWindowPlayerOf : public IWindowPlayer {
public:
    explicit TWindowPlayerOf(TCustomPlayer* APlayer) : FPlayer(APlayer) {}
    bool AVLibLoaded() const override { return FPlayer->AVLibLoaded(); }
    bool LoadAVLib(const std::string& Path, bool AutoLoadSDL) override
    {
        return FPlayer->LoadAVLib(Path, AutoLoadSDL);
    }
    bool SDLLibLoaded() const override { return FPlayer->SDLLibLoaded(); }
    bool LoadSDLLib(const std::string& Path, const std::string& File) override
    {
        return FPlayer->LoadSDLLib(Path, File);
    }
    bool Open(const std::string& Source, HWND Screen, bool APaused) override
    {
        return FPlayer->Open(Source, Screen, APaused);
    }
    void SetVideoStream(int AStream) override { FPlayer->set_wanted_video_stream(AStream); }
    void Stop(bool AWait) override { FPlayer->Stop(AWait); }
    void Pause() override { FPlayer->Pause(); }
    void Resume() override { FPlayer->Resume(); }
    void TogglePause() override { FPlayer->TogglePause(); }
    void Seek(std::int64_t Position, bool AWait) override { FPlayer->Seek(Position, TSeekFlags{}, AWait); }
    bool Paused() const override { return FPlayer->Paused(); }
    TPlayState PlayState() const override { return FPlayer->PlayState(); }
    TBitmap* CurrentFrame() override { return FPlayer->CurrentFrame(); }
    void SetAudioVolume(int Volume) override { FPlayer->SetAudioVolume(Volume); }
    void SetMute(bool Value) override { FPlayer->SetMute(Value); }
    float AspectRatio() const override { return FPlayer->AspectRatio(); }
    void SetAspectRatio(float Value) override { FPlayer->SetAspectRatio(Value); }
    void SetVerticalFlip(bool Value) override { FPlayer->SetVerticalFlip(Value); }
    void SetVideoFilters(const std::string& Value) override { FPlayer->SetVideoFilters(Value); }
    std::string LastErrMsg() const override { return FPlayer->LastErrMsg(); }
    bool NoSoundOutput() const override { return FPlayer->NoSoundOutput(); }

private:
    TCustomPlayer* FPlayer;
};
