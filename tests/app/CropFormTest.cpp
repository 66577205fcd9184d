// The edit window with stand-in players: restoring an item, Apply and OK
// writing every field (and only they), Cancel leaving the item, crop values
// beyond the frame, a watermark file that is no picture, Flip's reset, the
// live adjustments reaching the output preview's registered values, the
// overlay snapshot the frame hook draws from, the crop box's layout; a
// screenshot with the generated skin (edit-window.png in the test folder).
#include "app/windows/CropForm.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/MainForm.h"
#include "engine/common/LiveValues.h"
#include "engine/encoder/FFEncode.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gui/Bitmap.h"
#include "skin/controls/SkinDataAssign.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"
#include "platform/backend/X11.h"
#include "platform/user/Cursors.h"
#include "app/core/TaskBuilder.h"
#include "app/core/Translation.h"
#include "skin/lists/DialogsTestSupport.h"

#include "AppTestSupport.h"
#include "EditorTestSupport.h"
#include "EditorWindowTest.h"
#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

#include <X11/cursorfont.h>

#include <algorithm>
#include <fstream>
#include <regex>

namespace {

using namespace windowstest;
using editortest::TEditorWindowTest;
using editortest::TFakeWindowPlayer;

class CropFormTest : public TEditorWindowTest {
protected:
    void SetUp() override
    {
        TEditorWindowTest::SetUp();
        BeforeForm();
        Application->CreateForm(CropForm);
        CropForm->Player1 = &source;
        CropForm->Player2 = &output;
        Bind(CropForm);
        source.Frame.SetSize(640, 480);
        output.Frame.SetSize(640, 480);
        source.OnOpen = [] {
            int w = 0, h = 0;
            CropForm->DIRudidi1FileOpen(nullptr, 60 * 1000000LL, 640, 480, w, h);
        };
    }
    void TearDown() override
    {
        if (skin)
            AssignSkinData(CropForm, nullptr);
        CropForm->Player1 = nullptr;
        CropForm->Player2 = nullptr;
        CropForm->Free();
        CropForm = nullptr;
        TEditorWindowTest::TearDown();
    }
    void Open()
    {
        CropForm->Show();
        Pump();
    }
    TMediaFile& ItemNow() { return App().MediaFiles[0]; }
    // What a fixture sets before the window is made (its language).
    virtual void BeforeForm() {}

