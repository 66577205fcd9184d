/*
 * Draws one frame of a picture strip as a control, and animates it by changing the frame number on
 * a timer. The strip comes either from the skin, when FIndex is not -1, or from the built-in
 * image. GetSkinData settles which one applies and fills in the shared frame size, count and
 * placement, so it runs before sizing, painting and each timer tick. Frame numbers start at 1, and
 * a resize snaps the control to the size of one frame. The animated control adds single, cycling
 * and mouse-driven runs on top of this.
 */
#include "skin/controls/SkinAnimate.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/user/WindowRegion.h"
#include "skin/core/SkinControlPieces.h"
#include "skin/core/SkinImage.h"

// ---- TspFrameSkinControl -----------------------------------------------------------------

TspFrameSkinControl::TspFrameSkinControl(TComponent* AOwner)
    : TspSkinControl(AOwner), FDefaultImage(std::make_unique<TBitmap>()), FDefaultMask(std::make_unique<TBitmap>())
{
}

// The region belongs to the window (SetWindowRgn): it goes with the window.
TspFrameSkinControl::~TspFrameSkinControl() { FRgn = nullptr; }

// The frame sizes are checked as well as the image because whole division can give zero: an image
// 3 pixels wide split into 5 frames has FrameW 0.
bool TspFrameSkinControl::HasFrameSource() const
{
    if (FIndex != -1)
        return HasSkinStrip();
    return !FDefaultImage->Empty() && FrameW > 0 && FrameH > 0;
}

void TspFrameSkinControl::DefaultSourceChanged()
{
    GetSkinData();
    GetDefaultFrameSize();
    if (FIndex == -1 && HasFrameSource())
        SetBounds(Left(), Top(), FrameW, FrameH);
    Repaint();
}

void TspFrameSkinControl::SetDefaultImage(TBitmap* Value)
{
    FDefaultImage->Assign(Value);
    // Written directly because SetFrame does nothing while there is no frame source, and the
    // source is only worked out again in the call below.
    FFrame = 1;
    DefaultSourceChanged();
}

void TspFrameSkinControl::SetDefaultMask(TBitmap* Value)
{
    FDefaultMask->Assign(Value);
    UpdateRegion();
    Repaint();
}

void TspFrameSkinControl::SetDefaultFramesCount(int Value)
{
    // GetDefaultFrameSize divides by this count, so zero and negative values become 1.
    FDefaultFramesCount = Value < 1 ? 1 : Value;
    DefaultSourceChanged();
}

void TspFrameSkinControl::SetDefaultFramesPlacement(TFramesPlacement Value)
{
    FDefaultFramesPlacement = Value;
    DefaultSourceChanged();
}

void TspFrameSkinControl::SetFrame(int Value)
{
    if (!HasFrameSource())
        return;
    // Keeps the number within 1 to FramesCount: with 8 frames, 0 becomes 1 and 12 becomes 8. An
    // unchanged result returns before the repaint.
    int v = Value <= 0 ? 1 : Value;
    if (v > FramesCount)
        v = FramesCount;
    if (v == FFrame)
        return;
    FFrame = v;
    Repaint();
}

void TspFrameSkinControl::GetDefaultFrameSize()
{
    // Leaves the shared frame fields alone while a skin strip is in use, since they then describe
    // that strip.
    if (FIndex != -1 || FDefaultImage->Empty())
        return;
    FramesCount = FDefaultFramesCount;
    FramesPlacement = FDefaultFramesPlacement;
    if (FramesPlacement == fpHorizontal) {
        // Whole division drops the remainder: 100 pixels in 3 frames gives 33 each, and the last
        // column is never shown.
        FrameW = FDefaultImage->Width() / FramesCount;
        FrameH = FDefaultImage->Height();
    } else {
        FrameW = FDefaultImage->Width();
        FrameH = FDefaultImage->Height() / FramesCount;
    }
}

void TspFrameSkinControl::GetSkinData()
{
    TspSkinControl::GetSkinData();
    FFramePiece = false;
    if (FIndex == -1) {
        GetDefaultFrameSize();
        return;
    }
    auto* f = dynamic_cast<TspDataSkinFrameControl*>(FSD->CtrlList[FIndex].get());
    if (!f) {
        // An entry of another kind draws the built-in look.
        FIndex = -1;
        GetDefaultFrameSize();
        return;
    }
    FFramePiece = true;
    SkinRect = f->SkinRect;
    CursorIndex = f->CursorIndex;
    // Gives null for an index outside the picture list, so a skin entry without a mask simply has
    // no MaskPicture.
    auto picture = [this](int i) -> TBitmap* {
        return i >= 0 && i < static_cast<int>(FSD->FActivePictures.size()) ? FSD->FActivePictures[i].get() : nullptr;
    };
    Picture = picture(f->PictureIndex);
    MaskPicture = picture(f->MaskPictureIndex);
    FramesPlacement = f->FramesPlacement;
    // A skin strip counts as at least two frames, unlike the built-in image, which may have one. A
    // strip 200 wide with 4 frames side by side gives FrameW 50.
    FramesCount = f->FramesCount < 2 ? 2 : f->FramesCount;
    const int w = SkinRect.right - SkinRect.left, h = SkinRect.bottom - SkinRect.top;
    FrameW = FramesPlacement == fpHorizontal ? w / FramesCount : w;
    FrameH = FramesPlacement == fpHorizontal ? h : h / FramesCount;
    // A strip without a picture or with frames of no size is no frame source:
    // the built-in look stands in.
    if (!HasSkinStrip())
        FIndex = -1;
}

void TspFrameSkinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    GetSkinData();
    // Only a change of size is replaced by the frame size; a plain move keeps the current one.
    // With frames of 50 by 40, a request for 80 by 80 ends as 50 by 40.
    const bool pinned = (AWidth != Width() || AHeight != Height()) && HasFrameSource();
    if (pinned) {
        AWidth = FrameW;
        AHeight = FrameH;
    }
    TspSkinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (pinned) {
        UpdateRegion();
        Repaint();
    }
}

// Shapes the window from the mask of the source in use. It needs a parent, without which the
// window handle can't be created.
void TspFrameSkinControl::UpdateRegion()
{
    if (!HandleAllocated() && !Parent())
        return;
    TBitmap* mask = nullptr;
    if (FIndex == -1 && !FDefaultMask->Empty())
        mask = FDefaultMask.get();
    else if (FIndex != -1 && MaskPicture)
        mask = MaskPicture;
    if (!Parent())
        return;
    if (mask) {
        HRGN rgn = nullptr;
        CreateRegionFromMask(rgn, mask);
        // The system owns the region after this call, so it is not deleted here. FRgn then only
        // records that one is set, which lets the branch below remove it once the mask is gone.
        SetWindowRgn(Handle(), rgn, 1);
        FRgn = rgn;
    } else if (FRgn) {
        SetWindowRgn(Handle(), nullptr, 1);
        FRgn = nullptr;
    }
}

void TspFrameSkinControl::ChangeSkinData()
{
    GetSkinData();
    if (FIndex == -1 && !FDefaultImage->Empty()) {
        // GetSkinData may have filled the frame fields from a strip before rejecting it, so they
        // are taken again from the built-in image.
        GetDefaultFrameSize();
        UpdateRegion();
        if (HasFrameSource())
            SetBounds(Left(), Top(), FrameW, FrameH);
        Repaint();
        return;
    }
    // The new skin may have fewer frames: going from 8 to 4 turns frame 6 into 4. Otherwise the
    // drawing would read beyond the strip.
    if (FIndex != -1 && FFrame > FramesCount)
        FFrame = FramesCount;
    SetSkinCursor();
    bool sized = false;
    if (FIndex != -1 && (Width() != FrameW || Height() != FrameH)) {
        // This changes the size, so SetBounds itself updates the region and repaints; the sized
        // flag avoids doing both twice.
        SetBounds(Left(), Top(), FrameW, FrameH);
        sized = true;
    }
    if (!sized) {
        UpdateRegion();
        Repaint();
    }
}

void TspFrameSkinControl::Loaded()
{
    TspSkinControl::Loaded();
    GetDefaultFrameSize();
    if (FIndex == -1 && !FSD)
        UpdateRegion();
}

void TspFrameSkinControl::DrawSkinImage(TBitmap* B)
{
    B->SetSize(FrameW, FrameH);
    // Frames count from 1 but offsets from 0. Frame 3 with FrameW 50 and SkinRect.left 10 is
    // copied from x 110 to 160.
    const int k = FFrame - 1;
    const TRect src = FramesPlacement == fpHorizontal
                          ? TRect(SkinRect.left + k * FrameW, SkinRect.top, SkinRect.left + (k + 1) * FrameW, SkinRect.top + FrameH)
                          : TRect(SkinRect.left, SkinRect.top + k * FrameH, SkinRect.left + FrameW, SkinRect.top + (k + 1) * FrameH);
    B->Canvas()->CopyRect(TRect(0, 0, FrameW, FrameH), Picture->Canvas(), src);
}

void TspFrameSkinControl::DrawDefaultImage(TBitmap* B)
{
    // With nothing to show, a plain bordered box marks the control's area, and B keeps the size
    // the caller gave it.
    if (!HasFrameSource()) {
        B->Canvas()->Brush()->SetColor(clBtnFace);
        B->Canvas()->FillRect(ClientRect());
        B->Canvas()->Brush()->SetColor(clBtnShadow);
        B->Canvas()->FrameRect(ClientRect());
        return;
    }
    B->SetSize(FrameW, FrameH);
    const int k = FFrame - 1;
    const TRect src = FramesPlacement == fpHorizontal ? TRect(k * FrameW, 0, (k + 1) * FrameW, FrameH)
                                                      : TRect(0, k * FrameH, FrameW, (k + 1) * FrameH);
    B->Canvas()->CopyRect(TRect(0, 0, FrameW, FrameH), FDefaultImage->Canvas(), src);
}

