/*
 * Shows one page of a stack at a time and keeps an optional button for each page in step with it.
 * The page list is shared: the string-list adapter holds a reference to the notebook's own vector
 * and edits it directly, adjusting the shown index as pages come and go. Changes of the active
 * page go through SetPageIndex, which swaps visibility, moves the focus, realigns the buttons and
 * raises OnPageChanged last. Changes to the list itself end in PagesChanged, which rebuilds the
 * buttons. Loading takes another path: pages add themselves while being read, ReadState then shows
 * one, and Loaded builds the buttons.
 */
#include "skin/controls/SkinNotebook.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/FormReader.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"

#include <algorithm>
#include <utility>

// ---- page ------------------------------------------------------------------------

TspSkinPage::TspSkinPage(TComponent* AOwner) : TspSkinPanel(AOwner)
{
    SetVisible(false);
    SetAlign(alClient);
    SetBorderStyle(TspSkinBorderStyle::bvNone);
    TControlStyle s = ControlStyle();
    // A designer normally shows even controls whose Visible is false; this style keeps the pages
    // not shown hidden there too.
    s.Include(csNoDesignVisible);
    SetControlStyle(s);
}

void TspSkinPage::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    // Only buttons mode has something to refresh. UpdateButton sets caption and picture together,
    // so the present caption is handed over again.
    if (auto* nb = dynamic_cast<TspSkinNotebook*>(Parent()); nb && nb->ButtonsMode()) {
        auto& pages = nb->FPageList;
        auto it = std::find(pages.begin(), pages.end(), this);
        if (it != pages.end())
            nb->UpdateButton(static_cast<int>(it - pages.begin()), Caption());
    }
}

void TspSkinPage::ReadState(TReader* Reader)
{
    // The page goes straight into the list rather than through Insert, so reading neither switches
    // pages nor rebuilds buttons for each one. The reading order becomes the page order.
    if (auto* nb = dynamic_cast<TspSkinNotebook*>(Reader->Parent()))
        nb->FPageList.push_back(this);
    TspSkinPanel::ReadState(Reader);
}

void TspSkinPage::WndProc(TMessage& Message)
{
    // At run time the page lets the pointer through to the notebook.
    if (Message.Msg == WM_NCHITTEST && !ComponentState().Contains(csDesigning)) {
        Message.Result = HTTRANSPARENT;
        return;
    }
    TspSkinPanel::WndProc(Message);
}

// ---- page button -----------------------------------------------------------------

TspPageButton::TspPageButton(TComponent* AOwner, TspSkinNotebook* ANoteBook, int APageIndex)
    : TspSkinSpeedButton(AOwner), FPageIndex(APageIndex), FNoteBook(ANoteBook)
{
    SetNumGlyphs(1);
    SetSpacing(5);
    // The skin piece name is copied when the button is made. A later change of the notebook's
    // ButtonSkinDataName reaches the buttons only at the next rebuild.
    SkinDataName = ANoteBook->ButtonSkinDataName();
}

void TspPageButton::ButtonClick()
{
    // The notebook's OnPageChanged may free the notebook, and its buttons with it.
    const TLifeWatch watch(this);
    // The page changes first, so the inherited click handling runs with the new page already
    // shown. For the page already shown this call does nothing, but the click still goes through.
    FNoteBook->SetPageIndex(FPageIndex);
    if (watch.Gone())
        return;
    TspSkinSpeedButton::ButtonClick();
}

// ---- page access -----------------------------------------------------------------

TspPageAccess::TspPageAccess(std::vector<TspSkinPage*>& APageList, TspSkinNotebook* ANotebook)
    : PageList(APageList), Notebook(ANotebook)
{
}

// The callers index PageList straight after this check, so they rely on IndexError not returning.
void TspPageAccess::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
}

std::string TspPageAccess::Get(int Index) const
{
    CheckIndex(Index);
    return PageList[Index]->Caption();
}

int TspPageAccess::GetCount() const { return static_cast<int>(PageList.size()); }

TObject* TspPageAccess::GetObject(int Index) const
{
    CheckIndex(Index);
    return PageList[Index];
}

void TspPageAccess::Put(int Index, const std::string& S)
{
    CheckIndex(Index);
    // A new caption changes neither the order nor the number of pages, so the one button is
    // updated in place instead of all being rebuilt.
    PageList[Index]->SetCaption(S);
    if (Notebook->ButtonsMode())
        Notebook->UpdateButton(Index, S);
}

int TspPageAccess::Add(const std::string& S)
{
    Insert(GetCount(), S);
    return GetCount() - 1;
}

