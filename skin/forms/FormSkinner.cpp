// The form component's properties, construction and lookups.
#include "skin/forms/FormSkinner.h"
#include "platform/classes/LifeWatch.h"
#include "platform/classes/ComponentLinks.h"
#include "skin/controls/SkinPanels.h"
#include "skin/controls/SkinScrollBars.h"

#include "skin/forms/FormLayerBorder.h"
#include "skin/forms/SkinHint.h"
#include "skin/forms/SkinImagesMenu.h"
#include "skin/forms/SkinMDITabsBar.h"
#include "skin/forms/SkinMenuBar.h"
#include "skin/forms/SkinMenus.h"
#include "skin/forms/SkinTrayIcon.h"
#include "skin/forms/FormInactiveOverlay.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/user/User.h"
#include "skin/core/SkinCoreClasses.h"
#include "skin/core/SkinMessages.h"

#include <algorithm>

namespace {

// Builds one of the three default fonts: same face and height, differing only in weight and
// colour. Without Bold the style set stays as a new font has it. The caller owns the result.
std::unique_ptr<TFont> CaptionFont(TColor Color, bool Bold)
{
    auto f = std::make_unique<TFont>();
    f->SetName("Arial");
    f->SetHeight(14);
    if (Bold)
        f->SetStyle(TFontStyles{fsBold});
    f->SetColor(Color);
    return f;
}

}  // namespace

// ---- quick buttons ----

void TspQuickButtonItem::SetPopupMenu(TspSkinPopupMenu* Value)
{
    // The item only borrows the menu. It is not a component that can hear of the menu's end, so
    // the form component behind the collection asks for the notice, and its Notification clears
    // FPopupMenu. An item outside such a collection, or one whose collection has no form
    // component, gets no notice.
    FPopupMenu = Value;
    auto* items = dynamic_cast<TspQuickButtonItems*>(Collection());
    if (Value && items && items->FSK)
        Value->FreeNotification(items->FSK);
}

void TspQuickButtonItem::SetImageIndex(int Value)
{
    FImageIndex = Value;
    // Changed leads to the collection's Update, which redraws the frame. The old value is not
    // compared, so setting the same index again redraws too.
    Changed(false);
}

void TspQuickButtonItem::SetEnabled(bool Value)
{
    FEnabled = Value;
    Changed(false);
}

void TspQuickButtonItem::SetVisible(bool Value)
{
    FVisible = Value;
    Changed(false);
}

