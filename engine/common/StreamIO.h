#pragma once
// Media read from or written to a stream object of the class library in
// place of a file. The encoder's stream overloads name such a stream
// "stream:<address>:<private text>" and bind it to their task; the task
// opens a bound name through a custom AVIOContext over the stream. A name of
// that form that nothing bound stays an ordinary name, which FFmpeg then
// refuses (no protocol "stream"), so a typed or forged name never reaches a
// stream object.
//
// The stream belongs to the caller: it must live until the task is freed,
// and nothing else may use it while the task runs (the conversion thread
// reads or writes it). The private text is free; an output's format is
// guessed from its extension when no -f is given ("out.mp4").
#include <string>

class TStream;
struct AVIOContext;

// "stream:%d:%s" with the stream's address and the private text.
std::string StreamFileName(const TStream* AStream, const std::string& APrivateData);

// A context reading (or, with AWrite, writing) AStream from its current
// position, which is offset 0 of the media (its seeks and size count from
// there); nullptr when out of memory. Read, write and seek failures of the
// stream (exceptions included) become AVERROR(EIO).
AVIOContext* OpenStreamIO(TStream* AStream, bool AWrite);
// True when APb was made by OpenStreamIO.
bool IsStreamIO(const AVIOContext* APb);
// Flushes a writing context and frees it (the stream stays); APb becomes
// nullptr. Nothing for nullptr.
void CloseStreamIO(AVIOContext*& APb);
// Closes an output's context, whichever kind it is: ours freed with
// CloseStreamIO, FFmpeg's closed with avio_closep.
void CloseOutputIO(AVIOContext*& APb);