    TFakeWindowPlayer source, output;
    std::unique_ptr<TspSkinData> skin;  // a test that skins the window keeps it here
};

TEST_F(CropFormTest, AnItemWithoutMarginsOpensOnTheWholeFrameAndBothPlayersStart)
{
    Open();
    EXPECT_TRUE(source.Has("Open " + ItemNow().Source));
    EXPECT_TRUE(output.Has("Open " + ItemNow().Source));
    // Opened paused, then started together.
    EXPECT_TRUE(source.Has("Resume"));
    EXPECT_TRUE(output.Has("Resume"));
    EXPECT_EQ(CropForm->Edits(), (crop::TCropEdits{0, 0, 640, 480}));
    EXPECT_EQ(CropForm->cmbAspectRatio->ItemIndex(), 0);
    // 640 x 480 in 319 x 222 fills the height: 296 wide from x 11.5.
    EXPECT_EQ(CropForm->PreviewVideoRect, (crop::TBox{12, 0, 308, 222}));
    EXPECT_EQ(CropForm->szLeftTop->Left(), 12 - 4);
    EXPECT_EQ(CropForm->szRightBottom->Top(), 222 - 4);
    // The output preview's filters name the registered live values.
    EXPECT_TRUE(std::regex_match(output.Filters, std::regex("nativeeq=0:0:\\d+:\\d+, nativehue=0:0:\\d+:\\d+")))
        << output.Filters;
}

TEST_F(CropFormTest, ApplyWritesEveryFieldOkClosesCancelLeavesTheItem)
{
    ItemNow().CropLeft = 10;
    ItemNow().CropTop = 20;
    ItemNow().CropRight = 30;
    ItemNow().CropBottom = 40;
    ItemNow().Brightness = 25;
    ItemNow().Volume = 150;
    Open();
    EXPECT_EQ(CropForm->Edits(), (crop::TCropEdits{10, 20, 600, 420}));
    EXPECT_TRUE(CropForm->chBrightness->Checked());
    EXPECT_EQ(CropForm->Adjustments.Brightness(), 25);
    // Changes, then Cancel: the item keeps what it had.
    CropForm->edLeft->SetValue(50);
    CropForm->tbContrast->SetValue(-40);
    CropForm->chFlipVertical->SetChecked(true);
    CropForm->CancelClick(nullptr);
    EXPECT_EQ(CropForm->ModalResult(), mrCancel);
    EXPECT_EQ(ItemNow().CropLeft, 10);
    EXPECT_EQ(ItemNow().Contrast, 0);
    EXPECT_FALSE(ItemNow().FlipVertical);
    CropForm->Hide();

    CropForm->SetModalResult(mrNone);
    Open();
    CropForm->edLeft->SetValue(50);
    CropForm->edWidth->SetValue(500);
    CropForm->tbContrast->SetValue(-40);
    CropForm->tbHue->SetValue(30);
    CropForm->spinVolume->SetValue(80);
    CropForm->cmbAspectRatio->SetItemIndex(3);
    CropForm->chDeinterlace->SetChecked(true);
    CropForm->edTextOverlay->SetText("Hello");
    Pump();
    CropForm->chText->SetChecked(true);
    CropForm->TextOverlayX->SetValue(12);
    CropForm->TextOverlayY->SetValue(34);
    CropForm->OkClick(nullptr);
    EXPECT_EQ(CropForm->ModalResult(), mrOk);
    const TMediaFile& item = ItemNow();
    EXPECT_EQ(item.CropLeft, 50);
    EXPECT_EQ(item.CropTop, 20);
    EXPECT_EQ(item.CropRight, 640 - 500 - 50);
    EXPECT_EQ(item.CropBottom, 40);
    EXPECT_EQ(item.AspectRatio, 3);
    EXPECT_EQ(item.Brightness, 25);
    EXPECT_EQ(item.Contrast, -40);
    EXPECT_EQ(item.Hue, 30);
    EXPECT_EQ(item.Volume, 80);
    EXPECT_TRUE(item.Deinterlace);
    EXPECT_TRUE(item.TextOverlay);
    EXPECT_EQ(item.OverlayText, "Hello");
    EXPECT_EQ(item.OverlayTextX, 12);
    EXPECT_EQ(item.OverlayTextY, 34);
    ASSERT_TRUE(item.OverlayTextFont);
}

TEST_F(CropFormTest, TheFontDialogsChoiceReachesTheItemAndTheConversionsOverlay)
{
    Open();
    CropForm->edTextOverlay->SetText("Hello");
    CropForm->chText->SetChecked(true);
    EXPECT_EQ(CropForm->edPictureOverlay->Filter(), "Image files|*.jpg;*.png;*.bmp");
    EXPECT_TRUE(CropForm->edPictureOverlay->ReadOnly());
    // Cancel keeps the font; OK takes the dialog's choice.
    const std::string before = CropForm->OverlayFont->Name();
    for (const bool ok : {false, true}) {
        liststest::TModalDriver driver({[&](TCustomForm* m) {
            auto* d = CropForm->spSkinFontDialog1->FDlgFrm;
            ASSERT_EQ(m, d);
            d->FontNameBox->SetFontName("Liberation Serif");
            d->FontSizeEdit->SetText("20");
            m->SetModalResult(ok ? mrOk : mrCancel);
        }});
        CropForm->btnEditFont->Click();
        EXPECT_EQ(driver.Done(), 1u);
        EXPECT_EQ(CropForm->OverlayFont->Name(), ok ? "Liberation Serif" : before);
    }
    EXPECT_EQ(CropForm->OverlayFont->Size(), 20);
    CropForm->OkClick(nullptr);
    const TMediaFile& item = ItemNow();
    ASSERT_TRUE(item.OverlayTextFont);
    EXPECT_EQ(item.OverlayTextFont->Name(), "Liberation Serif");
    // The run draws the text with that font.
    App().OutputFolder = "/out";
    App().Profiles.resize(1);
    App().Profiles[0].Formats.resize(1);
    TFormat& preset = App().Profiles[0].Formats[0];
    preset.FormatExt = ".mp4";
    preset.IsAudioFormat = "0";
    preset.Width = "640";
    preset.Height = "480";
    preset.FrameRate = "25000";
    ItemNow().ProfileInd = ItemNow().FormatInd = 0;
    ItemNow().Checked = true;
    const TBuildResult build = BuildConversionTasks(TBuildRequest{});
    ASSERT_TRUE(build.Ok()) << build.Error;
    ASSERT_EQ(App().TaskTextOverlays.size(), 1u);
    ASSERT_NE(App().TaskTextOverlays[0].Font, nullptr);
    EXPECT_EQ(App().TaskTextOverlays[0].Font->Name(), "Liberation Serif");
    EXPECT_EQ(App().TaskTextOverlays[0].Text, "Hello");
}

TEST_F(CropFormTest, TheFontDialogOpensOnTheOverlaysFont)
{
    Open();
    const struct {
        const char* Name;
        const char* Listed;  // the family the name box shows
        int Size;
        TFontStyles Style;
    } cases[] = {
        // The program's default face is no installed family: the one that draws it is chosen.
        {"Tahoma", nullptr, 8, TFontStyles{}},
        {"Liberation Serif", "Liberation Serif", 20, TFontStyles{fsBold, fsItalic}},
        {"dejavu sans mono", "DejaVu Sans Mono", 13, TFontStyles{fsUnderline, fsStrikeOut, fsBold}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CropForm->OverlayFont->SetName(c.Name);
        CropForm->OverlayFont->SetSize(c.Size);
        CropForm->OverlayFont->SetStyle(c.Style);
        liststest::TModalDriver driver({[&](TCustomForm* m) {
            auto* d = CropForm->spSkinFontDialog1->FDlgFrm;
            ASSERT_EQ(m, d);
            const std::string listed = c.Listed ? c.Listed : ResolveFontFamily(c.Name);
            EXPECT_GE(d->FontNameBox->ItemIndex(), 0);
            EXPECT_EQ(d->FontNameBox->FontName(), listed);
            // The size list is the family's, on the font's size (13 is typed, not listed).
            EXPECT_EQ(d->FontSizeEdit->Items()->Count(), 16);
            EXPECT_EQ(d->FontSizeEdit->Text(), std::to_string(c.Size));
            const int sizeAt = d->FontSizeEdit->Items()->IndexOf(std::to_string(c.Size));
            EXPECT_EQ(d->FontSizeEdit->ItemIndex(), sizeAt);
            if (c.Size != 13)
                EXPECT_GE(sizeAt, 0);
            EXPECT_EQ(d->BoldButton->Down(), c.Style.Contains(fsBold));
            EXPECT_EQ(d->ItalicButton->Down(), c.Style.Contains(fsItalic));
            EXPECT_EQ(d->UnderLineButton->Down(), c.Style.Contains(fsUnderline));
            EXPECT_EQ(d->StrikeOutButton->Down(), c.Style.Contains(fsStrikeOut));
            m->SetModalResult(mrOk);
        }});
        CropForm->btnEditFont->Click();
        EXPECT_EQ(driver.Done(), 1u);
        // OK without a change keeps the font as it was.
        EXPECT_EQ(CropForm->OverlayFont->Name(), c.Name);
        EXPECT_EQ(CropForm->OverlayFont->Size(), c.Size);
        EXPECT_EQ(CropForm->OverlayFont->Style(), c.Style);
    }
}

TEST_F(CropFormTest, LiveAdjustmentsReachTheOutputPreviewsValues)
{
    Open();
    const struct {
        TspSkinTrackBar* bar;
        int value;
        int (TPreviewAdjustments::*read)() const;
    } cases[] = {
        {CropForm->tbBrightness, 40, &TPreviewAdjustments::Brightness},
        {CropForm->tbContrast, -70, &TPreviewAdjustments::Contrast},
        {CropForm->tbSaturation, 100, &TPreviewAdjustments::Saturation},
        {CropForm->tbHue, -100, &TPreviewAdjustments::Hue},
    };
    for (const auto& c : cases) {
        c.bar->SetValue(c.value);
        EXPECT_EQ((CropForm->Adjustments.*c.read)(), c.value);
    }
    // The values the filter text names are those the window moved.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(output.Filters, m, std::regex("nativeeq=\\d+:\\d+:(\\d+):(\\d+)")));
    auto cell = FindLiveValue(std::stoi(m[1].str()));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->load(), 40);
    // Unchecking a box puts its bar back to 0.
    CropForm->chContrast->SetChecked(true);
    CropForm->chContrast->SetChecked(false);
    EXPECT_EQ(CropForm->Adjustments.Contrast(), 0);
}

TEST_F(CropFormTest, ASliderMovedWhilePausedRedrawsTheOutputPicture)
{
    Open();
    CropForm->DIRudidi1Position(nullptr, 12 * 1000000LL);
    // Playing: the next frames show the change, nothing is sought.
    CropForm->tbBrightness->SetValue(10);
    EXPECT_TRUE(output.Seeks.empty());
    CropForm->PauseButtonClick(nullptr);
    ASSERT_EQ(output.PlayState(), psPause);
    // One new picture for each move, once the move is made.
    for (TspSkinTrackBar* bar :
         {CropForm->tbBrightness, CropForm->tbContrast, CropForm->tbSaturation, CropForm->tbHue}) {
        bar->SetValue(30);
        Application->ProcessMessages();
    }
    EXPECT_EQ(output.Seeks, std::vector<std::int64_t>(4, 12 * 1000000LL));
    EXPECT_TRUE(source.Seeks.empty());
}

TEST_F(CropFormTest, ASpinBoxTakesTheClickTheTypingAndTheArrowKeys)
{
    // Skinned as in the program: the spin box's text field is then drawn
    // over the box's picture (a see-through child) and must still take the click.
    skin = LoadSkinNew();
    ASSERT_TRUE(skin);
    AssignSkinData(CropForm, skin.get());
    Open();
    CropForm->spSkinPageControl1->SetActivePage(CropForm->spSkinTabSheet1);
    Pump();
    const TPoint p = CropForm->edLeft->ClientToScreen(TPoint(10, CropForm->edLeft->Height() / 2));
    HeadlessClick(p.x, p.y);
    Pump();
    // The spin box's own text field has the focus.
    TControl* focused = FindControl(GetFocus());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->Parent(), CropForm->edLeft);
    // The whole text is replaced by what is typed.
    HeadlessKeyDown(VK_CONTROL);
    HeadlessKeyPress('A');
    HeadlessKeyUp(VK_CONTROL);
    HeadlessTypeText("25");
    Pump();
    EXPECT_EQ(CropForm->edLeft->Value(), 25);
    // Up and Down step the value; the pages stay where they are.
    HeadlessKeyPress(VK_UP);
    Pump();
    EXPECT_EQ(CropForm->edLeft->Value(), 26);
    HeadlessKeyPress(VK_DOWN);
    HeadlessKeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(CropForm->edLeft->Value(), 24);
    EXPECT_EQ(CropForm->spSkinPageControl1->ActivePage(), CropForm->spSkinTabSheet1);
    // The aspect choice was never touched.
    EXPECT_EQ(CropForm->cmbAspectRatio->ItemIndex(), 0);
}

