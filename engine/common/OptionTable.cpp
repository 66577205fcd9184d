/*
 * Turns ffmpeg-style words into values. ApplyOptions walks a word list and ApplyOption finds each
 * word's row in a table, then writes the parsed value to a variable, a context field or a
 * per-stream array, or calls the row's handler. opt_default instead asks the FFmpeg libraries
 * which of them knows a word and stores it in the dictionaries or the scaler context of a
 * TFFOptions. Text fields and arrays are malloc'ed throughout, so they must be released with free.
 * Error codes travel back with a text, while the value parsers raise straight through the callers
 * here.
 */
#include "engine/common/OptionTable.h"
#include "engine/common/EngineSource.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/FFTexts.h"
#include "engine/common/OptionValueError.h"
#include "engine/common/TextFormat.h"
#include "engine/bindings/SwResampleStubs.h"
#include "engine/bindings/SwScaleStubs.h"
#include "platform/classes/FileIO.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool HasCodeHalf(const TOptionDef* Po)
{
    return Po->func != nullptr;
}

}  // namespace

// The copy comes from malloc because ApplyOption and WriteDefaults release text fields with free.
char* OptStrDup(const char* Text)
{
    if (!Text)
        return nullptr;
    size_t n = std::strlen(Text) + 1;
    char* p = static_cast<char*>(std::malloc(n));
    if (!p)
        throw Exception("Could not alloc buffer.");
    std::memcpy(p, Text, n);
    return p;
}

void OptionLogLine(void* Avcl, int Level, const std::string& ALine)
{
    if (ff::av_log)
        ff::av_log(Avcl, Level, "%s\n", ALine.c_str());
}

namespace {

// An error of the machinery: its text for the caller, and the same line in
// FFmpeg's log.
int OptionError(std::string& AErrorText, const std::string& AMsg, int ACode)
{
    AErrorText = AMsg;
    OptionLogLine(nullptr, AV_LOG_ERROR, AMsg);
    return ACode;
}

}  // namespace

// ---------------------------------------------------------------------------
// Table lookup and application

const TOptionDef* FindOptionDef(const TOptionDef* Table, const char* Name)
{
    // Only the part before the first colon is compared, in full length: "b:v" finds the row "b",
    // but not a row "bf". The result is never null; a miss returns the closing row, so callers
    // test its name.
    const char* colon = std::strchr(Name, ':');
    size_t len = colon ? size_t(colon - Name) : std::strlen(Name);
    const TOptionDef* po = Table;
    for (; po->name; ++po)
        if (std::strlen(po->name) == len && std::strncmp(po->name, Name, len) == 0)
            break;
    return po;
}

