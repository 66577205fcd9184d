/*
 * Fits skin pieces to the size of a control, paints them and shapes the control's window after a
 * mask. A geometry is filled by CopyFromPiece, then FitSize moves its corner points to the wanted
 * size, and Compose builds the picture from those points, so the order matters. ResizeMode selects
 * the branch in each of these steps. Controls find their piece by name and keep its index in
 * FIndex, where -1 means that there is none. When something behind a translucent control changes,
 * WM_CHECKPARENTBG travels down through its children so that they redraw.
 */
#include "skin/controls/SkinCtrls.h"
#include "platform/classes/LifeWatch.h"

#include "skin/controls/SkinBevels.h"
#include "skin/controls/SkinButtons.h"
#include "skin/controls/SkinCheckRadio.h"
#include "skin/controls/SkinPanels.h"
#include "skin/controls/SkinAnimate.h"
#include "skin/controls/SkinExPanels.h"
#include "skin/controls/SkinGauges.h"
#include "skin/controls/SkinLabels.h"
#include "skin/controls/SkinLinkLabel.h"
#include "skin/controls/SkinNotebook.h"
#include "skin/controls/SkinScrollBars.h"
#include "skin/controls/SkinSplitters.h"
#include "skin/controls/SkinTrackBars.h"
#include "skin/controls/SkinToolBar.h"
#include "skin/controls/SkinColorGrids.h"
#include "skin/controls/SkinListView.h"
#include "skin/controls/SkinMenuButtons.h"
#include "skin/controls/SkinTreeView.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/WindowRegion.h"
#include "skin/core/EffectBmp.h"
#include "skin/core/ParentBackground.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinMessages.h"
#include "skin/core/SkinStrips.h"

#include <algorithm>

namespace {

// Null for an index outside the list, so a piece without a picture needs no special case. The skin
// data keeps ownership of the bitmap.
TBitmap* ActivePicture(const TspSkinData& Data, int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Data.FActivePictures.size()))
        return nullptr;
    return Data.FActivePictures[Index].get();
}

// Edges makes the right and bottom borders count as inside. MapRect needs both forms: the strict
// one for a rectangle within a corner, the loose one for a rectangle that ends on a corner's
// border.
bool PointIn(const TRect& R, TPoint P, bool Edges)
{
    return Edges ? P.x >= R.left && P.x <= R.right && P.y >= R.top && P.y <= R.bottom
                 : P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}

TRect Moved(TRect R, int dx, int dy) { return TRect(R.left + dx, R.top + dy, R.right + dx, R.bottom + dy); }

}  // namespace

// ---- geometry ------------------------------------------------------------------

int TspSkinPieceGeometry::CalcResizeMode() const
{
    // -1 is an empty piece, 1 stretches both ways, 2 in width alone, 3 in height alone and 0 has a
    // fixed size.
    if (SkinWidth() <= 0 || SkinHeight() <= 0)
        return -1;
    // Has to be tested first: a piece with all four corners also has a top right point and would
    // otherwise be taken for mode 2.
    if (RBPt.x != 0 && RBPt.y != 0)
        return 1;
    if (RTPt.x != 0 || RTPt.y != 0)
        return 2;
    if (LBPt.x != 0 || LBPt.y != 0)
        return 3;
    return 0;
}

void TspSkinPieceGeometry::CopyFromPiece(const TspDataSkinCustomControl& Piece, const TspSkinData& Data)
{
    LTPt = Piece.LTPoint;
    RTPt = Piece.RTPoint;
    LBPt = Piece.LBPoint;
    RBPt = Piece.RBPoint;
    SkinRect = Piece.SkinRect;
    ClRect = Piece.ClRect;
    StretchEffect = Piece.StretchEffect;
    LeftStretch = Piece.LeftStretch;
    TopStretch = Piece.TopStretch;
    RightStretch = Piece.RightStretch;
    BottomStretch = Piece.BottomStretch;
    StretchType = Piece.StretchType;
    // A borrowed pointer, null when the index names no picture. It must not be used after the skin
    // data drops its pictures.
    Picture = ActivePicture(Data, Piece.PictureIndex);
    // Comes after the copies because it reads SkinRect and the corner points.
    ResizeMode = CalcResizeMode();
}

