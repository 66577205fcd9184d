// The layered border: the strips' images for an outer size, the windows
// that show them, their alpha and activation, and the component's side
// (whether a form uses the border, and following the form).
//
// The picture's alpha comes from its grey mask; a mask index that names no
// picture leaves the picture opaque. A side band without rows is stretched
// (it cannot be tiled), and an outer height below the top band gives an
// empty bottom strip and hidden side windows.
#include "skin/forms/FormLayerBorder.h"

#include "platform/gdi/Regions.h"
#include "platform/user/User.h"
#include "skin/core/EffectBmp.h"
#include "skin/core/LayerManager.h"
#include "skin/core/SkinData.h"
#include "skin/core/SkinGlow.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinPlatform.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/FrameValueObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Index comes straight from skin data, so -1, an index past the list, a missing entry and an empty
// bitmap all end as null. Callers test just the pointer. The bitmap stays owned by the skin.
TBitmap* SkinPicture(TspSkinData* SD, int Index)
{
    if (!SD || Index < 0 || Index >= static_cast<int>(SD->FActivePictures.size()))
        return nullptr;
    TBitmap* b = SD->FActivePictures[static_cast<std::size_t>(Index)].get();
    return (b && !b->Empty()) ? b : nullptr;
}

// A 32-bit copy of picture Index with the grey level of picture MaskIndex as
// its alpha; opaque when the mask is missing or of another size. Null
// without the picture.
std::unique_ptr<TspBitmap> AlphaPicture(TspSkinData* SD, int Index, int MaskIndex)
{
    TBitmap* pic = SkinPicture(SD, Index);
    if (!pic)
        return nullptr;
    auto b = std::make_unique<TspBitmap>();
    b->Assign(pic);
    if (b->Empty())
        return nullptr;
    b->SetAlpha(255);
    if (TBitmap* maskPic = SkinPicture(SD, MaskIndex)) {
        TspBitmap mask;
        mask.Assign(maskPic);
        if (mask.Width() == b->Width() && mask.Height() == b->Height())
            AlphaFromGray(b.get(), &mask);
    }
    b->CheckingAlphaBlend();
    return b;
}

// Copies all four channels of Src rectangle S into Dst rectangle D, nearest
// pixel when the sizes differ. Both rectangles are cut to their bitmaps.
void CopyStretch(const TspBitmap& Src, TRect S, TspBitmap& Dst, TRect D)
{
    if (S.Width() <= 0 || S.Height() <= 0 || D.Width() <= 0 || D.Height() <= 0)
        return;
    for (int y = std::max<int>(0, D.top); y < std::min<int>(Dst.Height(), D.bottom); ++y) {
        // The source row is worked out from the uncut D, so cutting D to the bitmap does not shift
        // the picture. With 10 source rows and 30 target rows, target row 29 reads 29 * 10 / 30 =
        // row 9. The 64-bit product keeps large sizes from overflowing.
        const int sy = S.top + static_cast<int>(static_cast<std::int64_t>(y - D.top) * S.Height() / D.Height());
        if (sy < 0 || sy >= Src.Height())
            continue;
        const TspColor* s = Src.GetScanLinePtr(sy);
        TspColor* d = Dst.GetScanLinePtr(y);
        for (int x = std::max<int>(0, D.left); x < std::min<int>(Dst.Width(), D.right); ++x) {
            const int sx = S.left + static_cast<int>(static_cast<std::int64_t>(x - D.left) * S.Width() / D.Width());
            if (sx >= 0 && sx < Src.Width())
                d[x] = s[sx];
        }
    }
}

// A fresh image of W x H (fully transparent); an empty one for a size 0.
std::unique_ptr<TspBitmap> NewImage(int W, int H)
{
    auto b = std::make_unique<TspBitmap>();
    if (W > 0 && H > 0) {
        b->SetSize(W, H);
        b->Clear(0);
    }
    return b;
}

// Both helpers turn a missing image into size 0, so placing and drawing need no separate null
// test. A frame that does not stretch has no bottom, left or right image at all.
int ImageW(const std::unique_ptr<TspBitmap>& B) { return B ? B->Width() : 0; }
int ImageH(const std::unique_ptr<TspBitmap>& B) { return B ? B->Height() : 0; }

}  // namespace

// An owner that is not a form skinner leaves FSK null. The border then works without caption
// objects, which is why FSK is tested throughout.
TspFormLayerBorder::TspFormLayerBorder(TComponent* AOwner)
    : TComponent(AOwner), FSK(dynamic_cast<TspFormSkinner*>(AOwner))
{
    // The timer starts switched off. Its tick looks for a pointer that has gone from the top
    // strip, and Hide stops it together with the windows.
    MouseTimer = new TTimer(this);
    MouseTimer->SetEnabled(false);
    MouseTimer->SetInterval(500);
    MouseTimer->SetOnTimer(MakeEvent(this, &TspFormLayerBorder::BorderMouseTimerTick));
}

TspFormLayerBorder::~TspFormLayerBorder()
{
    // The windows go first, since FreeWindows also clears their pointers back to this object. The
    // regions are plain GDI handles and have to be deleted by hand.
    FreeWindows();
    DeleteWindowRegions();
    for (HRGN* r : {&DataRgn1, &DataRgn2, &DataRgn3, &DataRgn4})
        if (*r) {
            DeleteObject(*r);
            *r = nullptr;
        }
    delete MouseTimer;
    MouseTimer = nullptr;
}

bool TspFormLayerBorder::FullBorder() const { return FData && FData->FullBorder; }

