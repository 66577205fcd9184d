/*
 * Carries a splitter drag from press to release, and paints the skinned bar. The press looks up
 * the neighbour, works out its largest size and puts SplitKeyDown on the form's active control;
 * moves turn the pointer's offset into a size, put it to OnCanResize and apply it; release or
 * Escape ends the drag. FControl marks a running drag: while it is null, moves and releases do
 * nothing. Handlers raised on the way may free the splitter, so the code checks for that before
 * touching members again. The skinned class re-reads its skin entry at each paint and falls back
 * to a plain fill when no usable picture is found.
 */
#include "skin/controls/SkinSplitters.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentLinks.h"
#include "skin/controls/ValueControlParts.h"
#include "platform/user/Input.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinStrips.h"

#include <algorithm>

namespace {

TBitmap* ActivePictureOf(const TspSkinData& Data, int Index)
{
    // The index comes from the skin entry, so one outside the picture list gives null, which Paint
    // treats as having no picture.
    if (Index < 0 || Index >= static_cast<int>(Data.FActivePictures.size()))
        return nullptr;
    return Data.FActivePictures[Index].get();
}

// The right and bottom edges lie outside, so of two controls that touch, one holds the shared
// coordinate.
bool Holds(const TRect& R, TPoint P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }

}  // namespace

// ---- TspCustomSplitter ----------------------------------------------------------------

TspCustomSplitter::TspCustomSplitter(TComponent* AOwner) : TspSkinControl(AOwner)
{
    // Align and Cursor must stay equal to the defaults named in DeclarePublished, or a description
    // that leaves them out would load a different bar.
    SetAlign(alLeft);
    SetWidth(3);
    SetCursor(crHSplit);
}

TspCustomSplitter::~TspCustomSplitter()
{
    // A drag cut short by destruction gives the key handler back.
    ReleaseActiveControl();
}

void TspCustomSplitter::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The neighbour being resized or the control holding the keys went
    // during a drag: the drag goes on without it. A control that only
    // leaves for another owner lives on and gets its key handler back; one
    // being freed is past its own members.
    if (AComponent == FControl)
        FControl = nullptr;
    if (AComponent == FActiveControl) {
        // Clearing the field first makes ReleaseActiveControl skip the handler of a control that
        // is already being destroyed.
        if (IsBeingFreed(AComponent))
            FActiveControl = nullptr;
        ReleaseActiveControl();
    }
}

// The active control's key handler goes back to what it was, unless it was
// set to something else during the drag.
void TspCustomSplitter::ReleaseActiveControl()
{
    if (FActiveControl)
        ReleaseBoundHandler(FActiveControl->OnKeyDown, MakeEvent(this, &TspCustomSplitter::SplitKeyDown), FOldKeyDown);
    FActiveControl = nullptr;
    FOldKeyDown = TKeyEvent();
}

void TspCustomSplitter::SetMinSize(int Value)
{
    // A negative value is ignored and the old one stays.
    if (Value >= 0)
        FMinSize = Value;
}

// The split cursor follows the bar's direction whenever alignment moves it.
void TspCustomSplitter::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TspSkinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (Cursor() == crHSplit || Cursor() == crVSplit)
        SetCursor(Horizontal() ? crVSplit : crHSplit);
}

bool TspCustomSplitter::CanResize(int& NewSize)
{
    bool accept = true;
    // Without a handler accept stays true. The handler receives NewSize by reference and may
    // change it; the changed size is not clamped again by ComputeSplit.
    RaiseEvent(this, OnCanResize, this, NewSize, accept);
    return accept;
}

bool TspCustomSplitter::DoCanResize(int& NewSize)
{
    // OnCanResize may free the splitter: a freed one resizes nothing.
    const TLifeWatch watch(this);
    const bool ok = CanResize(NewSize);
    if (watch.Gone())
        return false;
    // ComputeSplit has already raised small sizes to FMinSize, so reaching the minimum is what
    // snaps. With MinSize 30, a pull to 25 arrives here as 30 and becomes 0, which collapses the
    // neighbour.
    if (ok && FAutoSnap && NewSize <= FMinSize)
        NewSize = 0;
    return ok;
}

