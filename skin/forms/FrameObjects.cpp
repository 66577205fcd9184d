// The frame objects: hover looks with morphing, buttons with their pressed
// and group rules, caption buttons with their commands and built-in look,
// user-drawn areas and the caption.
#include "skin/forms/FrameObjects.h"
#include "platform/classes/LifeWatch.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"
#include "skin/controls/SkinButtons.h"
#include "skin/core/EffectBmp.h"
#include "skin/core/SkinKernels.h"
#include "skin/core/LayerManager.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinBitmap.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinGlow.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinStrips.h"
#include "skin/forms/FormLayerBorder.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/SkinHint.h"
#include "skin/forms/SkinMenus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using spforms::Empty;
using spforms::Inside;

// Turns a blend factor into one of six whole steps, 0 to 5. Values outside 0 to 1 are clamped
// first; then 0.47 gives lround(2.35) = 2 and 0.5 gives lround(2.5) = 3. Factors of exactly 0 and
// 1 land on the two end steps, which the drawing code tests for.
void TspMorphSteps::SetKf(double Value)
{
    const double v = Value < 0 ? 0 : (Value > 1 ? 1 : Value);
    FStep = static_cast<int>(std::lround(v * 5));
}

namespace {

// Looks up a skin picture by index. A null skin, a negative index or one past the end gives null,
// so callers need to test only the pointer. The skin data keeps ownership, so the pointer must not
// outlive the skin.
TBitmap* PictureAt(TspSkinData* SD, int Index)
{
    if (!SD || Index < 0 || Index >= static_cast<int>(SD->FActivePictures.size()))
        return nullptr;
    return SD->FActivePictures[static_cast<std::size_t>(Index)].get();
}

// Rectangle R of Pic as a 32-bit look whose alpha is the grey level of mask
// picture MaskIndex laid at its top-left corner, colours premultiplied; opaque
// without a mask. Null for an empty R or no picture.
std::unique_ptr<TspBitmap> AlphaLook(TspSkinData* SD, TBitmap* Pic, const TRect& R, int MaskIndex)
{
    if (!Pic || Pic->Empty() || Empty(R))
        return nullptr;
    const int w = R.Width(), h = R.Height();
    auto b = std::make_unique<TspBitmap>();
    b->SetSize(w, h);
    b->Canvas()->CopyRect(TRect(0, 0, w, h), Pic->Canvas(), R);
    TBitmap* maskPic = PictureAt(SD, MaskIndex);
    if (!maskPic || maskPic->Empty()) {
        // Full alpha on the whole look also means that its colours need no premultiplying.
        b->SetAlpha(255);
        b->SetAlphaBlend(true);
        return b;
    }
    // A mask smaller than the look leaves the rest transparent.
    TspBitmap mask;
    mask.SetSize(w, h);
    mask.Clear(0);
    // Only the part both have is copied: for a look 20 wide and a mask 16 wide, 16 columns come
    // from the mask and the last 4 keep the 0 from Clear, which makes them transparent.
    const int mw = std::min(w, maskPic->Width()), mh = std::min(h, maskPic->Height());
    mask.Canvas()->CopyRect(TRect(0, 0, mw, mh), maskPic->Canvas(), TRect(0, 0, mw, mh));
    AlphaFromGrayPremultiplied(b.get(), &mask);
    b->SetAlphaBlend(true);
    return b;
}

// Look (premultiplied) stretched to rectangle D of Dst, nearest pixel, laid
// over what Dst holds: Dst keeps showing through the look's translucent
// pixels, and its alpha grows by the look's.
void BlendOver(TspBitmap& Dst, const TRect& D, const TspBitmap& Look)
{
    const int dw = D.Width(), dh = D.Height();
    if (dw <= 0 || dh <= 0 || Look.Empty())
        return;
    const int lw = Look.Width(), lh = Look.Height();
    for (int y = std::max<int>(0, D.top); y < std::min<int>(Dst.Height(), D.bottom); ++y) {
        // Maps a destination row to a source row by integer division: with 16 source rows over 24
        // destination rows, row 10 reads 10 * 16 / 24 = 6. As y - D.top stays below dh, the result
        // stays below lh, and the 64-bit product cannot overflow.
        const TspColor* s = Look.GetScanLinePtr(static_cast<int>(static_cast<std::int64_t>(y - D.top) * lh / dh));
        TspColor* d = Dst.GetScanLinePtr(y);
        for (int x = std::max<int>(0, D.left); x < std::min<int>(Dst.Width(), D.right); ++x) {
            const TspColor c = s[static_cast<std::int64_t>(x - D.left) * lw / dw];
            const TspColor inv = 255 - (c >> 24);
            const TspColor o = d[x];
            // Premultiplied blending of one channel with rounding: a look value of 100 at alpha
            // 128 over a strip value of 200 gives 100 + (200 * 127 + 127) / 255 = 200. The limit
            // of 255 keeps a look whose colour exceeds its alpha from spilling into the next
            // channel.
            auto mix = [&](int Shift) {
                const TspColor v = ((c >> Shift) & 0xFF) + (((o >> Shift) & 0xFF) * inv + 127) / 255;
                return std::min<TspColor>(v, 255) << Shift;
            };
            d[x] = mix(24) | mix(16) | mix(8) | mix(0);
        }
    }
}

}  // namespace

// Fills the object from its skin entry. With a null AData the member defaults stay, and with a
// null parent there is no skin data, which SkinLoaded then reports as not loaded.
TspActiveSkinObject::TspActiveSkinObject(TspFormSkinner* AParent, TspDataSkinObject* AData)
    : Parent(AParent), SD(AParent ? AParent->SkinData() : nullptr)
{
    if (!AData)
        return;
    IDName = AData->IDName;
    Hint = AData->Hint;
    SkinRectInAPicture = AData->SkinRectInAPicture;
    SkinRect = AData->SkinRect;
    ActiveSkinRect = AData->ActiveSkinRect;
    InActiveSkinRect = AData->InActiveSkinRect;
    Morphing = AData->Morphing;
    MorphKind = AData->MorphKind;
    CursorIndex = AData->CursorIndex;
    RollUp = AData->RollUp;
    GlowLayerPictureIndex = AData->GlowLayerPictureIndex;
    GlowLayerMaskPictureIndex = AData->GlowLayerMaskPictureIndex;
    GlowLayerOffsetX = AData->GlowLayerOffsetX;
    GlowLayerOffsetY = AData->GlowLayerOffsetY;
    GlowLayerAlphaBlendValue = AData->GlowLayerAlphaBlendValue;
    // Until something moves the object, its place in the window equals its place in the skin
    // picture.
    ObjectRect = SkinRect;
    if (SD)
        Picture = RollUp ? SD->FRollUpPicture.get() : SD->FPicture.get();
    ActivePicture = PictureAt(SD, AData->ActivePictureIndex);
    ActiveMaskPicture = PictureAt(SD, AData->ActiveMaskPictureIndex);
    // Dropping the hover rectangle along with its picture lets later tests of ActiveSkinRect stand
    // for both, and it turns morphing off through EnableMorphing.
    if (!ActivePicture)
        ActiveSkinRect = TRect(0, 0, 0, 0);
}

bool TspActiveSkinObject::SkinLoaded() const { return SD && !SD->Empty; }

void TspActiveSkinObject::DrawAlpha(TspBitmap* ABitMap)
{
    if (!ABitMap || ABitMap->Empty() || spforms::Empty(ObjectRect))
        return;
    Draw(ABitMap->Canvas(), false);
    // The ordinary drawing code does not look after the alpha channel, so the object's area is
    // made opaque after the draw. It is clipped to the bitmap first, because an object may stick
    // out of the strip.
    const TRect r(std::max<LONG>(0, ObjectRect.left), std::max<LONG>(0, ObjectRect.top),
                  std::min<LONG>(ABitMap->Width(), ObjectRect.right), std::min<LONG>(ABitMap->Height(), ObjectRect.bottom));
    if (!spforms::Empty(r))
        ABitMap->SetAlpha(255, r);
}

// X and Y index the mask picture directly, so they are counted from its top-left corner. Black
// mask pixels belong to the object and other colours do not. Without a loaded skin or a mask every
// point counts as inside, while a point beyond an existing mask's size is a miss.
bool TspActiveSkinObject::IsPointInMask(int X, int Y)
{
    if (!SkinLoaded() || !ActiveMaskPicture || ActiveMaskPicture->Empty())
        return true;
    if (X < 0 || Y < 0 || X >= ActiveMaskPicture->Width() || Y >= ActiveMaskPicture->Height())
        return false;
    return (ActiveMaskPicture->Canvas()->Pixels(X, Y) & 0xFFFFFF) == 0;
}

// ---- glow layers ----

TspLayerManager* TspActiveSkinObject::GlowLayerManager() const { return Parent->FLayerManager.get(); }

// An object that carries a menu item glows on the menu's layer manager, others on the general one.
// ShowLayer and HideLayer both choose through this, so they act on the same layer as long as
// MenuItem is unchanged between them.
TspLayerManager* TspActiveSkinObject::GlowLayerManagerFor(const TMenuItem* Menu) const
{
    return Menu ? Parent->FMenuLayerManager.get() : Parent->FLayerManager.get();
}

TspLayerManager* TspSkinButtonObject::GlowLayerManager() const { return GlowLayerManagerFor(MenuItem); }

bool TspActiveSkinObject::GlowLayerEnabled() const
{
    return SkinLoaded() && GlowLayerPictureIndex != -1 && SD->ShowCaptionButtonGlowFrames && GlowLayersAvailable();
}

void TspActiveSkinObject::ShowLayer()
{
    if (!GlowLayerEnabled())
        return;
    TBitmap* glow = PictureAt(SD, GlowLayerPictureIndex);
    TBitmap* mask = PictureAt(SD, GlowLayerMaskPictureIndex);
    if (!glow)
        return;
    // Without a mask picture the glow is opaque.
    TBitmap opaque;
    if (!mask) {
        opaque.SetSize(glow->Width(), glow->Height());
        opaque.Canvas()->Brush()->SetColor(clWhite);
        opaque.Canvas()->FillRect(TRect(0, 0, glow->Width(), glow->Height()));
        mask = &opaque;
    }
    const TRect r = Parent->ObjectScreenRect(ObjectRect);
    // The offsets are subtracted, so the glow starts left of and above the object: an object at
    // screen x 500 with an offset of 10 gets its glow at 490.
    GlowLayerManager()->Show(r.left - GlowLayerOffsetX, r.top - GlowLayerOffsetY, glow, mask,
                             GlowLayerAlphaBlendValue);
}

