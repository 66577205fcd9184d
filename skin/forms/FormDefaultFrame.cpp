// The frame of a skinnable form without a skin: a 3-pixel raised border, an
// etched caption bar with the caption centred, and the default caption
// buttons; and the form's small icon.
#include "skin/forms/FormSkinner.h"
#include "platform/classes/LifeWatch.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinDrawUtils.h"

using spforms::Empty;
using spforms::Moved;

namespace {

// Decides between the two sets of caption measures used below: the fixed and the sizeable tool
// window styles get the smaller ones.
bool IsToolWindow(TFormBorderStyle S) { return S == bsToolWindow || S == bsSizeToolWin; }

}  // namespace

int TspFormSkinner::DefCaptionHeight() const { return IsToolWindow(FForm->BorderStyle()) ? 15 : 19; }
int TspFormSkinner::DefButtonSize() const { return IsToolWindow(FForm->BorderStyle()) ? 13 : 17; }

// Lays the caption buttons out from right to left and leaves what remains between them and the
// system menu icon in NewDefCaptionRect. The rects are in window coordinates. With an empty object
// list the method returns early and NewDefCaptionRect keeps its earlier value.
void TspFormSkinner::CalcDefRects()
{
    if (ObjectList.empty())
        return;
    if (FFormWidth == 0)
        FFormWidth = FormWidth();
    int x = FFormWidth - 3;
    const int s = DefButtonSize();
    NewDefCaptionRect = TRect(3, 3, FFormWidth - 3, DefCaptionHeight());
    // A button that is hidden or has no picture rect takes no room: its command is skipped and the
    // next button moves up to the edge.
    auto button = [&](TStdCommand c) -> TspSkinStdButtonObject* {
        for (auto& o : ObjectList)
            if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get()))
                if (b->Visible && b->SkinRectInAPicture && b->Command == c)
                    return b;
        return nullptr;
    };
    // The order of this list is the order on screen, starting at the right edge. With a width of
    // 200 and 17-pixel buttons, close gets 180 to 197 and maximize 163 to 180; if those are the
    // two shown, the caption ends at 163.
    for (TStdCommand c : {cmClose, cmMaximize, cmMinimize, cmRollUp, cmMinimizeToTray})
        if (auto* b = button(c)) {
            b->ObjectRect = TRect(x - s, 4, x, 4 + s);
            x -= s;
        }
    NewDefCaptionRect.right = x;
    x = NewDefCaptionRect.left;
    if (auto* b = button(cmSysMenu)) {
        int w = s, h = s;
        // The form's icon may differ in size from a caption button, so the system menu object
        // takes the icon's size when the icon is shown.
        if (FShowIcon)
            GetSmallIconSize(w, h);
        b->ObjectRect = TRect(x, 4, x + w, 4 + h);
        NewDefCaptionRect.left = x + w;
    }
}

// Lays the buttons out again on each call, so the result follows a button that was shown or hidden
// since the last paint.
TRect TspFormSkinner::GetDefCaptionRect()
{
    CalcDefRects();
    return NewDefCaptionRect;
}

