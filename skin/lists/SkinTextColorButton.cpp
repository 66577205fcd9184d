/*
 * Builds a colour palette as an images menu and turns the item picked there into the button's
 * colour. InitColors fills the menu items, the swatch images and FItemColors in step, so that a
 * menu index is also the index of its colour. Opening the menu selects the item that matches the
 * present colour; a click looks the colour up by index or, on the "More colors..." row, asks a
 * dialog. Both ways end in SetColorValue, which repaints and raises OnChangeColor. The palette
 * stays empty until InitColors runs, which Loaded takes care of for a streamed button.
 */
#include "skin/lists/SkinTextColorButton.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/SysColors.h"
#include "platform/rtl/Checked.h"
#include "skin/lists/SkinColorDialog.h"
#include "skin/lists/SkinDialogForms.h"

#include <array>

namespace {

constexpr int kSwatchSize = 12;
constexpr int kPaletteColumns = 8;

// Black, gray, maroon, olive, green, navy, teal, purple, white, silver,
// red, yellow, lime, aqua, blue, fuchsia.
constexpr std::array<TColor, 16> kStandardColors = {0x000000, 0x808080, 0x000080, 0x008080, 0x008000, 0x800000,
                                                    0x808000, 0x800080, 0xFFFFFF, 0xC0C0C0, 0x0000FF, 0x00FFFF,
                                                    0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};

void AddSwatch(TCustomImageList* List, TColor Color)
{
    TBitmap b;
    b.SetSize(kSwatchSize, kSwatchSize);
    b.Canvas()->Brush()->SetColor(Color);
    b.Canvas()->FillRect(TRect(0, 0, kSwatchSize, kSwatchSize));
    List->Add(&b, nullptr);
}

}  // namespace

// The image list and the menu are made here and live as long as the button, so the Menu...
// accessors use FColorMenu without a null check.
TspSkinTextColorButton::TspSkinTextColorButton(TComponent* AOwner) : TspSkinMenuSpeedButton(AOwner)
{
    FDrawColorMarker = true;
    FColorImages = new TCustomImageList(this);
    FColorMenu = new TspSkinImagesMenu(this);
    FColorMenu->SetImages(FColorImages);
    FColorMenu->OnItemClick = MakeEvent(this, &TspSkinTextColorButton::ColorMenuItemClick);
    FColorMenu->OnMenuPopup = MakeEvent(this, &TspSkinTextColorButton::ColorMenuPopup);
}

TspSkinTextColorButton::~TspSkinTextColorButton()
{
    // The menu goes first, so that nothing draws from the emptied list.
    UnhookImagesMenu();
    // The base destructor runs after this body and must not find a pointer to the deleted menu.
    FSkinImagesMenu = nullptr;
    delete FColorMenu;
    FColorImages->Clear();
    delete FColorImages;
}

// There is no test for an equal value: setting the same colour again repaints and raises the event
// again. The event comes last because its handler may free the button.
void TspSkinTextColorButton::SetColorValue(TColor Value)
{
    FColorMarkerValue = Value;
    Repaint();
    if (!ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading) && OnChangeColor)
        RaiseEvent(this, OnChangeColor, this);
}

void TspSkinTextColorButton::SetColorDialog(TspSkinColorDialog* Value)
{
    SetComponentReference(this, FColorDialog, Value);
}

void TspSkinTextColorButton::SetMenuAlphaBlendValue(int Value)
{
    // The check has to come before the narrowing to Byte, which would turn 256 into 0.
    if (Value < 0 || Value > 255)
        RaiseRangeError();
    FColorMenu->AlphaBlendValue = static_cast<Byte>(Value);
}

// Empties and refills the whole palette. ShowAutoColor, ShowMoreColor and AutoColor are read here,
// so a change to one of them reaches the menu only with another call.
void TspSkinTextColorButton::InitColors()
{
    SetSkinImagesMenu(FColorMenu);
    SetSkinPopupMenu(nullptr);
    FColorImages->Clear();
    FColorMenu->ImagesItems()->Clear();
    FItemColors.clear();
    FColorMenu->SetColumnsCount(kPaletteColumns);
    FColorMenu->SetSkinData(FSD);
    FColorMenu->ItemIndex = 0;
    if (ShowAutoColor) {
        TspImagesMenuItem* it = FColorMenu->ImagesItems()->Add();
        it->ImageIndex = 0;
        it->Button = true;
        it->Caption = SkinDialogText(FSD, "AUTOCOLOR", "Automatic");
        FItemColors.push_back(AutoColor);
    }
    for (size_t i = 0; i < kStandardColors.size(); ++i) {
        TspImagesMenuItem* it = FColorMenu->ImagesItems()->Add();
        it->ImageIndex = static_cast<int>(i) + 1;
        FItemColors.push_back(kStandardColors[i]);
    }
    // The image size has to equal the size of the bitmaps AddSwatch draws, so it is set before the
    // first swatch goes in.
    FColorImages->SetWidth(kSwatchSize);
    FColorImages->SetHeight(kSwatchSize);
    FColorImages->SetDrawingStyle(dsNormal);
    // The colour swatches keep indexes 1 to 16 with or without "Automatic".
    if (!ShowAutoColor)
        AddSwatch(FColorImages, 0x000000);
    // Images follow the order of FItemColors. With the automatic item its 17 entries fill images 0
    // to 16; without it the black filler above takes image 0 and the 16 standard colours follow.
    for (TColor c : FItemColors)
        AddSwatch(FColorImages, c);
    if (ShowMoreColor) {
        TspImagesMenuItem* it = FColorMenu->ImagesItems()->Add();
        // This row has no image and gets no entry in FItemColors, so it must stay the last item or
        // the menu indexes and colour indexes would drift apart.
        it->ImageIndex = -1;
        it->Button = true;
        it->Caption = SkinDialogText(FSD, "MORECOLORS", "More colors...");
    }
    Repaint();
}

