// MDI main forms and their children: the children's layout (tile,
// cascade, all maximized or restored together), the window menu and the
// tabs bar upkeep, the messages children send their main form, and the
// MDI client's own window procedure (background, no edge).
#include "skin/forms/FormSkinner.h"
#include "platform/classes/LifeWatch.h"
#include "skin/forms/SkinMDITabsBar.h"
#include "skin/forms/SkinMenuBar.h"
#include "skin/controls/SkinScrollBars.h"

#include "platform/user/MdiClient.h"
#include "platform/user/User.h"
#include "skin/core/SkinMessages.h"

#include <algorithm>
#include <cmath>

namespace {

// A child's menu entry is found again by its component name: the child's Name followed by this
// suffix, as in "Form2_FSKCHILDITEM". Entries without it belong to someone else and keep their
// check marks.
constexpr const char* kChildItemSuffix = "_FSKCHILDITEM";

// Null if the application has no main form, if that form is not an MDI form, or once its
// destruction has begun. Callers treat null as nothing to update.
TCustomForm* MDIMainForm()
{
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    return main && main->FormStyle() == fsMDIForm && !main->ComponentState().Contains(csDestroying) ? main : nullptr;
}

TspFormSkinner* MainSkinner()
{
    return FindFormSkinner(MDIMainForm());
}

// The main form's visible children, front to back.
std::vector<TCustomForm*> Children(TCustomForm* Main)
{
    std::vector<TCustomForm*> list;
    if (!Main)
        return list;
    for (int i = 0; i < Main->MDIChildCount(); ++i)
        list.push_back(Main->MDIChildren(i));
    return list;
}

// SendMessage returns after the main form has finished its work, including handlers of other
// children. Callers that go on using their component must check that it still exists.
void SendToMain(UINT Msg, WPARAM W = 0)
{
    if (TCustomForm* main = MDIMainForm())
        if (main->HandleAllocated())
            SendMessage(main->Handle(), Msg, W, 0);
}

}  // namespace

// ---- areas and lookups ----

TRect TspFormSkinner::GetMDIClientRect() const
{
    // Measured on the application's main form, whichever component is asked, so a child's
    // component gets the same area. Visible aligned controls cut into it: a client of 800 by 600
    // with a bar down to 40 and a status bar from 580 gives (0, 40, 800, 580).
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    if (!main)
        return TRect();
    int l = 0, t = 0, r = main->ClientWidth(), b = main->ClientHeight();
    for (int i = 0; i < main->ControlCount(); ++i) {
        TControl* c = main->Controls(i);
        if (!c->Visible())
            continue;
        switch (c->Align()) {
        case alLeft: l = std::max(l, c->Left() + c->Width()); break;
        case alTop: t = std::max(t, c->Top() + c->Height()); break;
        case alRight: r = std::min(r, c->Left()); break;
        case alBottom: b = std::min(b, c->Top()); break;
        default: break;
        }
    }
    // Controls that overlap give an empty rectangle rather than a negative width or height.
    return TRect(l, t, std::max(l, r), std::max(t, b));
}

bool TspFormSkinner::IsMaximizedMDIChild() const
{
    return FForm->FormStyle() == fsMDIChild && FWindowState == wsMaximized;
}

// The active child is preferred if it is maximized; otherwise the frontmost maximized one is
// taken. Null for a form that is not an MDI main form.
TCustomForm* TspFormSkinner::GetMaximizedMDIChild()
{
    if (FForm->FormStyle() != fsMDIForm)
        return nullptr;
    TCustomForm* active = FForm->ActiveMDIChild();
    if (TspFormSkinner* s = FindFormSkinner(active); s && s->FWindowStateInit == wsMaximized)
        return active;
    for (TCustomForm* c : Children(FForm))
        if (TspFormSkinner* s = FindFormSkinner(c); s && s->FWindowStateInit == wsMaximized)
            return c;
    return nullptr;
}

// Searches the application's MDI main form, so it can be called on a child's component too, and
// does not favour the active child.
TspFormSkinner* TspFormSkinner::FindMaximizedMDIChildForm()
{
    for (TCustomForm* c : Children(MDIMainForm()))
        if (TspFormSkinner* s = FindFormSkinner(c); s && s->FWindowStateInit == wsMaximized)
            return s;
    return nullptr;
}

TspFormSkinner* TspFormSkinner::FindActiveMDIChildForm()
{
    TCustomForm* main = MDIMainForm();
    return main ? FindFormSkinner(main->ActiveMDIChild()) : nullptr;
}

std::string TspFormSkinner::FrameCaptionText() const
{
    // A maximized child has no caption of its own, so its text is joined to the main form's:
    // "Editor" with a maximized "Doc1" reads "Editor - [Doc1]". The const_cast is needed because
    // the lookup is not a const method.
    std::string text = FForm->Caption();
    if (FForm->FormStyle() == fsMDIForm && FMDIChildMaximized)
        if (TCustomForm* child = const_cast<TspFormSkinner*>(this)->GetMaximizedMDIChild())
            text += " - [" + child->Caption() + "]";
    return text;
}

// ---- commands on all children ----

namespace {

// Tile and cascade start alike: every child restored, then the list and
// the free area's size; false for a form without children.
bool PrepareLayout(TspFormSkinner* Self, std::vector<TCustomForm*>& Kids, int& W, int& H)
{
    TCustomForm* form = Self->Form();
    if (form->FormStyle() != fsMDIForm || form->MDIChildCount() == 0)
        return false;
    // Restoring runs the children's handlers, which may close some of them. The list is therefore
    // taken afterwards, and it can be empty although there were children at the start.
    Self->RestoreAll();
    Kids = Children(form);
    const TRect r = Self->GetMDIClientRect();
    W = r.Width();
    H = r.Height();
    return !Kids.empty();
}

}  // namespace

void TspFormSkinner::Tile()
{
    if (TileMode == tbHorizontal)
        TileHorizontal();
    else
        TileVertical();
}

