/*
 * Builds the main window from a text description, starts the program behind it and passes most
 * user actions on to hooks. DeclarePublished ties the description's names to members and handlers.
 * FormCreate runs start-up in a fixed order (core, captions, skin, pictures, grids), while the
 * media libraries wait for a timer that WndProc sets at a paint. Most handlers only call an entry
 * of MainFormHooks, and FChanging holds some of them back while code fills the controls. The
 * program can end itself through CloseAfter and ExitTimerTimer; FormClose then saves the settings
 * and undoes what start-up registered.
 */
#include "app/windows/MainForm.h"

#include "app/core/AppCore.h"
#include "app/core/AppData.h"
#include "app/core/DVDPlugIn.h"
#include "app/core/ErrorReport.h"
#include "app/core/EventsLog.h"
#include "app/core/ProductLinks.h"
#include "app/core/Settings.h"
#include "app/core/StartUp.h"
#include "app/core/Translation.h"
#include "app/windows/AboutForm.h"
#include "app/windows/LogForm.h"
#include "app/windows/ProfilePickerForm.h"
#include "app/windows/QueueItemOps.h"
#include "app/windows/UserMessages.h"
#include "app/windows/SettingsForm.h"
#include "engine/common/FFLog.h"
#include "engine/encoder/FFEncode.h"
#include "engine/filters/NativeEqualizer.h"
#include "platform/backend/X11.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/StringList.h"
#include "platform/gui/Bitmap.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/ShellIcons.h"
#include "platform/shell/ShellOpen.h"
#include "platform/user/User.h"
#include "skin/controls/SkinDataAssign.h"
#include "skin/lists/SkinLists.h"

#include <algorithm>
#include <utility>
#include <chrono>
#include <tuple>
#include <cstdio>
#include <cstdlib>

// Set by the constructor and cleared by the destructor. UseMainWindowSkin relies on it being null
// while there is no main window.
TMainForm* MainForm = nullptr;

// One table of callbacks shared by the whole program. It is made on the first call and handed out
// by reference, so an entry set by one caller is seen by all later ones. The handlers look their
// entry up at the moment of the event, so the order in which entries are filled does not matter as
// long as it happens before the event.
TMainFormHooks& MainFormHooks()
{
    static TMainFormHooks hooks;
    return hooks;
}

namespace {

// The output settings panel's width as the window is made: its controls are
// laid out for it, and it never gets narrower.
constexpr int kOutputPanelWidth = 480;
// The room right of the output settings' right column.
constexpr int kOutputPanelMargin = 8;

// Calls a hook when it is set.
template <class F, class... A>
void Hand(const F& Hook, A&&... Args)
{
    // Lvalues pass through std::forward as references, so a hook that takes CanClose, Key or
    // CanSelect by reference changes the variable of the event itself. Passing copies would lose
    // the hook's answer.
    if (Hook)
        Hook(std::forward<A>(Args)...);
}

// A picture of the skin folder, or an empty one (no message) when it is
// missing or unreadable.
void LoadPicture(TPicture* Target, const std::string& File)
{
    // A missing file and a broken one end the same way, with no graphic, so Target does not keep
    // the picture it had before. Only Exception and the types derived from it are held back here;
    // anything else goes on to the caller.
    try {
        if (FileExists(File))
            Target->LoadFromFile(File);
        else
            Target->SetGraphic(nullptr);
    } catch (const Exception&) {
        Target->SetGraphic(nullptr);
    }
}

// One entry of a PNG list; a missing picture leaves its entry empty, so the
// indices the buttons use stay the same.
void AddPng(TspPngImageList* List, const std::string& File)
{
    // The entry is added before the file is looked for, which is what keeps the indices fixed.
    // Without trim.png, entry 4 of the tool bar's list stays empty and edit.png still becomes
    // entry 5.
    TspPngImageItem* item = List->PngImages()->Add();
    try {
        if (FileExists(File))
            item->PngImage()->LoadFromFile(File);
    } catch (const Exception&) {
        // A read that broke off may have left part of a picture in the entry, so the picture is
        // dropped while the entry itself stays in the list.
        item->SetPngImage(nullptr);
    }
}

// The caller owns the bitmap and need not test for null: a missing or unreadable file gives an
// empty bitmap, not a null pointer.
std::unique_ptr<TBitmap> LoadBitmap(const std::string& File)
{
    auto b = std::make_unique<TBitmap>();
    try {
        if (FileExists(File))
            b->LoadFromFile(File);
    } catch (const Exception&) {
        // The first bitmap may hold the beginning of a broken file, so a fresh one takes its
        // place.
        b = std::make_unique<TBitmap>();
    }
    return b;
}

}  // namespace

// The global is set here, before FormCreate's work, so code called during start-up can already
// reach the window through MainForm.
TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) { MainForm = this; }

TMainForm::~TMainForm()
{
    // Only the window the global points at gives up the pointer and the logger's callback.
    // Destroying another instance must not cut off the one still in use. The callback was
    // connected in FormCreate, and without this step engine messages would go on being collected
    // after the window has gone.
    if (MainForm == this) {
        MainForm = nullptr;
        // The history belongs to the main window's run of the program.
        GetFFLogger()->SetOnLog(nullptr);
    }
}

