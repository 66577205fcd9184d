#pragma once
// TVAVorarez is the engine's conversion component, the one class an
// application creates to convert media: TCustomEncoder under the name
// applications use. Add a task per output (AddTask with
// the first input and its option text, AddInput for more inputs, SetOutput),
// then Start; events tell progress, each task's end and the end of the run.
// Each task is a TFFmpeg (the transcoder of engine/transcode) run here on a
// conversion thread of its own.
//
// The conversion component in detail: a list of conversion tasks (each one TFFmpeg with
// one or more inputs and one output described by option texts), run one
// after another in the caller's thread or several at once on conversion
// threads. It reports progress, the end of each task and one final end of the
// whole run, preview bitmaps, and hooks through which the application sees or
// changes audio samples, frame bitmaps and raw pictures while they are
// converted.
//
// Threads: progress, preview-bitmap, find-stream-info and terminate events
// reach the main thread while TriggerEventInMainThread is True; the audio,
// video and frame hooks always run in the conversion thread. Each event
// family has its own lock, held from filling its record until the handler has
// returned, so handlers of one family never run at the same time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/common/FFBaseComponent.h"
#include "engine/decoder/FFDecode.h"
#include "engine/transcode/FFmpeg.h"
#include "platform/rtl/SyncObjs.h"
#include "platform/rtl/Threads.h"

class TBitmap;
class TCustomEncoder;

struct TInputOptions {
    TPathFileName FileName;
    std::string Options;
    std::string Presets;
    int Tag = 0;
    void* Data = nullptr;
};
using PInputOptions = TInputOptions*;

struct TOutputOptions {
    TPathFileName FileName;
    std::string Options;
    std::string Presets;
    bool AudioHook = false;
    bool VideoInputHook = false;
    bool VideoOutputHook = false;
    int VideoHookBitsPixel = 24;
    bool FrameInputHook = false;
    bool FrameOutputHook = false;
    bool Join = false;
    int Tag = 0;
    void* Data = nullptr;
};
using POutputOptions = TOutputOptions*;

void InitInputOptions(TInputOptions& AOptions);
void InitOutputOptions(TOutputOptions& AOptions);

// A file two tasks of one run would both use, which refused a set-up.
enum class TFileClashKind {
    None,
    Output,      // the output of an earlier task
    Input,       // an input of a task, as an output; an output, as an input
    PassLog,     // a two-pass log two first passes write
    VideoStats,  // a -vstats file two tasks write
};
struct TFileClash {
    TFileClashKind Kind = TFileClashKind::None;
    int TaskIndex = -1;    // the other task
    std::string FileName;  // as the refused set-up names it
};

struct TProgressInfo {
    int TaskIndex = 0;
    int FileIndex = 0;  // -1 in the last report of a task
    int FrameNumber = 0;
    int FPS = 0;
    float Quality = 0;
    float BitRate = 0;
    int64_t CurrentSize = 0;
    int64_t CurrentDuration = 0;
    int64_t TotalDuration = 0;
};
using PProgressInfo = TProgressInfo*;

struct TTerminateInfo {
    int TaskIndex = 0;  // -1 for the final end of a run
    bool Finished = false;
    bool Exception = false;
    std::string ExceptionMsg;
    // The failure is the engine's account of what it could not do with the
    // task's files and options (an encoder or a muxer refused them): the
    // user's to know, not a fault of the program.
    bool EngineFailure = false;
    // The task's output file(s) as they were added; empty for the final end.
    std::vector<TPathFileName> OutputFileNames;
    // Damage met in the sources (undecodable packets, reads ending on bad
    // data), and the length written against the length expected (-1: not
    // known); a clean end can still be a short or damaged output.
    int DecodeErrors = 0;
    int64_t WrittenDuration = -1;
    int64_t ExpectedDuration = -1;
    // A Stop left something out of the output (input unread, pictures an
    // encoder still held, the sound under them): the file is not the whole
    // conversion. False for a task the Stop reached after nothing was left
    // to lose.
    bool StopCut = false;
};