int ApplyOption(TOptionParse& Parse, const char* Opt, const char* Arg, const TOptionDef* Table)
{
    int32_t boolValue = 1;
    const TOptionDef* po = FindOptionDef(Table, Opt);
    // The exact name is tried first, so a row whose own name starts with "no" wins over the
    // negated form. Otherwise "nofoo" stores 0 through the row "foo", provided that row is odBool.
    if (!po->name && Opt[0] == 'n' && Opt[1] == 'o') {
        const TOptionDef* neg = FindOptionDef(Table, Opt + 2);
        if (neg->name && (neg->flags & odBool)) {
            po = neg;
            boolValue = 0;
        } else {
            // "-noxyz" never falls through to the catch-all row.
            return OptionError(Parse.ErrorText, FormatText("Unrecognized option \"%s\"", Opt), AVERROR(EINVAL));
        }
    }
    if (!po->name)
        po = FindOptionDef(Table, "default");
    if (!po->name)
        return OptionError(Parse.ErrorText, FormatText("Unrecognized option \"%s\"", Opt), AVERROR(EINVAL));
    if ((po->flags & odHasArg) && !Arg)
        return OptionError(Parse.ErrorText, FormatText("Missing argument for option \"%s\"", Opt), AVERROR(EINVAL));

    // For odOffset and odSpec rows the offset counts bytes from the start of Parse.Ctx, so the
    // table must be used with the context type it was written for.
    void* dst = (po->flags & (odOffset | odSpec)) ? static_cast<char*>(Parse.Ctx) + po->off : po->dst_ptr;
    if (po->flags & odSpec) {
        // The array pointer is followed by its int count.
        auto** arr = static_cast<TSpecifierOpt**>(dst);
        // This fixes the layout of the options context: the int count must come directly behind
        // the array pointer, without padding or another field between them.
        int* count = reinterpret_cast<int*>(reinterpret_cast<char*>(dst) + sizeof(TSpecifierOpt*));
        // n keeps the old count, which is the index of the new slot, because GrowArrayOf raises
        // *count. With two values present, n is 2 and the count becomes 3.
        int n = *count;
        *arr = GrowArrayOf(*arr, *count, n + 1);
        const char* colon = std::strchr(Opt, ':');
        (*arr)[n].specifier = OptStrDup(colon ? colon + 1 : "");
        // From here the value goes into the slot's union, so the code below serves plain fields
        // and per-stream values alike.
        dst = &(*arr)[n].u;
    }

    // The first matching type flag decides, so a row's handler runs only when none of the value
    // types is set.
    const int32_t f = po->flags;
    if (f & odString) {
        char* copy = OptStrDup(Arg ? Arg : "");
        auto** target = static_cast<char**>(dst);
        // Only plain text fields own an earlier value; a fresh array slot is zero.
        std::free(*target);
        *target = copy;
    } else if (f & odBool) {
        *static_cast<int32_t*>(dst) = boolValue;
    } else if (f & odInt) {
        *static_cast<int32_t*>(dst) = ParseIntText(Opt, Arg);
    } else if (f & odInt64) {
        *static_cast<int64_t*>(dst) = ParseInt64Text(Opt, Arg);
    } else if (f & odTime) {
        *static_cast<int64_t*>(dst) = ParseTimeText(Opt, Arg, true);
    } else if (f & odFloat) {
        *static_cast<float*>(dst) = ParseSingleText(Opt, Arg);
    } else if (f & odDouble) {
        *static_cast<double*>(dst) = ParseDoubleText(Opt, Arg);
    } else if (HasCodeHalf(po)) {
        // Clearing first ensures that any text found after a failure was left by this handler and
        // not by an earlier word.
        Parse.ErrorText.clear();
        int r = po->func(po->obj, (f & odFunc2) ? &Parse : nullptr, Opt, Arg);
        if (r < 0) {
            std::string msg = FormatText("Failed to set value \"%s\" for option \"%s\"", Arg ? Arg : "", Opt);
            // OptionError overwrites ErrorText, so the handler's own reason is saved and then put
            // in front of the general message.
            const std::string own = Parse.ErrorText;
            OptionError(Parse.ErrorText, msg, r);
            if (!own.empty())
                Parse.ErrorText = own + "\r\n" + msg;
            return r;
        }
    }
    // Tells the caller how many words after the option were used up. A negated or plain switch
    // without odHasArg uses none.
    return (f & odHasArg) ? 1 : 0;
}

namespace {

// Ctx null: the variable rows; otherwise the context's odOffset rows.
void WriteDefaults(const TOptionDef* Table, void* Ctx)
{
    for (const TOptionDef* po = Table; po->name; ++po) {
        const int32_t f = po->flags;
        // Per-stream arrays have no default; a value exists only once a word has added one.
        if (f & odSpec)
            continue;
        // Each call serves one kind of row: without Ctx the odOffset rows get a null target and
        // are skipped, with Ctx the variable rows are.
        void* dst = Ctx ? ((f & odOffset) ? static_cast<char*>(Ctx) + po->off : nullptr)
                        : ((f & odOffset) ? nullptr : po->dst_ptr);
        if (!dst)
            continue;
        if (f & odString) {
            auto** text = static_cast<char**>(dst);
            // The field must already hold null or a malloc'ed text; an uninitialised context would
            // hand free a wild pointer.
            std::free(*text);
            *text = nullptr;
        } else if (f & (odBool | odInt)) {
            *static_cast<int32_t*>(dst) = int32_t(po->def_int);
        } else if (f & (odInt64 | odTime)) {
            *static_cast<int64_t*>(dst) = po->def_int;
        } else if (f & odFloat) {
            *static_cast<float*>(dst) = float(po->def_real);
        } else if (f & odDouble) {
            *static_cast<double*>(dst) = po->def_real;
        }
    }
}

}  // namespace

void ApplyOptionDefaults(const TOptionDef* Table)
{
    WriteDefaults(Table, nullptr);
}

void ApplyContextDefaults(const TOptionDef* Table, void* Ctx)
{
    WriteDefaults(Table, Ctx);
}

