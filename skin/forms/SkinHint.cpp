/*
 * Shows hints in a popup window drawn from the skin, or as a plain framed box when the skin has no
 * picture for it. The component installs its window class and show-hint handler in the application
 * and holds the title, image and blending settings. At each activation the window looks up the
 * active component, picks skin and font, measures the text, fits the rectangle to the work area,
 * then shapes and shows itself. Painting reuses the points left by that measuring. On-demand hints
 * share one timer, first for the delay and then for the hide.
 */
#include "skin/forms/SkinHint.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/TextLayout.h"
#include "platform/user/Cursors.h"
#include "platform/user/User.h"
#include "skin/controls/SkinCtrls.h"
#include "skin/core/EffectBmp.h"
#include "skin/core/LayerManager.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinImage.h"
#include "skin/forms/MenuPieces.h"

#include <algorithm>

namespace {

// The standard arrow of the platform is 19 rows tall.
constexpr int kStandardArrowRows = 19;

}  // namespace

// Looks only among the components the main form owns, and the first active one wins. Null makes
// Prepare refuse, so no hint is shown.
TspSkinHint* FindActiveSkinHint()
{
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    if (!main)
        return nullptr;
    for (int i = 0; i < main->ComponentCount(); ++i)
        if (auto* h = dynamic_cast<TspSkinHint*>(main->Components(i)); h && h->Active())
            return h;
    return nullptr;
}

// ---- the window -------------------------------------------------------------------------------

TspSkinHintWindow::TspSkinHintWindow(TComponent* AOwner) : THintWindow(AOwner), SI(std::make_unique<TBitmap>()) {}

TspSkinHintWindow::~TspSkinHintWindow() = default;

void TspSkinHintWindow::Notification(TComponent* AComponent, TOperation Operation)
{
    THintWindow::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The hint component that showed this window may go while it is shown.
    if (AComponent == FspHint)
        FspHint = nullptr;
    SkinDataLeaves(AComponent, Operation, FSD, [this] { ForgetSkin(); });
}

// The skin can go while the hint is on screen. With FSD null the next paint takes the built-in
// look instead of reading a skin that is gone.
void TspSkinHintWindow::ForgetSkin()
{
    FSD = nullptr;
    if (ComponentState().Contains(csDestroying) || !HandleAllocated())
        return;
    // The shape came from the skin's mask: the built-in look is a rectangle.
    SetWindowRgn(Handle(), nullptr, false);
    Invalidate();
}

void TspSkinHintWindow::CreateParams(TCreateParams& Params)
{
    THintWindow::CreateParams(Params);
    // The frame is painted as part of the client area, so a system border would add a second one
    // around it.
    Params.Style &= ~WS_BORDER;
    Params.WindowClass.style |= CS_DROPSHADOW;
}

void TspSkinHintWindow::WndProc(TMessage& Message)
{
    // Paint covers the client area from an off-screen buffer, so erasing first would only cause
    // flicker. The result 1 tells Windows that the background is dealt with.
    if (Message.Msg == WM_ERASEBKGND) {
        Message.Result = 1;
        return;
    }
    if (Message.Msg == WM_NCPAINT)
        return;
    THintWindow::WndProc(Message);
}

// One pixel is enough, because this canvas is used only to measure text and never to draw it. It
// is made on first use and then kept.
TCanvas* TspSkinHintWindow::MeasureCanvas()
{
    if (!FMeasure) {
        FMeasure = std::make_unique<TBitmap>();
        FMeasure->SetSize(1, 1);
    }
    return FMeasure->Canvas();
}

// Replaces each separator by a line break. With "@" as separator, "Save@Ctrl+S" is found at 4,
// "Save" is copied, and the search goes on from 5. Two separators in a row give an empty line, and
// text without any comes back unchanged.
std::string TspSkinHintWindow::ApplyLineSeparator(const std::string& AHint) const
{
    // An empty separator would match everywhere: no separator then.
    if (!FspHint || FspHint->LineSeparator.empty())
        return AHint;
    const std::string& sep = FspHint->LineSeparator;
    std::string out;
    out.reserve(AHint.size());
    std::size_t from = 0;
    for (std::size_t at; (at = AHint.find(sep, from)) != std::string::npos; from = at + sep.size()) {
        out.append(AHint, from, at - from);
        out += '\n';
    }
    out.append(AHint, from, std::string::npos);
    return out;
}

