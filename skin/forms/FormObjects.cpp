// Caption-button rules, the system and tray menus as menu data, tracking of
// the object under the pointer, mouse dispatch, the three timers and the
// by-name operations.
#include "skin/forms/FormSkinner.h"
#include "platform/classes/LifeWatch.h"
#include "skin/forms/FormLayerBorder.h"
#include "skin/forms/SkinHint.h"
#include "skin/forms/SkinMenus.h"
#include "skin/forms/FrameValueObjects.h"

#include "platform/user/User.h"
#include "skin/core/ResourceStrData.h"

using spforms::Inside;

namespace {

// Tags that NewSysItem puts on the menu items and SysMenuClick switches on. Separators are built
// with tag 0, which matches no case there and does nothing. The tray menu's Restore has a tag of
// its own because it goes to RestoreFromTray, not to a window state change.
constexpr int kMinItem = 1, kMaxItem = 2, kRestoreItem = 3, kRollUpItem = 4, kMinToTrayItem = 5, kCloseItem = 6,
              kTrayRestoreItem = 7, kTrayCloseItem = 8;

struct THintText {
    TStdCommand Command;
    const char* Key;
    const char* Text;
};
// cmDefault has no row, so UpdateButtonHints leaves the hint of a custom button as it stands.
constexpr THintText kHints[] = {{cmClose, "CLOSEBUTTON_HINT", "Close"},
                                {cmMaximize, "MAXBUTTON_HINT", "Maximize"},
                                {cmMinimize, "MINBUTTON_HINT", "Minimize"},
                                {cmSysMenu, "MENUBUTTON_HINT", "System menu"},
                                {cmRollUp, "ROLLUPBUTTON_HINT", "Roll Up"},
                                {cmMinimizeToTray, "TRAYBUTTON_HINT", "Minimize to Tray"}};

// Everything without an icon of its own falls to biSystemMenu, cmClose and cmDefault included.
// UpdateCaptionButtons therefore deals with those two commands itself and does not ask here.
spforms::TspBorderIcon IconOf(TStdCommand C)
{
    switch (C) {
    case cmMinimize: return spforms::biMinimize;
    case cmMaximize: return spforms::biMaximize;
    case cmRollUp: return spforms::biRollUp;
    case cmMinimizeToTray: return spforms::biMinimizeToTray;
    default: return spforms::biSystemMenu;
    }
}

}  // namespace

// The skin's string table wins over the built-in English text. Text is used only when there is no
// skin or the skin has no table; a table's answer is returned as it comes, with no second look at
// Text.
std::string TspFormSkinner::ResText(const char* Key, const char* Text) const
{
    if (FSD && FSD->ResourceStrData())
        return FSD->ResourceStrData()->GetResStr(Key);
    return Text;
}