void TspActiveSkinObject::HideLayer()
{
    if (GlowLayerEnabled())
        GlowLayerManager()->Hide();
}

// Morphing needs the object's own flag, the skin's effects switch and a hover piece, and it is off
// under a full border skin. ReDraw uses the answer to choose between timer steps and a direct
// draw, which is why callers test it before they preset the step.
bool TspActiveSkinObject::EnableMorphing()
{
    return Morphing && SD && SD->EnableSkinEffects && !Empty(ActiveSkinRect) && !Parent->FullBorderSkin();
}

// Returns to the idle state without drawing or raising an event. The step goes to 0 together with
// Active, so CanMorphing answers false and no fade-out follows.
void TspActiveSkinObject::ResetState()
{
    FMouseIn = false;
    Active = false;
    SetMorphKf(0);
}

// True while the step has not reached the end that Active asks for, 5 when active and 0 when not.
// An inactive object at step 2, for example, still has steps to go.
bool TspActiveSkinObject::CanMorphing() { return (Active && FMorph.Step() < 5) || (!Active && FMorph.Step() > 0); }

// One step of the animation. The step is not reset when Active changes, so a pointer that leaves
// halfway makes the fade turn back from where it stands.
void TspActiveSkinObject::DoMorphing()
{
    FMorph.Toward(Active);
    Parent->DrawSkinObject(this);
}

// With morphing on, nothing is drawn here: the timer is started and the steps do the drawing. Code
// that needs the new look at once calls DrawSkinObject itself, as SetDown does.
void TspActiveSkinObject::ReDraw()
{
    if (EnableMorphing())
        Parent->MorphTimer->SetEnabled(true);
    else
        Parent->DrawSkinObject(this);
}

// The piece is stretched when its size differs from ObjectRect. With nothing to copy, the canvas
// keeps what it holds.
void TspActiveSkinObject::CopyLook(TCanvas* Cnvs, TBitmap* Pic, const TRect& R)
{
    if (!Pic || Pic->Empty() || Empty(R) || Empty(ObjectRect))
        return;
    Cnvs->CopyRect(ObjectRect, Pic->Canvas(), R);
}

// The blend needs two images of one size, so both pieces are first scaled to the object's size,
// even when the skin cut them differently.
void TspActiveSkinObject::DrawMorph(TCanvas* Cnvs, TBitmap* NormalPic, const TRect& Normal, const TRect& Hot)
{
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    if (w <= 0 || h <= 0 || !NormalPic || !ActivePicture)
        return;
    TBitmap a, b;
    a.SetSize(w, h);
    b.SetSize(w, h);
    a.Canvas()->CopyRect(TRect(0, 0, w, h), NormalPic->Canvas(), Normal);
    b.Canvas()->CopyRect(TRect(0, 0, w, h), ActivePicture->Canvas(), Hot);
    BlendLooks(Cnvs, &a, &b);
}

// Paints a mix of two finished looks at the object's corner. MorphKf gives the share of the hot
// look, from 0 for all normal to 1 for all hot, and MorphKind how the change spreads. The mix is
// built in the image of the normal look; if either image cannot be made, nothing is painted.
void TspActiveSkinObject::BlendLooks(TCanvas* Cnvs, TBitmap* Normal, TBitmap* Hot)
{
    std::unique_ptr<TspEffectBmp> ea(TspEffectBmp::CreateFromhWnd(Normal->Handle()));
    std::unique_ptr<TspEffectBmp> eb(TspEffectBmp::CreateFromhWnd(Hot->Handle()));
    if (!ea || !eb)
        return;
    const double kf = MorphKf();
    switch (MorphKind) {
    case mkDefault: ea->Morph(eb.get(), kf); break;
    case mkGradient: ea->MorphGrad(eb.get(), kf); break;
    case mkLeftGradient: ea->MorphLeftGrad(eb.get(), kf); break;
    case mkRightGradient: ea->MorphRightGrad(eb.get(), kf); break;
    case mkLeftSlide: ea->MorphLeftSlide(eb.get(), kf); break;
    case mkRightSlide: ea->MorphRightSlide(eb.get(), kf); break;
    case mkPush: ea->MorphPush(eb.get(), kf); break;
    }
    ea->Draw(Cnvs->Handle(), ObjectRect.left, ObjectRect.top);
}

void TspActiveSkinObject::Draw(TCanvas* Cnvs, bool UpDate)
{
    if (!SkinLoaded())
        return;
    // On an inactive form this piece wins even over the hover look. A disabled object is left out
    // and goes on to the looks below.
    if (Enabled && !Parent->GetFormActive() && !Empty(InActiveSkinRect)) {
        CopyLook(Cnvs, ActivePicture, InActiveSkinRect);
        return;
    }
    TBitmap* normalPic = SkinRectInAPicture ? ActivePicture : Picture;
    // Once the step has reached the end for the current state, the plain copies below give the
    // same picture at less cost.
    if (EnableMorphing() && !FMorph.AtEnd(Active)) {
        DrawMorph(Cnvs, normalPic, SkinRect, ActiveSkinRect);
        return;
    }
    if (Active && !Empty(ActiveSkinRect)) {
        CopyLook(Cnvs, ActivePicture, ActiveSkinRect);
        return;
    }
    // When the whole frame is painted, UpDate is false and the frame picture already shows the
    // normal look. It has to be copied only when the object is drawn alone, or when its normal
    // look lies in the active picture.
    if (!UpDate && !SkinRectInAPicture)
        return;
    CopyLook(Cnvs, normalPic, SkinRect);
}

// Changes the hover state and raises the matching event, but neither draws nor touches the glow,
// unlike MouseEnter and MouseLeave. The event comes last because its handler may free the object.
void TspActiveSkinObject::SetHover(bool In)
{
    FMouseIn = Active = In;
    if (In)
        Parent->DoMouseEnterEvent(IDName);
    else
        Parent->DoMouseLeaveEvent(IDName);
}

// The events an object raises (its paint event too, as it is drawn) may
// free the form component, and the objects with it, or change its skin,
// which rebuilds the objects: the object watches itself, and nothing of it
// or of the form is read once it went.
void TspActiveSkinObject::MouseEnter()
{
    const TLifeWatch self(this);
    FMouseIn = true;
    Active = true;
    if (!Empty(ActiveSkinRect))
        ReDraw();
    if (self.Gone())
        return;
    Parent->DoMouseEnterEvent(IDName);
    if (!self.Gone())
        ShowLayer();
}

void TspActiveSkinObject::MouseLeave()
{
    const TLifeWatch self(this);
    FMouseIn = false;
    Active = false;
    if (!Empty(ActiveSkinRect))
        ReDraw();
    if (self.Gone())
        return;
    Parent->DoMouseLeaveEvent(IDName);
    if (!self.Gone())
        HideLayer();
}

void TspActiveSkinObject::MouseDown(int X, int Y, TMouseButton Button)
{
    RaiseEvent(this, Parent->OnMouseDownEvent, IDName, X, Y, ObjectRect, Button);
}

void TspActiveSkinObject::MouseUp(int X, int Y, TMouseButton Button)
{
    // A release after the pointer has left the object is not reported.
    if (FMouseIn && Parent->OnMouseUpEvent)
        RaiseEvent(this, Parent->OnMouseUpEvent, IDName, X, Y, ObjectRect, Button);
}

void TspActiveSkinObject::MouseMove(int X, int Y)
{
    RaiseEvent(this, Parent->OnMouseMoveEvent, IDName, X, Y, ObjectRect);
}

// This object has no look of its own: the handler paints into the canvas, and without a handler
// nothing is drawn.
void TspUserObject::Draw(TCanvas* Cnvs, bool)
{
    RaiseEvent(this, Parent->OnPaintEvent, IDName, Cnvs, ObjectRect);
}

// ---- buttons ----

TspSkinButtonObject::TspSkinButtonObject(TspFormSkinner* AParent, TspDataSkinObject* AData)
    : TspActiveSkinObject(AParent, AData)
{
    // An entry of another type leaves the button's rectangles and group at their defaults; the
    // empty rectangles then switch off the pressed and disabled looks.
    if (auto* d = dynamic_cast<TspDataSkinButton*>(AData)) {
        DownRect = d->DownRect;
        DisableSkinRect = d->DisableSkinRect;
        GroupIndex = d->GroupIndex;
    }
}

void TspSkinButtonObject::DrawButtonLook(TCanvas* Cnvs, bool UpDate)
{
    if (!SkinLoaded())
        return;
    if (!Enabled && !Empty(DisableSkinRect)) {
        CopyLook(Cnvs, ActivePicture, DisableSkinRect);
        return;
    }
    // A grouped button shows its pressed look wherever the pointer is, because it stays down. An
    // ungrouped one, with GroupIndex -1, shows it only under the pointer, so dragging off a held
    // button makes it look released, and dragging back makes it look pressed again.
    if (FDown && !Empty(DownRect) && (GroupIndex != -1 || FMouseIn)) {
        CopyLook(Cnvs, ActivePicture, DownRect);
        return;
    }
    TspActiveSkinObject::Draw(Cnvs, UpDate);
}

void TspSkinButtonObject::Draw(TCanvas* Cnvs, bool UpDate) { DrawButtonLook(Cnvs, UpDate); }

bool TspSkinButtonObject::CanMorphing()
{
    // While its menu is open the button holds its look, so the timer must not step it.
    if (MenuItem && FDown)
        return false;
    return TspActiveSkinObject::CanMorphing();
}

// Releases the other pressed button of this group; an index of -1 means no group. The search stops
// at the first one found, since each press releases the one before it. Buttons that share this
// IDName are passed over. SetDown(false) never calls back into this method, so the two cannot
// loop.
void TspSkinButtonObject::ReleaseGroup()
{
    if (GroupIndex == -1)
        return;
    for (auto& o : Parent->ObjectList) {
        auto* b = dynamic_cast<TspSkinButtonObject*>(o.get());
        if (b && b != this && b->IDName != IDName && b->GroupIndex == GroupIndex && b->FDown) {
            b->SetDown(false);
            break;
        }
    }
}