void TspPageAccess::Insert(int Index, const std::string& S)
{
    // Index may equal the count, which appends; CheckIndex would refuse that.
    if (Index < 0 || Index > GetCount())
        IndexError(Index);
    auto* page = new TspSkinPage(Notebook);
    page->SetParent(Notebook);
    page->SetCaption(S);
    PageList.insert(PageList.begin() + Index, page);
    // The shown page moved one place on when the new one went before it.
    if (Notebook->FPageIndex >= Index)
        ++Notebook->FPageIndex;
    // The new page becomes the shown one. With page 0 shown and an insert at 0, the index has just
    // become 1, so this call sees a real change, shows the new page 0 and hides the old one at 1.
    // Had the index stayed 0, the call would return early.
    Notebook->SetPageIndex(Index);
    Notebook->PagesChanged();
}

void TspPageAccess::Delete(int Index)
{
    CheckIndex(Index);
    TspSkinPage* shown = Notebook->FPageIndex >= 0 ? PageList[Notebook->FPageIndex] : nullptr;
    TspSkinPage* page = PageList[Index];
    // The page leaves the list before it is freed, so Notification no longer finds it and does not
    // shift FPageIndex a second time.
    PageList.erase(PageList.begin() + Index);
    page->Free();
    if (shown == page)
        shown = nullptr;
    // Page 0 is shown afterwards, whichever page went.
    if (shown && !PageList.empty() && PageList.front() == shown) {
        // The shown page is already first, as when page 0 goes while page 1 is shown. Only its
        // index changes, and OnPageChanged is not raised.
        Notebook->FPageIndex = 0;
    } else {
        if (shown)
            shown->SetVisible(false);
        // With -1, SetPageIndex(0) cannot mistake page 0 for the one already shown, nor hide a
        // page by an outdated index. If no page is left, it ignores the 0 and the index stays -1.
        Notebook->FPageIndex = -1;
        Notebook->SetPageIndex(0);
    }
    Notebook->PagesChanged();
}

void TspPageAccess::Clear()
{
    std::vector<TspSkinPage*> pages;
    // The list is emptied before the pages are freed, so Notification finds nothing to erase and
    // the loop runs over a vector nobody else changes.
    pages.swap(PageList);
    Notebook->FPageIndex = -1;
    for (TspSkinPage* p : pages)
        p->Free();
    Notebook->PagesChanged();
}

void TspPageAccess::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    std::swap(PageList[CurIndex], PageList[NewIndex]);
    // The shown page keeps showing; its index follows it.
    int& shown = Notebook->FPageIndex;
    // With page 2 shown, Move(0, 2) puts that page at 0, and the index becomes 0. No page is shown
    // or hidden.
    if (shown == CurIndex)
        shown = NewIndex;
    else if (shown == NewIndex)
        shown = CurIndex;
    Notebook->PagesChanged();
}

// ---- notebook --------------------------------------------------------------------

TspSkinNotebook::TspSkinNotebook(TComponent* AOwner)
    : TspSkinPanel(AOwner), FAccess(std::make_unique<TspPageAccess>(FPageList, this))
{
    static const bool registered = (RegisterClasses<TspSkinPage>(), true);
    (void)registered;
    TControlStyle s = ControlStyle();
    // Controls belong on the pages, so the notebook itself does not take them in the designer.
    s.Exclude(csAcceptsControls);
    s.Exclude(csCaptureMouse);
    s.Exclude(csClickEvents);
    SetControlStyle(s);
    SetBorderStyle(TspSkinBorderStyle::bvFrame);
    SetBounds(Left(), Top(), 150, 150);
    // Add works on FPageList through the reference FAccess holds, so the list must stay declared
    // before FAccess. The page is shown at once as page 0; ReadState drops it when a description
    // is read.
    FAccess->Add("Default");
}

TspSkinNotebook::~TspSkinNotebook()
{
    // The buttons are freed while the notebook's members still exist. Once the base destructor
    // runs, this class's Notification is no longer called.
    RemoveButtons();
    // The pages, owned by the notebook, go with it.
    FPageList.clear();
}

void TspSkinNotebook::SetPages(TStrings* Value)
{
    FAccess->Assign(Value);
    PagesChanged();
}

void TspSkinNotebook::ShowPage(TspSkinPage* Page)
{
    Page->BringToFront();
    Page->SetSkinData(SkinData());
    Page->SetVisible(true);
    Page->SetAlign(alClient);
}

