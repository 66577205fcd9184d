/*
 * Runs a list box made of two windows: an inner native list whose rows are painted here, and a
 * composite around it that draws the frame, an optional caption with three buttons, and the scroll
 * bars. Input on the inner list goes to the composite's hooks first and then to the base class.
 * GetSkinData copies the skin piece's values into the composite and leaves FIndex at -1 for the
 * default look, and painting, layout and row height branch on that. UpDateScrollBar compares the
 * items with the room, makes or frees the bars and so triggers UpdateLayout, while the bars'
 * change events travel back to the list as scroll messages or a text offset. Caption button
 * rectangles are set during painting and read by the mouse code, so hit tests rely on an earlier
 * paint.
 */
#include "skin/lists/SkinListBox.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Text.h"
#include "platform/gui/Menus.h"
#include "platform/user/Messages.h"
#include "platform/user/ScrollInfo.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinEditPieces.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinStrips.h"
#include "skin/core/GlyphLayout.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Id of the one timer the composite uses, for the repeat while a caption arrow is held down.
constexpr UINT_PTR kRepeatTimer = 1;
// Milliseconds. A held arrow waits kFirstDelay, then ticks every kRepeatDelay; when the mouse
// leaves the held arrow and comes back, ticks resume at kComeBackDelay and stay at that pace until
// release.
constexpr UINT kFirstDelay = 500, kRepeatDelay = 100, kComeBackDelay = 50;
constexpr TColor kHotFrame = static_cast<TColor>(0x800000);
constexpr TColor kHotFill = static_cast<TColor>(0xD2BDB6);
constexpr TColor kDownFill = static_cast<TColor>(0xB59385);

// Half-open test: the right and bottom edges lie outside, so neighbouring buttons that share an
// edge cannot both match, and an empty rectangle matches no point at all. Hidden caption buttons
// depend on the latter.
bool Inside(const TRect& R, int X, int Y) { return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom; }
TRect Offset(TRect R, int dx, int dy) { return TRect(R.left + dx, R.top + dy, R.right + dx, R.bottom + dy); }
int Wd(const TRect& R) { return R.right - R.left; }
int Ht(const TRect& R) { return R.bottom - R.top; }

}  // namespace

// ---- shared item helpers -----------------------------------------------------------

std::vector<INT> TabStopsOf(TStrings* TabWidths)
{
    std::vector<INT> stops;
    if (!TabWidths)
        return stops;
    // At most ten stops are read; further entries are ignored.
    const int n = std::min(TabWidths->Count(), 10);
    for (int i = 0; i < n; ++i) {
        const std::string s = TabWidths->Get(i);
        // Collected in 64 bits: the loop gives up once v exceeds INT_MAX, so the largest product
        // is about 21 thousand million, far from overflowing.
        std::int64_t v = 0;
        // An empty entry counts as unreadable. Unreadable entries still take their place in the
        // result as 0, so "40", "x", "90" gives 40, 0, 90 and the later stops keep their index.
        bool ok = !s.empty();
        for (char c : s) {
            // Signs and spaces fail this test too, so "-5" and " 5" both read as 0.
            if (c < '0' || c > '9' || v > INT_MAX) {
                ok = false;
                break;
            }
            v = v * 10 + (c - '0');
        }
        // Digits beyond 32 bits read 0 like any other unreadable stop.
        stops.push_back(ok && v <= INT_MAX ? static_cast<INT>(v) : 0);
    }
    return stops;
}

// Draws one line with its tabs expanded, two pixels in from the left plus Indent, centred
// vertically in R. The background stays as painted, because the text is drawn transparently.
void DrawTabbedText(const std::string& S, TStrings* TabWidths, int Indent, TRect R, TCanvas* Canvas)
{
    const std::vector<INT> stops = TabStopsOf(TabWidths);
    const int x = R.left + Indent + 2;
    const int th = Canvas->TextHeight(S.empty() ? std::string("Wg") : S);
    int y = R.top + Ht(R) / 2 - th / 2;
    // Fonts of odd height sit one pixel higher. In a row of 20 starting at 0, text 16 high gives y
    // = 10 - 8 = 2, and 1 with a font height of 13.
    if (std::abs(Canvas->Font()->Height()) % 2 == 1)
        --y;
    HDC dc = Canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    TabbedTextOut(dc, x, y, S, static_cast<int>(S.size()), static_cast<int>(stops.size()),
                  stops.empty() ? nullptr : stops.data(), 0);
}

// Picks the charset in order of rank: the skin's string resources, then the fallback font, then
// the system default. Both arguments may be null.
TFontCharset SkinCharsetOr(const TspSkinData* Data, TFont* Fallback)
{
    if (Data && Data->ResourceStrData())
        return Data->ResourceStrData()->CharSet();
    return Fallback ? Fallback->Charset() : TFontCharset(DEFAULT_CHARSET);
}

// ---- the inner list ----------------------------------------------------------------

TspListBox::TspListBox(TComponent* AOwner) : TListBox(AOwner)
{
    // The composite draws the frame, so the inner list has no border, and it is owner drawn with
    // rows of one fixed height, which the row arithmetic in PaintList and UpDateScrollBar counts
    // on.
    SetBorderStyle(bsNone);
    SetStyle(lbOwnerDrawFixed);
    SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks});
}

// Runs the base class first and then takes the border bits away, since the base may have set them.
void TspListBox::CreateParams(TCreateParams& Params)
{
    TListBox::CreateParams(Params);
    Params.Style &= ~WS_BORDER;
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    // Assigned rather than or-ed, so the class styles set by the base are replaced and double
    // clicks are the one style left.
    Params.WindowClass.style = CS_DBLCLKS;
    Params.Style |= WS_TABSTOP;
}

// The composite is told after the base call, when the window handle exists.
void TspListBox::CreateWnd()
{
    TListBox::CreateWnd();
    if (SkinListBox)
        SkinListBox->ListBoxCreateWnd();
}

// A row is at least one pixel high, because the visible row counts divide by the item height.
void TspListBox::SetRowHeight(int Value) { SetItemHeight(std::max(1, Value)); }

// Takes a change in width off the horizontal text offset, so that widening the list brings hidden
// text back in. Offset 40 and width 100 to 120 gives 20; width 100 to 90 gives 50. The result
// stops at 0, and an offset of 0 is left alone.
void TspListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    const int old = Width();
    TListBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (old != Width() && FHorizontalExtentValue > 0) {
        FHorizontalExtentValue = std::max(0, FHorizontalExtentValue + (old - Width()));
        Invalidate();
    }
}

void TspListBox::KeyDown(WORD& Key, TShiftState Shift)
{
    // The hooks raise the user's events, whose handlers may free the skinned
    // list box and this list with it.
    const TLifeWatch watch(this);
    if (SkinListBox) {
        SkinListBox->ListBoxKeyDown(Key, Shift);
        if (watch.Gone())
            return;
        // With a horizontal bar, Left and Right scroll the text by one small step and are used up:
        // Key becomes 0, so the base class does not move the selection as well. Without the bar
        // both keys pass through unchanged.
        if (TspSkinScrollBar* h = SkinListBox->HScrollBar) {
            if (Key == VK_LEFT) {
                h->SetPosition(h->Position() - h->SmallChange());
                Key = 0;
            } else if (Key == VK_RIGHT) {
                h->SetPosition(h->Position() + h->SmallChange());
                Key = 0;
            }
        }
    }
    TListBox::KeyDown(Key, Shift);
}

void TspListBox::KeyUp(WORD& Key, TShiftState Shift)
{
    // The watch has to be set up before the hook runs; afterwards it is the one thing that may be
    // asked, since the members of a freed list are gone. The other input methods below follow the
    // same order.
    const TLifeWatch watch(this);
    if (SkinListBox)
        SkinListBox->ListBoxKeyUp(Key, Shift);
    if (watch.Gone())
        return;
    TListBox::KeyUp(Key, Shift);
}

void TspListBox::KeyPress(char& Key)
{
    const TLifeWatch watch(this);
    if (SkinListBox)
        SkinListBox->ListBoxKeyPress(Key);
    if (watch.Gone())
        return;
    TListBox::KeyPress(Key);
}

void TspListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    if (SkinListBox)
        SkinListBox->ListBoxMouseDown(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    TListBox::MouseDown(Button, Shift, X, Y);
}

void TspListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    if (SkinListBox)
        SkinListBox->ListBoxMouseUp(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    TListBox::MouseUp(Button, Shift, X, Y);
}

void TspListBox::MouseMove(TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    if (SkinListBox)
        SkinListBox->ListBoxMouseMove(Shift, X, Y);
    if (watch.Gone())
        return;
    TListBox::MouseMove(Shift, X, Y);
}

// The composite's click event is raised before the base class handles the click.
void TspListBox::Click()
{
    const TLifeWatch watch(this);
    if (SkinListBox)
        SkinListBox->ListBoxClick();
    if (watch.Gone())
        return;
    TListBox::Click();
}

void TspListBox::DoEnter()
{
    const TLifeWatch watch(this);
    if (SkinListBox)
        SkinListBox->ListBoxEnter();
    if (watch.Gone())
        return;
    TListBox::DoEnter();
}

void TspListBox::DoExit()
{
    const TLifeWatch watch(this);
    if (SkinListBox)
        SkinListBox->ListBoxExit();
    if (watch.Gone())
        return;
    TListBox::DoExit();
}