// The text holds the window's component tree: nesting gives the parent, and an On... line names
// the handler of an event. The names are tied to C++ in DeclarePublished, so renaming a control or
// a handler means changing the text, the string there and the member together.
std::string_view TMainForm::FormDescription()
{
    // Nothing can be noted inside the literal, since it would become part of the text that is
    // read. Worth knowing before changing it: the notebook starts on PageIndex 1, the queue's
    // page; sgList has DefaultDrawing off, so its cells are drawn by the hook; and the images at
    // the end are hidden because they only store pictures for drawing.
    return R"(object MainForm: TMainForm
  Left = 0
  Top = 0
  ClientWidth = 900
  ClientHeight = 592
  Caption = 'Tarnello'
  Color = clBtnFace
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  OnResize = FormResize
  OnCloseQuery = FormCloseQuery
  OnClose = FormClose
  object spSkinData1: TspSkinData
  end
  object spDynamicSkinForm1: TspFormSkinner
    SkinData = spSkinData1
    MenusSkinData = spSkinData1
    MainMenu = MainMenu1
    MinWidth = 760
    MinHeight = 520
    PositionInMonitor = sppDefault
  end
  object spSkinHint1: TspSkinHint
    DefaultFont.Name = 'MS Sans Serif'
    AlphaBlendAnimation = True
    SkinData = spSkinData1
  end
  object SkinMessage: TspSkinMessage
    SkinData = spSkinData1
    CtrlSkinData = spSkinData1
  end
  object SkinInput: TspSkinInputDialog
    SkinData = spSkinData1
    CtrlSkinData = spSkinData1
  end
  object ToolbarButtons: TspPngImageList
    PngWidth = 32
    PngHeight = 32
  end
  object SaveAsList: TspPngImageList
  end
  object PlayerImages: TspPngImageList
  end
  object CustomProfileEditRemove: TspPngImageList
    PngWidth = 14
    PngHeight = 14
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 5
    OnTimer = Timer1Timer
  end
  object ProcessUpdateTimer: TTimer
    Enabled = False
    Interval = 500
    OnTimer = ProcessUpdateTimerTimer
  end
  object ExitTimer: TTimer
    Enabled = False
    OnTimer = ExitTimerTimer
  end
  object MainMenu1: TspSkinMainMenu
    object File1: TMenuItem
      Caption = 'File'
      object Openvideo1: TMenuItem
        Caption = 'Add Video File(s)'
        ShortCut = 16463
        OnClick = AddButtonClick
      end
      object LoadDVD1: TMenuItem
        Caption = 'Load DVD'
        OnClick = LoadDVDButtonClick
      end
      object DownloadfromWeb1: TMenuItem
        Caption = 'Download Video'
        OnClick = DownloadButtonClick
      end
      object RecordVideo1: TMenuItem
        Caption = 'Record Video'
        OnClick = RecordButtonClick
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object FileInformation2: TMenuItem
        Caption = 'Properties'
        ShortCut = 16457
        OnClick = FileInformation1Click
      end
      object N2: TMenuItem
        Caption = '-'
      end
      object Exit1: TMenuItem
        Caption = 'Exit'
        ShortCut = 16465
        OnClick = Exit1Click
      end
    end
    object MenuEdit1: TMenuItem
      Caption = 'Edit'
      object ItemRemove: TMenuItem
        Caption = 'Remove Selected'
        OnClick = Remove1Click
      end
      object ItemClearAll: TMenuItem
        Caption = 'Clear All Items'
        OnClick = ClearAll1Click
      end
      object ItemRename: TMenuItem
        Caption = 'Rename Selected'
        ShortCut = 113
        OnClick = Rename1Click
      end
      object N3: TMenuItem
        Caption = '-'
      end
      object ClipVideo2: TMenuItem
        Caption = 'Trim Selected...'
        ShortCut = 16468
        OnClick = ClipButtonClick
      end
      object EditVideo2: TMenuItem
        Caption = 'Edit Selected...'
        ShortCut = 16453
        OnClick = EditButtonClick
      end
    end
    object Actions1: TMenuItem
      Caption = 'Actions'
      object Joinall1: TMenuItem
        Caption = 'Join Checked Items'
        ShortCut = 16458
        OnClick = JoinButtonClick
      end
      object Convert1: TMenuItem
        Caption = 'Convert Checked Item(s)'
        ShortCut = 16466
        OnClick = StartButtonClick
      end
      object Pause1: TMenuItem
        Caption = 'Pause Checked Item(s)'
        OnClick = PauseBtnClick
      end
      object Stop1: TMenuItem
        Caption = 'Stop Checked Item(s)'
        OnClick = StopBtnClick
      end
      object N4: TMenuItem
        Caption = '-'
      end
      object AfterConversion1: TMenuItem
        Caption = 'After Conversion'
        object ShutdownComputer1: TMenuItem
          Caption = 'Shutdown Computer'
          OnClick = ShutdownComputer1Click
        end
        object OpenOutputFolder1: TMenuItem
          Caption = 'Open Output Folder'
          Checked = True
          OnClick = OpenOutputFolder1Click
        end
      end
    end
    object ToolsMenuItem: TMenuItem
      Caption = 'Tools'
      object Preferences1: TMenuItem
        Caption = 'Preferences'
        OnClick = Preferences1Click
      end
      object EventsLogMenuItem: TMenuItem
        Caption = 'History Log'
        ShortCut = 16460
        OnClick = EventsLogMenuItemClick
      end
    end
    object Help1: TMenuItem
      Caption = 'Help'
      object Help2: TMenuItem
        Caption = 'Online Guide'
        ShortCut = 112
        OnClick = Help2Click
      end
      object Support1: TMenuItem
        Caption = 'Support'
        OnClick = Support1Click
      end
      object HomePage1: TMenuItem
        Caption = 'Home Page'
        OnClick = HomePage1Click
      end
      object TellaFriend1: TMenuItem
        Caption = 'Tell a Friend'
        object ShareFirst1: TMenuItem
          Caption = 'Share on Facebook'
          OnClick = LikeButtonClick
        end
        object ShareSecond1: TMenuItem
          Caption = 'Share on Twitter'
          OnClick = TweetButtonClick
        end
      end
      object N5: TMenuItem
        Caption = '-'
      end
      object Checkforupdates1: TMenuItem
        Caption = 'Check for Updates'
        OnClick = Checkforupdates1Click
      end
      object About1: TMenuItem
        Caption = 'About'
        OnClick = About1Click
      end
    end
  end
  object PopupMenu1: TspSkinPopupMenu
    SkinData = spSkinData1
  end
  object VideoFilesTableContextMenu: TspSkinPopupMenu
    SkinData = spSkinData1
    object Remove1: TMenuItem
      Caption = 'Remove'
      OnClick = Remove1Click
    end
    object ClearAll1: TMenuItem
      Caption = 'Clear All'
      OnClick = ClearAll1Click
    end
    object Rename1: TMenuItem
      Caption = 'Rename'
      OnClick = Rename1Click
    end
    object MoveUp1: TMenuItem
      Caption = 'Move Up'
      OnClick = MoveUp1Click
    end
    object MoveDown1: TMenuItem
      Caption = 'Move Down'
      OnClick = MoveDown1Click
    end
    object N6: TMenuItem
      Caption = '-'
    end
    object ClipVideo1: TMenuItem
      Caption = 'Trim Video...'
      OnClick = ClipButtonClick
    end
    object EditVideo1: TMenuItem
      Caption = 'Edit Video...'
      OnClick = EditButtonClick
    end
    object JoinAll2: TMenuItem
      Caption = 'Join All'
      OnClick = JoinButtonClick
    end
    object N7: TMenuItem
      Caption = '-'
    end
    object FileInformation1: TMenuItem
      Caption = 'Properties'
      OnClick = FileInformation1Click
    end
  end
  object DVDTableContextMenu: TspSkinPopupMenu
    SkinData = spSkinData1
    object MenuItem3: TMenuItem
      Caption = 'Rename'
      OnClick = Rename1Click
    end
    object MenuItem8: TMenuItem
      Caption = 'Trim Video...'
      OnClick = ClipButtonClick
    end
    object MenuItem9: TMenuItem
      Caption = 'Edit Video...'
      OnClick = EditButtonClick
    end
    object MenuItem10: TMenuItem
      Caption = 'Join All'
      OnClick = JoinButtonClick
    end
    object MenuItem12: TMenuItem
      Caption = 'DVD Info'
      OnClick = MenuItem12Click
    end
  end
  object MenuSnapshot: TspSkinPopupMenu
    SkinData = spSkinData1
    object Item12: TMenuItem
      Caption = 'Snapshot!'
      OnClick = SnapshotButtonClick
    end
    object Item22: TMenuItem
      Caption = 'Open Snapshot Folder'
      OnClick = Item22Click
    end
    object Item32: TMenuItem
      Caption = 'Change Snapshot Folder'
      OnClick = Item32Click
    end
    object ChangeSnapshotFormat1: TMenuItem
      Caption = 'Change Snapshot Format'
      object JPEG1: TMenuItem
        Caption = 'JPEG'
        Checked = True
        RadioItem = True
        GroupIndex = 1
        OnClick = JPEG1Click
      end
      object BMP1: TMenuItem
        Caption = 'BMP'
        RadioItem = True
        GroupIndex = 1
        OnClick = BMP1Click
      end
    end
  end
  object spSkinMainMenuBar1: TspSkinMainMenuBar
    Left = 0
    Top = 0
    Width = 900
    Height = 22
    Align = alTop
    SkinData = spSkinData1
    AreaName = 'mainmenubararea'
    UseSkinFont = False
    DefItemFont.Color = clBtnText
    DefItemFont.Height = 14
    DefItemFont.Name = 'Arial'
    MainMenu = MainMenu1
    FormSkinner = spDynamicSkinForm1
  end
  object TopPanel: TspSkinPanel
    Left = 0
    Top = 22
    Width = 900
    Height = 72
    Align = alTop
    SkinData = spSkinData1
    object spSkinPanel1: TspSkinPanel
      Left = 0
      Top = 0
      Width = 600
      Height = 72
      Align = alLeft
      SkinData = spSkinData1
      object spSkinToolBar1: TspSkinToolBar
        Left = 0
        Top = 0
        Width = 600
        Height = 72
        Align = alClient
        SkinData = spSkinData1
        Images = ToolbarButtons
        object AddButton: TspSkinSpeedButton
          Left = 4
          Top = 2
          Width = 58
          Height = 66
          SkinData = spSkinData1
          Caption = 'Add Files'
          ImageList = ToolbarButtons
          ImageIndex = 0
          Layout = blGlyphTop
          OnClick = AddButtonClick
        end
        object LoadDVDButton: TspSkinSpeedButton
          Left = 62
          Top = 2
          Width = 58
          Height = 66
          SkinData = spSkinData1
          Caption = 'Load DVD'
          ImageList = ToolbarButtons
          ImageIndex = 1
          Layout = blGlyphTop
          PopupMenu = PopupMenu1
          OnClick = LoadDVDButtonClick
        end
        object DownloadButton: TspSkinSpeedButton
          Left = 120
          Top = 2
          Width = 62
          Height = 66
          SkinData = spSkinData1
          Caption = 'Download'
          ImageList = ToolbarButtons
          ImageIndex = 2
          Layout = blGlyphTop
          OnClick = DownloadButtonClick
        end
        object RecordButton: TspSkinSpeedButton
          Left = 182
          Top = 2
          Width = 56
          Height = 66
          SkinData = spSkinData1
          Caption = 'Record'
          ImageList = ToolbarButtons
          ImageIndex = 3
          Layout = blGlyphTop
          OnClick = RecordButtonClick
        end
        object ClipButton: TspSkinSpeedButton
          Left = 242
          Top = 2
          Width = 58
          Height = 66
          SkinData = spSkinData1
          Caption = 'Trim'
          ImageList = ToolbarButtons
          ImageIndex = 4
          Layout = blGlyphTop
          OnClick = ClipButtonClick
        end
        object EditButton: TspSkinSpeedButton
          Left = 300
          Top = 2
          Width = 58
          Height = 66
          SkinData = spSkinData1
          Caption = 'Edit'
          ImageList = ToolbarButtons
          ImageIndex = 5
          Layout = blGlyphTop
          OnClick = EditButtonClick
        end
        object JoinButton: TspSkinSpeedButton
          Left = 358
          Top = 2
          Width = 58
          Height = 66
          SkinData = spSkinData1
          Caption = 'Join All'
          ImageList = ToolbarButtons
          ImageIndex = 6
          Layout = blGlyphTop
          OnClick = JoinButtonClick
        end
        object StartButton: TspSkinSpeedButton
          Left = 422
          Top = 2
          Width = 58
          Height = 66
          SkinData = spSkinData1
          Caption = 'Convert'
          ImageList = ToolbarButtons
          ImageIndex = 7
          Layout = blGlyphTop
          OnClick = StartButtonClick
        end
        object PauseBtn: TspSkinSpeedButton
          Left = 480
          Top = 2
          Width = 58
          Height = 66
          SkinData = spSkinData1
          Caption = 'Pause'
          ImageList = ToolbarButtons
          ImageIndex = 8
          Layout = blGlyphTop
          Enabled = False
          OnClick = PauseBtnClick
        end
        object StopBtn: TspSkinSpeedButton
          Left = 538
          Top = 2
          Width = 58
          Height = 66
          SkinData = spSkinData1
          Caption = 'Stop'
          ImageList = ToolbarButtons
          ImageIndex = 9
          Layout = blGlyphTop
          Enabled = False
          OnClick = StopBtnClick
        end
      end
    end
    object spSkinPanel4: TspSkinPanel
      Left = 600
      Top = 0
      Width = 84
      Height = 72
      Align = alLeft
      SkinData = spSkinData1
      object LikeButton: TspSkinButton
        Left = 6
        Top = 10
        Width = 72
        Height = 24
        SkinData = spSkinData1
        Caption = 'Like'
        OnClick = LikeButtonClick
      end
      object TweetButton: TspSkinButton
        Left = 6
        Top = 38
        Width = 72
        Height = 24
        SkinData = spSkinData1
        Caption = 'Tweet'
        OnClick = TweetButtonClick
      end
    end
    object LogoPanel: TspSkinPanel
      Left = 684
      Top = 0
      Width = 216
      Height = 72
      Align = alLeft
      SkinData = spSkinData1
      object LogoImage: TImage
        Left = 8
        Top = 12
        Width = 200
        Height = 48
        Transparent = True
      end
    end
  end
  object BottomPanel: TspSkinExPanel
    Left = 0
    Top = 356
    Width = 900
    Height = 236
    Align = alBottom
    SkinData = spSkinData1
    ShowCloseButton = False
    Caption = 'Output Settings'
    object spSkinExPanel2: TspSkinExPanel
      Left = 0
      Top = 22
      Width = 480
      Height = 214
      Align = alLeft
      SkinData = spSkinData1
      ShowCloseButton = False
      Caption = 'Profile'
      object spSkinStdLabel1: TspSkinStdLabel
        Left = 8
        Top = 26
        Width = 60
        Height = 14
        SkinData = spSkinData1
        Caption = 'Profile:'
      end
      object spSkinPanel3: TspSkinPanel
        Left = 8
        Top = 42
        Width = 270
        Height = 40
        SkinData = spSkinData1
        object imgProfileField: TImage
          Left = 0
          Top = 0
          Width = 270
          Height = 40
          Align = alClient
          Stretch = True
          OnMouseDown = imgProfileButtonMouseDown
          OnMouseEnter = imgProfileFieldMouseEnter
          OnMouseLeave = imgProfileFieldMouseLeave
        end
        object imgProfileIcon: TImage
          Left = 6
          Top = 4
          Width = 32
          Height = 32
          Transparent = True
          OnMouseDown = imgProfileButtonMouseDown
          OnMouseEnter = imgProfileFieldMouseEnter
        end
        object ProfileIconButton: TImage
          Left = 246
          Top = 12
          Width = 16
          Height = 16
          Transparent = True
          OnClick = ProfileIconButtonClick
        end
        object lblProfile: TspSkinStdLabel
          Left = 44
          Top = 13
          Width = 196
          Height = 14
          SkinData = spSkinData1
          Caption = ''
          Transparent = True
          OnMouseDown = imgProfileButtonMouseDown
          OnMouseEnter = imgProfileFieldMouseEnter
          OnMouseLeave = imgProfileFieldMouseLeave
        end
      end
      object ProfileSaveAsButton: TspSkinSpeedButton
        Left = 282
        Top = 50
        Width = 24
        Height = 24
        SkinData = spSkinData1
        ImageList = SaveAsList
        ImageIndex = 0
        ShowHint = True
        OnClick = ProfileSaveAsButtonClick
      end
      object ParamGrid: TspSkinStringGrid
        Left = 8
        Top = 88
        Width = 282
        Height = 118
        SkinData = spSkinData1
        ColCount = 3
        RowCount = 10
        FixedCols = 0
        FixedRows = 0
        DefaultRowHeight = 18
        Options = [goVertLine, goHorzLine]
        VScrollBar = spSkinScrollBar3
        OnDrawCell = ParamGridDrawCell
        OnMouseDown = ParamGridMouseDown
        OnSelectCell = ParamGridSelectCell
      end
      object spSkinScrollBar3: TspSkinScrollBar
        Left = 290
        Top = 88
        Width = 16
        Height = 118
        SkinData = spSkinData1
        SkinDataName = 'vscrollbar'
        Kind = sbVertical
      end
      object cmbParams: TspSkinComboBox
        Left = 100
        Top = 100
        Width = 120
        Height = 20
        SkinData = spSkinData1
        Visible = False
        OnCloseUp = cmbParamsCloseUp
        OnExit = cmbParamsExit
      end
      object spSkinStdLabel3: TspSkinStdLabel
        Left = 316
        Top = 26
        Width = 156
        Height = 14
        SkinData = spSkinData1
        Caption = 'Audio:'
      end
      object cboAudio: TspSkinComboBox
        Left = 316
        Top = 42
        Width = 156
        Height = 22
        SkinData = spSkinData1
        OnChange = cboAudioChange
      end
      object spSkinStdLabel4: TspSkinStdLabel
        Left = 316
        Top = 70
        Width = 156
        Height = 14
        SkinData = spSkinData1
        Caption = 'Subtitles:'
      end
      object cboSubtitle: TspSkinComboBox
        Left = 316
        Top = 86
        Width = 156
        Height = 22
        SkinData = spSkinData1
        OnChange = cboSubtitleChange
      end
      object chkDeinterlace: TspSkinCheckRadioBox
        TabStop = True
        Left = 316
        Top = 114
        Width = 156
        Height = 20
        SkinData = spSkinData1
        Caption = 'Deinterlace'
        OnClick = chkDeinterlaceClick
      end
      object Label1: TspSkinStdLabel
        Left = 316
        Top = 114
        Width = 40
        Height = 14
        SkinData = spSkinData1
        Visible = False
      end
      object txtFrom: TspSkinEdit
        Left = 356
        Top = 114
        Width = 30
        Height = 20
        SkinData = spSkinData1
        Visible = False
      end
      object updFrom: TspSkinUpDown
        Left = 386
        Top = 114
        Width = 16
        Height = 20
        SkinData = spSkinData1
        Orientation = udVertical
        SkinDataName = 'vupdown'
        Visible = False
      end
      object Label2: TspSkinStdLabel
        Left = 406
        Top = 114
        Width = 20
        Height = 14
        SkinData = spSkinData1
        Visible = False
      end
      object txtTo: TspSkinEdit
        Left = 426
        Top = 114
        Width = 30
        Height = 20
        SkinData = spSkinData1
        Visible = False
      end
      object updTo: TspSkinUpDown
        Left = 456
        Top = 114
        Width = 16
        Height = 20
        SkinData = spSkinData1
        Orientation = udVertical
        SkinDataName = 'vupdown'
        Visible = False
      end
      object spSkinStdLabel2: TspSkinStdLabel
        Left = 316
        Top = 138
        Width = 156
        Height = 14
        SkinData = spSkinData1
        Caption = 'Folder:'
      end
      object edDestinationFolder: TspSkinEdit
        Left = 316
        Top = 154
        Width = 156
        Height = 22
        SkinData = spSkinData1
      end
      object FindTargetButton: TspSkinButton
        Left = 316
        Top = 182
        Width = 56
        Height = 24
        SkinData = spSkinData1
        Caption = 'Open'
        OnClick = FindTargetButtonClick
      end
      object ApplytoAllButton: TspSkinButton
        Left = 376
        Top = 182
        Width = 96
        Height = 24
        SkinData = spSkinData1
        Caption = 'Apply to all'
        OnClick = ApplytoAllButtonClick
      end
    end
    object spSkinExPanel1: TspSkinExPanel
      Left = 480
      Top = 22
      Width = 420
      Height = 214
      Align = alClient
      SkinData = spSkinData1
      ShowCloseButton = False
      Caption = 'Preview'
      object panPreview: TspSkinPanel
        Left = 8
        Top = 26
        Width = 256
        Height = 144
        SkinData = spSkinData1
        object imgPlayerArea: TImage
          Left = 0
          Top = 0
          Width = 256
          Height = 144
          Align = alClient
          Stretch = True
        end
        object MusicIcon: TImage
          Left = 112
          Top = 56
          Width = 32
          Height = 32
          Transparent = True
          Visible = False
        end
      end
      object VideoTrackBar: TspSkinTrackBar
        Left = 8
        Top = 174
        Width = 256
        Height = 16
        SkinData = spSkinData1
        MaxValue = 1000
      end
      object PlayButton: TspSkinButton
        Left = 8
        Top = 192
        Width = 24
        Height = 20
        SkinData = spSkinData1
        SkinDataName = 'toolbutton'
        ImageList = PlayerImages
        ImageIndex = 0
        OnClick = PlayButtonClick
      end
      object PauseButton: TspSkinButton
        Left = 8
        Top = 192
        Width = 24
        Height = 20
        SkinData = spSkinData1
        SkinDataName = 'toolbutton'
        ImageList = PlayerImages
        ImageIndex = 1
        Visible = False
        OnClick = PauseButtonClick
      end
      object StopButton: TspSkinButton
        Left = 34
        Top = 192
        Width = 24
        Height = 20
        SkinData = spSkinData1
        SkinDataName = 'toolbutton'
        ImageList = PlayerImages
        ImageIndex = 2
        OnClick = StopButtonClick
      end
      object SnapshotButton: TspSkinMenuButton
        Left = 60
        Top = 192
        Width = 36
        Height = 20
        SkinData = spSkinData1
        SkinDataName = 'toolbutton'
        ImageList = PlayerImages
        ImageIndex = 3
        SkinPopupMenu = MenuSnapshot
        TrackButtonMode = True
        OnClick = SnapshotButtonClick
      end
      object lblPlayTime: TspSkinStdLabel
        Left = 100
        Top = 195
        Width = 164
        Height = 14
        SkinData = spSkinData1
        Caption = '00:00:00 / 00:00:00'
      end
      object VolumeImg: TImage
        Left = 274
        Top = 174
        Width = 16
        Height = 16
        Transparent = True
      end
      object VolumeTrackBar: TspSkinTrackBar
        Left = 292
        Top = 174
        Width = 100
        Height = 16
        SkinData = spSkinData1
        MaxValue = 128
        Value = 128
      end
    end
  end
  object spSkinNotebook1: TspSkinNotebook
    Left = 0
    Top = 94
    Width = 900
    Height = 262
    Align = alClient
    SkinData = spSkinData1
    PageIndex = 1
    object StartPage: TspSkinPage
      Left = 0
      Top = 0
      Width = 900
      Height = 262
      Caption = 'Start'
    end
    object QueuePage: TspSkinPage
      Left = 0
      Top = 0
      Width = 900
      Height = 262
      Caption = 'Queue'
    object sgList: TspSkinStringGrid
      Left = 0
      Top = 0
      Width = 884
      Height = 262
      Align = alClient
      SkinData = spSkinData1
      ColCount = 7
      RowCount = 1
      FixedCols = 0
      FixedRows = 0
      DefaultRowHeight = 56
      DefaultDrawing = False
      GridLineWidth = 0
      Options = [goRowSelect]
      VScrollBar = TableScrollBar
      PopupMenu = VideoFilesTableContextMenu
      OnDrawCell = sgListDrawCell
      OnClick = sgListClick
      OnMouseDown = sgListMouseDown
      OnKeyDown = sgListKeyDown
    end
    object QueueSidePanel: TspSkinPanel
      Left = 870
      Top = 0
      Width = 30
      Height = 262
      Align = alRight
      SkinData = spSkinData1
      object spSkinButton1: TspSkinButton
        Left = 2
        Top = 4
        Width = 26
        Height = 26
        SkinData = spSkinData1
        Enabled = False
        OnClick = Remove1Click
      end
      object spSkinButton2: TspSkinButton
        Left = 2
        Top = 34
        Width = 26
        Height = 26
        SkinData = spSkinData1
        Enabled = False
        OnClick = MoveUp1Click
      end
      object spSkinButton3: TspSkinButton
        Left = 2
        Top = 64
        Width = 26
        Height = 26
        SkinData = spSkinData1
        Enabled = False
        OnClick = MoveDown1Click
      end
      object spSkinButton4: TspSkinButton
        Left = 2
        Top = 94
        Width = 26
        Height = 26
        SkinData = spSkinData1
        Enabled = False
        OnClick = Rename1Click
      end
      object spSkinButton5: TspSkinButton
        Left = 2
        Top = 124
        Width = 26
        Height = 26
        SkinData = spSkinData1
        Enabled = False
        OnClick = FileInformation1Click
      end
    end
    object TableScrollBar: TspSkinScrollBar
      Left = 884
      Top = 0
      Width = 16
      Height = 262
      Align = alRight
      SkinData = spSkinData1
      SkinDataName = 'vscrollbar'
      Kind = sbVertical
    end
    object TitleMemo: TMemo
      Left = 120
      Top = 40
      Width = 160
      Height = 50
      BorderStyle = bsNone
      Visible = False
      OnExit = TitleMemoExit
      OnKeyPress = TitleMemoKeyPress
    end
    object GettingStartedPanel: TspSkinPanel
      Left = 186
      Top = 27
      Width = 520
      Height = 200
      Anchors = []
      SkinData = spSkinData1
      object GettingStartedImage: TImage
        Left = 0
        Top = 0
        Width = 520
        Height = 200
        Align = alClient
      end
    end
    end
  end
  object ProfileComboImage: TImage
    Left = 0
    Top = 0
    Width = 240
    Height = 40
    Visible = False
  end
  object ProfileComboImageOver: TImage
    Left = 0
    Top = 0
    Width = 240
    Height = 40
    Visible = False
  end
  object imgTableRow: TImage
    Left = 0
    Top = 0
    Width = 8
    Height = 56
    Visible = False
  end
  object imgTableColumnCaptionBar: TImage
    Left = 0
    Top = 0
    Width = 8
    Height = 26
    Visible = False
  end
  object imgCheck: TImage
    Left = 0
    Top = 0
    Width = 13
    Height = 13
    Picture = 'check.bmp'
    Visible = False
  end
  object imgUncheck: TImage
    Left = 0
    Top = 0
    Width = 13
    Height = 13
    Picture = 'uncheck.bmp'
    Visible = False
  end
  object imgConverted: TImage
    Left = 0
    Top = 0
    Width = 32
    Height = 32
    Picture = 'converted.png'
    Visible = False
  end
  object imgCancelled: TImage
    Left = 0
    Top = 0
    Width = 32
    Height = 32
    Picture = 'cancelled.png'
    Visible = False
  end
  object imgPlus: TImage
    Left = 0
    Top = 0
    Width = 11
    Height = 11
    Picture = 'plus.bmp'
    Visible = False
  end
  object imgMinus: TImage
    Left = 0
    Top = 0
    Width = 11
    Height = 11
    Picture = 'minus.bmp'
    Visible = False
  end
  object imgnone: TImage
    Left = 0
    Top = 0
    Width = 11
    Height = 11
    Picture = 'none.bmp'
    Visible = False
  end
end
)";
}