void TspQuickButtonItem::Assign(TPersistent* Source)
{
    // Takes over picture, hint and the two flags. The target keeps its own OnClick, OnMouseDown
    // and popup menu. The fields are written directly rather than through the setters, so the
    // whole copy ends in a single Changed instead of three.
    if (auto* s = dynamic_cast<TspQuickButtonItem*>(Source)) {
        FImageIndex = s->FImageIndex;
        Hint = s->Hint;
        FEnabled = s->FEnabled;
        FVisible = s->FVisible;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

TspQuickButtonItems::TspQuickButtonItems(TspFormSkinner* AFSK)
    : TCollection(&MakeCollectionItem<TspQuickButtonItem>), FSK(AFSK)
{
}

TPersistent* TspQuickButtonItems::GetOwner() const { return FSK; }

void TspQuickButtonItems::Update(TCollectionItem*)
{
    // While the form is being read or designed, item changes are only stored. Afterwards each
    // change of an item repaints the frame, since the quick buttons are drawn in the caption.
    if (FSK && !FSK->ComponentState().Contains(csDesigning) && !FSK->ComponentState().Contains(csLoading))
        FSK->UpDateFormNC();
}

// ---- the component ----

TspFormSkinner::TspFormSkinner(TComponent* AOwner) : TComponent(AOwner)
{
    // The owner is checked first, so a wrong one leaves nothing behind: no
    // form touched, nothing registered.
    auto* form = dynamic_cast<TCustomForm*>(AOwner);
    if (!form) {
        // The base constructor has already entered this object with the owner. The throw below
        // means the destructor of this class never runs, so the entry is taken out by hand first.
        // A null owner has no list to leave.
        if (AOwner)
            AOwner->RemoveComponent(this);
        throw EInvalidCast("TspFormSkinner needs a form as its owner");
    }
    // Set before anything else is built: the menus, the border layer and the procedure hook below
    // all work on FForm.
    FForm = form;
    FBorderIcons = TspBorderIcons{spforms::biSystemMenu, spforms::biMinimize, spforms::biMaximize,
                                  spforms::biRollUp};
    FQuickButtons = std::make_unique<TspQuickButtonItems>(this);
    FLogoBitMap = std::make_unique<TBitmap>();
    FDefCaptionFont = CaptionFont(static_cast<TColor>(0xFF000012), true);
    FDefInActiveCaptionFont = CaptionFont(static_cast<TColor>(0xFF000010), true);
    FDefMenuItemFont = CaptionFont(clWindowText, false);
    RMTop = std::make_unique<TBitmap>();
    RMLeft = std::make_unique<TBitmap>();
    RMBottom = std::make_unique<TBitmap>();
    RMRight = std::make_unique<TBitmap>();
    // The platform reports version 6.1: the paths of Vista and later.
    FIsVistaOS = true;
    // Makes a timer that is switched off and has no component owner, because the unique_ptr
    // members own it. Ticks come every 25 ms for morphing and animation and every 50 ms for the
    // mouse timer, once other code enables them.
    auto timer = [this](unsigned interval, void (TspFormSkinner::*handler)(TObject*)) {
        auto t = std::make_unique<TTimer>(nullptr);
        t->SetEnabled(false);
        t->SetInterval(interval);
        t->SetOnTimer(MakeEvent(this, handler));
        return t;
    };
    MorphTimer = timer(25, &TspFormSkinner::MorphTimerProc);
    MouseTimer = timer(50, &TspFormSkinner::MouseTimerProc);
    AnimateTimer = timer(25, &TspFormSkinner::AnimateTimerProc);
    FLayerManager = std::make_unique<TspLayerManager>(nullptr);
    FMenuLayerManager = std::make_unique<TspLayerManager>(nullptr);

    // The platform's own caption buttons go; the ones the skinned frame offers come from this
    // component's FBorderIcons instead.
    FForm->SetBorderIcons(TBorderIcons{});
    FForm->SetAutoSize(false);
    FForm->SetAutoScroll(false);
    FSysMenu = std::make_unique<TPopupMenu>(nullptr);
    FSysTrayMenu = std::make_unique<TspSkinPopupMenu>(nullptr);
    FSysTrayMenu->SetComponentForm(FForm);
    BuildTrayMenu();
    // The menu chain and the border layer are held as plain pointers because they are components
    // owned by this one. The destructor still deletes them itself, to fix the moment at which they
    // go.
    SkinMenu = new TspSkinMenu(this, FForm);
    FBorderLayer = new TspFormLayerBorder(this);
    CreateMDIScrollBars();

    // In the designer the form keeps its own procedure and window. Otherwise the hook goes in
    // before RecreateWnd, so that the new window's creation messages already pass through
    // SkinFormWndProc. FInstalled tells the destructor that there is something to undo.
    if (!ComponentState().Contains(csDesigning)) {
        FForm->OnShortCut = MakeEvent(this, &TspFormSkinner::FormShortCut);
        OldWindowProc.Install(FForm);
        FInstalled = true;
        FForm->RecreateWnd();
    }
}

TspFormSkinner::~TspFormSkinner()
{
    // Nothing reaches this component any more: its procedure leaves the
    // form's chain wherever it stands there (the hooks above it call on the
    // one beneath it).
    OldWindowProc.Remove();
    UnhookAppMessages();
    // Taken back only while it is still this component's handler; one that somebody else has
    // installed since then stays.
    if (Application && Application->OnRestore == MakeEvent(this, &TspFormSkinner::AppRestore))
        Application->OnRestore = nullptr;
    RemoveMDIClientProc();
    // The tray icon may outlive this component: what it gave the icon goes.
    ReleaseTrayIcon();
    // The owned menus tell this component of their going: while it is whole.
    FSysTrayMenu.reset();
    FSysMenu.reset();
    delete SkinMenu;
    // Cleared at once, because the steps that follow can still call back into this component and
    // must not find a dangling pointer.
    SkinMenu = nullptr;
    delete FBorderLayer;
    FBorderLayer = nullptr;
    // The timers stop before the frame objects are destroyed, so no tick can come in while
    // ObjectList is being emptied.
    StopTimers();
    // Each object's end is announced to TLifeWatch before the list frees it, so code further up
    // the call stack that watches an object can notice that it is gone.
    for (const auto& o : ObjectList)
        TLifeWatch::Ends(o.get());
    ObjectList.clear();
    AreaList.clear();
    // While the form itself is being freed it is no longer whole: leave it alone.
    if (FInstalled && FForm && !FForm->ComponentState().Contains(csDestroying)) {
        ReleaseBoundHandler(FForm->OnShortCut, MakeEvent(this, &TspFormSkinner::FormShortCut));
        // The platform draws the frame again from here on.
        if (FForm->HandleAllocated()) {
            // A null region gives the window back its full rectangle, in place of the shape the
            // skin cut out of it.
            SetWindowRgn(FForm->Handle(), nullptr, TRUE_);
            FForm->RecreateWnd();
        }
    }
}

void TspFormSkinner::Loaded()
{
    TComponent::Loaded();
    // FWindowStateInit is the wanted state and FWindowState the applied one. A form stored as
    // wsMaximized arrives here with wsMaximized against wsNormal, and only now, with all other
    // properties read, is the state applied. Equal states need no step.
    if (FWindowStateInit != FWindowState && !ComponentState().Contains(csDesigning) && FSupportNCArea)
        SetWindowState(FWindowStateInit);
}

void TspFormSkinner::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Only removals matter here. The tests below are separate ifs rather than a chain, because one
    // component can fill several roles: the same skin data may be both FSD and FMSD, and both
    // pointers must go.
    if (Operation != opRemove)
        return;
    if (AComponent == FSD) {
        // Cleared before the steps below, so that whatever they call already finds no skin.
        FSD = nullptr;
        // The border's frame data belongs to the skin going away.
        if (FBorderLayer) {
            FBorderLayer->Hide();
            FBorderLayer->InitFrame(nullptr, FForm);
        }
        // The form goes on in the default look: no frame object or paint
        // keeps reading the skin that went away.
        if (!ComponentState().Contains(csDestroying) && !ComponentState().Contains(csDesigning) && FForm &&
            !FForm->ComponentState().Contains(csDestroying))
            ForgetSkin();
    }
    if (AComponent == FMSD)
        FMSD = nullptr;
    if (AComponent == FMainMenu) {
        // The pointer goes first, then the frame objects that stood for the menu's top items,
        // which would otherwise refer to items of a menu that is going away.
        FMainMenu = nullptr;
        RemoveMainMenuItems();
    }
    if (AComponent == FSystemMenu)
        FSystemMenu = nullptr;
    if (AComponent == FQuickImageList)
        FQuickImageList = nullptr;
    if (AComponent == FSkinHint)
        FSkinHint = nullptr;
    // A quick button's menu goes with its component.
    if (FQuickButtons)
        for (int i = 0; i < FQuickButtons->Count(); ++i)
            if (static_cast<TComponent*>(FQuickButtons->Items(i)->FPopupMenu) == AComponent)
                FQuickButtons->Items(i)->FPopupMenu = nullptr;
    if (AComponent == FInActivePanel)
        FInActivePanel = nullptr;
    // A tray icon that leaves for another owner lives on: the double click
    // and menu given to it are taken back first.
    if (AComponent == FTrayIcon) {
        // A removal is reported both when the icon is freed and when it merely changes owner. A
        // freed icon is forgotten first, so ReleaseTrayIcon has nothing to touch; a living one is
        // still known there and can be given back its handlers.
        if (IsBeingFreed(AComponent))
            FTrayIcon = nullptr;
        ReleaseTrayIcon();
    }
    if (AComponent == FStatusBar)
        FStatusBar = nullptr;
    // The bar names this component too: one that only changes owner stays
    // linked on both sides.
    if (AComponent == MainMenuBar && IsBeingFreed(AComponent))
        MainMenuBar = nullptr;
    MDINotification(AComponent, Operation);
    // A control linked to a skin area leaves with its link.
    std::erase_if(AreaList, [AComponent](const TspAreaLink& l) { return l.Component == AComponent; });
}

// Stores the new skin, passes it to the MDI scroll bars, applies it to the form and last hands it
// to the tray menu. A null Value is allowed and takes the form to the look without a skin.
void TspFormSkinner::SetSkinData(TspSkinData* Value)
{
    SetComponentReference(this, FSD, Value);
    // The skin data decides whether the form's frame is skinned, except for an MDI child, which
    // keeps its own FSkinnableForm.
    if (FSD && FForm->FormStyle() != fsMDIChild)
        FSkinnableForm = FSD->SkinnableForm();
    for (TspSkinScrollBar* b : {FMDIHScrollBar, FMDIVScrollBar})
        if (b)
            b->SetSkinData(FSD);
    if (!ComponentState().Contains(csDesigning)) {
        // The skin application raises OnChangeSkinData, which may free this.
        const TLifeWatch watch(this);
        ApplySkin();
        // Once the component is gone no member may be read, so the tray menu step below is skipped
        // as well.
        if (watch.Gone())
            return;
    }
    if (FSysTrayMenu)
        FSysTrayMenu->SetSkinData(FSD);
}

void TspFormSkinner::SetStatusBar(TspSkinStatusBar* Value) { SetComponentReference(this, FStatusBar, Value); }

void TspFormSkinner::ShowStatusBarGrip(bool Value)
{
    // A bar whose SizeGrip is off never gets a grip from here, so restoring a maximized form does
    // not add one that was not wanted.
    if (FStatusBar && FStatusBar->SizeGrip())
        FStatusBar->SetShowGrip(Value);
}

void TspFormSkinner::SetMainMenuBar(TspSkinMainMenuBar* Value)
{
    // The bar keeps the link on both sides.
    if (Value)
        Value->SetFormSkinner(this);
    else if (MainMenuBar)
        MainMenuBar->SetFormSkinner(nullptr);
}

void TspFormSkinner::SetMenusSkinData(TspSkinData* Value) { SetComponentReference(this, FMSD, Value); }
void TspFormSkinner::SetMainMenu(TMainMenu* Value)
{
    SetComponentReference(this, FMainMenu, Value);
    // The top items become frame objects built on a skin entry, so they are rebuilt only when a
    // loaded skin is there.
    if (FSD && !FSD->Empty && !ComponentState().Contains(csDesigning))
        UpdateMainMenu(true);
}
void TspFormSkinner::SetSystemMenu(TPopupMenu* Value) { SetComponentReference(this, FSystemMenu, Value); }
void TspFormSkinner::SetQuickImageList(TCustomImageList* Value) { SetComponentReference(this, FQuickImageList, Value); }
void TspFormSkinner::SetSkinHint(TspSkinHint* Value) { SetComponentReference(this, FSkinHint, Value); }

void TspFormSkinner::SetSupportNCArea(bool Value)
{
    FSupportNCArea = Value;
    // The form's border style is changed only at design time. At run time the call just stores the
    // flag.
    if (!Value && ComponentState().Contains(csDesigning))
        FForm->SetBorderStyle(bsNone);
}

void TspFormSkinner::SetUseRibbon(bool Value)
{
    // Stored before the call below, because SetSkinnableForm reads FUseRibbon and holds the frame
    // unskinned while it is set. Setting UseRibbon back to false does not turn SkinnableForm on
    // again; the caller does that.
    FUseRibbon = Value;
    if (Value && !ComponentState().Contains(csDesigning))
        SetSkinnableForm(false);
}

void TspFormSkinner::SetShowIcon(bool Value)
{
    FShowIcon = Value;
    if (!ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading))
        UpDateFormNC();
}

