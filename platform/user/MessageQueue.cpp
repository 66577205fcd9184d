/*
 * Gives each thread a message queue and builds sending, posting, fetching, waiting and timers on
 * it. Other threads append to a queue under its Lock and signal Cv; the owning thread takes
 * entries out through FetchMessage, which PeekMessage, GetMessage and WaitMessage share. It serves
 * sent messages first, then posted ones, input, quit, paint and timers. Queue locks are released
 * before window procedures run, because those may send, post or destroy windows themselves. Timers
 * are touched by the owning thread only and so are used without Lock.
 */
#include "platform/user/MessageQueue.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Backend.h"
#include "platform/user/Focus.h"
#include "platform/user/Input.h"
#include "platform/user/Painting.h"
#include "platform/user/ThreadQueue.h"
#include "platform/user/Window.h"
#include "platform/user/WindowClass.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <unordered_map>

namespace {

// Lock guards the map only, not the queues in it. The shared pointers let a thread go on using a
// queue it looked up after the owner has ended; Alive then tells it that nothing more is accepted.
struct TQueueRegistry {
    std::mutex Lock;
    std::unordered_map<DWORD, std::shared_ptr<TThreadQueue>> Queues;
};

// Allocated once and not freed, so thread-local destructors that run during shutdown still find
// it.
TQueueRegistry& Registry()
{
    static auto* r = new TQueueRegistry;
    return *r;
}

// Clearing Alive and taking the list happen under one lock. Senders test Alive under the same
// lock, so none can add a message after the swap and be left without an answer.
void CancelPending(TThreadQueue& q)
{
    std::deque<std::shared_ptr<TSentMessage>> pending;
    {
        std::lock_guard lock(q.Lock);
        q.Alive = false;
        pending.swap(q.Sent);
    }
    for (auto& sm : pending) {
        if (sm->NoReply || !sm->Sender)
            continue;
        // The sender waits on its own queue's Cv, so Done must change under the sender's lock.
        // Without this answer of 0 a sender with no timeout would wait forever.
        std::lock_guard lock(sm->Sender->Lock);
        sm->Done = true;
        sm->Result = 0;
        sm->Sender->Cv.notify_all();
    }
}

struct TQueueHolder {
    std::shared_ptr<TThreadQueue> Queue;
    ~TQueueHolder()
    {
        if (!Queue)
            return;
        if (!IsMainThread()) {
            // Windows die with their thread.
            std::vector<HWND> mine;
            {
                // Handles are collected first because DestroyWindow must run without this lock and
                // changes the window table being walked.
                std::lock_guard lock(User().Lock);
                for (auto& [h, w] : User().Handles)
                    if (w->ThreadId == Queue->ThreadId && w->Parent == DesktopWnd())
                        mine.push_back(h);
            }
            for (HWND h : mine) {
                // An exception that left this destructor would end the program, so each window is
                // tried on its own.
                try {
                    DestroyWindow(h);
                } catch (...) {
                }
            }
        }
        // Comes after the windows are destroyed, so their handlers still have a live queue to work
        // with.
        CancelPending(*Queue);
        std::lock_guard lock(Registry().Lock);
        Registry().Queues.erase(Queue->ThreadId);
    }
};

thread_local TQueueHolder tQueue;

// Both ends are inclusive, and 0, 0 means no filter.
bool InRange(UINT msg, UINT lo, UINT hi)
{
    if (lo == 0 && hi == 0)
        return true;
    return msg >= lo && msg <= hi;
}

// hwnd filter: null = any, (HWND)-1 = thread messages only, else the
// window or its descendants.
bool WindowMatches(HWND msgWnd, HWND filter)
{
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(-1))
        return msgWnd == nullptr;
    return msgWnd == filter || IsChild(filter, msgWnd);
}

// Goes depth first and tests a window before its children, so a parent is painted ahead of them. A
// hidden window or one with NoRedraw set cuts off its whole subtree.
TWnd* FindPaintWindow(TWnd* w, DWORD thread, HWND filter)
{
    if (!w->Visible() || w->NoRedraw)
        return nullptr;
    if (w->ThreadId == thread && w->CountedForPaint && WindowMatches(w->Handle, filter))
        return w;
    for (TWnd* c : w->Children)
        if (TWnd* f = FindPaintWindow(c, thread, filter))
            return f;
    return nullptr;
}