// Form descriptions name their classes as plain text, so a class has to be registered before a
// form that uses it is built. A control class newly used in a description must be added to one of
// these calls.
void RegisterApplicationClasses()
{
    RegisterSkinListsClasses();
    RegisterClasses<TTimer, TImage, TMenuItem, TspPngImageList, TMemo>();
    // These two forms register the further classes their own descriptions need.
    Tproform::RegisterClasses();
    Tsettingsform::RegisterClasses();
}

// Meant to be called from a form's FormCreate, as the log window and the loading window do. It
// shares the main window's skin data with the form and does not copy it, so the main window's data
// has to stay alive while the form uses it.
void UseMainWindowSkin(TComponent* Form)
{
    // A form created before the main window is left as it is, in its default look; nothing here
    // comes back later to give it the skin.
    if (!MainForm)
        return;
    AssignSkinData(Form, MainForm->spSkinData1);
    // A dialog's message label, buttons and texts take the controls' skin:
    // without it a message draws black text on the dark frame.
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* dialog = dynamic_cast<TspSkinDialogComponent*>(Form->Components(i)))
            dialog->SetCtrlSkinData(MainForm->spSkinData1);
}

// ---- start-up ----

void TMainForm::FormCreate(TObject*)
{
    // The order of the steps below matters. Captions need the languages the core loads, the
    // pictures need the skin folder that LoadSkin sets, and the hook at the end expects all of it
    // to be done.
    auto& app = App();
    RegisterHotKeys();
    LogoPanel->SetAlign(alLeft);
    spSkinPanel4->SetAlign(alLeft);
    spSkinPanel1->SetAlign(alLeft);
    spSkinPanel1->SetLeft(0);
    // Folders, settings, languages, translated column texts, icons and presets;
    // its reports wait for the first showing.
    spResourceStrData1 = new TspResourceStrData(this);
    // A ProgramFolder that was set before the window was made wins over the folder found by
    // GetProgramFolder, so the program can be run with its data elsewhere.
    StartApplicationCore(app.ProgramFolder.empty() ? GetProgramFolder() : app.ProgramFolder, spResourceStrData1);
    // The box can be filled only now, because the core's start-up has just read the settings.
    // SaveShownSettings carries the text the other way, from the box to OutputPath.
    edDestinationFolder->SetText(app.OutputPath);
    // This also switches FChanging on. It stays on through the skin, the pictures and the grids
    // until it is cleared further down.
    TranslateCaptions();
    // From here on, files dropped on the window arrive as WM_DROPFILES, which WndProc passes to
    // WMDropFiles. FormClose switches this off again.
    DragAcceptFiles(Handle(), TRUE_);
    // LoadSkin must come first: it sets App().SkinFolder, from which LoadPictures builds its file
    // names.
    LoadSkin();
    LoadPictures();
    SetCaption("Tarnello");
    Application->SetTitle("Tarnello");
    // A remembered folder is kept; the user's videos folder is only the starting point while none
    // is known.
    if (app.OpenVideoDialogPath.empty())
        app.OpenVideoDialogPath = app.MyVideosFolder;
    SetUpGrids();
    // The keyboard starts in the queue, then the output settings; the tool
    // bar's share buttons come last.
    spSkinNotebook1->SetTabOrder(0);
    // The notebook holds the queue, so position 0 for it and 1 for the bottom panel give the
    // keyboard order described above.
    BottomPanel->SetTabOrder(1);
    BuildDVDDriveMenu(ListOpticalDrives());
    // Ends the quiet time begun in TranslateCaptions. From now on a change in the audio, subtitle,
    // deinterlace or value controls reaches its hook.
    FChanging = false;
    SetClientHeight(592);
    // JPEG and BMP snapshots are counted apart, and both counts start again at 1 with each new
    // main window.
    JpegSnapshotCounter = 1;
    BmpSnapshotCounter = 1;
    app.OpenDialogFilter = BuildOpenDialogFilter();
    lblProfile->Repaint();
    // The engine's own messages (library errors among them) go to the
    // history an error report carries.
    ConnectHistory(GetFFLogger());
    // The media libraries (FFmpeg and the hundred-odd libraries it pulls in,
    // more than a tenth of a second) load once the window has first painted,
    // so that it shows at once; whatever needs them sooner loads them itself.
    MediaLibrariesDue = true;
    // Trim, Edit, Join and Convert have nothing to work on yet.
    if (app.MediaFiles.empty())
        EnableItemCommands(QueueCommands(), false);
    // This comes last so that the hook finds a finished window, with captions, skin, pictures and
    // grids in place and the item commands already disabled for an empty queue.
    Hand(MainFormHooks().FormCreated, *this);
}

