/*
 * Builds message boxes as skinned forms laid out in code and runs them modally. The public calls
 * come in pairs: a Create function fills a TBuild and passes it to Build, which measures the text,
 * sizes the form and places icon, check box and buttons; the matching dialog call hands that form
 * to Run. Run raises the events, shows the form, frees it and returns the modal result. The
 * component's ShowAgainFlagValue links the two steps: Build sets the check box from it, and Run
 * writes the user's choice back.
 */
#include "skin/lists/SkinMessage.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gui/StandardIcons.h"
#include "platform/gui/UserText.h"
#include "platform/rtl/SysUtils.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinDrawUtils.h"

#include <algorithm>

namespace {

// Lies just below the -10000 that the form's constructor tests, so passing it as X centres the
// form.
constexpr int kCentred = -10001;
constexpr int kButtonWidth = 70, kButtonGap = 10, kDefaultButtonHeight = 25;
constexpr int kUnderscoreRoom = 2;  // pixels below a message's measured lines

struct TButtonInfo {
    const char* Name;
    const char* Key;
    const char* BuiltIn;
    TModalResult Result;
};

// The rows are indexed by the value of TMsgDlgBtn, so their order must follow that enumeration.
// Help carries mrNone, which keeps its click from closing the form.
constexpr TButtonInfo kButtons[kMsgDlgBtnCount] = {
    {"Yes", "MSG_BTN_YES", "&Yes", mrYes},
    {"No", "MSG_BTN_NO", "&No", mrNo},
    {"OK", "MSG_BTN_OK", "OK", mrOk},
    {"Cancel", "MSG_BTN_CANCEL", "Cancel", mrCancel},
    {"Abort", "MSG_BTN_ABORT", "&Abort", mrAbort},
    {"Retry", "MSG_BTN_RETRY", "&Retry", mrRetry},
    {"Ignore", "MSG_BTN_IGNORE", "&Ignore", mrIgnore},
    {"All", "MSG_BTN_ALL", "&All", mrAll},
    {"NoToAll", "MSG_BTN_NOTOALL", "N&oToAll", mrNoToAll},
    {"YesToAll", "MSG_BTN_YESTOALL", "&YesToAll", mrYesToAll},
    {"Help", "MSG_BTN_HELP", "&Help", mrNone},
    {"Close", "MSG_BTN_CLOSE", "Close", mrClose},
};

struct TTypeInfo {
    const char* Key;
    const char* BuiltIn;
    int Icon;
};

// Indexed by TMsgDlgType in the same way. There is no row for mtCustom, so users of the table must
// rule that type out first.
constexpr TTypeInfo kTypes[] = {
    {"MSG_CAP_WARNING", "Warning", IDI_EXCLAMATION},
    {"MSG_CAP_ERROR", "Error", IDI_HAND},
    {"MSG_CAP_INFORMATION", "Information", IDI_ASTERISK},
    {"MSG_CAP_CONFIRM", "Confirm", IDI_QUESTION},
};

constexpr const char* kShowFlagKey = "MSG_CAP_SHOWFLAG";
constexpr const char* kShowFlagBuiltIn = "Do not display this message again";

}  // namespace

// ---- TspMessageForm ----------------------------------------------------------------

TspMessageForm::TspMessageForm(TComponent* AOwner, int X, int Y) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    // X alone decides: a value below -10000 centres the form, and Y is then ignored.
    if (X < -10000)
        SetPosition(poScreenCenter);
    else {
        SetPosition(poDesigned);
        SetLeft(X);
        SetTop(Y);
    }
}

void TspMessageForm::HelpButtonClick(TObject*)
{
    // Run stores the context in the form before showing it, so the button opens the topic given to
    // the dialog call.
    Application->HelpContext(HelpContext);
}

// ---- TspSkinMessage ----------------------------------------------------------------

struct TspSkinMessage::TBuild {
    std::string Msg;
    // Borrowed from the caller and read during Build only. An empty string is a caption of its own
    // and does not fall back to the type's.
    const std::string* Caption = nullptr;  // nullptr: the type's caption
    TMsgDlgType Type = mtInformation;
    bool TypeIcon = true;                  // false: the image list's picture, if any
    TCustomImageList* Images = nullptr;
    int ImageIndex = -1;
    // The wide messages turn this off and so have no check box, even when ShowAgainFlag is set.
    bool CheckBox = true;
    TMsgDlgButtons Buttons;
    int X = kCentred, Y = kCentred;
};

TspSkinMessage::TspSkinMessage(TComponent* AOwner)
    : TspSkinDialogComponent(AOwner), FDefaultFont(DialogDefaultFont()), FDefaultButtonFont(DialogDefaultFont())
{
}

