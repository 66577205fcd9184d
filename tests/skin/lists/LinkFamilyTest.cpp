// The lifetime of every link of the skin library, as one table.
//
// A row is a holder and a component it holds: every published component row
// of every registered class of the library (skin data, menus skin data,
// image lists, popup and main menus, scroll bars with the handlers the
// holder binds on them, partner controls, the form skinner's tray icon,
// status bar, menu bar and tabs bar, hints, images menus, dialogs, string
// tables and stored skins), and the links no published row names (a skin
// menu's popup and drawing controls, a splitter drag's neighbour and the
// focused control whose key handler it borrows, a quick button's menu, the shared
// application message hook and the hints' show-hint chain, a skinned form's
// area links), and every popup of the library open when its skin data goes
// (a skin menu's level and its sub-menu, a hint, the images menu's grid, a
// combo box's drop-down, a track edit's slider): painted, sized and clicked
// before any later message arrives.
//
// Each row is linked on a shown form that a form skinner skins, then the two
// participants are freed in each order: the holder first, the held first,
// the held moved to another owner and then the holder freed first, the
// holder moved to another owner and then the held freed first. After each
// step the survivor is used through its own wiring (a paint, a new size, a
// change notice of its skin data or image list, a scroll bar's change and
// click, a menu's new item, an images menu's choice, a menu bar's menu
// opened and closed, a double click on a tray icon, a splitter's drag, a key
// to the focused control, the form's skin change). Under the address sanitizer a row or
// a bound handler left pointing at a freed participant is a reported use
// after free; a row still naming the freed component fails by itself.
#include "platform/backend/HeadlessTray.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Clock.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/user/Messages.h"
#include "platform/user/Window.h"
#include "skin/controls/SkinAnimate.h"
#include "skin/controls/SkinExPanels.h"
#include "skin/controls/SkinNotebook.h"
#include "skin/controls/SkinMenuButtons.h"
#include "skin/controls/SkinScrollBars.h"
#include "skin/controls/SkinSplitters.h"
#include "skin/core/CompressedSkin.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinData.h"
#include "skin/core/SkinMessages.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/FrameMenuItems.h"
#include "skin/forms/SkinHint.h"
#include "skin/forms/SkinImagesMenu.h"
#include "skin/forms/SkinMDITabsBar.h"
#include "skin/forms/SkinMenuBar.h"
#include "skin/forms/FrameValueObjects.h"
#include "skin/forms/SkinMenus.h"
#include "skin/forms/SkinTrayIcon.h"
#include "skin/lists/SkinComboBox.h"
#include "skin/lists/SkinFontCombos.h"
#include "skin/lists/SkinPageControl.h"
#include "skin/lists/SkinTextColorButton.h"
#include "skin/lists/SkinLists.h"
#include "skin/lists/SkinTrackEdit.h"
#include "skin/lists/SkinTimeEdit.h"
#include "skin/lists/SkinSpinEdit.h"
#include "skin/lists/SkinGridEditor.h"
#include "skin/lists/SkinStringGrid.h"
#include "skin/controls/SkinPanels.h"
#include "skin/controls/SkinTrackBars.h"
#include "skin/controls/SkinListView.h"
#include "skin/lists/OpenDialog.h"
#include "skin/lists/SelectDirDialog.h"
#include "skin/lists/SkinColorDialog.h"
#include "skin/lists/SkinFontDialog.h"
#include "skin/lists/SkinInputDialog.h"
#include "skin/lists/SkinMessage.h"
#include "skin/lists/ShellListView.h"
#include "skin/lists/ShellTreeView.h"
#include "skin/lists/SkinFileCtrls.h"
#include "skin/core/ZLibStreams.h"

#include "skin/forms/FormTestSupport.h"
#include "skin/forms/MenuTestSupport.h"
#include "DialogsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The two participants of a row, linked.
struct TLinked {
    TComponent* Holder = nullptr;
    TComponent* Held = nullptr;
    // What the holder's row names now (empty when the row has no reader).
    std::function<TComponent*()> Row;
};

enum class TOrder { HolderFirst, HeldFirst, HeldMovedThenHolderFirst, HolderMovedThenHeldFirst };

const char* OrderName(TOrder Order)
{
    switch (Order) {
    case TOrder::HolderFirst: return "the holder first";
    case TOrder::HeldFirst: return "the held first";
    case TOrder::HeldMovedThenHolderFirst: return "the held moved to another owner, then the holder first";
    case TOrder::HolderMovedThenHeldFirst: return "the holder moved to another owner, then the held first";
    }
    return "";
}

bool IsSkinLibraryClass(const std::string& Name) { return Name.rfind("Tsp", 0) == 0; }

class LinkFamilyTest : public formtest::TFormTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        formtest::TFormTest::SetUp();
        RegisterSkinListsClasses();
        // A file list box's edit is the platform's.
        RegisterClasses<TEdit>();
        SetTrayHost(&Tray);
        // Neither form nor owner: components moved here live on until freed.
        Elsewhere = new TComponent(nullptr);
        Ambient = new TspSkinData(Elsewhere);
        ASSERT_TRUE(Ambient->LoadFromFile(formtest::SkinNewIni())) << Ambient->LastError();
        Items = new TPopupMenu(Elsewhere);
        AddItem(Items);
        AddItem(Items);
        BarMenu = new TspSkinMainMenu(Elsewhere);
        AddItem(BarMenu);
        AddItem(BarMenu->Items()->Items(0));
    }
    void TearDown() override
    {
        ForgetMainForm();
        if (Form)
            Form->Free();
        Form = nullptr;
        Elsewhere->Free();
        formtest::TFormTest::TearDown();
        SetTrayHost(nullptr);
    }

    // A new shown form skinned by the ambient skin data; with Skinner false
    // a plain one (a second form skinner is the row's holder or held).
    void NewForm(bool WithSkinner = true)
    {
        ForgetMainForm();
        if (Form)
            Form->Free();
        Form = new TForm(Owner);
        Form->SetBorderStyle(bsSizeable);
        Form->SetCaption("Links");
        Form->SetBounds(40, 40, 420, 320);
        Skinner = nullptr;
        if (WithSkinner) {
            Skinner = new TspFormSkinner(Form);
            Skinner->SetSkinData(Ambient);
        }
        Form->Show();
        Pump();
    }

    // A hint row shows through the main form: the form it made main goes.
    void ForgetMainForm()
    {
        if (Application && Form && Application->MainForm() == Form)
            Application->SetMainForm(nullptr);
    }

    // A component of the class on the form: a control is placed on it.
    TComponent* Place(TComponentClass Class)
    {
        TComponent* c = Class->Create(Form);
        c->SetParentComponent(Form);
        if (auto* ctl = dynamic_cast<TControl*>(c)) {
            if (!ctl->Parent() && !dynamic_cast<TCustomForm*>(c))
                if (auto* w = dynamic_cast<TWinControl*>(Form))
                    ctl->SetParent(w);
            ctl->SetBounds(20 + 7 * (Placed % 10), 30 + 9 * (Placed % 10), 160, 90);
        }
        ++Placed;
        Prepare(c);
        return c;
    }
    // What a component needs to be worth holding: a skin, images, items.
    void Prepare(TComponent* C)
    {
        if (auto* sd = dynamic_cast<TspSkinData*>(C))
            EXPECT_TRUE(sd->LoadFromFile(formtest::SkinNewIni())) << sd->LastError();
        if (auto* il = dynamic_cast<TCustomImageList*>(C))
            AddImage(il);
        if (auto* m = dynamic_cast<TMenu*>(C))
            AddItem(m);
        if (auto* im = dynamic_cast<TspSkinImagesMenu*>(C))
            for (int i = 0; i < 2; ++i)
                im->ImagesItems()->Add()->Caption = "Picture " + std::to_string(i);
        // A menu bar has a menu to open (a row that names its menu sets another).
        if (auto* bar = dynamic_cast<TspSkinMainMenuBar*>(C); bar && !bar->MainMenu())
            bar->SetMainMenu(BarMenu);
        if (auto* res = dynamic_cast<TspResourceStrData*>(C)) {
            TStringList lines;
            lines.Add("OK=Vale");
            res->SetResStrings(&lines);
        }
    }
    static void AddImage(TCustomImageList* List)
    {
        TBitmap b;
        b.SetSize(List->Width(), List->Height());
        b.Canvas()->Brush()->SetColor(clRed);
        b.Canvas()->FillRect(TRect(0, 0, List->Width(), List->Height()));
        List->Add(&b, nullptr);
    }
    static void AddItem(TMenu* Menu) { AddItem(Menu->Items()); }
    static void AddItem(TMenuItem* Parent)
    {
        auto* item = new TMenuItem(Parent);
        item->SetCaption("Item " + std::to_string(Parent->Count()));
        Parent->Add(item);
    }

    // Uses C through its own wiring; a row left pointing at a freed
    // participant is read here.
    void Use(TComponent* C, bool SkinChange = false)
    {
        UseOpenPopup(C);
        if (auto* sd = dynamic_cast<TspSkinData*>(C))
            sd->SendSkinDataMessage(WM_SKINCHANGED);
        if (auto* il = dynamic_cast<TCustomImageList*>(C))
            AddImage(il);
        if (auto* m = dynamic_cast<TMenu*>(C))
            AddItem(m);
        if (auto* res = dynamic_cast<TspResourceStrData*>(C)) {
            TStringList lines;
            lines.Add("OK=Bien");
            res->SetResStrings(&lines);
        }
        if (auto* bar = dynamic_cast<TspSkinScrollBar*>(C)) {
            // A change, and a click on the page part the holder hears of.
            bar->SetRange(0, 100, 0, 10);
            bar->SetPosition(bar->Position() + 5);
            if (bar->HandleAllocated() && bar->Width() > 4 && bar->Height() > 4) {
                const LPARAM at = MAKELPARAM(bar->Width() - 3, bar->Height() - 3);
                bar->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
                bar->Perform(WM_LBUTTONUP, 0, at);
            }
        }
        if (auto* im = dynamic_cast<TspSkinImagesMenu*>(C)) {
            // A choice: the menu buttons that show its picture hear of it.
            im->Popup(60, 60);
            Pump();
            im->ItemIndex = im->ItemIndex == 1 ? 0 : 1;
            im->CloseUp(true);
            Pump();
        }
        if (auto* bar = dynamic_cast<TspSkinMainMenuBar*>(C); bar && bar->HandleAllocated() && bar->ItemCount() > 0) {
            // Its first menu opens (through the form skinner's menu chain when
            // it has one) and closes.
            bar->CalcObjectRects();
            const TRect r = bar->Item(0)->ObjectRect;
            POINT o{r.left + 4, r.top + r.Height() / 2};
            ClientToScreen(bar->Handle(), &o);
            HeadlessClick(o.x, o.y);
            Application->ProcessMessages();
            Pump();
            HeadlessKeyPress(VK_ESCAPE);
            HeadlessKeyPress(VK_ESCAPE);
            Application->ProcessMessages();
            Pump();
        }
        if (auto* chain = dynamic_cast<TspSkinMenu*>(C)) {
            chain->Popup(nullptr, Ambient, 0, TRect(80, 80, 90, 90), Items->Items(), false);
            Pump();
            chain->CloseFrom(0);
            Pump();
        }
        if (auto* tray = dynamic_cast<TspTrayIcon*>(C)) {
            tray->SetIconVisible(true);
            Pump();
            if (tray->Handle())
                Tray.Mouse(tray->Handle(), 1, WM_LBUTTONDBLCLK);
            Pump();
        }
        if (auto* splitter = dynamic_cast<TspCustomSplitter*>(C)) {
            // A drag goes on (the neighbour is resized), and ends once a
            // participant has gone.
            splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8 + Placed++ % 5, 10));
            if (SkinChange)
                splitter->Perform(WM_LBUTTONUP, 0, MAKELPARAM(8, 10));
        }
        if (auto* w = dynamic_cast<TWinControl*>(C); w && Form && Form->ActiveControl() == w)
            w->Perform(WM_KEYDOWN, VK_RIGHT, 0);
        if (auto* ctl = dynamic_cast<TControl*>(C)) {
            ctl->SetBounds(ctl->Left() + 1, ctl->Top() + 1, ctl->Width() + 2, ctl->Height() + 2);
            ctl->Perform(CM_MOUSEENTER, 0, 0);
            ctl->Perform(CM_MOUSELEAVE, 0, 0);
            ctl->Invalidate();
        }
        if (auto* w = dynamic_cast<TWinControl*>(C); w && w->HandleAllocated())
            RedrawWindow(w->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // The form's skin changes: every skinned control of it takes its
        // look again, and the whole form is laid out and painted.
        if (SkinChange)
            Ambient->SendSkinDataMessage(WM_SKINCHANGED);
        if (SkinChange && Form && Form->HandleAllocated()) {
            Form->SetBounds(Form->Left(), Form->Top(), Form->Width() + 1, Form->Height() + 1);
            RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
        if (SkinChange)
            Pump();
        else
            HeadlessProcessMessages();
        ReopenPopup(C, SkinChange);
    }

    // Frees both participants of the row in Order, using the survivor after
    // each step.
    void Run(const std::string& Name, const std::function<TLinked()>& Link, TOrder Order)
    {
        SCOPED_TRACE(Name + ", " + OrderName(Order));
        // The address sanitizer ends the program at its first report, before
        // any trace: the row goes to the log first.
        std::fprintf(stderr, "row %s, %s\n", Name.c_str(), OrderName(Order));
        TLinked l = Link();
        ASSERT_TRUE(l.Holder && l.Held);
        Use(l.Holder);
        Use(l.Held);
        if (Order == TOrder::HeldMovedThenHolderFirst)
            Elsewhere->InsertComponent(l.Held);
        if (Order == TOrder::HolderMovedThenHeldFirst)
            Elsewhere->InsertComponent(l.Holder);
        if (Order == TOrder::HeldMovedThenHolderFirst || Order == TOrder::HolderMovedThenHeldFirst) {
            Use(l.Holder);
            Use(l.Held);
        }
        if (Order == TOrder::HolderFirst || Order == TOrder::HeldMovedThenHolderFirst) {
            l.Holder->Free();
            Use(l.Held, true);
            l.Held->Free();
        } else {
            l.Held->Free();
            if (l.Row)
                EXPECT_EQ(l.Row(), nullptr) << "the row still names the freed component";
            Use(l.Holder, true);
            l.Holder->Free();
        }
        PopupHolder = nullptr;
        OpenPopup = nullptr;
        Menus.clear();
        Use(Form, true);
    }
    void RunInEveryOrder(const std::string& Name, const std::function<TLinked()>& Link)
    {
        for (TOrder order : {TOrder::HolderFirst, TOrder::HeldFirst, TOrder::HeldMovedThenHolderFirst,
                             TOrder::HolderMovedThenHeldFirst}) {
            Run(Name, Link, order);
            ++Runs;
        }
    }

    // The class a published component row takes: the first that its setter
    // accepts, the library's own kinds tried first.
    TComponentClass HeldClassFor(TComponentClass HolderClass, const TPropertyInfo* Row)
    {
        const std::string key = HolderClass->Name + "." + Row->Name;
        if (auto it = HeldClasses.find(key); it != HeldClasses.end())
            return it->second;
        std::vector<TComponentClass> candidates;
        for (const char* name : {"TspSkinData", "TImageList", "TspSkinPopupMenu", "TspSkinMainMenu", "TspSkinScrollBar",
                                 "TspResourceStrData", "TEdit"})
            if (TComponentClass c = GetClass(name))
                candidates.push_back(c);
        for (TComponentClass c : RegisteredClasses())
            candidates.push_back(c);
        TComponentClass found = nullptr;
        NewForm();
        TComponent* probe = Place(HolderClass);
        for (TComponentClass c : candidates) {
            TComponent* held = c->Create(Form);
            if (dynamic_cast<TCustomForm*>(held) || dynamic_cast<TMenuItem*>(held)) {
                held->Free();
                continue;
            }
            held->SetParentComponent(Form);
            const bool taken = Row->SetComponent(probe, held) && Row->GetObject(probe) == held;
            if (taken)
                Row->SetComponent(probe, nullptr);
            held->Free();
            if (taken) {
                found = c;
                break;
            }
        }
        probe->Free();
        HeldClasses[key] = found;
        return found;
    }

    // Every published component row of the class.
    void RunPublishedRows(TComponentClass Class)
    {
        const TPropertyTable* table = nullptr;
        {
            NewForm();
            TComponent* probe = Class->Create(Form);
            table = probe->PropertyTable();
            probe->Free();
        }
        ASSERT_NE(table, nullptr);
        for (const TPropertyInfo* row : table->AllProperties()) {
            if (row->Kind != TPropertyKind::Component || !row->SetComponent || !row->GetObject)
                continue;
            // The page shown is one of the control's own pages: no other
            // component can be held there.
            if (row->Name == "ActivePage")
                continue;
            TComponentClass heldClass = HeldClassFor(Class, row);
            ASSERT_NE(heldClass, nullptr) << Class->Name << "." << row->Name << " takes no registered class";
            const bool skinnerInvolved = Class->Name == "TspFormSkinner" || heldClass->Name == "TspFormSkinner";
            RunInEveryOrder(Class->Name + "." + row->Name + " holding a " + heldClass->Name, [&] {
                // Both participants of the last run are gone: its form serves again.
                if (!Form || (Skinner != nullptr) == skinnerInvolved)
                    NewForm(!skinnerInvolved);
                TLinked l;
                l.Holder = Place(Class);
                l.Held = Place(heldClass);
                EXPECT_TRUE(row->SetComponent(l.Holder, l.Held));
                EXPECT_EQ(row->GetObject(l.Holder), l.Held);
                TComponent* holder = l.Holder;
                l.Row = [row, holder] { return static_cast<TComponent*>(row->GetObject(holder)); };
                return l;
            });
        }
    }

    // ---- an open popup when its skin data goes --------------------------------------------------
    // The popup's owner (the holder) holds a skin data of its own (the
    // held); the popup is open whenever a participant is freed. Right after
    // a free, before anything is pumped (the form component's posted message
    // among it), the open popup is painted, sized, given a key and clicked.

    // The holder whose popup the row keeps open, and how it opens it.
    TComponent* PopupHolder = nullptr;
    std::function<void()> OpenPopup;

    static void PaintNow(TWinControl* W)
    {
        if (W && W->HandleAllocated())
            RedrawWindow(W->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    }
    // Paints, sizes and paints again a shown popup window.
    static void PaintAndSize(TWinControl* W)
    {
        if (!W || !W->HandleAllocated() || !IsWindowVisible(W->Handle()))
            return;
        PaintNow(W);
        W->SetBounds(W->Left(), W->Top(), W->Width() + 1, W->Height() + 1);
        PaintNow(W);
    }
    static void ClickAt(TWinControl* W, int X, int Y)
    {
        if (!W || !W->HandleAllocated() || !IsWindowVisible(W->Handle()))
            return;
        W->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(X, Y));
        W->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
        W->Perform(WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
    }
    void UseOpenPopup(TComponent* C)
    {
        if (!C || C != PopupHolder)
            return;
        if (auto* s = dynamic_cast<TspFormSkinner*>(C); s && s->SkinMenu) {
            TspSkinMenu* chain = s->SkinMenu;
            for (int i = 0; i < chain->LevelCount(); ++i)
                PaintAndSize(chain->Level(i));
            if (chain->LevelCount() > 0) {
                chain->LastWindow()->PopupKeyDown(VK_DOWN);
                // The first row has sub-items: a click opens its level anew.
                TspSkinPopupWindow* first = chain->Level(0);
                if (first->ItemCount() > 0) {
                    const TRect o = first->Item(0)->ObjectRect;
                    first->Perform(WM_LBUTTONUP, 0, MAKELPARAM(o.left + 3, o.top + o.Height() / 2));
                }
                for (int i = 0; i < chain->LevelCount(); ++i)
                    PaintNow(chain->Level(i));
            }
        }
        if (auto* h = dynamic_cast<TspSkinHint*>(C)) {
            PaintAndSize(h->HW);
            ClickAt(h->HW, 2, 2);
        }
        if (auto* im = dynamic_cast<TspSkinImagesMenu*>(C); im && im->PopupWindow()) {
            TspSkinImagesMenuPopupWindow* w = im->PopupWindow();
            PaintAndSize(w);
            if (im->ImagesItems()->Count() > 0) {
                const TRect r = im->ImagesItems()->Items(0)->ItemRect;
                w->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 2, r.top + 2));
                PaintNow(w);
            }
        }
        if (auto* cb = dynamic_cast<TspSkinCustomComboBox*>(C); cb && cb->IsPopupVisible()) {
            PaintAndSize(cb->FListBox);
            PaintAndSize(cb->FListBox->ListBox);
            ClickAt(cb->FListBox->ListBox, 4, 4);
        }
        if (auto* te = dynamic_cast<TspSkinTrackEdit*>(C); te && te->PopupTrackBar()->Shown()) {
            PaintAndSize(te->PopupTrackBar());
            ClickAt(te->PopupTrackBar(), 6, te->PopupTrackBar()->Height() / 2);
        }
    }
    // Opens the holder's popup again after a use of either participant (a
    // skin change closes menus), so that it is open when the next one goes.
    // Uses without a skin change all come before the first free.
    void ReopenPopup(TComponent* C, bool SkinChange)
    {
        if (C && OpenPopup && !SkinChange)
            OpenPopup();
    }
    // A row whose holder keeps Popup open over a skin data of its own.
    void RunOpenPopup(const std::string& Name, const std::function<TComponent*(TspSkinData*)>& Make,
                      const std::function<void(TComponent*)>& Open)
    {
        RunInEveryOrder(Name, [this, Make, Open] {
            NewForm();
            auto* held = static_cast<TspSkinData*>(Place(GetClass("TspSkinData")));
            TComponent* holder = Make(held);
            PopupHolder = holder;
            OpenPopup = [Open, holder] { Open(holder); };
            OpenPopup();
            Pump();
            return TLinked{holder, held, {}};
        });
    }
    // A menu whose first item has sub-items, for a form component's chain.
    TspSkinPopupMenu* MenuWithSubItems()
    {
        auto* menu = static_cast<TspSkinPopupMenu*>(Place(GetClass("TspSkinPopupMenu")));
        AddItem(menu->Items()->Items(0));
        AddItem(menu->Items()->Items(0));
        AddItem(menu);
        return menu;
    }
    void RunOpenPopupRows(const std::string& Name)
    {
        if (Name == "OpenSkinMenuWhenItsSkinDataGoes" || Name == "OpenSkinSubMenuWhenItsSkinDataGoes") {
            const bool sub = Name == "OpenSkinSubMenuWhenItsSkinDataGoes";
            RunOpenPopup(
                Name,
                [this](TspSkinData* held) -> TComponent* {
                    Skinner->SetSkinData(held);
                    Skinner->SetMenusSkinData(nullptr);
                    auto* menu = MenuWithSubItems();
                    menu->SetSkinComponent(Skinner);
                    // The holder is the form component: its chain shows the menu.
                    Menus[Skinner] = menu;
                    return Skinner;
                },
                [this, sub](TComponent* holder) {
                    auto* s = static_cast<TspFormSkinner*>(holder);
                    if (!Menus.count(s) || !s->SkinMenu || s->SkinMenu->LevelCount() > (sub ? 1 : 0))
                        return;
                    Menus[s]->Popup(120, 120);
                    if (sub && s->SkinMenu->LevelCount() == 1)
                        s->SkinMenu->Level(0)->PopupKeyDown(VK_RIGHT);
                });
        } else if (Name == "OpenHintWhenItsSkinDataGoes") {
            RunOpenPopup(
                Name,
                [this](TspSkinData* held) -> TComponent* {
                    Application->SetMainForm(Form);
                    auto* hint = static_cast<TspSkinHint*>(Place(GetClass("TspSkinHint")));
                    hint->SetSkinData(held);
                    return hint;
                },
                [](TComponent* holder) {
                    auto* hint = static_cast<TspSkinHint*>(holder);
                    if (!hint->HW->Shown())
                        hint->ActivateHint(TPoint(200, 200), "A hint@of two lines");
                });
        } else if (Name == "OpenImagesMenuWhenItsSkinDataGoes") {
            RunOpenPopup(
                Name,
                [this](TspSkinData* held) -> TComponent* {
                    auto* im = static_cast<TspSkinImagesMenu*>(Place(GetClass("TspSkinImagesMenu")));
                    auto* images = new TImageList(Form);
                    Prepare(images);
                    im->SetImages(images);
                    im->SetSkinData(held);
                    im->ImagesItems()->Add()->Header = true;
                    return im;
                },
                [](TComponent* holder) {
                    auto* im = static_cast<TspSkinImagesMenu*>(holder);
                    if (!im->PopupWindow() && im->Images())
                        im->Popup(60, 60);
                });
        } else if (Name == "OpenComboListWhenItsSkinDataGoes") {
            RunOpenPopup(
                Name,
                [this](TspSkinData* held) -> TComponent* {
                    auto* cb = static_cast<TspSkinCustomComboBox*>(Place(GetClass("TspSkinComboBox")));
                    cb->SetSkinData(held);
                    for (int i = 0; i < 12; ++i)
                        cb->Items()->Add("Row " + std::to_string(i));
                    return cb;
                },
                [](TComponent* holder) {
                    auto* cb = static_cast<TspSkinCustomComboBox*>(holder);
                    if (!cb->IsPopupVisible())
                        cb->DropDown();
                });
        } else if (Name == "OpenTrackEditSliderWhenItsSkinDataGoes") {
            RunOpenPopup(
                Name,
                [this](TspSkinData* held) -> TComponent* {
                    auto* te = static_cast<TspSkinTrackEdit*>(Place(GetClass("TspSkinTrackEdit")));
                    te->SetSkinData(held);
                    return te;
                },
                [](TComponent* holder) {
                    auto* te = static_cast<TspSkinTrackEdit*>(holder);
                    if (!te->PopupTrackBar()->Shown())
                        te->ShowTrackBar();
                });
        }
    }
    std::map<TspFormSkinner*, TspSkinPopupMenu*> Menus;

    TComponent* Elsewhere = nullptr;
    TspSkinData* Ambient = nullptr;
    TPopupMenu* Items = nullptr;  // what a skin menu chain opens
    TspSkinMainMenu* BarMenu = nullptr;  // what a menu bar without a menu of its row shows
    THeadlessTray Tray;
    std::map<std::string, TComponentClass> HeldClasses;
    int Placed = 0;
    int Runs = 0;
};

// Every popup of the library, open when its skin data goes.
std::vector<const char*> OpenPopupRowNames()
{
    return {"OpenSkinMenuWhenItsSkinDataGoes", "OpenSkinSubMenuWhenItsSkinDataGoes", "OpenHintWhenItsSkinDataGoes",
            "OpenImagesMenuWhenItsSkinDataGoes", "OpenComboListWhenItsSkinDataGoes",
            "OpenTrackEditSliderWhenItsSkinDataGoes"};
}

// Whether the class is a row of the table: a component that a form holds
// (no form, no menu item) with a published row that holds a component (the
// page shown excepted: it is one of the control's own pages). A class with
// nothing to test is no row, so a skipped test stays a sign of a real skip.
bool HasRowsToTest(TComponentClass Class, TComponent* Form)
{
    TComponent* c = Class->Create(Form);
    bool rows = false;
    if (!dynamic_cast<TCustomForm*>(c) && !dynamic_cast<TMenuItem*>(c))
        if (const TPropertyTable* table = c->PropertyTable())
            for (const TPropertyInfo* row : table->AllProperties())
                if (row->Kind == TPropertyKind::Component && row->SetComponent && row->GetObject &&
                    row->Name != "ActivePage")
                    rows = true;
    c->Free();
    return rows;
}

// Every class of the skin library that a form can hold with a component
// row, and the hand rows.
std::vector<std::string> RowNames()
{
    HeadlessReset();
    InstallScreenSkinSeams();
    RegisterSkinFormsClasses();
    RegisterSkinListsClasses();
    std::vector<std::string> names;
    {
        auto* owner = new TComponent(nullptr);
        auto* form = new TForm(owner);
        for (TComponentClass cls : RegisteredClasses())
            if (IsSkinLibraryClass(cls->Name) && HasRowsToTest(cls, form))
                names.push_back(cls->Name);
        owner->Free();
    }
    HeadlessReset();
    for (const char* hand : {"SkinMenuPopupControl", "SkinMenuDrawingControl", "SplitterDragNeighbour",
                             "SplitterDragFocus", "QuickButtonMenu", "AppMessageHook",
                             "ShowHintChain", "SkinnedFormArea"})
        names.push_back(hand);
    for (const char* popup : OpenPopupRowNames())
        names.push_back(popup);
    return names;
}

