/*
 * Runs a stage body in its own thread and counts such threads process-wide against a budget. Start
 * takes a slot before Launch makes the thread, which gives it back as its last step;
 * StartInPlaceOfTask reaches Launch without a slot. A failure leaving the body is stored under the
 * object's lock before the failure handler runs, so whoever the handler wakes finds the text and
 * kind in place.
 */
#include "engine/transcode/Scheduler.h"
#include "engine/transcode/FFmpegOptions.h"

#include <atomic>
#include <exception>

namespace {

std::atomic<int> gThreadsInUse{0};
thread_local bool tInStageThread = false;

bool TakeThread()
{
    const int budget = TStageThread::ThreadBudget();
    // A failed exchange reloads n, so the budget is tested again: with a budget of 8 and 7 in use,
    // two callers cannot both take the last slot.
    int n = gThreadsInUse.load();
    while (n < budget)
        if (gThreadsInUse.compare_exchange_weak(n, n + 1))
            return true;
    return false;
}

}  // namespace

bool TStageThread::InStageThread()
{
    return tInStageThread;
}

int TStageThread::ThreadsInUse()
{
    return gThreadsInUse.load();
}

int TStageThread::ThreadBudget()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n ? int(n) : 2;
}

bool TStageThread::Start(std::function<void()> ABody, std::function<void()> AOnFailure)
{
    if (FThread.joinable() || !TakeThread())
        return false;
    return Launch(std::move(ABody), std::move(AOnFailure), true);
}

bool TStageThread::StartInPlaceOfTask(std::function<void()> ABody, std::function<void()> AOnFailure)
{
    if (FThread.joinable())
        return false;
    return Launch(std::move(ABody), std::move(AOnFailure), false);
}

bool TStageThread::Launch(std::function<void()> ABody, std::function<void()> AOnFailure, bool ACounted)
{
    auto run = [this, body = std::move(ABody), onFailure = std::move(AOnFailure), ACounted] {
        tInStageThread = true;
        std::string failure;
        TFailureKind kind = TFailureKind::Fault;
        try {
            body();
        } catch (const FFmpegRefusal& e) {
            failure = e.what();
            kind = TFailureKind::Refusal;
            if (failure.empty())
                failure = "A conversion stage failed";
        } catch (const std::exception& e) {
            failure = e.what();
            if (failure.empty())
                failure = "A conversion stage failed";
        } catch (...) {
            failure = "A conversion stage failed";
        }
        // Empty text stands for success, which is why an empty what() was replaced above.
        if (!failure.empty()) {
            {
                std::lock_guard<std::mutex> l(FLock);
                FFailure = failure;
                FFailureKind = kind;
            }
            // FLock is released by now, so the handler may call FailureText itself.
            if (onFailure)
                onFailure();
        }
        if (ACounted)
            --gThreadsInUse;
    };
    try {
        FThread = std::thread(std::move(run));
    } catch (const std::system_error&) {
        // The body never ran, so its slot is given back here.
        if (ACounted)
            --gThreadsInUse;
        return false;
    }
    return true;
}

void TStageThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

std::string TStageThread::FailureText() const
{
    std::lock_guard<std::mutex> l(FLock);
    return FFailure;
}

TFailureKind TStageThread::FailureKind() const
{
    std::lock_guard<std::mutex> l(FLock);
    return FFailureKind;
}
