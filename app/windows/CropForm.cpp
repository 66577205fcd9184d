/*
 * Runs the dialog that edits one media item's crop, picture adjustments and overlays while two
 * players show the same source: Player1 the untouched picture with the crop box, Player2 the muted
 * result. When Player1 opens the file, the item's settings are loaded into the controls. From then
 * on the crop edits and the on-screen Box are converted into each other, and the other controls
 * feed Player2 through its filters, its aspect and flip settings and a published overlay snapshot.
 * That snapshot is read on the output player's own thread, so window work wanted from there comes
 * back as a posted message. The item itself is written only by Apply, which refuses a crop that
 * does not fit the frame.
 */
#include "app/windows/CropForm.h"

#include "app/core/AppData.h"
#include "app/core/DVDPlugIn.h"
#include "app/core/ErrorReport.h"
#include "app/core/MediaQueue.h"
#include "app/core/Translation.h"
#include "app/windows/MainForm.h"
#include "app/windows/PreviewPanel.h"
#include "engine/bindings/FFLoad.h"
#include "engine/filters/NativeEqualizer.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Checked.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/UserFolders.h"
#include "platform/user/MessageQueue.h"

#include <algorithm>
#include <chrono>
#include <thread>

// Gives the picture chooser its starting folder. The result can be an empty string when there is
// neither a usable desktop setting nor a home folder.
std::string UserPicturesFolder()
{
    // The desktop's pictures folder, else ~/Pictures, else the home folder.
    std::string folder = GetXdgUserDir("XDG_PICTURES_DIR");
    // The desktop setting can name a folder that has since been removed, so it must exist on disk
    // as well as be set.
    if (folder.empty() || !DirectoryExists(folder)) {
        const std::string home = GetHomeFolder();
        // The && binds tighter than the ?:, so both tests decide between the two results. Without
        // the empty test, an empty home would make this look for "/Pictures" at the root of the
        // file system.
        folder = !home.empty() && DirectoryExists(home + "/Pictures") ? home + "/Pictures" : home;
    }
    return folder;
}

TCropForm* CropForm = nullptr;

// Holds the window's layout as text. Object names and the handler names after OnClick, OnChange
// and the like are matched by string with the entries in DeclarePublished, so a control or handler
// renamed here must be renamed there too. The two players are not part of this text; the
// constructor creates and connects them.
std::string_view TCropForm::FormDescription()
{
    // The raw string ends at the first closing parenthesis directly followed by a double quote.
    // Captions may contain parentheses, as 'Volume (%):' does, but that pair of characters must
    // not occur in the text.
    return R"(object CropForm: TCropForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  BorderIcons = []
  ClientWidth = 703
  ClientHeight = 475
  Caption = 'Edit'
  Position = poMainFormCenter
  OnCreate = FormCreate
  OnShow = FormShow
  OnClose = FormClose
  object spFormSkinner1: TspFormSkinner
    PositionInMonitor = sppDefault
    BorderIcons = []
  end
  object spSkinStdLabel4: TspSkinStdLabel
    Left = 15
    Top = 8
    Width = 319
    Height = 16
    Alignment = taCenter
    Caption = 'Original Preview'
  end
  object spSkinStdLabel7: TspSkinStdLabel
    Left = 372
    Top = 8
    Width = 319
    Height = 16
    Alignment = taCenter
    Caption = 'Output Preview'
  end
  object panPreview1: TPanel
    Left = 15
    Top = 27
    Width = 319
    Height = 222
    BevelOuter = bvNone
    Caption = ''
    Color = clBlack
    object lnleft: TPanel
      Left = 0
      Top = 0
      Width = 1
      Height = 10
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
    end
    object lntop: TPanel
      Left = 0
      Top = 0
      Width = 10
      Height = 1
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
    end
    object lnright: TPanel
      Left = 0
      Top = 0
      Width = 1
      Height = 10
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
    end
    object lnBottom: TPanel
      Left = 0
      Top = 0
      Width = 10
      Height = 1
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
    end
    object szLeftTop: TPanel
      Left = 0
      Top = 0
      Width = 8
      Height = 9
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
      Cursor = crSizeNWSE
      OnMouseDown = szRightBottomMouseDown
      OnMouseMove = szLeftTopMouseMove
      OnMouseUp = szRightBottomMouseUp
    end
    object szTopMiddle: TPanel
      Left = 0
      Top = 0
      Width = 8
      Height = 9
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
      Cursor = crSizeNS
      OnMouseDown = szRightBottomMouseDown
      OnMouseMove = szTopMiddleMouseMove
      OnMouseUp = szRightBottomMouseUp
    end
    object szRightTop: TPanel
      Left = 0
      Top = 0
      Width = 8
      Height = 9
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
      Cursor = crSizeNESW
      OnMouseDown = szRightBottomMouseDown
      OnMouseMove = szRightTopMouseMove
      OnMouseUp = szRightBottomMouseUp
    end
    object szRightMiddle: TPanel
      Left = 0
      Top = 0
      Width = 8
      Height = 9
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
      Cursor = crSizeWE
      OnMouseDown = szRightBottomMouseDown
      OnMouseMove = szRightMiddleMouseMove
      OnMouseUp = szRightBottomMouseUp
    end
    object szRightBottom: TPanel
      Left = 0
      Top = 0
      Width = 8
      Height = 9
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
      Cursor = crSizeNWSE
      OnMouseDown = szRightBottomMouseDown
      OnMouseMove = szRightBottomMouseMove
      OnMouseUp = szRightBottomMouseUp
    end
    object szBottomMiddle: TPanel
      Left = 0
      Top = 0
      Width = 8
      Height = 9
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
      Cursor = crSizeNS
      OnMouseDown = szRightBottomMouseDown
      OnMouseMove = szBottomMiddleMouseMove
      OnMouseUp = szRightBottomMouseUp
    end
    object szLeftBottom: TPanel
      Left = 0
      Top = 0
      Width = 8
      Height = 9
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
      Cursor = crSizeNESW
      OnMouseDown = szRightBottomMouseDown
      OnMouseMove = szLeftBottomMouseMove
      OnMouseUp = szRightBottomMouseUp
    end
    object szLeftMiddle: TPanel
      Left = 0
      Top = 0
      Width = 8
      Height = 9
      BevelOuter = bvNone
      Caption = ''
      Color = clWhite
      Cursor = crSizeWE
      OnMouseDown = szRightBottomMouseDown
      OnMouseMove = szLeftMiddleMouseMove
      OnMouseUp = szRightBottomMouseUp
    end
  end
  object Panel1: TPanel
    Left = 372
    Top = 27
    Width = 319
    Height = 222
    BevelOuter = bvNone
    Caption = ''
    Color = clBlack
    object Panel2: TPanel
      Left = 0
      Top = 0
      Width = 319
      Height = 222
      BevelOuter = bvNone
      Caption = ''
      Color = clBlack
      object panPreview2: TPanel
        Left = 0
        Top = 0
        Width = 319
        Height = 222
        BevelOuter = bvNone
        Caption = ''
        Color = clBlack
      end
    end
  end
  object PlayButton: TspSkinButton
    Left = 15
    Top = 279
    Width = 25
    Height = 25
    Caption = ''
    ShowHint = True
    Hint = 'Play full video'
    GroupIndex = 1
    OnClick = PlayButtonClick
  end
  object PauseButton: TspSkinButton
    Left = 43
    Top = 279
    Width = 25
    Height = 25
    Caption = ''
    ShowHint = True
    Hint = 'Pause'
    GroupIndex = 1
    OnClick = PauseButtonClick
  end
  object StopButton: TspSkinButton
    Left = 71
    Top = 279
    Width = 25
    Height = 25
    Caption = ''
    ShowHint = True
    Hint = 'Stop'
    OnClick = StopButtonClick
  end
  object videotrackbar: TspSkinTrackBar
    CanFocused = True
    Left = 121
    Top = 282
    Width = 440
    Height = 20
    MinValue = 0
    MaxValue = 1000
    OnStartDragButton = videotrackbarStartDragButton
    OnLastChange = videotrackbarLastChange
  end
  object VolumeImg: TImage
    Left = 574
    Top = 282
    Width = 20
    Height = 20
    Transparent = True
  end
  object VolumeTrackBar: TspSkinTrackBar
    CanFocused = True
    Left = 598
    Top = 282
    Width = 93
    Height = 20
    MinValue = 0
    MaxValue = 128
    Value = 128
    OnChange = VolumeTrackBarChange
  end
  object spSkinPageControl1: TspSkinPageControl
    Left = 15
    Top = 314
    Width = 676
    Height = 112
    object spSkinTabSheet1: TspSkinTabSheet
      Caption = 'Crop'
      object lblAspect: TspSkinStdLabel
        Left = 10
        Top = 14
        Width = 90
        Height = 14
        Caption = 'Aspect:'
      end
      object cmbAspectRatio: TspSkinComboBox
        Left = 100
        Top = 10
        Width = 130
        Height = 20
        OnChange = cmbAspectRatioChange
      end
      object chFlipVertical: TspSkinCheckRadioBox
        TabStop = True
        Left = 10
        Top = 44
        Width = 220
        Height = 20
        Caption = 'Flip video vertically'
        OnClick = chFlipVerticalClick
      end
      object lblLeft: TspSkinStdLabel
        Left = 260
        Top = 14
        Width = 110
        Height = 14
        Caption = 'Crop area left:'
      end
      object edLeft: TspSkinSpinEdit
        Left = 372
        Top = 10
        Width = 80
        Height = 20
        OnChange = edLeftChange
      end
      object lblTop: TspSkinStdLabel
        Left = 470
        Top = 14
        Width = 110
        Height = 14
        Caption = 'Crop area top:'
      end
      object edTop: TspSkinSpinEdit
        Left = 582
        Top = 10
        Width = 80
        Height = 20
        OnChange = edLeftChange
      end
      object lblWidth: TspSkinStdLabel
        Left = 260
        Top = 44
        Width = 110
        Height = 14
        Caption = 'Crop area width:'
      end
      object edWidth: TspSkinSpinEdit
        Left = 372
        Top = 40
        Width = 80
        Height = 20
        OnChange = edLeftChange
      end
      object lblHeight: TspSkinStdLabel
        Left = 470
        Top = 44
        Width = 110
        Height = 14
        Caption = 'Crop area height:'
      end
      object edHeight: TspSkinSpinEdit
        Left = 582
        Top = 40
        Width = 80
        Height = 20
        OnChange = edLeftChange
      end
    end
    object spSkinTabSheet2: TspSkinTabSheet
      Caption = 'Adjust'
      object chBrightness: TspSkinCheckRadioBox
        TabStop = True
        Left = 10
        Top = 8
        Width = 95
        Height = 20
        Caption = 'Brightness:'
        OnClick = chBrightnessClick
      end
      object tbBrightness: TspSkinTrackBar
        CanFocused = True
        Left = 107
        Top = 8
        Width = 120
        Height = 20
        MinValue = -100
        MaxValue = 100
        Value = 0
        OnChange = AdjustmentChange
        OnStartDragButton = AdjustmentStartDrag
      end
      object chContrast: TspSkinCheckRadioBox
        TabStop = True
        Left = 240
        Top = 8
        Width = 95
        Height = 20
        Caption = 'Contrast:'
        OnClick = chBrightnessClick
      end
      object tbContrast: TspSkinTrackBar
        CanFocused = True
        Left = 337
        Top = 8
        Width = 120
        Height = 20
        MinValue = -100
        MaxValue = 100
        Value = 0
        OnChange = AdjustmentChange
        OnStartDragButton = AdjustmentStartDrag
      end
      object chSaturation: TspSkinCheckRadioBox
        TabStop = True
        Left = 10
        Top = 38
        Width = 95
        Height = 20
        Caption = 'Saturation:'
        OnClick = chBrightnessClick
      end
      object tbSaturation: TspSkinTrackBar
        CanFocused = True
        Left = 107
        Top = 38
        Width = 120
        Height = 20
        MinValue = -100
        MaxValue = 100
        Value = 0
        OnChange = AdjustmentChange
        OnStartDragButton = AdjustmentStartDrag
      end
      object chHue: TspSkinCheckRadioBox
        TabStop = True
        Left = 240
        Top = 38
        Width = 95
        Height = 20
        Caption = 'Hue:'
        OnClick = chBrightnessClick
      end
      object tbHue: TspSkinTrackBar
        CanFocused = True
        Left = 337
        Top = 38
        Width = 120
        Height = 20
        MinValue = -100
        MaxValue = 100
        Value = 0
        OnChange = AdjustmentChange
        OnStartDragButton = AdjustmentStartDrag
      end
      object lblVolume: TspSkinStdLabel
        Left = 470
        Top = 12
        Width = 90
        Height = 14
        Caption = 'Volume (%):'
      end
      object spinVolume: TspSkinSpinEdit
        Left = 562
        Top = 8
        Width = 80
        Height = 20
      end
      object chDeinterlace: TspSkinCheckRadioBox
        TabStop = True
        Left = 470
        Top = 38
        Width = 170
        Height = 20
        Caption = 'Deinterlace'
        OnClick = chDeinterlaceClick
      end
    end
    object spSkinTabSheet3: TspSkinTabSheet
      Caption = 'Overlay'
      object chPictureOverlay: TspSkinCheckRadioBox
        TabStop = True
        Left = 10
        Top = 8
        Width = 80
        Height = 20
        Caption = 'Picture'
        OnClick = chBrightnessClick
      end
      object edPictureOverlay: TspSkinFileEdit
        Left = 92
        Top = 8
        Width = 220
        Height = 20
        ReadOnly = True
        Filter = 'Image files|*.jpg;*.png;*.bmp'
        OnChange = edPictureOverlayChange
      end
      object chText: TspSkinCheckRadioBox
        TabStop = True
        Left = 10
        Top = 38
        Width = 80
        Height = 20
        Caption = 'Text'
        OnClick = chBrightnessClick
      end
      object edTextOverlay: TspSkinEdit
        Left = 92
        Top = 38
        Width = 184
        Height = 20
        OnChange = OverlayChange
        OnKeyPress = edTextOverlayKeyPress
      end
      object btnEditFont: TspSkinButton
        Left = 280
        Top = 38
        Width = 32
        Height = 20
        Caption = 'Aa'
        OnClick = btnEditFontClick
      end
      object lblPictureX: TspSkinStdLabel
        Left = 330
        Top = 12
        Width = 70
        Height = 14
        Caption = 'X - offset:'
      end
      object PictureOverlayX: TspSkinSpinEdit
        Left = 402
        Top = 8
        Width = 70
        Height = 20
        OnChange = edLeftChange
      end
      object lblPictureY: TspSkinStdLabel
        Left = 490
        Top = 12
        Width = 70
        Height = 14
        Caption = 'Y - offset:'
      end
      object PictureOverlayY: TspSkinSpinEdit
        Left = 562
        Top = 8
        Width = 70
        Height = 20
        OnChange = edLeftChange
      end
      object lblTextX: TspSkinStdLabel
        Left = 330
        Top = 42
        Width = 70
        Height = 14
        Caption = 'X - offset:'
      end
      object TextOverlayX: TspSkinSpinEdit
        Left = 402
        Top = 38
        Width = 70
        Height = 20
        OnChange = edLeftChange
      end
      object lblTextY: TspSkinStdLabel
        Left = 490
        Top = 42
        Width = 70
        Height = 14
        Caption = 'Y - offset:'
      end
      object TextOverlayY: TspSkinSpinEdit
        Left = 562
        Top = 38
        Width = 70
        Height = 20
        OnChange = edLeftChange
      end
    end
  end
  object spSkinFontDialog1: TspSkinFontDialog
  end
  object spSkinButton2: TspSkinButton
    Left = 15
    Top = 435
    Width = 104
    Height = 25
    Caption = 'Reset All'
    OnClick = ResetAllClick
  end
  object spSkinButton1: TspSkinButton
    Left = 126
    Top = 435
    Width = 89
    Height = 25
    Caption = 'Apply'
    OnClick = ApplyClick
  end
  object spSkinButton4: TspSkinButton
    Left = 506
    Top = 435
    Width = 89
    Height = 25
    Caption = 'OK'
    OnClick = OkClick
    Default = True
  end
  object spSkinButton5: TspSkinButton
    Left = 602
    Top = 435
    Width = 89
    Height = 25
    Caption = 'Cancel'
    OnClick = CancelClick
    Cancel = True
  end
end
)";
}