TColor TspSkinTextColorButton::ItemColor(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(FItemColors.size()) ? FItemColors[Index] : TColor(0);
}

bool TspSkinTextColorButton::IsMoreColorItem(int Index) const
{
    // With both optional rows there are 1 + 16 + 1 = 18 items, so index 17 is this row while
    // FItemColors ends at 16.
    return ShowMoreColor && Index == FColorMenu->ImagesItems()->Count() - 1;
}

void TspSkinTextColorButton::Loaded()
{
    TspSkinMenuSpeedButton::Loaded();
    InitColors();
}

void TspSkinTextColorButton::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinMenuSpeedButton::Notification(AComponent, Operation);
    // The dialog is only referred to, not owned; dropping the pointer here keeps a later click
    // from using a dialog that is gone.
    if (Operation == opRemove && AComponent == FColorDialog)
        FColorDialog = nullptr;
}

// Selects the swatch of the present colour; every colour item is compared
// (the last swatch too when there is no "More colors..." row).
void TspSkinTextColorButton::ColorMenuPopup(TObject*)
{
    // Both sides are resolved to plain RGB, so a system colour matches the swatch it currently
    // stands for. The first match wins: with AutoColor at 0, black selects "Automatic" at index 0,
    // not the black swatch at 1.
    const COLORREF want = ColorToRGB(ColorValue());
    for (int i = 0; i < static_cast<int>(FItemColors.size()); ++i)
        if (ColorToRGB(FItemColors[i]) == want) {
            FColorMenu->ItemIndex = i;
            return;
        }
    // A colour outside the palette selects the "More colors..." row, or nothing when that row is
    // absent.
    FColorMenu->ItemIndex = ShowMoreColor ? FColorMenu->ImagesItems()->Count() - 1 : -1;
}

void TspSkinTextColorButton::ColorMenuItemClick(TObject*)
{
    const int index = FColorMenu->ItemIndex;
    if (index == -1)
        return;
    if (!IsMoreColorItem(index)) {
        SetColorValue(ItemColor(index));
        return;
    }
    // The button may go while the dialog is up; OnChangeColor may free it
    // too, so the dialog made here is not one of its components (it would go
    // with the button while still on the stack).
    const TLifeWatch watch(this);
    if (FColorDialog) {
        FColorDialog->SetColor(ColorValue());
        const bool chosen = FColorDialog->Execute();
        // The watch is asked first, since FColorDialog is a member and may not be read once the
        // button is gone. The pointer is tested again because Notification may have cleared it
        // while the dialog was open.
        if (!watch.Gone() && chosen && FColorDialog)
            SetColorValue(FColorDialog->Color());
        return;
    }
    TspSkinColorDialog dialog(nullptr);
    dialog.SetSkinData(FSD);
    dialog.SetCtrlSkinData(FSD);
    dialog.SetColor(ColorValue());
    const bool chosen = dialog.Execute();
    if (!watch.Gone() && chosen)
        SetColorValue(dialog.Color());
}

void TspSkinTextColorButton::DeclarePublished(TPublisher<TspSkinTextColorButton>& P)
{
    using C = TspSkinTextColorButton;
    P.Property("ColorValue", &C::ColorValue, &C::SetColorValue, TColor(0));
    P.Property("AutoColor", &C::AutoColor, nullptr, TColor(0));
    P.Property("ShowAutoColor", &C::ShowAutoColor, nullptr, true);
    P.Property("ShowMoreColor", &C::ShowMoreColor, nullptr, true);
    P.Property("ColorDialog", &C::ColorDialog, &C::SetColorDialog);
    P.Property("MenuUseSkinFont", &C::MenuUseSkinFont, &C::SetMenuUseSkinFont, true);
    P.Property("MenuDefaultFont", &C::MenuDefaultFont, &C::SetMenuDefaultFont);
    P.Property("MenuAlphaBlend", &C::MenuAlphaBlend, &C::SetMenuAlphaBlend, false);
    P.Property("MenuAlphaBlendAnimation", &C::MenuAlphaBlendAnimation, &C::SetMenuAlphaBlendAnimation, false);
    P.Property("MenuAlphaBlendValue", &C::MenuAlphaBlendValue, &C::SetMenuAlphaBlendValue, 200);
    P.Property("OnChangeColor", &C::OnChangeColor);
}

void RegisterSkinTextColorButtonClasses() { RegisterClasses<TspSkinTextColorButton>(); }