// Fills columns from the right, each from the bottom up. Five children in 600 by 600: two columns,
// three rows, so three windows of 300 by 200 stand on the right. The remaining two then share the
// left column at 300 by 300.
void TspFormSkinner::TileHorizontal()
{
    std::vector<TCustomForm*> kids;
    int w = 0, h = 0;
    if (!PrepareLayout(this, kids, w, h))
        return;
    const int n = static_cast<int>(kids.size());
    int cols = std::max(1, static_cast<int>(std::trunc(std::sqrt(static_cast<double>(n)))));
    // The division rounds down; one more row makes room for the remainder. Five children in two
    // columns give 2 and then 3 rows.
    int rows = n / cols;
    if (cols * rows < n)
        ++rows;
    const int cw = w / cols;
    int ch = h / std::max(1, rows);
    int right = w, bottom = h, colsLeft = cols;
    // From the last child at the bottom right to the first at the top left.
    for (int i = n - 1; i >= 0; --i) {
        const int x = std::max(0, right - cw), y = std::max(0, bottom - ch);
        kids[static_cast<size_t>(i)]->SetBounds(x, y, cw, ch);
        bottom -= ch;
        // The next window no longer fits above: start the column to the left. With no child left
        // to place there is nothing to recompute.
        if (bottom - ch < 0 && i > 0) {
            bottom = h;
            right -= cw;
            colsLeft = std::max(1, colsLeft - 1);
            // Children 0 to i - 1 are still unplaced, so i is their number. They are spread over
            // the columns that remain, rounded up, and the row height follows from that.
            const int left = i;
            const int perCol = std::max(1, (left + colsLeft - 1) / colsLeft);
            ch = std::max(1, h / perCol);
        }
    }
}

// Fills columns from the left, each from the top down, and the later columns take the surplus.
// Five children in 600 by 600: two of 300 by 300 on the left, then three of 300 by 200 on the
// right.
void TspFormSkinner::TileVertical()
{
    std::vector<TCustomForm*> kids;
    int w = 0, h = 0;
    if (!PrepareLayout(this, kids, w, h))
        return;
    const int n = static_cast<int>(kids.size());
    const int rows = std::max(1, static_cast<int>(std::trunc(std::sqrt(static_cast<double>(n)))));
    int cols = std::max(1, n / rows);
    const int cw = w / cols;
    int ch = h / rows;
    int x = 0, y = 0, colsLeft = cols;
    for (int i = 0; i < n; ++i) {
        kids[static_cast<size_t>(i)]->SetBounds(x, y, cw, ch);
        y += ch;
        if (y + ch > h && i < n - 1) {
            y = 0;
            x += cw;
            colsLeft = std::max(1, colsLeft - 1);
            // The children still unplaced are divided by the columns left, rounding down; the last
            // column gets whatever remains. The lower limits keep both divisors and the height
            // above zero.
            ch = std::max(1, h / std::max(1, (n - (i + 1)) / colsLeft));
        }
    }
}

// Places the windows diagonally from the rearmost child at the top left to the front one, so that
// each title stays visible above the next window.
void TspFormSkinner::Cascade()
{
    std::vector<TCustomForm*> kids;
    int w = 0, h = 0;
    if (!PrepareLayout(this, kids, w, h))
        return;
    const int n = static_cast<int>(kids.size());
    // The offset is the height of the frame above a child's client area: taken from the skin if
    // there is one, otherwise the default caption plus 3.
    int step = FSkinSupport ? NewClRect.top : DefCaptionHeight() + 3;
    // A skin whose client starts at the top row still cascades.
    step = std::max(1, step);
    // The number of offsets that fit into a fifth of the width. With w = 1000 and a step of 25
    // that is 200 / 25 = 8.
    const int d = (w - static_cast<int>(std::nearbyint(w * 0.8))) / step;
    int cw, ch;
    // With w = 1000, a step of 25 and d = 8: three children are 1000 - 2 * 25 = 950 wide, so the
    // last ends at the right edge. Ten children are 800 wide, and the cascade starts over once it
    // runs out of room.
    if (d > n) {
        cw = w - (n - 1) * step;
        ch = h - (n - 1) * step;
    } else {
        cw = w - d * step;
        ch = h - d * step;
    }
    cw = std::max(cw, GetMinWidth());
    ch = std::max(ch, GetMinHeight());
    int p = 0;
    for (int i = n - 1; i >= 0; --i) {
        TCustomForm* c = kids[static_cast<size_t>(i)];
        // A child with a fixed border keeps its own size and is merely moved.
        const bool own = c->BorderStyle() == bsSingle;
        const int cwi = own ? c->Width() : cw, chi = own ? c->Height() : ch;
        // A window that would stick out at the right or bottom starts a new cascade at the top
        // left.
        if (p + cwi > w || p + chi > h)
            p = 0;
        c->SetBounds(p, p, cwi, chi);
        p += step;
    }
}

namespace {

// Runs Step on each child of Main that is still there as its turn comes: a
// child's window-state handler may free it, another child or Main's
// component (Watched), after which the walk ends.
template <class TStep>
void WalkChildren(const TObject* Watched, TCustomForm* Main, TStep Step)
{
    const TLifeWatch watch(Watched);
    for (TCustomForm* c : Children(Main)) {
        // The list is read again before every step and the pointer is just compared with it, so a
        // child freed meanwhile is skipped without being touched.
        const std::vector<TCustomForm*> now = Children(Main);
        if (std::find(now.begin(), now.end(), c) == now.end())
            continue;
        Step(c);
        if (watch.Gone())
            return;
    }
}

}  // namespace

// Children without a skin component are left as they are.
void TspFormSkinner::MinimizeAll()
{
    WalkChildren(this, FForm, [](TCustomForm* c) {
        if (TspFormSkinner* s = FindFormSkinner(c))
            s->SetWindowState(wsMinimized);
    });
}