// Windows hidden with an update pending stop counting, so that an idle
// wait does not spin on paint work it cannot find.
void RecountPaint(TThreadQueue& q)
{
    // Handles are gathered under the lock and looked up again afterwards, so a window destroyed in
    // between is skipped.
    std::vector<HWND> counted;
    {
        std::lock_guard lock(User().Lock);
        for (auto& [h, w] : User().Handles)
            if (w->ThreadId == q.ThreadId && w->CountedForPaint)
                counted.push_back(h);
    }
    for (HWND h : counted)
        if (TWnd* w = WndFromHandle(h))
            PaintCountChanged(w);
}

POINT CursorNow()
{
    POINT p{};
    GetCursorPos(&p);
    return p;
}

// Without remove the message stays queued, yet sent messages, pending synchronize calls and
// deferred redraws run either way, so even a peek can enter window procedures.
bool FetchMessage(TThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove)
{
    RunSentMessages(q);
    if (IsMainThread() && SynchronizePending())
        CheckSynchronize(0);
    if (IWindowBackend* b = UserBackend())
        b->PumpEvents();

again:
    // Posted messages.
    for (;;) {
        std::unique_lock lock(q.Lock);
        auto it = std::find_if(q.Posted.begin(), q.Posted.end(), [&](const MSG& m) {
            // Internal redraws pass every filter, are taken out even by a peek, and are carried
            // out here instead of being returned to the caller.
            return m.message == WM_INTERNAL_REDRAW || (InRange(m.message, lo, hi) && WindowMatches(m.hwnd, filter));
        });
        if (it == q.Posted.end())
            break;
        MSG m = *it;
        if (remove || m.message == WM_INTERNAL_REDRAW)
            q.Posted.erase(it);
        // The redraw may run code that posts to this same queue and needs the lock.
        lock.unlock();
        if (m.message == WM_INTERNAL_REDRAW) {
            RunDeferredRedraw(m.hwnd, m.lParam);
            continue;
        }
        if (m.hwnd && !IsWindow(m.hwnd)) {
            // With remove the entry is already gone. A peek has left it in place, and the loop
            // would find the same dead message again and again.
            if (!remove) {
                std::lock_guard again(q.Lock);
                auto jt = std::find_if(q.Posted.begin(), q.Posted.end(), [&](const MSG& x) { return x.hwnd == m.hwnd; });
                if (jt != q.Posted.end())
                    q.Posted.erase(jt);
            }
            continue;
        }
        *out = m;
        return true;
    }

    // Input, turned into messages as it is reached.
    for (;;) {
        {
            std::unique_lock lock(q.Lock);
            auto it = std::find_if(q.Input.begin(), q.Input.end(), [&](const MSG& m) {
                return InRange(m.message, lo, hi) && WindowMatches(m.hwnd, filter);
            });
            if (it != q.Input.end()) {
                MSG m = *it;
                if (remove)
                    q.Input.erase(it);
                lock.unlock();
                if (m.hwnd && !IsWindow(m.hwnd)) {
                    // Same rule as for posted messages: a peek must drop the dead entry itself or
                    // this loop would not end.
                    if (!remove) {
                        std::lock_guard again(q.Lock);
                        auto jt = std::find_if(q.Input.begin(), q.Input.end(),
                                               [&](const MSG& x) { return x.hwnd == m.hwnd; });
                        if (jt != q.Input.end())
                            q.Input.erase(jt);
                    }
                    continue;
                }
                // A key is turned into a message for the window that has the
                // keyboard when it is reached, which may be ahead of its turn
                // (a peek for other messages turns the input before them):
                // a key typed just after the one that closes a dialog was
                // addressed to the dialog. Once that window no longer shows
                // or takes input, the key goes where the keyboard is now:
                // a key the user typed is not lost in a window gone from
                // the screen.
                if (!filter && m.hwnd && m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST &&
                    !(IsWindowVisible(m.hwnd) && IsWindowEnabled(m.hwnd))) {
                    // If there is neither a focus nor an active window, the key keeps its old
                    // target. The change is made to the copy only, so after a peek the queued
                    // entry still names the old window.
                    HWND now = GetFocus();
                    if (!now)
                        now = GetActiveWindow();
                    if (now)
                        m.hwnd = now;
                }
                if (remove)
                    InputMessageRetrieved(m);
                *out = m;
                return true;
            }
        }
        // Converts one step at a time and searches again, so input behind the first match is not
        // converted early and still meets the focus as it is later.
        if (!ConvertNextInput(q))
            break;
        // Turning input into messages may post (WM_MOUSELEAVE, WM_HOTKEY,
        // WM_CHAR); those come before further input.
        {
            std::lock_guard lock(q.Lock);
            if (!q.Posted.empty())
                goto again;
        }
    }

    {
        std::lock_guard lock(q.Lock);
        // Quit is a flag, not a queue entry, so it is seen only when no matching posted message or
        // input is left. It ignores the window and message filters, and is reported once because
        // taking it clears the flag.
        if (q.QuitPosted) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(q.QuitCode);
            out->time = GetTickCount();
            out->pt = CursorNow();
            if (remove)
                q.QuitPosted = false;
            return true;
        }
    }

    // WM_PAINT is made up on each fetch and remove plays no part: it comes back as long as the
    // window is counted for painting.
    if (q.PaintCount > 0 && InRange(WM_PAINT, lo, hi)) {
        TWnd* found = nullptr;
        {
            // The search calls no window procedure, so it runs under the lock.
            std::lock_guard lock(User().Lock);
            for (TWnd* t : DesktopWnd()->Children)
                if ((found = FindPaintWindow(t, q.ThreadId, filter)))
                    break;
        }
        if (found) {
            *out = MSG{found->Handle, WM_PAINT, 0, 0, GetTickCount(), CursorNow()};
            return true;
        }
        // Only an unfiltered search shows that no window can paint; with a filter the pending one
        // may just be outside it. A count left above zero would make WaitQueue return at once
        // every time.
        if (!filter)
            RecountPaint(q);
    }

    if (!q.Timers.empty() && InRange(WM_TIMER, lo, hi)) {
        std::uint64_t now = GetTickCount64();
        TTimerRec* best = nullptr;
        // Of all timers that are due and match, the one overdue longest wins, so a fast timer
        // cannot starve a slow one.
        for (auto& t : q.Timers)
            if (t.Due <= now && WindowMatches(t.Wnd, filter) && (!best || t.Due < best->Due))
                best = &t;
        if (best) {
            *out = MSG{best->Wnd, WM_TIMER, best->Id, reinterpret_cast<LPARAM>(best->Proc), GetTickCount(), CursorNow()};
            // Counted from now, not from the old due time. Example: interval 100, due at 1000,
            // fetched at 1350 gives one message and a new due time of 1450. A peek leaves Due
            // alone, so the same tick is found again.
            if (remove)
                best->Due = now + best->Interval;  // overdue ticks coalesce
            return true;
        }
    }
    return false;
}