namespace {

// Posted by the output player's thread when its first frame arrives.
constexpr UINT kNudgeMessage = WM_USER + 141;
// Posted when a change reaches the output while its picture stands still.
constexpr UINT kRefreshMessage = WM_USER + 142;

}  // namespace

// Builds both players and connects their events, but opens nothing: the source is opened by
// FormShow.
TCropForm::TCropForm(TComponent* AOwner) : TForm(AOwner)
{
    // The players get no owner component, so these unique_ptrs alone decide when they are
    // destroyed.
    DIRudidi1 = std::make_unique<TDIRudidi>(nullptr);
    DIRudidi2 = std::make_unique<TDIRudidi>(nullptr);
    // Both players play the same source. With the second one muted the sound is heard once, and
    // VolumeTrackBarChange needs to address Player1 only.
    DIRudidi2->SetMute(true);
    FEngine1 = std::make_unique<TWindowPlayerOf>(DIRudidi1.get());
    FEngine2 = std::make_unique<TWindowPlayerOf>(DIRudidi2.get());
    // Player1 and Player2 are plain pointers into FEngine1 and FEngine2 and stay valid only as
    // long as those do. The rest of the form talks to the players through them.
    Player1 = FEngine1.get();
    Player2 = FEngine2.get();
    // Only the source player reports the opened file and the playing position, so it alone drives
    // the restore of the item and the position bar.
    DIRudidi1->OnFileOpen = MakeEvent(this, &TCropForm::DIRudidi1FileOpen);
    DIRudidi1->OnPosition = MakeEvent(this, &TCropForm::DIRudidi1Position);
    DIRudidi1->OnState = MakeEvent(this, &TCropForm::DIRudidi1State);
    DIRudidi2->OnState = MakeEvent(this, &TCropForm::DIRudidi2State);
    // The hook is set on the output player alone: overlays are drawn into its frames, and the
    // source preview stays as it is.
    DIRudidi2->OnVideoHook = MakeEvent(this, &TCropForm::DIRudidi2VideoHook);
    DIRudidi2->SetVideoHook(true);
    OverlayFont = std::make_unique<TFont>();
}

TCropForm::~TCropForm()
{
    // The players' threads (and the hook reading this window) end first. A
    // player's end pumps the main thread's queue, which may still hold a
    // state change for this window: nothing of it is answered any more.
    DIRudidi1->OnState = {};
    // The hook is taken off as well before the players are stopped, so no frame arriving during
    // the shutdown reaches this window.
    DIRudidi2->OnState = {};
    DIRudidi2->OnVideoHook = {};
    DIRudidi1->Stop(true);
    DIRudidi2->Stop(true);
}

// The order is a contract. HandleMouseMove uses a crop::THandle value as the index into this
// array, and ShowBox pairs entry i with entry i of crop::HandlePositions. Reordering it alone
// would make a grabbed corner move another one.
std::array<TPanel*, 8> TCropForm::Handles() const
{
    return {szLeftTop, szRightBottom, szLeftBottom, szRightTop, szTopMiddle, szBottomMiddle, szLeftMiddle, szRightMiddle};
}

