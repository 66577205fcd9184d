/*
 * Builds a modal colour window, keeps its parts showing one colour while it is open, and hands the
 * result back on OK. A choice in the edits or the grids ends in ShowChosenColor, which updates the
 * sample, the other fields and the picture. A click in the picture takes a detour: it sets
 * PSPColor, writes the R, G and B edits, and lets their change events carry the colour on.
 * PSPColor is the colour the picture's markers stand for, and the markers are XOR drawn, so they
 * have to be erased before PSPColor changes and drawn again afterwards. The part pointers are
 * valid only while Execute runs.
 */
#include "skin/lists/SkinColorDialog.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Regions.h"
#include "platform/rtl/Checked.h"
#include "platform/rtl/SysUtils.h"
#include "skin/core/ParentBackground.h"
#include "skin/core/ResourceStrData.h"
#include "skin/lists/SkinDialogForms.h"

#include <algorithm>
#include <cmath>

namespace {

// Side of the square picture in pixels; the ring and the bitmap use the same size.
constexpr int kPicture = 195;
// First and last pixel of the inner square on both axes, both included. The distance of 106 is the
// divisor that turns a position into 0 to 1, so the literal 106 further down must change together
// with these.
constexpr int kSquareLo = 44, kSquareHi = 150;

// Limits what the edit holds before callers narrow it to a byte. Without the clamp a value of 300
// would wrap to 44 instead of becoming 255.
int EditValue(TspSkinTrackEdit* E, int Lo, int Hi) { return std::clamp(E->Value(), Lo, Hi); }

// Sets the edit's value; its OnChange runs only when the text changes.
void SetEditValue(TspSkinTrackEdit* E, int V) { E->SetValue(V); }

// The pixel's angle around (CX, CY) in whole degrees from the upward
// direction, clockwise; 360 counts as 0.
int AngleFromTop(int X, int Y, int CX, int CY)
{
    // Swapping the usual atan2 arguments and flipping y puts zero at the top and makes the angle
    // grow clockwise: a point straight right of the centre gives atan2(positive, 0) = 90, one
    // straight left gives -90, which becomes 270 below.
    const double a = std::atan2(static_cast<double>(X - CX), static_cast<double>(CY - Y)) * 180 / M_PI;
    // Rounding can reach 360, for example from 359.6. The next line folds that to 0, so the result
    // stays within 0 to 359 and can index a 360-entry table.
    int d = static_cast<int>(Round(a < 0 ? a + 360 : a));
    return d >= 360 ? d - 360 : d;
}

// Writes straight into the bitmap's memory, four bytes a pixel in blue, green, red, alpha order.
// The bitmap must be pf32bit and the point must lie inside it, as nothing is checked here.
void PutPixel(TBitmap* B, int X, int Y, TRGB C)
{
    auto* p = static_cast<std::uint8_t*>(B->ScanLine(Y)) + static_cast<std::ptrdiff_t>(X) * 4;
    p[0] = C.B;
    p[1] = C.G;
    p[2] = C.R;
    p[3] = 255;
}

}  // namespace

TspSkinColorDialog::TspSkinColorDialog(TComponent* AOwner)
    : TComponent(AOwner), FDefaultLabelFont(std::make_unique<TFont>()), FDefaultButtonFont(std::make_unique<TFont>()),
      FDefaultEditFont(std::make_unique<TFont>())
{
    for (TFont* f : {FDefaultLabelFont.get(), FDefaultButtonFont.get(), FDefaultEditFont.get()})
        InitSkinDefaultFont(*f);
    // Custom colour slots start out white; Execute replaces the whole set after an OK.
    CustomColorValues.fill(static_cast<TColor>(0xFFFFFF));
}

TspSkinColorDialog::~TspSkinColorDialog() = default;

