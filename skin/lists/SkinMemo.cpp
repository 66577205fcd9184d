/*
 * Wraps the native multi-line edit in skinned drawing and keeps external scroll bars in step with
 * it. The drawing hangs on WM_ERASEBKGND: WndProc then sets the text area and has PaintClient
 * compose background, frame and text in a bitmap, while WM_PAINT merely validates the window.
 * GetSkinData looks up the skin piece and leaves FIndex at -1 when there is none, and this value
 * selects the built-in look throughout. Scrolling runs both ways: UpDateScrollRange copies the
 * native scroll state to the bars, and ScrollBarChanged sends a bar's position back to the edit.
 * Messages that may run foreign handlers are followed by a life check before members are touched
 * again.
 */
#include "skin/lists/SkinMemo.h"
#include "platform/classes/LifeWatch.h"
#include "skin/core/SkinDataHolder.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Desktop.h"
#include "platform/user/Messages.h"
#include "platform/user/ScrollInfo.h"
#include "platform/user/controls/CommCtrl.h"
#include "skin/controls/ValueControlParts.h"
#include "skin/core/ParentBackground.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinEditPieces.h"
#include "skin/core/SkinMessages.h"

#include <algorithm>

TspSkinMemo::TspSkinMemo(TComponent* AOwner) : TCustomMemo(AOwner), FDefaultFont(std::make_unique<TFont>())
{
    SetAutoSize(false);
    // The native scroll styles are wanted although their bars are not shown: UpDateScrollRange
    // reads its figures from the scroll information the edit keeps for them.
    SetScrollBars(ssBoth);
    FDefaultFont->SetName("Arial");
    FDefaultFont->SetHeight(14);
    FDefaultFont->SetColor(clBlack);
    Font()->Assign(FDefaultFont.get());
    // The handler is attached last, so that setting up the font above does not run it on a memo
    // that is still being constructed.
    FDefaultFont->OnChange = MakeEvent(this, &TspSkinMemo::OnDefaultFontChange);
}

TspSkinMemo::~TspSkinMemo()
{
    FreeEditContextMenu(FSysPopupMenu, true);
    // The bars live on: neither keeps a handler of this memo.
    SetVScrollBar(nullptr);
    SetHScrollBar(nullptr);
}

void TspSkinMemo::Notification(TComponent* AComponent, TOperation Operation)
{
    // The base class sees each notification, but the cleanup below is for removals alone: skin
    // data or a bar that is going away must not stay referenced here.
    TCustomMemo::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    SkinDataLeaves(AComponent, Operation, FSD, [this] { ForgetSkin(); });
    ForgetBoundScrollBar(AComponent, this, FVScrollBar);
    ForgetBoundScrollBar(AComponent, this, FHScrollBar);
}

