/*
 * Cuts a filter text into pieces at the engine's own filters, builds one libavfilter graph per
 * piece and moves frames through the graphs and the engine stages between them. Splitting, the
 * named pipe check and the creation of the stages come before the first graph, so a bad text fails
 * early. Graphs are then built front to back, as each source is described by what the sink and
 * stage before it give. Push only feeds the first graph; Pull drives the rest by asking from the
 * last sink backwards. Segments holds all of this state, and the destructor releases it.
 */
#include "engine/filters/FilterChain.h"

#include <cstdio>
#include <cstring>

#include "engine/bindings/AVFilterStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/EngineRegistry.h"
#include "platform/classes/FileIO.h"

namespace {

std::string Trimmed(const std::string& S)
{
    size_t b = S.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = S.find_last_not_of(" \t\r\n");
    return S.substr(b, e - b + 1);
}

// Splits at ASep outside quotes, brackets and escapes.
std::vector<std::string> SplitTopLevel(const std::string& S, char ASep)
{
    std::vector<std::string> r;
    std::string cur;
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < S.size(); ++i) {
        char c = S[i];
        // An escaped character is copied together with its backslash, so "\," neither splits here
        // nor loses the escape that a later reader of the piece needs.
        if (c == '\\' && i + 1 < S.size()) {
            cur += c;
            cur += S[++i];
            continue;
        }
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && c == '[')
            ++depth;
        else if (!quoted && c == ']' && depth > 0)
            --depth;
        if (c == ASep && !quoted && depth == 0) {
            r.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece is added even when empty, so the result has at least one element.
    // SplitVideoFilterText relies on this when it takes chains.back() and end() - 1.
    r.push_back(cur);
    return r;
}

// An item of a chain: leading labels, the filter with its arguments, and
// trailing labels.
struct TChainItem {
    // Body is the item without its labels; Name and Args are Body cut at its first '='.
    std::string Lead, Body, Trail;
    std::string Name, Args;
};

// "[in] scale=640:360 [a][b]" gives Lead "[in] ", Trail " [a][b]", Name "scale" and Args
// "640:360". An item made only of labels has an empty Name.
TChainItem ParseItem(const std::string& AText)
{
    TChainItem it;
    std::string s = Trimmed(AText);
    size_t p = 0;
    while (p < s.size() && (s[p] == '[' || s[p] == ' ' || s[p] == '\t')) {
        if (s[p] == '[') {
            size_t e = s.find(']', p);
            if (e == std::string::npos)
                break;
            p = e + 1;
        } else {
            ++p;
        }
    }
    it.Lead = s.substr(0, p);
    size_t q = s.size();
    while (q > p && s[q - 1] == ']') {
        size_t b = s.rfind('[', q - 1);
        // A closing bracket whose opening one is absent or lies in the lead is no trailing label;
        // it stays in the body.
        if (b == std::string::npos || b < p)
            break;
        q = b;
        while (q > p && (s[q - 1] == ' ' || s[q - 1] == '\t'))
            --q;
    }
    it.Trail = s.substr(q);
    it.Body = Trimmed(s.substr(p, q - p));
    // Only the first '=' separates, so "scale=w=640" keeps "w=640" as its arguments. Without one,
    // the whole body is the name.
    size_t eq = it.Body.find('=');
    it.Name = Trimmed(it.Body.substr(0, eq));
    it.Args = eq == std::string::npos ? std::string() : it.Body.substr(eq + 1);
    return it;
}

// A token as libavfilter reads it: quotes removed, an escaped character
// kept as itself, spaces around it (outside quotes) dropped.
std::string Unquoted(const std::string& S)
{
    std::string r;
    // Plain spaces are appended but do not move this mark, so the final resize drops them at the
    // end while inner ones survive: "' a '  " becomes " a ".
    size_t end = 0;  // r's length up to its last character that counts
    bool quoted = false;
    size_t i = S.find_first_not_of(" \t\r\n");
    for (; i != std::string::npos && i < S.size(); ++i) {
        const char c = S[i];
        if (c == '\'') {
            quoted = !quoted;
            end = r.size();
        } else if (c == '\\' && !quoted && i + 1 < S.size()) {
            r += S[++i];
            end = r.size();
        } else {
            r += c;
            if (quoted || (c != ' ' && c != '\t' && c != '\r' && c != '\n'))
                end = r.size();
        }
    }
    r.resize(end);
    return r;
}

// Filters open the files their options name (a movie or amovie source,
// subtitles, fonts, look-up tables, command and statistics files) while the
// graph is built, where no stop reaches: a named pipe there would keep the
// set-up waiting for its other end for ever. Every option value of the text
// that names one refuses the text: "<name>: It is a named pipe, not a
// file."; "" when none does.
std::string NamedFileRefusal(const std::string& AText)
{
    // Goes through the text with the same cuts as SplitVideoFilterText and stops at the first
    // option that is refused.
    for (const std::string& chain : SplitTopLevel(AText, ';'))
        for (const std::string& item : SplitTopLevel(chain, ',')) {
            // the graph's quoting first, then each option's own
            for (const std::string& option : SplitTopLevel(Unquoted(ParseItem(item).Args), ':')) {
                std::string value = Unquoted(option);
                // The '=' is looked for in the raw option and counts as a separator only when
                // plain name characters precede it. "filename=/tmp/x" is checked as "/tmp/x",
                // while the quoted "'a=b'" is checked whole as "a=b".
                const size_t eq = option.find('=');
                if (eq != std::string::npos &&
                    option.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-/. \t") == eq)
                    value = Unquoted(option.substr(eq + 1));
                // The "file:" protocol prefix is no part of the name on disk, so it is cut off
                // before the check.
                const std::string path = value.compare(0, 5, "file:") == 0 ? value.substr(5) : value;
                if (path.empty())
                    continue;
                if (const std::string why = tarnello::classes::OpenWaitRefusal(path); !why.empty())
                    return path + ": " + why;
            }
        }
    return std::string();
}

// Empty items are skipped together with their separator, so joining an empty chain with others
// leaves no stray "; ".
std::string JoinItems(const std::vector<std::string>& AItems, const char* ASep)
{
    std::string r;
    for (const std::string& s : AItems) {
        if (s.empty())
            continue;
        if (!r.empty())
            r += ASep;
        r += s;
    }
    return r;
}

}  // namespace

// The match is exact and case-sensitive. A name listed here but not registered still cuts the
// text, and Build then reports it as not available.
bool IsEngineFilterName(const std::string& AName)
{
    return AName == "nativeeq" || AName == "nativehue" || AName == "rotate";
}

// "movie=a.png[w]; scale=640:360, rotate=1, hflip" gives two parts: "movie=a.png[w];
// scale=640:360" with stage "rotate" and arguments "1", then "hflip" without a stage. The last
// part has an empty StageName. On failure AParts is left empty.
bool SplitVideoFilterText(const std::string& AText, std::vector<TFilterTextPart>& AParts, std::string& AError)
{
    AParts.clear();
    std::vector<std::string> chains = SplitTopLevel(AText, ';');
    // Only the last chain is cut into segments. The chains before it go whole into the first
    // graph, where an engine stage cannot be spliced in.
    for (size_t c = 0; c + 1 < chains.size(); ++c)
        for (const std::string& item : SplitTopLevel(chains[c], ','))
            if (IsEngineFilterName(ParseItem(item).Name)) {
                AError = "Filter \"" + ParseItem(item).Name + "\" can only be used in the chain that ends the graph";
                return false;
            }
    std::vector<std::string> others(chains.begin(), chains.end() - 1);
    for (std::string& o : others)
        o = Trimmed(o);
    const std::vector<std::string> items = SplitTopLevel(chains.back(), ',');

    TFilterTextPart part;
    std::vector<std::string> current;
    bool first = true;
    for (size_t i = 0; i < items.size(); ++i) {
        TChainItem it = ParseItem(items[i]);
        if (!IsEngineFilterName(it.Name)) {
            current.push_back(Trimmed(items[i]));
            continue;
        }
        std::string graph = JoinItems(current, ", ");
        // The other chains are put in once, ahead of the first segment's own filters.
        if (first) {
            graph = JoinItems({JoinItems(others, "; "), graph}, "; ");
            first = false;
        }
        part.Graph = graph;
        part.StageName = it.Name;
        part.StageArgs = it.Args;
        AParts.push_back(part);
        current.clear();
    }
    std::string graph = JoinItems(current, ", ");
    // No engine filter was met, so the other chains have not been placed yet and the whole text
    // becomes one part.
    if (first)
        graph = JoinItems({JoinItems(others, "; "), graph}, "; ");
    // The part still holds the stage of the previous round; it is cleared because Build takes an
    // empty StageName as "no stage follows".
    part = TFilterTextPart{};
    part.Graph = graph;
    AParts.push_back(part);
    return true;
}

TVideoFilterChain::~TVideoFilterChain()
{
    for (TVideoFilterSegment& s : Segments) {
        // Freeing a graph also frees the filters in it, so Source and Sink need no release of
        // their own. The function pointers are tested too, so nothing is called through an unbound
        // one.
        if (s.Graph && ff::avfilter_graph_free)
            ff::avfilter_graph_free(&s.Graph);
        if (s.Work && ff::av_frame_free)
            ff::av_frame_free(&s.Work);
    }
}

namespace {

// A filter of the library after ALast, which it becomes; negative error.
int AppendFilter(AVFilterGraph* AGraph, AVFilterContext*& ALast, const char* AName, const char* AArgs)
{
    AVFilterContext* f = nullptr;
    int r = ff::avfilter_graph_create_filter(&f, ff::avfilter_get_by_name(AName), nullptr, *AArgs ? AArgs : nullptr,
                                             nullptr, AGraph);
    if (r >= 0)
        r = ff::avfilter_link(ALast, 0, f, 0);
    // ALast moves only after the link succeeded. A filter that could not be linked still belongs
    // to the graph and goes with it.
    if (r >= 0)
        ALast = f;
    return r;
}

// Source (with the turn and the scaler) of one segment, its text and its sink, configured.
int BuildSegment(TVideoFilterSegment& ASeg, int AW, int AH, AVPixelFormat AFmt, AVRational ASar, AVRational ATimeBase,
                 const std::string& AText, const AVPixelFormat* ASinkFormats, const std::string& AUpright,
                 int AScaleW, int AScaleH, int64_t ASwsFlags)
{
    // The graph is stored in the segment at once, so the early returns below need no clean-up: the
    // chain's destructor frees whatever was built.
    ASeg.Graph = ff::avfilter_graph_alloc();
    if (!ASeg.Graph)
        return AVERROR(ENOMEM);
    // An aspect with a zero or negative term is passed on as 0/1, FFmpeg's form for "unknown".
    if (ASar.num <= 0 || ASar.den <= 0)
        ASar = AVRational{0, 1};
    char args[256];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", AW, AH,
                  int(AFmt), ATimeBase.num, ATimeBase.den, ASar.num, ASar.den);
    int r = ff::avfilter_graph_create_filter(&ASeg.Source, ff::avfilter_get_by_name("buffer"), "src", args, nullptr,
                                             ASeg.Graph);
    if (r < 0)
        return r;
    // The sink is allocated and initialised in two steps because its format list has to be set in
    // between.
    ASeg.Sink = ff::avfilter_graph_alloc_filter(ASeg.Graph, ff::avfilter_get_by_name("buffersink"), "out");
    if (!ASeg.Sink)
        return AVERROR(ENOMEM);
    if (ASinkFormats) {
        int n = 0;
        while (ASinkFormats[n] != AV_PIX_FMT_NONE)
            ++n;
        // The size is in bytes and leaves out the AV_PIX_FMT_NONE at the end; the list must have
        // that end mark, or the count above runs past it.
        r = ff::av_opt_set_bin(ASeg.Sink, "pix_fmts", reinterpret_cast<const uint8_t*>(ASinkFormats),
                               int(n * sizeof(AVPixelFormat)), AV_OPT_SEARCH_CHILDREN);
        if (r < 0)
            return r;
    }
    r = ff::avfilter_init_str(ASeg.Sink, nullptr);
    if (r < 0)
        return r;