// Chooses the frame and prepares all that does not depend on the outer size: the source pictures,
// the corner blur regions, the edge sizes and the hit-test distances. FData ends null when there
// is to be no border, and the showing methods test for that. It points into the skin's own
// LayerFrame, so this must run again when the skin or its frame is replaced.
void TspFormLayerBorder::InitFrame(TspSkinData* ASkinData, TCustomForm* AForm)
{
    FForm = AForm;
    FSD = ASkinData;
    FData = (ASkinData && !ASkinData->Empty) ? ASkinData->LayerFrame.get() : nullptr;
    if (FData && FData->PictureIndex == -1)
        FData = nullptr;
    FSourceBitmap.reset();
    FSourceInActiveBitMap.reset();
    FIsAeroEnabled = IsWindowsVistaOrLater() && DwmCompositionActive();
    // Done before the test for FData, because it also deletes the regions of the previous frame,
    // and those must go even when the new skin has no layered frame.
    CreateBlurMaskRegions();
    if (!FData)
        return;
    FCurrentAlphaBlendValue = std::clamp(FData->AlphaBlendValue, 0, 255);
    FCurrentInActiveAlphaBlendValue = std::clamp(FData->InActiveAlphaBlendValue, 0, 255);
    FSourceBitmap = AlphaPicture(FSD, FData->PictureIndex, FData->MaskPictureIndex);
    if (!FSourceBitmap) {
        // The frame names no picture of the skin: no border at all.
        FData = nullptr;
        return;
    }
    // Optional: without it CreateBorderImages uses the active picture for the inactive state too,
    // and the two states may then differ just in alpha.
    if (FData->InActivePictureIndex != -1)
        FSourceInActiveBitMap = AlphaPicture(FSD, FData->InActivePictureIndex, FData->InActiveMaskPictureIndex);
    const TspDataSkinLayerFrame& d = *FData;
    if (spforms::Empty(d.BorderRect)) {
        LeftSize = TopSize = RightSize = BottomSize = 0;
    } else {
        // The widths the border adds around the client rectangle, measured in the picture.
        // SaveOldFormBounds and ApplyOldFormBounds use them to convert between the form's bounds
        // and the outer bounds.
        LeftSize = d.ClRect.left - d.BorderRect.left;
        TopSize = d.ClRect.top - d.BorderRect.top;
        RightSize = d.BorderRect.right - d.ClRect.right;
        BottomSize = d.BorderRect.bottom - d.ClRect.bottom;
        // Hit-test points are kept as distances from the nearest outer edges, so they hold at any
        // window size. With BorderRect from 0 to 100 and a right top point at x = 80, HitTopRightX
        // is 20 and still marks the last 20 pixels of a 500 pixel wide border.
        HitTopLeftX = d.HitTestLTPoint.x - d.BorderRect.left;
        HitTopLeftY = d.HitTestLTPoint.y - d.BorderRect.top;
        HitTopRightX = d.BorderRect.right - d.HitTestRTPoint.x;
        HitTopRightY = d.HitTestRTPoint.y - d.BorderRect.top;
        HitBottomLeftX = d.HitTestLBPoint.x - d.BorderRect.left;
        HitBottomLeftY = d.BorderRect.bottom - d.HitTestLBPoint.y;
        HitBottomRightX = d.BorderRect.right - d.HitTestRBPoint.x;
        HitBottomRightY = d.BorderRect.bottom - d.HitTestRBPoint.y;
    }
    if (d.FullBorder && FSK) {
        FSK->IsAlphaIcon = FSK->IconHasAlpha();
        // The objects go into the top strip with their alpha looks.
        for (auto& o : FSK->ObjectList)
            o->InitAlphaImages();
    }
    // These are indexes into FSK->ObjectList, with -1 for none. They are dropped here because an
    // index kept from an earlier frame could name another object.
    ActiveObject = OldActiveObject = MouseCaptureObject = -1;
}

// Turns the form's window rectangle into the rectangle of the whole border. The form lies over
// ClRect, and what the picture has around ClRect is added outside. With a picture 100 wide, ClRect
// from 8 to 92 and no offsets, a form at x = 50 and 300 wide gives x = 42 and width 300 + 100 - 84
// = 316. Without a frame the result is empty.
TRect TspFormLayerBorder::OuterRect(int ALeft, int ATop, int AWidth, int AHeight) const
{
    if (!FData || !FSourceBitmap)
        return TRect();
    const TspDataSkinLayerFrame& d = *FData;
    // A rolled up or specially minimized form takes its height from the frame's RollUpFormHeight,
    // and neither AHeight nor HeightOffset counts then.
    const int h = (FSK && FSK->LayeredFullBorderSuppressed()) ? d.RollUpFormHeight : AHeight + d.HeightOffset;
    const int x = ALeft + d.LeftOffset - d.ClRect.left;
    const int y = ATop + d.TopOffset - d.ClRect.top;
    const int w = AWidth + d.WidthOffset + FSourceBitmap->Width() - d.ClRect.Width();
    const int hh = h + FSourceBitmap->Height() - d.ClRect.Height();
    return TRect(x, y, x + std::max(0, w), y + std::max(0, hh));
}

