/*
 * Implements the common behaviour of pictures, the icon class, alpha-blended drawing and the
 * holder that owns one picture of whatever class. Data comes in through streams: an icon keeps the
 * raw file bytes and its parsed directory, and decodes one entry at a time into FImage. Drawing
 * goes through a TBlendSource, a premultiplied copy built on the first Draw and dropped by
 * Changed, so code that alters the pixels must call Changed afterwards. Changed also fires
 * OnChange, which TPicture hooks on the graphic it owns and passes on as its own OnChange.
 */
#include "platform/gui/Pictures.h"
#include "platform/gdi/TopDownDIB.h"

#include "platform/gui/Bitmap.h"
#include "platform/gui/JpegImage.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>

// ---- TGraphic -------------------------------------------------------------

void TGraphic::LoadFromFile(const std::string& fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const std::string& fileName)
{
    // Written to memory first, so that a picture that cannot be encoded never
    // truncates an existing file.
    TMemoryStream memory;
    SaveToStream(&memory);
    TFileStream stream(fileName, fmCreate);
    stream.WriteBuffer(memory.Memory(), memory.Size());
}

// Setting the present value again does nothing, so OnChange fires for real changes only.
void TGraphic::SetTransparent(bool value)
{
    if (value == FTransparent) return;
    FTransparent = value;
    Changed(this);
}

// Setting true takes the full Changed path and so fires OnChange; clearing the flag is silent.
void TGraphic::SetModified(bool value)
{
    if (value) Changed(this);
    else FModified = false;
}

void TGraphic::Changed(TObject*)
{
    FModified = true;
    if (OnChange) OnChange(this);
}