void TspListBox::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    // The composite sees each message first and can end it here by clearing callDefault.
    if (SkinListBox) {
        bool callDefault = true;
        SkinListBox->ListBoxWndProc(Message, callDefault);
        if (!callDefault || watch.Gone())
            return;
    }
    // These messages are answered without the base class, or return early; the second switch below
    // runs after the base class has done its work and reads the result.
    switch (Message.Msg) {
    case WM_NCCALCSIZE:
        // The whole window is client: the native bars keep their range but
        // never show.
        Message.Result = 0;
        return;
    // Every point counts as client area, so the native scroll bars get no mouse input either.
    case WM_NCHITTEST: Message.Result = HTCLIENT; return;
    case WM_SKINPAINTFRAME: Message.Result = 12851; return;
    // Paints the background itself and reports it as erased. The bars are brought up to date here
    // too, which catches changes in the native scroll range that came with no other notice.
    case WM_ERASEBKGND:
        if (Width() > 0 && Height() > 0)
            PaintBackground(reinterpret_cast<HDC>(Message.WParam), TRect(0, 0, Width(), Height()));
        Message.Result = 1;
        if (SkinListBox)
            SkinListBox->UpDateScrollBar();
        return;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // A sender may pass its own device context in WParam. BeginPaint and EndPaint belong
        // together and are used just when none was passed.
        HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : BeginPaint(Handle(), &ps);
        PaintList(dc);
        if (!Message.WParam)
            EndPaint(Handle(), &ps);
        Message.Result = 0;
        return;
    }
    case WM_SKINPAINTLISTEX:
        // An empty list answers with its background alone; a list with items leaves the message to
        // the base class.
        if (Count() == 0 && Message.LParam == 0x41A2) {
            if (Message.WParam)
                PaintBackground(reinterpret_cast<HDC>(Message.WParam), TRect(0, 0, Width(), Height()));
            Message.Result = 0x41A2;
            return;
        }
        break;
    default: break;
    }
    TListBox::WndProc(Message);
    if (watch.Gone())
        return;
    if (!SkinListBox)
        return;
    switch (Message.Msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
        // A batch of changes (redraw off) updates the bar once, when it ends:
        // filling a long list stays linear instead of repainting per item.
        if (!FRedrawOff)
            SkinListBox->UpDateScrollBar();
        break;
    case WM_SETREDRAW:
        // WParam 0 turns redraw off. Turning it on again makes up for the bar updates that were
        // held back in the meantime.
        FRedrawOff = Message.WParam == 0;
        if (!FRedrawOff)
            SkinListBox->UpDateScrollBar();
        break;
    case WM_LBUTTONDBLCLK: SkinListBox->ListBoxDblClick(); break;
    case WM_MOUSEWHEEL: {
        // The wheel distance is in the upper half of the low 32 bits, so its sign is the sign of
        // the whole number: -120 arrives as 0xFF880000, which is negative and scrolls down. One
        // message moves one line, whatever the distance.
        const bool towardsUser = static_cast<std::int32_t>(Message.WParam) < 1;
        // ScrollBar has precedence; the horizontal bar takes the wheel when there is no other.
        if (SkinListBox->ScrollBar) {
            SendMessage(Handle(), WM_VSCROLL, towardsUser ? SB_LINEDOWN : SB_LINEUP, 0);
            SkinListBox->UpDateScrollBar();
        } else if (TspSkinScrollBar* h = SkinListBox->HScrollBar) {
            h->SetPosition(h->Position() + (towardsUser ? h->SmallChange() : -h->SmallChange()));
        }
        break;
    }
    default: break;
    }
}

// Fills R with the default window colour or with tiles from the skin piece. The tiles are put
// together in a bitmap and drawn in one go, so R shows no half-finished state.
void TspListBox::PaintBackground(HDC DC, TRect R)
{
    if (!DC || Wd(R) <= 0 || Ht(R) <= 0)
        return;
    TCanvas c;
    c.SetHandle(DC);
    c.Brush()->SetColor(clWindow);
    TspSkinCustomListBox* o = SkinListBox;
    // Skin values are read afresh, because a background can be asked for before the composite has
    // seen a skin change.
    if (o)
        o->GetSkinData();
    if (!o || o->FIndex == -1 || !o->Picture) {
        c.FillRect(R);
        // The canvas borrowed the device context, so it must let go before it is destroyed.
        c.SetHandle(nullptr);
        return;
    }
    // Tiles of the piece's client part, the last ones cut at the edges; an
    // empty client part tiles nothing.
    TBitmap B;
    B.SetSize(Wd(R), Ht(R));
    B.Canvas()->Brush()->SetColor(clWindow);
    B.Canvas()->FillRect(TRect(0, 0, Wd(R), Ht(R)));
    const int tw = Wd(o->ClRect), th = Ht(o->ClRect);
    if (tw > 0 && th > 0) {
        // ClRect is relative to SkinRect, and SkinRect is a place in the whole picture, so both
        // are added to get the source.
        const TRect src(o->SkinRect.left + o->ClRect.left, o->SkinRect.top + o->ClRect.top,
                        o->SkinRect.left + o->ClRect.right, o->SkinRect.top + o->ClRect.bottom);
        // The loops run one tile past the whole ones to cover the remainder. With R 100 wide and
        // tiles of 40, columns start at 0, 40 and 80 and the last is cut to 20; with R 80 wide the
        // third has width 0 and is skipped.
        for (int j = 0; j <= Ht(R) / th; ++j)
            for (int i = 0; i <= Wd(R) / tw; ++i) {
                const int x = i * tw, y = j * th;
                const int w = std::min(tw, Wd(R) - x), h = std::min(th, Ht(R) - y);
                if (w <= 0 || h <= 0)
                    continue;
                B.Canvas()->CopyRect(TRect(x, y, x + w, y + h), o->Picture->Canvas(),
                                     TRect(src.left, src.top, src.left + w, src.top + h));
            }
    }
    c.Draw(R.left, R.top, &B);
    c.SetHandle(nullptr);
}

// The row at ItemIndex counts as selected, and as focused when the list has the focus, so
// odFocused does not come without odSelected from here. Other rows are asked for their selection
// when the list reports at least one selected, which leaves out single selection.
TOwnerDrawState TspListBox::GetItemState(int Index)
{
    TOwnerDrawState s;
    if (Index == ItemIndex()) {
        s.Include(odSelected);
        if (Focused())
            s.Include(odFocused);
    } else if (SelCount() >= 1 && Selected(Index)) {
        s.Include(odSelected);
    }
    return s;
}

// Draws the rows from TopIndex down to the last one that can show, then the background below them.
// An empty list has last = -1, so the loop is skipped and the whole area gets background.
void TspListBox::PaintList(HDC DC)
{
    if (Width() <= 0 || Height() <= 0 || !DC)
        return;
    // Fonts, brushes and modes set while drawing rows are undone by RestoreDC, which matters when
    // the sender supplied the device context.
    const int saved = SaveDC(DC);
    TCanvas c;
    c.SetHandle(DC);
    const int ih = std::max(1, ItemHeight());
    const int top = TopIndex();
    const int n = Height() / ih;
    // The end is inclusive, so one partly visible row is drawn after the whole ones: height 100
    // with rows of 30 gives n = 3, and from top 4 the rows 4 to 7 are drawn. With columns the
    // product is worked out in 64 bits before it is cut to the item count.
    const int last =
        Columns() > 0
            ? std::min<std::int64_t>(static_cast<std::int64_t>(top) + std::int64_t(n) * Columns(), Count() - 1)
            : std::min(top + n, Count() - 1);
    int bottom = 0;
    for (int i = top; i <= last; ++i) {
        const TRect r = ItemRect(i);
        if (Ht(r) <= 0)
            continue;
        DrawItemAt(&c, i, r, GetItemState(i));
        bottom = std::max<int>(bottom, r.bottom);
    }
    // With several columns nothing is filled here; there the free space has its background from
    // the erase message.
    if (Columns() <= 0 && bottom < Height())
        PaintBackground(DC, TRect(0, bottom, Width(), Height()));
    c.SetHandle(nullptr);
    RestoreDC(DC, saved);
}

// Chooses the look for a row. Rows follow the default look when there is no skin piece; otherwise
// the piece is drawn at its own height, or stretched to the row when UseSkinItemHeight is off.
// Indexes out of range draw nothing.
void TspListBox::DrawItemAt(TCanvas* Canvas, int Index, TRect R, TOwnerDrawState State)
{
    TspSkinCustomListBox* o = SkinListBox;
    if (!o || Index < 0 || Index >= Count())
        return;
    if (o->FIndex == -1)
        DrawDefaultItem(Canvas, Index, R, State);
    else if (o->Picture)
        DrawSkinItem(Canvas, Index, R, State, !o->UseSkinItemHeight());
}