// The defaults given here repeat the initial values of the members in the class, such as 200 for
// AlphaBlendValue. Change both places together, or the published default no longer describes a new
// dialog.
void TspSkinColorDialog::DeclarePublished(TPublisher<TspSkinColorDialog>& P)
{
    using C = TspSkinColorDialog;
    P.Property("Color", &C::Color, &C::SetColor, TColor(0));
    P.Property("Caption", &C::Caption, &C::SetCaption, "Set color");
    P.Property("SkinData", &C::SkinData, &C::SetSkinData);
    P.Property("CtrlSkinData", &C::CtrlSkinData, &C::SetCtrlSkinData);
    P.Property("ButtonSkinDataName", &C::ButtonSkinDataName, &C::SetButtonSkinDataName, "button");
    P.Property("LabelSkinDataName", &C::LabelSkinDataName, &C::SetLabelSkinDataName, "stdlabel");
    P.Property("EditSkinDataName", &C::EditSkinDataName, &C::SetEditSkinDataName, "edit");
    P.Property("DefaultLabelFont", &C::DefaultLabelFont, &C::SetDefaultLabelFont);
    P.Property("DefaultButtonFont", &C::DefaultButtonFont, &C::SetDefaultButtonFont);
    P.Property("DefaultEditFont", &C::DefaultEditFont, &C::SetDefaultEditFont);
    P.Property("UseSkinFont", &C::UseSkinFont, &C::SetUseSkinFont, true);
    P.Property("AlphaBlend", &C::AlphaBlend, &C::SetAlphaBlend, false);
    P.Property("AlphaBlendAnimation", &C::AlphaBlendAnimation, &C::SetAlphaBlendAnimation, false);
    P.Property("AlphaBlendValue", &C::AlphaBlendValue, &C::SetAlphaBlendValue, 200);
    P.Property("GroupBoxTransparentMode", &C::GroupBoxTransparentMode, &C::SetGroupBoxTransparentMode, false);
}

// Drops a skin data link when that component is freed, so no dangling pointer stays behind. The
// two tests are independent because one component may serve as both SkinData and CtrlSkinData, and
// then both links must go.
void TspSkinColorDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FSD)
        FSD = nullptr;
    if (AComponent == FCtrlSD)
        FCtrlSD = nullptr;
}

// Looks a caption up in the control skin's string resources. Default is used when there is no
// skin, no string resource or an empty entry, so a partly translated resource still gives each
// button a text.
std::string TspSkinColorDialog::ResText(const char* Key, const char* Default) const
{
    if (FCtrlSD && FCtrlSD->ResourceStrData()) {
        std::string s = FCtrlSD->ResourceStrData()->GetResStr(Key);
        if (!s.empty())
            return s;
    }
    return Default;
}

