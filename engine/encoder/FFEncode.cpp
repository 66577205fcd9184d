#include "engine/encoder/FFEncode.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/bindings/FFLoad.h"
#include "engine/common/FFLog.h"
#include "engine/common/FreedMemory.h"
#include "engine/common/MainThread.h"
#include "engine/common/StreamIO.h"
#include "engine/common/TextFormat.h"
#include "engine/common/UnicodeProtocol.h"
#include "engine/transcode/FFmpegWriter.h"
#include "platform/classes/FileIO.h"
#include "platform/gui/Graphics.h"

void InitInputOptions(TInputOptions& AOptions)
{
    AOptions = TInputOptions{};
}

void InitOutputOptions(TOutputOptions& AOptions)
{
    AOptions = TOutputOptions{};
}

namespace {

[[noreturn]] void RaiseIndexError(int AIndex)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "List index out of bounds (%d)", AIndex);
    throw EListError(buf);
}

// Stores a copy of ARecord at AIndex (growing the list), or re-initialises
// the slot there when ARecord is null.
template <class R>
void StoreRecord(std::vector<std::unique_ptr<R>>& AList, int AIndex, const R* ARecord)
{
    if (AIndex < 0)
        return;
    if (size_t(AIndex) >= AList.size()) {
        if (!ARecord)
            return;
        AList.resize(size_t(AIndex) + 1);
    }
    auto& slot = AList[size_t(AIndex)];
    if (!slot)
        slot = std::make_unique<R>();
    *slot = ARecord ? *ARecord : R{};
}

}  // namespace

// ---------------------------------------------------------------------------
// One task

TFFmpeg::TFFmpeg(TCustomEncoder* AParent) : FParent(AParent) {}

std::string TFFmpeg::StatisticsClash(int AFirstStream)
{
    return FParent ? FParent->StatisticsClash(*this, AFirstStream) : std::string();
}

TFFmpeg::~TFFmpeg()
{
    // Nothing of the teardown reaches the application.
    OnPreviewBitmap = nullptr;
    OnProgress = nullptr;
    OnTerminate = nullptr;
    OnAudioHook = nullptr;
    OnInputVideoHook = nullptr;
    OnOutputVideoHook = nullptr;
    OnInputFrameHook = nullptr;
    OnOutputFrameHook = nullptr;
    // The decoders share the inputs the conversion uses: end it first.
    Stop(true);
    FDecoders.clear();
}

TFFDecoder* TFFmpeg::Decoder(int AIndex) const
{
    return AIndex >= 0 && size_t(AIndex) < FDecoders.size() ? FDecoders[size_t(AIndex)].get() : nullptr;
}

const TInputOptions* TFFmpeg::InputRecord(int AIndex) const
{
    return AIndex >= 0 && size_t(AIndex) < FInputOptions.size() ? FInputOptions[size_t(AIndex)].get() : nullptr;
}

const TOutputOptions* TFFmpeg::OutputRecord(int AIndex) const
{
    return AIndex >= 0 && size_t(AIndex) < FOutputOptions.size() ? FOutputOptions[size_t(AIndex)].get() : nullptr;
}

void TFFmpeg::StoreInput(int AIndex, const TInputOptions* AOptions)
{
    StoreRecord(FInputOptions, AIndex, AOptions);
}

void TFFmpeg::StoreOutput(int AIndex, const TOutputOptions* AOptions)
{
    StoreRecord(FOutputOptions, AIndex, AOptions);
}

void TFFmpeg::SetDecoder(int AIndex, AVFormatContext* ACtx)
{
    if (size_t(AIndex) >= FDecoders.size())
        FDecoders.resize(size_t(AIndex) + 1);
    auto& d = FDecoders[size_t(AIndex)];
    if (!d)
        d = std::make_unique<TFFDecoder>(nullptr);
    d->SetFileHandle(ACtx);
}

// ---------------------------------------------------------------------------
// Terminate delivery

// Delivers one task end, or the final end of a run once every task end has
// been delivered, from a thread of its own so the conversion thread that
// ended never waits for the main thread.
class TCustomEncoder::TDeliveryThread : public TThread {
public:
    TDeliveryThread(TCustomEncoder* AOwner, const TTerminateInfo& AInfo, bool AFinal)
        : TThread(true), FOwner(AOwner), FInfo(AInfo), FFinal(AFinal)
    {
    }

protected:
    void Execute() override
    {
        if (FFinal)
            while (FOwner->FPendingDeliveries.load() > 0)
                Sleep(10);
        FOwner->TellTerminate(FInfo, FFinal);
    }

private:
    TCustomEncoder* FOwner;
    TTerminateInfo FInfo;
    bool FFinal;
};

void TCustomEncoder::DeliverTerminate(const TTerminateInfo& AInfo)
{
    Deliver([this, &AInfo] {
        TTerminateEvent handler = OnTerminate;
        if (handler)
            handler(this, AInfo);
    });
}

