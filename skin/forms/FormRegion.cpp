// The window region from the skin's mask and the three hit tests (skinned
// frame, skinless frame, skin drawn in the client area).
#include "skin/forms/FormSkinner.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"
#include "platform/user/WindowRegion.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinPlatform.h"
#include "skin/core/SkinStrips.h"

#include <algorithm>
#include <cstdlib>

using spforms::Empty;
using spforms::Inside;

namespace {

// The region is handed to the window, which owns it from then on; FRgn only
// records what was set.
void SetRegion(TCustomForm* Form, HRGN& Record, HRGN Rgn)
{
    // FRgn is what the clearing paths test to decide whether a region has to be removed. A null
    // Rgn takes the window's region away and gives it back its full rectangle.
    Record = Rgn;
    if (Form->HandleAllocated())
        SetWindowRgn(Form->Handle(), Rgn, TRUE_);
    else if (Rgn)
        DeleteObject(Rgn);
}

// Null stands for "no shape": a missing or empty mask, or one that yields no region data. Each
// caller tests for it and either falls back or keeps the present region. The data block is
// released here, since ExtCreateRegion builds its own region from it.
HRGN RegionOfMask(TBitmap* Mask)
{
    if (!Mask || Mask->Empty())
        return nullptr;
    void* data = nullptr;
    const int size = CreateRgnDataFromMask(Mask, 0, 0, data);
    if (size == 0)
        return nullptr;
    HRGN r = ExtCreateRegion(nullptr, static_cast<DWORD>(size), static_cast<const RGNDATA*>(data));
    std::free(data);
    return r;
}

// A point outside the bitmap, or a mask emptied to 0 by 0, reads as not black, so callers may pass
// coordinates without clipping them first.
bool IsBlack(TBitmap* B, int X, int Y)
{
    if (!B || B->Empty() || X < 0 || Y < 0 || X >= B->Width() || Y >= B->Height())
        return false;
    return (B->Canvas()->Pixels(X, Y) & 0xFFFFFF) == 0;
}

}  // namespace

