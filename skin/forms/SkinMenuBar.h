#pragma once
// The main menu bar: the top items of a main menu as a skinned horizontal
// bar whose sub-menus open through the form's menu chain. Items that do not
// fit are reached through a marker at the right end; the form component
// hands its keyboard menu mode (Alt, F10) to the bar.
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "skin/controls/SkinCtrls.h"
#include "skin/core/SkinControlPieces.h"
#include "skin/core/SkinObjects.h"
#include "skin/core/SkinTextObjects.h"
#include "skin/core/SkinTypes.h"

#include <memory>
#include <vector>

class TspFormSkinner;
class TspSkinMainMenuBar;

// A main menu with its own skin for the menus it opens.
class TspSkinMainMenu : public TMainMenu {
public:
    explicit TspSkinMainMenu(TComponent* AOwner) : TMainMenu(AOwner) {}
    TspSkinData* SkinData() const { return FSD; }
    void SetSkinData(TspSkinData* Value);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    PUBLISHED(TspSkinMainMenu, TMainMenu);

private:
    TspSkinData* FSD = nullptr;
};

using TMainMenuItemClick = TMethodPtr<void(const std::string& IDName)>;
using TspItemEnterEvent = TMethodPtr<void(TMenuItem* MenuItem)>;

// Everything on the bar is one of these: an item of the menu or one of the
// maximized MDI child's buttons, kept together in the bar's ObjectList.
class TspMenuBarObject : public TObject {
public:
    explicit TspMenuBarObject(TspSkinMainMenuBar* AParent) : Parent(AParent) {}
    // Hover morph between the normal and the active look: 0 .. 1.
    double MorphKf() const { return FMorphKf; }
    void SetMorphKf(double Value) { FMorphKf = Value < 0 ? 0 : (Value > 1 ? 1 : Value); }
    // The state changed: a morph runs, else a plain redraw.
    virtual void ReDraw();
    virtual void Draw(TCanvas*) {}
    virtual void DblClick() {}
    virtual void MouseDown(int, int, TMouseButton) {}
    virtual void MouseUp(int, int, TMouseButton) {}
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual bool CanMorphing() const;
    virtual bool EnableMorphing() const { return false; }

    TspSkinMainMenuBar* Parent;
    bool FMouseIn = false;
    TBitmap* Picture = nullptr;
    bool FDown = false;
    std::string IDName;
    TRect SkinRect, ActiveSkinRect, DownRect;
    bool Morphing = false;
    TMorphKind MorphKind = mkDefault;
    TRect ObjectRect;
    bool Active = false;
    bool Enabled = true;
    bool Visible = true;

protected:
    double FMorphKf = 0;
};

// One top item on the bar.
class TspSkinMainMenuBarItem : public TspMenuBarObject {
public:
    TspSkinMainMenuBarItem(TspSkinMainMenuBar* AParent, TspDataSkinMainMenuBarItem* AData, TMenuItem* AItem);
    // Draws the item onto Cnvs, the bar's picture (what a transparent item
    // shows through).
    void Draw(TCanvas* Cnvs) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int X, int Y, TMouseButton Button) override;
    // False when a handler it raises (the form component's OnMainMenuEnter
    // or OnSkinMenuOpen) freed this item (the bar went, or its items were
    // built anew).
    bool SetDown(bool Value);
    bool Down() const { return FDown; }
    // The frame of the hover animation: 0 none, 1 .. FrameCount playing,
    // FrameCount + 1 done.
    int CurrentFrame = 0;
    bool EnableMorphing() const override;
    bool CanMorphing() const override;
    bool EnableAnimation() const;
    // The state changed: a morph or an animation runs, else a plain redraw.
    void ReDraw() override;

    TspDataSkinMainMenuBarItem* Data;
    TMenuItem* MenuItem;
    // Fits on the bar; a hidden item keeps its Enabled in OldEnabled.
    bool Visible = true;
    bool OldEnabled = true;

private:
    // The item's look from piece P of its skin entry.
    void DrawSkinned(TBitmap* B, const TRect& P, bool Selected, TCanvas* Under);
    void DrawToolButton(TBitmap* B, bool Selected, TCanvas* Under);
    void DrawDefault(TBitmap* B);
    // The menu item's picture (image list entry or bitmap) at the left of T,
    // centred on Y; T then starts after it.
    void DrawItemImage(TCanvas* C, TRect& T, int CentreY);
    // The caption in T (measured and centred as the looks ask).
    void DrawCaption(TCanvas* C, TRect T, bool Selected, int Height);
};

// The width and height of a menu item's picture: its image list's size when
// it has a valid ImageIndex, else its bitmap's; 0 x 0 for none.
TSize MenuItemImageSize(TMenuItem* Item);

// One of the maximized MDI child's buttons at the bar's ends: system menu
// at the left, close, restore and minimize from the right.
class TspSkinMainMenuBarButton : public TspMenuBarObject {
public:
    TspSkinMainMenuBarButton(TspSkinMainMenuBar* AParent, TStdCommand ACommand, TspDataSkinMainMenuBarButton* AData);
    void Draw(TCanvas* Cnvs) override;
    void DblClick() override;
    void MouseDown(int X, int Y, TMouseButton Button) override;
    void MouseUp(int X, int Y, TMouseButton Button) override;
    void MouseEnter() override;
    void MouseLeave() override;
    bool EnableMorphing() const override;
    void DefaultDraw(TCanvas* Cnvs);

    bool FSkinSupport = false;
    TStdCommand Command = cmClose;
    TspDataSkinMainMenuBarButton* Data = nullptr;  // nullptr: the built-in look
};

