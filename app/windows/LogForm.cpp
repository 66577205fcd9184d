/*
 * Shows a copy of the program's events log in a modal, read-only window that takes its look from
 * the main window. The form is built from the text of FormDescription, whose names
 * DeclarePublished ties to the members and handlers; FormCreate then sets skin and captions once.
 * The memo is filled again at each showing, so lines logged while the window is open appear only
 * after another FillLog.
 */
#include "app/windows/LogForm.h"

#include "app/core/AppData.h"
#include "app/core/Translation.h"
#include "app/windows/MainForm.h"
#include "platform/classes/StringList.h"

TLogForm* LogForm = nullptr;

std::string_view TLogForm::FormDescription()
{
    // The OK button is both Default and Cancel and carries a modal result, so Enter, Esc and a
    // click end the showing without a handler.
    return R"(object LogForm: TLogForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  BorderIcons = []
  ClientWidth = 400
  ClientHeight = 304
  Caption = 'Events Log'
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  object spDynamicSkinForm1: TspFormSkinner
    PositionInMonitor = sppDefault
    BorderIcons = []
  end
  object mmoLog: TspSkinMemo
    Left = 8
    Top = 14
    Width = 368
    Height = 227
    Anchors = [akLeft, akTop, akRight, akBottom]
    ReadOnly = True
    ScrollBars = ssBoth
    WordWrap = False
    VScrollBar = LogVScrollBar
    HScrollBar = LogHScrollBar
  end
  object LogVScrollBar: TspSkinScrollBar
    Left = 376
    Top = 14
    Width = 16
    Height = 227
    Anchors = [akTop, akRight, akBottom]
    SkinDataName = 'vscrollbar'
    Kind = sbVertical
  end
  object LogHScrollBar: TspSkinScrollBar
    Left = 8
    Top = 241
    Width = 368
    Height = 16
    Anchors = [akLeft, akRight, akBottom]
    SkinDataName = 'hscrollbar'
    Kind = sbHorizontal
  end
  object spSkinButton4: TspSkinButton
    Left = 312
    Top = 270
    Width = 80
    Height = 25
    Anchors = [akRight, akBottom]
    Caption = 'OK'
    ModalResult = 2
    Default = True
    Cancel = True
  end
end
)";
}

void TLogForm::FormCreate(TObject*)
{
    UseMainWindowSkin(this);
    SetCaption(TranslateText("Events Log"));
    spSkinButton4->SetCaption(TranslateText("OK"));
}

void TLogForm::FormShow(TObject*) { FillLog(); }

void TLogForm::FillLog()
{
    const TStringList* log = App().EventsLog.get();
    // The cast only satisfies Assign's parameter type; the log is the source here and the memo's
    // lines the target.
    if (log)
        mmoLog->Lines()->Assign(const_cast<TStringList*>(log));
    else
        mmoLog->Lines()->Clear();
}

// Each string must equal the name used in FormDescription letter for letter; the compiler checks
// the member, not the string.
void TLogForm::DeclarePublished(TPublisher<TLogForm>& P)
{
    P.Member("spDynamicSkinForm1", &TLogForm::spDynamicSkinForm1);
    P.Member("mmoLog", &TLogForm::mmoLog);
    P.Member("LogVScrollBar", &TLogForm::LogVScrollBar);
    P.Member("LogHScrollBar", &TLogForm::LogHScrollBar);
    P.Member("spSkinButton4", &TLogForm::spSkinButton4);
    P.Handler("FormCreate", &TLogForm::FormCreate);
    P.Handler("FormShow", &TLogForm::FormShow);
}