// Brings the caption objects in line with the form: buttons get Enabled and Visible from the
// border icons, default captions get the form's title, and the hints are reloaded last. It has to
// run again after a change of the border icons, DisableSystemMenu or the object list, since the
// objects hold only the result.
void TspFormSkinner::UpdateCaptionButtons()
{
    if (!ObjectList.empty()) {
        if (HideCaptionButtons) {
            for (auto& o : ObjectList)
                if (dynamic_cast<TspSkinStdButtonObject*>(o.get()) || dynamic_cast<TspSkinAnimateObject*>(o.get())) {
                    o->Enabled = false;
                    // A button with SkinRectInAPicture set disappears; the others stay visible and
                    // are merely disabled. The rules for single buttons below make the same
                    // distinction.
                    o->Visible = !o->SkinRectInAPicture;
                }
        } else {
            // The dialog close button takes over only when the icons are empty or hold just
            // biSystemMenu, and the skin has an object of that name. With biSystemMenu and
            // biMinimize together this is false, and the ordinary close button stays in use.
            const bool dialogClose = (FBorderIcons.Empty() || FBorderIcons == TspBorderIcons{spforms::biSystemMenu}) &&
                                     GetIndex("dialogclosebutton") != -1;
            for (auto& o : ObjectList) {
                // Animate caption buttons follow the icons as the standard ones
                // do; their close and custom buttons keep their state.
                if (auto* a = dynamic_cast<TspSkinAnimateObject*>(o.get())) {
                    if (!a->ButtonStyle || a->Command == cmDefault || a->Command == cmClose)
                        continue;
                    a->Enabled = a->Command == cmSysMenu
                                     ? FBorderIcons.Contains(spforms::biSystemMenu) && !DisableSystemMenu
                                     : FBorderIcons.Contains(IconOf(a->Command));
                    a->Visible = a->SkinRectInAPicture ? a->Enabled : true;
                    continue;
                }
                if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get())) {
                    switch (b->Command) {
                    case cmMaximize:
                    case cmMinimize:
                    case cmRollUp:
                    case cmMinimizeToTray:
                        b->Enabled = FBorderIcons.Contains(IconOf(b->Command));
                        b->Visible = b->SkinRectInAPicture ? b->Enabled : true;
                        break;
                    case cmSysMenu:
                        b->Enabled = FBorderIcons.Contains(spforms::biSystemMenu) && !DisableSystemMenu;
                        b->Visible = b->SkinRectInAPicture ? b->Enabled : true;
                        break;
                    // A custom button is shown only if the handler says so: without a handler, or
                    // with one that leaves the argument alone, it is hidden. Its Enabled flag is
                    // not touched.
                    case cmDefault: {
                        bool visible = false;
                        if (OnActivateCustomObject) {
                            // The handler may free this component, or change
                            // the skin or the main menu and with it the list of
                            // objects: the change serves the new ones.
                            const unsigned generation = FObjectListGeneration;
                            const std::size_t count = ObjectList.size();
                            // A copy, because the handler may destroy the button, and its IDName
                            // with it, while the event still holds the name.
                            const std::string id = b->IDName;
                            // Leaving here skips the captions and hints as well. The loop's
                            // iterator and b would both be stale after a rebuilt list, so going on
                            // is not possible.
                            if (!RaiseEvent(this, OnActivateCustomObject, id, visible) ||
                                generation != FObjectListGeneration || count != ObjectList.size())
                                return;
                        }
                        b->Visible = visible;
                        break;
                    }
                    case cmClose:
                        // With dialogClose set, only the object named dialogclosebutton is enabled
                        // and visible among the standard close buttons. Otherwise that one is
                        // switched off, and an ordinary close button keeps whatever state it had.
                        if (dialogClose) {
                            b->Enabled = b->Visible = b->IDName == "dialogclosebutton";
                        } else if (b->IDName == "dialogclosebutton") {
                            b->Enabled = b->Visible = false;
                        }
                        break;
                    }
                } else if (auto* c = dynamic_cast<TspSkinCaptionObject*>(o.get())) {
                    if (c->DefaultCaption)
                        c->Caption = FForm->Caption();
                }
            }
        }
    }
    bool hasDefault = false;
    TspSkinCaptionObject* first = nullptr;
    for (auto& o : ObjectList)
        if (auto* c = dynamic_cast<TspSkinCaptionObject*>(o.get())) {
            hasDefault = hasDefault || c->DefaultCaption;
            if (!first)
                first = c;
        }
    // If no caption object is marked as default, the first in the list becomes it. The mark stays
    // on the object, so later calls refresh its text in the loop above.
    if (!hasDefault && first) {
        first->DefaultCaption = true;
        first->Caption = FForm->Caption();
    }
    UpdateButtonHints();
}

// Does nothing unless UseDefaultObjectHint is set and a skin is there; hints set by other means
// then survive.
void TspFormSkinner::UpdateButtonHints()
{
    if (!UseDefaultObjectHint || !FSD)
        return;
    // Shared by both button kinds, which have no common type carrying these fields. A command
    // found in kHints replaces the object's hint; TempHint then receives the hint in force, so for
    // a cmDefault button it is the button's own text.
    auto reload = [this](TspActiveSkinObject* o, TStdCommand Command, std::string& TempHint, std::string& RestoreHint) {
        if (Command != cmDefault)
            for (const THintText& h : kHints)
                if (h.Command == Command)
                    o->Hint = ResText(h.Key, h.Text);
        TempHint = o->Hint;
        RestoreHint = ResText("RESTORE_HINT", "Restore");
    };
    for (auto& o : ObjectList) {
        if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get()))
            reload(b, b->Command, b->FTempHint, b->RestoreHint);
        else if (auto* a = dynamic_cast<TspSkinAnimateObject*>(o.get()))
            reload(a, a->Command, a->FTempHint, a->RestoreHint);
    }
}

// The item is made without an owner, whatever component the caller passes, and every item reports
// its click to SysMenuClick. With a null Key the Text is taken literally, which is how the "-"
// separators are made without a look into the skin's strings.
TMenuItem* TspFormSkinner::NewSysItem(TComponent*, const char* Name, const char* Key, const char* Text, int Tag)
{
    auto* item = new TMenuItem(nullptr);
    item->SetName(Name);
    item->SetCaption(Key ? ResText(Key, Text) : Text);
    item->SetTag(Tag);
    item->OnClick = MakeEvent(this, &TspFormSkinner::SysMenuClick);
    return item;
}