// The edit window on the X display: the pointer over each crop handle is
// the sizing shape that handle drags in.
class CropFormX11 : public CropFormTest {
protected:
    void SetUp() override
    {
        if (!x11.Ok())
            GTEST_SKIP() << "no X display";
        x11.Select();
        CropFormTest::SetUp();
        began = true;
    }
    void TearDown() override
    {
        if (!began)
            return;
        x11.Peer().ParkPointer();
        CropFormTest::TearDown();
        x11.Release();
    }
    tarnello::test::X11TestSession x11;
    bool began = false;
};

TEST_F(CropFormX11, EachCropHandleShowsItsSizingPointer)
{
    Open();
    const TPoint probe = CropForm->ClientToScreen(TPoint(4, 4));
    ASSERT_TRUE(x11.WaitDrawn(probe.x, probe.y));
    const struct {
        TPanel* Handle;
        int Shape;
    } cases[] = {{CropForm->szLeftTop, XC_bottom_right_corner},   {CropForm->szTopMiddle, XC_sb_v_double_arrow},
                 {CropForm->szRightTop, XC_bottom_left_corner},   {CropForm->szRightMiddle, XC_sb_h_double_arrow},
                 {CropForm->szRightBottom, XC_bottom_right_corner}, {CropForm->szBottomMiddle, XC_sb_v_double_arrow},
                 {CropForm->szLeftBottom, XC_bottom_left_corner}, {CropForm->szLeftMiddle, XC_sb_h_double_arrow}};
    TX11Backend& x = x11.Backend();
    for (const auto& c : cases) {
        ASSERT_TRUE(c.Handle->Visible()) << c.Handle->Name();
        // Off the handles first, so that each one is entered anew.
        const TPoint away = CropForm->ClientToScreen(TPoint(2, CropForm->ClientHeight() - 2));
        x11.Peer().MovePointer(away.x, away.y);
        x11.PumpUntil([&] { return x.PointerShapeOf(CropForm->Handle()) != c.Shape; }, 500);
        // The handles stand half over the preview's edges: the pointer goes
        // to the middle of the part that shows inside the preview.
        TWinControl* preview = c.Handle->Parent();
        const int left = std::max(0, c.Handle->Left()), right = std::min(preview->ClientWidth(), c.Handle->Left() + c.Handle->Width());
        const int top = std::max(0, c.Handle->Top()), bottom = std::min(preview->ClientHeight(), c.Handle->Top() + c.Handle->Height());
        ASSERT_LT(left, right) << c.Handle->Name();
        ASSERT_LT(top, bottom) << c.Handle->Name();
        const TPoint p = preview->ClientToScreen(TPoint((left + right) / 2, (top + bottom) / 2));
        x11.Peer().MovePointer(p.x, p.y);
        EXPECT_TRUE(x11.PumpUntil([&] { return x.PointerShapeOf(CropForm->Handle()) == c.Shape; }))
            << c.Handle->Name() << " shows " << x.PointerShapeOf(CropForm->Handle());
    }
}