// Draws what stands on a row's background: the user's drawing, or an icon and the text. Both looks
// call it with a canvas of the row's own bitmap, so coordinates start at 0 for each row.
void TspListBox::DrawContent(TCanvas* C, int Index, int ItemW, int ItemH, TRect TR, TOwnerDrawState State)
{
    TspSkinCustomListBox* o = SkinListBox;
    // With a clear brush the text leaves the row's background visible between the letters.
    C->Brush()->SetStyle(bsClear);
    // A handler replaces icon and text together; the background under it is already painted.
    if (o->OnDrawItem) {
        RaiseEvent(this, o->OnDrawItem, o, C, Index, ItemW, ItemH, TR, State);
        return;
    }
    int indent = 0;
    if (TCustomImageList* il = o->Images()) {
        // An ImageIndex of 0 or more gives every row the same picture, while a negative one gives
        // row 3 picture 3. Rows past the end of the image list get none, yet keep the indent so
        // that their text lines up with the others.
        const int n = o->ImageIndex() >= 0 ? o->ImageIndex() : Index;
        if (n < il->Count())
            il->Draw(C, TR.left - FHorizontalExtentValue, TR.top + Ht(TR) / 2 - il->Height() / 2, n, true);
        indent = il->Width() + 2;
    }
    const std::string text = Items()->Get(Index);
    // Tab stops apply to a single-column list; with columns the text is drawn as plain text.
    if (o->TabWidths()->Count() > 0 && Columns() == 0)
        DrawTabbedText(text, o->TabWidths(), indent, TR, C);
    else
        TextRectVCenteredIndent(C, text, TR, indent - FHorizontalExtentValue);
}

// Paints a row in system colours into a bitmap the size of the row and copies it over, so
// background and text appear together. Text starts and ends two pixels inside the row, which
// UpDateScrollBar allows for with its 4.
void TspListBox::DrawDefaultItem(TCanvas* Canvas, int Index, TRect R, TOwnerDrawState State)
{
    TspSkinCustomListBox* o = SkinListBox;
    const int W = Wd(R), H = Ht(R);
    TBitmap B;
    B.SetSize(W, H);
    TCanvas* C = B.Canvas();
    const bool sel = State.Contains(odSelected), focus = State.Contains(odFocused);
    C->Brush()->SetColor(sel ? clHighlight : clWindow);
    C->FillRect(TRect(0, 0, W, H));
    C->Font()->SetName(o->Font()->Name());
    C->Font()->SetStyle(o->Font()->Style());
    C->Font()->SetHeight(o->Font()->Height());
    C->Font()->SetCharset(SkinCharsetOr(o->SkinData(), o->DefaultFont()));
    C->Font()->SetColor(sel ? clHighlightText : o->Font()->Color());
    DrawContent(C, Index, W, H, TRect(2, 0, W - 2, H), State);
    if (focus)
        DrawDottedFocusRect(C, TRect(0, 0, W, H));
    Canvas->Draw(R.left, R.top, &B);
}

// Paints a row from the skin picture. Unstretched, the piece keeps its own height and grows in
// width alone; stretched, it takes the row's height as well. Pieces, text colour and focus frame
// are chosen from the same state.
void TspListBox::DrawSkinItem(TCanvas* Canvas, int Index, TRect R, TOwnerDrawState State, bool Stretched)
{
    TspSkinCustomListBox* o = SkinListBox;
    const int W = Wd(R);
    // The piece's height is held at 1 or more, so an empty item rectangle still gives a bitmap
    // that can be drawn on.
    const int sh = std::max(1, Ht(o->SItemRect));
    const int H = Stretched ? Ht(R) : sh;
    if (W <= 0 || H <= 0)
        return;
    const bool sel = State.Contains(odSelected), focus = State.Contains(odFocused);
    TBitmap B;
    TRect TR;
    if (!Stretched) {
        TRect src = o->SItemRect;
        bool stretch = o->StretchEffect;
        if (focus && sel)
            src = o->FocusItemRect;
        else if (sel)
            src = o->ActiveItemRect;
        else if (!focus)
            stretch = false;
        CreateHSkinImage(o->ItemLeftOffset, o->ItemRightOffset, &B, o->Picture, src, W, sh, stretch);
        // The image helper may leave the bitmap at another size, so the size the rest of the
        // method counts on is enforced.
        if (B.Width() != W || B.Height() != H)
            B.SetSize(W, H);
        TR = o->ItemTextRect;
        // The text area keeps its distance from the right edge: a piece 100 wide with text up to
        // 95, drawn on a row 160 wide, gets text up to 155.
        TR.right += W - Wd(o->SItemRect);
    } else {
        B.SetSize(W, H);
        // Focus is tested before selection, since a focused row is selected too and would
        // otherwise get the active piece.
        const TRect src = focus ? o->FocusItemRect : sel ? o->ActiveItemRect : o->SItemRect;
        TRect corners = o->ItemTextRect;
        corners.left += 1;
        corners.top += 1;
        corners.right -= 1;
        corners.bottom -= 1;
        CreateStretchImage(&B, o->Picture, src, corners, true);
        TR = o->ItemTextRect;
        TR.right += W - Wd(o->SItemRect);
        TR.bottom += H - Ht(o->SItemRect);
    }
    TCanvas* C = B.Canvas();
    if (o->UseSkinFont()) {
        C->Font()->SetName(o->FontName);
        C->Font()->SetStyle(o->FontStyle);
        C->Font()->SetHeight(o->FontHeight);
    } else {
        C->Font()->Assign(o->DefaultFont());
    }
    // Set after either way of choosing the font, because assigning DefaultFont brings along a
    // charset of its own.
    C->Font()->SetCharset(SkinCharsetOr(o->SkinData(), o->DefaultFont()));
    if (Stretched)
        C->Font()->SetColor(focus ? o->FocusFontColor : sel ? o->ActiveFontColor : o->FontColor);
    else
        C->Font()->SetColor(focus && sel ? o->FocusFontColor : sel ? o->ActiveFontColor : o->FontColor);
    // The dotted frame needs focus and is left out when a handler draws the row. It is drawn
    // before the content, so icon and text lie on top of it.
    if (!o->OnDrawItem && focus && (o->ShowFocus || (!Stretched && !sel)))
        DrawDottedFocusRect(C, TRect(0, 0, W, H));
    DrawContent(C, Index, W, sh, TR, State);
    Canvas->Draw(R.left, R.top, &B);
}

// ---- the composite -----------------------------------------------------------------

TspSkinCustomListBox::TspSkinCustomListBox(TComponent* AOwner)
    : TspSkinCustomControl(AOwner),
      FTabWidths(std::make_unique<TStringList>()),
      FGlyph(std::make_unique<TBitmap>()),
      FDefaultCaptionFont(std::make_unique<TFont>())
{
    SetControlStyle(
        TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque, csReplicatable});
    FDefaultCaptionFont->SetName("Arial");
    FDefaultCaptionFont->SetHeight(14);
    // Connected after the name and height are set, so these first changes do not reach
    // CaptionFontChanged while the composite is still being built.
    FDefaultCaptionFont->OnChange = MakeEvent(this, &TspSkinCustomListBox::CaptionFontChanged);
    Font()->SetName("Arial");
    Font()->SetHeight(14);
    Font()->SetColor(clWindowText);
    Font()->SetStyle(TFontStyles{});
    ListBox = new TspListBox(this);
    // The back pointer is set before the list gets its parent, so that a window created from then
    // on can report to the composite.
    ListBox->SkinListBox = this;
    ListBox->SetRowHeight(FDefaultItemHeight);
    ListBox->SetParent(this);
    ListBox->SetVisible(true);
    for (auto& b : Buttons)
        b = TspCBButtonX{};
    FSkinDataName = "listbox";
    // Comes last because the size change runs UpdateLayout, which places the inner list and skips
    // its work without one.
    SetBounds(Left(), Top(), 120, 120);
}

TspSkinCustomListBox::~TspSkinCustomListBox()
{
    StopTimer();
    // Deleted directly and not through FreeVScrollBar, which would lay out the controls again
    // during destruction.
    if (ScrollBar) {
        delete ScrollBar;
        ScrollBar = nullptr;
    }
    if (ListBox) {
        // The link is cut first: messages the list receives while it is destroyed then no longer
        // reach the composite's hooks.
        ListBox->SkinListBox = nullptr;
        delete ListBox;
        ListBox = nullptr;
    }
}

// The caption font is used by the default look alone; a skin brings its own caption font values.
void TspSkinCustomListBox::CaptionFontChanged(TObject*)
{
    if (FIndex == -1 && FCaptionMode)
        Repaint();
}

// Refreshes the copies of the skin piece's values. The base class finds the piece and sets FIndex;
// the copies are valid while FIndex is not -1, so callers test it after this call and not before.
void TspSkinCustomListBox::GetSkinData()
{
    TspSkinCustomControl::GetSkinData();
    FListPiece = false;
    if (FIndex == -1)
        return;
    auto* p = dynamic_cast<TspDataSkinListBox*>(FSD->CtrlList[FIndex].get());
    if (!p) {
        // A piece of another kind has none of the list's values: default look.
        FIndex = -1;
        return;
    }
    FListPiece = true;
    FontName = p->FontName;
    FontStyle = p->FontStyle;
    FontHeight = p->FontHeight;
    SItemRect = p->SItemRect;
    // A skin may leave out the highlighted pieces. Missing item states fall back to the plain
    // item, and missing pressed buttons further down fall back to their active picture, so drawing
    // needs no checks of its own for these.
    ActiveItemRect = IsNullRect(p->ActiveItemRect) ? p->SItemRect : p->ActiveItemRect;
    FocusItemRect = IsNullRect(p->FocusItemRect) ? p->SItemRect : p->FocusItemRect;
    ItemLeftOffset = p->ItemLeftOffset;
    ItemRightOffset = p->ItemRightOffset;
    ItemTextRect = p->ItemTextRect;
    FontColor = p->FontColor;
    ActiveFontColor = p->ActiveFontColor;
    FocusFontColor = p->FocusFontColor;
    CaptionRect = p->CaptionRect;
    CaptionFontName = p->CaptionFontName;
    CaptionFontStyle = p->CaptionFontStyle;
    CaptionFontHeight = p->CaptionFontHeight;
    CaptionFontColor = p->CaptionFontColor;
    UpButtonRect = p->UpButtonRect;
    ActiveUpButtonRect = p->ActiveUpButtonRect;
    DownUpButtonRect = IsNullRect(p->DownUpButtonRect) ? p->ActiveUpButtonRect : p->DownUpButtonRect;
    DownButtonRect = p->DownButtonRect;
    ActiveDownButtonRect = p->ActiveDownButtonRect;
    DownDownButtonRect = IsNullRect(p->DownDownButtonRect) ? p->ActiveDownButtonRect : p->DownDownButtonRect;
    CheckButtonRect = p->CheckButtonRect;
    ActiveCheckButtonRect = p->ActiveCheckButtonRect;
    DownCheckButtonRect = IsNullRect(p->DownCheckButtonRect) ? p->ActiveCheckButtonRect : p->DownCheckButtonRect;
    VScrollBarName = p->VScrollBarName;
    HScrollBarName = p->HScrollBarName;
    BothScrollBarName = p->BothScrollBarName;
    ShowFocus = p->ShowFocus;
    DisabledButtonsRect = p->DisabledButtonsRect;
    ButtonsArea = p->ButtonsArea;
}