// Registers two system-wide keys, which reach the window even when another program has the focus.
// Ctrl+Alt+P has id 1 and Ctrl+Alt+D has id 2. WM_HOTKEY brings the same ids back to WMHotKey, and
// FormClose uses them to release the keys, so the numbers must agree in all three places.
void TMainForm::RegisterHotKeys()
{
    const bool pause = RegisterHotKey(Handle(), 1, MOD_ALT | MOD_CONTROL, 'P') != 0;
    const bool stop = RegisterHotKey(Handle(), 2, MOD_ALT | MOD_CONTROL, 'D') != 0;
    // Both results are kept before they are joined, so the second key is tried even if the first
    // was refused. One refusal, for example because another program holds the key, is enough to
    // set the flag.
    App().HotKeysFailed = !pause || !stop;
}

// Replaces the English captions of the description by translated ones. The English text serves as
// the key for TranslateText, so a key here has to be spelled as it is in the language files, and
// the languages must have been loaded before the call.
void TMainForm::TranslateCaptions()
{
    // Setting the caption of a check box or a combo box could look like a change by the user, so
    // the change handlers are silenced. The flag is not cleared in this method: whoever calls it
    // has to do that afterwards, as FormCreate does.
    FChanging = true;
    const std::pair<TControl*, const char*> controls[] = {
        {AddButton, "Add Files"}, {LoadDVDButton, "Load DVD"}, {DownloadButton, "Download"}, {RecordButton, "Record"},
        {ClipButton, "Trim"}, {EditButton, "Edit"}, {JoinButton, "Join All"}, {StartButton, "Convert"},
        {PauseBtn, "Pause"}, {StopBtn, "Stop"}, {BottomPanel, "Output Settings"}, {spSkinExPanel2, "Profile"},
        {spSkinExPanel1, "Preview"}, {ApplytoAllButton, "Apply to all"}, {FindTargetButton, "Open"},
        {chkDeinterlace, "Deinterlace"}, {LikeButton, "Like"}, {TweetButton, "Tweet"},
        // The combo boxes' first entries until their lists are filled.
        {cboAudio, "No audio tracks"}, {cboSubtitle, "No subtitles"},
    };
    // All entries are handled as TControl, so one loop serves buttons, panels, the check box and
    // the combo boxes alike.
    for (const auto& [control, key] : controls)
        control->SetCaption(TranslateText(key));
    // The keys are kept without the colon and it is added after translation, so "Audio" is looked
    // up and "Audio:" is the English result.
    const std::pair<TspSkinStdLabel*, const char*> labels[] = {
        {spSkinStdLabel3, "Audio"}, {spSkinStdLabel4, "Subtitles"}, {spSkinStdLabel1, "Profile"}, {spSkinStdLabel2, "Folder"}};
    for (const auto& [label, key] : labels)
        label->SetCaption(TranslateText(key) + ":");
    // The same command often has several menu items, and each needs its own row: Rename1 and
    // MenuItem3 share the key "Rename", while ItemRename in the Edit menu uses "Rename Selected".
    // The separators N1 to N7 are left out because their caption "-" is what makes them lines.
    const std::pair<TMenuItem*, const char*> items[] = {
        {File1, "File"}, {MenuEdit1, "Edit"}, {Actions1, "Actions"}, {ToolsMenuItem, "Tools"}, {Help1, "Help"},
        {Openvideo1, "Add Video File(s)"}, {LoadDVD1, "Load DVD"}, {DownloadfromWeb1, "Download Video"},
        {RecordVideo1, "Record Video"}, {FileInformation2, "Properties"}, {Exit1, "Exit"},
        {ItemRemove, "Remove Selected"}, {ItemClearAll, "Clear All Items"}, {ItemRename, "Rename Selected"},
        {ClipVideo2, "Trim Selected..."}, {EditVideo2, "Edit Selected..."}, {Joinall1, "Join Checked Items"},
        {Convert1, "Convert Checked Item(s)"}, {Pause1, "Pause Checked Item(s)"}, {Stop1, "Stop Checked Item(s)"},
        {AfterConversion1, "After Conversion"}, {ShutdownComputer1, "Shutdown Computer"},
        {OpenOutputFolder1, "Open Output Folder"}, {Preferences1, "Preferences"}, {EventsLogMenuItem, "History Log"},
        {Help2, "Online Guide"}, {Support1, "Support"}, {HomePage1, "Home Page"}, {TellaFriend1, "Tell a Friend"},
        {ShareFirst1, product::FirstShareCaption}, {ShareSecond1, product::SecondShareCaption},
        {Checkforupdates1, "Check for Updates"}, {About1, "About"}, {Remove1, "Remove"}, {ClearAll1, "Clear All"},
        {Rename1, "Rename"}, {MoveUp1, "Move Up"}, {MoveDown1, "Move Down"}, {ClipVideo1, "Trim Video..."},
        {EditVideo1, "Edit Video..."}, {JoinAll2, "Join All"}, {FileInformation1, "Properties"},
        {MenuItem3, "Rename"}, {MenuItem8, "Trim Video..."}, {MenuItem9, "Edit Video..."}, {MenuItem10, "Join All"},
        {MenuItem12, "DVD Info"}, {Item12, "Snapshot!"}, {Item22, "Open Snapshot Folder"},
        {Item32, "Change Snapshot Folder"}, {ChangeSnapshotFormat1, "Change Snapshot Format"},
    };
    for (const auto& [item, key] : items)
        item->SetCaption(TranslateText(key));
    // The button has a picture and no caption, so this hint is the only text that tells what it
    // does. The description already turns ShowHint on for it.
    ProfileSaveAsButton->SetHint(TranslateText("Save profile as..."));
    // The queue's side buttons show a sign; their hints say what they do.
    const std::tuple<TspSkinButton*, const char*, const char*> side[] = {
        {spSkinButton1, "\u2715", "Remove Selected"}, {spSkinButton2, "\u25B2", "Move Up"},
        {spSkinButton3, "\u25BC", "Move Down"},       {spSkinButton4, "\u270E", "Rename Selected"},
        {spSkinButton5, "i", "Properties"}};
    // The sign goes in untranslated, since it is a symbol and not a word; only the hint is looked
    // up in the language.
    for (const auto& [button, sign, key] : side) {
        button->SetCaption(sign);
        button->SetHint(TranslateText(key));
        // Unlike the save button, these five have no ShowHint in the description, so without this
        // line the hint text would be set but not asked for.
        button->SetShowHint(true);
    }
}

void TMainForm::LoadSkin()
{
    auto& app = App();
    // The folder name is joined without a separator, so ProgramFolder has to end with one.
    // SkinFolder itself ends without one, which is why the file names built from it add a slash.
    app.SkinFolder = app.ProgramFolder + "skin-new";
    spSkinNotebook1->SetBorderStyle(TspSkinBorderStyle::bvFrame);
    spSkinData1->SetResourceStrData(spResourceStrData1);
    // A missing or broken skin leaves the controls in their default looks.
    const bool loaded = spSkinData1->LoadFromFile(app.SkinFolder + "/skin.ini");
    if (!loaded)
        AddLogLine("Skin: " + spSkinData1->LastError());
    // The skinner took its skin data while it was still empty: apply it again.
    spDynamicSkinForm1->SetSkinData(spSkinData1);
    // The form has no window yet, so the skin's change messages reached none
    // of its controls: controls that take their look only then (the menu bar,
    // sizes from the skin) are given the skin here.
    if (loaded)
        spDynamicSkinForm1->ChangeSkinDataWalk(spSkinData1, this);
    // This follows the walk that gives the controls their skin, so the label's colour set here is
    // not overwritten by that walk.
    lblProfile->Font()->SetColor(clBlack);
    // The file dialogs' file and folder pictures are drawn with the skin.
    SetShellIconFolder(app.SkinFolder);
}

// Fills the image lists and pictures from the skin folder. A missing file leads to an empty
// picture or a hidden control, not to an error, so a skin may leave files out. The order of the
// names matters, because buttons refer to the lists by number.
void TMainForm::LoadPictures()
{
    const std::string f = App().SkinFolder + "/";
    // The position in this list is the ImageIndex of the tool bar's buttons in the description:
    // add_files is 0, convert is 7, convert_pause 8 and convert_stop 9. A new picture belongs at
    // the end, or the numbers in the description have to move with it.
    for (const char* name : {"add_files", "load_dvd", "download", "record", "trim", "edit", "join", "convert",
                             "convert_pause", "convert_stop"})
        AddPng(ToolbarButtons, f + name + ".png");
    AddPng(SaveAsList, f + "save_as.png");
    // Entries 0 to 3 are the preview's play, pause, stop and snapshot buttons. The description of
    // this window gives no button the entries 4 to 6.
    for (const char* name : {"play", "pause", "stop", "photo", "setstart", "setend", "playpart"})
        AddPng(PlayerImages, f + name + ".png");
    // The two field pictures are kept in hidden images. The field shows a copy of one of them, and
    // the mouse handlers swap the copy when the pointer comes or goes.
    LoadPicture(ProfileComboImageOver->Picture(), f + "profilescombo_over.bmp");
    LoadPicture(ProfileComboImage->Picture(), f + "profilescombo.bmp");
    LoadPicture(imgTableRow->Picture(), f + "tablerow.bmp");
    LoadPicture(imgTableColumnCaptionBar->Picture(), f + "tablecolumncaptionbar.bmp");
    imgProfileField->Picture()->Assign(ProfileComboImage->Picture());
    // The plain pair comes first and the pair for the pointer second, so the highlighted form of
    // entry 0 is entry 2 and that of entry 1 is entry 3.
    for (const char* name : {"rename", "remove", "rename_over", "remove_over"})
        AddPng(CustomProfileEditRemove, f + name + ".png");
    LoadPicture(MusicIcon->Picture(), f + "music_icon.png");
    LoadPicture(VolumeImg->Picture(), f + "volume.png");
    LoadPicture(ProfileIconButton->Picture(), f + "imgarrow.png");
    ProfileArrowPicture->Assign(ProfileIconButton->Picture());
    // LoadBitmap returns a bitmap even for a missing file, so both pointers are set from here on;
    // an absent picture shows as an empty bitmap.
    ProgressBitmap = LoadBitmap(f + "progress.bmp");
    ProgressFillBitmap = LoadBitmap(f + "progress_fill.bmp");
    // A PNG logo wins over a BMP one. With neither file, LoadPicture is not called and the logo
    // image stays as the description made it.
    if (FileExists(f + "logo.png"))
        LoadPicture(LogoImage->Picture(), f + "logo.png");
    else if (FileExists(f + "logo.bmp"))
        LoadPicture(LogoImage->Picture(), f + "logo.bmp");
    // The getting-started and preview pictures: their controls hide without them.
    const std::string started = f + "gettingstarted" + std::to_string(App().ShownLanguageIndex) + ".bmp";
    // The picture depends on the language shown: for index 2 the file is gettingstarted2.bmp. A
    // language without such a file hides the panel; no other language's picture is tried.
    if (FileExists(started)) {
        LoadPicture(GettingStartedImage->Picture(), started);
        // The file may exist and still be unreadable, in which case LoadPicture leaves no graphic.
        // The panel is shown only if there is something to show.
        GettingStartedPanel->SetVisible(!GettingStartedImage->Picture()->Graphic() ? false : true);
    } else {
        GettingStartedPanel->SetVisible(false);
    }
    if (FileExists(f + "preview.bmp")) {
        LoadPicture(imgPlayerArea->Picture(), f + "preview.bmp");
    } else {
        imgPlayerArea->SetVisible(false);
    }
}