TRect TspFormLayerBorder::FormOuterRect() const
{
    if (!FForm)
        return TRect();
    RECT r{};
    // Before the form has a window its stored position and size stand in for the screen rectangle.
    if (FForm->HandleAllocated())
        GetWindowRect(FForm->Handle(), &r);
    else
        r = RECT{FForm->Left(), FForm->Top(), FForm->Left() + FForm->Width(), FForm->Top() + FForm->Height()};
    return OuterRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

Byte TspFormLayerBorder::CurrentAlpha() const
{
    return static_cast<Byte>(std::clamp(FActive ? FCurrentAlphaBlendValue : FCurrentInActiveAlphaBlendValue, 0, 255));
}

// Cuts the source picture into up to four strips for an outer size of AW x AH. The corners keep
// their size, the top and bottom middles are stretched, and the sides are tiled or stretched.
// FActive has to be set before the call, as it selects the picture. The order inside matters:
// caption objects need the finished top strip, and the blur regions need the heights of the side
// strips.
void TspFormLayerBorder::CreateBorderImages(int AW, int AH)
{
    LeftImage.reset();
    TopImage.reset();
    RightImage.reset();
    BottomImage.reset();
    TspBitmap* src = (!FActive && FSourceInActiveBitMap) ? FSourceInActiveBitMap.get() : FSourceBitmap.get();
    if (!FData || !src)
        return;
    const TspDataSkinLayerFrame& d = *FData;
    const TspBitmap& S = *src;
    const int SW = S.Width(), SH = S.Height();
    AW = std::max(0, AW);
    AH = std::max(0, AH);
    // An RBPoint of (0, 0) marks a frame that does not stretch. The whole picture becomes the top
    // image and the other three stay null, which matches the single window made by CreateWindows.
    if (d.RBPoint.x == 0 && d.RBPoint.y == 0) {
        TopImage = std::make_unique<TspBitmap>();
        TopImage->Assign(src);
        TopImage->CheckRGBA();
        return;
    }
    // Corner columns are kept inside the picture whatever the data says.
    auto col = [SW](int v) { return std::clamp(v, 0, SW); };
    auto row = [SH](int v) { return std::clamp(v, 0, SH); };
    // The right corner column is not allowed to start left of the left one, so the middle part
    // never has a negative width in the source.
    const int ltx = col(d.LTPoint.x), rtx = col(std::max(d.RTPoint.x, d.LTPoint.x));
    const int TH = row(std::max(d.LTPoint.y, d.RTPoint.y));
    const int rc = SW - rtx;
    TopImage = NewImage(AW, TH);
    if (!TopImage->Empty()) {
        CopyStretch(S, TRect(0, 0, ltx, TH), *TopImage, TRect(0, 0, ltx, TH));
        // Right-hand parts are anchored to the new right edge. With a picture 100 wide and rtx =
        // 70, rc is 30, and in a strip 316 wide they land at 286 to 316. If AW is less than ltx +
        // rc, the corners overlap, the right one wins, and CopyStretch skips the middle.
        CopyStretch(S, TRect(rtx, 0, SW, TH), *TopImage, TRect(AW - rc, 0, AW, TH));
        CopyStretch(S, TRect(ltx, 0, rtx, TH), *TopImage, TRect(ltx, 0, AW - rc, TH));
        TopImage->CheckingAlphaBlend();
    }
    if (d.FullBorder && FSK && !TopImage->Empty()) {
        // The rectangles are derived from TopImage's width, so they are computed after it exists
        // and before the objects draw themselves into it.
        CalcCaptionObjectRects();
        for (auto& o : FSK->ObjectList)
            if (o->Visible)
                o->DrawAlpha(TopImage.get());
    }
    const int bandTop = row(std::min(d.LBPoint.y, d.RBPoint.y));
    const int B0 = SH - bandTop;
    // Never below 0 rows, however short the outer height.
    const int BH = (AH < TH + B0) ? std::max(0, AH - TH) : B0;
    const int lbx = col(d.LBPoint.x), rbx = col(std::max(d.RBPoint.x, d.LBPoint.x));
    const int rb = SW - rbx;
    BottomImage = NewImage(AW, BH);
    if (!BottomImage->Empty()) {
        // A shortened bottom strip takes the lowest BH rows of the picture, so the outer edge is
        // kept and the rows nearest the client area are lost.
        const int sy = SH - BH;
        CopyStretch(S, TRect(0, sy, lbx, SH), *BottomImage, TRect(0, 0, lbx, BH));
        CopyStretch(S, TRect(rbx, sy, SW, SH), *BottomImage, TRect(AW - rb, 0, AW, BH));
        CopyStretch(S, TRect(lbx, sy, rbx, SH), *BottomImage, TRect(lbx, 0, AW - rb, BH));
        BottomImage->CheckingAlphaBlend();
    }
    // What the top and bottom strips leave over. It can be 0 or negative for a low border, and
    // both side images are then empty, which makes PlaceWindows hide their windows.
    const int MH = AH - TH - BH;
    const int lw = col(d.ClRect.left), rw = SW - col(std::max(d.ClRect.right, d.ClRect.left));
    LeftImage = NewImage(MH > 0 ? lw : 0, MH > 0 ? MH : 0);
    RightImage = NewImage(MH > 0 ? rw : 0, MH > 0 ? MH : 0);
    if (MH > 0) {
        const int bandBottom = std::max(TH, SH - BH);
        const int sh = bandBottom - TH;
        auto fill = [&](TspBitmap& img, int sx0, int sx1) {
            if (img.Empty())
                return;
            if (d.FullStretch || sh <= 0) {
                // A band without rows cannot be tiled: its nearest row is stretched.
                const int top = sh > 0 ? TH : std::clamp(TH - 1, 0, SH - 1);
                CopyStretch(S, TRect(sx0, top, sx1, top + std::max(1, sh)), img, TRect(0, 0, img.Width(), MH));
            } else {
                // Tiles the band downwards and cuts the last tile. With sh = 30 and MH = 100 the
                // tiles start at 0, 30, 60 and 90, and the last one copies 10 rows. The loop needs
                // sh > 0 to end, which the branch above ensures.
                for (int k = 0; k * sh < MH; ++k) {
                    const int rows = std::min(sh, MH - k * sh);
                    CopyStretch(S, TRect(sx0, TH, sx1, TH + rows), img, TRect(0, k * sh, img.Width(), k * sh + rows));
                }
            }
            img.CheckingAlphaBlend();
        };
        fill(*LeftImage, 0, lw);
        fill(*RightImage, SW - rw, SW);
    }
    // Comes after the side images are made, since CalcBlurRegions reads their heights and makes no
    // region for an empty one.
    if (BlurWanted())
        CalcBlurRegions();
    for (auto* img : {TopImage.get(), BottomImage.get(), LeftImage.get(), RightImage.get()})
        if (img && !img->Empty())
            img->CheckRGBA();
}

// Lays out the caption objects in the coordinates of the top strip: buttons from the right edge
// leftwards, then the caption in the space left over, then the system menu button. It writes the
// objects' ObjectRect, which TrackBorderObject later uses for hit testing, so drawing and mouse
// handling share one layout.
void TspFormLayerBorder::CalcCaptionObjectRects()
{
    if (!FData || !FData->FullBorder || !FSK || !TopImage || !FSourceBitmap)
        return;
    const TspDataSkinLayerFrame& d = *FData;
    // How much wider the strip is than the picture. Rectangles in the skin data are in picture
    // coordinates, so right-aligned ones are moved by this amount and left-aligned ones are used
    // as they are.
    const int dW = TopImage->Width() - FSourceBitmap->Width();
    TRect CR = d.CaptionRect;
    CR.right += dW;
    int x = 0, y = 0;
    if (spforms::Empty(d.ButtonsRect)) {
        x = CR.right;
        y = d.ButtonsTopOffset != 0 ? d.ButtonsTopOffset : CR.top;
    } else {
        x = d.ButtonsRect.right + dW;
        y = d.ButtonsRect.top;
    }
    const int offset = FSD ? FSD->ButtonsOffset : 0;
    auto find = [&](TStdCommand Cmd) -> TspActiveSkinObject* {
        for (auto& o : FSK->ObjectList) {
            auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get());
            auto* a = dynamic_cast<TspSkinAnimateObject*>(o.get());
            // An object that is hidden or has no picture part is passed over, so it takes no room
            // and the next button moves up into its place.
            if (!o->Visible || !o->SkinRectInAPicture)
                continue;
            if (b && b->Command == Cmd)
                return b;
            if (a && a->Command == Cmd)
                return a;
        }
        return nullptr;
    };
    auto size = [&](TspActiveSkinObject* o, TStdCommand Cmd, int& w, int& h) {
        w = o->SkinRect.Width();
        h = o->SkinRect.Height();
        if (Cmd == cmSysMenu && FSK->ShowIcon())
            TspFormSkinner::GetSmallIconSize(w, h);
    };
    // The list order is the order on screen from right to left. With x = 300, widths of 20 and an
    // offset of 2, the close button gets 280 to 300 and the next one found ends at 278.
    for (TStdCommand cmd : {cmClose, cmMaximize, cmMinimize, cmRollUp, cmMinimizeToTray}) {
        auto* b = dynamic_cast<TspSkinStdButtonObject*>(find(cmd));
        if (!b)
            continue;
        int w = 0, h = 0;
        size(b, cmd, w, h);
        b->ObjectRect = TRect(x - w, y, x, y + h);
        x = x - offset - w;
    }
    TspSkinCaptionObject* caption = nullptr;
    // The cast result is assigned on each pass, so after the loop caption is either the first
    // caption object or null if there is none.
    for (auto& o : FSK->ObjectList)
        if ((caption = dynamic_cast<TspSkinCaptionObject*>(o.get())))
            break;
    if (caption)
        caption->ObjectRect = TRect(CR.left, CR.top, x - offset, CR.bottom);
    TspActiveSkinObject* sys = find(cmSysMenu);
    if (!sys)
        return;
    int w = 0, h = 0;
    size(sys, cmSysMenu, w, h);
    const bool animate = dynamic_cast<TspSkinAnimateObject*>(sys) != nullptr;
    int top = 0;
    // With no rectangle for the system menu button it sits at the left end of the caption, and the
    // caption text is moved to its right. With a rectangle the caption keeps its left edge.
    if (spforms::Empty(d.SysMenuButtonRect)) {
        int sx = CR.left;
        if (!animate)
            sys->ObjectRect = TRect(sx, y, sx + w, y + h);
        sx = sx + offset + w;
        // An icon, or a skin that gives no top offset, is centred in the caption. A caption at top
        // 4 with height 24 and a button 16 high give 4 + 12 - 8 = 8.
        top = (FSK->ShowIcon() || d.SysButtonTopOffset == 0) ? CR.top + CR.Height() / 2 - h / 2 : d.SysButtonTopOffset;
        if (caption)
            caption->ObjectRect.left = sx;
    } else {
        if (!animate)
            sys->ObjectRect = TRect(d.SysMenuButtonRect.left, d.SysMenuButtonRect.top,
                                    d.SysMenuButtonRect.left + w, d.SysMenuButtonRect.top + h);
        top = d.SysMenuButtonRect.top + d.SysMenuButtonRect.Height() / 2 - h / 2;
    }
    // Replaces the vertical position given above in both cases. An animated object gets just these
    // two values here and keeps its left and right.
    sys->ObjectRect.top = top;
    sys->ObjectRect.bottom = top + h;
}

