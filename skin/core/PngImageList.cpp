/*
 * Keeps PNG pictures in a collection beside a platform image list that holds one blank placeholder
 * per picture, so that counts and indexes agree. Placeholders come and go as items enter and leave
 * the collection, while drawing ignores them and paints the PNG at the same index. Disabled
 * drawing works on a faded copy. Changing the cell size outside loading empties the collection.
 */
#include "skin/core/PngImageList.h"

#include "platform/rtl/Checked.h"
#include "platform/gdi/Gdi.h"

#include <cmath>
#include <memory>

// ---- Items -----------------------------------------------------------------------------

TspPngImageItem::TspPngImageItem(TCollection* Collection) : TCollectionItem(Collection), FPngImage(new TspPngImage)
{
    FName = "PngImage" + std::to_string(Index());
    if (auto* items = dynamic_cast<TspPngImageItems*>(Collection); items && items->PngImageList())
        items->PngImageList()->InsertPlaceholder(Index());
}

TspPngImageItem::~TspPngImageItem()
{
    delete FPngImage;
    // An item freed while still in its collection takes its placeholder with
    // it; one deleted through the collection has left it already (Notify).
    if (auto* items = dynamic_cast<TspPngImageItems*>(Collection()); items && items->PngImageList()) {
        TspPngImageList* list = items->PngImageList();
        const int index = Index();
        if (index >= 0 && index < list->Count())
            list->Delete(index);
    }
}

// Value itself is not stored; the item keeps its own FPngImage, which its destructor deletes.
void TspPngImageItem::SetPngImage(TspPngImage* Value)
{
    FPngImage->Assign(Value);
    Changed(false);
}