// A child without the maximize icon keeps its state, just as its user could not maximize it from
// the frame.
void TspFormSkinner::MaximizeAll()
{
    WalkChildren(this, FForm, [](TCustomForm* c) {
        if (TspFormSkinner* s = FindFormSkinner(c); s && s->FBorderIcons.Contains(spforms::biMaximize))
            s->SetWindowState(wsMaximized);
    });
}

void TspFormSkinner::RestoreAllExcept(HWND AFormHandle)
{
    WalkChildren(this, FForm, [AFormHandle](TCustomForm* c) {
        // A null handle excludes nobody, which is how RestoreAll uses this method.
        if (AFormHandle && c->HandleAllocated() && c->Handle() == AFormHandle)
            return;
        TspFormSkinner* s = FindFormSkinner(c);
        if (!s)
            return;
        // The state change runs the child's handlers, which may free its component; the roll-up
        // below must not read it then.
        const TLifeWatch child(s);
        if (s->FWindowStateInit != wsNormal)
            s->SetWindowState(wsNormal);
        // Unrolling comes second and is skipped if the child did not reach the normal state.
        if (!child.Gone() && s->FRollUpState && s->FWindowStateInit == wsNormal)
            s->SetRollUpState(false);
    });
}

void TspFormSkinner::RestoreAll() { RestoreAllExcept(nullptr); }

void TspFormSkinner::CloseAll()
{
    if (FForm->FormStyle() != fsMDIForm)
        return;
    // A child's close may free it or others: take the list first and
    // check each one is still there.
    std::vector<TCustomForm*> kids = Children(FForm);
    // Runs from the back to the front. A child that refuses to close stays, and the loop goes on
    // with the others.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        std::vector<TCustomForm*> now = Children(FForm);
        if (std::find(now.begin(), now.end(), *it) != now.end())
            (*it)->Close();
    }
}

// ---- the window menu ----

void TspFormSkinner::MDIItemClick(TObject* Sender)
{
    auto* item = dynamic_cast<TComponent*>(Sender);
    TCustomForm* main = MDIMainForm();
    if (!item || !main)
        return;
    // The name is copied before any child is touched, because restoring or showing one may remake
    // the menu entries and free the sender. "Form2_FSKCHILDITEM" becomes "Form2".
    std::string name = item->Name();
    const size_t at = name.find(kChildItemSuffix);
    if (at != std::string::npos)
        name.erase(at, std::string(kChildItemSuffix).size());
    // Children of the same name share an entry: every one of them shows.
    // A child's OnRestore may free it, or others, or this component.
    WalkChildren(this, main, [&name](TCustomForm* c) {
        if (c->Name() != name)
            return;
        // Watches the form itself, not its component, since Show is called on the form.
        const TLifeWatch child(c);
        if (TspFormSkinner* s = FindFormSkinner(c); s && s->FWindowStateInit == wsMinimized)
            s->SetWindowState(wsNormal);
        if (!child.Gone())
            c->Show();
    });
}

namespace {

// Null for a missing menu or child, so callers can pass on what they have without testing it. If
// names repeat, the first entry is returned.
TMenuItem* ChildItem(TMenuItem* Menu, TCustomForm* Child)
{
    if (!Menu || !Child)
        return nullptr;
    const std::string want = Child->Name() + kChildItemSuffix;
    for (int i = 0; i < Menu->Count(); ++i)
        if (Menu->Items(i)->Name() == want)
            return Menu->Items(i);
    return nullptr;
}

}  // namespace

// Called each time a child is shown; an entry found under the child's name ends it, so showing
// again adds no second one.
void TspFormSkinner::AddChildToMenu(TCustomForm* Child)
{
    TCustomForm* main = MDIMainForm();
    TMenuItem* menu = main ? main->WindowMenu() : nullptr;
    if (!menu || !Child || ChildItem(menu, Child))
        return;
    // Owned by the child's component, so the entry goes when that component does. This is why a
    // shared entry has to be remade in DeleteChildFromMenu.
    auto* item = new TMenuItem(this);
    try {
        item->SetName(Child->Name() + kChildItemSuffix);
    } catch (const Exception&) {
        // a name the component already holds: the entry stays unnamed
    }
    item->SetCaption(Child->Caption());
    // Either component can answer the click, as MDIItemClick looks up the main form itself. The
    // main form's is preferred because it outlasts the child.
    if (TspFormSkinner* ms = FindFormSkinner(main))
        item->OnClick = MakeEvent(ms, &TspFormSkinner::MDIItemClick);
    else
        item->OnClick = MakeEvent(this, &TspFormSkinner::MDIItemClick);
    menu->Add(item);
}

void TspFormSkinner::DeleteChildFromMenu(TCustomForm* Child)
{
    TCustomForm* main = MDIMainForm();
    TMenuItem* menu = main ? main->WindowMenu() : nullptr;
    if (!menu)
        return;
    if (TMenuItem* item = ChildItem(menu, Child)) {
        delete item;
        // Another child of the same name keeps the shared entry (made anew by
        // its own component, as the entry may have been this child's).
        for (TCustomForm* c : Children(main))
            if (c != Child && c->Name() == Child->Name()) {
                if (TspFormSkinner* s = FindFormSkinner(c))
                    s->AddChildToMenu(c);
                // The remade entry starts unchecked, so the mark of the active child is set again.
                UpDateChildActiveInMenu();
                // One entry serves all children of that name; remaking it once is enough.
                break;
            }
    }
    // No child left: no entry of one either.
    if (main->MDIChildCount() == 0)
        for (int i = menu->Count() - 1; i >= 0; --i)
            if (menu->Items(i)->Name().find(kChildItemSuffix) != std::string::npos) {
                delete menu->Items(i);
                break;
            }
}

void TspFormSkinner::UpDateChildCaptionInMenu(TCustomForm* Child)
{
    TCustomForm* main = MDIMainForm();
    // Child is read only when an entry was found, which rules out a null one.
    if (TMenuItem* item = ChildItem(main ? main->WindowMenu() : nullptr, Child))
        item->SetCaption(Child->Caption());
}

