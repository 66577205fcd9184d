/*
 * Lays out a bar of buttons, hands shared settings on to them, and scrolls them sideways when they
 * do not fit. UpdateScrolling compares the children's extent with the client width and shows or
 * hides two scroll buttons, which live in the window's non-client area: WM_NCCALCSIZE reserves
 * their room, WM_NCHITTEST gives them hit codes of their own, and the non-client mouse messages
 * press them and run a timer that calls ScrollPage. SPosition is the distance scrolled, and the
 * children's real coordinates are already shifted by it. FInUpdate keeps the layout from
 * re-entering itself while the code moves children.
 */
#include "skin/controls/SkinToolBar.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gui/ImgList.h"
#include "platform/user/Input.h"
#include "platform/user/Painting.h"
#include "platform/user/WindowRegion.h"
#include "skin/controls/SkinBevels.h"
#include "skin/controls/SkinButtons.h"
#include "skin/controls/SkinMenuButtons.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinStrips.h"

#include <algorithm>

namespace {

// Used both to reserve room in WM_NCCALCSIZE and to place the buttons in PaintScrollButtons; the
// two must agree.
constexpr int kButtonWidth = 12;
// Milliseconds between two looks at the cursor in LeaveTick.
constexpr unsigned kLeavePoll = 100;
// For the flat look that DrawScrollButton falls back to. A TColor keeps blue in its high byte and
// red in its low one.
constexpr TColor kHotFrame = 0x800000, kHotFill = 0xD2BDB6, kDownFill = 0xB59385;

// A rectangle with its edges swapped counts as empty too.
bool EmptyRect(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

}  // namespace

TspSkinToolBar::TspSkinToolBar(TComponent* AOwner) : TspSkinPanel(AOwner)
{
    // The skin name and border style repeat the defaults in DeclarePublished and must change
    // together with them.
    FSkinDataName = "toolpanel";
    FBorderStyle = TspSkinBorderStyle::bvNone;
    ForcebackGround = false;
    FDefaultHeight = 0;
    SetHeight(25);
}

TspSkinToolBar::~TspSkinToolBar()
{
    // Both timers are owned by the bar and outlive this body, so they are stopped here, before a
    // tick could reach a half-destroyed bar.
    StopScrollTimer();
    if (FLeaveTimer)
        FLeaveTimer->SetEnabled(false);
}

// ---- properties ----

void TspSkinToolBar::SetCanScroll(bool Value)
{
    // Stored first, because the frame change that ShowScrollButtons causes comes back through
    // WndProc, which looks at FCanScroll.
    FCanScroll = Value;
    if (Value)
        UpdateScrolling();
    else
        ShowScrollButtons(false);
}

void TspSkinToolBar::SetScrollOffset(int Value)
{
    // Negative values are ignored. Zero is allowed and makes ScrollPage move by a whole client
    // width.
    if (Value >= 0)
        FScrollOffset = Value;
}

void TspSkinToolBar::SetScrollTimerInterval(int Value)
{
    // StartScrollTimer casts the interval to unsigned, so zero and negative values are refused
    // here.
    if (Value > 0)
        FScrollTimerInterval = Value;
}

void TspSkinToolBar::SetShowCaptions(bool Value)
{
    if (FShowCaptions == Value)
        return;
    FShowCaptions = Value;
    if (FAutoShowHideCaptions)
        for (int i = 0; i < ControlCount(); ++i)
            if (auto* b = dynamic_cast<TspSkinSpeedButton*>(Controls(i)))
                b->SetShowCaption(Value);
    // Both widths must be set. With 200 for captions and 0 for none, hiding the captions would
    // otherwise shrink the bar to nothing.
    if (FWidthWithCaptions != 0 && FWidthWithoutCaptions != 0)
        SetWidth(Value ? FWidthWithCaptions : FWidthWithoutCaptions);
}

void TspSkinToolBar::SetFlat(bool Value)
{
    FFlat = Value;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TspSkinSpeedButton*>(Controls(i)))
            b->SetFlat(Value);
}

void TspSkinToolBar::SetImages(TCustomImageList* Value)
{
    SetComponentReference(this, FImages, Value);
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TspSkinSpeedButton*>(Controls(i)))
            b->Repaint();
}

void TspSkinToolBar::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinPanel::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The same list may serve in several of these roles, so each field is tested on its own.
    if (AComponent == FImages)
        FImages = nullptr;
    if (AComponent == FHotImages)
        FHotImages = nullptr;
    if (AComponent == FDisabledImages)
        FDisabledImages = nullptr;
}