void TspPngImageItem::Assign(TPersistent* Source)
{
    if (auto* item = dynamic_cast<TspPngImageItem*>(Source)) {
        FPngImage->Assign(item->FPngImage);
        FName = item->FName;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

std::string TspPngImageItem::DisplayName() const { return FName.empty() ? TCollectionItem::DisplayName() : FName; }

TspPngImageItems::TspPngImageItems(TspPngImageList* APngImageList)
    : TCollection(&MakeCollectionItem<TspPngImageItem>), FPngImageList(APngImageList)
{
}

// The cast holds because the factory given to the constructor makes TspPngImageItem objects.
TspPngImageItem* TspPngImageItems::GetItem(int Index) const { return static_cast<TspPngImageItem*>(Items(Index)); }

TPersistent* TspPngImageItems::GetOwner() const { return FPngImageList; }

void TspPngImageItems::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    if (!FPngImageList)
        return;
    const int index = Item->Index();
    // With three items and three placeholders nothing is missing; with three items and two
    // placeholders one is inserted at the item's index.
    if (Action == cnAdded) {
        // A new item brought its placeholder along; one moved in from
        // another collection gets it here.
        if (FPngImageList->Count() < Count())
            FPngImageList->InsertPlaceholder(index);
        return;
    }
    // Any other action is taken as the item leaving. The platform list may already be empty, as
    // when SetPngWidth clears it before the collection, and the range test then skips the
    // deletion.
    if (index >= 0 && index < FPngImageList->Count())
        FPngImageList->Delete(index);
}

// ---- The list --------------------------------------------------------------------------

TspPngImageList::TspPngImageList(TComponent* AOwner) : TCustomImageList(AOwner), FPngImages(new TspPngImageItems(this))
{
}

TspPngImageList::~TspPngImageList()
{
    delete FPngImages;
    FPngImages = nullptr;
}

void TspPngImageList::SetPngImages(TspPngImageItems* Value) { FPngImages->Assign(Value); }

void TspPngImageList::InsertPlaceholder(int Index)
{
    TBitmap placeholder;
    placeholder.SetMonochrome(true);
    placeholder.SetSize(Width(), Height());
    // An index past the end appends, since min caps it at Count.
    Insert(std::min(Index, Count()), &placeholder, nullptr);
}

void TspPngImageList::RebuildPlaceholders()
{
    Clear();
    for (int i = 0; FPngImages && i < FPngImages->Count(); ++i)
        InsertPlaceholder(i);
}

void TspPngImageList::SetPngWidth(int Value)
{
    // Setting the width it already has must stop here, or it would drop the pictures.
    if (Value == Width())
        return;
    SetWidth(Value);  // clears the platform list
    // During loading the pictures stay and only their placeholders are rebuilt at the new size; at
    // other times a size change discards the pictures.
    if (ComponentState().Contains(csLoading))
        RebuildPlaceholders();
    else
        FPngImages->Clear();
}

void TspPngImageList::SetPngHeight(int Value)
{
    if (Value == Height())
        return;
    SetHeight(Value);
    if (ComponentState().Contains(csLoading))
        RebuildPlaceholders();
    else
        FPngImages->Clear();
}

void TspPngImageList::DoDraw(int Index, TCanvas* Canvas, int X, int Y, TDrawingStyle, bool Enabled)
{
    if (!Canvas || Index < 0 || Index >= FPngImages->Count())
        return;
    const TRect rect(X, Y, CheckedAdd(X, Width()), CheckedAdd(Y, Height()));
    DrawPngItem(FPngImages->GetItem(Index)->PngImage(), Canvas, rect, Enabled);
}

// ---- Drawing and the disabled look -----------------------------------------------------

void DrawPngItem(TPngImage* Png, TCanvas* Canvas, const TRect& Rect, bool Enabled)
{
    if (!Png || !Canvas || Png->Empty())
        return;
    if (Enabled) {
        Png->Draw(Canvas, Rect);
        return;
    }
    // MakePngDisabled changes its argument, so the fading is done on a copy and the stored picture
    // can still be drawn enabled later.
    auto copy = std::make_unique<TspPngImage>();
    copy->Assign(Png);
    MakePngDisabled(copy.get(), 127);
    copy->Draw(Canvas, Rect);
}

void MakePngDisabled(TPngImage* Png, Byte Value)
{
    if (!Png || Png->Empty())
        return;
    const bool bitMode = Png->TransparencyMode() == ptmBit;
    // Read before an alpha channel is added below; outside bit mode the key is not used.
    const COLORREF key = bitMode ? ColorToRGB(Png->TransparentColor()) : 0;
    const int w = Png->Width(), h = Png->Height();
    auto isKey = [&](int x, int y) { return bitMode && static_cast<COLORREF>(Png->Pixels(x, y)) == key; };
    const int type = Png->ColorType();
    if (type == COLOR_GRAYSCALE || type == COLOR_PALETTE) {
        // PNG allows no alpha channel in these two types, so the pixels move to a 24-bit picture
        // that can have one. Value becomes the alpha directly: with 127, each pixel gets 127
        // except those in the key colour, which get 0.
        TBitmap plain;
        plain.SetPixelFormat(pf24bit);
        plain.SetSize(w, h);
        TspPngImage fresh;
        fresh.Assign(&plain);
        fresh.CreateAlpha();
        for (int y = 0; y < h; ++y) {
            Byte* alpha = fresh.AlphaScanline(y);
            for (int x = 0; x < w; ++x) {
                fresh.SetPixel(x, y, Png->Pixels(x, y));
                alpha[x] = isKey(x, y) ? 0 : Value;
            }
        }
        Png->Assign(&fresh);
        return;
    }
    if (type != COLOR_GRAYSCALEALPHA && type != COLOR_RGBALPHA) {
        // CreateAlpha clears the transparent colour's alpha already; the key
        // test above was taken before it.
        Png->CreateAlpha();
    }
    // Scales the alpha already there. Value 127 gives 0.5, so 200 becomes 100, and 255 becomes
    // 127.5, rounded to the even 128. Value 255 gives a factor of 1.
    const double f = (Value + 1) / 256.0;
    for (int y = 0; y < h; ++y) {
        Byte* alpha = Png->AlphaScanline(y);
        if (!alpha)
            return;
        for (int x = 0; x < w; ++x)
            alpha[x] = isKey(x, y) ? 0 : static_cast<Byte>(std::nearbyint(alpha[x] * f));
    }
}