TspSkinMessage::~TspSkinMessage() = default;

std::string TspSkinMessage::GetMsgButtonCaption(TMsgDlgBtn B) const
{
    return SkinDialogText(FCtrlFSD, kButtons[B].Key, kButtons[B].BuiltIn);
}

std::string TspSkinMessage::GetMsgDlgCaption(TMsgDlgType T) const
{
    // This must come before the table is read, which has no entry for the custom type.
    if (T == mtCustom)
        return Application->Title();
    return SkinDialogText(FCtrlFSD, kTypes[T].Key, kTypes[T].BuiltIn);
}

TspMessageForm* TspSkinMessage::Build(const TBuild& B)
{
    auto* form = new TspMessageForm(Application, B.X, B.Y);
    // The guard frees the half-built form if a later step throws; it is released at the end, when
    // the form passes to the caller.
    TspFreeOnExit<TspMessageForm> guard{form};
    // The form skinner is attached before the layout starts, because its width limits are needed
    // to wrap the text and to size the form.
    form->FSK = SkinDialogForm(form, {FSD, FCtrlFSD, AlphaBlend, AlphaBlendAnimation, AlphaBlendValue});

    int buttonHeight = kDefaultButtonHeight;
    if (FCtrlFSD && !FCtrlFSD->Empty) {
        // The buttons take the height of their skin piece, and the form's height is reckoned from
        // it. A missing piece, or one of another kind, leaves the built-in 25.
        const int i = FCtrlFSD->GetControlIndex(ButtonSkinDataName);
        if (i != -1)
            if (auto* piece = dynamic_cast<TspDataSkinButtonControl*>(FCtrlFSD->CtrlList[i].get()))
                buttonHeight = piece->SkinRect.bottom - piece->SkinRect.top;
    }
    int n = 0;
    for (int b = 0; b < kMsgDlgBtnCount; ++b)
        n += B.Buttons.Contains(static_cast<TMsgDlgBtn>(b)) ? 1 : 0;
    // Gaps lie between buttons only: three buttons take 3 * 70 + 2 * 10 = 230. The test for none
    // avoids a width of -10.
    const int rowWidth = n > 0 ? n * kButtonWidth + (n - 1) * kButtonGap : 0;

    form->SetCaption(B.Caption ? *B.Caption : GetMsgDlgCaption(B.Type));

    auto* label = new TspSkinStdLabel(form);
    form->Message = label;
    label->Font()->Assign(FDefaultFont.get());
    label->SetDefaultFont(FDefaultFont.get());
    label->SetUseSkinFont(UseSkinFont);
    // The piece name is set ahead of the skin data, so that the data is applied with the right
    // name.
    label->SkinDataName = MessageLabelSkinDataName;
    label->SetSkinData(FCtrlFSD);
    label->SetName("Message");
    label->SetParent(form);
    label->SetAutoSize(true);
    // The message is text, not a caption with a shortcut: an "&" in a file
    // name is shown, not taken for an accelerator.
    SetUserText(label, B.Msg);
    label->SetLeft(50);
    label->SetTop(15);
    // A line wider than the screen allows wraps at words rather than being
    // cut off by the form's width limit.
    const int frame = form->Width() - form->ClientWidth();
    // What the screen allows, less the form's frame, the room to the left of the label and the 40
    // pixels added beside it later. A limit of 1024 with a frame of 8 leaves 1024 - 8 - 50 - 40 =
    // 926. The floor of 100 keeps the width usable on a very small limit.
    const int maxLabel = std::max(100, form->FSK->GetMaxWidth() - frame - label->Left() - 40);
    WrapLabelAt(label, maxLabel);
    // An underscore reaches the bottom of the font's descent, and hinting
    // can put it a pixel below the line the label was measured with: a
    // little room below keeps the underscores of a path visible.
    label->SetAutoSize(false);
    label->SetHeight(label->Height() + kUnderscoreRoom);
    const int labelRight = label->Left() + label->Width();

    if (B.TypeIcon) {
        if (B.Type != mtCustom) {
            form->Image = new TImage(form);
            form->Image->SetName("Image");
            form->Image->SetParent(form);
            LoadIcon(nullptr, kTypes[B.Type].Icon, *form->Image->Picture()->Icon());
            // The icon of 32 pixels is centred on the text but kept at least 10 from the top. A
            // label 17 high gives 15 + 8 - 16 = 7, raised to 10; one 60 high gives 29.
            form->Image->SetBounds(5, std::max(10, label->Top() + label->Height() / 2 - 16), 32, 32);
        }
    } else if (B.Images && B.ImageIndex >= 0 && B.ImageIndex <= B.Images->Count() - 1) {
        form->Image = new TImage(form);
        form->Image->SetName("Image");
        form->Image->SetParent(form);
        form->Image->SetTransparent(true);
        B.Images->GetIcon(B.ImageIndex, form->Image->Picture()->Icon());
        form->Image->SetBounds(5, label->Top() + label->Height() / 2 - 16, B.Images->Width(), B.Images->Height());
    }

    // With the built-in button height and a label 17 high this gives 25 + 17 + 50 = 92. The width
    // follows the wider of button row and text.
    form->SetClientHeight(buttonHeight + label->Height() + 50);
    form->SetClientWidth(std::max(rowWidth, labelRight) + 40);

    if (ShowAgainFlag && B.CheckBox) {
        // The extra 40 must be added before the box and the buttons are placed, as both are
        // positioned from the bottom edge.
        form->SetClientHeight(form->ClientHeight() + 40);
        auto* box = new TspSkinCheckRadioBox(form);
        form->DisplayCheckBox = box;
        box->SetName("checkbox");
        box->SetTabStop(true);  // the keyboard reaches it as it does the buttons
        box->SetDefaultHeight(30);
        // The caption asks not to show the message again, so the tick is the opposite of the flag;
        // Run inverts it again when it stores the answer.
        box->SetChecked(!ShowAgainFlagValue);
        box->SetParent(form);
        box->SetDefaultFont(FDefaultFont.get());
        box->SetUseSkinFont(UseSkinFont);
        box->SetSkinData(FCtrlFSD);
        std::string text = SkinDialogText(FCtrlFSD, kShowFlagKey, kShowFlagBuiltIn);
        // A skin may hold an empty string for this key, and the box would then have no caption.
        if (text.empty())
            text = kShowFlagBuiltIn;
        box->SetCaption(text);
        // The bitmap serves only to supply a canvas for measuring.
        TBitmap scratch;
        scratch.SetSize(1, 1);
        TCanvas* c = scratch.Canvas();
        // The width must be measured in the font the box will draw with, and the skin data set
        // above has already decided whether that is the skin's.
        if (box->FIndex != -1 && UseSkinFont) {
            c->Font()->SetName(box->FontName);
            c->Font()->SetHeight(box->FontHeight);
        } else
            c->Font()->Assign(FDefaultFont.get());
        // As the check box draws its caption: an "&" marks the shortcut.
        const int t = WideTextWidth(c, text, TspTextPrefix::Accel);
        if (form->ClientWidth() < t + 60)
            form->SetClientWidth(t + 60);
        // In a client 132 high with buttons of 25 the box starts at 132 - 25 - 50 = 57 and, being
        // 30 high, ends at 87, above the buttons at 97.
        box->SetBounds(5, form->ClientHeight() - buttonHeight - 50, t + 55, box->DefaultHeight());
    }

    // The limits are applied before the buttons are placed, since the row is centred on the final
    // client width.
    if (form->Width() > form->FSK->GetMaxWidth())
        form->SetWidth(form->FSK->GetMaxWidth());
    else if (form->Width() < form->FSK->GetMinWidth())
        form->SetWidth(form->FSK->GetMinWidth());

    // These are picks by preference and may name a button the form lacks. With Abort, Retry and
    // Ignore, Retry is the default and no button answers to cancel; with OK alone, OK is both.
    const TMsgDlgBtn defaultButton = B.Buttons.Contains(mbOK) ? mbOK : B.Buttons.Contains(mbYes) ? mbYes : mbRetry;
    const TMsgDlgBtn cancelButton = B.Buttons.Contains(mbCancel) ? mbCancel : B.Buttons.Contains(mbNo) ? mbNo : mbOK;
    // A client of 290 and a row of 230 put the first button at 30 and the next at 110. Buttons
    // appear in the order of the enumeration.
    int x = (form->ClientWidth() - rowWidth) / 2;
    TspSkinButton* first = nullptr;
    for (int i = 0; i < kMsgDlgBtnCount; ++i) {
        const auto b = static_cast<TMsgDlgBtn>(i);
        if (!B.Buttons.Contains(b))
            continue;
        auto* button = new TspSkinButton(form);
        form->FButtons[i] = button;
        button->SetParent(form);
        button->SetName(kButtons[i].Name);
        button->SetCanFocused(true);
        button->SetCaption(GetMsgButtonCaption(b));
        button->SetModalResult(kButtons[i].Result);
        button->SetDefault(b == defaultButton);
        button->SetCancel(b == cancelButton);
        button->SetDefaultHeight(buttonHeight);
        button->SetBounds(x, form->ClientHeight() - buttonHeight - 10, kButtonWidth, buttonHeight);
        button->SetDefaultFont(FDefaultButtonFont.get());
        button->SetUseSkinFont(UseSkinFont);
        if (b == mbHelp)
            button->OnClick = MakeEvent(form, &TspMessageForm::HelpButtonClick);
        button->SetSkinDataName(ButtonSkinDataName);
        button->SetSkinData(FCtrlFSD);
        x += kButtonWidth + kButtonGap;
        if (!first)
            first = button;
    }
    // The keyboard starts on the default button, else on the first one.
    if (TspSkinButton* focus = form->FButtons[defaultButton] ? form->FButtons[defaultButton] : first)
        form->SetActiveControl(focus);
    // From here the caller is responsible for the form.
    guard.Form = nullptr;
    return form;
}

