// The skinned frame: its geometry at the form's size, the layout of the frame
// objects, and the painting of the frame (composed off screen in four bands,
// copied to the window DC around the client area) and of the client
// background.
#include "skin/forms/FormSkinner.h"
#include "platform/classes/LifeWatch.h"
#include "skin/forms/FrameValueObjects.h"
#include "skin/forms/FormLayerBorder.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"
#include "skin/core/EffectBmp.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinMessages.h"
#include "skin/core/SkinStrips.h"

using spforms::Empty;
using spforms::Inside;
using spforms::Moved;

// Carries the skin's layout from the size of its picture to the size of the form and stores it in
// the New fields, which the object layout and the painting read. Left and top parts stay put,
// right parts move by dx and bottom parts by dy. Without a usable skin the New fields keep their
// earlier values.
void TspFormSkinner::CalcSkinRects()
{
    if (FFormWidth == 0)
        FFormWidth = FormWidth();
    if (FFormHeight == 0)
        FFormHeight = FormHeight();
    if (!FSD || FSD->Empty || !FSD->FPicture)
        return;
    const int pw = FSD->FPicture->Width(), ph = FSD->FPicture->Height();
    // Growth of the form over the picture: a 200 x 100 picture on a 500 x 300 form gives dx 300
    // and dy 200. Both are negative for a form smaller than the picture.
    const int dx = FFormWidth - pw, dy = FFormHeight - ph;
    NewLTPoint = FSD->LTPoint;
    NewRTPoint = TPoint(FSD->RTPoint.x + dx, FSD->RTPoint.y);
    NewLBPoint = TPoint(FSD->LBPoint.x, FSD->LBPoint.y + dy);
    NewRBPoint = TPoint(FSD->RBPoint.x + dx, FSD->RBPoint.y + dy);
    NewClRect = TRect(FSD->ClRect.left, FSD->ClRect.top, FSD->ClRect.right + dx, FSD->ClRect.bottom + dy);
    NewCaptionRect = FSD->CaptionRect;
    // An empty rect means the skin has no caption; widening it by dx could make it look like a
    // real one.
    if (!Empty(NewCaptionRect))
        NewCaptionRect.right += dx;
    NewButtonsRect = FSD->ButtonsRect;
    // A button area that starts in the right half of the picture follows the right edge; one
    // further left keeps its place.
    if (!Empty(NewButtonsRect) && NewButtonsRect.left > pw / 2)
        NewButtonsRect = Moved(NewButtonsRect, dx, 0);
    NewButtonsInLeft = FSD->CapButtonsInLeft;
    NewButtonsOffset = FSD->ButtonsOffset;
    NewHitTestLTPoint = FSD->HitTestLTPoint;
    NewHitTestRTPoint = TPoint(FSD->HitTestRTPoint.x + dx, FSD->HitTestRTPoint.y);
    NewHitTestLBPoint = TPoint(FSD->HitTestLBPoint.x, FSD->HitTestLBPoint.y + dy);
    NewHitTestRBPoint = TPoint(FSD->HitTestRBPoint.x + dx, FSD->HitTestRBPoint.y + dy);
    NewMaskRectArea = TRect(FSD->MaskRectArea.left, FSD->MaskRectArea.top, FSD->MaskRectArea.right + dx,
                            FSD->MaskRectArea.bottom + dy);
    // MapSkinRect takes its offsets from NewRBPoint, so this call must come after the corner
    // points are set.
    NewIconRect = MapSkinRect(FSD->IconRect);
    NewMainMenuRect = FSD->MainMenuRect;
    if (SkinHasFramePoints()) {
        NewMainMenuRect.right += dx;
        // A menu bar that starts in the bottom left corner zone belongs to the lower frame and
        // moves down with it.
        if (Inside(TRect(0, FSD->LBPoint.y, FSD->LBPoint.x, ph), NewMainMenuRect.TopLeft()))
            NewMainMenuRect = Moved(NewMainMenuRect, 0, dy);
    }
    FSizeGripArea = Empty(FSD->SizeGripArea) ? TRect() : MapSkinRect(FSD->SizeGripArea);
}

