/*
 * Runs the preferences dialog: folders, language, processor cores and what happens after a
 * conversion. The form is built from the text in FormDescription, whose object and handler names
 * are tied to the class by DeclarePublished. FormCreate translates the captions once, and FormShow
 * loads the controls from FEditor at each showing. Edits stay in the controls until OK copies them
 * into FEditor's values and applies these to the application data; the two after-conversion
 * choices are read from and returned to check marks of the main window's menu items.
 */
#include "app/windows/PreferForm.h"

#include "app/core/AppData.h"
#include "app/core/Translation.h"
#include "app/windows/MainForm.h"
#include "app/windows/UserMessages.h"

// Null until a form is created and assigned, so users of it have to test it.
TPreferForm* PreferForm = nullptr;

// Each object and each event handler named in this text has an entry of the same name in
// DeclarePublished; a new control needs both. The captions here are only placeholders, since
// FormCreate replaces them, so a wording change belongs there. The shared GroupIndex makes the two
// core radio buttons exclude each other.
std::string_view TPreferForm::FormDescription()
{
    return R"(object PreferForm: TPreferForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  BorderIcons = []
  ClientWidth = 369
  ClientHeight = 305
  Caption = 'Preferences'
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  object spDynamicSkinForm1: TspFormSkinner
    PositionInMonitor = sppDefault
    BorderIcons = []
    Sizeable = False
  end
  object spSkinPageControl1: TspSkinPageControl
    Left = 0
    Top = 0
    Width = 369
    Height = 260
    Align = alTop
    object spSkinTabSheet1: TspSkinTabSheet
      Caption = 'General'
      object spSkinGroupBox2: TspSkinGroupBox
        Left = 8
        Top = 8
        Width = 345
        Height = 130
        Caption = 'Folders'
        object lblscr: TspSkinStdLabel
          Left = 14
          Top = 26
          Width = 200
          Height = 14
          Caption = 'Screenshots:'
        end
        object edScreenshots: TspSkinDirectoryEdit
          Left = 14
          Top = 44
          Width = 317
          Height = 20
          ReadOnly = True
        end
        object spSkinStdLabel1: TspSkinStdLabel
          Left = 14
          Top = 74
          Width = 200
          Height = 14
          Caption = 'Temporary:'
        end
        object edTemporaryFolder: TspSkinDirectoryEdit
          Left = 14
          Top = 92
          Width = 317
          Height = 20
          ReadOnly = True
        end
      end
      object spSkinGroupBox3: TspSkinGroupBox
        Left = 8
        Top = 146
        Width = 345
        Height = 72
        Caption = 'Language'
        object spSkinStdLabel2: TspSkinStdLabel
          Left = 14
          Top = 34
          Width = 70
          Height = 14
          Caption = 'Language:'
        end
        object cmbLanguage: TspSkinComboBox
          Left = 84
          Top = 30
          Width = 250
          Height = 20
          OnChange = cmbLanguageChange
        end
      end
    end
    object spSkinTabSheet2: TspSkinTabSheet
      Caption = 'Conversion'
      object spSkinGroupBox1: TspSkinGroupBox
        Left = 8
        Top = 8
        Width = 345
        Height = 96
        Caption = 'Processors:'
        object radAllCores: TspSkinCheckRadioBox
          TabStop = True
          Left = 14
          Top = 28
          Width = 320
          Height = 22
          SkinDataName = 'radiobox'
          Caption = 'Convert using all cores (maximum possible speed)'
          Radio = True
          GroupIndex = 1
          Checked = True
          OnClick = radAllCoresClick
        end
        object radDefineCores: TspSkinCheckRadioBox
          TabStop = True
          Left = 14
          Top = 58
          Width = 150
          Height = 22
          SkinDataName = 'radiobox'
          Caption = 'Define core number:'
          Radio = True
          GroupIndex = 1
          OnClick = radDefineCoresClick
        end
        object cmbCoreNumber: TspSkinComboBox
          Left = 160
          Top = 59
          Width = 177
          Height = 20
        end
      end
      object spSkinGroupBox4: TspSkinGroupBox
        Left = 8
        Top = 112
        Width = 345
        Height = 96
        Caption = 'After Conversion'
        object chkShutdown: TspSkinCheckRadioBox
          TabStop = True
          Left = 14
          Top = 28
          Width = 320
          Height = 22
          Caption = 'Shutdown computer'
        end
        object chkOpenOutput: TspSkinCheckRadioBox
          TabStop = True
          Left = 14
          Top = 58
          Width = 320
          Height = 22
          Caption = 'Open Output folder'
          Checked = True
        end
      end
    end
  end
  object OKButton: TspSkinButton
    Left = 162
    Top = 270
    Width = 92
    Height = 25
    Caption = 'OK'
    OnClick = OKButtonClick
    Default = True
  end
  object spSkinButton1: TspSkinButton
    Left = 265
    Top = 270
    Width = 92
    Height = 25
    Caption = 'Cancel'
    OnClick = spSkinButton1Click
    Cancel = True
  end
end
)";
}