// Sets the column widths and the header row's height, which the description does not give. It runs
// after LoadSkin, since the widths of ParamGrid are worked out from the sizes the controls have by
// then.
void TMainForm::SetUpGrids()
{
    // A narrow first column of 20 is followed by two equal ones. With the sizes of the
    // description, a grid 282 wide and a bar 16 wide, each gets (282 - 20 - 16) / 2 = 123.
    const int half = (ParamGrid->Width() - 20 - spSkinScrollBar3->Width()) / 2;
    ParamGrid->SetColWidths(0, 20);
    ParamGrid->SetColWidths(1, half);
    ParamGrid->SetColWidths(2, half);
    ParamGrid->SetRowCount(10);
    // One width for each of sgList's seven columns, 680 in all. These are starting values: the
    // QueueResized hook called from FormResize can change them when the window's width changes.
    static const int widths[7] = {40, 60, 160, 90, 90, 130, 110};
    for (int c = 0; c < 7; ++c)
        sgList->SetColWidths(c, widths[c]);
    // Row 0 is the header and is lower than the file rows, which keep the default height of 56.
    // RefreshQueue counts this row in.
    sgList->SetRowHeights(0, 26);
}

// Rebuilds the pop-up menu of the Load DVD button. The menu has one top entry with the drives
// beneath it, so the drives appear as a submenu. Calling it again replaces the earlier list,
// because the menu is cleared first.
void TMainForm::BuildDVDDriveMenu(const std::vector<std::string>& Drives)
{
    PopupMenu1->Items()->Clear();
    auto* top = new TMenuItem(this);
    // With no drive the entry turns into a plain message: its text says so, it is disabled and it
    // has no submenu.
    top->SetCaption(TranslateText(Drives.empty() ? "No DVD Device found" : "Select DVD Device"));
    top->SetEnabled(!Drives.empty());
    for (const std::string& drive : Drives) {
        // The form is the owner of each item, so the items live at most as long as the window.
        auto* item = new TMenuItem(this);
        item->SetCaption(drive);
        // All drives share one handler. DoMenuClick reads the drive from the caption of the
        // clicked item, so the caption must hold the drive's name and nothing else.
        item->OnClick = TNotifyEvent::Bind(this, &TMainForm::DoMenuClick);
        top->Add(item);
    }
    PopupMenu1->Items()->Add(top);
}

void TMainForm::FillDVDTitleControls(const TDVDTitleBlock& ABlock)
{
    // The chapter range stays the whole title: these controls are hidden and
    // nothing reads them back.
    const TDVDTitleSelection& choice = ABlock.Selection;
    // A title without known chapters would give a range from 1 to 0; it is treated as having one
    // chapter.
    const int chapters = std::max(1, DVDChapterCount(ABlock.Info));
    // Both boxes get the same range. It is set before the position, so that the position is
    // measured against this title's chapters and not against those of the title shown before.
    for (const auto& [updown, position] : {std::pair{updTo, choice.ToChapter}, std::pair{updFrom, choice.FromChapter}}) {
        updown->SetMin(1);
        updown->SetMax(chapters);
        updown->SetPosition(position);
    }
    const auto fill = [](TspSkinComboBox* Box, const TDVDChoices& AChoices) {
        for (const std::string& e : AChoices.Entries)
            Box->Items()->Add(e);
        // The index points into the entries just added, so it is set after them.
        Box->SetItemIndex(AChoices.Selected);
    };
    fill(cboAudio, DVDAudioChoices(ABlock));
    fill(cboSubtitle, DVDSubtitleChoices(ABlock));
    // The selection stores the choice as a number; any value other than 0 ticks the box.
    chkDeinterlace->SetChecked(choice.Deinterlace != 0);
}

// Loads the media libraries once, on the timer after the first paint or earlier if something needs
// them. Callers see the outcome in MediaLibrariesLoaded, not in a return value. Mark is passed on
// with the error report and has no other use here.
void TMainForm::LoadMediaLibraries(const char* Mark)
{
    // Cleared before the work starts, so that a timer still waiting for its turn finds nothing
    // left to do when another caller has already been here.
    MediaLibrariesDue = false;
    // The encoder is made on first use and owned by the form. Until then the pointer is null,
    // which is why EncoderPaused tests it.
    if (!Quorvel)
        Quorvel = new TCustomEncoder(this);
    // The libraries may be in place already. Then only the flag is brought up to date, and the
    // filters below are not registered a second time.
    if (Quorvel->AVLibLoaded()) {
        MediaLibrariesLoaded = true;
        return;
    }
    // The program's own equalizer and hue filters are registered after the load has succeeded,
    // since they are added to the libraries just loaded.
    if (Quorvel->LoadAVLib(MediaLibraryFolder(App().ProgramFolder))) {
        RegisterNativeEq();
        RegisterNativeHue();
        MediaLibrariesLoaded = true;
        return;
    }
    // On failure the program goes on without the libraries: the error is reported and logged, and
    // MediaLibrariesLoaded is not set. A later call tries the load again, but the paint timer does
    // not, because MediaLibrariesDue is already false.
    SendErrorReport(Quorvel->LastErrMsg(), Mark);
    AddLogLine(Quorvel->LastErrMsg());
}

// Runs at each showing, but the part about reports, notices and the update check runs once per
// program, guarded by FirstUpdateCheckDone. That part shows message boxes, which is why it waits
// for the window and is not done in FormCreate.
void TMainForm::FormShow(TObject*)
{
    // A long folder path shows its end: the folder the files go to.
    edDestinationFolder->SetSelStart(static_cast<int>(edDestinationFolder->Text().size()));
    Hand(MainFormHooks().FillSettingsForm, *this);
    if (!App().FirstUpdateCheckDone) {
        // Reports kept while the windows did not exist yet, then what
        // start-up has to say of the user's own files.
        ShowPendingReports();
        // Only the user's own dismissal counts as seen: a box closed as the
        // program ends (a signal, the session's end: the exit timer closes
        // the dialogs unanswered) is told at the next start.
        const auto ending = [this] { return ExitTimer->Enabled(); };
        // The exchange empties the shared list before the first box opens. Boxes run a message
        // loop, and code reached from it then finds no notices to show a second time.
        for (const TStartUpNotice& notice : std::exchange(App().StartUpNotices, {})) {
            // Leaves the remaining notices untold. Their Shown callbacks are not called, so they
            // do not count as seen.
            if (ending())
                break;
            AskUser(notice.Text, mtInformation, TMsgDlgButtons{mbOK});
            // Asked again after the box has closed, because the program may have begun to end
            // while it was open. Only then is it known whether the user or the exit timer closed
            // it. A notice without a callback needs no such record.
            if (notice.Shown && !ending())
                notice.Shown();
        }
        App().FirstUpdateCheckDone = true;
        // Timer1 is disabled in the description and starts here, when the window is shown for the
        // first time. Each tick goes to the QueueLineTimer hook.
        Timer1->SetEnabled(true);
        // The update check runs after the first paint (updater hook).
        Hand(MainFormHooks().FirstUpdateCheck, *this);
    }
}

void TMainForm::FormResize(TObject*)
{
    // A wider window gives the output settings half of the client width:
    // the boxes of its right column and the folder's path grow with it, and
    // the queue's title column takes the rest of the grid's width. (The
    // bottom panel is aligned after this handler runs, so the form's own
    // width is the one to go by.)
    if (spSkinExPanel2 && ApplytoAllButton) {
        // At a client width of 900 half is 450, so the panel keeps 480 and the column's right edge
        // lies at 472: boxes at 316 are 156 wide, as in the description. At 1200 the panel gets
        // 600, the edge moves to 592 and the same boxes become 276 wide.
        spSkinExPanel2->SetWidth(std::max(kOutputPanelWidth, ClientWidth() / 2));
        const int right = spSkinExPanel2->Width() - kOutputPanelMargin;
        for (TControl* c : std::initializer_list<TControl*>{cboAudio, cboSubtitle, chkDeinterlace, edDestinationFolder})
            if (c)
                c->SetWidth(right - c->Left());
        // This button keeps its width and moves with the right edge, from 376 at the smallest size
        // to 496 at a client width of 1200.
        ApplytoAllButton->SetLeft(right - ApplytoAllButton->Width());
    }
    // Called after the panel has its new width. The queue is then redrawn as a whole, since its
    // columns may have moved.
    Hand(MainFormHooks().QueueResized, *this);
    if (sgList)
        sgList->Invalidate();
}

// The hook can refuse the closing by setting CanClose to false. Without a hook the value stays as
// the form passed it in.
void TMainForm::FormCloseQuery(TObject*, bool& CanClose) { Hand(MainFormHooks().CloseQuery, *this, CanClose); }

void TMainForm::FormClose(TObject*, TCloseAction&)
{
    // Undoes the start-up in steps. No new drops are taken first, then the preview is stopped
    // while its controls still exist, and the skin is cleared last, after everything that may
    // still need the window.
    DragAcceptFiles(Handle(), FALSE_);
    StopButtonClick(this);
    // The text in the folder box is read here, so this has to happen while the box still exists.
    SaveShownSettings();
    // Only the files this run made go; the rest of the folder stays.
    ExitCleanUp();
    // The ids are those given in RegisterHotKeys. Releasing one that was refused at the start
    // merely fails.
    UnregisterHotKey(Handle(), 1);
    UnregisterHotKey(Handle(), 2);
    spSkinData1->ClearAll();
    spDynamicSkinForm1->CloseAll();
}

// Closes the program after a delay by way of ExitTimer, so the caller returns first and the
// closing happens from the message loop. FormShow takes the enabled timer as the sign that the
// program is ending.
void TMainForm::CloseAfter(unsigned Ms)
{
    // A timer with an interval of 0 would not tick at all, so a request for "at once" becomes 1
    // millisecond.
    ExitTimer->SetInterval(Ms > 0 ? Ms : 1);
    ExitTimer->SetEnabled(true);
}

void TMainForm::ExitTimerTimer(TObject*)
{
    // Dialogs shown over the main window close first (unanswered); the timer
    // comes back once their loops have ended.
    bool modal = false;
    // All modal forms are asked to close in one pass, not just the top one. With two dialogs open,
    // both get mrCancel; the inner loop ends first and then the outer one.
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (f != this && f->FormState().Contains(fsModal)) {
            modal = true;
            // A dialog that already has a result is on its way out, and its answer is left as it
            // is.
            if (f->ModalResult() == mrNone)
                f->SetModalResult(mrCancel);
        }
    }
    // The timer stays enabled on this way out. It ticks again after the same interval and repeats
    // the check until no modal form is left.
    if (modal)
        return;
    // Switched off before Close, because the closing may ask the user something and run a message
    // loop, in which another tick would start a second closing. If the closing is refused, the
    // timer stays off until CloseAfter is called again.
    ExitTimer->SetEnabled(false);
    Close();
}

// ---- messages ----

namespace {

// TARNELLO_PRINT_FIRST_PAINT=1: the main window's first paint is timed. The
// paints of the window and its controls come before any timer, so a timer
// set at the first WM_PAINT fires once they are all drawn; the X server is
// then waited for, and the steady clock's reading (CLOCK_MONOTONIC, in
// milliseconds) printed for the benchmark that started the program.
constexpr UINT_PTR FirstPaintTimerId = 0x7A01;
// The media libraries' load after the first paint: the paints of the window
// and its controls come before any timer.
constexpr UINT_PTR MediaLibrariesTimerId = 0x7A02;

// The environment is read once and the answer kept, since WndProc asks at each message. An unset
// or empty variable and the value "0" mean no; any other text means yes.
bool FirstPaintWanted()
{
    static const bool wanted = [] {
        const char* v = std::getenv("TARNELLO_PRINT_FIRST_PAINT");
        return v && *v && std::string(v) != "0";
    }();
    return wanted;
}

}  // namespace