// Sets the pressed state and brings the picture in line with it. There are three cases: a menu
// button without a pressed piece uses its hover look instead, another button without one only
// applies the group rule, and a button with one draws it. FDown is set first because the drawing
// code and CanMorphing read it.
void TspSkinButtonObject::SetDown(bool Value)
{
    FDown = Value;
    if (MenuItem && Empty(DownRect)) {
        if (Value) {
            FMouseIn = Active = true;
            // Jumps to the last step, so that the hover look stands at once instead of fading in
            // under the open menu.
            if (EnableMorphing())
                SetMorphKf(1);
            Parent->DrawSkinObject(this);
        } else {
            // Shows the released state now. With morphing on, ReDraw then starts the timer for the
            // remaining steps, which CanMorphing allows again because FDown is already false.
            Parent->DrawSkinObject(this);
            if (EnableMorphing())
                ReDraw();
        }
        return;
    }
    if (Empty(DownRect)) {
        if (Value)
            ReleaseGroup();
        return;
    }
    if (Value) {
        // The pressed piece hides the morph steps. Setting the last one now means that a later
        // release starts from the full hover look, not from a half-finished step.
        if (EnableMorphing())
            SetMorphKf(1);
        Parent->DrawSkinObject(this);
        ReleaseGroup();
        return;
    }
    // A grouped or menu button is released by something other than a mouse release over it, so its
    // hover state is dropped. A plain button let go under the pointer keeps it.
    if (GroupIndex != -1 || MenuItem)
        Active = false;
    // With morphing on, ReDraw only starts the timer, so the pressed piece has to be replaced by a
    // direct draw first.
    if (EnableMorphing())
        Parent->DrawSkinObject(this);
    ReDraw();
}

void TspSkinButtonObject::ShowMenu()
{
    if (!MenuItem)
        return;
    // The glow moves to the menu's layer, which the chain's closing hides.
    if (MenuItem->Count() > 0) {
        Parent->HideGlowLayers();
        if (FMouseIn)
            ShowLayer();
    }
    // The button stays down until the form's menu chain closes.
    Parent->PopupObjectMenu(this);
}

void TspSkinButtonObject::MouseDown(int X, int Y, TMouseButton Button)
{
    if (!Enabled)
        return;
    // A button that is already down is not pressed again, so a second click leaves a grouped
    // button down. The event below is raised all the same.
    if (Button == mbLeft && !FDown) {
        // The form component's OnSkinMenuOpen may free it, and this object with it.
        const TLifeWatch watch(this);
        SetDown(true);
        ShowMenu();
        if (watch.Gone())
            return;
    }
    TspActiveSkinObject::MouseDown(X, Y, Button);
}

void TspSkinButtonObject::MouseUp(int X, int Y, TMouseButton Button)
{
    if (!Enabled)
        return;
    // Only a plain push button comes up with the mouse. A grouped one stays down until another of
    // its group is pressed, and a menu button until its menu closes.
    if (Button == mbLeft && !MenuItem && FDown && GroupIndex == -1)
        SetDown(false);
    TspActiveSkinObject::MouseUp(X, Y, Button);
}

void TspSkinButtonObject::MouseEnter()
{
    FMouseIn = true;
    Active = true;
    // A button that is up, or has no pressed piece, gets its hover look. A held push button the
    // pointer returns to is drawn at once, since its pressed piece depends on FMouseIn. A grouped
    // button that is down looks the same either way and is not drawn.
    if (!FDown || Empty(DownRect)) {
        if (!Empty(ActiveSkinRect))
            ReDraw();
        if (MenuItem)
            ShowLayer();
    } else if (GroupIndex == -1) {
        Parent->DrawSkinObject(this);
    }
    const TLifeWatch self(this);
    Parent->DoMouseEnterEvent(IDName);
    if (!self.Gone() && !MenuItem)
        ShowLayer();
}

void TspSkinButtonObject::MouseLeave()
{
    FMouseIn = false;
    // With the menu open and no pressed piece, the button keeps its current look. Only Active is
    // cleared, so that the fade runs when SetDown(false) is called as the menu closes.
    if (MenuItem && FDown && Empty(DownRect)) {
        Active = false;
    } else if (!FDown || Empty(DownRect) || (!MenuItem && GroupIndex == -1)) {
        Active = false;
        // A button left while still held starts its fade from the full hover look, whatever step
        // it had reached before the press.
        if (EnableMorphing() && FDown)
            SetMorphKf(1);
        if (!Empty(ActiveSkinRect) || (!Empty(DownRect) && GroupIndex == -1))
            ReDraw();
        if (MenuItem)
            HideLayer();
    }
    const TLifeWatch self(this);
    Parent->DoMouseLeaveEvent(IDName);
    if (!self.Gone() && !MenuItem)
        HideLayer();
}

// ---- caption buttons ----

TspSkinStdButtonObject::TspSkinStdButtonObject(TspFormSkinner* AParent, TspDataSkinObject* AData)
    : TspSkinButtonObject(AParent, AData)
{
    if (auto* d = dynamic_cast<TspDataSkinStdButton*>(AData)) {
        Command = d->Command;
        RestoreRect = d->RestoreRect;
        RestoreActiveRect = d->RestoreActiveRect;
        RestoreDownRect = d->RestoreDownRect;
        RestoreInActiveRect = d->RestoreInActiveRect;
        RestoreHint = d->RestoreHint;
        // MouseEnter swaps Hint between this text and RestoreHint, so the plain hint has to be
        // kept aside.
        FTempHint = d->Hint;
        AlphaMaskPictureIndex = d->AlphaMaskPictureIndex;
        AlphaMaskActivePictureIndex = d->AlphaMaskActivePictureIndex;
        AlphaMaskInActivePictureIndex = d->AlphaMaskInActivePictureIndex;
        // Set only for a caption-button entry. Without it, Draw uses the built-in look and the
        // skin pieces are not asked for.
        FSkinSupport = true;
    }
}

// True for a system-menu button that shows the form's icon in place of a skin piece. The icon has
// a single look, so the methods of this class skip the pressed state, the glow, the morphing and
// the hover events for it.
bool TspSkinStdButtonObject::IsIconSysMenu() const
{
    return Command == cmSysMenu && Parent->ShowIcon() && SkinRectInAPicture && FSkinSupport;
}

// Tells whether the button's command is already in effect, which is when the Restore pieces and
// RestoreHint apply. For minimizing, the application's main form does not count. Commands without
// such a state answer false.
bool TspSkinStdButtonObject::CommandStateOn() const
{
    switch (Command) {
    case cmMaximize: return Parent->AppliedWindowState() == wsMaximized;
    case cmMinimize: return Parent->AppliedWindowState() == wsMinimized && Application->MainForm() != Parent->Form();
    case cmRollUp: return Parent->RollUpState();
    default: return false;
    }
}

bool TspSkinStdButtonObject::IsPointInMask(int X, int Y)
{
    // The mask describes the skin piece, which is not drawn here, so the icon takes clicks on its
    // whole rectangle.
    if (IsIconSysMenu())
        return true;
    return TspSkinButtonObject::IsPointInMask(X, Y);
}

// No glow for the icon of the system menu, nor while the form is inactive and
// the button has a look of its own for that.
void TspSkinStdButtonObject::ShowLayer()
{
    if (!IsIconSysMenu() && !InactiveLookShown())
        TspSkinButtonObject::ShowLayer();
}

void TspSkinStdButtonObject::HideLayer()
{
    if (!IsIconSysMenu() && !InactiveLookShown())
        TspSkinButtonObject::HideLayer();
}

bool TspSkinStdButtonObject::InactiveLookShown() const
{
    return FSkinSupport && !Empty(InActiveSkinRect) && !Parent->GetFormActive();
}

bool TspSkinStdButtonObject::CanMorphing() { return !IsIconSysMenu() && TspSkinButtonObject::CanMorphing(); }

void TspSkinStdButtonObject::Draw(TCanvas* Cnvs, bool UpDate)
{
    if (!FSkinSupport) {
        DefaultDraw(Cnvs);
        return;
    }
    if (!SkinLoaded())
        return;
    if (IsIconSysMenu()) {
        Parent->DrawFormIcon(Cnvs, ObjectRect.left, ObjectRect.top);
        SetMorphKf(0);
        return;
    }
    const bool active = Parent->GetFormActive();
    const bool on = CommandStateOn();
    // Disabled buttons and the plain inactive look need no restore piece, so the general button
    // code draws them. A button whose command is in effect goes on even on an inactive form, in
    // order to reach RestoreInActiveRect below.
    if (!Enabled || (!active && !Empty(InActiveSkinRect) && !on)) {
        DrawButtonLook(Cnvs, UpDate);
        return;
    }
    if (!on || Empty(RestoreRect)) {
        // The system-menu button shows its pressed piece while its menu is open, even with the
        // pointer elsewhere; DrawButtonLook would ask for FMouseIn when the button is in no group.
        if (Command == cmSysMenu && FDown && !Empty(DownRect))
            CopyLook(Cnvs, ActivePicture, DownRect);
        else
            DrawButtonLook(Cnvs, UpDate);
        return;
    }
    // The first look that applies and has a piece wins: inactive, pressed, morphing, hover, then
    // normal. A missing piece falls through to the next test, and RestoreRect at the end is known
    // to be filled here.
    if (!active && !Empty(RestoreInActiveRect))
        CopyLook(Cnvs, ActivePicture, RestoreInActiveRect);
    else if (FDown && FMouseIn && !Empty(RestoreDownRect))
        CopyLook(Cnvs, ActivePicture, RestoreDownRect);
    else if (EnableMorphing() && !FMorph.AtEnd(Active) && !Empty(RestoreActiveRect))
        DrawMorph(Cnvs, ActivePicture, RestoreRect, RestoreActiveRect);
    else if (Active && !Empty(RestoreActiveRect))
        CopyLook(Cnvs, ActivePicture, RestoreActiveRect);
    else
        CopyLook(Cnvs, ActivePicture, RestoreRect);
}