void TCustomEncoder::SendTerminate(const TTerminateInfo& AInfo, bool AFinal)
{
    ReapDeliveries(false);
    if (!AFinal)
        ++FPendingDeliveries;
    auto* t = new TDeliveryThread(this, AInfo, AFinal);
    {
        std::lock_guard<std::mutex> g(FDeliveryLock);
        FDeliveries.push_back(t);
    }
    try {
        t->Start();
    } catch (const EThread&) {
        // The system makes no thread now: the end is told all the same.
        {
            std::lock_guard<std::mutex> g(FDeliveryLock);
            std::erase(FDeliveries, static_cast<TThread*>(t));
        }
        delete t;
        QueueTerminate(AInfo, AFinal);
    }
}

// Tells an end from the main thread's queue, in its turn, where no thread
// could be made to tell it: a task's end counts as delivered once told; the
// run's end first waits, serving the queue, for the deliveries still under
// way, as its own thread would.
void TCustomEncoder::QueueTerminate(const TTerminateInfo& AInfo, bool AFinal)
{
    std::weak_ptr<char> life = FLifeToken;
    TThread::ForceQueue(nullptr, [this, life, AInfo, AFinal] {
        if (!life.lock())
            return;
        if (AFinal)
            ReapDeliveries(true);
        TellTerminate(AInfo, AFinal);
    });
}

// Tells one end and counts it delivered.
void TCustomEncoder::TellTerminate(const TTerminateInfo& AInfo, bool AFinal)
{
    try {
        DeliverTerminate(AInfo);
    } catch (...) {
        // A handler's failure must not keep the final end from coming.
        LogCaughtFailure(this, "OnTerminate failed");
    }
    if (!AFinal)
        --FPendingDeliveries;
    else
        ReturnFreedMemoryBetweenRuns();  // the run's end has been told: its memory goes back now
}

void TCustomEncoder::ReapDeliveries(bool AWaitAll)
{
    for (;;) {
        std::vector<TThread*> done;
        {
            std::lock_guard<std::mutex> g(FDeliveryLock);
            auto keep = std::stable_partition(FDeliveries.begin(), FDeliveries.end(),
                                              [AWaitAll](TThread* t) { return !AWaitAll && !t->Finished(); });
            done.assign(keep, FDeliveries.end());
            FDeliveries.erase(keep, FDeliveries.end());
        }
        if (done.empty())
            return;
        for (TThread* t : done) {
            t->WaitFor();  // serves the main thread's queue meanwhile
            delete t;
        }
        if (!AWaitAll)
            return;
    }
}

// ---------------------------------------------------------------------------
// Life

TCustomEncoder::TCustomEncoder(TComponent* AOwner) : TFFBaseComponent(AOwner)
{
    LimitMemoryPools();
    FDecoder = std::make_unique<TFFDecoder>(nullptr);
}

TCustomEncoder::~TCustomEncoder()
{
    // Nothing of the teardown reaches the application. The conversion and
    // delivery threads read the handlers until they have ended, so the
    // handlers are cut by a flag those threads check, and cleared only once
    // no thread is left to read them.
    FEventsCut = true;
    // Conversion threads may wait for a lock or the main thread: end them
    // before the locks go.
    StopAllTasks(true);
    ReapDeliveries(true);
    for (TCriticalSection* cs : {&FAudioHookLock, &FPreviewLock, &FProgressLock, &FTerminateLock, &FVideoHookLock,
                                 &FFrameHookLock, &FFindStreamLock}) {
        cs->Enter();
        cs->Leave();
    }
    OnAudioHook = nullptr;
    OnPreviewBitmap = nullptr;
    OnProgress = nullptr;
    OnTerminate = nullptr;
    OnVideoInputHook = OnVideoOutputHook = nullptr;
    OnFrameInputHook = OnFrameOutputHook = nullptr;
    FTasks.clear();
    FDecoder.reset();
    EndRunCount();
    if (FHoldsLibraries)
        FFLoader().Unload(EncoderLibraries);
}

void TCustomEncoder::EndRunCount()
{
    if (FRunCounted.exchange(false))
        NoteRunEnds();
}

bool TCustomEncoder::LoadAVLib(const TPathFileName& APath)
{
    if (ComponentState().Contains(csDesigning))
        return true;
    // One user per component, however often it is called: the user is
    // released by UnloadAVLib or when the component goes.
    if (FHoldsLibraries && AVLibLoaded())
        return true;
    FFLoader().SetLibraryPath(APath);
    if (!FFLoader().Load(EncoderLibraries)) {
        SetLastErr(TFailureKind::Fault, FFLoader().LastErrMsg());
        return false;
    }
    FHoldsLibraries = true;
    return true;
}

bool TCustomEncoder::AVLibLoaded() const
{
    return FFLoader().Loaded(EncoderLibraries);
}

void TCustomEncoder::UnloadAVLib()
{
    if (FHoldsLibraries)
        FFLoader().Unload(EncoderLibraries);
    FHoldsLibraries = false;
}

void TCustomEncoder::CheckWorking(const std::string& AOperation) const
{
    if (FWorking || FStopDepth > 0)
        throw Exception("Cannot " + AOperation + " while working.");
}

// ---------------------------------------------------------------------------
// Tasks

int TCustomEncoder::TasksCount() const
{
    return int(FTasks.size());
}