struct THookInfo {
    int TaskIndex = 0;
    TBitmap* Bitmap = nullptr;
    int FrameNumber = 0;
    int64_t PTS = 0;
    bool Update = true;     // left True: the bitmap is written back into the frame
    bool StopHook = false;  // set True: the hook is not called again for the task
};
using PHookInfo = THookInfo*;

struct TFrameHookInfo {
    int TaskIndex = 0;
    int FrameNumber = 0;
    TAVPicture* Picture = nullptr;
    int PixFmt = 0;
    int Width = 0;
    int Height = 0;
    int64_t PTS = 0;
};
using PFrameHookInfo = TFrameHookInfo*;

struct TPreviewInfo {
    int TaskIndex = 0;
    TBitmap* Bitmap = nullptr;
    int FrameNumber = 0;
    int64_t PTS = 0;
};

// The encoder's event shapes (the task's own shapes are in FFmpeg.h).
using TEncoderAudioHookEvent = TMethodPtr<void(TObject* Sender, int ATaskIndex, const int64_t APTS, uint8_t* ASample,
                                               int ASize, int ASampleRate, int AChannels, int ASampleFormat)>;
using TEncoderVideoHookEvent = TMethodPtr<void(TObject* Sender, PHookInfo AHookInfo)>;
using TEncoderFrameHookEvent = TMethodPtr<void(TObject* Sender, PFrameHookInfo AHookInfo)>;
using TEncoderPreviewBitmapEvent = TMethodPtr<void(TObject* Sender, const TPreviewInfo& APreviewInfo)>;
using TProgressEvent = TMethodPtr<void(TObject* Sender, PProgressInfo AProgressInfo)>;
using TTerminateEvent = TMethodPtr<void(TObject* Sender, const TTerminateInfo& ATerminateInfo)>;

// One task of the encoder.
class TFFmpeg : public TCustomFFmpeg {
public:
    explicit TFFmpeg(TCustomEncoder* AParent);
    ~TFFmpeg() override;

    TCustomEncoder* Parent() const { return FParent; }
    // The decoder wrapping input AIndex (null when that input has none).
    TFFDecoder* Decoder(int AIndex) const;
    int InputRecordCount() const { return int(FInputOptions.size()); }
    int OutputRecordCount() const { return int(FOutputOptions.size()); }
    const TInputOptions* InputRecord(int AIndex) const;
    const TOutputOptions* OutputRecord(int AIndex) const;

protected:
    std::string StatisticsClash(int AFirstStream) override;

private:
    friend class TCustomEncoder;
    void StoreInput(int AIndex, const TInputOptions* AOptions);
    void StoreOutput(int AIndex, const TOutputOptions* AOptions);
    void SetDecoder(int AIndex, AVFormatContext* ACtx);

    TCustomEncoder* FParent;
    std::vector<std::unique_ptr<TFFDecoder>> FDecoders;
    std::vector<std::unique_ptr<TInputOptions>> FInputOptions;
    std::vector<std::unique_ptr<TOutputOptions>> FOutputOptions;
};

class TCustomEncoder : public TFFBaseComponent {
public:
    explicit TCustomEncoder(TComponent* AOwner);
    ~TCustomEncoder() override;

    bool LoadAVLib(const TPathFileName& APath);
    bool AVLibLoaded() const;
    void UnloadAVLib();

    // Raises "Cannot %s while working." while Working.
    void CheckWorking(const std::string& AOperation) const;