// Does the work needed once for the window: skin, translated texts, images, list entries and
// provisional ranges. What depends on the item is done at each showing by FormShow and
// RestoreItem.
void TCropForm::FormCreate(TObject*)
{
    UseMainWindowSkin(this);
    for (TPanel* p : {panPreview1, Panel1, Panel2, panPreview2})
        p->SetColor(clBlack);
    SetCaption(TranslateText("Edit"));
    // The colon is added after the translation, so the lookup key is the bare word and the same
    // key serves with and without a colon.
    const std::pair<TControl*, std::string> texts[] = {
        {spSkinStdLabel4, TranslateText("Original Preview")},
        {spSkinStdLabel7, TranslateText("Output Preview")},
        {lblAspect, TranslateText("Aspect") + ":"},
        {lblLeft, TranslateText("Crop area left") + ":"},
        {lblTop, TranslateText("Crop area top") + ":"},
        {lblWidth, TranslateText("Crop area width") + ":"},
        {lblHeight, TranslateText("Crop area height") + ":"},
        {chFlipVertical, TranslateText("Flip video vertically")},
        {chDeinterlace, TranslateText("Deinterlace")},
        {lblVolume, TranslateText("Volume") + " (%):"},
        {chBrightness, TranslateText("Brightness") + ":"},
        {chContrast, TranslateText("Contrast") + ":"},
        {chSaturation, TranslateText("Saturation") + ":"},
        {chHue, TranslateText("Hue") + ":"},
        {chPictureOverlay, TranslateText("Picture")},
        {chText, TranslateText("Text")},
        {lblPictureX, TranslateText("X - offset") + ":"},
        {lblTextX, TranslateText("X - offset") + ":"},
        {lblPictureY, TranslateText("Y - offset") + ":"},
        {lblTextY, TranslateText("Y - offset") + ":"},
        {spSkinButton2, TranslateText("Reset All")},
        {spSkinButton1, TranslateText("Apply")},
        {spSkinButton4, TranslateText("OK")},
        {spSkinButton5, TranslateText("Cancel")},
    };
    for (const auto& [control, text] : texts)
        control->SetCaption(text);
    spSkinTabSheet1->SetCaption(TranslateText("Crop"));
    spSkinTabSheet2->SetCaption(TranslateText("Adjust"));
    spSkinTabSheet3->SetCaption(TranslateText("Overlay"));
    // The hints are translated in place, using the text from the form description as the key. This
    // works once; a second pass would look up text that is already translated.
    for (TControl* c : {static_cast<TControl*>(PlayButton), static_cast<TControl*>(PauseButton),
                        static_cast<TControl*>(StopButton)})
        c->SetHint(TranslateText(c->Hint()));
    // The button images belong to the main window. Without it the buttons simply stay without
    // images.
    if (MainForm && MainForm->PlayerImages) {
        const std::pair<TspSkinButton*, int> images[] = {{PlayButton, 0}, {PauseButton, 1}, {StopButton, 2}};
        for (auto [button, index] : images) {
            button->SetImageList(MainForm->PlayerImages);
            button->SetImageIndex(index);
        }
    }
    // The position in this list is the value stored in the item's AspectRatio and given to
    // crop::AspectOfChoice. New entries therefore belong at the end, and the upper bound of 3 in
    // RestoreItem's clamp must grow with them.
    auto* items = cmbAspectRatio->Items();
    items->Clear();
    items->Add(TranslateText("Keep Original"));
    items->Add(TranslateText("Full Screen"));
    items->Add("4:3");
    items->Add("16:9");
    cmbAspectRatio->SetItemIndex(0);
    // These limits are provisional for the four crop edits: RestoreItem narrows them to the frame
    // size once it is known. The volume and the overlay offsets keep 0 to 5000.
    for (TspSkinSpinEdit* e : {edLeft, edTop, edWidth, edHeight, spinVolume, PictureOverlayX, PictureOverlayY,
                               TextOverlayX, TextOverlayY}) {
        e->SetMinValue(0);
        e->SetMaxValue(5000);
        e->SetIncrement(1);
    }
    spinVolume->SimpleSetValue(100);
    spSkinPageControl1->SetActivePage(spSkinTabSheet1);
    btnEditFont->SetHint(TranslateText("Font"));
    btnEditFont->SetShowHint(true);
    if (MainForm) {
        spSkinFontDialog1->SetSkinData(MainForm->spSkinData1);
        spSkinFontDialog1->SetCtrlSkinData(MainForm->spSkinData1);
        edPictureOverlay->SetDlgSkinData(MainForm->spSkinData1);
        edPictureOverlay->SetDlgCtrlSkinData(MainForm->spSkinData1);
    }
    edPictureOverlay->DlgInitialDir = UserPicturesFolder();
    spSkinFontDialog1->Title = TranslateText("Font");
    // The overlay text starts with the dialog's own default font. CopyFont takes the source first
    // and the target second.
    CopyFont(spSkinFontDialog1->Font(), OverlayFont.get());
    // The folder name is appended without a separator, so ProgramFolder is expected to end with
    // one.
    const std::string skin = App().SkinFolder.empty() ? App().ProgramFolder + "skin-new" : App().SkinFolder;
    try {
        if (FileExists(skin + "/volume.png"))
            VolumeImg->Picture()->LoadFromFile(skin + "/volume.png");
    } catch (const Exception&) {
        // A broken picture leaves the volume without its icon.
    }
}

// Prepares the window for the current item and opens it in both players. The state flags are set
// before OpenVideo because the open event, the restore and the first frame already depend on them.
void TCropForm::FormShow(TObject*)
{
    SetClientHeight(475);
    // The focus starts on OK, not on the player's first button: Enter is
    // OK and Esc Cancel as the window opens.
    if (spSkinButton4->CanFocus())
        spSkinButton4->SetFocus();
    // The handle is kept in a field so that the video hook, which runs on the player's thread, can
    // post to the window without asking the form for its handle.
    FHookWindow = Handle();
    // Armed once per showing; the hook clears it at the first frame. Reopening the source with
    // Play does not nudge the preview again.
    NudgeOnFirstFrame = true;
    // One bar step per pixel of width, replacing the 1000 of the form description. With a width of
    // 440 the bar runs from 0 to 440.
    videotrackbar->SetMaxValue(videotrackbar->Width());
    // Lets the first successful open, or the fallback in OpenVideo, load the item into the
    // controls. RestoreItem clears it again.
    RestoreOnOpen = true;
    // Nothing of the item shown before is written to this one: until this
    // item is restored Apply writes nothing.
    SourceFrameWidth = SourceFrameHeight = DisplayFrameHeight = 0;
    // A want of sound output, or a source gone or damaged, is said once as
    // the window opens (not once per player, nor again at each Play).
    FOpening.BeginShowing();
    // The hue starts over at every showing; restoring the item sets it again.
    Adjustments.SetHue(0);
    // The filter string is set before the file is opened, so Player2 already has it when playback
    // starts.
    UpdateVideoFilters();
    OpenVideo(CurrentSource(), false);
    FOpening.EndShowing();
}

// Rebuilds Player2's whole filter chain. It is needed at each showing and when deinterlacing
// changes; slider moves only change values in Adjustments and do not come through here. The prefix
// ends in a comma, so a non-empty string is expected from VideoFilters.
void TCropForm::UpdateVideoFilters()
{
    std::string filters = Adjustments.VideoFilters();
    // The player has no deinterlacer of its own: the filter runs first.
    if (chDeinterlace->Checked())
        filters = "yadif, " + filters;
    Player2->SetVideoFilters(filters);
}

// Opens one player on its panel through FOpening, which is given the error texts, a step that
// loads the libraries and a step that opens the source. Both steps capture locals by reference, so
// they may run only during this call and must not be kept for later.
bool TCropForm::OpenPlayer(IWindowPlayer* APlayer, int ANumber, TPanel* APanel, const std::string& ASource)
{
    // Each player its own SDL copy: 1 and 2.
    const std::string n = std::to_string(ANumber);
    // The player's number goes into every report mark, so a message tells which preview failed:
    // number 2 gives "CLM_DIRudidi2LoadAVLib", "CLM_SDlLibLoad2" and "CLM_DIRudidi2Open".
    const TPlayerReportTexts texts{"", "CLM_DIRudidi" + n + "LoadAVLib",
                                   TranslateText("Error loading SDL library for player") + n, "CLM_SDlLibLoad" + n,
                                   "", "CLM_DIRudidi" + n + "Open"};
    return FOpening.Open(
        *APlayer, texts, ANumber, [&] { return APlayer->LoadAVLib(App().ProgramFolder + "LibAV", false); }, ASource,
        [&] {
            // The live filters exist once the filter library is loaded
            // (registering twice does nothing).
            if (FFLoader().Loaded(avFilter)) {
                // The filters used by the adjustments must be registered before the player opens,
                // because its filter string may name them.
                RegisterNativeEq();
                RegisterNativeHue();
            }
            // The stream is selected before Open, so the player starts on the picture chosen for
            // this item.
            APlayer->SetVideoStream(MainPictureOf(CurrentItem()));
            return APlayer->Open(ASource, APanel->Handle(), true);
        });
}