// Fills the component's own menu from nothing to suit the present window state and border icons. A
// normal, unrolled window with just the minimize and maximize icons gets Minimize, Maximize, a
// separator and Close; once maximized it gets Minimize, Restore, a separator and Close.
void TspFormSkinner::BuildSystemMenu()
{
    TMenuItem* items = FSysMenu->Items();
    // The menu is rebuilt each time its items are asked for, so without this the entries would
    // pile up.
    items->Clear();
    const TWindowState s = FWindowState;
    int added = 0;
    auto add = [&](TMenuItem* i) {
        items->Add(i);
        ++added;
    };
    if (s != wsMinimized && FBorderIcons.Contains(spforms::biMinimize))
        add(NewSysItem(nullptr, "FSK_MINITEM", "MI_MINCAPTION", "Mi&nimize", kMinItem));
    if (s != wsMaximized && FBorderIcons.Contains(spforms::biMaximize))
        add(NewSysItem(nullptr, "FSK_MAXITEM", "MI_MAXCAPTION", "Ma&ximize", kMaxItem));
    // A rolled-up window offers Restore even in the normal state, because SysMenuClick uses that
    // entry to unroll it.
    if (s != wsNormal || FRollUpState)
        add(NewSysItem(nullptr, "FSK_RESTORE", "MI_RESTORECAPTION", "&Restore", kRestoreItem));
    // A maximized MDI child, a minimized window and one already rolled up get no Roll Up entry.
    // UpdateSystemMenuItems repeats this test, and the two must stay alike.
    if (FBorderIcons.Contains(spforms::biRollUp) && !FRollUpState && s != wsMinimized &&
        !(FForm->FormStyle() == fsMDIChild && s == wsMaximized))
        add(NewSysItem(nullptr, "FSK_ROLLUP", "MI_ROLLUPCAPTION", "Ro&llUp", kRollUpItem));
    if (FBorderIcons.Contains(spforms::biMinimizeToTray))
        add(NewSysItem(nullptr, "FSK_MINTOTRAY", "MI_MINTOTRAYCAPTION", "Minimize to &Tray", kMinToTrayItem));
    // Close never stands under a lone separator: the line is added only if some entry came before
    // it.
    if (added > 0)
        items->Add(NewSysItem(nullptr, "", nullptr, "-", 0));
    TMenuItem* close = NewSysItem(nullptr, "FSK_CLOSE", "MI_CLOSECAPTION", "&Close", kCloseItem);
    close->SetShortCut(TextToShortCut(FForm->FormStyle() == fsMDIChild ? "Ctrl+F4" : "Alt+F4"));
    items->Add(close);
}

// Refreshes the default entries inside an assigned system menu and leaves its other items in
// place. The default entries are recognised by name alone, so an item of the menu that bears one
// of these names is removed too. Without UseDefaultSysMenu the menu is shown exactly as it is.
void TspFormSkinner::UpdateSystemMenuItems()
{
    if (!UseDefaultSysMenu || !FSystemMenu)
        return;
    TMenuItem* items = FSystemMenu->Items();
    static const char* const ours[] = {"FSK_MINITEM", "FSK_MAXITEM", "FSK_CLOSE", "FSK_MINTOTRAY", "FSK_ROLLUP",
                                       "FSK_RESTORE"};
    // A removal shifts the indices, so the search starts again from the top after each one and
    // ends with a pass that finds nothing.
    for (bool removed = true; removed;) {
        removed = false;
        for (int i = 0; i < items->Count(); ++i)
            if (std::find(std::begin(ours), std::end(ours), items->Items(i)->Name()) != std::end(ours)) {
                TMenuItem* it = items->Items(i);
                // Delete only takes the item out of the menu; Free then destroys it. The order
                // matters, as the menu must not be left holding a freed item.
                items->Delete(i);
                it->Free();
                removed = true;
                break;
            }
    }
    const TWindowState s = FWindowState;
    // Each entry goes in at index 0, so the code runs from the lowest entry to the highest. With
    // all conditions met the menu starts with Minimize, Restore, Maximize, Roll Up, Minimize to
    // Tray, followed by the menu's own items. A new entry must be placed in this sequence with
    // that reversal in mind.
    if (FBorderIcons.Contains(spforms::biMinimizeToTray))
        items->Insert(0, NewSysItem(nullptr, "FSK_MINTOTRAY", "MI_MINTOTRAYCAPTION", "Minimize to &Tray", kMinToTrayItem));
    if (FBorderIcons.Contains(spforms::biRollUp) && !FRollUpState && s != wsMinimized &&
        !(FForm->FormStyle() == fsMDIChild && s == wsMaximized))
        items->Insert(0, NewSysItem(nullptr, "FSK_ROLLUP", "MI_ROLLUPCAPTION", "Ro&llUp", kRollUpItem));
    if (s != wsMaximized && FBorderIcons.Contains(spforms::biMaximize))
        items->Insert(0, NewSysItem(nullptr, "FSK_MAXITEM", "MI_MAXCAPTION", "Ma&ximize", kMaxItem));
    if (s != wsNormal || FRollUpState)
        items->Insert(0, NewSysItem(nullptr, "FSK_RESTORE", "MI_RESTORECAPTION", "&Restore", kRestoreItem));
    if (s != wsMinimized && FBorderIcons.Contains(spforms::biMinimize))
        items->Insert(0, NewSysItem(nullptr, "FSK_MINITEM", "MI_MINCAPTION", "Mi&nimize", kMinItem));
    // Close is appended, so it lands below the menu's own items, and it is present whatever the
    // border icons say.
    TMenuItem* close = NewSysItem(nullptr, "FSK_CLOSE", "MI_CLOSECAPTION", "&Close", kCloseItem);
    close->SetShortCut(TextToShortCut(FForm->FormStyle() == fsMDIChild ? "Ctrl+F4" : "Alt+F4"));
    items->Add(close);
}