// The one place that decides the row height: the skin piece's height if there is a piece and it is
// wanted, otherwise the default height. ApplyItemHeight and CalcHeight both use it, which keeps
// the list and the computed size in step.
int TspSkinCustomListBox::RowHeight()
{
    if (FIndex != -1 && FUseSkinItemHeight)
        return std::max(1, Ht(SItemRect));
    return std::max(1, FDefaultItemHeight);
}

void TspSkinCustomListBox::ApplyItemHeight()
{
    if (ListBox)
        ListBox->SetRowHeight(RowHeight());
}

// Gives the control height that shows the given number of rows. Five rows of 20 in the default
// look make 104, the 4 being two pixels above and two below, and a caption of 20 makes it 124.
// With a skin, the frame's height is what SkinRect has over ClRect.
int TspSkinCustomListBox::CalcHeight(int AItemsCount)
{
    GetSkinData();
    // A negative count is taken as 0, and 64 bits keep a large count from overflowing before the
    // clamp to 32767.
    const std::int64_t rows = std::max(0, AItemsCount);
    std::int64_t h;
    if (FIndex == -1) {
        h = rows * RowHeight() + 4;
        if (FCaptionMode)
            h += FDefaultCaptionHeight;
    } else {
        h = rows * RowHeight() + Ht(SkinRect) - Ht(ClRect);
    }
    if (HScrollBar)
        h += HScrollBar->Height();
    return static_cast<int>(std::clamp<std::int64_t>(h, 0, 32767));
}

// The inner list's message handler follows added, inserted and deleted strings but not a reset, so
// the bars are updated here.
void TspSkinCustomListBox::Clear()
{
    ListBox->Clear();
    UpDateScrollBar();
}

// Places the bars first and gives the inner list what remains. The horizontal bar comes before the
// others because its height HH shortens both the vertical bar and the list. Bars count when they
// are visible, so a new bar is shown before this is called.
void TspSkinCustomListBox::UpdateLayout()
{
    if (!ListBox)
        return;
    GetSkinData();
    const int W = Width(), H = Height();
    // Without a caption the list starts below the one-pixel frame line.
    const int CH = FCaptionMode ? FDefaultCaptionHeight : 1;
    const bool skinned = FIndex != -1;
    if (skinned) {
        // The client part grows by as much as the control exceeds the skin piece: 5 to 95 in a
        // piece 100 wide becomes 5 to 155 in a control 160 wide.
        NewClRect = ClRect;
        NewClRect.right += W - Wd(SkinRect);
        NewClRect.bottom += H - Ht(SkinRect);
    }
    int HH = 0;
    if (Columns() == 0 && HScrollBar && HScrollBar->Visible()) {
        if (!skinned) {
            HScrollBar->SetBounds(1, H - 20, W - 2, 19);
            // One less than the bar's height, since the bar already stands one pixel above the
            // bottom edge. With H = 120 the bar covers 100 to 119, HH is 18, and the list ends at
            // 120 - 2 - 18 = 100, right where the bar begins.
            HH = HScrollBar->Height() - 1;
        } else {
            HScrollBar->SetBounds(NewClRect.left, NewClRect.bottom - HScrollBar->Height(), Wd(NewClRect),
                                  HScrollBar->Height());
            HH = HScrollBar->Height();
        }
    }
    if (ScrollBar && ScrollBar->Visible()) {
        if (!skinned && Columns() <= 0) {
            ScrollBar->SetBounds(W - 20, CH, 19, H - 1 - CH - HH);
            ListRect = TRect(2, CH + 1, ScrollBar->Left(), H - 2 - HH);
        } else if (!skinned) {
            // With columns the list scrolls sideways, so this bar lies along the bottom and takes
            // height from the list instead of width.
            ScrollBar->SetBounds(1, H - 20, W - 2, 19);
            ListRect = TRect(2, CH + 1, W - 2, ScrollBar->Top());
        } else if (Columns() <= 0) {
            ScrollBar->SetBounds(NewClRect.right - ScrollBar->Width(), NewClRect.top, ScrollBar->Width(),
                                 Ht(NewClRect) - HH);
            ListRect = NewClRect;
            ListRect.right -= ScrollBar->Width();
            ListRect.bottom -= HH;
        } else {
            ScrollBar->SetBounds(NewClRect.left, NewClRect.bottom - ScrollBar->Height(), Wd(NewClRect),
                                 ScrollBar->Height());
            ListRect = NewClRect;
            ListRect.bottom -= ScrollBar->Height();
        }
    } else if (!skinned) {
        ListRect = TRect(2, CH + 1, W - 2, H - 2 - HH);
    } else {
        ListRect = NewClRect;
        ListRect.bottom -= HH;
    }
    // A control smaller than its frame and bars would give negative sizes; the list then shrinks
    // to nothing.
    ListBox->SetBounds(ListRect.left, ListRect.top, std::max(0, Wd(ListRect)), std::max(0, Ht(ListRect)));
}

int TspSkinCustomListBox::GetItemTextWidth(int Index, TCanvas* Canvas)
{
    return Canvas->TextWidth(ListBox->Items()->Get(Index));
}

// Decides which bars are needed and creates, adjusts or frees them. The horizontal bar is settled
// first, since its presence changes the list's height and with it the number of rows that fit.
// Each branch that needs the main bar returns early; reaching the end means it is not needed and
// is freed.
void TspSkinCustomListBox::UpDateScrollBar()
{
    // Creating or freeing a bar resizes the inner list, whose messages call this method again. The
    // flag ends such nested calls, and the small struct clears it on every way out.
    if (!ListBox || FInUpdate)
        return;
    FInUpdate = true;
    struct TReset {
        bool& F;
        ~TReset() { F = false; }
    } reset{FInUpdate};
    const int count = ListBox->Count();
    if (Columns() < 1) {
        // While a skin change is under way the horizontal bar is dropped too; ChangeSkinData
        // clears the flag and calls again for the final state.
        if (!FHorizontalExtent || FStopUpDateHScrollBar) {
            if (HScrollBar)
                FreeHScrollBar();
        } else {
            TCanvas* c = ListBox->Canvas();
            // Text is measured on a canvas of its own, so the inner list's canvas keeps its font.
            TBitmap measure;
            measure.SetSize(1, 1);
            TCanvas* mc = measure.Canvas();
            (void)c;
            if (FIndex != -1 && FUseSkinFont) {
                mc->Font()->SetName(FontName);
                mc->Font()->SetStyle(FontStyle);
                mc->Font()->SetHeight(FontHeight);
            } else {
                mc->Font()->Assign(ListBox->Font());
            }
            int amax = 0;
            // Measures each item on each call, so the cost grows with the length of the list while
            // HorizontalExtent is on.
            for (int i = 0; i < count; ++i)
                amax = std::max(amax, GetItemTextWidth(i, mc));
            // Room for text in a row: the width less the two margins, or with a skin less the part
            // of the item piece outside its text area. A list 160 wide with a text area of 90 in a
            // piece of 100 leaves 150.
            int visible = FIndex == -1 ? ListBox->Width() - 4 : ListBox->Width() + Wd(ItemTextRect) - Wd(SItemRect);
            if (FImages)
                visible -= FImages->Width() + 4;
            if (visible < amax) {
                if (!HScrollBar)
                    CreateHScrollBar();
                // The range is the widest text and the page is the visible part, and the position
                // is kept, so adding an item does not throw the view back to the left.
                HScrollBar->SetRange(0, amax, HScrollBar->Position(), std::max(0, visible));
                // One step is the width of a digit, and at least 1 so that a step moves the text
                // at all.
                const int zero = std::max(1, mc->TextWidth("0"));
                HScrollBar->SetSmallChange(zero);
                HScrollBar->SetLargeChange(zero);
            } else if (HScrollBar) {
                FreeHScrollBar();
            }
        }
        // If RowCount equals the number of items, the control's height was computed to fit them
        // and no vertical bar is wanted. With RowCount 5, the fifth item still shows no bar and a
        // sixth one brings it back into question.
        if ((FRowCount < 1 || FRowCount != count) && ListBox->HandleAllocated()) {
            SCROLLINFO si{};
            si.cbSize = sizeof(si);
            si.fMask = SIF_ALL;
            // The native bars are hidden but their range is still kept by the system, so position
            // and limits are taken from there.
            GetScrollInfo(ListBox->Handle(), SB_VERT, &si);
            const int page = ListBox->Height() / std::max(1, ListBox->ItemHeight());
            // A bar is needed when the native range is not empty and fewer whole rows fit than
            // there are items: height 100 and rows of 30 give a page of 3, so 4 items need one.
            if (si.nMin < si.nMax && si.nMax >= si.nPos && page < count) {
                if (!ScrollBar)
                    CreateVScrollBar();
                ScrollBar->SetRange(si.nMin, si.nMax, si.nPos, page);
                ScrollBar->SetLargeChange(std::max(1, page));
                return;
            }
        }
    } else if (ListBox->HandleAllocated()) {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        GetScrollInfo(ListBox->Handle(), SB_HORZ, &si);
        // With columns, what fits is rows per column times columns: height 100, rows of 20 and 3
        // columns show 15 items, so the sixteenth brings the bar.
        const std::int64_t shown = std::int64_t(ListBox->Height() / std::max(1, ListBox->ItemHeight())) * Columns();
        if (si.nMin < si.nMax && si.nMax >= si.nPos && si.nMax >= Columns() && shown < count) {
            if (!ScrollBar)
                CreateVScrollBar();
            ScrollBar->SetRange(si.nMin, si.nMax, si.nPos, Columns());
            return;
        }
    }
    if (ScrollBar)
        FreeVScrollBar();
}

