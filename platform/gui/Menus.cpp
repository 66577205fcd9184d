/*
 * Each menu holds one root item without an owner, and the entries of its top level are that root's
 * children. Changes climb this tree: setters such as SetCaption call MenuChanged, which finds the
 * menu through the root and fires its OnChange. Commands come down it: a command number or a key
 * message is looked up among the items and ends in Click, which runs the item's handler or its
 * linked action. Items draw their command numbers from one process-wide set, on construction, and
 * return them on destruction. The free functions turn shortcuts into text and back and read '&'
 * hotkeys from captions.
 */
#include "platform/gui/Menus.h"

#include "platform/classes/ComponentLinks.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ImgList.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Command numbers in use; a freed number is given out again.
std::set<WORD>& UsedCommands()
{
    // Allocated once and not deleted, so an item destroyed during static destruction at program
    // exit can still hand back its number.
    static auto* s = new std::set<WORD>;
    return *s;
}

// Searches onward from the number given out last, so a number just freed is not reused until the
// counter reaches it again. The counter goes from 0xFFFF back to 1, which keeps 0 from ever being
// a command.
WORD NewCommand()
{
    static WORD next = 0;
    auto& used = UsedCommands();
    for (int i = 0; i < 0xFFFF; ++i) {
        next = static_cast<WORD>(next == 0xFFFF ? 1 : next + 1);
        if (!used.count(next)) {
            used.insert(next);
            return next;
        }
    }
    // Reached after 0xFFFF tries, one for each possible number, with all of them taken.
    throw EOutOfResources("No more menu command numbers");
}

struct TKeyName {
    WORD Key;
    const char* Name;
};

constexpr TKeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},    {VK_TAB, "Tab"},     {VK_ESCAPE, "Esc"},   {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"},   {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},        {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
    {VK_MULTIPLY, "Num *"}, {VK_ADD, "Num +"}, {VK_SUBTRACT, "Num -"}, {VK_DECIMAL, "Num ."}, {VK_DIVIDE, "Num /"},
};

// Gives an empty string for a key without a name. ShortCutToText and TextToShortCut both go
// through here, so a name added to the table can be written and read back at once.
std::string KeyName(WORD key)
{
    // Virtual key codes of letters and digits equal their ASCII codes, so the code is its own
    // name.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key <= VK_F1 + 23)
        return "F" + std::to_string(key - VK_F1 + 1);
    // The "Num " prefix keeps the keypad's 5 ("Num 5") apart from the 5 of the main keys ("5").
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return "Num " + std::to_string(key - VK_NUMPAD0);
    for (const TKeyName& k : kKeyNames)
        if (k.Key == key)
            return k.Name;
    return {};
}