    int AddTask(const TPathFileName& AFileName, PInputOptions AOptions = nullptr);
    int AddTask(const TPathFileName& AFileName, const std::string& AOptions, const std::string& APresets = "");
    int AddInput(int ATaskIndex, const TPathFileName& AFileName, PInputOptions AOptions = nullptr);
    int AddInput(int ATaskIndex, const TPathFileName& AFileName, const std::string& AOptions,
                 const std::string& APresets = "");
    int SetOutput(int ATaskIndex, const TPathFileName& AFileName, POutputOptions AOptions = nullptr);
    // Sets the output flags named by blank-delimited switches in the text
    // (" -AudioHook ", " -VideoInputHook ", " -VideoOutputHook ",
    // " -FrameInputHook ", " -FrameOutputHook ", " -Join ").
    int SetOutput(int ATaskIndex, const TPathFileName& AFileName, const std::string& AOptions,
                  const std::string& APresets = "");
    // The same with a stream in place of a file, read or written from its
    // position by the conversion thread (engine/common/StreamIO.h): it is
    // named "stream:<address>:<APrivateData>" and must live until the task
    // is freed. An output's format comes from -f or from the extension of
    // APrivateData ("clip.mp4"). A nil stream fails as an unknown name does.
    int AddTask(TStream* AStream, const std::string& APrivateData, PInputOptions AOptions = nullptr);
    int AddInput(int ATaskIndex, TStream* AStream, const std::string& APrivateData, PInputOptions AOptions = nullptr);
    int SetOutput(int ATaskIndex, TStream* AStream, const std::string& APrivateData, POutputOptions AOptions = nullptr);
    int AddTask(TStream* AStream, const std::string& APrivateData, const std::string& AOptions,
                const std::string& APresets = "");
    int AddInput(int ATaskIndex, TStream* AStream, const std::string& APrivateData, const std::string& AOptions,
                 const std::string& APresets = "");
    int SetOutput(int ATaskIndex, TStream* AStream, const std::string& APrivateData, const std::string& AOptions,
                  const std::string& APresets = "");

    void ClearTasks();
    void RemoveTask(int ATaskIndex);
    void Exchange(int ATaskIndex1, int ATaskIndex2);
    int GetTaskIndex(const TFFmpeg* AFFmpeg) const;
    TFFmpeg* Task(int ATaskIndex) const;
    TFFDecoder* GetTaskDecoder(int ATaskIndex, int AInputIndex) const;

    // AThreadCount > 0: that many conversion threads at once (never more than
    // there are tasks); otherwise every task in turn in the calling thread.
    void Start(int AThreadCount);
    void Pause();
    void Resume();
    // Waiting serves the main thread's pending requests meanwhile.
    void Stop(bool AWaitForStop);

    TFFDecoder* Decoder() const { return FDecoder.get(); }
    const std::string& LastErrMsg() const { return FLastErrMsg; }
    // Whose the last failure of AddTask, AddInput or SetOutput is: a
    // refusal of the user's file, name or settings, or a fault of the
    // program (also when the engine gave no reason).
    TFailureKind LastErrKind() const { return FLastErrKind; }
    // The file that made the last AddTask, AddInput or SetOutput fail by
    // another task's use of it; Kind None for any other end.
    const TFileClash& LastFileClash() const { return FLastClash; }
    int TasksCount() const;
    bool HaltOnInvalidOption() const { return FHaltOnInvalidOption; }
    void SetHaltOnInvalidOption(bool AValue) { FHaltOnInvalidOption = AValue; }
    bool Preview() const { return FPreview; }
    void SetPreview(bool AValue);
    bool PreviewBitmap() const { return FPreviewBitmap; }
    void SetPreviewBitmap(bool AValue);
    int ProgressInterval() const { return FProgressInterval; }
    // Milliseconds; 100 at least.
    void SetProgressInterval(int AValue) { FProgressInterval = AValue <= 100 ? 100 : AValue; }
    TThreadPriority ThreadPriority() const { return FThreadPriority; }
    void SetThreadPriority(TThreadPriority AValue) { FThreadPriority = AValue; }
    bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
    void SetTriggerEventInMainThread(bool AValue) { FTriggerEventInMainThread = AValue; }
    void* UserData() const { return FData; }
    void SetUserData(void* AValue) { FData = AValue; }
    bool Terminated() const { return FTerminated; }
    bool Working() const { return FWorking; }
    bool Paused() const { return FPaused; }
    // Conversions running at this moment.
    int RunningCount() const { return FRunning.load(); }