// Must succeed before anything is measured or placed: it binds the window to the active component
// and its skin and sets the fonts. On false the callers return with FShown still false.
bool TspSkinHintWindow::Prepare()
{
    SetComponentReference<TspSkinHint>(this, FspHint, FindActiveSkinHint());
    if (!FspHint || !FspHint->Active())
        return false;
    TspSkinData* sd = FspHint->SkinData();
    // FSD is set only when the hint window description and its picture both exist. SkinSize and
    // PaintBackground rely on this and test nothing but FSD, so a weaker condition here would make
    // them dereference null.
    HoldSkinData(this, FSD,
                 (sd && !sd->Empty && sd->HintWindow && sd->HintWindow->WindowPictureIndex != -1 &&
                  ActivePictureAt(sd, sd->HintWindow->WindowPictureIndex))
                     ? sd
                     : nullptr);
    // Both canvases need the same font: one measures the text, the other hands its font to the
    // paint buffer. If they differed, the drawn text would not fit the window sized for it.
    for (TCanvas* c : {MeasureCanvas(), Canvas()}) {
        if (FSD && FspHint->UseSkinFont) {
            c->Font()->SetHeight(FSD->HintWindow->FontHeight);
            c->Font()->SetName(FSD->HintWindow->FontName);
            c->Font()->SetStyle(FSD->HintWindow->FontStyle);
        } else {
            c->Font()->Assign(FspHint->DefaultFont());
        }
        // The charset is read from sd and not from FSD, so skin data without a hint picture can
        // still supply it.
        c->Font()->SetCharset(sd && sd->ResourceStrData() ? sd->ResourceStrData()->CharSet()
                                                           : FspHint->DefaultFont()->Charset());
    }
    Font()->Assign(MeasureCanvas()->Font());
    return true;
}