void TspSkinNotebook::SetPageIndex(int Value)
{
    // The pages may not have been read yet, so the number is kept unchecked; ReadState tests it
    // once they are in.
    if (ComponentState().Contains(csLoading)) {
        FPageIndex = Value;
        return;
    }
    if (Value == FPageIndex || Value < 0 || Value >= PageCount())
        return;
    TCustomForm* form = GetParentForm(this);
    // The focus leaves the page that goes.
    if (form && form->ActiveControl() && form->ActiveControl() != this && ContainsControl(form->ActiveControl()) &&
        CanFocus())
        form->SetActiveControl(this);
    // The new page is raised and shown before the old one is hidden, so there is no moment with
    // neither visible.
    ShowPage(FPageList[Value]);
    if (FPageIndex >= 0 && FPageIndex < PageCount())
        FPageList[FPageIndex]->SetVisible(false);
    FPageIndex = Value;
    if (form && form->ActiveControl() == this) {
        // The notebook holds the focus here, perhaps only since the step above. It goes on to the
        // first tab stop, or failing that to the first control of any kind.
        TWinControl* first = FindNextControl(nullptr, true, true, false);
        if (!first)
            first = FindNextControl(nullptr, true, false, false);
        if (first && first->CanFocus())
            form->SetActiveControl(first);
    }
    if (FButtonsMode) {
        // Buttons are realigned, not rebuilt, since a rebuild would free the button whose
        // ButtonClick may be running. The later ones go down from last to first, the others up
        // from first to last, to keep page order in both stacks: going from page 3 to 1 moves
        // button 3, then button 2.
        for (int i = static_cast<int>(FButtons.size()) - 1; i >= 0; --i)
            if (FButtons[i]->FPageIndex > FPageIndex && FButtons[i]->Align() != alBottom)
                FButtons[i]->SetAlign(alBottom);
        for (TspPageButton* b : FButtons)
            if (b->FPageIndex <= FPageIndex && b->Align() != alTop)
                b->SetAlign(alTop);
    }
    // Comes last because the handler may free the notebook; this method touches no member
    // afterwards.
    RaiseEvent(this, OnPageChanged, this);
}

std::string TspSkinNotebook::ActivePage() const
{
    if (FPageIndex < 0 || FPageIndex >= PageCount())
        return {};
    return FPageList[FPageIndex]->Caption();
}

void TspSkinNotebook::SetActivePage(const std::string& Value)
{
    const int i = FAccess->IndexOf(Value);
    if (i >= 0)
        SetPageIndex(i);
}

void TspSkinNotebook::SetButtonsMode(bool Value)
{
    if (FButtonsMode == Value)
        return;
    FButtonsMode = Value;
    if (Value)
        RebuildButtons();
    else
        RemoveButtons();
}

void TspSkinNotebook::SetImages(TCustomImageList* Value)
{
    SetComponentReference(this, FImages, Value);
    PagesChanged();
}

void TspSkinNotebook::PagesChanged()
{
    if (FButtonsMode)
        RebuildButtons();
}

void TspSkinNotebook::RemoveButtons()
{
    std::vector<TspPageButton*> buttons;
    // Freeing a button calls Notification, which erases from FButtons; swapping the list out first
    // keeps that away from this loop.
    buttons.swap(FButtons);
    for (TspPageButton* b : buttons)
        b->Free();
}

void TspSkinNotebook::RebuildButtons()
{
    // Old buttons go even when no page is left to give a button.
    RemoveButtons();
    for (int i = 0; i < PageCount(); ++i) {
        TspSkinPage* page = FPageList[i];
        auto* b = new TspPageButton(this, this, i);
        FButtons.push_back(b);
        // Starting at the notebook's lower edge places the new button after those already stacked,
        // which keeps the page order.
        b->SetTop(Height());
        // With page 2 of 0 to 4 shown, buttons 0 to 2 go to the top and 3 and 4 to the bottom.
        // With no page shown (-1), all go to the bottom.
        b->SetAlign(i > FPageIndex ? alBottom : alTop);
        b->SetParent(this);
        b->SetDefaultHeight(25);
        b->SetSkinData(SkinData());
        b->SetCaption(page->Caption());
        if (page->ImageIndex() != -1 && FImages && page->ImageIndex() < FImages->Count()) {
            b->SetImageList(FImages);
            b->SetImageIndex(page->ImageIndex());
        } else {
            b->SetImageIndex(-1);
        }
    }
}

void TspSkinNotebook::UpdateButton(int APageIndex, const std::string& ACaption)
{
    if (APageIndex < 0 || APageIndex >= PageCount())
        return;
    const int image = FPageList[APageIndex]->ImageIndex();
    // Buttons are matched by their page index, not by their place in FButtons, because a button
    // freed from outside leaves a gap there.
    for (TspPageButton* b : FButtons)
        if (b->FPageIndex == APageIndex) {
            b->SetCaption(ACaption);
            b->SetImageList(FImages);
            b->SetImageIndex(image);
            b->Invalidate();
        }
}