TFFmpeg* TCustomEncoder::TaskAt(int AIndex) const
{
    if (AIndex < 0 || AIndex >= int(FTasks.size()))
        RaiseIndexError(AIndex);
    return FTasks[size_t(AIndex)].get();
}

int TCustomEncoder::TaskUsingFile(const std::string& AIdentity, TFileUse AUse, const TFFmpeg* ASettingUp,
                                  int AFirstStream) const
{
    if (AIdentity.empty())
        return -1;
    for (int k = 0; k < TasksCount(); ++k) {
        const TFFmpeg& t = *TaskAt(k);
        const bool own = &t == ASettingUp;
        bool uses = false;
        switch (AUse) {
        case TFileUse::Output: uses = t.OutputOfFile(AIdentity, FFileIdentities) >= 0; break;
        case TFileUse::Input: uses = !own && t.InputOfFile(AIdentity, FFileIdentities) >= 0; break;
        case TFileUse::PassLog:
            for (const std::string& name : t.PassLogsWritten(0, own ? AFirstStream : INT_MAX))
                uses = uses || tarnello::classes::FileIdentity(name) == AIdentity;
            break;
        case TFileUse::VideoStats:
            uses = !own && t.Fvstats_filename && tarnello::classes::FileIdentity(t.Fvstats_filename) == AIdentity;
            break;
        }
        if (uses)
            return k;
    }
    return -1;
}

std::string TCustomEncoder::StatisticsClash(TFFmpeg& ATask, int AFirstStream)
{
    // Two first passes writing one log would mix their statistics, and
    // each second pass would read a log that is not its own; -vstats files
    // alike. Second passes that only read one log may share it.
    for (const std::string& name : ATask.PassLogsWritten(AFirstStream, INT_MAX))
        if (const int k = TaskUsingFile(tarnello::classes::FileIdentity(name), TFileUse::PassLog, &ATask, AFirstStream);
            k >= 0) {
            FLastClash = {TFileClashKind::PassLog, k, name};
            return FormatText("Two-pass log file \"%s\" is already written by task #%d.", name.c_str(), k);
        }
    if (!ATask.Fvstats_filename || !*ATask.Fvstats_filename)
        return std::string();
    auto writer = [&](const std::string& AName) {
        return TaskUsingFile(tarnello::classes::FileIdentity(AName), TFileUse::VideoStats, &ATask);
    };
    int k = writer(ATask.Fvstats_filename);
    if (k >= 0 && ATask.Fvstats_own) {
        // -vstats names its file by the time of day, which the tasks of one
        // run share: each takes the first free name after it.
        const std::string first = ATask.Fvstats_filename;
        std::string name;
        for (int n = 2; k >= 0; ++n)
            k = writer(name = NumberedVideoStatsName(first, n));
        char* own = OptStrDup(name.c_str());
        std::free(ATask.Fvstats_filename);
        ATask.Fvstats_filename = own;
    }
    if (k < 0)
        return std::string();
    FLastClash = {TFileClashKind::VideoStats, k, ATask.Fvstats_filename};
    return FormatText("Video statistics file \"%s\" is already written by task #%d.", ATask.Fvstats_filename, k);
}

TFFmpeg* TCustomEncoder::Task(int ATaskIndex) const
{
    return TaskAt(ATaskIndex);
}

int TCustomEncoder::GetTaskIndex(const TFFmpeg* AFFmpeg) const
{
    for (size_t i = 0; i < FTasks.size(); ++i)
        if (FTasks[i].get() == AFFmpeg)
            return int(i);
    return -1;
}

TFFDecoder* TCustomEncoder::GetTaskDecoder(int ATaskIndex, int AInputIndex) const
{
    TFFmpeg* t = TaskAt(ATaskIndex);
    TFFDecoder* d = t->Decoder(AInputIndex);
    if (!d)
        RaiseIndexError(AInputIndex);
    return d;
}

TPostHooks TCustomEncoder::WantedPostHooks() const
{
    if (FPreview && FPreviewBitmap)
        return {phPreview, phBitmap};
    if (FPreview)
        return {phPreview};
    if (FPreviewBitmap)
        return {phBitmap};
    return {};
}

void TCustomEncoder::SetPreview(bool AValue)
{
    FPreview = AValue;
    for (auto& t : FTasks)
        t->SetPostHooks(WantedPostHooks());
}

void TCustomEncoder::SetPreviewBitmap(bool AValue)
{
    FPreviewBitmap = AValue;
    for (auto& t : FTasks)
        t->SetPostHooks(WantedPostHooks());
}

namespace {

TInputOptions InputOptionsOf(const TPathFileName& AFileName, const std::string& AOptions, const std::string& APresets)
{
    TInputOptions o;
    o.FileName = AFileName;
    o.Options = AOptions;
    o.Presets = APresets;
    return o;
}

}  // namespace