    TEncoderAudioHookEvent OnAudioHook;
    TBeforeFindStreamInfoEvent OnBeforeFindStreamInfo;
    TEncoderPreviewBitmapEvent OnPreviewBitmap;
    TProgressEvent OnProgress;
    TTerminateEvent OnTerminate;
    TEncoderVideoHookEvent OnVideoInputHook, OnVideoOutputHook;
    TEncoderFrameHookEvent OnFrameInputHook, OnFrameOutputHook;

protected:
    virtual void DoInputVideoHook(TObject* Sender, void* ABitmap, int AFrameNumber, const int64_t APTS,
                                  bool& AUpdate, bool& AStopHook);
    virtual void DoOutputVideoHook(TObject* Sender, void* ABitmap, int AFrameNumber, const int64_t APTS,
                                   bool& AUpdate, bool& AStopHook);
    virtual void DoInputFrameHook(TObject* Sender, TAVPicture* APicture, int APixFmt, int AFrameNumber, int AWidth,
                                  int AHeight, const int64_t APTS);
    virtual void DoOutputFrameHook(TObject* Sender, TAVPicture* APicture, int APixFmt, int AFrameNumber, int AWidth,
                                   int AHeight, const int64_t APTS);
    virtual void DoPreviewBitmap(TObject* Sender, void* ABitmap, int AFrameNumber, const int64_t APTS);
    virtual void DoProgress(TObject* Sender, int AFileIndex, int AFrameNumber, int AFPS, const float AQuality,
                            const float ABitRate, const int64_t ACurrentSize, const int64_t ACurrentDuration,
                            const int64_t ATotalDuration);
    virtual void DoTerminate(TObject* Sender);
    void DoAudioHook(TObject* Sender, const int64_t APTS, uint8_t* ASample, int ASize, int ASampleRate,
                     int AChannels, int ASampleFormat);
    void DoBeforeFindStreamInfo(TObject* Sender, AVFormatContext* AFormatContext);

private:
    class TDeliveryThread;
    friend class TDeliveryThread;

    TFFmpeg* TaskAt(int AIndex) const;
    // How a task of the run uses a file.
    enum class TFileUse { Output, Input, PassLog, VideoStats };
    // The first task of the run that uses the file of AIdentity (FileIdentity)
    // as AUse, -1 when none: the files no two outputs may write, nor an
    // output a task reads. ASettingUp, when given, is the task whose output
    // is being set up: its own inputs are left to its set-up, its -vstats
    // file is the task's one file, and of its pass logs only those of
    // streams before AFirstStream (its earlier outputs) count.
    int TaskUsingFile(const std::string& AIdentity, TFileUse AUse, const TFFmpeg* ASettingUp = nullptr,
                      int AFirstStream = 0) const;
    // What the tasks' output and input names lead to, as TaskUsingFile found
    // it: kept until the tasks are cleared or a run starts.
    mutable TFFmpeg::TIdentityMemo FFileIdentities;
    // A refusal's text when a new output of ATask (streams from AFirstStream
    // on) would write a statistics file another output of the run writes
    // (kept in FLastClash too). A -vstats file the engine named is given a
    // name of its own instead.
    std::string StatisticsClash(TFFmpeg& ATask, int AFirstStream);
    TFileClash FLastClash;
    friend class TFFmpeg;
    // What AddTask and AddInput share: the input's option and presets texts
    // applied to the task, then the file opened. The new input's index, or a
    // negative result with LastErrMsg (the input's options are forgotten).
    // AStream: the stream the name stands for (stream overloads), else nil.
    int OpenInput(TFFmpeg& ATask, const TPathFileName& AFileName, PInputOptions AOptions, TStream* AStream);
    int NewTask(const TPathFileName& AFileName, PInputOptions AOptions, TStream* AStream);
    int OpenOutput(int ATaskIndex, const TPathFileName& AFileName, POutputOptions AOptions, TStream* AStream);
    TPostHooks WantedPostHooks() const;
    void StartNextTask();
    void VideoHook(const TEncoderVideoHookEvent& AHandler, TObject* Sender, void* ABitmap, int AFrameNumber,
                   int64_t APTS, bool& AUpdate, bool& AStopHook);
    void FrameHook(const TEncoderFrameHookEvent& AHandler, TObject* Sender, TAVPicture* APicture, int APixFmt,
                   int AFrameNumber, int AWidth, int AHeight, int64_t APTS);
    // Runs AMethod in the main thread when events go there, else here.
    void Deliver(const std::function<void()>& AMethod);
    // Counts a task's end and tells it (and the run's end when it was the
    // last); whether the run's memory is for the caller to give back.
    bool CountTerminate(TObject* Sender);
    void StartRun(int AThreadCount);
    void SendTerminate(const TTerminateInfo& AInfo, bool AFinal);
    void DeliverTerminate(const TTerminateInfo& AInfo);
    void ReapDeliveries(bool AWaitAll);
    void StopAllTasks(bool AWaitForStop);

