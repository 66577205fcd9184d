/*
 * Turns option texts into codecs and tags, and refuses settings the libraries would not honour.
 * The functions share no state and can be called in any order, except that the two checks only
 * mean something once a component has taken its options or a context has its codec. Refusals go
 * through the task's Fatal, which must not return: the code after it relies on that.
 */
#include "engine/transcode/FFmpegCodecs.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/TextFormat.h"
#include "engine/transcode/FFmpeg.h"

std::string EncoderOpenFailureText(int AFileIndex, int AIndex, AVMediaType AType, const std::string& AReason)
{
    // Null for a type the library has no name for, which must not reach %s.
    const char* media = ff::av_get_media_type_string(AType);
    std::string text = FormatText("Error while opening encoder for output stream #%d:%d (%s) - maybe incorrect "
                                  "parameters such as bit_rate, rate, width or height. Please check error log "
                                  "message(reported by FFLogger) to find out more detail information.",
                                  AFileIndex, AIndex, media ? media : "unknown");
    if (!AReason.empty())
        text += " (" + AReason + ")";
    return text;
}

const AVCodec* FindCodecByName(TCustomFFmpeg& Self, const char* AName, AVMediaType AType, bool AEncoder)
{
    const char* kind = AEncoder ? "encoder" : "decoder";
    const AVCodec* codec =
        AEncoder ? ff::avcodec_find_encoder_by_name(AName) : ff::avcodec_find_decoder_by_name(AName);
    if (!codec) {
        // A codec's own name ("h264") also names its default decoder or encoder.
        const AVCodecDescriptor* d = ff::avcodec_descriptor_get_by_name(AName);
        if (d)
            codec = AEncoder ? ff::avcodec_find_encoder(d->id) : ff::avcodec_find_decoder(d->id);
    }
    if (!codec)
        Self.FatalFmt(TFailureKind::Refusal, "Unknown %s '%s'", kind, AName);
    // Reads codec without a null test, since the refusal above ends the call.
    if (codec->type != AType)
        Self.FatalFmt(TFailureKind::Refusal, "Invalid %s type '%s'", kind, AName);
    return codec;
}

uint32_t CodecTagFromText(const char* AText)
{
    if (!AText || !*AText)
        return 0;
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. A text that is a number
    // throughout is never read as characters: "1234" gives the value 1234.
    unsigned long v = std::strtoul(AText, &end, 0);
    if (*end == 0 && end != AText)
        return uint32_t(v);
    // A four-character code; shorter texts are padded with zero bytes.
    uint32_t tag = 0;
    // "avc1" gives 0x31637661, the same tag as that number written out; characters after the
    // fourth are ignored.
    for (int i = 0; i < 4 && AText[i]; ++i)
        tag |= uint32_t(uint8_t(AText[i])) << (8 * i);
    return tag;
}

void AssertNoUnusedOptions(TCustomFFmpeg& Self, const AVDictionary* ADict)
{
    const AVDictionaryEntry* t = ff::av_dict_get(ADict, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    if (!t)
        return;
    // Names a single leftover entry, even when several remain.
    std::string msg = std::string("Option ") + t->key + " not found.";
    if (Self.HaltOnInvalidOption)
        Self.Fatal(TFailureKind::Refusal, msg);
    Self.SetLastErr(TFailureKind::Refusal, msg);
}

void CheckExperimentalCodec(TCustomFFmpeg& Self, const AVCodecContext* ACtx, bool AEncoder)
{
    const AVCodec* codec = ACtx->codec;
    // Lower compliance values are more permissive, so the default of 0 is refused and experimental
    // or below passes.
    if (!codec || !(codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) ||
        ACtx->strict_std_compliance <= FF_COMPLIANCE_EXPERIMENTAL)
        return;
    const char* kind = AEncoder ? "encoder" : "decoder";
    std::string msg = std::string(kind) + " \"" + codec->name +
                      "\" is experimental and might produce bad results.\r\n"
                      "Add \"-strict experimental\" if you want to use it.";
    const AVCodec* other = AEncoder ? ff::avcodec_find_encoder(codec->id) : ff::avcodec_find_decoder(codec->id);
    // The default codec for this id may be the refused one itself; testing its flag keeps it from
    // being suggested.
    if (other && !(other->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
        msg += std::string("\r\nOr use the non experimental ") + kind + " \"" + other->name + "\"";
    Self.Fatal(TFailureKind::Refusal, msg);
}