int TspSkinMessage::Run(TspMessageForm* Form, int HelpCtx, const std::string* HelpFile, TShowPos Pos, bool KeepFlag)
{
    // Run takes over the form, so it is freed on each way out, including the early returns and
    // exceptions.
    TspFreeOnExit<TspMessageForm> guard{Form};
    Form->HelpContext = HelpCtx;
    if (HelpFile)
        Form->HelpFile = *HelpFile;
    if (Pos == TShowPos::Event && OnSetShowPos) {
        // The handler starts from the form's present position and may change the two values, which
        // are then written back. It is asked only by the calls that take a position.
        int ax = Form->Left(), ay = Form->Top();
        // A handler that freed this component leaves the message unshown.
        if (!RaiseEvent(this, OnSetShowPos, ax, ay, Form->Width(), Form->Height()))
            return mrCancel;
        Form->SetLeft(ax);
        Form->SetTop(ay);
    }
    // This event comes last before showing, when size and position are settled. If it reports
    // failure the caller gets mrCancel, even from a dialog without a Cancel button.
    if (!RaiseEvent(this, OnFormShowing, *Form))
        return mrCancel;
    // The component may be freed while the modal loop runs. The result is therefore held in a
    // local, and the flag is stored only if the component still exists.
    const TLifeWatch watch(this);
    const int result = Form->ShowModal();
    // The choice is kept whichever button closed the form, cancelling included.
    if (!watch.Gone() && KeepFlag && Form->DisplayCheckBox)
        ShowAgainFlagValue = !Form->DisplayCheckBox->Checked();
    return result;
}