// An assigned FSystemMenu takes precedence over the built one. Either way the entries are brought
// up to date at this moment, so callers should ask again for each popup and not keep item pointers
// between calls: the next call destroys the default entries.
TMenuItem* TspFormSkinner::GetSystemMenuItems()
{
    if (FSystemMenu) {
        UpdateSystemMenuItems();
        return FSystemMenu->Items();
    }
    BuildSystemMenu();
    return FSysMenu->Items();
}

// Appends to the tray menu without clearing it, so it is meant to run once per menu. That is
// enough because the entries do not depend on the window state.
void TspFormSkinner::BuildTrayMenu()
{
    TMenuItem* items = FSysTrayMenu->Items();
    items->Add(NewSysItem(nullptr, "TRAY_FSK_RESTORE", "MI_RESTORECAPTION", "&Restore", kTrayRestoreItem));
    items->Add(NewSysItem(nullptr, "", nullptr, "-", 0));
    TMenuItem* close = NewSysItem(nullptr, "TRAY_FSK_CLOSE", "MI_CLOSECAPTION", "&Close", kTrayCloseItem);
    close->SetShortCut(TextToShortCut(FForm->FormStyle() == fsMDIChild ? "Ctrl+F4" : "Alt+F4"));
    items->Add(close);
}

// The single click handler of all items made by NewSysItem; the tag decides, so captions may be
// translated freely.
void TspFormSkinner::SysMenuClick(TObject* Sender)
{
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    switch (item->Tag()) {
    case kMinItem:
        if (AlwaysMinimizeToTray)
            MinimizeToTray();
        else
            SetWindowState(wsMinimized);
        break;
    case kMinToTrayItem: MinimizeToTray(); break;
    case kTrayRestoreItem: RestoreFromTray(); break;
    case kMaxItem: SetWindowState(wsMaximized); break;
    case kRestoreItem:
        // Restore first undoes a roll-up where that is enough. A rolled-up form whose
        // FWindowStateInit is wsNormal is just unrolled, and so is one with MaxRollUpState set,
        // which keeps its window state. In all other cases the form goes to wsNormal.
        if ((MaxRollUpState && FRollUpState) || (FRollUpState && FWindowStateInit == wsNormal))
            SetRollUpState(false);
        else
            SetWindowState(wsNormal);
        break;
    case kRollUpItem: SetRollUpState(true); break;
    case kCloseItem:
    case kTrayCloseItem: FForm->Close(); break;
    default: break;
    }
}

bool TspFormSkinner::HasSkinFrame() const
{
    return FSupportNCArea && FSD && !FSD->Empty && !spforms::Empty(FSD->ClRect);
}

bool TspFormSkinner::FullDragEnabled()
{
    // Set beforehand, so that a failing system call reads as full dragging being off.
    BOOL full = FALSE_;
    SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    return full != FALSE_;
}

bool TspFormSkinner::SkinHasFramePoints() const
{
    // The two points must differ on both axes. Points (10,10) and (10,50) share their x and count
    // as no frame points.
    return FSD && FSD->RBPoint.x != FSD->LTPoint.x && FSD->RBPoint.y != FSD->LTPoint.y;
}

// The first object with exactly this name wins, upper and lower case being distinct; -1 means
// none. The index holds only until the list changes, so it should be looked up anew for each use.
int TspFormSkinner::GetIndex(const std::string& AIDName) const
{
    for (std::size_t i = 0; i < ObjectList.size(); ++i)
        if (ObjectList[i]->IDName == AIDName)
            return static_cast<int>(i);
    return -1;
}

// Finds the object under a point and moves the active state to it, the old object leaving before
// the new one enters. ATrack false means nothing may become active, whatever lies under the point.
// The coordinates must be in the same system as the ObjectRects. Handlers run inside, so a caller
// that goes on using the component afterwards needs a TLifeWatch.
void TspFormSkinner::TrackActiveObject(int X, int Y, bool ATrack)
{
    if (ObjectList.empty())
        return;
    if (FSupportNCArea && !GetFormActive())
        return;
    if (FSizeMove || FBorderLayerChangeSize || PreviewMode)
        return;
    if (FSupportNCArea && FForm->BorderStyle() == bsNone)
        return;
    OldActiveObject = ActiveObject;
    int found = -1;
    for (std::size_t i = 0; i < ObjectList.size(); ++i) {
        TspActiveSkinObject* o = ObjectList[i].get();
        // Disabled, hidden and rolled-away objects are passed over, so the pointer reaches what
        // lies beneath them. Where objects overlap, the one earlier in the list wins.
        if (!IsRollUpObjectVisible(o->RollUp) || !o->Enabled || !o->Visible || !Inside(o->ObjectRect, TPoint(X, Y)))
            continue;
        // The mask is asked in the object's own coordinates: for an object whose left edge is 100,
        // X = 105 becomes 5. A miss lets the search go on to later objects.
        if (o->IsPointInMask(X - o->ObjectRect.left, Y - o->ObjectRect.top)) {
            found = static_cast<int>(i);
            break;
        }
    }
    ActiveObject = ATrack ? found : -1;
    // While a button is held, only the object pressed can be active. With object 2 captured, a
    // pointer over object 3 gives -1, and coming back over object 2 makes it active again.
    if (MouseCaptureObject != -1 && MouseCaptureObject != found)
        ActiveObject = -1;
    const int count = static_cast<int>(ObjectList.size());
    // The remembered index may date from a longer list, and the object it named is then gone, so
    // it gets no leave.
    if (OldActiveObject >= count)
        OldActiveObject = -1;
    if (ActiveObject >= count)
        ActiveObject = -1;
    // The mouse timer calls this again and again; an unchanged object must not get its enter and
    // leave events each time.
    if (OldActiveObject == ActiveObject)
        return;
    // The objects raise the mouse events, whose handlers may free this.
    const TLifeWatch watch(this);
    if (OldActiveObject != -1) {
        TspActiveSkinObject* o = ObjectList[static_cast<std::size_t>(OldActiveObject)].get();
        HideObjectHintFor(o);
        if (o->Enabled && o->Visible)
            o->MouseLeave();
        if (watch.Gone())
            return;
    }
    // The size is tested once more because the leave handler above may have shortened the list.
    if (ActiveObject != -1 && ActiveObject < static_cast<int>(ObjectList.size())) {
        TspActiveSkinObject* o = ObjectList[static_cast<std::size_t>(ActiveObject)].get();
        if (o->Enabled && o->Visible)
            o->MouseEnter();
        if (watch.Gone())
            return;
        // Entering may have rebuilt the list (a handler, a menu).
        if (ActiveObject >= 0 && ActiveObject < static_cast<int>(ObjectList.size()))
            ShowObjectHintFor(ObjectList[static_cast<std::size_t>(ActiveObject)].get());
    }
}