// Copies the picture: the component keeps its own bitmap and the caller keeps Value. The font
// setters and SetQuickButtons work the same way.
void TspFormSkinner::SetLogoBitMap(TBitmap* Value) { FLogoBitMap->Assign(Value); }

void TspFormSkinner::SetDefCaptionFont(TFont* Value)
{
    FDefCaptionFont->Assign(Value);
    // This font is used by the frame drawn without a skin, so a repaint is asked for only while no
    // skin is applied and a window exists. During loading or design the font is just stored.
    if (!ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading) && !FSkinSupport &&
        FForm->HandleAllocated())
        SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
}

void TspFormSkinner::SetDefInActiveCaptionFont(TFont* Value)
{
    FDefInActiveCaptionFont->Assign(Value);
    if (!ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading) && !FSkinSupport &&
        FForm->HandleAllocated())
        SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
}

void TspFormSkinner::SetMaxMenuItemsInWindow(int Value)
{
    // A negative number is ignored and the former value stays. Zero is accepted and is also the
    // default.
    if (Value >= 0)
        FMaxMenuItemsInWindow = Value;
}

void TspFormSkinner::SetDefMenuItemHeight(int Value)
{
    // A height below 1 is ignored and the former one stays.
    if (Value >= 1)
        FDefMenuItemHeight = Value;
}