// Makes the main bar, vertical for rows and horizontal for columns. It stays hidden until it is
// set up, and is shown before UpdateLayout, which passes over hidden bars.
void TspSkinCustomListBox::CreateVScrollBar()
{
    ScrollBar = new TspSkinScrollBar(this);
    ScrollBar->SetVisible(false);
    ScrollBar->SetParent(this);
    ScrollBar->SetKind(Columns() <= 0 ? sbVertical : sbHorizontal);
    ScrollBar->SetBounds(0, 0, 20, 100);
    if (Columns() > 0)
        ScrollBar->SetBounds(0, 0, 100, 20);
    ScrollBar->SetPageSize(0);
    ScrollBar->SetMin(0);
    ScrollBar->SetPosition(0);
    // Connected after the starting values are set, so the setup itself does not send scroll
    // messages to the list.
    ScrollBar->OnChange = MakeEvent(this, &TspSkinCustomListBox::VScrollBarChange);
    ScrollBar->SetSkinDataName(FIndex == -1 ? std::string() : Columns() <= 0 ? VScrollBarName : HScrollBarName);
    ScrollBar->SetSkinData(FSD);
    // With two bars the horizontal one has to fill the corner below the vertical one, so it
    // changes to the look for both. The marker width of 19 matches the vertical bar's width in the
    // default look.
    if (HScrollBar) {
        if (FIndex == -1) {
            HScrollBar->SetSkinDataName("");
            HScrollBar->SetBothMarkerWidth(19);
        } else {
            HScrollBar->SetBothSkinDataName(BothScrollBarName);
            HScrollBar->SetSkinDataName(BothScrollBarName);
        }
        HScrollBar->SetBoth(true);
        HScrollBar->SetSkinData(FSD);
    }
    ScrollBar->SetVisible(true);
    UpdateLayout();
    Repaint();
}

// Makes the bar that shifts long texts sideways. Its skin name depends on whether the other bar
// exists already, and CreateVScrollBar makes the matching change when the other bar comes second.
void TspSkinCustomListBox::CreateHScrollBar()
{
    HScrollBar = new TspSkinScrollBar(this);
    HScrollBar->SetVisible(false);
    HScrollBar->SetKind(sbHorizontal);
    HScrollBar->SetBounds(0, 0, 100, 20);
    HScrollBar->SetPageSize(0);
    HScrollBar->SetMin(0);
    HScrollBar->SetPosition(0);
    HScrollBar->OnChange = MakeEvent(this, &TspSkinCustomListBox::HScrollBarChange);
    if (FIndex == -1) {
        HScrollBar->SetSkinDataName("");
        if (ScrollBar) {
            HScrollBar->SetBoth(true);
            HScrollBar->SetBothMarkerWidth(19);
        }
    } else if (ScrollBar) {
        HScrollBar->SetBothSkinDataName(BothScrollBarName);
        HScrollBar->SetSkinDataName(BothScrollBarName);
        HScrollBar->SetBoth(true);
    } else {
        HScrollBar->SetBothSkinDataName(HScrollBarName);
        HScrollBar->SetSkinDataName(HScrollBarName);
        HScrollBar->SetBoth(false);
    }
    HScrollBar->SetSkinData(FSD);
    HScrollBar->SetParent(this);
    HScrollBar->SetVisible(true);
    UpdateLayout();
    Repaint();
}

// Needs an existing bar; callers test for it. The member is cleared before the deletion, so code
// that runs meanwhile sees no bar, and UpdateLayout then gives its room to the list.
void TspSkinCustomListBox::FreeVScrollBar()
{
    TspSkinScrollBar* b = ScrollBar;
    ScrollBar = nullptr;
    b->SetVisible(false);
    delete b;
    UpdateLayout();
}

void TspSkinCustomListBox::FreeHScrollBar()
{
    // The offset goes back to 0 first: without the bar, text that was shifted left could not be
    // scrolled back.
    ListBox->SetHorizontalExtentValue(0);
    TspSkinScrollBar* b = HScrollBar;
    HScrollBar = nullptr;
    b->SetVisible(false);
    delete b;
    UpdateLayout();
    ListBox->Invalidate();
}

// Passes a new bar position on to the native list, which does the scrolling. The request is in the
// low word and the position in the high word, and the message follows the bar's direction.
void TspSkinCustomListBox::VScrollBarChange(TObject*)
{
    if (!ListBox->HandleAllocated() || !ScrollBar)
        return;
    const WPARAM w = MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(ScrollBar->Position()));
    SendMessage(ListBox->Handle(), Columns() <= 0 ? WM_VSCROLL : WM_HSCROLL, w, 0);
}

// The native list knows nothing of this offset: the value is stored in the list and used when the
// rows are next drawn, hence the repaint.
void TspSkinCustomListBox::HScrollBarChange(TObject*)
{
    if (!HScrollBar)
        return;
    ListBox->SetHorizontalExtentValue(HScrollBar->Position());
    ListBox->Invalidate();
}

// ---- properties --------------------------------------------------------------------

void TspSkinCustomListBox::SetShowCaptionButtons(bool Value)
{
    if (FShowCaptionButtons == Value)
        return;
    FShowCaptionButtons = Value;
    Repaint();
}

void TspSkinCustomListBox::SetTabWidths(TStrings* Value)
{
    FTabWidths->Assign(Value);
    if (FTabWidths->Count() > 0)
        ListBox->Invalidate();
}

// Turning it off frees an existing horizontal bar through the same call that would create one.
void TspSkinCustomListBox::SetHorizontalExtent(bool Value)
{
    FHorizontalExtent = Value;
    UpDateScrollBar();
}

void TspSkinCustomListBox::SetColumns(int Value)
{
    const bool wasMulti = Columns() > 0;
    ListBox->SetColumns(std::max(0, Value));
    // The bar scrolls rows or columns: one of the other kind is made anew.
    if (ScrollBar && wasMulti != (Columns() > 0))
        FreeVScrollBar();
    // Texts are not scrolled sideways in a list with columns, and UpDateScrollBar leaves the
    // horizontal bar untouched there, so it is removed here.
    if (Columns() > 0 && HScrollBar)
        FreeHScrollBar();
    UpDateScrollBar();
}

// A value above 0 fixes the control's height to that many rows; 0 leaves the height as it is.
// Negative values count as 0.
void TspSkinCustomListBox::SetRowCount(int Value)
{
    FRowCount = std::max(0, Value);
    if (FRowCount != 0)
        SetHeight(CalcHeight(FRowCount));
    UpDateScrollBar();
}

void TspSkinCustomListBox::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    Repaint();
}

void TspSkinCustomListBox::SetNumGlyphs(int Value)
{
    // Held to one or two pictures; the second serves a disabled control.
    FNumGlyphs = std::clamp(Value, 1, 2);
    Repaint();
}

void TspSkinCustomListBox::SetSpacing(int Value)
{
    FSpacing = Value;
    Repaint();
}

void TspSkinCustomListBox::SetImages(TCustomImageList* Value)
{
    SetComponentReference(this, FImages, Value);
    ListBox->Invalidate();
}

void TspSkinCustomListBox::SetImageIndex(int Value)
{
    FImageIndex = Value;
    ListBox->Invalidate();
}

// The new height reaches the list at once unless the skin piece's height is in use; it is stored
// either way and takes effect when that no longer applies.
void TspSkinCustomListBox::SetDefaultItemHeight(int Value)
{
    FDefaultItemHeight = Value;
    GetSkinData();
    if (!(FIndex != -1 && FUseSkinItemHeight))
        ApplyItemHeight();
}

void TspSkinCustomListBox::SetDefaultCaptionHeight(int Value)
{
    FDefaultCaptionHeight = Value;
    if (FIndex == -1 && FCaptionMode) {
        UpdateLayout();
        Repaint();
    }
}