// Loops because one stream read may deliver fewer bytes than asked for. A result below count means
// that the stream ended or a read returned zero or less.
size_t TStreamImageReader::Read(void* buffer, size_t count)
{
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const auto n = FStream->Read(p + done, static_cast<std::int64_t>(count - done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// ---- TIcon ----------------------------------------------------------------

void TIcon::LoadFromStream(TStream* stream)
{
    // The directory tells how far the file reaches: read it, then the rest.
    std::vector<uint8_t> data(6);
    TStreamImageReader reader(stream);
    ReadExact(reader, data.data(), 6, "Icon");
    const size_t count = GetLE16(data.data() + 4);
    // Six header bytes, then 16 per entry. With one entry the directory ends at 22; if that entry
    // has offset 22 and length 1000, the loop below raises end to 1022.
    data.resize(6 + count * 16);
    ReadExact(reader, data.data() + 6, count * 16, "Icon");
    size_t end = data.size();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = data.data() + 6 + i * 16;
        end = std::max<size_t>(end, size_t(GetLE32(e + 12)) + GetLE32(e + 8));
    }
    // Checked before the resize, so that damaged offsets cannot demand a huge buffer; the limit is
    // 64 MiB.
    if (end > (size_t(64) << 20)) throw EInvalidGraphic("Invalid icon: entries lie too far apart");
    const size_t head = data.size();
    data.resize(end);
    ReadExact(reader, data.data() + head, end - head, "Icon");
    // Parsing and decoding work on locals, and the members are replaced only once both have
    // succeeded. An exception up to here leaves the old icon whole.
    TIconDirectory dir = ReadIconDirectory(data);
    const size_t entry = BestIconEntry(dir, 32, 32);
    TDibImage image = DecodeIconEntry(data, dir.Entries[entry]);
    FData = std::move(data);
    FDirectory = std::move(dir);
    FEntry = entry;
    FImage = std::move(image);
    Changed(this);
}

void TIcon::SaveToStream(TStream* stream)
{
    if (!FData.empty()) stream->WriteBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

// Never scales: it picks the best entry for the size, so Width and Height afterwards are those of
// that entry and may differ from the request. Decoding comes before FEntry is set, so a failed
// decode keeps index and image in step.
void TIcon::SetSize(int width, int height)
{
    if (FData.empty()) return;
    const size_t entry = BestIconEntry(FDirectory, width, height);
    if (entry == FEntry) return;
    FImage = DecodeIconEntry(FData, FDirectory.Entries[entry]);
    FEntry = entry;
    Changed(this);
}

TPoint TIcon::HotSpot() const
{
    // Without a directory FEntry is still 0, which would index an empty vector.
    if (FDirectory.Entries.empty()) return {};
    return FDirectory.Entries[FEntry].HotSpot;
}

void TBlendSource::Reset()
{
    if (FDC) {
        // GDI will not properly delete a bitmap that is still selected into a context, so the old
        // object goes back in first, then the context is deleted and the bitmap last.
        SelectObject(FDC, FOld);
        DeleteDC(FDC);
    }
    if (FBitmap) DeleteObject(FBitmap);
    FDC = nullptr;
    FBitmap = nullptr;
    FOld = nullptr;
    FWidth = FHeight = 0;
}

// Any earlier copy is dropped first. An empty image leaves the source invalid, and Draw then does
// nothing.
void TBlendSource::Build(const TDibImage& image)
{
    Reset();
    if (image.Empty()) return;
    void* bits = nullptr;
    HBITMAP bmp = CreateTopDownDIB(image.Width, image.Height, &bits);
    if (!bmp) throw EOutOfResources("Out of system resources");
    const bool alpha = image.BitCount == 32 && image.HasAlpha;
    auto* out = static_cast<uint8_t*>(bits);
    for (int32_t y = 0; y < image.Height; ++y) {
        uint8_t* d = out + static_cast<size_t>(y) * image.Width * 4;
        if (alpha) {
            const uint8_t* s = image.Row(y);
            for (int32_t x = 0; x < image.Width; ++x, s += 4, d += 4) {
                const unsigned a = s[3];
                // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by alpha. Adding
                // 127 rounds the division: colour 200 at alpha 128 gives (25600 + 127) / 255 =
                // 100.
                for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + 127) / 255);
                d[3] = static_cast<uint8_t>(a);
            }
        } else {
            for (int32_t x = 0; x < image.Width; ++x, d += 4) {
                // Pictures without alpha get a fourth byte of 255; a zero there would make
                // AlphaBlend treat the pixel as transparent.
                const uint32_t v = image.PixelBGRA(x, y) | 0xFF000000u;
                std::memcpy(d, &v, 4);
            }
        }
    }
    FBitmap = bmp;
    FDC = CreateCompatibleDC(nullptr);
    FOld = SelectObject(FDC, FBitmap);
    FWidth = image.Width;
    FHeight = image.Height;
}

void TBlendSource::Draw(TCanvas* canvas, const TRect& r)
{
    if (!FDC || !canvas) return;
    // The constant alpha of 255 adds no fading of its own, so only the per-pixel alpha counts.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::AlphaBlend(canvas->Handle(), r.left, r.top, r.Width(), r.Height(), FDC, 0, 0, FWidth, FHeight, blend);
}

// Prepares and frees the blend copy on each call; for repeated drawing, keep a TBlendSource
// instead.
void DrawImageBlended(TCanvas* canvas, const TRect& r, const TDibImage& image)
{
    TBlendSource source;
    source.Build(image);
    source.Draw(canvas, r);
}

void TIcon::Draw(TCanvas* canvas, const TRect& r)
{
    if (!FBlend.Valid()) FBlend.Build(FImage);
    FBlend.Draw(canvas, r);
}

// The blend copy goes before the base class fires OnChange, since a handler may draw the icon at
// once and must not get the old pixels.
void TIcon::Changed(TObject* sender)
{
    FBlend.Reset();
    TGraphic::Changed(sender);
}

// Takes over the file bytes along with the decoded entry, so the copy can be saved and can switch
// sizes by itself. The blend copy is not taken over; Changed drops the old one and the next Draw
// builds another.
void TIcon::Assign(TPersistent* Source)
{
    if (auto* i = dynamic_cast<TIcon*>(Source)) {
        if (i == this) return;
        FData = i->FData;
        FDirectory = i->FDirectory;
        FEntry = i->FEntry;
        FImage = i->FImage;
        Changed(this);
        return;
    }
    if (!Source) {
        FData.clear();
        FDirectory = {};
        FEntry = 0;
        FImage = {};
        Changed(this);
        return;
    }
    TGraphic::Assign(Source);
}

void TIcon::AssignTo(TPersistent* Dest)
{
    if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
        // The icon over white, as it would show on an empty bitmap.
        TDibImage flat = FImage;
        for (int32_t y = 0; y < flat.Height; ++y) {
            uint8_t* p = flat.Row(y);
            for (int32_t x = 0; x < flat.Width; ++x, p += 4) {
                const unsigned a = p[3];
                // Mixes each channel with white by alpha: black at alpha 128 becomes (0 + 255 *
                // 127 + 127) / 255 = 127, and alpha 0 gives pure white.
                for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 255 * (255 - a) + 127) / 255);
            }
        }
        b->FromImage(ToBGR24(flat));
        return;
    }
    if (auto* p = dynamic_cast<TPicture*>(Dest)) {
        p->SetGraphic(this);
        return;
    }
    TGraphic::AssignTo(Dest);
}