class TspSkinMainMenuBar : public TspSkinControl {
public:
    explicit TspSkinMainMenuBar(TComponent* AOwner);
    ~TspSkinMainMenuBar() override;

    TMainMenu* MainMenu() const { return FMainMenu; }
    void SetMainMenu(TMainMenu* Value);
    TspFormSkinner* FormSkinner() const { return FFormSkinner; }
    void SetFormSkinner(TspFormSkinner* Value);
    bool UseSkinSize = true;
    bool UseSkinFont = true;
    bool ScrollMenu = true;
    // Items drawn as the skin's tool buttons; ToolBarModeItemTransparent
    // lets the bar show through an item in its normal state.
    bool ToolBarMode() const { return FToolBarMode; }
    void SetToolBarMode(bool Value);
    bool ToolBarModeItemTransparent() const { return FToolBarModeItemTransparent; }
    void SetToolBarModeItemTransparent(bool Value);
    int DefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int Value);
    TFont* DefItemFont() const { return FDefItemFont.get(); }
    void SetDefItemFont(TFont* Value);
    int DefaultHeight() const { return FDefaultHeight; }
    void SetDefaultHeight(int Value);
    bool PopupToUp = false;
    TMainMenuItemClick OnMainMenuItemClick;
    TspItemEnterEvent OnItemMouseEnter, OnItemMouseLeave;

    void CreateMenu();
    void UpDateItems();
    // The maximized MDI child's buttons (MenuBarButtons.cpp): the first
    // ButtonsCount objects of ObjectList.
    int ButtonsCount = 0;
    TspSkinMainMenuBarButton* ChildButton(int Index) const;
    bool FMDIChildMax = false;
    void MDIChildMaximize();
    void MDIChildRestore();
    // Shows or drops the buttons as the main form's children stand.
    void SyncMDIChildButtons();
    void CreateButtons();
    void ClearButtons();
    // All enabled but minimize and system menu when Child lacks those icons.
    void EnableButtons(TspFormSkinner* Child);
    // Places the buttons and narrows the items area by them.
    void PlaceChildButtons();
    // The child's system menu closed: its button comes up.
    void ReleaseSysMenuButton();
    void DoButtonCommand(TStdCommand Command);
    // An MDI child's menu shown with the bar's own items (ordered by
    // GroupIndex; a child group replaces the main menu's items of that group).
    void Merge(TMainMenu* Menu);
    void UnMerge();
    // The merged menu, else the first main menu of the active MDI child.
    TMainMenu* GetChildMainMenu() const;
    bool ChildMenuIn = false;
    void UpDateEnabledItems();
    // Keyboard menu mode, driven by the form component.
    void EnterMenuMode();
    void LeaveMenuMode();
    void ReleaseDownItem();
    void SelectNextBarItem();
    void SelectPrevBarItem();
    bool ChooseActiveItem();
    bool FindBarAccel(WORD VK);
    void PopupHiddenItems();
    // Layout of the items and the marker at the present size.
    void CalcObjectRects();
    // False when a handler of an object's leaving or entering freed the bar.
    bool TestActiveObject(int X, int Y);
    void MouseTimerProc(TObject* Sender);

    void GetSkinData() override;
    void ChangeSkinData() override;
    void BeforeChangeSkinData() override;
    void ForgetSkin() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;
    PUBLISHED(TspSkinMainMenuBar, TspSkinControl);

    // The child buttons first, then the items.
    std::vector<std::unique_ptr<TspMenuBarObject>> ObjectList;
    int ItemCount() const { return static_cast<int>(ObjectList.size()) - ButtonsCount; }
    // Item Index of the menu (0 is the first item after the buttons).
    TspSkinMainMenuBarItem* Item(int Index) const;
    // The object holding the mouse from a press to its release, -1 for none.
    int MouseCaptureObject = -1;
    bool FSkinSupport = false;
    bool MenuActive = false;
    bool Scroll = false;
    bool MarkerActive = false;
    int ActiveObject = -1, OldActiveObject = -1;
    TRect NewItemsRect;
    TRect MarkerRect() const;
    TspDataSkinMainMenuBar* BarData = nullptr;
    TBitmap* Picture = nullptr;
    TTimer* MouseTimer;
    TTimer* MorphTimer;
    TTimer* AnimateTimer;
    void MorphTimerProc(TObject* Sender);
    void AnimateTimerProc(TObject* Sender);
    // The skin asks for the bar's parent to show through (skinned bars only).
    bool ParentShowsThrough() const;

    // Paints one item now (between paints).
    void DrawObject(TspMenuBarObject* Object);
    TFont* ItemFont(TCanvas* C, TspDataSkinMainMenuBarItem* Data);
    int ItemWidth(TspSkinMainMenuBarItem* Item);

protected:
    void Paint() override;

private:
    void PaintBar(TCanvas* C);
    void PaintBackground(TBitmap& B);
    // The active object takes the mouse and the press (and a double click).
    void MouseDownAt(int X, int Y, bool Double);
    // The object holding the mouse takes the release and lets it go.
    void MouseUpAt(int X, int Y);
    bool FToolBarMode = false, FToolBarModeItemTransparent = false;
    int FDefaultWidth = 0;
    TMainMenu* FMainMenu = nullptr;
    TMainMenu* FMergeMenu = nullptr;
    TspFormSkinner* FFormSkinner = nullptr;
    std::unique_ptr<TFont> FDefItemFont;
    int FDefaultHeight = 22;
    std::unique_ptr<TBitmap> FMeasure;
};

void RegisterSkinMenuBarClasses();