// Finds the neighbour by position: takes the point one pixel beyond the bar on the side it is
// aligned to, and returns the first visible, enabled sibling that covers it. Null without a parent
// or with an alignment that has no side.
TControl* TspCustomSplitter::FindResizeTarget()
{
    TWinControl* p = Parent();
    if (!p)
        return nullptr;
    TPoint pt;
    switch (Align()) {
    case alTop: pt = TPoint(Left(), Top() - 1); break;
    case alBottom: pt = TPoint(Left(), Top() + Height()); break;
    case alLeft: pt = TPoint(Left() - 1, Top()); break;
    case alRight: pt = TPoint(Left() + Width(), Top()); break;
    default: return nullptr;
    }
    const bool before = Align() == alTop || Align() == alLeft;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (c == this || !c->Visible() || !c->Enabled())
            continue;
        TRect r(c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
        // A neighbour collapsed to nothing covers no point, so it is widened by one pixel towards
        // the tested point and can be dragged open again. On the left, a bar at 0 tests x = -1,
        // and an empty control at 0 becomes -1 to 0, which holds it.
        if (r.right - r.left == 0)
            (before ? r.left : r.right) += before ? -1 : 1;
        if (r.bottom - r.top == 0)
            (before ? r.top : r.bottom) += before ? -1 : 1;
        if (Holds(r, pt))
            return c;
    }
    return nullptr;
}

void TspCustomSplitter::ComputeSplit(int X, int Y, int& NewSize, int& Split)
{
    const TAlign a = Align();
    // X and Y are relative to the bar, which moves along as the neighbour is resized, so the
    // offset is added to the neighbour's present size. Pressed at x = 1 with width 100, a move to
    // x = 11 gives 110; once the bar has followed, the pointer is at x = 1 again and the offset is
    // 0.
    Split = a == alLeft || a == alRight ? X - FDownPos.x : Y - FDownPos.y;
    int s = 0;
    switch (a) {
    case alTop: s = FControl->Height() + Split; break;
    case alBottom: s = FControl->Height() - Split; break;
    case alLeft: s = FControl->Width() + Split; break;
    case alRight: s = FControl->Width() - Split; break;
    default: break;
    }
    NewSize = s;
    if (s < FMinSize)
        NewSize = FMinSize;
    else if (s > FMaxSize)
        NewSize = FMaxSize;
    // Brings Split back in line with the clamped size. Aligned right with width 100 and MinSize
    // 30, a Split of 80 gives 20; NewSize becomes 30 and Split 80 + (20 - 30) = 70.
    if (NewSize != s)
        Split += a == alBottom || a == alRight ? s - NewSize : NewSize - s;
}

void TspCustomSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    TspSkinControl::MouseDown(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    if (Button != mbLeft)
        return;
    // A previous drag may not have ended. Without this, SplitKeyDown could be saved below as the
    // old handler and would then call itself for each key.
    ReleaseActiveControl();
    SetComponentReference<TControl>(this, FControl, FindResizeTarget());
    FDownPos = TPoint(X, Y);
    if (!FControl)
        return;
    // The parent is not null here, since FindResizeTarget finds nothing without one.
    TWinControl* p = Parent();
    const bool sideways = Align() == alLeft || Align() == alRight;
    int used = 0;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        // Only visible neighbours take room, on either axis.
        if (!c->Visible())
            continue;
        if (sideways && (c->Align() == alLeft || c->Align() == alRight))
            used += c->Width();
        else if (!sideways && (c->Align() == alTop || c->Align() == alBottom))
            used += c->Height();
    }
    // The bar is itself among the aligned controls counted in used, while the neighbour's own size
    // is given back. Client width 400, MinSize 30, neighbour 100 and bar 3 give 400 - 30 - 103 +
    // 100 = 367, leaving 30 free beside the bar.
    FMaxSize = sideways ? p->ClientWidth() - FMinSize - used + FControl->Width()
                        : p->ClientHeight() - FMinSize - used + FControl->Height();
    // Gives FNewSize a value for this drag, so that a release without a move has a size to apply.
    ComputeSplit(X, Y, FNewSize, FSplit);
    if (TCustomForm* form = GetParentForm(this)) {
        if (TWinControl* active = form->ActiveControl()) {
            SetComponentReference(this, FActiveControl, active);
            FOldKeyDown = active->OnKeyDown;
            active->OnKeyDown = MakeEvent(this, &TspCustomSplitter::SplitKeyDown);
        }
    }
}