void TspSkinPieceGeometry::FitSize(bool HasPiece, int& AWidth, int& AHeight)
{
    // The growth is taken from the requested size, before a mode replaces it with the skin's. The
    // left and top points stay put while the right and bottom ones move by dx and dy.
    const int dx = AWidth - SkinWidth(), dy = AHeight - SkinHeight();
    switch (ResizeMode) {
    case 1:
        NewLTPoint = LTPt;
        NewRTPoint = TPoint(RTPt.x + dx, RTPt.y);
        NewLBPoint = TPoint(LBPt.x, LBPt.y + dy);
        NewRBPoint = TPoint(RBPt.x + dx, RBPt.y + dy);
        NewClRect = TRect(ClRect.left, ClRect.top, ClRect.right + dx, ClRect.bottom + dy);
        break;
    case 2:
        // The height is not stretchable and goes back to the skin's. A 100 by 20 piece asked for
        // 150 by 30 becomes 150 by 20, and a right point at 90 moves to 140. Mode 3 does the same
        // with the axes swapped.
        AHeight = SkinHeight();
        NewLTPoint = LTPt;
        NewRTPoint = TPoint(RTPt.x + dx, RTPt.y);
        NewClRect = TRect(ClRect.left, ClRect.top, ClRect.right + dx, ClRect.bottom);
        break;
    case 3:
        AWidth = SkinWidth();
        NewLTPoint = LTPt;
        NewLBPoint = TPoint(LBPt.x, LBPt.y + dy);
        NewClRect = TRect(ClRect.left, ClRect.top, ClRect.right, ClRect.bottom + dy);
        break;
    case 0:
        // A fixed piece forces its own size on the caller, but without a piece the requested size
        // stands.
        if (HasPiece) {
            AWidth = SkinWidth();
            AHeight = SkinHeight();
        }
        NewClRect = ClRect;
        break;
    default:
        break;
    }
}

void TspSkinPieceGeometry::Compose(TBitmap* B, TBitmap* SB, TRect R, int Width, int Height,
                                   bool ComposeNineParts) const
{
    // B is left untouched when there is nothing to copy or no area to fill.
    if (!SB || Width <= 0 || Height <= 0 || R.right <= R.left || R.bottom <= R.top)
        return;
    switch (ResizeMode) {
    case 0:
        // A fixed piece ignores Width and Height: the bitmap takes the size of the source
        // rectangle.
        B->SetSize(R.right - R.left, R.bottom - R.top);
        B->Canvas()->CopyRect(TRect(0, 0, B->Width(), B->Height()), SB->Canvas(), R);
        break;
    case 1:
        // When the flag is false, B stays as the caller prepared it; the other modes ignore the
        // flag.
        if (ComposeNineParts)
            CreateSkinImage(LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, NewClRect,
                            B, SB, R, Width, Height, true, LeftStretch, TopStretch, RightStretch, BottomStretch,
                            StretchEffect, StretchType);
        break;
    case 2:
        // The right part is passed as a width, not a position: with a skin 100 wide and the right
        // point at 90 it is 10. Mode 3 does the same for the bottom part.
        CreateHSkinImage(LTPt.x, SkinWidth() - RTPt.x, B, SB, R, Width, Height, StretchEffect);
        break;
    case 3:
        CreateVSkinImage(LTPt.y, SkinHeight() - LBPt.y, B, SB, R, Width, Height, StretchEffect);
        break;
    default:
        break;
    }
}