namespace {

// An index may name no object any more once a skin change or a handler
// rebuilt the list.
TspActiveSkinObject* At(std::vector<std::unique_ptr<TspActiveSkinObject>>& List, int I)
{
    return (I >= 0 && I < static_cast<int>(List.size())) ? List[static_cast<std::size_t>(I)].get() : nullptr;
}

}  // namespace

// Tracks first, so that the press goes to the object under this very point and not to the one from
// the last timer tick. With FSupportNCArea the form captures the mouse; otherwise a press that
// hits no object may start dragging the form.
void TspFormSkinner::ObjectsMouseDown(TMouseButton Button, int X, int Y)
{
    const TLifeWatch watch(this);
    if (FSupportNCArea) {
        TrackActiveObject(X, Y, true);
        if (watch.Gone())
            return;
        if (TspActiveSkinObject* o = At(ObjectList, ActiveObject)) {
            // Caption objects take no system capture. ObjectsMouseUp makes the same exception when
            // releasing, and the two tests must agree.
            if (!dynamic_cast<TspSkinCaptionObject*>(o) && FForm->HandleAllocated())
                SetCapture(FForm->Handle());
            // Recorded before the object hears of the press. MouseDown can lead to a menu or a
            // handler that resets this index or frees the component, so no member is touched after
            // that call.
            MouseCaptureObject = ActiveObject;
            o->MouseDown(X, Y, Button);
        }
        return;
    }
    FIsDragging = false;
    TrackActiveObject(X, Y, true);
    if (watch.Gone())
        return;
    if (TspActiveSkinObject* o = At(ObjectList, ActiveObject)) {
        MouseCaptureObject = ActiveObject;
        o->MouseDown(X, Y, Button);
    } else if (Button == mbLeft && FWindowStateInit != wsMaximized && DraggAble) {
        BeginFormDrag(X, Y);
    }
}

void TspFormSkinner::BeginFormDrag(int X, int Y)
{
    if (!FForm->HandleAllocated())
        return;
    FIsDragging = true;
    POINT p{X, Y};
    // The start point is kept in screen coordinates, because client coordinates shift along with
    // the form being dragged.
    ClientToScreen(FForm->Handle(), &p);
    FOldX = p.x;
    FOldY = p.y;
}

void TspFormSkinner::ObjectsMouseUp(TMouseButton Button, int X, int Y)
{
    if (!FSupportNCArea)
        EndFormDrag();
    TspActiveSkinObject* o = At(ObjectList, MouseCaptureObject);
    // Cleared before the object is told, so that tracking during its MouseUp is no longer held to
    // it. The release goes to the object that was pressed even if the pointer has since left it.
    MouseCaptureObject = -1;
    if (!o)
        return;
    if (FSupportNCArea && !dynamic_cast<TspSkinCaptionObject*>(o))
        ReleaseCapture();
    o->MouseUp(X, Y, Button);
}

void TspFormSkinner::ObjectsMouseMove(int X, int Y)
{
    if (!FSupportNCArea && FIsDragging)
        return;
    // A captured object gets the moves wherever the pointer is; without one they go to the active
    // object.
    if (TspActiveSkinObject* o = At(ObjectList, MouseCaptureObject != -1 ? MouseCaptureObject : ActiveObject))
        o->MouseMove(X, Y);
}

void TspFormSkinner::ObjectsDblClick()
{
    if (TspActiveSkinObject* o = At(ObjectList, ActiveObject))
        o->DblClick();
}

