/*
 * Ties the fields of three skinned text classes to named keys of an INI section and moves values
 * both ways. One row table per class pairs each key with a member pointer, and loading and saving
 * share it, so a key has one spelling for both directions. TspDataSkinMenuItem loads its base part
 * first, then its rows, and ends by filling empty active images from the normal ones. The caption
 * adds a separate key order for saving.
 */
#include "skin/core/SkinTextObjects.h"

#include "skin/core/SkinPieceFields.h"

namespace {

// Key strings are part of the skin file format, while member names are not: textrect fills
// TextRct, and the member could be renamed without touching any file. AppendFontRows puts the font
// rows between the rectangles and the colours. Only animateinterval carries a third value here,
// 25, although the member itself starts at 0.
SKIN_ROWS(MenuItemRows, TspDataSkinMenuItem,
    r.insert(r.end(), {
        {"itemleftoffset", &C::ItemLO},
        {"itemrightoffset", &C::ItemRO},
        {"dividerrect", &C::DividerRect},
        {"dividerleftoffset", &C::DividerLO},
        {"dividerrightoffset", &C::DividerRO},
        {"textrect", &C::TextRct},
        {"imagerect", &C::ImageRct},
    });
    AppendFontRows(r);
    r.insert(r.end(), {
        {"activefontcolor", &C::ActiveFontColor},
        {"unenabledfontcolor", &C::UnEnabledFontColor},
        {"stretcheffect", &C::StretchEffect},
        {"inactivestretcheffect", &C::InActiveStretchEffect},
        {"dividerstretcheffect", &C::DividerStretchEffect},
        {"animateskinrect", &C::AnimateSkinRect},
        {"framecount", &C::FrameCount},
        {"animateinterval", &C::AnimateInterval, 25},
        {"inactiveanimation", &C::InActiveAnimation},
        {"useimagecolor", &C::UseImageColor},
        {"imagecolor", &C::ImageColor},
        {"activeimagecolor", &C::ActiveImageColor},
        {"inactivetransparent", &C::InActiveTransparent},
        {"checkimagerect", &C::CheckImageRect},
        {"activecheckimagerect", &C::ActiveCheckImageRect},
        {"radioimagerect", &C::RadioImageRect},
        {"activeradioimagerect", &C::ActiveRadioImageRect},
        {"arrowimagerect", &C::ArrowImageRect},
        {"activearrowimagerect", &C::ActiveArrowImageRect},
    });)

SKIN_ROWS(MainMenuItemRows, TspDataSkinMainMenuItem,
    r.insert(r.end(), {
        {"itemleftoffset", &C::ItemLO},
        {"itemrightoffset", &C::ItemRO},
        {"downrect", &C::DownRect},
        {"textrect", &C::TextRct},
    });
    AppendFontRows(r);
    r.insert(r.end(), {
        {"activefontcolor", &C::ActiveFontColor},
        {"downfontcolor", &C::DownFontColor},
        {"unenabledfontColor", &C::UnEnabledFontColor},
        {"stretcheffect", &C::StretchEffect},
        {"animateskinrect", &C::AnimateSkinRect},
        {"framecount", &C::FrameCount},
        {"animateinterval", &C::AnimateInterval, 25},
        {"inactiveanimation", &C::InActiveAnimation},
    });)

SKIN_ROWS(CaptionRows, TspDataSkinCaption,
    r.insert(r.end(), {
        {"defaultcaption", &C::DefaultCaption},
        {"textrect", &C::TextRct},
    });
    AppendFontRows(r);
    r.insert(r.end(), {
        {"activefontcolor", &C::ActiveFontColor},
        {"alignment", &C::Alignment},
        {"shadow", &C::Shadow},
        {"shadowcolor", &C::ShadowColor},
        {"light", &C::Light},
        {"lightcolor", &C::LightColor},
        {"activelightcolor", &C::ActiveLightColor},
        {"activeshadowcolor", &C::ActiveShadowColor},
        {"framerect", &C::FrameRect},
        {"activeframerect", &C::ActiveFrameRect},
        {"frametextrect", &C::FrameTextRect},
        {"frameleftoffset", &C::FrameLeftOffset},
        {"framerightoffset", &C::FrameRightOffset},
        {"stretcheffect", &C::StretchEffect},
        {"animateskinrect", &C::AnimateSkinRect},
        {"framecount", &C::FrameCount},
        {"animateinterval", &C::AnimateInterval, 25},
        {"inactiveanimation", &C::InActiveAnimation},
        {"fullframe", &C::FullFrame},
        {"vistagloweffect", &C::VistaGlowEffect},
        {"vistaglowinactiveeffect", &C::VistaGlowInActiveEffect},
        {"gloweffect", &C::GlowEffect},
        {"glowinactiveeffect", &C::GlowInActiveEffect},
        {"glowsize", &C::GlowSize, 3},
        {"glowcolor", &C::GlowColor},
        {"glowactivecolor", &C::GlowActiveColor},
        {"glowoffset", &C::GlowOffset},
        {"reflectioneffect", &C::ReflectionEffect},
        {"reflactioncolor", &C::ReflectionColor},
        {"reflactionactivecolor", &C::ReflectionActiveColor},
        {"reflectionoffset", &C::ReflectionOffset},
        {"dividerrect", &C::DividerRect},
        {"inactivedividerrect", &C::InActiveDividerRect},
        {"dividertransparent", &C::DividerTransparent},
        {"dividertransparentcolor", &C::DividerTransparentColor},
        {"quickbuttonalphamaskpictureindex", &C::QuickButtonAlphaMaskPictureIndex, -1},
    });)

constexpr const char* kCaptionSaveOrder[] = {
    "defaultcaption", "textrect", "fontname", "fontheight", "fontstyle", "fontcolor", "activefontcolor",
    "alignment", "light", "lightcolor", "activelightcolor", "shadow", "shadowcolor", "activeshadowcolor",
    "framerect", "activeframerect", "frametextrect", "frameleftoffset", "framerightoffset", "stretcheffect",
    "animateskinrect", "framecount", "animateinterval", "inactiveanimation", "fullframe", "vistagloweffect",
    "vistaglowinactiveeffect", "gloweffect", "glowinactiveeffect", "glowsize", "glowcolor", "glowactivecolor",
    "glowoffset", "reflectioneffect", "reflactioncolor", "reflactionactivecolor", "reflectionoffset",
    "dividerrect", "inactivedividerrect", "dividertransparent", "dividertransparentcolor",
    "quickbuttonalphamaskpictureindex",
};

// Zero width or height counts as empty, and so do swapped edges: 10,0,10,16 is empty because its
// width is 0. Widening to long long before subtracting keeps extreme coordinates from overflowing.
// With left -2147483648 and right 2147483647 the width is 4294967295, not a wrapped negative
// number.
bool IsEmptyImageRect(const TRect& r) { return r.right - static_cast<long long>(r.left) <= 0 || r.bottom - static_cast<long long>(r.top) <= 0; }

}  // namespace