// Maps a rect of the skin picture to the form by the corner zones that hold its two corners. Both
// in one zone: the rect moves with that zone. In two zones: it stretches between them. In any
// other position it is returned unchanged. Needs NewRBPoint to be current, so CalcSkinRects must
// have run for the present size.
TRect TspFormSkinner::MapSkinRect(const TRect& R) const
{
    if (!FSD || !FSD->FPicture)
        return R;
    const int pw = FSD->FPicture->Width(), ph = FSD->FPicture->Height();
    const int dx = NewRBPoint.x - FSD->RBPoint.x, dy = NewRBPoint.y - FSD->RBPoint.y;
    const TRect lt(0, 0, FSD->LTPoint.x, FSD->LTPoint.y), rt(FSD->RTPoint.x, 0, pw, FSD->RTPoint.y),
        lb(0, FSD->LBPoint.y, FSD->LBPoint.x, ph), rb(FSD->RBPoint.x, FSD->RBPoint.y, pw, ph);
    // With four empty zones the skin has no frame points, so nothing is moved or stretched.
    if (Empty(lt) && Empty(rt) && Empty(lb) && Empty(rb))
        return R;
    const TPoint tl = R.TopLeft(), br = R.BottomRight();
    // The bottom right corner is an exclusive point and is tested as it stands: in a zone from 0
    // to 40, a rect with right = 40 does not count as lying within.
    auto both = [&](const TRect& z) { return Inside(z, tl) && Inside(z, br); };
    if (both(lt))
        return R;
    if (both(rt))
        return Moved(R, dx, 0);
    if (both(lb))
        return Moved(R, 0, dy);
    if (both(rb))
        return Moved(R, dx, dy);
    TRect r = R;
    // Stretching cases. With dx 300, a caption from 10 in the top left zone to 180 in the top
    // right zone becomes 10 to 480, while its top and bottom stay.
    if (Inside(lt, tl) && Inside(rb, br)) {
        r.right += dx;
        r.bottom += dy;
    } else if (Inside(lt, tl) && Inside(rt, br)) {
        r.right += dx;
    } else if (Inside(lb, tl) && Inside(rb, br)) {
        r.right += dx;
        r = Moved(r, 0, dy);
    } else if (Inside(lt, tl) && Inside(lb, br)) {
        r.bottom += dy;
    } else if (Inside(rt, tl) && Inside(rb, br)) {
        r = Moved(r, dx, 0);
        r.bottom += dy;
    }
    return r;
}

namespace {

// The command of a frame object that can sit in the caption-button row: a
// caption button, or an animation used as one; false for any other object.
bool RowCommand(TspActiveSkinObject* O, TStdCommand& Cmd)
{
    if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(O)) {
        Cmd = b->Command;
        return true;
    }
    if (auto* a = dynamic_cast<TspSkinAnimateObject*>(O); a && a->ButtonStyle) {
        Cmd = a->Command;
        return true;
    }
    return false;
}

// Besides the command it asks for visibility and a picture rect, so a hidden button leaves no gap
// in the row.
bool IsPlaceable(TspActiveSkinObject* O, TStdCommand Cmd)
{
    TStdCommand c{};
    return O->Visible && O->SkinRectInAPicture && RowCommand(O, c) && c == Cmd;
}

TspActiveSkinObject* PlaceableButton(std::vector<std::unique_ptr<TspActiveSkinObject>>& List, TStdCommand Cmd)
{
    for (auto& o : List)
        if (IsPlaceable(o.get(), Cmd))
            return o.get();
    return nullptr;
}

TspSkinCaptionObject* FirstCaption(std::vector<std::unique_ptr<TspActiveSkinObject>>& List)
{
    for (auto& o : List)
        if (auto* c = dynamic_cast<TspSkinCaptionObject*>(o.get()))
            return c;
    return nullptr;
}

}  // namespace