// Waits until something may have arrived or timeoutMs passed.
void WaitQueue(TThreadQueue& q, DWORD timeoutMs)
{
    DWORD wait = timeoutMs;
    if (!q.Timers.empty()) {
        std::uint64_t now = GetTickCount64();
        std::uint64_t next = UINT64_MAX;
        for (auto& t : q.Timers)
            next = std::min(next, t.Due);
        // Shortens the wait to the nearest timer: with a timeout of 500 and a timer due in 120 the
        // wait is 120. The cap keeps a distant timer from overflowing DWORD or being read as
        // INFINITE.
        DWORD untilTimer = next <= now ? 0 : static_cast<DWORD>(std::min<std::uint64_t>(next - now, 0x7FFFFFFF));
        if (wait == INFINITE || untilTimer < wait)
            wait = untilTimer;
    }
    // A pending paint is work already, so the caller should fetch again instead of sleeping.
    if (wait == 0 || q.PaintCount > 0)
        return;
    std::unique_lock lock(q.Lock);
    // The condition is tested under the lock that posters hold while adding, so something that
    // arrived just before the wait is not missed. Woken stands for wake-ups that leave no entry in
    // a list.
    ClockWaitFor(lock, q.Cv, wait, [&] {
        return !q.Sent.empty() || !q.Posted.empty() || !q.Input.empty() || q.Woken || q.QuitPosted ||
               RawInputPending() || (IsMainThread() && SynchronizePending());
    });
    q.Woken = false;
}

