// The MDI tabs bar: layout, drawing, the press/drag/close mouse states and
// the two list buttons.
#include "skin/forms/SkinMDITabsBar.h"
#include "platform/classes/LifeWatch.h"

#include "skin/controls/SkinMenuButtons.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/ParentBackground.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinMessages.h"
#include "skin/core/SkinStrips.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/MenuPieces.h"
#include "skin/forms/SkinMenus.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/user/User.h"

#include <algorithm>

namespace {

// These endings turn a child's name into a menu item's name in FillListMenu, and ListItemClick
// cuts them off again to find the child. The longer one begins with the whole of the shorter one,
// so a match counts only when it reaches the end of the name.
constexpr const char* kBarItemSuffix = "_FSKCHILDITEMBAR";
constexpr const char* kHideItemSuffix = "_FSKCHILDITEMBARHIDE";
// CalcTabRects keeps this much free at the left for the list button, and the same again at the
// right when some tabs do not fit.
constexpr int kListButtonWidth = 15;

// Zero or negative width or height counts as empty. The skin code uses this to tell that a picture
// piece was not supplied.
bool RectEmpty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

// A child shown through its tab comes back from minimized first.
// (its OnRestore may free the child)
void ShowChild(TCustomForm* Child)
{
    // The watch is set before the window state changes, because afterwards the pointer alone
    // cannot tell whether the form still exists.
    const TLifeWatch child(Child);
    if (TspFormSkinner* s = FindFormSkinner(Child); s && s->WindowState() == wsMinimized)
        s->SetWindowState(wsNormal);
    if (!child.Gone())
        Child->Show();
}

}  // namespace

// ---- a tab ----

void TspMDITab::Draw(TCanvas* Cnvs)
{
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    // CalcTabRects can squeeze tabs to zero width on a narrow bar, and such a tab has nothing to
    // draw. ResizeDraw relies on this test for its width.
    if (w <= 0 || h <= 0)
        return;
    TspSkinMDITabsBar* bar = TabsBar;
    const bool skinned = bar->HasTabSkin() && bar->Picture;
    // With a skin there are three ways to draw: the button kind borrows the skin's button piece, a
    // bar without UseSkinSize stretches the tab piece both ways, and the rest is composed below as
    // a horizontal strip. Without a skin the plain look below is used.
    if (skinned && bar->TabKind() == sptkButton) {
        ButtonDraw(Cnvs);
        return;
    }
    if (skinned && !bar->UseSkinSize) {
        ResizeDraw(Cnvs);
        return;
    }
    TBitmap b;
    b.SetSize(w, h);
    TCanvas* c = b.Canvas();
    TRect textRect(2, 0, w - 2, h);
    TColor fontColor = clBtnText;
    if (skinned) {
        // Active is tested before MouseIn, so the active tab keeps its look under the pointer. The
        // font colour further down is chosen in the same order.
        const TRect piece = Active ? bar->ActiveTabRect : (MouseIn ? bar->MouseInTabRect : bar->TabRect);
        // The strip first shows what lies under the tab.
        c->CopyRect(TRect(0, 0, w, h), bar->Canvas(), ObjectRect);
        TBitmap strip;
        CreateHSkinImage(bar->TabLeftOffset, bar->TabRightOffset, &strip, bar->Picture, piece, w, h,
                         bar->TabStretchEffect);
        c->StretchDraw(TRect(0, 0, w, h), &strip);
        fontColor = Active ? bar->ActiveFontColor : (MouseIn ? bar->MouseInFontColor : bar->FontColor);
        textRect = TRect(bar->TabLeftOffset, 1, w - bar->TabRightOffset, h);
    } else {
        TColor fill = Active ? static_cast<TColor>(0x00B59385) : (MouseIn ? static_cast<TColor>(0x00D2BDB6) : clBtnFace);
        c->Brush()->SetColor(fill);
        c->FillRect(TRect(0, 0, w, h));
        c->Pen()->SetColor(clBtnShadow);
        c->Brush()->SetStyle(bsClear);
        c->Rectangle(0, 0, w, h);
        fontColor = bar->DefaultFont()->Color();
    }
    if (bar->ShowCloseButtons) {
        // Leaves room for the close button and 5 pixels more. On a tab 100 wide with a close size
        // of 14 the text ends at 81, and the button covers 81 to 95.
        textRect = TRect(2, skinned ? 1 : 0, w - bar->FCloseSize - 5, h);
        DrawCloseButton(c, TRect(textRect.right, 0, w, h));
    } else {
        // An empty rectangle keeps the mouse code from finding a close button that was drawn
        // earlier but is now switched off.
        ButtonRect = TRect();
    }
    DrawCaption(c, textRect, fontColor);
    Cnvs->Draw(ObjectRect.left, ObjectRect.top, &b);
}

// Composes the tab from the skin's "resizebutton" piece in a bitmap of its own and copies it to
// the bar in one step. Close button and caption are drawn into that bitmap, so their coordinates
// count from the tab's corner and not from the bar's.
void TspMDITab::ButtonDraw(TCanvas* Cnvs)
{
    TspSkinMDITabsBar* bar = TabsBar;
    TspSkinData* sd = bar->SkinData();
    auto* piece = ControlPiece<TspDataSkinButtonControl>(sd, "resizebutton");
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    TBitmap b;
    // Cleared before the early return, so a tab whose piece cannot be composed keeps no close area
    // from an earlier drawing.
    ButtonRect = TRect();
    // The active tab is the pressed button, the hovered one the hot button.
    if (!piece || !ComposePieceLook(&b, sd, piece, ButtonPieceLook(piece, Active, MouseIn), w, h))
        return;
    const TColor fontColor = Active ? piece->DownFontColor : (MouseIn ? piece->ActiveFontColor : piece->FontColor);
    // The piece's content rectangle grows by as much as the tab is larger than the piece. With a
    // piece 60 wide whose content ends at 55, a tab 100 wide gives dw = 40 and text up to 95. A
    // close button of size 14 then takes 17 off, leaving the text to end at 78.
    const int dw = w - piece->SkinRect.Width(), dh = h - piece->SkinRect.Height();
    TRect textRect(piece->ClRect.left, piece->ClRect.top, piece->ClRect.right + dw, piece->ClRect.bottom + dh);
    if (bar->ShowCloseButtons) {
        textRect.right -= bar->FCloseSize + 3;
        DrawCloseButton(b.Canvas(), TRect(textRect.right, 0, textRect.right + bar->FCloseSize + 3, h));
    }
    DrawCaption(b.Canvas(), textRect, fontColor);
    Cnvs->Draw(ObjectRect.left, ObjectRect.top, &b);
}