void TspFormSkinner::SetDefMenuItemFont(TFont* Value) { FDefMenuItemFont->Assign(Value); }

void TspFormSkinner::SetQuickButtons(TspQuickButtonItems* Value) { FQuickButtons->Assign(Value); }

void TspFormSkinner::SetBorderIcons(TspBorderIcons Value)
{
    FBorderIcons = Value;
    // When this component draws the frame, the buttons are rebuilt and the frame repainted, but
    // not during loading or design. Otherwise the icons matter only with HideCaptionButtons set,
    // and the update is then made without a repaint.
    if (FSupportNCArea || FSkinSupport) {
        if (!ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading)) {
            // A custom button's OnActivateCustomObject may free this.
            const TLifeWatch watch(this);
            UpdateCaptionButtons();
            if (watch.Gone())
                return;
            if (FForm->HandleAllocated())
                SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
        }
    } else if (HideCaptionButtons) {
        UpdateCaptionButtons();
    }
}

bool TspFormSkinner::GetFormActive()
{
    if (PreviewMode)
        return true;
    // For MDI main forms and children the answer is the kept FFormActive flag rather than the
    // platform's. Any other form must be active itself and also be the screen's active form.
    if (FForm->FormStyle() == fsMDIChild || FForm->FormStyle() == fsMDIForm)
        return FFormActive;
    return FForm->Active() && Screen->ActiveCustomForm() == FForm;
}