// Puts each frame object at its mapped place first, then overrides the caption buttons, the system
// menu and the caption, whose places depend on which buttons are visible. Relies on the New
// fields, so CalcSkinRects has to run before it.
void TspFormSkinner::ArrangeObjects()
{
    // A full border places the objects in its top strip itself.
    if (FullBorderSkin())
        return;
    for (auto& o : ObjectList)
        o->ObjectRect = MapSkinRect(o->SkinRect);
    FSizeGripArea = (!FSD || Empty(FSD->SizeGripArea)) ? TRect() : MapSkinRect(FSD->SizeGripArea);
    ArrangeMainMenuItems();
    // The button row is laid out just for a frame in the non-client area; otherwise the mapped
    // places stand.
    if (!FSupportNCArea)
        return;
    // The skin may give the buttons an area of their own; without one they share the caption's
    // rect and take their room from it.
    TRect base = !Empty(NewButtonsRect) ? NewButtonsRect : NewCaptionRect;
    if (Empty(base))
        return;
    const int top = base.top;
    int iw = 0, ih = 0;
    GetSmallIconSize(iw, ih);
    // The system menu shows the form's icon when FShowIcon is set and then has the icon's size,
    // not that of its picture.
    auto size = [&](TspActiveSkinObject* o) {
        auto* b = dynamic_cast<TspSkinStdButtonObject*>(o);
        if (b && b->Command == cmSysMenu && FShowIcon)
            return TSize(iw, ih);
        return TSize(o->SkinRect.Width(), o->SkinRect.Height());
    };
    std::vector<TspActiveSkinObject*> row;
    // Standard buttons come first in this fixed order, counted from the outer edge, whatever their
    // order in the object list.
    for (TStdCommand c : {cmClose, cmMaximize, cmMinimize, cmRollUp, cmMinimizeToTray})
        if (auto* b = PlaceableButton(ObjectList, c))
            row.push_back(b);
    // Objects with the command cmDefault follow, all of them and in list order, so they end up
    // innermost.
    for (auto& o : ObjectList)
        if (IsPlaceable(o.get(), cmDefault))
            row.push_back(o.get());
    TspSkinCaptionObject* caption = FirstCaption(ObjectList);
    TspActiveSkinObject* sys = PlaceableButton(ObjectList, cmSysMenu);
    if (!NewButtonsInLeft) {
        int x = base.right;
        for (auto* b : row) {
            // With the right edge at 480, 20-pixel buttons and an offset of 2, the first gets 460
            // to 480 and the second 438 to 458.
            const TSize s = size(b);
            b->ObjectRect = TRect(x - s.cx, top, x, top + s.cy);
            x -= NewButtonsOffset + s.cx;
        }
        // x has already passed the gap after the last button; adding the offset back ends the
        // caption at that button's left edge, 438 in the example above. A separate button area
        // leaves the caption's right edge alone.
        if (Empty(NewButtonsRect) && caption)
            caption->ObjectRect.right = x + NewButtonsOffset;
        if (sys) {
            const TSize s = size(sys);
            // Centres the system menu in the height of the caption: at a height of 25, a 16-pixel
            // icon starts 4 pixels below the caption's top.
            const int ct = NewCaptionRect.top + NewCaptionRect.Height() / 2 - s.cy / 2;
            sys->ObjectRect = TRect(NewCaptionRect.left, ct, NewCaptionRect.left + s.cx, ct + s.cy);
            if (caption)
                caption->ObjectRect.left = sys->ObjectRect.right;
        }
    } else {
        // Mirror image of the above: the row grows to the right from the left edge, and the system
        // menu follows the buttons when they share the caption's rect.
        int x = base.left;
        for (auto* b : row) {
            const TSize s = size(b);
            b->ObjectRect = TRect(x, top, x + s.cx, top + s.cy);
            x += NewButtonsOffset + s.cx;
        }
        if (Empty(NewButtonsRect)) {
            if (sys) {
                const TSize s = size(sys);
                sys->ObjectRect = TRect(x, top, x + s.cx, top + s.cy);
                x += NewButtonsOffset + s.cx;
            }
            if (caption)
                caption->ObjectRect.left = x + NewButtonsOffset;
        }
    }
}