    void SetLastErr(TFailureKind AKind, const std::string& AMsg);
    // Keeps ATask's failure, or ADefault as a fault when it recorded none.
    void TakeLastErr(const TFFmpeg& ATask, const std::string& ADefault);

    std::string FLastErrMsg;
    TFailureKind FLastErrKind = TFailureKind::Fault;
    void* FData = nullptr;
    bool FHaltOnInvalidOption = true;
    bool FPreview = false;
    bool FPreviewBitmap = false;
    int FProgressInterval = 500;
    TThreadPriority FThreadPriority = tpNormal;
    std::atomic<bool> FTriggerEventInMainThread{true};
    // Set first when the component is freed: its threads tell nothing more.
    std::atomic<bool> FEventsCut{false};
    TObject* FSender = nullptr;
    AVFormatContext* FAVFormatContext = nullptr;
    TProgressInfo FProgressInfo;
    TTerminateInfo FTerminateInfo;
    TPreviewInfo FPreviewInfo;
    THookInfo FVideoHookInfo;
    TFrameHookInfo FFrameHookInfo;
    TCriticalSection FAudioHookLock, FPreviewLock, FProgressLock, FTerminateLock, FVideoHookLock, FFrameHookLock,
        FFindStreamLock;
    std::unique_ptr<TFFDecoder> FDecoder;
    bool FHoldsLibraries = false;  // this component is one user of the encoder's libraries
    std::vector<std::unique_ptr<TFFmpeg>> FTasks;
    int FCompleteTasks = 0;
    int FCurrentTask = -1;
    int FPendingTasks = 0;
    std::atomic<bool> FTerminated{false};
    bool FThreadMode = false;
    std::atomic<bool> FWorking{false};
    std::atomic<bool> FPaused{false};
    std::atomic<int> FRunning{0};
    // Tasks counted in FRunning (under FTerminateLock): only their end
    // gives the count back, not the end of one stopped before it started.
    std::unordered_set<const TFFmpeg*> FCounted;
    // Stops in progress: a handler run while a stop waits cannot take the
    // tasks away under it.
    int FStopDepth = 0;
    // Task ends whose delivery has not finished yet; the final end waits for 0.
    std::atomic<int> FPendingDeliveries{0};
    // A run in the caller's thread is inside Start; its memory is given
    // back once Start has left the terminate lock.
    bool FInlineRun = false;
    std::atomic<bool> FTrimPending{false};
    // This component's run is counted among those working (NoteRunBegins):
    // the count ends once with the run, however it ends (its final end, a
    // Start that threw, the tasks cleared, the component freed).
    std::atomic<bool> FRunCounted{false};
    void EndRunCount();
    std::mutex FDeliveryLock;
    std::vector<TThread*> FDeliveries;
    // A delivery whose thread the system refused goes through the main
    // thread's queue; what is queued there asks this token whether the
    // component still lives.
    std::shared_ptr<char> FLifeToken = std::make_shared<char>();
    void QueueTerminate(const TTerminateInfo& AInfo, bool AFinal);
    void TellTerminate(const TTerminateInfo& AInfo, bool AFinal);
};

class TVAVorarez : public TCustomEncoder {
public:
    explicit TVAVorarez(TComponent* AOwner) : TCustomEncoder(AOwner) {}
};