// Takes the messages the window handles itself and gives the rest to TForm. The timers used here
// are plain window timers with ids of their own, so their ticks are caught before TForm sees them.
void TMainForm::WndProc(TMessage& Message)
{
    if (FirstPaintWanted()) {
        // Static, so the line is printed at most once in a run of the program, even if a second
        // main window were made.
        static bool armed = false, printed = false;
        if (Message.Msg == WM_PAINT && !armed) {
            // The message is not used up here: it goes on to the code below and the window paints
            // as usual.
            armed = true;
            SetTimer(Handle(), FirstPaintTimerId, 0, nullptr);
        } else if (Message.Msg == WM_TIMER && Message.WParam == FirstPaintTimerId) {
            // Window timers repeat until they are killed, so a single shot has to be ended by
            // hand.
            KillTimer(Handle(), FirstPaintTimerId);
            if (!printed) {
                printed = true;
                if (TX11Backend* x = X11Backend())
                    x->Sync();
                // The figure is the clock's own reading, not a duration: whoever started the
                // program subtracts the reading taken at the start. It is taken after the wait for
                // the X server, so the drawing itself is included.
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count();
                std::fprintf(stderr, "tarnello: first paint at %.3f ms\n", ms);
                // The line is pushed out at once, so a reader waiting for it gets it while the
                // program keeps running.
                std::fflush(stderr);
            }
            return;
        }
    }
    if (Message.Msg == WM_TIMER && Message.WParam == MediaLibrariesTimerId) {
        KillTimer(Handle(), MediaLibrariesTimerId);
        // False if something else has loaded the libraries between the paint and this tick; the
        // timer then ends without doing anything.
        if (MediaLibrariesDue) {
            // What was painted reaches the screen before the load holds the
            // window up.
            if (TX11Backend* x = X11Backend())
                x->Sync();
            LoadMediaLibraries();
        }
        // The tick belongs to this window's own timer, so TForm does not get it, whether a load
        // took place or not.
        return;
    }
    // True for one paint only: the first after FormCreate has asked for the load.
    // MediaLibrariesTimerSet keeps later paints from setting the timer again while the load is
    // still due.
    if (Message.Msg == WM_PAINT && MediaLibrariesDue && !MediaLibrariesTimerSet) {
        MediaLibrariesTimerSet = true;
        // The paint is done here and the timer set after it. The return that follows keeps the
        // same message from being painted a second time at the end of the method.
        TForm::WndProc(Message);
        SetTimer(Handle(), MediaLibrariesTimerId, 0, nullptr);
        return;
    }
    // For this message WParam holds the id given at the registration.
    if (Message.Msg == WM_HOTKEY) {
        WMHotKey(static_cast<int>(Message.WParam));
        return;
    }
    if (Message.Msg == WM_DROPFILES) {
        // WParam carries the handle of the drop, which WMDropFiles has to release.
        WMDropFiles(reinterpret_cast<HDROP>(Message.WParam));
        return;
    }
    TForm::WndProc(Message);
}

void TMainForm::WMHotKey(int Id)
{
    // The recorder window reacts to the keys (pause/resume, stop) once it exists.
    if (Id == 1 || Id == 2)
        Hand(MainFormHooks().RecorderHotKey, *this, Id);
}

// Collects the names of all dropped files and hands them over as one list, so the hook sees a
// single drop of many files as one action. Whether a file is usable is left to the hook.
void TMainForm::WMDropFiles(HDROP Drop)
{
    std::vector<std::string> files;
    // With the index 0xFFFFFFFF the call returns the number of files and no name.
    const UINT count = DragQueryFile(Drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Without a buffer the call returns the name's length, not counting the closing zero.
        const UINT len = DragQueryFile(Drop, i, nullptr, 0);
        // Room for the closing zero is needed while the name is fetched: a name of 10 characters
        // takes a buffer of 11, which is cut back to 10 below. Without the cut the string would
        // carry a zero character at its end and no longer equal the file's name.
        std::string name(len + 1, '\0');
        DragQueryFile(Drop, i, name.data(), len + 1);
        name.resize(len);
        files.push_back(name);
    }
    // The handle is released before the hook runs. The names are copies by then, and the hook may
    // take long or open dialogs.
    DragFinish(Drop);
    Hand(MainFormHooks().FilesDropped, *this, files);
}

// ---- window commands and web links ----

void TMainForm::Preferences1Click(TObject*) { Hand(MainFormHooks().Preferences, *this); }

// The window is created elsewhere, so the pointer may still be null; the command then does
// nothing. Its FormShow copies the log anew each time.
void TMainForm::EventsLogMenuItemClick(TObject*)
{
    if (LogForm)
        LogForm->ShowModal();
}

void TMainForm::Checkforupdates1Click(TObject*) { Hand(MainFormHooks().CheckForUpdates, *this); }

void TMainForm::About1Click(TObject*)
{
    if (AboutForm)
        AboutForm->ShowModal();
}

// Goes the same way as the window's close button: FormCloseQuery can still refuse.
void TMainForm::Exit1Click(TObject*) { Close(); }

void TMainForm::MenuItem12Click(TObject*) { Hand(MainFormHooks().DVDInfo, *this); }

void TMainForm::Help2Click(TObject*) { OpenOrSay(product::GuidePage); }

void TMainForm::HomePage1Click(TObject*) { OpenOrSay(product::HomePage); }

void TMainForm::Support1Click(TObject*) { OpenOrSay(product::ContactPage); }

// The address is made at the click by a function, unlike the fixed pages above. The same handler
// serves the panel's button and the first entry of the "Tell a Friend" menu.
void TMainForm::LikeButtonClick(TObject*) { OpenOrSay(FirstShareUrl()); }

void TMainForm::TweetButtonClick(TObject*) { OpenOrSay(SecondShareUrl()); }

void TMainForm::FileInformation1Click(TObject*) { Hand(MainFormHooks().FileInformation, *this); }

// The two after-run choices are switches.
void TMainForm::ShutdownComputer1Click(TObject*) { ShutdownComputer1->SetChecked(!ShutdownComputer1->Checked()); }

// Only the tick changes here; nothing is opened or shut down at the click. At the start this entry
// is ticked and the shutdown entry is not, as the description says, and the two do not exclude
// each other.
void TMainForm::OpenOutputFolder1Click(TObject*) { OpenOutputFolder1->SetChecked(!OpenOutputFolder1->Checked()); }

void TMainForm::DoMenuClick(TObject* Sender)
{
    // The menu may have put an ampersand into the caption as a keyboard mark. StripHotkey takes it
    // out, so the hook gets the drive as BuildDVDDriveMenu was given it. A sender that is no menu
    // item is ignored.
    if (auto* item = dynamic_cast<TMenuItem*>(Sender); item && MainFormHooks().OpenDVDDrive)
        MainFormHooks().OpenDVDDrive(*this, StripHotkey(item->Caption()));
}

// ---- hand-offs ----

void TMainForm::AddButtonClick(TObject*) { Hand(MainFormHooks().AddFiles, *this); }
// The handlers from here on only pass the event to their hook. A button and the menu entries for
// the same command share one handler, so a change in the hook applies to all of them.
void TMainForm::LoadDVDButtonClick(TObject*) { Hand(MainFormHooks().LoadDVD, *this); }
void TMainForm::DownloadButtonClick(TObject*) { Hand(MainFormHooks().Download, *this); }
void TMainForm::RecordButtonClick(TObject*) { Hand(MainFormHooks().Record, *this); }
// Reached from the tool bar, the Edit menu and both context menus, so the hook cannot tell from
// the call where the click came from.
void TMainForm::ClipButtonClick(TObject*) { Hand(MainFormHooks().Trim, *this); }
void TMainForm::EditButtonClick(TObject*) { Hand(MainFormHooks().Edit, *this); }
void TMainForm::JoinButtonClick(TObject*) { Hand(MainFormHooks().Join, *this); }
void TMainForm::StartButtonClick(TObject*) { Hand(MainFormHooks().Convert, *this); }
// Not to be confused with PauseButtonClick: the names with Btn belong to the tool bar and act on
// the conversion run, those with Button act on the preview player. The same holds for StopBtnClick
// and StopButtonClick.
void TMainForm::PauseBtnClick(TObject*) { Hand(MainFormHooks().PauseRun, *this); }
void TMainForm::StopBtnClick(TObject*) { Hand(MainFormHooks().StopRun, *this); }
void TMainForm::Remove1Click(TObject*) { Hand(MainFormHooks().RemoveSelected, *this); }
void TMainForm::ClearAll1Click(TObject*) { Hand(MainFormHooks().ClearAll, *this); }
// Serves the Edit menu, both context menus and the side button with the pencil sign.
void TMainForm::Rename1Click(TObject*) { Hand(MainFormHooks().RenameSelected, *this); }
void TMainForm::MoveUp1Click(TObject*) { Hand(MainFormHooks().MoveUp, *this); }
void TMainForm::MoveDown1Click(TObject*) { Hand(MainFormHooks().MoveDown, *this); }

// The grid's own drawing is switched off in the description, so without this hook the queue's
// cells would stay unpainted. ARow 0 is the header; file rows start at 1.
void TMainForm::sgListDrawCell(TObject*, int ACol, int ARow, TRect Rect, TGridDrawState State)
{
    Hand(MainFormHooks().DrawQueueCell, *this, ACol, ARow, Rect, State);
}

void TMainForm::sgListClick(TObject*) { Hand(MainFormHooks().QueueClick, *this); }

void TMainForm::sgListMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    Hand(MainFormHooks().QueueMouseDown, *this, Button, Shift, X, Y);
}

// Key goes on by reference, so the hook can set it to 0 and keep the grid from acting on the key
// as well.
void TMainForm::sgListKeyDown(TObject*, WORD& Key, TShiftState Shift) { Hand(MainFormHooks().QueueKeyDown, *this, Key, Shift); }
// Runs when the title box loses the focus, so a rename ends when the user clicks elsewhere too,
// not only through a key.
void TMainForm::TitleMemoExit(TObject*) { Hand(MainFormHooks().TitleEditDone, *this); }
void TMainForm::TitleMemoKeyPress(TObject*, char& Key) { Hand(MainFormHooks().TitleEditKey, *this, Key); }

void TMainForm::ParamGridDrawCell(TObject*, int ACol, int ARow, TRect Rect, TGridDrawState State)
{
    Hand(MainFormHooks().DrawParamCell, *this, ACol, ARow, Rect, State);
}

void TMainForm::ParamGridMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    Hand(MainFormHooks().ParamMouseDown, *this, Button, Shift, X, Y);
}

// CanSelect is the hook's answer to the grid. If it is left alone, the cell is selected as the
// grid intended.
void TMainForm::ParamGridSelectCell(TObject*, int ACol, int ARow, bool& CanSelect)
{
    Hand(MainFormHooks().ParamSelectCell, *this, ACol, ARow, CanSelect);
}

void TMainForm::ProfileSaveAsButtonClick(TObject*) { Hand(MainFormHooks().SaveProfileAs, *this); }
void TMainForm::ApplytoAllButtonClick(TObject*) { Hand(MainFormHooks().ApplyToAll, *this); }
void TMainForm::FindTargetButtonClick(TObject*) { Hand(MainFormHooks().FindTarget, *this); }

void TMainForm::chkDeinterlaceClick(TObject*)
{
    // FillDVDTitleControls and other code can set the box; while FChanging is on, such a change is
    // not taken for a click by the user.
    if (!FChanging)
        Hand(MainFormHooks().DeinterlaceClick, *this);
}