// ---- TPicture -------------------------------------------------------------

TPicture::~TPicture() { delete FGraphic; }

void TPicture::GraphicChanged(TObject*)
{
    if (OnChange) OnChange(this);
}

// Takes ownership of graphic and deletes the previous one, so pointers obtained earlier from
// Graphic, Bitmap or Icon become invalid. OnChange fires once here, also when the picture is
// cleared.
void TPicture::SetOwned(TGraphic* graphic)
{
    delete FGraphic;
    FGraphic = graphic;
    if (FGraphic) FGraphic->OnChange = MakeEvent(this, &TPicture::GraphicChanged);
    GraphicChanged(this);
}

// Goes by the extension alone, ignoring case, and never looks at the content. The caller owns the
// result.
TGraphic* NewGraphicForFile(const std::string& fileName)
{
    const std::string ext = LowerCase(ExtractFileExt(fileName));
    if (ext == ".bmp") return new TBitmap;
    if (ext == ".png") return new TPngImage;
    if (ext == ".jpg" || ext == ".jpeg") return new TJPEGImage;
    if (ext == ".ico" || ext == ".cur") return new TIcon;
    return nullptr;
}

// Creates an empty object of the same kind for SetGraphic to fill. A new graphic class must be
// added here too, or SetGraphic raises EInvalidGraphic for it.
static TGraphic* NewGraphicLike(TGraphic* g)
{
    if (dynamic_cast<TBitmap*>(g)) return new TBitmap;
    if (dynamic_cast<TPngImage*>(g)) return new TPngImage;
    if (dynamic_cast<TJPEGImage*>(g)) return new TJPEGImage;
    if (dynamic_cast<TIcon*>(g)) return new TIcon;
    throw EInvalidGraphic("Unsupported picture class " + g->ClassName());
}

void TPicture::SetGraphic(TGraphic* value)
{
    if (value == FGraphic) return;
    if (!value) {
        SetOwned(nullptr);
        return;
    }
    // The copy is completed before SetOwned deletes the old graphic, so a failure keeps the
    // present picture. The event is not hooked yet either, so filling the copy does not fire the
    // picture's OnChange.
    std::unique_ptr<TGraphic> copy(NewGraphicLike(value));
    copy->Assign(value);
    SetOwned(copy.release());
}

// The bitmap stays owned by the picture. When the graphic is of another class or missing, this
// getter replaces it and fires OnChange.
TBitmap* TPicture::Bitmap()
{
    if (auto* b = dynamic_cast<TBitmap*>(FGraphic)) return b;
    SetOwned(new TBitmap);
    return static_cast<TBitmap*>(FGraphic);
}

TIcon* TPicture::Icon()
{
    if (auto* i = dynamic_cast<TIcon*>(FGraphic)) return i;
    SetOwned(new TIcon);
    return static_cast<TIcon*>(FGraphic);
}

void TPicture::LoadFromFile(const std::string& fileName)
{
    // The file is loaded into a separate object, which is installed only when complete; an unknown
    // extension or a damaged file leaves the present picture in place.
    std::unique_ptr<TGraphic> graphic(NewGraphicForFile(fileName));
    if (!graphic) throw EInvalidGraphic("Unknown picture file extension (" + ExtractFileExt(fileName) + ")");
    graphic->LoadFromFile(fileName);
    SetOwned(graphic.release());
}

// Writes in the format of the graphic held, whatever the extension of fileName; with no graphic no
// file is created.
void TPicture::SaveToFile(const std::string& fileName)
{
    if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::Assign(TPersistent* Source)
{
    if (!Source) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* p = dynamic_cast<TPicture*>(Source)) {
        if (p != this) SetGraphic(p->Graphic());
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(g);
        return;
    }
    TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest)
{
    // An empty picture has nothing to give, so it falls through to the base class.
    if (auto* g = dynamic_cast<TGraphic*>(Dest); g && FGraphic) {
        g->Assign(FGraphic);
        return;
    }
    TPersistent::AssignTo(Dest);
}