// Brings the frame in line with a new size or state: geometry first, then the objects, which are
// mapped from it, then the window region, and the repaint last. Does nothing at design time or
// without a skin.
void TspFormSkinner::UpdateSkinFrame(bool AUpdateObjects)
{
    if (ComponentState().Contains(csDesigning) || !FSD || FSD->Empty)
        return;
    if (FSkinnableForm) {
        CalcSkinRects();
        if (AUpdateObjects)
            ArrangeObjects();
    }
    UpdateWindowRegion(AUpdateObjects);
    // The handler receives the client rect by name of NewClRect, computed above; when RaiseEvent
    // returns false the method ends without reading another member.
    if (!RaiseEvent(this, OnChangeClientRect, this, NewClRect))
        return;
    if (!FForm->HandleAllocated())
        return;
    if (FSupportNCArea) {
        if (FSkinnableForm)
            SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
        // A stretched background changes with the form's size, so the whole client area is
        // repainted and the direct child windows are told to check the parent's background they
        // show.
        if (FSkinSupport && FSD->StretchEffect) {
            FForm->Invalidate();
            for (int i = 0; i < FForm->ControlCount(); ++i)
                if (auto* w = dynamic_cast<TWinControl*>(FForm->Controls(i)); w && w->HandleAllocated())
                    SendMessage(w->Handle(), WM_CHECKPARENTBG, 0, 0);
        }
    } else {
        // Here the frame is part of the client area, so invalidating that area repaints the frame
        // as well.
        FForm->Invalidate();
        PlaceAreaControls();
    }
}

// Draws the altered picture on DC itself, so the caller must not copy the bitmap there as well. An
// empty bitmap, or one no effect object can be made from, draws nothing.
void ApplyInactiveEffect(TBitmap* B, TspInActiveEffect Effect, HDC DC, int X, int Y)
{
    if (!B || B->Empty())
        return;
    std::unique_ptr<TspEffectBmp> e(TspEffectBmp::CreateFromhWnd(B->Handle()));
    if (!e)
        return;
    switch (Effect) {
    case ieBrightness: e->ChangeBrightness(0.5); break;
    case ieDarkness: e->ChangeDarkness(0.3); break;
    case ieGrayScale: e->GrayScale(); break;
    case ieNoise: e->AddMonoNoise(50); break;
    case ieSplitBlur: e->SplitBlur(1); break;
    case ieInvert: e->Invert(); break;
    }
    e->Draw(DC, X, Y);
}