void TspCustomSplitter::MouseMove(TShiftState Shift, int X, int Y)
{
    // OnMouseMove, OnCanResize and OnMoved may free the splitter.
    const TLifeWatch watch(this);
    TspSkinControl::MouseMove(Shift, X, Y);
    if (watch.Gone())
        return;
    if (!Shift.Contains(ssLeft) || !FControl)
        return;
    int size = 0, split = 0;
    ComputeSplit(X, Y, size, split);
    const bool resize = DoCanResize(size);
    if (watch.Gone())
        return;
    // A refused size leaves FNewSize at the last accepted one, and that is what MouseUp applies.
    if (resize) {
        FNewSize = size;
        FSplit = split;
        ApplyNewSize();
    }
}

void TspCustomSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    TspSkinControl::MouseUp(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    if (!FControl)
        return;
    // Returns at once when the last move has already applied this size.
    ApplyNewSize();
    if (!watch.Gone())
        EndSplitDrag();
}

void TspCustomSplitter::ApplyNewSize()
{
    // FOldSize starts at -1, which no clamped size equals while MinSize is zero or more, so the
    // first size goes through.
    if (FNewSize == FOldSize || !FControl)
        return;
    TWinControl* p = Parent();
    switch (Align()) {
    case alTop:
        FControl->SetHeight(FNewSize);
        break;
    case alLeft:
        FControl->SetWidth(FNewSize);
        break;
    case alBottom:
    case alRight: {
        // Position and size change together; alignment waits for both.
        p->DisableAlign();
        try {
            if (Align() == alBottom)
                FControl->SetBounds(FControl->Left(), FControl->Top() + FControl->Height() - FNewSize,
                                    FControl->Width(), FNewSize);
            else
                FControl->SetBounds(FControl->Left() + FControl->Width() - FNewSize, FControl->Top(), FNewSize,
                                    FControl->Height());
        } catch (...) {
            // DisableAlign and EnableAlign must pair even when SetBounds throws, or the parent
            // would stop aligning its children.
            p->EnableAlign();
            throw;
        }
        p->EnableAlign();
        break;
    }
    default:
        break;
    }
    // Repaints the bar before OnMoved, whose handler may run for long.
    Update();
    // OnMoved may free the splitter.
    if (!RaiseEvent(this, OnMoved, this))
        return;
    FOldSize = FNewSize;
}

void TspCustomSplitter::SplitKeyDown(TObject* Sender, WORD& Key, TShiftState Shift)
{
    // Escape is not passed on to the control's own handler. The size already applied stays.
    if (Key == VK_ESCAPE)
        EndSplitDrag();
    else
        RaiseEvent(Sender, FOldKeyDown, Sender, Key, Shift);  // the focused control's own key handler
}

void TspCustomSplitter::EndSplitDrag()
{
    // Dropping the neighbour first makes later moves do nothing. OnMoved comes last because its
    // handler may free the splitter, and no member is used after it.
    FControl = nullptr;
    ReleaseActiveControl();
    RaiseEvent(this, OnMoved, this);
}

void TspCustomSplitter::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_ERASEBKGND) {
        // A result of 1 tells Windows that the background is done, which avoids a flash of the
        // background colour before Paint.
        Message.Result = 1;
        return;
    }
    TspSkinControl::WndProc(Message);
}

void TspCustomSplitter::DeclarePublished(TPublisher<TspCustomSplitter>& P)
{
    using C = TspCustomSplitter;
    // A splitter starts as a vertical bar on the left with the split cursor:
    // those are the values a description leaves out.
    P.Property("Align", &C::Align, &C::SetAlign, alLeft);
    P.Property("Cursor", &C::Cursor, &C::SetCursor, crHSplit).WithIdents(&CursorIdents());
    // These defaults repeat the initial values of FMinSize and FAutoSnap in the header; change
    // both together.
    P.Property("MinSize", &C::MinSize, &C::SetMinSize, 30);
    P.Property("AutoSnap", &C::AutoSnap, &C::SetAutoSnap, true);
    P.Property("OnCanResize", &C::OnCanResize);
    P.Property("OnMoved", &C::OnMoved);
    P.Property("OnPaint", &C::OnPaint);
}