// The play and the pause button lie on the same spot, and the description shows only the first.
// Which of the two is visible is not changed here.
void TMainForm::PlayButtonClick(TObject*) { Hand(MainFormHooks().Play, *this); }
void TMainForm::PauseButtonClick(TObject*) { Hand(MainFormHooks().Pause, *this); }
// Also called by FormClose, so the hook has to cope with a preview that is not running.
void TMainForm::StopButtonClick(TObject*) { Hand(MainFormHooks().StopPreview, *this); }
void TMainForm::SnapshotButtonClick(TObject*) { Hand(MainFormHooks().Snapshot, *this); }
void TMainForm::Item22Click(TObject*) { Hand(MainFormHooks().OpenSnapshotFolder, *this); }
void TMainForm::Item32Click(TObject*) { Hand(MainFormHooks().ChangeSnapshotFolder, *this); }
// JPEG and BMP are radio items of one group in the snapshot menu; the handlers pass on the choice
// and leave the marks alone.
void TMainForm::JPEG1Click(TObject*) { Hand(MainFormHooks().SnapshotAsJpeg, *this); }
void TMainForm::BMP1Click(TObject*) { Hand(MainFormHooks().SnapshotAsBmp, *this); }
void TMainForm::Timer1Timer(TObject*) { Hand(MainFormHooks().QueueLineTimer, *this); }

// Shared by the field, the category's icon and the label lying on it, so a press anywhere on the
// field opens the picker. The hook also gets a control to go by: the arrow if it was the sender,
// otherwise the whole field, never the icon or the label.
void TMainForm::imgProfileButtonMouseDown(TObject* Sender, TMouseButton, TShiftState, int, int)
{
    // An open value drop-down closes first.
    if (cmbParams->Visible())
        cmbParamsExit(this);
    Hand(MainFormHooks().OpenPicker, *this, dynamic_cast<TControl*>(Sender) == ProfileIconButton
                                                ? static_cast<TControl*>(ProfileIconButton)
                                                : static_cast<TControl*>(imgProfileField));
}

void TMainForm::ProfileIconButtonClick(TObject*) { Hand(MainFormHooks().OpenPicker, *this, ProfileIconButton); }

// The picture is copied into the field, so the stored one remains for the next change. The label
// and the icon on top of the field call this too, otherwise the highlight would be lost when the
// pointer moves onto them.
void TMainForm::imgProfileFieldMouseEnter(TObject*) { imgProfileField->Picture()->Assign(ProfileComboImageOver->Picture()); }

void TMainForm::imgProfileFieldMouseLeave(TObject*) { imgProfileField->Picture()->Assign(ProfileComboImage->Picture()); }

// Takes over the value chosen in the drop-down. It is also called by cmbParamsExit, so leaving the
// box counts as choosing what it shows.
void TMainForm::cmbParamsCloseUp(TObject*)
{
    if (!FChanging)
        Hand(MainFormHooks().ParamCloseUp, *this);
}

void TMainForm::cmbParamsExit(TObject*)
{
    // The hook called from here may hide the box itself, and leaving the focus can bring the event
    // again. A box that is already hidden has been dealt with, so its value is not taken twice.
    if (!cmbParams->Visible())
        return;
    cmbParamsCloseUp(this);
    // Hidden after the value has been taken, because the hook may still read the box.
    cmbParams->SetVisible(false);
}

void TMainForm::cboAudioChange(TObject*)
{
    // The list is refilled by code whenever other tracks are to be shown; FChanging keeps that
    // from being stored as a choice of the user.
    if (!FChanging)
        Hand(MainFormHooks().AudioChange, *this);
}

void TMainForm::cboSubtitleChange(TObject*)
{
    if (!FChanging)
        Hand(MainFormHooks().SubtitleChange, *this);
}

// Sorts the window's controls into groups for the code that enables and disables them, which then
// needs no knowledge of this form. The structure is built anew at each call and holds plain
// pointers, so it should be used at once and not kept beyond the window's life. A new button that
// depends on the queue has to be added to one of the lists.
TQueueCommands TMainForm::QueueCommands()
{
    TQueueCommands c;
    // Every control that opens the picker is among them, the category's
    // picture too: a run's rows keep the presets their tasks were made with.
    c.InputControls = {AddButton, LoadDVDButton, DownloadButton, RecordButton, cboAudio, cboSubtitle,
                       imgProfileField, imgProfileIcon, lblProfile, ProfileIconButton, ProfileSaveAsButton,
                       edDestinationFolder, ApplytoAllButton, FindTargetButton, chkDeinterlace, ParamGrid,
                       VideoTrackBar, VolumeTrackBar, SnapshotButton, sgList};
    c.InputMenuItems = {Openvideo1, LoadDVD1, DownloadfromWeb1, RecordVideo1};
    // These act on files in the queue, so FormCreate disables them when it starts with none.
    // PauseBtn and StopBtn are in neither list; the description starts them disabled.
    c.ItemControls = {EditButton, ClipButton, JoinButton, StartButton, spSkinButton1, spSkinButton2, spSkinButton3,
                      spSkinButton4, spSkinButton5};
    c.ItemMenuItems = {FileInformation1, Convert1, Item12, ItemRemove, ItemClearAll, ItemRename, EditVideo2, ClipVideo2,
                       Joinall1, Remove1, ClearAll1, Rename1, MoveUp1, MoveDown1, EditVideo1, ClipVideo1};
    c.Notebook = spSkinNotebook1;
    c.GettingStartedPanel = GettingStartedPanel;
    // A function and not a value, so the picture is looked at when the question is asked. It
    // answers no if the image is missing or LoadPicture could not read the file.
    c.GettingStartedReady = [image = GettingStartedImage] { return image && image->Picture()->Graphic(); };
    return c;
}

void TMainForm::EnableControls(bool enableORdisable, bool AllControls)
{
    ::EnableControls(QueueCommands(), enableORdisable, AllControls);
}

// The leading :: is needed: without it the name would mean this method and it would call itself
// without end.
void TMainForm::DisableButton(TspSkinSpeedButton* MyButton) { ::DisableButton(MyButton); }

// Without an encoder nothing can be paused, so the answer is false until LoadMediaLibraries has
// made one.
bool TMainForm::EncoderPaused() const { return Quorvel && Quorvel->Paused(); }

// Brings App().OutputPath up to date and then writes all settings. FormClose calls it; code that
// saves earlier should come this way too, or a folder just typed would be left out.
void TMainForm::SaveShownSettings()
{
    // The folder the user typed is the one saved.
    if (edDestinationFolder)
        App().OutputPath = edDestinationFolder->Text();
    SaveSettings();
}

void TMainForm::RefreshQueue()
{
    // One row more than there are files, for the header: three files give four rows and an empty
    // queue still has one.
    sgList->SetRowCount(static_cast<int>(App().MediaFiles.size()) + 1);
    sgList->Invalidate();
}
// The timer is set to 500 milliseconds and disabled in the description, so this hook runs about
// twice a second while the timer is on.
void TMainForm::ProcessUpdateTimerTimer(TObject*) { Hand(MainFormHooks().ProcessUpdateTimer, *this); }