int TCustomEncoder::OpenInput(TFFmpeg& ATask, const TPathFileName& AFileName, PInputOptions AOptions,
                              TStream* AStream)
{
    FLastClash = {};
    // A file an output of the run writes (this task's too) is not read:
    // that output would replace it.
    if (const int k = TaskUsingFile(TFFmpeg::OutputIdentity(FileNameToUTF8(AFileName)), TFileUse::Output); k >= 0) {
        FLastClash = {TFileClashKind::Input, k, AFileName};
        SetLastErr(TFailureKind::Refusal,
                   FormatText("Input file \"%s\" is already the output of task #%d.", AFileName.c_str(), k));
        return -1;
    }
    ATask.HaltOnInvalidOption = FHaltOnInvalidOption;
    const int idx = ATask.nb_input_files();
    try {
        if (AOptions) {
            if (AOptions->FileName.empty())
                AOptions->FileName = AFileName;
            ATask.StoreInput(idx, AOptions);
            ATask.ParseOptions(AOptions->Options);
            ATask.ParsePresets(AOptions->Presets);
        } else {
            ATask.StoreInput(idx, nullptr);
        }
        ATask.ReadTimeout = ReadTimeout();
        ATask.WriteTimeout = WriteTimeout();
        ATask.BindStream(AFileName, AStream);
        int r = ATask.opt_input_file(nullptr, AFileName);
        if (r < 0) {
            ATask.StoreInput(idx, nullptr);
            TakeLastErr(ATask, "Cannot open input " + AFileName);
            return r;
        }
        ATask.SetDecoder(idx, ATask.input_files[size_t(r)].ctx);
        return r;
    } catch (const FFmpegRefusal& e) {
        SetLastErr(TFailureKind::Refusal, e.Message());
        return -1;
    } catch (const Exception& e) {
        SetLastErr(TFailureKind::Fault, e.Message());
        return -1;
    }
}

void TCustomEncoder::SetLastErr(TFailureKind AKind, const std::string& AMsg)
{
    FLastErrMsg = AMsg;
    FLastErrKind = AKind;
}

void TCustomEncoder::TakeLastErr(const TFFmpeg& ATask, const std::string& ADefault)
{
    if (ATask.LastErrMsg().empty())
        SetLastErr(TFailureKind::Fault, ADefault);
    else
        SetLastErr(ATask.LastErrKind(), ATask.LastErrMsg());
}

int TCustomEncoder::AddTask(const TPathFileName& AFileName, PInputOptions AOptions)
{
    return NewTask(AFileName, AOptions, nullptr);
}

int TCustomEncoder::AddTask(TStream* AStream, const std::string& APrivateData, PInputOptions AOptions)
{
    return NewTask(StreamFileName(AStream, APrivateData), AOptions, AStream);
}

int TCustomEncoder::NewTask(const TPathFileName& AFileName, PInputOptions AOptions, TStream* AStream)
{
    CheckWorking("AddTask");
    auto task = std::make_unique<TFFmpeg>(this);
    task->OnBeforeFindStreamInfo = TBeforeFindStreamInfoEvent::Bind(this, &TCustomEncoder::DoBeforeFindStreamInfo);
    task->OnPreviewBitmap = TPreviewBitmapEvent::Bind(this, &TCustomEncoder::DoPreviewBitmap);
    task->SetPostHooks(WantedPostHooks());
    const int r = OpenInput(*task, AFileName, AOptions, AStream);
    if (r < 0)
        return r;
    task->OnProgress = TTaskProgressEvent::Bind(this, &TCustomEncoder::DoProgress);
    task->OnTerminate = TNotifyEvent::Bind(this, &TCustomEncoder::DoTerminate);
    FTasks.push_back(std::move(task));
    return int(FTasks.size()) - 1;
}

int TCustomEncoder::AddTask(const TPathFileName& AFileName, const std::string& AOptions, const std::string& APresets)
{
    TInputOptions o = InputOptionsOf(AFileName, AOptions, APresets);
    return AddTask(AFileName, &o);
}

int TCustomEncoder::AddInput(int ATaskIndex, const TPathFileName& AFileName, PInputOptions AOptions)
{
    CheckWorking("AddInput");
    return OpenInput(*TaskAt(ATaskIndex), AFileName, AOptions, nullptr);
}

int TCustomEncoder::AddInput(int ATaskIndex, TStream* AStream, const std::string& APrivateData,
                             PInputOptions AOptions)
{
    CheckWorking("AddInput");
    return OpenInput(*TaskAt(ATaskIndex), StreamFileName(AStream, APrivateData), AOptions, AStream);
}

int TCustomEncoder::AddInput(int ATaskIndex, const TPathFileName& AFileName, const std::string& AOptions,
                             const std::string& APresets)
{
    TInputOptions o = InputOptionsOf(AFileName, AOptions, APresets);
    return AddInput(ATaskIndex, AFileName, &o);
}

int TCustomEncoder::SetOutput(int ATaskIndex, const TPathFileName& AFileName, POutputOptions AOptions)
{
    return OpenOutput(ATaskIndex, AFileName, AOptions, nullptr);
}

int TCustomEncoder::SetOutput(int ATaskIndex, TStream* AStream, const std::string& APrivateData,
                              POutputOptions AOptions)
{
    return OpenOutput(ATaskIndex, StreamFileName(AStream, APrivateData), AOptions, AStream);
}