// Makes new windows on each call, so old ones are released first. FData must be set, which Show
// checks. The windows get their pictures from PushImages and their places from PlaceWindows
// afterwards.
void TspFormLayerBorder::CreateWindows()
{
    FreeWindows();
    const bool resizable = !(FData->RBPoint.x == 0 && FData->RBPoint.y == 0);
    auto make = [&](TspFormLayerBorderType T) {
        auto* w = new TspFormLayerWindow(this, FForm);
        w->BorderType = T;
        return w;
    };
    if (resizable) {
        LeftBorder = make(spflLeft);
        RightBorder = make(spflRight);
        TopBorder = make(spflTop);
        BottomBorder = make(spflBottom);
    } else {
        TopBorder = make(spflTop);
    }
}

void TspFormLayerBorder::FreeWindows()
{
    for (TspFormLayerWindow** slot : {&LeftBorder, &TopBorder, &RightBorder, &BottomBorder}) {
        // The slot is emptied and the window's links are cut before it is released, so neither
        // side can reach the other during its destruction or while a deferred one is waiting.
        TspFormLayerWindow* w = *slot;
        *slot = nullptr;
        if (!w)
            continue;
        w->FLayerBorder = nullptr;
        w->FForm = nullptr;
        if (w->FBusy > 0 && Application) {
            // One of its handlers still runs: hidden now, freed after it returns.
            if (w->HandleAllocated())
                ShowWindow(w->Handle(), SW_HIDE);
            Application->DeferFree(w);
        } else {
            delete w;
        }
    }
}

// Hands the current strip images to their windows with the alpha of the present activation state.
// It does not build or move anything, so it also serves for changes of alpha alone. Empty images
// are skipped, as their windows are hidden by PlaceWindows.
void TspFormLayerBorder::PushImages()
{
    const Byte a = CurrentAlpha();
    const bool blur = BlurWanted();
    // Where the window manager blurs, a strip that should not (the skin's
    // blur switched off, a translucent form) has its blur ended.
    const bool aero = FIsAeroEnabled;
    auto push = [a, blur, aero](TspFormLayerWindow* w, const std::unique_ptr<TspBitmap>& img, bool needRows,
                                HRGN Rgn) {
        if (!w || !img || img->Empty() || (needRows && img->Height() == 0))
            return;
        UpdateLayeredImage(img.get(), a, w);
        // Called with false as well, so that a blur set earlier is taken away. Blur is switched on
        // just when it is wanted and the strip has a region.
        if (aero && w->HandleAllocated())
            EnableBlurBehind(w->Handle(), blur && Rgn, blur ? Rgn : nullptr);
    };
    // A frame that does not stretch has no blur.
    const bool resizable = FData && !(FData->RBPoint.x == 0 && FData->RBPoint.y == 0);
    push(TopBorder, TopImage, false, resizable ? TopRgn : nullptr);
    push(BottomBorder, BottomImage, false, BottomRgn);
    push(LeftBorder, LeftImage, true, LeftRgn);
    push(RightBorder, RightImage, true, RightRgn);
}

// Blur needs desktop composition as found by InitFrame, a blur mask in the frame, the skin's
// consent and a form that is not itself alpha blended.
bool TspFormLayerBorder::BlurWanted() const
{
    return FIsAeroEnabled && FData && FData->BlurMaskPictureIndex != -1 && FSD && FSD->AeroBlurEnabled() &&
           !(FSK && FSK->AlphaBlend);
}

