/*
 * Shows an error message and returns the user's choice about sending a report. ShowReport puts the
 * message in the label and shows the window modally; FormShow then has FitMessage measure the text
 * and store the extra width and height, and lays out the controls from those two values. The
 * buttons end the modal call with 1 or 2, which ShowReport hands back.
 */
#include "app/windows/ErrorForm.h"

#include "app/core/Translation.h"
#include "app/windows/MainForm.h"
#include "app/windows/UserMessages.h"
#include "platform/gui/UserText.h"

#include <algorithm>

TErrorForm* ErrorForm = nullptr;

std::string_view TErrorForm::FormDescription()
{
    return R"(object ErrorForm: TErrorForm
  Left = 0
  Top = 0
  BorderIcons = []
  ClientWidth = 375
  ClientHeight = 141
  Caption = 'Error!'
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  object spDynamicSkinForm1: TspFormSkinner
    PositionInMonitor = sppDefault
    BorderIcons = []
  end
  object Image1: TImage
    Left = 15
    Top = 11
    Width = 32
    Height = 32
    Picture = 'error.png'
    Transparent = True
  end
  object spSkinStdLabel1: TspSkinStdLabel
    Left = 63
    Top = 11
    Width = 300
    Height = 14
    Caption = 'The following error occured:'
  end
  object lblErrorText: TspSkinStdLabel
    Left = 63
    Top = 26
    Width = 300
    Height = 34
    AutoSize = False
    WordWrap = True
    Caption = ''
  end
  object spSkinStdLabel2: TspSkinStdLabel
    Left = 9
    Top = 66
    Width = 360
    Height = 28
    AutoSize = False
    WordWrap = True
    Caption = 'Error report is generated. Please send it to developers to fix the problem.'
  end
  object SendButton: TspSkinButton
    Left = 196
    Top = 102
    Width = 80
    Height = 25
    Caption = 'Send'
    ModalResult = 1
    OnClick = SendButtonClick
    Default = True
  end
  object spSkinButton1: TspSkinButton
    Left = 284
    Top = 102
    Width = 80
    Height = 25
    Caption = 'Cancel'
    ModalResult = 2
    OnClick = spSkinButton1Click
    Cancel = True
  end
end
)";
}

void TErrorForm::FormCreate(TObject*)
{
    UseMainWindowSkin(this);
    SetCaption(TranslateText("Error!"));
    spSkinStdLabel1->SetCaption(TranslateText("The following error occured:"));
    spSkinStdLabel2->SetCaption(TranslateText("Error report is generated. Please send it to developers to fix the problem."));
    SendButton->SetCaption(TranslateText("Send"));
    spSkinButton1->SetCaption(TranslateText("Cancel"));
}

void TErrorForm::FormShow(TObject*)
{
    // Measuring comes first, since the layout below adds FExtraWidth and FExtraHeight. Positions
    // are worked out from fixed base values, not the current ones, so showing the window again
    // doesn't add up the growth.
    FitMessage();
    // The message gets the room its wrapped lines need; what follows it
    // moves down (and right, for a word wider than the label).
    SetClientWidth(375 + FExtraWidth);
    SetClientHeight(140 + FExtraHeight);
    lblErrorText->SetBounds(63, 26, 300 + FExtraWidth, 34 + FExtraHeight);
    spSkinStdLabel2->SetBounds(9, 66 + FExtraHeight, 360 + FExtraWidth, 28);
    SendButton->SetBounds(196 + FExtraWidth, 102 + FExtraHeight, 80, 25);
    spSkinButton1->SetBounds(284 + FExtraWidth, 102 + FExtraHeight, 80, 25);
}

void TErrorForm::FitMessage()
{
    int width = 300, height = 0;
    // The call gets the label's base width of 300 and writes back the size the text needs. If it
    // returns false, the base 300 by 34 is restored and the window gets no extra room.
    if (!lblErrorText->CanAutoSize(width, height)) {
        width = 300;
        height = 34;
    }
    // Never larger than most of the screen: a longer word or text is cut there.
    const int widest = std::max(0, Screen->Width() - 375 - 80);
    // Held at 0 or more, like the width above: std::clamp needs an upper bound that isn't below
    // the lower one, which a very small screen would otherwise break.
    const int tallest = std::max(0, Screen->Height() - 140 - 120);
    // The lower bound of 0 keeps a short message at the base layout. A measured 340 by 62 gives 40
    // more width and 28 more height; on a screen 1024 wide the width can grow by at most 569.
    FExtraWidth = std::clamp(width - 300, 0, widest);
    FExtraHeight = std::clamp(height - 34, 0, tallest);
}

void TErrorForm::SendButtonClick(TObject*) { SetModalResult(1); }

void TErrorForm::spSkinButton1Click(TObject*) { SetModalResult(2); }

int TErrorForm::ShowReport(const std::string& Message)
{
    // The label must hold the text before ShowModal, because FormShow measures it.
    SetUserText(lblErrorText, Message);
    return static_cast<int>(ShowModal());
}

void TErrorForm::ShowNotSent(const std::string& Text) { AskUser(Text, mtWarning, TMsgDlgButtons{mbOK}); }

void TErrorForm::DeclarePublished(TPublisher<TErrorForm>& P)
{
    P.Member("spDynamicSkinForm1", &TErrorForm::spDynamicSkinForm1);
    P.Member("Image1", &TErrorForm::Image1);
    P.Member("spSkinStdLabel1", &TErrorForm::spSkinStdLabel1);
    P.Member("lblErrorText", &TErrorForm::lblErrorText);
    P.Member("spSkinStdLabel2", &TErrorForm::spSkinStdLabel2);
    P.Member("SendButton", &TErrorForm::SendButton);
    P.Member("spSkinButton1", &TErrorForm::spSkinButton1);
    P.Handler("FormCreate", &TErrorForm::FormCreate);
    P.Handler("FormShow", &TErrorForm::FormShow);
    P.Handler("SendButtonClick", &TErrorForm::SendButtonClick);
    P.Handler("spSkinButton1Click", &TErrorForm::spSkinButton1Click);
}