void TspSkinToolBar::GetSkinData()
{
    TspSkinPanel::GetSkinData();
    // Reset before the lookups, so that a skin without a "resizebutton" entry, or with one of
    // another kind, leaves null and DrawScrollButton uses the flat look.
    ButtonData = nullptr;
    if (FIndex == -1)
        return;
    const int i = FSD->GetControlIndex("resizebutton");
    if (i != -1)
        ButtonData = dynamic_cast<TspDataSkinButtonControl*>(FSD->CtrlList[i].get());
}

void TspSkinToolBar::SetSkinData(TspSkinData* Value)
{
    TspSkinPanel::SetSkinData(Value);
    // Speed buttons and bevels take the bar's skin data; children of other kinds are left alone.
    for (int i = 0; i < ControlCount(); ++i) {
        if (auto* b = dynamic_cast<TspSkinSpeedButton*>(Controls(i)))
            b->SetSkinData(Value);
        else if (auto* v = dynamic_cast<TspSkinBevel*>(Controls(i)))
            v->SetSkinData(Value);
    }
}

void TspSkinToolBar::SetSkinDataName(const std::string& Value)
{
    TspSkinPanel::SetSkinDataName(Value);
    const TComponentState cs = ComponentState();
    // The children's piece names are rewritten only while designing. At run time and while
    // loading, their own names stand.
    if (!cs.Contains(csDesigning) || cs.Contains(csLoading))
        return;
    // Speed buttons, menu speed buttons and those with a drop-down part each
    // take the bar piece's matching button piece.
    auto pieceFor = [&Value](const TspSkinSpeedButton* b) -> const char* {
        // The first two names give one piece to every kind of speed button. Otherwise size and
        // kind combine: "bigtoolpanel" with a menu button in track mode gives
        // "bigtoolmenutrackbutton", and a bar name not listed here gives the small set.
        if (Value == "resizetoolpanel")
            return "resizetoolbutton";
        if (Value == "panel")
            return "resizebutton";
        const bool big = Value == "bigtoolpanel";
        auto* m = dynamic_cast<const TspSkinMenuSpeedButton*>(b);
        if (!m)
            return big ? "bigtoolbutton" : "toolbutton";
        if (m->TrackButtonMode())
            return big ? "bigtoolmenutrackbutton" : "toolmenutrackbutton";
        return big ? "bigtoolmenubutton" : "toolmenubutton";
    };
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TspSkinSpeedButton*>(Controls(i)))
            b->SkinDataName = pieceFor(b);
}

// ---- layout and scrolling ----

void TspSkinToolBar::CenterControls()
{
    const TRect r = GetSkinClientRect();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // Aligned children get their place from the alignment code; centring them would work
        // against it.
        if (c->Align() != alNone)
            continue;
        // With a client area from 0 to 25, a child 20 high goes to 0 + 12 - 10 = 2. Top is set
        // only when it differs, so that a realignment caused by the move finds nothing left to do.
        const int top = r.top + (r.bottom - r.top) / 2 - c->Height() / 2;
        if (c->Top() != top)
            c->SetTop(top);
    }
}

void TspSkinToolBar::AlignControls(TControl* AControl, TRect& Rect)
{
    TspSkinPanel::AlignControls(AControl, Rect);
    // Set while UpdateScrolling or ScrollPage moves the children; going on would change the scroll
    // state halfway through.
    if (FInUpdate)
        return;
    if (FAdjustControls)
        CenterControls();
    if (FCanScroll)
        UpdateScrolling();
}

void TspSkinToolBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    const int oldWidth = Width();
    TspSkinPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FAdjustControls && !FInUpdate)
        CenterControls();
    if (FCanScroll) {
        // Records how far the bar has just grown, for UpdateScrolling to scroll back by: 200 to
        // 250 gives 50. Shrinking, or growing from no width, gives 0.
        FHSizeOffset = oldWidth > 0 && Width() > oldWidth ? Width() - oldWidth : 0;
        UpdateScrolling();
    }
}