// Carries a rectangle given in skin coordinates over to a control of Width by Height. It works
// from the original corner points and ResizeMode, so it does not depend on an earlier FitSize. A
// rectangle that fits no case comes back unchanged.
void TspSkinPieceGeometry::MapRect(TRect R, TRect& NewR, int Width, int Height) const
{
    const int sw = SkinWidth(), sh = SkinHeight();
    const int dx = Width - sw, dy = Height - sh;
    NewR = R;
    const TPoint TL(R.left, R.top), BR(R.right, R.bottom);
    switch (ResizeMode) {
    case 1: {
        // The four corner blocks, which keep their size when the piece stretches.
        const TRect LT(0, 0, LTPt.x, LTPt.y), RT(RTPt.x, 0, sw, RTPt.y), LB(0, LBPt.y, LBPt.x, sh),
            RB(RBPt.x, RBPt.y, sw, sh);
        // A rectangle wholly inside one corner moves with that corner and keeps its size.
        auto inside = [&](const TRect& C) { return PointIn(C, TL, false) && PointIn(C, BR, false); };
        if (inside(LT))
            return;
        if (inside(RT)) { NewR = Moved(R, dx, 0); return; }
        if (inside(LB)) { NewR = Moved(R, 0, dy); return; }
        if (inside(RB)) { NewR = Moved(R, dx, dy); return; }
        // Otherwise the corners that hold its two end points decide which sides move. With dx = 60
        // and dy = 30, a rectangle 10, 10, 90, 40 from the top left to the bottom right corner
        // becomes 10, 10, 150, 70. The order of the tests counts, since shared borders can put a
        // point in two corners.
        auto tlIn = [&](const TRect& C) { return PointIn(C, TL, true); };
        auto brIn = [&](const TRect& C) { return PointIn(C, BR, true); };
        if (tlIn(LT) && brIn(RB)) { NewR.right += dx; NewR.bottom += dy; }
        else if (tlIn(LT) && brIn(RT)) NewR.right += dx;
        else if (tlIn(LB) && brIn(RB)) { NewR.right += dx; NewR.top += dy; NewR.bottom += dy; }
        else if (tlIn(LT) && brIn(LB)) NewR.bottom += dy;
        else if (tlIn(RT) && brIn(RB)) { NewR.left += dx; NewR.right += dx; NewR.bottom += dy; }
        break;
    }
    case 2:
        // A rectangle that spans the middle grows, one in the right part moves, and others stay.
        // With the points at 10 and 90 and dx = 50, 5..95 becomes 5..145 and 92..98 becomes
        // 142..148.
        if (R.left <= LTPt.x && R.right >= RTPt.x)
            NewR.right += dx;
        else if (R.left >= RTPt.x && R.right > RTPt.x)
            NewR = Moved(R, dx, 0);
        break;
    case 3:
        // The same rule as mode 2, applied from top to bottom.
        if (R.top <= LTPt.y && R.bottom >= LBPt.y)
            NewR.bottom += dy;
        else if (R.top >= LBPt.y && R.bottom > LBPt.y)
            NewR = Moved(R, 0, dy);
        break;
    default:
        break;
    }
}

int FindSkinPiece(const TspSkinData* Data, const std::string& Name)
{
    // Missing or empty skin data reads as "no piece", so callers can rely on the index alone.
    if (!Data || Data->Empty)
        return -1;
    return Data->GetControlIndex(Name);
}

namespace {
// Reached through a pointer so that tests can replace the maker, for example with one that fails.
TBlendBitmapMaker BlendBitmapMaker = &TspEffectBmp::CreateFromhWnd;
}  // namespace

void BindBlendBitmapMakerForTesting(TBlendBitmapMaker Maker)
{
    // Null puts the normal maker back.
    BlendBitmapMaker = Maker ? Maker : &TspEffectBmp::CreateFromhWnd;
}

void BlendOverParent(TControl* Control, TCanvas* Canvas, TBitmap* Image, int AlphaBlendValue)
{
    // P receives what the parent shows behind the control, as the second picture of the blend.
    TBitmap P;
    P.SetSize(Control->Width(), Control->Height());
    DrawParentBackground(Control, P.Canvas());
    // The pointers delete what the maker returns, so a replacement maker has to return objects
    // created with new.
    std::unique_ptr<TspEffectBmp> image(BlendBitmapMaker(Image->Handle()));
    std::unique_ptr<TspEffectBmp> back(BlendBitmapMaker(P.Handle()));
    // An effect bitmap that could not be made has no pixels.
    if (!image || !back || !image->Bits || !back->Bits) {
        // Falls back to the opaque image, so the control is still visible without the blend.
        Canvas->Draw(0, 0, Image);
        return;
    }
    // The factor falls as the blend value rises: 255 gives 0, and 200 gives 1 - 200 / 255, about
    // 0.22.
    image->Morph(back.get(), 1.0 - AlphaBlendValue / 255.0);
    image->Draw(Canvas->Handle(), 0, 0);
}

// ---- TspSkinControl --------------------------------------------------------------

TspSkinControl::TspSkinControl(TComponent* AOwner) : TspSkinLink(AOwner) {}
TspSkinControl::~TspSkinControl() = default;

// Just stores the name; FIndex keeps pointing at the old piece until GetSkinData runs again.
void TspSkinControl::SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }

void TspSkinControl::GetSkinData() { FIndex = FindSkinPiece(FSD, FSkinDataName); }

void TspSkinControl::CheckControlsBackground()
{
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // A windowed child gets the message through its window handle; a graphic child has none
        // and is called directly. Both calls return after the child has handled the message.
        if (auto* w = dynamic_cast<TWinControl*>(c))
            SendMessage(w->Handle(), WM_CHECKPARENTBG, 0, 0);
        else
            c->Perform(WM_CHECKPARENTBG, 0, 0);
    }
}

void TspSkinControl::CheckParentBackground()
{
    // An opaque control shows nothing of its parent, so a change behind it matters neither to it
    // nor to its children.
    if (!FAlphaBlend)
        return;
    // Repaints itself before telling the children, because what they show through is this
    // control's new picture.
    Repaint();
    CheckControlsBackground();
}

bool TspSkinControl::PaintIntoHandedDC(TMessage& Message)
{
    // An erase message that carries a DC outside WM_PAINT is taken as a request to draw the whole
    // control into that DC. During WM_PAINT Windows sends the same message from BeginPaint;
    // FromWMPaint tells the two apart, so the control is not painted twice. A true result means
    // the message is done.
    if (Message.Msg != WM_ERASEBKGND || FromWMPaint || !Message.WParam)
        return false;
    PaintWindow(reinterpret_cast<HDC>(Message.WParam));
    Message.Result = 1;
    return true;
}

void TspSkinControl::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        // Claims the erase without drawing, which avoids a flash of background before Paint.
        Message.Result = 1;
        return;
    case WM_PAINT:
        // Marks the erase message that arrives while painting, for PaintIntoHandedDC.
        FromWMPaint = true;
        try {
            TCustomControl::WndProc(Message);
        } catch (...) {
            // The flag must not stay set after an exception, or later requests to paint into a
            // handed DC would be refused.
            FromWMPaint = false;
            throw;
        }
        FromWMPaint = false;
        return;
    case WM_MOVE:
        TCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        // At the new place other parts of the parent lie behind the control, so a blended picture
        // is out of date.
        if (FAlphaBlend)
            Repaint();
        return;
    case WM_CHECKPARENTBG:
        CheckParentBackground();
        return;
    default:
        break;
    }
    TCustomControl::WndProc(Message);
}

// ---- TspSkinCustomControl ---------------------------------------------------------

void InitSkinDefaultFont(TFont& F)
{
    F.SetName("Arial");
    F.SetHeight(14);
}

TspSkinCustomControl::TspSkinCustomControl(TComponent* AOwner) : TspSkinCustomLook(AOwner) {}

// The region belongs to the window (SetWindowRgn): it goes with the window.
TspSkinCustomControl::~TspSkinCustomControl() { FRgn = nullptr; }

void TspSkinCustomControl::GetSkinData()
{
    auto* piece = LookUpPiece();
    // FSD is read only when a piece was found. Without one the old mask is cleared, which makes
    // UpdateControlRegion take the region away.
    MaskPicture = piece ? ActivePicture(*FSD, piece->MaskPictureIndex) : nullptr;
}

void TspSkinCustomControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TspSkinCustomLook::SetBounds(ALeft, ATop, AWidth, AHeight);
    // A stretched background shifts under the children at each new size, so those that show it
    // have to redraw.
    if (FIndex != -1 && StretchEffect)
        CheckControlsBackground();
}

void TspSkinCustomControl::Paint()
{
    if (!ReadyToPaint())
        return;
    // The band route draws straight onto the canvas and needs the picture; without it the
    // inherited painting takes over.
    if (FastPaintApplies() && Picture)
        PaintBands();
    else
        TspSkinControl::Paint();
}