// The skinned window in English and Spanish with a crop box inside the
// frame: its captions in the language, the eight handles standing on the
// box's corners and edges (edit-crop-<language>.png in the test folder).
class CropFormLooks : public CropFormTest, public ::testing::WithParamInterface<const char*> {
protected:
    void BeforeForm() override
    {
        App().LanguageIndex = std::string(GetParam()) == "es" ? 1 : 0;
        EXPECT_EQ(LoadLanguages(tarnello::test::BuildFolder() + "/languages", nullptr), "");
    }
    void TearDown() override
    {
        CropFormTest::TearDown();
        App().TranslationTable.clear();
        App().LanguageIndex = App().ShownLanguageIndex = 0;
    }
};

TEST_P(CropFormLooks, TheHandlesStandOnTheCropBox)
{
    const bool spanish = std::string(GetParam()) == "es";
    ASSERT_EQ(App().ShownLanguageIndex, spanish ? 1 : 0);
    EXPECT_EQ(CropForm->Caption(), spanish ? "Editar" : "Edit");
    skin = LoadSkinNew();
    ASSERT_TRUE(skin);
    AssignSkinData(CropForm, skin.get());
    ItemNow().CropLeft = 80;
    ItemNow().CropTop = 60;
    ItemNow().CropRight = 160;
    ItemNow().CropBottom = 120;
    Open();
    CropForm->Repaint();
    Pump();
    tarnello::test::SaveWindowShot(CropForm->Handle(),
                                   tarnello::test::ShotPath("edit-crop-" + std::string(GetParam()) + ".png"));
    // The box in preview pixels: the frame's 640 x 480 drawn 296 x 222 from x 12.
    const double k = 222.0 / 480.0;
    const int left = 12 + static_cast<int>(80 * k + 0.5), right = 12 + static_cast<int>((640 - 160) * k + 0.5);
    const int top = static_cast<int>(60 * k + 0.5), bottom = static_cast<int>((480 - 120) * k + 0.5);
    const struct {
        TPanel* Handle;
        int X, Y;
    } cases[] = {{CropForm->szLeftTop, left, top},          {CropForm->szRightTop, right, top},
                 {CropForm->szLeftBottom, left, bottom},    {CropForm->szRightBottom, right, bottom},
                 {CropForm->szTopMiddle, (left + right) / 2, top}, {CropForm->szBottomMiddle, (left + right) / 2, bottom},
                 {CropForm->szLeftMiddle, left, (top + bottom) / 2}, {CropForm->szRightMiddle, right, (top + bottom) / 2}};
    for (const auto& c : cases) {
        EXPECT_TRUE(c.Handle->Visible()) << c.Handle->Name();
        EXPECT_NEAR(c.Handle->Left() + c.Handle->Width() / 2, c.X, 2) << c.Handle->Name();
        EXPECT_NEAR(c.Handle->Top() + c.Handle->Height() / 2, c.Y, 2) << c.Handle->Name();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, CropFormLooks, ::testing::Values("en", "es"));

TEST_F(CropFormTest, EscCancelsAndEnterIsOk)
{
    struct Case {
        WORD Key;
        TModalResult Result;
        int WantLeft;
    } cases[] = {{VK_ESCAPE, mrCancel, 0}, {VK_RETURN, mrOk, 40}};
    for (const Case& c : cases) {
        ItemNow().CropLeft = 0;
        CropForm->SetModalResult(mrNone);
        Open();
        CropForm->edLeft->SetValue(40);
        CropForm->edWidth->SetValue(600);
        CropForm->edLeft->SetFocus();  // Enter in a field takes the default button
        Pump();
        HeadlessKeyPress(c.Key);
        Pump();
        EXPECT_EQ(CropForm->ModalResult(), c.Result) << c.Key;
        EXPECT_EQ(ItemNow().CropLeft, c.WantLeft) << c.Key;
        CropForm->Hide();
    }
    // As the window opens, before any click or Tab.
    for (const Case& c : cases) {
        CropForm->SetModalResult(mrNone);
        Open();
        Pump();
        HeadlessKeyPress(c.Key);
        Pump();
        EXPECT_EQ(CropForm->ModalResult(), c.Result) << "as it opens, key " << c.Key;
        CropForm->Hide();
    }
}

TEST_F(CropFormTest, CropValuesBeyondTheFrameAreClamped)
{
    Open();
    CropForm->edLeft->SetValue(5000);
    CropForm->edHeight->SetValue(-5);
    EXPECT_EQ(CropForm->edLeft->Value(), 640);
    EXPECT_EQ(CropForm->edHeight->Value(), 0);
    // An empty box lays out no output preview and nothing breaks.
    EXPECT_TRUE(reports.empty());
}

// A frame of impossible size (two thousand million pixels a side) makes the
// crop box's window coordinates leave what a window can hold: the crop area's
// painting reports it, with the frame's size and the aspect, and leaves the
// window as far as it got.
TEST_F(CropFormTest, CropGeometryBeyondWindowCoordinatesIsReported)
{
    constexpr int kHuge = 2000000000;
    source.OnOpen = [] {
        int w = 0, h = 0;
        CropForm->DIRudidi1FileOpen(nullptr, 60 * 1000000LL, kHuge, kHuge, w, h);
    };
    const std::string frame = " BitmapWidth=2000000000; BitmapHeight=2000000000; AspectRatio=";
    Open();
    ASSERT_TRUE(reports.empty()) << reports[0];
    ASSERT_EQ(CropForm->Edits(), (crop::TCropEdits{0, 0, kHuge, kHuge}));

    // A one pixel box: the output preview's player window stays within a few
    // times its panel (a box that small is widened about its centre), so the
    // preview's layout has nothing to report.
    CropForm->edWidth->SetValue(1);
    CropForm->edHeight->SetValue(1);
    EXPECT_TRUE(reports.empty()) << reports[0];
    EXPECT_LT(CropForm->panPreview2->Height(), 10000);

    // A box typed past the frame's right edge, read back by Reset All: its
    // right side lies four thousand million pixels into the frame.
    reports.clear();
    CropForm->edWidth->SetValue(kHuge);
    CropForm->edHeight->SetValue(kHuge);
    CropForm->edLeft->SetValue(kHuge);
    ASSERT_TRUE(reports.empty()) << reports[0];
    source.Aspect = 1.5f;
    CropForm->spSkinButton2->Click();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "CLM_PaintCropArea Error painting Selection Area." + frame + "1.5");
    // The reset did not happen: the typed box stays.
    EXPECT_EQ(CropForm->Edits(), (crop::TCropEdits{kHuge, 0, kHuge, kHuge}));
}