// The default look reserves room for the caption, so the list moves. With a skin the client part
// comes from the piece and the layout stays the same.
void TspSkinCustomListBox::SetCaptionMode(bool Value)
{
    FCaptionMode = Value;
    GetSkinData();
    if (FIndex == -1) {
        UpdateLayout();
        Repaint();
    }
}

void TspSkinCustomListBox::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    if (FCaptionMode)
        Repaint();
}

// Frees the vertical bar before the order changes; the next UpDateScrollBar makes a new one from
// the list's current range if it is still needed.
void TspSkinCustomListBox::SetSorted(bool Value)
{
    if (ScrollBar)
        FreeVScrollBar();
    ListBox->SetSorted(Value);
}

void TspSkinCustomListBox::SetItems(TStrings* Value)
{
    ListBox->Items()->Assign(Value);
    UpDateScrollBar();
}

void TspSkinCustomListBox::TextChanged()
{
    TspSkinCustomControl::TextChanged();
    if (FCaptionMode)
        Repaint();
}

// The default look draws rows with the control's own font, so it takes a copy. The skinned look
// reads DefaultFont directly when it needs it.
void TspSkinCustomListBox::DefaultFontChanged()
{
    if (FIndex == -1)
        Font()->Assign(DefaultFont());
}

// Forgets the image list or a bar when it is destroyed elsewhere, so that no pointer to it is used
// later.
void TspSkinCustomListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
    if (Operation == opRemove && AComponent == ScrollBar)
        ScrollBar = nullptr;
    if (Operation == opRemove && AComponent == HScrollBar)
        HScrollBar = nullptr;
}

// ---- skin change and size ----------------------------------------------------------

void TspSkinCustomListBox::ChangeSkinData()
{
    // The order matters here: the base call comes first because names and heights below depend on
    // the new skin, the row height goes before CalcHeight, and the bars get their skins before
    // UpdateLayout reads their sizes.
    TspSkinCustomControl::ChangeSkinData();
    FStopUpDateHScrollBar = true;
    if (FIndex == -1)
        Font()->Assign(DefaultFont());
    ApplyItemHeight();
    if (ScrollBar) {
        ScrollBar->SetSkinDataName(FIndex == -1 ? std::string() : Columns() < 1 ? VScrollBarName : HScrollBarName);
        ScrollBar->SetSkinData(FSD);
    }
    if (HScrollBar) {
        if (FIndex == -1) {
            HScrollBar->SetSkinDataName("");
            if (ScrollBar)
                HScrollBar->SetBothMarkerWidth(19);
        } else {
            // The bar's name depends on whether it shares the corner with a second bar, as it does
            // when the bars are created.
            HScrollBar->SetSkinDataName(ScrollBar ? BothScrollBarName : HScrollBarName);
        }
        HScrollBar->SetSkinData(FSD);
    }
    if (FRowCount != 0)
        SetHeight(CalcHeight(FRowCount));
    UpdateLayout();
    // Has to be cleared before the next call, which would otherwise free the horizontal bar
    // instead of measuring for it.
    FStopUpDateHScrollBar = false;
    UpDateScrollBar();
    ListBox->Invalidate();
}

// Reports children that belong to Root, such as controls dropped on the list box. The inner list
// and the bars are owned by the composite itself and are left out, since the constructor and
// UpDateScrollBar make them.
void TspSkinCustomListBox::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->Owner() == Root && Controls(i)->Owner() != this)
            Proc(Controls(i));
}

void TspSkinCustomListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TspSkinCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    UpdateLayout();
    if (FIndex == -1)
        Repaint();
}

// Setting a timer with the same id replaces the running one, so a change of pace needs no stop
// first. Without a window there is nothing to attach it to, and the call does nothing.
void TspSkinCustomListBox::StartTimer(UINT Ms)
{
    if (!HandleAllocated())
        return;
    SetTimer(Handle(), kRepeatTimer, Ms, nullptr);
    FTimerOn = true;
}

// The flag is cleared even when the window is already gone, as a window's timers end with it.
void TspSkinCustomListBox::StopTimer()
{
    if (FTimerOn && HandleAllocated())
        KillTimer(Handle(), kRepeatTimer);
    FTimerOn = false;
}

void TspSkinCustomListBox::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case WM_TIMER:
        if (Message.WParam == kRepeatTimer) {
            TspSkinCustomControl::WndProc(Message);
            if (watch.Gone())
                return;
            // The first tick only ends the waiting time. A held arrow therefore makes its first
            // step after 500 + 100 = 600 ms and further ones every 100 ms.
            if (WaitMode) {
                WaitMode = false;
                StartTimer(kRepeatDelay);
            } else if (TimerMode == 1) {
                // The steps end at the first and last item; the timer keeps running there without
                // effect until the button is released.
                if (ItemIndex() >= 1)
                    SetItemIndex(ItemIndex() - 1);
            } else if (TimerMode == 2) {
                if (ItemIndex() < ListBox->Count() - 1)
                    SetItemIndex(ItemIndex() + 1);
            }
            return;
        }
        break;
    case WM_SIZE:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        UpdateLayout();
        UpDateScrollBar();
        if (ScrollBar)
            ScrollBar->Repaint();
        return;
    case CM_MOUSEENTER:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        // A point outside every button resets the active one. The leave message below clears the
        // highlight but not ActiveButton, so without this a return to the same button would look
        // like no change and stay unlit.
        TestActiveButton(-1, -1);
        return;
    case CM_MOUSELEAVE:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        for (int i = 0; i < 3; ++i)
            if (Buttons[i].MouseIn) {
                Buttons[i].MouseIn = false;
                RedrawCaptionButton(i);
            }
        return;
    // Stopped while the handle still exists, because StopTimer needs it to end the timer.
    case WM_DESTROY: StopTimer(); break;
    default: break;
    }
    TspSkinCustomControl::WndProc(Message);
}

// ---- painting ----------------------------------------------------------------------

void TspSkinCustomListBox::DrawCaptionButton(TCanvas* C, int i)
{
    // Draws button i, where 0 is up, 1 is down and 2 is the check button, in the state held in
    // Buttons. Both full painting and the quick redraw after a mouse event come through here, so
    // they look alike.
    const TspCBButtonX& b = Buttons[i];
    const TRect R = b.R;
    if (FIndex == -1) {
        if (Wd(R) <= 0 || Ht(R) <= 0)
            return;
        if (b.MouseIn) {
            C->Brush()->SetColor(kHotFrame);
            C->FillRect(R);
            C->Brush()->SetColor(b.Down ? kDownFill : kHotFill);
            C->FillRect(TRect(R.left + 1, R.top + 1, R.right - 1, R.bottom - 1));
        } else {
            C->Brush()->SetColor(clBtnFace);
            C->FillRect(R);
        }
        if (i == 2)
            DrawCheckMark(C, R.left + 4, R.top + 4, clBlack);
        else
            DrawArrow(C, R, clBlack, i == 0 ? 3 : 4);
        return;
    }
    // A button the skin does not have got an empty rectangle in DrawSkinImage and is passed over.
    if (IsNullRect(R) || !Picture)
        return;
    const TRect* plain[3] = {&UpButtonRect, &DownButtonRect, &CheckButtonRect};
    const TRect* active[3] = {&ActiveUpButtonRect, &ActiveDownButtonRect, &ActiveCheckButtonRect};
    const TRect* down[3] = {&DownUpButtonRect, &DownDownButtonRect, &DownCheckButtonRect};
    TRect src;
    if (b.MouseIn && b.Down)
        src = *down[i];
    else if (b.MouseIn)
        src = *active[i];
    // Without hover, or when the skin has no picture for the state, the plain one is used. It is
    // given relative to SkinRect and has to be moved, while the active and pressed rectangles are
    // places in the picture already.
    if (IsNullRect(src))
        src = Offset(*plain[i], SkinRect.left, SkinRect.top);
    C->CopyRect(R, Picture->Canvas(), src);
}

// Draws one button straight onto the window, which spares a repaint of the whole control on each
// hover. It uses the rectangle from the last full paint.
void TspSkinCustomListBox::RedrawCaptionButton(int i)
{
    if (!FCaptionMode || !FShowCaptionButtons || !HandleAllocated())
        return;
    HDC dc = GetDC(Handle());
    if (!dc)
        return;
    TCanvas c;
    c.SetHandle(dc);
    DrawCaptionButton(&c, i);
    c.SetHandle(nullptr);
    ReleaseDC(Handle(), dc);
}

namespace {

// The caption text with an optional glyph strip before it, at (X, Y),
// clipped to R.
void DrawCaptionText(TCanvas* C, const std::string& S, TRect R, int X, int Y, int GlyphY, TBitmap* Glyph, int NumGlyphs,
                     int Spacing, bool Enabled, bool FillFirst)
{
    const bool glyph = Glyph && !Glyph->Empty();
    int gx = X;
    // The strip holds NumGlyphs pictures side by side, so the text moves by one picture and the
    // gap: a strip 32 wide with two pictures and spacing 2 moves it by 18. NumGlyphs must not be
    // 0, which both callers see to.
    if (glyph)
        X += Glyph->Width() / NumGlyphs + Spacing;
    // The fill needs the caller's brush, so it comes before the brush is cleared for the text.
    if (FillFirst)
        C->FillRect(R);
    C->Brush()->SetStyle(bsClear);
    C->TextRect(R, X, Y, S);
    if (glyph)
        DrawStripGlyph(C, gx, GlyphY, Glyph, NumGlyphs, !Enabled && NumGlyphs == 2 ? 2 : 1);
}

}  // namespace

