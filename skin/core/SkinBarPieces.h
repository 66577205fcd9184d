/*
 * Plain records with public fields, each holding one piece of a skin. LoadFromFile fills the
 * fields and SaveToFile writes them out, both driven by the row tables in the .cpp file, so a new
 * field needs a row there too. The initial values below describe a piece made in code; a value
 * missing from a file is decided by the row instead, and the two can differ.
 */
#pragma once
// Control pieces of scroll bars, track bars, progress gauges, control bars,
// tab and page controls, and grids. The tab piece carries nine-slice
// parameters of its own for its sheet frame and names the up-down piece that
// scrolls its tabs.
#include "skin/core/SkinControlPieces.h"

class TspDataSkinScrollBarControl : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    TRect TrackArea;
    // These six names are shared with AppendUpDownRows, which binds them to their keys, so they
    // can't be renamed in this class alone.
    TRect UpButtonRect, ActiveUpButtonRect, DownUpButtonRect;
    TRect DownButtonRect, ActiveDownButtonRect, DownDownButtonRect;
    TRect ThumbRect, ActiveThumbRect, DownThumbRect;
    int ThumbOffset1 = 0, ThumbOffset2 = 0;
    TRect GlyphRect, ActiveGlyphRect, DownGlyphRect;
    bool GlyphTransparent = false;
    // Magenta, which reads the same whether the low byte is taken as red or as blue.
    TColor GlyphTransparentColor = 0xFF00FF;
    bool ThumbTransparent = false;
    TColor ThumbTransparentColor = 0xFF00FF;
    bool ThumbStretchEffect = false;
    int ThumbMinSize = 0, ThumbMinPageSize = 0;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

class TspDataSkinTrackBarControl : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    TRect ActiveSkinRect, TrackArea, ButtonRect, ActiveButtonRect;
    bool Vertical = false, ButtonTransparent = false;
    TColor ButtonTransparentColor = 0xFF00FF;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

class TspDataSkinGaugeControl : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    TRect ProgressArea, ProgressRect;
    bool ProgressTransparent = false;
    TColor ProgressTransparentColor = 0xFF00FF;
    bool ProgressStretch = false, Vertical = false;
    int BeginOffset = 0, EndOffset = 0;
    // The gauge, tab and grid pieces declare these four font fields under the same names and
    // types, because one helper, AppendFontRows, supplies the rows for all three.
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 14;
    TColor FontColor = 0;
    TRect AnimationSkinRect;
    int AnimationCountFrames = 0, AnimationTimerInterval = 0;
    TRect ProgressAnimationSkinRect;
    int ProgressAnimationCountFrames = 0, ProgressAnimationTimerInterval = 0;
    int AnimationBeginOffset = 0, AnimationEndOffset = 0;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

class TspDataSkinControlBar : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    TRect ItemRect;
    // Both this value and the row's default are -1, so a section without the key doesn't end up
    // with picture 0.
    int BGPictureIndex = -1;
    TRect HGripRect, VGripRect;
    int GripOffset1 = 0, GripOffset2 = 0;
    bool ItemStretchEffect = false;
    // A new piece starts at 0; a section without the keys reads 3.
    int ItemOffset1 = 0, ItemOffset2 = 0;
    bool ItemTransparent = false;
    // Starts as black, as does the grip colour below, where the scroll bar, track bar, gauge and
    // tab pieces start with magenta.
    TColor ItemTransparentColor = 0;
    bool GripTransparent = false;
    TColor GripTransparentColor = 0;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

class TspDataSkinTabControl : public TspDataSkinControl {
public:
    using TspDataSkinControl::TspDataSkinControl;
    TRect TabRect, ActiveTabRect, FocusTabRect, MouseInTabRect;
    // ClRect is stored under the key clientrect.
    TRect ClRect, TabsBGRect;
    TPoint LTPoint, RTPoint, LBPoint, RBPoint;
    int TabLeftOffset = 0, TabRightOffset = 0;
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 14;
    TColor FontColor = 0;
    TColor ActiveFontColor = 0, FocusFontColor = 0, MouseInFontColor = 0;
    // A name and not a pointer, so this piece neither owns the other one nor needs it loaded
    // first. It is empty until a skin sets it.
    std::string UpDown;
    int BGPictureIndex = -1;
    bool TabStretchEffect = false;
    bool LeftStretch = false, TopStretch = false, RightStretch = false, BottomStretch = false;
    bool ShowFocus = false;
    int FocusOffsetX = 0, FocusOffsetY = 0;
    bool StretchEffect = false;
    TspStretchType StretchType = spstFull;
    TRect CloseButtonRect, CloseButtonActiveRect, CloseButtonDownRect;
    bool ButtonTransparent = false;
    TColor ButtonTransparentColor = 0xFF00FF;
    TRect TabLeftBottomActiveRect, TabLeftBottomFocusRect;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};

// Draw and string grids; the normal cell image is SkinRect.
class TspDataSkinGridControl : public TspDataSkinControl {
public:
    using TspDataSkinControl::TspDataSkinControl;
    TRect FixedCellRect, SelectCellRect, FocusCellRect;
    int FixedCellLeftOffset = 0, FixedCellRightOffset = 0;
    TRect FixedCellTextRect;
    int CellLeftOffset = 0, CellRightOffset = 0;
    TRect CellTextRect;
    TColor LinesColor = 0, BGColor = 0;
    int BGPictureIndex = -1;
    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 14;
    TColor FontColor = 0;
    TColor SelectFontColor = 0, FocusFontColor = 0;
    // The second font can't use the shared font helper, so its defaults stand both here and in the
    // grid's rows; change them together.
    std::string FixedFontName = "Arial";
    TFontStyles FixedFontStyle;
    int FixedFontHeight = 14;
    TColor FixedFontColor = 0;
    bool FixedCellStretchEffect = false, CellStretchEffect = false, ShowFocus = false;
    void LoadFromFile(TCustomIniFile& IniFile) override;
    void SaveToFile(TCustomIniFile& IniFile) override;
};