bool TspSkinColorDialog::Execute()
{
    // The unique_ptr decides when the window goes, although Application is its owner. The controls
    // created below are owned by the form and are freed with it, so they are never deleted singly.
    auto form = std::make_unique<TForm>(Application);
    DialogForm = form.get();
    form->SetBorderStyle(bsDialog);
    form->SetCaption(FCaption);
    form->SetPosition(poScreenCenter);
    // The blend value is narrowed to a byte here, so it has to lie within 0 to 255.
    SkinDialogForm(form.get(), {FSD, FCtrlSD, FAlphaBlend, FAlphaBlendAnimation, static_cast<std::uint8_t>(FAlphaBlendValue)});
    form->SetClientWidth(378);

    ColorGrid = new TspSkinColorGrid(form.get());
    ColorGrid->SetParent(form.get());
    ColorGrid->SetBorderStyle(TspSkinBorderStyle::bvNone);
    ColorGrid->SetTransparentMode(FGroupBoxTransparentMode);
    ColorGrid->SetRowCount(8);
    ColorGrid->SetColCount(6);
    ColorGrid->SetBounds(5, 5, 167, 195);
    ColorGrid->SetSkinDataName("groupbox");
    ColorGrid->SetSkinData(FCtrlSD);
    ColorGrid->SetCaption(ResText("COLORGRID_CAP", "Basic colors"));
    ColorGrid->OnChange = MakeEvent(this, &TspSkinColorDialog::ColorGridChange);

    CustomColorGrid = new TspSkinCustomColorGrid(form.get());
    CustomColorGrid->SetParent(form.get());
    CustomColorGrid->SetTransparentMode(FGroupBoxTransparentMode);
    CustomColorGrid->SetBounds(5, ColorGrid->Top() + ColorGrid->Height() + 10, 167, 68);
    CustomColorGrid->SetSkinDataName("groupbox");
    CustomColorGrid->SetSkinData(FCtrlSD);
    CustomColorGrid->SetCaption(ResText("CUSTOMCOLORGRID_CAP", "Custom colors"));
    CustomColorGrid->OnChange = MakeEvent(this, &TspSkinColorDialog::CustomColorGridChange);
    // The grid works on the stored custom colours from here on. They are fetched back only after
    // OK, so colours added before a Cancel are dropped.
    CustomColorGrid->CustomColorValues = CustomColorValues;
    CustomColorGrid->FColorsCount = CustomColorValuesCount;

    PalettePSPPanel = new TspEmptyControl(form.get());
    PalettePSPPanel->SetParent(form.get());
    PalettePSPPanel->SetBounds(ColorGrid->Left() + ColorGrid->Width() + 5, 5, kPicture, kPicture);
    PalettePSP = new TImage(form.get());
    PalettePSP->SetParent(PalettePSPPanel);
    PalettePSP->SetBounds(0, 0, kPicture, kPicture);
    TBitmap* pic = PalettePSP->Picture()->Bitmap();
    // PutPixel addresses four bytes a pixel, so this format must be set before anything is drawn.
    pic->SetPixelFormat(pf32bit);
    pic->SetSize(kPicture, kPicture);
    PalettePSP->OnMouseDown = MakeEvent(this, &TspSkinColorDialog::PictureMouseDown);
    PalettePSP->OnMouseMove = MakeEvent(this, &TspSkinColorDialog::PictureMouseMove);
    PalettePSP->OnMouseUp = MakeEvent(this, &TspSkinColorDialog::PictureMouseUp);
    ClickImg = czpspPnone;
    // The picture starts from black, whatever FColor is. DrawPalette draws its first markers for
    // this known colour, and the RGBEditChange call further down moves them to the real one.
    PSPColor.SetRGB({0, 0, 0});

    // The edits are track edits, each beside its label, their sliders
    // opening to the left.
    const int gridBottom = ColorGrid->Top() + ColorGrid->Height();
    auto label = [&](const char* text, int left, int top) {
        auto* l = new TspSkinStdLabel(form.get());
        l->SetParent(form.get());
        l->SetDefaultFont(FDefaultLabelFont.get());
        l->SetUseSkinFont(FUseSkinFont);
        l->SetSkinData(FCtrlSD);
        l->SetCaption(text);
        l->SetLeft(left);
        l->SetTop(top);
        return l;
    };
    auto edit = [&](int left, int top, int max, int sliderWidth, void (TspSkinColorDialog::*change)(TObject*)) {
        auto* e = new TspSkinTrackEdit(form.get());
        e->SetParent(form.get());
        e->SetPopupKind(tbpLeft);
        e->SetBounds(left, top, 50, 21);
        e->SetSkinData(FCtrlSD);
        e->SetJumpWhenClick(true);
        e->SetMinValue(0);
        e->SetMaxValue(max);
        e->SetTrackBarWidth(sliderWidth);
        e->SetValue(0);
        // Hooked up only after the range and the starting value are set, so that setup cannot run
        // the handler while other edits are still missing.
        e->OnChange = MakeEvent(this, change);
        return e;
    };
    const int left = PalettePSPPanel->Left();
    auto* rl = label("R:", left, gridBottom + 12);
    // Positions are chained from the actual sizes of the controls before, so a label whose text
    // comes out wider pushes its edits to the right instead of being covered.
    REdit = edit(rl->Left() + rl->Width() + 5, gridBottom + 10, 255, 200, &TspSkinColorDialog::RGBEditChange);
    label("G:", left, REdit->Top() + REdit->Height() + 12);
    GEdit = edit(REdit->Left(), REdit->Top() + REdit->Height() + 10, 255, 200, &TspSkinColorDialog::RGBEditChange);
    label("B:", left, GEdit->Top() + GEdit->Height() + 12);
    BEdit = edit(REdit->Left(), GEdit->Top() + GEdit->Height() + 10, 255, 200, &TspSkinColorDialog::RGBEditChange);
    const int col2 = REdit->Left() + REdit->Width() + 5;
    auto* hl = label("H:", col2, gridBottom + 12);
    HEdit = edit(hl->Left() + hl->Width() + 5, gridBottom + 10, 359, 250, &TspSkinColorDialog::HSVEditChange);
    label("S:", col2, HEdit->Top() + HEdit->Height() + 12);
    SEdit = edit(HEdit->Left(), HEdit->Top() + HEdit->Height() + 10, 100, 120, &TspSkinColorDialog::HSVEditChange);
    label("L:", col2, SEdit->Top() + SEdit->Height() + 12);
    // LEdit is created last, and the change handlers take a null LEdit to mean that the edits are
    // not complete. An edit added later should be created before it.
    LEdit = edit(HEdit->Left(), SEdit->Top() + SEdit->Height() + 10, 100, 120, &TspSkinColorDialog::HSVEditChange);

    ColorViewer = new TspColorViewer(form.get());
    ColorViewer->SetParent(form.get());
    // The sample is a square filling what is left beside the H edit, its right edge flush with the
    // picture's: with the panel at 177 and 195 wide, it ends at 372.
    const int side = PalettePSPPanel->Left() + PalettePSPPanel->Width() - (HEdit->Left() + HEdit->Width()) - 5;
    ColorViewer->SetBounds(HEdit->Left() + HEdit->Width() + 5, PalettePSPPanel->Top() + PalettePSPPanel->Height() + 10,
                           side, side);

    auto button = [&](int bleft, int width, const std::string& caption) {
        auto* b = new TspSkinButton(form.get());
        b->SetParent(form.get());
        b->SetDefaultFont(FDefaultButtonFont.get());
        b->SetUseSkinFont(FUseSkinFont);
        b->SetSkinDataName(FButtonSkinDataName);
        b->SetSkinData(FCtrlSD);
        b->SetBounds(bleft, LEdit->Top() + LEdit->Height() + 15, width, 25);
        b->SetDefaultHeight(25);
        b->SetCaption(caption);
        return b;
    };
    OkButton = button(5, 70, ResText("MSG_BTN_OK", "OK"));
    OkButton->SetModalResult(mrOk);
    OkButton->SetDefault(true);
    CancelButton = button(90, 70, ResText("MSG_BTN_CANCEL", "Cancel"));
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetCancel(true);
    AddCustomColorButton =
        button(PalettePSPPanel->Left(), PalettePSPPanel->Width(), ResText("ADDCUSTOMCOLORBUTTON_CAP", "Add to Custom Colors"));
    AddCustomColorButton->OnClick = MakeEvent(this, &TspSkinColorDialog::AddCustomColorClick);
    form->SetClientHeight(AddCustomColorButton->Top() + AddCustomColorButton->Height() + 10);

    // Has to come before the colour is passed on below. ShowChosenColor starts by drawing the
    // markers to erase them; with none on the picture yet, that pass would leave a stray pair
    // behind.
    DrawPalette();
    ColorViewer->SetColorValue(FColor);
    ColorGrid->SetColorValue(FColor);
    std::uint8_t r = 0, g = 0, b = 0;
    ColorToRGBBytes(FColor, r, g, b);
    SetEditValue(REdit, r);
    SetEditValue(GEdit, g);
    SetEditValue(BEdit, b);
    // An edit without a window yet tells no change: bring the rest in line.
    RGBEditChange(REdit);

    // Closing the window counts as Cancel.
    const bool ok = form->ShowModal() == mrOk;
    // The results are read while the controls still exist, as the reset below frees them. Any
    // other way of closing leaves FColor and the custom colours as they were.
    if (ok) {
        FColor = ColorViewer->ColorValue();
        CustomColorValues = CustomColorGrid->CustomColorValues;
        CustomColorValuesCount = CustomColorGrid->FColorsCount;
    }
    form.reset();
    // The parts died with the form. Clearing the pointers lets the null tests in the handlers and
    // drawing methods work again, also while the next Execute is building its window.
    DialogForm = nullptr;
    ColorGrid = nullptr;
    CustomColorGrid = nullptr;
    PalettePSPPanel = nullptr;
    PalettePSP = nullptr;
    ColorViewer = nullptr;
    REdit = GEdit = BEdit = HEdit = SEdit = LEdit = nullptr;
    OkButton = CancelButton = AddCustomColorButton = nullptr;
    return ok;
}