// pos must not exceed s.size(): the subtraction is unsigned and would wrap to a huge length.
// Callers pass 0 or a position moved only past matched prefixes.
bool StartsWithNoCase(const std::string& s, size_t pos, const char* prefix)
{
    size_t n = std::char_traits<char>::length(prefix);
    if (s.size() - pos < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[pos + i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && StartsWithNoCase(a, 0, b.c_str());
}

}  // namespace

TShortCut ShortCut(WORD Key, TShiftState Shift)
{
    // The key has only the low byte of a shortcut, the part ShortCutToKey reads back. A larger
    // code gives 0, which stands for no shortcut.
    if (Key & 0xFF00)
        return 0;
    TShortCut r = Key;
    if (Shift.Contains(ssShift)) r |= scShift;
    if (Shift.Contains(ssCtrl)) r |= scCtrl;
    if (Shift.Contains(ssAlt)) r |= scAlt;
    return r;
}

void ShortCutToKey(TShortCut SC, WORD& Key, TShiftState& Shift)
{
    Key = SC & 0xFF;
    Shift = TShiftState();
    if (SC & scShift) Shift.Include(ssShift);
    if (SC & scCtrl) Shift.Include(ssCtrl);
    if (SC & scAlt) Shift.Include(ssAlt);
}

// Modifiers come out in the fixed order Shift, Ctrl, Alt. A key without a name gives an empty
// text, even when modifiers are set.
std::string ShortCutToText(TShortCut SC)
{
    std::string name = KeyName(SC & 0xFF);
    if (name.empty())
        return {};
    std::string r;
    if (SC & scShift) r += "Shift+";
    if (SC & scCtrl) r += "Ctrl+";
    if (SC & scAlt) r += "Alt+";
    return r + name;
}

// Accepts the modifiers in any order and letter case, then needs the whole remainder to be one key
// name. "ctrl+Shift+F5" moves pos to 5 and then 11, leaving "F5". An unknown name, or modifiers
// with no key after them, gives 0.
TShortCut TextToShortCut(const std::string& Text)
{
    TShortCut mods = 0;
    size_t pos = 0;
    for (;;) {
        if (StartsWithNoCase(Text, pos, "Shift+")) { mods |= scShift; pos += 6; }
        else if (StartsWithNoCase(Text, pos, "Ctrl+")) { mods |= scCtrl; pos += 5; }
        else if (StartsWithNoCase(Text, pos, "Alt+")) { mods |= scAlt; pos += 4; }
        else break;
    }
    std::string rest = Text.substr(pos);
    if (rest.empty())
        return 0;
    // Names are found by trying each key code through KeyName, so there is no second table to keep
    // in step. The scan starts at 8, the code of VK_BACK.
    for (WORD key = 8; key < 255; ++key) {
        std::string n = KeyName(key);
        if (!n.empty() && EqualNoCase(n, rest))
            return static_cast<TShortCut>(key | mods);
    }
    return 0;
}

TShortCut ShortCutFromMessage(const TMessage& Message)
{
    return ShortCut(static_cast<WORD>(Message.WParam), KeyDataToShiftState(Message.LParam));
}

// Gives the caption as it is read: "&&" becomes one '&' and a single '&' is dropped, also at the
// end. "Save && E&xit" becomes "Save & Exit".
std::string StripHotkey(const std::string& Text)
{
    std::string r;
    r.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '&') {
            if (i + 1 < Text.size() && Text[i + 1] == '&') {
                r += '&';
                ++i;
            }
            continue;
        }
        r += Text[i];
    }
    return r;
}

// Returns the upper-case character after the first single '&', or 0 when there is none. In
// "A&&B&c" the pair is skipped and the result is 'C'.
char GetHotkey(const std::string& Text)
{
    // Stopping one short of the end keeps Text[i + 1] valid, so a trailing '&' marks no hotkey.
    for (size_t i = 0; i + 1 < Text.size(); ++i) {
        if (Text[i] != '&')
            continue;
        if (Text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(Text[i + 1])));
    }
    return 0;
}

bool IsAccel(WORD VK, const std::string& Str)
{
    char c = GetHotkey(Str);
    // The test against 0 keeps a caption without a hotkey from matching key code 0; the test below
    // 0x100 keeps the argument within the range toupper accepts.
    return c != 0 && VK < 0x100 && std::toupper(static_cast<int>(VK)) == static_cast<unsigned char>(c);
}

// ---- TMenuItem ----------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(NewCommand()) {}

TMenuItem::~TMenuItem()
{
    Destroying();
    // Each child is unlinked before it is freed; otherwise its own destructor would call Remove on
    // this half-destroyed item.
    while (!FItems.empty()) {
        TMenuItem* item = FItems.back();
        FItems.pop_back();
        item->FParent = nullptr;
        item->Free();
    }
    if (FParent)
        FParent->Remove(this);
    delete FActionLink;
    delete FBitmap;
    UsedCommands().erase(FCommand);
}