// The cases run from the most special to the general, and the first that applies decides: no
// region, the plain rectangle, masks fitted to the form's size, and last the skin's mask as it
// stands.
void TspFormSkinner::UpdateWindowRegion(bool AUpdateObjects)
{
    // Zero counts as a size not yet worked out, and the regions below are built from these two
    // fields.
    if (FFormWidth == 0)
        FFormWidth = FormWidth();
    if (FFormHeight == 0)
        FFormHeight = FormHeight();
    if (!FSkinnableForm || (FForm->BorderStyle() == bsNone && FSupportNCArea)) {
        if (FRgn)
            SetRegion(FForm, FRgn, nullptr);
        FRgn = nullptr;
        return;
    }
    const bool loaded = FSD && !FSD->Empty;
    if (loaded && FSupportNCArea && FForm->BorderStyle() != bsNone && FullBorderSkin()) {
        // The strips carry the frame: the form is a plain rectangle, cut to
        // the frame's roll-up height while the border stands alone.
        int h = FFormHeight;
        if (LayeredFullBorderSuppressed()) {
            h = std::max(0, FSD->LayerFrame->RollUpFormHeight);
            // One row kept where the window system drops a window without area.
            if (h == 0 && IsWindows7())
                h = 1;
        }
        SetRegion(FForm, FRgn, CreateRectRgn(0, 0, FFormWidth, h));
        return;
    }
    // Emptying the four masks matters beyond this call: NearFrameEdge takes an empty RMTop as the
    // sign to measure from the window rectangle.
    if (!loaded) {
        RMTop->SetSize(0, 0);
        RMLeft->SetSize(0, 0);
        RMRight->SetSize(0, 0);
        RMBottom->SetSize(0, 0);
        if (FSupportNCArea)
            SetRegion(FForm, FRgn, CreateRectRgn(0, 0, FFormWidth, FFormHeight));
        return;
    }
    if (!FSD->FMask || FSD->FMask->Empty() || IsMaximizedMDIChild()) {
        SetRegion(FForm, FRgn, CreateRectRgn(0, 0, FFormWidth, FFormHeight));
        return;
    }
    if (AUpdateObjects) {
        // A mask of another size than the picture, or corner points that
        // cross at this size, give the plain rectangle.
        const bool fits = FSD->FPicture && FSD->FMask->Width() == FSD->FPicture->Width() &&
                          FSD->FMask->Height() == FSD->FPicture->Height() && NewRTPoint.x >= NewLTPoint.x &&
                          NewLBPoint.y >= NewLTPoint.y && !Empty(NewMaskRectArea);
        if (!fits) {
            RMTop->SetSize(0, 0);
            RMLeft->SetSize(0, 0);
            RMRight->SetSize(0, 0);
            RMBottom->SetSize(0, 0);
            SetRegion(FForm, FRgn, CreateRectRgn(0, 0, FFormWidth, FFormHeight));
            return;
        }
        // Carries the skin's mask over from its own corner points to the New ones, filling the
        // four strips around NewMaskRectArea. They are kept as members because PointInWindowMask
        // reads the same strips later, so region and hit test agree.
        CreateBorderMasks(FSD->LTPoint, FSD->RTPoint, FSD->LBPoint, FSD->RBPoint, FSD->MaskRectArea, NewLTPoint,
                          NewRTPoint, NewLBPoint, NewRBPoint, NewMaskRectArea, FSD->FMask.get(), RMTop.get(),
                          RMLeft.get(), RMRight.get(), RMBottom.get(), FFormWidth, FFormHeight);
        HRGN r = RegionFromBorderMasks(RMTop.get(), RMLeft.get(), RMRight.get(), RMBottom.get(), NewMaskRectArea);
        SetRegion(FForm, FRgn, r ? r : CreateRectRgn(0, 0, FFormWidth, FFormHeight));
        return;
    }
    // Without AUpdateObjects the mask is used at its own size and the strips stay as they were. If
    // no region comes of it, the window keeps the one it has.
    if (HRGN r = RegionOfMask(FSD->FMask.get()))
        SetRegion(FForm, FRgn, r);
}

void TspFormSkinner::UpdateRollUpRegion()
{
    if (!FSD || !FSD->FRollUpMask || FSD->FRollUpMask->Empty()) {
        if (FRgn)
            SetRegion(FForm, FRgn, nullptr);
        FRgn = nullptr;
        return;
    }
    TBitmap* m = FSD->FRollUpMask.get();
    HRGN r = nullptr;
    // Points in this order leave a middle part between two fixed ends. With a mask 200 wide and
    // points at 40 and 150, the ends are 40 and 50 wide, and the middle takes up the difference to
    // the form's width. Otherwise the mask is used unwidened.
    if (FSD->RollUpLeftPoint.x < FSD->RollUpRightPoint.x) {
        TBitmap wide;
        CreateHSkinImage(FSD->RollUpLeftPoint.x, m->Width() - FSD->RollUpRightPoint.x, &wide, m,
                         TRect(0, 0, m->Width(), m->Height()), FormWidth(), m->Height(), false);
        r = RegionOfMask(&wide);
    } else {
        r = RegionOfMask(m);
    }
    if (r)
        SetRegion(FForm, FRgn, r);
}

// The strips lie around NewMaskRectArea, each with its own origin. Above and below are tested
// first, so the corners belong to the top and bottom strips. With an area of (10, 30, 190, 140),
// the point (195, 50) is read from RMRight at (5, 20).
bool TspFormSkinner::PointInWindowMask(TPoint P) const
{
    if (Inside(NewMaskRectArea, P))
        return true;
    const TRect& a = NewMaskRectArea;
    if (P.y < a.top)
        return IsBlack(RMTop.get(), P.x, P.y);
    if (P.y >= a.bottom)
        return IsBlack(RMBottom.get(), P.x, P.y - a.bottom);
    if (P.x >= a.right)
        return IsBlack(RMRight.get(), P.x - a.right, P.y - a.top);
    return IsBlack(RMLeft.get(), P.x, P.y - a.top);
}