// Opens the source in both players and, unless APaused is set, starts them together. Returns true
// when at least one of them opened, so one working preview is enough. FormShow uses it for a new
// item, and PlayButtonClick to start again after a stop or at the clip's end.
bool TCropForm::OpenVideo(const std::string& ASource, bool APaused)
{
    // Both flags describe the previous playback. A leftover SourceEnded would make Play reopen the
    // file instead of resuming it, and a leftover FUserStopped would let ReleaseStoppedPlayer act
    // on a player nobody stopped.
    SourceEnded = false;
    FUserStopped = false;
    Panel1->SetColor(clBlack);
    // A player forgets the flip once its playback ends (Stop, or the clip's
    // end): the output preview is opened with the box's.
    Player2->SetVerticalFlip(chFlipVertical->Checked());
    // The results are kept in two variables instead of one || expression, which would skip the
    // second player whenever the first one had opened.
    const bool first = OpenPlayer(Player1, 1, panPreview1, ASource);
    const bool second = OpenPlayer(Player2, 2, panPreview2, ASource);
    // A source preview that did not open gives no picture size: the window
    // still shows the item it edits, at the size the loading found, so that
    // Apply writes back the item's own values.
    if (!first && RestoreOnOpen)
        if (const TMediaFile* item = CurrentItem(); item && item->SourceWidth > 0 && item->SourceHeight > 0)
            RestoreItem(item->SourceWidth, item->SourceHeight);
    // With APaused the pictures stay on their first frame. With nothing opened there is nothing to
    // wait for, and the false result makes PlayButtonClick release its button.
    if (APaused || (!first && !second))
        return first || second;
    // Start both together: wait until each shows its first picture paused,
    // but never longer than StartWaitMs; then resume the ones that paused.
    const auto paused = [](IWindowPlayer* p) { return p->PlayState() == psPause; };
    // A steady clock is used so that a change of the system time can neither lengthen nor cut the
    // wait.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartWaitMs);
    // A player that failed to open counts as ready. If only Player1 opened, for example, the loop
    // waits for Player1 alone.
    while (!((!first || paused(Player1)) && (!second || paused(Player2))) && std::chrono::steady_clock::now() < limit) {
        // The queue is pumped because the players' events need the main thread while this loop
        // holds it. Other handlers of this form can therefore run in here, before OpenVideo has
        // returned.
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The state is asked again because the loop can also end by its time limit, with one of the
    // players not paused yet.
    if (first && paused(Player1))
        Player1->Resume();
    if (second && paused(Player2))
        Player2->Resume();
    return true;
}

// Sets a box from code and makes sure its effect takes place. The flip and deinterlace handlers
// pass the box's state on to Player2, which needs it for a new item even when the box already
// shows the right value; for these two the handler is then called by hand.
void TCropForm::SetChecked(TspSkinCheckRadioBox* ABox, bool AValue)
{
    if (ABox->Checked() != AValue)
        ABox->SetChecked(AValue);
    else if ((ABox == chDeinterlace || ABox == chFlipVertical) && ABox->OnClick)
        ABox->OnClick(ABox);
}

// Writes all four crop values as one change. Without the flag each value would trigger
// edLeftChange and lay out the previews with a mixture of old and new numbers. Callers do the
// layout themselves afterwards.
void TCropForm::SetEdits(const crop::TCropEdits& AEdits)
{
    const std::pair<TspSkinSpinEdit*, int> values[] = {
        {edLeft, AEdits.Left}, {edTop, AEdits.Top}, {edWidth, AEdits.Width}, {edHeight, AEdits.Height}};
    for (auto [edit, value] : values) {
        // Raised again for every value, so each write is covered even if something lowered the
        // flag in between.
        SkipNextLayout = true;
        edit->SetValue(value);
    }
    // edLeftChange only reads the flag and never lowers it. Left raised, it would swallow the
    // layout for the user's next edit.
    SkipNextLayout = false;
}

// The crop rectangle as whole picture pixels; the spin edits hold floating values, hence the
// rounding. Every conversion and Apply read the crop through here, so they all see the same
// numbers.
crop::TCropEdits TCropForm::Edits() const
{
    return {static_cast<int>(Round(edLeft->Value())), static_cast<int>(Round(edTop->Value())),
            static_cast<int>(Round(edWidth->Value())), static_cast<int>(Round(edHeight->Value()))};
}

// Takes the duration at every open, but restores the item only at the first open of a showing.
// When Play reopens the file after a stop, the user's unsaved edits stay in the controls. The two
// reference parameters are left unchanged.
void TCropForm::DIRudidi1FileOpen(TObject*, const std::int64_t ADuration, int AFrameWidth, int AFrameHeight, int&,
                                  int&)
{
    FDuration = ADuration;
    if (RestoreOnOpen)
        RestoreItem(AFrameWidth, AFrameHeight);
}

// Copies the current item's settings into the controls and from there into Player2, for a picture
// of the given size. It runs from Player1's open event or, when that player failed, from OpenVideo
// with the size stored in the item. The layouts come last, once the values are whole.
void TCropForm::RestoreItem(int AFrameWidth, int AFrameHeight)
{
    RestoreOnOpen = false;
    TMediaFile* item = CurrentItem();
    if (!item)
        return;
    // While this is set, clearing a box does not zero its slider, ticking the flip does not reset
    // the form, overlays are not published, and a picture that cannot be loaded raises no message.
    FRestoring = true;
    if (MainForm && MainForm->VolumeTrackBar)
        Player1->SetAudioVolume(MainForm->VolumeTrackBar->Value());
    const bool dvd = App().MediaMode == 1;
    // The frame size must be stored before ShownAspect is called, because that method computes
    // from these fields.
    SourceFrameWidth = AFrameWidth;
    SourceFrameHeight = AFrameHeight;
    const double aspect = ShownAspect();
    DisplayFrameHeight = crop::DisplayFrameHeight(AFrameWidth, AFrameHeight, aspect);
    // The limits are set before SetEdits writes the values, so the numbers meet this item's range
    // and not the previous one's. A 720x576 picture allows 0 to 576 for top and height, and 0 to
    // 720 for left and width.
    for (TspSkinSpinEdit* e : {edTop, edHeight})
        e->SetMaxValue(AFrameHeight);
    for (TspSkinSpinEdit* e : {edLeft, edWidth})
        e->SetMaxValue(AFrameWidth);
    const std::pair<TspSkinCheckRadioBox*, TspSkinTrackBar*> bars[] = {
        {chBrightness, tbBrightness}, {chContrast, tbContrast}, {chSaturation, tbSaturation}, {chHue, tbHue}};
    // The values stand in the same order as the pairs above, since the loop joins them by index.
    const int values[] = {item->Brightness, item->Contrast, item->Saturation, item->Hue};
    for (std::size_t i = 0; i < 4; ++i) {
        // The item stores no on/off state for an adjustment. A value other than 0 is what ticks
        // the box: -20 shows it checked, 0 unchecked.
        SetChecked(bars[i].first, values[i] != 0);
        bars[i].second->SetValue(values[i]);
        // Called directly so that Adjustments receives the value even when the bar already stood
        // there and has no change to report.
        AdjustmentChange(bars[i].second);
    }
    SetChecked(chFlipVertical, item->FlipVertical);
    // In DVD mode the title's own selection decides, if the item has title information; otherwise
    // the item's field does. Apply writes to both places.
    SetChecked(chDeinterlace, dvd && item->DVDTitleInfo ? item->DVDTitleInfo->Selection.Deinterlace != 0
                                                         : item->Deinterlace);
    spinVolume->SimpleSetValue(item->Volume);
    // An edit on a hidden sheet reports no change: load the picture here.
    edPictureOverlay->SetText(item->OverlayPicturePath);
    edPictureOverlayChange(edPictureOverlay);
    // Ticked only if the picture was really loaded just above. An item whose overlay file has
    // disappeared opens with the box clear.
    SetChecked(chPictureOverlay, item->PictureOverlay && OverlayPicture);
    PictureOverlayX->SimpleSetValue(item->OverlayPictureX);
    PictureOverlayY->SimpleSetValue(item->OverlayPictureY);
    edTextOverlay->SetText(item->OverlayText);
    SetChecked(chText, item->TextOverlay);
    if (item->OverlayTextFont)
        CopyFont(item->OverlayTextFont.get(), OverlayFont.get());
    TextOverlayX->SimpleSetValue(item->OverlayTextX);
    TextOverlayY->SimpleSetValue(item->OverlayTextY);
    SetEdits(crop::CropEditsOfItem(*item, AFrameWidth, AFrameHeight));
    // Selecting an entry can run cmbAspectRatioChange, whose layout would come too early. That
    // handler lowers the flag itself, and the line after the selection does so in case it did not
    // run.
    SkipNextLayout = true;
    // The list has four entries, 0 to 3, so a stored value outside them is brought to the nearest:
    // 7 becomes 3 and -1 becomes 0.
    cmbAspectRatio->SetItemIndex(std::clamp(item->AspectRatio, 0, 3));
    SkipNextLayout = false;
    // Set directly, because the handler may not run when the selected entry is the same as for the
    // item before.
    Player2->SetAspectRatio(static_cast<float>(crop::AspectOfChoice(cmbAspectRatio->ItemIndex(), dvd, aspect)));
    PreviewVideoRect = PicturePlacement().VideoRect;
    // Must come before PublishOverlays, which returns at once while a restore is running. The
    // single call then hands over the complete overlay state.
    FRestoring = false;
    PublishOverlays();
    LayoutCropHandles();
    LayoutOutputPreview();
}

// Moves the panels to where Box says: eight handles and four thin lines. It changes nothing but
// their bounds, so Box must be up to date before the call.
void TCropForm::ShowBox()
{
    const auto positions = crop::HandlePositions(Box);
    const auto handles = Handles();
    for (std::size_t i = 0; i < handles.size(); ++i)
        handles[i]->SetBounds(positions[i].X, positions[i].Y, 8, 9);
    const auto lines = crop::CropLines(Box);
    // The order left, top, right, bottom must match the one crop::CropLines returns.
    TPanel* panels[] = {lnleft, lntop, lnright, lnBottom};
    // A line is at least one pixel thick and long, so it stays visible even when the box has
    // shrunk to nothing in one direction.
    for (std::size_t i = 0; i < 4; ++i)
        panels[i]->SetBounds(lines[i].Left, lines[i].Top, std::max(1, lines[i].Width), std::max(1, lines[i].Height));
}

// Adds the numbers behind a failed layout to the message: frame size, aspect ratio and whatever
// the caller passes in AMore. AMark tells the failing places apart. ReportError may be unset, and
// then nothing is reported.
void TCropForm::ReportGeometryError(const char* AText, const char* AMark, double AAspect, const std::string& AMore)
{
    if (ReportError)
        ReportError(TranslateText(AText) + " BitmapWidth=" + std::to_string(SourceFrameWidth) +
                        "; BitmapHeight=" + std::to_string(SourceFrameHeight) + "; AspectRatio=" + FloatToStr(AAspect) +
                        AMore,
                    AMark);
}

// Combines the frame size with the item's pixel shape into the aspect ratio at which the picture
// is seen. The frame size fields must be set first; without an item the pixel shape is passed on
// as 0 by 0.
double TCropForm::ShownAspect()
{
    // The picture's pixels have the shape the loading found for the item.
    const TMediaFile* item = CurrentItem();
    return crop::SourceDisplayAspect(SourceFrameWidth, SourceFrameHeight, item ? item->SampleAspectNum : 0,
                                     item ? item->SampleAspectDen : 0);
}

// Tells where the picture lies inside the source panel. LayoutCropHandles and CropAreaToEdits both
// convert through this one placement, which is what keeps the edits and the box in agreement.
crop::TPlacement TCropForm::PicturePlacement() const
{
    return crop::PlacePicture(FrameSize(), panPreview1->Width(), panPreview1->Height());
}

// The direction from numbers to screen: the edits are turned into Box and the handles follow.
// CropAreaToEdits is the opposite direction, used while a handle is dragged.
void TCropForm::LayoutCropHandles()
{
    // Change events can arrive before an item is restored, while the size is still 0 from
    // FormShow. There is no picture to place a box on then.
    if (SourceFrameWidth <= 0 || SourceFrameHeight <= 0)
        return;
    try {
        const crop::TPlacement placement = PicturePlacement();
        PreviewVideoRect = placement.VideoRect;
        Box = crop::LayoutCropHandles(placement, FrameSize(), Edits());
        ShowBox();
    } catch (const std::exception&) {
        ReportGeometryError("Error painting Selection Area with edited values.", "CLM_ValuesToCropArea",
                            Player1->AspectRatio());
    }
}

// Shows only the cropped part in the output preview. Panel2 is placed within the fixed Panel1, and
// panPreview2, which holds the whole picture, is placed relative to Panel2; as its child it is
// visible only inside it. When no layout results, the bounds stay as they were.
void TCropForm::LayoutOutputPreview()
{
    try {
        // The output player shows the picture flipped: the box the source
        // preview marks lies mirrored on it.
        const crop::TCropEdits shown =
            chFlipVertical->Checked() ? crop::FlippedCropEdits(Edits(), SourceFrameHeight) : Edits();
        // For a flipped picture the marked rows are mirrored first. In a picture of 576 rows, a
        // crop of rows 100 to 299 is found at rows 276 to 475 after the flip.
        const auto layout =
            crop::LayoutOutputPreview(FrameSize(), Player2->AspectRatio(), shown, Panel1->Width(), Panel1->Height());
        if (!layout)
            return;
        Panel2->SetBounds(layout->Panel2.Left, layout->Panel2.Top, layout->Panel2.Width, layout->Panel2.Height);
        panPreview2->SetBounds(layout->Preview.Left, layout->Preview.Top, layout->Preview.Width,
                               layout->Preview.Height);
    } catch (const std::exception&) {
        ReportGeometryError("Error painting Preview Area with edited values.", "CLM_ValuesToPreviewArea",
                            Player2->AspectRatio(),
                            "; panPreview2.Width=" + std::to_string(panPreview2->Width()) +
                                "; panPreview2.Height=" + std::to_string(panPreview2->Height()));
    }
}

// Reads the box back into the crop edits and, with AReset, then returns the crop, adjustments,
// overlays and aspect choice to their defaults. The flip, deinterlace and volume controls are left
// alone; chFlipVerticalClick relies on this, since it calls the reset after its own box was
// ticked.
void TCropForm::CropAreaToEdits(bool AReset)
{
    // The conversion needs a decoded picture in Player1. Without one the method leaves at once,
    // and this goes for the reset as well.
    TBitmap* frame = Player1->CurrentFrame();
    if (!frame || frame->Width() == 0 || frame->Height() == 0)
        return;
    try {
        if (const auto edits = crop::CropAreaToEdits(Box, PicturePlacement(), FrameSize()))
            SetEdits(*edits);
    } catch (const std::exception&) {
        ReportGeometryError("Error painting Selection Area.", "CLM_PaintCropArea", Player1->AspectRatio());
        return;
    }
    if (!AReset)
        return;
    // The default crop is the whole frame and replaces whatever was just read from the box.
    SetEdits({0, 0, SourceFrameWidth, SourceFrameHeight});
    for (TspSkinTrackBar* bar : {tbBrightness, tbContrast, tbSaturation, tbHue}) {
        bar->SetValue(0);
        AdjustmentChange(bar);
    }
    // The overlay controls are cleared one after another; the flag holds back a publication for
    // each of them, and a single one follows below.
    FRestoring = true;
    SetChecked(chPictureOverlay, false);
    edPictureOverlay->SetText("");
    // Dropped explicitly rather than through the edit's change event, which does not come while
    // its sheet is hidden.
    OverlayPicture.reset();
    PictureOverlayX->SimpleSetValue(0);
    PictureOverlayY->SimpleSetValue(0);
    SetChecked(chText, false);
    edTextOverlay->SetText("");
    TextOverlayX->SimpleSetValue(0);
    TextOverlayY->SimpleSetValue(0);
    FRestoring = false;
    PublishOverlays();
    LayoutCropHandles();
    SkipNextLayout = true;
    cmbAspectRatio->SetItemIndex(0);
    SkipNextLayout = false;
    // Choice 0 is "Keep Original". Like the restore, this does not depend on the list reporting a
    // change.
    Player2->SetAspectRatio(static_cast<float>(crop::AspectOfChoice(0, App().MediaMode == 1, ShownAspect())));
    LayoutOutputPreview();
}

// Carries one drag step through: the move is limited to the picture's area, the box is redrawn,
// the edits follow and the output preview is laid out. A move that gives no new box leaves
// everything as it was.
void TCropForm::DragHandle(crop::THandle AHandle, crop::TPoint AProposed)
{
    const auto moved = crop::DragCropHandle(Box, AHandle, AProposed, PreviewVideoRect);
    if (!moved)
        return;
    Box = *moved;
    ShowBox();
    // Converting the box back to picture pixels loses precision: with a 720 pixel wide picture
    // shown 319 wide, one screen pixel stands for about 2.26 picture pixels. The values from
    // before the drag are kept so that sides the user did not touch are not altered by this.
    const crop::TCropEdits before = Edits();
    CropAreaToEdits(false);
    // Only the sides the handle moves change.
    SetEdits(crop::DraggedEdits(before, Edits(), AHandle));
    LayoutOutputPreview();
}

// Starts a drag for each of the eight handles. X and Y are relative to the handle and are
// remembered as the point where it was grabbed.
void TCropForm::szRightBottomMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y)
{
    if (!crop::CanDragHandles(Player1->PlayState()))
        return;
    DragStartX = X;
    DragStartY = Y;
    HandleDragging = true;
}