// Stretches the tab piece to the tab's size, whatever height the bar has. It is reached only
// through Draw, after the test for an empty tab.
void TspMDITab::ResizeDraw(TCanvas* Cnvs)
{
    TspSkinMDITabsBar* bar = TabsBar;
    const int w = ObjectRect.Width();
    // The active tab is drawn taller than its rectangle by the difference between the two skin
    // pieces, so it reaches over the strip below the tabs. With pieces 22 and 20 high it gains 2
    // pixels. The difference can be negative, hence the test that follows.
    const int h = ObjectRect.Height() + (Active ? bar->FActiveTabOffset : 0);
    if (h <= 0)
        return;
    const TRect piece = Active ? bar->ActiveTabRect : (MouseIn ? bar->MouseInTabRect : bar->TabRect);
    // A quarter of the normal tab's height is left as margin above and below the inner rectangle
    // passed to CreateStretchImage. A piece 20 high gives q = 5 and an inner part from 5 to 15.
    const int q = bar->TabRect.Height() / 4;
    TBitmap b;
    b.SetSize(w, h);
    CreateStretchImage(&b, bar->Picture, piece,
                       TRect(bar->TabLeftOffset, q, piece.Width() - bar->TabRightOffset, piece.Height() - q), true);
    const TColor fontColor = Active ? bar->ActiveFontColor : (MouseIn ? bar->MouseInFontColor : bar->FontColor);
    TRect textRect(2, 1, w - 2, h);
    if (bar->ShowCloseButtons) {
        textRect.right = w - bar->FCloseSize - 5;
        DrawCloseButton(b.Canvas(), TRect(textRect.right, 0, w, h));
    } else {
        ButtonRect = TRect();
    }
    DrawCaption(b.Canvas(), textRect, fontColor);
    Cnvs->Draw(ObjectRect.left, ObjectRect.top, &b);
}