namespace {

// The black pixels of rectangle Piece of mask M as a region at (0, 0),
// moved right by DX; none for an empty piece or one without black pixels.
HRGN MaskPieceRegion(TBitmap* M, const TRect& Piece, int DX)
{
    // Cut to the mask because the corner points come from skin data and may lie outside the
    // picture. A piece that falls wholly outside gives no region.
    const TRect p(std::max<LONG>(0, Piece.left), std::max<LONG>(0, Piece.top), std::min<LONG>(M->Width(), Piece.right),
                  std::min<LONG>(M->Height(), Piece.bottom));
    if (p.Width() <= 0 || p.Height() <= 0)
        return nullptr;
    TBitmap b;
    b.SetSize(p.Width(), p.Height());
    b.Canvas()->CopyRect(TRect(0, 0, p.Width(), p.Height()), M->Canvas(), p);
    void* data = nullptr;
    const int size = CreateRgnDataFromMask(&b, 0, 0, data);
    if (size == 0)
        return nullptr;
    HRGN r = ExtCreateRegion(nullptr, static_cast<DWORD>(size), static_cast<const RGNDATA*>(data));
    // The data block passes to this function when the size is not 0. ExtCreateRegion builds its
    // own region from it, so it is freed whether or not that call succeeds.
    std::free(data);
    if (r && DX != 0)
        OffsetRgn(r, DX, 0);
    return r;
}

// Dst := Dst united with Src moved by (DX, 0); Src itself is left as it is.
void UniteMoved(HRGN Dst, HRGN Src, int DX)
{
    if (!Dst || !Src)
        return;
    // Works on a copy because OffsetRgn changes its region in place. Moving the kept corner
    // regions themselves would add up the shift with each change of size.
    HRGN t = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(t, Src, nullptr, RGN_COPY);
    OffsetRgn(t, DX, 0);
    CombineRgn(Dst, Dst, t, RGN_OR);
    DeleteObject(t);
}

}  // namespace

// Drops the regions of the four strips, which depend on the size. The corner regions taken from
// the mask are kept apart from these and last as long as the frame.
void TspFormLayerBorder::DeleteWindowRegions()
{
    for (HRGN* r : {&TopRgn, &BottomRgn, &LeftRgn, &RightRgn})
        if (*r) {
            DeleteObject(*r);
            *r = nullptr;
        }
}

void TspFormLayerBorder::CreateBlurMaskRegions()
{
    DeleteWindowRegions();
    for (HRGN* r : {&DataRgn1, &DataRgn2, &DataRgn3, &DataRgn4})
        if (*r) {
            DeleteObject(*r);
            *r = nullptr;
        }
    if (!FData || FData->BlurMaskPictureIndex == -1)
        return;
    TBitmap* m = SkinPicture(FSD, FData->BlurMaskPictureIndex);
    if (!m)
        return;
    const TspDataSkinLayerFrame& d = *FData;
    const int mw = m->Width(), mh = m->Height();
    // The corners in order: left top, right top, left bottom, right bottom. The right ones are put
    // back at their x in the picture, so CalcBlurRegions has to move them just by the width
    // gained.
    DataRgn1 = MaskPieceRegion(m, TRect(0, 0, d.LTPoint.x, d.LTPoint.y), 0);
    DataRgn2 = MaskPieceRegion(m, TRect(d.RTPoint.x, 0, mw, d.RTPoint.y), d.RTPoint.x);
    DataRgn3 = MaskPieceRegion(m, TRect(0, d.LBPoint.y, d.LBPoint.x, mh), 0);
    DataRgn4 = MaskPieceRegion(m, TRect(d.RBPoint.x, d.RBPoint.y, mw, mh), d.RBPoint.x);
}

// Builds each strip's blur region in that strip's own coordinates: a rectangle for the part that
// grows, joined with the mask's corner shapes for the top and bottom. It reads the images, so it
// must follow their creation.
void TspFormLayerBorder::CalcBlurRegions()
{
    DeleteWindowRegions();
    if (!FData || FData->BlurMaskPictureIndex == -1 || !TopImage || !FSourceBitmap)
        return;
    const TspDataSkinLayerFrame& d = *FData;
    const TRect& in = d.IntersectBlurMaskRect;
    const TRect& ex = d.ExcludeBlurMaskRect;
    // With a picture 100 wide and a strip 316 wide, dW is 216. The middle rectangle ends 216
    // further right, and the right corner shapes move by the same amount.
    const int dW = TopImage->Width() - FSourceBitmap->Width();
    TopRgn = CreateRectRgn(d.LTPoint.x, in.top, d.RTPoint.x + dW, ex.top);
    UniteMoved(TopRgn, DataRgn1, 0);
    UniteMoved(TopRgn, DataRgn2, dW);
    if (ImageW(BottomImage) > 0) {
        // Picture rows are turned into rows of the bottom strip by taking off LBPoint.y, the row
        // where its left corner piece starts.
        BottomRgn = CreateRectRgn(d.LBPoint.x, ex.bottom - d.LBPoint.y, d.RBPoint.x + dW, in.bottom - d.LBPoint.y);
        UniteMoved(BottomRgn, DataRgn3, 0);
        UniteMoved(BottomRgn, DataRgn4, dW);
    }
    if (ImageH(LeftImage) > 0)
        LeftRgn = CreateRectRgn(in.left, 0, ex.left, ImageH(LeftImage));
    if (ImageH(RightImage) > 0)
        RightRgn = CreateRectRgn(ex.right - d.ClRect.right, 0, in.right - d.ClRect.right, ImageH(RightImage));
}

// Moves the strip windows around the outer rectangle at (X, Y) and shows or hides each according
// to whether its image has content. The width comes from FWidth, so callers set that beforehand.
// Sizes are left alone and no window is activated, so the form keeps the focus.
void TspFormLayerBorder::PlaceWindows(int X, int Y, int AHeight, UINT Flags)
{
    auto place = [Flags](TspFormLayerWindow* w, int PX, int PY, bool Show) {
        if (!w)
            return;
        UINT f = Flags | SWP_NOACTIVATE | SWP_NOSIZE;
        f |= Show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
        SetWindowPos(w->Handle(), HWND_TOP, PX, PY, 0, 0, f);
    };
    const int th = ImageH(TopImage);
    place(TopBorder, X, Y, ImageW(TopImage) > 0);
    place(BottomBorder, X, Y + AHeight - ImageH(BottomImage), ImageW(BottomImage) > 0);
    place(LeftBorder, X, Y + th, ImageH(LeftImage) > 0);
    place(RightBorder, X + FWidth - ImageW(RightImage), Y + th, ImageH(RightImage) > 0);
}

// The order matters: images are built first, the new windows then receive them, and the windows
// are placed and made visible last, so they do not appear without their picture.
void TspFormLayerBorder::Show(int X, int Y, int AWidth, int AHeight)
{
    if (!FData)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    FVisible = true;
    CreateBorderImages(AWidth, AHeight);
    CreateWindows();
    PushImages();
    PlaceWindows(X, Y, AHeight, 0);
}

void TspFormLayerBorder::Hide()
{
    FVisible = false;
    MouseTimer->SetEnabled(false);
    FreeWindows();
    LeftImage.reset();
    TopImage.reset();
    RightImage.reset();
    BottomImage.reset();
}

// For a border already shown: the windows are kept and get new images before they are moved.
// Before Show or after Hide it does nothing.
void TspFormLayerBorder::SetBounds(int X, int Y, int AWidth, int AHeight)
{
    if (!FData || !FVisible)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    CreateBorderImages(AWidth, AHeight);
    PushImages();
    PlaceWindows(X, Y, AHeight, SWP_NOOWNERZORDER);
}