std::shared_ptr<TThreadQueue> Target(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    return w ? w->Queue : nullptr;
}

} // namespace

// Creates the calling thread's queue on first use. Until then QueueOfThread finds nothing for that
// thread and PostThreadMessage from other threads fails.
std::shared_ptr<TThreadQueue> CurrentQueuePtr()
{
    if (!tQueue.Queue) {
        auto q = std::make_shared<TThreadQueue>();
        q->ThreadId = GetCurrentThreadId();
        {
            std::lock_guard lock(Registry().Lock);
            Registry().Queues[q->ThreadId] = q;
        }
        tQueue.Queue = q;
        if (IsMainThread()) {
            // The hook holds a weak pointer so that it does not keep the queue alive; a wake that
            // comes after the queue is gone does nothing.
            std::weak_ptr<TThreadQueue> weak = q;
            SetWakeMainThreadHook([weak] {
                if (auto mq = weak.lock())
                    WakeQueue(*mq);
            });
        }
    }
    return tQueue.Queue;
}

TThreadQueue& CurrentQueue()
{
    return *CurrentQueuePtr();
}

std::shared_ptr<TThreadQueue> QueueOfThread(DWORD threadId)
{
    std::lock_guard lock(Registry().Lock);
    auto it = Registry().Queues.find(threadId);
    return it == Registry().Queues.end() ? nullptr : it->second;
}

void WakeQueue(TThreadQueue& q)
{
    std::lock_guard lock(q.Lock);
    q.Woken = true;
    q.Cv.notify_all();
}

void WakeAllQueues()
{
    // The queues are copied so that the registry lock is not held while each queue's own lock is
    // taken.
    std::vector<std::shared_ptr<TThreadQueue>> all;
    {
        std::lock_guard lock(Registry().Lock);
        for (auto& [id, q] : Registry().Queues)
            all.push_back(q);
    }
    for (auto& q : all)
        WakeQueue(*q);
}

// Takes one message at a time and runs it unlocked, so a handler that sends or fetches can
// re-enter here and continue with the rest in order. Returns whether anything ran.
bool RunSentMessages(TThreadQueue& q)
{
    bool any = false;
    for (;;) {
        std::shared_ptr<TSentMessage> sm;
        {
            std::lock_guard lock(q.Lock);
            if (q.Sent.empty())
                break;
            sm = q.Sent.front();
            q.Sent.pop_front();
        }
        any = true;
        LRESULT result = 0;
        ++q.SendDepth;
        try {
            // If the window is gone, nothing is called but the sender is still answered, with 0.
            if (TWnd* w = WndFromHandle(sm->Wnd)) {
                // LParam points to a function object owned by the waiting sender; it stays valid
                // because RunInWindowThread waits without a timeout.
                if (sm->Msg == WM_INTERNAL_CALL)
                    result = (*reinterpret_cast<const std::function<LRESULT()>*>(sm->LParam))();
                else
                    result = CallWndProc(w, sm->Msg, sm->WParam, sm->LParam);
            }
        } catch (...) {
            // The depth is restored and the sender released before the exception goes on;
            // otherwise the sender would keep waiting for an answer.
            --q.SendDepth;
            if (!sm->NoReply && sm->Sender) {
                std::lock_guard lock(sm->Sender->Lock);
                sm->Done = true;
                sm->Sender->Cv.notify_all();
            }
            throw;
        }
        --q.SendDepth;
        if (!sm->NoReply && sm->Sender) {
            // Result and Done are set together under the lock the sender holds when it tests Done,
            // so it cannot see Done without the result.
            std::lock_guard lock(sm->Sender->Lock);
            sm->Result = result;
            sm->Done = true;
            sm->Sender->Cv.notify_all();
        }
    }
    return any;
}