// Sets the font, shortens the caption to fit, lets OnTabGetDrawParamsEvent adjust the canvas, then
// measures and draws. The shortening comes before the event and the measuring after it, so a font
// set by the handler counts for the height but not for where the text is cut.
void TspMDITab::DrawCaption(TCanvas* C, TRect TextRect, TColor FontColor)
{
    TspSkinMDITabsBar* bar = TabsBar;
    if (bar->UseSkinFont && bar->HasTabSkin()) {
        C->Font()->SetName(bar->FontName);
        C->Font()->SetStyle(bar->FontStyle);
        C->Font()->SetHeight(bar->FontHeight);
    } else {
        C->Font()->Assign(bar->DefaultFont());
    }
    C->Font()->SetColor(FontColor);
    std::string text = Child ? Child->Caption() : std::string();
    ShortenWideTextToWidth(C, text, std::max(0, TextRect.Width()), TspTextPrefix::AsWritten);
    if (!RaiseEvent(this, bar->OnTabGetDrawParamsEvent, this, C))
        return;
    // A text taller than its place grows it, centred on the tab.
    TRect measure(0, 0, std::max(0, TextRect.Width()), 0);
    // An empty caption is measured as one space, so there is a character to measure.
    DrawWideText(C, text.empty() ? std::string(" ") : text, measure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (measure.Height() > TextRect.Height()) {
        const int th = measure.Height(), mid = (TextRect.top + TextRect.bottom) / 2;
        TextRect.top = mid - th / 2;
        TextRect.bottom = TextRect.top + th;
    }
    C->Brush()->SetStyle(bsClear);
    DrawWideText(C, text, TextRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Places the close button at the left of R, centred in height, and draws it in one of three looks:
// the skin's own picture, a small skin tool button with a cross, or a plain box.
void TspMDITab::DrawCloseButton(TCanvas* Cnvs, TRect R)
{
    TspSkinMDITabsBar* bar = TabsBar;
    const int size = bar->FCloseSize;
    const int x = R.left, y = R.top + R.Height() / 2 - size / 2;
    // Remembered for the mouse code, in coordinates that count from the tab's corner. MouseDown,
    // MouseUp and TrackMouseTab therefore subtract the corner of ObjectRect before they compare.
    // With R 21 high and a size of 14, y is 10 - 7 = 3 and the button ends at 17.
    ButtonRect = TRect(x, y, x + size, y + size);
    if (bar->HasTabSkin() && bar->Picture && !RectEmpty(bar->CloseButtonRect)) {
        // The pressed picture shows only while the pointer is also on the button.
        const TRect src = ButtonMouseDown && ButtonMouseIn ? bar->CloseButtonDownRect
                          : ButtonMouseIn                  ? bar->ClosebuttonActiveRect
                                                           : bar->CloseButtonRect;
        TBitmap piece;
        piece.SetSize(src.Width(), src.Height());
        piece.Canvas()->CopyRect(TRect(0, 0, src.Width(), src.Height()), bar->Picture->Canvas(), src);
        if (bar->ButtonTransparent) {
            piece.SetTransparent(true);
            piece.SetTransparentColor(bar->ButtonTransparentColor);
        }
        // Centred by the height of the chosen picture, because FCloseSize is the width of the
        // normal one and the three pictures may differ in height.
        Cnvs->Draw(x, R.top + R.Height() / 2 - src.Height() / 2, &piece);
        return;
    }
    if (bar->HasTabSkin()) {
        // A skin without its own close button: a small tool button with the cross.
        TspSkinData* sd = bar->SkinData();
        auto* tool = ControlPiece<TspDataSkinButtonControl>(sd, "resizetoolbutton");
        TBitmap b;
        const bool down = ButtonMouseDown && ButtonMouseIn;
        if (!tool || !ComposePieceLook(&b, sd, tool, ButtonPieceLook(tool, down, ButtonMouseIn), size, size))
            return;
        const TColor color = down ? tool->DownFontColor : (ButtonMouseIn ? tool->ActiveFontColor : tool->FontColor);
        // Half the size less 5 centres the cross: a size of 14 puts it at 2, the same inset the
        // plain look uses below.
        DrawCloseGlyph(b.Canvas(), size / 2 - 5, size / 2 - 5, color);
        Cnvs->Draw(x, y, &b);
        return;
    }
    Cnvs->Brush()->SetStyle(bsSolid);
    Cnvs->Brush()->SetColor(ButtonMouseIn ? (ButtonMouseDown ? static_cast<TColor>(0x00B59385)
                                                             : static_cast<TColor>(0x00D2BDB6))
                                          : clBtnFace);
    Cnvs->Pen()->SetColor(ButtonMouseIn ? static_cast<TColor>(0x00800000) : clBtnShadow);
    Cnvs->Rectangle(x, y, x + size, y + size);
    DrawCloseGlyph(Cnvs, x + 2, y + 2, ButtonMouseIn ? clWhite : clBlack);
}

// ---- the bar ----

TspSkinMDITabsBar::TspSkinMDITabsBar(TComponent* AOwner) : TspSkinControl(AOwner)
{
    FSkinDataName = "tab";
    FDefaultFont = std::make_unique<TFont>();
    FDefaultFont->SetName("Arial");
    FDefaultFont->SetHeight(14);
    // Both menus are owned by the bar as components, so the destructor does not free them itself.
    // Notification clears the pointers when they are removed.
    FListMenu = new TspSkinPopupMenu(this);
    FHideListMenu = new TspSkinPopupMenu(this);
    SetBounds(0, 0, 150, 21);
}

TspSkinMDITabsBar::~TspSkinMDITabsBar()
{
    // An item's event may be running: it is told its item goes.
    for (const auto& o : ObjectList)
        TLifeWatch::Ends(o.get());
    ObjectList.clear();
}

// Each pointer to another component is cleared as that component is removed. The bar frees its two
// list buttons itself, but they can also be removed from outside, and later code tests these
// pointers for null.
void TspSkinMDITabsBar::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FFormSkinner)
        FFormSkinner = nullptr;
    if (AComponent == FListButton)
        FListButton = nullptr;
    if (AComponent == FHideListButton)
        FHideListButton = nullptr;
    if (AComponent == FListMenu)
        FListMenu = nullptr;
    if (AComponent == FHideListMenu)
        FHideListMenu = nullptr;
}

void TspSkinMDITabsBar::SetFormSkinner(TspFormSkinner* Value) { SetComponentReference(this, FFormSkinner, Value); }

void TspSkinMDITabsBar::SetTabKind(TspSkinMDITabKind Value)
{
    FTabKind = Value;
    // Without a skin entry both kinds are laid out and drawn alike, so there is nothing to
    // repaint.
    if (FIndex != -1)
        Invalidate();
}

void TspSkinMDITabsBar::SetDefaultHeight(int Value)
{
    FDefaultHeight = Value;
    // Applied at once only while no skin entry is in use. Otherwise ChangeSkinData decides the
    // height, and the value is just kept for it. Zero or less means no height of its own.
    if (FIndex == -1 && Value > 0)
        SetHeight(Value);
}

// The width of the skin's close picture serves as the side of a square button. Without such a
// picture the size is 14.
int TspSkinMDITabsBar::GetCloseSize() const
{
    if (!HasTabSkin() || RectEmpty(CloseButtonRect))
        return 14;
    return CloseButtonRect.Width();
}

// Copies what the bar needs from the skin's tab entry. FTabPiece is dropped first and stays set
// only if the entry really is a tab control and its picture exists, so a missing entry, one of
// another type or a picture index out of range leaves it false.
void TspSkinMDITabsBar::GetSkinData()
{
    TspSkinControl::GetSkinData();
    FTabPiece = false;
    if (FIndex == -1 || !FSD)
        return;
    auto* t = dynamic_cast<TspDataSkinTabControl*>(FSD->CtrlList[static_cast<size_t>(FIndex)].get());
    if (!t)
        return;
    FTabPiece = true;
    const int pi = t->PictureIndex;
    Picture = pi >= 0 && pi < static_cast<int>(FSD->FActivePictures.size()) ? FSD->FActivePictures[static_cast<size_t>(pi)].get()
                                                                           : nullptr;
    TabRect = t->TabRect;
    // Looks the skin leaves out fall back to a plainer one. For the close button the order
    // matters: the pressed rectangle falls back to the hover one, which must already have fallen
    // back to the normal one.
    ActiveTabRect = RectEmpty(t->ActiveTabRect) ? TabRect : t->ActiveTabRect;
    MouseInTabRect = RectEmpty(t->MouseInTabRect) ? TabRect : t->MouseInTabRect;
    TabsBGRect = t->TabsBGRect;
    TabLeftOffset = t->TabLeftOffset;
    TabRightOffset = t->TabRightOffset;
    FontName = t->FontName;
    FontStyle = t->FontStyle;
    FontHeight = t->FontHeight;
    FontColor = t->FontColor;
    ActiveFontColor = t->FocusFontColor;
    MouseInFontColor = t->MouseInFontColor;
    TabStretchEffect = t->TabStretchEffect;
    CloseButtonRect = t->CloseButtonRect;
    ClosebuttonActiveRect = RectEmpty(t->CloseButtonActiveRect) ? CloseButtonRect : t->CloseButtonActiveRect;
    CloseButtonDownRect = RectEmpty(t->CloseButtonDownRect) ? ClosebuttonActiveRect : t->CloseButtonDownRect;
    ButtonTransparent = t->ButtonTransparent;
    ButtonTransparentColor = t->ButtonTransparentColor;
    LTPoint = t->LTPoint;
    RTPoint = t->RTPoint;
    ClRect = t->ClRect;
    SkinRect = t->SkinRect;
    // The part of the skin frame above its client area becomes the strip under the tabs. A
    // ClRect.top of 3 gives a strip 3 pixels high, and a negative value counts as no strip.
    FBottomOffset = std::max(0, ClRect.top);
    FActiveTabOffset = ActiveTabRect.Height() - TabRect.Height();
    if (!Picture)
        FTabPiece = false;
}

void TspSkinMDITabsBar::ChangeSkinData()
{
    // Has to come first, since the close size, the bar height and the alignment below are all
    // worked out from the values it loads.
    GetSkinData();
    FCloseSize = GetCloseSize();
    if (HasTabSkin() && UseSkinSize) {
        // With a tab piece 20 high and a strip of 3 the bar becomes 23 high for the tab kind and
        // 20 for the button kind, which has no strip.
        const int h = FTabKind == sptkButton ? TabRect.Height() : TabRect.Height() + FBottomOffset;
        if (h > 0)
            SetHeight(h);
    } else if (FDefaultHeight > 0) {
        SetHeight(FDefaultHeight);
    }
    for (TspSkinMenuSpeedButton* b : {FListButton, FHideListButton})
        if (b)
            b->SetSkinData(FSD);
    FListMenu->SetSkinData(FSD);
    FHideListMenu->SetSkinData(FSD);
    // The aligned list buttons depend on the strip height through AdjustClientRect, and a new skin
    // may change it while the bar's height stays the same.
    Realign();
    Invalidate();
}

void TspSkinMDITabsBar::AdjustClientRect(TRect& Rect)
{
    TspSkinControl::AdjustClientRect(Rect);
    // Keeps aligned child controls, such as the list buttons, above the strip that DrawSkinImage
    // paints along the bottom.
    if (FTabKind == sptkTab && HasTabSkin())
        Rect.bottom -= FBottomOffset;
}

// ---- tabs ----

TspSkinMenuSpeedButton* TspSkinMDITabsBar::MakeListButton(bool Right, TspSkinPopupMenu* Menu)
{
    auto* b = new TspSkinMenuSpeedButton(this);
    b->SkinDataName = "resizetoolbutton";
    b->SetSkinData(FSD);
    b->SetWidth(kListButtonWidth);
    b->SetAlign(Right ? alRight : alLeft);
    b->SetSkinPopupMenu(Menu);
    // A drawn arrow: down on the list button, right on the hidden-tabs one.
    b->FDrawStandardArrow = true;
    b->FArrowType = Right ? 2 : 4;
    // The menu is filled each time it is about to open, so it needs no upkeep while tabs come, go
    // or change their captions.
    b->OnShowTrackMenu = MakeEvent(this, &TspSkinMDITabsBar::ListMenuShow);
    b->SetParent(this);
    return b;
}

// A null child or one that already has a tab is ignored, so there is at most one tab for each
// form. The list button is made together with the first tab, and DeleteTab frees it with the last.
void TspSkinMDITabsBar::AddTab(TCustomForm* Child)
{
    if (!Child)
        return;
    for (auto& t : ObjectList)
        if (t->Child == Child)
            return;
    ObjectList.push_back(std::make_unique<TspMDITab>(this, Child));
    if (!FListButton)
        FListButton = MakeListButton(false, FListMenu);
    UpdateTabs();
    Invalidate();
}

// The two indexes are positions in ObjectList and not tied to a tab, so they must be forgotten
// whenever the list is reordered or shortened in front of them.
void TspSkinMDITabsBar::ClearHover()
{
    ActiveTabIndex = -1;
    OldTabIndex = -1;
}

// A hovered tab first gets its leave event, while it still exists. Only then are the drag and
// hover positions put right and the tab removed, because the handler may change the list and the
// tab has to be found again.
void TspSkinMDITabsBar::DeleteTab(TCustomForm* Child)
{
    auto it = std::find_if(ObjectList.begin(), ObjectList.end(), [Child](auto& t) { return t->Child == Child; });
    if (it == ObjectList.end())
        return;
    const int index = static_cast<int>(it - ObjectList.begin());
    if (ActiveTabIndex == index || OldTabIndex == index) {
        TspMDITab* tab = it->get();
        if (!RaiseEvent(this, OnTabMouseLeave, tab))
            return;
        ClearHover();
        // The handler may have changed the list.
        it = std::find_if(ObjectList.begin(), ObjectList.end(), [Child](auto& t) { return t->Child == Child; });
        if (it == ObjectList.end())
            return;
    }
    // A tab that goes while dragged ends the drag.
    if (DragIndex != -1) {
        // DragIndex is set by a mere press when MoveTabs is on, and the removal of any tab ends
        // that press, since the stored position might afterwards mean a different tab.
        IsDrag = false;
        FDown = false;
        DragIndex = -1;
        TabDX = 0;
        DX = 0;
    } else if (ActiveTabIndex > static_cast<int>(it - ObjectList.begin())) {
        ClearHover();
    }
    // Must run before the erase, so that an event still running on this tab learns that it is
    // gone.
    TLifeWatch::Ends(it->get());
    ObjectList.erase(it);
    if (ObjectList.empty() && FListButton) {
        TspSkinMenuSpeedButton* b = FListButton;
        // The member is cleared before the button is freed, so nothing that runs during Free can
        // reach it through the bar.
        FListButton = nullptr;
        b->Free();
    }
    Invalidate();
}

// Both edges count as inside, so neighbouring tabs share a column of pixels and the first one
// wins. With tabs at 15 to 115 and 115 to 215, an X of 115 gives index 0. Hidden tabs are never
// found, and -1 means no tab.
int TspSkinMDITabsBar::GetTabIndex(int X, int Y) const
{
    for (size_t i = 0; i < ObjectList.size(); ++i) {
        const TspMDITab* t = ObjectList[i].get();
        const TRect& r = t->ObjectRect;
        if (t->Visible && X >= r.left && X <= r.right && Y >= r.top && Y <= r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

TspMDITab* TspSkinMDITabsBar::GetTab(int X, int Y) const
{
    const int i = GetTabIndex(X, Y);
    return i == -1 ? nullptr : ObjectList[static_cast<size_t>(i)].get();
}

void TspSkinMDITabsBar::UpdateTabs()
{
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    TCustomForm* active = main ? main->ActiveMDIChild() : nullptr;
    // With no active child the old marks stay, so the bar goes on showing the tab that was active
    // last.
    if (!active)
        return;
    for (auto& t : ObjectList)
        t->Active = t->Child == active;
    Invalidate();
}

// Repaints the whole bar, but only if the form has a tab. Nothing needs to be copied from the
// child, because its caption is read while drawing.
void TspSkinMDITabsBar::RefreshTab(TCustomForm* Child)
{
    for (auto& t : ObjectList)
        if (t->Child == Child) {
            Invalidate();
            return;
        }
}

// Lays the tabs out from the left and counts those that do not fit. In a bar 415 wide with a
// default of 100, three tabs take 100 each from 15 on, and five share 400 and get 80 each. It runs
// at the start of every Paint, so mouse code between two paints works with the last painted
// positions.
void TspSkinMDITabsBar::CalcTabRects()
{
    FInVisibleCount = 0;
    const int n = static_cast<int>(ObjectList.size());
    // Leaves after the count is reset and before the division by the number of tabs.
    if (n == 0)
        return;
    const int tabH = FTabKind == sptkButton || !HasTabSkin() ? Height() : Height() - FBottomOffset;
    int tw = std::min((Width() - kListButtonWidth) / n, DefaultTabWidth);
    int rightLimit = Width();
    if (MinTabWidth != 0 && tw < MinTabWidth) {
        tw = MinTabWidth;
        // A minimum width brings in the second button, so both ends are reserved. With a bar of
        // 415, five tabs and a minimum of 90, the share of 80 is too small, and 385 / 90 lets four
        // tabs show and hides one. A minimum of 0 turns this branch off.
        const int fit = std::max(0, (Width() - 2 * kListButtonWidth) / tw);
        for (int i = 0; i < n; ++i) {
            TspMDITab* t = ObjectList[static_cast<size_t>(i)].get();
            t->Visible = i < fit;
            t->ObjectRect = t->Visible ? TRect(kListButtonWidth + i * tw, 0, kListButtonWidth + (i + 1) * tw, tabH) : TRect();
            if (!t->Visible)
                ++FInVisibleCount;
        }
        rightLimit = Width() - kListButtonWidth;
    } else {
        // A bar narrower than the list button gives a negative share, which becomes 0.
        tw = std::max(tw, 0);
        for (int i = 0; i < n; ++i) {
            TspMDITab* t = ObjectList[static_cast<size_t>(i)].get();
            t->Visible = true;
            t->ObjectRect = TRect(kListButtonWidth + i * tw, 0, kListButtonWidth + (i + 1) * tw, tabH);
        }
        // The last shrunken tab takes up the rounding remainder. Six tabs in 415 get 66 each and
        // would end at 411, so the last one is widened to 415.
        if (tw < DefaultTabWidth)
            ObjectList.back()->ObjectRect.right = Width();
    }
    // Moves the dragged tab along with the pointer but holds it within the bar. A tab at 215 to
    // 315 pulled by 150 in a bar of 415 would end at 465 and is pushed back to 315 to 415. The
    // left limit is applied last, so it wins if both are broken.
    if (IsDrag && DragIndex >= 0 && DragIndex < n) {
        TRect& r = ObjectList[static_cast<size_t>(DragIndex)]->ObjectRect;
        r.left += TabDX;
        r.right += TabDX;
        if (r.right > rightLimit) {
            const int d = r.right - rightLimit;
            r.left -= d;
            r.right -= d;
        }
        if (r.left < 0) {
            r.right -= r.left;
            r.left = 0;
        }
    }
}

// Finds the place a dragged tab would take, or -1 if it stays. Moving right, it is the last tab
// whose middle lies left of the dragged right edge; moving left, the first whose middle lies right
// of the dragged left edge. With tabs of 100 from 15 on, pulling the first by 60 puts its right
// edge at 175, past the second tab's middle of 165, so the answer is 1.
int TspSkinMDITabsBar::GetDropIndex() const
{
    if (DragIndex < 0 || DragIndex >= static_cast<int>(ObjectList.size()))
        return -1;
    const TRect& d = ObjectList[static_cast<size_t>(DragIndex)]->ObjectRect;
    int found = -1;
    if (TabDX > 0) {
        for (size_t i = static_cast<size_t>(DragIndex) + 1; i < ObjectList.size(); ++i) {
            const TspMDITab* t = ObjectList[i].get();
            if (t->Visible && t->ObjectRect.left + t->ObjectRect.Width() / 2 < d.right)
                found = static_cast<int>(i);
        }
    } else {
        for (int i = 0; i < DragIndex; ++i) {
            const TspMDITab* t = ObjectList[static_cast<size_t>(i)].get();
            if (t->Visible && t->ObjectRect.left + t->ObjectRect.Width() / 2 > d.left) {
                found = i;
                break;
            }
        }
    }
    return found;
}

// ---- painting ----

void TspSkinMDITabsBar::Paint()
{
    // Has to run before the painting, which uses the rectangles, and before the test below, which
    // uses the hidden count. The second list button exists only while that count is above zero.
    CalcTabRects();
    TspSkinControl::Paint();
    if (FInVisibleCount > 0 && !FHideListButton) {
        FHideListButton = MakeListButton(true, FHideListMenu);
    } else if (FInVisibleCount == 0 && FHideListButton) {
        TspSkinMenuSpeedButton* b = FHideListButton;
        FHideListButton = nullptr;
        b->Free();
    }
}

void TspSkinMDITabsBar::DrawTabs(TCanvas* C)
{
    // The dragged tab is left out here and drawn last, so it lies above its neighbours.
    for (size_t i = 0; i < ObjectList.size(); ++i)
        if (ObjectList[i]->Visible && !(IsDrag && static_cast<int>(i) == DragIndex))
            ObjectList[i]->Draw(C);
    if (IsDrag && DragIndex >= 0 && DragIndex < static_cast<int>(ObjectList.size())) {
        ObjectList[static_cast<size_t>(DragIndex)]->Draw(C);
        DrawDropMarker(C);
    }
}

void TspSkinMDITabsBar::DrawDropMarker(TCanvas* C)
{
    const int target = GetDropIndex();
    if (target == -1)
        return;
    const TRect& r = ObjectList[static_cast<size_t>(target)]->ObjectRect;
    // The marker stands on the side of the target where the tab will land: its right edge when
    // moving right, its left edge when moving left.
    const int x = TabDX < 1 ? r.left : r.right, h = Height(), m = h / 2;
    // This pen mode inverts what is already there instead of using a colour. The mode is set back
    // at the end, because the canvas goes on being used.
    C->Pen()->SetMode(pmNot);
    C->Brush()->SetStyle(bsClear);
    for (int dx = -1; dx <= 1; ++dx) {
        C->MoveTo(x + dx, 0);
        C->LineTo(x + dx, h);
    }
    C->Polygon({TPoint(x + 2, m), TPoint(x + 5, m - 3), TPoint(x + 5, m + 3), TPoint(x + 2, m)});
    C->Polygon({TPoint(x - 2, m), TPoint(x - 5, m - 3), TPoint(x - 5, m + 3), TPoint(x - 2, m)});
    C->Pen()->SetMode(pmCopy);
}

void TspSkinMDITabsBar::DrawDefaultImage(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect(0, 0, B->Width(), B->Height()));
    DrawTabs(c);
}

// Paints in layers: the background, the strip along the bottom, then the tabs. The tabs come last
// so that a taller active tab can cover the strip. If the tab piece is missing, the plain look
// takes over.
void TspSkinMDITabsBar::DrawSkinImage(TBitmap* B)
{
    if (!HasTabSkin()) {
        DrawDefaultImage(B);
        return;
    }
    TCanvas* c = B->Canvas();
    const int tabH = FTabKind == sptkButton ? Height() : Height() - FBottomOffset;
    if (FSD->MDITabsTransparent) {
        DrawParentBackground(this, c);
    } else if (!RectEmpty(TabsBGRect)) {
        const int cw = TabsBGRect.Width();
        TBitmap piece;
        piece.SetSize(cw, TabsBGRect.Height());
        piece.Canvas()->CopyRect(TRect(0, 0, cw, TabsBGRect.Height()), Picture->Canvas(), TabsBGRect);
        // The inclusive limit adds one tile to cover the remainder. At a width of 415 with tiles
        // of 50 the loop runs from 0 to 8, and its nine tiles reach 450.
        for (int i = 0; i <= Width() / cw; ++i)
            c->StretchDraw(TRect(i * cw, 0, (i + 1) * cw, tabH), &piece);
    } else {
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(TRect(0, 0, B->Width(), B->Height()));
    }
    if (FTabKind == sptkTab && !RectEmpty(SkinRect) && FBottomOffset > 0) {
        TBitmap strip;
        // The part between the two corner points is what gets stretched over the bar's width, so
        // the strip is skipped when nothing lies between them.
        const TRect src(SkinRect.left + LTPoint.x, SkinRect.top, SkinRect.left + RTPoint.x, SkinRect.top + ClRect.top);
        if (!RectEmpty(src)) {
            CreateHSkinImage(LTPoint.x, SkinRect.Width() - RTPoint.x, &strip, Picture,
                             TRect(SkinRect.left, SkinRect.top, SkinRect.right, SkinRect.top + ClRect.top), Width(),
                             FBottomOffset, false);
            c->Draw(0, Height() - FBottomOffset, &strip);
        }
    }
    DrawTabs(c);
}

// ---- mouse ----

void TspSkinMDITabsBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    TspSkinControl::MouseDown(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    const int index = GetTabIndex(X, Y);
    if (index == -1)
        return;
    TspMDITab* tab = ObjectList[static_cast<size_t>(index)].get();
    TCustomForm* child = tab->Child;
    if (Button == mbLeft) {
        // The child is shown at the press and not at the release, so a drag or a click on the
        // close button also brings it forward.
        ShowChild(child);
        // Showing may have changed the tabs.
        if (GetTabIndex(X, Y) != index || ObjectList[static_cast<size_t>(index)].get() != tab)
            return;
        // A press only prepares a drag, and MouseMove starts it once the pointer leaves this
        // column. DX keeps the starting point from which the drag distance is measured.
        FDown = true;
        if (MoveTabs)
            DragIndex = index;
        DX = X;
        TabDX = 0;
        // A double click moves the child to the top left corner of its parent and keeps its size.
        // Minimized and maximized children are left alone.
        if (Shift.Contains(ssDouble) && DblClickChildMove)
            if (TspFormSkinner* s = FindFormSkinner(child); s && s->WindowState() == wsNormal)
                child->SetBounds(0, 0, child->Width(), child->Height());
        if (!RaiseEvent(this, OnTabMouseDown, Button, Shift, tab))
            return;
        // The handler may have removed or moved the tab, so the position is compared with the
        // remembered pointer before the tab is used again.
        if (ShowCloseButtons && index < static_cast<int>(ObjectList.size()) &&
            ObjectList[static_cast<size_t>(index)].get() == tab) {
            const TRect br = tab->ButtonRect;
            const int lx = X - tab->ObjectRect.left, ly = Y - tab->ObjectRect.top;
            if (!RectEmpty(br) && lx >= br.left && lx < br.right && ly >= br.top && ly < br.bottom) {
                tab->ButtonMouseIn = tab->ButtonMouseDown = true;
                // A press on the close button is no drag. Without this the next movement would
                // start one, and MouseUp would take its drag branch and never close the child.
                FDown = false;
                DragIndex = -1;
            } else {
                tab->ButtonMouseIn = tab->ButtonMouseDown = false;
            }
            Invalidate();
        }
    } else if (Button == mbRight) {
        if (SupportChildMenus && FFormSkinner)
            if (TspFormSkinner* s = FindFormSkinner(child)) {
                TMenuItem* items = s->GetSystemMenuItems();
                POINT p;
                // The rectangle passed further down has no width or height, so the menu opens at
                // the pointer itself.
                GetCursorPos(&p);
                if (items && FFormSkinner->SkinMenu) {
                    // OnSkinMenuOpen may free the form component, the child or this bar.
                    const TLifeWatch menuOf(s);
                    if (!FFormSkinner->SkinMenuOpen() || watch.Gone() || menuOf.Gone() || !FFormSkinner)
                        return;
                    if (!FFormSkinner->PopupThroughChain(Parent(),
                                                         FFormSkinner->MenusSkinData() ? FFormSkinner->MenusSkinData()
                                                                                       : FFormSkinner->SkinData(),
                                                         TRect(p.x, p.y, p.x, p.y), items, false) ||
                        watch.Gone())
                        return;
                }
            }
        if (OnTabMouseDown && GetTabIndex(X, Y) == index)
            RaiseEvent(this, OnTabMouseDown, Button, Shift, tab);
    }
}

void TspSkinMDITabsBar::MouseMove(TShiftState Shift, int X, int Y)
{
    // OnMouseMove may free the bar.
    const TLifeWatch watch(this);
    TspSkinControl::MouseMove(Shift, X, Y);
    if (watch.Gone())
        return;
    // During a drag the hover tracking is skipped, so neither enter nor leave events come from
    // moving across other tabs. One pixel sideways starts the drag; a purely vertical movement
    // does not.
    if (FDown && DragIndex != -1) {
        if (!IsDrag && X != DX)
            IsDrag = true;
        if (IsDrag) {
            TabDX = X - DX;
            Invalidate();
            return;
        }
    }
    TrackMouseTab(X, Y);
}

void TspSkinMDITabsBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    TspSkinControl::MouseUp(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    FDown = false;
    if (IsDrag) {
        IsDrag = false;
        // TabDX must still hold the drag distance here, because its sign tells GetDropIndex which
        // way to search. It is reset only after the move.
        const int target = GetDropIndex();
        if (target != -1 && target != DragIndex && DragIndex >= 0 && DragIndex < static_cast<int>(ObjectList.size())) {
            auto moved = std::move(ObjectList[static_cast<size_t>(DragIndex)]);
            // The target is used unchanged after the erase. Moving A in A B C D to position 2
            // leaves B C D and gives B C A D, behind C; moving D to position 1 gives A D B C, in
            // front of B. Both agree with the drop marker.
            ObjectList.erase(ObjectList.begin() + DragIndex);
            ObjectList.insert(ObjectList.begin() + target, std::move(moved));
        }
        DragIndex = -1;
        DX = TabDX = 0;
        ClearHover();
        Invalidate();
        // The release that ends a drag raises no OnTabMouseUp and closes nothing.
        return;
    }
    DragIndex = -1;
    TspMDITab* tab = GetTab(X, Y);
    if (tab && OnTabMouseUp && !RaiseEvent(this, OnTabMouseUp, Button, Shift, tab))
        return;
    if (!ShowCloseButtons || Button != mbLeft)
        return;
    // The press and the release both inside a tab's close button close its
    // child; the child is the last thing touched.
    TCustomForm* closing = nullptr;
    // Every tab's button marks are cleared, not just those of the tab found, and the child is only
    // noted. Close comes after the loop because it may lead to DeleteTab, which changes the list
    // being walked.
    for (auto& t : ObjectList) {
        if (t->ButtonMouseDown && t.get() == GetTab(X, Y)) {
            const int lx = X - t->ObjectRect.left, ly = Y - t->ObjectRect.top;
            const TRect& br = t->ButtonRect;
            if (lx >= br.left && lx < br.right && ly >= br.top && ly < br.bottom)
                closing = t->Child;
        }
        t->ButtonMouseDown = false;
        t->ButtonMouseIn = false;
    }
    Invalidate();
    if (closing)
        closing->Close();
}

// Brings the hover state in line with a point; WndProc passes -1, -1, which hits no tab, when the
// mouse leaves. The old tab gets its leave event before the new one gets its enter event.
void TspSkinMDITabsBar::TrackMouseTab(int X, int Y)
{
    const int index = GetTabIndex(X, Y);
    const int n = static_cast<int>(ObjectList.size());
    ActiveTabIndex = index;
    if (index != OldTabIndex) {
        if (OldTabIndex >= 0 && OldTabIndex < n) {
            TspMDITab* old = ObjectList[static_cast<size_t>(OldTabIndex)].get();
            old->MouseIn = false;
            if (!RaiseEvent(this, OnTabMouseLeave, old))
                return;
        }
        // Looked up again because the leave handler may have changed the tabs.
        const int now = GetTabIndex(X, Y);
        if (now >= 0 && now < static_cast<int>(ObjectList.size())) {
            TspMDITab* t = ObjectList[static_cast<size_t>(now)].get();
            t->MouseIn = true;
            if (!RaiseEvent(this, OnTabMouseEnter, t))
                return;
        }
        OldTabIndex = now;
        ActiveTabIndex = now;
        // Other tabs lose their button marks, so a press on one tab's close button is forgotten
        // once the pointer has moved to another tab.
        for (auto& t : ObjectList)
            if (t.get() != (now >= 0 && now < static_cast<int>(ObjectList.size()) ? ObjectList[static_cast<size_t>(now)].get() : nullptr)) {
                t->ButtonMouseIn = false;
                t->ButtonMouseDown = false;
            }
        Invalidate();
    }
    // Done on every movement, also within the same tab, because the pointer can enter or leave the
    // close button without changing tabs.
    if (ShowCloseButtons && ActiveTabIndex >= 0 && ActiveTabIndex < static_cast<int>(ObjectList.size())) {
        TspMDITab* t = ObjectList[static_cast<size_t>(ActiveTabIndex)].get();
        const int lx = X - t->ObjectRect.left, ly = Y - t->ObjectRect.top;
        const TRect& br = t->ButtonRect;
        const bool in = lx >= br.left && lx < br.right && ly >= br.top && ly < br.bottom;
        if (in != t->ButtonMouseIn) {
            t->ButtonMouseIn = in;
            // Leaving the button cancels the press, so coming back and releasing there does not
            // close the child.
            if (!in)
                t->ButtonMouseDown = false;
            Invalidate();
        }
    }
}

void TspSkinMDITabsBar::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (Message.Msg == CM_MOUSELEAVE) {
        TrackMouseTab(-1, -1);  // OnTabMouseLeave may free the bar
        if (watch.Gone())
            return;
    }
    TspSkinControl::WndProc(Message);
    if (watch.Gone())
        return;
    // A bar that shows its parent's background follows it.
    const bool transparent = HasTabSkin() && FSD && FSD->MDITabsTransparent;
    // The parent's background is part of this bar's picture, so the bar must be redrawn when that
    // background changes or when a freely placed bar moves over it.
    if (transparent && (Message.Msg == WM_CHECKPARENTBG || (Message.Msg == WM_MOVE && Align() == alNone)))
        Invalidate();
}

// ---- list menus ----

void TspSkinMDITabsBar::FillListMenu(bool HiddenOnly)
{
    TspSkinPopupMenu* menu = HiddenOnly ? FHideListMenu : FListMenu;
    if (!menu)
        return;
    // Rebuilt from nothing for each opening, so captions and the check mark of the active tab are
    // current.
    menu->Items()->Clear();
    for (auto& t : ObjectList) {
        // Relies on the Visible marks set by the last CalcTabRects.
        if (HiddenOnly && t->Visible)
            continue;
        // Named after its child; owned by its parent item, so two children
        // of one name cannot clash.
        auto* item = new TMenuItem(nullptr);
        item->SetName(t->Child->Name() + (HiddenOnly ? kHideItemSuffix : kBarItemSuffix));
        item->SetCaption(t->Child->Caption());
        item->SetRadioItem(true);
        item->SetGroupIndex(0);
        item->SetChecked(t->Active);
        item->OnClick = MakeEvent(this, &TspSkinMDITabsBar::ListItemClick);
        menu->Items()->Add(item);
    }
}

void TspSkinMDITabsBar::ListMenuShow(TObject* Sender)
{
    // The same handler serves both buttons, and the sender tells which list is wanted.
    FillListMenu(Sender == FHideListButton);
}

// Finds the child again by name and not by a stored pointer, so an item whose form has since gone
// simply matches nothing.
void TspSkinMDITabsBar::ListItemClick(TObject* Sender)
{
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    std::string name = item->Name();
    for (const char* suffix : {kHideItemSuffix, kBarItemSuffix})
        if (size_t at = name.rfind(suffix); at != std::string::npos && at + std::string(suffix).size() == name.size()) {
            name.erase(at);
            break;
        }
    TCustomForm* main = FFormSkinner ? FFormSkinner->Form() : (Application ? Application->MainForm() : nullptr);
    if (!main)
        return;
    // The matches are collected before any is shown, since showing a form may change the list
    // being walked. Children that share a name are all shown.
    std::vector<TCustomForm*> kids;
    for (int i = 0; i < main->MDIChildCount(); ++i)
        if (main->MDIChildren(i)->Name() == name)
            kids.push_back(main->MDIChildren(i));
    for (TCustomForm* c : kids)
        ShowChild(c);
}

// Entries with nullptr as setter name plain data members, so writing them runs no code of the bar
// and causes no repaint. The skin name "tab" and the height 21 repeat the constructor's values and
// have to be changed together with them.
void TspSkinMDITabsBar::DeclarePublished(TPublisher<TspSkinMDITabsBar>& P)
{
    using B = TspSkinMDITabsBar;
    P.Property("SkinDataName", &B::SkinDataName, &B::SetSkinDataName, std::string("tab"));
    P.Property("TabKind", &B::TabKind, &B::SetTabKind, sptkTab);
    P.Property("ShowCloseButtons", &B::ShowCloseButtons, nullptr, false);
    P.Property("MoveTabs", &B::MoveTabs, nullptr, true);
    P.Property("DblClickChildMove", &B::DblClickChildMove, nullptr, false);
    P.Property("SupportChildMenus", &B::SupportChildMenus, nullptr, true);
    P.Property("UseSkinSize", &B::UseSkinSize, nullptr, true);
    P.Property("UseSkinFont", &B::UseSkinFont, nullptr, true);
    P.Property("DefaultHeight", &B::DefaultHeight, &B::SetDefaultHeight, 21);
    P.Property("DefaultFont", &B::DefaultFont, &B::SetDefaultFont);
    P.Property("DefaultTabWidth", &B::DefaultTabWidth, nullptr, 100);
    P.Property("MinTabWidth", &B::MinTabWidth, nullptr, 0);
    P.Property("FormSkinner", &B::FormSkinner, &B::SetFormSkinner);
    P.Property("OnTabMouseEnter", &B::OnTabMouseEnter);
    P.Property("OnTabMouseLeave", &B::OnTabMouseLeave);
    P.Property("OnTabMouseDown", &B::OnTabMouseDown);
    P.Property("OnTabMouseUp", &B::OnTabMouseUp);
    P.Property("OnTabGetDrawParamsEvent", &B::OnTabGetDrawParamsEvent);
}

void RegisterSkinMDITabsBarClasses() { RegisterClasses<TspSkinMDITabsBar>(); }
