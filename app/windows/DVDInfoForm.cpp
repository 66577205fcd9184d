/*
 * Shows a list of text lines in a skinned dialog with one OK button. The description text names
 * the controls and event handlers, and DeclarePublished ties those names to the class's pointers
 * and methods, so a name changed in one must change in the other. SetDescription writes through
 * Memo1, so the form's controls must exist before it is called.
 */
#include "app/windows/DVDInfoForm.h"

#include "app/core/Translation.h"
#include "app/windows/MainForm.h"

TDVDInfoForm* DVDInfoForm = nullptr;

std::string_view TDVDInfoForm::FormDescription()
{
    return R"(object DVDInfoForm: TDVDInfoForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  BorderIcons = []
  ClientWidth = 480
  ClientHeight = 360
  Caption = 'DVD Info'
  Position = poScreenCenter
  OnCreate = FormCreate
  object spDynamicSkinForm1: TspFormSkinner
    PositionInMonitor = sppDefault
    BorderIcons = []
  end
  object Memo1: TspSkinMemo
    Left = 8
    Top = 12
    Width = 464
    Height = 302
    Anchors = [akLeft, akTop, akRight, akBottom]
    ReadOnly = True
    ScrollBars = ssBoth
  end
  object spSkinButton1: TspSkinButton
    Left = 392
    Top = 326
    Width = 80
    Height = 25
    Anchors = [akRight, akBottom]
    Caption = 'OK'
    OnClick = spSkinButton1Click
    Default = True
    Cancel = True
  end
end
)";
}

void TDVDInfoForm::FormCreate(TObject*)
{
    UseMainWindowSkin(this);
    SetCaption(TranslateText("DVD Info"));
    spSkinButton1->SetCaption(TranslateText("OK"));
}

// The button is both Default and Cancel, so Enter and Escape end the window with mrOk too.
void TDVDInfoForm::spSkinButton1Click(TObject*) { SetModalResult(mrOk); }

void TDVDInfoForm::SetDescription(const std::vector<std::string>& Lines)
{
    TStrings* memo = Memo1->Lines();
    // The update bracket saves a repaint for each added line; an empty vector just leaves the memo
    // cleared.
    memo->BeginUpdate();
    memo->Clear();
    for (const std::string& line : Lines)
        memo->Add(line);
    memo->EndUpdate();
}

void TDVDInfoForm::DeclarePublished(TPublisher<TDVDInfoForm>& P)
{
    P.Member("spDynamicSkinForm1", &TDVDInfoForm::spDynamicSkinForm1);
    P.Member("Memo1", &TDVDInfoForm::Memo1);
    P.Member("spSkinButton1", &TDVDInfoForm::spSkinButton1);
    P.Handler("FormCreate", &TDVDInfoForm::FormCreate);
    P.Handler("spSkinButton1Click", &TDVDInfoForm::spSkinButton1Click);
}