// Switches the frame between skinned and platform-drawn. A maximized form is first restored, then
// the skin and the window procedure are renewed, and at the end it is maximized again in the new
// frame. After each step that can raise a handler the life watch is asked, and the method leaves
// if the component is gone.
void TspFormSkinner::SetSkinnableForm(bool Value)
{
    if (ComponentState().Contains(csDesigning))
        return;
    // The frame of an MDI main form does not change under its children.
    if (FForm->FormStyle() == fsMDIForm && FForm->MDIChildCount() > 0)
        return;
    // Read before the form may be hidden below, since a hidden form would no longer count as
    // active.
    FFormActive = GetFormActive();
    // An MDI main form stays on screen while its frame changes: hiding it
    // would hide the client window the children live in.
    const bool mdiMain = FForm->FormStyle() == fsMDIForm;
    bool maximizeAgain = false;
    // The window state's handlers (OnRestore, OnMaximize) may free this.
    const TLifeWatch watch(this);
    // Switching on looks at the state wanted of this component and restores through
    // SetWindowState; switching off looks at the form's own state and uses the form's own setter.
    // For a maximized plain form and Value true the path is Hide, wsNormal, ApplySkin,
    // wsMaximized, Show.
    if (FWindowStateInit == wsMaximized && Value) {
        if (!mdiMain)
            FForm->Hide();
        SetWindowState(wsNormal);
        if (watch.Gone())
            return;
        maximizeAgain = true;
    } else if (FForm->WindowState() == wsMaximized && !Value) {
        FForm->SetWindowState(wsNormal);
        if (!mdiMain)
            FForm->Hide();
        maximizeAgain = true;
        if (watch.Gone())
            return;
    }
    // The ribbon has the last word: with FUseRibbon set, even Value true leaves the flag false.
    FSkinnableForm = FUseRibbon ? false : Value;
    ApplySkin();
    if (watch.Gone())
        return;
    ChangeSkinDataWalk(nullptr, FForm);
    // Back on the form's chain unless it is there still (where it stands).
    OldWindowProc.Install(FForm);
    FInstalled = true;
    if (mdiMain) {
        // The client window takes a fresh instance of its procedure; one that
        // was subclassed already goes with the old window, so the form's
        // window (and with it the client) is made anew first.
        if (FSubclassedClient) {
            RemoveMDIClientProc();
            FForm->RecreateWnd();
        }
        InstallMDIClientProc();
        NudgeFormWidth();
    } else if (!FSkinnableForm) {
        // The window is made anew so that it gets the platform's frame; a form that stays skinned
        // keeps its window.
        FForm->RecreateWnd();
    }
    if (maximizeAgain) {
        // Tests FSkinnableForm and not Value, because the two differ when the ribbon has overruled
        // the request.
        if (!FSkinnableForm)
            FForm->SetWindowState(wsMaximized);
        else
            SetWindowState(wsMaximized);
        if (watch.Gone())
            return;
        if (!mdiMain)
            FForm->Show();
    }
}