int TCustomEncoder::OpenOutput(int ATaskIndex, const TPathFileName& AFileName, POutputOptions AOptions,
                               TStream* AStream)
{
    CheckWorking("SetOutput");
    TFFmpeg* task = TaskAt(ATaskIndex);
    // Two outputs of one run never write one file, however their names
    // spell it: the one that ended last would take the file (or write
    // beside the other's and take its place), and both would report
    // finished.
    // Nor does an output replace the file another task reads (its own
    // inputs its set-up tells).
    FLastClash = {};
    const std::string identity = TFFmpeg::OutputIdentity(FileNameToUTF8(AFileName));
    if (const int k = TaskUsingFile(identity, TFileUse::Output); k >= 0) {
        FLastClash = {TFileClashKind::Output, k, AFileName};
        SetLastErr(TFailureKind::Refusal,
                   FormatText("Output file \"%s\" is already the output of task #%d.", AFileName.c_str(), k));
        return -1;
    }
    if (const int k = TaskUsingFile(identity, TFileUse::Input, task); k >= 0) {
        FLastClash = {TFileClashKind::Input, k, AFileName};
        SetLastErr(TFailureKind::Refusal,
                   FormatText("Output file \"%s\" is an input file of task #%d.", AFileName.c_str(), k));
        return -1;
    }
    task->HaltOnInvalidOption = FHaltOnInvalidOption;
    const int idx = task->OutputRecordCount();
    try {
        bool join = false;
        if (AOptions) {
            if (AOptions->FileName.empty())
                AOptions->FileName = AFileName;
            task->StoreOutput(idx, AOptions);
            if (AOptions->AudioHook)
                task->OnAudioHook = TAudioHookEvent::Bind(this, &TCustomEncoder::DoAudioHook);
            if (AOptions->VideoInputHook)
                task->OnInputVideoHook = TVideoHookEvent::Bind(this, &TCustomEncoder::DoInputVideoHook);
            if (AOptions->VideoOutputHook)
                task->OnOutputVideoHook = TVideoHookEvent::Bind(this, &TCustomEncoder::DoOutputVideoHook);
            if (AOptions->FrameInputHook)
                task->OnInputFrameHook = TFrameHookEvent::Bind(this, &TCustomEncoder::DoInputFrameHook);
            if (AOptions->FrameOutputHook)
                task->OnOutputFrameHook = TFrameHookEvent::Bind(this, &TCustomEncoder::DoOutputFrameHook);
            task->SetHookBitsPixel(AOptions->VideoHookBitsPixel);
            task->ParseOptions(AOptions->Options);
            task->ParsePresets(AOptions->Presets);
            join = AOptions->Join;
        } else {
            task->StoreOutput(idx, nullptr);
        }
        task->ReadTimeout = ReadTimeout();
        task->WriteTimeout = WriteTimeout();
        task->BindStream(AFileName, AStream);
        int r = task->opt_output_file(AFileName, join);
        if (r < 0) {
            TakeLastErr(*task, "Cannot create output " + AFileName);
            task->StoreOutput(idx, nullptr);
            return r;
        }
        if (join && task->JoinMode()) {
            int j = task->JoinInputs();
            if (j < 0)
                TakeLastErr(*task, "Cannot join the inputs of " + AFileName);
            return j;
        }
        return r;
    } catch (const FFmpegRefusal& e) {
        SetLastErr(TFailureKind::Refusal, e.Message());
        return -1;
    } catch (const Exception& e) {
        SetLastErr(TFailureKind::Fault, e.Message());
        return -1;
    }
}

namespace {

TOutputOptions OutputOptionsOf(const TPathFileName& AFileName, const std::string& AOptions,
                               const std::string& APresets)
{
    TOutputOptions o;
    o.FileName = AFileName;
    o.Options = AOptions;
    o.Presets = APresets;
    // Padded so a switch at either end of the text is found as a whole word.
    const std::string padded = " " + AOptions + " ";
    auto has = [&padded](const char* ASwitch) { return padded.find(ASwitch) != std::string::npos; };
    o.AudioHook = has(" -AudioHook ");
    o.VideoInputHook = has(" -VideoInputHook ");
    o.VideoOutputHook = has(" -VideoOutputHook ");
    o.FrameInputHook = has(" -FrameInputHook ");
    o.FrameOutputHook = has(" -FrameOutputHook ");
    o.Join = has(" -Join ");
    return o;
}

}  // namespace

int TCustomEncoder::SetOutput(int ATaskIndex, const TPathFileName& AFileName, const std::string& AOptions,
                              const std::string& APresets)
{
    TOutputOptions o = OutputOptionsOf(AFileName, AOptions, APresets);
    return SetOutput(ATaskIndex, AFileName, &o);
}

int TCustomEncoder::SetOutput(int ATaskIndex, TStream* AStream, const std::string& APrivateData,
                              const std::string& AOptions, const std::string& APresets)
{
    const TPathFileName name = StreamFileName(AStream, APrivateData);
    TOutputOptions o = OutputOptionsOf(name, AOptions, APresets);
    return OpenOutput(ATaskIndex, name, &o, AStream);
}

int TCustomEncoder::AddTask(TStream* AStream, const std::string& APrivateData, const std::string& AOptions,
                            const std::string& APresets)
{
    const TPathFileName name = StreamFileName(AStream, APrivateData);
    TInputOptions o = InputOptionsOf(name, AOptions, APresets);
    return NewTask(name, &o, AStream);
}

