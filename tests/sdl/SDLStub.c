/* A library that exports every SDL entry point the player binds but the
   last, so that binding it fails. The functions are never called. */
#define STUB(name) void name(void) {}
STUB(SDL_Init) STUB(SDL_Quit) STUB(SDL_GetError) STUB(SDL_OpenAudio) STUB(SDL_PauseAudio)
STUB(SDL_CloseAudio) STUB(SDL_MixAudio) STUB(SDL_WaitEvent) STUB(SDL_PeepEvents) STUB(SDL_PushEvent)
STUB(SDL_EventState) STUB(SDL_GetVideoInfo) STUB(SDL_SetVideoMode) STUB(SDL_UpdateRect)
STUB(SDL_WM_SetCaption) STUB(SDL_MapRGB) STUB(SDL_FillRect) STUB(SDL_CreateYUVOverlay)
STUB(SDL_LockYUVOverlay) STUB(SDL_UnlockYUVOverlay) STUB(SDL_DisplayYUVOverlay) STUB(SDL_FreeYUVOverlay)
STUB(SDL_CreateMutex) STUB(SDL_mutexP) STUB(SDL_mutexV) STUB(SDL_DestroyMutex) STUB(SDL_CreateCond)
STUB(SDL_DestroyCond) STUB(SDL_CondSignal) STUB(SDL_CondWait) STUB(SDL_CreateThread) STUB(SDL_WaitThread)
STUB(SDL_AudioDriverName)
