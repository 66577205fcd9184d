/*
 * Turns picture indexes and piece rectangles into something that can be drawn. The picture lookup
 * answers null for an unusable index or an empty bitmap, and composing depends on that null and on
 * the bounds check before it reads any pixels. The work area lookup stands apart and asks only the
 * platform's screen and application objects.
 */
#include "skin/forms/MenuPieces.h"

#include "platform/gui/Forms.h"
#include "skin/core/LayerManager.h"
#include "skin/core/SkinImage.h"

TBitmap* ActivePictureAt(TspSkinData* SD, int Index)
{
    if (!SD || Index < 0 || Index >= static_cast<int>(SD->FActivePictures.size()))
        return nullptr;
    TBitmap* b = SD->FActivePictures[static_cast<std::size_t>(Index)].get();
    return b && !b->Empty() ? b : nullptr;
}

bool PieceInPicture(TBitmap* Picture, const TRect& R)
{
    return Picture && R.right > R.left && R.bottom > R.top && R.left >= 0 && R.top >= 0 &&
           R.right <= Picture->Width() && R.bottom <= Picture->Height();
}

void FitStripEnds(int& LO, int& RO, int PieceWidth)
{
    // With LO 6, RO 5 and PieceWidth 10 the ends add up to 11, so both become 0. A sum of exactly
    // 10 is dropped too.
    if (LO < 0 || RO < 0 || LO + RO >= PieceWidth)
        LO = RO = 0;
}

TRect ButtonPieceLook(const TspDataSkinButtonControl* P, bool Down, bool Hot)
{
    auto filled = [](const TRect& R) { return R.right > R.left && R.bottom > R.top; };
    const TRect active = filled(P->ActiveSkinRect) ? P->ActiveSkinRect : P->SkinRect;
    if (Down)
        return filled(P->DownSkinRect) ? P->DownSkinRect : active;
    return Hot ? active : P->SkinRect;
}

bool ComposePieceLook(TBitmap* Dst, TspSkinData* SD, const TspDataSkinCustomControl* P, const TRect& Src, int Width,
                      int Height)
{
    TBitmap* pic = P ? ActivePictureAt(SD, P->PictureIndex) : nullptr;
    if (!pic || !PieceInPicture(pic, Src) || Width <= 0 || Height <= 0)
        return false;
    // Growth over the normal size, measured on SkinRect even when Src is another look. Right-hand
    // points move by dw and lower ones by dh: SkinRect 20 wide and Width 50 give dw 30.
    const int dw = Width - (P->SkinRect.right - P->SkinRect.left), dh = Height - (P->SkinRect.bottom - P->SkinRect.top);
    const TPoint rt(P->RTPoint.x + dw, P->RTPoint.y), lb(P->LBPoint.x, P->LBPoint.y + dh),
        rb(P->RBPoint.x + dw, P->RBPoint.y + dh);
    const TRect cl(P->ClRect.left, P->ClRect.top, P->ClRect.right + dw, P->ClRect.bottom + dh);
    CreateSkinImage(P->LTPoint, P->RTPoint, P->LBPoint, P->RBPoint, P->ClRect, P->LTPoint, rt, lb, rb, cl, Dst, pic, Src,
                    Width, Height, true, P->LeftStretch, P->TopStretch, P->RightStretch, P->BottomStretch,
                    P->StretchEffect, P->StretchType);
    return !Dst->Empty();
}

TRect ActiveFormWorkArea()
{
    TRect area(0, 0, 0, 0);
    TCustomForm* f = Screen ? Screen->ActiveCustomForm() : nullptr;
    if (!f && Application && Application->MainForm() && Application->MainForm()->Visible())
        f = Application->MainForm();
    if (f && f->HandleAllocated())
        GetMonitorArea(f->Handle(), true, area);
    else
        GetPrimaryArea(true, area);
    return area;
}