int TCustomEncoder::AddInput(int ATaskIndex, TStream* AStream, const std::string& APrivateData,
                             const std::string& AOptions, const std::string& APresets)
{
    CheckWorking("AddInput");
    const TPathFileName name = StreamFileName(AStream, APrivateData);
    TInputOptions o = InputOptionsOf(name, AOptions, APresets);
    return OpenInput(*TaskAt(ATaskIndex), name, &o, AStream);
}

void TCustomEncoder::ClearTasks()
{
    if ((FWorking && !FTerminated) || FStopDepth > 0)
        throw Exception("Cannot ClearTasks while working.");
    // Deliveries carry their own copies, so they need no task; a handler of
    // the final end may call this, so nothing here waits for them.
    ReapDeliveries(false);
    FTasks.clear();
    EndRunCount();
    FFileIdentities.clear();
    SetLastErr(TFailureKind::Fault, std::string());
    {
        TCriticalSectionGuard g(FTerminateLock);
        FCompleteTasks = 0;
        FCurrentTask = -1;
        FPendingTasks = 0;
        FCounted.clear();
    }
    FTerminated = false;
    FThreadMode = false;
    FWorking = false;
    FPaused = false;
}

void TCustomEncoder::RemoveTask(int ATaskIndex)
{
    CheckWorking("RemoveTask");
    TaskAt(ATaskIndex);
    FTasks.erase(FTasks.begin() + ATaskIndex);
}

void TCustomEncoder::Exchange(int ATaskIndex1, int ATaskIndex2)
{
    CheckWorking("Exchange");
    TaskAt(ATaskIndex1);
    TaskAt(ATaskIndex2);
    std::swap(FTasks[size_t(ATaskIndex1)], FTasks[size_t(ATaskIndex2)]);
}

// ---------------------------------------------------------------------------
// Running

void TCustomEncoder::Start(int AThreadCount)
{
    StartRun(AThreadCount);
    if (FTrimPending.exchange(false))
        ReturnFreedMemoryBetweenRuns();
}

void TCustomEncoder::StartRun(int AThreadCount)
{
    CheckWorking("StartTask");
    // The run makes, replaces and removes the files the set-up's checks
    // knew.
    FFileIdentities.clear();
    TCriticalSectionGuard g(FTerminateLock);
    FCompleteTasks = 0;
    FCurrentTask = 0;
    FPendingTasks = TasksCount();
    FCounted.clear();
    FTerminated = false;
    FThreadMode = AThreadCount > 0;
    FWorking = true;
    FPaused = false;
    if (!FRunCounted.exchange(true))
        NoteRunBegins();
    if (FTasks.empty()) {
        // Nothing to run: the run ends at once.
        FTerminated = true;
        EndRunCount();
        TTerminateInfo final;
        final.TaskIndex = -1;
        final.Finished = true;
        FTerminateInfo = final;
        if (FThreadMode)
            SendTerminate(final, true);
        else if (OnTerminate)
            OnTerminate(this, final);
        return;
    }
    if (FThreadMode) {
        // Every slot is filled: a task whose thread is refused has ended, and
        // its end has already started the next one in its place.
        const int count = std::min(AThreadCount, TasksCount());
        while (FRunning < count && FPendingTasks > 0)
            StartNextTask();
    } else {
        FInlineRun = true;
        try {
            while (FPendingTasks > 0)
                StartNextTask();
        } catch (...) {
            // A run in the caller's thread that throws out of Start (a
            // handler's failure) has stopped working: nothing is left to
            // end it.
            FInlineRun = false;
            EndRunCount();
            throw;
        }
        FInlineRun = false;
    }
}