TEST_F(CropFormTest, ACropPastThePictureIsRefusedAndNothingIsWritten)
{
    struct Case {
        crop::TCropEdits Edits;
        bool Fits;
    } cases[] = {
        {{0, 0, 640, 480}, true},
        {{40, 30, 600, 450}, true},    // touching the right and bottom edges
        {{600, 0, 100, 480}, false},   // left + width past the right edge
        {{0, 400, 640, 200}, false},   // top + height past the bottom edge
        {{0, 0, 0, 480}, false},       // nothing left of the picture
        {{10, 10, 640, 480}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Edits.Left) + "," + std::to_string(c.Edits.Top) + " " +
                     std::to_string(c.Edits.Width) + "x" + std::to_string(c.Edits.Height));
        ItemNow().CropLeft = ItemNow().CropTop = ItemNow().CropRight = ItemNow().CropBottom = 0;
        messages.clear();
        CropForm->SetModalResult(mrNone);
        Open();
        CropForm->edLeft->SetValue(c.Edits.Left);
        CropForm->edTop->SetValue(c.Edits.Top);
        CropForm->edWidth->SetValue(c.Edits.Width);
        CropForm->edHeight->SetValue(c.Edits.Height);
        CropForm->OkClick(nullptr);
        if (c.Fits) {
            EXPECT_EQ(CropForm->ModalResult(), mrOk);
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(ItemNow().CropLeft, c.Edits.Left);
            EXPECT_EQ(ItemNow().CropBottom, 480 - c.Edits.Height - c.Edits.Top);
        } else {
            EXPECT_EQ(CropForm->ModalResult(), mrNone);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], "The crop area must lie inside the picture (640x480).");
            EXPECT_EQ(ItemNow().CropLeft, 0);
            EXPECT_EQ(ItemNow().CropRight, 0);
        }
        CropForm->Hide();
    }
}

TEST_F(CropFormTest, AWatermarkThatIsNoPictureIsSaidAndLeftUnchecked)
{
    Open();
    // The file dialog starts in the user's pictures folder.
    EXPECT_EQ(CropForm->edPictureOverlay->DlgInitialDir, UserPicturesFolder());
    EXPECT_FALSE(UserPicturesFolder().empty());
    const std::string bad = tarnello::test::BuildFolder() + "/test-tmp/not-a-picture.png";
    std::ofstream(bad) << "plain text";
    CropForm->spSkinPageControl1->SetActivePage(CropForm->spSkinTabSheet3);
    Pump();
    for (const std::string& path : {bad, std::string("/no/such/file.png")}) {
        messages.clear();
        CropForm->edPictureOverlay->SetText(path);
        Pump();
        EXPECT_EQ(messages.size(), 1u) << path;
        EXPECT_FALSE(CropForm->chPictureOverlay->Checked());
        EXPECT_FALSE(CropForm->Overlays.Read().PictureOn);
    }
    // A real picture is taken and checks the box.
    const std::string good = tarnello::test::BuildFolder() + "/test-tmp/watermark.bmp";
    TBitmap b;
    b.SetSize(20, 10);
    b.SaveToFile(good);
    messages.clear();
    CropForm->edPictureOverlay->SetText(good);
    Pump();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(CropForm->chPictureOverlay->Checked());
    const TOverlaySettings s = CropForm->Overlays.Read();
    EXPECT_TRUE(s.PictureOn);
    ASSERT_TRUE(s.Picture);
    EXPECT_EQ(s.Picture->Width(), 20);
    // The next choice starts where this one was found.
    EXPECT_EQ(CropForm->edPictureOverlay->DlgInitialDir, tarnello::test::BuildFolder() + "/test-tmp");
}

// A named pipe or a device given as the watermark is never opened for
// reading (the window would wait for a writer): a message says what it is
// and the box stays unchecked.
TEST_F(CropFormTest, AWatermarkThatIsAPipeOrADeviceIsSaidWithoutOpeningIt)
{
    Open();
    const std::string folder = tarnello::test::BuildFolder() + "/test-tmp";
    tarnello::test::FifoWatch pipe(folder + "/watermark-pipe.png");
    const std::string device = folder + "/watermark-device.png";  // a link to a device
    std::filesystem::remove(device);
    ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
    CropForm->spSkinPageControl1->SetActivePage(CropForm->spSkinTabSheet3);
    Pump();
    const std::pair<std::string, const char*> cases[] = {{pipe.path(), "It is a named pipe, not a file."},
                                                         {device, "It is a device, not a file."}};
    for (const auto& [path, said] : cases) {
        SCOPED_TRACE(path);
        messages.clear();
        CropForm->edPictureOverlay->SetText(path);
        Pump();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(said), std::string::npos) << messages[0];
        EXPECT_FALSE(CropForm->chPictureOverlay->Checked());
        EXPECT_FALSE(CropForm->Overlays.Read().PictureOn);
    }
    EXPECT_FALSE(pipe.opened());
    std::filesystem::remove(device);
}

TEST_F(CropFormTest, TheFrameHookDrawsFromTheSnapshot)
{
    Open();
    CropForm->edTextOverlay->SetText("Overlay");
    Pump();
    CropForm->OverlayFont->SetColor(clWhite);
    CropForm->chText->SetChecked(true);
    CropForm->TextOverlayX->SetValue(5);
    const TOverlaySettings s = CropForm->Overlays.Read();
    EXPECT_TRUE(s.TextOn);
    EXPECT_EQ(s.Text, "Overlay");
    EXPECT_EQ(s.TextX, 5);
    TBitmap frame;
    frame.SetSize(64, 32);
    frame.Canvas()->Brush()->SetColor(clBlack);
    frame.Canvas()->FillRect(TRect(0, 0, 64, 32));
    bool update = false;
    CropForm->DIRudidi2VideoHook(nullptr, &frame, 0, update);
    EXPECT_TRUE(update);
    int lit = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            lit += frame.Canvas()->Pixels(x, y) != clBlack;
    EXPECT_GT(lit, 0);
}

