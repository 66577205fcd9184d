#include "engine/common/MainThread.h"

#include "platform/rtl/Threads.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Messages.h"

namespace {
// A quit request met while a wait pumps belongs to the program's own loop:
// it is held and posted again when the pumping ends.
thread_local bool tQuitHeld = false;
thread_local int tQuitCode = 0;
}  // namespace

// Serves main-thread calls and one window message, so that windows repaint
// and answer while the main thread waits for a worker.
bool ProcessOneMessage(bool AWithInput) {
    const bool served = CheckSynchronize(0);
    MSG msg{};
    const bool got = AWithInput ? PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) != 0
                                : PeekMessage(&msg, nullptr, 0, WM_KEYFIRST - 1, PM_REMOVE) ||
                                      PeekMessage(&msg, nullptr, WM_KEYLAST + 1, WM_MOUSEFIRST - 1, PM_REMOVE) ||
                                      PeekMessage(&msg, nullptr, WM_MOUSELAST + 1, ~UINT(0), PM_REMOVE);
    if (!got) return served;
    if (msg.message == WM_QUIT) {
        tQuitHeld = true;
        tQuitCode = int(msg.wParam);
        return true;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return true;
}

void PumpMessages() {
    // Bounded, so that a window that keeps posting to itself cannot keep a
    // waiting caller from seeing the end it waits for; the caller pumps again.
    for (int i = 0; i < 1024 && ProcessOneMessage(); ++i) {
    }
    if (tQuitHeld) {
        tQuitHeld = false;
        PostQuitMessage(tQuitCode);
    }
}

void RunInMainThread(const std::function<void()>& AMethod) {
    if (!AMethod) return;
    TThread::Synchronize(nullptr, AMethod);
}