// Rebuild is false where only the checked or enabled state changed, and true for changes such as
// caption, order or visibility. An item outside any menu still fires its own OnChange.
void TMenuItem::MenuChanged(bool Rebuild)
{
    if (OnChange)
        OnChange(this);
    if (TMenu* m = GetParentMenu())
        m->MenuChanged(m, this, Rebuild);
}

void TMenuItem::SetCaption(const std::string& v)
{
    if (v == FCaption)
        return;
    FCaption = v;
    MenuChanged(true);
}

void TMenuItem::SetShortCut(TShortCut v)
{
    if (v == FShortCut)
        return;
    FShortCut = v;
    MenuChanged(true);
}

void TMenuItem::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    FChecked = v;
    // Checking a radio item clears the others of its group on the same level. Their fields are
    // written directly, so one notification covers the whole switch. Unchecking touches no sibling
    // and can leave the group with none checked.
    if (v && FRadioItem && FParent)
        for (TMenuItem* sib : FParent->FItems)
            if (sib != this && sib->FRadioItem && sib->FGroupIndex == FGroupIndex)
                sib->FChecked = false;
    MenuChanged(false);
}

void TMenuItem::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    MenuChanged(false);
}

void TMenuItem::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    MenuChanged(true);
}

void TMenuItem::SetDefault(bool v)
{
    if (v == FDefault)
        return;
    // One default item per menu level.
    if (v && FParent)
        for (TMenuItem* sib : FParent->FItems)
            sib->FDefault = false;
    // Must follow the loop, which clears this item too.
    FDefault = v;
    MenuChanged(true);
}

void TMenuItem::SetRadioItem(bool v)
{
    if (v == FRadioItem)
        return;
    FRadioItem = v;
    // An item that is already checked would make SetChecked return early. Clearing the field first
    // forces the full path, which unchecks the other radio items of the group.
    if (v && FChecked) {
        FChecked = false;
        SetChecked(true);
    }
    MenuChanged(true);
}

void TMenuItem::SetGroupIndex(BYTE v)
{
    if (v == FGroupIndex)
        return;
    FGroupIndex = v;
    // The item enters its new group checked, so it is checked again to clear whichever item held
    // that group's mark.
    if (FChecked && FRadioItem) {
        FChecked = false;
        SetChecked(true);
    }
    MenuChanged(true);
}

void TMenuItem::SetImageIndex(int v)
{
    if (v == FImageIndex)
        return;
    FImageIndex = v;
    MenuChanged(true);
}

void TMenuItem::SetBreak(TMenuBreak v)
{
    if (v == FBreak)
        return;
    FBreak = v;
    MenuChanged(true);
}

// Created on first use and owned by the item, whose destructor deletes it.
TBitmap* TMenuItem::Bitmap()
{
    if (!FBitmap)
        FBitmap = new TBitmap();
    return FBitmap;
}

TMenuItem* TMenuItem::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError("Menu index out of range (" + std::to_string(Index) + ")");
    return FItems[static_cast<size_t>(Index)];
}