// Ties the names in FormDescription to the members and methods of the class. The compiler checks
// the member on the right but not the string on the left, so a slip in a string shows only when
// the window is built. A new control or event in the description needs its line here.
void TMainForm::DeclarePublished(TPublisher<TMainForm>& P)
{
    P.Member("spSkinData1", &TMainForm::spSkinData1);
    P.Member("spDynamicSkinForm1", &TMainForm::spDynamicSkinForm1);
    P.Member("spSkinHint1", &TMainForm::spSkinHint1);
    P.Member("SkinMessage", &TMainForm::SkinMessage);
    P.Member("SkinInput", &TMainForm::SkinInput);
    P.Member("ToolbarButtons", &TMainForm::ToolbarButtons);
    P.Member("SaveAsList", &TMainForm::SaveAsList);
    P.Member("PlayerImages", &TMainForm::PlayerImages);
    P.Member("CustomProfileEditRemove", &TMainForm::CustomProfileEditRemove);
    // The description leaves all three timers disabled. FormShow starts Timer1 and CloseAfter
    // starts ExitTimer, so both pointers have to be bound before those methods run.
    P.Member("Timer1", &TMainForm::Timer1);
    P.Member("ProcessUpdateTimer", &TMainForm::ProcessUpdateTimer);
    P.Member("ExitTimer", &TMainForm::ExitTimer);
    P.Member("MainMenu1", &TMainForm::MainMenu1);
    P.Member("File1", &TMainForm::File1);
    P.Member("Openvideo1", &TMainForm::Openvideo1);
    P.Member("LoadDVD1", &TMainForm::LoadDVD1);
    P.Member("DownloadfromWeb1", &TMainForm::DownloadfromWeb1);
    P.Member("RecordVideo1", &TMainForm::RecordVideo1);
    // A separator is a menu item like any other and has a name in the description, so it is bound
    // too.
    P.Member("N1", &TMainForm::N1);
    P.Member("FileInformation2", &TMainForm::FileInformation2);
    P.Member("N2", &TMainForm::N2);
    P.Member("Exit1", &TMainForm::Exit1);
    P.Member("MenuEdit1", &TMainForm::MenuEdit1);
    P.Member("ItemRemove", &TMainForm::ItemRemove);
    P.Member("ItemClearAll", &TMainForm::ItemClearAll);
    P.Member("ItemRename", &TMainForm::ItemRename);
    P.Member("N3", &TMainForm::N3);
    P.Member("ClipVideo2", &TMainForm::ClipVideo2);
    P.Member("EditVideo2", &TMainForm::EditVideo2);
    P.Member("Actions1", &TMainForm::Actions1);
    P.Member("Joinall1", &TMainForm::Joinall1);
    P.Member("Convert1", &TMainForm::Convert1);
    P.Member("Pause1", &TMainForm::Pause1);
    P.Member("Stop1", &TMainForm::Stop1);
    P.Member("N4", &TMainForm::N4);
    P.Member("AfterConversion1", &TMainForm::AfterConversion1);
    P.Member("ShutdownComputer1", &TMainForm::ShutdownComputer1);
    P.Member("OpenOutputFolder1", &TMainForm::OpenOutputFolder1);
    P.Member("ToolsMenuItem", &TMainForm::ToolsMenuItem);
    P.Member("Preferences1", &TMainForm::Preferences1);
    P.Member("EventsLogMenuItem", &TMainForm::EventsLogMenuItem);
    P.Member("Help1", &TMainForm::Help1);
    P.Member("Help2", &TMainForm::Help2);
    P.Member("Support1", &TMainForm::Support1);
    P.Member("HomePage1", &TMainForm::HomePage1);
    P.Member("TellaFriend1", &TMainForm::TellaFriend1);
    P.Member("ShareFirst1", &TMainForm::ShareFirst1);
    P.Member("ShareSecond1", &TMainForm::ShareSecond1);
    P.Member("N5", &TMainForm::N5);
    P.Member("Checkforupdates1", &TMainForm::Checkforupdates1);
    P.Member("About1", &TMainForm::About1);
    P.Member("PopupMenu1", &TMainForm::PopupMenu1);
    P.Member("VideoFilesTableContextMenu", &TMainForm::VideoFilesTableContextMenu);
    P.Member("Remove1", &TMainForm::Remove1);
    P.Member("ClearAll1", &TMainForm::ClearAll1);
    P.Member("Rename1", &TMainForm::Rename1);
    P.Member("MoveUp1", &TMainForm::MoveUp1);
    P.Member("MoveDown1", &TMainForm::MoveDown1);
    P.Member("N6", &TMainForm::N6);
    P.Member("ClipVideo1", &TMainForm::ClipVideo1);
    P.Member("EditVideo1", &TMainForm::EditVideo1);
    P.Member("JoinAll2", &TMainForm::JoinAll2);
    P.Member("N7", &TMainForm::N7);
    P.Member("FileInformation1", &TMainForm::FileInformation1);
    // The entries of this menu call the same handlers as those of the queue's own menu, apart from
    // the DVD information, which has MenuItem12Click.
    P.Member("DVDTableContextMenu", &TMainForm::DVDTableContextMenu);
    P.Member("MenuItem3", &TMainForm::MenuItem3);
    P.Member("MenuItem8", &TMainForm::MenuItem8);
    P.Member("MenuItem9", &TMainForm::MenuItem9);
    P.Member("MenuItem10", &TMainForm::MenuItem10);
    P.Member("MenuItem12", &TMainForm::MenuItem12);
    P.Member("MenuSnapshot", &TMainForm::MenuSnapshot);
    P.Member("Item12", &TMainForm::Item12);
    P.Member("Item22", &TMainForm::Item22);
    P.Member("Item32", &TMainForm::Item32);
    P.Member("ChangeSnapshotFormat1", &TMainForm::ChangeSnapshotFormat1);
    P.Member("JPEG1", &TMainForm::JPEG1);
    P.Member("BMP1", &TMainForm::BMP1);
    P.Member("spSkinMainMenuBar1", &TMainForm::spSkinMainMenuBar1);
    P.Member("TopPanel", &TMainForm::TopPanel);
    P.Member("spSkinPanel1", &TMainForm::spSkinPanel1);
    P.Member("spSkinToolBar1", &TMainForm::spSkinToolBar1);
    P.Member("AddButton", &TMainForm::AddButton);
    P.Member("LoadDVDButton", &TMainForm::LoadDVDButton);
    P.Member("DownloadButton", &TMainForm::DownloadButton);
    P.Member("RecordButton", &TMainForm::RecordButton);
    P.Member("ClipButton", &TMainForm::ClipButton);
    P.Member("EditButton", &TMainForm::EditButton);
    P.Member("JoinButton", &TMainForm::JoinButton);
    P.Member("StartButton", &TMainForm::StartButton);
    // PauseBtn and StopBtn are the tool bar's buttons for the run; PauseButton and StopButton,
    // bound further down, belong to the preview.
    P.Member("PauseBtn", &TMainForm::PauseBtn);
    P.Member("StopBtn", &TMainForm::StopBtn);
    P.Member("spSkinPanel4", &TMainForm::spSkinPanel4);
    P.Member("LikeButton", &TMainForm::LikeButton);
    P.Member("TweetButton", &TMainForm::TweetButton);
    P.Member("LogoPanel", &TMainForm::LogoPanel);
    P.Member("LogoImage", &TMainForm::LogoImage);
    P.Member("BottomPanel", &TMainForm::BottomPanel);
    P.Member("spSkinExPanel2", &TMainForm::spSkinExPanel2);
    P.Member("spSkinStdLabel1", &TMainForm::spSkinStdLabel1);
    P.Member("spSkinPanel3", &TMainForm::spSkinPanel3);
    P.Member("imgProfileField", &TMainForm::imgProfileField);
    P.Member("imgProfileIcon", &TMainForm::imgProfileIcon);
    P.Member("ProfileIconButton", &TMainForm::ProfileIconButton);
    P.Member("QueueSidePanel", &TMainForm::QueueSidePanel);
    // These names belong to this form alone: the log window has a spSkinButton4 of its own, bound
    // in its own list.
    P.Member("spSkinButton1", &TMainForm::spSkinButton1);
    P.Member("spSkinButton2", &TMainForm::spSkinButton2);
    P.Member("spSkinButton3", &TMainForm::spSkinButton3);
    P.Member("spSkinButton4", &TMainForm::spSkinButton4);
    P.Member("spSkinButton5", &TMainForm::spSkinButton5);
    P.Member("lblProfile", &TMainForm::lblProfile);
    P.Member("ProfileSaveAsButton", &TMainForm::ProfileSaveAsButton);
    P.Member("ParamGrid", &TMainForm::ParamGrid);
    P.Member("spSkinScrollBar3", &TMainForm::spSkinScrollBar3);
    P.Member("cmbParams", &TMainForm::cmbParams);
    P.Member("spSkinStdLabel3", &TMainForm::spSkinStdLabel3);
    P.Member("cboAudio", &TMainForm::cboAudio);
    P.Member("spSkinStdLabel4", &TMainForm::spSkinStdLabel4);
    P.Member("cboSubtitle", &TMainForm::cboSubtitle);
    P.Member("chkDeinterlace", &TMainForm::chkDeinterlace);
    // From here to updTo the controls are hidden in the description, but FillDVDTitleControls
    // still sets updFrom and updTo, so they must be bound.
    P.Member("Label1", &TMainForm::Label1);
    P.Member("txtFrom", &TMainForm::txtFrom);
    P.Member("updFrom", &TMainForm::updFrom);
    P.Member("Label2", &TMainForm::Label2);
    P.Member("txtTo", &TMainForm::txtTo);
    P.Member("updTo", &TMainForm::updTo);
    P.Member("spSkinStdLabel2", &TMainForm::spSkinStdLabel2);
    P.Member("edDestinationFolder", &TMainForm::edDestinationFolder);
    P.Member("FindTargetButton", &TMainForm::FindTargetButton);
    P.Member("ApplytoAllButton", &TMainForm::ApplytoAllButton);
    P.Member("spSkinExPanel1", &TMainForm::spSkinExPanel1);
    P.Member("panPreview", &TMainForm::panPreview);
    P.Member("imgPlayerArea", &TMainForm::imgPlayerArea);
    P.Member("MusicIcon", &TMainForm::MusicIcon);
    P.Member("VideoTrackBar", &TMainForm::VideoTrackBar);
    P.Member("PlayButton", &TMainForm::PlayButton);
    P.Member("PauseButton", &TMainForm::PauseButton);
    P.Member("StopButton", &TMainForm::StopButton);
    P.Member("SnapshotButton", &TMainForm::SnapshotButton);
    P.Member("lblPlayTime", &TMainForm::lblPlayTime);
    P.Member("VolumeImg", &TMainForm::VolumeImg);
    P.Member("VolumeTrackBar", &TMainForm::VolumeTrackBar);
    P.Member("spSkinNotebook1", &TMainForm::spSkinNotebook1);
    P.Member("sgList", &TMainForm::sgList);
    P.Member("TableScrollBar", &TMainForm::TableScrollBar);
    P.Member("TitleMemo", &TMainForm::TitleMemo);
    P.Member("GettingStartedPanel", &TMainForm::GettingStartedPanel);
    P.Member("GettingStartedImage", &TMainForm::GettingStartedImage);
    // The images from here to imgnone are not shown. They hold pictures for other code to draw or
    // copy, such as the two states of the profile field.
    P.Member("ProfileComboImage", &TMainForm::ProfileComboImage);
    P.Member("ProfileComboImageOver", &TMainForm::ProfileComboImageOver);
    P.Member("imgTableRow", &TMainForm::imgTableRow);
    P.Member("imgTableColumnCaptionBar", &TMainForm::imgTableColumnCaptionBar);
    P.Member("imgCheck", &TMainForm::imgCheck);
    P.Member("imgUncheck", &TMainForm::imgUncheck);
    P.Member("imgConverted", &TMainForm::imgConverted);
    P.Member("imgCancelled", &TMainForm::imgCancelled);
    P.Member("imgPlus", &TMainForm::imgPlus);
    P.Member("imgMinus", &TMainForm::imgMinus);
    P.Member("imgnone", &TMainForm::imgnone);
    // Handlers are found by name in the same way. DoMenuClick has no line because no event in the
    // description names it: BuildDVDDriveMenu binds it in code to the items it makes.
    P.Handler("About1Click", &TMainForm::About1Click);
    P.Handler("AddButtonClick", &TMainForm::AddButtonClick);
    P.Handler("ShutdownComputer1Click", &TMainForm::ShutdownComputer1Click);
    P.Handler("OpenOutputFolder1Click", &TMainForm::OpenOutputFolder1Click);
    P.Handler("ApplytoAllButtonClick", &TMainForm::ApplytoAllButtonClick);
    P.Handler("BMP1Click", &TMainForm::BMP1Click);
    P.Handler("Checkforupdates1Click", &TMainForm::Checkforupdates1Click);
    P.Handler("ClearAll1Click", &TMainForm::ClearAll1Click);
    P.Handler("ClipButtonClick", &TMainForm::ClipButtonClick);
    P.Handler("DownloadButtonClick", &TMainForm::DownloadButtonClick);
    P.Handler("EditButtonClick", &TMainForm::EditButtonClick);
    P.Handler("EventsLogMenuItemClick", &TMainForm::EventsLogMenuItemClick);
    P.Handler("Exit1Click", &TMainForm::Exit1Click);
    P.Handler("ExitTimerTimer", &TMainForm::ExitTimerTimer);
    P.Handler("FileInformation1Click", &TMainForm::FileInformation1Click);
    P.Handler("FindTargetButtonClick", &TMainForm::FindTargetButtonClick);
    // The five form events, from the query before closing to the first showing, are bound like
    // those of any control.
    P.Handler("FormCloseQuery", &TMainForm::FormCloseQuery);
    P.Handler("FormClose", &TMainForm::FormClose);
    P.Handler("FormCreate", &TMainForm::FormCreate);
    P.Handler("FormResize", &TMainForm::FormResize);
    P.Handler("FormShow", &TMainForm::FormShow);
    P.Handler("Help2Click", &TMainForm::Help2Click);
    P.Handler("HomePage1Click", &TMainForm::HomePage1Click);
    P.Handler("Item22Click", &TMainForm::Item22Click);
    P.Handler("Item32Click", &TMainForm::Item32Click);
    P.Handler("JPEG1Click", &TMainForm::JPEG1Click);
    P.Handler("JoinButtonClick", &TMainForm::JoinButtonClick);
    P.Handler("LikeButtonClick", &TMainForm::LikeButtonClick);
    P.Handler("LoadDVDButtonClick", &TMainForm::LoadDVDButtonClick);
    P.Handler("MenuItem12Click", &TMainForm::MenuItem12Click);
    P.Handler("MoveDown1Click", &TMainForm::MoveDown1Click);
    P.Handler("MoveUp1Click", &TMainForm::MoveUp1Click);
    P.Handler("ParamGridDrawCell", &TMainForm::ParamGridDrawCell);
    P.Handler("ParamGridMouseDown", &TMainForm::ParamGridMouseDown);
    P.Handler("ParamGridSelectCell", &TMainForm::ParamGridSelectCell);
    // This one and the next differ by a few letters but pause different things, the conversion run
    // and the preview. Swapping the strings would still compile.
    P.Handler("PauseBtnClick", &TMainForm::PauseBtnClick);
    P.Handler("PauseButtonClick", &TMainForm::PauseButtonClick);
    P.Handler("PlayButtonClick", &TMainForm::PlayButtonClick);
    P.Handler("Preferences1Click", &TMainForm::Preferences1Click);
    P.Handler("ProfileSaveAsButtonClick", &TMainForm::ProfileSaveAsButtonClick);
    P.Handler("ProcessUpdateTimerTimer", &TMainForm::ProcessUpdateTimerTimer);
    P.Handler("RecordButtonClick", &TMainForm::RecordButtonClick);
    P.Handler("Remove1Click", &TMainForm::Remove1Click);
    P.Handler("Rename1Click", &TMainForm::Rename1Click);
    P.Handler("SnapshotButtonClick", &TMainForm::SnapshotButtonClick);
    P.Handler("StartButtonClick", &TMainForm::StartButtonClick);
    P.Handler("StopBtnClick", &TMainForm::StopBtnClick);
    P.Handler("StopButtonClick", &TMainForm::StopButtonClick);
    P.Handler("Support1Click", &TMainForm::Support1Click);
    P.Handler("Timer1Timer", &TMainForm::Timer1Timer);
    P.Handler("TitleMemoExit", &TMainForm::TitleMemoExit);
    P.Handler("TitleMemoKeyPress", &TMainForm::TitleMemoKeyPress);
    P.Handler("TweetButtonClick", &TMainForm::TweetButtonClick);
    P.Handler("chkDeinterlaceClick", &TMainForm::chkDeinterlaceClick);
    // Three objects in the description name this handler, so its string must stay the same for all
    // of them.
    P.Handler("imgProfileButtonMouseDown", &TMainForm::imgProfileButtonMouseDown);
    P.Handler("ProfileIconButtonClick", &TMainForm::ProfileIconButtonClick);
    P.Handler("imgProfileFieldMouseEnter", &TMainForm::imgProfileFieldMouseEnter);
    P.Handler("imgProfileFieldMouseLeave", &TMainForm::imgProfileFieldMouseLeave);
    P.Handler("cmbParamsCloseUp", &TMainForm::cmbParamsCloseUp);
    P.Handler("cmbParamsExit", &TMainForm::cmbParamsExit);
    P.Handler("cboAudioChange", &TMainForm::cboAudioChange);
    P.Handler("cboSubtitleChange", &TMainForm::cboSubtitleChange);
    P.Handler("sgListClick", &TMainForm::sgListClick);
    P.Handler("sgListDrawCell", &TMainForm::sgListDrawCell);
    P.Handler("sgListKeyDown", &TMainForm::sgListKeyDown);
    P.Handler("sgListMouseDown", &TMainForm::sgListMouseDown);
}