TEST_P(LinkFamilyTest, EachParticipantFreedInEachOrder)
{
    const std::string name = GetParam();
    if (TComponentClass cls = GetClass(name)) {
        RunPublishedRows(cls);
        EXPECT_GT(Runs, 0) << name << " holds no component in a published row, yet it is a row of the table";
        return;
    }
    if (name == "SkinMenuPopupControl" || name == "SkinMenuDrawingControl") {
        const bool popup = name == "SkinMenuPopupControl";
        RunInEveryOrder(name, [this, popup] {
            NewForm();
            auto* menu = new TspSkinMenu(Form, Form);
            TComponent* control = Place(GetClass("TspSkinButton"));
            // Open for the control; once closed it is the control drawn last.
            menu->Popup(static_cast<TControl*>(control), Ambient, 0, TRect(60, 60, 70, 70), Items->Items(), false);
            Pump();
            if (!popup)
                menu->CloseFrom(0);
            return TLinked{menu, control, [menu, popup] {
                               return static_cast<TComponent*>(popup ? menu->PopupControl() : menu->DCtrl);
                           }};
        });
    } else if (name == "SplitterDragNeighbour" || name == "SplitterDragFocus") {
        // A drag under way holds the neighbour it resizes and borrows the
        // focused control's key handler.
        const bool neighbour = name == "SplitterDragNeighbour";
        RunInEveryOrder(name, [this, neighbour] {
            NewForm();
            auto* panel = static_cast<TControl*>(Place(GetClass("TspSkinPanel")));
            panel->SetAlign(alLeft);
            auto* splitter = static_cast<TspCustomSplitter*>(Place(GetClass("TspSkinSplitterEx")));
            splitter->SetAlign(alLeft);
            splitter->SetLeft(panel->Left() + panel->Width() + 1);
            TWinControl* edit = nullptr;
            if (!neighbour) {
                edit = static_cast<TWinControl*>(Place(GetClass("TspSkinEdit")));
                edit->SetAlign(alClient);
                edit->SetFocus();
                Pump();
                EXPECT_EQ(Form->ActiveControl(), edit);
            }
            splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 10));
            EXPECT_EQ(splitter->FControl, panel);
            if (neighbour)
                return TLinked{splitter, panel, [splitter] { return static_cast<TComponent*>(splitter->FControl); }};
            return TLinked{splitter, edit, {}};
        });
    } else if (name == "QuickButtonMenu") {
        RunInEveryOrder(name, [this] {
            NewForm();
            auto* menu = static_cast<TspSkinPopupMenu*>(Place(GetClass("TspSkinPopupMenu")));
            TspQuickButtonItem* item = Skinner->QuickButtons()->Add();
            item->SetPopupMenu(menu);
            return TLinked{Skinner, menu, [item] { return static_cast<TComponent*>(item->PopupMenu()); }};
        });
    } else if (name == "AppMessageHook") {
        // Two skinned forms on the one application message hook.
        RunInEveryOrder(name, [this] {
            NewForm();
            TspFormSkinner* first = Skinner;
            auto* other = new TForm(Form);
            auto* second = new TspFormSkinner(other);
            second->SetSkinData(Ambient);
            other->Show();
            first->HookAppMessages();
            second->HookAppMessages();
            PostMessage(Form->Handle(), WM_KEYDOWN, VK_DOWN, 0);
            Application->ProcessMessages();
            return TLinked{first, second, {}};
        });
    } else if (name == "ShowHintChain") {
        // Two hints on the application's show-hint chain.
        RunInEveryOrder(name, [this] {
            NewForm();
            auto* a = static_cast<TspSkinHint*>(Place(GetClass("TspSkinHint")));
            auto* b = static_cast<TspSkinHint*>(Place(GetClass("TspSkinHint")));
            a->SetSkinData(Ambient);
            b->SetSkinData(Ambient);
            return TLinked{a, b, {}};
        });
    } else if (name == "SkinnedFormArea") {
        // A control linked to an area of the form's skin (skin-new has
        // none: the ambient skin is given one; a skin change would renew
        // the links from the skin's own list).
        if (Ambient->GetAreaIndex("linkarea") < 0)
            Ambient->AreaList.push_back(
                std::make_unique<TspDataSkinArea>("linkarea", TRect(20, 40, 200, 120), false, false, false, false, false));
        RunInEveryOrder(name, [this] {
            NewForm();
            auto* control = static_cast<TControl*>(Place(GetClass("TspSkinPanel")));
            Skinner->LinkControlToArea("linkarea", control);
            EXPECT_EQ(Skinner->AreaList.size(), 1u) << "the area link was not made";
            return TLinked{Skinner, control, {}};
        });
    } else if (const std::vector<const char*> popups = OpenPopupRowNames();
               std::find(popups.begin(), popups.end(), name) != popups.end()) {
        RunOpenPopupRows(name);
    } else {
        FAIL() << "no row named " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LinkFamilyTest, ::testing::ValuesIn(RowNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

// ---- Window-procedure chains ----------------------------------------------
//
// The hooks on a form's window procedure (its form skinner, the tray icons it
// owns) and on the application window's (every tray icon) are chains. For
// each order the hooks are put on in, every order they are freed in: each
// hook goes first, last and in between. After each step the form gets a
// paint, a new size, mouse and activation messages, and the application
// window a size; the tray then restarts. Every hook still there must still
// be reached (the skinner answers the frame query, each tray icon is back in
// the tray), and once all are gone the form and the application window have
// their own procedures again. A hook left calling into a freed one is a
// reported use after free under the address sanitizer.

// The hooks in the order they are put on: S a form skinner, T a tray icon.
const std::map<std::string, std::string>& WindowProcChains()
{
    static const std::map<std::string, std::string> chains{
        {"TrayIconThenFormSkinner", "TS"},
        {"FormSkinnerThenTrayIcon", "ST"},
        {"TwoTrayIcons", "TT"},
        {"TrayIconFormSkinnerTrayIcon", "TST"},
        {"FormSkinnerThenTwoTrayIcons", "STT"},
        {"TwoTrayIconsThenFormSkinner", "TTS"},
    };
    return chains;
}

std::vector<std::string> WindowProcChainNames()
{
    std::vector<std::string> names;
    for (const auto& [name, kinds] : WindowProcChains())
        names.push_back(name);
    return names;
}

class LinkFamilyWindowProcChainTest : public LinkFamilyTest {
protected:
    // The form and the application window through every hook still there.
    void UseChain(const std::vector<TComponent*>& Hooks)
    {
        ASSERT_TRUE(Form && Form->HandleAllocated());
        const HWND form = Form->Handle();
        RedrawWindow(form, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Form->SetBounds(Form->Left(), Form->Top(), Form->Width() + 1, Form->Height() + 1);
        SendMessage(form, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
        SendMessage(form, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
        SendMessage(form, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
        SendMessage(form, WM_ACTIVATE, WA_ACTIVE, 0);
        SendMessage(Application->Handle(), WM_SIZE, SIZE_RESTORED, 0);
        Pump();
        bool skinned = false, trays = false;
        for (TComponent* h : Hooks) {
            if (!h)
                continue;
            if (dynamic_cast<TspFormSkinner*>(h))
                skinned = true;
            if (auto* tray = dynamic_cast<TspTrayIcon*>(h)) {
                trays = true;
                tray->SetIconVisible(true);
            }
        }
        EXPECT_EQ(SendMessage(form, WM_SKINQUERYFRAME, 0, 0) == 0x3235, skinned)
            << "the form skinner is " << (skinned ? "no longer reached" : "still called");
        // Shown by a direct call, the form has the tray icons on its chain
        // take the application window out of its minimised state.
        const HWND app = Application->Handle();
        ShowWindow(app, SW_SHOWMINNOACTIVE);
        EXPECT_TRUE(IsIconic(app));
        SendMessage(form, WM_SHOWWINDOW, 1, 0);
        EXPECT_EQ(!IsIconic(app), trays) << "the tray icons are " << (trays ? "no longer reached" : "still called")
                                         << " on the form";
        if (IsIconic(app)) {
            ShowWindow(app, SW_RESTORE);
            ShowWindow(app, SW_HIDE);
        }
        Pump();
        // The restarted tray hears again of every icon still there.
        Tray.Restart();
        Pump();
        for (TComponent* h : Hooks)
            if (auto* tray = dynamic_cast<TspTrayIcon*>(h))
                EXPECT_NE(Tray.Icon(tray->Handle(), 1), nullptr) << "a tray icon no longer hears the application window";
    }
};

TEST_P(LinkFamilyWindowProcChainTest, EachHookFreedFirstLastAndInBetween)
{
    const std::string kinds = WindowProcChains().at(GetParam());
    std::vector<std::size_t> order(kinds.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const HWND app = Application->Handle();
    const LONG_PTR appProc = GetWindowLongPtr(app, GWL_WNDPROC);
    do {
        std::string freed;
        for (std::size_t i : order)
            freed += std::string(freed.empty() ? "" : ", ") + kinds[i] + std::to_string(i + 1);
        SCOPED_TRACE(GetParam() + " freed " + freed);
        std::fprintf(stderr, "chain %s, freed %s\n", GetParam().c_str(), freed.c_str());
        NewForm(false);
        const TWndMethod formProc = Form->WindowProc;
        std::vector<TComponent*> hooks;
        for (char kind : kinds) {
            if (kind == 'S') {
                auto* skinner = new TspFormSkinner(Form);
                skinner->SetSkinData(Ambient);
                hooks.push_back(skinner);
            } else {
                hooks.push_back(new TspTrayIcon(Form));
            }
            Pump();
            UseChain(hooks);
        }
        for (std::size_t i : order) {
            TComponent* hook = hooks[i];
            hooks[i] = nullptr;
            hook->Free();
            UseChain(hooks);
        }
        EXPECT_TRUE(Form->WindowProc == formProc) << "the form's own procedure is not back";
        EXPECT_EQ(GetWindowLongPtr(app, GWL_WNDPROC), appProc) << "the application window's procedure is not back";
    } while (std::next_permutation(order.begin(), order.end()));
}

INSTANTIATE_TEST_SUITE_P(WindowProcChains, LinkFamilyWindowProcChainTest, ::testing::ValuesIn(WindowProcChainNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

// ---- A hook freed from inside a message ------------------------------------
//
// Freeing a component from a handler that a message passing through its hook
// reaches is ordinary use: the form's OnClose or OnResize beneath the hooks,
// the form skinner's own OnActivate and OnRestore, the form's OnHide while a
// tray icon takes the application into the tray. For each chain, each hook is
// freed so in its place (on top, beneath, in between); the message must
// still be handled, and the hooks left must still be reached. A hook that
// reads itself after the message returns is a reported use after free.

// Frees its victim once, from whichever handler it is bound to.
struct TFreeFromHandler {
    TComponent* Victim = nullptr;
    int Freed = 0;
    void Now()
    {
        if (TComponent* v = std::exchange(Victim, nullptr)) {
            v->Free();
            ++Freed;
        }
    }
    void Notify(TObject*) { Now(); }
    void Close(TObject*, TCloseAction& Action)
    {
        Action = caNone;
        Now();
    }
    void ColumnClick(TObject*, TListColumn*) { Now(); }
};

enum class TFreeVia { FormsOnClose, FormsOnResize, SkinnersOnActivate, SkinnersOnRestore, MinimisingToTheTray };

struct TFreeingMessage {
    TFreeVia Via;
    const char* Name;
    char Kind;  // the kind of hook it can free: S a form skinner, T a tray icon, 0 either
};

const std::vector<TFreeingMessage>& FreeingMessages()
{
    static const std::vector<TFreeingMessage> messages{
        {TFreeVia::FormsOnClose, "the form's OnClose", 0},
        {TFreeVia::FormsOnResize, "the form's OnResize", 0},
        {TFreeVia::SkinnersOnActivate, "its own OnActivate", 'S'},
        {TFreeVia::SkinnersOnRestore, "its own OnRestore", 'S'},
        {TFreeVia::MinimisingToTheTray, "the form's OnHide as it minimises the application to the tray", 'T'},
    };
    return messages;
}

class LinkFamilyHookFreedInsideTest : public LinkFamilyWindowProcChainTest {
protected:
    // Frees Victim, a hook on the form's chain, from a handler the message reaches.
    void FreeFromInside(const TFreeingMessage& M, TComponent* Victim)
    {
        const HWND form = Form->Handle();
        Freer.Victim = Victim;
        Freer.Freed = 0;
        const TNotifyEvent notify = MakeEvent(&Freer, &TFreeFromHandler::Notify);
        switch (M.Via) {
        case TFreeVia::FormsOnClose:
            Form->OnClose = MakeEvent(&Freer, &TFreeFromHandler::Close);
            SendMessage(form, WM_CLOSE, 0, 0);
            Form->OnClose = nullptr;
            EXPECT_TRUE(Form->Visible()) << "the form closed though its OnClose said not to";
            break;
        case TFreeVia::FormsOnResize:
            Form->OnResize = notify;
            Form->SetBounds(Form->Left(), Form->Top(), Form->Width() + 7, Form->Height() + 5);
            Form->OnResize = nullptr;
            break;
        case TFreeVia::SkinnersOnActivate: {
            auto* skinner = static_cast<TspFormSkinner*>(Victim);
            skinner->OnActivate = notify;
            skinner->OnDeActivate = notify;
            SendMessage(form, WM_ACTIVATE, WA_ACTIVE, 0);
            break;
        }
        case TFreeVia::SkinnersOnRestore: {
            ShowWindow(form, SW_MINIMIZE);
            Pump();
            ASSERT_TRUE(IsIconic(form));
            static_cast<TspFormSkinner*>(Victim)->OnRestore = notify;
            SendMessage(form, WM_SYSCOMMAND, SC_RESTORE, 0);
            EXPECT_FALSE(IsIconic(Form->Handle())) << "the restore did not reach the form";
            break;
        }
        case TFreeVia::MinimisingToTheTray: {
            static_cast<TspTrayIcon*>(Victim)->MinimizeToTray = true;
            Application->SetMainForm(Form);
            Form->OnHide = notify;
            SendMessage(Application->Handle(), WM_SIZE, SIZE_MINIMIZED, 0);
            Form->OnHide = nullptr;
            EXPECT_FALSE(Form->Visible()) << "the main form was not taken into the tray";
            ForgetMainForm();
            Form->Show();
            break;
        }
        }
        EXPECT_EQ(Freer.Freed, 1) << "the handler that frees it was not reached";
        Freer.Victim = nullptr;
        Pump();
    }
    TFreeFromHandler Freer;
};

std::vector<std::string> HookFreedInsideNames()
{
    std::vector<std::string> names;
    for (const auto& [name, kinds] : WindowProcChains())
        for (std::size_t i = 0; i < kinds.size(); ++i)
            names.push_back(name + "_" + kinds[i] + std::to_string(i + 1));
    return names;
}

TEST_P(LinkFamilyHookFreedInsideTest, FromAHandlerOfAMessagePassingThroughIt)
{
    const std::string param = GetParam();
    const std::string chain = param.substr(0, param.find('_'));
    const std::string kinds = WindowProcChains().at(chain);
    const std::size_t victim = std::stoul(param.substr(param.find('_') + 2)) - 1;
    const HWND app = Application->Handle();
    const LONG_PTR appProc = GetWindowLongPtr(app, GWL_WNDPROC);
    int runs = 0;
    for (const TFreeingMessage& m : FreeingMessages()) {
        if (m.Kind && m.Kind != kinds[victim])
            continue;
        SCOPED_TRACE(param + " freed from " + m.Name);
        std::fprintf(stderr, "chain %s, %c%zu freed from %s\n", chain.c_str(), kinds[victim], victim + 1, m.Name);
        NewForm(false);
        const TWndMethod formProc = Form->WindowProc;
        std::vector<TComponent*> hooks;
        for (char kind : kinds) {
            if (kind == 'S') {
                auto* skinner = new TspFormSkinner(Form);
                skinner->SetSkinData(Ambient);
                hooks.push_back(skinner);
            } else {
                hooks.push_back(new TspTrayIcon(Form));
            }
        }
        Pump();
        TComponent* hook = hooks[victim];
        hooks[victim] = nullptr;
        FreeFromInside(m, hook);
        UseChain(hooks);
        // The freeing orders are the table above's: the rest simply go.
        for (TComponent*& h : hooks)
            if (TComponent* left = std::exchange(h, nullptr))
                left->Free();
        EXPECT_TRUE(Form->WindowProc == formProc) << "the form's own procedure is not back";
        EXPECT_EQ(GetWindowLongPtr(app, GWL_WNDPROC), appProc) << "the application window's procedure is not back";
        ++runs;
    }
    EXPECT_GE(runs, 3);
}

INSTANTIATE_TEST_SUITE_P(WindowProcChains, LinkFamilyHookFreedInsideTest, ::testing::ValuesIn(HookFreedInsideNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

// The hooks a component puts on a window of its own (the list view's on its
// header, the form skinner's on the MDI client),
// each freed by a handler that a message passing through the hook reaches.
class LinkFamilyControlHookFreedInsideTest : public LinkFamilyHookFreedInsideTest {};

std::vector<std::string> ControlHookFreedInsideNames()
{
    return {"ListViewFromItsHeadersColumnClick", "MDIFormSkinnerFromAChildsResize"};
}

TEST_P(LinkFamilyControlHookFreedInsideTest, FromAHandlerOfAMessagePassingThroughIt)
{
    const std::string name = GetParam();
    std::fprintf(stderr, "row %s\n", name.c_str());
    NewForm();
    Freer.Freed = 0;
    if (name == "ListViewFromItsHeadersColumnClick") {
        auto* v = static_cast<TspSkinListView*>(Place(GetClass("TspSkinListView")));
        v->SetViewStyle(vsReport);
        v->SetColumnClick(true);
        for (int i = 0; i < 2; ++i) {
            TListColumn* c = v->Columns()->Add();
            c->SetCaption("Col " + std::to_string(i));
            c->SetWidth(60);
        }
        v->Items()->Add()->SetCaption("Item");
        Pump();
        ASSERT_TRUE(v->FHeaderHandle);
        const HWND header = v->FHeaderHandle;
        Freer.Victim = v;
        v->OnColumnClick = MakeEvent(&Freer, &TFreeFromHandler::ColumnClick);
        SendMessage(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
        SendMessage(header, WM_LBUTTONUP, 0, MAKELPARAM(20, 5));
    } else if (name == "MDIFormSkinnerFromAChildsResize") {
        // A maximised child fills the MDI client as it grows; the child's
        // OnResize frees the main form's skinner.
        ForgetMainForm();
        Form->Free();
        Form = new TForm(Owner);
        Form->SetFormStyle(fsMDIForm);
        Form->SetBounds(20, 20, 400, 300);
        Application->SetMainForm(Form);
        Skinner = new TspFormSkinner(Form);
        Skinner->SetSkinData(Ambient);
        Form->Show();
        Pump();
        auto* child = new TForm(Form);
        child->SetFormStyle(fsMDIChild);
        child->SetBounds(10, 10, 200, 120);
        auto* childSkinner = new TspFormSkinner(child);
        childSkinner->SetSkinData(Ambient);
        child->Show();
        Pump();
        childSkinner->SetWindowState(wsMaximized);
        Pump();
        ASSERT_TRUE(Form->ClientHandle());
        Freer.Victim = Skinner;
        child->OnResize = MakeEvent(&Freer, &TFreeFromHandler::Notify);
        Form->SetBounds(20, 20, 460, 340);
        child->OnResize = nullptr;
        Skinner = nullptr;
    } else {
        FAIL() << "no row named " << name;
    }
    EXPECT_EQ(Freer.Freed, 1) << "the handler that frees it was not reached";
    Freer.Victim = nullptr;
    Pump();
    // The form goes on: painted, sized, clicked, its skin changed.
    Use(Form, true);
}

INSTANTIATE_TEST_SUITE_P(ControlHooks, LinkFamilyControlHookFreedInsideTest, ::testing::ValuesIn(ControlHookFreedInsideNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

// ---- A control or component freed from one of its own handlers -------------
//
// A user's handler may free what raised its event: a key handler its edit or
// combo box, a caption painter the form component, a frame button's click
// (or the form's OnClose it leads to) the form, a skin change handler the
// form component. What raised the event reads nothing of itself after the
// handler: under the address sanitizer a read is a reported use after free.
// The form goes on afterwards (painted, sized, clicked, its skin changed).
struct TFreeFromOwnHandler : TFreeFromHandler {
    void Key(TObject*, WORD&, TShiftState) { Now(); }
    void Char(TObject*, char&) { Now(); }
    void Mouse(TObject*, TMouseButton, TShiftState, int, int) { Now(); }
    void MouseMove(TObject*, TShiftState, int, int) { Now(); }
    void CaptionPaint(TCanvas*, TRect, bool) { Now(); }
    void SelectCell(TObject*, int, int, bool&) { Now(); }
    void CycleTo(TObject*, int) { Now(); }
    // Frees the victim at the store after the typed one: the one made as
    // the editor leaves its cell.
    void SetEditText(TObject*, int, int, const std::string&)
    {
        if (StoresToPass-- <= 0)
            Now();
    }
    int StoresToPass = 0;
    // Frees the victim once its text is FreeAtText (an earlier change
    // passes): the change a completion makes, not the typed one.
    void NotifyAtText(TObject* Sender)
    {
        if (static_cast<TControl*>(Sender)->Text() == FreeAtText)
            Now();
    }
    std::string FreeAtText;
    // A caption painter that gives the form component another main menu:
    // the menu's frame objects go and others come while the frame is drawn.
    void CaptionPaintChangingTheMenu(TCanvas*, TRect, bool)
    {
        if (TspFormSkinner* s = std::exchange(MenuOf, nullptr)) {
            s->SetMainMenu(NewMenu);
            ++Freed;
        }
    }
    TspFormSkinner* MenuOf = nullptr;
    TMainMenu* NewMenu = nullptr;
    void FrameMouse(const std::string&, int, int, TRect, TMouseButton) { FreeOrReskin(); }
    void FrameHover(const std::string&) { FreeOrReskin(); }
    // A frame object's handler that gives the form component another skin
    // data: its frame objects, the raiser among them, are built anew.
    void FreeOrReskin()
    {
        if (TspFormSkinner* s = std::exchange(Reskinned, nullptr)) {
            s->SetSkinData(NewSkin);
            ++Freed;
            return;
        }
        Now();
    }
    TspFormSkinner* Reskinned = nullptr;
    TspSkinData* NewSkin = nullptr;
    // Frees the form it closes, leaving the close's action as it was.
    void CloseFreeing(TObject*, TCloseAction&) { Now(); }
};

class LinkFamilyFreedByItsOwnHandlerTest : public LinkFamilyHookFreedInsideTest {
protected:
    // A key to the control's window, as the user types it.
    void TypeInto(TWinControl* C, WORD Vk)
    {
        C->SetFocus();
        Pump();
        ASSERT_EQ(GetFocus(), C->Handle());
        HeadlessKeyPress(Vk);
        Pump();
    }
    // A left click on the form's close button (with Press false the pointer
    // only comes over it).
    void ClickClose(bool Press = true)
    {
        TspSkinStdButtonObject* close = nullptr;
        for (auto& o : Skinner->ObjectList)
            if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get()); b && b->Command == cmClose)
                close = b;
        ASSERT_NE(close, nullptr) << "the skin has no close button";
        RECT w{};
        GetWindowRect(Form->Handle(), &w);
        const TPoint at(w.left + close->ObjectRect.left + close->ObjectRect.Width() / 2,
                        w.top + close->ObjectRect.top + close->ObjectRect.Height() / 2);
        HeadlessMouseMove(at.x, at.y);
        Pump();
        if (!Press)
            return;
        HeadlessClick(at.x, at.y);
        Pump();
    }
    TFreeFromOwnHandler Own;
};

// A control freed from one of its own handlers, raised by messages to it:
// a press, a click, a move with the button held, the pointer coming and
// going, the focus coming and going, a typed character, the Down key, a
// button of a pair, a choice in a drop-down list, a panel's caption, a
// grid's cell moved to, paged to or typed into, the inner list of a list
// box, a thumb dragged, a track pressed, the button in an edit's frame.
// Painters (OnDrawCell, OnDrawItem, OnPaint and the like) have no row: they
// draw on the raiser's own canvas inside its paint, which holds its window
// and canvas until it ends; a caption painter, raised by a form component
// that is not the window painted, has its rows above.
enum class THandler {
    OnMouseDown,
    OnMouseUp,
    OnMouseMove,
    OnMouseEnter,
    OnMouseLeave,
    OnEnter,
    OnExit,
    OnChange,
    OnChangeToACompletion,
    OnClick,
    OnDropDown,
    OnUpButtonClick,
    OnDownButtonClick,
    OnCloseUp,
    OnChecked,
    OnChangeRollUpState,
    OnSelectCell,
    OnTopLeftChanged,
    OnListBoxClick,
    OnListBoxDblClick,
    OnListBoxKeyDown,
    OnListBoxKeyUp,
    OnListBoxMouseDown,
    OnListBoxMouseMove,
    OnListBoxMouseUp,
    OnPageDown,
    OnButtonClick,
    OnSetEditText,
    OnSetEditTextOnAMove
};
// TypePrefix types the first letter of the second item; ClickFirstButton
// clicks the first (up) button of an up-down or a spin edit, ClickSecondButton
// the second (down); PressAndReturn drops a combo box down and chooses with
// Enter; ClickCaption clicks a panel's caption; PageDown pages a grid on;
// ClickInner and DblClickInner click the inner list of a list box, DragInner
// presses it and moves with the button held; DragThumb
// drags a track bar's thumb; PressTrackEnd presses a scroll bar's track at
// its far end; ClickFrameButton clicks the button in an edit's frame, at its
// right end; TypeAndMove types into a grid's cell and moves to the next row
// (the text may be stored as it is typed).
enum class TRaise {
    Press,
    Click,
    Drag,
    Hover,
    Unhover,
    Focus,
    Unfocus,
    Type,
    TypePrefix,
    KeyDown,
    ClickFirstButton,
    ClickSecondButton,
    PressAndReturn,
    ClickCaption,
    PageDown,
    ClickInner,
    DblClickInner,
    DragInner,
    DragThumb,
    PressTrackEnd,
    ClickFrameButton,
    TypeAndMove
};

struct TOwnEventRow {
    const char* Name;
    const char* Class;
    THandler Handler;
    TRaise Raise;
};

const std::vector<TOwnEventRow>& OwnEventRows()
{
    using H = THandler;
    using R = TRaise;
    static const std::vector<TOwnEventRow> rows{
        {"FixedComboBoxFromItsOnMouseDown", "TspSkinComboBox", H::OnMouseDown, R::Press},
        {"FixedComboBoxFromItsOnMouseUp", "TspSkinComboBox", H::OnMouseUp, R::Click},
        {"FixedComboBoxFromItsOnMouseMove", "TspSkinComboBox", H::OnMouseMove, R::Drag},
        {"FixedComboBoxFromItsOnMouseEnter", "TspSkinComboBox", H::OnMouseEnter, R::Hover},
        {"FixedComboBoxFromItsOnMouseLeave", "TspSkinComboBox", H::OnMouseLeave, R::Unhover},
        {"FixedComboBoxFromItsOnEnter", "TspSkinComboBox", H::OnEnter, R::Focus},
        {"FixedComboBoxFromItsOnEnterOnAPress", "TspSkinComboBox", H::OnEnter, R::Press},
        {"FixedComboBoxFromItsOnExit", "TspSkinComboBox", H::OnExit, R::Unfocus},
        {"FixedComboBoxFromItsOnDropDown", "TspSkinComboBox", H::OnDropDown, R::Press},
        {"FixedComboBoxFromItsOnChange", "TspSkinComboBox", H::OnChange, R::KeyDown},
        {"FixedComboBoxFromItsOnClick", "TspSkinComboBox", H::OnClick, R::KeyDown},
        {"EditComboBoxFromItsOnChange", "TspSkinComboBox", H::OnChange, R::Type},
        {"EditComboBoxFromItsOnChangeOnACompletion", "TspSkinComboBox", H::OnChangeToACompletion, R::TypePrefix},
        {"EditFromItsOnChange", "TspSkinEdit", H::OnChange, R::Type},
        {"MemoFromItsOnChange", "TspSkinMemo", H::OnChange, R::Type},
        {"SpinEditFromItsOnChange", "TspSkinSpinEdit", H::OnChange, R::KeyDown},
        {"SpinEditFromItsOnChangeOnAButtonClick", "TspSkinSpinEdit", H::OnChange, R::ClickFirstButton},
        {"SpinEditFromItsOnUpButtonClick", "TspSkinSpinEdit", H::OnUpButtonClick, R::ClickFirstButton},
        {"CheckBoxFromItsOnMouseMove", "TspSkinCheckRadioBox", H::OnMouseMove, R::Drag},
        {"CheckBoxFromItsOnMouseEnter", "TspSkinCheckRadioBox", H::OnMouseEnter, R::Hover},
        {"CheckBoxFromItsOnMouseLeave", "TspSkinCheckRadioBox", H::OnMouseLeave, R::Unhover},
        {"CheckBoxFromItsOnClick", "TspSkinCheckRadioBox", H::OnClick, R::Click},
        {"ButtonLabelFromItsOnMouseMove", "TspSkinButtonLabel", H::OnMouseMove, R::Drag},
        {"ButtonLabelFromItsOnMouseEnter", "TspSkinButtonLabel", H::OnMouseEnter, R::Hover},
        {"ButtonLabelFromItsOnMouseLeave", "TspSkinButtonLabel", H::OnMouseLeave, R::Unhover},
        {"SplitterFromItsOnMouseMove", "TspSkinSplitterEx", H::OnMouseMove, R::Drag},
        {"UpDownFromItsOnMouseMove", "TspSkinUpDown", H::OnMouseMove, R::Drag},
        {"UpDownFromItsOnChangeOnAButtonClick", "TspSkinUpDown", H::OnChange, R::ClickFirstButton},
        {"UpDownFromItsOnUpButtonClick", "TspSkinUpDown", H::OnUpButtonClick, R::ClickFirstButton},
        {"ListBoxFromItsOnMouseMove", "TspSkinListBox", H::OnMouseMove, R::Drag},
        {"StringGridFromItsOnEnterOnAPress", "TspSkinStringGrid", H::OnEnter, R::Press},
        {"StringGridFromItsOnExit", "TspSkinStringGrid", H::OnExit, R::Unfocus},
        {"SpinEditFromItsOnDownButtonClick", "TspSkinSpinEdit", H::OnDownButtonClick, R::ClickSecondButton},
        {"UpDownFromItsOnDownButtonClick", "TspSkinUpDown", H::OnDownButtonClick, R::ClickSecondButton},
        {"FixedComboBoxFromItsOnCloseUp", "TspSkinComboBox", H::OnCloseUp, R::PressAndReturn},
        {"FixedComboBoxFromItsOnClickOnAChoice", "TspSkinComboBox", H::OnClick, R::PressAndReturn},
        {"PanelFromItsOnChecked", "TspSkinPanel", H::OnChecked, R::ClickCaption},
        {"PanelFromItsOnChangeRollUpState", "TspSkinPanel", H::OnChangeRollUpState, R::ClickCaption},
        {"StringGridFromItsOnSelectCell", "TspSkinStringGrid", H::OnSelectCell, R::KeyDown},
        {"StringGridFromItsOnSelectCellOnAPress", "TspSkinStringGrid", H::OnSelectCell, R::Click},
        {"StringGridFromItsOnTopLeftChanged", "TspSkinStringGrid", H::OnTopLeftChanged, R::PageDown},
        {"ListBoxFromItsOnListBoxClick", "TspSkinListBox", H::OnListBoxClick, R::ClickInner},
        {"ListBoxFromItsOnListBoxDblClick", "TspSkinListBox", H::OnListBoxDblClick, R::DblClickInner},
        {"ListBoxFromItsOnListBoxKeyDown", "TspSkinListBox", H::OnListBoxKeyDown, R::KeyDown},
        {"ListBoxFromItsOnListBoxKeyUp", "TspSkinListBox", H::OnListBoxKeyUp, R::KeyDown},
        {"ListBoxFromItsOnListBoxMouseDown", "TspSkinListBox", H::OnListBoxMouseDown, R::ClickInner},
        {"ListBoxFromItsOnListBoxMouseMove", "TspSkinListBox", H::OnListBoxMouseMove, R::DragInner},
        {"ListBoxFromItsOnListBoxMouseUp", "TspSkinListBox", H::OnListBoxMouseUp, R::ClickInner},
        {"TrackBarFromItsOnChangeOnADrag", "TspSkinTrackBar", H::OnChange, R::DragThumb},
        {"TrackBarFromItsOnChangeOnAKey", "TspSkinTrackBar", H::OnChange, R::KeyDown},
        {"ScrollBarFromItsOnChangeOnAPageClick", "TspSkinScrollBar", H::OnChange, R::PressTrackEnd},
        {"ScrollBarFromItsOnPageDown", "TspSkinScrollBar", H::OnPageDown, R::PressTrackEnd},
        {"EditFromItsOnButtonClick", "TspSkinEdit", H::OnButtonClick, R::ClickFrameButton},
        {"StringGridFromItsOnSetEditText", "TspSkinStringGrid", H::OnSetEditText, R::TypeAndMove},
        {"StringGridFromItsOnSetEditTextOnAMove", "TspSkinStringGrid", H::OnSetEditTextOnAMove, R::TypeAndMove},
    };
    return rows;
}

std::vector<std::string> FreedByItsOwnHandlerNames()
{
    std::vector<std::string> names;
    for (const char* control : {"Edit", "EditComboBox"})
        for (const char* event : {"OnKeyDown", "OnKeyUp", "OnKeyPress"})
            names.push_back(std::string(control) + "FromIts" + event);
    for (const char* row : {"FormSkinnerFromItsOnCaptionPaint", "SkinlessFormSkinnerFromItsOnCaptionPaint",
                            "FormFromItsCloseButtonsClick", "FormSkinnerFromItsCloseButtonsOnMouseUpEvent",
                            "FormSkinnerFromItsOnChangeSkinData", "FrameMainMenuChangedFromItsOnCaptionPaint",
                            "TrayIconFromItsOnMouseDown", "TrayIconFromItsOnMouseUp", "TrayIconFromItsOnDblClick",
                            "TrayIconFromItsOnCycle"})
        names.push_back(row);
    for (const TOwnEventRow& row : OwnEventRows())
        names.push_back(row.Name);
    for (const char* event : {"OnMouseEnterEvent", "OnMouseUpEvent"})
        names.push_back(std::string("FrameObjectsRebuiltFromACloseButtons") + event);
    return names;
}

TEST_P(LinkFamilyFreedByItsOwnHandlerTest, ReadsNothingOfItselfAfterTheHandler)
{
    const std::string name = GetParam();
    std::fprintf(stderr, "row %s\n", name.c_str());
    NewForm();
    Own.Freed = 0;
    const bool keyRow = name.find("OnKey") != std::string::npos;
    bool formGoes = false;
    if (keyRow) {
        const bool combo = name.rfind("EditComboBox", 0) == 0;
        TWinControl* victim = nullptr;
        TWinControl* typedInto = nullptr;
        if (combo) {
            auto* box = static_cast<TspSkinComboBox*>(Place(GetClass("TspSkinComboBox")));
            box->SetStyle(spcbEditStyle);
            box->Items()->Add("One");
            box->Items()->Add("Two");
            Pump();
            ASSERT_NE(box->FEdit, nullptr);
            victim = box;
            typedInto = box->FEdit;
        } else {
            victim = static_cast<TWinControl*>(Place(GetClass("TspSkinEdit")));
            typedInto = victim;
        }
        Pump();
        Own.Victim = victim;
        const TKeyEvent key = MakeEvent(&Own, &TFreeFromOwnHandler::Key);
        WORD vk = VK_RIGHT;  // (Up and Down go to a combo box's list)
        if (name.find("OnKeyDown") != std::string::npos) {
            victim->OnKeyDown = key;
        } else if (name.find("OnKeyUp") != std::string::npos) {
            victim->OnKeyUp = key;
        } else {
            victim->OnKeyPress = MakeEvent(&Own, &TFreeFromOwnHandler::Char);
            vk = 'A';
        }
        TypeInto(typedInto, vk);
    } else if (name == "FormSkinnerFromItsOnCaptionPaint" || name == "SkinlessFormSkinnerFromItsOnCaptionPaint") {
        if (name.rfind("Skinless", 0) == 0)
            Skinner->SetSkinData(nullptr);
        Pump();
        Own.Victim = Skinner;
        Skinner->OnCaptionPaint = MakeEvent(&Own, &TFreeFromOwnHandler::CaptionPaint);
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        Skinner = nullptr;
    } else if (name == "FormFromItsCloseButtonsClick") {
        Own.Victim = Form;
        Form->OnClose = MakeEvent(&Own, &TFreeFromOwnHandler::CloseFreeing);
        ClickClose();
        formGoes = true;
    } else if (name == "FormSkinnerFromItsCloseButtonsOnMouseUpEvent") {
        Own.Victim = Skinner;
        Skinner->OnMouseUpEvent = MakeEvent(&Own, &TFreeFromOwnHandler::FrameMouse);
        ClickClose();
        Skinner = nullptr;
    } else if (name.rfind("FrameObjectsRebuiltFrom", 0) == 0) {
        // The handler changes the skin data: the object that raised the
        // event goes with the old objects, the form stays.
        auto* other = new TspSkinData(Elsewhere);
        ASSERT_TRUE(other->LoadFromFile(formtest::SkinNewIni())) << other->LastError();
        Own.Reskinned = Skinner;
        Own.NewSkin = other;
        const bool enter = name.find("OnMouseEnterEvent") != std::string::npos;
        if (enter)
            Skinner->OnMouseEnterEvent = MakeEvent(&Own, &TFreeFromOwnHandler::FrameHover);
        else
            Skinner->OnMouseUpEvent = MakeEvent(&Own, &TFreeFromOwnHandler::FrameMouse);
        ClickClose(!enter);
        EXPECT_EQ(Skinner->SkinData(), other);
        EXPECT_TRUE(Form->Visible()) << "the form closed though the button that would close it went";
        Skinner->OnMouseEnterEvent = nullptr;
        Skinner->OnMouseUpEvent = nullptr;
    } else if (const auto row = std::find_if(OwnEventRows().begin(), OwnEventRows().end(),
                                             [&](const TOwnEventRow& r) { return name == r.Name; });
               row != OwnEventRows().end()) {
        auto* victim = static_cast<TControl*>(Place(GetClass(row->Class)));
        if (auto* box = dynamic_cast<TspSkinComboBox*>(victim)) {
            if (name.rfind("EditComboBox", 0) == 0)
                box->SetStyle(spcbEditStyle);
            box->Items()->Add("One");
            box->Items()->Add("Two");
            ASSERT_EQ(box->FEdit != nullptr, box->Style() == spcbEditStyle);
        }
        auto* list = dynamic_cast<TspSkinListBox*>(victim);
        if (list) {
            list->Items()->Add("One");
            list->Items()->Add("Two");
        }
        if (auto* grid = dynamic_cast<TspSkinStringGrid*>(victim)) {
            grid->SetRowCount(60);
            if (row->Handler == THandler::OnSetEditText || row->Handler == THandler::OnSetEditTextOnAMove)
                grid->SetOptions(grid->Options() + TGridOptions{goEditing});
        }
        if (auto* track = dynamic_cast<TspSkinTrackBar*>(victim))
            track->SetCanFocused(true);
        if (row->Handler == THandler::OnButtonClick)
            static_cast<TspSkinEdit*>(victim)->SetButtonMode(true);
        if (auto* panel = dynamic_cast<TspSkinPanel*>(victim)) {
            panel->SetCaptionMode(true);
            panel->SetCheckedMode(row->Handler == THandler::OnChecked);
            panel->SetRollUpMode(row->Handler == THandler::OnChangeRollUpState);
        }
        // What takes the focus from it.
        auto* other = static_cast<TWinControl*>(Place(GetClass("TspSkinEdit")));
        other->SetBounds(300, 250, 80, 20);
        Pump();
        auto* windowed = dynamic_cast<TWinControl*>(victim);
        // A windowed control takes the message at its window, a graphic one
        // through its own message handling.
        const auto send = [&](UINT Msg, WPARAM W, LPARAM L) {
            if (windowed)
                SendMessage(windowed->Handle(), Msg, W, L);
            else
                victim->Perform(Msg, W, L);
        };
        const TNotifyEvent notify = MakeEvent(static_cast<TFreeFromHandler*>(&Own), &TFreeFromHandler::Notify);
        const auto* combo = dynamic_cast<TspSkinComboBox*>(victim);
        // Where the keyboard of the control is (a combo box's edit, a spin edit's).
        TWinControl* keys = windowed;
        if (combo && combo->FEdit)
            keys = combo->FEdit;
        if (auto* spin = dynamic_cast<TspSkinSpinEdit*>(victim))
            keys = spin->FEdit;
        if (list)
            keys = list->ListBox;
        switch (row->Handler) {
        case THandler::OnMouseDown: victim->OnMouseDown = MakeEvent(&Own, &TFreeFromOwnHandler::Mouse); break;
        case THandler::OnMouseUp: victim->OnMouseUp = MakeEvent(&Own, &TFreeFromOwnHandler::Mouse); break;
        case THandler::OnMouseMove: victim->OnMouseMove = MakeEvent(&Own, &TFreeFromOwnHandler::MouseMove); break;
        case THandler::OnMouseEnter: victim->OnMouseEnter = notify; break;
        case THandler::OnMouseLeave: break;  // bound once the pointer is in
        case THandler::OnEnter: ASSERT_NE(windowed, nullptr); windowed->OnEnter = notify; break;
        case THandler::OnExit: break;  // bound once it has the focus
        case THandler::OnChange:
            if (auto* box = dynamic_cast<TspSkinComboBox*>(victim))
                box->OnChange = notify;
            else if (auto* edit = dynamic_cast<TCustomEdit*>(victim))
                edit->OnChange = notify;
            else if (auto* grid = dynamic_cast<TspSkinColorGrid*>(victim))
                grid->OnChange = notify;
            else if (auto* spin = dynamic_cast<TspSkinSpinEdit*>(victim))
                spin->OnChange = notify;
            else if (auto* upDown = dynamic_cast<TspSkinUpDown*>(victim))
                upDown->OnChange = notify;
            else if (auto* track = dynamic_cast<TspSkinTrackBar*>(victim))
                track->OnChange = notify;
            else if (auto* bar = dynamic_cast<TspSkinScrollBar*>(victim))
                bar->OnChange = notify;
            else
                FAIL() << "no OnChange to bind";
            break;
        case THandler::OnChangeToACompletion:
            ASSERT_NE(combo, nullptr);
            Own.FreeAtText = "Two";
            static_cast<TspSkinComboBox*>(victim)->OnChange = MakeEvent(&Own, &TFreeFromOwnHandler::NotifyAtText);
            break;
        case THandler::OnUpButtonClick:
            if (auto* spin = dynamic_cast<TspSkinSpinEdit*>(victim))
                spin->OnUpButtonClick = notify;
            else
                static_cast<TspSkinUpDown*>(victim)->OnUpButtonClick = notify;
            break;
        case THandler::OnClick:
            if (auto* box = dynamic_cast<TspSkinComboBox*>(victim))
                box->OnClick = notify;
            else
                victim->OnClick = notify;
            break;
        case THandler::OnDropDown: static_cast<TspSkinComboBox*>(victim)->OnDropDown = notify; break;
        case THandler::OnDownButtonClick:
            if (auto* spin = dynamic_cast<TspSkinSpinEdit*>(victim))
                spin->OnDownButtonClick = notify;
            else
                static_cast<TspSkinUpDown*>(victim)->OnDownButtonClick = notify;
            break;
        case THandler::OnCloseUp: static_cast<TspSkinComboBox*>(victim)->OnCloseUp = notify; break;
        case THandler::OnChecked: static_cast<TspSkinPanel*>(victim)->OnChecked = notify; break;
        case THandler::OnChangeRollUpState: static_cast<TspSkinPanel*>(victim)->OnChangeRollUpState = notify; break;
        case THandler::OnSelectCell:
            static_cast<TspSkinStringGrid*>(victim)->OnSelectCell = MakeEvent(&Own, &TFreeFromOwnHandler::SelectCell);
            break;
        case THandler::OnTopLeftChanged: static_cast<TspSkinStringGrid*>(victim)->OnTopLeftChanged = notify; break;
        case THandler::OnListBoxClick: list->OnListBoxClick = notify; break;
        case THandler::OnListBoxDblClick: list->OnListBoxDblClick = notify; break;
        case THandler::OnListBoxKeyDown: list->OnListBoxKeyDown = MakeEvent(&Own, &TFreeFromOwnHandler::Key); break;
        case THandler::OnListBoxKeyUp: list->OnListBoxKeyUp = MakeEvent(&Own, &TFreeFromOwnHandler::Key); break;
        case THandler::OnListBoxMouseDown: list->OnListBoxMouseDown = MakeEvent(&Own, &TFreeFromOwnHandler::Mouse); break;
        case THandler::OnListBoxMouseMove:
            list->OnListBoxMouseMove = MakeEvent(&Own, &TFreeFromOwnHandler::MouseMove);
            break;
        case THandler::OnListBoxMouseUp: list->OnListBoxMouseUp = MakeEvent(&Own, &TFreeFromOwnHandler::Mouse); break;
        case THandler::OnPageDown: static_cast<TspSkinScrollBar*>(victim)->OnPageDown = notify; break;
        case THandler::OnButtonClick: static_cast<TspSkinEdit*>(victim)->OnButtonClick = notify; break;
        case THandler::OnSetEditText:
        case THandler::OnSetEditTextOnAMove:
            Own.StoresToPass = row->Handler == THandler::OnSetEditTextOnAMove ? 1 : 0;
            static_cast<TspSkinStringGrid*>(victim)->OnSetEditText = MakeEvent(&Own, &TFreeFromOwnHandler::SetEditText);
            break;
        }
        Own.Victim = victim;
        const LPARAM at = MAKELPARAM(victim->Width() / 2, victim->Height() / 2);
        switch (row->Raise) {
        case TRaise::Press: send(WM_LBUTTONDOWN, MK_LBUTTON, at); break;
        case TRaise::Click:
            send(WM_LBUTTONDOWN, MK_LBUTTON, at);
            if (Own.Victim)
                send(WM_LBUTTONUP, 0, at);
            break;
        case TRaise::Drag:
            send(WM_LBUTTONDOWN, MK_LBUTTON, at);
            if (Own.Victim)
                send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(victim->Width() / 2 + 3, victim->Height() / 2));
            break;
        case TRaise::Hover:
            if (windowed && !combo)
                send(WM_NCHITTEST, 0, MAKELPARAM(1, 1));
            send(CM_MOUSEENTER, 0, 0);
            break;
        case TRaise::Unhover:
            send(CM_MOUSEENTER, 0, 0);
            victim->OnMouseLeave = notify;
            send(CM_MOUSELEAVE, 0, 0);
            break;
        case TRaise::Focus:
            SetFocus(windowed->Handle());
            Pump();
            break;
        case TRaise::Unfocus:
            TypeInto(windowed, VK_SHIFT);
            windowed->OnExit = notify;
            TypeInto(other, VK_SHIFT);
            break;
        case TRaise::Type: TypeInto(keys, 'A'); break;
        case TRaise::TypePrefix: TypeInto(keys, 'T'); break;
        case TRaise::ClickFirstButton:
        case TRaise::ClickSecondButton: {
            if (auto* upDown = dynamic_cast<TspSkinUpDown*>(victim))
                upDown->CalcButtons();
            auto* pair = dynamic_cast<TspButtonPair*>(victim);
            ASSERT_NE(pair, nullptr);
            const TRect r = pair->Buttons[row->Raise == TRaise::ClickFirstButton ? 0 : 1].R;
            ASSERT_GT(r.Width(), 0) << "the control has no such button";
            const LPARAM on = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            send(WM_LBUTTONDOWN, MK_LBUTTON, on);
            if (Own.Victim)
                send(WM_LBUTTONUP, 0, on);
            break;
        }
        case TRaise::KeyDown: TypeInto(keys, VK_DOWN); break;
        case TRaise::PressAndReturn:
            send(WM_LBUTTONDOWN, MK_LBUTTON, at);
            if (Own.Victim)
                send(WM_LBUTTONUP, 0, at);
            Pump();
            ASSERT_TRUE(combo && combo->IsPopupVisible()) << "the combo box did not drop down";
            send(WM_KEYDOWN, VK_DOWN, 0);
            if (Own.Victim)
                send(WM_KEYDOWN, VK_RETURN, 0);
            break;
        case TRaise::ClickCaption: {
            const LPARAM on = MAKELPARAM(victim->Width() / 2, 4);
            send(WM_LBUTTONDOWN, MK_LBUTTON, on);
            if (Own.Victim)
                send(WM_LBUTTONUP, 0, on);
            break;
        }
        case TRaise::PageDown: TypeInto(keys, VK_NEXT); break;
        case TRaise::DragThumb: {
            const TRect r = static_cast<TspSkinTrackBar*>(victim)->BR;
            ASSERT_GT(r.Width(), 0) << "the track bar has no thumb";
            const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
            send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            if (Own.Victim)
                send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 9, y));
            break;
        }
        case TRaise::ClickFrameButton: {
            RECT w{};
            GetWindowRect(windowed->Handle(), &w);
            const LPARAM on = MAKELPARAM(w.right - 4, (w.top + w.bottom) / 2);
            const auto hit = static_cast<WPARAM>(SendMessage(windowed->Handle(), WM_NCHITTEST, 0, on));
            ASSERT_NE(hit, static_cast<WPARAM>(HTCLIENT)) << "the edit has no button in its frame";
            send(WM_NCLBUTTONDOWN, hit, on);
            if (Own.Victim)
                send(WM_NCLBUTTONUP, hit, on);
            break;
        }
        case TRaise::TypeAndMove: {
            auto* grid = static_cast<TspSkinStringGrid*>(victim);
            TypeInto(keys, 'A');
            if (!Own.Victim)
                break;  // the typed text is stored as it changes
            ASSERT_TRUE(grid->InplaceEditor() && grid->EditorMode()) << "typing did not open the cell's editor";
            ASSERT_EQ(GetFocus(), grid->InplaceEditor()->Handle());
            HeadlessKeyPress(VK_DOWN);
            Pump();
            break;
        }
        case TRaise::PressTrackEnd: {
            auto* bar = static_cast<TspSkinScrollBar*>(victim);
            bar->CalcRects();
            const TRect r = bar->NewTrackArea;
            ASSERT_GT(r.Width(), 2) << "the scroll bar has no track";
            send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right - 2, r.bottom - 2));
            if (Own.Victim)
                send(WM_LBUTTONUP, 0, MAKELPARAM(r.right - 2, r.bottom - 2));
            break;
        }
        case TRaise::DragInner: {
            const HWND inner = list->ListBox->Handle();
            SendMessage(inner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
            if (Own.Victim)
                SendMessage(inner, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 3));
            break;
        }
        case TRaise::ClickInner:
        case TRaise::DblClickInner: {
            const HWND inner = list->ListBox->Handle();
            const LPARAM first = MAKELPARAM(5, 3);
            SendMessage(inner, WM_LBUTTONDOWN, MK_LBUTTON, first);
            if (Own.Victim)
                SendMessage(inner, WM_LBUTTONUP, 0, first);
            if (Own.Victim && row->Raise == TRaise::DblClickInner) {
                SendMessage(inner, WM_LBUTTONDBLCLK, MK_LBUTTON, first);
                if (Own.Victim)
                    SendMessage(inner, WM_LBUTTONUP, 0, first);
            }
            break;
        }
        }
        // A press left on a freed control's window ends.
        if (!Own.Victim)
            ReleaseCapture();
    } else if (name == "FrameMainMenuChangedFromItsOnCaptionPaint") {
        // The skin draws the main menu's items in the frame; the caption's
        // painter changes the menu while the frame's objects are drawn.
        auto* banded = new TspSkinData(Elsewhere);
        ASSERT_TRUE(banded->LoadFromFile(formtest::SkinNewIni())) << banded->LastError();
        ASSERT_GT(menutest::AddFrameMenuBand(banded), 0);
        const auto menuOf = [&](int Items) {
            auto* menu = new TMainMenu(Form);
            for (int i = 0; i < Items; ++i) {
                auto* item = new TMenuItem(Form);
                item->SetCaption("Item" + std::to_string(i));
                menu->Items()->Add(item);
            }
            return menu;
        };
        Skinner->SetSkinData(banded);
        Skinner->SetMainMenu(menuOf(2));
        Pump();
        const std::size_t before = Skinner->ObjectList.size();
        // Enough items that the list of objects grows into new memory.
        Own.NewMenu = menuOf(static_cast<int>(before) * 2 + 8);
        Own.MenuOf = Skinner;
        Skinner->OnCaptionPaint = MakeEvent(&Own, &TFreeFromOwnHandler::CaptionPaintChangingTheMenu);
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        Skinner->OnCaptionPaint = nullptr;
        EXPECT_EQ(Skinner->ObjectList.size(), before + static_cast<std::size_t>(before) * 2 + 6)
            << "the new menu's items are not the frame's objects";
    } else if (name == "TrayIconFromItsOnCycle") {
        // The icon's animation moves on with the (manual) clock.
        TFakeClock clock(100000);
        const TClockInstaller installer(clock);
        auto* icons = new TImageList(Form);
        for (int i = 0; i < 2; ++i) {
            TBitmap b;
            b.SetSize(icons->Width(), icons->Height());
            icons->Add(&b, nullptr);
        }
        auto* tray = new TspTrayIcon(Form);
        tray->SetIconList(icons);
        tray->SetAnimateTimerInterval(100);
        tray->SetIconVisible(true);
        tray->SetCycleIcons(true);
        Pump();
        Own.Victim = tray;
        tray->OnCycle = MakeEvent(&Own, &TFreeFromOwnHandler::CycleTo);
        clock.Advance(150);
        Pump();
    } else if (name.rfind("TrayIconFrom", 0) == 0) {
        // The pointer on the icon in the tray, as the tray tells of it.
        auto* tray = new TspTrayIcon(Form);
        tray->SetIconVisible(true);
        Pump();
        ASSERT_NE(Tray.Icon(tray->Handle(), 1), nullptr) << "the icon is not in the tray";
        Own.Victim = tray;
        const HWND at = tray->Handle();
        if (name.find("OnDblClick") != std::string::npos) {
            tray->OnDblClick = MakeEvent(static_cast<TFreeFromHandler*>(&Own), &TFreeFromHandler::Notify);
            Tray.Mouse(at, 1, WM_LBUTTONDBLCLK);
        } else if (name.find("OnMouseDown") != std::string::npos) {
            tray->OnMouseDown = MakeEvent(&Own, &TFreeFromOwnHandler::Mouse);
            Tray.Mouse(at, 1, WM_LBUTTONDOWN);
        } else {
            tray->OnMouseUp = MakeEvent(&Own, &TFreeFromOwnHandler::Mouse);
            Tray.Mouse(at, 1, WM_LBUTTONDOWN);
            Tray.Mouse(at, 1, WM_LBUTTONUP);
        }
        Pump();
    } else if (name == "FormSkinnerFromItsOnChangeSkinData") {
        Own.Victim = Skinner;
        Skinner->OnChangeSkinData = MakeEvent(static_cast<TFreeFromHandler*>(&Own), &TFreeFromHandler::Notify);
        Ambient->SendSkinDataMessage(WM_SKINCHANGED);
        Skinner = nullptr;
    } else {
        FAIL() << "no row named " << name;
    }
    EXPECT_EQ(Own.Freed, 1) << "the handler that frees it was not reached";
    Own.Victim = nullptr;
    if (formGoes) {
        Form = nullptr;
        Pump();
        NewForm();
    }
    Pump();
    Use(Form, true);
}

INSTANTIATE_TEST_SUITE_P(OwnHandlers, LinkFamilyFreedByItsOwnHandlerTest, ::testing::ValuesIn(FreedByItsOwnHandlerNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

// ---- Menus freed by their own handlers --------------------------------------
//
// A menu, a menu bar or a menu button freed from one of its own handlers.
//
// Each row opens, walks or closes a menu as the user does (a press on a bar
// item or a menu button, the pointer along the bar, F10, Escape, a click on a
// row of an open menu or a picture of an open images menu, a key of a short
// cut, the pointer resting on a control for its hint) or as a program does
// (the form component asked to pop a menu up), and a handler of the event
// frees what raised it: the form component, the menu bar, the popup menu,
// the menu button, the images menu, the hint component. A program's handler
// that rebuilds its menu (the menu bar's items and buttons built anew) has
// its rows too. What raised the event reads nothing of itself afterwards;
// the form goes on (painted, sized, clicked, its skin changed).
struct TFreeFromMenuHandler : TFreeFromOwnHandler {
    void BarItem(TMenuItem*) { Now(); }
    void BarItemClick(const std::string&) { Now(); }
    void ShortCut(TMessage&, bool&) { Now(); }
    void CancelMode(TControl*) { Now(); }
    // Frees the victim at the hint of FreeAtHint (an earlier hint shows).
    void ShowHint(std::string&, bool&, THintInfo& Info)
    {
        ++Asked;
        if (Info.HintControl == FreeAtHint)
            Now();
    }
    TControl* FreeAtHint = nullptr;
    int Asked = 0;
    // A handler that changes the menu (the bar's items or buttons built
    // anew): the change runs once.
    void Changing(TObject*) { Change(); }
    void ChangingAtALeave(TMenuItem*) { Change(); }
    void Change()
    {
        if (auto c = std::exchange(Changes, nullptr)) {
            c();
            ++Freed;
        }
    }
    std::function<void()> Changes;
};

class LinkFamilyMenusFreedByItsOwnHandlerTest : public LinkFamilyFreedByItsOwnHandlerTest {
protected:
    // A main menu of two items with two rows each (the second with
    // SecondsRows), on the form.
    TspSkinMainMenu* TwoItemMenu(int SecondsRows = 2)
    {
        auto* menu = new TspSkinMainMenu(Form);
        for (const char* top : {"&File", "&Edit"}) {
            auto* item = new TMenuItem(Form);
            item->SetCaption(top);
            menu->Items()->Add(item);
            for (int i = 0; i < (menu->Items()->Count() == 1 ? 2 : SecondsRows); ++i)
                AddItem(item);
        }
        return menu;
    }
    // A menu bar over a two-item menu, working with the form component.
    TspSkinMainMenuBar* Bar(int SecondsRows = 2)
    {
        auto* bar = new TspSkinMainMenuBar(Form);
        bar->SetParent(Form);
        bar->SetFormSkinner(Skinner);
        bar->SetMainMenu(TwoItemMenu(SecondsRows));
        Pump();
        bar->CalcObjectRects();
        EXPECT_EQ(bar->ItemCount(), 2u);
        return bar;
    }
    static TPoint OnBarItem(TspSkinMainMenuBar* B, int Index)
    {
        const TRect r = B->Item(Index)->ObjectRect;
        POINT p{r.left + 4, r.top + r.Height() / 2};
        ClientToScreen(B->Handle(), &p);
        return TPoint(p.x, p.y);
    }
    static void MoveTo(TPoint P)
    {
        HeadlessMouseMove(P.x, P.y);
        Application->ProcessMessages();
        Pump();
    }
    static void ClickAt(TPoint P)
    {
        HeadlessClick(P.x, P.y);
        Application->ProcessMessages();
        Pump();
    }
    // The skin gets a band for the main menu under the caption, and the form
    // component a two-item menu drawn in it.
    void FrameMenu()
    {
        auto* banded = new TspSkinData(Elsewhere);
        ASSERT_TRUE(banded->LoadFromFile(formtest::SkinNewIni())) << banded->LastError();
        ASSERT_GT(menutest::AddFrameMenuBand(banded), 0);
        Skinner->SetSkinData(banded);
        Skinner->SetMainMenu(TwoItemMenu());
        Pump();
    }
    // A press on the first item of the menu in the form's frame.
    void PressFrameMenuItem()
    {
        TspActiveSkinObject* first = nullptr;
        for (auto& o : Skinner->ObjectList)
            if (!first && dynamic_cast<TspSkinMainMenuItem*>(o.get()))
                first = o.get();
        ASSERT_NE(first, nullptr) << "the frame has no menu items";
        RECT w{};
        GetWindowRect(Form->Handle(), &w);
        ClickAt(TPoint(w.left + first->ObjectRect.left + 4, w.top + first->ObjectRect.top + first->ObjectRect.Height() / 2));
    }
    // A popup menu of two rows (the second with two rows of its own).
    TspSkinPopupMenu* Popup()
    {
        auto* menu = new TspSkinPopupMenu(Form);
        AddItem(menu);
        AddItem(menu);
        AddItem(menu->Items()->Items(1));
        AddItem(menu->Items()->Items(1));
        return menu;
    }
    // A menu button; with Track true the menu opens only from its marker.
    TspSkinMenuButton* MenuButton(TPopupMenu* Menu, TComponent* ImagesMenu = nullptr)
    {
        auto* b = new TspSkinMenuButton(Form);
        b->SetParent(Form);
        b->SetBounds(30, 40, 120, 30);
        b->SetSkinPopupMenu(Menu);
        b->SetSkinImagesMenu(ImagesMenu);
        Pump();
        return b;
    }
    // A click on a menu button: its menu opens at the press.
    static void Press(TWinControl* C) { ClickAt(C->ClientToScreen(TPoint(10, 10))); }
    // The open chain's row Index of its first level, clicked.
    void ClickRow(int Index)
    {
        ASSERT_TRUE(Chain() && Chain()->Visible() && Chain()->LevelCount() > 0) << "no menu is open";
        TspSkinPopupWindow* w = Chain()->Level(0);
        const TRect r = w->Item(Index)->ObjectRect;
        RECT s{};
        GetWindowRect(w->Handle(), &s);
        ClickAt(TPoint(s.left + r.left + 6, s.top + r.top + r.Height() / 2));
    }
    TspSkinMenu* Chain() const { return Skinner ? Skinner->SkinMenu : nullptr; }
    // An images menu of four pictures, the first chosen.
    TspSkinImagesMenu* Pictures()
    {
        auto* images = new TCustomImageList(Form);
        for (int i = 0; i < 4; ++i)
            AddImage(images);
        auto* menu = new TspSkinImagesMenu(Form);
        menu->SetImages(images);
        menu->SetColumnsCount(4);
        for (int i = 0; i < 4; ++i)
            menu->ImagesItems()->Add()->ImageIndex = i;
        menu->ItemIndex = 0;
        return menu;
    }
    static void ClickPicture(TspSkinImagesMenu* M, int Index)
    {
        ASSERT_NE(M->PopupWindow(), nullptr) << "the images menu is not open";
        RECT w{};
        GetWindowRect(M->PopupWindow()->Handle(), &w);
        const TRect r = M->ImagesItems()->Items(Index)->ItemRect;
        ClickAt(TPoint(w.left + r.left + r.Width() / 2, w.top + r.top + r.Height() / 2));
    }
    // The form made an MDI main form, skinned.
    void MDIForm()
    {
        ForgetMainForm();
        Form->Free();
        Form = new TForm(Owner);
        Form->SetFormStyle(fsMDIForm);
        Form->SetBounds(20, 20, 460, 340);
        Application->SetMainForm(Form);
        Skinner = new TspFormSkinner(Form);
        Skinner->SetSkinData(Ambient);
        Form->Show();
        Pump();
    }
    // A skinned child of the MDI main form: its form component.
    TspFormSkinner* MDIChild()
    {
        auto* child = new TForm(Form);
        child->SetFormStyle(fsMDIChild);
        child->SetBounds(10, 10, 200, 120);
        auto* s = new TspFormSkinner(child);
        s->SetSkinData(Ambient);
        child->Show();
        Pump();
        return s;
    }
    TNotifyEvent Notify() { return MakeEvent(static_cast<TFreeFromHandler*>(&Menus), &TFreeFromHandler::Notify); }
    TFreeFromMenuHandler Menus;
};

std::vector<std::string> MenusFreedByItsOwnHandlerNames()
{
    return {
        "FormSkinnerFromItsOnSkinMenuOpen",
        "FormSkinnerFromItsOnSkinMenuOpenOnAFrameMenuItem",
        "FormSkinnerFromItsOnSkinMenuOpenOnAMenuButton",
        "FormSkinnerFromItsOnSkinMenuOpenOnTheSystemMenuButton",
        "FormSkinnerFromItsOnSkinMenuOpenOnAnMDITabsRightClick",
        "FormSkinnerFromItsOnSkinMenuClose",
        "FormSkinnerFromItsOnSkinMenuCloseOnAChoice",
        "FormSkinnerFromItsOnMainMenuEnter",
        "FormSkinnerFromItsOnMainMenuEnterOnABarClick",
        "FormSkinnerFromItsOnMainMenuEnterOnAFrameMenuItem",
        "FormSkinnerFromItsOnMainMenuEnterOnAFrameMenuKey",
        "FormSkinnerFromItsOnMainMenuExit",
        "FormSkinnerFromItsOnMainMenuExitOnAFrameMenuKey",
        "FormSkinnerFromItsOnMainMenuExitOnAChoice",
        "FormSkinnerFromItsOnMainMenuExitOnABarItemWithoutRows",
        "FormSkinnerFromItsOnSkinMenuCloseOnAPopupsEscape",
        "FormSkinnerFromAPopupMenusOnPopup",
        "PopupMenuFromItsOnPopupThroughTheFormSkinner",
        "FormSkinnerFromItsOnShortCut",
        "FormSkinnerFromAMenuItemsOnClickOnAShortCut",
        "FormSkinnerFromAPopupMenusOnMenuClose",
        "FormSkinnerFromAMenuButtonsOnHideTrackMenu",
        "MenuBarFromItsOnItemMouseEnter",
        "MenuBarFromItsOnItemMouseLeave",
        "MenuBarFromItsOnItemMouseLeaveOnAMoveAlong",
        "MenuBarFromItsOnItemMouseLeaveOnAnAccelerator",
        "MenuBarItemsRebuiltFromItsOnItemMouseLeaveOnAnAccelerator",
        "MenuBarButtonsRebuiltFromItsFormSkinnersOnSkinMenuOpen",
        "MenuBarFromItsOnMainMenuItemClick",
        "MenuBarFromItsOnMainMenuItemClickOnAKey",
        "MenuBarFromItsFormSkinnersOnMainMenuEnter",
        "FormSkinnerFromAnEditsOnEditCancelModeAsItsMDIFormIsPressed",
        "MenuBarFromItsFormSkinnersOnMainMenuEnterOnAKey",
        "PopupMenuFromItsOnPopup",
        "PopupMenuFromARowsOnClick",
        "PopupMenuFromARowsOnClickOnASubMenu",
        "FormSkinnerFromAPopupRowsOnClick",
        "FormSkinnerFromAPopupRowsOnClickOnAKey",
        "MenuButtonFromItsOnShowTrackMenu",
        "MenuButtonFromItsOnHideTrackMenu",
        "MenuButtonFromItsOnHideTrackMenuOnAMenuThatCannotOpen",
        "MenuButtonFromItsOnClick",
        "MenuButtonFromItsOnShowTrackMenuOnAnImagesMenu",
        "MenuButtonFromItsOnHideTrackMenuOnAnImagesMenu",
        "ImagesMenuFromItsOnMenuPopup",
        "ImagesMenuFromItsOnInternalMenuClose",
        "ImagesMenuFromItsOnMenuClose",
        "ImagesMenuFromItsOnMenuCloseOnAPopupAgain",
        "ImagesMenuFromAnItemsOnClick",
        "ImagesMenuFromItsOnItemClick",
        "ImagesMenuFromItsOnInternalChange",
        "ImagesMenuFromItsOnChange",
        "SkinHintFromItsOnShowHint",
    };
}

TEST_P(LinkFamilyMenusFreedByItsOwnHandlerTest, ReadsNothingOfItselfAfterTheHandler)
{
    const std::string name = GetParam();
    std::fprintf(stderr, "row %s\n", name.c_str());
    NewForm();
    Menus.Freed = 0;
    auto& m = Menus;
    const TNotifyEvent notify = Notify();
    // F10 (and Alt) reach the form as SC_KEYMENU.
    const auto menuKey = [&] {
        SendMessage(Form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
        Pump();
    };
    // A choice in the open menu of the bar's first item, which frees the form component.
    const auto choose = [&](TspSkinMainMenuBar* B) {
        ClickAt(OnBarItem(B, 0));
        ClickRow(0);
    };
    // A click on row Row of a popup menu a menu button opened, whose OnClick
    // frees the popup menu (or with Skinner true the form component).
    const auto rowClicked = [&](int Row, bool FreesSkinner) {
        TspSkinPopupMenu* menu = Popup();
        Press(MenuButton(menu));
        m.Victim = FreesSkinner ? static_cast<TComponent*>(Skinner) : menu;
        menu->Items()->Items(Row)->OnClick = notify;
        ClickRow(Row);
    };
    // A click on the third picture of an images menu a menu button opened;
    // the handler Event names frees the images menu.
    const auto pictureChosen = [&](const std::function<TNotifyEvent&(TspSkinImagesMenu*)>& Event) {
        TspSkinImagesMenu* pictures = Pictures();
        Press(MenuButton(nullptr, pictures));
        m.Victim = pictures;
        Event(pictures) = notify;
        ClickPicture(pictures, 2);
    };
    // The form component is the victim of its handler Event.
    const auto freeSkinnerFrom = [&](TNotifyEvent TspFormSkinner::*Event) {
        m.Victim = Skinner;
        Skinner->*Event = notify;
    };
    const std::map<std::string, std::function<void()>> rows{
        {"FormSkinnerFromItsOnSkinMenuOpen",
         [&] {
             TspSkinMainMenuBar* bar = Bar();
             freeSkinnerFrom(&TspFormSkinner::OnSkinMenuOpen);
             ClickAt(OnBarItem(bar, 0));
         }},
        {"FormSkinnerFromItsOnSkinMenuOpenOnAFrameMenuItem",
         [&] {
             FrameMenu();
             freeSkinnerFrom(&TspFormSkinner::OnSkinMenuOpen);
             PressFrameMenuItem();
         }},
        {"FormSkinnerFromItsOnSkinMenuOpenOnAMenuButton",
         [&] {
             TspSkinMenuButton* b = MenuButton(Popup());
             freeSkinnerFrom(&TspFormSkinner::OnSkinMenuOpen);
             Press(b);
         }},
        {"FormSkinnerFromItsOnSkinMenuOpenOnTheSystemMenuButton",
         [&] {
             // A press on the frame's system-menu button.
             TspActiveSkinObject* sys = nullptr;
             for (auto& o : Skinner->ObjectList)
                 if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get()); b && b->Command == cmSysMenu)
                     sys = b;
             ASSERT_NE(sys, nullptr) << "the skin has no system-menu button";
             RECT w{};
             GetWindowRect(Form->Handle(), &w);
             freeSkinnerFrom(&TspFormSkinner::OnSkinMenuOpen);
             ClickAt(TPoint(w.left + sys->ObjectRect.left + sys->ObjectRect.Width() / 2,
                            w.top + sys->ObjectRect.top + sys->ObjectRect.Height() / 2));
         }},
        {"FormSkinnerFromItsOnSkinMenuOpenOnAnMDITabsRightClick",
         [&] {
             // A right click on a child's tab opens the child's system menu.
             MDIForm();
             auto* tabs = new TspSkinMDITabsBar(Form);
             tabs->SetParent(Form);
             tabs->SetAlign(alTop);
             tabs->SetSkinData(Ambient);
             tabs->SetFormSkinner(Skinner);
             Skinner->SetMDITabsBar(tabs);
             MDIChild();
             tabs->CalcTabRects();
             ASSERT_GT(tabs->ObjectList.size(), 0u) << "the child has no tab";
             const TRect r = tabs->Tabs(0)->ObjectRect;
             const LPARAM at = MAKELPARAM(r.left + r.Width() / 2, r.top + r.Height() / 2);
             freeSkinnerFrom(&TspFormSkinner::OnSkinMenuOpen);
             SendMessage(tabs->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, at);
             SendMessage(tabs->Handle(), WM_RBUTTONUP, 0, at);
         }},
        {"FormSkinnerFromItsOnSkinMenuClose",
         [&] {
             TspSkinMainMenuBar* bar = Bar();
             ClickAt(OnBarItem(bar, 0));
             ASSERT_TRUE(Chain()->Visible());
             freeSkinnerFrom(&TspFormSkinner::OnSkinMenuClose);
             menutest::Key(VK_ESCAPE);
         }},
        {"FormSkinnerFromItsOnSkinMenuCloseOnAChoice",
         [&] {
             TspSkinMainMenuBar* bar = Bar();
             freeSkinnerFrom(&TspFormSkinner::OnSkinMenuClose);
             choose(bar);
         }},
        {"FormSkinnerFromItsOnMainMenuEnter",
         [&] {
             Bar();
             freeSkinnerFrom(&TspFormSkinner::OnMainMenuEnter);
             menuKey();
         }},
        {"FormSkinnerFromItsOnMainMenuEnterOnABarClick",
         [&] {
             TspSkinMainMenuBar* bar = Bar();
             freeSkinnerFrom(&TspFormSkinner::OnMainMenuEnter);
             ClickAt(OnBarItem(bar, 0));
         }},
        {"FormSkinnerFromItsOnMainMenuEnterOnAFrameMenuItem",
         [&] {
             FrameMenu();
             freeSkinnerFrom(&TspFormSkinner::OnMainMenuEnter);
             PressFrameMenuItem();
         }},
        {"FormSkinnerFromItsOnMainMenuEnterOnAFrameMenuKey",
         [&] {
             FrameMenu();
             freeSkinnerFrom(&TspFormSkinner::OnMainMenuEnter);
             menuKey();
         }},
        {"FormSkinnerFromItsOnMainMenuExit",
         [&] {
             Bar();
             menuKey();
             ASSERT_TRUE(Skinner->InMainMenu);
             freeSkinnerFrom(&TspFormSkinner::OnMainMenuExit);
             menutest::Key(VK_ESCAPE);
         }},
        {"FormSkinnerFromItsOnMainMenuExitOnAFrameMenuKey",
         [&] {
             FrameMenu();
             menuKey();
             ASSERT_TRUE(Skinner->InMainMenu);
             freeSkinnerFrom(&TspFormSkinner::OnMainMenuExit);
             menutest::Key(VK_ESCAPE);
         }},
        {"FormSkinnerFromItsOnMainMenuExitOnAChoice",
         [&] {
             TspSkinMainMenuBar* bar = Bar();
             freeSkinnerFrom(&TspFormSkinner::OnMainMenuExit);
             choose(bar);
         }},
        {"FormSkinnerFromItsOnMainMenuExitOnABarItemWithoutRows",
         [&] {
             // The bar's second item has no rows: a press on it in menu mode runs it.
             TspSkinMainMenuBar* bar = Bar(0);
             menuKey();
             ASSERT_TRUE(Skinner->InMainMenu);
             freeSkinnerFrom(&TspFormSkinner::OnMainMenuExit);
             ClickAt(OnBarItem(bar, 1));
         }},
        {"FormSkinnerFromItsOnSkinMenuCloseOnAPopupsEscape",
         [&] {
             Press(MenuButton(Popup()));
             ASSERT_TRUE(Chain()->Visible());
             freeSkinnerFrom(&TspFormSkinner::OnSkinMenuClose);
             menutest::Key(VK_ESCAPE);
         }},
        {"FormSkinnerFromAPopupMenusOnPopup",
         [&] {
             // The program asks the form component to pop its menu up.
             TspSkinPopupMenu* menu = Popup();
             m.Victim = Skinner;
             menu->OnPopup = notify;
             Skinner->DoPopupMenu(menu, 120, 120);
             Pump();
         }},
        {"PopupMenuFromItsOnPopupThroughTheFormSkinner",
         [&] {
             TspSkinPopupMenu* menu = Popup();
             m.Victim = menu;
             menu->OnPopup = notify;
             Skinner->DoPopupMenu(menu, 120, 120);
             Pump();
         }},
        {"FormSkinnerFromItsOnShortCut",
         [&] {
             auto* edit = static_cast<TWinControl*>(Place(GetClass("TspSkinEdit")));
             m.Victim = Skinner;
             Skinner->OnShortCut = MakeEvent(&m, &TFreeFromMenuHandler::ShortCut);
             edit->SetFocus();
             Pump();
             HeadlessKeyDown(VK_CONTROL);
             menutest::Key('K');
             HeadlessKeyUp(VK_CONTROL);
             Application->ProcessMessages();
         }},
        {"FormSkinnerFromAMenuItemsOnClickOnAShortCut",
         [&] {
             // Ctrl+K runs a row of the bar's menu, whose click frees the form component.
             TspSkinMainMenuBar* bar = Bar();
             TMenuItem* row = bar->MainMenu()->Items()->Items(0)->Items(0);
             row->SetShortCut(ShortCut('K', TShiftState{ssCtrl}));
             auto* edit = static_cast<TWinControl*>(Place(GetClass("TspSkinEdit")));
             m.Victim = Skinner;
             row->OnClick = notify;
             edit->SetFocus();
             Pump();
             HeadlessKeyDown(VK_CONTROL);
             menutest::Key('K');
             HeadlessKeyUp(VK_CONTROL);
             Application->ProcessMessages();
         }},
        {"FormSkinnerFromAPopupMenusOnMenuClose",
         [&] {
             TspSkinPopupMenu* menu = Popup();
             menu->OnMenuClose = notify;
             Press(MenuButton(menu));
             ASSERT_TRUE(Chain()->Visible());
             m.Victim = Skinner;
             menutest::Key(VK_ESCAPE);
         }},
        {"FormSkinnerFromAMenuButtonsOnHideTrackMenu",
         [&] {
             TspSkinMenuButton* b = MenuButton(Popup());
             Press(b);
             ASSERT_TRUE(Chain()->Visible());
             m.Victim = Skinner;
             b->OnHideTrackMenu = notify;
             menutest::Key(VK_ESCAPE);
         }},
        {"MenuBarFromItsOnItemMouseEnter",
         [&] {
             TspSkinMainMenuBar* bar = Bar();
             m.Victim = bar;
             bar->OnItemMouseEnter = MakeEvent(&m, &TFreeFromMenuHandler::BarItem);
             MoveTo(OnBarItem(bar, 0));
         }},
        {"MenuBarFromItsOnItemMouseLeave",
         [&] {
             TspSkinMainMenuBar* bar = Bar();
             MoveTo(OnBarItem(bar, 0));
             m.Victim = bar;
             bar->OnItemMouseLeave = MakeEvent(&m, &TFreeFromMenuHandler::BarItem);
             MoveTo(TPoint(OnBarItem(bar, 0).x, OnBarItem(bar, 0).y + 150));
         }},
        {"MenuBarFromItsOnItemMouseLeaveOnAMoveAlong",
         [&] {
             TspSkinMainMenuBar* bar = Bar();
             MoveTo(OnBarItem(bar, 0));
             m.Victim = bar;
             bar->OnItemMouseLeave = MakeEvent(&m, &TFreeFromMenuHandler::BarItem);
             MoveTo(OnBarItem(bar, 1));
         }},
        {"MenuBarFromItsOnItemMouseLeaveOnAnAccelerator",
         [&] {
             // In menu mode the first item is lit; the second one's
             // accelerator lights it and leaves the first.
             TspSkinMainMenuBar* bar = Bar();
             menuKey();
             ASSERT_TRUE(bar->Item(0)->Active);
             m.Victim = bar;
             bar->OnItemMouseLeave = MakeEvent(&m, &TFreeFromMenuHandler::BarItem);
             menutest::Key('E');
         }},
        {"MenuBarItemsRebuiltFromItsOnItemMouseLeaveOnAnAccelerator",
         [&] {
             // The leave's handler merges another menu into the bar: its items
             // are built anew, the one whose accelerator was typed among them.
             TspSkinMainMenuBar* bar = Bar();
             auto* other = new TMainMenu(Form);
             AddItem(other);
             menuKey();
             m.Changes = [bar, other] { bar->Merge(other); };
             bar->OnItemMouseLeave = MakeEvent(&m, &TFreeFromMenuHandler::ChangingAtALeave);
             menutest::Key('E');
             bar->OnItemMouseLeave = nullptr;
             // (Its item takes the place of the bar menu's items of its group.)
             ASSERT_EQ(bar->ItemCount(), 1u);
             EXPECT_EQ(bar->Item(0)->MenuItem, other->Items()->Items(0)) << "the merged menu's item is not on the bar";
         }},
        {"MenuBarButtonsRebuiltFromItsFormSkinnersOnSkinMenuOpen",
         [&] {
             // An MDI main form whose child is maximised: the child's buttons
             // are on the bar. A double click on its system-menu button opens
             // the child's system menu; the form component's OnSkinMenuOpen
             // restores the child, and the buttons go, the pressed one among them.
             MDIForm();
             TspSkinMainMenuBar* bar = Bar();
             TspFormSkinner* childSkinner = MDIChild();
             childSkinner->SetWindowState(wsMaximized);
             Pump();
             ASSERT_EQ(bar->ButtonsCount, 4) << "the maximised child's buttons are not on the bar";
             bar->CalcObjectRects();
             const TRect sys = bar->ChildButton(0)->ObjectRect;
             const LPARAM at = MAKELPARAM(sys.left + 2, sys.top + 2);
             m.Changes = [childSkinner] { childSkinner->SetWindowState(wsNormal); };
             Skinner->OnSkinMenuOpen = MakeEvent(&m, &TFreeFromMenuHandler::Changing);
             SendMessage(bar->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
             SendMessage(bar->Handle(), WM_LBUTTONUP, 0, at);
             Skinner->OnSkinMenuOpen = nullptr;
             EXPECT_EQ(bar->ButtonsCount, 0) << "the restored child's buttons stayed on the bar";
             if (Chain()->Visible())
                 Chain()->Hide();
         }},
        {"MenuBarFromItsOnMainMenuItemClick",
         [&] {
             TspSkinMainMenuBar* bar = Bar();
             m.Victim = bar;
             bar->OnMainMenuItemClick = MakeEvent(&m, &TFreeFromMenuHandler::BarItemClick);
             ClickAt(OnBarItem(bar, 0));
         }},
        {"MenuBarFromItsOnMainMenuItemClickOnAKey",
         [&] {
             TspSkinMainMenuBar* bar = Bar();
             menuKey();
             m.Victim = bar;
             bar->OnMainMenuItemClick = MakeEvent(&m, &TFreeFromMenuHandler::BarItemClick);
             menutest::Key(VK_RETURN);
         }},
        {"MenuBarFromItsFormSkinnersOnMainMenuEnter",
         [&] {
             TspSkinMainMenuBar* bar = Bar();
             m.Victim = bar;
             Skinner->OnMainMenuEnter = notify;
             ClickAt(OnBarItem(bar, 0));
         }},
        {"MenuBarFromItsFormSkinnersOnMainMenuEnterOnAKey",
         [&] {
             m.Victim = Bar();
             Skinner->OnMainMenuEnter = notify;
             menuKey();
         }},
        {"PopupMenuFromItsOnPopup",
         [&] {
             TspSkinPopupMenu* menu = Popup();
             TspSkinMenuButton* b = MenuButton(menu);
             m.Victim = menu;
             menu->OnPopup = notify;
             Press(b);
         }},
        {"PopupMenuFromARowsOnClick", [&] { rowClicked(0, false); }},
        // A row with rows of its own whose click rebuilds the menu.
        {"PopupMenuFromARowsOnClickOnASubMenu", [&] { rowClicked(1, false); }},
        {"FormSkinnerFromAPopupRowsOnClick", [&] { rowClicked(0, true); }},
        {"FormSkinnerFromAPopupRowsOnClickOnAKey",
         [&] {
             // The first row lit with Down (a menu opened by a press may
             // light it at once) and chosen with Enter.
             TspSkinPopupMenu* menu = Popup();
             Press(MenuButton(menu));
             ASSERT_TRUE(Chain()->Visible());
             for (int i = 0; i < 3 && Chain()->Level(0)->ActiveItem != 0; ++i)
                 menutest::Key(VK_DOWN);
             ASSERT_EQ(Chain()->Level(0)->ActiveItem, 0) << "Down does not light the first row";
             m.Victim = Skinner;
             menu->Items()->Items(0)->OnClick = notify;
             menutest::Key(VK_RETURN);
         }},
        {"MenuButtonFromItsOnShowTrackMenu",
         [&] {
             TspSkinMenuButton* b = MenuButton(Popup());
             m.Victim = b;
             b->OnShowTrackMenu = notify;
             Press(b);
         }},
        {"MenuButtonFromItsOnHideTrackMenu",
         [&] {
             TspSkinMenuButton* b = MenuButton(Popup());
             Press(b);
             ASSERT_TRUE(Chain()->Visible());
             m.Victim = b;
             b->OnHideTrackMenu = notify;
             menutest::Key(VK_ESCAPE);
         }},
        {"MenuButtonFromItsOnHideTrackMenuOnAMenuThatCannotOpen",
         [&] {
             // A form without a form component shows no skinned menu: the
             // button hears at once that its menu closed.
             NewForm(false);
             TspSkinMenuButton* b = MenuButton(Popup());
             m.Victim = b;
             b->OnHideTrackMenu = notify;
             Press(b);
         }},
        {"MenuButtonFromItsOnClick",
         [&] {
             // In track-button mode Space clicks the button as it comes up.
             TspSkinMenuButton* b = MenuButton(Popup());
             b->SetTrackButtonMode(true);
             b->SetCanFocused(true);
             m.Victim = b;
             b->OnClick = notify;
             TypeInto(b, VK_SPACE);
         }},
        {"MenuButtonFromItsOnShowTrackMenuOnAnImagesMenu",
         [&] {
             TspSkinMenuButton* b = MenuButton(nullptr, Pictures());
             m.Victim = b;
             b->OnShowTrackMenu = notify;
             Press(b);
         }},
        {"MenuButtonFromItsOnHideTrackMenuOnAnImagesMenu",
         [&] {
             TspSkinImagesMenu* pictures = Pictures();
             TspSkinMenuButton* b = MenuButton(nullptr, pictures);
             Press(b);
             ASSERT_NE(pictures->PopupWindow(), nullptr);
             m.Victim = b;
             b->OnHideTrackMenu = notify;
             ClickPicture(pictures, 2);
         }},
        {"ImagesMenuFromItsOnMenuPopup",
         [&] {
             TspSkinImagesMenu* pictures = Pictures();
             TspSkinMenuButton* b = MenuButton(nullptr, pictures);
             m.Victim = pictures;
             pictures->OnMenuPopup = notify;
             Press(b);
         }},
        {"ImagesMenuFromItsOnInternalMenuClose",
         [&] {
             TspSkinImagesMenu* pictures = Pictures();
             Press(MenuButton(nullptr, pictures));
             ASSERT_NE(pictures->PopupWindow(), nullptr);
             m.Victim = pictures;
             // What the menu button hears of its menu's end.
             pictures->OnInternalMenuClose = notify;
             menutest::Key(VK_ESCAPE);
         }},
        {"ImagesMenuFromItsOnMenuClose",
         [&] { pictureChosen([](TspSkinImagesMenu* M) -> TNotifyEvent& { return M->OnMenuClose; }); }},
        {"ImagesMenuFromItsOnMenuCloseOnAPopupAgain",
         [&] {
             // The program pops the open menu up again: the open grid closes first.
             TspSkinImagesMenu* pictures = Pictures();
             Press(MenuButton(nullptr, pictures));
             ASSERT_NE(pictures->PopupWindow(), nullptr);
             m.Victim = pictures;
             pictures->OnMenuClose = notify;
             pictures->Popup(60, 60);
             Pump();
         }},
        {"ImagesMenuFromAnItemsOnClick",
         [&] { pictureChosen([](TspSkinImagesMenu* M) -> TNotifyEvent& { return M->ImagesItems()->Items(2)->OnClick; }); }},
        {"ImagesMenuFromItsOnItemClick",
         [&] { pictureChosen([](TspSkinImagesMenu* M) -> TNotifyEvent& { return M->OnItemClick; }); }},
        // What the menu button hears of a new choice.
        {"ImagesMenuFromItsOnInternalChange",
         [&] { pictureChosen([](TspSkinImagesMenu* M) -> TNotifyEvent& { return M->OnInternalChange; }); }},
        {"ImagesMenuFromItsOnChange",
         [&] { pictureChosen([](TspSkinImagesMenu* M) -> TNotifyEvent& { return M->OnChange; }); }},
        {"SkinHintFromItsOnShowHint",
         [&] {
             // The pointer rests on one control, its hint shows, then on a
             // second one: the hint component frees itself as that one's
             // hint is asked for. The pauses pass on the fake clock.
             TFakeClock clock(100000);
             const TClockInstaller installer(clock);
             // The hint component of the main form shows the hints.
             Application->SetMainForm(Form);
             auto* hint = new TspSkinHint(Form);
             std::vector<TControl*> shown;
             for (int i = 0; i < 2; ++i) {
                 auto* c = static_cast<TControl*>(Place(GetClass("TspSkinEdit")));
                 c->SetBounds(20 + 200 * i, 200, 120, 24);
                 c->SetHint("Hint " + std::to_string(i));
                 c->SetShowHint(true);
                 shown.push_back(c);
             }
             Pump();
             m.Victim = hint;
             m.FreeAtHint = shown[1];
             hint->OnShowHint = MakeEvent(&m, &TFreeFromMenuHandler::ShowHint);
             const auto rest = [&](TControl* C) {
                 const TPoint p = C->ClientToScreen(TPoint(5, 5));
                 HeadlessMouseMove(p.x, p.y);
                 Application->ProcessMessages();
                 const int asked = m.Asked;
                 for (int i = 0; i < 60 && m.Asked == asked; ++i) {
                     clock.Advance(20);
                     Application->ProcessMessages();
                 }
             };
             rest(shown[0]);
             ASSERT_TRUE(Application->HintWindow() && IsWindowVisible(Application->HintWindow()->Handle())) << "no hint shows";
             rest(shown[1]);
         }},
        {"FormSkinnerFromAnEditsOnEditCancelModeAsItsMDIFormIsPressed",
         [&] {
             // A press on an MDI main form closes what its skinned controls
             // have open; an edit's handler of that frees the form component.
             MDIForm();
             auto* edit = static_cast<TspSkinEdit*>(Place(GetClass("TspSkinEdit")));
             edit->SetBounds(10, 10, 120, 24);
             auto* other = static_cast<TspSkinEdit*>(Place(GetClass("TspSkinEdit")));
             other->SetBounds(10, 40, 120, 24);
             Pump();
             m.Victim = Skinner;
             edit->OnEditCancelMode = MakeEvent(&m, &TFreeFromMenuHandler::CancelMode);
             SendMessage(Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
             SendMessage(Form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(300, 200));
         }},
    };
    const auto row = rows.find(name);
    ASSERT_NE(row, rows.end()) << "no row named " << name;
    row->second();
    // A freed form component is the fixture's no longer.
    if (name.rfind("FormSkinnerFrom", 0) == 0 && Menus.Freed)
        Skinner = nullptr;
    EXPECT_EQ(Menus.Freed, 1) << "the handler that frees it was not reached";
    Menus.Victim = nullptr;
    Pump();
    Use(Form, true);
}

INSTANTIATE_TEST_SUITE_P(OwnHandlers, LinkFamilyMenusFreedByItsOwnHandlerTest,
                         ::testing::ValuesIn(MenusFreedByItsOwnHandlerNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

// ---- Forms freed by their own handlers --------------------------------------
//
// A form component, its frame objects or a tabs bar freed from one of its own handlers.
//
// Each row raises the event as the user does: a click on a frame button (the
// window state changed through the form's own buttons), the restore the task
// bar sends, a click that moves the activation, the pointer over the frame's
// objects and off them, a press and a drag on an object with a value, the
// form sized, the icon in the tray, a child shown and its tab pointed at in
// an MDI main form's tabs bar. The handler frees the form component (or the
// form, or the tabs bar), or gives the form component another skin data so
// that the frame object that raised the event is built anew. Nothing of the
// freed is read afterwards; the form goes on.

struct TFreeFromFormHandler : TFreeFromOwnHandler {
    void FrameMove(const std::string&, int, int, TRect) { FreeOrReskin(); }
    void FrameValue(const std::string&, int) { FreeOrReskin(); }
    void FrameSwitch(const std::string&, TSwitchState) { FreeOrReskin(); }
    void CustomObject(const std::string&, bool& Visible)
    {
        Visible = true;
        Now();
    }
    void ClientRect(TObject*, TRect) { Now(); }
    void Accept(bool&) { Now(); }
    void TabMouse(TMouseButton, TShiftState, TspMDITab*) { Now(); }
    void TabHover(TspMDITab*) { Now(); }
};

enum class TFormEvent {
    OnMinimize,
    OnMaximize,
    OnRestore,
    OnChangeRollUpState,
    OnActivate,
    OnDeActivate,
    OnMinimizeToTray,
    OnRestoreFromTray,
    OnActivateCustomObject,
    OnMouseEnterEvent,
    OnMouseLeaveEvent,
    OnMouseDownEvent,
    OnMouseMoveEvent,
    QuickButtonsOnMouseDown,
    QuickButtonsOnClick,
    OnTrackBarChangeValueEvent,
    OnSwitchChangeStateEvent,
    OnFrameRegulatorChangeValueEvent,
    OnChangeClientRect,
    OnAcceptToMDITabsBar,
    OnTabMouseDown,
    OnTabMouseUp,
    OnTabMouseEnter,
    OnTabMouseLeave
};
// What the handler frees: the form component, its form, the tabs bar, or the
// frame objects (the form component given another skin data).
enum class TFormVictim { Skinner, Form, TabsBar, FrameObjects };
// ClickMinimize, ClickMaximize and ClickRollUp click the frame's buttons
// (ClickRestore the maximize button of a maximized form); SysRestore is the
// restore the task bar sends a minimized form; ClickOtherForm and
// ClickBackOnTheForm move the activation by a click on another form and
// back; ClickMaximizeHovered clicks the maximize button the pointer rests
// on; PointAtClose brings the pointer over the close button,
// PointAtCloseAndOff then on to the client area, the frame's timer running
// on; ClickOtherFormHovered leaves the pointer on the close button and
// clicks another form; ClickFrameMenuItem clicks an item of the main menu
// the frame shows; PressCaption presses the caption, DblClickCaption
// double-clicks it; MoveOverCloseButton moves the pointer on the close
// button; ClickQuickButton clicks a quick button in the caption;
// PressObject presses a frame object with a value away from its button;
// DragObject drags it (on a skin drawn in the client area: on a frame the
// captured pointer's moves come as client moves, which reach no frame
// object); SkinChange is the skin data's change; Resize gives the form a
// new size; MinimizeToTray clicks the minimize button of a form that
// always goes to the tray, DblClickTrayIcon brings it back; ShowChild shows
// an MDI child; PressTab, ClickTab, PointAtTab and PointAtTabAndOff press,
// click, point at and leave a child's tab (a minimized child's press
// restores it).
enum class TFormRaise {
    ClickMinimize,
    ClickMaximize,
    ClickRestore,
    ClickRollUp,
    SysRestore,
    ClickOtherForm,
    ClickBackOnTheForm,
    ClickMaximizeHovered,
    PointAtCloseAndOff,
    ClickOtherFormHovered,
    PointAtClose,
    PressCaption,
    ClickFrameMenuItem,
    DblClickCaption,
    MoveOverCloseButton,
    ClickQuickButton,
    PressObject,
    DragObject,
    SkinChange,
    Resize,
    MinimizeToTray,
    DblClickTrayIcon,
    ShowChild,
    PressTab,
    ClickTab,
    PointAtTab,
    PointAtTabAndOff
};

struct TFormEventRow {
    const char* Name;
    TFormEvent Event;
    TFormVictim Victim;
    TFormRaise Raise;
    const char* Object = "";  // a frame object with a value the skin is given
};

const std::vector<TFormEventRow>& FormEventRows()
{
    using E = TFormEvent;
    using V = TFormVictim;
    using R = TFormRaise;
    static const std::vector<TFormEventRow> rows{
        {"FormSkinnerFromItsOnMinimize", E::OnMinimize, V::Skinner, R::ClickMinimize},
        {"FormFromItsOnMinimize", E::OnMinimize, V::Form, R::ClickMinimize},
        {"FormSkinnerFromItsOnMaximize", E::OnMaximize, V::Skinner, R::ClickMaximize},
        {"FormFromItsOnMaximize", E::OnMaximize, V::Form, R::ClickMaximize},
        {"FormSkinnerFromItsOnRestore", E::OnRestore, V::Skinner, R::ClickRestore},
        {"FormSkinnerFromItsOnRestoreOnASysCommand", E::OnRestore, V::Skinner, R::SysRestore},
        {"FormSkinnerFromItsOnMaximizeOnACaptionDblClick", E::OnMaximize, V::Skinner, R::DblClickCaption},
        {"ChildFormFromItsOnRestoreOnATabsPress", E::OnRestore, V::Form, R::PressTab},
        {"FormSkinnerFromItsOnChangeRollUpState", E::OnChangeRollUpState, V::Skinner, R::ClickRollUp},
        {"FormSkinnerFromItsOnActivate", E::OnActivate, V::Skinner, R::ClickBackOnTheForm},
        {"FormFromItsOnActivate", E::OnActivate, V::Form, R::ClickBackOnTheForm},
        {"FormSkinnerFromItsOnActivateOnASkinChange", E::OnActivate, V::Skinner, R::SkinChange},
        {"FormSkinnerFromItsOnDeActivate", E::OnDeActivate, V::Skinner, R::ClickOtherForm},
        {"FormSkinnerFromItsOnMinimizeToTray", E::OnMinimizeToTray, V::Skinner, R::MinimizeToTray},
        {"FormSkinnerFromItsOnRestoreFromTray", E::OnRestoreFromTray, V::Skinner, R::DblClickTrayIcon},
        {"FormSkinnerFromItsOnActivateOnARestoreFromTray", E::OnActivate, V::Skinner, R::DblClickTrayIcon},
        {"FormSkinnerFromItsOnDeActivateOnAMinimizeToTray", E::OnDeActivate, V::Skinner, R::MinimizeToTray},
        {"FormSkinnerFromItsOnActivateCustomObject", E::OnActivateCustomObject, V::Skinner, R::SkinChange},
        {"FormSkinnerFromItsOnMouseEnterEvent", E::OnMouseEnterEvent, V::Skinner, R::PointAtClose},
        {"FormSkinnerFromItsOnMouseLeaveEvent", E::OnMouseLeaveEvent, V::Skinner, R::PointAtCloseAndOff},
        {"FrameObjectsRebuiltFromACloseButtonsOnMouseLeaveEvent", E::OnMouseLeaveEvent, V::FrameObjects,
         R::PointAtCloseAndOff},
        {"FormSkinnerFromItsOnMouseLeaveEventOnAMaximize", E::OnMouseLeaveEvent, V::Skinner, R::ClickMaximizeHovered},
        {"FormSkinnerFromItsOnMouseLeaveEventOnADeactivation", E::OnMouseLeaveEvent, V::Skinner,
         R::ClickOtherFormHovered},
        {"FormSkinnerFromItsOnMouseDownEvent", E::OnMouseDownEvent, V::Skinner, R::PressCaption},
        {"FrameObjectsRebuiltFromACaptionsOnMouseDownEvent", E::OnMouseDownEvent, V::FrameObjects, R::PressCaption},
        {"FormFromItsOnMouseDownEventOnAFrameMenuItem", E::OnMouseDownEvent, V::Form, R::ClickFrameMenuItem},
        {"FormSkinnerFromItsOnMouseMoveEvent", E::OnMouseMoveEvent, V::Skinner, R::MoveOverCloseButton},
        {"FrameObjectsRebuiltFromACloseButtonsOnMouseMoveEvent", E::OnMouseMoveEvent, V::FrameObjects,
         R::MoveOverCloseButton},
        {"FormSkinnerFromItsQuickButtonsOnMouseDown", E::QuickButtonsOnMouseDown, V::Skinner, R::ClickQuickButton},
        {"FormSkinnerFromItsQuickButtonsOnClick", E::QuickButtonsOnClick, V::Skinner, R::ClickQuickButton},
        {"FormFromItsQuickButtonsOnClick", E::QuickButtonsOnClick, V::Form, R::ClickQuickButton},
        {"FormSkinnerFromItsOnTrackBarChangeValueEvent", E::OnTrackBarChangeValueEvent, V::Skinner, R::PressObject,
         "track"},
        {"FrameObjectsRebuiltFromATrackBarsOnTrackBarChangeValueEvent", E::OnTrackBarChangeValueEvent,
         V::FrameObjects, R::PressObject, "track"},
        {"FormSkinnerFromItsOnTrackBarChangeValueEventOnADrag", E::OnTrackBarChangeValueEvent, V::Skinner,
         R::DragObject, "track"},
        {"FormSkinnerFromItsOnSwitchChangeStateEvent", E::OnSwitchChangeStateEvent, V::Skinner, R::PressObject,
         "switch"},
        {"FrameObjectsRebuiltFromASwitchsOnSwitchChangeStateEvent", E::OnSwitchChangeStateEvent, V::FrameObjects,
         R::PressObject, "switch"},
        {"FormSkinnerFromItsOnFrameRegulatorChangeValueEvent", E::OnFrameRegulatorChangeValueEvent, V::Skinner,
         R::DragObject, "knob"},
        {"FrameObjectsRebuiltFromAKnobsOnFrameRegulatorChangeValueEvent", E::OnFrameRegulatorChangeValueEvent,
         V::FrameObjects, R::DragObject, "knob"},
        {"FormSkinnerFromItsOnChangeClientRect", E::OnChangeClientRect, V::Skinner, R::Resize},
        {"FormSkinnerFromItsOnChangeClientRectOnAMaximize", E::OnChangeClientRect, V::Skinner, R::ClickMaximize},
        {"ChildFormSkinnerFromItsOnAcceptToMDITabsBar", E::OnAcceptToMDITabsBar, V::Skinner, R::ShowChild},
        {"MDITabsBarFromItsOnTabMouseDown", E::OnTabMouseDown, V::TabsBar, R::PressTab},
        {"MDITabsBarFromItsOnTabMouseUp", E::OnTabMouseUp, V::TabsBar, R::ClickTab},
        {"MDITabsBarFromItsOnTabMouseEnter", E::OnTabMouseEnter, V::TabsBar, R::PointAtTab},
        {"MDITabsBarFromItsOnTabMouseLeave", E::OnTabMouseLeave, V::TabsBar, R::PointAtTabAndOff},
    };
    return rows;
}

class LinkFamilyFormsFreedByItsOwnHandlerTest : public LinkFamilyFreedByItsOwnHandlerTest {
protected:
    // The screen point at the middle of a frame object (window coordinates).
    TPoint OnObject(const TspActiveSkinObject* O) const { return OnObject(O, TPoint(O->ObjectRect.Width() / 2, O->ObjectRect.Height() / 2)); }
    // The screen point at (X, Y) of a frame object: in window coordinates on
    // a frame, in client coordinates on a skin drawn in the client area.
    TPoint OnObject(const TspActiveSkinObject* O, TPoint At) const
    {
        const TPoint p(O->ObjectRect.left + At.x, O->ObjectRect.top + At.y);
        if (!Skinner->SupportNCArea())
            return Form->ClientToScreen(p);
        RECT w{};
        GetWindowRect(Form->Handle(), &w);
        return TPoint(w.left + p.x, w.top + p.y);
    }
    TspActiveSkinObject* Button(TStdCommand Command) const
    {
        for (auto& o : Skinner->ObjectList)
            if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get()); b && b->Command == Command)
                return b;
        return nullptr;
    }
    TspActiveSkinObject* Named(const std::string& Name) const
    {
        const int i = Skinner->GetIndex(Name);
        return i < 0 ? nullptr : Skinner->ObjectList[static_cast<std::size_t>(i)].get();
    }
    // The pointer comes to the point, as the user moves it there.
    void PointAt(TPoint P)
    {
        HeadlessMouseMove(P.x, P.y);
        Application->ProcessMessages();
        Pump();
    }
    void ClickAt(TPoint P)
    {
        PointAt(P);
        HeadlessClick(P.x, P.y);
        Pump();
    }
    // A click in the middle of a form's client area.
    void ClickInto(TCustomForm* F)
    {
        const TPoint p = F->ClientToScreen(TPoint(F->ClientWidth() / 2, F->ClientHeight() / 2));
        ClickAt(p);
    }
    // A skin data of skin-new with a frame object with a value at the front
    // of its caption band (the caption does not drag the form from there).
    TspSkinData* SkinWithValueObject(const std::string& Name)
    {
        auto* d = new TspSkinData(Elsewhere);
        EXPECT_TRUE(d->LoadFromFile(formtest::SkinNewIni())) << d->LastError();
        auto strip = std::make_unique<TBitmap>();
        strip->SetSize(100, 10);
        strip->Canvas()->Brush()->SetColor(clGray);
        strip->Canvas()->FillRect(TRect(0, 0, 100, 10));
        d->FActivePictures.push_back(std::move(strip));
        const int picture = static_cast<int>(d->FActivePictures.size()) - 1;
        std::unique_ptr<TspDataSkinObject> o;
        if (Name == "track") {
            auto t = std::make_unique<TspDataSkinTrackBar>(Name);
            t->SkinRect = TRect(40, 8, 160, 20);
            t->ActivePictureIndex = picture;
            t->ButtonRect = TRect(90, 0, 100, 10);
            t->BeginPoint = TPoint(10, 6);
            t->EndPoint = TPoint(110, 6);
            t->MaxValue = 100;
            t->MouseDownChangeValue = true;
            o = std::move(t);
        } else if (Name == "switch") {
            o = std::make_unique<TspDataSkinSwitch>(Name);
            o->SkinRect = TRect(40, 8, 60, 20);
        } else {
            auto k = std::make_unique<TspDataSkinFrameRegulatorObject>(Name);
            k->SkinRect = TRect(40, 8, 140, 18);
            k->ActivePictureIndex = picture;
            k->ActiveSkinRect = TRect(0, 0, 100, 10);
            k->CountFrames = 10;
            k->MaxValue = 90;
            k->Kind = rkHorizontal;
            o = std::move(k);
        }
        d->ObjectList.insert(d->ObjectList.begin(), std::move(o));
        return d;
    }
    TFreeFromFormHandler Handler;
};

std::vector<std::string> FormEventRowNames()
{
    std::vector<std::string> names;
    for (const TFormEventRow& row : FormEventRows())
        names.push_back(row.Name);
    return names;
}

TEST_P(LinkFamilyFormsFreedByItsOwnHandlerTest, ReadsNothingOfItselfAfterTheHandler)
{
    const std::string name = GetParam();
    std::fprintf(stderr, "row %s\n", name.c_str());
    const auto row = std::find_if(FormEventRows().begin(), FormEventRows().end(),
                                  [&](const TFormEventRow& r) { return name == r.Name; });
    ASSERT_NE(row, FormEventRows().end()) << "no row named " << name;
    // The frame's timers run on a clock the row moves.
    TFakeClock clock(100000);
    const TClockInstaller installer(clock);
    NewForm();
    Handler.Freed = 0;
    using E = TFormEvent;
    using R = TFormRaise;
    const TNotifyEvent notify = MakeEvent(static_cast<TFreeFromHandler*>(&Handler), &TFreeFromHandler::Notify);
    // The form that takes the activation, and the MDI main form with its tabs bar.
    TForm* other = nullptr;
    TForm* main = nullptr;
    TspSkinMDITabsBar* bar = nullptr;
    TForm* child = nullptr;
    TspTrayIcon* tray = nullptr;
    TspQuickButtonItem* quick = nullptr;
    const bool mdi = row->Raise == R::ShowChild || row->Raise == R::PressTab || row->Event >= E::OnTabMouseDown;
    if (row->Raise == R::ClickOtherForm || row->Raise == R::ClickBackOnTheForm ||
        row->Raise == R::ClickOtherFormHovered) {
        other = new TForm(Owner);
        other->SetBounds(520, 40, 200, 150);
        other->Show();
        Pump();
        ClickInto(Form);
        ASSERT_EQ(GetActiveWindow(), Form->Handle());
        if (row->Raise == R::ClickBackOnTheForm) {
            ClickInto(other);
            ASSERT_EQ(GetActiveWindow(), other->Handle());
        }
    }
    if (row->Object[0]) {
        // A drag reaches the frame's objects on a skin drawn in the client
        // area (on the frame a captured pointer moves in the client).
        if (row->Raise == R::DragObject)
            Skinner->SetSupportNCArea(false);
        Skinner->SetSkinData(SkinWithValueObject(row->Object));
        Skinner->NCDraggAble = false;
        Pump();
        ASSERT_NE(Named(row->Object), nullptr) << "the skin has no " << row->Object;
    }
    if (row->Event == E::OnActivateCustomObject) {
        auto custom = std::make_unique<TspDataSkinStdButton>("custombutton");
        custom->SkinRect = TRect(40, 5, 50, 15);
        custom->Command = cmDefault;
        Ambient->ObjectList.push_back(std::move(custom));
    }
    if (row->Raise == R::ClickFrameMenuItem) {
        // The skin draws the main menu in the frame; the item has no sub-menu.
        auto* banded = new TspSkinData(Elsewhere);
        ASSERT_TRUE(banded->LoadFromFile(formtest::SkinNewIni())) << banded->LastError();
        ASSERT_GT(menutest::AddFrameMenuBand(banded), 0);
        auto* menu = new TMainMenu(Form);
        auto* item = new TMenuItem(Form);
        item->SetCaption("Item");
        menu->Items()->Add(item);
        Skinner->SetSkinData(banded);
        Skinner->SetMainMenu(menu);
        Pump();
    }
    if (row->Raise == R::ClickRestore) {
        Skinner->SetWindowState(wsMaximized);
        Pump();
    }
    if (row->Raise == R::SysRestore) {
        ShowWindow(Form->Handle(), SW_MINIMIZE);
        Pump();
        ASSERT_TRUE(IsIconic(Form->Handle()));
    }
    if (row->Raise == R::MinimizeToTray || row->Raise == R::DblClickTrayIcon) {
        Application->SetMainForm(Form);
        tray = new TspTrayIcon(Form);
        Skinner->SetTrayIcon(tray);
        Skinner->AlwaysMinimizeToTray = true;
        Pump();
        if (row->Raise == R::DblClickTrayIcon) {
            ClickAt(OnObject(Button(cmMinimize)));
            ASSERT_FALSE(Form->Visible()) << "the form did not go into the tray";
            ASSERT_NE(Tray.Icon(tray->Handle(), 1), nullptr) << "the icon is not in the tray";
        }
    }
    if (row->Event == E::QuickButtonsOnMouseDown || row->Event == E::QuickButtonsOnClick) {
        auto* images = new TImageList(Form);
        formtest::SquareGlyphImages(*images, clWhite);
        Skinner->SetQuickImageList(images);
        quick = Skinner->QuickButtons()->Add();
        quick->SetImageIndex(0);
        Pump();
    }
    if (mdi) {
        main = new TForm(Owner);
        main->SetCaption("Main");
        main->SetFormStyle(fsMDIForm);
        Application->SetMainForm(main);
        auto* mainSkinner = new TspFormSkinner(main);
        mainSkinner->SetSkinData(Ambient);
        bar = new TspSkinMDITabsBar(main);
        bar->SetParent(main);
        bar->SetAlign(alTop);
        bar->SetFormSkinner(mainSkinner);
        bar->SetSkinData(Ambient);
        mainSkinner->SetMDITabsBar(bar);
        main->SetBounds(60, 60, 600, 400);
        main->Show();
        Pump();
        child = new TForm(main);
        child->SetCaption("Child");
        child->SetFormStyle(fsMDIChild);
        child->SetBounds(10, 10, 220, 160);
        auto* childSkinner = new TspFormSkinner(child);
        childSkinner->SetSkinData(Ambient);
        if (row->Event == E::OnAcceptToMDITabsBar) {
            Handler.Victim = childSkinner;
            childSkinner->OnAcceptToMDITabsBar = MakeEvent(&Handler, &TFreeFromFormHandler::Accept);
        }
        child->Show();
        Pump();
        if (row->Event != E::OnAcceptToMDITabsBar) {
            ASSERT_EQ(bar->TabCount(), 1);
            bar->CalcTabRects();
        }
        // A minimized child comes back as its tab is pressed: its
        // component's OnRestore frees the child.
        if (row->Event == E::OnRestore) {
            childSkinner->SetWindowState(wsMinimized);
            Pump();
            Handler.Victim = child;
            childSkinner->OnRestore = notify;
        }
    }
    // The victim, and the handler bound.
    if (!mdi) {
        switch (row->Victim) {
        case TFormVictim::Skinner: Handler.Victim = Skinner; break;
        case TFormVictim::Form: Handler.Victim = Form; break;
        case TFormVictim::FrameObjects: {
            auto* next = new TspSkinData(Elsewhere);
            ASSERT_TRUE(next->LoadFromFile(formtest::SkinNewIni())) << next->LastError();
            Handler.Reskinned = Skinner;
            Handler.NewSkin = next;
            break;
        }
        case TFormVictim::TabsBar: break;
        }
    } else if (row->Victim == TFormVictim::TabsBar) {
        Handler.Victim = bar;
    }
    switch (row->Event) {
    case E::OnMinimize: Skinner->OnMinimize = notify; break;
    case E::OnMaximize: Skinner->OnMaximize = notify; break;
    case E::OnRestore:
        if (!mdi)
            Skinner->OnRestore = notify;
        break;
    case E::OnChangeRollUpState: Skinner->OnChangeRollUpState = notify; break;
    case E::OnActivate: Skinner->OnActivate = notify; break;
    case E::OnDeActivate: Skinner->OnDeActivate = notify; break;
    case E::OnMinimizeToTray: Skinner->OnMinimizeToTray = notify; break;
    case E::OnRestoreFromTray: Skinner->OnRestoreFromTray = notify; break;
    case E::OnActivateCustomObject:
        Skinner->OnActivateCustomObject = MakeEvent(&Handler, &TFreeFromFormHandler::CustomObject);
        break;
    case E::OnMouseEnterEvent: Skinner->OnMouseEnterEvent = MakeEvent(static_cast<TFreeFromOwnHandler*>(&Handler), &TFreeFromOwnHandler::FrameHover); break;
    case E::OnMouseLeaveEvent: Skinner->OnMouseLeaveEvent = MakeEvent(static_cast<TFreeFromOwnHandler*>(&Handler), &TFreeFromOwnHandler::FrameHover); break;
    case E::OnMouseDownEvent: Skinner->OnMouseDownEvent = MakeEvent(static_cast<TFreeFromOwnHandler*>(&Handler), &TFreeFromOwnHandler::FrameMouse); break;
    case E::OnMouseMoveEvent: Skinner->OnMouseMoveEvent = MakeEvent(&Handler, &TFreeFromFormHandler::FrameMove); break;
    case E::QuickButtonsOnMouseDown: quick->OnMouseDown = MakeEvent(static_cast<TFreeFromOwnHandler*>(&Handler), &TFreeFromOwnHandler::Mouse); break;
    case E::QuickButtonsOnClick: quick->OnClick = notify; break;
    case E::OnTrackBarChangeValueEvent:
        Skinner->OnTrackBarChangeValueEvent = MakeEvent(&Handler, &TFreeFromFormHandler::FrameValue);
        break;
    case E::OnSwitchChangeStateEvent:
        Skinner->OnSwitchChangeStateEvent = MakeEvent(&Handler, &TFreeFromFormHandler::FrameSwitch);
        break;
    case E::OnFrameRegulatorChangeValueEvent:
        Skinner->OnFrameRegulatorChangeValueEvent = MakeEvent(&Handler, &TFreeFromFormHandler::FrameValue);
        break;
    case E::OnChangeClientRect: Skinner->OnChangeClientRect = MakeEvent(&Handler, &TFreeFromFormHandler::ClientRect); break;
    case E::OnAcceptToMDITabsBar: break;  // bound before the child showed
    case E::OnTabMouseDown: bar->OnTabMouseDown = MakeEvent(&Handler, &TFreeFromFormHandler::TabMouse); break;
    case E::OnTabMouseUp: bar->OnTabMouseUp = MakeEvent(&Handler, &TFreeFromFormHandler::TabMouse); break;
    case E::OnTabMouseEnter: bar->OnTabMouseEnter = MakeEvent(&Handler, &TFreeFromFormHandler::TabHover); break;
    case E::OnTabMouseLeave: break;  // bound once the pointer is on the tab
    }
    // The event raised.
    const auto tabPoint = [&] {
        const TRect r = bar->Tabs(0)->ObjectRect;
        return bar->ClientToScreen(TPoint(r.left + 5, r.top + r.Height() / 2));
    };
    switch (row->Raise) {
    case R::ClickMinimize: ClickAt(OnObject(Button(cmMinimize))); break;
    case R::ClickMaximize:
    case R::ClickRestore:
    case R::ClickMaximizeHovered: ClickAt(OnObject(Button(cmMaximize))); break;
    case R::ClickRollUp: ClickAt(OnObject(Button(cmRollUp))); break;
    case R::SysRestore: SendMessage(Form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0); break;
    case R::ClickOtherForm: ClickInto(other); break;
    case R::ClickBackOnTheForm: ClickInto(Form); break;
    case R::PointAtClose: PointAt(OnObject(Button(cmClose))); break;
    case R::PointAtCloseAndOff: {
        PointAt(OnObject(Button(cmClose)));
        ASSERT_EQ(Handler.Freed, 0);
        PointAt(Form->ClientToScreen(TPoint(Form->ClientWidth() / 2, Form->ClientHeight() / 2)));
        for (int i = 0; i < 4 && Handler.Freed == 0; ++i) {
            clock.Advance(60);
            Pump();
        }
        break;
    }
    case R::ClickOtherFormHovered:
        PointAt(OnObject(Button(cmClose)));
        ASSERT_EQ(Handler.Freed, 0);
        ClickInto(other);
        break;
    case R::PressCaption: ClickAt(OnObject(Named("caption"))); break;
    case R::ClickFrameMenuItem: {
        const TspActiveSkinObject* item = nullptr;
        for (auto& o : Skinner->ObjectList)
            if (dynamic_cast<TspSkinMainMenuItem*>(o.get()))
                item = o.get();
        ASSERT_NE(item, nullptr) << "the frame shows no menu item";
        ClickAt(OnObject(item));
        break;
    }
    case R::DblClickCaption: {
        const TPoint p = OnObject(Named("caption"));
        ClickAt(p);
        ASSERT_EQ(Handler.Freed, 0);
        ClickAt(p);
        break;
    }
    case R::MoveOverCloseButton: {
        // The pointer comes over the close button (the move that brings it
        // is the button's once it is found there) and moves on it.
        const TPoint p = OnObject(Button(cmClose));
        PointAt(p);
        if (Handler.Freed == 0)
            PointAt(TPoint(p.x + 2, p.y));
        break;
    }
    case R::ClickQuickButton: {
        RECT w{};
        GetWindowRect(Form->Handle(), &w);
        const TRect r = quick->ItemRect;
        ASSERT_GT(r.Width(), 0) << "the quick button has no place";
        ClickAt(TPoint(w.left + r.left + r.Width() / 2, w.top + r.top + r.Height() / 2));
        break;
    }
    case R::PressObject: {
        const TspActiveSkinObject* o = Named(row->Object);
        // A press on the track away from the button moves the button there.
        ClickAt(TPoint(OnObject(o).x - o->ObjectRect.Width() / 4, OnObject(o).y));
        break;
    }
    case R::DragObject: {
        const TspActiveSkinObject* o = Named(row->Object);
        TPoint p = OnObject(o);
        // A track bar is dragged by its button.
        if (auto* t = dynamic_cast<const TspSkinTrackBarObject*>(o)) {
            const TRect b = t->CalcButtonRect();
            p = OnObject(o, TPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
        }
        PointAt(p);
        HeadlessMouseDown();
        Pump();
        for (int step = 1; step <= 4 && Handler.Freed == 0; ++step)
            PointAt(TPoint(p.x + 12 * step, p.y));
        HeadlessMouseUp();
        Pump();
        break;
    }
    case R::SkinChange: Ambient->SendSkinDataMessage(WM_SKINCHANGED); break;
    case R::Resize: Form->SetBounds(Form->Left(), Form->Top(), Form->Width() + 30, Form->Height() + 20); break;
    case R::MinimizeToTray: ClickAt(OnObject(Button(cmMinimize))); break;
    case R::DblClickTrayIcon: Tray.Mouse(tray->Handle(), 1, WM_LBUTTONDBLCLK); break;
    case R::ShowChild: break;  // the child showed above
    case R::PressTab:
    case R::ClickTab: ClickAt(tabPoint()); break;
    case R::PointAtTab: PointAt(tabPoint()); break;
    case R::PointAtTabAndOff:
        PointAt(tabPoint());
        bar->OnTabMouseLeave = MakeEvent(&Handler, &TFreeFromFormHandler::TabHover);
        PointAt(main->ClientToScreen(TPoint(main->ClientWidth() / 2, main->ClientHeight() / 2)));
        break;
    }
    Pump();
    EXPECT_EQ(Handler.Freed, 1) << "the handler that frees it was not reached";
    Handler.Victim = nullptr;
    Handler.Reskinned = nullptr;
    if (row->Victim == TFormVictim::Skinner && !mdi)
        Skinner = nullptr;
    if (row->Victim == TFormVictim::FrameObjects) {
        EXPECT_EQ(Skinner->SkinData(), Handler.NewSkin) << "the handler's skin data is not the form's";
    }
    if (Application->MainForm() == main || Application->MainForm() == Form)
        Application->SetMainForm(nullptr);
    if (row->Victim == TFormVictim::Form && !mdi) {
        Form = nullptr;
        Pump();
        NewForm();
    }
    if (main) {
        main->Free();
    }
    if (other)
        other->Free();
    if (!Form->Visible())
        Form->Show();
    Pump();
    Use(Form, true);
}

INSTANTIATE_TEST_SUITE_P(OwnHandlers, LinkFamilyFormsFreedByItsOwnHandlerTest, ::testing::ValuesIn(FormEventRowNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

// ---- Grids freed by their own handlers --------------------------------------
//
// A grid or its editor freed from one of its own handlers, and a grid freed while the
// program moves its current cell.

// A grid's handlers raised as the user raises them: the editor opened by F2,
// Enter, a typed character or a press on the current cell (its mask and
// text asked for, OnShowEditor), closed by Enter or a move (OnHideEditor),
// keys typed in the editor (the grid's OnKeyDown), a fixed cell dragged to
// move a column or a row, a colour grid's cell clicked. Then the program's
// own calls that move the current cell, the anchor or the top-left cell
// (the counts shrinking past them, the row-select option, lines removed or
// moved): the handler frees the grid and the call returns reading nothing
// of it. OnGetCellParam is asked while the grid paints: a painter, no row.
// A colour grid takes no keys: its OnChange comes from clicks only. The
// sparse string lists are a string grid's own row lists, out of reach and
// with no OnChange bound: no handler of theirs can be raised, no row.
struct TFreeFromGridHandler : TFreeFromOwnHandler {
    void GetEdit(TObject*, int, int, std::string&) { Now(); }
    void Moved(TObject*, int, int) { Now(); }
};

enum class TGridEvent {
    OnGetEditMask,
    OnGetEditText,
    OnShowEditor,
    OnHideEditor,
    OnKeyDown,
    OnColumnMoved,
    OnRowMoved,
    OnSelectCell,
    OnTopLeftChanged,
    OnEnter,
    OnChange
};

// The user's ways: F2, Enter or a character typed into the grid; a press on
// the current cell; F2 and then Enter, Down, Right or F2 typed into the
// editor, or the skin changed, or the program clearing the editor's row
// (the editor asks its cell again); a fixed cell dragged; a colour cell clicked; the wheel turned over
// the grid; a selection dragged past the view's last whole row; the track of
// the grid's (unfocused) scroll bar clicked. The program's ways:
// the row or column count shrunk past the current cell (RowCountShrinks,
// ColCountShrinks), the row count shrunk under a scrolled view
// (RowCountShrinksUnderTheView) or under a range whose anchor goes
// (RowCountShrinksUnderARange), the row-select option set, a row or a
// column removed, a column moved, rows deleted around the current cell.
enum class TGridRaise {
    F2,
    Enter,
    TypeChar,
    PressCurrentCell,
    F2ThenEnter,
    F2ThenDown,
    F2ThenRight,
    F2ThenSkinChange,
    F2ThenRowCleared,
    F2ThenF2,
    DragColumn,
    DragRow,
    ClickColorCell,
    Wheel,
    DragSelecting,
    ClickScrollBarTrack,
    RowCountShrinks,
    ColCountShrinks,
    RowCountShrinksUnderTheView,
    RowCountShrinksUnderARange,
    RowSelectSet,
    RowRemoved,
    ColumnRemoved,
    ColumnMoved,
    RowsDeleted
};

struct TGridEventRow {
    const char* Name;
    const char* Class;
    TGridEvent Event;
    TGridRaise Raise;
};

const std::vector<TGridEventRow>& GridEventRows()
{
    using E = TGridEvent;
    using R = TGridRaise;
    static const std::vector<TGridEventRow> rows{
        {"StringGridFromItsOnGetEditMask", "TspSkinStringGrid", E::OnGetEditMask, R::F2},
        {"StringGridFromItsOnGetEditText", "TspSkinStringGrid", E::OnGetEditText, R::F2},
        {"StringGridFromItsOnGetEditTextOnAPress", "TspSkinStringGrid", E::OnGetEditText, R::PressCurrentCell},
        {"StringGridFromItsOnGetEditTextAsTheSkinChanges", "TspSkinStringGrid", E::OnGetEditText, R::F2ThenSkinChange},
        {"StringGridFromItsOnGetEditTextAsTheProgramClearsItsRow", "TspSkinStringGrid", E::OnGetEditText,
         R::F2ThenRowCleared},
        {"DrawGridFromItsOnGetEditText", "TspSkinDrawGrid", E::OnGetEditText, R::TypeChar},
        {"DrawGridFromItsOnGetEditMask", "TspSkinDrawGrid", E::OnGetEditMask, R::Enter},
        {"StringGridFromItsOnShowEditor", "TspSkinStringGrid", E::OnShowEditor, R::F2},
        {"StringGridFromItsOnShowEditorOnEnter", "TspSkinStringGrid", E::OnShowEditor, R::Enter},
        {"StringGridFromItsOnShowEditorOnAType", "TspSkinStringGrid", E::OnShowEditor, R::TypeChar},
        {"StringGridFromItsOnShowEditorOnAPress", "TspSkinStringGrid", E::OnShowEditor, R::PressCurrentCell},
        {"StringGridFromItsOnHideEditorOnEnter", "TspSkinStringGrid", E::OnHideEditor, R::F2ThenEnter},
        {"StringGridFromItsOnHideEditorOnAMove", "TspSkinStringGrid", E::OnHideEditor, R::F2ThenDown},
        {"StringGridFromItsOnKeyDownInItsEditor", "TspSkinStringGrid", E::OnKeyDown, R::F2ThenRight},
        {"StringGridFromItsOnKeyDownOfF2InItsEditor", "TspSkinStringGrid", E::OnKeyDown, R::F2ThenF2},
        {"StringGridFromItsOnColumnMoved", "TspSkinStringGrid", E::OnColumnMoved, R::DragColumn},
        {"StringGridFromItsOnRowMoved", "TspSkinStringGrid", E::OnRowMoved, R::DragRow},
        {"DrawGridFromItsOnColumnMoved", "TspSkinDrawGrid", E::OnColumnMoved, R::DragColumn},
        {"ColorGridFromItsOnChange", "TspSkinColorGrid", E::OnChange, R::ClickColorCell},
        {"CustomColorGridFromItsOnChange", "TspSkinCustomColorGrid", E::OnChange, R::ClickColorCell},
        {"StringGridFromItsOnSelectCellOnAWheel", "TspSkinStringGrid", E::OnSelectCell, R::Wheel},
        {"StringGridFromItsOnTopLeftChangedOnASelectingDrag", "TspSkinStringGrid", E::OnTopLeftChanged,
         R::DragSelecting},
        {"StringGridFromItsOnEnterOnAClickOnItsScrollBar", "TspSkinStringGrid", E::OnEnter, R::ClickScrollBarTrack},
        {"StringGridFromItsOnTopLeftChangedOnAClickOnItsScrollBar", "TspSkinStringGrid", E::OnTopLeftChanged,
         R::ClickScrollBarTrack},
        {"StringGridFromItsOnSelectCellAsItsRowCountShrinks", "TspSkinStringGrid", E::OnSelectCell, R::RowCountShrinks},
        {"StringGridFromItsOnTopLeftChangedAsItsRowCountShrinks", "TspSkinStringGrid", E::OnTopLeftChanged,
         R::RowCountShrinks},
        {"StringGridFromItsOnSelectCellAsItsColCountShrinks", "TspSkinStringGrid", E::OnSelectCell, R::ColCountShrinks},
        {"StringGridFromItsOnTopLeftChangedAsItsRowCountShrinksUnderTheView", "TspSkinStringGrid",
         E::OnTopLeftChanged, R::RowCountShrinksUnderTheView},
        {"StringGridFromItsOnTopLeftChangedAsItsRowCountShrinksUnderARange", "TspSkinStringGrid",
         E::OnTopLeftChanged, R::RowCountShrinksUnderARange},
        {"StringGridFromItsOnSelectCellAsItTakesRowSelect", "TspSkinStringGrid", E::OnSelectCell, R::RowSelectSet},
        {"StringGridFromItsOnRowMovedAsARowIsRemoved", "TspSkinStringGrid", E::OnRowMoved, R::RowRemoved},
        {"StringGridFromItsOnSelectCellAsARowIsRemoved", "TspSkinStringGrid", E::OnSelectCell, R::RowRemoved},
        {"StringGridFromItsOnColumnMovedAsAColumnIsRemoved", "TspSkinStringGrid", E::OnColumnMoved,
         R::ColumnRemoved},
        {"StringGridFromItsOnColumnMovedAsTheProgramMovesIt", "TspSkinStringGrid", E::OnColumnMoved,
         R::ColumnMoved},
        {"StringGridFromItsOnSelectCellAsRowsAreDeleted", "TspSkinStringGrid", E::OnSelectCell, R::RowsDeleted},
    };
    return rows;
}

class LinkFamilyGridsFreedByItsOwnHandlerTest : public LinkFamilyFreedByItsOwnHandlerTest {
protected:
    // The grid's editor shown over its current cell, with the focus, by F2.
    void OpenEditor(TspSkinCustomGrid* Grid)
    {
        TypeInto(Grid, VK_F2);
        ASSERT_TRUE(Grid->InplaceEditor() && Grid->EditorMode()) << "F2 did not open the cell's editor";
        ASSERT_EQ(GetFocus(), Grid->InplaceEditor()->Handle());
    }
    // A press at From, the pointer moved with the button held to To, and a
    // release there: each step only while the grid lives.
    void Drag(HWND Window, TPoint From, TPoint To)
    {
        SendMessage(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(From.x, From.y));
        if (Grids.Victim)
            SendMessage(Window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(To.x, To.y));
        if (Grids.Victim)
            SendMessage(Window, WM_LBUTTONUP, 0, MAKELPARAM(To.x, To.y));
    }
    static TPoint CentreOf(const TRect& R) { return TPoint((R.left + R.right) / 2, (R.top + R.bottom) / 2); }
    TFreeFromGridHandler Grids;
};

std::vector<std::string> GridEventRowNames()
{
    std::vector<std::string> names;
    for (const TGridEventRow& row : GridEventRows())
        names.push_back(row.Name);
    return names;
}

TEST_P(LinkFamilyGridsFreedByItsOwnHandlerTest, ReadsNothingOfItselfAfterTheHandler)
{
    const std::string name = GetParam();
    std::fprintf(stderr, "row %s\n", name.c_str());
    const auto row = std::find_if(GridEventRows().begin(), GridEventRows().end(),
                                  [&](const TGridEventRow& r) { return name == r.Name; });
    ASSERT_NE(row, GridEventRows().end()) << "no row named " << name;
    NewForm();
    Grids.Freed = 0;
    auto* victim = static_cast<TWinControl*>(Place(GetClass(row->Class)));
    victim->SetBounds(10, 10, 300, 200);
    auto* grid = dynamic_cast<TspSkinDrawGrid*>(victim);
    auto* colors = dynamic_cast<TspColorGridBase*>(victim);
    using R = TGridRaise;
    if (grid) {
        grid->SetRowCount(60);
        grid->SetColCount(8);
        grid->SetDefaultColWidth(30);
        TGridOptions options = grid->Options();
        if (row->Raise <= R::F2ThenF2)
            options.Include(goEditing);
        if (row->Raise == R::DragColumn)
            options.Include(goColMoving);
        if (row->Raise == R::DragRow)
            options.Include(goRowMoving);
        grid->SetOptions(options);
    }
    TspSkinScrollBar* bar = nullptr;
    if (row->Raise == R::ClickScrollBarTrack) {
        // A bar beside the grid; the focus elsewhere.
        bar = new TspSkinScrollBar(Form);
        bar->SetParent(Form);
        bar->SetKind(sbVertical);
        bar->SetBounds(320, 10, 20, 200);
        grid->SetVScrollBar(bar);
        auto* other = static_cast<TWinControl*>(Place(GetClass("TspSkinEdit")));
        other->SetBounds(300, 250, 80, 20);
        Pump();
        other->SetFocus();
    }
    Pump();
    const HWND window = victim->Handle();
    // Where the program's call starts from.
    switch (row->Raise) {
    case R::RowCountShrinks:
        grid->SetRow(50);
        break;
    case R::ColCountShrinks:
        grid->SetCol(6);
        break;
    case R::RowCountShrinksUnderTheView:
        grid->SetTopRow(40);
        break;
    case R::RowCountShrinksUnderARange:
        // The anchor far down, the current cell near the top, the view on the anchor.
        grid->SetSelection(TGridRect{1, 50, 1, 5});
        grid->SetTopRow(40);
        break;
    case R::RowRemoved:
        // The current row goes to the end as the row is removed, then past the count.
        grid->SetRow(2);
        break;
    case R::RowsDeleted:
        grid->SetRow(10);
        break;
    case R::F2ThenSkinChange:
        if (!grid->SkinData())
            grid->SetSkinData(Ambient);
        break;
    case R::F2ThenRowCleared:
        for (int col = 1; col < 4; ++col)
            static_cast<TspSkinStringGrid*>(grid)->SetCellText(col, grid->Row(), "Cell " + std::to_string(col));
        break;
    default: break;
    }
    if (row->Raise >= R::F2ThenEnter && row->Raise <= R::F2ThenF2)
        OpenEditor(grid);
    Pump();
    const TNotifyEvent notify = MakeEvent(static_cast<TFreeFromHandler*>(&Grids), &TFreeFromHandler::Notify);
    switch (row->Event) {
    case TGridEvent::OnGetEditMask: grid->OnGetEditMask = MakeEvent(&Grids, &TFreeFromGridHandler::GetEdit); break;
    case TGridEvent::OnGetEditText: grid->OnGetEditText = MakeEvent(&Grids, &TFreeFromGridHandler::GetEdit); break;
    case TGridEvent::OnShowEditor: grid->OnShowEditor = notify; break;
    case TGridEvent::OnHideEditor: grid->OnHideEditor = notify; break;
    case TGridEvent::OnKeyDown: grid->OnKeyDown = MakeEvent(&Grids, &TFreeFromOwnHandler::Key); break;
    case TGridEvent::OnColumnMoved: grid->OnColumnMoved = MakeEvent(&Grids, &TFreeFromGridHandler::Moved); break;
    case TGridEvent::OnRowMoved: grid->OnRowMoved = MakeEvent(&Grids, &TFreeFromGridHandler::Moved); break;
    case TGridEvent::OnSelectCell: grid->OnSelectCell = MakeEvent(&Grids, &TFreeFromOwnHandler::SelectCell); break;
    case TGridEvent::OnTopLeftChanged: grid->OnTopLeftChanged = notify; break;
    case TGridEvent::OnEnter: grid->OnEnter = notify; break;
    case TGridEvent::OnChange: colors->OnChange = notify; break;
    }
    Grids.Victim = victim;
    switch (row->Raise) {
    case R::F2: TypeInto(victim, VK_F2); break;
    case R::Enter: TypeInto(victim, VK_RETURN); break;
    case R::TypeChar: TypeInto(victim, 'A'); break;
    case R::PressCurrentCell: {
        const TPoint at = CentreOf(grid->CellRect(grid->Col(), grid->Row()));
        SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        if (Grids.Victim)
            SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        break;
    }
    case R::F2ThenEnter: HeadlessKeyPress(VK_RETURN); break;
    case R::F2ThenDown: HeadlessKeyPress(VK_DOWN); break;
    case R::F2ThenRight: HeadlessKeyPress(VK_RIGHT); break;
    case R::F2ThenF2: HeadlessKeyPress(VK_F2); break;
    case R::F2ThenSkinChange: Ambient->SendSkinDataMessage(WM_SKINCHANGED); break;
    case R::F2ThenRowCleared: static_cast<TspSkinStringGrid*>(grid)->RowView(grid->Row())->Clear(); break;
    case R::DragColumn:
        // The fixed row's cell of column 1 dragged over column 3.
        Drag(window, CentreOf(grid->CellRect(1, 0)), CentreOf(grid->CellRect(3, 1)));
        break;
    case R::DragRow: Drag(window, CentreOf(grid->CellRect(0, 1)), CentreOf(grid->CellRect(1, 3))); break;
    case R::ClickColorCell: {
        const TspColorCells cells = colors->Cells();
        ASSERT_FALSE(cells.Empty()) << "the colour grid has no cells";
        const TPoint at = CentreOf(cells.Cell(1));
        SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        if (Grids.Victim)
            SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        break;
    }
    case R::Wheel: {
        TypeInto(victim, VK_SHIFT);
        POINT at{victim->Width() / 2, victim->Height() / 2};
        ClientToScreen(window, &at);
        SendMessage(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(at.x, at.y));
        break;
    }
    case R::DragSelecting: {
        // From the first cell to the row under the view's last whole one.
        const TGridLayout L = grid->ComputeLayout();
        Drag(window, CentreOf(grid->CellRect(1, 1)), TPoint(5 + grid->CellRect(1, 1).left, L.Vert.WholeEdge + 3));
        break;
    }
    case R::ClickScrollBarTrack: {
        ASSERT_TRUE(bar->Visible()) << "the grid did not show its scroll bar";
        ASSERT_NE(GetFocus(), window);
        bar->CalcRects();
        const TRect r = bar->NewTrackArea;
        ASSERT_GT(r.Height(), 2) << "the scroll bar has no track";
        const LPARAM on = MAKELPARAM((r.left + r.right) / 2, r.bottom - 2);
        SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, on);
        SendMessage(bar->Handle(), WM_LBUTTONUP, 0, on);
        break;
    }
    case R::RowCountShrinks:
    case R::RowCountShrinksUnderTheView:
    case R::RowCountShrinksUnderARange: grid->SetRowCount(20); break;
    case R::ColCountShrinks: grid->SetColCount(3); break;
    case R::RowSelectSet: grid->SetOptions(grid->Options() + TGridOptions{goRowSelect}); break;
    case R::RowRemoved: grid->RemoveRow(2); break;
    case R::ColumnRemoved: grid->RemoveColumn(2); break;
    case R::ColumnMoved: grid->MoveColumnTo(2, 5); break;
    case R::RowsDeleted: grid->AdjustLineCount(5, -10, true); break;
    }
    Pump();
    EXPECT_EQ(Grids.Freed, 1) << "the handler that frees it was not reached";
    if (Grids.Victim)
        Grids.Victim = nullptr;
    else
        ReleaseCapture();  // a press left on a freed control's window ends
    Pump();
    Use(Form, true);
}

INSTANTIATE_TEST_SUITE_P(OwnHandlers, LinkFamilyGridsFreedByItsOwnHandlerTest, ::testing::ValuesIn(GridEventRowNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

// ---- Controls freed by their own handlers -----------------------------------
//
// A page control, notebook, panel, animation, tray icon, splitter or font box freed from
// one of its own handlers.

// The tab's close button, the notebook's page button, the panel's close and
// roll buttons and the text colour button's palette (a swatch, or "More
// colors..." and its dialog closed with OK) are clicked with the pointer;
// the animation starts as the pointer comes over it and stops on a tick of
// the (manual) clock once its strip has fewer frames; the tray tells of the
// pointer on the icon (a click is told once the double-click time has
// passed, or as the right button opens the icon's menu); the splitter is
// pressed, dragged, released, and left with Escape; the font name box hears
// that the fonts changed while it shows a family typed in other letters, or
// is given a family by the program; the size box is given the family the user chose in a name box, as a
// program does from the name box's OnChange.
struct TFreeFromControlsHandler : TFreeFromOwnHandler {
    void CanClose(TObject*, bool&) { Now(); }
    void CanResize(TObject*, int&, bool&) { Now(); }
    // Frees the victim at a later raise: the earlier ones pass.
    void NotifyAfter(TObject*)
    {
        if (RaisesToPass-- <= 0)
            Now();
    }
    int RaisesToPass = 0;
    // A name box's OnChange that gives its family to a size box.
    void GiveFamily(TObject* Sender)
    {
        if (TspSkinFontSizeComboBox* sizes = std::exchange(Sizes, nullptr))
            sizes->SetFontName(static_cast<TspSkinFontComboBox*>(Sender)->FontName());
    }
    TspSkinFontSizeComboBox* Sizes = nullptr;
};

enum class TControlEvent {
    PageControlOnClose,
    PageControlOnAfterClose,
    NotebookOnPageChanged,
    ExPanelOnClose,
    ExPanelOnChangeRollState,
    AnimateOnStart,
    AnimateOnStop,
    TrayIconOnClick,
    TrayIconOnClickOnALongPress,
    TrayIconOnClickAsItsMenuOpens,
    TrayIconOnBalloonHintClick,
    TrayIconOnMouseMove,
    SplitterOnCanResize,
    SplitterOnMoved,
    SplitterOnMovedOnARelease,
    SplitterOnMovedOnEscape,
    TextColorButtonOnChangeColor,
    TextColorButtonOnChangeColorOnMoreColors,
    FontComboBoxOnChangeOnAFontChange,
    FontComboBoxOnChangeOnAFamilyGiven,
    FontComboBoxOnChangeOnAnUnknownFamilyGiven,
    FontSizeComboBoxOnClick
};

struct TControlEventRow {
    const char* Name;
    TControlEvent Event;
    // The raise of the event that frees: the ones before it pass.
    int RaisesToPass = 0;
};

const std::vector<TControlEventRow>& ControlEventRows()
{
    using E = TControlEvent;
    static const std::vector<TControlEventRow> rows{
        {"PageControlFromItsOnCloseOnACloseButtonsClick", E::PageControlOnClose},
        {"PageControlFromItsOnAfterCloseOnACloseButtonsClick", E::PageControlOnAfterClose},
        {"NotebookFromItsOnPageChangedOnAPageButtonsClick", E::NotebookOnPageChanged},
        {"ExPanelFromItsOnCloseOnACloseButtonsClick", E::ExPanelOnClose},
        {"ExPanelFromItsOnChangeRollStateOnARollButtonsClick", E::ExPanelOnChangeRollState},
        {"AnimateFromItsOnStartOnAHover", E::AnimateOnStart},
        {"AnimateFromItsOnStopOnATick", E::AnimateOnStop},
        {"TrayIconFromItsOnClick", E::TrayIconOnClick},
        {"TrayIconFromItsOnClickOnALongPress", E::TrayIconOnClickOnALongPress},
        {"TrayIconFromItsOnClickAsItsMenuOpens", E::TrayIconOnClickAsItsMenuOpens},
        // No tray host reports a click on a balloon: the row posts the shell's notice to the icon's window.
        {"TrayIconFromItsOnBalloonHintClick", E::TrayIconOnBalloonHintClick},
        {"TrayIconFromItsOnMouseMove", E::TrayIconOnMouseMove},
        {"SplitterFromItsOnCanResizeOnADrag", E::SplitterOnCanResize},
        {"SplitterFromItsOnMovedOnADrag", E::SplitterOnMoved},
        {"SplitterFromItsOnMovedOnARelease", E::SplitterOnMovedOnARelease},
        {"SplitterFromItsOnMovedOnEscape", E::SplitterOnMovedOnEscape},
        {"TextColorButtonFromItsOnChangeColorOnASwatchsClick", E::TextColorButtonOnChangeColor},
        {"TextColorButtonFromItsOnChangeColorOnMoreColors", E::TextColorButtonOnChangeColorOnMoreColors},
        // A font box tells of its text changing as it takes a family, then
        // of the family itself (once its list is rebuilt as the fonts change,
        // or once the program gave it the family); of a family it does not
        // list only once.
        {"FontComboBoxFromItsOnChangeOnAFontChange", E::FontComboBoxOnChangeOnAFontChange},
        {"FontComboBoxFromItsOnChangeOnAFontChangeAfterItsRebuild", E::FontComboBoxOnChangeOnAFontChange, 1},
        {"FontComboBoxFromItsOnChangeOnAFamilyGiven", E::FontComboBoxOnChangeOnAFamilyGiven},
        {"FontComboBoxFromItsOnChangeOnAFamilyGivenAfterItsChoice", E::FontComboBoxOnChangeOnAFamilyGiven, 1},
        {"FontComboBoxFromItsOnChangeOnAnUnknownFamilyGiven", E::FontComboBoxOnChangeOnAnUnknownFamilyGiven},
        {"FontSizeComboBoxFromItsOnClickOnAFamilyChosen", E::FontSizeComboBoxOnClick},
    };
    return rows;
}

std::vector<std::string> ControlEventRowNames()
{
    std::vector<std::string> names;
    for (const TControlEventRow& row : ControlEventRows())
        names.push_back(row.Name);
    return names;
}

class LinkFamilyControlsFreedByItsOwnHandlerTest : public LinkFamilyFreedByItsOwnHandlerTest {
protected:
    // A control of the class on the form, where the pointer can reach it.
    template <class T>
    T* Put(int Left, int Top, int Width, int Height)
    {
        auto* c = new T(Form);
        c->SetParent(Form);
        c->SetBounds(Left, Top, Width, Height);
        return c;
    }
    // The pointer comes over a point of the control and (with Press) clicks there.
    void PointAt(TControl* C, TPoint At, bool Press = true)
    {
        const TPoint p = C->ClientToScreen(At);
        HeadlessMouseMove(p.x, p.y);
        Application->ProcessMessages();  // with the pointer-enter and -leave notices
        Pump();
        if (!Press)
            return;
        HeadlessClick(p.x, p.y);
        Application->ProcessMessages();
        Pump();
    }
    static TPoint Middle(const TRect& R) { return TPoint((R.left + R.right) / 2, (R.top + R.bottom) / 2); }
    // A tray icon shown in the tray.
    TspTrayIcon* ShownTrayIcon()
    {
        auto* tray = new TspTrayIcon(Form);
        tray->SetIconVisible(true);
        Pump();
        EXPECT_NE(Tray.Icon(tray->Handle(), 1), nullptr) << "the icon is not in the tray";
        return tray;
    }
    TFreeFromControlsHandler Controls;
};

TEST_P(LinkFamilyControlsFreedByItsOwnHandlerTest, ReadsNothingOfItselfAfterTheHandler)
{
    const std::string name = GetParam();
    const auto row = std::find_if(ControlEventRows().begin(), ControlEventRows().end(),
                                  [&](const TControlEventRow& r) { return name == r.Name; });
    ASSERT_NE(row, ControlEventRows().end()) << "no row named " << name;
    std::fprintf(stderr, "row %s\n", name.c_str());
    // Timers move on with this clock only.
    TFakeClock clock(100000);
    const TClockInstaller installer(clock);
    NewForm();
    TFreeFromControlsHandler& own = Controls;
    own.Freed = 0;
    own.RaisesToPass = row->RaisesToPass;
    const TNotifyEvent notify = MakeEvent(static_cast<TFreeFromHandler*>(&own), &TFreeFromHandler::Notify);
    switch (row->Event) {
    case TControlEvent::PageControlOnClose:
    case TControlEvent::PageControlOnAfterClose: {
        auto* pages = Put<TspSkinPageControl>(10, 10, 300, 200);
        for (int i = 0; i < 2; ++i) {
            auto* sheet = new TspSkinTabSheet(Form);
            sheet->SetPageControl(pages);
            sheet->SetCaption("Page " + std::to_string(i + 1));
        }
        pages->SetActivePageIndex(0);
        pages->SetShowCloseButtons(true);
        Form->Repaint();
        Pump();
        const TRect tab = pages->TCustomTabControl::TabRect(0);
        TPoint at = Middle(pages->PageOfTab(0)->ButtonRect);
        at.x += tab.left;
        at.y += tab.top;
        own.Victim = pages;
        if (row->Event == TControlEvent::PageControlOnClose)
            pages->OnClose = MakeEvent(&own, &TFreeFromControlsHandler::CanClose);
        else
            pages->OnAfterClose = notify;
        PointAt(pages, at);
        break;
    }
    case TControlEvent::NotebookOnPageChanged: {
        auto* book = Put<TspSkinNotebook>(10, 10, 200, 200);
        book->Pages()->Clear();
        for (const char* caption : {"A", "B"})
            book->Pages()->Add(caption);
        book->SetPageIndex(0);
        book->SetButtonsMode(true);
        Application->ProcessMessages();
        Pump();
        ASSERT_EQ(book->Buttons().size(), 2u);
        TControl* second = book->Buttons()[1];
        own.Victim = book;
        book->OnPageChanged = notify;
        PointAt(second, TPoint(second->Width() / 2, second->Height() / 2));
        break;
    }
    case TControlEvent::ExPanelOnClose:
    case TControlEvent::ExPanelOnChangeRollState: {
        auto* panel = Put<TspSkinExPanel>(10, 10, 150, 120);
        panel->Repaint();
        Pump();
        const bool close = row->Event == TControlEvent::ExPanelOnClose;
        const TRect button = panel->Buttons[close ? 0 : 1].R;
        ASSERT_GT(button.Width(), 0) << "the panel has no such button";
        own.Victim = panel;
        if (close)
            panel->OnClose = notify;
        else
            panel->OnChangeRollState = notify;
        PointAt(panel, TPoint(60, 60), false);  // the pointer enters the panel first
        PointAt(panel, Middle(button));
        break;
    }
    case TControlEvent::AnimateOnStart:
    case TControlEvent::AnimateOnStop: {
        // A strip of four frames of its own.
        TBitmap strip;
        strip.SetSize(160, 40);
        strip.Canvas()->Brush()->SetColor(clRed);
        strip.Canvas()->FillRect(TRect(0, 0, 160, 40));
        auto* animate = Put<TspSkinAnimate>(10, 10, 40, 40);
        animate->SetDefaultFramesCount(4);
        animate->SetDefaultImage(&strip);
        ASSERT_EQ(animate->Width(), 40);
        Pump();
        own.Victim = animate;
        if (row->Event == TControlEvent::AnimateOnStart) {
            animate->SetButtonMode(true);
            animate->OnStart = notify;
            PointAt(animate, TPoint(10, 10), false);
            break;
        }
        // A single run to the last frame; then the strip has fewer frames.
        animate->SetActive(true);
        for (int i = 0; i < 4; ++i) {
            clock.Advance(50);
            Pump();
        }
        ASSERT_EQ(animate->Frame(), 4);
        animate->SetDefaultFramesCount(2);
        animate->OnStop = notify;
        clock.Advance(50);
        Pump();
        break;
    }
    case TControlEvent::TrayIconOnClick:
    case TControlEvent::TrayIconOnClickOnALongPress: {
        TspTrayIcon* tray = ShownTrayIcon();
        const HWND at = tray->Handle();
        own.Victim = tray;
        tray->OnClick = notify;
        const bool longPress = row->Event == TControlEvent::TrayIconOnClickOnALongPress;
        Tray.Mouse(at, 1, WM_LBUTTONDOWN);
        Pump();
        if (longPress) {
            clock.Advance(GetDoubleClickTime() + 10);
            Pump();
        }
        Tray.Mouse(at, 1, WM_LBUTTONUP);
        Pump();
        // A single click is told once the double-click time has passed.
        if (!longPress) {
            clock.Advance(GetDoubleClickTime() + 10);
            Pump();
        }
        break;
    }
    case TControlEvent::TrayIconOnClickAsItsMenuOpens: {
        // A click, then the right button before the click was told: the
        // messages the menu lets through on opening tell it.
        TspTrayIcon* tray = ShownTrayIcon();
        tray->SetPopupMenu(static_cast<TspSkinPopupMenu*>(Place(GetClass("TspSkinPopupMenu"))));
        const HWND at = tray->Handle();
        own.Victim = tray;
        tray->OnClick = notify;
        Tray.Mouse(at, 1, WM_LBUTTONDOWN);
        Tray.Mouse(at, 1, WM_LBUTTONUP);
        Pump();
        clock.Advance(GetDoubleClickTime() + 10);
        Tray.Mouse(at, 1, WM_RBUTTONDOWN);
        Pump();
        break;
    }
    case TControlEvent::TrayIconOnBalloonHintClick: {
        TspTrayIcon* tray = ShownTrayIcon();
        ASSERT_TRUE(tray->ShowBalloonHint("Done", "The conversion ended", spbitInfo));
        own.Victim = tray;
        tray->OnBalloonHintClick = notify;
        Tray.Mouse(tray->Handle(), 1, NIN_BALLOONUSERCLICK);
        Pump();
        break;
    }
    case TControlEvent::TrayIconOnMouseMove: {
        TspTrayIcon* tray = ShownTrayIcon();
        own.Victim = tray;
        tray->OnMouseMove = MakeEvent(static_cast<TFreeFromOwnHandler*>(&own), &TFreeFromOwnHandler::MouseMove);
        Tray.Mouse(tray->Handle(), 1, WM_MOUSEMOVE);
        Pump();
        break;
    }
    case TControlEvent::SplitterOnCanResize:
    case TControlEvent::SplitterOnMoved:
    case TControlEvent::SplitterOnMovedOnARelease:
    case TControlEvent::SplitterOnMovedOnEscape: {
        auto* panel = Put<TspSkinPanel>(0, 0, 120, 100);
        panel->SetAlign(alLeft);
        auto* splitter = Put<TspSkinSplitterEx>(121, 0, 5, 100);
        splitter->SetAlign(alLeft);
        auto* edit = Put<TspSkinEdit>(200, 20, 80, 20);
        edit->SetFocus();
        Pump();
        ASSERT_EQ(Form->ActiveControl(), edit);
        own.Victim = splitter;
        if (row->Event == TControlEvent::SplitterOnCanResize)
            splitter->OnCanResize = MakeEvent(&own, &TFreeFromControlsHandler::CanResize);
        else
            splitter->OnMoved = notify;
        splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 10));
        ASSERT_EQ(splitter->FControl, panel) << "the press found no neighbour to resize";
        switch (row->Event) {
        case TControlEvent::SplitterOnMovedOnARelease: splitter->Perform(WM_LBUTTONUP, 0, MAKELPARAM(1, 10)); break;
        case TControlEvent::SplitterOnMovedOnEscape:
            HeadlessKeyPress(VK_ESCAPE);
            Pump();
            break;
        default: splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(9, 10)); break;
        }
        if (!own.Victim)
            ReleaseCapture();
        break;
    }
    case TControlEvent::TextColorButtonOnChangeColor:
    case TControlEvent::TextColorButtonOnChangeColorOnMoreColors: {
        // "More colors..." opens the colour dialog, closed with OK.
        const bool more = row->Event == TControlEvent::TextColorButtonOnChangeColorOnMoreColors;
        liststest::TModalDriver driver({[](TCustomForm* f) { f->SetModalResult(mrOk); }});
        auto* button = Put<TspSkinTextColorButton>(10, 65, 70, 21);
        button->InitColors();
        Pump();
        own.Victim = button;
        button->OnChangeColor = notify;
        // The palette opens by a press on the button's arrow.
        PointAt(button, TPoint(button->Width() - 5, 10));
        TspSkinImagesMenu* palette = button->ColorMenu();
        ASSERT_NE(palette->PopupWindow(), nullptr) << "the palette did not open";
        RECT w{};
        GetWindowRect(palette->PopupWindow()->Handle(), &w);
        const int item = more ? palette->ImagesItems()->Count() - 1 : 5;
        const TPoint swatch = Middle(palette->ImagesItems()->Items(item)->ItemRect);
        HeadlessMouseMove(w.left + swatch.x, w.top + swatch.y);
        Pump();
        HeadlessClick(w.left + swatch.x, w.top + swatch.y);
        Application->ProcessMessages();
        Pump();
        EXPECT_EQ(driver.Done(), more ? 1u : 0u) << "the colour dialog was not shown as it should";
        break;
    }
    case TControlEvent::FontComboBoxOnChangeOnAFontChange: {
        // A family typed in other letters: as the fonts change, the box
        // takes the family's own spelling.
        auto* box = Put<TspSkinFontComboBox>(10, 10, 180, 20);
        box->SetStyle(spcbEditStyle);
        Pump();
        ASSERT_GT(box->Items()->Count(), 0);
        std::string typed = box->Items()->Get(0);
        for (char& c : typed) {
            const auto u = static_cast<unsigned char>(c);
            c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
        }
        ASSERT_NE(typed, box->Items()->Get(0)) << "the family's name has no letters";
        box->SetText(typed);
        own.Victim = box;
        box->OnChange = MakeEvent(&own, &TFreeFromControlsHandler::NotifyAfter);
        SendMessage(Form->Handle(), WM_FONTCHANGE, 0, 0);
        Pump();
        break;
    }
    case TControlEvent::FontComboBoxOnChangeOnAFamilyGiven:
    case TControlEvent::FontComboBoxOnChangeOnAnUnknownFamilyGiven: {
        auto* box = Put<TspSkinFontComboBox>(10, 10, 180, 20);
        Pump();
        ASSERT_GT(box->Items()->Count(), 1);
        box->SetItemIndex(0);
        own.Victim = box;
        box->OnChange = MakeEvent(&own, &TFreeFromControlsHandler::NotifyAfter);
        box->SetFontName(row->Event == TControlEvent::FontComboBoxOnChangeOnAFamilyGiven ? box->Items()->Get(1)
                                                                                          : "No Such Family");
        Pump();
        break;
    }
    case TControlEvent::FontSizeComboBoxOnClick: {
        auto* names = Put<TspSkinFontComboBox>(10, 10, 180, 20);
        auto* sizes = Put<TspSkinFontSizeComboBox>(10, 40, 60, 20);
        Pump();
        ASSERT_GT(names->Items()->Count(), 1);
        names->SetItemIndex(0);
        own.Victim = sizes;
        own.Sizes = sizes;
        names->OnChange = MakeEvent(&own, &TFreeFromControlsHandler::GiveFamily);
        sizes->OnClick = notify;
        TypeInto(names, VK_DOWN);
        names->OnChange = nullptr;
        break;
    }
    }
    EXPECT_EQ(own.Freed, 1) << "the handler that frees it was not reached";
    own.Victim = nullptr;
    own.Sizes = nullptr;
    Pump();
    Use(Form, true);
}

INSTANTIATE_TEST_SUITE_P(OwnHandlers, LinkFamilyControlsFreedByItsOwnHandlerTest,
                         ::testing::ValuesIn(ControlEventRowNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

// ---- Bars freed by their own handlers ---------------------------------------
//
// A scroll bar, a track bar, an edit or a spin edit freed from one of its own handlers.
//
// Each row binds a handler that frees the control to one of its events and
// raises the event as the user does: a press on a scroll bar's arrow button
// or its track (held until the repeat comes), a thumb dragged and let go, an
// arrow key or the wheel, a click on an image at either end of an edit, a
// press elsewhere on the form while the edit has the focus, the pointer coming
// over an edit and leaving it, Enter and Escape, keys and the focus in a spin
// edit's inner edit, a track edit's button, an up-down's button held (a time
// edit's own one), and a press that gives an edit, a list view or a tree
// view the focus.
struct TFreeFromBarHandler : TFreeFromOwnHandler {
    void CancelMode(TControl*) { Now(); }
};

using TBarBind = std::function<void(TControl*, TFreeFromBarHandler&)>;

// Binds the freeing handler to the event Field of the row's control.
template <class C, class E>
TBarBind On(E C::*Field)
{
    return [Field](TControl* Control, TFreeFromBarHandler& H) {
        auto* c = dynamic_cast<C*>(Control);
        ASSERT_NE(c, nullptr) << "the control has no such event";
        if constexpr (std::is_same_v<E, TNotifyEvent>)
            c->*Field = MakeEvent(static_cast<TFreeFromHandler*>(&H), &TFreeFromHandler::Notify);
        else if constexpr (std::is_same_v<E, TKeyEvent>)
            c->*Field = MakeEvent(static_cast<TFreeFromOwnHandler*>(&H), &TFreeFromOwnHandler::Key);
        else if constexpr (std::is_same_v<E, TKeyPressEvent>)
            c->*Field = MakeEvent(static_cast<TFreeFromOwnHandler*>(&H), &TFreeFromOwnHandler::Char);
        else
            c->*Field = MakeEvent(&H, &TFreeFromBarHandler::CancelMode);
    };
}

// How the event is raised; Arg is the row's button, key or wheel turn.
// ClickBarButton presses and releases a scroll bar's arrow button (1 the up
// button, 2 the down one), HoldBarButton holds it down until the repeat;
// ClickTrack clicks the track before (-1) or beyond (1) the thumb, HoldTrack
// holds it there until the repeat; PressThumb presses a bar's thumb,
// DragThumb drags it and lets it go; Type types key Arg into the control's
// keyboard (a spin edit's or combo box's inner edit); Wheel turns the wheel
// by Arg over the focused control; ClickImage clicks an edit's left (0) or
// right (1) image; PressElsewhere presses the form beside the focused
// control; PointerIn brings the pointer over the control, PointerOut takes
// it away again (the skinned edit's hover poll finds it gone); Focus and
// Unfocus give and take the focus (Unfocus with key Arg typed in between),
// PressField gives it with a press on the control (a spin edit's text
// field); ClickFrameButton clicks the button in an edit's frame;
// DragSlider opens a track edit's slider with its button and drags the
// slider's thumb; ClickPairButton and HoldPairButton click and hold button Arg of an
// up-down (a time edit's own one).
enum class TBarRaise {
    ClickBarButton,
    HoldBarButton,
    ClickTrack,
    HoldTrack,
    PressThumb,
    DragThumb,
    Type,
    Wheel,
    ClickImage,
    PressElsewhere,
    PointerIn,
    PointerOut,
    Focus,
    PressField,
    Unfocus,
    ClickFrameButton,
    DragSlider,
    ClickPairButton,
    HoldPairButton
};

struct TBarRow {
    const char* Name;
    const char* Class;
    TBarBind Bind;
    TBarRaise Raise;
    int Arg = 0;
};

const std::vector<TBarRow>& BarRows()
{
    using R = TBarRaise;
    using B = TspSkinScrollBar;
    using T = TspSkinTrackBar;
    using E = TspSkinCustomEdit;
    using N = TspSkinNumEdit;
    using S = TspSkinSpinEdit;
    static const std::vector<TBarRow> rows{
        {"ScrollBarFromItsOnUpButtonClick", "TspSkinScrollBar", On(&B::OnUpButtonClick), R::ClickBarButton, 1},
        {"ScrollBarFromItsOnDownButtonClick", "TspSkinScrollBar", On(&B::OnDownButtonClick), R::ClickBarButton, 2},
        {"ScrollBarFromItsOnUpButtonClickOnARepeat", "TspSkinScrollBar", On(&B::OnUpButtonClick), R::HoldBarButton, 1},
        {"ScrollBarFromItsOnDownButtonClickOnARepeat", "TspSkinScrollBar", On(&B::OnDownButtonClick), R::HoldBarButton, 2},
        {"ScrollBarFromItsOnPageUp", "TspSkinScrollBar", On(&B::OnPageUp), R::ClickTrack, -1},
        {"ScrollBarFromItsOnPageUpOnARepeat", "TspSkinScrollBar", On(&B::OnPageUp), R::HoldTrack, -1},
        {"ScrollBarFromItsOnPageDownOnARepeat", "TspSkinScrollBar", On(&B::OnPageDown), R::HoldTrack, 1},
        {"ScrollBarFromItsOnLastChange", "TspSkinScrollBar", On(&B::OnLastChange), R::DragThumb},
        {"ScrollBarFromItsOnChangeOnAnArrowClick", "TspSkinScrollBar", On(&B::OnChange), R::ClickBarButton, 1},
        {"ScrollBarFromItsOnChangeOnAThumbDrag", "TspSkinScrollBar", On(&B::OnChange), R::DragThumb},
        {"TrackBarFromItsOnStartDragButton", "TspSkinTrackBar", On(&T::OnStartDragButton), R::PressThumb},
        {"TrackBarFromItsOnLastChange", "TspSkinTrackBar", On(&T::OnLastChange), R::DragThumb},
        {"TrackBarFromItsOnLastChangeOnAKey", "TspSkinTrackBar", On(&T::OnLastChange), R::Type, VK_RIGHT},
        {"TrackBarFromItsOnLastChangeOnAWheel", "TspSkinTrackBar", On(&T::OnLastChange), R::Wheel, 120},
        {"EditFromItsOnLeftButtonClick", "TspSkinEdit", On(&E::OnLeftButtonClick), R::ClickImage, 0},
        {"EditFromItsOnRightButtonClick", "TspSkinEdit", On(&E::OnRightButtonClick), R::ClickImage, 1},
        {"EditFromItsOnEditCancelMode", "TspSkinEdit", On(&TspCustomEdit::OnEditCancelMode), R::PressElsewhere},
        {"EditFromItsOnMouseEnter", "TspSkinEdit", On(&E::OnMouseEnter), R::PointerIn},
        {"EditFromItsOnMouseLeave", "TspSkinEdit", On(&E::OnMouseLeave), R::PointerOut},
        {"EditFromItsOnKeyPressOnEnter", "TspSkinEdit", On(&TWinControl::OnKeyPress), R::Type, VK_RETURN},
        {"EditFromItsOnKeyPressOnEscape", "TspSkinEdit", On(&TWinControl::OnKeyPress), R::Type, VK_ESCAPE},
        {"EditComboBoxFromItsOnKeyPressOnEnter", "TspSkinComboBox", On(&TWinControl::OnKeyPress), R::Type, VK_RETURN},
        {"NumEditFromItsOnMouseEnter", "TspSkinNumEdit", On(&N::OnMouseEnter), R::PointerIn},
        {"NumEditFromItsOnMouseLeave", "TspSkinNumEdit", On(&N::OnMouseLeave), R::PointerOut},
        {"NumEditFromItsOnUpClick", "TspSkinNumEdit", On(&N::OnUpClick), R::Type, VK_UP},
        {"NumEditFromItsOnDownClick", "TspSkinNumEdit", On(&N::OnDownClick), R::Type, VK_DOWN},
        {"NumEditFromItsOnUpClickOnAWheel", "TspSkinNumEdit", On(&N::OnUpClick), R::Wheel, -120},
        {"NumEditFromItsOnDownClickOnAWheel", "TspSkinNumEdit", On(&N::OnDownClick), R::Wheel, 120},
        {"SpinEditFromItsOnEditKeyDown", "TspSkinSpinEdit", On(&S::OnEditKeyDown), R::Type, '5'},
        {"SpinEditFromItsOnEditKeyUp", "TspSkinSpinEdit", On(&S::OnEditKeyUp), R::Type, '5'},
        {"SpinEditFromItsOnEditKeyPress", "TspSkinSpinEdit", On(&S::OnEditKeyPress), R::Type, '5'},
        {"SpinEditFromItsOnEditKeyPressOnEnter", "TspSkinSpinEdit", On(&S::OnEditKeyPress), R::Type, VK_RETURN},
        {"SpinEditFromItsOnEditEnter", "TspSkinSpinEdit", On(&S::OnEditEnter), R::Focus},
        {"SpinEditFromItsOnEditEnterOnAPress", "TspSkinSpinEdit", On(&S::OnEditEnter), R::PressField},
        {"SpinEditFromItsOnEditExit", "TspSkinSpinEdit", On(&S::OnEditExit), R::Unfocus},
        {"SpinEditFromItsOnChangeOnTyping", "TspSkinSpinEdit", On(&S::OnChange), R::Type, '5'},
        {"EditFromItsOnEnterOnAButtonClick", "TspSkinEdit", On(&TWinControl::OnEnter), R::ClickFrameButton},
        {"EditFromItsOnEnterOnAnImageClick", "TspSkinEdit", On(&TWinControl::OnEnter), R::ClickImage, 0},
        {"EditFromItsOnEnterOnAPress", "TspSkinEdit", On(&TWinControl::OnEnter), R::PressField},
        {"ListViewFromItsOnEnterOnAPress", "TspSkinListView", On(&TWinControl::OnEnter), R::PressField},
        {"TreeViewFromItsOnEnterOnAPress", "TspSkinCustomTreeView", On(&TWinControl::OnEnter), R::PressField},
        {"TrackEditFromItsOnButtonClick", "TspSkinTrackEdit", On(&E::OnButtonClick), R::ClickFrameButton},
        {"TrackEditFromItsOnEnterOnAButtonClick", "TspSkinTrackEdit", On(&TWinControl::OnEnter), R::ClickFrameButton},
        {"TrackEditFromItsOnChangeOnAKey", "TspSkinTrackEdit", On(&TCustomEdit::OnChange), R::Type, VK_UP},
        {"TrackEditFromItsOnChangeOnAWheel", "TspSkinTrackEdit", On(&TCustomEdit::OnChange), R::Wheel, -120},
        {"TrackEditFromItsOnChangeOnLeaving", "TspSkinTrackEdit", On(&TCustomEdit::OnChange), R::Unfocus, '5'},
        {"TrackEditFromItsOnChangeOnASliderDrag", "TspSkinTrackEdit", On(&TCustomEdit::OnChange), R::DragSlider},
        {"IntUpDownFromItsOnUpChange", "TspSkinIntUpDown", On(&TspSkinIntUpDown::OnUpChange), R::HoldPairButton, 0},
        {"IntUpDownFromItsOnDownChange", "TspSkinIntUpDown", On(&TspSkinIntUpDown::OnDownChange), R::HoldPairButton, 1},
        {"TimeEditFromItsOnChangeOnAnUpClick", "TspSkinTimeEdit", On(&TCustomEdit::OnChange), R::ClickPairButton, 0},
        {"TimeEditFromItsOnChangeOnAnUpRepeat", "TspSkinTimeEdit", On(&TCustomEdit::OnChange), R::HoldPairButton, 0},
        {"TimeEditFromItsOnChangeOnAWheel", "TspSkinTimeEdit", On(&TCustomEdit::OnChange), R::Wheel, -120},
        {"TimeEditFromItsOnEnterOnAnUpClick", "TspSkinTimeEdit", On(&TWinControl::OnEnter), R::ClickPairButton, 0},
    };
    return rows;
}

std::vector<std::string> BarRowNames()
{
    std::vector<std::string> names;
    for (const TBarRow& row : BarRows())
        names.push_back(row.Name);
    return names;
}

class LinkFamilyBarsFreedByItsOwnHandlerTest : public LinkFamilyFreedByItsOwnHandlerTest {
protected:
    // The control's point (X, Y) on the screen, as a window message's LPARAM.
    static LPARAM ScreenAt(TControl* C, int X, int Y)
    {
        const TPoint p = C->ClientToScreen(TPoint(X, Y));
        return MAKELPARAM(p.x, p.y);
    }
    TFreeFromBarHandler Bar;
};

TEST_P(LinkFamilyBarsFreedByItsOwnHandlerTest, ReadsNothingOfItselfAfterTheHandler)
{
    const auto row = std::find_if(BarRows().begin(), BarRows().end(),
                                  [&](const TBarRow& r) { return GetParam() == r.Name; });
    ASSERT_NE(row, BarRows().end());
    std::fprintf(stderr, "row %s\n", row->Name);
    NewForm();
    // Repeats and the hover poll run on the (manual) clock.
    TFakeClock clock(100000);
    const TClockInstaller installer(clock);
    const auto tick = [&](int Ms) {
        clock.Advance(static_cast<std::uint64_t>(Ms));
        Pump();
    };
    auto* victim = static_cast<TControl*>(Place(GetClass(row->Class)));
    auto* windowed = dynamic_cast<TWinControl*>(victim);
    ASSERT_NE(windowed, nullptr);
    TWinControl* keys = windowed;
    if (auto* box = dynamic_cast<TspSkinComboBox*>(victim)) {
        box->SetStyle(spcbEditStyle);
        box->Items()->Add("One");
        ASSERT_NE(box->FEdit, nullptr);
        keys = box->FEdit;
    }
    if (auto* spin = dynamic_cast<TspSkinSpinEdit*>(victim))
        keys = spin->FEdit;
    if (auto* bar = dynamic_cast<TspSkinScrollBar*>(victim))
        bar->SetRange(0, 100, 50, 10);
    if (auto* track = dynamic_cast<TspSkinTrackBar*>(victim))
        track->SetCanFocused(true);
    if (auto* edit = dynamic_cast<TspSkinCustomEdit*>(victim)) {
        if (row->Raise == TBarRaise::ClickImage) {
            auto* images = new TImageList(Form);
            AddImage(images);
            edit->SetImages(images);
            if (row->Arg == 0)
                edit->SetLeftImageIndex(0);
            else
                edit->SetRightImageIndex(0);
        }
        // A button in the frame, to click, or giving the edit a hover
        // look (the poll runs).
        if (row->Raise == TBarRaise::PointerOut || row->Raise == TBarRaise::ClickFrameButton)
            edit->SetButtonMode(true);
    }
    // A number typed short of the range stays until the edit is left.
    if (auto* track = dynamic_cast<TspSkinTrackEdit*>(victim))
        track->SetMinValue(10);
    auto* time = dynamic_cast<TspSkinTimeEdit*>(victim);
    if (time)
        time->SetShowUpDown(true);
    // What takes the focus from it.
    auto* other = static_cast<TWinControl*>(Place(GetClass("TspSkinEdit")));
    other->SetBounds(300, 250, 80, 20);
    Pump();
    const HWND w = windowed->Handle();
    const auto send = [&](UINT Msg, WPARAM W, LPARAM L) { SendMessage(w, Msg, W, L); };
    const auto bind = [&] { row->Bind(victim, Bar); };
    Bar.Victim = victim;
    Bar.Freed = 0;
    // Binds the handler and clicks at At of window On.
    const auto click = [&](HWND On, LPARAM At) {
        bind();
        SendMessage(On, WM_LBUTTONDOWN, MK_LBUTTON, At);
        if (Bar.Victim)
            SendMessage(On, WM_LBUTTONUP, 0, At);
    };
    // Clicks the control's window at screen point At, where the control
    // answers for a part of its frame (the handler bound first, with Bound).
    const auto clickFrame = [&](LPARAM At, bool Bound = true) {
        const auto hit = static_cast<WPARAM>(SendMessage(w, WM_NCHITTEST, 0, At));
        ASSERT_NE(hit, static_cast<WPARAM>(HTCLIENT)) << "the edit answers for no part of its frame there";
        if (Bound)
            bind();
        send(WM_NCLBUTTONDOWN, hit, At);
        if (Bar.Victim)
            send(WM_NCLBUTTONUP, hit, At);
    };
    // Holds the left button at At of window On until the handler runs at a
    // repeat (bound once the button is down) or the repeats are many.
    const auto hold = [&](HWND On, LPARAM At) {
        SendMessage(On, WM_MOUSEMOVE, 0, At);
        SendMessage(On, WM_LBUTTONDOWN, MK_LBUTTON, At);
        bind();
        for (int i = 0; i < 4 && Bar.Victim; ++i)
            tick(600);
        if (Bar.Victim)
            SendMessage(On, WM_LBUTTONUP, 0, At);
    };
    const auto centre = [](const TRect& R) { return MAKELPARAM((R.left + R.right) / 2, (R.top + R.bottom) / 2); };
    // The button at the right end of an edit's frame, on the screen.
    const auto frameButton = [&] {
        RECT wr{};
        GetWindowRect(w, &wr);
        return MAKELPARAM(wr.right - 4, (wr.top + wr.bottom) / 2);
    };
    switch (row->Raise) {
    case TBarRaise::ClickBarButton:
    case TBarRaise::HoldBarButton: {
        auto* bar = static_cast<TspSkinScrollBar*>(victim);
        bar->CalcRects();
        const TRect r = bar->Buttons[row->Arg].R;
        ASSERT_GT(r.Width(), 0) << "the scroll bar has no such button";
        if (row->Raise == TBarRaise::HoldBarButton)
            hold(w, centre(r));
        else
            click(w, centre(r));
        break;
    }
    case TBarRaise::ClickTrack:
    case TBarRaise::HoldTrack: {
        auto* bar = static_cast<TspSkinScrollBar*>(victim);
        bar->CalcRects();
        const TRect track = bar->NewTrackArea, thumb = bar->Buttons[0].R;
        ASSERT_GT(thumb.left - track.left, 2) << "the scroll bar has no track before its thumb";
        ASSERT_GT(track.right - thumb.right, 2) << "the scroll bar has no track beyond its thumb";
        const int y = (track.top + track.bottom) / 2;
        const LPARAM at = MAKELPARAM(row->Arg > 0 ? track.right - 2 : track.left + 2, y);
        if (row->Raise == TBarRaise::HoldTrack)
            hold(w, at);
        else
            click(w, at);
        break;
    }
    case TBarRaise::PressThumb:
    case TBarRaise::DragThumb: {
        TRect r;
        if (auto* bar = dynamic_cast<TspSkinScrollBar*>(victim)) {
            bar->CalcRects();
            r = bar->Buttons[0].R;
        } else {
            r = static_cast<TspSkinTrackBar*>(victim)->BR;
        }
        ASSERT_GT(r.Width(), 0) << "the bar has no thumb";
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        bind();
        send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        if (row->Raise == TBarRaise::PressThumb)
            break;
        if (Bar.Victim)
            send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 9, y));
        if (Bar.Victim)
            send(WM_LBUTTONUP, 0, MAKELPARAM(x + 9, y));
        break;
    }
    case TBarRaise::Type:
        bind();
        TypeInto(keys, static_cast<WORD>(row->Arg));
        break;
    case TBarRaise::Wheel: {
        TypeInto(keys, VK_SHIFT);
        const TPoint p = windowed->ClientToScreen(TPoint(windowed->Width() / 2, windowed->Height() / 2));
        HeadlessMouseMove(p.x, p.y);
        Pump();
        bind();
        HeadlessWheel(row->Arg);
        Pump();
        break;
    }
    case TBarRaise::ClickImage: {
        auto* edit = static_cast<TspSkinCustomEdit*>(victim);
        edit->CalcImageRects();
        const TRect r = row->Arg == 0 ? edit->LeftButton.R : edit->RightButton.R;
        ASSERT_GT(r.Width(), 0) << "the edit shows no such image";
        clickFrame(ScreenAt(edit, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
        break;
    }
    case TBarRaise::PressElsewhere: {
        TypeInto(windowed, VK_SHIFT);
        ASSERT_EQ(Form->ActiveControl(), windowed);
        bind();
        const TPoint p = Form->ClientToScreen(TPoint(Form->ClientWidth() - 10, 10));
        HeadlessClick(p.x, p.y);
        Application->ProcessMessages();
        Pump();
        break;
    }
    case TBarRaise::PointerIn:
    case TBarRaise::PointerOut: {
        const TPoint in = windowed->ClientToScreen(TPoint(windowed->Width() / 2, windowed->Height() / 2));
        if (row->Raise == TBarRaise::PointerIn)
            bind();
        HeadlessMouseMove(in.x, in.y);
        Application->ProcessMessages();
        Pump();
        if (row->Raise == TBarRaise::PointerIn)
            break;
        ASSERT_TRUE(Bar.Victim);
        bind();
        const TPoint out = Form->ClientToScreen(TPoint(Form->ClientWidth() - 10, 10));
        HeadlessMouseMove(out.x, out.y);
        Application->ProcessMessages();
        tick(150);
        break;
    }
    case TBarRaise::Focus:
        bind();
        SetFocus(w);
        Pump();
        break;
    case TBarRaise::PressField: {
        const TPoint p = keys->ClientToScreen(TPoint(keys->Width() / 2, keys->Height() / 2));
        bind();
        HeadlessClick(p.x, p.y);
        Application->ProcessMessages();
        Pump();
        break;
    }
    case TBarRaise::Unfocus:
        TypeInto(keys, VK_SHIFT);
        if (row->Arg)
            TypeInto(keys, static_cast<WORD>(row->Arg));
        bind();
        TypeInto(other, VK_SHIFT);
        break;
    case TBarRaise::ClickFrameButton:
        clickFrame(frameButton());
        break;
    case TBarRaise::DragSlider: {
        clickFrame(frameButton(), false);
        Pump();
        TspSkinPopupTrackBar* slider = static_cast<TspSkinTrackEdit*>(victim)->PopupTrackBar();
        ASSERT_TRUE(slider->Shown()) << "the button did not open the slider";
        const TRect r = slider->BR;
        ASSERT_GT(r.Width(), 0) << "the slider has no thumb";
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        bind();
        SendMessage(slider->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        for (int step = 1; step <= 3 && Bar.Victim; ++step)
            SendMessage(slider->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 9 * step, y));
        break;
    }
    case TBarRaise::ClickPairButton:
    case TBarRaise::HoldPairButton: {
        auto* pair = time ? time->FUpDown : static_cast<TspSkinIntUpDown*>(victim);
        ASSERT_NE(pair, nullptr);
        pair->CalcButtons();
        const TRect r = pair->Buttons[row->Arg].R;
        ASSERT_GT(r.Width(), 0) << "the up-down has no such button";
        if (row->Raise == TBarRaise::HoldPairButton)
            hold(pair->Handle(), centre(r));
        else
            click(pair->Handle(), centre(r));
        break;
    }
    }
    // A press left on a freed control's window ends.
    if (!Bar.Victim)
        ReleaseCapture();
    EXPECT_EQ(Bar.Freed, 1) << "the handler that frees it was not reached";
    Bar.Victim = nullptr;
    Pump();
    Use(Form, true);
}

INSTANTIATE_TEST_SUITE_P(OwnHandlers, LinkFamilyBarsFreedByItsOwnHandlerTest, ::testing::ValuesIn(BarRowNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

// ---- Dialogs freed by their own handlers ------------------------------------
//
// A dialog, a shell view or a loader freed from one of its own handlers.
// The dialogs are modal: their handlers run inside the dialog's modal loop
// (or as it opens and closes), driven by the steps of a modal driver. A
// dialog component freed so closes its form; Execute then answers false and
// reads nothing of the component. The shell views and file controls stand
// on the form, on a folder of their own made for the row, and are raised by
// clicks and keys; the skin data and the zlib streams are raised by the load
// or the read they make.

// Frees its victim (any object: a stream is no component) once.
struct TFreeFromDialogHandler {
    TObject* Victim = nullptr;
    int Freed = 0;
    void Now()
    {
        if (TObject* v = std::exchange(Victim, nullptr)) {
            v->Free();
            ++Freed;
        }
    }
    void Notify(TObject*) { Now(); }
    void AddFolder(TObject*, TspShellFolder*, bool&) { Now(); }
    void ListEdited(TObject*, TListItem*, std::string&) { Now(); }
    void TreeEdited(TObject*, TTreeNode*, std::string&) { Now(); }
    void ShowPos(int&, int&, int, int) { Now(); }
    void KeyPress(TObject*, char&) { Now(); }
};

enum class TDialogEvent { OnShow, OnClose, OnFolderChange, OnChange, OnSetShowPos, OnFormShowing, OnPathChanged,
                          OnAddFolder, OnEdited, OnLoadData, OnProgress, OnListBoxClick, OnListBoxDblClick,
                          OnListBoxKeyPress };
// AsItOpens: bound before the dialog opens; InTheLoop: a step of the modal
// loop ends it (OK or Cancel); DoubleClick and Return open an item of a
// view (a folder); Key moves the selection with Down; Expand opens a tree
// node with Right; Rename edits an item's name (F2, a letter, Return);
// Click clicks an item; FirstPath and NewPath give a tree its path (the
// program's way to open nodes), on a tree that shows nothing yet or that
// shows another folder; Load and Read are the skin data's load and the
// stream's read (or write).
enum class TDialogRaise { AsItOpens, InTheLoop, DoubleClick, Return, Key, Expand, Rename, Click, FirstPath, NewPath,
                          Load, Read, Write };

struct TDialogOwnRow {
    const char* Name;
    const char* Class;
    TDialogEvent Event;
    TDialogRaise Raise;
};

const std::vector<TDialogOwnRow>& DialogOwnRows()
{
    using E = TDialogEvent;
    using R = TDialogRaise;
    static const std::vector<TDialogOwnRow> rows{
        {"OpenDialogFromItsOnShow", "TspSkinOpenDialog", E::OnShow, R::AsItOpens},
        {"OpenDialogFromItsOnClose", "TspSkinOpenDialog", E::OnClose, R::InTheLoop},
        {"OpenDialogFromItsOnFolderChangeAsItOpens", "TspSkinOpenDialog", E::OnFolderChange, R::AsItOpens},
        {"OpenDialogFromItsOnFolderChangeOnADoubleClick", "TspSkinOpenDialog", E::OnFolderChange, R::DoubleClick},
        {"OpenDialogFromItsOnFolderChangeOnAKey", "TspSkinOpenDialog", E::OnFolderChange, R::Key},
        {"SelectDirectoryDialogFromItsOnShow", "TspSkinSelectDirectoryDialog", E::OnShow, R::AsItOpens},
        {"SelectDirectoryDialogFromItsOnClose", "TspSkinSelectDirectoryDialog", E::OnClose, R::InTheLoop},
        {"FontDialogFromItsOnChange", "TspSkinFontDialog", E::OnChange, R::InTheLoop},
        {"MessageFromItsOnSetShowPos", "TspSkinMessage", E::OnSetShowPos, R::AsItOpens},
        {"MessageFromItsOnFormShowing", "TspSkinMessage", E::OnFormShowing, R::AsItOpens},
        {"ShellListViewFromItsOnPathChangedOnADoubleClick", "TspSkinFileListView", E::OnPathChanged, R::DoubleClick},
        {"ShellListViewFromItsOnPathChangedOnReturn", "TspSkinFileListView", E::OnPathChanged, R::Return},
        {"ShellListViewFromItsOnAddFolderOnADoubleClick", "TspSkinFileListView", E::OnAddFolder, R::DoubleClick},
        {"ShellListViewFromItsOnEdited", "TspSkinFileListView", E::OnEdited, R::Rename},
        {"ShellTreeViewFromItsOnAddFolderOnAKey", "TspSkinDirTreeView", E::OnAddFolder, R::Expand},
        {"ShellTreeViewFromItsOnEdited", "TspSkinDirTreeView", E::OnEdited, R::Rename},
        {"ShellTreeViewFromItsOnAddFolderOnAFirstPath", "TspSkinDirTreeView", E::OnAddFolder, R::FirstPath},
        {"ShellTreeViewFromItsOnAddFolderOnANewPath", "TspSkinDirTreeView", E::OnAddFolder, R::NewPath},
        {"DirectoryListBoxFromItsOnChangeOnADoubleClick", "TspSkinDirectoryListBox", E::OnChange, R::DoubleClick},
        {"DirectoryListBoxFromItsOnChangeOnReturn", "TspSkinDirectoryListBox", E::OnChange, R::Return},
        {"FileListBoxFromItsOnChangeOnAClick", "TspSkinFileListBox", E::OnChange, R::Click},
        {"FileListBoxFromItsOnListBoxClick", "TspSkinFileListBox", E::OnListBoxClick, R::Click},
        {"DirectoryListBoxFromItsOnListBoxDblClick", "TspSkinDirectoryListBox", E::OnListBoxDblClick, R::DoubleClick},
        {"DirectoryListBoxFromItsOnListBoxKeyPress", "TspSkinDirectoryListBox", E::OnListBoxKeyPress, R::Return},
        {"SkinDataFromItsOnLoadData", "TspSkinData", E::OnLoadData, R::Load},
        {"DecompressionStreamFromItsOnProgress", "TDecompressionStream", E::OnProgress, R::Read},
        {"CompressionStreamFromItsOnProgress", "TCompressionStream", E::OnProgress, R::Write},
    };
    return rows;
}

std::vector<std::string> DialogOwnRowNames()
{
    std::vector<std::string> names;
    for (const TDialogOwnRow& row : DialogOwnRows())
        names.push_back(row.Name);
    return names;
}

class LinkFamilyDialogsFreedByItsOwnHandlerTest : public LinkFamilyFreedByItsOwnHandlerTest {
protected:
    void SetUp() override
    {
        LinkFamilyFreedByItsOwnHandlerTest::SetUp();
        const char* tmp = std::getenv("TARNELLO_TEST_TMP");
        Home = std::filesystem::path(tmp ? tmp : "/tmp") / ("links-own-dialogs-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Home);
        for (const char* d : {"films/a", "music"})
            std::filesystem::create_directories(Home / d);
        for (const char* f : {"clip.mp4", "films/take.mp4"})
            tarnello::test::WriteTextFile((Home / f).string(), "abc");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(Home);
        LinkFamilyFreedByItsOwnHandlerTest::TearDown();
    }
    // Where the user double-clicks (or clicks) an item of a list view.
    static LPARAM ItemPoint(TspCustomShellListView* L, const std::string& Name)
    {
        for (int i = 0; i < L->FolderCount(); ++i)
            if (L->FolderAt(i)->DisplayName() == Name) {
                const TRect r = L->Items()->Item(i)->DisplayRect(drLabel);
                return MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
            }
        ADD_FAILURE() << Name << " is not listed";
        return 0;
    }
    static void DoubleClick(HWND Wnd, LPARAM At)
    {
        SendMessage(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, At);
        if (IsWindow(Wnd))
            SendMessage(Wnd, WM_LBUTTONUP, 0, At);
        if (IsWindow(Wnd))
            SendMessage(Wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, At);
        if (IsWindow(Wnd))
            SendMessage(Wnd, WM_LBUTTONUP, 0, At);
    }
    // The keys of a rename: F2, a letter, Return.
    void Rename(TWinControl* View)
    {
        TypeInto(View, VK_F2);
        ASSERT_NE(GetFocus(), View->Handle()) << "F2 opened no editor of the name";
        HeadlessKeyPress('Z');
        Pump();
        HeadlessKeyPress(VK_RETURN);
        Pump();
    }
    void RunDialog(const TDialogOwnRow& Row);
    void RunView(const TDialogOwnRow& Row);
    void RunCore(const TDialogOwnRow& Row);
    TFreeFromDialogHandler Mine;
    std::filesystem::path Home;
};

void LinkFamilyDialogsFreedByItsOwnHandlerTest::RunDialog(const TDialogOwnRow& Row)
{
    const TNotifyEvent notify = MakeEvent(&Mine, &TFreeFromDialogHandler::Notify);
    std::vector<liststest::TModalDriver::TStep> steps;
    // A step that frees the dialog, as the row says.
    const auto arm = [this](TObject* Dialog) { return [this, Dialog](TCustomForm*) { Mine.Victim = Dialog; }; };
    bool answer = true;
    if (Row.Event == TDialogEvent::OnSetShowPos || Row.Event == TDialogEvent::OnFormShowing) {
        auto* d = new TspSkinMessage(Elsewhere);
        d->SetSkinData(Ambient);
        Mine.Victim = d;
        if (Row.Event == TDialogEvent::OnSetShowPos)
            d->OnSetShowPos = MakeEvent(&Mine, &TFreeFromDialogHandler::ShowPos);
        else
            d->OnFormShowing = [this](TspMessageForm&) { Mine.Now(); };
        steps.push_back([](TCustomForm* f) { f->SetModalResult(mrOk); });
        liststest::TModalDriver driver(steps);
        EXPECT_EQ(d->MessageDlgPos("Links", mtInformation, TMsgDlgButtons{mbOK, mbCancel}, 0, 20, 20), mrCancel);
        EXPECT_EQ(driver.Done(), 0U) << "the message was shown though its component went";
        return;
    }
    if (std::string(Row.Class) == "TspSkinFontDialog") {
        auto* d = new TspSkinFontDialog(Elsewhere);
        d->SetSkinData(Ambient);
        d->OnChange = notify;
        steps.push_back(arm(d));
        steps.push_back([](TCustomForm* f) { f->SetModalResult(mrOk); });
        liststest::TModalDriver driver(steps);
        answer = d->Execute();
        EXPECT_EQ(driver.Done(), steps.size());
        EXPECT_TRUE(answer) << "the font chosen with OK was not reported";
        return;
    }
    if (std::string(Row.Class) == "TspSkinSelectDirectoryDialog") {
        auto* d = new TspSkinSelectDirectoryDialog(Elsewhere);
        d->SetSkinData(Ambient);
        d->Directory = (Home / "films").string();
        if (Row.Event == TDialogEvent::OnShow) {
            Mine.Victim = d;
            d->OnShow = notify;
        } else {
            d->OnClose = notify;
            steps.push_back(arm(d));
            steps.push_back([](TCustomForm* f) { f->SetModalResult(mrOk); });
        }
        liststest::TModalDriver driver(steps);
        answer = d->Execute();
        EXPECT_EQ(driver.Done(), steps.size());
        EXPECT_EQ(answer, Row.Event == TDialogEvent::OnClose) << "the answer is not the form's";
        return;
    }
    auto* d = new TspSkinOpenDialog(Elsewhere);
    d->SetSkinData(Ambient);
    d->InitialDir = Home.string();
    switch (Row.Event) {
    case TDialogEvent::OnShow: d->OnShow = notify; break;
    case TDialogEvent::OnClose: d->OnClose = notify; break;
    default: d->OnFolderChange = notify; break;
    }
    switch (Row.Raise) {
    case TDialogRaise::AsItOpens: Mine.Victim = d; break;
    case TDialogRaise::InTheLoop:
        steps.push_back(arm(d));
        steps.push_back([](TCustomForm* f) { f->SetModalResult(mrCancel); });
        break;
    case TDialogRaise::DoubleClick:
        steps.push_back([this, d](TCustomForm* f) {
            TspSkinFileListView* list = static_cast<TspOpenDlgForm*>(f)->FileListView;
            const LPARAM at = ItemPoint(list, "films");
            Mine.Victim = d;
            DoubleClick(list->Handle(), at);
        });
        break;
    case TDialogRaise::Key:
        steps.push_back([this, d](TCustomForm* f) {
            TspSkinFileListView* list = static_cast<TspOpenDlgForm*>(f)->FileListView;
            list->SetFocus();
            Mine.Victim = d;
            HeadlessKeyPress(VK_DOWN);
        });
        break;
    default: FAIL() << "no way to raise it";
    }
    liststest::TModalDriver driver(steps);
    answer = d->Execute();
    EXPECT_FALSE(answer) << "a dialog that went answered OK";
    EXPECT_EQ(driver.Done(), steps.size());
}

void LinkFamilyDialogsFreedByItsOwnHandlerTest::RunView(const TDialogOwnRow& Row)
{
    auto* victim = static_cast<TWinControl*>(Place(GetClass(Row.Class)));
    victim->SetBounds(20, 20, 260, 200);
    const TNotifyEvent notify = MakeEvent(&Mine, &TFreeFromDialogHandler::Notify);
    if (auto* list = dynamic_cast<TspCustomShellListView*>(victim)) {
        list->SetPath(Home.string());
        Pump();
        switch (Row.Event) {
        case TDialogEvent::OnPathChanged: list->OnPathChanged = notify; break;
        case TDialogEvent::OnAddFolder: list->OnAddFolder = MakeEvent(&Mine, &TFreeFromDialogHandler::AddFolder); break;
        default: list->OnEdited = MakeEvent(&Mine, &TFreeFromDialogHandler::ListEdited); break;
        }
        const LPARAM at = ItemPoint(list, "films");
        SendMessage(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessage(list->Handle(), WM_LBUTTONUP, 0, at);
        Pump();
        Mine.Victim = list;
        switch (Row.Raise) {
        case TDialogRaise::DoubleClick: DoubleClick(list->Handle(), at); break;
        case TDialogRaise::Return: TypeInto(list, VK_RETURN); break;
        default: Rename(list); break;
        }
    } else if (auto* tree = dynamic_cast<TspCustomShellTreeView*>(victim);
               tree && (Row.Raise == TDialogRaise::FirstPath || Row.Raise == TDialogRaise::NewPath)) {
        if (Row.Raise == TDialogRaise::NewPath) {
            tree->SetPath(Home.string());
            Pump();
        }
        tree->OnAddFolder = MakeEvent(&Mine, &TFreeFromDialogHandler::AddFolder);
        Mine.Victim = tree;
        tree->SetPath((Home / "films" / "a").string());
    } else if (tree) {
        tree->SetPath(Home.string());
        Pump();
        TTreeNode* films = nullptr;
        for (TTreeNode* c = tree->Selected()->GetFirstChild(); c; c = tree->Selected()->GetNextChild(c))
            if (c->Text() == "films")
                films = c;
        ASSERT_NE(films, nullptr) << "the tree shows no films folder";
        films->SetSelected(true);
        Pump();
        Mine.Victim = tree;
        if (Row.Event == TDialogEvent::OnAddFolder) {
            ASSERT_EQ(films->Count(), 0) << "the node was filled before it opened";
            tree->OnAddFolder = MakeEvent(&Mine, &TFreeFromDialogHandler::AddFolder);
            TypeInto(tree, VK_RIGHT);
        } else {
            tree->OnEdited = MakeEvent(&Mine, &TFreeFromDialogHandler::TreeEdited);
            Rename(tree);
        }
    } else if (auto* dirs = dynamic_cast<TspSkinDirectoryListBox*>(victim)) {
        dirs->SetDirectory(Home.string());
        Pump();
        dirs->SetItemIndex(dirs->Items()->IndexOf("films"));
        ASSERT_GE(dirs->ItemIndex(), 0) << "the list shows no films folder";
        if (Row.Event == TDialogEvent::OnListBoxDblClick)
            dirs->OnListBoxDblClick = notify;
        else if (Row.Event == TDialogEvent::OnListBoxKeyPress)
            dirs->OnListBoxKeyPress = MakeEvent(&Mine, &TFreeFromDialogHandler::KeyPress);
        else
            dirs->OnChange = notify;
        Mine.Victim = dirs;
        if (Row.Raise == TDialogRaise::DoubleClick) {
            RECT r{};
            SendMessage(dirs->ListBox->Handle(), LB_GETITEMRECT, static_cast<WPARAM>(dirs->ItemIndex()),
                        reinterpret_cast<LPARAM>(&r));
            DoubleClick(dirs->ListBox->Handle(), MAKELPARAM(r.left + 5, (r.top + r.bottom) / 2));
        } else
            TypeInto(dirs->ListBox, VK_RETURN);
    } else if (auto* files = dynamic_cast<TspSkinFileListBox*>(victim)) {
        files->SetDirectory(Home.string());
        Pump();
        ASSERT_GT(files->Items()->Count(), 0);
        files->SetItemIndex(-1);
        if (Row.Event == TDialogEvent::OnListBoxClick)
            files->OnListBoxClick = notify;
        else
            files->OnChange = notify;
        Mine.Victim = files;
        const HWND inner = files->ListBox->Handle();
        SendMessage(inner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
        if (Mine.Victim)
            SendMessage(inner, WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
    } else {
        FAIL() << "no view of class " << Row.Class;
    }
    // A press left on a freed control's window ends.
    if (!Mine.Victim)
        ReleaseCapture();
}

void LinkFamilyDialogsFreedByItsOwnHandlerTest::RunCore(const TDialogOwnRow& Row)
{
    const TNotifyEvent notify = MakeEvent(&Mine, &TFreeFromDialogHandler::Notify);
    if (Row.Event == TDialogEvent::OnLoadData) {
        auto* data = new TspSkinData(Elsewhere);
        data->OnLoadData = notify;
        Mine.Victim = data;
        data->LoadFromFile(formtest::SkinNewIni());
        // The forms of the ambient skin data go on: its changes reach them.
        Ambient->SendSkinDataMessage(WM_SKINCHANGED);
        return;
    }
    // Data that does not shrink much: many buffers' worth both ways.
    std::vector<unsigned char> bytes(96 * 1024);
    std::uint32_t seed = 12345;
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>((seed = seed * 1103515245U + 12345U) >> 24);
    TMemoryStream packed;
    if (Row.Raise == TDialogRaise::Write) {
        auto* z = new TCompressionStream(TCompressionLevel::clFastest, &packed);
        z->OnProgress = notify;
        Mine.Victim = z;
        EXPECT_THROW(z->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size())), EWriteError)
            << "a write cut short by the stream's end was reported whole";
        return;
    }
    {
        TCompressionStream z(TCompressionLevel::clFastest, &packed);
        z.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        z.Finish();
    }
    ASSERT_GT(packed.Size(), 3 * 8192);
    packed.SetPosition(0);
    auto* z = new TDecompressionStream(&packed);
    z->OnProgress = notify;
    Mine.Victim = z;
    std::vector<unsigned char> out(bytes.size());
    EXPECT_THROW(z->ReadBuffer(out.data(), static_cast<std::int64_t>(out.size())), EReadError)
        << "a read cut short by the stream's end was reported whole";
}

TEST_P(LinkFamilyDialogsFreedByItsOwnHandlerTest, ReadsNothingOfItselfAfterTheHandler)
{
    const std::string name = GetParam();
    std::fprintf(stderr, "row %s\n", name.c_str());
    NewForm();
    Mine.Freed = 0;
    const auto row = std::find_if(DialogOwnRows().begin(), DialogOwnRows().end(),
                                  [&](const TDialogOwnRow& r) { return name == r.Name; });
    ASSERT_NE(row, DialogOwnRows().end());
    switch (row->Event) {
    case TDialogEvent::OnListBoxClick:
    case TDialogEvent::OnListBoxDblClick:
    case TDialogEvent::OnListBoxKeyPress:
    case TDialogEvent::OnPathChanged:
    case TDialogEvent::OnAddFolder:
    case TDialogEvent::OnEdited: RunView(*row); break;
    case TDialogEvent::OnLoadData:
    case TDialogEvent::OnProgress: RunCore(*row); break;
    case TDialogEvent::OnChange:
        if (std::string(row->Class) != "TspSkinFontDialog") {
            RunView(*row);
            break;
        }
        [[fallthrough]];
    default: RunDialog(*row); break;
    }
    EXPECT_EQ(Mine.Freed, 1) << "the handler that frees it was not reached";
    Mine.Victim = nullptr;
    Pump();
    Use(Form, true);
}

INSTANTIATE_TEST_SUITE_P(OwnHandlers, LinkFamilyDialogsFreedByItsOwnHandlerTest, ::testing::ValuesIn(DialogOwnRowNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });


// ---- A dialog whose controls' skin data goes while it is up -----------------
//
// Every dialog of the library, shown with a skin data for its controls (and
// their texts) that is freed while the dialog is up. Then the dialog is
// used: painted and sized, and what reads its texts is run (New Folder, OK
// on a missing file and the message that says so, the buttons). A form of a
// dialog still reading the freed skin data is a reported use after free;
// the texts fall back to the built-in ones.

class LinkFamilyDialogTest : public LinkFamilyTest {
protected:
    // The modal form above the dialog's own form (a message it shows), if any.
    static TCustomForm* Above(TCustomForm* Dialog)
    {
        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
            TCustomForm* f = Screen->CustomForms(i);
            if (f != Dialog && f->FormState().Contains(fsModal) && f->Visible())
                return f;
        }
        return nullptr;
    }
    // The skin data the dialog's controls take, with a string table.
    TspSkinData* ControlsSkinData()
    {
        auto* data = new TspSkinData(Elsewhere);
        EXPECT_TRUE(data->LoadFromFile(formtest::SkinNewIni())) << data->LastError();
        auto* texts = new TspResourceStrData(Elsewhere);
        TStringList lines;
        lines.Add("MSG_NEWFOLDER=Carpeta nueva");
        texts->SetResStrings(&lines);
        data->SetResourceStrData(texts);
        return data;
    }
    // The steps every dialog starts with: its controls' skin data goes, and
    // the form is painted and sized at once.
    std::vector<liststest::TModalDriver::TStep> Start(TspSkinData*& Data)
    {
        return {[this, &Data](TCustomForm* f) {
            Dialog = f;
            std::exchange(Data, nullptr)->Free();
            RedrawWindow(f->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            f->SetBounds(f->Left(), f->Top(), f->Width() + 9, f->Height() + 7);
            RedrawWindow(f->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }};
    }
    // A step that answers the message the dialog shows, keeping its text.
    liststest::TModalDriver::TStep Answer()
    {
        return [this](TCustomForm*) {
            TCustomForm* q = Above(Dialog);
            ASSERT_NE(q, nullptr) << "no message is shown above the dialog";
            for (int i = 0; i < q->ComponentCount(); ++i)
                if (auto* l = dynamic_cast<TspSkinStdLabel*>(q->Components(i)))
                    Told += l->Caption();
            q->SetModalResult(mrOk);
        };
    }
    TCustomForm* Dialog = nullptr;
    std::string Told;
};

std::vector<std::string> DialogRowNames()
{
    return {"OpenDialogWhenItsControlsSkinDataGoes",   "SelectDirectoryDialogWhenItsControlsSkinDataGoes",
            "FontDialogWhenItsControlsSkinDataGoes",   "ColorDialogWhenItsControlsSkinDataGoes",
            "MessageBoxWhenItsControlsSkinDataGoes",   "InputDialogWhenItsControlsSkinDataGoes"};
}

TEST_P(LinkFamilyDialogTest, UsedAfterItsControlsSkinDataWent)
{
    const std::string name = GetParam();
    std::fprintf(stderr, "row %s\n", name.c_str());
    NewForm();
    TspSkinData* data = ControlsSkinData();
    const std::filesystem::path home = std::filesystem::path(std::getenv("TARNELLO_TEST_TMP") ? std::getenv("TARNELLO_TEST_TMP") : "/tmp") /
                                       ("links-dialog-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "films");
    auto steps = Start(data);
    std::size_t expected = 0;
    if (name == "OpenDialogWhenItsControlsSkinDataGoes") {
        auto* d = new TspSkinOpenDialog(Elsewhere);
        d->SetSkinData(Ambient);
        d->SetCtrlSkinData(data);
        d->InitialDir = (home / "films").string();
        steps.push_back([](TCustomForm* f) { static_cast<TspOpenDlgForm*>(f)->NewFolderToolButtonClick(nullptr); });
        steps.push_back([](TCustomForm* f) {
            auto* o = static_cast<TspOpenDlgForm*>(f);
            o->FileNameEdit->SetText("missing.mp4");
            o->OpenButtonClick(nullptr);
        });
        steps.push_back(Answer());
        steps.push_back([](TCustomForm* f) { f->SetModalResult(mrCancel); });
        expected = steps.size();
        liststest::TModalDriver driver(steps);
        EXPECT_FALSE(d->Execute());
        EXPECT_EQ(driver.Done(), expected);
        EXPECT_TRUE(std::filesystem::is_directory(home / "films" / "New Folder"))
            << "New Folder made no folder with the built-in name";
        EXPECT_NE(Told.find("missing.mp4"), std::string::npos) << Told;
        d->Free();
    } else if (name == "SelectDirectoryDialogWhenItsControlsSkinDataGoes") {
        auto* d = new TspSkinSelectDirectoryDialog(Elsewhere);
        d->SetSkinData(Ambient);
        d->SetCtrlSkinData(data);
        d->ShowToolBar = true;
        d->Directory = (home / "films").string();
        steps.push_back([](TCustomForm* f) { static_cast<TspSelDirDlgForm*>(f)->NewFolderClick(nullptr); });
        steps.push_back([](TCustomForm* f) { static_cast<TspSelDirDlgForm*>(f)->OkClick(nullptr); });
        expected = steps.size();
        liststest::TModalDriver driver(steps);
        EXPECT_TRUE(d->Execute());
        EXPECT_EQ(driver.Done(), expected);
        EXPECT_TRUE(std::filesystem::is_directory(home / "films" / "New Folder"))
            << "New Folder made no folder with the built-in name";
        d->Free();
    } else if (name == "FontDialogWhenItsControlsSkinDataGoes") {
        auto* d = new TspSkinFontDialog(Elsewhere);
        d->SetSkinData(Ambient);
        d->SetCtrlSkinData(data);
        d->ShowScript = true;
        steps.push_back([](TCustomForm* f) { f->SetModalResult(mrOk); });
        expected = steps.size();
        liststest::TModalDriver driver(steps);
        EXPECT_TRUE(d->Execute());
        EXPECT_EQ(driver.Done(), expected);
        d->Free();
    } else if (name == "ColorDialogWhenItsControlsSkinDataGoes") {
        auto* d = new TspSkinColorDialog(Elsewhere);
        d->SetSkinData(Ambient);
        d->SetCtrlSkinData(data);
        steps.push_back([](TCustomForm* f) { f->SetModalResult(mrOk); });
        expected = steps.size();
        liststest::TModalDriver driver(steps);
        EXPECT_TRUE(d->Execute());
        EXPECT_EQ(driver.Done(), expected);
        d->Free();
    } else if (name == "MessageBoxWhenItsControlsSkinDataGoes") {
        auto* d = new TspSkinMessage(Elsewhere);
        d->SetSkinData(Ambient);
        d->SetCtrlSkinData(data);
        steps.push_back([](TCustomForm* f) { f->SetModalResult(mrOk); });
        expected = steps.size();
        liststest::TModalDriver driver(steps);
        EXPECT_EQ(d->MessageDlg("Links", mtInformation, TMsgDlgButtons{mbOK, mbCancel}, 0), mrOk);
        EXPECT_EQ(driver.Done(), expected);
        d->Free();
    } else if (name == "InputDialogWhenItsControlsSkinDataGoes") {
        auto* d = new TspSkinInputDialog(Elsewhere);
        d->SetSkinData(Ambient);
        d->SetCtrlSkinData(data);
        steps.push_back([](TCustomForm* f) { f->SetModalResult(mrOk); });
        expected = steps.size();
        liststest::TModalDriver driver(steps);
        std::string value = "clip";
        EXPECT_TRUE(d->InputQuery("Links", "Name:", value));
        EXPECT_EQ(driver.Done(), expected);
        d->Free();
    } else {
        FAIL() << "no row named " << name;
    }
    EXPECT_EQ(data, nullptr) << "the skin data was not freed while the dialog was up";
    std::filesystem::remove_all(home);
    Use(Form, true);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LinkFamilyDialogTest, ::testing::ValuesIn(DialogRowNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

}  // namespace