// Reads everything from the section named IDName. The fallback at the end changes the fields
// themselves, so a later save works from the copied coordinates and not from the empty ones.
void TspDataSkinMenuItem::LoadFromFile(TCustomIniFile& IniFile)
{
    TspDataSkinObject::LoadFromFile(IniFile);
    LoadFieldRows<TspDataSkinMenuItem>(IniFile, IDName, *this, MenuItemRows());
    // Has to follow the row load, since both rectangles must hold their file values before the
    // test. With checkimagerect 0,0,13,13 and activecheckimagerect 5,5,5,5 the active one becomes
    // 0,0,13,13. If the normal image is empty too, the active one stays empty.
    if (IsEmptyImageRect(ActiveCheckImageRect))
        ActiveCheckImageRect = CheckImageRect;
    // Each pair is judged on its own, so a skin may supply an active radio image and still leave
    // the active check image to the fallback.
    if (IsEmptyImageRect(ActiveRadioImageRect))
        ActiveRadioImageRect = RadioImageRect;
    if (IsEmptyImageRect(ActiveArrowImageRect))
        ActiveArrowImageRect = ArrowImageRect;
}

// Mirrors the load: base part first, then the rows of the same table under the same IDName
// section.
void TspDataSkinMenuItem::SaveToFile(TCustomIniFile& IniFile)
{
    TspDataSkinObject::SaveToFile(IniFile);
    SaveFieldRows<TspDataSkinMenuItem>(IniFile, IDName, *this, MenuItemRows());
}

// These two classes have no step after the rows, so shared macros supply their load and save.
// TspDataSkinMainMenuBarItem adds no overrides and inherits the main menu item's pair. The caption
// also passes kCaptionSaveOrder, whose sequence differs from CaptionRows: light and its colours
// come before shadow. Keep both lists to the same set of keys.
SKIN_PIECE_IO(TspDataSkinMainMenuItem, TspDataSkinObject, MainMenuItemRows)
SKIN_PIECE_IO_ORDERED(TspDataSkinCaption, TspDataSkinObject, CaptionRows, kCaptionSaveOrder)