// Line breaks count, as DT_SINGLELINE is not given, so the width is that of the longest line.
// DT_NOPREFIX keeps an ampersand as a visible character and has to match the flag used for
// drawing.
TSize TspSkinHintWindow::TextSize(const std::string& S)
{
    RECT r{0, 0, 0, 0};
    DrawText(MeasureCanvas()->Handle(), S.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
    return TSize{r.right - r.left, r.bottom - r.top};
}

// Adds the picture's borders around ClRect to the text size and stores the moved corners for
// UpdateRegion and painting. For a picture 100 wide with ClRect from 10 to 90, a text of 60 and
// Extra 5 give W = 60 + 10 + 10 + 5 = 85. Then dW is -15 and the new client area runs from 10 to
// 75, which is 65 wide: the text plus Extra.
void TspSkinHintWindow::SkinSize(int& W, int& H, int TW, int TH, int Extra)
{
    const TspDataSkinHintWindow& d = *FSD->HintWindow;
    TBitmap* pic = ActivePictureAt(FSD, d.WindowPictureIndex);
    const int PW = pic->Width(), PH = pic->Height();
    W = TW + d.ClRect.left + (PW - d.ClRect.right) + Extra;
    H = TH + d.ClRect.top + (PH - d.ClRect.bottom);
    int dW = W - PW, dH = H - PH;
    // A short text can shrink the window until the right corner passes the left one. W then grows
    // by the overlap so that they meet: LTPoint.x 30, RTPoint.x 70 and dW -50 put the right corner
    // at 20, so W gains 10 and dW becomes -40.
    if (d.RTPoint.x + dW < d.LTPoint.x) {
        W += d.LTPoint.x - (d.RTPoint.x + dW);
        dW = W - PW;
    }
    // Uses the dW just refreshed, so the lower edge adds only what the upper one has not supplied.
    // The two height checks below work the same way for the left and right sides.
    if (d.RBPoint.x + dW < d.LBPoint.x) {
        W += d.LBPoint.x - (d.RBPoint.x + dW);
        dW = W - PW;
    }
    if (d.LBPoint.y + dH < d.LTPoint.y) {
        H += d.LTPoint.y - (d.LBPoint.y + dH);
        dH = H - PH;
    }
    if (d.RBPoint.y + dH < d.RTPoint.y) {
        H += d.RTPoint.y - (d.RBPoint.y + dH);
        dH = H - PH;
    }
    NewClRect = TRect(d.ClRect.left, d.ClRect.top, d.ClRect.right + dW, d.ClRect.bottom + dH);
    NewLTPoint = d.LTPoint;
    NewRTPoint = TPoint(d.RTPoint.x + dW, d.RTPoint.y);
    NewLBPoint = TPoint(d.LBPoint.x, d.LBPoint.y + dH);
    NewRBPoint = TPoint(d.RBPoint.x + dW, d.RBPoint.y + dH);
}

void TspSkinHintWindow::CalcHintSize(int& W, int& H)
{
    const TSize t = TextSize(Caption());
    if (FSD) {
        SkinSize(W, H, t.cx, t.cy, 5);
    } else {
        // Two pixels on each side, the same inset at which Paint draws the unskinned text.
        W = t.cx + 4;
        H = t.cy + 4;
    }
}

// Keeps room for a title on top, an image at the left and the text beside it, as PaintExtended
// lays them out. A text of 80 x 13, a title of 60 x 13 and an image of 16 x 16 give h = 13 + 13 +
// 10 = 36 and w = 80 + 16 + 10 = 106. The image needs only 16 + 13 + 5 = 34 rows, so h stays 36,
// and the unskinned window becomes 110 x 40.
void TspSkinHintWindow::CalcExtendedHintSize(int& W, int& H)
{
    const TSize t = TextSize(Caption());
    int w = t.cx, h = t.cy, titleH = 0;
    if (!FspHint->FHintTitle.empty()) {
        const TSize tt = TextSize(FspHint->FHintTitle);
        titleH = tt.cy;
        h += titleH + 10;
        w = std::max(w, static_cast<int>(tt.cx));
    }
    TCustomImageList* il = FspHint->FHintImageList;
    // An index outside the list counts as no image. PaintExtended makes the same test, and the two
    // must agree or an image would be drawn without room kept for it.
    if (il && FspHint->FHintImageIndex >= 0 && FspHint->FHintImageIndex < il->Count()) {
        w += il->Width() + 10;
        h = std::max(h, il->Height() + titleH + 5);
    }
    if (FSD) {
        // The 10 extra pixels pay for the padding of 5 that PaintExtended uses in the skinned
        // look.
        SkinSize(W, H, w + 10, h, 0);
    } else {
        W = w + 4;
        H = h + 4;
    }
}

// Flips the window to the other side of its starting point instead of sliding it along the edge,
// which keeps that point uncovered. With left 950, W 100 and area.right 1000 the right side would
// be 1050, so R moves by 102 to run from 848 to 948. The bottom edge is handled alike with H.
void TspSkinHintWindow::FitToScreen(TRect& R, int W, int H)
{
    const TRect area = ActiveFormWorkArea();
    if (R.right > area.right)
        R = TRect(R.left - W - 2, R.top, R.right - W - 2, R.bottom);
    if (R.bottom > area.bottom)
        R = TRect(R.left, R.top - H - 2, R.right, R.bottom - H - 2);
}

// Needs the final bounds and the corner points of the same activation, so it runs after SkinSize
// and SetBounds. Without a mask the region is reset, or the shape of an earlier skin would stay on
// the window.
void TspSkinHintWindow::UpdateRegion()
{
    HWND wnd = Handle();
    TBitmap* mask = FSD ? ActivePictureAt(FSD, FSD->HintWindow->MaskPictureIndex) : nullptr;
    if (mask) {
        const TspDataSkinHintWindow& d = *FSD->HintWindow;
        HRGN rgn = nullptr;
        CreateSkinRegion(rgn, d.LTPoint, d.RTPoint, d.LBPoint, d.RBPoint, d.ClRect, NewLTPoint, NewRTPoint,
                         NewLBPoint, NewRBPoint, NewClRect, mask, Width(), Height());
        // The window owns the region it is given.
        SetWindowRgn(wnd, rgn, false);
    } else {
        SetWindowRgn(wnd, nullptr, false);
    }
}

// Bounds, layered style, opacity and shape are all set before the window is shown, so that it does
// not appear for a moment with the look of the previous hint. Needs FspHint, which Prepare has
// set.
void TspSkinHintWindow::Place(TRect R)
{
    SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
    HWND wnd = Handle();
    TspSkinHint* h = FspHint;
    const bool support = h->AlphaBlendSupport();
    // The window is reused from hint to hint, so the style is touched only when AlphaBlend differs
    // from the last placement. WS_EX_LAYERED has to be on before an opacity can be applied.
    if (h->AlphaBlend != OldAlphaBlend && support) {
        if (OldAlphaBlend) {
            SetWindowLong(wnd, GWL_EXSTYLE, GetWindowLong(wnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
        } else {
            SetWindowLong(wnd, GWL_EXSTYLE, GetWindowLong(wnd, GWL_EXSTYLE) | WS_EX_LAYERED);
            if (!h->AlphaBlendAnimation)
                SetWindowAlpha(wnd, h->AlphaBlendValue);
        }
        OldAlphaBlend = h->AlphaBlend;
    }
    // A fade has to start from full transparency, else the window would flash at its former
    // opacity before the fade begins.
    if (support && h->AlphaBlend && h->AlphaBlendAnimation)
        SetWindowAlpha(wnd, 0);
    // With animation the new value is only remembered here, because FadeWindowIn receives it as
    // its target below.
    if (h->AlphaBlendValue != OldAlphaBlendValue && support && h->AlphaBlend) {
        if (!h->AlphaBlendAnimation)
            SetWindowAlpha(wnd, h->AlphaBlendValue);
        OldAlphaBlendValue = h->AlphaBlendValue;
    }
    // Without layered windows, translucency is imitated: Paint mixes this copy of the screen into
    // its buffer. The copy has to be taken before the show, or it would contain the hint itself.
    if (h->AlphaBlend && !support) {
        SI->SetSize(R.right - R.left, R.bottom - R.top);
        CopyScreenToBitmap(R.left, R.top, SI.get());
    }
    UpdateRegion();
    // SWP_NOACTIVATE leaves the keyboard focus where it is, and SWP_NOSIZE makes the two zeros for
    // the size be ignored.
    SetWindowPos(wnd, HWND_TOPMOST, R.left, R.top, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    FShown = true;
    // The application hides its hint window (time-out, a click, a key) only
    // while it is marked active.
    SetActiveFlag(true);
    // Update paints at once instead of waiting for the message loop, so the fade below has
    // finished content to reveal.
    Invalidate();
    Update();
    LastFadeSteps = 0;
    if (support && h->AlphaBlend && h->AlphaBlendAnimation)
        LastFadeSteps = static_cast<int>(FadeWindowIn(wnd, h->AlphaBlendValue, 10, 3, true).size());
}

// Only the top left corner of Rect matters, since the size comes from the text. A title or image
// list left on the component, as ShowHintHook does for skinned controls, sends the hint to the
// extended layout.
void TspSkinHintWindow::ActivateHint(TRect Rect, const std::string& AHint)
{
    AExtendedStyle = false;
    // Cleared before Prepare can refuse, so that a hint shown earlier is not mistaken for this one
    // by PendingTimer.
    FShown = false;
    if (!Prepare())
        return;
    if (!FspHint->FHintTitle.empty() || FspHint->FHintImageList) {
        ActivateHintEx(Rect, FspHint->FHintTitle, AHint, FspHint->FHintImageIndex, FspHint->FHintImageList);
        return;
    }
    SetCaption(ApplyLineSeparator(AHint));
    int W = 0, H = 0;
    CalcHintSize(W, H);
    TRect R(Rect.left, Rect.top, Rect.left + W, Rect.top + H);
    FitToScreen(R, W, H);
    Place(R);
}

void TspSkinHintWindow::ActivateHintEx(TRect Rect, const std::string& AHintTitle, const std::string& AHint,
                                       int AImageIndex, TCustomImageList* AImageList)
{
    FShown = false;
    if (!Prepare())
        return;
    AExtendedStyle = true;
    // Measuring and painting read these from the component and not from the parameters, so they
    // must be stored before CalcExtendedHintSize. When ActivateHint forwards its call, AHintTitle
    // is this very string and the assignment changes nothing.
    FspHint->FHintTitle = AHintTitle;
    FspHint->FHintImageIndex = AImageIndex;
    FspHint->FHintImageList = AImageList;
    SetCaption(ApplyLineSeparator(AHint));
    int W = 0, H = 0;
    CalcExtendedHintSize(W, H);
    TRect R(Rect.left, Rect.top, Rect.left + W, Rect.top + H);
    FitToScreen(R, W, H);
    Place(R);
}

void TspSkinHintWindow::ActivateHintFromRect(TRect ARect, const std::string& AHint, bool ATop)
{
    AExtendedStyle = false;
    FShown = false;
    if (!Prepare())
        return;
    if (!FspHint->FHintTitle.empty() || FspHint->FHintImageList) {
        ActivateHintEx(ARect, FspHint->FHintTitle, AHint, FspHint->FHintImageIndex, FspHint->FHintImageList);
        return;
    }
    SetCaption(ApplyLineSeparator(AHint));
    int W = 0, H = 0;
    CalcHintSize(W, H);
    // Centres the window on ARect: 100 to 200 with W 60 gives left = 100 + 50 - 30 = 120. The
    // window then sits directly above or directly below the rectangle.
    const int left = ARect.left + (ARect.right - ARect.left) / 2 - W / 2;
    const int top = ATop ? ARect.top - H : ARect.bottom;
    TRect R(left, top, left + W, top + H);
    FitToScreen(R, W, H);
    Place(R);
}

void TspSkinHintWindow::PaintBackground(TCanvas* C)
{
    const int w = Width(), h = Height();
    if (FSD) {
        const TspDataSkinHintWindow& d = *FSD->HintWindow;
        TBitmap* pic = ActivePictureAt(FSD, d.WindowPictureIndex);
        TBitmap b;
        CreateSkinImage2(d.LTPoint, d.RTPoint, d.LBPoint, d.RBPoint, d.ClRect, NewLTPoint, NewRTPoint, NewLBPoint,
                         NewRBPoint, NewClRect, &b, pic, TRect(0, 0, pic->Width(), pic->Height()), w, h, true,
                         d.LeftStretch, d.TopStretch, d.RightStretch, d.BottomStretch, d.StretchEffect, d.StretchType);
        // When composing yields no image, control falls through to the plain box, so the buffer is
        // filled in either case.
        if (!b.Empty()) {
            C->Draw(0, 0, &b);
            return;
        }
    }
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clInfoBk);
    C->FillRect(TRect(0, 0, w, h));
    // Rectangle fills its inside with the current brush, so the brush is cleared to draw the
    // outline alone over the fill.
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetColor(clBtnShadow);
    C->Rectangle(0, 0, w, h);
}

// Draws title, image and text at the places CalcExtendedHintSize has kept room for, so a change to
// gaps or padding belongs in both methods.
void TspSkinHintWindow::PaintExtended(TCanvas* C)
{
    TspSkinHint* h = FspHint;
    const bool skinned = FSD != nullptr;
    const TRect C0 = skinned ? NewClRect : TRect(2, 2, Width() - 2, Height() - 2);
    const int pad = skinned ? 5 : 0;
    // The height taken by the title and the gap of 5 below it, or 0 without a title. A title 13
    // rows tall puts the text 18 rows below C0.top.
    int A = 0;
    if (!h->FHintTitle.empty()) {
        const TFontStyles old = C->Font()->Style();
        // Set before measuring, so that the rectangle fits the bold letters. The old style comes
        // back afterwards because the hint text uses the same canvas.
        C->Font()->SetStyle(TFontStyles{fsBold});
        C->Refresh();
        RECT r{0, 0, 0, 0};
        DrawText(C->Handle(), h->FHintTitle.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
        RECT t{C0.left + pad, C0.top, C0.left + pad + r.right, C0.top + r.bottom};
        DrawText(C->Handle(), h->FHintTitle.c_str(), -1, &t, DT_NOPREFIX);
        C->Font()->SetStyle(old);
        C->Refresh();
        A = r.bottom + 5;
    }
    int textLeft = C0.left + pad;
    TCustomImageList* il = h->FHintImageList;
    if (il && h->FHintImageIndex >= 0 && h->FHintImageIndex < il->Count()) {
        const int x = C0.left + pad;
        const int y = !h->FHintTitle.empty() ? (skinned ? C0.top + A : A)
                                             : C0.top + (C0.bottom - C0.top) / 2 - il->Height() / 2;
        il->Draw(C, x, y, h->FHintImageIndex, true);
        textLeft = x + il->Width() + 5;
    }
    RECT r{0, 0, 0, 0};
    DrawText(C->Handle(), Caption().c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
    // Without a title the text is centred in height, like the image beside it. With one it starts
    // under the title.
    const int top = !h->FHintTitle.empty() ? C0.top + A : C0.top + (C0.bottom - C0.top) / 2 - r.bottom / 2;
    RECT t{textLeft, top, textLeft + r.right, top + r.bottom};
    DrawText(C->Handle(), Caption().c_str(), -1, &t, DT_NOPREFIX);
}

// Builds the whole hint in a buffer and copies it to the window in one step. A window that has
// lost its hint component paints nothing, because the layout and blending settings live there.
void TspSkinHintWindow::Paint()
{
    if (Width() <= 0 || Height() <= 0 || !FspHint)
        return;
    TBitmap buffer;
    buffer.SetSize(Width(), Height());
    TCanvas* c = buffer.Canvas();
    PaintBackground(c);
    // Prepare gave this font to the window's canvas. A new bitmap has its own default font, with
    // which the text would not match the measured size.
    c->Font()->Assign(Canvas()->Font());
    c->Font()->SetColor(FSD ? FSD->HintWindow->FontColor : clInfoText);
    // A clear brush lets the background show between the letters instead of a filled box behind
    // them.
    c->Brush()->SetStyle(bsClear);
    c->Refresh();
    if (AExtendedStyle) {
        PaintExtended(c);
    } else if (FSD) {
        RECT r{0, 0, 0, 0};
        DrawText(c->Handle(), Caption().c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
        // Text narrower than the client area, as when SkinSize had to widen the window, is centred
        // and the spare pixels are split between the sides.
        const int left = NewClRect.left + (NewClRect.right - NewClRect.left) / 2 - r.right / 2;
        const int top = NewClRect.top + (NewClRect.bottom - NewClRect.top) / 2 - r.bottom / 2;
        RECT t{left, top, left + r.right, top + r.bottom};
        DrawText(c->Handle(), Caption().c_str(), -1, &t, DT_NOPREFIX);
    } else {
        RECT t{2, 2, Width() - 2, Height() - 2};
        DrawText(c->Handle(), Caption().c_str(), -1, &t, DT_NOPREFIX);
    }
    if (FspHint->AlphaBlend && !FspHint->AlphaBlendSupport() && SI->Width() > 0) {
        SI->SetSize(buffer.Width(), buffer.Height());
        std::unique_ptr<TspEffectBmp> a(TspEffectBmp::CreateFromhWnd(buffer.Handle()));
        std::unique_ptr<TspEffectBmp> s(TspEffectBmp::CreateFromhWnd(SI->Handle()));
        // The two bitmaps are mixed only when their sizes agree. If either could not be made, the
        // buffer stays opaque.
        if (a && s && a->Width == s->Width && a->Height == s->Height) {
            // The factor falls as the opacity rises: AlphaBlendValue 255 gives 0, and 200 gives 1
            // - 200 / 255, about 0.22.
            a->Morph(s.get(), 1.0 - FspHint->AlphaBlendValue / 255.0);
            a->Draw(c->Handle(), 0, 0);
        }
    }
    Canvas()->Draw(0, 0, &buffer);
}

// ---- the component ---------------------------------------------------------------------------

namespace {

// Live components, and what the application had before the first of them.
struct THintRegistry {
    // In order of creation, which lets the destructor look for a successor from the newest
    // backwards. The pointers are not owned.
    std::vector<TspSkinHint*> Live;
    TShowHintEvent OriginalShowHint;
    THintWindowClass OriginalClass = nullptr;
};

THintRegistry& Registry()
{
    static THintRegistry r;
    return r;
}

// Flipping ShowHint and setting it back makes the application replace its hint window, yet leaves
// the setting as it was, whether on or off.
void RecreateAppHintWindow()
{
    const bool show = Application->ShowHint();
    Application->SetShowHint(!show);
    Application->SetShowHint(show);
}

}  // namespace

TspSkinHint::TspSkinHint(TComponent* AOwner) : TComponent(AOwner), FDefaultFont(std::make_unique<TFont>())
{
    HW = new TspSkinHintWindow(this);
    HW->SetVisible(false);
    // One timer serves the pending show and then the hide of on-demand hints.
    HintTimer = new TTimer(this);
    HintTimer->SetEnabled(false);
    // At design time or without an application the component is not registered, and the destructor
    // then leaves the application's handler and class alone.
    if (ComponentState().Contains(csDesigning) || !Application)
        return;
    THintRegistry& reg = Registry();
    // Saved only for the first live component. A later one would record the handler and window
    // class of its predecessor as the originals.
    if (reg.Live.empty()) {
        reg.OriginalShowHint = Application->OnShowHint;
        reg.OriginalClass = Application->HintWindowClass();
    }
    reg.Live.push_back(this);
    Application->SetHintWindowClass(&TspSkinHintWindow::Make);
    // The application drops its hint window and makes one of the new class.
    RecreateAppHintWindow();
    Application->OnShowHint = MakeEvent(this, &TspSkinHint::ShowHintHook);
    Application->SetHintShortPause(100);
}

TspSkinHint::~TspSkinHint()
{
    THintRegistry& reg = Registry();
    // Has to be read before the erase below, which removes the evidence.
    const bool registered = std::find(reg.Live.begin(), reg.Live.end(), this) != reg.Live.end();
    std::erase(reg.Live, this);
    // Give back what is still ours: never leave a freed handler installed.
    if (registered && Application) {
        if (Application->OnShowHint == MakeEvent(this, &TspSkinHint::ShowHintHook)) {
            // The newest remaining active component takes over the handler. The original one
            // returns only when none is active.
            TspSkinHint* next = nullptr;
            for (auto it = reg.Live.rbegin(); it != reg.Live.rend() && !next; ++it)
                if ((*it)->Active())
                    next = *it;
            Application->OnShowHint = next ? MakeEvent(next, &TspSkinHint::ShowHintHook) : reg.OriginalShowHint;
        }
        // All components install the same window class, so it is given back only when the last of
        // them goes.
        if (reg.Live.empty() && Application->HintWindowClass() == &TspSkinHintWindow::Make) {
            Application->SetHintWindowClass(reg.OriginalClass);
            RecreateAppHintWindow();
        }
    }
    // Stopped before the window is deleted, since both timer handlers use HW.
    HintTimer->SetEnabled(false);
    delete HW;
    HW = nullptr;
}

void TspSkinHint::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The component keeps no piece of its skin data: its windows hold the
    // skin data themselves and forget it on their own notice.
    SkinDataLeaves(AComponent, Operation, FSD, [] {});
    // The list can be freed while its pointer is still kept for the next hint. Null simply counts
    // as no image.
    if (AComponent == FHintImageList)
        FHintImageList = nullptr;
}

void TspSkinHint::SetSkinData(TspSkinData* Value) { HoldSkinData(this, FSD, Value); }

void TspSkinHint::SetHintImageList(TCustomImageList* Value) { SetComponentReference(this, FHintImageList, Value); }

// Activating one component switches off the others on the main form, which leaves
// FindActiveSkinHint a single candidate there. The nested call passes false and so only clears the
// flag, as both blocks below need Value to be true; the recursion ends after one level.
void TspSkinHint::SetActive(bool Value)
{
    FActive = Value;
    if (Value && Application && Application->MainForm()) {
        TCustomForm* main = Application->MainForm();
        for (int i = 0; i < main->ComponentCount(); ++i)
            if (auto* h = dynamic_cast<TspSkinHint*>(main->Components(i)); h && h != this && h->Active())
                h->SetActive(false);
    }
    if (Value && Application && !ComponentState().Contains(csDesigning))
        Application->OnShowHint = MakeEvent(this, &TspSkinHint::ShowHintHook);
}

// Leaves the control's title and image on the component, where the window's ActivateHint looks for
// them. They are cleared first, or a control of another kind would inherit those of the previous
// hint. The user's handler runs last and so has the final word on the text and on whether the hint
// shows.
void TspSkinHint::ShowHintHook(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)
{
    ClearTitle();
    if (auto* c = dynamic_cast<TspSkinControl*>(HintInfo.HintControl)) {
        FHintTitle = c->HintTitle();
        FHintImageIndex = c->HintImageIndex();
        SetHintImageList(c->HintImageList());
    } else if (auto* g = dynamic_cast<TspGraphicSkinControl*>(HintInfo.HintControl)) {
        FHintTitle = g->HintTitle();
        FHintImageIndex = g->HintImageIndex();
        SetHintImageList(g->HintImageList());
    }
    RaiseEvent(this, OnShowHint, HintStr, CanShow, HintInfo);
}

// An empty title together with a null list is what selects the plain layout, so the two have to be
// reset together.
void TspSkinHint::ClearTitle()
{
    FHintTitle.clear();
    FHintImageIndex = 0;
    SetHintImageList(nullptr);
}

// Tells how far the visible cursor reaches below its hot spot, so that a hint can start just under
// it. A standard cursor uses a fixed height, a custom one is scanned, and the system's cursor
// height serves when neither gives an answer.
int TspSkinHint::GetCursorHeightMargin()
{
    int result = GetSystemMetrics(SM_CYCURSOR);
    TCursorInfo info;
    if (!GetCursorDescription(GetCursor(), &info))
        return result;
    if (info.StandardId != 0)
        return kStandardArrowRows - info.HotSpot.y;
    const TDibImage& img = info.Image;
    // The scan reads four bytes per pixel, so images of another depth keep the system height.
    if (img.Empty() || img.BitCount != 32)
        return result;
    // The lowest row with a visible pixel.
    for (int y = img.Height - 1; y >= 0; --y) {
        // Scanning goes upwards and stops at the first row with a visible pixel: row 20 with the
        // hot spot in row 4 gives 20 + 1 - 4 = 17. Without an alpha channel, a pixel that is not
        // black counts as visible.
        const std::uint8_t* row = img.Row(y);
        for (int x = 0; x < img.Width; ++x)
            if (img.HasAlpha ? row[x * 4 + 3] != 0 : (row[x * 4] | row[x * 4 + 1] | row[x * 4 + 2]) != 0)
                return y + 1 - info.HotSpot.y;
    }
    return result;
}

// Shows at once and starts no hide timer, unlike the delayed variants.
void TspSkinHint::ActivateHint(TPoint P, const std::string& AHint)
{
    ClearTitle();
    HW->ActivateHint(TRect(P.x, P.y, P.x, P.y), AHint);
}

void TspSkinHint::ActivateHintEx(TPoint P, const std::string& AHintTitle, const std::string& AHint, int AImageIndex,
                                 TCustomImageList* AImageList)
{
    FHintTitle = AHintTitle;
    FHintImageIndex = AImageIndex;
    SetHintImageList(AImageList);
    HW->ActivateHintEx(TRect(P.x, P.y, P.x, P.y), AHintTitle, AHint, AImageIndex, AImageList);
}

// Stopping the timer drops an earlier pending show or hide, so the latest request wins. The
// interval is kept at 1 or more because a timer with interval 0 does not fire.
void TspSkinHint::StartPending(TPending Kind)
{
    HintTimer->SetEnabled(false);
    HintTimer->SetInterval(static_cast<unsigned>(std::max(1, Application ? Application->HintPause() : 500)));
    HintTimer->SetOnTimer(MakeEvent(this, &TspSkinHint::PendingTimer));
    FPending = Kind;
    HintTimer->SetEnabled(true);
}

void TspSkinHint::ActivateHint2(const std::string& AHint)
{
    // Copied, because the timer fires after the caller's string may be gone.
    HintText = AHint;
    ClearTitle();
    StartPending(TPending::Plain);
}

void TspSkinHint::ActivateHintEx2(const std::string& AHintTitle, const std::string& AHint, int AImageIndex,
                                  TCustomImageList* AImageList)
{
    HintText = AHint;
    FHintTitle = AHintTitle;
    FHintImageIndex = AImageIndex;
    SetHintImageList(AImageList);
    StartPending(TPending::Ex);
}

void TspSkinHint::ActivateHint3(TRect AFromRect, const std::string& AHint, bool ATop)
{
    // This kind takes its place from the stored rectangle and ignores the cursor position read
    // when the timer fires.
    FromRect = AFromRect;
    Top = ATop;
    HintText = AHint;
    ClearTitle();
    StartPending(TPending::FromRect);
}

void TspSkinHint::PendingTimer(TObject*)
{
    // Makes the timer fire once per request. The cursor is read only now, so the hint appears
    // where the pointer is after the delay, not where it was at the request.
    HintTimer->SetEnabled(false);
    POINT p{};
    GetCursorPos(&p);
    p.y += GetCursorHeightMargin();
    const TRect at(p.x, p.y, p.x, p.y);
    switch (FPending) {
    case TPending::Plain: HW->ActivateHint(at, HintText); break;
    case TPending::Ex: HW->ActivateHintEx(at, FHintTitle, HintText, FHintImageIndex, FHintImageList); break;
    case TPending::FromRect: HW->ActivateHintFromRect(FromRect, HintText, Top); break;
    }
    // A refused activation shows nothing and needs no hide timer.
    if (!HW->Shown())
        return;
    // The same timer now counts down to the hide, with a new interval and handler. A further
    // request replaces both through StartPending.
    HintTimer->SetInterval(static_cast<unsigned>(std::max(1, Application ? Application->HintHidePause() : 2500)));
    HintTimer->SetOnTimer(MakeEvent(this, &TspSkinHint::HideTimer));
    HintTimer->SetEnabled(true);
}

void TspSkinHint::HideTimer(TObject*) { HideHint(); }

// Also cancels a show that is still pending, since the timer is shared. With nothing on screen it
// still resets the active flag and the title.
void TspSkinHint::HideHint()
{
    HintTimer->SetEnabled(false);
    if (HW->HandleAllocated() && IsWindowVisible(HW->Handle())) {
        SetWindowPos(HW->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
        HW->SetVisible(false);
    }
    HW->SetActiveFlag(false);
    ClearTitle();
}

// The allocation is tested first, so that merely asking does not create a window.
bool TspSkinHint::IsVisible() const { return HW->HandleAllocated() && IsWindowVisible(HW->Handle()); }

// SkinData and Active name their setters, because writing the bare members would skip taking hold
// of the skin data and taking over the application's handler.
void TspSkinHint::DeclarePublished(TPublisher<TspSkinHint>& P)
{
    P.Property("LineSeparator", &TspSkinHint::LineSeparator, nullptr, std::string("@"));
    P.Property("DefaultFont", &TspSkinHint::DefaultFont, &TspSkinHint::SetDefaultFont);
    P.Property("UseSkinFont", &TspSkinHint::UseSkinFont, nullptr, true);
    P.Property("AlphaBlendSupport", &TspSkinHint::AlphaBlendSupport, &TspSkinHint::SetAlphaBlendSupport, true);
    P.Property("AlphaBlend", &TspSkinHint::AlphaBlend, nullptr, false);
    P.Property("AlphaBlendValue", &TspSkinHint::AlphaBlendValue, nullptr, Byte{200});
    P.Property("AlphaBlendAnimation", &TspSkinHint::AlphaBlendAnimation, nullptr, false);
    P.Property("SkinData", &TspSkinHint::SkinData, &TspSkinHint::SetSkinData);
    P.Property("Active", &TspSkinHint::Active, &TspSkinHint::SetActive, true);
    P.Property("OnShowHint", &TspSkinHint::OnShowHint);
}

void RegisterSkinHintClasses() { RegisterClasses<TspSkinHint>(); }