// Drops the window's timers, posted messages and input. Entries in Sent stay: RunSentMessages
// finds no window for them and answers their senders.
void PurgeWindowFromQueue(TWnd* w)
{
    if (!w->Queue)
        return;
    TThreadQueue& q = *w->Queue;
    HWND h = w->Handle;
    // Timers have no lock, so only the owning thread may edit the list.
    if (q.ThreadId == GetCurrentThreadId())
        q.Timers.erase(std::remove_if(q.Timers.begin(), q.Timers.end(), [h](const TTimerRec& t) { return t.Wnd == h; }),
                       q.Timers.end());
    std::lock_guard lock(q.Lock);
    auto drop = [h](const MSG& m) { return m.hwnd == h; };
    // A queued redraw owns the record in its lParam, so the record must be freed before the entry
    // is erased.
    for (const MSG& m : q.Posted)
        if (m.hwnd == h && m.message == WM_INTERNAL_REDRAW)
            delete reinterpret_cast<TDeferredRedraw*>(m.lParam);
    q.Posted.erase(std::remove_if(q.Posted.begin(), q.Posted.end(), drop), q.Posted.end());
    q.Input.erase(std::remove_if(q.Input.begin(), q.Input.end(), drop), q.Input.end());
}

namespace {

// Queues the message for the other thread and waits on this thread's own queue, serving messages
// sent here meanwhile. Without that, two threads would deadlock: A sends to B, B's handler sends
// back to A, and A must run that before B can finish.
LRESULT SendCrossThread(TWnd* w, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, bool* timedOut)
{
    // Holding the queue itself keeps it valid even if the window is destroyed during the wait.
    std::shared_ptr<TThreadQueue> target = w->Queue;
    auto self = CurrentQueuePtr();
    auto sm = std::make_shared<TSentMessage>();
    sm->Wnd = w->Handle;
    sm->Msg = msg;
    sm->WParam = wParam;
    sm->LParam = lParam;
    sm->Sender = self;
    {
        std::lock_guard lock(target->Lock);
        // Pairs with CancelPending: a message is either added before the cut and answered there,
        // or refused here with 0.
        if (!target->Alive)
            return 0;
        target->Sent.push_back(sm);
        target->Cv.notify_all();
    }
    std::uint64_t start = GetTickCount64();
    for (;;) {
        {
            std::unique_lock lock(self->Lock);
            DWORD wait = INFINITE;
            if (timeoutMs != INFINITE) {
                // Worked out anew on each round, since serving incoming messages uses up time: a
                // timeout of 1000 with 300 spent leaves 700.
                std::uint64_t spent = GetTickCount64() - start;
                wait = spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
            }
            ClockWaitFor(lock, self->Cv, wait, [&] { return sm->Done || !self->Sent.empty(); });
            if (sm->Done)
                return sm->Result;
            if (self->Sent.empty() && wait != INFINITE && GetTickCount64() - start >= timeoutMs) {
                // Give up; the receiver may still run it, but nobody waits.
                sm->Sender.reset();
                if (timedOut)
                    *timedOut = true;
                return 0;
            }
        }
        // Runs after the block above has released the lock, which RunSentMessages takes again.
        RunSentMessages(*self);
    }
}

} // namespace

// In the window's own thread, or for a window without a queue, fn is called directly. Otherwise
// only its address travels, so the wait must have no timeout: fn has to outlive the call. If the
// other thread's queue has ended, fn does not run and the result is 0.
LRESULT RunInWindowThread(TWnd* w, const std::function<LRESULT()>& fn)
{
    if (!w->Queue || w->ThreadId == GetCurrentThreadId())
        return fn();
    return SendCrossThread(w, WM_INTERNAL_CALL, 0, reinterpret_cast<LPARAM>(&fn), INFINITE, nullptr);
}

namespace {

// HWND_BROADCAST reaches the top-level windows as they are when it starts.
std::vector<HWND> BroadcastTargets()
{
    // Handles are kept rather than window pointers, so a window destroyed by an earlier handler
    // fails its lookup and is skipped.
    std::vector<HWND> tops;
    std::lock_guard lock(User().Lock);
    for (TWnd* t : DesktopWnd()->Children)
        tops.push_back(t->Handle);
    return tops;
}

} // namespace

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (wnd == HWND_BROADCAST) {
        for (HWND t : BroadcastTargets())
            SendMessage(t, msg, wParam, lParam);
        return 0;
    }
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return 0;
    // Within one thread the procedure is called at once, ahead of everything queued.
    if (!w->Queue || w->ThreadId == GetCurrentThreadId())
        return CallWndProc(w, msg, wParam, lParam);
    return SendCrossThread(w, msg, wParam, lParam, INFINITE, nullptr);
}

