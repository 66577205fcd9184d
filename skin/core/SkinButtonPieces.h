/*
 * Plain data holders that carry skin parameters between an ini section and the controls.
 * LoadFromFile fills the public members and SaveToFile writes them back, both driven by the key
 * tables in SkinButtonPieces.cpp, so a member without a row there is neither read nor written. The
 * initializers describe a piece made in code and never loaded; loading may give a missing key a
 * different value. Font members are repeated in the classes that need them, since the common base
 * is shared with pieces that have no text. The bitmap-font label alone owns memory of its own
 * here.
 */
#pragma once
// Control pieces of push and menu buttons, check and radio boxes, labels
// (text and bitmap-font), panels and group boxes, roll-up panels, scroll
// boxes and splitters. All carry the nine-slice parameters of
// TspDataSkinCustomControl.
#include "skin/core/SkinControlPieces.h"

// A forward declaration is enough for the pointer below; deleting the list needs the full type,
// which is why that destructor is defined in the .cpp file.
class TStrings;

class TspDataSkinButtonControl : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    // FontName, FontStyle, FontHeight and FontColor get their rows from AppendFontRows, not from
    // rows written out in ButtonRows.
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 12;
    TColor FontColor = 0;
    TColor ActiveFontColor = 0, DownFontColor = 0, DisabledFontColor = 0;
    bool Morphing = false;
    TMorphKind MorphKind = mkDefault;
    TRect ActiveSkinRect, DownSkinRect, DisabledSkinRect, FocusedSkinRect, AnimateSkinRect;
    int FrameCount = 0;
    // A new piece starts at 0; a section without the key reads 25.
    int AnimateInterval = 0;
    bool ShowFocus = false;
    TRect MenuMarkerFlatRect, MenuMarkerRect, MenuMarkerActiveRect, MenuMarkerDownRect;
    TColor MenuMarkerTransparentColor = 0;
    // -1 is also what the table gives for a missing key, so a new piece and one loaded from a bare
    // section agree. The same holds for the 255 of GlowLayerAlphaBlendValue.
    int GlowLayerPictureIndex = -1, GlowLayerMaskPictureIndex = -1;
    int GlowLayerOffsetLeft = 0, GlowLayerOffsetRight = 0, GlowLayerOffsetTop = 0, GlowLayerOffsetBottom = 0;
    int GlowLayerShowOffsetX = 0, GlowLayerShowOffsetY = 0;
    int GlowLayerAlphaBlendValue = 255;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

// A button with a separate track part that opens its menu.
class TspDataSkinMenuButtonControl : public TspDataSkinButtonControl {
public:
    using TspDataSkinButtonControl::TspDataSkinButtonControl;
    // The one key this class adds; loading and saving the rest is left to the button class.
    TRect TrackButtonRect;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

class TspDataSkinCheckRadioControl : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 12;
    TColor FontColor = 0;
    TColor ActiveFontColor = 0, UnEnabledFontColor = 0;
    bool Morphing = false;
    TMorphKind MorphKind = mkDefault;
    // Checked and unchecked images come in normal, active and unenabled forms, the grayed image in
    // normal and active form only.
    TRect ActiveSkinRect, CheckImageArea, TextArea, CheckImageRect, UnCheckImageRect, ActiveCheckImageRect,
        ActiveUnCheckImageRect, UnEnabledCheckImageRect, UnEnabledUnCheckImageRect, GrayedCheckImageRect,
        ActiveGrayedCheckImageRect;
    TColor FrameFontColor = 0;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

// Adds nothing but the font, with a single color and no active or disabled variant.
class TspDataSkinLabelControl : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 12;
    TColor FontColor = 0;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

// A label drawn with a bitmap font: character p of Symbols line r is the
// cell in column p, row r. Loading appends to Symbols.
class TspDataSkinBitLabelControl : public TspDataSkinCustomControl {
public:
    // Written out instead of inherited like the constructors of the other pieces, because Symbols
    // must point to a list before loading can append to it.
    explicit TspDataSkinBitLabelControl(const std::string& AIDName);
    ~TspDataSkinBitLabelControl() override;
    TRect SkinTextRect;
    int SymbolWidth = 0, SymbolHeight = 0;
    // Since loading appends, a second load into the same piece keeps the earlier lines in front
    // and shifts the row numbers of the new ones; clear the list first if just the new set is
    // wanted.
    TStrings* Symbols;  // owned
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

class TspDataSkinPanelControl : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    TRect CaptionRect;
    TAlignment Alignment = taCenter;
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 12;
    TColor FontColor = 0;
    // Matches the table's value for a missing bgpictureindex.
    int BGPictureIndex = -1;
    TRect CheckImageRect, UnCheckImageRect, MarkFrameRect, FrameRect;
    int FrameLeftOffset = 0, FrameRightOffset = 0;
    TRect FrameTextRect, GripperRect;
    bool GripperTransparent = false;
    // Magenta, which has the same value whether red or blue is the low byte.
    TColor GripperTransparentColor = 0xFF00FF;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

// Panels that roll up to a bar, with close, roll and restore buttons.
class TspDataSkinExPanelControl : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    // The roll-up parts come in an H and a V set, each with its own bar, caption, roll button and
    // restore button; the close button and the four offsets are shared.
    TRect RollHSkinRect, RollVSkinRect;
    int RollLeftOffset = 0, RollRightOffset = 0, RollTopOffset = 0, RollBottomOffset = 0;
    TRect RollVCaptionRect, RollHCaptionRect;
    // Buttons are described by three rectangles: normal, active and down.
    TRect CloseButtonRect, CloseButtonActiveRect, CloseButtonDownRect;
    TRect HRollButtonRect, HRollButtonActiveRect, HRollButtonDownRect;
    TRect HRestoreButtonRect, HRestoreButtonActiveRect, HRestoreButtonDownRect;
    TRect VRollButtonRect, VRollButtonActiveRect, VRollButtonDownRect;
    TRect VRestoreButtonRect, VRestoreButtonActiveRect, VRestoreButtonDownRect;
    TRect CaptionRect;
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 12;
    TColor FontColor = 0;
    bool ButtonsTransparent = false;
    TColor ButtonsTransparentColor = 0xFF00FF;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

class TspDataSkinScrollBoxControl : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    int BGPictureIndex = -1;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

// The gripper members and their keys repeat those of TspDataSkinPanelControl without a shared
// base, so a change to one class or table does not reach the other.
class TspDataSkinSplitterControl : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    TRect GripperRect;
    bool GripperTransparent = false;
    TColor GripperTransparentColor = 0xFF00FF;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};
