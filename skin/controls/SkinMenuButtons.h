#pragma once
// Buttons that open a popup menu below themselves: the push button
// (TspSkinMenuButton) and the speed button (TspSkinMenuSpeedButton). Either
// the whole button opens the menu, or, in track-button mode, only a 15-pixel
// drop-down part (right, or bottom for the speed button's new style) while
// the rest clicks as an ordinary button. A button with no menu is a plain
// button. The menu is opened through the platform's popup menu; a skinned
// menu of a later layer serves it through ISkinMenuPopup and reports its
// closing with WM_SKINMENUCLOSE.
#include "platform/gui/Menus.h"
#include "skin/controls/SkinButtons.h"

#include <string>
#include <type_traits>

class TCustomImageList;
class TspDataSkinButtonControl;

// What a skinned popup menu offers the buttons: open below (or above) the
// screen rectangle R and, when the menu chain closes, send WM_SKINMENUCLOSE
// to Sender.
class ISkinMenuPopup {
public:
    virtual ~ISkinMenuPopup() = default;
    virtual void PopupFromRect2(TControl* Sender, const TRect& R, bool Upward) = 0;
};

// What an images menu offers the buttons: open below the screen rectangle R,
// its selected item's picture and caption, and the two notices a button
// hooks (the selection changed, the menu closed).
class ISkinImagesMenuPopup {
public:
    virtual ~ISkinImagesMenuPopup() = default;
    virtual void PopupFromRect(TRect R) = 0;
    // False when no item is selected.
    virtual bool SelectedPicture(TCustomImageList*& Images, int& ImageIndex, std::string& Caption) const = 0;
    virtual TNotifyEvent& InternalChangeNotice() = 0;
    virtual TNotifyEvent& InternalCloseNotice() = 0;
};

// Opens Menu below the screen rectangle R for Sender. A plain platform menu
// shows nothing: it is popped up (its OnPopup runs) and counts as closed at
// once, so Sender gets WM_SKINMENUCLOSE before this returns.
void PopupMenuBelow(TPopupMenu* Menu, TControl* Sender, const TRect& R);

enum TspTrackPosition { sptpRight, sptpBottom };
ENUM_NAMES(TspTrackPosition, sptpRight, sptpBottom)

constexpr int kTrackPartSize = 15;

// The menu part both buttons share, over the push or the speed button.
template <class TBase>
class TspMenuButtonCore : public TBase {
public:
    explicit TspMenuButtonCore(TComponent* AOwner);
    ~TspMenuButtonCore() override;

    TPopupMenu* SkinPopupMenu() const { return FSkinPopupMenu; }
    void SetSkinPopupMenu(TPopupMenu* Value) { SetComponentReference(this, FSkinPopupMenu, Value); }
    // An images menu (any component serving ISkinImagesMenuPopup; others are
    // refused). The button repaints when its selection changes.
    TComponent* SkinImagesMenu() const { return FSkinImagesMenu; }
    void SetSkinImagesMenu(TComponent* Value);
    // A menu the button made and owns itself is no part of its description.
    bool SkinImagesMenuStored() const { return FSkinImagesMenu && FSkinImagesMenu->Owner() != this; }
    bool UseImagesMenuImage() const { return FUseImagesMenuImage; }
    void SetUseImagesMenuImage(bool Value);
    bool UseImagesMenuCaption() const { return FUseImagesMenuCaption; }
    void SetUseImagesMenuCaption(bool Value);
    bool TrackButtonMode() const { return FTrackButtonMode; }
    void SetTrackButtonMode(bool Value);

    TNotifyEvent OnShowTrackMenu, OnHideTrackMenu;

    bool FMenuTracked = false;
    TRect TrackButtonRect;  // from a menu-button piece, in piece coordinates

    // The drop-down part for the present size.
    virtual TRect TrackPartRect();
    // Whether a press at (X, Y) opens the menu (never without a menu).
    bool CanMenuTrack(int X, int Y);
    // Opens the popup menu, then the images menu, below the button.
    void TrackMenu();
    // The end of a menu's showing: WM_SKINMENUCLOSE and (FromImagesMenu)
    // the images menu's close notice.
    void MenuTrackEnded(bool FromImagesMenu = false);

