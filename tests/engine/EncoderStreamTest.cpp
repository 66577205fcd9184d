// Conversions between stream objects: a clip read from a memory stream and
// written into one (and joined from two), and what a missing, unreadable or
// failing stream gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EncoderRunSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/common/StreamIO.h"
#include "engine/encoder/FFEncode.h"
#include "platform/classes/Streams.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

// A stream that takes a few bytes and then no more, as a full device does.
class TFullStream : public TMemoryStream {
public:
    // Refuses by returning 0 instead of throwing, so the conversion has to notice the short write
    // itself.
    std::int64_t Write(const void* Buffer, std::int64_t Count) override
    {
        // The size is tested before the write, so the write that crosses 1000 is still taken whole
        // and only later ones are refused: at 900 bytes a large block goes through, and the next
        // call returns 0.
        if (Size() >= 1000)
            return 0;
        return TMemoryStream::Write(Buffer, Count);
    }
};

class EncoderStreamTest : public TranscodeTest {
protected:
    // Rewinds after loading because a conversion reads from where the stream stands, and returns
    // the caller's own stream so that the call fits inside AddTask or AddInput.
    static TMemoryStream* Loaded(TMemoryStream& AStream, const std::string& AFile)
    {
        AStream.LoadFromFile(AFile);
        AStream.SetPosition(0);
        return &AStream;
    }
    TempDir Dir;
};

TEST_F(EncoderStreamTest, ConvertsFromAMemoryStreamIntoOne)
{
    // Both media begin where their stream stands, after bytes of its own.
    const std::string prefix = "bytes before the media";
    TMemoryStream clip, in, out;
    clip.LoadFromFile(MediaFixture("mpeg4_pcm.avi"));
    in.Write(prefix.data(), int64_t(prefix.size()));
    // The count of 0 stands for the whole clip; the probe at the end relies on all its frames
    // arriving.
    in.CopyFrom(&clip, 0);
    // The prefix is 22 bytes long, so reading starts at 22; from 0 the demuxer would meet the text
    // before the AVI header.
    in.SetPosition(int64_t(prefix.size()));
    // Writing leaves the position at 22, which is where the output has to begin.
    out.Write(prefix.data(), int64_t(prefix.size()));
    TEncoderRun run;
    ASSERT_EQ(run.Encoder->AddTask(&in, "clip.avi"), 0) << run.Encoder->LastErrMsg();
    // The decoder of the task sees the stream's input like a file's.
    EXPECT_NE(run.Encoder->GetTaskDecoder(0, 0)->FileInfoText().find("avi"), std::string::npos);
    ASSERT_GE(run.Encoder->SetOutput(0, &out, "clip.mkv", "-c:v mpeg4 -c:a pcm_s16le"), 0)
        << run.Encoder->LastErrMsg();
    ASSERT_TRUE(run.Run(1));
    EXPECT_FALSE(run.End(0).Exception) << run.End(0).ExceptionMsg;
    // Strictly greater, since an equal size would turn the CopyFrom count below into 0, which asks
    // for a whole stream.
    ASSERT_GT(out.Size(), int64_t(prefix.size()));
    const char* bytes = static_cast<const char*>(out.Memory());
    // A muxer that seeks back to complete its header must count from the starting position;
    // counting from 0 would overwrite this text.
    EXPECT_EQ(std::string(bytes, prefix.size()), prefix);
    TMemoryStream written;
    // Probe takes a file, so the media is cut out from behind the prefix first.
    out.SetPosition(int64_t(prefix.size()));
    written.CopyFrom(&out, out.Size() - int64_t(prefix.size()));
    written.SaveToFile(Dir.file("from-stream.mkv"));
    EXPECT_EQ(Probe(Dir.file("from-stream.mkv"), "-show_entries stream=codec_name"),
              "codec_name=mpeg4\ncodec_name=pcm_s16le\n");
    EXPECT_EQ(Probe(Dir.file("from-stream.mkv"), "-select_streams v -count_frames -show_entries stream=nb_read_frames"),
              "nb_read_frames=50\n");
}