void TPreferForm::FormCreate(TObject*)
{
    UseMainWindowSkin(this);
    SetCaption(TranslateText("Preferences"));
    spSkinTabSheet1->SetCaption(TranslateText("General"));
    spSkinTabSheet2->SetCaption(TranslateText("Conversion"));
    spSkinGroupBox2->SetCaption(TranslateText("Folders"));
    spSkinGroupBox3->SetCaption(TranslateText("Language"));
    spSkinGroupBox1->SetCaption(TranslateText("Processors:"));
    spSkinGroupBox4->SetCaption(TranslateText("After Conversion"));
    lblscr->SetCaption(TranslateText("Screenshots:"));
    spSkinStdLabel1->SetCaption(TranslateText("Temporary:"));
    // The colon is added after translating, so the label and the group box title share one
    // translation key; the other labels carry the colon inside their key.
    spSkinStdLabel2->SetCaption(TranslateText("Language") + ":");
    radAllCores->SetCaption(TranslateText("Convert using all cores (maximum possible speed)"));
    radDefineCores->SetCaption(TranslateText("Define core number:"));
    chkShutdown->SetCaption(TranslateText("Shutdown Computer"));
    chkOpenOutput->SetCaption(TranslateText("Open Output Folder"));
    OKButton->SetCaption(TranslateText("OK"));
    spSkinButton1->SetCaption(TranslateText("Cancel"));
    // The first page is chosen at creation only; FormShow does not choose one again.
    spSkinPageControl1->SetActivePageIndex(0);
}

void TPreferForm::FormShow(TObject*)
{
    // Without a main window or its menu item, shutting down counts as off and opening the output
    // folder as on.
    const bool shutdown = MainForm && MainForm->ShutdownComputer1 && MainForm->ShutdownComputer1->Checked();
    const bool openOutput = MainForm && MainForm->OpenOutputFolder1 ? MainForm->OpenOutputFolder1->Checked() : true;
    // The editor is opened again at each showing, before its values are read, so edits left in the
    // controls by a cancelled dialog are overwritten below.
    FEditor.Open(App(), shutdown, openOutput);
    const TPreferenceValues& v = FEditor.Values();
    edTemporaryFolder->SetText(v.TemporaryFolder);
    edScreenshots->SetText(v.ScreenshotsFolder);
    // Cleared first, or a second showing would list every entry twice.
    cmbCoreNumber->Items()->Clear();
    for (const auto& item : TPreferencesEditor::CoreNumberItems(App().ProcessorCount))
        cmbCoreNumber->Items()->Add(item);
    // Filling the language list is the program's own change: no notice.
    cmbLanguage->SetTag(1);
    cmbLanguage->Items()->Clear();
    for (const auto& item : TPreferencesEditor::LanguageItems(App()))
        cmbLanguage->Items()->Add(item);
    // The indices refer to the entries just added, so they are set after both lists are filled.
    // The language tag is still 1 here, which keeps this selection from raising the restart notice
    // as well.
    cmbCoreNumber->SetItemIndex(v.CoreIndex);
    cmbLanguage->SetItemIndex(v.LanguageIndex);
    cmbLanguage->SetTag(0);
    if (v.UseAllCores)
        radAllCores->SetChecked(true);
    else
        radDefineCores->SetChecked(true);
    // Set from the value itself, so the list's state does not depend on whether checking a radio
    // button runs its click handler.
    cmbCoreNumber->SetEnabled(!v.UseAllCores);
    chkShutdown->SetChecked(v.Shutdown);
    chkOpenOutput->SetChecked(v.OpenOutput);
    // The same height as ClientHeight in FormDescription; change both together, or the showing
    // undoes the new layout height.
    SetClientHeight(305);
}

// Acts only if the button ended up checked. The core list is merely disabled and keeps its
// selection, so returning to radDefineCores brings the earlier number back.
void TPreferForm::radAllCoresClick(TObject*)
{
    if (radAllCores->Checked())
        cmbCoreNumber->SetEnabled(false);
}

void TPreferForm::radDefineCoresClick(TObject*)
{
    if (radDefineCores->Checked())
        cmbCoreNumber->SetEnabled(true);
}