// Returns 1 when the call was answered and 0 for an unknown window or a timeout; result is written
// only with 1. The timeout has no effect on a window of the calling thread, which is called
// directly.
LRESULT SendMessageTimeout(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs, DWORD_PTR* result)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return 0;
    LRESULT r;
    if (!w->Queue || w->ThreadId == GetCurrentThreadId()) {
        r = CallWndProc(w, msg, wParam, lParam);
    } else {
        bool timedOut = false;
        r = SendCrossThread(w, msg, wParam, lParam, timeoutMs, &timedOut);
        if (timedOut)
            return 0;
    }
    if (result)
        *result = static_cast<DWORD_PTR>(r);
    return 1;
}

// Across threads this returns as soon as the message is queued; with NoReply set and no Sender,
// the receiver signals nobody. In the window's own thread the procedure has already finished on
// return.
BOOL SendNotifyMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return FALSE_;
    if (!w->Queue || w->ThreadId == GetCurrentThreadId()) {
        CallWndProc(w, msg, wParam, lParam);
        return TRUE_;
    }
    auto sm = std::make_shared<TSentMessage>();
    sm->Wnd = wnd;
    sm->Msg = msg;
    sm->WParam = wParam;
    sm->LParam = lParam;
    sm->NoReply = true;
    std::lock_guard lock(w->Queue->Lock);
    if (!w->Queue->Alive)
        return FALSE_;
    w->Queue->Sent.push_back(sm);
    w->Queue->Cv.notify_all();
    return TRUE_;
}

BOOL PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!wnd)
        return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
    if (wnd == HWND_BROADCAST) {
        for (HWND t : BroadcastTargets())
            PostMessage(t, msg, wParam, lParam);
        return TRUE_;
    }
    auto q = Target(wnd);
    if (!q)
        return FALSE_;
    // Time and cursor position are those of posting, not of fetching, and GetMessageTime and
    // GetMessagePos later report them.
    MSG m{wnd, msg, wParam, lParam, GetTickCount(), CursorNow()};
    std::lock_guard lock(q->Lock);
    if (!q->Alive)
        return FALSE_;
    q->Posted.push_back(m);
    q->Cv.notify_all();
    return TRUE_;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The calling thread gets a queue on demand; another thread must already have one.
    std::shared_ptr<TThreadQueue> q =
        threadId == GetCurrentThreadId() ? CurrentQueuePtr() : QueueOfThread(threadId);
    if (!q)
        return FALSE_;
    MSG m{nullptr, msg, wParam, lParam, GetTickCount(), CursorNow()};
    std::lock_guard lock(q->Lock);
    if (!q->Alive)
        return FALSE_;
    q->Posted.push_back(m);
    q->Cv.notify_all();
    return TRUE_;
}

void PostQuitMessage(int exitCode)
{
    TThreadQueue& q = CurrentQueue();
    std::lock_guard lock(q.Lock);
    // Sets a flag only. A second call before the quit is fetched replaces the exit code, and no
    // second WM_QUIT follows.
    q.QuitPosted = true;
    q.QuitCode = exitCode;
    q.Cv.notify_all();
}

BOOL PeekMessage(MSG* msg, HWND wnd, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    if (!msg)
        return FALSE_;
    TThreadQueue& q = CurrentQueue();
    // Fetched into a local so that the caller's MSG stays untouched when nothing is found. Last is
    // updated by a peek as well as by a removal.
    MSG m;
    if (!FetchMessage(q, &m, wnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0))
        return FALSE_;
    *msg = m;
    q.Last = m;
    return TRUE_;
}