TEST_F(EncoderStreamTest, JoinsInputsReadFromStreams)
{
    TMemoryStream first, second, out;
    const std::string clip = MediaFixture("mpeg4_pcm.avi");
    TEncoderRun run;
    ASSERT_EQ(run.Encoder->AddTask(Loaded(first, clip), "a.avi"), 0) << run.Encoder->LastErrMsg();
    // The same clip needs a second stream, as each input moves its own read position.
    ASSERT_GE(run.Encoder->AddInput(0, Loaded(second, clip), "b.avi"), 0) << run.Encoder->LastErrMsg();
    ASSERT_GE(run.Encoder->SetOutput(0, &out, "joined.mkv", "-c:v mpeg4 -c:a pcm_s16le -Join"), 0)
        << run.Encoder->LastErrMsg();
    ASSERT_TRUE(run.Run(1));
    EXPECT_FALSE(run.End(0).Exception) << run.End(0).ExceptionMsg;
    out.SaveToFile(Dir.file("joined.mkv"));
    // Joined end to end, the clip's 50 frames count twice.
    EXPECT_EQ(Probe(Dir.file("joined.mkv"), "-select_streams v -count_frames -show_entries stream=nb_read_frames"),
              "nb_read_frames=100\n");
}

TEST_F(EncoderStreamTest, MissingUnreadableAndFullStreamsFailWithTheirReason)
{
    TMemoryStream junk;
    junk.Write("not a media file at all, just words", 35);
    // Without the rewind the read would start at the end and never meet the junk.
    junk.SetPosition(0);
    TMemoryStream in;
    Loaded(in, MediaFixture("mpeg4_pcm.avi"));

    TVAVorarez encoder(nullptr);
    EXPECT_LT(encoder.AddTask(nullptr, "none.avi"), 0);
    // rfind with position 0 matches only at the very start, so this checks the message's prefix
    // and leaves the reason open.
    EXPECT_EQ(encoder.LastErrMsg().rfind(StreamFileName(nullptr, "none.avi") + ": ", 0), 0u) << encoder.LastErrMsg();
    EXPECT_LT(encoder.AddTask(&junk, "junk.avi"), 0);
    EXPECT_EQ(encoder.LastErrMsg().rfind(StreamFileName(&junk, "junk.avi") + ": Invalid data found", 0), 0u)
        << encoder.LastErrMsg();
    // Refused inputs leave no task behind, so the next AddTask gets index 0.
    EXPECT_EQ(encoder.TasksCount(), 0);

    ASSERT_EQ(encoder.AddTask(&in, "clip.avi"), 0) << encoder.LastErrMsg();
    TMemoryStream out;
    // No format from the private text and none asked for.
    EXPECT_LT(encoder.SetOutput(0, &out, "noextension", "-c:v mpeg4"), 0);
    EXPECT_FALSE(encoder.LastErrMsg().empty());
    EXPECT_LT(encoder.SetOutput(0, nullptr, "out.mkv", "-c:v mpeg4"), 0);
    EXPECT_EQ(encoder.LastErrMsg().rfind(StreamFileName(nullptr, "out.mkv") + ": ", 0), 0u) << encoder.LastErrMsg();
    // The refused output wrote nothing into its stream.
    EXPECT_EQ(out.Size(), 0);

    // A stream that stops taking bytes ends the conversion as failed.
    TEncoderRun run;
    TMemoryStream again;
    TFullStream full;
    ASSERT_EQ(run.Encoder->AddTask(Loaded(again, MediaFixture("mpeg4_pcm.avi")), "clip.avi"), 0);
    ASSERT_GE(run.Encoder->SetOutput(0, &full, "full.mkv", "-c:v mpeg4 -c:a pcm_s16le"), 0)
        << run.Encoder->LastErrMsg();
    // Run succeeds even though the conversion fails; the failure shows in the task's end.
    ASSERT_TRUE(run.Run(1));
    EXPECT_TRUE(run.End(0).Exception);
    EXPECT_NE(run.End(0).ExceptionMsg.find("I/O error"), std::string::npos) << run.End(0).ExceptionMsg;
}

}  // namespace
}  // namespace tarnello::test