TEST_F(CropFormTest, FlipResetsTheWindowAndUncheckingOnlyUnflips)
{
    ItemNow().CropLeft = 10;
    Open();
    CropForm->tbBrightness->SetValue(30);
    CropForm->chFlipVertical->SetChecked(true);
    EXPECT_TRUE(output.Flip);
    EXPECT_EQ(CropForm->Edits(), (crop::TCropEdits{0, 0, 640, 480}));
    EXPECT_EQ(CropForm->Adjustments.Brightness(), 0);
    CropForm->tbBrightness->SetValue(20);
    CropForm->chFlipVertical->SetChecked(false);
    EXPECT_FALSE(output.Flip);
    EXPECT_EQ(CropForm->Adjustments.Brightness(), 20);
}

// Flip ticked and a crop typed as 100/60/400x200: the output preview shows
// the rows the source preview marks, which the flipped picture holds
// mirrored (rows 220..420); the item keeps the marked margins and the
// conversion cuts the flipped picture where the preview does. Unticked, the
// preview shows the marked rows of the upright picture again; a handle
// dragged under the flip and an item restored with its flip are laid out
// the same way.
TEST_F(CropFormTest, UnderFlipTheOutputPreviewAndTheConversionKeepTheMarkedRows)
{
    const auto layoutOf = [](const crop::TCropEdits& AEdits) {
        const auto l = crop::LayoutOutputPreview({640, 480, 480}, 0, AEdits);
        EXPECT_TRUE(l);
        return l ? *l : crop::TOutputPreview{};
    };
    const auto shown = [&] {
        return crop::TOutputPreview{
            {CropForm->Panel2->Left(), CropForm->Panel2->Top(), CropForm->Panel2->Width(), CropForm->Panel2->Height()},
            {CropForm->panPreview2->Left(), CropForm->panPreview2->Top(), CropForm->panPreview2->Width(),
             CropForm->panPreview2->Height()}};
    };
    const auto same = [](const crop::TOutputPreview& a, const crop::TOutputPreview& b) {
        return a.Panel2 == b.Panel2 && a.Preview == b.Preview;
    };
    const crop::TCropEdits marked{100, 60, 400, 200}, mirrored{100, 220, 400, 200};
    Open();
    CropForm->chFlipVertical->SetChecked(true);
    CropForm->edLeft->SetValue(100);
    CropForm->edTop->SetValue(60);
    CropForm->edWidth->SetValue(400);
    CropForm->edHeight->SetValue(200);
    ASSERT_EQ(CropForm->Edits(), marked);
    // The handles mark the typed rows on the upright source preview.
    EXPECT_EQ(CropForm->Box, crop::LayoutCropHandles(CropForm->PicturePlacement(), CropForm->FrameSize(), marked));
    EXPECT_TRUE(same(shown(), layoutOf(mirrored)));
    // The bottom side dragged up on the source preview: the marked rows end
    // higher, and on the flipped picture the box starts lower.
    CropForm->szRightBottomMouseDown(CropForm->szBottomMiddle, mbLeft, {}, 4, 4);
    CropForm->szBottomMiddleMouseMove(CropForm->szBottomMiddle, {}, 4, 4 - 23);
    CropForm->szRightBottomMouseUp(CropForm->szBottomMiddle, mbLeft, {}, 4, 4 - 23);
    const crop::TCropEdits dragged = CropForm->Edits();
    EXPECT_EQ(dragged.Top, 60);
    EXPECT_LT(dragged.Height, 200);
    EXPECT_TRUE(same(shown(), layoutOf(crop::FlippedCropEdits(dragged, 480))));
    EXPECT_GT(crop::FlippedCropEdits(dragged, 480).Top, 220);
    CropForm->edHeight->SetValue(200);
    CropForm->chFlipVertical->SetChecked(false);
    EXPECT_TRUE(same(shown(), layoutOf(marked)));
    CropForm->chFlipVertical->SetChecked(true);  // a user's tick resets the crop
    EXPECT_EQ(CropForm->Edits(), (crop::TCropEdits{0, 0, 640, 480}));
    CropForm->edLeft->SetValue(100);
    CropForm->edTop->SetValue(60);
    CropForm->edWidth->SetValue(400);
    CropForm->edHeight->SetValue(200);
    CropForm->OkClick(nullptr);
    TMediaFile& item = ItemNow();
    EXPECT_TRUE(item.FlipVertical);
    EXPECT_EQ(item.CropTop, 60);
    EXPECT_EQ(item.CropBottom, 220);
    CropForm->Hide();
    CropForm->SetModalResult(mrNone);
    Open();
    EXPECT_TRUE(CropForm->chFlipVertical->Checked());
    EXPECT_EQ(CropForm->Edits(), marked);
    EXPECT_TRUE(same(shown(), layoutOf(mirrored)));

    // The conversion flips, then cuts those rows: 400 x 200 from row 220.
    App().Profiles.resize(1);
    App().Profiles[0].Formats.resize(1);
    TFormat& preset = App().Profiles[0].Formats[0];
    preset.FormatExt = ".mp4";
    preset.IsAudioFormat = "0";
    preset.Width = "400";
    preset.Height = "200";
    preset.FrameRate = "25000";
    item.ProfileInd = item.FormatInd = 0;
    item.SourceWidth = 640;
    item.SourceHeight = 480;
    item.VideoStreamIndex = 0;
    App().OutputFolder = "/out";
    const TBuildResult build = BuildConversionTasks(TBuildRequest{});
    ASSERT_TRUE(build.Ok()) << build.Error;
    const std::string options = App().TaskOutputOptions.at(0).Options;
    EXPECT_NE(options.find("\"vflip,crop=400:200:100:220,scale=400:200,setsar=1\""), std::string::npos) << options;
}