// ---- keeping the parts in step ------------------------------------------------------------

void TspSkinColorDialog::ShowSample(std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    ColorViewer->SetColorValue(RGBBytesToColor(R, G, B));
}

// LEdit carries the value of the HSV model, not the HSL lightness the picture's square shows.
// RGBToHSV and HSVToRGB take their arguments in the order value, saturation, hue.
void TspSkinColorDialog::SetHSVEdits(std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    int v = 0, s = 0, h = 0;
    RGBToHSV(R, G, B, v, s, h);
    SetEditValue(HEdit, h);
    SetEditValue(SEdit, s);
    SetEditValue(LEdit, v);
}

void TspSkinColorDialog::SetRGBEdits(std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    SetEditValue(REdit, R);
    SetEditValue(GEdit, G);
    SetEditValue(BEdit, B);
}

// A colour chosen in one place shows in the sample, in the fields it did
// not come from and, unless the picture chose it, in the picture. The
// fields' own change handlers stay quiet meanwhile.
void TspSkinColorDialog::ShowChosenColor(std::uint8_t R, std::uint8_t G, std::uint8_t B, TColorSource From)
{
    // The old flags are saved and put back rather than simply cleared, so a call made while a
    // caller already holds them set does not release them early.
    const bool oldRGB = RGBStopCheck, oldHSL = HSLStopCheck;
    RGBStopCheck = HSLStopCheck = true;
    ShowSample(R, G, B);
    if (From != TColorSource::RGBFields)
        SetRGBEdits(R, G, B);
    if (From != TColorSource::HSVFields)
        SetHSVEdits(R, G, B);
    // When the picture chose the colour, PSPColor already holds it and ApplyPoint does the
    // redrawing. Setting PSPColor from RGB here would lose the chosen hue for black or grey, which
    // have none. Otherwise the order matters: erase the markers for the old colour, change it,
    // then draw square and markers anew.
    if (!FromPSP) {
        DrawMarkers();
        PSPColor.SetRGB({R, G, B});
        UpdatePalette();
    }
    RGBStopCheck = oldRGB;
    HSLStopCheck = oldHSL;
}