bool TspFormSkinner::IsCaptionDragPoint(TPoint P)
{
    if (!NCDraggAble)
        return false;
    for (auto& o : ObjectList) {
        auto* c = dynamic_cast<TspSkinCaptionObject*>(o.get());
        if (!c || !IsRollUpObjectVisible(c->RollUp) || !Inside(c->ObjectRect, P))
            continue;
        TRect zone = c->ObjectRect;
        // The quick buttons take the left end of the caption, each as wide as an image plus 8.
        // Three buttons with 16 pixel images move the start of the drag zone by 72.
        if (FQuickButtons->Count() > 0 && FQuickImageList)
            zone.left += FQuickButtons->Count() * (FQuickImageList->Width() + 8);
        // The first visible caption object under the point settles the answer, so a point over its
        // quick buttons is refused without trying further objects.
        return Inside(zone, P);
    }
    return false;
}

namespace {

// Corners come before sides and reach outward without limit from their points, bounds included.
// With LT at (20, 20), the point (20, 5) gives HTTOPLEFT, while (21, 5) can only be the top side.
// Zero means no sizing zone was hit.
int EdgeCode(TPoint P, TPoint LT, TPoint RT, TPoint LB, TPoint RB, const TRect& Cl, int W, int H)
{
    if (P.x <= LT.x && P.y <= LT.y)
        return HTTOPLEFT;
    if (P.x >= RT.x && P.y <= RT.y)
        return HTTOPRIGHT;
    if (P.x <= LB.x && P.y >= LB.y)
        return HTBOTTOMLEFT;
    if (P.x >= RB.x && P.y >= RB.y)
        return HTBOTTOMRIGHT;
    if (Inside(TRect(LT.x, 0, RT.x, Cl.top), P))
        return HTTOP;
    if (Inside(TRect(LB.x, Cl.bottom, RB.x, H), P))
        return HTBOTTOM;
    if (Inside(TRect(0, LT.y, Cl.left, LB.y), P))
        return HTLEFT;
    if (Inside(TRect(Cl.right, RT.y, W, RB.y), P))
        return HTRIGHT;
    return 0;
}

}  // namespace

// Within the sizing width of the outline: of the window rectangle without a
// mask, of the mask's black pixels with one.
bool TspFormSkinner::NearFrameEdge(TPoint P, int W, int H, int BW) const
{
    // The point is near the edge when a step of BW in one of four directions leaves the outline.
    // With W = 300 and BW = 4, x = 2 probes -2 and is near, while x = 10 probes 6 and 14 and is
    // not, as far as the width goes.
    const TPoint probes[] = {TPoint(P.x - BW, P.y), TPoint(P.x, P.y - BW), TPoint(P.x + BW, P.y), TPoint(P.x, P.y + BW)};
    const bool masked = FSD && FSD->FMask && !FSD->FMask->Empty() && !RMTop->Empty();
    // The inner rectangle is answered at once, even where a probe from it would reach past the
    // mask.
    if (masked && Inside(NewMaskRectArea, P))
        return false;
    for (const TPoint& q : probes)
        if (masked ? !PointInWindowMask(q) : !Inside(TRect(0, 0, W, H), q))
            return true;
    return false;
}