// Paints the frame of a form whose frame lies in the non-client area. The picture is split into
// four bands at the form's size, the objects are drawn into the top and bottom bands, and the
// bands are then copied to the window DC. It recomputes geometry and layout itself, so it can be
// called without preparation.
void TspFormSkinner::PaintNCSkin(HDC ADC, bool AUseExternalDC)
{
    if (!FSupportNCArea || !FSD || FSD->Empty || Empty(FSD->ClRect) || !FSD->FPicture || FSD->FPicture->Empty())
        return;
    if (FFormWidth == 0)
        FFormWidth = FormWidth();
    if (FFormHeight == 0)
        FFormHeight = FormHeight();
    // Below the skin's minimum size the frame is not painted at all.
    if (FFormWidth < GetMinWidth() || FFormHeight < GetMinHeight())
        return;
    if (!AUseExternalDC && !FForm->HandleAllocated())
        return;
    CalcSkinRects();
    ArrangeObjects();
    const bool active = GetFormActive();
    // An inactive form uses the inactive picture if there is one. The corner points and ClRect
    // stay those of the skin, so both pictures must share one layout.
    TBitmap* src = (!active && FSD->FInActivePicture && !FSD->FInActivePicture->Empty()) ? FSD->FInActivePicture.get()
                                                                                          : FSD->FPicture.get();
    TBitmap left, top, right, bottom;
    const TRect picture(0, 0, src->Width(), src->Height());
    CreateSkinBorderImages(FSD->LTPoint, FSD->RTPoint, FSD->LBPoint, FSD->RBPoint, FSD->ClRect, NewLTPoint,
                           NewRTPoint, NewLBPoint, NewRBPoint, NewClRect, &left, &top, &right, &bottom, src, picture,
                           FFormWidth, FFormHeight, FSD->LeftStretch, FSD->TopStretch, FSD->RightStretch,
                           FSD->BottomStretch);
    // A caption or user object raises its paint event, whose handler may
    // free this component, or change its skin and so rebuild the objects:
    // the drawn object is watched, and once it went nothing of it, of the
    // list or of this is read (a skin change paints the frame again). A
    // handler that changed the list (the main menu's items) ends the walk:
    // whoever changed it paints the frame again.
    const unsigned generation = FObjectListGeneration;
    // Walks by index because a handler may change the list, which would invalidate an iterator.
    for (std::size_t k = 0; k < ObjectList.size(); ++k) {
        TspActiveSkinObject* o = ObjectList[k].get();
        if (!o->Visible || !IsRollUpObjectVisible(o->RollUp))
            continue;
        const TLifeWatch drawn(o);
        // An object that ends at or above the client area's top goes into the top band, whose
        // origin is the window's; any other goes into the bottom band.
        if (o->ObjectRect.bottom <= NewClRect.top) {
            if (!top.Empty())
                o->Draw(top.Canvas(), false);
            if (drawn.Gone() || generation != FObjectListGeneration)
                return;
        } else if (!bottom.Empty()) {
            const TRect keep = o->ObjectRect;
            // The bottom band begins at the client area's bottom edge: with that edge at 280, an
            // object at 285 is drawn at 5.
            o->ObjectRect = Moved(keep, 0, -NewClRect.bottom);
            o->Draw(bottom.Canvas(), false);
            if (drawn.Gone())
                return;
            // The object still lives at this point, so its rect is put back even when the list has
            // changed and the walk is about to end.
            o->ObjectRect = keep;
            if (generation != FObjectListGeneration)
                return;
        }
    }
    HDC dc = AUseExternalDC ? ADC : GetWindowDC(FForm->Handle());
    if (!dc)
        return;
    const int saved = SaveDC(dc);
    // Protects the client area from the bands; a client area without height needs no protection.
    if (NewClRect.Height() > 0)
        ExcludeClipRect(dc, NewClRect.left, NewClRect.top, NewClRect.right, NewClRect.bottom);
    const int th = top.Empty() ? 0 : top.Height();
    struct TBand {
        TBitmap* B;
        int X, Y;
    };
    // The side bands start below the top band; the right and bottom ones are placed by their own
    // size against the form's far edges. An empty band counts as size 0 and is skipped when
    // copying.
    const TBand bands[] = {{&top, 0, 0},
                           {&left, 0, th},
                           {&right, FFormWidth - (right.Empty() ? 0 : right.Width()), th},
                           {&bottom, 0, FFormHeight - (bottom.Empty() ? 0 : bottom.Height())}};
    // The effect is applied to an inactive form whose skin asks for automatic rendering, also when
    // an inactive picture was used as the source.
    const bool effect = !active && AutoInactiveRendering();
    for (const TBand& b : bands) {
        if (b.B->Empty())
            continue;
        if (effect)
            ApplyInactiveEffect(b.B, FSD->InActiveEffect, dc, b.X, b.Y);
        else
            BitBlt(dc, b.X, b.Y, b.B->Width(), b.B->Height(), b.B->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    RestoreDC(dc, saved);
    if (!AUseExternalDC)
        ReleaseDC(FForm->Handle(), dc);
}

// Redraws a single frame object at once, without waiting for a paint message, for example after
// its state changed.
void TspFormSkinner::DrawSkinObject(TspActiveSkinObject* AObject)
{
    if (!AObject || !IsRollUpObjectVisible(AObject->RollUp))
        return;
    if (!FForm->HandleAllocated())
        return;
    if (FSupportNCArea && FullBorderShown()) {
        // The object lives in the border's top strip: the strip is composed again.
        FBorderLayer->UpdateBorder();
        return;
    }
    // A form without a border and a maximized MDI child show no frame of their own to draw on.
    if (FSupportNCArea && (FForm->BorderStyle() == bsNone || IsMaximizedMDIChild()))
        return;
    // The form's own canvas draws only while the form paints: the object is
    // drawn at once through a DC of the client area (client mode) or of the
    // whole window (frame).
    const HWND wnd = FForm->Handle();
    // ObjectRect counts from the window's corner in frame mode and from the client area's in
    // client mode, so the DC must match the mode.
    HDC dc = FSupportNCArea ? GetWindowDC(wnd) : GetDC(wnd);
    if (!dc)
        return;
    {
        // (the object's paint event may free this component)
        TCanvas c;
        c.SetHandle(dc);
        AObject->Draw(&c, true);
        // The canvas gives up the DC and is destroyed before the release below, which uses the
        // local wnd and so needs nothing of this component.
        c.SetHandle(nullptr);
    }
    ReleaseDC(wnd, dc);
}

// A full border is recomposed directly; otherwise the window is sent a non-client paint message,
// which is handled before this returns.
void TspFormSkinner::UpDateFormNC()
{
    if (FullBorderShown())
        FBorderLayer->UpdateBorder();
    else if (FForm->HandleAllocated())
        SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
}

bool TspFormSkinner::AutoInactiveRendering() const { return FSD && !FSD->Empty && FSD->AutoRenderingInActiveImage; }

namespace {

// Fills CW x CH from picture P by the stretch rule or in tiles.
void FillWithPicture(HDC DC, TBitmap* P, int CW, int CH, int FW, int FH, bool Stretch, TspStretchType Type)
{
    // The size checks also protect the divisions by the picture's width and height below.
    if (!P || P->Empty() || P->Width() <= 0 || P->Height() <= 0 || CW <= 0 || CH <= 0)
        return;
    HDC src = P->Canvas()->Handle();
    const int pw = P->Width(), ph = P->Height();
    SetStretchBltMode(DC, COLORONCOLOR);
    if (Stretch) {
        switch (Type) {
        case spstFull: StretchBlt(DC, 0, 0, CW, CH, src, 0, 0, pw, ph, SRCCOPY); return;
        // Tiles across at the picture's own width, with the height stretched to FH. For FW 500 and
        // a width of 200, i runs from 0 to 2 and covers 600; the DC cuts off the surplus.
        case spstHorz:
            for (int i = 0; i <= FW / pw; ++i)
                StretchBlt(DC, i * pw, 0, pw, FH, src, 0, 0, pw, ph, SRCCOPY);
            return;
        // The same turned round: rows of the picture's height, each stretched to the width FW.
        case spstVert:
            for (int i = 0; i <= FH / ph; ++i)
                StretchBlt(DC, 0, i * ph, FW, ph, src, 0, 0, pw, ph, SRCCOPY);
            return;
        }
    }
    // Plain tiling, with one more column and row than fit whole so that the remainder at the right
    // and bottom is covered too.
    for (int y = 0; y <= CH / ph; ++y)
        for (int x = 0; x <= CW / pw; ++x)
            BitBlt(DC, x * pw, y * ph, pw, ph, src, 0, 0, SRCCOPY);
}

}  // namespace

// Places the logo in the bottom right corner. A logo larger than the area starts at 0 and so loses
// its right or bottom part instead of its left or top.
void TspFormSkinner::DrawLogo(TCanvas* Canvas, int CW, int CH)
{
    if (FLogoBitMap->Empty())
        return;
    if (FLogoBitMap->Transparent() != LogoBitMapTransparent)
        FLogoBitMap->SetTransparent(LogoBitMapTransparent);
    Canvas->Draw(std::max(0, CW - FLogoBitMap->Width()), std::max(0, CH - FLogoBitMap->Height()), FLogoBitMap.get());
}

// Fills the client area from the part of the skin picture within ClRect. A skin without such a
// rect gets the plain face colour and no logo.
void TspFormSkinner::PaintBG(HDC DC)
{
    if (!DC || !FSD || FSD->Empty || !FSD->FPicture)
        return;
    const int cw = FForm->ClientWidth(), ch = FForm->ClientHeight();
    TCanvas c;
    c.SetHandle(DC);
    if (Empty(FSD->ClRect)) {
        c.Brush()->SetColor(clBtnFace);
        c.FillRect(TRect(0, 0, cw, ch));
    } else {
        TBitmap part;
        // The part is cut out into a bitmap of its own because FillWithPicture takes whole
        // pictures.
        part.SetSize(FSD->ClRect.Width(), FSD->ClRect.Height());
        part.Canvas()->CopyRect(TRect(0, 0, part.Width(), part.Height()), FSD->FPicture->Canvas(), FSD->ClRect);
        FillWithPicture(DC, &part, cw, ch, FFormWidth, FFormHeight, FSD->StretchEffect, FSD->StretchType);
        DrawLogo(&c, cw, ch);
    }
    c.SetHandle(nullptr);
}

// Fills the client area from one of the skin's extra pictures. An index out of range gives a null
// picture: nothing is filled then, but the logo is still drawn.
void TspFormSkinner::PaintBGPicture(HDC DC, int Index, bool Stretch, TspStretchType Type)
{
    if (!DC || !FSD || FSD->Empty)
        return;
    TBitmap* p = (Index >= 0 && Index < static_cast<int>(FSD->FActivePictures.size()))
                     ? FSD->FActivePictures[static_cast<std::size_t>(Index)].get()
                     : nullptr;
    const int cw = FForm->ClientWidth(), ch = FForm->ClientHeight();
    FillWithPicture(DC, p, cw, ch, FFormWidth, FFormHeight, Stretch, Type);
    TCanvas c;
    c.SetHandle(DC);
    DrawLogo(&c, cw, ch);
    c.SetHandle(nullptr);
}

// Uses the skin's picture for the form's background; PaintBG3 does the same with the separate
// index and stretch settings for MDI.
void TspFormSkinner::PaintBG2(HDC DC)
{
    if (FSD)
        PaintBGPicture(DC, FSD->BGPictureIndex, FSD->StretchEffect, FSD->StretchType);
}

void TspFormSkinner::PaintBG3(HDC DC)
{
    if (FSD)
        PaintBGPicture(DC, FSD->MDIBGPictureIndex, FSD->MDIBGStretchEffect, FSD->MDIBGStretchType);
}

// Takes the grip's picture from the status bar control the skin names and draws it at
// FSizeGripArea, which must have been mapped to the form's size before. Without a name, area,
// matching control or valid picture index nothing is drawn.
void TspFormSkinner::DrawSizeGrip(TCanvas* Canvas)
{
    if (!FSD || FSD->StatusBarName.empty() || Empty(FSizeGripArea))
        return;
    const int i = FSD->GetControlIndex(FSD->StatusBarName);
    // GetControlIndex answers -1 for a name it does not find; the cast then also drops a control
    // of another kind.
    auto* piece = i == -1 ? nullptr : dynamic_cast<TspDataSkinPanelControl*>(FSD->CtrlList[static_cast<std::size_t>(i)].get());
    if (!piece || Empty(piece->GripperRect) || piece->PictureIndex < 0 ||
        piece->PictureIndex >= static_cast<int>(FSD->FActivePictures.size()))
        return;
    TBitmap* pic = FSD->FActivePictures[static_cast<std::size_t>(piece->PictureIndex)].get();
    const TRect g = piece->GripperRect;
    TBitmap grip;
    grip.SetSize(g.Width(), g.Height());
    grip.Canvas()->CopyRect(TRect(0, 0, g.Width(), g.Height()), pic->Canvas(), g);
    if (piece->GripperTransparent) {
        // Uses the colour the skin states as the transparent one instead of one taken from the
        // bitmap.
        grip.SetTransparentMode(tmFixed);
        grip.SetTransparentColor(piece->GripperTransparentColor);
        grip.SetTransparent(true);
    }
    Canvas->Draw(FSizeGripArea.left, FSizeGripArea.top, &grip);
}

// Composes the whole form, frame and background together, in a bitmap and copies it to DC in one
// go. The base is the rolled-up picture, the skin picture stretched by its corner points, or that
// picture as it is; the objects and the size grip go on top.
void TspFormSkinner::Paint(HDC DC)
{
    if (!DC)
        return;
    if (FFormWidth == 0)
        FFormWidth = FormWidth();
    if (FFormHeight == 0)
        FFormHeight = FormHeight();
    TCanvas c;
    c.SetHandle(DC);
    const int cw = FForm->ClientWidth(), ch = FForm->ClientHeight();
    // Without a skin the form still gets a background: the face colour with a black outline.
    if (!FSD || FSD->Empty || !FSD->FPicture) {
        c.Brush()->SetColor(clBtnFace);
        c.FillRect(TRect(0, 0, cw, ch));
        c.Brush()->SetColor(clBlack);
        c.FrameRect(TRect(0, 0, cw, ch));
        c.SetHandle(nullptr);
        return;
    }
    TBitmap b;
    TBitmap* pic = FSD->FPicture.get();
    if (FRollUpState && FSD->FRollUpPicture && !FSD->FRollUpPicture->Empty()) {
        TBitmap* r = FSD->FRollUpPicture.get();
        // The two points bound the part that may stretch in width; the ends left and right of it
        // keep their size, and the height stays that of the picture. Points not in this order mean
        // a picture of fixed size.
        if (FSD->RollUpLeftPoint.x < FSD->RollUpRightPoint.x)
            CreateHSkinImage(FSD->RollUpLeftPoint.x, r->Width() - FSD->RollUpRightPoint.x, &b, r,
                             TRect(0, 0, r->Width(), r->Height()), cw, r->Height(), false);
        else
            b.Assign(r);
    } else if (FSD->LTPoint.x || FSD->LTPoint.y || FSD->RBPoint.x || FSD->RBPoint.y) {
        // The corner points passed on below must fit the present form size, so they are computed
        // first.
        CalcSkinRects();
        b.SetSize(FFormWidth, FFormHeight);
        CreateSkinImage(FSD->LTPoint, FSD->RTPoint, FSD->LBPoint, FSD->RBPoint, FSD->ClRect, NewLTPoint, NewRTPoint,
                        NewLBPoint, NewRBPoint, NewClRect, &b, pic, TRect(0, 0, pic->Width(), pic->Height()),
                        FFormWidth, FFormHeight, true, FSD->LeftStretch, FSD->TopStretch, FSD->RightStretch,
                        FSD->BottomStretch, FSD->StretchEffect, FSD->StretchType);
    } else {
        b.Assign(pic);
    }
    // The drawn object goes with this or with a skin change its paint
    // event's handler makes.
    // A handler that changed the list (the main menu's items) ends the walk.
    const unsigned generation = FObjectListGeneration;
    // Shows the objects that belong to the present state: those made for the rolled-up form or
    // those of the normal one.
    for (std::size_t k = 0; k < ObjectList.size(); ++k)
        if (TspActiveSkinObject* o = ObjectList[k].get(); o->Visible && o->RollUp == FRollUpState) {
            const TLifeWatch drawn(o);
            o->Draw(b.Canvas(), false);
            if (drawn.Gone() || generation != FObjectListGeneration) {
                // The canvas and bitmap are locals, so leaving here touches nothing of a component
                // that may be gone. The composed picture is dropped without being copied.
                c.SetHandle(nullptr);
                return;
            }
        }
    // The grip is left out when the form's state is not wsNormal, for instance when it is
    // maximized.
    if (FWindowStateInit == wsNormal)
        DrawSizeGrip(b.Canvas());
    BitBlt(DC, 0, 0, b.Width(), b.Height(), b.Canvas()->Handle(), 0, 0, SRCCOPY);
    c.SetHandle(nullptr);
}