// Handles a change in any of the three edits by reading them all. It also runs when
// SetRGBEditsFromPicture writes them, and that is how a picture click reaches the sample and the
// H, S and L fields.
void TspSkinColorDialog::RGBEditChange(TObject*)
{
    if (RGBStopCheck || !REdit || !GEdit || !BEdit || !LEdit)
        return;
    ShowChosenColor(static_cast<std::uint8_t>(EditValue(REdit, 0, 255)),
                    static_cast<std::uint8_t>(EditValue(GEdit, 0, 255)),
                    static_cast<std::uint8_t>(EditValue(BEdit, 0, 255)), TColorSource::RGBFields);
}

// Converts the H, S and L edits to RGB and passes that on. The source is given as HSVFields so the
// three are not rewritten from the rounded RGB while the user is typing in them.
void TspSkinColorDialog::HSVEditChange(TObject*)
{
    if (HSLStopCheck || !LEdit)
        return;
    std::uint8_t r = 0, g = 0, b = 0;
    HSVToRGB(EditValue(LEdit, 0, 100), EditValue(SEdit, 0, 100), EditValue(HEdit, 0, 359), r, g, b);
    ShowChosenColor(r, g, b, TColorSource::HSVFields);
}

// Serves both grids; Sender tells which one holds the new colour. As a grid is neither group of
// edits, ShowChosenColor then fills all six.
void TspSkinColorDialog::ColorGridChange(TObject* Sender)
{
    if (!LEdit)
        return;  // still being built
    const TColor c = Sender == CustomColorGrid ? CustomColorGrid->ColorValue() : ColorGrid->ColorValue();
    std::uint8_t r = 0, g = 0, b = 0;
    ColorToRGBBytes(c, r, g, b);
    ShowChosenColor(r, g, b, TColorSource::Grid);
}

void TspSkinColorDialog::CustomColorGridChange(TObject* Sender) { ColorGridChange(Sender); }

// Takes the colour from the sample, which shows the latest choice wherever it was made.
void TspSkinColorDialog::AddCustomColorClick(TObject*) { CustomColorGrid->AddColor(ColorViewer->ColorValue()); }

