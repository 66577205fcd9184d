/*
 * Wraps the native list view and keeps its own items and columns, so that both can be filled
 * before a window exists and outlive it. Setters store a value and pass it on to the window if
 * there is one. The live window holds selection, focus and check marks; SaveNativeState reads them
 * back at WM_DESTROY and CreateWnd puts them in again. Notifications enter through WndProc and
 * CNNotify and leave as events, with FQuiet muting change events during rebuilds. With owner data,
 * one shared item is filled through OnData for the index asked for.
 */
#include "platform/gui/ListViews.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gui/Canvas.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Utf8Chars.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// Mutes change events for the length of a scope. It counts instead of setting a flag, so nested
// scopes work, and the destructor restores the count when an exception leaves the scope too.
struct TQuiet {
    explicit TQuiet(int& c) : Count(c) { ++Count; }
    ~TQuiet() { --Count; }
    int& Count;
};

int FormatOf(TAlignment a)
{
    switch (a) {
    case taRightJustify: return LVCFMT_RIGHT;
    case taCenter: return LVCFMT_CENTER;
    default: return LVCFMT_LEFT;
    }
}

// Copies text into a caller's buffer, cut on a character boundary.
void CopyText(const std::string& s, char* buf, int size)
{
    if (!buf || size <= 0)
        return;
    // One byte is kept for the terminating zero. With size 5 the limit is 4 bytes, so a text of
    // three ASCII letters and a two-byte character is cut to the three letters.
    const std::size_t n = Utf8CutLength(s, static_cast<std::size_t>(size - 1));
    std::memcpy(buf, s.data(), n);
    buf[n] = 0;
}