TspMessageForm* TspSkinMessage::CreateMessageForm(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                                  int X, int Y)
{
    TBuild b;
    b.Msg = Msg, b.Type = DlgType, b.Buttons = Buttons, b.X = X, b.Y = Y;
    return Build(b);
}

TspMessageForm* TspSkinMessage::CreateCaptionedMessageForm(const std::string& Msg, const std::string& ACaption,
                                                           TMsgDlgType DlgType, TMsgDlgButtons Buttons, int X, int Y)
{
    TBuild b;
    b.Msg = Msg, b.Caption = &ACaption, b.Type = DlgType, b.Buttons = Buttons, b.X = X, b.Y = Y;
    return Build(b);
}

TspMessageForm* TspSkinMessage::CreateCustomMessageForm(const std::string& Msg, const std::string& ACaption,
                                                        TCustomImageList* AImages, int AImageIndex,
                                                        TMsgDlgButtons Buttons, int X, int Y)
{
    TBuild b;
    // The type keeps its initial value, which has no effect here: the caption is given and the
    // type's icon is switched off.
    b.Msg = Msg, b.Caption = &ACaption, b.TypeIcon = false, b.Images = AImages, b.ImageIndex = AImageIndex;
    b.Buttons = Buttons, b.X = X, b.Y = Y;
    return Build(b);
}

TspMessageForm* TspSkinMessage::CreateWideMessageForm(const std::u16string& Msg, TMsgDlgType DlgType,
                                                      TMsgDlgButtons Buttons, int X, int Y)
{
    TBuild b;
    // The text is converted to UTF-8, so wide messages share the layout of the others.
    b.Msg = UTF16ToUTF8(Msg), b.Type = DlgType, b.CheckBox = false, b.Buttons = Buttons, b.X = X, b.Y = Y;
    return Build(b);
}

int TspSkinMessage::MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx)
{
    return Run(CreateMessageForm(Msg, DlgType, Buttons, kCentred, kCentred), HelpCtx, nullptr, TShowPos::None, true);
}