int TspFormSkinner::FormWidth() const
{
    RECT r;
    if (FForm->HandleAllocated() && GetWindowRect(FForm->Handle(), &r))
        return r.right - r.left;
    // Without a window, or when the system call fails, the control's stored width has to do.
    return FForm->Width();
}

int TspFormSkinner::FormHeight() const
{
    RECT r;
    if (FForm->HandleAllocated() && GetWindowRect(FForm->Handle(), &r))
        return r.bottom - r.top;
    return FForm->Height();
}

// The height the form has when unrolled. Rolled up to 30 pixels from 400, FFormHeight is 30 while
// OldHeight still holds 400, and 400 is returned.
int TspFormSkinner::RealHeight() const { return FRollUpState ? OldHeight : FFormHeight; }

TRect TspFormSkinner::GetAreaRect(const std::string& AIDName) const
{
    TRect r(0, 0, 0, 0);
    if (!FSD || FSD->Empty)
        return r;
    // The search runs on after a match, so of several areas with the same name the last one
    // counts. An unknown name gives the empty rectangle, as does a missing or empty skin.
    for (const auto& a : FSD->AreaList)
        if (a->IDName == AIDName)
            r = a->AreaRect;
    return r;
}

void TspFormSkinner::Move(int AX, int AY)
{
    int l = 0, t = 0, r = 0, b = 0;
    OuterBorderSizes(l, t, r, b);
    // AX and AY name the corner of the outer border, so the form goes inwards by the border's
    // depth and keeps its size. With a left strip of 8 and a top strip of 30, Move(100, 100) puts
    // the form at 108, 130.
    FForm->SetBounds(AX + l, AY + t, FormWidth(), FormHeight());
}

void TspFormSkinner::SetBounds(int AX, int AY, int AWidth, int AHeight)
{
    // While the border is shown the bounds given are the outer ones.
    int l = 0, t = 0, r = 0, b = 0;
    OuterBorderSizes(l, t, r, b);
    // With strips of 8 left, 30 top, 8 right and 8 bottom, SetBounds(0, 0, 800, 600) places the
    // form at 8, 30 with a size of 784 by 562, and form and strips together fill the 800 by 600.
    FForm->SetBounds(AX + l, AY + t, AWidth - l - r, AHeight - t - b);
}

void TspFormSkinner::OuterBorderSizes(int& L, int& T, int& R, int& B) const
{
    // Zeroed first, so each early return below reports no border and the callers can add the sizes
    // without a test.
    L = T = R = B = 0;
    if (!LayeredBorderEnabled() || !BorderShown() || !FBorderLayer->FData)
        return;
    if (spforms::Empty(FBorderLayer->FData->BorderRect) && !FBorderLayer->FData->FullBorder)
        return;
    L = FBorderLayer->LeftSize;
    T = FBorderLayer->TopSize;
    R = FBorderLayer->RightSize;
    B = FBorderLayer->BottomSize;
}

void TspFormSkinner::SetFormBorderStyle(TFormBorderStyle BS)
{
    FForm->SetBorderStyle(BS);
    ChangeSkinDataWalk(nullptr, FForm);
}

void TspFormSkinner::SetFormStyle(TFormStyle FS)
{
    // Only these two styles can be set here; a request for an MDI style is silently ignored.
    if (FS != fsNormal && FS != fsStayOnTop)
        return;
    FForm->SetFormStyle(FS);
    if (AlphaBlend)
        ChangeSkinDataWalk(nullptr, FForm);
}

TspFormSkinner* FindFormSkinner(TCustomForm* AForm)
{
    if (!AForm)
        return nullptr;
    // Looks only at what AForm owns directly, which is enough because the constructor accepts
    // nothing but a form as owner. With several, the first in component order is returned.
    for (int i = 0; i < AForm->ComponentCount(); ++i)
        if (auto* s = dynamic_cast<TspFormSkinner*>(AForm->Components(i)))
            return s;
    return nullptr;
}