// Prepares the premultiplied looks that DrawAlpha picks from. They are copies, so this has to run
// again after a piece or a mask index changes. AlphaLook gives null for an empty rectangle, and
// DrawAlpha relies on that to see which restore looks exist. The pressed looks share the mask of
// the hover looks.
void TspSkinStdButtonObject::InitAlphaImages()
{
    FAlphaNormalImage = AlphaLook(SD, ActivePicture, SkinRect, AlphaMaskPictureIndex);
    FAlphaActiveImage = AlphaLook(SD, ActivePicture, ActiveSkinRect, AlphaMaskActivePictureIndex);
    FAlphaDownImage = AlphaLook(SD, ActivePicture, DownRect, AlphaMaskActivePictureIndex);
    FAlphaRestoreNormalImage = AlphaLook(SD, ActivePicture, RestoreRect, AlphaMaskPictureIndex);
    FAlphaRestoreActiveImage = AlphaLook(SD, ActivePicture, RestoreActiveRect, AlphaMaskActivePictureIndex);
    FAlphaRestoreDownImage = AlphaLook(SD, ActivePicture, RestoreDownRect, AlphaMaskActivePictureIndex);
    FAlphaInActiveImage = AlphaLook(SD, ActivePicture, InActiveSkinRect, AlphaMaskInActivePictureIndex);
    FAlphaInActiveRestoreImage = AlphaLook(SD, ActivePicture, RestoreInActiveRect, AlphaMaskInActivePictureIndex);
}

void TspSkinStdButtonObject::DrawAlpha(TspBitmap* ABitMap)
{
    if (!ABitMap || ABitMap->Empty() || Empty(ObjectRect))
        return;
    if (IsIconSysMenu()) {
        DrawIconAlpha(*ABitMap);
        return;
    }
    if (!FSkinSupport) {
        // The built-in look has no alpha looks: drawn opaque.
        TspActiveSkinObject::DrawAlpha(ABitMap);
        return;
    }
    const bool on = CommandStateOn();
    // A restore look when the command's state is on and the skin has it.
    auto pick = [on](const std::unique_ptr<TspBitmap>& Restore, const std::unique_ptr<TspBitmap>& Plain) {
        return on && Restore ? Restore.get() : Plain.get();
    };
    TspBitmap* look = nullptr;
    // The inactive looks are used only on an inactive form whose skin has such a piece; otherwise
    // pressed goes before hover and hover before normal. The morph step is not read here, so on a
    // strip the looks change at once. The system-menu button again needs no pointer over it to
    // look pressed.
    if (Parent->GetFormActive() || Empty(InActiveSkinRect)) {
        if (FDown && !Empty(DownRect) && (Command == cmSysMenu || FMouseIn))
            look = pick(FAlphaRestoreDownImage, FAlphaDownImage);
        else if (FMouseIn && !Empty(ActiveSkinRect))
            look = pick(FAlphaRestoreActiveImage, FAlphaActiveImage);
        else
            look = pick(FAlphaRestoreNormalImage, FAlphaNormalImage);
    } else {
        look = pick(FAlphaInActiveRestoreImage, FAlphaInActiveImage);
    }
    // No look at all leaves the strip as it is.
    if (look)
        BlendOver(*ABitMap, ObjectRect, *look);
}

void TspSkinStdButtonObject::DrawIconAlpha(TspBitmap& ABitMap)
{
    int w = 0, h = 0;
    TspFormSkinner::GetSmallIconSize(w, h);
    if (w <= 0 || h <= 0)
        return;
    const TRect place(ObjectRect.left, ObjectRect.top, ObjectRect.left + w, ObjectRect.top + h);
    Parent->PrepareFormIcon();
    const TIcon* icon = Parent->FIcon.get();
    if (Parent->IsAlphaIcon && icon && !icon->Empty()) {
        // The icon's own alpha, premultiplied, over what the strip holds.
        const TDibImage& img = icon->Image();
        TspBitmap look;
        // Kept at the icon's own size; BlendOver scales it to the small icon size when it lays it
        // in place.
        look.SetSize(img.Width, img.Height);
        for (int y = 0; y < img.Height; ++y) {
            TspColor* d = look.GetScanLinePtr(y);
            for (int x = 0; x < img.Width; ++x) {
                const std::uint32_t c = img.PixelBGRA(x, y);
                const std::uint32_t a = c >> 24;
                // Premultiplies one channel with rounding and moves it back to its position: a
                // value of 200 at alpha 128 gives (200 * 128 + 127) / 255 = 100.
                auto pm = [&](int Shift) { return (((c >> Shift) & 0xFF) * a + 127) / 255 << Shift; };
                d[x] = (a << 24) | pm(16) | pm(8) | pm(0);
            }
        }
        BlendOver(ABitMap, place, look);
        return;
    }
    // Any other icon: drawn over the key colour, which is left out.
    TBitmap keyed;
    keyed.SetSize(w, h);
    keyed.Canvas()->Brush()->SetColor(static_cast<TColor>(spKeyColor));
    keyed.Canvas()->FillRect(TRect(0, 0, w, h));
    Parent->DrawFormIcon(keyed.Canvas(), 0, 0);
    for (int y = 0; y < h; ++y) {
        const int dy = place.top + y;
        if (dy < 0 || dy >= ABitMap.Height())
            continue;
        TspColor* d = ABitMap.GetScanLinePtr(dy);
        for (int x = 0; x < w; ++x) {
            const int dx = place.left + x;
            const TColor c = keyed.Canvas()->Pixels(x, y) & 0xFFFFFF;
            // A pixel that still holds the key colour was not painted by the icon, so the strip
            // keeps its own pixel there. The range tests leave out columns beyond the strip's
            // edges.
            if (dx < 0 || dx >= ABitMap.Width() || c == static_cast<TColor>(spKeyColor))
                continue;
            // A TColor has red in its lowest byte and a strip pixel has blue there, so the
            // channels are put in the other order and the alpha is set to full: 0x0000FF, pure
            // red, becomes 0xFFFF0000.
            d[dx] = 0xFF000000u | (static_cast<TspColor>(GetRValue(c)) << 16) |
                    (static_cast<TspColor>(GetGValue(c)) << 8) | GetBValue(c);
        }
    }
}

// The built-in look, for a button the skin does not describe. Background and glyph are put
// together in a bitmap and copied in one go, so the button never shows half drawn. The form's icon
// needs neither and goes straight to the canvas.
void TspSkinStdButtonObject::DefaultDraw(TCanvas* Cnvs)
{
    if (Command == cmSysMenu && Parent->ShowIcon()) {
        Parent->DrawFormIcon(Cnvs, ObjectRect.left, ObjectRect.top);
        return;
    }
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    if (w <= 0 || h <= 0)
        return;
    TBitmap b;
    b.SetSize(w, h);
    TCanvas* c = b.Canvas();
    const bool pressed = FDown && FMouseIn;
    if (pressed || FMouseIn) {
        c->Brush()->SetColor(static_cast<TColor>(0x800000));
        c->FillRect(TRect(0, 0, w, h));
        c->Brush()->SetColor(static_cast<TColor>(pressed ? 0xB59385 : 0xD2BDB6));
        // Filling one pixel inside the edge leaves the darker colour above as a border.
        c->FillRect(TRect(1, 1, w - 1, h - 1));
    } else {
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(TRect(0, 0, w, h));
    }
    // Top-left corner of the glyph, which moves one pixel right and down while pressed. A button
    // of 21 by 21 gives x = 10 - 5 = 5 and y = 10 - 4 = 6, or 6 and 7 when pressed.
    const int x = w / 2 - 5 + (pressed ? 1 : 0), y = h / 2 - 4 + (pressed ? 1 : 0);
    const TColor ink = Enabled ? clBtnText : clBtnShadow;
    const TWindowState s = Parent->AppliedWindowState();
    switch (Command) {
    case cmClose: DrawCloseGlyph(c, x, y, ink); break;
    case cmMaximize:
        if (s == wsMaximized)
            DrawRestoreGlyph(c, x, y, ink);
        else
            DrawMaximizeGlyph(c, x, y, ink);
        break;
    case cmMinimize:
        if (s == wsMinimized)
            DrawRestoreGlyph(c, x, y, ink);
        else
            DrawMinimizeGlyph(c, x, y, ink);
        break;
    case cmSysMenu: DrawSysMenuGlyph(c, x, y, ink); break;
    case cmRollUp:
        if (Parent->RollUpState())
            DrawRollDownGlyph(c, x, y, ink);
        else
            DrawRollUpGlyph(c, x, y, ink);
        break;
    case cmMinimizeToTray: DrawTrayGlyph(c, x, y, ink); break;
    case cmDefault: break;
    }
    Cnvs->Draw(ObjectRect.left, ObjectRect.top, &b);
}

void TspSkinStdButtonObject::DblClick()
{
    // Closing may free the form component and this button, so nothing follows the call.
    if (Command == cmSysMenu)
        Parent->Form()->Close();
}

// Replaces the base method without calling it, so a press on a caption button raises no
// OnMouseDownEvent. The command itself waits for the release; only the system menu opens on the
// press.
void TspSkinStdButtonObject::MouseDown(int, int, TMouseButton Button)
{
    if (Button != mbLeft || !Enabled || FDown)
        return;
    // Fetched on each press and before SetDown, which treats a button with a menu differently from
    // one without.
    if (Command == cmSysMenu)
        MenuItem = Parent->GetSystemMenuItems();
    if (!IsIconSysMenu())
        SetDown(true);
    // Opening the menu comes last, because a handler it reaches may free this button.
    if (Command == cmSysMenu)
        ShowMenu();
}

void TspSkinStdButtonObject::MouseUp(int X, int Y, TMouseButton Button)
{
    // Decided before any handler runs. Moving the pointer off a held button clears Active, so a
    // release elsewhere cancels the command.
    const bool run = Active && Button == mbLeft;
    // OnMouseUpEvent and the command (closing the form, a handler of a new
    // window state) may free the form component and this button with it, or
    // change the skin, which rebuilds the objects without this one.
    const TLifeWatch self(this);
    // Closing is the one command that waits until the release is handled, so that the button is up
    // and its event raised while the form still stands.
    if (Command == cmClose) {
        TspSkinButtonObject::MouseUp(X, Y, Button);
        if (run && !self.Gone())
            DoCommand();
        return;
    }
    // Other commands run before the release is handled, so the button is redrawn in the window
    // state they lead to.
    if (run)
        DoCommand();
    if (!self.Gone() && !IsIconSysMenu())
        TspSkinButtonObject::MouseUp(X, Y, Button);
}