TEST_F(CropFormTest, AspectChoicesReachTheOutputPlayer)
{
    Open();
    const std::pair<int, float> cases[] = {{1, -1.0f}, {2, 4.0f / 3}, {3, 16.0f / 9}, {0, 0.0f}};
    for (auto [index, aspect] : cases) {
        CropForm->cmbAspectRatio->SetItemIndex(index);
        EXPECT_FLOAT_EQ(output.Aspect, aspect) << index;
    }
}

// A 720 x 576 picture of pixels wider or narrower than high: the source
// preview's picture and crop box and the output preview's box take the
// picture's shown shape, the crop given back in source pixels.
TEST_F(CropFormTest, ThePreviewsShowThePicturesShownShape)
{
    struct Case {
        int num, den;
        double shown;  // the picture's display aspect
    } cases[] = {{64, 45, 16.0 / 9}, {16, 15, 4.0 / 3}, {1, 1, 1.25}, {0, 1, 1.25}};
    source.OnOpen = [] {
        int w = 0, h = 0;
        CropForm->DIRudidi1FileOpen(nullptr, 60 * 1000000LL, 720, 576, w, h);
    };
    source.Frame.SetSize(720, 576);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + ":" + std::to_string(c.den));
        ItemNow().SampleAspectNum = c.num;
        ItemNow().SampleAspectDen = c.den;
        ItemNow().CropLeft = ItemNow().CropRight = ItemNow().CropTop = ItemNow().CropBottom = 0;
        Open();
        const crop::TBox r = CropForm->PreviewVideoRect;
        EXPECT_NEAR(double(r.Right - r.Left) / (r.Bottom - r.Top), c.shown, 0.02);
        // The crop box's handles sit on the picture's corners.
        EXPECT_EQ(CropForm->szLeftTop->Left(), r.Left - 4);
        EXPECT_EQ(CropForm->szRightBottom->Left(), r.Right - 4);
        EXPECT_EQ(CropForm->szLeftTop->Top(), r.Top - 4);
        EXPECT_EQ(CropForm->szRightBottom->Top(), r.Bottom - 4);
        EXPECT_NEAR(double(CropForm->Panel2->Width()) / CropForm->Panel2->Height(), c.shown, 0.02);
        // The left and right 90 columns cut: 540 of 720 columns left.
        CropForm->edLeft->SetValue(90);
        CropForm->edWidth->SetValue(540);
        EXPECT_NEAR(double(CropForm->Panel2->Width()) / CropForm->Panel2->Height(), c.shown * 0.75, 0.02);
        // The handles read back give the same source pixels.
        CropForm->CropAreaToEdits(false);
        EXPECT_EQ(CropForm->Edits().Top, 0);
        EXPECT_EQ(CropForm->Edits().Height, 576);
        CropForm->Hide();
        CropForm->SetModalResult(mrNone);
    }
}

TEST_F(CropFormTest, HandlesDoNotMoveWhileStopped)
{
    Open();
    source.State = psStop;
    const int left = CropForm->szLeftTop->Left();
    CropForm->szRightBottomMouseDown(CropForm->szLeftTop, mbLeft, {}, 4, 4);
    CropForm->szLeftTopMouseMove(CropForm->szLeftTop, {}, 30, 30);
    EXPECT_EQ(CropForm->szLeftTop->Left(), left);
    source.State = psPlay;
    CropForm->szRightBottomMouseDown(CropForm->szLeftTop, mbLeft, {}, 4, 4);
    CropForm->szLeftTopMouseMove(CropForm->szLeftTop, {}, 4 + 37, 4 + 37);
    CropForm->szRightBottomMouseUp(CropForm->szLeftTop, mbLeft, {}, 0, 0);
    EXPECT_EQ(CropForm->szLeftTop->Left(), left + 37);
    // Centres at (49, 37) in the panel: (49 - 11.5) and 37 over 222 / 480.
    EXPECT_EQ(CropForm->Edits().Left, 81);
    EXPECT_EQ(CropForm->Edits().Top, 80);
}

// A handle dragged with the mouse (pressed at its middle, moved by DX, DY
// in two steps, let go).
void DragWithMouse(TPanel* AHandle, int DX, int DY)
{
    const TPoint from = AHandle->ClientToScreen(TPoint(AHandle->Width() / 2, AHandle->Height() / 2));
    HeadlessMouseMove(from.x, from.y);
    HeadlessMouseDown();
    HeadlessProcessMessages();
    HeadlessMouseMove(from.x + DX / 2, from.y + DY / 2);
    HeadlessProcessMessages();
    HeadlessMouseMove(from.x + DX, from.y + DY);
    HeadlessProcessMessages();
    HeadlessMouseUp();
    HeadlessProcessMessages();
    Application->ProcessMessages();
}

// Each handle dragged inwards: the sides it moves change, the others keep
// their values to the pixel (reading them back through the handles'
// rounded screen places would move them).
TEST_F(CropFormTest, DraggingAHandleChangesOnlyItsSides)
{
    Open();
    source.State = psPause;
    // Typed from the frame's corner: the picture's offset in the preview
    // (11.5 pixels) rounds, so reading the left side back gives 1.
    const crop::TCropEdits start{0, 0, 600, 440};
    const struct {
        TPanel* Handle;
        int DX, DY;
        bool Left, Top, Right, Bottom;  // the sides that move
    } cases[] = {{CropForm->szRightBottom, -20, -20, false, false, true, true},
                 {CropForm->szLeftTop, 20, 20, true, true, false, false},
                 {CropForm->szRightTop, -20, 20, false, true, true, false},
                 {CropForm->szLeftBottom, 20, -20, true, false, false, true},
                 {CropForm->szTopMiddle, 0, 20, false, true, false, false},
                 {CropForm->szBottomMiddle, 0, -20, false, false, false, true},
                 {CropForm->szLeftMiddle, 20, 0, true, false, false, false},
                 {CropForm->szRightMiddle, -20, 0, false, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Handle->Name());
        CropForm->edLeft->SetValue(start.Left);
        CropForm->edTop->SetValue(start.Top);
        CropForm->edWidth->SetValue(start.Width);
        CropForm->edHeight->SetValue(start.Height);
        ASSERT_EQ(CropForm->Edits(), start);
        DragWithMouse(c.Handle, c.DX, c.DY);
        const crop::TCropEdits e = CropForm->Edits();
        const int right = e.Left + e.Width, bottom = e.Top + e.Height;
        EXPECT_EQ(e.Left != start.Left, c.Left) << e.Left;
        EXPECT_EQ(e.Top != start.Top, c.Top) << e.Top;
        EXPECT_EQ(right != start.Left + start.Width, c.Right) << right;
        EXPECT_EQ(bottom != start.Top + start.Height, c.Bottom) << bottom;
    }
}