int ApplyOptions(TOptionParse& Parse, int Count, const char* const* Words, bool HaltOnError, const TOptionDef* Table)
{
    int i = 0;
    while (i < Count) {
        const char* w = Words[i++];
        if (w[0] == '-' && w[1]) {
            Parse.ErrorText.clear();
            // i has already moved on, so Words[i] is the candidate argument, and for the last word
            // it is Words[Count]. A value parser's exception leaves this loop even when
            // HaltOnError is false.
            int r = ApplyOption(Parse, w + 1, Words[i], Table);
            if (r >= 0) {
                i += r;
                continue;
            }
            if (HaltOnError) {
                if (Parse.ErrorText.empty())
                    Parse.ErrorText = ErrorCodeText("Failed to parse options", r);
                return r;
            }
            // A failed word is passed over alone. Its argument, if it had one, is looked at next
            // as a word of its own.
            continue;
        }
        if (HaltOnError)
            return OptionError(Parse.ErrorText,
                               w[0] ? std::string("Failed to parse options on ") + w : "Failed to parse options", -1);
        OptionLogLine(nullptr, AV_LOG_ERROR, "Invalid option found while parsing options, ignore");
    }
    return 0;
}

// Follows the same lookup order as ApplyOption, but writes nothing, to tell option words from
// their arguments.
int LocateOptionWord(int Count, const char* const* Words, const TOptionDef* Table, const char* Name)
{
    for (int i = 0; i < Count; ++i) {
        const char* w = Words[i];
        if (w[0] != '-' || !w[1])
            continue;
        const char* word = w + 1;
        const TOptionDef* po = FindOptionDef(Table, word);
        if (!po->name && word[0] == 'n' && word[1] == 'o')
            po = FindOptionDef(Table, word + 2);
        if (po->name && std::strcmp(po->name, Name) == 0)
            return i;
        if (!po->name)
            po = FindOptionDef(Table, "default");
        // Stepping over the argument keeps a value that looks like an option from matching: if
        // "-i" takes an argument, the "-v" in "-i -v" is not reported.
        if (po->name && (po->flags & odHasArg))
            ++i;
    }
    return -1;
}

const char* FindLogLevelWord(int Count, const char* const* Words, const TOptionDef* Table)
{
    // A "loglevel" word anywhere in the list takes precedence over "v", whatever their order.
    int i = LocateOptionWord(Count, Words, Table, "loglevel");
    if (i < 0)
        i = LocateOptionWord(Count, Words, Table, "v");
    // When the option is the last word this returns Words[Count], the extra entry that callers
    // must provide.
    if (i >= 0 && i + 1 <= Count)
        return Words[i + 1];
    return nullptr;
}

// ---------------------------------------------------------------------------
// Value parsers

int32_t ParseIntText(const char* Opt, const char* Text)
{
    int32_t v;
    if (!Text || !TryStrToInt(Text, v))
        throw EOptionValueError(FormatText("Expected integer for %s but found %s", Opt, Text ? Text : ""));
    return v;
}

int64_t ParseInt64Text(const char* Opt, const char* Text)
{
    int64_t v;
    if (!Text || !TryStrToInt64(Text, v))
        throw EOptionValueError(FormatText("Expected int64 for %s but found %s", Opt, Text ? Text : ""));
    return v;
}

float ParseSingleText(const char* Opt, const char* Text)
{
    double v;
    // The text is read as a double, so a number too large for a float must be refused before
    // narrowing: 1e39 parses, yet raises here.
    if (!Text || !TryStrToFloat(Text, v) || std::fabs(v) > 3.402823466e38)
        throw EOptionValueError(FormatText("Expected float for %s but found %s", Opt, Text ? Text : ""));
    return float(v);
}

double ParseDoubleText(const char* Opt, const char* Text)
{
    double v;
    if (!Text || !TryStrToFloat(Text, v))
        throw EOptionValueError(FormatText("Expected double for %s but found %s", Opt, Text ? Text : ""));
    return v;
}

int64_t ParseTimeText(const char* Opt, const char* Text, bool IsDuration)
{
    // A negative duration is a valid value (-itsoffset -1); only a text the
    // parser cannot read fails.
    int64_t us = 0;
    // An unbound av_parse_time raises the same error as an unreadable text. Results are in
    // microseconds, so the duration "1:30" gives 90000000.
    if (!ff::av_parse_time || ff::av_parse_time(&us, Text ? Text : "", IsDuration ? 1 : 0) < 0)
        throw EOptionValueError(FormatText("Invalid %s specification for %s: %s", IsDuration ? "duration" : "date", Opt,
                               Text ? Text : ""));
    return us;
}

// ---------------------------------------------------------------------------
// Handing options to the libraries