void TspSkinStdButtonObject::MouseEnter()
{
    // The hint is chosen as the pointer enters: on a maximized form the maximize button shows
    // RestoreHint, provided the skin gives one.
    if (Command != cmDefault)
        Hint = (!RestoreHint.empty() && CommandStateOn()) ? RestoreHint : FTempHint;
    if (!IsIconSysMenu())
        TspSkinButtonObject::MouseEnter();
}

void TspSkinStdButtonObject::MouseLeave()
{
    if (!IsIconSysMenu())
        TspSkinButtonObject::MouseLeave();
}

void TspSkinStdButtonObject::DoCommand() { RunCommand(this, Command, true); }

// Runs a caption command on behalf of Obj, which is a parameter of the base type, so the caller
// need not be a caption button. The parent is read from Obj at the start, since Obj may be gone by
// the time the command runs.
void TspSkinStdButtonObject::RunCommand(TspActiveSkinObject* Obj, TStdCommand Command, bool AHideLayer)
{
    TspFormSkinner* parent = Obj->Parent;
    if (Command == cmClose || Command == cmMaximize || Command == cmMinimize || Command == cmMinimizeToTray) {
        // The pointer leaves the objects first: OnMouseLeaveEvent may free
        // the form component, or change its skin and so free the button.
        const TLifeWatch gone(parent), button(Obj);
        parent->TrackActiveObject(-1, -1, false);
        if (gone.Gone())
            return;
        // If a skin change removed only the button, the command still runs, because it needs
        // nothing but the form component. Just the glow, which would be hidden through Obj, is
        // left alone.
        if (button.Gone())
            AHideLayer = false;
    }
    switch (Command) {
    case cmClose: parent->Form()->Close(); break;
    case cmMaximize:
        if (AHideLayer && parent->SupportNCArea())
            Obj->HideLayer();
        // The state is read at this moment, so one button both maximizes and restores.
        parent->SetWindowState(parent->WindowState() == wsMaximized ? wsNormal : wsMaximized);
        break;
    case cmMinimize:
        // Minimizing has three routes: to the tray when the form asks for that, a switch between
        // minimized and normal where the non-client area is supported, and otherwise a plain
        // minimize.
        if (parent->AlwaysMinimizeToTray) {
            parent->MinimizeToTray();
        } else if (parent->SupportNCArea()) {
            if (AHideLayer)
                Obj->HideLayer();
            parent->SetWindowState(parent->WindowState() == wsMinimized ? wsNormal : wsMinimized);
        } else {
            parent->SetWindowState(wsMinimized);
        }
        break;
    case cmRollUp: parent->SetRollUpState(!parent->RollUpState()); break;
    case cmMinimizeToTray: parent->MinimizeToTray(); break;
    default: break;
    }
}

// ---- caption ----

TspSkinCaptionObject::TspSkinCaptionObject(TspFormSkinner* AParent, TspDataSkinObject* AData)
    : TspActiveSkinObject(AParent, AData)
{
    // An entry of another type leaves the defaults. Empty rectangles among these fields mean that
    // a feature is off: no FrameRect, no plate; no AnimateSkinRect, no animation.
    auto* d = dynamic_cast<TspDataSkinCaption*>(AData);
    if (!d)
        return;
    DefaultCaption = d->DefaultCaption;
    FontName = d->FontName;
    FontHeight = d->FontHeight;
    FontStyle = d->FontStyle;
    FontColor = d->FontColor;
    ActiveFontColor = d->ActiveFontColor;
    ShadowColor = d->ShadowColor;
    ActiveShadowColor = d->ActiveShadowColor;
    Shadow = d->Shadow;
    Light = d->Light;
    LightColor = d->LightColor;
    ActiveLightColor = d->ActiveLightColor;
    Alignment = d->Alignment;
    TextRct = d->TextRct;
    StretchEffect = d->StretchEffect;
    GlowEffect = d->GlowEffect;
    GlowInActiveEffect = d->GlowInActiveEffect;
    GlowSize = d->GlowSize;
    GlowOffset = d->GlowOffset;
    GlowColor = d->GlowColor;
    GlowActiveColor = d->GlowActiveColor;
    ReflectionEffect = d->ReflectionEffect;
    ReflectionColor = d->ReflectionColor;
    ReflectionActiveColor = d->ReflectionActiveColor;
    ReflectionOffset = d->ReflectionOffset;
    FrameRect = d->FrameRect;
    ActiveFrameRect = d->ActiveFrameRect;
    FrameLeftOffset = d->FrameLeftOffset;
    FrameRightOffset = d->FrameRightOffset;
    FrameTextRect = d->FrameTextRect;
    FullFrame = d->FullFrame;
    VistaGlowEffect = d->VistaGlowEffect;
    VistaGlowInActiveEffect = d->VistaGlowInActiveEffect;
    DividerRect = d->DividerRect;
    InActiveDividerRect = d->InActiveDividerRect;
    DividerTransparent = d->DividerTransparent;
    DividerTransparentColor = d->DividerTransparentColor;
    QuickButtonAlphaMaskPictureIndex = d->QuickButtonAlphaMaskPictureIndex;
    AnimateSkinRect = d->AnimateSkinRect;
    FrameCount = d->FrameCount;
    AnimateInterval = d->AnimateInterval;
    InActiveAnimation = d->InActiveAnimation;
}

// A true answer promises that both the button list and the image list exist and that the list
// holds an item. QuickButtonsWidth and DrawQuickButtons use the two pointers on the strength of
// it.
bool TspSkinCaptionObject::QuickButtonsInUse() const
{
    TspQuickButtonItems* q = Parent->QuickButtons();
    return Parent->SupportNCArea() && q && q->Count() > 0 && Parent->QuickImageList();
}

bool TspSkinCaptionObject::EnableAnimation() const
{
    // The FrameCount test also protects Draw, which divides the animation strip by that number.
    return SkinLoaded() && SD->EnableSkinEffects && !Empty(AnimateSkinRect) && FrameCount > 0;
}

// Fills R in either case; a null result means there is no divider to draw. The choice goes by
// Active, so that has to match the form before the call, and Draw and DrawAlpha set it first.
TBitmap* TspSkinCaptionObject::DividerPicture(TRect& R) const
{
    R = (!Active && !Empty(InActiveDividerRect)) ? InActiveDividerRect : DividerRect;
    return Empty(R) ? nullptr : ActivePicture;
}

// The room to leave for the quick buttons at the left. Three buttons with 16 pixel images take 3 *
// 24 + 5 = 77, and with a divider 10 wide 10 + 72 + 6 = 88. The 8, 6 and 5 repeat the steps
// DrawQuickButtons makes, so the two must change together.
int TspSkinCaptionObject::QuickButtonsWidth() const
{
    if (!QuickButtonsInUse())
        return 0;
    const int n = Parent->QuickButtons()->Count(), iw = Parent->QuickImageList()->Width();
    TRect d;
    if (DividerPicture(d))
        return d.Width() + n * (iw + 8) + 6;
    return n * (iw + 8) + 5;
}

TRect TspSkinCaptionObject::TextRect() const
{
    // Relative to the object's corner. The right margin of the skin piece is kept as the caption
    // grows: a piece 200 wide whose text ends at 180 leaves 20, so a caption 500 wide ends its
    // text at 480.
    TRect r(TextRct.left + QuickButtonsWidth(), TextRct.top, ObjectRect.Width() - (SkinRect.Width() - TextRct.right),
            TextRct.bottom);
    // The plate's borders are taken off as well. In a narrow caption the width may drop to zero or
    // below, which DrawContent checks for.
    if (!Empty(FrameRect)) {
        r.left += FrameTextRect.left;
        r.top += FrameTextRect.top;
        r.right -= FrameRect.Width() - FrameTextRect.right;
    }
    return r;
}

void TspSkinCaptionObject::CaptionImage(TBitmap& Dst, TBitmap* Src, const TRect& R, bool AnimationFrame) const
{
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    // Dst gets its full size even without a piece, because the caller goes on to draw text on it
    // and compares its size.
    if (!Src || Src->Empty() || Empty(R)) {
        Dst.SetSize(w, h);
        return;
    }
    // Where the caption lies in the frame picture: its top or bottom band
    // keeps the fixed ends the frame points give; a side is stretched whole.
    int placement = 0;
    // At the skin's own size nothing needs stretching and 0 leads to the plain copy at the end.
    // Otherwise 1 stands for the top band, 2 for the bottom band, 3 for the left side and 4 for
    // what remains.
    if (w != SkinRect.Width() || h != SkinRect.Height()) {
        if (SkinRect.top <= SD->LTPoint.y && SkinRect.bottom < SD->RTPoint.y)
            placement = 1;
        else if (SkinRect.top >= SD->LBPoint.y && SkinRect.bottom > SD->RBPoint.y)
            placement = 2;
        else if (SkinRect.top <= SD->LTPoint.y && SkinRect.bottom > SD->LBPoint.y)
            placement = 3;
        else
            placement = 4;
    }
    // On a side, an animation frame is scaled as a whole; only the top and bottom bands keep fixed
    // ends.
    if (AnimationFrame && placement > 2)
        placement = 0;
    if (placement != 0 && Parent->SkinHasFramePoints()) {
        if (placement <= 2) {
            // The fixed ends are the parts of the piece outside the frame points: a piece from x 0
            // to 300 with points at 40 and 250 keeps 40 on the left and 50 on the right. A point
            // beyond the piece would give a negative end and counts as 0.
            const int l = std::max(0, static_cast<int>((placement == 1 ? SD->LTPoint.x : SD->LBPoint.x) - SkinRect.left));
            const int r = std::max(0, static_cast<int>(SkinRect.right - (placement == 1 ? SD->RTPoint.x : SD->RBPoint.x)));
            if (l || r) {
                CreateHSkinImage(l, r, &Dst, Src, R, w, h, StretchEffect);
                return;
            }
        } else {
            // The same for a side, with its upper and lower ends kept.
            const int t = std::max(0, static_cast<int>((placement == 3 ? SD->LTPoint.y : SD->RTPoint.y) - SkinRect.top));
            const int b = std::max(0, static_cast<int>(SkinRect.bottom - (placement == 3 ? SD->LBPoint.y : SD->RBPoint.y)));
            if (t || b) {
                CreateVSkinImage(t, b, &Dst, Src, R, w, h, StretchEffect);
                return;
            }
        }
    }
    Dst.SetSize(w, h);
    Dst.Canvas()->CopyRect(TRect(0, 0, w, h), Src->Canvas(), R);
}