// Returns -1 for a null msg or a dead window, 0 for WM_QUIT and 1 otherwise. A loop that tests
// only for nonzero takes -1 for a message.
BOOL GetMessage(MSG* msg, HWND wnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return -1;
    if (wnd && wnd != reinterpret_cast<HWND>(-1) && !IsWindow(wnd))
        return -1;
    TThreadQueue& q = CurrentQueue();
    for (;;) {
        MSG m;
        if (FetchMessage(q, &m, wnd, filterMin, filterMax, true)) {
            *msg = m;
            q.Last = m;
            return m.message == WM_QUIT ? FALSE_ : TRUE_;
        }
        UserIdleFlush();
        WaitQueue(q, INFINITE);
    }
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    TWnd* w = WndFromHandle(msg->hwnd);
    if (!w)
        return 0;
    // A procedure runs only in its window's own thread, so a message for a window of another
    // thread is ignored.
    if (w->ThreadId != GetCurrentThreadId())
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a callback this thread registered for that timer is called.
        TThreadQueue& q = CurrentQueue();
        for (auto& t : q.Timers)
            if (t.Wnd == msg->hwnd && t.Id == msg->wParam && reinterpret_cast<LPARAM>(t.Proc) == msg->lParam) {
                // Returns right after the call: the callback may set or kill timers, which can
                // invalidate t and the loop over the list.
                t.Proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
                return 0;
            }
        return 0;
    }
    return CallWndProc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage()
{
    TThreadQueue& q = CurrentQueue();
    MSG m;
    // Fetches without removing, so the message that ends the wait is still there for the next
    // GetMessage or PeekMessage.
    while (!FetchMessage(q, &m, nullptr, 0, 0, false)) {
        UserIdleFlush();
        WaitQueue(q, INFINITE);
    }
    return TRUE_;
}