// Rebuilds and repaints at the place where the windows already are, so the position is not used. A
// border that has moved needs SetBounds or MoveWithForm.
void TspFormLayerBorder::Update(int, int, int AWidth, int AHeight)
{
    if (!FData || !FVisible)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    CreateBorderImages(AWidth, AHeight);
    PushImages();
    for (TspFormLayerWindow* w : {TopBorder, BottomBorder, LeftBorder, RightBorder})
        if (w && w->HandleAllocated())
            UpdateWindow(w->Handle());
}

// Paints the border on a canvas without its windows and so works while the border is hidden. It
// replaces the strip images by ones for the given size, but leaves FWidth and FHeight as they are.
void TspFormLayerBorder::Draw(TCanvas* C, int X, int Y, int AWidth, int AHeight)
{
    if (!FData || !C)
        return;
    CreateBorderImages(AWidth, AHeight);
    const int th = ImageH(TopImage);
    if (ImageW(TopImage) > 0)
        TopImage->Draw(C, X, Y);
    if (ImageW(BottomImage) > 0)
        BottomImage->Draw(C, X, Y + AHeight - ImageH(BottomImage));
    if (ImageH(LeftImage) > 0)
        LeftImage->Draw(C, X, Y + th);
    if (ImageH(RightImage) > 0)
        RightImage->Draw(C, X + AWidth - ImageW(RightImage), Y + th);
}

void TspFormLayerBorder::ShowWithForm()
{
    const TRect r = FormOuterRect();
    Show(r.left, r.top, r.Width(), r.Height());
}

// Shows the border fully transparent and then raises its alpha to the frame's value. The caller
// makes the border active first, because CurrentAlpha reads the value changed here just in the
// active state.
void TspFormLayerBorder::ShowWithFormAnimation()
{
    if (!FData || !FForm)
        return;
    RECT fr{};
    GetWindowRect(FForm->Handle(), &fr);
    const TspDataSkinLayerFrame& d = *FData;
    const int h = fr.bottom - fr.top + d.HeightOffset;
    const TRect r(fr.left + d.LeftOffset - d.ClRect.left, fr.top + d.TopOffset - d.ClRect.top,
                  fr.left + d.LeftOffset - d.ClRect.left + fr.right - fr.left + d.WidthOffset +
                      FSourceBitmap->Width() - d.ClRect.Width(),
                  fr.top + d.TopOffset - d.ClRect.top + h + FSourceBitmap->Height() - d.ClRect.Height());
    const int target = FCurrentAlphaBlendValue;
    FCurrentAlphaBlendValue = 0;
    Show(r.left, r.top, r.Width(), r.Height());
    // With a target of 200 the step is 13, so the value passes 195 after 15 steps and reaches 200
    // on the 16th. The lower limit of 1 lets targets under 15 get there too.
    const int step = std::max(1, target / 15);
    Application->ProcessMessages();
    // Handling messages may have hidden the border, and there are no windows to fade in then.
    if (!FVisible)
        return;
    int alpha = 0;
    bool first = true;
    DWORD last = 0;
    do {
        const DWORD now = GetTickCount();
        // The first pass pushes at once, later ones wait until more than 5 ms have gone by. The
        // unsigned difference stays right when the tick count wraps.
        if (first || now - last > 5) {
            first = false;
            last = now;
            alpha = std::min(alpha + step, target);
            FCurrentAlphaBlendValue = alpha;
            SetAlphaBlend();
        }
    } while (alpha < target);
}

void TspFormLayerBorder::SetBoundsWithForm()
{
    const TRect r = FormOuterRect();
    SetBounds(r.left, r.top, r.Width(), r.Height());
}

// Takes the position from the form's window but the size from the caller, for a size the window
// does not have yet. SetBoundsWithForm3 takes the position from the caller as well.
void TspFormLayerBorder::SetBoundsWithForm2(int AW, int AH)
{
    if (!FForm)
        return;
    RECT fr{};
    GetWindowRect(FForm->Handle(), &fr);
    const TRect r = OuterRect(fr.left, fr.top, AW, AH);
    SetBounds(r.left, r.top, r.Width(), r.Height());
}

void TspFormLayerBorder::SetBoundsWithForm3(int ALeft, int ATop, int AW, int AH)
{
    const TRect r = OuterRect(ALeft, ATop, AW, AH);
    SetBounds(r.left, r.top, r.Width(), r.Height());
}

void TspFormLayerBorder::UpdateBorder()
{
    const TRect r = FormOuterRect();
    Update(r.left, r.top, r.Width(), r.Height());
}

void TspFormLayerBorder::MoveWithForm()
{
    if (!FForm || !FForm->HandleAllocated())
        return;
    RECT fr{};
    GetWindowRect(FForm->Handle(), &fr);
    MoveWithForm2(fr.left, fr.top);
}

// Moves the windows without building or pushing images, which makes it cheap during a drag. It is
// right just while the form's size is unchanged, so FollowFormWithBorder compares the sizes first.
void TspFormLayerBorder::MoveWithForm2(int ALeft, int ATop)
{
    if (!FData || !FVisible || !FForm)
        return;
    RECT fr{};
    GetWindowRect(FForm->Handle(), &fr);
    const TRect r = OuterRect(ALeft, ATop, fr.right - fr.left, fr.bottom - fr.top);
    auto move = [](TspFormLayerWindow* w, int X, int Y) {
        if (w)
            w->SetBounds(X, Y, w->Width(), w->Height());
    };
    const int th = ImageH(TopImage);
    move(TopBorder, r.left, r.top);
    move(BottomBorder, r.left, r.top + r.Height() - ImageH(BottomImage));
    // Side windows without an image were hidden by PlaceWindows, so they are left where they are.
    if (LeftBorder && LeftBorder->Visible())
        move(LeftBorder, r.left, r.top + th);
    if (RightBorder && RightBorder->Visible())
        move(RightBorder, r.left + r.Width() - ImageW(RightImage), r.top + th);
}

void TspFormLayerBorder::SetAlphaBlend()
{
    if (!FData || !FVisible || !TopImage)
        return;
    PushImages();
}

// Pushes the alpha and also places the windows again with HWND_TOP, so the strips come to the
// front. SetAlphaBlend leaves their place and order untouched.
void TspFormLayerBorder::SetAlphaBlend2()
{
    if (!FData || !FVisible)
        return;
    SetAlphaBlend();
    const TRect r = FormOuterRect();
    PlaceWindows(r.left, r.top, r.Height(), 0);
}