    void GetSkinData() override;
    void DrawDefaultImage(TBitmap* B) override;
    void DrawButtonState(TBitmap* B, TRect R, bool ADown, bool AActive) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;

protected:
    const std::string& PieceName() const;
    bool ToolPiece() const;    // "toolbutton", "bigtoolbutton"
    bool ResizePiece() const;  // "resizebutton", "resizetoolbutton"
    // The strip the marker goes in, and the text area beside it.
    virtual TRect MarkerStrip() { return TRect(this->Width() - kTrackPartSize, 0, this->Width(), this->Height()); }
    // Where the pointer is when the menu has closed.
    virtual bool PointerInAfterClose() = 0;
    virtual void MenuClosed(bool /*FromImagesMenu*/) { this->Repaint(); }
    // A menu opens by a press, Space or the accelerator: the button goes
    // down through its Down setter.
    void PressForMenu();
    void DrawOwnPicture(TBitmap* B, bool ADown, bool AActive);
    void DrawMarker(TCanvas* C, TRect Strip, bool APressed, bool AHot, TColor FontColor);
    // Src of the piece's picture, transparent, centred in Strip.
    void DrawMarkerPicture(TCanvas* C, TRect Strip, const TRect& Src);
    // A drawn arrow in place of the skin's marker, pointing in Direction
    // (1 left, 2 right, 3 up, 4 down).
    virtual bool StandardArrow(int& Direction) const { return false; }

    void DrawGlyphCaption(TCanvas* Canvas, TRect R, bool ADown, bool AActive) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;

    ISkinImagesMenuPopup* ImagesMenu() const { return dynamic_cast<ISkinImagesMenuPopup*>(FSkinImagesMenu); }
    void ImagesMenuChanged(TObject* Sender);
    void ImagesMenuClosed(TObject* Sender);
    void UnhookImagesMenu();
    void LetGoOfImagesMenu();

    TPopupMenu* FSkinPopupMenu = nullptr;
    TComponent* FSkinImagesMenu = nullptr;
    bool FUseImagesMenuImage = false, FUseImagesMenuCaption = false;
    bool FTrackButtonMode = false;
};

class TspSkinMenuButton : public TspMenuButtonCore<TspSkinButton> {
public:
    explicit TspSkinMenuButton(TComponent* AOwner);
    void WndProc(TMessage& Message) override;
    PUBLISHED(TspSkinMenuButton, TspSkinButton);

protected:
    bool PointerInAfterClose() override;
    void MenuClosed(bool FromImagesMenu) override;
};

class TspSkinMenuSpeedButton : public TspMenuButtonCore<TspSkinSpeedButton> {
public:
    explicit TspSkinMenuSpeedButton(TComponent* AOwner);

    TspTrackPosition TrackPosition() const { return FTrackPosition; }
    void SetTrackPosition(TspTrackPosition Value);
    bool NewStyle() const { return FNewStyle; }
    void SetNewStyle(bool Value);

    TRect TrackPartRect() override;
    void DrawButtonState(TBitmap* B, TRect R, bool ADown, bool AActive) override;
    void DrawDefaultImage(TBitmap* B) override;
    PUBLISHED(TspSkinMenuSpeedButton, TspSkinSpeedButton);

    // A drawn arrow instead of the skin's marker in the skinned looks (the
    // MDI tab bar's list buttons), pointing as FArrowType says.
    bool FDrawStandardArrow = false;
    int FArrowType = 4;

protected:
    void Paint() override;
    TRect MarkerStrip() override;
    bool PointerInAfterClose() override { return false; }  // drawn not hot after its menu closed
    bool StandardArrow(int& Direction) const override;
    // Flat and at rest: glyph, caption and the flat marker straight onto the surface.
    void DrawFlatAtRest(TCanvas* C);
    // The new style: body and drop-down part from their own skin pieces.
    void DrawNewStyle(TBitmap* B, bool ADown, bool AActive);
    void DrawNewStyleDefault(TBitmap* B);
    // The button less the drop-down strip (below it or beside it).
    TRect BesideStrip(const TRect& Strip) const;
    // A skin piece of the button kind, by name; none of another kind.
    TspDataSkinButtonControl* ButtonPiece(const char* Name) const;

    TspTrackPosition FTrackPosition = sptpRight;
    bool FNewStyle = false;
};

void RegisterSkinMenuButtonsClasses();