// Paints the default look: the frame line, and with CaptionMode the caption text, a line below it
// and the buttons. It also sets the button rectangles that the mouse code tests.
void TspSkinCustomListBox::DrawDefaultImage(TBitmap* B)
{
    TspSkinCustomControl::DrawDefaultImage(B);
    TCanvas* C = B->Canvas();
    const int W = Width(), H = Height();
    int BS = 0;
    if (FCaptionMode && FShowCaptionButtons) {
        // Buttons are square-like cells laid from right to left. With W = 120 and a caption of 20
        // the side is 17, giving 101 to 118 for up, 84 to 101 for down and 67 to 84 for check; the
        // text then ends at 120 - 51 - 3 = 66.
        BS = std::min(17, FDefaultCaptionHeight - 3);
        Buttons[0].R = TRect(W - BS - 2, 2, W - 2, BS + 1);
        Buttons[1].R = TRect(Buttons[0].R.left - BS, 2, Buttons[0].R.left, BS + 1);
        Buttons[2].R = TRect(Buttons[1].R.left - BS, 2, Buttons[1].R.left, BS + 1);
    }
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(TRect(0, 0, W, H));
    if (!FCaptionMode)
        return;
    TRect R = FShowCaptionButtons ? TRect(3, 2, W - 3 * BS - 3, FDefaultCaptionHeight - 2)
                                  : TRect(3, 2, W - 2, FDefaultCaptionHeight - 2);
    C->Font()->Assign(FDefaultCaptionFont.get());
    if (FSD && FSD->ResourceStrData())
        C->Font()->SetCharset(FSD->ResourceStrData()->CharSet());
    const std::string cap = Caption();
    int TW = C->TextWidth(cap);
    const int ng = std::max(1, FNumGlyphs);
    // The glyph and its gap count as part of the text's width, so centring and right alignment
    // treat the two as one block.
    if (!FGlyph->Empty())
        TW += FGlyph->Width() / ng + FSpacing;
    int X = R.left;
    // In a text area from 3 to 66 a block 30 wide starts at 3 when left aligned, at 36 when right
    // aligned, and at 3 + 31 - 15 = 19 when centred.
    if (FAlignment == taRightJustify)
        X = R.right - TW;
    else if (FAlignment == taCenter)
        X = R.left + Wd(R) / 2 - TW / 2;
    const int Y = (FDefaultCaptionHeight - 2) / 2 - C->TextHeight(cap.empty() ? "Wg" : cap) / 2;
    const int gy = R.top + Ht(R) / 2 - FGlyph->Height() / 2 - 1;
    C->Brush()->SetColor(clBtnFace);
    DrawCaptionText(C, cap, R, X, Y, gy, FGlyph.get(), ng, FSpacing, Enabled(), true);
    C->Pen()->SetColor(clBtnShadow);
    C->MoveTo(1, FDefaultCaptionHeight - 1);
    C->LineTo(W - 1, FDefaultCaptionHeight - 1);
    if (FShowCaptionButtons)
        for (int i = 0; i < 3; ++i)
            DrawCaptionButton(C, i);
}

// Adds to the frame painted by the base class: hides unwanted buttons, then works out where client
// part, caption and buttons lie at the current size, and draws caption and buttons. dW and dH are
// how much the control is larger than the skin piece.
void TspSkinCustomListBox::DrawSkinImage(TBitmap* B)
{
    TspSkinCustomControl::DrawSkinImage(B);
    TCanvas* C = B->Canvas();
    const int W = Width(), H = Height();
    const int dW = W - Wd(SkinRect), dH = H - Ht(SkinRect);
    if (!FShowCaptionButtons && !IsNullRect(UpButtonRect)) {
        // The skin's picture has the buttons painted in, so hiding them means covering them: with
        // a piece the skin supplies for this, or else with a stretched strip of its own top edge.
        if (IsNullRect(DisabledButtonsRect)) {
            const TRect src(NewLTPoint.x, 0, NewRTPoint.x, std::max(0, NewClRect.top - 1));
            // The covered part ends where the up button's right edge lies after resizing: button
            // edge 95 in a piece 100 wide means 155 in a control 160 wide.
            const TRect dst(NewLTPoint.x, 0, W - (Wd(SkinRect) - UpButtonRect.right), src.bottom);
            if (Wd(src) > 0 && Ht(src) > 0 && Wd(dst) > 0) {
                // The strip is copied out first, because source and target overlap on the same
                // canvas.
                TBitmap strip;
                strip.SetSize(Wd(src), Ht(src));
                strip.Canvas()->CopyRect(TRect(0, 0, Wd(src), Ht(src)), C, src);
                C->StretchDraw(dst, &strip);
            }
        } else {
            C->CopyRect(Offset(ButtonsArea, dW, 0), Picture->Canvas(), DisabledButtonsRect);
        }
    }
    NewClRect = ClRect;
    NewClRect.right += dW;
    NewClRect.bottom += dH;
    if (!FCaptionMode)
        return;
    NewCaptionRect = CaptionRect;
    const TRect* rects[3] = {&UpButtonRect, &DownButtonRect, &CheckButtonRect};
    if (FShowCaptionButtons) {
        // A caption that reaches the top right corner part grows with the control; a shorter one
        // keeps its width.
        if (CaptionRect.right >= RTPt.x)
            NewCaptionRect.right += dW;
        for (int i = 0; i < 3; ++i) {
            TRect r = *rects[i];
            if (IsNullRect(r)) {
                Buttons[i].R = TRect();
                continue;
            }
            // Buttons below the top left corner point belong to the bottom edge and move down by
            // dH. Those beyond the right corner point also move right by dW: with the corner at
            // 80, a button at 85 and dW = 60, it is drawn at 145.
            const bool moveDown = r.top > LTPt.y;
            if (moveDown)
                r = Offset(r, 0, dH);
            if (r.left > (moveDown ? RBPt.x : RTPt.x))
                r = Offset(r, dW, 0);
            Buttons[i].R = r;
        }
    } else {
        // Without buttons the caption gets the same margin on both sides: with W = 160 and a left
        // edge of 6 it ends at 154. The emptied rectangles keep the mouse from finding hidden
        // buttons.
        NewCaptionRect.right = W - CaptionRect.left;
        for (auto& b : Buttons)
            b.R = TRect();
    }
    if (!IsNullRect(CaptionRect)) {
        C->Font()->SetName(CaptionFontName);
        C->Font()->SetHeight(CaptionFontHeight);
        C->Font()->SetColor(CaptionFontColor);
        C->Font()->SetStyle(CaptionFontStyle);
        C->Font()->SetCharset(SkinCharsetOr(FSD, FDefaultCaptionFont.get()));
        const std::string cap = Caption();
        const int ng = std::max(1, FNumGlyphs);
        int TW = C->TextWidth(cap);
        if (!FGlyph->Empty())
            TW += FGlyph->Width() / ng + FSpacing;
        const TRect& R = NewCaptionRect;
        const int Y = R.top + Ht(R) / 2 - C->TextHeight(cap.empty() ? "Wg" : cap) / 2;
        int X = R.left + 2;
        if (FAlignment == taRightJustify)
            X = R.right - TW - 2;
        else if (FAlignment == taCenter)
            X = R.left + 2 + Wd(R) / 2 - TW / 2;
        DrawCaptionText(C, cap, R, X, Y, R.top + Ht(R) / 2 - FGlyph->Height() / 2, FGlyph.get(), ng, FSpacing,
                        Enabled(), false);
    }
    if (FShowCaptionButtons)
        for (int i = 0; i < 3; ++i)
            DrawCaptionButton(C, i);
}

// ---- caption buttons ---------------------------------------------------------------

void TspSkinCustomListBox::TestActiveButton(int X, int Y)
{
    // The hit test is left out for a skin that has neither arrow.
    if (FIndex != -1 && IsNullRect(UpButtonRect) && IsNullRect(DownButtonRect))
        return;
    OldActiveButton = ActiveButton;
    int now = -1;
    for (int i = 0; i < 3; ++i)
        if (Inside(Buttons[i].R, X, Y)) {
            now = i;
            break;
        }
    // During a press just the pressed button can be active; the mouse passing over another one
    // lights nothing.
    if (CaptureButton != -1 && now != CaptureButton)
        now = -1;
    ActiveButton = now;
    if (OldActiveButton == ActiveButton)
        return;
    // The old button is left before the new one is entered, so a timer stopped by the first call
    // cannot undo one started by the second.
    if (OldActiveButton != -1)
        CaptionButtonLeave(OldActiveButton);
    if (ActiveButton != -1)
        CaptionButtonEnter(ActiveButton);
}

void TspSkinCustomListBox::CaptionButtonEnter(int i)
{
    Buttons[i].MouseIn = true;
    RedrawCaptionButton(i);
    // Back on an arrow that is still held down, the repeat goes on without a new waiting time.
    if (TimerMode != 0 && Buttons[i].Down) {
        WaitMode = false;
        StartTimer(kComeBackDelay);
    }
}

void TspSkinCustomListBox::CaptionButtonLeave(int i)
{
    Buttons[i].MouseIn = false;
    RedrawCaptionButton(i);
    // Leaving pauses the repeat. TimerMode keeps its value, which is how CaptionButtonEnter knows
    // there is something to resume.
    if (TimerMode != 0 && Buttons[i].Down)
        StopTimer();
}

void TspSkinCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FCaptionMode && FShowCaptionButtons) {
        // Tested again at the press itself, as the last mouse move may be out of date.
        TestActiveButton(X, Y);
        if (ActiveButton != -1) {
            const int i = ActiveButton;
            CaptureButton = i;
            Buttons[i].MouseIn = Buttons[i].Down = true;
            RedrawCaptionButton(i);
            const TNotifyEvent* ev[3] = {&OnUpButtonClick, &OnDownButtonClick, &OnCheckButtonClick};
            // An arrow repeats when no handler takes its click, since the handler alone then
            // decides what a click does. The press makes no step itself: a short click steps once
            // on release, through CaptionButtonUp.
            if (!*ev[i] && i < 2) {
                TimerMode = i + 1;
                WaitMode = true;
                StartTimer(kFirstDelay);
            }
        }
    }
    TspSkinCustomControl::MouseDown(Button, Shift, X, Y);
}

void TspSkinCustomListBox::MouseMove(TShiftState Shift, int X, int Y)
{
    // OnMouseMove may free the list box.
    const TLifeWatch watch(this);
    TspSkinCustomControl::MouseMove(Shift, X, Y);
    if (watch.Gone())
        return;
    if (FCaptionMode && FShowCaptionButtons)
        TestActiveButton(X, Y);
}

// What a button does without a handler. Down from no selection (-1) goes to item 0, and in an
// empty list -1 is not below 0 - 1, so nothing happens. The check button acts as a click on the
// list.
void TspSkinCustomListBox::ButtonDefaultAction(int i)
{
    if (i == 0) {
        if (ItemIndex() > 0)
            SetItemIndex(ItemIndex() - 1);
    } else if (i == 1) {
        if (ItemIndex() < ListBox->Count() - 1)
            SetItemIndex(ItemIndex() + 1);
    } else {
        ListBox->ClickNow();
    }
}

void TspSkinCustomListBox::CaptionButtonUp(int i)
{
    // Cleared before the redraw, which would otherwise show the button still pressed.
    Buttons[i].Down = false;
    if (ActiveButton != i)
        Buttons[i].MouseIn = false;
    RedrawCaptionButton(i);
    const TNotifyEvent* ev[3] = {&OnUpButtonClick, &OnDownButtonClick, &OnCheckButtonClick};
    if (Buttons[i].MouseIn && *ev[i])
        (*ev[i])(this);
    else
        ButtonDefaultAction(i);
    if (TimerMode != 0) {
        StopTimer();
        // Back to 0, so that a later hover does not start the repeat again.
        TimerMode = 0;
    }
}

void TspSkinCustomListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (CaptureButton != -1) {
        const int i = CaptureButton;
        // Cleared before the click is carried out, so that code run by the click finds no press
        // under way and the hit test is free for all buttons again.
        CaptureButton = -1;
        CaptionButtonUp(i);
    }
    TspSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

// ---- inner list hooks --------------------------------------------------------------

void TspSkinCustomListBox::ListBoxMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The event's sender is the composite, not the inner list, while X and Y stay in the inner
    // list's coordinates. The hooks below name the same sender.
    RaiseEvent(this, OnListBoxMouseDown, this, Button, Shift, X, Y);
}

void TspSkinCustomListBox::ListBoxMouseMove(TShiftState Shift, int X, int Y)
{
    RaiseEvent(this, OnListBoxMouseMove, this, Shift, X, Y);
}

void TspSkinCustomListBox::ListBoxMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    RaiseEvent(this, OnListBoxMouseUp, this, Button, Shift, X, Y);
}

void TspSkinCustomListBox::ListBoxClick()
{
    RaiseEvent(this, OnListBoxClick, this);
}

void TspSkinCustomListBox::ListBoxDblClick()
{
    RaiseEvent(this, OnListBoxDblClick, this);
}

void TspSkinCustomListBox::ListBoxKeyDown(WORD& Key, TShiftState Shift)
{
    // Key is passed on by reference, so a handler can change it or set it to 0, and the inner list
    // then goes on with the changed value.
    RaiseEvent(this, OnListBoxKeyDown, this, Key, Shift);
}

void TspSkinCustomListBox::ListBoxKeyUp(WORD& Key, TShiftState Shift)
{
    RaiseEvent(this, OnListBoxKeyUp, this, Key, Shift);
}

void TspSkinCustomListBox::ListBoxKeyPress(char& Key)
{
    RaiseEvent(this, OnListBoxKeyPress, this, Key);
}

// Lets every message continue. Setting CallDefault to false here would end the message in
// TspListBox::WndProc, before its own painting and the base class.
void TspSkinCustomListBox::ListBoxWndProc(TMessage&, bool& CallDefault) { CallDefault = true; }

// ---- descriptions ------------------------------------------------------------------

void TspSkinCustomListBox::DeclarePublished(TPublisher<TspSkinCustomListBox>& P)
{
    // Every list box starts with a font of its own.
    P.Property("ParentFont", &TspSkinCustomListBox::ParentFont, &TspSkinCustomListBox::SetParentFont, false);
}

// Publishes the properties under the names used for storing them. Where a last value is given it
// is the default, and it has to agree with the state of a new list box, as "listbox" does with the
// name set in the constructor.
void TspSkinListBox::DeclarePublished(TPublisher<TspSkinListBox>& P)
{
    using C = TspSkinCustomListBox;
    P.Property("SkinData", &C::SkinData, &C::SetSkinData);
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, std::string("listbox"));
    P.Property("DefaultFont", &C::DefaultFont, &C::SetDefaultFont);
    P.Property("UseSkinFont", &C::UseSkinFont, &C::SetUseSkinFont, true);
    P.Property("ShowCaptionButtons", &C::ShowCaptionButtons, &C::SetShowCaptionButtons, true);
    P.Property("TabWidths", &C::TabWidths, &C::SetTabWidths);
    P.Property("UseSkinItemHeight", &C::UseSkinItemHeight, &C::SetUseSkinItemHeight, true);
    P.Property("HorizontalExtent", &C::HorizontalExtent, &C::SetHorizontalExtent, false);
    P.Property("Columns", &C::Columns, &C::SetColumns, 0);
    P.Property("RowCount", &C::RowCount, &C::SetRowCount, 0);
    P.Property("Images", &C::Images, &C::SetImages);
    P.Property("ImageIndex", &C::ImageIndex, &C::SetImageIndex, -1);
    P.Property("Glyph", &C::Glyph, &C::SetGlyph);
    P.Property("NumGlyphs", &C::NumGlyphs, &C::SetNumGlyphs, 1);
    P.Property("Spacing", &C::Spacing, &C::SetSpacing, 2);
    P.Property("Caption", &C::Caption, &C::SetCaption, std::string());
    P.Property("CaptionMode", &C::CaptionMode, &C::SetCaptionMode, false);
    P.Property("DefaultCaptionHeight", &C::DefaultCaptionHeight, &C::SetDefaultCaptionHeight, 20);
    P.Property("DefaultCaptionFont", &C::DefaultCaptionFont, &C::SetDefaultCaptionFont);
    P.Property("Alignment", &C::Alignment, &C::SetAlignment, taLeftJustify);
    P.Property("DefaultItemHeight", &C::DefaultItemHeight, &C::SetDefaultItemHeight, 20);
    P.Property("Sorted", &C::Sorted, &C::SetSorted, false);
    P.Property("Items", &C::Items, &C::SetItems);
    P.Property("MultiSelect", &C::MultiSelect, &C::SetMultiSelect, false);
    P.Property("ExtandedSelect", &C::ExtandedSelect, &C::SetExtandedSelect, true);
    P.Property("ListBoxFont", &C::ListBoxFont, &C::SetListBoxFont);
    // The inner list's place among the composite's children: always written, as TabOrder is.
    P.Property("ListBoxTabOrder", &C::ListBoxTabOrder, &C::SetListBoxTabOrder);
    P.Property("ListBoxTabStop", &C::ListBoxTabStop, &C::SetListBoxTabStop, true);
    P.Property("ListBoxPopupMenu", &C::ListBoxPopupMenu, &C::SetListBoxPopupMenu);
    P.Property("OnUpButtonClick", &C::OnUpButtonClick);
    P.Property("OnDownButtonClick", &C::OnDownButtonClick);
    P.Property("OnCheckButtonClick", &C::OnCheckButtonClick);
    P.Property("OnListBoxClick", &C::OnListBoxClick);
    P.Property("OnListBoxDblClick", &C::OnListBoxDblClick);
    P.Property("OnListBoxMouseDown", &C::OnListBoxMouseDown);
    P.Property("OnListBoxMouseMove", &C::OnListBoxMouseMove);
    P.Property("OnListBoxMouseUp", &C::OnListBoxMouseUp);
    P.Property("OnListBoxKeyDown", &C::OnListBoxKeyDown);
    P.Property("OnListBoxKeyPress", &C::OnListBoxKeyPress);
    P.Property("OnListBoxKeyUp", &C::OnListBoxKeyUp);
    // Whether this event is stored is decided by a test on the object, unlike the events above.
    P.Property("OnDrawItem", &C::OnDrawItem).StoredIf(&C::IsDrawItemStored);
}

// Makes the published class known by name; TspSkinCustomListBox serves as its base and is not
// registered here.
void RegisterSkinListBoxClasses() { RegisterClasses<TspSkinListBox>(); }