    AVFilterContext* last = ASeg.Source;
    // "name=args,name=args": the turn's own filters, no user text
    for (const std::string& item : SplitTopLevel(AUpright, ',')) {
        const TChainItem it = ParseItem(item);
        // An empty AUpright still yields one item, with an empty name, which is skipped here. From
        // here on, last is the filter whose output is still open.
        if (!it.Name.empty() && (r = AppendFilter(ASeg.Graph, last, it.Name.c_str(), it.Args.c_str())) < 0)
            return r;
    }
    if (AScaleW > 0 && AScaleH > 0) {
        char sargs[256];
        std::snprintf(sargs, sizeof sargs, "%d:%d:flags=0x%X", AScaleW, AScaleH, unsigned(ASwsFlags));
        if ((r = AppendFilter(ASeg.Graph, last, "scale", sargs)) < 0)
            return r;
    }
    char swsargs[64];
    std::snprintf(swsargs, sizeof swsargs, "flags=0x%X", unsigned(ASwsFlags));
    // The graph frees this string itself, hence av_strdup. It is set before the graph is
    // configured, when libavfilter inserts its own scalers.
    ASeg.Graph->scale_sws_opts = ff::av_strdup(swsargs);

    if (!AText.empty()) {
        AVFilterInOut* outputs = ff::avfilter_inout_alloc();
        AVFilterInOut* inputs = ff::avfilter_inout_alloc();
        if (!outputs || !inputs) {
            ff::avfilter_inout_free(&outputs);
            ff::avfilter_inout_free(&inputs);
            return AVERROR(ENOMEM);
        }
        // The names are seen from the text: what it reads as "in" is the open output of the
        // filters built so far, and its "out" is the open input of the sink.
        outputs->name = ff::av_strdup("in");
        outputs->filter_ctx = last;
        outputs->pad_idx = 0;
        outputs->next = nullptr;
        inputs->name = ff::av_strdup("out");
        inputs->filter_ctx = ASeg.Sink;
        inputs->pad_idx = 0;
        inputs->next = nullptr;
        r = ff::avfilter_graph_parse_ptr(ASeg.Graph, AText.c_str(), &inputs, &outputs, nullptr);
        // The parser leaves in both pointers what is still unconnected, so they are freed after
        // success and failure alike.
        ff::avfilter_inout_free(&outputs);
        ff::avfilter_inout_free(&inputs);
        if (r < 0)
            return r;
    } else {
        // Nothing to parse, as with two engine filters side by side: the source side goes straight
        // to the sink.
        r = ff::avfilter_link(last, 0, ASeg.Sink, 0);
        if (r < 0)
            return r;
    }
    // Configuring settles the formats and sizes of the links; Build reads the sink's values only
    // after this.
    return ff::avfilter_graph_config(ASeg.Graph, nullptr);
}

}  // namespace