void TspSkinMemo::ForgetSkin()
{
    // An index of -1 and a null picture go together: the picture belongs to the skin data, so
    // keeping the pointer would leave it dangling, and the index sends later drawing to the
    // built-in look.
    FIndex = -1;
    Picture = nullptr;
    // A memo that is being destroyed, or has no window yet, has nothing to redraw, and asking for
    // Handle could create a window.
    if (!ComponentState().Contains(csDestroying) && HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void TspSkinMemo::Loaded()
{
    TCustomMemo::Loaded();
    // Bars bound while the description was being read may have been set up before the other
    // properties arrived, so their range is worked out again.
    UpDateScrollRange();
}

// ---- skin ------------------------------------------------------------------------

void TspSkinMemo::GetSkinData()
{
    // The lookup takes FIndex along and updates it. With no piece found, the fonts and colours of
    // the last piece stay in the members, so callers must test FIndex before they use them.
    auto* piece = FindPieceOf<TspDataSkinMemoControl>(FSD, FSkinDataName, FIndex);
    if (!piece) {
        Picture = nullptr;
        return;
    }
    Piece.CopyFromPiece(*piece, *FSD);
    Picture = Piece.Picture;
    // A piece without a picture part of its own for the active state uses the normal one, so the
    // hot look does not draw from an empty rectangle.
    ActiveSkinRect = IsEmptyRect(piece->ActiveSkinRect) ? piece->SkinRect : piece->ActiveSkinRect;
    FontName = piece->FontName;
    FontStyle = piece->FontStyle;
    FontHeight = piece->FontHeight;
    FontColor = piece->FontColor;
    ActiveFontColor = piece->ActiveFontColor;
    BGColor = piece->BGColor;
    ActiveBGColor = piece->ActiveBGColor;
}

void TspSkinMemo::SetSkinData(TspSkinData* Value)
{
    HoldSkinData(this, FSD, Value);
    // Skin data that is still empty is held but not applied; the look then changes when
    // ChangeSkinData is called later. In the designer the memo keeps its plain look.
    if (FSD && !FSD->Empty && !ComponentState().Contains(csDesigning))
        ChangeSkinData();
}

void TspSkinMemo::ChangeSkinData()
{
    // Order matters here: the piece is read first, the font is then chosen as a whole, and charset
    // and colour are put on top, because Assign would overwrite both.
    GetSkinData();
    if (FIndex == -1) {
        Font()->Assign(FDefaultFont.get());
    } else {
        if (FUseSkinFont) {
            Font()->SetName(FontName);
            Font()->SetStyle(FontStyle);
            Font()->SetHeight(FontHeight);
        } else {
            Font()->Assign(FDefaultFont.get());
        }
        SetColor(BGColor);
    }
    // The skin's language decides the charset, even when the default font is in use; without such
    // data the default font's charset holds.
    Font()->SetCharset(FSD && FSD->ResourceStrData() ? FSD->ResourceStrData()->CharSet() : FDefaultFont->Charset());
    UpDateScrollRange();
    if (FVScrollBar) {
        const TAlign a = FVScrollBar->Align();
        // The bar ends with the alignment it had. The pass through alNone turns the second call
        // into a real change, where setting the same value again would be none.
        FVScrollBar->SetAlign(alNone);
        FVScrollBar->SetAlign(a);
    }
    // The disabled grey outranks the skin, and the skin's colour outranks the default font's. The
    // colour has its own switch, so a memo may take the skin's colour but not its font.
    if (!Enabled())
        Font()->SetColor(clGrayText);
    else if (FIndex != -1 && FUseSkinFontColor)
        Font()->SetColor(FontColor);
    else
        Font()->SetColor(FDefaultFont->Color());
    UpdateTextArea();
    Invalidate();
}

void TspSkinMemo::OnDefaultFontChange(TObject*)
{
    // FIndex may be out of date, so the piece is looked up again before it decides. With a piece
    // present the new font is not applied here but left to the next ChangeSkinData.
    GetSkinData();
    if (FIndex == -1)
        Font()->Assign(FDefaultFont.get());
}

// ---- properties ------------------------------------------------------------------

void TspSkinMemo::SetBitMapBG(bool Value)
{
    FBitMapBG = Value;
    // The new window passes through CreateWnd, where UpdateTextArea sets the margins again; these
    // differ between the two modes.
    RecreateWnd();
}

void TspSkinMemo::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    Invalidate();
}

void TspSkinMemo::SetAlphaBlendValue(std::uint8_t Value)
{
    if (FAlphaBlendValue == Value)
        return;
    FAlphaBlendValue = Value;
    // The blend value has no effect on an opaque memo, so it is stored without a repaint.
    if (FTransparent)
        Invalidate();
}

void TspSkinMemo::SetVScrollBar(TspSkinScrollBar* Value)
{
    SetBoundScrollBar(this, this, FVScrollBar, Value);
    if (FVScrollBar) {
        // The range is cleared before OnChange is set, so on a newly bound bar the reset does not
        // come back as a scroll request. The real range follows from UpDateScrollRange.
        FVScrollBar->SetRange(0, 0, 0, 0);
        FVScrollBar->OnChange = MakeEvent(this, &TspSkinMemo::ScrollBarChanged);
        UpDateScrollRange();
    }
}

void TspSkinMemo::SetHScrollBar(TspSkinScrollBar* Value)
{
    SetBoundScrollBar(this, this, FHScrollBar, Value);
    if (FHScrollBar) {
        FHScrollBar->SetRange(0, 0, 0, 0);
        FHScrollBar->OnChange = MakeEvent(this, &TspSkinMemo::ScrollBarChanged);
        UpDateScrollRange();
    }
}

// ---- scroll bars -----------------------------------------------------------------

void TspSkinMemo::UpDateScrollRange()
{
    if (!HandleAllocated())
        return;
    auto update = [&](TspSkinScrollBar* bar, int which) {
        if (!bar)
            return;
        if (!Enabled()) {
            // A disabled memo keeps the bar's range and position and merely disables it; the range
            // is read again when the memo is enabled.
            bar->SetEnabled(false);
            return;
        }
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        GetScrollInfo(Handle(), which, &si);
        // nPage is unsigned and nMax signed. In 64 bits the two compare correctly, and nMax + 1
        // cannot overflow.
        const long long page = si.nPage;
        // A horizontal bar is only needed when the page is shorter than the
        // widest line; a vertical one when not all lines fit.
        const bool needed = which == SB_VERT ? page < static_cast<long long>(si.nMax) + 1 : page < si.nMax;
        if (needed) {
            bar->SetRange(0, si.nMax, si.nPos, static_cast<int>(page));
            bar->SetEnabled(true);
        } else {
            bar->SetRange(0, 0, 0, 0);
            bar->SetEnabled(false);
        }
    };
    update(FVScrollBar, SB_VERT);
    update(FHScrollBar, SB_HORZ);
}

void TspSkinMemo::ScrollBarChanged(TObject* Sender)
{
    if (!HandleAllocated())
        return;
    if (Sender == FVScrollBar) {
        // Lines are counted in 32 bits: the thumb message carries only 16.
        const auto first = static_cast<int>(SendMessage(Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
        SendMessage(Handle(), EM_LINESCROLL, 0, FVScrollBar->Position() - first);
    } else if (Sender == FHScrollBar) {
        // This message passes through WndProc, which reads the scroll range anew once the edit has
        // handled it.
        SendMessage(Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(FHScrollBar->Position())), 0);
    }
    Invalidate();
}

// ---- window ----------------------------------------------------------------------

void TspSkinMemo::CreateParams(TCreateParams& Params)
{
    TCustomMemo::CreateParams(Params);
    // Border and edge would take part of the window that the memo paints itself. Without the two
    // redraw class styles, a change of size does not by itself invalidate the whole client.
    Params.Style &= ~static_cast<DWORD>(WS_BORDER);
    Params.Style |= ES_MULTILINE;
    Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE | WS_EX_TRANSPARENT);
    Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TspSkinMemo::CreateWnd()
{
    TCustomMemo::CreateWnd();
    // A new native window starts with its own formatting rectangle and scroll state, so both are
    // set again whenever the handle is recreated.
    UpdateTextArea();
    UpDateScrollRange();
}

void TspSkinMemo::Change()
{
    // OnChange may free the memo.
    const TLifeWatch watch(this);
    TCustomMemo::Change();
    if (watch.Gone())
        return;
    UpDateScrollRange();
}

void TspSkinMemo::UpdateTextArea()
{
    if (!HandleAllocated() || BorderStyle() == bsNone)
        return;
    // The margins come from the piece, so it is looked up first. The right and bottom ones are
    // measured from the piece's far edge: a piece 50 wide whose client part ends at 46 takes 50 -
    // 46 + 3 = 7, and a client 200 wide has its text end at 193.
    GetSkinData();
    TRect r(0, 0, ClientWidth(), ClientHeight());
    if (FIndex == -1) {
        r.left += FBitMapBG ? 3 : 9;
        r.top += 2;
        r.right -= 4;
        r.bottom -= 2;
    } else {
        const TRect& cl = Piece.ClRect;
        r.left += cl.left + (FBitMapBG ? 1 : 3);
        r.top += cl.top + (FBitMapBG ? 1 : 2);
        r.right -= Piece.SkinWidth() - cl.right + 3;
        r.bottom -= Piece.SkinHeight() - cl.bottom + 2;
    }
    // A client smaller than the margins would give a rectangle turned inside out; it becomes an
    // empty one instead.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    FTextArea = r;
    RECT rr = r;
    // The NP form of the message sets the rectangle without a redraw. That matters because this
    // method also runs inside WM_ERASEBKGND, where a redraw would ask for the next erase.
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rr));
}