void TspFormSkinner::UpDateChildActiveInMenu()
{
    TCustomForm* main = MDIMainForm();
    TMenuItem* menu = main ? main->WindowMenu() : nullptr;
    if (!menu)
        return;
    TCustomForm* active = main->ActiveMDIChild();
    // Children that share a name share the mark too. With no active child, the entries of all
    // children are unchecked.
    const std::string want = active ? active->Name() + kChildItemSuffix : std::string();
    for (int i = 0; i < menu->Count(); ++i) {
        TMenuItem* item = menu->Items(i);
        // Other items of the window menu are passed over, so their own check marks survive.
        if (item->Name().find(kChildItemSuffix) != std::string::npos)
            item->SetChecked(active && item->Name() == want);
    }
}

// ---- the tabs bar ----

void TspFormSkinner::SetMDITabsBar(TspSkinMDITabsBar* Value)
{
    SetComponentReference(this, FMDITabsBar, Value);
}

// Clears the pointers to components that are being removed. The rest of the code tests them for
// null before use, so a missed one would be used after it is gone.
void TspFormSkinner::MDINotification(TComponent* AComponent, TOperation Operation)
{
    if (Operation != opRemove)
        return;
    if (AComponent == FMDITabsBar)
        FMDITabsBar = nullptr;
    // The bars are the form's child controls too: the form may free them first.
    if (AComponent == FMDIHScrollBar)
        FMDIHScrollBar = nullptr;
    if (AComponent == FMDIVScrollBar)
        FMDIVScrollBar = nullptr;
}

// The child's own component asks its handler, and the tab goes to the main form's bar. Without a
// handler's objection the child is accepted.
void TspFormSkinner::AddChildToBar(TCustomForm* Child)
{
    TspFormSkinner* ms = MainSkinner();
    if (!ms || !ms->FMDITabsBar)
        return;
    bool accept = true;
    // A false answer ends the method at once, because the handler may have freed this component;
    // nothing of it may be read after that.
    if (!RaiseEvent(this, OnAcceptToMDITabsBar, accept))
        return;
    if (accept)
        ms->FMDITabsBar->AddTab(Child);
}

void TspFormSkinner::DeleteChildFromBar(TCustomForm* Child)
{
    if (TspFormSkinner* ms = MainSkinner(); ms && ms->FMDITabsBar)
        ms->FMDITabsBar->DeleteTab(Child);
}

void TspFormSkinner::RefreshMDIBarTab(TCustomForm* Child)
{
    if (TspFormSkinner* ms = MainSkinner(); ms && ms->FMDITabsBar)
        ms->FMDITabsBar->RefreshTab(Child);
}

void TspFormSkinner::UpdateMDITabsBar()
{
    if (TspFormSkinner* ms = MainSkinner(); ms && ms->FMDITabsBar)
        ms->FMDITabsBar->UpdateTabs();
}

void TspFormSkinner::UpdateMainMenuBarItems()
{
    // The menu bar re-reads its items when it shows a merged child menu;
    // the bar repaints for the maximized child's buttons.
    if (TspFormSkinner* ms = MainSkinner(); ms && ms->MainMenuBar) {
        TspSkinMainMenuBar* bar = ms->MainMenuBar;
        // Another active child may bring its own menu, or take one away.
        if (bar->ChildMenuIn || bar->GetChildMainMenu())
            bar->UpDateItems();
        // Done even when no menu is merged, since the buttons depend on the maximized child and
        // not on its menu.
        bar->SyncMDIChildButtons();
    }
}

// ---- children filling and minimized slots ----

void TspFormSkinner::FillMDIChildren()
{
    if (FForm->FormStyle() != fsMDIForm)
        return;
    for (TCustomForm* c : Children(FForm))
        if (c->HandleAllocated()) {
            // A child's OnResize may free this component.
            SendMessage(c->Handle(), WM_MDICHILDFILL, 0, 0);
            // Tells whether this component was freed while the message was handled. If so, neither
            // the members nor the rest of the loop may be used.
            if (TWindowProcHook::Went())
                return;
        }
    // Without scroll bars the minimized children are put back into their slots along the bottom,
    // which has moved with the new size.
    if (!ShowMDIScrollBars)
        ArrangeMinimizedChildren();
}

// Each child asks for the first slot not taken by another, ignoring its own place. A child already
// in the lowest slot stays, and gaps left by others are closed.
void TspFormSkinner::ArrangeMinimizedChildren()
{
    for (TCustomForm* c : Children(FForm))
        if (TspFormSkinner* s = FindFormSkinner(c); s && s->FWindowStateInit == wsMinimized) {
            const TPoint p = s->MDIMinimizedPosition();
            c->SetBounds(p.x, p.y, c->Width(), c->Height());
        }
}

// Finds a slot by going right along the bottom and then up row by row. In an area of 500 by 300
// with slots of 160 by 30 the places are x = 0, 160, 320 at y = 270, then x = 0 at y = 240.
TPoint TspFormSkinner::MDIMinimizedPosition()
{
    // At least 1 in each direction, so that every turn of the search moves on and the loop comes
    // to an end.
    const int w = std::max(GetMinWidth(), 1), h = std::max(GetMinHeight(), 1);
    const TRect area = GetMDIClientRect();
    const int aw = area.Width(), ah = area.Height();
    auto occupied = [&](int x, int y) {
        for (TCustomForm* c : Children(MDIMainForm())) {
            if (c == FForm)
                continue;
            TspFormSkinner* s = FindFormSkinner(c);
            // A slot counts as taken when a minimized child stands at exactly that position; one
            // dragged elsewhere does not block it.
            if (s && s->FWindowStateInit == wsMinimized && c->Left() == x && c->Top() == y)
                return true;
        }
        return false;
    };
    int x = 0, y = ah - h;
    while (occupied(x, y)) {
        x += w;
        if (x + w > aw) {
            x = 0;
            y -= h;
        }
        // The area is full: fall back to the bottom left slot, on top of the child already there.
        if (y < 0)
            return TPoint(0, ah - h);
    }
    return TPoint(x, y);
}