// A preview played to its end keeps its players open on their last
// pictures, so the handles still drag there and Play starts over; Stop
// pressed by the user still holds the handles.
TEST_F(CropFormTest, HandlesDragAfterTheClipsEndButNotAfterStop)
{
    ItemNow().CropLeft = 40;
    ItemNow().CropTop = 30;
    ItemNow().CropRight = 40;
    ItemNow().CropBottom = 30;
    Open();
    CropForm->PlayButton->SetDown(true);
    // The source player reports the clip's end.
    source.State = output.State = psEnd;
    source.Calls.clear();
    CropForm->DIRudidi1->OnState(CropForm->DIRudidi1.get(), psEnd);
    EXPECT_EQ(std::count(source.Calls.begin(), source.Calls.end(), "Stop"), 0);
    EXPECT_FALSE(CropForm->PlayButton->Down());
    EXPECT_EQ(CropForm->videotrackbar->Value(), CropForm->videotrackbar->MaxValue());
    const crop::TCropEdits before = CropForm->Edits();
    DragWithMouse(CropForm->szRightBottom, -30, -20);
    EXPECT_LT(CropForm->Edits().Width, before.Width);
    EXPECT_LT(CropForm->Edits().Height, before.Height);
    EXPECT_EQ(CropForm->Edits().Left, before.Left);
    EXPECT_EQ(CropForm->Edits().Top, before.Top);
    // Paused at the end, Play opens the item again (a resume would play nothing).
    CropForm->PauseButton->Click();
    CropForm->DIRudidi1->OnState(CropForm->DIRudidi1.get(), psPause);
    source.Calls.clear();
    CropForm->PlayButton->Click();
    ASSERT_FALSE(source.Calls.empty());
    EXPECT_NE(source.Calls.front(), "Resume");
    EXPECT_GE(std::count_if(source.Calls.begin(), source.Calls.end(),
                            [](const std::string& c) { return c.rfind("Open ", 0) == 0; }),
              1);
    const crop::TCropEdits played = CropForm->Edits();
    CropForm->StopButton->Click();
    DragWithMouse(CropForm->szRightBottom, -30, -20);
    EXPECT_EQ(CropForm->Edits(), played);
}

// Pause and Play press down the button of what the players then do: a
// pause or resume they could not carry out (their output stuck) shows
// nothing else.
TEST_F(CropFormTest, ThePlayAndPauseButtonsShowWhetherThePlayersPlay)
{
    Open();
    ASSERT_FALSE(source.Paused());
    CropForm->PlayButton->SetDown(true);
    const struct {
        const char* What;
        bool Stuck;
        TspSkinButton* TCropForm::*Pressed;
        bool Playing;  // afterwards
    } steps[] = {
        {"pause, stuck", true, &TCropForm::PauseButton, true},
        {"pause", false, &TCropForm::PauseButton, false},
        {"play, stuck", true, &TCropForm::PlayButton, false},
        {"play", false, &TCropForm::PlayButton, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.What);
        source.Stuck = output.Stuck = s.Stuck;
        TspSkinButton* b = CropForm->*s.Pressed;
        const TPoint p = b->ClientToScreen(TPoint(b->Width() / 2, b->Height() / 2));
        HeadlessClick(p.x, p.y);
        Pump();
        if (!s.Stuck)  // the player's event of its new state
            CropForm->DIRudidi1->OnState(CropForm->DIRudidi1.get(), source.PlayState());
        EXPECT_EQ(source.Paused(), !s.Playing);
        EXPECT_EQ(CropForm->PlayButton->Down(), s.Playing);
        EXPECT_EQ(CropForm->PauseButton->Down(), !s.Playing);
    }
}

TEST_F(CropFormTest, OpenFailuresAreReported)
{
    source.OpenFails = true;
    output.OpenFails = true;
    Open();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "CLM_DIRudidi1Open Could not open the file");
    EXPECT_EQ(reports[1], "CLM_DIRudidi2Open Could not open the file");
    // Play opens nothing either: Play is not left pressed down, as if
    // something played.
    reports.clear();
    TspSkinButton* play = CropForm->PlayButton;
    const TPoint p = play->ClientToScreen(TPoint(play->Width() / 2, play->Height() / 2));
    HeadlessClick(p.x, p.y);
    Pump();
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_FALSE(CropForm->PlayButton->Down());
    EXPECT_FALSE(CropForm->PauseButton->Down());
    // Nothing known about the frame: Apply writes nothing.
    CropForm->OkClick(nullptr);
    EXPECT_EQ(ItemNow().CropLeft, 0);
}

TEST_F(CropFormTest, Screenshot)
{
    skin = LoadSkinNew();
    ASSERT_TRUE(skin);
    AssignSkinData(CropForm, skin.get());
    ItemNow().CropLeft = 80;
    ItemNow().CropRight = 80;
    ItemNow().CropTop = 40;
    ItemNow().CropBottom = 40;
    ItemNow().AspectRatio = 3;
    Open();
    CropForm->Repaint();
    Pump();
    const TRect r = CropForm->BoundsRect();
    EXPECT_TRUE(tarnello::test::SaveScreenArea(r.left, r.top, r.Width(), r.Height(), "edit-window.png"));
    // The overlay page: the picture's file edit with its browse button, the font button.
    CropForm->spSkinPageControl1->SetActivePage(CropForm->spSkinTabSheet3);
    CropForm->edTextOverlay->SetText("Hello");
    CropForm->Repaint();
    Pump();
    EXPECT_TRUE(tarnello::test::SaveScreenArea(r.left, r.top, r.Width(), r.Height(), "edit-window-overlay.png"));
    AssignSkinData(CropForm, nullptr);
}

}  // namespace