// Turns the mouse position, which is relative to the moving handle, into a new handle position.
// With the handle at 100, grabbed at X 3 and the mouse now at X 10, it proposes 107. Once the
// handle has moved there, the same mouse point reads as X 3 again, so the proposal stays at 107.
void TCropForm::HandleMouseMove(crop::THandle AHandle, int X, int Y)
{
    if (!HandleDragging)
        return;
    const TPanel* h = Handles()[AHandle];
    DragHandle(AHandle, {h->Left() + X - DragStartX, h->Top() + Y - DragStartY});
}

// The handles share their mouse down and mouse up handlers but need a move handler each, because
// the handler is what tells HandleMouseMove which handle is being dragged.
void TCropForm::szLeftTopMouseMove(TObject*, TShiftState, int X, int Y) { HandleMouseMove(crop::hLeftTop, X, Y); }
void TCropForm::szRightBottomMouseMove(TObject*, TShiftState, int X, int Y)
{
    HandleMouseMove(crop::hRightBottom, X, Y);
}
void TCropForm::szLeftBottomMouseMove(TObject*, TShiftState, int X, int Y)
{
    HandleMouseMove(crop::hLeftBottom, X, Y);
}
void TCropForm::szRightTopMouseMove(TObject*, TShiftState, int X, int Y) { HandleMouseMove(crop::hRightTop, X, Y); }
void TCropForm::szTopMiddleMouseMove(TObject*, TShiftState, int X, int Y)
{
    HandleMouseMove(crop::hTopMiddle, X, Y);
}
void TCropForm::szBottomMiddleMouseMove(TObject*, TShiftState, int X, int Y)
{
    HandleMouseMove(crop::hBottomMiddle, X, Y);
}
void TCropForm::szLeftMiddleMouseMove(TObject*, TShiftState, int X, int Y)
{
    HandleMouseMove(crop::hLeftMiddle, X, Y);
}
void TCropForm::szRightMiddleMouseMove(TObject*, TShiftState, int X, int Y)
{
    HandleMouseMove(crop::hRightMiddle, X, Y);
}

// Nothing has to be committed here, since each move has already updated the box and the edits.
void TCropForm::szRightBottomMouseUp(TObject*, TMouseButton, TShiftState, int, int) { HandleDragging = false; }

// The new ratio always goes to Player2; only the layout can be skipped. Code that selects an entry
// itself raises SkipNextLayout first and lays out when all its values are set.
void TCropForm::cmbAspectRatioChange(TObject*)
{
    Player2->SetAspectRatio(static_cast<float>(
        crop::AspectOfChoice(cmbAspectRatio->ItemIndex(), App().MediaMode == 1, ShownAspect())));
    // Unlike edLeftChange this handler uses the flag up, so one raised flag covers one selection.
    if (SkipNextLayout) {
        SkipNextLayout = false;
        return;
    }
    LayoutCropHandles();
    LayoutOutputPreview();
}