void TCustomEncoder::StartNextTask()
{
    // Runs under FTerminateLock (from Start or from a task's end).
    if (FPendingTasks <= 0 || FCurrentTask < 0 || FCurrentTask >= TasksCount())
        return;
    --FPendingTasks;
    TFFmpeg* task = FTasks[size_t(FCurrentTask++)].get();
    task->ReportInterval = int64_t(FProgressInterval) * 1000;
    if (task->Converting() || task->Terminated())
        return;
    ++FRunning;
    FCounted.insert(task);
    if (!FThreadMode) {
        task->StartConvert(false, FThreadPriority);
        return;
    }
    TThread* t = nullptr;
    try {
        t = task->StartConvert(true, FThreadPriority);
        if (t)
            t->Start();
    } catch (...) {
        // The thread was never made (the system refuses one): the task ends
        // at once as failed, with the reason, as one whose start fails, and
        // is counted as ended; its end starts the next task in its place.
        // The run goes on with the others and ends by itself: the refusal
        // belongs to that task alone, so nothing is thrown to the caller,
        // who would otherwise take the whole run for one that never began.
        std::string why = "The conversion thread could not be made";
        try {
            throw;
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        task->EndUnstarted(why);
        return;
    }
    if (t && FPaused)
        task->Pause();
}

void TCustomEncoder::Pause()
{
    // Once the run's last task has ended there is nothing to hold: a pause
    // taken then would outlive the run and be mistaken for a held one.
    if (!FWorking || FPaused)
        return;
    TCriticalSectionGuard g(FTerminateLock);
    if (FTerminated)
        return;
    for (auto& t : FTasks)
        t->Pause();
    FPaused = true;
}

void TCustomEncoder::Resume()
{
    if (!FWorking || !FPaused)
        return;
    TCriticalSectionGuard g(FTerminateLock);
    for (auto& t : FTasks)
        t->Resume();
    FPaused = false;
}

void TCustomEncoder::StopAllTasks(bool AWaitForStop)
{
    {
        TCriticalSectionGuard g(FTerminateLock);
        FPendingTasks = 0;  // no further task starts
    }
    FPaused = false;
    // The list does not change while working or stopping; the lock is not
    // held here because a stopping task's end takes it.
    ++FStopDepth;
    try {
        // Every running task is told first, so they all finish their files
        // at once; the wait below then takes as long as the slowest, not
        // the sum of them.
        std::vector<char> told(FTasks.size(), 0);
        if (AWaitForStop)
            for (size_t i = 0; i < FTasks.size(); ++i)
                if (FTasks[i]->Converting()) {
                    told[i] = 1;
                    FTasks[i]->Stop(false);
                }
        // A told task is waited for as a running one, also when its thread
        // has ended meanwhile (its end is then on its way to this thread).
        for (size_t i = 0; i < FTasks.size(); ++i)
            if (told[i])
                FTasks[i]->Stop(true);
            else
                FTasks[i]->StopTask(AWaitForStop);
    } catch (...) {
        --FStopDepth;
        throw;
    }
    --FStopDepth;
}

void TCustomEncoder::Stop(bool AWaitForStop)
{
    if (!FWorking) {
        TCriticalSectionGuard g(FTerminateLock);
        FPendingTasks = 0;
        return;
    }
    StopAllTasks(AWaitForStop);
}

// ---------------------------------------------------------------------------
// Events

void TCustomEncoder::Deliver(const std::function<void()>& AMethod)
{
    // The main thread may serve a delivery while it frees the component.
    const std::function<void()> tell = [this, &AMethod] {
        if (!FEventsCut)
            AMethod();
    };
    if (FTriggerEventInMainThread && !IsMainThread())
        RunInMainThread(tell);
    else
        tell();
}

void TCustomEncoder::DoTerminate(TObject* Sender)
{
    // The run's end is told first and its memory given back afterwards,
    // outside the lock (a trim takes a few hundred milliseconds).
    if (!CountTerminate(Sender))
        return;
    // A run in the caller's thread ends inside Start, which holds the lock:
    // Start gives it back once it has left the lock.
    if (FInlineRun)
        FTrimPending = true;
    else
        ReturnFreedMemoryBetweenRuns();
}

bool TCustomEncoder::CountTerminate(TObject* Sender)
{
    TCriticalSectionGuard g(FTerminateLock);
    auto* task = static_cast<TFFmpeg*>(Sender);
    if (FCounted.erase(task))
        --FRunning;
    const bool viaThread = FThreadMode || !FWorking;
    if (!FEventsCut && OnTerminate) {
        TTerminateInfo info;
        info.TaskIndex = GetTaskIndex(task);
        info.Finished = task->Finished();
        info.Exception = task->FatalException();
        info.ExceptionMsg = task->FatalMessage();
        info.EngineFailure = info.Exception && task->FatalFromEngine();
        for (int i = 0; i < task->OutputRecordCount(); ++i)
            if (const TOutputOptions* o = task->OutputRecord(i))
                info.OutputFileNames.push_back(o->FileName);
        info.DecodeErrors = task->DecodeErrors();
        info.WrittenDuration = task->WrittenDuration();
        info.ExpectedDuration = task->OutputDuration();
        info.StopCut = task->StopCut();
        FTerminateInfo = info;
        if (viaThread)
            SendTerminate(info, false);
        else
            OnTerminate(this, info);
    }
    ++FCompleteTasks;
    if (FPendingTasks > 0) {
        if (FThreadMode) {
            try {
                StartNextTask();
            } catch (...) {
                // A task whose thread was refused has ended with the reason;
                // the task that ends here has nothing to do with it.
                LogCaughtFailure(task, "The next task could not start");
            }
        }
        return false;
    }
    if (FCompleteTasks < TasksCount() || FTerminated)
        return false;
    FTerminated = true;
    EndRunCount();
    if (FEventsCut || !OnTerminate)
        return true;
    TTerminateInfo final;
    final.TaskIndex = -1;
    final.Finished = true;
    FTerminateInfo = final;
    if (viaThread) {
        // The delivery gives the memory back once it has told the end.
        SendTerminate(final, true);
        return false;
    }
    OnTerminate(this, final);
    return true;
}

void TCustomEncoder::DoProgress(TObject* Sender, int AFileIndex, int AFrameNumber, int AFPS, const float AQuality,
                                const float ABitRate, const int64_t ACurrentSize, const int64_t ACurrentDuration,
                                const int64_t ATotalDuration)
{
    if (FEventsCut || !OnProgress)
        return;
    TCriticalSectionGuard g(FProgressLock);
    FProgressInfo = TProgressInfo{GetTaskIndex(static_cast<TFFmpeg*>(Sender)),
                                  AFileIndex,
                                  AFrameNumber,
                                  AFPS,
                                  AQuality,
                                  ABitRate,
                                  ACurrentSize,
                                  ACurrentDuration,
                                  ATotalDuration};
    Deliver([this] {
        TProgressEvent handler = OnProgress;
        if (handler)
            handler(this, &FProgressInfo);
    });
}

void TCustomEncoder::DoPreviewBitmap(TObject* Sender, void* ABitmap, int AFrameNumber, const int64_t APTS)
{
    if (FEventsCut || !OnPreviewBitmap)
        return;
    TCriticalSectionGuard g(FPreviewLock);
    FPreviewInfo = TPreviewInfo{GetTaskIndex(static_cast<TFFmpeg*>(Sender)), static_cast<TBitmap*>(ABitmap),
                                AFrameNumber, APTS};
    Deliver([this] {
        TEncoderPreviewBitmapEvent handler = OnPreviewBitmap;
        if (handler)
            handler(this, FPreviewInfo);
    });
}

void TCustomEncoder::DoBeforeFindStreamInfo(TObject* Sender, AVFormatContext* AFormatContext)
{
    if (FEventsCut || !OnBeforeFindStreamInfo)
        return;
    TCriticalSectionGuard g(FFindStreamLock);
    FSender = Sender;
    FAVFormatContext = AFormatContext;
    Deliver([this] {
        TBeforeFindStreamInfoEvent handler = OnBeforeFindStreamInfo;
        if (handler)
            handler(FSender, FAVFormatContext);
    });
}

void TCustomEncoder::DoAudioHook(TObject* Sender, const int64_t APTS, uint8_t* ASample, int ASize, int ASampleRate,
                                 int AChannels, int ASampleFormat)
{
    if (FEventsCut)
        return;
    TEncoderAudioHookEvent handler = OnAudioHook;
    if (!handler)
        return;
    TCriticalSectionGuard g(FAudioHookLock);
    handler(this, GetTaskIndex(static_cast<TFFmpeg*>(Sender)), APTS, ASample, ASize, ASampleRate, AChannels,
            ASampleFormat);
}

void TCustomEncoder::VideoHook(const TEncoderVideoHookEvent& AHandler, TObject* Sender, void* ABitmap,
                               int AFrameNumber, int64_t APTS, bool& AUpdate, bool& AStopHook)
{
    if (FEventsCut || !AHandler)
        return;
    TCriticalSectionGuard g(FVideoHookLock);
    auto* bmp = static_cast<TBitmap*>(ABitmap);
    FVideoHookInfo =
        THookInfo{GetTaskIndex(static_cast<TFFmpeg*>(Sender)), bmp, AFrameNumber, APTS, AUpdate, AStopHook};
    // The handler draws from this thread while the main thread may paint.
    TCanvas* canvas = bmp ? bmp->Canvas() : nullptr;
    if (canvas)
        canvas->Lock();
    try {
        AHandler(this, &FVideoHookInfo);
    } catch (...) {
        if (canvas)
            canvas->Unlock();
        throw;
    }
    if (canvas)
        canvas->Unlock();
    AUpdate = FVideoHookInfo.Update;
    AStopHook = FVideoHookInfo.StopHook;
}

void TCustomEncoder::DoInputVideoHook(TObject* Sender, void* ABitmap, int AFrameNumber, const int64_t APTS,
                                      bool& AUpdate, bool& AStopHook)
{
    VideoHook(OnVideoInputHook, Sender, ABitmap, AFrameNumber, APTS, AUpdate, AStopHook);
}

void TCustomEncoder::DoOutputVideoHook(TObject* Sender, void* ABitmap, int AFrameNumber, const int64_t APTS,
                                       bool& AUpdate, bool& AStopHook)
{
    VideoHook(OnVideoOutputHook, Sender, ABitmap, AFrameNumber, APTS, AUpdate, AStopHook);
}

void TCustomEncoder::FrameHook(const TEncoderFrameHookEvent& AHandler, TObject* Sender, TAVPicture* APicture,
                               int APixFmt, int AFrameNumber, int AWidth, int AHeight, int64_t APTS)
{
    if (FEventsCut || !AHandler)
        return;
    TCriticalSectionGuard g(FFrameHookLock);
    FFrameHookInfo = TFrameHookInfo{GetTaskIndex(static_cast<TFFmpeg*>(Sender)), AFrameNumber, APicture, APixFmt,
                                    AWidth, AHeight, APTS};
    AHandler(this, &FFrameHookInfo);
}

void TCustomEncoder::DoInputFrameHook(TObject* Sender, TAVPicture* APicture, int APixFmt, int AFrameNumber,
                                      int AWidth, int AHeight, const int64_t APTS)
{
    FrameHook(OnFrameInputHook, Sender, APicture, APixFmt, AFrameNumber, AWidth, AHeight, APTS);
}

void TCustomEncoder::DoOutputFrameHook(TObject* Sender, TAVPicture* APicture, int APixFmt, int AFrameNumber,
                                       int AWidth, int AHeight, const int64_t APTS)
{
    FrameHook(OnFrameOutputHook, Sender, APicture, APixFmt, AFrameNumber, AWidth, AHeight, APTS);
}