void TspSkinMemo::Invalidate()
{
    if (!FBitMapBG || !HandleAllocated()) {
        TCustomMemo::Invalidate();
        return;
    }
    // The last argument asks for the background to be erased as well, and it is the erase message
    // that draws the memo.
    InvalidateRect(Handle(), nullptr, TRUE_);
}

void TspSkinMemo::SetParentImage()
{
    // ParentImage is set just while PaintClient runs for a transparent memo; at other times there
    // is nothing to draw into.
    if (ParentImage)
        DrawParentBackground(this, ParentImage->Canvas());
}

// ---- painting --------------------------------------------------------------------

void TspSkinMemo::PaintClient(TCanvas* C)
{
    const int w = ClientWidth(), h = ClientHeight();
    if (w <= 0 || h <= 0)
        return;
    GetSkinData();
    const bool frame = BorderStyle() == bsSingle;
    std::unique_ptr<TBitmap> parent;
    // The conditions here cover both later uses of the parent bitmap, which lie in the branch for
    // a bitmap background and test FTransparent again.
    if (FTransparent && FBitMapBG) {
        parent = std::make_unique<TBitmap>();
        parent->SetSize(w, h);
        ParentImage = parent.get();
        SetParentImage();
    }
    TBitmap B;
    B.SetSize(w, h);
    TCanvas* c = B.Canvas();
    auto drawFrame = [&] {
        if (!frame)
            return;
        if (FIndex != -1 && Picture) {
            // The border strips of the piece at this size; the client keeps
            // what lies under it.
            TBitmap whole;
            int fw = w, fh = h;
            Piece.FitSize(true, fw, fh);
            Piece.Compose(&whole, Picture, Hot() ? ActiveSkinRect : Piece.SkinRect, w, h, true);
            const TRect cl = Piece.NewClRect;
            // The exclusion must not outlast the frame: the saved state brings back the full clip
            // region, so that text can still be drawn in the middle.
            const int saved = SaveDC(c->Handle());
            ExcludeClipRect(c->Handle(), cl.left, cl.top, cl.right, cl.bottom);
            c->Draw(0, 0, &whole);
            RestoreDC(c->Handle(), saved);
        } else if (FIndex == -1) {
            // The built-in frame is two nested lines of one pixel, a shadow line outside and a
            // face line within. A piece without a picture gets no frame at all.
            c->Brush()->SetColor(clBtnShadow);
            c->FrameRect(TRect(0, 0, w, h));
            c->Brush()->SetColor(clBtnFace);
            c->FrameRect(TRect(1, 1, w - 1, h - 1));
        }
    };
    if (FBitMapBG) {
        // At 255 the parent's background alone is shown, with neither face nor frame. For lower
        // values the finished face is blended with it, and the frame is drawn before the blend so
        // that it takes part.
        if (FTransparent && FAlphaBlendValue == 255) {
            c->Draw(0, 0, parent.get());
        } else {
            c->Brush()->SetColor(clWindow);
            c->FillRect(TRect(0, 0, w, h));
            if (FIndex != -1 && Picture && !IsEmptyRect(Piece.ClRect)) {
                // The piece's client part over the whole client, tiled or
                // stretched as its stretch type says.
                TBitmap client;
                CreateSkinClientImage(Piece.ClRect, TRect(0, 0, w, h), &client, Picture,
                                      Hot() ? ActiveSkinRect : Piece.SkinRect, w, h, Piece.StretchEffect,
                                      Piece.StretchType);
                c->Draw(0, 0, &client);
            }
            drawFrame();
            if (FTransparent)
                BlendWithUnder(B, parent->Canvas(), TRect(0, 0, w, h), FAlphaBlendValue);
        }
    } else {
        // With a piece, Color holds the normal or the active background, as ChangeSkinData and
        // HoverChanged left it.
        c->Brush()->SetColor(FIndex == -1 ? clWindow : Color());
        c->FillRect(TRect(0, 0, w, h));
    }
    // The member points to a bitmap local to this call, so it is cleared before the native edit
    // gets to run.
    ParentImage = nullptr;
    // Text.
    if (Enabled()) {
        // A device context in WParam makes the native edit draw into the bitmap. The message goes
        // straight to DefaultHandler, because the memo's own WM_PAINT case draws nothing.
        TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(c->Handle()), 0, 0};
        DefaultHandler(m);
    } else {
        TFont f;
        if (FIndex != -1 && FUseSkinFont) {
            f.SetName(FontName);
            f.SetHeight(FontHeight);
            f.SetStyle(FontStyle);
        } else {
            f.Assign(FDefaultFont.get());
        }
        TColor grey = clGrayText;
        // The disabled colour is taken from the skin's "edit" piece. A separate index is used for
        // that lookup, so FIndex goes on naming the memo's piece.
        int editIndex = -1;
        if (FIndex != -1)
            if (auto* edit = FindPieceOf<TspDataSkinEditControl>(FSD, "edit", editIndex))
                grey = edit->DisabledFontColor;
        f.SetColor(grey);
        f.SetCharset(FSD && FSD->ResourceStrData() ? FSD->ResourceStrData()->CharSet() : FDefaultFont->Charset());
        c->Font()->Assign(&f);
        c->Brush()->SetStyle(bsClear);
        // At least 1, because the loop below divides by the line height.
        const int lh = std::max(1, c->TextHeight("Wq"));
        const int first = static_cast<int>(SendMessage(Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
        TStrings* lines = Lines();
        const int count = lines->Count();
        // One line fewer than the client height would hold: with 100 pixels and lines of 16, 100 /
        // 16 - 1 gives 5. The second test ends the loop at the last line of the text.
        for (int i = 0; i < h / lh - 1 && first + i < count; ++i) {
            const std::string s = lines->Get(first + i);
            const int tw = c->TextWidth(s);
            int x = FTextArea.left;
            if (Alignment() == taRightJustify)
                x = FTextArea.right - tw;
            else if (Alignment() == taCenter)
                x = FTextArea.left + (FTextArea.right - FTextArea.left - tw) / 2;
            c->TextOut(x, FTextArea.top + i * lh, s);
        }
        // The frame of a plain memo is still to come and uses this brush, which must therefore
        // fill again.
        c->Brush()->SetStyle(bsSolid);
    }
    // Without a bitmap background the frame is drawn last, so the text output cannot cover it.
    if (!FBitMapBG)
        drawFrame();
    C->Draw(0, 0, &B);
}

// ---- messages --------------------------------------------------------------------

void TspSkinMemo::HoverChanged(bool Before)
{
    GetSkinData();
    // Mouse and focus both count as hot. When the mouse leaves a memo that has the focus, the
    // state is hot before and after, and nothing is redrawn.
    if (FIndex == -1 || Before == Hot())
        return;
    const bool hot = Hot();
    if (FUseSkinFontColor && Enabled())
        Font()->SetColor(hot ? ActiveFontColor : FontColor);
    if (!FBitMapBG)
        SetColor(hot ? ActiveBGColor : BGColor);
    Invalidate();
}

void TspSkinMemo::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case WM_NCCALCSIZE:
        // No frame and no native bars: the whole window is client.
        Message.Result = 0;
        return;
    case WM_NCHITTEST:
        Message.Result = HTCLIENT;
        return;
    case WM_NCPAINT:
        Message.Result = 0;
        return;
    case WM_ERASEBKGND:
        // Drawing the text can set off another erase of the same window. The flag answers that one
        // as done without drawing, which ends the recursion.
        if (!FPainting) {
            FPainting = true;
            UpdateTextArea();
            TBitmap B;
            // A window without width or height still gets a bitmap of one pixel; PaintClient
            // returns early in that case.
            B.SetSize(std::max(1, ClientWidth()), std::max(1, ClientHeight()));
            PaintClient(B.Canvas());
            BitBlt(reinterpret_cast<HDC>(Message.WParam), 0, 0, B.Width(), B.Height(), B.Canvas()->Handle(), 0, 0,
                   SRCCOPY);
            FPainting = false;
        }
        Message.Result = 1;
        return;
    case WM_PAINT: {
        // Everything was drawn while the background was erased.
        PAINTSTRUCT ps;
        // The pair is needed even though nothing is drawn between: it validates the window, which
        // would otherwise go on receiving WM_PAINT, and BeginPaint sends the pending erase message
        // that does the drawing.
        BeginPaint(Handle(), &ps);
        EndPaint(Handle(), &ps);
        Message.Result = 0;
        return;
    }
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
        if (FBitMapBG) {
            HDC dc = reinterpret_cast<HDC>(Message.WParam);
            // Transparent text and an empty brush keep the edit from wiping out the background
            // PaintClient has put under its text.
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, ColorToRGB(Font()->Color()));
            Message.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
            return;
        }
        break;
    case WM_CONTEXTMENU:
        if (!PopupMenu()) {
            TEditMenuState st;
            st.CanUndo = CanUndo();
            st.HasSelection = SelLength() > 0;
            st.ReadOnly = FSkinReadOnly;
            st.ClipboardHasText = !ClipboardGetText().empty();
            // Selecting everything is offered unless the selection already equals the text. For an
            // empty memo both strings are empty, so the entry is disabled.
            st.SelectAllEnabled = SelText() != Text();
            ShowEditContextMenu(FSysPopupMenu, this, st, FSD ? FSD->ResourceStrData() : nullptr, Message.LParam);
            Message.Result = 0;
            return;
        }
        break;
    case WM_SKINMENUCOMMAND:
        FreeEditContextMenu(FSysPopupMenu, false);
        Message.Result = 0;
        return;
    case WM_MOUSEWHEEL:
        // Each wheel message scrolls by one line, whatever its distance.
        SendMessage(Handle(), WM_VSCROLL, WheelAway(Message.WParam) ? SB_LINEUP : SB_LINEDOWN, 0);
        UpDateScrollRange();
        Invalidate();
        Message.Result = 0;
        return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // The old state is taken before the flags change, and the flags change before the base
        // class runs, so handlers called from there already see the new state. HoverChanged then
        // compares the two.
        const bool before = Hot();
        if (Message.Msg == CM_MOUSEENTER)
            FMouseIn = true;
        else if (Message.Msg == CM_MOUSELEAVE)
            FMouseIn = false;
        else
            FHasFocus = Message.Msg == WM_SETFOCUS;
        TCustomMemo::WndProc(Message);
        if (watch.Gone())
            return;
        HoverChanged(before);
        return;
    }
    case CM_ENABLEDCHANGED:
        // Disabled text is drawn from the left margin with no scroll offset, so the edit is moved
        // back to its start. ChangeSkinData afterwards sets colour, bars and text area for the new
        // state.
        SendMessage(Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
        TCustomMemo::WndProc(Message);
        if (watch.Gone())
            return;
        ChangeSkinData();
        return;
    case WM_LBUTTONDOWN:
        FDown = true;
        break;
    default:
        break;
    }
    // Read-only is enforced by dropping messages before the native edit sees them; the property
    // sets no style on the window.
    if (FSkinReadOnly && IsTextChangingMessage(Message)) {
        Message.Result = 0;
        return;
    }
    TCustomMemo::WndProc(Message);
    if (watch.Gone())
        return;
    // The ranges can be read only now, since the edit updates its scroll information while it
    // handles the message.
    switch (Message.Msg) {
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_SETTEXT:
    case WM_VSCROLL:
    case WM_HSCROLL:
        UpDateScrollRange();
        break;
    case WM_SIZE:
        UpdateTextArea();
        UpDateScrollRange();
        break;
    case WM_LBUTTONUP:
        FDown = false;
        UpDateScrollRange();
        break;
    case WM_MOUSEMOVE:
        // Dragging a selection past the edge scrolls the edit, so the bars follow while the button
        // is down.
        if (FDown) {
            UpDateScrollRange();
            Invalidate();
        }
        break;
    case WM_MOVE:
        // A transparent memo shows a part of its parent, and after a move that is a different
        // part.
        if (FTransparent && FIndex != -1)
            Invalidate();
        break;
    default:
        break;
    }
}