// ---- a child's window-state steps ----

// A new size lays the child's frame out (OnChangeClientRect) and the main
// form's steps change the other children's states (their handlers): any of
// them may free this component, asked after each step.
void TspFormSkinner::MDIChildMaximize()
{
    const TLifeWatch watch(this);
    // The frame and its objects disappear with maximizing, so the hover timer is stopped and no
    // object may stay active or pressed.
    MouseTimer->SetEnabled(false);
    ActiveObject = -1;
    MouseCaptureObject = -1;
    const TRect r = GetMDIClientRect();
    // Remembered before the bounds are set: if nothing changes, no resize follows to lay out the
    // frame, and UpdateSkinFrame has to be called below.
    const bool same = FForm->Left() == 0 && FForm->Top() == 0 && FormWidth() == r.Width() && FormHeight() == r.Height();
    // The origin is (0, 0) because a child's position is relative to the MDI client window, not to
    // the main form.
    FForm->SetBounds(0, 0, r.Width(), r.Height());
    if (watch.Gone())
        return;
    // The frame goes: the whole window becomes the client.
    if (FForm->HandleAllocated())
        SetWindowPos(FForm->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (watch.Gone())
        return;
    if (same)
        UpdateSkinFrame(true);
    if (watch.Gone())
        return;
    // The main form answers by maximizing the other children as well and taking over the caption
    // and buttons.
    SendToMain(WM_MDICHILDMAXIMIZED);
}

// SWP_FRAMECHANGED makes Windows ask for the client area again although the size stays the same,
// so the frame a maximized child lacked comes back.
void TspFormSkinner::MDIChildMinimized()
{
    const TLifeWatch watch(this);
    if (FForm->HandleAllocated())
        SetWindowPos(FForm->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (watch.Gone())
        return;
    // Comes first so that the main form finds out afresh whether a maximized child is left. If
    // there is none, it ignores the next message.
    SendToMain(WM_MDICHILDRESTORED);
    if (watch.Gone())
        return;
    // Restores the other maximized children. The handle singles out this one, which would
    // otherwise be restored from its minimized state at once.
    SendToMain(WM_MDIRESTOREALLEXCEPT, FForm->HandleAllocated() ? reinterpret_cast<WPARAM>(FForm->Handle()) : 0);
}

// As in MDIChildMinimized, but without an exception: if another child is still maximized, all of
// them are restored, since children are maximized together or not at all.
void TspFormSkinner::MDIChildRestored()
{
    const TLifeWatch watch(this);
    if (FForm->HandleAllocated())
        SetWindowPos(FForm->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (watch.Gone())
        return;
    SendToMain(WM_MDICHILDRESTORED);
    if (watch.Gone())
        return;
    SendToMain(WM_MDIRESTOREALL);
}

void TspFormSkinner::MDIChildDestroyed()
{
    if (FForm->FormStyle() != fsMDIChild)
        return;
    StopTimers();
    // Reset before the main form is told, so that its search for a maximized child does not find
    // the one going away.
    FWindowState = FWindowStateInit = wsNormal;
    DeleteChildFromMenu(FForm);
    DeleteChildFromBar(FForm);
    SendToMain(WM_MDICHILDRESTORED);
    UpdateMainMenuBarItems();
    UpdateMDITabsBar();
    // The handle makes the main form leave this window out when it measures its children for the
    // scroll bars.
    SendToMain(WM_MDICHILDCHANGED, FForm->HandleAllocated() ? reinterpret_cast<WPARAM>(FForm->Handle()) : 0);
}

// ---- scroll bars ----

void TspFormSkinner::CreateMDIScrollBars()
{
    // Makes the bars once, for an MDI main form and not in the designer. Calling again is
    // harmless, which UpdateMDIScrollBars uses for a form whose style was set late.
    if (FMDIHScrollBar || FForm->FormStyle() != fsMDIForm || ComponentState().Contains(csDesigning))
        return;
    auto make = [this](TScrollBarKind Kind, const char* Name, void (TspFormSkinner::*Up)(TObject*),
                       void (TspFormSkinner::*Down)(TObject*), void (TspFormSkinner::*Step)(TObject*)) {
        auto* b = new TspSkinScrollBar(this);
        b->SetKind(Kind);
        // Stays hidden until UpdateMDIScrollBars finds a child reaching outside the area.
        b->SetVisible(false);
        if (Kind == sbHorizontal)
            b->SetHeight(17);
        else
            b->SetWidth(17);
        b->SetSkinDataName(Name);
        b->SetSkinData(FSD);
        b->OnUpButtonClick = MakeEvent(this, Up);
        b->OnDownButtonClick = MakeEvent(this, Down);
        b->OnPageUp = MakeEvent(this, Step);
        b->OnPageDown = MakeEvent(this, Step);
        b->OnLastChange = MakeEvent(this, Step);
        // Owned by this component but a child control of the form, so either may free it first;
        // MDINotification clears the pointer.
        b->SetParent(FForm);
        return b;
    };
    FMDIHScrollBar = make(sbHorizontal, "hscrollbar", &TspFormSkinner::MDIHScrollUp, &TspFormSkinner::MDIHScrollDown,
                          &TspFormSkinner::MDIHScrollStep);
    FMDIVScrollBar = make(sbVertical, "vscrollbar", &TspFormSkinner::MDIVScrollUp, &TspFormSkinner::MDIVScrollDown,
                          &TspFormSkinner::MDIVScrollStep);
}

// The Up button raises the position by 10, and Down lowers it. The step then reads the position
// back from the bar, so the children move by what the bar really took.
void TspFormSkinner::MDIHScrollUp(TObject*)
{
    FMDIHScrollBar->SetPosition(FMDIHScrollBar->Position() + 10);
    MDIHScrollStep(nullptr);
}

void TspFormSkinner::MDIHScrollDown(TObject*)
{
    FMDIHScrollBar->SetPosition(FMDIHScrollBar->Position() - 10);
    MDIHScrollStep(nullptr);
}

void TspFormSkinner::MDIVScrollUp(TObject*)
{
    FMDIVScrollBar->SetPosition(FMDIVScrollBar->Position() + 10);
    MDIVScrollStep(nullptr);
}

void TspFormSkinner::MDIVScrollDown(TObject*)
{
    FMDIVScrollBar->SetPosition(FMDIVScrollBar->Position() - 10);
    MDIVScrollStep(nullptr);
}

// The children move by how far the bar went since they last moved.
void TspFormSkinner::MDIHScrollStep(TObject*)
{
    if (!FMDIHScrollBar)
        return;
    // From position 30 to 45 the difference is 15 and the children go 15 to the left, opposite to
    // the bar.
    const int d = FMDIHScrollBar->Position() - FOldHSrollBarPosition;
    // Stored before the children move, so a step that arrives meanwhile does not count the same
    // distance again.
    FOldHSrollBarPosition = FMDIHScrollBar->Position();
    if (d != 0)
        MoveMDIChildren(-d, 0);
}

void TspFormSkinner::MDIVScrollStep(TObject*)
{
    if (!FMDIVScrollBar)
        return;
    const int d = FMDIVScrollBar->Position() - FOldVSrollBarPosition;
    FOldVSrollBarPosition = FMDIVScrollBar->Position();
    if (d != 0)
        MoveMDIChildren(0, -d);
}

void TspFormSkinner::MoveMDIChildren(int DX, int DY)
{
    // Moving a child makes it send WM_MDICHILDCHANGED, on which the main form would set new ranges
    // in the middle of the scroll. The flag makes it ignore those messages.
    FStopCheckChildMove = true;
    for (TCustomForm* c : Children(FForm))
        if (c->Visible())
            c->SetBounds(c->Left() + DX, c->Top() + DY, c->Width(), c->Height());
    FStopCheckChildMove = false;
    // The bars' visibility is checked, but range and position are left alone so that the bar in
    // use does not jump under the user's hand.
    UpdateMDIScrollBars(false);
}

void TspFormSkinner::AlignMDIScrollBars()
{
    if (FForm->FormStyle() != fsMDIForm || !FMDIHScrollBar || !FMDIVScrollBar)
        return;
    const bool hv = FMDIHScrollBar->Visible(), vv = FMDIVScrollBar->Visible();
    if (!hv && !vv)
        return;
    const TRect r = GetMDIClientRect();
    const int hh = FMDIHScrollBar->Height(), vw = FMDIVScrollBar->Width();
    FMDIHScrollBar->SetBoth(hv && vv);
    if (hv)
        FMDIHScrollBar->SetBounds(r.left, r.bottom - hh, r.Width(), hh);
    // The horizontal bar takes the full width and the vertical one ends above it: in an area 600
    // high with a bar of 17 it is 583 high.
    if (vv)
        FMDIVScrollBar->SetBounds(r.right - vw, r.top, vw, hv ? r.Height() - hh : r.Height());
    // Over the client window, which covers the same area.
    for (TspSkinScrollBar* b : {FMDIHScrollBar, FMDIVScrollBar})
        if (b->Visible() && b->HandleAllocated())
            SetWindowPos(b->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TspFormSkinner::UpdateMDIScrollBars(bool AUpdateRange)
{
    // A main form whose style was set after this component was made.
    if (!FMDIHScrollBar)
        CreateMDIScrollBars();
    if (!FMDIHScrollBar || !FMDIVScrollBar)
        return;
    // Two passes are the limit, so bars that keep changing each other's room cannot loop for ever.
    for (int pass = 0; pass < 2; ++pass) {
        TspSkinScrollBar* const hb = FMDIHScrollBar;
        TspSkinScrollBar* const vb = FMDIVScrollBar;
        if (hb->SkinData() != FSD)
            hb->SetSkinData(FSD);
        if (vb->SkinData() != FSD)
            vb->SetSkinData(FSD);
        // A maximized child fills the area exactly, so there is nothing to scroll.
        if (FMDIChildMaximized || !ShowMDIScrollBars) {
            hb->SetVisible(false);
            vb->SetVisible(false);
            return;
        }
        const TRect r = GetMDIClientRect();
        const int W = r.Width(), H = r.Height();
        // Start values beyond any real position. With no visible child they stay as they are and
        // neither bar is needed.
        int minLeft = 100000, minTop = 100000, maxRight = -100000, maxBottom = -100000;
        for (TCustomForm* c : Children(FForm)) {
            // ChangeVisibleChildHanle names a child that is going away; it may still be in the
            // list but must not count.
            if (!c->Visible() || (c->HandleAllocated() && c->Handle() == ChangeVisibleChildHanle))
                continue;
            minLeft = std::min(minLeft, c->Left());
            minTop = std::min(minTop, c->Top());
            maxRight = std::max(maxRight, c->Left() + c->Width());
            maxBottom = std::max(maxBottom, c->Top() + c->Height());
        }
        // One bar takes room from the other direction. With W = 800, a child reaching to 790 fits,
        // but if a vertical bar of 17 is needed, only 783 are left and the horizontal bar is
        // needed too.
        bool needH = minLeft < 0 || W < maxRight, needV = minTop < 0 || H < maxBottom;
        if (needV && !needH)
            needH = minLeft < 0 || W - vb->Width() < maxRight;
        else if (needH && !needV)
            needV = minTop < 0 || H - hb->Height() < maxBottom;
        bool changed = false;
        if (needH != hb->Visible()) {
            // Placed before it is shown, so it does not flash up at its old position.
            if (needH)
                hb->SetBounds(r.left, r.bottom - hb->Height(), W, hb->Height());
            hb->SetVisible(needH);
            changed = true;
        }
        if (needV != vb->Visible()) {
            if (needV)
                vb->SetBounds(r.right - vb->Width(), r.top, vb->Width(), needH ? H - hb->Height() : H);
            vb->SetVisible(needV);
            changed = true;
        }
        AlignMDIScrollBars();
        if (hb->Visible()) {
            // The range covers the visible area as well as the children, so an area larger than
            // they are does not shrink it.
            minLeft = std::min(minLeft, 0);
            maxRight = std::max(maxRight, W);
            if (AUpdateRange) {
                // With minLeft = -50, maxRight = 900 and W = 800 the range is 0 to 949 and the
                // position 50: scrolling back to 0 moves the children 50 to the right, and the
                // leftmost one is at the edge.
                hb->SetRange(0, maxRight - minLeft - 1, -minLeft, vb->Visible() ? W - vb->Width() : W);
                // Takes over the position just set as the base for the next step; otherwise that
                // step would move the children by the adjustment.
                FOldHSrollBarPosition = hb->Position();
            }
            hb->SetLargeChange(std::max(1, hb->PageSize()));
        }
        if (vb->Visible()) {
            minTop = std::min(minTop, 0);
            maxBottom = std::max(maxBottom, H);
            if (AUpdateRange) {
                vb->SetRange(0, maxBottom - minTop - 1, -minTop, hb->Visible() ? H - hb->Height() : H);
                FOldVSrollBarPosition = vb->Position();
            }
            vb->SetLargeChange(std::max(1, vb->PageSize()));
        }
        // A bar that came or went changes the room of the other: once more.
        if (!changed || (!hb->Visible() && !vb->Visible()))
            return;
    }
}

// ---- the window procedure's MDI steps ----

bool TspFormSkinner::MDIWndProcStep(TMessage& Message)
{
    const bool mainForm = FForm->FormStyle() == fsMDIForm;
    switch (Message.Msg) {
    case WM_MDICHILDFILL:
        if (FForm->FormStyle() == fsMDIChild && FWindowState == wsMaximized) {
            const TRect r = GetMDIClientRect();
            FForm->SetBounds(0, 0, r.Width(), r.Height());
        }
        return false;
    case WM_MDICHILDMAXIMIZED:
        // MaximizeAll makes the other children send this same message. The flag turns those away,
        // so one pass covers all of them.
        if (!mainForm || FInMaximizeAll)
            return false;
        // Set before the frame is redrawn, because FrameCaptionText and the menu bar's buttons
        // depend on it.
        FMDIChildMaximized = true;
        UpDateFormNC();
        UpdateMainMenuBarItems();
        FInMaximizeAll = true;
        MaximizeAll();
        FInMaximizeAll = false;
        UpDateFormNC();
        UpdateMainMenuBarItems();
        UpdateMDIScrollBars(true);
        return true;
    case WM_MDICHILDRESTORED:
        // While all children are being restored their messages are ignored; the case that started
        // it updates everything once at the end.
        if (!mainForm || FInRestoreAll)
            return false;
        // Looked up rather than cleared, since another child may still be maximized.
        FMDIChildMaximized = GetMaximizedMDIChild() != nullptr;
        UpDateFormNC();
        UpdateMainMenuBarItems();
        UpdateMDIScrollBars(true);
        return true;
    case WM_MDICHILDCHANGED:
        if (!mainForm || FStopCheckChildMove)
            return false;
        // Holds for this one update only. It is null for an ordinary move or resize and names the
        // window when a child is being destroyed.
        ChangeVisibleChildHanle = reinterpret_cast<HWND>(Message.WParam);
        UpdateMDIScrollBars(true);
        ChangeVisibleChildHanle = nullptr;
        return true;
    case WM_MDIRESTOREALL:
    case WM_MDIRESTOREALLEXCEPT:
        // Without a maximized child there is nothing to undo, and a child merely minimized or
        // restored does not affect the others.
        if (!mainForm || !FMDIChildMaximized || FInRestoreAll)
            return false;
        FInRestoreAll = true;
        if (Message.Msg == WM_MDIRESTOREALL)
            RestoreAll();
        else
            RestoreAllExcept(reinterpret_cast<HWND>(Message.WParam));
        FInRestoreAll = false;
        FMDIChildMaximized = false;
        UpDateFormNC();
        UpdateMainMenuBarItems();
        UpdateMDIScrollBars(true);
        // The child left out has just been minimized, so the main form moves on to the next one.
        if (Message.Msg == WM_MDIRESTOREALLEXCEPT)
            FForm->Next();
        return true;
    // Asked by a child being shown, which joins the others if they are maximized.
    case WM_MDIISMAXIMIZED:
        Message.Result = mainForm && FMDIChildMaximized ? 1 : 0;
        return true;
    case WM_SKINCHANGEDMDI:
        // The message names the skin data that changed; one this form does not use is passed over.
        if (mainForm && FSD && Message.WParam == reinterpret_cast<WPARAM>(FSD))
            FillMDIChildren();
        return false;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        // A maximized child shows no frame: its caption and buttons are the
        // main form's.
        if (IsMaximizedMDIChild() && FSkinnableForm) {
            // For WM_NCCALCSIZE, leaving the proposed rectangle untouched makes the whole window
            // client area; for WM_NCPAINT nothing gets drawn.
            Message.Result = 0;
            return true;
        }
        return false;
    case WM_NCHITTEST:
        if (IsMaximizedMDIChild() && FSkinnableForm) {
            // The borders and caption are gone, so no point may be reported as a frame part that
            // could move or size the child.
            Message.Result = HTCLIENT;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Follow-up work after a message has been handled: keeps the window menu, the tabs, the main
// form's caption and its scroll bars in step with a child's changes.
void TspFormSkinner::MDIAfterStep(TMessage& Message)
{
    const bool child = FForm->FormStyle() == fsMDIChild;
    switch (Message.Msg) {
    case WM_SHOWWINDOW:
        // By the time the main form is shown its client window exists and can be hooked. Repeated
        // showing does no harm, as InstallMDIClientProc skips a window it already has.
        if (FForm->FormStyle() == fsMDIForm && Message.WParam)
            InstallMDIClientProc();
        if (!child)
            break;
        if (Message.WParam) {
            AddChildToMenu(FForm);
            // OnAcceptToMDITabsBar and the maximize's handlers may free this.
            AddChildToBar(FForm);
            if (TWindowProcHook::Went())
                return;
            UpDateChildActiveInMenu();
            UpdateMDITabsBar();
            TCustomForm* main = MDIMainForm();
            // Children are maximized together, so a new one follows if the others are. One without
            // the maximize icon stays in its normal state.
            if (main && main->HandleAllocated() && SendMessage(main->Handle(), WM_MDIISMAXIMIZED, 0, 0) == 1 &&
                FBorderIcons.Contains(spforms::biMaximize)) {
                SetWindowState(wsMaximized);
                if (TWindowProcHook::Went())
                    return;
            }
            SendToMain(WM_MDICHILDCHANGED);
        } else {
            // A hidden child is not offered in the menu or the tabs bar; showing it again adds
            // both.
            DeleteChildFromMenu(FForm);
            DeleteChildFromBar(FForm);
        }
        break;
    case WM_SETTEXT:
        if (!child)
            break;
        UpDateChildCaptionInMenu(FForm);
        RefreshMDIBarTab(FForm);
        // The main form's caption includes a maximized child's text, so its frame has to be
        // redrawn with it.
        if (FWindowState == wsMaximized)
            if (TspFormSkinner* ms = MainSkinner())
                ms->UpDateFormNC();
        break;
    // Another child became active: the merged menu, the marked tab, the checked menu entry and
    // possibly the main form's caption all depend on it.
    case WM_NCACTIVATE:
    case WM_MDIACTIVATE:
        if (!child)
            break;
        UpdateMainMenuBarItems();
        UpdateMDITabsBar();
        UpDateChildActiveInMenu();
        if (FWindowState == wsMaximized)
            if (TspFormSkinner* ms = MainSkinner())
                ms->UpDateFormNC();
        break;
    case WM_DESTROY:
        MDIChildDestroyed();
        break;
    case WM_MOVE:
    case WM_SIZE:
        if (child)
            SendToMain(WM_MDICHILDCHANGED);
        break;
    case WM_WINDOWPOSCHANGED:
        // A move alone may come without WM_MOVE from the class library.
        if (const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
            child && pos && !(pos->flags & SWP_NOMOVE))
            SendToMain(WM_MDICHILDCHANGED);
        break;
    case WM_ACTIVATE:
        if (FForm->FormStyle() == fsMDIForm)
            UpdateMainMenuBarItems();
        break;
    default:
        break;
    }
}

// ---- the MDI client's window procedure ----

void TspFormSkinner::InstallMDIClientProc()
{
    HWND client = FForm->ClientHandle();
    // Nothing to do for the window already hooked. If the form made its client window anew, the
    // handle differs and the old hook is removed first.
    if (!client || !IsWindow(client) || client == FSubclassedClient)
        return;
    RemoveMDIClientProc();
    FClientInstance.Install(client);
    FSubclassedClient = client;
    // Makes Windows ask for the client area again, now through MDIClientWndProc, which takes away
    // the window's edge.
    SetWindowPos(client, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(client, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
}

void TspFormSkinner::RemoveMDIClientProc()
{
    FClientInstance.Remove();
    FSubclassedClient = nullptr;
}

void TspFormSkinner::MDIClientWndProc(TMessage& Message)
{
    // Kept in a local variable so that the handle does not depend on a member while the calls
    // below run foreign code.
    HWND client = FSubclassedClient;
    // Answers whether this component is still there (a child's OnResize
    // may free it).
    auto prev = [&] { return FClientInstance.CallNext(Message); };
    switch (Message.Msg) {
    case WM_SIZE:
        // The former procedure goes first so that the client has finished its own sizing before
        // the children are fitted to it. False means this component is gone.
        if (!prev())
            return;
        FillMDIChildren();
        if (TWindowProcHook::Went())
            return;
        if (client)
            RedrawWindow(client, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
        // Comes last, because the ranges depend on where the children ended up.
        UpdateMDIScrollBars(true);
        return;
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        // Without a skin the default background is painted. Otherwise a picture meant for the MDI
        // area comes first, then the form's own background picture, and PaintBG serves a skin with
        // neither.
        if (dc && FSkinSupport && FSD) {
            if (FSD->MDIBGPictureIndex != -1)
                PaintBG3(dc);
            else if (FSD->BGPictureIndex == -1)
                PaintBG(dc);
            else
                PaintBG2(dc);
        } else {
            PaintMDIBGDefault(dc);
        }
        // Reports the background as erased, so it is not painted over with the class brush.
        Message.Result = 1;
        return;
    }
    // Both are answered without the former procedure: the client area is the whole window and no
    // edge is drawn.
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        Message.Result = 0;
        return;
    case WM_NCACTIVATE:
        Message.Result = 1;
        return;
    case WM_NCDESTROY:
        // The former procedure must still see this last message, so the hook is removed afterwards
        // and the handle forgotten; a new client window can then be hooked.
        if (!prev())
            return;
        FClientInstance.Remove();
        FSubclassedClient = nullptr;
        return;
    default:
        (void)prev();
        return;
    }
}

// Copies the form's caption into the caption objects that show it by default and redraws them.
// Objects with a text of their own are left alone.
void TspFormSkinner::UpdateCaptionObjectsText()
{
    if (!FSD || FSD->Empty)
        return;
    for (auto& o : ObjectList)
        if (auto* c = dynamic_cast<TspSkinCaptionObject*>(o.get()); c && c->DefaultCaption) {
            c->Caption = FForm->Caption();
            // OnCaptionPaint may free this, or change the skin and so the objects.
            const TLifeWatch drawn(c);
            DrawSkinObject(c);
            // Whatever freed the object has also made the list being walked invalid, so the loop
            // cannot go on to the next one.
            if (drawn.Gone())
                return;
        }
}