void TspSkinNotebook::Loaded()
{
    TspSkinPanel::Loaded();
    // ShowPage passed on the skin data known during ReadState; the shown page now gets the data as
    // it stands after loading.
    if (FPageIndex >= 0 && FPageIndex < PageCount())
        FPageList[FPageIndex]->SetSkinData(SkinData());
    PagesChanged();
    if (HandleAllocated())
        for (TspSkinPage* p : FPageList) {
            p->DisableAlign();
            p->HandleNeeded();
            p->EnableAlign();
        }
}

void TspSkinNotebook::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinPanel::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Clearing the images also rebuilds the buttons in buttons mode, so they let go of the list
    // that is being freed.
    if (AComponent == FImages)
        SetImages(nullptr);
    // A page or button freed from outside leaves the lists.
    if (auto it = std::find(FButtons.begin(), FButtons.end(), AComponent); it != FButtons.end())
        FButtons.erase(it);
    // With page 2 shown, losing page 0 makes the index 1. Losing the shown page leaves -1, and no
    // other page is shown in its place.
    if (auto it = std::find(FPageList.begin(), FPageList.end(), AComponent); it != FPageList.end()) {
        const int index = static_cast<int>(it - FPageList.begin());
        FPageList.erase(it);
        if (index == FPageIndex)
            FPageIndex = -1;
        else if (index < FPageIndex)
            --FPageIndex;
    }
}

void TspSkinNotebook::ReadState(TReader* Reader)
{
    // The stored pages take the place of the ones made so far. A description
    // leaves PageIndex out when it is 0, so the first page is shown unless
    // the description names another.
    FAccess->Clear();
    FPageIndex = 0;
    TspSkinPanel::ReadState(Reader);
    // ShowPage is called directly because SetPageIndex would see no change from the stored number.
    // OnPageChanged is therefore not raised, and a stored index past the last page ends as -1.
    if (FPageIndex >= 0 && FPageIndex < PageCount())
        ShowPage(FPageList[FPageIndex]);
    else
        FPageIndex = -1;
}

void TspSkinNotebook::ShowControl(TControl* AControl)
{
    auto it = std::find(FPageList.begin(), FPageList.end(), AControl);
    if (it != FPageList.end())
        SetPageIndex(static_cast<int>(it - FPageList.begin()));
    else
        TspSkinPanel::ShowControl(AControl);
}

void TspSkinNotebook::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    (void)Root;
    // Only the pages are handed out, in page order, so the page buttons stay out of the stored
    // description and reading restores the same order.
    for (TspSkinPage* p : FPageList)
        Proc(p);
}

void TspSkinNotebook::CreateParams(TCreateParams& Params)
{
    TspSkinPanel::CreateParams(Params);
    // Clipping keeps the notebook from painting over its pages, and dropping the redraw styles
    // below keeps a resize from invalidating the whole window; both reduce flicker.
    Params.Style |= WS_CLIPCHILDREN;
    Params.WindowClass.style &= ~(CS_VREDRAW | CS_HREDRAW);
}

void TspSkinPage::DeclarePublished(TPublisher<TspSkinPage>& P)
{
    using C = TspSkinPage;
    // A page fills its notebook, hidden until it is the active one, without a bevel.
    P.Property("Align", &C::Align, &C::SetAlign, alClient);
    // The defaults here match what the constructor sets. A value equal to its default is left out
    // of the description, so the two must change together.
    P.Property("Visible", &C::Visible, &C::SetVisible, false);
    P.Property("BorderStyle", &C::BorderStyle, &C::SetBorderStyle, TspSkinBorderStyle::bvNone);
    P.Property("ImageIndex", &C::ImageIndex, &C::SetImageIndex, -1);
}

void TspSkinNotebook::DeclarePublished(TPublisher<TspSkinNotebook>& P)
{
    using C = TspSkinNotebook;
    // The pages are stored as the objects inside the notebook.
    P.Property("Pages", &C::Pages, &C::SetPages).NotStored();
    P.Property("PageIndex", &C::PageIndex, &C::SetPageIndex, 0);
    P.Property("ActivePage", &C::ActivePage, &C::SetActivePage, "Default").NotStored();
    P.Property("ButtonsMode", &C::ButtonsMode, &C::SetButtonsMode, false);
    P.Property("ButtonSkinDataName", &C::ButtonSkinDataName, &C::SetButtonSkinDataName, "toolbutton");
    P.Property("Images", &C::Images, &C::SetImages);
    P.Property("OnPageChanged", &C::OnPageChanged);
}

void RegisterSkinNotebookClasses() { RegisterClasses<TspSkinNotebook, TspSkinPage>(); }