// ---- TspSkinSplitterEx ------------------------------------------------------------------

TspSkinSplitterEx::TspSkinSplitterEx(TComponent* AOwner) : TspCustomSplitter(AOwner) { FSkinDataName = "vsplitter"; }

TspSkinSplitterEx::~TspSkinSplitterEx() = default;

void TspSkinSplitterEx::GetSkinData()
{
    TspSkinControl::GetSkinData();
    // Cleared before the early returns, so a missing entry or one of another kind leaves no
    // picture from an earlier skin.
    FSkinPicture = nullptr;
    if (FIndex == -1)
        return;
    auto* s = dynamic_cast<TspDataSkinSplitterControl*>(FSD->CtrlList[FIndex].get());
    if (!s)
        return;
    LTPt = s->LTPoint;
    RTPt = s->RTPoint;
    LBPt = s->LBPoint;
    SkinRect = s->SkinRect;
    StretchEffect = s->StretchEffect;
    FSkinPicture = ActivePictureOf(*FSD, s->PictureIndex);
    GripperRect = s->GripperRect;
    GripperTransparent = s->GripperTransparent;
    GripperTransparentColor = s->GripperTransparentColor;
}

void TspSkinSplitterEx::ChangeSkinData()
{
    GetSkinData();
    // The bar's thickness follows the skin: a SkinRect 8 high makes a horizontal bar 8 high.
    // Without a picture it takes DefaultSize. The length is left to alignment.
    const bool skinned = FIndex != -1 && FSkinPicture;
    if (Horizontal())
        SetHeight(skinned ? SkinRect.bottom - SkinRect.top : FDefaultSize);
    else
        SetWidth(skinned ? SkinRect.right - SkinRect.left : FDefaultSize);
    Repaint();
}

void TspSkinSplitterEx::Paint()
{
    if (Width() < 1 || Height() < 1)
        return;
    // The picture belongs to the skin data, so the pointer is fetched again instead of trusting
    // one from an earlier paint.
    GetSkinData();
    TCanvas* c = Canvas();
    // An entry of another kind, or one without a picture, draws the plain look.
    if (FIndex == -1 || !FSkinPicture || Align() == alNone || Align() == alClient) {
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(ClientRect());
        return;
    }
    TBitmap b;
    // The first two arguments below are the lengths of the end pieces. A SkinRect 100 wide with
    // LTPt.x 10 and RTPt.x 90 has ends of 10 and 100 - 90 = 10.
    const int sw = SkinRect.right - SkinRect.left, sh = SkinRect.bottom - SkinRect.top;
    if (Horizontal())
        CreateHSkinImage(LTPt.x, sw - RTPt.x, &b, FSkinPicture, SkinRect, Width(), sh, StretchEffect);
    else
        CreateVSkinImage(LTPt.y, sh - LBPt.y, &b, FSkinPicture, SkinRect, sw, Height(), StretchEffect);
    const int gw = GripperRect.right - GripperRect.left, gh = GripperRect.bottom - GripperRect.top;
    if (gw > 0 && gh > 0) {
        TBitmap g;
        g.SetSize(gw, gh);
        g.Canvas()->CopyRect(TRect(0, 0, gw, gh), FSkinPicture->Canvas(), GripperRect);
        if (GripperTransparent) {
            MakeTransparent(g, GripperTransparentColor);
        }
        // Centres the gripper by halving each size separately: an image 101 wide with a gripper 20
        // wide puts it at 50 - 10 = 40.
        b.Canvas()->Draw(b.Width() / 2 - gw / 2, b.Height() / 2 - gh / 2, &g);
    }
    c->Draw(0, 0, &b);
}

void TspSkinSplitterEx::DeclarePublished(TPublisher<TspSkinSplitterEx>& P)
{
    using C = TspSkinSplitterEx;
    // Both defaults must match the constructor's skin name and the initial FDefaultSize.
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, "vsplitter");
    P.Property("DefaultSize", &C::DefaultSize, &C::SetDefaultSize, 10);
}

void RegisterSkinSplitterClasses() { RegisterClasses<TspCustomSplitter, TspSkinSplitterEx>(); }