void TspSkinCustomControl::PaintBands()
{
    const int w = Width(), h = Height();
    TCanvas* c = Canvas();
    // One routine for both targets: TargetHeight limits how much is drawn, while w and h stay
    // those of the control so that the band matches the full frame.
    auto frame = [&](TCanvas* Target, int TargetHeight) {
        PaintSkinFrame(Target, w, TargetHeight, LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint,
                       NewRBPoint, NewClRect, Picture, SkinRect, w, h, LeftStretch, TopStretch, RightStretch,
                       BottomStretch);
    };
    frame(c, h);
    if (DrawbackGround)
        PaintSkinClient(c, w, h, Picture, SkinRect, ClRect, NewClRect, StretchEffect, StretchType);
    // The top band alone in a bitmap, for a descendant to draw onto (a
    // panel's caption lives there).
    const int th = std::clamp<int>(NewClRect.top, 0, h);
    // The band ends where the client area begins. When its height is 0, DrawSkinImage still runs,
    // but nothing is drawn into the band before it or copied after it.
    TBitmap top;
    top.SetSize(w, th);
    if (th > 0)
        frame(top.Canvas(), th);
    // Tells DrawSkinImage that it is given just the top band and not the whole control. It is
    // cleared on the exception path as well, or the next full drawing would be mistaken for a
    // band.
    FPaintingBands = true;
    try {
        DrawSkinImage(&top);
    } catch (...) {
        FPaintingBands = false;
        throw;
    }
    FPaintingBands = false;
    if (th > 0)
        c->Draw(0, 0, &top);
}

void TspSkinCustomControl::UpdateControlRegion()
{
    // Setting a region needs a window handle, and a control without a parent has no place to
    // create its window.
    if (!Parent())
        return;
    // Covers a change to a skin without a mask, too: the shape of the old skin is removed once and
    // FRgn remembers that it is gone.
    if (!MaskPicture || FIndex == -1) {
        if (FRgn) {
            // Removing the region lets the window delete it.
            SetWindowRgn(Handle(), nullptr, 1);
            FRgn = nullptr;
        }
        return;
    }
    BuildRegionFromMask();
}

void TspSkinCustomControl::BuildRegionFromMask()
{
    // Copies, so that the adjustment does not change the control; the region is built for the
    // actual Width() and Height().
    int w = Width(), h = Height();
    AdjustSizeToSkin(w, h);
    const int dx = Width() - SkinWidth(), dy = Height() - SkinHeight();
    HRGN rgn = nullptr;
    switch (ResizeMode) {
    case 1:
        CreateSkinRegion(rgn, LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint,
                         NewClRect, MaskPicture, Width(), Height());
        break;
    case 2:
        // A piece that stretches in width has no bottom points, so the top pair serves for both
        // rows. With a right point at 90 and 50 pixels of growth, the new right point is at 140.
        CreateSkinRegion(rgn, LTPt, RTPt, LTPt, RTPt, ClRect, NewLTPoint, TPoint(RTPt.x + dx, RTPt.y), NewLTPoint,
                         TPoint(RTPt.x + dx, RTPt.y), NewClRect, MaskPicture, Width(), Height());
        break;
    case 3:
        // Here the right points are missing, and the left pair serves for both columns.
        CreateSkinRegion(rgn, LTPt, LTPt, LBPt, LBPt, ClRect, NewLTPoint, NewLTPoint, TPoint(LBPt.x, LBPt.y + dy),
                         TPoint(LBPt.x, LBPt.y + dy), NewClRect, MaskPicture, Width(), Height());
        break;
    case 0:
        // A fixed piece uses the mask at its own size, with no corners to move.
        CreateRegionFromMask(rgn, MaskPicture);
        break;
    default:
        // An empty piece leaves the window with the region it has.
        return;
    }
    // The window takes the new region and deletes the one it had.
    SetWindowRgn(Handle(), rgn, 1);
    // Kept as a note that a region is set. It must not be deleted here, since the window owns it
    // now.
    FRgn = rgn;
}

// ---- TspGraphicSkinControl ---------------------------------------------------------

TspGraphicSkinControl::TspGraphicSkinControl(TComponent* AOwner) : TspSkinLink(AOwner) {}
TspGraphicSkinControl::~TspGraphicSkinControl() = default;

void TspGraphicSkinControl::GetSkinData() { FIndex = FindSkinPiece(FSD, SkinDataName); }

void TspGraphicSkinControl::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        Message.Result = 1;
        return;
    case WM_MOVE:
        TGraphicControl::WndProc(Message);
        if (watch.Gone())
            return;
        if (FAlphaBlend)
            Repaint();
        return;
    case WM_CHECKPARENTBG:
        // Without child controls there is nobody to pass the message on to, so a repaint is
        // enough.
        if (FAlphaBlend)
            Repaint();
        return;
    default:
        break;
    }
    TGraphicControl::WndProc(Message);
}

