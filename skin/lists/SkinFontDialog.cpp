/*
 * Lets a user choose a font through a modal form and hands the result back only on OK. Execute
 * builds the form, copies the component's font into the example label and fills the controls from
 * it. From then on the label's font is the working copy: the change handlers write into it, and
 * Execute reads it back after the modal loop. The size box and the height edit are two views of
 * one value, and FHeightUpdate stops a size change from coming back as a height change. A handler
 * may free the component while the form is up, so Execute keeps a life watch and asks it before
 * touching members again.
 */
#include "skin/lists/SkinFontDialog.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/SysColors.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "skin/core/SkinDataHolder.h"
#include "skin/lists/SkinFileCtrls.h"

#include <cmath>

namespace {

// Pairs a name shown in the script list with its Windows character set number.
struct TScript {
    const char* Name;
    int Charset;
};

// The order matters twice. The script box is filled in this order, so its item index is also the
// index into this table, and ScriptIndexOfCharset falls back to index 1, so DEFAULT_CHARSET must
// stay second. A new entry needs kScriptCount raised with it.
constexpr TScript kScripts[kScriptCount] = {
    {"ANSI_CHARSET", 0},         {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},   {"SHIFTJIS_CHARSET", 128},
    {"HANGEUL_CHARSET", 129},    {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
    {"OEM_CHARSET", 255},        {"JOHAB_CHARSET", 130},    {"HEBREW_CHARSET", 177}, {"ARABIC_CHARSET", 178},
    {"GREEK_CHARSET", 161},      {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"THAI_CHARSET", 222},       {"EASTEUROPE_CHARSET", 238}, {"RUSSIAN_CHARSET", 204},
    {"MAC_CHARSET", 77},         {"BALTIC_CHARSET", 186},
};

// Creates a control with the form as both owner and parent. The form frees it, so the returned
// pointer is only borrowed.
template <class C>
C* Place(TspFontDlgForm* Form, int Left, int Top)
{
    auto* c = new C(Form);
    c->SetParent(Form);
    c->SetLeft(Left);
    c->SetTop(Top);
    return c;
}

}  // namespace

// A linear search for the first match: 204 gives 16, the place of RUSSIAN_CHARSET, while a number
// not in the table, such as 200, gives 1.
int ScriptIndexOfCharset(int Charset)
{
    for (int i = 0; i < kScriptCount; ++i)
        if (kScripts[i].Charset == Charset)
            return i;
    return 1;
}

int CharsetOfScriptIndex(int Index)
{
    // Tested before the range check, because -1 is the list's "nothing chosen" and not an error.
    if (Index == -1)
        return DEFAULT_CHARSET;
    if (Index < 0 || Index >= kScriptCount)
        throw ERangeError("Script index " + std::to_string(Index) + " is out of range");
    return kScripts[Index].Charset;
}

// An index outside the table gives an empty string, where CharsetOfScriptIndex throws.
const char* ScriptName(int Index) { return Index >= 0 && Index < kScriptCount ? kScripts[Index].Name : ""; }

// ---- the form ---------------------------------------------------------------------------

TspFontDlgForm::TspFontDlgForm(TComponent* AOwner, TspSkinData* ACtrlSkinData, bool AShowScript,
                               TCustomImageList* AButtonsImageList)
    : TForm(AOwner)
{
    HoldSkinData(this, FCtrlSkinData, ACtrlSkinData);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // The script row takes 45 pixels. With it the example label moves from 148 to 193, the panel
    // from 165 to 210 and the buttons from 235 to 280; without it they close the gap.
    const int d = AShowScript ? 45 : 0;
    auto label = [&](int Left, int Top, const char* Key, const char* BuiltIn) {
        auto* l = Place<TspSkinStdLabel>(this, Left, Top);
        l->SetAutoSize(true);
        l->SetCaption(SkinDialogText(ACtrlSkinData, Key, BuiltIn));
        l->SetSkinData(ACtrlSkinData);
        return l;
    };
    FontNameLabel = label(10, 3, "FONTDLG_NAME", "Name:");
    FontColorLabel = label(10, 48, "FONTDLG_COLOR", "Color:");
    FontColorBox = Place<TspSkinTextColorButton>(this, 10, 65);
    FontColorBox->SkinDataName = "resizetoolbutton";
    FontColorBox->SetBounds(10, 65, 70, 21);
    FontColorBox->ShowAutoColor = false;
    FontColorBox->SetSkinData(ACtrlSkinData);
    FontColorBox->InitColors();
    FontColorBox->OnChangeColor = MakeEvent(this, &TspFontDlgForm::FontColorChange);
    FontSizeLabel = label(100, 48, "FONTDLG_SIZE", "Size:");
    // The size box and the height edit share the place at (100, 65), as do their labels. Execute
    // makes at most one of the pairs visible.
    FontSizeEdit = Place<TspSkinFontSizeComboBox>(this, 100, 65);
    FontSizeEdit->SetWidth(60);
    FontSizeEdit->SetStyle(spcbEditStyle);
    FontSizeEdit->SetSkinData(ACtrlSkinData);
    FontSizeEdit->OnChange = MakeEvent(this, &TspFontDlgForm::FontSizeChange);
    // Enter is caught on the inner edit, which can be null, so the style that needs an edit is set
    // above before this test.
    if (FontSizeEdit->FEdit)
        FontSizeEdit->FEdit->OnKeyPress = MakeEvent(this, &TspFontDlgForm::FontSizeKeyPress);
    FontHeightLabel = label(100, 48, "FONTDLG_HEIGHT", "Height:");
    FontHeightEdit = Place<TspSkinSpinEdit>(this, 100, 65);
    FontHeightEdit->SetWidth(60);
    // Windows font heights are signed: a negative one measures the characters, a positive one the
    // whole cell. The range therefore has to reach below zero.
    FontHeightEdit->SetMinValue(-500);
    FontHeightEdit->SetMaxValue(500);
    FontHeightEdit->SetSkinData(ACtrlSkinData);
    FontHeightEdit->OnChange = MakeEvent(this, &TspFontDlgForm::FontHeightChange);
    FontStyleLabel = label(10, 98, "FONTDLG_STYLE", "Style:");

    static const char* const kGlyphs[4] = {"SP_BOLD", "SP_ITALIC", "SP_UNDERLINE", "SP_STRIKEOUT"};
    // Addresses of the named fields, so that the loop can fill them by index. The glyph names,
    // fields and handlers must keep the same order: bold, italic, underline, strikeout.
    TspSkinSpeedButton** buttons[4] = {&BoldButton, &ItalicButton, &UnderLineButton, &StrikeOutButton};
    void (TspFontDlgForm::*handlers[4])(TObject*) = {&TspFontDlgForm::BoldButtonClick,
                                                      &TspFontDlgForm::ItalicButtonClick,
                                                      &TspFontDlgForm::UnderLineButtonClick,
                                                      &TspFontDlgForm::StrikeOutButtonClick};
    for (int i = 0; i < 4; ++i) {
        auto* b = Place<TspSkinSpeedButton>(this, 10 + 30 * i, 115);
        b->SetBounds(10 + 30 * i, 115, 25, 25);
        b->SkinDataName = "toolbutton";
        b->SetGroupIndex(1);
        b->SetAllowAllUp(true);
        b->SetNumGlyphs(1);
        // A short image list draws no picture for the missing styles.
        if (AButtonsImageList) {
            b->SetImageList(AButtonsImageList);
            b->SetImageIndex(i < AButtonsImageList->Count() ? i : -1);
        } else {
            StyleGlyphs[i] = std::make_unique<TBitmap>();
            LoadResourcePicture(StyleGlyphs[i].get(), kGlyphs[i]);
            // A bitmap left empty by the load is not handed over, and the button then shows no
            // picture.
            if (!StyleGlyphs[i]->Empty())
                b->SetGlyph(StyleGlyphs[i].get());
        }
        b->SetSkinData(ACtrlSkinData);
        b->OnClick = MakeEvent(this, handlers[i]);
        *buttons[i] = b;
    }

    ScriptLabel = label(10, 148, "FONTDLG_SCRIPT", "Script:");
    ScriptComboBox = Place<TspSkinComboBox>(this, 10, 165);
    ScriptComboBox->SetWidth(240);
    ScriptComboBox->SetTabOrder(4);
    // Added in table order; FontScriptChange passes the chosen index straight to
    // CharsetOfScriptIndex.
    for (int i = 0; i < kScriptCount; ++i)
        ScriptComboBox->Items()->Add(kScripts[i].Name);
    ScriptComboBox->SetSkinData(ACtrlSkinData);
    ScriptComboBox->OnChange = MakeEvent(this, &TspFontDlgForm::FontScriptChange);
    FontExLabel = label(10, 148 + d, "FONTDLG_EXAMPLE", "Example:");
    FontExamplePanel = Place<TspSkinPanel>(this, 10, 165 + d);
    FontExamplePanel->SetBounds(10, 165 + d, 240, 60);
    FontExamplePanel->SetBorderStyle(TspSkinBorderStyle::bvFrame);
    FontExamplePanel->SetSkinData(ACtrlSkinData);
    // The font of this label is the working copy that the handlers change and Execute copies out.
    FontExampleLabel = new TLabel(this);
    FontExampleLabel->SetParent(FontExamplePanel);
    FontExampleLabel->SetTransparent(true);
    // With automatic sizing off and the label filling the panel, a large font is cut at the
    // panel's edges instead of resizing the label.
    FontExampleLabel->SetAutoSize(false);
    FontExampleLabel->SetAlign(alClient);
    FontExampleLabel->SetAlignment(taCenter);
    FontExampleLabel->SetLayout(tlCenter);
    FontExampleLabel->SetCaption("AaBbYyZz");

    // A click sets the modal result, which ends ShowModal. The lefts 90 and 175 with a width of 75
    // leave a gap of 10 and end at 250, level with the example panel's right edge.
    auto button = [&](int Left, const char* Key, const char* BuiltIn, TModalResult Result) {
        auto* b = Place<TspSkinButton>(this, Left, 235 + d);
        b->SetBounds(Left, 235 + d, 75, 25);
        b->SetCanFocused(true);
        b->SetModalResult(Result);
        b->SetCaption(SkinDialogText(ACtrlSkinData, Key, BuiltIn));
        b->SetSkinData(ACtrlSkinData);
        return b;
    };
    OkButton = button(90, "MSG_BTN_OK", "OK", mrOk);
    CancelButton = button(175, "MSG_BTN_CANCEL", "Cancel", mrCancel);
    CancelButton->SetCancel(true);
}

// Writes the working font's point size back into the size box after a change made elsewhere, by
// name or by height.
void TspFontDlgForm::ShowPointSize()
{
    FontSizeEdit->SetText(std::to_string(FontExampleLabel->Font()->Size()));
}

void TspFontDlgForm::Notification(TComponent* AComponent, TOperation Operation)
{
    TForm::Notification(AComponent, Operation);
    SkinDataLeaves(AComponent, Operation, FCtrlSkinData, [] {});
}

// Execute connects this only after the first name is set. The size box gets the new family first
// and the size text afterwards, so the working font's size is what the box shows in the end.
void TspFontDlgForm::FontNameChange(TObject*)
{
    FontExampleLabel->Font()->SetName(FontNameBox->FontName());
    FontSizeEdit->SetFontName(FontNameBox->FontName());
    ShowPointSize();
}

void TspFontDlgForm::FontSizeChange(TObject*)
{
    const int size = FontSizeEdit->SizeValue();
    // 0 is what the box gives while it holds no number: the font keeps its
    // size. A negative size is taken as it stands: a cell of that many points.
    if (size == 0)
        return;
    FontExampleLabel->Font()->SetSize(size);
    // SimpleSetValue may raise the height edit's OnChange. The flag makes FontHeightChange return
    // at once then; otherwise it would set the height again and rewrite the size box while the
    // user types in it.
    FHeightUpdate = true;
    FontHeightEdit->SimpleSetValue(FontExampleLabel->Font()->Height());
    FHeightUpdate = false;
}

void TspFontDlgForm::FontSizeKeyPress(TObject*, char& Key)
{
    // Enter in the size box takes the typed size and answers the dialog,
    // as the size list's own choice would be taken with OK.
    if (Key != '\r')
        return;
    // Applied before the result is set, because Execute copies the working font once the modal
    // loop ends.
    FontSizeChange(FontSizeEdit);
    SetModalResult(mrOk);
}

// The edit's value is cut toward zero, so -12.7 becomes -12. The size box is then brought into
// line with the new height.
void TspFontDlgForm::FontHeightChange(TObject*)
{
    if (FHeightUpdate)
        return;
    // A height of 0 is taken too: the font then has the platform's default size.
    const int height = static_cast<int>(std::trunc(FontHeightEdit->Value()));
    FontExampleLabel->Font()->SetHeight(height);
    ShowPointSize();
}

void TspFontDlgForm::FontScriptChange(TObject*)
{
    const int i = ScriptComboBox->ItemIndex();
    // An index past the table is turned into -1 and so gives DEFAULT_CHARSET, like an empty
    // choice. The range error cannot come up from here.
    FontExampleLabel->Font()->SetCharset(static_cast<TFontCharset>(CharsetOfScriptIndex(i < kScriptCount ? i : -1)));
}

void TspFontDlgForm::SetColorValue(TColor Value)
{
    FontColorBox->SetColorValue(Value);  // its change event updates the example
}

// The ground is worked out again on each colour change, since a new colour may need the opposite
// one.
void TspFontDlgForm::FontColorChange(TObject*)
{
    FontExampleLabel->Font()->SetColor(ColorValue());
    ShowExampleReadable();
}

void TspFontDlgForm::ShowExampleReadable()
{
    // The example is drawn in the font's own colour: black text on a dark
    // skin's panel (or white on a light one) would not be seen.
    const COLORREF c = ColorToRGB(FontExampleLabel->Font()->Color());
    // Weighted brightness from 0 to 255 in whole numbers, the weights adding up to 1000. Pure red
    // gives 255 * 299 / 1000 = 76 and gets a white ground; pure green gives 149 and gets a black
    // one.
    const int luma = (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000;
    // The constructor made the label transparent, and a transparent label would not paint the
    // ground colour set next.
    FontExampleLabel->SetTransparent(false);
    FontExampleLabel->SetColor(luma < 128 ? clWhite : clBlack);
}

// Runs after the button has changed state, so Down is the wanted style and not the former one. The
// set is a copy and takes effect only through SetStyle.
void TspFontDlgForm::ToggleStyle(TspSkinSpeedButton* Button, TFontStyle Style)
{
    TFontStyles s = FontExampleLabel->Font()->Style();
    if (Button->Down())
        s.Include(Style);
    else
        s.Exclude(Style);
    FontExampleLabel->Font()->SetStyle(s);
}

void TspFontDlgForm::BoldButtonClick(TObject*) { ToggleStyle(BoldButton, fsBold); }
void TspFontDlgForm::ItalicButtonClick(TObject*) { ToggleStyle(ItalicButton, fsItalic); }
void TspFontDlgForm::UnderLineButtonClick(TObject*) { ToggleStyle(UnderLineButton, fsUnderline); }
void TspFontDlgForm::StrikeOutButtonClick(TObject*) { ToggleStyle(StrikeOutButton, fsStrikeOut); }

// ---- the component ----------------------------------------------------------------------

TspSkinFontDialog::TspSkinFontDialog(TComponent* AOwner)
    : TspSkinDialogComponent(AOwner), FDefaultFont(DialogDefaultFont()), FFont(std::make_unique<TFont>())
{
}

// FDlgFrm is null unless Execute is running, so this matters when the component is freed while its
// form is up.
TspSkinFontDialog::~TspSkinFontDialog() { CloseDialogForm(FDlgFrm); }

// Turning one edit on turns the other off. Turning one off leaves the other alone, so both can be
// hidden.
void TspSkinFontDialog::SetShowSizeEdit(bool Value)
{
    FShowSizeEdit = Value;
    if (Value)
        FShowHeightEdit = false;
}

void TspSkinFontDialog::SetShowHeightEdit(bool Value)
{
    FShowHeightEdit = Value;
    if (Value)
        FShowSizeEdit = false;
}

void TspSkinFontDialog::SetButtonsImageList(TCustomImageList* Value)
{
    SetComponentReference(this, FButtonsImageList, Value);
}

void TspSkinFontDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinDialogComponent::Notification(AComponent, Operation);
    // Drops the pointer when the list is removed, so a later Execute does not pass a dead list to
    // the form.
    if (Operation == opRemove && AComponent == FButtonsImageList)
        FButtonsImageList = nullptr;
}

bool TspSkinFontDialog::Execute()
{
    auto* form = new TspFontDlgForm(Application, FCtrlFSD, ShowScript, FButtonsImageList);
    // Frees the form on each way out, an exception included. It is declared before the name box,
    // so the box goes first and the form after it.
    TspFreeOnExit<TspFontDlgForm> guard{form};
    FDlgFrm = form;
    // The dialog may go while its form is up (freed by a handler in the
    // loop, which closes the form) or from its own OnChange.
    const TLifeWatch watch(this);
    // Clears FDlgFrm on each way out, but only while the component still exists. It refers to the
    // watch, which must therefore be declared first.
    struct TClear {
        TspSkinFontDialog* D;
        const TLifeWatch& Watch;
        ~TClear()
        {
            if (!Watch.Gone())
                D->FDlgFrm = nullptr;
        }
    } clear{this, watch};
    form->SetCaption(Title);
    form->FSK = SkinDialogForm(form, {FSD, FCtrlFSD, AlphaBlend, AlphaBlendAnimation, AlphaBlendValue});

    // The name box belongs to the dialog component for the call.
    std::unique_ptr<TspSkinFontComboBox> nameBox(new TspSkinFontComboBox(nullptr));
    form->FontNameBox = nameBox.get();
    nameBox->SetParent(form);
    nameBox->SetBounds(10, 20, 240, 21);
    nameBox->SetTabOrder(0);
    nameBox->SetSkinData(FCtrlFSD);

    form->ScriptLabel->SetVisible(ShowScript);
    form->ScriptComboBox->SetVisible(ShowScript);
    form->ScriptComboBox->SetItemIndex(ScriptIndexOfCharset(FFont->Charset()));

    TFont* work = form->FontExampleLabel->Font();
    work->Assign(FFont.get());
    // Set before OnChange is connected. Otherwise the fallback to another family below would run
    // FontNameChange and rename the working font.
    nameBox->SetFontName(FFont->Name());
    // A face name that is not installed (a usual name of another system)
    // opens on the family that draws it.
    if (nameBox->ItemIndex() < 0)
        nameBox->SetFontName(ResolveFontFamily(FFont->Name()));
    nameBox->OnChange = MakeEvent(form, &TspFontDlgForm::FontNameChange);
    form->FontColorBox->FColorMarkerValue = FFont->Color();
    // With no listed family found even after the fallback, the size box works from the font's own
    // name.
    form->FontSizeEdit->SetFontName(nameBox->ItemIndex() < 0 ? FFont->Name() : nameBox->FontName());
    const std::string size = std::to_string(FFont->Size());
    form->FontSizeEdit->SetText(size);
    // The size's entry is chosen in the list when it has one.
    if (const int i = form->FontSizeEdit->Items()->IndexOf(size); i >= 0)
        form->FontSizeEdit->SetItemIndex(i);
    form->FontHeightEdit->SimpleSetValue(FFont->Height());
    form->FontSizeEdit->SetVisible(FShowSizeEdit);
    form->FontSizeLabel->SetVisible(FShowSizeEdit);
    form->FontHeightEdit->SetVisible(FShowHeightEdit);
    form->FontHeightLabel->SetVisible(FShowHeightEdit);
    // The buttons start in the font's styles; their clicks change the working copy.
    const TFontStyles st = FFont->Style();
    form->BoldButton->SetDown(st.Contains(fsBold));
    form->ItalicButton->SetDown(st.Contains(fsItalic));
    form->UnderLineButton->SetDown(st.Contains(fsUnderline));
    form->StrikeOutButton->SetDown(st.Contains(fsStrikeOut));
    // Assigned a second time because the size, height and script handlers are already connected,
    // and filling their controls may have changed the working copy. OK without any edit then
    // returns the font as it was.
    work->Assign(FFont.get());
    form->ShowExampleReadable();

    // The width is the 240 pixel controls with 10 on each side; the height leaves room below the
    // buttons. A loaded skin can only enlarge this to its own minimum.
    int w = 260, h = ShowScript ? 310 : 270;
    if (FSD && !FSD->Empty) {
        w = std::max(w, form->FSK->GetMinWidth());
        h = std::max(h, form->FSK->GetMinHeight());
    }
    form->SetClientWidth(w);
    form->SetClientHeight(h);
    form->SetActiveControl(nameBox.get());

    const TModalResult r = form->ShowModal();
    // The form lives on until the guard runs, so its pointer is cleared before the box is
    // destroyed.
    form->FontNameBox = nullptr;
    nameBox.reset();
    // FFont belongs to the component, so the watch must be asked before the assignment below.
    if (r != mrOk || watch.Gone())
        return false;
    FFont->Assign(work);
    // Raised last, with the font already stored. A handler may free the component here, and only
    // the watched clean-up follows.
    RaiseEvent(this, OnChange, this);
    return true;
}

void TspSkinFontDialog::DeclarePublished(TPublisher<TspSkinFontDialog>& P)
{
    using C = TspSkinFontDialog;
    // The defaults given in this list repeat the members' initial values, for example true for
    // ShowSizeEdit and 200 for AlphaBlendValue, and must change together with them.
    P.Property("DefaultFont", &C::DefaultFont, &C::SetDefaultFont);
    P.Property("Title", &C::Title, nullptr, "Font");
    P.Property("Font", &C::Font, &C::SetFont);
    P.Property("ShowSizeEdit", &C::ShowSizeEdit, &C::SetShowSizeEdit, true);
    P.Property("ShowHeightEdit", &C::ShowHeightEdit, &C::SetShowHeightEdit, false);
    P.Property("AlphaBlend", &C::AlphaBlend, nullptr, false);
    P.Property("AlphaBlendAnimation", &C::AlphaBlendAnimation, nullptr, false);
    P.Property("AlphaBlendValue", &C::AlphaBlendValue, nullptr, std::uint8_t{200});
    P.Property("ShowScript", &C::ShowScript, nullptr, false);
    P.Property("ButtonsImageList", &C::ButtonsImageList, &C::SetButtonsImageList);
    P.Property("OnChange", &C::OnChange);
}

void RegisterSkinFontDialogClasses() { RegisterClasses<TspSkinFontDialog>(); }