// The length is tested first, so a text shorter than the prefix never matches. An empty prefix
// matches every text.
bool StartsText(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && AnsiSameText(std::string_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace

// ---- Columns ------------------------------------------------------------------------

TListColumn::TListColumn(TCollection* ACollection) : TCollectionItem(ACollection) {}

void TListColumn::SetCaption(const std::string& v)
{
    if (v == FCaption)
        return;
    FCaption = v;
    Changed(false);
}

// In report view the window is asked, because the user may have dragged the column or an automatic
// share may have been set. Otherwise the stored width is returned.
int TListColumn::Width() const
{
    auto* cols = static_cast<TListColumns*>(Collection());
    TCustomListView* lv = cols ? cols->Owner() : nullptr;
    if (lv && lv->HandleAllocated() && lv->FViewStyle == vsReport)
        return static_cast<int>(SendMessage(lv->FHandle, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(Index()), 0));
    return FWidth;
}

void TListColumn::SetWidth(int v)
{
    // The width travels in the low half of an LPARAM, which the control reads as a signed 16-bit
    // number, hence the limit of 32767.
    FWidth = std::clamp(v, 0, 32767);
    auto* cols = static_cast<TListColumns*>(Collection());
    TCustomListView* lv = cols ? cols->Owner() : nullptr;
    if (lv && lv->HandleAllocated()) {
        SendMessage(lv->FHandle, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(Index()), MAKELPARAM(FWidth, 0));
        // The automatic columns share what the fixed ones leave, so they must be worked out again.
        // An automatic column given a width here goes back to its share.
        lv->ApplyColumnWidths();
    }
}

void TListColumn::SetAlignment(TAlignment v)
{
    if (v == FAlignment)
        return;
    FAlignment = v;
    Changed(false);
}

void TListColumn::SetAutoSize(bool v)
{
    if (v == FAutoSize)
        return;
    FAutoSize = v;
    Changed(false);
}

void TListColumn::SetImageIndex(int v)
{
    if (v == FImageIndex)
        return;
    FImageIndex = v;
    Changed(false);
}

void TListColumn::Assign(TPersistent* Source)
{
    if (auto* c = dynamic_cast<TListColumn*>(Source)) {
        FCaption = c->FCaption;
        // Width() and not FWidth, so that a width the source's window shows now is the one copied.
        // The fields are set directly and reported once at the end, which avoids a rebuild for
        // each of them.
        FWidth = c->Width();
        FAlignment = c->FAlignment;
        FAutoSize = c->FAutoSize;
        FImageIndex = c->FImageIndex;
        FTag = c->FTag;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

TListColumns::TListColumns(TCustomListView* AOwner) : TCollection(&MakeCollectionItem<TListColumn>), FOwner(AOwner) {}

TPersistent* TListColumns::GetOwner() const { return FOwner; }

// Whichever column changed, all of them are taken out of the window and inserted again.
void TListColumns::Update(TCollectionItem*) { FOwner->RebuildColumns(); }

// ---- Items --------------------------------------------------------------------------

TListItem::TListItem(TListItems* AOwner) : FOwner(AOwner)
{
    // Edits of the sub-item list reach the window and the events through this handler.
    FSubItems.OnChange = TNotifyEvent::Bind(this, &TListItem::SubItemsChange);
}

// Deleting an item also removes its row and its place in the list. An item without an owner, as
// TListItems::Clear leaves it, and the shared owner-data item skip all of that, since neither has
// a row of its own.
TListItem::~TListItem()
{
    // Taking the strings apart must not call back into an item that is being destroyed.
    FSubItems.OnChange = nullptr;
    if (!FOwner || FIsTemp)
        return;
    FDeleting = true;
    TCustomListView* lv = FOwner->Owner();
    int index = Index();
    if (!lv->FDestroying)
        lv->Delete(this);
    // The OnDeletion handler may have changed the list, so the index is looked up again. It is -1
    // for an item that was created but never added.
    index = Index();
    if (index >= 0 && lv->HandleAllocated()) {
        TQuiet quiet(lv->FQuiet);
        SendMessage(lv->FHandle, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    }
    // Comes after the row is deleted, because Index() finds the item through the list that Unlink
    // takes it from.
    FOwner->Unlink(this);
}

TCustomListView* TListItem::ListView() const { return FOwner ? FOwner->Owner() : nullptr; }

// A stored item has no number of its own; it is searched for in the list, so each call costs time
// in proportion to the list's length. The shared owner-data item carries its index instead, and -1
// means that its contents are stale.
int TListItem::Index() const
{
    if (!FOwner)
        return -1;
    if (FIsTemp)
        return FIndex;
    return FOwner->IndexOf(this);
}

void TListItem::SetCaption(const std::string& v)
{
    if (v == FCaption)
        return;
    FCaption = v;
    TCustomListView* lv = ListView();
    // On the shared owner-data item the value is only stored. OnData fills that item while the
    // window is asking for it, and must cause no messages or events.
    if (!lv || FIsTemp)
        return;
    lv->SetNativeText(Index(), 0);
    lv->Change(this, ctText);
    // Sorting may move this item, so an index taken earlier no longer holds afterwards. Between
    // BeginUpdate and EndUpdate it is put off, and the last EndUpdate sorts once.
    if (lv->AutoSorts() && !FOwner->Updating())
        lv->AlphaSort();
}

void TListItem::SubItemsChange(TObject*)
{
    TCustomListView* lv = ListView();
    if (!lv || FIsTemp)
        return;
    int index = Index();
    if (index < 0)
        return;
    // Goes on past the last sub-item to the last column, so that cells whose text was removed are
    // blanked. With 4 columns and 1 sub-item, k runs from 1 to 3 and cells 2 and 3 get an empty
    // text.
    int n = std::max(FSubItems.Count(), lv->FColumns.Count() - 1);
    for (int k = 1; k <= n; ++k)
        lv->SetNativeText(index, k);
    lv->Change(this, ctText);
}

// Returns -1, no picture, for a sub-item whose picture was never set.
int TListItem::SubItemImages(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(FSubItemImages.size()) ? FSubItemImages[static_cast<std::size_t>(Index)]
                                                                         : -1;
}

void TListItem::SetSubItemImages(int Index, int v)
{
    // Pictures may be set before the sub-items exist: indexes 0 to 999 are accepted in any case,
    // higher ones only if there are that many sub-items. The gap up to Index is filled with -1.
    if (Index < 0 || Index >= std::max(FSubItems.Count(), 1000))
        throw ERangeError(Format("Sub-item index out of range (%d)", {Index}));
    if (static_cast<int>(FSubItemImages.size()) <= Index)
        FSubItemImages.resize(static_cast<std::size_t>(Index) + 1, -1);
    FSubItemImages[static_cast<std::size_t>(Index)] = v;
    Update();
}

void TListItem::SetImageIndex(int v)
{
    if (v == FImageIndex)
        return;
    FImageIndex = v;
    TCustomListView* lv = ListView();
    if (!lv || FIsTemp)
        return;
    int index = Index();
    if (index >= 0 && lv->HandleAllocated()) {
        LVITEM it;
        it.mask = LVIF_IMAGE;
        it.iItem = index;
        it.iImage = v;
        SendMessage(lv->FHandle, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
    }
    lv->Change(this, ctImage);
}

// While there is a window it alone knows the current state, as the user changes it there. FState
// counts only before the window is made and after it is gone.
UINT TListItem::NativeState() const
{
    TCustomListView* lv = ListView();
    int index = Index();
    if (lv && index >= 0 && lv->HandleAllocated())
        return static_cast<UINT>(
            SendMessage(lv->FHandle, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED | LVIS_FOCUSED));
    return FState;
}

bool TListItem::Selected() const { return (NativeState() & LVIS_SELECTED) != 0; }
bool TListItem::Focused() const { return (NativeState() & LVIS_FOCUSED) != 0; }

namespace {

void SetItemState(TListItem* item, UINT bit, bool on)
{
    TCustomListView* lv = item->ListView();
    int index = item->Index();
    if (!lv || index < 0)
        return;
    if (lv->HandleAllocated()) {
        LVITEM it;
        it.state = on ? bit : 0;
        // The mask limits the change to this one bit, so setting the focus leaves the selection
        // alone and the other way round.
        it.stateMask = bit;
        SendMessage(lv->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
    }
}

}  // namespace

void TListItem::SetSelected(bool v)
{
    TCustomListView* lv = ListView();
    if (lv && lv->HandleAllocated()) {
        SetItemState(this, LVIS_SELECTED, v);
        return;
    }
    // Without a window the single-selection rule has to be kept here: selecting an item first
    // deselects all the others.
    if (v && lv && !lv->FMultiSelect)
        for (TListItem* other : FOwner->FItems)
            other->FState &= ~LVIS_SELECTED;
    FState = v ? (FState | LVIS_SELECTED) : (FState & ~LVIS_SELECTED);
}

void TListItem::SetFocused(bool v)
{
    TCustomListView* lv = ListView();
    if (lv && lv->HandleAllocated()) {
        SetItemState(this, LVIS_FOCUSED, v);
        return;
    }
    // Only one item can have the focus, with multiple selection too, so the others lose it first.
    if (v && lv)
        for (TListItem* other : FOwner->FItems)
            other->FState &= ~LVIS_FOCUSED;
    FState = v ? (FState | LVIS_FOCUSED) : (FState & ~LVIS_FOCUSED);
}

// The control shows a check box as a state image: number 1 is the empty box and number 2 the
// marked one. Without check boxes or a window the stored mark is the answer.
bool TListItem::Checked() const
{
    TCustomListView* lv = ListView();
    int index = Index();
    if (lv && lv->FCheckboxes && index >= 0 && lv->HandleAllocated())
        return SendMessage(lv->FHandle, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK) ==
               static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(2));
    return FChecked;
}

void TListItem::SetChecked(bool v)
{
    TCustomListView* lv = ListView();
    int index = Index();
    // This path raises no event itself; the window's LVN_ITEMCHANGED does so through CNNotify. The
    // path below has no window to do that and calls Change directly.
    if (lv && lv->FCheckboxes && index >= 0 && lv->HandleAllocated()) {
        // The window announces the change itself.
        FChecked = v;
        LVITEM it;
        it.state = INDEXTOSTATEIMAGEMASK(v ? 2 : 1);
        it.stateMask = LVIS_STATEIMAGEMASK;
        SendMessage(lv->FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
        return;
    }
    if (v == FChecked)
        return;
    FChecked = v;
    if (lv && !FIsTemp) {
        Update();
        lv->Change(this, ctState);
    }
}

TRect TListItem::DisplayRect(TDisplayCode Code) const
{
    TCustomListView* lv = ListView();
    int index = Index();
    if (!lv || index < 0 || !lv->HandleAllocated())
        return TRect();
    RECT r{};
    // LVM_GETITEMRECT reads the wanted part of the item from left before it fills the rectangle,
    // so the values of TDisplayCode have to agree with the LVIR_ constants.
    r.left = static_cast<int>(Code);
    if (!SendMessage(lv->FHandle, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
        return TRect();
    return TRect(r.left, r.top, r.right, r.bottom);
}

void TListItem::MakeVisible(bool PartialOK)
{
    TCustomListView* lv = ListView();
    int index = Index();
    if (lv && index >= 0 && lv->HandleAllocated())
        SendMessage(lv->FHandle, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), PartialOK ? 0 : 1);
}

// Asks the window to open its editor and returns whether it did. The request comes back as
// LVN_BEGINLABELEDIT, where CanEdit may still refuse it.
bool TListItem::EditCaption()
{
    TCustomListView* lv = ListView();
    if (!lv || lv->FReadOnly)
        return false;
    int index = Index();
    if (index < 0)
        return false;
    return SendMessage(lv->Handle(), LVM_EDITLABEL, static_cast<WPARAM>(index), 0) != 0;
}

void TListItem::CancelEdit()
{
    TCustomListView* lv = ListView();
    if (lv && lv->HandleAllocated())
        SendMessage(lv->FHandle, LVM_CANCELEDITLABEL, 0, 0);
}

void TListItem::Update()
{
    int index = Index();
    if (TCustomListView* lv = ListView(); lv && index >= 0)
        lv->UpdateItems(index, index);
}

void TListItem::Delete()
{
    // The shared item belongs to FTemp, which would free it a second time. Any other item is gone
    // after this call, and the caller's pointer with it.
    if (FOwner && FIsTemp)
        throw EInvalidOperation("Items of an owner-data list view are not deleted one by one");
    delete this;
}

void TListItem::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TListItem*>(Source)) {
        // Caption, picture and check mark go through their setters, so the window and the events
        // follow.
        SetCaption(s->FCaption);
        FSubItems.Assign(&s->FSubItems);
        FSubItemImages = s->FSubItemImages;
        SetImageIndex(s->FImageIndex);
        FData = s->FData;
        SetChecked(s->FChecked);
        return;
    }
    TPersistent::Assign(Source);
}

TListItems::TListItems(TCustomListView* AOwner) : FOwner(AOwner) {}

TListItems::~TListItems() { Clear(); }

int TListItems::Count() const { return FOwner->FOwnerData ? FCount : static_cast<int>(FItems.size()); }

void TListItems::SetCount(int v)
{
    if (!FOwner->FOwnerData)
        throw EInvalidOperation("Only an owner-data list view takes an item count");
    if (v < 0)
        throw ERangeError(Format("Invalid item count (%d)", {v}));
    FCount = v;
    // The shared item may describe a row that no longer exists or now means something else; -1
    // forces a new fetch.
    if (FTemp)
        FTemp->FIndex = -1;
    if (FOwner->HandleAllocated())
        SendMessage(FOwner->FHandle, LVM_SETITEMCOUNT, static_cast<WPARAM>(v), 0);
}

// Throws for an index outside the list, where TCustomListView::ItemAt returns null. With owner
// data the result is the shared item, and the next fetch overwrites it.
TListItem* TListItems::Item(int Index)
{
    if (Index < 0 || Index >= Count())
        throw ERangeError(Format("List index out of bounds (%d)", {Index}));
    return FOwner->ItemAt(Index);
}

TListItem* TListItems::Insert(int Index) { return AddItem(nullptr, Index); }

// Adds an item made for this list, or a new one if Item is null. The list owns it from then on. An
// item of another list or one already added is refused, since it would be deleted twice.
TListItem* TListItems::AddItem(TListItem* Item, int Index)
{
    if (FOwner->FOwnerData)
        throw EInvalidOperation("Items of an owner-data list view are not added one by one");
    if (Item && Item->FOwner != this)
        throw EInvalidOperation("The item belongs to another list view");
    if (Item && IndexOf(Item) >= 0)
        throw EInvalidOperation("The item is in the list already");
    auto* item = Item ? Item : new TListItem(this);
    int n = static_cast<int>(FItems.size());
    // A negative index appends and one past the end is cut back: in a list of 3, both -1 and 10
    // give 3.
    Index = Index < 0 ? n : std::min(Index, n);
    FItems.insert(FItems.begin() + Index, item);
    FOwner->AfterAdd(item);
    return item;
}

void TListItems::Delete(int Index)
{
    if (FOwner->FOwnerData)
        throw EInvalidOperation("Items of an owner-data list view are not deleted one by one");
    if (Index < 0 || Index >= static_cast<int>(FItems.size()))
        throw ERangeError(Format("List index out of bounds (%d)", {Index}));
    // The item's destructor raises OnDeletion, deletes the row and takes the pointer out of
    // FItems.
    delete FItems[static_cast<std::size_t>(Index)];
}

// Works in three passes: OnDeletion for each item while all are still in the list, then one
// message that empties the window, then the deletes. With owner data there is only a count to
// reset.
void TListItems::Clear()
{
    if (FOwner->FOwnerData) {
        SetCount(0);
        return;
    }
    // A copy, because FItems is emptied before the items are deleted and a handler may alter it
    // during the first pass.
    std::vector<TListItem*> items = FItems;
    std::exception_ptr failure;
    for (TListItem* it : items) {
        it->FDeleting = true;
        if (!FOwner->FDestroying) {
            try {
                FOwner->Delete(it);
            } catch (...) {
                // A handler that throws must not leave the list half cleared. The first exception
                // is kept and thrown again once everything has been deleted; later ones are
                // dropped.
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    if (FOwner->HandleAllocated()) {
        TQuiet quiet(FOwner->FQuiet);
        SendMessage(FOwner->FHandle, LVM_DELETEALLITEMS, 0, 0);
    }
    FItems.clear();
    for (TListItem* it : items) {
        // Without an owner the destructor does not raise OnDeletion a second time or look for a
        // row that is gone.
        it->FOwner = nullptr;
        delete it;
    }
    if (failure)
        std::rethrow_exception(failure);
}

int TListItems::IndexOf(const TListItem* Value) const
{
    auto it = std::find(FItems.begin(), FItems.end(), Value);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TListItems::BeginUpdate() { ++FUpdateCount; }

void TListItems::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never becomes negative.
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount == 0) {
        if (FOwner->AutoSorts())
            FOwner->AlphaSort();
        FOwner->Invalidate();
    }
}

// Only takes the pointer out and frees nothing. An item that was never added is not found, which
// is no error.
void TListItems::Unlink(TListItem* Item)
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it != FItems.end())
        FItems.erase(it);
}

void TIconOptions::SetWrapText(bool v)
{
    FWrapText = v;
    FOwner->UpdateStyle();
}

// ---- TCustomListView --------------------------------------------------------------------

TCustomListView::TCustomListView(TComponent* AOwner)
    : TWinControl(AOwner), FItems(this), FColumns(this), FIconOptions(this)
{
    SetBounds(0, 0, 250, 150);
    SetTabStop(true);
    // The window colour set next is the view's own and is not to follow the parent.
    FParentColor = false;
    FColor = clWindow;
}

TCustomListView::~TCustomListView()
{
    // The order matters. The flag comes first and silences OnDeletion. The window goes next,
    // because its WM_DESTROY still reads state back into the items. Only then are the items
    // deleted, with no window left to send messages to.
    FDestroying = true;
    if (HandleAllocated())
        DestroyHandle();
    FItems.Clear();
    FColumns.Clear();
}

DWORD TCustomListView::StyleBits() const
{
    // Indexed by FViewStyle, so the values of TViewStyle must stay in the order icon, small icon,
    // list, report.
    static constexpr DWORD kView[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    DWORD s = kView[FViewStyle];
    if (FOwnerData) s |= LVS_OWNERDATA;
    if (!FMultiSelect) s |= LVS_SINGLESEL;
    if (!FHideSelection) s |= LVS_SHOWSELALWAYS;
    if (!FShowColumnHeaders) s |= LVS_NOCOLUMNHEADER;
    if (!FColumnClick) s |= LVS_NOSORTHEADER;
    if (!FReadOnly) s |= LVS_EDITLABELS;
    if (!FIconOptions.WrapText()) s |= LVS_NOLABELWRAP;
    if (FIconOptions.AutoArrange()) s |= LVS_AUTOARRANGE;
    return s;
}

DWORD TCustomListView::ExStyleBits() const
{
    DWORD s = 0;
    if (FGridLines) s |= LVS_EX_GRIDLINES;
    if (FCheckboxes) s |= LVS_EX_CHECKBOXES;
    if (FRowSelect) s |= LVS_EX_FULLROWSELECT;
    return s;
}

// Carries changed options over to a living window. Without one there is nothing to do, since
// CreateParams and CreateWnd work the same bits out from the fields.
void TCustomListView::UpdateStyle()
{
    if (!HandleAllocated())
        return;
    {
        TQuiet quiet(FQuiet);
        // Read before the new style is set, because only check boxes that have just appeared need
        // the marks from the items. Those already on show may have been changed by the user and
        // must not be overwritten.
        const bool checksBefore =
            (SendMessage(FHandle, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & static_cast<LRESULT>(LVS_EX_CHECKBOXES)) != 0;
        SendMessage(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ExStyleBits()));
        // Check boxes that appear show the items' own marks.
        if (FCheckboxes && !checksBefore && !FOwnerData)
            for (int i = 0; i < static_cast<int>(FItems.FItems.size()); ++i) {
                LVITEM it;
                it.state = INDEXTOSTATEIMAGEMASK(FItems.FItems[static_cast<std::size_t>(i)]->FChecked ? 2 : 1);
                it.stateMask = LVIS_STATEIMAGEMASK;
                SendMessage(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
            }
    }
    // Lists the style bits this class may change on a living window; the others are kept as they
    // are. LVS_OWNERDATA is left out because the control takes it only at creation, so
    // SetOwnerData makes a new window.
    const DWORD mask = LVS_TYPEMASK | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER |
                       LVS_EDITLABELS | LVS_NOLABELWRAP | LVS_AUTOARRANGE;
    DWORD style = static_cast<DWORD>(GetWindowLong(FHandle, GWL_STYLE));
    SetWindowLong(FHandle, GWL_STYLE, static_cast<LONG>((style & ~mask) | (StyleBits() & mask)));
    ApplyColumnWidths();
    InvalidateRect(FHandle, nullptr, TRUE_);
}

void TCustomListView::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    // The native class is registered by this call, so it has to come before GetClassInfo.
    InitCommonControls();
    WNDCLASS native;
    if (!GetClassInfo(nullptr, WC_LISTVIEW, &native))
        throw EOutOfResources("The native list view class is missing");
    // The view's own window class takes over the native window procedure. The extra window bytes
    // must come along, as the native procedure keeps its data there.
    Params.WindowClass.lpfnWndProc = native.lpfnWndProc;
    Params.WindowClass.cbWndExtra = native.cbWndExtra;
    Params.WindowClass.style |= native.style & ~CS_GLOBALCLASS;
    Params.Style |= StyleBits();
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// Fills a new window from the stored fields, without events. Extended style, image lists and
// columns come before the rows: InsertNative sets check marks and sub-item texts, which need the
// check boxes and columns to be there.
void TCustomListView::CreateWnd()
{
    TWinControl::CreateWnd();
    TQuiet quiet(FQuiet);
    SendMessage(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
    SendMessage(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ExStyleBits()));
    FNativeLarge.Build(FLargeImages);
    FNativeSmall.Build(FSmallImages);
    SendMessage(FHandle, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(FNativeLarge.Handle()));
    SendMessage(FHandle, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(FNativeSmall.Handle()));
    RebuildColumns();
    if (FOwnerData) {
        // Only the number of rows is given; their contents are asked for through LVN_GETDISPINFO.
        SendMessage(FHandle, LVM_SETITEMCOUNT, static_cast<WPARAM>(FItems.FCount), 0);
    } else {
        for (int i = 0; i < static_cast<int>(FItems.FItems.size()); ++i)
            InsertNative(i);
    }
    // The scroll position the previous window had.
    if (FSavedTop > 0)
        SendMessage(FHandle, FViewStyle == vsList ? WM_HSCROLL : WM_VSCROLL,
                    MAKEWPARAM(SB_THUMBPOSITION, std::min(FSavedTop, 0xFFFF)), 0);
}

// Copies into the fields what only the window knows: scroll position, selection, focus, check
// marks and dragged widths. It runs from WM_DESTROY, while the control still answers, and
// CreateWnd uses the values if a new window follows.
void TCustomListView::SaveNativeState()
{
    TQuiet quiet(FQuiet);
    FSavedTop = GetScrollPos(FHandle, FViewStyle == vsList ? SB_HORZ : SB_VERT);
    if (!FOwnerData)
        for (int i = 0; i < static_cast<int>(FItems.FItems.size()); ++i) {
            TListItem* item = FItems.FItems[static_cast<std::size_t>(i)];
            item->FState = static_cast<UINT>(
                SendMessage(FHandle, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED | LVIS_FOCUSED));
            if (FCheckboxes)
                item->FChecked = item->Checked();
        }
    // Automatic columns are left out: their present width is a share of this window's size and
    // would replace the width set for them.
    if (FViewStyle == vsReport)
        for (int i = 0; i < FColumns.Count(); ++i)
            if (!FColumns[i]->FAutoSize)
                FColumns[i]->FWidth =
                    static_cast<int>(SendMessage(FHandle, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
}

void TCustomListView::FontChanged()
{
    TWinControl::FontChanged();
    if (HandleAllocated())
        SendMessage(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE_);
}

void TCustomListView::Resized()
{
    TWinControl::Resized();
    // A new client width changes the share of each automatic column.
    ApplyColumnWidths();
}

void TCustomListView::RebuildColumns()
{
    if (!HandleAllocated())
        return;
    TQuiet quiet(FQuiet);
    // Deletes column 0 until the control reports that there is none left; the rest move down after
    // each deletion.
    while (SendMessage(FHandle, LVM_DELETECOLUMN, 0, 0))
        ;
    for (int i = 0; i < FColumns.Count(); ++i) {
        TListColumn* c = FColumns[i];
        // The structure wants a writable pointer, so it gets a local copy that lives until the
        // message has returned.
        std::string text = c->FCaption;
        LVCOLUMN col;
        col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        col.fmt = FormatOf(c->FAlignment);
        col.cx = c->FWidth;
        col.pszText = text.data();
        // Column 0 shows the caption, and column i the sub-item that SubItems holds at i - 1.
        col.iSubItem = i;
        SendMessage(FHandle, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    ApplyColumnWidths();
}

// Shares the space the fixed columns leave equally among the automatic ones. With a client width
// of 400 and fixed columns of 100 and 60, two automatic columns get (400 - 160) / 2 = 120 each. If
// the fixed columns already fill the view, the share is 0. The stored widths are not changed.
void TCustomListView::ApplyColumnWidths()
{
    if (!HandleAllocated())
        return;
    int autoCount = 0, fixed = 0;
    for (int i = 0; i < FColumns.Count(); ++i) {
        if (FColumns[i]->FAutoSize)
            ++autoCount;
        else
            fixed += FColumns[i]->FWidth;
    }
    if (autoCount == 0)
        return;
    RECT c;
    GetClientRect(FHandle, &c);
    const int share = std::max(0, (c.right - c.left - fixed) / autoCount);
    for (int i = 0; i < FColumns.Count(); ++i)
        if (FColumns[i]->FAutoSize)
            SendMessage(FHandle, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(std::min(share, 32767), 0));
}

// Makes the row for an item that is already in FItems at Index. Rows and FItems must keep the same
// order, since the rest of the code uses one index for both.
void TCustomListView::InsertNative(int Index)
{
    if (!HandleAllocated() || FOwnerData)
        return;
    TListItem* item = FItems.FItems[static_cast<std::size_t>(Index)];
    TQuiet quiet(FQuiet);
    std::string text = item->FCaption;
    LVITEM it;
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    it.iItem = Index;
    it.pszText = text.data();
    it.iImage = item->FImageIndex;
    it.lParam = reinterpret_cast<LPARAM>(item);
    // State image 0 means no check box; 2 and 1 are the marked and the empty box. The mask below
    // covers these bits only when check boxes are on.
    it.state = item->FState | (FCheckboxes ? INDEXTOSTATEIMAGEMASK(item->FChecked ? 2 : 1) : 0);
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED | (FCheckboxes ? LVIS_STATEIMAGEMASK : 0);
    int at = static_cast<int>(SendMessage(FHandle, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it)));
    if (at < 0)
        return;
    // Focus is not taken on insertion: given afterwards.
    if (item->FState & LVIS_FOCUSED) {
        LVITEM st;
        st.state = LVIS_FOCUSED;
        st.stateMask = LVIS_FOCUSED;
        SendMessage(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&st));
    }
    for (int k = 1; k <= item->FSubItems.Count(); ++k)
        SetNativeText(at, k);
}

// Overwrites an existing row with the item now at Index, which is how SortItems reorders the
// window without deleting rows.
void TCustomListView::SetNativeItem(int Index, bool WithState)
{
    if (!HandleAllocated() || FOwnerData)
        return;
    TListItem* item = FItems.FItems[static_cast<std::size_t>(Index)];
    std::string text = item->FCaption;
    LVITEM it;
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | (WithState ? LVIF_STATE : 0);
    it.iItem = Index;
    it.pszText = text.data();
    it.iImage = item->FImageIndex;
    it.lParam = reinterpret_cast<LPARAM>(item);
    it.state = item->FState | (FCheckboxes ? INDEXTOSTATEIMAGEMASK(item->FChecked ? 2 : 1) : 0);
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED | (FCheckboxes ? LVIS_STATEIMAGEMASK : 0);
    SendMessage(FHandle, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
    // Runs to the last column as well, so that texts of the item that had this row before do not
    // stay in cells the new item leaves empty.
    int n = std::max(item->FSubItems.Count(), FColumns.Count() - 1);
    for (int k = 1; k <= n; ++k)
        SetNativeText(Index, k);
}

void TCustomListView::SetNativeText(int Index, int SubItem)
{
    if (!HandleAllocated() || FOwnerData || Index < 0 || Index >= static_cast<int>(FItems.FItems.size()))
        return;
    TListItem* item = FItems.FItems[static_cast<std::size_t>(Index)];
    // Number 0 is the caption and k is sub-item k - 1. With two sub-items, 2 gives the second one
    // and 3 an empty text, which clears the cell.
    std::string text = SubItem == 0 ? item->FCaption
                       : SubItem <= item->FSubItems.Count() ? item->FSubItems[SubItem - 1]
                                                            : std::string();
    LVITEM it;
    it.iSubItem = SubItem;
    it.pszText = text.data();
    SendMessage(FHandle, LVM_SETITEMTEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&it));
}

void TCustomListView::AfterAdd(TListItem* Item)
{
    // The row is made before OnInsert runs, so a handler that changes the new item finds it in the
    // window.
    InsertNative(FItems.IndexOf(Item));
    InsertItem(Item);
}

TListItem* TCustomListView::ItemAt(int Index)
{
    // Callers pass on what the control answered, and its -1 for "none" becomes null here.
    if (Index < 0 || Index >= FItems.Count())
        return nullptr;
    if (!FOwnerData)
        return FItems.FItems[static_cast<std::size_t>(Index)];
    // The shared item is made on first use. FIsTemp keeps its setters from sending messages and
    // its destructor from looking for a row.
    if (!FItems.FTemp) {
        FItems.FTemp = std::make_unique<TListItem>(&FItems);
        FItems.FTemp->FIsTemp = true;
    }
    TListItem* t = FItems.FTemp.get();
    // One item stands for every index: emptied, then filled by OnData.
    t->FIndex = Index;
    t->FCaption.clear();
    t->FSubItems.Clear();
    t->FSubItemImages.clear();
    t->FImageIndex = -1;
    t->FData = nullptr;
    t->FChecked = false;
    // The index is set and the old contents are cleared before this call, so the handler can read
    // Index() and a field it leaves alone shows nothing from the previous row. Callers must not
    // keep the pointer across another fetch.
    OwnerDataFetch(t, TItemRequest{irText, irImage, irParam, irState, irIndent});
    return t;
}

void TCustomListView::SetViewStyle(TViewStyle v)
{
    if (v == FViewStyle)
        return;
    FViewStyle = v;
    UpdateStyle();
}

void TCustomListView::SetOwnerData(bool v)
{
    if (v == FOwnerData)
        return;
    // Cleared while the old mode still holds: stored items are deleted with their events, and an
    // owner-data count is set to 0. Once the flag has changed, Clear would take the other path and
    // leave them behind.
    FItems.Clear();
    FOwnerData = v;
    FItems.FCount = 0;
    FItems.FTemp.reset();
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomListView::SetMultiSelect(bool v) { FMultiSelect = v; UpdateStyle(); }
void TCustomListView::SetRowSelect(bool v) { FRowSelect = v; UpdateStyle(); }
void TCustomListView::SetGridLines(bool v) { FGridLines = v; UpdateStyle(); }

void TCustomListView::SetCheckboxes(bool v)
{
    if (v == FCheckboxes)
        return;
    // The marks the window kept go back into the items first.
    if (!v && HandleAllocated() && !FOwnerData)
        for (TListItem* item : FItems.FItems)
            item->FChecked = item->Checked();
    // Set only after the loop above, because Checked() asks the window just as long as FCheckboxes
    // is true.
    FCheckboxes = v;
    UpdateStyle();
}
void TCustomListView::SetReadOnly(bool v) { FReadOnly = v; UpdateStyle(); }
void TCustomListView::SetHideSelection(bool v) { FHideSelection = v; UpdateStyle(); }
void TCustomListView::SetShowColumnHeaders(bool v) { FShowColumnHeaders = v; UpdateStyle(); }
void TCustomListView::SetColumnClick(bool v) { FColumnClick = v; UpdateStyle(); }

void TCustomListView::SetSortType(TSortType v)
{
    if (v == FSortType)
        return;
    FSortType = v;
    if (AutoSorts())
        AlphaSort();
}

void TCustomListView::SetLargeImages(TCustomImageList* v)
{
    SetViewImageList(this, FLargeImages, v, FNativeLarge, LVM_SETIMAGELIST, LVSIL_NORMAL);
}

void TCustomListView::SetSmallImages(TCustomImageList* v)
{
    SetViewImageList(this, FSmallImages, v, FNativeSmall, LVM_SETIMAGELIST, LVSIL_SMALL);
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    // An image list that is being destroyed is let go of here, so the view keeps no pointer to it.
    // The same list may serve as both, hence two separate tests.
    if (Operation == opRemove) {
        if (AComponent == FLargeImages)
            SetLargeImages(nullptr);
        if (AComponent == FSmallImages)
            SetSmallImages(nullptr);
    }
}

// Returns the first selected item, or null if there is none. With owner data this is the shared
// item, filled for that index.
TListItem* TCustomListView::Selected()
{
    if (HandleAllocated())
        return ItemAt(static_cast<int>(SendMessage(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)));
    for (TListItem* it : FItems.FItems)
        if (it->FState & LVIS_SELECTED)
            return it;
    return nullptr;
}

void TCustomListView::SetSelected(TListItem* v)
{
    if (v && v->FOwner != &FItems)
        throw EInvalidOperation("The item belongs to another list view");
    // Needed with multiple selection, where selecting an item leaves the others selected. Null for
    // v stops after this and just clears.
    ClearSelection();
    if (v) {
        v->SetSelected(true);
        v->SetFocused(true);
    }
}

int TCustomListView::ItemIndex()
{
    if (HandleAllocated())
        return static_cast<int>(SendMessage(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    TListItem* s = Selected();
    return s ? s->Index() : -1;
}

// An index outside the list clears the selection, so -1 means none.
void TCustomListView::SetItemIndex(int v)
{
    if (v < 0 || v >= FItems.Count()) {
        ClearSelection();
        return;
    }
    // There is no stored item to select, so the state is set by index. Handle() is used because
    // with owner data the selection exists only in the window.
    if (FOwnerData) {
        ClearSelection();
        LVITEM it;
        it.state = it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(v), reinterpret_cast<LPARAM>(&it));
        return;
    }
    SetSelected(FItems.FItems[static_cast<std::size_t>(v)]);
}

TListItem* TCustomListView::ItemFocused()
{
    if (HandleAllocated())
        return ItemAt(static_cast<int>(SendMessage(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)));
    for (TListItem* it : FItems.FItems)
        if (it->FState & LVIS_FOCUSED)
            return it;
    return nullptr;
}

void TCustomListView::SetItemFocused(TListItem* v)
{
    if (v)
        v->SetFocused(true);
    else if (TListItem* f = ItemFocused())
        f->SetFocused(false);
}

int TCustomListView::SelCount()
{
    if (HandleAllocated())
        return static_cast<int>(SendMessage(FHandle, LVM_GETSELECTEDCOUNT, 0, 0));
    return static_cast<int>(std::count_if(FItems.FItems.begin(), FItems.FItems.end(),
                                          [](const TListItem* it) { return (it->FState & LVIS_SELECTED) != 0; }));
}

// Starts the search after the given index, so a loop begins with -1, passes each result back in
// and ends when -1 comes back.
int TCustomListView::NextSelectedIndex(int After)
{
    if (HandleAllocated())
        return static_cast<int>(
            SendMessage(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(std::max(-1, After)), LVNI_SELECTED));
    for (int i = std::max(0, After + 1); i < static_cast<int>(FItems.FItems.size()); ++i)
        if (FItems.FItems[static_cast<std::size_t>(i)]->FState & LVIS_SELECTED)
            return i;
    return -1;
}

void TCustomListView::ClearSelection()
{
    if (HandleAllocated()) {
        LVITEM it;
        it.state = 0;
        it.stateMask = LVIS_SELECTED;
        // Item -1 addresses every row at once. The mask holds only the selection, so the focused
        // item keeps its focus.
        SendMessage(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
        return;
    }
    for (TListItem* it : FItems.FItems)
        it->FState &= ~LVIS_SELECTED;
}

void TCustomListView::SelectAll()
{
    // With single selection the call does nothing.
    if (!FMultiSelect)
        return;
    if (HandleAllocated()) {
        LVITEM it;
        it.state = it.stateMask = LVIS_SELECTED;
        SendMessage(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
        return;
    }
    for (TListItem* it : FItems.FItems)
        it->FState |= LVIS_SELECTED;
}

TListItem* TCustomListView::TopItem()
{
    return ItemAt(static_cast<int>(SendMessage(Handle(), LVM_GETTOPINDEX, 0, 0)));
}

int TCustomListView::VisibleRowCount() { return static_cast<int>(SendMessage(Handle(), LVM_GETCOUNTPERPAGE, 0, 0)); }

TListItem* TCustomListView::GetItemAt(int X, int Y)
{
    LVHITTESTINFO hit;
    // A point that hits no item gives -1, which ItemAt turns into null.
    hit.pt = POINT{X, Y};
    return ItemAt(static_cast<int>(SendMessage(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))));
}

void TCustomListView::Scroll(int DX, int DY)
{
    // The cast by way of intptr_t keeps the sign of a negative DX when it is widened to WPARAM.
    SendMessage(Handle(), LVM_SCROLL, static_cast<WPARAM>(static_cast<std::intptr_t>(DX)), DY);
}

void TCustomListView::UpdateItems(int, int)
{
    // The shared item may hold values from before the change; -1 makes the next display request
    // fetch it again.
    if (FItems.FTemp)
        FItems.FTemp->FIndex = -1;
    if (HandleAllocated())
        SendMessage(FHandle, LVM_REDRAWITEMS, 0, 0);
}

TListItem* TCustomListView::FindCaption(int StartIndex, const std::string& Value, bool Partial, bool Inclusive,
                                        bool Wrap)
{
    // Only the application knows owner data, so the search is handed to OnDataFind. Its -1 for not
    // found becomes null in ItemAt.
    if (FOwnerData) {
        int i = OwnerDataFind(Partial ? ifPartialString : ifExactString, Value, TPoint(), nullptr,
                              std::max(0, Inclusive ? StartIndex : StartIndex + 1), sdAll, Wrap);
        return ItemAt(i);
    }
    const int n = static_cast<int>(FItems.FItems.size());
    // With 5 items, StartIndex 3 and not Inclusive, the search starts at 4. With Wrap it goes on
    // with 5 % 5 = 0 and ends at 3, so each item is tested once; without Wrap it stops after 4.
    const int start = std::max(0, Inclusive ? StartIndex : StartIndex + 1);
    for (int k = 0; k < n; ++k) {
        int i = start + k;
        if (i >= n) {
            if (!Wrap)
                break;
            i %= n;
        }
        const std::string& c = FItems.FItems[static_cast<std::size_t>(i)]->FCaption;
        if (Partial ? StartsText(c, Value) : AnsiSameText(c, Value))
            return FItems.FItems[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

// Searches as FindCaption does but compares the data pointer. Null is an ordinary value here and
// finds the first item without data.
TListItem* TCustomListView::FindData(int StartIndex, void* Value, bool Inclusive, bool Wrap)
{
    if (FOwnerData)
        return ItemAt(OwnerDataFind(ifData, std::string(), TPoint(), Value,
                                    std::max(0, Inclusive ? StartIndex : StartIndex + 1), sdAll, Wrap));
    const int n = static_cast<int>(FItems.FItems.size());
    const int start = std::max(0, Inclusive ? StartIndex : StartIndex + 1);
    for (int k = 0; k < n; ++k) {
        int i = start + k;
        if (i >= n) {
            if (!Wrap)
                break;
            i %= n;
        }
        if (FItems.FItems[static_cast<std::size_t>(i)]->FData == Value)
            return FItems.FItems[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

// OnCompare replaces the comparison of captions altogether. A handler that leaves the result alone
// makes the two items equal.
int TCustomListView::CompareItems(TListItem* Item1, TListItem* Item2)
{
    if (OnCompare) {
        int c = 0;
        OnCompare(this, Item1, Item2, 0, c);
        return c;
    }
    return AnsiCompareText(Item1->Caption(), Item2->Caption());
}

void TCustomListView::SortItems(TLVCompare SortProc, LPARAM Data)
{
    if (FOwnerData)
        return;
    // Sorted on a copy: a comparison that throws leaves the order as it was.
    std::vector<TListItem*> sorted = FItems.FItems;
    // Stable, so items that compare equal keep their present order. SortProc receives the two
    // items as LPARAM values and must cast them back to TListItem pointers.
    std::stable_sort(sorted.begin(), sorted.end(), [&](TListItem* a, TListItem* b) {
        int c = SortProc ? SortProc(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b), Data)
                         : CompareItems(a, b);
        return c < 0;
    });
    // An unchanged order sends nothing to the window.
    if (sorted == FItems.FItems)
        return;
    if (HandleAllocated()) {
        // Rewriting the rows changes selection and check marks row by row, which would otherwise
        // reach the application as events.
        TQuiet quiet(FQuiet);
        for (int i = 0; i < static_cast<int>(FItems.FItems.size()); ++i) {
            TListItem* item = FItems.FItems[static_cast<std::size_t>(i)];
            // State is read back before the list is reordered, because only then does row i still
            // belong to item i. SetNativeItem later writes it to the item's new row.
            item->FState = static_cast<UINT>(
                SendMessage(FHandle, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED | LVIS_FOCUSED));
            if (FCheckboxes)
                item->FChecked = item->Checked();
        }
        FItems.FItems = sorted;
        // Focus first taken from everyone, so each item gets its own back.
        LVITEM clear;
        clear.state = 0;
        clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
        for (int i = 0; i < static_cast<int>(FItems.FItems.size()); ++i)
            SetNativeItem(i, true);
    } else {
        FItems.FItems = sorted;
    }
}

bool TCustomListView::AlphaSort()
{
    SortItems(nullptr, 0);
    return true;
}

bool TCustomListView::CustomSort(TLVCompare SortProc, LPARAM Data)
{
    SortItems(SortProc, Data);
    return true;
}

bool TCustomListView::IsEditing() { return HandleAllocated() && SendMessage(FHandle, LVM_GETEDITCONTROL, 0, 0) != 0; }

// ---- Hooks ---------------------------------------------------------------------------------

bool TCustomListView::OwnerDataFetch(TListItem* Item, TItemRequest)
{
    // Without a handler the item stays as ItemAt cleared it: an empty caption and no picture.
    if (OnData)
        OnData(this, Item);
    return true;
}

int TCustomListView::OwnerDataFind(TItemFind Find, const std::string& FindString, const TPoint& FindPosition,
                                   void* FindData, int StartIndex, TSearchDirection Direction, bool Wrap)
{
    // Stays -1, not found, if there is no handler or the handler does not set it.
    int index = -1;
    if (OnDataFind)
        OnDataFind(this, Find, FindString, FindPosition, FindData, StartIndex, Direction, Wrap, index);
    return index;
}

void TCustomListView::Change(TListItem* Item, TItemChange Change)
{
    if (!FQuiet && OnChange)
        OnChange(this, Item, Change);
}

void TCustomListView::DoSelectItem(TListItem* Item, bool Selected)
{
    if (OnSelectItem)
        OnSelectItem(this, Item, Selected);
}

void TCustomListView::InsertItem(TListItem* Item)
{
    if (OnInsert)
        OnInsert(this, Item);
}

// Only announces the deletion and frees nothing. It runs while the item is still in the list, so a
// handler can read its index and contents.
void TCustomListView::Delete(TListItem* Item)
{
    if (OnDeletion)
        OnDeletion(this, Item);
}

void TCustomListView::ColClick(TListColumn* Column)
{
    if (OnColumnClick)
        OnColumnClick(this, Column);
}

bool TCustomListView::CanEdit(TListItem* Item)
{
    // A read-only view refuses at once, without asking the handler.
    bool allow = !FReadOnly;
    if (allow && OnEditing)
        OnEditing(this, Item, allow);
    return allow;
}

void TCustomListView::Edit(TListItem* Item, std::string S)
{
    if (OnEdited)
        OnEdited(this, Item, S);
    // Stores S as OnEdited left it, so the handler has the last word on the text. SetCaption then
    // updates the row, raises OnChange and sorts if need be.
    Item->SetCaption(S);
}

// Tells whether a handler would run for this target and stage. The plain events exist only before
// painting, while the advanced ones cover each stage. DoCustomDraw uses the answer to ask the
// control for no more notifications than needed.
bool TCustomListView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage)
{
    switch (Target) {
    case dtControl:
        return Stage == cdPrePaint ? (OnCustomDraw || OnAdvancedCustomDraw) : static_cast<bool>(OnAdvancedCustomDraw);
    case dtItem:
        return Stage == cdPrePaint ? (OnCustomDrawItem || OnAdvancedCustomDrawItem)
                                   : static_cast<bool>(OnAdvancedCustomDrawItem);
    default:
        return Stage == cdPrePaint ? (OnCustomDrawSubItem || OnAdvancedCustomDrawSubItem)
                                   : static_cast<bool>(OnAdvancedCustomDrawSubItem);
    }
}

// Returns false if a handler has done the painting and the control is to skip its own. The plain
// handler goes first, and the advanced one runs only if default drawing is still wanted.
bool TCustomListView::CustomDraw(const TRect& ARect, TCustomDrawStage Stage)
{
    bool def = true;
    if (Stage == cdPrePaint && OnCustomDraw)
        OnCustomDraw(this, ARect, def);
    if (def && OnAdvancedCustomDraw)
        OnAdvancedCustomDraw(this, ARect, Stage, def);
    return def;
}

bool TCustomListView::CustomDrawItem(TListItem* Item, TCustomDrawState State, TCustomDrawStage Stage)
{
    bool def = true;
    if (Stage == cdPrePaint && OnCustomDrawItem)
        OnCustomDrawItem(this, Item, State, def);
    if (def && OnAdvancedCustomDrawItem)
        OnAdvancedCustomDrawItem(this, Item, State, Stage, def);
    return def;
}

bool TCustomListView::CustomDrawSubItem(TListItem* Item, int SubItem, TCustomDrawState State, TCustomDrawStage Stage)
{
    bool def = true;
    if (Stage == cdPrePaint && OnCustomDrawSubItem)
        OnCustomDrawSubItem(this, Item, SubItem, State, def);
    if (def && OnAdvancedCustomDrawSubItem)
        OnAdvancedCustomDrawSubItem(this, Item, SubItem, State, Stage, def);
    return def;
}

// ---- Messages --------------------------------------------------------------------------------

LRESULT TCustomListView::DoCustomDraw(NMLVCUSTOMDRAW* cd)
{
    // The control asks in steps: first for the whole view, then for an item, then for its
    // sub-items. It sends a later step only if the answer to the earlier one requested it, so each
    // answer below has to look ahead at the handlers that exist.
    const DWORD stage = cd->nmcd.dwDrawStage;
    const TRect rc(cd->nmcd.rc.left, cd->nmcd.rc.top, cd->nmcd.rc.right, cd->nmcd.rc.bottom);
    if (!(stage & CDDS_ITEM)) {
        LRESULT result = CDRF_DODEFAULT;
        if (stage == CDDS_PREPAINT) {
            if (IsCustomDrawn(dtControl, cdPrePaint)) {
                TCanvasDCBinding on(FCanvas, cd->nmcd.hdc, Font(), Color());
                if (!CustomDraw(rc, cdPrePaint))
                    return CDRF_SKIPDEFAULT;
            }
            // Sub-item handlers count here too, because sub-item steps are offered only from
            // within an item step.
            if (IsCustomDrawn(dtItem, cdPrePaint) || IsCustomDrawn(dtItem, cdPostPaint) ||
                IsCustomDrawn(dtSubItem, cdPrePaint) || IsCustomDrawn(dtSubItem, cdPostPaint))
                result |= CDRF_NOTIFYITEMDRAW;
            if (IsCustomDrawn(dtControl, cdPostPaint))
                result |= CDRF_NOTIFYPOSTPAINT;
        } else if (stage == CDDS_POSTPAINT && IsCustomDrawn(dtControl, cdPostPaint)) {
            TCanvasDCBinding on(FCanvas, cd->nmcd.hdc, Font(), Color());
            CustomDraw(rc, cdPostPaint);
        }
        return result;
    }
    TListItem* item = ItemAt(static_cast<int>(cd->nmcd.dwItemSpec));
    if (!item)
        return CDRF_DODEFAULT;
    const TCustomDrawState state = CustomDrawStateOf(cd->nmcd.uItemState);
    const TCustomDrawStage drawStage = CustomDrawStageOf(stage);
    const bool sub = (stage & CDDS_SUBITEM) != 0;
    TCanvasDCBinding on(FCanvas, cd->nmcd.hdc, Font(), Color());
    // Remembered so that a colour set by the handler can be told from the one the canvas started
    // with. Only a changed colour is passed on; otherwise the control keeps its own choice.
    const TColor textBefore = FCanvas.Font()->Color();
    const TColor backBefore = FCanvas.Brush()->Color();
    // At the sub-item step iSubItem is the column, with 0 for the caption.
    bool def = sub ? CustomDrawSubItem(item, cd->iSubItem, state, drawStage) : CustomDrawItem(item, state, drawStage);
    if (!def)
        return CDRF_SKIPDEFAULT;
    LRESULT result = CDRF_DODEFAULT;
    if (drawStage == cdPrePaint) {
        if (FCanvas.Font()->Color() != textBefore)
            cd->clrText = ColorToRGB(FCanvas.Font()->Color());
        if (FCanvas.Brush()->Color() != backBefore)
            cd->clrTextBk = ColorToRGB(FCanvas.Brush()->Color());
        if (!sub && (IsCustomDrawn(dtSubItem, cdPrePaint) || IsCustomDrawn(dtSubItem, cdPostPaint)))
            result |= CDRF_NOTIFYSUBITEMDRAW;
        if (IsCustomDrawn(sub ? dtSubItem : dtItem, cdPostPaint))
            result |= CDRF_NOTIFYPOSTPAINT;
    }
    return result;
}

void TCustomListView::CNNotify(TMessage& Message)
{
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    Message.Result = 0;
    if (!hdr)
        return;
    switch (hdr->code) {
    case LVN_ITEMCHANGED: {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
        // Changes other than state are reported by the item's setters, so they are passed over
        // here. This keeps one change from raising two events.
        if (FQuiet || !(nm->uChanged & LVIF_STATE))
            return;
        TListItem* item = ItemAt(nm->iItem);
        if (!item)
            return;
        // The exclusive or leaves the selection bit set only if it differs between old and new
        // state, so a mere change of focus does not raise OnSelectItem.
        if ((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED)
            DoSelectItem(item, (nm->uNewState & LVIS_SELECTED) != 0);
        Change(item, ctState);
        return;
    }
    case LVN_COLUMNCLICK: {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
        if (FColumnClick && nm->iSubItem >= 0 && nm->iSubItem < FColumns.Count())
            ColClick(FColumns[nm->iSubItem]);
        return;
    }
    case LVN_GETDISPINFO: {
        auto* di = reinterpret_cast<NMLVDISPINFO*>(hdr);
        // Stored items have given their text and pictures to the window, so only owner data has to
        // answer.
        if (!FOwnerData || !(di->item.mask & (LVIF_TEXT | LVIF_IMAGE)))
            return;
        // The cells of one row are asked for one after another. While the shared item still holds
        // that row it is used again, and OnData runs once instead of once for each column.
        TListItem* item = FItems.FTemp && FItems.FTemp->FIndex == di->item.iItem ? FItems.FTemp.get()
                                                                                  : ItemAt(di->item.iItem);
        if (!item)
            return;
        if (di->item.mask & LVIF_IMAGE)
            di->item.iImage = item->FImageIndex;
        if (!(di->item.mask & LVIF_TEXT))
            return;
        int sub = di->item.iSubItem;
        const std::string text = sub == 0 ? item->FCaption
                                 : sub > 0 && sub <= item->FSubItems.Count() ? item->FSubItems[sub - 1]
                                                                             : std::string();
        // The buffer belongs to the control and has room for cchTextMax bytes, the terminating
        // zero included.
        CopyText(text, di->item.pszText, di->item.cchTextMax);
        return;
    }
    case LVN_BEGINLABELEDIT: {
        auto* di = reinterpret_cast<NMLVDISPINFO*>(hdr);
        TListItem* item = ItemAt(di->item.iItem);
        // The control opens its editor on 0 and gives up on 1, so an unknown item also refuses the
        // edit.
        Message.Result = item && CanEdit(item) ? 0 : 1;
        return;
    }
    case LVN_ENDLABELEDIT: {
        // The item takes the text itself (OnEdited may change it), so the
        // window is told to keep its own.
        auto* di = reinterpret_cast<NMLVDISPINFO*>(hdr);
        TListItem* item = ItemAt(di->item.iItem);
        // The text pointer is null when the user cancelled the edit; nothing is stored or raised
        // then.
        if (item && di->item.pszText)
            Edit(item, std::string(di->item.pszText));
        return;
    }
    case LVN_ODFINDITEM: {
        auto* f = reinterpret_cast<NMLVFINDITEM*>(hdr);
        const UINT flags = f->lvfi.flags;
        // Several flags can be set together, so the order of the tests decides: a search by data
        // comes before one by text, and a partial match before an exact one.
        TItemFind kind = (flags & LVFI_PARAM)     ? ifData
                         : (flags & LVFI_PARTIAL) ? ifPartialString
                         : (flags & LVFI_STRING)  ? ifExactString
                                                  : ifNearest;
        // The answer is the index found, or -1 for none.
        Message.Result = OwnerDataFind(kind, f->lvfi.psz ? std::string(f->lvfi.psz) : std::string(),
                                       TPoint(f->lvfi.pt.x, f->lvfi.pt.y), reinterpret_cast<void*>(f->lvfi.lParam),
                                       f->iStart, sdAll, (flags & LVFI_WRAP) != 0);
        return;
    }
    case NM_CUSTOMDRAW:
        Message.Result = DoCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(hdr));
        return;
    default:
        return;
    }
}

void TCustomListView::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_NOTIFY:
        CNNotify(Message);
        return;
    case WM_DESTROY:
        // Must run before the inherited handling, as the native procedure frees the rows while it
        // handles this message.
        SaveNativeState();
        break;
    case WM_PAINT:
        // Owner data is asked afresh on every painting.
        if (FItems.FTemp)
            FItems.FTemp->FIndex = -1;
        break;
    case WM_NOTIFY: {
        // The header control is a child of this window and sends its notifications here. The
        // native procedure has to see them first, so that the new column width is in force when it
        // is read below.
        TWinControl::WndProc(Message);
        // A section dragged to a new width keeps it across re-creation.
        const auto* nm = reinterpret_cast<const NMHEADER*>(Message.LParam);
        // The sender is compared with the header because other child controls may notify as well.
        // Automatic columns are passed over, and so are changes made while quiet, such as the
        // rebuilding of the columns, which would overwrite the stored widths.
        if (nm && nm->hdr.code == HDN_ITEMCHANGED && HandleAllocated() &&
            nm->hdr.hwndFrom == reinterpret_cast<HWND>(SendMessage(FHandle, LVM_GETHEADER, 0, 0)) &&
            nm->iItem >= 0 && nm->iItem < FColumns.Count() && !FColumns[nm->iItem]->FAutoSize && !FQuiet)
            FColumns[nm->iItem]->FWidth =
                static_cast<int>(SendMessage(FHandle, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nm->iItem), 0));
        return;
    }
    default:
        break;
    }
    TWinControl::WndProc(Message);
}

void TCustomListView::DefineProperties(TFiler* Filer)
{
    TWinControl::DefineProperties(Filer);
    Filer->DefineProperty(
        "ItemData",
        [this](TReader* R) {
            // Items added to an owner-data view would be refused one by one, so reading stops with
            // a clear error first.
            if (FOwnerData)
                throw EReadError("An owner-data list view stores no items");
            FItems.Clear();
            R->ReadListBegin();
            while (!R->EndOfList()) {
                std::string caption = R->ReadString();
                const int image = R->ReadInteger();
                // The count tells where one item ends and the next begins. An item "A" with
                // picture 3 and the sub-items "x" and "y" is stored as A, 3, 2, x, y. The writer
                // below must keep the same order.
                const int subCount = R->ReadInteger();
                if (subCount < 0 || subCount > 1000)
                    throw EReadError(Format("List item '%s' has %d sub-items", {caption, subCount}));
                TListItem* item = FItems.Add();
                // The caption may sort the item to another place at once, but the pointer stays
                // good and the next setters find the row through it.
                item->SetCaption(caption);
                item->SetImageIndex(image);
                for (int k = 0; k < subCount; ++k)
                    item->SubItems()->Add(R->ReadString());
            }
            R->ReadListEnd();
        },
        [this](TWriter* W) {
            W->WriteListBegin();
            for (TListItem* item : FItems.FItems) {
                W->WriteString(item->Caption());
                W->WriteInteger(item->ImageIndex());
                W->WriteInteger(item->SubItems()->Count());
                for (int k = 0; k < item->SubItems()->Count(); ++k)
                    W->WriteString(item->SubItems()->Strings(k));
            }
            W->WriteListEnd();
        },
        !FOwnerData && !FItems.FItems.empty());
}

void RegisterListViewsClasses() { RegisterClasses<TListView>(); }
