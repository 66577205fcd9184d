#pragma once
// A skin whose layered border is a full border, made from skin-new and
// written to a folder: the strips carry the caption band (36 rows above the
// form, 8 pixels at the sides and below), a flat blue picture seen at alpha
// 160, and the caption buttons drawn from their normal looks; the close
// button's look has an alpha mask that is transparent on a 3-pixel ring;
// the system-menu button glows (a light blue ring kFullSysGlow wide) as the
// close button does.
#include "FormTestSupport.h"

#include "platform/rtl/Files.h"
#include "skin/core/SkinData.h"
#include "skin/forms/FrameObjects.h"

#include <functional>
#include <memory>
#include <string>

namespace formtest {

// The frame's numbers, in the layer picture's coordinates.
constexpr int kFullPicW = 200, kFullPicH = 120, kFullTop = 36, kFullSide = 8, kFullBottom = 8;
constexpr int kFullStripAlpha = 160;
constexpr TColor kFullBand = static_cast<TColor>(RGB(38, 52, 88));
constexpr int kCloseRing = 3;
constexpr int kFullSysGlow = 6;
constexpr TColor kFullSysGlowColour = static_cast<TColor>(RGB(90, 170, 255));

// Writes the skin into Folder and returns its INI file's path.
inline std::string WriteFullBorderSkin(const std::string& Folder)
{
    ForceDirectories(Folder);
    auto d = std::make_unique<TspSkinData>(nullptr);
    EXPECT_TRUE(d->LoadFromFile(SkinNewIni())) << d->LastError();
    auto add = [&](const std::string& Name, int W, int H, const std::function<void(TCanvas*)>& Paint) {
        auto b = std::make_unique<TBitmap>();
        b->SetPixelFormat(pf24bit);
        b->SetSize(W, H);
        Paint(b->Canvas());
        d->FActivePictures.push_back(std::move(b));
        d->FActivePicturesNames.Add(Name);
        return static_cast<int>(d->FActivePictures.size()) - 1;
    };
    auto fill = [](TCanvas* C, TRect R, TColor Colour) {
        C->Brush()->SetColor(Colour);
        C->FillRect(R);
    };
    const int layer = add("full-layer.bmp", kFullPicW, kFullPicH,
                          [&](TCanvas* C) { fill(C, TRect(0, 0, kFullPicW, kFullPicH), kFullBand); });
    const int mask = add("full-layer-mask.bmp", kFullPicW, kFullPicH, [&](TCanvas* C) {
        fill(C, TRect(0, 0, kFullPicW, kFullPicH),
             static_cast<TColor>(RGB(kFullStripAlpha, kFullStripAlpha, kFullStripAlpha)));
    });
    TspDataSkinStdButton *close = nullptr, *sysMenu = nullptr;
    for (auto& o : d->ObjectList)
        if (auto* b = dynamic_cast<TspDataSkinStdButton*>(o.get())) {
            // The strips show the buttons from their looks in the object pictures.
            b->SkinRectInAPicture = true;
            b->SkinRect = b->Command == cmSysMenu ? b->ActiveSkinRect : b->InActiveSkinRect;
            b->Morphing = false;
            if (b->Command == cmClose)
                close = b;
            if (b->Command == cmSysMenu)
                sysMenu = b;
        }
    EXPECT_NE(close, nullptr);
    EXPECT_NE(sysMenu, nullptr);
    if (sysMenu) {
        const int w = sysMenu->SkinRect.Width() + 2 * kFullSysGlow, h = sysMenu->SkinRect.Height() + 2 * kFullSysGlow;
        sysMenu->GlowLayerPictureIndex =
            add("full-sysmenu-glow.bmp", w, h, [&](TCanvas* C) { fill(C, TRect(0, 0, w, h), kFullSysGlowColour); });
        sysMenu->GlowLayerMaskPictureIndex = add("full-sysmenu-glow-mask.bmp", w, h, [&](TCanvas* C) {
            fill(C, TRect(0, 0, w, h), clWhite);
            fill(C, TRect(kFullSysGlow, kFullSysGlow, w - kFullSysGlow, h - kFullSysGlow), clBlack);
        });
        sysMenu->GlowLayerOffsetX = sysMenu->GlowLayerOffsetY = kFullSysGlow;
        sysMenu->GlowLayerAlphaBlendValue = 220;
    }
    if (close) {
        const int w = close->SkinRect.Width(), h = close->SkinRect.Height();
        close->AlphaMaskPictureIndex = add("full-close-mask.bmp", w, h, [&](TCanvas* C) {
            fill(C, TRect(0, 0, w, h), clBlack);
            fill(C, TRect(kCloseRing, kCloseRing, w - kCloseRing, h - kCloseRing), clWhite);
        });
    }
    TspDataSkinLayerFrame& f = *d->LayerFrame;
    f.PictureIndex = layer;
    f.MaskPictureIndex = mask;
    f.InActivePictureIndex = f.InActiveMaskPictureIndex = -1;
    f.LTPoint = TPoint(40, kFullTop);
    f.RTPoint = TPoint(kFullPicW - 40, kFullTop);
    f.LBPoint = TPoint(40, kFullPicH - kFullBottom);
    f.RBPoint = TPoint(kFullPicW - 40, kFullPicH - kFullBottom);
    f.ClRect = TRect(kFullSide, kFullTop, kFullPicW - kFullSide, kFullPicH - kFullBottom);
    f.BorderRect = TRect(0, 0, kFullPicW, kFullPicH);
    f.AlphaBlendValue = f.InActiveAlphaBlendValue = 255;
    f.FullBorder = true;
    f.HitTestEnable = true;
    f.HitTestSize = 4;
    f.HitTestLTPoint = TPoint(12, 12);
    f.HitTestRTPoint = TPoint(kFullPicW - 12, 12);
    f.HitTestLBPoint = TPoint(12, kFullPicH - 12);
    f.HitTestRBPoint = TPoint(kFullPicW - 12, kFullPicH - 12);
    f.CaptionRect = TRect(kFullSide, 4, kFullPicW - kFullSide, 32);
    f.ButtonsRect = TRect();
    f.RollUpFormHeight = 0;
    const std::string ini = Folder + "/skin.ini";
    d->StoreToDisk(ini);
    return ini;
}

}  // namespace formtest