void TspSkinToolBar::UpdateScrolling()
{
    if (FInUpdate)
        return;
    FInUpdate = true;
    // The right edge of the rightmost visible child, in shifted coordinates; zero means there is
    // nothing to scroll.
    int a = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->Visible())
            a = std::max(a, Controls(i)->Left() + Controls(i)->Width());
    if (a == 0) {
        ShowScrollButtons(false);
        FInUpdate = false;
        return;
    }
    int cw = ClientWidth();
    // Adding the scrolled distance gives the full content width: scrolled by 50 with the last
    // child ending at 250, it is 300.
    const int e = SPosition + a;
    if (cw >= e) {
        // Everything fits, so the children go back to their unscrolled places before the state is
        // cleared.
        if (SPosition > 0)
            ScrollBy(SPosition, 0);
        FHSizeOffset = SMax = SPosition = SPage = SOldPosition = 0;
        ShowScrollButtons(false);
    } else {
        if (!Buttons[0].Visible) {
            ShowScrollButtons(true);
            // Showing the buttons narrows the client area, so the width is read again.
            cw = ClientWidth();
        }
        if (SPosition > 0 && a < cw && FHSizeOffset > 0) {
            // The bar grew while scrolled: the children come back by the growth.
            FHSizeOffset = std::min(FHSizeOffset, SPosition);
            SMax = e - 1;
            SPosition -= FHSizeOffset;
            SPage = cw;
            ScrollBy(FHSizeOffset, 0);
        } else if (FHSizeOffset == 0 && e - 1 < SMax && SPosition > 0 && a < cw) {
            // The content shrank while scrolled.
            SMax = e - 1;
            // Closes the gap at the right end. The content is wider than the client area here, so
            // cw - a is less than SPosition and the position stays positive.
            SPosition -= cw - a;
            SPage = cw;
            ScrollBy(cw - a, 0);
            FHSizeOffset = 0;
        } else {
            // SMax is the last content pixel and SPage the visible width, so the furthest position
            // is SMax - SPage + 1. Content 300 in a client width of 200 gives 299 - 200 + 1 = 100.
            SMax = e - 1;
            SPage = cw;
            FHSizeOffset = 0;
        }
        // ScrollPage moves the children by the difference of these two, so they must be equal
        // whenever the children are in place.
        SOldPosition = SPosition;
    }
    FInUpdate = false;
}

void TspSkinToolBar::ScrollPage(bool Right)
{
    const int step = FScrollOffset != 0 ? FScrollOffset : ClientWidth();
    if (Right)
        SPosition = std::min(SPosition + step, SMax - SPage + 1);
    else
        SPosition = std::max(0, SPosition - step);
    // The clamp left the position where it was: the end is reached, and a running timer has no
    // more to do.
    if (SPosition == SOldPosition) {
        StopScrollTimer();
        return;
    }
    FInUpdate = true;
    // Going right raises SPosition, so the children move left by the same amount.
    ScrollBy(-(SPosition - SOldPosition), 0);
    FInUpdate = false;
    SOldPosition = SPosition;
    Repaint();
    UpdateScrolling();
}