// Must run with RGBStopCheck off, since the change events of the edits do the work. Edits are
// written one at a time, so the handler may run up to three times with a partly new colour before
// the last one completes it. FromPSP keeps those runs off the picture, whose markers are erased at
// that moment.
void TspSkinColorDialog::SetRGBEditsFromPicture()
{
    FromPSP = true;
    const TRGB c = PSPColor.RGB();
    SetRGBEdits(c.R, c.G, c.B);
    FromPSP = false;
}

// ---- the picture ----------------------------------------------------------------------------

void TspSkinColorDialog::DrawPalette()
{
    if (!PalettePSP)
        return;
    TBitmap* pic = PalettePSP->Picture()->Bitmap();
    // Around the ring: what the form shows there with a skin that has a
    // panel piece, the button face otherwise.
    if (FCtrlSD && !FCtrlSD->Empty && FCtrlSD->GetControlIndex("panel") != -1) {
        // The background is drawn into a bitmap of the panel's size first and then copied, so the
        // picture's corners and the gap between ring and square blend in with the form.
        TBitmap under;
        under.SetSize(PalettePSPPanel->Width(), PalettePSPPanel->Height());
        DrawParentBackground(PalettePSPPanel, under.Canvas());
        pic->Canvas()->Draw(0, 0, &under);
    } else {
        pic->Canvas()->Brush()->SetStyle(bsSolid);
        pic->Canvas()->Brush()->SetColor(clBtnFace);
        pic->Canvas()->FillRect(TRect(0, 0, kPicture, kPicture));
    }
    // The ring's colours are worked out once for each degree instead of for each pixel. Entry 0
    // and entry 359 are both red, the two ends of the hue scale.
    TRGB hue[360];
    for (int i = 0; i < 360; ++i) {
        TPSPColor c;
        c.SetHSL({i / 359.0, 1.0, 0.47});
        hue[i] = c.RGB();
    }
    HRGN outer = CreateEllipticRgn(0, 0, kPicture, kPicture);
    HRGN inner = CreateEllipticRgn(20, 20, 175, 175);
    for (int y = 0; y < kPicture; ++y)
        for (int x = 0; x < kPicture; ++x)
            if (PtInRegion(outer, x, y) && !PtInRegion(inner, x, y))
                PutPixel(pic, x, y, hue[359 - AngleFromTop(x, y, 98, 98)]);
    DeleteObject(outer);
    DeleteObject(inner);
    DrawSquare();
    // The markers are drawn with a white XOR pen: they show over pale and
    // dark colours alike, and drawing them again erases them.
    TCanvas* cv = pic->Canvas();
    cv->Pen()->SetColor(clWhite);
    cv->Pen()->SetMode(pmXor);
    cv->Brush()->SetStyle(bsClear);
    DrawMarkers();
    PalettePSP->Invalidate();
}

// Fills the square for PSPColor's hue: pixel 44 stands for 0, 97 for 53 / 106 = 0.5 and 150 for 1.
// This paints over a marker inside the square, but not the ring's marker or the part of a circle
// that sticks out over the edge; those need the XOR erase beforehand.
void TspSkinColorDialog::DrawSquare()
{
    TBitmap* pic = PalettePSP->Picture()->Bitmap();
    const double h = PSPColor.HSL().H;
    for (int y = kSquareLo; y <= kSquareHi; ++y)
        for (int x = kSquareLo; x <= kSquareHi; ++x) {
            TPSPColor c;
            c.SetHSL({h, (x - kSquareLo) / 106.0, (y - kSquareLo) / 106.0});
            PutPixel(pic, x, y, c.RGB());
        }
}