void TspFormSkinner::DeclarePublished(TPublisher<TspFormSkinner>& P)
{
    using S = TspFormSkinner;
    // Each entry gives the property's name, where it is read, how it is written and, for simple
    // values, its default. A null writer goes with a plain data member. The defaults repeat the
    // initial values of the members in the header, so the two must be changed together.
    P.Property("SkinData", &S::SkinData, &S::SetSkinData);
    P.Property("MenusSkinData", &S::MenusSkinData, &S::SetMenusSkinData);
    P.Property("SupportNCArea", &S::SupportNCArea, &S::SetSupportNCArea, true);
    P.Property("UseRibbon", &S::UseRibbon, &S::SetUseRibbon, false);
    P.Property("ClientWidth", &S::ClientWidth, nullptr, 0);
    P.Property("ClientHeight", &S::ClientHeight, nullptr, 0);
    P.Property("ShowIcon", &S::ShowIcon, &S::SetShowIcon, false);
    P.Property("LogoBitMap", &S::LogoBitMap, &S::SetLogoBitMap);
    P.Property("LogoBitMapTransparent", &S::LogoBitMapTransparent, nullptr, false);
    P.Property("DefCaptionFont", &S::DefCaptionFont, &S::SetDefCaptionFont);
    P.Property("DefInActiveCaptionFont", &S::DefInActiveCaptionFont, &S::SetDefInActiveCaptionFont);
    P.Property("UseFormCursorInNCArea", &S::UseFormCursorInNCArea, nullptr, false);
    P.Property("Sizeable", &S::Sizeable, nullptr, true);
    P.Property("DraggAble", &S::DraggAble, nullptr, false);
    P.Property("NCDraggAble", &S::NCDraggAble, nullptr, true);
    // Reads the wanted state, FWindowStateInit; the applied one is reported by AppliedWindowState.
    P.Property("WindowState", &S::WindowState, &S::SetWindowState, wsNormal);
    P.Property("MinWidth", &S::MinWidth, nullptr, 0);
    P.Property("MinHeight", &S::MinHeight, nullptr, 0);
    P.Property("MaxWidth", &S::MaxWidth, nullptr, 0);
    P.Property("MaxHeight", &S::MaxHeight, nullptr, 0);
    P.Property("Magnetic", &S::Magnetic, nullptr, false);
    P.Property("MagneticSize", &S::MagneticSize, nullptr, std::uint8_t{10});
    P.Property("MaximizeOnFullScreen", &S::MaximizeOnFullScreen, nullptr, false);
    P.Property("PositionInMonitor", &S::PositionInMonitor, nullptr, sppDefault);
    P.Property("AlphaBlend", &S::AlphaBlend, &S::SetAlphaBlend, false);
    P.Property("AlphaBlendValue", &S::AlphaBlendValue, &S::SetAlphaBlendValue, std::uint8_t{200});
    P.Property("AlphaBlendAnimation", &S::AlphaBlendAnimation, nullptr, false);
    P.Property("AlwaysShowInTray", &S::AlwaysShowInTray, nullptr, false);
    P.Property("AlwaysMinimizeToTray", &S::AlwaysMinimizeToTray, nullptr, false);
    P.Property("TrayIcon", &S::TrayIcon, &S::SetTrayIcon);
    P.Property("OnMinimizeToTray", &S::OnMinimizeToTray);
    P.Property("OnRestoreFromTray", &S::OnRestoreFromTray);
    P.Property("ClientInActiveEffect", &S::ClientInActiveEffect, nullptr, false);
    P.Property("ClientInActiveEffectType", &S::ClientInActiveEffectType, nullptr, spieSemiTransparent);
    P.Property("ShowMDIScrollBars", &S::ShowMDIScrollBars, nullptr, true);
    P.Property("MDITabsBar", &S::MDITabsBar, &S::SetMDITabsBar);
    P.Property("OnAcceptToMDITabsBar", &S::OnAcceptToMDITabsBar);
    P.Property("MainMenu", &S::MainMenu, &S::SetMainMenu);
    P.Property("MainMenuBar", &S::MainMenuBar, &S::SetMainMenuBar);
    P.Property("StatusBar", &S::StatusBar, &S::SetStatusBar);
    P.Property("OnShortCut", &S::OnShortCut);
    P.Property("OnSkinMenuOpen", &S::OnSkinMenuOpen);
    P.Property("OnSkinMenuClose", &S::OnSkinMenuClose);
    P.Property("OnMainMenuEnter", &S::OnMainMenuEnter);
    P.Property("OnMainMenuExit", &S::OnMainMenuExit);
    P.Property("MenusAlphaBlend", &S::MenusAlphaBlend, nullptr, false);
    P.Property("MenusAlphaBlendAnimation", &S::MenusAlphaBlendAnimation, nullptr, false);
    P.Property("MenusAlphaBlendValue", &S::MenusAlphaBlendValue, nullptr, std::uint8_t{200});
    P.Property("MaxMenuItemsInWindow", &S::MaxMenuItemsInWindow, &S::SetMaxMenuItemsInWindow, 0);
    P.Property("UseSkinFontInMenu", &S::UseSkinFontInMenu, nullptr, true);
    P.Property("UseSkinSizeInMenu", &S::UseSkinSizeInMenu, nullptr, true);
    P.Property("DefMenuItemHeight", &S::DefMenuItemHeight, &S::SetDefMenuItemHeight, 20);
    P.Property("DefMenuItemFont", &S::DefMenuItemFont, &S::SetDefMenuItemFont);
    // The same four icons as the constructor sets. biMinimizeToTray is not among them, so that
    // button has to be asked for.
    P.Property("BorderIcons", &S::BorderIcons, &S::SetBorderIcons,
               TspBorderIcons{spforms::biSystemMenu, spforms::biMinimize, spforms::biMaximize, spforms::biRollUp});
    P.Property("HideCaptionButtons", &S::HideCaptionButtons, nullptr, false);
    P.Property("SystemMenu", &S::SystemMenu, &S::SetSystemMenu);
    P.Property("UseDefaultSysMenu", &S::UseDefaultSysMenu, nullptr, true);
    P.Property("DisableSystemMenu", &S::DisableSystemMenu, nullptr, false);
    P.Property("QuickButtons", &S::QuickButtons, &S::SetQuickButtons);
    P.Property("QuickImageList", &S::QuickImageList, &S::SetQuickImageList);
    P.Property("SkinHint", &S::SkinHint, &S::SetSkinHint);
    P.Property("QuickButtonsShowHint", &S::QuickButtonsShowHint, nullptr, false);
    P.Property("UseSkinFontInCaption", &S::UseSkinFontInCaption, nullptr, true);
    P.Property("ShowObjectHint", &S::ShowObjectHint, nullptr, false);
    P.Property("UseDefaultObjectHint", &S::UseDefaultObjectHint, nullptr, true);
    P.Property("UseSkinCursors", &S::UseSkinCursors, nullptr, false);
    P.Property("OnChangeSkinData", &S::OnChangeSkinData);
    P.Property("OnChangeClientRect", &S::OnChangeClientRect);
    P.Property("OnCaptionPaint", &S::OnCaptionPaint);
    P.Property("OnActivate", &S::OnActivate);
    P.Property("OnDeActivate", &S::OnDeActivate);
    P.Property("OnChangeRollUpState", &S::OnChangeRollUpState);
    P.Property("OnMinimize", &S::OnMinimize);
    P.Property("OnRestore", &S::OnRestore);
    P.Property("OnMaximize", &S::OnMaximize);
    P.Property("OnMouseEnterEvent", &S::OnMouseEnterEvent);
    P.Property("OnMouseLeaveEvent", &S::OnMouseLeaveEvent);
    P.Property("OnMouseDownEvent", &S::OnMouseDownEvent);
    P.Property("OnMouseUpEvent", &S::OnMouseUpEvent);
    P.Property("OnMouseMoveEvent", &S::OnMouseMoveEvent);
    P.Property("OnPaintEvent", &S::OnPaintEvent);
    P.Property("OnActivateCustomObject", &S::OnActivateCustomObject);
    P.Property("OnSwitchChangeStateEvent", &S::OnSwitchChangeStateEvent);
    P.Property("OnTrackBarChangeValueEvent", &S::OnTrackBarChangeValueEvent);
    P.Property("OnFrameRegulatorChangeValueEvent", &S::OnFrameRegulatorChangeValueEvent);
}

void RegisterSkinFormsClasses()
{
    // The core layer's classes are registered from here too, so one call covers this layer and the
    // one it builds on.
    RegisterSkinCoreClasses();
    RegisterClasses<TspFormSkinner>();
    RegisterClasses<TspFormLayerBorder>();
    RegisterClasses<TspFormLayerWindow>();
    RegisterSkinMenusClasses();
    RegisterSkinMenuBarClasses();
    RegisterSkinHintClasses();
    RegisterSkinImagesMenuClasses();
    RegisterSkinTrayIconClasses();
    RegisterSkinMDITabsBarClasses();
}