// Composes the caption bar in a bitmap, copies it to the window DC, then draws the three border
// lines around the form. A caller that passes AUseExternalDC supplies the DC and keeps it;
// otherwise the window's own DC is taken and released here.
void TspFormSkinner::PaintNCDefault(HDC ADC, bool AUseExternalDC)
{
    if (FSD && FSD->ChangeSkinDataProcess)
        return;
    if (!AUseExternalDC && !FForm->HandleAllocated())
        return;
    if (FFormWidth == 0)
        FFormWidth = FormWidth();
    if (FFormHeight == 0)
        FFormHeight = FormHeight();
    if (ObjectList.empty() && !FSkinSupport)
        CreateDefaultCaptionButtons();
    // Has to follow the creation of the default buttons, because it places whatever is in the
    // list.
    CalcDefRects();
    const int ch = DefCaptionHeight();
    const int bw = FFormWidth - 6;
    if (bw <= 0 || FFormHeight <= 0)
        return;
    const bool active = GetFormActive();
    TBitmap cap;
    cap.SetSize(bw, ch);
    TCanvas* cc = cap.Canvas();
    cc->Brush()->SetColor(clBtnFace);
    cc->FillRect(TRect(0, 0, bw, ch));
    // The bitmap's origin lies at (3, 3) of the window, so window coordinates lose 3 here. At a
    // width of 200 with the caption ending at 163, bw is 194 and M is 31, and bw - M - 3 gives
    // 160, the caption's end within the bitmap.
    const int L = NewDefCaptionRect.left - 3;
    const int M = bw - NewDefCaptionRect.right;
    // Etched rows: highlight and shadow by turns.
    if (ch - 4 > 1)
        for (int i = 0; i < ch - 5; ++i) {
            const int y = 2 + i;
            cc->Pen()->SetColor(i % 2 == 0 ? clBtnHighlight : clBtnShadow);
            cc->MoveTo(L + 2, y);
            cc->LineTo(bw - M - 6, y);
        }
    cc->Font()->Assign(active ? FDefCaptionFont.get() : FDefInActiveCaptionFont.get());
    if (FSD && FSD->ResourceStrData())
        cc->Font()->SetCharset(FSD->ResourceStrData()->CharSet());
    std::string text = FrameCaptionText();
    // The caption's handler, or an object's paint event, may free this
    // component: nothing of it is read after that.
    const TLifeWatch watch(this);
    // A handler replaces the caption text altogether; the etched rows are already drawn beneath
    // it.
    if (OnCaptionPaint) {
        RaiseEvent(watch, OnCaptionPaint, cc, TRect(L, 0, bw - M - 3, ch), active);
        if (watch.Gone())
            return;
    } else if (!text.empty()) {
        ShortenWideTextToWidth(cc, text, bw - L - M, TspTextPrefix::AsWritten);
        const TSize ts = cc->TextExtent(text);
        const int x = L + (bw - L - M) / 2 - (ts.cx + 5) / 2;
        const int y = ch / 2 - ts.cy / 2;
        TRect r(x, y, x + ts.cx, y + ts.cy);
        cc->Brush()->SetColor(clBtnFace);
        // Clears the rows behind the text with a margin of 2 pixels, so that the lines stop short
        // of the letters.
        cc->FillRect(TRect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2));
        cc->Brush()->SetStyle(bsClear);
        cc->TextOut(r.left, r.top, text);
        cc->Brush()->SetStyle(bsSolid);
    }
    for (auto& o : ObjectList) {
        if (!o->Visible)
            continue;
        // Objects draw at their ObjectRect, which is in window coordinates; it is shifted to the
        // bitmap's origin for the call and put back afterwards, since the layout stays in window
        // coordinates.
        const TRect keep = o->ObjectRect;
        o->ObjectRect = Moved(keep, -3, -3);
        o->Draw(cc, true);
        if (watch.Gone())
            return;
        o->ObjectRect = keep;
    }
    HDC dc = AUseExternalDC ? ADC : GetWindowDC(FForm->Handle());
    if (!dc)
        return;
    const int saved = SaveDC(dc);
    // Keeps the drawing out of everything below the caption and within the border, so the client
    // area is not painted over.
    ExcludeClipRect(dc, 3, ch + 3, FFormWidth - 3, FFormHeight - 3);
    BitBlt(dc, 3, 3, bw, ch, cc->Handle(), 0, 0, SRCCOPY);
    TCanvas wc;
    wc.SetHandle(dc);
    // Draws one rectangle, light on the left and top, dark on the right and bottom. LineTo leaves
    // out its end point, which is why the last line runs to left - 1; the dark colour thus takes
    // the top right and bottom left corners.
    auto frame = [&](TRect r, TColor tl, TColor brc) {
        wc.Pen()->SetColor(tl);
        wc.MoveTo(r.left, r.bottom - 1);
        wc.LineTo(r.left, r.top);
        wc.LineTo(r.right - 1, r.top);
        wc.Pen()->SetColor(brc);
        wc.LineTo(r.right - 1, r.bottom - 1);
        wc.LineTo(r.left - 1, r.bottom - 1);
    };
    TRect r(0, 0, FFormWidth, FFormHeight);
    frame(r, cl3DLight, cl3DDkShadow);
    frame(TRect(1, 1, FFormWidth - 1, FFormHeight - 1), clBtnHighlight, clBtnShadow);
    frame(TRect(2, 2, FFormWidth - 2, FFormHeight - 2), clBtnFace, clBtnFace);
    // The canvas lets go of the DC before its state is restored and it may be released.
    wc.SetHandle(nullptr);
    RestoreDC(dc, saved);
    if (!AUseExternalDC)
        ReleaseDC(FForm->Handle(), dc);
}