void TspFormLayerBorder::CheckFormAlpha(int AFormAlpha, bool AUpdate)
{
    if (!FData)
        return;
    // Scales from the frame's own values, not the current ones, so repeated calls do not add up. A
    // frame value of 200 on a form at 128 gives 200 * 128 / 255 = 100.4, rounded to 100.
    auto scale = [AFormAlpha](int v) {
        return static_cast<int>(std::lround(std::clamp(v, 0, 255) * std::clamp(AFormAlpha, 0, 255) / 255.0));
    };
    FCurrentAlphaBlendValue = scale(FData->AlphaBlendValue);
    FCurrentInActiveAlphaBlendValue = scale(FData->InActiveAlphaBlendValue);
    if (AUpdate)
        SetAlphaBlend();
}

void TspFormLayerBorder::SetActive(bool AValue, bool AUpdate)
{
    // Set before anything is redrawn, because both the choice of picture and the alpha depend on
    // it.
    FActive = AValue;
    if (!AValue) {
        // Quick buttons belong to the caption object, so ActiveObject is needed to find the lit
        // one. This has to happen before it is reset below.
        if (FSK && ActiveObject >= 0 && ActiveObject < static_cast<int>(FSK->ObjectList.size()))
            if (auto* c = dynamic_cast<TspSkinCaptionObject*>(FSK->ObjectList[static_cast<std::size_t>(ActiveObject)].get()))
                if (c->ActiveQuickButton != -1 && c->ActiveQuickButton < FSK->QuickButtons()->Count()) {
                    FSK->QuickButtons()->Items(c->ActiveQuickButton)->Active = false;
                    FSK->QuickButtons()->Items(c->ActiveQuickButton)->Down = false;
                }
        ResetBorderButtons();
        MouseCaptureObject = -1;
        TrackBorderObject(-1, -1);
        // TrackBorderObject can return before it touches ActiveObject, for instance when the form
        // is no longer active, so it is cleared here in any case.
        ActiveObject = -1;
    }
    if (!FData || !FVisible)
        return;
    // New images are needed just when the look depends on activation: the strip carries the
    // caption objects, or the skin has a separate inactive picture. Otherwise a change of alpha is
    // enough.
    if (FData->FullBorder || FSourceInActiveBitMap)
        SetBoundsWithForm();
    if (AUpdate)
        SetAlphaBlend2();
}

void TspFormLayerBorder::ResetBorderButtons()
{
    if (!FSK)
        return;
    for (auto& o : FSK->ObjectList)
        if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get()))
            b->ClearPressAndHover();
}

// Finds the caption object under a point of the top strip and sends leave and enter calls when it
// changes. Passing (-1, -1) is how callers say that the pointer is over nothing. While the form is
// being sized, in preview, or when the strip carries no caption, it does nothing.
void TspFormLayerBorder::TrackBorderObject(int X, int Y)
{
    if (!FSK || FSK->ObjectList.empty())
        return;
    if (!(FSK->FFormActive || !FSK->FSupportNCArea) || FSK->FSizeMove || FSK->FBorderLayerChangeSize ||
        FSK->PreviewMode)
        return;
    if (FForm && FForm->BorderStyle() == bsNone && FSK->FSupportNCArea)
        return;
    if (FData && !FData->FullBorder)
        return;
    if (FSK->IsMaximizedMDIChild())
        return;
    OldActiveObject = ActiveObject;
    ActiveObject = -1;
    const int n = static_cast<int>(FSK->ObjectList.size());
    // The first match in list order wins. The mask test takes coordinates relative to the object,
    // so the transparent parts of a shaped button do not count.
    for (int i = 0; i < n; ++i) {
        TspActiveSkinObject* o = FSK->ObjectList[static_cast<std::size_t>(i)].get();
        if (o->Enabled && o->Visible && spforms::Inside(o->ObjectRect, TPoint(X, Y)) &&
            o->IsPointInMask(X - o->ObjectRect.left, Y - o->ObjectRect.top)) {
            ActiveObject = i;
            break;
        }
    }
    // While one object holds the mouse no other may light up. With object 2 captured and the
    // pointer over object 3, ActiveObject becomes -1.
    if (MouseCaptureObject != -1 && ActiveObject != -1 && MouseCaptureObject != ActiveObject)
        ActiveObject = -1;
    // The list may have become shorter since the last call, and the old index is used below to
    // reach an object.
    if (OldActiveObject >= n)
        OldActiveObject = -1;
    if (ActiveObject == OldActiveObject)
        return;
    // Caption buttons on the strip show and hide their hints as they do in
    // a frame of the form's own.
    if (OldActiveObject != -1) {
        TspActiveSkinObject* o = FSK->ObjectList[static_cast<std::size_t>(OldActiveObject)].get();
        FSK->HideObjectHintFor(o);
        if (o->Enabled && o->Visible)
            o->MouseLeave();
    }
    // Checked again because the leave call above may have changed the list or ActiveObject.
    if (ActiveObject != -1 && ActiveObject < static_cast<int>(FSK->ObjectList.size())) {
        TspActiveSkinObject* o = FSK->ObjectList[static_cast<std::size_t>(ActiveObject)].get();
        if (o->Enabled && o->Visible)
            o->MouseEnter();
        // Entering may have rebuilt the list (a handler, a menu).
        if (ActiveObject >= 0 && ActiveObject < static_cast<int>(FSK->ObjectList.size()))
            FSK->ShowObjectHintFor(FSK->ObjectList[static_cast<std::size_t>(ActiveObject)].get());
    }
}

// Ends the hover state once the window under the cursor is no longer the top strip, which covers a
// pointer that left without a further mouse message. While it is still there the timer keeps
// running. Frames without a full border stop it at the first tick.
void TspFormLayerBorder::BorderMouseTimerTick(TObject*)
{
    if (!FData || FData->FullBorder) {
        POINT p{};
        GetCursorPos(&p);
        HWND under = WindowFromPoint(p);
        if (!TopBorder || !TopBorder->HandleAllocated() || under != TopBorder->Handle()) {
            MouseTimer->SetEnabled(false);
            MouseCaptureObject = -1;
            TrackBorderObject(-1, -1);
        }
        return;
    }
    MouseTimer->SetEnabled(false);
}

// ---- The component's side --------------------------------------------------------------

bool TspFormSkinner::LayeredFullBorderSuppressed() const
{
    if (!FBorderLayer || !FBorderLayer->FullBorder())
        return false;
    if (FRollUpState)
        return true;
    return FWindowState == wsMinimized && !MinimizeDefault && (!Application || Application->MainForm() != FForm);
}