// Draws the caption's text with its plate and effects. TR is relative to the object, and OX and OY
// shift it to where the object lies on the canvas, so both are 0 for an off-screen image. ALook
// picks the active colours. AStrip means drawing straight onto an alpha strip, where the frame's
// own text is used and the plate is left out.
void TspSkinCaptionObject::DrawContent(TCanvas* C, int OX, int OY, TRect TR, bool ALook, bool AStrip)
{
    // The object's own Caption wins unless DefaultCaption is set. Where it is empty, the frame's
    // text takes its place if the non-client area is supported, and on a strip the frame's text is
    // used in any case.
    std::string text = DefaultCaption || Parent->SupportNCArea() ? Parent->FrameCaptionText() : Caption;
    if (!DefaultCaption && !Caption.empty())
        text = Caption;
    if (AStrip)
        text = Parent->FrameCaptionText();
    // An empty TextRct means a caption without text, except on a strip, where the caller works out
    // the area itself.
    if (text.empty() || (Empty(TextRct) && !AStrip) || TR.Width() <= 0)
        return;
    TFont* f = C->Font();
    if (Parent->UseSkinFontInCaption) {
        f->SetName(FontName);
        f->SetHeight(FontHeight);
        f->SetStyle(FontStyle);
    } else {
        f->Assign(Parent->DefCaptionFont());
    }
    // Set after the font is chosen, because Assign above would overwrite it.
    if (SD->ResourceStrData())
        f->SetCharset(SD->ResourceStrData()->CharSet());
    // A caption is drawn as written (a title shows no shortcut): measured
    // and shortened the same way, or an "&" in it cuts its end off.
    ShortenWideTextToWidth(C, text, TR.Width(), TspTextPrefix::AsWritten);
    const int tw = WideTextWidth(C, text, TspTextPrefix::AsWritten), th = WideTextHeight(C, text, TspTextPrefix::AsWritten);
    // Centres the text by whole pixels: a rectangle with top 4 and height 22 and a text 15 high
    // give 4 + 11 - 7 = 8.
    int y = TR.top + TR.Height() / 2 - th / 2;
    int x = TR.left;
    // Quick buttons force the text to the middle of the room they leave, whatever Alignment says.
    if (QuickButtonsInUse() || Alignment == taCenter)
        x = TR.left + TR.Width() / 2 - tw / 2;
    else if (Alignment == taRightJustify)
        x = TR.right - tw;
    x += OX;
    y += OY;
    if (f->Height() % 2 != 0)
        --y;
    // Keeps the text calls from filling the background behind the letters.
    C->Brush()->SetStyle(bsClear);
    // The plate behind the text: fixed ends, the middle repeated.
    if (!AStrip && !Empty(FrameRect) && ActivePicture) {
        const TRect src = (ALook && !Empty(ActiveFrameRect)) ? ActiveFrameRect : FrameRect;
        // A full plate spans the object less the buttons' offset on both sides. Otherwise it grows
        // with the text: a plate 60 wide with a text area of 40 becomes 60 + 100 - 40 = 120 for a
        // text 100 wide.
        const int pw = FullFrame ? ObjectRect.Width() - 2 * SD->ButtonsOffset
                                 : FrameRect.Width() + tw - FrameTextRect.Width();
        if (pw > 0) {
            TBitmap plate;
            CreateHSkinImage(FrameLeftOffset, FrameRightOffset, &plate, ActivePicture, src, pw, src.Height(), false);
            C->Draw(FullFrame ? OX + SD->ButtonsOffset : x - FrameTextRect.left, y - FrameTextRect.top, &plate);
        }
    }
    auto put = [&](int dx, int dy, TColor color) {
        C->Font()->SetColor(color);
        TRect r(x + dx, y + dy, x + dx + tw, y + dy + th);
        // Not clipped to its measured width: a glyph's ink may reach past
        // its advance (the last letter of a bold caption).
        DrawWideText(C, text, r, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    };
    // The light and the shadow are drawn first, each one pixel off, so that the text itself covers
    // them.
    if (Light)
        put(-1, -1, ALook ? ActiveLightColor : LightColor);
    if (Shadow)
        put(1, 1, ALook ? ActiveShadowColor : ShadowColor);
    const TColor ink = ALook ? ActiveFontColor : FontColor;
    C->Font()->SetColor(ink);
    TRect r(x, y, x + tw, y + th);
    // At most one effect is used: the reflection goes before the glow plate, and that before the
    // simple glow. On the inactive look a glow needs its own flag, while a strip always allows it.
    // A glow plate that is not allowed leads to plain text, not to the simple glow.
    if (ReflectionEffect)
        DrawWideTextWithReflection(C, r, text, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, ReflectionOffset,
                                   ALook ? ReflectionActiveColor : ReflectionColor);
    else if (VistaGlowEffect && (ALook || VistaGlowInActiveEffect || AStrip))
        DrawWideTextWithGlowPlate(C, r, text, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, ALook ? GlowActiveColor : GlowColor);
    else if (!VistaGlowEffect && GlowEffect && (ALook || GlowInActiveEffect || AStrip))
        DrawWideTextWithGlow(C, r, text, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, GlowOffset, ALook ? GlowActiveColor : GlowColor,
                             GlowSize);
    else
        put(0, 0, ink);
}

namespace {

// The hover background of a quick button: the skin's quick-button piece, or
// its small tool button, or none.
TspDataSkinButtonControl* QuickButtonPiece(TspSkinData* SD)
{
    // The first name the skin knows decides. If that entry is of another type, the cast gives null
    // and the buttons get no hover background.
    for (const char* name : {"officequickbutton", "resizetoolbutton"}) {
        const int i = SD->GetControlIndex(name);
        if (i != -1)
            return dynamic_cast<TspDataSkinButtonControl*>(SD->CtrlList[static_cast<std::size_t>(i)].get());
    }
    return nullptr;
}

}  // namespace

namespace {

// How the pixels an opaque drawing changed in a premultiplied strip end up.
enum class TDrawnAlpha { Opaque, KeepStrips };

// Rectangle D of Strip after an opaque drawing over Before, its earlier
// pixels: the pixels left alone get Before back; the drawn ones become
// opaque, or keep Before's alpha with their colour scaled to it.
void SettleDrawnAlpha(TspBitmap& Strip, const TRect& D, const std::vector<TspColor>& Before, TDrawnAlpha How)
{
    const TRect r(std::max<LONG>(0, D.left), std::max<LONG>(0, D.top), std::min<LONG>(Strip.Width(), D.right),
                  std::min<LONG>(Strip.Height(), D.bottom));
    const int w = D.Width();
    for (int y = r.top; y < r.bottom; ++y) {
        TspColor* d = Strip.GetScanLinePtr(y);
        // Shifts the row so that it can be indexed with strip coordinates: for D with left 30 and
        // width 16, row 2 starts at element 32, and b[30] is data + 32 - 30 + 30. This holds only
        // when Before was taken with the same D.
        const TspColor* b = Before.data() + static_cast<std::ptrdiff_t>(y - D.top) * w - D.left;
        for (int x = r.left; x < r.right; ++x) {
            // Only the colour is compared, since drawing through a canvas may change the alpha
            // byte as well. A pixel painted in the colour it already had counts as untouched.
            if ((d[x] & 0xFFFFFF) == (b[x] & 0xFFFFFF)) {
                d[x] = b[x];
            } else if (How == TDrawnAlpha::Opaque) {
                d[x] |= 0xFF000000u;
            } else {
                const TspColor a = b[x] >> 24;
                // The drawn colour is at full strength while the strip is premultiplied, so it is
                // scaled down to the alpha that is kept: 200 at alpha 128 becomes 100.
                auto scale = [&](int Shift) { return ((((d[x] >> Shift) & 0xFF) * a + 127) / 255) << Shift; };
                d[x] = (a << 24) | scale(16) | scale(8) | scale(0);
            }
        }
    }
}

// The pixels of rectangle D of Strip (rows outside it left out).
std::vector<TspColor> PixelsOf(const TspBitmap& Strip, const TRect& D)
{
    // The buffer has the full size of D even where D sticks out of the strip; those entries stay
    // 0. SettleDrawnAlpha relies on this layout. A negative width or height gives an empty buffer.
    std::vector<TspColor> out(static_cast<std::size_t>(std::max<LONG>(0, D.Width())) *
                              static_cast<std::size_t>(std::max<LONG>(0, D.Height())));
    for (int y = std::max<int>(0, D.top); y < std::min<int>(Strip.Height(), D.bottom); ++y) {
        const TspColor* s = Strip.GetScanLinePtr(y);
        for (int x = std::max<int>(0, D.left); x < std::min<int>(Strip.Width(), D.right); ++x)
            out[static_cast<std::size_t>(y - D.top) * D.Width() + (x - D.left)] = s[x];
    }
    return out;
}

}  // namespace

// Draws the divider and the quick buttons, and on the way sets each visible button's ItemRect,
// which mouse tracking tests against. Call it only when QuickButtonsInUse is true. When Strip is
// given, C has to be that strip's own canvas, because pixels are read back from the strip around
// each drawing.
void TspSkinCaptionObject::DrawQuickButtons(TCanvas* C, TspBitmap* Strip)
{
    TspQuickButtonItems* q = Parent->QuickButtons();
    TCustomImageList* il = Parent->QuickImageList();
    const int iw = il->Width(), ih = il->Height(), h = ObjectRect.Height();
    int x = ObjectRect.left + 5;
    TRect dr;
    if (TBitmap* dp = DividerPicture(dr)) {
        TBitmap div;
        div.SetSize(dr.Width(), dr.Height());
        div.Canvas()->CopyRect(TRect(0, 0, dr.Width(), dr.Height()), dp->Canvas(), dr);
        if (DividerTransparent) {
            div.SetTransparentMode(tmFixed);
            div.SetTransparentColor(DividerTransparentColor);
            div.SetTransparent(true);
        }
        if (Strip) {
            // On a strip the divider keeps the strip's alpha.
            const int top = ObjectRect.top + ObjectRect.Height() / 2 - dr.Height() / 2;
            const TRect at(ObjectRect.left + 3, top, ObjectRect.left + 3 + dr.Width(), top + dr.Height());
            // The pixels have to be saved before the drawing, as they are the only record of the
            // strip's alpha.
            const std::vector<TspColor> before = PixelsOf(*Strip, at);
            C->Draw(at.left, at.top, &div);
            SettleDrawnAlpha(*Strip, at, before, TDrawnAlpha::KeepStrips);
        } else {
            C->Draw(ObjectRect.left + 3, ObjectRect.top + TextRct.Height() / 2 - dr.Height() / 2, &div);
        }
        // The buttons start past the divider: 3 pixels before it, its width and 3 more.
        x = ObjectRect.left + dr.Width() + 6;
    }
    const int y = ObjectRect.top + h / 2 - ih / 2 - 2;
    TspDataSkinButtonControl* piece = QuickButtonPiece(SD);
    TBitmap* piecePic = piece ? PictureAt(SD, piece->PictureIndex) : nullptr;
    // The mask matters only on a strip; an ordinary canvas gets the background as it is.
    TBitmap* maskPic = Strip ? PictureAt(SD, QuickButtonAlphaMaskPictureIndex) : nullptr;
    if (maskPic && maskPic->Empty())
        maskPic = nullptr;
    for (int i = 0; i < q->Count(); ++i) {
        TspQuickButtonItem* it = q->Items(i);
        // A hidden item takes no room and keeps its old ItemRect, so mouse tracking has to test
        // Visible too.
        if (!it->Visible())
            continue;
        // A button is 4 pixels larger than its image, with a gap of 4 to the next: with 16 pixel
        // images the first spans x 5 to 25 and the next starts at 29.
        it->ItemRect = TRect(x, y, x + iw + 4, y + ih + 4);
        x += iw + 8;
        // Tested after the rectangle is set, so an item without an image still has its place and
        // answers the mouse.
        if (it->ImageIndex() < 0)
            continue;
        const TRect look = piece ? (it->Down ? piece->DownSkinRect : piece->ActiveSkinRect) : TRect();
        // The background appears only for an Active item; Down merely decides which of the two
        // pieces is used.
        if (it->Active && piecePic && !Empty(look)) {
            TBitmap bg;
            bg.SetSize(it->ItemRect.Width(), it->ItemRect.Height());
            CreateStretchImage(&bg, piecePic, look, piece->ClRect, true);
            if (Strip)
                BlendQuickButtonBackground(*Strip, it->ItemRect, bg, maskPic, look, piece->ClRect);
            else
                C->Draw(it->ItemRect.left, it->ItemRect.top, &bg);
        }
        const int gx = it->ItemRect.left + it->ItemRect.Width() / 2 - iw / 2;
        const int gy = it->ItemRect.top + it->ItemRect.Height() / 2 - ih / 2;
        if (!Strip) {
            il->Draw(C, gx, gy, it->ImageIndex(), it->Enabled());
            continue;
        }
        // On a strip the glyph's pixels come out opaque.
        const TRect g(gx, gy, gx + iw, gy + ih);
        const std::vector<TspColor> under = PixelsOf(*Strip, g);
        il->Draw(C, gx, gy, it->ImageIndex(), it->Enabled());
        SettleDrawnAlpha(*Strip, g, under, TDrawnAlpha::Opaque);
    }
}

void TspSkinCaptionObject::Draw(TCanvas* Cnvs, bool UpDate)
{
    if (!SkinLoaded() || Empty(ObjectRect))
        return;
    // For the caption Active means that the form is active, not that the pointer is over it. The
    // divider, the text colours and the animation below go by it.
    Active = Parent->GetFormActive();
    const bool animate = EnableAnimation();
    if (animate) {
        // Frame 0 means that no animation frame is shown. An active form starts at frame 1, and an
        // inactive one drops back to 0 unless the skin animates that state too.
        if (!Active && !InActiveAnimation)
            CurrentFrame = 0;
        else if (Active && CurrentFrame == 0)
            CurrentFrame = 1;
    }
    // A handler takes over the whole caption, quick buttons included.
    if (Parent->OnCaptionPaint) {
        RaiseEvent(this, Parent->OnCaptionPaint, Cnvs, ObjectRect, Active);
        return;
    }
    const TRect tr = TextRect();
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    // The inactive look rendered by effect: in the frame's own painting pass
    // the whole band gets it, so the caption adds it only when drawn alone.
    const bool ownInactiveEffect =
        SD->AutoRenderingInActiveImage && !Active && (UpDate || !Parent->SupportNCArea());
    // The images below cover the whole object; the quick buttons go on top.
    TBitmap img;
    bool haveImage = true;
    if (animate && CurrentFrame >= 1 && CurrentFrame <= FrameCount) {
        // One frame of the strip; the text keeps the look being left until
        // the transition ends.
        TRect fr = AnimateSkinRect;
        // A strip taller than the caption piece has its frames stacked from top to bottom,
        // otherwise they lie side by side. Frames count from 1: with 3 frames in a strip 90 high,
        // frame 2 covers rows 30 to 60.
        if (SkinRect.Height() < AnimateSkinRect.Height()) {
            const int fh = AnimateSkinRect.Height() / FrameCount;
            fr = TRect(fr.left, fr.top + (CurrentFrame - 1) * fh, fr.right, fr.top + CurrentFrame * fh);
        } else {
            const int fw = AnimateSkinRect.Width() / FrameCount;
            fr = TRect(fr.left + (CurrentFrame - 1) * fw, fr.top, fr.left + CurrentFrame * fw, fr.bottom);
        }
        CaptionImage(img, ActivePicture, fr, true);
        DrawContent(img.Canvas(), 0, 0, tr, !Active);
    } else if (!Empty(ActiveSkinRect) && (Active || (EnableMorphing() && MorphKf() != 0))) {
        // The active look is built in full even during a transition, since it is the target of the
        // blend below.
        CaptionImage(img, ActivePicture, ActiveSkinRect, false);
        DrawContent(img.Canvas(), 0, 0, tr, true);
        const bool fullyActive = Active && (MorphKf() >= 1 || !EnableMorphing());
        if (!fullyActive) {
            // Between the inactive and the active look: the normal image
            // blended toward the active one.
            TBitmap normal;
            CaptionImage(normal, SkinRectInAPicture ? ActivePicture : Picture, SkinRect, false);
            DrawContent(normal.Canvas(), 0, 0, tr, false);
            // Blending needs images of one size. The mix is made in the normal image, which then
            // replaces the active one; without a blend the normal look is shown alone.
            if (normal.Width() == img.Width() && normal.Height() == img.Height())
                MorphBitmaps(&normal, &img, MorphKind, MorphKf());
            img.Assign(&normal);
            if (ownInactiveEffect)
                ApplyInactiveEffect(&img, SD->InActiveEffect, img.Canvas()->Handle(), 0, 0);
        }
    } else if (!Parent->SupportNCArea() || UpDate) {
        // Reached when the caption is drawn alone or when there is no non-client frame to supply
        // its background.
        CaptionImage(img, SkinRectInAPicture ? ActivePicture : Picture, SkinRect, false);
        DrawContent(img.Canvas(), 0, 0, tr, Active);
        // A skin without its own inactive caption renders one.
        if (ownInactiveEffect)
            ApplyInactiveEffect(&img, SD->InActiveEffect, img.Canvas()->Handle(), 0, 0);
    } else {
        // In the frame's own painting pass the background is already there, so only the text goes
        // on top, straight to the canvas.
        haveImage = false;
    }
    if (haveImage && img.Width() == w && img.Height() == h)
        Cnvs->Draw(ObjectRect.left, ObjectRect.top, &img);
    else
        DrawContent(Cnvs, ObjectRect.left, ObjectRect.top, tr, Active);
    if (QuickButtonsInUse())
        DrawQuickButtons(Cnvs);
}

void TspSkinCaptionObject::BlendQuickButtonBackground(TspBitmap& Strip, const TRect& At, TBitmap& Background,
                                                      TBitmap* Mask, const TRect& Look, const TRect& ClRect)
{
    // Puts a quick button's hover look onto the strip with its alpha. The look is copied into an
    // alpha bitmap, which is made either opaque or translucent by the mask, and is then blended in
    // place.
    const int w = At.Width(), h = At.Height();
    TspBitmap back;
    back.SetSize(w, h);
    back.Canvas()->Draw(0, 0, &Background);
    if (!Mask) {
        back.SetAlpha(255);
    } else {
        // The mask stretched like the look: its fixed margins are the
        // control's, measured from the look's edges.
        const int mw = Mask->Width(), mh = Mask->Height();
        // Right and bottom margins are carried over by distance from the edge: a look 30 wide
        // whose ClRect ends at 25 has a margin of 5, so in a mask 40 wide the centre ends at 35.
        const TRect centre(ClRect.left, ClRect.top, mw - (Look.Width() - ClRect.right),
                           mh - (Look.Height() - ClRect.bottom));
        TBitmap stretched;
        stretched.SetSize(w, h);
        CreateStretchImage(&stretched, Mask, TRect(0, 0, mw, mh), centre, true);
        TspBitmap grey;
        grey.SetSize(w, h);
        grey.Canvas()->Draw(0, 0, &stretched);
        AlphaFromGrayPremultiplied(&back, &grey);
    }
    // Drawn over the strip as it is, so that the alpha the look lacks lets
    // the strip show through.
    BlendOver(Strip, At, back);
}

void TspSkinCaptionObject::DrawAlpha(TspBitmap* ABitMap)
{
    if (!ABitMap || ABitMap->Empty() || !SkinLoaded() || Empty(ObjectRect))
        return;
    Active = Parent->FFormActive;
    // The part of the strip the caption covers, kept aside: the pixels the
    // drawing changes become opaque, all others keep the strip's alpha.
    const TRect r(std::max<LONG>(0, ObjectRect.left), std::max<LONG>(0, ObjectRect.top),
                  std::min<LONG>(ABitMap->Width(), ObjectRect.right), std::min<LONG>(ABitMap->Height(), ObjectRect.bottom));
    if (Empty(r))
        return;
    // Counted from the object's corner, since DrawContent adds the object's position itself.
    TRect work(0, 0, ObjectRect.Width(), ObjectRect.Height());
    if (QuickButtonsInUse()) {
        // Comes before the pixels are saved below. The buttons settle their own alpha, so the last
        // step treats them as part of the strip and does not make their translucent parts opaque.
        DrawQuickButtons(ABitMap->Canvas(), ABitMap);
        work.left += QuickButtonsWidth();
    }
    const std::vector<TspColor> before = PixelsOf(*ABitMap, r);
    if (VistaGlowEffect) {
        // Keeps the text away from the ends so that the glow around it has room, 6 pixels for the
        // glow plate and 3 for the simple glow.
        work.left += 6;
        work.right -= 6;
    } else if (GlowEffect) {
        work.left += 3;
        work.right -= 3;
    }
    DrawContent(ABitMap->Canvas(), ObjectRect.left, ObjectRect.top, work, Active, true);
    SettleDrawnAlpha(*ABitMap, r, before, TDrawnAlpha::Opaque);
}

// A full border is drawn by the form component, so the object is redrawn there. Otherwise the
// window is told to paint its non-client area, which SendMessage completes before it returns. A
// form without a window handle has nothing to repaint.
void TspSkinCaptionObject::RepaintCaption()
{
    if (Parent->FullBorderShown())
        ReDraw();
    else if (Parent->Form()->HandleAllocated())
        SendMessage(Parent->Form()->Handle(), WM_NCPAINT, 0, 0);
}

// Finds the quick button under the pointer and brings the Active flags, the picture and the hint
// in line with it. Passing -1, -1 means that the pointer is over none. Disabled and hidden buttons
// are not found.
void TspSkinCaptionObject::TrackQuickButtons(int X, int Y)
{
    TspQuickButtonItems* q = Parent->QuickButtons();
    if (!q || q->Count() == 0)
        return;
    OldActiveQuickButton = ActiveQuickButton;
    ActiveQuickButton = -1;
    for (int i = 0; i < q->Count(); ++i) {
        TspQuickButtonItem* it = q->Items(i);
        if (it->Enabled() && it->Visible() && Inside(it->ItemRect, TPoint(X, Y))) {
            ActiveQuickButton = i;
            break;
        }
    }
    bool changed = false;
    for (int i = 0; i < q->Count(); ++i) {
        // The button whose menu is open keeps its look while the pointer moves elsewhere;
        // ReleaseMenuQuickButton clears it.
        if (i == PopupMenuQuickButton)
            continue;
        TspQuickButtonItem* it = q->Items(i);
        const bool a = i == ActiveQuickButton;
        changed = changed || it->Active != a;
        it->Active = a;
    }
    // Repainting only on a change keeps moves within one button from painting the frame again and
    // again.
    if (changed || OldActiveQuickButton != ActiveQuickButton)
        RepaintCaption();
    TspSkinHint* hint = Parent->SkinHint();
    if (!hint || !Parent->QuickButtonsShowHint)
        return;
    // The hint is started once, on entering a button, and hidden when the pointer leaves the
    // buttons altogether.
    if (ActiveQuickButton != -1 && ActiveQuickButton != OldActiveQuickButton) {
        if (!q->Items(ActiveQuickButton)->Hint.empty())
            hint->ActivateHint2(q->Items(ActiveQuickButton)->Hint);
    } else if (changed && ActiveQuickButton == -1) {
        hint->HideHint();
    }
}

void TspSkinCaptionObject::ShowQuickButtonMenu(const TRect& R, TspSkinPopupMenu* Menu)
{
    Parent->HideGlowLayers();
    // ItemRect is in window coordinates and the menu opens on the screen, so the rectangle is
    // converted first.
    Menu->PopupFromRect(Parent->ObjectScreenRect(R), false);
}

void TspSkinCaptionObject::ReleaseMenuQuickButton()
{
    TspQuickButtonItems* q = Parent->QuickButtons();
    if (PopupMenuQuickButton == -1)
        return;
    // The index is checked again because the list may have changed while the menu was open. The
    // index itself is cleared below in either case, or tracking would go on skipping that
    // position.
    if (q && PopupMenuQuickButton < q->Count()) {
        q->Items(PopupMenuQuickButton)->Active = false;
        q->Items(PopupMenuQuickButton)->Down = false;
    }
    PopupMenuQuickButton = -1;
    RepaintCaption();
}

// Leaves Active alone, because on the caption that flag follows the form and not the pointer.
void TspSkinCaptionObject::MouseEnter()
{
    FMouseIn = true;
    Parent->DoMouseEnterEvent(IDName);
}

void TspSkinCaptionObject::MouseLeave()
{
    FMouseIn = false;
    const TLifeWatch self(this);
    Parent->DoMouseLeaveEvent(IDName);
    if (self.Gone())
        return;
    if (QuickButtonsInUse()) {
        // With both indexes cleared first, TrackQuickButtons repaints only if a button really
        // loses its Active flag.
        ActiveQuickButton = OldActiveQuickButton = -1;
        TrackQuickButtons(-1, -1);
    }
}

void TspSkinCaptionObject::MouseMove(int X, int Y)
{
    const TLifeWatch self(this);
    TspActiveSkinObject::MouseMove(X, Y);
    if (!self.Gone() && QuickButtonsInUse())
        TrackQuickButtons(X, Y);
}

void TspSkinCaptionObject::MouseDown(int X, int Y, TMouseButton Button)
{
    // A frame drawn in the client area has no platform caption to move the
    // form by: the press on the caption starts the form's own drag.
    if (!Parent->SupportNCArea() && Parent->NCDraggAble && Parent->WindowState() != wsMaximized)
        Parent->BeginFormDrag(X, Y);
    const TLifeWatch self(this);
    TspActiveSkinObject::MouseDown(X, Y, Button);
    if (self.Gone() || !QuickButtonsInUse())
        return;
    // The press may come without a move before it, so the button under the pointer is looked up
    // again.
    TrackQuickButtons(X, Y);
    TspQuickButtonItems* q = Parent->QuickButtons();
    if (Button == mbLeft && ActiveQuickButton != -1) {
        for (int i = 0; i < q->Count(); ++i) {
            TspQuickButtonItem* it = q->Items(i);
            if (i == ActiveQuickButton)
                it->Down = true;
            else
                it->Down = it->Active = false;
        }
        TspQuickButtonItem* it = q->Items(ActiveQuickButton);
        // A press on the button whose menu is already open does not open it a second time and is
        // handled as a plain press.
        if (it->PopupMenu() && PopupMenuQuickButton != ActiveQuickButton) {
            // The button stays down until the form's menu chain closes.
            RepaintCaption();
            // Set before the menu opens: tracking spares this button only while the index names
            // it, and ReleaseMenuQuickButton needs the index to bring it up again.
            PopupMenuQuickButton = ActiveQuickButton;
            MouseCaptureQuickButton = -1;
            ShowQuickButtonMenu(it->ItemRect, it->PopupMenu());
        } else {
            // Without a menu the button is held until the release.
            MouseCaptureQuickButton = ActiveQuickButton;
        }
        RepaintCaption();
    }
    // The menu's handlers may have rebuilt the buttons.
    if (ActiveQuickButton != -1 && ActiveQuickButton < q->Count()) {
        TspQuickButtonItem* it = q->Items(ActiveQuickButton);
        RaiseEvent(this, it->OnMouseDown, this, Button, TShiftState{}, X, Y);
        if (self.Gone())
            return;
    }
    if (Parent->SkinHint() && Parent->QuickButtonsShowHint)
        Parent->SkinHint()->HideHint();
}

void TspSkinCaptionObject::MouseUp(int X, int Y, TMouseButton Button)
{
    // The form's event comes first, and a false answer means that the caption is gone.
    if (!RaiseEvent(this, Parent->OnMouseUpEvent, IDName, X, Y, ObjectRect, Button))
        return;
    if (!Parent->SupportNCArea())
        return;
    TspQuickButtonItems* q = Parent->QuickButtons();
    if (!QuickButtonsInUse())
        ActiveQuickButton = -1;
    else
        TrackQuickButtons(X, Y);
    // The button was pressed but the pointer left it before the release: it comes up without a
    // click.
    if (ActiveQuickButton == -1 && MouseCaptureQuickButton != -1 && MouseCaptureQuickButton < q->Count()) {
        q->Items(MouseCaptureQuickButton)->Down = false;
        q->Items(MouseCaptureQuickButton)->Active = false;
    }
    MouseCaptureQuickButton = -1;
    if (ActiveQuickButton == -1 || Button != mbLeft) {
        // A right click on a full border's caption opens the system menu,
        // as a right click on the ordinary frame's caption does.
        if (Button == mbRight && Parent->FullBorderShown()) {
            Parent->FBorderLayer->MouseCaptureObject = -1;
            if (!Parent->DisableSystemMenu && ActiveQuickButton == -1) {
                // The menu needs a screen position, so the cursor is asked for it; X and Y are
                // relative to the frame.
                POINT c{};
                GetCursorPos(&c);
                Parent->PopupSystemMenu(TPoint(c.x, c.y));
            }
        }
        return;
    }
    TspQuickButtonItem* it = q->Items(ActiveQuickButton);
    // Read before the loop clears it. A click needs the press and the release on the same button,
    // as a button the press did not start on is not Down. The loop spares the button whose menu is
    // open.
    const bool wasDown = it->Down;
    for (int i = 0; i < q->Count(); ++i)
        if (i != PopupMenuQuickButton)
            q->Items(i)->Down = false;
    RepaintCaption();
    // The handler may free the form: nothing of it is touched afterwards.
    if (wasDown && it->OnClick)
        RaiseEvent(this, it->OnClick, this);
}