int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(int v)
{
    if (!FParent)
        return;
    TMenuItem* p = FParent;
    int count = p->Count();
    // The item is itself in the list, so count is at least 1 and the bounds are in order. v is the
    // final position, because the item is taken out before it is put back: in A, B, C, moving A to
    // 2 leaves B, C and then gives B, C, A.
    v = std::clamp(v, 0, count - 1);
    p->FItems.erase(p->FItems.begin() + p->IndexOf(this));
    p->FItems.insert(p->FItems.begin() + v, this);
    MenuChanged(true);
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// All checks come before the list is touched, so a refused item leaves both sides as they were. An
// item has one parent at a time and must be removed from it before it goes elsewhere.
void TMenuItem::Insert(int Index, TMenuItem* Item)
{
    if (!Item)
        throw EInvalidOperation("A nil menu item cannot be inserted");
    if (Item->FParent)
        throw EInvalidOperation("Menu item '" + Item->Caption() + "' is already inserted");
    // Inserting an ancestor, or the item itself, would close a loop in the parent chain, and
    // GetParentMenu would never reach a root.
    for (TMenuItem* p = this; p; p = p->FParent)
        if (p == Item)
            throw EInvalidOperation("A menu item cannot contain itself");
    if (Index < 0 || Index > Count())
        throw EListError("Menu index out of range (" + std::to_string(Index) + ")");
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    // Needs FParent to be set already, since SetChecked finds the siblings to uncheck through it.
    if (Item->FChecked && Item->FRadioItem) {
        Item->FChecked = false;
        Item->SetChecked(true);
    }
    MenuChanged(true);
}

// Only detaches the item and does not free it, unlike Clear. Items checks the range before
// anything is erased.
void TMenuItem::Delete(int Index)
{
    TMenuItem* item = Items(Index);
    FItems.erase(FItems.begin() + Index);
    item->FParent = nullptr;
    MenuChanged(true);
}

void TMenuItem::Remove(TMenuItem* Item)
{
    int i = IndexOf(Item);
    if (i < 0)
        throw EListError("Menu item not found");
    Delete(i);
}

void TMenuItem::Clear()
{
    while (!FItems.empty()) {
        TMenuItem* item = FItems.back();
        FItems.pop_back();
        // With no parent set, the destructor of the freed item does not call back into Remove. The
        // change is reported once, after the last item.
        item->FParent = nullptr;
        item->Free();
    }
    MenuChanged(true);
}

int TMenuItem::IndexOf(const TMenuItem* Item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Compares captions without hotkey marks or letter case, so "open" finds "&Open". Looks at direct
// children only and returns the first match.
TMenuItem* TMenuItem::Find(const std::string& ACaption) const
{
    std::string want = StripHotkey(ACaption);
    for (TMenuItem* i : FItems)
        if (EqualNoCase(StripHotkey(i->FCaption), want))
            return i;
    return nullptr;
}

// Only the topmost item is asked for its menu, so the result is null for a tree not attached to
// one.
TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* i = this;
    while (i->FParent)
        i = i->FParent;
    return i->FMenu;
}

// Hides separator lines at the start, at the end and next to another visible line, on this level
// only. With line, New, line, line and a hidden Exit, the first line has no content before it, the
// third entry shows for now, the fourth follows a visible line, and the closing step hides the
// third, leaving New alone.
bool TMenuItem::RethinkLines()
{
    bool changed = false;
    TMenuItem* lastVisible = nullptr;
    bool seenContent = false;
    for (TMenuItem* i : FItems) {
        if (!i->IsLine()) {
            if (i->FVisible) {
                seenContent = true;
                lastVisible = i;
            }
            continue;
        }
        // A line shows only between two visible items.
        bool show = seenContent && lastVisible && !lastVisible->IsLine();
        if (i->FVisible != show) {
            i->FVisible = show;
            changed = true;
        }
        if (show)
            lastVisible = i;
    }
    // A line at the end has nothing after it.
    if (lastVisible && lastVisible->IsLine()) {
        lastVisible->FVisible = false;
        changed = true;
    }
    if (changed)
        MenuChanged(true);
    return changed;
}

// Depth first, in menu order. A disabled or hidden item does not match itself, but its children
// are still searched. 0 is refused at once because items without a shortcut hold that value.
TMenuItem* TMenuItem::FindShortCut(TShortCut Short)
{
    if (Short == 0)
        return nullptr;
    for (TMenuItem* i : FItems) {
        if (i->FShortCut == Short && i->FEnabled && i->FVisible)
            return i;
        if (TMenuItem* sub = i->FindShortCut(Short))
            return sub;
    }
    return nullptr;
}

TBasicAction* TMenuItem::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TMenuItem::SetAction(TBasicAction* v)
{
    // While the item is being loaded, the action fills in only the properties that still have
    // their defaults.
    if (LinkClientAction(this, FActionLink, v))
        ActionChange(v, ComponentState().Contains(csLoading));
}

// Copies the action's properties into the item. With CheckDefaults, a value already set on the
// item wins: a caption "Open" stays, an empty one is taken from the action. A null Sender, as when
// the action is removed, copies nothing, so the item keeps its last values.
void TMenuItem::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    if (!a)
        return;
    if (!CheckDefaults || FCaption.empty()) SetCaption(a->Caption());
    if (!CheckDefaults || !FChecked) SetChecked(a->Checked());
    if (!CheckDefaults || FEnabled) SetEnabled(a->Enabled());
    if (!CheckDefaults || FHint.empty()) SetHint(a->Hint());
    if (!CheckDefaults || FImageIndex == -1) SetImageIndex(a->ImageIndex());
    if (!CheckDefaults || FShortCut == 0) SetShortCut(a->ShortCut());
    if (!CheckDefaults || FVisible) SetVisible(a->Visible());
    if (!CheckDefaults || !OnClick) OnClick = a->OnExecute;
}