void TspSkinToolBar::ShowScrollButtons(bool Value)
{
    if (Buttons[0].Visible == Value)
        return;
    // The two buttons appear and vanish together, which is why other code tests just the first.
    Buttons[0].Visible = Buttons[1].Visible = Value;
    // Makes the next WM_NCHITTEST call MouseEnterBar again; that call starts the leave timer only
    // when the buttons are visible.
    FMouseIn = false;
    // The non-client area changes: the frame is recomputed in place (the
    // window and the focus inside it stay).
    if (HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TspSkinToolBar::AdjustClientRect(TRect& Rect)
{
    TspSkinPanel::AdjustClientRect(Rect);
    const int ch = ClientHeight();
    // Aligned children are laid out in the shifted, full-width area. With SPosition 50 and SMax
    // 299 it runs from -50 to 249; it is at least as wide as the client area.
    if (Buttons[0].Visible)
        Rect = TRect(-SPosition, 0, -SPosition + std::max(SMax, ClientWidth()), ch);
    if (FIndex == -1 || ComponentState().Contains(csDesigning)) {
        Rect.top = 1;
        Rect.bottom = ch - 1;
    } else if (FBorderStyle != TspSkinBorderStyle::bvNone || ResizeMode != 1) {
        // Copies, so whatever AdjustSizeToSkin writes to them leaves the bar's size alone;
        // NewClRect is what is used afterwards.
        int w = Width(), h = Height();
        AdjustSizeToSkin(w, h);
        Rect.top = NewClRect.top;
        Rect.bottom = NewClRect.bottom;
    }
}

void TspSkinToolBar::DrawSkinImage(TBitmap* B)
{
    // With the scroll buttons shown, a piece of this resize mode is stretched straight to the size
    // of B instead of going through the panel's drawing.
    if (Buttons[0].Visible && ResizeMode == 2 && Picture) {
        CreateHStretchImage(LTPt.x, SkinWidth() - RTPt.x, B, Picture, SkinRect, B->Width(), B->Height(),
                            StretchEffect);
        return;
    }
    TspSkinPanel::DrawSkinImage(B);
}

// ---- scroll buttons ----

void TspSkinToolBar::DrawScrollButton(TCanvas* Canvas, int I)
{
    TScrollButton& b = Buttons[I];
    const int w = b.R.right - b.R.left, h = b.R.bottom - b.R.top;
    if (w <= 0 || h <= 0)
        return;
    TBitmap bmp;
    bmp.SetSize(w, h);
    TColor arrow = clBtnText;
    bool drawn = false;
    if (ButtonData && FSD) {
        TspSkinPieceGeometry g;
        g.CopyFromPiece(*ButtonData, *FSD);
        TRect r = g.SkinRect;
        arrow = ButtonData->FontColor;
        // The down look needs the pointer on the button, so dragging off a held button releases
        // its look. With hot scrolling, hovering already scrolls and therefore shows as pressed.
        if (!EmptyRect(ButtonData->DownSkinRect) && b.MouseIn && (b.Down || FHotScroll)) {
            r = ButtonData->DownSkinRect;
            arrow = ButtonData->DownFontColor;
        } else if (b.MouseIn && !EmptyRect(ButtonData->ActiveSkinRect)) {
            r = ButtonData->ActiveSkinRect;
            arrow = ButtonData->ActiveFontColor;
        }
        int fw = w, fh = h;
        g.FitSize(true, fw, fh);
        if (g.Picture && g.ResizeMode == 1) {
            g.Compose(&bmp, g.Picture, r, w, h, true);
            drawn = true;
        }
    }
    if (!drawn) {
        // Undoes a skin font colour picked above when the piece could not be drawn after all.
        arrow = clBtnText;
        const bool pressed = (b.Down && b.MouseIn) || (b.MouseIn && FHotScroll);
        TCanvas* c = bmp.Canvas();
        c->Brush()->SetColor(b.MouseIn ? kHotFrame : clBtnShadow);
        // Fills the whole button with the frame colour; the second fill, one pixel smaller on each
        // side, leaves it as a border.
        c->FillRect(TRect(0, 0, w, h));
        c->Brush()->SetColor(pressed ? kDownFill : b.MouseIn ? kHotFill : clBtnFace);
        c->FillRect(TRect(1, 1, w - 1, h - 1));
    }
    DrawArrow(bmp.Canvas(), TRect(0, 0, w, h), arrow, I == 0 ? 1 : 2);
    Canvas->Draw(b.R.left, b.R.top, &bmp);
}

void TspSkinToolBar::PaintScrollButtons()
{
    if (!HandleAllocated() || !Buttons[0].Visible)
        return;
    // Window coordinates, as the window DC has its origin at the window's corner, not the client
    // area's. A bar 300 wide has its buttons at 0 to 12 and 288 to 300.
    Buttons[0].R = TRect(0, 0, kButtonWidth, Height());
    Buttons[1].R = TRect(Width() - kButtonWidth, 0, Width(), Height());
    GetSkinData();
    HDC dc = GetWindowDC(Handle());
    if (!dc)
        return;
    TCanvas c;
    c.SetHandle(dc);
    DrawScrollButton(&c, 0);
    DrawScrollButton(&c, 1);
    // The canvas lets go of the DC before it is released, so it is not left holding a dead handle.
    c.SetHandle(nullptr);
    ReleaseDC(Handle(), dc);
}

void TspSkinToolBar::StartScrollTimer()
{
    if (!FScrollTimer) {
        FScrollTimer = new TTimer(this);
        FScrollTimer->SetEnabled(false);
        FScrollTimer->SetOnTimer(MakeEvent(this, &TspSkinToolBar::ScrollTick));
    }
    // Switching off and on again starts a full interval and picks up a changed
    // ScrollTimerInterval. Callers set TimerMode first, since ScrollTick does nothing in mode 0.
    FScrollTimer->SetEnabled(false);
    FScrollTimer->SetInterval(static_cast<unsigned>(FScrollTimerInterval));
    FScrollTimer->SetEnabled(true);
}

void TspSkinToolBar::StopScrollTimer()
{
    if (FScrollTimer)
        FScrollTimer->SetEnabled(false);
    TimerMode = 0;
}

void TspSkinToolBar::ScrollTick(TObject*)
{
    if (TimerMode == 1)
        ScrollPage(false);
    else if (TimerMode == 2)
        ScrollPage(true);
}

void TspSkinToolBar::LeaveTick(TObject*)
{
    POINT p;
    GetCursorPos(&p);
    // Still over the bar, so polling goes on. A child window under the pointer counts as having
    // left.
    if (HandleAllocated() && WindowFromPoint(p) == Handle())
        return;
    FLeaveTimer->SetEnabled(false);
    MouseLeaveBar();
}

void TspSkinToolBar::MouseEnterBar()
{
    if (ComponentState().Contains(csDesigning))
        return;
    // Set even when no buttons are shown; ShowScrollButtons clears it again so that polling can
    // start later.
    FMouseIn = true;
    if (!Buttons[0].Visible)
        return;
    if (!FLeaveTimer) {
        FLeaveTimer = new TTimer(this);
        FLeaveTimer->SetEnabled(false);
        FLeaveTimer->SetInterval(kLeavePoll);
        FLeaveTimer->SetOnTimer(MakeEvent(this, &TspSkinToolBar::LeaveTick));
    }
    FLeaveTimer->SetEnabled(false);
    FLeaveTimer->SetEnabled(true);
}

void TspSkinToolBar::MouseLeaveBar()
{
    if (ComponentState().Contains(csDesigning) || !FCanScroll)
        return;
    FMouseIn = false;
    POINT p;
    GetCursorPos(&p);
    if (HandleAllocated() && WindowFromPoint(p) == Handle())
        return;
    for (TScrollButton& b : Buttons)
        if (b.Visible && b.MouseIn) {
            // Ends hot scrolling, or scrolling by a held button, once the pointer is off the bar.
            b.MouseIn = false;
            StopScrollTimer();
            PaintScrollButtons();
            break;
        }
}

void TspSkinToolBar::ScrollButtonUp(int I)
{
    // Pressing only starts the timer, so this step is what makes a click shorter than one interval
    // scroll at all.
    StopScrollTimer();
    ScrollPage(I == 1);
}

void TspSkinToolBar::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (!FCanScroll) {
        TspSkinPanel::WndProc(Message);
        return;
    }
    const bool designing = ComponentState().Contains(csDesigning);
    // Gives the button index for a hit code, or -1 for the rest of the window.
    auto buttonOf = [](WPARAM hit) { return hit == HTTOOLBARLEFT ? 0 : hit == HTTOOLBARRIGHT ? 1 : -1; };
    switch (Message.Msg) {
    case WM_NCCALCSIZE: {
        GetSkinData();
        // Windows passes a NCCALCSIZE_PARAMS when WParam is set and a plain RECT otherwise; either
        // way the first rectangle comes in as the window's and goes out as the client area. With
        // both buttons, 300 wide becomes 276.
        RECT* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                 : reinterpret_cast<RECT*>(Message.LParam);
        if (r) {
            if (Buttons[0].Visible)
                r->left += kButtonWidth;
            if (Buttons[1].Visible)
                r->right -= kButtonWidth;
            // A bar narrower than its two buttons gets an empty client area, not an inverted one.
            r->right = std::max(r->right, r->left);
        }
        Message.Result = 0;
        return;
    }
    case WM_NCPAINT:
        if (Buttons[0].Visible) {
            PaintScrollButtons();
            Message.Result = 0;
            return;
        }
        break;
    case WM_SIZE:
        TspSkinPanel::WndProc(Message);
        if (watch.Gone())
            return;
        // The right button moves with the window's edge, so both are drawn again at the new size.
        if (Buttons[0].Visible)
            PaintScrollButtons();
        return;
    case WM_NCHITTEST:
        if (!designing) {
            if (!FMouseIn)
                MouseEnterBar();
            // The client area starts to the right of the left button, so that button lies at
            // negative x. In a bar 300 wide with a client width of 276, x = -5 is the left button
            // and x = 280 the right one.
            const TPoint p = ScreenToClient(TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
            if (p.x < 0 && Buttons[0].Visible) {
                Message.Result = HTTOOLBARLEFT;
                return;
            }
            if (p.x >= ClientWidth() && Buttons[1].Visible) {
                Message.Result = HTTOOLBARRIGHT;
                return;
            }
        }
        break;
    case WM_SETCURSOR:
        // The custom codes are replaced by HTCLIENT so that the buttons get the same cursor
        // handling as the client area; the high word, the mouse message, is kept.
        if (LOWORD(Message.LParam) == HTTOOLBARLEFT || LOWORD(Message.LParam) == HTTOOLBARRIGHT)
            Message.LParam = MAKELPARAM(HTCLIENT, HIWORD(Message.LParam));
        break;
    case WM_NCMOUSEMOVE: {
        const int i = buttonOf(Message.WParam);
        // Acts on entry alone. Restarting the timer at each small move would keep putting off its
        // tick.
        if (i != -1 && !Buttons[i].MouseIn) {
            Buttons[i].MouseIn = true;
            Buttons[1 - i].MouseIn = false;
            PaintScrollButtons();
            if (FHotScroll) {
                TimerMode = i + 1;
                StartScrollTimer();
            }
        }
        break;
    }
    case WM_NCLBUTTONDOWN:
    // The second press of a quick pair arrives as a double click and must count as a press too, or
    // fast clicking would lose steps.
    case WM_NCLBUTTONDBLCLK: {
        const int i = buttonOf(Message.WParam);
        if (i != -1) {
            Buttons[i].Down = true;
            Buttons[i].MouseIn = true;
            PaintScrollButtons();
            // Mode 1 scrolls left and mode 2 right, matching button indexes 0 and 1.
            TimerMode = i + 1;
            StartScrollTimer();
            Message.Result = 0;
            return;
        }
        break;
    }
    case WM_NCLBUTTONUP: {
        const int i = buttonOf(Message.WParam);
        if (i != -1) {
            Buttons[i].Down = false;
            PaintScrollButtons();
            ScrollButtonUp(i);
            Message.Result = 0;
            return;
        }
        break;
    }
    case WM_MOUSEMOVE:
        // The pointer is back in the client area, so a scroll button that still shows it inside is
        // reset and scrolling stops. The message then goes on to the panel.
        for (TScrollButton& b : Buttons)
            if (b.Visible && b.MouseIn) {
                b.MouseIn = false;
                StopScrollTimer();
                PaintScrollButtons();
            }
        break;
    case WM_DESTROY:
        StopScrollTimer();
        if (FLeaveTimer)
            FLeaveTimer->SetEnabled(false);
        // If the window is created again, the first hit test counts as a new entry.
        FMouseIn = false;
        break;
    default:
        break;
    }
    TspSkinPanel::WndProc(Message);
}

// ---- descriptions ----

void TspSkinToolBar::DeclarePublished(TPublisher<TspSkinToolBar>& P)
{
    using C = TspSkinToolBar;
    // Declared here with the bar's own defaults, the same values the constructor sets.
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, "toolpanel");
    P.Property("BorderStyle", &C::BorderStyle, &C::SetBorderStyle, TspSkinBorderStyle::bvNone);
    P.Property("AdjustControls", &C::AdjustControls, &C::SetAdjustControls);
    P.Property("CanScroll", &C::CanScroll, &C::SetCanScroll);
    P.Property("HotScroll", &C::HotScroll, &C::SetHotScroll);
    P.Property("ScrollOffset", &C::ScrollOffset, &C::SetScrollOffset);
    P.Property("ScrollTimerInterval", &C::ScrollTimerInterval, &C::SetScrollTimerInterval);
    P.Property("ShowCaptions", &C::ShowCaptions, &C::SetShowCaptions);
    P.Property("AutoShowHideCaptions", &C::AutoShowHideCaptions, &C::SetAutoShowHideCaptions);
    P.Property("WidthWithCaptions", &C::WidthWithCaptions, &C::SetWidthWithCaptions);
    P.Property("WidthWithoutCaptions", &C::WidthWithoutCaptions, &C::SetWidthWithoutCaptions);
    P.Property("Flat", &C::Flat, &C::SetFlat);
    P.Property("Images", &C::Images, &C::SetImages);
    P.Property("HotImages", &C::HotImages, &C::SetHotImages);
    P.Property("DisabledImages", &C::DisabledImages, &C::SetDisabledImages);
}

void RegisterSkinToolBarClasses() { RegisterClasses<TspSkinToolBar>(); }