void TspFrameSkinControl::Paint()
{
    GetSkinData();
    TspSkinControl::Paint();
}

void TspFrameSkinControl::WndProc(TMessage& Message)
{
    if (PaintIntoHandedDC(Message))
        return;
    TspSkinControl::WndProc(Message);
}

void TspFrameSkinControl::DeclarePublished(TPublisher<TspFrameSkinControl>& P)
{
    using C = TspFrameSkinControl;
    P.Property("DefaultImage", &C::DefaultImage, &C::SetDefaultImage);
    P.Property("DefaultMask", &C::DefaultMask, &C::SetDefaultMask);
    P.Property("DefaultFramesCount", &C::DefaultFramesCount, &C::SetDefaultFramesCount, 1);
    P.Property("DefaultFramesPlacement", &C::DefaultFramesPlacement, &C::SetDefaultFramesPlacement, fpHorizontal);
}

// ---- TspSkinAnimate ------------------------------------------------------------------------

TspSkinAnimate::TspSkinAnimate(TComponent* AOwner) : TspFrameSkinControl(AOwner), FAnimateTimer(new TTimer(nullptr))
{
    // The timer has no owner component, so the destructor deletes it. It stays off until Start.
    FAnimateTimer->SetEnabled(false);
    FAnimateTimer->SetInterval(50);
    FAnimateTimer->SetOnTimer(MakeEvent(this, &TspSkinAnimate::AnimateTimerTick));
    SetBounds(0, 0, 50, 50);
}

TspSkinAnimate::~TspSkinAnimate() { delete FAnimateTimer; }

void TspSkinAnimate::SetActive(bool Value)
{
    // Without a frame source just the flag changes, and neither event is raised.
    FActive = Value;
    GetSkinData();
    if (!HasFrameSource())
        return;
    if (Value)
        Start();
    else
        Stop();
}

void TspSkinAnimate::Start()
{
    // A single run starts over at the first frame, without a repaint.
    if (!FCycleMode && !FButtonMode)
        RewindQuietly();
    FAnimateTimer->SetEnabled(true);
    // Raised last, so no member is touched after a handler that might free the control.
    RaiseEvent(this, OnStart, this);
}

void TspSkinAnimate::Stop()
{
    FAnimateTimer->SetEnabled(false);
    RaiseEvent(this, OnStop, this);
}

// Moves one frame per tick. In button mode the frames run forward while the mouse is inside and
// back to 1 once it has left: leaving at frame 3 shows 2, then 1. In cycle mode the last frame is
// followed by the first.
void TspSkinAnimate::AnimateTimerTick(TObject*)
{
    GetSkinData();
    if (!HasFrameSource())
        return;
    if (!FButtonMode || FMouseIn) {
        if (Frame() < FramesCount)
            SetFrame(Frame() + 1);
        else if (Frame() > FramesCount)
            Stop();
        else if (FCycleMode)
            SetFrame(1);
    } else if (Frame() > 1) {
        SetFrame(Frame() - 1);
    }
}

void TspSkinAnimate::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
        TspFrameSkinControl::WndProc(Message);
        // Once the control has been freed, even reading ComponentState would touch dead memory, so
        // this test comes first.
        if (watch.Gone())
            return;
        if (ComponentState().Contains(csDesigning))
            return;
        GetSkinData();
        if (!HasFrameSource())
            return;
        FMouseIn = Message.Msg == CM_MOUSEENTER;
        // Leaving starts the timer too, because the walk back to the first frame needs ticks as
        // well.
        if (FButtonMode)
            Start();
        return;
    }
    TspFrameSkinControl::WndProc(Message);
}

void TspSkinAnimate::DeclarePublished(TPublisher<TspSkinAnimate>& P)
{
    using C = TspSkinAnimate;
    P.Property("CycleMode", &C::CycleMode, &C::SetCycleMode, false);
    P.Property("ButtonMode", &C::ButtonMode, &C::SetButtonMode, false);
    // The default of 50 matches the interval set in the constructor; change the two together.
    P.Property("TimerInterval", &C::TimerInterval, &C::SetTimerInterval, 50u);
    P.Property("Active", &C::Active, &C::SetActive, false);
    P.Property("OnStart", &C::OnStart);
    P.Property("OnStop", &C::OnStop);
}

void RegisterSkinAnimateClasses() { RegisterClasses<TspFrameSkinControl, TspSkinAnimate>(); }