int opt_default(TFFOptions& Options, const char* Opt, const char* Arg, std::string& AErrorText)
{
    // Raises "Library %s not loaded." instead of calling an unbound entry point.
    FFLoader().CheckLibAV({avUtil, avCodec, avFormat, swScale});
    // The codec lookup needs the name without its stream specifier: "b:v" is looked up as "b".
    // Names longer than 127 bytes are cut to fit.
    char bare[128];
    size_t len = std::strcspn(Opt, ":");
    if (len > sizeof bare - 1)
        len = sizeof bare - 1;
    std::memcpy(bare, Opt, len);
    bare[len] = 0;
    if (!Arg)
        Arg = "";

    // The fake-object flag lets av_opt_find take the address of a class pointer, so no real
    // context has to exist. Searching children also covers the private options of individual
    // codecs and formats.
    const int search = AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ;
    bool known = false;

    const AVClass* cc = ff::avcodec_get_class();
    const AVOption* o = ff::av_opt_find(&cc, bare, nullptr, 0, search);
    // A media letter may precede the name: "vb" is looked up again as "b", this time only among
    // the generic codec options.
    if (!o && (Opt[0] == 'a' || Opt[0] == 's' || Opt[0] == 'v'))
        o = ff::av_opt_find(&cc, bare + 1, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    if (o) {
        // The full word is stored, with its letter and specifier. Flag options append, so "+a"
        // followed by "+b" becomes "+a+b"; for other types the later value replaces the earlier
        // one.
        ff::av_dict_set(&Options.codec_opts, Opt, Arg, o->type == AV_OPT_TYPE_FLAGS ? AV_DICT_APPEND : 0);
        known = true;
    }

    // The search goes on after a codec match, because a name may exist in both classes and is then
    // stored in both dictionaries.
    const AVClass* fc = ff::avformat_get_class();
    o = ff::av_opt_find(&fc, Opt, nullptr, 0, search);
    if (o) {
        ff::av_dict_set(&Options.format_opts, Opt, Arg, o->type == AV_OPT_TYPE_FLAGS ? AV_DICT_APPEND : 0);
        known = true;
    }

    // The engine's capture sources take their options through the format
    // options too (-input_type, -capture_flags, -pause_pointer).
    if (!o)
        for (const AVClass* sourceClass : EngineSourceClasses()) {
            const AVClass* c = sourceClass;
            o = ff::av_opt_find(&c, Opt, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
            if (o) {
                ff::av_dict_set(&Options.format_opts, Opt, Arg, o->type == AV_OPT_TYPE_FLAGS ? AV_DICT_APPEND : 0);
                known = true;
                break;
            }
        }

    const AVClass* sc = ff::sws_get_class();
    o = ff::av_opt_find(&sc, Opt, nullptr, 0, search);
    if (o && Options.sws_opts) {
        // Scaler options are set in the context at once and not kept as text, so a bad value fails
        // here and not at a later use.
        int r = ff::av_opt_set(Options.sws_opts, Opt, Arg, 0);
        if (r < 0)
            return OptionError(AErrorText, FormatText("Error setting option \"%s\"", Opt), r);
        known = true;
    }

    // Resampler options live in their own class since the library split;
    // they are gathered only when no other class claimed the word.
    if (!known && ff::swr_get_class) {
        const AVClass* rc = ff::swr_get_class();
        o = ff::av_opt_find(&rc, Opt, nullptr, 0, search);
        if (o) {
            ff::av_dict_set(&Options.swr_opts, Opt, Arg, o->type == AV_OPT_TYPE_FLAGS ? AV_DICT_APPEND : 0);
            known = true;
        }
    }

    if (known)
        return 0;
    return OptionError(AErrorText, FormatText("Unrecognized option \"%s\"", Opt), AVERROR_OPTION_NOT_FOUND);
}

// ---------------------------------------------------------------------------
// Arrays, files, dictionaries

void* GrowArray(void* Array, int ElemSize, int& Count, int NewCount)
{
    // Keeps the byte size within int: with elements of 4 bytes, a NewCount of 536870911 or more
    // raises before the multiplication.
    if (ElemSize <= 0 || NewCount >= INT_MAX / ElemSize)
        throw Exception("Array too big.");
    // The array never shrinks; a smaller or equal NewCount returns it unchanged.
    if (Count >= NewCount)
        return Array;
    // If realloc fails, the old block stays valid and Count is untouched, so the caller's array is
    // still consistent when the exception arrives.
    void* p = std::realloc(Array, size_t(NewCount) * size_t(ElemSize));
    if (!p)
        throw Exception("Could not alloc buffer.");
    // Only the added tail is cleared: growing from 2 to 3 elements of 16 bytes zeroes bytes 32 to
    // 47. ApplyOption depends on this when it frees the old text of a new slot.
    std::memset(static_cast<char*>(p) + size_t(Count) * size_t(ElemSize), 0,
                size_t(NewCount - Count) * size_t(ElemSize));
    Count = NewCount;
    return p;
}

int ReadWholeFile(const char* FileName, uint8_t*& Buffer, size_t& Size)
{
    Buffer = nullptr;
    Size = 0;
    // Only a regular file is read (and has a length): a named pipe is
    // refused before it is opened, where a plain open would wait for a writer.
    // Whatever keeps the file from being opened (missing, unreadable, not a
    // file), the option files' one text tells of it.
    FILE* f = nullptr;
    try {
        const int fd = tarnello::classes::OpenRegularFile(FileName, O_RDONLY | O_CLOEXEC);
        // On success the stream owns the descriptor and fclose closes it; only when fdopen fails
        // must it be closed by hand.
        f = ::fdopen(fd, "rb");
        if (!f)
            ::close(fd);
    } catch (const Exception&) {
        f = nullptr;
    }
    if (!f) {
        OptionLogLine(nullptr, AV_LOG_ERROR, FormatText("Cannot read file \"%s\"", FileName));
        return -1;
    }
    struct stat sb;
    // The size is taken from the open file and not from its name, so it belongs to the file that
    // is read even if the name is replaced meanwhile.
    if (fstat(fileno(f), &sb) != 0) {
        std::fclose(f);
        OptionLogLine(nullptr, AV_LOG_ERROR, FormatText("Cannot read file \"%s\"", FileName));
        return -1;
    }
    const long len = long(sb.st_size);
    // The extra byte holds the closing zero, so an empty file still gives a buffer of one byte and
    // a Size of 1.
    auto* buf = static_cast<uint8_t*>(std::malloc(size_t(len) + 1));
    if (!buf) {
        std::fclose(f);
        OptionLogLine(nullptr, AV_LOG_ERROR, "Could not allocate file buffer");
        return AVERROR(ENOMEM);
    }
    size_t got = std::fread(buf, 1, size_t(len), f);
    if (got != size_t(len)) {
        // The error state must be read before fclose ends the stream. A short read without an
        // error means the file ended before the length fstat gave, and is reported as end of file.
        bool err = std::ferror(f);
        std::free(buf);
        std::fclose(f);
        if (err) {
            OptionLogLine(nullptr, AV_LOG_ERROR, FormatText("Error while reading file \"%s\"", FileName));
            return AVERROR(EIO);
        }
        return AVERROR_EOF;
    }
    buf[len] = 0;
    std::fclose(f);
    // The outputs are set only on success; on every failure they stay null and 0. The caller then
    // owns the buffer and releases it with free.
    Buffer = buf;
    Size = size_t(len) + 1;
    return 0;
}

void InitFFOptions(TFFOptions& Options, int SwsFlags)
{
    // Options are released before being set up again, so the structure must hold null or valid
    // pointers on entry, as its member defaults provide.
    FreeFFOptions(Options);
    // A holder of scaler options only: it is never initialised for scaling.
    Options.sws_opts = ff::sws_alloc_context();
    if (Options.sws_opts) {
        ff::av_opt_set_int(Options.sws_opts, "srcw", 16, 0);
        ff::av_opt_set_int(Options.sws_opts, "srch", 16, 0);
        ff::av_opt_set_int(Options.sws_opts, "dstw", 16, 0);
        ff::av_opt_set_int(Options.sws_opts, "dsth", 16, 0);
        ff::av_opt_set_int(Options.sws_opts, "src_format", AV_PIX_FMT_YUV420P, 0);
        ff::av_opt_set_int(Options.sws_opts, "dst_format", AV_PIX_FMT_YUV420P, 0);
        // SwsFlags is only the starting value; a later "sws_flags" word through opt_default
        // overwrites it.
        ff::av_opt_set_int(Options.sws_opts, "sws_flags", SwsFlags, 0);
    }
}

void FreeFFOptions(TFFOptions& Options)
{
    if (Options.sws_opts && ff::sws_freeContext)
        ff::sws_freeContext(Options.sws_opts);
    // sws_freeContext gets the pointer by value and cannot clear it. Resetting it here, like the
    // dictionaries below, makes a second call harmless.
    Options.sws_opts = nullptr;
    if (ff::av_dict_free) {
        ff::av_dict_free(&Options.format_opts);
        ff::av_dict_free(&Options.codec_opts);
        ff::av_dict_free(&Options.swr_opts);
    }
    Options.format_opts = nullptr;
    Options.codec_opts = nullptr;
    Options.swr_opts = nullptr;
}