void TMenuItem::InitiateAction()
{
    if (FActionLink)
        FActionLink->Update();
}

void TMenuItem::Click()
{
    if (!FEnabled)
        return;
    // The item does not toggle itself when its action has AutoCheck too, or the mark could flip
    // twice. Toggling comes before the handlers, so they see the new state.
    if (FAutoCheck && !(FActionLink && dynamic_cast<TCustomAction*>(FActionLink->Action()) &&
                        static_cast<TCustomAction*>(FActionLink->Action())->AutoCheck()))
        SetChecked(!FChecked);
    // A handler of the item's own that differs from the action's OnExecute runs in place of the
    // action. If the two are the same, the click goes through the link, so the handler is not
    // called a second time from here.
    if (OnClick && FActionLink && FActionLink->Action() && OnClick != FActionLink->Action()->OnExecute)
        OnClick(this);
    else if (FActionLink && FActionLink->Action())
        FActionLink->Execute(this);
    else if (OnClick)
        OnClick(this);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The action is going away, so the link must let go of it before Click or InitiateAction uses
    // it again.
    if (Operation == opRemove && FActionLink && AComponent == FActionLink->Action())
        SetAction(nullptr);
}

// ---- TMenu --------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner)
{
    // The root has no owner component, so the menu frees it itself in its destructor.
    FItems = new TMenuItem(nullptr);
    FItems->SetMenu(this);
}

TMenu::~TMenu()
{
    Destroying();
    TMenuItem* items = FItems;
    // Cleared first, so that FindItem and IsShortCut find nothing during teardown. Detaching the
    // root from the menu then keeps changes made while the items die from reaching this object.
    FItems = nullptr;
    items->SetMenu(nullptr);
    items->Free();
}

void TMenu::SetImages(TCustomImageList* v)
{
    if (FImages == v)
        return;
    SetComponentReference(this, FImages, v);
    MenuChanged(this, nullptr, true);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
}

namespace {
TMenuItem* FindByCommand(TMenuItem* item, WORD cmd)
{
    if (item->Command() == cmd)
        return item;
    for (int i = 0; i < item->Count(); ++i)
        if (TMenuItem* r = FindByCommand(item->Items(i), cmd))
            return r;
    return nullptr;
}
}  // namespace

TMenuItem* TMenu::FindItem(WORD Value) const
{
    if (!FItems)
        return nullptr;
    // Starts at the root's children, so the command number of the root itself never matches.
    for (int i = 0; i < FItems->Count(); ++i)
        if (TMenuItem* r = FindByCommand(FItems->Items(i), Value))
            return r;
    return nullptr;
}

// True means that the number belongs to this menu, even if the item is disabled and Click does
// nothing.
bool TMenu::DispatchCommand(WORD ACommand)
{
    TMenuItem* item = FindItem(ACommand);
    if (!item)
        return false;
    item->Click();
    return true;
}