int TVideoFilterChain::Build(const TVideoChainParams& P)
{
    std::vector<TFilterTextPart> parts;
    if (!SplitVideoFilterText(P.Text, parts, LastError))
        return AVERROR(EINVAL);
    // This also clears a message from before, so when libavfilter fails later LastError is empty
    // and only the error code tells why.
    LastError = NamedFileRefusal(P.Text);
    if (!LastError.empty())
        return AVERROR(EINVAL);

    // Every engine stage must exist before a graph is built.
    std::vector<std::unique_ptr<TEngineFrameStage>> stages;
    // Only the last part lacks a stage, so stages[i] belongs to parts[i] for all the others.
    for (const TFilterTextPart& p : parts) {
        if (p.StageName.empty())
            continue;
        // The cast holds only if everything registered as ekFilter is a TEngineFilterRecord.
        const auto* rec = static_cast<const TEngineFilterRecord*>(FindEngineComponent(ekFilter, p.StageName));
        if (!rec || !rec->Create) {
            LastError = "Filter \"" + p.StageName + "\" is not available";
            return AVERROR_FILTER_NOT_FOUND;
        }
        std::string err;
        stages.push_back(rec->Create(p.StageArgs, err));
        if (!stages.back()) {
            LastError = err.empty() ? "Invalid arguments of filter \"" + p.StageName + "\"" : err;
            return AVERROR(EINVAL);
        }
    }

    int w = P.Width, h = P.Height;
    AVPixelFormat fmt = P.Format;
    AVRational sar = P.SampleAspect, tb = P.TimeBase;
    // Expects a chain not built before. After an error below, later segments keep their null
    // pointers, which the destructor skips.
    Segments.resize(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        TVideoFilterSegment& seg = Segments[i];
        const bool lastPart = i + 1 == parts.size();
        const AVPixelFormat* sinkFormats = lastPart ? P.SinkFormats : stages[i]->AcceptedFormats();
        int r = BuildSegment(seg, w, h, fmt, sar, tb, parts[i].Graph, sinkFormats, i == 0 ? P.Upright : std::string(),
                             i == 0 ? P.ScaleWidth : 0,
                             i == 0 ? P.ScaleHeight : 0, P.ScalerFlags);
        if (r < 0)
            return r;
        if (lastPart)
            break;
        // The next source must be declared exactly as the frames will arrive: first the sink's
        // values, then Configure's changes to size, format and aspect. The time base is not handed
        // to Configure, so it passes a stage unchanged.
        w = ff::av_buffersink_get_w(seg.Sink);
        h = ff::av_buffersink_get_h(seg.Sink);
        fmt = AVPixelFormat(ff::av_buffersink_get_format(seg.Sink));
        sar = ff::av_buffersink_get_sample_aspect_ratio(seg.Sink);
        tb = ff::av_buffersink_get_time_base(seg.Sink);
        seg.Stage = std::move(stages[i]);
        r = seg.Stage->Configure(w, h, fmt, sar);
        if (r < 0)
            return r;
        if (!(seg.Work = ff::av_frame_alloc()))
            return AVERROR(ENOMEM);
    }
    return 0;
}