// Serves eight spin edits. The four overlay offsets only change what is drawn into the frames, so
// they publish; the four crop values move the box and the output preview.
void TCropForm::edLeftChange(TObject* Sender)
{
    if (Sender == PictureOverlayX || Sender == PictureOverlayY || Sender == TextOverlayX || Sender == TextOverlayY) {
        PublishOverlays();
        return;
    }
    if (SkipNextLayout)
        return;
    LayoutCropHandles();
    LayoutOutputPreview();
}

// Passes one slider's value to Adjustments, using Sender to tell which. Besides the bars
// themselves, the restore, the reset and chBrightnessClick call it with a bar as Sender, so that a
// value set from code surely arrives.
void TCropForm::AdjustmentChange(TObject* Sender)
{
    if (Sender == tbBrightness)
        Adjustments.SetBrightness(tbBrightness->Value());
    else if (Sender == tbContrast)
        Adjustments.SetContrast(tbContrast->Value());
    else if (Sender == tbSaturation)
        Adjustments.SetSaturation(tbSaturation->Value());
    else if (Sender == tbHue)
        Adjustments.SetHue(tbHue->Value());
    RequestOutputRefresh();
}

// Asks for one redraw of a standing output picture, however many changes come before the message
// is handled. The work is done later by RefreshOutputPicture, from WndProc.
void TCropForm::RequestOutputRefresh()
{
    // Run once the change is whole (a reset sets many values, and a flip
    // follows its reset): one new picture with all of it.
    if (FRefreshPosted || !HandleAllocated())
        return;
    // Stores whether the message was really posted. After a failed post the flag stays false, and
    // the next change tries again.
    FRefreshPosted = PostMessage(Handle(), kRefreshMessage, 0, 0);
}

void TCropForm::RefreshOutputPicture()
{
    // A paused player, or one standing at the clip's end, draws no new
    // picture by itself: seeking to where it stands decodes that picture
    // again through the filters, the flip and the overlays as they are now.
    const TPlayState state = Player2 ? Player2->PlayState() : psStop;
    // A playing preview needs no help, as its next frames already carry the change, and a stopped
    // one has no picture to renew. LastPosition comes from Player1's position events, which serve
    // for both players.
    if (state == psPause || state == psEnd)
        Player2->Seek(LastPosition, false);
}

// Grabbing a slider switches its adjustment on, so the user need not tick the box first.
void TCropForm::AdjustmentStartDrag(TObject* Sender)
{
    const std::pair<TspSkinTrackBar*, TspSkinCheckRadioBox*> pairs[] = {
        {tbBrightness, chBrightness}, {tbContrast, chContrast}, {tbSaturation, chSaturation}, {tbHue, chHue}};
    for (auto [bar, box] : pairs)
        if (bar == Sender && !box->Checked())
            box->SetChecked(true);
    // The effect is seen moving: a paused preview plays on.
    if (LastPlayState == psPause) {
        // The button is pressed by hand because the click handler is called directly here, without
        // a real click on it.
        PlayButton->SetDown(true);
        PlayButtonClick(this);
    }
}

// Shared by the four adjustment boxes and the two overlay boxes. Because an adjustment is stored
// only as its value, clearing the box has to set the slider to 0; ticking it changes nothing by
// itself. The overlay boxes only publish their new state.
void TCropForm::chBrightnessClick(TObject* Sender)
{
    const std::pair<TspSkinCheckRadioBox*, TspSkinTrackBar*> pairs[] = {
        {chBrightness, tbBrightness}, {chContrast, tbContrast}, {chSaturation, tbSaturation}, {chHue, tbHue}};
    for (auto [box, bar] : pairs)
        if (box == Sender && !box->Checked() && !FRestoring) {
            bar->SetValue(0);
            AdjustmentChange(bar);
        }
    if (Sender == chPictureOverlay || Sender == chText)
        PublishOverlays();
}

void TCropForm::chDeinterlaceClick(TObject*) { UpdateVideoFilters(); }

// Turning the flip on first resets the form through CropAreaToEdits, while turning it off keeps
// the settings. The player is told after the reset, and the output is laid out again because the
// visible rows depend on the flip.
void TCropForm::chFlipVerticalClick(TObject*)
{
    if (chFlipVertical->Checked() && !FRestoring)
        CropAreaToEdits(true);
    Player2->SetVerticalFlip(chFlipVertical->Checked());
    // The marked rows lie elsewhere on the turned picture (a restore lays
    // the preview out once its edits are whole).
    if (!FRestoring)
        LayoutOutputPreview();
    RequestOutputRefresh();
}

// Lets the user change the font of the overlay text. OverlayFont is copied from the dialog only
// after it was confirmed, so cancelling leaves the text as it was.
void TCropForm::btnEditFontClick(TObject*)
{
    spSkinFontDialog1->SetFont(OverlayFont.get());
    if (!spSkinFontDialog1->Execute())
        return;
    CopyFont(spSkinFontDialog1->Font(), OverlayFont.get());
    OverlayChange(this);
}

// Loads the chosen file into OverlayPicture and sets the picture box to match the outcome.
// RestoreItem calls it directly as well, and then decides about the box itself.
void TCropForm::edPictureOverlayChange(TObject*)
{
    const std::string path = edPictureOverlay->Text();
    // The old picture is let go first, so a file that cannot be loaded never leaves the previous
    // one in use. A snapshot already published holds its own reference, so the drawing thread can
    // finish with it.
    OverlayPicture.reset();
    if (!path.empty()) {
        // A file that is no picture is said so; the box stays unchecked.
        try {
            if (!FileExists(path))
                throw Exception(TranslateText("File not found") + ": " + path);
            // This local object owns the loaded graphic and destroys it at the end of the block,
            // which is why both branches below make a copy of their own.
            TPicture picture;
            picture.LoadFromFile(path);
            TGraphic* g = picture.Graphic();
            if (!g || g->Width() <= 0 || g->Height() <= 0)
                throw Exception(TranslateText("Not a picture") + ": " + path);
            // A PNG keeps its alpha channel and is blended as the
            // conversion's overlay blends it; other formats are opaque.
            if (auto* png = dynamic_cast<TPngImage*>(g)) {
                auto copy = std::make_shared<TPngImage>();
                copy->Assign(png);
                OverlayPicture = std::move(copy);
            } else {
                // A new bitmap is created for each choice instead of redrawing the old one,
                // because the old one may still be in use by the output player's thread.
                auto bitmap = std::make_shared<TBitmap>();
                bitmap->SetSize(g->Width(), g->Height());
                bitmap->Canvas()->Draw(0, 0, g);
                OverlayPicture = std::move(bitmap);
            }
            // The next choice starts where this picture was found.
            edPictureOverlay->DlgInitialDir = ExtractFileDir(path);
        } catch (const Exception& e) {
            // During a restore the user has chosen nothing, so a missing or unreadable overlay
            // file is passed over in silence.
            if (!FRestoring)
                Say(e.Message());
        }
    }
    if (!OverlayPicture)
        SetChecked(chPictureOverlay, false);
    else if (!FRestoring)
        SetChecked(chPictureOverlay, true);
    PublishOverlays();
}

// Typing into the text field switches the text overlay on. The character is left unchanged, and
// the text itself is published by the edit's change event.
void TCropForm::edTextOverlayKeyPress(TObject*, char&)
{
    if (!chText->Checked())
        chText->SetChecked(true);
}

void TCropForm::OverlayChange(TObject*) { PublishOverlays(); }