void TspFormSkinner::StopTimers()
{
    MorphTimer->SetEnabled(false);
    MouseTimer->SetEnabled(false);
    AnimateTimer->SetEnabled(false);
}

// Advances each morphing object by one step per tick. The timer switches itself off on the first
// tick that finds nothing left to do, so whoever starts a morph has to enable it again.
void TspFormSkinner::MorphTimerProc(TObject*)
{
    bool any = false;
    // A step draws the object, whose paint event may free this.
    const TLifeWatch watch(this);
    for (std::size_t i = 0; i < ObjectList.size(); ++i) {
        TspActiveSkinObject* o = ObjectList[i].get();
        if (o->EnableMorphing() && o->CanMorphing()) {
            o->DoMorphing();
            if (watch.Gone())
                return;
            any = true;
        }
    }
    if (!any)
        MorphTimer->SetEnabled(false);
}

// Polls the pointer, because a window gets no ordinary mouse move once the pointer has gone
// elsewhere, and the active object would stay highlighted. The timer stops itself when the pointer
// has left.
void TspFormSkinner::MouseTimerProc(TObject*)
{
    if (!FSkinSupport && !FSupportNCArea)
        return;
    const TLifeWatch watch(this);
    if (!FForm->HandleAllocated()) {
        MouseTimer->SetEnabled(false);
        return;
    }
    POINT c;
    GetCursorPos(&c);
    // A child window under the pointer also counts as having left the form.
    const bool over = WindowFromPoint(c) == FForm->Handle();
    if (FSupportNCArea) {
        if (!over) {
            MouseTimer->SetEnabled(false);
            TrackActiveObject(-1, -1, false);
            return;
        }
        if (FSizeMove || FBorderLayerChangeSize) {
            MouseTimer->SetEnabled(false);
            return;
        }
        TPoint p(c.x, c.y);
        ScreenToWindowPoint(p);
        // Only points outside the client area are tracked here. Without a skin that area is
        // reckoned from a 3 pixel border and the caption: a 200 by 100 window with a caption
        // height of 19 gives (3, 22, 197, 97), so (50, 10) is tracked while (50, 50) clears the
        // active object.
        const TRect client = FSkinSupport ? NewClRect
                                          : TRect(3, DefCaptionHeight() + 3, FormWidth() - 3, FormHeight() - 3);
        if (!Inside(client, p))
            TrackActiveObject(p.x, p.y, true);
        else if (ActiveObject != -1)
            TrackActiveObject(-1, -1, true);
        return;
    }
    POINT p = c;
    ScreenToClient(FForm->Handle(), &p);
    // During a drag the active object is left as it was; the cursor below is still kept up to
    // date.
    if (!FIsDragging) {
        if (over) {
            TrackActiveObject(p.x, p.y, true);
        } else {
            TrackActiveObject(-1, -1, false);
            if (watch.Gone())
                return;
            MouseIn = false;
            MouseTimer->SetEnabled(false);
        }
    }
    if (watch.Gone())
        return;
    if (UseSkinCursors)
        UpdateSkinCursor();
}

// The active object's cursor comes first, then the skin's, then the default 0. An index of -1
// means no cursor; others count from StartCursorIndex, so index 2 with a start of 5 selects cursor
// 7.
void TspFormSkinner::UpdateSkinCursor()
{
    if (!FSD)
        return;
    const TspActiveSkinObject* o = (ActiveObject >= 0 && ActiveObject < static_cast<int>(ObjectList.size()))
                                       ? ObjectList[static_cast<std::size_t>(ActiveObject)].get()
                                       : nullptr;
    TCursor cursor = 0;
    if (o && o->CursorIndex != -1)
        cursor = static_cast<TCursor>(o->CursorIndex + FSD->StartCursorIndex);
    else if (FSD->CursorIndex != -1)
        cursor = static_cast<TCursor>(FSD->CursorIndex + FSD->StartCursorIndex);
    // Set only on a change, since this runs on every tick of the mouse timer.
    if (FForm->Cursor() != cursor)
        FForm->SetCursor(cursor);
}

// Drives two kinds of animation, the animate objects and the moving picture of captions, and turns
// its timer off once a tick finds neither running.
void TspFormSkinner::AnimateTimerProc(TObject*)
{
    bool running = false;
    // A frame drawn raises the object's paint event, whose handler may free this.
    const TLifeWatch watch(this);
    for (std::size_t i = 0; i < ObjectList.size(); ++i) {
        if (auto* a = dynamic_cast<TspSkinAnimateObject*>(ObjectList[i].get())) {
            // A button held down pauses its animation, unless it has no picture for the down state
            // and so has nothing else to show.
            if (a->Active && (!a->FDown || spforms::Empty(a->DownSkinRect))) {
                a->ChangeFrame();
                if (watch.Gone())
                    return;
                running = true;
            }
            // A command of the animation may have rebuilt or emptied the list.
            if (i >= ObjectList.size())
                break;
            continue;
        }
        auto* c = dynamic_cast<TspSkinCaptionObject*>(ObjectList[i].get());
        if (!c || !FSD || FSD->Empty || !FSD->EnableSkinEffects || spforms::Empty(c->AnimateSkinRect))
            continue;
        // Each tick adds 25 until AnimateInterval is reached, and the tick after that draws. With
        // an interval of 100 the count goes from 25 to 50, 75 and 100, and the fourth tick changes
        // the frame and sets it back to 25.
        if (c->FIncTime < c->AnimateInterval) {
            c->FIncTime += 25;
            running = true;
        } else if (c->Active && c->CurrentFrame <= c->FrameCount) {
            ++c->CurrentFrame;
            DrawSkinObject(c);
            if (watch.Gone())
                return;
            c->FIncTime = 25;
            // An inactive caption runs its frames backwards to 0 instead of jumping there; at 0 it
            // no longer keeps the timer alive.
            running = true;
        } else if (!c->Active && c->CurrentFrame > 0) {
            --c->CurrentFrame;
            DrawSkinObject(c);
            if (watch.Gone())
                return;
            c->FIncTime = 25;
            running = true;
        }
    }
    if (!running)
        AnimateTimer->SetEnabled(false);
}