bool TspFormSkinner::LayeredBorderEnabled() const
{
    if (!FSD || FSD->Empty || !FSD->ShowLayeredBorders() || FSD->LayerFrame->PictureIndex == -1)
        return false;
    if (!GlowLayersAvailable() || !FSkinnableForm || AlwaysDisableLayeredFrames || PreviewMode)
        return false;
    if (FForm->BorderStyle() == bsNone && FSupportNCArea)
        return false;
    // While FSmartEffectsShow is set the border is held back, and HandleEffectShowEnd brings it up
    // later.
    return FForm->FormStyle() != fsMDIChild && !FSmartEffectsShow;
}

bool TspFormSkinner::BorderShown() const { return FBorderLayer && FBorderLayer->Visible(); }

void TspFormSkinner::InitLayerBorder()
{
    if (PreviewMode)
        return;
    // Read before Hide, which clears the state. It lets a border that was showing be followed up
    // again even if the form's window is not visible by itself.
    const bool wasShown = BorderShown();
    FBorderLayer->Hide();
    // A null skin is the way to say that no border is wanted: InitFrame still clears the old
    // pictures and regions and leaves FData null.
    FBorderLayer->InitFrame(LayeredBorderEnabled() ? FSD : nullptr, FForm);
    if (wasShown || (FForm->HandleAllocated() && IsWindowVisible(FForm->Handle())))
        FollowFormWithBorder();
}

// Brings the border in line with the form's present state: hides it, shows it, resizes it or just
// moves it. Calling it again without a change in the form is harmless to the images, as they are
// rebuilt only for a new size.
void TspFormSkinner::FollowFormWithBorder()
{
    if (!FBorderLayer || !FForm->HandleAllocated())
        return;
    const bool wanted = LayeredBorderEnabled() && FBorderLayer->FData && IsWindowVisible(FForm->Handle()) &&
                        !IsIconic(FForm->Handle()) &&
                        !(FWindowState == wsMaximized && !FBorderLayer->FullBorder());
    if (!wanted) {
        // A form carrying the tray restore tag keeps its border for now, although the test above
        // says it is not wanted.
        if (FBorderLayer->Visible() && FForm->Tag() != kTrayRestoreTag)
            FBorderLayer->Hide();
        return;
    }
    const TRect r = FBorderLayer->FormOuterRect();
    if (!FBorderLayer->Visible()) {
        // The border is not visible yet, so this redraws nothing. It sets the state from which
        // Show picks the picture and the alpha.
        FBorderLayer->SetActive(GetFormActive(), false);
        FBorderLayer->Show(r.left, r.top, r.Width(), r.Height());
    } else if (r.Width() != FBorderLayer->FWidth || r.Height() != FBorderLayer->FHeight) {
        FBorderLayer->SetBounds(r.left, r.top, r.Width(), r.Height());
    } else {
        FBorderLayer->MoveWithForm();
    }
}

bool TspFormSkinner::FullBorderSkin() const
{
    return LayeredBorderEnabled() && FSD->LayerFrame && FSD->LayerFrame->FullBorder;
}

bool TspFormSkinner::FullBorderShown() const { return FullBorderSkin() && BorderShown() && FBorderLayer->FullBorder(); }

// Keeps the outer bounds of the form, strips included if it has a full border. A form at (100,
// 100) of 400 x 300 with edges of 8, top 30, is kept as 92, 70, 416, 338. FOldFullBorder records
// which kind was saved, and -1 means that none is.
void TspFormSkinner::SaveOldFormBounds()
{
    const TRect b = FForm->BoundsRect();
    if (BorderShown() && FBorderLayer->FullBorder()) {
        const TspFormLayerBorder& l = *FBorderLayer;
        FOldFormBounds = TRect(b.left - l.LeftSize, b.top - l.TopSize, b.Width() + l.LeftSize + l.RightSize,
                               b.Height() + l.TopSize + l.BottomSize);
        FOldFullBorder = 1;
    } else {
        FOldFormBounds = TRect(b.left, b.top, b.Width(), b.Height());
        FOldFullBorder = 0;
    }
}

void TspFormSkinner::ApplyOldFormBounds()
{
    // FOldFormBounds holds left, top, width and height (not a rectangle).
    const TRect& o = FOldFormBounds;
    // The form now has a full border, so the strips are taken off the kept bounds to make the
    // outer edge stay put: 416 - 8 - 8 gives a width of 400. If nothing would be left, the form is
    // not changed.
    if (FullBorderShown() && FOldFullBorder != -1) {
        const TspFormLayerBorder& l = *FBorderLayer;
        const int w = o.right - l.LeftSize - l.RightSize, h = o.bottom - l.TopSize - l.BottomSize;
        if (w > 0 && h > 0)
            FForm->SetBounds(o.left + l.LeftSize, o.top + l.TopSize, w, h);
    } else if (FOldFullBorder == 1 && o.right > 0 && o.bottom > 0) {
        FForm->SetBounds(o.left, o.top, o.right, FRollUpState ? GetMinHeight() : o.bottom);
    }
}

void TspFormSkinner::HandleLayeredBordersChanged()
{
    if (PreviewMode)
        return;
    // Must come before InitLayerBorder, which hides the old border and replaces the edge sizes
    // this calculation needs.
    SaveOldFormBounds();
    const bool wasShown = BorderShown();
    InitLayerBorder();
    if (FSD && !FSD->Empty && FSD->LayerFrame && FSD->LayerFrame->FullBorder) {
        // The frame moves between the form and the strips: built again,
        // and the form re-fitted to the kept outer bounds.
        ApplySkin();
        return;
    }
    // Without a full border in the new skin the form is fitted again just when the border came or
    // went.
    if (wasShown != BorderShown())
        ApplyOldFormBounds();
    FOldFullBorder = -1;
}

void TspFormSkinner::HandleEffectShowEnd()
{
    if (!FSmartEffectsShow)
        return;
    // Cleared first, because LayeredBorderEnabled answers false as long as it is set.
    FSmartEffectsShow = false;
    if (!FForm->HandleAllocated() || !LayeredBorderEnabled())
        return;
    if (!IsWindowVisible(FForm->Handle()) && FForm->Tag() != kTrayRestoreTag)
        return;
    if (Application)
        Application->ProcessMessages();
    // Asked again since the messages just handled may have changed the skin, the form's style or
    // the effect state.
    if (!LayeredBorderEnabled())
        return;
    // If the border was set up during the effect it got no skin, as it was not enabled then, so
    // the frame is loaded now.
    if (!FBorderLayer->FData)
        FBorderLayer->InitFrame(FSD, FForm);
    // The fade changes the active alpha, so the border has to be active before it starts.
    FBorderLayer->SetActive(true, false);
    FBorderLayer->ShowWithFormAnimation();
}