void TspFormSkinner::PaintDefaultBackground(HDC DC, TColor Colour, int W, int H)
{
    if (!DC)
        return;
    TCanvas c;
    c.SetHandle(DC);
    c.Brush()->SetColor(Colour);
    c.FillRect(TRect(0, 0, W, H));
    DrawLogo(&c, W, H);
    c.SetHandle(nullptr);
}

void TspFormSkinner::PaintBGDefault(HDC DC)
{
    PaintDefaultBackground(DC, clBtnFace, FForm->ClientWidth(), FForm->ClientHeight());
}

// Without an MDI client window the size stays 0 x 0 and the fill covers nothing.
void TspFormSkinner::PaintMDIBGDefault(HDC DC)
{
    HWND client = FForm->ClientHandle();
    RECT r{};
    if (client)
        GetClientRect(client, &r);
    PaintDefaultBackground(DC, clAppWorkSpace, r.right, r.bottom);
}

// Width and height fall back separately to the size of a caption button when the system reports 0
// for the small icon.
void TspFormSkinner::GetSmallIconSize(int& W, int& H)
{
    W = GetSystemMetrics(SM_CXSMICON);
    H = GetSystemMetrics(SM_CYSMICON);
    if (W == 0)
        W = GetSystemMetrics(SM_CXSIZE);
    if (H == 0)
        H = GetSystemMetrics(SM_CYSIZE);
}

namespace {

// The icon a form shows: its own, else the application's; null when neither
// has one (the program's mark is drawn in code then).
TIcon* SourceIcon(TCustomForm* Form)
{
    if (Form->Icon() && !Form->Icon()->Empty())
        return Form->Icon();
    if (Application && Application->Icon() && !Application->Icon()->Empty())
        return Application->Icon();
    return nullptr;
}

// The program's mark: a blue disc with a white play triangle.
void DrawProgramMark(TCanvas* Canvas, int X, int Y, int W, int H)
{
    Canvas->Pen()->SetColor(static_cast<TColor>(0xB0602A));
    Canvas->Brush()->SetColor(static_cast<TColor>(0xD07A36));
    Canvas->Ellipse(X, Y, X + W, Y + H);
    Canvas->Pen()->SetColor(clWhite);
    Canvas->Brush()->SetColor(clWhite);
    // The half size s is at least 2, so the triangle survives tiny sizes. For 16 x 16 at the
    // origin the centre is (8, 8) and s is 4, giving the points (5, 4), (12, 8) and (5, 12).
    const int cx = X + W / 2, cy = Y + H / 2, s = std::max(2, W / 4);
    Canvas->Polygon({TPoint(cx - s + 1, cy - s), TPoint(cx + s, cy), TPoint(cx - s + 1, cy + s)});
}

}  // namespace

// Fills FIcon once and keeps it; a changed form icon shows up after FIcon has been reset. When no
// source icon exists FIcon stays an empty icon, which DrawFormIcon takes as the sign to draw the
// mark.
void TspFormSkinner::PrepareFormIcon()
{
    if (FIcon)
        return;
    FIcon = std::make_unique<TIcon>();
    if (TIcon* src = SourceIcon(FForm)) {
        FIcon->Assign(src);
        int w = 0, h = 0;
        GetSmallIconSize(w, h);
        FIcon->SetSize(w, h);
    }
}

void TspFormSkinner::DrawFormIcon(TCanvas* Canvas, int X, int Y)
{
    PrepareFormIcon();
    int w = 0, h = 0;
    GetSmallIconSize(w, h);
    if (!FIcon->Empty())
        FIcon->Draw(Canvas, TRect(X, Y, X + w, Y + h));
    else
        DrawProgramMark(Canvas, X, Y, w, h);
}

// Tells whether the prepared icon really uses its alpha channel. A 32-bit image whose alpha bytes
// are all 0 counts as having none, so the format alone does not decide.
bool TspFormSkinner::IconHasAlpha()
{
    int w = 0, h = 0;
    GetSmallIconSize(w, h);
    if (w <= 0 || h <= 0)
        return false;
    PrepareFormIcon();
    if (FIcon->Empty())
        return false;
    const TDibImage& img = FIcon->Image();
    if (img.BitCount != 32 || !img.HasAlpha)
        return false;
    for (int y = 0; y < img.Height; ++y) {
        const uint8_t* row = img.Row(y);
        for (int x = 0; x < img.Width; ++x)
            if (row[x * 4 + 3] != 0)
                return true;
    }
    return false;
}
