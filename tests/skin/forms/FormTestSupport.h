#pragma once
// Helpers of the form-skinning tests: a fresh headless desktop per test, a
// form with the component shown at a known place, screen pixels, injected
// input, and skin-new loaded from the build's folder.
#include "support/TestSupport.h"
#include "platform/backend/Headless.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PngImage.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"
#include "platform/classes/StringList.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinScreenSeams.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/SkinMenus.h"
#include "support/X11TestSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace formtest {

inline std::string SkinNewIni()
{
    const char* tmp = std::getenv("TARNELLO_TEST_TMP");
    return std::string(tmp ? tmp : "build/test/test-tmp") + "/../skin-new/skin.ini";
}

// Gives To the glow of the skin object From (skin-new's close button has one).
inline void CopyGlow(TspDataSkinObject& To, const TspDataSkinObject& From)
{
    To.GlowLayerPictureIndex = From.GlowLayerPictureIndex;
    To.GlowLayerMaskPictureIndex = From.GlowLayerMaskPictureIndex;
    To.GlowLayerOffsetX = From.GlowLayerOffsetX;
    To.GlowLayerOffsetY = From.GlowLayerOffsetY;
    To.GlowLayerAlphaBlendValue = From.GlowLayerAlphaBlendValue;
}

// Makes Images a list of 16-pixel images holding one square of Colour (a
// quick button's glyph).
inline void SquareGlyphImages(TImageList& Images, TColor Colour)
{
    Images.SetWidth(16);
    Images.SetHeight(16);
    TBitmap glyph;
    glyph.SetSize(16, 16);
    glyph.Canvas()->Brush()->SetColor(Colour);
    glyph.Canvas()->FillRect(TRect(0, 0, 16, 16));
    Images.Add(&glyph, nullptr);
}

// Gives Data the program's Spanish string table (data/strings-es.txt).
inline void UseSpanishStrings(TComponent* Owner, TspSkinData* Data)
{
    auto* res = new TspResourceStrData(Owner);
    auto lines = std::make_unique<TStringList>();
    const char* src = std::getenv("TARNELLO_SOURCE_DIR");
    lines->LoadFromFile(std::string(src ? src : ".") + "/data/strings-es.txt");
    res->SetResStrings(lines.get());
    Data->SetResourceStrData(res);
}

// The captions of the first open level of a skin menu chain.
inline std::vector<std::string> FirstLevelCaptions(TspSkinMenu* Chain)
{
    std::vector<std::string> captions;
    if (!Chain || Chain->LevelCount() == 0)
        return captions;
    TspSkinPopupWindow* level = Chain->Level(0);
    for (int i = 0; i < level->ItemCount(); ++i)
        captions.push_back(level->Item(i)->MenuItem->Caption());
    return captions;
}

// Key with Alt held, pressed and released as the user does, and the
// messages that follow handled.
inline void PressWithAlt(WORD Key)
{
    HeadlessKeyDown(VK_MENU);
    HeadlessKeyDown(Key);
    HeadlessKeyUp(Key);
    HeadlessKeyUp(VK_MENU);
    Application->ProcessMessages();
}

// Where the window system has a window (empty without a handle).
inline RECT RectOf(TWinControl* W)
{
    RECT r{};
    if (W && W->HandleAllocated())
        GetWindowRect(W->Handle(), &r);
    return r;
}

class TFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HeadlessReset();
        InstallScreenSkinSeams();
        RegisterSkinFormsClasses();
        Owner = new TComponent(nullptr);
    }
    void TearDown() override
    {
        Owner->Free();
        HeadlessReset();
    }
    // A form at (X, Y) of W x H with the component, shown and painted.
    TspFormSkinner* MakeForm(int X, int Y, int W, int H, TspSkinData* Data = nullptr,
                             TFormBorderStyle Style = bsSizeable)
    {
        Form = new TForm(Owner);
        Form->SetBorderStyle(Style);
        Form->SetCaption("Skinned");
        Form->SetBounds(X, Y, W, H);
        Skinner = new TspFormSkinner(Form);
        if (Data)
            Skinner->SetSkinData(Data);
        Form->Show();
        Pump();
        return Skinner;
    }
    TspSkinData* LoadSkinNew()
    {
        Data = new TspSkinData(Owner);
        EXPECT_TRUE(Data->LoadFromFile(SkinNewIni())) << Data->LastError();
        return Data;
    }
    static void Pump()
    {
        for (int i = 0; i < 5; ++i)
            HeadlessProcessMessages();
        HeadlessBackend().BringUpToDate();
    }
    static COLORREF Pixel(int x, int y) { return HeadlessBackend().Pixel(x, y); }
    // The window's own pixel at window point (X, Y).
    // Where the window system has the window.
    RECT Place() const
    {
        RECT r{};
        GetWindowRect(Form->Handle(), &r);
        return r;
    }
    COLORREF At(int X, int Y) const { return Pixel(Place().left + X, Place().top + Y); }
    // Writes the window's screen rectangle as a PNG into the test folder
    // (for looking at; tests do not read it back).
    void Shot(const std::string& Name) const
    {
        EXPECT_TRUE(tarnello::test::SaveScreenArea(Form->Left() - 10, Form->Top() - 10, Form->Width() + 20,
                                                   Form->Height() + 20, Name + ".png"));
    }
    LRESULT HitAt(int X, int Y) const
    {
        // The pointer is not really there: no object stays tracked between probes.
        Skinner->MouseTimer->SetEnabled(false);
        Skinner->ActiveObject = -1;
        return SendMessage(Form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(Place().left + X, Place().top + Y));
    }

    TComponent* Owner = nullptr;
    TForm* Form = nullptr;
    TspFormSkinner* Skinner = nullptr;
    TspSkinData* Data = nullptr;
};

// Fixture Base on the X display: skipped without one; the test's form is
// freed while X is still selected, before the session goes back to the
// memory screen.
template <class Base>
class TOnX11 : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (!X11.Ok())
            GTEST_SKIP() << "no X display";
        X11.Select();
    }
    void TearDown() override
    {
        if (X11.Ok()) {
            if (this->Form)
                this->Form->Free();
            this->Form = nullptr;
            X11.Release();
        }
        Base::TearDown();
    }
    tarnello::test::X11TestSession X11;
};

}  // namespace formtest