// A tag of 1 marks FormShow's own filling. Otherwise the editor decides whether the choice calls
// for the notice. The captions of this form are translated only in FormCreate, so choosing a
// language leaves them as they are.
void TPreferForm::cmbLanguageChange(TObject*)
{
    if (cmbLanguage->Tag() == 1)
        return;
    if (FEditor.ChooseLanguage(cmbLanguage->ItemIndex()))
        AskUser(TranslateText(kRestartNotice), mtInformation, TMsgDlgButtons{mbOK});
}

void TPreferForm::OKButtonClick(TObject*)
{
    // A reference into the editor: the assignments below change the very values that Apply then
    // works from.
    TPreferenceValues& v = FEditor.Values();
    v.TemporaryFolder = edTemporaryFolder->Text();
    v.ScreenshotsFolder = edScreenshots->Text();
    v.UseAllCores = radAllCores->Checked();
    // Copied even when all cores are chosen and the list is disabled; UseAllCores tells which of
    // the two counts.
    v.CoreIndex = cmbCoreNumber->ItemIndex();
    v.LanguageIndex = cmbLanguage->ItemIndex();
    v.Shutdown = chkShutdown->Checked();
    v.OpenOutput = chkOpenOutput->Checked();
    bool shutdown = false, openOutput = false;
    // Apply hands the two after-conversion choices back through its last arguments, because they
    // live in the main window's menu items and are set there afterwards. Without a main window
    // they go nowhere.
    FEditor.Apply(App(), shutdown, openOutput);
    if (MainForm && MainForm->ShutdownComputer1)
        MainForm->ShutdownComputer1->SetChecked(shutdown);
    if (MainForm && MainForm->OpenOutputFolder1)
        MainForm->OpenOutputFolder1->SetChecked(openOutput);
    SetModalResult(mrOk);
    Close();
}

// Copies no control back and does not call Apply, so the application data and the menu check marks
// stay as they were.
void TPreferForm::spSkinButton1Click(TObject*)
{
    SetModalResult(mrCancel);
    Close();
}

// Ties the names in FormDescription to members and methods. The strings must match that text
// exactly: renaming a control means changing its object line, its entry here and the member
// together.
void TPreferForm::DeclarePublished(TPublisher<TPreferForm>& P)
{
    P.Member("spDynamicSkinForm1", &TPreferForm::spDynamicSkinForm1);
    P.Member("spSkinPageControl1", &TPreferForm::spSkinPageControl1);
    P.Member("spSkinTabSheet1", &TPreferForm::spSkinTabSheet1);
    P.Member("spSkinTabSheet2", &TPreferForm::spSkinTabSheet2);
    P.Member("spSkinGroupBox2", &TPreferForm::spSkinGroupBox2);
    P.Member("lblscr", &TPreferForm::lblscr);
    P.Member("edScreenshots", &TPreferForm::edScreenshots);
    P.Member("spSkinStdLabel1", &TPreferForm::spSkinStdLabel1);
    P.Member("edTemporaryFolder", &TPreferForm::edTemporaryFolder);
    P.Member("spSkinGroupBox3", &TPreferForm::spSkinGroupBox3);
    P.Member("spSkinStdLabel2", &TPreferForm::spSkinStdLabel2);
    P.Member("cmbLanguage", &TPreferForm::cmbLanguage);
    P.Member("spSkinGroupBox1", &TPreferForm::spSkinGroupBox1);
    P.Member("radAllCores", &TPreferForm::radAllCores);
    P.Member("radDefineCores", &TPreferForm::radDefineCores);
    P.Member("cmbCoreNumber", &TPreferForm::cmbCoreNumber);
    P.Member("spSkinGroupBox4", &TPreferForm::spSkinGroupBox4);
    P.Member("chkShutdown", &TPreferForm::chkShutdown);
    P.Member("chkOpenOutput", &TPreferForm::chkOpenOutput);
    P.Member("OKButton", &TPreferForm::OKButton);
    P.Member("spSkinButton1", &TPreferForm::spSkinButton1);
    // The handlers go by the names on the right of the event lines, as in OnChange =
    // cmbLanguageChange.
    P.Handler("FormCreate", &TPreferForm::FormCreate);
    P.Handler("FormShow", &TPreferForm::FormShow);
    P.Handler("radAllCoresClick", &TPreferForm::radAllCoresClick);
    P.Handler("radDefineCoresClick", &TPreferForm::radDefineCoresClick);
    P.Handler("cmbLanguageChange", &TPreferForm::cmbLanguageChange);
    P.Handler("OKButtonClick", &TPreferForm::OKButtonClick);
    P.Handler("spSkinButton1Click", &TPreferForm::spSkinButton1Click);
}