int TspFormSkinner::SkinHitTest(TPoint P)
{
    const int w = FormWidth(), h = FormHeight();
    const int bw = FSD ? FSD->BorderW : 0;
    auto inner = [&] {
        if (Inside(NewClRect, P))
            return static_cast<int>(HTCLIENT);
        return static_cast<int>(IsCaptionDragPoint(P) ? HTCAPTION : HTOBJECT);
    };
    if (FRollUpState || FWindowStateInit == wsMinimized)
        return IsCaptionDragPoint(P) ? HTCAPTION : HTOBJECT;
    // An active object outside the client and caption drag areas goes before the sizing edges, so
    // that it can be used where it overlaps them. During FSizeMove this is skipped.
    if (ActiveObject != -1 && !IsCaptionDragPoint(P) && !Inside(NewClRect, P) && !FSizeMove)
        return HTOBJECT;
    if (FWindowStateInit != wsMaximized && Sizeable) {
        if (!NearFrameEdge(P, w, h, bw))
            return inner();
        // Being near the outline is not enough: a point that falls in none of the zones gets the
        // ordinary answer below.
        if (const int code = EdgeCode(P, NewHitTestLTPoint, NewHitTestRTPoint, NewHitTestLBPoint, NewHitTestRBPoint,
                                      NewClRect, w, h))
            return code;
    }
    return inner();
}

int TspFormSkinner::DefaultHitTest(TPoint P)
{
    const int w = FormWidth(), h = FormHeight();
    const int ch = DefCaptionHeight();
    // A frame of 3 pixels with the caption on top: a 300 by 200 window with a caption height of 20
    // has its client at (3, 23, 297, 197).
    const TRect client(3, ch + 3, w - 3, h - 3);
    const TRect caption = GetDefCaptionRect();
    auto inner = [&] {
        if (Inside(caption, P))
            return static_cast<int>(HTCAPTION);
        return static_cast<int>(Inside(client, P) ? HTCLIENT : HTOBJECT);
    };
    if (FWindowState == wsMaximized || FWindowState == wsMinimized || FRollUpState || !Sizeable)
        return inner();
    if (ActiveObject != -1)
        return HTOBJECT;
    const bool l = P.x <= 2, t = P.y <= 2, r = P.x >= w - 2, b = P.y >= h - 2;
    // Corners are asked first because a corner point also satisfies both of its sides. Edges as a
    // whole precede inner(), so the topmost rows size the window even where the caption covers
    // them.
    if (l && t)
        return HTTOPLEFT;
    if (r && t)
        return HTTOPRIGHT;
    if (l && b)
        return HTBOTTOMLEFT;
    if (r && b)
        return HTBOTTOMRIGHT;
    if (l)
        return HTLEFT;
    if (t)
        return HTTOP;
    if (r)
        return HTRIGHT;
    if (b)
        return HTBOTTOM;
    return inner();
}

int TspFormSkinner::ClientHitTest(TPoint P)
{
    if (!Sizeable || FWindowStateInit == wsMaximized || FRollUpState || ActiveObject != -1 || !FSD || FSD->Empty)
        return HTCLIENT;
    // The grip is tested before the edge distance, as it may reach further into the form than
    // BorderW.
    if (!Empty(FSizeGripArea) && Inside(FSizeGripArea, P))
        return HTBOTTOMRIGHT;
    const int w = FForm->ClientWidth(), h = FForm->ClientHeight();
    if (!NearFrameEdge(P, w, h, FSD->BorderW))
        return HTCLIENT;
    const int code =
        EdgeCode(P, NewHitTestLTPoint, NewHitTestRTPoint, NewHitTestLBPoint, NewHitTestRBPoint, NewClRect, w, h);
    return code ? code : HTCLIENT;
}

// The window's place as the window system has it (the control's own
// fields may lag behind inside a move).
void TspFormSkinner::ScreenToWindowPoint(TPoint& P)
{
    // Left and Top serve only until the window has a handle.
    RECT r{FForm->Left(), FForm->Top(), 0, 0};
    if (FForm->HandleAllocated())
        GetWindowRect(FForm->Handle(), &r);
    P.x -= r.left;
    P.y -= r.top;
}