// ---- TspGraphicSkinCustomControl -------------------------------------------------------

TspGraphicSkinCustomControl::TspGraphicSkinCustomControl(TComponent* AOwner) : TspSkinCustomLook(AOwner) {}
TspGraphicSkinCustomControl::~TspGraphicSkinCustomControl() = default;

// ---- descriptions --------------------------------------------------------------------

template <class C, class PP>
static void PublishSkinLink(PP& P)
{
    // Shared by the windowed and the graphic base, so both publish these properties under the same
    // names and defaults. C is named by the caller, because the member pointers must belong to the
    // class being described.
    P.Property("DrawDefault", &C::DrawDefault, &C::SetDrawDefault, true);
    P.Property("AreaName", &C::AreaName, &C::SetAreaName, "");
    P.Property("AlphaBlend", &C::AlphaBlend, &C::SetAlphaBlend, false);
    P.Property("AlphaBlendValue", &C::AlphaBlendValue, &C::SetAlphaBlendValue, std::uint8_t(200));
    P.Property("UseSkinCursor", &C::UseSkinCursor, &C::SetUseSkinCursor, false);
    P.Property("HintTitle", &C::HintTitle, &C::SetHintTitle, "");
    P.Property("HintImageIndex", &C::HintImageIndex, &C::SetHintImageIndex, 0);
    P.Property("HintImageList", &C::HintImageList, &C::SetHintImageList);
}

// The same arrangement for the properties that describe the look without a skin.
template <class C, class PP>
static void PublishDefaultLook(PP& P)
{
    P.Property("DefaultFont", &C::DefaultFont, &C::SetDefaultFont);
    P.Property("UseSkinFont", &C::UseSkinFont, &C::SetUseSkinFont, true);
    P.Property("DefaultWidth", &C::DefaultWidth, &C::SetDefaultWidth, 0);
    P.Property("DefaultHeight", &C::DefaultHeight, &C::SetDefaultHeight, 0);
}

void TspSkinControl::DeclarePublished(TPublisher<TspSkinControl>& P)
{
    P.Property("SkinData", &TspSkinControl::SkinData, &TspSkinControl::SetSkinData);
    P.Property("SkinDataName", &TspSkinControl::SkinDataName, &TspSkinControl::SetSkinDataName, "");
    PublishSkinLink<TspSkinControl>(P);
}

void TspSkinCustomControl::DeclarePublished(TPublisher<TspSkinCustomControl>& P)
{
    PublishDefaultLook<TspSkinCustomControl>(P);
}

void TspGraphicSkinControl::DeclarePublished(TPublisher<TspGraphicSkinControl>& P)
{
    P.Property("SkinData", &TspGraphicSkinControl::SkinData, &TspGraphicSkinControl::SetSkinData);
    // Published without a setter, unlike in TspSkinControl, so the name cannot be changed through
    // the property.
    P.Property("SkinDataName", &TspGraphicSkinControl::SkinDataName, nullptr, "");
    PublishSkinLink<TspGraphicSkinControl>(P);
}

void TspGraphicSkinCustomControl::DeclarePublished(TPublisher<TspGraphicSkinCustomControl>& P)
{
    PublishDefaultLook<TspGraphicSkinCustomControl>(P);
}

// Single entry point for the registry: one call registers the four base classes and then each
// family of controls. A new family adds its own call to this list.
void RegisterSkinControlsClasses()
{
    RegisterClasses<TspSkinControl, TspSkinCustomControl, TspGraphicSkinControl, TspGraphicSkinCustomControl>();
    RegisterSkinButtonsClasses();
    RegisterSkinCheckRadioClasses();
    RegisterSkinPanelsClasses();
    RegisterSkinBevelsClasses();
    RegisterSkinScrollBarClasses();
    RegisterSkinTrackBarClasses();
    RegisterSkinGaugeClasses();
    RegisterSkinLabelClasses();
    RegisterSkinSplitterClasses();
    RegisterSkinExPanelClasses();
    RegisterSkinAnimateClasses();
    RegisterSkinLinkLabelClasses();
    RegisterSkinToolBarClasses();
    RegisterSkinNotebookClasses();
    RegisterSkinTreeViewClasses();
    RegisterSkinListViewClasses();
    RegisterSkinMenuButtonsClasses();
    RegisterSkinColorGridsClasses();
}