DWORD GetQueueStatus(UINT flags)
{
    TThreadQueue& q = CurrentQueue();
    UINT s = 0;
    {
        std::lock_guard lock(q.Lock);
        if (!q.Posted.empty())
            s |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        if (!q.Sent.empty())
            s |= QS_SENDMESSAGE;
        // Whatever is neither a key nor a mouse move is reported as a mouse button.
        for (const MSG& m : q.Input)
            s |= (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ? QS_KEY
                 : m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE ? QS_MOUSEMOVE
                                                                             : QS_MOUSEBUTTON;
    }
    if (RawInputPending())
        s |= QS_INPUT;
    if (q.PaintCount > 0)
        s |= QS_PAINT;
    std::uint64_t now = GetTickCount64();
    for (auto& t : q.Timers)
        if (t.Due <= now)
            s |= QS_TIMER;
    s &= flags;
    // Both words carry the same bits, the current state after masking: bits 0x0008 give
    // 0x00080008. MsgWaitForMultipleObjects reads the high word.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(s), static_cast<WORD>(s)));
}

BOOL InSendMessage()
{
    return CurrentQueue().SendDepth > 0 ? TRUE_ : FALSE_;
}

DWORD GetMessageTime()
{
    return CurrentQueue().Last.time;
}

DWORD GetMessagePos()
{
    const POINT& p = CurrentQueue().Last.pt;
    // Each coordinate is cut to 16 bits, so a negative one must be read back as signed: x = -5 is
    // stored as 0xFFFB.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

// The same name gives the same id for the life of the process, whatever its letter case: "Ping"
// and "PING" share one. Ids run from 0xC000 to 0xFFFF; 0 means a null or empty name, or that the
// range is used up.
UINT RegisterWindowMessage(const char* name)
{
    if (!name || !*name)
        return 0;
    static std::mutex lock;
    static auto* names = new std::map<std::string, UINT>;
    static UINT next = 0xC000;
    std::string key(name);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard guard(lock);
    auto it = names->find(key);
    if (it != names->end())
        return it->second;
    if (next > 0xFFFF)
        return 0;
    UINT id = next++;
    (*names)[key] = id;
    return id;
}

// Returns WAIT_OBJECT_0 plus the index of a signalled event, or plus count when there is something
// for the message loop: with two events, 0 and 1 are events and 2 is messages. Events are tested
// before messages in each round.
DWORD MsgWaitForMultipleObjects(DWORD count, TEvent* const* events, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask)
{
    if (count > 0 && !events)
        return WAIT_FAILED;
    TThreadQueue& q = CurrentQueue();
    std::uint64_t start = GetTickCount64();
    for (;;) {
        if (count > 0) {
            if (waitAll) {
                // Looks at every event before waiting on one, so an incomplete set is left as it
                // is.
                bool all = true;
                for (DWORD i = 0; i < count; ++i)
                    all = all && events[i] && events[i]->IsSet();
                if (all) {
                    for (DWORD i = 0; i < count; ++i)
                        events[i]->WaitFor(0);
                    return WAIT_OBJECT_0;
                }
            } else {
                for (DWORD i = 0; i < count; ++i)
                    if (events[i] && events[i]->WaitFor(0) == wrSignaled)
                        return WAIT_OBJECT_0 + i;
            }
        }
        if (IsMainThread() && SynchronizePending())
            return WAIT_OBJECT_0 + count;
        if (IWindowBackend* b = UserBackend())
            b->PumpEvents();
        if (HIWORD(GetQueueStatus(wakeMask)) != 0 || ((wakeMask & QS_INPUT) && RawInputPending()))
            return WAIT_OBJECT_0 + count;
        std::uint64_t spent = GetTickCount64() - start;
        if (timeoutMs != INFINITE && spent >= timeoutMs)
            return WAIT_TIMEOUT;
        UserIdleFlush();
        std::unique_lock lock(q.Lock);
        if (count == 0) {
            // The timeout check above guarantees that spent is below timeoutMs, so the subtraction
            // cannot wrap.
            DWORD wait = timeoutMs == INFINITE ? INFINITE : static_cast<DWORD>(timeoutMs - spent);
            // A timer shortens the sleep only if the caller asked for QS_TIMER; otherwise its tick
            // would not end the call anyway.
            if (!q.Timers.empty() && (wakeMask & QS_TIMER)) {
                std::uint64_t next = UINT64_MAX;
                for (auto& t : q.Timers)
                    next = std::min(next, t.Due);
                std::uint64_t now = GetTickCount64();
                DWORD untilTimer = next <= now ? 0 : static_cast<DWORD>(std::min<std::uint64_t>(next - now, 0x7FFFFFFF));
                if (wait == INFINITE || untilTimer < wait)
                    wait = untilTimer;
            }
            ClockWaitFor(lock, q.Cv, wait, [&] {
                return !q.Sent.empty() || !q.Posted.empty() || !q.Input.empty() || q.Woken || q.QuitPosted ||
                       RawInputPending() || (IsMainThread() && SynchronizePending());
            });
            q.Woken = false;
        } else {
            // The events cannot wake this wait; look again shortly.
            q.Cv.wait_for(lock, std::chrono::milliseconds(1));
            q.Woken = false;
        }
    }
}

// Timers belong to the calling thread, so a window of another thread is refused with 0. Setting an
// existing window and id pair again restarts it with the new interval and callback instead of
// adding a second timer.
UINT_PTR SetTimer(HWND wnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    if (wnd) {
        TWnd* w = WndFromHandle(wnd);
        if (!w || w->ThreadId != GetCurrentThreadId())
            return 0;
    }
    TThreadQueue& q = CurrentQueue();
    // The lower bound keeps a tiny interval from being due on nearly every fetch.
    DWORD interval = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, 0x7FFFFFFF);
    std::uint64_t due = GetTickCount64() + interval;
    for (auto& t : q.Timers) {
        if (t.Wnd == wnd && t.Id == id && (wnd || id != 0)) {
            t.Interval = interval;
            t.Due = due;
            t.Proc = proc;
            return wnd ? (id ? id : 1) : id;
        }
    }
    if (!wnd) {
        // Without a window the id passed in is replaced by a fresh one, so the caller must keep
        // the returned value for KillTimer.
        id = ++q.NextTimerId;
    }
    q.Timers.push_back(TTimerRec{wnd, id, interval, due, proc});
    return wnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND wnd, UINT_PTR id)
{
    TThreadQueue& q = CurrentQueue();
    // Searches only the calling thread's timers. Ticks are made during a fetch and not queued, so
    // no WM_TIMER of this timer is left waiting afterwards.
    auto it = std::find_if(q.Timers.begin(), q.Timers.end(), [&](const TTimerRec& t) { return t.Wnd == wnd && t.Id == id; });
    if (it == q.Timers.end())
        return FALSE_;
    q.Timers.erase(it);
    return TRUE_;
}