// ---- by name ----

namespace {

// Null for an unknown name and for an object of another type, which is why the by-name operations
// below quietly do nothing in both cases. Only a negative index is caught, so pass one fresh from
// GetIndex.
template <class T>
T* Named(const std::vector<std::unique_ptr<TspActiveSkinObject>>& List, int Index)
{
    return Index < 0 ? nullptr : dynamic_cast<T*>(List[static_cast<std::size_t>(Index)].get());
}

}  // namespace

void TspFormSkinner::ButtonSetDown(const std::string& AIDName, bool Value)
{
    if (auto* b = Named<TspSkinButtonObject>(ObjectList, GetIndex(AIDName)))
        b->SetDown(Value);
}

bool TspFormSkinner::ButtonGetDown(const std::string& AIDName) const
{
    auto* b = Named<TspSkinButtonObject>(ObjectList, GetIndex(AIDName));
    return b && b->Down();
}

// Sets the flag without redrawing. For a caption button governed by the border icons, the next
// UpdateCaptionButtons overwrites it.
void TspFormSkinner::SetEnabled(const std::string& AIDName, bool Value)
{
    if (auto* o = Named<TspActiveSkinObject>(ObjectList, GetIndex(AIDName)))
        o->Enabled = Value;
}

bool TspFormSkinner::GetEnabled(const std::string& AIDName) const
{
    auto* o = Named<TspActiveSkinObject>(ObjectList, GetIndex(AIDName));
    // An unknown name reads as disabled.
    return o && o->Enabled;
}

void TspFormSkinner::CaptionSetText(const std::string& AIDName, const std::string& Value)
{
    auto* c = Named<TspSkinCaptionObject>(ObjectList, GetIndex(AIDName));
    if (!c)
        return;
    // The text is stored even during a skin change, when drawing is held back. On a default
    // caption it lasts only until the next UpdateCaptionButtons that copies the form's title.
    c->Caption = Value;
    if (!FInChangeSkinData)
        DrawSkinObject(c);
}

std::string TspFormSkinner::CaptionGetText(const std::string& AIDName) const
{
    auto* c = Named<TspSkinCaptionObject>(ObjectList, GetIndex(AIDName));
    return c ? c->Caption : std::string();
}

// Drawn through the window DC at the object's window-coordinate place, like
// any other object.
void TspFormSkinner::UserObjectDraw(const std::string& AIDName)
{
    if (auto* u = Named<TspUserObject>(ObjectList, GetIndex(AIDName)))
        DrawSkinObject(u);
}

void TspFormSkinner::AnimateStart(const std::string& AIDName)
{
    if (auto* a = Named<TspSkinAnimateObject>(ObjectList, GetIndex(AIDName)))
        a->Start();
}

void TspFormSkinner::AnimateStop(const std::string& AIDName)
{
    if (auto* a = Named<TspSkinAnimateObject>(ObjectList, GetIndex(AIDName)))
        a->Stop();
}

int TspFormSkinner::TrackBarGetValue(const std::string& AIDName) const
{
    auto* t = Named<TspSkinTrackBarObject>(ObjectList, GetIndex(AIDName));
    // 0 also stands for a missing track bar, so a caller that must tell the two apart should check
    // GetIndex first.
    return t ? t->Value() : 0;
}

// While a skin change is in progress the value setters store without drawing.
void TspFormSkinner::TrackBarSetValue(const std::string& AIDName, int AValue)
{
    if (auto* t = Named<TspSkinTrackBarObject>(ObjectList, GetIndex(AIDName)))
        FInChangeSkinData ? t->SimplySetValue(AValue) : t->SetValue(AValue);
}

int TspFormSkinner::FrameRegulatorGetValue(const std::string& AIDName) const
{
    auto* r = Named<TspSkinFrameRegulatorObject>(ObjectList, GetIndex(AIDName));
    return r ? r->Value() : 0;
}

void TspFormSkinner::FrameRegulatorSetValue(const std::string& AIDName, int AValue)
{
    if (auto* r = Named<TspSkinFrameRegulatorObject>(ObjectList, GetIndex(AIDName)))
        FInChangeSkinData ? r->SimplySetValue(AValue) : r->SetValue(AValue);
}

