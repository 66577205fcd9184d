#pragma once
// The encoder stage of a conversion task: frames from the audio and video
// paths go to their stream's encoder, and each packet it gives back is
// counted (the report's sizes, the two-pass log, -vstats) and handed to the
// writer.
//
// Each video and audio encoder runs in its own stage
// thread (Scheduler) when it can: its path queues a reference of each frame (a few at most: the
// path waits while the queue is full) and goes on with the next one while
// the encoder works, and the writer serialises the packets of every thread.
// Draining (a null frame) waits until the encoder gave all it holds, so
// after it the stage is as it is inline. A video encoder always drains in a
// thread (one made for the drain when it ran inline, joined and -vstats
// outputs included: the task waits meanwhile), so that a stop need
// not wait for a call of the encoder that outlasts the stop's time (libvpx
// encodes all it holds in one call): once the stop's time is out, the task
// leaves the encoder to end that call alone and closes its file without
// what the encoder held. Encoders of joined outputs and of
// a task with -vstats stay inline (their packets read state the video path
// changes as it goes), and so do those of a task run in the main thread
// (the encoder's log lines wait for the main thread).
//
// What can go wrong: an encoder that refuses a frame or a packet the writer
// cannot write (FFmpegException). A failure in the encoder's thread stops
// the thread; the task's thread raises it, with its text, when it next
// hands the stage a frame.
#include <cstdint>

#include "engine/transcode/FFmpegRecords.h"

#include "engine/transcode/StageState.h"

class TCustomFFmpeg;

// The encoder threads of the task (FFmpegEncoder.cpp).

// Gives each encoder that can run apart its own thread, video encoders
// first (after the set-up, before the first frame).
void start_encoder_threads(TCustomFFmpeg& Self);
// Sends one frame (null: drain) to the stream's encoder and writes what it
// gives back; in the encoder's thread the frame is a new reference.
void encode_and_write(TCustomFFmpeg& Self, TOutputStream& AOst, const AVFrame* AFrame);
// After a stop, the time by which a picture must leave the stream's
// filters to be handed to its encoder (0: no stop): the stop's deadline.
// A file with no picture written hangs on its first, and its encoder has
// an allowance past that deadline: until one picture is handed over, it
// may come while it leaves the encoder the time of one picture at the pace
// guessed for it (the task's thread cannot read the pace the encoder's
// thread measures). More would only delay the encoder's first picture (a
// look-ahead weighs them all before it gives one). Task's thread only.
int64_t handover_deadline(TCustomFFmpeg& Self, const TOutputStream& AOst);
// What open_encoder gives when a stop left the open to end alone.
constexpr int kEncoderOpenLeft = 1;
// Opens AEnc, the stream's encoder (its set-up's, or a joined part's new
// one), with AOptions: 0, or the library's negative error. A video
// encoder opens in a thread of its own while the task waits, so that a
// stop need not wait for the open (libvpx's VP9 at 1080p beside other
// encodes takes over a second): the task then leaves the open to end alone
// (kEncoderOpenLeft). The worker frees AEnc once its call has returned and
// the task has released it: with ATaskKeeps the stream is marked
// (enc_ctx_left) and free_stream_encoder releases it, otherwise it is
// released at once.
int open_encoder(TCustomFFmpeg& Self, TOutputStream& AOst, AVCodecContext* AEnc, AVDictionary** AOptions,
                 bool ATaskKeeps);
// After a stop, once the trailers are written: the video encoders close
// side by side, each in a thread of its own, and those still closing at
// the stop's deadline and the drain's allowance are left to end alone
// (closing x265 waits for the pictures its frame threads are encoding:
// seconds at 1080p beside other encodes), to be freed as a left drain's.
void close_stopped_encoders(TCustomFFmpeg& Self);
// Whether the stream's encoder runs in a thread of its own (it then keeps a
// reference to each frame it is handed).
bool encoder_runs_apart(TCustomFFmpeg& Self, const TOutputStream& AOst);
// Ends every encoder thread at once (what is queued is dropped) and waits
// for them; the task's end, however it ends. An encoder a stop left to end
// its drain alone is not waited for: it ends on its own.
void stop_encoder_threads(TCustomFFmpeg& Self);
// The task's clean-up of a stream's encoder. One a stop left to drain alone
// (enc_ctx_left) is freed now when its worker has ended, else by the worker
// once its call returns.
void free_stream_encoder(TOutputStream& AOst);
// Waits until the encoders stopped tasks left have ended, at most
// AMaxMicroseconds; true when none is left. The process's end waits so.
bool wait_for_left_encoders(int64_t AMaxMicroseconds);