int TspSkinMessage::MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                                  int X, int Y)
{
    // The position is only a proposal, as OnSetShowPos may still move the form.
    return Run(CreateMessageForm(Msg, DlgType, Buttons, X, Y), HelpCtx, nullptr, TShowPos::Event, true);
}

int TspSkinMessage::MessageDlgHelp(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                                   const std::string& HelpFileName)
{
    return Run(CreateMessageForm(Msg, DlgType, Buttons, kCentred, kCentred), HelpCtx, &HelpFileName, TShowPos::None,
               true);
}

int TspSkinMessage::MessageDlg2(const std::string& Msg, const std::string& ACaption, TMsgDlgType DlgType,
                                TMsgDlgButtons Buttons, int HelpCtx)
{
    return Run(CreateCaptionedMessageForm(Msg, ACaption, DlgType, Buttons, kCentred, kCentred), HelpCtx, nullptr,
               TShowPos::None, true);
}

int TspSkinMessage::MessageDlgHelp2(const std::string& Msg, const std::string& ACaption, TMsgDlgType DlgType,
                                    TMsgDlgButtons Buttons, int HelpCtx, const std::string& HelpFileName)
{
    return Run(CreateCaptionedMessageForm(Msg, ACaption, DlgType, Buttons, kCentred, kCentred), HelpCtx,
               &HelpFileName, TShowPos::None, true);
}

int TspSkinMessage::CustomMessageDlg(const std::string& Msg, const std::string& ACaption, TCustomImageList* AImages,
                                     int AImageIndex, TMsgDlgButtons Buttons, int HelpCtx)
{
    return Run(CreateCustomMessageForm(Msg, ACaption, AImages, AImageIndex, Buttons, kCentred, kCentred), HelpCtx,
               nullptr, TShowPos::None, true);
}

int TspSkinMessage::CustomMessageDlgPos(const std::string& Msg, const std::string& ACaption, TCustomImageList* AImages,
                                        int AImageIndex, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y)
{
    return Run(CreateCustomMessageForm(Msg, ACaption, AImages, AImageIndex, Buttons, X, Y), HelpCtx, nullptr,
               TShowPos::Event, true);
}

int TspSkinMessage::CustomMessageDlgHelp(const std::string& Msg, const std::string& ACaption,
                                         TCustomImageList* AImages, int AImageIndex, TMsgDlgButtons Buttons,
                                         int HelpCtx, const std::string& HelpFileName)
{
    return Run(CreateCustomMessageForm(Msg, ACaption, AImages, AImageIndex, Buttons, kCentred, kCentred), HelpCtx,
               &HelpFileName, TShowPos::None, true);
}

int TspSkinMessage::WideMessageDlg(const std::u16string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                   int HelpCtx)
{
    // These forms have no check box, and the last argument says so too: the stored flag is left
    // untouched.
    return Run(CreateWideMessageForm(Msg, DlgType, Buttons, kCentred, kCentred), HelpCtx, nullptr, TShowPos::None,
               false);
}

int TspSkinMessage::WideMessageDlgPos(const std::u16string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                      int HelpCtx, int X, int Y)
{
    return Run(CreateWideMessageForm(Msg, DlgType, Buttons, X, Y), HelpCtx, nullptr, TShowPos::None, false);
}

void TspSkinMessage::DeclarePublished(TPublisher<TspSkinMessage>& P)
{
    using C = TspSkinMessage;
    // Entries with a null setter name plain members that are written directly; the two fonts have
    // setters of their own.
    P.Property("ButtonSkinDataName", &C::ButtonSkinDataName, nullptr, "button");
    P.Property("MessageLabelSkinDataName", &C::MessageLabelSkinDataName, nullptr, "stdlabel");
    P.Property("DefaultFont", &C::DefaultFont, &C::SetDefaultFont);
    P.Property("DefaultButtonFont", &C::DefaultButtonFont, &C::SetDefaultButtonFont);
    P.Property("UseSkinFont", &C::UseSkinFont, nullptr, true);
    P.Property("AlphaBlend", &C::AlphaBlend, nullptr, false);
    P.Property("AlphaBlendAnimation", &C::AlphaBlendAnimation, nullptr, false);
    P.Property("AlphaBlendValue", &C::AlphaBlendValue, nullptr, std::uint8_t{200});
    P.Property("ShowAgainFlag", &C::ShowAgainFlag, nullptr, false);
    P.Property("ShowAgainFlagValue", &C::ShowAgainFlagValue, nullptr, false);
    P.Property("OnSetShowPos", &C::OnSetShowPos);
}

void RegisterSkinMessageClasses()
{
    RegisterClasses<TspSkinMessage>();
}