bool TMenu::IsShortCut(TMessage& Message)
{
    if (!FItems)
        return false;
    TShortCut sc = ShortCutFromMessage(Message);
    TMenuItem* item = FItems->FindShortCut(sc);
    if (!item)
        return false;
    // The parents get the chance to update what they show first.
    for (TMenuItem* p = item; p; p = p->Parent())
        p->InitiateAction();
    // FindShortCut saw the item enabled, but the action updates just above may have disabled it.
    // The key then counts as not handled.
    if (!item->Enabled())
        return false;
    item->Click();
    return true;
}

void TMenu::MenuChanged(TObject*, TMenuItem*, bool)
{
    if (OnChange)
        OnChange(this);
}

// ---- TPopupMenu -------------------------------------------------------------------

void TPopupMenu::SetPopupComponent(TComponent* v)
{
    if (FPopupComponent == v)
        return;
    SetComponentReference(this, FPopupComponent, v);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent)
        FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender)
{
    if (OnPopup)
        OnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y)
{
    // Stored before OnPopup fires, so a handler can read the position.
    FPopupPoint = TPoint(X, Y);
    DoPopup(this);
    // Runs after the handler, which may have added, hidden or shown items and so changed which
    // lines are needed.
    Items()->RethinkLines();
}

// ---- Stored descriptions -------------------------------------------------------------

TComponent* TMenuItem::GetParentComponent() const
{
    // For a top-level item the parent is the menu's internal root, so the menu is named instead.
    // SetParentComponent does the reverse and adds such an item to the menu's root.
    if (FParent && FParent->FMenu)
        return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value)
{
    // Insert refuses an item that still has a parent, so the old one is left first. A null Value
    // therefore just detaches the item.
    if (FParent)
        FParent->Remove(this);
    if (!Value)
        return;
    if (auto* menu = dynamic_cast<TMenu*>(Value))
        menu->Items()->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(Value))
        item->Add(this);
    else
        throw EInvalidOperation(Value->ClassName() + " cannot hold the menu item " + Name());
}

void TMenuItem::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    for (TMenuItem* item : FItems)
        Proc(item);
}

void TMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    // Hands out the root's children rather than the root, matching GetParentComponent, which names
    // the menu as their parent.
    FItems->GetChildren(Proc, Root);
}

void TMenuItem::DeclarePublished(TPublisher<TMenuItem>& P)
{
    // The last argument, where given, is the property's default. ActionChange tests for the same
    // values (empty caption, image index -1, shortcut 0, enabled, visible), so the two must be
    // changed together.
    P.Property("Action", &TMenuItem::Action, &TMenuItem::SetAction);
    P.Property("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck, false);
    P.Property("Break", &TMenuItem::Break, &TMenuItem::SetBreak, mbNone);
    P.Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption, "");
    P.Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, false);
    P.Property("Default", &TMenuItem::Default, &TMenuItem::SetDefault, false);
    P.Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled, true);
    P.Property("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex, BYTE{0});
    P.Property("Hint", &TMenuItem::Hint, &TMenuItem::SetHint, "");
    P.Property("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex, -1);
    P.Property("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem, false);
    P.Property("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut, TShortCut{0});
    P.Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible, true);
    P.Property("OnClick", &TMenuItem::OnClick);
    P.Property("OnDrawItem", &TMenuItem::OnDrawItem);
}

void TMenu::DeclarePublished(TPublisher<TMenu>& P)
{
    P.Property("AutoLineReduction", &TMenu::AutoLineReduction, &TMenu::SetAutoLineReduction, maAutomatic);
    P.Property("Images", &TMenu::Images, &TMenu::SetImages);
    P.Property("OnChange", &TMenu::OnChange);
}

void TPopupMenu::DeclarePublished(TPublisher<TPopupMenu>& P)
{
    P.Property("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment, paLeft);
    P.Property("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup, true);
    P.Property("OnPopup", &TPopupMenu::OnPopup);
}