// ---- descriptions ----------------------------------------------------------------

void TspSkinMemo::DeclarePublished(TPublisher<TspSkinMemo>& P)
{
    using C = TspSkinMemo;
    // The defaults given here have to agree with the values a new memo starts with, the field
    // initialisers and the constructor's ssBoth among them; a default that differs would misstate
    // what an unset property means.
    P.Property("ParentFont", &C::ParentFont, &C::SetParentFont, false);
    P.Property("DefaultFont", &C::DefaultFont);
    P.Property("UseSkinFont", &C::UseSkinFont, &C::SetUseSkinFont, true);
    P.Property("UseSkinFontColor", &C::UseSkinFontColor, &C::SetUseSkinFontColor, true);
    P.Property("BitMapBG", &C::BitMapBG, &C::SetBitMapBG, true);
    P.Property("VScrollBar", &C::VScrollBar, &C::SetVScrollBar);
    P.Property("HScrollBar", &C::HScrollBar, &C::SetHScrollBar);
    P.Property("SkinData", &C::SkinData, &C::SetSkinData);
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, std::string("memo"));
    P.Property("Transparent", &C::Transparent, &C::SetTransparent, false);
    P.Property("AlphaBlendValue", &C::AlphaBlendValue, &C::SetAlphaBlendValue, std::uint8_t{0});
    P.Property("ReadOnly", &C::ReadOnly, &C::SetReadOnly, false);
    P.Property("ScrollBars", &C::ScrollBars, &C::SetScrollBars, ssBoth);
}

void RegisterSkinMemoClasses() { RegisterClasses<TspSkinMemo>(); }
