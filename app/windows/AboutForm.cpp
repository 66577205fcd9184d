/*
 * Builds the about window from a text description and fills in what is known only at run time.
 * FormCreate sets the skin, the translated captions, the version and the notice once, while
 * FormShow copies the logo again at each showing. The description refers to controls and handlers
 * by name, and DeclarePublished ties those names to the class's fields and methods, so the two
 * must change together.
 */
#include "app/windows/AboutForm.h"

#include "app/core/ErrorReport.h"
#include "app/core/ProductLinks.h"
#include "app/core/Translation.h"
#include "app/windows/MainForm.h"
#include "app/windows/UserMessages.h"
#include "platform/rtl/DateTime.h"

TAboutForm* AboutForm = nullptr;

// The captions written here are placeholders or English defaults that FormCreate replaces. Each
// object name and each handler name in the text has its counterpart in DeclarePublished.
std::string_view TAboutForm::FormDescription()
{
    return R"(object AboutForm: TAboutForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  BorderIcons = []
  ClientWidth = 334
  ClientHeight = 228
  Caption = 'About'
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  object spDynamicSkinForm1: TspFormSkinner
    PositionInMonitor = sppDefault
    BorderIcons = []
    Sizeable = False
  end
  object LogoPanel: TspSkinPanel
    Left = 12
    Top = 12
    Width = 314
    Height = 55
    object LogoImage: TImage
      Left = 4
      Top = 4
      Width = 200
      Height = 48
      Transparent = True
    end
  end
  object lblversion: TspSkinStdLabel
    Left = 262
    Top = 73
    Width = 64
    Height = 14
    Caption = 'Version 1.0'
  end
  object spSkinPanel2: TspSkinPanel
    Left = 12
    Top = 92
    Width = 314
    Height = 84
    object lblNotice: TspSkinStdLabel
      Left = 11
      Top = 12
      Width = 290
      Height = 14
      Caption = ''
    end
    object spSkinStdLabel1: TspSkinStdLabel
      Left = 11
      Top = 36
      Width = 80
      Height = 14
      Caption = 'Home Page:'
    end
    object spSkinStdLabel2: TspSkinStdLabel
      Left = 11
      Top = 58
      Width = 80
      Height = 14
      Caption = 'Support:'
    end
    object lblHomePage: TspSkinLinkLabel
      Left = 124
      Top = 36
      Width = 180
      Height = 14
      Caption = ''
      OnClick = lblHomePageClick
    end
    object lblSupport: TspSkinLinkLabel
      Left = 124
      Top = 58
      Width = 180
      Height = 14
      Caption = ''
      OnClick = lblSupportClick
    end
  end
  object PreviewButton: TspSkinButton
    Left = 234
    Top = 192
    Width = 90
    Height = 25
    Caption = 'OK'
    OnClick = PreviewButtonClick
    Default = True
    Cancel = True
  end
end
)";
}

void TAboutForm::FormCreate(TObject*)
{
    UseMainWindowSkin(this);
    SetCaption(TranslateText("About"));
    PreviewButton->SetCaption(TranslateText("OK"));
    spSkinStdLabel1->SetCaption(TranslateText("Home Page") + ":");
    spSkinStdLabel2->SetCaption(TranslateText("Support") + ":");
    // Replaces the fixed 'Version 1.0' of the description, so the number shown comes from the
    // product constant alone.
    lblversion->SetCaption(TranslateText("Version") + " " + product::Version);
    int year = 0, month = 0, day = 0;
    // Only the year is used; month and day are there because DecodeDate fills all three.
    DecodeDate(Now(), year, month, day);
    lblNotice->SetCaption(CopyrightNotice(year));
    // The links open through the program's own opener (not the labels'
    // URL), which says what could not be opened.
    lblHomePage->SetCaption(product::HomePage);
    lblSupport->SetCaption(SupportAddress);
}

void TAboutForm::lblHomePageClick(TObject*) { OpenOrSay(product::HomePage); }

// The mailto: prefix makes the bare address shown in the label into something the system hands to
// the mail program.
void TAboutForm::lblSupportClick(TObject*) { OpenOrSay(std::string("mailto:") + SupportAddress); }

void TAboutForm::FormShow(TObject*)
{
    // The same height as ClientHeight in the description, set again at each showing; change both
    // together.
    SetClientHeight(228);
    // The main window's logo, as it stands at this showing.
    if (MainForm && MainForm->LogoImage)
        LogoImage->Picture()->Assign(MainForm->LogoImage->Picture());
}

// The button is both Default and Cancel in the description, so Enter and Esc also end the window
// through here with mrOk.
void TAboutForm::PreviewButtonClick(TObject*) { SetModalResult(mrOk); }

// A control or handler added to the description needs its line here under exactly the same
// spelling.
void TAboutForm::DeclarePublished(TPublisher<TAboutForm>& P)
{
    P.Member("spDynamicSkinForm1", &TAboutForm::spDynamicSkinForm1);
    P.Member("LogoPanel", &TAboutForm::LogoPanel);
    P.Member("LogoImage", &TAboutForm::LogoImage);
    P.Member("lblversion", &TAboutForm::lblversion);
    P.Member("spSkinPanel2", &TAboutForm::spSkinPanel2);
    P.Member("lblNotice", &TAboutForm::lblNotice);
    P.Member("spSkinStdLabel1", &TAboutForm::spSkinStdLabel1);
    P.Member("spSkinStdLabel2", &TAboutForm::spSkinStdLabel2);
    P.Member("lblHomePage", &TAboutForm::lblHomePage);
    P.Member("lblSupport", &TAboutForm::lblSupport);
    P.Member("PreviewButton", &TAboutForm::PreviewButton);
    P.Handler("FormCreate", &TAboutForm::FormCreate);
    P.Handler("FormShow", &TAboutForm::FormShow);
    P.Handler("PreviewButtonClick", &TAboutForm::PreviewButtonClick);
    P.Handler("lblHomePageClick", &TAboutForm::lblHomePageClick);
    P.Handler("lblSupportClick", &TAboutForm::lblSupportClick);
}