// Circles of radius 5 on the square (saturation across, lightness down) and
// on the ring (red at the top, hue counter-clockwise), in the picture
// canvas's XOR pen.
void TspSkinColorDialog::DrawMarkers()
{
    if (!PalettePSP)
        return;
    TCanvas* cv = PalettePSP->Picture()->Bitmap()->Canvas();
    const THSL hsl = PSPColor.HSL();
    // The inverse of the mapping in DrawSquare: a saturation of 0.5 gives 44 + 53 = 97.
    const int sx = kSquareLo + static_cast<int>(Round(106 * hsl.S));
    const int sy = kSquareLo + static_cast<int>(Round(106 * hsl.L));
    cv->Ellipse(sx - 5, sy - 5, sx + 5, sy + 5);
    // Screen y grows downwards, so 270 degrees is the top. Hue 0 gives 270 and the point (97, 10);
    // hue 0.25 gives 180 and (10, 97), on the left. The radius of 87 runs about midway between the
    // ring's edges.
    const double angle = (270 - static_cast<int>(Round(360 * hsl.H))) * M_PI / 180;
    const int rx = 97 + static_cast<int>(Round(87 * std::cos(angle)));
    const int ry = 97 + static_cast<int>(Round(87 * std::sin(angle)));
    cv->Ellipse(rx - 5, ry - 5, rx + 5, ry + 5);
}

// Expects the old markers to be erased already, with PSPColor as it was when they were drawn.
// Called without that, it would leave the old ring marker standing beside the new one.
void TspSkinColorDialog::UpdatePalette()
{
    if (!PalettePSP)
        return;
    DrawSquare();
    DrawMarkers();
    PalettePSP->Invalidate();
}

// Decides which zone the drag belongs to. The zone stays fixed until a button is released, so a
// drag begun on the ring keeps turning the hue even when the pointer crosses the square or leaves
// the ring.
void TspSkinColorDialog::PictureMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
    if (X >= kSquareLo && X < kSquareHi && Y >= kSquareLo && Y < kSquareHi) {
        ClickImg = czpspPCar;
    } else {
        HRGN outer = CreateEllipticRgn(0, 0, kPicture, kPicture);
        HRGN inner = CreateEllipticRgn(20, 20, 174, 174);
        ClickImg = PtInRegion(outer, X, Y) && !PtInRegion(inner, X, Y) ? czpspPCircle : czpspPnone;
        DeleteObject(outer);
        DeleteObject(inner);
    }
    if (Button == TMouseButton::Left)
        ApplyPoint(X, Y);
}

// Works for a left drag only; after a press outside both zones ClickImg is czpspPnone and
// ApplyPoint does nothing.
void TspSkinColorDialog::PictureMouseMove(TObject*, TShiftState Shift, int X, int Y)
{
    if (Shift.Contains(ssLeft))
        ApplyPoint(X, Y);
}

void TspSkinColorDialog::PictureMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
    if (Button == TMouseButton::Left)
        ApplyPoint(X, Y);
    // Cleared after the last point is applied, as ApplyPoint needs the zone to know what to
    // change.
    ClickImg = czpspPnone;
}

// Turns a point into a new PSPColor for the zone the drag began in. Both branches keep one order:
// erase the markers, change PSPColor, update the edits, draw the markers again.
void TspSkinColorDialog::ApplyPoint(int X, int Y)
{
    const THSLPSP cur = PSPColor.HSLPSP();
    if (ClickImg == czpspPCircle) {
        // A new hue: the square is drawn again in it.
        const int a = AngleFromTop(X, Y, 97, 97);
        // Scales the angle to a byte, counter-clockwise like the ring: angle 0 gives 255, angle 90
        // gives 269 / 359 * 255, rounded to 191. Several neighbouring angles share a step, and the
        // test below then returns before the markers are touched.
        const auto hue = static_cast<std::uint8_t>(Round((359 - a) / 359.0 * 255));
        if (hue == cur.H)
            return;
        DrawMarkers();
        PSPColor.SetHSLPSP({hue, cur.S, cur.L});
        SetRGBEditsFromPicture();
        UpdatePalette();
    } else if (ClickImg == czpspPCar) {
        // The same hue: only the markers move.
        const int x = std::clamp(X, kSquareLo, kSquareHi), y = std::clamp(Y, kSquareLo, kSquareHi);
        DrawMarkers();
        PSPColor.SetHSLPSP({cur.H, static_cast<std::uint8_t>(Round((x - kSquareLo) / 106.0 * 255)),
                            static_cast<std::uint8_t>(Round((y - kSquareLo) / 106.0 * 255))});
        SetRGBEditsFromPicture();
        DrawMarkers();
        PalettePSP->Invalidate();
    }
}

void RegisterSkinColorDialogClasses() { RegisterClasses<TspSkinColorDialog>(); }