// Copies the overlay settings out of the controls into one snapshot and hands it to Overlays, from
// where the video hook reads it. The hook's thread thus never touches a control or OverlayFont,
// and it gets the settings of one moment together.
void TCropForm::PublishOverlays()
{
    if (FRestoring)
        return;
    TOverlaySettings s;
    // A ticked box without a loaded picture counts as off, so the hook has nothing to draw for it.
    s.PictureOn = chPictureOverlay->Checked() && OverlayPicture;
    s.Picture = OverlayPicture;
    s.PictureX = static_cast<int>(Round(PictureOverlayX->Value()));
    s.PictureY = static_cast<int>(Round(PictureOverlayY->Value()));
    s.TextOn = chText->Checked();
    s.Text = edTextOverlay->Text();
    s.TextX = static_cast<int>(Round(TextOverlayX->Value()));
    s.TextY = static_cast<int>(Round(TextOverlayY->Value()));
    s.FontName = OverlayFont->Name();
    s.FontHeight = OverlayFont->Height();
    s.FontColor = static_cast<std::uint32_t>(OverlayFont->Color());
    const TFontStyles style = OverlayFont->Style();
    // The style set is packed into bits, with each style's enum value as its bit number. With
    // fsBold as 0 and fsUnderline as 2, both together give 1 + 4 = 5. The hook unpacks it with the
    // same list of styles.
    s.FontStyle = 0;
    for (const TFontStyle f : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if (style.Contains(f))
            s.FontStyle |= 1u << f;
    s.FontOrientation = OverlayFont->Orientation();
    s.FontPitch = OverlayFont->Pitch();
    Overlays.Publish(s);
    RequestOutputRefresh();
}

// Runs on the output player's thread for its frames and draws the overlays into the bitmap before
// it is shown. It must keep to the snapshot, the bitmap and posted messages, and leave the form's
// controls alone.
void TCropForm::DIRudidi2VideoHook(TObject*, TBitmap* ABitmap, const std::int64_t, bool& AUpdate)
{
    // The first frame after a showing asks the window to lay the preview out again. The request is
    // posted because the panel may be resized only on the main thread.
    if (NudgeOnFirstFrame) {
        NudgeOnFirstFrame = false;
        if (FHookWindow)
            PostMessage(FHookWindow, kNudgeMessage, 0, 0);
    }
    // One copy is taken for the whole frame, so a change published meanwhile takes effect with the
    // next frame and not halfway through this one.
    const TOverlaySettings s = Overlays.Read();
    if (!ABitmap || (!s.PictureOn && !s.TextOn))
        return;
    TCanvas* canvas = ABitmap->Canvas();
    // Only this thread draws a published picture.
    if (s.PictureOn && s.Picture)
        canvas->Draw(s.PictureX, s.PictureY, const_cast<TGraphic*>(s.Picture.get()));
    // The text is drawn after the picture and so lies on top where they overlap. The offsets count
    // in pixels of the frame, not of the preview panel.
    if (s.TextOn && !s.Text.empty()) {
        TFont* font = canvas->Font();
        font->SetColor(static_cast<TColor>(s.FontColor));
        font->SetHeight(s.FontHeight);
        font->SetName(s.FontName);
        font->SetOrientation(s.FontOrientation);
        font->SetPitch(static_cast<TFontPitch>(s.FontPitch));
        TFontStyles style;
        for (const TFontStyle f : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
            if (s.FontStyle & (1u << f))
                style.Include(f);
        font->SetStyle(style);
        canvas->TextOut(s.TextX, s.TextY, s.Text);
    }
    // Set only when something may have been drawn; a frame without active overlays leaves above
    // with the flag untouched.
    AUpdate = true;
}

// Handles the form's two private messages on the main thread and leaves the rest to the base
// class.
void TCropForm::WndProc(TMessage& Message)
{
    if (Message.Msg == kNudgeMessage) {
        // The output player lays its picture out again in a one pixel smaller window.
        panPreview2->SetBounds(panPreview2->Left(), panPreview2->Top(), panPreview2->Width() - 1,
                               panPreview2->Height() - 1);
        return;
    }
    if (Message.Msg == kRefreshMessage) {
        // Lowered before the refresh, so a change made while the refresh is running can post a new
        // message and is not lost.
        FRefreshPosted = false;
        RefreshOutputPicture();
        return;
    }
    TForm::WndProc(Message);
}

// Resumes a paused clip, and otherwise opens the source again from the start. Reopening covers
// both a stopped player and one standing on the clip's last picture.
void TCropForm::PlayButtonClick(TObject*)
{
    // At the clip's end (paused there or not) Play starts over.
    if (LastPlayState == psPause && !SourceEnded) {
        Player1->Resume();
        Player2->Resume();
        // (the buttons show what the players do: a resume they could not
        // carry out leaves them paused)
        (Player1->Paused() && Player2->Paused() ? PauseButton : PlayButton)->SetDown(true);
    } else if (!OpenVideo(CurrentSource(), false)) {
        // The click had already pressed the button, so it is released again to show that nothing
        // is playing.
        PlayButton->SetDown(false);  // neither player opened (the failures were told)
    }
}

// The Pause button shows as pressed only if both players really paused; if one goes on, Play is
// shown.
void TCropForm::PauseButtonClick(TObject*)
{
    Player1->Pause();
    Player2->Pause();
    (Player1->Paused() && Player2->Paused() ? PauseButton : PlayButton)->SetDown(true);
}

// Stops both players without waiting for their threads. FormClose uses it too.
void TCropForm::StopButtonClick(TObject*)
{
    SourceEnded = false;
    // Must be set before the stops: the state events arrive later, and ReleaseStoppedPlayer gives
    // the windows back only when it finds this flag. The next OpenVideo clears it.
    FUserStopped = true;
    PlayButton->SetDown(false);
    PauseButton->SetDown(false);
    Player1->Stop(false);
    Player2->Stop(false);
    videotrackbar->SetValue(videotrackbar->MaxValue());
    Panel1->SetColor(clBlack);
}

// Keeps the last position for later refreshes and moves the position bar along with playback.
void TCropForm::DIRudidi1Position(TObject*, const std::int64_t APTS)
{
    if (APTS > 0)
        LastPosition = APTS;
    // The bar is left alone while the user holds it or a mouse button, as it would jump away from
    // under the pointer. The duration test also protects the division below.
    if (APTS < 0 || FDuration <= 0 || PositionDragging || (PrimaryButtonDown && PrimaryButtonDown()))
        return;
    // Multiplied before dividing, since the integer quotient APTS / FDuration would be 0 for
    // nearly the whole clip. A quarter of the way through, with a maximum of 440, the bar goes to
    // 110.
    videotrackbar->SetValue(static_cast<int>(APTS * videotrackbar->MaxValue() / FDuration));
}

// Player1's state speaks for the window: the buttons, the position bar and SourceEnded follow it,
// and LastPlayState decides what Play does.
void TCropForm::DIRudidi1State(TObject*, TPlayState APlayState)
{
    LastPlayState = APlayState;
    if (APlayState == psEnd) {
        // The players stay open on their last pictures (Play starts over):
        // a stopped player leaves its window to nobody, so the crop frame
        // moved over it or a dialog closed over it would leave ghosts and
        // black, and the handles would no longer drag.
        PlayButton->SetDown(false);
        PauseButton->SetDown(false);
        videotrackbar->SetValue(videotrackbar->MaxValue());
        // Makes PlayButtonClick open the file again even if a pause is reported afterwards. Moving
        // the position bar clears it.
        SourceEnded = true;
    }
    if (APlayState == psStop)
        ReleaseStoppedPlayer(Player1);
    if (APlayState == psStop || APlayState == psEnd)
        panPreview1->Repaint();
}

// The output player only has to release and repaint its own panel; the buttons and the bar follow
// Player1.
void TCropForm::DIRudidi2State(TObject*, TPlayState APlayState)
{
    if (APlayState == psStop)
        ReleaseStoppedPlayer(Player2);
    if (APlayState == psStop || APlayState == psEnd)
        panPreview2->Repaint();
}

// The state is asked from the player again, not taken from the event, because the event can arrive
// late, when Play has already opened the file once more. Waiting for a running player would end
// the new playback.
void TCropForm::ReleaseStoppedPlayer(IWindowPlayer* APlayer)
{
    // Stop does not wait for the players, and a player stopped without
    // waiting keeps its preview's window, answering none of its exposes:
    // the crop frame moved over it and a dialog closed over it would leave
    // ghosts and black. Once it has stopped, waiting costs nothing and
    // gives the window back to its panel, which paints itself again.
    if (FUserStopped && APlayer && APlayer->PlayState() == psStop)
        APlayer->Stop(true);
}

// From here until videotrackbarLastChange, position events no longer move the bar.
void TCropForm::videotrackbarStartDragButton(TObject*) { PositionDragging = true; }

// Seeks both players when the bar is let go. While the mouse button is still down it does nothing,
// so a drag ends in one seek and not in a long row of them.
void TCropForm::videotrackbarLastChange(TObject*)
{
    if (PrimaryButtonDown && PrimaryButtonDown())
        return;
    if (videotrackbar->MaxValue() > 0) {
        // The reverse of the calculation in DIRudidi1Position: 110 of 440 gives a quarter of the
        // duration. The 64-bit FDuration makes the whole product 64 bits wide.
        const std::int64_t t = FDuration * videotrackbar->Value() / videotrackbar->MaxValue();
        SourceEnded = false;  // played on from there
        Player1->Seek(t, false);
        Player2->Seek(t, false);
    }
    PositionDragging = false;
}

// Applies the volume to the audible player and keeps the main window's slider at the same value.
void TCropForm::VolumeTrackBarChange(TObject*)
{
    const int v = VolumeTrackBar->Value();
    Player1->SetAudioVolume(v);
    // The other slider is touched only when it differs, so two sliders that follow each other come
    // to rest.
    if (MainForm && MainForm->VolumeTrackBar && MainForm->VolumeTrackBar->Value() != v)
        MainForm->VolumeTrackBar->SetValue(v);
}

void TCropForm::ApplyClick(TObject*) { Apply(); }

// Writes the controls into the current item. False means only that the crop does not fit the
// picture and the user was told; true is also returned when there was nothing to write to, so that
// OK can still close the window.
bool TCropForm::Apply()
{
    TMediaFile* item = CurrentItem();
    // A row a run holds keeps the edits its task was made with.
    if (!item || SourceFrameWidth <= 0 || RunHoldsRows())
        return true;
    // The limits of the edits are not enough here: left 600 and width 300 are each allowed for a
    // 720 pixel wide picture, yet together they reach 900.
    if (!crop::CropFitsFrame(Edits(), SourceFrameWidth, SourceFrameHeight)) {
        // Nothing is written: the output would silently lose the crop.
        Say(TranslateText("The crop area must lie inside the picture") + " (" + std::to_string(SourceFrameWidth) + "x" +
            std::to_string(SourceFrameHeight) + ").");
        return false;
    }
    try {
        // The frame size goes along with the crop values, because the item's crop is worked out in
        // relation to it. CropEditsOfItem in RestoreItem is the way back.
        crop::WriteCropToItem(Edits(), SourceFrameWidth, SourceFrameHeight, *item);
        item->AspectRatio = cmbAspectRatio->ItemIndex();
        item->Brightness = tbBrightness->Value();
        item->Saturation = tbSaturation->Value();
        item->Contrast = tbContrast->Value();
        item->Hue = tbHue->Value();
        item->PictureOverlay = chPictureOverlay->Checked();
        item->OverlayPicturePath = edPictureOverlay->Text();
        item->OverlayPictureX = static_cast<int>(Round(PictureOverlayX->Value()));
        item->OverlayPictureY = static_cast<int>(Round(PictureOverlayY->Value()));
        item->TextOverlay = chText->Checked();
        item->OverlayText = edTextOverlay->Text();
        item->OverlayTextX = static_cast<int>(Round(TextOverlayX->Value()));
        item->OverlayTextY = static_cast<int>(Round(TextOverlayY->Value()));
        item->FlipVertical = chFlipVertical->Checked();
        // In DVD mode the title's selection is written as well, since RestoreItem prefers it over
        // the item's own field.
        if (App().MediaMode == 1 && item->DVDTitleInfo)
            item->DVDTitleInfo->Selection.Deinterlace = chDeinterlace->Checked() ? 1 : 0;
        item->Deinterlace = chDeinterlace->Checked();
        item->Volume = static_cast<int>(Round(spinVolume->Value()));
        // The item owns a font object of its own, created the first time it is needed. It receives
        // a copy, because OverlayFont stays with this window and changes with the next item.
        if (!item->OverlayTextFont)
            item->OverlayTextFont.reset(new TFont());
        CopyFont(OverlayFont.get(), item->OverlayTextFont.get());
    } catch (const std::exception&) {
        Report(TranslateText("Error setting cropped area"), "CLM_CropSet");
    }
    return true;
}

// The window closes only if Apply accepted the crop; otherwise it stays open with the user's
// numbers so they can be corrected.
void TCropForm::OkClick(TObject*)
{
    if (Apply())
        SetModalResult(mrOk);
}

// Closes without writing, but does not undo anything: what an earlier click on Apply wrote stays
// in the item.
void TCropForm::CancelClick(TObject*) { SetModalResult(mrCancel); }

// Resets the controls and the preview only. The item keeps its old settings until Apply or OK.
void TCropForm::ResetAllClick(TObject*) { CropAreaToEdits(true); }

// Stops playback and gives the output panels their full size again, so the next item does not
// start inside the crop window of this one. The form and its players live on for the next showing.
void TCropForm::FormClose(TObject*, TCloseAction&)
{
    StopButtonClick(this);
    Panel2->SetBounds(0, 0, crop::kPreviewWidth, crop::kPreviewHeight);
    panPreview2->SetBounds(0, 0, crop::kPreviewWidth, crop::kPreviewHeight);
}

// Links the names used in the form description to the members and methods of this class. A control
// added to the description needs its line here, with exactly the same spelling, and so does a
// handler named there.
void TCropForm::DeclarePublished(TPublisher<TCropForm>& P)
{
    P.Member("spFormSkinner1", &TCropForm::spFormSkinner1);
    P.Member("spSkinStdLabel4", &TCropForm::spSkinStdLabel4);
    P.Member("spSkinStdLabel7", &TCropForm::spSkinStdLabel7);
    P.Member("panPreview1", &TCropForm::panPreview1);
    P.Member("lnleft", &TCropForm::lnleft);
    P.Member("lntop", &TCropForm::lntop);
    P.Member("lnright", &TCropForm::lnright);
    P.Member("lnBottom", &TCropForm::lnBottom);
    P.Member("szLeftTop", &TCropForm::szLeftTop);
    P.Member("szTopMiddle", &TCropForm::szTopMiddle);
    P.Member("szRightTop", &TCropForm::szRightTop);
    P.Member("szRightMiddle", &TCropForm::szRightMiddle);
    P.Member("szRightBottom", &TCropForm::szRightBottom);
    P.Member("szBottomMiddle", &TCropForm::szBottomMiddle);
    P.Member("szLeftBottom", &TCropForm::szLeftBottom);
    P.Member("szLeftMiddle", &TCropForm::szLeftMiddle);
    P.Member("Panel1", &TCropForm::Panel1);
    P.Member("Panel2", &TCropForm::Panel2);
    P.Member("panPreview2", &TCropForm::panPreview2);
    P.Member("PlayButton", &TCropForm::PlayButton);
    P.Member("PauseButton", &TCropForm::PauseButton);
    P.Member("StopButton", &TCropForm::StopButton);
    P.Member("videotrackbar", &TCropForm::videotrackbar);
    P.Member("VolumeImg", &TCropForm::VolumeImg);
    P.Member("VolumeTrackBar", &TCropForm::VolumeTrackBar);
    P.Member("spSkinPageControl1", &TCropForm::spSkinPageControl1);
    P.Member("spSkinTabSheet1", &TCropForm::spSkinTabSheet1);
    P.Member("spSkinTabSheet2", &TCropForm::spSkinTabSheet2);
    P.Member("spSkinTabSheet3", &TCropForm::spSkinTabSheet3);
    P.Member("lblAspect", &TCropForm::lblAspect);
    P.Member("cmbAspectRatio", &TCropForm::cmbAspectRatio);
    P.Member("chFlipVertical", &TCropForm::chFlipVertical);
    P.Member("lblLeft", &TCropForm::lblLeft);
    P.Member("lblTop", &TCropForm::lblTop);
    P.Member("lblWidth", &TCropForm::lblWidth);
    P.Member("lblHeight", &TCropForm::lblHeight);
    P.Member("edLeft", &TCropForm::edLeft);
    P.Member("edTop", &TCropForm::edTop);
    P.Member("edWidth", &TCropForm::edWidth);
    P.Member("edHeight", &TCropForm::edHeight);
    P.Member("chBrightness", &TCropForm::chBrightness);
    P.Member("chContrast", &TCropForm::chContrast);
    P.Member("chSaturation", &TCropForm::chSaturation);
    P.Member("chHue", &TCropForm::chHue);
    P.Member("tbBrightness", &TCropForm::tbBrightness);
    P.Member("tbContrast", &TCropForm::tbContrast);
    P.Member("tbSaturation", &TCropForm::tbSaturation);
    P.Member("tbHue", &TCropForm::tbHue);
    P.Member("lblVolume", &TCropForm::lblVolume);
    P.Member("spinVolume", &TCropForm::spinVolume);
    P.Member("chDeinterlace", &TCropForm::chDeinterlace);
    P.Member("chPictureOverlay", &TCropForm::chPictureOverlay);
    P.Member("edPictureOverlay", &TCropForm::edPictureOverlay);
    P.Member("btnEditFont", &TCropForm::btnEditFont);
    P.Member("spSkinFontDialog1", &TCropForm::spSkinFontDialog1);
    P.Member("lblPictureX", &TCropForm::lblPictureX);
    P.Member("lblPictureY", &TCropForm::lblPictureY);
    P.Member("PictureOverlayX", &TCropForm::PictureOverlayX);
    P.Member("PictureOverlayY", &TCropForm::PictureOverlayY);
    P.Member("chText", &TCropForm::chText);
    P.Member("edTextOverlay", &TCropForm::edTextOverlay);
    P.Member("lblTextX", &TCropForm::lblTextX);
    P.Member("lblTextY", &TCropForm::lblTextY);
    P.Member("TextOverlayX", &TCropForm::TextOverlayX);
    P.Member("TextOverlayY", &TCropForm::TextOverlayY);
    P.Member("spSkinButton2", &TCropForm::spSkinButton2);
    P.Member("spSkinButton1", &TCropForm::spSkinButton1);
    P.Member("spSkinButton4", &TCropForm::spSkinButton4);
    P.Member("spSkinButton5", &TCropForm::spSkinButton5);
    // The handlers whose names start with DIRudidi do not occur in the form description; the
    // constructor connects them directly.
    P.Handler("FormCreate", &TCropForm::FormCreate);
    P.Handler("FormShow", &TCropForm::FormShow);
    P.Handler("FormClose", &TCropForm::FormClose);
    P.Handler("DIRudidi1FileOpen", &TCropForm::DIRudidi1FileOpen);
    P.Handler("DIRudidi1Position", &TCropForm::DIRudidi1Position);
    P.Handler("DIRudidi1State", &TCropForm::DIRudidi1State);
    P.Handler("DIRudidi2State", &TCropForm::DIRudidi2State);
    P.Handler("DIRudidi2VideoHook", &TCropForm::DIRudidi2VideoHook);
    P.Handler("szRightBottomMouseDown", &TCropForm::szRightBottomMouseDown);
    P.Handler("szLeftTopMouseMove", &TCropForm::szLeftTopMouseMove);
    P.Handler("szRightBottomMouseMove", &TCropForm::szRightBottomMouseMove);
    P.Handler("szLeftBottomMouseMove", &TCropForm::szLeftBottomMouseMove);
    P.Handler("szRightTopMouseMove", &TCropForm::szRightTopMouseMove);
    P.Handler("szTopMiddleMouseMove", &TCropForm::szTopMiddleMouseMove);
    P.Handler("szBottomMiddleMouseMove", &TCropForm::szBottomMiddleMouseMove);
    P.Handler("szLeftMiddleMouseMove", &TCropForm::szLeftMiddleMouseMove);
    P.Handler("szRightMiddleMouseMove", &TCropForm::szRightMiddleMouseMove);
    P.Handler("szRightBottomMouseUp", &TCropForm::szRightBottomMouseUp);
    P.Handler("cmbAspectRatioChange", &TCropForm::cmbAspectRatioChange);
    P.Handler("edLeftChange", &TCropForm::edLeftChange);
    P.Handler("AdjustmentChange", &TCropForm::AdjustmentChange);
    P.Handler("AdjustmentStartDrag", &TCropForm::AdjustmentStartDrag);
    P.Handler("chBrightnessClick", &TCropForm::chBrightnessClick);
    P.Handler("chDeinterlaceClick", &TCropForm::chDeinterlaceClick);
    P.Handler("chFlipVerticalClick", &TCropForm::chFlipVerticalClick);
    P.Handler("edPictureOverlayChange", &TCropForm::edPictureOverlayChange);
    P.Handler("btnEditFontClick", &TCropForm::btnEditFontClick);
    P.Handler("edTextOverlayKeyPress", &TCropForm::edTextOverlayKeyPress);
    P.Handler("OverlayChange", &TCropForm::OverlayChange);
    P.Handler("PlayButtonClick", &TCropForm::PlayButtonClick);
    P.Handler("PauseButtonClick", &TCropForm::PauseButtonClick);
    P.Handler("StopButtonClick", &TCropForm::StopButtonClick);
    P.Handler("videotrackbarStartDragButton", &TCropForm::videotrackbarStartDragButton);
    P.Handler("videotrackbarLastChange", &TCropForm::videotrackbarLastChange);
    P.Handler("VolumeTrackBarChange", &TCropForm::VolumeTrackBarChange);
    P.Handler("ApplyClick", &TCropForm::ApplyClick);
    P.Handler("OkClick", &TCropForm::OkClick);
    P.Handler("CancelClick", &TCropForm::CancelClick);
    P.Handler("ResetAllClick", &TCropForm::ResetAllClick);
}