void TspFormSkinner::GaugeSetValue(const std::string& AIDName, int AValue)
{
    if (auto* g = Named<TspSkinGaugeObject>(ObjectList, GetIndex(AIDName)))
        FInChangeSkinData ? g->SimplySetValue(AValue) : g->SetValue(AValue);
}

void TspFormSkinner::FrameGaugeSetValue(const std::string& AIDName, int AValue)
{
    if (auto* g = Named<TspSkinFrameGaugeObject>(ObjectList, GetIndex(AIDName)))
        FInChangeSkinData ? g->SimplySetValue(AValue) : g->SetValue(AValue);
}

void TspFormSkinner::LabelSetText(const std::string& AIDName, const std::string& ATextValue)
{
    // Labels take the decision whether to draw as an argument, where the value objects have a
    // second, silent setter.
    if (auto* l = Named<TspSkinLabelObject>(ObjectList, GetIndex(AIDName)))
        l->SetTextValue(ATextValue, !FInChangeSkinData);
}

void TspFormSkinner::BitLabelSetText(const std::string& AIDName, const std::string& AValue)
{
    if (auto* l = Named<TspSkinBitLabelObject>(ObjectList, GetIndex(AIDName)))
        l->SetTextValue(AValue, !FInChangeSkinData);
}

TSwitchState TspFormSkinner::SwitchGetState(const std::string& AIDName) const
{
    auto* s = Named<TspSkinSwitchObject>(ObjectList, GetIndex(AIDName));
    // A missing switch reads as off.
    return s ? s->State() : swsOff;
}

void TspFormSkinner::SwitchSetState(const std::string& AIDName, TSwitchState AState)
{
    if (auto* s = Named<TspSkinSwitchObject>(ObjectList, GetIndex(AIDName)))
        FInChangeSkinData ? s->SimpleSetState(AState) : s->SetState(AState);
}

// The rectangle is as the object stores it; ObjectScreenRect turns it into screen coordinates. An
// unknown name gives an empty one.
TRect TspFormSkinner::GetObjectRect(const std::string& AIDName) const
{
    auto* o = Named<TspActiveSkinObject>(ObjectList, GetIndex(AIDName));
    return o ? o->ObjectRect : TRect();
}

void TspFormSkinner::DoMouseEnterEvent(const std::string& IDName)
{
    RaiseEvent(this, OnMouseEnterEvent, IDName);
}

void TspFormSkinner::DoMouseLeaveEvent(const std::string& IDName)
{
    RaiseEvent(this, OnMouseLeaveEvent, IDName);
}

void TspFormSkinner::ShowObjectHintFor(TspActiveSkinObject* AObject)
{
    if (AObject && ShowObjectHint && FSkinHint && GetFormActive() && AObject->Enabled && AObject->Visible &&
        !AObject->Hint.empty())
        FSkinHint->ActivateHint2(AObject->Hint);
}

// Unlike showing, hiding does not ask whether the form is active: a hint shown earlier must still
// go after the form has lost activation.
void TspFormSkinner::HideObjectHintFor(TspActiveSkinObject* AObject)
{
    if (AObject && ShowObjectHint && FSkinHint && AObject->Enabled && AObject->Visible && !AObject->Hint.empty())
        FSkinHint->HideHint();
}

// ---- glow layers ----

void TspFormSkinner::HideGlowLayers()
{
    for (TspLayerManager* m : {FLayerManager.get(), FMenuLayerManager.get()})
        if (m && m->IsVisible)
            m->Hide();
}

// Turns an object's rectangle into screen coordinates, chiefly to place menus beside it. Which
// origin to add depends on where the objects are drawn: an MDI child's window, the top strip of a
// full border, or the form's own corner.
TRect TspFormSkinner::ObjectScreenRect(const TRect& R)
{
    TRect r = R;
    if (FForm->FormStyle() == fsMDIChild && FForm->HandleAllocated()) {
        // A child's Left and Top are in its parent's client area: go through
        // its own client origin to the window's top-left corner.
        POINT p{-NewClRect.left, -NewClRect.top};
        if (!FSkinSupport) {
            const bool tool = FForm->BorderStyle() == bsToolWindow || FForm->BorderStyle() == bsSizeToolWin;
            // Without a skin the offset is a 3 pixel border plus the caption height, 15 for tool
            // windows and 19 for others, which makes 18 or 22 pixels vertically.
            p = POINT{-3, -(tool ? 15 : 19) - 3};
        }
        ClientToScreen(FForm->Handle(), &p);
        OffsetRect(&r, p.x, p.y);
    } else if (FullBorderShown() && FBorderLayer->TopBorder) {
        // On a full border the objects live in its top strip.
        OffsetRect(&r, FBorderLayer->TopBorder->Left(), FBorderLayer->TopBorder->Top());
    } else {
        // Left and Top of a form that is no MDI child are already screen coordinates, so they can
        // be added directly.
        OffsetRect(&r, FForm->Left(), FForm->Top());
    }
    return r;
}