int TVideoFilterChain::Push(AVFrame* AFrame, int AFlags)
{
    if (Segments.empty())
        return AVERROR(EINVAL);
    // A null frame marks the end of the input and is sent without the caller's flags.
    return ff::av_buffersrc_add_frame_flags(Segments.front().Source, AFrame, AFrame ? AFlags : 0);
}

int TVideoFilterChain::Pull(AVFrame* AFrame)
{
    if (Segments.empty())
        return AVERROR(EINVAL);
    return PullSegment(Segments.size() - 1, AFrame);
}

// A segment's sink asks its source for more by pulling the segment before
// it, through that segment's stage.
int TVideoFilterChain::PullSegment(size_t AIndex, AVFrame* AFrame)
{
    TVideoFilterSegment& seg = Segments[AIndex];
    for (;;) {
        int r = ff::av_buffersink_get_frame(seg.Sink, AFrame);
        // In the first segment EAGAIN goes back to the caller, as only Push can supply more. In a
        // later one it means the segment before has to be pulled.
        if (r != AVERROR(EAGAIN) || AIndex == 0)
            return r;
        // The source was closed and the sink has nothing left, so the end is reported instead of
        // pulling the previous segment again.
        if (seg.SourceClosed)
            return AVERROR_EOF;
        TVideoFilterSegment& prev = Segments[AIndex - 1];
        r = PullSegment(AIndex - 1, prev.Work);
        if (r == AVERROR_EOF) {
            // The end is passed on once. The loop then asks the sink again, because filters may
            // still hold delayed frames to give out.
            seg.SourceClosed = true;
            r = ff::av_buffersrc_add_frame_flags(seg.Source, nullptr, 0);
            if (r < 0)
                return r;
            continue;
        }
        if (r < 0)
            return r;
        r = prev.Stage->Process(prev.Work);
        if (r >= 0)
            r = ff::av_buffersrc_add_frame_flags(seg.Source, prev.Work, 0);
        // Work is reused for the next pull and must be empty by then, also when the stage or the
        // source refused the frame.
        ff::av_frame_unref(prev.Work);
        if (r < 0)
            return r;
    }
}

// This and the getters below read the last segment's sink, so they need a Build that succeeded;
// Sink() is null while there are no segments.
int TVideoFilterChain::Width() const
{
    return ff::av_buffersink_get_w(Sink());
}

int TVideoFilterChain::Height() const
{
    return ff::av_buffersink_get_h(Sink());
}

AVPixelFormat TVideoFilterChain::Format() const
{
    return AVPixelFormat(ff::av_buffersink_get_format(Sink()));
}

AVRational TVideoFilterChain::SampleAspect() const
{
    return ff::av_buffersink_get_sample_aspect_ratio(Sink());
}

// Filters in the text may change the time base, so timestamps of pulled frames count in this one,
// not in the one given to Build.
AVRational TVideoFilterChain::TimeBase() const
{
    return ff::av_buffersink_get_time_base(Sink());
}
